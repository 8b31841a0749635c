// The reference blur is taken once over the whole source (itself in strips), so every row sees the same
// neighbourhood whatever the strips; the response then runs in row strips that read the source and the blurred copy.
#include "Src/Algorithm/Filters/Detail/Sharpen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"

// WriteSharpenStepRecord copies the struct out byte for byte, so a moved field or changed size
// would alter the stored step.
static_assert(sizeof(CSharpen::_PARAM_) == SHARPEN_RECORD_BYTES, "the sharpen record is 40 bytes");
static_assert(offsetof(CSharpen::_PARAM_, m_dRadius) == 8 && offsetof(CSharpen::_PARAM_, m_nAmount) == 16 &&
                  offsetof(CSharpen::_PARAM_, m_pCurve) == 24,
              "sharpen record offsets");

namespace
{
// The amount at which the table applies unscaled.
constexpr int64_t AMOUNT_UNIT = 50;
// A move beyond one full range changes no clamped result.
constexpr int64_t MOVE_LIMIT = 65536;
constexpr int LEVEL_MAX = 65535;
// Progress: the blur takes the first share of a run.
constexpr int PROGRESS_BLURRED = 60;

// Each pair is a distance from the blur and the move it earns at amount 50. Both curves end at 0,
// so the strongest edges get no push.
const CURVE_POINT SHARPEN_POINTS[SHARPEN_PRESET_POINTS] = {{0, 0}, {8000, 16000}, {32767, 16000}, {65535, 0}};
const CURVE_POINT TEXTURE_POINTS[SHARPEN_PRESET_POINTS] = {{0, 0}, {500, 2000}, {2000, 0}, {65535, 0}};

// The product is taken in 64 bits because 65535 times a large amount overflows an int. An entry of
// 16000 at amount 25 gives 8000.
int64_t UpwardMove(uint16_t nEntry, int nAmount)
{
    return static_cast<int64_t>(nEntry) * nAmount / AMOUNT_UNIT;
}

// The bound also keeps the 32-bit sum in Moved from overflowing.
int32_t BoundMove(int64_t m)
{
    return static_cast<int32_t>(std::clamp(m, -MOVE_LIMIT, MOVE_LIMIT));
}

// Both tables are indexed by the distance, 0..65535, and pDown already holds negated halves, so
// either entry is simply added. With entry 16000 at distance 8000 and amount 50, source 38000 over
// blur 30000 becomes 54000, while 30000 under 38000 becomes 22000.
inline uint16_t Moved(uint16_t nSource, uint16_t nBlurred, const int32_t* pUp, const int32_t* pDown)
{
    const int d = static_cast<int>(nSource) - nBlurred;
    const int v = nSource + (d >= 0 ? pUp[d] : pDown[-d]);
    return static_cast<uint16_t>(std::clamp(v, 0, LEVEL_MAX));
}

// One row of the response: colour components moved, alpha from the source.
void SharpenRow(const CPixel16* pSrc, const CPixel16* pBlur, CPixel16* pDst, int nWidth, const int32_t* pUp,
                const int32_t* pDown)
{
    for (int x = 0; x < nWidth; x++)
    {
        // Copying both pixels before the write lets pDst be the same row as pSrc.
        const CPixel16 s = pSrc[x], b = pBlur[x];
        CPixel16 o;
        o.b = Moved(s.b, b.b, pUp, pDown);
        o.g = Moved(s.g, b.g, pUp, pDown);
        o.r = Moved(s.r, b.r, pUp, pDown);
        o.a = s.a;
        pDst[x] = o;
    }
}
} // namespace

CSharpen::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

const CURVE_POINT* SharpenPresetPoints(SHARPEN_PRESET preset)
{
    return preset == SHARPEN_PRESET::TEXTURE ? TEXTURE_POINTS : SHARPEN_POINTS;
}

void MakeSharpenPresetCurve(SHARPEN_PRESET preset, uint16_t* pCurve)
{
    CurveFromControlPoints(SharpenPresetPoints(preset), SHARPEN_PRESET_POINTS, /*bSmooth=*/true, pCurve);
}

// Single-value form of Moved, with the blurred value first. It skips BoundMove, yet the final
// clamp gives the same result.
uint16_t GetSharpValue(uint16_t nBlurred, uint16_t nSource, const uint16_t* pCurve, int nAmount)
{
    const int d = static_cast<int>(nSource) - nBlurred;
    int64_t m = UpwardMove(pCurve[d < 0 ? -d : d], nAmount);
    if (d < 0)
        m = -m / 2;
    return static_cast<uint16_t>(std::clamp<int64_t>(nSource + m, 0, LEVEL_MAX));
}

CSharpen::CSharpen() = default;
CSharpen::~CSharpen() = default;

bool CSharpen::DoAlgorithm()
{
    if (!CheckSourceAndDest() || !CopyParamRecord(m_Param, m_pParam) || m_Param.m_pCurve == nullptr)
        return false;
    const double dRadius = m_Param.m_dRadius;
    // NaN compares false with the maximum, so it needs the isfinite test.
    if (!std::isfinite(dRadius) || dRadius > CGaussBlur::GAUSS_MAX_RADIUS)
        return false;
    try
    {
        m_rgUp.resize(CURVE_ENTRIES);
        m_rgDown.resize(CURVE_ENTRIES);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // The tables are complete before the strips start, which then only read them.
    for (int i = 0; i < CURVE_ENTRIES; i++)
    {
        const int64_t m = UpwardMove(m_Param.m_pCurve[i], m_Param.m_nAmount);
        m_rgUp[i] = BoundMove(m);
        m_rgDown[i] = BoundMove(-m / 2);
    }

    // The blur must be finished before any output row is written, since the destination may be the
    // source itself.
    CGaussBlur blur;
    blur.SetProgressInfo(this, 0, PROGRESS_BLURRED);
    if (!blur.GaussBlur(m_pSrcImage, &m_imgBlurred, dRadius))
        return false;
    if (m_pDstImage != m_pSrcImage && m_pDstImage->m_pBits == nullptr &&
        !m_pDstImage->Create(m_pSrcImage->m_nWidth, m_pSrcImage->m_nHeight))
        return false;
    // No copy is needed in place: an output pixel depends only on the same pixel of the source and
    // of the finished blur.
    m_pRunSrc = m_pSrcImage;
    m_pRunDst = m_pDstImage;
    TempModifyProgressRange(PROGRESS_BLURRED, 100);
    const bool bOk = RunRowStrips(static_cast<int>(m_pSrcImage->m_nHeight), m_pSrcImage->m_nTotalPixel);
    RecoverPreviousProg();
    m_imgBlurred.Free();
    return bOk;
}

bool CSharpen::ProcessRows(int nFrom, int nTo)
{
    // An aborted strip leaves its rows unwritten and still reports success.
    if (AssertAbort())
        return true;
    const int W = static_cast<int>(m_pRunSrc->m_nWidth);
    for (int y = nFrom; y < nTo; y++)
        SharpenRow(m_pRunSrc->GetBuffer(0, y), m_imgBlurred.GetBuffer(0, y), m_pRunDst->GetBuffer(0, y), W,
                   m_rgUp.data(), m_rgDown.data());
    return true;
}

void WriteSharpenStepRecord(const CSharpen::_PARAM_& param, const uint16_t* pCurve, uint8_t* pOut)
{
    // Starting from a fresh record keeps the caller's curve pointer out of the stored bytes; the
    // curve itself follows as a compressed block.
    CSharpen::_PARAM_ stored;
    stored.m_dRadius = param.m_dRadius;
    stored.m_nAmount = param.m_nAmount;
    std::memcpy(pOut, &stored, SHARPEN_RECORD_BYTES);
    CompressCurve(pCurve, pOut + SHARPEN_RECORD_BYTES);
}

// On false, pCurve and param are both left unchanged.
bool ReadSharpenStepRecord(const uint8_t* pRecord, size_t nLength, uint16_t* pCurve, CSharpen::_PARAM_& param)
{
    if (pRecord == nullptr || pCurve == nullptr || nLength < PARAM_RECORD_MIN_SIZE)
        return false;
    const size_t nBlockAt = ParamRecordSize(pRecord);
    // The size is checked against nLength before the subtraction, which is unsigned and would
    // wrap: 40 - 48 would look like ample room.
    if (nBlockAt < PARAM_RECORD_MIN_SIZE || nBlockAt > nLength || nLength - nBlockAt < CURVE_BLOCK_BYTES)
        return false;
    CSharpen::_PARAM_ read;
    if (!CopyParamRecord(read, pRecord, nBlockAt))
        return false;
    DecompressCurve(pCurve, pRecord + nBlockAt);
    // The pointer read from the record is replaced by the caller's buffer, which must outlive the
    // use of param.
    read.m_pCurve = pCurve;
    param = read;
    return true;
}

SCHEME_STEP_ALGORITHM(25, CSharpen);
