// The stored record: the golden bytes FillPhotoData builds from fixed metadata, the rules of each field it fills,
// the record size limit, the head's round trip and the structure check that every stored record passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Lib/ImageCore/Meta/MetaData.h"
#include "Src/Trevix/Album/Index/PhotoIndexRecord.h"
#include "Src/Trevix/Album/Index/PhotoScanThread.h"
#include "Tests/Trevix/Album/Index/PhotoIndexFixture.h"

namespace
{
using PhotoIndexTest::Wide;

// Feeds FillPhotoData made-up metadata through a stub reader and checks the record it builds, as
// raw bytes and as fields loaded back from the head. Fill turns a function that sets EXIF values
// into such a reader, and FilledHead adds the picture size that a record cannot do without. One
// size rule runs through the tests: a head of HEAD_SIZE bytes, then four bytes for each character
// of the path and of the tags. The last test damages a good record in one way at a time and
// expects CheckedRecordSize to answer 0.
RATIONAL Rat(int32_t n, int32_t d)
{
    RATIONAL r;
    r.nNumerator = n;
    r.nDenominator = d;
    return r;
}

_SYSTEMTIME Date(uint16_t y, uint16_t m, uint16_t d)
{
    _SYSTEMTIME t;
    t.wYear = y;
    t.wMonth = m;
    t.wDay = d;
    t.wHour = 13;
    return t;
}

// The fixed metadata of the golden record.
void FillGoldenMeta(EXIF_INFO& info)
{
    info.m_nWidth = 4000;
    info.m_nHeight = 3000;
    info.m_nFileSize = 0x12345678;
    // The two dates differ on purpose: the golden bytes hold 5 July 2021, so the digitised date
    // wins when both are set.
    info.m_DateTimeDigitized = Date(2021, 7, 5);
    info.m_DateTimeOriginal = Date(2020, 1, 2);
    info.m_ISOSpeed.nValue = 100;
    // The F byte holds ten times the value: 28/10 is F/2.8 and is stored as 28.
    info.m_FNumber = Rat(28, 10);
    info.m_ExposureTime = Rat(1, 250);
    info.m_ColorSpace.nValue = 1;
    info.m_Flash.nValue = 0x19;
    info.m_MeteringMode.nValue = 5;
    info.m_nLatitudeRef = 'N';
    // 10 degrees and 30 minutes are 10 + 30/60 = 10.5, stored positive for north.
    info.m_Latitude[0] = Rat(10, 1);
    info.m_Latitude[1] = Rat(30, 1);
    info.m_Latitude[2] = Rat(0, 1);
    info.m_nLongitudeRef = 'E';
    // 20 + 15/60 = 20.25, stored as -20.25 because east is negative in the record.
    info.m_Longitude[0] = Rat(20, 1);
    info.m_Longitude[1] = Rat(15, 1);
    info.m_Longitude[2] = Rat(0, 1);
    // The umlaut is 0xE4; without its top bit it is 0x64, the letter "d". Of the 19 characters the
    // first 15 are kept.
    info.m_strMake = L"C\u00e4non Corporation X"; // 19 characters, one beyond 7 bits
    info.m_strModel = L"Model-0123456789012345678901234567890123456789";
    info.m_strKeywords = L"sea sky";
}

// The head of the golden record, byte for byte as the index file stores it: size word 212 with the valid bit, path
// code of "/p/a.jpg", type 1, 4000 x 3000, file length 0x12345678, no modification time, date word (EXIF, 5 July
// 2021: the digitised date), "C\x64non Corporati" (the a-umlaut cut to 7 bits), the model's first 31 characters,
// exposure modes 0x55 (sRGB, metering 5, flash fired), ISO byte 2, F byte 28, exposure 1/250, path length 32, tag
// length 28, latitude 10.5 and longitude -20.25.
const unsigned char GOLDEN_HEAD[PHOTO_DATA::HEAD_SIZE + 1] =
    "\xFF\xFF\xFF\xFF\xD4\x80\x00\x00\x8B\x6D\x95\x7F\x01\x00\xA0\x0F"
    "\xB8\x0B\x00\x00\x78\x56\x34\x12\x00\x00\x00\x00\x00\x00\x00\x00"
    "\xAF\x94\x1F\x43\x64\x6E\x6F\x6E\x20\x43\x6F\x72\x70\x6F\x72\x61"
    "\x74\x69\x00\x4D\x6F\x64\x65\x6C\x2D\x30\x31\x32\x33\x34\x35\x36"
    "\x37\x38\x39\x30\x31\x32\x33\x34\x35\x36\x37\x38\x39\x30\x31\x32"
    "\x33\x34\x00\x55\x02\x1C\x01\x00\xFA\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x00\x1C\x00"
    "\x00\x00\x00\x00\x00\x00\x25\x40\x00\x00\x00\x00\x00\x40\x34\xC0"
    "\x00\x00\x00\x00\x00\x00\x00\x00";

// UTF-32 little-endian bytes of an ASCII text.
std::vector<uint8_t> Utf32(const std::string& sz)
{
    std::vector<uint8_t> rg;
    for (char c : sz)
        rg.insert(rg.end(), {uint8_t(c), 0, 0, 0});
    return rg;
}

// FillPhotoData on a path with metadata set by fn.
bool Fill(const std::wstring& szPath, const std::function<void(EXIF_INFO&)>& fn, std::vector<uint8_t>& rgRecord)
{
    // The reader ignores the path and always reports success, so a false result here comes from
    // FillPhotoData's own rules and not from the reader.
    return CPhotoScanThread::FillPhotoData(szPath.c_str(), rgRecord, [&](const wchar_t*, CMetaData& meta) {
        fn(meta.m_Info);
        return true;
    });
}

// The head FillPhotoData builds for a 10 x 10 photo with metadata set by fn.
PHOTO_DATA FilledHead(const std::function<void(EXIF_INFO&)>& fn)
{
    std::vector<uint8_t> rg;
    EXPECT_TRUE(Fill(L"/x.jpg",
                     [&](EXIF_INFO& info) {
                         // Set before fn runs, so a case may still change the size.
                         info.m_nWidth = info.m_nHeight = 10;
                         fn(info);
                     },
                     rg));
    // Without a record there are no bytes to load. The check above has failed the test by then,
    // and an empty head lets the remaining cases run.
    return rg.empty() ? PHOTO_DATA() : PHOTO_DATA::Load(rg.data());
}
} // namespace

TEST(PhotoIndexRecord, GoldenBytesFromFixedMetadata)
{
    std::vector<uint8_t> rg;
    ASSERT_TRUE(Fill(L"/p/a.jpg", FillGoldenMeta, rg));
    // "/p/a.jpg" has 8 characters and "sea sky" has 7: 152 + 4 x 15 = 212.
    ASSERT_EQ(rg.size(), 212u) << "a buffer sized to the record";
    // Compared byte by byte, so a failure names the offset that differs.
    for (size_t i = 0; i < PHOTO_DATA::HEAD_SIZE; ++i)
        EXPECT_EQ(rg[i], GOLDEN_HEAD[i]) << "head byte " << i;
    const std::vector<uint8_t> rgTexts = Utf32("/p/a.jpgsea sky");
    // The tags follow the path directly, with no terminator between them; only the two lengths in
    // the head tell where one ends.
    EXPECT_EQ(std::vector<uint8_t>(rg.begin() + PHOTO_DATA::HEAD_SIZE, rg.end()), rgTexts);
}

TEST(PhotoIndexRecord, FieldRules)
{
    struct CASE
    {
        const char* pszName;
        std::function<void(EXIF_INFO&)> fnSet;
        std::function<void(const PHOTO_DATA&)> fnCheck;
    };
    // Each case starts from a fresh 10 x 10 photo, so a check sees only what its own fnSet
    // changed. F-numbers are cut, not rounded up: 7/3 times ten is 23.3 and gives 23.
    const CASE rgCases[] = {
        {"only an original date",
         [](EXIF_INFO& i) { i.m_DateTimeOriginal = Date(2019, 12, 31); },
         [](const PHOTO_DATA& d) {
             // The original date is used only when there is no digitised one, as the golden record
             // shows.
             EXPECT_EQ(d.nYear, 2019);
             EXPECT_EQ(d.nMonth, 12);
             EXPECT_EQ(d.nDay, 31);
         }},
        {"no date", [](EXIF_INFO&) {},
         [](const PHOTO_DATA& d) {
             EXPECT_EQ(d.nYear, 0);
             EXPECT_EQ(d.nMonth, 0);
             EXPECT_EQ(d.nDay, 0);
         }},
        {"F/1.4",
         [](EXIF_INFO& i) { i.m_FNumber = Rat(14, 10); }, [](const PHOTO_DATA& d) { EXPECT_EQ(d.byFNumber, 14); }},
        {"F/22", [](EXIF_INFO& i) { i.m_FNumber = Rat(22, 1); },
         [](const PHOTO_DATA& d) { EXPECT_EQ(d.byFNumber, 220); }},
        {"F 7/3", [](EXIF_INFO& i) { i.m_FNumber = Rat(7, 3); },
         [](const PHOTO_DATA& d) { EXPECT_EQ(d.byFNumber, 23); }},
        {"ISO 12800 does not fit the byte", [](EXIF_INFO& i) { i.m_ISOSpeed.nValue = 12800; },
         [](const PHOTO_DATA& d) { EXPECT_EQ(d.byISO, 0); }},
        {"ISO 149", [](EXIF_INFO& i) { i.m_ISOSpeed.nValue = 149; },
         [](const PHOTO_DATA& d) { EXPECT_EQ(d.byISO, 2); }},
        {"nothing of the camera: no EXIF bit", [](EXIF_INFO&) {},
         [](const PHOTO_DATA& d) {
             EXPECT_FALSE(d.bExif);
             EXPECT_EQ(d.byColorSpace, 0);
             EXPECT_EQ(d.byFlash, 0);
             EXPECT_EQ(d.byMetering, 0);
             EXPECT_EQ(d.szMake[0], 0);
         }},
        {"an exposure time alone sets the EXIF bit", [](EXIF_INFO& i) { i.m_ExposureTime = Rat(1, 60); },
         [](const PHOTO_DATA& d) { EXPECT_TRUE(d.bExif); }},
        {"an empty model text does not", [](EXIF_INFO& i) { i.m_strModel = L""; },
         [](const PHOTO_DATA& d) { EXPECT_FALSE(d.bExif); }},
        {"uncalibrated colour space gives 2", [](EXIF_INFO& i) { i.m_ColorSpace.nValue = 0xFFFE; },
         [](const PHOTO_DATA& d) { EXPECT_EQ(d.byColorSpace, 2); }},
        {"south and west",
         [](EXIF_INFO& i) {
             i.m_nLatitudeRef = 'S';
             i.m_Latitude[0] = Rat(33, 1);
             i.m_Latitude[1] = Rat(3, 2); // 1.5 minutes
             i.m_Latitude[2] = Rat(36, 0); // not set: counts 0
             i.m_nLongitudeRef = 'W';
             i.m_Longitude[0] = Rat(70, 1);
             i.m_Longitude[2] = Rat(18, 1);
         },
         [](const PHOTO_DATA& d) {
             // 33 + 1.5/60 = 33.025, negative for south. The seconds have a denominator of 0 and
             // add nothing.
             EXPECT_DOUBLE_EQ(d.dLatitude, -33.025);
             // 70 + 18/3600 = 70.005, with the minutes left unset. West is positive, the opposite
             // of the golden record's east.
             EXPECT_DOUBLE_EQ(d.dLongitude, 70.005);
         }},
        {"no latitude reference: no position",
         [](EXIF_INFO& i) {
             // The longitude has its reference and a value, yet it must be 0 as well: a position
             // is stored whole or not at all.
             i.m_Latitude[0] = Rat(10, 1);
             i.m_nLongitudeRef = 'E';
             i.m_Longitude[0] = Rat(20, 1);
         },
         [](const PHOTO_DATA& d) {
             EXPECT_EQ(d.dLatitude, 0);
             EXPECT_EQ(d.dLongitude, 0);
         }},
        {"GPS parts are unsigned rationals",
         [](EXIF_INFO& i) {
             i.m_nLatitudeRef = 'N';
             // Read as signed numbers, these parts would give -1; unsigned they are 3. The minutes
             // below give 1.875, and 1.875/60 = 0.03125 makes the total 3.03125.
             i.m_Latitude[0] = Rat(int32_t(0xC0000000u), int32_t(0x40000000u)); // 3 degrees
             i.m_Latitude[1] = Rat(int32_t(0xF0000000u), int32_t(0x80000000u)); // 1.875 minutes
         },
         [](const PHOTO_DATA& d) { EXPECT_DOUBLE_EQ(d.dLatitude, 3.03125); }},
        {"F-number parts are unsigned too", [](EXIF_INFO& i) { i.m_FNumber = Rat(int32_t(0x90000000u), int32_t(0x20000000u)); },
         [](const PHOTO_DATA& d) { EXPECT_EQ(d.byFNumber, 45); }},
        {"exposure parts cut to 16 bits", [](EXIF_INFO& i) { i.m_ExposureTime = Rat(0x10002, 0x30004); },
         [](const PHOTO_DATA& d) {
             // Only the low 16 bits are kept: 0x10002 becomes 2 and 0x30004 becomes 4.
             EXPECT_EQ(d.wExposureNum, 2);
             EXPECT_EQ(d.wExposureDen, 4);
         }},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        c.fnCheck(FilledHead(c.fnSet));
    }
}

TEST(PhotoIndexRecord, RefusesWhatCannotBeIndexed)
{
    // Filled beforehand so that the check for empty shows that a refusal clears the caller's
    // buffer.
    std::vector<uint8_t> rg{1, 2, 3};
    EXPECT_FALSE(CPhotoScanThread::FillPhotoData(L"/a.jpg", rg, [](const wchar_t*, CMetaData&) { return false; }));
    EXPECT_TRUE(rg.empty());
    EXPECT_FALSE(Fill(L"/a.jpg", [](EXIF_INFO& i) { i.m_nWidth = 5; }, rg)) << "no height";
    EXPECT_FALSE(Fill(L"/a.jpg", [](EXIF_INFO& i) { i.m_nHeight = 5; }, rg)) << "no width";
    EXPECT_FALSE(CPhotoScanThread::FillPhotoData(L"", rg, [](const wchar_t*, CMetaData&) { return true; }));
}

// Records are built to their size: beyond the 2,048 bytes of a fixed buffer, up to the 32,767 that wSize holds.
TEST(PhotoIndexRecord, RecordSizeLimit)
{
    struct CASE
    {
        size_t nPathChars;
        size_t nTagChars;
        bool bBuilt;
    };
    // 152 + 4 x characters: 8153 characters make 32,764 bytes; one more passes 32,767.
    const CASE rgCases[] = {{1, 0, true}, {600, 0, true}, {474, 1000, true}, {8153, 0, true},
                            {8154, 0, false}, {4000, 4154, false}, {0, 5, false}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.nPathChars << " path and " << c.nTagChars << " tag characters");
        // The slash counts as one of the characters, so one "p" less makes exactly nPathChars. For
        // 0 the call below passes an empty path instead.
        const std::wstring szPath = L"/" + std::wstring(c.nPathChars ? c.nPathChars - 1 : 0, L'p');
        const std::wstring szTags(c.nTagChars, L't');
        std::vector<uint8_t> rg;
        const bool bBuilt = Fill(c.nPathChars ? szPath : std::wstring(),
                                 [&](EXIF_INFO& i) {
                                     // Both dimensions must be set or the record would be refused
                                     // for its size in pixels, hiding the limit under test.
                                     i.m_nWidth = i.m_nHeight = 1;
                                     i.m_strKeywords = szTags.c_str();
                                 },
                                 rg);
        EXPECT_EQ(bBuilt, c.bBuilt);
        if (bBuilt)
        {
            EXPECT_EQ(rg.size(), PHOTO_DATA::HEAD_SIZE + 4 * (c.nPathChars + c.nTagChars));
            // The builder and the structure check must agree, up to the largest record.
            EXPECT_EQ(CheckedRecordSize(rg.data(), rg.size()), rg.size());
        }
    }
}

TEST(PhotoIndexRecord, HeadRoundTrip)
{
    std::vector<uint8_t> rg;
    ASSERT_TRUE(Fill(L"/p/a.jpg", FillGoldenMeta, rg));
    PHOTO_DATA d = PHOTO_DATA::Load(rg.data());
    // Negative and wider than 32 bits, so a field that lost its sign or its upper half would not
    // compare equal.
    d.tModified = -1234567890123LL;
    d.dwImportance = 0xFFFFFFFF;
    // The valid flag is the top bit of the word that holds the size: 0x80D4 is 212 with the flag
    // set. Clearing it must leave wSize at 212.
    d.bValid = false;
    uint8_t rgStored[PHOTO_DATA::HEAD_SIZE];
    d.Store(rgStored);
    const PHOTO_DATA e = PHOTO_DATA::Load(rgStored);
    EXPECT_EQ(e.tModified, d.tModified);
    EXPECT_EQ(e.dwImportance, d.dwImportance);
    EXPECT_FALSE(e.bValid);
    EXPECT_EQ(e.wSize, 212);
    EXPECT_EQ(std::string(e.szMake), "Cdnon Corporati");
    EXPECT_EQ(std::string(e.szModel), "Model-0123456789012345678901234");
    EXPECT_EQ(e.nYear, 2021);
    // Stored again, the head is the same bytes.
    uint8_t rgAgain[PHOTO_DATA::HEAD_SIZE];
    e.Store(rgAgain);
    EXPECT_EQ(std::memcmp(rgStored, rgAgain, sizeof(rgAgain)), 0);
}

TEST(PhotoIndexRecord, StructureCheck)
{
    // 8 path characters and 1 tag character give 152 + 32 + 4 = 188 bytes. That fits the low byte
    // of the size word, so the cases can change r[4] by a few without a carry.
    const std::vector<uint8_t> rgGood = PhotoIndexTest::MakeRecord(L"/a/b.jpg", L"x");
    ASSERT_EQ(CheckedRecordSize(rgGood.data(), rgGood.size()), rgGood.size());
    struct CASE
    {
        const char* pszName;
        std::function<void(std::vector<uint8_t>&)> fnDamage;
    };
    const CASE rgCases[] = {
        {"no tag", [](std::vector<uint8_t>& r) { r[0] = 0xFE; }},
        {"size below head + texts", [](std::vector<uint8_t>& r) { r[4] -= 4; }},
        {"size above head + texts", [](std::vector<uint8_t>& r) { r[4] += 4; }},
        {"path length not a multiple of 4",
         [](std::vector<uint8_t>& r) {
             // The path length drops from 32 to 30 and the size from 188 to 186, so the sum still
             // fits. Only the rule that lengths are multiples of 4 can refuse it.
             r[124] -= 2;
             r[4] -= 2;
         }},
        {"tag length not a multiple of 4",
         [](std::vector<uint8_t>& r) {
             // The tag length becomes 5 and the size 189, and one byte is added so that the record
             // is not cut short as well.
             r[126] += 1;
             r[4] += 1;
             r.push_back(0);
         }},
        {"empty path",
         [](std::vector<uint8_t>& r) {
             // Size and buffer both become 152 + 4 = 156, which leaves the empty path as the only
             // fault.
             r[124] = 0;
             r[4] = uint8_t(PHOTO_DATA::HEAD_SIZE + 4);
             r.resize(PHOTO_DATA::HEAD_SIZE + 4);
         }},
        {"cut short", [](std::vector<uint8_t>& r) { r.pop_back(); }},
        {"only part of the head", [](std::vector<uint8_t>& r) { r.resize(100); }},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        // A fresh copy for each case keeps one damage from adding to the next.
        std::vector<uint8_t> rg = rgGood;
        c.fnDamage(rg);
        EXPECT_EQ(CheckedRecordSize(rg.data(), rg.size()), 0u);
    }
    // A null pointer must give 0 whatever length comes with it.
    EXPECT_EQ(CheckedRecordSize(nullptr, 1000), 0u);
}
