// The sprite tree: creation and the registry, tile marking with its propagation, the render recursion, and
// composition in both modes against a floating-point reference and exact placement fixtures.
#include "Lib/RenderWindow/Core/Sprite.h"

#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Tests/RenderWindow/Core/TestSprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>

using TestSprites::CSolidSprite;
using TestSprites::CTestCore;

namespace
{
using TileSet = std::set<std::pair<int, int>>;

// Tiles come back as (column, row) pairs, the order Get takes them in. A set makes the comparison
// independent of scan order, and a map without tiles gives the empty set.
TileSet MarkedTiles(const CChannel8& map)
{
    TileSet tiles;
    for (uint32_t r = 0; r < map.m_nHeight; r++)
        for (uint32_t c = 0; c < map.m_nWidth; c++)
            if (map.Get(c, r))
                tiles.insert({static_cast<int>(c), static_cast<int>(r)});
    return tiles;
}

// The caller names the area to scan, so a mark beyond nCols or nRows goes unseen. Pass the whole
// window's tile count where stray marks matter, such as 10 x 4 for a window of 640 x 256 with
// tiles of 64.
TileSet MarkedTiles(CTileGrid& grid, int nCols, int nRows)
{
    TileSet tiles;
    for (int r = 0; r < nRows; r++)
        for (int c = 0; c < nCols; c++)
            if (grid.IsMarked(c, r))
                tiles.insert({c, r});
    return tiles;
}

// Wipes the marks that set-up steps may have left, so that a test counts only what its own call
// marks.
void ClearGrid(CTileGrid& grid)
{
    for (int r = 0; r < grid.GetRows(); r++)
        for (int c = 0; c < grid.GetColumns(); c++)
            grid.Clear(c, r);
    // The answer is dropped on purpose: the call is here for its effect on the grid, not for what
    // it reports.
    grid.TakeAnyMarked();
}

// Writes the bytes directly instead of going through UpdateRectangle, so that resetting one
// sprite's map cannot affect another map or the window's grid.
void ClearMap(CChannel8& map)
{
    for (uint32_t i = 0; i < map.m_nbyteSize; i++)
        map.m_pBits[i] = 0;
}

// Takes plain ints so that literals and masked random bits need no cast at the call. Each value
// must lie in 0 to 255, since the cast keeps only the low eight bits.
CPixel8 Px(int r, int g, int b, int a)
{
    return CPixel8(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a));
}

void Fill(CHalvicImage8& img, CPixel8 px)
{
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        img.m_pBits[i] = px;
}

// Paints the sprite's canvas now, as a render pass would.
void Paint(CSprite& s)
{
    // The time must not be 0, which would force a full repaint. CSolidSprite fills its canvas only
    // while m_bRedraw is set, so this relies on the flag being set at the time of the call.
    s.OnRender(1);
}
} // namespace

TEST(Sprite, CreateRegistersAndTheDestructorInvalidates)
{
    CTestCore core;
    // Declared outside the inner block, because the ID is looked up again after the sprite that
    // carried it is gone.
    uint32_t nID = 0;
    {
        CSolidSprite s;
        ASSERT_TRUE(s.Create(nullptr, &core, 7, wxRect(0, 0, 10, 10), 3));
        nID = s.m_nMemID;
        EXPECT_NE(0u, nID);
        EXPECT_TRUE(g_MemID.IsMemValid(nID));
        EXPECT_TRUE(g_MemID.IsMemValid(static_cast<const void*>(&s)));
        EXPECT_EQ(7u, s.m_nID);
        EXPECT_EQ(3u, s.m_nZOrder);
    }
    // The lookup uses the saved number alone; the sprite's address must not be used for access
    // here, as its lifetime has ended.
    EXPECT_FALSE(g_MemID.IsMemValid(nID));
}

TEST(Sprite, CreateRefusesWhatCannotWork)
{
    CTestCore core;
    // One sprite for each refusal, so that a failed Create cannot influence the next attempt.
    CSolidSprite noWindow, negative;
    // With neither a parent nor a core there is no window the sprite could belong to.
    EXPECT_FALSE(noWindow.Create(nullptr, nullptr, 0, wxRect(0, 0, 5, 5), 0));
    EXPECT_FALSE(negative.Create(nullptr, &core, 0, wxRect(0, 0, -1, 5), 0));
    // An ID of 0 is how a sprite shows that it is not registered; a refused Create must leave it
    // so.
    EXPECT_EQ(0u, noWindow.m_nMemID);
    EXPECT_EQ(0u, negative.m_nMemID);
    EXPECT_FALSE(g_MemID.IsMemValid(static_cast<const void*>(&negative)));

    // A failing creation hook fails Create and leaves the sprite unregistered.
    struct CFailing : CSprite
    {
        bool OnCreate() override { return false; }
    } failing;
    EXPECT_FALSE(failing.Create(nullptr, &core, 0, wxRect(0, 0, 5, 5), 0));
    EXPECT_EQ(0u, failing.m_nMemID);
}

TEST(Sprite, EmptyRectGivesNoCanvasAndNothingToMark)
{
    CTestCore core;
    ASSERT_TRUE(core.SetClientSize(256, 256));
    CSolidSprite s;
    // Zero size is accepted, unlike the negative width refused above: Create succeeds and the
    // sprite simply has no pixels.
    ASSERT_TRUE(s.Create(nullptr, &core, 0, wxRect(10, 10, 0, 0), 0));
    EXPECT_EQ(nullptr, s.m_bmpCavas.m_pBits);
    EXPECT_EQ(nullptr, s.m_chUpdate.m_pBits);
    ClearGrid(core.GetTiles());
    // The rectangle itself is not empty and would fall on tile (0, 0) of the window at (10, 10).
    // It must still mark nothing, because the sprite has no area.
    s.UpdateRectangle(wxRect(0, 0, 5, 5), true);
    EXPECT_TRUE(MarkedTiles(core.GetTiles(), 4, 4).empty());
    EXPECT_TRUE(s.OnRender(1) == false);
}

TEST(Sprite, UpdateRectangleMarksTheTilesOfATable)
{
    // A sprite of 200 x 130 at (64, 0) of the canvas has 4 x 3 tiles.
    struct CASE
    {
        const char* szName;
        wxRect rect;
        // The sprite's own map is clipped to its 4 x 3 tiles, so a rectangle wholly outside the
        // sprite leaves this set empty.
        TileSet own;    // tiles of the sprite's own map
        // Not clipped to the sprite: a rectangle at x = 300 lies at 364 in the window, and 364 /
        // 64 gives column 5, although the sprite itself ends in column 4.
        TileSet window; // tiles of the window grid (the rect moved by 64 to the right)
    };
    // The cases sit on tile borders. Pixels 63 and 64 fall in tiles 0 and 1, so a 2 x 2 rectangle
    // at (63, 63) touches four tiles. The rectangle from -10 to 9 keeps only tile 0 in the sprite,
    // but covers 54 to 73 in the window and so columns 0 and 1. An empty rectangle stands for the
    // whole sprite.
    const CASE cases[] = {
        {"one tile", wxRect(0, 0, 64, 64), {{0, 0}}, {{1, 0}}},
        {"corner of four", wxRect(63, 63, 2, 2), {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{1, 0}, {2, 0}, {1, 1}, {2, 1}}},
        {"partly left and above", wxRect(-10, -10, 20, 20), {{0, 0}}, {{0, 0}, {1, 0}}},
        {"wholly right still travels up", wxRect(300, 0, 10, 10), {}, {{5, 0}}},
        {"wholly below still travels up", wxRect(0, 200, 10, 10), {}, {{1, 3}}},
        {"whole sprite", wxRect(0, 0, 0, 0),
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}},
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"last pixel", wxRect(199, 129, 1, 1), {{3, 2}}, {{4, 2}}},
    };
    CTestCore core;
    ASSERT_TRUE(core.SetClientSize(640, 256));
    CSolidSprite s;
    ASSERT_TRUE(s.Create(nullptr, &core, 0, wxRect(64, 0, 200, 130), 0));
    // Partial tiles count as whole ones: 200 / 64 is a little over 3 and gives 4 columns, 130 / 64
    // is a little over 2 and gives 3 rows.
    ASSERT_EQ(4u, s.m_chUpdate.m_nWidth);
    ASSERT_EQ(3u, s.m_chUpdate.m_nHeight);
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // Marks add up from call to call, so both maps start empty in every case.
        ClearMap(s.m_chUpdate);
        ClearGrid(core.GetTiles());
        s.UpdateRectangle(c.rect, true);
        EXPECT_EQ(c.own, MarkedTiles(s.m_chUpdate));
        EXPECT_EQ(c.window, MarkedTiles(core.GetTiles(), 10, 4));
    }
}

TEST(Sprite, MarkingTravelsUpAndClearingStaysLocal)
{
    CTestCore core;
    ASSERT_TRUE(core.SetClientSize(512, 512));
    CSolidSprite top, child;
    ASSERT_TRUE(top.Create(nullptr, &core, 0, wxRect(10, 20, 300, 300), 0));
    // The child gets a parent but no core of its own; GetTopWnd must still find the window through
    // the parent.
    ASSERT_TRUE(child.Create(&top, nullptr, 0, wxRect(100, 70, 50, 50), 0));
    top.AppendChild(&child);
    EXPECT_EQ(&core, child.GetTopWnd());

    // All three levels are emptied, so that each mark checked below comes from the single update
    // of the child.
    ClearMap(top.m_chUpdate);
    ClearMap(child.m_chUpdate);
    ClearGrid(core.GetTiles());
    child.UpdateRectangle(wxRect(0, 0, 5, 5), true);
    EXPECT_EQ((TileSet{{0, 0}}), MarkedTiles(child.m_chUpdate));
    // The offsets add up on the way to the window: the child's (0, 0) is (100, 70) in the parent
    // and (110, 90) in the window. Both lie between 64 and 127 on each axis, hence tile (1, 1)
    // twice.
    EXPECT_EQ((TileSet{{1, 1}}), MarkedTiles(top.m_chUpdate)) << "(100, 70) in the parent";
    EXPECT_EQ((TileSet{{1, 1}}), MarkedTiles(core.GetTiles(), 8, 8)) << "(110, 90) in the window";

    // Only the window's grid is emptied here. The parent keeps its mark from the update above,
    // which shows that clearing the child does not remove it, while an empty grid shows that
    // clearing does not mark it either.
    ClearGrid(core.GetTiles());
    child.UpdateRectangle(wxRect(0, 0, 5, 5), false);
    EXPECT_TRUE(MarkedTiles(child.m_chUpdate).empty());
    EXPECT_EQ((TileSet{{1, 1}}), MarkedTiles(top.m_chUpdate)) << "clearing never touches the parent";
    EXPECT_TRUE(MarkedTiles(core.GetTiles(), 8, 8).empty()) << "nor the window";
    // Locals are destroyed in reverse order, the child before top, so it is detached first;
    // otherwise top's list would still point to it.
    top.RemoveChild(&child);
}

TEST(Sprite, RenderRunsChildrenBeforeTheBaseLayerAndReportsChanges)
{
    CTestCore core;
    // Logs its name when its base layer is drawn and answers with a fixed bChanged, so the order
    // of the calls and the source of a reported change can both be read off.
    struct COrder : CSprite
    {
        std::vector<std::string>* pLog;
        std::string szName;
        bool bChanged;
        COrder(std::vector<std::string>* p, std::string n, bool b) : pLog(p), szName(std::move(n)), bChanged(b) {}
        bool RenderBaseLayer(unsigned int) override
        {
            pLog->push_back(szName);
            return bChanged;
        }
    };
    // Declared before the sprites that hold a pointer to it, so it outlives them.
    std::vector<std::string> log;
    // Only b and hidden report a change. As hidden must be skipped, a true answer from top can
    // come from b alone.
    COrder top(&log, "top", false), a(&log, "a", false), b(&log, "b", true), hidden(&log, "hidden", true);
    ASSERT_TRUE(top.Create(nullptr, &core, 0, wxRect(0, 0, 40, 40), 0));
    for (COrder* p : {&a, &b, &hidden})
    {
        ASSERT_TRUE(p->Create(&top, nullptr, 0, wxRect(0, 0, 10, 10), 0));
        top.AppendChild(p);
    }
    hidden.ShowSprite(false);
    // Takes away top's own reason to redraw before the pass.
    top.m_bRedraw = false;
    EXPECT_TRUE(top.OnRender(5)) << "a child's change reaches the parent's answer";
    // Children run in the order they were appended and the parent comes last; the hidden sprite is
    // absent, so its drawing was not even called.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "top"}), log);
    EXPECT_FALSE(top.m_bRedraw);
    // Render time 0 forces a full repaint: the redraw flag is set and every tile marked.
    top.OnRender(0);
    EXPECT_EQ(1u, MarkedTiles(top.m_chUpdate).size()) << "the one tile of 40 x 40";
    // Detached while all of them are alive, as top is destroyed after its children.
    for (COrder* p : {&a, &b, &hidden})
        top.RemoveChild(p);
}

TEST(Sprite, VisibilityFollowsLiveAncestorsOnly)
{
    CTestCore core;
    CSolidSprite parent, child;
    ASSERT_TRUE(parent.Create(nullptr, &core, 0, wxRect(0, 0, 10, 10), 0));
    // The child is never appended to the parent's list: the visibility walk goes upwards, along
    // the parent given to Create.
    ASSERT_TRUE(child.Create(&parent, nullptr, 0, wxRect(0, 0, 5, 5), 0));
    EXPECT_TRUE(child.IsVisible(true));
    parent.ShowSprite(false);
    EXPECT_FALSE(child.IsVisible(true));
    // With false the ancestors are left out of the question and only the child's own flag counts,
    // which hiding the parent did not change.
    EXPECT_TRUE(child.IsVisible(false));
    // A parent no longer registered ends the walk: the child's own flag decides.
    g_MemID.InvalidMemory(parent.m_nMemID);
    // The parent object still exists and is still hidden, so the answer turns true only because
    // the walk checks the registry before it asks the parent.
    EXPECT_TRUE(child.IsVisible(true));
}

TEST(Sprite, HidingFreesCanvasesAndMarksTheArea)
{
    CTestCore core;
    ASSERT_TRUE(core.SetClientSize(256, 256));
    CSolidSprite top, child;
    ASSERT_TRUE(top.Create(nullptr, &core, 0, wxRect(0, 0, 100, 100), 0));
    ASSERT_TRUE(child.Create(&top, nullptr, 0, wxRect(70, 70, 20, 20), 0));
    top.AppendChild(&child);
    // The set-up may have marked tiles, so the grid is emptied right before the call under test.
    ClearGrid(core.GetTiles());
    top.ShowSprite(false);
    EXPECT_EQ(nullptr, top.m_bmpCavas.m_pBits);
    // Hiding reaches down the tree: the child was not hidden itself, yet its canvas goes too.
    EXPECT_EQ(nullptr, child.m_bmpCavas.m_pBits);
    // The top sprite is 100 pixels wide and high from (0, 0), so it reaches into the second tile
    // on both axes. What was under it must be composited again.
    EXPECT_EQ((TileSet{{0, 0}, {1, 0}, {0, 1}, {1, 1}}), MarkedTiles(core.GetTiles(), 4, 4));
    // Reset by hand, so that the flag found below was set by showing the sprite. The canvas was
    // freed, so its pixels have to be painted anew.
    top.m_bRedraw = false;
    top.ShowSprite(true);
    EXPECT_TRUE(top.m_bRedraw);
    top.RemoveChild(&child);
}

TEST(Sprite, BlendAlphaMultipliesDownTheTree)
{
    CTestCore core;
    CSolidSprite top, mid, leaf;
    ASSERT_TRUE(top.Create(nullptr, &core, 0, wxRect(0, 0, 10, 10), 0));
    ASSERT_TRUE(mid.Create(&top, nullptr, 0, wxRect(0, 0, 10, 10), 0));
    ASSERT_TRUE(leaf.Create(&mid, nullptr, 0, wxRect(0, 0, 10, 10), 0));
    top.m_nAlpha = 128;
    mid.m_nAlpha = 200;
    leaf.m_nAlpha = 255;
    EXPECT_EQ(128, top.GetBlendAlpha());
    EXPECT_EQ(100, mid.GetBlendAlpha()); // 200 * 128 / 255
    // The leaf is fully opaque, so it passes on what its ancestors leave: 255 * 100 / 255 = 100.
    EXPECT_EQ(100, leaf.GetBlendAlpha());
}

TEST(Sprite, CoordinatesConvertThroughEveryAncestor)
{
    CTestCore core;
    CSolidSprite top, mid, leaf;
    ASSERT_TRUE(top.Create(nullptr, &core, 0, wxRect(10, 20, 100, 100), 0));
    ASSERT_TRUE(mid.Create(&top, nullptr, 0, wxRect(5, 6, 50, 50), 0));
    ASSERT_TRUE(leaf.Create(&mid, nullptr, 0, wxRect(1, 2, 10, 10), 0));
    // Each level adds its own position: (1, 2) in mid, plus (5, 6) gives (6, 8) in top, plus (10,
    // 20) gives (16, 28).
    EXPECT_EQ(wxPoint(16, 28), leaf.ClientToTop(wxPoint(0, 0)));
    EXPECT_EQ(wxPoint(0, 0), leaf.TopToClient(wxPoint(16, 28)));
    // A rectangle moves by the same (16, 28), from (3, 3) to (19, 31), and keeps its size.
    EXPECT_EQ(wxRect(19, 31, 4, 4), leaf.ClientToTop(wxRect(3, 3, 4, 4)));
    // Goes up one level only, so just the leaf's own position (1, 2) is subtracted.
    EXPECT_EQ(wxPoint(2, 3), leaf.ParentToClient(wxPoint(3, 5)));
    EXPECT_TRUE(leaf.PointIn(wxPoint(9, 9)));
    EXPECT_FALSE(leaf.PointIn(wxPoint(10, 9))) << "right edge exclusive";
}

TEST(Sprite, FreeDeletesOnlyAutoDeleteChildren)
{
    CTestCore core;
    // Declared before the sprites, because the member sprite's destructor still adds to it when
    // the test ends.
    int nDestroyed = 0;
    CSolidSprite top;
    ASSERT_TRUE(top.Create(nullptr, &core, 0, wxRect(0, 0, 10, 10), 0));
    // Needs to be on the heap, since Free deletes a child whose m_bAutoDelete is set; doing that
    // to the local member sprite would be undefined behaviour.
    auto* pHeap = new CSolidSprite(CPixel8(), &nDestroyed);
    pHeap->m_bAutoDelete = true;
    CSolidSprite member(CPixel8(), &nDestroyed);
    ASSERT_TRUE(pHeap->Create(&top, nullptr, 1, wxRect(0, 0, 5, 5), 0));
    // Shares the ID 1 with the heap child on purpose, so that the lookup has to choose between two
    // matches.
    ASSERT_TRUE(member.Create(&top, nullptr, 1, wxRect(0, 0, 5, 5), 0));
    top.AppendChild(pHeap);
    top.AppendChild(&member);
    EXPECT_EQ(pHeap, top.GetChildById(1)) << "the first in list order";
    EXPECT_EQ(nullptr, top.GetChildById(2));
    top.Free(true);
    // Only the heap child has been destroyed so far. pHeap dangles from here on and must not be
    // used.
    EXPECT_EQ(1, nDestroyed);
    EXPECT_TRUE(top.m_rgpChilds.empty());
    EXPECT_EQ(nullptr, member.m_bmpCavas.m_pBits) << "a member child's canvas is freed";
    EXPECT_EQ(nullptr, top.m_bmpCavas.m_pBits);
}

// ---------------------------------------------------------------- composition

namespace
{
// Float reference of one pixel: the coverage rounds as the engine defines it (opacity x source alpha / 255 to the
// nearest level); the channel blend is exact. Alpha: copied when the coverage is full, else kept.
CPixel8 ReferenceOver(CPixel8 d, CPixel8 s, int nOpacity)
{
    // Adding 127 before the integer division rounds to the nearest level. At opacity 1, a source
    // alpha of 127 gives 254 / 255 = 0, while 128 gives 255 / 255 = 1.
    const int a = (nOpacity * s.a + 127) / 255;
    if (a == 0)
        return d;
    // Full coverage takes over all four channels, alpha included; this is the only path that
    // changes the target's alpha.
    if (a == 255)
        return s;
    // The constant 255.0 keeps the division in floating point until the final rounding. A source
    // of 200 over 0 at a = 128 gives 100.39 and so 100.
    auto mix = [a](int sv, int dv) { return static_cast<uint8_t>(std::lround((sv * a + dv * (255.0 - a)) / 255.0)); };
    return CPixel8(mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), d.a);
}

// The largest difference over the four channels. Alpha counts too, so a wrongly copied or kept
// alpha shows up as an error.
int MaxError(const CPixel8& x, const CPixel8& y)
{
    return std::max({std::abs(x.r - y.r), std::abs(x.g - y.g), std::abs(x.b - y.b), std::abs(x.a - y.a)});
}
} // namespace

TEST(Sprite, MergeBlockMatchesTheFloatReferenceWithinOneLevel)
{
    // A noise sprite over a noise target, at the opacities that take each path; the tolerance of 1 level covers the
    // two table roundings (each within half a level) of a single layer.
    for (int nOpacity : {255, 200, 128, 1, 0})
        for (bool bTop : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "opacity " << nOpacity << (bTop ? " top" : " parent"));
            CTestCore core;
            CSolidSprite s;
            // A seed other than 0 makes the sprite paint noise in all four channels, so its source
            // alpha, and with it the coverage, varies from pixel to pixel.
            s.m_nSeed = 21;
            ASSERT_TRUE(s.Create(nullptr, &core, 0, wxRect(30, 20, 90, 70), 0));
            s.m_nAlpha = nOpacity;
            Paint(s);
            CHalvicImage8 target, expected;
            ASSERT_TRUE(target.Create(160, 120));
            // The fixed seed gives the same target in every run, so a failure can be repeated.
            std::mt19937 rng(4);
            for (uint32_t i = 0; i < target.m_nTotalPixel; i++)
            {
                const uint32_t v = rng();
                target.m_pBits[i] = Px(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, (v >> 24) & 0xff);
            }
            // Copied before the merge, so the engine and the reference start from the same pixels.
            ASSERT_TRUE(expected.DuplicateFrom(&target));
            // Top mode: the block (40, 25)-(100, 80) of the window. Parent mode: the same area of the sprite drawn
            // at (5, 7) of the target.
            const wxRect area(10, 5, 60, 55); // in the sprite's client coordinates
            // Both modes show the same 60 x 55 pixels of the sprite. In the window they start at
            // (30, 20) + (10, 5) = (40, 25); in parent mode the block ends at 5 + 60 = 65 and 7 +
            // 55 = 62.
            const wxPoint dst = bTop ? wxPoint(40, 25) : wxPoint(5, 7);
            if (bTop)
                s.MergeBlock(&target, 40, 25, 100, 80, true, wxRect());
            else
                s.MergeBlock(&target, 5, 7, 65, 62, false, s.ClientToParent(area));
            // Builds the expected picture pixel by pixel from the sprite's painted canvas,
            // independently of MergeBlock.
            for (int y = 0; y < area.height; y++)
                for (int x = 0; x < area.width; x++)
                    expected.PutPixel(dst.x + x, dst.y + y,
                                      ReferenceOver(expected.GetPixel(dst.x + x, dst.y + y),
                                                    s.m_bmpCavas.GetPixel(area.x + x, area.y + y), nOpacity));
            int nWorst = 0;
            for (uint32_t y = 0; y < target.m_nHeight; y++)
                for (uint32_t x = 0; x < target.m_nWidth; x++)
                {
                    const bool bInside = static_cast<int>(x) >= dst.x && static_cast<int>(x) < dst.x + area.width &&
                                         static_cast<int>(y) >= dst.y && static_cast<int>(y) < dst.y + area.height;
                    const int nErr = MaxError(target.GetPixel(x, y), expected.GetPixel(x, y));
                    if (!bInside)
                    {
                        // No tolerance out here: a pixel outside the block must keep its exact
                        // value.
                        ASSERT_EQ(0, nErr) << "outside the block at " << x << "," << y;
                    }
                    nWorst = std::max(nWorst, nErr);
                }
            EXPECT_LE(nWorst, 1);
        }
}

TEST(Sprite, OpaquePixelIsCopiedWholeOnlyAtFullOpacity)
{
    CTestCore core;
    CSolidSprite s(Px(200, 100, 50, 255));
    ASSERT_TRUE(s.Create(nullptr, &core, 0, wxRect(0, 0, 4, 4), 0));
    Paint(s);
    CHalvicImage8 target;
    ASSERT_TRUE(target.Create(4, 4));
    // The alpha of 10 differs from the sprite's 255, so the result tells whether alpha was copied
    // or kept.
    Fill(target, Px(0, 0, 0, 10));
    s.MergeBlock(&target, 0, 0, 4, 4, true, wxRect());
    EXPECT_EQ(Px(200, 100, 50, 255), target.GetPixel(1, 1));

    // The first merge replaced the target's pixels, so it is filled again before the blend over
    // black.
    Fill(target, Px(0, 0, 0, 10));
    s.m_nAlpha = 128;
    s.MergeBlock(&target, 0, 0, 4, 4, true, wxRect());
    // 200, 100 and 50 times 128 / 255 are 100.4, 50.2 and 25.1, which round to these levels.
    EXPECT_EQ(Px(100, 50, 25, 10), target.GetPixel(1, 1)) << "a = 128 blends and the target's alpha stays";
}

namespace
{
// A three-level tree of opaque solid sprites, so every composited pixel names the sprite it came from.
struct CTree
{
    // Declared first and so destroyed last, after the sprites that were created on it.
    CTestCore core;
    CSolidSprite top{Px(10, 0, 0, 255)};
    CSolidSprite a{Px(20, 0, 0, 255)};
    CSolidSprite b{Px(30, 0, 0, 255)};
    CSolidSprite grand{Px(40, 0, 0, 255)};
    CTree()
    {
        // In window coordinates top covers (10, 10)-(50, 40), a (15, 15)-(35, 35), b (25, 20)-(45,
        // 35) and grand (15, 15)-(18, 18), right and bottom edges exclusive. The tests below rely
        // on these places and on the overlap of a and b at (25, 20)-(35, 35).
        top.Create(nullptr, &core, 0, wxRect(10, 10, 40, 30), 0);
        a.Create(&top, nullptr, 0, wxRect(5, 5, 20, 20), 0);
        b.Create(&top, nullptr, 0, wxRect(15, 10, 20, 15), 0); // later: above a
        grand.Create(&a, nullptr, 0, wxRect(0, 0, 3, 3), 0);
        // All z-orders are 0, so the order of appending decides what lies on top; swapping a and b
        // would change the expected maps.
        top.AppendChild(&a);
        top.AppendChild(&b);
        a.AppendChild(&grand);
        for (CSprite* p : {static_cast<CSprite*>(&top), static_cast<CSprite*>(&a), static_cast<CSprite*>(&b),
                           static_cast<CSprite*>(&grand)})
            p->OnRender(1);
    }
    ~CTree()
    {
        // The body runs before the members are destroyed, so every list is emptied while the
        // sprites it names are still alive.
        a.RemoveChild(&grand);
        top.RemoveChild(&a);
        top.RemoveChild(&b);
    }
    // Which sprite (its red value / 10) covers each pixel of an image, as text rows.
    static std::vector<std::string> Map(const CHalvicImage8& img)
    {
        // The rows are indexed as [y][x], the reverse of GetPixel(x, y). Red values of 10 to 40
        // become the digits 1 to 4, and a pixel with no red becomes 0.
        std::vector<std::string> rows;
        for (uint32_t y = 0; y < img.m_nHeight; y++)
        {
            std::string row;
            for (uint32_t x = 0; x < img.m_nWidth; x++)
                row += static_cast<char>('0' + img.GetPixel(x, y).r / 10);
            rows.push_back(row);
        }
        return rows;
    }
};
} // namespace

TEST(Sprite, TopModePlacesTheSubtreeInWindowCoordinates)
{
    CTree t;
    CHalvicImage8 target;
    ASSERT_TRUE(target.Create(60, 50));
    Fill(target, CPixel8());
    t.top.MergeBlock(&target, 0, 0, 60, 50, true, wxRect());
    const std::vector<std::string> map = CTree::Map(target);
    EXPECT_EQ('0', map[9][10]) << "outside the top sprite";
    EXPECT_EQ('1', map[10][10]);
    EXPECT_EQ('4', map[15][15]) << "the grandchild in a's corner (15, 15)-(18, 18)";
    EXPECT_EQ('4', map[17][17]);
    // One step past the grandchild's exclusive corner, a shows again.
    EXPECT_EQ('2', map[18][18]);
    EXPECT_EQ('3', map[20][25]) << "b, appended later, above a";
    // Column 24 is the last one before b begins at 25, so a is still visible here.
    EXPECT_EQ('2', map[20][24]);
    // The last pixel of the top sprite: it starts at (10, 10) and is 40 x 30 in size, so it ends
    // at x = 49 and y = 39.
    EXPECT_EQ('1', map[39][49]);
    EXPECT_EQ('0', map[40][49]);
    // A block smaller than the sprites composites only inside itself.
    Fill(target, CPixel8());
    t.top.MergeBlock(&target, 20, 20, 30, 30, true, wxRect());
    // Mapped again, as the earlier map is a copy of the first result. Rows 19 and 30 lie just
    // outside the block's range of 20 to 29, although sprites cover both places.
    EXPECT_EQ('0', CTree::Map(target)[19][25]);
    EXPECT_EQ('3', CTree::Map(target)[20][25]);
    EXPECT_EQ('0', CTree::Map(target)[30][25]);
}

TEST(Sprite, ParentModeDrawsARegionAtAnyPlaceAndClips)
{
    CTree t;
    CHalvicImage8 target;
    // The block below ends at (32, 33), beyond this 30 x 30 target, so the merge must clip at the
    // target's edge as well.
    ASSERT_TRUE(target.Create(30, 30));
    Fill(target, CPixel8());
    // The region (0, 0)-(30, 30) of the top sprite's parent (the canvas) lands at (2, 3): the top sprite starts at
    // canvas (10, 10), so its pixels land from (12, 13), clipped at the region's end (30 - 10 = 20 columns).
    t.top.MergeBlock(&target, 2, 3, 32, 33, false, wxRect(0, 0, 30, 30));
    const std::vector<std::string> map = CTree::Map(target);
    EXPECT_EQ('0', map[12][11]);
    EXPECT_EQ('1', map[13][12]);
    EXPECT_EQ('4', map[18][17]) << "a's corner: canvas (15, 15) lands at (17, 18)";
    // Target (21, 22) is canvas (19, 19), beyond the grandchild and before b.
    EXPECT_EQ('2', map[22][21]);
    EXPECT_EQ('1', map[14][13]);
    EXPECT_EQ('3', map[29][29]) << "b's corner: canvas (25, 20) lands at (27, 23)";
    EXPECT_EQ('3', map[23][27]);
    // Target (26, 22) is canvas (24, 19), the pixel diagonally before b's corner, where a still
    // shows.
    EXPECT_EQ('2', map[22][26]);
}

TEST(Sprite, MergeSkipsHiddenRemovedAndDeadChildrenAndOwnPixelsOnRequest)
{
    CTree t;
    CHalvicImage8 target;
    ASSERT_TRUE(target.Create(60, 50));
    struct CASE
    {
        const char* szName;
        std::function<void(CTree&)> fnSetUp;
        // Both a and b cover this pixel, so '3' means that b was drawn and '2' that it was skipped
        // and a shows through.
        char cAtB;    // what covers (25, 20), inside b
        // No child reaches (12, 12), so the digit is '0' as soon as the top sprite's own pixels
        // are left out.
        char cAtTop;  // what covers (12, 12), the top sprite's own pixels
    };
    const CASE cases[] = {
        {"all shown", [](CTree&) {}, '3', '1'},
        {"b hidden", [](CTree& x) { x.b.ShowSprite(false); }, '2', '1'},
        {"b removed", [](CTree& x) { x.b.m_bRemoved = true; }, '2', '1'},
        {"b no longer registered", [](CTree& x) { g_MemID.InvalidMemory(x.b.m_nMemID); }, '2', '1'},
        {"top's own pixels refused, children still drawn", [](CTree& x) { x.top.m_bOwnPixels = false; }, '3', '0'},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // A fresh tree for each case, because a set-up changes its sprites for good.
        CTree tree;
        c.fnSetUp(tree);
        Fill(target, CPixel8());
        tree.top.MergeBlock(&target, 0, 0, 60, 50, true, wxRect());
        const std::vector<std::string> map = CTree::Map(target);
        EXPECT_EQ(c.cAtB, map[20][25]);
        EXPECT_EQ(c.cAtTop, map[12][12]);
    }
}

TEST(Sprite, MergeWithoutCanvasesDoesNothing)
{
    CTestCore core;
    CSolidSprite s;
    ASSERT_TRUE(s.Create(nullptr, &core, 0, wxRect(0, 0, 8, 8), 0));
    CHalvicImage8 empty, target;
    s.MergeBlock(&empty, 0, 0, 8, 8, true, wxRect()); // no target pixels: nothing, no crash
    ASSERT_TRUE(target.Create(8, 8));
    Fill(target, Px(1, 2, 3, 4));
    // The sprite is still visible and covers the whole target, so only the lack of a canvas can
    // keep the target as it was.
    s.FreeBaseCache();
    s.MergeBlock(&target, 0, 0, 8, 8, true, wxRect());
    EXPECT_EQ(Px(1, 2, 3, 4), target.GetPixel(3, 3));
    // A block past the target's edge never writes outside it.
    Paint(s);
    // The target is 4 x 4 while sprite and block are 8 x 8, so the merge has to stop at the
    // target's own size on both axes.
    CHalvicImage8 small;
    ASSERT_TRUE(small.Create(4, 4));
    Fill(small, CPixel8());
    s.MergeBlock(&small, 0, 0, 8, 8, true, wxRect());
    // The last pixel inside the small target is drawn: clipping shortens the block but does not
    // drop it.
    EXPECT_EQ(255, small.GetPixel(3, 3).a);
}
