// CSCheckBox: the two-state control of the sprite toolkit: a 20-pixel state picture followed by a wrapped label.
// A press of the left button, Space or Return toggles it and tells a message-sprite parent with message 100
// (wParam the control id, lParam the new state 1 or 0); the program's own setters post nothing. Dialog data exchange
// reads and writes the state as the texts "1" and "0".
// Threads: input and setters on the main thread; the render step on the render thread under the sprite's own lock,
// under which the label picture is also replaced.
#pragma once

#include <atomic>
#include <string>

#include "Lib/RenderWindow/Core/DialogControl.h"

// Posted to the parent after the user toggled a check box or switched a radio button on.
constexpr uint32_t MSG_CHECK_CHANGED = 100;

class CSCheckBox : public CDialogControl
{
public:
    // The state picture's cell and where it and the label go on the canvas.
    static constexpr int PICTURE_SIDE = 20;
    static constexpr int PICTURE_X = 2;
    static constexpr int PICTURE_Y = 2;
    static constexpr int LABEL_X = 28;
    static constexpr int LABEL_Y = 4;
    // Room the label leaves beside it: at creation, and when set again (a wider margin, kept as the dialogs expect).
    static constexpr int CREATE_LABEL_MARGIN = 20;
    static constexpr int LABEL_MARGIN = 35;

    CSCheckBox();
    ~CSCheckBox() override;

    // Creates the sprite, then renders the label (null: none) wrapped at the width - 20. False when the sprite cannot
    // be created or the label cannot be rendered.
    bool Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder,
                const wchar_t* pszLabel);
    // A new label, wrapped at the current width - 35 and shown at the next frame. False (nothing changed) for a null
    // label or a failed rendering.
    bool SetText(const wchar_t* pszLabel);
    const std::wstring& GetText() const { return m_szLabel; }
    // The rendered label (a coverage mask).
    const CHalvicImage8& GetLabelPicture() const { return m_imgLabel; }

    bool IsCheck() const { return m_bChecked; }
    // Sets the state and repaints; posts nothing.
    void SetCheck(bool bCheck);

    bool RenderBaseLayer(unsigned int now) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnKeyDown(wxKeyEvent& evt) override;
    bool AcceptFocus() override { return true; }
    // "1" when checked, else "0".
    void GetValueString(wchar_t* pszBuffer, int nLength, int nOption) override;
    // Checked when the text reads as a decimal number other than 0; posts nothing. A null text changes nothing.
    void SetValue(const wchar_t* pszText) override;

protected:
    // What a click or Space/Return does: the check box toggles and reports; the radio button only switches on.
    virtual void OnUserToggle();
    // Paints the state picture of the icon list's cells from nFirstIcon (unchecked, checked, disabled unchecked,
    // disabled checked) and the label.
    bool Paint(int nFirstIcon);

private:
    bool RenderLabel(int nMaxWidth);

    std::wstring m_szLabel;
    CHalvicImage8 m_imgLabel;
    std::atomic<bool> m_bChecked{false};
};
