// Temp files: which paths count as inside the private folder, exclusive creation and opening without links.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Lib/ImageCore/Document/TempName.h"

namespace
{
// These tests pin down how temp files are named, created and opened in the private folder. A name
// from GetTempFileName is only a path; CreateTempFileExclusive makes the file, and
// OpenTempFileNoFollow opens it again but refuses links and folders. Wide paths are narrowed
// character by character for the POSIX calls, which suits plain ASCII paths.
std::string Narrow(const std::wstring& sz)
{
    return std::string(sz.begin(), sz.end());
}
} // namespace

TEST(TempNameFolder, InsideMeansOnePlainNameInTheFolder)
{
    const std::wstring szFolder = TempFolder();
    // With an empty folder the rows below would turn into paths under the root.
    ASSERT_FALSE(szFolder.empty());
    struct Case
    {
        std::wstring szPath;
        bool bInside;
    };
    const Case rgCases[] = {
        {szFolder + L"/his1_0.ovtmp", true},
        {szFolder + L"/sub/his.ovtmp", false},
        {szFolder + L"/../his.ovtmp", false},
        {szFolder + L"/..", false},
        {szFolder + L"/.", false},
        {szFolder + L"/", false},
        {szFolder, false},
        {szFolder + L"x/his.ovtmp", false}, // a sibling folder sharing the prefix
        {L"/etc/passwd", false},
        {L"his.ovtmp", false},
    };
    for (const Case& c : rgCases)
        EXPECT_EQ(IsInsideTempFolder(c.szPath.c_str()), c.bInside) << Narrow(c.szPath);
    EXPECT_FALSE(IsInsideTempFolder(nullptr));
}

TEST(TempNameFolder, ExclusiveCreationAndNoFollowOpening)
{
    wchar_t szName[512];
    ASSERT_TRUE(GetTempFileName(szName, 512, L"tst"));
    FILE* pFile = CreateTempFileExclusive(szName);
    ASSERT_NE(pFile, nullptr);
    std::fputs("abc", pFile);
    std::fclose(pFile);
    struct stat st;
    ASSERT_EQ(stat(Narrow(szName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(CreateTempFileExclusive(szName), nullptr) << "an existing file is never reused";

    // Reading "abc" here also shows that the refused second creation did not empty the file.
    pFile = OpenTempFileNoFollow(szName, false);
    ASSERT_NE(pFile, nullptr);
    char sz[4] = {};
    EXPECT_EQ(std::fread(sz, 1, 3, pFile), 3u);
    EXPECT_STREQ(sz, "abc");
    std::fclose(pFile);

    wchar_t szLink[512];
    ASSERT_TRUE(GetTempFileName(szLink, 512, L"lnk"));
    // The link points to a good file in the same folder, so a refusal can only be due to the link
    // itself.
    ASSERT_EQ(symlink(Narrow(szName).c_str(), Narrow(szLink).c_str()), 0);
    EXPECT_EQ(OpenTempFileNoFollow(szLink, false), nullptr);
    EXPECT_EQ(OpenTempFileNoFollow(szLink, true), nullptr);
    EXPECT_EQ(CreateTempFileExclusive(szLink), nullptr);
    EXPECT_EQ(OpenTempFileNoFollow(TempFolder().c_str(), false), nullptr) << "a folder is not a file";
    // unlink removes the link and not its target, so both names are removed.
    unlink(Narrow(szLink).c_str());
    unlink(Narrow(szName).c_str());
}
