// The page memory when the program dies, with the built program under the X server: two photos dropped onto its
// window, each given a pasted layer (select all, copy, paste), the tabs switched so that the first page is swapped
// out, and the program killed with SIGKILL (a) between two switches and (b) inside a swap-out, which the test switch
// stops once half of the new memory file is written. The next start asks about crash recovery and is answered yes
// with the box's Y key: both pages come back with their pasted layers; the half-written file never replaced the
// complete one, which still reads back; the photo files are byte for byte as they were; the start-up sweep removes
// the dead run's memory files once stale. Every step leaves a screenshot in <build>/Road/PageMemoryCrash-*/.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Src/Settings/CrashStatusFile.h"
#include "Src/Settings/PrivateTempFolder.h"
#include "Src/Settings/TempSweep.h"
#include "Src/Trevix/Edit/Memory/PageMemoryFile.h"
#include "Src/Trevix/Edit/Memory/PageMemorySwitch.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/MainTabFrame.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/CrashRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/Gui/RoadSettings.h"

namespace
{
namespace fs = std::filesystem;

constexpr uint32_t PHOTO_W = 640;
constexpr uint32_t PHOTO_H = 480;
// The swap-outs of the first run: the first page when the second opens, the second when the first comes back, the
// first again when the second comes back.
constexpr int SWAP_OUT_BACK_TO_THE_SECOND = 3;
constexpr const char* SWAPPED_OUT = "Page memory: swapped out";
constexpr const char* SWAPPED_IN = "Page memory: swapped in";

// Where the controls the test uses lie on the screen, as the twin tells them.
struct CRASH_PLACES
{
    wxRect rcWindow;        // the main window
    wxPoint ptEmptyFrame;   // the tab frame's strip beside the page titles
    wxPoint ptStrip;        // the title strip beside the titles of two pages
    wxPoint rgptTitle[2];   // the titles of the two pages
    wxPoint ptPicture;      // the middle of an editor page's view
};

// The twin opens the first photo as the program opens it, then the second.
bool ReadPlaces(const std::string& szFirst, const std::string& szSecond, CRASH_PLACES* pPlaces)
{
    CRoadTwin twin;
    if (!twin.Open(szFirst))
        return false;
    COrvaneDlg& window = *twin.Window();
    CSMainTabFrame& frame = window.GetMainTabFrame();
    pPlaces->rcWindow = twin.ScreenRect(frame);
    // The album fills the page area: a photo dropped beside the page titles is the one the frame opens.
    pPlaces->ptEmptyFrame = twin.ScreenOf(
        frame, wxRect(frame.GetTitleRight() - 20, frame.GetStripTop(), 1, frame.GetStripBottom() - frame.GetStripTop()));
    pPlaces->ptPicture = twin.ScreenOf(twin.EditPage()->GetView(), twin.EditPage()->GetView().m_rectPicture);
    const int nPages = frame.GetPageCount(); // the album's page and the first photo's
    if (!window.DevelopFile(wxString::FromUTF8(szSecond)) || frame.GetPageCount() != nPages + 1)
        return false;
    // The middle of each title, and a point of the strip that no title covers, right of them.
    const int y = CSTabFrame::STRIP_HEIGHT / 2;
    int rgLeft[2] = {-1, -1}, rgRight[2] = {-1, -1};
    int xFree = -1;
    // The photos' pages are the last two (the album's page comes first).
    const int nFirstTab = frame.GetPageCount() - 2;
    for (int x = 0; x < frame.m_rectInParent.width / 2; ++x)
    {
        const int nTab = frame.GetTabUnderCursor(wxPoint(x, y)) - nFirstTab;
        if (nTab == 0 || nTab == 1)
        {
            rgLeft[nTab] = rgLeft[nTab] < 0 ? x : rgLeft[nTab];
            rgRight[nTab] = x;
        }
        else if (rgRight[1] >= 0 && xFree < 0 && x > rgRight[1] + 40)
            xFree = x;
    }
    if (rgLeft[0] < 0 || rgLeft[1] < 0 || xFree < 0)
        return false;
    for (int i = 0; i < 2; ++i)
        pPlaces->rgptTitle[i] = twin.ScreenOf(frame, wxRect((rgLeft[i] + rgRight[i]) / 2, y, 1, 1));
    pPlaces->ptStrip = twin.ScreenOf(frame, wxRect(xFree, y, 1, 1));
    return true;
}

class PageMemoryCrashXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
        // The photos dropped here go straight to their pages: the photo-fix wizard stays closed.
        ASSERT_TRUE(RoadWriteProfileInt(m_folders, Profile::EditorAutoWizard, 0));
        m_szFirst = m_photos.File("first.png");
        m_szSecond = m_photos.File("second.png");
        ASSERT_TRUE(RoadWritePhoto(*TestImages::Noise16(PHOTO_W, PHOTO_H, 1), m_szFirst));
        ASSERT_TRUE(RoadWritePhoto(*TestImages::Ramp16(PHOTO_W, PHOTO_H), m_szSecond));
        m_rgFirst = ReadBytes(m_szFirst);
        m_rgSecond = ReadBytes(m_szSecond);
        ASSERT_TRUE(ReadPlaces(m_szFirst, m_szSecond, &m_places));
    }

    std::string TempFolder() const { return RoadTempFolder(m_folders); }
    std::string StatusFile() const { return RoadStatusFile(m_folders); }
    std::vector<STATUS_PAGE> StatusPages() const { return RoadStatusPages(m_folders); }
    bool WaitForStatus(size_t nPages, size_t nSteps) const { return RoadWaitForStatus(m_folders, nPages, nSteps); }
    // The memory files (and new files beside them) in the private temp folder.
    std::vector<std::string> MemoryFiles() const
    {
        std::vector<std::string> rg;
        for (const auto& entry : fs::directory_iterator(TempFolder()))
            if (entry.path().filename().string().rfind("pagemem", 0) == 0)
                rg.push_back(entry.path().string());
        std::sort(rg.begin(), rg.end());
        return rg;
    }
    // The complete memory file that holds the photo's page; empty when none reads back.
    std::string MemoryFileOf(const std::string& szPhoto) const
    {
        for (const std::string& szFile : MemoryFiles())
        {
            COVDoc doc;
            if (CPageMemoryFile().Read(wxString::FromUTF8(szFile).wc_str(), doc) &&
                wxString(doc.m_szPath).ToStdString() == szPhoto)
                return szFile;
        }
        return std::string();
    }
    std::vector<std::pair<std::string, std::string>> Env(const CRoadLog& log) const
    {
        return RoadEnv(m_folders, log);
    }

    // The first run up to its kill: both photos dropped and pasted onto, the first page shown again. With
    // nStopSwapOut the switch back to the second page is made too, and stopped inside that swap-out.
    void RunAndKill(int nStopSwapOut, CRoadShots& shots)
    {
        CRoadLog log(m_folders.File("first-run.log"));
        auto rgEnv = Env(log);
        if (nStopSwapOut)
            rgEnv.emplace_back(SWAP_STOP_SWITCH, std::to_string(nStopSwapOut));
        CProgramRun run;
        ASSERT_TRUE(run.Start(m_folders, {}, rgEnv));
        ASSERT_NE(0u, run.FindWindow());
        ASSERT_TRUE(RoadWaitForStillScreen(m_places.rcWindow));
        shots.Take("started");

        ASSERT_TRUE(RoadInput::DropFiles(m_places.ptEmptyFrame, {m_szFirst}));
        ASSERT_TRUE(WaitForStatus(1, 1)) << "the first photo's page opened";
        ASSERT_TRUE(RoadPasteALayer(m_places.ptPicture));
        ASSERT_TRUE(WaitForStatus(1, 2)) << "the paste is a step";
        shots.Take("first-pasted");

        size_t nMark = log.Mark();
        ASSERT_TRUE(RoadInput::DropFiles(m_places.ptStrip, {m_szSecond}));
        ASSERT_TRUE(log.WaitFor(SWAPPED_OUT, nullptr, nMark)) << "the first page went out";
        ASSERT_TRUE(WaitForStatus(2, 1)) << "the second photo's page opened";
        ASSERT_TRUE(RoadPasteALayer(m_places.ptPicture));
        ASSERT_TRUE(WaitForStatus(2, 2));
        shots.Take("second-pasted");

        nMark = log.Mark();
        ASSERT_TRUE(RoadInput::Click(m_places.rgptTitle[0]));
        ASSERT_TRUE(log.WaitFor(SWAPPED_IN, nullptr, nMark));
        ASSERT_TRUE(log.WaitFor(SWAPPED_OUT, nullptr, nMark)) << "the second page went out";
        ASSERT_TRUE(RoadWaitForStillScreen(m_places.rcWindow));
        shots.Take("first-again");
        m_szFirstFile = MemoryFileOf(m_szFirst);
        ASSERT_FALSE(m_szFirstFile.empty()) << "the first page's file from its swap-out";
        m_rgFirstFile = ReadBytes(m_szFirstFile);

        if (nStopSwapOut)
        {
            nMark = log.Mark();
            ASSERT_TRUE(RoadInput::Click(m_places.rgptTitle[1]));
            std::string szStop;
            ASSERT_TRUE(log.WaitFor(SWAP_STOP_LINE, &szStop, nMark)) << "the swap-out stopped half way";
            unsigned long long nWritten = 0, nTotal = 0;
            ASSERT_EQ(2, std::sscanf(szStop.c_str(), "%llu of %llu", &nWritten, &nTotal)) << szStop;
            m_nHalf = nWritten;
            EXPECT_EQ(nTotal / 2, nWritten);
            EXPECT_EQ(m_rgFirstFile.size(), nTotal) << "the new file is as long as the earlier one";
        }
        shots.Take("killed");
        ASSERT_EQ(0, kill(run.Pid(), SIGKILL));
        EXPECT_EQ(-1, run.Wait()) << "killed by the signal";
        ExpectCleanErrors(run.Errors());
        EXPECT_FALSE(StatusPages().empty()) << "the dead run left its status file";
    }

    // The files of a run that died long ago: its memory files made three days old.
    std::vector<std::string> AgeMemoryFiles()
    {
        const std::vector<std::string> rg = MemoryFiles();
        const long long nNow = std::time(nullptr);
        for (const std::string& sz : rg)
            SetAge(sz, nNow, (STALE_TEMP_DAYS + 1) * 24 * 60 * 60);
        return rg;
    }

    // The next start: recovery answered yes, both pages back with their pasted layers, the old memory files swept.
    void RestartAndRecover(const std::vector<std::string>& rgOld, CRoadShots& shots)
    {
        CRoadLog log(m_folders.File("second-run.log"));
        CProgramRun run;
        ASSERT_TRUE(run.Start(m_folders, {}, Env(log)));
        ASSERT_NE(0u, run.FindWindow());
        ASSERT_TRUE(RoadWaitForStillScreen(m_places.rcWindow));
        shots.Take("recovery-question");
        std::set<std::wstring> setDeadUndoFiles;
        for (const STATUS_PAGE& page : StatusPages())
            setDeadUndoFiles.insert(page.szUndoFile);
        ASSERT_TRUE(RoadInput::Move(m_places.ptPicture));
        ASSERT_TRUE(RoadInput::Key('Y'));
        // Answered: the status file names both recovered pages at once, in their new undo files.
        ASSERT_TRUE(CRoadTwin::PumpUntil([&] {
            const std::vector<STATUS_PAGE> rgPages = StatusPages();
            return rgPages.size() == 2 && !setDeadUndoFiles.count(rgPages[0].szUndoFile) &&
                   !setDeadUndoFiles.count(rgPages[1].szUndoFile);
        })) << "the question was answered";
        ASSERT_TRUE(RoadWaitForStillScreen(m_places.rcWindow));
        shots.Take("recovered");
        for (const std::string& sz : rgOld)
            EXPECT_FALSE(Exists(sz)) << sz << " was swept at start";

        // A step on the page shown writes the status file again, which names both pages' new undo files; each one's
        // first step holds the page as it came back.
        ASSERT_TRUE(RoadPasteALayer(m_places.ptPicture));
        ASSERT_TRUE(CRoadTwin::PumpUntil([&] { return StatusPages().size() == 2; }));
        shots.Take("recovered-pasted");
        std::set<std::string> setPhotos;
        for (const STATUS_PAGE& page : StatusPages())
        {
            COVDoc doc;
            ASSERT_TRUE(RoadReadStep(page, &doc));
            const std::string szPhoto = wxString(doc.m_szPath).ToStdString();
            setPhotos.insert(szPhoto);
            EXPECT_EQ(2, doc.GetLayerCount()) << szPhoto << ": the pasted layer came back";
            EXPECT_EQ(PHOTO_W, doc.GetLayer(0)->m_Bmp.m_nWidth) << szPhoto;
        }
        EXPECT_EQ((std::set<std::string>{m_szFirst, m_szSecond}), setPhotos);
        ASSERT_EQ(0, kill(run.Pid(), SIGKILL));
        run.Wait();
        ExpectCleanErrors(run.Errors());
        EXPECT_EQ(m_rgFirst, ReadBytes(m_szFirst)) << "the photos are never written";
        EXPECT_EQ(m_rgSecond, ReadBytes(m_szSecond));
    }

    CShellFolders m_folders;
    CTempDir m_photos;
    std::string m_szFirst, m_szSecond;
    std::vector<uint8_t> m_rgFirst, m_rgSecond;
    CRASH_PLACES m_places;
    std::string m_szFirstFile;           // the first page's memory file
    std::vector<uint8_t> m_rgFirstFile;  // its bytes once its swap-out went through
    uint64_t m_nHalf = 0;                // bytes of the new file written when the swap-out stopped
};

TEST_F(PageMemoryCrashXvfb, KilledBetweenSwitchesBothPagesAreRecovered)
{
    CRoadShots shots("PageMemoryCrash-between");
    RunAndKill(0, shots);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(2u, MemoryFiles().size()) << "one file a page, nothing pending";
    RestartAndRecover(AgeMemoryFiles(), shots);
}

TEST_F(PageMemoryCrashXvfb, KilledInsideASwapOutTheHalfFileNeverReplacesTheWholeOne)
{
    CRoadShots shots("PageMemoryCrash-inside");
    RunAndKill(SWAP_OUT_BACK_TO_THE_SECOND, shots);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(m_rgFirstFile, ReadBytes(m_szFirstFile)) << "the complete file is as it was";
    COVDoc doc;
    ASSERT_TRUE(CPageMemoryFile().Read(wxString::FromUTF8(m_szFirstFile).wc_str(), doc));
    EXPECT_EQ(2, doc.GetLayerCount()) << "it still holds the page with its pasted layer";
    const std::string szPending =
        wxString(CPageMemoryFile::PendingPath(wxString::FromUTF8(m_szFirstFile).wc_str())).ToStdString();
    ASSERT_TRUE(Exists(szPending)) << "the half-written file lies beside it";
    EXPECT_EQ(m_nHalf, ReadBytes(szPending).size());
    RestartAndRecover(AgeMemoryFiles(), shots);
}
} // namespace
