// The temp files a killed save leaves beside a user's file: which names are the program's own, and their removal
// (only regular files of this user older than the program's start, never a link, a folder or a user's file).
#include "Lib/ImageCore/SaveLeftovers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Tests/Common/TestEnv.h"

namespace
{
// Seconds before the program's start that a leftover was last written.
constexpr time_t LEFT_BEFORE_START = 60;

void MakeFile(const std::string& szPath, time_t tModified)
{
    std::ofstream(szPath) << "x";
    const struct timespec rgTimes[2] = {{tModified, 0}, {tModified, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, szPath.c_str(), rgTimes, 0));
}

bool Exists(const std::string& szPath)
{
    struct stat st;
    return lstat(szPath.c_str(), &st) == 0;
}

TEST(SaveLeftovers, OnlyTheProgramsOwnTempNamesCount)
{
    const struct
    {
        const char* pszName;
        bool bOwn;
    } rgCases[] = {
        {".trevix-back-a1B2c3.jpg", true},    {".trevix-back-a1B2c3.TIFF", true}, {".trevix-back-a1B2c3", true},
        {".trevix-save-Zz09aa", true},        {".trevix-save-Zz09aa.jpg", false}, // the replace writes no extension
        {".trevix-back-a1B2c.jpg", false},    {".trevix-back-a1B2c3x.jpg", false}, {".trevix-back-a1B2c3.tar.gz", false},
        {".trevix-back-a1B2c3.", false},      {".trevix-back-a1-2c3.jpg", false}, {"trevix-back-a1B2c3.jpg", false},
        {"photo.jpg", false},                 {".trevix-save-", false},
    };
    for (const auto& c : rgCases)
        EXPECT_EQ(c.bOwn, IsSaveLeftoverName(c.pszName)) << c.pszName;
}

TEST(SaveLeftovers, OldLeftoversGoAndEverythingElseStays)
{
    CTempDir dir;
    const time_t tOld = ProgramStartTime() - LEFT_BEFORE_START;
    MakeFile(dir.File(".trevix-back-a1B2c3.jpg"), tOld);
    MakeFile(dir.File(".trevix-save-Zz09aa"), tOld);
    // Written after the start: another running instance may still be saving through it.
    MakeFile(dir.File(".trevix-back-young1.jpg"), ProgramStartTime() + 1);
    MakeFile(dir.File("photo.jpg"), tOld);
    MakeFile(dir.File(".trevix-back-a1B2c.jpg"), tOld);
    // A link with a leftover's name, to an old file of the user's: neither goes.
    MakeFile(dir.File("target.jpg"), tOld);
    ASSERT_EQ(0, symlink(dir.File("target.jpg").c_str(), dir.File(".trevix-back-link01.jpg").c_str()));
    ASSERT_EQ(0, mkdir(dir.File(".trevix-save-folder").c_str(), 0700));
    MakeFile(dir.File(".trevix-save-folder/.trevix-save-inside"), tOld);

    EXPECT_EQ(2, RemoveSaveLeftovers(dir.Path(), ProgramStartTime()));
    EXPECT_FALSE(Exists(dir.File(".trevix-back-a1B2c3.jpg")));
    EXPECT_FALSE(Exists(dir.File(".trevix-save-Zz09aa")));
    for (const char* pszKept : {".trevix-back-young1.jpg", "photo.jpg", ".trevix-back-a1B2c.jpg", "target.jpg",
                                ".trevix-back-link01.jpg", ".trevix-save-folder/.trevix-save-inside"})
        EXPECT_TRUE(Exists(dir.File(pszKept))) << pszKept;
    EXPECT_EQ(0, RemoveSaveLeftovers(dir.File("missing"), ProgramStartTime())) << "a missing folder";
}
} // namespace
