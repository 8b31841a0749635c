// Radix-2 decimation-in-frequency DFT, and the DCT pair built on an N-point DFT of the even/odd reordered line
// (two real lines share one complex DFT, as its real and imaginary parts). Pi is taken as 3.1415926 on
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
// bit-reversal permutation into natural order.
void FftInPlace(double* pA, int n)
{
    const int nSide = 1 << n;
    const TRANSFORM_TABLES& tab = Tables();
    const double* pW = tab.rgTwiddle[n].data();
    for (int s = 0; s < n; ++s)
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
    FftInPlace(AsDoubles(pDst), n);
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
    FftInPlace(pD, n);
    const double dScale = 1.0 / nSide; // a power of two: the same as dividing by N
    for (int k = 0; k < nSide; ++k)
    {
        pD[2 * k] *= dScale;
        pD[2 * k + 1] *= -dScale;
    }
    return true;
}

namespace
{
// Position in the line of element i of the reordered line: the even elements in order, then the odd ones backwards.
inline int ReorderedFrom(int i, int nSide)
{
    return i < (nSide + 1) / 2 ? 2 * i : 2 * (nSide - 1 - i) + 1;
}

// Orthonormal DCT-II of one or two lines of 2^n values (pB, pOutB null: one line). The line v (even elements, then
// odd ones backwards) has the DFT V, and the DCT sum of coefficient k is Re(V[k] e^(-j k pi / 2N)). Two real lines
// go through one complex DFT as its real and imaginary parts and are told apart by the DFT's symmetry. The output
// may be the input.
void DctLines(const double* pA, const double* pB, double* pOutA, double* pOutB, int n)
{
    const int nSide = 1 << n;
    alignas(64) double rgZ[2 * (1 << TRANSFORM_MAX_DCT_LOG2)];
    for (int i = 0; i < nSide; ++i)
    {
        const int nFrom = ReorderedFrom(i, nSide);
        rgZ[2 * i] = pA[nFrom];
        rgZ[2 * i + 1] = pB ? pB[nFrom] : 0.0;
    }
    FftInPlace(rgZ, n);
    const double* pRot = Tables().rgDctRot[n].data();
    const double dScale0 = 1.0 / std::sqrt(static_cast<double>(nSide));
    const double dScale = std::sqrt(2.0) / std::sqrt(static_cast<double>(nSide));
    for (int k = 0; k < nSide; ++k)
    {
        const int r = (nSide - k) & (nSide - 1);
        const double zr = rgZ[2 * k], zi = rgZ[2 * k + 1];
        const double wr = rgZ[2 * r], wi = -rgZ[2 * r + 1]; // conj Z[N - k]
        const double c = pRot[2 * k], sn = pRot[2 * k + 1];
        const double sc = k == 0 ? dScale0 : dScale;
        // Line A: (Z[k] + conj Z[N-k]) / 2; line B: (Z[k] - conj Z[N-k]) / 2j.
        pOutA[k] = ((zr + wr) * c + (zi + wi) * sn) * 0.5 * sc;
        if (pOutB)
            pOutB[k] = ((zi - wi) * c + (wr - zr) * sn) * 0.5 * sc;
    }
}

// The inverse (orthonormal DCT-III) of one or two lines, the same way back: with c the scaled coefficients,
// V[0] = 2 c[0] and V[k] = e^(j k pi / 2N) (c[k] - j c[N - k]) is the DFT of a real line u (Hermitian), and u
// holds twice the output in the reordered positions. Two lines go through one DFT as V_A + j V_B.
void IdctLines(const double* pA, const double* pB, double* pOutA, double* pOutB, int n)
{
    const int nSide = 1 << n;
    alignas(64) double rgZ[2 * (1 << TRANSFORM_MAX_DCT_LOG2)];
    const double* pRot = Tables().rgDctRot[n].data();
    const double dScale0 = 1.0 / std::sqrt(static_cast<double>(nSide));
    const double dScale = std::sqrt(2.0) / std::sqrt(static_cast<double>(nSide));
    rgZ[0] = 2.0 * pA[0] * dScale0;
    rgZ[1] = -(pB ? 2.0 * pB[0] * dScale0 : 0.0); // the conjugate goes into the forward DFT
    for (int k = 1; k < nSide; ++k)
    {
        const double c = pRot[2 * k], sn = pRot[2 * k + 1];
        const double a = pA[k] * dScale, aN = pA[nSide - k] * dScale;
        const double b = pB ? pB[k] * dScale : 0.0, bN = pB ? pB[nSide - k] * dScale : 0.0;
        const double v1r = a * c + aN * sn, v1i = a * sn - aN * c;
        const double v2r = b * c + bN * sn, v2i = b * sn - bN * c;
        // Z = V_A + j V_B, conjugated: the unnormalised inverse DFT is conj(DFT(conj Z)).
        rgZ[2 * k] = v1r - v2i;
        rgZ[2 * k + 1] = -(v1i + v2r);
    }
    FftInPlace(rgZ, n);
    for (int i = 0; i < nSide; ++i)
    {
        const int nTo = ReorderedFrom(i, nSide);
        pOutA[nTo] = rgZ[2 * i] * 0.5;
        if (pOutB)
            pOutB[nTo] = -rgZ[2 * i + 1] * 0.5;
    }
}
} // namespace

bool DCT(const double* pSrc, double* pDst, int n)
{
    if (n < 0 || n > TRANSFORM_MAX_DCT_LOG2 || !pSrc || !pDst)
        return false;
    DctLines(pSrc, nullptr, pDst, nullptr, n);
    return true;
}

bool IDCT(const double* pSrc, double* pDst, int n)
{
    if (n < 0 || n > TRANSFORM_MAX_DCT_LOG2 || !pSrc || !pDst)
        return false;
    IdctLines(pSrc, nullptr, pDst, nullptr, n);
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
    auto transform = bForward ? DctLines : IdctLines;
    // Lines go in pairs (one complex DFT each); a 1 x 1 plane has a single line.
    const int nStep = nSide > 1 ? 2 : 1;
    auto rows = [&] {
        for (int y = 0; y < nSide; y += nStep)
        {
            double* pRow = m_pdData + static_cast<size_t>(y) * nSide;
            double* pNext = nStep == 2 ? pRow + nSide : nullptr;
            transform(pRow, pNext, pRow, pNext, m_nLog2);
        }
    };
    auto columns = [&] {
        // Columns are gathered COLUMN_BLOCK at a time so each row is read once per cache line.
        double rgLines[COLUMN_BLOCK * (1 << TRANSFORM_MAX_DCT_LOG2)];
        const int nBlock = std::min(COLUMN_BLOCK, nSide);
        for (int x = 0; x < nSide; x += nBlock)
        {
            for (int y = 0; y < nSide; ++y)
                for (int c = 0; c < nBlock; ++c)
                    rgLines[static_cast<size_t>(c) * nSide + y] = m_pdData[static_cast<size_t>(y) * nSide + x + c];
            for (int c = 0; c < nBlock; c += nStep)
            {
                double* pLine = rgLines + static_cast<size_t>(c) * nSide;
                double* pNext = nStep == 2 ? pLine + nSide : nullptr;
                transform(pLine, pNext, pLine, pNext, m_nLog2);
            }
            for (int y = 0; y < nSide; ++y)
                for (int c = 0; c < nBlock; ++c)
                    m_pdData[static_cast<size_t>(y) * nSide + x + c] = rgLines[static_cast<size_t>(c) * nSide + y];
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
        FftInPlace(AsDoubles(pLine), m_nLog2);
    }
    TRANSFORM_COMPLEX rgLines[COLUMN_BLOCK * MAX_SIDE];
    const int nBlock = std::min(COLUMN_BLOCK, nSide);
    for (int x = 0; x < nSide; x += nBlock)
    {
        GatherColumns(rgVector, nSide, x, nBlock, rgLines);
        for (int c = 0; c < nBlock; ++c)
            FftInPlace(AsDoubles(rgLines + static_cast<size_t>(c) * nSide), m_nLog2);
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
