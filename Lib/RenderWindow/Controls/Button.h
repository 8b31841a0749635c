// CSButton: the push button of the sprite toolkit. A text label, an optional icon and a skinned background whose
// tint follows a small hover animation: the hover level climbs from 0 to 6 over six frames while the pointer is
// over the button, jumps to 14 while it is pressed or checked, and falls back one step a frame after the pointer
// leaves. A click reaches a message-sprite parent as message 1 with the button's control id; a button without one
// (the main window's help button) is reported to the window, which raises WM_SPM_BTNCLICKED on the main window.
// Threads: mouse, keys and setters run on the main thread; the render step runs on the render thread under the
// sprite's own lock, so every picture the render step reads is replaced under that lock.
#pragma once

#include <atomic>
#include <string>

#include <wx/event.h>

#include "Lib/RenderWindow/Core/DialogControl.h"

// Raised on the main window for a click of a button without a message-sprite parent; the event's integer is the
// button's control id.
wxDECLARE_EVENT(WM_SPM_BTNCLICKED, wxCommandEvent);

class CSButton : public CDialogControl
{
public:
    // Longest label and tip kept, in characters.
    static constexpr size_t MAX_LABEL_CHARS = 63;
    static constexpr size_t MAX_TIP_CHARS = 127;
    // Smallest width and height a button is laid out with.
    static constexpr int MIN_SIDE = 15;
    // Hover levels: at rest, fully hovered, pressed or checked.
    static constexpr int LEVEL_IDLE = 0;
    static constexpr int LEVEL_HOVERED = 6;
    static constexpr int LEVEL_PRESSED = 14;
    // Sprite alpha of a disabled button, and the icon strength (of 256) it is drawn with.
    static constexpr int DISABLED_ALPHA = 100;
    static constexpr int DISABLED_ICON_STRENGTH = 128;
    // Room left beside a clipped label: at creation, and when the label is set again or the button resized.
    static constexpr int CREATE_LABEL_MARGIN = 20;
    static constexpr int LABEL_MARGIN = 10;
    // Gap between icon and label.
    static constexpr int ICON_GAP = 4;
    // The drop-down arrow of combo mode: 16 pixels square, its left edge this far from the right edge.
    static constexpr int COMBO_ARROW_SIZE = 16;

    CSButton();
    ~CSButton() override;

    // Creates the sprite, renders the label (bold, cut to width - 20 while clip-text is on; a cut label becomes the
    // tip), loads the icon from the skin folder or else the basic folder, and fills the background from "btn.png".
    // False when the base creation fails, the label cannot be rendered, a named icon loads from neither folder or
    // the background cannot be made.
    bool Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder,
                const wchar_t* pszLabel, const wchar_t* pszIconFile, bool bIconAbove);

    using CDialogControl::MoveSprite;
    // Moves and resizes; the background is rebuilt at the new size and a label re-rendered when the width changed.
    void MoveSprite(int x, int y, int cx, int cy) override;

    // A new label text: re-rendered (cut to width - 10 while clip-text is on); a cut label becomes the tip.
    void SetText(const wchar_t* pszText);
    const wchar_t* GetText() const { return m_szText.c_str(); }
    void SetTip(const wchar_t* pszText);
    const std::wstring& GetTip() const { return m_szTip; }
    // Take effect at the next label rendering or render pass.
    void SetTextSize(int nSize) { m_nTextSize = nSize; }
    void DisableClipText() { m_bClipText = false; }
    void SetAutoCheckButton() { m_bAutoCheck = true; }
    void SetComboMode() { m_bCombo = true; }
    bool IsComboMode() const { return m_bCombo; }
    bool IsIconAbove() const { return m_bIconAbove; }
    // The icon from the skin folder, else the basic folder; kept as it was when neither loads (false).
    bool SetIcon(const wchar_t* pszFile);
    bool SetIcon(const CHalvicImage8* pImage);
    void EnableButton(bool bEnable);
    // Checking also sets the hover flag, so the next frame shows the pressed look.
    void Check(bool bCheck);
    bool IsChecked() const { return m_bChecked; }
    // Drops the background: the button becomes a flat tint whose alpha follows the hover level.
    void SetTransparent();
    // Reports a click (message 1 to a message-sprite parent, else to the window); toggles first with auto-check.
    void Click();
    // Stores the hover level; a new level asks for a repaint.
    void SetAlpha(int nLevel);
    int GetHoverLevel() const { return m_nHoverLevel; }
    bool IsHovered() const { return m_bHover; }
    bool IsPressed() const { return m_bPressed; }
    // The rendered label (a coverage mask), empty without a label.
    const CHalvicImage8& GetLabelPicture() const { return m_imgText; }
    // The icon beside or above the label, empty without one.
    const CHalvicImage8& GetIconPicture() const { return m_imgIcon; }

    // The three drawing steps of the render pass.
    void PrepareBaseLayer();
    void BlendWithIcon();
    void BlendWithText();

    bool RenderBaseLayer(unsigned int now) override;
    void Free(bool bAll) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnKeyDown(wxKeyEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    bool AcceptFocus() override { return true; }
    void OnLossMouseCapture() override;

    // Background strength F of a hover level: 78 at rest, 250 hovered, 478 pressed.
    static int StrengthOfLevel(int nLevel) { return (nLevel + 1) * 200 / 7 + 50; }

private:
    // Renders m_szText into the label picture within nMaxWidth (no limit while clip-text is off); a cut label
    // becomes the tip. False when the text cannot be rendered.
    bool RenderLabel(int nMaxWidth);
    // Fills the background picture from "btn.png" at the given size; false when it cannot be made.
    bool BuildBackground(int nWidth, int nHeight);
    static bool LoadIcon(const wchar_t* pszFile, CHalvicImage8* pImage);
    CPixel8 LabelColour() const;

    CHalvicImage8 m_imgIcon;
    CHalvicImage8 m_imgText;
    CHalvicImage8 m_imgBack;
    std::wstring m_szText;
    std::wstring m_szTip;
    bool m_bIconAbove = false;
    CPixel8 m_clrBack;
    int m_nTextSize = 0;
    std::atomic<bool> m_bHover{false};
    std::atomic<int> m_nHoverLevel{LEVEL_IDLE};
    std::atomic<bool> m_bPressed{false};
    bool m_bAutoCheck = false;
    std::atomic<bool> m_bChecked{false};
    bool m_bCombo = false;
    bool m_bClipText = true;
};
