// The EXIF dialog as a new user meets it in the built program, driven through the X server: a photo with camera data
// and a GPS position opened with "-o", its information shown from the editor's information item, the artist and the
// F-number corrected and written, the dialog opened again on the written values, the web map handed to a stand-in
// "xdg-open" first on the program's path, and a photo the program cannot write over (a file-size limit below the
// photo's size, since root's writes pass every folder mode) refused with "ErrorSave" and left byte-identical. The
// places of the items, rows and buttons come from a twin of the window made in this process before the program
// starts. Screenshots of every step go to <build>/Road/ExifRoad.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <libexif/exif-data.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Dialogs/Save/ExifDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/MainTabFrame.h"
#include "Src/Trevix/ProgramPageFactory.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/Gui/AlbumRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

namespace fs = std::filesystem;

namespace
{
constexpr int PHOTO_W = 320;
constexpr int PHOTO_H = 240;
const char* const MAP_ADDRESS = "https://maps.example.org/search";
// The photo that cannot be written over carries this many bytes of comment segments, and the program may write files
// of at most FILE_LIMIT bytes: above its log, its settings and the opened photo's undo record, below the photo.
constexpr size_t PADDING_SEGMENTS = 24;
constexpr size_t SEGMENT_PAYLOAD = 60000;
constexpr rlim_t FILE_LIMIT = 1000000;
constexpr int FILE_WAIT_MS = 20000;
// How often the twin lists the album's folder again while it waits for the photo's badge.
constexpr int REFRESH_MS = 2000;

// A photo with camera data and the Eiffel tower's position (48 51' 29.6" N, 2 17' 40.2" E), no artist.
std::vector<uint8_t> MakePhoto()
{
    CHalvicImage8 img;
    if (!img.Create(PHOTO_W, PHOTO_H))
        return {};
    for (int y = 0; y < PHOTO_H; ++y)
        for (int x = 0; x < PHOTO_W; ++x)
            img.m_pBits[size_t(y) * PHOTO_W + x] = CPixel8(uint8_t(x * 255 / PHOTO_W), uint8_t(y * 255 / PHOTO_H), 140, 255);
    ExifThumbJpeg::CAMERA_DATA camera;
    camera.nFNumberTenths = 28;
    camera.nExposureNum = 1;
    camera.nExposureDen = 125;
    camera.nIso = 200;
    camera.szDateTime = "2024:06:10 14:30:00";
    camera.bGps = true;
    camera.dLatitude = 48 + 51 / 60.0 + 29.6 / 3600.0;
    camera.dLongitude = 2 + 17 / 60.0 + 40.2 / 3600.0;
    camera.rgTexts = {{271, "Maker"}, {272, "Model 7"}};
    return ExifThumbJpeg::WithThumbnail(ExifThumbJpeg::Encode(img, 90), {}, camera);
}

// The same photo made large by comment segments after its EXIF block.
std::vector<uint8_t> Padded(const std::vector<uint8_t>& rgPhoto)
{
    std::vector<uint8_t> rg(rgPhoto.begin(), rgPhoto.begin() + 2);
    for (size_t i = 0; i < PADDING_SEGMENTS; ++i)
    {
        const size_t nLength = SEGMENT_PAYLOAD + 2;
        rg.insert(rg.end(), {0xFF, 0xFE, uint8_t(nLength >> 8), uint8_t(nLength)});
        rg.insert(rg.end(), SEGMENT_PAYLOAD, uint8_t('a' + i % 26));
    }
    rg.insert(rg.end(), rgPhoto.begin() + 2, rgPhoto.end());
    return rg;
}

// The artist and the F-number of a file as libexif reads them ("", 0/0 when missing).
struct WRITTEN
{
    std::string szArtist;
    ExifRational fNumber{0, 0};
};
WRITTEN ReadWritten(const std::string& szPath)
{
    WRITTEN w;
    ExifData* pData = exif_data_new_from_file(szPath.c_str());
    if (!pData)
        return w;
    if (ExifEntry* p = exif_data_get_entry(pData, EXIF_TAG_ARTIST); p && p->format == EXIF_FORMAT_ASCII)
        w.szArtist.assign(reinterpret_cast<const char*>(p->data), strnlen(reinterpret_cast<const char*>(p->data), p->size));
    if (ExifEntry* p = exif_data_get_entry(pData, EXIF_TAG_FNUMBER); p && p->format == EXIF_FORMAT_RATIONAL)
        w.fNumber = exif_get_rational(p->data, exif_data_get_byte_order(pData));
    exif_data_unref(pData);
    return w;
}

bool WaitUntil(const std::function<bool()>& fnDone, int nMs)
{
    for (int t = 0; t < nMs; t += 100)
    {
        if (fnDone())
            return true;
        wxMilliSleep(100);
    }
    return fnDone();
}

std::string ReadText(const std::string& szPath)
{
    std::ifstream file(szPath);
    std::stringstream ss;
    ss << file.rdbuf();
    return ss.str();
}

// Where the road's controls lie on the screen, from the twin.
struct EXIF_PLACES
{
    wxPoint ptInfo;     // the edit view's information item
    wxPoint ptEdit;     // 5100
    wxPoint ptCancel;   // 5101
    wxPoint ptMap;      // 1126
    wxPoint ptArtist;   // the artist row's value
    wxPoint ptFNumber;  // the F-number row's value
    wxRect rcDialog;
    CHalvicImage8 dialogShown;
};

wxPoint RowValue(CRoadTwin& twin, CExifDlg& dialog, unsigned int nGroup, unsigned int nRow)
{
    CSPropertyList& list = dialog.GetPropList();
    const CPropItem* pItem = CExifDlg::GetPropItem(dialog.GetGroup(nGroup), nRow);
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (pItem && list.GetPropItem(i) == pItem)
            return twin.ScreenOf(list, wxRect(list.GetLeftLen() + 40, list.GetItemYPos(i), 40, list.GetItemHeight()));
    return wxPoint(-1, -1);
}

bool ReadPlaces(const std::string& szPhoto, EXIF_PLACES* pPlaces)
{
    CRoadTwin twin;
    if (!twin.Open(szPhoto))
        return false;
    EXIF_PLACES& p = *pPlaces;
    CSEditPage* pEdit = twin.EditPage();
    CPanelSprite& commands = pEdit->GetView().GetCommandPanel();
    p.ptInfo = twin.ScreenOf(commands, commands.GetItem(CSEditView::ITEM_INFO)->rect);
    bool bRead = false;
    const bool bShown = twin.ReadModal<CExifDlg>([&] { pEdit->GetView().ShowExifDialog(); }, [&](CExifDlg& dialog) {
        const auto centre = [&](unsigned int nID) {
            const CDialogControl* pCtrl = dialog.GetDlgItem(nID);
            return pCtrl ? twin.ScreenOf(*pCtrl, wxRect(wxPoint(0, 0), pCtrl->m_rectInParent.GetSize())) : wxPoint();
        };
        p.ptEdit = centre(CDialogSprite::ID_OK);
        p.ptCancel = centre(CDialogSprite::ID_CANCEL);
        p.ptMap = centre(CExifDlg::IDC_MAP);
        p.ptArtist = RowValue(twin, dialog, CExifDlg::GROUP_GENERAL, CExifDlg::ROW_ARTIST);
        p.ptFNumber = RowValue(twin, dialog, CExifDlg::GROUP_CAMERA, CExifDlg::ROW_F_NUMBER);
        p.rcDialog = twin.ScreenRect(dialog);
        bRead = twin.Photograph(&p.dialogShown);
        dialog.OnCancel();
    });
    return bShown && bRead && p.ptArtist.x >= 0 && p.ptFNumber.x >= 0;
}

// A click, then a pause, so that the next click is no double click.
bool ClickApart(wxPoint pt)
{
    const bool bOk = RoadInput::Click(pt);
    wxMilliSleep(700);
    return bOk;
}

// The F-number's edit box holds the shown "2.8": the caret goes to its end and the text is taken back first.
bool ReplaceText(const std::string& szText)
{
    bool bOk = RoadInput::Key(WXK_END);
    for (int i = 0; i < 8; ++i)
        bOk = RoadInput::Key(WXK_BACK) && bOk;
    return RoadInput::Type(szText) && bOk;
}
} // namespace

TEST(ExifRoadE2E, ANewUserCorrectsTheArtistAndFNumberOpensTheMapAndIsToldWhenTheFileCannotBeWritten)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("ExifRoad");
    const CRoadLog log(folders.File("program.log"));

    // The photo, the map setting, and the stand-in for the desktop's opener, which records its arguments.
    const std::string szFolder = folders.File("photos");
    fs::create_directories(szFolder);
    const std::string szPhoto = szFolder + "/tower.jpg";
    const std::vector<uint8_t> rgPhoto = MakePhoto();
    ASSERT_FALSE(rgPhoto.empty());
    WriteBytes(szPhoto, rgPhoto);
    ASSERT_TRUE(g_Data.Init(folders.Paths(), /*bSweepTemp=*/false));
    ASSERT_TRUE(g_Data.WriteProfileString(Profile::ExifMapAddress, MAP_ADDRESS));
    const std::string szBin = folders.File("bin");
    fs::create_directories(szBin);
    const std::string szRecord = folders.File("opened.txt");
    {
        std::ofstream script(szBin + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << szRecord << "'\n";
    }
    ASSERT_EQ(0, chmod((szBin + "/xdg-open").c_str(), 0700));
    auto rgEnv = RoadEnv(folders, log);
    rgEnv.push_back({"PATH", szBin + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")});

    EXIF_PLACES places;
    ASSERT_TRUE(ReadPlaces(szPhoto, &places));

    // 1. The photo opened with "-o"; the view's information item shows the dialog.
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, rgEnv));
    ASSERT_TRUE(log.WaitFor("Editor page opened: 1 layers")) << run.Errors();
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    ASSERT_TRUE(ClickApart(places.ptInfo));
    ASSERT_TRUE(RoadWaitForScreen(places.dialogShown, places.rcDialog)) << "the EXIF dialog";
    shots.Take("dialog");

    // 2. Edit, the artist and the F-number typed, OK: the file holds both.
    ASSERT_TRUE(ClickApart(places.ptEdit));
    ASSERT_TRUE(ClickApart(places.ptArtist));
    ASSERT_TRUE(RoadInput::Type("Test Artist"));
    // The first press ends the artist's edit, the second starts the F-number's.
    ASSERT_TRUE(ClickApart(places.ptFNumber));
    ASSERT_TRUE(ClickApart(places.ptFNumber));
    ASSERT_TRUE(ReplaceText("5.6"));
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcDialog));
    shots.Take("typed");
    ASSERT_TRUE(ClickApart(places.ptEdit));
    const bool bWritten = WaitUntil([&] { return ReadWritten(szPhoto).szArtist == "Test Artist"; }, FILE_WAIT_MS);
    shots.Take("written");
    ASSERT_TRUE(bWritten) << run.Errors();
    const WRITTEN written = ReadWritten(szPhoto);
    EXPECT_EQ(56000u, written.fNumber.numerator);
    EXPECT_EQ(10000u, written.fNumber.denominator);
    const std::vector<uint8_t> rgWritten = ReadBytes(szPhoto);

    // The dialog opened again shows what was written (looked at in the screenshot).
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    ASSERT_TRUE(ClickApart(places.ptInfo));
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcDialog));
    shots.Take("opened-again");

    // 3. The map: the stand-in receives one address with the encoded position.
    ASSERT_TRUE(ClickApart(places.ptMap));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(szRecord) && !ReadText(szRecord).empty(); }, FILE_WAIT_MS));
    EXPECT_EQ(std::string("1\n") + MAP_ADDRESS + "?q=48.858222N%2C2.294500E\n", ReadText(szRecord));
    shots.Take("map");

    // Cancel leaves the file as it was.
    ASSERT_TRUE(ClickApart(places.ptCancel));
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("cancelled");
    EXPECT_EQ(rgWritten, ReadBytes(szPhoto));
    EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
    ExpectCleanErrors(run.Errors());

    // 5. A photo the program cannot write over: root passes every folder mode, so the program runs under a file-size
    // limit below the photo's size (it ignores the limit's signal and sees the write fail).
    const std::string szLocked = szFolder + "/locked.jpg";
    const std::vector<uint8_t> rgLocked = Padded(rgPhoto);
    ASSERT_GT(rgLocked.size(), size_t(FILE_LIMIT));
    WriteBytes(szLocked, rgLocked);
    CProgramRun limited;
    {
        rlimit old{};
        ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
        rlimit lowered = old;
        lowered.rlim_cur = FILE_LIMIT;
        struct sigaction ignore{};
        struct sigaction before{};
        ignore.sa_handler = SIG_IGN;
        ASSERT_EQ(0, sigaction(SIGXFSZ, &ignore, &before));
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &lowered));
        const bool bStarted = limited.Start(folders, {"-o", szLocked}, rgEnv);
        setrlimit(RLIMIT_FSIZE, &old);
        sigaction(SIGXFSZ, &before, nullptr);
        ASSERT_TRUE(bStarted);
    }
    size_t nMark = log.Mark();
    ASSERT_TRUE(log.WaitFor("Editor page opened: 1 layers", nullptr, nMark)) << limited.Errors();
    ASSERT_TRUE(limited.WaitForOutput(FIRST_FRAME_LINE)) << limited.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    ASSERT_TRUE(ClickApart(places.ptInfo));
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcDialog));
    shots.Take("locked-dialog");
    ASSERT_TRUE(ClickApart(places.ptEdit));
    ASSERT_TRUE(ClickApart(places.ptArtist));
    ASSERT_TRUE(RoadInput::Type("Test Artist"));
    nMark = log.Mark();
    ASSERT_TRUE(ClickApart(places.ptEdit));
    const std::string szErrorSave = ShippedText(L"ErrorSave");
    ASSERT_FALSE(szErrorSave.empty());
    ASSERT_TRUE(log.WaitFor("Message box: " + szErrorSave, nullptr, nMark)) << limited.Errors();
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("error-save");
    EXPECT_EQ(rgLocked, ReadBytes(szLocked));
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("still-editing");
    ASSERT_TRUE(ClickApart(places.ptCancel));
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    EXPECT_EQ(rgLocked, ReadBytes(szLocked));
    for (const auto& entry : fs::directory_iterator(szFolder))
        EXPECT_TRUE(entry.path().filename() == "tower.jpg" || entry.path().filename() == "locked.jpg")
            << "no temp file left: " << entry.path();
    EXPECT_EQ(0, RoadQuit(limited)) << limited.Errors();
    ExpectCleanErrors(limited.Errors());
}

namespace
{
// The album's list measured in a twin started on the album as the program starts: the photo's EXIF badge on the
// screen, once the scan has read the photo (the folder is listed again until it has).
bool MeasureBadge(wxPoint* pBadge)
{
    AlbumRoad::CAlbumTwin twin;
    if (!twin.IsOpen())
        return false;
    auto album = [&] { return twin.Album(); };
    wxLongLong tLast = wxGetLocalTimeMillis();
    const CPhotoItem* pItem = nullptr;
    const bool bBadge = CTestRenderWindow::PumpUntil([&] {
        CSAlbumPage* pAlbum = album();
        if (!pAlbum)
            return false;
        CSAlbumPhotoList& list = pAlbum->GetPhotoList();
        if (wxGetLocalTimeMillis() - tLast > REFRESH_MS)
        {
            tLast = wxGetLocalTimeMillis();
            list.Refresh();
        }
        pItem = nullptr;
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (std::wstring(list.GetPhotoItem(i)->m_szName) == L"tower")
                pItem = list.GetPhotoItem(i);
        list.SetRedrawFlag();
        return pItem && pItem->m_rcBadge.width > 0;
    }, 60000);
    if (bBadge)
    {
        CSAlbumPhotoList& list = album()->GetPhotoList();
        const wxRect& rc = pItem->m_rcBadge;
        *pBadge = twin.Window().ClientToScreen(list.ClientToTop(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
    }
    return bBadge;
}
} // namespace

TEST(ExifRoadE2E, TheAlbumsBadgeOpensThePhotosDialogAndCancelLeavesItAsItWas)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("ExifRoadAlbum");
    const CRoadLog log(folders.File("program.log"));
    const std::string szFolder = folders.File("home/Photos");
    fs::create_directories(szFolder);
    const std::string szPhoto = szFolder + "/tower.jpg";
    const std::vector<uint8_t> rgPhoto = MakePhoto();
    WriteBytes(szPhoto, rgPhoto);
    ASSERT_TRUE(g_Data.Init(folders.Paths(), /*bSweepTemp=*/false));
    const std::wstring szAlbum = wxString::FromUTF8(szFolder + "/").ToStdWstring();
    wcscpy(g_Data.m_szLastAlbum, szAlbum.c_str());
    ASSERT_TRUE(g_Data.SaveConfig());

    wxPoint ptBadge;
    {
        const CScopedEnv home("HOME", folders.File("home"));
        ASSERT_TRUE(MeasureBadge(&ptBadge));
    }
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {}, RoadEnv(folders, log)));
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    ASSERT_TRUE(log.WaitFor("Album list: " + szFolder + "/, ")) << run.Errors();
    // F5 lists the folder again with the summaries the scan has read since the start.
    wxMilliSleep(2000);
    ASSERT_TRUE(RoadInput::Key(WXK_F5));
    wxMilliSleep(1000);
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("album");
    CHalvicImage8 before;
    ASSERT_TRUE(RoadGrabScreen(&before));
    ASSERT_TRUE(ClickApart(ptBadge));
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("dialog");
    CHalvicImage8 after;
    ASSERT_TRUE(RoadGrabScreen(&after));
    EXPECT_GT(RoadLargestDifference(before, after, wxRect(540, 400, 200, 200)), 40) << "the dialog shows";
    ASSERT_TRUE(RoadInput::Key(WXK_ESCAPE));
    ASSERT_TRUE(RoadWaitForStillScreen(wxRect(0, 0, 1280, 1024)));
    shots.Take("cancelled");
    EXPECT_EQ(rgPhoto, ReadBytes(szPhoto));
    EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
    ExpectCleanErrors(run.Errors());
}
