// Radix-2 decimation-in-frequency DFT and the DCT pair built on a 2N-point DFT. Pi is taken as 3.1415926 on
// purpose: the filters that use these planes were tuned with that constant, so results differ from a
// full-precision transform by about 1e-7 relative.
#include "Src/Algorithm/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace
{
constexpr double TRANSFORM_PI = 3.1415926;
constexpr double TRANSFORM_2PI = 6.2831852;

// Tables for every size, built once on first use (thread-safe static initialisation) and read-only afterwards.
// They hold exactly the values the per-call formulas give, so caching them changes no result.
struct TRANSFORM_TABLES
{
    // rgTwiddle[n][i] = e^(-j 2pi i / 2^n) for i < 2^n / 2, stored as re, im pairs.
    std::vector<double> rgTwiddle[TRANSFORM_MAX_FFT_LOG2 + 1];
    // rgBitRev[n][k] = k with its n low bits reversed.
    std::vector<int> rgBitRev[TRANSFORM_MAX_FFT_LOG2 + 1];
    // rgDctRot[n][k] = cos, sin of k pi / 2^(n+1) for k < 2^n.
    std::vector<double> rgDctRot[TRANSFORM_MAX_DCT_LOG2 + 1];

    TRANSFORM_TABLES()
    {
        for (int n = 0; n <= TRANSFORM_MAX_FFT_LOG2; ++n)
        {
            const int nSide = 1 << n;
            std::vector<double>& rgW = rgTwiddle[n];
            rgW.resize(static_cast<size_t>(nSide)); // nSide / 2 pairs
            for (int i = 0; i < nSide / 2; ++i)
            {
                const double dAngle = -TRANSFORM_2PI * i / nSide;
                rgW[2 * i] = std::cos(dAngle);
                rgW[2 * i + 1] = std::sin(dAngle);
            }
            std::vector<int>& rgRev = rgBitRev[n];
            rgRev.resize(static_cast<size_t>(nSide));
            for (int k = 0; k < nSide; ++k)
            {
                int r = 0;
                for (int b = 0; b < n; ++b)
                    r |= ((k >> b) & 1) << (n - 1 - b);
                rgRev[k] = r;
            }
        }
        for (int n = 0; n <= TRANSFORM_MAX_DCT_LOG2; ++n)
        {
            const int nSide = 1 << n;
            std::vector<double>& rgRot = rgDctRot[n];
            rgRot.resize(2 * static_cast<size_t>(nSide));
            for (int k = 0; k < nSide; ++k)
            {
                const double dTheta = k * TRANSFORM_PI / (2.0 * nSide);
                rgRot[2 * k] = std::cos(dTheta);
                rgRot[2 * k + 1] = std::sin(dTheta);
            }
        }
    }
};

const TRANSFORM_TABLES& Tables()
{
    static const TRANSFORM_TABLES s_tables;
    return s_tables;
}

// In-place DFT of 2^n complex values held as re, im pairs: the decimation-in-frequency stages, then the
// bit-reversal permutation into natural order. With bUpperZero the upper half of the input is known to be zero
// (zero-padded DCT lines), so the first stage is a copy and a twiddle product, which gives the same values as
// the full butterfly.
void FftInPlace(double* pA, int n, bool bUpperZero)
{
    const int nSide = 1 << n;
    const TRANSFORM_TABLES& tab = Tables();
    const double* pW = tab.rgTwiddle[n].data();
    int s = 0;
    if (bUpperZero && n > 0)
    {
        const int nHalf = nSide / 2;
        for (int p = 0; p < nHalf; ++p)
        {
            const int q = p + nHalf;
            const double re = pA[2 * p], im = pA[2 * p + 1];
            const double wr = pW[2 * p], wi = pW[2 * p + 1];
            pA[2 * q] = re * wr - im * wi;
            pA[2 * q + 1] = re * wi + im * wr;
        }
        s = 1;
    }
    for (; s < n; ++s)
    {
        const int nBlock = nSide >> s; // h
        const int nHalf = nBlock / 2;
        const int nStride = 1 << s; // twiddle step i * 2^s
        for (int b = 0; b < nSide; b += nBlock)
        {
            double* pP = pA + 2 * b;
            double* pQ = pP + 2 * nHalf;
            // i = 0 has the twiddle 1 + 0j: a plain difference.
            {
                const double pr = pP[0], pi = pP[1], qr = pQ[0], qi = pQ[1];
                pP[0] = pr + qr;
                pP[1] = pi + qi;
                pQ[0] = pr - qr;
                pQ[1] = pi - qi;
            }
            for (int i = 1; i < nHalf; ++i)
            {
                const double pr = pP[2 * i], pi = pP[2 * i + 1], qr = pQ[2 * i], qi = pQ[2 * i + 1];
                const double dr = pr - qr, di = pi - qi;
                const double wr = pW[2 * i * nStride], wi = pW[2 * i * nStride + 1];
                pP[2 * i] = pr + qr;
                pP[2 * i + 1] = pi + qi;
                pQ[2 * i] = dr * wr - di * wi;
                pQ[2 * i + 1] = dr * wi + di * wr;
            }
        }
    }
    const int* pRev = tab.rgBitRev[n].data();
    for (int k = 0; k < nSide; ++k)
    {
        const int r = pRev[k];
        if (r > k)
        {
            std::swap(pA[2 * k], pA[2 * r]);
            std::swap(pA[2 * k + 1], pA[2 * r + 1]);
        }
    }
}

double* AsDoubles(TRANSFORM_COMPLEX* p) { return reinterpret_cast<double*>(p); }
const double* AsDoubles(const TRANSFORM_COMPLEX* p) { return reinterpret_cast<const double*>(p); }

// Copies a column of a row-major N x N complex array into a line and back, nCols neighbouring columns at a time
// so each row touched is read once per cache line.
void GatherColumns(const TRANSFORM_COMPLEX* pArray, int nSide, int x, int nCols, TRANSFORM_COMPLEX* pLines)
{
    for (int y = 0; y < nSide; ++y)
        for (int c = 0; c < nCols; ++c)
            pLines[static_cast<size_t>(c) * nSide + y] = pArray[static_cast<size_t>(y) * nSide + x + c];
}

void ScatterColumns(const TRANSFORM_COMPLEX* pLines, int nSide, int x, int nCols, TRANSFORM_COMPLEX* pArray)
{
    for (int y = 0; y < nSide; ++y)
        for (int c = 0; c < nCols; ++c)
            pArray[static_cast<size_t>(y) * nSide + x + c] = pLines[static_cast<size_t>(c) * nSide + y];
}

// Columns handled together by the column passes.
constexpr int COLUMN_BLOCK = 4;
constexpr int MAX_SIDE = 1 << TRANSFORM_MAX_FFT_LOG2;
} // namespace

bool FFT_1D(const TRANSFORM_COMPLEX* pSrc, TRANSFORM_COMPLEX* pDst, int n)
{
    if (n < 0 || n > TRANSFORM_MAX_FFT_LOG2 || !pSrc || !pDst)
        return false;
    if (pSrc != pDst)
        std::memmove(pDst, pSrc, sizeof(TRANSFORM_COMPLEX) << n);
    FftInPlace(AsDoubles(pDst), n, false);
    return true;
}

bool IFFT_1D(const TRANSFORM_COMPLEX* pSrc, TRANSFORM_COMPLEX* pDst, int n)
{
    if (n < 0 || n > TRANSFORM_MAX_FFT_LOG2 || !pSrc || !pDst)
        return false;
    const int nSide = 1 << n;
    const double* pS = AsDoubles(pSrc);
    double* pD = AsDoubles(pDst);
    // Conjugate, forward transform, conjugate: the inverse DFT up to the factor N.
    for (int k = 0; k < nSide; ++k)
    {
        pD[2 * k] = pS[2 * k];
        pD[2 * k + 1] = -pS[2 * k + 1];
    }
    FftInPlace(pD, n, false);
    const double dScale = 1.0 / nSide; // a power of two: the same as dividing by N
    for (int k = 0; k < nSide; ++k)
    {
        pD[2 * k] *= dScale;
        pD[2 * k + 1] *= -dScale;
    }
    return true;
}

bool DCT(const double* pSrc, double* pDst, int n)
{
    if (n < 0 || n > TRANSFORM_MAX_DCT_LOG2 || !pSrc || !pDst)
        return false;
    const int nSide = 1 << n;
    // The N values, zero-extended to 2N, through a 2N-point DFT; C[k] rotated by -k pi / 2N gives the DCT-II sum.
    alignas(64) double rgWork[4 * (1 << TRANSFORM_MAX_DCT_LOG2)];
    for (int m = 0; m < nSide; ++m)
    {
        rgWork[2 * m] = pSrc[m];
        rgWork[2 * m + 1] = 0.0;
    }
    FftInPlace(rgWork, n + 1, true);
    const double* pRot = Tables().rgDctRot[n].data();
    const double dScale0 = 1.0 / std::sqrt(static_cast<double>(nSide));
    const double dScale = std::sqrt(2.0) / std::sqrt(static_cast<double>(nSide));
    pDst[0] = rgWork[0] * dScale0;
    for (int k = 1; k < nSide; ++k)
        pDst[k] = (rgWork[2 * k] * pRot[2 * k] + rgWork[2 * k + 1] * pRot[2 * k + 1]) * dScale;
    return true;
}

bool IDCT(const double* pSrc, double* pDst, int n)
{
    if (n < 0 || n > TRANSFORM_MAX_DCT_LOG2 || !pSrc || !pDst)
        return false;
    const int nSide = 1 << n;
    // Y[k] = src[k] e^(j k pi / 2N) zero-extended to 2N; 2N * Re(IDFT(Y)) equals Re(DFT(conj Y)) exactly, since
    // conjugating the output keeps the real part and the factors 2N cancel (powers of two).
    alignas(64) double rgWork[4 * (1 << TRANSFORM_MAX_DCT_LOG2)];
    const double* pRot = Tables().rgDctRot[n].data();
    for (int k = 0; k < nSide; ++k)
    {
        rgWork[2 * k] = pSrc[k] * pRot[2 * k];
        rgWork[2 * k + 1] = -(pSrc[k] * pRot[2 * k + 1]);
    }
    FftInPlace(rgWork, n + 1, true);
    const double dInvRoot = 1.0 / std::sqrt(static_cast<double>(nSide));
    const double dRoot2 = std::sqrt(2.0 / nSide);
    const double dDc = (dInvRoot - dRoot2) * pSrc[0]; // read before dst may overwrite src
    for (int m = 0; m < nSide; ++m)
        pDst[m] = dDc + rgWork[2 * m] * dRoot2;
    return true;
}

CTransform::~CTransform()
{
    Free();
}

bool CTransform::Create(int n)
{
    Free();
    if (n < 0 || n > TRANSFORM_MAX_FFT_LOG2)
        return false;
    const size_t nSide = size_t(1) << n;
    m_pdData = new (std::nothrow) double[nSide * nSide];
    if (!m_pdData)
        return false;
    m_nSide = static_cast<int>(nSide);
    m_nLog2 = n;
    return true;
}

void CTransform::Free()
{
    delete[] m_pdData;
    m_pdData = nullptr;
    m_nSide = 0;
    m_nLog2 = 0;
}

bool CTransform::Dct(bool bForward)
{
    if (!m_pdData || m_nLog2 > TRANSFORM_MAX_DCT_LOG2)
        return false;
    const int nSide = m_nSide;
    auto transform = bForward ? DCT : IDCT;
    auto rows = [&] {
        for (int y = 0; y < nSide; ++y)
        {
            double* pRow = m_pdData + static_cast<size_t>(y) * nSide;
            transform(pRow, pRow, m_nLog2);
        }
    };
    auto columns = [&] {
        double rgLine[1 << TRANSFORM_MAX_DCT_LOG2];
        for (int x = 0; x < nSide; ++x)
        {
            for (int y = 0; y < nSide; ++y)
                rgLine[y] = m_pdData[static_cast<size_t>(y) * nSide + x];
            transform(rgLine, rgLine, m_nLog2);
            for (int y = 0; y < nSide; ++y)
                m_pdData[static_cast<size_t>(y) * nSide + x] = rgLine[y];
        }
    };
    if (bForward)
    {
        rows();
        columns();
    }
    else
    {
        columns();
        rows();
    }
    return true;
}

bool CTransform::FFT(TRANSFORM_COMPLEX* rgVector) const
{
    if (!m_pdData || !rgVector)
        return false;
    const int nSide = m_nSide;
    // Rows of the real plane first, written straight into the caller's vector, then its columns in place.
    for (int y = 0; y < nSide; ++y)
    {
        TRANSFORM_COMPLEX* pLine = rgVector + static_cast<size_t>(y) * nSide;
        const double* pRow = m_pdData + static_cast<size_t>(y) * nSide;
        for (int x = 0; x < nSide; ++x)
            pLine[x] = TRANSFORM_COMPLEX(pRow[x], 0.0);
        FftInPlace(AsDoubles(pLine), m_nLog2, false);
    }
    TRANSFORM_COMPLEX rgLines[COLUMN_BLOCK * MAX_SIDE];
    const int nBlock = std::min(COLUMN_BLOCK, nSide);
    for (int x = 0; x < nSide; x += nBlock)
    {
        GatherColumns(rgVector, nSide, x, nBlock, rgLines);
        for (int c = 0; c < nBlock; ++c)
            FftInPlace(AsDoubles(rgLines + static_cast<size_t>(c) * nSide), m_nLog2, false);
        ScatterColumns(rgLines, nSide, x, nBlock, rgVector);
    }
    return true;
}

bool CTransform::IFFT(const TRANSFORM_COMPLEX* rgVector)
{
    if (!m_pdData || !rgVector)
        return false;
    const int nSide = m_nSide;
    const size_t nCount = static_cast<size_t>(nSide) * nSide;
    std::unique_ptr<TRANSFORM_COMPLEX[]> pWork(new (std::nothrow) TRANSFORM_COMPLEX[nCount]);
    if (!pWork)
        return false;
    // Columns first into the work array, then each row; the real parts are the plane.
    TRANSFORM_COMPLEX rgLines[COLUMN_BLOCK * MAX_SIDE];
    const int nBlock = std::min(COLUMN_BLOCK, nSide);
    for (int x = 0; x < nSide; x += nBlock)
    {
        GatherColumns(rgVector, nSide, x, nBlock, rgLines);
        for (int c = 0; c < nBlock; ++c)
        {
            TRANSFORM_COMPLEX* pLine = rgLines + static_cast<size_t>(c) * nSide;
            IFFT_1D(pLine, pLine, m_nLog2);
        }
        ScatterColumns(rgLines, nSide, x, nBlock, pWork.get());
    }
    for (int y = 0; y < nSide; ++y)
    {
        TRANSFORM_COMPLEX* pLine = pWork.get() + static_cast<size_t>(y) * nSide;
        IFFT_1D(pLine, pLine, m_nLog2);
        double* pRow = m_pdData + static_cast<size_t>(y) * nSide;
        for (int x = 0; x < nSide; ++x)
            pRow[x] = pLine[x].real();
    }
    return true;
}
