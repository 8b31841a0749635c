// The extraction method chooser.
#include "Src/Dialogs/Extraction/MatWizardDlg.h"

#include <algorithm>
#include <cassert>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
constexpr int PANEL_Z_ORDER = 2;
constexpr uint8_t TILE_KIND = 1;
constexpr int TILE_COUNT = 3;
// The tiles are split by one-pixel gaps; each picture leaves two pixels of its tile's width and height free.
constexpr int TILE_GAP = 1;
constexpr int PICTURE_INSET = 4;
// Texts: the title at size 24 at the top left, the description under it, both clear of the icon on the right.
constexpr int TEXT_X = 15;
constexpr int TITLE_Y = 5;
constexpr int TITLE_SIZE = 24;
constexpr int DESCRIPTION_Y = 32;
constexpr int DESCRIPTION_ROOM = 154;
// The icon: 110 pixels from the picture's right edge and 80 from its bottom, measured from the tile.
constexpr int ICON_RIGHT = 114;
constexpr int ICON_BOTTOM = 84;
constexpr int FULL_OPACITY = 256;

struct TILE
{
    uint32_t nID;
    const char* pszTitle;
    const char* pszDescription;
};
const TILE TILES[TILE_COUNT] = {
    {1, "dlgMWStroke", "dlgMWStrokeTip"},
    {2, "dlgMWInOut", "dlgMWInOutTip"},
    {3, "dlgChroma", "dlgChromaTip"},
};
} // namespace

CMatWizardDlg::CMatWizardDlg() = default;

CMatWizardDlg::~CMatWizardDlg() = default;

bool CMatWizardDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    const _CTRL_INFO_* pPlace = GetCtrlInfo(IDC_PANEL_PLACE);
    assert(pPlace && "GetDlgItem(1215)");
    if (!pPlace || !m_MetroPanel.Create(this, nullptr, IDC_TILES, pPlace->rect, PANEL_Z_ORDER) || !CreatePanel())
        return false;
    AppendChild(&m_MetroPanel);
    return true;
}

bool CMatWizardDlg::CreatePanel()
{
    const int W = m_MetroPanel.m_rectInParent.width;
    const int H = m_MetroPanel.m_rectInParent.height;
    const int t1 = H / 3;
    const int t2 = 2 * H / 3;
    CHalvicImageList icons;
    if (!icons.Create(g_App.m_BasicRes.GetSkinPath(L"matwizard.png").c_str(), ICON_CELL) ||
        icons.Size() < TILE_COUNT)
        return false;
    // One picture size serves all three tiles even where H / 3 leaves them a pixel apart; the panel centres it.
    const wxRect rgRects[TILE_COUNT] = {
        wxRect(0, 0, W, t1),
        wxRect(0, t1 + TILE_GAP, W, t2 - t1 - TILE_GAP),
        wxRect(0, t2 + TILE_GAP, W, H - t2 - TILE_GAP),
    };
    const int w = W - PICTURE_INSET;
    const int h = t1 - PICTURE_INSET;
    if (w <= 0 || h <= 0)
        return false;
    CBasicImageResource& res = g_App.m_BasicRes;
    for (int i = 0; i < TILE_COUNT; ++i)
    {
        CHalvicImage8 picture, title, description;
        if (!picture.Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h)))
            return false;
        std::fill_n(picture.m_pBits, picture.m_nTotalPixel, CPixel8(0, 0, 0, 0));
        TEXT_FONT font;
        font.szFace = CBasicImageResource::GetDefaultFontName();
        font.nPointSize = TITLE_SIZE;
        if (!res.StringToBitmapFromFont(font, Str(TILES[i].pszTitle), &title, /*nMaxWidth=*/0, nullptr,
                                        /*bShrink=*/true) ||
            !res.MultiLineStringToBitmap(&description, Str(TILES[i].pszDescription), W - DESCRIPTION_ROOM, nullptr,
                                         0))
            return false;
        CBasicImageResource::BlendText(&picture, &title, TEXT_X, TITLE_Y, g_App.m_Skin.m_rgSkinColor[0], wxRect());
        CBasicImageResource::BlendText(&picture, &description, TEXT_X, DESCRIPTION_Y, g_App.m_Skin.m_rgSkinColor[1],
                                       wxRect());
        CBasicImageResource::BlendImage(&picture, icons[static_cast<unsigned>(i)], W - ICON_RIGHT, t1 - ICON_BOTTOM,
                                        true, wxRect(), FULL_OPACITY);
        if (!m_MetroPanel.AddMetroItem(TILES[i].nID, rgRects[i], TILE_KIND, &picture, nullptr))
            return false;
    }
    return true;
}

bool CMatWizardDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED && pMes->pFrom == &m_MetroPanel)
    {
        m_nMethod = static_cast<int32_t>(pMes->wParam) - 1;
        CDialogSprite::OnOK();
    }
    return CDialogSprite::ProcessMessage(pMes);
}
