// The JPEG section container on small hand-made JPEG byte streams (the container never decodes the image).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <libexif/exif-data.h>

#include "Lib/ImageCore/Exif/ExifExtra.h"
#include "Lib/ImageCore/Exif/JpegData.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"

namespace
{
using Bytes = std::vector<unsigned char>;

// The length field is big-endian and counts its own two bytes but not the marker: a 7-byte payload
// is written with length 0x0009. It has 16 bits, so a payload may have at most 65533 bytes.
void AddSegment(Bytes& rg, int nMarker, const Bytes& rgPayload)
{
    size_t n = rgPayload.size() + 2;
    rg.insert(rg.end(), {0xFF, static_cast<unsigned char>(nMarker), static_cast<unsigned char>(n >> 8),
                         static_cast<unsigned char>(n & 0xFF)});
    rg.insert(rg.end(), rgPayload.begin(), rgPayload.end());
}

// Takes the length from the caller because the payloads contain zero bytes, at which a plain C
// string would end.
Bytes Text(const char* psz, size_t n)
{
    return Bytes(psz, psz + n);
}

Bytes Text(const std::string& sz)
{
    return Bytes(sz.begin(), sz.end());
}

// SOI, APP0, an optional APP1 payload, DQT, SOS with scan data, and EOI when asked.
Bytes MakeJpeg(const Bytes* pApp1, bool bEoi = true)
{
    Bytes rg = {0xFF, 0xD8};
    AddSegment(rg, 0xE0, Text("JFIF\0\1\1", 7));
    if (pApp1)
        AddSegment(rg, 0xE1, *pApp1);
    // Parentheses make this 65 bytes of value 7, the size of one 8-bit quantisation table with its
    // leading id byte; braces would make two bytes.
    AddSegment(rg, 0xDB, Bytes(65, 7));
    AddSegment(rg, 0xDA, {1, 1, 0, 0, 63, 0});
    // The scan holds the two 0xFF pairs that do not end it: 0xFF 0x00 is a stuffed data byte and
    // 0xFF 0xD0 a restart marker. A parser that stopped at either would keep fewer than these 7
    // bytes.
    rg.insert(rg.end(), {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56});
    if (bEoi)
        rg.insert(rg.end(), {0xFF, 0xD9});
    return rg;
}

Bytes Save(JPEG_CONTAINER* pContainer)
{
    unsigned char* pBuf = nullptr;
    unsigned nSize = 0;
    // The buffer comes from the C allocator and belongs to the caller. A failed save leaves null
    // and 0, which becomes an empty vector here.
    jpeg_data_save_data(pContainer, &pBuf, &nSize);
    Bytes rg(pBuf, pBuf + nSize);
    free(pBuf);
    return rg;
}

// EXIF with a Make entry, serialised as an APP1 payload.
Bytes ExifPayload(const char* pszMake)
{
    ExifData* pData = exif_data_new();
    ExifEntry* pEntry = exif_entry_new();
    // The entry must be in its IFD before it is initialised, because libexif looks up the byte
    // order through the entry's parent.
    exif_content_add_entry(pData->ifd[EXIF_IFD_0], pEntry);
    exif_entry_initialize(pEntry, EXIF_TAG_MAKE);
    free(pEntry->data); // the default allocator is the C library's
    // An ASCII entry counts its closing zero, so "Maker" has 6 components. MakeText relies on that
    // zero to find the end.
    pEntry->components = strlen(pszMake) + 1;
    pEntry->size = pEntry->components;
    pEntry->data = static_cast<unsigned char*>(malloc(pEntry->size));
    memcpy(pEntry->data, pszMake, pEntry->size);
    // Drops only this function's reference; the IFD took its own when the entry was added.
    exif_entry_unref(pEntry);
    unsigned char* pBuf = nullptr;
    unsigned nSize = 0;
    // libexif puts the "Exif" header in front of the data it saves, so the buffer is a complete
    // APP1 payload as it is.
    exif_data_save_data(pData, &pBuf, &nSize);
    Bytes rg(pBuf, pBuf + nSize);
    free(pBuf);
    exif_data_unref(pData);
    return rg;
}

std::vector<int> Markers(JPEG_CONTAINER* pContainer)
{
    std::vector<int> rg;
    for (unsigned s = 0; s < pContainer->nCount; ++s)
        rg.push_back(pContainer->pSections[s].nMarker);
    return rg;
}

void WriteFile(const std::string& szPath, const Bytes& rg)
{
    std::ofstream out(szPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(rg.data()), rg.size());
}

std::string MakeText(ExifData* pData)
{
    // The entry stays owned by its IFD, so it is not released here.
    ExifEntry* pEntry = exif_content_get_entry(pData->ifd[EXIF_IFD_0], EXIF_TAG_MAKE);
    return pEntry ? std::string(reinterpret_cast<char*>(pEntry->data)) : std::string();
}
} // namespace

TEST(JpegData, LoadAndSaveGiveBackTheSameBytes)
{
    Bytes rgExif = ExifPayload("Maker");
    // 28 characters of namespace, a zero and 12 characters of XML make the 41 bytes.
    Bytes rgXmp = Text("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41);
    struct CASE
    {
        const char* pszName;
        Bytes rgFile;
    } rgCases[] = {
        {"no APP1", MakeJpeg(nullptr)},
        {"EXIF APP1", MakeJpeg(&rgExif)},
        {"XMP APP1", MakeJpeg(&rgXmp)},
        {"no EOI", MakeJpeg(&rgExif, false)},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        JPEG_CONTAINER* pContainer = jpeg_data_new_from_data(c.rgFile.data(), c.rgFile.size());
        // A missing EOI does not make the container incomplete, and the save must not add one.
        EXPECT_TRUE(jpeg_data_is_complete(pContainer));
        EXPECT_EQ(Save(pContainer), c.rgFile);
        jpeg_data_unref(pContainer);
    }
}

TEST(JpegData, FileWithoutEoiKeepsAllScanBytes)
{
    Bytes rgFile = MakeJpeg(nullptr, false);
    JPEG_CONTAINER* pContainer = jpeg_data_new_from_data(rgFile.data(), rgFile.size());
    // The scan data is no section of its own: it is kept beside the list, with its size in
    // nScanSize. Without an EOI it runs to the end of the input.
    EXPECT_EQ(Markers(pContainer), (std::vector<int>{0xD8, 0xE0, 0xDB, 0xDA}));
    EXPECT_EQ(pContainer->nScanSize, 7u);
    jpeg_data_unref(pContainer);
}

TEST(JpegData, XmpApp1StaysRawAndIsNotExif)
{
    Bytes rgXmp = Text("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41);
    Bytes rgFile = MakeJpeg(&rgXmp);
    JPEG_CONTAINER* pContainer = jpeg_data_new_from_data(rgFile.data(), rgFile.size());
    // XMP and EXIF share the marker 0xE1, so the container has to tell them apart by how the
    // payload begins.
    EXPECT_EQ(jpeg_data_get_exif_data(pContainer), nullptr);
    // New EXIF goes in as its own APP1 behind SOI; the XMP segment is written unchanged.
    ExifData* pExif = ExifDataNewFromData(ExifPayload("New").data(), ExifPayload("New").size());
    // The container must keep hold of the EXIF itself, because the caller releases its own
    // reference right after this and the save comes later.
    jpeg_data_set_exif_data(pContainer, pExif);
    exif_data_unref(pExif);
    // The first 0xE1 is the new EXIF and the second the XMP segment, still behind APP0. Replacing
    // the first APP1 found would have lost the XMP.
    EXPECT_EQ(Markers(pContainer), (std::vector<int>{0xD8, 0xE1, 0xE0, 0xE1, 0xDB, 0xDA, 0xD9}));
    Bytes rgOut = Save(pContainer);
    EXPECT_NE(std::search(rgOut.begin(), rgOut.end(), rgXmp.begin(), rgXmp.end()), rgOut.end());
    jpeg_data_unref(pContainer);

    JPEG_CONTAINER* pAgain = jpeg_data_new_from_data(rgOut.data(), rgOut.size());
    ExifData* pRead = jpeg_data_get_exif_data(pAgain);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(MakeText(pRead), "New");
    exif_data_unref(pRead);
    jpeg_data_unref(pAgain);
}

TEST(JpegData, ReplacedExifChangesOnlyTheApp1Section)
{
    Bytes rgOld = ExifPayload("Old");
    Bytes rgFile = MakeJpeg(&rgOld);
    JPEG_CONTAINER* pContainer = jpeg_data_new_from_data(rgFile.data(), rgFile.size());
    // The caller gets a reference of its own here and has to release it, even after the
    // container's EXIF has been replaced.
    ExifData* pExif = jpeg_data_get_exif_data(pContainer);
    ASSERT_NE(pExif, nullptr);
    EXPECT_EQ(MakeText(pExif), "Old");
    // Both temporary payloads live until the end of the statement, so the pointer stays valid
    // during the call; the same text gives the same length both times.
    ExifData* pNew = ExifDataNewFromData(ExifPayload("Another").data(), ExifPayload("Another").size());
    jpeg_data_set_exif_data(pContainer, pNew);
    exif_data_unref(pNew);
    exif_data_unref(pExif);
    Bytes rgOut = Save(pContainer);
    JPEG_CONTAINER* pAgain = jpeg_data_new_from_data(rgOut.data(), rgOut.size());
    // Stops the test on a mismatch, since the loop uses one index for both section arrays.
    ASSERT_EQ(pAgain->nCount, pContainer->nCount);
    for (unsigned s = 0; s < pAgain->nCount; ++s)
    {
        const JPEG_SECTION& a = pContainer->pSections[s];
        const JPEG_SECTION& b = pAgain->pSections[s];
        EXPECT_EQ(a.nMarker, b.nMarker);
        // The APP1 is meant to differ, so it is checked by its Make text below and not byte by
        // byte.
        if (a.nMarker != JPEG_MARKER_APP1)
        {
            EXPECT_EQ(Bytes(a.pData, a.pData + a.nSize), Bytes(b.pData, b.pData + b.nSize));
        }
    }
    ExifData* pRead = jpeg_data_get_exif_data(pAgain);
    EXPECT_EQ(MakeText(pRead), "Another");
    exif_data_unref(pRead);
    jpeg_data_unref(pAgain);
    jpeg_data_unref(pContainer);
}

TEST(JpegData, FillBytesAreWrittenBackAsTheyWere)
{
    Bytes rgFile = MakeJpeg(nullptr);
    // JPEG allows any number of 0xFF bytes before a marker. The loader has to remember how many
    // there were, or the saved file would come out nine bytes shorter.
    rgFile.insert(rgFile.begin() + 2, 9, 0xFF); // nine extra fill bytes before APP0
    JPEG_CONTAINER* pContainer = jpeg_data_new_from_data(rgFile.data(), rgFile.size());
    EXPECT_TRUE(jpeg_data_is_complete(pContainer));
    EXPECT_EQ(Save(pContainer), rgFile);
    jpeg_data_unref(pContainer);
}

TEST(JpegData, OversizeExifFailsTheSaveInsteadOfWritingABareMarker)
{
    Bytes rgFile = MakeJpeg(nullptr);
    JPEG_CONTAINER* pContainer = jpeg_data_new_from_data(rgFile.data(), rgFile.size());
    ExifData* pExif = exif_data_new();
    ExifEntry* pEntry = exif_entry_new();
    exif_content_add_entry(pExif->ifd[EXIF_IFD_0], pEntry);
    exif_entry_initialize(pEntry, EXIF_TAG_IMAGE_DESCRIPTION);
    free(pEntry->data);
    // 70000 bytes cannot be described by the 16-bit segment length, whose limit is 65535 with its
    // own two bytes included.
    pEntry->size = pEntry->components = 70000;
    pEntry->data = static_cast<unsigned char*>(calloc(1, pEntry->size));
    // The last byte keeps the zero from calloc and ends the string.
    memset(pEntry->data, 'a', pEntry->size - 1);
    exif_entry_unref(pEntry);
    jpeg_data_set_exif_data(pContainer, pExif);
    exif_data_unref(pExif);
    // Both outputs start with values that are not the expected ones, so the failing save has to
    // set null and 0 itself. The pointer is never followed.
    unsigned char* pBuf = reinterpret_cast<unsigned char*>(1);
    unsigned nSize = 1;
    jpeg_data_save_data(pContainer, &pBuf, &nSize);
    EXPECT_EQ(pBuf, nullptr);
    EXPECT_EQ(nSize, 0u);
    jpeg_data_unref(pContainer);
}

TEST(JpegData, BrokenInputLoadsWhatItCanAndIsIncomplete)
{
    Bytes rgFile = MakeJpeg(nullptr);
    // A section counts as soon as its marker is read, even if its length or payload is broken.
    // Five bytes end after half of the APP0 length, and twelve hold 6 of its 7 payload bytes; both
    // give SOI and APP0. A length of 1 cannot even cover its own two bytes. Fill bytes with no
    // marker behind them add no section, and a byte other than 0xFF between segments ends the
    // parse, so the EOI after it is not counted.
    struct CASE
    {
        const char* pszName;
        Bytes rg;
        unsigned nSections;
    } rgCases[] = {
        {"not a JPEG", Text("hello world"), 0},
        {"cut in a length", Bytes(rgFile.begin(), rgFile.begin() + 5), 2},
        {"cut in a payload", Bytes(rgFile.begin(), rgFile.begin() + 12), 2},
        {"length below 2", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01}, 2},
        {"only fill bytes", Bytes{0xFF, 0xD8, 0xFF, 0xFF}, 1},
        {"garbage between segments", Bytes{0xFF, 0xD8, 0x00, 0xFF, 0xD9}, 1},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        JPEG_CONTAINER* pContainer = jpeg_data_new_from_data(c.rg.data(), c.rg.size());
        EXPECT_FALSE(jpeg_data_is_complete(pContainer));
        EXPECT_EQ(pContainer->nCount, c.nSections);
        jpeg_data_unref(pContainer);
    }
}

TEST(JpegData, SaveFileReplacesThroughATempFileAndKeepsPermissions)
{
    CTempDir dir;
    std::string szPath = dir.File("photo.jpg");
    Bytes rgFile = MakeJpeg(nullptr);
    WriteFile(szPath, rgFile);
    // Set explicitly, because the save creates a new file, which would otherwise get default
    // permissions and not those of the photo.
    chmod(szPath.c_str(), 0640);
    struct stat stBefore;
    stat(szPath.c_str(), &stBefore);

    JPEG_CONTAINER* pContainer = jpeg_data_new_from_file(szPath.c_str());
    ExifData* pExif = ExifDataNewFromData(ExifPayload("Saved").data(), ExifPayload("Saved").size());
    jpeg_data_set_exif_data(pContainer, pExif);
    exif_data_unref(pExif);
    ASSERT_EQ(jpeg_data_save_file(pContainer, szPath.c_str()), 1);
    jpeg_data_unref(pContainer);

    struct stat stAfter;
    // Looks the path up again, since after the rename it leads to another inode.
    stat(szPath.c_str(), &stAfter);
    EXPECT_NE(stAfter.st_ino, stBefore.st_ino); // a new file was renamed into place
    EXPECT_EQ(stAfter.st_mode & 0777, 0640u);
    ExifData* pRead = ExifDataNewFromFile(szPath.c_str());
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(MakeText(pRead), "Saved");
    exif_data_unref(pRead);
    int nEntries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        nEntries += entry.is_regular_file();
    EXPECT_EQ(nEntries, 1); // no temp file left behind
}

TEST(JpegData, SaveFileNeverReplacesAPhotoWithAPartialParse)
{
    CTempDir dir;
    std::string szPath = dir.File("cut.jpg");
    Bytes rgFile = MakeJpeg(nullptr);
    rgFile.resize(12); // cut inside APP0
    WriteFile(szPath, rgFile);
    // Twelve bytes still load as two sections, so the save has to go by completeness and not by
    // whether there is anything to write.
    JPEG_CONTAINER* pContainer = jpeg_data_new_from_file(szPath.c_str());
    EXPECT_EQ(jpeg_data_save_file(pContainer, szPath.c_str()), 0);
    jpeg_data_unref(pContainer);
    // The refusal must come before the target is touched: the file still holds its 12 bytes.
    EXPECT_EQ(Golden::ReadBytes(szPath), rgFile);

    // A file that cannot be read gives an empty container, not null. It still has to be released,
    // and saving it is refused.
    JPEG_CONTAINER* pMissing = jpeg_data_new_from_file(dir.File("missing.jpg").c_str());
    EXPECT_EQ(pMissing->nCount, 0u);
    EXPECT_EQ(jpeg_data_save_file(pMissing, dir.File("missing.jpg").c_str()), 0);
    jpeg_data_unref(pMissing);
}

TEST(JpegData, NullContainerDoesNothing)
{
    EXPECT_EQ(jpeg_data_get_section(nullptr, JPEG_MARKER_SOI), nullptr);
    EXPECT_EQ(jpeg_data_get_exif_data(nullptr), nullptr);
    EXPECT_EQ(jpeg_data_append_section(nullptr), nullptr);
    EXPECT_EQ(jpeg_data_save_file(nullptr, "x.jpg"), 0);
    // This call and the next return nothing to check; they pass by coming back without a crash.
    jpeg_data_set_exif_data(nullptr, nullptr);
    jpeg_data_unref(nullptr);
}
