// The paint brush: its mask, its icon and the brush dialog over its settings.
#include "Src/Brush/PaintBrush.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/View/ZoomableView.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Brush/BrushDlg.h"

namespace
{
// A softness of 80 makes the square twice the hard disc; the blur radius is softness x size / 400.
constexpr double SOFTNESS_SPREAD = 80.0;
constexpr double SOFTNESS_BLUR = 400.0;
// Mask values below this are pulled down by the fall-off shaping.
constexpr int FALL_OFF_KNEE = 128;
// The icon's alpha: opacity 100 keeps the square-root curve, opacity 1 gives about a tenth of it.
constexpr int ICON_OPACITY_OFFSET = 10;
// The icon shrinks a large mask with this many samples a side of each icon pixel.
constexpr int ICON_SAMPLES = 2;

// The anti-aliased disc of radius r about (c, c) in an n x n channel: full inside r - 0.5, a linear rim one pixel
// wide, nothing beyond r + 0.5.
void DrawDisc(CChannel8* pDisc, double c, double r)
{
    const int n = static_cast<int>(pDisc->m_nWidth);
    for (int i = 0; i < n; ++i)
    {
        uint8_t* pRow = pDisc->GetBuffer(0, i);
        for (int j = 0; j < n; ++j)
        {
            // Distances run between pixel indexes. On the rim the value falls with d: at d = r it
            // is 255 - trunc(127.5) = 128, about half strength.
            const double d = std::sqrt((j - c) * (j - c) + (i - c) * (i - c));
            if (d > r + 0.5)
                pRow[j] = 0;
            else if (d > r - 0.5)
                pRow[j] = static_cast<uint8_t>(255 - static_cast<int>(255 * (d - r + 0.5)));
            else
                pRow[j] = 255;
        }
    }
}
} // namespace

uint8_t CPaintBrush::ShapeFallOff(uint8_t v)
{
    // The pull grows with the square of the distance below 128. For v = 64, t = 64 and t * t / 128
    // = 32, so the result is 64 * 96 / 128 = 48; from 128 up t is 0 and v comes back unchanged.
    const int t = v < FALL_OFF_KNEE ? FALL_OFF_KNEE - v : 0;
    return static_cast<uint8_t>(v * (FALL_OFF_KNEE - t * t / FALL_OFF_KNEE) / FALL_OFF_KNEE);
}

uint8_t CPaintBrush::IconAlpha(uint8_t v, int nOpacity)
{
    // The square root lifts faint rim values so that they show in a small icon. For v = 64 the
    // curve gives 127; opacity 100 keeps it (110 / 110), opacity 1 leaves 127 * 11 / 110 = 12.
    const int nCurve = static_cast<int>(255 * std::sqrt(v / 255.0));
    return static_cast<uint8_t>(nCurve * (nOpacity + ICON_OPACITY_OFFSET) / (MAX_OPACITY + ICON_OPACITY_OFFSET));
}

double CPaintBrush::MaskSide(int nSize, int nSoftness)
{
    // Size 100 at softness 50 gives trunc(162.5 + 1) = 163, and at softness 0 it gives 101.
    return std::trunc(nSize * (1 + nSoftness / SOFTNESS_SPREAD) + 1);
}

double CPaintBrush::BlurRadius(int nSize, int nSoftness)
{
    return (nSoftness * nSize) / SOFTNESS_BLUR;
}

void CPaintBrush::UpdateBrush()
{
    const int s = m_nBrushSize;
    const int f = m_nSoftness;
    const double a = s * (1 + f / SOFTNESS_SPREAD);
    // The extra pixel in MaskSide makes room for both ends of the disc: size 100 at softness 0 has
    // its centre at index 50 of 0..100 and a radius of 50.
    const double c = a / 2;
    const double r = s / 2.0;
    const double dSide = MaskSide(s, f);
    const double dSigma = BlurRadius(s, f);
    // A setting outside every range a user can give (a negative size, a side beyond a channel) builds nothing.
    if (!(dSide >= 1) || dSide > 65535)
    {
        m_Mask.Free();
        return;
    }
    const uint32_t n = static_cast<uint32_t>(dSide);
    CChannel8 disc;
    if (!m_Mask.Create(n, n) || !disc.Create(n, n))
    {
        m_Mask.Free();
        return;
    }
    DrawDisc(&disc, c, r);
    // Softness 0 gives a blur radius of 0, so the disc is taken as it is. A failed blur falls back
    // to the same disc, which leaves a usable hard-edged brush instead of none.
    if (f == 0 || !CGaussBlur().GaussBlurMask(&disc, &m_Mask, dSigma))
        m_Mask.DuplicateFrom(&disc);
    // The shaping works in place and must run once per rebuild: a second pass would take 64 to 48
    // and then to 29.
    for (uint32_t i = 0; i < m_Mask.m_nbyteSize; ++i)
        m_Mask.m_pBits[i] = ShapeFallOff(m_Mask.m_pBits[i]);
}

void CPaintBrush::BuildIcon(int nSize)
{
    // Only a missing mask is built here. After a change of settings an existing mask is used as it
    // stands, so UpdateBrush has to come first.
    if (!m_Mask.m_pBits)
        UpdateBrush();
    if (!m_Mask.m_pBits)
    {
        m_Icon.Create(1, 1);
        return;
    }
    wxASSERT_MSG(m_Mask.m_nHeight == m_Mask.m_nWidth, "m_Mask.m_nHeight == m_Mask.m_nWidth");
    nSize = std::max(nSize, 1);
    if (!m_Icon.Create(static_cast<uint32_t>(nSize), static_cast<uint32_t>(nSize)))
        return;
    const int nMask = static_cast<int>(m_Mask.m_nWidth);
    // The side of the mask decides, not the brush size: size 100 at softness 50 has a mask of 163
    // and is shrunk into an icon of 120, although its hard disc would fit.
    if (nMask > nSize)
    {
        // Too large to show as it is: shrunk, with the brush size written over it.
        wchar_t szSize[LABEL_MAX_CHARS + 1] = {};
        std::swprintf(szSize, LABEL_MAX_CHARS + 1, L"%d", m_nBrushSize);
        CHalvicImage8 label;
        CHalvicImage8 work;
        if (!g_App.m_BasicRes.StringToBitmap(szSize, &label, nullptr, LABEL_FONT_SIZE, 0, nullptr, false) ||
            !work.Create(m_Mask.m_nWidth, m_Mask.m_nHeight))
            return;
        for (uint32_t i = 0; i < work.m_nTotalPixel; ++i)
            work.m_pBits[i] = CPixel8(ICON_GREY, ICON_GREY, ICON_GREY, IconAlpha(m_Mask.m_pBits[i], m_nOpacity));
        // The label is blended after the shrinking, so it keeps its own font size whatever the
        // size of the mask.
        if (FastSubSampleResize(&work, &m_Icon, nSize, nSize, ICON_SAMPLES, CRectI()))
            CBasicImageResource::BlendText(&m_Icon, &label, 0, 0, g_App.m_Skin.m_rgSkinColor[LABEL_SKIN_GREY],
                                           wxRect());
        return;
    }
    // The loop below writes just the square of the mask, so the border around it has to be made
    // transparent first.
    std::fill_n(m_Icon.m_pBits, m_Icon.m_nTotalPixel, CPixel8(0, 0, 0, 0));
    // An odd remainder goes to the right and bottom: a mask of 41 in an icon of 64 starts at 11
    // and leaves 12 after it.
    const int o = (nSize - nMask) / 2;
    for (int i = 0; i < nMask; ++i)
        for (int j = 0; j < nMask; ++j)
            m_Icon.PutPixel(o + j, o + i,
                            CPixel8(ICON_GREY, ICON_GREY, ICON_GREY, IconAlpha(m_Mask.Get(j, i), m_nOpacity)));
}

bool CPaintBrush::SetBrush(int nMaxSize, wxPoint ptPopup, bool bSizeOnly)
{
    CBrushDlg dlg;
    if (!dlg.Create(CBrushDlg::LAYOUT_NAME, wxRect()))
        return false;
    // The dialog edits its own brush, so Cancel needs no undo here.
    dlg.m_Brush.CopySettings(*this);
    dlg.m_nMaxSize = std::min(nMaxSize, MAX_DIALOG_SIZE);
    dlg.m_ptPosition = ptPopup;
    dlg.m_bSizeOnly = bSizeOnly;
    if (dlg.DoModal() != static_cast<int>(CDialogSprite::ID_OK))
        return false;
    CopySettings(dlg.m_Brush);
    // CopySettings leaves the pictures behind, so without this the old mask would go on being used
    // with the new settings.
    UpdateBrush();
    return true;
}

void CPaintBrush::MakeViewPreview(CZoomableView* pView, bool bLocked, double* pRatio, CHalvicImage8* pOut) const
{
    // The zoom and the mask are read under the same lock, so the stored ratio belongs to the
    // picture made with it.
    if (!bLocked && pView)
        pView->Lock(true);
    *pRatio = pView ? pView->GetRatio() : 1.0;
    MakePreview(*pRatio, pOut);
    if (!bLocked && pView)
        pView->Lock(false);
}

int CPaintBrush::MaxSizeForImage(int w, int h)
{
    // The long side takes over once it exceeds two and a half times the short one: 4000 x 3000
    // gives max(375, 200) = 375, 8000 x 1000 gives max(125, 400) = 400.
    constexpr int SHORT_SIDE_PARTS = 8;
    constexpr int LONG_SIDE_PARTS = 20;
    // An image under 8 pixels would give 0, a brush that paints nothing.
    return std::max({std::min(w, h) / SHORT_SIDE_PARTS, std::max(w, h) / LONG_SIDE_PARTS, MIN_SIZE});
}

int CPaintBrush::StepSize(int nSize, int nStep, int nMaxSize)
{
    constexpr int GROW_NUM = 4;
    constexpr int SHRINK_NUM = 2;
    constexpr int STEP_DEN = 3;
    // Adding 2 rounds the division up, without which size 1 would stay at 4 / 3 = 1. As it is, 1
    // goes to 2, 2 to 3 and 10 to 14. A size already above the limit drops to it.
    if (nStep > 0)
        return std::min((nSize * GROW_NUM + 2) / STEP_DEN, std::max(MIN_SIZE, std::min(nMaxSize, MAX_DIALOG_SIZE)));
    // Rounds down, so 2 goes to 1; size 1 would give 0 and is held at MIN_SIZE.
    if (nStep < 0)
        return std::max(nSize * SHRINK_NUM / STEP_DEN, MIN_SIZE);
    return nSize;
}

void CPaintBrush::ClampSettings(int nMaxSize)
{
    // std::clamp needs its lower bound not above its upper one, hence the inner max for an
    // nMaxSize of 0 or less.
    m_nBrushSize = std::clamp(m_nBrushSize, MIN_SIZE, std::max(nMaxSize, MIN_SIZE));
    m_nSoftness = std::clamp(m_nSoftness, MIN_SOFTNESS, MAX_SOFTNESS);
    m_nOpacity = std::clamp(m_nOpacity, MIN_OPACITY, MAX_OPACITY);
}

void CPaintBrush::CopySettings(const CPaintBrush& other)
{
    m_nBrushSize = other.m_nBrushSize;
    m_nSoftness = other.m_nSoftness;
    m_nOpacity = other.m_nOpacity;
}

// ==================================================================== the pointer's overlay

void CPaintBrush::MakePreview(double dRatio, CHalvicImage8* pOut) const
{
    constexpr int PREVIEW_SAMPLES = 2;
    constexpr double RATIO_EPSILON = 0.00001;
    // Freed before the early return, so a failure cannot leave the footprint of an earlier zoom
    // behind.
    pOut->Free();
    CHalvicImage8 footprint;
    if (!m_Mask.m_pBits || !footprint.Create(m_Mask.m_nWidth, m_Mask.m_nHeight))
        return;
    for (uint32_t i = 0; i < footprint.m_nTotalPixel; ++i)
        footprint.m_pBits[i] = CPixel8(255, 255, 255, m_Mask.m_pBits[i]);
    if (std::fabs(dRatio - 1) <= RATIO_EPSILON)
    {
        pOut->DuplicateFrom(&footprint);
        return;
    }
    // A mask of 163 at ratio 0.5 gives 81. At a very small zoom the product truncates to 0, and
    // the lower bound keeps one pixel to show.
    const int nSide = std::max(static_cast<int>(m_Mask.m_nWidth * dRatio), 1);
    if (!FastSubSampleResize(&footprint, pOut, nSide, nSide, PREVIEW_SAMPLES, CRectI()))
        pOut->Free();
}

void CPaintBrush::DrawPreview(CHalvicImage8* pCanvas, const CHalvicImage8& preview, wxPoint ptCentre, int nShare)
{
    if (!pCanvas || !pCanvas->m_pBits || !preview.m_pBits)
        return;
    const int pw = static_cast<int>(preview.m_nWidth);
    const int ph = static_cast<int>(preview.m_nHeight);
    const int cw = static_cast<int>(pCanvas->m_nWidth);
    const int ch = static_cast<int>(pCanvas->m_nHeight);
    const int x0 = ptCentre.x - pw / 2;
    const int y0 = ptCentre.y - ph / 2;
    // Starting at -y0 skips the rows above the canvas: with y0 = -5 the first row drawn is row 5
    // of the footprint. The columns are clipped in the same way.
    for (int j = std::max(0, -y0); j < ph && y0 + j < ch; ++j)
    {
        const CPixel8* pSrc = preview.GetBuffer(0, j);
        CPixel8* pDst = pCanvas->GetBuffer(0, y0 + j);
        // Pixels are replaced, not blended, so whatever the canvas held under the footprint's
        // square is lost. A share of 64 turns alpha 255 into 63.
        for (int i = std::max(0, -x0); i < pw && x0 + i < cw; ++i)
            pDst[x0 + i] = CPixel8(255, 255, 255, static_cast<uint8_t>((nShare * pSrc[i].a) >> 8));
    }
}
