// The mask view: children and top-bar items, layout, zoom roads, scroll bars, the ratio menu, composition and the
// render hook.
#include "Src/Mask/View/MaskView.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include <wx/window.h>

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Tools/MaskTool.h"
#include "Src/Settings/GlobalData.h"

// The bar starts at x 200, right of the four 40-pixel buttons that end at 160. The width of 600 is
// an upper limit that OptionBarRect cuts down in a narrow view.
const wxRect CMaskView::OPTION_BAR_RECT(200, 0, 600, 40);

namespace
{
// Creation rectangles and z-orders of the children; MoveSprite gives them their places.
const wxRect VSCROLL_RECT(0, 0, CSScrollBar::THICKNESS, 100);
const wxRect HSCROLL_RECT(0, 0, 100, CSScrollBar::THICKNESS);
const wxRect MENU_RECT(0, 0, 100, 100);
const wxRect OVERLAY_RECT(0, 0, 100, 100);
constexpr int TOP_BAR_Z_ORDER = 2;
constexpr int OVERLAY_Z_ORDER = 3;
constexpr int SCROLL_Z_ORDER = 5;
constexpr int RATIO_MENU_Z_ORDER = 201;
// Until the first layout the display area leaves this much room right of and below it.
constexpr int FIRST_SHOW_RIGHT_ROOM = 40;
constexpr int FIRST_SHOW_BOTTOM_ROOM = 120;
// Top-bar items: the zoom percentage keeps this place from the bar's right edge.
constexpr uint8_t ITEM_BUTTON = 1;
// Measured from the bar's right edge to the label's left edge. With a label 78 wide, one pixel
// stays free at the right.
constexpr int ZOOM_LABEL_RIGHT = 79;
constexpr int ZOOM_LABEL_WIDTH = 78;
constexpr int ITEM_TOP = 1;
constexpr int ITEM_HEIGHT = 38;
// The views' background grey of the skin, behind the picture.
constexpr int BACKGROUND_SKIN_GREY = 5;
// BlendImage's opacity for "the layer's own alpha".
constexpr int OWN_ALPHA = 256;

struct TOP_BAR_ITEM
{
    uint32_t nID;
    wxRect rect;
    const char* pszTipKey; // null: none
    int nCell;             // -1: no icon
};

// nCell is the index of the icon in the strip that CreatePanel loads. The zoom label's rectangle
// here holds only until MoveSprite puts it at the right edge.
const TOP_BAR_ITEM TOP_BAR_ITEMS[] = {
    {CMaskView::ITEM_ZOOM_IN, wxRect(0, 0, 40, 39), "zoomin_panel", 0},
    {CMaskView::ITEM_ZOOM_OUT, wxRect(40, 0, 40, 39), "zoomout_panel", 1},
    {CMaskView::ITEM_REAL_SIZE, wxRect(80, 0, 40, 39), "realsize", 2},
    {CMaskView::ITEM_BEST_FIT, wxRect(120, 0, 40, 39), "bestfit", 3},
    {CMaskView::ITEM_ZOOM_LABEL, wxRect(540, 0, 60, 39), nullptr, -1},
};

void PauseThread(int nMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
}

uint16_t SettingComponent(const PROFILE_KEY& key)
{
    // Clamped before the cast, so a setting out of range cannot wrap: 70000 gives 65535 and -5
    // gives 0.
    return static_cast<uint16_t>(std::clamp(g_Data.GetProfileInt(key), 0, 65535));
}
} // namespace

CMaskView::CMaskView() : m_fnPause(PauseThread)
{
}

// The child list names member sprites: it is emptied while they still exist.
CMaskView::~CMaskView()
{
    Free(true);
}

void CMaskView::SetInterface(CMaskDoc* pDoc, CMaskHistory* pHistory)
{
    m_pDoc = pDoc;
    m_pHistory = pHistory;
    // Called for its side effect: it takes over the size of the new document's image, or 0 by 0
    // when there is none. The document has to be set before OnCreate, which refuses to run without
    // one.
    HasBitmap();
}

// ==================================================================== creation

bool CMaskView::OnCreate()
{
    if (!m_pDoc || !CZoomableView::OnCreate())
        return false;
    const int w = m_rectInParent.width;
    const int h = m_rectInParent.height;
    if (!m_TopBar.Create(this, nullptr, TOP_BAR_ID, wxRect(0, 0, w, TOP_BAR_HEIGHT), TOP_BAR_Z_ORDER))
        return false;
    AppendChild(&m_TopBar);
    // The top bar must exist by now, since CreatePanel adds the items to it.
    if (!CreatePanel())
        return false;
    for (auto [pBar, nID, rect] : {std::make_tuple(&m_VScrollBar, VSCROLL_ID, VSCROLL_RECT),
                                   std::make_tuple(&m_HScrollBar, HSCROLL_ID, HSCROLL_RECT)})
    {
        if (!pBar->Create(this, nullptr, nID, rect, SCROLL_Z_ORDER))
            return false;
        pBar->ShowSprite(false);
        AppendChild(pBar);
    }
    // The menu opens on the window, not inside the view.
    if (!m_RatioMenu.Create(nullptr, m_pTopWnd, RATIO_MENU_ID, MENU_RECT, RATIO_MENU_Z_ORDER))
        return false;
    if (!m_Overlay.Create(this, nullptr, OVERLAY_ID, OVERLAY_RECT, OVERLAY_Z_ORDER))
        return false;
    AppendChild(&m_Overlay);
    m_dRatio = 1.0;
    m_rectShow = wxRect(0, TOP_BAR_HEIGHT, std::max(w - FIRST_SHOW_RIGHT_ROOM, 0),
                        std::max(h - TOP_BAR_HEIGHT - FIRST_SHOW_BOTTOM_ROOM, 0));
    // Background components are 16 bits wide; the alpha is 0.
    m_pxBackground = CPixel16(SettingComponent(Profile::MaskBkColorR), SettingComponent(Profile::MaskBkColorG),
                              SettingComponent(Profile::MaskBkColorB), 0);
    return true;
}

bool CMaskView::CreatePanel()
{
    m_imgsIcons.Free();
    const std::wstring szStrip = g_App.m_BasicRes.GetSkinPath(L"editview.png");
    if (!m_imgsIcons.Create(szStrip.c_str(), ICON_CELL_WIDTH))
        return false;
    for (const TOP_BAR_ITEM& item : TOP_BAR_ITEMS)
    {
        const wchar_t* pszTip = item.pszTipKey ? Str(item.pszTipKey) : nullptr;
        // A strip with too few cells gives a null icon for an item that needs one, and creation
        // then fails. The zoom label has cell -1, so its null icon is accepted.
        const CHalvicImage8* pIcon =
            item.nCell >= 0 && item.nCell < m_imgsIcons.Size() ? m_imgsIcons[static_cast<unsigned>(item.nCell)] : nullptr;
        if (item.nCell >= 0 && !pIcon)
            return false;
        if (!m_TopBar.AddItem(item.nID, item.rect, ITEM_BUTTON, nullptr, pszTip, pIcon))
            return false;
    }
    return true;
}

void CMaskView::Free(bool bAll)
{
    // The ratio menu was created on the window and never appended to the child list, so it is
    // freed here by its own call.
    m_RatioMenu.Free(bAll);
    CZoomableView::Free(bAll);
    m_imgsIcons.Free();
}

// ==================================================================== layout

wxRect CMaskView::OptionBarRect(int nViewWidth)
{
    wxRect rc = OPTION_BAR_RECT;
    // Keeps the option bar clear of the zoom label. A view 700 wide leaves 700 - 79 - 200 = 421;
    // from 879 on the full 600 fits; at 250 the sum is negative and the width becomes 1.
    rc.width = std::max(1, std::min(rc.width, nViewWidth - ZOOM_LABEL_RIGHT - rc.x));
    return rc;
}

void CMaskView::MoveSprite(const wxRect& rect)
{
    MoveSprite(rect.x, rect.y, rect.width, rect.height);
}

void CMaskView::MoveSprite(int x, int y, int w, int h)
{
    CZoomableView::MoveSprite(wxRect(x, y, w, h));
    m_TopBar.MoveSprite(wxRect(0, 0, w, TOP_BAR_HEIGHT));
    m_TopBar.MoveItem(ITEM_ZOOM_LABEL, wxRect(w - ZOOM_LABEL_RIGHT, ITEM_TOP, ZOOM_LABEL_WIDTH, ITEM_HEIGHT));
    if (m_pOptionBar)
        m_pOptionBar->MoveSprite(OptionBarRect(w));
    // A copy, so that the overlay can be placed after the lock is released.
    wxRect rectShow;
    {
        // m_rectShow has to be set before CaculateRect below, because the visible part of the
        // image is worked out from it.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // A view smaller than its margins has an empty display area, never a negative one.
        m_rectShow = wxRect(0, TOP_BAR_HEIGHT, std::max(w - SHOW_RIGHT_MARGIN, 0),
                            std::max(h - TOP_BAR_HEIGHT - SHOW_BOTTOM_MARGIN, 0));
        rectShow = m_rectShow;
    }
    // A new layout shows the image's top-left corner at the same ratio.
    CaculateRect(wxPoint(0, 0));
    m_Overlay.MoveSprite(rectShow);
    const int t = CSScrollBar::THICKNESS;
    // Each bar stops one thickness short of the bottom-right corner, so the two do not overlap
    // there. The vertical bar begins below the top bar.
    m_HScrollBar.MoveSprite(wxRect(0, h - t, std::max(w - t, 0), t));
    m_VScrollBar.MoveSprite(wxRect(w - t, TOP_BAR_HEIGHT, t, std::max(h - TOP_BAR_HEIGHT - t, 0)));
}

// ==================================================================== geometry and composition

bool CMaskView::HasBitmap()
{
    // More than a query: every call also refreshes the source size from the working image, so a
    // document whose image was replaced or resized is picked up. Without pixels the size becomes 0
    // by 0, and callers stop at the false result.
    if (!m_pDoc || !m_pDoc->m_imgWork.m_pBits)
    {
        m_nSrcWidth = 0;
        m_nSrcHeight = 0;
        return false;
    }
    m_nSrcWidth = m_pDoc->m_imgWork.m_nWidth;
    m_nSrcHeight = m_pDoc->m_imgWork.m_nHeight;
    return true;
}

// The common end of layout, zoom and scrolling. The ratio is not a parameter: a caller that
// changes it sets m_dRatio first, as the real-size button does. Without an image nothing changes,
// so a layout before the first image is harmless.
void CMaskView::CaculateRect(wxPoint topLeft)
{
    wxASSERT_MSG(m_pDoc, "m_pDoc");
    if (!HasBitmap())
        return;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        CZoomableView::CaculateRect(topLeft);
    }
    const std::string szLabel = MaskZoomLabel(m_dRatio);
    // The label is widened character by character, which is correct for ASCII text only.
    m_TopBar.SetItemText(ITEM_ZOOM_LABEL, std::wstring(szLabel.begin(), szLabel.end()).c_str());
    m_TopBar.SetRedrawFlag();
    UpdateView();
    UpdateScrollBar();
    // Must follow UpdateView, which sets m_rectPicture when it shows a new picture; the mapping is
    // computed from that rectangle.
    LogScreenMapping();
}

void CMaskView::LogScreenMapping()
{
    // Photo point p lies at origin + p * ratio on the screen: what a program-driving test needs to aim at the photo.
    auto* pWindow = dynamic_cast<wxWindow*>(m_pTopWnd);
    if (!g_App.m_bLog || !pWindow || m_rectPicture.IsEmpty() || m_dRatio <= 0)
        return;
    // The origin is where photo point 0,0 would lie, even when it is scrolled out of sight. With
    // the picture's left edge at screen x 300, ratio 2 and the shown part starting at photo x 50,
    // the origin is 300 - 100 = 200; photo x 60 then lies at 200 + 120 = 320.
    const wxPoint ptPicture = pWindow->ClientToScreen(ClientToTop(m_rectPicture.GetTopLeft()));
    const wxString szMapping =
        wxString::Format(wxS("Mask view: ratio %.6f, origin %.3f,%.3f"), m_dRatio,
                         ptPicture.x - m_rectSrcShow.x * m_dRatio, ptPicture.y - m_rectSrcShow.y * m_dRatio);
    // A mapping equal to the last one logged is not written again.
    if (szMapping == m_szLoggedMapping)
        return;
    m_szLoggedMapping = szMapping;
    g_App.WriteLog(szMapping);
}

// Gathers what the compositor needs for one picture. The images and channels are passed as
// pointers into the document, not copied, and m_pDoc is used untested, so UpdateView calls this
// only after HasBitmap has succeeded.
MASK_VIEW_INPUT CMaskView::CompositionInput() const
{
    MASK_VIEW_INPUT in;
    in.pWorking = &m_pDoc->m_imgWork;
    in.pOriginal = &m_pDoc->m_imgSource;
    in.rcShown = CRectI(m_rectSrcShow.x, m_rectSrcShow.y, m_rectSrcShow.width, m_rectSrcShow.height);
    in.dRatio = m_dRatio;
    in.rcDisplay = CRectI(m_rectShow.x, m_rectShow.y, m_rectShow.width, m_rectShow.height);
    in.nShowMode = m_nShowMode;
    in.nOrgOpacity = m_nOrgOpacity;
    in.pxBackground = m_pxBackground;
    // Only the in/out page prepares three channels and has the switches.
    MASK_VIEW_SWITCHES sw;
    // When any of the three conditions fails, bInOut and the fields below keep their defaults and
    // the picture is composed without the trimap, marks and outlines.
    if (m_pDoc->GetChannelCount() >= MASK_INOUT_CHANNELS && m_pPageSeam && m_pPageSeam->GetInOutSwitches(&sw))
    {
        in.bInOut = true;
        in.pInside = m_pDoc->GetChannel(MASK_CHANNEL_INSIDE);
        in.pOuter = m_pDoc->GetChannel(MASK_CHANNEL_OUTER);
        in.pMarks = m_pDoc->GetChannel(MASK_CHANNEL_STROKE);
        in.pSegments = sw.pSegments;
        in.bShowTrimap = sw.bShowTrimap;
        in.bShowMarks = sw.bShowMarks;
        in.bShowSegmentBorders = sw.bShowSegmentBorders;
        in.bShowInsideOutline = sw.bShowInsideOutline;
        in.bShowOuterOutline = sw.bShowOuterOutline;
    }
    return in;
}

void CMaskView::UpdateView()
{
    // Returning here comes before TakeChangedArea, so a change reported by the document is not
    // taken while there is nothing to show it in.
    if (!HasBitmap() || m_rectSrcShow.width <= 0 || m_rectSrcShow.height <= 0)
        return;
    // Changes told with their place are scanned and composed again only there: a stroke's frame reads its box,
    // not the photo. Anything else composes the whole picture.
    CRectI rcChanged;
    const bool bPlaced = m_pDoc->TakeChangedArea(&rcChanged);
    if (!bPlaced)
        m_compositor.SetContentChanged();
    const MASK_VIEW_INPUT in = CompositionInput();
    // A placed change with an empty rectangle goes on to the full UpdateView below, but without
    // SetContentChanged: the view may have moved or a switch changed while the pixels did not.
    if (bPlaced && rcChanged.width > 0 && rcChanged.height > 0)
    {
        CRectI rcPicture;
        if (!m_compositor.UpdateChanged(in, rcChanged, &rcPicture))
            return; // the previous picture stays
        ShowPicturePart(rcPicture);
        return;
    }
    if (!m_compositor.UpdateView(in))
        return; // the previous picture stays
    ShowPicture();
}

void CMaskView::ShowPicture()
{
    // The display image and outline are copies under the lock, because the render thread draws
    // from them while the compositor works on its own buffers. If the picture cannot be copied,
    // the rectangle, the outline and the redraw flag stay as they were.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (!m_imgDisplay.DuplicateFrom(&m_compositor.GetPicture()))
        return;
    const CRectI rc = m_compositor.GetImageRect();
    m_rectPicture = wxRect(rc.x, rc.y, rc.width, rc.height);
    // A freed map is the sign for "no outline" that RenderBaseLayer and ShowPicturePart test. A
    // failed copy ends the same way, so an outline of an older picture is not drawn over this one.
    if (!m_compositor.HasOutline() || !m_chOutline.DuplicateFrom(&m_compositor.GetOutlineMap()))
        m_chOutline.Free();
    m_bRedraw = true;
    m_Overlay.SetRedrawFlag();
}

// Copies only the changed rectangle into the display image. rcPicture is in the picture's own
// pixels, not in view coordinates, and must lie inside the picture, since the row copies do not
// clip it.
void CMaskView::ShowPicturePart(const CRectI& rcPicture)
{
    if (rcPicture.width <= 0 || rcPicture.height <= 0)
        return;
    const CHalvicImage8& picture = m_compositor.GetPicture();
    const CChannel8& outline = m_compositor.GetOutlineMap();
    const CRectI rcImage = m_compositor.GetImageRect();
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // Only a picture of the same size and place, with an outline map as the last one had, takes a part.
        const bool bSameOutline = m_compositor.HasOutline()
                                      ? m_chOutline.m_pBits && m_chOutline.m_nWidth == outline.m_nWidth &&
                                            m_chOutline.m_nHeight == outline.m_nHeight
                                      : !m_chOutline.m_pBits;
        // If an outline has just appeared, m_chOutline is still empty while the compositor has a
        // map; copying a part would leave the rest of the outline missing, so the whole picture is
        // taken instead. The same holds for a changed size or position.
        const bool bSame = m_imgDisplay.m_pBits && m_imgDisplay.m_nWidth == picture.m_nWidth &&
                           m_imgDisplay.m_nHeight == picture.m_nHeight && bSameOutline &&
                           m_rectPicture == wxRect(rcImage.x, rcImage.y, rcImage.width, rcImage.height);
        if (bSame)
        {
            for (int y = rcPicture.y; y < rcPicture.Bottom(); ++y)
            {
                std::memcpy(m_imgDisplay.GetBuffer(rcPicture.x, y), picture.GetBuffer(rcPicture.x, y),
                            static_cast<size_t>(rcPicture.width) * sizeof(CPixel8));
                // bSame guarantees that the compositor has a map of equal size whenever this one
                // has pixels. The map has one byte per pixel, so the width is the byte count.
                if (m_chOutline.m_pBits)
                    std::memcpy(m_chOutline.GetBuffer(rcPicture.x, y), outline.GetBuffer(rcPicture.x, y),
                                static_cast<size_t>(rcPicture.width));
            }
            m_bRedraw = true;
            m_Overlay.SetRedrawFlag();
            return;
        }
    }
    ShowPicture();
}

void CMaskView::UpdateScrollBar()
{
    UpdateScrollBars(m_HScrollBar, m_VScrollBar);
}

void CMaskView::SetShowMode(int nMode)
{
    m_nShowMode = nMode;
    UpdateView();
}

void CMaskView::SetBackgroundColour(const CPixel16& colour)
{
    m_pxBackground = colour;
    UpdateView();
}

void CMaskView::SetOrgOpacity(int nOpacity)
{
    // The render thread calls this too, so the value is exchanged atomically and the composition
    // is left to a posted message. Only a changed value posts; otherwise a steady opacity would
    // cause a new composition on each call.
    if (m_nOrgOpacity.exchange(nOpacity) != nOpacity)
        PostMessage(MSG_UPDATE_VIEW, 0, 0, this);
}

wxPoint CMaskView::ImageCentre() const
{
    // The middle of the picture as shown, converted to photo coordinates, serves as the zoom point
    // for the buttons, which have no mouse position of their own.
    return ClientToSrc(wxPoint(m_rectPicture.x + m_rectPicture.width / 2, m_rectPicture.y + m_rectPicture.height / 2),
                       true);
}

// ==================================================================== zoom roads, scroll bars, messages

void CMaskView::OnPanelItem(uint32_t nItem)
{
    if (!HasBitmap())
        return;
    switch (nItem)
    {
    case ITEM_ZOOM_IN:
    case ITEM_ZOOM_OUT:
        Zoom(nItem == ITEM_ZOOM_IN, ImageCentre());
        break;
    case ITEM_REAL_SIZE:
        // The ratio is set before CaculateRect reads it; the view then starts at the photo's
        // top-left corner.
        m_dRatio = 1.0;
        CaculateRect(wxPoint(0, 0));
        break;
    case ITEM_BEST_FIT:
        FindBestFit();
        break;
    case ITEM_ZOOM_LABEL:
        PopupRatioMenu();
        break;
    default:
        break;
    }
}

void CMaskView::PopupRatioMenu()
{
    CZoomableView::PopupRatioMenu(m_RatioMenu, wxPoint(m_rectShow.x + m_rectShow.width, m_rectShow.y));
}

bool CMaskView::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    const uint32_t nMessage = pMes->nMessage;
    if (m_pTool)
    {
        const CSprite* pBar = m_pTool->m_pOptionBar;
        // Matches the bar itself and its direct children, not sprites nested deeper.
        const bool bFromBar = pBar && pMes->pFrom && (pMes->pFrom == pBar || pMes->pFrom->GetParent() == pBar);
        // The worker reports a tool's run to the view, which the tool gave as the sprite to report to.
        const bool bFromWorker = !pMes->pFrom && nMessage == MSG_ALGORITHM_PROGRESS;
        // These messages go to the tool and then straight to the base, so the view's own branches
        // below never see them, even if a message number is the same.
        if (bFromBar || bFromWorker)
        {
            m_pTool->ProcessMessage(pMes);
            return CMessageSprite::ProcessMessage(pMes);
        }
    }
    // MSG_UPDATE_VIEW is how the render thread asks for a composition. In the scroll branch the
    // sender is compared with both bars before it is cast to a scroll bar, so the order of those
    // tests matters.
    if (nMessage == MSG_UPDATE_VIEW)
        UpdateView();
    else if (nMessage == MSG_PICTURE_SHOWN && m_pPageSeam)
        m_pPageSeam->OnPictureShown();
    else if (nMessage == MSG_PANEL_CLICKED && pMes->pFrom == &m_TopBar)
        OnPanelItem(static_cast<uint32_t>(pMes->wParam));
    else if (nMessage == MSG_MENU_COMMAND && pMes->pFrom == &m_RatioMenu)
        OnRatioMenuCommand(static_cast<uint32_t>(pMes->wParam));
    else if ((nMessage == MSG_SCROLL_UP || nMessage == MSG_SCROLL_DOWN || nMessage == MSG_SCROLL_POSITION) &&
             (pMes->pFrom == &m_HScrollBar || pMes->pFrom == &m_VScrollBar))
        CaculateRect(ScrolledTopLeft(*static_cast<CSScrollBar*>(pMes->pFrom), pMes->pFrom == &m_HScrollBar, nMessage,
                                     ARROW_STEP));
    return CMessageSprite::ProcessMessage(pMes);
}

// ==================================================================== drawing (render thread)

bool CMaskView::RenderBaseLayer(unsigned int now)
{
    // Runs per frame in three steps: the state is collected, m_hook.Plan decides, and the rest
    // carries out the plan. Nothing is composed here; new pictures are requested with
    // MSG_UPDATE_VIEW and drawn in a later frame.
    MASK_RENDER_STATE state;
    state.bHasDocument = m_pDoc != nullptr;
    state.bDisplayEmpty = m_imgDisplay.m_pBits == nullptr;
    state.bContentChanged = m_pDoc && m_pDoc->m_bContentChanged;
    state.bRedraw = m_bRedraw;
    state.bHasOutline = m_chOutline.m_pBits != nullptr;
    state.nTimeMs = now;
    if (m_pTool && m_pTool->m_bShowOrgOnMove)
    {
        state.bFadeTool = true;
        // The move time is in microseconds while nTimeMs is in milliseconds; the plan has to allow
        // for the difference.
        state.nLastMoveMicros = m_pTool->m_nLastMoveTime;
    }
    const MASK_RENDER_PLAN plan = m_hook.Plan(state);
    if (plan.bBaseRenderOnly)
    {
        if (plan.bPostUpdate)
            PostMessage(MSG_UPDATE_VIEW, 0, 0, this);
        return CZoomableView::RenderBaseLayer(now);
    }
    // m_pDoc is not tested again, so the plan may ask for this only when the state reported a
    // document. Clearing before the post means that a change made afterwards sets the flag anew
    // and is not lost.
    if (plan.bClearContentChanged)
        m_pDoc->m_bContentChanged = false;
    if (plan.bPostUpdate)
        PostMessage(MSG_UPDATE_VIEW, 0, 0, this);
    if (m_bmpCavas.m_pBits && plan.repaint != MaskRepaint::None)
    {
        // Only a whole repaint lays down the grey first. Otherwise the picture is blended onto the
        // existing canvas and only its rectangle is reported as updated; the empty rectangle below
        // stands for the whole view.
        if (plan.repaint == MaskRepaint::Whole)
            std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, g_App.m_Skin.m_rgSkinColor[BACKGROUND_SKIN_GREY]);
        CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgDisplay, m_rectPicture.x, m_rectPicture.y,
                                        /*bBlendAlpha=*/true, wxRect(), OWN_ALPHA);
        // Drawn after the picture and at the same rectangle, so the outline lies on top of it.
        if (plan.bDrawOutline)
            m_hook.BlendingSelection(&m_bmpCavas, m_chOutline,
                                     CRectI(m_rectPicture.x, m_rectPicture.y, m_rectPicture.width, m_rectPicture.height));
        UpdateRectangle(plan.repaint == MaskRepaint::Whole ? wxRect() : m_rectPicture, true);
        // The exchange lets only the first frame with a picture post the message, which
        // ProcessMessage passes on to the page.
        if (m_imgDisplay.m_pBits && !m_bPictureShown.exchange(true))
            PostMessage(MSG_PICTURE_SHOWN, 0, 0, this);
    }
    // Takes effect in a later frame: SetOrgOpacity stores the value and posts an update if it
    // differs from the last one.
    if (plan.bSetOpacity)
        SetOrgOpacity(plan.nOpacity);
    return plan.bResult;
}
