// The resize algorithm and its toolbox of resamplers, which other algorithms and dialogs call directly on a local
// object (on the worker, a helper or the main thread). Resamplers never change their source, (re)create their
// destination, resample all four 16-bit components alike and map destination pixels to source positions by the size
// ratio without half-pixel centring.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

class COVDoc;

class CImageSize : public CRowStripAlgorithm
{
public:
    // Stored byte for byte (48 bytes, little-endian) in history step 12 and in scheme files: append only.
    struct _PARAM_
    {
        uint16_t m_nSize;       // record size in bytes, 48
        uint8_t rgPad0[2];      // zero
        uint32_t m_nNewWidth;   // target width in pixels (of the canvas in document mode); set by the caller
        uint32_t m_nNewHeight;  // target height in pixels; set by the caller
        int32_t m_nMethod;      // 1 nearest, 2 fast bilinear, 3 bicubic, 4 advanced, 5 two-times; set by the caller
        COVDoc* m_pDoc;         // document to resize, null for image mode; 0 when stored, never read from storage
        int32_t m_bEnhance;     // advanced method: edge-detail enhancement after an enlargement, default 1
        int32_t m_nQuality;     // 0..100, spread of the advanced and area reductions, default 100 (constructor)
        int32_t m_nSharpen;     // 0..100, sharpening of the advanced and area reductions, default 0 (constructor)
        int32_t m_nReserved;    // 0
        int32_t m_nApplyType;   // scheme replay: 0 unset, 1 keep width, 2 height, 3 long side, 4 pixel count; 0
        uint8_t rgPad1[4];      // zero

        _PARAM_();
    };
    static_assert(sizeof(_PARAM_) == 48, "the stored record is 48 bytes");

    CImageSize();
    ~CImageSize() override;

    // pDst becomes pSrc resized to nWidth x nHeight. Only an enlargement on both axes takes the fast path (bilinear,
    // 8-bit weights, integer tables); every other size goes through BilinearResize. False for a null, empty or
    // shared image, a size below 1, or when memory runs out.
    bool FastBilinearResize(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight);
    // pDst becomes nWidth x nHeight, each pixel the mean of nine bilinear samples at +-0.5 destination pixels
    // (the 5x5 matrix sampler without sharpening). After each row i with i mod 40 = 10 it reports progress into
    // the sub-range and stops when the worker asks this job to abort (still true; later rows unspecified).
    bool BilinearResize(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight);

    // The 5x5 sampling weights for a sharpening of 0..100: a 3x3 box of (1 + k) / 9 with a ring summing to -k,
    // k = nSharpen / 60; they sum to 1.
    static void PrepareScaleMatrix(double rgMatrix[5][5], int nSharpen);
    // One destination pixel at (x, y) of a dW x dH destination: the weighted sum of 25 bilinear samples of pSrc at
    // ((k - 2) e + x) W / dW, ((i - 2) e + y) H / dH; edges repeat, nothing outside the image is read.
    static CPixel16 GetPixelByMatrix(const CHalvicImage16* pSrc, double x, double y, int nDstWidth, int nDstHeight,
                                     const double rgMatrix[5][5], double dSpread);

    bool ProcessRows(int nFrom, int nTo) override;
    // The resamplers report their own row progress into the sub-range, so finished strips report nothing more.
    void OnFinishTask(ALGORITHM_TASK* pTask) override;

    // One entry of the resamplers' tables (public for their row kernels): lower and upper pixel index and the 8-bit
    // weight of the upper one, 0 whenever both indices are equal.
    struct TAP
    {
        int32_t nLow, nHigh, nWeight;
    };

    _PARAM_ m_Param;
    int m_nSubProgStart = 0;  // progress sub-range of the resamplers; 0..0 reports nothing
    int m_nSubProgEnd = 0;

private:
    // What one strip run resamples; set before the run, read by the strips.
    struct JOB
    {
        int nKind = 0;
        const CHalvicImage16* pSrc = nullptr;
        CHalvicImage16* pDst = nullptr;
        // Fast path: one tap per destination column and per destination row. Matrix path: three taps per column
        // (all first taps, then all second, then all third) and three per row (row by row).
        const TAP* pColumns = nullptr;
        const TAP* pRows = nullptr;
        bool bWholeColumns = false;  // matrix path: every column tap reads one pixel (all weights 0)
        // Matrix path: destination columns [nHalvingFrom, nHalvingTo), an even count, whose taps are the source
        // columns 2x - 1, 2x, 2x + 1 (an exact halving); empty otherwise.
        int nHalvingFrom = 0, nHalvingTo = 0;
    };
    // Creates the destination and sets up m_job for one run; false when the destination cannot be made.
    bool PrepareJob(int nKind, const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight,
                    const TAP* pColumns, const TAP* pRows);
    bool ProcessFastRows(int nFrom, int nTo) const;
    bool ProcessMatrixRows(int nFrom, int nTo);

    JOB m_job;
};
