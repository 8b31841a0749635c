// The visual variations dialog: the view and its thumbnail source, the two arrangements drawn on the render thread,
// the move and mode animations, clicks, zoom and pan, and OK that maps the whole layer.
#include "Src/Dialogs/Filters/VisualDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Lib/SpriteServices/WaitCursor.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Adjust/Visual.h"
#include "Src/Algorithm/Resize/ImageSize.h"

namespace
{
// The mode pictures of "visual.png" and the zoom icons of "picviewtool.png" (its first two cells).
constexpr int MODE_ICON_CELL = 120;
constexpr int TOOL_ICON_CELL = 28;
constexpr int ICON_ZOOM_IN = 2;
constexpr int ICON_ZOOM_OUT = 3;
constexpr int ICONS = 4;

// MovMax's margin: the dialog fills the main window's work area.
constexpr int NO_MARGIN = 0;
// The view: the dialog less these borders, then made square about its middle.
constexpr int VIEW_LEFT = 5, VIEW_TOP = 40, VIEW_RIGHT = 5, VIEW_BOTTOM = 5;
// A thumbnail's long side is the cell less this.
constexpr int THUMB_INSET = 20;
constexpr int SRGB = 1;

// The right-hand column: panel, amount label and slider, OK and Cancel; x is the dialog width less COLUMN_FROM_RIGHT.
constexpr int COLUMN_FROM_RIGHT = 160;
constexpr int PANEL_TOP = 40, PANEL_WIDTH = 150, PANEL_HEIGHT = 335;
constexpr int LABEL_TOP = 340, SLIDER_TOP = 365, AMOUNT_WIDTH = 150, AMOUNT_HEIGHT = 25;
constexpr int OK_TOP = 450, CANCEL_TOP = 480, BUTTON_WIDTH = 145, BUTTON_HEIGHT = 25;
constexpr int CHILD_Z_ORDER = 1;
constexpr int LABEL_STYLE = 0;
constexpr int LABEL_FONT_SIZE = 0; // the default size
// The panel's plates start from the grey of the dialog frame picture at this pixel.
constexpr int FRAME_GREY_X = 5, FRAME_GREY_Y = 5;

// Panel items: id, rectangle, kind, text key (null: icon), icon.
constexpr uint8_t KIND_BUTTON = 1;
constexpr uint8_t KIND_CHECKABLE = 2;
constexpr uint8_t KIND_STATIC = 3;
struct PANEL_ITEM
{
    uint32_t nID;
    int x, y, w, h;
    uint8_t nKind;
    const char* pszText;
    int nIcon; // -1: none
};
const PANEL_ITEM PANEL_ITEMS[] = {
    {CVisualDlg::ITEM_EXPOSURE, 0, 0, 145, 35, KIND_CHECKABLE, "ExposureVisual", -1},
    {CVisualDlg::ITEM_COLOR, 0, 35, 145, 35, KIND_CHECKABLE, "ColorVisual", -1},
    {CVisualDlg::ITEM_MODE_ICON, 0, 70, 145, 130, KIND_STATIC, nullptr, 0},
    {CVisualDlg::ITEM_ZOOM_IN, 0, 200, 30, 30, KIND_BUTTON, nullptr, ICON_ZOOM_IN},
    {CVisualDlg::ITEM_ZOOM_OUT, 30, 200, 30, 30, KIND_BUTTON, nullptr, ICON_ZOOM_OUT},
    {CVisualDlg::ITEM_RESET, 60, 200, 90, 30, KIND_BUTTON, "dlgReset", -1},
    {CVisualDlg::ITEM_RESET, 0, 240, 150, 90, KIND_STATIC, "VisualTip", -1},
};

// The glide's step, and how near the target every coordinate must be for the glide to snap.
constexpr double GLIDE_STEP = 0.15;
constexpr double SNAP_DISTANCE = 0.11;
// Mode animations: the exposure spread flies out to 3 by x1.3 and comes back by halving its distance to 1; the colour
// spread moves by 0.2 between 0 and 1.
constexpr double EXPOSURE_SPREAD_OUT = 3.0;
constexpr double EXPOSURE_SPREAD_GROWTH = 1.3;
constexpr double EXPOSURE_SPREAD_SETTLED = 1.1;
constexpr double COLOR_SPREAD_STEP = 0.2;
constexpr double COLOR_SPREAD_GONE = 0.05;

// The arrangements: up to two steps either side of the position are visited.
constexpr double REACH_BELOW = 2.0;
constexpr double REACH_ABOVE = 3.0;
constexpr double BLUE_REACH_ABOVE = 2.0;
// Exposure: full strength up to the direct neighbours, fading toward the diagonal ones, which never show.
constexpr double EXPOSURE_FULL = 1.00001;
constexpr double EXPOSURE_FADE_END = 1.41;
constexpr int EXPOSURE_FADE_START = 220;
constexpr double EXPOSURE_FADE_RATE = 400.0;
// Colour: full strength at one step, fading to nothing at two.
constexpr double COLOR_FULL = 1.01;
constexpr double COLOR_FADE_END = 2.0;
constexpr double HEX_SIN = 0.8660254;
constexpr double HEX_COS = 0.5;
constexpr double HEX_CELL = 1.15;
// Nodes nearer than this to the position are the middle, which is not clickable.
constexpr double MIDDLE_DISTANCE = 0.2;
constexpr int OPAQUE = 255;
// BlendImage's full strength (the layer's own alpha).
constexpr int BLEND_FULL = 256;

// A release this near the press is a click.
constexpr int CLICK_SLOP = 5;
// Zoom: in to two thirds, out by half again; a crop at least this share of the image zooms out to the whole.
constexpr double WHOLE_SHARE = 0.9;

int Trunc(double d)
{
    return static_cast<int>(d);
}
} // namespace

double CompareAndSet(double dValue, double dTarget)
{
    if (std::fabs(dValue - dTarget) <= GLIDE_STEP)
        return dTarget;
    return dValue < dTarget ? dValue + GLIDE_STEP : dValue - GLIDE_STEP;
}

CVisualDlg::CVisualDlg()
{
    m_bFadeOut = false;
}

CVisualDlg::~CVisualDlg()
{
    ClearCache();
}

void CVisualDlg::SetStartMode(int nMode)
{
    m_nMode = nMode == static_cast<int>(MODE_COLOR) ? MODE_COLOR : MODE_EXPOSURE;
}

// ==================================================================== opening

bool CVisualDlg::OnInitDialog()
{
    if (!CAlgorithmDialog::OnInitDialog())
        return false;
    // Every later step reads the current layer; without one the dialog has nothing to show.
    const CHalvicImage16* pLayer = m_pDoc ? m_pDoc->GetCurImage() : nullptr;
    if (!pLayer || !pLayer->m_pBits)
        return false;
    MovMax(NO_MARGIN);
    const int W = m_rectInParent.width;

    m_Icons.Free();
    if (!m_Icons.Create(g_App.m_BasicRes.GetSkinPath(L"visual.png").c_str(), MODE_ICON_CELL) ||
        !m_Icons.Add(g_App.m_BasicRes.GetSkinPath(L"picviewtool.png").c_str(), TOOL_ICON_CELL) ||
        m_Icons.Size() < ICONS)
        return false;

    const wxRect rcPanel(W - COLUMN_FROM_RIGHT, PANEL_TOP, PANEL_WIDTH, PANEL_HEIGHT);
    if (!m_Panel.Create(this, nullptr, ID_PANEL, rcPanel, CHILD_Z_ORDER))
        return false;
    m_Panel.SetBackground(false);
    const CHalvicImage8& frame = GetFramePicture();
    if (frame.m_pBits && frame.m_nWidth > FRAME_GREY_X && frame.m_nHeight > FRAME_GREY_Y)
        m_Panel.SetMinBackgroundLight(frame.GetPixel(FRAME_GREY_X, FRAME_GREY_Y).GetGray2());
    for (const PANEL_ITEM& item : PANEL_ITEMS)
        if (!m_Panel.AddItem(item.nID, wxRect(item.x, item.y, item.w, item.h), item.nKind,
                             item.pszText ? Str(item.pszText) : nullptr, nullptr,
                             item.nIcon >= 0 ? m_Icons.At(item.nIcon) : nullptr))
            return false;

    if (!m_AmountLabel.Create(this, nullptr, ID_AMOUNT,
                              wxRect(W - COLUMN_FROM_RIGHT, LABEL_TOP, AMOUNT_WIDTH, AMOUNT_HEIGHT), CHILD_Z_ORDER,
                              Str("dlgAmount"), LABEL_STYLE, LABEL_FONT_SIZE) ||
        !m_Amount.Create(this, nullptr, ID_AMOUNT,
                         wxRect(W - COLUMN_FROM_RIGHT, SLIDER_TOP, AMOUNT_WIDTH, AMOUNT_HEIGHT), CHILD_Z_ORDER))
        return false;
    m_Amount.SetValue(AMOUNT_START, /*bNotify=*/true);
    AppendChild(&m_AmountLabel);
    AppendChild(&m_Amount);
    AppendChild(&m_Panel);

    UpdateModeItems();
    for (const auto& [nID, nTop] : {std::pair<unsigned int, int>{ID_OK, OK_TOP}, {ID_CANCEL, CANCEL_TOP}})
        if (CDialogControl* pButton = GetDlgItem(nID))
            pButton->MoveSprite(wxRect(W - COLUMN_FROM_RIGHT, nTop, BUTTON_WIDTH, BUTTON_HEIGHT));
    if (!SetTitle(Str("VisualChanges")))
        return false;
    if (!DecideSize())
        return false;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    std::fill(m_dPos, m_dPos + STEPS, 0.0);
    std::fill(m_dTarget, m_dTarget + STEPS, 0.0);
    m_bRedrawView = true;
    return true;
}

void CVisualDlg::UpdateModeItems()
{
    const unsigned int nMode = m_nMode;
    m_Panel.CheckItem(ITEM_EXPOSURE, nMode == MODE_EXPOSURE);
    m_Panel.CheckItem(ITEM_COLOR, nMode == MODE_COLOR);
    m_Panel.SetItemIcon(ITEM_MODE_ICON, m_Icons.At(static_cast<int>(nMode)));
}

void CVisualDlg::Free(bool bAll)
{
    ClearCache();
    CAlgorithmDialog::Free(bAll);
}

wxSize CVisualDlg::GetImageSize() const
{
    const CHalvicImage16* pLayer = m_pDoc ? m_pDoc->GetCurImage() : nullptr;
    return pLayer ? wxSize(static_cast<int>(pLayer->m_nWidth), static_cast<int>(pLayer->m_nHeight)) : wxSize();
}

int CVisualDlg::AmountValue() const
{
    return Trunc(m_Amount.GetValue());
}

// ==================================================================== view and thumbnails

bool CVisualDlg::DecideSize()
{
    const int W = m_rectInParent.width, H = m_rectInParent.height;
    wxRect rc(VIEW_LEFT, VIEW_TOP, W - VIEW_LEFT - VIEW_RIGHT, H - VIEW_TOP - VIEW_BOTTOM);
    const int nSquare = std::abs(W - H) / 2;
    rc.x += nSquare;
    rc.width -= 2 * nSquare;
    m_rcView = rc;
    m_nCell = rc.width / 3;
    const wxSize size = GetImageSize();
    const int w = size.x, h = size.y;
    m_rcCrop = w > h ? wxRect((w - h) / 2, 0, h, h) : wxRect(0, (h - w) / 2, w, w);
    return PrepareSmallBitmap();
}

bool CVisualDlg::PrepareSmallBitmap()
{
    const CHalvicImage16* pLayer = m_pDoc ? m_pDoc->GetCurImage() : nullptr;
    const wxRect rc = m_rcCrop;
    if (!pLayer || !pLayer->m_pBits || rc.width < 1 || rc.height < 1 || rc.x < 0 || rc.y < 0 ||
        rc.x + rc.width > static_cast<int>(pLayer->m_nWidth) || rc.y + rc.height > static_cast<int>(pLayer->m_nHeight))
        return false;
    const unsigned t = static_cast<unsigned>(std::max(m_nCell - THUMB_INSET, 0));
    const unsigned cw = static_cast<unsigned>(rc.width), ch = static_cast<unsigned>(rc.height);
    const unsigned tw = cw > ch ? t : t * cw / ch;
    const unsigned th = cw > ch ? t * ch / cw : t;
    if (tw < 1 || th < 1)
        return false;
    // The source depends on the crop alone (an amount change asks for it too): a thumbnail of this crop is kept.
    if (m_imgThumb.m_pBits && m_pThumbLayer == pLayer && m_rcThumbCrop == rc && m_imgThumb.m_nWidth == tw &&
        m_imgThumb.m_nHeight == th)
        return true;
    CHalvicImage16 crop;
    if (!crop.Create(cw, ch))
        return false;
    // In row bands on the helper pool: the crop of a large layer is a large fresh block to fill.
    RunPointRows(rc.width, rc.height, [&](int nFrom, int nTo) {
        for (int y = nFrom; y < nTo; y++)
            std::copy_n(pLayer->GetBuffer(rc.x, rc.y + y), cw, crop.GetBuffer(0, y));
        return true;
    });
    CHalvicImage16 thumb;
    CImageSize resizer;
    if (!resizer.BilinearResize(&crop, &thumb, static_cast<int>(tw), static_cast<int>(th)))
        return false;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    SwapPlanes(m_imgThumb, thumb);
    m_pThumbLayer = pLayer;
    m_rcThumbCrop = rc;
    return true;
}

void CVisualDlg::ClearCache()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    for (std::vector<_PIC_NODE_*>* pCache : {&m_rgpExposureCache, &m_rgpColorCache})
    {
        for (_PIC_NODE_* pNode : *pCache)
            delete pNode;
        pCache->clear();
    }
}

size_t CVisualDlg::GetCacheSize(unsigned int nMode) const
{
    return nMode == MODE_EXPOSURE ? m_rgpExposureCache.size() : m_rgpColorCache.size();
}

CVisualDlg::_PIC_NODE_* CVisualDlg::FindInCache(unsigned int nMode, int k1, int k2, int k3) const
{
    const std::vector<_PIC_NODE_*>& cache = nMode == MODE_EXPOSURE ? m_rgpExposureCache : m_rgpColorCache;
    for (_PIC_NODE_* pNode : cache)
        if (pNode->m_nKey[0] == k1 && pNode->m_nKey[1] == k2 && pNode->m_nKey[2] == k3)
            return pNode;
    return nullptr;
}

CVisualDlg::_PIC_NODE_* CVisualDlg::PrepareNode(unsigned int nMode, const int rgSteps[STEPS]) const
{
    if (!m_imgThumb.m_pBits)
        return nullptr;
    ++m_nNodesBuilt;
    CVisual visual;
    visual.m_Param.m_nContrast = rgSteps[CONTRAST];
    visual.m_Param.m_nBrightness = rgSteps[BRIGHTNESS];
    visual.m_Param.m_nRed = rgSteps[RED];
    visual.m_Param.m_nGreen = rgSteps[GREEN];
    visual.m_Param.m_nBlue = rgSteps[BLUE];
    CHalvicImage16 mapped;
    if (!visual.GetChangedImage(&m_imgThumb, &mapped, AmountValue()))
        return nullptr;
    // Built on helper threads too: no exception may leave it.
    std::unique_ptr<_PIC_NODE_> pNode(new (std::nothrow) _PIC_NODE_);
    if (!pNode || !mapped.To8Bit(&pNode->m_Image, SRGB))
        return nullptr;
    if (nMode == MODE_EXPOSURE)
    {
        pNode->m_nKey[0] = rgSteps[CONTRAST];
        pNode->m_nKey[1] = rgSteps[BRIGHTNESS];
        pNode->m_nKey[2] = 0;
    }
    else
    {
        pNode->m_nKey[0] = rgSteps[RED];
        pNode->m_nKey[1] = rgSteps[GREEN];
        pNode->m_nKey[2] = rgSteps[BLUE];
    }
    return pNode.release();
}

// ==================================================================== drawing (render thread, sprite lock held)

bool CVisualDlg::RenderBaseLayer(unsigned int now)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    // The frame repaint covers the view, so the arrangement is drawn again with it.
    const bool bFrame = m_bRedraw;
    const bool bBase = CAlgorithmDialog::RenderBaseLayer(now);
    switch (m_nAnimation)
    {
    case ANIMATION_TO_COLOR: ProcessExpandAnimation(); break;
    case ANIMATION_TO_EXPOSURE: ProcessShrinkAnimation(); break;
    case ANIMATION_MOVE: ProcessMoveAnimation(); break;
    default: break;
    }
    if ((!bFrame && !m_bRedrawView) || !m_bmpCavas.m_pBits)
        return bBase;
    // Opaque black, row by row: the view is filled every frame of an animation.
    const wxRect rcFill =
        m_rcView.Intersect(wxRect(0, 0, static_cast<int>(m_bmpCavas.m_nWidth), static_cast<int>(m_bmpCavas.m_nHeight)));
    for (int y = rcFill.y; y < rcFill.y + rcFill.height; y++)
        std::fill_n(m_bmpCavas.GetBuffer(rcFill.x, y), rcFill.width, CPixel8(0, 0, 0, OPAQUE));
    {
        std::lock_guard<std::recursive_mutex> map(m_csClickMap);
        m_rgClickMap.clear();
        if (m_nMode == MODE_EXPOSURE)
            DrawBriConMode();
        else
            DrawColorMode();
    }
    // Marking the view dirty also asks for the next frame, which carries a running animation on.
    UpdateRectangle(m_rcView, true);
    m_bRedrawView = false;
    return true;
}

void CVisualDlg::DrawPlaced(unsigned int nMode, const std::vector<PLACED_NODE>& rgPlaced)
{
    std::vector<_PIC_NODE_*>& cache = nMode == MODE_EXPOSURE ? m_rgpExposureCache : m_rgpColorCache;
    // The thumbnails not yet in the cache are built side by side on the helper pool (each from the thumbnail source
    // alone), then appended in drawing order: the same nodes as one after another, in a frame's time.
    std::vector<_PIC_NODE_*> rgpNodes(rgPlaced.size(), nullptr);
    std::vector<size_t> rgMissing;
    for (size_t n = 0; n < rgPlaced.size(); n++)
    {
        const int* k = rgPlaced[n].rgKey;
        rgpNodes[n] = FindInCache(nMode, k[0], k[1], k[2]);
        if (!rgpNodes[n])
            rgMissing.push_back(n);
    }
    RunStrips(static_cast<int>(rgMissing.size()), [&](int i) {
        const size_t n = rgMissing[static_cast<size_t>(i)];
        rgpNodes[n] = PrepareNode(nMode, rgPlaced[n].rgSteps);
        return true;
    });
    for (const size_t n : rgMissing)
        if (rgpNodes[n])
            cache.push_back(rgpNodes[n]);

    for (size_t n = 0; n < rgPlaced.size(); n++)
    {
        // A variation that could not be built is not drawn and not clickable.
        if (!rgpNodes[n])
            continue;
        const PLACED_NODE& placed = rgPlaced[n];
        const CHalvicImage8& img = rgpNodes[n]->m_Image;
        const int x = placed.ptCentre.x - static_cast<int>(img.m_nWidth / 2u);
        const int y = placed.ptCentre.y - static_cast<int>(img.m_nHeight / 2u);
        const int nBlend = placed.nOpacity >= OPAQUE ? BLEND_FULL : placed.nOpacity;
        CBasicImageResource::BlendImage(&m_bmpCavas, &img, x, y, true, m_rcView, nBlend);
        if (placed.nOpacity >= OPAQUE && placed.dDistance > MIDDLE_DISTANCE)
        {
            _CLICK_MAP_ entry;
            std::copy(placed.rgSteps, placed.rgSteps + STEPS, entry.m_nStep);
            entry.m_rc = wxRect(x, y, static_cast<int>(img.m_nWidth), static_cast<int>(img.m_nHeight));
            m_rgClickMap.push_back(entry);
        }
    }
}

void CVisualDlg::DrawBriConMode()
{
    const double c = m_dPos[CONTRAST], b = m_dPos[BRIGHTNESS];
    const double s = m_dExposureSpread;
    const double cx = m_rcView.x + m_rcView.width / 2.0, cy = m_rcView.y + m_rcView.height / 2.0;
    std::vector<PLACED_NODE> rgPlaced;
    for (int i = Trunc(b - REACH_BELOW); i < Trunc(b + REACH_ABOVE); i++)
    {
        if (std::abs(i) > EXPOSURE_LIMIT)
            continue;
        for (int j = Trunc(c - REACH_BELOW); j < Trunc(c + REACH_ABOVE); j++)
        {
            if (std::abs(j) > EXPOSURE_LIMIT)
                continue;
            const double d = std::sqrt((j - c) * (j - c) + (i - b) * (i - b));
            int nOpacity;
            if (d < EXPOSURE_FULL)
                nOpacity = OPAQUE;
            else if (d < EXPOSURE_FADE_END)
                nOpacity = EXPOSURE_FADE_START - Trunc(EXPOSURE_FADE_RATE * (d - 1));
            else
                continue;
            if (s > 1 && (j != c || i != b))
                nOpacity /= Trunc(s * s);
            if (nOpacity <= 0)
                continue;
            rgPlaced.push_back({{j, i, Trunc(m_dPos[RED]), Trunc(m_dPos[GREEN]), Trunc(m_dPos[BLUE])},
                                {j, i, 0},
                                wxPoint(Trunc(cx + (j - c) * m_nCell * s), Trunc(cy - (i - b) * m_nCell * s)),
                                nOpacity,
                                d});
        }
    }
    DrawPlaced(MODE_EXPOSURE, rgPlaced);
}

void CVisualDlg::DrawColorMode()
{
    const double r = m_dPos[RED], g = m_dPos[GREEN], bl = m_dPos[BLUE];
    const double s = m_dColorSpread;
    const int nStep = Trunc(m_nCell * HEX_CELL);
    const double cx = m_rcView.x + m_rcView.width / 2.0, cy = m_rcView.y + m_rcView.height / 2.0;
    std::vector<PLACED_NODE> rgPlaced;
    for (int i = Trunc(r - REACH_BELOW); i < Trunc(r + REACH_ABOVE); i++)
    {
        if (std::abs(i) > COLOR_LIMIT)
            continue;
        for (int j = Trunc(g - REACH_BELOW); j < Trunc(g + REACH_ABOVE); j++)
        {
            if (std::abs(j) > COLOR_LIMIT)
                continue;
            for (int k = Trunc(bl - REACH_BELOW); k < Trunc(bl + BLUE_REACH_ABOVE); k++)
            {
                if (std::abs(k) > COLOR_LIMIT)
                    continue;
                const double d = std::fabs(r - i) + std::fabs(g - j) + std::fabs(bl - k);
                int nOpacity;
                if (d < COLOR_FULL)
                    nOpacity = OPAQUE;
                else if (d < COLOR_FADE_END)
                    nOpacity = Trunc(OPAQUE * (COLOR_FADE_END - d));
                else
                    continue;
                if (s < 1 && (i != r || j != g || k != bl))
                    nOpacity = Trunc(nOpacity * s);
                const double a = (i - r) * HEX_SIN - (j - g) * HEX_SIN;
                const double e = (bl - k) + (i - r) * HEX_COS + (j - g) * HEX_COS;
                if (nOpacity <= 0)
                    continue;
                rgPlaced.push_back({{Trunc(m_dPos[CONTRAST]), Trunc(m_dPos[BRIGHTNESS]), i, j, k},
                                    {i, j, k},
                                    wxPoint(Trunc(cx + e * nStep * s), Trunc(cy - a * nStep * s)),
                                    nOpacity,
                                    d});
            }
        }
    }
    DrawPlaced(MODE_COLOR, rgPlaced);
}

// ==================================================================== animations (render thread, sprite lock held)

void CVisualDlg::SetMode(unsigned int nMode)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (nMode == MODE_EXPOSURE)
    {
        m_dExposureSpread = EXPOSURE_SPREAD_OUT;
        m_dColorSpread = 1;
        m_nAnimation = ANIMATION_TO_EXPOSURE;
    }
    else
    {
        m_dExposureSpread = 1;
        m_dColorSpread = 0;
        m_nAnimation = ANIMATION_TO_COLOR;
    }
    m_bRedrawView = true;
}

void CVisualDlg::ProcessExpandAnimation()
{
    if (m_dExposureSpread < EXPOSURE_SPREAD_OUT)
    {
        m_dExposureSpread *= EXPOSURE_SPREAD_GROWTH;
    }
    else
    {
        // The turning point: the mode flips once, and the panel hears of it on the main thread.
        if (m_nMode == MODE_EXPOSURE)
        {
            m_nMode = MODE_COLOR;
            ClearCache();
            PostMessage(MSG_MODE_CHANGED, 0, 0, this);
        }
        if (m_dColorSpread < 1)
        {
            m_dColorSpread += COLOR_SPREAD_STEP;
        }
        else
        {
            m_dColorSpread = 1;
            m_nAnimation = ANIMATION_NONE;
        }
    }
    m_bRedrawView = true;
}

void CVisualDlg::ProcessShrinkAnimation()
{
    if (m_dColorSpread > COLOR_SPREAD_GONE)
    {
        m_dColorSpread = std::max(0.0, m_dColorSpread - COLOR_SPREAD_STEP);
    }
    else
    {
        if (m_nMode == MODE_COLOR)
        {
            m_nMode = MODE_EXPOSURE;
            ClearCache();
            PostMessage(MSG_MODE_CHANGED, 0, 0, this);
        }
        if (m_dExposureSpread > EXPOSURE_SPREAD_SETTLED)
        {
            m_dExposureSpread = (m_dExposureSpread + 1) / 2;
        }
        else
        {
            m_dExposureSpread = 1;
            m_nAnimation = ANIMATION_NONE;
        }
    }
    m_bRedrawView = true;
}

void CVisualDlg::ProcessMoveAnimation()
{
    bool bArrived = true;
    for (int n = 0; n < STEPS; n++)
        if (std::fabs(m_dPos[n] - m_dTarget[n]) > SNAP_DISTANCE)
            bArrived = false;
    if (bArrived)
    {
        std::copy(m_dTarget, m_dTarget + STEPS, m_dPos);
        m_nAnimation = ANIMATION_NONE;
    }
    else
    {
        for (int n = 0; n < STEPS; n++)
            m_dPos[n] = CompareAndSet(m_dPos[n], m_dTarget[n]);
    }
    m_bRedrawView = true;
}

// ==================================================================== messages

bool CVisualDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        if (pMes->nMessage == MSG_SLIDER_CHANGED && pMes->pFrom == &m_Amount)
        {
            if (PrepareSmallBitmap())
            {
                m_Panel.EnableItem(ITEM_ZOOM_OUT, true);
                ClearCache();
                m_bRedrawView = true;
            }
        }
        else if (pMes->nMessage == MSG_MODE_CHANGED && pMes->pFrom == this)
        {
            UpdateModeItems();
        }
        else if (pMes->nMessage == MSG_PANEL_CLICKED && pMes->pFrom == &m_Panel && pMes->wParam <= UINT32_MAX)
        {
            OnPanelClick(static_cast<uint32_t>(pMes->wParam));
        }
    }
    return CAlgorithmDialog::ProcessMessage(pMes);
}

void CVisualDlg::OnPanelClick(uint32_t nItem)
{
    switch (nItem)
    {
    case ITEM_EXPOSURE:
        if (m_nMode != MODE_EXPOSURE)
            SetMode(MODE_EXPOSURE);
        break;
    case ITEM_COLOR:
        if (m_nMode != MODE_COLOR)
            SetMode(MODE_COLOR);
        break;
    case ITEM_ZOOM_IN: ZoomIn(); break;
    case ITEM_ZOOM_OUT: ZoomOut(); break;
    case ITEM_RESET: Reset(); break;
    default: break;
    }
}

void CVisualDlg::Reset()
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // Only the position: a glide still running heads on for its target from here.
        std::fill(m_dPos, m_dPos + STEPS, 0.0);
        ClearCache();
        m_bRedrawView = true;
    }
    m_nHover = -1;
}

// ==================================================================== clicks, zoom and pan (main thread)

int CVisualDlg::HitClickMap(wxPoint pt) const
{
    std::lock_guard<std::recursive_mutex> map(m_csClickMap);
    for (size_t n = 0; n < m_rgClickMap.size(); n++)
        if (m_rgClickMap[n].m_rc.Contains(pt))
            return static_cast<int>(n);
    return -1;
}

std::vector<CVisualDlg::_CLICK_MAP_> CVisualDlg::GetClickMap() const
{
    std::lock_guard<std::recursive_mutex> map(m_csClickMap);
    return m_rgClickMap;
}

bool CVisualDlg::IsWholeImageShown() const
{
    const wxSize size = GetImageSize();
    return m_rcCrop.width >= size.x && m_rcCrop.height >= size.y;
}

void CVisualDlg::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    if (m_bPanning)
    {
        PanTo(pt);
        return;
    }
    m_nHover = -1;
    if (!m_rcView.Contains(pt))
    {
        CAlgorithmDialog::OnMouseMove(pt, evt);
        return;
    }
    m_nHover = HitClickMap(pt);
    if (!m_pTopWnd)
        return;
    if (m_nHover >= 0)
    {
        m_pTopWnd->SetStandardCursor(wxCURSOR_HAND);
    }
    else if (IsWholeImageShown())
    {
        m_pTopWnd->SetStandardCursor(wxCURSOR_ARROW);
    }
    else
    {
        ToolSetCursor(m_pTopWnd, TOOL_CURSOR_PAN);
        m_nHover = -2;
    }
}

void CVisualDlg::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (!m_rcView.Contains(pt))
    {
        CAlgorithmDialog::OnLButtonDown(pt, evt);
        return;
    }
    if (m_nHover == -2 && !m_bPanning)
    {
        m_bPanning = true;
        SetMouseCapture();
        m_ptPress = pt;
        m_rcPanStart = m_rcCrop;
    }
    else if (m_nHover >= 0)
    {
        m_ptPress = pt;
    }
}

void CVisualDlg::OnLButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    if (m_bPanning)
    {
        EndPan();
        ReleaseMouseCapture();
        return;
    }
    if (std::abs(pt.x - m_ptPress.x) < CLICK_SLOP && std::abs(pt.y - m_ptPress.y) < CLICK_SLOP &&
        m_nAnimation == ANIMATION_NONE)
    {
        // Sprite lock before the click map's, as on the render thread, so the map does not change in between.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        const int nIndex = m_nHover >= 0 ? m_nHover : HitClickMap(pt);
        if (nIndex >= 0)
        {
            OnClickSample(nIndex);
            return;
        }
    }
    CAlgorithmDialog::OnLButtonUp(pt, evt);
}

void CVisualDlg::OnClickSample(int nIndex)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    std::lock_guard<std::recursive_mutex> map(m_csClickMap);
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_rgClickMap.size())
        return;
    for (int n = 0; n < STEPS; n++)
        m_dTarget[n] = m_rgClickMap[static_cast<size_t>(nIndex)].m_nStep[n];
    m_nAnimation = ANIMATION_MOVE;
    m_bRedrawView = true;
}

bool CVisualDlg::OnSetCursor(wxPoint pt)
{
    if (m_rcView.Contains(pt))
        return true;
    return CAlgorithmDialog::OnSetCursor(pt);
}

void CVisualDlg::OnLossMouseCapture()
{
    EndPan();
    CAlgorithmDialog::OnLossMouseCapture();
}

void CVisualDlg::EndPan()
{
    m_bPanning = false;
}

void CVisualDlg::PanTo(wxPoint pt)
{
    if (m_nCell < 1)
        return;
    const wxSize size = GetImageSize();
    wxRect rc = m_rcPanStart;
    rc.width = std::min(rc.width, size.x);
    rc.height = std::min(rc.height, size.y);
    const double f = static_cast<double>(rc.width) / m_nCell;
    rc.x += Trunc((m_ptPress.x - pt.x) * f);
    rc.y += Trunc((m_ptPress.y - pt.y) * f);
    rc.x = std::clamp(rc.x, 0, size.x - rc.width);
    rc.y = std::clamp(rc.y, 0, size.y - rc.height);
    if (rc == m_rcCrop)
        return;
    m_rcCrop = rc;
    RebuildAfterCropChange();
}

bool CVisualDlg::RebuildAfterCropChange()
{
    if (!PrepareSmallBitmap())
        return false;
    ClearCache();
    m_bRedrawView = true;
    return true;
}

void CVisualDlg::ZoomIn()
{
    const wxSize size = GetImageSize();
    const int w = size.x, h = size.y;
    if (IsWholeImageShown() && w != h)
    {
        m_rcCrop = w > h ? wxRect((w - h) / 2, 0, h, h) : wxRect(0, (h - w) / 2, w, w);
    }
    else
    {
        const int n = m_rcCrop.width * 2 / 3;
        if (n < m_nCell)
            return;
        m_rcCrop = wxRect(m_rcCrop.x + (m_rcCrop.width - n) / 2, m_rcCrop.y + (m_rcCrop.height - n) / 2, n, n);
    }
    if (m_rcCrop.width <= m_nCell * 3 / 2)
        m_Panel.EnableItem(ITEM_ZOOM_IN, false);
    if (RebuildAfterCropChange())
        m_Panel.EnableItem(ITEM_ZOOM_OUT, true);
}

void CVisualDlg::ZoomOut()
{
    if (IsWholeImageShown())
        return;
    const wxSize size = GetImageSize();
    const int w = size.x, h = size.y;
    if (m_rcCrop.width < Trunc(WHOLE_SHARE * w) && m_rcCrop.height < Trunc(WHOLE_SHARE * h))
    {
        int n = m_rcCrop.width * 3 / 2;
        if (n > w || n > h)
            n = std::min(w, h);
        m_rcCrop = wxRect((w - n) / 2, (h - n) / 2, n, n);
    }
    else
    {
        m_rcCrop = wxRect(0, 0, w, h);
        m_Panel.EnableItem(ITEM_ZOOM_OUT, false);
    }
    if (RebuildAfterCropChange())
        m_Panel.EnableItem(ITEM_ZOOM_IN, true);
}

void CVisualDlg::OnMouseWheel(wxPoint pt, short delta)
{
    if (m_rcView.Contains(pt) && delta != 0)
    {
        if (delta > 0)
            ZoomIn();
        else
            ZoomOut();
    }
    CMessageSprite::OnMouseWheel(pt, delta);
}

void CVisualDlg::OnTrackZoom(wxPoint pt, double factor)
{
    if (m_rcView.Contains(pt) && factor != 0)
    {
        if (factor > 0)
            ZoomIn();
        else
            ZoomOut();
    }
    CMessageSprite::OnTrackZoom(pt, factor);
}

// ==================================================================== OK

void CVisualDlg::OnOK()
{
    CVisual visual;
    {
        // The position a glide has reached so far, whole steps only.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        visual.m_Param.m_nContrast = Trunc(m_dPos[CONTRAST]);
        visual.m_Param.m_nBrightness = Trunc(m_dPos[BRIGHTNESS]);
        visual.m_Param.m_nRed = Trunc(m_dPos[RED]);
        visual.m_Param.m_nGreen = Trunc(m_dPos[GREEN]);
        visual.m_Param.m_nBlue = Trunc(m_dPos[BLUE]);
    }
    {
        CWaitCursorScope wait(m_pTopWnd);
        COVLayer* pLayer = m_pDoc ? m_pDoc->GetCurLayer().get() : nullptr;
        bool bMapped = false;
        if (pLayer)
        {
            // Mapped in place, under the document's and the layer's locks so no drawing reads a half-mapped layer: the
            // mapping fails only before it writes (no tables), so a failure leaves the layer as it was, and no second
            // layer-sized image is made, filled and thrown away.
            std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
            std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
            bMapped = visual.GetChangedImage(&pLayer->m_Bmp, &pLayer->m_Bmp, AmountValue());
        }
        if (bMapped)
        {
            m_pDoc->SetContentChangedFlag();
            BackupStep(HIS_TYPE_DOCUMENT, -1, Str("VisualChanges"), false, 0, nullptr, 0);
        }
    }
    CAlgorithmDialog::OnOK();
}
