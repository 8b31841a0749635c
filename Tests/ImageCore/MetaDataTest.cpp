// CMetaData: the summary rows filled from items, reading real JPEG files made at test time (libexif writes chosen
// entries into a small JPEG from the imaging kit), file facts, quick reading, writing the summary and the complete
// EXIF back, keyword tags and the size estimate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include "Lib/ImageCore/Exif/ExifExtra.h"
#include "Lib/ImageCore/Exif/JpegData.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/Meta/ExifWrite.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Tests/Common/ExifJpegFiles.h"
#include "Tests/Common/ExifKept.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/WideText.h"

namespace
{
using Bytes = std::vector<unsigned char>;

// The bytes come out in the given order because MakeExifJpeg copies entry values as they stand.
// 640 is 80 02 for Intel and 02 80 for Motorola, so the order passed here must be that of the file
// being built.
Bytes Short(uint16_t v, ExifByteOrder order = EXIF_BYTE_ORDER_INTEL)
{
    Bytes rg(2);
    exif_set_short(rg.data(), order, v);
    return rg;
}

// Numerator first, then denominator, four bytes each. The signed writer serves both rational
// formats: a non-negative int32_t has the same bytes signed or unsigned, and -1/3 works for the
// exposure bias.
Bytes Rational(int32_t n, int32_t d, ExifByteOrder order = EXIF_BYTE_ORDER_INTEL)
{
    Bytes rg(8);
    exif_set_slong(rg.data(), order, n);
    exif_set_slong(rg.data() + 4, order, d);
    return rg;
}

// Builds the 24-byte GPS form of three rationals: degrees over 1, minutes over 1, seconds over
// 100. Rationals3(48, 51, 2990) is 48 degrees, 51 minutes, 29.90 seconds, so c is given in
// hundredths.
Bytes Rationals3(int32_t a, int32_t b, int32_t c, ExifByteOrder order = EXIF_BYTE_ORDER_INTEL)
{
    Bytes rg = Rational(a, 1, order), rgB = Rational(b, 1, order), rgC = Rational(c, 100, order);
    rg.insert(rg.end(), rgB.begin(), rgB.end());
    rg.insert(rg.end(), rgC.begin(), rgC.end());
    return rg;
}

// The closing zero is part of the value, so "Make" gives 5 bytes, and the expected sizes below
// count it. strlen stops at the first zero: "ASCII\0\0\0hi" gives just the 6 bytes of "ASCII" and
// its terminator.
Bytes Text(const char* psz)
{
    return Bytes(psz, psz + strlen(psz) + 1);
}

// One entry to write into a test file (bytes in the file's byte order).
struct FILE_ENTRY
{
    // Used directly as the index into ExifData::ifd, so it has to be one of the real directories.
    ExifIfd ifd;
    unsigned tag; // libexif spells the GPS tags as plain numbers
    ExifFormat format;
    // The length must be a whole multiple of the size of one element of the format, since
    // MakeExifJpeg derives the component count by integer division.
    Bytes rgValue;
};

// A 16x8 JPEG from the imaging kit.
void MakePlainJpeg(const std::string& szPath, uint32_t nWidth = 16, uint32_t nHeight = 8)
{
    // The ASSERT macros need a void function and leave this helper alone: on a failure the calling
    // test goes on, with the failure recorded. Colours wrap at 256 through the casts, so widths
    // above 28 are fine too (x = 32 gives 288, stored as 32).
    CKitImage img;
    ASSERT_TRUE(img.Create(nWidth, nHeight, 24, KIT_FORMAT_JPG));
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
            img.SetPixelColor(x, y, KIT_COLOR{static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 20), 90, 255});
    ASSERT_TRUE(img.Save(szPath.c_str(), KIT_FORMAT_JPG));
}

// A JPEG whose EXIF holds exactly the given entries, in the given byte order (libexif's fix-up is off so nothing
// is added or converted on writing).
void MakeExifJpeg(const std::string& szPath, const std::vector<FILE_ENTRY>& rgEntries,
                  ExifByteOrder order = EXIF_BYTE_ORDER_INTEL)
{
    // The picture is written first and then loaded again as JPEG sections, so that the EXIF block
    // can be attached and the same path rewritten.
    MakePlainJpeg(szPath);
    ExifData* pData = exif_data_new();
    exif_data_unset_option(pData, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    // Set while the directories are still empty. libexif swaps the values of entries already
    // present when the order changes, and the values here are already in their final order.
    exif_data_set_byte_order(pData, order);
    for (const FILE_ENTRY& e : rgEntries)
    {
        ExifEntry* pEntry = exif_entry_new();
        pEntry->tag = static_cast<ExifTag>(e.tag);
        pEntry->format = e.format;
        pEntry->size = static_cast<unsigned>(e.rgValue.size());
        // Counts elements, not bytes: a GPS latitude of 24 bytes in 8-byte rationals has 3
        // components, and a text has one for every character including its terminator.
        pEntry->components = e.rgValue.size() / exif_format_get_size(e.format);
        // The entry takes ownership of this block and libexif frees it with its default allocator,
        // so it has to come from malloc and not from new or the vector itself.
        pEntry->data = static_cast<unsigned char*>(malloc(e.rgValue.size()));
        memcpy(pEntry->data, e.rgValue.data(), e.rgValue.size());
        // The directory takes its own reference here, so the one from exif_entry_new can be
        // dropped right after. The other way round, the entry would be gone before it was added.
        exif_content_add_entry(pData->ifd[e.ifd], pEntry);
        exif_entry_unref(pEntry);
    }
    JPEG_CONTAINER* pContainer = jpeg_data_new_from_file(szPath.c_str());
    jpeg_data_set_exif_data(pContainer, pData);
    ASSERT_EQ(jpeg_data_save_file(pContainer, szPath.c_str()), 1);
    jpeg_data_unref(pContainer);
    exif_data_unref(pData);
}

// Builds an item as the readers would hand it over. The type is set before the value because the
// item's element count depends on it. The check is an EXPECT since an ASSERT cannot be used in a
// function that returns a value.
std::shared_ptr<CMetaDataItem> Item(uint32_t nTag, uint16_t nFormat, const Bytes& rgValue)
{
    auto pItem = std::make_shared<CMetaDataItem>();
    pItem->m_nTag = nTag;
    pItem->m_nFormat = nFormat;
    pItem->m_nType = MetaTypeOfExifFormat(nFormat);
    EXPECT_TRUE(pItem->SetValue(rgValue.data(), static_cast<unsigned>(rgValue.size())));
    return pItem;
}

// Nikon maker note with ISO 800 in tag 2.
Bytes NikonNote()
{
    const unsigned char rg[] = {'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0, 'M', 'M', 0, 0x2a, 0, 0, 0, 8,
                                0,   1,   0,   2,   0,   3, 0, 0,    0, 2, 0,   0,   3, 0x20};
    return Bytes(rg, rg + sizeof(rg));
}

// Returns null both for a missing directory and for a missing entry. The pointer belongs to pData
// and is dead after exif_data_unref. The tag is a plain number so that the GPS tags can be passed
// as well.
ExifEntry* Find(ExifData* pData, ExifIfd ifd, unsigned tag)
{
    return pData->ifd[ifd] ? exif_content_get_entry(pData->ifd[ifd], static_cast<ExifTag>(tag)) : nullptr;
}

// "(none)" stands for an entry that is missing or is not ASCII, which keeps it apart from an empty
// text. strnlen bounds the read by the entry's size, so a value without a closing zero is not read
// past its end.
std::string EntryText(ExifData* pData, ExifIfd ifd, ExifTag tag)
{
    ExifEntry* pEntry = Find(pData, ifd, tag);
    if (!pEntry || pEntry->format != EXIF_FORMAT_ASCII || !pEntry->data)
        return "(none)";
    return std::string(reinterpret_cast<char*>(pEntry->data), strnlen((char*)pEntry->data, pEntry->size));
}

// A missing or short entry gives {0, -1}, a pair that none of the expected values uses. Both
// halves are read as signed, so a bias of -2/3 comes back as written. The entry's format is not
// checked.
std::pair<int32_t, int32_t> EntryRational(ExifData* pData, ExifIfd ifd, ExifTag tag)
{
    ExifEntry* pEntry = Find(pData, ifd, tag);
    if (!pEntry || pEntry->size < 8)
        return {0, -1};
    ExifByteOrder order = exif_data_get_byte_order(pData);
    return {exif_get_slong(pEntry->data, order), exif_get_slong(pEntry->data + 4, order)};
}

// The keyword text of a JPEG file's EXIF; "(no EXIF)" without a block.
std::string FileKeywords(const std::string& szPath)
{
    ExifData* pData = ExifDataNewFromFile(szPath.c_str());
    if (!pData)
        return "(no EXIF)";
    // The text is copied into the string before the data object is released, as the entry's bytes
    // go with it.
    std::string szKeywords = EntryText(pData, EXIF_IFD_0, EXIF_TAG_KEYWORDS);
    exif_data_unref(pData);
    return szKeywords;
}

// -1 lies outside the 0 to 65535 of a SHORT, so it can't be mistaken for a stored value. An entry
// of another format also gives -1, which makes this a check of the written format too.
int EntryShort(ExifData* pData, ExifIfd ifd, ExifTag tag)
{
    ExifEntry* pEntry = Find(pData, ifd, tag);
    if (!pEntry || pEntry->size < 2 || pEntry->format != EXIF_FORMAT_SHORT)
        return -1;
    return exif_get_short(pEntry->data, exif_data_get_byte_order(pData));
}

// Looks at the tag number alone, not at the directory it came from, so a false result means that
// the tag was taken from no directory at all.
bool HasItem(const CMetaData& meta, uint32_t nTag)
{
    for (const auto& pItem : meta.m_rgpItems)
        if (pItem->m_nTag == nTag)
            return true;
    return false;
}

// The values differ from field to field so that a mix-up shows when they are read back. The
// digitized and original times, for instance, are one second apart (09 and 08), and DateTime is in
// another year.
void FillSummary(CMetaData::EXIF_INFO& info)
{
    info.m_strMake = L"Halvic";
    info.m_strSoftware = L"Trevix";
    info.m_strModel = L"HX-1";
    info.m_strDescription = L"harbour";
    info.m_strArtist = L"Ann";
    info.m_strCopyright = L"(c) Ann";
    info.m_FNumber = {28, 10};
    info.m_ExposureTime = {1, 250};
    info.m_ISOSpeed.nValue = 400;
    info.m_ExposureProgram.nValue = 2;
    info.m_ExposureBias = {-2, 3};
    info.m_MeteringMode.nValue = 5;
    info.m_Flash.nValue = 16;
    info.m_FocalLength = {50, 1};
    info.m_SubjectDistance = {35, 10};
    // The leading space is part of the value and is expected back unchanged. A tag added to a file
    // without keywords gets the same form.
    info.m_strKeywords = L" sea sunset";
    info.m_DateTimeDigitized = GetTimeFromString("2014:07:05 13:45:09");
    info.m_DateTimeOriginal = GetTimeFromString("2014:07:05 13:45:08");
    info.m_DateTime = GetTimeFromString("2015:01:02 03:04:05");
    // Deliberately not what ends up in a file: the writer puts 1 (sRGB) there whatever this field
    // holds, and the tests of the written file check for that.
    info.m_ColorSpace.nValue = EXIF_COLORSPACE_ADOBE_RGB;
}
} // namespace

// Each row of the summary table: the field it fills, and the bytes it adds to m_nMetaSize.
TEST(MetaData, SummaryRowsFillTheirFields)
{
    struct ROW_CASE
    {
        const char* pszName;
        std::vector<std::shared_ptr<CMetaDataItem>> rgItems;
        std::function<void(const CMetaData&)> check;
        // Expected sum over the counted items, each with its value's bytes plus 12. A "Make" item
        // is 5 + 12 = 17. Some rows fill a field and still expect 0, so being read and being
        // counted are separate things.
        int32_t nMetaSize;
    };
    const ROW_CASE rgCases[] = {
        {"GPS position",
         {Item(1, 2, Text("N")), Item(2, 5, Rationals3(48, 51, 2990)), Item(3, 2, Text("E")),
          Item(4, 5, Rationals3(2, 17, 4010)), Item(5, 1, Bytes{1}), Item(6, 5, Rational(355, 10))},
         [](const CMetaData& m) {
             // The two references are 2-byte texts, the two positions 24 bytes, the altitude
             // reference 1 and the altitude 8: 28 + 72 + 13 + 20 = 133 with the 12 added to each
             // of the six.
             EXPECT_EQ(m.m_Info.m_nLatitudeRef, 'N');
             EXPECT_EQ(m.m_Info.m_Latitude[2].nNumerator, 2990);
             EXPECT_EQ(m.m_Info.m_Latitude[2].nDenominator, 100);
             EXPECT_EQ(m.m_Info.m_nLongitudeRef, 'E');
             EXPECT_EQ(m.m_Info.m_Longitude[0].nNumerator, 2);
             EXPECT_EQ(m.m_Info.m_nAltitudeRef, 1u);
             EXPECT_EQ(m.m_Info.m_Altitude.nNumerator, 355);
         },
         (2 + 12) * 2 + (24 + 12) * 2 + (1 + 12) + (8 + 12)},
        {"latitude of two values is not taken nor counted",
         {Item(2, 5, Bytes(16, 1))},
         [](const CMetaData& m) { EXPECT_EQ(m.m_Info.m_Latitude[0].nDenominator, 0); }, 0},
        {"texts",
         {Item(270, 2, Text("desc")), Item(271, 2, Text("Make")), Item(272, 2, Text("Model")),
          Item(305, 2, Text("Soft")), Item(315, 2, Text("Art")), Item(33432, 2, Text("Copy")),
          Item(53089, 2, Text("a b"))},
         [](const CMetaData& m) {
             EXPECT_EQ(VarStrText(m.m_Info.m_strDescription), "desc");
             EXPECT_EQ(VarStrText(m.m_Info.m_strMake), "Make");
             EXPECT_EQ(VarStrText(m.m_Info.m_strModel), "Model");
             EXPECT_EQ(VarStrText(m.m_Info.m_strSoftware), "Soft");
             EXPECT_EQ(VarStrText(m.m_Info.m_strArtist), "Art");
             EXPECT_EQ(VarStrText(m.m_Info.m_strCopyright), "Copy");
             EXPECT_EQ(VarStrText(m.m_Info.m_strKeywords), "a b");
         },
         (5 + 12) + (5 + 12) + (6 + 12) + (5 + 12) + (4 + 12) + (5 + 12) + (4 + 12)},
        {"orientation and DateTime are not counted",
         {Item(274, 3, Short(6)), Item(306, 2, Text("2014:07:05 13:45:09"))},
         [](const CMetaData& m) {
             // The orientation is a member of CMetaData itself and not of m_Info, so code that
             // copies just the summary structure does not carry it along.
             EXPECT_EQ(m.m_nOrientation, 6);
             EXPECT_EQ(m.m_Info.m_DateTime.wYear, 2014);
             EXPECT_EQ(m.m_Info.m_DateTime.wSecond, 9);
         },
         0},
        {"exposure values",
         {Item(33434, 5, Rational(1, 125)), Item(33437, 5, Rational(28, 10)), Item(34850, 3, Short(2)),
          Item(34855, 3, Short(200)), Item(37380, 10, Rational(-1, 3)), Item(37382, 5, Rational(5, 2)),
          Item(37383, 3, Short(5)), Item(37384, 3, Short(4)), Item(37385, 3, Short(9)),
          Item(37386, 5, Rational(35, 1))},
         [](const CMetaData& m) {
             // Ten items, five rationals and five shorts, give 5 * 20 + 5 * 14 = 170. Tag 37382
             // fills the subject distance, here 5/2.
             EXPECT_EQ(m.m_Info.m_ExposureTime.nDenominator, 125);
             EXPECT_EQ(m.m_Info.m_FNumber.nNumerator, 28);
             EXPECT_EQ(m.m_Info.m_ExposureProgram.nValue, 2);
             EXPECT_EQ(m.m_Info.m_ISOSpeed.nValue, 200);
             EXPECT_EQ(m.m_Info.m_ExposureBias.nNumerator, -1);
             EXPECT_EQ(m.m_Info.m_SubjectDistance.nNumerator, 5);
             EXPECT_EQ(m.m_Info.m_MeteringMode.nValue, 5);
             EXPECT_EQ(m.m_Info.m_LightSource.nValue, 4);
             EXPECT_EQ(m.m_Info.m_Flash.nValue, 9);
             EXPECT_EQ(m.m_Info.m_FocalLength.nNumerator, 35);
         },
         5 * (8 + 12) + 5 * (2 + 12)},
        {"dates", {Item(36867, 2, Text("2014:07:05 13:45:09")), Item(36868, 2, Text("1979:12:31 10:00:00"))},
         [](const CMetaData& m) {
             // The date of 1979 is turned down and leaves the year at 0, the mark of an unset
             // date. Its 20 bytes (19 characters and the zero) are counted all the same, hence
             // twice 32.
             EXPECT_EQ(m.m_Info.m_DateTimeOriginal.wMinute, 45);
             EXPECT_EQ(m.m_Info.m_DateTimeDigitized.wYear, 0);
         },
         2 * (20 + 12)},
        {"shutter speed 7/1 without exposure time: 1/128 s (1/n rule), counted",
         {Item(37377, 10, Rational(7, 1))},
         [](const CMetaData& m) {
             EXPECT_EQ(m.m_Info.m_ExposureTime.nNumerator, 1);
             EXPECT_EQ(m.m_Info.m_ExposureTime.nDenominator, 128);
         },
         8 + 12},
        {"shutter speed after an exposure time of 1/125 is neither used nor counted",
         {Item(37377, 10, Rational(7, 1)), Item(33434, 5, Rational(1, 125))},
         [](const CMetaData& m) { EXPECT_EQ(m.m_Info.m_ExposureTime.nDenominator, 125); }, 8 + 12},
        {"aperture 4/1 without f-number: f/4",
         {Item(37378, 5, Rational(4, 1))},
         [](const CMetaData& m) {
             // The f-number is the square root of 2 to the power of the aperture value: 4 gives
             // 4.0, held in ten-thousandths as 40000/10000.
             EXPECT_EQ(m.m_Info.m_FNumber.nNumerator, 40000);
             EXPECT_EQ(m.m_Info.m_FNumber.nDenominator, 10000);
         },
         8 + 12},
        {"aperture after an f-number is not used",
         {Item(37378, 5, Rational(4, 1)), Item(33437, 5, Rational(56, 10))},
         [](const CMetaData& m) { EXPECT_EQ(m.m_Info.m_FNumber.nNumerator, 56); }, 8 + 12},
        {"maker note gives the ISO when the EXIF has none, not counted",
         {Item(37500, 7, NikonNote())},
         [](const CMetaData& m) { EXPECT_EQ(m.m_Info.m_ISOSpeed.nValue, 800); }, 0},
        {"maker note after an ISO leaves it", {Item(37500, 7, NikonNote()), Item(34855, 3, Short(100))},
         [](const CMetaData& m) { EXPECT_EQ(m.m_Info.m_ISOSpeed.nValue, 100); }, 2 + 12},
        {"user comment is the item itself", {Item(37510, 7, Text("ASCII\0\0\0hi"))},
         [](const CMetaData& m) {
             // An ASSERT in the lambda leaves just the lambda, which is enough to keep the next
             // line from using a null pointer. The loop still goes on to check the size and the
             // order of this row.
             ASSERT_TRUE(m.m_Info.m_pUserComment);
             EXPECT_EQ(m.m_Info.m_pUserComment->m_nTag, 37510u);
         },
         6 + 12},
        {"colour space 0xFFFF is -2", {Item(40961, 3, Short(0xFFFF))},
         [](const CMetaData& m) { EXPECT_EQ(m.m_Info.m_ColorSpace.nValue, EXIF_COLORSPACE_UNCALIBRATED); },
         2 + 12},
        {"colour space 1", {Item(40961, 3, Short(1))},
         [](const CMetaData& m) { EXPECT_EQ(m.m_Info.m_ColorSpace.nValue, 1); }, 2 + 12},
        {"flash energy is taken, not counted", {Item(41483, 5, Rational(3, 2))},
         [](const CMetaData& m) { EXPECT_EQ(m.m_Info.m_FlashEnergy.nNumerator, 3); }, 0},
        {"a second item of one tag (the thumbnail's IFD 1) does not override the first",
         {Item(274, 3, Short(1)), Item(274, 3, Short(8)), Item(271, 2, Text("A")), Item(271, 2, Text("B"))},
         [](const CMetaData& m) {
             // The first item in the given order wins for both tags, and the second make is not
             // counted either: 2 + 12 for "A" alone. Sorting therefore has to leave items of equal
             // tag in their order.
             EXPECT_EQ(m.m_nOrientation, 1);
             EXPECT_EQ(VarStrText(m.m_Info.m_strMake), "A");
         },
         2 + 12},
        {"other tags change nothing", {Item(41986, 3, Short(1)), Item(0x9290, 2, Text("12"))},
         [](const CMetaData& m) { EXPECT_EQ(m.m_Info.m_ExposureTime.nDenominator, 0); }, 0},
        {"short values too short to read are ignored",
         {Item(34855, 3, Bytes{7}), Item(33434, 5, Bytes{1, 0, 0})},
         [](const CMetaData& m) {
             // A SHORT of 1 byte and a rational of 3 leave their fields unset, yet both sizes are
             // counted: 13 + 15 = 28.
             EXPECT_FALSE(m.m_Info.m_ISOSpeed.IsSet());
             EXPECT_EQ(m.m_Info.m_ExposureTime.nDenominator, 0);
         },
         (1 + 12) + (3 + 12)},
    };
    for (const ROW_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CMetaData meta;
        meta.m_rgpItems = c.rgItems;
        // Sorts the items by tag while it fills the summary, and the fallbacks depend on that.
        // Exposure time (33434) comes before shutter speed (37377), f-number (33437) before
        // aperture (37378) and ISO (34855) before the maker note (37500), whatever order the row
        // lists them in.
        meta.UpdateExifFromMeta();
        c.check(meta);
        EXPECT_EQ(meta.m_nMetaSize, c.nMetaSize);
        for (size_t i = 1; i < meta.m_rgpItems.size(); ++i)
            EXPECT_LE(meta.m_rgpItems[i - 1]->m_nTag, meta.m_rgpItems[i]->m_nTag);
    }
}

TEST(MetaDataItem, ValueStorageAndCount)
{
    struct VALUE_CASE
    {
        uint32_t nType;
        unsigned nLen;
        // Elements of the item's type, not bytes: 6 bytes of MDT_SHORT are 3, 24 bytes of
        // MDT_RATIONAL are 3, and for texts and raw bytes the count is the length.
        uint32_t nCount;
        // The border lies between 254 bytes, still kept in the item, and 255, which go to the
        // heap.
        bool bHeap;
    };
    const VALUE_CASE rgCases[] = {{MDT_SHORT, 6, 3, false}, {MDT_LONG, 8, 2, false},   {MDT_RATIONAL, 24, 3, false},
                                  {MDT_ASCII, 5, 5, false}, {MDT_BYTES, 254, 254, false}, {MDT_BYTES, 255, 255, true},
                                  {MDT_BYTES, 0, 0, false}};
    for (const VALUE_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nLen);
        CMetaDataItem item;
        // Has to be set before SetValue, which works out the count from it.
        item.m_nType = c.nType;
        Bytes rg(c.nLen, 0x41);
        ASSERT_TRUE(item.SetValue(rg.data(), c.nLen));
        EXPECT_EQ(item.m_nSize, c.nLen);
        EXPECT_EQ(item.m_nCount, c.nCount);
        EXPECT_EQ(item.m_pHeapData != nullptr, c.bHeap);
        // A zero follows the value in both kinds of storage and is not part of m_nSize. Texts can
        // thus be read as C strings even when the file left out their terminator.
        EXPECT_EQ(item.GetData()[c.nLen], 0);
        // The empty case is settled before memcmp, because data() of an empty vector may be null
        // and memcmp must not be given a null pointer even for length 0.
        EXPECT_TRUE(c.nLen == 0 || memcmp(item.GetData(), rg.data(), c.nLen) == 0);
    }
    CMetaDataItem item;
    item.m_nType = MDT_BYTES;
    // 300 bytes are past the inline limit, so this makes the heap block that the next call has to
    // give up. The temporary vectors die at the end of their statements, so the item must hold a
    // copy.
    item.SetValue(Bytes(300, 1).data(), 300);
    item.SetValue(Bytes(3, 2).data(), 3); // back to the inline buffer, the heap block freed
    EXPECT_EQ(item.m_pHeapData, nullptr);
    EXPECT_EQ(item.GetData()[2], 2);
}

TEST(MetaDataItem, ApexConversions)
{
    // The exposure time is 2 to the power of minus the value: 7 gives 1/128 s. The temporary
    // vector lives until the end of the full statement, so passing its data() is valid here and
    // would not be if the pointer were kept.
    EXPECT_EQ(GetExposureTimeAPEX(Rational(7, 1).data()).nDenominator, 128);
    // A negative value means a time of a second or more: 2 to the power of 1 is 2 s, which is
    // expressed in ten-thousandths and not as 1/n.
    RATIONAL t = GetExposureTimeAPEX(Rational(-1, 1).data()); // 2 s
    EXPECT_EQ(t.nNumerator, 20000);
    EXPECT_EQ(t.nDenominator, 10000);
    RATIONAL f = GetFNumberAPEX(Rational(4, 1).data());
    EXPECT_EQ(f.nNumerator, 40000);
    // A zero denominator in the input, like a null pointer on the next line, gives a result whose
    // denominator is 0. That is the same state as a field never filled, so callers can test for it
    // in one way.
    EXPECT_EQ(GetFNumberAPEX(Rational(3, 0).data()).nDenominator, 0);
    EXPECT_EQ(GetExposureTimeAPEX(nullptr).nDenominator, 0);
}

// GoogleTest builds a new fixture object for every test, so m_dir is new each time. Path() just
// forms a name and creates no file, which is why it also serves for files meant to be missing.
class MetaDataFile : public ::testing::Test
{
protected:
    CTempDir m_dir;
    std::string Path(const char* psz) const { return m_dir.File(psz); }
};

TEST_F(MetaDataFile, FromFileReadsAMotorolaJpeg)
{
    const ExifByteOrder MM = EXIF_BYTE_ORDER_MOTOROLA;
    std::string szPath = Path("mm.jpg");
    // Every number is built with MM to match the file. Written in Intel order, the orientation 8
    // would be read as 2048. The image width is put into both directories so that skipping it is
    // tested in each, and the four raw bytes are the LONG 1 in Motorola order.
    MakeExifJpeg(szPath,
                 {{EXIF_IFD_0, EXIF_TAG_MAKE, EXIF_FORMAT_ASCII, Text("Halvic")},
                  {EXIF_IFD_0, EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, Short(8, MM)},
                  {EXIF_IFD_0, EXIF_TAG_X_RESOLUTION, EXIF_FORMAT_RATIONAL, Rational(72, 1, MM)},
                  {EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH, EXIF_FORMAT_SHORT, Short(16, MM)},
                  {EXIF_IFD_0, EXIF_TAG_NEW_SUBFILE_TYPE, EXIF_FORMAT_LONG, Bytes{0, 0, 0, 1}},
                  {EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, EXIF_FORMAT_RATIONAL, Rational(1, 60, MM)},
                  {EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, EXIF_FORMAT_SHORT, Short(640, MM)},
                  {EXIF_IFD_EXIF, EXIF_TAG_IMAGE_WIDTH, EXIF_FORMAT_SHORT, Short(16, MM)},
                  {EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE, EXIF_FORMAT_SHORT, Short(0xFFFF, MM)},
                  {EXIF_IFD_GPS, EXIF_TAG_GPS_LATITUDE_REF, EXIF_FORMAT_ASCII, Text("S")},
                  {EXIF_IFD_GPS, EXIF_TAG_GPS_LATITUDE, EXIF_FORMAT_RATIONAL, Rationals3(33, 52, 1234, MM)}},
                 MM);
    CMetaData meta;
    ASSERT_TRUE(meta.FromFile(S2W(szPath).c_str()));
    EXPECT_EQ(VarStrText(meta.m_Info.m_strMake), "Halvic");
    EXPECT_EQ(meta.m_nOrientation, 8);
    EXPECT_EQ(meta.m_Info.m_ExposureTime.nDenominator, 60);
    EXPECT_EQ(meta.m_Info.m_ISOSpeed.nValue, 640);
    EXPECT_EQ(meta.m_Info.m_nLatitudeRef, 'S');
    EXPECT_EQ(meta.m_Info.m_Latitude[1].nNumerator, 52);
    EXPECT_EQ(meta.m_Info.m_Latitude[2].nNumerator, 1234);
    // Uncalibrated with a make: Adobe RGB.
    EXPECT_EQ(meta.m_Info.m_ColorSpace.nValue, EXIF_COLORSPACE_ADOBE_RGB);
    // Skipped tags and LONG entries never become items, whatever IFD holds them.
    EXPECT_FALSE(HasItem(meta, EXIF_TAG_IMAGE_WIDTH));
    EXPECT_FALSE(HasItem(meta, EXIF_TAG_X_RESOLUTION));
    EXPECT_FALSE(HasItem(meta, EXIF_TAG_NEW_SUBFILE_TYPE));
    for (const auto& pItem : meta.m_rgpItems)
        EXPECT_NE(pItem->m_nFormat, EXIF_FORMAT_LONG) << pItem->m_nTag;
    EXPECT_TRUE(HasItem(meta, EXIF_TAG_MAKE));
    // The libexif object stays with the CMetaData after reading. Compare the file without EXIF
    // below, where reading succeeds and this pointer is null.
    EXPECT_NE(meta.m_pExifData, nullptr);
    // File facts.
    EXPECT_EQ(meta.m_Info.m_nWidth, 16);
    EXPECT_EQ(meta.m_Info.m_nHeight, 8);
    EXPECT_EQ(meta.m_Info.m_nFileSize, Golden::ReadBytes(szPath).size());
    EXPECT_EQ(W2S(meta.m_Info.m_szFileName), "mm.jpg");
    // The file was made a moment ago, so its time is the machine's current one. The lower bound
    // shows that a real time was filled in, without depending on the time zone.
    EXPECT_GE(meta.m_Info.m_FileTime.wYear, 2020);
}

// The counterpart of the Motorola test: the same 0xFFFF becomes Adobe RGB there because the file
// names a make, and stays uncalibrated here because it names none.
TEST_F(MetaDataFile, UncalibratedWithoutMakeStaysMinusTwo)
{
    std::string szPath = Path("nomake.jpg");
    MakeExifJpeg(szPath, {{EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE, EXIF_FORMAT_SHORT, Short(0xFFFF)}});
    CMetaData meta;
    ASSERT_TRUE(meta.FromFile(S2W(szPath).c_str()));
    EXPECT_EQ(meta.m_Info.m_ColorSpace.nValue, EXIF_COLORSPACE_UNCALIBRATED);
}

TEST_F(MetaDataFile, FileWithoutExifIsReadWithoutADataObject)
{
    std::string szPath = Path("plain.jpg");
    MakePlainJpeg(szPath, 33, 7);
    CMetaData meta;
    // A missing EXIF block is not a failure. Callers who need to know whether there was one have
    // to look at m_pExifData, not at the result, and can still rely on the measured size.
    ASSERT_TRUE(meta.FromFile(S2W(szPath).c_str()));
    EXPECT_EQ(meta.m_pExifData, nullptr);
    EXPECT_TRUE(meta.m_rgpItems.empty());
    EXPECT_EQ(meta.m_Info.m_nWidth, 33);
    EXPECT_EQ(meta.m_Info.m_nHeight, 7);
}

TEST_F(MetaDataFile, FailuresOfReading)
{
    CMetaData meta;
    EXPECT_FALSE(meta.FromFile(S2W(Path("missing.jpg")).c_str()));
    std::string szJunk = Path("junk.png");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read on the next line. A named stream would still hold the text in its
    // buffer.
    std::ofstream(szJunk) << "not a picture";
    EXPECT_FALSE(meta.FromFile(S2W(szJunk).c_str()));
    EXPECT_FALSE(meta.SaveExifFromImg(S2W(szJunk).c_str()));
    EXPECT_EQ(meta.m_Info.m_nFileSize, 0u) << "nothing is set when the size cannot be measured";
    std::string szRaw = Path("fake.nef");
    std::ofstream(szRaw) << "not a raw file";
    // A raw file that can't be read is a failure, unlike a JPEG that merely has no EXIF, and it
    // leaves no data object behind.
    EXPECT_FALSE(meta.FromFile(S2W(szRaw).c_str()));
    EXPECT_EQ(meta.m_pExifData, nullptr);
}

TEST_F(MetaDataFile, SizeIsMeasuredOnlyWhileUnknown)
{
    std::string szPath = Path("size.jpg");
    MakePlainJpeg(szPath, 24, 10);
    CMetaData meta(5, 7); // height 5, width 7 already known
    ASSERT_TRUE(meta.SaveExifFromImg(S2W(szPath).c_str()));
    // The file is 24 by 10, so the 5 and 7 given to the constructor show that a known size is left
    // alone. The constructor takes the height first. The objects below start without a size and
    // get it from the file.
    EXPECT_EQ(meta.m_Info.m_nHeight, 5);
    EXPECT_EQ(meta.m_Info.m_nWidth, 7);
    CMetaData png;
    CKitImage img;
    ASSERT_TRUE(img.Create(9, 4, 24, KIT_FORMAT_PNG));
    ASSERT_TRUE(img.Save(Path("a.png").c_str(), KIT_FORMAT_PNG));
    ASSERT_TRUE(png.SaveExifFromImg(S2W(Path("a.png")).c_str()));
    EXPECT_EQ(png.m_Info.m_nWidth, 9);
    EXPECT_EQ(png.m_Info.m_nHeight, 4);
    CMetaData bmp;
    ASSERT_TRUE(img.Save(Path("b.bmp").c_str(), KIT_FORMAT_BMP));
    ASSERT_TRUE(bmp.SaveExifFromImg(S2W(Path("b.bmp")).c_str()));
    EXPECT_EQ(bmp.m_Info.m_nWidth, 9);
}

TEST_F(MetaDataFile, QuickLoadReadsFiveValuesWithFallbacks)
{
    const ExifByteOrder MM = EXIF_BYTE_ORDER_MOTOROLA;
    std::string szPath = Path("quick.jpg");
    // Holds a shutter speed and an aperture but neither an exposure time nor an f-number, so both
    // values have to come from the fallbacks: 7 gives 1/128 s and 4 gives 40000/10000.
    MakeExifJpeg(szPath,
                 {{EXIF_IFD_0, EXIF_TAG_MAKE, EXIF_FORMAT_ASCII, Text("Halvic")},
                  {EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_FORMAT_ASCII, Text("2014:07:05 13:45:09")},
                  {EXIF_IFD_EXIF, EXIF_TAG_SHUTTER_SPEED_VALUE, EXIF_FORMAT_SRATIONAL, Rational(7, 1, MM)},
                  {EXIF_IFD_EXIF, EXIF_TAG_APERTURE_VALUE, EXIF_FORMAT_RATIONAL, Rational(4, 1, MM)},
                  {EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, EXIF_FORMAT_SHORT, Short(320, MM)}},
                 MM);
    CMetaData meta;
    // Starts as true so that the false expected after the call proves that QuickLoad sets it and
    // does not just leave it.
    bool bRaw = true;
    ASSERT_TRUE(meta.QuickLoad(S2W(szPath).c_str(), bRaw));
    EXPECT_FALSE(bRaw);
    EXPECT_EQ(meta.m_Info.m_DateTimeOriginal.wSecond, 9);
    EXPECT_EQ(meta.m_Info.m_ExposureTime.nDenominator, 128);
    EXPECT_EQ(meta.m_Info.m_FNumber.nNumerator, 40000);
    EXPECT_EQ(meta.m_Info.m_ISOSpeed.nValue, 320);
    EXPECT_EQ(meta.m_Info.m_nWidth, 16);
    EXPECT_FALSE(meta.m_Info.m_strMake.IsValid()) << "quick reading takes no texts";
    EXPECT_TRUE(meta.m_rgpItems.empty());
    EXPECT_EQ(meta.m_pExifData, nullptr);

    CMetaData raw;
    // The file does not exist and the call still succeeds. For a raw name the result therefore
    // says nothing about the file or the values: callers must look at bRaw first. For a JPEG name
    // a missing file is a failure, as the last line checks.
    ASSERT_TRUE(raw.QuickLoad(L"/nonexistent/photo.CR2", bRaw));
    EXPECT_TRUE(bRaw);
    EXPECT_FALSE(raw.QuickLoad(S2W(Path("missing.jpg")).c_str(), bRaw));
}

// The summary writer's 22 steps, read back through libexif from the written JPEG.
TEST_F(MetaDataFile, SummaryIsWrittenAndReadBack)
{
    std::string szPath = Path("summary.jpg");
    // Neither entry has a counterpart in what FillSummary sets. Both must be gone afterwards,
    // which shows that the old block is replaced and not merged.
    MakeExifJpeg(szPath, {{EXIF_IFD_0, EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, Short(6)},
                          {EXIF_IFD_GPS, EXIF_TAG_GPS_LATITUDE_REF, EXIF_FORMAT_ASCII, Text("N")}});
    CMetaData::EXIF_INFO info;
    FillSummary(info);
    ASSERT_TRUE(CMetaData::SaveExifToFile(S2W(szPath).c_str(), &info));

    ExifData* pData = ExifDataNewFromFile(szPath.c_str());
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(EntryText(pData, EXIF_IFD_0, EXIF_TAG_MAKE), "Halvic");
    EXPECT_EQ(EntryText(pData, EXIF_IFD_0, EXIF_TAG_SOFTWARE), "Trevix");
    EXPECT_EQ(EntryText(pData, EXIF_IFD_0, EXIF_TAG_MODEL), "HX-1");
    EXPECT_EQ(EntryText(pData, EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION), "harbour");
    EXPECT_EQ(EntryText(pData, EXIF_IFD_0, EXIF_TAG_ARTIST), "Ann");
    EXPECT_EQ(EntryText(pData, EXIF_IFD_0, EXIF_TAG_COPYRIGHT), "(c) Ann");
    EXPECT_EQ(EntryText(pData, EXIF_IFD_0, EXIF_TAG_KEYWORDS), " sea sunset");
    // The fraction is kept as given and not reduced: 28/10 stays 28/10 and does not become 14/5.
    EXPECT_EQ(EntryRational(pData, EXIF_IFD_EXIF, EXIF_TAG_FNUMBER), std::make_pair(28, 10));
    EXPECT_EQ(EntryRational(pData, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME), std::make_pair(1, 250));
    EXPECT_EQ(EntryRational(pData, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_BIAS_VALUE), std::make_pair(-2, 3));
    EXPECT_EQ(EntryRational(pData, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH), std::make_pair(50, 1));
    EXPECT_EQ(EntryRational(pData, EXIF_IFD_EXIF, EXIF_TAG_SUBJECT_DISTANCE), std::make_pair(35, 10));
    EXPECT_EQ(EntryShort(pData, EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS), 400);
    EXPECT_EQ(EntryShort(pData, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_PROGRAM), 2);
    EXPECT_EQ(EntryShort(pData, EXIF_IFD_EXIF, EXIF_TAG_METERING_MODE), 5);
    EXPECT_EQ(EntryShort(pData, EXIF_IFD_EXIF, EXIF_TAG_FLASH), 16);
    EXPECT_EQ(EntryShort(pData, EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE), 1) << "always sRGB";
    EXPECT_EQ(EntryText(pData, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_DIGITIZED), "2014:07:05 13:45:09");
    EXPECT_EQ(EntryText(pData, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL), "2014:07:05 13:45:08");
    EXPECT_EQ(EntryText(pData, EXIF_IFD_0, EXIF_TAG_DATE_TIME), "2015:01:02 03:04:05");
    // The writer stores the f-number and the exposure time themselves and leaves out the two APEX
    // forms, so a reader can't find two values that disagree.
    EXPECT_EQ(Find(pData, EXIF_IFD_EXIF, EXIF_TAG_APERTURE_VALUE), nullptr);
    EXPECT_EQ(Find(pData, EXIF_IFD_EXIF, EXIF_TAG_SHUTTER_SPEED_VALUE), nullptr);
    // The previous EXIF is replaced as a whole.
    EXPECT_EQ(EntryShort(pData, EXIF_IFD_0, EXIF_TAG_ORIENTATION), -1);
    EXPECT_EQ(Find(pData, EXIF_IFD_GPS, EXIF_TAG_GPS_LATITUDE_REF), nullptr);
    exif_data_unref(pData);

    // And through the reader: the summary comes back.
    CMetaData meta;
    ASSERT_TRUE(meta.FromFile(S2W(szPath).c_str()));
    EXPECT_EQ(VarStrText(meta.m_Info.m_strKeywords), " sea sunset");
    EXPECT_EQ(meta.m_Info.m_ExposureBias.nNumerator, -2);
    EXPECT_EQ(meta.m_Info.m_DateTime.wYear, 2015);
    EXPECT_EQ(meta.m_Info.m_ColorSpace.nValue, 1);

    // A second, independent reader where one is installed.
    if (std::system("command -v exiftool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "exiftool not installed";
    const std::string szOut = Path("exiftool.txt");
    // The tool prints bare values (-s3), as numbers (-n), so 28/10 shows as 2.8 and 1/250 as
    // 0.004. 0xcf61 is 53089, the keyword tag, asked for by number with -u. The path stands in
    // single quotes and so must not contain one.
    const std::string szCommand = "exiftool -u -s3 -n -Make -Model -FNumber -ExposureTime -ISO -DateTimeOriginal "
                                  "-IFD0:Exif_0xcf61 '" + szPath + "' > '" + szOut + "'";
    ASSERT_EQ(std::system(szCommand.c_str()), 0);
    std::ifstream in(szOut);
    std::vector<std::string> rgLines;
    for (std::string szLine; std::getline(in, szLine);)
        rgLines.push_back(szLine);
    const std::vector<std::string> rgExpected = {"Halvic", "HX-1", "2.8", "0.004", "400", "2014:07:05 13:45:08",
                                                 " sea sunset"};
    // Compares the whole list at once. The tool prints no line for a tag it does not find, so a
    // missing value shortens the list and shifts the ones after it.
    EXPECT_EQ(rgLines, rgExpected);
}

TEST_F(MetaDataFile, UnsetSummaryFieldsRemoveTheirTags)
{
    ExifData* pData = exif_data_new();
    CMetaData::EXIF_INFO full;
    FillSummary(full);
    // Works on the data object in memory and touches no file, so this test can look at the entries
    // directly. The entries made here are what the empty summary has to remove.
    CMetaData::SetExifToImage(&full, pData);
    ASSERT_NE(Find(pData, EXIF_IFD_0, EXIF_TAG_ARTIST), nullptr);
    // A step-8 and step-10 tag present before: always removed.
    RATIONAL apex = {4, 1};
    // No directory is passed: SetPropertyItem finds it from the tag, and the check below expects
    // the EXIF one. Both tags have to be present beforehand, or their absence at the end would
    // prove nothing.
    SetPropertyItem(pData, EXIF_TAG_APERTURE_VALUE, EXIF_FORMAT_RATIONAL, &apex);
    SetPropertyItem(pData, EXIF_TAG_SHUTTER_SPEED_VALUE, EXIF_FORMAT_SRATIONAL, &apex);
    ASSERT_NE(Find(pData, EXIF_IFD_EXIF, EXIF_TAG_APERTURE_VALUE), nullptr);
    CMetaData::EXIF_INFO empty;
    // An unset field is an order to remove the tag, not to leave it. Anyone who changes one value
    // in an existing block this way has to fill in the rest of the summary first.
    EXPECT_TRUE(CMetaData::SetExifToImage(&empty, pData));
    const ExifTag rgTags[] = {EXIF_TAG_MAKE, EXIF_TAG_ARTIST, EXIF_TAG_DATE_TIME, EXIF_TAG_KEYWORDS};
    for (ExifTag tag : rgTags)
        EXPECT_EQ(Find(pData, EXIF_IFD_0, tag), nullptr) << tag;
    const ExifTag rgExif[] = {EXIF_TAG_FNUMBER,          EXIF_TAG_APERTURE_VALUE,  EXIF_TAG_EXPOSURE_TIME,
                              EXIF_TAG_SHUTTER_SPEED_VALUE, EXIF_TAG_ISO_SPEED_RATINGS, EXIF_TAG_FLASH,
                              EXIF_TAG_DATE_TIME_ORIGINAL};
    for (ExifTag tag : rgExif)
        EXPECT_EQ(Find(pData, EXIF_IFD_EXIF, tag), nullptr) << tag;
    // The colour space is the exception: it is written as 1 even from an empty summary.
    EXPECT_EQ(EntryShort(pData, EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE), 1);
    EXPECT_EQ(exif_data_get_byte_order(pData), EXIF_BYTE_ORDER_INTEL);
    exif_data_unref(pData);
}

TEST_F(MetaDataFile, SummaryIsWrittenOnlyIntoJpegs)
{
    CMetaData::EXIF_INFO info;
    FillSummary(info);
    std::string szPng = Path("a.png");
    std::ofstream(szPng) << "x";
    EXPECT_FALSE(CMetaData::SaveExifToFile(S2W(szPng).c_str(), &info));
    EXPECT_FALSE(CMetaData::SaveExifToFile(S2W(Path("missing.jpg")).c_str(), &info));
    // A file that does not parse whole as JPEG sections is left as it was.
    std::string szCut = Path("cut.jpg");
    MakePlainJpeg(szCut);
    Bytes rgFile = Golden::ReadBytes(szCut);
    // Cuts the JPEG off within its first sections. The shortened bytes are kept as the expected
    // content, so the last line proves that a failed save does not truncate or rewrite the file.
    rgFile.resize(40);
    std::ofstream(szCut, std::ios::binary).write(reinterpret_cast<const char*>(rgFile.data()), rgFile.size());
    EXPECT_FALSE(CMetaData::SaveExifToFile(S2W(szCut).c_str(), &info));
    EXPECT_EQ(Golden::ReadBytes(szCut), rgFile);
}

TEST_F(MetaDataFile, AddTagToFileRules)
{
    struct TAG_CASE
    {
        const char* pszName;
        // Null and "" would differ in the file: null leaves the entry out altogether, and the
        // expected text is then " Beach" with its leading space, or "(none)" when the tag is
        // refused.
        const char* pszKeywords; // null: no keyword entry in the file
        const wchar_t* pszTag;
        // True means that the file carries the tag afterwards, not that it was written: a tag
        // already there in other letter case also gives true, with the file untouched.
        bool bResult;
        // Whole words are compared without regard to case. SUN is not found in "sunset" and is
        // appended, while SUNSET matches "Sunset", whose spelling stays.
        const char* pszAfter; // keyword text read back
    };
    const TAG_CASE rgCases[] = {
        {"no keywords yet", nullptr, L"Beach", true, " Beach"},
        {"appended", "sea sunset", L"Beach", true, "sea sunset Beach"},
        {"a part of a keyword is another word", "sea sunset", L"SUN", true, "sea sunset SUN"},
        {"a keyword already there counts as tagged", "sea Sunset", L"SUNSET", true, "sea Sunset"},
        {"a longer word beside a shorter keyword", "sea", L"seaside", true, "sea seaside"},
        {"a tag with a space writes nothing", "sea sunset", L"two words", false, "sea sunset"},
        {"a 33-character tag writes nothing", "sea", L"abcdefghijklmnopqrstuvwxyz0123456", false, "sea"},
        {"a 32-character tag is written", "sea", L"abcdefghijklmnopqrstuvwxyz012345", true,
         "sea abcdefghijklmnopqrstuvwxyz012345"},
        {"an empty tag", "sea", L"", false, "sea"},
        {"a space tag without keywords writes nothing", nullptr, L"a b", false, "(none)"},
    };
    for (const TAG_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        std::string szPath = Path("tags.jpg");
        std::vector<FILE_ENTRY> rgEntries = {{EXIF_IFD_0, EXIF_TAG_MAKE, EXIF_FORMAT_ASCII, Text("Halvic")}};
        if (c.pszKeywords)
            rgEntries.push_back({EXIF_IFD_0, EXIF_TAG_KEYWORDS, EXIF_FORMAT_ASCII, Text(c.pszKeywords)});
        MakeExifJpeg(szPath, rgEntries);
        Bytes rgBefore = Golden::ReadBytes(szPath);
        CMetaData meta;
        EXPECT_EQ(meta.AddTagToFile(S2W(szPath).c_str(), c.pszTag), c.bResult);
        // Two situations must leave the file identical to the byte: a refused tag, and a tag
        // already present, which shows as a keyword text equal to the one before. Null keywords
        // are compared as an empty text.
        if (!c.bResult || std::string(c.pszAfter) == (c.pszKeywords ? c.pszKeywords : ""))
            EXPECT_EQ(Golden::ReadBytes(szPath), rgBefore) << "nothing written";
        ExifData* pData = ExifDataNewFromFile(szPath.c_str());
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(EntryText(pData, EXIF_IFD_0, EXIF_TAG_KEYWORDS), c.pszAfter);
        // The make is in every file of the table, so there is always a block to read back, and
        // adding a keyword must not cost the other entries.
        EXPECT_EQ(EntryText(pData, EXIF_IFD_0, EXIF_TAG_MAKE), "Halvic");
        exif_data_unref(pData);
    }
    // A keyword text that would pass 255 characters.
    std::string szLong(250, 'k');
    std::string szPath = Path("long.jpg");
    MakeExifJpeg(szPath, {{EXIF_IFD_0, EXIF_TAG_KEYWORDS, EXIF_FORMAT_ASCII, Text(szLong.c_str())}});
    CMetaData meta;
    // The separating space counts: 250 + 1 + 6 = 257 is too long, while 250 + 1 + 4 = 255 on the
    // next line just fits. The order matters, since the second call relies on the first having
    // written nothing.
    EXPECT_FALSE(meta.AddTagToFile(S2W(szPath).c_str(), L"sixsix"));
    EXPECT_TRUE(meta.AddTagToFile(S2W(szPath).c_str(), L"four"));
    EXPECT_FALSE(meta.AddTagToFile(L"/nonexistent/a.png", L"x"));
}

TEST_F(MetaDataFile, AddTagToFileKeepsTheOtherEntriesAndThePicture)
{
    std::string szPath = Path("gps.jpg");
    MakeExifJpeg(szPath, {{EXIF_IFD_0, EXIF_TAG_MAKE, EXIF_FORMAT_ASCII, Text("Halvic")},
                          {EXIF_IFD_0, EXIF_TAG_KEYWORDS, EXIF_FORMAT_ASCII, Text("sea")},
                          {EXIF_IFD_EXIF, EXIF_TAG_MAKER_NOTE, EXIF_FORMAT_UNDEFINED, NikonNote()},
                          {EXIF_IFD_EXIF, EXIF_TAG_LENS_MODEL, EXIF_FORMAT_ASCII, Text("Zoom 24-70mm f/2.8")},
                          {EXIF_IFD_EXIF, EXIF_TAG_IMAGE_UNIQUE_ID, EXIF_FORMAT_ASCII, Text("0123456789abcdef")},
                          {EXIF_IFD_GPS, EXIF_TAG_GPS_LATITUDE_REF, EXIF_FORMAT_ASCII, Text("N")},
                          {EXIF_IFD_GPS, EXIF_TAG_GPS_LATITUDE, EXIF_FORMAT_RATIONAL, Rationals3(43, 28, 281)},
                          {EXIF_IFD_GPS, EXIF_TAG_GPS_LONGITUDE_REF, EXIF_FORMAT_ASCII, Text("E")},
                          {EXIF_IFD_GPS, EXIF_TAG_GPS_LONGITUDE, EXIF_FORMAT_RATIONAL, Rationals3(11, 53, 646)}});
    std::string szBefore = Path("before.jpg");
    // AddTagToFile changes the file in place, so a copy has to be taken first to compare against.
    ASSERT_TRUE(ExifJpegFiles::WriteBytes(szBefore, Golden::ReadBytes(szPath)));
    CMetaData meta;
    ASSERT_TRUE(meta.AddTagToFile(S2W(szPath).c_str(), L"Beach"));
    EXPECT_EQ(FileKeywords(szPath), "sea Beach");
    // The file has nine entries. The keywords are left out as the one that is meant to change, so
    // eight remain: make, maker note, lens, unique ID and four for GPS. The count guards against a
    // comparison that passes because it looked at nothing.
    EXPECT_GE(ExifKept::ExpectEntriesKept(szBefore, szPath, EXIF_TAG_KEYWORDS), 8) << "every entry was compared";
    // Identical scan data means that the picture was not decoded and compressed again. The next
    // line rules out that both sides are equal merely because both are empty.
    EXPECT_EQ(ExifKept::JpegScanData(szPath), ExifKept::JpegScanData(szBefore));
    EXPECT_FALSE(ExifKept::JpegScanData(szPath).empty());
}

TEST_F(MetaDataFile, AddTagToFileWithoutOrWithADamagedExifBlock)
{
    // No EXIF: the summary block is written, holding the tag.
    std::string szPlain = Path("plain.jpg");
    MakePlainJpeg(szPlain);
    // Taken before the tag is added, to show that inserting a new EXIF block leaves the compressed
    // picture as it was.
    Bytes rgScan = ExifKept::JpegScanData(szPlain);
    CMetaData meta;
    ASSERT_TRUE(meta.AddTagToFile(S2W(szPlain).c_str(), L"Beach"));
    EXPECT_EQ(FileKeywords(szPlain), " Beach");
    EXPECT_EQ(ExifKept::JpegScanData(szPlain), rgScan);

    // A block whose TIFF header is broken reads as nothing: writing would replace it, so nothing is written.
    std::string szDamaged = Path("damaged.jpg");
    MakeExifJpeg(szDamaged, {{EXIF_IFD_0, EXIF_TAG_MAKE, EXIF_FORMAT_ASCII, Text("Halvic")}});
    Bytes rgFile = Golden::ReadBytes(szDamaged);
    const unsigned char rgHeader[] = {'E', 'x', 'i', 'f', 0, 0};
    // Finds the six-byte mark in front of the TIFF header. The ASSERT that follows is needed
    // because an end iterator here would make the fill below write outside the buffer.
    auto it = std::search(rgFile.begin(), rgFile.end(), std::begin(rgHeader), std::end(rgHeader));
    ASSERT_NE(it, rgFile.end());
    // The four bytes after the mark are the byte order and the number 42 of the TIFF header.
    // Without them the block is still there but can't be parsed, which has to be told apart from a
    // file without any block.
    std::fill(it + 6, it + 10, 0x5A);
    ASSERT_TRUE(ExifJpegFiles::WriteBytes(szDamaged, rgFile));
    CMetaData damaged;
    EXPECT_FALSE(damaged.AddTagToFile(S2W(szDamaged).c_str(), L"Beach"));
    EXPECT_EQ(Golden::ReadBytes(szDamaged), rgFile) << "nothing written";
}

TEST_F(MetaDataFile, CompleteExifIsWrittenIntoAnotherJpeg)
{
    std::string szSource = Path("source.jpg");
    MakeExifJpeg(szSource, {{EXIF_IFD_0, EXIF_TAG_MAKE, EXIF_FORMAT_ASCII, Text("Halvic")},
                            {EXIF_IFD_0, EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, Short(6)},
                            {EXIF_IFD_EXIF, EXIF_TAG_MAKER_NOTE, EXIF_FORMAT_UNDEFINED, NikonNote()},
                            {EXIF_IFD_GPS, EXIF_TAG_GPS_LATITUDE_REF, EXIF_FORMAT_ASCII, Text("N")},
                            {EXIF_IFD_GPS, EXIF_TAG_GPS_LATITUDE, EXIF_FORMAT_RATIONAL, Rationals3(1, 2, 3)}});
    CMetaData meta;
    ASSERT_TRUE(meta.FromFile(S2W(szSource).c_str()));
    std::string szTarget = Path("target.jpg");
    MakePlainJpeg(szTarget);
    // Unlike the summary writer, this carries over entries that the summary does not write.
    // Orientation, GPS position and maker note are each checked after reading the target back.
    ASSERT_TRUE(meta.SaveAllMetaToFile(S2W(szTarget).c_str()));
    CMetaData back;
    ASSERT_TRUE(back.FromFile(S2W(szTarget).c_str()));
    EXPECT_EQ(VarStrText(back.m_Info.m_strMake), "Halvic");
    EXPECT_EQ(back.m_nOrientation, 6);
    EXPECT_EQ(back.m_Info.m_nLatitudeRef, 'N');
    EXPECT_EQ(back.m_Info.m_Latitude[1].nNumerator, 2);
    // The source has no ISO entry, so 800 can only come from the maker note. It is a check that
    // the note reached the target in a form that still parses.
    EXPECT_EQ(back.m_Info.m_ISOSpeed.nValue, 800) << "maker note kept";

    // A TIFF cut inside its header cannot take it: false, file unchanged. Kinds without EXIF: nothing to do.
    std::string szTiff = Path("t.tif");
    // Three bytes, where a TIFF header takes eight. The name says TIFF, so the call tries to write
    // and has to fail without changing the file.
    std::ofstream(szTiff) << "II*";
    Bytes rgTiff = Golden::ReadBytes(szTiff);
    EXPECT_FALSE(meta.SaveAllMetaToFile(S2W(szTiff).c_str()));
    EXPECT_EQ(Golden::ReadBytes(szTiff), rgTiff);
    // The GIF was never created, so true means here that there was nothing to write, not that a
    // file now holds the data. An object that has read nothing gives true as well, as the last
    // line shows.
    EXPECT_TRUE(meta.SaveAllMetaToFile(S2W(Path("x.gif")).c_str()));
    CMetaData empty;
    EXPECT_TRUE(empty.SaveAllMetaToFile(S2W(szTarget).c_str()));
}

TEST(MetaData, SizeEstimate)
{
    CMetaData meta;
    meta.m_rgpItems = {Item(271, 2, Text("Make")), Item(0x501B, 7, Bytes(100, 1)), Item(41986, 3, Short(1))};
    // Has to run before the estimates: it adds up m_nMetaSize, here 5 + 12 = 17 for the make, as
    // the other two tags have no row in the summary.
    meta.UpdateExifFromMeta();
    EXPECT_EQ(meta.GetEstimateMetaSizeInFile(META_KIND_NONE), 256u);
    // A kind outside the known ones gets the bare 256, the same as META_KIND_NONE.
    EXPECT_EQ(meta.GetEstimateMetaSizeInFile(7), 256u);
    EXPECT_EQ(meta.GetEstimateMetaSizeInFile(META_KIND_SUMMARY), 256u + 5 + 12);
    // Adds to the 17 of the make the 2 + 12 of tag 41986, giving 287. The 100 bytes of item 0x501B
    // are not part of the estimate even for the complete data.
    EXPECT_EQ(meta.GetEstimateMetaSizeInFile(META_KIND_ALL), 256u + (5 + 12) + (2 + 12));
}
