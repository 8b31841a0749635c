// The spill brush: picking the hue and the target, the hue weight table, the swatches and the spill removal.
#include "Src/Mask/Tools/MaskDesatTool.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Brush/PixelSample.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Tools/MaskOptionBar.h"
#include "Src/Mask/View/MaskView.h"

namespace
{
// The three items sit side by side in 36-pixel slots from x 120: hue swatch, label, target swatch.
// The item ids are the values ProcessMessage compares with a message's wParam.
const MASK_OPTION_ITEM ITEMS[] = {
    {CMaskDesatTool::ITEM_SOURCE_HUE, wxRect(120, 2, 36, 36), 2, nullptr, "maskDesatHue"},
    {CMaskDesatTool::ITEM_TO_LABEL, wxRect(156, 2, 36, 36), 3, "maskto", nullptr},
    {CMaskDesatTool::ITEM_TARGET_COLOR, wxRect(192, 2, 36, 36), 2, nullptr, "maskDesatTo"},
};
// Unsigned 32-bit, so the products in DesatRect fit: the largest, 255 * 65535, is 16711425.
constexpr uint32_t FULL_PAINT = 255;
constexpr uint8_t FULL_WEIGHT = 255;
// Between HUE_FULL and HUE_NONE the weight falls by 10 / 98 a hue step: 255 just past HUE_FULL, 0 at HUE_NONE.
constexpr int RAMP_NUM = 10;
constexpr int RAMP_DEN = 98;
// The picked colour is the mean of the pixel under the pointer alone.
constexpr int PICK_RADIUS = 1;
// The swatch of a picked hue: fully saturated at half lightness.
constexpr uint16_t SWATCH_SATURATION = 65535;
constexpr uint16_t SWATCH_LIGHTNESS = 32768;
// The colour dialog's answer with alpha 0 means it was cancelled.
constexpr uint16_t CANCELLED_ALPHA = 0;
// Any cursor type past the last is the arrow.
constexpr int ARROW_CURSOR = TOOL_CURSOR_TYPES;
const CPixel8 WHITE(255, 255, 255, 255);
} // namespace

// The weight table gets its full size here; OnEnterTool only refills it, and DesatRect does
// nothing when the size differs from HUE_CIRCLE.
CMaskDesatTool::CMaskDesatTool() : m_HueWeight(HUE_CIRCLE, 0)
{
    sscpy(m_szConfigName, CONFIG_NAME_CHARS, L"MaskDesatTool");
}

bool CMaskDesatTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    if (!CMaskPaintTool::Create(nID, pIcon, pszName) ||
        !MaskOptionBar::AddItems(m_Panel, ITEMS, std::size(ITEMS), /*bEnabled=*/true))
        return false;
    // Runs last because UpdateInterface returns early until both swatches are in the panel.
    UpdateInterface();
    return true;
}

bool CMaskDesatTool::OnEnterTool()
{
    m_nPickState = STATE_PICK_HUE;
    m_nSourceHue = -1;
    std::fill(m_HueWeight.begin(), m_HueWeight.end(), uint8_t(0));
    m_SourceColor = CPixel16(0, 0, 0);
    // Black stands for "no target yet": UpdateSrcColor replaces a target whose gray value is 0, so
    // each visit to the tool starts with the neutral grey again unless a target is picked first.
    m_TargetColor = CPixel16(0, 0, 0);
    m_TargetHSL = CPixel16();
    return CMaskPaintTool::OnEnterTool();
}

// ==================================================================== the option bar

bool CMaskDesatTool::BuildSwatch(const CPixel16& colour, CHalvicImage8* pIcon)
{
    if (!pIcon || !pIcon->Create(SWATCH_ICON, SWATCH_ICON))
        return false;
    // The 22-pixel square starts at 1, so it covers 1 to 22 of the 24-pixel icon and leaves a
    // transparent margin one pixel wide on each side.
    std::fill_n(pIcon->m_pBits, pIcon->m_nTotalPixel, CPixel8(0, 0, 0, 0));
    CPixel8 fill;
    CColorSpace::PixelToSRGB8(&colour, &fill, 1);
    // A swatch is opaque whatever alpha the picked colour had; a pixel picked from the working
    // image may be nearly transparent.
    fill.a = 255;
    // The square's outermost ring is the fill blended half-way toward white, so a dark swatch shows its edge.
    const auto Blend = [](uint8_t c, uint8_t w) {
        // A black channel gives (0 * 127 + 255 * 128) / 255 = 128, while a channel already at 255
        // stays 255.
        return static_cast<uint8_t>((c * (255 - SWATCH_OUTLINE_OPACITY) + w * SWATCH_OUTLINE_OPACITY) / 255);
    };
    const CPixel8 ring(Blend(fill.r, WHITE.r), Blend(fill.g, WHITE.g), Blend(fill.b, WHITE.b), 255);
    for (int y = 0; y < SWATCH_SIDE; ++y)
        for (int x = 0; x < SWATCH_SIDE; ++x)
        {
            const bool bEdge = x == 0 || y == 0 || x == SWATCH_SIDE - 1 || y == SWATCH_SIDE - 1;
            pIcon->PutPixel(SWATCH_AT + x, SWATCH_AT + y, bEdge ? ring : fill);
        }
    return true;
}

void CMaskDesatTool::UpdateInterface()
{
    // Without both swatches there is nothing to show, so the call is harmless before Create has
    // added them.
    if (!m_Panel.GetItem(ITEM_SOURCE_HUE) || !m_Panel.GetItem(ITEM_TARGET_COLOR))
        return;
    // At most one swatch is checked, the one the next image click will fill; while painting
    // neither is.
    m_Panel.CheckItem(ITEM_SOURCE_HUE, m_nPickState == STATE_PICK_HUE);
    m_Panel.CheckItem(ITEM_TARGET_COLOR, m_nPickState == STATE_PICK_TARGET);
    CHalvicImage8 icon;
    if (BuildSwatch(m_SourceColor, &icon))
        m_Panel.SetItemIcon(ITEM_SOURCE_HUE, &icon);
    if (BuildSwatch(m_TargetColor, &icon))
        m_Panel.SetItemIcon(ITEM_TARGET_COLOR, &icon);
}

// Writes pChosen only when a colour was accepted, so the caller's value survives a cancel. pChosen
// must not be null.
bool CMaskDesatTool::ChooseColor(const CPixel16& initial, CPixel16* pChosen)
{
    const CPixel16 c = HalvicPickAColor(initial);
    if (c.a == CANCELLED_ALPHA)
        return false;
    *pChosen = c;
    return true;
}

void CMaskDesatTool::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (!pMes)
        return;
    const uint64_t nItem = pMes->wParam;
    if (pMes->nMessage == MSG_PANEL_CLICKED)
    {
        if (nItem == ITEM_SOURCE_HUE)
        {
            m_nSourceHue = -1;
            m_nPickState = STATE_PICK_HUE;
        }
        else if (nItem == ITEM_TARGET_COLOR)
        {
            m_nPickState = STATE_PICK_TARGET;
        }
        UpdateInterface();
    }
    else if (pMes->nMessage == MSG_PANEL_DOUBLE_CLICKED && (nItem == ITEM_SOURCE_HUE || nItem == ITEM_TARGET_COLOR))
    {
        // Each swatch's dialog opens on its own colour; a cancel leaves colours and pick state as they were.
        const bool bHue = nItem == ITEM_SOURCE_HUE;
        CPixel16 c;
        if (ChooseColor(bHue ? m_SourceColor : m_TargetColor, &c))
        {
            // A colour accepted in the dialog replaces the click in the image, so the tool goes
            // straight to painting.
            m_nPickState = STATE_PAINT;
            if (bHue)
            {
                m_SourceColor = c;
                CPixel16 hsl = c;
                // The conversion works in place and leaves the hue in the r slot, which is why the
                // hue is read from hsl.r.
                CColorSpace::RGBToHSL(&hsl, 1);
                m_nSourceHue = hsl.r;
                UpdateSrcColor();
            }
            else
            {
                m_TargetColor = c;
                m_TargetHSL = c;
                CColorSpace::RGBToHSL(&m_TargetHSL, 1);
            }
        }
        UpdateInterface();
    }
    // Swatch messages are passed on as well; only a null message stops short of the base.
    CMaskPaintTool::ProcessMessage(pMes);
}

// ==================================================================== picking

bool CMaskDesatTool::OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt)
{
    // While a pick is pending no press reaches the base, so no stroke can start. Right clicks and
    // clicks off the image are swallowed and the pick stays pending.
    if (m_nPickState != STATE_PAINT)
    {
        const wxPoint p = ScreenToLogic(pt);
        if (bLeft && m_pDoc && p.x >= 0 && p.y >= 0 && p.x < static_cast<int>(m_pDoc->m_imgWork.m_nWidth) &&
            p.y < static_cast<int>(m_pDoc->m_imgWork.m_nHeight))
            PickColor(p);
        return true;
    }
    if (!bLeft)
    {
        m_nSourceHue = -1;
        m_nPickState = STATE_PICK_HUE;
        return true;
    }
    return CMaskPaintTool::OnButtonDown(bLeft, pt, evt);
}

bool CMaskDesatTool::OnMouseMove(wxMouseEvent& evt, bool bButtonDown, wxPoint ptLast, wxPoint pt)
{
    if (m_nPickState == STATE_PAINT)
        return CMaskPaintTool::OnMouseMove(evt, bButtonDown, ptLast, pt);
    const wxPoint p = ScreenToLogic(pt);
    const bool bOnImage = m_pDoc && p.x >= 0 && p.y >= 0 && p.x < static_cast<int>(m_pDoc->m_imgWork.m_nWidth) &&
                          p.y < static_cast<int>(m_pDoc->m_imgWork.m_nHeight);
    // Without a view there is no lower limit, so only the image bounds decide.
    const int nShowHeight = m_pView ? m_pView->GetRectShow().height : INT32_MAX;
    // Two coordinate systems are tested here: p is in document pixels, while pt.y is compared with
    // the height of the view's shown area.
    if (!bOnImage || pt.y < 0 || pt.y >= nShowHeight)
    {
        SetCursor(ARROW_CURSOR);
        // A negative position marks the pointer as absent; the test avoids storing it again on
        // every move off the image.
        if (m_ptCursor.load().x >= 0)
            m_ptCursor = wxPoint(-1, -1);
        return true;
    }
    OnSetCursor();
    m_ptCursor = pt;
    return true;
}

// Takes one sample for whichever swatch is waiting, then switches to painting, so a further pick
// needs a swatch click or, for the hue, a right click.
void CMaskDesatTool::PickColor(wxPoint ptDoc)
{
    if (!m_pDoc)
        return;
    CPixel16 s = GetSample(m_pDoc->m_imgSource, ptDoc, PICK_RADIUS);
    const CPixel16 c = GetSample(m_pDoc->m_imgWork, ptDoc, PICK_RADIUS);
    // The photo's colour is the default; the working pixel wins only above alpha 16 of 65535, so
    // picking still works where the object has been cut away but sees earlier colour edits where
    // it remains.
    if (c.a > PICK_OBJECT_ALPHA)
        s = c;
    if (m_nPickState == STATE_PICK_HUE)
    {
        CPixel16 hsl = s;
        CColorSpace::RGBToHSL(&hsl, 1);
        // Only the hue of the sample is kept; UpdateSrcColor rebuilds the swatch colour from it at
        // full saturation.
        m_nSourceHue = hsl.r;
        UpdateSrcColor();
    }
    else if (m_nPickState == STATE_PICK_TARGET)
    {
        m_TargetColor = s;
        // The target's HSL form is kept beside its RGB so that DesatRect need not convert it for
        // each pixel.
        m_TargetHSL = s;
        CColorSpace::RGBToHSL(&m_TargetHSL, 1);
    }
    m_nPickState = STATE_PAINT;
    UpdateInterface();
}

int CMaskDesatTool::GetCursorType() const
{
    return m_nPickState == STATE_PAINT ? TOOL_CURSOR_CROSS : TOOL_CURSOR_PEN;
}

void CMaskDesatTool::OnSetCursor()
{
    SetCursor(GetCursorType());
}

// ==================================================================== the hue table

uint8_t CMaskDesatTool::HueWeight(int d)
{
    // d must be the shorter way round the circle, never negative; UpdateSrcColor takes care of
    // that.
    if (d < HUE_FULL)
        return FULL_WEIGHT;
    // At d = 3750 this gives 1250 * 10 / 98 = 127. At d = 2500 it gives 25000 / 98 = 255, so the
    // ramp joins the full-weight zone without a step and fits a byte.
    if (d < HUE_NONE)
        return static_cast<uint8_t>((HUE_NONE - d) * RAMP_NUM / RAMP_DEN);
    return 0;
}

// Must follow every change of m_nSourceHue that is to affect painting, because DesatRect reads
// only the table. The order inside matters too: the default target is derived from the source
// colour computed first.
void CMaskDesatTool::UpdateSrcColor()
{
    m_SourceColor = CPixel16(0, 0, 0);
    if (m_nSourceHue >= 0)
    {
        CPixel16 hsl(static_cast<uint16_t>(m_nSourceHue), SWATCH_SATURATION, SWATCH_LIGHTNESS);
        CColorSpace::HSLToRGB(&hsl, 1);
        m_SourceColor = hsl;
    }
    // A target that is already set survives a new hue pick. For the default, the grey level
    // matters only to the swatch: DesatRect uses the target's hue and saturation, and any grey has
    // saturation 0.
    if (m_TargetColor.GetGray2() == 0)
    {
        // No target yet: a neutral grey, so the brush takes the colour out.
        m_TargetColor = CPixel16(m_SourceColor.b, m_SourceColor.b, m_SourceColor.b);
        m_TargetHSL = m_TargetColor;
        CColorSpace::RGBToHSL(&m_TargetHSL, 1);
    }
    for (int i = 0; i < HUE_CIRCLE; ++i)
    {
        // Hue wraps, so the shorter arc counts: for i = 65000 and a picked hue of 500, d0 is 64500
        // but the distance is 65536 - 64500 = 1036, which earns full weight.
        const int d0 = std::abs(i - m_nSourceHue);
        m_HueWeight[static_cast<size_t>(i)] = m_nSourceHue < 0 ? 0 : HueWeight(std::min(d0, HUE_CIRCLE - d0));
    }
}

// ==================================================================== painting

void CMaskDesatTool::OnUpdateImage()
{
    if (!m_pDoc)
        return;
    // Each pixel follows from the stroke-start copy and its paint alone: only the last segment's box changed.
    DesatRect(m_rcSegment);
    // The box reported as changed is the same one DesatRect walked.
    m_pDoc->SetContentChangedFlag(GetStrokeRect(m_rcSegment));
}

void CMaskDesatTool::DesatRect(const CRectI& rc)
{
    const CRectI rcWalk = GetStrokeRect(rc);
    // An empty box has nothing to do, and the size check makes every 16-bit hue a valid index into
    // the table below.
    if (rcWalk.width == 0 || m_HueWeight.size() != size_t(HUE_CIRCLE))
        return;
    CHalvicImage16& work = m_pDoc->m_imgWork;
    const int l = rcWalk.x, r = rcWalk.Right();
    for (int y = rcWalk.y; y < rcWalk.Bottom(); ++y)
    {
        const uint8_t* pPaint = m_PaintMask.GetBuffer(0, y);
        const CPixel16* pStart = m_StartImage.GetBuffer(0, y);
        CPixel16* pWork = work.GetBuffer(0, y);
        for (int x = l; x < r; ++x)
        {
            const uint32_t a = pPaint[x];
            if (a == 0)
                continue;
            // Colour is read from the stroke-start copy and written to the working image, so
            // passing over a place twice within a stroke does not compound.
            const CPixel16& S = pStart[x];
            CPixel16 N = S;
            CColorSpace::RGBToHSL(&N, 1);
            // Brush strength and hue closeness multiply: weight 127 under paint 128 gives 127 *
            // 128 / 255 = 63, about a quarter of the full change.
            const uint32_t w = m_HueWeight[N.r] * a / FULL_PAINT;
            if (w == 0)
                continue;
            // Only hue and saturation are replaced; N.b still holds the pixel's own lightness,
            // which keeps the shading.
            N.r = m_TargetHSL.r;
            N.g = m_TargetHSL.g;
            CColorSpace::HSLToRGB(&N, 1);
            CPixel16& D = pWork[x];
            // w = 0 would give S and w = 255 gives N exactly. Alpha is not written, so the brush
            // never changes the cut-out's shape.
            D.r = static_cast<uint16_t>((w * N.r + (FULL_PAINT - w) * S.r) / FULL_PAINT);
            D.g = static_cast<uint16_t>((w * N.g + (FULL_PAINT - w) * S.g) / FULL_PAINT);
            D.b = static_cast<uint16_t>((w * N.b + (FULL_PAINT - w) * S.b) / FULL_PAINT);
        }
    }
}

// Nothing is pending at the end of a stroke, since OnUpdateImage has already written each
// segment's result.
void CMaskDesatTool::OnPaintEnd()
{
}
