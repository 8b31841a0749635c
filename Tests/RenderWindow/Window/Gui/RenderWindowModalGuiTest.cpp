// The render window's nested modal loops on a real X display: two dialogs nested inside each other run their loops
// while posted messages (clicks, the inner dialog's opening) are delivered through the window library's queue, end in
// order and give their codes back; a dialog that never ends fails its test once the watchdog runs out, and the loops
// around it return too.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/weakref.h>

#include "Tests/Support/StandInDialog.h"
#include "Tests/Support/TestRenderWindow.h"

namespace
{
class RenderWindowModalGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pWindow = CTestRenderWindow::Open();
        ASSERT_TRUE(m_pWindow);
        m_pOuter = std::make_unique<CStandInDialog>("outer", &m_log);
        m_pInner = std::make_unique<CStandInDialog>("inner", &m_log);
        ASSERT_TRUE(m_pOuter->Create(*m_pWindow, 1, wxRect(100, 100, 300, 200), /*bWithInnerButton=*/true));
        ASSERT_TRUE(m_pInner->Create(*m_pWindow, 2, wxRect(150, 150, 200, 100), /*bWithInnerButton=*/false));
        m_pOuter->m_pInner = m_pInner.get();
    }
    void TearDown() override
    {
        // The dialogs leave the window before it goes.
        m_pOuter.reset();
        m_pInner.reset();
        if (m_pWindow)
        {
            m_pWindow->Close(true);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
        }
    }

    // A click of a dialog's button as the button reports it.
    static void PostClick(CPopupSprite& dialog, unsigned int nButton)
    {
        dialog.PostMessage(MSG_BUTTON_CLICKED, nButton, 0, nullptr);
    }

    wxWeakRef<CTestRenderWindow> m_pWindow;
    std::vector<std::string> m_log;
    std::unique_ptr<CStandInDialog> m_pOuter;
    std::unique_ptr<CStandInDialog> m_pInner;
};
} // namespace

TEST_F(RenderWindowModalGui, NestedDialogsRunTheirLoopsAndEndInOrder)
{
    size_t nDepthInside = 0;
    m_pWindow->ExpectModal([](CPopupSprite& outer) { PostClick(outer, CStandInDialog::ID_OPEN_INNER); });
    m_pWindow->ExpectModal([&](CPopupSprite& inner) {
        nDepthInside = m_pWindow->GetModalStack().size();
        PostClick(inner, CStandInDialog::ID_OK);
        PostClick(*m_pOuter, CStandInDialog::ID_OK); // delivered by the inner loop, ends the outer one after it
    });
    EXPECT_EQ(static_cast<int>(CStandInDialog::ID_OK), m_pOuter->DoModal());
    EXPECT_EQ(2u, nDepthInside);
    EXPECT_EQ((std::vector<std::string>{"outer:shown", "inner:shown", "inner:ended 5100", "outer:inner returned 5100",
                                        "outer:ended 5100"}),
              m_log);
    EXPECT_EQ("1(1000,0) 1(5100,0) 1(5100,0)",
              CMessageTap::Describe(m_pWindow->Messages().WithId(MSG_BUTTON_CLICKED)));
    EXPECT_TRUE(m_pWindow->GetModalStack().empty());
    EXPECT_TRUE(m_pWindow->GetPopups().empty());
}

TEST_F(RenderWindowModalGui, ADialogThatNeverEndsFailsWhenTheWatchdogRunsOut)
{
    m_pWindow->SetModalWatchdog(300);
    // The outer dialog opens the inner one, which nothing ever ends.
    m_pWindow->ExpectModal([](CPopupSprite& outer) { PostClick(outer, CStandInDialog::ID_OPEN_INNER); });
    int nResult = 0;
    EXPECT_NONFATAL_FAILURE(nResult = m_pOuter->DoModal(), "did not end within 300 ms");
    EXPECT_EQ(static_cast<int>(CStandInDialog::ID_CANCEL), nResult);
    EXPECT_EQ((std::vector<std::string>{"outer:shown", "inner:shown", "inner:ended 5101", "outer:inner returned 5101",
                                        "outer:ended 5101"}),
              m_log);
}
