// CEditText: the text, caret, selection, character filter and character-by-character undo and redo of a one-line
// edit box, with the line laid out from the widths of its characters' pictures and kept scrolled so the caret shows.
// It knows nothing of sprites, drawing, keys or the clipboard: the edit box (CEditSprite) turns input into these
// operations and tells its parent when one of them changed the text.
// Threads: none of its own; its owner serialises every call (the edit box holds its sprite lock around each).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One character of the text and where its picture lies in text coordinates. Carriage return and line feed are
// kept as characters but have no picture and take no room.
struct EDIT_CHAR
{
    wchar_t ch = 0;
    int x = 0;
    int y = 0;
    int nWidth = 0;          // width of the character's picture; 0 without one
    bool bHasPicture = false;
};

// One undo or redo step: a character inserted at a position or deleted from it.
struct EDIT_STEP
{
    int nPos = 0;
    bool bDeleted = false; // false: inserted at nPos; true: deleted from nPos
    wchar_t ch = 0;
};

// Character filter modes of SetCharLimit.
constexpr int EDIT_LIMIT_NONE = 0;
constexpr int EDIT_LIMIT_FILE_NAME = 1; // refuses \ / * | ? : " ' < >
constexpr int EDIT_LIMIT_LISTED = 2;    // only the characters of the list
constexpr int EDIT_LIMIT_ASCII = 3;     // refuses codes above 127

class CEditText
{
public:
    // Longest text by default; SetMaxLen accepts only smaller values.
    static constexpr uint32_t DEFAULT_MAX_LEN = 4096;
    // Most characters the list of allowed characters keeps.
    static constexpr size_t MAX_LIST_CHARS = 255;
    // Room kept between the caret and the right edge when the line scrolls to show it.
    static constexpr int CARET_RIGHT_ROOM = 10;
    // Rows of a character's hit band below its top.
    static constexpr int HIT_ROWS = 20;

    // The width of a character's picture, rendering it when needed; false when it cannot be rendered.
    using GlyphWidth = std::function<bool(wchar_t ch, int* pnWidth)>;

    explicit CEditText(GlyphWidth fnGlyphWidth);

    // ---------------------------------------------------------------- text
    // Rebuilds the characters from the text, cut as a fixed field of the maximum length cuts it (a text of maximum
    // length - 1 characters or more keeps maximum length - 3 followed by ".."). With bSelectAll the whole text is
    // selected and the caret goes to 0, else nothing is selected and the caret goes to the end; the line scrolls
    // back to its start. Both histories are emptied: their steps would point into the old text. False, with the
    // text emptied, when a character cannot be rendered.
    bool SetText(const std::wstring& szText, bool bSelectAll);
    std::wstring GetString() const;
    int GetCount() const { return static_cast<int>(m_rgChars.size()); }
    const std::vector<EDIT_CHAR>& GetChars() const { return m_rgChars; }
    // Empties the text, the selection and both histories.
    void Clear();

    // ---------------------------------------------------------------- limits
    uint32_t GetMaxLen() const { return m_uMaxLen; }
    // Values from DEFAULT_MAX_LEN up are ignored. A text already longer stays as it is; typing adds nothing to it.
    void SetMaxLen(uint32_t uMaxLen);
    // Mode EDIT_LIMIT_*; the list is read for EDIT_LIMIT_LISTED only (cut to MAX_LIST_CHARS), and that mode without
    // a list (null) switches the filter off.
    void SetCharLimit(int nMode, const wchar_t* pszList);
    int GetCharLimitMode() const { return m_nLimitMode; }
    // Whether the filter lets the character in (control characters are not the filter's concern).
    bool PassesFilter(wchar_t ch) const;
    // Whether a character is one a user types: code 32 or more and not 127.
    static bool IsTypable(wchar_t ch);

    // ---------------------------------------------------------------- caret and selection
    int GetCaret() const { return m_nCaret; }
    int GetSelStart() const { return m_nSelStart; }
    int GetSelEnd() const { return m_nSelEnd; }
    bool HasSelection() const { return m_nSelStart >= 0; }
    bool IsSelected(int nIndex) const { return HasSelection() && nIndex >= m_nSelStart && nIndex < m_nSelEnd; }
    // Moves the caret: bClear drops the selection first; bExtend grows or shrinks the selection toward the new
    // position. The position is clamped to the text. True when the caret or the selection changed.
    bool SetEditPos(int nPos, bool bExtend, bool bClear);
    // Puts the caret at a position (clamped) without scrolling or touching the selection (a press of the mouse).
    void PlaceCaret(int nPos);
    // Selects the whole text (nothing for an empty one); the caret stays. True when the selection changed.
    bool SelectAll();
    // True when there was a selection to drop.
    bool DropSelection();
    std::wstring GetSelectedText() const;

    // ---------------------------------------------------------------- editing
    // Inserts at the caret and moves the caret past it; the selection keeps covering the same characters. Nothing
    // (false) when the text has reached the maximum length (unless bIgnoreMaxLen) or the character cannot be
    // rendered. bRecord pushes an undo step and empties the redo history.
    bool InsertChar(wchar_t ch, bool bRecord, bool bIgnoreMaxLen = false);
    // Deletes the character at the index; the selection keeps covering the same characters and the caret stays
    // (within the text). False for an index outside the text.
    bool DeleteChar(int nIndex, bool bRecord);
    // Deletes the selected characters, each its own undo step, and leaves the caret where they began. False without
    // a selection.
    bool RemoveSelect();

    // What typing one character did.
    enum class TypeResult
    {
        Ignored,  // not a typable character: nothing to tell
        Refused,  // the filter refused it: nothing to tell
        Accepted, // passed the filter (inserted, or kept out by the maximum length): the text may have changed
    };
    TypeResult Type(wchar_t ch);
    // Backspace and Delete: the selection, else the character before or after the caret. True when something was
    // removed.
    bool Backspace();
    bool DeleteForward();
    // Replaces the selection with the characters of the text that typing would let in, each its own undo step,
    // while the text stays below maximum length - 1 characters.
    void Paste(const std::wstring& szText);
    // The characters of a text that a paste would take, in order: those typing lets in, at most the maximum length
    // of them.
    std::wstring FilterForPaste(const std::wstring& szText) const;
    // One step back or forward; false (nothing done) when the history is empty.
    bool Undo();
    bool Redo();
    const std::vector<EDIT_STEP>& GetUndoSteps() const { return m_rgUndo; }
    const std::vector<EDIT_STEP>& GetRedoSteps() const { return m_rgRedo; }

    // ---------------------------------------------------------------- view
    // Width of the area the line shows through; the line scrolls only once it is above 0.
    void SetViewWidth(int nWidth);
    int GetViewWidth() const { return m_nViewWidth; }
    int GetScrollX() const { return m_nScrollX; }
    // The caret's x in text coordinates: in the gap before its character, past the last one at the end.
    int GetCaretTextX() const;
    // Scrolls so the caret lies within the view: back to it when it is left of the view, or so it stands
    // CARET_RIGHT_ROOM inside the right edge when it is beyond that edge.
    void KeepCaretVisible();
    // The caret position nearest a point given relative to the view's top-left (the scroll is added here): the
    // boundary between the characters whose middles the point lies between; -1 when the point is above or below a
    // character's hit band.
    int GetPosUnderPoint(int x, int y) const;

private:
    // Places every character from nFrom on after the one before it.
    void Layout(size_t nFrom);
    bool MakeChar(wchar_t ch, EDIT_CHAR* pChar) const;
    // Undo and Redo: take a step from one history, carry it out and push its reverse on the other.
    bool ReplayStep(std::vector<EDIT_STEP>& rgFrom, std::vector<EDIT_STEP>& rgTo);

    GlyphWidth m_fnGlyphWidth;
    std::vector<EDIT_CHAR> m_rgChars;
    uint32_t m_uMaxLen = DEFAULT_MAX_LEN;
    int m_nCaret = 0;
    int m_nSelStart = -1;
    int m_nSelEnd = -1;
    int m_nLimitMode = EDIT_LIMIT_NONE;
    std::wstring m_szLimitList;
    std::vector<EDIT_STEP> m_rgUndo;
    std::vector<EDIT_STEP> m_rgRedo;
    int m_nViewWidth = 0;
    int m_nScrollX = 0;
};
