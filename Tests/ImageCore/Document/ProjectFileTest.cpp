// Project file framing and the temp-name seam.
#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/ProjectFile.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/FileIo.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"

namespace
{
void OneLayerDoc(COVDoc& doc)
{
    auto img = TestImages::Ramp16(5, 4);
    ASSERT_EQ(doc.AddImageLayer(img.get(), L"bg", -1), 1);
}
} // namespace

TEST(ProjectFile, MetadataBlockFollowsTheStream)
{
    CTempDir dir;
    const std::string szPath = dir.File("a.ovoc");
    COVDoc doc;
    OneLayerDoc(doc);
    ASSERT_TRUE(WriteProjectFile(szPath.c_str(), &doc, 2, [](FILE* f) { return StreamIo::WriteU32(f, 0xABCD1234); }));
    COVDoc back;
    uint32_t nItems = 0, nValue = 0;
    ASSERT_TRUE(ReadProjectFile(szPath.c_str(), &back, [&](FILE* f, uint32_t n) {
        nItems = n;
        return StreamIo::ReadU32(f, &nValue);
    }));
    EXPECT_EQ(nItems, 2u);
    EXPECT_EQ(nValue, 0xABCD1234u);
    EXPECT_EQ(back.GetLayerCount(), 1);
}

TEST(ProjectFile, NoMetadataMeansNoBlockIsRead)
{
    CTempDir dir;
    const std::string szPath = dir.File("b.ovoc");
    COVDoc doc;
    OneLayerDoc(doc);
    ASSERT_TRUE(WriteProjectFile(szPath.c_str(), &doc, 0, nullptr));
    std::vector<uint8_t> rg;
    ASSERT_TRUE(ReadFileBytes(szPath.c_str(), 1 << 20, rg));
    EXPECT_EQ(rg[0] | rg[1] | rg[2] | rg[3], 0);
    bool bCalled = false;
    COVDoc back;
    ASSERT_TRUE(ReadProjectFile(szPath.c_str(), &back, [&](FILE*, uint32_t) { return bCalled = true; }));
    EXPECT_FALSE(bCalled);
}

TEST(ProjectFile, FailedSaveLeavesTheOldFileWhole)
{
    CTempDir dir;
    const std::string szPath = dir.File("c.ovoc");
    COVDoc doc;
    OneLayerDoc(doc);
    ASSERT_TRUE(WriteProjectFile(szPath.c_str(), &doc, 0, nullptr));
    std::vector<uint8_t> rgBefore, rgAfter;
    ASSERT_TRUE(ReadFileBytes(szPath.c_str(), 1 << 20, rgBefore));
    doc.m_sizeCavas.width = 70000; // beyond the stream's limits
    EXPECT_FALSE(WriteProjectFile(szPath.c_str(), &doc, 0, nullptr));
    ASSERT_TRUE(ReadFileBytes(szPath.c_str(), 1 << 20, rgAfter));
    EXPECT_EQ(rgBefore, rgAfter);
}

TEST(TempName, NamesAreUniqueInOnePrivateFolder)
{
    std::set<std::wstring> names;
    for (int i = 0; i < 5; ++i)
    {
        wchar_t szName[512];
        ASSERT_TRUE(GetTempFileName(szName, 512, L"his"));
        const std::wstring sz(szName);
        EXPECT_TRUE(names.insert(sz).second) << "two names within one second differ";
        EXPECT_EQ(sz.rfind(DefaultTempFolder() + L"/his", 0), 0u);
        EXPECT_EQ(sz.substr(sz.size() - 6), L".ovtmp");
    }
    const std::wstring szWideFolder = DefaultTempFolder();
    const std::string szFolder(szWideFolder.begin(), szWideFolder.end());
    struct stat st;
    ASSERT_EQ(stat(szFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    wchar_t szShort[8];
    EXPECT_FALSE(GetTempFileName(szShort, 8, L"his"));
}

TEST(TempName, SeamRoutesToTheInstalledNamer)
{
    struct CFixed : ITempFileNamer
    {
        bool GetTempFileName(wchar_t* pszOut, int nOutLen, const wchar_t*) override
        {
            wcsncpy(pszOut, L"/fixed", size_t(nOutLen));
            return true;
        }
    } fixed;
    SetTempFileNamer(&fixed);
    wchar_t sz[64];
    EXPECT_TRUE(GetTempFileName(sz, 64, L"x"));
    SetTempFileNamer(nullptr);
    EXPECT_STREQ(sz, L"/fixed");
}
