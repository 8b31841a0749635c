// The album's batch print entry on the headless window with real photo files and the recording print backend:
// tool 4 and list command 131 hand the selected photos to the batch print dialog, a camera raw file is left out
// after the "RawCannotprint" question (No opens nothing), and the dialog opens also when only raw files were chosen.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Dialogs/Print/BatchPrintDlg.h"
#include "Tests/Common/RecordedBoxes.h"
#include "Tests/Common/RecordingPrintBackend.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Album/Pages/AlbumPageFixture.h"

using namespace AlbumCmd;

namespace
{
constexpr uint32_t MSG_TOOL_CLICK = 96;

class AlbumBatchPrintTest : public CAlbumPageFixture
{
protected:
    AlbumBatchPrintTest()
    {
        MakeFolder("home/Photos");
        for (const char* pszName : {"a", "b"})
        {
            const std::string szPath = m_dir.File(std::string("home/Photos/") + pszName + ".jpg");
            EXPECT_TRUE(CImageCodec().SaveJpegFile(wxString::FromUTF8(szPath).wc_str(),
                                                   TestImages::Noise8(300, 200, /*nSeed=*/3).get(), 90, 72));
        }
        Put("home/Photos/shot.nef", "not developed here");
        g_Data.m_szLastAlbum[0] = 0;
        wcscpy(g_Data.m_szLastAlbum, FolderPath("home/Photos").c_str());
    }
    // The dialog's run: the names of the photos it was given, then Cancel.
    CModalScript SeePhotosAndCancel()
    {
        return CModalScript()
            .Do("the dialog's photos",
                [this](CSpriteHarness&, CPopupSprite& popup) {
                    auto& dlg = dynamic_cast<CBatchPrintDlg&>(popup);
                    m_rgShown.clear();
                    for (const auto& pPhoto : dlg.GetPhotos())
                        m_rgShown.push_back(pPhoto->szName);
                    m_nOpened++;
                })
            .Click(CDialogSprite::ID_CANCEL);
    }

    CScopedPrintBackend m_backend{std::make_shared<CRecordingPrintBackend>()};
    TestBoxes::CRecordedBoxes m_boxes{CDialogSprite::ID_NO};
    std::vector<std::wstring> m_rgShown;
    int m_nOpened = 0;
};
} // namespace

TEST_F(AlbumBatchPrintTest, ToolFourOpensTheDialogWithTheSelectedPhotos)
{
    ASSERT_TRUE(StartPage());
    SelectOnly({L"a", L"b"});
    m_h.ExpectModal(SeePhotosAndCancel());
    Page().PostMessage(MSG_TOOL_CLICK, AlbumTool::PRINT, 0, &Page().GetToolPanel());
    Settle();
    Settle();
    EXPECT_EQ(1, m_nOpened);
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), m_rgShown);
    EXPECT_TRUE(TestBoxes::ShownBoxes().empty());
}

TEST_F(AlbumBatchPrintTest, ARawFileIsLeftOutAfterTheQuestionAndNoOpensNothing)
{
    ASSERT_TRUE(StartPage());
    ASSERT_GE(IndexOf(L"shot"), 0) << "the raw file is listed";
    SelectOnly({L"a", L"shot"});
    List().PostMessage(CSAlbumPhotoList::MSG_MENU, BATCH_PRINT, 0, &List());
    Settle();
    ASSERT_EQ(1u, TestBoxes::ShownBoxes().size());
    EXPECT_EQ(std::wstring(Str("RawCannotprint")), TestBoxes::ShownBoxes()[0].szText);
    EXPECT_EQ(MB_BUTTONS_YES_NO, TestBoxes::ShownBoxes()[0].nButtons);
    EXPECT_EQ(0, m_nOpened);
    EXPECT_EQ(0, m_backend->m_nSetupCalls) << "no page setup either";

    // Yes: the other photos go on; only raw files: the dialog opens empty.
    TestBoxes::BoxAnswer() = CDialogSprite::ID_YES;
    for (const auto& rgSelection : {std::vector<std::wstring>{L"a", L"shot"}, std::vector<std::wstring>{L"shot"}})
    {
        SelectOnly(rgSelection);
        m_h.ExpectModal(SeePhotosAndCancel());
        List().PostMessage(CSAlbumPhotoList::MSG_MENU, BATCH_PRINT, 0, &List());
        Settle();
        Settle();
    }
    EXPECT_EQ(2, m_nOpened);
    EXPECT_TRUE(m_rgShown.empty()) << "the second run had no photo to give";
    EXPECT_EQ(3u, TestBoxes::ShownBoxes().size());
}
