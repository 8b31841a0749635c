// Matting accelerator: direct in/out matting for small photos, reduced matting and guided enlargement for large ones.
#include "Src/Algorithm/Matting/InOut/MattingAccelerator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Progress of the reduced matting; the steps after it report nothing more.
constexpr int PROGRESS_INNER_END = 70;
// A window whose alpha spans more than this (of 65535) gets a local colour model; a flatter one copies its alpha.
constexpr int FIT_MIN_ALPHA_RANGE = 1200;
// Fewer window pixels than this give no model.
constexpr int FIT_MIN_POINTS = 4;
// Below this alpha (on the 16-bit scale) a pixel's colour is drawn towards the reduced result's colour.
constexpr int COLOUR_BLEND_ALPHA = 220;
// Two colour components whose squared correlation within a window comes this close to 1 carry no more than one
// component: the fit is singular.
constexpr double FIT_SINGULAR = 1e-9;

// A non-owning reference to a member channel: the inner record must not free the accelerator's members.
std::shared_ptr<CChannel8> Borrow(CChannel8* pChannel)
{
    // The aliasing constructor with an empty owner gives a pointer that get() returns but no count
    // or deleter stands behind, so copies of it free nothing either. It is valid only while the
    // channel itself lives.
    return std::shared_ptr<CChannel8>(std::shared_ptr<CChannel8>(), pChannel);
}

// An exact size match matters because ReduceRows indexes the masks with the photo's width; a mask
// of another width would be read at shifted rows or past its end.
bool HasPlane(const CChannel8* pChannel, uint32_t nWidth, uint32_t nHeight)
{
    return pChannel != nullptr && pChannel->m_pBits != nullptr && pChannel->m_nWidth == nWidth &&
           pChannel->m_nHeight == nHeight;
}

// The numbering must stay that of rgMin, rgMax and v in EnlargeRows: 0 red, 1 green, anything else
// blue.
uint16_t Component(const CPixel16& px, int n) { return n == 0 ? px.r : (n == 1 ? px.g : px.b); }
} // namespace

CMattingAccelerator::CMattingAccelerator() = default;
CMattingAccelerator::~CMattingAccelerator() = default;

int CMattingAccelerator::GetSideRatio(int nLongSide)
{
    if (nLongSide < ACCEL_MAX_SIDE)
        return 1;
    int k = 2;
    // Integer division: 6000 gives 3000 at k = 2 and 2000 at k = 3, so 3. 4001 / 2 truncates to
    // 2000 and keeps k = 2, although the copy then rounds up to 2001.
    while (nLongSide / k > ACCEL_MAX_SIDE)
        k++;
    return k;
}

int CMattingAccelerator::GetImageSizeRatio(const CHalvicImage16* pImage)
{
    return GetSideRatio(static_cast<int>(std::max(pImage->m_nWidth, pImage->m_nHeight)));
}

bool CMattingAccelerator::DoAlgorithm()
{
    if (!CheckSource() || m_pDstImage == nullptr || !CopyParamRecord(m_param, m_pParam))
        return false;
    const uint32_t w = m_pSrcImage->m_nWidth;
    const uint32_t h = m_pSrcImage->m_nHeight;
    // The same strict test as in GetSideRatio, so the path below this branch runs with a ratio of
    // at least 2. The caller's record goes to the direct matting unchanged.
    if (static_cast<int>(std::max(w, h)) < ACCEL_MAX_SIDE)
    {
        CInOutMatting matting;
        matting.m_pSrcImage = m_pSrcImage;
        matting.m_pDstImage = m_pDstImage;
        matting.m_pParam = m_pParam;
        matting.SetProgressInfo(m_pProgParent, m_nProgStart, m_nProgEnd);
        return matting.DoAlgorithm();
    }
    if (!HasPlane(m_param.pchInside.get(), w, h) || !HasPlane(m_param.pchArea.get(), w, h))
        return false;
    m_nRatio = GetImageSizeRatio(m_pSrcImage);
    // Rounded up so that a partial last block still gets a reduced pixel: 4001 columns at ratio 2
    // make 2001, the last standing for one column.
    const int sw = static_cast<int>((w + m_nRatio - 1) / m_nRatio);
    const int sh = static_cast<int>((h + m_nRatio - 1) / m_nRatio);
    m_pPhoto = m_pSrcImage;
    m_pResult = m_pDstImage;
    // An empty progress range around the reduction; it is restored before the result is tested, so
    // a failure leaves the range as it was.
    TempModifyProgressRange(0, 0);
    const bool bPrepared = PrepareSmall(sw, sh);
    RecoverPreviousProg();
    if (!bPrepared)
        return false;

    {
        CInOutMatting matting;
        // A fresh record: of the caller's settings nothing but the two masks, in reduced form,
        // reaches this run. The borrowed masks are members, so they outlive the record, which ends
        // with this block.
        CInOutMatting::_PARAM_ param;
        param.pchInside = Borrow(&m_chSmallIn);
        param.pchArea = Borrow(&m_chSmallArea);
        param.nRefinePasses = 0;
        param.bNoRefine = 1;
        matting.m_pSrcImage = &m_imgSmall;
        matting.m_pDstImage = &m_imgSmallResult;
        matting.m_pParam = &param;
        matting.SetProgressInfo(this, 0, PROGRESS_INNER_END);
        if (!matting.DoAlgorithm())
            return false;
    }
    TempModifyProgressRange(PROGRESS_INNER_END, PROGRESS_INNER_END);
    const bool bOk = EnlargeResult() && OptimizeResult();
    RecoverPreviousProg();
    return bOk;
}

bool CMattingAccelerator::PrepareSmall(int nSmallWidth, int nSmallHeight)
{
    // Lets the step be called without DoAlgorithm having set the photo; m_param and m_nRatio must
    // be filled in by then.
    if (m_pPhoto == nullptr)
        m_pPhoto = m_pSrcImage;
    if (m_pPhoto == nullptr || nSmallWidth <= 0 || nSmallHeight <= 0 ||
        !HasPlane(m_param.pchInside.get(), m_pPhoto->m_nWidth, m_pPhoto->m_nHeight) ||
        !HasPlane(m_param.pchArea.get(), m_pPhoto->m_nWidth, m_pPhoto->m_nHeight))
        return false;
    if (!m_imgSmall.Create(nSmallWidth, nSmallHeight) || !m_chSmallIn.Create(nSmallWidth, nSmallHeight) ||
        !m_chSmallArea.Create(nSmallWidth, nSmallHeight))
        return false;
    // Set before the strips start, since ProcessRows picks its work by it and the strips share it.
    m_ePhase = PHASE::REDUCE;
    if (!RunRowStrips(nSmallHeight, m_pPhoto->m_nTotalPixel))
        return false;
    // Has to follow the strips: an earlier copy would take pixels not yet filled in.
    return m_imgSmallResult.DuplicateFrom(&m_imgSmall);
}

void CMattingAccelerator::ReduceRows(int nFrom, int nTo)
{
    const int k = m_nRatio;
    const int W = static_cast<int>(m_pPhoto->m_nWidth);
    const int H = static_cast<int>(m_pPhoto->m_nHeight);
    const int sw = static_cast<int>(m_imgSmall.m_nWidth);
    const uint8_t* pIn = m_param.pchInside->m_pBits;
    const uint8_t* pArea = m_param.pchArea->m_pBits;
    for (int y = nFrom; y < nTo; y++)
    {
        // Both ends are clamped, so a block at the border shrinks instead of reading outside: with
        // H = 4001 and k = 2, row 2000 covers 4000 .. 4001, one photo row. The means divide by the
        // real pixel count.
        const int y0 = std::min(y * k, H), y1 = std::min(y * k + k, H);
        for (int x = 0; x < sw; x++)
        {
            const int x0 = std::min(x * k, W), x1 = std::min(x * k + k, W);
            // 64 bits because a block of 257 x 257 full 16-bit values already exceeds a 32-bit
            // sum.
            uint64_t b = 0, g = 0, r = 0, a = 0;
            uint32_t nIn = 0, nArea = 0;
            for (int yy = y0; yy < y1; yy++)
            {
                const CPixel16* p = m_pPhoto->GetBuffer(0, yy);
                const size_t nRow = static_cast<size_t>(yy) * W;
                for (int xx = x0; xx < x1; xx++)
                {
                    b += p[xx].b;
                    g += p[xx].g;
                    r += p[xx].r;
                    a += p[xx].a;
                    nIn += pIn[nRow + xx];
                    nArea += pArea[nRow + xx];
                }
            }
            const uint32_t n = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
            CPixel16* pOut = m_imgSmall.GetBuffer(x, y);
            // Reached when the caller asks for more reduced pixels than the photo has blocks;
            // without it the means would divide by zero.
            if (n == 0)
            {
                *pOut = CPixel16(0, 0, 0, 0);
                m_chSmallIn.Set(x, y, 0);
                m_chSmallArea.Set(x, y, 0);
                continue;
            }
            *pOut = CPixel16(static_cast<uint16_t>(r / n), static_cast<uint16_t>(g / n), static_cast<uint16_t>(b / n),
                             static_cast<uint16_t>(a / n));
            // The masks are averaged, not thresholded: a 2 x 2 block with two pixels at 255
            // becomes 510 / 4 = 127.
            m_chSmallIn.Set(x, y, static_cast<uint8_t>(nIn / n));
            m_chSmallArea.Set(x, y, static_cast<uint8_t>(nArea / n));
        }
    }
}

bool CMattingAccelerator::EnlargeResult()
{
    if (m_pPhoto == nullptr)
        m_pPhoto = m_pSrcImage;
    if (m_pResult == nullptr)
        m_pResult = m_pDstImage;
    if (m_pPhoto == nullptr || m_pResult == nullptr || m_imgSmallResult.m_pBits == nullptr)
        return false;
    // The result may be the photo itself; it is then not created anew, because its pixels are
    // still the input.
    if (m_pResult != m_pPhoto && !m_pResult->Create(m_pPhoto->m_nWidth, m_pPhoto->m_nHeight))
        return false;
    m_ePhase = PHASE::ENLARGE;
    // Strips count reduced rows. Row y owns the full rows y * k up to y * k + k - 1, so no two
    // strips write the same row, while their windows may read the same reduced pixels.
    return RunRowStrips(static_cast<int>(m_imgSmallResult.m_nHeight), m_pPhoto->m_nTotalPixel);
}

bool CMattingAccelerator::ProcessRows(int nFrom, int nTo)
{
    if (m_ePhase == PHASE::REDUCE)
        ReduceRows(nFrom, nTo);
    else
        EnlargeRows(nFrom, nTo);
    return true;
}

void CMattingAccelerator::EnlargeRows(int nFrom, int nTo)
{
    const int k = m_nRatio;
    // The window grows with the factor: k = 2 gives 3 x 3 samples, k = 5 gives 5 x 5.
    const int r = k / 2;
    const int W = static_cast<int>(m_pPhoto->m_nWidth);
    const int H = static_cast<int>(m_pPhoto->m_nHeight);
    const int sw = static_cast<int>(m_imgSmall.m_nWidth);
    const int sh = static_cast<int>(m_imgSmall.m_nHeight);
    std::vector<LINEAR_PX> rgPoints;
    rgPoints.reserve(static_cast<size_t>(2 * r + 1) * (2 * r + 1));
    for (int y = nFrom; y < nTo; y++)
    {
        const int fy0 = std::min(y * k, H), fy1 = std::min(y * k + k, H);
        // The block rows start as the photo: colours stay the photo's, the alpha is rewritten below.
        if (m_pResult != m_pPhoto)
            for (int fy = fy0; fy < fy1; fy++)
                std::copy(m_pPhoto->GetBuffer(0, fy), m_pPhoto->GetBuffer(0, fy) + W, m_pResult->GetBuffer(0, fy));
        // Clipped at the image border; with r = 1 a corner window keeps 2 x 2 = 4 samples, just
        // enough for FIT_MIN_POINTS.
        const int wy0 = std::max(y - r, 0), wy1 = std::min(y + r, sh - 1);
        for (int x = 0; x < sw; x++)
        {
            const int wx0 = std::max(x - r, 0), wx1 = std::min(x + r, sw - 1);
            int rgMin[3] = {65535, 65535, 65535}, rgMax[3] = {0, 0, 0};
            int nMinA = 65535, nMaxA = 0;
            for (int yy = wy0; yy <= wy1; yy++)
                for (int xx = wx0; xx <= wx1; xx++)
                {
                    // Colour comes from the reduced photo, not from the matting result, because
                    // the model is later applied to photo colours; the result supplies the alpha.
                    const CPixel16 c = *m_imgSmall.GetBuffer(xx, yy);
                    const int a = m_imgSmallResult.GetBuffer(xx, yy)->a;
                    const int v[3] = {c.r, c.g, c.b};
                    for (int n = 0; n < 3; n++)
                    {
                        rgMin[n] = std::min(rgMin[n], v[n]);
                        rgMax[n] = std::max(rgMax[n], v[n]);
                    }
                    nMinA = std::min(nMinA, a);
                    nMaxA = std::max(nMaxA, a);
                }
            const int nCount = (wy1 - wy0 + 1) * (wx1 - wx0 + 1);
            const CPixel16 small = *m_imgSmallResult.GetBuffer(x, y);
            bool bModel = false;
            double rgCoef[3] = {0, 0, 0};
            int nFirst = 0, nSecond = 1;
            if (nMaxA - nMinA > FIT_MIN_ALPHA_RANGE && nCount >= FIT_MIN_POINTS)
            {
                // Leave out the component with the smallest range (blue on ties).
                const int rR = rgMax[0] - rgMin[0], rG = rgMax[1] - rgMin[1], rB = rgMax[2] - rgMin[2];
                // Keeping two components leaves a 2 x 2 system to solve. Ranges of 300, 900 and
                // 800 drop red and fit on green and blue.
                if (rR < rG && rR < rB)
                    nFirst = 1, nSecond = 2;
                else if (rG < rR && rG < rB)
                    nFirst = 0, nSecond = 2;
                else
                    nFirst = 0, nSecond = 1;
                rgPoints.clear();
                for (int yy = wy0; yy <= wy1; yy++)
                    for (int xx = wx0; xx <= wx1; xx++)
                    {
                        const CPixel16 c = *m_imgSmall.GetBuffer(xx, yy);
                        rgPoints.push_back({double(Component(c, nFirst)), double(Component(c, nSecond)),
                                            double(m_imgSmallResult.GetBuffer(xx, yy)->a)});
                    }
                // On false the block falls back to the reduced pixel's alpha, as a flat window
                // does.
                bModel = LinearCalculate(rgPoints.data(), static_cast<int>(rgPoints.size()), rgCoef);
            }
            const int fx0 = std::min(x * k, W), fx1 = std::min(x * k + k, W);
            for (int fy = fy0; fy < fy1; fy++)
            {
                CPixel16* pRow = m_pResult->GetBuffer(0, fy);
                for (int fx = fx0; fx < fx1; fx++)
                {
                    CPixel16& px = pRow[fx];
                    int a = small.a;
                    if (bModel)
                    {
                        // Reads px while it still holds the photo's colour; the blend below
                        // overwrites it, so the alpha must come first.
                        const double v = rgCoef[0] * Component(px, nFirst) + rgCoef[1] * Component(px, nSecond) +
                                         rgCoef[2];
                        // The negated test sends NaN to 0 along with negative values, and both
                        // limits are checked before the cast, which is undefined for values
                        // outside int.
                        a = !(v > 0) ? 0 : (v >= 65535.0 ? 65535 : static_cast<int>(v));
                    }
                    px.a = static_cast<uint16_t>(a);
                    if (a < COLOUR_BLEND_ALPHA)
                    {
                        // The weights are a / 255 and (255 - a) / 255: alpha 51 keeps a fifth of
                        // the photo's colour, alpha 0 takes the reduced colour whole. As a stays
                        // below 220, neither weight is negative.
                        px.r = static_cast<uint16_t>((px.r * a + small.r * (255 - a)) / 255);
                        px.g = static_cast<uint16_t>((px.g * a + small.g * (255 - a)) / 255);
                        px.b = static_cast<uint16_t>((px.b * a + small.b * (255 - a)) / 255);
                    }
                }
            }
        }
    }
}

bool CMattingAccelerator::OptimizeResult()
{
    return true;
}

bool CMattingAccelerator::LinearCalculate(const LINEAR_PX* pPoints, int nCount, double* pCoef)
{
    if (pPoints == nullptr || nCount <= 0)
        return false;
    // The normal equations of alpha on (u, v, 1), solved in the centred form: the same solution, without the
    // cancellation that the raw sums of 16-bit squares bring, and a singular window is told reliably.
    double su = 0, sv = 0, sa = 0;
    for (int i = 0; i < nCount; i++)
    {
        su += pPoints[i].u;
        sv += pPoints[i].v;
        sa += pPoints[i].a;
    }
    const double mu = su / nCount, mv = sv / nCount, ma = sa / nCount;
    double suu = 0, suv = 0, svv = 0, sua = 0, sva = 0;
    for (int i = 0; i < nCount; i++)
    {
        const double u = pPoints[i].u - mu, v = pPoints[i].v - mv, a = pPoints[i].a - ma;
        suu += u * u;
        suv += u * v;
        svv += v * v;
        sua += u * a;
        sva += v * a;
    }
    const double det = suu * svv - suv * suv;
    // det equals suu * svv * (1 - squared correlation), so the test does not depend on the
    // colours' scale. A single point or a constant component gives 0 and is refused, with pCoef
    // left untouched.
    if (!(det > FIT_SINGULAR * suu * svv) || det == 0)
        return false;
    // Cramer's rule. For (u, v, a) = (0,0,0), (2,0,2), (0,2,4), (2,2,6): suu = svv = 4, suv = 0,
    // sua = 4, sva = 8, det = 16, hence coefficients 1 and 2.
    pCoef[0] = (svv * sua - suv * sva) / det;
    pCoef[1] = (suu * sva - suv * sua) / det;
    // Makes the plane pass through the means, so it needs both slopes first; in the example 3 - 1
    // - 2 = 0.
    pCoef[2] = ma - pCoef[0] * mu - pCoef[1] * mv;
    return true;
}
