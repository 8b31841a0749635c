// The after-extraction dialog.
#include "Src/Dialogs/Extraction/AfterMattingDlg.h"

#include <algorithm>
#include <cassert>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Save/SaveDlg.h"

namespace
{
constexpr int PANEL_Z_ORDER = 2;
constexpr uint8_t TILE_KIND = 1;
const wxRect POPUP_RECT(0, 0, 100, 100);
constexpr int POPUP_Z_ORDER = 201;

// Cells of "aftermat.png".
constexpr int CELL_CHANGE_BACK = 0;
constexpr int CELL_BACK_EFFECTS = 1;
constexpr int CELL_DELETE = 2;
constexpr int CELL_SEPARATE = 3;
constexpr int CELL_DUPLICATE = 4;
constexpr int CELL_PRESET_BACK = 5;
constexpr int ICON_CELLS = 6;

// A tile's picture leaves a one-pixel border inside its tile; the panel centres the picture on the tile's face.
constexpr int PICTURE_INSET = 2;
// Large tiles: the icon and the texts sit in a block 85 pixels high, centred vertically; the texts start right of
// the icon and keep clear of the tile's right edge.
constexpr int LARGE_BLOCK_HEIGHT = 85;
constexpr int LARGE_ICON_X = 5;
constexpr int LARGE_TEXT_X = 90;
constexpr int LARGE_TITLE_ROOM = 90;
constexpr int LARGE_TIP_ROOM = 100;
constexpr int LARGE_TIP_Y = 30;
constexpr int LARGE_TITLE_SIZE = 20;
// Small tiles: the icon above its title, in a block 115 pixels high, centred.
constexpr int SMALL_BLOCK_HEIGHT = 115;
constexpr int SMALL_TITLE_Y = 85;
constexpr int SMALL_TITLE_SIZE = 16;
constexpr int FULL_OPACITY = 256;

// The popup's entries in menu order; a null key adds the entry without one, command 0 a separator.
struct POPUP_ENTRY
{
    const wchar_t* pszKey;
    uint32_t nCommand;
    const char* pszLabel;
};
const POPUP_ENTRY POPUP_ENTRIES[] = {
    {L"B", 102, "matBlurBack"},
    {L"F", 105, "matFilter"},
    {nullptr, 111, "matTone"},
    {nullptr, 104, "matDegrad"},
    {nullptr, 0, nullptr},
    {nullptr, 106, "Film adjustion"},
    {nullptr, 108, "menuColorAdjust"},
    {nullptr, 107, "menuExCurve"},
    {nullptr, 109, "menuColorCurve"},
    {nullptr, 110, "menuColorMix"},
};

// A picture of w x h, every pixel transparent black.
bool ClearedPicture(CHalvicImage8* pPicture, int w, int h)
{
    if (w <= 0 || h <= 0 || !pPicture->Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h)))
        return false;
    std::fill_n(pPicture->m_pBits, pPicture->m_nTotalPixel, CPixel8(0, 0, 0, 0));
    return true;
}

bool RenderTitle(const char* pszKey, int nSize, int nMaxWidth, CHalvicImage8* pText)
{
    TEXT_FONT font;
    font.szFace = CBasicImageResource::GetDefaultFontName();
    font.nPointSize = nSize;
    return g_App.m_BasicRes.StringToBitmapFromFont(font, Str(pszKey), pText, nMaxWidth, nullptr, /*bShrink=*/true);
}
} // namespace

void MoveUpSprite(CSprite* pSprite, int dy)
{
    if (!pSprite)
        return;
    const wxRect& rc = pSprite->m_rectInParent;
    pSprite->MoveSprite(rc.x, rc.y - dy, rc.width, rc.height);
}

CAfterMattingDlg::CAfterMattingDlg() = default;

CAfterMattingDlg::~CAfterMattingDlg() = default;

bool CAfterMattingDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    m_IconList.Free();
    if (!m_IconList.Create(g_App.m_BasicRes.GetSkinPath(L"aftermat.png").c_str(), ICON_CELL) ||
        m_IconList.Size() < ICON_CELLS)
        return false;
    const _CTRL_INFO_* pPlace = GetCtrlInfo(IDC_PANEL_PLACE);
    assert(pPlace && "GetDlgItem ( 1121 )");
    if (!pPlace || !m_MetroPanel.Create(this, nullptr, IDC_TILES, pPlace->rect, PANEL_Z_ORDER))
        return false;
    m_MetroPanel.SetBackground(false);
    if (!CreatePanel())
        return false;
    for (uint32_t nID : m_rgDisabledTiles)
        m_MetroPanel.EnableItem(nID, false);
    AppendChild(&m_MetroPanel);

    AddUpdateDataPair(IDC_SELECT_OBJECT, &m_bSelectObject, DATA_TYPE_UINT, 0, 0);
    m_bSelectObject = 0;
    UpdateData(false);

    if (!m_PopupMenu.Create(nullptr, GetTopWnd(), IDC_POPUP, POPUP_RECT, POPUP_Z_ORDER))
        return false;

    // Cancel and the save button share the bottom strip, Cancel on the left.
    const wxRect rcStrip = GetBottomButtonArea();
    const int nHalf = (rcStrip.width - 1) / 2;
    if (CDialogControl* pCancel = GetDlgItem(ID_CANCEL))
        pCancel->MoveSprite(rcStrip.x, rcStrip.y, nHalf, rcStrip.height);
    if (CDialogControl* pSave = GetDlgItem(IDC_SAVE))
        pSave->MoveSprite(rcStrip.x + nHalf + 1, rcStrip.y, nHalf, rcStrip.height);
    return true;
}

bool CAfterMattingDlg::IsOnFloatingLayer() const
{
    if (!m_pDoc)
        return false;
    const std::shared_ptr<COVLayer> pLayer = m_pDoc->GetCurLayer();
    return pLayer && pLayer->m_bFloating != 0;
}

void CAfterMattingDlg::DropThirdRow(int dy)
{
    const wxRect rcPanel = m_MetroPanel.m_rectInParent;
    m_MetroPanel.MoveSprite(rcPanel.x, rcPanel.y, rcPanel.width, rcPanel.height - dy);
    MoveUpSprite(GetDlgItem(IDC_SELECT_OBJECT), dy);
    MoveUpSprite(GetDlgItem(IDC_SAVE), dy);
    MoveUpSprite(GetDlgItem(ID_CANCEL), dy);
    if (CDialogControl* pPlace = GetDlgItem(IDC_PANEL_PLACE))
    {
        const wxRect rc = pPlace->m_rectInParent;
        pPlace->MoveSprite(rc.x, rc.y, rc.width, std::max(0, rc.height - dy));
    }
    const wxRect rcDialog = m_rectInParent;
    MoveSprite(rcDialog.x, rcDialog.y, rcDialog.width, rcDialog.height - dy);
}

bool CAfterMattingDlg::AddLargeTile(uint32_t nID, wxRect rect, int nCell, const char* pszTitle, const char* pszTip,
                                    int cw, int ch)
{
    CHalvicImage8 picture, title, tip;
    if (!ClearedPicture(&picture, 2 * cw - PICTURE_INSET, ch - PICTURE_INSET) ||
        !RenderTitle(pszTitle, LARGE_TITLE_SIZE, 2 * cw - LARGE_TITLE_ROOM, &title) ||
        !g_App.m_BasicRes.MultiLineStringToBitmap(&tip, Str(pszTip), 2 * cw - LARGE_TIP_ROOM, nullptr, 0))
        return false;
    const int y0 = (ch - LARGE_BLOCK_HEIGHT) / 2;
    CBasicImageResource::BlendImage(&picture, m_IconList[static_cast<unsigned>(nCell)], LARGE_ICON_X, y0, true,
                                    wxRect(), FULL_OPACITY);
    CBasicImageResource::BlendText(&picture, &title, LARGE_TEXT_X, y0, g_App.m_Skin.m_rgSkinColor[0], wxRect());
    CBasicImageResource::BlendText(&picture, &tip, LARGE_TEXT_X, y0 + LARGE_TIP_Y, g_App.m_Skin.m_rgSkinColor[1],
                                   wxRect());
    return m_MetroPanel.AddMetroItem(nID, rect, TILE_KIND, &picture, nullptr);
}

bool CAfterMattingDlg::AddSmallTile(uint32_t nID, wxRect rect, int nCell, const char* pszTitle, const char* pszTip,
                                    int cw, int ch)
{
    // Every small tile gets a picture one column wide, the two wider tiles of the third row included.
    CHalvicImage8 picture, title;
    if (!ClearedPicture(&picture, cw - PICTURE_INSET, ch - PICTURE_INSET) ||
        !RenderTitle(pszTitle, SMALL_TITLE_SIZE, cw, &title))
        return false;
    const int y1 = (ch - SMALL_BLOCK_HEIGHT) / 2;
    CBasicImageResource::BlendImage(&picture, m_IconList[static_cast<unsigned>(nCell)], (cw - ICON_CELL) / 2, y1,
                                    true, wxRect(), FULL_OPACITY);
    CBasicImageResource::BlendText(&picture, &title, (cw - static_cast<int>(title.m_nWidth)) / 2, y1 + SMALL_TITLE_Y,
                                   g_App.m_Skin.m_rgSkinColor[0], wxRect());
    return m_MetroPanel.AddMetroItem(nID, rect, TILE_KIND, &picture, Str(pszTip));
}

bool CAfterMattingDlg::CreatePanel()
{
    const int W = m_MetroPanel.m_rectInParent.width;
    const int H = m_MetroPanel.m_rectInParent.height;
    const int cw = W / 3;
    const int ch = H / 3;
    const bool bFloating = IsOnFloatingLayer();
    // Deleting the outside and separating need a layer of their own to work on: the background layer has no row
    // for them.
    if (!bFloating)
        DropThirdRow(ch);
    const int nWide = cw * 3 / 2;
    return AddLargeTile(TILE_CHANGE_BACK, wxRect(0, 0, 2 * cw, ch), CELL_CHANGE_BACK, "matChangeBack",
                        "matChangeBackTip", cw, ch) &&
           AddLargeTile(TILE_PRESET_BACK, wxRect(0, ch, 2 * cw, ch), CELL_PRESET_BACK, "PresetBack", "PresetBackTip",
                        cw, ch) &&
           AddSmallTile(TILE_BACK_EFFECTS, wxRect(2 * cw, 0, cw, ch), CELL_BACK_EFFECTS, "popupfore", "popupTip", cw,
                        ch) &&
           (!bFloating || AddSmallTile(TILE_DELETE, wxRect(0, 2 * ch, nWide, ch), CELL_DELETE, "matDelete",
                                       "matDeleteTip", cw, ch)) &&
           (!bFloating || AddSmallTile(TILE_SEPARATE, wxRect(nWide, 2 * ch, nWide, ch), CELL_SEPARATE, "matSeperate",
                                       "matSepTip", cw, ch)) &&
           AddSmallTile(TILE_DUPLICATE, wxRect(2 * cw, ch, cw, ch), CELL_DUPLICATE, "matduplicate", "matDupTip", cw,
                        ch);
}

void CAfterMattingDlg::PreparePopupBkMenu()
{
    m_PopupMenu.Free(false);
    for (const POPUP_ENTRY& entry : POPUP_ENTRIES)
    {
        if (entry.nCommand == 0)
            m_PopupMenu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, -1);
        else
            m_PopupMenu.AddMenuItemI(entry.pszKey, entry.nCommand, Str(entry.pszLabel), nullptr, nullptr, nullptr, 0);
    }
}

void CAfterMattingDlg::PopupBackEffects()
{
    const std::shared_ptr<_PANEL_ITEM_> pTile = m_MetroPanel.GetItem(TILE_BACK_EFFECTS);
    if (!pTile)
        return;
    PreparePopupBkMenu();
    const wxPoint ptTopRight = m_MetroPanel.ClientToTop(wxPoint(pTile->rect.x + pTile->rect.width, pTile->rect.y));
    PopupMenu(GetTopWnd(), &m_PopupMenu, ptTopRight, /*bDown=*/true, /*bRight=*/true, this);
}

void CAfterMattingDlg::Choose(int nAction)
{
    m_nAction = nAction;
    // The base reads the check box back into m_bSelectObject before it ends the run.
    CDialogSprite::OnOK();
}

bool CAfterMattingDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED && pMes->wParam == IDC_SAVE)
    {
        // The export reads the image only; the dialog stays open whatever it did.
        // The chooser proposes the photo's folder and name.
        CSaveDlg save;
        save.SetSourcePath(m_pDoc ? m_pDoc->m_szPath : nullptr);
        save.OnSavePNGLayer(m_pImage);
    }
    else if (pMes && pMes->nMessage == MSG_PANEL_CLICKED && pMes->pFrom == &m_MetroPanel)
    {
        if (pMes->wParam == TILE_BACK_EFFECTS)
            PopupBackEffects();
        else
        {
            Choose(static_cast<int>(pMes->wParam));
            return true;
        }
    }
    else if (pMes && pMes->nMessage == MSG_MENU_COMMAND)
    {
        Choose(static_cast<int>(pMes->wParam));
        return true;
    }
    return CDialogSprite::ProcessMessage(pMes);
}

void CAfterMattingDlg::OnCancel()
{
    if (ShowDialogMessage(Str("cancelmatwar"), MB_ICON_QUESTION, MB_BUTTONS_YES_NO, false) ==
        static_cast<int>(ID_YES))
        CDialogSprite::OnCancel();
}

void CAfterMattingDlg::OnOK()
{
    OnCancel();
}

void CAfterMattingDlg::OnKeyDown(wxKeyEvent& evt)
{
    const int nKey = evt.GetKeyCode();
    CDialogSprite::OnKeyDown(evt);
    // The dialog owns the Esc hotkey and usually holds the focus as well, so the window hands it the same press
    // twice; the key is used up here so that the question is asked once per press.
    if (nKey == WXK_ESCAPE || nKey == WXK_RETURN || nKey == WXK_NUMPAD_ENTER)
        evt.m_keyCode = WXK_NONE;
}

void CAfterMattingDlg::Free(bool bAll)
{
    m_PopupMenu.Free(bAll);
    CDialogSprite::Free(bAll);
}
