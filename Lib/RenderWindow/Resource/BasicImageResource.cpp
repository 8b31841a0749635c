// Interface pictures: loading, the folder paths, nine-slice expansion, alpha blending, text-mask painting and digits.
#include "Lib/RenderWindow/Resource/BasicImageResource.h"

#include <algorithm>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/HalvicSkin.h"

namespace
{
// Both blend weights follow the render window's tables: source a * v / 255 and destination (255 - a) * v / 255,
// each rounded to nearest, so a blend here and a tile merge there give the same pixel.
inline int BlendFwd(int a, int v)
{
    // Adding 127 before dividing by 255 turns truncation into rounding to nearest: a = 128, v =
    // 200 gives 25727 / 255 = 100, and v = 255 gives back a itself.
    return (a * v + 127) / 255;
}
inline int BlendBk(int a, int v)
{
    return (v * (255 - a) + 127) / 255;
}
inline uint8_t BlendChannel(int a, int nSrc, int nDst)
{
    // The cast cannot wrap while a and both values stay in 0..255: the sum is largest with both
    // values at 255, where the weights give a + (255 - a) = 255.
    return static_cast<uint8_t>(BlendFwd(a, nSrc) + BlendBk(a, nDst));
}

// The minimum band a frame picture repeats, and the margin the default band leaves on both sides of it.
constexpr int MIN_BAND = 10;
constexpr int BAND_MARGIN = 30;
// With the shift by 8, 256 is the opacity that leaves alpha unchanged: 255 * 256 >> 8 is 255,
// while an opacity of 255 would give 254.
constexpr int MAX_OPACITY = 256;

bool IsEmpty(const CHalvicImage8* pImage)
{
    return !pImage || !pImage->m_pBits;
}

// Source row (or column) for a destination position: corner kept, far part kept, the middle band repeated.
inline int ExpandIndex(int n, int nDst, int nSrc, int nCorner, int nBand, int nFar)
{
    // The near corner is tested first, so it wins when the destination is too small to hold both
    // corners.
    if (n < nCorner)
        return n;
    // Aligns the far ends, so the last destination position reads the last source position.
    if (n >= nDst - nFar)
        return nSrc - nDst + n;
    // With a corner of 10 and a band of 10, position 25 reads 10 + 15 % 10 = 15.
    return nCorner + (n - nCorner) % nBand;
}
} // namespace

const std::vector<CBasicImageResource::STRIP>& CBasicImageResource::IconStrips()
{
    // LoadResource adds the strips in this order and IconIndex addresses the resulting cells by
    // fixed numbers, so moving a strip or changing its number of cells shifts the icons after it.
    static const std::vector<STRIP> s_rgStrips = {
        {L"checkbox.png", 20}, {L"expand.png", 16},    {L"ratio.png", 20},
        {L"indicator.png", 12}, {L"menuicon.png", 16}, {L"mpanel.png", 40},
    };
    return s_rgStrips;
}

CBasicImageResource::CBasicImageResource() = default;
CBasicImageResource::~CBasicImageResource() = default;

// Only a pointer to the skin is kept, so a skin given to SetSkin must outlive its use here.
const CHalvicSkin& CBasicImageResource::Skin() const
{
    return m_pSkin ? *m_pSkin : g_App.m_Skin;
}

// The parts are joined as they are, so the folder string has to bring its own trailing separator.
std::wstring CBasicImageResource::GetResourcePath(const std::wstring& szName) const
{
    return Skin().m_szBasicFolder + szName;
}

std::wstring CBasicImageResource::GetSkinPath(const std::wstring& szName) const
{
    return Skin().m_szSkinFolder + szName;
}

// The folder comes from g_App directly, so a skin given to SetSkin does not change this path.
std::wstring CBasicImageResource::GetSchemePath(const std::wstring& szName) const
{
    return g_App.m_szResFolder + L"Schemes/" + szName;
}

// The skin has to be set before this call, because its folder and highlight are read here and the
// highlight is written into the pixels. A failure returns at once and undoes nothing: pictures
// loaded before it stay loaded.
bool CBasicImageResource::LoadResource()
{
    struct SINGLE
    {
        const wchar_t* pszFile;
        CHalvicImage8* pImage;
    };
    const SINGLE rgSingles[] = {
        {L"frame.png", &m_imgFrame},
        {L"btn.png", &m_imgButton},
        {L"roundframe.png", &m_imgRoundFrame},
        {L"tabtitlebk.png", &m_imgTabTitle},
    };
    m_szFailedFile.clear();
    // Remembers the file a failed load was reading, so the start-up notice can name it.
    auto failed = [this](const std::wstring& szPath) {
        m_szFailedFile = szPath;
        return false;
    };
    for (const SINGLE& single : rgSingles)
        if (!single.pImage->LoadFile(GetResourcePath(single.pszFile).c_str()))
            return failed(GetResourcePath(single.pszFile));

    // The tab title picture is a shape in its alpha; its colour is the scheme's highlight.
    const CPixel8 highlight = Skin().m_clrHighlight;
    for (uint32_t n = 0; n < m_imgTabTitle.m_nTotalPixel; ++n)
    {
        CPixel8& px = m_imgTabTitle.m_pBits[n];
        px = CPixel8(highlight.r, highlight.g, highlight.b, px.a);
    }

    // The icon list is built by several Add calls, so it is emptied first; cells left from an
    // earlier load would push the new ones off their IconIndex positions.
    m_listDigits.Free();
    m_listSmallDigits.Free();
    m_listIcons.Free();
    if (!m_listDigits.Create(GetResourcePath(L"digi.png").c_str(), LARGE_DIGIT_WIDTH))
        return failed(GetResourcePath(L"digi.png"));
    if (!m_listSmallDigits.Create(GetResourcePath(L"smalldigi.png").c_str(), SMALL_DIGIT_WIDTH))
        return failed(GetResourcePath(L"smalldigi.png"));
    if (!m_imgScrollBar.LoadFile(GetResourcePath(L"scrollbar.png").c_str()))
        return failed(GetResourcePath(L"scrollbar.png"));
    for (const STRIP& strip : IconStrips())
        if (!m_listIcons.Add(GetResourcePath(strip.pszFile).c_str(), strip.nCellWidth))
            return failed(GetResourcePath(strip.pszFile));

    // The text backend stands in for the drawing surface: without it no text can be drawn.
    std::lock_guard<std::recursive_mutex> lock(m_csRes);
    // Measuring one character only probes the backend; the sizes are dropped and the success flag
    // becomes the result of the load.
    int nWidth = 0, nHeight = 0;
    return Rasterizer().MeasureText(TEXT_FONT{GetDefaultFontName(), GetDefaultFontSize(), false}, L"0", nWidth,
                                    nHeight);
}

bool CBasicImageResource::ExpandImage(CHalvicImage8* pDstImage, const CHalvicImage8* pSrcImage, int nCornerX,
                                      int nCornerY) const
{
    if (IsEmpty(pDstImage) || IsEmpty(pSrcImage) || nCornerX < 0 || nCornerY < 0)
        return false;
    const int nSrcW = static_cast<int>(pSrcImage->m_nWidth);
    const int nSrcH = static_cast<int>(pSrcImage->m_nHeight);
    const int nDstW = static_cast<int>(pDstImage->m_nWidth);
    const int nDstH = static_cast<int>(pDstImage->m_nHeight);
    // The bands are sized before a corner of 0 is replaced, so a centred band is computed from the
    // full source size less the margin.
    const int nBandX = std::max(MIN_BAND, (nSrcW - nCornerX - BAND_MARGIN) / 2);
    const int nBandY = std::max(MIN_BAND, (nSrcH - nCornerY - BAND_MARGIN) / 2);
    // A source 60 wide with corner 0 has a band of (60 - 30) / 2 = 15, a corner of 22 and a far
    // part of 23. In a destination 100 wide, columns 0..21 are copied, 22..76 repeat source
    // columns 22..36, and 77..99 take 37..59.
    if (nCornerX == 0)
        nCornerX = (nSrcW - nBandX) / 2;
    if (nCornerY == 0)
        nCornerY = (nSrcH - nBandY) / 2;
    const int nFarX = nSrcW - nCornerX - nBandX;
    const int nFarY = nSrcH - nCornerY - nBandY;
    // A picture narrower than its corner and band would be read outside its pixels.
    if (nCornerX < 0 || nCornerY < 0 || nFarX < 0 || nFarY < 0)
        return false;

    // The column mapping is the same for each row, so it is worked out once and the row loop only
    // copies pixels, alpha included.
    std::vector<int> rgSrcX(nDstW);
    for (int x = 0; x < nDstW; ++x)
        rgSrcX[x] = ExpandIndex(x, nDstW, nSrcW, nCornerX, nBandX, nFarX);
    for (int y = 0; y < nDstH; ++y)
    {
        const CPixel8* pSrcRow = pSrcImage->GetBuffer(0, ExpandIndex(y, nDstH, nSrcH, nCornerY, nBandY, nFarY));
        CPixel8* pDstRow = pDstImage->GetBuffer(0, y);
        for (int x = 0; x < nDstW; ++x)
            pDstRow[x] = pSrcRow[rgSrcX[x]];
    }
    return true;
}

bool CBasicImageResource::AdjustRectSize(const CHalvicImage8* pBase, const CHalvicImage8* pLayer, int x, int y,
                                         const wxRect* pClip, wxRect* pRect)
{
    if (IsEmpty(pBase) || !pLayer || !pRect)
        return false;
    const int nBaseW = static_cast<int>(pBase->m_nWidth);
    const int nBaseH = static_cast<int>(pBase->m_nHeight);
    const int nLayerW = static_cast<int>(pLayer->m_nWidth);
    const int nLayerH = static_cast<int>(pLayer->m_nHeight);
    // A layer that ends exactly at the left or top edge passes this test and yields an empty
    // rectangle: x = -20 with width 20 gives width 0.
    if (x >= nBaseW || y >= nBaseH || x + nLayerW < 0 || y + nLayerH < 0)
        return false;
    int nLeft = std::max(x, 0);
    int nTop = std::max(y, 0);
    int nRight = std::min(nBaseW, x + nLayerW);
    int nBottom = std::min(nBaseH, y + nLayerH);
    if (pClip)
    {
        // A clip that misses the layer makes the width or height negative, so callers must take
        // any size of 0 or less as nothing to draw.
        nLeft = std::max(nLeft, pClip->x);
        nTop = std::max(nTop, pClip->y);
        nRight = std::min(nRight, pClip->x + pClip->width);
        nBottom = std::min(nBottom, pClip->y + pClip->height);
    }
    *pRect = wxRect(nLeft, nTop, nRight - nLeft, nBottom - nTop);
    return true;
}

bool CBasicImageResource::BlendImage(CHalvicImage8* pBase, const CHalvicImage8* pLayer, int x, int y,
                                     bool bBlendAlpha, wxRect rcClip, int nOpacity)
{
    if (IsEmpty(pBase) || IsEmpty(pLayer))
        return false;
    // Only the width is tested, so a clip that has shrunk to width 0 paints the whole base, while
    // one with height 0 and some width paints nothing.
    if (rcClip.width == 0)
        rcClip = wxRect(0, 0, static_cast<int>(pBase->m_nWidth), static_cast<int>(pBase->m_nHeight));
    wxRect rc;
    if (!AdjustRectSize(pBase, pLayer, x, y, &rcClip, &rc))
        return false;
    // Above 256 the effective alpha would leave the 0..255 range of the weights.
    nOpacity = std::clamp(nOpacity, 0, MAX_OPACITY);
    for (int by = rc.y; by < rc.y + rc.height; ++by)
    {
        CPixel8* pDst = pBase->GetBuffer(rc.x, by);
        // Subtracting the layer's position turns base coordinates into layer coordinates: a layer
        // at x = -5 is read from its column 5 on.
        const CPixel8* pSrc = pLayer->GetBuffer(rc.x - x, by - y);
        for (int n = 0; n < rc.width; ++n, ++pDst, ++pSrc)
        {
            // A layer alpha of 200 at opacity 128 gives 25600 >> 8 = 100.
            const int a = (pSrc->a * nOpacity) >> 8;
            if (a == 0)
                continue;
            // Full strength gives the source exactly (BlendFwd(255, v) = v, BlendBk(255, v) = 0): copied.
            if (a == 255)
            {
                pDst->b = pSrc->b;
                pDst->g = pSrc->g;
                pDst->r = pSrc->r;
                if (bBlendAlpha)
                    pDst->a = 255;
                continue;
            }
            pDst->b = BlendChannel(a, pSrc->b, pDst->b);
            pDst->g = BlendChannel(a, pSrc->g, pDst->g);
            pDst->r = BlendChannel(a, pSrc->r, pDst->r);
            // Blending toward 255 accumulates coverage and never lowers the base alpha: a = 100
            // over a base alpha of 155 gives 100 + 94 = 194.
            if (bBlendAlpha)
                pDst->a = BlendChannel(a, 255, pDst->a);
        }
    }
    return true;
}

void CBasicImageResource::BlendText(CHalvicImage8* pBase, const CHalvicImage8* pLayer, int x, int y, CPixel8 color,
                                    wxRect rcClip)
{
    if (IsEmpty(pBase) || IsEmpty(pLayer))
        return;
    if (rcClip.width == 0)
        rcClip = wxRect(0, 0, static_cast<int>(pBase->m_nWidth), static_cast<int>(pBase->m_nHeight));
    wxRect rc;
    if (!AdjustRectSize(pBase, pLayer, x, y, &rcClip, &rc))
        return;
    for (int by = rc.y; by < rc.y + rc.height; ++by)
    {
        CPixel8* pDst = pBase->GetBuffer(rc.x, by);
        const CPixel8* pSrc = pLayer->GetBuffer(rc.x - x, by - y);
        for (int n = 0; n < rc.width; ++n, ++pDst, ++pSrc)
        {
            // Only the mask's red byte counts; its other channels and the alpha of the colour
            // argument are not read.
            const int m = pSrc->r;
            if (m == 0)
                continue;
            // A transparent base pixel's stored colour must not mix into the text: white at
            // coverage 128 over transparent black would turn grey, so the other branch stores pure
            // white with alpha 128.
            if (pDst->a != 0)
            {
                pDst->b = BlendChannel(m, color.b, pDst->b);
                pDst->g = BlendChannel(m, color.g, pDst->g);
                pDst->r = BlendChannel(m, color.r, pDst->r);
                pDst->a = BlendChannel(m, 255, pDst->a);
            }
            else
                *pDst = CPixel8(color.r, color.g, color.b, static_cast<uint8_t>(m));
        }
    }
}

void CBasicImageResource::PutDigi(CHalvicImage8* pImage, const wchar_t* pszText, int x, int y, CPixel8 color,
                                  bool bLarge) const
{
    if (!pszText)
        return;
    const CHalvicImageList& list = bLarge ? m_listDigits : m_listSmallDigits;
    // The step equals the cell width, so glyphs sit edge to edge: a large "12+" at x = 0 is drawn
    // at 0, 20 and 40.
    const int nAdvance = bLarge ? LARGE_DIGIT_WIDTH : SMALL_DIGIT_WIDTH;
    constexpr int PLUS_GLYPH = 10;
    for (const wchar_t* p = pszText; *p; ++p)
    {
        int nGlyph;
        if (*p >= L'0' && *p <= L'9')
            nGlyph = *p - L'0';
        else if (*p == L'+')
            nGlyph = PLUS_GLYPH;
        else
            continue;
        // A glyph the strip has no cell for is left out but still takes its place, so the digits
        // after it keep their positions.
        if (nGlyph < list.Size())
            BlendText(pImage, list[nGlyph], x, y, color, wxRect());
        x += nAdvance;
    }
}
