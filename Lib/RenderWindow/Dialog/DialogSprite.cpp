// The dialog sprite: built from its layout, run modally, painted and dragged by its title strip.
#include "Lib/RenderWindow/Dialog/DialogSprite.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <wx/utils.h>
#include <wx/windowid.h>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/RatioButton.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/XrcLayoutReader.h"
#include "Lib/RenderWindow/Window/RenderWindow.h"

namespace
{
// The z-order the next dialog gets; DoModal raises it while its dialog is shown. Main thread.
int g_nCurDlgZOrder = CDialogSprite::FIRST_Z_ORDER;
// The window a test opens dialogs on instead of the main window.
CWindowSpriteCore* g_pDialogWindowOverride = nullptr;

// Control classes of a layout and the control type each becomes; searched in order, the last match wins.
struct CTRL_TYPE_ROW
{
    const wchar_t* pszClass;
    int nType;
};
const CTRL_TYPE_ROW stCtrlTypeMap[] = {
    {L"wxStaticText", CTRL_TYPE_STATIC}, {L"wxButton", CTRL_TYPE_BUTTON},     {L"wxTextCtrl", CTRL_TYPE_EDIT},
    {L"wxListBox", CTRL_TYPE_LIST},      {L"wxSlider", CTRL_TYPE_SLIDER},     {L"wxRadioBox", CTRL_TYPE_RADIO},
    {L"wxRadioButton", CTRL_TYPE_RADIO}, {L"wxCheckBox", CTRL_TYPE_CHECK},
};

// An unlisted class stays CTRL_TYPE_UNKNOWN, for which MakeControl returns null; one such control
// in a layout therefore makes the whole Create fail.
int TypeOfClass(const std::wstring& szClass)
{
    int nType = CTRL_TYPE_UNKNOWN;
    for (const CTRL_TYPE_ROW& row : stCtrlTypeMap)
        if (szClass == row.pszClass)
            nType = row.nType;
    return nType;
}

// The skin's grey i, with its default when the skin has not been read.
CPixel8 SkinGrey(int i)
{
    return g_App.m_Skin.m_rgSkinColor[i];
}

// Makes the sprite control of one layout control as a child of the dialog; null when it cannot be made.
CDialogControl* MakeControl(CDialogSprite* pDialog, const _CTRL_INFO_& info, const std::wstring& szLabel)
{
    // Each case keeps its control in a unique_ptr until the control's own Create succeeds, so a
    // failed one is deleted on return. After release the caller holds a raw pointer and must see
    // to its deletion.
    const unsigned int nID = static_cast<unsigned int>(info.nID);
    const int nZ = 2;
    switch (info.nType)
    {
    case CTRL_TYPE_STATIC:
    {
        // A static text answers to a fresh id of its own; the dialog still finds it by its layout id.
        auto p = std::make_unique<CSStaticText>();
        if (!p->Create(pDialog, nullptr, static_cast<unsigned int>(wxNewId()), info.rect, nZ, szLabel.c_str(), 0, 0))
            return nullptr;
        return p.release();
    }
    case CTRL_TYPE_BUTTON:
    {
        auto p = std::make_unique<CSButton>();
        if (!p->Create(pDialog, nullptr, nID, info.rect, nZ, szLabel.c_str(), nullptr, false))
            return nullptr;
        return p.release();
    }
    case CTRL_TYPE_EDIT:
    {
        auto p = std::make_unique<CEditSprite>();
        if (!p->Create(pDialog, nullptr, nID, info.rect, nZ, szLabel.c_str()))
            return nullptr;
        return p.release();
    }
    case CTRL_TYPE_LIST:
    {
        auto p = std::make_unique<CFlatSimpleList>();
        if (!p->CSprite::Create(pDialog, nullptr, nID, info.rect, nZ))
            return nullptr;
        p->MoveSprite(info.rect.x, info.rect.y, info.rect.width, info.rect.height);
        return p.release();
    }
    case CTRL_TYPE_CHECK:
    {
        auto p = std::make_unique<CSCheckBox>();
        if (!p->Create(pDialog, nullptr, nID, info.rect, nZ, szLabel.c_str()))
            return nullptr;
        return p.release();
    }
    case CTRL_TYPE_RADIO:
    {
        auto p = std::make_unique<CSRatioButton>();
        if (!p->Create(pDialog, nullptr, nID, info.rect, nZ, szLabel.c_str()))
            return nullptr;
        return p.release();
    }
    case CTRL_TYPE_SLIDER:
    {
        // Range and value are set by the dialog's own code.
        auto p = std::make_unique<CSliderSprite>();
        if (!p->Create(pDialog, nullptr, nID, info.rect, nZ))
            return nullptr;
        return p.release();
    }
    default:
        return nullptr;
    }
}
} // namespace

CDialogSprite::CDialogSprite()
{
    m_nClassID |= SPRITE_KIND_DIALOG;
    // Fully transparent until DoModal either starts the fade-in or, without animation, sets 255.
    m_nAlpha = 0;
    m_tagAnimation.nState = ANIM_NONE;
}

// By this point a derived dialog's part is already destroyed, so the call below runs this class's
// Free and not an override.
CDialogSprite::~CDialogSprite()
{
    // The controls and the close button go before the base, whose own release would reach the member button.
    Free(false);
}

int CDialogSprite::GetNextZOrder()
{
    return g_nCurDlgZOrder;
}

CWindowSpriteCore* CDialogSprite::GetDialogWindow()
{
    return g_pDialogWindowOverride ? g_pDialogWindowOverride : g_pMainWindow;
}

void CDialogSprite::SetDialogWindow(CWindowSpriteCore* pWindow)
{
    g_pDialogWindowOverride = pWindow;
}

// The text is tried as a string table key first; a text that is no key is shown as it stands, so
// layouts may hold either.
std::wstring CDialogSprite::TextOrKey(const std::wstring& szText)
{
    if (!szText.empty() && g_App.m_StringTab.HaveString(szText.c_str()))
        return g_App.m_StringTab.Str(szText);
    return szText;
}

// ==================================================================== creation

bool CDialogSprite::Create(const std::wstring& szName, wxRect rect)
{
    // Settled before any geometry, because CentredRect reads this window's canvas size and scale.
    m_pDialogWnd = GetDialogWindow();
    if (!m_pDialogWnd || szName.empty())
        return false;
    DIALOG_LAYOUT layout;
    if (!CXrcLayoutReader::Read(CXrcLayoutReader::GetLayoutPath(szName), szName, &layout))
        return false;
    // This only records the controls. Their sprites are made by CreateEachCtrl further down, once
    // the dialog exists to be their parent.
    EnumEachCtrl(layout);
    m_szLayout = szName;

    // The layout gives the client area alone, so the title strip's height is added to get the
    // sprite's size.
    m_sizeLayout = wxSize(layout.sizeClient.x, layout.sizeClient.y + TITLE_HEIGHT);
    m_szTitle = layout.szTitle.substr(0, MAX_TITLE);
    // Zero width asks for a centred dialog of the layout's size; with any other width the given
    // rectangle is used whole, its height included.
    if (rect.width == 0)
        rect = CentredRect(m_sizeLayout);
    // The z-order is taken here and not in DoModal. A dialog created while another runs lies above
    // it, but two created before either runs get the same value.
    if (!CSprite::Create(nullptr, m_pDialogWnd, static_cast<unsigned int>(wxNewId()), rect, g_nCurDlgZOrder))
        return false;

    if (g_App.m_StringTab.HaveString(m_szTitle.c_str()))
        SetTitle(g_App.m_StringTab.Str(m_szTitle));
    else
        SetTitle(m_szTitle);

    // From here on a failure returns with m_bCreated still unset, so DoModal will not run the
    // dialog; controls already made wait for Free.
    if (!m_icon.LoadFile(g_App.m_BasicRes.GetResourcePath(L"defwndicon.png").c_str()) ||
        !m_imgFrame.LoadFile(g_App.m_BasicRes.GetResourcePath(L"dialogframe.png").c_str()))
        return false;
    if (!CreateEachCtrl())
        return false;
    // The button carries ID_CANCEL, so its click ends in OnCancel like that of a Cancel button. It
    // is a member and not listed in m_rgCtrls, so GetDlgItem does not find it and it is not marked
    // for deletion.
    if (!m_btnClose.Create(this, nullptr, ID_CANCEL, wxRect(rect.width - CLOSE_SIZE - 1, 1, CLOSE_SIZE, CLOSE_SIZE),
                           2, nullptr, L"close.png", false))
        return false;
    AppendChild(&m_btnClose);

    // The OK button gets the keyboard focus once the dialog is shown (OnSetDefaultFocus): focusing it here, while
    // hidden, would take the focus from the window for a dialog that may never run.
    ShowSprite(false);
    m_bCreated = true;
    return true;
}

bool CDialogSprite::SetTitle(const std::wstring& szTitle, int nMaxWidth)
{
    std::wstring szCut = szTitle;
    // A title of MAX_TITLE characters or more becomes its first MAX_TITLE - 2 characters and two
    // dots, exactly MAX_TITLE in all.
    if (szCut.size() >= MAX_TITLE)
        szCut = szCut.substr(0, MAX_TITLE - 2) + L"..";
    // The text is drawn into a local picture first. A failure then leaves the shown title
    // untouched, and the lock is held only for the exchange, not for the text drawing.
    CHalvicImage8 img;
    const int nWidth = nMaxWidth > 0 ? nMaxWidth : m_rectInParent.width - TITLE_MARGIN;
    if (!g_App.m_BasicRes.StringToBitmap(szCut.c_str(), &img, nullptr, 0, nWidth, nullptr, /*bBold=*/true))
        return false;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_szTitle = szCut;
    m_imgTitle.DuplicateFrom(&img);
    SetRedrawFlag();
    return true;
}

void CDialogSprite::EnumEachCtrl(const DIALOG_LAYOUT& layout)
{
    m_rgCtrls.clear();
    for (const LAYOUT_CONTROL& control : layout.rgControls)
    {
        _CTRL_INFO_ info;
        info.nType = TypeOfClass(control.szClass);
        info.rect = control.rect;
        // Layout positions count from the client area, while the sprite's own coordinates start at
        // the top of the title strip.
        info.rect.y += CONTROL_OFFSET_Y;
        info.nID = control.nID;
        info.szLabel = control.szLabel.substr(0, MAX_TITLE);
        // Data pairs refer to controls by their index in this list, so entries must keep their
        // places once AddUpdateDataPair has been called.
        m_rgCtrls.push_back(std::move(info));
    }
}

bool CDialogSprite::CreateEachCtrl()
{
    for (_CTRL_INFO_& info : m_rgCtrls)
    {
        CDialogControl* pCtrl = MakeControl(this, info, TextOrKey(info.szLabel));
        if (!pCtrl)
            return false;
        // The list entry serves for lookup only; the control is released as a child of the dialog,
        // which this flag asks for.
        pCtrl->m_bAutoDelete = true;
        info.pCtrl = pCtrl;
        AppendChild(pCtrl);
    }
    return true;
}

wxRect CDialogSprite::CentredRect(wxSize size) const
{
    // The part of the main window that lies on a display, in canvas pixels from the window's top-left corner.
    const wxSize sizeCanvas = m_pDialogWnd->GetCanvasSize();
    wxRect area(0, 0, sizeCanvas.x, sizeCanvas.y);
    // Without a host, or with the window wholly off the displays, the area stays the full canvas.
    if (IFrameHost* pHost = m_pDialogWnd->GetFrame().GetHost())
    {
        const wxRect rcWindow = pHost->GetWindowRect();
        wxRect rcShown = rcWindow;
        const wxRect& rcScreens = g_App.m_BasicRes.m_rcVirtualScreen;
        if (!rcScreens.IsEmpty())
            rcShown.Intersect(rcScreens);
        // A scale of zero or less becomes 1, as it divides below. Example with scale 2: a window
        // at x -200, 1000 wide, on a display starting at 0 shows 800 pixels from 0; that gives a
        // canvas area from (0 + 200) / 2 = 100, 400 wide.
        const double dScale = m_pDialogWnd->GetDisplayScale() > 0 ? m_pDialogWnd->GetDisplayScale() : 1.0;
        // Screen pixels become canvas pixels, and the area stays on the canvas the dialog is drawn on.
        if (!rcShown.IsEmpty())
            area.Intersect(wxRect(static_cast<int>((rcShown.x - rcWindow.x) / dScale),
                                  static_cast<int>((rcShown.y - rcWindow.y) / dScale),
                                  static_cast<int>(rcShown.width / dScale), static_cast<int>(rcShown.height / dScale)));
    }
    // In an area from 100, 400 wide, a dialog 300 wide starts at 100 + 50 = 150. One 500 wide
    // starts at 50 and overhangs both sides equally.
    return wxRect(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2, size.x, size.y);
}

// ==================================================================== controls

const _CTRL_INFO_* CDialogSprite::GetCtrlInfo(unsigned int nID) const
{
    // With duplicate ids the first control of the layout is found. The pointer leads into
    // m_rgCtrls and is void once Free or EnumEachCtrl changes the list.
    for (const _CTRL_INFO_& info : m_rgCtrls)
        if (info.nID == static_cast<int>(nID))
            return &info;
    return nullptr;
}

CDialogControl* CDialogSprite::GetDlgItem(unsigned int nID) const
{
    const _CTRL_INFO_* pInfo = GetCtrlInfo(nID);
    return pInfo ? pInfo->pCtrl : nullptr;
}

wxRect CDialogSprite::GetBottomButtonArea() const
{
    const int nButtonStrip = 31;
    // For a 300 x 200 dialog the strip is (0, 169) 300 x 31, and one pixel off each side leaves
    // (1, 170) 298 x 29.
    wxRect rc(0, m_rectInParent.height - nButtonStrip, m_rectInParent.width, nButtonStrip);
    return rc.Deflate(1);
}

void CDialogSprite::ArrangeOKCancel()
{
    const wxRect rc = GetBottomButtonArea();
    // One pixel is kept as a gap. With 298 pixels each button gets 148: OK starts at 1 and Cancel
    // at 150, and the odd pixel stays free at the right.
    const int nHalf = (rc.width - 1) / 2;
    if (CDialogControl* pOK = GetDlgItem(ID_OK))
        pOK->MoveSprite(rc.x, rc.y, nHalf, rc.height);
    if (CDialogControl* pCancel = GetDlgItem(ID_CANCEL))
        pCancel->MoveSprite(rc.x + nHalf + 1, rc.y, nHalf, rc.height);
}

void CDialogSprite::EnableControl(unsigned int nID, bool bEnable)
{
    CDialogControl* pCtrl = GetDlgItem(nID);
    // Buttons have their own enabling call, so they are tried first. An unknown id gives a null
    // control, for which the cast is null too, and nothing happens.
    if (auto* pButton = dynamic_cast<CSButton*>(pCtrl))
        pButton->EnableButton(bEnable);
    else if (pCtrl)
        pCtrl->Enable(bEnable);
}

void CDialogSprite::Free(bool bAll)
{
    // The flags are set while the pointers are still good; the base then releases the children,
    // and the list is cleared last because its pointers no longer hold.
    for (_CTRL_INFO_& info : m_rgCtrls)
        if (info.pCtrl)
            info.pCtrl->m_bAutoDelete = true;
    // The bindings are indexes into m_rgCtrls and end with it; a dialog that is created again has
    // to bind its variables again.
    m_rgDataPairs.clear();
    CPopupSprite::Free(bAll);
    m_rgCtrls.clear();
}

// ==================================================================== modal run

int CDialogSprite::DoModal()
{
    // A dialog whose Create failed, or that already ran, is not shown.
    CWindowSpriteCore* pWnd = m_pDialogWnd;
    if (!pWnd || !m_bCreated)
        return 0;
    // Runs while the controls exist but nothing is shown yet. A refusal still releases everything
    // and reports 0 through OnModalEnded.
    if (!OnInitDialog())
    {
        TearDown();
        OnModalEnded(0);
        return 0;
    }
    // Null for a window of another class, which then has no menu bar to hide or show again.
    CRenderWindow* pMainWindow = dynamic_cast<CRenderWindow*>(pWnd);
    if (pMainWindow)
        pMainWindow->HideMenuBar();
    pWnd->Popup(this);
    // Dialogs created from now until the matching decrement lie above this one.
    ++g_nCurDlgZOrder;
    pWnd->RegisterHotkey(this, WXK_ESCAPE, false, false, false);
    OnSetDefaultFocus();

    {
        // The dialog shows from Popup on: the render thread reads its animation under the sprite's lock.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (g_bAnimation)
        {
            m_tagAnimation.dwStart = pWnd->Now();
            m_tagAnimation.dwEnd = m_tagAnimation.dwStart + FADE_IN_MS;
            m_tagAnimation.nState = ANIM_FADE_IN;
        }
        else
        {
            m_tagAnimation.nState = ANIM_NONE;
            m_nAlpha = 255;
            SetRedrawFlag();
        }
    }

    // Zero means still running, so a code that is to end the loop must not be zero, and one set
    // earlier, such as in OnInitDialog, is dropped here.
    m_nEndCode = 0;
    if (!pWnd->RunModalLoop(this, [this] { return m_nEndCode != 0; }) && m_nEndCode == 0)
        m_nEndCode = ID_CANCEL; // the window is closing: the run ends as cancelled

    if (m_bFadeOut && g_bAnimation)
        pWnd->AddFadeEffect(m_rectInParent, nullptr);
    if (pMainWindow)
        pMainWindow->ShowMenuBar();
    // Blocks the calling thread, and only when a render loop is running to draw in the meantime.
    if (pWnd->IsRenderLoopRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(CLOSE_PAUSE_MS));
    UpdateRectangle(wxRect(), true);
    ShowSprite(false);
    --g_nCurDlgZOrder;
    TearDown();
    // The controls are already released here, so a derived dialog must have read their values
    // earlier, as OnOK does through UpdateData.
    OnModalEnded(m_nEndCode);
    return m_nEndCode;
}

void CDialogSprite::OnModalEnded(int /*nEndCode*/)
{
}

void CDialogSprite::TearDown()
{
    // The render lock is taken before the sprite's own; code that needs both must keep this order,
    // or the two threads can deadlock.
    CRenderLock lock(m_pDialogWnd);
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    // A dialog that was never shown leaves the popups and the focus as they are.
    const std::vector<CPopupSprite*> rgPopups = m_pDialogWnd->GetPopups();
    if (std::find(rgPopups.begin(), rgPopups.end(), this) != rgPopups.end())
        m_pDialogWnd->RemovePopup(this);
    m_pDialogWnd->UnRegisterHotkey(this);
    g_MemID.InvalidMemory(m_nMemID);
    Free(false);
    // Each Create allows one run: a second DoModal sees this and returns 0 at once.
    m_bCreated = false;
}

void CDialogSprite::OnCancel()
{
    m_nEndCode = ID_CANCEL;
}

void CDialogSprite::OnOK()
{
    // A refused value leaves the end code at 0, so the dialog stays open. Bindings ahead of the
    // refused one are already stored, and a later cancel does not take them back.
    if (UpdateData(true))
        m_nEndCode = ID_OK;
}

void CDialogSprite::OnBtnClicked(unsigned int nID)
{
    if (nID == ID_OK)
        OnOK();
    else if (nID == ID_CANCEL)
        OnCancel();
}

void CDialogSprite::OnSetDefaultFocus()
{
    if (CDialogControl* pOK = GetDlgItem(ID_OK))
        m_pDialogWnd->Focus(pOK, false);
}

bool CDialogSprite::OnInitDialog()
{
    return true;
}

bool CDialogSprite::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    bool bHandled = false;
    if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED)
    {
        OnBtnClicked(static_cast<unsigned int>(pMes->wParam));
        bHandled = true;
    }
    // The base call stands first so that it also runs for button clicks; the other way round, ||
    // would skip it for them.
    return CPopupSprite::ProcessMessage(pMes) || bHandled;
}

void CDialogSprite::OnKeyDown(wxKeyEvent& evt)
{
    const int nKey = evt.GetKeyCode();
    if (nKey == WXK_RETURN || nKey == WXK_NUMPAD_ENTER)
        OnOK();
    else if (nKey == WXK_ESCAPE)
        OnCancel();
}

// ==================================================================== title drag

void CDialogSprite::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    // A press on a child belongs to that child and does not start a drag, even within the title
    // strip.
    if (GetSpriteUnderCursor(pt))
    {
        CPopupSprite::OnLButtonDown(pt, evt);
        return;
    }
    if (pt.y < DRAG_STRIP_HEIGHT && PointIn(pt))
    {
        SetMouseCapture();
        m_bDragging = true;
        // The grip is kept in the dialog's own coordinates. Held at (40, 5) with the pointer at
        // (340, 205) on the canvas, the dialog is placed at (300, 200).
        m_ptDragOrigin = pt;
    }
}

void CDialogSprite::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    if (!m_bDragging)
    {
        CPopupSprite::OnMouseMove(pt, evt);
        if (!GetSpriteUnderCursor(pt) && m_pTopWnd)
            m_pTopWnd->SetStandardCursor(wxCURSOR_ARROW);
        return;
    }
    // The dialog follows the pointer only while the pointer stays on the canvas.
    const wxPoint p = ClientToTop(pt);
    const wxSize sizeCanvas = m_pTopWnd->GetCanvasSize();
    if (!wxRect(0, 0, sizeCanvas.x, sizeCanvas.y).Contains(p))
        return;
    // Called before the move, while m_rectInParent still gives the old place; the size passed on
    // stays unchanged.
    UpdateRectangle(wxRect(), true);
    MoveSprite(wxRect(p.x - m_ptDragOrigin.x, p.y - m_ptDragOrigin.y, m_rectInParent.width, m_rectInParent.height));
}

void CDialogSprite::OnLButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    if (!m_bDragging)
    {
        CPopupSprite::OnLButtonUp(pt, evt);
        return;
    }
    // Cleared before the capture is given up, so a loss notice arriving meanwhile finds the drag
    // already over.
    m_bDragging = false;
    ReleaseMouseCapture();
}

void CDialogSprite::OnLossMouseCapture()
{
    // Capture can go without a button release; if the flag stayed set, the dialog would follow a
    // pointer whose button is up.
    m_bDragging = false;
}

// ==================================================================== painting (render thread)

void CDialogSprite::StepAnimation(unsigned int now)
{
    // The step runs from 0 to 255 over the span: 50 ms into 200 ms gives 50 * 255 / 200 = 63. An
    // empty span counts as finished, which also avoids a division by zero.
    const uint32_t nSpan = m_tagAnimation.dwEnd - m_tagAnimation.dwStart;
    // Unsigned 32-bit steps read as signed: a time before the start gives a negative step and ends the fade.
    const int v = nSpan ? static_cast<int>(static_cast<uint32_t>(now - m_tagAnimation.dwStart) * 255u / nSpan) : 255;
    if (v > 254 || v < 0)
    {
        // A fade that finishes after an end code was set leaves the dialog transparent. Otherwise
        // it ends opaque, and ANIM_NONE stops further steps.
        if (m_nEndCode != 0)
        {
            m_nAlpha = 0;
        }
        else
        {
            m_tagAnimation.nState = ANIM_NONE;
            m_nAlpha = 255;
            SetRedrawFlag();
        }
        return;
    }
    // Any state but the fade-in counts down: step 63 gives 63 when fading in and 192 otherwise.
    m_nAlpha = m_tagAnimation.nState == ANIM_FADE_IN ? v : 255 - v;
    SetRedrawFlag();
}

bool CDialogSprite::RenderBaseLayer(unsigned int now)
{
    if (m_tagAnimation.nState != ANIM_NONE)
        StepAnimation(now);
    // Read once, so the test for zero and the modulo below use the same value. The message goes
    // out whenever the frame count reaches a multiple of the period, even on frames that redraw
    // nothing, since this comes before the redraw test.
    if (const int nPeriod = m_nFramePeriod; nPeriod != 0)
    {
        ++m_nFrameCounter;
        if (m_nFrameCounter % nPeriod == 0 && m_pTopWnd)
            m_pTopWnd->PostMessage(this, MSG_DIALOG_FRAME_TIMER, static_cast<uint64_t>(nPeriod), 0, nullptr);
    }
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    PaintFrame();
    UpdateRectangle(wxRect(), true);
    return true;
}

void CDialogSprite::PaintFrame()
{
    CHalvicImage8& canvas = m_bmpCavas;
    // The order matters: the frame is the ground, the title text is blended on it, the tint then
    // covers both, and the alpha limit comes last.
    g_App.m_BasicRes.ExpandImage(&canvas, &m_imgFrame, 0, 0);
    const int nWidth = static_cast<int>(canvas.m_nWidth);
    const int nHeight = static_cast<int>(canvas.m_nHeight);
    if (m_imgTitle.m_pBits)
        CBasicImageResource::BlendText(&canvas, &m_imgTitle, (nWidth - static_cast<int>(m_imgTitle.m_nWidth)) / 2,
                                       TITLE_Y, SkinGrey(0), wxRect());

    // The title strip is tinted toward the skin's fifth grey, more where the frame is darker.
    const CPixel8 shade = SkinGrey(4);
    // A weighted brightness of the colour with weights 3, 6 and 1 out of 10; a pure grey of 200
    // gives 200 again.
    const int g = (3 * shade.r + 6 * shade.g + shade.b) / 10;
    // A canvas lower than the strip is shaded only as far as it reaches, so no row outside it is
    // touched.
    const int nRows = std::min(SHADE_ROWS, nHeight);
    for (int y = 0; y < nRows; y++)
    {
        CPixel8* p = canvas.GetBuffer(0, y);
        for (int x = 0; x < nWidth; x++, p++)
        {
            if (p->a == 0)
                continue;
            // The tint's share out of 255, taken from the green channel alone. Green 55 at full
            // alpha gives (200 * 255) >> 8 = 199 before SHADE_WEIGHT scales it; green 255 gives 0
            // and the pixel is left as it is.
            const int w = ((((255 - p->g) * p->a) >> 8) * SHADE_WEIGHT) >> 8;
            if (w == 0)
                continue;
            // Adding 127 rounds each part to the nearest value. With w 100, g 200 and red 50 the
            // parts are 78 and 30, together 108; the two shares add up to 255, so the sum fits a
            // byte.
            p->r = static_cast<uint8_t>((w * g + 127) / 255 + (p->r * (255 - w) + 127) / 255);
            p->g = static_cast<uint8_t>((w * g + 127) / 255 + (p->g * (255 - w) + 127) / 255);
            p->b = static_cast<uint8_t>((w * g + 127) / 255 + (p->b * (255 - w) + 127) / 255);
        }
    }

    // This only lowers alpha: pixels at or under the limit, such as transparent corners, keep
    // theirs. It follows the tint, whose strength depends on the alpha before the limit.
    if (canvas.m_nTotalPixel < static_cast<uint32_t>(SMALL_DIALOG_PIXELS) || m_bTranslucent)
        for (uint32_t n = 0; n < canvas.m_nTotalPixel; n++)
            if (canvas.m_pBits[n].a > SMALL_DIALOG_ALPHA)
                canvas.m_pBits[n].a = SMALL_DIALOG_ALPHA;
}

void CDialogSprite::PopupMenuBeside(unsigned int nID, CSMenu* pMenu)
{
    const CDialogControl* pControl = GetDlgItem(nID);
    if (!pControl || !pMenu || pMenu->GetItemCount() == 0)
        return;
    // The control is a direct child, so this rectangle is in the dialog's coordinates; its top
    // right corner is converted to the window's before the menu opens there.
    const wxRect rc = pControl->m_rectInParent;
    PopupMenu(GetTopWnd(), pMenu, ClientToTop(wxPoint(rc.x + rc.width, rc.y)), /*bDown=*/true, /*bRight=*/false,
              this);
}
