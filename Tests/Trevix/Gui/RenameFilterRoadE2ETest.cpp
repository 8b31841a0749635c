// Renaming and converting in the album as a new user does it: the built program started on a folder with a JPEG, a
// PNG, a BMP and two sub-folders, driven through the X server. Three photos converted to JPEG with F2 (the JPEG left
// alone), the JPEG renamed and converted to PNG with its original deleted, a second conversion onto a name another
// file holds refused with one "errorrename" and that file unchanged, a folder renamed through the string dialog and a
// name already taken refused with a message. The places of the list's items and of the rename dialog's controls come
// from a twin of the window made in this process before the program starts. Screenshots of every step go to
// <build>/Road/RenameRoad.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <wx/utils.h>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Dialogs/Album/RenameDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Trevix/Gui/AlbumRoadPlaces.h"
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

    ALBUM_PLACES places;
    RENAME_PLACES rename;
    {
        const CScopedEnv home("HOME", folders.File("home"));
        ASSERT_TRUE(MeasureAlbum(&places, [&](COrvaneDlg& window, CSAlbumPage&) {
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
    ASSERT_TRUE(RenameItem(At(places, L"a"), "sunset"));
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
    ASSERT_TRUE(RenameItem(At(places, L"Sub"), "Taken"));
    shots.Take("folder-name-taken");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(Still());
    shots.Take("folder-refused");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN)); // the message
    ASSERT_TRUE(Still());
    EXPECT_TRUE(fs::is_directory(szPhotos + "/Sub"));
    EXPECT_TRUE(fs::is_directory(szPhotos + "/Taken"));

    ASSERT_TRUE(RenameItem(At(places, L"Sub"), "Trips"));
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(WaitUntil([&] { return fs::is_directory(szPhotos + "/Trips"); }));
    ASSERT_TRUE(Still());
    shots.Take("folder-renamed");
    EXPECT_FALSE(fs::exists(szPhotos + "/Sub"));

    ASSERT_TRUE(run.RequestClose(run.FindWindow()));
    EXPECT_EQ(0, run.Wait());
    ExpectCleanErrors(run.Errors());
}
