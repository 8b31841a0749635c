// What a render pass hands the window: the composited blocks joined into few rectangles, the front canvas equal to
// the back canvas after every pass although only those blocks are copied, and a tile grid that follows canvases wider
// than the classic 200 tiles.
#include "Lib/RenderWindow/Core/RenderCore.h"

#include "Tests/Common/TestImages.h"
#include "Tests/RenderWindow/Core/TestSprites.h"

#include <gtest/gtest.h>

#include <random>

using TestSprites::CSolidSprite;
using TestSprites::CTestCore;

namespace
{
// A core that records the damage of every composed frame.
class CDamageCore : public CTestCore
{
public:
    void OnFrameComposed(const std::vector<wxRect>& rgDamage) override { m_rgFrames.push_back(rgDamage); }
    std::vector<std::vector<wxRect>> m_rgFrames;
};
} // namespace

TEST(RenderPassDamage, MarkedTilesBecomeFewRectangles)
{
    struct
    {
        const char* szName;
        std::vector<wxRect> rgMarks; // canvas rects marked before the pass
        std::vector<wxRect> rgDamage;
    } const rgCases[] = {
        {"one tile", {wxRect(70, 70, 5, 5)}, {wxRect(64, 64, 64, 64)}},
        {"a run of one row", {wxRect(0, 0, 200, 10)}, {wxRect(0, 0, 256, 64)}},
        {"a block of tiles", {wxRect(64, 64, 100, 100)}, {wxRect(64, 64, 128, 128)}},
        {"the canvas edge", {wxRect(290, 190, 50, 50)}, {wxRect(256, 128, 44, 72)}},
        {"an L shape",
         {wxRect(0, 0, 10, 130), wxRect(0, 130, 130, 5)},
         {wxRect(0, 0, 64, 128), wxRect(0, 128, 192, 64)}},
        {"two separate tiles of one row", {wxRect(0, 0, 1, 1), wxRect(200, 0, 1, 1)},
         {wxRect(0, 0, 64, 64), wxRect(192, 0, 64, 64)}},
        {"two columns side by side over two rows",
         {wxRect(0, 0, 1, 100), wxRect(200, 0, 1, 100)},
         {wxRect(0, 0, 64, 128), wxRect(192, 0, 64, 128)}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        CDamageCore core;
        ASSERT_TRUE(core.SetClientSize(300, 200));
        CSolidSprite s;
        ASSERT_TRUE(s.Create(nullptr, &core, 0, wxRect(0, 0, 300, 200), 0));
        core.AddTopSprite(&s);
        ASSERT_TRUE(core.RenderOneTime(1));
        ASSERT_EQ(1u, core.m_rgFrames.size());
        EXPECT_EQ(std::vector<wxRect>{wxRect(0, 0, 300, 200)}, core.m_rgFrames[0]) << "the first frame is whole";
        for (const wxRect& r : c.rgMarks)
            core.UpdateRect(r);
        ASSERT_TRUE(core.RenderOneTime(2));
        ASSERT_EQ(2u, core.m_rgFrames.size());
        EXPECT_EQ(c.rgDamage, core.m_rgFrames[1]);
    }
}

TEST(RenderPassDamage, FrontFollowsTheBackThroughPartialCopies)
{
    // Sprites change colour and move between passes; after each pass the front canvas equals the back canvas, though
    // only the damaged blocks were copied.
    CDamageCore core;
    ASSERT_TRUE(core.SetClientSize(333, 222));
    CSolidSprite back(CPixel8(20, 30, 40, 255)), mover(CPixel8(200, 10, 10, 180));
    mover.m_nSeed = 9;
    ASSERT_TRUE(back.Create(nullptr, &core, 0, wxRect(0, 0, 333, 222), 0));
    ASSERT_TRUE(mover.Create(nullptr, &core, 0, wxRect(10, 10, 70, 50), 1));
    core.AddTopSprite(&back);
    core.AddTopSprite(&mover);
    std::mt19937 rng(31);
    for (uint32_t t = 1; t < 40; t++)
    {
        if (t % 3 == 0)
        {
            mover.UpdateRectangle(wxRect(), true);
            mover.MoveSprite(static_cast<int>(rng() % 300), static_cast<int>(rng() % 200), 70, 50);
        }
        mover.m_nSeed = t;
        mover.SetRedrawFlag();
        core.RenderOneTime(t);
        CHalvicImage8 front;
        ASSERT_TRUE(core.CopyFront(&front));
        ASSERT_TRUE(TestImages::ImagesNear(core.m_bmpBack, front, /*nTolerance=*/0)) << "pass " << t;
    }
}

TEST(RenderPassDamage, CanvasWiderThanTwoHundredTilesIsComposedToItsEnd)
{
    // 13000 pixels are 204 tiles: the grid grows with the canvas, so the far tiles are drawn like the others.
    CDamageCore core;
    ASSERT_TRUE(core.SetClientSize(13000, 70));
    EXPECT_EQ(204, core.GetTiles().GetColumns());
    CSolidSprite far(CPixel8(1, 2, 3, 255));
    ASSERT_TRUE(far.Create(nullptr, &core, 0, wxRect(12900, 0, 100, 70), 0));
    core.AddTopSprite(&far);
    ASSERT_TRUE(core.RenderOneTime(1));
    EXPECT_EQ(CPixel8(1, 2, 3, 255), core.m_bmpBack.GetPixel(12999, 69));
    far.SetRedrawFlag();
    far.m_px = CPixel8(4, 5, 6, 255);
    far.UpdateRectangle(wxRect(), true);
    ASSERT_TRUE(core.RenderOneTime(2));
    EXPECT_EQ((std::vector<wxRect>{wxRect(12864, 0, 136, 70)}), core.m_rgFrames.back());
    CHalvicImage8 front;
    ASSERT_TRUE(core.CopyFront(&front));
    EXPECT_EQ(CPixel8(4, 5, 6, 255), front.GetPixel(12999, 69));
}
