// Overlay and software cursor: what the overlay shows with a picture, a painter, both or neither; that it paints
// only when asked; the cursor's hot spot, its move marking the old place, its vanishing on the 31st idle frame,
// and the same through the render core's passes onto the window canvas.
#include "Lib/RenderWindow/View/CursorSprite.h"
#include "Lib/RenderWindow/View/Overlay.h"

#include "Tests/RenderWindow/Core/TestSprites.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A painter that fills the canvas with one colour and records the frame times it was called with.
class CFillPainter : public ISOverlayDraw
{
public:
    explicit CFillPainter(CPixel8 px) : m_px(px) {}
    void OnRender(CHalvicImage8* pCanvas, unsigned int now) override
    {
        m_rgCalls.push_back(now);
        for (uint32_t i = 0; i < pCanvas->m_nTotalPixel; ++i)
            pCanvas->m_pBits[i] = m_px;
    }
    CPixel8 m_px;
    std::vector<unsigned int> m_rgCalls;
};

bool AllPixels(const CHalvicImage8& img, CPixel8 px)
{
    for (uint32_t i = 0; i < img.m_nTotalPixel; ++i)
    {
        const CPixel8 p = img.m_pBits[i];
        if (p.r != px.r || p.g != px.g || p.b != px.b || p.a != px.a)
            return false;
    }
    return img.m_nTotalPixel > 0;
}

void FillImage(CHalvicImage8& img, int w, int h, CPixel8 px)
{
    ASSERT_TRUE(img.Create(w, h));
    for (uint32_t i = 0; i < img.m_nTotalPixel; ++i)
        img.m_pBits[i] = px;
}

// A top-level 200 x 100 host at the window origin with an overlay child.
template <class TOverlay>
struct CScene
{
    TestSprites::CTestCore core;
    TestSprites::CSolidSprite host{CPixel8(0, 0, 255, 255)};
    TOverlay overlay;

    explicit CScene(wxRect rcOverlay)
    {
        core.SetClientSize(200, 100);
        host.Create(nullptr, &core, 1, wxRect(0, 0, 200, 100), 10);
        overlay.Create(&host, nullptr, 2, rcOverlay, 0);
        host.AppendChild(&overlay);
        core.AddTopSprite(&host);
        core.SortChildByZOrder();
    }
    ~CScene() { host.RemoveChild(&overlay); }
};

const CPixel8 RED(255, 0, 0, 255);
const CPixel8 GREEN(0, 255, 0, 255);
const CPixel8 CLEAR(0, 0, 0, 0);
} // namespace

TEST(Overlay, ShowsThePictureOverThePainterAndNothingWithNeither)
{
    CScene<CSOverlay> s(wxRect(10, 10, 20, 10));
    CHalvicImage8 picture;
    FillImage(picture, 20, 10, RED);
    CFillPainter painter(GREEN);

    // Neither: a clear canvas, also once the redraw flag is set.
    ASSERT_TRUE(s.overlay.OnRender(1000));
    EXPECT_TRUE(AllPixels(s.overlay.m_bmpCavas, CLEAR));
    s.overlay.SetRedrawFlag();
    s.overlay.OnRender(1050);
    EXPECT_TRUE(AllPixels(s.overlay.m_bmpCavas, CLEAR));

    // Painter alone: it paints with the frame time.
    s.overlay.SetInterface(nullptr, &painter);
    s.overlay.SetRedrawFlag();
    EXPECT_TRUE(s.overlay.OnRender(1100));
    EXPECT_TRUE(AllPixels(s.overlay.m_bmpCavas, GREEN));
    EXPECT_EQ(std::vector<unsigned int>{1100}, painter.m_rgCalls);

    // Both: the picture wins and the painter is never called.
    s.overlay.SetInterface(&picture, &painter);
    s.overlay.SetRedrawFlag();
    EXPECT_TRUE(s.overlay.OnRender(1150));
    EXPECT_TRUE(AllPixels(s.overlay.m_bmpCavas, RED));
    EXPECT_EQ(1u, painter.m_rgCalls.size());
}

TEST(Overlay, PaintsOnlyInFramesWithTheRedrawFlag)
{
    CScene<CSOverlay> s(wxRect(0, 0, 20, 10));
    CFillPainter painter(GREEN);
    s.overlay.SetInterface(nullptr, &painter);
    ASSERT_TRUE(s.overlay.OnRender(1000)); // a new sprite starts with the flag set
    painter.m_px = RED;
    EXPECT_FALSE(s.overlay.OnRender(1050));
    EXPECT_FALSE(s.overlay.OnRender(1100));
    EXPECT_TRUE(AllPixels(s.overlay.m_bmpCavas, GREEN)) << "the canvas keeps its last content";
    EXPECT_EQ(1u, painter.m_rgCalls.size());
    s.overlay.SetRedrawFlag();
    EXPECT_TRUE(s.overlay.OnRender(1150));
    EXPECT_TRUE(AllPixels(s.overlay.m_bmpCavas, RED));
}

TEST(Overlay, ATranslucentPictureKeepsItsAlphaOnTheClearedCanvas)
{
    CScene<CSOverlay> s(wxRect(0, 0, 4, 4));
    CHalvicImage8 picture;
    FillImage(picture, 2, 2, CPixel8(200, 100, 50, 128));
    s.overlay.SetInterface(&picture, nullptr);
    ASSERT_TRUE(s.overlay.OnRender(1000));
    const CPixel8 p = s.overlay.m_bmpCavas.GetPixel(1, 1);
    EXPECT_EQ(128, p.a);
    EXPECT_EQ(0, s.overlay.m_bmpCavas.GetPixel(2, 2).a) << "beyond the picture the canvas stays clear";
}

TEST(CursorSprite, KeepsTheFirstHotSpotOfAPictureAndDoesNothingWithoutOne)
{
    CScene<CCursorSprite> s(wxRect(0, 0, 1, 1));
    EXPECT_FALSE(s.overlay.HaveCursor());
    s.overlay.MoveCursor(wxPoint(50, 50));
    EXPECT_EQ(wxRect(0, 0, 1, 1), s.overlay.m_rectInParent) << "no picture: MoveCursor does nothing";

    CHalvicImage8 a, b;
    FillImage(a, 16, 12, RED);
    FillImage(b, 8, 8, GREEN);
    s.overlay.SetCursor(&a, wxPoint(3, 4));
    EXPECT_TRUE(s.overlay.HaveCursor());
    s.overlay.MoveCursor(wxPoint(50, 40));
    EXPECT_EQ(wxRect(47, 36, 16, 12), s.overlay.m_rectInParent);
    s.overlay.SetCursor(&a, wxPoint(0, 0));
    s.overlay.MoveCursor(wxPoint(60, 40));
    EXPECT_EQ(wxRect(57, 36, 16, 12), s.overlay.m_rectInParent) << "the same picture keeps its first hot spot";
    s.overlay.SetCursor(&b, wxPoint(1, 1));
    s.overlay.MoveCursor(wxPoint(60, 40));
    EXPECT_EQ(wxRect(59, 39, 8, 8), s.overlay.m_rectInParent);
    s.overlay.SetCursor(nullptr, wxPoint(0, 0));
    EXPECT_FALSE(s.overlay.HaveCursor());
}

TEST(CursorSprite, VanishesOnItsThirtyFirstIdleFrameUnlessRenewed)
{
    CScene<CCursorSprite> s(wxRect(0, 0, 1, 1));
    CHalvicImage8 a;
    FillImage(a, 16, 16, RED);
    s.overlay.SetCursor(&a, wxPoint(0, 0));
    s.overlay.MoveCursor(wxPoint(10, 10));
    unsigned int now = 1000;
    for (int nFrame = 1; nFrame <= CCursorSprite::MAX_IDLE_FRAMES; ++nFrame)
    {
        s.overlay.OnRender(now += 50);
        ASSERT_TRUE(s.overlay.HaveCursor()) << "frame " << nFrame;
    }
    EXPECT_TRUE(AllPixels(s.overlay.m_bmpCavas, RED));
    EXPECT_TRUE(s.overlay.OnRender(now += 50)) << "the 31st frame clears the canvas";
    EXPECT_FALSE(s.overlay.HaveCursor());
    EXPECT_TRUE(AllPixels(s.overlay.m_bmpCavas, CLEAR));

    // Renewed every 10 frames (the same picture, so nothing is repainted) it stays for 200 frames.
    s.overlay.SetCursor(&a, wxPoint(0, 0));
    for (int nFrame = 1; nFrame <= 200; ++nFrame)
    {
        if (nFrame % 10 == 0)
            s.overlay.SetCursor(&a, wxPoint(0, 0));
        s.overlay.OnRender(now += 50);
        ASSERT_TRUE(s.overlay.HaveCursor()) << "frame " << nFrame;
    }
}

TEST(CursorSprite, TheWindowShowsTheCursorWhereItMovesAndLosesItWhenIdle)
{
    CScene<CCursorSprite> s(wxRect(0, 0, 1, 1));
    CHalvicImage8 a;
    FillImage(a, 8, 8, RED);
    CHalvicImage8 front;
    uint32_t now = 1000;
    ASSERT_TRUE(s.core.RenderOneTime(now));
    s.overlay.SetCursor(&a, wxPoint(4, 4));
    s.overlay.MoveCursor(wxPoint(100, 50));
    s.core.RenderOneTime(now += 50);
    ASSERT_TRUE(s.core.CopyFront(&front));
    EXPECT_EQ(255, front.GetPixel(97, 47).r) << "the cursor picture covers (96, 46) .. (103, 53)";
    EXPECT_EQ(0, front.GetPixel(94, 47).r);

    // Moved: the old place shows the host again.
    s.overlay.MoveCursor(wxPoint(150, 50));
    s.core.RenderOneTime(now += 50);
    ASSERT_TRUE(s.core.CopyFront(&front));
    EXPECT_EQ(0, front.GetPixel(97, 47).r);
    EXPECT_EQ(255, front.GetPixel(97, 47).b);
    EXPECT_EQ(255, front.GetPixel(148, 48).r);

    // Idle: gone from the window after the 31st frame since it was set.
    for (int i = 0; i < CCursorSprite::MAX_IDLE_FRAMES; ++i)
        s.core.RenderOneTime(now += 50);
    ASSERT_TRUE(s.core.CopyFront(&front));
    EXPECT_EQ(0, front.GetPixel(148, 48).r);
    EXPECT_EQ(255, front.GetPixel(148, 48).b);
}
