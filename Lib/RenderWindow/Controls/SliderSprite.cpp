// The slider: range and rounding, the geometry of bar and knob, its drawing, the mouse, wheel and keys, its three
// buttons and the typed value.
#include "Lib/RenderWindow/Controls/SliderSprite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <mutex>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Dialog/DialogStringInput.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/RationalText.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"

namespace
{
const wchar_t* const BAR_PICTURE = L"sliderbar.png";
const wchar_t* const KNOB_PICTURE = L"slider.png";
const wchar_t* const PLUS_PICTURE = L"add.png";
const wchar_t* const MINUS_PICTURE = L"sub.png";

// Places of the buttons when the slider is created, for a slider of width W: the number button at W - 41 (35 x 20),
// the plus button at W - 65 and the minus button at 3 (16 x 16, two pixels down).
constexpr int CREATE_NUMBER_FROM_RIGHT = 41;
constexpr int CREATE_PLUS_FROM_RIGHT = 65;
constexpr int CREATE_MINUS_X = 3;
// Places when the slider is moved: the number button at cx - 40, the plus button at cx - 63 and 18 x 18, the minus
// button at 2.
constexpr int MOVE_NUMBER_FROM_RIGHT = 40;
constexpr int MOVE_PLUS_FROM_RIGHT = 63;
constexpr int MOVE_MINUS_X = 2;
constexpr int NUMBER_W = 35;
constexpr int SMALL_BUTTON = 16;
constexpr int MOVED_PLUS_BUTTON = 18;
constexpr int BUTTON_TOP = 2;
constexpr int BUTTON_Z_ORDER = 2;

// a * b / c in 64 bits, truncated toward zero.
int64_t MulDiv(int64_t a, int64_t b, int64_t c)
{
    return c == 0 ? 0 : a * b / c;
}

// Fallbacks of the string-table texts the program formats.
const wchar_t* const INPUT_TIP_FALLBACK = L"%g ... %g";

// A string-table text, empty when the table lacks it.
const wchar_t* OrEmpty(const wchar_t* psz)
{
    return psz ? psz : L"";
}
} // namespace

CSliderSprite::CSliderSprite() = default;

CSliderSprite::~CSliderSprite()
{
    // The buttons are members, destroyed after this body but before the base class. Taking them
    // out of the child list here leaves the base destructor no pointers to dead objects.
    RemoveChild(&m_btnNumber);
    RemoveChild(&m_btnPlus);
    RemoveChild(&m_btnMinus);
}

// ==================================================================== range and value

bool CSliderSprite::SetRange(int nMin, int nMax, int nValue, int nDivisor, const wchar_t* pszUnit)
{
    if (nMax <= nMin || nDivisor < 1)
        return false;
    m_nMin = nMin;
    m_nMax = nMax;
    m_nValue = nValue;
    m_nDivisor = nDivisor;
    if (pszUnit)
    {
        // The unit is shortened into a local buffer first, so the lock covers only the assignment.
        // A string cannot be atomic like the numbers beside it, and GetNumberText copies it under
        // the same lock.
        wchar_t szUnit[UNIT_CHARS];
        sscpy(szUnit, UNIT_CHARS, pszUnit);
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_szUnit = szUnit;
    }
    // The caption depends on value, divisor and unit, so it is made again only after all of them
    // are stored.
    UpdateNumberBmp();
    SetRedrawFlag();
    return true;
}

double CSliderSprite::GetValue() const
{
    // The cast comes before the division: 25 with divisor 100 gives 0.25, where whole-number
    // division would give 0.
    return static_cast<double>(m_nValue) / m_nDivisor;
}

void CSliderSprite::SetValue(double x, bool bNotify)
{
    // Both range tests below are false for a NaN, so it would reach the conversion to int, which
    // is undefined for it.
    if (std::isnan(x))
        return;
    // Rounded half away from zero, and kept within the range before it becomes a whole number (a huge typed value
    // must not overflow the conversion).
    const double dRaw = x * m_nDivisor;
    // The half is added before the cut because products in binary floating point often fall just
    // short: 0.29 * 100 comes out slightly under 29 and still gives 29, not 28. On the negative
    // side -2.5 becomes trunc(-3.0) = -3.
    const double dRounded = dRaw > 0 ? std::trunc(dRaw + 0.5) : std::trunc(dRaw - 0.5);
    const int nMin = m_nMin, nMax = m_nMax;
    int nValue;
    // The comparison is made in floating point, so even an infinite value ends at the nearer end
    // of the range.
    if (dRounded > nMax)
        nValue = nMax;
    else if (dRounded < nMin)
        nValue = nMin;
    else
        nValue = static_cast<int>(dRounded);
    // With bNotify an unchanged value still goes on to the message. A drag needs this: OnMouseMove
    // has already stored the last value silently, so without it the parent would hear nothing when
    // EndDrag sets the same value.
    if (nValue == m_nValue && !bNotify)
        return;
    m_nValue = nValue;
    UpdateNumberBmp();
    SetRedrawFlag();
    // Going through int64_t extends the sign: -5 fills the upper half of wParam with ones, so a
    // receiver that casts it back to a signed number gets -5 again.
    if (bNotify)
        PostToParent(MSG_SLIDER_CHANGED, static_cast<uint64_t>(static_cast<int64_t>(nValue)), m_nDivisor);
}

void CSliderSprite::GetValueString(wchar_t* pszBuffer, int nLength, int /*nOption*/)
{
    // The raw value always fits: the caller's buffer is one of the dialog's value buffers.
    const std::wstring sz = std::to_wstring(m_nValue.load());
    PutValueString(pszBuffer, nLength, sz.c_str());
}

void CSliderSprite::SetValue(const wchar_t* pszText)
{
    // The text is the raw value: divided in floating point, so 25 with divisor 100 stays 25 once multiplied back.
    const long n = pszText ? std::wcstol(pszText, nullptr, 10) : 0;
    // Reading stops at the first character that is no digit, so "12abc" counts as 12. Null, or
    // text without a number, counts as 0, which SetValue moves to the nearer end when the range
    // does not hold 0.
    SetValue(static_cast<double>(n) / m_nDivisor, true);
}

std::wstring CSliderSprite::GetNumberText() const
{
    wchar_t sz[64];
    std::wstring szUnit;
    {
        // Locking changes the mutex, hence the const_cast in a const method. The unit is copied
        // and the lock dropped before the formatting.
        std::lock_guard<std::recursive_mutex> own(const_cast<CSliderSprite*>(this)->m_csLock);
        szUnit = m_szUnit;
    }
    // "%g" keeps six significant digits and would show 1234567 as 1.23457e+06, so whole numbers
    // take "%d".
    if (m_nDivisor == 1)
        std::swprintf(sz, 64, L"%d%ls", m_nValue.load(), szUnit.c_str());
    else
        std::swprintf(sz, 64, L"%g%ls", GetValue(), szUnit.c_str());
    return sz;
}

void CSliderSprite::UpdateNumberBmp()
{
    // SetRange may come before the buttons exist. Nothing is lost then, as OnCreate makes the
    // caption itself once its flag is set.
    if (!m_bButtonsMade)
        return;
    m_btnNumber.SetText(GetNumberText().c_str());
}

// ==================================================================== geometry

wxRect CSliderSprite::GetBarRect() const
{
    // A slider 200 wide gives 200 - 45 - 40 = 115. Below a width of 85 the bar is empty rather
    // than negative.
    const int w = m_rectInParent.width - BAR_RIGHT_ROOM - 2 * KNOB_END_ROOM;
    return wxRect(KNOB_END_ROOM, 0, std::max(w, 0), HEIGHT);
}

int CSliderSprite::ValueToPos() const
{
    // The result is the knob's centre, so its left edge travels only the bar width less the knob.
    // Width 200 and a knob of 15 give a bar from 20, 115 wide, and a travel of 100. In a range of
    // 0 to 50 the value 25 lies 50 along it, at 20 + 7 + 50 = 77. The clamp matters because
    // SetRange accepts a value outside the range: 80 would give 160 and is held at 100.
    const wxRect rcBar = GetBarRect();
    const int k = m_nKnobWidth;
    const int nTravel = std::max(rcBar.width - k, 0);
    const int64_t nRange = int64_t(m_nMax) - m_nMin;
    const int64_t p = std::clamp<int64_t>(MulDiv(nTravel, int64_t(m_nValue) - m_nMin, nRange), 0, nTravel);
    return rcBar.x + k / 2 + static_cast<int>(p);
}

int CSliderSprite::PosToValue(int x) const
{
    const wxRect rcBar = GetBarRect();
    const int k = m_nKnobWidth;
    const int nTravel = rcBar.width - k;
    // A slider too narrow for its knob has no positions along it.
    if (nTravel <= 0)
        return m_nMin;
    // This undoes ValueToPos: in the same slider x = 77 gives (77 - 7 - 20) * 50 / 100 = 25. A
    // click in the first half knob gives a value below the minimum (x = 20 gives -3), which
    // SetValue brings back into the range. The limits of int are applied only to make the cast
    // valid.
    const int64_t n = m_nMin + MulDiv(int64_t(x) - k / 2 - rcBar.x, int64_t(m_nMax) - m_nMin, nTravel);
    return static_cast<int>(std::clamp<int64_t>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double CSliderSprite::PixelRatio(int n) const
{
    const int nBar = GetBarRect().width;
    if (nBar <= 0)
        return 0;
    // The maximum becomes a double before the subtraction, so a range wider than an int does not
    // overflow. A range of 0 to 230 with divisor 10 on a bar of 115 gives 0.2 per pixel; a
    // negative n gives a negative amount.
    return (static_cast<double>(m_nMax) - m_nMin) * n / nBar / m_nDivisor;
}

int CSliderSprite::GetStep() const
{
    // With divisor 1, a range of 0 to 1000 on a bar of 115 gives 8.69, so a step of 8. A ratio
    // below 1, or 0 from an empty bar, falls back to 1, so that a step still changes the value.
    // The upper test keeps the cast within int.
    const double d = PixelRatio(1);
    return d >= 1 && d < std::numeric_limits<int>::max() ? static_cast<int>(d) : 1;
}

wxRect CSliderSprite::GetKnobRect() const
{
    const int k = m_nKnobWidth;
    // Takes off the half knob that ValueToPos added, so at the minimum the knob's left edge is the
    // bar's left edge. Until the picture is loaded the knob width is 0 and no point lies in this
    // rectangle.
    return wxRect(ValueToPos() - k / 2, KNOB_TOP, k, KNOB_HEIGHT);
}

void CSliderSprite::StepBy(int nSteps)
{
    // Computed in double so that a step near the limits of int cannot overflow. SetValue
    // multiplies by the divisor again and stops at the range: raw 98 plus a step of 8 in a range
    // up to 100 ends at 100.
    const double dRaw = static_cast<double>(m_nValue) + static_cast<double>(nSteps) * GetStep();
    SetValue(dRaw / m_nDivisor, true);
}

// ==================================================================== creation and layout

bool CSliderSprite::OnCreate()
{
    if (!CMoveOverSprite::OnCreate())
        return false;
    const int w = m_rectInParent.width;
    // Any failure from here on returns with m_bButtonsMade still false, so MoveSprite and
    // UpdateNumberBmp keep away from a half-made set of buttons.
    if (!m_btnNumber.Create(this, nullptr, ID_NUMBER, wxRect(w - CREATE_NUMBER_FROM_RIGHT, 0, NUMBER_W, HEIGHT),
                            BUTTON_Z_ORDER, L"0", nullptr, false))
        return false;
    m_btnNumber.DisableClipText();
    AppendChild(&m_btnNumber);
    if (!m_btnPlus.Create(this, nullptr, ID_PLUS,
                          wxRect(w - CREATE_PLUS_FROM_RIGHT, BUTTON_TOP, SMALL_BUTTON, SMALL_BUTTON), BUTTON_Z_ORDER,
                          nullptr, PLUS_PICTURE, false))
        return false;
    m_btnPlus.SetTransparent();
    AppendChild(&m_btnPlus);
    if (!m_btnMinus.Create(this, nullptr, ID_MINUS, wxRect(CREATE_MINUS_X, BUTTON_TOP, SMALL_BUTTON, SMALL_BUTTON),
                           BUTTON_Z_ORDER, nullptr, MINUS_PICTURE, false))
        return false;
    m_btnMinus.SetTransparent();
    AppendChild(&m_btnMinus);

    CBasicImageResource& res = g_App.m_BasicRes;
    {
        // The render thread reads both pictures under this lock.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (!m_imgBar.LoadFile(res.GetResourcePath(BAR_PICTURE).c_str()) ||
            !m_imgKnob.LoadFile(res.GetResourcePath(KNOB_PICTURE).c_str()))
            return false;
        // The width is kept apart in an atomic, so the geometry methods can run on either thread
        // without touching the picture.
        m_nKnobWidth = static_cast<int>(m_imgKnob.m_nWidth);
    }
    // Must be set before UpdateNumberBmp, which does nothing while it is false.
    m_bButtonsMade = true;
    UpdateNumberBmp();
    return true;
}

void CSliderSprite::MoveSprite(int x, int y, int cx, int cy)
{
    CMoveOverSprite::MoveSprite(x, y, cx, cy);
    if (!m_bButtonsMade)
        return;
    // In a slider 200 wide the plus button goes to 137 and the number button to 160, while the
    // minus button stays at the left whatever the width.
    m_btnMinus.MoveSprite(MOVE_MINUS_X, BUTTON_TOP, SMALL_BUTTON, SMALL_BUTTON);
    m_btnPlus.MoveSprite(cx - MOVE_PLUS_FROM_RIGHT, BUTTON_TOP, MOVED_PLUS_BUTTON, MOVED_PLUS_BUTTON);
    m_btnNumber.MoveSprite(cx - MOVE_NUMBER_FROM_RIGHT, 0, NUMBER_W, HEIGHT);
    SetRedrawFlag();
}

void CSliderSprite::Free(bool bAll)
{
    // Cleared first, so that no later caption or move reaches buttons that are being freed.
    m_bButtonsMade = false;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_imgBar.Free();
        m_imgKnob.Free();
        // The cache goes with its source. RenderBaseLayer checks only its size, so a kept one
        // would hide a newly loaded bar picture.
        m_imgBarCache.Free();
    }
    CMoveOverSprite::Free(bAll);
}

// ==================================================================== drawing

bool CSliderSprite::RenderBaseLayer(unsigned int now)
{
    const bool bFaded = CMoveOverSprite::RenderBaseLayer(now);
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return bFaded;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    // Bar, wash and knob are blended onto what is there, so the canvas must start fully
    // transparent or each redraw would add to the last one.
    std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, CPixel8(0, 0, 0, 0));

    const int nBarW = m_rectInParent.width - BAR_RIGHT_ROOM;
    if (nBarW > 0)
    {
        // The bar is stretched only when the width changed or the cache is empty; moving the knob
        // uses the kept picture.
        if (!m_imgBarCache.m_pBits || static_cast<int>(m_imgBarCache.m_nWidth) != nBarW ||
            m_imgBarCache.m_nHeight != static_cast<uint32_t>(HEIGHT))
        {
            if (!m_imgBarCache.Create(nBarW, HEIGHT) ||
                !g_App.m_BasicRes.ExpandImage(&m_imgBarCache, &m_imgBar, BAR_CORNER_X, BAR_CORNER_Y))
            {
                // A picture that was created but not filled would pass the size test next time, so
                // it is thrown away and the next drawing tries again.
                m_imgBarCache.Free();
                return false;
            }
        }
        // The picture starts at 0 and is wider than GetBarRect by the 20 pixels at each end: for a
        // width of 200 it covers 155 pixels, the knob's area 115 of them.
        CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgBarCache, 0, 0, /*bBlendAlpha=*/true, wxRect(),
                                        IsEnable() ? 255 : DISABLED_BAR_OPACITY);
    }

    // A white wash from the bar's left, transparent there, half strong at the knob.
    const wxRect rcBar = GetBarRect();
    const int c = ValueToPos();
    const int nCanvasW = static_cast<int>(m_bmpCavas.m_nWidth);
    const int nCanvasH = static_cast<int>(m_bmpCavas.m_nHeight);
    if (c > rcBar.x)
        for (int y = WASH_TOP; y <= std::min(WASH_BOTTOM, nCanvasH - 1); y++)
            for (int x = rcBar.x; x < std::min(c, nCanvasW); x++)
            {
                // The test on c above keeps this divisor positive. With the bar at 20 and the
                // knob's centre at 77, x = 20 gives 0, x = 48 gives 28 * 128 / 57 = 62 and the
                // last column, 76, gives 125.
                const int a = (x - rcBar.x) * WASH_MAX_ALPHA / (c - rcBar.x);
                CPixel8* p = m_bmpCavas.GetBuffer(x, y);
                // Moves the channel the fraction a / 255 of its way to 255, so it cannot overflow:
                // 100 with a = 125 becomes 100 + 155 * 125 / 255 = 175.
                p->r = static_cast<uint8_t>(p->r + (255 - p->r) * a / 255);
                p->g = static_cast<uint8_t>(p->g + (255 - p->g) * a / 255);
                p->b = static_cast<uint8_t>(p->b + (255 - p->b) * a / 255);
                p->a = static_cast<uint8_t>(p->a + (255 - p->a) * a / 255);
            }

    // A disabled slider shows no knob at all, only the paler bar and the wash.
    if (IsEnable() && m_imgKnob.m_pBits)
        CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgKnob, c - static_cast<int>(m_imgKnob.m_nWidth) / 2,
                                        KNOB_TOP, /*bBlendAlpha=*/true, wxRect(), 256);
    UpdateRectangle(wxRect(), true);
    return true;
}

// ==================================================================== input

void CSliderSprite::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (!IsEnable())
        return;
    // A press over a child sprite is left to the base class and does not touch the value here.
    if (GetSpriteUnderCursor(pt))
    {
        CMoveOverSprite::OnLButtonDown(pt, evt);
        return;
    }
    // The knob lies inside the bar, so it is tested first. Otherwise grabbing it off its centre
    // would count as a bar click and make the value jump.
    if (GetKnobRect().Contains(pt))
    {
        m_nDragAnchorX = pt.x;
        m_dDragStartValue = GetValue();
        m_bDragging = true;
        return;
    }
    // A bar click sets the value at once, with a message, and starts no drag.
    if (GetBarRect().Contains(pt))
        SetValue(static_cast<double>(PosToValue(pt.x)) / m_nDivisor, true);
}

void CSliderSprite::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    if (!IsEnable())
        return;
    // The hover tracking first: a pointer that left the slider releases the capture, which ends a drag.
    CMoveOverSprite::OnMouseMove(pt, evt);
    // The value is worked out from the start of the drag, not from the last move, so rounding does
    // not add up. At 0.2 per pixel a drag from 5 shows 7 after ten pixels and 5 again on the way
    // back, even if it ran past an end of the range in between.
    if (m_bDragging)
        SetValue(m_dDragStartValue + PixelRatio(pt.x - m_nDragAnchorX), false);
    OnSetCursor(pt);
}

void CSliderSprite::OnLButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    if (!IsEnable())
        return;
    if (!m_bDragging)
    {
        CMoveOverSprite::OnLButtonUp(pt, evt);
        return;
    }
    // The release point counts, even if no move reported it, and the parent gets the one message
    // of the whole drag here.
    EndDrag(m_dDragStartValue + PixelRatio(pt.x - m_nDragAnchorX));
    if (m_pTopWnd)
        m_pTopWnd->SetStandardCursor(wxCURSOR_ARROW);
}

void CSliderSprite::OnLossMouseCapture()
{
    CMoveOverSprite::OnLossMouseCapture();
    // There is no pointer position here, so the drag ends at the value last shown.
    if (m_bDragging)
        EndDrag(GetValue());
}

void CSliderSprite::EndDrag(double x)
{
    // Cleared before the value is set, so that a loss of the capture afterwards does not end the
    // drag and notify a second time.
    m_bDragging = false;
    SetValue(x, true);
}

void CSliderSprite::OnMouseWheel(wxPoint /*pt*/, short delta)
{
    if (!IsEnable())
        return;
    // Only the sign counts, not the size: a delta of 120 or 240 takes one step off, -120 adds one.
    StepBy(delta < 1 ? 1 : -1);
}

void CSliderSprite::OnKeyDown(wxKeyEvent& evt)
{
    if (!IsEnable())
        return;
    const int nKey = evt.GetKeyCode();
    if (nKey == WXK_RIGHT)
        StepBy(1);
    else if (nKey == WXK_LEFT)
        StepBy(-1);
}

bool CSliderSprite::OnSetCursor(wxPoint pt)
{
    if (!IsMouseOver() || !m_pTopWnd)
        return CMoveOverSprite::OnSetCursor(pt);
    // While dragging, the move cursor stays even when the pointer has run ahead of the knob, as it
    // does past the ends of the range.
    if (m_bDragging || GetKnobRect().Contains(pt))
    {
        // The resource object's move cursor; the stock hand where the window could not build it.
        const wxCursor& move = g_App.m_Resource.m_hHandCursor;
        if (move.IsOk())
            m_pTopWnd->SetCustomCursor(move);
        else
            m_pTopWnd->SetStandardCursor(wxCURSOR_HAND);
    }
    else
    {
        m_pTopWnd->SetStandardCursor(wxCURSOR_ARROW);
    }
    return true;
}

// ==================================================================== buttons and typed value

bool CSliderSprite::IsOwnButton(const CMessageSprite* p) const
{
    return p == &m_btnMinus || p == &m_btnPlus || p == &m_btnNumber;
}

bool CSliderSprite::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // The sender is compared by address because the ids are small numbers that another sprite's
    // click could carry too. The message goes on to the base class in every case.
    if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED && IsOwnButton(pMes->pFrom) && IsEnable())
    {
        switch (pMes->wParam)
        {
        case ID_MINUS:
            StepBy(-1);
            break;
        case ID_PLUS:
            StepBy(1);
            break;
        case ID_NUMBER:
            AskValue();
            break;
        default:
            break;
        }
    }
    return CMoveOverSprite::ProcessMessage(pMes);
}

void CSliderSprite::AskValue()
{
    wchar_t szText[INPUT_CHARS];
    std::swprintf(szText, INPUT_CHARS, L"%g", GetValue());
    const double dDivisor = m_nDivisor;
    // Dividing by a double keeps the fractions: limits of 0 and 250 with divisor 100 are offered
    // as 0 and 2.5.
    const std::wstring szPrompt =
        SafeFormat(OrEmpty(Str("sliderInputTip")), {m_nMin / dDivisor, m_nMax / dDivisor}, INPUT_TIP_FALLBACK);
    const wxPoint ptWhere = ClientToTop(wxPoint(m_rectInParent.width, 0));
    // A cancelled dialog or an empty text leaves the value as it is and sends no message.
    if (!AskDialogString(szText, INPUT_CHARS, OrEmpty(Str("sliderInputValue")), szPrompt.c_str(), ptWhere) ||
        szText[0] == 0)
        return;
    double d = 0;
    // A number outside the range is not refused: 300 typed into a range of 0 to 100 becomes 100.
    // Only text that is no number brings the error box, and the value then stays.
    if (CheckRational(szText, &d))
        SetValue(d, true);
    else
        ShowDialogMessage(OrEmpty(Str("sliderInputFormat")), MB_ICON_ERROR, MB_BUTTONS_OK, false);
}
