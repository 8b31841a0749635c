// CSketchDlg: pencil sketch, laid out by "IDD_DLG_SKETCH": stroke spacing from slider 1072 (0 to 100, 75 at
// opening, set with notification so the first preview follows; 100 -> 4 ... 0 -> 64 pixels), stroke width from 1071
// (1 to 5, 2) and the photo's colours kept by check box 1036.
#pragma once

#include "Src/Algorithm/Filters/Effects/SketchSim.h"
#include "Src/Dialogs/Filters/FilterFamily.h"

// The stroke spacing of a slider value: 2^(2 + 4 (100 - v) / 100), rounded.
int SketchSpacing(double dSlider);
CSketchSim::_PARAM_ MakeSketchRecord(double dSpacingSlider, double dWidth, int32_t nKeepColors);

class CSketchDlg : public CFilterFamilyMemberDlg<CSketchSim>
{
public:
    static constexpr unsigned int IDC_WIDTH = 1071;
    static constexpr unsigned int IDC_SPACING = 1072;
    static constexpr unsigned int IDC_KEEP_COLORS = 1036;
    static constexpr int START_SPACING_SLIDER = 75;
    static constexpr int START_WIDTH = 2;

    CSketchDlg();
    void OnPreview() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

protected:
    bool InitControls() override;

private:
    CSliderSprite* m_width = nullptr;
    CSliderSprite* m_spacing = nullptr;
    int32_t m_nKeepColors = 0;
};
