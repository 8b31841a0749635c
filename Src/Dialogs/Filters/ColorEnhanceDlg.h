// CColorEnhanceDlg: "Vivid colour", the compare dialog with three colour enhancements at one strength v (0..100):
// variant 1 the film adjustment's colour contrast (v x 40 / 100), variant 2 the colour adjustment's saturation
// change (v x 50 / 100), variant 3 the local colour contrast (v x 3). OK computes the chosen one on the full layer
// and records a whole-document step named by the variant's title, which cannot be replayed; variant 0 closes as
// Cancel does. Opened by the editor's command 12005 on "IDD_DLG_OKCANCEL". Main thread.
#pragma once

#include "Src/Algorithm/Adjust/AFilmAdjust.h"
#include "Src/Algorithm/Adjust/ColorAdjust.h"
#include "Src/Algorithm/Adjust/ColorContrast.h"
#include "Src/Dialogs/Filters/CompareDlg.h"

class CColorEnhanceDlg : public CCompareDlg
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_OKCANCEL";
    // What the amount v gives each enhancement: film colour contrast v x 40 / 100, saturation v x 50 / 100, local
    // colour contrast v x 3.
    static constexpr int FILM_CONTRAST_PER_100 = 40;
    static constexpr int SATURATION_PER_100 = 50;
    static constexpr int LOCAL_CONTRAST_PER_1 = 3;

    CColorEnhanceDlg();
    ~CColorEnhanceDlg() override;

    // Steps 1 to 3: the variant's record from the slider, its algorithm from image 0 into its preview image.
    // STEP_FINAL: variant 0 cancels; another runs its algorithm with the slider's value on the full layer.
    void StartPreview(int nStep) override;
    // The document step named by the chosen variant (kind 255, not replayable, no record), then the base's OK.
    void OnRealOK() override;

    // The records as the last runs left them, for tests.
    const CAFilmAdjust::_PARAM_& GetFilmParam() const { return m_FilmParam; }
    const CColorAdjust::_PARAM_& GetAdjustParam() const { return m_AdjustParam; }
    const CColorContrast::_PARAM_& GetContrastParam() const { return m_ContrastParam; }

private:
    // The variant's record filled from the amount; its job.
    CAlgorithmJob VariantJob(int nVariant, int nAmount);

    CAFilmAdjust m_Film;
    CAFilmAdjust::_PARAM_ m_FilmParam;
    CColorAdjust m_Adjust;
    CColorAdjust::_PARAM_ m_AdjustParam;
    CColorContrast m_Contrast;
    CColorContrast::_PARAM_ m_ContrastParam;
};
