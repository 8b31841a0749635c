// The edit view: children and panel items, layout, zoom roads, scroll bars, auto-scroll, the display composite and
// the refresh road, and the drawing of the composite and the selection's outline. Tool hosting: EditViewInput.cpp.
#include "Src/Trevix/Edit/View/EditView.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/View/PicView.h"
#include "Lib/RenderWindow/View/ZoomedPicture.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/View/EditViewDialogs.h"
#include "Src/Trevix/Edit/View/ViewComposite.h"
#include "Src/Trevix/Tools/Tool.h"

namespace
{
// Creation rectangles and z-orders of the children; MoveSprite gives them their places.
const wxRect COMMAND_PANEL_RECT(0, 0, 100, 30);
const wxRect SELECTION_PANEL_RECT(0, 0, 40, 40);
const wxRect MENU_RECT(0, 0, 100, 100);
const wxRect VSCROLL_RECT(0, 0, CSScrollBar::THICKNESS, 100);
const wxRect HSCROLL_RECT(0, 0, 100, CSScrollBar::THICKNESS);
const wxRect OVERLAY_RECT(0, 0, 100, 100);
const wxRect CURSOR_RECT(0, 0, 32, 32);
constexpr int COMMAND_PANEL_Z_ORDER = 2;
constexpr int SELECTION_PANEL_Z_ORDER = 4;
constexpr int VIEW_MENU_Z_ORDER = 201;
constexpr int SUBMENU_Z_ORDER = 202;
constexpr int SCROLL_Z_ORDER = 5;
constexpr int OVERLAY_Z_ORDER = 3;
constexpr int CURSOR_Z_ORDER = 6;
// Panel item kinds: a push button and a plain label.
constexpr uint8_t ITEM_BUTTON = 1;
constexpr uint8_t ITEM_LABEL = _PANEL_ITEM_::KIND_LABEL;
// The zoom percentage and the histogram keep these places from the panel's right edge.
constexpr int ZOOM_LABEL_RIGHT = 79;
constexpr int ZOOM_LABEL_WIDTH = 78;
constexpr int HISTOGRAM_RIGHT = 210;
constexpr int HISTOGRAM_WIDTH = 130;
constexpr int ITEM_TOP = 1;
constexpr int ITEM_HEIGHT = 38;

// One command panel item: id, place, kind, tip key (null: none) and picture cell (-1: none).
struct PANEL_ITEM_DEF
{
    uint32_t nID;
    wxRect rect;
    uint8_t nKind;
    const char* pszTipKey;
    // An index into the cell list handed to AddItems together with the table, so a table must go
    // with the strip it was written for.
    int nCell;
};

// The four small zoom buttons every page has.
const PANEL_ITEM_DEF ZOOM_ITEMS[] = {
    {CSEditView::ITEM_ZOOM_IN, wxRect(1, 1, 19, 19), ITEM_BUTTON, "zoomin_panel", 0},
    {CSEditView::ITEM_ZOOM_OUT, wxRect(20, 1, 19, 19), ITEM_BUTTON, "zoomout_panel", 1},
    {CSEditView::ITEM_REAL_SIZE, wxRect(1, 20, 19, 19), ITEM_BUTTON, "realsize", 2},
    {CSEditView::ITEM_BEST_FIT, wxRect(20, 20, 19, 19), ITEM_BUTTON, "bestfit", 3},
};
// The file buttons of a page that is not a plug-in page.
const PANEL_ITEM_DEF FILE_ITEMS[] = {
    {CSEditView::ITEM_SAVE, wxRect(50, 1, 39, 38), ITEM_BUTTON, "save", 4},
    {CSEditView::ITEM_WIZARD, wxRect(90, 1, 39, 38), ITEM_BUTTON, "wizard", 5},
    {CSEditView::ITEM_INFO, wxRect(130, 1, 39, 38), ITEM_BUTTON, "info", 6},
    {CSEditView::ITEM_ADD_IMAGE, wxRect(170, 1, 39, 38), ITEM_BUTTON, "addimg", 8},
    {CSEditView::ITEM_PRINT, wxRect(210, 1, 39, 38), ITEM_BUTTON, "printsingle", 10},
};
// The plug-in page's one wide button, captioned as well as tipped.
const PANEL_ITEM_DEF PLUGIN_ITEM = {CSEditView::ITEM_PLUGIN_APPLY, wxRect(50, 1, 200, 38), ITEM_BUTTON,
                                    "pluginapply", 4};
// Histogram and zoom percentage, placed again by every layout.
const PANEL_ITEM_DEF STATUS_ITEMS[] = {
    {CSEditView::ITEM_HISTOGRAM, wxRect(410, 1, 130, 38), ITEM_LABEL, nullptr, -1},
    {CSEditView::ITEM_ZOOM_LABEL, wxRect(540, 1, 60, 38), ITEM_BUTTON, nullptr, -1},
};
const PANEL_ITEM_DEF SELECTION_ITEMS[] = {
    {CSEditView::ITEM_SEL_DELETE, wxRect(0, 0, 20, 20), ITEM_BUTTON, "seldel", 0},
    {CSEditView::ITEM_SEL_FEATHER, wxRect(20, 0, 20, 20), ITEM_BUTTON, "selfeather", 1},
    {CSEditView::ITEM_SEL_INPAINT, wxRect(40, 0, 20, 20), ITEM_BUTTON, "seltoolinpaint", 2},
    {CSEditView::ITEM_SEL_MORE, wxRect(60, 0, 20, 20), ITEM_BUTTON, "selmore", 3},
};

// Adds the items in table order and stops at the first failure, leaving the earlier ones in the
// panel. With bCaption the tip text is also shown as the caption.
bool AddItems(CPanelSprite& panel, const CHalvicImageList& cells, const PANEL_ITEM_DEF* pDefs, size_t nCount,
              bool bCaption)
{
    for (size_t i = 0; i < nCount; ++i)
    {
        const PANEL_ITEM_DEF& d = pDefs[i];
        const wchar_t* pszTip = d.pszTipKey ? Str(d.pszTipKey) : nullptr;
        // The index is not checked against the list here; CreatePanel loads the strips through
        // LoadCells first, which turns down a strip with too few cells.
        const CHalvicImage8* pIcon = d.nCell >= 0 ? cells[static_cast<unsigned>(d.nCell)] : nullptr;
        if (!panel.AddItem(d.nID, d.rect, d.nKind, bCaption ? pszTip : nullptr, pszTip, pIcon))
            return false;
    }
    return true;
}

// Loads a strip of the skin folder cut into cells; false when it does not load or holds fewer cells.
bool LoadCells(CHalvicImageList& list, const wchar_t* pszStrip, int nCellWidth, int nMinCells)
{
    // The old cells go first, so a failed load leaves no earlier strip behind to be mistaken for
    // the new one.
    list.Free();
    const std::wstring szPath = g_App.m_BasicRes.GetSkinPath(pszStrip);
    return list.Create(szPath.c_str(), nCellWidth) && list.Size() >= nMinCells;
}

// The composite goes onto the canvas at the sprite engine's full opacity; the outline steps once a second.
constexpr int FULL_OPACITY = 256;
constexpr uint32_t BLINK_MS = 1000;

void PauseThread(int nMs)
{
    // Blocks the calling thread for the whole time. It is the pause the constructor sets, handed
    // on by TryMoveViewByOutsidePoint.
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
}
} // namespace

// One counter for all views: each call of BlendingSelection in any view moves the outline's phase
// on by one.
std::atomic<int> CSEditView::nCount{0};

CSEditView::CSEditView() : m_fnPause(PauseThread)
{
}

// The child list names member sprites: it is emptied while they still exist.
CSEditView::~CSEditView()
{
    Free(true);
    // The tool outlives every page: it must not keep pointing at a view that is gone.
    if (m_pObject && m_pObject->m_pEditView == this)
        m_pObject->m_pEditView = nullptr;
}

CSEditPage* CSEditView::GetEditPage() const
{
    // The cast is unchecked: the view must be a direct child of an editor page. Without a parent
    // the result is null, which OnDocumentChanged tests for.
    return static_cast<CSEditPage*>(m_pParent);
}

// ==================================================================== creation

bool CSEditView::OnCreate()
{
    if (!CZoomableView::OnCreate())
        return false;
    if (!m_CommandPanel.Create(this, nullptr, COMMAND_PANEL_ID, COMMAND_PANEL_RECT, COMMAND_PANEL_Z_ORDER))
        return false;
    // Each child joins the list only after its Create succeeded, so a creation that fails halfway
    // leaves no unmade sprite in it.
    AppendChild(&m_CommandPanel);
    if (!m_SelectionPanel.Create(this, nullptr, SELECTION_PANEL_ID, SELECTION_PANEL_RECT, SELECTION_PANEL_Z_ORDER))
        return false;
    AppendChild(&m_SelectionPanel);
    m_SelectionPanel.ShowSprite(false);
    if (!CreatePanel())
        return false;
    // The menus open on the window, not inside the view.
    if (!m_ZoomMenu.Create(nullptr, m_pTopWnd, ZOOM_MENU_ID, MENU_RECT, VIEW_MENU_Z_ORDER) ||
        !m_SelectionMenu.Create(nullptr, m_pTopWnd, SELECTION_MENU_ID, MENU_RECT, VIEW_MENU_Z_ORDER) ||
        !m_ModifyMenu.Create(nullptr, m_pTopWnd, MODIFY_MENU_ID, MENU_RECT, SUBMENU_Z_ORDER))
        return false;
    for (auto [pBar, nID, rect] : {std::make_tuple(&m_VScrollBar, VSCROLL_ID, VSCROLL_RECT),
                                   std::make_tuple(&m_HScrollBar, HSCROLL_ID, HSCROLL_RECT)})
    {
        if (!pBar->Create(this, nullptr, nID, rect, SCROLL_Z_ORDER))
            return false;
        AppendChild(pBar);
        // The bars start hidden, and PtInScrollBar passes over a bar while it is hidden although
        // its rectangle is kept.
        pBar->ShowSprite(false);
    }
    if (!m_Overlay.Create(this, nullptr, OVERLAY_ID, OVERLAY_RECT, OVERLAY_Z_ORDER))
        return false;
    AppendChild(&m_Overlay);
    if (!m_CursorSprite.Create(this, nullptr, CURSOR_ID, CURSOR_RECT, CURSOR_Z_ORDER))
        return false;
    AppendChild(&m_CursorSprite);
    return true;
}

bool CSEditView::CreatePanel()
{
    if (!LoadCells(m_imgsPanel, L"editview.png", PANEL_CELL_WIDTH, PANEL_CELLS) ||
        !m_imgsPanel.Resize(SMALL_CELL_WIDTH, 0, SMALL_CELLS))
        return false;
    if (!LoadCells(m_imgsSelection, L"selection.png", SELECTION_CELL_WIDTH, SELECTION_CELLS))
        return false;
    if (!AddItems(m_CommandPanel, m_imgsPanel, ZOOM_ITEMS, std::size(ZOOM_ITEMS), false))
        return false;
    // The choice between the one wide button and the file buttons is made once, here, so
    // m_bPluginPage must have its value before the view is created.
    const bool bItems = m_bPluginPage ? AddItems(m_CommandPanel, m_imgsPanel, &PLUGIN_ITEM, 1, /*bCaption=*/true)
                                      : AddItems(m_CommandPanel, m_imgsPanel, FILE_ITEMS, std::size(FILE_ITEMS), false);
    if (!bItems || !AddItems(m_CommandPanel, m_imgsPanel, STATUS_ITEMS, std::size(STATUS_ITEMS), false) ||
        !AddItems(m_SelectionPanel, m_imgsSelection, SELECTION_ITEMS, std::size(SELECTION_ITEMS), false))
        return false;
    // The items of dialogs that other parts of the program bring show disabled until those dialogs are there.
    for (unsigned int nItem : {ITEM_WIZARD, ITEM_INFO, ITEM_PRINT})
        m_CommandPanel.EnableItem(nItem, CEditCommandRoutes::IsBuilt(DialogCommandOfViewItem(nItem)));
    return true;
}

void CSEditView::Free(bool bAll)
{
    // The tool's panel belongs to the tool, which outlives the page: it leaves the child list before the children
    // are freed.
    if (m_pToolPanel)
    {
        // The pointer is cleared along with the removal, so a second Free, such as the
        // destructor's, does not touch the tool's panel again.
        RemoveChild(m_pToolPanel);
        m_pToolPanel = nullptr;
    }
    // The menus were created on the window and never appended as children, so freeing the child
    // list would not reach them.
    m_ZoomMenu.Free(bAll);
    m_SelectionMenu.Free(bAll);
    m_ModifyMenu.Free(bAll);
    CZoomableView::Free(bAll);
    m_imgsPanel.Free();
    m_imgsSelection.Free();
    // Taken only now, after the sprites are freed, for the pictures that UpdateView, UpdateSelMap
    // and GetViewThumb also replace under this lock.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_imgComposite.Free();
    m_chSelOutline.Free();
    m_imgViewThumb.Free();
}

// ==================================================================== layout

void CSEditView::MoveSprite(const wxRect& rect)
{
    MoveSprite(rect.x, rect.y, rect.width, rect.height);
}

void CSEditView::MoveSprite(int x, int y, int w, int h)
{
    CZoomableView::MoveSprite(wxRect(x, y, w, h));
    m_CommandPanel.MoveSprite(wxRect(0, 0, w, PANEL_HEIGHT));
    // A layout may run before CreatePanel has added the items; then there is nothing to place yet.
    if (m_CommandPanel.GetItem(ITEM_ZOOM_LABEL))
    {
        // In a view 600 wide the label spans x 521 to 599 and the histogram 390 to 520, which
        // leaves one pixel between them and one at the right edge.
        m_CommandPanel.MoveItem(ITEM_ZOOM_LABEL, wxRect(w - ZOOM_LABEL_RIGHT, ITEM_TOP, ZOOM_LABEL_WIDTH, ITEM_HEIGHT));
        m_CommandPanel.MoveItem(ITEM_HISTOGRAM, wxRect(w - HISTOGRAM_RIGHT, ITEM_TOP, HISTOGRAM_WIDTH, ITEM_HEIGHT));
    }
    wxRect rectShow;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // A view smaller than its margins has an empty show area, never a negative one.
        m_rectShow = wxRect(0, PANEL_HEIGHT, std::max(w - SHOW_RIGHT_MARGIN, 0),
                            std::max(h - PANEL_HEIGHT - SHOW_BOTTOM_MARGIN, 0));
        // A copy, so that the overlay can be moved below without holding the lock.
        rectShow = m_rectShow;
    }
    // Needs the new m_rectShow, in which UpdateView centres the picture. The top left of the shown
    // part is passed on so that a resize keeps the place. Without a picture this returns early and
    // the overlay and bars are still laid out.
    CaculateRect(m_rectSrcShow.GetTopLeft());
    m_Overlay.MoveSprite(rectShow);
    const int t = CSScrollBar::THICKNESS;
    // Each bar stops one thickness short of the lower right corner: the horizontal one ends at w -
    // t, the vertical one at h - t, so they do not overlap.
    m_HScrollBar.MoveSprite(wxRect(0, h - t, std::max(w - t, 0), t));
    m_VScrollBar.MoveSprite(wxRect(w - t, PANEL_HEIGHT, t, std::max(h - PANEL_HEIGHT - t, 0)));
}

// ==================================================================== geometry

void CSEditView::SetDoc(COVDoc* pDoc)
{
    m_pDoc = pDoc;
    FindBestFit();
}

bool CSEditView::HasBitmap()
{
    // More than a question: each call reads the source size anew from layer 0 and leaves it 0 x 0
    // when there is no picture. The zoom and layout methods call it first, so they work with the
    // present size and not with one from before a crop.
    m_nSrcWidth = 0;
    m_nSrcHeight = 0;
    if (!m_pDoc)
        return false;
    std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
    const std::shared_ptr<COVLayer> pLayer = m_pDoc->GetLayer(0);
    if (!pLayer || !pLayer->m_Bmp.m_pBits)
        return false;
    m_nSrcWidth = pLayer->m_Bmp.m_nWidth;
    m_nSrcHeight = pLayer->m_Bmp.m_nHeight;
    return true;
}

void CSEditView::CaculateRect(wxPoint topLeft)
{
    // Without a picture the ratio, the shown part and the zoom text all stay as they were.
    if (!HasBitmap())
        return;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // The base call changes the rectangles, so it runs under the view's lock. The lock is
        // released before the panel, the composite and the scroll bars are brought up to date from
        // the result.
        CZoomableView::CaculateRect(topLeft);
    }
    const std::wstring szZoom = CSPicView::RatioText(m_dRatio);
    sscpy(m_szZoomText, static_cast<int>(std::size(m_szZoomText)), szZoom.c_str());
    m_CommandPanel.SetItemText(ITEM_ZOOM_LABEL, m_szZoomText);
    UpdateView();
    UpdateScrollBar();
}

void CSEditView::UpdateView()
{
    if (!HasBitmap())
    {
        // With this flag off, the render pass does not ask for a refresh again and again while
        // there is no picture to compose.
        m_bPictureExpected = false;
        {
            std::lock_guard<std::recursive_mutex> own(m_csLock);
            m_imgComposite.Free();
        }
        UpdateInterface();
        return;
    }
    // From here on an empty composite means one is still owed: when composing fails on a view that
    // has none, RenderBaseLayer asks for another try.
    m_bPictureExpected = true;
    wxSize sizeCanvas;
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        sizeCanvas = wxSize(m_pDoc->m_sizeCavas.width, m_pDoc->m_sizeCavas.height);
    }
    // A zero width stands for no canvas seen yet: the first build keeps the place it was given
    // instead of jumping to the top left.
    if (m_sizeLastCanvas.x != 0 && m_sizeLastCanvas != sizeCanvas)
    {
        // A crop or a canvas change: the old place may lie outside the new canvas. CaculateRect rebuilds.
        m_sizeLastCanvas = sizeCanvas;
        // CaculateRect leads back into UpdateView. The new size is already recorded, so that
        // second pass finds no difference and composes; otherwise the two would call each other
        // without end.
        CaculateRect(wxPoint(0, 0));
        return;
    }
    m_sizeLastCanvas = sizeCanvas;
    const wxRect rcSrc = m_rectSrcShow;
    if (rcSrc.width < 1 || rcSrc.height < 1)
        return;
    // The size of the shown part on screen. A part 400 wide in a show area 600 wide that starts at
    // x 0 is placed at x 100, and the height is treated the same way.
    const wxSize size = ZoomedPartSize(rcSrc.width, rcSrc.height, m_dRatio);
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_rectPicture = wxRect(m_rectShow.x + (m_rectShow.width - size.x) / 2,
                               m_rectShow.y + (m_rectShow.height - size.y) / 2, size.x, size.y);
    }
    const CRectI rcSource(rcSrc.x, rcSrc.y, rcSrc.width, rcSrc.height);
    // Composing goes into local images without the view's lock; only the finished picture is
    // copied under it, so drawing is not held up by the slow part.
    CHalvicImage16 imgWork;
    CHalvicImage8 imgPicture;
    // A failed composite leaves none a later change could recompose a part of.
    m_dComposedRatio = 0;
    if (!ComposeView(*m_pDoc, rcSource, m_dRatio, size.x, size.y, &imgWork, &imgPicture))
        return;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // The picture and the source part and ratio it was made for change together, because
        // UpdateChangedView compares them. If the copy fails, the ratio stays 0 and the next
        // change rebuilds everything.
        if (m_imgComposite.DuplicateFrom(&imgPicture))
        {
            m_rcComposedSrc = rcSource;
            m_dComposedRatio = m_dRatio;
        }
        else
            m_imgComposite.Free();
    }
    FinishComposite();
}

void CSEditView::UpdateChangedView()
{
    CRectI rcArea;
    // Asked once, before the choice of road: without a limited area the whole view is composed
    // again.
    const bool bAreaOnly = m_pDoc && m_pDoc->TakeChangedArea(&rcArea);
    const wxRect rcSrc = m_rectSrcShow;
    const CRectI rcSource(rcSrc.x, rcSrc.y, rcSrc.width, rcSrc.height);
    wxSize sizeCanvas;
    if (m_pDoc)
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        sizeCanvas = wxSize(m_pDoc->m_sizeCavas.width, m_pDoc->m_sizeCavas.height);
    }
    // Only while the composite is the one of the shown part at this ratio and size can a part of it be replaced.
    const bool bSameComposite = m_imgComposite.m_pBits && m_dComposedRatio == m_dRatio && m_rcComposedSrc == rcSource &&
                                sizeCanvas == m_sizeLastCanvas &&
                                static_cast<int>(m_imgComposite.m_nWidth) == m_rectPicture.width &&
                                static_cast<int>(m_imgComposite.m_nHeight) == m_rectPicture.height;
    // Any mismatch, such as a zoom since the last composite, leads to the full rebuild: pixels
    // made for another ratio or place must not be mixed into the old picture.
    if (!bAreaOnly || !bSameComposite || !HasBitmap())
    {
        UpdateView();
        return;
    }
    // Turns the changed area from document pixels into pixels of the composite, the coordinates in
    // which the part is composed and copied.
    const CRectI rcPart = ViewPartOfDocRect(rcArea, rcSource, m_rectPicture.width, m_rectPicture.height);
    // An empty part means that the change lies outside what is shown. Nothing is composed, but
    // FinishComposite still runs, since the histogram and the selection do not depend on the shown
    // part.
    if (rcPart.width > 0)
    {
        CHalvicImage16 imgWork;
        CHalvicImage8 imgPart;
        if (!ComposeViewPart(*m_pDoc, rcSource, m_dRatio, m_rectPicture.width, m_rectPicture.height, rcPart, &imgWork,
                             &imgPart))
        {
            UpdateView();
            return;
        }
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // Only the part's own columns are overwritten: a part 50 wide at x 20 replaces pixels 20
        // to 69 of each of its rows and leaves the rest of the row alone.
        const size_t nRowBytes = static_cast<size_t>(rcPart.width) * sizeof(CPixel8);
        for (int j = 0; j < rcPart.height; ++j)
            std::memcpy(m_imgComposite.GetBuffer(rcPart.x, rcPart.y + j), imgPart.GetBuffer(0, j), nRowBytes);
    }
    FinishComposite();
}

// The common end of the full and the partial road. The document must not be null: both callers get
// here only after HasBitmap returned true.
void CSEditView::FinishComposite()
{
    bool bSelection = false;
    {
        // The document's lock is given back before the view's own is taken, so the two are not
        // held together here.
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        bSelection = m_pDoc->GetCurSelection() != nullptr;
    }
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_bSelectionShown = bSelection;
    }
    if (bSelection)
        UpdateSelMap();
    UpdateInterface();
    UpdateViewThumb();
    UpdateHistogram();
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // Set last, when the outline is in place, so that the full redraw it causes shows picture
        // and selection from the same update.
        m_bRedraw = true;
    }
    m_Overlay.SetRedrawFlag();
}

void CSEditView::UpdateSelMap()
{
    if (!m_pDoc)
        return;
    CChannel8 chOutline;
    uint32_t nPeak = 0;
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        const CChannel8* pSelection = m_pDoc->GetCurSelection();
        // The outline is built for the same source part, ratio and size as the composite, so both
        // can be drawn at the same corner, pixel for pixel.
        const CRectI rcSource(m_rectSrcShow.x, m_rectSrcShow.y, m_rectSrcShow.width, m_rectSrcShow.height);
        if (!pSelection || !BuildSelectionOutline(*pSelection, rcSource, m_dRatio, m_rectPicture.width,
                                                  m_rectPicture.height, &chOutline, &nPeak))
            return;
    }
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    // Strength and outline belong together and are replaced under one hold of the lock.
    m_nOutlineOpacity = nPeak;
    if (!m_chSelOutline.DuplicateFrom(&chOutline))
        m_chSelOutline.Free();
}

void CSEditView::UpdateViewThumb()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    // Only marks the thumbnail as old. GetViewThumb makes it when somebody asks, so ten edits in a
    // row cost at most one thumbnail if it is asked for after the last.
    m_bViewThumbStale = true;
}

const CHalvicImage8& CSEditView::GetViewThumb()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (m_bViewThumbStale)
    {
        CHalvicImage8 imgThumb;
        if (MakeViewThumb(m_imgComposite, &imgThumb))
            m_imgViewThumb.DuplicateFrom(&imgThumb);
        // Cleared even when no thumbnail could be made: the earlier one is returned until the next
        // composite marks it stale again.
        m_bViewThumbStale = false;
    }
    return m_imgViewThumb;
}

void CSEditView::UpdateHistogram()
{
    const std::shared_ptr<_PANEL_ITEM_> pItem = m_CommandPanel.GetItem(ITEM_HISTOGRAM);
    if (!pItem)
        return;
    CHalvicImage8 imgHistogram;
    if (m_pDoc)
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        const std::shared_ptr<COVLayer> pLayer = m_pDoc->GetCurLayer();
        // Declared outside the if so that the layer stays locked while its pixels are counted. It
        // holds nothing when there is no layer. The order is document first, then layer.
        std::unique_lock<std::recursive_mutex> layerLock;
        if (pLayer)
            layerLock = std::unique_lock<std::recursive_mutex>(pLayer->m_csLock);
        if (!DrawViewHistogram(pLayer ? &pLayer->m_Bmp : nullptr, pItem->rect.height, &imgHistogram))
            return;
    }
    else if (!DrawViewHistogram(nullptr, pItem->rect.height, &imgHistogram))
        return;
    // Reached after the document and layer locks are released; a histogram that could not be drawn
    // returns earlier and leaves the old icon.
    m_CommandPanel.SetItemIcon(ITEM_HISTOGRAM, &imgHistogram);
}

const wchar_t* CSEditView::GetZoomText() const
{
    return m_szZoomText;
}

void CSEditView::UpdateScrollBar()
{
    UpdateScrollBars(m_HScrollBar, m_VScrollBar);
}

wxPoint CSEditView::CompositeCentre() const
{
    // The middle of the picture in view coordinates, turned into a source point: a picture at x
    // 100 and 400 wide gives x 300 before the conversion.
    return ClientToSrc(wxPoint(m_rectPicture.x + m_rectPicture.width / 2, m_rectPicture.y + m_rectPicture.height / 2),
                       false);
}

void CSEditView::TryMoveViewByOutsidePoint(wxPoint pt)
{
    CZoomableView::TryMoveViewByOutsidePoint(pt, AUTO_SCROLL_EDGE, AUTO_SCROLL_PAUSE_MS, m_fnPause);
}

bool CSEditView::PtInScrollBar(wxPoint pt) const
{
    for (const CSScrollBar* pBar : {&m_HScrollBar, &m_VScrollBar})
        if (pBar->IsVisible(false) && pBar->m_rectInParent.Contains(pt))
            return true;
    return false;
}

// ==================================================================== zoom roads

bool CSEditView::Zoom(bool bIn, wxPoint s)
{
    // HasBitmap comes first for two reasons: it refreshes the source size the base class zooms
    // with, and without a picture it ends the call with false.
    return HasBitmap() && CZoomableView::Zoom(bIn, s);
}

bool CSEditView::SetRatio(double r)
{
    return HasBitmap() && CZoomableView::SetRatio(r);
}

void CSEditView::PopupRatioMenu()
{
    // GetRight is the last column inside the show area, so one more puts the menu just past its
    // right edge, level with its top.
    CZoomableView::PopupRatioMenu(m_ZoomMenu, wxPoint(m_rectShow.GetRight() + 1, m_rectShow.y));
}

void CSEditView::OnMouseWheel(wxPoint pt, short delta)
{
    // Over a child sprite the wheel belongs to that child and does not zoom. The call below goes
    // straight to CMessageSprite, past CZoomableView, so that the zoom cannot run a second time.
    if (!GetSpriteUnderCursor(pt) && !m_bWheelZoomLock)
        CZoomableView::OnMouseWheel(pt, delta);
    CMessageSprite::OnMouseWheel(pt, delta);
}

void CSEditView::OnTrackZoom(wxPoint pt, double factor)
{
    // The same rule as for the wheel, except that m_bWheelZoomLock has no say here.
    if (!GetSpriteUnderCursor(pt))
        CZoomableView::OnTrackZoom(pt, factor);
    CMessageSprite::OnTrackZoom(pt, factor);
}

// ==================================================================== scroll bars and messages

bool CSEditView::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    const uint32_t nMessage = pMes->nMessage;
    // The current tool's own messages are the tool's alone.
    if (IsToolMessage(*pMes))
        GetRegisteredTool()->ProcessMessage(pMes);
    else if (nMessage == MSG_MENU_COMMAND)
    {
        // The commands the view has no use for go to the tool (a menu the tool popped up with the view as owner).
        const auto nCommand = static_cast<uint32_t>(pMes->wParam);
        if (IsViewCommand(nCommand))
            RunViewCommand(nCommand);
        else if (CTool* pTool = GetRegisteredTool())
            pTool->ProcessMessage(pMes);
    }
    else if (nMessage == MSG_PANEL_CLICKED && (pMes->pFrom == &m_CommandPanel || pMes->pFrom == &m_SelectionPanel))
        ProcessPanelFeedback(static_cast<unsigned int>(pMes->wParam), static_cast<unsigned int>(pMes->lParam));
    else if (nMessage == MSG_DOCUMENT_CHANGED && pMes->pFrom == this)
        OnDocumentChanged();
    else if ((nMessage == MSG_SCROLL_UP || nMessage == MSG_SCROLL_DOWN || nMessage == MSG_SCROLL_POSITION) &&
             (pMes->pFrom == &m_HScrollBar || pMes->pFrom == &m_VScrollBar))
        CaculateRect(ScrolledTopLeft(*static_cast<CSScrollBar*>(pMes->pFrom), pMes->pFrom == &m_HScrollBar, nMessage,
                                     ARROW_STEP));
    // The base class sees every message, also those a branch above has dealt with.
    return CZoomableView::ProcessMessage(pMes);
}

// ==================================================================== drawing

bool CSEditView::RenderBaseLayer(unsigned int now)
{
    if (!m_imgComposite.m_pBits)
    {
        // Only asks: composing is left to the message handler, and until then the base class draws
        // the pass.
        if (m_bPictureExpected)
            RequestRefresh();
        return CZoomableView::RenderBaseLayer(now);
    }
    if (m_pDoc && m_pDoc->TakeContentChangedFlag())
        RequestRefresh();
    // The time is in milliseconds: 12345 and 12999 both give 12, and the outline steps when 13000
    // makes it 13.
    const uint32_t nSecond = now / BLINK_MS;
    const bool bBlink = nSecond != m_nBlinkPhase;
    if (bBlink)
        m_nBlinkPhase = nSecond;
    // Without a canvas there is nothing to draw on. A refresh asked for above still goes out.
    if (!m_bmpCavas.m_pBits)
        return false;
    if (m_bRedraw)
    {
        const CPixel8 clrBack = g_App.m_Skin.m_rgSkinColor[CSEditPage::BACKGROUND_SKIN_GREY];
        // The picture may be smaller than the canvas, so the whole canvas is filled first;
        // otherwise remains of a larger picture would stay around it.
        std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, clrBack);
        CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgComposite, m_rectPicture.x, m_rectPicture.y,
                                        /*bBlendAlpha=*/false, wxRect(), FULL_OPACITY);
        if (m_bSelectionShown)
            BlendingSelection();
        UpdateRectangle(wxRect(), true);
        return true;
    }
    if (bBlink && m_bSelectionShown)
    {
        // The composite is laid down again to wipe out the outline's last phase. The background is
        // untouched, so only the picture's rectangle is reported as changed.
        CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgComposite, m_rectPicture.x, m_rectPicture.y,
                                        /*bBlendAlpha=*/false, wxRect(), FULL_OPACITY);
        BlendingSelection();
        UpdateRectangle(m_rectPicture, true);
        return true;
    }
    return false;
}

void CSEditView::BlendingSelection()
{
    // Counted before the checks, so the phase moves on even when no outline is drawn.
    const int nPhase = ++nCount;
    // An outline made for another picture size, for example before a zoom, would not line up with
    // the composite and is skipped.
    if (!m_chSelOutline.m_pBits || static_cast<int>(m_chSelOutline.m_nWidth) != m_rectPicture.width ||
        static_cast<int>(m_chSelOutline.m_nHeight) != m_rectPicture.height)
        return;
    DrawSelectionOutline(&m_bmpCavas, CPointI(m_rectPicture.x, m_rectPicture.y), m_chSelOutline,
                         m_nOutlineOpacity, nPhase);
}

void CSEditView::RequestRefresh()
{
    // The exchange returns the earlier value, so only the first request posts. Thirty passes
    // before the message is handled still leave one message in the queue.
    if (!m_bRefreshPending.exchange(true))
        PostMessage(MSG_DOCUMENT_CHANGED, 0, 0, this);
}

void CSEditView::OnDocumentChanged()
{
    // Cleared first: a change the render thread sees from here on asks again. Changes happen on this thread, so
    // every change made before this point is in the composite below.
    m_bRefreshPending = false;
    // The view is brought up to date before the page is told, so the page's handler finds the new
    // composite.
    UpdateChangedView();
    if (CSEditPage* pPage = GetEditPage())
        pPage->OnDocumentChanged();
}
