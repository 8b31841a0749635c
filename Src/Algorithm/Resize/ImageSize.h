// The resize algorithm and its toolbox of resamplers, which other algorithms and dialogs call directly on a local
// object (on the worker, a helper or the main thread). Resamplers never change their source, (re)create their
// destination, resample all four 16-bit components alike and map destination pixels to source positions by the size
// ratio without half-pixel centring.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

class CChannel8;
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

    // Methods of m_nMethod.
    static constexpr int METHOD_NEAREST = 1;
    static constexpr int METHOD_FAST_BILINEAR = 2;
    static constexpr int METHOD_BICUBIC = 3;
    static constexpr int METHOD_ADVANCED = 4;
    static constexpr int METHOD_X2 = 5;
    // Kernel coefficients every caller of BicubicResize passes.
    static constexpr float CUBIC_B = 0.8f;
    static constexpr float CUBIC_C = 0.3f;

    // Runs the record at m_pParam: with m_pDoc null, m_pSrcImage resized into m_pDstImage; otherwise every layer,
    // layer offset, the selection and the saved masks of the document scaled to the new canvas size. False, with
    // the destination and the document untouched, for a record under 16 bytes, a null or shared destination, a
    // size below 1, a method outside 1..5, or when any layer or the selection cannot be scaled.
    bool DoAlgorithm() override;
    // pDst becomes pSrc resized to nWidth x nHeight by m_Param.m_nMethod (method 5 ignores the size). False for a
    // method outside 1..5 and as the method's resampler. Virtual so that tests can make one call fail.
    virtual bool ResizeImage(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight);
    // pDst becomes the whole of pSrc resampled bilinearly to nWidth x nHeight (each side 2..40000). Virtual as above.
    virtual bool ResizeChannel(const CChannel8* pSrc, CChannel8* pDst, int nWidth, int nHeight);

    // Nearest neighbour: destination pixel (j, i) is source pixel (j W / w, i H / h), rounded down.
    bool NearResize(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight);
    // Separable cubic resize with the kernel of coefficients fB, fC: the vertical pass, then the same pass along the
    // rows (as on the transposed image). False for bad arguments or when memory runs out.
    bool BicubicResize(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight, float fB, float fC);
    // Same size: a copy. Reduction on both axes: the 5x5 matrix sampler with m_nSharpen and a spread narrowed by
    // m_nQuality while the width keeps more than half, else AverageScaleDown. One side kept and the other reduced:
    // BilinearResize. Enlargement on either axis: the source enlarged three times in bands of 100 rows, each band
    // resampled to its share of the destination rows and, with m_bEnhance, its edges steepened. The destination is
    // replaced only when every band succeeded.
    bool AdvancedResize(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight);
    // Area-averaging reduction (a box widened by up to a quarter destination pixel each side as m_nQuality falls
    // from 100 to 0), then sharpened by m_nSharpen. False unless the target is smaller on both axes.
    bool AverageScaleDown(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight);
    // Exactly twice the source on both axes (C2XEnlarge, its progress nested into the sub-range). False, pDst
    // untouched, for bad arguments or when memory runs out.
    bool X2Enlarge(const CHalvicImage16* pSrc, CHalvicImage16* pDst);

    // The vertical cubic pass: nSrcRows rows of nPixels pixels (nStride components apart) from pSrc into nDstRows
    // rows of pDst, same layout, with the kernel of coefficients fB, fC. False when memory runs out or a size is
    // below 1.
    bool CubicZoomOnHeight(uint16_t* pDst, const uint16_t* pSrc, int nPixels, int nStride, int nSrcRows,
                           int nDstRows, float fB = CUBIC_B, float fC = CUBIC_C);
    // Destination pixel (row j, column i) = source pixel (row i, column j) for i < nRows, j < nPixels; strides in
    // pixels.
    static void Transpose(CPixel16* pDst, int nDstStride, const CPixel16* pSrc, int nPixels, int nRows,
                          int nSrcStride);
    // Each component of nPixels pixels (nStep components apart, four each): pDst = (a p + b q) >> 8, signed, cut to
    // 16 bits. pDst may be p or q.
    static void BlendLine(uint16_t* pDst, const uint16_t* p, const uint16_t* q, int nPixels, int nStep, int a, int b);
    // Six times the Mitchell-Netravali cubic of coefficients fB, fC at |x / s|.
    static float Cubic(float x, float s, float fB = CUBIC_B, float fC = CUBIC_C);
    // Sharpened value of orig against its blur: brightening detail at strength s percent, darkening detail at half
    // that, clamped to 0..65535.
    static uint16_t GetSharpValue(uint16_t nBlur, uint16_t nOrig, int nStrength);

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
    // The fast bilinear path's table of one axis, nSrc pixels enlarged to nDst: destination pixel j is blended from
    // source pixels nLow and nHigh around j nSrc / nDst. Its pixel (x, y) is, component by component, the row taps'
    // blend of the column taps' blends of rows nLow and nHigh, each blend a + (w (b - a) >> 8) cut to 16 bits, so a
    // caller can make rows of the enlargement itself.
    static std::vector<TAP> FastBilinearTaps(int nDst, int nSrc);

    _PARAM_ m_Param;
    int m_nSubProgStart = 0;  // progress sub-range of the resamplers; 0..0 reports nothing
    int m_nSubProgEnd = 0;

    // The recipes of one cubic pass (every destination row's blends and final combination), made once before its
    // strips run; defined with the bicubic resampler.
    struct CUBIC_PASS;
    // One destination column (or row) of the area reduction: source pixels nFirst..nLast with weight 1, except
    // dFirstWeight for nFirst and dLastWeight for nLast (dFirstWeight alone when both are the same pixel), and the
    // sum of the weights.
    struct AREA_TAP
    {
        int32_t nFirst, nLast;
        double dFirstWeight, dLastWeight, dWeightSum;
    };

private:
    // Kinds of strip run.
    enum : int
    {
        JOB_FAST = 1,
        JOB_MATRIX,
        JOB_FULL_MATRIX,
        JOB_NEAREST,
        JOB_CUBIC,
        JOB_AREA,
    };
    // The resamplers' shared check: a source with pixels, a destination that is another object, sizes of 1 and up.
    static bool ValidArguments(const CHalvicImage16* pSrc, const CHalvicImage16* pDst, int nWidth, int nHeight);

    // The 5x5 matrix sampler over the whole destination with any weights and spread; BilinearResize's weights and
    // spread take its exact integer paths.
    bool MatrixResize(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight,
                      const double rgMatrix[5][5], double dSpread);
    // The area reduction's taps of one axis, nSrc pixels to nDst, widened by dWiden destination pixels each side;
    // true when every weight is 1 (integer sums suffice).
    static bool BuildAreaTaps(int nSrc, int nDst, double dWiden, std::vector<AREA_TAP>& taps);
    // The enlargement of AdvancedResize (ImageSizeBands.cpp).
    bool EnlargeInBands(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight);
    // Document mode of DoAlgorithm.
    bool ResizeDocument(COVDoc* pDoc);
    // Reports m_nSubProgStart + k (m_nSubProgEnd - m_nSubProgStart) / n.
    void ReportSubProgress(int64_t k, int64_t n);

    // What one strip run resamples; set before the run, read by the strips.
    struct JOB
    {
        int nKind = 0;
        // Raw planes of the cubic passes: the distance between rows of each (in components), source and destination
        // pixels a row.
        const uint16_t* pSrcBits = nullptr;
        uint16_t* pDstBits = nullptr;
        int nSrcStride = 0, nDstStride = 0, nPixels = 0, nDstPixels = 0;
        // Cubic passes: the recipes of the destination rows and, when both passes run, of the destination columns.
        const CUBIC_PASS* pRowPass = nullptr;
        const CUBIC_PASS* pColumnPass = nullptr;
        // Area reduction: one tap per destination column and per destination row, whether all weights of each are 1,
        // and the planes.
        const AREA_TAP* pAreaColumnTaps = nullptr;
        const AREA_TAP* pAreaRowTaps = nullptr;
        bool bWholeColumnWeights = false, bWholeRowWeights = false;
        // Whether the columns, and the rows, are an exact halving (pairs of pixels, see AreaHalving).
        bool bHalvingColumns = false, bHalvingRows = false;
        const CHalvicImage16* pAreaSrc = nullptr;
        CHalvicImage16* pAreaDst = nullptr;
        // Matrix sampler with any weights: five taps per column (all first taps, then all second, ...) and five per
        // row (row by row), and the weights.
        const double (*pMatrix)[5] = nullptr;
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
    bool ProcessFullMatrixRows(int nFrom, int nTo);
    bool ProcessNearestRows(int nFrom, int nTo);
    bool ProcessCubicRows(int nFrom, int nTo) const;
    bool ProcessAreaRows(int nFrom, int nTo);

    JOB m_job;
};
