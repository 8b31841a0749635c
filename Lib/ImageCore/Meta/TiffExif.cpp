// EXIF into a written TIFF file: the metadata IFDs are appended and the header is pointed at a new first IFD.
#include "Lib/ImageCore/Meta/TiffExif.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include <libexif/exif-content.h>
#include <libexif/exif-entry.h>
#include <libexif/exif-utils.h>

#include "Lib/ImageCore/FileIo.h"

namespace
{
constexpr size_t TIFF_HEADER_BYTES = 8;
constexpr uint16_t TIFF_MAGIC = 42;
constexpr size_t ENTRY_BYTES = 12;
constexpr size_t INLINE_VALUE_BYTES = 4;
constexpr uint16_t TIFF_TYPE_LONG = 4;
constexpr uint16_t TAG_EXIF_IFD = 0x8769;
constexpr uint16_t TAG_GPS_IFD = 0x8825;
constexpr uint16_t TAG_INTEROP_IFD = 0xA005;
// Offsets of a classic TIFF are 32-bit: the file with everything appended must stay addressable.
constexpr uint64_t TIFF_MAX_BYTES = 0xFFFFFFFFull;

// Tags of the first IFD that describe the picture as the image writer wrote it (size, samples, strips and tiles,
// resolution, colour encoding, embedded profile) or lead to other IFDs of the file: the file's own are kept, the
// EXIF's (those of the photo the metadata came from) never replace them.
const uint16_t PICTURE_TAGS[] = {254, 255, 256, 257, 258, 259, 262, 263, 266, 273, 277, 278, 279, 280,
                                 281, 282, 283, 284, 296, 301, 317, 318, 319, 320, 322, 323, 324, 325,
                                 330, 338, 339, 340, 341, 513, 514, 529, 530, 531, 532, 34675};

bool IsPictureTag(uint16_t nTag)
{
    return std::find(std::begin(PICTURE_TAGS), std::end(PICTURE_TAGS), nTag) != std::end(PICTURE_TAGS);
}

// One directory entry to write: either the file's own 12 bytes, kept as they are (their value offsets stay valid
// because nothing of the file moves), or a tag, type and count with the value bytes in the file's byte order.
struct IFD_ENTRY
{
    uint16_t nTag = 0;
    bool bRaw = false;
    uint8_t rgRaw[ENTRY_BYTES] = {};
    uint16_t nType = 0;
    uint32_t nCount = 0;
    std::vector<uint8_t> rgValue;
    int nSubIfd = -1; // a pointer entry: index of the sub-IFD whose offset becomes the value
};

// The file's bytes with the appended IFDs, in the file's byte order.
class CTiffAppender
{
public:
    CTiffAppender(std::vector<uint8_t>& rgData, bool bMotorola) : m_rgData(rgData), m_bMotorola(bMotorola) {}

    uint16_t Get16(size_t n) const
    {
        return m_bMotorola ? static_cast<uint16_t>(m_rgData[n] << 8 | m_rgData[n + 1])
                           : static_cast<uint16_t>(m_rgData[n] | m_rgData[n + 1] << 8);
    }
    uint32_t Get32(size_t n) const
    {
        const uint32_t a = Get16(n), b = Get16(n + 2);
        return m_bMotorola ? a << 16 | b : b << 16 | a;
    }
    void Put16(size_t n, uint16_t v)
    {
        m_rgData[n] = static_cast<uint8_t>(m_bMotorola ? v >> 8 : v);
        m_rgData[n + 1] = static_cast<uint8_t>(m_bMotorola ? v : v >> 8);
    }
    void Put32(size_t n, uint32_t v)
    {
        Put16(n + (m_bMotorola ? 0 : 2), static_cast<uint16_t>(v >> 16));
        Put16(n + (m_bMotorola ? 2 : 0), static_cast<uint16_t>(v));
    }

    // Appends nBytes zero bytes at an even position (TIFF word alignment); their position.
    size_t Append(size_t nBytes)
    {
        if (m_rgData.size() & 1)
            m_rgData.push_back(0);
        const size_t n = m_rgData.size();
        m_rgData.resize(n + nBytes, 0);
        return n;
    }

    // Appends an IFD of the entries (sorted by tag, as TIFF requires) followed by the values that do not fit in an
    // entry; rgSubIfds gives the offsets pointer entries take. Its position.
    size_t AppendIfd(std::vector<IFD_ENTRY>& rgEntries, uint32_t nNext, const std::vector<uint32_t>& rgSubIfds)
    {
        std::stable_sort(rgEntries.begin(), rgEntries.end(),
                         [](const IFD_ENTRY& a, const IFD_ENTRY& b) { return a.nTag < b.nTag; });
        const size_t nIfd = Append(2 + rgEntries.size() * ENTRY_BYTES + 4);
        Put16(nIfd, static_cast<uint16_t>(rgEntries.size()));
        Put32(nIfd + 2 + rgEntries.size() * ENTRY_BYTES, nNext);
        for (size_t i = 0; i < rgEntries.size(); ++i)
        {
            const IFD_ENTRY& entry = rgEntries[i];
            const size_t nAt = nIfd + 2 + i * ENTRY_BYTES;
            if (entry.bRaw)
            {
                std::memcpy(&m_rgData[nAt], entry.rgRaw, ENTRY_BYTES);
                continue;
            }
            Put16(nAt, entry.nTag);
            Put16(nAt + 2, entry.nType);
            Put32(nAt + 4, entry.nCount);
            if (entry.nSubIfd >= 0)
                Put32(nAt + 8, rgSubIfds[static_cast<size_t>(entry.nSubIfd)]);
            else if (entry.rgValue.size() <= INLINE_VALUE_BYTES)
                std::memcpy(&m_rgData[nAt + 8], entry.rgValue.data(), entry.rgValue.size());
            else
            {
                const size_t nValue = Append(entry.rgValue.size());
                std::memcpy(&m_rgData[nValue], entry.rgValue.data(), entry.rgValue.size());
                Put32(nAt + 8, static_cast<uint32_t>(nValue));
            }
        }
        return nIfd;
    }

private:
    std::vector<uint8_t>& m_rgData;
    bool m_bMotorola;
};

// The entries of one IFD of the data object, their values turned into the file's byte order. Entries whose count
// claims more bytes than they hold, or of a format without a size, are left out.
std::vector<IFD_ENTRY> EntriesOf(ExifData* pExif, ExifIfd ifd, ExifByteOrder orderTo)
{
    std::vector<IFD_ENTRY> rgEntries;
    ExifContent* pContent = pExif->ifd[ifd];
    if (!pContent)
        return rgEntries;
    const ExifByteOrder orderFrom = exif_data_get_byte_order(pExif);
    for (unsigned i = 0; i < pContent->count; ++i)
    {
        const ExifEntry* pEntry = pContent->entries[i];
        const unsigned nUnit = exif_format_get_size(pEntry->format);
        const uint64_t nBytes = uint64_t(nUnit) * pEntry->components;
        if (!nUnit || !pEntry->components || !pEntry->data || nBytes > pEntry->size || pEntry->tag > 0xFFFF)
            continue;
        IFD_ENTRY entry;
        entry.nTag = static_cast<uint16_t>(pEntry->tag);
        entry.nType = static_cast<uint16_t>(pEntry->format);
        entry.nCount = static_cast<uint32_t>(pEntry->components);
        entry.rgValue.assign(pEntry->data, pEntry->data + nBytes);
        if (orderFrom != orderTo)
            exif_array_set_byte_order(pEntry->format, entry.rgValue.data(), entry.nCount, orderFrom, orderTo);
        rgEntries.push_back(std::move(entry));
    }
    return rgEntries;
}

IFD_ENTRY PointerEntry(uint16_t nTag, int nSubIfd)
{
    IFD_ENTRY entry;
    entry.nTag = nTag;
    entry.nType = TIFF_TYPE_LONG;
    entry.nCount = 1;
    entry.nSubIfd = nSubIfd;
    return entry;
}
} // namespace

bool SaveExifIntoTiff(const std::string& szPath, ExifData* pExif)
{
    if (!pExif || szPath.empty())
        return false;
    std::vector<uint8_t> rgData;
    if (!ReadFileBytes(szPath.c_str(), static_cast<size_t>(TIFF_MAX_BYTES), rgData) ||
        rgData.size() < TIFF_HEADER_BYTES)
        return false;
    const bool bMotorola = rgData[0] == 'M' && rgData[1] == 'M';
    if (!bMotorola && !(rgData[0] == 'I' && rgData[1] == 'I'))
        return false;
    CTiffAppender file(rgData, bMotorola);
    // A BigTIFF (43) has 64-bit offsets this writer does not produce.
    if (file.Get16(2) != TIFF_MAGIC)
        return false;
    const uint32_t nIfd0 = file.Get32(4);
    if (nIfd0 < TIFF_HEADER_BYTES || nIfd0 > rgData.size() - 2)
        return false;
    const size_t nCount = file.Get16(nIfd0);
    if (nIfd0 + 2 + nCount * ENTRY_BYTES + 4 > rgData.size())
        return false;
    const uint32_t nNextIfd = file.Get32(nIfd0 + 2 + nCount * ENTRY_BYTES);
    const ExifByteOrder order = bMotorola ? EXIF_BYTE_ORDER_MOTOROLA : EXIF_BYTE_ORDER_INTEL;

    std::vector<IFD_ENTRY> rgExif0 = EntriesOf(pExif, EXIF_IFD_0, order);
    rgExif0.erase(std::remove_if(rgExif0.begin(), rgExif0.end(),
                                 [](const IFD_ENTRY& e) { return IsPictureTag(e.nTag) || e.nTag == TAG_EXIF_IFD ||
                                                                 e.nTag == TAG_GPS_IFD; }),
                  rgExif0.end());
    std::vector<IFD_ENTRY> rgIfd0;
    for (size_t i = 0; i < nCount; ++i)
    {
        const size_t nAt = nIfd0 + 2 + i * ENTRY_BYTES;
        IFD_ENTRY entry;
        entry.nTag = file.Get16(nAt);
        entry.bRaw = true;
        std::memcpy(entry.rgRaw, &rgData[nAt], ENTRY_BYTES);
        const bool bReplaced = std::any_of(rgExif0.begin(), rgExif0.end(),
                                           [&entry](const IFD_ENTRY& e) { return e.nTag == entry.nTag; });
        if (entry.nTag == TAG_EXIF_IFD || entry.nTag == TAG_GPS_IFD || (bReplaced && !IsPictureTag(entry.nTag)))
            continue;
        rgIfd0.push_back(entry);
    }
    rgIfd0.insert(rgIfd0.end(), rgExif0.begin(), rgExif0.end());
    // An IFD counts its entries in 16 bits; the three pointers may still be added.
    constexpr size_t MAX_IFD_ENTRIES = 0xFFFF - 3;
    if (rgIfd0.size() > MAX_IFD_ENTRIES)
        return false;

    try
    {
        // Sub-IFDs first, so the entries pointing at them know their offsets: interoperability, EXIF, GPS.
        std::vector<uint32_t> rgSubIfds;
        std::vector<IFD_ENTRY> rgExif = EntriesOf(pExif, EXIF_IFD_EXIF, order);
        std::vector<IFD_ENTRY> rgInterop = EntriesOf(pExif, EXIF_IFD_INTEROPERABILITY, order);
        std::vector<IFD_ENTRY> rgGps = EntriesOf(pExif, EXIF_IFD_GPS, order);
        if (rgExif.size() > MAX_IFD_ENTRIES || rgInterop.size() > MAX_IFD_ENTRIES || rgGps.size() > MAX_IFD_ENTRIES)
            return false;
        if (!rgInterop.empty() && !rgExif.empty())
        {
            rgSubIfds.push_back(static_cast<uint32_t>(file.AppendIfd(rgInterop, 0, rgSubIfds)));
            rgExif.push_back(PointerEntry(TAG_INTEROP_IFD, static_cast<int>(rgSubIfds.size() - 1)));
        }
        if (!rgExif.empty())
        {
            rgSubIfds.push_back(static_cast<uint32_t>(file.AppendIfd(rgExif, 0, rgSubIfds)));
            rgIfd0.push_back(PointerEntry(TAG_EXIF_IFD, static_cast<int>(rgSubIfds.size() - 1)));
        }
        if (!rgGps.empty())
        {
            rgSubIfds.push_back(static_cast<uint32_t>(file.AppendIfd(rgGps, 0, rgSubIfds)));
            rgIfd0.push_back(PointerEntry(TAG_GPS_IFD, static_cast<int>(rgSubIfds.size() - 1)));
        }
        if (rgData.size() > TIFF_MAX_BYTES)
            return false;
        const size_t nNewIfd0 = file.AppendIfd(rgIfd0, nNextIfd, rgSubIfds);
        if (rgData.size() > TIFF_MAX_BYTES)
            return false;
        file.Put32(4, static_cast<uint32_t>(nNewIfd0));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return WriteFileReplacing(szPath.c_str(), rgData.data(), rgData.size());
}
