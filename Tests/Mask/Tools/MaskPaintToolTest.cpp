// The mask brush base: the capsule sweep equal to the literal whole-rectangle walk on seeded strokes, a click's disc,
// the projection tie that falls back to the far end, stamps for very wide brushes, the maximum rule, the changed
// rectangle, the '+' and '-' steps, the brush from the settings (clamped) or the defaults, the undo steps of a
// stroke, the pointer tracking through the view, and the brush preview on the overlay.
#include "Src/Mask/Tools/MaskPaintTool.h"

#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Src/Mask/Document/MaskHistory.h"
#include "Src/Settings/ProfileKeys.h"
#include "Tests/ImageCore/History/HistoryTestSupport.h"
#include "Tests/Mask/Tools/BrushTestSupport.h"
#include "Tests/Mask/View/MaskViewFixture.h"

namespace
{
// A brush that counts what the base calls on it.
class CTestBrush : public CMaskPaintTool
{
public:
    void OnUpdateImage() override { ++m_nUpdates; }
    void OnPaintEnd() override
    {
        ++m_nEnds;
        CMaskPaintTool::OnPaintEnd();
    }
    int m_nUpdates = 0;
    int m_nEnds = 0;
};

// A brush on a document of its own, without a view.
struct BRUSH_ON_DOC
{
    explicit BRUSH_ON_DOC(uint32_t w, uint32_t h)
    {
        auto pPhoto = TestImages::Ramp16(w, h);
        EXPECT_TRUE(pPhoto && doc.Create(pPhoto.get()));
        brush.m_pDoc = &doc;
        EXPECT_TRUE(brush.OnEnterTool());
    }
    void SetBrush(int nSize, int nSoftness, int nOpacity)
    {
        brush.m_Brush.m_nBrushSize = nSize;
        brush.m_Brush.m_nSoftness = nSoftness;
        brush.m_Brush.m_nOpacity = nOpacity;
        brush.m_Brush.UpdateBrush();
    }
    uint8_t At(int x, int y) const { return brush.m_PaintMask.Get(x, y); }

    CMaskDoc doc;
    CTestBrush brush;
};

std::string RectText(const CRectI& rc)
{
    return std::to_string(rc.x) + "," + std::to_string(rc.y) + " " + std::to_string(rc.width) + "x" +
           std::to_string(rc.height);
}
} // namespace

// ==================================================================== painting a segment

TEST(MaskPaintToolTest, TheCapsuleSweepEqualsTheLiteralWalkOverTheWholeStrokeRectangle)
{
    constexpr int W = 120;
    constexpr int H = 90;
    std::mt19937 rng(20261215);
    const int rgSizes[] = {1, 2, 3, 5, 8, 13, 21, 40};
    for (int nStroke = 0; nStroke < 40; ++nStroke)
    {
        BRUSH_ON_DOC on(W, H);
        const int nSize = rgSizes[rng() % std::size(rgSizes)];
        const int nSoftness = int(rng() % 101);
        const int nOpacity = 1 + int(rng() % 100);
        on.SetBrush(nSize, nSoftness, nOpacity);
        SCOPED_TRACE(testing::Message() << "stroke " << nStroke << " size " << nSize << " softness " << nSoftness
                                        << " opacity " << nOpacity);
        BrushTest::CLiteralStroke ref(W, H);
        on.brush.StartPaint();
        // Points a little outside the image too: the sweep clips, the reference clips the rectangle.
        wxPoint a(int(rng() % (W + 20)) - 10, int(rng() % (H + 20)) - 10);
        for (int nSeg = 0; nSeg < 6; ++nSeg)
        {
            const wxPoint b(a.x + int(rng() % 41) - 20, a.y + int(rng() % 41) - 20);
            on.brush.UpdateMask(a, b, /*bDrag=*/true);
            ref.Segment(on.brush.m_Brush.m_Mask, nOpacity, a, b);
            a = b;
        }
        int nDiff = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (on.At(x, y) != ref.At(x, y) && nDiff++ < 3)
                {
                    ADD_FAILURE() << "at " << x << "," << y << ": " << int(on.At(x, y)) << " vs "
                                  << int(ref.At(x, y));
                }
        EXPECT_EQ(0, nDiff);
        on.brush.EndPaint();
    }
}

TEST(MaskPaintToolTest, AClickPaintsADiscWithTheProfilesCentreAtThePoint)
{
    BRUSH_ON_DOC on(80, 80);
    on.SetBrush(/*nSize=*/15, /*nSoftness=*/50, /*nOpacity=*/100);
    on.brush.StartPaint();
    const wxPoint p(40, 40);
    on.brush.UpdateMask(p, p, /*bDrag=*/true);
    EXPECT_EQ(1, on.brush.m_nUpdates);
    const CChannel8& profile = on.brush.m_Brush.m_Mask;
    EXPECT_EQ(profile.Get(int(profile.m_nWidth) / 2, int(profile.m_nHeight) / 2), on.At(40, 40));
    // Every pixel depends on its distance alone: the eight mirror images agree, and the paint ends within the
    // profile's reach.
    const int nReach = int(profile.m_nWidth) - int(profile.m_nWidth) / 2;
    for (int dy = 0; dy <= nReach + 2; ++dy)
        for (int dx = 0; dx <= nReach + 2; ++dx)
        {
            const uint8_t v = on.At(40 + dx, 40 + dy);
            ASSERT_EQ(v, on.At(40 - dx, 40 + dy)) << dx << "," << dy;
            ASSERT_EQ(v, on.At(40 + dx, 40 - dy)) << dx << "," << dy;
            ASSERT_EQ(v, on.At(40 + dy, 40 + dx)) << dx << "," << dy;
            if (dx * dx + dy * dy >= nReach * nReach)
            {
                ASSERT_EQ(0, v) << dx << "," << dy;
            }
        }
    EXPECT_GT(on.At(40 + nReach / 2, 40), 0);
}

TEST(MaskPaintToolTest, APixelProjectingExactlyOntoTheStartTakesItsDistanceToTheEnd)
{
    BRUSH_ON_DOC on(60, 40);
    on.SetBrush(/*nSize=*/8, /*nSoftness=*/0, /*nOpacity=*/100); // reach 4 pixels from the segment
    on.brush.StartPaint();
    on.brush.UpdateMask(wxPoint(10, 10), wxPoint(20, 10), /*bDrag=*/true);
    // (10, 13) projects onto A exactly (m = 0): its distance is taken to B, about 10.4, beyond the reach, though
    // it lies 3 pixels from A. One column further in, the projection falls inside and the pixel is painted.
    EXPECT_EQ(0, on.At(10, 13));
    EXPECT_EQ(0, on.At(10, 7));
    EXPECT_GT(on.At(11, 13), 0);
    // On the far side the tie goes the same way, to B itself.
    EXPECT_GT(on.At(20, 13), 0);
}

TEST(MaskPaintToolTest, AProfile1024WideOrWiderPaintsByStampsEvenWhileDragging)
{
    BRUSH_ON_DOC on(1100, 1100);
    on.SetBrush(/*nSize=*/455, /*nSoftness=*/100, /*nOpacity=*/50);
    const CChannel8& profile = on.brush.m_Brush.m_Mask;
    ASSERT_EQ(1024u, profile.m_nWidth);
    on.brush.StartPaint();
    on.brush.UpdateMask(wxPoint(500, 500), wxPoint(500, 500), /*bDrag=*/true);
    // The square profile laid with its top-left corner at the point less half its side, scaled by the opacity.
    for (int y = 12; y < 1024; y += 7)
        for (int x = 12; x < 1024; x += 7)
            ASSERT_EQ(profile.Get(x, y) * 50 / 100, on.At(x - 12, y - 12)) << x << "," << y;
    EXPECT_EQ("0,0 1024x1024", RectText(on.brush.m_rcChanged));

    // One pixel narrower sweeps the radial capsule: its square corners stay empty.
    BRUSH_ON_DOC narrow(1100, 1100);
    narrow.SetBrush(/*nSize=*/454, /*nSoftness=*/100, /*nOpacity=*/100);
    ASSERT_LT(narrow.brush.m_Brush.m_Mask.m_nWidth, 1024u);
    narrow.brush.StartPaint();
    narrow.brush.UpdateMask(wxPoint(500, 500), wxPoint(500, 500), /*bDrag=*/true);
    EXPECT_GT(narrow.At(500, 500), 0);
    EXPECT_EQ(0, narrow.At(0, 0));
}

TEST(MaskPaintToolTest, StampsFollowTheLongerAxisOnePixelAtATime)
{
    BRUSH_ON_DOC on(60, 40);
    on.SetBrush(/*nSize=*/1, /*nSoftness=*/0, /*nOpacity=*/100); // a 2 x 2 profile of 62
    on.brush.StartPaint();
    on.brush.UpdateMask(wxPoint(10, 10), wxPoint(16, 12), /*bDrag=*/false);
    // Seven stamps at x = 10..16, y = 10 + 2i/6 truncated: 10, 10, 10, 11, 11, 11, 12; each covers (x-1..x, y-1..y).
    EXPECT_EQ(62, on.At(9, 9));
    EXPECT_EQ(62, on.At(16, 12));
    EXPECT_EQ(62, on.At(12, 9));
    EXPECT_EQ(0, on.At(13, 8));
    EXPECT_EQ(0, on.At(17, 12));
    // The first stamp set the rectangle to the segment's columns and rows, the stamps grew it.
    EXPECT_EQ("9,9 8x4", RectText(on.brush.m_rcChanged));
}

TEST(MaskPaintToolTest, PaintingTheSameStrokeAgainChangesNothing)
{
    BRUSH_ON_DOC on(100, 80);
    on.SetBrush(/*nSize=*/12, /*nSoftness=*/60, /*nOpacity=*/70);
    const wxPoint rgPath[] = {{20, 20}, {35, 28}, {50, 22}, {60, 50}};
    on.brush.StartPaint();
    for (size_t i = 1; i < std::size(rgPath); ++i)
        on.brush.UpdateMask(rgPath[i - 1], rgPath[i], /*bDrag=*/true);
    std::vector<uint8_t> first(on.brush.m_PaintMask.m_pBits,
                               on.brush.m_PaintMask.m_pBits + on.brush.m_PaintMask.m_nbyteSize);
    const uint8_t nTop = *std::max_element(first.begin(), first.end());
    EXPECT_LE(nTop, 70 * 255 / 100) << "the opacity caps the paint";
    EXPECT_GT(nTop, 70 * 200 / 100);
    for (size_t i = 1; i < std::size(rgPath); ++i)
        on.brush.UpdateMask(rgPath[i - 1], rgPath[i], /*bDrag=*/true);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), on.brush.m_PaintMask.m_pBits));
}

TEST(MaskPaintToolTest, TheChangedRectangleCoversEachCapsuleClippedToTheImage)
{
    // Size 8, softness 50: a 14-pixel profile, half 7, rest 7. The rectangle runs from the smaller end less half
    // to the larger end plus rest plus 1, joined with what the stroke touched before, clipped to 100 x 80.
    const struct
    {
        wxPoint a, b;
        const char* pszAfter;
    } rgSteps[] = {
        {{20, 30}, {40, 35}, "13,23 35x20"},
        {{40, 35}, {45, 20}, "13,13 40x30"},
        {{45, 20}, {2, 3}, "0,0 53x43"},
        {{98, 78}, {98, 78}, "0,0 100x80"},
    };
    BRUSH_ON_DOC on(100, 80);
    on.SetBrush(/*nSize=*/8, /*nSoftness=*/50, /*nOpacity=*/100);
    ASSERT_EQ(14u, on.brush.m_Brush.m_Mask.m_nWidth);
    on.brush.StartPaint();
    EXPECT_EQ("0,0 0x0", RectText(on.brush.m_rcChanged));
    for (const auto& step : rgSteps)
    {
        on.brush.UpdateMask(step.a, step.b, /*bDrag=*/true);
        EXPECT_EQ(step.pszAfter, RectText(on.brush.m_rcChanged));
    }
    // A new stroke starts from nothing.
    on.brush.StartPaint();
    EXPECT_EQ("0,0 0x0", RectText(on.brush.m_rcChanged));
    EXPECT_EQ(0, *std::max_element(on.brush.m_PaintMask.m_pBits,
                                   on.brush.m_PaintMask.m_pBits + on.brush.m_PaintMask.m_nbyteSize));
}

// ==================================================================== the brush's settings

TEST(MaskPaintToolTest, PlusAndMinusStepTheSizeByAThirdWithinTheLimits)
{
    // A 400 x 400 image: the largest brush is 50.
    const struct
    {
        int nFrom;
        int nStep;
        int nTo;
    } rgCases[] = {
        {1, 1, 2}, {2, 1, 3}, {3, 1, 4}, {30, 1, 40}, {40, 1, 50}, {50, 1, 50}, {49, 1, 50},
        {1, -1, 1}, {2, -1, 1}, {3, -1, 2}, {50, -1, 33}, {20, 0, 20},
    };
    BRUSH_ON_DOC on(400, 400);
    ASSERT_EQ(50, on.brush.GetMaxBrushSize());
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.nFrom << " step " << c.nStep);
        on.brush.m_Brush.m_nBrushSize = c.nFrom;
        on.brush.ShortCutChangeBrush(c.nStep);
        EXPECT_EQ(c.nTo, on.brush.m_Brush.m_nBrushSize);
    }
    // The keys reach it and are not reported as taken.
    on.brush.m_Brush.m_nBrushSize = 9;
    EXPECT_FALSE(on.brush.OnChar('+'));
    EXPECT_EQ(12, on.brush.m_Brush.m_nBrushSize);
    EXPECT_FALSE(on.brush.OnChar('='));
    EXPECT_EQ(16, on.brush.m_Brush.m_nBrushSize);
    EXPECT_FALSE(on.brush.OnChar('-'));
    EXPECT_EQ(10, on.brush.m_Brush.m_nBrushSize);
    EXPECT_EQ(int(on.brush.m_Brush.m_Mask.m_nWidth), int(10 * (1 + 40 / 80.0)) + 1) << "the profile follows";
}

TEST(MaskPaintToolTest, TheLargestBrushIsAtLeastOnePixelOnATinyImage)
{
    const struct
    {
        uint32_t w, h;
        int nMax;
    } rgCases[] = {{4, 4, 1}, {7, 3, 1}, {8, 8, 1}, {16, 8, 1}, {200, 100, 12}, {6000, 4000, 500}, {4000, 400, 200}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        CMaskDoc doc;
        auto pPhoto = TestImages::Flat16(c.w, c.h, CPixel16(1, 2, 3));
        ASSERT_TRUE(doc.Create(pPhoto.get()));
        CTestBrush brush;
        brush.m_pDoc = &doc;
        EXPECT_EQ(c.nMax, brush.GetMaxBrushSize());
    }
}

class MaskPaintToolSettings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { BrushTest::UseTempSettings(); }
    void TearDown() override
    {
        for (const PROFILE_KEY* pKey : {&Profile::PaintSize, &Profile::PaintOpacity, &Profile::PaintSoft})
            g_Data.WriteProfileInt(*pKey, pKey->nDefault, L"TestBrush");
    }
};

TEST_F(MaskPaintToolSettings, WithoutAConfigNameTheBrushStartsAtItsDefaultsAndNothingIsKept)
{
    g_Data.WriteProfileInt(Profile::PaintSize, 33, L"");
    BRUSH_ON_DOC on(400, 300);
    EXPECT_EQ(6, on.brush.m_Brush.m_nBrushSize);
    EXPECT_EQ(100, on.brush.m_Brush.m_nOpacity);
    EXPECT_EQ(40, on.brush.m_Brush.m_nSoftness);
    EXPECT_EQ(400u, on.brush.m_PaintMask.m_nWidth);
    EXPECT_EQ(300u, on.brush.m_PaintMask.m_nHeight);
    on.brush.m_Brush.m_nBrushSize = 20;
    on.brush.OnLeaveTool();
    EXPECT_EQ(33, g_Data.GetProfileInt(Profile::PaintSize, L""));
    ASSERT_TRUE(on.brush.OnEnterTool());
    EXPECT_EQ(6, on.brush.m_Brush.m_nBrushSize);
}

TEST_F(MaskPaintToolSettings, TheBrushIsReadClampedToTheDialogsRangesAndWrittenBackOnLeave)
{
    const struct
    {
        int nSize, nOpacity, nSoft;
        int nExpSize, nExpOpacity, nExpSoft;
    } rgCases[] = {
        {20, 70, 30, 20, 70, 30},
        {900, 100, 50, 37, 100, 50},  // a 400 x 300 image: the largest brush is 37
        {-5, 0, -1, 1, 1, 0},
        {0, 250, 1000, 1, 100, 100},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.nSize << "/" << c.nOpacity << "/" << c.nSoft);
        g_Data.WriteProfileInt(Profile::PaintSize, c.nSize, L"TestBrush");
        g_Data.WriteProfileInt(Profile::PaintOpacity, c.nOpacity, L"TestBrush");
        g_Data.WriteProfileInt(Profile::PaintSoft, c.nSoft, L"TestBrush");
        CMaskDoc doc;
        auto pPhoto = TestImages::Ramp16(400, 300);
        ASSERT_TRUE(doc.Create(pPhoto.get()));
        CTestBrush brush;
        sscpy(brush.m_szConfigName, CMaskPaintTool::CONFIG_NAME_CHARS, L"TestBrush");
        brush.m_pDoc = &doc;
        ASSERT_TRUE(brush.OnEnterTool());
        EXPECT_EQ(c.nExpSize, brush.m_Brush.m_nBrushSize);
        EXPECT_EQ(c.nExpOpacity, brush.m_Brush.m_nOpacity);
        EXPECT_EQ(c.nExpSoft, brush.m_Brush.m_nSoftness);
        EXPECT_NE(nullptr, brush.m_Brush.m_Mask.m_pBits);
        brush.m_Brush.m_nBrushSize = 11;
        brush.OnLeaveTool();
        EXPECT_EQ(11, g_Data.GetProfileInt(Profile::PaintSize, L"TestBrush"));
        EXPECT_EQ(c.nExpOpacity, g_Data.GetProfileInt(Profile::PaintOpacity, L"TestBrush"));
    }
    // Nothing stored: size 8, opacity 100, softness 50.
    for (const PROFILE_KEY* pKey : {&Profile::PaintSize, &Profile::PaintOpacity, &Profile::PaintSoft})
        g_Data.WriteProfileInt(*pKey, pKey->nDefault, L"TestBrush");
    BRUSH_ON_DOC on(400, 300);
    sscpy(on.brush.m_szConfigName, CMaskPaintTool::CONFIG_NAME_CHARS, L"Unknown");
    ASSERT_TRUE(on.brush.OnEnterTool());
    EXPECT_EQ(8, on.brush.m_Brush.m_nBrushSize);
    EXPECT_EQ(100, on.brush.m_Brush.m_nOpacity);
    EXPECT_EQ(50, on.brush.m_Brush.m_nSoftness);
}

// ==================================================================== through the view

class MaskPaintToolView : public MaskViewFixture
{
protected:
    void SetUp() override
    {
        SetTempFileNamer(&m_namer);
        SetUpView(400, 300);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_history.Create(&m_doc));
        m_view.SetInterface(&m_doc, &m_history);
        ShowAt(1.0);
        m_brush.m_pDoc = &m_doc;
        m_brush.m_pView = &m_view;
        m_view.SelectTool(&m_brush);
        ASSERT_TRUE(m_brush.OnEnterTool());
        Settle();
    }
    void TearDown() override
    {
        m_view.SelectTool(nullptr);
        SetTempFileNamer(nullptr);
    }
    // A display-area point over source pixel (x, y) at ratio 1.
    wxPoint Over(int x, int y) const
    {
        const wxPoint pt = m_brush.LogicToScreen(wxPoint(x, y));
        return pt;
    }
    void Down(wxPoint pt)
    {
        wxMouseEvent evt(wxEVT_LEFT_DOWN);
        m_brush.OnButtonDown(true, pt, evt);
    }
    void Move(wxPoint from, wxPoint to, bool bHeld)
    {
        wxMouseEvent evt(wxEVT_MOTION);
        m_brush.OnMouseMove(evt, bHeld, from, to);
    }
    void Up(bool bLeft, wxPoint pt)
    {
        wxMouseEvent evt(bLeft ? wxEVT_LEFT_UP : wxEVT_RIGHT_UP);
        m_brush.OnButtonUp(bLeft, pt, evt);
    }
    uint8_t At(int x, int y) const { return m_brush.m_PaintMask.Get(x, y); }

    CTempDir m_dir;
    HistoryTest::CFolderNamer m_namer{m_dir.Path()};
    CMaskHistory m_history;
    CTestBrush m_brush; // declared after the view's fixture members: the view lets go of it first
};

TEST_F(MaskPaintToolView, TheFirstStrokeOnAnEmptyHistoryRecordsTheWholeStateThenItsRectangle)
{
    ASSERT_EQ(0, m_history.GetTotalStep());
    Down(Over(100, 100));
    ASSERT_EQ(1, m_history.GetTotalStep()) << "recorded before anything is painted";
    EXPECT_EQ(MASK_HIS_FULL, m_history.m_rgIndex[0].nType);
    EXPECT_TRUE(m_brush.m_bPainting);
    EXPECT_TRUE(m_brush.IsMouseCapture()) << "the stroke keeps the pointer";
    Move(Over(100, 100), Over(130, 110), /*bHeld=*/true);
    Up(/*bLeft=*/true, Over(130, 110));
    EXPECT_FALSE(m_brush.m_bPainting);
    EXPECT_FALSE(m_brush.IsMouseCapture());
    EXPECT_EQ(1, m_brush.m_nEnds);
    ASSERT_EQ(2, m_history.GetTotalStep());
    EXPECT_EQ(MASK_HIS_REGION, m_history.m_rgIndex[1].nType);

    // A second stroke records its rectangle only; one without the undo flag records nothing.
    Down(Over(200, 200));
    Up(/*bLeft=*/false, Over(200, 200)); // the right button ends a stroke too
    ASSERT_EQ(3, m_history.GetTotalStep());
    EXPECT_EQ(MASK_HIS_REGION, m_history.m_rgIndex[2].nType);
    m_brush.m_bRecordUndo = false;
    Down(Over(50, 50));
    Up(/*bLeft=*/true, Over(50, 50));
    EXPECT_EQ(3, m_history.GetTotalStep());
}

TEST_F(MaskPaintToolView, DraggingPaintsFromThePreviousPointAndNothingFromOutsideTheImage)
{
    Down(Over(50, 50));
    const int nAfterDown = m_brush.m_nUpdates;
    EXPECT_EQ(1, nAfterDown);
    EXPECT_GT(At(50, 50), 0);
    Move(Over(50, 50), Over(80, 50), /*bHeld=*/true);
    EXPECT_GT(At(65, 50), 0);
    // A move whose previous point lies off the image paints nothing; the next move inside paints again.
    Move(Over(-20, 60), Over(100, 60), /*bHeld=*/true);
    EXPECT_EQ(0, At(40, 60 + 10));
    EXPECT_EQ(nAfterDown + 1, m_brush.m_nUpdates);
    Move(Over(100, 60), Over(120, 60), /*bHeld=*/true);
    EXPECT_EQ(nAfterDown + 2, m_brush.m_nUpdates);
    EXPECT_GT(At(110, 60), 0);
    // A move off the image only remembers the pointer.
    const wxPoint ptOff = Over(500, 60);
    Move(Over(120, 60), ptOff, /*bHeld=*/true);
    EXPECT_EQ(nAfterDown + 2, m_brush.m_nUpdates);
    EXPECT_EQ(ptOff, m_brush.m_ptCursor);
    // Moving on with the button no longer held ends the stroke.
    Move(Over(120, 60), Over(125, 60), /*bHeld=*/false);
    EXPECT_FALSE(m_brush.m_bPainting);
    EXPECT_EQ(1, m_brush.m_nEnds);
}

TEST_F(MaskPaintToolView, ALostCaptureEndsTheStrokeAndHidesThePreview)
{
    Move(Over(60, 60), Over(61, 60), /*bHeld=*/false);
    Down(Over(61, 60));
    m_brush.OnLossCapture();
    EXPECT_FALSE(m_brush.m_bPainting);
    EXPECT_EQ(1, m_brush.m_nEnds);
    EXPECT_EQ(wxPoint(-1, -1), m_brush.m_ptCursor);
    CHalvicImage8 canvas;
    ASSERT_TRUE(canvas.Create(SHOW_WIDTH, SHOW_HEIGHT));
    std::fill_n(canvas.m_pBits, canvas.m_nTotalPixel, CPixel8(9, 9, 9, 9));
    m_brush.OnRender(&canvas, 0);
    for (uint32_t i = 0; i < canvas.m_nTotalPixel; ++i)
        ASSERT_EQ(CPixel8(0, 0, 0, 0), canvas.m_pBits[i]) << "cleared, no preview";
}

TEST_F(MaskPaintToolView, ThePreviewIsTheProfileInWhiteAtThePointerFainterWhilePainting)
{
    m_brush.m_Brush.m_nBrushSize = 20;
    m_brush.m_Brush.m_nSoftness = 0;
    m_brush.m_Brush.UpdateBrush();
    m_brush.UpdateBrushPreview(false);
    const int S = int(m_brush.m_Brush.m_Mask.m_nWidth);
    ASSERT_EQ(21, S);
    const wxPoint pt = Over(150, 120);
    Move(pt, pt, /*bHeld=*/false);
    CHalvicImage8 canvas;
    ASSERT_TRUE(canvas.Create(SHOW_WIDTH, SHOW_HEIGHT));
    for (const bool bPainting : {false, true})
    {
        SCOPED_TRACE(bPainting ? "painting" : "idle");
        m_brush.m_bPainting = bPainting;
        m_brush.OnRender(&canvas, 0);
        const int f = bPainting ? 32 : 64;
        // The centre of the profile lies at the pointer; its corner (value 0) at the pointer less half the side.
        EXPECT_EQ(CPixel8(255, 255, 255, uint8_t(f * 255 >> 8)), canvas.GetPixel(pt.x, pt.y));
        EXPECT_EQ(CPixel8(255, 255, 255, 0), canvas.GetPixel(pt.x - S / 2, pt.y - S / 2));
        EXPECT_EQ(CPixel8(0, 0, 0, 0), canvas.GetPixel(pt.x - S / 2 - 1, pt.y));
        EXPECT_EQ(CPixel8(0, 0, 0, 0), canvas.GetPixel(pt.x + S - S / 2, pt.y));
    }
    m_brush.m_bPainting = false;

    // At ratio 0.5 the preview is rebuilt at half the side on the next frame.
    ShowAt(0.5);
    m_brush.OnRender(&canvas, 0);
    EXPECT_EQ(10u, m_brush.m_Preview.m_Image.m_nWidth);
    EXPECT_DOUBLE_EQ(0.5, m_brush.m_Preview.m_dRatio);

    // No preview when the remembered pointer is at x 0 or when switched off.
    m_brush.m_ptCursor = wxPoint(0, 50);
    m_brush.OnRender(&canvas, 0);
    EXPECT_EQ(CPixel8(0, 0, 0, 0), canvas.GetPixel(0, 50));
    m_brush.m_ptCursor = pt;
    m_brush.m_bShowPreview = false;
    m_brush.OnRender(&canvas, 0);
    EXPECT_EQ(CPixel8(0, 0, 0, 0), canvas.GetPixel(pt.x, pt.y));
}

TEST_F(MaskPaintToolView, TheOptionBarCarriesTheBrushItemWithTheBrushIcon)
{
    CTestBrush brush;
    brush.m_pToolControl = &m_view; // the bar opens on the window of the tool's control
    ASSERT_TRUE(brush.Create(2001, nullptr, L"brush"));
    EXPECT_EQ(&brush.m_Panel, brush.m_pOptionBar);
    auto pItem = brush.m_Panel.GetItem(CMaskPaintTool::ITEM_BRUSH);
    ASSERT_TRUE(pItem);
    EXPECT_EQ(wxRect(0, 2, 120, 36), pItem->rect);
    EXPECT_EQ(35u, brush.m_Brush.m_Icon.m_nWidth);
    brush.m_Panel.Free(true);
}
