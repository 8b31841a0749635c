// The headless test window: resources, clock, message tap, synthetic input and scripted modal loops.
#include "Tests/Support/SpriteHarness.h"

#include <cwctype>
#include <utility>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/MessageSprite.h"

// Stands in for the user and the event loop. Input given in a sprite's coordinates is turned into
// a canvas point, then a window point, and handed to the core's own event handlers; the messages
// they post are recorded by the tap and wait until Pump or a modal loop delivers them. RunModal
// queues a script and starts the dialog, whose run calls back into RunModalLoop, which takes the
// front script and alternates deliveries, frames and steps. Nested loops share the script queue,
// the modal stack, the driver's clock and the abandoned mark.
CSpriteHarness::CSpriteHarness(int nWidth, int nHeight, SpriteText text) : m_driver(*this)
{
    const bool bResources = TestResources::Init(text);
    OnActivate(true);
    SetFrameHost(&m_host);
    // Without resources the window sprites are not attempted.
    m_bReady = bResources && CreateWindowSprites();
    // The size is set first in the expression, so it is applied even when an earlier part failed.
    m_bReady = SetClientSize(nWidth, nHeight) && m_bReady;
    EXPECT_TRUE(m_bReady) << "the harness window could not be made";
}

CSpriteHarness::~CSpriteHarness()
{
    // Silent when the test has failed already, since an early exit can itself leave scripts
    // unused.
    if (!m_lstScripts.empty() && !::testing::Test::HasFailure())
        ADD_FAILURE() << m_lstScripts.size() << " modal script(s) were given but no modal loop took them";
}

// ==================================================================== rendering

std::unique_ptr<CHalvicImage8> CSpriteHarness::RenderNow(CSprite& sprite, CPixel8 background)
{
    auto pImage = std::make_unique<CHalvicImage8>();
    // The time is passed in as 0 and the harness's driver is not used, so its clock stays where it
    // is.
    if (!CFrameDriver::RenderSprite(sprite, /*now=*/0, pImage.get(), background))
        return nullptr;
    return pImage;
}

std::unique_ptr<CHalvicImage8> CSpriteHarness::RenderFrame()
{
    // The frame comes before the picture is read, so changes made just before the call are in it.
    // Each call therefore also moves animations and timers on.
    m_driver.Step();
    auto pImage = std::make_unique<CHalvicImage8>();
    if (!m_driver.Canvas(pImage.get()))
        return nullptr;
    return pImage;
}

std::string CSpriteHarness::WritePng(const CHalvicImage8& image, const std::string& szName)
{
    return CFrameDriver::WritePng(image, szName);
}

// ==================================================================== messages

void CSpriteHarness::AnnounceMessage(const SPRITE_MES* p)
{
    if (p)
    {
        // The fields the poster wrote, read one by one: the delivery mark belongs to the main thread, which may
        // already be delivering this record.
        SPRITE_MES copy;
        copy.pFrom = p->pFrom;
        copy.pTo = p->pTo;
        copy.nMessage = p->nMessage;
        copy.wParam = p->wParam;
        copy.lParam = p->lParam;
        copy.nToID = p->nToID;
        copy.nSerial = p->nSerial;
        // The tap gets a local copy, so its entry does not depend on the posted record. The sprite
        // pointers in it are plain addresses: compare them, but do not follow them once a sprite
        // may be gone.
        m_tap.Record(copy);
    }
    CWindowSpriteCore::AnnounceMessage(p);
}

int CSpriteHarness::Pump()
{
    int nBatches = 0;
    // Handlers may post again, so the count is asked anew after each batch. A result equal to the
    // limit can mean messages are still waiting. Unlike in a modal loop, no frame passes here.
    while (nBatches < MAX_BATCHES_PER_FRAME && GetPendingMessageCount() > 0)
    {
        DeliverPendingMessages();
        ++nBatches;
    }
    return nBatches;
}

// ==================================================================== input

wxPoint CSpriteHarness::CanvasPoint(const CSprite& sprite, wxPoint pt)
{
    return sprite.ClientToTop(pt);
}

// The root itself is not tested. A child's whole subtree is searched before its next sibling: with
// id 9 both inside the first child and as the second child, the inner one is found.
CSprite* CSpriteHarness::FindControl(const CSprite& root, unsigned int nID)
{
    for (CSprite* pChild : root.m_rgpChilds)
    {
        if (!pChild)
            continue;
        if (pChild->m_nID == nID)
            return pChild;
        if (CSprite* pFound = FindControl(*pChild, nID))
            return pFound;
    }
    return nullptr;
}

void CSpriteHarness::SendMouse(wxEventType type, wxPoint ptCanvas, int nMods, bool bLeftDown, bool bRightDown)
{
    const wxPoint ptWindow = iCT(ptCanvas);
    wxMouseEvent evt(type);
    evt.m_x = ptWindow.x;
    evt.m_y = ptWindow.y;
    // The flags give the button state once the event has happened: set for a press or a drag,
    // clear for a release.
    evt.m_leftDown = bLeftDown;
    evt.m_rightDown = bRightDown;
    evt.m_shiftDown = (nMods & wxMOD_SHIFT) != 0;
    evt.m_altDown = (nMods & wxMOD_ALT) != 0;
    evt.m_controlDown = (nMods & wxMOD_CONTROL) != 0;
    if (type == wxEVT_LEFT_DCLICK)
        evt.m_clickCount = 2;
    // Set before the event goes in, so a handler that asks the window for the mouse finds the
    // event's own point.
    SetMousePosition(ptWindow);
    SortChildByZOrder(); // the window's order as after its next frame: sprites just added take part
    OnMouseEvent(evt);
}

void CSpriteHarness::MouseMove(CSprite& sprite, wxPoint pt, int nMods)
{
    SendMouse(wxEVT_MOTION, CanvasPoint(sprite, pt), nMods, false, false);
}

void CSpriteHarness::LeftDrag(CSprite& sprite, wxPoint pt, int nMods)
{
    SendMouse(wxEVT_MOTION, CanvasPoint(sprite, pt), nMods, true, false);
}

void CSpriteHarness::LeftDown(CSprite& sprite, wxPoint pt, int nMods)
{
    SendMouse(wxEVT_LEFT_DOWN, CanvasPoint(sprite, pt), nMods, true, false);
}

void CSpriteHarness::LeftUp(CSprite& sprite, wxPoint pt, int nMods)
{
    SendMouse(wxEVT_LEFT_UP, CanvasPoint(sprite, pt), nMods, false, false);
}

void CSpriteHarness::RightDown(CSprite& sprite, wxPoint pt, int nMods)
{
    SendMouse(wxEVT_RIGHT_DOWN, CanvasPoint(sprite, pt), nMods, false, true);
}

void CSpriteHarness::RightUp(CSprite& sprite, wxPoint pt, int nMods)
{
    SendMouse(wxEVT_RIGHT_UP, CanvasPoint(sprite, pt), nMods, false, false);
}

void CSpriteHarness::Click(CSprite& sprite, wxPoint pt, int nMods)
{
    // Resolve the point once: the press may move or hide the sprite.
    const wxPoint ptCanvas = CanvasPoint(sprite, pt);
    SendMouse(wxEVT_MOTION, ptCanvas, nMods, false, false);
    SendMouse(wxEVT_LEFT_DOWN, ptCanvas, nMods, true, false);
    SendMouse(wxEVT_LEFT_UP, ptCanvas, nMods, false, false);
}

void CSpriteHarness::Click(CSprite& sprite)
{
    const wxRect& r = sprite.m_rectInParent;
    // Only the size is used, as the point is relative to the sprite: 80 by 24 gives (40, 12), and
    // odd sizes round down.
    Click(sprite, wxPoint(r.width / 2, r.height / 2));
}

void CSpriteHarness::DoubleClick(CSprite& sprite, wxPoint pt)
{
    const wxPoint ptCanvas = CanvasPoint(sprite, pt);
    SendMouse(wxEVT_MOTION, ptCanvas, wxMOD_NONE, false, false);
    SendMouse(wxEVT_LEFT_DOWN, ptCanvas, wxMOD_NONE, true, false);
    SendMouse(wxEVT_LEFT_UP, ptCanvas, wxMOD_NONE, false, false);
    // The second press arrives as a double click in place of a plain press, and its release
    // follows as usual.
    SendMouse(wxEVT_LEFT_DCLICK, ptCanvas, wxMOD_NONE, true, false);
    SendMouse(wxEVT_LEFT_UP, ptCanvas, wxMOD_NONE, false, false);
}

void CSpriteHarness::Wheel(CSprite& sprite, wxPoint pt, int nRotation, int nMods)
{
    const wxPoint ptWindow = iCT(CanvasPoint(sprite, pt));
    wxMouseEvent evt(wxEVT_MOUSEWHEEL);
    evt.m_x = ptWindow.x;
    evt.m_y = ptWindow.y;
    evt.m_wheelRotation = nRotation;
    // One notch is 120, so a rotation of 240 is two notches and -120 is one towards the user.
    evt.m_wheelDelta = 120;
    evt.m_linesPerAction = 3;
    evt.m_shiftDown = (nMods & wxMOD_SHIFT) != 0;
    evt.m_altDown = (nMods & wxMOD_ALT) != 0;
    evt.m_controlDown = (nMods & wxMOD_CONTROL) != 0;
    SetMousePosition(ptWindow);
    SortChildByZOrder();
    OnMouseWheel(evt);
}

wxKeyEvent CSpriteHarness::MakeKey(wxEventType type, int nKeyCode, bool bShift, bool bAlt, bool bCtrl) const
{
    wxKeyEvent evt(type);
    evt.m_keyCode = nKeyCode;
    // Codes from WXK_START up are keys without a character, such as the arrows, so they carry no
    // Unicode key.
    evt.m_uniChar = nKeyCode >= 0 && nKeyCode < WXK_START ? static_cast<wxChar>(nKeyCode) : static_cast<wxChar>(WXK_NONE);
    evt.m_shiftDown = bShift;
    evt.m_altDown = bAlt;
    evt.m_controlDown = bCtrl;
    return evt;
}

// Does not move the clock. Two presses in a row share one render time, and the window's duplicate
// filter may drop the second; use Key or advance the driver between them.
void CSpriteHarness::KeyDown(int nKeyCode, bool bShift, bool bAlt, bool bCtrl)
{
    wxKeyEvent evt = MakeKey(wxEVT_KEY_DOWN, nKeyCode, bShift, bAlt, bCtrl);
    OnKeyDown(evt);
}

void CSpriteHarness::KeyUp(int nKeyCode, bool bShift, bool bAlt, bool bCtrl)
{
    wxKeyEvent evt = MakeKey(wxEVT_KEY_UP, nKeyCode, bShift, bAlt, bCtrl);
    OnKeyUp(evt);
}

void CSpriteHarness::Char(wchar_t ch, bool bShift, bool bAlt, bool bCtrl)
{
    // As the window library reports a character: a Latin-1 one with its code as the key code too, any other (an input
    // method's committed text among them) with no key code, only as the Unicode key.
    const int nKeyCode = static_cast<uint32_t>(ch) < 256 ? static_cast<int>(ch) : WXK_NONE;
    wxKeyEvent evt = MakeKey(wxEVT_CHAR, nKeyCode, bShift, bAlt, bCtrl);
    // Overwrites what MakeKey derived from the key code, which would be empty for a character
    // beyond Latin-1. For example, code 233 has key code 233, while code 937 has none and is known
    // only by this field.
    evt.m_uniChar = ch;
    OnChar(evt);
}

void CSpriteHarness::Key(int nKeyCode, bool bShift, bool bAlt, bool bCtrl)
{
    KeyDown(nKeyCode, bShift, bAlt, bCtrl);
    // The character the window library would report after the key-down: a letter in its case (Ctrl+letter as the
    // control character 1..26), other printable keys as they are, and the editing keys that type a code.
    const bool bLetter = nKeyCode >= 'A' && nKeyCode <= 'Z';
    const bool bTypes = (nKeyCode >= ' ' && nKeyCode <= '~') || nKeyCode == WXK_RETURN || nKeyCode == WXK_ESCAPE ||
                        nKeyCode == WXK_BACK || nKeyCode == WXK_TAB || nKeyCode == WXK_DELETE;
    // The order of the cases matters. Ctrl wins over Shift, so Ctrl+Shift+A still types 1; plain A
    // types 'a'; Shift+A falls through to the last case and types 'A'. No keyboard layout is
    // applied, so Shift+1 types '1', and a function key types nothing.
    if (bLetter && bCtrl)
        Char(static_cast<wchar_t>(nKeyCode - 'A' + 1), bShift, bAlt, bCtrl);
    else if (bLetter && !bShift)
        Char(static_cast<wchar_t>(nKeyCode - 'A' + 'a'), bShift, bAlt, bCtrl);
    else if (bTypes)
        Char(static_cast<wchar_t>(nKeyCode), bShift, bAlt, bCtrl);
    KeyUp(nKeyCode, bShift, bAlt, bCtrl);
    m_driver.Advance(KEYSTROKE_MS);
}

void CSpriteHarness::Type(const std::wstring& szText)
{
    for (const wchar_t ch : szText)
    {
        const bool bUpper = ch >= L'A' && ch <= L'Z';
        const bool bLower = ch >= L'a' && ch <= L'z';
        // Both 'b' and 'B' give key code 66, and only the capital has Shift; '1' gives 49, and
        // characters from 0x80 up have no key code. A line feed goes in as code 10, not as Enter,
        // so use Key for that.
        const int nKeyCode = bLower ? ch - L'a' + 'A' : (ch < 0x80 ? static_cast<int>(ch) : WXK_NONE);
        KeyDown(nKeyCode, bUpper, false, false);
        Char(ch, bUpper, false, false);
        KeyUp(nKeyCode, bUpper, false, false);
        m_driver.Advance(KEYSTROKE_MS);
    }
}

void CSpriteHarness::CommitText(const std::wstring& szText)
{
    for (const wchar_t ch : szText)
        Char(ch);
    // Once for the whole text, however long, and even when it is empty.
    m_driver.Advance(KEYSTROKE_MS);
}

// ==================================================================== modal loops

uint64_t CSpriteHarness::QueueScript(CModalScript script, bool bFirst)
{
    // The ticket names the script wherever it stands in the queue, so RunModal can find its own
    // later.
    const uint64_t nTicket = m_nNextTicket++;
    // RunModal's script goes to the front, ahead of scripts already waiting from ExpectModal,
    // because its dialog is the next to start a loop.
    if (bFirst)
        m_lstScripts.push_front(QUEUED_SCRIPT{nTicket, std::move(script)});
    else
        m_lstScripts.push_back(QUEUED_SCRIPT{nTicket, std::move(script)});
    return nTicket;
}

void CSpriteHarness::DropScript(uint64_t nTicket)
{
    // Finding nothing is the usual case: the loop has taken the script and its ticket is gone with
    // it.
    for (auto it = m_lstScripts.begin(); it != m_lstScripts.end(); ++it)
        if (it->nTicket == nTicket)
        {
            m_lstScripts.erase(it);
            return;
        }
}

bool CSpriteHarness::AppendToMenuBar(CSMenu* /*pMenu*/, const wxString& /*szTitle*/, CMessageSprite* /*pOwner*/)
{
    ++m_nMenuBarAppends;
    return false;
}

void CSpriteHarness::ExpectModal(CModalScript script)
{
    QueueScript(std::move(script), /*bFirst=*/false);
}

bool CSpriteHarness::RunModalLoop(CPopupSprite* pPopup, const std::function<bool()>& fnEnded)
{
    // Returns before a script is taken or the popup is put on the stack, so neither is left half
    // changed.
    if (!pPopup || !fnEnded)
    {
        ADD_FAILURE() << "a modal loop was started without its popup or its end condition";
        return false;
    }
    CModalScript script;
    if (!m_lstScripts.empty())
    {
        // Moved out of the queue before any step runs, since steps can queue further scripts and
        // nested loops take from the same queue.
        script = std::move(m_lstScripts.front().script);
        m_lstScripts.pop_front();
    }
    m_rgModalStack.push_back(pPopup);
    const uint32_t nStart = Now();
    const std::vector<CModalScript::STEP>& rgSteps = script.Steps();
    size_t nStep = 0;
    int nBatches = 0;
    bool bEnded = false;
    for (;;)
    {
        // Asked first, so once a nested loop has given up, the loops around it leave too, with no
        // second failure.
        if (m_bModalAbandoned)
            break;
        if (fnEnded())
        {
            bEnded = true;
            break;
        }
        if (nBatches < MAX_BATCHES_PER_FRAME && GetPendingMessageCount() > 0)
        {
            DeliverPendingMessages();
            ++nBatches;
            // Back to the top after each batch, so the end condition is asked before anything more
            // is delivered.
            continue;
        }
        nBatches = 0;
        // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32
        // ms.
        if (static_cast<uint32_t>(Now() - nStart) >= MODAL_TIMEOUT_MS)
        {
            ADD_FAILURE() << "the modal loop of popup " << pPopup->m_nID << " (depth " << m_rgModalStack.size()
                          << ") did not end within " << MODAL_TIMEOUT_MS << " ms of render time; " << nStep << " of "
                          << rgSteps.size() << " script steps were carried out";
            m_bModalAbandoned = true;
            break;
        }
        m_driver.Step();
        // The frame may itself have ended the dialog. The step is then left uncounted and reported
        // after the loop.
        if (nStep < rgSteps.size() && !fnEnded())
        {
            // Counted before it runs, so the report below numbers steps from 1.
            const CModalScript::STEP& step = rgSteps[nStep++];
            if (!step.fnDo(*this, *pPopup))
            {
                ADD_FAILURE() << "step " << nStep << " of the modal script of popup " << pPopup->m_nID << " ("
                              << step.szWhat << ") could not be carried out";
                m_bModalAbandoned = true;
                break;
            }
        }
    }
    // An abandoned loop has already reported its failure, so leftover steps count only after a
    // proper end.
    if (bEnded && nStep < rgSteps.size())
        ADD_FAILURE() << "popup " << pPopup->m_nID << " ended before step " << nStep + 1 << " of its modal script ("
                      << rgSteps[nStep].szWhat << ") ran";
    m_rgModalStack.pop_back();
    // Cleared only when the outermost loop leaves; any earlier, and an enclosing loop would carry
    // on with its script.
    if (m_rgModalStack.empty())
        m_bModalAbandoned = false; // the next run starts afresh
    return bEnded;
}
