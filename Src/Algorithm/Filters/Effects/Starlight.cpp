// The peak search runs on the reduced copy, so the number and spacing of the stars do not depend on the photo's
// resolution; only the stamping and the final addition run at full size. A peak survives the suppression when no
// pixel of its window is stronger and none later in scan order is as strong; pixels cleared earlier in the pass
// count as 0. The strength boost draws from one engine per run, in row order, so a run with a given seed repeats.
#include "Src/Algorithm/Filters/Effects/Starlight.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Filters/Blur/RotateMask.h"
#include "Src/Algorithm/Random.h"
#include "Src/Algorithm/Resize/ImageSize.h"

// Turns a photo and a star picture into a layer of light and adds that layer to the photo. One
// local image carries the work: it is first the reduced copy the peaks are read from, then is
// recreated at source size as the star layer, so the search has to finish before the layer is
// built. The two halves are linked by the candidate list, which holds positions already scaled to
// source pixels. The destination is touched last, after every step that can fail except its own
// creation.
static_assert(sizeof(void*) == 8, "the starlight record holds a 64-bit pointer");
static_assert(sizeof(CStarlight::_PARAM_) == 40, "the starlight record is 40 bytes");
static_assert(offsetof(CStarlight::_PARAM_, m_nAmount) == 4 && offsetof(CStarlight::_PARAM_, m_nHighlight) == 8 &&
                  offsetof(CStarlight::_PARAM_, m_dAngle) == 16 && offsetof(CStarlight::_PARAM_, m_bColorful) == 24 &&
                  offsetof(CStarlight::_PARAM_, m_pStar) == 32,
              "starlight record offsets");

namespace
{
constexpr int LEVEL_MAX = 65535;
constexpr double SEARCH_BLUR_RADIUS = 4.0;
// Strength: how far a pixel's grey stands above its blurred surroundings, and how bright it is.
constexpr int LIFT_FLOOR = 10000;
constexpr int LIFT_SCALE = 100;
constexpr int BRIGHT_FLOOR = 40000;
constexpr int BRIGHT_SCALE = 80;
// A draw modulo this adds 0 to 15 to a strength that is already above zero.
constexpr int BOOST_RANGE = 16;
// Stamp weights are in hundredths of the strength; the layer takes the peak colour times weight / 30000.
constexpr int STAMP_SCALE = 100;
constexpr int LAYER_SCALE = 30000;
// The stamp is shrunk from the turned picture with this many samples a side of every stamp pixel.
constexpr int STAMP_SAMPLES = 3;
// Rainbow stars: hue turns 400 steps per radius; brightness keeps two thirds.
constexpr double HUE_PER_RADIUS = 400.0;
constexpr int PROGRESS_SEARCH = 5, PROGRESS_LAYER = 25, PROGRESS_STAMPS = 30, PROGRESS_STAMPS_SPAN = 60;

// The suppression radius of a density; beyond the copy's long side every radius covers the whole copy.
int SuppressionRadius(int nHighlight)
{
    // Highlight 100 gives 5, 0 gives 30, and 120 gives 0, where each pixel is its own window and
    // nothing is suppressed. The 64-bit difference keeps extreme negative settings from
    // overflowing, and the cap keeps x + r and y + r in IsPeak within int.
    const int64_t r = (100 - int64_t(nHighlight)) / 4 + 5;
    return static_cast<int>(std::clamp<int64_t>(r, 0, CStarlight::SEARCH_SIDE));
}

// True when the pixel at (x, y) is the last occurrence, in scan order, of its window's largest value.
bool IsPeak(const CChannel8& plane, int x, int y, int r)
{
    const uint8_t v = plane.Get(x, y);
    const int W = static_cast<int>(plane.m_nWidth), H = static_cast<int>(plane.m_nHeight);
    const int xFrom = std::max(0, x - r), xTo = std::min(W - 1, x + r);
    const int yFrom = std::max(0, y - r), yTo = std::min(H - 1, y + r);
    for (int yy = yFrom; yy <= yTo; yy++)
    {
        const uint8_t* pRow = plane.GetBuffer(0, yy);
        for (int xx = xFrom; xx <= xTo; xx++)
        {
            // Equal values are settled by scan order. Of two neighbouring 90s the left one meets a
            // later equal and is cleared; the right one then sees 0 there and stays, so the pair
            // leaves one star instead of none or two.
            const bool bLater = yy > y || (yy == y && xx > x);
            if (pRow[xx] > v || (bLater && pRow[xx] == v))
                return false;
        }
    }
    return true;
}

// Expects b to be zero or more, since only the upper end is limited.
inline uint16_t AddCapped(uint16_t a, int64_t b)
{
    return static_cast<uint16_t>(std::min<int64_t>(a + b, LEVEL_MAX));
}
} // namespace

// Clears the reserved bytes along with the fields. The star pointer becomes null, so a record left
// at its defaults is refused by DoAlgorithm.
CStarlight::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

CStarlight::CStarlight() = default;
CStarlight::~CStarlight() = default;

bool CStarlight::DoAlgorithm()
{
    if (!CheckSourceAndDest() || m_pParam == nullptr)
        return false;
    // The copy takes the pointer, not the star picture behind it, so the caller's picture must
    // stay alive until the run ends.
    std::memcpy(static_cast<void*>(&m_Param), m_pParam, sizeof(m_Param));
    if (m_Param.m_pStar == nullptr || m_Param.m_pStar->m_pBits == nullptr || !std::isfinite(m_Param.m_dAngle) ||
        m_Param.m_nSize < 0 || m_Param.m_nSize > MAX_STAR_SIZE)
        return false;

    const uint64_t W = m_pSrcImage->m_nWidth, H = m_pSrcImage->m_nHeight;
    // The longer side becomes 1024 and the other follows in proportion, rounded down: 6000 x 4000
    // is searched at 1024 x 682. A smaller photo is enlarged, 512 x 256 becoming 1024 x 512.
    const uint64_t nWorkWidth = W > H ? SEARCH_SIDE : W * SEARCH_SIDE / H;
    const uint64_t nWorkHeight = W > H ? H * SEARCH_SIDE / W : SEARCH_SIDE;
    CHalvicImage16 work;
    CImageSize resize;
    resize.SetProgressInfo(this, 0, PROGRESS_SEARCH);
    if (!resize.FastBilinearResize(m_pSrcImage, &work, static_cast<int>(nWorkWidth), static_cast<int>(nWorkHeight)))
        return false;
    SetProgress(PROGRESS_SEARCH);
    if (!GetStars(&work))
        return false;
    SetProgress(PROGRESS_LAYER);
    if (!GetBlendingLayer(&work))
        return false;
    // An empty destination is filled from the source here because Blend writes colours only; the
    // copy supplies the alpha.
    if (m_pDstImage->m_pBits == nullptr && !m_pDstImage->DuplicateFrom(m_pSrcImage))
        return false;
    Blend(&work);
    SetProgress(100);
    return true;
}

// Works in three passes over one strength plane: score every pixel, clear the non-peaks in place,
// then collect what is left in row order.
bool CStarlight::GetStars(const CHalvicImage16* pWork)
{
    CHalvicImage16 blurred;
    CGaussBlur blur;
    if (!blur.GaussBlur(pWork, &blurred, SEARCH_BLUR_RADIUS))
        return false;
    const int W = static_cast<int>(pWork->m_nWidth), H = static_cast<int>(pWork->m_nHeight);
    CChannel8 strength;
    if (!strength.Create(W, H))
        return false;

    CRandom random(m_uSeed != 0 ? m_uSeed : CRandom::FreshSeed());
    for (int y = 0; y < H; y++)
    {
        const CPixel16* pPx = pWork->GetBuffer(0, y);
        const CPixel16* pBlur = blurred.GetBuffer(0, y);
        uint8_t* pOut = strength.GetBuffer(0, y);
        for (int x = 0; x < W; x++)
        {
            const int g = pPx[x].GetGray2(), gb = pBlur[x].GetGray2();
            // Lift and brightness must both pass their floors, as the product is 0 when either is.
            // With grey 56000 over a blurred 30000, a is 160 and b is 200, giving 160 * 200 / 255
            // = 125 before the boost.
            const int a = std::clamp((g - gb - LIFT_FLOOR) / LIFT_SCALE, 0, 255);
            const int b = g > BRIGHT_FLOOR ? std::clamp((g - BRIGHT_FLOOR) / BRIGHT_SCALE, 0, 255) : 0;
            int v = a * b / 255;
            if (v > 0)
                v = std::min(255, v + random.Next() % BOOST_RANGE);
            pOut[x] = static_cast<uint8_t>(v);
        }
    }

    const int r = SuppressionRadius(m_Param.m_nHighlight);
    // Clearing in place affects later pixels. With radius 1, a row of 30, 20, 10 keeps 30, clears
    // 20, and then keeps 10, because its stronger neighbour already reads 0.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (strength.Get(x, y) != 0 && !IsPeak(strength, x, y, r))
                strength.Set(x, y, 0);

    const uint64_t nSrcWidth = m_pSrcImage->m_nWidth, nSrcHeight = m_pSrcImage->m_nHeight;
    // Positions are scaled in 64 bits and rounded down, so they stay inside the source: on a
    // 4096-wide photo, copy column 100 becomes 400 and the last column, 1023, becomes 4092.
    m_rgCandidates.clear();
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (const uint8_t v = strength.Get(x, y))
                m_rgCandidates.push_back({static_cast<uint32_t>(x * nSrcWidth / W),
                                          static_cast<uint32_t>(y * nSrcHeight / H), v});
    return true;
}

// Prepares one stamp shared by all stars, then adds it to a black layer nine times per candidate.
// Recreating pLayer discards the reduced copy it held.
bool CStarlight::GetBlendingLayer(CHalvicImage16* pLayer)
{
    CChannel8 turned;
    if (!RotateMask(m_Param.m_pStar, &turned, m_Param.m_dAngle))
        return false;
    CHalvicImage8 picture, stamp;
    if (!picture.Create(turned.m_nWidth, turned.m_nHeight))
        return false;
    for (uint32_t i = 0; i < picture.m_nTotalPixel; i++)
    {
        const uint8_t s = turned.m_pBits[i];
        picture.m_pBits[i] = CPixel8(s, s, s, 255);
    }
    // The odd side gives the stamp a true centre pixel at index m_nSize; size 0 still gives a 1 x
    // 1 stamp.
    const int n = 2 * m_Param.m_nSize + 1;
    if (!FastSubSampleResize(&picture, &stamp, n, n, STAMP_SAMPLES, CRectI()))
        return false;

    if (m_Param.m_bColorful)
    {
        // At least 1, so that a stamp of size 0 does not divide by zero.
        const double dRadius = std::max(m_Param.m_nSize, 1);
        for (int j = 0; j < n; j++)
            for (int k = 0; k < n; k++)
            {
                CPixel8* p = stamp.GetBuffer(k, j);
                const double d = std::hypot(double(k - n / 2), double(j - n / 2)) / dRadius;
                CImageCodec::RGB2HSB8(p, 1);
                // The hue wraps at 256: half the radius gives 200, the full radius 400 - 256 =
                // 144. Pixels outside the star's shape have brightness 0 and stay black whatever
                // their hue.
                p->r = static_cast<uint8_t>(static_cast<int64_t>(HUE_PER_RADIUS * d) % 256);
                p->g = 255;
                p->b = static_cast<uint8_t>(p->b * 2 / 3);
                CImageCodec::HSB2RGB8(p, 1);
            }
    }

    const uint32_t W = m_pSrcImage->m_nWidth, H = m_pSrcImage->m_nHeight;
    if (!pLayer->Create(W, H))
        return false;
    // PutOneStar adds to what is there, so the layer has to start at zero.
    std::memset(static_cast<void*>(pLayer->m_pBits), 0, sizeof(CPixel16) * pLayer->m_nTotalPixel);

    // Offsets in x and y, then a right shift of the strength: side neighbours get half and
    // diagonal ones a quarter, so a peak of 200 is surrounded by stamps of 100 and 50.
    static const int NEIGHBOURS[8][3] = {{-1, 0, 1}, {0, -1, 1}, {1, 0, 1},  {0, 1, 1},
                                         {-1, -1, 2}, {-1, 1, 2}, {1, -1, 2}, {1, 1, 2}};
    const size_t N = m_rgCandidates.size();
    for (size_t i = 0; i < N; i++)
    {
        const CANDIDATE& c = m_rgCandidates[i];
        const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
        PutOneStar(pLayer, x, y, c.v, &stamp);
        for (const int* pN : NEIGHBOURS)
            PutOneStar(pLayer, x + pN[0], y + pN[1], c.v >> pN[2], &stamp);
        if (i % 10 == 0)
            SetProgress(PROGRESS_STAMPS + static_cast<int>(i * PROGRESS_STAMPS_SPAN / N));
    }
    return true;
}

void CStarlight::PutOneStar(CHalvicImage16* pLayer, int x, int y, int v, const CHalvicImage8* pStamp) const
{
    const int W = static_cast<int>(pLayer->m_nWidth), H = static_cast<int>(pLayer->m_nHeight);
    // Neighbours of a peak at the border can lie outside the picture, and a weak peak's shifted
    // strength can be 0; such stamps are dropped whole.
    if (x < 0 || y < 0 || x >= W || y >= H || v == 0)
        return;
    // The colour is read at this stamp's own centre, so the stamps around a peak may differ
    // slightly in tint.
    const CPixel16 P = m_pSrcImage->GetPixel(x, y);
    const int S = m_Param.m_nSize;
    // Clipping to the layer also keeps the stamp indices yy - y + S and xx - x + S within 0 to 2S.
    for (int yy = std::max(0, y - S); yy <= std::min(H - 1, y + S); yy++)
    {
        const CPixel8* pT = pStamp->GetBuffer(0, yy - y + S);
        CPixel16* pL = pLayer->GetBuffer(0, yy);
        for (int xx = std::max(0, x - S); xx <= std::min(W - 1, x + S); xx++)
        {
            const CPixel8 t = pT[xx - x + S];
            // A full stamp pixel at strength 255 weighs 255 * 255 / 100 = 650, which adds 65535 *
            // 650 / 30000 = 1419 to a full-bright channel. Overlapping stamps build up from there
            // to the cap.
            const int tr = t.r * v / STAMP_SCALE, tg = t.g * v / STAMP_SCALE, tb = t.b * v / STAMP_SCALE;
            if (tr + tg + tb <= 0)
                continue;
            CPixel16& l = pL[xx];
            l.r = AddCapped(l.r, int64_t(P.r) * tr / LAYER_SCALE);
            l.g = AddCapped(l.g, int64_t(P.g) * tg / LAYER_SCALE);
            l.b = AddCapped(l.b, int64_t(P.b) * tb / LAYER_SCALE);
        }
    }
}

void CStarlight::Blend(const CHalvicImage16* pLayer)
{
    // Held in 64 bits because a layer value times a large amount exceeds 32. At amount 50 a layer
    // value of 1419 adds 7095; a negative amount darkens, down to 0.
    const int64_t nAmount = m_Param.m_nAmount;
    auto mix = [nAmount](uint16_t s, uint16_t l) {
        return static_cast<uint16_t>(std::clamp<int64_t>(s + l * nAmount / 10, 0, LEVEL_MAX));
    };
    for (uint32_t i = 0; i < m_pSrcImage->m_nTotalPixel; i++)
    {
        // Both pixels are copied before the write and no other pixel is read, so the destination
        // may be the source itself. The loop indexes all three images alike, which requires equal
        // sizes.
        const CPixel16 s = m_pSrcImage->m_pBits[i], l = pLayer->m_pBits[i];
        CPixel16& d = m_pDstImage->m_pBits[i];
        d.r = mix(s.r, l.r);
        d.g = mix(s.g, l.g);
        d.b = mix(s.b, l.b);
    }
}
