// The resize algorithm's record and its two bilinear resamplers: the table-driven fast enlargement and the 5x5
// matrix sampler behind BilinearResize. Both run their rows in strips on the helper pool when the image is large.
#include "Src/Algorithm/Resize/ImageSize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

namespace
{
constexpr uint16_t PARAM_SIZE = 48;
constexpr int32_t DEFAULT_ENHANCE = 1;
constexpr int32_t DEFAULT_QUALITY = 100;
// BilinearResize: no sharpening, samples at +-0.5 destination pixels.
constexpr int BILINEAR_SHARPEN = 0;
constexpr double BILINEAR_SPREAD = 0.5;
// Rows at which BilinearResize reports progress and polls abort: i mod 40 = 10.
constexpr int PROGRESS_ROW_PERIOD = 40;
constexpr int PROGRESS_ROW_PHASE = 10;
// Divisor of the sharpening amount, and of the ring weight.
constexpr double SHARPEN_SCALE = 60.0;
constexpr double RING_SCALE = 32.0;

enum : int
{
    JOB_FAST = 1,
    JOB_MATRIX = 2,
};

// One axis of a matrix sample: lower and upper neighbour (clamped to the last index) and the 8-bit weight taken
// after the clamping; a negative position reads index 0 with the weight 256.
struct AXIS
{
    int nLow, nHigh, nWeight;
};

inline AXIS SampleAxis(double f, int nSize)
{
    if (f < 0)
        return {0, 0, 256};
    // Positions are bounded by the destination size times the ratio; clamp before the conversion all the same.
    const double dLast = nSize - 1;
    const int nLow = static_cast<int>(std::min(f, dLast));
    const int nHigh = std::min(static_cast<int>(std::min(f, dLast + 1)) + 1, nSize - 1);
    const int nLowClamped = std::min(nLow, nSize - 1);
    return {nLowClamped, nHigh, static_cast<int>((std::min(f, dLast + 2) - nLowClamped) * 256)};
}

// Bilinear sample with 8-bit weights, each step cut to 16 bits.
inline uint16_t Lerp16(int a, int b, int w)
{
    return static_cast<uint16_t>(a + ((w * (b - a)) >> 8));
}

inline void SampleBilinear(const CHalvicImage16* pSrc, const AXIS& ax, const AXIS& ay, uint16_t rgOut[4])
{
    const uint16_t* p00 = reinterpret_cast<const uint16_t*>(pSrc->GetBuffer(ax.nLow, ay.nLow));
    const uint16_t* p10 = reinterpret_cast<const uint16_t*>(pSrc->GetBuffer(ax.nHigh, ay.nLow));
    const uint16_t* p01 = reinterpret_cast<const uint16_t*>(pSrc->GetBuffer(ax.nLow, ay.nHigh));
    const uint16_t* p11 = reinterpret_cast<const uint16_t*>(pSrc->GetBuffer(ax.nHigh, ay.nHigh));
    for (int c = 0; c < 4; c++)
    {
        const uint16_t top = Lerp16(p00[c], p10[c], ax.nWeight);
        const uint16_t bottom = Lerp16(p01[c], p11[c], ax.nWeight);
        rgOut[c] = Lerp16(top, bottom, ay.nWeight);
    }
}

bool ValidArguments(const CHalvicImage16* pSrc, const CHalvicImage16* pDst, int nWidth, int nHeight)
{
    return pSrc != nullptr && pSrc->m_pBits != nullptr && pDst != nullptr && pDst != pSrc && nWidth >= 1 &&
           nHeight >= 1;
}
} // namespace

CImageSize::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_nSize = PARAM_SIZE;
    m_pDoc = nullptr;
    m_bEnhance = DEFAULT_ENHANCE;
}

CImageSize::CImageSize()
{
    m_Param.m_nQuality = DEFAULT_QUALITY;
    m_Param.m_nSharpen = 0;
}

CImageSize::~CImageSize() = default;

void CImageSize::OnFinishTask(ALGORITHM_TASK* /*pTask*/)
{
}

void CImageSize::PrepareScaleMatrix(double m[5][5], int nSharpen)
{
    const double k = nSharpen / SHARPEN_SCALE;
    const double b = -k / RING_SCALE;
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 5; j++)
            m[i][j] = (1 + k) / 9;
    // The ring: corners b, the entries beside the corners 2b, the edge centres 3b.
    for (int i : {0, 4})
        for (int j = 0; j < 5; j++)
        {
            const double w = (j == 0 || j == 4) ? b : (j == 2 ? 3 * b : 2 * b);
            m[i][j] = w;
            m[j][i] = w;
        }
}

CPixel16 CImageSize::GetPixelByMatrix(const CHalvicImage16* pSrc, double x, double y, int nDstWidth, int nDstHeight,
                                      const double m[5][5], double dSpread)
{
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    double rgSum[4] = {0, 0, 0, 0};
    for (int i = 0; i < 5; i++)
    {
        const AXIS ay = SampleAxis(((i - 2) * dSpread + y) * H / nDstHeight, H);
        for (int k = 0; k < 5; k++)
        {
            const AXIS ax = SampleAxis(((k - 2) * dSpread + x) * W / nDstWidth, W);
            uint16_t v[4];
            SampleBilinear(pSrc, ax, ay, v);
            for (int c = 0; c < 4; c++)
                rgSum[c] += m[i][k] * v[c];
        }
    }
    uint16_t rgOut[4];
    for (int c = 0; c < 4; c++)
        rgOut[c] = static_cast<uint16_t>(std::clamp(std::trunc(rgSum[c] + 0.5), 0.0, 65535.0));
    CPixel16 px;
    px.b = rgOut[0];
    px.g = rgOut[1];
    px.r = rgOut[2];
    px.a = rgOut[3];
    return px;
}

bool CImageSize::FastBilinearResize(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight)
{
    if (!ValidArguments(pSrc, pDst, nWidth, nHeight))
        return false;
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    if (!(nWidth > W && nHeight > H))
        return BilinearResize(pSrc, pDst, nWidth, nHeight);
    try
    {
        // x0, x1 and the 8-bit weight of every destination column, then the same for the rows (32-bit entries, so
        // sides of 65536 and more are served too).
        auto table = [](int nDst, int nSrcSize) {
            std::vector<uint32_t> t(static_cast<size_t>(nDst) * 3);
            for (int j = 0; j < nDst; j++)
            {
                const double f = static_cast<double>(j) * nSrcSize / nDst;
                const uint32_t x0 = static_cast<uint32_t>(f);
                const bool bInside = static_cast<int>(x0) < nSrcSize - 1;
                t[3 * j] = x0;
                t[3 * j + 1] = bInside ? x0 + 1 : x0;
                t[3 * j + 2] = bInside ? static_cast<uint32_t>(256 * (f - x0)) : 0;
            }
            return t;
        };
        const std::vector<uint32_t> columns = table(nWidth, W);
        const std::vector<uint32_t> rows = table(nHeight, H);
        if (!pDst->Create(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight)))
            return false;
        m_job = JOB();
        m_job.nKind = JOB_FAST;
        m_job.pSrc = pSrc;
        m_job.pDst = pDst;
        m_job.pColumns = columns.data();
        m_job.pRows = rows.data();
        return RunRowStrips(nHeight, static_cast<uint64_t>(nWidth) * nHeight);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool CImageSize::BilinearResize(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight)
{
    if (!ValidArguments(pSrc, pDst, nWidth, nHeight))
        return false;
    if (!pDst->Create(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight)))
        return false;
    m_job = JOB();
    m_job.nKind = JOB_MATRIX;
    m_job.pSrc = pSrc;
    m_job.pDst = pDst;
    PrepareScaleMatrix(m_job.rgMatrix, BILINEAR_SHARPEN);
    m_job.dSpread = BILINEAR_SPREAD;
    // The matrix sampler reads nine samples a pixel: split by that much work.
    return RunRowStrips(nHeight, static_cast<uint64_t>(nWidth) * nHeight * 9);
}

bool CImageSize::ProcessRows(int nFrom, int nTo)
{
    switch (m_job.nKind)
    {
    case JOB_FAST: return ProcessFastRows(nFrom, nTo);
    case JOB_MATRIX: return ProcessMatrixRows(nFrom, nTo);
    default: return false;
    }
}

bool CImageSize::ProcessFastRows(int nFrom, int nTo) const
{
    const CHalvicImage16* pSrc = m_job.pSrc;
    const int w = static_cast<int>(m_job.pDst->m_nWidth);
    const uint32_t* cols = m_job.pColumns;
    for (int i = nFrom; i < nTo; i++)
    {
        const uint32_t* r = m_job.pRows + 3 * i;
        const uint16_t* row0 = reinterpret_cast<const uint16_t*>(pSrc->GetBuffer(0, static_cast<int>(r[0])));
        const uint16_t* row1 = reinterpret_cast<const uint16_t*>(pSrc->GetBuffer(0, static_cast<int>(r[1])));
        const int wy = static_cast<int>(r[2]);
        uint16_t* out = reinterpret_cast<uint16_t*>(m_job.pDst->GetBuffer(0, i));
        for (int j = 0; j < w; j++)
        {
            const size_t x0 = 4 * static_cast<size_t>(cols[3 * j]), x1 = 4 * static_cast<size_t>(cols[3 * j + 1]);
            const int wx = static_cast<int>(cols[3 * j + 2]);
            for (int c = 0; c < 4; c++)
            {
                const uint16_t top = Lerp16(row0[x0 + c], row0[x1 + c], wx);
                const uint16_t bottom = Lerp16(row1[x0 + c], row1[x1 + c], wx);
                out[4 * j + c] = Lerp16(top, bottom, wy);
            }
        }
    }
    return true;
}

bool CImageSize::ProcessMatrixRows(int nFrom, int nTo)
{
    const CHalvicImage16* pSrc = m_job.pSrc;
    CHalvicImage16* pDst = m_job.pDst;
    const int w = static_cast<int>(pDst->m_nWidth), h = static_cast<int>(pDst->m_nHeight);
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    const double e = m_job.dSpread;
    // Without sharpening only the inner 3x3 carries weight, each 1/9: the ring adds exact zeros to the double sum,
    // and trunc(sum + 0.5) of nine samples over 9 equals the integer (2 S + 9) / 18, since S / 9 is never within
    // rounding of a half. So the inner sums run in integers over per-column sample tables.
    std::vector<AXIS> columns(static_cast<size_t>(w) * 3);
    for (int x = 0; x < w; x++)
        for (int k = 0; k < 3; k++)
            columns[3 * x + k] = SampleAxis(((k - 1) * e + x) * W / w, W);
    for (int y = nFrom; y < nTo; y++)
    {
        const uint16_t* rgpLow[3];
        const uint16_t* rgpHigh[3];
        int rgWeightY[3];
        for (int i = 0; i < 3; i++)
        {
            const AXIS ay = SampleAxis(((i - 1) * e + y) * H / h, H);
            rgpLow[i] = reinterpret_cast<const uint16_t*>(pSrc->GetBuffer(0, ay.nLow));
            rgpHigh[i] = reinterpret_cast<const uint16_t*>(pSrc->GetBuffer(0, ay.nHigh));
            rgWeightY[i] = ay.nWeight;
        }
        uint16_t* out = reinterpret_cast<uint16_t*>(pDst->GetBuffer(0, y));
        for (int x = 0; x < w; x++)
        {
            int rgSum[4] = {0, 0, 0, 0};
            for (int i = 0; i < 3; i++)
                for (int k = 0; k < 3; k++)
                {
                    const AXIS& ax = columns[3 * x + k];
                    const uint16_t* p00 = rgpLow[i] + 4 * ax.nLow;
                    const uint16_t* p10 = rgpLow[i] + 4 * ax.nHigh;
                    const uint16_t* p01 = rgpHigh[i] + 4 * ax.nLow;
                    const uint16_t* p11 = rgpHigh[i] + 4 * ax.nHigh;
                    for (int c = 0; c < 4; c++)
                    {
                        const uint16_t top = Lerp16(p00[c], p10[c], ax.nWeight);
                        const uint16_t bottom = Lerp16(p01[c], p11[c], ax.nWeight);
                        rgSum[c] += Lerp16(top, bottom, rgWeightY[i]);
                    }
                }
            for (int c = 0; c < 4; c++)
                out[4 * x + c] = static_cast<uint16_t>((2 * rgSum[c] + 9) / 18);
        }
        if (y % PROGRESS_ROW_PERIOD == PROGRESS_ROW_PHASE)
        {
            SetProgress(m_nSubProgStart + y * (m_nSubProgEnd - m_nSubProgStart) / h);
            // Only a job of the worker can be aborted; elsewhere this is always false.
            if (AssertAbort())
                return true;
        }
    }
    return true;
}
