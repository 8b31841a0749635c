// The stroke tool: keep, unsure and drop marks in paint, segment and smart-stroke mode.
#include "Src/Mask/Tools/StrokeTool.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Document/MaskHistory.h"
#include "Src/Mask/Pages/InOutMaskPage.h"
#include "Src/Mask/Tools/MaskOptionBar.h"

namespace
{
const MASK_OPTION_ITEM RESET_ITEMS[] = {
    {CStrokeTool::ITEM_RESET, wxRect(120, 2, 80, 36), 1, "dlgReset", nullptr},
};

constexpr uint8_t MASK_SET = 255;
constexpr uint8_t MASK_CLEAR = 0;

// The smallest rectangle holding both (half-open, neither empty).
CRectI UnionOf(const CRectI& a, const CRectI& b)
{
    const int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    return CRectI(l, t, std::max(a.Right(), b.Right()) - l, std::max(a.Bottom(), b.Bottom()) - t);
}

// The channel's plane, or null when the document has no such channel or it has no plane.
CChannel8* PlaneOf(const CMaskDoc& doc, int nChannel)
{
    CChannel8* p = doc.GetChannel(nChannel);
    return p && p->m_pBits ? p : nullptr;
}
} // namespace

CStrokeTool::CStrokeTool()
{
    sscpy(m_szConfigName, CONFIG_NAME_CHARS, ConfigNameOf(MARK_DROP));
    m_bRecordUndo = false; // the tool records one step of every channel itself
    m_bSizeOnlyBrush = true;
    m_bShowOrgOnMove = true;
}

const wchar_t* CStrokeTool::ConfigNameOf(int nMark)
{
    switch (nMark)
    {
    case MARK_UNSURE:
        return L"MaskStrokeUnsure";
    case MARK_KEEP:
        return L"MaskStrokeKeep";
    default:
        return L"MaskStrokeDrop";
    }
}

bool CStrokeTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CMaskPaintTool::Create(nID, pIcon, pszName) &&
           MaskOptionBar::AddItems(m_Panel, RESET_ITEMS, std::size(RESET_ITEMS), /*bEnabled=*/true);
}

bool CStrokeTool::OnEnterTool()
{
    sscpy(m_szConfigName, CONFIG_NAME_CHARS, ConfigNameOf(m_nMark));
    if (!CMaskPaintTool::OnEnterTool())
        return false;
    if (m_bFirstEnter)
    {
        OnDocumentInit();
        m_bFirstEnter = false;
    }
    if (m_nStrokeMode == MODE_SEGMENT && !CopySegments())
        return false;
    return true;
}

void CStrokeTool::OnLeaveTool()
{
    CMaskPaintTool::OnLeaveTool();
    m_Segments.Free();
}

bool CStrokeTool::CopySegments()
{
    if (!m_pPage)
        return false;
    const CChannel16& map = m_pPage->GetSegmentMap();
    if (!map.m_pBits || !m_Segments.Create(map.m_nWidth, map.m_nHeight))
    {
        m_Segments.Free();
        return false;
    }
    std::copy_n(map.m_pBits, map.m_nTotalPixel, m_Segments.m_pBits);
    // A border pixel takes the label of the first neighbour in the map that is not a border: above, left, below,
    // right. Read from the map, so a filled pixel never feeds its neighbour.
    const int w = static_cast<int>(map.m_nWidth);
    const int h = static_cast<int>(map.m_nHeight);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (map.Get(x, y) != SEGMENT_BORDER)
                continue;
            uint16_t n = SEGMENT_BORDER;
            if (y > 0 && map.Get(x, y - 1) < SEGMENT_BORDER)
                n = map.Get(x, y - 1);
            else if (x > 0 && map.Get(x - 1, y) < SEGMENT_BORDER)
                n = map.Get(x - 1, y);
            else if (y < h - 1 && map.Get(x, y + 1) < SEGMENT_BORDER)
                n = map.Get(x, y + 1);
            else if (x < w - 1 && map.Get(x + 1, y) < SEGMENT_BORDER)
                n = map.Get(x + 1, y);
            m_Segments.Set(x, y, n);
        }
    IndexSegments();
    return true;
}

void CStrokeTool::IndexSegments()
{
    constexpr size_t LABELS = 65536;
    m_rgLabelBox.assign(LABELS, CRectI());
    m_rgTaken.assign(LABELS, 0);
    m_nTakenStroke = 0;
    if (!m_Segments.m_pBits)
        return;
    std::vector<int> rgLeft(LABELS, INT32_MAX), rgTop(LABELS, INT32_MAX), rgRight(LABELS, -1), rgBottom(LABELS, -1);
    for (int y = 0; y < static_cast<int>(m_Segments.m_nHeight); ++y)
    {
        const uint16_t* pRow = m_Segments.GetBuffer(0, y);
        for (int x = 0; x < static_cast<int>(m_Segments.m_nWidth); ++x)
        {
            const uint16_t n = pRow[x];
            rgLeft[n] = std::min(rgLeft[n], x);
            rgRight[n] = std::max(rgRight[n], x);
            rgTop[n] = std::min(rgTop[n], y);
            rgBottom[n] = std::max(rgBottom[n], y);
        }
    }
    for (size_t n = 0; n < LABELS; ++n)
        if (rgRight[n] >= 0)
            m_rgLabelBox[n] = CRectI(rgLeft[n], rgTop[n], rgRight[n] - rgLeft[n] + 1, rgBottom[n] - rgTop[n] + 1);
}

void CStrokeTool::OnDocumentInit()
{
    if (!m_pDoc)
        return;
    const int L = static_cast<int>(std::max(m_pDoc->m_imgWork.m_nWidth, m_pDoc->m_imgWork.m_nHeight));
    int nSize = FIRST_SEGMENT_SIZE;
    if (m_nStrokeMode == MODE_SMART)
        nSize = std::max(L / FIRST_SMART_PARTS, FIRST_MIN_SIZE);
    else if (m_nStrokeMode == MODE_PAINT)
        nSize = std::max(L / FIRST_PAINT_PARTS, FIRST_MIN_SIZE);
    // The floor of 5 pixels never outgrows the image: a tiny image still gets a brush it can hold.
    ChangeBrush([&](CPaintBrush& brush) {
        brush.m_nBrushSize = std::min(nSize, GetMaxBrushSize());
        brush.m_nSoftness = FIRST_SOFTNESS;
    });
}

// ==================================================================== input

bool CStrokeTool::OnKeyStateChanged(wxKeyEvent& evt)
{
    // The release of Shift itself still reports Shift among the modifiers: the key's own event decides.
    const bool bShift = evt.GetKeyCode() == WXK_SHIFT ? evt.GetEventType() == wxEVT_KEY_DOWN : evt.ShiftDown();
    m_bErase = bShift && m_nMark != MARK_UNSURE && m_nStrokeMode == MODE_SMART;
    OnSetCursor();
    return true;
}

void CStrokeTool::OnSetCursor()
{
    int nType = TOOL_CURSOR_CROSS;
    if (m_bErase)
        nType = TOOL_CURSOR_ERASER;
    else if (m_nMark == MARK_DROP)
        nType = TOOL_CURSOR_LABEL_DROP;
    else if (m_nMark == MARK_UNSURE)
        nType = TOOL_CURSOR_LABEL_UNKNOWN;
    else if (m_nMark == MARK_KEEP)
        nType = TOOL_CURSOR_LABEL_KEEP;
    SetCursor(nType);
}

void CStrokeTool::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED && pMes->wParam == ITEM_RESET)
    {
        OnReset();
        return;
    }
    CMaskPaintTool::ProcessMessage(pMes);
}

// ==================================================================== the stroke into the document

unsigned CStrokeTool::GetStrokeStatus() const
{
    return m_pPage ? m_pPage->GetStrokeStatus() : 0;
}

bool CStrokeTool::IsTrimapReady() const
{
    return m_pDoc && m_pDoc->GetChannelCount() >= MASK_INOUT_CHANNELS && PlaneOf(*m_pDoc, MASK_CHANNEL_INSIDE) &&
           PlaneOf(*m_pDoc, MASK_CHANNEL_OUTER);
}

CRectI CStrokeTool::PaintedRect() const
{
    const int W = static_cast<int>(m_PaintMask.m_nWidth);
    const int H = static_cast<int>(m_PaintMask.m_nHeight);
    const int l = std::max(m_rcChanged.x, 0);
    const int t = std::max(m_rcChanged.y, 0);
    const int r = std::min(m_rcChanged.Right(), W);
    const int b = std::min(m_rcChanged.Bottom(), H);
    return r > l && b > t ? CRectI(l, t, r - l, b - t) : CRectI();
}

void CStrokeTool::OnUpdateImage()
{
    if (!m_pDoc || m_pDoc->GetChannelCount() < MASK_INOUT_CHANNELS)
        return;
    if (m_nStrokeMode == MODE_SMART)
        UpdateImageByStroke();
    else if (m_nStrokeMode == MODE_SEGMENT)
        UpdateImageBySegment();
    else
        UpdateImageByPaint();
    // Every mode writes inside the stroke's rectangle only; the working image is not touched.
    m_pDoc->SetContentChangedFlag(PaintedRect());
}

void CStrokeTool::UpdateImageByPaint()
{
    // Outside the stroke's rectangle the paint mask holds nothing, so the walk can stay inside it.
    WriteTrimap(PaintedRect());
}

void CStrokeTool::WriteTrimap(const CRectI& rc)
{
    if (!IsTrimapReady() || !m_PaintMask.m_pBits || (m_nMark != MARK_DROP && m_nMark != MARK_UNSURE &&
                                                     m_nMark != MARK_KEEP))
        return;
    CChannel8& inside = *PlaneOf(*m_pDoc, MASK_CHANNEL_INSIDE);
    CChannel8& outer = *PlaneOf(*m_pDoc, MASK_CHANNEL_OUTER);
    // Any paint at all counts as full paint: a faint brush edge marks the trimap as surely as its core.
    const uint8_t nInside = m_nMark == MARK_KEEP ? MASK_SET : MASK_CLEAR;
    const uint8_t nOuter = m_nMark == MARK_DROP ? MASK_CLEAR : MASK_SET;
    const int w = std::min(static_cast<int>(inside.m_nWidth), rc.Right());
    const int h = std::min(static_cast<int>(inside.m_nHeight), rc.Bottom());
    if (outer.m_nWidth != inside.m_nWidth || outer.m_nHeight != inside.m_nHeight ||
        m_PaintMask.m_nWidth != inside.m_nWidth || m_PaintMask.m_nHeight != inside.m_nHeight)
        return;
    for (int y = rc.y; y < h; ++y)
    {
        const uint8_t* pPaint = m_PaintMask.GetBuffer(0, y);
        uint8_t* pIn = inside.GetBuffer(0, y);
        uint8_t* pOut = outer.GetBuffer(0, y);
        for (int x = rc.x; x < w; ++x)
            if (pPaint[x])
            {
                pIn[x] = nInside;
                pOut[x] = nOuter;
            }
    }
}

void CStrokeTool::UpdateImageBySegment()
{
    if (!m_Segments.m_pBits || !m_PaintMask.m_pBits || m_Segments.m_nWidth != m_PaintMask.m_nWidth ||
        m_Segments.m_nHeight != m_PaintMask.m_nHeight)
        return;
    if (m_rgLabelBox.empty())
        IndexSegments();
    // A new stroke takes nothing yet.
    if (m_nTakenStroke != m_nStroke)
    {
        std::fill(m_rgTaken.begin(), m_rgTaken.end(), uint8_t(0));
        m_nTakenStroke = m_nStroke;
    }
    const int W = static_cast<int>(m_PaintMask.m_nWidth);
    const int H = static_cast<int>(m_PaintMask.m_nHeight);
    const int l = std::max(m_rcSegment.x, 0), t = std::max(m_rcSegment.y, 0);
    const int r = std::min(m_rcSegment.Right(), W), b = std::min(m_rcSegment.Bottom(), H);
    if (r <= l || b <= t)
        return;
    std::vector<uint16_t> rgNew;
    for (int y = t; y < b; ++y)
    {
        const uint8_t* pPaint = m_PaintMask.GetBuffer(0, y);
        const uint16_t* pLabel = m_Segments.GetBuffer(0, y);
        for (int x = l; x < r; ++x)
            if (pPaint[x] > SEGMENT_TAKE_LEVEL && !m_rgTaken[pLabel[x]])
            {
                m_rgTaken[pLabel[x]] = 1;
                rgNew.push_back(pLabel[x]);
            }
    }
    for (int y = t; y < b; ++y)
    {
        uint8_t* pPaint = m_PaintMask.GetBuffer(0, y);
        const uint16_t* pLabel = m_Segments.GetBuffer(0, y);
        for (int x = l; x < r; ++x)
            pPaint[x] = m_rgTaken[pLabel[x]] ? MASK_SET : MASK_CLEAR;
    }
    // The segments taken anew reach beyond the box: they are painted whole, and the rectangles grow over them.
    CRectI rcDone(l, t, r - l, b - t);
    for (const uint16_t n : rgNew)
    {
        const CRectI& box = m_rgLabelBox[n];
        for (int y = box.y; y < box.Bottom(); ++y)
        {
            uint8_t* pPaint = m_PaintMask.GetBuffer(0, y);
            const uint16_t* pLabel = m_Segments.GetBuffer(0, y);
            for (int x = box.x; x < box.Right(); ++x)
                if (pLabel[x] == n)
                    pPaint[x] = MASK_SET;
        }
        rcDone = UnionOf(rcDone, box);
    }
    m_rcSegment = rcDone;
    m_rcChanged = m_rcChanged.width == 0 ? rcDone : UnionOf(m_rcChanged, rcDone);
    WriteTrimap(rcDone);
}

void CStrokeTool::UpdateImageByStroke()
{
    if (!m_PaintMask.m_pBits)
        return;
    std::shared_ptr<CChannel8>& pPlane = m_pDoc->m_rgpChannels[MASK_CHANNEL_STROKE];
    if (!pPlane)
        pPlane = std::make_shared<CChannel8>();
    bool bFresh = false;
    if (!pPlane->m_pBits || pPlane->m_nbyteSize != m_PaintMask.m_nbyteSize)
    {
        if (!pPlane->Create(m_PaintMask.m_nWidth, m_PaintMask.m_nHeight))
            return;
        std::fill_n(pPlane->m_pBits, pPlane->m_nbyteSize, uint8_t(0));
        bFresh = true;
    }
    if (m_nMark != MARK_DROP && m_nMark != MARK_KEEP)
        return;
    const uint8_t nLabel = m_bErase ? 0 : static_cast<uint8_t>(m_nMark);
    // The stroke's earlier segments are in the plane already: the walk covers the last segment's part of the
    // stroke's rectangle (a stroke round a 24 MP photo walked the whole photo at every pointer move), or the whole
    // rectangle on a fresh plane.
    CRectI rc = bFresh ? PaintedRect() : m_rcSegment;
    CorrectRect(&rc, PaintedRect()); // a rectangle outside comes out empty or reversed, which the loops skip
    // The labels each overwritten pixel had and now has, so the page's label count follows without a walk of the
    // whole plane.
    int64_t rgChange[UINT8_MAX + 1] = {};
    for (int y = rc.y; y < rc.Bottom(); ++y)
    {
        const uint8_t* pPaint = m_PaintMask.GetBuffer(0, y);
        uint8_t* pDst = pPlane->GetBuffer(0, y);
        for (int x = rc.x; x < rc.Right(); ++x)
            if (pPaint[x] && pDst[x] != nLabel)
            {
                --rgChange[pDst[x]];
                ++rgChange[nLabel];
                pDst[x] = nLabel;
            }
    }
    if (m_pPage)
        m_pPage->CountStrokeWrite(rgChange[MARK_KEEP], rgChange[MARK_DROP]);
}

// ==================================================================== end of a stroke and reset

void CStrokeTool::OnPaintEnd()
{
    wxASSERT(m_pPage);
    if (!m_pPage)
        return;
    const unsigned s = GetStrokeStatus();
    if (s > 1 && m_nMark != MARK_UNSURE && m_nStrokeMode == MODE_SMART)
        m_pPage->GenerateTrimapByStroke(s == CInOutMaskPage::STROKE_HAS_DROP);
    m_pPage->GetParamPage().UpdateInterface();
    TellIfNotRecorded(m_pPage->GetHistory().Backup(MASK_HIS_CHANNEL, Str("mask"), HISTORY_ALL_CHANNELS, nullptr));
}

void CStrokeTool::OnReset()
{
    if (!m_pPage)
        return;
    CMaskDoc& doc = m_pPage->GetDoc();
    if (m_nMark == MARK_UNSURE)
    {
        const unsigned s = GetStrokeStatus();
        if (s >= CInOutMaskPage::STROKE_HAS_DROP)
            m_pPage->GenerateTrimapByStroke(s == CInOutMaskPage::STROKE_HAS_DROP);
        return;
    }
    // Every stroke label is forgotten; the trimap stays as the strokes made it.
    if (doc.GetChannelCount() > MASK_CHANNEL_STROKE)
        doc.m_rgpChannels[MASK_CHANNEL_STROKE] = std::make_shared<CChannel8>();
    doc.SetContentChangedFlag();
}
