// The edit view on a real X display. The built program started with a photo on the command line shows, where it
// reports the picture, exactly the composite made headless from the same file (photographed into the build tree for a
// person to look at). On a real render window, whose render thread keeps drawing, a document changed again and again
// reaches the screen through the refresh road every time (the test ThreadSanitizer runs for the view's locks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <wx/weakref.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/View/ViewComposite.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/Gui/EditPageOnWindow.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
// A 320 x 240 photo of the corpus, shown at 100 %.
const char* const PHOTO = "jpeg/image-rs/progressive_cat.jpg";
// Photographs taken while waiting for the composite to be drawn.
constexpr int MAX_SHOTS = 40;
// The screen shows the 8-bit composite as it is; one step allows for a display that dithers or rounds.
constexpr int SCREEN_TOLERANCE = 1;

class EditViewScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    }
};

// The part of the shot inside the rectangle, opaque; false when it does not lie inside the shot.
bool Cut(const CHalvicImage8& shot, const wxRect& rc, CHalvicImage8* pPart)
{
    if (rc.x < 0 || rc.y < 0 || rc.x + rc.width > int(shot.m_nWidth) || rc.y + rc.height > int(shot.m_nHeight) ||
        !pPart->Create(rc.width, rc.height))
        return false;
    for (int y = 0; y < rc.height; ++y)
        std::copy_n(shot.GetBuffer(rc.x, rc.y + y), rc.width, pPart->GetBuffer(0, y));
    for (uint32_t n = 0; n < pPart->m_nTotalPixel; ++n)
        pPart->m_pBits[n].a = 255;
    return true;
}

TEST_F(EditViewScreen, ProgramShowsTheHeadlessCompositeOfThePhoto)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "the corpus is not beside the repository";
    const std::string szPhoto = TestEnv::CorpusDir() + "/" + PHOTO;
    ASSERT_TRUE(std::filesystem::is_regular_file(szPhoto));

    // The same document headless: the photo as its only layer, composed at 100 %.
    COVDoc doc;
    ASSERT_GT(doc.LoadFromFlatFile(std::wstring(szPhoto.begin(), szPhoto.end()).c_str()), 0);
    CHalvicImage16 work;
    CHalvicImage8 expected;
    ASSERT_TRUE(ComposeView(doc, CRectI(0, 0, 320, 240), 1.0, 320, 240, &work));
    ASSERT_TRUE(work.To8Bit(&expected, VIEW_DISPLAY_TYPE));
    for (uint32_t n = 0; n < expected.m_nTotalPixel; ++n)
        expected.m_pBits[n].a = 255; // the screenshot has no alpha

    CShellFolders folders;
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, ProgramEnv(folders)));
    std::string szPages;
    ASSERT_TRUE(CRoadLog(run.LogPath()).WaitFor(EDITOR_PAGES_LINE, &szPages)) << run.Errors();
    wxRect rc;
    ASSERT_EQ(4, std::sscanf(szPages.c_str(), "%*d, side panels %*d, picture %d %d %d %d", &rc.x, &rc.y, &rc.width,
                             &rc.height))
        << szPages;
    ASSERT_EQ(wxSize(320, 240), rc.GetSize());

    const unsigned long nWindow = run.FindWindow();
    ASSERT_NE(0u, nWindow);
    const std::string szDir = TestEnv::BuildDir() + "/Trevix";
    std::filesystem::create_directories(szDir);
    const std::string szShot = szDir + "/edit-view-screen.png";
    // The render thread draws the composite within a few frames of the report.
    ::testing::AssertionResult near = ::testing::AssertionFailure() << "no photograph taken";
    for (int i = 0; i < MAX_SHOTS && !near; ++i)
    {
        ASSERT_TRUE(CProgramRun::Photograph(nWindow, szShot));
        CHalvicImage8 shot;
        ASSERT_TRUE(shot.LoadFile(std::wstring(szShot.begin(), szShot.end()).c_str()));
        CHalvicImage8 part;
        ASSERT_TRUE(Cut(shot, rc, &part)) << "the reported picture lies outside the window";
        near = TestImages::ImagesNear(part, expected, SCREEN_TOLERANCE);
    }
    EXPECT_TRUE(near) << "the screen shows the composite where the window reported it; see " << szShot;

    EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
    ExpectCleanErrors(run.Errors());
}

TEST_F(EditViewScreen, RenderThreadKeepsDrawingWhileTheDocumentChanges)
{
    wxWeakRef<CTestRenderWindow> pWindow = CTestRenderWindow::Open();
    ASSERT_TRUE(pWindow);
    CQuietEditHost host;
    std::unique_ptr<CSEditPage> pPage = OpenEditPage(*pWindow, host, *TestImages::Ramp16(600, 400));
    ASSERT_TRUE(pPage);

    COVDoc& doc = pPage->GetDoc();
    constexpr int CHANGES = 30;
    constexpr int STEP = 1000; // red levels a change: every change shows as another red on screen
    for (int i = 1; i <= CHANGES; ++i)
    {
        const uint64_t nSeen = pPage->GetDocumentChangeCount();
        {
            std::lock_guard<std::recursive_mutex> docLock(doc.m_csLock);
            CHalvicImage16& bmp = doc.GetLayer(0)->m_Bmp;
            const uint16_t v = static_cast<uint16_t>(i * STEP);
            std::fill_n(bmp.m_pBits, bmp.m_nTotalPixel, CPixel16(v, 0, 0));
            // Every other change also selects a band, so the outline is rebuilt and drawn while frames run.
            if (i % 2 == 0 && doc.m_chSelection.Create(600, 400))
            {
                std::fill_n(doc.m_chSelection.m_pBits, doc.m_chSelection.m_nbyteSize, 0);
                std::fill_n(doc.m_chSelection.GetBuffer(0, 100 + i), 600 * 50, 255);
            }
            else
                doc.m_chSelection.Free();
            doc.SetContentChangedFlag();
        }
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pPage->GetDocumentChangeCount() > nSeen; }))
            << "change " << i << " did not come back from the render thread";
    }
    // The last change is what the view composed and what the screen shows once a frame was painted.
    const uint64_t nFrames = pWindow->GetFrameCount();
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetFrameCount() > nFrames + 2; }));
    const CSEditView& view = pPage->GetView();
    const CPixel8 px = view.GetCompositePicture().GetPixel(10, 10);
    CHalvicImage16 last;
    ASSERT_TRUE(last.Create(1, 1));
    last.m_pBits[0] = CPixel16(CHANGES * STEP, 0, 0);
    CHalvicImage8 last8;
    ASSERT_TRUE(last.To8Bit(&last8, VIEW_DISPLAY_TYPE));
    EXPECT_EQ(last8.m_pBits[0], px);
    EXPECT_FALSE(pWindow->WriteScreen("edit-view-changes").empty());

    CloseEditPage(pWindow, pPage);
}
} // namespace
