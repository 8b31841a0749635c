// The picture view: picture and title, the zoom and pan geometry with its notifications, the toolbar and the ratio
// menu, drawing (picture, navigator, ratio label, title) and the mouse and keys.
#include "Lib/RenderWindow/View/PicView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/ImageCore/RectEdges.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/View/ZoomedPicture.h"

// Shows one borrowed 8-bit or 16-bit picture with a title, a toolbar, a ratio label and a
// navigator. The state everything turns on is the ratio m_dRatio and the visible part
// m_rectSrcShow: mouse, keys, toolbar and menu change them, CaculateRect then asks for a redraw,
// and OnRatioChanged tells the parent and marks the label as outdated. The render step paints the
// canvas and records where navigator and label landed, and the input methods test the mouse
// against those rectangles. Both threads meet at m_csLock, which is recursive because locked
// methods call each other.
const double CSPicView::RATIO_PRESETS[CSPicView::RATIO_PRESET_COUNT] = {8.0,      4.0, 2.0,      1.0, 0.666667,
                                                                        0.5,      0.333333, 0.25, 0.1};
// Runs parallel to RATIO_PRESETS: the menu shows text i and OnRatioMenu applies ratio i, so both
// tables must change together.
const wchar_t* const CSPicView::RATIO_PRESET_TEXTS[CSPicView::RATIO_PRESET_COUNT] = {
    L"800%", L"400%", L"200%", L"100%", L"67%", L"50%", L"33%", L"25%", L"10%"};

namespace
{
// Skin greys: the canvas behind the picture, the ratio text and the title.
constexpr int SKIN_BACKGROUND = 5;
constexpr int SKIN_RATIO_TEXT = 0;
constexpr int SKIN_TITLE = 1;
constexpr int FULL_OPACITY = 256;
// The toolbar's own rectangle until the view lays it out.
const wxRect INITIAL_TOOLBAR_RECT(0, 0, 100, 100);
const wxRect INITIAL_MENU_RECT(0, 0, 100, 100);
// Where the toolbar relays a button click: the button id (the strip cell + 1) plus 65536 x the bar's id.
constexpr uint64_t ToolBarCommand(int nCell)
{
    return static_cast<uint64_t>(nCell + 1) + (static_cast<uint64_t>(CSPicView::TOOLBAR_ID) << 16);
}
// A picture point packed into the click message's lParam.
int64_t PackPoint(wxPoint pt)
{
    return static_cast<int64_t>(static_cast<uint32_t>(pt.x) + static_cast<uint32_t>(pt.y) * CSPicView::CLICK_Y_FACTOR);
}
// The navigator shading of one colour component: the frame lightened, the marked visible part half-way to white,
// the rest darkened to half.
inline uint8_t ShadeBorder(uint8_t c)
{
    return static_cast<uint8_t>((c + 512) / 3);
}
inline uint8_t ShadeMarked(uint8_t c)
{
    return static_cast<uint8_t>((c + 255) / 2);
}
inline uint8_t ShadeOther(uint8_t c)
{
    return static_cast<uint8_t>(c / 2);
}
} // namespace

CSPicView::CSPicView() = default;

// Called here because once this destructor has finished, a virtual call from a base destructor no
// longer reaches this class's Free.
CSPicView::~CSPicView()
{
    Free(true);
}

// ==================================================================== picture and state

void CSPicView::SetBitmap(CHalvicImage8* pPicture, const wchar_t* pszTitle, bool bBestFit)
{
    SetPicture(pPicture, nullptr, /*bDeep=*/false, pszTitle, bBestFit);
}

void CSPicView::SetBitmap(CHalvicImage16* pPicture, const wchar_t* pszTitle, bool bBestFit)
{
    SetPicture(nullptr, pPicture, /*bDeep=*/true, pszTitle, bBestFit);
}

// Keeps only the pointer, so the picture must stay alive while the view shows it. A picture with
// pixels replaces one of either depth. A null or empty one clears only the pointer of its own
// depth, told by bDeep: clearing the 8-bit picture leaves a 16-bit one on show.
void CSPicView::SetPicture(CHalvicImage8* pImage8, CHalvicImage16* pImage16, bool bDeep, const wchar_t* pszTitle,
                           bool bBestFit)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        const bool b8 = pImage8 && pImage8->m_pBits;
        const bool b16 = pImage16 && pImage16->m_pBits;
        if (b8 || b16)
        {
            m_pImage8 = b8 ? pImage8 : nullptr;
            m_pImage16 = b16 ? pImage16 : nullptr;
            m_nSrcWidth = b8 ? pImage8->m_nWidth : pImage16->m_nWidth;
            m_nSrcHeight = b8 ? pImage8->m_nHeight : pImage16->m_nHeight;
            if (bBestFit)
            {
                FindBestFit();
            }
            else
            {
                // Ratio 1 with the visible corner kept, pushed back inside a smaller picture.
                m_dRatio = 1.0;
                CaculateRect(m_rectSrcShow.GetTopLeft());
            }
        }
        else if (bDeep)
        {
            m_pImage16 = nullptr;
        }
        else
        {
            m_pImage8 = nullptr;
        }
        sscpy(m_szTitle, TITLE_CHARS, pszTitle ? pszTitle : L"");
        // DrawTitle reuses this picture as long as it fits, so without freeing it the old title
        // would stay on screen.
        m_imgTitle.Free();
    }
    m_bRatioLabelDirty = true;
    SetRedrawFlag();
}

void CSPicView::SetDefaultCursor(const wxCursor& cursor)
{
    // An invalid cursor is stored as an empty one, which makes OnSetCursor choose by the picture
    // again.
    m_cursorDefault = cursor.IsOk() ? cursor : wxCursor();
}

// Takes over the ratio and the visible top-left corner, not the centre, so views of different
// sizes agree at that corner. Unlike the ratio setters it does not call NotifyStatusChanged.
void CSPicView::CopyStatusFromOtherView(CSPicView* pOther)
{
    if (!pOther || pOther == this)
        return;
    double dRatio;
    wxPoint topLeft;
    {
        // The other view's lock is released before this view's is taken, so two views copying from
        // each other cannot block one another.
        std::lock_guard<std::recursive_mutex> other(pOther->m_csLock);
        dRatio = pOther->m_dRatio;
        topLeft = pOther->m_rectSrcShow.GetTopLeft();
    }
    // Written as a negation so that NaN is refused along with zero and negative ratios.
    if (!(dRatio > 0))
        return;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_dRatio = dRatio;
        CaculateRect(topLeft);
    }
    m_bRatioLabelDirty = true;
}

bool CSPicView::IsWholeVisible() const
{
    return m_rectSrcShow == wxRect(0, 0, static_cast<int>(m_nSrcWidth), static_cast<int>(m_nSrcHeight));
}

// The middle of the drawn picture in source coordinates, used as the fixed point for zooming by
// key or button. It takes no lock, so both callers hold it.
wxPoint CSPicView::CentrePoint() const
{
    return ClientToSrc(
        wxPoint(m_rectPicture.x + m_rectPicture.width / 2, m_rectPicture.y + m_rectPicture.height / 2), true);
}

// The size the picture object has now. DrawBitmap compares it with m_nSrcWidth and m_nSrcHeight,
// the size the geometry was worked out for.
wxSize CSPicView::PictureSize() const
{
    if (m_pImage8)
        return wxSize(static_cast<int>(m_pImage8->m_nWidth), static_cast<int>(m_pImage8->m_nHeight));
    if (m_pImage16)
        return wxSize(static_cast<int>(m_pImage16->m_nWidth), static_cast<int>(m_pImage16->m_nHeight));
    return wxSize(0, 0);
}

// ==================================================================== geometry

bool CSPicView::HasBitmap()
{
    return (m_pImage8 && m_pImage8->m_pBits) || (m_pImage16 && m_pImage16->m_pBits);
}

void CSPicView::OnRatioChanged()
{
    NotifyStatusChanged();
    m_bRatioLabelDirty = true;
}

// When the base refuses the step, false goes back with no notification and no new label. The
// notification is left until this method's own lock is released.
bool CSPicView::Zoom(bool bIn, wxPoint s)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (!CZoomableView::Zoom(bIn, s))
            return false;
    }
    OnRatioChanged();
    return true;
}

bool CSPicView::SetRatio(double r)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (!CZoomableView::SetRatio(r))
            return false;
    }
    OnRatioChanged();
    return true;
}

// Shows the source point s in the middle of the picture area. With an area 800 wide and r = 2, 400
// source pixels are visible, so s.x = 500 puts the left edge at 500 - 200 = 300.
void CSPicView::SetRatio(double r, wxPoint s)
{
    if (!(r > 0) || !std::isfinite(r))
        return;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_dRatio = r;
        // NotifyStatusChanged tests m_dRatio, so the new ratio must be stored first.
        NotifyStatusChanged();
        CaculateRect(wxPoint(s.x - static_cast<int>(m_rectShow.width / r) / 2,
                             s.y - static_cast<int>(m_rectShow.height / r) / 2));
    }
    m_bRatioLabelDirty = true;
}

bool CSPicView::FindBestFit()
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (!CZoomableView::FindBestFit())
            return false;
    }
    OnRatioChanged();
    return true;
}

// Every move of the visible part made in this class goes through here, so callers need no redraw
// request of their own.
void CSPicView::CaculateRect(wxPoint topLeft)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        CZoomableView::CaculateRect(topLeft);
    }
    SetRedrawFlag();
}

// Rounds to the nearest whole percent: 0.666667 gives floor(67.1667) = 67, and 0.125 gives
// floor(13.0) = 13.
std::wstring CSPicView::RatioText(double dRatio)
{
    return std::to_wstring(static_cast<long long>(std::floor(dRatio * 100 + 0.5))) + L"%";
}

void CSPicView::NotifyStatusChanged()
{
    if (m_dRatio >= NOTIFY_MIN_RATIO)
        PostToParent(MSG_PICVIEW_NOTIFY, PICVIEW_CHANGED, 0);
}

// ==================================================================== sprite

bool CSPicView::OnCreate()
{
    if (!CZoomableView::OnCreate())
        return false;
    m_toolBar.AddItem(CELL_ZOOM_IN, nullptr, Str("zoomin"), false, false);
    m_toolBar.AddItem(CELL_ZOOM_OUT, nullptr, Str("zoomout"), false, false);
    m_toolBar.AddItem(CELL_REAL_SIZE, nullptr, Str("realsize"), false, /*bGapBefore=*/true);
    m_toolBar.AddItem(CELL_BEST_FIT, nullptr, Str("bestfit"), false, false);
    if (!m_toolBar.Create(this, nullptr, TOOLBAR_ID, INITIAL_TOOLBAR_RECT, TOOLBAR_Z_ORDER, L"picviewtool.png"))
        return false;
    AppendChild(&m_toolBar);
    if (!m_menuRatio.Create(nullptr, m_pTopWnd, RATIO_MENU_ID, INITIAL_MENU_RECT, RATIO_MENU_Z_ORDER))
        return false;
    // The toolbar's width comes from its items, so the layout has to follow the AddItem calls.
    LayOut(m_rectInParent.width, m_rectInParent.height);
    return true;
}

void CSPicView::LayOut(int w, int h)
{
    m_toolBar.MoveSprite(MARGIN, MARGIN, m_toolBar.GetTotalSize(TOOLBAR_HEIGHT), TOOLBAR_HEIGHT);
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    // A view smaller than its margins has an empty picture area, never a negative one.
    m_rectShow = wxRect(MARGIN, AREA_TOP, std::max(w - 2 * MARGIN, 0), std::max(h - AREA_TOP - MARGIN, 0));
}

void CSPicView::MoveSprite(const wxRect& rect)
{
    MoveSprite(rect.x, rect.y, rect.width, rect.height);
}

void CSPicView::MoveSprite(int x, int y, int w, int h)
{
    CZoomableView::MoveSprite(wxRect(x, y, w, h));
    LayOut(w, h);
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        CaculateRect(m_rectSrcShow.GetTopLeft());
        // The title was cut to the old width. DrawTitle makes a new one only when there is none or
        // it is too wide, so after widening the view a shortened title would otherwise stay short.
        m_imgTitle.Free();
    }
    SetRedrawFlag();
}

wxRect CSPicView::GetFocusRectangle()
{
    if (!HasBitmap())
        return CZoomableView::GetFocusRectangle();
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    return ClientToTop(m_rectShow);
}

// Drops what the view made itself, the label, the title and the menu's content. The shown picture
// belongs to the caller and is not touched here.
void CSPicView::Free(bool bAll)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_imgRatioLabel.Free();
        m_imgTitle.Free();
        m_cursorDefault = wxCursor();
    }
    m_menuRatio.Free(bAll);
    CZoomableView::Free(bAll);
}

// ==================================================================== drawing

bool CSPicView::RenderBaseLayer(unsigned int /*now*/)
{
    if (!m_bmpCavas.m_pBits)
        return false;
    // The flag is read and cleared in one step before the label is built, so a ratio change that
    // arrives meanwhile sets it again and the next frame builds another label.
    if (m_bRatioLabelDirty.exchange(false))
    {
        BuildRatioLabel();
        m_bRedraw = true;
    }
    bool bRedrawn = false;
    if (m_bRedraw)
    {
        std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, g_App.m_Skin.m_rgSkinColor[SKIN_BACKGROUND]);
        // The fill has just wiped the picture, so it must be drawn again as well.
        m_bDrawPicture = true;
        DrawTitle();
        // Emptied first: without a label in this frame, a click in its old place must not open the
        // ratio menu.
        m_rectRatioLabel = wxRect();
        if (HasBitmap() && m_imgRatioLabel.m_pBits)
        {
            const wxRect rc(static_cast<int>(m_bmpCavas.m_nWidth - m_imgRatioLabel.m_nWidth) - MARGIN,
                            (LABEL_BAND - static_cast<int>(m_imgRatioLabel.m_nHeight)) / 2,
                            static_cast<int>(m_imgRatioLabel.m_nWidth), static_cast<int>(m_imgRatioLabel.m_nHeight));
            CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgRatioLabel, rc.x, rc.y, true, wxRect(), FULL_OPACITY);
            m_rectRatioLabel = rc;
        }
        UpdateRectangle(wxRect(), true);
        bRedrawn = true;
    }
    if (m_bDrawPicture)
    {
        DrawBitmap();
        m_bDrawPicture = false;
    }
    return bRedrawn;
}

void CSPicView::BuildRatioLabel()
{
    m_imgRatioLabel.Free();
    if (!HasBitmap())
        return;
    CBasicImageResource& res = g_App.m_BasicRes;
    CHalvicImage8 imgText;
    if (!res.StringToBitmap(RatioText(m_dRatio).c_str(), &imgText, nullptr, 0, 0, nullptr, /*bBold=*/true))
        return;
    if (!m_imgRatioLabel.Create(imgText.m_nWidth + 2 * LABEL_PADDING, LABEL_HEIGHT) ||
        !res.ExpandImage(&m_imgRatioLabel, &res.m_imgRoundFrame, 0, 0))
    {
        // A label without its frame is dropped, and RenderBaseLayer then shows none.
        m_imgRatioLabel.Free();
        return;
    }
    CBasicImageResource::BlendText(&m_imgRatioLabel, &imgText, LABEL_PADDING,
                                   (LABEL_HEIGHT - static_cast<int>(imgText.m_nHeight)) / 2,
                                   g_App.m_Skin.m_rgSkinColor[SKIN_RATIO_TEXT], wxRect());
}

void CSPicView::DrawTitle()
{
    m_rectTitle = wxRect();
    if (!m_szTitle[0] || !HasBitmap())
        return;
    const int nToolBar = m_toolBar.GetTotalLength();
    // The width left for the title. With 300 left and a title 120 wide, it starts 90 pixels into
    // that space, plus TITLE_OFFSET.
    const int A = static_cast<int>(m_bmpCavas.m_nWidth) - nToolBar - TITLE_RESERVE;
    // No room beside the toolbar and the label: no title (a limit of 0 would let it run over both).
    if (A < 1)
        return;
    if (!m_imgTitle.m_pBits || A < static_cast<int>(m_imgTitle.m_nWidth))
    {
        if (!g_App.m_BasicRes.StringToBitmap(m_szTitle, &m_imgTitle, nullptr, TITLE_FONT_SIZE, A, nullptr,
                                             /*bBold=*/true))
        {
            m_imgTitle.Free();
            return;
        }
    }
    const int w = static_cast<int>(m_imgTitle.m_nWidth), h = static_cast<int>(m_imgTitle.m_nHeight);
    const int x = nToolBar + (A - w) / 2 + TITLE_OFFSET;
    const int y = (AREA_TOP - h) / 2;
    CBasicImageResource::BlendText(&m_bmpCavas, &m_imgTitle, x, y, g_App.m_Skin.m_rgSkinColor[SKIN_TITLE], wxRect());
    m_rectTitle = wxRect(x, y, w, h);
}

void CSPicView::DrawBitmap()
{
    if (!HasBitmap())
        return;
    const wxSize picture = PictureSize();
    if (static_cast<uint32_t>(picture.x) != m_nSrcWidth || static_cast<uint32_t>(picture.y) != m_nSrcHeight)
    {
        // The caller changed the picture's size: find the visible part again and draw in a later frame.
        m_nSrcWidth = static_cast<uint32_t>(picture.x);
        m_nSrcHeight = static_cast<uint32_t>(picture.y);
        CaculateRect(m_rectSrcShow.GetTopLeft());
        PostMessage(MSG_REPAINT_TREE, 0, 0, this);
        return;
    }
    const wxRect rcSrc = m_rectSrcShow;
    if (rcSrc.width < 1 || rcSrc.height < 1)
        return;
    if (!DrawScaledPart(rcSrc))
        return;
    // The navigator appears when less than half of the picture's area is visible. Of 4000 x 3000
    // (12 million pixels), a part of 2000 x 1500 shows it and one of 3000 x 2500 does not. The
    // 64-bit products matter, since 50000 x 50000 exceeds an int.
    if (int64_t(rcSrc.width) * rcSrc.height < int64_t(picture.x) * picture.y / 2)
        DrawNav(picture);
    else
        m_rectNav = wxRect();
}

// Needs HasBitmap to be true: only then does a null m_pImage8 mean that m_pImage16 can be used.
// The rectangle actually covered goes to m_rectPicture, which the mouse methods use for hit tests
// and dragging.
bool CSPicView::DrawScaledPart(const wxRect& rcSrc)
{
    // Sampled, converted for display and blended in one pass: no scaled copy is made.
    if (m_pImage8)
        return DrawPicture(m_pImage8);
    wxRect rcDisplay;
    if (!DrawZoomedPart16(*m_pImage16, rcSrc, m_dRatio, m_rectShow, &m_bmpCavas, &rcDisplay))
        return false;
    m_rectPicture = rcDisplay;
    return true;
}

void CSPicView::DrawNav(const wxSize& picture)
{
    // A navigator only fits a large picture area; where none is drawn, none may answer the mouse.
    if (m_rectShow.width < NAV_MIN_AREA || m_rectShow.height < NAV_MIN_AREA)
    {
        m_rectNav = wxRect();
        return;
    }
    const int64_t W = picture.x, H = picture.y;
    int nw = NAV_SIZE, nh = NAV_SIZE;
    if (H < W)
        nh = static_cast<int>(NAV_SIZE * H / W);
    else
        nw = static_cast<int>(NAV_SIZE * W / H);
    // A very thin picture still gets a thumbnail row or column inside the frame.
    nw = std::max(nw, 2);
    nh = std::max(nh, 2);
    const int R = m_rectShow.x + m_rectShow.width - 1;
    const int T = m_rectShow.y;
    const CRectI rcNav = RectFromInclusiveCorners(CPointI(R - nw - 1, T + 1), CPointI(R - 1, T + nh + 1));
    m_rectNav = wxRect(rcNav.x, rcNav.y, rcNav.width, rcNav.height);
    const wxRect& nav = m_rectNav;

    // The visible part scaled into the navigator, corners inclusive.
    const wxRect& rcSrc = m_rectSrcShow;
    // Scaled with integer division: in a navigator 200 wide, source columns 1000 to 1999 of 4000
    // are marked from 50 to 99.
    const int nMarkLeft = nav.x + static_cast<int>(rcSrc.x * int64_t(nav.width) / W);
    const int nMarkTop = nav.y + static_cast<int>(rcSrc.y * int64_t(nav.height) / H);
    const int nMarkRight = nav.x + static_cast<int>((rcSrc.x + rcSrc.width - 1) * int64_t(nav.width) / W);
    const int nMarkBottom = nav.y + static_cast<int>((rcSrc.y + rcSrc.height - 1) * int64_t(nav.height) / H);

    CHalvicImage8 thumb;
    const CRectI rcWhole(0, 0, picture.x, picture.y);
    const bool bThumb = m_pImage8 ? FastSubSampleResize(m_pImage8, &thumb, nav.width - 2, nav.height - 2,
                                                        ZOOM_SHRINK_SAMPLES, rcWhole)
                                  : FastSubSampleResize16(m_pImage16, &thumb, nav.width - 2, nav.height - 2,
                                                          ZOOM_SHRINK_SAMPLES, rcWhole, COLOR_SPACE_SRGB);
    if (!bThumb)
        return;

    wxRect rcShade = nav;
    // The loop writes through a raw row pointer, so the area is cut to the canvas first. The
    // border test below uses the uncut edges, so a cut side gets no false border.
    rcShade.Intersect(wxRect(0, 0, static_cast<int>(m_bmpCavas.m_nWidth), static_cast<int>(m_bmpCavas.m_nHeight)));
    const int nRight = nav.x + nav.width - 1, nBottom = nav.y + nav.height - 1;
    for (int y = rcShade.y; y < rcShade.y + rcShade.height; ++y)
    {
        CPixel8* pRow = m_bmpCavas.GetBuffer(0, y);
        for (int x = rcShade.x; x < rcShade.x + rcShade.width; ++x)
        {
            CPixel8& p = pRow[x];
            uint8_t (*shade)(uint8_t) = ShadeOther;
            if (x == nav.x || x == nRight || y == nav.y || y == nBottom)
                shade = ShadeBorder;
            else if (x >= nMarkLeft && x <= nMarkRight && y >= nMarkTop && y <= nMarkBottom)
                shade = ShadeMarked;
            p.b = shade(p.b);
            p.g = shade(p.g);
            p.r = shade(p.r);
        }
    }
    // Goes over the shaded area but inside the one-pixel frame; the black dot after it marks the
    // middle of the visible part.
    CBasicImageResource::BlendImage(&m_bmpCavas, &thumb, nav.x + 1, nav.y + 1, false, wxRect(), NAV_THUMB_OPACITY);
    m_bmpCavas.PutPixelSafe(nMarkLeft + (nMarkRight - nMarkLeft + 1) / 2, nMarkTop + (nMarkBottom - nMarkTop + 1) / 2,
                            CPixel8(0, 0, 0, 255));
}

// ==================================================================== input

void CSPicView::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    bool bCapture = false;
    bool bOnPicture = false;
    bool bOnLabel = false;
    wxPoint ptNav(-1, -1);
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        bOnPicture = HasBitmap() && m_rectPicture.Contains(pt) && !m_bButtonDown;
        if (bOnPicture)
        {
            m_ptPress = pt;
            m_bPressOnPicture = true;
            if (m_rectNav.Contains(pt))
            {
                // A press on the navigator moves the view; its release is no click on the picture.
                ptNav = wxPoint(pt.x - m_rectNav.x, pt.y - m_rectNav.y);
                m_bPressOnPicture = false;
            }
            else if (!IsWholeVisible())
            {
                m_bButtonDown = true;
                // The source point under the pointer; OnMouseMove keeps it there during the drag.
                m_ptDragAnchor = ClientToSrc(pt, true);
                bCapture = true;
            }
        }
        else
        {
            m_bPressOnPicture = false;
            bOnLabel = m_rectRatioLabel.Contains(pt);
        }
    }
    if (ptNav.x >= 0)
        OnNavClick(ptNav);
    else if (bCapture)
        SetMouseCapture();
    else if (bOnLabel)
        PopupRatioMenu();
    else if (!bOnPicture)
        CZoomableView::OnLButtonDown(pt, evt);
}

void CSPicView::OnNavClick(wxPoint p)
{
    wxPoint topLeft;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        const wxRect& nav = m_rectNav;
        // The navigator may have changed since the press was tested, so the point is checked
        // again. An empty navigator returns here too, which keeps the divisions below from
        // dividing by zero.
        if (p.x < 0 || p.y < 0 || p.x >= nav.width || p.y >= nav.height)
            return;
        const int64_t W = m_nSrcWidth, H = m_nSrcHeight;
        // Rounded to the nearest source pixel, then used as the centre. With a navigator 200 wide,
        // a picture of 4000 and p.x = 50, x is 1000; an area of 800 at ratio 0.5 shows 1600 source
        // pixels, so the left edge becomes 1000 - 800 = 200.
        const int x = static_cast<int>((p.x * W + nav.width / 2) / nav.width);
        const int y = static_cast<int>((p.y * H + nav.height / 2) / nav.height);
        topLeft = wxPoint(x - static_cast<int>(m_rectShow.width / m_dRatio + 0.5) / 2,
                          y - static_cast<int>(m_rectShow.height / m_dRatio + 0.5) / 2);
    }
    NotifyStatusChanged();
    CaculateRect(topLeft);
}

void CSPicView::PopupRatioMenu()
{
    wxPoint ptAnchor;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        ptAnchor = ClientToTop(wxPoint(m_rectRatioLabel.x + m_rectRatioLabel.width,
                                       m_rectRatioLabel.y + m_rectRatioLabel.height));
    }
    m_menuRatio.Free(false);
    m_menuRatio.AddMenuItemI(L"F", MENU_BEST_FIT, Str("bestfit"), nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
    m_menuRatio.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_SEPARATOR);
    // The command number carries the preset's index, which OnRatioMenu gets back by subtracting
    // MENU_FIRST_PRESET.
    for (int i = 0; i < RATIO_PRESET_COUNT; ++i)
        m_menuRatio.AddMenuItemI(nullptr, MENU_FIRST_PRESET + static_cast<uint32_t>(i), RATIO_PRESET_TEXTS[i],
                                 nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
    PopupMenu(m_pTopWnd, &m_menuRatio, ptAnchor, /*bDown=*/true, /*bRight=*/false, this);
}

void CSPicView::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    bool bMoved = false;
    wxPoint topLeft;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (m_bButtonDown)
        {
            // Worked out from the anchor of the press, not from the last move, so rounding errors
            // do not add up. At ratio 2, with the anchor at 500 and the pointer 100 pixels into
            // the picture, the left edge becomes 500 - 50 = 450.
            topLeft = wxPoint(m_ptDragAnchor.x - static_cast<int>((pt.x - m_rectPicture.x) / m_dRatio + 0.5),
                              m_ptDragAnchor.y - static_cast<int>((pt.y - m_rectPicture.y) / m_dRatio + 0.5));
            bMoved = true;
        }
    }
    if (bMoved)
    {
        NotifyStatusChanged();
        CaculateRect(topLeft);
    }
    OnSetCursor(pt);
    CZoomableView::OnMouseMove(pt, evt);
}

void CSPicView::OnLButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    bool bDragging;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        bDragging = m_bButtonDown;
        // Only the press and release points count, so a drag that ends within CLICK_SLOP of its
        // start is reported as a click, not as a drag.
        const bool bFar = std::abs(pt.x - m_ptPress.x) > CLICK_SLOP || std::abs(pt.y - m_ptPress.y) > CLICK_SLOP;
        if (bFar)
        {
            if (bDragging)
                PostToParent(MSG_PICVIEW_NOTIFY, PICVIEW_DRAG_ENDED, 0);
        }
        else if (m_bClickFeedback && m_bPressOnPicture)
        {
            // A release just beside the picture's edge means the edge pixel, not the picture's corner.
            const wxPoint ptOn(std::clamp(pt.x, m_rectPicture.x, m_rectPicture.x + m_rectPicture.width - 1),
                               std::clamp(pt.y, m_rectPicture.y, m_rectPicture.y + m_rectPicture.height - 1));
            PostToParent(MSG_PICVIEW_NOTIFY, PICVIEW_CLICKED, PackPoint(ClientToSrc(ptOn, true)));
        }
        m_bPressOnPicture = false;
        m_bButtonDown = false;
    }
    if (bDragging)
        ReleaseMouseCapture();
    else
        CZoomableView::OnLButtonUp(pt, evt);
}

// The lock covers the whole base handler, so a render pass cannot change the picture's rectangle
// halfway through.
void CSPicView::OnMouseWheel(wxPoint pt, short delta)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    CZoomableView::OnMouseWheel(pt, delta);
}

void CSPicView::OnTrackZoom(wxPoint pt, double factor)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    CZoomableView::OnTrackZoom(pt, factor);
}

// Ends the drag without posting PICVIEW_DRAG_ENDED or a click.
void CSPicView::OnLossMouseCapture()
{
    m_bButtonDown = false;
    CZoomableView::OnLossMouseCapture();
}

// Over the picture the navigator comes first, then the caller's cursor, then the sign that the
// picture can be dragged. The case is picked under the lock and the window is called after it is
// released.
bool CSPicView::OnSetCursor(wxPoint pt)
{
    enum class Over
    {
        Nothing,
        Navigator,
        DefaultCursor,
        Pannable,
        RatioLabel
    } over = Over::Nothing;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (HasBitmap() && m_rectPicture.Contains(pt))
        {
            if (m_rectNav.Contains(pt))
                over = Over::Navigator;
            else if (m_cursorDefault.IsOk())
                over = Over::DefaultCursor;
            else if (!IsWholeVisible())
                over = Over::Pannable;
        }
        else if (m_rectRatioLabel.Contains(pt))
        {
            over = Over::RatioLabel;
        }
    }
    CRenderCore* pWnd = m_pTopWnd;
    if (!pWnd || over == Over::Nothing)
        return CZoomableView::OnSetCursor(pt);
    switch (over)
    {
    case Over::Navigator:
        pWnd->SetStandardCursor(wxCURSOR_CROSS);
        break;
    case Over::DefaultCursor:
        pWnd->SetCustomCursor(m_cursorDefault);
        break;
    case Over::Pannable:
    {
        // The resource object's move cursor; the stock hand where the window could not build it.
        const wxCursor& move = g_App.m_Resource.m_hHandCursor;
        if (move.IsOk())
            pWnd->SetCustomCursor(move);
        else
            pWnd->SetStandardCursor(wxCURSOR_HAND);
        break;
    }
    // Only the ratio label gets here, as Over::Nothing has already returned.
    default:
        pWnd->SetStandardCursor(wxCURSOR_HAND);
        break;
    }
    return true;
}

void CSPicView::OnKeyDown(wxKeyEvent& evt)
{
    if (!HasBitmap())
        return;
    const int nKey = evt.GetKeyCode();
    if (evt.ControlDown() && (nKey == WXK_NUMPAD_ADD || nKey == WXK_NUMPAD_SUBTRACT))
    {
        wxPoint s;
        {
            std::lock_guard<std::recursive_mutex> own(m_csLock);
            s = CentrePoint();
        }
        Zoom(nKey == WXK_NUMPAD_ADD, s);
        return;
    }
    int dx = 0, dy = 0;
    switch (nKey)
    {
    case WXK_LEFT:
        dx = -1;
        break;
    case WXK_RIGHT:
        dx = 1;
        break;
    case WXK_UP:
        dy = -1;
        break;
    case WXK_DOWN:
        dy = 1;
        break;
    default:
        return;
    }
    wxPoint topLeft;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // The step is fixed on screen, not in the picture: at ratio 0.5 an arrow key moves by
        // twice ARROW_STEP source pixels.
        const int nStep = static_cast<int>(ARROW_STEP / m_dRatio);
        topLeft = wxPoint(m_rectSrcShow.x + dx * nStep, m_rectSrcShow.y + dy * nStep);
    }
    NotifyStatusChanged();
    CaculateRect(topLeft);
}

bool CSPicView::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED)
        OnToolBarButton(static_cast<unsigned int>(pMes->wParam));
    else if (pMes && pMes->nMessage == MSG_MENU_COMMAND)
        OnRatioMenu(static_cast<uint32_t>(pMes->wParam));
    // The base sees every message, including those handled above.
    return CZoomableView::ProcessMessage(pMes);
}

void CSPicView::OnToolBarButton(unsigned int nButton)
{
    if (nButton == ToolBarCommand(CELL_ZOOM_IN) || nButton == ToolBarCommand(CELL_ZOOM_OUT))
    {
        wxPoint s;
        {
            std::lock_guard<std::recursive_mutex> own(m_csLock);
            s = CentrePoint();
        }
        Zoom(nButton == ToolBarCommand(CELL_ZOOM_IN), s);
    }
    else if (nButton == ToolBarCommand(CELL_REAL_SIZE))
    {
        {
            std::lock_guard<std::recursive_mutex> own(m_csLock);
            m_dRatio = 1.0;
        }
        OnRatioChanged();
        CaculateRect(wxPoint(0, 0));
    }
    else if (nButton == ToolBarCommand(CELL_BEST_FIT))
    {
        FindBestFit();
    }
}

// A command outside the preset range is ignored, which keeps the table index valid.
// MENU_FIRST_PRESET + 3 gives ratio 1.0, the entry shown as 100%.
void CSPicView::OnRatioMenu(uint32_t nCommand)
{
    if (nCommand == MENU_BEST_FIT)
        FindBestFit();
    else if (nCommand >= MENU_FIRST_PRESET && nCommand < MENU_FIRST_PRESET + RATIO_PRESET_COUNT)
        SetRatio(RATIO_PRESETS[nCommand - MENU_FIRST_PRESET]);
}
