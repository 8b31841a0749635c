// The album's photo commands as a new user meets them: the built program started on a folder of three JPEGs (two
// stored upright, one stored wide with the camera's orientation 6; sizes multiples of 16), a PNG and a sub-folder,
// driven through the X server: a lossless turn to the right of two JPEGs and the PNG, the turn by the camera's
// orientation, copy and paste into the sub-folder, a cut pasted back, deletion to the trash of the program's data
// folder, tags added in the tag dialog, and turns and tags that a full disk refuses. The places of the list's cells,
// the pop-up menu's entries and the tag dialog's controls come from a twin of the window made in this process on the
// same folder before the program starts. Screenshots of every step go to <build>/Road/AlbumCommandsRoad.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include <libexif/exif-data.h>
#include <sys/resource.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Album/AddTagDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Tests/Common/ExifJpegFiles.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/Gui/AlbumRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"

namespace fs = std::filesystem;
using namespace AlbumCmd;

namespace
{
const wxRect SCREEN(0, 0, 1280, 1024);
constexpr int WIDE = 640;
constexpr int HIGH = 480;
// Bytes the program's log may still grow by while no other file may grow past the log's size.
constexpr uint64_t LOG_ROOM = 16384;
// The keyword holder of the photos' EXIF.
constexpr uint16_t KEYWORDS_TAG = 0xCF61;

std::vector<uint8_t> Jpeg(int nOrientation, uint32_t nSeed)
{
    ExifJpegFiles::TEST_EXIF exif;
    exif.nOrientation = nOrientation;
    exif.pszMake = "Halvic";
    return ExifJpegFiles::MakeExifJpeg(*TestImages::Noise8(WIDE, HIGH, nSeed), 90, exif);
}

// The file's pixels as the image files decode them.
bool Decode(const std::string& szPath, CHalvicImage8* pImage)
{
    return pImage->LoadFile(wxString::FromUTF8(szPath).wc_str());
}

bool SamePixels(const CHalvicImage8& a, const CHalvicImage8& b)
{
    return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight && a.m_pBits && b.m_pBits &&
           std::equal(a.m_pBits, a.m_pBits + a.m_nTotalPixel, b.m_pBits);
}

// The keywords libexif reads from the file (the holder is no tag of the standard: unknown tags must be kept).
std::string ReadKeywords(const std::string& szPath)
{
    const std::vector<uint8_t> rgFile = Golden::ReadBytes(szPath);
    ExifData* pData = exif_data_new();
    if (!pData || rgFile.empty())
        return "(no EXIF)";
    exif_data_unset_option(pData, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(pData, rgFile.data(), static_cast<unsigned int>(rgFile.size()));
    std::string sz;
    for (int ifd = 0; ifd < EXIF_IFD_COUNT && sz.empty(); ++ifd)
        if (ExifEntry* pEntry = exif_content_get_entry(pData->ifd[ifd], static_cast<ExifTag>(KEYWORDS_TAG)))
        {
            char szValue[512] = {};
            exif_entry_get_value(pEntry, szValue, sizeof(szValue));
            sz = szValue;
        }
    exif_data_unref(pData);
    return sz;
}

// The tag dialog's controls on the screen, from the dialog built in the twin as the command builds it.
struct TAG_PLACES
{
    wxPoint ptEdit, ptAddNew, ptOK, ptCancel;
};

bool MeasureTagDialog(COrvaneDlg& window, TAG_PLACES* p)
{
    CAddTagDlg dlg;
    const CMeasuredDialog measured(dlg);
    if (!dlg.Create(CAddTagDlg::LAYOUT_NAME, wxRect()))
        return false;
    const auto centre = [&](unsigned int nID) {
        const CSprite* pCtrl = dynamic_cast<const CSprite*>(dlg.GetDlgItem(nID));
        return pCtrl ? window.ClientToScreen(pCtrl->ClientToTop(
                           wxPoint(pCtrl->m_rectInParent.width / 2, pCtrl->m_rectInParent.height / 2)))
                     : wxPoint(-1, -1);
    };
    p->ptEdit = centre(CAddTagDlg::IDC_NEW_TAG);
    p->ptAddNew = centre(CAddTagDlg::IDC_ADD_NEW);
    p->ptOK = centre(CDialogSprite::ID_OK);
    p->ptCancel = centre(CDialogSprite::ID_CANCEL);
    return p->ptEdit.x >= 0 && p->ptAddNew.x >= 0 && p->ptOK.x >= 0 && p->ptCancel.x >= 0;
}
} // namespace

TEST(AlbumCommandsRoadE2E, ANewUserTurnsCopiesMovesDeletesAndTagsPhotos)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    if (std::system("jpegtran -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "jpegtran (libjpeg-turbo-progs) is needed to check the turns";
    CShellFolders folders;
    CRoadShots shots("AlbumCommandsRoad");
    const CRoadLog log(folders.File("program.log"));

    // 1. The folder: two upright JPEGs, one stored wide with orientation 6, a PNG and a sub-folder with a photo.
    const std::string szPhotos = folders.File("home/Turns");
    fs::create_directories(szPhotos + "/Sub");
    WriteBytes(szPhotos + "/plain1.jpg", Jpeg(1, 1));
    WriteBytes(szPhotos + "/plain2.jpg", Jpeg(1, 2));
    WriteBytes(szPhotos + "/sideways.jpg", Jpeg(6, 3));
    WriteBytes(szPhotos + "/Sub/inner.jpg", Jpeg(1, 4));
    ASSERT_TRUE(TestImages::Noise8(64, 48, 5)->SaveToFile(wxString::FromUTF8(szPhotos + "/scan.png").wc_str(), false));
    ASSERT_TRUE(g_Data.Init(folders.Paths(), /*bSweepTemp=*/false));
    const std::wstring szFolder = wxString::FromUTF8(szPhotos + "/").ToStdWstring();
    wcscpy(g_Data.m_szLastAlbum, szFolder.c_str());
    g_Data.m_rgSearchPaths.clear();
    _SEARCH_PATH_ path;
    wcscpy(path.szPath, szFolder.c_str());
    g_Data.m_rgSearchPaths.push_back(path);
    ASSERT_TRUE(g_Data.SaveConfig());

    AlbumRoad::PLACES places;
    std::map<uint32_t, wxPoint> menu;
    TAG_PLACES tag;
    {
        const CScopedEnv home("HOME", folders.File("home"));
        bool bMore = false;
        ASSERT_TRUE(AlbumRoad::Measure(&places, [&](COrvaneDlg& window, CSAlbumPage& page) {
            bMore = AlbumRoad::MeasureMenu(&window, &page, L"plain1", &menu) && MeasureTagDialog(window, &tag);
        }));
        ASSERT_TRUE(bMore) << "the twin's menu and tag dialog";
    }
    ASSERT_EQ(6u, places.cells.size()) << "\"..\", the sub-folder, three JPEGs and the PNG";
    for (uint32_t nCommand : {ROTATE_RIGHT, ROTATE_EXIF, ADD_TAG})
        ASSERT_TRUE(menu.count(nCommand)) << nCommand;
    // The twin's scan wrote an index; the program starts from none, so its scan counts every photo.
    fs::remove(wxString(folders.Paths().szUserData + "/PhotoScan.db").utf8_str().data());

    // What jpegtran makes of the two upright photos.
    std::map<std::string, CHalvicImage8> expected;
    for (const char* psz : {"plain1", "plain2"})
    {
        const std::string szOut = folders.File(std::string(psz) + "-jpegtran.jpg");
        const std::string szCommand = "jpegtran -rotate 90 -copy all -outfile '" + szOut + "' '" + szPhotos + "/" + psz + ".jpg'";
        ASSERT_EQ(0, std::system(szCommand.c_str()));
        ASSERT_TRUE(Decode(szOut, &expected[psz]));
    }
    const std::vector<uint8_t> rgPng = Golden::ReadBytes(szPhotos + "/scan.png");

    // A write past the file-size limit of step 7 is to fail as on a full disk, not to end the program (which ignores
    // the limit's signal itself).
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {}, RoadEnv(folders, log)));
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    ASSERT_TRUE(log.WaitFor("Album list: " + szPhotos + "/, ")) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("album-opened");

    // 2. plain1, plain2 and scan selected, right click, "LLRR": the JPEGs turn as jpegtran turns them and keep their
    // EXIF; the PNG stays and is named in one message.
    ASSERT_TRUE(AlbumRoad::SelectItems(places, {L"plain1", L"plain2", L"scan"}));
    wxMilliSleep(600);
    ASSERT_TRUE(RoadInput::Click(AlbumRoad::At(places, L"plain1"), wxMOUSE_BTN_RIGHT));
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("photo-menu");
    size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(menu[ROTATE_RIGHT]));
    const std::string szNonJpeg = ShippedText(L"nonjpgcannotllr");
    ASSERT_TRUE(log.WaitFor(MESSAGE_BOX_LINE + szNonJpeg, nullptr, nMark, 30000)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("turned-right");
    ASSERT_TRUE(RoadAnswerMessageBox(run, szNonJpeg, nMark));
    for (const char* psz : {"plain1", "plain2"})
    {
        SCOPED_TRACE(psz);
        const std::string szFile = szPhotos + "/" + psz + ".jpg";
        CHalvicImage8 turned;
        ASSERT_TRUE(Decode(szFile, &turned));
        EXPECT_TRUE(SamePixels(expected[psz], turned)) << "the pixels jpegtran gives";
        const ExifJpegFiles::READ_EXIF exif = ExifJpegFiles::ReadExif(szFile);
        EXPECT_TRUE(exif.bFound) << "the EXIF is kept";
        EXPECT_EQ(1, exif.nOrientation);
    }
    EXPECT_EQ(rgPng, Golden::ReadBytes(szPhotos + "/scan.png"));

    // 3. "Rotate as Exif": the sideways photo turns and reads orientation 1; the others stay byte for byte.
    std::map<std::string, std::vector<uint8_t>> before;
    for (const char* psz : {"plain1.jpg", "plain2.jpg", "scan.png"})
        before[psz] = Golden::ReadBytes(szPhotos + "/" + psz);
    wxMilliSleep(600);
    ASSERT_TRUE(RoadInput::Click(AlbumRoad::At(places, L"plain1"), wxMOUSE_BTN_RIGHT));
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(menu[ROTATE_EXIF]));
    ASSERT_TRUE(log.WaitFor("Album command: 106", nullptr, nMark)) << run.Errors();
    // The folder watcher lists the folder anew for the turned file, at times twice; a listing after the choices
    // below would take them back.
    ASSERT_TRUE(log.WaitForQuiet("Album list: " + szPhotos + "/, ", 1500, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("turned-as-camera");
    {
        CHalvicImage8 sideways;
        ASSERT_TRUE(Decode(szPhotos + "/sideways.jpg", &sideways));
        EXPECT_EQ(HIGH, int(sideways.m_nWidth));
        EXPECT_EQ(WIDE, int(sideways.m_nHeight));
        EXPECT_EQ(1, ExifJpegFiles::ReadExif(szPhotos + "/sideways.jpg").nOrientation);
    }
    for (const auto& [szName, rg] : before)
        EXPECT_EQ(rg, Golden::ReadBytes(szPhotos + "/" + szName)) << szName;

    // 4. The two photos and the PNG chosen again (the turned photos were listed anew), Ctrl+C, the sub-folder
    // opened, Ctrl+V: copied. Ctrl+X on the sub-folder's own photo, back in the folder, Ctrl+V: moved.
    wxMilliSleep(800);
    // From a click on the empty list, as a user starts a new choice: after the pop-up menu the window may take a
    // click to become active again (on this display without a window manager, in the slower sanitizer build).
    ASSERT_TRUE(AlbumRoad::SelectItems(places, {L"plain1", L"plain2", L"scan"}));
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Key('C', wxMOD_CONTROL));
    std::string szCopy;
    ASSERT_TRUE(log.WaitFor("Album copy: ", &szCopy, nMark)) << run.Errors();
    EXPECT_EQ("3 items, put", szCopy);
    wxMilliSleep(800);
    nMark = log.Mark();
    ASSERT_TRUE(AlbumRoad::DoubleClick(AlbumRoad::At(places, L"Sub")));
    ASSERT_TRUE(log.WaitFor("Album list: " + szPhotos + "/Sub/, ", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Key('V', wxMOD_CONTROL));
    std::string szSub;
    ASSERT_TRUE(log.WaitFor("Album list: " + szPhotos + "/Sub/, ", &szSub, nMark)) << run.Errors();
    EXPECT_EQ("4 photos, 1 folders", szSub);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("pasted-copies");
    for (const char* psz : {"plain1.jpg", "plain2.jpg", "scan.png"})
    {
        EXPECT_EQ(Golden::ReadBytes(szPhotos + "/" + psz), Golden::ReadBytes(szPhotos + "/Sub/" + psz)) << psz;
        EXPECT_TRUE(fs::exists(szPhotos + "/" + psz)) << "copied, not moved: " << psz;
    }
    // The sub-folder lists "..", then inner, plain1, plain2 and scan: inner takes the second cell.
    wxMilliSleep(800);
    ASSERT_TRUE(RoadInput::Click(places.cells[1]));
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Key('X', wxMOD_CONTROL));
    std::string szCut;
    ASSERT_TRUE(log.WaitFor("Album cut: ", &szCut, nMark)) << run.Errors();
    EXPECT_EQ("1 items, put", szCut);
    wxMilliSleep(800);
    nMark = log.Mark();
    ASSERT_TRUE(AlbumRoad::DoubleClick(places.cells[0]));
    ASSERT_TRUE(log.WaitFor("Album list: " + szPhotos + "/, ", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Key('V', wxMOD_CONTROL));
    std::string szPaste;
    ASSERT_TRUE(log.WaitFor("Album paste: ", &szPaste, nMark)) << run.Errors();
    EXPECT_EQ("moved, 1 done, 0 skipped, 0 failed", szPaste);
    ASSERT_TRUE(log.WaitFor("Album list: " + szPhotos + "/, 5 photos", nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("pasted-cut");
    EXPECT_TRUE(fs::exists(szPhotos + "/inner.jpg"));
    EXPECT_FALSE(fs::exists(szPhotos + "/Sub/inner.jpg")) << "moved";

    // 5. The sub-folder and the PNG selected, Delete, the question answered Yes: both land in the trash of the
    // program's data folder with their info files. The folder now lists "..", Sub, inner, plain1, plain2, scan.
    wxMilliSleep(800);
    ASSERT_TRUE(RoadInput::Click(places.cells[1]));
    ASSERT_TRUE(AlbumRoad::ControlClick(places.cells[5]));
    wxMilliSleep(400);
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Key(WXK_DELETE));
    ASSERT_TRUE(log.WaitFor(MESSAGE_BOX_LINE, nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("delete-question");
    ASSERT_TRUE(RoadAnswerMessageBox(run, "", nMark));
    ASSERT_TRUE(log.WaitFor("Album list: " + szPhotos + "/, ", nullptr, nMark)) << run.Errors();
    wxMilliSleep(800);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("deleted");
    const std::string szTrash = folders.File("data/Trash");
    EXPECT_FALSE(fs::exists(szPhotos + "/Sub"));
    EXPECT_FALSE(fs::exists(szPhotos + "/scan.png"));
    EXPECT_TRUE(fs::exists(szTrash + "/files/Sub/plain1.jpg"));
    EXPECT_TRUE(fs::exists(szTrash + "/files/scan.png"));
    EXPECT_TRUE(fs::exists(szTrash + "/info/Sub.trashinfo"));
    EXPECT_TRUE(fs::exists(szTrash + "/info/scan.png.trashinfo"));

    // 6. "AddTag" on plain2 (now the fourth cell: "..", inner, plain1, plain2): "sea" and "beach" typed and added,
    // OK: the file holds both.
    wxMilliSleep(800);
    ASSERT_TRUE(RoadInput::Click(places.cells[3]));
    wxMilliSleep(600);
    ASSERT_TRUE(RoadInput::Click(places.cells[3], wxMOUSE_BTN_RIGHT));
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    nMark = log.Mark();
    // The menu opens at the click: the entries lie where the twin's menu, opened on plain1's cell, had them, moved
    // by the distance between the cells.
    const wxPoint ptShift = places.cells[3] - AlbumRoad::At(places, L"plain1");
    ASSERT_TRUE(RoadInput::Click(menu[ADD_TAG] + ptShift));
    ASSERT_TRUE(log.WaitFor("Album command: 113", nullptr, nMark)) << run.Errors();
    wxMilliSleep(600);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("tag-dialog");
    for (const char* psz : {"sea", "beach"})
    {
        ASSERT_TRUE(RoadInput::Click(tag.ptEdit));
        ASSERT_TRUE(RoadInput::Type(psz));
        ASSERT_TRUE(RoadInput::Click(tag.ptAddNew));
        wxMilliSleep(300);
    }
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("tags-added");
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(tag.ptOK));
    std::string szTags;
    ASSERT_TRUE(log.WaitFor("Tags written: ", &szTags, nMark)) << run.Errors();
    EXPECT_EQ("sea beach", szTags);
    EXPECT_EQ("sea beach", ReadKeywords(szPhotos + "/plain2.jpg"));
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("tagged");

    // 7. A disk that takes no more (the program may write no file beyond a size its log stays under, below the
    // photos' size; a read-only folder would not stop root): plain1 and plain2 turned right give "errorllr" each,
    // naming the photo, and stay byte for byte; the tag dialog's OK gives "AddTagFailed" and the dialog stays open.
    std::map<std::string, std::vector<uint8_t>> kept;
    for (const char* psz : {"plain1.jpg", "plain2.jpg"})
        kept[psz] = Golden::ReadBytes(szPhotos + "/" + psz);
    const uint64_t nLimit = fs::file_size(log.Path()) + LOG_ROOM;
    ASSERT_LT(nLimit, kept["plain1.jpg"].size()) << "the photos must not fit under the limit";
    struct rlimit old = {}, limited = {};
    ASSERT_EQ(0, prlimit(run.Pid(), RLIMIT_FSIZE, nullptr, &old));
    limited = old;
    limited.rlim_cur = rlim_t(nLimit);
    ASSERT_EQ(0, prlimit(run.Pid(), RLIMIT_FSIZE, &limited, nullptr));
    wxMilliSleep(800);
    ASSERT_TRUE(RoadInput::Click(places.cells[2]));
    ASSERT_TRUE(AlbumRoad::ControlClick(places.cells[3]));
    wxMilliSleep(600);
    ASSERT_TRUE(RoadInput::Click(places.cells[2], wxMOUSE_BTN_RIGHT));
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(menu[ROTATE_RIGHT] + places.cells[2] - AlbumRoad::At(places, L"plain1")));
    const std::string szCannot = ShippedText(L"errorllr");
    const std::string szCannotStart = szCannot.substr(0, szCannot.find("%s"));
    for (const char* psz : {"plain1", "plain2"})
    {
        SCOPED_TRACE(psz);
        ASSERT_TRUE(log.WaitFor(MESSAGE_BOX_LINE + szCannotStart + psz, nullptr, nMark))
            << log.Last(MESSAGE_BOX_LINE) << run.Errors();
        ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
        shots.Take(std::string("cannot-turn-") + psz);
        const size_t nBox = log.Mark();
        ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
        ASSERT_TRUE(log.WaitFor(MESSAGE_BOX_ENDED_LINE, nullptr, nBox)) << run.Errors();
    }
    for (const auto& [szName, rg] : kept)
        EXPECT_EQ(rg, Golden::ReadBytes(szPhotos + "/" + szName)) << szName;
    // plain1 alone chosen: a click on the list's empty part first ends the two-photo selection.
    wxMilliSleep(800);
    ASSERT_TRUE(RoadInput::Click(places.ptEmptyList));
    wxMilliSleep(800);
    ASSERT_TRUE(RoadInput::Click(places.cells[2]));
    wxMilliSleep(600);
    ASSERT_TRUE(RoadInput::Click(places.cells[2], wxMOUSE_BTN_RIGHT));
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("tag-menu");
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(menu[ADD_TAG] + places.cells[2] - AlbumRoad::At(places, L"plain1")));
    ASSERT_TRUE(log.WaitFor("Album command: 113", nullptr, nMark)) << run.Errors();
    wxMilliSleep(600);
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    ASSERT_TRUE(RoadInput::Click(tag.ptEdit));
    ASSERT_TRUE(RoadInput::Type("dune"));
    ASSERT_TRUE(RoadInput::Click(tag.ptAddNew));
    wxMilliSleep(300);
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(tag.ptOK));
    const std::string szFailed = ShippedText(L"AddTagFailed");
    ASSERT_TRUE(log.WaitFor(MESSAGE_BOX_LINE + szFailed, nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("tag-refused");
    ASSERT_TRUE(RoadAnswerMessageBox(run, szFailed, nMark));
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("tag-dialog-still-open");
    EXPECT_EQ(std::string::npos, log.Last("Tags written: ").find("dune")) << "nothing written";
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(tag.ptCancel));
    wxMilliSleep(800);
    ASSERT_EQ(0, prlimit(run.Pid(), RLIMIT_FSIZE, &old, nullptr));
    ASSERT_TRUE(RoadWaitForStillScreen(SCREEN));
    shots.Take("tag-cancelled");
    EXPECT_EQ(kept["plain1.jpg"], Golden::ReadBytes(szPhotos + "/plain1.jpg"));
    EXPECT_EQ(0, RoadQuit(run));
    ExpectCleanErrors(run.Errors());

    // The next start's scan reads the photo again: the search tree holds its two tags.
    CProgramRun second;
    nMark = log.Mark();
    ASSERT_TRUE(second.Start(folders, {}, RoadEnv(folders, log)));
    ASSERT_TRUE(second.WaitForOutput(FIRST_FRAME_LINE)) << second.Errors();
    std::string szTree;
    ASSERT_TRUE(log.WaitFor("Search tree: scan ended, ", &szTree, nMark)) << second.Errors();
    EXPECT_NE(std::string::npos, szTree.find("2 tags")) << szTree;
    EXPECT_EQ(0, RoadQuit(second));
    ExpectCleanErrors(second.Errors());
}
