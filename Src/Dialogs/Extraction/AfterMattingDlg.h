// CAfterMattingDlg: asks what becomes of an extracted object, from the layout "IDD_DLG_AFTERMAT" (placeholder 1121 of
// the tile panel, check box 1208 "make the object the selection", button 1230 that saves the object to a file,
// Cancel 5101). Tiles offer a new background photo (101), a generated background (103), background effects through a
// popup (102, 104..111), deleting the outside (10) and separating (11), both only on a floating layer, and copying
// onto a new layer (12). The dialog changes nothing in the document: it returns the action code in m_nAction and the
// option in m_bSelectObject when DoModal gives ID_OK. Enter, Esc, the close box and Cancel all ask "cancelmatwar"
// first; only "yes" ends the run with ID_CANCEL. The save button exports the object and leaves the dialog open.
// Usage: construct, set m_pDoc and m_pImage, Create("IDD_DLG_AFTERMAT", empty rect), DoModal. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/MetroPanel.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Menu/Menu.h"

class COVDoc;

class CAfterMattingDlg : public CDialogSprite
{
public:
    static constexpr unsigned int IDC_PANEL_PLACE = 1121;
    static constexpr unsigned int IDC_SELECT_OBJECT = 1208;
    static constexpr unsigned int IDC_SAVE = 1230;
    // Sprite ids of the tile panel and the popup.
    static constexpr unsigned int IDC_TILES = 9999;
    static constexpr unsigned int IDC_POPUP = 9998;
    // Tiles: the action codes they return, and the tile that opens the popup of background effects.
    static constexpr uint32_t TILE_CHANGE_BACK = 101;
    static constexpr uint32_t TILE_PRESET_BACK = 103;
    static constexpr uint32_t TILE_BACK_EFFECTS = 102;
    static constexpr uint32_t TILE_DELETE = 10;
    static constexpr uint32_t TILE_SEPARATE = 11;
    static constexpr uint32_t TILE_DUPLICATE = 12;
    // Cells of "aftermat.png".
    static constexpr int ICON_CELL = 80;

    CAfterMattingDlg();
    ~CAfterMattingDlg() override;

    bool OnInitDialog() override;
    // Builds the tiles; on a background layer (or without a document) the third row is left out and the dialog
    // shrinks by a third of the panel's height. False when a picture, a text or a tile cannot be made.
    bool CreatePanel();
    // Empties the popup and adds the background effects.
    void PreparePopupBkMenu();
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Both ask "cancelmatwar" and close with ID_CANCEL on "yes": Enter never chooses an action.
    void OnCancel() override;
    void OnOK() override;
    // Enter and Esc as the base takes them, each press asked about once (see the .cpp).
    void OnKeyDown(wxKeyEvent& evt) override;
    void Free(bool bAll) override;

    // Keeps a tile disabled, for an action the caller cannot carry out; set before DoModal.
    void DisableTile(uint32_t nID) { m_rgDisabledTiles.push_back(nID); }

    CMetroPanel& GetTilePanel() { return m_MetroPanel; }
    CSMenu& GetPopupMenu() { return m_PopupMenu; }

    COVDoc* m_pDoc = nullptr;            // the editor page's document, not owned
    CHalvicImage16* m_pImage = nullptr;  // the extraction result, not owned
    int m_nAction = 0;                   // set only when a tile or a popup entry is chosen
    uint32_t m_bSelectObject = 0;        // 0 or 1, bound to check box 1208

private:
    // Whether the object lies on a floating layer: the document's current layer is not its background.
    bool IsOnFloatingLayer() const;
    // The third row is missing: the panel, the controls below it and the dialog move up by dy.
    void DropThirdRow(int dy);
    bool AddLargeTile(uint32_t nID, wxRect rect, int nCell, const char* pszTitle, const char* pszTip, int cw, int ch);
    bool AddSmallTile(uint32_t nID, wxRect rect, int nCell, const char* pszTitle, const char* pszTip, int cw, int ch);
    void PopupBackEffects();
    // Ends the run with ID_OK and the chosen action, the option read back from the check box.
    void Choose(int nAction);

    CSMenu m_PopupMenu;
    CMetroPanel m_MetroPanel;
    CHalvicImageList m_IconList;
    std::vector<uint32_t> m_rgDisabledTiles;
};

// Moves the sprite's rectangle up by dy pixels, keeping its size; nothing for a null sprite.
void MoveUpSprite(CSprite* pSprite, int dy);
