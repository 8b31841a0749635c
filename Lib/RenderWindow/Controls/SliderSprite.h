// CSliderSprite: the numeric slider of the sprite toolkit. A 20-pixel bar with a knob, a minus button at the left, a
// plus button near the right and a number button at the right end that shows the value with its unit and, clicked,
// asks for a typed value. The value is a whole number; the user sees it divided by the divisor, so one control serves
// whole numbers, tenths and hundredths. Every change the user makes (bar click, the end of a knob drag, minus, plus,
// wheel, Left and Right keys, a typed value) and every data-exchange SetValue reaches a message-sprite parent as
// message 14 (wParam the raw value, lParam the divisor); the knob follows a drag without messages.
// Created with CSprite::Create (OnCreate makes the three buttons and loads the pictures); the range and value are
// set by the owner with SetRange.
// Threads: input and setters on the main thread; the drawing on the render thread under the sprite's own lock. The
// values both sides read are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/MoveOverSprite.h"

// Posted to the parent after every notified change: wParam the raw value, lParam the divisor.
constexpr uint32_t MSG_SLIDER_CHANGED = 14;

class CSliderSprite : public CMoveOverSprite
{
public:
    // The slider is this high; the bar picture fills these rows.
    static constexpr int HEIGHT = 20;
    // Ids of the three buttons (their clicks come to the slider as message 1).
    static constexpr unsigned int ID_MINUS = 1;
    static constexpr unsigned int ID_PLUS = 2;
    static constexpr unsigned int ID_NUMBER = 10;
    // The bar picture covers the slider but this much at the right (plus and number buttons).
    static constexpr int BAR_RIGHT_ROOM = 45;
    // The knob moves along the bar less this much at each end (the minus button and the plus button).
    static constexpr int KNOB_END_ROOM = 20;
    // Corners of the bar picture kept whole when it is stretched.
    static constexpr int BAR_CORNER_X = 25;
    static constexpr int BAR_CORNER_Y = 5;
    // Rows of the knob and of the white wash left of it.
    static constexpr int KNOB_TOP = 3;
    static constexpr int KNOB_HEIGHT = 14;
    static constexpr int WASH_TOP = 3;
    static constexpr int WASH_BOTTOM = 16; // inclusive
    // Strength (of 255) the wash reaches at the knob, and the bar's opacity when disabled.
    static constexpr int WASH_MAX_ALPHA = 128;
    static constexpr int DISABLED_BAR_OPACITY = 128;
    // Characters of the unit field (terminator included): units of 7 or more are cut to 5 and "..".
    static constexpr int UNIT_CHARS = 8;
    // Characters the typed value may have (terminator included).
    static constexpr int INPUT_CHARS = 31;

    CSliderSprite();
    ~CSliderSprite() override;

    // Sets range, value (not clamped here), divisor and unit (null keeps the old unit) and shows the number; posts
    // nothing. Refused (false, nothing changed) when the maximum is not above the minimum or the divisor is below 1:
    // the positions and the shown value divide by both.
    bool SetRange(int nMin, int nMax, int nValue, int nDivisor, const wchar_t* pszUnit);
    // The shown value: raw value / divisor.
    double GetValue() const;
    // Sets the shown value: raw = x * divisor rounded half away from zero, kept within the range. Unchanged and not
    // notified: nothing more. Otherwise the number is shown again and, with bNotify, message 14 is posted (also when
    // the value did not change). A value that is not a number is ignored.
    void SetValue(double x, bool bNotify);

    int GetRawValue() const { return m_nValue; }
    int GetMin() const { return m_nMin; }
    int GetMax() const { return m_nMax; }
    int GetDivisor() const { return m_nDivisor; }
    const std::wstring& GetUnit() const { return m_szUnit; }
    // The number button's caption: "%d" of the raw value with divisor 1, else "%g" of the shown value, and the unit.
    std::wstring GetNumberText() const;
    CSButton& GetNumberButton() { return m_btnNumber; }
    CSButton& GetPlusButton() { return m_btnPlus; }
    CSButton& GetMinusButton() { return m_btnMinus; }
    bool IsDragging() const { return m_bDragging; }

    // Geometry of a slider of its width (client coordinates).
    // The area the knob moves along: (20, 0, width - 85, 20).
    wxRect GetBarRect() const;
    // The knob's centre x for the current value.
    int ValueToPos() const;
    // The raw value under a client x (not clamped).
    int PosToValue(int x) const;
    // Shown units n pixels of the bar stand for.
    double PixelRatio(int n) const;
    // One pixel's worth of raw value, at least 1: what minus, plus, the wheel and the arrow keys add or take.
    int GetStep() const;
    // Where the knob lies: (centre - knob width / 2, 3, knob width, 14).
    wxRect GetKnobRect() const;

    // Asks for a typed value (the number button's click): a number or a fraction, within the range.
    void AskValue();

    using CSprite::MoveSprite;
    // Moves the slider and lays its buttons out for the new width.
    void MoveSprite(int x, int y, int cx, int cy) override;
    bool OnCreate() override;
    bool RenderBaseLayer(unsigned int now) override;
    void Free(bool bAll) override;
    void OnMouseWheel(wxPoint pt, short delta) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnKeyDown(wxKeyEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    bool AcceptFocus() override { return true; }
    void OnLossMouseCapture() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Data exchange: the raw value as "%d"; a text read as a whole number is the raw value (notified).
    void GetValueString(wchar_t* pszBuffer, int nLength, int nOption) override;
    void SetValue(const wchar_t* pszText) override;

private:
    // Shows the number on the number button (while it exists).
    void UpdateNumberBmp();
    // Adds nSteps steps to the raw value, notified.
    void StepBy(int nSteps);
    bool IsOwnButton(const CMessageSprite* p) const;
    // Ends a drag at the shown value x, notified.
    void EndDrag(double x);

    std::atomic<int> m_nMax{100};
    std::atomic<int> m_nMin{0};
    std::atomic<int> m_nValue{0};
    std::atomic<int> m_nDivisor{1};
    std::wstring m_szUnit;
    CSButton m_btnMinus;
    CSButton m_btnPlus;
    CSButton m_btnNumber;
    CHalvicImage8 m_imgBar;       // "sliderbar.png"
    CHalvicImage8 m_imgKnob;      // "slider.png"
    CHalvicImage8 m_imgBarCache;  // the bar picture stretched to the bar's size; render thread
    std::atomic<int> m_nKnobWidth{0};
    bool m_bButtonsMade = false;
    std::atomic<bool> m_bDragging{false};
    int m_nDragAnchorX = 0;
    double m_dDragStartValue = 0;
};
