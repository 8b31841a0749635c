// The photo-fix wizard.
#include "Src/Dialogs/General/WizardDlg.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/AnimationSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/DialogLog.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"

namespace
{
constexpr int PANEL_Z_ORDER = 2;
// The frame picture's pixel that holds the dialog's background colour.
const wxPoint FRAME_BACKGROUND(5, 5);
constexpr uint8_t ITEM_KIND = 1;
constexpr int FULL_OPACITY = 256;
// The tile picture leaves one pixel of the tile free on every side.
constexpr int TILE_PICTURE_INSET = 2;
// Tile texts: the title in the skin's first grey, the description lines in its third.
constexpr int TITLE_SIZE = 15;
constexpr int DESCRIPTION_SIZE = 14;
constexpr int TITLE_GREY = 0;
constexpr int DESCRIPTION_GREY = 2;
constexpr int TITLE_HEIGHT = 32;
constexpr int LINE_HEIGHT = 20;
constexpr int MAX_LINES = 4;
// The fixes of the exposure and colour tiles stand as three stairs across the tile: each a third of the tile's
// width (4 cells), 20 pixels shorter than the tile, each next one 10 pixels lower.
constexpr int STAIR_COUNT = 3;
constexpr int STAIR_DROP = 10;
constexpr int STAIR_SHORTER = 20;
// The Cancel button below the panel: it reaches 20 pixels past the panel's right edge and is 60 pixels high.
constexpr int CANCEL_REACH = 20;
constexpr int CANCEL_HEIGHT = 60;

// How a tile's photo and texts are placed on its picture.
enum class TileStyle
{
    PhotoAboveTwoLines, // 10, 20
    PhotoLeft,          // 30
    PhotoRight,         // 40
    PhotoAboveFourLines, // 50, 60
    PhotoAboveTitle,    // 70, 80, 90
};

struct TILE
{
    uint32_t nID;
    wxRect rcCells;
    TileStyle style;
    const wchar_t* pszPhoto;
    const char* pszTitle;
    const char* rgpszLines[MAX_LINES];
    const char* pszTip;
};

const TILE TILES[] = {
    {10, wxRect(0, 0, 4, 3), TileStyle::PhotoAboveTwoLines, L"EXPOSURE.jpg", "wzExposure",
     {"wzUnderExposure", "wzNarrowDynamic"}, nullptr},
    {20, wxRect(0, 3, 4, 3), TileStyle::PhotoAboveTwoLines, L"COLOR.jpg", "wzColor", {"wzTemp", "wzColorBias"},
     nullptr},
    {30, wxRect(0, 6, 6, 2), TileStyle::PhotoLeft, L"CONTRASTY.jpg", "wzSharpen", {"wzSpBlur", "wzSpFoggy"}, nullptr},
    {40, wxRect(4, 0, 4, 2), TileStyle::PhotoRight, L"noise.jpg", "wzNoise", {"wzDescreen", "wzHighISO"}, nullptr},
    {50, wxRect(4, 2, 4, 4), TileStyle::PhotoAboveFourLines, L"LENSERROR.jpg", "wzDistort",
     {"wzBarrel", "wzPerspective", "wzPurple", "wzChromatic"}, nullptr},
    {60, wxRect(8, 0, 4, 4), TileStyle::PhotoAboveFourLines, L"PORTRAIT.jpg", "wzPortrait",
     {"wzSkinClean", "wzRemoveSpot", "wzRedeye", "wzShape"}, nullptr},
    {70, wxRect(6, 6, 2, 2), TileStyle::PhotoAboveTitle, L"VIVIDCOLOR.jpg", "wzVividColor", {}, nullptr},
    {80, wxRect(8, 4, 2, 2), TileStyle::PhotoAboveTitle, L"inpaint.jpg", "wzObject", {}, "smarerasewizardtip"},
    {90, wxRect(10, 6, 2, 2), TileStyle::PhotoAboveTitle, L"instantfilter.png", "wzInstantFilter", {}, nullptr},
};

// A fix: a stair of its tile (0..2; the tile's rectangle decides the pixels) or, with nStair -1, a rectangle in cells.
struct FIX
{
    uint32_t nID;
    int nStair;
    wxRect rcCells;
    unsigned int nIcon;
    const char* pszTip;
};

const FIX FIXES[] = {
    {11, 0, wxRect(), 0, "wzExClick"},
    {12, 1, wxRect(), 1, "wzExVisual"},
    {13, 2, wxRect(), 2, "wxExDynamic"},
    {21, 0, wxRect(), 0, "WhiteBalance"},
    {22, 1, wxRect(), 1, "VisualChanges"},
    {23, 2, wxRect(), 3, "menuColorAuto"},
    {31, -1, wxRect(0, 6, 2, 2), 10, "dlgspSharpenPixel"},
    {32, -1, wxRect(2, 6, 2, 2), 11, "dlgspSharenContrast"},
    {33, -1, wxRect(4, 6, 2, 2), 12, "hisDefog"},
    {41, -1, wxRect(4, 0, 2, 2), 8, "hisNR"},
    {42, -1, wxRect(6, 0, 2, 2), 9, "hisDescreen"},
    {51, -1, wxRect(4, 2, 2, 2), 4, "Free Rotate"},
    {52, -1, wxRect(6, 2, 2, 2), 5, "Correct Barrel Distort"},
    {53, -1, wxRect(4, 4, 2, 2), 6, "menuFreeCrop"},
    {54, -1, wxRect(6, 4, 2, 2), 7, "hisPurpleFringe"},
    {61, -1, wxRect(8, 0, 2, 2), 16, "dlgSkin"},
    {62, -1, wxRect(10, 0, 2, 2), 15, "wzEraseSpot"},
    {63, -1, wxRect(8, 2, 2, 2), 14, "wzChangeShape"},
    {64, -1, wxRect(10, 2, 2, 2), 13, "wzRemoveRedeye"},
};

// Where a tile's photo and texts go on its picture of w x h (tile width nTileW, photo pw x ph).
struct TILE_PLACEMENT
{
    wxPoint ptPhoto;
    wxRect rcTitle;
    int nTitleHorz = TEXT_ALIGN_START;
    wxPoint ptFirstLine; // the first description line's top left
    int nLineWidth = 0;
    int nLineStep = 0;
    int nLineVert = TEXT_ALIGN_CENTRE;
};

// Half of a difference taken unsigned, as the placement rule has it: a photo wider than its room lands far off and
// is clipped away instead of overhanging on the left.
int HalfUnsigned(int nRoom, int nSize)
{
    return static_cast<int>(static_cast<uint32_t>(nRoom - nSize) / 2);
}

TILE_PLACEMENT PlaceTile(TileStyle style, int nTileW, int w, int h, int pw, int ph)
{
    TILE_PLACEMENT p;
    switch (style)
    {
    case TileStyle::PhotoAboveTwoLines:
        p.ptPhoto = wxPoint(HalfUnsigned(nTileW, pw), 4);
        p.rcTitle = wxRect(9, ph + 9, w - 8, TITLE_HEIGHT);
        p.ptFirstLine = wxPoint(14, ph + 41);
        p.nLineWidth = w - 13;
        p.nLineStep = 16;
        p.nLineVert = TEXT_ALIGN_START;
        break;
    case TileStyle::PhotoLeft:
        p.ptPhoto = wxPoint(4, HalfUnsigned(h, ph));
        p.rcTitle = wxRect(pw + 11, 4, w - pw - 10, TITLE_HEIGHT);
        p.ptFirstLine = wxPoint(pw + 15, 36);
        p.nLineWidth = w - pw - 10;
        p.nLineStep = LINE_HEIGHT;
        break;
    case TileStyle::PhotoRight:
        p.ptPhoto = wxPoint(115, 4);
        p.rcTitle = wxRect(8, 32, w - 8, TITLE_HEIGHT);
        p.ptFirstLine = wxPoint(14, 64);
        p.nLineWidth = w - 8;
        p.nLineStep = LINE_HEIGHT;
        break;
    case TileStyle::PhotoAboveFourLines:
        p.ptPhoto = wxPoint(HalfUnsigned(w, pw), 4);
        p.rcTitle = wxRect(8, ph + 10, w - 8, TITLE_HEIGHT);
        p.ptFirstLine = wxPoint(14, ph + 42);
        p.nLineWidth = w - 8;
        p.nLineStep = LINE_HEIGHT;
        break;
    case TileStyle::PhotoAboveTitle:
        p.ptPhoto = wxPoint(HalfUnsigned(w, pw), 8);
        p.rcTitle = wxRect(0, ph + 10, w, h - ph - 10);
        p.nTitleHorz = TEXT_ALIGN_CENTRE;
        break;
    }
    return p;
}

// The tile's picture: its photo and its texts on transparent; false when the photo does not load or a text cannot be
// written.
bool BuildTilePicture(const TILE& tile, const wxRect& rect, CHalvicImage8* pPicture)
{
    const int w = rect.width - TILE_PICTURE_INSET;
    const int h = rect.height - TILE_PICTURE_INSET;
    CHalvicImage8 photo;
    if (w <= 0 || h <= 0 || !pPicture->Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h)) ||
        !photo.LoadFile(g_App.m_BasicRes.GetSkinPath(tile.pszPhoto).c_str()))
        return false;
    std::fill_n(pPicture->m_pBits, pPicture->m_nTotalPixel, CPixel8(0, 0, 0, 0));
    const int pw = static_cast<int>(photo.m_nWidth);
    const int ph = static_cast<int>(photo.m_nHeight);
    const TILE_PLACEMENT p = PlaceTile(tile.style, rect.width, w, h, pw, ph);
    CBasicImageResource::BlendImage(pPicture, &photo, p.ptPhoto.x, p.ptPhoto.y, true, wxRect(), FULL_OPACITY);
    const CPixel8* rgGrey = g_App.m_Skin.m_rgSkinColor;
    if (!toolPutTextOnButton(pPicture, Str(tile.pszTitle), TITLE_SIZE, p.rcTitle, rgGrey[TITLE_GREY], p.nTitleHorz,
                             TEXT_ALIGN_CENTRE))
        return false;
    for (int i = 0; i < MAX_LINES && tile.rgpszLines[i]; ++i)
    {
        const wxRect rcLine(p.ptFirstLine.x, p.ptFirstLine.y + i * p.nLineStep, p.nLineWidth, LINE_HEIGHT);
        if (!toolPutTextOnButton(pPicture, Str(tile.rgpszLines[i]), DESCRIPTION_SIZE, rcLine,
                                 rgGrey[DESCRIPTION_GREY], TEXT_ALIGN_START, p.nLineVert))
            return false;
    }
    return true;
}

bool IsUnfoldingTile(uint32_t nID)
{
    return std::any_of(std::begin(FIXES), std::end(FIXES), [nID](const FIX& fix) { return fix.nID / 10 == nID / 10; });
}
} // namespace

CWizardDlg::CWizardDlg() = default;

CWizardDlg::~CWizardDlg() = default;

bool CWizardDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    if (!m_Icons.Create(g_App.m_BasicRes.GetSkinPath(L"wizard.png").c_str(), ICON_CELL) ||
        m_Icons.Size() < ICON_COUNT)
        return false;
    const _CTRL_INFO_* pPlace = GetCtrlInfo(IDC_PANEL_PLACE);
    if (!pPlace || !m_Panel.Create(this, nullptr, IDC_PANEL, pPlace->rect, PANEL_Z_ORDER))
        return false;
    m_Panel.SetBackground(false);
    // The fixes' plates start from the dialog's own background, as the frame picture gives it.
    m_Panel.SetMinBackgroundLight(GetFramePicture().GetPixel(FRAME_BACKGROUND.x, FRAME_BACKGROUND.y).GetGray2());
    if (!PreparePanel())
        return false;
    AppendChild(&m_Panel);

    m_nAutoWizard = static_cast<uint32_t>(g_Data.GetProfileInt(Profile::EditorAutoWizard));
    AddUpdateDataPair(IDC_AUTO_WIZARD, &m_nAutoWizard, DATA_TYPE_UINT, 0, 0);
    UpdateData(false);

    if (CDialogControl* pCancel = GetDlgItem(ID_CANCEL))
    {
        const wxRect& rcPanel = m_Panel.m_rectInParent;
        const int x = pCancel->m_rectInParent.x;
        pCancel->MoveSprite(x, rcPanel.y + rcPanel.height + 1, rcPanel.x + rcPanel.width - x + CANCEL_REACH,
                            CANCEL_HEIGHT);
    }
    LogDialogOpened(GetLayoutName(), nullptr);
    return true;
}

void CWizardDlg::OnModalEnded(int nEndCode)
{
    LogDialogEnded(GetLayoutName(), nEndCode, nullptr);
}

bool CWizardDlg::PreparePanel()
{
    // The tile background "mpanel.png" is among the basic pictures; AddMetroItem refuses a tile without it.
    const int cw = m_Panel.m_rectInParent.width / GRID_COLUMNS;
    const int ch = m_Panel.m_rectInParent.height / GRID_ROWS;
    const int t = 4 * cw / STAIR_COUNT;
    auto cells = [cw, ch](const wxRect& rc) { return wxRect(rc.x * cw, rc.y * ch, rc.width * cw, rc.height * ch); };
    m_rgnFoldItems.clear();
    for (const TILE& tile : TILES)
    {
        const wxRect rcTile = cells(tile.rcCells);
        CHalvicImage8 picture;
        if (!BuildTilePicture(tile, rcTile, &picture) ||
            !m_Panel.AddMetroItem(tile.nID, rcTile, ITEM_KIND, &picture, tile.pszTip ? Str(tile.pszTip) : nullptr))
            return false;
        if (!IsUnfoldingTile(tile.nID))
            continue;
        m_rgnFoldItems.push_back(tile.nID);
        for (const FIX& fix : FIXES)
        {
            if (fix.nID / 10 != tile.nID / 10)
                continue;
            const wxRect rcFix = fix.nStair < 0 ? cells(fix.rcCells)
                                                : wxRect(fix.nStair * t, rcTile.y + fix.nStair * STAIR_DROP, t,
                                                         rcTile.height - STAIR_SHORTER);
            if (!m_Panel.AddItem(fix.nID, rcFix, ITEM_KIND, nullptr, Str(fix.pszTip), m_Icons[fix.nIcon]))
                return false;
            m_rgnFoldItems.push_back(fix.nID);
        }
    }
    ShowHideItem(0);
    return true;
}

void CWizardDlg::ShowHideItem(int n)
{
    const uint32_t nTile = static_cast<uint32_t>(n) * 10;
    if (const std::shared_ptr<_PANEL_ITEM_> pTile = m_Panel.GetItem(nTile))
        if (auto* pCore = dynamic_cast<CWindowSpriteCore*>(GetTopWnd()); pCore && g_bAnimation)
            pCore->AddFadeEffect(m_Panel.ClientToTop(pTile->rect), nullptr);
    for (uint32_t nID : m_rgnFoldItems)
    {
        const bool bFix = nID % 10 != 0;
        const bool bOfTile = nID / 10 == static_cast<uint32_t>(n);
        m_Panel.ShowItem(nID, bFix == bOfTile);
    }
    m_Panel.SetRedrawFlag();
}

void CWizardDlg::Return(int nCode)
{
    m_nReturn = nCode;
    m_bFadeOut = false;
    CDialogSprite::OnOK();
}

bool CWizardDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED && pMes->pFrom == &m_Panel)
    {
        const uint32_t nID = static_cast<uint32_t>(pMes->wParam);
        if (nID % 10 == 0 && IsUnfoldingTile(nID))
            ShowHideItem(static_cast<int>(nID / 10));
        else
            Return(static_cast<int>(nID));
    }
    else if (pMes && pMes->nMessage == MSG_CHECK_CHANGED && pMes->wParam == IDC_AUTO_WIZARD)
    {
        // Written at every click, whatever ends the wizard; a failed write is ignored.
        UpdateData(true);
        g_Data.WriteProfileInt(Profile::EditorAutoWizard, static_cast<int>(m_nAutoWizard));
    }
    return CDialogSprite::ProcessMessage(pMes);
}
