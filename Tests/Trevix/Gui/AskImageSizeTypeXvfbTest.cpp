// The image-size type question in the real main window of this process, on the X display: a photo opened, an
// image-size step of 1024 x 768 recorded in its history, the history panel's scheme button asks how the step resizes
// other photos with the recorded size in its texts; a click on the long-side box stores type 3 in the scheme's copy
// of the record and enables OK; Cancel abandons the scheme (no make-scheme dialog) and leaves the history's own record
// alone. Screenshots go to <build>/Road/AskImageSizeType/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Src/Dialogs/Batch/AskImageSizeTypeDlg.h"
#include "Src/Dialogs/Batch/MakeBatchDlg.h"
#include "Src/Dialogs/Batch/SchemeFlowDialogs.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
constexpr uint32_t STEP_W = 1024;
constexpr uint32_t STEP_H = 768;
constexpr int SETTLE_FRAMES = 3;
} // namespace

TEST(AskImageSizeTypeXvfb, TheSchemeButtonAsksAboutTheImageSizeStepAndCancelAbandonsTheScheme)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the window needs a display (the tests run under xvfb-run)";
    CShellFolders folders;
    CRoadShots shots("AskImageSizeType");
    const std::string szPhoto = folders.File("photo.png");
    ASSERT_TRUE(RoadWritePhoto(*TestImages::Noise16(640, 480, /*nSeed=*/2), szPhoto));
    CRoadTwin twin;
    ASSERT_TRUE(twin.Open(szPhoto));
    ASSERT_TRUE(HasImageSizeQuestion()) << "the main window registers the question";
    CSEditPage* pEdit = twin.EditPage();
    ASSERT_TRUE(pEdit);

    // The step as the image-size dialog records it: the whole document, replayable, step 12 with its record.
    CImageSize::_PARAM_ record;
    record.m_nNewWidth = STEP_W;
    record.m_nNewHeight = STEP_H;
    record.m_nMethod = CImageSize::METHOD_BICUBIC;
    COVHistory& history = pEdit->GetHistory();
    ASSERT_TRUE(history.Backup(HIS_TYPE_DOCUMENT, -1, Str("hisIS"), true, SCHEME_STEP_IMAGE_SIZE, &record,
                               sizeof(record)));
    pEdit->GetHistoryPage().UpdateList();
    const HIS_HEAD& head = history.m_rgHeads.back();

    bool bReturned = false;
    bool bMakeShown = false;
    const bool bRead = twin.ReadModal<CAskImageSizeTypeDlg>(
        [&] {
            pEdit->GetHistoryPage().OnButton(CSHistoryPage::BUTTON_SCHEME);
            bReturned = true;
        },
        [&](CAskImageSizeTypeDlg& dlg) {
            shots.Take("question-opened");
            auto* pTip = dynamic_cast<CSStaticText*>(dlg.GetDlgItem(CAskImageSizeTypeDlg::IDC_TIP));
            auto* pLong = dynamic_cast<CSCheckBox*>(dlg.GetDlgItem(CAskImageSizeTypeDlg::IDC_BY_LONG_SIDE));
            auto* pPixels = dynamic_cast<CSCheckBox*>(dlg.GetDlgItem(CAskImageSizeTypeDlg::IDC_BY_PIXELS));
            ASSERT_TRUE(pTip && pLong && pPixels);
            EXPECT_NE(std::wstring::npos, pTip->GetText().find(L"1024 x 768"));
            EXPECT_NE(std::wstring::npos, pPixels->GetText().find(L"786432"));
            EXPECT_EQ(CAskImageSizeTypeDlg::TYPE_NONE, dlg.GetSizeType());
            EXPECT_FALSE(dlg.GetDlgItem(CDialogSprite::ID_OK)->IsEnable());
            // A press on the long-side box, as the window delivers it.
            wxMouseEvent down(wxEVT_LEFT_DOWN);
            pLong->OnLButtonDown(wxPoint(5, 5), down);
            EXPECT_TRUE(
                CRoadTwin::PumpUntil([&] { return dlg.GetSizeType() == CAskImageSizeTypeDlg::TYPE_LONG_SIDE; }));
            const uint64_t nFrame = twin.Window()->GetFrameCount();
            CRoadTwin::PumpUntil([&] { return twin.Window()->GetFrameCount() > nFrame + SETTLE_FRAMES; });
            shots.Take("question-long-side");
            EXPECT_TRUE(pLong->IsCheck());
            EXPECT_TRUE(dlg.GetDlgItem(CDialogSprite::ID_OK)->IsEnable());
            bMakeShown = false;
            dlg.OnCancel();
        });
    ASSERT_TRUE(bRead);
    EXPECT_TRUE(CRoadTwin::PumpUntil([&] { return bReturned; })) << "Cancel abandons the scheme at once";
    for (CSprite* pSprite : twin.Window()->GetTopSprites())
        bMakeShown = bMakeShown || dynamic_cast<CMakeBatchDlg*>(pSprite) != nullptr;
    EXPECT_FALSE(bMakeShown) << "no make-scheme dialog follows a cancelled question";
    CImageSize::_PARAM_ kept;
    std::memcpy(&kept, head.GetParam(), sizeof(kept));
    EXPECT_EQ(CAskImageSizeTypeDlg::TYPE_NONE, kept.m_nApplyType) << "the history keeps its own record";
    shots.Take("question-cancelled");
}
