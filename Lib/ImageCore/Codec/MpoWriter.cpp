// The MPO writer: template split, JPEG head check, the walk to the first quantisation table, and the file assembly.
#include "Lib/ImageCore/Codec/MpoWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Lib/ImageCore/Exif/JpegData.h"
#include "Lib/ImageCore/FileIo.h"

namespace
{
// Joins two JPEG streams and the template's two segments into one stereo file, built whole in
// memory. ReadMpoTemplate feeds SplitMpoTemplate, whose result goes to WriteMpoFile; there
// BuildMpoFile has GetFrameData find where each JPEG's body starts and puts the pieces together.
// Inputs and sizes are checked before the first output byte is added, so a refusal leaves the
// buffer empty.
constexpr int JPEG_MARKER_DQT = 0xDB;
// The length 0x0010 counts its own two bytes, so SOI (2), the APP0 marker (2) and 16 more make the
// 20 bytes of MPO_JPEG_HEAD_SIZE.
constexpr uint8_t JFIF_HEAD[] = {0xFF, JPEG_MARKER_SOI, 0xFF, JPEG_MARKER_APP0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0};
// The APP0 marker byte of the copied head becomes APP1.
constexpr size_t HEAD_MARKER_AT = 3;

void PutLE32(uint8_t* p, uint32_t n)
{
    p[0] = uint8_t(n);
    p[1] = uint8_t(n >> 8);
    p[2] = uint8_t(n >> 16);
    p[3] = uint8_t(n >> 24);
}

void AppendHead(std::vector<uint8_t>& rgOut, const uint8_t* pJpeg)
{
    rgOut.insert(rgOut.end(), pJpeg, pJpeg + MPO_JPEG_HEAD_SIZE);
    // Counted back from the end, because the second head lands in the middle of the file: appended
    // at byte N, its marker byte is N + 3.
    rgOut[rgOut.size() - MPO_JPEG_HEAD_SIZE + HEAD_MARKER_AT] = JPEG_MARKER_APP1;
}

// Bytes a section takes in the stream: its fill bytes, the marker, and the length field with the payload.
size_t SectionBytes(const JPEG_SECTION& section)
{
    // SOI and EOI stand alone, without a length field. For the others nSize leaves out the two
    // length bytes, so a 65-byte payload without fill takes 2 + 2 + 65 = 69 bytes.
    const bool bPayload = section.nMarker != JPEG_MARKER_SOI && section.nMarker != JPEG_MARKER_EOI;
    return size_t(section.nFill) + 2 + (bPayload ? 2 + size_t(section.nSize) : 0);
}
} // namespace

bool SplitMpoTemplate(const uint8_t* pData, size_t nSize, MPO_TEMPLATE* pTemplate)
{
    if (!pData || !pTemplate || nSize < 2)
        return false;
    // The search skips byte 0, since a 0xFF there would give an empty index segment. The
    // template's index segment must therefore hold no other 0xFF, or it would be cut at that byte.
    const void* pFF = std::memchr(pData + 1, 0xFF, nSize - 1);
    if (!pFF)
        return false;
    const size_t nSplit = size_t(static_cast<const uint8_t*>(pFF) - pData);
    if (nSplit < MPO_INDEX_MIN_SIZE)
        return false;
    pTemplate->rgIndex.assign(pData, pData + nSplit);
    pTemplate->rgAttributes.assign(pData + nSplit, pData + nSize);
    return true;
}

bool ReadMpoTemplate(const char* pszPath, MPO_TEMPLATE* pTemplate)
{
    if (!pszPath || !pTemplate)
        return false;
    const int fd = open(pszPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    uint8_t rgBuf[MPO_TEMPLATE_READ_LIMIT];
    size_t nRead = 0;
    // One read may return fewer bytes than asked for, so the loop goes on until the buffer is full
    // or the file ends; bytes past the limit are ignored.
    while (nRead < sizeof(rgBuf))
    {
        const ssize_t n = read(fd, rgBuf + nRead, sizeof(rgBuf) - nRead);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A count of zero makes SplitMpoTemplate refuse, so a half-read template is not used.
            if (n < 0)
                nRead = 0; // a read error: nothing trustworthy was read
            break;
        }
        nRead += size_t(n);
    }
    close(fd);
    return SplitMpoTemplate(rgBuf, nRead, pTemplate);
}

bool HasJfifHead(const uint8_t* pData, size_t nLength)
{
    // All 20 bytes must be present although only 11 are compared, because AppendHead copies the
    // full head.
    return pData && nLength >= MPO_JPEG_HEAD_SIZE && std::memcmp(pData, JFIF_HEAD, sizeof(JFIF_HEAD)) == 0;
}

const uint8_t* GetFrameData(const uint8_t* pData, size_t nLength, size_t* pRestLength)
{
    if (pRestLength)
        *pRestLength = 0;
    // The parser takes an unsigned length, so a larger size would be cut by the cast below.
    if (!pRestLength || !HasJfifHead(pData, nLength) || nLength > UINT32_MAX)
        return nullptr;
    JPEG_CONTAINER* pContainer = jpeg_data_new_from_data(pData, unsigned(nLength));
    if (!pContainer)
        return nullptr;
    const uint8_t* pFrame = nullptr;
    if (jpeg_data_is_complete(pContainer))
    {
        // The position is rebuilt by adding up section sizes: SOI gives 2 and the JFIF segment 18,
        // so a table right after them lies at 20.
        size_t nAt = 0;
        for (unsigned i = 0; i < pContainer->nCount; ++i)
        {
            const JPEG_SECTION& section = pContainer->pSections[i];
            // SectionBytes does not count the coded data that follows a scan header, so positions
            // past it would be wrong.
            if (section.nMarker == JPEG_MARKER_SOS)
                break;
            if (section.nMarker == JPEG_MARKER_DQT)
            {
                pFrame = pData + nAt + section.nFill; // the fill bytes stay behind: the body starts at 0xFF 0xDB
                break;
            }
            nAt += SectionBytes(section);
        }
    }
    // pFrame points into the caller's buffer, not into the container, and so outlives this
    // release.
    jpeg_data_unref(pContainer);
    if (pFrame)
        *pRestLength = nLength - size_t(pFrame - pData);
    return pFrame;
}

bool BuildMpoFile(const MPO_TEMPLATE& tmpl, const uint8_t* pFirst, size_t nFirst, const uint8_t* pSecond,
                  size_t nSecond, std::vector<uint8_t>& rgOut)
{
    rgOut.clear();
    // Checked here too, since a caller can fill the structure by hand; the three size and offset
    // writes below need these bytes.
    if (tmpl.rgIndex.size() < MPO_INDEX_MIN_SIZE)
        return false;
    size_t nBody1 = 0, nBody2 = 0;
    const uint8_t* pBody1 = GetFrameData(pFirst, nFirst, &nBody1);
    const uint8_t* pBody2 = GetFrameData(pSecond, nSecond, &nBody2);
    if (!pBody1 || !pBody2)
        return false;
    // Summed in 64 bits so that an overflow is seen rather than wrapped.
    const uint64_t nS1 = MPO_JPEG_HEAD_SIZE + uint64_t(tmpl.rgIndex.size()) + nBody1;
    const uint64_t nS2 = MPO_JPEG_HEAD_SIZE + uint64_t(tmpl.rgAttributes.size()) + nBody2;
    if (nS1 > UINT32_MAX || nS2 > UINT32_MAX)
        return false;
    rgOut.reserve(size_t(nS1 + nS2));
    AppendHead(rgOut, pFirst);
    const size_t nIndexAt = rgOut.size();
    rgOut.insert(rgOut.end(), tmpl.rgIndex.begin(), tmpl.rgIndex.end());
    PutLE32(&rgOut[nIndexAt + MPO_FIRST_SIZE_AT], uint32_t(nS1));
    PutLE32(&rgOut[nIndexAt + MPO_SECOND_SIZE_AT], uint32_t(nS2));
    // With a 90-byte index and a 1000-byte body, S1 is 1110 and the stored offset 1082; 28 + 1082
    // leads back to byte 1110, where the second head starts.
    PutLE32(&rgOut[nIndexAt + MPO_SECOND_OFFSET_AT], uint32_t(nS1 - MPO_OFFSET_BASE));
    rgOut.insert(rgOut.end(), pBody1, pBody1 + nBody1);
    AppendHead(rgOut, pSecond);
    rgOut.insert(rgOut.end(), tmpl.rgAttributes.begin(), tmpl.rgAttributes.end());
    rgOut.insert(rgOut.end(), pBody2, pBody2 + nBody2);
    return true;
}

bool WriteMpoFile(const char* pszPath, const MPO_TEMPLATE& tmpl, const uint8_t* pFirst, size_t nFirst,
                  const uint8_t* pSecond, size_t nSecond)
{
    std::vector<uint8_t> rgFile;
    return pszPath && BuildMpoFile(tmpl, pFirst, nFirst, pSecond, nSecond, rgFile) &&
           WriteFileReplacing(pszPath, rgFile.data(), rgFile.size());
}
