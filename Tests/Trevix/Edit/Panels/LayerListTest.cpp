// The layer list on a headless editor page: the opacity bar, the hit areas under the pointer, the eye, the
// blend-mode label and its menu, the background row, the tip of a long name, double clicks, rows that no longer match
// the document, and the thumbnails (checkerboard, averaging, layers partly or wholly off the canvas, sizes).
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/LayerFactory.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Trevix/Edit/Panels/LayerPanelFixture.h"

namespace
{
// Drives the layer list with a simulated pointer, then reads back the document, the undo store and
// the canvas the list drew. A LayerList test builds its page with ThreeLayers, draws the list,
// moves or presses at a RowPoint and compares. A layer added, removed or renamed straight in the
// document needs Refresh before the rows follow, and some tests leave it out to see how stale rows
// behave. DrawList returns the list's own canvas, so pixels needed later have to be copied. The
// LayerThumb tests need no page: they hand a layer and a canvas size to MakeThumb and compare
// pixels.
class LayerList : public LayerPanelFixture
{
protected:
    // The row of the layer with this index (the top layer is row 0).
    int RowOf(int nLayer) { return Doc().GetLayerCount() - 1 - nLayer; }
    // Whether any pixel of the rectangle (list coordinates) is drawn.
    static bool AnyInk(const CHalvicImage8& canvas, const wxRect& rc)
    {
        for (int y = rc.y; y < rc.y + rc.height; ++y)
            for (int x = rc.x; x < rc.x + rc.width; ++x)
                if (canvas.GetPixel(x, y).a != 0)
                    return true;
        return false;
    }
    // The first canvas row from y0 on with a drawn pixel in columns x0..x1-1; -1 when none before y1.
    static int FirstInkRow(const CHalvicImage8& canvas, int x0, int x1, int y0, int y1)
    {
        for (int y = y0; y < y1; ++y)
            if (AnyInk(canvas, wxRect(x0, y, x1 - x0, 1)))
                return y;
        return -1;
    }
};

// ==================================================================== controls

TEST_F(LayerList, OpacityFollowsThePressOnTheBarAndItsMargins)
{
    // Layer 2 stays current while the presses go to layer 1's row, which shows that the bar acts
    // on the row under the pointer and not on the current layer.
    ThreeLayers();
    DrawList();
    const int nRow = RowOf(1);
    // The bar spans x 50..144; a press in the 3-pixel margins clamps, the last pixel gives 94 * 255 / 95.
    const struct
    {
        // Inside the bar the value is (x - 50) * 255 / 95 cut to a whole number: x 51 gives 255 /
        // 95 = 2, x 97 gives 47 * 255 / 95 = 126.
        int x;
        int nOpacity;
    } rgCases[] = {{47, 0}, {49, 0}, {50, 0}, {51, 2}, {97, 126}, {144, 252}, {145, 255}, {146, 255}, {147, 255}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.x);
        // 77 is none of the expected values, so a press that the bar ignored cannot pass.
        Doc().GetLayer(1)->m_nOpacity = 77;
        const size_t nSteps = Steps();
        PressAt(RowPoint(nRow, c.x, CSLayerList::OPACITY_Y + 3));
        EXPECT_EQ(c.nOpacity, Doc().GetLayer(1)->m_nOpacity);
        ASSERT_EQ(nSteps + 1, Steps());
        EXPECT_EQ(HIS_TYPE_PROPERTIES, LastStep().nType);
        EXPECT_STREQ(Str("hisLayerOpacity"), LastStep().szName);
    }
    // The same place twice records twice; the bar does not follow a drag.
    const size_t nSteps = Steps();
    // Both presses give 10 * 255 / 95 = 26, so the second step brings no new opacity and is still
    // recorded, unlike a blend mode chosen again.
    PressAt(RowPoint(nRow, 60, CSLayerList::OPACITY_Y + 3));
    PressAt(RowPoint(nRow, 60, CSLayerList::OPACITY_Y + 3));
    EXPECT_EQ(nSteps + 2, Steps());
    EXPECT_EQ(nRow, List().GetHoverRow());
    EXPECT_NE(nRow, List().GetCurSelIndex()) << "a press on a control selects no row";
    EXPECT_EQ(2, Doc().m_nCurLayer);
}

// Moves the pointer without pressing, so the hit area comes from the move alone. The points run
// over one floating row and then return on the background row, where the eye is the one area left.
TEST_F(LayerList, HitAreasUnderThePointerInTheirOrder)
{
    ThreeLayers();
    DrawList();
    const int w = List().m_rectInParent.width;
    // The label's right edge depends on the list's width, so the points around the marker are
    // counted from it: 10 pixels past it still hit, 16 do not.
    const int nLabelRight = w - CSLayerList::BLEND_RIGHT_MARGIN;
    const struct
    {
        const char* pszWhere;
        int nRow;
        int x;
        int dy;
        int nHit;
    } rgCases[] = {
        {"eye", 1, 55, 8, CSLayerList::HIT_EYE},
        {"eye's last pixel", 1, 69, 20, CSLayerList::HIT_EYE},
        {"between eye and label", 1, 75, 8, CSLayerList::HIT_NONE},
        {"label", 1, 100, 8, CSLayerList::HIT_BLEND},
        {"label's marker", 1, nLabelRight + 10, 8, CSLayerList::HIT_BLEND},
        {"past the marker", 1, nLabelRight + 16, 8, CSLayerList::HIT_NONE},
        {"bar", 1, 100, 24, CSLayerList::HIT_OPACITY},
        {"bar's left margin", 1, 47, 24, CSLayerList::HIT_OPACITY},
        {"bar's right margin", 1, 147, 24, CSLayerList::HIT_OPACITY},
        {"past the right margin", 1, 148, 24, CSLayerList::HIT_NONE},
        {"below the bar", 1, 100, 29, CSLayerList::HIT_NONE},
        {"thumbnail", 1, 20, 20, CSLayerList::HIT_NONE},
        {"name", 1, 60, 40, CSLayerList::HIT_NONE},
        {"background's eye", 2, 55, 8, CSLayerList::HIT_EYE},
        {"where a label would be", 2, 100, 8, CSLayerList::HIT_NONE},
        {"where a bar would be", 2, 100, 24, CSLayerList::HIT_NONE},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhere);
        m_h.MouseMove(List(), RowPoint(c.nRow, c.x, c.dy));
        EXPECT_EQ(c.nRow, List().GetHoverRow());
        EXPECT_EQ(c.nHit, List().GetHitArea());
    }
}

TEST_F(LayerList, EyeShowsAndHidesEveryLayerWithOneStepEach)
{
    ThreeLayers();
    DrawList();
    // Both ends of the stack: layer 2 sits in row 0 and the background in row 2, whose eye has to
    // work as well.
    for (int nLayer : {2, 0})
    {
        SCOPED_TRACE(nLayer);
        const std::vector<uint8_t> before = Stream();
        const size_t nSteps = Steps();
        PressAt(RowPoint(RowOf(nLayer), 55, 8));
        EXPECT_EQ(0, Doc().GetLayer(nLayer)->m_bVisible);
        ASSERT_EQ(nSteps + 1, Steps());
        EXPECT_STREQ(Str("hisHideShowLayer"), LastStep().szName);
        EXPECT_TRUE(Doc().TakeContentChangedFlag());
        ASSERT_TRUE(His().Restore(His().m_nCurStep - 1, true));
        EXPECT_EQ(before, Stream()) << "undo gives the stream back";
        // The rows are built anew from the restored document before the next press, since a row
        // that no longer matches takes no press, as the end of this test shows.
        Refresh();
        DrawList();
    }
    // A row from before a change the rows have not followed yet changes nothing.
    Doc().DeleteLayer(2);
    // The list still has three rows while the document has two layers. Row 0 stood for the deleted
    // layer, so its eye has nothing to switch and must record no step.
    const size_t nSteps = Steps();
    PressAt(RowPoint(0, 55, 8));
    EXPECT_EQ(nSteps, Steps());
}

TEST_F(LayerList, HiddenLayersEyeIsDrawnWeaker)
{
    ThreeLayers();
    const int y = RowOf(1) * CSLayerList::ROW_HEIGHT + CSLayerList::EYE_Y;
    const wxRect rcEye(CSLayerList::EYE_X, y, CSLayerList::EYE_WIDTH, CSLayerList::EYE_HEIGHT);
    // Returns a copy of the alphas: the second drawing goes into the same canvas, so a reference
    // kept from the first would show the new pixels.
    auto eyeAlphas = [&] {
        const CHalvicImage8& canvas = DrawList();
        std::vector<int> rg;
        for (int yy = rcEye.y; yy < rcEye.y + rcEye.height; ++yy)
            for (int x = rcEye.x; x < rcEye.x + rcEye.width; ++x)
                rg.push_back(canvas.GetPixel(x, yy).a);
        return rg;
    };
    const std::vector<int> visible = eyeAlphas();
    Doc().GetLayer(1)->m_bVisible = 0;
    const std::vector<int> hidden = eyeAlphas();
    // Without a fully opaque pixel, the comparison below would also pass for an eye that is not
    // drawn at all, as 0 * 100 / 256 is 0.
    ASSERT_EQ(255, *std::max_element(visible.begin(), visible.end())) << "the eye is drawn at full strength";
    // A full 255 becomes 255 * 100 / 256 = 99, so 98 to 100 is accepted there.
    for (size_t i = 0; i < visible.size(); ++i)
        // Strength 100 of 256 scales the picture's alpha; 1 level for the rounding of the blend.
        EXPECT_NEAR(visible[i] * 100 / 256, hidden[i], 1) << "pixel " << i;
}

TEST_F(LayerList, BackgroundRowHasAnEyeAndANameDrawnHigher)
{
    ThreeLayers();
    std::wcscpy(Doc().GetLayer(0)->m_szName, L"W");
    std::wcscpy(Doc().GetLayer(1)->m_szName, L"W");
    Refresh();
    const CHalvicImage8& canvas = DrawList();
    const int yBack = RowOf(0) * CSLayerList::ROW_HEIGHT, yFloat = RowOf(1) * CSLayerList::ROW_HEIGHT;
    const int w = List().m_rectInParent.width;
    // A floating row: label, marker and bar; the background row: none of them.
    const wxRect rcLabel(CSLayerList::BLEND_X, CSLayerList::BLEND_Y, w - CSLayerList::BLEND_X - 10,
                         CSLayerList::BLEND_HEIGHT);
    const wxRect rcBarTop(CSLayerList::OPACITY_X, CSLayerList::OPACITY_Y, CSLayerList::OPACITY_WIDTH, 1);
    EXPECT_TRUE(AnyInk(canvas, wxRect(rcLabel.x, yFloat + rcLabel.y, rcLabel.width, rcLabel.height)));
    EXPECT_TRUE(AnyInk(canvas, wxRect(rcBarTop.x, yFloat + rcBarTop.y, rcBarTop.width, 1)));
    EXPECT_FALSE(AnyInk(canvas, wxRect(rcLabel.x, yBack + rcLabel.y, rcLabel.width, rcLabel.height)));
    EXPECT_FALSE(AnyInk(canvas, wxRect(rcBarTop.x, yBack + rcBarTop.y, rcBarTop.width, 1)));
    EXPECT_TRUE(AnyInk(canvas, wxRect(CSLayerList::EYE_X, yBack + CSLayerList::EYE_Y, CSLayerList::EYE_WIDTH,
                                      CSLayerList::EYE_HEIGHT)));
    EXPECT_TRUE(List().GetLayerNode(RowOf(0))->m_rcBlend.IsEmpty());
    EXPECT_TRUE(List().GetLayerNode(RowOf(0))->m_rcOpacity.IsEmpty());
    // The same name starts 8 pixels higher in the background row (below the bar in a floating row).
    const int nNameX1 = CSLayerList::NAME_X + static_cast<int>(List().GetLayerNode(RowOf(0))->m_bmpName.m_nWidth);
    // The search starts one row below the bar's top line here, because the name may lie where a
    // floating row has its bar. In the floating row it starts below the whole bar, whose pixels
    // would otherwise be taken for the name.
    const int nBack = FirstInkRow(canvas, CSLayerList::NAME_X, nNameX1, yBack + CSLayerList::OPACITY_Y + 1,
                                  yBack + CSLayerList::ROW_HEIGHT);
    const int nFloat = FirstInkRow(canvas, CSLayerList::NAME_X, nNameX1,
                                   yFloat + CSLayerList::OPACITY_Y + CSLayerList::OPACITY_HEIGHT,
                                   yFloat + CSLayerList::ROW_HEIGHT);
    ASSERT_GE(nBack, 0);
    ASSERT_GE(nFloat, 0);
    EXPECT_EQ(8, (nFloat - yFloat) - (nBack - yBack));
}

TEST_F(LayerList, BlendBytesThatAreNoModeAreLabelledNormal)
{
    const struct
    {
        // The modes are 0 to 2 and 5 to 10; the gap at 3 and 4 and the tested values above 10 fall
        // back to the normal key.
        int nByte;
        const char* pszKey;
    } rgCases[] = {{0, "bmnormal"},  {1, "bmdarken"},    {2, "bmlighten"},    {3, "bmnormal"},
                   {4, "bmnormal"},  {5, "bmmul"},       {6, "bmscreen"},     {7, "bmoverlay"},
                   {8, "bmhardlight"}, {9, "bmsoftlight"}, {10, "bmdif"},      {11, "bmnormal"},
                   {255, "bmnormal"}};
    for (const auto& c : rgCases)
        EXPECT_STREQ(c.pszKey, CSLayerList::BlendModeKey(c.nByte)) << c.nByte;

    // Drawn: a row with such a byte looks exactly like a normal row.
    ThreeLayers();
    const CHalvicImage8& first = DrawList();
    // Copied out, since the drawings in the loop reuse the canvas that first refers to.
    const std::vector<CPixel8> normal(first.m_pBits, first.m_pBits + first.m_nTotalPixel);
    for (int nByte : {3, 4, 11, 255})
    {
        Doc().GetLayer(1)->m_nBlendMode = static_cast<uint8_t>(nByte);
        const CHalvicImage8& canvas = DrawList();
        EXPECT_TRUE(std::equal(normal.begin(), normal.end(), canvas.m_pBits,
                               [](CPixel8 a, CPixel8 b) { return a.b == b.b && a.g == b.g && a.r == b.r && a.a == b.a; }))
            << nByte;
    }
}

TEST_F(LayerList, BlendMenuSetsTheHoveredRowsModeOnceAndNotAgain)
{
    ThreeLayers();
    DrawList();
    // Row 1 is hovered while layer 2 is current, so the checks after the choice tell the hovered
    // row's layer from the current one.
    const wxPoint ptLabel = RowPoint(RowOf(1), 100, 8);
    PressAt(ptLabel);
    CSMenu& menu = List().GetBlendMenu();
    ASSERT_GT(menu.GetItemCount(), 0u) << "the press opened the menu";
    const size_t nSteps = Steps();
    // The command's distance from CMD_BLEND_MODE_FIRST is the mode byte: 5 is the mode that
    // BlendModeKey calls bmmul.
    ChooseItem(menu, CMD_BLEND_MODE_FIRST + 5);
    EXPECT_EQ(5, Doc().GetLayer(1)->m_nBlendMode);
    EXPECT_EQ(0, Doc().GetLayer(2)->m_nBlendMode) << "only the hovered row's layer";
    ASSERT_EQ(nSteps + 1, Steps());
    EXPECT_EQ(HIS_TYPE_PROPERTIES, LastStep().nType);
    EXPECT_STREQ(Str("hisChangeBlendMode"), LastStep().szName);

    // The mode the layer has already records nothing.
    PressAt(ptLabel);
    ChooseItem(menu, CMD_BLEND_MODE_FIRST + 5);
    EXPECT_EQ(5, Doc().GetLayer(1)->m_nBlendMode);
    EXPECT_EQ(nSteps + 1, Steps());
}

TEST_F(LayerList, DoubleClickSendsNothingMore)
{
    ThreeLayers();
    DrawList();
    const wxPoint pt = RowPoint(RowOf(1), 100, 40);
    m_h.MouseMove(List(), pt);
    m_h.ClearMessages();
    m_h.DoubleClick(List(), pt);
    m_h.Pump();
    EXPECT_EQ(0u, m_h.Messages().Count(MSG_TREE_DOUBLE_CLICK));
    EXPECT_EQ(1, Doc().m_nCurLayer) << "the single clicks selected the row";
}

TEST_F(LayerList, LongNameShowsItsFullTextInATip)
{
    ThreeLayers();
    std::wcscpy(Doc().GetLayer(1)->m_szName, L"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    Refresh();
    DrawList();
    wxRect rc;
    m_h.MouseMove(List(), RowPoint(RowOf(2), 100, 40));
    EXPECT_FALSE(m_h.GetVisibleTipRect(&rc)) << "a short name shows no tip";
    m_h.MouseMove(List(), RowPoint(RowOf(1), 100, 40));
    ASSERT_TRUE(m_h.GetVisibleTipRect(&rc));
    // The tip's top meets the row's lower edge: row 1 ends at 2 * ROW_HEIGHT in the list,
    // converted to the top window's coordinates that the tip rectangle uses.
    EXPECT_EQ(List().ClientToTop(wxPoint(0, (RowOf(1) + 1) * CSLayerList::ROW_HEIGHT)).y, rc.y);
    m_h.MouseMove(List(), RowPoint(RowOf(0), 100, 40));
    EXPECT_FALSE(m_h.GetVisibleTipRect(&rc)) << "leaving the row hides it";
}

TEST_F(LayerList, RowsThatNoLongerMatchTheDocumentDrawNothing)
{
    ThreeLayers();
    // The counter-check: rows that match do draw here, so the empty canvas below comes from the
    // mismatch.
    ASSERT_TRUE(AnyInk(DrawList(), wxRect(1, 1, 100, 3 * CSLayerList::ROW_HEIGHT)));
    // A layer added without a rebuild: the counts differ.
    ASSERT_NE(0, Doc().AddImageLayer(TestImages::Flat16(4, 4, CPixel16(0, 0, 0, 65535)).get(), L"L3", -1));
    EXPECT_FALSE(AnyInk(DrawList(), wxRect(2, 2, 100, 3 * CSLayerList::ROW_HEIGHT)));
    // The same count with two layers exchanged: only the rows that still match are drawn.
    Refresh();
    // Layers 1 and 2 belong to rows 2 and 1. The count is right this time, so the match is decided
    // row by row: row 0 with L3 still fits and is drawn.
    std::swap(Doc().m_rgpLayers[1], Doc().m_rgpLayers[2]);
    const CHalvicImage8& canvas = DrawList();
    EXPECT_TRUE(AnyInk(canvas, wxRect(2, RowOf(3) * CSLayerList::ROW_HEIGHT + 2, 100, 40)));
    EXPECT_FALSE(AnyInk(canvas, wxRect(2, RowOf(2) * CSLayerList::ROW_HEIGHT + 2, 100, 40)));
    EXPECT_FALSE(AnyInk(canvas, wxRect(2, RowOf(1) * CSLayerList::ROW_HEIGHT + 2, 100, 40)));
}

// ==================================================================== thumbnails

// The 8-bit display value of a 16-bit grey.
CPixel8 Display(CPixel16 px)
{
    // Sends one pixel through To8Bit, so the tests state their colours in 16 bits and take the
    // rounding from the conversion itself.
    CHalvicImage16 one;
    one.Create(1, 1);
    one.m_pBits[0] = px;
    CHalvicImage8 out;
    EXPECT_TRUE(one.To8Bit(&out, 1));
    return out.m_pBits[0];
}

CPixel16 Grey16(uint16_t v)
{
    return CPixel16(v, v, v, 65535);
}

bool Same(CPixel8 a, CPixel8 b)
{
    return a.b == b.b && a.g == b.g && a.r == b.r && a.a == b.a;
}

// The image is destroyed when the function returns, so the layer must have its own pixels by then.
// The offset is the layer's top left corner on the canvas and may be negative.
std::shared_ptr<COVLayer> MakeLayer(std::unique_ptr<CHalvicImage16> pImage, CPointI ptOffset)
{
    std::shared_ptr<COVLayer> pLayer = CreateLayerByClassID(LAYER_CLASS_IMAGE);
    EXPECT_TRUE(pLayer && pLayer->m_Bmp.DuplicateFrom(pImage.get()));
    pLayer->m_ptOffset = ptOffset;
    return pLayer;
}

TEST(LayerThumb, SizeFollowsTheCanvasAspect)
{
    const struct
    {
        // The longer side becomes 40 and the other follows, cut to a whole number but at least 1:
        // 3 x 2 gives 40 * 2 / 3 = 26, while 1000 x 10 would give 0 and becomes 1.
        int W, H, tw, th;
    } rgCases[] = {{1000, 10, 40, 1}, {10, 1000, 1, 40}, {100, 50, 40, 20}, {50, 100, 20, 40},
                   {64, 64, 40, 40},  {3, 2, 40, 26},    {1, 1, 40, 40},    {5000, 1, 40, 1}};
    // One 4 x 4 layer serves each case, even the 1 x 1 canvas, because the size comes from the
    // canvas and not from the layer.
    const auto pLayer = MakeLayer(TestImages::Flat16(4, 4, Grey16(0)), CPointI(0, 0));
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        CHalvicImage8 thumb;
        ASSERT_TRUE(CSLayerList::MakeThumb(*pLayer, CSizeI(c.W, c.H), &thumb));
        EXPECT_EQ(static_cast<uint32_t>(c.tw), thumb.m_nWidth);
        EXPECT_EQ(static_cast<uint32_t>(c.th), thumb.m_nHeight);
    }
    CHalvicImage8 thumb;
    EXPECT_FALSE(CSLayerList::MakeThumb(*pLayer, CSizeI(0, 10), &thumb)) << "an empty canvas";
}

TEST(LayerThumb, TransparencyShowsTheFivePixelChecker)
{
    const auto pLayer = MakeLayer(TestImages::Flat16(40, 40, CPixel16(0, 0, 0, 0)), CPointI(0, 0));
    CHalvicImage8 thumb;
    ASSERT_TRUE(CSLayerList::MakeThumb(*pLayer, CSizeI(40, 40), &thumb));
    const CPixel8 dark = Display(Grey16(30000)), light = Display(Grey16(60000));
    // Column 7, row 12 lies in square 1 + 2 = 3, which is odd and so light; the top left square is
    // dark.
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            ASSERT_TRUE(Same(((i / 5 + j / 5) & 1) ? light : dark, thumb.GetPixel(j, i))) << j << "," << i;
}

TEST(LayerThumb, OpaqueColourAndAveragesOfFourPixels)
{
    // An opaque red layer gives red.
    CHalvicImage8 thumb;
    const CPixel16 red(65535, 0, 0, 65535);
    ASSERT_TRUE(CSLayerList::MakeThumb(*MakeLayer(TestImages::Flat16(80, 80, red), CPointI(0, 0)), CSizeI(80, 80),
                                       &thumb));
    EXPECT_TRUE(Same(Display(red), thumb.GetPixel(7, 9)));
    // The expected value went through the same conversion, which would hide exchanged channels;
    // these plain limits pin red as red.
    EXPECT_GT(thumb.GetPixel(7, 9).r, 200);
    EXPECT_LT(thumb.GetPixel(7, 9).g, 50);

    // A 1-pixel black and white checker at half size: each thumbnail pixel averages two of each, (2 * 65535) / 4.
    ASSERT_TRUE(CSLayerList::MakeThumb(
        *MakeLayer(TestImages::Checker16(80, 80, 1, Grey16(0), Grey16(65535)), CPointI(0, 0)), CSizeI(80, 80),
        &thumb));
    EXPECT_TRUE(Same(Display(Grey16(32767)), thumb.GetPixel(11, 3)));

    // Half alpha over the dark square: (128 * 0 + 128 * 30000) >> 8 = 15000.
    ASSERT_TRUE(CSLayerList::MakeThumb(*MakeLayer(TestImages::Flat16(40, 40, CPixel16(0, 0, 0, 32768)), CPointI(0, 0)),
                                       CSizeI(40, 40), &thumb));
    EXPECT_TRUE(Same(Display(Grey16(15000)), thumb.GetPixel(0, 0)));
}

TEST(LayerThumb, OnlyThePartOnTheCanvasIsShown)
{
    const CPixel16 red(65535, 0, 0, 65535);
    const CPixel8 dark = Display(Grey16(30000)), light = Display(Grey16(60000)), shown = Display(red);
    auto checker = [&](int j, int i) { return ((i / 5 + j / 5) & 1) ? light : dark; };
    const struct
    {
        const char* pszWhat;
        CPointI ptOffset;
        int nFirstRed; // first thumbnail column that shows the layer; 40: none
    } rgCases[] = {
        // The column before the layer's first one still reaches it with its right-hand samples.
        {"right half off the canvas", CPointI(30, 0), 29},
        {"left part off the canvas", CPointI(-10, 0), 0},
        {"wholly right of the canvas", CPointI(50, 0), 40},
        {"wholly above the canvas", CPointI(0, -60), 40},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CHalvicImage8 thumb;
        // A 20 x 40 layer on a 40 x 40 canvas: one thumbnail pixel a canvas pixel.
        ASSERT_TRUE(CSLayerList::MakeThumb(*MakeLayer(TestImages::Flat16(20, 40, red), c.ptOffset), CSizeI(40, 40),
                                           &thumb));
        // An offset of -10 puts the layer's 20 columns at -10..9, so the last red one is 9. The
        // other layers run past the right edge or miss the canvas, and 39 sets no limit.
        const int nLastRed = c.ptOffset.x < 0 ? c.ptOffset.x + 20 - 1 : 39;
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j)
            {
                const bool bRed = j >= c.nFirstRed && j <= nLastRed;
                // Column 29 of the first case must be full red and not a mix: the samples that
                // miss the layer do not thin its colour.
                ASSERT_TRUE(Same(bRed ? shown : checker(j, i), thumb.GetPixel(j, i))) << j << "," << i;
            }
    }
}
} // namespace
