// The random sequence (texture strokes, texture noise, then each layer's offsets) is drawn on the worker in a fixed
// order before any strip runs, so the strips only read it. A pixel's ink is the sum over its layers and directions,
// subtracted from white once: the same as subtracting layer by layer with a floor at 0, since no ink is negative,
// and it lets every row be drawn in one pass.
#include "Src/Algorithm/Filters/Effects/SketchSim.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Filters/Effects/EffectSource.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"

// Turns a photo into a pencil drawing: a tiling texture of random strokes is laid over white in
// four directions, denser where the photo is darker and weighted towards the directions of its
// edges. DoAlgorithm runs the stages in order: texture, smoothed grey, direction map, drawing,
// finishing. The row-parallel stages set m_stage and go through RunRowStrips, which comes back to
// ProcessRows. m_chGrey and m_imgDirMap carry the results between stages, and m_random is seeded
// for the texture and drawn from again for the layers, so the stage order decides the picture.
static_assert(sizeof(CSketchSim::_PARAM_) == 16, "the sketch record is 16 bytes");
static_assert(offsetof(CSketchSim::_PARAM_, m_nStep) == 4 && offsetof(CSketchSim::_PARAM_, m_bColor) == 8 &&
                  offsetof(CSketchSim::_PARAM_, m_nSmoothLevel) == 12,
              "sketch record offsets");

namespace
{
constexpr int FULL = 65535;

// Texture: at least 300 texels, else 15 % of the longer side; strokes of strength 28..35 with a slope of
// -0.05..0.05 bending by 0.2 over the texture; texel noise of -8..7 (a texel pushed below 0 becomes 128).
constexpr int TEXTURE_MIN = 300;
constexpr double TEXTURE_SHARE = 0.15;
constexpr double STROKE_BEND = 0.2;
constexpr int STROKE_BASE = 28;
constexpr int STROKE_SPREAD = 8;
constexpr int TEXEL_NOISE = 16;
constexpr int TEXEL_UNDERFLOW = 128;

// Smoothing: radius 5 - level, neighbours within 64 grey levels, weighted 64 - difference. A stored record may ask
// for any level; radii past this one only cost time.
constexpr int SMOOTH_NONE_LEVEL = 5;
constexpr int SMOOTH_RANGE = 64;
constexpr int SMOOTH_MAX_RADIUS = 10;

// Direction map: every weight starts at 5; the grey is darkened by 20 % of the stronger straight edge; pixels
// without any weight (the border) take these fixed weights.
constexpr int DIRECTION_BASE = 5;
constexpr int EDGE_DARKEN_PERCENT = 20;
constexpr uint8_t BORDER_WEIGHTS[4] = {48, 17, 80, 110};
constexpr double DIRMAP_BLUR = 1.0;

// Ink of one texel at full coverage, per 255.
constexpr int INK_SCALE = 1800;
constexpr int TONE_LEVELS = 256;

// Finishing: the black point leaves 5 % of the pixels below it, but is never above mid-grey; the dark-area mask is
// twice the depth below 128 of the grey smoothed by 8 pixels.
constexpr int BLACK_SHARE_PERCENT = 5;
constexpr int BLACK_MAX_BIN = 128;
constexpr double DARK_SMOOTH = 8.0;
constexpr int DARK_BELOW = 128;

constexpr int PROGRESS_GREY = 10;
constexpr int PROGRESS_DIRMAP = 20;
constexpr int PROGRESS_DRAWN = 100;
} // namespace

// The zeroed settings mean a step of 1 (DrawSketch raises it), no colour, and a smoothing radius
// of 5 - 0 = 5.
CSketchSim::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CSketchSim::CSketchSim() = default;

CSketchSim::~CSketchSim() = default;

bool CSketchSim::DoAlgorithm()
{
    if (!CheckSourceAndDest() || !CopyParamRecord(m_Param, m_pParam))
        return false;
    // The photo must stay readable through m_pSource after DrawSketch has painted the destination
    // white, because PostProcess takes the colours from it.
    m_pSource = CopySourceToDestination(m_pSrcImage, m_pDstImage, m_imgSourceCopy);
    if (m_pSource == nullptr)
        return false;
    m_pTarget = m_pDstImage;
    bool bOk = PrepareStrechBase() && PrepareGray();
    if (bOk && !AssertAbort())
        bOk = PrepareDirMap() && DrawSketch() && PostProcess();
    // Runs after failures too; m_chRawGrey is still held here when smoothing failed, since
    // PrepareGray then returns before its own Free.
    m_imgSourceCopy.Free();
    m_chRawGrey.Free();
    return bOk;
}

// m_stage has to be set before each RunRowStrips call, as it alone selects the work done on the
// rows.
bool CSketchSim::ProcessRows(int nFrom, int nTo)
{
    switch (m_stage)
    {
    case STAGE::SMOOTH: SmoothRows(nFrom, nTo); break;
    case STAGE::DIRMAP: DirMapRows(nFrom, nTo); break;
    case STAGE::DRAW: DrawRows(nFrom, nTo); break;
    }
    return true;
}

// Builds a T x T texture, T being 15 % of the longer side but at least 300: 4000 pixels give 600,
// 1500 pixels give 300 rather than 225. One stroke starts in each row and wraps at the edges, so
// the texture can be tiled.
bool CSketchSim::PrepareStrechBase()
{
    const uint32_t nLong = std::max(m_pSource->m_nWidth, m_pSource->m_nHeight);
    const int T = static_cast<int>(std::max(TEXTURE_SHARE * nLong, static_cast<double>(TEXTURE_MIN)));
    if (!m_chTexture.Create(T, T))
        return false;
    std::memset(m_chTexture.m_pBits, 0, m_chTexture.m_nbyteSize);
    m_nTexture = T;
    // Reseeding on each run makes equal input give an equal drawing. DrawSketch continues this
    // sequence, so an extra or missing draw here also moves every layer offset.
    m_random = CRandom(SKETCH_SEED);
    for (int k = 0; k < T; k++)
    {
        double y = k;
        int x = m_random.Next() % T;
        double dSlope = ((m_random.Next() % 100) - 50) / 1000.0;
        const double dBend = STROKE_BEND / T;
        const int g = m_random.Next() % STROKE_SPREAD + STROKE_BASE;
        // Takes off half of the total bend (about 0.1), so the slope runs from 0.1 below the drawn
        // value to 0.1 above it and the stroke becomes a shallow arc.
        dSlope -= (T / 2) * dBend;
        // T steps with a wrapping column touch each column once per stroke, so over all T strokes
        // a texel receives about one stroke's strength on average.
        for (int i = 0; i < T; i++)
        {
            const int c = x % T;
            const int r0 = ((static_cast<int>(y + T) % T) + T) % T;
            const int r1 = (r0 + 1) % T;
            const double a = std::fabs(y);
            // The strength is shared between two neighbouring rows by the fraction of y: at y =
            // 10.25 with g = 30, row 10 gains 23 and row 11 gains 8.
            const double f = a - std::trunc(a);
            uint8_t* p0 = m_chTexture.GetBuffer(c, r0);
            uint8_t* p1 = m_chTexture.GetBuffer(c, r1);
            *p0 = static_cast<uint8_t>(*p0 + static_cast<int>(g * (1 - f) + 0.5));
            *p1 = static_cast<uint8_t>(*p1 + static_cast<int>(g * f + 0.5));
            x++;
            y += dSlope;
            dSlope += dBend;
        }
    }
    uint8_t* pTexel = m_chTexture.m_pBits;
    for (size_t i = 0; i < m_chTexture.m_nbyteSize; i++)
    {
        // Bare texels stay 0 and draw no random number, so the position in the sequence after this
        // loop depends on how many texels carry ink.
        if (pTexel[i] == 0)
            continue;
        const int v = pTexel[i] + m_random.Next() % TEXEL_NOISE - TEXEL_NOISE / 2;
        pTexel[i] = static_cast<uint8_t>(v < 0 ? TEXEL_UNDERFLOW : std::min(v, 255));
    }
    return true;
}

// Keeps two copies of the grey: SmoothRows reads m_chRawGrey and writes m_chGrey, so no strip sees
// rows another has already smoothed. From level 5 upwards the plain copy is used as it is.
bool CSketchSim::PrepareGray()
{
    if (!m_pSource->BuildGrayChannel(&m_chRawGrey) || !m_chGrey.DuplicateFrom(&m_chRawGrey))
        return false;
    const int64_t nLevel = m_Param.m_nSmoothLevel;
    if (nLevel < SMOOTH_NONE_LEVEL)
    {
        // Level 3 gives radius 2, and level -20 gives 25, cut to 10. The 64-bit level keeps the
        // subtraction from overflowing for very negative records.
        m_nSmoothRadius = static_cast<int>(std::min<int64_t>(SMOOTH_NONE_LEVEL - nLevel, SMOOTH_MAX_RADIUS));
        m_stage = STAGE::SMOOTH;
        TempModifyProgressRange(0, PROGRESS_GREY);
        const bool bOk = RunRowStrips(static_cast<int>(m_chGrey.m_nHeight),
                                      uint64_t(m_chGrey.m_nbyteSize) * (2 * m_nSmoothRadius + 1));
        // The progress range is restored before the result is tested, so a failure does not leave
        // the narrowed range behind.
        RecoverPreviousProg();
        if (!bOk)
            return false;
    }
    m_chRawGrey.Free();
    SetProgress(PROGRESS_GREY);
    return true;
}

// Edge-preserving average over a square window clipped at the picture's borders: for a centre of
// 100, a neighbour of 110 weighs 54, while one of 170 differs by more than 64 and is left out.
void CSketchSim::SmoothRows(int nFrom, int nTo)
{
    const int W = static_cast<int>(m_chRawGrey.m_nWidth), H = static_cast<int>(m_chRawGrey.m_nHeight);
    const int r = m_nSmoothRadius;
    for (int y = nFrom; y < nTo; y++)
    {
        const int yFirst = std::max(0, y - r), yEnd = std::min(H, y + r + 1);
        uint8_t* pOut = m_chGrey.GetBuffer(0, y);
        const uint8_t* pOwn = m_chRawGrey.GetBuffer(0, y);
        for (int x = 0; x < W; x++)
        {
            const int c = pOwn[x];
            const int xFirst = std::max(0, x - r), xEnd = std::min(W, x + r + 1);
            int nSum = 0, nWeight = 0;
            for (int j = yFirst; j < yEnd; j++)
            {
                const uint8_t* pRow = m_chRawGrey.GetBuffer(0, j);
                for (int i = xFirst; i < xEnd; i++)
                {
                    const int w = SMOOTH_RANGE - std::abs(pRow[i] - c);
                    if (w > 0)
                    {
                        nSum += pRow[i] * w;
                        nWeight += w;
                    }
                }
            }
            // The centre pixel is in its own window with weight 64, so nWeight is never 0.
            pOut[x] = static_cast<uint8_t>(nSum / nWeight);
        }
        if (AssertAbort())
            return;
    }
}

bool CSketchSim::PrepareDirMap()
{
    const int W = static_cast<int>(m_chGrey.m_nWidth), H = static_cast<int>(m_chGrey.m_nHeight);
    if (!m_imgDirMap.Create(W, H))
        return false;
    // DirMapRows skips the outermost pixels; their zeros are what NormaliseDirMap recognises as
    // border.
    std::fill(m_imgDirMap.m_pBits, m_imgDirMap.m_pBits + m_imgDirMap.m_nTotalPixel, CPixel8());
    m_stage = STAGE::DIRMAP;
    // All strips must finish before the grey is darkened below, because each strip reads the grey
    // rows next to its own.
    if (!RunRowStrips(H, m_chGrey.m_nbyteSize))
        return false;
    // Darkened along strong straight edges, border included (its weights are 0: unchanged).
    for (int y = 0; y < H; y++)
    {
        uint8_t* pGrey = m_chGrey.GetBuffer(0, y);
        const CPixel8* pDir = m_imgDirMap.GetBuffer(0, y);
        for (int x = 0; x < W; x++)
        {
            // Uses the raw edge strengths, so it has to come before NormaliseDirMap. A strength of
            // 255 takes 51 / 255 off, turning grey 200 into 160; the base weight of 5 in flat
            // areas takes off only 1 / 255.
            const int m = std::max(pDir[x].b, pDir[x].g);
            pGrey[x] = static_cast<uint8_t>(pGrey[x] * (255 - m * EDGE_DARKEN_PERCENT / 100) / 255);
        }
    }
    NormaliseDirMap();
    CHalvicImage8 blurred;
    CGaussBlur blur;
    if (!blur.GaussBlur8(&m_imgDirMap, &blurred, DIRMAP_BLUR))
        return false;
    std::copy(blurred.m_pBits, blurred.m_pBits + blurred.m_nTotalPixel, m_imgDirMap.m_pBits);
    // Blurring and rounding can move the sums of the weights, so they are scaled to 255 again.
    NormaliseDirMap();
    SetProgress(PROGRESS_DIRMAP);
    return true;
}

// Takes four 3 x 3 edge differences per pixel. With 200 in the row above and 100 in the row below,
// the weights are 255, 5, 205 and 205, which normalise to 97, 1, 78 and 78: mostly horizontal
// strokes along a horizontal edge. In flat areas all four are 5 and end up as 63 each.
void CSketchSim::DirMapRows(int nFrom, int nTo)
{
    const int W = static_cast<int>(m_chGrey.m_nWidth), H = static_cast<int>(m_chGrey.m_nHeight);
    // Keeps both neighbour rows inside the picture; with fewer than three rows nothing is computed
    // and every pixel counts as border.
    for (int y = std::max(nFrom, 1); y < std::min(nTo, H - 1); y++)
    {
        const uint8_t* a = m_chGrey.GetBuffer(0, y - 1);
        const uint8_t* m = m_chGrey.GetBuffer(0, y);
        const uint8_t* b = m_chGrey.GetBuffer(0, y + 1);
        CPixel8* pDir = m_imgDirMap.GetBuffer(0, y);
        for (int x = 1; x < W - 1; x++)
        {
            auto weight = [](int v) { return static_cast<uint8_t>(std::min(std::abs(v) + DIRECTION_BASE, 255)); };
            // Memory order b, g, r, a holds D0 (horizontal strokes), D1 (vertical), D2 and D3 (the diagonals).
            pDir[x].b = weight(a[x - 1] + a[x] + a[x + 1] - b[x - 1] - b[x] - b[x + 1]);
            pDir[x].g = weight(a[x - 1] + m[x - 1] + b[x - 1] - a[x + 1] - m[x + 1] - b[x + 1]);
            pDir[x].r = weight(a[x - 1] + m[x - 1] + a[x] - b[x + 1] - m[x + 1] - b[x]);
            pDir[x].a = weight(b[x - 1] + m[x - 1] + b[x] - a[x] - a[x + 1] - m[x + 1]);
        }
    }
}

// Scales the four weights of a pixel to a common total, so that edge strength changes the
// direction of the ink and not its amount. Rounding down leaves a sum of 252 to 255.
void CSketchSim::NormaliseDirMap()
{
    CPixel8* p = m_imgDirMap.m_pBits;
    for (uint32_t i = 0; i < m_imgDirMap.m_nTotalPixel; i++)
    {
        const int S = p[i].b + p[i].g + p[i].r + p[i].a;
        if (S == 0)
        {
            // The fixed weights also add up to 255, so the border gets as much ink as the inside.
            p[i] = CPixel8(BORDER_WEIGHTS[2], BORDER_WEIGHTS[1], BORDER_WEIGHTS[0], BORDER_WEIGHTS[3]);
            continue;
        }
        p[i].b = static_cast<uint8_t>(p[i].b * 255 / S);
        p[i].g = static_cast<uint8_t>(p[i].g * 255 / S);
        p[i].r = static_cast<uint8_t>(p[i].r * 255 / S);
        p[i].a = static_cast<uint8_t>(p[i].a * 255 / S);
    }
}

// Cuts the 256 darkness levels into layers of m_nStep levels, each with its own random texture
// offset per direction, so that the strokes of different layers do not fall on top of each other.
bool CSketchSim::DrawSketch()
{
    const int W = static_cast<int>(m_chGrey.m_nWidth), H = static_cast<int>(m_chGrey.m_nHeight);
    if (!m_pTarget->Create(W, H))
        return false;
    std::fill(m_pTarget->m_pBits, m_pTarget->m_pBits + m_pTarget->m_nTotalPixel, CPixel16(FULL, FULL, FULL, FULL));
    // A step below 1 would never finish the layers; it counts as 1.
    const int s = std::max(1, m_Param.m_nStep);
    m_rgLayers.clear();
    for (int a = 0; a < TONE_LEVELS; a += s)
    {
        LAYER layer;
        layer.nLow = a;
        layer.nHigh = std::min(a + s, TONE_LEVELS);
        for (int d = 0; d < 4; d++)
        {
            // Eight draws per layer, made here before the strips start; the strips only read
            // m_rgLayers.
            layer.rgOffsetX[d] = m_random.Next() % m_nTexture;
            layer.rgOffsetY[d] = m_random.Next() % m_nTexture;
        }
        m_rgLayers.push_back(layer);
        // Ends the loop before a += s can overflow for a huge step. With step 100 the layers are
        // 0..100, 100..200 and a shorter 200..256.
        if (a > TONE_LEVELS - s)
            break;
    }
    m_stage = STAGE::DRAW;
    TempModifyProgressRange(PROGRESS_DIRMAP, PROGRESS_DRAWN);
    const bool bOk = RunRowStrips(H, uint64_t(m_pTarget->m_nTotalPixel) * m_rgLayers.size());
    RecoverPreviousProg();
    return bOk;
}

// Adds up the ink of each pixel from the layers its darkness reaches, in all four directions.
// Pixels are independent of each other, so strips may run in any order.
void CSketchSim::DrawRows(int nFrom, int nTo)
{
    const int W = static_cast<int>(m_pTarget->m_nWidth), H = static_cast<int>(m_pTarget->m_nHeight);
    const int T = m_nTexture;
    for (int y = nFrom; y < nTo; y++)
    {
        const uint8_t* pGrey = m_chGrey.GetBuffer(0, y);
        const CPixel8* pDir = m_imgDirMap.GetBuffer(0, y);
        CPixel16* pOut = m_pTarget->GetBuffer(0, y);
        for (int x = 0; x < W; x++)
        {
            // Darkness from 1 (white) to 256 (black).
            const int f = TONE_LEVELS - pGrey[x];
            if (f <= m_rgLayers[0].nLow)
                continue;
            const int rgWeight[4] = {pDir[x].b, pDir[x].g, pDir[x].r, pDir[x].a};
            // Each direction's texture position before the layer offsets, already taken modulo T: a layer's offset
            // (below T) then needs one conditional subtraction instead of a division.
            const int rgBaseX[4] = {x % T, y % T, (x + H - y) % T, (y + x) % T};
            // Strokes run along the texture's X, so the second direction swaps x and y to make
            // them vertical, and the last two use the sum and difference of x and y. H and W are
            // added because a negative difference would give a negative remainder and an index
            // outside the texture.
            const int rgBaseY[4] = {y % T, x % T, (y + x) % T, (y + W - x) % T};
            int64_t nInk = 0;
            for (const LAYER& layer : m_rgLayers)
            {
                // The layers are sorted by nLow, so the first one not reached ends the search.
                if (f <= layer.nLow)
                    break;
                // With grey 96 and step 100, f is 160: the first layer is covered fully with 100,
                // the second with 60, the third not at all.
                const int nSpan = std::min(f - layer.nLow, layer.nHigh - layer.nLow);
                for (int d = 0; d < 4; d++)
                {
                    // (int)(span x weight / 255 + 0.5) in integers.
                    const int nCoverage = (2 * nSpan * rgWeight[d] + 255) / 510;
                    if (nCoverage == 0)
                        continue;
                    int X = rgBaseX[d] + layer.rgOffsetX[d], Y = rgBaseY[d] + layer.rgOffsetY[d];
                    X -= X >= T ? T : 0;
                    Y -= Y >= T ? T : 0;
                    const int t = m_chTexture.Get(X, Y);
                    // A texel of 30 at coverage 25 (span 100, weight 63) adds 5294 of 65535. Even
                    // 255 x 256 x 1800 fits an int; the sum over layers is kept in 64 bits.
                    nInk += t * nCoverage * INK_SCALE / 255;
                }
            }
            const uint16_t v = static_cast<uint16_t>(std::max<int64_t>(FULL - nInk, 0));
            pOut[x].r = pOut[x].g = pOut[x].b = v;
        }
        if (AssertAbort())
            return;
    }
}

// Finishes the drawing in place: stretches the contrast from a black point, deepens and softens
// the dark areas, and optionally puts the photo's colours back. Until the colour step r, g and b
// carry one grey value, except while g holds the softened result.
bool CSketchSim::PostProcess()
{
    CHalvicImage16* pDst = m_pTarget;
    const int W = static_cast<int>(pDst->m_nWidth), H = static_cast<int>(pDst->m_nHeight);
    const uint32_t N = pDst->m_nTotalPixel;
    CPixel16* p = pDst->m_pBits;
    uint32_t rgHistogram[256] = {};
    for (uint32_t i = 0; i < N; i++)
        rgHistogram[p[i].g >> 8]++;
    // For a million pixels this is 50000; if the 40 lowest bins are needed to reach it, nBlack is
    // 10240 and everything up to there becomes black. Below 20 pixels the cut is 0 and the black
    // point stays 0.
    const uint64_t nCut = uint64_t(N) * BLACK_SHARE_PERCENT / 100;
    uint64_t nSum = 0;
    int nBin = 0;
    while (nSum < nCut && nBin < BLACK_MAX_BIN)
        nSum += rgHistogram[nBin++];
    const int nBlack = nBin * 256;
    uint8_t* pGrey = m_chGrey.m_pBits;
    for (uint32_t i = 0; i < N; i++)
    {
        // nBlack is at most 128 x 256 = 32768, so the divisor cannot reach 0.
        const double x = std::clamp(double(p[i].g - nBlack) / (FULL - nBlack), 0.0, 1.0);
        const uint16_t v = static_cast<uint16_t>(x * FULL);
        p[i].r = p[i].g = p[i].b = v;
        // From here m_chGrey no longer holds the photo's grey but the drawing's, and after the
        // next loop the dark-area mask.
        pGrey[i] = g_sRGBTab[v];
    }
    CChannel8 smooth;
    CChannelOP op;
    if (!op.Feather(&m_chGrey, &smooth, DARK_SMOOTH))
        return false;
    for (uint32_t i = 0; i < N; i++)
    {
        const int t = smooth.m_pBits[i];
        // A smoothed grey of 100 gives mask 56 and keeps 199 / 255 of the pixel; 0 would give 256,
        // is capped at 255 and turns the pixel black.
        const int m = t < DARK_BELOW ? std::min((DARK_BELOW - t) * 2, 255) : 0;
        pGrey[i] = static_cast<uint8_t>(m);
        if (m != 0)
            p[i].r = p[i].g = p[i].b = static_cast<uint16_t>((255 - m) * p[i].r / 255);
    }
    smooth.Free();
    for (int y = 1; y < H - 1; y++)
    {
        CPixel16* pRow = pDst->GetBuffer(0, y);
        const uint8_t* pMask = m_chGrey.GetBuffer(0, y);
        for (int x = 1; x < W - 1; x++)
        {
            const int m = pMask[x];
            if (m == 0)
                continue;
            const CPixel16* a = pRow - W;
            const CPixel16* b = pRow + W;
            // Weights of 1, 2 and 4 add up to 16. The sum reads only r while the result goes to g,
            // so pixels already softened do not feed into their neighbours.
            const int u = (a[x - 1].r + a[x + 1].r + b[x - 1].r + b[x + 1].r +
                           2 * (a[x].r + b[x].r + pRow[x - 1].r + pRow[x + 1].r) + 4 * pRow[x].r) /
                          16;
            // The mask sets the mix: the darker the surroundings, the more of the softened value
            // is taken.
            pRow[x].g = static_cast<uint16_t>(((255 - m) * pRow[x].g + u * m) / 255);
        }
    }
    // Brings the three channels back together; border pixels and those with mask 0 keep their
    // value.
    for (uint32_t i = 0; i < N; i++)
        p[i].r = p[i].b = p[i].g;
    if ((m_Param.m_bColor & 1) != 0)
    {
        CChannel16 drawing;
        // The drawing is saved first because the destination is then overwritten with the photo,
        // whose alpha comes back with it.
        if (!drawing.DuplicateFrom(pDst, 2) || !pDst->DuplicateFrom(m_pSource))
            return false;
        pDst->ToYUV();
        // The drawing replaces the first component between the two conversions, while the photo's
        // other two stay and supply the colour.
        for (uint32_t i = 0; i < N; i++)
            p[i].r = drawing.m_pBits[i];
        pDst->ToRGB();
    }
    SetProgress(100);
    return true;
}

SCHEME_STEP_ALGORITHM(40, CSketchSim);
