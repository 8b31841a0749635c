// CStarlightDlg: stamps star shapes on the highlights of the current layer, laid out by "IDD_DLG_STARLIGHT": the star
// radius (slider 1130, 1 to 64 pixels), the density (1140) and the strength in tenths (1118), both from 50, the
// star's turn (1149, 0 to 360 degrees), the star bar over item 1121 ("starlight.png", one row of six) and the colour
// choice (check boxes 1150 photo colours, 1151 rainbow). Every change previews CStarlight on the whole layer; OK
// records a step that undoes but never replays. Main thread.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/Channel.h"
#include "Src/Algorithm/Filters/Effects/Starlight.h"
#include "Src/Dialogs/Filters/ShapePictureBar.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

class CSCheckBox;
class CSliderSprite;

class CStarlightDlg : public CFilterDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_STARLIGHT";
    static constexpr unsigned int IDC_RADIUS = 1130;
    static constexpr unsigned int IDC_HIGHLIGHT = 1140;
    static constexpr unsigned int IDC_AMOUNT = 1118;
    static constexpr unsigned int IDC_ROTATE = 1149;
    static constexpr unsigned int IDC_STAR_AREA = 1121;
    static constexpr unsigned int IDC_PHOTO_COLORS = 1150;
    static constexpr unsigned int IDC_RAINBOW = 1151;
    static constexpr unsigned int ID_STAR_BAR = 9990;
    static constexpr int STARS = 6;
    static constexpr int FIRST_STAR = 4;
    // Ranges and starts.
    static constexpr int RADIUS_MIN = 1, RADIUS_MAX = 64, RADIUS_START = 32;
    static constexpr int ROTATE_MIN = 0, ROTATE_MAX = 360, ROTATE_START = 0;
    static constexpr int HIGHLIGHT_START = 50;
    static constexpr int AMOUNT_START = 50;

    CStarlightDlg();
    ~CStarlightDlg() override;

    // The base, the sliders, the star bar and the check boxes; then the first preview. False when a control or
    // "starlight.png" cannot be had.
    bool OnInitDialog() override;
    // The star's green plane and the record; no run starts when the plane cannot be made.
    void OnPreview() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The base's OK, then the step "hisStarlight" with id 0 and no record: it undoes but never replays.
    void OnOK() override;
    // After an Apply: radius 32, turn 0, density and strength 50, each previewing; the star and the colours stay.
    void ResetParameters() override;
    void Free(bool bAll) override;
    // The chosen star checked, and the check boxes showing the colour choice.
    void UpdateInterface();

    // State, for tests.
    int GetStar() const { return m_nStar; }
    bool IsColorful() const { return m_bColorful; }
    const CStarlight::_PARAM_& GetParam() const { return m_Param; }
    CShapePictureBar& GetStarBar() { return m_StarBar; }

private:
    CSliderSprite* m_radius = nullptr;
    CSliderSprite* m_highlight = nullptr;
    CSliderSprite* m_amount = nullptr;
    CSliderSprite* m_rotate = nullptr;
    CSCheckBox* m_photoColors = nullptr;
    CSCheckBox* m_rainbow = nullptr;
    CShapePictureBar m_StarBar;
    int m_nStar = FIRST_STAR;
    bool m_bColorful = false;
    CStarlight m_Star;
    CStarlight::_PARAM_ m_Param;
    CChannel8 m_StarPlane;
};
