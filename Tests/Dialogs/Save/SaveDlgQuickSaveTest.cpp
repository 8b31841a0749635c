// The save dialog's JPEG roads, headless: the preset list offers the stored presets and a click on one writes the
// JPEG with its settings (automatic high-quality colour, the target less the metadata) and the metadata by its mode,
// then ends the dialog; a failed or cancelled save clears the list's selection and keeps the dialog; the JPEG tile
// runs the JPEG save dialog in the save dialog's place, which comes back after Cancel and ends after a save.
#include "Src/Dialogs/Save/SaveDlg.h"

#include <filesystem>

#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/Controls/MetroPanel.h"
#include "Tests/Dialogs/Save/JpgSaveTestKit.h"

namespace
{
namespace fs = std::filesystem;

std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

// Stores the presets in the test's configuration folder.
void StorePresets(const std::vector<JPEG_SAVE_PRESET>& rgPresets)
{
    CStructFile<JPEG_SAVE_PRESET> file;
    file.m_rgItems = rgPresets;
    ASSERT_TRUE(file.Save(JPEG_PRESET_FILE_NAME));
}

JPEG_SAVE_PRESET WebPreset(int nTargetKB)
{
    JPEG_OPTIMIZE_PARAM param;
    param.nQuality = 95;
    param.nExifMode = 2;
    param.nPolicy = 2;
    param.nTargetKB = nTargetKB;
    return MakeStoredPreset(L"Web", param);
}

class SaveDlgQuickSaveTest : public ::testing::Test
{
protected:
    // Runs the save dialog; fnAct in its loop; cancelled afterwards unless it ended.
    int Run(const std::function<void(CSaveDlg&)>& fnAct)
    {
        CSaveDlg dlg;
        dlg.SetPage(&e.doc, &e.meta);
        EXPECT_TRUE(dlg.Create(L"IDD_DLG_SAVE", wxRect()));
        CModalScript script;
        script.Do("act", [&](CSpriteHarness&, CPopupSprite&) {
            fnAct(dlg);
            e.env.m_h.Pump();
            if (dlg.GetEndCode() == 0)
                dlg.OnCancel();
        });
        return e.env.m_h.RunModal(dlg, std::move(script));
    }

    CJpgSaveEnv e;
};
} // namespace

TEST_F(SaveDlgQuickSaveTest, AClickOnAPresetWritesTheJpegWithItsSettingsAndTheMetadata)
{
    e.MakeDoc(400, 300, e.File("photo.png"));
    e.AddMake("Quickmaker");
    StorePresets({WebPreset(30)});
    const std::string szOut = e.File("quick");
    e.lstPaths = {Wide(szOut)};
    const int nEnd = Run([&](CSaveDlg& dlg) {
        ASSERT_TRUE(dlg.GetPresetList());
        ASSERT_EQ(1u, dlg.GetPresets().m_rgItems.size());
        EXPECT_TRUE(dlg.GetPresetList()->IsEnable());
        dlg.GetPresetList()->SelectItem(0, false, false);
    });
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), nEnd);
    ASSERT_EQ(1u, e.rgChooser.size());
    EXPECT_EQ(std::wstring(Str("jpgfilter")), e.rgChooser[0].szWildcard);
    const std::wstring szFile = Wide(szOut + ".jpg");
    ASSERT_TRUE(fs::exists(szOut + ".jpg")) << "a bare name gets .jpg";
    EXPECT_LE(fs::file_size(szOut + ".jpg"), 30u * 1024) << "the preset's target, metadata included";
    CHalvicImage8 back;
    ASSERT_TRUE(back.LoadFile(szFile.c_str()));
    EXPECT_EQ(400u, back.m_nWidth);
    EXPECT_EQ(300u, back.m_nHeight);
    CMetaData read;
    ASSERT_TRUE(read.FromFile(szFile.c_str()));
    ASSERT_TRUE(read.m_Info.m_strMake.m_pStr);
    EXPECT_EQ(std::wstring(L"Quickmaker"), read.m_Info.m_strMake.m_pStr);
    EXPECT_EQ(Wide(e.File("")).substr(0, Wide(e.File("")).size() - 1),
              g_Data.GetProfileString(Profile::LastPath, L"SaveJPG").ToStdWstring());
}

TEST_F(SaveDlgQuickSaveTest, AFailedOrCancelledQuickSaveClearsTheSelectionAndKeepsTheDialog)
{
    e.MakeDoc(64, 48);
    StorePresets({WebPreset(30)});
    e.lstPaths = {Wide(e.File("missing/folder/out.jpg"))};
    const int nEnd = Run([&](CSaveDlg& dlg) {
        CFlatSimpleList* pList = dlg.GetPresetList();
        ASSERT_TRUE(pList);
        pList->SelectItem(0, false, false);
        e.env.m_h.Pump();
        EXPECT_TRUE(e.WasShown(Str("unexpect")));
        EXPECT_EQ(-1, pList->GetCurSelIndex());
        EXPECT_EQ(0, dlg.GetEndCode());
        // The chooser cancelled: nothing written, the selection cleared again.
        pList->SelectItem(0, false, false);
        e.env.m_h.Pump();
        EXPECT_EQ(-1, pList->GetCurSelIndex());
        EXPECT_EQ(0, dlg.GetEndCode());
    });
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), nEnd);
    EXPECT_FALSE(fs::exists(e.File("missing")));
}

TEST_F(SaveDlgQuickSaveTest, TheJpegTileRunsTheJpegDialogInTheSaveDialogsPlace)
{
    e.MakeDoc(64, 48);
    const std::string szOut = e.File("tile.jpg");
    e.lstPaths = {Wide(szOut)};
    const int nEnd = Run([&](CSaveDlg& dlg) {
        CSpriteHarness& h = e.env.m_h;
        // Cancel in the JPEG dialog shows the save dialog again.
        h.ExpectModal(CModalScript().Do("cancel", [&](CSpriteHarness&, CPopupSprite& popup) {
            EXPECT_FALSE(dlg.IsVisible(false)) << "the save dialog steps aside";
            e.Settle();
            dynamic_cast<CJpgSaveDlg&>(popup).OnCancel();
        }));
        dlg.OnSaveJpg();
        EXPECT_TRUE(dlg.IsVisible(false));
        EXPECT_EQ(0, dlg.GetEndCode());
        // A save ends both.
        h.ExpectModal(CModalScript().Do("save", [&](CSpriteHarness&, CPopupSprite& popup) {
            e.Settle();
            dynamic_cast<CJpgSaveDlg&>(popup).OnOK();
            e.Settle();
        }));
        const wxRect rcTile = dlg.GetTilePanel().GetItem(CSaveDlg::TILE_JPEG)->rect;
        h.Click(dlg.GetTilePanel(), wxPoint(rcTile.x + rcTile.width / 2, rcTile.y + rcTile.height / 2));
        h.Pump();
    });
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), nEnd);
    EXPECT_TRUE(fs::exists(szOut));
}
