// The re-matte brush: the colour lists and their swatches, the picking modes, the per-pixel re-matte and the band
// solve at the end of a stroke.
#include "Src/Mask/Tools/MaskReMatte.h"

#include <algorithm>
#include <iterator>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"
#include "Src/Algorithm/Matting/PixelMask/PixelMatte.h"
#include "Src/Brush/PixelSample.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Tools/MaskOptionBar.h"
#include "Src/Mask/View/MaskView.h"

namespace
{
// The mode items and the reset item; the swatches are laid out in two rows of CMaskReMatte::SWATCHES.
const MASK_OPTION_ITEM ITEMS[] = {
    {CMaskReMatte::ITEM_REMATTE, wxRect(120, 2, 100, 36), 2, "rematte", "rematpaint"},
    {CMaskReMatte::ITEM_PICK_FORE, wxRect(220, 2, 37, 18), 2, "maskmattefore", "rematsetfore"},
    {CMaskReMatte::ITEM_PICK_BACK, wxRect(220, 20, 37, 18), 2, "maskmattebk", "rematsetbk"},
};
const MASK_OPTION_ITEM RESET_ITEM = {CMaskReMatte::ITEM_RESET, wxRect(385, 2, 100, 36), 1, "rematreset", nullptr};
constexpr int SWATCH_LEFT = 277;
constexpr int SWATCH_SIDE = 18;
constexpr int FORE_ROW_TOP = 2;
constexpr int BACK_ROW_TOP = 20;
// The first item of the swatches: every item below it is a mode, reset or brush item.
constexpr uint32_t FIRST_SWATCH_ITEM = CMaskReMatte::ITEM_FIRST_FORE;
// A picked colour is the pixel under the pointer alone.
constexpr int PICK_RADIUS = 1;
// The view shows the photo over the result while the user picks, and not while brushing.
constexpr int PHOTO_SHOWN = 256;
constexpr int PHOTO_HIDDEN = 0;
// The colour dialog's answer with alpha 0 means it was cancelled.
constexpr uint16_t CANCELLED_ALPHA = 0;
const CPixel16 DIALOG_START(0, 0, 0, 65535);
// Swatch pictures: a grey frame around the colour; an empty slot's checkerboard.
const CPixel8 SWATCH_FRAME(128, 128, 128, 255);
const CPixel8 CHECKER_DARK(144, 144, 144, 255);
const CPixel8 CHECKER_LIGHT(224, 224, 224, 255);
constexpr uint32_t FULL_PAINT = 255;
constexpr double FULL_ALPHA = 65535.0;
// Estimates above this leave a pixel's alpha as it is.
constexpr double KEEP_ALPHA = 0.95;
} // namespace

CMaskReMatte::CMaskReMatte()
{
    sscpy(m_szConfigName, CONFIG_NAME_CHARS, L"MaskMatteTool");
}

bool CMaskReMatte::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    if (!CMaskPaintTool::Create(nID, pIcon, pszName))
        return false;
    m_Icons.Free();
    if (!m_Icons.Create(g_App.m_BasicRes.GetSkinPath(L"masktool.png").c_str(), ICON_CELL_WIDTH) ||
        m_Icons.Size() != static_cast<int>(ICON_PICKER) ||
        !m_Icons.Add(g_App.m_BasicRes.GetSkinPath(L"picker.png").c_str()) ||
        !m_Icons.Resize(PICKER_WIDTH, static_cast<int>(ICON_PICKER), static_cast<int>(ICON_PICKER) + 1))
        return false;
    if (!MaskOptionBar::AddItems(m_Panel, ITEMS, std::size(ITEMS), /*bEnabled=*/true))
        return false;
    m_Panel.SetItemIcon(ITEM_REMATTE, m_Icons[ICON_REMATTE]);
    m_Panel.SetItemIcon(ITEM_PICK_FORE, m_Icons[ICON_PICKER]);
    m_Panel.SetItemIcon(ITEM_PICK_BACK, m_Icons[ICON_PICKER]);
    for (int i = 0; i < SWATCHES; ++i)
    {
        const int x = SWATCH_LEFT + SWATCH_SIDE * i;
        const MASK_OPTION_ITEM rgSwatches[] = {
            {ITEM_FIRST_FORE + uint32_t(i), wxRect(x, FORE_ROW_TOP, SWATCH_SIDE, SWATCH_SIDE), 1, nullptr, "maskmattecolortip"},
            {ITEM_FIRST_BACK + uint32_t(i), wxRect(x, BACK_ROW_TOP, SWATCH_SIDE, SWATCH_SIDE), 1, nullptr, "maskmattecolortip"},
        };
        if (!MaskOptionBar::AddItems(m_Panel, rgSwatches, std::size(rgSwatches), /*bEnabled=*/true))
            return false;
    }
    if (!MaskOptionBar::AddItems(m_Panel, &RESET_ITEM, 1, /*bEnabled=*/true))
        return false;
    UpdateInterface();
    return true;
}

bool CMaskReMatte::OnEnterTool()
{
    if (!CMaskPaintTool::OnEnterTool())
        return false;
    m_nMatteMode = m_rgForeColors.empty() && m_rgBackColors.empty() ? MODE_PICK_BACK : MODE_BRUSH;
    UpdateStatusCheck();
    return true;
}

void CMaskReMatte::OnLeaveTool()
{
    // Picking showed the photo over the result: the next tool shows the result again.
    if (m_pView && m_nMatteMode != MODE_BRUSH)
        m_pView->SetOrgOpacity(PHOTO_HIDDEN);
    CMaskPaintTool::OnLeaveTool();
}

// ==================================================================== the option bar

bool CMaskReMatte::BuildSwatch(const CPixel16* pColour, CHalvicImage8* pIcon)
{
    if (!pIcon || !pIcon->Create(SWATCH_ICON, SWATCH_ICON))
        return false;
    CPixel8 fill;
    if (pColour)
    {
        CColorSpace::PixelToSRGB8(pColour, &fill, 1);
        fill.a = 255;
    }
    for (int y = 0; y < SWATCH_ICON; ++y)
        for (int x = 0; x < SWATCH_ICON; ++x)
        {
            CPixel8 px;
            if (!pColour)
                px = ((x / SWATCH_CHECKER + y / SWATCH_CHECKER) % 2 == 0) ? CHECKER_DARK : CHECKER_LIGHT;
            else if (x == 0 || y == 0 || x == SWATCH_ICON - 1 || y == SWATCH_ICON - 1)
                px = SWATCH_FRAME;
            else
                px = fill;
            pIcon->PutPixel(x, y, px);
        }
    return true;
}

void CMaskReMatte::UpdateInterface()
{
    const struct
    {
        const std::vector<CPixel16>& rgList;
        uint32_t nFirst;
    } rgRows[] = {{m_rgForeColors, ITEM_FIRST_FORE}, {m_rgBackColors, ITEM_FIRST_BACK}};
    CHalvicImage8 icon;
    for (const auto& row : rgRows)
        for (int i = 0; i < SWATCHES; ++i)
        {
            const uint32_t nItem = row.nFirst + uint32_t(i);
            if (!m_Panel.GetItem(nItem))
                continue;
            const bool bFilled = size_t(i) < row.rgList.size();
            if (BuildSwatch(bFilled ? &row.rgList[size_t(i)] : nullptr, &icon))
                m_Panel.SetItemIcon(nItem, &icon);
            // An empty swatch stays enabled too: a click on it opens the colour dialog.
            m_Panel.EnableItem(nItem, true);
        }
}

void CMaskReMatte::UpdateStatusCheck()
{
    if (m_Panel.GetItem(ITEM_REMATTE))
    {
        m_Panel.EnableItem(ITEM_REMATTE, !m_rgBackColors.empty());
        m_Panel.CheckItem(ITEM_REMATTE, m_nMatteMode == MODE_BRUSH);
        m_Panel.CheckItem(ITEM_PICK_FORE, m_nMatteMode == MODE_PICK_FORE);
        m_Panel.CheckItem(ITEM_PICK_BACK, m_nMatteMode == MODE_PICK_BACK);
    }
    m_bShowPreview = m_nMatteMode == MODE_BRUSH;
    if (m_pView)
        m_pView->SetOrgOpacity(m_nMatteMode == MODE_BRUSH ? PHOTO_HIDDEN : PHOTO_SHOWN);
    OnSetCursor();
}

void CMaskReMatte::OnSwatch(std::vector<CPixel16>& rgList, int k)
{
    if (size_t(k) < rgList.size())
    {
        rgList.erase(rgList.begin() + k);
    }
    else
    {
        // A cancelled dialog answers with alpha 0: nothing is added then.
        const CPixel16 c = HalvicPickAColor(DIALOG_START);
        if (c.a != CANCELLED_ALPHA && rgList.size() < size_t(SWATCHES))
            rgList.push_back(c);
    }
    UpdateInterface();
    // The brushing item follows the background list at once.
    UpdateStatusCheck();
}

void CMaskReMatte::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED)
    {
        const uint64_t nItem = pMes->wParam;
        if (nItem >= ITEM_FIRST_BACK && nItem < ITEM_FIRST_BACK + SWATCHES)
            OnSwatch(m_rgBackColors, int(nItem - ITEM_FIRST_BACK));
        else if (nItem >= ITEM_FIRST_FORE && nItem < ITEM_FIRST_FORE + SWATCHES)
            OnSwatch(m_rgForeColors, int(nItem - ITEM_FIRST_FORE));
        else if (nItem == ITEM_REMATTE)
            m_nMatteMode = MODE_BRUSH;
        else if (nItem == ITEM_PICK_FORE)
            m_nMatteMode = MODE_PICK_FORE;
        else if (nItem == ITEM_PICK_BACK)
            m_nMatteMode = MODE_PICK_BACK;
        else if (nItem == ITEM_RESET)
            ResetColor();
        if (nItem < FIRST_SWATCH_ITEM)
            UpdateStatusCheck();
    }
    CMaskPaintTool::ProcessMessage(pMes);
}

// ==================================================================== colours

bool CMaskReMatte::IsColorExist(const CPixel16& colour) const
{
    for (const std::vector<CPixel16>* pList : {&m_rgForeColors, &m_rgBackColors})
        for (const CPixel16& c : *pList)
            if (PixelDistance(colour, c) < SIMILAR_DISTANCE)
                return true;
    return false;
}

bool CMaskReMatte::IsOnImage(wxPoint pt) const
{
    return m_pDoc && pt.x >= 0 && pt.y >= 0 && pt.x < static_cast<int>(m_pDoc->m_imgWork.m_nWidth) &&
           pt.y < static_cast<int>(m_pDoc->m_imgWork.m_nHeight);
}

void CMaskReMatte::PickColor(wxPoint ptDoc, bool bForeground)
{
    // Off the photo there is no colour: the sample there would be a transparent black.
    if (!IsOnImage(ptDoc))
        return;
    const CPixel16 c = GetSample(m_pDoc->m_imgSource, ptDoc, PICK_RADIUS);
    if (IsColorExist(c))
    {
        ShowDialogMessage(Str("similarcolor"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
    }
    else
    {
        std::vector<CPixel16>& rgList = bForeground ? m_rgForeColors : m_rgBackColors;
        if (rgList.size() < size_t(SWATCHES))
            rgList.push_back(c);
    }
    UpdateInterface();
}

void CMaskReMatte::ResetColor()
{
    m_rgForeColors.clear();
    m_rgBackColors.clear();
    m_nMatteMode = MODE_PICK_BACK;
    UpdateStatusCheck();
    UpdateInterface();
}

// ==================================================================== input

bool CMaskReMatte::OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt)
{
    if (!m_bPainting)
    {
        if (!bLeft)
        {
            ResetColor();
            return true;
        }
        if (m_nMatteMode != MODE_BRUSH)
        {
            PickColor(ScreenToLogic(pt), m_nMatteMode == MODE_PICK_FORE);
            UpdateStatusCheck();
            return true;
        }
    }
    return CMaskPaintTool::OnButtonDown(bLeft, pt, evt);
}

bool CMaskReMatte::OnMouseMove(wxMouseEvent& /*evt*/, bool /*bButtonDown*/, wxPoint ptLast, wxPoint pt)
{
    const wxPoint c = ScreenToLogic(pt);
    const wxRect rcShow = m_pView ? m_pView->GetRectShow() : wxRect();
    const bool bInArea = pt.x >= 0 && pt.y >= 0 && (!m_pView || (pt.x < rcShow.width && pt.y < rcShow.height));
    if (IsOnImage(c) && bInArea)
    {
        // Holding the mouse while over the photo tells the tool when the pointer leaves it.
        if (!IsMouseCapture())
            SetMouseCapture();
        m_ptCursor = pt;
    }
    else
    {
        const wxPoint ptCursor = m_ptCursor;
        if (ptCursor.x >= 0 || ptCursor.y >= 0)
            m_ptCursor = wxPoint(-1, -1);
        // A stroke keeps the mouse until it ends, so its release is never lost off the photo.
        if (!m_bPainting && IsMouseCapture())
            ReleaseMouseCapture();
    }
    SetRedrawFlag();
    OnSetCursor();
    // The stroke ends only on the release or a lost capture: it paints wherever the pointer goes meanwhile.
    if (m_bPainting)
        UpdateMask(ScreenToLogic(ptLast), c, /*bDrag=*/true);
    return true;
}

bool CMaskReMatte::OnKeyStateChanged(wxKeyEvent& evt)
{
    OnSetCursor();
    return CMaskTool::OnKeyStateChanged(evt);
}

bool CMaskReMatte::OnChar(unsigned short nCode)
{
    if (nCode == 'B' || nCode == 'b')
    {
        m_nMatteMode = MODE_PICK_BACK;
        UpdateStatusCheck();
    }
    else if (nCode == 'F' || nCode == 'f')
    {
        m_nMatteMode = MODE_PICK_FORE;
        UpdateStatusCheck();
    }
    else if ((nCode == 'M' || nCode == 'm') && !m_rgBackColors.empty())
    {
        m_nMatteMode = MODE_BRUSH;
        UpdateStatusCheck();
    }
    return CMaskPaintTool::OnChar(nCode);
}

int CMaskReMatte::GetCursorType() const
{
    if (m_nMatteMode == MODE_PICK_FORE)
        return m_rgForeColors.size() >= size_t(SWATCHES) ? TOOL_CURSOR_NO_ENTRY : TOOL_CURSOR_PEN_FORE;
    if (m_nMatteMode == MODE_PICK_BACK)
        return m_rgBackColors.size() >= size_t(SWATCHES) ? TOOL_CURSOR_NO_ENTRY : TOOL_CURSOR_PEN_BACK;
    return TOOL_CURSOR_CROSS;
}

void CMaskReMatte::OnSetCursor()
{
    SetCursor(GetCursorType());
}

// ==================================================================== the re-matte

namespace
{
// The re-matte of a segment's box, its rows in strips on the helper pool: each pixel depends only on its own
// photo colour, working alpha, start alpha and paint, so strips give exactly the one-task result.
class CReMatteRows : public CRowStripAlgorithm
{
public:
    // Runs every row of m_rcWalk; on this thread when the worker is busy (a solve behind a progress box).
    void Run()
    {
        if (m_rcWalk.width <= 0 || m_rcWalk.height <= 0)
            return;
        // A pixel costs one colour estimate per background colour and per pair of them, each about as much as a
        // plain filter's pixel many times over: the strips are sized by that work, not by the pixel count.
        const uint64_t nEstimates = uint64_t(m_nBack) + uint64_t(m_nBack) * uint64_t(m_nBack - 1) / 2;
        uint64_t nWork = uint64_t(m_rcWalk.width) * uint64_t(m_rcWalk.height) * nEstimates * ESTIMATE_COST;
        if (IsWorkerBusy())
            nWork = 0;
        RunRowStrips(m_rcWalk.height, nWork);
    }

    bool ProcessRows(int nFrom, int nTo) override
    {
        for (int y = m_rcWalk.y + nFrom; y < m_rcWalk.y + nTo; ++y)
        {
            const uint8_t* pPaint = m_pPaint->GetBuffer(0, y);
            const CPixel16* pStart = m_pStart->GetBuffer(0, y);
            const CPixel16* pSource = m_pSource->GetBuffer(0, y);
            CPixel16* pWork = m_pWork->GetBuffer(0, y);
            for (int x = m_rcWalk.x; x < m_rcWalk.Right(); ++x)
            {
                const uint32_t m = pPaint[x];
                if (m == 0)
                    continue;
                CPixel16 P = pSource[x];
                P.a = pWork[x].a;
                const uint32_t a = CMaskReMatte::MattePixel(P, m_pBack, m_nBack).a;
                pWork[x].a = static_cast<uint16_t>((a * m + pStart[x].a * (FULL_PAINT - m)) / FULL_PAINT);
            }
        }
        return true;
    }

    const CHalvicImage16* m_pSource = nullptr;
    CHalvicImage16* m_pWork = nullptr;
    const CHalvicImage16* m_pStart = nullptr;
    const CChannel8* m_pPaint = nullptr;
    CRectI m_rcWalk;
    const CPixel16* m_pBack = nullptr;
    int m_nBack = 0;

private:
    // Plain pixel steps one colour estimate is worth, for the strip sizes.
    static constexpr uint64_t ESTIMATE_COST = 16;
};
} // namespace


CPixel16 CMaskReMatte::MattePixel(const CPixel16& px, const CPixel16* pBack, int nBack)
{
    const CPixelMatte matte;
    double dEstimate = 1.0;
    for (int i = 0; i < nBack; ++i)
        dEstimate = std::min(dEstimate, matte.EstimateAlpha(px, pBack[i], /*bBackground=*/true));
    for (int i = 0; i < nBack; ++i)
        for (int j = i + 1; j < nBack; ++j)
            dEstimate = std::min(dEstimate, matte.EstimateAlpha_2Clr(px, pBack[i], pBack[j]));
    // Where px's own alpha is the least value, x 65535 gives it back exactly (a / 65535.0 x 65535.0 is a again for
    // every level): brushing a pixel again leaves its alpha as it is.
    const double x = std::min(px.a / FULL_ALPHA, dEstimate);
    CPixel16 result = px;
    if (x > KEEP_ALPHA)
        return result;
    result.a = static_cast<uint16_t>(std::clamp(x * FULL_ALPHA, 0.0, FULL_ALPHA));
    return result;
}

void CMaskReMatte::OnUpdateImage()
{
    if (!m_pDoc || m_rgBackColors.empty())
        return;
    CHalvicImage16& work = m_pDoc->m_imgWork;
    const CHalvicImage16& source = m_pDoc->m_imgSource;
    if (source.m_nWidth != work.m_nWidth || source.m_nHeight != work.m_nHeight)
        return;
    if (!m_rgForeColors.empty())
    {
        if (GetStrokeRect(m_rcChanged).width == 0)
            return;
        CPixelMatte matte;
        matte.MatteSelect(&source, &m_PaintMask, m_rgForeColors.data(), int(m_rgForeColors.size()),
                          m_rgBackColors.data(), int(m_rgBackColors.size()), &work, &m_StartImage);
        m_pDoc->SetContentChangedFlag();
        return;
    }
    // Each painted pixel's alpha is the re-matte of its photo colour with its working alpha, blended with the
    // stroke-start alpha by the paint. Done again over a pixel whose paint did not change, it gives the same alpha,
    // so only the last segment's box needs walking.
    CReMatteRows rows;
    rows.m_pSource = &source;
    rows.m_pWork = &work;
    rows.m_pStart = &m_StartImage;
    rows.m_pPaint = &m_PaintMask;
    rows.m_rcWalk = GetStrokeRect(m_rcSegment);
    rows.m_pBack = m_rgBackColors.data();
    rows.m_nBack = int(m_rgBackColors.size());
    rows.Run();
    m_pDoc->SetContentChangedFlag();
}

void CMaskReMatte::OnPaintEnd()
{
    if (!m_pDoc)
        return;
    SolveStrokeBand();
    m_pDoc->SetContentChangedFlag();
}
