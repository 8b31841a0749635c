// The album's tag writer on a real camera photo: the new keyword text is read back and every other EXIF entry (GPS
// position, maker note, lens and exposure data) and the coded picture are as before. Skips when the corpus is absent.
#include <gtest/gtest.h>

#include <algorithm>

#include <libexif/exif-data.h>

#include "Lib/ImageCore/Exif/ExifExtra.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Src/Trevix/Album/Index/PhotoTagWriter.h"
#include "Tests/Common/ExifJpegFiles.h"
#include "Tests/Common/ExifKept.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"

TEST(PhotoTagWriter, SetTagsKeepsTheCameraDataOfARealPhoto)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    // A camera JPEG with a GPS position and a maker note.
    std::vector<uint8_t> rgOriginal = Golden::ReadBytes(TestEnv::CorpusDir() + "/exif/exif-samples/DSCN0010.jpg");
    ASSERT_FALSE(rgOriginal.empty());
    CTempDir dir;
    std::string szBefore = dir.File("before.jpg"), szPath = dir.File("photo.jpg");
    ASSERT_TRUE(ExifJpegFiles::WriteBytes(szBefore, rgOriginal));
    ASSERT_TRUE(ExifJpegFiles::WriteBytes(szPath, rgOriginal));

    EXPECT_EQ(PhotoTagWriter::SetTags(nullptr, ExifJpegFiles::Wide(szPath).c_str(), L"tuscany hills"),
              PhotoTagWriter::RESULT::TAGGED);
    CMetaData meta;
    ASSERT_TRUE(meta.FromFile(ExifJpegFiles::Wide(szPath).c_str()));
    ASSERT_TRUE(meta.m_Info.m_strKeywords.IsValid());
    EXPECT_EQ(std::wstring(meta.m_Info.m_strKeywords.m_pStr), L"tuscany hills");
    EXPECT_EQ(meta.m_Info.m_nLatitudeRef, 'N');
    EXPECT_GE(ExifKept::ExpectEntriesKept(szBefore, szPath, EXIF_TAG_KEYWORDS), 40);
    EXPECT_EQ(ExifKept::JpegScanData(szPath), ExifKept::JpegScanData(szBefore));

    // A damaged block: nothing written.
    std::vector<uint8_t> rgDamaged = rgOriginal;
    const uint8_t rgHeader[] = {'E', 'x', 'i', 'f', 0, 0};
    auto it = std::search(rgDamaged.begin(), rgDamaged.end(), std::begin(rgHeader), std::end(rgHeader));
    ASSERT_NE(it, rgDamaged.end());
    std::fill(it + 6, it + 10, 0x5A);
    ASSERT_TRUE(ExifJpegFiles::WriteBytes(szPath, rgDamaged));
    EXPECT_EQ(PhotoTagWriter::SetTags(nullptr, ExifJpegFiles::Wide(szPath).c_str(), L"tuscany"),
              PhotoTagWriter::RESULT::NOT_WRITTEN);
    EXPECT_EQ(Golden::ReadBytes(szPath), rgDamaged);
}
