// The re-matte brush on a matting page: MattePixel against background colours alone on a table of hand-computed
// cases and, on seeded colours, against a colour-line distance written here by vector projection; the blend with the
// stroke-start alpha by the paint; painting only the last segment's box equal to re-matting the whole stroke after
// every segment; the first entry, picking with the "similarcolor" refusal and the silent seventh colour, the swatches
// (removal moving the later colours up, the dialog on an empty one and its cancel), the right-click reset, the keys,
// the mode items and the cursors; and the band solve at the stroke's end: confined to 10 pixels of the stroke, run
// also when only object colours are listed, the brushed alpha kept on a cancel, and undo and redo.
#include "Src/Mask/Tools/MaskReMatte.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Algorithm/Matting/PixelMask/PixelDistance.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Dialogs/General/ColorPickerTestKit.h"
#include "Tests/Mask/Tools/RetouchTestSupport.h"

using namespace RetouchTest;
using ReMatte = CMaskReMatte;
using TestBoxes::ShownTexts;

namespace
{
// A 16-bit working colour from 8-bit sRGB levels (the distance works on those levels).
CPixel16 S8(int r, int g, int b, uint16_t a = 65535)
{
    return CPixel16(g_sRGB[r], g_sRGB[g], g_sRGB[b], a);
}

// The matting distance's space, written out: luma halved, two chroma axes, on 8-bit sRGB levels.
struct VEC
{
    double y, u, v;
};
VEC ToSpace(const CPixel16& p)
{
    const double r = g_sRGBTab[p.r], g = g_sRGBTab[p.g], b = g_sRGBTab[p.b];
    return {(0.2126 * r + 0.7152 * g + 0.0722 * b) / 2, 0.33 * r - 0.5 * g + 0.17 * b, 0.12 * r + 0.38 * g - 0.5 * b};
}
VEC Sub(VEC a, VEC b)
{
    return {a.y - b.y, a.u - b.u, a.v - b.v};
}
double Dot(VEC a, VEC b)
{
    return a.y * b.y + a.u * b.u + a.v * b.v;
}
double Ramp(double d)
{
    return d < 3 ? 0 : d < 12 ? (d - 3) / 9 : 1;
}
// The estimate of one pair by projection: the distance of P from the line through the two colours is the length of
// P - B1 less its projection on B2 - B1.
double PairByProjection(const CPixel16& P, const CPixel16& B1, const CPixel16& B2)
{
    const VEC p = Sub(ToSpace(P), ToSpace(B1)), l = Sub(ToSpace(B2), ToSpace(B1));
    if (std::sqrt(Dot(p, p)) < 1 || std::sqrt(Dot(Sub(ToSpace(P), ToSpace(B2)), Sub(ToSpace(P), ToSpace(B2)))) < 1)
        return 0;
    const double ll = Dot(l, l);
    if (ll == 0)
        return 1;
    const double t = Dot(p, l) / ll;
    const VEC off = {p.y - t * l.y, p.u - t * l.u, p.v - t * l.v};
    return Ramp(std::sqrt(Dot(off, off)));
}

class ReMatteToolTest : public CRetouchStage
{
protected:
    CMaskReMatte& Tool() { return ToolPage().GetReMatte(); }
    // A photo of columns of 8-bit colours, one colour every 10 columns.
    void OpenColumns(const std::vector<CPixel16>& rgColours)
    {
        auto pPhoto = TestImages::Flat16(uint32_t(rgColours.size()) * 10, 40, CPixel16(0, 0, 0));
        for (int y = 0; y < 40; ++y)
            for (size_t i = 0; i < rgColours.size() * 10; ++i)
                *pPhoto->GetBuffer(int(i), y) = rgColours[i / 10];
        OpenOn(std::move(pPhoto));
    }
    CMaskReMatte& Enter()
    {
        Choose(Tool());
        return Tool();
    }
    // Opens a w x h photo of the colours fnColour gives, with a rough working alpha, and enters the tool.
    CMaskReMatte& EnterOnRamps(int w, int h, const std::function<CPixel16(int x, int y)>& fnColour)
    {
        auto pPhoto = TestImages::Flat16(uint32_t(w), uint32_t(h), CPixel16(0, 0, 0));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                *pPhoto->GetBuffer(x, y) = fnColour(x, y);
        OpenOn(std::move(pPhoto));
        CMaskReMatte& tool = Enter();
        for (uint32_t i = 0; i < Doc().m_imgWork.m_nTotalPixel; ++i)
            Doc().m_imgWork.m_pBits[i].a = uint16_t((i * 7919) % 65536);
        return tool;
    }
    // A press over a document point, as the view hands it over.
    void Press(bool bLeft, wxPoint ptDoc)
    {
        wxMouseEvent evt(bLeft ? wxEVT_LEFT_DOWN : wxEVT_RIGHT_DOWN);
        Tool().OnButtonDown(bLeft, Tool().LogicToScreen(ptDoc), evt);
    }
    // Picks the colour of column block i.
    void PickColumn(size_t i) { Press(/*bLeft=*/true, wxPoint(int(i) * 10 + 5, 20)); }
    bool ItemEnabled(uint32_t nID) { return Tool().m_Panel.GetItem(nID)->bEnabled; }
    bool ItemChecked(uint32_t nID) { return Tool().m_Panel.GetItem(nID)->bChecked; }
    // The re-matte as written: every painted pixel of the whole image, from its alpha in literal, into literal.
    void ReMatteLiterally(CHalvicImage16& literal, const CHalvicImage16& start)
    {
        CMaskReMatte& tool = Tool();
        for (int y = 0; y < int(literal.m_nHeight); ++y)
            for (int x = 0; x < int(literal.m_nWidth); ++x)
            {
                const uint32_t m = tool.m_PaintMask.Get(x, y);
                if (m == 0)
                    continue;
                CPixel16 P = Doc().m_imgSource.GetPixel(x, y);
                P.a = literal.GetPixel(x, y).a;
                const uint32_t a =
                    ReMatte::MattePixel(P, tool.m_rgBackColors.data(), int(tool.m_rgBackColors.size())).a;
                literal.GetBuffer(x, y)->a = uint16_t((a * m + start.GetPixel(x, y).a * (255 - m)) / 255);
            }
    }
    // Paints a stroke along rgPath from the working image as it stands; after every segment the working image must
    // equal the re-matte as written, and at the end differ from the start.
    void PaintMatchingTheReMatteAsWritten(const std::vector<wxPoint>& rgPath)
    {
        CMaskReMatte& tool = Tool();
        const auto pStart = Snapshot();
        CHalvicImage16 literal;
        ASSERT_TRUE(literal.DuplicateFrom(pStart.get()));
        tool.StartPaint();
        wxPoint last = rgPath[0];
        for (const wxPoint& p : rgPath)
        {
            tool.UpdateMask(last, p, /*bDrag=*/true);
            last = p;
            ReMatteLiterally(literal, *pStart);
            ASSERT_TRUE(TestImages::ImagesNear(literal, Doc().m_imgWork, 0)) << "after the segment to " << p.x << ","
                                                                             << p.y;
        }
        EXPECT_FALSE(TestImages::ImagesNear(*pStart, Doc().m_imgWork, 0));
    }
    // Ends the stroke in progress with its band solve failing, so the alpha stays as brushed.
    void EndWithoutSolve(CMaskReMatte& tool)
    {
        m_h.ExpectModal(CModalScript().Do("fail the solve", [&](CSpriteHarness&, CPopupSprite&) {
            m_worker.Finish(false);
        }));
        tool.EndPaint();
    }
};

// ==================================================================== MattePixel

TEST_F(ReMatteToolTest, MattePixelAgainstBackgroundColoursAloneByHandComputedCases)
{
    // B2 - B1 has almost no luma: the grey shifts below lie across the pair's line.
    const CPixel16 B1 = S8(100, 120, 140), B2 = S8(140, 110, 120);
    // Grey shifts move the luma alone: 2k levels of grey are k away.
    struct CASE
    {
        const char* pszWhat;
        CPixel16 P;
        std::vector<CPixel16> rgBack;
        int nMin, nMax; // expected alpha range
    } rgCases[] = {
        {"a picked colour", S8(100, 120, 140, 50000), {B1, B2}, 0, 0},
        {"7.5 from one colour, farther from the other", S8(115, 135, 155, 65535), {B1}, 32700, 32767},
        {"7.5 from one colour and from the pair's line", S8(115, 135, 155, 65535), {B1, B2}, 32700, 32767},
        {"20 from each colour and the line: alpha kept", S8(140, 160, 180, 30000), {B1, B2}, 30000, 30000},
        {"on the line between two far colours", S8(120, 115, 130, 65535), {B1, B2}, 0, 0},
        {"a pair of equal colours changes nothing", S8(140, 160, 180, 30000), {B1, B1}, 30000, 30000},
        {"an estimate above 0.95: alpha kept exactly", S8(102, 122, 120, 65535), {B1}, 65535, 65535},
        {"alpha below every estimate is kept as it is", S8(140, 160, 180, 12345), {B1}, 12345, 12345},
        {"no colour at all", S8(100, 120, 140, 777), {}, 777, 777},
    };
    // The preconditions the cases rest on.
    ASSERT_NEAR(7.5, PixelDistance(S8(115, 135, 155), B1), 1e-9);
    const double dHigh = (PixelDistance(S8(102, 122, 120), B1) - 3) / 9;
    ASSERT_GT(dHigh, 0.95);
    ASSERT_LT(dHigh, 1.0);
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        const CPixel16 r = ReMatte::MattePixel(c.P, c.rgBack.data(), int(c.rgBack.size()));
        EXPECT_GE(r.a, c.nMin);
        EXPECT_LE(r.a, c.nMax);
        EXPECT_EQ(c.P.r, r.r);
        EXPECT_EQ(c.P.g, r.g);
        EXPECT_EQ(c.P.b, r.b);
    }
}

TEST_F(ReMatteToolTest, TheColourLineEstimateMatchesAProjectionOnSeededColours)
{
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> level(0, 255), near(-12, 12);
    int nRamped = 0;
    for (int n = 0; n < 4000; ++n)
    {
        const CPixel16 B1 = S8(level(rng), level(rng), level(rng));
        const CPixel16 B2 = S8(level(rng), level(rng), level(rng));
        // P near a point of the segment, so many cases fall on the ramp.
        const double t = std::uniform_real_distribution<double>(-0.2, 1.2)(rng);
        auto Mix = [&](uint16_t a, uint16_t b) {
            return std::clamp(int(std::lround(g_sRGBTab[a] + t * (g_sRGBTab[b] - g_sRGBTab[a]))) + near(rng), 0, 255);
        };
        const CPixel16 P = S8(Mix(B1.r, B2.r), Mix(B1.g, B2.g), Mix(B1.b, B2.b));
        const CPixel16 rgBack[] = {B1, B2};
        const double dRef = std::min({Ramp(std::sqrt(Dot(Sub(ToSpace(P), ToSpace(B1)), Sub(ToSpace(P), ToSpace(B1))))),
                                      Ramp(std::sqrt(Dot(Sub(ToSpace(P), ToSpace(B2)), Sub(ToSpace(P), ToSpace(B2))))),
                                      PairByProjection(P, B1, B2)});
        const int nExpected = dRef > 0.95 ? 65535 : int(dRef * 65535);
        const int nGot = ReMatte::MattePixel(P, rgBack, 2).a;
        nRamped += nExpected > 0 && nExpected < 65535;
        // The law of cosines and the projection round apart by far less than one level of 65535; a case within
        // that of 0.95 may fall either side.
        if (std::abs(dRef - 0.95) < 1e-9)
            continue;
        ASSERT_LE(std::abs(nGot - nExpected), 1) << "case " << n << " reference " << dRef;
    }
    EXPECT_GT(nRamped, 500) << "the cases exercise the ramp";
}

// ==================================================================== painting

TEST_F(ReMatteToolTest, ThePaintBlendsWithTheStrokeStartAlpha)
{
    const CPixel16 B = S8(100, 120, 140);
    OpenColumns({B, S8(200, 60, 40)});
    CMaskReMatte& tool = Enter();
    tool.m_rgBackColors = {B};
    tool.m_nMatteMode = ReMatte::MODE_BRUSH;
    const struct
    {
        int x;
        uint16_t nStart;
        uint8_t m;
        uint16_t nAlpha; // expected
    } rgCases[] = {
        {2, 50000, 255, 0},                          // the picked colour under full paint
        {3, 50000, 128, 50000 * 127 / 255},          // (0 x 128 + 50000 x 127) / 255
        {4, 50000, 0, 50000},                        // not painted
        {15, 40000, 128, 40000},                     // far from the colour: (40000 x 128 + 40000 x 127) / 255
    };
    for (const auto& c : rgCases)
        Doc().m_imgWork.GetBuffer(c.x, 5)->a = c.nStart;
    tool.StartPaint();
    for (const auto& c : rgCases)
        tool.m_PaintMask.Set(c.x, 5, c.m);
    tool.m_rcSegment = tool.m_rcChanged = CRectI(0, 5, 20, 1);
    tool.OnUpdateImage();
    for (const auto& c : rgCases)
        EXPECT_EQ(c.nAlpha, Doc().m_imgWork.GetPixel(c.x, 5).a) << "x " << c.x;
    EXPECT_TRUE(Doc().m_bContentChanged);
    EndWithoutSolve(tool);
}

TEST_F(ReMatteToolTest, PaintingTheLastSegmentsBoxEqualsReMattingTheWholeStrokeAfterEverySegment)
{
    // A photo of soft colour ramps, rough alpha, three background colours (three pairs) and a soft, faint brush, so
    // that pixels are painted again by later segments with other strengths.
    CMaskReMatte& tool = EnterOnRamps(120, 90, [](int x, int y) { return S8(60 + x, 100 + y / 2, 180 - x / 2); });
    tool.m_rgBackColors = {S8(100, 120, 160), S8(130, 135, 150), S8(90, 110, 170)};
    tool.m_nMatteMode = ReMatte::MODE_BRUSH;
    SetBrush(tool, /*nSize=*/24, /*nSoftness=*/80, /*nOpacity=*/60);
    PaintMatchingTheReMatteAsWritten({{20, 20}, {60, 40}, {30, 50}, {70, 30}, {90, 70}, {40, 30}});
    EndWithoutSolve(tool);
}

TEST_F(ReMatteToolTest, SegmentsReMattedInStripsOnTheHelperPoolEqualTheReMatteAsWritten)
{
    // Six background colours (fifteen pairs) and a large brush: each segment's box is enough work to be split into
    // row strips, run on a pool of eight helpers.
    CMaskReMatte& tool = EnterOnRamps(200, 150, [](int x, int y) { return S8(40 + x, 100 + y / 2, 220 - x); });
    for (int i = 0; i < 6; ++i)
        tool.m_rgBackColors.push_back(S8(60 + 20 * i, 120 + 5 * i, 200 - 25 * i));
    tool.m_nMatteMode = ReMatte::MODE_BRUSH;
    SetBrush(tool, /*nSize=*/70, /*nSoftness=*/80, /*nOpacity=*/60);
    {
        CTestAlgorithmWorker pool(8);
        ASSERT_TRUE(pool.Started());
        PaintMatchingTheReMatteAsWritten({{30, 30}, {150, 60}, {60, 110}, {170, 120}, {100, 40}});
    }
    EndWithoutSolve(tool);
}

// ==================================================================== the interface

TEST_F(ReMatteToolTest, TheFirstEntryPicksBackgroundColoursWithThePhotoShownAndBrushingDisabled)
{
    OpenColumns({S8(100, 120, 140)});
    CMaskReMatte& tool = Enter();
    EXPECT_EQ(ReMatte::MODE_PICK_BACK, tool.m_nMatteMode);
    EXPECT_EQ(256, m_page.GetView().GetOrgOpacity()) << "the photo is shown while picking";
    EXPECT_FALSE(ItemEnabled(ReMatte::ITEM_REMATTE));
    EXPECT_TRUE(ItemChecked(ReMatte::ITEM_PICK_BACK));
    EXPECT_FALSE(ItemChecked(ReMatte::ITEM_PICK_FORE));
    EXPECT_FALSE(tool.m_bShowPreview);
    EXPECT_EQ(TOOL_CURSOR_PEN_BACK, tool.GetCursorType());
    // The bar: the brush item, the three mode items, twelve swatches (empty: a checkerboard) and the reset item.
    CPanelSprite& bar = tool.m_Panel;
    ASSERT_EQ(17, bar.GetItemCount());
    ExpectBarItems(bar, {
                            {30011, wxRect(120, 2, 100, 36), 2, "rematte", "rematpaint"},
                            {30012, wxRect(220, 2, 37, 18), 2, "maskmattefore", "rematsetfore"},
                            {30013, wxRect(220, 20, 37, 18), 2, "maskmattebk", "rematsetbk"},
                            {30030, wxRect(277, 2, 18, 18), 1, nullptr, "maskmattecolortip"},
                            {30055, wxRect(367, 20, 18, 18), 1, nullptr, "maskmattecolortip"},
                            {30002, wxRect(385, 2, 100, 36), 1, "rematreset", nullptr},
                        });
    EXPECT_EQ(11u, bar.GetItem(30012)->imgIcon.m_nWidth) << "the picker, scaled";
    const CHalvicImage8& empty = bar.GetItem(30050)->imgIcon;
    ASSERT_EQ(16u, empty.m_nWidth);
    EXPECT_EQ(CPixel8(144, 144, 144, 255), empty.GetPixel(0, 0));
    EXPECT_EQ(CPixel8(224, 224, 224, 255), empty.GetPixel(4, 0));
    EXPECT_EQ(CPixel8(144, 144, 144, 255), empty.GetPixel(5, 5));
    EXPECT_EQ(CPixel8(224, 224, 224, 255), empty.GetPixel(3, 15));
    // Leaving the tool hides the photo again.
    m_page.SelectTool(nullptr);
    EXPECT_EQ(0, m_page.GetView().GetOrgOpacity());
}

TEST_F(ReMatteToolTest, PickingRefusesAColourCloseToAListedOneAndASeventhSilently)
{
    const CPixel16 F = S8(100, 120, 140);
    const CPixel16 NEAR = S8(107, 122, 136);  // 3.88 from F
    const CPixel16 APART = S8(109, 129, 149); // 4.5 from F
    ASSERT_LT(PixelDistance(NEAR, F), 4.0);
    ASSERT_GT(PixelDistance(NEAR, F), 3.8);
    ASSERT_NEAR(4.5, PixelDistance(APART, F), 1e-9);
    std::vector<CPixel16> rgColumns = {F, NEAR, APART};
    for (int i = 0; i < 6; ++i)
        rgColumns.push_back(S8(20 + 30 * i, 200 - 25 * i, 60 + 20 * i));
    OpenColumns(rgColumns);
    CMaskReMatte& tool = Enter();
    tool.m_nMatteMode = ReMatte::MODE_PICK_FORE;
    PickColumn(0);
    ASSERT_EQ(std::vector<CPixel16>{F}, tool.m_rgForeColors) << "the photo's colour with its alpha";
    tool.m_nMatteMode = ReMatte::MODE_PICK_BACK;
    PickColumn(1);
    EXPECT_TRUE(tool.m_rgBackColors.empty());
    ASSERT_EQ(1u, ShownTexts().size());
    EXPECT_EQ(Str("similarcolor"), ShownTexts()[0]);
    PickColumn(2);
    EXPECT_EQ(std::vector<CPixel16>{APART}, tool.m_rgBackColors);
    for (size_t i = 3; i < 8; ++i)
        PickColumn(i);
    ASSERT_EQ(6u, tool.m_rgBackColors.size());
    EXPECT_EQ(TOOL_CURSOR_NO_ENTRY, tool.GetCursorType()) << "the list is full";
    PickColumn(8);
    EXPECT_EQ(6u, tool.m_rgBackColors.size());
    EXPECT_EQ(1u, ShownTexts().size()) << "a seventh colour is refused without a message";
    EXPECT_TRUE(ItemEnabled(ReMatte::ITEM_REMATTE)) << "a background colour allows brushing";
    // A press off the photo picks nothing.
    tool.m_rgBackColors.pop_back();
    Press(/*bLeft=*/true, wxPoint(-5, 20));
    EXPECT_EQ(5u, tool.m_rgBackColors.size());
}

TEST_F(ReMatteToolTest, SwatchClicksRemoveAColourOrOpenTheDialogWhoseCancelAddsNothing)
{
    OpenColumns({S8(100, 120, 140)});
    CMaskReMatte& tool = Enter();
    const CPixel16 C0 = S8(10, 20, 30), C1 = S8(200, 20, 30), C2 = S8(10, 200, 30);
    tool.m_rgBackColors = {C0, C1, C2};
    tool.UpdateInterface();
    // A filled swatch: the colour as the screen shows it, inside a grey frame.
    const auto Shown = [](const CPixel16& c) {
        CPixel8 px;
        CColorSpace::PixelToSRGB8(&c, &px, 1);
        px.a = 255;
        return px;
    };
    const CHalvicImage8& filled = tool.m_Panel.GetItem(30051)->imgIcon;
    EXPECT_EQ(CPixel8(128, 128, 128, 255), filled.GetPixel(0, 0));
    EXPECT_EQ(Shown(C1), filled.GetPixel(1, 1));
    EXPECT_EQ(Shown(C1), filled.GetPixel(14, 14));
    EXPECT_EQ(CPixel8(128, 128, 128, 255), filled.GetPixel(15, 8));

    ClickBarItem(tool, 30051);
    EXPECT_EQ((std::vector<CPixel16>{C0, C2}), tool.m_rgBackColors) << "the later colours move up";
    EXPECT_EQ(Shown(C2), tool.m_Panel.GetItem(30051)->imgIcon.GetPixel(5, 5));
    EXPECT_EQ(CPixel8(144, 144, 144, 255), tool.m_Panel.GetItem(30052)->imgIcon.GetPixel(0, 0)) << "now empty";
    {
        ScopedColorPicker picker(CPixel16(1000, 2000, 3000, 0)); // alpha 0: the dialog was cancelled
        ClickBarItem(tool, 30054);
        EXPECT_EQ(1, ScopedColorPicker::s_nCalls);
        EXPECT_EQ(CPixel16(0, 0, 0, 65535), ScopedColorPicker::s_lastInitial) << "the dialog opens on black";
        EXPECT_EQ(2u, tool.m_rgBackColors.size());
    }
    {
        const CPixel16 chosen(1000, 2000, 3000, 65535);
        ScopedColorPicker picker(chosen);
        ClickBarItem(tool, 30034);
        EXPECT_EQ(std::vector<CPixel16>{chosen}, tool.m_rgForeColors) << "an empty slot appends to its list";
    }
    // Removing every background colour disables brushing at once.
    ClickBarItem(tool, 30050);
    ClickBarItem(tool, 30050);
    EXPECT_TRUE(tool.m_rgBackColors.empty());
    EXPECT_FALSE(ItemEnabled(ReMatte::ITEM_REMATTE));
}

TEST_F(ReMatteToolTest, KeysModeItemsTheResetAndARightClickWhileIdle)
{
    OpenColumns({S8(100, 120, 140), S8(30, 200, 90)});
    CMaskReMatte& tool = Enter();
    const struct
    {
        const char* pszWhat;
        std::function<void()> fnDo;
        int nMode, nCursor;
    } rgSteps[] = {
        {"M without a background colour", [&] { tool.OnChar('M'); }, ReMatte::MODE_PICK_BACK, TOOL_CURSOR_PEN_BACK},
        {"F", [&] { tool.OnChar('F'); }, ReMatte::MODE_PICK_FORE, TOOL_CURSOR_PEN_FORE},
        {"pick an object colour", [&] { PickColumn(0); }, ReMatte::MODE_PICK_FORE, TOOL_CURSOR_PEN_FORE},
        {"m still refused", [&] { tool.OnChar('m'); }, ReMatte::MODE_PICK_FORE, TOOL_CURSOR_PEN_FORE},
        {"b", [&] { tool.OnChar('b'); }, ReMatte::MODE_PICK_BACK, TOOL_CURSOR_PEN_BACK},
        {"pick a background colour", [&] { PickColumn(1); }, ReMatte::MODE_PICK_BACK, TOOL_CURSOR_PEN_BACK},
        {"m", [&] { tool.OnChar('m'); }, ReMatte::MODE_BRUSH, TOOL_CURSOR_CROSS},
        {"item 30012", [&] { ClickBarItem(tool, 30012); }, ReMatte::MODE_PICK_FORE, TOOL_CURSOR_PEN_FORE},
        {"item 30011", [&] { ClickBarItem(tool, 30011); }, ReMatte::MODE_BRUSH, TOOL_CURSOR_CROSS},
        {"item 30013", [&] { ClickBarItem(tool, 30013); }, ReMatte::MODE_PICK_BACK, TOOL_CURSOR_PEN_BACK},
        {"f", [&] { tool.OnChar('f'); }, ReMatte::MODE_PICK_FORE, TOOL_CURSOR_PEN_FORE},
        {"a right click resets", [&] { Press(/*bLeft=*/false, wxPoint(5, 5)); }, ReMatte::MODE_PICK_BACK,
         TOOL_CURSOR_PEN_BACK},
    };
    for (const auto& step : rgSteps)
    {
        SCOPED_TRACE(step.pszWhat);
        step.fnDo();
        EXPECT_EQ(step.nMode, tool.m_nMatteMode);
        EXPECT_EQ(step.nCursor, tool.GetCursorType());
        EXPECT_EQ(step.nMode == ReMatte::MODE_BRUSH, tool.m_bShowPreview);
        EXPECT_EQ(step.nMode == ReMatte::MODE_BRUSH ? 0 : 256, m_page.GetView().GetOrgOpacity());
        EXPECT_EQ(step.nMode == ReMatte::MODE_BRUSH, ItemChecked(ReMatte::ITEM_REMATTE));
        EXPECT_EQ(step.nMode == ReMatte::MODE_PICK_FORE, ItemChecked(ReMatte::ITEM_PICK_FORE));
        EXPECT_EQ(step.nMode == ReMatte::MODE_PICK_BACK, ItemChecked(ReMatte::ITEM_PICK_BACK));
    }
    EXPECT_TRUE(tool.m_rgForeColors.empty());
    EXPECT_TRUE(tool.m_rgBackColors.empty());
    // The reset item does the same; the lists then stay as the tool is left and entered again.
    PickColumn(1);
    ClickBarItem(tool, 30002);
    EXPECT_TRUE(tool.m_rgBackColors.empty());
    PickColumn(1);
    m_page.SelectTool(nullptr);
    Enter();
    EXPECT_EQ(1u, tool.m_rgBackColors.size());
    EXPECT_EQ(ReMatte::MODE_BRUSH, tool.m_nMatteMode) << "colours listed: the entry brushes";
}

// ==================================================================== the band solve

class ReMatteBandTest : public ReMatteToolTest
{
protected:
    static constexpr uint32_t W = 140, H = 100;
    // The flat backdrop of the composite.
    const CPixel16 BACKDROP{6000, 40000, 12000};

    CMaskReMatte& Prepare()
    {
        OpenFlatComposite(W, H);
        RoughAlpha();
        CMaskReMatte& tool = Enter();
        tool.m_rgBackColors = {BACKDROP};
        tool.m_nMatteMode = ReMatte::MODE_BRUSH;
        SetBrush(tool, /*nSize=*/10, /*nSoftness=*/30, /*nOpacity=*/100);
        return tool;
    }
};

TEST_F(ReMatteBandTest, TheSolveAtTheStrokesEndChangesAlphaOnlyWithin10PixelsOfTheStroke)
{
    CMaskReMatte& tool = Prepare();
    std::unique_ptr<CHalvicImage16> pBrushed;
    m_h.ExpectModal(CModalScript().Do("solve the band", [&](CSpriteHarness&, CPopupSprite&) {
        pBrushed = Snapshot();
        ASSERT_EQ(1u, m_worker.Jobs().size());
        EXPECT_TRUE(m_worker.RunToEnd());
    }));
    Stroke(tool, {{15, 15}, {70, 50}, {125, 85}});
    ASSERT_TRUE(pBrushed);
    const std::vector<uint8_t> band = BandOf(tool.m_PaintMask);
    BAND_COUNTS counts;
    CountBandChanges(*pBrushed, Doc().m_imgWork, band, &counts);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(counts.nOutside, 5000);
    EXPECT_GT(counts.nChanged, 100);
}

TEST_F(ReMatteBandTest, WithObjectColoursOnlyPaintingChangesNothingYetTheSolveRuns)
{
    CMaskReMatte& tool = Prepare();
    tool.m_rgForeColors = {CPixel16(52000, 20000, 9000, 65535)};
    tool.m_rgBackColors.clear();
    const auto pStart = Snapshot();
    bool bSolved = false;
    m_h.ExpectModal(CModalScript().Do("solve the band", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_TRUE(TestImages::ImagesNear(*pStart, Doc().m_imgWork, 0)) << "the brush itself changed nothing";
        bSolved = m_worker.RunToEnd();
    }));
    const int nSteps = m_page.GetHistory().GetTotalStep();
    Stroke(tool, {{20, 20}, {100, 70}});
    EXPECT_TRUE(bSolved);
    EXPECT_FALSE(TestImages::ImagesNear(*pStart, Doc().m_imgWork, 0)) << "the solve re-matted the band";
    EXPECT_EQ(nSteps + 1, m_page.GetHistory().GetTotalStep());
}

TEST_F(ReMatteBandTest, ACancelledSolveKeepsTheBrushedAlphaAndTheStep)
{
    CMaskReMatte& tool = Prepare();
    std::unique_ptr<CHalvicImage16> pBrushed;
    CRectI rcStroke;
    m_h.ExpectModal(CModalScript().Do("close the box", [&](CSpriteHarness& h, CPopupSprite& box) {
        pBrushed = Snapshot();
        rcStroke = tool.m_rcChanged;
        h.Click(static_cast<CDialogSprite&>(box).GetCloseButton());
    }));
    const int nSteps = m_page.GetHistory().GetTotalStep();
    Stroke(tool, {{20, 20}, {60, 50}});
    ASSERT_TRUE(pBrushed);
    EXPECT_TRUE(TestImages::ImagesNear(*pBrushed, Doc().m_imgWork, 0));
    EXPECT_EQ(nSteps + 1, m_page.GetHistory().GetTotalStep());
    EXPECT_EQ(rcStroke, tool.m_rcChanged) << "nothing solved: the step covers the stroke alone";
    EXPECT_FALSE(m_worker.IsBusy());
}

TEST_F(ReMatteBandTest, UndoThenRedoOfAStrokeGivesBackTheBandToo)
{
    CMaskReMatte& tool = Prepare();
    RecordWorkingImage();
    const auto pBefore = Snapshot();
    CRectI rcStroke;
    m_h.ExpectModal(CModalScript().Do("solve the band", [&](CSpriteHarness&, CPopupSprite&) {
        rcStroke = tool.m_rcChanged;
        EXPECT_TRUE(m_worker.RunToEnd());
    }));
    Stroke(tool, {{30, 30}, {90, 60}});
    const auto pAfter = Snapshot();
    EXPECT_EQ(MaskBandSolve::BandRect(rcStroke, W, H), tool.m_rcChanged);
    int nBeyond = 0;
    for (int y = 0; y < int(H); ++y)
        for (int x = 0; x < int(W); ++x)
            if ((x < rcStroke.x || x >= rcStroke.Right() || y < rcStroke.y || y >= rcStroke.Bottom()) &&
                std::abs(pAfter->GetPixel(x, y).a - pBefore->GetPixel(x, y).a) > 2000)
                ++nBeyond;
    ASSERT_GT(nBeyond, 0) << "the solve reached beyond the stroke's rectangle";
    constexpr int QUANTUM = 257; // the undo file keeps 8 bits a component
    m_page.Undo();
    EXPECT_LE(MaxAlphaError(*pBefore, Doc().m_imgWork), QUANTUM) << "undo: as before the stroke";
    m_page.Redo();
    EXPECT_LE(MaxAlphaError(*pAfter, Doc().m_imgWork), QUANTUM) << "redo: as after the stroke, band included";
}
} // namespace
