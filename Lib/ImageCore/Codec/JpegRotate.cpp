// Lossless JPEG rotation: the DCT coefficients are turned by libjpeg-turbo's transformer (no re-encoding), every
// marker segment is copied across, and the copied EXIF is patched in place: orientation 1, the pixel dimensions
// of the turned picture, and the embedded JPEG thumbnail turned the same way when its turned form fits its old
// room. The file is replaced through a temp file and a rename.
#include "Lib/ImageCore/Codec/ImageCodec.h"

#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Kit/KitJpeg.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/ImageCore/Meta/MetaData.h"

#include <turbojpeg.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr size_t MAX_JPEG_FILE_BYTES = size_t(1) << 30;
constexpr uint8_t MARKER_SOI = 0xD8;
constexpr uint8_t MARKER_APP1 = 0xE1;
constexpr uint8_t MARKER_SOS = 0xDA;
constexpr uint16_t TAG_ORIENTATION = 0x0112;
constexpr uint16_t TAG_EXIF_IFD = 0x8769;
constexpr uint16_t TAG_PIXEL_X = 0xA002;
constexpr uint16_t TAG_PIXEL_Y = 0xA003;
constexpr uint16_t TAG_THUMB_OFFSET = 0x0201;
constexpr uint16_t TAG_THUMB_LENGTH = 0x0202;
constexpr uint16_t TYPE_SHORT = 3;
constexpr uint16_t TYPE_LONG = 4;
constexpr uint16_t ORIENTATION_NORMAL = 1;
constexpr size_t IFD_ENTRY = 12;
constexpr int MAX_IFD_ENTRIES = 1000;

// A TIFF block inside the EXIF segment, read and patched with bounds checks on every access.
class CTiffPatch
{
public:
    CTiffPatch(uint8_t* p, size_t n) : m_p(p), m_n(n) {}

    bool Init()
    {
        if (m_n < 8)
            return false;
        if (m_p[0] == 'I' && m_p[1] == 'I')
            m_bLittle = true;
        else if (m_p[0] == 'M' && m_p[1] == 'M')
            m_bLittle = false;
        else
            return false;
        return Get16(2) == 42;
    }
    uint32_t FirstIfd() const { return Get32(4); }
    // Offset of the entry with the tag in the IFD at nIfd, or 0 when there is none.
    size_t FindEntry(uint32_t nIfd, uint16_t nTag) const
    {
        if (uint64_t(nIfd) + 2 > m_n)
            return 0;
        const int nCount = Get16(nIfd);
        if (nCount > MAX_IFD_ENTRIES)
            return 0;
        for (int i = 0; i < nCount; ++i)
        {
            const uint64_t nEntry = uint64_t(nIfd) + 2 + uint64_t(i) * IFD_ENTRY;
            if (nEntry + IFD_ENTRY > m_n)
                return 0;
            if (Get16(size_t(nEntry)) == nTag)
                return size_t(nEntry);
        }
        return 0;
    }
    uint32_t NextIfd(uint32_t nIfd) const
    {
        if (uint64_t(nIfd) + 2 > m_n)
            return 0;
        const uint64_t nNext = uint64_t(nIfd) + 2 + uint64_t(Get16(nIfd)) * IFD_ENTRY;
        return nNext + 4 <= m_n ? Get32(size_t(nNext)) : 0;
    }
    // The single inline SHORT or LONG value of an entry; false for any other form.
    bool GetValue(size_t nEntry, uint32_t* pValue) const
    {
        const uint16_t nType = Get16(nEntry + 2);
        if (Get32(nEntry + 4) != 1 || (nType != TYPE_SHORT && nType != TYPE_LONG))
            return false;
        *pValue = nType == TYPE_SHORT ? Get16(nEntry + 8) : Get32(nEntry + 8);
        return true;
    }
    void SetValue(size_t nEntry, uint32_t nValue)
    {
        uint32_t nOld = 0;
        if (!GetValue(nEntry, &nOld))
            return;
        if (Get16(nEntry + 2) == TYPE_SHORT)
            Put16(nEntry + 8, uint16_t(nValue));
        else
            Put32(nEntry + 8, nValue);
    }
    uint8_t* Data() { return m_p; }
    size_t Size() const { return m_n; }

private:
    uint16_t Get16(size_t i) const
    {
        return i + 2 > m_n ? 0 : m_bLittle ? uint16_t(m_p[i] | m_p[i + 1] << 8) : uint16_t(m_p[i] << 8 | m_p[i + 1]);
    }
    uint32_t Get32(size_t i) const
    {
        if (i + 4 > m_n)
            return 0;
        return m_bLittle ? uint32_t(Get16(i)) | uint32_t(Get16(i + 2)) << 16
                         : uint32_t(Get16(i)) << 16 | uint32_t(Get16(i + 2));
    }
    void Put16(size_t i, uint16_t v)
    {
        m_p[i] = uint8_t(m_bLittle ? v : v >> 8);
        m_p[i + 1] = uint8_t(m_bLittle ? v >> 8 : v);
    }
    void Put32(size_t i, uint32_t v)
    {
        Put16(m_bLittle ? i : i + 2, uint16_t(v));
        Put16(m_bLittle ? i + 2 : i, uint16_t(v >> 16));
    }

    uint8_t* m_p;
    size_t m_n;
    bool m_bLittle = true;
};

int TurnToOp(unsigned nOperation)
{
    switch (nOperation)
    {
    case JPEG_TURN_CW90: return TJXOP_ROT90;
    case JPEG_TURN_180: return TJXOP_ROT180;
    case JPEG_TURN_CCW90: return TJXOP_ROT270;
    default: return TJXOP_NONE;
    }
}

// The JPEG turned in the DCT domain, all markers copied; partial edge blocks that cannot turn are trimmed.
bool TransformJpeg(const uint8_t* pData, size_t nSize, int nOp, std::vector<uint8_t>& rgOut)
{
    // The transformer holds every coefficient of the source and the result in memory and walks every scan, so a
    // forged size or scan count in a few bytes would cost gigabytes or minutes: refuse what the decoders refuse.
    if (!CKitJpeg::IsWithinDecodeLimits(pData, nSize))
        return false;
    tjhandle h = tjInitTransform();
    if (!h)
        return false;
    tjtransform xf;
    std::memset(&xf, 0, sizeof(xf));
    xf.op = nOp;
    xf.options = TJXOPT_TRIM;
    unsigned char* pOut = nullptr;
    unsigned long nOut = 0;
    const bool bOk = tjTransform(h, pData, static_cast<unsigned long>(nSize), 1, &pOut, &nOut, &xf, 0) == 0;
    if (bOk && pOut && nOut > 0)
        rgOut.assign(pOut, pOut + nOut);
    tjFree(pOut);
    tjDestroy(h);
    return bOk && !rgOut.empty();
}

bool JpegSize(const std::vector<uint8_t>& rgJpeg, int* pWidth, int* pHeight)
{
    tjhandle h = tjInitDecompress();
    if (!h)
        return false;
    int nSub = 0, nSpace = 0;
    const bool bOk = tjDecompressHeader3(h, rgJpeg.data(), static_cast<unsigned long>(rgJpeg.size()), pWidth,
                                         pHeight, &nSub, &nSpace) == 0;
    tjDestroy(h);
    return bOk;
}

// The TIFF block of the first EXIF APP1 segment before the scan, or false.
bool FindExif(std::vector<uint8_t>& rgJpeg, size_t* pStart, size_t* pLength)
{
    const size_t n = rgJpeg.size();
    if (n < 4 || rgJpeg[0] != 0xFF || rgJpeg[1] != MARKER_SOI)
        return false;
    size_t i = 2;
    while (i + 4 <= n && rgJpeg[i] == 0xFF)
    {
        const uint8_t nMarker = rgJpeg[i + 1];
        if (nMarker == MARKER_SOS)
            return false;
        const size_t nLen = size_t(rgJpeg[i + 2]) << 8 | rgJpeg[i + 3];
        if (nLen < 2 || i + 2 + nLen > n)
            return false;
        if (nMarker == MARKER_APP1 && nLen >= 8 && std::memcmp(&rgJpeg[i + 4], "Exif\0\0", 6) == 0)
        {
            *pStart = i + 10;
            *pLength = nLen - 8;
            return true;
        }
        i += 2 + nLen;
    }
    return false;
}

// Turns the embedded JPEG thumbnail of IFD 1 in place when its turned form fits where it was.
void TurnThumbnail(CTiffPatch& tiff, uint32_t nIfd1, int nOp)
{
    const size_t nOffsetEntry = tiff.FindEntry(nIfd1, TAG_THUMB_OFFSET);
    const size_t nLengthEntry = tiff.FindEntry(nIfd1, TAG_THUMB_LENGTH);
    uint32_t nOffset = 0, nLength = 0;
    if (!nOffsetEntry || !nLengthEntry || !tiff.GetValue(nOffsetEntry, &nOffset) ||
        !tiff.GetValue(nLengthEntry, &nLength) || nLength == 0 || uint64_t(nOffset) + nLength > tiff.Size())
        return;
    std::vector<uint8_t> rgTurned;
    if (!TransformJpeg(tiff.Data() + nOffset, nLength, nOp, rgTurned) || rgTurned.size() > nLength)
        return;
    std::memcpy(tiff.Data() + nOffset, rgTurned.data(), rgTurned.size());
    std::memset(tiff.Data() + nOffset + rgTurned.size(), 0, nLength - rgTurned.size());
    tiff.SetValue(nLengthEntry, uint32_t(rgTurned.size()));
}

// Orientation 1, pixel dimensions of the new picture, turned thumbnail.
void PatchExif(std::vector<uint8_t>& rgJpeg, int nOp)
{
    size_t nStart = 0, nLength = 0;
    int nWidth = 0, nHeight = 0;
    if (!FindExif(rgJpeg, &nStart, &nLength) || !JpegSize(rgJpeg, &nWidth, &nHeight))
        return;
    CTiffPatch tiff(rgJpeg.data() + nStart, nLength);
    if (!tiff.Init())
        return;
    const uint32_t nIfd0 = tiff.FirstIfd();
    if (const size_t nEntry = tiff.FindEntry(nIfd0, TAG_ORIENTATION))
        tiff.SetValue(nEntry, ORIENTATION_NORMAL);
    uint32_t nExifIfd = 0;
    const size_t nExifEntry = tiff.FindEntry(nIfd0, TAG_EXIF_IFD);
    if (nExifEntry && tiff.GetValue(nExifEntry, &nExifIfd) && nExifIfd != 0)
    {
        if (const size_t nEntry = tiff.FindEntry(nExifIfd, TAG_PIXEL_X))
            tiff.SetValue(nEntry, uint32_t(nWidth));
        if (const size_t nEntry = tiff.FindEntry(nExifIfd, TAG_PIXEL_Y))
            tiff.SetValue(nEntry, uint32_t(nHeight));
    }
    const uint32_t nIfd1 = tiff.NextIfd(nIfd0);
    if (nIfd1 != 0)
        TurnThumbnail(tiff, nIfd1, nOp);
}
} // namespace

bool CImageCodec::LosslessJPGTransform(const wchar_t* pszPath, unsigned nOperation)
{
    std::string szPath;
    if (GetImageType(pszPath) != IMAGE_TYPE_JPEG || !WideToMultiByte(pszPath, szPath))
        return false;
    CMetaData meta;
    if (!meta.FromFile(pszPath))
        return false;
    std::vector<uint8_t> rgData, rgOut;
    const int nOp = TurnToOp(nOperation);
    if (!ReadFileBytes(szPath.c_str(), MAX_JPEG_FILE_BYTES, rgData) ||
        !TransformJpeg(rgData.data(), rgData.size(), nOp, rgOut))
        return false;
    // Without a turn the picture and its metadata stay as they are.
    if (nOp != TJXOP_NONE)
        PatchExif(rgOut, nOp);
    return WriteFileReplacing(szPath.c_str(), rgOut.data(), rgOut.size());
}
