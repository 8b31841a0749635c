// CWizardDlg: the photo-fix wizard, from the layout "IDD_DLG_WIZARD" (place 1123 of the tile panel, check box 1011,
// Cancel 5101). A wall of nine picture tiles on a 12 x 8 grid; the tiles 10 to 60 unfold in place into the icon
// buttons of their fixes (ids 11 to 64, a fix's id / 10 being its tile's), the tiles 70, 80 and 90 are chosen
// directly. A fix or a direct tile ends the run with ID_OK and m_nReturn holds its id; Enter ends with ID_OK and -1;
// Cancel, the close box and Esc end with ID_CANCEL. The check box writes "Editor"/"AutoWizard" at every click.
// Usage: construct, Create("IDD_DLG_WIZARD", empty rect), DoModal, read m_nReturn. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/MetroPanel.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"

class CWizardDlg : public CDialogSprite
{
public:
    static constexpr const wchar_t* LAYOUT = L"IDD_DLG_WIZARD";
    static constexpr unsigned int IDC_PANEL_PLACE = 1123;
    static constexpr unsigned int IDC_AUTO_WIZARD = 1011;
    static constexpr unsigned int IDC_PANEL = 9990;
    // The grid of the panel: columns and rows.
    static constexpr int GRID_COLUMNS = 12;
    static constexpr int GRID_ROWS = 8;
    // Cells of "wizard.png", and how many of them the fixes use.
    static constexpr int ICON_CELL = 50;
    static constexpr int ICON_COUNT = 17;
    // m_nReturn before a choice, and after Enter.
    static constexpr int NO_FIX = -1;

    CWizardDlg();
    ~CWizardDlg() override;

    bool OnInitDialog() override;
    void OnModalEnded(int nEndCode) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // Builds the tiles and their fixes on the panel, then shows the tiles alone; false when a picture, a tile or a
    // fix cannot be made.
    bool PreparePanel();
    // Unfolds tile n x 10 into its fixes and folds every other tile back; 0 shows every tile and no fix.
    void ShowHideItem(int n);
    // Ends the run with ID_OK and the code, without the closing fade.
    void Return(int nCode);

    CMetroPanel& GetTilePanel() { return m_Panel; }

    uint32_t m_nAutoWizard = 0; // the check box 1011: the wizard opens by itself after a photo opens
    int m_nReturn = NO_FIX;     // the chosen fix or tile

private:
    CMetroPanel m_Panel;
    CHalvicImageList m_Icons;
    std::vector<uint32_t> m_rgnFoldItems; // the unfolding tiles and their fixes, each tile before its fixes
};
