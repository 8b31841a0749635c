// libjpeg (turbo) behind the kit's JPEG calls. Errors leave through longjmp to the call that set it, so every
// function keeps its C++ objects outside the jumped-over range and cleans up the library state itself.
#include "Lib/ImageCore/Kit/KitJpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <jpeglib.h>
#include <jerror.h>
// The decompressor's inverse-DCT table, where the DC-only transform is installed.
#include <jpegint.h>

namespace
{
// A corrupt stream can raise a warning per block; past this many the picture is refused instead of ground through.
constexpr long MAX_WARNINGS = 1000;
// Progressive streams may hold any number of scans, each a full pass over the coefficients; real files use ~10.
constexpr int MAX_SCANS = 500;
// A Huffman-coded picture spends at least one bit on each block's DC; 1024 pixels a byte leaves room for every
// real file while a few bytes cannot claim a giant picture.
constexpr uint64_t MAX_PIXELS_PER_BYTE = 1024;
constexpr int DCT_BLOCK = 8;
constexpr uint8_t MARKER_SOS = 0xDA;
constexpr int SAMPLE_CENTRE = 128;
constexpr double CM_PER_INCH = 2.54;
constexpr int DENSITY_DOTS_PER_INCH = 1;
constexpr int DENSITY_DOTS_PER_CM = 2;

struct JpegError
{
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool bTruncated;
};

void OnErrorExit(j_common_ptr pInfo)
{
    JpegError* pErr = reinterpret_cast<JpegError*>(pInfo->err);
    longjmp(pErr->jump, 1);
}

// Warnings (level -1) are counted; a premature end of the stream marks the picture as truncated. Traces are dropped.
void OnEmitMessage(j_common_ptr pInfo, int nLevel)
{
    JpegError* pErr = reinterpret_cast<JpegError*>(pInfo->err);
    if (nLevel >= 0)
        return;
    // A truncated stream is refused, so the decode stops where the data ends instead of filling the rest of the
    // declared picture (a small damaged file may declare tens of megapixels).
    if (pErr->mgr.msg_code == JWRN_JPEG_EOF)
    {
        pErr->bTruncated = true;
        longjmp(pErr->jump, 1);
    }
    if (++pErr->mgr.num_warnings > MAX_WARNINGS)
        longjmp(pErr->jump, 1);
}

void OnOutputMessage(j_common_ptr)
{
}

// Sets up err for one library call; the result goes into the library struct's err field.
jpeg_error_mgr* InitError(JpegError& err)
{
    jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnErrorExit;
    err.mgr.emit_message = OnEmitMessage;
    err.mgr.output_message = OnOutputMessage;
    err.bTruncated = false;
    return &err.mgr;
}

void OnProgress(j_common_ptr pInfo)
{
    if (!pInfo->is_decompressor)
        return;
    j_decompress_ptr pDec = reinterpret_cast<j_decompress_ptr>(pInfo);
    if (pDec->input_scan_number > MAX_SCANS)
        longjmp(reinterpret_cast<JpegError*>(pInfo->err)->jump, 1);
}

// The picture size the header claims against the target's size limits and, for Huffman-coded streams, against the
// bytes there are to hold it.
bool IsSizePlausible(const jpeg_decompress_struct& info, size_t nSize, uint32_t nMaxSide)
{
    const uint64_t nPixels = uint64_t(info.image_width) * info.image_height;
    return CKitImage::IsSizeAllowed(info.image_width, info.image_height) && info.image_width <= nMaxSide &&
           info.image_height <= nMaxSide &&
           (info.arith_code || nPixels <= uint64_t(nSize) * MAX_PIXELS_PER_BYTE);
}

// Start-of-scan markers in the bytes. Entropy-coded data stuffs every 0xFF with 0x00, so each FF DA pair is a
// marker; markers inside embedded pictures (EXIF thumbnails) are counted too, which only errs on the safe side.
size_t CountScans(const uint8_t* pData, size_t nSize)
{
    size_t nScans = 0;
    for (const uint8_t* p = pData; nSize >= 2;)
    {
        const uint8_t* pFF = static_cast<const uint8_t*>(std::memchr(p, 0xFF, nSize - 1));
        if (!pFF)
            break;
        nScans += pFF[1] == MARKER_SOS;
        nSize -= size_t(pFF + 1 - p);
        p = pFF + 1;
    }
    return nScans;
}

bool CheckHeaderLimits(const uint8_t* pData, size_t nSize)
{
    jpeg_decompress_struct info;
    JpegError err;
    info.err = InitError(err);
    if (setjmp(err.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, pData, static_cast<unsigned long>(nSize));
    const bool bOk = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && IsSizePlausible(info, nSize, KIT_MAX_SIDE);
    jpeg_destroy_decompress(&info);
    return bOk;
}

// The DC-only inverse transform: every output sample of the block is 128 + ((c0 * q0) >> 3), clamped. The shift
// rounds toward minus infinity on purpose (no rounding term): every DC-only thumbnail, at full size or at 1/8, takes
// the floor of its block's mean, so thumbnails made at different times agree level for level. It fills the
// component's scaled block size, so it serves any output scale.
void IdctDcOnly(j_decompress_ptr, jpeg_component_info* pComp, JCOEFPTR pCoef, JSAMPARRAY pOut, JDIMENSION nCol)
{
    const int nQ0 = pComp->quant_table ? pComp->quant_table->quantval[0] : 0;
    const int v = (int(pCoef[0]) * nQ0) >> 3;
    const JSAMPLE s = JSAMPLE(std::clamp(SAMPLE_CENTRE + v, 0, 255));
    const int n = pComp->DCT_scaled_size;
    for (int row = 0; row < n; ++row)
        std::memset(pOut[row] + nCol, s, size_t(n));
}

uint32_t DensityToDpi(unsigned nUnit, unsigned nDensity)
{
    if (nDensity == 0)
        return 0;
    if (nUnit == DENSITY_DOTS_PER_INCH)
        return nDensity;
    if (nUnit == DENSITY_DOTS_PER_CM)
        return uint32_t(nDensity * CM_PER_INCH + 0.5);
    return 0;
}

// Converts one decoded row (BGR, grey or CMYK) into the kit row. Adobe files store CMYK inverted.
void StoreCmykRow(const uint8_t* pSrc, uint32_t nWidth, bool bInverted, uint8_t* pDst)
{
    for (uint32_t x = 0; x < nWidth; ++x)
    {
        int c = pSrc[4 * x], m = pSrc[4 * x + 1], y = pSrc[4 * x + 2], k = pSrc[4 * x + 3];
        if (!bInverted)
        {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        pDst[3 * x] = uint8_t((y * k + 127) / 255);
        pDst[3 * x + 1] = uint8_t((m * k + 127) / 255);
        pDst[3 * x + 2] = uint8_t((c * k + 127) / 255);
    }
}

// Spreads a 1/8-scale row over 8 full-size pixels a sample.
void SpreadRow(const uint8_t* pSmall, uint32_t nWidth, uint32_t nBytes, uint8_t* pDst)
{
    for (uint32_t x = 0; x < nWidth; ++x)
        std::memcpy(pDst + size_t(x) * nBytes, pSmall + size_t(x / DCT_BLOCK) * nBytes, nBytes);
}

// What a decode gives: the whole picture, the DC-only picture spread to full size, or the DC-only picture at 1/8
// scale (one pixel a block). Both DC-only forms decode at 1/8 scale through IdctDcOnly, so they agree sample for
// sample.
enum class DecodeMode
{
    Full,
    DcSpread,
    DcEighth,
};

// Starts a decode of the bytes after the caller's setjmp: the scan-count guard, the header, and the picture's size
// against nMaxSide and the bytes that hold it. Jumps back to the caller's setjmp on any failure.
void StartDecode(jpeg_decompress_struct& info, jpeg_progress_mgr& progress, const uint8_t* pData, size_t nSize,
                 uint32_t nMaxSide)
{
    jpeg_create_decompress(&info);
    progress.progress_monitor = OnProgress;
    info.progress = &progress;
    jpeg_mem_src(&info, pData, static_cast<unsigned long>(nSize));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !IsSizePlausible(info, nSize, nMaxSide))
        longjmp(reinterpret_cast<JpegError*>(info.err)->jump, 1);
    info.do_block_smoothing = FALSE;
}

// Ends a decode whose rows were all read: false when the stream was cut short.
bool FinishDecode(jpeg_decompress_struct& info, JpegError& err)
{
    const bool bTruncated = err.bTruncated;
    if (!bTruncated)
        jpeg_finish_decompress(&info);
    return !bTruncated && !err.bTruncated;
}

// All decodes. pRow is scratch of at least 7 x width bytes (nRowBytes counts the first 4 x width), allocated by
// the caller outside the jump range. The picture's full size goes to pFullWidth and pFullHeight.
bool DecodeJpeg(const uint8_t* pData, size_t nSize, DecodeMode mode, CKitImage& img, uint8_t* pRow,
                size_t nRowBytes, uint32_t* pFullWidth, uint32_t* pFullHeight)
{
    jpeg_decompress_struct info;
    JpegError err;
    jpeg_progress_mgr progress;
    info.err = InitError(err);
    if (setjmp(err.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The limits apply to the picture the file holds, whatever scale it is decoded at: the entropy decoding walks
    // every block either way.
    StartDecode(info, progress, pData, nSize, img.GetMaxSide());
    const uint32_t nWidth = info.image_width;
    const uint32_t nHeight = info.image_height;
    if (size_t(nWidth) * 4 > nRowBytes)
        longjmp(err.jump, 1);

    const bool bDCOnly = mode != DecodeMode::Full;
    const bool bGray = info.num_components == 1;
    const bool bCmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = bGray ? JCS_GRAYSCALE : bCmyk ? JCS_CMYK : JCS_EXT_BGR;
    if (bDCOnly)
    {
        info.scale_num = 1;
        info.scale_denom = DCT_BLOCK;
        info.do_fancy_upsampling = FALSE;
    }
    jpeg_calc_output_dimensions(&info);
    // The image is as large as the rows the library gives, except for the spread form.
    const uint32_t nImgWidth = mode == DecodeMode::DcSpread ? nWidth : info.output_width;
    const uint32_t nImgHeight = mode == DecodeMode::DcSpread ? nHeight : info.output_height;
    if (!img.Create(nImgWidth, nImgHeight, bGray ? 8 : 24, KIT_FORMAT_JPG))
        longjmp(err.jump, 1);
    jpeg_start_decompress(&info);
    if (bDCOnly)
        for (int ci = 0; ci < info.num_components; ++ci)
            info.idct->inverse_DCT[ci] = IdctDcOnly;

    const uint32_t nOutBytes = bGray ? 1 : 3;
    const bool bInverted = info.saw_Adobe_marker;
    const bool bSpread = mode == DecodeMode::DcSpread;
    // Rows go straight into the kit image when nothing is to be converted or spread.
    const bool bDirect = !bSpread && !bCmyk;
    uint8_t* pConverted = pRow + size_t(nWidth) * 4;
    while (info.output_scanline < info.output_height)
    {
        const uint32_t nLine = info.output_scanline;
        JSAMPROW pTarget = bDirect ? img.GetBits(nImgHeight - 1 - nLine) : pRow;
        if (jpeg_read_scanlines(&info, &pTarget, 1) != 1)
            longjmp(err.jump, 1);
        if (bDirect)
            continue;
        const uint8_t* pSrc = pRow;
        if (bCmyk)
        {
            StoreCmykRow(pRow, info.output_width, bInverted, pConverted);
            pSrc = pConverted;
        }
        if (!bSpread)
        {
            std::memcpy(img.GetBits(nImgHeight - 1 - nLine), pSrc, size_t(info.output_width) * nOutBytes);
            continue;
        }
        const uint32_t nFirst = nLine * DCT_BLOCK;
        const uint32_t nLast = std::min(nHeight, nFirst + DCT_BLOCK);
        SpreadRow(pSrc, nWidth, nOutBytes, img.GetBits(nHeight - 1 - nFirst));
        for (uint32_t y = nFirst + 1; y < nLast; ++y)
            std::memcpy(img.GetBits(nHeight - 1 - y), img.GetBits(nHeight - 1 - nFirst), size_t(nWidth) * nOutBytes);
    }
    const bool bComplete = FinishDecode(info, err);
    const uint32_t nXDpi = DensityToDpi(info.density_unit, info.X_density);
    const uint32_t nYDpi = DensityToDpi(info.density_unit, info.Y_density);
    jpeg_destroy_decompress(&info);
    if (!bComplete)
        return false;
    if (nXDpi && nYDpi)
    {
        img.SetXDPI(nXDpi);
        img.SetYDPI(nYDpi);
    }
    if (pFullWidth)
        *pFullWidth = nWidth;
    if (pFullHeight)
        *pFullHeight = nHeight;
    return true;
}

// Rows from nFirst on of a picture of four-byte pixels become mid grey, opaque.
void FillTruncatedRows(uint8_t* pTop, uint32_t nWidth, uint32_t nHeight, uint32_t nFirst)
{
    constexpr uint8_t MID_GREY = 128;
    constexpr uint8_t OPAQUE = 255;
    for (uint32_t y = nFirst; y < nHeight; ++y)
        for (uint8_t* p = pTop + size_t(y) * nWidth * 4, *pEnd = p + size_t(nWidth) * 4; p != pEnd; p += 4)
        {
            p[0] = p[1] = p[2] = MID_GREY;
            p[3] = OPAQUE;
        }
}

// A colour picture's rows straight into the caller's pixels of four bytes; NOT_COLOUR before any target is asked
// for when the picture is grey or CMYK. A stream that ends after some rows keeps them (TRUNCATED).
CKitJpeg::DIRECT_RESULT DecodeFourBytes(const uint8_t* pData, size_t nSize, uint32_t nMaxSide,
                                        const std::function<uint8_t*(uint32_t, uint32_t)>& fnTarget)
{
    jpeg_decompress_struct info;
    JpegError err;
    jpeg_progress_mgr progress;
    // Read after a jump back from the library, so kept out of registers.
    uint8_t* volatile pTop = nullptr;
    volatile uint32_t nRowsDone = 0;
    info.err = InitError(err);
    if (setjmp(err.jump))
    {
        const uint32_t nWidth = info.output_width, nHeight = info.output_height;
        jpeg_destroy_decompress(&info);
        if (!err.bTruncated || pTop == nullptr || nRowsDone == 0)
            return CKitJpeg::DIRECT_RESULT::FAILED;
        FillTruncatedRows(pTop, nWidth, nHeight, nRowsDone);
        return CKitJpeg::DIRECT_RESULT::TRUNCATED;
    }
    StartDecode(info, progress, pData, nSize, nMaxSide);
    if (info.num_components != 3 || info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
    {
        jpeg_destroy_decompress(&info);
        return CKitJpeg::DIRECT_RESULT::NOT_COLOUR;
    }
    // The library fills the fourth byte with 255.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(&info);
    uint8_t* const pRows = fnTarget(info.output_width, info.output_height);
    if (pRows == nullptr)
        longjmp(err.jump, 1);
    pTop = pRows;
    jpeg_start_decompress(&info);
    const size_t nStride = size_t(info.output_width) * 4;
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW pTarget = pRows + size_t(info.output_scanline) * nStride;
        if (jpeg_read_scanlines(&info, &pTarget, 1) != 1)
            longjmp(err.jump, 1);
        nRowsDone = info.output_scanline;
    }
    const bool bComplete = FinishDecode(info, err);
    jpeg_destroy_decompress(&info);
    return bComplete ? CKitJpeg::DIRECT_RESULT::DONE : CKitJpeg::DIRECT_RESULT::FAILED;
}

// Row width the decoders may need: 4 bytes a pixel for CMYK plus 3 for its conversion, for the widest picture.
bool DecodeWithScratch(const uint8_t* pData, size_t nSize, DecodeMode mode, CKitImage& img,
                       uint32_t* pFullWidth = nullptr, uint32_t* pFullHeight = nullptr)
{
    if (!pData || nSize == 0)
        return false;
    std::vector<uint8_t> rgRow;
    try
    {
        rgRow.resize(size_t(65536) * 7);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    if (DecodeJpeg(pData, nSize, mode, img, rgRow.data(), size_t(65536) * 4, pFullWidth, pFullHeight))
        return true;
    img.Destroy();
    return false;
}

// The rows an encoding reads: nComponents bytes a pixel in nSpace, row y (0 = top) from fnRow.
struct ENCODE_ROWS
{
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    int nComponents = 3;
    J_COLOR_SPACE nSpace = JCS_EXT_BGR;
    std::function<const uint8_t*(uint32_t)> fnRow;
};

// Encodes the rows with the settings (quality, chroma-sampling switch, custom luminance table, resolution) of img.
bool EncodeJpeg(const CKitImage& settings, const ENCODE_ROWS& rows, unsigned char** ppBuffer, unsigned long* pSize)
{
    jpeg_compress_struct info;
    JpegError err;
    info.err = InitError(err);
    if (setjmp(err.jump))
    {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, ppBuffer, pSize);
    const bool bGray = rows.nSpace == JCS_GRAYSCALE;
    info.image_width = rows.nWidth;
    info.image_height = rows.nHeight;
    info.input_components = rows.nComponents;
    info.in_color_space = rows.nSpace;
    jpeg_set_defaults(&info);
    // Huffman tables made for this picture unless the settings ask for the standard ones: a second pass over the
    // coefficients, files a tenth to a third smaller at the same quality (most at low qualities, where the standard
    // tables fit worst).
    info.optimize_coding = settings.GetJpegOptimizeCoding() ? TRUE : FALSE;
    if (!bGray)
    {
        // Every component 1x1 unless the switch asks for 4:2:0 (luma 2x2), which the library's YCbCr layout gives.
        for (int ci = 0; ci < info.num_components; ++ci)
            info.comp_info[ci].h_samp_factor = info.comp_info[ci].v_samp_factor = 1;
        if (settings.GetJpegYUVSample())
            jpeg_set_colorspace(&info, JCS_YCbCr);
    }
    const int nQuality = settings.GetJpegQuality();
    jpeg_set_quality(&info, nQuality, TRUE);
    if (const unsigned* pTable = settings.GetJpgAdpQTable())
        jpeg_add_quant_table(&info, 0, pTable, jpeg_quality_scaling(nQuality), TRUE);
    info.density_unit = DENSITY_DOTS_PER_INCH;
    info.X_density = UINT16(std::min<uint32_t>(settings.GetXDPI(), 65535));
    info.Y_density = UINT16(std::min<uint32_t>(settings.GetYDPI(), 65535));
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW pRow = const_cast<JSAMPROW>(rows.fnRow(info.next_scanline));
        jpeg_write_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool EncodeToVector(const CKitImage& settings, const ENCODE_ROWS& rows, std::vector<uint8_t>& rgOut)
{
    unsigned char* pBuffer = nullptr;
    unsigned long nSize = 0;
    const bool bOk = EncodeJpeg(settings, rows, &pBuffer, &nSize);
    if (bOk)
        rgOut.insert(rgOut.end(), pBuffer, pBuffer + nSize);
    std::free(pBuffer);
    return bOk;
}

bool ProbeSize(FILE* pFile, uint16_t* pHeight, uint16_t* pWidth)
{
    jpeg_decompress_struct info;
    JpegError err;
    info.err = InitError(err);
    if (setjmp(err.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, pFile);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0)
        longjmp(err.jump, 1);
    const uint32_t nHeight = info.image_height;
    const uint32_t nWidth = info.image_width;
    jpeg_destroy_decompress(&info);
    *pHeight = uint16_t(nHeight & 0xFFFF);
    *pWidth = uint16_t(nWidth & 0xFFFF);
    return true;
}
} // namespace

bool CKitJpeg::Decode(const uint8_t* pData, size_t nSize, CKitImage& img)
{
    return DecodeWithScratch(pData, nSize, DecodeMode::Full, img);
}

CKitJpeg::DIRECT_RESULT CKitJpeg::DecodeBgra(const uint8_t* pData, size_t nSize, uint32_t nMaxSide,
                                             const std::function<uint8_t*(uint32_t, uint32_t)>& fnTarget)
{
    if (!pData || nSize == 0 || !fnTarget)
        return DIRECT_RESULT::FAILED;
    return DecodeFourBytes(pData, nSize, nMaxSide, fnTarget);
}

bool CKitJpeg::DecodeDCOnly(const uint8_t* pData, size_t nSize, CKitImage& img)
{
    return DecodeWithScratch(pData, nSize, DecodeMode::DcSpread, img);
}

bool CKitJpeg::DecodeDCOnlyEighth(const uint8_t* pData, size_t nSize, CKitImage& img, uint32_t* pFullWidth,
                                  uint32_t* pFullHeight)
{
    return DecodeWithScratch(pData, nSize, DecodeMode::DcEighth, img, pFullWidth, pFullHeight);
}

bool CKitJpeg::IsWithinDecodeLimits(const uint8_t* pData, size_t nSize)
{
    return pData && nSize > 0 && CountScans(pData, nSize) <= size_t(MAX_SCANS) && CheckHeaderLimits(pData, nSize);
}

bool CKitJpeg::Encode(const CKitImage& img, std::vector<uint8_t>& rgOut)
{
    if (!img.IsValid() || !(img.GetBpp() == 24 || img.IsGrayScale()))
        return false;
    ENCODE_ROWS rows;
    rows.nWidth = img.GetWidth();
    rows.nHeight = img.GetHeight();
    if (img.IsIndexed())
    {
        rows.nComponents = 1;
        rows.nSpace = JCS_GRAYSCALE;
    }
    // The kit keeps its rows bottom-up.
    rows.fnRow = [&img](uint32_t y) { return img.GetBits(img.GetHeight() - 1 - y); };
    return EncodeToVector(img, rows, rgOut);
}

bool CKitJpeg::EncodeBgra(const CKitImage& settings, const uint8_t* pTop, size_t nStride, uint32_t nWidth,
                          uint32_t nHeight, std::vector<uint8_t>& rgOut)
{
    if (pTop == nullptr || nWidth == 0 || nHeight == 0 || nStride < size_t(nWidth) * 4)
        return false;
    ENCODE_ROWS rows;
    rows.nWidth = nWidth;
    rows.nHeight = nHeight;
    rows.nComponents = 4;
    rows.nSpace = JCS_EXT_BGRX;
    rows.fnRow = [pTop, nStride](uint32_t y) { return pTop + size_t(y) * nStride; };
    try
    {
        return EncodeToVector(settings, rows, rgOut);
    }
    catch (const std::exception&)
    {
        rgOut.clear();
        return false;
    }
}

bool CKitJpeg::DecodeImageSize(const char* pszPath, uint16_t* pHeight, uint16_t* pWidth)
{
    if (!pszPath || !pHeight || !pWidth)
        return false;
    FILE* pFile = std::fopen(pszPath, "rb");
    if (!pFile)
        return false;
    const bool bOk = ProbeSize(pFile, pHeight, pWidth);
    std::fclose(pFile);
    return bOk;
}
