// What a new user meets, driven through the X server on the built program: the restored window resized by its
// border and corner a few pixels at a time while the render thread draws, and then still drawing and answering; the
// closing question over unsaved work, which Escape, the box's close button and Cancel all answer by keeping the
// program open with the work; files dropped on the editor, which open or are named with the reason they do not; the
// PNG chooser's proposed folder and name and its refusal of a JPEG name; the single-instance lock's folder; the keys
// Tab, Return and Escape in the editor; and Help with and without the desktop's open command. Every step leaves a
// screenshot in <build>/Road/<test>/.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/ProjectFile.h"
#include "Lib/RenderWindow/Controls/Frame.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Dialogs/Save/SaveDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/Page/EditPageHost.h"
#include "Src/Trevix/Edit/View/EditView.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Trevix/Gui/CrashRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

namespace
{
constexpr uint32_t PHOTO_W = 800;
constexpr uint32_t PHOTO_H = 600;
constexpr uint32_t SEED = 5;
// Border drags move the pointer by this many pixels a step, as a hand does.
constexpr int DRAG_STEP = 2;
// The main tab frame covers the window up to 2 pixels from its right and bottom edges; a drag starts 1 inside.
constexpr int EDGE_ZONE = 1;
// A look at the window's rectangle is repeated this often while the window manager-less display applies a resize.
constexpr int POLL_MS = 50;
// A drop whose file the program refuses or opens with a notice ends only once the notice is answered: the drop's
// own wait is this short.
constexpr int DROP_WITH_NOTICE_MS = 3000;

std::string WritePhoto(const CShellFolders& folders)
{
    const SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(PHOTO_W, PHOTO_H, SEED);
    const std::string szPhoto = folders.File("photo.png");
    return comp.pImage && RoadWritePhoto(*comp.pImage, szPhoto) ? szPhoto : std::string();
}

// Waits until the window's rectangle satisfies the condition and then stays the same for a moment (the drag's last
// steps applied); the rectangle, empty after nMs.
template <class Cond>
wxRect WaitForSettledRect(unsigned long nWindow, Cond cond, int nMs = CProgramRun::WAIT_MS)
{
    constexpr int SETTLED_LOOKS = 6;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    wxRect rcLast;
    int nSame = 0;
    while (std::chrono::steady_clock::now() < tEnd)
    {
        const wxRect rc = RoadWindowRect(nWindow);
        nSame = rc == rcLast ? nSame + 1 : 0;
        rcLast = rc;
        if (!rc.IsEmpty() && cond(rc) && nSame >= SETTLED_LOOKS)
            return rc;
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
    return wxRect();
}

// The screen point of a caption button of a window at rc on the screen (display scale 1: canvas = screen pixels).
wxPoint CaptionButton(const wxRect& rc, int nFromRight)
{
    return wxPoint(rc.x + rc.width - nFromRight * CFrame::CAPTION_BUTTON + CFrame::CAPTION_BUTTON / 2,
                   rc.y + CFrame::CAPTION_BUTTON / 2);
}

// The caption buttons' strip at the top-right corner of a window at rc.
wxRect CaptionStrip(const wxRect& rc)
{
    constexpr int BUTTONS = 4;
    return wxRect(rc.x + rc.width - BUTTONS * CFrame::CAPTION_BUTTON, rc.y, BUTTONS * CFrame::CAPTION_BUTTON,
                  CFrame::CAPTION_BUTTON);
}

// The largest colour difference between area a of one screen and the area of the same size at b of another.
int LargestShiftedDifference(const CHalvicImage8& one, const wxRect& a, const CHalvicImage8& two, wxPoint b)
{
    int nWorst = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
        {
            const CPixel8 p = one.GetPixel(uint32_t(a.x + x), uint32_t(a.y + y));
            const CPixel8 q = two.GetPixel(uint32_t(b.x + x), uint32_t(b.y + y));
            nWorst = std::max({nWorst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
    return nWorst;
}
// Asks the started program to close, says Yes to quitting and waits for its question about the unsaved work; false
// when a step failed.
bool AskToCloseOverUnsavedWork(const CProgramRun& run, unsigned long nWindow, const CRoadLog& log)
{
    const std::string szQuit = wxString(Str("closeProgram")).ToStdString();
    const std::string szSave = wxString(Str("onclosesave")).ToStdString();
    const size_t nMark = log.Mark();
    return run.RequestClose(nWindow) && log.WaitFor("Message box: " + szQuit, nullptr, nMark) &&
           RoadInput::Key(WXK_RETURN) && log.WaitFor("Message box: " + szSave, nullptr, nMark);
}

// Whether the screen shows the keyboard mark nearly at full strength anywhere in the rectangle: its nearly opaque
// pixels (a light key on a dark outline) as they look over a dark background.
bool ShowsKeyboardMark(const CHalvicImage8& screen, const CHalvicImage8& mark, const wxRect& rc)
{
    constexpr int TOLERANCE = 40;
    constexpr int NEARLY_OPAQUE = 200;
    std::vector<std::pair<wxPoint, CPixel8>> rgOpaque;
    for (uint32_t y = 0; y < mark.m_nHeight; ++y)
        for (uint32_t x = 0; x < mark.m_nWidth; ++x)
        {
            const CPixel8 p = mark.GetPixel(x, y);
            if (p.a >= NEARLY_OPAQUE)
                rgOpaque.emplace_back(wxPoint(int(x), int(y)),
                                      CPixel8(uint8_t(p.r * p.a / 255), uint8_t(p.g * p.a / 255),
                                              uint8_t(p.b * p.a / 255), 255));
        }
    if (rgOpaque.empty())
        return false;
    const int nRight = std::min(rc.x + rc.width, int(screen.m_nWidth)) - int(mark.m_nWidth);
    const int nBottom = std::min(rc.y + rc.height, int(screen.m_nHeight)) - int(mark.m_nHeight);
    for (int y = std::max(rc.y, 0); y <= nBottom; ++y)
        for (int x = std::max(rc.x, 0); x <= nRight; ++x)
        {
            const bool bSame = std::all_of(rgOpaque.begin(), rgOpaque.end(), [&](const auto& o) {
                const CPixel8 q = screen.GetPixel(uint32_t(x + o.first.x), uint32_t(y + o.first.y));
                return std::abs(q.r - o.second.r) <= TOLERANCE && std::abs(q.g - o.second.g) <= TOLERANCE &&
                       std::abs(q.b - o.second.b) <= TOLERANCE;
            });
            if (bSame)
                return true;
        }
    return false;
}
} // namespace

// The frame once asked for the new size while holding its own lock, which the render thread waits for while it holds
// the render lock that the resize needs: after a few steps the window stopped painting and answering for good.
// The corner drag once took the zone of the cursor query before the press, which reads the pointer when it is
// handled: under load the drag had already ended outside the window, and the corner moved only the right edge.
TEST(NewUserRoadE2E, TheRestoredWindowResizedByItsBorderAndCornerWhileDrawingKeepsAnswering)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("NewUserResize");
    const CRoadLog log(folders.File("program.log"));
    const std::string szPhoto = WritePhoto(folders);
    ASSERT_FALSE(szPhoto.empty());

    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, RoadEnv(folders, log)));
    ASSERT_TRUE(log.WaitFor("Editor page opened: 1 layers")) << run.Errors();
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    const unsigned long nWindow = run.FindWindow();
    ASSERT_NE(0u, nWindow);
    const wxRect rcMax = RoadWindowRect(nWindow);
    shots.Take("maximised");

    // The second caption button from the left (the third from the right) restores the window.
    ASSERT_TRUE(RoadInput::Click(CaptionButton(rcMax, /*nFromRight=*/3)));
    const wxRect rcRestored = WaitForSettledRect(nWindow, [&](const wxRect& rc) { return rc.width < rcMax.width; });
    ASSERT_FALSE(rcRestored.IsEmpty()) << "the window was not restored";
    // The pointer off the caption buttons, so none is drawn highlighted in the picture kept for the comparison.
    ASSERT_TRUE(RoadInput::Move(wxPoint(rcRestored.x + rcRestored.width / 2, rcRestored.y + rcRestored.height / 2)));
    ASSERT_TRUE(RoadWaitForStillScreen(rcRestored));
    shots.Take("restored");
    CHalvicImage8 restored;
    ASSERT_TRUE(RoadGrabScreen(&restored));

    // The right edge out and partly back, then the bottom-right corner out and partly back: about 200 steps.
    // The pages leave the frame only the outermost EDGE_ZONE pixels of its border to be dragged.
    const wxPoint ptEdge(rcRestored.x + rcRestored.width - EDGE_ZONE, rcRestored.y + rcRestored.height / 2);
    const int nEdgeOut = std::min(130, int(restored.m_nWidth) - 2 - ptEdge.x);
    ASSERT_GT(nEdgeOut, 60) << "room on the screen to the right of the window";
    ASSERT_TRUE(RoadInput::Drag({ptEdge, ptEdge + wxPoint(nEdgeOut, 0), ptEdge + wxPoint(nEdgeOut - 70, 0)},
                                DRAG_STEP));
    const wxRect rcWider = WaitForSettledRect(nWindow, [&](const wxRect& rc) { return rc.width > rcRestored.width; });
    ASSERT_FALSE(rcWider.IsEmpty()) << "the right edge did not move";
    shots.Take("right-edge-dragged");

    ASSERT_TRUE(RoadWaitForStillScreen(rcWider));
    const wxPoint ptCorner(rcWider.x + rcWider.width - EDGE_ZONE, rcWider.y + rcWider.height - EDGE_ZONE);
    const int nCornerOut = std::min(100, int(restored.m_nHeight) - 2 - ptCorner.y);
    ASSERT_GT(nCornerOut, 60) << "room on the screen below the window";
    ASSERT_TRUE(RoadInput::Drag({ptCorner, ptCorner + wxPoint(nCornerOut, nCornerOut),
                                 ptCorner + wxPoint(nCornerOut - 60, nCornerOut - 60)},
                                DRAG_STEP));
    const wxRect rcAfter = WaitForSettledRect(
        nWindow, [&](const wxRect& rc) { return rc.height > rcWider.height && rc.width > rcWider.width; });
    ASSERT_FALSE(rcAfter.IsEmpty()) << "the corner did not move";
    std::printf("window %dx%d restored, %dx%d after the edge, %dx%d after the corner\n", rcRestored.width,
                rcRestored.height, rcWider.width, rcWider.height, rcAfter.width, rcAfter.height);

    // Still painting: the caption buttons are drawn again at the new top-right corner, as they were before.
    ASSERT_TRUE(RoadWaitForStillScreen(rcAfter)) << "the window no longer paints";
    shots.Take("corner-dragged");
    CHalvicImage8 after;
    ASSERT_TRUE(RoadGrabScreen(&after));
    const wxRect rcStrip = CaptionStrip(rcRestored);
    EXPECT_LE(LargestShiftedDifference(restored, rcStrip, after, CaptionStrip(rcAfter).GetTopLeft()), 8)
        << "the caption buttons at the new corner";

    // Still answering: the window manager's close request ends the program (nothing unsaved is at stake).
    EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
    ExpectCleanErrors(run.Errors());
}

// The closing question over unsaved work: the box's close button, Escape and Cancel keep the program open with the
// page; only No lets it end without saving.
TEST(NewUserRoadE2E, TheClosingQuestionKeepsTheWorkUnlessTheAnswerIsNo)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("NewUserClose");
    const CRoadLog log(folders.File("program.log"));
    const std::string szPhoto = WritePhoto(folders);
    ASSERT_FALSE(szPhoto.empty());

    // Where the question's buttons lie and how it looks, from the twin.
    wxPoint ptView, ptClose, ptCancel;
    wxRect rcBox;
    CHalvicImage8 boxShown;
    {
        CRoadTwin twin;
        ASSERT_TRUE(twin.Open(szPhoto));
        CSEditPage* pEdit = twin.EditPage();
        ptView = twin.ScreenOf(pEdit->GetView(), wxRect(wxPoint(0, 0), pEdit->GetView().m_rectInParent.GetSize()));
        ASSERT_TRUE(twin.ReadModal<CSMessageDlg>(
            [&] { HalvicMessageBox(Str("onclosesave"), MB_ICON_QUESTION, MB_BUTTONS_YES_NO_CANCEL, false); },
            [&](CSMessageDlg& box) {
                CSButton& close = box.GetCloseButton();
                ptClose = twin.ScreenOf(close, wxRect(wxPoint(0, 0), close.m_rectInParent.GetSize()));
                CDialogControl* pCancel = box.GetDlgItem(CDialogSprite::ID_CANCEL);
                ptCancel = twin.ScreenOf(*pCancel, wxRect(wxPoint(0, 0), pCancel->m_rectInParent.GetSize()));
                rcBox = twin.ScreenRect(box);
                twin.Photograph(&boxShown);
                box.OnCancel();
            }));
    }

    // Questions are asked in the program's own box.
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, RoadEnv(folders, log)));
    ASSERT_TRUE(log.WaitFor("Editor page opened: 1 layers")) << run.Errors();
    const unsigned long nWindow = run.FindWindow();
    ASSERT_NE(0u, nWindow);
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(nWindow)));

    // Unsaved work: a step that pastes the photo as a second layer.
    ASSERT_TRUE(RoadPasteALayer(ptView));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(nWindow)));
    shots.Take("layer-pasted");

    // Asks to close, says Yes to quitting and waits for the question about the work, drawn.
    auto askToClose = [&](const std::string& szStep) {
        ASSERT_TRUE(AskToCloseOverUnsavedWork(run, nWindow, log))
            << "no question about the unsaved work " << run.Errors();
        ASSERT_TRUE(RoadWaitForScreen(boxShown, rcBox)) << "the question drawn";
        shots.Take(szStep);
    };

    struct DISMISSAL
    {
        const char* pszName;
        std::function<bool()> fnAnswer;
    };
    const DISMISSAL rgDismissals[] = {
        {"escape", [] { return RoadInput::Key(WXK_ESCAPE); }},
        {"close-box", [&] { return RoadInput::Click(ptClose); }},
        {"cancel", [&] { return RoadInput::Click(ptCancel); }},
    };
    for (const DISMISSAL& d : rgDismissals)
    {
        SCOPED_TRACE(d.pszName);
        ASSERT_NO_FATAL_FAILURE(askToClose(std::string("asked-before-") + d.pszName));
        const size_t nMark = log.Mark();
        ASSERT_TRUE(d.fnAnswer());
        std::string szEnded;
        ASSERT_TRUE(log.WaitFor("Message box ended: ", &szEnded, nMark));
        EXPECT_EQ(std::to_string(IEditPageHost::ANSWER_CANCEL), szEnded);
        ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(nWindow)));
        shots.Take(std::string("kept-after-") + d.pszName);
        EXPECT_FALSE(RoadWindows(run.Pid()).empty()) << "the program is still open";
    }

    // No drops the work and ends the program.
    ASSERT_NO_FATAL_FAILURE(askToClose("asked-before-no"));
    ASSERT_TRUE(RoadInput::Key('N'));
    EXPECT_EQ(0, run.Wait()) << run.Errors();
    ExpectCleanErrors(run.Errors());
}

namespace
{
// The screen point of the middle of the editor page's view of the program opened with the photo, from the twin.
wxPoint ViewPoint(const std::string& szPhoto)
{
    CRoadTwin twin;
    if (!twin.Open(szPhoto))
        return wxPoint(-1, -1);
    CSEditView& view = twin.EditPage()->GetView();
    return twin.ScreenOf(view, wxRect(wxPoint(0, 0), view.m_rectInParent.GetSize()));
}
} // namespace

// Files dropped on the editor of a window started with "-o" were ignored without a word, and a dropped project never
// opened. Now photos and projects open, a JPEG cut short opens with a notice, and a file that is no picture is named
// with the reason in the notice and in the log.
TEST(NewUserRoadE2E, FilesDroppedOnTheEditorOpenOrSayWhyNot)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("NewUserDrop");
    const CRoadLog log(folders.File("program.log"));
    const std::string szPhoto = WritePhoto(folders);
    ASSERT_FALSE(szPhoto.empty());
    const SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(PHOTO_W, PHOTO_H, SEED + 1);
    const std::string szSecond = folders.File("second.png");
    ASSERT_TRUE(comp.pImage && RoadWritePhoto(*comp.pImage, szSecond));
    // A project of the second photo, as the save dialog writes one.
    const std::string szProject = folders.File("work.ovoc");
    {
        COVDoc doc;
        ASSERT_NE(FLAT_LOAD_FAILED, LoadFromFlatFile(&doc, wxString::FromUTF8(szSecond).wc_str()));
        ASSERT_TRUE(WriteProjectFile(szProject.c_str(), &doc, 0, nullptr));
    }
    // A JPEG cut in the middle of its rows, and text named as a photo.
    const std::string szWholeJpeg = folders.File("whole.jpg");
    ASSERT_TRUE(RoadWritePhoto(*comp.pImage, szWholeJpeg));
    const std::vector<uint8_t> rgJpeg = ReadBytes(szWholeJpeg);
    const std::string szCut = folders.File("cut.jpg");
    WriteBytes(szCut, std::vector<uint8_t>(rgJpeg.begin(), rgJpeg.begin() + rgJpeg.size() / 2));
    const std::string szText = folders.File("notes.jpg");
    WriteBytes(szText, std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o'});

    const wxPoint ptView = ViewPoint(szPhoto);
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, RoadEnv(folders, log)));
    ASSERT_TRUE(log.WaitFor("Editor page opened: 1 layers")) << run.Errors();
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    shots.Take("started");

    struct DROP
    {
        const char* pszStep;
        std::string szFile;
        std::string szLine;        // the log line it leads to
        const wchar_t* pszNotice;  // the string key of the message it shows, null for none
    };
    const DROP rgDrops[] = {
        {"photo", szSecond, "Editor page opened: 1 layers, 800x600, " + szSecond, nullptr},
        {"project", szProject, "Editor page opened: 1 layers, 800x600, " + szSecond, nullptr},
        {"cut-jpeg", szCut, "File " + szCut + ": openedTruncated, openDamaged", L"openedTruncated"},
        {"text", szText, "File " + szText + ": Cannotopenfile, openNotAPicture", L"Cannotopenfile"},
    };
    for (const DROP& d : rgDrops)
    {
        SCOPED_TRACE(d.pszStep);
        const size_t nMark = log.Mark();
        if (!d.pszNotice)
        {
            ASSERT_TRUE(RoadInput::DropFiles(ptView, {d.szFile}));
        }
        else
        {
            // The drop ends once the message it shows is answered.
            RoadInput::DropFiles(ptView, {d.szFile}, DROP_WITH_NOTICE_MS);
            ASSERT_TRUE(RoadAnswerMessageBox(run, ShippedText(d.pszNotice), nMark)) << run.Log();
        }
        EXPECT_TRUE(log.WaitFor(d.szLine, nullptr, nMark)) << run.Errors();
        ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
        shots.Take(std::string("dropped-") + d.pszStep);
    }
    // The cut JPEG opened after its notice.
    EXPECT_NE(std::string::npos, log.Last("Editor page opened: ").find(szCut));

    // Ended without the closing questions, which this run leaves unanswered.
    ASSERT_EQ(0, kill(run.Pid(), SIGKILL));
    run.Wait();
    ExpectCleanErrors(run.Errors());
}

// The PNG chooser opened in the program's own folder with an empty name; a name typed as ".jpg" wrote a JPEG at
// quality 75 without a word. Now it proposes the photo's folder and name with ".png", and a ".jpg" is refused.
TEST(NewUserRoadE2E, ThePngChooserProposesThePhotosFolderAndNameAndRefusesAJpegName)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("NewUserSave");
    const CRoadLog log(folders.File("program.log"));
    const SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(PHOTO_W, PHOTO_H, SEED);
    const std::string szFolder = folders.File("photos");
    ASSERT_EQ(0, mkdir(szFolder.c_str(), 0700));
    const std::string szPhoto = szFolder + "/holiday.jpg";
    ASSERT_TRUE(comp.pImage && RoadWritePhoto(*comp.pImage, szPhoto));

    // The editor's save button, the save dialog's PNG tile and the dialog as it shows, from the twin.
    wxPoint ptSave, ptPng;
    wxRect rcSave;
    CHalvicImage8 saveShown;
    {
        CRoadTwin twin;
        ASSERT_TRUE(twin.Open(szPhoto));
        CSEditPage* pEdit = twin.EditPage();
        CPanelSprite& commands = pEdit->GetView().GetCommandPanel();
        ptSave = twin.ScreenOf(commands, commands.GetItem(CSEditView::ITEM_SAVE)->rect);
        ASSERT_TRUE(twin.ReadModal<CSaveDlg>([&] { pEdit->OnSaveCommand(); },
                                             [&](CSaveDlg& dialog) {
                                                 CMetroPanel& tiles = dialog.GetTilePanel();
                                                 ptPng = twin.ScreenOf(tiles, tiles.GetItem(CSaveDlg::TILE_PNG)->rect);
                                                 rcSave = twin.ScreenRect(dialog);
                                                 twin.Photograph(&saveShown);
                                                 dialog.OnCancel();
                                             }));
    }

    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, RoadEnv(folders, log)));
    ASSERT_TRUE(log.WaitFor("Editor page opened: 1 layers")) << run.Errors();
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();

    // Return takes what the chooser proposes.
    auto openPngChooser = [&](const std::string& szStep) {
        ASSERT_TRUE(RoadInput::Click(ptSave));
        ASSERT_TRUE(RoadWaitForScreen(saveShown, rcSave)) << "the save dialog";
        shots.Take(szStep + "-dialog");
        ASSERT_TRUE(RoadInput::Click(ptPng));
    };
    size_t nMark = log.Mark();
    size_t nWindows = RoadWindows(run.Pid()).size();
    ASSERT_NO_FATAL_FAILURE(openPngChooser("proposed"));
    ASSERT_TRUE(RoadAnswerFileChooser(run.Pid(), nWindows, std::string(), &shots));
    const std::string szProposed = szFolder + "/holiday.png";
    ASSERT_TRUE(log.WaitFor("File written: " + szProposed, nullptr, nMark)) << log.Last("File written: ");
    EXPECT_TRUE(Exists(szProposed));
    shots.Take("proposed-written");

    // A JPEG name in the PNG chooser: refused with a notice, nothing written.
    nMark = log.Mark();
    nWindows = RoadWindows(run.Pid()).size();
    ASSERT_NO_FATAL_FAILURE(openPngChooser("jpeg-name"));
    const std::string szJpegName = szFolder + "/other.jpg";
    ASSERT_TRUE(RoadAnswerFileChooser(run.Pid(), nWindows, szJpegName, &shots));
    const std::string szRefused = wxString(Str("saveWrongExtension")).ToStdString() + " .png";
    ASSERT_TRUE(log.WaitFor("Message box: " + szRefused, nullptr, nMark));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("jpeg-name-refused");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(log.WaitFor("Message box ended: ", nullptr, nMark));
    EXPECT_FALSE(Exists(szJpegName));

    // The save dialog is still open: Escape closes it, then the program.
    ASSERT_TRUE(RoadInput::Key(WXK_ESCAPE));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
    ExpectCleanErrors(run.Errors());
}

// The single-instance lock lay in the home folder; it belongs in the session's runtime folder.
TEST(NewUserRoadE2E, TheInstanceLockLiesInTheRuntimeFolderNotTheHomeFolder)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    const std::string szRuntime = folders.File("runtime");
    ASSERT_EQ(0, mkdir(szRuntime.c_str(), 0700));
    auto rgEnv = ProgramEnv(folders);
    rgEnv.emplace_back("XDG_RUNTIME_DIR", szRuntime);
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {}, rgEnv));
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    CRoadShots("NewUserLock").Take("started");
    auto namesIn = [](const std::string& szFolder) {
        std::vector<std::string> rg;
        if (DIR* pDir = opendir(szFolder.c_str()))
        {
            while (dirent* pEntry = readdir(pDir))
                if (std::strcmp(pEntry->d_name, ".") != 0 && std::strcmp(pEntry->d_name, "..") != 0)
                    rg.push_back(pEntry->d_name);
            closedir(pDir);
        }
        return rg;
    };
    const std::vector<std::string> rgRuntime = namesIn(szRuntime);
    EXPECT_EQ(1u, rgRuntime.size()) << "the lock file";
    for (const std::string& szName : namesIn(folders.File("home")))
        for (const std::string& szLock : rgRuntime)
            EXPECT_NE(szLock, szName) << "a lock in the home folder";
    EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
    EXPECT_TRUE(namesIn(szRuntime).empty()) << "the lock goes with the program";
}

// Golden screens failed on a machine with more font packages: the program's "Helvetica" became another font. Under
// the window tests' own fontconfig the started program loads DejaVu fonts only.
TEST(NewUserRoadE2E, TheStartedProgramDrawsWithTheTestFontsOnly)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    const std::string szPhoto = WritePhoto(folders);
    ASSERT_FALSE(szPhoto.empty());
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, ProgramEnv(folders)));
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    CRoadShots("NewUserFonts").Take("started");
    // The font files the program has mapped.
    std::vector<std::string> rgFonts;
    FILE* pMaps = std::fopen(("/proc/" + std::to_string(run.Pid()) + "/maps").c_str(), "r");
    ASSERT_NE(nullptr, pMaps);
    char szLine[4096];
    while (std::fgets(szLine, sizeof(szLine), pMaps))
    {
        const std::string sz(szLine);
        for (const char* pszExt : {".ttf", ".otf", ".pfb", ".t1"})
            if (sz.find(pszExt) != std::string::npos)
                rgFonts.push_back(sz.substr(sz.find('/')));
    }
    std::fclose(pMaps);
    EXPECT_FALSE(rgFonts.empty()) << "the program drew text";
    for (const std::string& szFont : rgFonts)
        EXPECT_EQ(0u, szFont.find("/usr/share/fonts/truetype/dejavu/")) << szFont;
    EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
}

// Keys a new user tries in the editor did nothing: Tab showed no focus, Return did not end a crop, Escape did not
// leave full screen. Tab moves the keyboard focus, whose mark the screen shows, Return crops the box drawn with the
// transform menu's crop tool (a step more in the page's history), and Escape brings back the caption buttons of the
// window before full screen. The zoom keys stay without an action: the editor's command table names none.
TEST(NewUserRoadE2E, TabReturnAndEscapeDoWhatTheEditorPromises)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("NewUserKeys");
    const CRoadLog log(folders.File("program.log"));
    const std::string szPhoto = WritePhoto(folders);
    ASSERT_FALSE(szPhoto.empty());

    ROAD_MENU_PLACES crop;
    wxRect rcPicture, rcHistory;
    {
        CRoadTwin twin;
        ASSERT_TRUE(twin.Open(szPhoto));
        CSEditView& view = twin.EditPage()->GetView();
        rcPicture = twin.ScreenRect(view, view.m_rectPicture);
        rcHistory = twin.ScreenRect(twin.EditPage()->GetHistoryPage());
        ASSERT_TRUE(twin.ReadStripMenu(MENU_CAT_TRANSFORM, CMD_CROP, &crop));
    }

    // Questions are asked in the program's own box.
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, RoadEnv(folders, log)));
    ASSERT_TRUE(log.WaitFor("Editor page opened: 1 layers")) << run.Errors();
    const unsigned long nWindow = run.FindWindow();
    ASSERT_NE(0u, nWindow);
    const wxRect rcWindow = RoadWindowRect(nWindow);
    ASSERT_TRUE(RoadInput::Move(wxPoint(rcPicture.x + rcPicture.width / 2, rcPicture.y + rcPicture.height / 2)));
    ASSERT_TRUE(RoadWaitForStillScreen(rcWindow));
    shots.Take("opened");
    CHalvicImage8 opened;
    ASSERT_TRUE(RoadGrabScreen(&opened));

    // Tab: the focus goes from control to control in the window's order (the caption buttons first, which are too
    // small for the mark) and a larger control shows the keyboard mark at its top-left corner, strong at first and
    // then faint.
    CHalvicImage8 mark;
    const std::string szMark = ProgramPath().substr(0, ProgramPath().rfind('/')) + "/basic/kbd.png";
    ASSERT_TRUE(mark.LoadFile(wxString::FromUTF8(szMark).wc_str())) << szMark;
    ASSERT_FALSE(ShowsKeyboardMark(opened, mark, rcWindow));
    bool bMarked = false;
    for (int nTab = 0; nTab < 12 && !bMarked; ++nTab)
    {
        // Each Tab is given time for the program to move the focus and draw the mark on a busy machine (a test
        // run has several windows at work): a Tab sent before the mark showed would move the focus on past it.
        ASSERT_TRUE(RoadInput::Key(WXK_TAB));
        bMarked = CRoadTwin::PumpUntil(
            [&] {
                CHalvicImage8 now;
                return RoadGrabScreen(&now) && ShowsKeyboardMark(now, mark, rcWindow);
            },
            /*nMs=*/5000);
    }
    shots.Take("tab");
    EXPECT_TRUE(bMarked) << "Tab showed no focus";

    // Return ends the crop: the transform menu's crop tool, a box over the middle of the picture, Return.
    ASSERT_TRUE(RoadInput::Click(crop.ptButton));
    ASSERT_TRUE(RoadWaitForScreen(crop.shown, crop.rcMenu)) << "the transform menu did not open";
    ASSERT_TRUE(RoadInput::Click(crop.ptEntry));
    ASSERT_TRUE(RoadWaitForStillScreen(rcWindow));
    const wxPoint ptFrom(rcPicture.x + rcPicture.width / 4, rcPicture.y + rcPicture.height / 4);
    const wxPoint ptTo(rcPicture.x + rcPicture.width * 3 / 4, rcPicture.y + rcPicture.height * 3 / 4);
    ASSERT_TRUE(RoadInput::Drag({ptFrom, ptTo}));
    ASSERT_TRUE(RoadWaitForStillScreen(rcWindow));
    shots.Take("crop-box");
    CHalvicImage8 boxed;
    ASSERT_TRUE(RoadGrabScreen(&boxed));
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    // The history lists the crop below the opening step.
    EXPECT_TRUE(CRoadTwin::PumpUntil([&] {
        CHalvicImage8 now;
        return RoadGrabScreen(&now) && RoadLargestDifference(now, boxed, rcHistory) > 48;
    })) << "Return recorded no crop";
    ASSERT_TRUE(RoadWaitForStillScreen(rcWindow));
    shots.Take("cropped");

    // Escape leaves full screen: the caption buttons are those of the window before.
    ASSERT_TRUE(RoadWaitForStillScreen(CaptionStrip(rcWindow)));
    CHalvicImage8 before;
    ASSERT_TRUE(RoadGrabScreen(&before));
    ASSERT_TRUE(RoadInput::Click(CaptionButton(rcWindow, /*nFromRight=*/2)));
    ASSERT_TRUE(RoadWaitForStillScreen(rcWindow));
    shots.Take("full-screen");
    CHalvicImage8 full;
    ASSERT_TRUE(RoadGrabScreen(&full));
    ASSERT_GT(RoadLargestDifference(full, before, CaptionStrip(rcWindow)), 32) << "full screen has one caption button";
    ASSERT_TRUE(RoadInput::Key(WXK_ESCAPE));
    EXPECT_TRUE(RoadWaitForScreen(before, CaptionStrip(rcWindow))) << "Escape did not leave full screen";
    shots.Take("escape");

    // The crop is unsaved work: the program asks about it, and No ends it.
    ASSERT_TRUE(AskToCloseOverUnsavedWork(run, nWindow, log)) << run.Errors();
    ASSERT_TRUE(RoadInput::Key('N'));
    EXPECT_EQ(0, run.Wait()) << run.Errors();
    ExpectCleanErrors(run.Errors());
}

// Help answered "Shell Execute returns error." because no manual shipped. The HTML manual now lies beside the
// program and Help hands it to the desktop's open command; where no open command can be found the button is greyed,
// which the log says.
TEST(NewUserRoadE2E, HelpOpensTheShippedManualOrIsGreyed)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("NewUserHelp");
    // A stand-in for the desktop's open command that notes what it was given.
    const std::string szBin = folders.File("open-command");
    const std::string szOpened = folders.File("opened.txt");
    ASSERT_EQ(0, mkdir(szBin.c_str(), 0700));
    {
        FILE* pFile = std::fopen((szBin + "/xdg-open").c_str(), "w");
        ASSERT_NE(nullptr, pFile);
        std::fprintf(pFile, "#!/bin/sh\nprintf '%%s\\n' \"$@\" > '%s'\n", szOpened.c_str());
        std::fclose(pFile);
        ASSERT_EQ(0, chmod((szBin + "/xdg-open").c_str(), 0700));
    }
    const std::string szEmpty = folders.File("empty-bin");
    ASSERT_EQ(0, mkdir(szEmpty.c_str(), 0700));

    wxPoint ptHelp;
    {
        CRoadTwin twin;
        ASSERT_TRUE(twin.Open(WritePhoto(folders)));
        CSButton& help = twin.Window()->GetHelpButton();
        ptHelp = twin.ScreenOf(help, wxRect(wxPoint(0, 0), help.m_rectInParent.GetSize()));
    }

    struct RUN
    {
        const char* pszName;
        std::string szPath; // the program's search path
        bool bGreyed;
    };
    const RUN rgRuns[] = {
        {"with-open-command", szBin + ":" + std::getenv("PATH"), false},
        {"without-open-command", szEmpty, true},
    };
    for (const RUN& r : rgRuns)
    {
        SCOPED_TRACE(r.pszName);
        std::remove(szOpened.c_str());
        const CRoadLog log(folders.File(std::string(r.pszName) + ".log"));
        auto rgEnv = RoadEnv(folders, log);
        rgEnv.emplace_back("PATH", r.szPath);
        CProgramRun run;
        ASSERT_TRUE(run.Start(folders, {}, rgEnv));
        ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
        const unsigned long nWindow = run.FindWindow();
        ASSERT_NE(0u, nWindow);
        ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(nWindow)));
        EXPECT_EQ(r.bGreyed, !log.Last("Help greyed").empty()) << "the start logs a greyed Help";
        ASSERT_TRUE(RoadInput::Click(ptHelp));
        shots.Take(std::string("help-clicked-") + r.pszName);
        if (!r.bGreyed)
        {
            ASSERT_TRUE(CRoadTwin::PumpUntil([&] { return access(szOpened.c_str(), R_OK) == 0; }))
                << "the open command was not started";
            std::string szGiven;
            {
                std::ifstream in(szOpened);
                std::getline(in, szGiven);
            }
            EXPECT_NE(std::string::npos, szGiven.find("manual/index.html")) << szGiven;
            EXPECT_EQ(0, access(szGiven.c_str(), R_OK)) << "the manual lies beside the program: " << szGiven;
        }
        ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(nWindow)));
        shots.Take(std::string("after-") + r.pszName);
        EXPECT_EQ(std::string::npos, log.Last("Message box: ").find("Shell Execute")) << "no error after Help";
        EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
        ExpectCleanErrors(run.Errors());
    }
    EXPECT_NE(0, access(szOpened.c_str(), R_OK)) << "a greyed Help opens nothing";
}
