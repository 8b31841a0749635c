// The film look dialog.
#include "Src/Dialogs/Filters/FilmFilter.h"

#include <cmath>

#include "Lib/RenderWindow/Controls/SliderSprite.h"

// Maps six sliders to the whole-number record of the film adjustment. InitControls sets ranges and
// keeps the pointers, OnPreview gathers the shown values into a FILM_VALUES, MakeFilmRecord
// converts them and RunRecord starts the job. The conversion uses no dialog state, so it works
// without a window.
CAFilmAdjust::_PARAM_ MakeFilmRecord(const FILM_VALUES& values)
{
    CAFilmAdjust::_PARAM_ record;
    // The slider shows tenths as a fraction; rounded so 0.3 EV is 3 tenths, not 2.
    record.m_nExposure = static_cast<int32_t>(std::lround(values.dExposure * CFilmFilter::EXPOSURE_DIVISOR));
    // This cast and those below drop any fraction toward zero: 12.7 becomes 12 and -12.7 becomes
    // -12.
    record.m_nDynamic = static_cast<int32_t>(values.dDynamics);
    record.m_nTemperature = static_cast<int32_t>(values.dTemperature);
    record.m_nSaturation = static_cast<int32_t>(values.dColorContrast);
    record.m_nGrain = static_cast<int32_t>(values.dGrain);
    record.m_nSharpness = static_cast<int32_t>(values.dSharpness);
    return record;
}

CFilmFilter::CFilmFilter() : CFilterFamilyMemberDlg(FilterFamilyMember::Film) {}

bool CFilmFilter::InitControls()
{
    // Limits are in steps and the divisor makes the shown value: step 3 shows as 0.3, which
    // MakeFilmRecord turns back into 3.
    m_exposure = InitSlider(IDC_EXPOSURE, -EXPOSURE_DIVISOR, EXPOSURE_DIVISOR, 0, EXPOSURE_DIVISOR, L"Ev");
    m_dynamics = InitSlider(IDC_DYNAMICS, -70, 30, 0);
    m_temperature = InitSlider(IDC_TEMPERATURE, -1500, 1500, 0, 1, L"K");
    m_colorContrast = InitSlider(IDC_COLOR_CONTRAST, -50, 50, 0);
    m_grain = FindSlider(IDC_GRAIN); // keeps the slider's own range
    m_sharpness = InitSlider(IDC_SHARPNESS, -50, 50, 0);
    // One missing slider fails the opening, which is why OnPreview uses the pointers without
    // testing them.
    return m_exposure && m_dynamics && m_temperature && m_colorContrast && m_grain && m_sharpness;
}

void CFilmFilter::OnPreview()
{
    UpdateData(true);
    FILM_VALUES values;
    values.dExposure = m_exposure->GetValue();
    values.dDynamics = m_dynamics->GetValue();
    values.dTemperature = m_temperature->GetValue();
    values.dColorContrast = m_colorContrast->GetValue();
    values.dGrain = m_grain->GetValue();
    values.dSharpness = m_sharpness->GetValue();
    m_Record = MakeFilmRecord(values);
    RunRecord();
}
