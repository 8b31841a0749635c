// The edit box's text model: building and laying out the line, caret moves and the selection, the filter, typing,
// deleting, pasting, undo and redo, and the scroll that keeps the caret in view.
#include "Lib/RenderWindow/Controls/Text/EditText.h"

#include <algorithm>
#include <climits>
#include <cwchar>

#include "Lib/ImageCore/CoreUtil.h"

namespace
{
// Characters a file name may not hold, refused by the file-name filter.
constexpr const wchar_t* FILE_NAME_REFUSED = L"\\/*|?:\"'<>";
// Smallest field that holds a cut mark ("..") after at least nothing: below it sscpy only keeps what fits.
constexpr uint32_t MIN_CUT_FIELD = 3;

bool IsLineBreak(wchar_t ch)
{
    return ch == L'\r' || ch == L'\n';
}

// The text as a fixed field of nField characters (terminator included) holds it: cut with ".." when it does not fit
// with room to spare.
std::wstring CutToField(const std::wstring& szText, uint32_t nField)
{
    if (nField < MIN_CUT_FIELD)
        return szText.substr(0, nField > 0 ? nField - 1 : 0);
    std::vector<wchar_t> buf(static_cast<size_t>(nField) + 1, L'\0');
    sscpy(buf.data(), static_cast<int>(nField), szText.c_str());
    return std::wstring(buf.data());
}
} // namespace

CEditText::CEditText(GlyphWidth fnGlyphWidth) : m_fnGlyphWidth(std::move(fnGlyphWidth))
{
}

// ==================================================================== text

bool CEditText::MakeChar(wchar_t ch, EDIT_CHAR* pChar) const
{
    pChar->ch = ch;
    pChar->x = pChar->y = 0;
    pChar->nWidth = 0;
    pChar->bHasPicture = !IsLineBreak(ch);
    if (!pChar->bHasPicture)
        return true;
    int nWidth = 0;
    if (!m_fnGlyphWidth || !m_fnGlyphWidth(ch, &nWidth))
        return false;
    pChar->nWidth = std::max(nWidth, 0);
    return true;
}

void CEditText::Layout(size_t nFrom)
{
    int x = 0;
    if (nFrom > 0 && nFrom <= m_rgChars.size())
    {
        const EDIT_CHAR& prev = m_rgChars[nFrom - 1];
        x = prev.x + (prev.bHasPicture ? prev.nWidth + 1 : 0);
    }
    for (size_t i = nFrom; i < m_rgChars.size(); i++)
    {
        EDIT_CHAR& c = m_rgChars[i];
        c.x = x;
        c.y = 0;
        if (c.bHasPicture)
            x += c.nWidth + 1;
    }
}

bool CEditText::SetText(const std::wstring& szText, bool bSelectAll)
{
    const std::wstring szCut = CutToField(szText, m_uMaxLen);
    std::vector<EDIT_CHAR> rgChars(szCut.size());
    for (size_t i = 0; i < szCut.size(); i++)
        if (!MakeChar(szCut[i], &rgChars[i]))
        {
            Clear();
            return false;
        }
    m_rgChars.swap(rgChars);
    Layout(0);
    m_rgUndo.clear();
    m_rgRedo.clear();
    m_nSelStart = m_nSelEnd = -1;
    m_nCaret = 0;
    SetEditPos(GetCount(), false, false);
    if (bSelectAll)
    {
        SelectAll();
        m_nCaret = 0;
    }
    // A new text is shown from its start, wherever the caret stands.
    m_nScrollX = 0;
    return true;
}

std::wstring CEditText::GetString() const
{
    std::wstring sz;
    sz.reserve(m_rgChars.size());
    for (const EDIT_CHAR& c : m_rgChars)
        sz.push_back(c.ch);
    return sz;
}

void CEditText::Clear()
{
    m_rgChars.clear();
    m_rgUndo.clear();
    m_rgRedo.clear();
    m_nCaret = 0;
    m_nSelStart = m_nSelEnd = -1;
    m_nScrollX = 0;
}

// ==================================================================== limits

void CEditText::SetMaxLen(uint32_t uMaxLen)
{
    if (uMaxLen < DEFAULT_MAX_LEN)
        m_uMaxLen = uMaxLen;
}

void CEditText::SetCharLimit(int nMode, const wchar_t* pszList)
{
    m_nLimitMode = nMode;
    if (nMode != EDIT_LIMIT_LISTED)
        return;
    if (!pszList)
    {
        m_nLimitMode = EDIT_LIMIT_NONE;
        return;
    }
    m_szLimitList.assign(pszList, std::min(std::wcslen(pszList), MAX_LIST_CHARS));
}

bool CEditText::PassesFilter(wchar_t ch) const
{
    switch (m_nLimitMode)
    {
    case EDIT_LIMIT_FILE_NAME:
        return std::wcschr(FILE_NAME_REFUSED, ch) == nullptr;
    case EDIT_LIMIT_LISTED:
        return m_szLimitList.find(ch) != std::wstring::npos;
    case EDIT_LIMIT_ASCII:
        return static_cast<uint32_t>(ch) <= 127;
    default:
        return true;
    }
}

bool CEditText::IsTypable(wchar_t ch)
{
    return static_cast<uint32_t>(ch) >= 32 && ch != 127;
}

// ==================================================================== caret and selection

bool CEditText::DropSelection()
{
    if (m_nSelStart < 0 && m_nSelEnd < 0)
        return false;
    m_nSelStart = m_nSelEnd = -1;
    return true;
}

bool CEditText::SetEditPos(int nPos, bool bExtend, bool bClear)
{
    bool bChanged = false;
    if (bClear)
        bChanged = DropSelection();
    nPos = std::clamp(nPos, 0, GetCount());
    if (nPos == m_nCaret)
        return bChanged;
    if (bExtend)
    {
        if (!HasSelection())
        {
            m_nSelStart = std::min(m_nCaret, nPos);
            m_nSelEnd = std::max(m_nCaret, nPos);
        }
        else if (nPos < m_nCaret)
        {
            if (nPos >= m_nSelStart)
                m_nSelEnd = nPos;
            else
                m_nSelStart = nPos;
        }
        else
        {
            if (nPos > m_nSelEnd)
                m_nSelEnd = nPos;
            else
                m_nSelStart = nPos;
        }
        if (m_nSelStart >= m_nSelEnd)
            DropSelection();
    }
    m_nCaret = nPos;
    KeepCaretVisible();
    return true;
}

void CEditText::PlaceCaret(int nPos)
{
    m_nCaret = std::clamp(nPos, 0, GetCount());
}

bool CEditText::SelectAll()
{
    if (m_rgChars.empty())
        return DropSelection();
    const bool bChanged = m_nSelStart != 0 || m_nSelEnd != GetCount();
    m_nSelStart = 0;
    m_nSelEnd = GetCount();
    return bChanged;
}

std::wstring CEditText::GetSelectedText() const
{
    std::wstring sz;
    if (!HasSelection())
        return sz;
    for (int i = m_nSelStart; i < m_nSelEnd && i < GetCount(); i++)
        sz.push_back(m_rgChars[i].ch);
    return sz;
}

// ==================================================================== editing

bool CEditText::InsertChar(wchar_t ch, bool bRecord, bool bIgnoreMaxLen)
{
    if (!bIgnoreMaxLen && m_rgChars.size() >= m_uMaxLen)
        return false;
    EDIT_CHAR c;
    if (!MakeChar(ch, &c))
        return false;
    const int nIndex = std::clamp(m_nCaret, 0, GetCount());
    m_rgChars.insert(m_rgChars.begin() + nIndex, c);
    // The selection stays on the characters it covered: an insertion before it or at its start moves it along, one
    // inside it widens it.
    if (HasSelection())
    {
        if (nIndex <= m_nSelStart)
        {
            m_nSelStart++;
            m_nSelEnd++;
        }
        else if (nIndex < m_nSelEnd)
        {
            m_nSelEnd++;
        }
    }
    Layout(static_cast<size_t>(nIndex));
    m_nCaret = nIndex;
    SetEditPos(nIndex + 1, false, false);
    if (bRecord)
    {
        m_rgUndo.push_back(EDIT_STEP{nIndex, false, ch});
        m_rgRedo.clear();
    }
    return true;
}

bool CEditText::DeleteChar(int nIndex, bool bRecord)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return false;
    if (bRecord)
    {
        m_rgUndo.push_back(EDIT_STEP{nIndex, true, m_rgChars[nIndex].ch});
        m_rgRedo.clear();
    }
    m_rgChars.erase(m_rgChars.begin() + nIndex);
    if (HasSelection())
    {
        if (nIndex < m_nSelStart)
        {
            m_nSelStart--;
            m_nSelEnd--;
        }
        else if (nIndex < m_nSelEnd)
        {
            m_nSelEnd--;
        }
        if (m_nSelStart >= m_nSelEnd)
            DropSelection();
    }
    Layout(static_cast<size_t>(nIndex));
    // The caret keeps its index, but never beyond the end of the shorter text.
    m_nCaret = std::min(m_nCaret, GetCount());
    return true;
}

bool CEditText::RemoveSelect()
{
    if (HasSelection() && m_nSelStart >= m_nSelEnd)
        DropSelection();
    if (!HasSelection())
        return false;
    m_nSelEnd = std::min(m_nSelEnd, GetCount());
    SetEditPos(m_nSelStart, false, false);
    // Each character is its own undo step; the selection shrinks by one each time until it is gone.
    while (HasSelection())
        if (!DeleteChar(m_nSelStart, true))
            DropSelection();
    return true;
}

CEditText::TypeResult CEditText::Type(wchar_t ch)
{
    if (!IsTypable(ch))
        return TypeResult::Ignored;
    if (!PassesFilter(ch))
        return TypeResult::Refused;
    RemoveSelect();
    InsertChar(ch, true);
    return TypeResult::Accepted;
}

bool CEditText::Backspace()
{
    if (HasSelection())
        return RemoveSelect();
    const int nCaret = m_nCaret;
    if (nCaret <= 0 || !DeleteChar(nCaret - 1, true))
        return false;
    SetEditPos(nCaret - 1, false, false);
    return true;
}

bool CEditText::DeleteForward()
{
    if (HasSelection())
        return RemoveSelect();
    return DeleteChar(m_nCaret, true);
}

std::wstring CEditText::FilterForPaste(const std::wstring& szText) const
{
    std::wstring szIn;
    for (const wchar_t ch : szText)
    {
        if (szIn.size() >= m_uMaxLen)
            break;
        if (IsTypable(ch) && PassesFilter(ch))
            szIn.push_back(ch);
    }
    return szIn;
}

void CEditText::Paste(const std::wstring& szText)
{
    const std::wstring szIn = FilterForPaste(szText);
    if (szIn.empty())
        return;
    RemoveSelect();
    // Pasting stops one character short of the typing limit.
    const int64_t nLimit = static_cast<int64_t>(m_uMaxLen) - 1;
    for (const wchar_t ch : szIn)
    {
        if (GetCount() >= nLimit)
            break;
        InsertChar(ch, true);
    }
}

bool CEditText::ReplayStep(std::vector<EDIT_STEP>& rgFrom, std::vector<EDIT_STEP>& rgTo)
{
    if (rgFrom.empty())
        return false;
    const EDIT_STEP step = rgFrom.back();
    rgFrom.pop_back();
    if (!step.bDeleted)
    {
        // An insertion is taken back; a position no longer in the text deletes nothing and leaves no reverse step.
        // The reverse step keeps the character actually deleted, so it restores the text as it was.
        if (step.nPos >= 0 && step.nPos < GetCount())
        {
            const wchar_t ch = m_rgChars[step.nPos].ch;
            DeleteChar(step.nPos, false);
            rgTo.push_back(EDIT_STEP{step.nPos, true, ch});
        }
        return true;
    }
    // A deletion is taken back at its position (clamped to the text), whatever the length limit now says: the
    // character was in the text before.
    SetEditPos(step.nPos, false, false);
    const int nAt = m_nCaret;
    if (InsertChar(step.ch, false, /*bIgnoreMaxLen=*/true))
        rgTo.push_back(EDIT_STEP{nAt, false, step.ch});
    return true;
}

bool CEditText::Undo()
{
    return ReplayStep(m_rgUndo, m_rgRedo);
}

bool CEditText::Redo()
{
    return ReplayStep(m_rgRedo, m_rgUndo);
}

// ==================================================================== view

void CEditText::SetViewWidth(int nWidth)
{
    m_nViewWidth = std::max(nWidth, 0);
}

int CEditText::GetCaretTextX() const
{
    if (m_rgChars.empty())
        return 0;
    if (m_nCaret < GetCount())
        return std::max(m_rgChars[std::max(m_nCaret, 0)].x - 1, 0);
    const EDIT_CHAR& last = m_rgChars.back();
    return last.x + (last.bHasPicture ? last.nWidth + 1 : 0);
}

void CEditText::KeepCaretVisible()
{
    if (m_nViewWidth <= 0)
        return;
    const int nCaretX = GetCaretTextX();
    const int nVisible = nCaretX - m_nScrollX;
    if (nVisible < 0)
        m_nScrollX = nCaretX;
    // The view's last column is m_nViewWidth - 1: a caret at m_nViewWidth would not show.
    else if (nVisible >= m_nViewWidth)
        m_nScrollX = std::max(nCaretX - m_nViewWidth + CARET_RIGHT_ROOM, 0);
}

int CEditText::GetPosUnderPoint(int x, int y) const
{
    const int px = x + m_nScrollX;
    const int py = y;
    // Each character owns the points from the middle of the one before it to its own middle.
    int nBound = INT_MIN;
    for (int i = 0; i < GetCount(); i++)
    {
        const EDIT_CHAR& c = m_rgChars[i];
        const int nMiddle = c.x + (c.bHasPicture ? c.nWidth / 2 : 0);
        if (nBound < px && px <= nMiddle && c.y < py && py <= c.y + HIT_ROWS)
            return i;
        nBound = nMiddle;
    }
    return px > nBound ? GetCount() : -1;
}
