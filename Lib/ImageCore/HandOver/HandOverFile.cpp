// Reading and writing the plug-in hand-over file.
#include "Lib/ImageCore/HandOver/HandOverFile.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Lib/ImageCore/FileIo.h"

namespace
{
// Rows go to and from the file in bands of about this many bytes: few system calls, little memory.
constexpr size_t BAND_BYTES = size_t(1) << 20;

int RowsPerBand(size_t nRowSamples)
{
    // A 1000-pixel row of 4 planes is 8000 bytes, giving 131 rows a band. The widest valid row,
    // 262136 bytes, still gives 4. The row must not be empty, since its size is the divisor; a
    // checked head has at least 3 samples a row.
    return int(std::max<size_t>(1, BAND_BYTES / (nRowSamples * 2)));
}

int32_t ReadLe32(const uint8_t* p)
{
    // Each byte is widened to unsigned before its shift, so a top byte of 128 or more does not
    // overflow an int. Assembling by value gives the same result on either byte order: 0, 1, 0, 0
    // reads as 256.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void WriteLe32(uint8_t* p, int32_t n)
{
    const uint32_t u = static_cast<uint32_t>(n);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

// The samples are little-endian in the file; on a big-endian machine each is swapped in place.
void SamplesFromFileOrder(uint16_t* p, size_t n)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (size_t i = 0; i < n; ++i)
        p[i] = uint16_t(p[i] >> 8 | p[i] << 8);
#else
    (void)p;
    (void)n;
#endif
}

// Owns one descriptor and closes it on every return path; copying is deleted because two owners
// would close the same number twice.
class CFd
{
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }
    bool Close()
    {
        // The member is cleared before the close, so the destructor does not close the number
        // again, even when this close reports an error.
        const int fd = m_fd;
        m_fd = -1;
        return close(fd) == 0;
    }

private:
    int m_fd;
};
} // namespace

bool IsValidHandOverHead(const HANDOVER_HEAD& head)
{
    return head.nWidth >= 1 && head.nWidth <= HANDOVER_MAX_SIDE && head.nHeight >= 1 &&
           head.nHeight <= HANDOVER_MAX_SIDE && (head.nPlanes == 3 || head.nPlanes == 4);
}

uint64_t HandOverFileBytes(const HANDOVER_HEAD& head)
{
    // Worked in 64 bits because the largest valid head, 32767 x 32767 with 4 planes, gives
    // 8589410321 bytes. A 2 x 3 picture with 4 planes gives 9 + 48 = 57.
    return HANDOVER_HEAD_BYTES + uint64_t(head.nWidth) * uint64_t(head.nHeight) * head.nPlanes * 2;
}

HANDOVER_READ ReadHandOverFile(const char* pszPath, const std::function<bool(const HANDOVER_HEAD&)>& fnHead,
                               const std::function<void(int nRow, const uint16_t* pSamples)>& fnRow)
{
    CFd fd(pszPath ? open(pszPath, O_RDONLY | O_CLOEXEC) : -1);
    struct stat st;
    if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return HANDOVER_READ::CannotOpen;

    uint8_t rgHead[HANDOVER_HEAD_BYTES];
    if (!ReadAll(fd.Get(), rgHead, sizeof(rgHead)))
        return HANDOVER_READ::Damaged;
    HANDOVER_HEAD head;
    head.nWidth = ReadLe32(rgHead);
    head.nHeight = ReadLe32(rgHead + 4);
    head.nPlanes = rgHead[8];
    // The range check runs first, as a negative side would turn into a huge unsigned factor in the
    // size. The match is exact, so extra bytes at the end are refused too.
    if (!IsValidHandOverHead(head) || uint64_t(st.st_size) != HandOverFileBytes(head))
        return HANDOVER_READ::Damaged;
    if (!fnHead(head))
        return HANDOVER_READ::Refused;

    const size_t nRowSamples = size_t(head.nWidth) * head.nPlanes;
    const int nBand = RowsPerBand(nRowSamples);
    std::vector<uint16_t> rgBand(nRowSamples * size_t(nBand));
    for (int y = 0; y < head.nHeight; y += nBand)
    {
        // The last band may be shorter: 300 rows in bands of 131 are read as 131, 131 and 38. A
        // failure in a later band returns Damaged after fnRow has already received the earlier
        // rows.
        const int nRows = std::min(nBand, head.nHeight - y);
        // The size was checked, but the file may still shrink under us.
        if (!ReadAll(fd.Get(), reinterpret_cast<uint8_t*>(rgBand.data()), nRowSamples * 2 * size_t(nRows)))
            return HANDOVER_READ::Damaged;
        SamplesFromFileOrder(rgBand.data(), nRowSamples * size_t(nRows));
        for (int i = 0; i < nRows; ++i)
            fnRow(y + i, rgBand.data() + nRowSamples * size_t(i));
    }
    return HANDOVER_READ::Ok;
}

bool WriteHandOverFile(const char* pszPath, const HANDOVER_HEAD& head,
                       const std::function<void(int nRow, uint16_t* pSamples)>& fnRow)
{
    if (!pszPath || !IsValidHandOverHead(head))
        return false;
    CFd fd(open(pszPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // Returns without unlinking: when O_EXCL fails because the path exists, that file belongs to
    // someone else.
    if (fd.Get() < 0)
        return false;

    uint8_t rgHead[HANDOVER_HEAD_BYTES];
    WriteLe32(rgHead, head.nWidth);
    WriteLe32(rgHead + 4, head.nHeight);
    rgHead[8] = head.nPlanes;
    bool bOk = WriteAll(fd.Get(), rgHead, sizeof(rgHead));

    const size_t nRowSamples = size_t(head.nWidth) * head.nPlanes;
    const int nBand = RowsPerBand(nRowSamples);
    std::vector<uint16_t> rgBand(nRowSamples * size_t(nBand));
    for (int y = 0; bOk && y < head.nHeight; y += nBand)
    {
        // The band buffer is reused, so fnRow must set every sample of its row; one left alone
        // keeps a value from the previous band.
        const int nRows = std::min(nBand, head.nHeight - y);
        for (int i = 0; i < nRows; ++i)
            fnRow(y + i, rgBand.data() + nRowSamples * size_t(i));
        // The same swap turns host order into file order.
        SamplesFromFileOrder(rgBand.data(), nRowSamples * size_t(nRows));
        bOk = WriteAll(fd.Get(), reinterpret_cast<const uint8_t*>(rgBand.data()), nRowSamples * 2 * size_t(nRows));
    }
    // Close stands first so that it runs even after a failed write, and its own error also counts
    // as failure. Only then is the partial file removed.
    bOk = fd.Close() && bOk;
    if (!bOk)
        unlink(pszPath);
    return bOk;
}
