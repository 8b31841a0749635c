// Two roads of a new user through the built program, driven through the X server. Applying a recorded scheme as an
// instant filter: a photo opened with -o, "Instant Filters..." from the enhancement menu lists the user's scheme with
// its thumbnail, a click previews it, the amount set to 50, OK; the layer saved as PNG through the save dialog equals
// the scheme runner's result at 50 % within a level, and Ctrl+Z gives the photo back. Renaming and converting in the
// album, on a folder with a JPEG, a PNG, a BMP and two sub-folders: three photos converted to JPEG with F2 (the JPEG
// left alone), the JPEG renamed and converted to PNG with its original deleted, a folder renamed through the string
// dialog and a name already taken refused with a message. Where the controls lie comes from twins of the window made
// in this process before the program starts. Each test runs in a process of its own (as the test runner starts
// them): the twins keep state of the window library between them. Screenshots of every step go to
// <build>/Road/InstantFilterRoad and <build>/Road/RenameRoad.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <wx/utils.h>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Src/Dialogs/Album/RenameDlg.h"
#include "Src/Dialogs/Filters/InstantFilterDlg.h"
#include "Src/Dialogs/Batch/SchemeFolders.h"
#include "Src/Dialogs/Save/SaveDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditDialogLaunch.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Tests/Common/Golden.h"
#include "Tests/Algorithm/Scheme/SchemeTestKit.h"
#include "Tests/Common/FileSizeLimit.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/AlbumRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

namespace fs = std::filesystem;

namespace
{
const wxRect SCREEN(0, 0, 1280, 1024);
// Two clicks closer than this are one double click.
constexpr int CLICK_PAUSE_MS = 800;

// A photo of 96 x 64 in colours that differ by position, written by its extension's format.
void WritePhoto(const std::string& szPath, int nSeed)
{
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(96, 64));
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 96; ++x)
            img.m_pBits[y * 96 + x] = CPixel8(uint8_t(x * 2 + nSeed), uint8_t(y * 3), uint8_t(200 - nSeed), 255);
    const std::wstring szWide = wxString::FromUTF8(szPath).ToStdWstring();
    if (CImageCodec::GetImageType(szWide.c_str()) == CRenameDlg::TYPE_JPEG)
    {
        CImageCodec codec;
        ASSERT_TRUE(codec.SaveJpegFile(szWide.c_str(), &img, 90, 72));
    }
    else
        ASSERT_TRUE(img.SaveToFile(szWide.c_str(), false));
}

// The rename dialog's format button and delete option on the screen, read from a dialog created (not run) on the
// twin's window for one file, as the list's command creates it.
struct RENAME_PLACES
{
    wxPoint ptName;
    wxPoint ptFormat;
    wxPoint ptDelete;
};

void MeasureRenameDialog(COrvaneDlg& window, const std::string& szFile, RENAME_PLACES* pPlaces)
{
    CRenameDlg dlg;
    dlg.AddFile(wxString::FromUTF8(szFile).ToStdWstring(), L"one");
    ASSERT_TRUE(dlg.Create(CRenameDlg::LAYOUT_NAME, wxRect()));
    auto centre = [&](unsigned int nID) {
        const wxRect rc = dlg.GetDlgItem(nID)->m_rectInParent;
        return window.ClientToScreen(dlg.ClientToTop(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
    };
    pPlaces->ptName = centre(CRenameDlg::IDC_NAME);
    pPlaces->ptFormat = centre(CRenameDlg::IDC_FORMAT);
    pPlaces->ptDelete = centre(CRenameDlg::IDC_DELETE_SOURCE);
}

// Waits until the condition holds; false after 30 s.
bool WaitUntil(const std::function<bool()>& fnDone)
{
    for (int i = 0; i < 300; ++i)
    {
        if (fnDone())
            return true;
        wxMilliSleep(100);
    }
    return fnDone();
}

bool Still()
{
    wxMilliSleep(300);
    return RoadWaitForStillScreen(SCREEN);
}

// A click on a list item, F2, and the name in the dialog that opens replaced by the new one (typed as a user types).
bool RenameItem(wxPoint ptItem, const std::string& szNew)
{
    constexpr int ERASED = 8; // more than the old names have
    wxMilliSleep(CLICK_PAUSE_MS);
    if (!RoadInput::Click(ptItem) || !RoadInput::Key(WXK_F2) || !Still() || !RoadInput::Key(WXK_END))
        return false;
    for (int i = 0; i < ERASED; ++i)
        if (!RoadInput::Key(WXK_BACK))
            return false;
    return RoadInput::Type(szNew);
}

bool IsPngWithoutAlpha(const std::string& szPath)
{
    const std::vector<uint8_t> rg = Golden::ReadBytes(szPath);
    return rg.size() > 25 && rg[25] == 2; // IHDR colour type 2: RGB
}
} // namespace

TEST(RenameFilterRoadE2E, ANewUserConvertsRenamesAndRenamesAFolderInTheAlbum)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("RenameRoad");
    const CRoadLog log(folders.File("program.log"));

    // The folder: a JPEG, a PNG, a BMP and two sub-folders; the settings name it as the last album folder.
    const std::string szPhotos = folders.File("home/Photos");
    fs::create_directories(szPhotos + "/Sub");
    fs::create_directories(szPhotos + "/Taken");
    WritePhoto(szPhotos + "/a.jpg", 0);
    WritePhoto(szPhotos + "/b.png", 20);
    WritePhoto(szPhotos + "/c.bmp", 40);
    const std::vector<uint8_t> rgJpeg = Golden::ReadBytes(szPhotos + "/a.jpg");
    ASSERT_TRUE(g_Data.Init(folders.Paths(), /*bSweepTemp=*/false));
    const std::wstring szFolder = wxString::FromUTF8(szPhotos + "/").ToStdWstring();
    wcscpy(g_Data.m_szLastAlbum, szFolder.c_str());
    g_Data.m_rgSearchPaths.clear();
    ASSERT_TRUE(g_Data.SaveConfig());

    AlbumRoad::PLACES places;
    RENAME_PLACES rename;
    {
        const CScopedEnv home("HOME", folders.File("home"));
        ASSERT_TRUE(AlbumRoad::Measure(&places, [&](COrvaneDlg& window, CSAlbumPage&) {
            MeasureRenameDialog(window, szPhotos + "/a.jpg", &rename);
        }));
    }
    ASSERT_EQ(6u, places.items.size()) << "three photos, two folders and \"..\"";

    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {}, RoadEnv(folders, log)));
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    ASSERT_TRUE(log.WaitFor("Album list: " + szPhotos + "/, ")) << run.Errors();
    ASSERT_TRUE(Still());
    shots.Take("album");

    // 1. Every photo selected, F2: several files convert to JPEG beside themselves; the JPEG is left alone.
    ASSERT_TRUE(RoadInput::Click(places.ptEmptyList));
    ASSERT_TRUE(RoadInput::Key('A', wxMOD_CONTROL));
    ASSERT_TRUE(RoadInput::Key(WXK_F2));
    ASSERT_TRUE(Still());
    shots.Take("convert-dialog");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(szPhotos + "/b.jpg") && fs::exists(szPhotos + "/c.jpg"); }));
    ASSERT_TRUE(Still());
    shots.Take("converted");
    EXPECT_EQ(rgJpeg, Golden::ReadBytes(szPhotos + "/a.jpg")) << "the JPEG untouched";
    EXPECT_TRUE(fs::exists(szPhotos + "/b.png") && fs::exists(szPhotos + "/c.bmp")) << "the sources kept";

    // 2. The JPEG alone, F2: a new name, PNG, the original deleted. A click on the list's empty part first ends the
    // selection (a click on a selected photo keeps it).
    wxMilliSleep(CLICK_PAUSE_MS);
    ASSERT_TRUE(RoadInput::Click(places.ptEmptyList));
    ASSERT_TRUE(RenameItem(AlbumRoad::At(places, L"a"), "sunset"));
    ASSERT_TRUE(RoadInput::Click(rename.ptFormat));
    ASSERT_TRUE(Still());
    shots.Take("format-menu");
    ASSERT_TRUE(RoadInput::Key(WXK_END)); // the last format: PNG
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(Still());
    ASSERT_TRUE(RoadInput::Click(rename.ptDelete));
    ASSERT_TRUE(Still());
    shots.Take("rename-dialog");
    // Return in the name field is OK.
    ASSERT_TRUE(RoadInput::Click(rename.ptName));
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(szPhotos + "/sunset.png"); }));
    ASSERT_TRUE(Still());
    shots.Take("renamed");
    EXPECT_FALSE(fs::exists(szPhotos + "/a.jpg")) << "the original deleted";
    EXPECT_TRUE(IsPngWithoutAlpha(szPhotos + "/sunset.png"));
    // The PNG holds the JPEG's pixels as the program decodes it (its chroma smoothing included).
    const std::string szCopy = folders.File("a-copy.jpg");
    WriteBytes(szCopy, rgJpeg);
    CHalvicImage16 decoded;
    CHalvicImage8 jpeg, png;
    ASSERT_NE(FLAT_LOAD_FAILED, LoadFlatPicture(wxString::FromUTF8(szCopy).wc_str(), &decoded));
    ASSERT_TRUE(decoded.To8Bit(&jpeg, 1));
    ASSERT_TRUE(png.LoadFile(wxString::FromUTF8(szPhotos + "/sunset.png").wc_str()));
    ASSERT_EQ(jpeg.m_nWidth, png.m_nWidth);
    ASSERT_EQ(jpeg.m_nHeight, png.m_nHeight);
    int nWorst = 0;
    for (uint32_t i = 0; i < jpeg.m_nTotalPixel; ++i)
        nWorst = std::max({nWorst, std::abs(jpeg.m_pBits[i].r - png.m_pBits[i].r),
                           std::abs(jpeg.m_pBits[i].g - png.m_pBits[i].g),
                           std::abs(jpeg.m_pBits[i].b - png.m_pBits[i].b)});
    EXPECT_EQ(0, nWorst);

    // 3. A folder renamed through F2 and the string dialog; a name already taken is refused with a message.
    ASSERT_TRUE(RenameItem(AlbumRoad::At(places, L"Sub"), "Taken"));
    shots.Take("folder-name-taken");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(Still());
    shots.Take("folder-refused");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN)); // the message
    ASSERT_TRUE(Still());
    EXPECT_TRUE(fs::is_directory(szPhotos + "/Sub"));
    EXPECT_TRUE(fs::is_directory(szPhotos + "/Taken"));

    ASSERT_TRUE(RenameItem(AlbumRoad::At(places, L"Sub"), "Trips"));
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(WaitUntil([&] { return fs::is_directory(szPhotos + "/Trips"); }));
    ASSERT_TRUE(Still());
    shots.Take("folder-renamed");
    EXPECT_FALSE(fs::exists(szPhotos + "/Sub"));

    EXPECT_EQ(0, RoadQuit(run));
    ExpectCleanErrors(run.Errors());
}

namespace
{
// A photo of nWidth x nHeight of noise, which no format compresses much, written by its extension's format.
void WriteNoisePhoto(const std::string& szPath, int nWidth, int nHeight, uint32_t nSeed)
{
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(uint32_t(nWidth), uint32_t(nHeight)));
    uint32_t n = nSeed * 2654435761u + 1;
    for (uint32_t i = 0; i < img.m_nTotalPixel; ++i)
    {
        n = n * 1664525u + 1013904223u;
        img.m_pBits[i] = CPixel8(uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), 255);
    }
    ASSERT_TRUE(img.SaveToFile(wxString::FromUTF8(szPath).wc_str(), false));
}
} // namespace

// The program may write files only up to a size below what the converted photos take and above what its own log and
// settings take (a read-only folder stops no write of root, under which the tests may run): every conversion fails
// there, and one into a name another file holds fails too. The user is told once, and every file is as it was.
TEST(RenameFilterRoadE2E, ConvertingIntoAFolderThatTakesNoFileSaysSoOnceAndLeavesEveryFileAsItWas)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    constexpr uint64_t FILE_LIMIT = 256 * 1024;
    CShellFolders folders;
    CRoadShots shots("RenameRoadFull");
    const CRoadLog log(folders.File("program.log"));

    // Two photos whose JPEGs would pass the limit, a PNG whose JPEG name another file holds, and that JPEG.
    const std::string szPhotos = folders.File("home/Photos");
    fs::create_directories(szPhotos);
    WriteNoisePhoto(szPhotos + "/wide.png", 1000, 800, 1);
    WriteNoisePhoto(szPhotos + "/tall.bmp", 800, 1000, 2);
    WritePhoto(szPhotos + "/taken.png", 10);
    WritePhoto(szPhotos + "/taken.jpg", 30);
    const std::vector<std::string> rgNames = {"wide.png", "tall.bmp", "taken.png", "taken.jpg"};
    std::vector<std::vector<uint8_t>> rgBefore;
    for (const std::string& szName : rgNames)
        rgBefore.push_back(Golden::ReadBytes(szPhotos + "/" + szName));
    ASSERT_GT(rgBefore[0].size(), FILE_LIMIT) << "the converted noise is as large as its PNG is";
    ASSERT_TRUE(g_Data.Init(folders.Paths(), /*bSweepTemp=*/false));
    const std::wstring szFolder = wxString::FromUTF8(szPhotos + "/").ToStdWstring();
    wcscpy(g_Data.m_szLastAlbum, szFolder.c_str());
    g_Data.m_rgSearchPaths.clear();
    ASSERT_TRUE(g_Data.SaveConfig());

    AlbumRoad::PLACES places;
    {
        const CScopedEnv home("HOME", folders.File("home"));
        ASSERT_TRUE(AlbumRoad::Measure(&places));
    }
    for (const wchar_t* pszShown : {L"wide", L"tall", L"taken"})
        ASSERT_EQ(1u, places.items.count(pszShown)) << "the list shows " << wxString(pszShown);
    const std::string szRefused = wxString(Str("errorrename")).utf8_str().data();

    // The program inherits the limit, and the ignored signal that would end it at the limit.
    CProgramRun run;
    {
        const CFileSizeLimit limit(FILE_LIMIT);
        ASSERT_TRUE(limit.IsSet());
        ASSERT_TRUE(run.Start(folders, {}, RoadEnv(folders, log)));
    }
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    ASSERT_TRUE(log.WaitFor("Album list: " + szPhotos + "/, ")) << run.Errors();
    ASSERT_TRUE(Still());
    shots.Take("album");

    // Every photo selected, F2, JPEG (the dialog's first format), OK.
    ASSERT_TRUE(RoadInput::Click(places.ptEmptyList));
    ASSERT_TRUE(RoadInput::Key('A', wxMOD_CONTROL));
    ASSERT_TRUE(RoadInput::Key(WXK_F2));
    ASSERT_TRUE(Still());
    shots.Take("convert-dialog");
    const size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(log.WaitFor("Message box: " + szRefused, nullptr, nMark)) << run.Errors();
    ASSERT_TRUE(Still());
    shots.Take("refused");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN)); // the message
    ASSERT_TRUE(log.WaitFor("Message box ended: ", nullptr, nMark));
    ASSERT_TRUE(Still());
    shots.Take("after");

    size_t nMessages = 0;
    const std::vector<std::string> rgLines = log.Lines();
    for (size_t i = nMark; i < rgLines.size(); ++i)
        nMessages += rgLines[i].rfind("Message box: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(1u, nMessages) << "one message for the three failed files";
    for (size_t i = 0; i < rgNames.size(); ++i)
        EXPECT_EQ(rgBefore[i], Golden::ReadBytes(szPhotos + "/" + rgNames[i])) << rgNames[i];
    EXPECT_FALSE(fs::exists(szPhotos + "/wide.jpg")) << "no partial file";
    EXPECT_FALSE(fs::exists(szPhotos + "/tall.jpg")) << "no partial file";
    size_t nFiles = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(szPhotos))
        ++nFiles;
    EXPECT_EQ(rgNames.size(), nFiles) << "no file left beside the photos";

    EXPECT_EQ(0, RoadQuit(run));
    ExpectCleanErrors(run.Errors());
}

namespace
{
constexpr int FILTER_PHOTO_W = 600;
constexpr int FILTER_PHOTO_H = 400;
constexpr uint16_t AUTO_WHITE_BALANCE_STEP = SCHEME_STEP_AUTO_WHITE_BALANCE;
constexpr uint16_t GAUSS_BLUR_STEP = 27;
constexpr double BLUR_SIGMA = 2.0;
constexpr int HALF_AMOUNT = 50;

// Where the instant filter's road lies on the screen, read on the twin before the program starts.
struct FILTER_PLACES
{
    wxPoint ptStrip;   // the editor strip's enhancement button and its menu's instant-filter entry
    wxPoint ptEntry;
    wxPoint ptScheme;  // the dialog's list entry of the scheme, its amount's number and its OK button
    wxPoint ptAmount;
    wxPoint ptOk;
    wxPoint ptSave;    // the editor's save item and the save dialog's PNG tile
    wxPoint ptPngTile;
};

const wchar_t* const SCHEME_NAME = L"Soft warm";

// The user's scheme folder of the settings in use now, "/" ended.
std::string UserSchemes()
{
    return std::string(wxString(GetUserSchemeFolder()).utf8_str().data()) + "/";
}

// The two-step scheme in the user's scheme folder: the automatic white balance, then a blur.
bool WriteUserScheme()
{
    const std::string szFolder = UserSchemes();
    std::error_code ec;
    fs::create_directories(szFolder, ec);
    SchemeTestKit::WriteScheme(szFolder + wxString(SCHEME_NAME).utf8_str().data() + ".ovscm",
                               {SchemeTestKit::Step(AUTO_WHITE_BALANCE_STEP),
                                SchemeTestKit::Step(GAUSS_BLUR_STEP, SchemeTestKit::Bytes(BLUR_SIGMA))});
    return !ec;
}

wxRect Own(const CSprite& sprite)
{
    return wxRect(0, 0, sprite.m_rectInParent.width, sprite.m_rectInParent.height);
}

bool ReadFilterPlaces(const std::string& szPhoto, FILTER_PLACES* pPlaces)
{
    CRoadTwin twin;
    FILTER_PLACES& p = *pPlaces;
    // The twin keeps settings of its own: the scheme goes into its user folder too.
    if (!twin.Open(szPhoto) || !WriteUserScheme())
    {
        std::printf("filter places: the twin did not open\n");
        return false;
    }
    p.ptStrip = twin.StripButton(MENU_CAT_ENHANCEMENT);
    CSMenu* pMenu = twin.PopStripMenu(MENU_CAT_ENHANCEMENT);
    if (!pMenu)
    {
        std::printf("filter places: no enhancement menu\n");
        return false;
    }
    p.ptEntry = twin.MenuItem(*pMenu, CMD_INSTANT_FILTERS);
    pMenu->CancelMenu(false);
    if (p.ptEntry.x < 0 || !CRoadTwin::PumpUntil([&] { return twin.Window()->GetTopPopup() == nullptr; }))
    {
        std::printf("filter places: no instant filter entry (%d) or the menu stayed\n", p.ptEntry.x);
        return false;
    }
    CSEditPage* pEdit = twin.EditPage();
    bool bList = false;
    const bool bFilter = twin.ReadModal<CInstantFilterDlg>(
        [&] { pEdit->PostMessage(MSG_MENU_COMMAND, CMD_INSTANT_FILTERS, 0, pEdit); },
        [&](CInstantFilterDlg& dialog) {
            CListSprite& list = dialog.GetList();
            for (int i = 0; i < list.GetItemCount(); ++i)
                if (std::wstring(SCHEME_NAME) == list.GetItem(i)->m_szName)
                {
                    p.ptScheme = twin.ScreenOf(list, list.GetItem(i)->GetItemRect());
                    bList = true;
                }
            auto* pSlider = dynamic_cast<CSliderSprite*>(dialog.GetDlgItem(CInstantFilterDlg::IDC_AMOUNT));
            const CDialogControl* pOk = dialog.GetDlgItem(CDialogSprite::ID_OK);
            bList = bList && pSlider && pOk;
            if (bList)
            {
                p.ptAmount = twin.ScreenOf(pSlider->GetNumberButton(), Own(pSlider->GetNumberButton()));
                p.ptOk = twin.ScreenOf(*pOk, Own(*pOk));
            }
            dialog.OnCancel();
        });
    const bool bSave = twin.ReadSaveAsPng(&p.ptSave, &p.ptPngTile);
    if (!(bFilter && bList && bSave))
        std::printf("filter places: dialog %d, list %d, save and its PNG tile %d\n", bFilter, bList, bSave);
    return bFilter && bList && bSave;
}
} // namespace

TEST(RenameFilterRoadE2E, ANewUserAppliesASchemeAsAnInstantFilterAtHalfAmount)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("InstantFilterRoad");
    const CRoadLog log(folders.File("program.log"));
    ASSERT_TRUE(g_Data.Init(folders.Paths(), /*bSweepTemp=*/false));

    // The two-step scheme in the folder the program takes for the user's schemes, by the same settings.
    const std::string szSchemes = UserSchemes();
    ASSERT_TRUE(WriteUserScheme());
    const std::string szPhoto = folders.File("photo.png");
    const std::unique_ptr<CHalvicImage16> pPhoto = TestImages::Noise16(FILTER_PHOTO_W, FILTER_PHOTO_H, /*nSeed=*/9);
    // A photo with a colour cast the white balance takes away: red raised everywhere.
    for (uint32_t i = 0; i < pPhoto->m_nTotalPixel; ++i)
    {
        CPixel16& px = pPhoto->m_pBits[i];
        px.r = uint16_t(std::min(65535, px.r / 2 + 30000));
        px.a = 65535;
    }
    ASSERT_TRUE(RoadWritePhoto(*pPhoto, szPhoto));

    // The places, on a twin of the program's window.
    FILTER_PLACES places;
    ASSERT_TRUE(ReadFilterPlaces(szPhoto, &places));

    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, RoadEnv(folders, log)));
    ASSERT_TRUE(log.WaitFor("Editor page opened: 1 layers")) << run.Errors();
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    ASSERT_TRUE(Still());
    shots.Take("photo-opened");

    // "Instant Filters..." from the enhancement menu: the dialog lists the scheme with its thumbnail.
    ASSERT_TRUE(RoadInput::Click(places.ptStrip));
    ASSERT_TRUE(Still());
    ASSERT_TRUE(RoadInput::Click(places.ptEntry));
    ASSERT_TRUE(Still());
    shots.Take("instant-filters");
    // A click previews the scheme; the amount set to 50 previews it again, mixed.
    ASSERT_TRUE(RoadInput::Click(places.ptScheme));
    ASSERT_TRUE(Still());
    shots.Take("previewed");
    ASSERT_TRUE(RoadInput::Click(places.ptAmount));
    ASSERT_TRUE(Still());
    ASSERT_TRUE(RoadInput::Key(WXK_END));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(RoadInput::Key(WXK_BACK));
    ASSERT_TRUE(RoadInput::Type(std::to_string(HALF_AMOUNT)));
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(Still());
    shots.Take("half-amount");
    ASSERT_TRUE(RoadInput::Click(places.ptOk));
    ASSERT_TRUE(Still());
    shots.Take("applied");

    // The layer saved as PNG through the save dialog equals the scheme run here on the photo at 50 %.
    const std::string szSaved = folders.File("filtered.png");
    size_t nMark = log.Mark();
    const size_t nWindows = RoadWindows(run.Pid()).size();
    ASSERT_TRUE(RoadInput::Click(places.ptSave));
    ASSERT_TRUE(Still());
    ASSERT_TRUE(RoadInput::Click(places.ptPngTile));
    ASSERT_TRUE(RoadAnswerFileChooser(run.Pid(), nWindows, szSaved, &shots));
    ASSERT_TRUE(log.WaitFor("File written: " + szSaved, nullptr, nMark)) << run.Errors();
    CHalvicImage16 loaded;
    ASSERT_NE(FLAT_LOAD_FAILED, LoadFlatPicture(wxString::FromUTF8(szPhoto).wc_str(), &loaded));
    CAutoSchemeSteps scheme;
    ASSERT_TRUE(scheme.Load((wxString::FromUTF8(szSchemes) + SCHEME_NAME + ".ovscm").wc_str()));
    CAutomationScheme runner;
    CHalvicImage16 expected16;
    runner.m_pSrcImage = &loaded;
    runner.m_pDstImage = &expected16;
    runner.m_pParam = &scheme;
    runner.m_nBlendPercent = HALF_AMOUNT;
    ASSERT_TRUE(runner.DoAlgorithm());
    CHalvicImage8 expected, saved;
    ASSERT_TRUE(expected16.To8Bit(&expected, 1));
    ASSERT_TRUE(saved.LoadFile(wxString::FromUTF8(szSaved).wc_str()));
    ASSERT_EQ(expected.m_nWidth, saved.m_nWidth);
    int nWorst = 0;
    for (uint32_t i = 0; i < expected.m_nTotalPixel; ++i)
        nWorst = std::max({nWorst, std::abs(expected.m_pBits[i].r - saved.m_pBits[i].r),
                           std::abs(expected.m_pBits[i].g - saved.m_pBits[i].g),
                           std::abs(expected.m_pBits[i].b - saved.m_pBits[i].b)});
    EXPECT_LE(nWorst, 1);

    // Ctrl+Z gives the photo back.
    ASSERT_TRUE(RoadInput::Key('Z', wxMOD_CONTROL));
    ASSERT_TRUE(Still());
    shots.Take("undone");

    ASSERT_TRUE(run.RequestClose(run.FindWindow()));
    run.Wait();
    ExpectCleanErrors(run.Errors());
}
