// Text input reaching an edit box in the real render window on an X display: text an input method commits (GTK's
// "commit" signal on the window's input-method context, several characters of any script at once, as IBus or Fcitx
// send a composed word) arrives as typed characters, and so do keys typed through the X server, which GTK's own
// input-method context turns into committed text as well.
#include <memory>
#include <string>
#include <vector>

#include <glib-object.h>
#include <gtest/gtest.h>

#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Tests/RenderWindow/Core/TestSprites.h"
#include "Tests/Support/TestRenderWindow.h"

namespace
{
class EditSpriteImeGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pWindow = CTestRenderWindow::Open();
        ASSERT_TRUE(m_pWindow);
        m_pParent = std::make_unique<TestSprites::CLogSprite>("parent", nullptr);
        m_pEdit = std::make_unique<CEditSprite>();
        ASSERT_TRUE(m_pParent->Create(nullptr, m_pWindow, 7, wxRect(100, 100, 400, 100), 20));
        m_pWindow->AddTopSprite(m_pParent.get());
        ASSERT_TRUE(m_pEdit->Create(m_pParent.get(), nullptr, 8, wxRect(10, 10, 300, 24), 2, nullptr));
        m_pParent->AppendChild(m_pEdit.get());
        m_pWindow->Focus(m_pEdit.get(), true);
    }
    void TearDown() override
    {
        // The sprites (the box with its menu) go before the window, the hovered box giving up the mouse first.
        if (m_pEdit && m_pParent)
        {
            m_pEdit->ReleaseMouseCapture();
            m_pParent->RemoveChild(m_pEdit.get());
        }
        m_pEdit.reset();
        if (m_pWindow && m_pParent)
            m_pWindow->RemoveMe(m_pParent.get());
        m_pParent.reset();
        if (m_pWindow)
        {
            m_pWindow->Close(true);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
        }
    }
    size_t Changes() const { return m_pWindow->Messages().To(m_pParent.get(), MSG_EDIT_CHANGED).size(); }

    wxWeakRef<CTestRenderWindow> m_pWindow;
    std::unique_ptr<TestSprites::CLogSprite> m_pParent;
    std::unique_ptr<CEditSprite> m_pEdit;
};
} // namespace

TEST_F(EditSpriteImeGui, CommittedTextArrivesAsTypedCharacters)
{
    ASSERT_NE(nullptr, m_pWindow->m_imContext) << "the window has no input-method context";
    // What an input method does once the user accepts a composition: one "commit" with the whole text in UTF-8.
    g_signal_emit_by_name(m_pWindow->m_imContext, "commit", u8"Привет, 世界");
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([this] { return Changes() >= 10; }));
    EXPECT_EQ(L"Привет, 世界", m_pEdit->GetString());
    EXPECT_EQ(10, m_pEdit->GetCaret());
    g_signal_emit_by_name(m_pWindow->m_imContext, "commit", u8"ü");
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([this] { return Changes() >= 11; }));
    EXPECT_EQ(L"Привет, 世界ü", m_pEdit->GetString());
    // A picture for a person to look at, once the render thread has drawn the text and the window painted it.
    const uint64_t nFrames = m_pWindow->GetFrameCount();
    const uint64_t nPaints = m_pWindow->GetPaintCount();
    ASSERT_TRUE(CTestRenderWindow::PumpUntil(
        [&] { return m_pWindow->GetFrameCount() > nFrames + 2 && m_pWindow->GetPaintCount() > nPaints; }));
    EXPECT_FALSE(m_pWindow->WriteScreen("edit-box-ime").empty());
}

TEST_F(EditSpriteImeGui, KeysTypedThroughTheXServerArriveAsText)
{
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([this] { return m_pWindow->IsActivatedWindow(); }))
        << "the window never became active";
    // The user clicks into the box, then types.
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.MouseMove(m_pWindow->ClientToScreen(wxPoint(150, 120))));
    ASSERT_TRUE(sim.MouseClick());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([this] { return m_pWindow->GetFocus() == m_pEdit.get(); }));
    ASSERT_TRUE(sim.Text("ab1"));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([this] { return Changes() >= 3; }))
        << "typed: \"" << m_pEdit->GetString() << "\"";
    EXPECT_EQ(L"ab1", m_pEdit->GetString());
    ASSERT_TRUE(sim.Char(WXK_BACK));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([this] { return Changes() >= 4; }));
    EXPECT_EQ(L"ab", m_pEdit->GetString());
}
