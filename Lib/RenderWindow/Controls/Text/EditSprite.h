// CEditSprite: the one-line text box of the sprite toolkit. It draws its text itself, one kept picture per distinct
// character, with a blinking caret, a highlighted selection and horizontal scrolling; it filters what is typed,
// undoes and redoes character by character, exchanges text with the clipboard and offers Copy, Cut, Paste, Undo,
// Redo, Select all and Reset on a right click. Every change the user makes is told to a message-sprite parent with
// message 13 (wParam the number of characters after it); the program's own setters post nothing. Return is handed
// to the parent's OnKeyDown (a dialog answers it with OK). The text, caret, selection and histories live in a
// display-free model (CEditText).
// Threads: input, setters, the clipboard and the menu on the main thread; the drawing on the render thread. Every
// change of the model and of the kept pictures is made under the sprite's own lock, which the drawing holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "Lib/RenderWindow/Controls/MoveOverSprite.h"
#include "Lib/RenderWindow/Controls/Text/EditText.h"
#include "Lib/RenderWindow/Menu/Menu.h"

// Posted to the parent after the user changed the text: wParam the number of characters after the change.
constexpr uint32_t MSG_EDIT_CHANGED = 13;

class CEditSprite : public CMoveOverSprite
{
public:
    // Alpha while the pointer is outside (the box starts there) and over it.
    static constexpr int IDLE_ALPHA = 220;
    static constexpr int HOVER_ALPHA = 255;
    // The text area: the box shrunk by these margins left and right, and at the top and bottom.
    static constexpr int MARGIN_X = 5;
    static constexpr int MARGIN_Y = 4;
    // Caret length in pixels, and the length of each blink phase of the render clock.
    static constexpr int CARET_HEIGHT = 14;
    static constexpr uint32_t BLINK_MS = 350;
    // Z-order of the context menu, created with the box as a top-level sprite of the window.
    static constexpr int MENU_Z_ORDER = 201;
    // Commands of the context menu.
    static constexpr uint32_t CMD_COPY = 1;
    static constexpr uint32_t CMD_CUT = 2;
    static constexpr uint32_t CMD_PASTE = 3;
    static constexpr uint32_t CMD_UNDO = 4;
    static constexpr uint32_t CMD_REDO = 5;
    static constexpr uint32_t CMD_SELECT_ALL = 6;
    static constexpr uint32_t CMD_RESET = 7;

    CEditSprite();
    ~CEditSprite() override;

    // Creates the sprite with the default maximum length, builds the characters of the text when one is given and
    // creates the context menu. False when any of these fails.
    bool Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder,
                const wchar_t* pszText);
    // A new text (null: empty), the whole of it selected with the caret at 0, or the caret at its end; shown from
    // its start. Both histories are emptied. Posts nothing. False, with the box emptied, when a character cannot be
    // rendered.
    bool SetText(const wchar_t* pszText, bool bSelectAll);
    std::wstring GetString();
    // Below CEditText::DEFAULT_MAX_LEN only; larger values are ignored.
    void SetMaxLen(uint32_t uMaxLen);
    // Filter mode EDIT_LIMIT_* and, for EDIT_LIMIT_LISTED, the characters allowed (null switches the filter off).
    void SetCharLimit(int nMode, const wchar_t* pszList);

    // What the model holds now (main thread; the render thread reads it under the sprite lock only).
    const CEditText& GetModel() const { return m_text; }
    int GetCaret() const { return m_text.GetCaret(); }
    int GetSelStart() const { return m_text.GetSelStart(); }
    int GetSelEnd() const { return m_text.GetSelEnd(); }
    int GetScrollX() const { return m_text.GetScrollX(); }
    // The area the text shows through, in the box's coordinates.
    wxRect GetTextArea() const;
    // Whether the last drawing showed the caret.
    bool IsCaretShown() const { return m_bCaretShown; }
    CSMenu& GetMenu() { return m_menu; }

    // The user's editing commands, as the keys and the context menu run them (each posts 13 when it says so).
    void Copy();
    void Cut();
    void Paste();
    void Undo();
    void Redo();
    void SelectAll();
    // Removes the whole text as recorded steps (undo brings it back) and posts 13 with 0.
    void Reset();

    bool RenderBaseLayer(unsigned int now) override;
    // Deletes the kept pictures and empties the text; with true also frees the context menu.
    void Free(bool bAll) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnRButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt) override;
    void OnChar(wxKeyEvent& evt) override;
    void OnKeyDown(wxKeyEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    bool AcceptFocus() override { return true; }
    void OnLossMouseCapture() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void GetValueString(wchar_t* pszBuffer, int nLength, int nOption) override;
    void SetValue(const wchar_t* pszText) override;

private:
    // The model's glyph source: the kept picture's width, rendering the character when it has none yet.
    bool GlyphWidth(wchar_t ch, int* pnWidth);
    // Renders the pictures the characters of the text still lack, outside the sprite lock, and keeps them.
    void PrepareGlyphs(const std::wstring& szText);
    // The model with its view width following the box; call under the sprite lock.
    CEditText& Model();
    // Types one character the way a key does: filter, replace the selection, insert, tell the parent.
    void TypeChar(wchar_t ch);
    // After a change of the caret or the text: shown at the next frame, the caret visible at once.
    void Changed();
    void NotifyChanged();
    // Reads whether the box holds the keyboard focus (main thread) for the drawing.
    void RefreshFocus();
    // Opens the context menu at a point of the box.
    void OpenMenu(wxPoint pt);
    void PaintText(const wxRect& rcText, CPixel8 clrText);
    void PaintCaret(const wxRect& rcText, CPixel8 clrText);

    CEditText m_text;
    // One picture per distinct character typed or set (coverage masks), under the sprite lock.
    std::unordered_map<wchar_t, std::unique_ptr<CHalvicImage8>> m_mapGlyphs;
    CSMenu m_menu;
    bool m_bMouseSelecting = false;
    int m_nMouseAnchor = 0;
    // Whether the box holds the keyboard focus, as the main thread last saw it (the drawing reads it).
    std::atomic<bool> m_bHasFocus{false};
    // Render time the caret last moved: the blink restarts there, with the caret shown.
    std::atomic<uint32_t> m_uBlinkOrigin{0};
    std::atomic<bool> m_bCaretShown{false};
};
