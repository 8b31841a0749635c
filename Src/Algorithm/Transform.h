// Frequency transforms on square power-of-two planes of doubles: separable 2-D orthonormal DCT (type II and its
// inverse) and 2-D DFT, plus the 1-D transforms they are built from. A plain helper: no threads, no virtuals;
// each caller owns its CTransform and the complex vectors it passes in.
#pragma once

#include <complex>

// One complex value: real part, then imaginary part (the layout of two doubles).
using TRANSFORM_COMPLEX = std::complex<double>;

// Largest base-2 sizes the transforms accept: 512 points a line for the DFT, 256 for the DCT. Larger sizes are
// refused with false.
constexpr int TRANSFORM_MAX_FFT_LOG2 = 9;
constexpr int TRANSFORM_MAX_DCT_LOG2 = 8;

class CTransform
{
public:
    CTransform() = default;
    ~CTransform();
    CTransform(const CTransform&) = delete;
    CTransform& operator=(const CTransform&) = delete;

    // Allocates a 2^n x 2^n plane (contents undefined until the caller writes them), releasing any old one.
    // False when n is outside 0..TRANSFORM_MAX_FFT_LOG2 or memory runs out; the object then holds no plane.
    bool Create(int n);
    void Free();

    // Element at column x, row y (index y * N + x); no bounds check.
    double* GetResultBuf(int x, int y) { return m_pdData + static_cast<size_t>(y) * m_nSide + x; }
    int GetSide() const { return m_nSide; }
    int GetLog2() const { return m_nLog2; }

    // Forward: DCT of every row, then of every column, in place. Inverse: columns first, then rows, so
    // Dct(false) undoes Dct(true). False without a plane or when the side exceeds 2^TRANSFORM_MAX_DCT_LOG2.
    bool Dct(bool bForward);
    // Writes the 2-D DFT of the plane into rgVector (N x N values, row-major; element y * N + x holds frequency
    // x along rows and y along columns). The plane is unchanged. Unscaled. False without a plane.
    bool FFT(TRANSFORM_COMPLEX* rgVector) const;
    // Inverse 2-D DFT of rgVector (scaled by 1/N^2); the real parts replace the plane, rgVector is unchanged.
    // False without a plane or when the work array cannot be allocated.
    bool IFFT(const TRANSFORM_COMPLEX* rgVector);

private:
    double* m_pdData = nullptr; // N x N doubles, row-major; null when nothing is allocated
    int m_nSide = 0;            // N = 2^n
    int m_nLog2 = 0;            // n
};

// 1-D orthonormal DCT-II / DCT-III of 2^n doubles; src and dst may be the same array.
// False when n is outside 0..TRANSFORM_MAX_DCT_LOG2.
bool DCT(const double* pSrc, double* pDst, int n);
bool IDCT(const double* pSrc, double* pDst, int n);
// 1-D DFT X[k] = sum x[m] e^(-j 2 pi m k / N) (unscaled, natural order) and its inverse (scaled by 1/N) of 2^n
// complex values; src and dst may be the same array. False when n is outside 0..TRANSFORM_MAX_FFT_LOG2.
bool FFT_1D(const TRANSFORM_COMPLEX* pSrc, TRANSFORM_COMPLEX* pDst, int n);
bool IFFT_1D(const TRANSFORM_COMPLEX* pSrc, TRANSFORM_COMPLEX* pDst, int n);
