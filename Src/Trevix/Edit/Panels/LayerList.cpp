// The layers panel's rows: the row nodes, their thumbnails, the hover with its hit areas, the eye, the opacity bar,
// the blend-mode label with its menu, and the drawing of a row.
#include "Src/Trevix/Edit/Panels/LayerList.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <string>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/Pixel/BlendMode.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"
#include "Src/Trevix/Edit/Panels/LayerHost.h"

namespace
{
// The skin greys of the name and the opacity bar, of the blend-mode label, and of the thumbnail's frame.
constexpr int NAME_SKIN_GREY = 0;
constexpr int LABEL_SKIN_GREY = 1;
constexpr int FRAME_SKIN_GREY = 2;
// Two scales are in use here: Rectangle and FillSolidRect are given a strength of 255 for solid,
// while BlendImage is given 256 for an unweakened picture.
constexpr int OPAQUE = 255;
constexpr int FULL_STRENGTH = 256;
// The blend-mode label is copied into a field of this many characters before it is drawn.
constexpr int LABEL_FIELD = 32;
// Commands above this and below BLEND_COMMAND_END choose a blend mode (mode = id - CMD_BLEND_MODE_FIRST).
constexpr uint32_t BLEND_COMMAND_END = 23100;
// The thumbnail is shown in display colours.
constexpr int SRGB_CONVERSION = 1;

CPixel8 SkinGrey(int nIndex)
{
    return g_App.m_Skin.m_rgSkinColor[nIndex];
}

// The right and bottom edges are outside: x 10 with width 5 covers 10 to 14. A rectangle without
// width or height contains nothing, so an emptied control area can never be hit.
bool Contains(const wxRect& rc, wxPoint pt)
{
    return rc.width > 0 && rc.height > 0 && pt.x >= rc.x && pt.x < rc.x + rc.width && pt.y >= rc.y &&
           pt.y < rc.y + rc.height;
}
} // namespace

// ==================================================================== row node

CLayerNode::CLayerNode(const std::shared_ptr<COVLayer>& pLayer) : m_pLayer(pLayer)
{
}

// The node shares ownership of its layer, so a layer taken out of the document stays alive until
// its row goes. A non-null pointer is therefore no proof that the layer still belongs to the
// document; LayerOfRow asks the document for that.
CLayerNode::~CLayerNode()
{
    m_Thumb.Free();
    m_pLayer.reset();
}

// ==================================================================== list

CSLayerList::CSLayerList() = default;

// Inside a destructor the call reaches this class's own Free, while the menu and both pictures
// still exist.
CSLayerList::~CSLayerList()
{
    Free(true);
}

bool CSLayerList::OnCreate()
{
    if (!CFlatSimpleList::OnCreate())
        return false;
    // The rows draw the selected row's band themselves.
    SetShowSelection(false);
    if (!m_imgEye.LoadFile(g_App.m_BasicRes.GetSkinPath(L"eye.png").c_str()) ||
        !m_imgMarker.LoadFile(g_App.m_BasicRes.GetResourcePath(L"right.png").c_str()))
        return false;
    // The menu is made once, without a parent, and filled anew by OnChangeBlendModeMenu each time
    // it pops.
    return m_BlendMenu.Create(nullptr, m_pTopWnd, BLEND_MENU_ID, wxRect(0, 0, 100, 100), BLEND_MENU_Z_ORDER);
}

void CSLayerList::Free(bool bAll)
{
    m_BlendMenu.Free(bAll);
    m_imgMarker.Free();
    m_imgEye.Free();
    CFlatSimpleList::Free(bAll);
}

// Rows are appended in call order, and RowMatchesDocument expects the topmost layer in row 0, so
// the caller has to add the layers from the last index down to 0. False for a null layer or when
// no memory is left.
bool CSLayerList::AddLayerNode(const std::shared_ptr<COVLayer>& pLayer)
{
    if (!pLayer)
        return false;
    CLayerNode* pNode = new (std::nothrow) CLayerNode(pLayer);
    if (!pNode)
        return false;
    pNode->m_strName = pLayer->m_szName;
    AppendNode(pNode);
    return true;
}

// The cast gives null for a missing node or one of another type. Callers pass the hover row here
// without checking it first, so they rely on testing the result.
CLayerNode* CSLayerList::GetLayerNode(int nRow) const
{
    return dynamic_cast<CLayerNode*>(GetItemNode(nRow));
}

std::shared_ptr<COVLayer> CSLayerList::LayerOfRow(int nRow) const
{
    // A row left from before a change that the rows have not followed yet changes nothing.
    const CLayerNode* pNode = GetLayerNode(nRow);
    // The returned pointer shares ownership, so the layer cannot vanish while a caller changes it.
    return pNode && m_pDoc && m_pDoc->IsValidLayer(pNode->m_pLayer.get()) ? pNode->m_pLayer : nullptr;
}

// A mode id that the table does not hold gets the name of the first mode. This needs a table with
// at least one entry.
const char* CSLayerList::BlendModeKey(int nMode)
{
    int nCount = 0;
    const BLEND_MODE_INFO* pModes = GetBlendModes(nCount);
    for (int i = 0; i < nCount; ++i)
        if (pModes[i].nId == nMode)
            return pModes[i].szNameKey;
    return pModes[0].szNameKey;
}

// ==================================================================== thumbnail

bool CSLayerList::MakeThumb(const COVLayer& layer, CSizeI canvas, CHalvicImage8* pThumb)
{
    // 64-bit sizes keep the products of thumbnail position and canvas size below from overflowing.
    const int64_t W = canvas.width, H = canvas.height;
    if (!pThumb || W <= 0 || H <= 0)
        return false;
    // The longer canvas side becomes THUMB_SIDE and the other shrinks in proportion: a canvas of
    // 4000 by 3000 gives a thumbnail three quarters as high as it is wide.
    int tw = THUMB_SIDE, th = THUMB_SIDE;
    if (H < W)
        th = static_cast<int>(THUMB_SIDE * H / W);
    else
        tw = static_cast<int>(THUMB_SIDE * W / H);
    // On a very long, narrow canvas the short side can round down to 0; one pixel is kept so that
    // the picture can be created.
    tw = std::max(tw, 1);
    th = std::max(th, 1);
    CHalvicImage16 thumb;
    if (!thumb.Create(static_cast<uint32_t>(tw), static_cast<uint32_t>(th)))
        return false;
    const CHalvicImage16& img = layer.m_Bmp;
    // A layer without pixels counts as 0 by 0: every sample then misses it and the thumbnail shows
    // the bare checkerboard.
    const int64_t lw = img.m_pBits ? img.m_nWidth : 0, lh = img.m_pBits ? img.m_nHeight : 0;
    for (int i = 0; i < th; ++i)
    {
        // The thumbnail row is scaled to a canvas row, then moved into the layer's own
        // coordinates. With H 3000, th 60 and a layer offset of 200, row 10 is canvas row 500 and
        // layer row 300. The result may be negative or past the layer's end; the bounds test below
        // drops such samples.
        const int64_t ly = i * H / th - layer.m_ptOffset.y;
        CPixel16* pDst = thumb.GetBuffer(0, i);
        for (int j = 0; j < tw; ++j)
        {
            const int64_t lx = j * W / tw - layer.m_ptOffset.x;
            // The four layer pixels at and right of and below the point that lie on the layer.
            uint32_t rgSum[4] = {};
            // Four 16-bit samples add up to at most 262140, well within 32 bits.
            uint32_t nCount = 0;
            for (int64_t y = ly; y < ly + 2; ++y)
                for (int64_t x = lx; x < lx + 2; ++x)
                {
                    if (x < 0 || y < 0 || x >= lw || y >= lh)
                        continue;
                    const CPixel16 px = img.GetPixel(static_cast<int>(x), static_cast<int>(y));
                    rgSum[0] += px.b;
                    rgSum[1] += px.g;
                    rgSum[2] += px.r;
                    rgSum[3] += px.a;
                    ++nCount;
                }
            CPixel16 avg(0, 0, 0, 0);
            // The sum is divided by the samples that were found, not by 4, so the layer's border
            // does not fade towards black. With no sample the average stays fully transparent.
            if (nCount)
            {
                avg.b = static_cast<uint16_t>(rgSum[0] / nCount);
                avg.g = static_cast<uint16_t>(rgSum[1] / nCount);
                avg.r = static_cast<uint16_t>(rgSum[2] / nCount);
                avg.a = static_cast<uint16_t>(rgSum[3] / nCount);
            }
            // Only the top eight bits of alpha weigh the mix.
            const uint32_t a = avg.a >> 8;
            // Adding the cell row and the cell column and testing the lowest bit makes
            // neighbouring cells alternate in both directions.
            const uint32_t c = ((i / CHECKER_SIDE + j / CHECKER_SIDE) & 1) ? CHECKER_LIGHT : CHECKER_DARK;
            auto over = [a, c](uint16_t v) {
                // The two ends are handled apart because the weights below are out of 256: an
                // alpha of 255 would still let 1/256 of the checkerboard through. In between,
                // alpha 128 with v 60000 and c 20000 gives (128 * 60000 + 128 * 20000) >> 8 =
                // 40000.
                if (a == 0)
                    return static_cast<uint16_t>(c);
                if (a == 255)
                    return v;
                return static_cast<uint16_t>((a * v + (256 - a) * c) >> 8);
            };
            pDst[j] = CPixel16(over(avg.r), over(avg.g), over(avg.b), 65535);
        }
    }
    return thumb.To8Bit(pThumb, SRGB_CONVERSION);
}

bool CSLayerList::PrepareThumb(const std::shared_ptr<COVLayer>& pLayer, CHalvicImage8* pThumb)
{
    if (!m_pDoc || !pLayer)
        return false;
    CSizeI canvas;
    {
        // The canvas size is copied and the document's lock released before the layer's lock is
        // taken, so this method never holds both. DrawItem keeps to the same order.
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        canvas = m_pDoc->m_sizeCavas;
    }
    // The layer's pixels are not changed while the thumbnail reads them.
    std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
    return MakeThumb(*pLayer, canvas, pThumb);
}

// ==================================================================== control actions

void CSLayerList::RecordStep(const char* pszKey)
{
    // The callers come here last, after the property is written and the document's lock is
    // released. Without an undo store the change simply stands unrecorded.
    if (m_pHistory)
        TellIfNotRecorded(
            m_pHistory->Backup(HIS_TYPE_PROPERTIES, -1, Str(pszKey), /*bAutomation=*/false, 0, nullptr, 0));
}

void CSLayerList::ShowHideLayer(int nRow)
{
    const std::shared_ptr<COVLayer> pLayer = LayerOfRow(nRow);
    if (!m_pDoc || !pLayer)
        return;
    {
        // The rows and the view read the flags under the document's lock while they draw.
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        // Any non-zero flag becomes 0, and 0 becomes 1.
        pLayer->m_bVisible = pLayer->m_bVisible ? 0 : 1;
    }
    m_pDoc->SetContentChangedFlag();
    RecordStep("hisHideShowLayer");
}

// The horizontal position within the bar sets the value: on a bar 60 wide, a press 30 columns in
// gives 30 * 255 / 60 = 127. The full 255 is first reached one column past the bar's last, which
// is where the hit margin of OnMouseMove helps.
void CSLayerList::ChangeOpacity(int nRow, int x)
{
    const std::shared_ptr<COVLayer> pLayer = LayerOfRow(nRow);
    if (!m_pDoc || !pLayer)
        return;
    // Every row's bar spans the same columns; presses in the margins beside it clamp to 0 and 255.
    const int nOpacity = std::clamp((x - OPACITY_X) * 255 / OPACITY_WIDTH, 0, 255);
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        pLayer->m_nOpacity = static_cast<uint8_t>(nOpacity);
    }
    m_pDoc->SetContentChangedFlag();
    RecordStep("hisLayerOpacity");
}

void CSLayerList::OnChangeBlendModeMenu()
{
    const CLayerNode* pNode = GetLayerNode(m_nHoverRow);
    if (!pNode || !m_pTopWnd)
        return;
    wxRect rcLabel;
    {
        // DrawItem rewrites this rectangle whenever the row is drawn, so it is copied under the
        // list's lock and the menu is opened after the lock is released.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        rcLabel = pNode->m_rcBlend;
    }
    PrepareMenu(&m_BlendMenu, MENU_CAT_BLEND_MODE, nullptr, m_pDoc);
    // The label's rectangle is in the list's coordinates, while the menu is placed in those of the
    // top window; it opens at the label's top-right corner.
    const wxPoint pt = ClientToTop(wxPoint(rcLabel.x + rcLabel.width, rcLabel.y));
    // The list is passed as the owner, so the choice comes back to ProcessMessage as a menu
    // command.
    PopupMenu(m_pTopWnd, &m_BlendMenu, pt, /*bDown=*/true, /*bRight=*/true, this);
}

void CSLayerList::SetBlendMode(int nRow, int nMode)
{
    const std::shared_ptr<COVLayer> pLayer = LayerOfRow(nRow);
    // Choosing the mode the layer already has ends here, so it adds no undo step.
    if (!m_pDoc || !pLayer || pLayer->m_nBlendMode == nMode)
        return;
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        pLayer->m_nBlendMode = static_cast<uint8_t>(nMode);
    }
    m_pDoc->SetContentChangedFlag();
    // The row's label is drawn from the layer's mode, so the list has to be drawn again too.
    SetRedrawFlag();
    RecordStep("hisChangeBlendMode");
}

// ==================================================================== pointer

void CSLayerList::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    // A press on a row drags the content, which the tree view does; otherwise only the hover is tracked.
    if (IsPressed())
        CFlatSimpleList::OnMouseMove(pt, evt);
    else
        CMoveOverSprite::OnMouseMove(pt, evt);
    if (GetSpriteUnderCursor(pt) == &GetScrollBar())
        return;
    if (!PointIn(pt))
    {
        if (m_pTopWnd)
            m_pTopWnd->HideTip();
        return;
    }
    const int nRow = GetItemUnderPoint(pt);
    // Cleared before the test below, which runs only for a row that has a node: over empty space
    // no control stays active from the row before.
    m_nHitArea = HIT_NONE;
    // The exchange stores the new row and returns the old one, so the redraw and the tip are
    // handled only when the pointer enters another row, not on every move.
    if (m_nHoverRow.exchange(nRow) != nRow)
    {
        SetRedrawFlag();
        if (m_pTopWnd)
        {
            // The name is read under the list's lock; the tip is shown or hidden after it is released, since the
            // tip takes the render lock, which the render pass holds before it takes the list's.
            const CLayerNode* pNode = GetLayerNode(nRow);
            std::wstring szTip;
            bool bTip = false;
            {
                std::lock_guard<std::recursive_mutex> own(m_csLock);
                const int nRoom = m_rectInParent.width - NAME_TIP_ROOM;
                // A tip appears only for a name wider than its room. A name that has not been
                // rendered yet has no measured width and gets none.
                if (pNode && pNode->m_bmpName.m_pBits && static_cast<int>(pNode->m_bmpName.m_nWidth) > nRoom)
                {
                    bTip = true;
                    szTip = pNode->m_strName.m_pStr ? pNode->m_strName.m_pStr : L"";
                }
            }
            if (bTip)
            {
                const wxPoint ptTip = ClientToTop(wxPoint(0, (nRow + 1) * ROW_HEIGHT));
                m_pTopWnd->ShowTipAt(ptTip.x, ptTip.y, szTip.c_str(), /*bPointer=*/false, /*bOpaque=*/true,
                                     /*bLeftOfPoint=*/false);
            }
            else
            {
                m_pTopWnd->HideTip();
            }
        }
    }
    if (const CLayerNode* pNode = GetLayerNode(nRow))
    {
        // A later hit overrides an earlier one: the widened label and bar win over the eye.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        int nHit = HIT_NONE;
        if (Contains(pNode->m_rcEye, pt))
            nHit = HIT_EYE;
        // The areas are widened on copies; the rectangles that DrawItem recorded stay as drawn.
        wxRect rcBlend = pNode->m_rcBlend;
        if (rcBlend.width > 0)
            rcBlend.width += BLEND_HIT_EXTRA_RIGHT;
        if (Contains(rcBlend, pt))
            nHit = HIT_BLEND;
        wxRect rcBar = pNode->m_rcOpacity;
        if (rcBar.width > 0)
        {
            // Moving the left edge by one margin and adding two to the width extends both sides
            // equally: x 50 and width 60 with a margin of 4 become x 46 and width 68.
            rcBar.x -= OPACITY_HIT_MARGIN;
            rcBar.width += 2 * OPACITY_HIT_MARGIN;
        }
        if (Contains(rcBar, pt))
            nHit = HIT_OPACITY;
        m_nHitArea = nHit;
    }
    // The cursor depends on the hit area, so it is chosen after that has been stored.
    OnSetCursor(pt);
}

bool CSLayerList::OnSetCursor(wxPoint pt)
{
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
    {
        // The child expects the point in its own coordinates, so its position in the list is
        // subtracted.
        pChild->OnSetCursor(wxPoint(pt.x - pChild->m_rectInParent.x, pt.y - pChild->m_rectInParent.y));
        return CMessageSprite::OnSetCursor(pt);
    }
    if (m_pTopWnd && m_nHoverRow >= 0 && m_nHitArea != HIT_NONE)
    {
        m_pTopWnd->SetStandardCursor(wxCURSOR_HAND);
        return true;
    }
    if (m_pTopWnd)
        m_pTopWnd->SetStandardCursor(wxCURSOR_ARROW);
    return CMessageSprite::OnSetCursor(pt);
}

void CSLayerList::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    // The row and the control are those found by the last pointer move. The press position itself
    // only matters for the opacity value.
    const int nRow = m_nHoverRow;
    const int nHit = m_nHitArea;
    if (nHit != HIT_NONE && nRow >= 0)
    {
        // A press on a control changes the layer and is over: no selection, no drag.
        if (nHit == HIT_EYE)
            ShowHideLayer(nRow);
        else if (nHit == HIT_BLEND)
            OnChangeBlendModeMenu();
        else
            ChangeOpacity(nRow, pt.x);
        return;
    }
    // The current tool is dropped before the base class handles the press on the row. Presses on a
    // control return above and leave the tool in place.
    ResetToolOfEditPage(this);
    CFlatSimpleList::OnLButtonDown(pt, evt);
}

// Overrides the base class so that a double click on a row does nothing.
void CSLayerList::OnLButtonDbClk(wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
}

bool CSLayerList::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // CMD_BLEND_MODE_FIRST itself is mode 0 and BLEND_COMMAND_END is excluded. The mode goes to
    // the hovered row, and the base class still receives the message afterwards.
    if (pMes && pMes->nMessage == MSG_MENU_COMMAND && pMes->wParam >= CMD_BLEND_MODE_FIRST &&
        pMes->wParam < BLEND_COMMAND_END)
        SetBlendMode(m_nHoverRow, static_cast<int>(pMes->wParam - CMD_BLEND_MODE_FIRST));
    return CFlatSimpleList::ProcessMessage(pMes);
}

// ==================================================================== drawing

bool CSLayerList::RowMatchesDocument(int nRow, const CLayerNode& node, CSizeI* pCanvas)
{
    if (!m_pDoc)
        return false;
    // The main thread changes the layer vector under the document's lock.
    std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
    // Rows run from the topmost layer down: with four layers, row 0 is layer 3 and row 3 is layer
    // 0. The counts are compared first, so the index is within range when GetLayer is called. On a
    // mismatch DrawItem leaves the row out rather than draw a layer the document no longer has
    // there.
    const int nCount = m_pDoc->GetLayerCount();
    if (nCount != GetItemCount() || m_pDoc->GetLayer(nCount - 1 - nRow) != node.m_pLayer)
        return false;
    *pCanvas = m_pDoc->m_sizeCavas;
    return true;
}

// The result tells the drawing pass whether to stop: true only for a row that starts below the
// canvas, false for a row drawn or left out.
bool CSLayerList::DrawItem(int nItem)
{
    if (nItem < 0 || nItem >= GetItemCount())
        return false;
    CLayerNode* pNode = GetLayerNode(nItem);
    CSizeI canvas;
    if (!pNode || !pNode->m_pLayer || !RowMatchesDocument(nItem, *pNode, &canvas))
        return false;
    const int y = GetItemYPos(nItem);
    if (y >= static_cast<int>(m_bmpCavas.m_nHeight))
        return true;
    COVLayer& layer = *pNode->m_pLayer;
    // The thumbnail is made when the row is first drawn and then kept in the node, so later passes
    // skip the costly sampling until it is freed.
    if (!pNode->m_Thumb.m_pBits)
    {
        std::lock_guard<std::recursive_mutex> layerLock(layer.m_csLock);
        if (!MakeThumb(layer, canvas, &pNode->m_Thumb))
            return false;
    }
    // The properties are copied in one go under the document's lock, so the row shows values that
    // belong together and the drawing does not hold that lock.
    uint8_t bVisible, nOpacity, nBlendMode, bFloating;
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        bVisible = layer.m_bVisible;
        nOpacity = layer.m_nOpacity;
        nBlendMode = layer.m_nBlendMode;
        bFloating = layer.m_bFloating;
    }
    const int w = static_cast<int>(m_bmpCavas.m_nWidth);
    CHalvicImage8* pCanvas = &m_bmpCavas;
    // y is a position on the canvas; the scroll offset is added back because the band is given its
    // position in the scrolled content.
    if (nItem == GetCurSelIndex())
        DrawHighlightTag(y + GetScrollPos(), SELECTED_BAND_STRENGTH, GetItemHeight());
    CBasicImageResource::Rectangle(pCanvas, wxRect(FRAME_X, y + FRAME_Y, FRAME_SIZE, FRAME_SIZE),
                                   SkinGrey(FRAME_SKIN_GREY), OPAQUE);
    const CHalvicImage8& thumb = pNode->m_Thumb;
    // The shorter side is centred in the square: 45 pixels in a square of 60 start 7 pixels in.
    CBasicImageResource::BlendImage(pCanvas, &thumb, THUMB_X + (THUMB_SIDE - static_cast<int>(thumb.m_nWidth)) / 2,
                                    y + THUMB_Y + (THUMB_SIDE - static_cast<int>(thumb.m_nHeight)) / 2,
                                    /*bBlendAlpha=*/true, wxRect(), FULL_STRENGTH);
    // The areas recorded during drawing are what OnMouseMove tests the pointer against, so a
    // control's drawing and its rectangle have to be changed together.
    pNode->m_rcEye = wxRect(EYE_X, y + EYE_Y, EYE_WIDTH, EYE_HEIGHT);
    if (m_imgEye.m_pBits)
        CBasicImageResource::BlendImage(pCanvas, &m_imgEye, EYE_X, y + EYE_Y, /*bBlendAlpha=*/true, wxRect(),
                                        bVisible ? FULL_STRENGTH : HIDDEN_EYE_STRENGTH);
    const CPixel8 greyName = SkinGrey(NAME_SKIN_GREY);
    if (bFloating)
    {
        // The label takes the width left between BLEND_X and the right margin; in a very narrow
        // list it shrinks to 0 and cannot be hit.
        pNode->m_rcBlend = wxRect(BLEND_X, y + BLEND_Y, std::max(w - BLEND_X - BLEND_RIGHT_MARGIN, 0), BLEND_HEIGHT);
        wchar_t szLabel[LABEL_FIELD] = {};
        sscpy(szLabel, LABEL_FIELD, Str(BlendModeKey(nBlendMode)));
        CHalvicImage8 label;
        if (g_App.m_BasicRes.StringToBitmap(szLabel, &label, nullptr, BLEND_TEXT_SIZE, 0, nullptr, false))
        {
            const wxRect& rc = pNode->m_rcBlend;
            CBasicImageResource::BlendText(pCanvas, &label, rc.x + (rc.width - static_cast<int>(label.m_nWidth)) / 2,
                                           rc.y + (rc.height - static_cast<int>(label.m_nHeight)) / 2,
                                           SkinGrey(LABEL_SKIN_GREY), wxRect());
        }
        if (m_imgMarker.m_pBits)
            CBasicImageResource::BlendImage(pCanvas, &m_imgMarker, pNode->m_rcBlend.x + pNode->m_rcBlend.width,
                                            pNode->m_rcBlend.y, /*bBlendAlpha=*/true, wxRect(), FULL_STRENGTH);
        pNode->m_rcOpacity = wxRect(OPACITY_X, y + OPACITY_Y, OPACITY_WIDTH, OPACITY_HEIGHT);
        CBasicImageResource::Rectangle(pCanvas, pNode->m_rcOpacity, greyName, OPAQUE);
        // The inside, one pixel in from the outline, filled in proportion to the opacity.
        const int nInside = OPACITY_WIDTH - 2;
        // With 60 columns inside, an opacity of 128 fills 60 * 128 / 255 = 30 of them, 255 fills
        // all and 0 none.
        CBasicImageResource::FillSolidRect(
            pCanvas, wxRect(OPACITY_X + 1, y + OPACITY_Y + 1, nInside * nOpacity / 255, OPACITY_HEIGHT - 2),
            greyName, OPAQUE);
    }
    else
    {
        // A layer that is not floating has neither label nor bar. Emptying both areas also removes
        // those left from a time when it was floating.
        pNode->m_rcBlend = wxRect();
        pNode->m_rcOpacity = wxRect();
    }
    if (RenderNodeName(pNode))
        CBasicImageResource::BlendText(pCanvas, &pNode->m_bmpName, NAME_X, y + (bFloating ? NAME_Y : BACKGROUND_NAME_Y),
                                       greyName, wxRect());
    return false;
}
