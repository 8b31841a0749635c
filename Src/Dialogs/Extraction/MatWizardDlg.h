// CMatWizardDlg: the extraction method chooser, from the layout "IDD_DLG_MATWIZARD" (placeholder 1215 of the tile
// panel, Cancel 5101). Three tiles, top to bottom: strokes (method 0), in/out marking (1) and colour key (2). A tile
// or Enter ends the run with ID_OK and m_nMethod holds the method (0 after Enter); Cancel, the close box and Esc end
// it with ID_CANCEL. Usage: construct, Create("IDD_DLG_MATWIZARD", empty rect), DoModal. Main thread.
#pragma once

#include <cstdint>

#include "Lib/RenderWindow/Controls/MetroPanel.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"

class CMatWizardDlg : public CDialogSprite
{
public:
    static constexpr unsigned int IDC_PANEL_PLACE = 1215;
    static constexpr unsigned int IDC_TILES = 101;
    // The methods, each the id of its tile less one.
    static constexpr int METHOD_STROKE = 0;
    static constexpr int METHOD_INOUT = 1;
    static constexpr int METHOD_COLOR_KEY = 2;
    // Cells of "matwizard.png".
    static constexpr int ICON_CELL = 100;

    CMatWizardDlg();
    ~CMatWizardDlg() override;

    bool OnInitDialog() override;
    // Builds the three tiles; false when the picture, a text or a tile cannot be made.
    bool CreatePanel();
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    CMetroPanel& GetTilePanel() { return m_MetroPanel; }

    int32_t m_nMethod = METHOD_STROKE;

private:
    CMetroPanel m_MetroPanel;
};
