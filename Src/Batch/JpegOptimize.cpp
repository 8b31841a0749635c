// The run: limit the size, pre-blur, measure (and optionally denoise) the luminance blocks to derive the adaptive
// table, one trial encoding (two with the adaptive table, the smaller wins), then the size policy and the write.
#include "Src/Batch/JpegOptimize.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/MatrixCalc/IntegerDct.h"
#include "Src/Algorithm/PatternProcess.h"
#include "Src/Algorithm/Resize/ImageSize.h"

// Turns an 8-bit picture into a JPEG that can be held to a picture size and a file length.
// DoAlgorithm copies the parameter block, then passes the picture along in pDst, which the steps
// rewrite in place. The order matters: DynamicQuant fills m_rgOptTable before a trial encodes with
// it, and TestJpegSave sets m_nTrialSize and m_bStdTable, from which the size searches start. The
// searches in turn leave the quality or the picture that FinalSave writes. The winning trial's
// bytes wait in m_pFileBytes, so an unchanged result need not be encoded twice.
const uint32_t std_luminance_quant_tbl[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  //
    12, 12, 14, 19, 26,  58,  60,  55,  //
    14, 13, 16, 24, 40,  57,  69,  56,  //
    14, 17, 22, 29, 51,  87,  80,  62,  //
    18, 22, 37, 56, 68,  109, 103, 77,  //
    24, 35, 55, 64, 81,  104, 113, 92,  //
    49, 64, 78, 87, 103, 121, 120, 101, //
    72, 92, 95, 98, 112, 100, 103, 99,  //
};

namespace
{
constexpr int JPEG_DPI = 72;
// Weight of the advanced reduction used for every resize of the optimiser.
constexpr int RESIZE_WEIGHT = 75;
// Pre-blur kernel, divisor and anchor.
constexpr int32_t BLUR_KERNEL[25] = {
    1, 2, 2, 2, 1, //
    2, 4, 4, 4, 2, //
    2, 4, 8, 4, 2, //
    2, 4, 4, 4, 2, //
    1, 2, 2, 2, 1, //
};
// The sum of the kernel entries (8 + 16 + 20 + 16 + 8), so a flat area keeps its level; a changed
// kernel needs a new divisor.
constexpr int32_t BLUR_DIVISOR = 68;
// A chroma second difference above this counts a point as fine colour detail.
constexpr int CHROMA_DETAIL = 20;

// Scale-matrix strength of a reduction to nNewWidth from nOldWidth.
int ResizeStrength(int nNewWidth, int nOldWidth)
{
    // Both branches meet at half width, where the formula below also gives 30. A reduction from
    // 1000 to 750 gives 5 + 50 * 0.25 = 17.5, cut to 17.
    if (nNewWidth * 2 < nOldWidth)
        return 30;
    return static_cast<int>(5 + 50 * (1.0 - static_cast<double>(nNewWidth) / nOldWidth));
}

uint8_t& Byte(CPixel8& p, int n)
{
    return reinterpret_cast<uint8_t*>(&p)[n];
}

uint8_t Byte(const CPixel8& p, int n)
{
    return reinterpret_cast<const uint8_t*>(&p)[n];
}

// |b - (a + c) / 2| for the bytes n of three pixels.
int SecondDifference(const CPixel8& a, const CPixel8& b, const CPixel8& c, int n)
{
    // A steady ramp gives about 0 and a lone peak a large value: 100, 140, 101 gives 140 - 201 / 2
    // = 40.
    return std::abs(int(Byte(b, n)) - (int(Byte(a, n)) + int(Byte(c, n))) / 2);
}
} // namespace

CJpegOptimize::CJpegOptimize()
{
    std::memcpy(m_rgOptTable, std_luminance_quant_tbl, sizeof(m_rgOptTable));
}

CJpegOptimize::~CJpegOptimize() = default;

bool CJpegOptimize::DoAlgorithm()
{
    if (m_pParam == nullptr)
        return false;
    // The run changes its own copy (clamped quality, resolved colour mode), so the block behind
    // m_pParam stays as it was handed in. The image pointers are copied as pointers and must stay
    // valid for the whole run.
    std::memcpy(static_cast<void*>(&m_Param), m_pParam, sizeof(m_Param));
    m_nChosenQuality = 0;
    // The kept trial bytes belong to this run only.
    m_pFileBytes.reset();
    // Its destructor runs at every return below, so the encoded bytes are freed after a failure or
    // an abort too.
    struct DROP_KEPT
    {
        std::unique_ptr<uint8_t[]>& p;
        ~DROP_KEPT() { p.reset(); }
    } dropKept{m_pFileBytes};
    const CHalvicImage8* pSrc = m_Param.pSrc;
    // Source and target must differ: the steps rewrite pDst, while pSrc is read again after
    // CheckSize by the colour test and by ImageSizeControl.
    if (pSrc == nullptr || pSrc->m_pBits == nullptr || m_Param.pDst == nullptr || m_Param.pDst == pSrc)
        return false;
    // Ends a path that fills the whole field.
    m_Param.szPath[JPEG_PATH_LEN - 1] = 0;
    m_Param.nQuality = std::clamp(m_Param.nQuality, 1, 100);
    m_Param.nBlur = std::clamp(m_Param.nBlur, 0, 100);
    const bool bSizePolicy = m_Param.nPolicy == JPEG_POLICY_SHRINK || m_Param.nPolicy == JPEG_POLICY_QUALITY;
    // No file can be 0 KiB: such a target is refused rather than searched for ever.
    if (bSizePolicy && m_Param.nTargetKB <= 0)
        return false;

    if (!CheckSize())
        return false;
    // Has to be settled before the first trial, because EncoderQuality tests for exactly 1. The
    // unreduced source is judged, not the resized picture.
    if (m_Param.bHighQualityColor == JPEG_HQ_COLOR_AUTO)
        m_Param.bHighQualityColor = NeedHighQualityColor(*pSrc) ? 1 : 0;
    SetProgress(10);
    if (!Blur())
        return false;
    SetProgress(20);
    if (AssertAbort())
    {
        SetProgress(100);
        // An abort counts as a finished run: the result is true although no file was written.
        return true;
    }
    if (m_Param.bAdaptiveTable || m_Param.bOptimizeMore)
    {
        // DynamicQuant works on the luminance byte, so the picture is YUV just for that call and
        // must be RGB again before it is encoded.
        m_Param.pDst->ToYUV();
        DynamicQuant();
        m_Param.pDst->ToRGB();
    }
    SetProgress(60);
    if (AssertAbort())
        return true;

    if ((m_Param.nFlags & (JPEG_FLAG_ENCODE | JPEG_FLAG_MEASURE)) != 0)
    {
        // Decoded trials overwrite the work image, so the picture to write is kept in a copy; without decoding the
        // work image stays that picture.
        CHalvicImage8 copy;
        if (m_bDecodeTrials && !copy.DuplicateFrom(m_Param.pDst))
            return false;
        CHalvicImage8& trial = m_bDecodeTrials ? copy : *m_Param.pDst;
        if (!TestJpegSave())
            return false;
        if (AssertAbort())
            return true;
        // KiB to bytes: 200 gives 204800. A trial of exactly the target size still fits.
        const uint64_t nTarget = uint64_t(std::max(0, m_Param.nTargetKB)) * 1024;
        if (m_Param.nPolicy != JPEG_POLICY_NONE && m_nTrialSize > nTarget)
        {
            if (bSizePolicy)
            {
                // The search writes another quality or another picture than the kept trial's.
                m_pFileBytes.reset();
                const bool bFits = m_Param.nPolicy == JPEG_POLICY_QUALITY ? QualiySizeControl(trial)
                                                                          : ImageSizeControl(trial);
                if (!bFits)
                    return false;
                if (AssertAbort())
                    return true;
                if (!FinalSave(trial))
                    return false;
            }
            // Another policy value with an oversized trial writes nothing.
        }
        else if (!FinalSave(trial))
            return false;
    }
    SetProgress(100);
    return true;
}

// ==================================================================== the rules

void CJpegOptimize::LimitedSize(int nKind, int nLimit, int w, int h, int& rWidth, int& rHeight)
{
    rWidth = w;
    rHeight = h;
    if (nLimit <= 0 || w <= 0 || h <= 0)
        return;
    // The products below are taken in 64 bits: 60000 * 40000 would overflow an int.
    const int64_t L = nLimit;
    switch (nKind)
    {
    // Limits the width and lets the height follow: 1200 x 900 with limit 800 becomes 800 x 600.
    // Smaller pictures pass unchanged, here as in the other kinds.
    case 1:
        if (w > nLimit)
            rWidth = nLimit, rHeight = static_cast<int>(L * h / w);
        break;
    case 2:
        if (h > nLimit)
            rWidth = static_cast<int>(L * w / h), rHeight = nLimit;
        break;
    // Limits the longer side; a square takes the else branch, where both sides become the limit.
    case 3:
        if (std::max(w, h) > nLimit)
        {
            if (w > h)
                rWidth = nLimit, rHeight = static_cast<int>(L * h / w);
            else
                rWidth = static_cast<int>(L * w / h), rHeight = nLimit;
        }
        break;
    case 4:
        if (int64_t(w) * h > L)
        {
            // The pixel count falls with the square of the factor, hence the root: 4000 x 1000
            // with a limit of 1000000 gives f = 0.5 and 2000 x 500, before the minimum side
            // applies. Where that minimum takes effect, the result can stay above the limit.
            const double f = std::sqrt(static_cast<double>(L) / (double(w) * h));
            // The minimum side never enlarges a side that is already smaller.
            rWidth = std::max(static_cast<int>(w * f), std::min(w, PIXEL_LIMIT_MIN_SIDE));
            rHeight = std::max(static_cast<int>(h * f), std::min(h, PIXEL_LIMIT_MIN_SIDE));
        }
        break;
    default:
        break;
    }
    // A very thin picture keeps at least one pixel across.
    rWidth = std::max(rWidth, 1);
    rHeight = std::max(rHeight, 1);
}

bool CJpegOptimize::NeedHighQualityColor(const CHalvicImage8& image)
{
    const int w = static_cast<int>(image.m_nWidth), h = static_cast<int>(image.m_nHeight);
    CHalvicImage8 yuv;
    if (!yuv.DuplicateFrom(&image))
        return false;
    // Pictures with a side under 4 offer too few points to judge and are answered with true,
    // without measuring.
    if (w < 4 || h < 4)
        return true;
    yuv.ToYUV();
    uint64_t nCount = 0;
    // Every second row and column is sampled; the bound h - 2 keeps row y + 2 inside the picture,
    // as w - 2 does for x + 2.
    for (int y = 0; y < h - 2; y += 2)
    {
        const CPixel8* p0 = yuv.GetBuffer(0, y);
        const CPixel8* p1 = yuv.GetBuffer(0, y + 1);
        const CPixel8* p2 = yuv.GetBuffer(0, y + 2);
        for (int x = 0; x < w - 2; x += 2)
        {
            int nMax = 0;
            // Bytes 1 and 0 are the chroma channels of a YUV pixel. A point counts once, by the
            // largest of its four differences across and down.
            for (int n : {1, 0})
            {
                nMax = std::max(nMax, SecondDifference(p0[x], p0[x + 1], p0[x + 2], n));
                nMax = std::max(nMax, SecondDifference(p0[x], p1[x], p2[x], n));
            }
            if (nMax > CHROMA_DETAIL)
                ++nCount;
        }
    }
    // About one sampled point in 500 must show detail: 4000 x 3000 needs more than 6010 of some
    // three million. The added 10 keeps a few stray points in a small picture from deciding.
    return nCount > uint64_t(w) * uint64_t(h) / 2000 + 10;
}

void CJpegOptimize::QuantBlock(int16_t* pCoefficients)
{
    // The block's first coefficient sets the strength: none at D = 128, rising towards both ends,
    // more steeply above. The coefficient itself is left alone, so the block keeps its mean level.
    const int D = pCoefficients[0] / 8;
    const double b = D > 128 ? (D - 128) / 128.0 : (128 - D) / 256.0;
    const double t = b * b * b;
    for (int i = 1; i < 64; ++i)
    {
        const int c = pCoefficients[i];
        // Pulls each coefficient towards zero by an amount that grows with its zigzag position,
        // and stops at zero. For D = 224, b is 0.75 and t about 0.42; at i = 16 the cut is 6, so
        // -10 becomes -4.
        const int m = std::max(0, std::abs(c) - static_cast<int>(4 * std::sqrt(static_cast<double>(i)) * t));
        pCoefficients[i] = static_cast<int16_t>(c < 0 ? -m : m);
    }
}

void CJpegOptimize::GetOptQTable(const uint32_t* pAverages, uint32_t* pTable)
{
    uint32_t nLargest = 0;
    for (int i = 1; i < 64; ++i)
        nLargest = std::max(nLargest, pAverages[i]);
    // The encoder takes the table in natural order; the averages are kept by zigzag position.
    pTable[0] = std_luminance_quant_tbl[0];
    for (int n = 1; n < 64; ++n)
    {
        const uint32_t nAverage = pAverages[DCT_ZIGZAG[n]];
        // Nothing was measured at this frequency: it gets the coarsest step, and the division
        // below is avoided.
        if (nAverage == 0)
        {
            pTable[n] = 255;
            continue;
        }
        const double d = std::sqrt(double((n % 8) * (n % 8) + (n / 8) * (n / 8)));
        // The weaker a frequency is against the strongest one, the coarser its step; d, the
        // distance from the block's corner, tempers this for high frequencies. For n = 9 with an
        // average half the largest: 12 * 2 / 1.414 = 16.97, stored as 17.
        const double x = std_luminance_quant_tbl[n] * double(nLargest) / (d * nAverage);
        // Capped at 255, the largest step of an 8-bit table, before the conversion to an integer;
        // a step of 0 would be invalid.
        pTable[n] = std::max<uint32_t>(1, static_cast<uint32_t>(std::min(x, 255.0) + 0.5));
    }
}

// ==================================================================== the steps

bool CJpegOptimize::ResizeSource(const CHalvicImage16& source, int nWidth, int nHeight, CHalvicImage8& out) const
{
    CImageSize resize;
    resize.m_Param.m_nQuality = RESIZE_WEIGHT;
    resize.m_Param.m_nSharpen = ResizeStrength(nWidth, static_cast<int>(source.m_nWidth));
    CHalvicImage16 resized;
    // The conversion runs after a successful resize; if the resize fails, out is not touched.
    return resize.AdvancedResize(&source, &resized, nWidth, nHeight) &&
           resized.To8BitWithDither(&out, COLOR_SPACE_SRGB);
}

bool CJpegOptimize::CheckSize()
{
    const CHalvicImage8& src = *m_Param.pSrc;
    const int w = static_cast<int>(src.m_nWidth), h = static_cast<int>(src.m_nHeight);
    int nWidth = w, nHeight = h;
    LimitedSize(m_Param.nSizeType, m_Param.nSizeValue, w, h, nWidth, nHeight);
    // An unchanged size is copied directly, which spares the picture the 16-bit round trip and its
    // dither.
    if (nWidth == w && nHeight == h)
        return m_Param.pDst->DuplicateFrom(&src);
    CHalvicImage16 source;
    return source.From8Bit(&src, COLOR_SPACE_SRGB) && ResizeSource(source, nWidth, nHeight, *m_Param.pDst);
}

bool CJpegOptimize::Blur()
{
    const int p = m_Param.nBlur;
    if (p == 0)
        return true;
    CHalvicImage8& work = *m_Param.pDst;
    CHalvicImage8 blurred;
    CPatternProcess pattern;
    if (!blurred.Create(work.m_nWidth, work.m_nHeight) || !pattern.SetPattern(BLUR_KERNEL, BLUR_DIVISOR, 5, 5, 2, 2) ||
        !pattern.Apply(&work, &blurred, 0, -1))
        return false;
    const int w = static_cast<int>(work.m_nWidth), h = static_cast<int>(work.m_nHeight);
    // The outermost row and column on each side stay unblurred.
    for (int y = 1; y < h - 1; ++y)
    {
        CPixel8* pRow = work.GetBuffer(0, y);
        const CPixel8* pBlur = blurred.GetBuffer(0, y);
        // Mixes p percent of the blurred value into each of the three bytes: 200 with a blurred
        // 100 at p = 30 gives (200 * 70 + 100 * 30) / 100 = 170.
        for (int x = 1; x < w - 1; ++x)
            for (int n = 0; n < 3; ++n)
                Byte(pRow[x], n) = static_cast<uint8_t>((Byte(pRow[x], n) * (100 - p) + Byte(pBlur[x], n) * p) / 100);
    }
    return true;
}

void CJpegOptimize::DynamicQuant()
{
    CHalvicImage8& work = *m_Param.pDst;
    // Whole blocks only: at a width of 1003 there are 125 blocks, and the last 3 columns are
    // neither measured nor denoised.
    const int nBlocksX = static_cast<int>(work.m_nWidth) / 8, nBlocksY = static_cast<int>(work.m_nHeight) / 8;
    uint64_t rgSum[64] = {};
    int rgLuma[64];
    int16_t rgCoefficients[64];
    for (int by = 0; by < nBlocksY; ++by)
    {
        for (int bx = 0; bx < nBlocksX; ++bx)
        {
            // Luminance lies in byte 2 of the YUV pixels.
            for (int r = 0; r < 8; ++r)
            {
                const CPixel8* pRow = work.GetBuffer(bx * 8, by * 8 + r);
                for (int c = 0; c < 8; ++c)
                    rgLuma[r * 8 + c] = Byte(pRow[c], 2);
            }
            CDct(rgLuma, rgCoefficients, 8);
            // Denoising comes before the summing, so the table is derived from the coefficients
            // that remain in the picture.
            if (m_Param.bOptimizeMore)
            {
                QuantBlock(rgCoefficients);
                idct(rgCoefficients, rgLuma, 8);
                for (int r = 0; r < 8; ++r)
                {
                    CPixel8* pRow = work.GetBuffer(bx * 8, by * 8 + r);
                    // The changed coefficients can lead to values outside the byte range, which
                    // would wrap around without the clamp.
                    for (int c = 0; c < 8; ++c)
                        Byte(pRow[c], 2) = static_cast<uint8_t>(std::clamp(rgLuma[r * 8 + c], 0, 255));
                }
            }
            for (int i = 1; i < 64; ++i)
                rgSum[i] += static_cast<uint64_t>(std::abs(int(rgCoefficients[i])));
        }
        SetProgress(20 + (by + 1) * 20 / nBlocksY);
    }
    SetProgress(40);
    uint32_t rgAverage[64] = {};
    const uint64_t nBlocks = uint64_t(nBlocksX) * uint64_t(nBlocksY);
    // A picture under 8 pixels on one side has no block; the test on nBlocks prevents a division
    // by zero.
    for (int i = 1; i < 64 && nBlocks > 0; ++i)
        rgAverage[i] = static_cast<uint32_t>(rgSum[i] / nBlocks);
    GetOptQTable(rgAverage, m_rgOptTable);
}

int CJpegOptimize::EncoderQuality(int nQuality) const
{
    // Carries the colour choice to the codec inside the quality number: 85 becomes 185.
    // KeepFileBytes stores this combined number, so WriteFile's comparison covers the colour
    // choice too.
    return m_Param.bHighQualityColor == 1 && nQuality != 0 ? nQuality + 100 : nQuality;
}

uint32_t CJpegOptimize::EncodeInMemory(const CHalvicImage8& image, int nQuality, bool bAdaptive, uint8_t** ppBytes)
{
    CImageCodec codec;
    if (bAdaptive)
        codec.SetQTable(m_rgOptTable);
    unsigned nLength = 0;
    if (!codec.SaveJpegFileMem(ppBytes, &nLength, &image, nQuality))
        return 0;
    return nLength;
}

bool CJpegOptimize::WriteFile(const CHalvicImage8& image, int nQuality, bool bAdaptive)
{
    // The picture itself is not compared. Whoever changes it after the trial must drop the kept
    // bytes first, as DoAlgorithm does before a size search; otherwise the old picture would be
    // written.
    if (m_pFileBytes && nQuality == m_nFileBytesQuality && bAdaptive == m_bFileBytesAdaptive)
        return CImageCodec::WriteJpegBytes(m_Param.szPath, m_pFileBytes.get(), m_nFileBytes);
    CImageCodec codec;
    if (bAdaptive)
        codec.SetQTable(m_rgOptTable);
    return codec.SaveJpegFile(m_Param.szPath, &image, nQuality, JPEG_DPI);
}

uint32_t CJpegOptimize::EncodeTrial(const CHalvicImage8& image, int nQuality, bool bAdaptive,
                                    std::unique_ptr<uint8_t[]>& pBytes)
{
    uint8_t* p = nullptr;
    const uint32_t nSize = EncodeInMemory(image, EncoderQuality(nQuality), bAdaptive, &p);
    // Taken over before the size is looked at, so a buffer left by a failed encoding is freed as
    // well.
    pBytes.reset(p);
    return nSize;
}

uint32_t CJpegOptimize::TestSave(const CHalvicImage8& src, CHalvicImage8& dst, int nQuality, bool bAdaptive,
                                 std::unique_ptr<uint8_t[]>* pBytes)
{
    std::unique_ptr<uint8_t[]> pOwn;
    const uint32_t nSize = EncodeTrial(src, nQuality, bAdaptive, pOwn);
    // Decoding starts after the encoding is complete, so src and dst may be the same image, as in
    // TestJpegSave. A result of 0 means failure, and pBytes is then left as it was.
    if (nSize == 0 || (m_bDecodeTrials && !CImageCodec::DecodeJpegMem(pOwn.get(), nSize, &dst)))
        return 0;
    if (pBytes)
        *pBytes = std::move(pOwn);
    return nSize;
}

void CJpegOptimize::KeepFileBytes(std::unique_ptr<uint8_t[]> pBytes, uint32_t nSize, int nQuality, bool bAdaptive)
{
    // At quality 1 the in-memory encoding differs from the file's (CImageCodec::WriteJpegBytes): nothing is kept.
    const int nEncoderQuality = EncoderQuality(nQuality);
    // The remainder catches both forms of quality 1: 1 itself and 101 with high-quality colour.
    if (!pBytes || nSize == 0 || nEncoderQuality % 100 == 1)
    {
        m_pFileBytes.reset();
        return;
    }
    m_pFileBytes = std::move(pBytes);
    m_nFileBytes = nSize;
    m_nFileBytesQuality = nEncoderQuality;
    m_bFileBytesAdaptive = bAdaptive;
}

bool CJpegOptimize::TestJpegSave()
{
    CHalvicImage8& work = *m_Param.pDst;
    const int q = m_Param.nQuality;
    if (!m_Param.bAdaptiveTable)
    {
        std::unique_ptr<uint8_t[]> pBytes;
        m_nTrialSize = TestSave(work, work, q, false, &pBytes);
        m_bStdTable = 1;
        KeepFileBytes(std::move(pBytes), m_nTrialSize, q, false);
        return m_nTrialSize != 0;
    }
    // Two separate targets, because work must stay undecoded as the source of the second trial.
    CHalvicImage8 standard, adaptive;
    std::unique_ptr<uint8_t[]> pStandard, pAdaptive;
    const uint32_t nStandard = TestSave(work, standard, q, false, &pStandard);
    m_nTrialSize = nStandard;
    if (nStandard == 0)
        return false;
    // True with just the standard trial done; DoAlgorithm tests for the abort again before it uses
    // the result.
    if (AssertAbort())
        return true;
    const uint32_t nAdaptive = TestSave(work, adaptive, q, true, &pAdaptive);
    if (nAdaptive == 0)
        return false;
    // A tie goes to the standard table.
    const bool bAdaptiveWins = nAdaptive < nStandard;
    m_nTrialSize = bAdaptiveWins ? nAdaptive : nStandard;
    m_bStdTable = bAdaptiveWins ? 0 : 1;
    KeepFileBytes(bAdaptiveWins ? std::move(pAdaptive) : std::move(pStandard), m_nTrialSize, q, bAdaptiveWins);
    // Without decoding both targets are still empty, so work must not be replaced by one of them.
    return !m_bDecodeTrials || work.DuplicateFrom(bAdaptiveWins ? &adaptive : &standard);
}

bool CJpegOptimize::QualiySizeControl(CHalvicImage8& image)
{
    const uint64_t nTarget = uint64_t(m_Param.nTargetKB) * 1024;
    // The search stays with the table that won the first trial.
    const bool bAdaptive = m_Param.bAdaptiveTable && !m_bStdTable;
    // A bisection: hi is a quality known to be too large, at first the requested one, whose trial
    // exceeded the target; lo is the last that fitted. If 50 is the highest fitting quality under
    // 80, the trials are 40, 60, 50, 55, 52, 51 and 50 again, which ends the search.
    int hi = m_Param.nQuality, lo = 0, best = 1;
    // The bytes of the best fitting trial: decoding them gives what encoding once more at its quality would.
    std::unique_ptr<uint8_t[]> pBest;
    uint32_t nBest = 0;
    for (;;)
    {
        const int q = (hi + lo) / 2;
        // The encoder reads quality 0 as 100: the search never goes below 1, its floor.
        if (q < 1)
            break;
        std::unique_ptr<uint8_t[]> pBytes;
        const uint32_t nSize = EncodeTrial(image, q, bAdaptive, pBytes);
        if (nSize == 0)
            return false;
        if (nSize > nTarget)
            hi = q;
        else
        {
            if (q >= best)
            {
                best = q;
                pBest = std::move(pBytes);
                nBest = nSize;
            }
            // The next quality up is already known to be too large, so nothing better is left
            // between.
            if (q >= hi - 1)
                break;
            lo = q;
        }
        // Progress follows the open interval: a width of 40 gives 60 / 5 + 80 = 92.
        SetProgress((100 - (hi - lo)) / 5 + 80);
    }
    if (pBest)
    {
        if (m_bDecodeTrials && !CImageCodec::DecodeJpegMem(pBest.get(), nBest, m_Param.pDst))
            return false;
        m_nTrialSize = nBest;
    }
    else
    {
        // Nothing fitted: the floor, encoded once.
        m_nTrialSize = TestSave(image, *m_Param.pDst, best, bAdaptive);
        if (m_nTrialSize == 0)
            return false;
    }
    // From here on FinalSave uses this instead of the requested quality. It is 1 when nothing
    // fitted, and the file is then written although it exceeds the target.
    m_nChosenQuality = best;
    SetProgress(100);
    return true;
}

bool CJpegOptimize::ImageSizeControl(CHalvicImage8& image)
{
    // Aims a tenth below the target: 200 KiB gives 184320 bytes.
    const uint64_t nLimit = static_cast<uint64_t>(double(m_Param.nTargetKB) * 1024 * 0.9);
    CHalvicImage16 source;
    if (!source.From8Bit(m_Param.pSrc, COLOR_SPACE_SRGB))
        return false;
    CHalvicImage8& work = *m_Param.pDst;
    // Bounded: a target no picture of a useful size meets ends the search with a failure instead of looping.
    for (int nRound = 0; nRound < SHRINK_MAX_ROUNDS; ++nRound)
    {
        // File length goes roughly with the pixel count, so the sides scale by the root: a trial
        // of 737280 bytes against 184320 gives 0.5. The cap of 0.9 makes a round shrink noticeably
        // even when the trial is close to the limit.
        const double f = std::min(0.9, std::sqrt(double(nLimit) / double(m_nTrialSize)));
        // work has the size of the last round, so the factors add up over the rounds, while the
        // pixels are resized afresh from the full source each time.
        const int nWidth = static_cast<int>(work.m_nWidth * f + 0.5);
        const int nHeight = static_cast<int>(work.m_nHeight * f + 0.5);
        if (std::min(nWidth, nHeight) < SHRINK_MIN_SIDE)
            return false;
        if (!ResizeSource(source, nWidth, nHeight, image))
            return false;
        const uint32_t nSize = TestSave(image, work, m_Param.nQuality, false);
        if (nSize == 0)
            return false;
        // Compared before m_nTrialSize takes the new size; a round that brought no smaller file
        // ends the search in failure below.
        const bool bFalling = nSize < m_nTrialSize;
        m_nTrialSize = nSize;
        if (nSize < nLimit)
        {
            // The rounds encode with the standard table, so FinalSave must write with it too, even
            // if the adaptive one won the first trial.
            m_bStdTable = 1;
            SetProgress(100);
            return true;
        }
        // An abort ends the search; the run then writes nothing.
        if (AssertAbort())
            return true;
        if (!bFalling)
            return false;
    }
    return false;
}

bool CJpegOptimize::FinalSave(const CHalvicImage8& image)
{
    // Nothing to write is a success. Measuring takes precedence when both flags are set.
    if ((m_Param.nFlags & JPEG_FLAG_MEASURE) != 0 || (m_Param.nFlags & JPEG_FLAG_ENCODE) == 0 ||
        m_Param.szPath[0] == 0)
        return true;
    // m_nChosenQuality is 0 unless the quality search ran in this run.
    const int q = m_nChosenQuality > 0 ? m_nChosenQuality : m_Param.nQuality;
    return WriteFile(image, EncoderQuality(q), m_Param.bAdaptiveTable && !m_bStdTable);
}
