// The built program started with a photo on the command line ("-o <photo>") opens it in one editor page without a
// layers panel (tools, saved masks and history only), shows the photo in the edit view (photographed into the build
// tree for a person to look at), and closes the unchanged page without a question on the window manager's request.
// A file that does not load opens no page and says so.
#include <gtest/gtest.h>

#include <wx/gdicmn.h>

#include <algorithm>
#include <cstdio>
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
// A 320 x 240 photo of the corpus.
const char* const PHOTO = "jpeg/image-rs/progressive_cat.jpg";
// Photographs taken while waiting for the photo to be drawn.
constexpr int MAX_SHOTS = 40;

class EditPageXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    }
};

// The spread of the grey values inside the rectangle: 0 for a flat area.
int GreySpread(const CHalvicImage8& shot, const wxRect& rc)
{
    int nMin = 255;
    int nMax = 0;
    for (int y = std::max(rc.y, 0); y < std::min(rc.y + rc.height, int(shot.m_nHeight)); ++y)
        for (int x = std::max(rc.x, 0); x < std::min(rc.x + rc.width, int(shot.m_nWidth)); ++x)
        {
            const int g = shot.GetPixel(x, y).GetGray2();
            nMin = std::min(nMin, g);
            nMax = std::max(nMax, g);
        }
    return nMax - nMin;
}

TEST_F(EditPageXvfb, PhotoOnTheCommandLineOpensOneEditorPageWithoutLayersPanel)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "the corpus is not beside the repository";
    const std::string szPhoto = TestEnv::CorpusDir() + "/" + PHOTO;
    ASSERT_TRUE(std::filesystem::is_regular_file(szPhoto));
    CShellFolders folders;
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, ProgramEnv(folders)));
    const CRoadLog log(run.LogPath());
    std::string szPages;
    ASSERT_TRUE(log.WaitFor(EDITOR_PAGES_LINE, &szPages)) << run.Errors();
    int nPages = 0;
    int nPanels = 0;
    wxRect rc;
    ASSERT_EQ(6, std::sscanf(szPages.c_str(), "%d, side panels %d, picture %d %d %d %d", &nPages, &nPanels, &rc.x,
                             &rc.y, &rc.width, &rc.height))
        << szPages;
    EXPECT_EQ(1, nPages);
    EXPECT_EQ(3, nPanels) << "tools, saved masks and history: a photo given on the command line has no layers panel";
    EXPECT_EQ(wxSize(320, 240), rc.GetSize()) << "a photo smaller than the view is shown at 100 %";
    EXPECT_EQ("", log.Last(MESSAGE_BOX_LINE)) << "no message at start";

    const unsigned long nWindow = run.FindWindow();
    ASSERT_NE(0u, nWindow);
    const std::string szDir = TestEnv::BuildDir() + "/Trevix";
    std::filesystem::create_directories(szDir);
    const std::string szShot = szDir + "/edit-page-photo.png";
    // The render thread draws the page within a few frames of the report: photographs until the photo is there.
    CHalvicImage8 shot;
    int nSpread = 0;
    for (int i = 0; i < MAX_SHOTS && nSpread < 40; ++i)
    {
        ASSERT_TRUE(CProgramRun::Photograph(nWindow, szShot));
        ASSERT_TRUE(shot.LoadFile(std::wstring(szShot.begin(), szShot.end()).c_str()));
        nSpread = GreySpread(shot, rc);
    }
    EXPECT_GE(nSpread, 40) << "the photo is drawn where the window reported it";

    EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
    // The closing question is the only message: an unchanged page closes unasked.
    std::vector<std::string> rgMessages;
    for (const std::string& szLine : log.Lines())
        if (szLine.rfind(MESSAGE_BOX_LINE, 0) == 0)
            rgMessages.push_back(szLine.substr(std::strlen(MESSAGE_BOX_LINE)));
    EXPECT_EQ(std::vector<std::string>{ShippedText(L"closeProgram")}, rgMessages);
    ExpectCleanErrors(run.Errors());
}

TEST_F(EditPageXvfb, FileThatDoesNotLoadOpensNoPage)
{
    CShellFolders folders;
    const std::string szBad = folders.File("not-a-photo.jpg");
    WriteBytes(szBad, std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'});
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szBad}, ProgramEnv(folders)));
    EXPECT_TRUE(RoadAnswerMessageBox(run, ShippedText(L"Cannotopenfile"), 0)) << run.Log();
    const CRoadLog log(run.LogPath());
    ASSERT_TRUE(log.WaitFor(EDITOR_PAGES_LINE)) << run.Log();
    EXPECT_EQ("0", log.Last(EDITOR_PAGES_LINE));
    EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
    ExpectCleanErrors(run.Errors());
}
} // namespace
