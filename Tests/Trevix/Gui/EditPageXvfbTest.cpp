// The built program started with a photo on the command line ("-o <photo>") opens it in one editor page without a
// layers panel (tools, saved masks and history only), shows the photo in the edit view (photographed into the build
// tree for a person to look at), and closes the unchanged page without a question on the window manager's request.
// A file that does not load opens no page and says so.
#include <gtest/gtest.h>

#include <wx/gdicmn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
// The window's report once the file given at start was opened (the test switch).
const char* const PAGES_LINE = "Trevix: editor pages ";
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

// The line of the output that starts with the text, without it; empty when there is none.
std::string LineAfter(const std::string& szOutput, const std::string& szStart)
{
    const size_t n = szOutput.find(szStart);
    if (n == std::string::npos)
        return std::string();
    const size_t nEnd = szOutput.find('\n', n);
    return szOutput.substr(n + szStart.size(), nEnd == std::string::npos ? std::string::npos : nEnd - n - szStart.size());
}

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
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, ProgramEnv(folders, "print")));
    ASSERT_TRUE(run.WaitForOutput(PAGES_LINE)) << run.Output() << "\n" << run.Errors();
    const std::string szPages = LineAfter(run.Output(), PAGES_LINE);
    int nPages = 0;
    int nPanels = 0;
    wxRect rc;
    ASSERT_EQ(6, std::sscanf(szPages.c_str(), "%d, side panels %d, picture %d %d %d %d", &nPages, &nPanels, &rc.x,
                             &rc.y, &rc.width, &rc.height))
        << szPages;
    EXPECT_EQ(1, nPages);
    EXPECT_EQ(3, nPanels) << "tools, saved masks and history: a photo given on the command line has no layers panel";
    EXPECT_EQ(wxSize(320, 240), rc.GetSize()) << "a photo smaller than the view is shown at 100 %";
    EXPECT_EQ(std::string::npos, run.Output().find("Trevix: message:")) << run.Output();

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

    ASSERT_TRUE(run.RequestClose(nWindow));
    EXPECT_EQ(0, run.Wait()) << run.Errors();
    // The closing question is the only message: an unchanged page closes unasked.
    const std::string szOutput = run.Output();
    const std::string szClosing = "Trevix: message: Quit Trevix?\n";
    const size_t nClosing = szOutput.find(szClosing);
    ASSERT_NE(std::string::npos, nClosing) << szOutput;
    EXPECT_EQ(std::string::npos, (szOutput.substr(0, nClosing) + szOutput.substr(nClosing + szClosing.size())).find("Trevix: message:"))
        << szOutput;
    ExpectCleanErrors(run.Errors());
}

TEST_F(EditPageXvfb, FileThatDoesNotLoadOpensNoPage)
{
    CShellFolders folders;
    const std::string szBad = folders.File("not-a-photo.jpg");
    WriteBytes(szBad, std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'});
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szBad}, ProgramEnv(folders, "exit")));
    EXPECT_EQ(0, run.Wait()) << run.Errors();
    EXPECT_NE(std::string::npos, run.Output().find("Trevix: message: The file cannot be opened.")) << run.Output();
    EXPECT_EQ("0", LineAfter(run.Output(), PAGES_LINE));
    ExpectCleanErrors(run.Errors());
}
} // namespace
