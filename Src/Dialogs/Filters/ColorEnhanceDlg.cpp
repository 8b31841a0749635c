// The vivid-colour dialog: the three enhancements' records from the amount, their previews and the final step, and
// the history step named by the chosen variant.
#include "Src/Dialogs/Filters/ColorEnhanceDlg.h"

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"

namespace
{
const char* const STEP_KEYS[CCompareDlg::VARIANTS] = {nullptr, "ColorContrasty", "SaturateImprove", "PaintRGB"};
// The step covers the whole document (no one layer) and is not one a scheme can replay.
constexpr int STEP_KIND = 255;
constexpr int WHOLE_DOCUMENT = -1;
} // namespace

CColorEnhanceDlg::CColorEnhanceDlg() = default;

CColorEnhanceDlg::~CColorEnhanceDlg()
{
    // The worker must be done with the records and algorithms before they go.
    IAlgorithmWorker* pWorker = GetWorker();
    if (pWorker && (IsJobPending() || pWorker->GetCallSprite() == this))
        StopJob();
}

CAlgorithmJob CColorEnhanceDlg::VariantJob(int nVariant, int nAmount)
{
    switch (nVariant)
    {
    case 1:
        // Only the colour contrast: the other film controls stay at 0, which leaves the picture as it is.
        m_FilmParam = CAFilmAdjust::_PARAM_();
        m_FilmParam.m_nSaturation = nAmount * FILM_CONTRAST_PER_100 / 100;
        return CAlgorithmJob(m_Film, m_FilmParam);
    case 2:
        m_AdjustParam = CColorAdjust::_PARAM_();
        m_AdjustParam.m_nSat = nAmount * SATURATION_PER_100 / 100;
        return CAlgorithmJob(m_Adjust, m_AdjustParam);
    case 3:
        m_ContrastParam = CColorContrast::_PARAM_();
        m_ContrastParam.m_nContrast = nAmount * LOCAL_CONTRAST_PER_1;
        return CAlgorithmJob(m_Contrast, m_ContrastParam);
    default:
        return CAlgorithmJob();
    }
}

void CColorEnhanceDlg::StartPreview(int nStep)
{
    const int nAmount = GetAmount();
    if (nStep >= STEP_FIRST_VARIANT && nStep <= STEP_LAST_VARIANT)
    {
        StartJob(VariantJob(nStep, nAmount), &GetImage(0), &GetImage(nStep), nStep);
    }
    else if (nStep == STEP_FINAL)
    {
        // The record is written from the slider as the preview of the variant was, also when the preview of the
        // newest amount had not reached it yet.
        if (GetSelected() == 0)
            OnCancel();
        else
            StartFinal(VariantJob(GetSelected(), nAmount));
    }
}

void CColorEnhanceDlg::OnRealOK()
{
    if (IAlgorithmWorker* pWorker = GetWorker())
        pWorker->WaitWhileBusy();
    const char* pszKey = STEP_KEYS[GetSelected()];
    if (pszKey)
        BackupStep(STEP_KIND, WHOLE_DOCUMENT, Str(pszKey), /*bReplayable=*/false, /*nStepID=*/0, nullptr, 0);
    CAlgorithmDialog::OnOK();
}
