// The road harness and the log switch it relies on: the log read as texts without time stamps (a line still being
// written is not read), waits that see only newer lines and end at their deadline, the mask view's mapping read and
// applied, screenshots of the whole screen; the built program started with the switch appends its start-up lines to
// the named file and leaves a relative name alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
void Append(const std::string& szPath, const std::string& szText)
{
    std::ofstream(szPath, std::ios::binary | std::ios::app) << szText;
}

TEST(RoadLog, ReadsTextsWithoutStampsAndNotALineStillBeingWritten)
{
    CTempDir dir;
    const CRoadLog log(dir.File("run.log"));
    EXPECT_TRUE(log.Lines().empty()) << "no file yet";
    Append(log.Path(), "1700000000000 Image resource loaded.\r\n1700000000001 Mask view: ratio 0.5, origin 1,2\r\n"
                       "1700000000002 In/out run sta");
    EXPECT_EQ((std::vector<std::string>{"Image resource loaded.", "Mask view: ratio 0.5, origin 1,2"}), log.Lines());
    EXPECT_EQ(2u, log.Mark());
    EXPECT_EQ("ratio 0.5, origin 1,2", log.Last(ROAD_MAPPING_LINE));
    EXPECT_EQ("", log.Last("In/out run started: "));

    Append(log.Path(), "rted: mode 2, trimap /t.png\r\n");
    std::string szRest;
    EXPECT_TRUE(log.WaitFor("In/out run started: ", &szRest, 2));
    EXPECT_EQ("mode 2, trimap /t.png", szRest);
    // Only lines from the mark on count; nothing more comes, so the wait ends at its deadline.
    EXPECT_FALSE(log.WaitFor("Image resource", nullptr, 1, 50));
    EXPECT_TRUE(log.WaitFor("Image resource", nullptr, 0, 50));
}

TEST(RoadMapping, ReadsTheViewsTextAndAimsAtPixelMiddles)
{
    ROAD_MAPPING m;
    ASSERT_TRUE(ROAD_MAPPING::Parse("ratio 0.500000, origin 100.000,-20.500", &m));
    EXPECT_DOUBLE_EQ(0.5, m.dRatio);
    EXPECT_DOUBLE_EQ(100.0, m.dX);
    EXPECT_DOUBLE_EQ(-20.5, m.dY);
    EXPECT_EQ(wxPoint(100, -21), m.ToScreen(0, 0));
    EXPECT_EQ(wxPoint(150, 29), m.ToScreen(100, 100));
    ASSERT_TRUE(ROAD_MAPPING::Parse("ratio 2.000000, origin 10.000,10.000", &m));
    EXPECT_EQ(wxPoint(15, 15), m.ToScreen(2, 2)) << "the middle of the pixel's 2 x 2 block";
    for (const char* psz : {"", "ratio 0, origin 1,2", "ratio -1.0, origin 1,2", "ratio 1.0, origin 1", "origin 1,2",
                            "ratio 1.0, origin 1,2 and more"})
        EXPECT_FALSE(ROAD_MAPPING::Parse(psz, &m)) << psz;
}

TEST(RoadShots, PhotographTheWholeScreenNumberedByStep)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display (the tests run under xvfb-run)";
    CRoadShots shots("RoadHarness");
    const std::string szFirst = shots.Take("first");
    const std::string szSecond = shots.Take("second");
    EXPECT_EQ(shots.Folder() + "/01-first.png", szFirst);
    EXPECT_EQ(shots.Folder() + "/02-second.png", szSecond);
    CHalvicImage8 shot;
    ASSERT_TRUE(shot.LoadFile(std::wstring(szSecond.begin(), szSecond.end()).c_str()));
    EXPECT_GE(shot.m_nWidth, 1024u);
    EXPECT_GE(shot.m_nHeight, 768u);
}

TEST(RoadLogSwitch, TheStartedProgramAppendsToTheNamedFileAndIgnoresARelativeName)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    {
        CShellFolders folders;
        const CRoadLog log(folders.File("program.log"));
        Append(log.Path(), "1 written before the start\r\n");
        CProgramRun run;
        auto rgEnv = ProgramEnv(folders);
        rgEnv.push_back(log.Switch());
        ASSERT_TRUE(run.Start(folders, {}, rgEnv));
        ASSERT_TRUE(log.WaitFor(EDITOR_PAGES_LINE)) << run.Errors();
        EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
        const std::vector<std::string> rgLines = log.Lines();
        ASSERT_FALSE(rgLines.empty());
        EXPECT_EQ("written before the start", rgLines[0]) << "appended to, never emptied";
        EXPECT_TRUE(log.WaitFor("Tools Init OK", nullptr, 1, 0)) << "the start-up lines after the window's creation";
        ExpectCleanErrors(run.Errors());
    }
    {
        // The program's current folder is this one: a relative name would land here.
        CShellFolders folders;
        const std::string szName = "road-relative-" + std::to_string(getpid()) + ".log";
        CProgramRun run;
        auto rgEnv = ProgramEnv(folders);
        rgEnv.emplace_back("TREVIX_LOG", szName);
        ASSERT_TRUE(run.Start(folders, {}, rgEnv));
        // Without a log to read, the window shown is the sign that the program went past its log switch.
        ASSERT_NE(0u, run.FindWindow()) << run.Errors();
        ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
        EXPECT_FALSE(std::filesystem::exists(szName));
        std::filesystem::remove(szName);
    }
}
} // namespace
