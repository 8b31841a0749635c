// The edit box: keys, characters and the mouse turned into edits of its text model, the clipboard and the context
// menu, the messages to its parent, and the drawing of frame, text, selection and blinking caret.
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Clipboard/Clipboard.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Text colours (skin greys): enabled and disabled.
constexpr int SKIN_TEXT = 0;
constexpr int SKIN_TEXT_DISABLED = 2;
// The smallest field a value is handed out through with a cut mark; smaller ones get what fits.
constexpr int MIN_CUT_FIELD = 3;

// A character alone, in the default face and size, bold, as a coverage mask; null when it cannot be rendered.
std::unique_ptr<CHalvicImage8> RenderGlyph(wchar_t ch)
{
    auto pImg = std::make_unique<CHalvicImage8>();
    // Each character gets a picture of its own. GlyphWidth hands the model the width of this same
    // picture, so the layout and the drawing agree.
    const wchar_t sz[2] = {ch, 0};
    if (!g_App.m_BasicRes.StringToBitmap(sz, pImg.get(), nullptr, 0, 0, nullptr, /*bBold=*/true))
        return nullptr;
    return pImg;
}
} // namespace

// The model measures characters through this callback and so needs to know nothing of pictures.
// The callback holds this object's address, so the model must not be used beyond the box's life.
CEditSprite::CEditSprite() : m_text([this](wchar_t ch, int* pnWidth) { return GlyphWidth(ch, pnWidth); })
{
    m_nIdleAlpha = IDLE_ALPHA;
    m_nHoverAlpha = HOVER_ALPHA;
    m_nAlpha = IDLE_ALPHA;
}

CEditSprite::~CEditSprite()
{
    // The drawing walks the text and looks up the pictures under this same lock.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_text.Clear();
    m_mapGlyphs.clear();
}

bool CEditSprite::Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder,
                         const wchar_t* pszText)
{
    if (!CSprite::Create(pParent, pWnd, nID, rect, nZOrder))
        return false;
    {
        // A box starts afresh: the default maximum length, no filter, no text.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // The assignment replaces the callback along with everything else, so it is handed over
        // again. This has to happen before SetText below, or the first text would be lost.
        m_text = CEditText([this](wchar_t ch, int* pnWidth) { return GlyphWidth(ch, pnWidth); });
    }
    if (pszText && !SetText(pszText, false))
        return false;
    // The context menu is made once here and refilled by OpenMenu. If it cannot be made, the whole
    // Create reports failure.
    return m_menu.Create(nullptr, GetTopWnd(), 0, wxRect(0, 0, 100, 100), MENU_Z_ORDER);
}

// ==================================================================== pictures of the characters

bool CEditSprite::GlyphWidth(wchar_t ch, int* pnWidth)
{
    // The model calls this in the middle of an edit, when the editing method already holds the
    // lock. That works only because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    auto it = m_mapGlyphs.find(ch);
    if (it == m_mapGlyphs.end())
    {
        // Characters arrive here already rendered (PrepareGlyphs); this is the fall-back for any that did not.
        auto pImg = RenderGlyph(ch);
        // On failure the width is left unset and nothing is stored, so a later request tries to
        // render the character again.
        if (!pImg)
            return false;
        it = m_mapGlyphs.emplace(ch, std::move(pImg)).first;
    }
    *pnWidth = static_cast<int>(it->second->m_nWidth);
    return true;
}

void CEditSprite::PrepareGlyphs(const std::wstring& szText)
{
    // Works in three stages: collect the missing characters under the lock, render them without
    // it, then store each under a short lock of its own. Callers must not hold the lock
    // themselves, as the drawing would then wait for the rendering after all.
    std::vector<wchar_t> rgMissing;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        for (const wchar_t ch : szText)
            if (ch != L'\r' && ch != L'\n' && !m_mapGlyphs.count(ch))
                rgMissing.push_back(ch);
    }
    // unique removes only neighbours that are equal, so the list is sorted first: "hello" becomes
    // e, h, l, l, o and the l is rendered once.
    std::sort(rgMissing.begin(), rgMissing.end());
    rgMissing.erase(std::unique(rgMissing.begin(), rgMissing.end()), rgMissing.end());
    // Rendering takes the text backend's lock; the drawing need not wait for it.
    for (const wchar_t ch : rgMissing)
    {
        auto pImg = RenderGlyph(ch);
        if (!pImg)
            continue; // the model asks again and fails that character
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // emplace keeps an entry that is already there. If the character was stored while this one
        // was being rendered, the first picture stays and this one is dropped.
        m_mapGlyphs.emplace(ch, std::move(pImg));
    }
}

CEditText& CEditSprite::Model()
{
    // Hands the model the present width of the text area before it edits or looks up a point,
    // since the box may have been resized since the last call. The callers hold the lock while
    // they use the returned reference; code that needs no width reads m_text directly.
    m_text.SetViewWidth(GetTextArea().width);
    return m_text;
}

wxRect CEditSprite::GetTextArea() const
{
    // A box smaller than its margins gets an empty text area, not a negative one.
    return wxRect(MARGIN_X, MARGIN_Y, std::max(m_rectInParent.width - 2 * MARGIN_X, 0),
                  std::max(m_rectInParent.height - 2 * MARGIN_Y, 0));
}

// ==================================================================== setters

bool CEditSprite::SetText(const wchar_t* pszText, bool bSelectAll)
{
    const std::wstring szText = pszText ? pszText : L"";
    // The limit is read under a short lock of its own, because PrepareGlyphs has to run unlocked.
    // With a limit of 4, "abcdef" has the pictures for "abcd.." prepared.
    uint32_t uMaxLen;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        uMaxLen = m_text.GetMaxLen();
    }
    // Only what the box keeps of the text is rendered: at most the maximum length and the cut mark.
    PrepareGlyphs(szText.substr(0, uMaxLen) + L"..");
    bool bDone;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        bDone = Model().SetText(szText, bSelectAll);
    }
    // Repaints whatever the result was. NotifyChanged is left out on purpose of this path: text
    // set by the program, through SetValue too, sends the parent no message.
    Changed();
    return bDone;
}

std::wstring CEditSprite::GetString()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    return m_text.GetString();
}

void CEditSprite::SetMaxLen(uint32_t uMaxLen)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_text.SetMaxLen(uMaxLen);
}

void CEditSprite::SetCharLimit(int nMode, const wchar_t* pszList)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_text.SetCharLimit(nMode, pszList);
}

void CEditSprite::GetValueString(wchar_t* pszBuffer, int nLength, int /*nOption*/)
{
    // Without a buffer, or without room for even a terminator, nothing is written.
    if (!pszBuffer || nLength < 1)
        return;
    // GetString returns a copy made under the lock, so the writing below works on text that can no
    // longer change.
    const std::wstring sz = GetString();
    if (nLength < MIN_CUT_FIELD)
        PutValueString(pszBuffer, nLength, sz.c_str());
    else
        sscpy(pszBuffer, nLength, sz.c_str());
}

void CEditSprite::SetValue(const wchar_t* pszText)
{
    SetText(pszText, false);
}

void CEditSprite::Free(bool bAll)
{
    {
        // The lock is given up before the menu and the base class are freed. A drawing that comes
        // in between finds no characters and no pictures.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_text.Clear();
        m_mapGlyphs.clear();
    }
    // With bAll false the menu object is kept, so the box can still open it.
    if (bAll)
        m_menu.Free(true);
    CMoveOverSprite::Free(bAll);
}

// ==================================================================== telling

void CEditSprite::RefreshFocus()
{
    // The answer is kept in a flag so that the drawing need not ask the window. It is renewed by
    // each Changed, and ProcessMessage calls that when the focus moves.
    m_bHasFocus = m_pTopWnd && m_pTopWnd->GetFocus() == this;
}

void CEditSprite::Changed()
{
    RefreshFocus();
    // Restarting the blink count here puts the caret at the start of a visible phase, so it shows
    // at once after an edit or a move.
    if (m_pTopWnd)
        m_uBlinkOrigin = m_pTopWnd->Now();
    SetRedrawFlag();
}

void CEditSprite::NotifyChanged()
{
    // The count is read under the lock and the message posted after it is released, so the parent
    // is never called with the lock held.
    int nCount;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        nCount = m_text.GetCount();
    }
    PostToParent(MSG_EDIT_CHANGED, static_cast<unsigned long long>(nCount), 0);
}

// ==================================================================== editing commands

void CEditSprite::TypeChar(wchar_t ch)
{
    // The picture is made before the lock is taken, so that the model finds the width ready when
    // it lays the character out.
    PrepareGlyphs(std::wstring(1, ch));
    CEditText::TypeResult result;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        result = Model().Type(ch);
    }
    if (result != CEditText::TypeResult::Accepted)
        return;
    Changed();
    // Told also when the length limit kept the character out: the user typed something the filter accepts.
    NotifyChanged();
}

void CEditSprite::Copy()
{
    // The selection is copied out first, so the drawing does not wait for the system clipboard.
    std::wstring sz;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        sz = m_text.GetSelectedText();
    }
    // With nothing selected the clipboard keeps what it had.
    if (!sz.empty())
        CClipboard::SetContent(wxString(sz));
}

void CEditSprite::Cut()
{
    // Must come first, since RemoveSelect takes away the text that Copy reads.
    Copy();
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        Model().RemoveSelect();
    }
    Changed();
    NotifyChanged();
}

void CEditSprite::Paste()
{
    // Clipboard text can be long and hold characters the box refuses. It is filtered first, so
    // pictures are rendered only for what passes, and the lock is released around that rendering.
    std::wstring sz = CClipboard::GetTextContent().ToStdWstring();
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        sz = m_text.FilterForPaste(sz);
    }
    PrepareGlyphs(sz);
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        Model().Paste(sz);
    }
    Changed();
    NotifyChanged();
}

void CEditSprite::Undo()
{
    bool bStep;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        bStep = Model().Undo();
    }
    // With no step to take back, neither the caret's blink is restarted nor the parent told.
    if (!bStep)
        return;
    Changed();
    NotifyChanged();
}

void CEditSprite::Redo()
{
    bool bStep;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        bStep = Model().Redo();
    }
    if (!bStep)
        return;
    Changed();
    NotifyChanged();
}

void CEditSprite::SelectAll()
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_text.SelectAll();
    }
    // The text is the same as before, so a redraw is enough: no message, and the caret blinks on
    // undisturbed.
    SetRedrawFlag();
}

void CEditSprite::Reset()
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // Selecting and removing happen under one lock, so the drawing cannot show the whole text
        // selected in between.
        CEditText& text = Model();
        text.SelectAll();
        text.RemoveSelect();
    }
    Changed();
    NotifyChanged();
}

// ==================================================================== keys

void CEditSprite::OnChar(wxKeyEvent& evt)
{
    const int nCode = evt.GetKeyCode();
    // Backspace, Delete and Tab come as key-downs; codes from WXK_START on are keys that type nothing.
    if (nCode == WXK_BACK || nCode == WXK_DELETE || nCode == WXK_TAB || nCode >= WXK_START)
        return;
    // Characters beyond Latin-1 (an input method's committed text among them) come with no key code.
    const wchar_t ch = nCode == WXK_NONE ? static_cast<wchar_t>(evt.GetUnicodeKey()) : static_cast<wchar_t>(nCode);
    // Codes below 32 are control characters such as Return (13) and Escape (27). An event with
    // neither a key code nor a character gives 0 and ends here too.
    if (static_cast<uint32_t>(ch) < 32 || !IsEnable())
        return;
    // Command with a letter is a shortcut, handled with its key-down; it types nothing.
    if (evt.CmdDown())
        return;
    TypeChar(ch);
}

void CEditSprite::OnKeyDown(wxKeyEvent& evt)
{
    const int nKey = evt.GetKeyCode();
    // The parent is known only as a CSprite; the class bit tells that it is a message sprite and
    // makes the cast valid. Any other parent hears nothing, and the key is used up either way.
    if (nKey == WXK_RETURN || nKey == WXK_NUMPAD_ENTER)
    {
        // The parent decides what Return means (a dialog answers OK), even for a disabled box.
        if (m_pParent && (m_pParent->m_nClassID & SPRITE_KIND_MESSAGE))
            static_cast<CMessageSprite*>(m_pParent)->OnKeyDown(evt);
        return;
    }
    if (!IsEnable())
        return;
    // Key-down events report letters as capitals whether or not Shift is held, so 'A' matches
    // both. With Alt held as well it is no shortcut, and a letter then ends in the default case
    // further down.
    if (evt.CmdDown() && !evt.AltDown())
    {
        switch (nKey)
        {
        case 'A': SelectAll(); break;
        case 'C': Copy(); break;
        case 'X': Cut(); break;
        case 'V': Paste(); break;
        case 'Z': Undo(); break;
        case 'Y': Redo(); break;
        default: break;
        }
        // Command with any other key stops here as well, so Command with an arrow or Backspace
        // does not edit.
        return;
    }
    const bool bShift = evt.ShiftDown();
    // The two results are only noted under the lock and acted on after it, as Changed and
    // NotifyChanged should run without it.
    bool bRemoved = false;
    bool bMoved = false;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        CEditText& text = Model();
        switch (nKey)
        {
        case WXK_BACK: bRemoved = text.Backspace(); break;
        case WXK_DELETE: bRemoved = text.DeleteForward(); break;
        // Shift passes the same pair of flags as dragging the mouse does, so these keys stretch
        // the selection; without Shift both flags are turned round.
        case WXK_HOME: bMoved = text.SetEditPos(0, bShift, !bShift); break;
        case WXK_END: bMoved = text.SetEditPos(text.GetCount(), bShift, !bShift); break;
        case WXK_LEFT: bMoved = text.SetEditPos(text.GetCaret() - 1, bShift, !bShift); break;
        case WXK_RIGHT: bMoved = text.SetEditPos(text.GetCaret() + 1, bShift, !bShift); break;
        // Leaves the method, not just the switch; the guard releases the lock on the way out, and
        // the box is not repainted.
        default: return;
        }
    }
    // A caret move only repaints. The parent hears of removals alone, because its message is about
    // the text.
    if (bRemoved || bMoved)
        Changed();
    if (bRemoved)
        NotifyChanged();
}

// ==================================================================== mouse

void CEditSprite::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    if (m_bMouseSelecting)
    {
        // The release may have happened where the box did not see it. The button state of the next
        // move shows that, and the selecting stops instead of following a pointer with no button
        // down.
        if (!evt.LeftIsDown())
        {
            m_bMouseSelecting = false;
            return;
        }
        {
            std::lock_guard<std::recursive_mutex> own(m_csLock);
            const wxRect rc = GetTextArea();
            // The model counts from the corner of the text area, the mouse from that of the box. A
            // negative answer is taken as position 0 here, whereas a press ignores it.
            const int nPos = Model().GetPosUnderPoint(pt.x - rc.x, pt.y - rc.y);
            if (!m_text.SetEditPos(std::max(nPos, 0), true, false))
                return;
        }
        Changed();
        return;
    }
    OnSetCursor(pt);
    CMoveOverSprite::OnMouseMove(pt, evt);
}

void CEditSprite::OnLButtonDown(wxPoint pt, wxMouseEvent& /*evt*/)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        const wxRect rc = GetTextArea();
        const int nPos = Model().GetPosUnderPoint(pt.x - rc.x, pt.y - rc.y);
        // Returns before m_bMouseSelecting is set, so a press that hits no position starts no
        // selection and leaves the old one alone.
        if (nPos < 0)
            return;
        // A press starts a new selection: the old one would otherwise be stretched from wherever it was.
        m_text.DropSelection();
        m_text.PlaceCaret(nPos);
        // OnLButtonUp compares the release with this position to tell a click from a drag.
        m_nMouseAnchor = nPos;
    }
    m_bMouseSelecting = true;
    Changed();
}

void CEditSprite::OnLButtonUp(wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (!m_bMouseSelecting)
        return;
    m_bMouseSelecting = false;
    bool bDropped = false;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        const wxRect rc = GetTextArea();
        // A release at the position of the press counts as a click and leaves no selection:
        // dragging from 3 to 7 and back to 3 ends with nothing selected.
        if (Model().GetPosUnderPoint(pt.x - rc.x, pt.y - rc.y) == m_nMouseAnchor)
            bDropped = m_text.DropSelection();
    }
    if (bDropped)
        SetRedrawFlag();
}

void CEditSprite::OnLButtonDbClk(wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    // A double click takes the whole text, not one word.
    SelectAll();
}

void CEditSprite::OnLossMouseCapture()
{
    // Without the capture the release may never arrive, so the selecting ends here. What was
    // selected so far stays.
    m_bMouseSelecting = false;
    CMoveOverSprite::OnLossMouseCapture();
}

bool CEditSprite::OnSetCursor(wxPoint pt)
{
    if (m_pTopWnd)
        m_pTopWnd->SetStandardCursor(IsEnable() && GetTextArea().Contains(pt) ? wxCURSOR_IBEAM : wxCURSOR_ARROW);
    return true;
}

// ==================================================================== context menu

void CEditSprite::OnRButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    // The frame around the text opens no menu; a press there is the base class's.
    if (!GetTextArea().Contains(pt))
    {
        CMoveOverSprite::OnRButtonDown(pt, evt);
        return;
    }
    OpenMenu(pt);
}

void CEditSprite::OpenMenu(wxPoint pt)
{
    if (!m_pTopWnd)
        return;
    // All three states are read under one lock, so the menu's items describe the same moment.
    bool bSelection, bUndo, bRedo;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        bSelection = m_text.HasSelection();
        bUndo = !m_text.GetUndoSteps().empty();
        bRedo = !m_text.GetRedoSteps().empty();
    }
    const bool bEnabled = IsEnable();
    // Makes this box the one the menu's commands come back to, as MSG_MENU_COMMAND in
    // ProcessMessage.
    m_menu.SetOwner(this);
    // The one menu object is filled again at each opening, so the items of the last time have to
    // go first.
    m_menu.Free(false);
    // An item whose picture is missing is still offered, without it.
    auto add = [this](const wchar_t* pszKey, uint32_t nID, const wchar_t* pszLabel, const wchar_t* pszIcon,
                      wchar_t chLetter, bool bEnable) {
        // A letter of 0 means the command has no shortcut, and the item gets an empty end text.
        const std::wstring szEnd = chLetter ? CSMenu::GetTempEndString("Command", chLetter) : std::wstring();
        if (!m_menu.AddMenuItem(pszKey, nID, pszLabel, pszIcon, szEnd.c_str(), nullptr, MENU_ITEM_NORMAL))
            m_menu.AddMenuItemI(pszKey, nID, pszLabel, nullptr, szEnd.c_str(), nullptr, MENU_ITEM_NORMAL);
        m_menu.EnableItem(nID, bEnable);
    };
    auto separator = [this] { m_menu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_NORMAL); };
    // Copying depends only on a selection and selecting everything on nothing, so both work in a
    // disabled box. The commands that change the text need an enabled one, and undo and redo also
    // a step to take.
    add(L"C", CMD_COPY, Str("Copy"), L"menucopy.png", L'C', bSelection);
    add(L"T", CMD_CUT, Str("Cut"), L"menucut.png", L'X', bEnabled);
    add(L"P", CMD_PASTE, Str("Paste"), L"menupaste.png", L'V', bEnabled);
    separator();
    add(L"U", CMD_UNDO, Str("Undo"), L"menuundo.png", L'Z', bEnabled && bUndo);
    add(L"R", CMD_REDO, Str("Redo"), L"menuredo.png", L'Y', bEnabled && bRedo);
    separator();
    add(nullptr, CMD_SELECT_ALL, Str("SelectAll"), nullptr, L'A', true);
    add(nullptr, CMD_RESET, Str("EditReset"), nullptr, 0, bEnabled);
    PopupMenu(m_pTopWnd, &m_menu, ClientToTop(pt), /*bDown=*/true, /*bRight=*/true, this);
}

bool CEditSprite::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // Renews the focus flag that the caret depends on. The message is not used up: it fails the
    // next test too and goes on to the base class.
    if (pMes && pMes->nMessage == MSG_FOCUS_CHANGED)
        Changed();
    if (!pMes || pMes->nMessage != MSG_MENU_COMMAND)
        return CMoveOverSprite::ProcessMessage(pMes);
    switch (pMes->wParam)
    {
    case CMD_COPY: Copy(); break;
    case CMD_CUT: Cut(); break;
    case CMD_PASTE: Paste(); break;
    case CMD_UNDO: Undo(); break;
    case CMD_REDO: Redo(); break;
    case CMD_SELECT_ALL: SelectAll(); break;
    case CMD_RESET: Reset(); break;
    default: break;
    }
    // Gives the box the focus back after the menu, so the user can go on typing.
    if (m_pTopWnd)
        m_pTopWnd->Focus(this, false);
    CMoveOverSprite::ProcessMessage(pMes);
    return true;
}

// ==================================================================== drawing

bool CEditSprite::RenderBaseLayer(unsigned int now)
{
    const bool bFaded = CMoveOverSprite::RenderBaseLayer(now);
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    const bool bEnabled = IsEnable();
    // The caret shows in the even phases counted from its last move, so it stands still while the user types.
    // A full repaint (time 0) keeps what the last frame showed.
    if (now != 0)
    {
        // Within the first BLINK_MS after a change the phase is 0 and the caret shows, in the next
        // one it is 1 and the caret is hidden, and so on.
        const uint32_t uPhase = (now - m_uBlinkOrigin) / BLINK_MS;
        const bool bShow = m_bHasFocus && bEnabled && uPhase % 2 == 0;
        // A redraw is asked for only when the caret turns on or off, not on every frame.
        if (bShow != m_bCaretShown)
        {
            m_bCaretShown = bShow;
            SetRedrawFlag();
        }
    }
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return bFaded;
    CBasicImageResource& res = g_App.m_BasicRes;
    // The frame goes on first and the text and caret over it.
    if (!res.ExpandImage(&m_bmpCavas, &res.m_imgRoundFrame, 0, 0))
        return false;
    const wxRect rcText = GetTextArea();
    const CPixel8 clrText = g_App.m_Skin.m_rgSkinColor[bEnabled ? SKIN_TEXT : SKIN_TEXT_DISABLED];
    PaintText(rcText, clrText);
    // The enabled state is tested again because a full repaint skips the phase test above: the
    // flag may still be set from before the box was disabled.
    if (m_bCaretShown && bEnabled)
        PaintCaret(rcText, clrText);
    UpdateRectangle(wxRect(), true);
    return true;
}

void CEditSprite::PaintText(const wxRect& rcText, CPixel8 clrText)
{
    // Runs under the lock that RenderBaseLayer holds, as it uses the characters and the pictures
    // by reference.
    const int nScrollX = m_text.GetScrollX();
    // The selection's boxes stop short of the text area's last column and row.
    const wxRect rcSelClip(rcText.x, rcText.y, std::max(rcText.width - 1, 0), std::max(rcText.height - 1, 0));
    const CPixel8 clrSelection = g_App.m_Skin.m_clrHighlight;
    const std::vector<EDIT_CHAR>& rgChars = m_text.GetChars();
    for (size_t i = 0; i < rgChars.size(); i++)
    {
        const EDIT_CHAR& c = rgChars[i];
        if (!c.bHasPicture)
            continue;
        // Character positions count from the start of the text: one at 50 with the text scrolled
        // by 30 is drawn 20 pixels inside the area.
        const int x = rcText.x + c.x - nScrollX;
        if (x >= rcText.x + rcText.width)
            break; // the rest lies beyond the right edge
        // Wholly scrolled out at the left; later characters may still be visible, so the loop goes
        // on.
        if (x + c.nWidth < rcText.x)
            continue;
        // A character without a stored picture is left blank. Nothing is rendered here, where it
        // would hold up the drawing.
        auto it = m_mapGlyphs.find(c.ch);
        if (it == m_mapGlyphs.end())
            continue;
        const CHalvicImage8& glyph = *it->second;
        const int y = rcText.y + c.y;
        if (m_text.IsSelected(static_cast<int>(i)))
        {
            // The box is one pixel wider than its character, so that neighbouring boxes join into
            // one band. It is filled before the character, which would otherwise be covered.
            wxRect rcBox(x, y, c.nWidth + 1, static_cast<int>(glyph.m_nHeight));
            rcBox.Intersect(rcSelClip);
            if (!rcBox.IsEmpty())
                CBasicImageResource::FillSolidRect(&m_bmpCavas, rcBox, clrSelection, 255);
        }
        // Passing the text area as the clip cuts characters that are only partly inside it.
        CBasicImageResource::BlendText(&m_bmpCavas, &glyph, x, y, clrText, rcText);
    }
}

void CEditSprite::PaintCaret(const wxRect& rcText, CPixel8 clrText)
{
    const int x = rcText.x + m_text.GetCaretTextX() - m_text.GetScrollX();
    // With a text area from 4, 100 wide, the caret is drawn from 4 to 103. Scrolled out of that,
    // it is left out rather than moved to the edge.
    if (x < rcText.x || x > rcText.x + rcText.width - 1)
        return;
    const int nCaret = m_text.GetCaret();
    const std::vector<EDIT_CHAR>& rgChars = m_text.GetChars();
    // The caret may stand behind the last character, where there is no entry: in "abc" position 3
    // uses the row of index 2. Empty text is handled apart, since size() - 1 would wrap round to a
    // huge number.
    const int nCharY = rgChars.empty() ? 0 : rgChars[std::clamp<size_t>(nCaret, 0, rgChars.size() - 1)].y;
    const int nTop = rcText.y + nCharY;
    for (int r = 0; r < CARET_HEIGHT; r++)
    {
        const int y = nTop + r;
        // Rows outside the text area are skipped, and its last row too, as with the selection's
        // boxes.
        if (y >= rcText.y && y < rcText.y + rcText.height - 1)
            m_bmpCavas.PutPixelSafe(x, y, clrText);
    }
}
