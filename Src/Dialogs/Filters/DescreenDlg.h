// CDescreenDlg: removal of printed halftone screens, laid out by "IDD_DLG_DESCREEN": a panel over control 1121 with
// three radio-like items for the screen size (small, medium, big; pictures from "descreen.png") and check box 1169
// (luminance and colour apart). The strength is always 50. Previews at opening.
#pragma once

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Algorithm/Filters/Detail/Descreen.h"
#include "Src/Dialogs/Filters/FilterFamily.h"

CDescreen::_PARAM_ MakeDescreenRecord(int nScreenSize, uint32_t bYuv);

class CDescreenDlg : public CFilterFamilyMemberDlg<CDescreen>
{
public:
    static constexpr unsigned int IDC_PANEL_AREA = 1121;
    static constexpr unsigned int IDC_YUV = 1169;
    static constexpr unsigned int ID_PANEL = 9990;
    // Panel items: ID_FIRST_SIZE + screen size.
    static constexpr uint32_t ID_FIRST_SIZE = 9000;
    static constexpr int SIZE_COUNT = 3;
    static constexpr int ICON_CELL = 60;
    static constexpr int STRENGTH = 50;

    CDescreenDlg();
    void OnPreview() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The item of the screen size is checked, the others not.
    void UpdateInterface();
    int GetScreenSize() const { return m_nSize; }
    CPanelSprite& GetPanel() { return m_panel; }

protected:
    bool InitControls() override;

private:
    CPanelSprite m_panel;
    CHalvicImageList m_icons;
    int m_nSize = 1;
    uint32_t m_bYuv = 1;
};
