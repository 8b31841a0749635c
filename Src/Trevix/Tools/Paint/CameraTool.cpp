// The clone brush: source, offset, the marker and the cloning.
#include "Src/Trevix/Tools/Paint/CameraTool.h"

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
const wxPoint NO_SOURCE(-1, -1);
const wxPoint NO_OFFSET(0, 0);
const CPixel8 MARKER_COLOR(230, 230, 230, 255);
constexpr int LINE_WIDTH_TENTHS = 10;
constexpr int LINE_STYLE_SOLID = 0;
constexpr int LINE_OPACITY = 255;
constexpr int FULL = 65535;
} // namespace

CCameraTool::CCameraTool()
{
    sscpy(m_szSettingName, SETTING_NAME_CHARS, L"CameraTool");
}

bool CCameraTool::OnEnterTool()
{
    // When the base refuses entry, the earlier source and offset stay untouched.
    if (!CPaintTool::OnEnterTool())
        return false;
    const auto lock = LockView();
    m_ptOffset = NO_OFFSET;
    m_ptSource = NO_SOURCE;
    return true;
}

bool CCameraTool::OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt)
{
    if (!bLeft)
    {
        {
            const auto lock = LockView();
            m_ptOffset = NO_OFFSET;
            m_ptSource = NO_SOURCE;
        }
        SetRedrawFlag();
        return true;
    }
    // The offset doubles as the state: while it equals NO_OFFSET, a left click still belongs to
    // choosing the source or fixing the offset; afterwards it goes straight to the base.
    if (m_ptOffset == NO_OFFSET)
    {
        const wxPoint q = ScreenToLogic(pt);
        const auto lock = LockView();
        if (m_ptSource == NO_SOURCE)
        {
            m_ptSource = q;
            SetRedrawFlag();
            return true;
        }
        // Source minus click: source (100, 80) and click (300, 200) give (-200, -120), so painting
        // at (310, 200) reads from (110, 80).
        m_ptOffset = m_ptSource - q;
    }
    return CPaintTool::OnButtonDown(bLeft, pt, evt);
}

bool CCameraTool::OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt)
{
    {
        const auto lock = LockView();
        m_ptPointer = pt;
    }
    return CPaintTool::OnMouseMove(evt, bLeftDown, ptLast, pt);
}

void CCameraTool::OnRender(CHalvicImage8* pCanvas, unsigned int now)
{
    if (!pCanvas || !pCanvas->m_pBits)
        return;
    auto marker = [pCanvas](wxPoint s) {
        CImagePen().Round(pCanvas, wxRect(s.x - MARKER_SIDE / 2, s.y - MARKER_SIDE / 2, MARKER_SIDE, MARKER_SIDE),
                          MARKER_COLOR, LINE_WIDTH_TENTHS, LINE_STYLE_SOLID, LINE_OPACITY);
    };
    if (m_ptOffset == NO_OFFSET)
    {
        // The overlay arrives cleared; the brush outline is not drawn until the offset is set.
        if (m_ptSource == NO_SOURCE)
            return;
        const wxPoint s = LogicToScreen(m_ptSource);
        marker(s);
        CImagePen pen;
        pen.MoveTo(s);
        pen.LineTo(pCanvas, m_ptPointer, MARKER_COLOR, LINE_WIDTH_TENTHS, LINE_STYLE_SOLID, LINE_OPACITY);
        return;
    }
    CPaintTool::OnRender(pCanvas, now);
    // The offset is in document points, so the pointer is converted to the document, shifted there
    // and converted back; adding it to the view point directly would misplace the marker when the
    // view is zoomed.
    marker(LogicToScreen(ScreenToLogic(m_ptPointer) + m_ptOffset));
}

void CCameraTool::OnUpdateImage()
{
    const CHalvicImage16& org = m_OrgImage;
    const wxPoint d = m_ptOffset;
    ForEachStrokePixel(GetUpdateRect(), [&org, d](const CPixel16& o, CPixel16& p, int m, int a, int b) {
        // Outside the layer the source is transparent black, which changes nothing.
        const CPixel16 src = org.GetPixelWithNull(a + d.x, b + d.y);
        // Strength 0..255 scaled by the source's alpha: with src.a 32768 and m 128, k is 64; a
        // transparent source gives 0 and keeps o's colour.
        const int k = src.a * m / FULL;
        // Blends from o, not from p, so repeating an update at the same strength gives the same
        // colour instead of building up. The weights 255 - k and k add up to 255, which keeps the
        // result within 16 bits.
        p.r = static_cast<uint16_t>((o.r * (255 - k) + src.r * k) / 255);
        p.g = static_cast<uint16_t>((o.g * (255 - k) + src.g * k) / 255);
        p.b = static_cast<uint16_t>((o.b * (255 - k) + src.b * k) / 255);
    });
    if (COVDoc* pDoc = GetDoc())
        pDoc->SetContentChangedFlag();
}

void CCameraTool::OnPaintEnd()
{
    RecordStroke(Str("hisCamera"));
}

void CCameraTool::OnSaveHistory()
{
    RecordCollapsed(Str("hisCamera"));
}
