// The lasting private temp folder is used only when it is the user's own: made 0700 when missing, refused when it
// is a link, a file, open to others or another user's.
#include "Src/Settings/PrivateTempFolder.h"
#include "Tests/Trevix/ShellFixture.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
TEST(PrivateTempFolder, NameCarriesTheUser)
{
    EXPECT_EQ(PrivateTempFolderPath("/var/tmp"), "/var/tmp/Trevix-" + std::to_string(geteuid()));
}

TEST(PrivateTempFolder, MissingFolderIsMadePrivate)
{
    CTempDir dir;
    const std::string szFolder = dir.File("Trevix-x");
    ASSERT_TRUE(PreparePrivateTempFolder(szFolder));
    struct stat st;
    ASSERT_EQ(lstat(szFolder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(PreparePrivateTempFolder(szFolder)); // and taken again on the next run
}

TEST(PrivateTempFolder, UnsafeFoldersAreRefused)
{
    CTempDir dir;
    const std::string szOwn = dir.File("own");
    ASSERT_EQ(mkdir(szOwn.c_str(), 0700), 0);

    const std::string szLink = dir.File("link");
    ASSERT_EQ(symlink(szOwn.c_str(), szLink.c_str()), 0);
    EXPECT_FALSE(PreparePrivateTempFolder(szLink));

    const std::string szOpen = dir.File("open");
    ASSERT_EQ(mkdir(szOpen.c_str(), 0700), 0);
    ASSERT_EQ(chmod(szOpen.c_str(), 0755), 0);
    EXPECT_FALSE(PreparePrivateTempFolder(szOpen));
    struct stat st;
    ASSERT_EQ(stat(szOpen.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u); // not loosened or tightened behind the owner's back

    const std::string szFile = dir.File("file");
    WriteBytes(szFile, {1});
    EXPECT_FALSE(PreparePrivateTempFolder(szFile));

    EXPECT_FALSE(PreparePrivateTempFolder(dir.File("no/such/parent")));
    EXPECT_FALSE(PreparePrivateTempFolder(""));
}

TEST(PrivateTempFolder, AnotherUsersFolderIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    CTempDir dir;
    const std::string szTheirs = dir.File("theirs");
    ASSERT_EQ(mkdir(szTheirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(szTheirs.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(PreparePrivateTempFolder(szTheirs));
}
} // namespace
