// The crop tool on the real editor page, view and palette: the box drawn, shaped, moved, turned and refused off the
// canvas; the drag search against the full scan; the ratio lock, Shift, the ratio dialog and the hit radius; the OK
// picture's place and the overlay read back from the canvas; the crop against the direct document crops, injected
// failures, the closing question, and undo and redo of the step byte for byte.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/RectEdges.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Src/Trevix/Tools/Crop/CropCommit.h"
#include "Src/Trevix/Tools/Crop/CropGeometry.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/OverlayRenderThread.h"
#include "Tests/Common/ToolTestBench.h"

namespace
{
constexpr int W = 300;
constexpr int H = 200;
constexpr int ANSWER_OK = 5100;
constexpr int ANSWER_CANCEL = 5101;
constexpr int ANSWER_YES = 5103;
constexpr int ANSWER_NO = 5104;

using Corners = std::array<wxPoint, 4>;

// The document's stream with masks, every byte.
// Canvas, layer offsets and pixels: what a crop makes of a document, whatever ids its layers carry.
struct DOC_PIXELS
{
    int nWidth = 0, nHeight = 0;
    std::vector<CPointI> rgOffsets;
    std::vector<std::vector<uint8_t>> rgLayers;
    explicit DOC_PIXELS(const COVDoc& doc) : nWidth(doc.m_sizeCavas.width), nHeight(doc.m_sizeCavas.height)
    {
        for (const auto& pLayer : doc.m_rgpLayers)
        {
            const CHalvicImage16& img = pLayer->m_Bmp;
            const auto* p = reinterpret_cast<const uint8_t*>(img.m_pBits);
            rgOffsets.push_back(pLayer->m_ptOffset);
            rgLayers.emplace_back(p, p + size_t(img.m_nTotalPixel) * sizeof(CPixel16));
        }
    }
    bool operator==(const DOC_PIXELS& o) const
    {
        return nWidth == o.nWidth && nHeight == o.nHeight && rgOffsets == o.rgOffsets && rgLayers == o.rgLayers;
    }
};

// Commit operations that fail on request; a failing crop first really crops, so the restore has work to do.
class CFailingCommit : public CCropCommit
{
public:
    bool m_bFailCopy = false, m_bFailCrop = false, m_bFailCorners = false;

protected:
    bool Duplicate(COVDoc* pCopy, const COVDoc& doc) override
    {
        return !m_bFailCopy && CCropCommit::Duplicate(pCopy, doc);
    }
    bool CropRectangle(COVDoc* pDoc, const CRectI& rc) override
    {
        return CCropCommit::CropRectangle(pDoc, rc) && !m_bFailCrop;
    }
    bool CropCorners(COVDoc* pDoc, const CPointI* rgCorners) override
    {
        return CCropCommit::CropCorners(pDoc, rgCorners) && !m_bFailCorners;
    }
};

class CropToolTest : public ToolTestBench
{
protected:
    void SetUp() override
    {
        // The message boxes open on the bench's window, where the scripted answers reach them.
        CDialogSprite::SetDialogWindow(&m_h);
        ASSERT_TRUE(OpenBench(W, H));
        m_pTool = static_cast<CCropTool*>(g_Tools.GetTool(CToolManagement::ID_CROP));
        ASSERT_TRUE(g_Tools.IsBuilt(CToolManagement::ID_CROP));
        ASSERT_TRUE(m_pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
        Select();
    }
    void TearDown() override
    {
        CCropTool::RegisterLockRatioDialog(nullptr);
        CCropCommit::Install(nullptr);
        ToolTestBench::TearDown();
        CDialogSprite::SetDialogWindow(nullptr);
    }
    // Makes the tool current afresh; a box left from before is dropped first, so leaving asks nothing.
    void Select()
    {
        m_pTool->m_bHasBox = false;
        Palette().SelectTool(m_pTool);
        ASSERT_EQ(m_pTool, View().GetObject());
        ASSERT_TRUE(SetView(1.0, wxPoint(0, 0)));
    }
    CCropTool& Tool() { return *m_pTool; }

    // Input through the window at document points.
    wxPoint Client(wxPoint ptDoc) { return Tool().LogicToScreen(ptDoc) + View().GetRectShow().GetTopLeft(); }
    void Hover(wxPoint ptDoc, int nMods = wxMOD_NONE) { m_h.MouseMove(View(), Client(ptDoc), nMods); }
    void Drag(wxPoint ptFrom, wxPoint ptTo, int nMods = wxMOD_NONE)
    {
        Hover(ptFrom, nMods);
        m_h.LeftDown(View(), Client(ptFrom), nMods);
        m_h.MouseMove(View(), Client(ptTo), nMods);
        m_h.LeftUp(View(), Client(ptTo), nMods);
    }
    // A new box from a to b, drawn with the mouse; a box left from before is dropped first.
    void NewBox(wxPoint a, wxPoint b, int nMods = wxMOD_NONE)
    {
        m_pTool->m_bHasBox = false;
        Drag(a, b, nMods);
        ASSERT_TRUE(m_pTool->m_bHasBox);
    }
    Corners Box() const
    {
        return {m_pTool->m_rgCtrlPts[0], m_pTool->m_rgCtrlPts[1], m_pTool->m_rgCtrlPts[2], m_pTool->m_rgCtrlPts[3]};
    }
    static Corners Upright(int l, int t, int r, int b) { return {wxPoint(l, t), {r, t}, {l, b}, {r, b}}; }
    // The box turned to the angle by the turn handle's own update; false when the canvas refuses it.
    bool Turn(double dAngle)
    {
        if (!Tool().UpdateCropRect(wxPoint(), wxPoint(), true, 0, dAngle, false))
            return false;
        Tool().m_dAngle = dAngle;
        return true;
    }
    // The overlay as the tool paints it.
    std::unique_ptr<CHalvicImage8> Overlay()
    {
        auto pCanvas = std::make_unique<CHalvicImage8>();
        const wxRect rcShow = View().GetRectShow();
        EXPECT_TRUE(pCanvas->Create(uint32_t(rcShow.width), uint32_t(rcShow.height)));
        Tool().OnRender(pCanvas.get(), 0);
        return pCanvas;
    }
    // Registers a ratio dialog that answers with the button and the values.
    void AnswerRatioDialog(int nButton, bool bLock, uint32_t nWidth, uint32_t nHeight)
    {
        CCropTool::RegisterLockRatioDialog([=](CCropTool::LOCK_RATIO* pRatio) {
            m_nDialogRuns++;
            m_lastAsked = *pRatio;
            pRatio->bLock = bLock;
            pRatio->nWidth = nWidth;
            pRatio->nHeight = nHeight;
            return nButton;
        });
    }
    void ClickRatioItem()
    {
        View().PostMessage(MSG_PANEL_CLICKED, CCropTool::ITEM_RATIO, 0, &Tool().m_Panel);
        m_h.Pump();
    }
    int StepCount() { return int(m_pPage->GetHistory().m_rgHeads.size()); }

    CCropTool* m_pTool = nullptr;
    int m_nDialogRuns = 0;
    CCropTool::LOCK_RATIO m_lastAsked;
};

// The same bench with a second thread painting the tool's overlay as the render pass does.
class ToolConcurrencyCrop : public CropToolTest
{
};
} // namespace

// ==================================================================== the box

TEST_F(CropToolTest, AClickMakesAOneByOneBoxAndWithTheLockANoughtByNoughtOne)
{
    Drag(wxPoint(50, 60), wxPoint(50, 60));
    ASSERT_TRUE(Tool().m_bHasBox);
    // Both points equal count as swapped, so the unit grows up and left and ends at the clicked point.
    EXPECT_EQ(Upright(49, 59, 50, 60), Box());

    AnswerRatioDialog(ANSWER_OK, /*bLock=*/true, 3, 2);
    Select();
    ClickRatioItem();
    ASSERT_TRUE(Tool().m_bLockRatio);
    Drag(wxPoint(80, 90), wxPoint(80, 90));
    EXPECT_EQ(Upright(80, 90, 80, 90), Box());
}

TEST_F(CropToolTest, ANewBoxPastTheEdgeIsClampedToTheCanvas)
{
    Drag(wxPoint(250, 150), wxPoint(W + 40, H + 30));
    ASSERT_TRUE(Tool().m_bHasBox);
    EXPECT_EQ(Upright(250, 150, W - 1, H - 1), Box());
    EXPECT_EQ(wxPoint((250 + W - 1) / 2, (150 + H - 1) / 2), Tool().m_ptCenter);
}

TEST_F(CropToolTest, ACornerDraggedOffTheCanvasStopsAtTheNearestValidPoint)
{
    Drag(wxPoint(100, 50), wxPoint(200, 150));
    // An upright box: the corner stops on the last column and row.
    Drag(wxPoint(200, 150), wxPoint(W + 50, H + 80));
    EXPECT_EQ(Upright(100, 50, W - 1, H - 1), Box());
    // Turned: every candidate nearer the pointer would put a corner off the canvas.
    Drag(wxPoint(W - 1, H - 1), wxPoint(220, 160));
    ASSERT_TRUE(Turn(0.2));
    const Corners before = Box();
    Hover(before[3]);
    ASSERT_EQ(3, Tool().m_nPart);
    Drag(before[3], wxPoint(W + 60, H + 60));
    for (const wxPoint& pt : Box())
    {
        EXPECT_GE(pt.x, 0);
        EXPECT_LE(pt.x, W - 1);
        EXPECT_GE(pt.y, 0);
        EXPECT_LE(pt.y, H - 1);
    }
    EXPECT_NE(before, Box()) << "the corner followed as far as it could";
    int nRight = 0, nBottom = 0;
    for (const wxPoint& pt : Box())
        nRight = std::max(nRight, pt.x), nBottom = std::max(nBottom, pt.y);
    EXPECT_TRUE(nRight >= W - 2 || nBottom >= H - 2) << "it stopped against the canvas edge";
}

TEST_F(CropToolTest, ARefusedUpdateKeepsTheBoxAndTheNextTurnStartsFromIt)
{
    Drag(wxPoint(80, 50), wxPoint(220, 150));
    ASSERT_TRUE(Turn(0.3));
    // A resize of the turned box that is accepted, then one that is refused.
    wxMouseEvent evt;
    Tool().m_nPart = 3;
    ASSERT_TRUE(Tool().AdjustPoint(Box()[3] - wxPoint(10, 10), evt));
    const Corners resized = Box();
    const double dl = Tool().m_dLeft, dt = Tool().m_dTop, dr = Tool().m_dRight, db = Tool().m_dBottom;
    const wxPoint centre = Tool().m_ptCenter;
    EXPECT_FALSE(Tool().AdjustPoint(wxPoint(W + 100, H + 100), evt));
    // The refused update leaves the points, the centre and the unturned rectangle as they were.
    EXPECT_EQ(resized, Box());
    EXPECT_EQ(centre, Tool().m_ptCenter);
    EXPECT_EQ(dl, Tool().m_dLeft);
    EXPECT_EQ(dt, Tool().m_dTop);
    EXPECT_EQ(dr, Tool().m_dRight);
    EXPECT_EQ(db, Tool().m_dBottom);
    // Turning to the angle the box already has changes nothing: the turn starts from the box as it is.
    Tool().m_nPart = CCropTool::PART_TURN;
    ASSERT_TRUE(Turn(Tool().m_dAngle));
    const Corners turned = Box();
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // One rounding of the turned corner.
        EXPECT_LE(std::abs(turned[size_t(i)].x - resized[size_t(i)].x), 1);
        EXPECT_LE(std::abs(turned[size_t(i)].y - resized[size_t(i)].y), 1);
    }
}

TEST_F(CropToolTest, TheDragSearchEqualsTheFullScan)
{
    struct STATE
    {
        Corners pts;
        std::array<wxPoint, 4> mids;
        wxPoint centre;
        double a, l, t, r, b;
    };
    CCropTool& tool = Tool();
    auto save = [&] {
        STATE s{Box(), {tool.m_rgCtrlPts[4], tool.m_rgCtrlPts[5], tool.m_rgCtrlPts[6], tool.m_rgCtrlPts[7]},
                tool.m_ptCenter, tool.m_dAngle, tool.m_dLeft, tool.m_dTop, tool.m_dRight, tool.m_dBottom};
        return s;
    };
    auto load = [&](const STATE& s) {
        for (int i = 0; i < 4; ++i)
        {
            tool.m_rgCtrlPts[i] = s.pts[size_t(i)];
            tool.m_rgCtrlPts[4 + i] = s.mids[size_t(i)];
        }
        tool.m_ptCenter = s.centre;
        tool.m_dAngle = s.a, tool.m_dLeft = s.l, tool.m_dTop = s.t, tool.m_dRight = s.r, tool.m_dBottom = s.b;
    };
    std::mt19937 rng(1215);
    std::uniform_int_distribution<int> x(0, W - 1), y(0, H - 1), jump(-120, 120), part(0, 10);
    std::uniform_real_distribution<double> angle(-0.6, 0.6);
    wxMouseEvent evt;
    int nCases = 0;
    for (int i = 0; i < 80; ++i)
    {
        tool.m_dAngle = 0;
        tool.m_nPart = CCropTool::PART_NEW;
        ASSERT_TRUE(tool.UpdateCropRect(wxPoint(x(rng), y(rng)), wxPoint(x(rng), y(rng)), false, 0, 0, false));
        tool.m_bHasBox = true;
        Turn(angle(rng));
        const int nPart = part(rng);
        if (nPart == CCropTool::PART_OK)
            continue;
        tool.m_nPart = nPart;
        tool.m_nLastPart = CCropTool::PART_NONE;
        tool.m_ptDown = nPart < 8 ? tool.m_rgCtrlPts[nPart] : wxPoint(x(rng), y(rng));
        tool.m_dDownAngle = tool.m_dAngle;
        tool.m_ptDownTL = tool.m_rgCtrlPts[0];
        tool.m_ptDownBR = tool.m_rgCtrlPts[3];
        const wxPoint ptLast = tool.LogicToScreen(tool.m_ptDown);
        const wxPoint pt = ptLast + wxPoint(jump(rng), jump(rng));
        SCOPED_TRACE(testing::Message() << "case " << i << " part " << nPart);

        const STATE before = save();
        auto fnAccept = [&](wxPoint p) {
            const bool bOk = tool.AdjustPoint(p, evt);
            load(before);
            return bOk;
        };
        const wxPoint start = tool.RegularPoint(tool.ScreenToLogic(ptLast));
        wxPoint best = start;
        ScanNearestValid(start, tool.RegularPoint(tool.ScreenToLogic(pt)), fnAccept, &best);
        tool.AdjustPoint(best, evt);
        const STATE expected = save();
        load(before);

        tool.DragPart(evt, ptLast, pt);
        EXPECT_EQ(expected.pts, Box());
        EXPECT_EQ(expected.centre, tool.m_ptCenter);
        EXPECT_EQ(expected.a, tool.m_dAngle);
        ++nCases;
    }
    EXPECT_GT(nCases, 50);
}

// ==================================================================== handles, lock and hit test

TEST_F(CropToolTest, EdgeHandlesUnderTheRatioLock)
{
    const struct
    {
        const char* pszCase;
        uint32_t nW, nH;
        bool rgEdgeWorks[4]; // top, right, bottom, left
    } rgCases[] = {
        {"ratio below 1", 1, 2, {false, false, false, false}},
        {"ratio 1", 5, 5, {false, true, false, true}},
        {"ratio above 1", 2, 1, {true, true, true, true}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        AnswerRatioDialog(ANSWER_OK, /*bLock=*/true, c.nW, c.nH);
        for (int nHandle = 0; nHandle < CCropTool::CONTROL_POINTS; ++nHandle)
        {
            SCOPED_TRACE(nHandle);
            Select();
            ClickRatioItem();
            ASSERT_TRUE(Tool().m_bLockRatio);
            Drag(wxPoint(110, 70), wxPoint(170, 130));
            const Corners before = Box();
            // Outward from the centre by 12 pixels each way the handle faces.
            const wxPoint ptHandle = Tool().m_rgCtrlPts[nHandle];
            const wxPoint d(ptHandle.x < Tool().m_ptCenter.x ? -12 : ptHandle.x > Tool().m_ptCenter.x ? 12 : 0,
                            ptHandle.y < Tool().m_ptCenter.y ? -12 : ptHandle.y > Tool().m_ptCenter.y ? 12 : 0);
            Hover(ptHandle);
            ASSERT_EQ(nHandle, Tool().m_nPart);
            Drag(ptHandle, ptHandle + d);
            const bool bWorks = nHandle < 4 || c.rgEdgeWorks[nHandle - 4];
            EXPECT_EQ(bWorks, before != Box());
            // The box keeps the ratio either way (one unit of rounding).
            const double w = Box()[3].x - Box()[0].x, h = Box()[3].y - Box()[0].y;
            EXPECT_NEAR(w, h * c.nW / c.nH, 1.0);
        }
    }
}

TEST_F(CropToolTest, ShiftLocksToTheCanvasProportionsOnlyWhileHeld)
{
    Drag(wxPoint(20, 20), wxPoint(120, 50), wxMOD_SHIFT);
    Corners box = Box();
    // 300 x 200: the height follows the width.
    EXPECT_NEAR(double(box[3].x - box[0].x) / (box[3].y - box[0].y), double(W) / H, 0.02);
    Drag(box[3], wxPoint(170, 60));
    box = Box();
    EXPECT_EQ(Upright(20, 20, 170, 60), box) << "without Shift the corner goes where it is put";
}

TEST_F(CropToolTest, ACancelledRatioDialogChangesNothingAndWithoutADialogTheItemIsOff)
{
    // The program registers its ratio dialog when it makes the tools; without one the item is off.
    EXPECT_TRUE(CCropTool::HasLockRatioDialog());
    CCropTool::RegisterLockRatioDialog(nullptr);
    Select();
    EXPECT_FALSE(Tool().m_Panel.GetItem(CCropTool::ITEM_RATIO)->bEnabled) << "no ratio dialog registered";
    Drag(wxPoint(40, 40), wxPoint(200, 100));
    const Corners box = Box();
    AnswerRatioDialog(ANSWER_CANCEL, /*bLock=*/true, 1, 1);
    ClickRatioItem();
    EXPECT_EQ(1, m_nDialogRuns);
    EXPECT_FALSE(m_lastAsked.bLock);
    EXPECT_EQ(uint32_t(W), m_lastAsked.nWidth) << "unlocked, the dialog starts from the canvas";
    EXPECT_EQ(uint32_t(H), m_lastAsked.nHeight);
    EXPECT_FALSE(Tool().m_bLockRatio);
    EXPECT_EQ(double(W) / H, Tool().m_dRatio);
    EXPECT_EQ(box, Box());
    // OK locks, refits the box and shows the locked picture.
    AnswerRatioDialog(ANSWER_OK, /*bLock=*/true, 1, 1);
    Select();
    EXPECT_TRUE(Tool().m_Panel.GetItem(CCropTool::ITEM_RATIO)->bEnabled);
    NewBox(wxPoint(40, 20), wxPoint(200, 100));
    ClickRatioItem();
    EXPECT_TRUE(Tool().m_bLockRatio);
    EXPECT_EQ(Box()[3].x - Box()[0].x, Box()[3].y - Box()[0].y);
}

TEST_F(CropToolTest, TheHitRadiusFollowsTheZoom)
{
    const struct
    {
        double dRatio;
        int nRadius;
    } rgCases[] = {{2.0, 3}, {4.0, 3}, {1.0, 6}, {0.25, 24}};
    Drag(wxPoint(60, 40), wxPoint(240, 160));
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.dRatio);
        ASSERT_TRUE(SetView(c.dRatio, wxPoint(0, 0)));
        const wxPoint corner = Tool().m_rgCtrlPts[0];
        Tool().ChenageMouseOver(corner - wxPoint(c.nRadius - 1, 0));
        EXPECT_EQ(0, Tool().m_nPart);
        Tool().ChenageMouseOver(corner - wxPoint(c.nRadius, 0));
        EXPECT_EQ(CCropTool::PART_TURN, Tool().m_nPart);
    }
}

TEST_F(CropToolTest, TheOkPictureSitsInTheCentreOrBesideIt)
{
    // A large box: centred.
    NewBox(wxPoint(20, 20), wxPoint(280, 180));
    Overlay();
    const wxPoint c = Tool().LogicToScreen(Tool().m_ptCenter);
    EXPECT_EQ(wxRect(c.x - 12, c.y - 12, 24, 24), Tool().m_rcOK);
    // Small boxes: right of the centre in the left half of the view, left of it in the right half (the canvas lies
    // in the middle of the view).
    const int nHalf = View().GetRectShow().width / 2;
    NewBox(wxPoint(10, 10), wxPoint(60, 60));
    Overlay();
    const wxPoint cl = Tool().LogicToScreen(Tool().m_ptCenter);
    ASSERT_LE(cl.x, nHalf);
    EXPECT_EQ(wxRect(cl.x + 70, cl.y - 12, 24, 24), Tool().m_rcOK);
    NewBox(wxPoint(240, 10), wxPoint(290, 60));
    Overlay();
    const wxPoint cr = Tool().LogicToScreen(Tool().m_ptCenter);
    ASSERT_GT(cr.x, nHalf);
    EXPECT_EQ(wxRect(cr.x - 82, cr.y - 12, 24, 24), Tool().m_rcOK);
    // Only the top and the right side decide: a box wide but low is small.
    NewBox(wxPoint(20, 80), wxPoint(280, 150));
    Overlay();
    const wxPoint cw = Tool().LogicToScreen(Tool().m_ptCenter);
    EXPECT_NE(wxRect(cw.x - 12, cw.y - 12, 24, 24), Tool().m_rcOK);
}

// ==================================================================== the overlay

TEST_F(CropToolTest, TheOverlayVeilsOutsideAndDrawsFrameThirdsAndGoldenMarks)
{
    Drag(wxPoint(30, 30), wxPoint(270, 180));
    std::unique_ptr<CHalvicImage8> pCanvas = Overlay();
    auto at = [&](wxPoint ptDoc) { return pCanvas->GetPixel(Tool().LogicToScreen(ptDoc).x, Tool().LogicToScreen(ptDoc).y); };
    EXPECT_EQ(CPixel8(255, 255, 255, 64), at(wxPoint(10, 10))) << "veiled outside";
    EXPECT_EQ(CPixel8(255, 255, 255, 64), at(wxPoint(290, 190)));
    EXPECT_EQ(0, at(wxPoint(60, 50)).a) << "clear inside, away from every line";
    // The frame along the top edge.
    EXPECT_NEAR(230, at(wxPoint(150, 30)).r, 2);
    EXPECT_GT(at(wxPoint(150, 30)).a, 64);
    // The first thirds line (a third down) is dashed, light and dark in turns, at opacity 128: drawn along its
    // whole length, never at full strength.
    const int yThird = (2 * 30 + 180) / 3;
    int nLight = 0, nDark = 0;
    for (int x = 40; x < 260; ++x)
    {
        const CPixel8 px = at(wxPoint(x, yThird));
        EXPECT_GT(px.a, 0) << x;
        EXPECT_LT(px.a, 255) << x;
        nLight += px.r > 100 ? 1 : 0;
        nDark += px.r < 50 ? 1 : 0;
    }
    EXPECT_GT(nLight, 20);
    EXPECT_GT(nDark, 20) << "dashed";
    // Golden marks in a large box, none in a small one.
    const wxPoint gold(int(0.618 * 30 + 0.382 * 270), int(0.618 * 30 + 0.382 * 180));
    EXPECT_GT(at(gold).a, 0);
    NewBox(wxPoint(100, 60), wxPoint(160, 110));
    pCanvas = Overlay();
    const wxPoint smallGold(int(0.618 * 100 + 0.382 * 160), int(0.618 * 60 + 0.382 * 110));
    EXPECT_EQ(0, at(smallGold).a);
    // No box: nothing at all.
    Select();
    pCanvas = Overlay();
    for (uint32_t i = 0; i < pCanvas->m_nWidth * pCanvas->m_nHeight; ++i)
        ASSERT_EQ(0, pCanvas->m_pBits[i].a);
}

// ==================================================================== the crop

TEST_F(CropToolTest, CornersOnTheFirstAndLastPixelsKeepTheWholeCanvas)
{
    const DOC_PIXELS before(Doc());
    Drag(wxPoint(0, 0), wxPoint(W - 1, H - 1));
    ASSERT_EQ(Upright(0, 0, W - 1, H - 1), Box());
    ASSERT_TRUE(Tool().Crop());
    EXPECT_TRUE(before == DOC_PIXELS(Doc()));
}

TEST_F(CropToolTest, AnUprightBoxCropsAsTheDocumentCropAndATurnedOneAsTheFreeCrop)
{
    // Upright, ended by the OK picture.
    COVDoc expected;
    ASSERT_TRUE(expected.DuplicateFrom(&Doc()));
    CSimpleTransform transform;
    ASSERT_TRUE(transform.Crop(&expected, RectFromInclusiveCorners(CPointI(40, 30), CPointI(210, 150))));
    Drag(wxPoint(40, 30), wxPoint(210, 150));
    Overlay();
    const wxRect rcOK = Tool().m_rcOK;
    const int nSteps = StepCount();
    m_h.MouseMove(View(), rcOK.GetTopLeft() + wxPoint(5, 5) + View().GetRectShow().GetTopLeft());
    ASSERT_EQ(CCropTool::PART_OK, Tool().m_nPart);
    m_h.LeftDown(View(), rcOK.GetTopLeft() + wxPoint(5, 5) + View().GetRectShow().GetTopLeft());
    EXPECT_TRUE(DOC_PIXELS(expected) == DOC_PIXELS(Doc()));
    EXPECT_EQ(nSteps + 1, StepCount());
    EXPECT_EQ(nullptr, View().GetObject()) << "put away";

    // Turned, ended by a double click.
    Select();
    NewBox(wxPoint(20, 20), wxPoint(150, 100));
    ASSERT_TRUE(Turn(0.25));
    const Corners box = Box();
    COVDoc expectedTurned;
    ASSERT_TRUE(expectedTurned.DuplicateFrom(&Doc()));
    const CPointI rgCorners[4] = {{box[0].x, box[0].y}, {box[1].x, box[1].y}, {box[2].x, box[2].y},
                                  {box[3].x, box[3].y}};
    ASSERT_TRUE(transform.FreeCrop(&expectedTurned, rgCorners));
    m_h.DoubleClick(View(), Client(Tool().m_ptCenter));
    EXPECT_TRUE(DOC_PIXELS(expectedTurned) == DOC_PIXELS(Doc()));
    EXPECT_EQ(nSteps + 2, StepCount());
    EXPECT_EQ(std::wstring(Str("hisCrop")), m_pPage->GetHistory().m_rgHeads.back().szName);
    EXPECT_EQ(HIS_TYPE_DOCUMENT, m_pPage->GetHistory().m_rgHeads.back().nType);
    EXPECT_EQ(nullptr, View().GetObject());
}

TEST_F(CropToolTest, ReturnCropsTheBoxAsTheOkPictureDoesAndWithoutABoxDoesNothing)
{
    const int nSteps = StepCount();
    m_h.Focus(&View(), /*bKeyboard=*/false);
    m_h.Key(WXK_RETURN);
    EXPECT_EQ(nSteps, StepCount()) << "no box, no crop";
    EXPECT_EQ(m_pTool, View().GetObject()) << "the tool stays";

    COVDoc expected;
    ASSERT_TRUE(expected.DuplicateFrom(&Doc()));
    ASSERT_TRUE(CSimpleTransform().Crop(&expected, RectFromInclusiveCorners(CPointI(40, 30), CPointI(210, 150))));
    NewBox(wxPoint(40, 30), wxPoint(210, 150));
    m_h.Key(WXK_RETURN);
    EXPECT_TRUE(DOC_PIXELS(expected) == DOC_PIXELS(Doc()));
    EXPECT_EQ(nSteps + 1, StepCount());
    EXPECT_EQ(nullptr, View().GetObject()) << "put away";
}

TEST_F(CropToolTest, TurningIsNotOfferedWithSeveralLayers)
{
    Drag(wxPoint(60, 40), wxPoint(200, 150));
    Tool().ChenageMouseOver(wxPoint(10, 10));
    EXPECT_EQ(CCropTool::PART_TURN, Tool().m_nPart);
    std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(20, 20);
    ASSERT_EQ(2, Doc().AddImageLayer(pImage.get(), L"layer", -1));
    Tool().ChenageMouseOver(wxPoint(10, 10));
    EXPECT_EQ(CCropTool::PART_NONE, Tool().m_nPart);
}

TEST_F(CropToolTest, FailuresLeaveTheDocumentStreamAsItWasAndRecordNothing)
{
    const struct
    {
        const char* pszCase;
        bool bCopy, bCrop, bCorners, bTurned;
    } rgCases[] = {
        {"copy", true, false, false, false},
        {"rectangular crop", false, true, false, false},
        {"perspective crop", false, false, true, true},
    };
    CFailingCommit commit;
    CCropCommit::Install(&commit);
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        commit.m_bFailCopy = c.bCopy, commit.m_bFailCrop = c.bCrop, commit.m_bFailCorners = c.bCorners;
        Select();
        Drag(wxPoint(30, 20), wxPoint(160, 120));
        if (c.bTurned)
        {
            ASSERT_TRUE(Turn(0.1));
        }
        const std::vector<uint8_t> before = DocumentStream(Doc(), /*bWithMasks=*/true);
        const int nSteps = StepCount();
        m_h.DoubleClick(View(), Client(Tool().m_ptCenter));
        EXPECT_EQ(before, DocumentStream(Doc(), /*bWithMasks=*/true));
        EXPECT_EQ(nSteps, StepCount());
        EXPECT_EQ(nullptr, View().GetObject()) << "put away all the same";
    }
    // A box outside the canvas fails in the document crop, and the document stays.
    commit.m_bFailCopy = commit.m_bFailCrop = commit.m_bFailCorners = false;
    Select();
    Drag(wxPoint(30, 20), wxPoint(160, 120));
    Tool().m_rgCtrlPts[3] = wxPoint(W + 10, H + 10);
    const std::vector<uint8_t> before = DocumentStream(Doc(), /*bWithMasks=*/true);
    EXPECT_FALSE(Tool().Crop());
    EXPECT_EQ(before, DocumentStream(Doc(), /*bWithMasks=*/true));
}

TEST_F(CropToolTest, LeavingWithABoxAsksYesCropsNoDiscards)
{
    const struct
    {
        int nAnswer;
        bool bCrops;
    } rgCases[] = {{ANSWER_NO, false}, {ANSWER_YES, true}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nAnswer);
        Select();
        Drag(wxPoint(30, 20), wxPoint(120, 90));
        const int nSteps = StepCount();
        const wxSize canvas(Doc().m_sizeCavas.width, Doc().m_sizeCavas.height);
        AnswerNextMessageBox(c.nAnswer);
        Palette().SelectTool(nullptr);
        EXPECT_EQ(0u, m_h.GetWaitingScripts()) << "the question was asked";
        EXPECT_FALSE(Tool().m_bHasBox);
        EXPECT_EQ(c.bCrops ? nSteps + 1 : nSteps, StepCount());
        EXPECT_EQ(c.bCrops ? wxSize(91, 71) : canvas,
                  wxSize(Doc().m_sizeCavas.width, Doc().m_sizeCavas.height));
    }
    // Without a box nothing is asked.
    Select();
    Palette().SelectTool(nullptr);
    EXPECT_EQ(0u, m_h.GetWaitingScripts());
}

TEST_F(CropToolTest, UndoAndRedoGiveTheStreamsBeforeAndAfterByteForByte)
{
    // The document as the undo store gives it back (its raster codec's fixed point), before the crop.
    ASSERT_TRUE(m_pPage->GetHistory().Restore(m_pPage->GetHistory().m_nCurStep, false));
    const std::vector<uint8_t> before = DocumentStream(Doc(), /*bWithMasks=*/true);
    Drag(wxPoint(30, 20), wxPoint(160, 120));
    ASSERT_TRUE(Turn(0.15));
    ASSERT_TRUE(Tool().Crop());
    const std::vector<uint8_t> after = DocumentStream(Doc(), /*bWithMasks=*/true);
    ASSERT_NE(before, after);
    COVHistory& history = m_pPage->GetHistory();
    const int nCur = history.m_nCurStep;
    ASSERT_TRUE(history.Restore(nCur - 1, false));
    EXPECT_EQ(before, DocumentStream(Doc(), /*bWithMasks=*/true));
    ASSERT_TRUE(history.Restore(nCur, false));
    EXPECT_EQ(after, DocumentStream(Doc(), /*bWithMasks=*/true));
}

// ==================================================================== the render thread

TEST_F(ToolConcurrencyCrop, TheOverlayPaintsWhileTheBoxIsDrawnShapedMovedAndTurned)
{
    const wxRect rcShow = View().GetRectShow();
    COverlayRenderThread render(View(), Tool(), rcShow.GetSize());
    Drag(wxPoint(60, 50), wxPoint(200, 150));
    ASSERT_TRUE(Tool().m_bHasBox);
    for (int nRound = 0; nRound < 8; ++nRound)
    {
        SCOPED_TRACE(nRound);
        const Corners before = Box();
        // A corner, an edge, the inside and the outside: shaping, moving and turning the box.
        Drag(before[3], before[3] + wxPoint(4, 3));
        Drag(Tool().m_rgCtrlPts[CCropTool::PART_RIGHT_EDGE], Tool().m_rgCtrlPts[CCropTool::PART_RIGHT_EDGE] +
                                                                 wxPoint(-3, 0));
        // Inside, away from the OK picture the render pass places on the box's centre.
        Drag(wxPoint(80, 70), wxPoint(80 + (nRound % 2 ? 5 : -5), 70));
        Drag(wxPoint(20, 20), wxPoint(22, 18));
        Hover(wxPoint(120, 100));
    }
    EXPECT_GT(render.Stop(), 0);
    EXPECT_TRUE(Tool().m_bHasBox);
    EXPECT_FALSE(Tool().m_bDragging);
}
