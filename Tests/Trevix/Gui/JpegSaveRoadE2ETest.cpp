// The JPEG save road of the program as a user walks it, the built program driven as a child process through the X
// server: a 12 MP camera JPEG (make, model, date) given with -o; the editor's save button, the save dialog's JPEG
// tile and the JPEG dialog with its panel; the policy "lower the quality" with a target of 300 KB typed and a click
// elsewhere, the preview logged and drawn, the settings kept as the preset "Web"; OK with a name typed without an
// extension in GTK's chooser writes "<name>.jpg" of at most 300 KB, 4000 x 3000, with the source's EXIF; a second
// save through the save dialog's preset list writes the same way; and a save the disk refuses (a file-size limit put
// on the running program, which stops root too) shows "algorithmerror", leaves no file and keeps the dialog open.
// Where the controls lie the test learns from the program's twin window in this process. Every step leaves a
// screenshot in <build>/Road/JpegSave/.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Controls/MetroPanel.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Batch/JpegPreset.h"
#include "Src/Dialogs/Save/JpgSaveDlg.h"
#include "Src/Dialogs/Save/SaveDlg.h"
#include "Src/Settings/StructFile.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/View/EditView.h"
#include "Tests/Common/ExifItems.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Common/WideText.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

namespace
{
namespace fs = std::filesystem;

constexpr uint32_t PHOTO_W = 4000;
constexpr uint32_t PHOTO_H = 3000;
constexpr int PHOTO_QUALITY = 92;
constexpr uint32_t TARGET_KB = 300;
const char* const MAKE = "Roadmaker";
const char* const MODEL = "Road 300";
const char* const DATE = "2021:06:05 04:03:02";
// The file-size limit of the refused save lies this far above the log's size, so the log keeps its lines.
constexpr uint64_t LOG_ROOM = 64 * 1024;

// A 4000 x 3000 photo-like JPEG with make, model and date; false when it cannot be written.
bool WriteCameraJpeg(const std::string& szPath)
{
    const SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(PHOTO_W, PHOTO_H, /*nSeed=*/27);
    CHalvicImage8 image;
    CImageCodec codec;
    if (!comp.pImage || !comp.pImage->To8BitWithDither(&image, COLOR_SPACE_SRGB) ||
        !codec.SaveJpegFile(S2W(szPath).c_str(), &image, PHOTO_QUALITY, 72))
        return false;
    CMetaData meta;
    return AddExifText(meta, 271, MAKE) && AddExifText(meta, 272, MODEL) && AddExifText(meta, 306, DATE) &&
           meta.SaveAllMetaToFile(S2W(szPath).c_str());
}

// The file's make, model and date as "make|model|year-month-day".
std::string ExifOf(const std::string& szPath)
{
    CMetaData meta;
    if (!meta.FromFile(S2W(szPath).c_str()))
        return "unreadable";
    const EXIF_INFO& info = meta.m_Info;
    char szDate[32];
    std::snprintf(szDate, sizeof(szDate), "%04d-%02d-%02d", info.m_DateTime.wYear, info.m_DateTime.wMonth,
                  info.m_DateTime.wDay);
    return wxString(info.m_strMake.m_pStr ? info.m_strMake.m_pStr : L"").ToStdString() + "|" +
           wxString(info.m_strModel.m_pStr ? info.m_strModel.m_pStr : L"").ToStdString() + "|" + szDate;
}

// Where the road's controls lie on the screen, read on the twin before the program starts.
struct JPEG_ROAD_PLACES
{
    wxPoint ptSave;          // the editor's save button
    wxRect rcSave;           // the save dialog and the screen with it open
    CHalvicImage8 saveShown;
    wxPoint ptJpegTile;      // its JPEG tile
    wxPoint ptFirstPreset;   // the first row of its preset list
    wxRect rcJpg;            // the JPEG dialog
    wxPoint ptPolicy;        // its policy button, the menu's "lower the quality" entry, the target field
    wxPoint ptQualityPolicy;
    wxPoint ptTarget;
    wxPoint ptElsewhere;     // an empty place of the dialog (the panel)
    wxPoint ptSavePreset;
    wxPoint ptOk;
};

bool ReadPlaces(const std::string& szPhoto, JPEG_ROAD_PLACES* pPlaces)
{
    JPEG_ROAD_PLACES& p = *pPlaces;
    CRoadTwin twin;
    if (!twin.Open(szPhoto))
        return false;
    CSEditPage* pEdit = twin.EditPage();
    CPanelSprite& commands = pEdit->GetView().GetCommandPanel();
    p.ptSave = twin.ScreenOf(commands, commands.GetItem(CSEditView::ITEM_SAVE)->rect);
    bool bJpg = false;
    const bool bSave = twin.ReadModal<CSaveDlg>([&] { pEdit->OnSaveCommand(); }, [&](CSaveDlg& dialog) {
        CMetroPanel& tiles = dialog.GetTilePanel();
        p.ptJpegTile = twin.ScreenOf(tiles, tiles.GetItem(CSaveDlg::TILE_JPEG)->rect);
        if (CFlatSimpleList* pList = dialog.GetPresetList())
            p.ptFirstPreset = twin.ScreenOf(*pList, wxRect(0, 0, pList->m_rectInParent.width, pList->GetItemHeight()));
        p.rcSave = twin.ScreenRect(dialog);
        twin.Photograph(&p.saveShown);
        twin.ReadModal<CJpgSaveDlg>([&] { dialog.OnSaveJpg(); }, [&](CJpgSaveDlg& jpg) {
            const _CTRL_INFO_* pPolicy = jpg.GetCtrlInfo(CJpgSaveDlg::IDC_POLICY);
            const _CTRL_INFO_* pTarget = jpg.GetCtrlInfo(CJpgSaveDlg::IDC_TARGET);
            const _CTRL_INFO_* pSavePreset = jpg.GetCtrlInfo(CJpgSaveDlg::IDC_SAVE_PRESET);
            const CDialogControl* pOk = jpg.GetDlgItem(CDialogSprite::ID_OK);
            if (!pPolicy || !pTarget || !pSavePreset || !pOk)
            {
                jpg.OnCancel();
                return;
            }
            p.rcJpg = twin.ScreenRect(jpg);
            p.ptPolicy = twin.ScreenOf(jpg, pPolicy->rect);
            p.ptTarget = twin.ScreenOf(jpg, pTarget->rect);
            p.ptSavePreset = twin.ScreenOf(jpg, pSavePreset->rect);
            p.ptOk = twin.ScreenOf(jpg, pOk->m_rectInParent);
            const wxRect rcInfo = jpg.GetInfoRect();
            p.ptElsewhere = twin.ScreenOf(jpg, wxRect(rcInfo.x + rcInfo.width - 20, rcInfo.y + rcInfo.height - 20, 2, 2));
            jpg.PostMessage(MSG_BUTTON_CLICKED, CJpgSaveDlg::IDC_POLICY, 0, nullptr);
            CSMenu& menu = jpg.GetMenu();
            if (CRoadTwin::PumpUntil([&] {
                    return twin.Window()->GetTopPopup() == &menu && menu.GetAnimationState() == CSMenu::ANIM_NONE;
                }))
            {
                p.ptQualityPolicy = twin.MenuItem(menu, CJpgSaveDlg::LIST_POLICY * CJpgSaveDlg::LIST_SPAN + 2);
                bJpg = p.ptQualityPolicy.x >= 0;
                menu.CancelMenu(false);
                CRoadTwin::PumpUntil([&] { return twin.Window()->GetTopPopup() != &menu; });
            }
            jpg.OnCancel();
        });
        dialog.OnCancel();
    });
    return bSave && bJpg && p.ptFirstPreset != wxPoint();
}

// The stored presets' names in the program's configuration folder.
std::vector<std::wstring> StoredPresets(const CShellFolders& folders)
{
    std::vector<std::wstring> rg;
    const std::string szFile = folders.File("config") + "/Halvic Softwares/jpgsave_mac.set";
    std::ifstream in(szFile, std::ios::binary);
    uint16_t nSize = 0;
    if (!in.read(reinterpret_cast<char*>(&nSize), 2) || nSize != sizeof(JPEG_SAVE_PRESET))
        return rg;
    JPEG_SAVE_PRESET preset;
    while (in.read(reinterpret_cast<char*>(&preset), sizeof(preset)))
    {
        preset.szName[JPEG_PRESET_NAME_LEN - 1] = 0;
        rg.push_back(preset.szName);
    }
    return rg;
}

// Opens the JPEG dialog from the editor: the save button, the save dialog, its JPEG tile, the first preview drawn.
void OpenJpegDialog(const CRoadLog& log, const JPEG_ROAD_PLACES& places, CRoadShots& shots, const std::string& szStep)
{
    ASSERT_TRUE(RoadInput::Click(places.ptSave));
    ASSERT_TRUE(RoadWaitForScreen(places.saveShown, places.rcSave)) << "the save dialog";
    shots.Take(szStep + "-save-dialog");
    const size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptJpegTile));
    ASSERT_TRUE(log.WaitFor("Dialog opened: IDD_DLG_JPG", nullptr, nMark));
    ASSERT_TRUE(log.WaitFor("JPEG preview: ", nullptr, nMark));
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcJpg));
    shots.Take(szStep + "-jpeg-dialog");
}

// "<n> bytes, quality <q>" of a logged run.
void ParseRun(const std::string& szText, unsigned* pBytes, int* pQuality)
{
    *pBytes = 0;
    *pQuality = 0;
    std::sscanf(szText.c_str(), "%u bytes, quality %d", pBytes, pQuality);
}
} // namespace

TEST(JpegSaveRoadE2E, APhotoSavedAsAJpegOfAtMost300KBThenByItsPresetAndARefusedSaveKeepsTheDialog)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("JpegSave");
    const CRoadLog log(folders.File("program.log"));

    // 1. The camera photo.
    const std::string szPhoto = folders.File("camera.jpg");
    ASSERT_TRUE(WriteCameraJpeg(szPhoto));
    const std::string szSourceExif = ExifOf(szPhoto);
    ASSERT_EQ(std::string(MAKE) + "|" + MODEL + "|2021-06-05", szSourceExif);
    JPEG_ROAD_PLACES places;
    ASSERT_TRUE(ReadPlaces(szPhoto, &places));

    // A refused write must fail with EFBIG, not end the program (which ignores SIGXFSZ itself).
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, RoadEnv(folders, log)));
    ASSERT_TRUE(log.WaitFor("Editor page opened: 1 layers")) << run.Errors();
    ASSERT_TRUE(run.WaitForOutput(FIRST_FRAME_LINE)) << run.Errors();
    shots.Take("photo-opened");

    // 2. The save button, the JPEG tile: the dialog with its panel.
    ASSERT_NO_FATAL_FAILURE(OpenJpegDialog(log, places, shots, "first"));

    // 3. Lower the quality to meet 300 KB, typed, then a click elsewhere; kept as the preset "Web".
    ASSERT_TRUE(RoadInput::Click(places.ptPolicy));
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcJpg));
    size_t nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptQualityPolicy));
    ASSERT_TRUE(log.WaitFor("JPEG preview: ", nullptr, nMark));
    ASSERT_TRUE(RoadInput::Click(places.ptTarget));
    ASSERT_TRUE(RoadInput::Key('A', wxMOD_CONTROL));
    ASSERT_TRUE(RoadInput::Type(std::to_string(TARGET_KB)));
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Click(places.ptElsewhere));
    std::string szRun;
    ASSERT_TRUE(log.WaitFor("JPEG preview: ", &szRun, nMark)) << "the typed target took effect";
    unsigned nBytes = 0;
    int nQuality = 0;
    ParseRun(szRun, &nBytes, &nQuality);
    EXPECT_GT(nBytes, 0u);
    EXPECT_LE(nBytes, TARGET_KB * 1024) << szRun;
    EXPECT_LT(nQuality, 90) << "the search lowered the quality: " << szRun;
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcJpg));
    shots.Take("target-300-previewed");
    ASSERT_TRUE(RoadInput::Click(places.ptSavePreset));
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcJpg));
    shots.Take("preset-name-asked");
    ASSERT_TRUE(RoadInput::Type("Web"));
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcJpg));
    EXPECT_EQ(std::vector<std::wstring>{L"Web"}, StoredPresets(folders));
    shots.Take("preset-saved");

    // 4. OK, a name without an extension typed in the chooser.
    const std::string szFirst = folders.File("home") + "/web-first";
    nMark = log.Mark();
    size_t nWindows = RoadWindows(run.Pid()).size();
    ASSERT_TRUE(RoadInput::Click(places.ptOk));
    ASSERT_TRUE(RoadAnswerFileChooser(run.Pid(), nWindows, szFirst, &shots));
    ASSERT_TRUE(log.WaitFor("JPEG written: " + szFirst + ".jpg", nullptr, nMark)) << log.Last("JPEG written: ");
    ASSERT_TRUE(log.WaitFor("Dialog ended: IDD_DLG_JPG, 5100", nullptr, nMark));
    shots.Take("first-written");
    ASSERT_TRUE(fs::exists(szFirst + ".jpg"));
    EXPECT_LE(fs::file_size(szFirst + ".jpg"), TARGET_KB * 1024);
    CHalvicImage8 back;
    ASSERT_TRUE(back.LoadFile(S2W(szFirst + ".jpg").c_str()));
    EXPECT_EQ(PHOTO_W, back.m_nWidth);
    EXPECT_EQ(PHOTO_H, back.m_nHeight);
    EXPECT_EQ(szSourceExif, ExifOf(szFirst + ".jpg"));

    // 5. The second save through the save dialog's preset list.
    const std::string szSecond = folders.File("home") + "/web-second.jpg";
    ASSERT_TRUE(RoadInput::Click(places.ptSave));
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcSave)) << "the save dialog";
    shots.Take("second-save-dialog");
    nMark = log.Mark();
    nWindows = RoadWindows(run.Pid()).size();
    ASSERT_TRUE(RoadInput::Click(places.ptFirstPreset));
    ASSERT_TRUE(RoadAnswerFileChooser(run.Pid(), nWindows, szSecond, &shots));
    ASSERT_TRUE(log.WaitFor("File written: " + szSecond, nullptr, nMark)) << log.Last("File written: ");
    shots.Take("second-written");
    ASSERT_TRUE(fs::exists(szSecond));
    EXPECT_LE(fs::file_size(szSecond), TARGET_KB * 1024);
    EXPECT_EQ(szSourceExif, ExifOf(szSecond));

    // 6. A save the disk refuses: the running program may write no file beyond a size its log stays under.
    ASSERT_NO_FATAL_FAILURE(OpenJpegDialog(log, places, shots, "refused"));
    const uint64_t nLimit = fs::file_size(log.Path()) + LOG_ROOM;
    struct rlimit old = {}, limited = {};
    ASSERT_EQ(0, prlimit(run.Pid(), RLIMIT_FSIZE, nullptr, &old));
    limited = old;
    limited.rlim_cur = rlim_t(nLimit);
    ASSERT_EQ(0, prlimit(run.Pid(), RLIMIT_FSIZE, &limited, nullptr));
    const std::string szRefused = folders.File("home") + "/refused.jpg";
    nMark = log.Mark();
    nWindows = RoadWindows(run.Pid()).size();
    ASSERT_TRUE(RoadInput::Click(places.ptOk));
    ASSERT_TRUE(RoadAnswerFileChooser(run.Pid(), nWindows, szRefused, &shots));
    const std::string szError = wxString(Str("algorithmerror")).ToStdString();
    const bool bTold = log.WaitFor("Message box: " + szError, nullptr, nMark);
    ASSERT_EQ(0, prlimit(run.Pid(), RLIMIT_FSIZE, &old, nullptr));
    ASSERT_TRUE(bTold) << log.Last("Message box: ");
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("refused-told");
    ASSERT_TRUE(RoadInput::Key(WXK_RETURN));
    ASSERT_TRUE(log.WaitFor("Message box ended: ", nullptr, nMark));
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcJpg));
    shots.Take("refused-dialog-open");
    EXPECT_TRUE(log.Last("Dialog ended: IDD_DLG_JPG").find("5100") != std::string::npos)
        << "the dialog still open: the last end logged is the first save's";
    EXPECT_FALSE(fs::exists(szRefused));
    for (const auto& entry : fs::directory_iterator(folders.File("home")))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("refused")) << entry.path();

    // Cancel closes the JPEG dialog, Escape the save dialog, then the program.
    nMark = log.Mark();
    ASSERT_TRUE(RoadInput::Key(WXK_ESCAPE));
    ASSERT_TRUE(log.WaitFor("Dialog ended: IDD_DLG_JPG, 5101", nullptr, nMark));
    ASSERT_TRUE(RoadWaitForStillScreen(places.rcSave));
    ASSERT_TRUE(RoadInput::Key(WXK_ESCAPE));
    ASSERT_TRUE(RoadWaitForStillScreen(RoadWindowRect(run.FindWindow())));
    shots.Take("closed");
    EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
    ExpectCleanErrors(run.Errors());
}
