// The canvas size dialog: the anchor grid and its arrows, the fill colour swatch, and the canvas change on OK.
#include "Src/Dialogs/Geometry/CavasSizeDlg.h"

#include <algorithm>
#include <cstring>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"

namespace
{
// The size fields: at most 7 digits.
constexpr uint32_t FIELD_MAX_CHARS = 7;
// The grid: 3 x 3 cells of 25 pixels, 10 pixels inside the band's left edge and the dialog's right edge.
constexpr int CELL = 25;
constexpr int GRID = 3 * CELL;
constexpr int GRID_MARGIN = 10;
// The swatch: a 40-pixel item, centred 20 pixels left of half the band's left edge, 10 pixels below 1063.
constexpr int SWATCH_ITEM = 40;
constexpr int SWATCH_GAP = 10;
// The swatch picture: 32 pixels with a one-pixel outline; the empty cell: 16 pixels with a 15-pixel outline.
constexpr int SWATCH_SIDE = 32;
constexpr int ICON_SIDE = 16;
constexpr int EMPTY_OUTLINE = 15;
const CPixel8 EMPTY_OUTLINE_COLOR(200, 200, 200, 255);
const CPixel8 SWATCH_OUTLINE_COLOR(230, 230, 230, 255);
constexpr int PANEL_Z_ORDER = 2;
const CPixel16 FILL_START(0, 0, 0, 65535);

// Grid column and row (0..2) of each anchor.
struct GRID_CELL
{
    int nColumn, nRow;
};
constexpr GRID_CELL ANCHOR_CELLS[CCavasSizeDlg::ANCHORS] = {
    {1, 1}, {0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}, {2, 1}, {2, 2}, {1, 2},
};

// The anchor at a grid cell, -1 outside the grid.
int AnchorAt(int nColumn, int nRow)
{
    for (int i = 0; i < CCavasSizeDlg::ANCHORS; i++)
        if (ANCHOR_CELLS[i].nColumn == nColumn && ANCHOR_CELLS[i].nRow == nRow)
            return i;
    return -1;
}

// A one-pixel outline of the nSide x nSide square at the top-left of the image.
void Outline(CHalvicImage8& img, int nSide, CPixel8 colour)
{
    for (int i = 0; i < nSide; i++)
    {
        img.GetBuffer(i, 0)[0] = colour;
        img.GetBuffer(i, nSide - 1)[0] = colour;
        img.GetBuffer(0, i)[0] = colour;
        img.GetBuffer(nSide - 1, i)[0] = colour;
    }
}

// A transparent image of the size.
bool MakeClear(CHalvicImage8& img, int nSide)
{
    if (!img.Create(static_cast<uint32_t>(nSide), static_cast<uint32_t>(nSide)))
        return false;
    std::memset(static_cast<void*>(img.m_pBits), 0, img.m_nbyteSize);
    return true;
}
} // namespace

CPointI CavasAnchorOffset(int nAnchor, int nGrowX, int nGrowY)
{
    if (nAnchor < 0 || nAnchor >= CCavasSizeDlg::ANCHORS)
        return CPointI(0, 0);
    // Column 0 keeps the left edge, 1 centres, 2 keeps the right edge; the same for rows.
    const GRID_CELL cell = ANCHOR_CELLS[nAnchor];
    auto share = [](int nPlace, int nGrow) { return nPlace == 0 ? 0 : nPlace == 1 ? nGrow / 2 : nGrow; };
    return CPointI(share(cell.nColumn, nGrowX), share(cell.nRow, nGrowY));
}

CCavasSizeDlg::CCavasSizeDlg() : m_pxFill(FILL_START)
{
}

CCavasSizeDlg::~CCavasSizeDlg() = default;

void CCavasSizeDlg::SetCanvas(int nWidth, int nHeight, COVDoc* pDoc)
{
    m_nNewWidth = nWidth;
    m_nNewHeight = nHeight;
    m_pDoc = pDoc;
}

// ==================================================================== opening

bool CCavasSizeDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog() || !GetCtrlInfo(IDC_ANCHOR_BAND) || !GetCtrlInfo(IDC_SWATCH_TOP) || !m_pDoc)
        return false;
    m_icons.Free();
    if (!m_icons.Create(g_App.m_BasicRes.GetSkinPath(L"Arrow.png").c_str(), ICON_SIDE) || m_icons.Size() != ICON_EMPTY)
        return false;
    CHalvicImage8 work;
    if (!MakeClear(work, ICON_SIDE))
        return false;
    Outline(work, EMPTY_OUTLINE, EMPTY_OUTLINE_COLOR);
    if (!m_icons.Add(&work))
        return false;
    for (unsigned int nID : {IDC_WIDTH, IDC_HEIGHT})
        if (auto* pEdit = dynamic_cast<CEditSprite*>(GetDlgItem(nID)))
        {
            pEdit->SetMaxLen(FIELD_MAX_CHARS);
            pEdit->SetCharLimit(EDIT_LIMIT_LISTED, L"0123456789");
        }
    // The canvas as it was when the command was chosen is the smallest size: the dialog only enlarges.
    AddUpdateDataPair(IDC_WIDTH, &m_nNewWidth, DATA_TYPE_RANGE, MAX_SIDE, m_nNewWidth);
    AddUpdateDataPair(IDC_HEIGHT, &m_nNewHeight, DATA_TYPE_RANGE, MAX_SIDE, m_nNewHeight);
    if (!CreateAnchorPanel() || !MakeClear(work, SWATCH_SIDE) || !m_icons.Add(&work))
        return false;
    m_pxFill = FILL_START;
    if (!CreateColorPanel())
        return false;
    AppendChild(&m_panelAnchor);
    AppendChild(&m_panelColor);
    SetPanelIcons();
    UpdateColor();
    UpdateData(false);
    ArrangeOKCancel();
    return true;
}

bool CCavasSizeDlg::CreateAnchorPanel()
{
    const wxRect rcBand = GetCtrlInfo(IDC_ANCHOR_BAND)->rect;
    const int nLeft = rcBand.x + GRID_MARGIN;
    const int nWidth = m_rectInParent.width - GRID_MARGIN - nLeft;
    const wxRect rc(nLeft + (nWidth - GRID) / 2, rcBand.y + (rcBand.height - GRID) / 2, GRID, GRID);
    if (!m_panelAnchor.Create(this, nullptr, ID_ANCHOR_PANEL, rc, PANEL_Z_ORDER))
        return false;
    m_panelAnchor.SetBackground(false);
    for (int nRow = 0; nRow < 3; nRow++)
        for (int nColumn = 0; nColumn < 3; nColumn++)
            if (!m_panelAnchor.AddItem(static_cast<uint32_t>(AnchorAt(nColumn, nRow)),
                                       wxRect(nColumn * CELL, nRow * CELL, CELL, CELL), 2, nullptr, nullptr,
                                       m_icons[ICON_EMPTY]))
                return false;
    return true;
}

bool CCavasSizeDlg::CreateColorPanel()
{
    const int nBandLeft = GetCtrlInfo(IDC_ANCHOR_BAND)->rect.x;
    const wxRect rcTop = GetCtrlInfo(IDC_SWATCH_TOP)->rect;
    const wxRect rc(nBandLeft / 2 - SWATCH_ITEM / 2, rcTop.y + rcTop.height + SWATCH_GAP, SWATCH_ITEM, SWATCH_ITEM);
    if (!m_panelColor.Create(this, nullptr, ID_COLOR_PANEL, rc, PANEL_Z_ORDER))
        return false;
    m_panelColor.SetBackground(false);
    return m_panelColor.AddItem(ID_COLOR_ITEM, wxRect(0, 0, SWATCH_ITEM, SWATCH_ITEM), 1, nullptr,
                                Str("colorpicker"), nullptr);
}

// ==================================================================== anchor and colour

void CCavasSizeDlg::SetPanelIcons()
{
    for (int i = 0; i < ANCHORS; i++)
    {
        m_panelAnchor.SetItemIcon(static_cast<uint32_t>(i), m_icons[ICON_EMPTY]);
        m_panelAnchor.CheckItem(static_cast<uint32_t>(i), false);
    }
    m_panelAnchor.CheckItem(static_cast<uint32_t>(m_nAnchor), true);
    const GRID_CELL cell = ANCHOR_CELLS[m_nAnchor];
    const struct
    {
        int dx, dy, nIcon;
    } rgNeighbours[] = {{-1, 0, ICON_LEFT}, {0, -1, ICON_UP}, {1, 0, ICON_RIGHT}, {0, 1, ICON_DOWN}};
    for (const auto& n : rgNeighbours)
    {
        const int nAnchor = AnchorAt(cell.nColumn + n.dx, cell.nRow + n.dy);
        if (nAnchor >= 0)
            m_panelAnchor.SetItemIcon(static_cast<uint32_t>(nAnchor), m_icons[static_cast<unsigned>(n.nIcon)]);
    }
}

void CCavasSizeDlg::UpdateColor()
{
    CHalvicImage8* pSwatch = m_icons.At(ICON_SWATCH);
    if (!pSwatch)
        return;
    Outline(*pSwatch, SWATCH_SIDE, SWATCH_OUTLINE_COLOR);
    CPixel8 colour;
    CColorSpace::PixelToSRGB8(&m_pxFill, &colour, 1);
    colour.a = 255;
    for (int y = 1; y < SWATCH_SIDE - 1; y++)
        std::fill_n(pSwatch->GetBuffer(1, y), SWATCH_SIDE - 2, colour);
    m_panelColor.SetItemIcon(ID_COLOR_ITEM, pSwatch);
}

void CCavasSizeDlg::OnAnchor(int nAnchor)
{
    if (nAnchor < 0 || nAnchor >= ANCHORS)
        return;
    m_nAnchor = nAnchor;
    SetPanelIcons();
}

void CCavasSizeDlg::OnPickColor()
{
    // A cancelled picker answers the old colour with alpha 0: the fill stays as the swatch shows it.
    const CPixel16 px = HalvicPickAColor(m_pxFill);
    if (px.a != 0)
        m_pxFill = px;
    UpdateColor();
}

bool CCavasSizeDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED)
    {
        if (pMes->pFrom == &m_panelAnchor)
            OnAnchor(static_cast<int>(pMes->wParam));
        else if (pMes->pFrom == &m_panelColor)
            OnPickColor();
    }
    return CDialogSprite::ProcessMessage(pMes);
}

// ==================================================================== OK

void CCavasSizeDlg::OnOK()
{
    if (!UpdateData(true) || !m_pDoc)
        return;
    const CSizeI sizeOld = m_pDoc->m_sizeCavas;
    const CPointI ptOffset = CavasAnchorOffset(m_nAnchor, std::max(0, m_nNewWidth - sizeOld.width),
                                               std::max(0, m_nNewHeight - sizeOld.height));
    bool bDone = CSimpleTransform().CavasSize(m_pDoc, CSizeI(m_nNewWidth, m_nNewHeight), ptOffset, m_pxFill, nullptr);
    IAlgorithmDialogHost* pHost = CAlgorithmDialog::GetHost();
    COVHistory* pHistory = pHost ? pHost->GetCurHistory() : nullptr;
    if (bDone && pHistory)
        bDone = pHistory->Backup(HIS_TYPE_DOCUMENT, 0, Str("hisCavasSize"), false, 0, nullptr, 0);
    if (!bDone)
    {
        ShowDialogMessage(Str("unexpect"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        return;
    }
    CDialogSprite::OnOK();
}
