// EXIF reading additions: file kinds, TIFF in both byte orders, bare TIFF blocks and the keyword tag.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <libexif/exif-data.h>

#include "Lib/ImageCore/Exif/ExifExtra.h"
#include "Lib/ImageCore/Exif/JpegData.h"
#include "Tests/Common/TestEnv.h"

namespace
{
using Bytes = std::vector<unsigned char>;

// Appends the low 16 bits of v: 0x0112 becomes 01 12 in big-endian order and 12 01 in
// little-endian order.
void Put16(Bytes& rg, unsigned v, bool bBig)
{
    rg.push_back(bBig ? v >> 8 : v & 0xFF);
    rg.push_back(bBig ? v & 0xFF : v >> 8);
}

// Orders the two halves and leaves the bytes within them to Put16: 0x12345678 becomes 78 56 34 12
// in little-endian order.
void Put32(Bytes& rg, unsigned v, bool bBig)
{
    Put16(rg, bBig ? v >> 16 : v & 0xFFFF, bBig);
    Put16(rg, bBig ? v & 0xFFFF : v >> 16, bBig);
}

// A TIFF header with IFD 0 holding Make "Cam" (inline), Orientation 6 and an entry of tag nExtraTag (ASCII
// "a b", inline), in the given byte order.
Bytes MakeTiff(bool bBig, unsigned nExtraTag)
{
    Bytes rg;
    rg.push_back(bBig ? 'M' : 'I');
    rg.push_back(bBig ? 'M' : 'I');
    Put16(rg, 42, bBig);
    // IFD 0 starts at offset 8, right behind the header of 2 + 2 + 4 bytes.
    Put32(rg, 8, bBig);
    Put16(rg, 3, bBig);
    // An entry is 12 bytes: tag, type, count and a 4-byte value field. "Cam" with its null is
    // exactly 4 bytes, so it sits in the field and not behind an offset.
    Put16(rg, 0x010F, bBig), Put16(rg, 2, bBig), Put32(rg, 4, bBig), rg.insert(rg.end(), {'C', 'a', 'm', 0});
    // A SHORT fills only the first two bytes of the value field in either byte order; the extra 0
    // pads it to four.
    Put16(rg, 0x0112, bBig), Put16(rg, 3, bBig), Put32(rg, 1, bBig), Put16(rg, 6, bBig), Put16(rg, 0, bBig);
    // TIFF wants entries in ascending tag order, so nExtraTag should be above 0x0112.
    Put16(rg, nExtraTag, bBig), Put16(rg, 2, bBig), Put32(rg, 4, bBig), rg.insert(rg.end(), {'a', ' ', 'b', 0});
    Put32(rg, 0, bBig);
    return rg;
}

std::string Text(ExifData* pData, ExifIfd ifd, ExifTag tag)
{
    ExifEntry* pEntry = exif_content_get_entry(pData->ifd[ifd], tag);
    // The text may lack a closing null, so strnlen stops at the entry's size. "(none)" tells a
    // missing entry from an empty one.
    return pEntry ? std::string(reinterpret_cast<char*>(pEntry->data), strnlen((char*)pEntry->data, pEntry->size))
                  : std::string("(none)");
}

// Replaces a file that already exists, which the bad offset test relies on when it writes the same
// path again.
void WriteFile(const std::string& szPath, const Bytes& rg)
{
    std::ofstream out(szPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(rg.data()), rg.size());
}
} // namespace

TEST(ExifExtra, ImageKindFollowsTheExtension)
{
    // The rows settle what counts as an extension: case is ignored, a dot before the last slash or
    // backslash belongs to a folder, and a name that is nothing but ".jpg" has none.
    struct CASE
    {
        const char* pszPath;
        int nKind;
    } rgCases[] = {
        {"photo.JPG", EXIF_KIND_JPEG}, {"a/b.jpeg", EXIF_KIND_JPEG}, {"scan.tiff", EXIF_KIND_TIFF},
        {"scan.TIF", EXIF_KIND_TIFF},  {"raw.nef", EXIF_KIND_OTHER}, {"nodot", EXIF_KIND_OTHER},
        {"dir.jpg\\file", EXIF_KIND_OTHER}, {"dir.x/file", EXIF_KIND_OTHER}, {".jpg", EXIF_KIND_OTHER},
        {"", EXIF_KIND_OTHER},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszPath);
        EXPECT_EQ(ExifGetImageType(c.pszPath), c.nKind);
    }
    EXPECT_EQ(ExifGetImageType(nullptr), EXIF_KIND_OTHER);
    std::string szLong(5000, 'a');
    EXPECT_EQ(ExifGetImageType((szLong + ".tif").c_str()), EXIF_KIND_TIFF); // no fixed path buffer cuts it
}

TEST(ExifExtra, TiffFilesOfBothByteOrdersGiveTheirExif)
{
    CTempDir dir;
    for (bool bBig : {false, true})
    {
        SCOPED_TRACE(bBig ? "MM" : "II");
        std::string szPath = dir.File(bBig ? "mm.tif" : "ii.tif");
        WriteFile(szPath, MakeTiff(bBig, 0x0131));
        ExifData* pData = ExifDataNewFromFile(szPath.c_str());
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(Text(pData, EXIF_IFD_0, EXIF_TAG_MAKE), "Cam");
        ExifEntry* pOrientation = exif_content_get_entry(pData->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        ASSERT_NE(pOrientation, nullptr);
        // The value bytes stay in the file's own order, so they are decoded with the order kept in
        // the data; both files must give 6.
        EXPECT_EQ(exif_get_short(pOrientation->data, exif_data_get_byte_order(pData)), 6);
        exif_data_unref(pData);

        // The same file through a loader, as the thumbnail reader uses it.
        ExifLoader* pLoader = exif_loader_new();
        ExifLoaderWriteFile(pLoader, szPath.c_str());
        ExifData* pLoaded = exif_loader_get_data(pLoader);
        ASSERT_NE(pLoaded, nullptr);
        EXPECT_EQ(Text(pLoaded, EXIF_IFD_0, EXIF_TAG_MAKE), "Cam");
        exif_data_unref(pLoaded);
        exif_loader_unref(pLoader);
    }
    // The extension is right but there is no TIFF header, so the content decides and the result is
    // null.
    WriteFile(dir.File("text.tif"), Bytes{'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(ExifDataNewFromFile(dir.File("text.tif").c_str()), nullptr);
    EXPECT_EQ(ExifDataNewFromFile(dir.File("missing.jpg").c_str()), nullptr);
    EXPECT_EQ(ExifDataNewFromFile(dir.File("ii.png").c_str()), nullptr);
}

TEST(ExifExtra, BareTiffBlockParsesLikeOneBehindTheExifHeader)
{
    Bytes rgTiff = MakeTiff(false, 0x0131);
    Bytes rgExif = {'E', 'x', 'i', 'f', 0, 0};
    // Offsets inside the block count from the TIFF header and not from "Exif", so the same TIFF
    // bytes work behind the six extra ones.
    rgExif.insert(rgExif.end(), rgTiff.begin(), rgTiff.end());
    ExifData* pBare = ExifDataNewFromData(rgTiff.data(), rgTiff.size());
    ExifData* pHeaded = ExifDataNewFromData(rgExif.data(), rgExif.size());
    // ASSERT, because the loop below indexes both entry arrays with one count.
    ASSERT_EQ(pBare->ifd[EXIF_IFD_0]->count, pHeaded->ifd[EXIF_IFD_0]->count);
    // Keeps the comparison from passing with two empty directories.
    EXPECT_GE(pBare->ifd[EXIF_IFD_0]->count, 3u);
    for (unsigned i = 0; i < pBare->ifd[EXIF_IFD_0]->count; ++i)
        EXPECT_EQ(pBare->ifd[EXIF_IFD_0]->entries[i]->tag, pHeaded->ifd[EXIF_IFD_0]->entries[i]->tag);
    EXPECT_EQ(Text(pBare, EXIF_IFD_0, EXIF_TAG_SOFTWARE), "a b");
    exif_data_unref(pBare);
    exif_data_unref(pHeaded);
}

TEST(ExifExtra, KeywordTagIsKeptInIfd0WhileOtherUnknownTagsGo)
{
    Bytes rgKeyword = MakeTiff(true, EXIF_TAG_KEYWORDS);
    ExifData* pKeyword = ExifDataNewFromData(rgKeyword.data(), rgKeyword.size());
    EXPECT_EQ(Text(pKeyword, EXIF_IFD_0, EXIF_TAG_KEYWORDS), "a b");
    exif_data_unref(pKeyword);
    // 0xCF62 is one above the keyword tag 0xCF61, so a filter that let through a range of tags
    // would show up here.
    Bytes rgUnknown = MakeTiff(true, 0xCF62);
    ExifData* pUnknown = ExifDataNewFromData(rgUnknown.data(), rgUnknown.size());
    EXPECT_EQ(Text(pUnknown, EXIF_IFD_0, static_cast<ExifTag>(0xCF62)), "(none)");
    // Only the unknown entry is dropped; its neighbours stay.
    EXPECT_EQ(Text(pUnknown, EXIF_IFD_0, EXIF_TAG_MAKE), "Cam");
    exif_data_unref(pUnknown);

    EXPECT_EQ(ExifTagGetSupportLevelInIfd(EXIF_TAG_KEYWORDS, EXIF_IFD_0, EXIF_DATA_TYPE_COUNT),
              EXIF_SUPPORT_LEVEL_OPTIONAL);
    EXPECT_EQ(ExifTagGetSupportLevelInIfd(EXIF_TAG_KEYWORDS, EXIF_IFD_GPS, EXIF_DATA_TYPE_COUNT),
              EXIF_SUPPORT_LEVEL_NOT_RECORDED);
    // For other tags the wrapper must give libexif's own answer.
    EXPECT_EQ(ExifTagGetSupportLevelInIfd(EXIF_TAG_MAKE, EXIF_IFD_0, EXIF_DATA_TYPE_COUNT),
              exif_tag_get_support_level_in_ifd(EXIF_TAG_MAKE, EXIF_IFD_0, EXIF_DATA_TYPE_COUNT));
}

// Keywords written through the container come back from a file, through our reader and (where installed) exiftool.
TEST(ExifExtra, KeywordsWrittenIntoAJpegReadBack)
{
    CTempDir dir;
    std::string szPath = dir.File("k.jpg");
    // A very small JPEG: start of image, a start of scan whose length 2 covers only the length
    // field, two data bytes and end of image.
    Bytes rgJpeg = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0x22, 0xFF, 0xD9};
    WriteFile(szPath, rgJpeg);
    ExifData* pExif = exif_data_new();
    exif_data_set_byte_order(pExif, EXIF_BYTE_ORDER_INTEL);
    ExifEntry* pEntry = exif_entry_new();
    exif_content_add_entry(pExif->ifd[EXIF_IFD_0], pEntry);
    pEntry->tag = EXIF_TAG_KEYWORDS;
    pEntry->format = EXIF_FORMAT_ASCII;
    // Nine characters and the null make 10; size and components are equal because an ASCII
    // component is one byte.
    pEntry->size = pEntry->components = 10;
    // The entry owns this buffer and libexif's default allocator releases it with free, so it has
    // to come from malloc.
    pEntry->data = static_cast<unsigned char*>(malloc(10));
    memcpy(pEntry->data, "beach sun", 10);
    // The directory holds its own reference since exif_content_add_entry, so only the local one is
    // given up.
    exif_entry_unref(pEntry);
    JPEG_CONTAINER* pContainer = jpeg_data_new_from_file(szPath.c_str());
    jpeg_data_set_exif_data(pContainer, pExif);
    exif_data_unref(pExif);
    // Saves over the file the container was read from, after the local reference to the EXIF data
    // is gone.
    ASSERT_EQ(jpeg_data_save_file(pContainer, szPath.c_str()), 1);
    jpeg_data_unref(pContainer);

    ExifData* pRead = ExifDataNewFromFile(szPath.c_str());
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(Text(pRead, EXIF_IFD_0, EXIF_TAG_KEYWORDS), "beach sun");
    exif_data_unref(pRead);

    // The read through our own reader is already checked by now, so a skip loses only the second
    // opinion.
    if (system("command -v exiftool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "exiftool not installed";
    // exiftool names a tag it has no name for "Exif_0x<tag>".
    std::string szCommand = "exiftool -u -s3 -IFD0:Exif_0xcf61 '" + szPath + "' > '" + dir.File("out.txt") + "'";
    ASSERT_EQ(system(szCommand.c_str()), 0);
    std::ifstream in(dir.File("out.txt"));
    std::string szLine;
    std::getline(in, szLine);
    EXPECT_EQ(szLine, "beach sun");
}

namespace
{
// A TIFF of nPad picture bytes followed by IFD 0 (Make out of line, Orientation, strip offset) and an EXIF IFD
// (ExposureTime out of line), so that every IFD lies beyond the first 64 KiB when nPad is large.
Bytes MakeFarTiff(bool bBig, size_t nPad, uint32_t nExifOffsetOverride = 0)
{
    Bytes rg;
    rg.push_back(bBig ? 'M' : 'I');
    rg.push_back(bBig ? 'M' : 'I');
    Put16(rg, 42, bBig);
    // The picture bytes come first and push IFD 0 back: nPad 200000 puts it at 200008.
    const uint32_t nIfd0 = static_cast<uint32_t>(8 + nPad);
    Put32(rg, nIfd0, bBig);
    rg.resize(8 + nPad, 0x77);
    // Behind IFD 0, which takes 2 bytes of count, four entries of 12 and 4 for the next offset, 54
    // in all: 200008 + 54 = 200062.
    const uint32_t nMake = nIfd0 + 2 + 4 * 12 + 4;
    // "Scanner" and its null take 8 bytes, so the EXIF IFD starts at 200070.
    const uint32_t nExif = nMake + 8;
    // One entry makes that IFD 18 bytes long, which puts the exposure time at 200088. These sums
    // must follow any change to the entries written below.
    const uint32_t nExposure = nExif + 2 + 12 + 4;
    Put16(rg, 4, bBig);
    // Eight bytes don't fit the 4-byte value field, so it holds the offset of the text instead.
    Put16(rg, 0x010F, bBig), Put16(rg, 2, bBig), Put32(rg, 8, bBig), Put32(rg, nMake, bBig);
    // The strip offset 8 points at the padding right behind the header.
    Put16(rg, 0x0111, bBig), Put16(rg, 4, bBig), Put32(rg, 1, bBig), Put32(rg, 8, bBig);
    Put16(rg, 0x0112, bBig), Put16(rg, 3, bBig), Put32(rg, 1, bBig), Put16(rg, 3, bBig), Put16(rg, 0, bBig);
    Put16(rg, 0x8769, bBig), Put16(rg, 4, bBig), Put32(rg, 1, bBig),
        Put32(rg, nExifOffsetOverride ? nExifOffsetOverride : nExif, bBig);
    Put32(rg, 0, bBig);
    rg.insert(rg.end(), {'S', 'c', 'a', 'n', 'n', 'e', 'r', 0});
    Put16(rg, 1, bBig);
    Put16(rg, 0x829A, bBig), Put16(rg, 5, bBig), Put32(rg, 1, bBig), Put32(rg, nExposure, bBig);
    Put32(rg, 0, bBig);
    // A RATIONAL is two 32-bit numbers, here 1/60 of a second.
    Put32(rg, 1, bBig), Put32(rg, 60, bBig);
    return rg;
}
} // namespace

TEST(ExifExtra, TiffWhoseIfdsLieBeyondOneSegmentIsRead)
{
    CTempDir dir;
    for (bool bBig : {false, true})
    {
        SCOPED_TRACE(bBig ? "MM" : "II");
        std::string szPath = dir.File(bBig ? "far_mm.tif" : "far_ii.tif");
        // 200000 bytes of padding exceed the 65535 that the length field of a JPEG segment can
        // express, so the directories can't be reached within the first segment's worth of data.
        WriteFile(szPath, MakeFarTiff(bBig, 200000));
        ExifData* pData = ExifDataNewFromFile(szPath.c_str());
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(Text(pData, EXIF_IFD_0, EXIF_TAG_MAKE), "Scanner");
        ExifEntry* pOrientation = exif_content_get_entry(pData->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        ASSERT_NE(pOrientation, nullptr);
        EXPECT_EQ(exif_get_short(pOrientation->data, exif_data_get_byte_order(pData)), 3);
        ExifEntry* pExposure = exif_content_get_entry(pData->ifd[EXIF_IFD_EXIF], EXIF_TAG_EXPOSURE_TIME);
        ASSERT_NE(pExposure, nullptr);
        // Reaching 60 takes two jumps, from IFD 0 to the EXIF IFD and from its entry to the value.
        EXPECT_EQ(exif_get_rational(pExposure->data, exif_data_get_byte_order(pData)).denominator, 60u);
        exif_data_unref(pData);
    }
}

TEST(ExifExtra, FarTiffWithBadOffsetsReadsWhatIsSound)
{
    CTempDir dir;
    std::string szPath = dir.File("bad.tif");
    // The EXIF IFD pointer leads outside the file: IFD 0 is still read, the EXIF IFD is not.
    WriteFile(szPath, MakeFarTiff(false, 100000, 0xFFFFFF00u));
    ExifData* pData = ExifDataNewFromFile(szPath.c_str());
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(Text(pData, EXIF_IFD_0, EXIF_TAG_MAKE), "Scanner");
    EXPECT_EQ(exif_content_get_entry(pData->ifd[EXIF_IFD_EXIF], EXIF_TAG_EXPOSURE_TIME), nullptr);
    exif_data_unref(pData);
    // IFD 0 cut off by the end of the file, and IFD 0 pointing outside it: no crash.
    Bytes rg = MakeFarTiff(true, 100000);
    // Leaves 20 bytes of IFD 0: the count, the whole Make entry and 6 bytes of the next. The Make
    // text would start at 100062, past the new end at 100028.
    rg.resize(100000 + 8 + 20);
    WriteFile(szPath, rg);
    // Null and a partial result are both accepted; the data is released if there is any.
    if (ExifData* pCut = ExifDataNewFromFile(szPath.c_str()))
        exif_data_unref(pCut);
    // The file is big-endian, so byte 4 is the top byte of the IFD 0 offset: 0x000186A8 becomes
    // 0xFF0186A8, far beyond the end.
    rg[4] = 0xFF;
    WriteFile(szPath, rg);
    if (ExifData* pOut = ExifDataNewFromFile(szPath.c_str()))
        exif_data_unref(pOut);
}
