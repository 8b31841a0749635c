// The window-level sprites of the window core: their ids, z-orders and first visibility, their layout when the
// canvas changes size, a focus mark that follows its control through a resize, and creation failing cleanly when
// a picture they need is missing.
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"

#include <gtest/gtest.h>

#include "Tests/Common/TestEnv.h"
#include "Tests/RenderWindow/Controls/ControlsTestEnv.h"

using ControlsTestEnv::CControlsCore;

TEST(WindowSpriteCore, CreatesTheFiveSpritesWithTheirIdsAndLayers)
{
    CControlsCore core(800, 600);
    ASSERT_TRUE(core.m_bCreated);
    struct CASE
    {
        CSprite* pSprite;
        unsigned int nID;
        unsigned int nZOrder;
        bool bVisible;
    };
    const CASE rgCases[] = {
        {&core.GetFrame(), 0xFFFFFF, 0, true},
        {&core.GetProgress(), 0xFFFFFE, 161, false},
        {&core.GetTip(), 0xFFFFFD, 171, false},
        {&core.GetFocusIndicator(), 0xFFFFFD, 170, false},
        {&core.GetBackdrop(), 0xFFFFFD, 159, false},
    };
    const std::vector<CSprite*> rgTop = core.GetTopSprites();
    ASSERT_EQ(5u, rgTop.size());
    for (size_t i = 0; i < 5; i++)
    {
        SCOPED_TRACE(i);
        const CASE& c = rgCases[i];
        EXPECT_EQ(c.pSprite, rgTop[i]);
        EXPECT_EQ(c.nID, c.pSprite->m_nID);
        EXPECT_EQ(c.nZOrder, c.pSprite->m_nZOrder);
        EXPECT_EQ(c.bVisible, c.pSprite->IsVisible(false));
        EXPECT_FALSE(c.pSprite->m_bAutoDelete);
    }
    // The first canvas size already laid the frame and the backdrop out.
    EXPECT_EQ(wxRect(0, 0, 800, 600), core.GetFrame().m_rectInParent);
    EXPECT_EQ(wxRect(0, 0, 800, 600), core.GetBackdrop().m_rectInParent);
}

TEST(WindowSpriteCore, ResizeLaysOutTheFrameAndBackdropAndReplacesTheFocusMark)
{
    CControlsCore core(800, 600);
    TestSprites::CLogSprite page("page", nullptr);
    ASSERT_TRUE(page.Create(nullptr, &core, 1, wxRect(100, 100, 400, 300), 50));
    core.AddTopSprite(&page);
    TestSprites::CLogSprite control("control", nullptr, /*bAcceptFocus=*/true);
    ASSERT_TRUE(control.Create(&page, nullptr, 2, wxRect(10, 20, 100, 50), 0));
    page.AppendChild(&control);
    core.Focus(&control, true);
    EXPECT_EQ(wxRect(110, 120, 100, 50), core.GetFocusIndicator().m_rectInParent);

    // The page moves with the new size (as a main window lays out its pages); the mark follows.
    page.MoveSprite(wxRect(0, 0, 400, 300));
    ASSERT_TRUE(core.SetClientSize(1000, 700));
    EXPECT_EQ(wxRect(0, 0, 1000, 700), core.GetFrame().m_rectInParent);
    EXPECT_EQ(wxRect(0, 0, 1000, 700), core.GetBackdrop().m_rectInParent);
    EXPECT_EQ(wxRect(10, 20, 100, 50), core.GetFocusIndicator().m_rectInParent);
    EXPECT_EQ(&control, core.GetFocus()) << "the focus itself does not move";
    core.Focus(nullptr, false);
    page.RemoveChild(&control);
}

// Points the skin's folders at an empty folder for the life of the object.
class CEmptySkinFolders
{
public:
    CEmptySkinFolders()
        : m_szBasic(g_App.m_Skin.m_szBasicFolder), m_szSkin(g_App.m_Skin.m_szSkinFolder)
    {
        const std::wstring szEmpty(m_dir.Path().begin(), m_dir.Path().end());
        g_App.m_Skin.m_szBasicFolder = szEmpty + L"/";
        g_App.m_Skin.m_szSkinFolder = szEmpty + L"/";
    }
    ~CEmptySkinFolders()
    {
        g_App.m_Skin.m_szBasicFolder = m_szBasic;
        g_App.m_Skin.m_szSkinFolder = m_szSkin;
    }

private:
    CTempDir m_dir;
    std::wstring m_szBasic;
    std::wstring m_szSkin;
};

TEST(WindowSpriteCore, MissingPicturesFailCreation)
{
    ASSERT_TRUE(ControlsTestEnv::InitResources());
    CRenderCore core;
    CEmptySkinFolders empty;
    CFrame frame;
    EXPECT_FALSE(frame.Create(nullptr, &core, CFrame::FRAME_ID, wxRect(0, 0, 100, 100), 0)) << "no title.png";
    CSTip tip;
    EXPECT_FALSE(tip.Create(nullptr, &core, CSTip::TIP_ID, wxRect(0, 0, 64, 16), 171)) << "no tip.png";
    CSFocusIndicate mark;
    EXPECT_FALSE(mark.Create(nullptr, &core, 1, wxRect(0, 0, 100, 100), 170)) << "no kbd.png";
    CSButton button;
    EXPECT_FALSE(button.Create(nullptr, &core, 1, wxRect(0, 0, 40, 20), 0, L"x", L"close.png", false));
    CWindowSpriteCore window;
    EXPECT_FALSE(window.CreateWindowSprites());
}
