// The push button: the hover animation frame by frame, checked and disabled looks, the background's colours,
// icon and label placement, label limits, the click protocol by parent kind, and press-drag-release.
#include "Lib/RenderWindow/Controls/Button.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include "Tests/RenderWindow/Controls/ControlsTestEnv.h"

using ControlsTestEnv::CControlsCore;
using ControlsTestEnv::CParent;
using ControlsTestEnv::Mouse;

namespace
{
constexpr unsigned int BUTTON_ID = 77;

// A core with a message-sprite parent covering the canvas and one 100 x 40 button at (20, 30) inside it.
class ButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ControlsTestEnv::InitResources();
        ASSERT_TRUE(m_core.m_bCreated);
        ASSERT_TRUE(m_parent.Create(nullptr, &m_core, 1, wxRect(0, 0, 640, 480), 50));
        m_core.AddTopSprite(&m_parent);
        ASSERT_TRUE(m_button.Create(&m_parent, nullptr, BUTTON_ID, wxRect(20, 30, 100, 40), 0, L"OK", nullptr, false));
        m_parent.AppendChild(&m_button);
        m_core.m_driver.Step();
    }
    // Members go before the parent that lists them: take the child out of the list first.
    void TearDown() override { m_parent.RemoveChild(&m_button); }

    // Window-pixel events (scale 1, so window and canvas pixels agree).
    void Move(int x, int y) { Send(wxEVT_MOTION, x, y); }
    void Press(int x, int y) { Send(wxEVT_LEFT_DOWN, x, y); }
    void Release(int x, int y) { Send(wxEVT_LEFT_UP, x, y); }
    void Send(wxEventType type, int x, int y)
    {
        wxMouseEvent evt = Mouse(type, x, y);
        m_core.SetMousePosition(wxPoint(x, y));
        m_core.OnMouseEvent(evt);
    }
    // The hover levels of n frames.
    std::vector<int> Levels(int n)
    {
        std::vector<int> rg;
        for (int i = 0; i < n; i++)
        {
            m_core.m_driver.Step();
            rg.push_back(m_button.GetHoverLevel());
        }
        return rg;
    }
    int Clicks() const
    {
        int n = 0;
        for (const SPRITE_MES& m : m_parent.m_rgMessages)
            if (m.nMessage == MSG_BUTTON_CLICKED && m.wParam == BUTTON_ID)
                n++;
        return n;
    }

    CControlsCore m_core;
    CParent m_parent{"parent", nullptr};
    CSButton m_button;
};

// A handler that keeps the WM_SPM_BTNCLICKED events it receives.
class CClickSink : public wxEvtHandler
{
public:
    CClickSink() { Bind(WM_SPM_BTNCLICKED, [this](wxCommandEvent& e) { m_rgIds.push_back(e.GetInt()); }); }
    std::vector<int> m_rgIds;
};
} // namespace

TEST_F(ButtonTest, HoverBuildsUpOverSixFramesAndDecaysAfterTheLeave)
{
    EXPECT_EQ(0, m_button.GetHoverLevel());
    Move(50, 50);
    EXPECT_TRUE(m_button.IsHovered());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 6, 6}), Levels(8));
    Move(300, 300);
    EXPECT_FALSE(m_button.IsHovered());
    EXPECT_EQ((std::vector<int>{5, 4, 3, 2, 1, 0, 0}), Levels(7));
}

TEST_F(ButtonTest, TheHoverCaptureFollowsThePointerOut)
{
    Move(50, 50);
    ASSERT_EQ(1u, m_core.GetMouseCaptures().size());
    // Outside the button the move still reaches it through the capture list, which it then leaves.
    Move(300, 300);
    EXPECT_FALSE(m_button.IsHovered());
    EXPECT_TRUE(m_core.GetMouseCaptures().empty());
}

TEST_F(ButtonTest, PressedAndCheckedShowLevel14AndCheckedDoesNotDecay)
{
    Move(50, 50);
    Levels(2);
    Press(50, 50);
    EXPECT_EQ((std::vector<int>{14, 14}), Levels(2));
    Release(50, 50);
    m_core.DeliverPendingMessages();
    EXPECT_EQ(1, Clicks());
    // The release clears the hover flag: the pressed look decays at once.
    EXPECT_EQ((std::vector<int>{13, 12}), Levels(2));

    m_button.Check(true);
    EXPECT_EQ((std::vector<int>{14}), Levels(1));
    Move(300, 300);
    EXPECT_EQ((std::vector<int>{14, 14, 14}), Levels(3));
    // Unchecked with the hover flag set (as Check leaves it): the level settles at 6 until the pointer leaves.
    m_button.Check(false);
    EXPECT_EQ((std::vector<int>{6, 6}), Levels(2));
    Move(50, 50);
    Move(300, 300);
    EXPECT_EQ((std::vector<int>{5, 4}), Levels(2));
}

TEST_F(ButtonTest, DisabledButtonIsDrawnFaintAndIgnoresPointerClicksAndReturn)
{
    m_button.EnableButton(false);
    EXPECT_EQ(CSButton::DISABLED_ALPHA, m_button.m_nAlpha.load());
    Move(50, 50);
    EXPECT_FALSE(m_button.IsHovered());
    Press(50, 50);
    Release(50, 50);
    wxKeyEvent key = TestSprites::Key(wxEVT_KEY_DOWN, WXK_RETURN);
    m_button.OnKeyDown(key);
    EXPECT_EQ((std::vector<int>{0, 0}), Levels(2));
    EXPECT_EQ(0, Clicks());

    m_button.EnableButton(true);
    EXPECT_EQ(255, m_button.m_nAlpha.load());
    m_button.OnKeyDown(key);
    m_core.DeliverPendingMessages();
    EXPECT_EQ(1, Clicks());
}

TEST_F(ButtonTest, ReturnClicksOnlyAButtonVisibleWithItsAncestors)
{
    wxKeyEvent key = TestSprites::Key(wxEVT_KEY_DOWN, WXK_RETURN);
    m_parent.ShowSprite(false);
    m_button.OnKeyDown(key);
    wxKeyEvent space = TestSprites::Key(wxEVT_KEY_DOWN, WXK_SPACE);
    m_parent.ShowSprite(true);
    m_button.OnKeyDown(space);
    m_core.DeliverPendingMessages();
    EXPECT_EQ(0, Clicks());
}

TEST_F(ButtonTest, PressDragOutReleaseGivesNoClickAndComingBackGivesOne)
{
    Move(50, 50);
    Press(50, 50);
    Move(300, 300);
    EXPECT_TRUE(m_button.IsPressed()) << "the press is kept while the pointer is outside";
    Release(300, 300);
    m_core.m_driver.Step();
    EXPECT_EQ(0, Clicks());

    Move(50, 50);
    Press(50, 50);
    Move(300, 300);
    Move(60, 45);
    Release(60, 45);
    m_core.m_driver.Step();
    EXPECT_EQ(1, Clicks());
    const SPRITE_MES& m = m_parent.m_rgMessages.back();
    EXPECT_EQ(&m_button, m.pFrom);
    EXPECT_EQ(0, m.lParam);
}

TEST_F(ButtonTest, ClickReachesAMessageParentAsMessage1AndAnythingElseAsTheWindowEvent)
{
    wxInitializer wx; // event queueing needs an application object
    ASSERT_TRUE(wx.IsOk());
    CClickSink sink;
    m_core.SetButtonEventTarget(&sink);
    m_button.Click();
    m_core.DeliverPendingMessages();
    EXPECT_EQ(1, Clicks());
    EXPECT_TRUE(sink.m_rgIds.empty());

    // A plain (non-message) parent and a top-level button both raise the window event instead.
    TestSprites::CSolidSprite plain;
    ASSERT_TRUE(plain.Create(nullptr, &m_core, 2, wxRect(0, 0, 200, 200), 60));
    CSButton inPlain, topLevel;
    ASSERT_TRUE(inPlain.Create(&plain, nullptr, 5, wxRect(0, 0, 40, 20), 0, nullptr, nullptr, false));
    ASSERT_TRUE(topLevel.Create(nullptr, &m_core, 101, wxRect(0, 0, 40, 20), 70, L"?", nullptr, false));
    inPlain.Click();
    topLevel.Click();
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    EXPECT_EQ((std::vector<int>{5, 101}), sink.m_rgIds);
    m_core.DeliverPendingMessages();
    EXPECT_EQ(1, Clicks());
}

TEST_F(ButtonTest, AutoCheckTogglesOnEveryClick)
{
    m_button.SetAutoCheckButton();
    m_button.Click();
    EXPECT_TRUE(m_button.IsChecked());
    m_button.Click();
    EXPECT_FALSE(m_button.IsChecked());
    m_core.DeliverPendingMessages();
    EXPECT_EQ(2, Clicks());
}

TEST_F(ButtonTest, ReleaseInsideStartsAClickRippleAtTheMouse)
{
    Move(50, 50);
    Press(50, 50);
    Release(50, 50);
    int nWaves = 0;
    for (CSprite* p : m_core.GetTopSprites())
        if (p->m_nZOrder == 205)
        {
            nWaves++;
            EXPECT_EQ(wxRect(-50, -50, 200, 200), p->m_rectInParent);
        }
    EXPECT_EQ(1, nWaves);
}

TEST_F(ButtonTest, HandCursorOverAnEnabledButtonOrWhilePressed)
{
    EXPECT_TRUE(m_button.OnSetCursor(wxPoint(5, 5)));
    EXPECT_EQ(wxCURSOR_HAND, m_core.GetStandardCursor());
    EXPECT_FALSE(m_button.OnSetCursor(wxPoint(-5, 5)));
    wxMouseEvent evt = Mouse(wxEVT_LEFT_DOWN);
    m_button.OnLButtonDown(wxPoint(5, 5), evt);
    EXPECT_TRUE(m_button.OnSetCursor(wxPoint(-5, 5)));
    m_button.EnableButton(false);
    EXPECT_FALSE(m_button.OnSetCursor(wxPoint(5, 5)));
}

TEST_F(ButtonTest, TipIsShownWhenTheHoverCompletesAndHiddenWhenThePointerLeaves)
{
    m_button.SetTip(L"Confirm");
    Move(50, 50);
    Levels(5);
    EXPECT_FALSE(m_core.GetTip().IsVisible(false));
    Levels(1);
    ASSERT_TRUE(m_core.GetTip().IsVisible(false));
    // At the button's bottom-right corner: client (99, 39) of the button at (20, 30).
    EXPECT_EQ(wxPoint(119, 69), m_core.GetTip().m_rectInParent.GetPosition());
    Move(300, 300);
    EXPECT_FALSE(m_core.GetTip().IsVisible(false));
}

// The background tint at the hover levels of rest, hover and press, on the flat (transparent) background, where
// alpha = F / 4 and weight max(0, alpha - 50) slides grey 140 toward the highlight (120, 200, 250).
TEST_F(ButtonTest, TransparentBackgroundIsAFlatTintFollowingTheLevel)
{
    struct CASE
    {
        int nLevel;
        int nF;
        CPixel8 px;
    };
    const CASE rgCases[] = {
        {0, 78, CPixel8(140, 140, 140, 19)},
        {6, 250, CPixel8(139, 142, 145, 62)},
        {14, 478, CPixel8(134, 156, 169, 119)},
    };
    CSButton flat;
    ASSERT_TRUE(flat.Create(&m_parent, nullptr, 3, wxRect(0, 0, 30, 20), 0, nullptr, nullptr, false));
    flat.SetTransparent();
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nLevel);
        EXPECT_EQ(c.nF, CSButton::StrengthOfLevel(c.nLevel));
        flat.SetAlpha(c.nLevel);
        flat.SetRedrawFlag();
        flat.PrepareBaseLayer();
        EXPECT_EQ(c.px, flat.m_bmpCavas.GetPixel(15, 10));
    }
    // The next four-number move brings the "btn.png" shape back: its corners are transparent again.
    flat.MoveSprite(0, 0, 30, 20);
    flat.PrepareBaseLayer();
    EXPECT_EQ(0, flat.m_bmpCavas.GetPixel(0, 0).a);
}

TEST_F(ButtonTest, ShapedBackgroundTakesItsOpacityFromThePicturesRedByte)
{
    m_button.SetAlpha(CSButton::LEVEL_PRESSED);
    m_button.PrepareBaseLayer();
    // The rim of "btn.png" is white (red 255): full opacity and weight 205 toward the highlight.
    EXPECT_EQ(CPixel8(123, 188, 228, 255), m_button.m_bmpCavas.GetPixel(0, 20));
    // Outside the rounded corner the picture is black: fully transparent.
    EXPECT_EQ(0, m_button.m_bmpCavas.GetPixel(0, 0).a);
}

TEST_F(ButtonTest, RectangleMoveRebuildsTheBackgroundAtTheNewSize)
{
    m_button.MoveSprite(wxRect(20, 30, 160, 60));
    m_core.m_driver.Run(2);
    ASSERT_EQ(160u, m_button.m_bmpCavas.m_nWidth);
    CSButton fresh;
    ASSERT_TRUE(fresh.Create(&m_parent, nullptr, 4, wxRect(0, 0, 160, 60), 0, L"OK", nullptr, false));
    fresh.PrepareBaseLayer();
    // The label covers the middle; compare the background's edges and corners.
    for (int x : {0, 80, 159})
        for (int y : {0, 59})
            EXPECT_EQ(fresh.m_bmpCavas.GetPixel(x, y).a, m_button.m_bmpCavas.GetPixel(x, y).a) << x << "," << y;
}

// Fixed-width text: 7 pixels a character. A 100-pixel button cuts its label at 80 when created, at 90 later.
TEST_F(ButtonTest, LabelLimitsAtCreationAndAfterwards)
{
    const wchar_t* pszLabel = L"ABCDEFGHIJKL"; // 84 pixels
    CSButton b;
    ASSERT_TRUE(b.Create(&m_parent, nullptr, 6, wxRect(0, 0, 100, 30), 0, pszLabel, nullptr, false));
    EXPECT_LE(b.GetLabelPicture().m_nWidth, 80u);
    EXPECT_EQ(std::wstring(pszLabel), b.GetTip()) << "a cut label becomes the tip";

    b.SetText(L"ABCDEFGHIJK"); // 77: fits the later limit of 90
    EXPECT_EQ(77u, b.GetLabelPicture().m_nWidth);
    b.SetText(pszLabel);
    EXPECT_EQ(84u, b.GetLabelPicture().m_nWidth);
    // A width change re-renders with the later limit too.
    b.MoveSprite(0, 0, 80, 30);
    EXPECT_LE(b.GetLabelPicture().m_nWidth, 70u);

    CSButton whole;
    whole.DisableClipText();
    ASSERT_TRUE(whole.Create(&m_parent, nullptr, 7, wxRect(0, 0, 40, 30), 0, pszLabel, nullptr, false));
    EXPECT_EQ(84u, whole.GetLabelPicture().m_nWidth);
    EXPECT_TRUE(whole.GetTip().empty());
}

TEST_F(ButtonTest, LabelAndTipAreCutToTheirFields)
{
    const std::wstring szLong(200, L'x');
    m_button.DisableClipText();
    m_button.SetText(szLong.c_str());
    EXPECT_EQ(CSButton::MAX_LABEL_CHARS, std::wstring(m_button.GetText()).size());
    m_button.SetTip(szLong.c_str());
    EXPECT_EQ(CSButton::MAX_TIP_CHARS, m_button.GetTip().size());
    m_button.SetText(nullptr);
    EXPECT_EQ(CSButton::MAX_LABEL_CHARS, std::wstring(m_button.GetText()).size());
}

TEST_F(ButtonTest, SameTextOnlyAsksForARepaint)
{
    m_core.m_driver.Run(2);
    ASSERT_FALSE(m_button.m_bRedraw.load());
    const uint8_t* pBefore = reinterpret_cast<const uint8_t*>(m_button.GetLabelPicture().m_pBits);
    m_button.SetText(L"OK");
    EXPECT_TRUE(m_button.m_bRedraw.load());
    EXPECT_EQ(pBefore, reinterpret_cast<const uint8_t*>(m_button.GetLabelPicture().m_pBits));
}

// Icon and label share the middle with a 4-pixel gap: beside (icon left) or stacked (icon above).
TEST_F(ButtonTest, IconAndLabelPlacement)
{
    CHalvicImage8 icon;
    ASSERT_TRUE(icon.Create(10, 10));
    std::fill_n(icon.m_pBits, icon.m_nTotalPixel, CPixel8(255, 0, 0, 255));
    const CPixel8 idle = g_App.m_Skin.m_rgSkinColor[1];
    for (bool bAbove : {false, true})
    {
        SCOPED_TRACE(bAbove);
        CSButton b;
        ASSERT_TRUE(b.Create(&m_parent, nullptr, 8, wxRect(0, 0, 100, 40), 0, L"AB", nullptr, bAbove));
        b.SetTransparent();
        ASSERT_TRUE(b.SetIcon(&icon));
        const CHalvicImage8& label = b.GetLabelPicture();
        ASSERT_EQ(14u, label.m_nWidth);
        const int Th = static_cast<int>(label.m_nHeight);
        const wxPoint ptIcon = bAbove ? wxPoint(45, (40 - 10 - (Th + 4)) / 2) : wxPoint(36, 15);
        const wxPoint ptLabel = bAbove ? wxPoint(43, (40 - Th - 14) / 2 + 14) : wxPoint(50, (40 - Th) / 2);
        b.PrepareBaseLayer();
        b.BlendWithIcon();
        b.BlendWithText();
        EXPECT_EQ(CPixel8(255, 0, 0, 255), b.m_bmpCavas.GetPixel(ptIcon.x, ptIcon.y));
        EXPECT_EQ(CPixel8(255, 0, 0, 255), b.m_bmpCavas.GetPixel(ptIcon.x + 9, ptIcon.y + 9));
        EXPECT_NE(255, b.m_bmpCavas.GetPixel(ptIcon.x - 1, ptIcon.y).r);
        EXPECT_NE(255, b.m_bmpCavas.GetPixel(ptIcon.x, ptIcon.y + 10).r);
        // Every covered pixel of the label lands at its place in the idle label colour.
        int nChecked = 0;
        for (int y = 0; y < Th; y++)
            for (int x = 0; x < 14; x++)
                if (label.GetPixel(x, y).r == 255)
                {
                    const CPixel8 px = b.m_bmpCavas.GetPixel(ptLabel.x + x, ptLabel.y + y);
                    EXPECT_EQ(idle.r, px.r) << x << "," << y;
                    nChecked++;
                }
        EXPECT_GT(nChecked, 50);
    }
}

TEST_F(ButtonTest, MissingIconFailsCreationAndKeepsTheOldIconOnSetIcon)
{
    CSButton b;
    EXPECT_FALSE(b.Create(&m_parent, nullptr, 9, wxRect(0, 0, 40, 40), 0, nullptr, L"no-such-icon.png", false));
    CSButton c;
    ASSERT_TRUE(c.Create(&m_parent, nullptr, 10, wxRect(0, 0, 40, 40), 0, nullptr, L"close.png", false));
    EXPECT_FALSE(c.SetIcon(L"no-such-icon.png"));
    EXPECT_TRUE(c.SetIcon(L"cross.png"));
}
