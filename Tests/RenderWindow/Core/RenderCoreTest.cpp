// The headless render pass: tile blocks, z-order, the dimmed inactive window, deferred removal, merging marked
// tiles without a sprite change, and the sprite tree changed from the main thread while a render loop runs.
#include "Lib/RenderWindow/Core/RenderCore.h"

#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Tests/RenderWindow/Core/TestSprites.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using TestSprites::CSolidSprite;
using TestSprites::CTestCore;

namespace
{
CPixel8 Px(int r, int g, int b, int a)
{
    return CPixel8(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a));
}

// A top-level sprite that records the areas it was asked to composite (client coordinates).
class CBlockSpy : public CSolidSprite
{
public:
    bool InValidRectangle(wxRect rect) override
    {
        m_rgBlocks.push_back(rect);
        return true;
    }
    std::vector<wxRect> m_rgBlocks;
};
} // namespace

TEST(RenderCore, CanvasOf100By70MergesFourBlocksEndingAtTheEdges)
{
    CTestCore core;
    ASSERT_TRUE(core.SetClientSize(100, 70));
    CBlockSpy spy;
    ASSERT_TRUE(spy.Create(nullptr, &core, 0, wxRect(0, 0, 100, 70), 0));
    core.AddTopSprite(&spy);
    EXPECT_TRUE(core.RenderOneTime(1));
    const std::vector<wxRect> expected = {wxRect(0, 0, 64, 64), wxRect(64, 0, 36, 64), wxRect(0, 64, 64, 6),
                                          wxRect(64, 64, 36, 6)};
    EXPECT_EQ(expected, spy.m_rgBlocks);
    CHalvicImage8 front;
    ASSERT_TRUE(core.CopyFront(&front));
    EXPECT_EQ(Px(255, 0, 0, 255), front.GetPixel(99, 69));
}

// A row of marked tiles is composited in one go, but a sprite is still asked tile by tile (in its own coordinates)
// whether its pixels are wanted, and a tile it leaves out shows what lies below.
TEST(RenderCore, SpriteIsAskedTileByTileInsideARowOfMarkedTiles)
{
    CTestCore core;
    ASSERT_TRUE(core.SetClientSize(192, 64));
    CSolidSprite below(Px(0, 200, 0, 255));
    ASSERT_TRUE(below.Create(nullptr, &core, 0, wxRect(0, 0, 192, 64), 1));
    class CSkipsOneTile : public CBlockSpy
    {
    public:
        bool InValidRectangle(wxRect rect) override
        {
            CBlockSpy::InValidRectangle(rect);
            return rect.x != 54; // the piece of the canvas tile 64..128
        }
    } top;
    ASSERT_TRUE(top.Create(nullptr, &core, 0, wxRect(10, 0, 150, 64), 2));
    core.AddTopSprite(&below);
    core.AddTopSprite(&top);
    EXPECT_TRUE(core.RenderOneTime(1));
    const std::vector<wxRect> expected = {wxRect(0, 0, 54, 64), wxRect(54, 0, 64, 64), wxRect(118, 0, 32, 64)};
    EXPECT_EQ(expected, top.m_rgBlocks);
    CHalvicImage8 front;
    ASSERT_TRUE(core.CopyFront(&front));
    for (int x : {0, 9, 10, 63, 64, 127, 128, 159, 160, 191})
    {
        const bool bRed = (x >= 10 && x < 64) || (x >= 128 && x < 160);
        EXPECT_EQ(bRed ? Px(255, 0, 0, 255) : Px(0, 200, 0, 255), front.GetPixel(x, 31)) << "x " << x;
    }
}

TEST(RenderCore, HigherZOrderIsDrawnAboveWhateverTheInsertionOrder)
{
    CTestCore core;
    ASSERT_TRUE(core.SetClientSize(64, 64));
    CSolidSprite high(Px(0, 0, 200, 255)), low(Px(0, 200, 0, 255));
    ASSERT_TRUE(high.Create(nullptr, &core, 0, wxRect(0, 0, 64, 64), 170));
    ASSERT_TRUE(low.Create(nullptr, &core, 0, wxRect(0, 0, 64, 64), 159));
    core.AddTopSprite(&high);
    core.AddTopSprite(&low);
    core.RenderOneTime(1);
    EXPECT_EQ(Px(0, 0, 200, 255), core.m_bmpBack.GetPixel(10, 10));
    EXPECT_EQ((std::vector<CSprite*>{&low, &high}), core.GetZOrder());
}

TEST(RenderCore, InactiveWindowHalvesEveryColour)
{
    CTestCore core;
    core.OnActivate(false);
    ASSERT_TRUE(core.SetClientSize(64, 64));
    CSolidSprite s(Px(201, 100, 51, 255));
    ASSERT_TRUE(s.Create(nullptr, &core, 0, wxRect(0, 0, 64, 64), 0));
    core.AddTopSprite(&s);
    core.RenderOneTime(1);
    EXPECT_EQ(Px(100, 50, 25, 255), core.m_bmpBack.GetPixel(5, 5));
}

TEST(RenderCore, MarkedTilesMergeWithoutWaitingForTheFullRefresh)
{
    CTestCore core;
    ASSERT_TRUE(core.SetClientSize(128, 128));
    CSolidSprite s(Px(10, 20, 30, 255));
    ASSERT_TRUE(s.Create(nullptr, &core, 0, wxRect(0, 0, 128, 128), 0));
    core.AddTopSprite(&s);
    EXPECT_TRUE(core.RenderOneTime(1));
    EXPECT_FALSE(core.RenderOneTime(2)) << "nothing changed, nothing marked: nothing merged";
    // A hidden sprite reports no change, but its area was marked: the next pass shows it gone.
    s.ShowSprite(false);
    EXPECT_TRUE(core.RenderOneTime(3));
    EXPECT_EQ(CPixel8(), core.m_bmpBack.GetPixel(100, 100));
}

TEST(RenderCore, FlaggedTopSpritesLeaveTheListAtTheEndOfThePass)
{
    CTestCore core;
    ASSERT_TRUE(core.SetClientSize(64, 64));
    int nDestroyed = 0;
    auto* pDeleteMe = new CSolidSprite(Px(1, 1, 1, 255), &nDestroyed);
    auto* pRemoveMe = new CSolidSprite(Px(2, 2, 2, 255), &nDestroyed);
    CSolidSprite removedMember(Px(3, 3, 3, 255), &nDestroyed), child;
    pDeleteMe->m_bAutoDelete = true;
    pRemoveMe->m_bAutoDelete = true;
    ASSERT_TRUE(pDeleteMe->Create(nullptr, &core, 0, wxRect(0, 0, 8, 8), 0));
    ASSERT_TRUE(pRemoveMe->Create(nullptr, &core, 0, wxRect(0, 0, 8, 8), 0));
    ASSERT_TRUE(removedMember.Create(nullptr, &core, 0, wxRect(0, 0, 8, 8), 0));
    ASSERT_TRUE(child.Create(&removedMember, nullptr, 0, wxRect(0, 0, 4, 4), 0));
    removedMember.AppendChild(&child);
    for (CSprite* p : {static_cast<CSprite*>(pDeleteMe), static_cast<CSprite*>(pRemoveMe),
                       static_cast<CSprite*>(&removedMember)})
        core.AddTopSprite(p);
    core.DeleteMe(&child); // not top-level: nothing happens
    EXPECT_FALSE(child.m_bDeleteMe);
    core.DeleteMe(pDeleteMe);
    core.RemoveMe(pRemoveMe);
    core.RemoveMe(&removedMember);
    core.RenderOneTime(1);
    EXPECT_TRUE(core.GetTopSprites().empty());
    EXPECT_TRUE(core.GetZOrder().empty());
    EXPECT_EQ(0, nDestroyed) << "deletion waits for the main thread";
    core.DeleteDroppedSprites();
    EXPECT_EQ(2, nDestroyed) << "both heap sprites deleted, the member kept";
    removedMember.RemoveChild(&child);
}

TEST(RenderCore, DestroyedTopSpriteLeavesTheLists)
{
    CTestCore core;
    ASSERT_TRUE(core.SetClientSize(64, 64));
    {
        CSolidSprite s;
        ASSERT_TRUE(s.Create(nullptr, &core, 0, wxRect(0, 0, 8, 8), 0));
        core.AddTopSprite(&s);
        core.RenderOneTime(1);
        EXPECT_EQ(1u, core.GetZOrder().size());
    }
    EXPECT_TRUE(core.GetTopSprites().empty());
    EXPECT_TRUE(core.GetZOrder().empty());
    core.RenderOneTime(2); // no dangling pointer is touched
}

TEST(RenderCore, CropCopiesTheShownCanvasClipped)
{
    CTestCore core;
    ASSERT_TRUE(core.SetClientSize(50, 40));
    CSolidSprite s(Px(9, 8, 7, 255));
    ASSERT_TRUE(s.Create(nullptr, &core, 0, wxRect(10, 10, 10, 10), 0));
    core.AddTopSprite(&s);
    core.RenderOneTime(1);
    CHalvicImage8 crop;
    wxRect rect(40, 30, 20, 20);
    ASSERT_TRUE(core.CropFromCavas(&rect, &crop));
    EXPECT_EQ(wxRect(40, 30, 10, 10), rect);
    wxRect inside(12, 12, 3, 3);
    ASSERT_TRUE(core.CropFromCavas(&inside, &crop));
    EXPECT_EQ(Px(9, 8, 7, 255), crop.GetPixel(2, 2));
    wxRect outside(60, 0, 5, 5);
    EXPECT_FALSE(core.CropFromCavas(&outside, &crop));
}

TEST(RenderCore, DisplayScaleConversions)
{
    CTestCore core;
    core.SetDisplayScale(1.5);
    ASSERT_TRUE(core.SetClientSize(1500, 900));
    EXPECT_EQ(wxSize(1000, 600), core.GetCanvasSize());
    EXPECT_EQ(200, core.CTW(300));
    EXPECT_EQ(300, core.iCTW(200));
    EXPECT_EQ(wxPoint(100, 50), core.CT(wxPoint(150, 75)));
    CTestCore empty;
    EXPECT_EQ(0, empty.CTW(300)) << "no window size yet";
}

TEST(RenderCore, TreeChangesUnderTheRenderLockWhileARenderLoopRuns)
{
    // The main thread adds, removes, deletes, moves, hides and fades children of a top-level sprite while another
    // thread renders pass after pass. Run under ThreadSanitizer and AddressSanitizer, this proves every change the
    // render thread can see is made under the render lock.
    CTestCore core;
    ASSERT_TRUE(core.SetClientSize(256, 192));
    CSolidSprite top(Px(10, 10, 10, 255));
    ASSERT_TRUE(top.Create(nullptr, &core, 0, wxRect(0, 0, 256, 192), 0));
    core.AddTopSprite(&top);

    std::atomic<bool> bStop{false};
    std::atomic<int> nPasses{0};
    std::thread render([&] {
        uint32_t t = 1;
        while (!bStop)
        {
            core.RenderOneTime(t++);
            nPasses++;
            std::this_thread::yield();
        }
    });

    std::mt19937 rng(17);
    std::vector<CSolidSprite*> rgLive;
    for (int i = 0; i < 3000; i++)
    {
        const int nOp = rgLive.empty() ? 0 : static_cast<int>(rng() % 6);
        CSolidSprite* pAny = rgLive.empty() ? nullptr : rgLive[rng() % rgLive.size()];
        switch (nOp)
        {
        case 0:
        case 1:
        {
            auto* p = new CSolidSprite(Px(rng() & 0xff, rng() & 0xff, rng() & 0xff, rng() & 0xff));
            p->m_bAutoDelete = true;
            ASSERT_TRUE(p->Create(&top, nullptr, i, wxRect(rng() % 250, rng() % 180, 1 + rng() % 90, 1 + rng() % 70),
                                  0));
            top.AppendChild(p);
            rgLive.push_back(p);
            break;
        }
        case 2:
            top.RemoveChild(pAny);
            rgLive.erase(std::find(rgLive.begin(), rgLive.end(), pAny));
            delete pAny;
            break;
        case 3:
            pAny->MoveSprite(rng() % 250, rng() % 180, 1 + rng() % 90, 1 + rng() % 70);
            break;
        case 4:
            pAny->ShowSprite(!pAny->m_bVisible);
            break;
        case 5:
            pAny->m_nAlpha = static_cast<int>(rng() % 256);
            pAny->UpdateRectangle(wxRect(), true);
            break;
        }
    }
    // Let the render thread see the last state at least once before the tree is emptied.
    const int nSeen = nPasses;
    while (nPasses < nSeen + 2)
        std::this_thread::yield();
    top.Free(true); // deletes the remaining auto-delete children under the render lock
    ASSERT_TRUE(top.RecreateCavas());
    while (nPasses < nSeen + 4)
        std::this_thread::yield();
    bStop = true;
    render.join();

    // With the children gone, a forced full pass shows only the top sprite.
    core.ResetUpdate();
    core.RenderOneTime(0);
    CHalvicImage8 front;
    ASSERT_TRUE(core.CopyFront(&front));
    for (uint32_t i = 0; i < front.m_nTotalPixel; i++)
        ASSERT_EQ(Px(10, 10, 10, 255), front.m_pBits[i]) << "pixel " << i;
    // The waits above guarantee four passes; more depends on how the threads were scheduled.
    EXPECT_GE(nPasses.load(), 4);
}
