// The paint tool base on the real editor page, through a probe tool that counts what the base calls: the largest
// brush and the size keys, the brush settings read back clamped, the stroke mask of both ways against brute-force
// references on seeded strokes, the pointer rules of a stroke, the outline on the overlay, entering a hidden layer,
// the per-stroke steps and the collapse on leaving, and a layer deleted under the tool.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Brush/BrushCapsule.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Src/Trevix/Edit/Panels/LayerPage.h"
#include "Src/Trevix/Tools/Paint/PaintTool.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Mask/Tools/BrushTestSupport.h"
#include "Tests/Common/OverlayRenderThread.h"
#include "Tests/Trevix/Tools/Paint/PaintToolFixture.h"

namespace
{
// Checks the behaviour that brush tools inherit from CPaintTool, using a probe that counts calls
// and leaves the layer's pixels alone. Tests either send input through the window or call the
// tool's handlers and UpdateMask directly, then compare the stroke mask, the dirty rectangles, the
// overlay or the undo steps. A stroke runs from StartPaint through UpdateMask, which calls
// OnUpdateImage when asked, to EndPaint; entering loads the brush settings, and leaving stores
// them and collapses the steps. Two mask methods exist, chosen by the width of the brush mask, and
// each is compared with a slow reference that walks the canvas.
constexpr int W = 120;
constexpr int H = 80;

// A brush tool that paints nothing itself: it counts the base's calls and records its stroke like the brush tools.
class CProbePaintTool : public CPaintTool
{
public:
    // The name becomes the suffix of the stored keys, as in PaintSize_Probe, so it has to be set
    // before the tool is first entered.
    CProbePaintTool() { sscpy(m_szSettingName, SETTING_NAME_CHARS, L"Probe"); }
    void OnUpdateImage() override { ++nUpdates; }
    // Recording here gives each finished stroke its own step; without it there would be nothing to
    // collapse on leaving.
    void OnPaintEnd() override
    {
        ++nEnds;
        RecordStroke(L"probe");
    }
    // Reached when the tool is left after painting; its step replaces the separate stroke steps of
    // that use.
    void OnSaveHistory() override { RecordCollapsed(L"probe use"); }

    int nUpdates = 0;
    int nEnds = 0;
};

// The dab way as written: every dab centre of the segment stamps the brush mask at opacity, keeping the maximum,
// walking the whole canvas for each dab; the rectangle starts on the segment and takes in every raised pixel.
struct DAB_REFERENCE
{
    DAB_REFERENCE(int w, int h) : nW(w), nH(h), rgMask(size_t(w) * size_t(h), 0) {}
    void Segment(const CChannel8& brush, int nOpacity, wxPoint a, wxPoint b)
    {
        const int S = int(brush.m_nWidth), T = int(brush.m_nHeight);
        // The longer axis sets the number of steps, so neighbouring centres are at most one pixel
        // apart. A segment of length 0 has n = 0 and still stamps one dab.
        const int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        // Only the stroke's first segment sets this, and it is not cut to the canvas, so a start
        // at x -20 keeps the left side at -20. The + 1 makes a single point a 1 x 1 rectangle.
        if (!bHas)
            rc = CRectI(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x) + 1, std::abs(b.y - a.y) + 1);
        bHas = true;
        for (int i = 0; i <= n; ++i)
        {
            const int cx = n == 0 ? a.x : a.x + (b.x - a.x) * i / n;
            // Integer division drops the fraction toward zero: from (0, 0) to (4, 2) the y values
            // are 0, 0, 1, 1, 2. Going back from (4, 2) they are 2, 2, 1, 1, 0, so the two
            // directions can differ by a pixel.
            const int cy = n == 0 ? a.y : a.y + (b.y - a.y) * i / n;
            // A centre off the canvas skips its whole dab, including the part that would reach
            // onto the canvas.
            if (cx < 0 || cy < 0 || cx >= nW || cy >= nH)
                continue;
            for (int y = 0; y < nH; ++y)
                for (int x = 0; x < nW; ++x)
                {
                    // The centre pixel reads mask column S / 2. With S = 11 the dab covers cx - 5
                    // to cx + 5.
                    const int mx = x - cx + S / 2, my = y - cy + T / 2;
                    if (mx < 0 || my < 0 || mx >= S || my >= T)
                        continue;
                    uint8_t& v = rgMask[size_t(y) * size_t(nW) + size_t(x)];
                    // Opacity is applied to the dab before the comparison, so overlapping dabs can
                    // never exceed it: 255 at 50 percent gives 127.
                    const int s = brush.Get(mx, my) * nOpacity / 100;
                    // Only a pixel that really rises moves the extents below; passing over an
                    // equal or stronger value leaves them alone.
                    if (v != 255 && s > v)
                    {
                        v = uint8_t(s);
                        rcRight = std::max(rcRight, x + 1);
                        rcBottom = std::max(rcBottom, y + 1);
                        nLeft = std::min(nLeft, x);
                        nTop = std::min(nTop, y);
                    }
                }
        }
    }
    int nW, nH;
    std::vector<uint8_t> rgMask;
    bool bHas = false;
    CRectI rc;
    // The extents start inverted so that the first raised pixel sets all four sides. Right and
    // bottom are exclusive.
    int nLeft = 1 << 30, nTop = 1 << 30, rcRight = -(1 << 30), rcBottom = -(1 << 30);
};

class PaintToolTest : public PaintToolFixture<CProbePaintTool>
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so tests can rely on an open
    // bench.
    void SetUp() override
    {
        EditViewCommandFixture::SetUp();
        ASSERT_TRUE(Open(W, H, CToolManagement::ID_FREE_PAINT));
    }
    // The stroke mask as bytes.
    std::vector<uint8_t> Mask() const
    {
        const CChannel8& ch = m_tool.m_StrokeMask;
        return std::vector<uint8_t>(ch.m_pBits, ch.m_pBits + size_t(ch.m_nWidth) * ch.m_nHeight);
    }
    // Needs a mask that already has pixels, since the maximum of an empty range cannot be
    // dereferenced.
    int MaxOfMask() const
    {
        const std::vector<uint8_t> rg = Mask();
        return *std::max_element(rg.begin(), rg.end());
    }
    // Every stored brush setting of the probe removed.
    static void ForgetSettings()
    {
        for (const wchar_t* pszKey : {L"PaintSize_Probe", L"PaintOpacity_Probe", L"PaintSoft_Probe"})
            g_Data.WriteProfileInt(L"PaintSettings", pszKey, NOT_SET);
    }
    // The order here is size, opacity, softness, while SetBrush takes size, softness, opacity;
    // mixing them up compiles without a warning.
    static void StoreSettings(int nSize, int nOpacity, int nSoftness)
    {
        g_Data.WriteProfileInt(Profile::PaintSize, nSize, L"Probe");
        g_Data.WriteProfileInt(Profile::PaintOpacity, nOpacity, L"Probe");
        g_Data.WriteProfileInt(Profile::PaintSoft, nSoftness, L"Probe");
    }
    // Runs the tool's own canvas rules on another canvas size without a picture of that size.
    int MaxBrushFor(int w, int h)
    {
        const CSizeI keep = Doc().m_sizeCavas;
        // Only the size field changes and the layer keeps its real pixels, so nothing may paint or
        // render before the old size is put back.
        Doc().m_sizeCavas = CSizeI(w, h);
        const int n = m_tool.GetMaxBrushSize();
        Doc().m_sizeCavas = keep;
        return n;
    }

    // Lies far outside the brush ranges, so it can mark a table entry as not stored and also serve
    // as the default that reveals a missing key.
    static constexpr int NOT_SET = -424242;
};

// The same bench with a second thread painting the tool's overlay as the render pass does.
class ToolConcurrencyPaint : public PaintToolTest
{
};
} // namespace

// ==================================================================== the brush

TEST_F(PaintToolTest, TheLargestBrushFollowsTheCanvas)
{
    ASSERT_TRUE(Enter());
    const struct
    {
        // The expected limit is the larger of the short side / 8 and the long side / 20. For 4000
        // x 3000 that is max(375, 200) = 375; for 6000 x 100 it is max(12, 300) = 300, where the
        // long side decides.
        int w, h, nMax;
    } rgCases[] = {{4000, 3000, 375}, {800, 600, 75}, {100, 100, 12}, {3000, 4000, 375}, {6000, 100, 300}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(c.nMax, MaxBrushFor(c.w, c.h));
    }
}

TEST_F(PaintToolTest, PlusAndMinusStepTheSizeByAThirdWithinTheLimitAndAreNeverTaken)
{
    ASSERT_TRUE(Enter());
    const CSizeI keep = Doc().m_sizeCavas;
    Doc().m_sizeCavas = CSizeI(8000, 6000); // largest brush 1000: the keys stop at 512
    m_tool.m_Brush.m_nBrushSize = 1;
    std::vector<int> rgUp;
    for (int i = 0; i < 12; ++i)
    {
        // Both characters grow the brush, so the loop alternates them.
        EXPECT_FALSE(m_tool.OnChar(i % 2 ? '+' : '=', false, m_key)) << "never reported as taken";
        rgUp.push_back(m_tool.m_Brush.m_nBrushSize);
    }
    // Growing multiplies by 4/3 and rounds up, which also moves a size of 1: 1 goes to 2, and 8
    // goes to 10.67 and so 11.
    EXPECT_EQ((std::vector<int>{2, 3, 4, 6, 8, 11, 15, 20, 27, 36, 48, 64}), rgUp);
    m_tool.m_Brush.m_nBrushSize = 32;
    std::vector<int> rgDown;
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FALSE(m_tool.OnChar('-', false, m_key));
        rgDown.push_back(m_tool.m_Brush.m_nBrushSize);
    }
    // Shrinking multiplies by 2/3 and rounds down but stops at 1: 14 goes to 9, 4 goes to 2, and 1
    // stays.
    EXPECT_EQ((std::vector<int>{21, 14, 9, 6, 4, 2, 1, 1}), rgDown);
    // Two different limits are tried: the keys' own stop at 512, and the canvas limit of 3000 / 8
    // = 375 where that is lower.
    for (auto [w, h, nTop] : {std::tuple{8000, 6000, 512}, std::tuple{4000, 3000, 375}})
    {
        Doc().m_sizeCavas = CSizeI(w, h);
        m_tool.m_Brush.m_nBrushSize = nTop;
        m_tool.OnChar('+', false, m_key);
        EXPECT_EQ(nTop, m_tool.m_Brush.m_nBrushSize) << "'+' at the top stays";
    }
    Doc().m_sizeCavas = keep;
    m_tool.m_Brush.m_nBrushSize = 20;
    m_tool.ShortCutChangeBrush(0, 5, -5);
    EXPECT_EQ(20, m_tool.m_Brush.m_nBrushSize) << "no size step: nothing";
    // The outline is as wide as the brush mask because Enter sets the view to 1:1.
    EXPECT_EQ(int(m_tool.m_Brush.m_Mask.m_nWidth), int(m_tool.m_BrushPreview.m_Image.m_nWidth)) << "outline rebuilt";
}

TEST_F(PaintToolTest, TheBrushSettingsAreReadBackClampedToTheDialogsRanges)
{
    // On this canvas the largest brush is max(80 / 8, 120 / 20) = 10.
    const struct
    {
        const char* pszCase;
        int nSize, nOpacity, nSoftness; // stored; NOT_SET: none stored
        int nWantSize, nWantOpacity, nWantSoftness;
    } rgCases[] = {
        {"defaults", NOT_SET, NOT_SET, NOT_SET, 8, 100, 50},
        {"stored", 7, 60, 20, 7, 60, 20},
        {"size above the largest brush", 300, 100, 50, 10, 100, 50},
        {"size 0", 0, 100, 50, 1, 100, 50},
        {"size -5", -5, 100, 50, 1, 100, 50},
        {"size 100000", 100000, 100, 50, 10, 100, 50},
        {"opacity 0", 5, 0, 50, 5, 1, 50},
        {"opacity 500", 5, 500, 50, 5, 100, 50},
        {"softness 300", 5, 100, 300, 5, 100, 100},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        // The previous case's Leave stored its brush, so the three keys are overwritten before
        // each case.
        ForgetSettings();
        // NOT_SET in the size column stands for the whole row; the other two columns are not
        // looked at.
        if (c.nSize != NOT_SET)
            StoreSettings(c.nSize, c.nOpacity, c.nSoftness);
        else
            for (const wchar_t* pszKey : {L"PaintSize_Probe", L"PaintOpacity_Probe", L"PaintSoft_Probe"})
                ASSERT_TRUE(g_Data.WriteProfileString(L"PaintSettings", pszKey, wxString()));
        // Entering is what reads and clamps the settings, so they have to be stored before this
        // call.
        ASSERT_TRUE(Enter());
        EXPECT_EQ(c.nWantSize, m_tool.m_Brush.m_nBrushSize);
        EXPECT_EQ(c.nWantOpacity, m_tool.m_Brush.m_nOpacity);
        EXPECT_EQ(c.nWantSoftness, m_tool.m_Brush.m_nSoftness);
        Leave();
        // What is stored is the clamped size: 300 went in and 10 comes back.
        EXPECT_EQ(c.nWantSize, g_Data.GetProfileInt(Profile::PaintSize, L"Probe")) << "written back on leaving";
    }
}

TEST_F(PaintToolTest, WithoutASettingNameEveryEntryStartsFromTheFixedBrushAndNothingIsWritten)
{
    m_tool.m_szSettingName[0] = 0;
    // The second pass is the real check: '+' grew the brush from 6 to 8 in the first use, and the
    // next entry must start from 6 again.
    for (int nUse = 0; nUse < 2; ++nUse)
    {
        SCOPED_TRACE(nUse);
        ASSERT_TRUE(Enter());
        EXPECT_EQ(6, m_tool.m_Brush.m_nBrushSize);
        EXPECT_EQ(100, m_tool.m_Brush.m_nOpacity);
        EXPECT_EQ(40, m_tool.m_Brush.m_nSoftness);
        m_h.Char(L'+');
        Leave();
    }
    // With an empty name the keys would end at the underscore, so these are the entries a careless
    // write would create.
    for (const wchar_t* pszKey : {L"PaintSize_", L"PaintOpacity_", L"PaintSoft_"})
        EXPECT_EQ(NOT_SET, g_Data.GetProfileInt(L"PaintSettings", pszKey, NOT_SET)) << pszKey;
}

// ==================================================================== the stroke mask

TEST_F(PaintToolTest, TheSegmentWayEqualsTheBruteForceCapsuleOnSeededStrokes)
{
    ASSERT_TRUE(Enter());
    // The fixed seed makes a failure repeatable with the same standard library; the distributions
    // may turn the same engine values into other numbers elsewhere.
    std::mt19937 rng(1171);
    // Points reach 30 pixels beyond the canvas on each side, so segments that are cut off or miss
    // it altogether can come up too.
    std::uniform_int_distribution<int> x(-30, W + 30), y(-30, H + 30), size(1, 60), soft(0, 100), opacity(1, 100);
    for (int nStroke = 0; nStroke < 24; ++nStroke)
    {
        SCOPED_TRACE(nStroke);
        SetBrush(size(rng), soft(rng), opacity(rng));
        // Guards the premise of the test: a mask of this width or more would take the dab way and
        // be compared with the wrong reference.
        ASSERT_LT(int(m_tool.m_Brush.m_Mask.m_nWidth), BRUSH_CAPSULE_MAX_SIDE);
        ASSERT_TRUE(m_tool.StartPaint());
        BrushTest::CLiteralStroke reference(W, H);
        CRectI rcUnion;
        wxPoint a(x(rng), y(rng));
        for (int nSegment = 0; nSegment < 5; ++nSegment)
        {
            const wxPoint b = nSegment == 2 ? a : wxPoint(x(rng), y(rng)); // one segment of length 0
            m_tool.UpdateMask(a, b, /*bInterpolate=*/true, /*bUpdate=*/true);
            reference.Segment(m_tool.m_Brush.m_Mask, m_tool.m_Brush.m_nOpacity, a, b);
            // The dirty rectangle is this segment's box on the canvas; the stroke's is the union of them.
            CRectI rcBox = BrushCapsuleBox(m_tool.m_Brush.m_Mask, a, b);
            CorrectRect(&rcBox, 0, 0, W, H);
            // A box that lies off the canvas can keep an odd position or a negative size after
            // cutting. It is reset so that it equals the tool's empty rectangle.
            if (rcBox.width <= 0 || rcBox.height <= 0)
                rcBox = CRectI();
            EXPECT_EQ(rcBox, m_tool.m_rcDirty);
            if (rcBox.width)
            {
                // The first box is copied, not merged, because enlarging an empty rectangle at (0,
                // 0) would pull the canvas corner into the union.
                if (!rcUnion.width)
                    rcUnion = rcBox;
                else
                    EnlargeRect(&rcUnion, rcBox.x, rcBox.y, rcBox.Right(), rcBox.Bottom());
            }
            EXPECT_EQ(rcUnion, m_tool.m_rcStroke);
            a = b;
        }
        // The mask is compared once per stroke, after all five segments, so errors in how segments
        // combine show up as well.
        for (int yy = 0; yy < H; ++yy)
            for (int xx = 0; xx < W; ++xx)
                ASSERT_EQ(reference.At(xx, yy), m_tool.m_StrokeMask.Get(xx, yy)) << xx << "," << yy;
        m_tool.EndPaint();
    }
    // One update for each UpdateMask call, the zero-length segments included.
    EXPECT_EQ(24 * 5, m_tool.nUpdates) << "each raise repaints";
}

TEST_F(PaintToolTest, TheDabWayEqualsTheBruteForceStampsForBrushesOf1024PixelsAndMore)
{
    ASSERT_TRUE(Enter());
    std::mt19937 rng(1150);
    std::uniform_int_distribution<int> x(-20, W + 20), y(-20, H + 20), opacity(1, 100);
    // These sizes are far above the limit of 10 for this canvas. SetBrush writes the brush fields
    // directly, so the clamp on entering does not apply, and softness 100 widens the mask to the
    // dab way's range.
    const int rgSizes[] = {455, 470};
    for (int nStroke = 0; nStroke < 4; ++nStroke)
    {
        SCOPED_TRACE(nStroke);
        SetBrush(rgSizes[nStroke % 2], 100, opacity(rng));
        ASSERT_GE(int(m_tool.m_Brush.m_Mask.m_nWidth), BRUSH_CAPSULE_MAX_SIDE);
        ASSERT_TRUE(m_tool.StartPaint());
        DAB_REFERENCE reference(W, H);
        wxPoint a(x(rng), y(rng));
        for (int nSegment = 0; nSegment < 3; ++nSegment)
        {
            const wxPoint b(x(rng), y(rng));
            m_tool.UpdateMask(a, b, /*bInterpolate=*/true, /*bUpdate=*/false);
            reference.Segment(m_tool.m_Brush.m_Mask, m_tool.m_Brush.m_nOpacity, a, b);
            a = b;
        }
        EXPECT_TRUE(reference.rgMask == Mask());
        // The rectangle starts on the first segment and grows over every raised pixel of the stroke.
        CRectI rcWant = reference.rc;
        EnlargeRect(&rcWant, reference.nLeft, reference.nTop, reference.rcRight, reference.rcBottom);
        EXPECT_EQ(rcWant, m_tool.m_rcDirty);
        EXPECT_EQ(rcWant, m_tool.m_rcStroke);
        m_tool.EndPaint();
    }
    EXPECT_EQ(0, m_tool.nUpdates) << "bUpdate false repaints nothing";
}

TEST_F(PaintToolTest, AClickPaintsOneFullDab)
{
    ASSERT_TRUE(Enter());
    SetBrush(9, 0, 100);
    Press(wxPoint(40, 30));
    ASSERT_TRUE(m_tool.m_bPainting);
    // Counted before the release, so the dab comes from the button press itself and not from a
    // move or the end of the stroke.
    EXPECT_EQ(1, m_tool.nUpdates);
    BrushTest::CLiteralStroke reference(W, H);
    // A segment from the point to itself is the reference for a click.
    reference.Segment(m_tool.m_Brush.m_Mask, 100, wxPoint(40, 30), wxPoint(40, 30));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(reference.At(x, y), m_tool.m_StrokeMask.Get(x, y)) << x << "," << y;
    EXPECT_EQ(255, m_tool.m_StrokeMask.Get(40, 30)) << "a hard brush is full at its centre";
    EXPECT_EQ(0, m_tool.m_StrokeMask.Get(40 + 6, 30)) << "and empty beyond its radius";
    Release(wxPoint(40, 30));
    EXPECT_EQ(1, m_tool.nEnds);
}

TEST_F(PaintToolTest, OpacityCapsTheMaskHoweverOftenAPixelIsPassedAndRepaintingChangesNothing)
{
    ASSERT_TRUE(Enter());
    SetBrush(12, 30, 50);
    ASSERT_TRUE(m_tool.StartPaint());
    m_tool.UpdateMask(wxPoint(20, 40), wxPoint(90, 40), true, true);
    const std::vector<uint8_t> rgOnce = Mask();
    EXPECT_EQ(127, MaxOfMask()) << "255 x 50 / 100";
    for (int i = 0; i < 3; ++i)
        m_tool.UpdateMask(wxPoint(20, 40), wxPoint(90, 40), true, true);
    EXPECT_TRUE(rgOnce == Mask()) << "passing again raises nothing";
    for (int i = 0; i < 6; ++i)
        m_tool.UpdateMask(i % 2 ? wxPoint(20, 40) : wxPoint(90, 42), i % 2 ? wxPoint(90, 38) : wxPoint(25, 40), true,
                          true);
    EXPECT_EQ(127, MaxOfMask()) << "back and forth, never above the opacity";
}

TEST_F(PaintToolTest, ThePointerRulesOfAStroke)
{
    ASSERT_TRUE(Enter());
    SetBrush(6, 0, 100);
    // The handlers take points relative to the view's show area, so these skip the top-left offset
    // that Client adds for window input.
    const wxPoint in1 = m_tool.LogicToScreen(wxPoint(30, 30)), in2 = m_tool.LogicToScreen(wxPoint(50, 30));
    const wxPoint out = m_tool.LogicToScreen(wxPoint(W + 10, 30));
    struct
    {
        const char* pszCase;
        bool bLeftDown;
        wxPoint ptLast, pt;
        bool bPaints, bEnds;
    } const rgCases[] = {
        {"inside with the button", true, in1, in2, true, false},
        {"previous point outside", true, out, in2, false, false},
        {"current point outside", true, in1, out, false, false},
        {"inside without the button", false, in1, in2, false, true},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        m_tool.OnButtonDown(true, in1, m_mouse);
        ASSERT_TRUE(m_tool.m_bPainting);
        // Read after the press, because the press already paints one dab and would otherwise count
        // as the move's.
        const int nUpdates = m_tool.nUpdates, nEnds = m_tool.nEnds;
        EXPECT_TRUE(m_tool.OnMouseMove(m_mouse, c.bLeftDown, c.ptLast, c.pt));
        EXPECT_EQ(c.bPaints, m_tool.nUpdates > nUpdates);
        EXPECT_EQ(c.bEnds, m_tool.nEnds > nEnds);
        EXPECT_EQ(!c.bEnds, m_tool.m_bPainting);
        // Ends the strokes that survived the move, so the next case presses on an idle tool.
        if (m_tool.m_bPainting)
            m_tool.OnButtonUp(true, c.pt, m_mouse);
    }
    EXPECT_FALSE(m_tool.OnMouseMove(m_mouse, false, in1, in1)) << "no move, no button";

    // The right button starts nothing; releasing any button ends a stroke.
    const int nEnds = m_tool.nEnds;
    EXPECT_TRUE(m_tool.OnButtonDown(false, in1, m_mouse));
    EXPECT_FALSE(m_tool.m_bPainting);
    m_tool.OnButtonDown(true, in1, m_mouse);
    // The stroke began with the left button and the right one is released; it still ends, and
    // exactly once.
    EXPECT_TRUE(m_tool.OnButtonUp(false, in1, m_mouse));
    EXPECT_FALSE(m_tool.m_bPainting);
    EXPECT_EQ(nEnds + 1, m_tool.nEnds);
}

// ==================================================================== the outline

TEST_F(PaintToolTest, TheOutlineFollowsThePointerAtItsTwoStrengthsAndHides)
{
    ASSERT_TRUE(Enter());
    SetBrush(20, 0, 100);
    // SetBrush rebuilds the brush mask but not the outline, so the outline has to be asked for
    // separately.
    m_tool.UpdateBrushPreview(false);
    const wxPoint pt = m_tool.LogicToScreen(wxPoint(60, 40));
    m_h.MouseMove(View(), Client(wxPoint(60, 40)));
    // The pointer is kept in show area coordinates, so the same point can be used to read the
    // overlay.
    ASSERT_EQ(pt, m_tool.m_ptCursor);
    const CHalvicImage8& preview = m_tool.m_BrushPreview.m_Image;
    const int pw = int(preview.m_nWidth), ph = int(preview.m_nHeight);
    const int a = preview.GetPixel(pw / 2, ph / 2).a;
    ASSERT_EQ(255, a);
    auto centre = [&] { return Overlay()->GetPixel(pt.x, pt.y); };
    // With a full alpha of 255 the idle outline has 255 x 64 >> 8 = 63 and the painting one 255 x
    // 32 >> 8 = 31.
    EXPECT_EQ(CPixel8(255, 255, 255, uint8_t(a * 64 >> 8)), centre()) << "idle";
    // The flag is set by hand, so only the outline's strength changes and no stroke, mask or step
    // is involved.
    m_tool.m_bPainting = true;
    EXPECT_EQ(CPixel8(255, 255, 255, uint8_t(a * 32 >> 8)), centre()) << "painting";
    m_tool.m_bPainting = false;

    // A zoom change rebuilds the outline at the next drawing.
    ASSERT_TRUE(SetView(2.0, wxPoint(0, 0)));
    // This drawing does the rebuild; before it the outline may still have the old zoom's size.
    Overlay();
    EXPECT_DOUBLE_EQ(2.0, m_tool.m_BrushPreview.m_dRatio);
    EXPECT_EQ(uint32_t(int(m_tool.m_Brush.m_Mask.m_nWidth * 2.0)), m_tool.m_BrushPreview.m_Image.m_nWidth);

    // Hidden at x 0 or less, and after a loss of the capture.
    for (int x : {0, -1})
    {
        m_tool.m_ptCursor = wxPoint(x, 10);
        const auto pCanvas = Overlay();
        EXPECT_TRUE(std::all_of(pCanvas->m_pBits, pCanvas->m_pBits + pCanvas->m_nTotalPixel,
                                [](const CPixel8& px) { return px == CPixel8(0, 0, 0, 0); }))
            << x;
    }
    // The pointer goes back to a visible place first, so that the empty overlay below is the work
    // of OnLossCapture and not of the loop above.
    m_tool.m_ptCursor = pt;
    m_tool.OnLossCapture();
    EXPECT_EQ(wxPoint(-1, -1), m_tool.m_ptCursor);
    const auto pCanvas = Overlay();
    EXPECT_TRUE(std::all_of(pCanvas->m_pBits, pCanvas->m_pBits + pCanvas->m_nTotalPixel,
                            [](const CPixel8& px) { return px.a == 0; }));
}

// ==================================================================== entering, steps and leaving

TEST_F(PaintToolTest, AHiddenLayerIsRefusedWithAMessageAndNoTool)
{
    Doc().GetCurLayer()->m_bVisible = 0;
    // The answer is scripted before the click, since the box opens while the click is being
    // handled.
    ExpectBox("hidden", CDialogSprite::ID_OK);
    ClickPaletteButton(CToolManagement::ID_FREE_PAINT);
    ExpectNoScriptLeft();
    EXPECT_EQ((std::vector<std::string>{"box:" + wxString(Str("paintinvisible")).ToStdString()}), m_host.m_rgCalls);
    // Neither the view nor the palette may keep the refused tool, or the two would disagree about
    // which one is current.
    EXPECT_EQ(nullptr, View().GetObject());
    EXPECT_EQ(nullptr, Palette().GetCurTool());
}

TEST_F(PaintToolTest, EachStrokeRecordsItsRectangleAndLeavingCollapsesTheUseIntoOneStep)
{
    ASSERT_EQ(2, Doc().AddImageLayer(TestImages::Flat16(50, 40, CPixel16(100, 200, 300)).get(), L"floating", -1));
    Doc().GetCurLayer()->m_ptOffset = CPointI(30, 20);
    // The opening record is step 0, which is why the strokes are looked up at 1 and 2.
    RecordOpen();
    ASSERT_TRUE(Enter());
    SetBrush(10, 0, 100);
    Stroke(wxPoint(35, 25), {wxPoint(45, 28)});
    // Runs past the layer's right edge at x 80 while staying on the canvas, so the recorded
    // rectangle has to be cut.
    Stroke(wxPoint(70, 50), {wxPoint(75, 55), wxPoint(100, 58)});
    ASSERT_EQ(3u, Steps());
    for (size_t i = 1; i < 3; ++i)
    {
        const HIS_HEAD& head = His().m_rgHeads[i];
        EXPECT_EQ(HIS_TYPE_RECT, head.nType);
        EXPECT_EQ(CToolManagement::ID_FREE_PAINT, head.nParamType);
        EXPECT_EQ(1, head.nLayerIndex);
        EXPECT_EQ(0, head.bAutomation);
    }
    // The brush mask is 11 wide (5 left of the centre, 6 right): the first stroke covers (30, 20) to (45 + 6 + 1,
    // 28 + 6 + 1), the second (65, 45) to (107, 65); in layer points (offset (30, 20)), cut to the 50 x 40 layer.
    EXPECT_EQ(CRectI(0, 0, 22, 15), StepRect(His().m_rgHeads[1]));
    // In layer points the second box runs from (35, 25) to (77, 45); the layer ends at (50, 40),
    // which leaves 15 x 15.
    EXPECT_EQ(CRectI(35, 25, 15, 15), StepRect(His().m_rgHeads[2]));
    Leave();
    ASSERT_EQ(2u, Steps()) << "the two strokes became one step";
    EXPECT_EQ(HIS_TYPE_LAYER, LastHead().nType);
    EXPECT_EQ(std::wstring(L"probe use"), LastHead().szName);
    EXPECT_EQ(1, LastHead().nLayerIndex);
    // The collapsed step carries no tool id, unlike the rectangle steps it replaces.
    EXPECT_EQ(0, LastHead().nParamType);

    // A use without painting records nothing.
    ASSERT_TRUE(Enter());
    // Hovering moves the outline only; with no stroke made, leaving has nothing to collapse.
    m_h.MouseMove(View(), Client(wxPoint(20, 20)));
    Leave();
    EXPECT_EQ(2u, Steps());
}

TEST_F(PaintToolTest, ALayerDeletedUnderTheToolMakesTheNextStrokeDropTheTool)
{
    ASSERT_EQ(2, Doc().AddImageLayer(TestImages::Flat16(50, 40, CPixel16(100, 200, 300)).get(), L"floating", -1));
    RecordOpen();
    ASSERT_TRUE(Enter());
    Stroke(wxPoint(10, 10), {wxPoint(20, 12)});
    const size_t nSteps = Steps();
    // The layer is deleted through the layer panel's own button while the tool stays current, so
    // the tool first meets the change at the next press.
    m_pPage->GetLayerPage().PostMessage(MSG_PANEL_CLICKED, CSLayerPage::BUTTON_DELETE, 0,
                                        &m_pPage->GetLayerPage().GetTools());
    m_h.Pump();
    ASSERT_EQ(1, Doc().GetLayerCount()) << "the layer went";
    const int nUpdates = m_tool.nUpdates;
    Press(wxPoint(30, 30));
    EXPECT_EQ(nullptr, View().GetObject()) << "the tool was dropped";
    EXPECT_FALSE(m_tool.m_bPainting);
    EXPECT_EQ(nUpdates, m_tool.nUpdates) << "nothing painted";
    Release(wxPoint(30, 30));
    // Leaving after the layer has gone must not collapse or remove steps, so the count may not
    // fall below the one taken before the deletion.
    Palette().SelectTool(nullptr);
    EXPECT_GE(Steps(), nSteps);
}

// ==================================================================== the render thread

TEST_F(ToolConcurrencyPaint, TheOutlinePaintsWhileThePointerMovesStrokesRunAndTheBrushChanges)
{
    ASSERT_TRUE(Enter());
    SetBrush(9, 40, 100);
    // Started only after the tool is entered and its brush set, so the second thread begins with a
    // complete outline.
    COverlayRenderThread render(View(), m_tool, View().GetRectShow().GetSize());
    for (int nRound = 0; nRound < 8; ++nRound)
    {
        SCOPED_TRACE(nRound);
        // Hovering moves the outline, a stroke switches it to its painting strength and back, the keys rebuild it,
        // and a lost capture hides it.
        m_h.MouseMove(View(), Client(wxPoint(20 + nRound, 20)));
        Stroke(wxPoint(30, 30), {wxPoint(60, 40 + nRound), wxPoint(90, 50)});
        m_tool.OnChar(nRound % 2 ? '-' : '+', false, m_key);
        m_tool.OnLossCapture();
    }
    // Stop comes before the mask is read, and a result of zero fails the test, so a run in which
    // the thread painted nothing cannot pass.
    EXPECT_GT(render.Stop(), 0);
    EXPECT_FALSE(m_tool.m_bPainting);
    EXPECT_GT(MaxOfMask(), 0);
}
