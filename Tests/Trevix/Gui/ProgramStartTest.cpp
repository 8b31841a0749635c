// The built program started as a user starts it, each run on folders inside a temp folder: it opens its window, which
// the X server shows with the frame, its caption buttons and the main tab frame (photographed into the build tree for
// a person to look at), and closes cleanly on the window manager's close request: exit code 0, no GTK critical
// warning, and in the sanitizer build no error and no leak of ours. The start modes reach the window, the start and
// exit sequence fills and saves the store, and refused command lines end without a window.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
class ProgramStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    }
};

TEST_F(ProgramStart, OpensItsWindowAndClosesCleanlyOnTheWindowManagersRequest)
{
    struct
    {
        const char* pszName;
        std::vector<std::string> rgArgs;
        int nMode;
    } const rgCases[] = {
        {"album", {}, 0},
        {"plug-in edit", {"-i0", "hand.tmp"}, 1},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CShellFolders folders;
        CProgramRun run;
        ASSERT_TRUE(run.Start(folders, c.rgArgs, ProgramEnv(folders, "print")));
        ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE + std::to_string(c.nMode)))
            << run.Output() << "\n" << run.Errors();
        const unsigned long nWindow = run.FindWindow();
        ASSERT_NE(0u, nWindow) << "the window is on the display";

        const std::string szDir = TestEnv::BuildDir() + "/Trevix";
        std::filesystem::create_directories(szDir);
        const std::string szShot = szDir + "/startup-mode" + std::to_string(c.nMode) + ".png";
        ASSERT_TRUE(CProgramRun::Photograph(nWindow, szShot));
        CHalvicImage8 shot;
        ASSERT_TRUE(shot.LoadFile(std::wstring(szShot.begin(), szShot.end()).c_str()));
        EXPECT_GE(shot.m_nWidth, 1010u);
        EXPECT_GE(shot.m_nHeight, 690u);
        // The frame's title strip, the main tab frame and the window body are not one flat colour.
        EXPECT_NE(shot.GetPixel(20, 5), shot.GetPixel(shot.m_nWidth / 2, shot.m_nHeight / 2));

        ASSERT_TRUE(run.RequestClose(nWindow));
        EXPECT_EQ(0, run.Wait()) << run.Errors();
        ExpectCleanErrors(run.Errors());
    }
}

TEST_F(ProgramStart, StartAndExitFillAndSaveTheStore)
{
    CShellFolders folders;
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {}, ProgramEnv(folders, "exit")));
    ASSERT_EQ(0, run.Wait()) << run.Output() << run.Errors();
    EXPECT_NE(run.Output().find(std::string(FIRST_FRAME_LINE) + "0"), std::string::npos) << run.Output();
    ExpectCleanErrors(run.Errors());
    EXPECT_TRUE(Exists(folders.File("data/Trevix/config-pro.dat")));
    const std::vector<uint8_t> rgCfg = ReadBytes(folders.File("data/Trevix/global.cfg"));
    EXPECT_EQ(std::string(rgCfg.begin(), rgCfg.end()), ProgramPath());
    const std::vector<uint8_t> rgIni = ReadBytes(folders.File("data/Trevix/Trevix-pro.cfg"));
    EXPECT_NE(std::string(rgIni.begin(), rgIni.end()).find("[Program]"), std::string::npos);
}

TEST_F(ProgramStart, StartModesReachTheWindow)
{
    struct
    {
        std::vector<std::string> rgArgs;
        int nMode;
    } const rgCases[] = {
        {{"photo.jpg"}, 10},
        {{"-i2", "hand.tmp"}, 3},
        {{"-o", "-i4", "hand.tmp"}, 5},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nMode);
        CShellFolders folders;
        CProgramRun run;
        ASSERT_TRUE(run.Start(folders, c.rgArgs, ProgramEnv(folders, "exit")));
        EXPECT_EQ(0, run.Wait()) << run.Errors();
        EXPECT_NE(run.Output().find(FIRST_FRAME_LINE + std::to_string(c.nMode)), std::string::npos) << run.Output();
    }
}

TEST_F(ProgramStart, RefusedCommandLinesEndWithoutTouchingTheStore)
{
    for (const char* pszArgs : {"-i5", "-i0", "-h", "-x"})
    {
        SCOPED_TRACE(pszArgs);
        CShellFolders folders;
        CProgramRun run;
        std::vector<std::string> rgArgs = {pszArgs};
        if (std::string(pszArgs) == "-i5")
            rgArgs.push_back("hand.tmp");
        ASSERT_TRUE(run.Start(folders, rgArgs, ProgramEnv(folders, "exit")));
        EXPECT_NE(0, run.Wait());
        EXPECT_FALSE(Exists(folders.File("data/Trevix")));
    }
}
} // namespace
