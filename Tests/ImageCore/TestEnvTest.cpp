// The test environment itself: temp folders are private and go away, the corpus is found where CI lays it.
#include "Tests/Common/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

TEST(TestEnv, TempDirIsRemovedWithItsFiles)
{
    std::string szPath;
    {
        CTempDir dir;
        szPath = dir.Path();
        std::ofstream(dir.File("a.bin")) << "x";
        EXPECT_TRUE(std::filesystem::exists(dir.File("a.bin")));
    }
    EXPECT_FALSE(std::filesystem::exists(szPath));
}

TEST(TestEnv, CorpusHasItsManifest)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus at " << TestEnv::CorpusDir();
    EXPECT_TRUE(std::filesystem::exists(TestEnv::CorpusDir() + "/MANIFEST.md"));
}
