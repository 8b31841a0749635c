// CFilmFilter: the film look, laid out by "IDD_FILTER_FILM" (also opened after a camera raw development): exposure
// (1024, shown -1 to 1 "Ev", recorded in tenths -10 to 10), dynamics (1025), colour temperature (1026, "K"), colour
// contrast (1033), grain (1027, the slider's own 0 to 100) and sharpness (1028). Previews at opening.
#pragma once

#include "Src/Algorithm/Adjust/AFilmAdjust.h"
#include "Src/Dialogs/Filters/FilterFamily.h"

struct FILM_VALUES
{
    double dExposure = 0; // EV, -1 to 1
    double dDynamics = 0;
    double dTemperature = 0;
    double dColorContrast = 0;
    double dGrain = 0;
    double dSharpness = 0;
};
CAFilmAdjust::_PARAM_ MakeFilmRecord(const FILM_VALUES& values);

class CFilmFilter : public CFilterFamilyMemberDlg<CAFilmAdjust>
{
public:
    static constexpr unsigned int IDC_EXPOSURE = 1024;
    static constexpr unsigned int IDC_DYNAMICS = 1025;
    static constexpr unsigned int IDC_TEMPERATURE = 1026;
    static constexpr unsigned int IDC_COLOR_CONTRAST = 1033;
    static constexpr unsigned int IDC_GRAIN = 1027;
    static constexpr unsigned int IDC_SHARPNESS = 1028;
    static constexpr int EXPOSURE_DIVISOR = 10;

    CFilmFilter();
    void OnPreview() override;

protected:
    bool InitControls() override;

private:
    CSliderSprite* m_exposure = nullptr;
    CSliderSprite* m_dynamics = nullptr;
    CSliderSprite* m_temperature = nullptr;
    CSliderSprite* m_colorContrast = nullptr;
    CSliderSprite* m_grain = nullptr;
    CSliderSprite* m_sharpness = nullptr;
};
