// The animated switch with a render loop on another thread: the real render thread plays the six cross-fade frames
// and the switch returns after them; a scripted loop resizes the frame during a switch or passes the end time; the
// cross-fade's pixels against a plain reference.
#include "Lib/RenderWindow/TabFrame/TabFrame.h"

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Window/RenderThread.h"
#include "Tests/RenderWindow/TabFrame/TabFrameTestEnv.h"

using TabFrameTestEnv::CRecordingPage;
using TabFrameTestEnv::CScriptedRenderLoop;
using TabFrameTestEnv::CStepFrame;
using TabFrameTestEnv::CTabHarness;
using TestSprites::CLogSprite;

namespace
{
const CPixel8 RED(220, 20, 20, 255);
const CPixel8 BLUE(20, 20, 220, 255);

class TabFrameAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_h.IsReady());
        ASSERT_TRUE(m_parent.Create(nullptr, &m_h, 1, wxRect(0, 0, 640, 480), 10));
        m_h.AddTopSprite(&m_parent);
        ASSERT_TRUE(m_frame.Create(&m_parent, nullptr, 5, wxRect(10, 10, 600, 400), 2));
        m_parent.AppendChild(&m_frame);
        ASSERT_EQ(0, m_frame.AddPage(&m_a));
        ASSERT_EQ(1, m_frame.AddPage(&m_b));
        m_h.m_driver.Step();
        m_log.clear();
        m_h.ClearMessages();
    }
    void TearDown() override { m_parent.RemoveChild(&m_frame); }

    // What must hold after any switch from A to B, however its animation ended.
    void ExpectSwitchedToB()
    {
        EXPECT_EQ(0u, m_frame.GetAnimationState());
        EXPECT_FALSE(m_frame.HasSwitchPictures());
        EXPECT_EQ(1, m_frame.GetCurIndex());
        EXPECT_FALSE(m_a.m_bVisible);
        EXPECT_TRUE(m_b.m_bVisible);
        EXPECT_EQ((std::vector<std::string>{"B:recover", "A:save", "B:after"}), m_log);
        EXPECT_EQ(1u, m_h.Messages().To(&m_parent, MSG_TAB_PAGE_CHANGED).size());
    }

    CTabHarness m_h;
    CLogSprite m_parent{"parent", nullptr};
    CStepFrame m_frame;
    std::vector<std::string> m_log;
    CRecordingPage m_a{L"A", &m_log, RED};
    CRecordingPage m_b{L"B", &m_log, BLUE};
};

TEST_F(TabFrameAnimationTest, RenderThreadPlaysSixFramesThenTheSwitchReturns)
{
    CRenderThread thread(m_h);
    ASSERT_TRUE(thread.Run());
    thread.SetReady();
    while (!m_h.IsRenderLoopRunning()) // the thread says so once it begins drawing
        std::this_thread::yield();
    EXPECT_TRUE(m_frame.SetCurPage(&m_b, false));
    thread.StopAndWait();
    // The clock the render thread reads stands still here, so the steps alone end the fade.
    EXPECT_EQ((std::vector<int>{64, 96, 128, 160, 192, 224}), m_frame.m_rgSteps);
    EXPECT_TRUE(m_frame.IsSwitching());
    ExpectSwitchedToB();
}

TEST_F(TabFrameAnimationTest, ResizeDuringSwitchEndsItAndFreesBothPictures)
{
    const uint32_t now = m_h.m_driver.Now();
    CScriptedRenderLoop loop(m_h, m_frame, [&](int nPass) {
        m_h.RenderOneTime(now);
        if (nPass == 0)
            m_frame.MoveSprite(10, 10, 500, 300); // the window shrinks between two frames
        return nPass < 5;
    });
    EXPECT_TRUE(m_frame.SetCurPage(&m_b, false));
    loop.Join();
    EXPECT_EQ((std::vector<int>{64}), m_frame.m_rgSteps) << "the frame after the resize draws no fade";
    ExpectSwitchedToB();
    EXPECT_EQ(wxRect(0, CSTabFrame::PAGE_AREA_GAP, 500, 300 - CSTabFrame::PAGE_AREA_GAP), m_b.m_rectInParent);
}

TEST_F(TabFrameAnimationTest, SwitchEndsByItsEndTimeAtTheLatest)
{
    const uint32_t now = m_h.m_driver.Now();
    CScriptedRenderLoop loop(m_h, m_frame, [&](int nPass) {
        m_h.RenderOneTime(nPass == 0 ? now : now + CSTabFrame::SWITCH_ANIMATION_MS);
        return nPass < 5;
    });
    EXPECT_TRUE(m_frame.SetCurPage(&m_b, false));
    loop.Join();
    EXPECT_EQ((std::vector<int>{64, 96}), m_frame.m_rgSteps);
    ExpectSwitchedToB();
}

TEST_F(TabFrameAnimationTest, FadeShowsBothPagesInThePageArea)
{
    // A first frame of a switch back from B to A: the incoming page (A) weighs 64 of 255 there.
    m_frame.SetCurPage(&m_b, true); // immediate: no render loop yet
    m_log.clear();
    m_h.ClearMessages();
    CPixel8 pxSeen;
    m_frame.m_fnAfterFrame = [&] {
        const wxRect rc = m_frame.GetPageArea();
        pxSeen = m_frame.m_bmpCavas.GetPixel(rc.x + rc.width / 2, rc.y + rc.height / 2);
    };
    CScriptedRenderLoop loop(m_h, m_frame, [&](int) {
        m_h.RenderOneTime(m_h.m_driver.Now());
        return true;
    });
    EXPECT_TRUE(m_frame.SetCurPage(&m_a, false));
    loop.Join();
    auto mix = [](int nIn, int nOut) { return static_cast<uint8_t>((nIn * 224 + nOut * 31) / 255); };
    EXPECT_EQ(CPixel8(mix(RED.r, BLUE.r), mix(RED.g, BLUE.g), mix(RED.b, BLUE.b), 255), pxSeen)
        << "the last frame (step 224) is nearly the incoming page";
    EXPECT_TRUE(m_a.m_bVisible);
    EXPECT_FALSE(m_b.m_bVisible);
}

// Plays one animated switch on a scripted render loop that draws every pass at the harness's clock.
void PlayedSwitch(CTabHarness& h, CStepFrame& frame, CSTabPage& page)
{
    CScriptedRenderLoop loop(h, frame, [&](int) {
        h.RenderOneTime(h.m_driver.Now());
        return true;
    });
    EXPECT_TRUE(frame.SetCurPage(&page, false));
    loop.Join();
}

TEST_F(TabFrameAnimationTest, PagesOfTheLastSwitchKeepTheirCanvasesOtherHiddenPagesFreeThem)
{
    CRecordingPage c{L"C", &m_log, CPixel8(20, 200, 20, 255)};
    ASSERT_EQ(2, m_frame.AddPage(&c));
    EXPECT_FALSE(c.m_bmpCavas.m_pBits) << "a page added hidden holds no canvas";
    PlayedSwitch(m_h, m_frame, m_b);
    EXPECT_TRUE(m_a.m_bmpCavas.m_pBits) << "the page just left";
    EXPECT_TRUE(m_b.m_bmpCavas.m_pBits);
    PlayedSwitch(m_h, m_frame, c);
    EXPECT_FALSE(m_a.m_bmpCavas.m_pBits) << "left two switches ago";
    EXPECT_TRUE(m_b.m_bmpCavas.m_pBits);
    EXPECT_TRUE(c.m_bmpCavas.m_pBits);
    EXPECT_EQ("--C", std::string(m_a.m_bVisible ? "A" : "-") + (m_b.m_bVisible ? "B" : "-") +
                         (c.m_bVisible ? "C" : "-"));
    m_frame.RemovePage(&c);
}

TEST_F(TabFrameAnimationTest, SwitchAfterAResizeFadesThePicturesAtTheNewSize)
{
    PlayedSwitch(m_h, m_frame, m_b);
    m_frame.MoveSprite(10, 10, 500, 300);
    m_frame.m_rgSteps.clear();
    CPixel8 pxCorner;
    m_frame.m_fnAfterFrame = [&] {
        const wxRect rc = m_frame.GetPageArea();
        pxCorner = m_frame.m_bmpCavas.GetPixel(rc.GetRight(), rc.GetBottom());
    };
    PlayedSwitch(m_h, m_frame, m_a);
    EXPECT_EQ((std::vector<int>{64, 96, 128, 160, 192, 224}), m_frame.m_rgSteps)
        << "pictures of the old size would end the fade at its first frame";
    auto mix = [](int nIn, int nOut) { return static_cast<uint8_t>((nIn * 224 + nOut * 31) / 255); };
    EXPECT_EQ(CPixel8(mix(RED.r, BLUE.r), mix(RED.g, BLUE.g), mix(RED.b, BLUE.b), 255), pxCorner);
    EXPECT_FALSE(m_frame.HasSwitchPictures());
}

// Every incoming and fading value at several steps, both directions, against the plain formula.
TEST(TabFrameCrossFade, MatchesThePlainFormulaForEveryValue)
{
    ASSERT_TRUE(TestResources::Init());
    CTabHarness h(300, 300);
    CStepFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, &h, 1, wxRect(0, 0, 256, 256 + CSTabFrame::PAGE_AREA_GAP), 1));
    frame.OnRender(0);
    const wxRect rc = frame.GetPageArea();
    ASSERT_EQ(wxRect(0, CSTabFrame::PAGE_AREA_GAP, 256, 256), rc);
    CHalvicImage8 from;
    CHalvicImage8 to;
    ASSERT_TRUE(from.Create(256, 256) && to.Create(256, 256));
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
        {
            to.PutPixel(x, y, CPixel8(x, 255 - x, y, 0));   // incoming: columns
            from.PutPixel(x, y, CPixel8(y, x, 255 - y, 0)); // fading: rows
        }
    for (int nStep : {64, 96, 128, 224, 255})
        for (bool bBackward : {false, true})
        {
            SCOPED_TRACE("step " + std::to_string(nStep) + (bBackward ? " backward" : " forward"));
            frame.SetStep(nStep, bBackward);
            // The caller hands the pictures in list order; the incoming one is always the new page's.
            frame.DrawAnimation(bBackward ? &to : &from, bBackward ? &from : &to, rc);
            int nWrong = 0;
            for (int y = 0; y < 256; y++)
                for (int x = 0; x < 256; x++)
                {
                    const CPixel8 in = to.GetPixel(x, y);
                    const CPixel8 fa = from.GetPixel(x, y);
                    auto ref = [nStep](int i, int f) { return (i * nStep + f * (255 - nStep)) / 255; };
                    const CPixel8 got = frame.m_bmpCavas.GetPixel(rc.x + x, rc.y + y);
                    if (got != CPixel8(ref(in.r, fa.r), ref(in.g, fa.g), ref(in.b, fa.b), 255))
                        nWrong++;
                }
            EXPECT_EQ(0, nWrong);
        }
}
} // namespace
