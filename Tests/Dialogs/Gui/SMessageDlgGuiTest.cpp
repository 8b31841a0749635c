// The message box on a real X display: a short and a long text shown over the render window with the real fonts,
// its fade-in run by the render thread, answered by a click the window library delivers; screenshots of both for a
// person to look at (<build>/RenderWindow/message-box-short.png and message-box-long.png).
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Tests/Support/TestRenderWindow.h"

namespace
{
class SMessageDlgGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pWindow = CTestRenderWindow::Open();
        ASSERT_TRUE(m_pWindow);
    }
    void TearDown() override
    {
        if (m_pWindow)
        {
            m_pWindow->Close(true);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
        }
    }

    // Shows a box, waits until it is drawn whole on the screen, writes the screenshot, then answers with a click
    // of nButton posted as the button posts it. Returns the box's code.
    int ShowAndShoot(const std::wstring& szText, int nIcon, int nButtons, unsigned int nButton,
                     const std::string& szShot)
    {
        m_pWindow->ExpectModal([this, nButton, szShot](CPopupSprite& popup) {
            // The fade-in ends, then one more repaint of the box is composed and painted.
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return popup.m_nAlpha == 255; }));
            const uint64_t nFrames = m_pWindow->GetFrameCount();
            const uint64_t nPaints = m_pWindow->GetPaintCount();
            popup.PostMessage(MSG_REPAINT_TREE, 0, 0, nullptr);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil(
                [&] { return m_pWindow->GetFrameCount() > nFrames && m_pWindow->GetPaintCount() > nPaints; }));
            EXPECT_FALSE(m_pWindow->WriteScreen(szShot).empty());
            popup.PostMessage(MSG_BUTTON_CLICKED, nButton, 0, nullptr);
        });
        return HalvicMessageBox(szText, nIcon, nButtons, false);
    }

    wxWeakRef<CTestRenderWindow> m_pWindow;
};
} // namespace

TEST_F(SMessageDlgGui, ShortAndLongTextsShowOverTheWindow)
{
    const size_t nTopSprites = m_pWindow->GetTopSprites().size();
    EXPECT_EQ(5100, ShowAndShoot(L"The photo was saved.", MB_ICON_NOTICE, MB_BUTTONS_OK, 5100, "message-box-short"));
    // The fade effect over the closed box ends before the next box is shown, so it does not cover the picture.
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->GetTopSprites().size() == nTopSprites; }));
    std::wstring szLong = L"The file could not be opened because its format is not one the program reads. ";
    for (int i = 1; i <= 6; i++)
        szLong += L"\nLine " + std::to_wstring(i) + L" of the details, long enough to wrap in the box's text area.";
    EXPECT_EQ(5103, ShowAndShoot(szLong, MB_ICON_QUESTION, MB_BUTTONS_YES_NO, 5103, "message-box-long"));
    EXPECT_TRUE(m_pWindow->GetPopups().empty());
}
