// The two renderings run first, each from the source; the blending strips then read the first version, the second
// version and the source at their own rows and write only those rows.
#include "Src/Algorithm/Filters/Effects/GradientFilter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Src/Algorithm/Adjust/AFilmAdjust.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Adjust/ToneMaker.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"
#include "Src/Algorithm/Geometry/Rotate.h"

// Blends two renderings of the source along a straight gradient. DoAlgorithm takes the record, has
// RenderVersions fill m_imgWork and m_imgSecond with two exposures or two tints, prepares the
// destination and caches the angle's sine and cosine. ProcessRows then turns each pixel's place
// into a band position, the position into a weight between the two versions, and mixes the result
// with the source by the amount. The strips read the images, the record and the sine and cosine
// from members, so all of these must be set before RunRowStrips.
static_assert(sizeof(CGradientFilter::_PARAM_) == 48, "the graduated-filter record is 48 bytes");
static_assert(offsetof(CGradientFilter::_PARAM_, m_nKind) == 4 &&
                  offsetof(CGradientFilter::_PARAM_, m_dExposure) == 8 &&
                  offsetof(CGradientFilter::_PARAM_, m_pxFirst) == 16 &&
                  offsetof(CGradientFilter::_PARAM_, m_pxSecond) == 24 &&
                  offsetof(CGradientFilter::_PARAM_, m_nAmount) == 32 &&
                  offsetof(CGradientFilter::_PARAM_, m_nAngle) == 36 &&
                  offsetof(CGradientFilter::_PARAM_, m_nStart) == 40 &&
                  offsetof(CGradientFilter::_PARAM_, m_nEnd) == 44,
              "graduated-filter record offsets");

namespace
{
constexpr int LEVEL_MAX = 65535;
constexpr double PI = 3.14159265359;
constexpr int64_t PERCENT = 100;
constexpr int64_t BAND_PER_PERCENT = 10;
constexpr int64_t WEIGHT_MAX = 255;
// Exposures: the film look's tenths, one step below and above e.
constexpr double EXPOSURE_STEP = 1.0;
constexpr double EXPOSURE_TENTHS = 10.0;
// Tints: the toning with equal grey weights, no grey share, half strength.
constexpr int32_t TINT_WEIGHT_RED = 33;
constexpr int32_t TINT_WEIGHT_GREEN = 33;
// 34 rather than 33 brings the three weights to 100.
constexpr int32_t TINT_WEIGHT_BLUE = 34;
constexpr int32_t TINT_STRENGTH = 50;
constexpr int PROGRESS_FIRST = 10;
constexpr int PROGRESS_SECOND = 20;

// The band position of the centred offset (u, v), each over half the diagonal, for a gradient turned by the angle of
// sine s and cosine c: the vertical part after the turn, scaled from -1..1 onto 0..1000.
int Position(double u, double v, double s, double c)
{
    // Offsets over half the diagonal already lie within -1..1 for points inside the picture; the
    // clamp matters for points outside it.
    u = std::clamp(u, -1.0, 1.0);
    v = std::clamp(v, -1.0, 1.0);
    Rotate(u, v, CPointI(0, 0), s, c);
    // v = -1 gives 0, 0 gives 500 and 1 gives 1000. The outer clamp is needed because turning a
    // clamped point such as (1, 1) can carry v beyond 1.
    return std::clamp(static_cast<int>((v + 1) * (CGradientFilter::BAND_STEPS / 2)), 0, CGradientFilter::BAND_STEPS);
}

// Distance from the centre to a corner, 250 for 400 x 300. Dividing by it keeps every pixel within
// 1 of the centre, whatever the angle.
double HalfDiagonal(int nWidth, int nHeight)
{
    return std::sqrt((nWidth / 2.0) * (nWidth / 2.0) + (nHeight / 2.0) * (nHeight / 2.0));
}

uint16_t ClampLevel(int64_t v)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, LEVEL_MAX));
}

// Tenths of an exposure, truncated, kept inside int.
int32_t ExposureTenths(double e)
{
    // The clamp comes before the cast because converting a double outside int's range is
    // undefined. It would not stop a NaN; DoAlgorithm has refused those by then. An exposure of
    // 1.27 becomes 12.
    return static_cast<int32_t>(std::clamp(e * EXPOSURE_TENTHS, double(INT32_MIN), double(INT32_MAX)));
}

bool RunFilm(CAlgorithm* pParent, const CHalvicImage16* pSrc, CHalvicImage16* pDst, int32_t nExposure, int nFrom,
             int nTo)
{
    CAFilmAdjust film;
    CAFilmAdjust::_PARAM_ rec;
    rec.m_nExposure = nExposure;
    film.m_pSrcImage = const_cast<CHalvicImage16*>(pSrc);
    film.m_pDstImage = pDst;
    film.m_pParam = &rec;
    film.SetProgressInfo(pParent, nFrom, nTo);
    const bool bOk = film.DoAlgorithm();
    film.Free();
    return bOk;
}

bool RunTint(CAlgorithm* pParent, const CHalvicImage16* pSrc, CHalvicImage16* pDst, CPixel16 pxTint, int nFrom,
             int nTo)
{
    CToneMaker toner;
    CToneMaker::_PARAM_ rec;
    rec.m_nR = TINT_WEIGHT_RED;
    rec.m_nG = TINT_WEIGHT_GREEN;
    rec.m_nB = TINT_WEIGHT_BLUE;
    rec.m_nOpacity = 0;
    rec.m_nAmount = TINT_STRENGTH;
    // One colour for all three tones, so the tint does not change between dark and bright areas.
    rec.m_pxShadow = rec.m_pxMid = rec.m_pxHigh = pxTint;
    toner.m_pSrcImage = const_cast<CHalvicImage16*>(pSrc);
    toner.m_pDstImage = pDst;
    toner.m_pParam = &rec;
    toner.SetProgressInfo(pParent, nFrom, nTo);
    return toner.DoAlgorithm();
}
} // namespace

CGradientFilter::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CGradientFilter::CGradientFilter() = default;

CGradientFilter::~CGradientFilter() = default;

// The position of a single pixel, by the same formula as ProcessRows, which uses the cached sine
// and cosine instead; change both together. Positions are measured on the diagonal, not the
// height: at angle 0, row 0 of a 400 x 300 picture has v = -150 / 250 = -0.6, hence position 200,
// not 0.
int CGradientFilter::BandPosition(int x, int y, int nWidth, int nHeight, int nAngle)
{
    const double dRadius = HalfDiagonal(nWidth, nHeight);
    const double dAngle = nAngle * PI / 180;
    return Position((x - nWidth / 2.0) / dRadius, (y - nHeight / 2.0) / dRadius, std::sin(dAngle), std::cos(dAngle));
}

int CGradientFilter::BandWeight(int h, int nStart, int nEnd)
{
    // Start 20 and end 60 become 200 and 600, so position 300 weighs 100 * 255 / 400 = 63. Testing
    // the end first settles a band whose end is not above its start: it turns into a hard step at
    // the end, and the division is never reached.
    const int64_t a = nStart * BAND_PER_PERCENT, b = nEnd * BAND_PER_PERCENT;
    if (h > b)
        return static_cast<int>(WEIGHT_MAX);
    if (h > a)
        return static_cast<int>((h - a) * WEIGHT_MAX / (b - a)); // a < h <= b, so b - a > 0
    return 0;
}

bool CGradientFilter::RenderVersions(CHalvicImage16* pSecond)
{
    // The first version shows where the weight is 0, the second where it is 255. Both read the
    // untouched source, and a failed first rendering skips the second.
    if (m_Param.m_nKind != 0)
    {
        const double e = m_Param.m_dExposure;
        return RunFilm(this, m_pSrcImage, &m_imgWork, ExposureTenths(e - EXPOSURE_STEP), 0, PROGRESS_FIRST) &&
               RunFilm(this, m_pSrcImage, pSecond, ExposureTenths(e + EXPOSURE_STEP), PROGRESS_FIRST, PROGRESS_SECOND);
    }
    return RunTint(this, m_pSrcImage, &m_imgWork, m_Param.m_pxFirst, 0, PROGRESS_FIRST) &&
           RunTint(this, m_pSrcImage, pSecond, m_Param.m_pxSecond, PROGRESS_FIRST, PROGRESS_SECOND);
}

bool CGradientFilter::DoAlgorithm()
{
    // Read into a local, so a refused record leaves m_Param as it was. The exposure must be finite
    // only for the kind that uses it.
    _PARAM_ param;
    if (m_pSrcImage == nullptr || m_pSrcImage->m_pBits == nullptr || m_pDstImage == nullptr ||
        !CopyParamRecord(param, m_pParam) || (param.m_nKind != 0 && !std::isfinite(param.m_dExposure)))
        return false;
    m_Param = param;
    // The second version goes into an image of its own, not the destination: a run in place keeps its source, and
    // a failed rendering leaves the destination as it was.
    CHalvicImage16* pSecond = &m_imgSecond;
    // The destination is prepared last, after both renderings have succeeded.
    if (!m_imgWork.Create(m_pSrcImage->m_nWidth, m_pSrcImage->m_nHeight) || !RenderVersions(pSecond) ||
        !PrepareDestination(m_pSrcImage, m_pDstImage))
    {
        m_imgSecond.Free();
        return false;
    }
    // The strips use these copies because the base's own image pointers are swapped out while they
    // run.
    m_pIn = m_pSrcImage;
    m_pSecond = pSecond;
    m_pOut = m_pDstImage;
    const double dAngle = m_Param.m_nAngle * PI / 180;
    m_dSine = std::sin(dAngle);
    m_dCosine = std::cos(dAngle);
    TempModifyProgressRange(PROGRESS_SECOND, 100);
    const bool bOk = RunRowStrips(static_cast<int>(m_pSrcImage->m_nHeight), m_pSrcImage->m_nTotalPixel);
    RecoverPreviousProg();
    // Only after the strips have finished, since they read this image through m_pSecond.
    m_imgSecond.Free();
    return bOk;
}

bool CGradientFilter::ProcessRows(int nFrom, int nTo)
{
    const int W = static_cast<int>(m_pIn->m_nWidth), H = static_cast<int>(m_pIn->m_nHeight);
    const double dRadius = HalfDiagonal(W, H);
    const int64_t nAmount = m_Param.m_nAmount;
    for (int y = nFrom; y < nTo; y++)
    {
        const CPixel16* pFirst = m_imgWork.GetBuffer(0, y);
        const CPixel16* pSecond = m_pSecond->GetBuffer(0, y);
        const CPixel16* pIn = m_pIn->GetBuffer(0, y);
        CPixel16* pOut = m_pOut->GetBuffer(0, y);
        const double v = (y - H / 2.0) / dRadius;
        for (int x = 0; x < W; x++)
        {
            const int h = Position((x - W / 2.0) / dRadius, v, m_dSine, m_dCosine);
            const int64_t l = BandWeight(h, m_Param.m_nStart, m_Param.m_nEnd);
            const auto Mix = [&](int64_t nFirst, int64_t nSecond, int64_t nSource) {
                // With l = 63, levels 10000 and 20000 blend to 12470; at amount 50 over a source
                // of 16000 the result is 14235. An amount outside 0..100 extrapolates past the
                // source or the blend, which is why the result is clamped.
                const int64_t g = (nFirst * (WEIGHT_MAX - l) + nSecond * l) / WEIGHT_MAX;
                return ClampLevel((nSource * (PERCENT - nAmount) + g * nAmount) / PERCENT);
            };
            // Each output pixel depends on the source only at its own place, so writing over the
            // source in an in-place run disturbs no later pixel. Alpha comes from the source.
            const CPixel16 s = pIn[x];
            pOut[x] = CPixel16(Mix(pFirst[x].r, pSecond[x].r, s.r), Mix(pFirst[x].g, pSecond[x].g, s.g),
                               Mix(pFirst[x].b, pSecond[x].b, s.b), s.a);
        }
    }
    return true;
}

SCHEME_STEP_ALGORITHM(31, CGradientFilter);
