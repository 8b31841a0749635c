// The edit view's print dialog as the program registers it, on a headless page with the recording print backend (A4
// at 300 dpi): command 20002 through the page's router opens it on the flattened document, OK prints the one page,
// and a cancelled page setup opens nothing.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/Edit/View/EditViewPrintDlg.h"
#include "Tests/Common/RecordingPrintBackend.h"
#include "Tests/Trevix/Edit/View/EditViewCommandFixture.h"

namespace
{
class EditViewPrintDlg : public EditViewCommandFixture
{
protected:
    void SetUp() override
    {
        EditViewCommandFixture::SetUp();
        ASSERT_TRUE(OpenBench(600, 400));
        RecordOpening();
    }
    // Command 20002 as a menu sends it to the page.
    void PostPrint()
    {
        m_pPage->PostMessage(MSG_MENU_COMMAND, CMD_PRINT, 0, nullptr);
        m_h.Pump();
    }

    CScopedPrintBackend m_backend{std::make_shared<CRecordingPrintBackend>(/*nDpi=*/300)};
};
} // namespace

TEST_F(EditViewPrintDlg, CommandTwentyThousandTwoPrintsTheDocumentOnOnePage)
{
    EXPECT_TRUE(CEditCommandRoutes::IsBuilt(CMD_PRINT));
    std::wstring szWidth;
    m_h.ExpectModal(CModalScript()
                        .Do("read",
                            [&](CSpriteHarness&, CPopupSprite& popup) {
                                auto* pDlg = dynamic_cast<CSinglePrintDlg*>(&popup);
                                ASSERT_TRUE(pDlg);
                                auto* pWidth = dynamic_cast<CEditSprite*>(pDlg->GetDlgItem(CSinglePrintDlg::IDC_WIDTH));
                                ASSERT_TRUE(pWidth);
                                szWidth = pWidth->GetString();
                            })
                        .Click(CDialogSprite::ID_OK));
    PostPrint();
    ExpectNoScriptLeft();
    // 600 x 400 on A4: the paper's width, 8.26 inches, is 2478 pixels at 300 per inch, and the
    // height follows the untruncated width: 5.5118 shown as 5.51, 1653 pixels.
    EXPECT_EQ(L"8.26", szWidth);
    EXPECT_EQ(1, m_backend->m_nSetupCalls);
    EXPECT_EQ(1, m_backend->m_nPrintCalls);
    ASSERT_EQ(1u, m_backend->m_rgPages.size());
    ASSERT_EQ(1u, m_backend->m_rgPages[0]->m_rgBlits.size());
    EXPECT_EQ(2478, m_backend->m_rgPages[0]->m_rgBlits[0].nSrcWidth);
    EXPECT_EQ(1653, m_backend->m_rgPages[0]->m_rgBlits[0].nSrcHeight);
}

TEST_F(EditViewPrintDlg, ACancelledPageSetupOpensNothing)
{
    m_backend->m_bConfirmSetup = false;
    PostPrint();
    EXPECT_EQ(1, m_backend->m_nSetupCalls);
    EXPECT_EQ(0, m_backend->m_nPrintCalls);
    EXPECT_TRUE(m_h.GetModalStack().empty());
}
