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
#include "Tests/Trevix/Gui/RoadHarness.h"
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
        const wchar_t* pszMessage; // the string key of the message the start shows, null for none
    } const rgCases[] = {
        {"album", {}, 0, nullptr},
        {"plug-in edit without its hand-over file", {"-i0", "hand.tmp"}, 1, L"unexpect"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CShellFolders folders;
        CProgramRun run;
        ASSERT_TRUE(run.Start(folders, c.rgArgs, ProgramEnv(folders)));
        ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE + std::to_string(c.nMode)))
            << run.Log() << "\n" << run.Errors();
        const unsigned long nWindow = run.FindWindow();
        ASSERT_NE(0u, nWindow) << "the window is on the display";

        const std::string szDir = TestEnv::BuildDir() + "/Trevix";
        std::filesystem::create_directories(szDir);
        if (c.pszMessage)
        {
            ASSERT_TRUE(RoadAnswerMessageBox(run, ShippedText(c.pszMessage), 0)) << run.Log();
        }
        ASSERT_TRUE(run.WaitForOutput(EDITOR_PAGES_LINE)) << run.Log() << run.Errors();
        const std::string szShot = szDir + "/startup-mode" + std::to_string(c.nMode) + ".png";
        ASSERT_TRUE(CProgramRun::Photograph(nWindow, szShot));
        CHalvicImage8 shot;
        ASSERT_TRUE(shot.LoadFile(std::wstring(szShot.begin(), szShot.end()).c_str()));
        EXPECT_GE(shot.m_nWidth, 1010u);
        EXPECT_GE(shot.m_nHeight, 690u);
        // The frame's title strip, the main tab frame and the window body are not one flat colour.
        EXPECT_NE(shot.GetPixel(20, 5), shot.GetPixel(shot.m_nWidth / 2, shot.m_nHeight / 2));

        EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
        ExpectCleanErrors(run.Errors());
    }
}

TEST_F(ProgramStart, StartAndExitFillAndSaveTheStore)
{
    CShellFolders folders;
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {}, ProgramEnv(folders)));
    ASSERT_TRUE(run.WaitForOutput(std::string(FIRST_FRAME_LINE) + "0")) << run.Log() << run.Errors();
    ASSERT_TRUE(run.WaitForOutput(EDITOR_PAGES_LINE)) << run.Log() << run.Errors();
    ASSERT_EQ(0, RoadQuit(run)) << run.Log() << run.Errors();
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
        const wchar_t* pszMessage; // as above
    } const rgCases[] = {
        {{"photo.jpg"}, 10, nullptr},
        {{"-i2", "hand.tmp"}, 3, L"unexpect"},
        {{"-o", "-i4", "hand.tmp"}, 5, L"Cannotopenfile"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nMode);
        CShellFolders folders;
        CProgramRun run;
        ASSERT_TRUE(run.Start(folders, c.rgArgs, ProgramEnv(folders)));
        EXPECT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE + std::to_string(c.nMode))) << run.Log() << run.Errors();
        if (c.pszMessage)
        {
            EXPECT_TRUE(RoadAnswerMessageBox(run, ShippedText(c.pszMessage), 0)) << run.Log();
        }
        EXPECT_TRUE(run.WaitForOutput(EDITOR_PAGES_LINE)) << run.Log() << run.Errors();
        EXPECT_EQ(0, RoadQuit(run)) << run.Log() << run.Errors();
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
        ASSERT_TRUE(run.Start(folders, rgArgs, ProgramEnv(folders)));
        EXPECT_NE(0, run.Wait());
        EXPECT_FALSE(Exists(folders.File("data/Trevix")));
    }
}
} // namespace
