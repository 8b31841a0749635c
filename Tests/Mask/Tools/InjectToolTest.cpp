// The seed tools on the in/out page, driven through the mask view: the disc (a 5-pixel cross at radius 1, 13 pixels
// at radius 2, clipped at the borders), its radius from the extraction's reduction of the photo, the first click
// making the channel in its unknown state, the refusal over certain pixels, taking seeds back (off-image ones first,
// overlapped certain pixels back to unknown), the working image showing the photo under a seed, and the
// automatic-apply switch with its runs.
#include "Src/Mask/Tools/InjectTool.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Mask/Tools/AutoApplyBar.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Tests/Mask/Pages/InOutMaskPageFixture.h"
#include "Tests/Mask/Tools/BrushTestSupport.h"

using namespace InOutPageTest;
using Param = CInOutParamPage;

namespace
{
constexpr uint32_t PHOTO_W = 200;
constexpr uint32_t PHOTO_H = 150;
const CPixel16 WORK_MARK(1, 2, 3);

// The pixels of a channel that hold the value, as points.
std::vector<CPointI> PixelsOf(const CChannel8& ch, uint8_t nValue)
{
    std::vector<CPointI> rg;
    for (int y = 0; y < int(ch.m_nHeight); ++y)
        for (int x = 0; x < int(ch.m_nWidth); ++x)
            if (ch.Get(x, y) == nValue)
                rg.emplace_back(x, y);
    return rg;
}

std::vector<CPointI> Shifted(CPointI c, std::initializer_list<CPointI> rg)
{
    std::vector<CPointI> out;
    for (const CPointI& d : rg)
        out.emplace_back(c.x + d.x, c.y + d.y);
    return out;
}

const std::initializer_list<CPointI> CROSS = {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}};

class InjectToolTest : public CInOutPageFixture
{
protected:
    static void SetUpTestSuite() { BrushTest::UseTempSettings(); }

    void SetUp() override
    {
        CInOutPageFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_Data.WriteProfileInt(Profile::MaskInOutTrimapAutoApply, 1);
    }
    void OpenPhoto(uint32_t w = PHOTO_W, uint32_t h = PHOTO_H)
    {
        m_pPhoto = TestImages::Ramp16(w, h);
        ASSERT_TRUE(m_pPhoto);
        Open(m_pPhoto.get());
        View().SetRatio(1.0);
        // The working image differs from the photo, so a seed's copy shows.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                *Doc().m_imgWork.GetBuffer(int(x), int(y)) = WORK_MARK;
    }

    CMaskView& View() { return m_page.GetView(); }
    CMaskDoc& Doc() { return m_page.GetDoc(); }
    CInjectTool& Choose(unsigned int nID)
    {
        CInjectTool* p = static_cast<CInjectTool*>(m_page.FindTool(nID));
        EXPECT_NE(nullptr, p);
        EXPECT_TRUE(m_page.SelectTool(p));
        EXPECT_EQ(p, View().GetTool());
        return *p;
    }
    wxPoint At(CPointI p) { return ViewPointOf(p); }
    void Move(CPointI p) { m_h.MouseMove(View(), At(p)); }
    void Click(CPointI p) { m_h.Click(View(), At(p)); }
    void RightClick(CPointI p)
    {
        m_h.MouseMove(View(), At(p));
        m_h.RightDown(View(), At(p));
        m_h.RightUp(View(), At(p));
    }
    CChannel8* Plane(int n)
    {
        CChannel8* p = Doc().GetChannel(n);
        return p && p->m_pBits ? p : nullptr;
    }
    bool SwitchEnabled(CInjectTool& tool)
    {
        auto pItem = tool.GetPanel().GetItem(AutoApplyBar::ITEM_AUTO_APPLY);
        EXPECT_TRUE(pItem);
        return pItem && pItem->bEnabled;
    }
    // Both masks everywhere undecided (inside 0, outer 255).
    void MarkUndecided()
    {
        Mark(RectPlane(PHOTO_W, PHOTO_H, CRectI(0, 0, 0, 0)), RectPlane(PHOTO_W, PHOTO_H, CRectI(0, 0, PHOTO_W, PHOTO_H)));
    }

    std::unique_ptr<CHalvicImage16> m_pPhoto;
};

// ==================================================================== the disc

TEST_F(InjectToolTest, TheDiscIsACrossAtRadiusOneAndThirteenPixelsAtTwoClippedAtTheBorders)
{
    const struct
    {
        const char* pszCase;
        CPointI c;
        int nRadius;
        std::vector<CPointI> rgPixels; // in row order
    } rgCases[] = {
        {"cross", {10, 10}, 1, {{10, 9}, {9, 10}, {10, 10}, {11, 10}, {10, 11}}},
        {"radius 2",
         {10, 10},
         2,
         {{10, 8}, {9, 9}, {10, 9}, {11, 9}, {8, 10}, {9, 10}, {10, 10}, {11, 10}, {12, 10}, {9, 11}, {10, 11},
          {11, 11}, {10, 12}}},
        {"top-left corner", {0, 0}, 1, {{0, 0}, {1, 0}, {0, 1}}},
        {"bottom-right corner", {19, 14}, 1, {{19, 13}, {18, 14}, {19, 14}}},
        {"off the image by one", {-1, 5}, 1, {{0, 5}}},
        {"far off the image", {-100, -100}, 2, {}},
        {"beyond the int range", {INT32_MAX, INT32_MIN}, 2, {}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        CChannel8 ch;
        ASSERT_TRUE(ch.Create(20, 15));
        std::fill_n(ch.m_pBits, ch.m_nbyteSize, uint8_t(0));
        CInjectTool::PaintDisc(ch, c.c, c.nRadius, 255, nullptr, nullptr);
        EXPECT_EQ(c.rgPixels, PixelsOf(ch, 255));
    }
}

// ==================================================================== planting

TEST_F(InjectToolTest, TheFirstClickMakesTheChannelInItsUnknownStateAndPlantsTheSeed)
{
    OpenPhoto();
    const struct
    {
        unsigned int nTool;
        int nChannel;
        uint8_t nUnknown, nSure;
        CPointI c;
    } rgCases[] = {{Param::TOOL_IN_INJECT, MASK_CHANNEL_INSIDE, 0, 255, {50, 40}},
                   {Param::TOOL_OUT_INJECT, MASK_CHANNEL_OUTER, 255, 0, {120, 90}}};
    for (const auto& k : rgCases)
    {
        SCOPED_TRACE(k.nChannel);
        ASSERT_EQ(nullptr, Plane(k.nChannel));
        CInjectTool& tool = Choose(k.nTool);
        EXPECT_EQ(1, tool.SeedRadius());
        Move(k.c);
        EXPECT_TRUE(tool.CanInject());
        Doc().m_bContentChanged = false;
        Click(k.c);
        const CChannel8* p = Plane(k.nChannel);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(PHOTO_W, p->m_nWidth);
        EXPECT_EQ(Shifted(k.c, CROSS), PixelsOf(*p, k.nSure));
        EXPECT_EQ(size_t(PHOTO_W) * PHOTO_H - 5, PixelsOf(*p, k.nUnknown).size());
        EXPECT_TRUE(Doc().m_bContentChanged);
        EXPECT_EQ(std::vector<CPointI>{k.c}, tool.GetSeeds());
        m_page.SelectTool(nullptr);
        // Under the seed the working image shows the photo again, all four components.
        for (const CPointI& q : Shifted(k.c, CROSS))
        {
            const CPixel16 want = *m_pPhoto->GetBuffer(q.x, q.y);
            const CPixel16 got = *Doc().m_imgWork.GetBuffer(q.x, q.y);
            EXPECT_EQ(want.r, got.r);
            EXPECT_EQ(want.g, got.g);
            EXPECT_EQ(want.b, got.b);
            EXPECT_EQ(want.a, got.a);
        }
    }
    // Elsewhere the working image is untouched.
    const CPointI c(50, 40);
    EXPECT_EQ(WORK_MARK.r, Doc().m_imgWork.GetBuffer(c.x + 2, c.y)->r);
    EXPECT_EQ(WORK_MARK.a, Doc().m_imgWork.GetBuffer(c.x + 2, c.y)->a);
}

TEST_F(InjectToolTest, TheRadiusIsTheExtractionsReductionOfThePhoto)
{
    // A long side of 2100 pixels runs the extraction at half size: the disc grows to radius 2.
    OpenPhoto(2100, 40);
    CInjectTool& tool = Choose(Param::TOOL_IN_INJECT);
    EXPECT_EQ(2, tool.SeedRadius());
    const CPointI c(1000, 20);
    Move(c);
    Click(c);
    ASSERT_NE(nullptr, Plane(MASK_CHANNEL_INSIDE));
    EXPECT_EQ(13u, PixelsOf(*Plane(MASK_CHANNEL_INSIDE), 255).size());
}

TEST_F(InjectToolTest, ACertainPixelPlantsNothingAndShowsTheNoEntryCursor)
{
    OpenPhoto();
    // Inside certain on the left, outer certain on the right, undecided between.
    Mark(RectPlane(PHOTO_W, PHOTO_H, CRectI(0, 0, 50, PHOTO_H)), RectPlane(PHOTO_W, PHOTO_H, CRectI(0, 0, 150, PHOTO_H)));
    g_Data.WriteProfileInt(Profile::MaskInOutTrimapAutoApply, 0);
    CInjectTool& tool = Choose(Param::TOOL_OUT_INJECT);
    const struct
    {
        CPointI p;
        bool bCan;
    } rgCases[] = {{{20, 20}, false}, {{170, 20}, false}, {{100, 20}, true}, {{49, 20}, false}, {{50, 20}, true}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.p.x);
        const std::vector<uint8_t> rgOuter(Plane(MASK_CHANNEL_OUTER)->m_pBits,
                                           Plane(MASK_CHANNEL_OUTER)->m_pBits + PHOTO_W * PHOTO_H);
        Move(c.p);
        EXPECT_EQ(c.bCan, tool.CanInject());
        wxMouseEvent evt;
        EXPECT_EQ(c.bCan, tool.OnButtonDown(true, tool.LogicToScreen(wxPoint(c.p.x, c.p.y)), evt));
        if (!c.bCan)
        {
            EXPECT_EQ(rgOuter, std::vector<uint8_t>(Plane(MASK_CHANNEL_OUTER)->m_pBits,
                                                    Plane(MASK_CHANNEL_OUTER)->m_pBits + PHOTO_W * PHOTO_H));
            // The right button is refused the same way while the pointer rests there.
            EXPECT_FALSE(tool.OnButtonDown(false, tool.LogicToScreen(wxPoint(c.p.x, c.p.y)), evt));
        }
    }
    EXPECT_EQ(2u, tool.GetSeeds().size());
    EXPECT_TRUE(m_worker.Jobs().empty());
}

TEST_F(InjectToolTest, TheCursorTellsUndecidedFromCertainPixels)
{
    OpenPhoto();
    Mark(RectPlane(PHOTO_W, PHOTO_H, CRectI(0, 0, 50, PHOTO_H)), RectPlane(PHOTO_W, PHOTO_H, CRectI(0, 0, PHOTO_W, PHOTO_H)));
    Choose(Param::TOOL_IN_INJECT);
    const char* const* pLast = nullptr;
    g_App.m_Resource.SetCursorLoader([&](const char* const* rgszXpm, int, int) {
        pLast = rgszXpm;
        return wxCursor();
    });
    auto Shows = [&](int nType) {
        const ToolCursor::ENTRY entry = ToolCursor::Lookup(nType);
        return entry.kind == ToolCursor::Kind::Picture ? entry.rgszXpm == pLast
                                                       : entry.nStock == m_h.GetStandardCursor();
    };
    Move({20, 20});
    EXPECT_TRUE(Shows(TOOL_CURSOR_NO_ENTRY));
    Move({100, 20});
    EXPECT_TRUE(Shows(TOOL_CURSOR_PENCIL));
    g_App.m_Resource.SetCursorLoader(nullptr);
}

// ==================================================================== taking back

TEST_F(InjectToolTest, TakingASeedBackResetsItsWholeDiscToUnknown)
{
    OpenPhoto();
    // One certain object pixel beside an undecided one: the seed next to it overlaps it.
    auto pInside = RectPlane(PHOTO_W, PHOTO_H, CRectI(61, 40, 1, 1));
    Mark(pInside, RectPlane(PHOTO_W, PHOTO_H, CRectI(0, 0, PHOTO_W, PHOTO_H)));
    g_Data.WriteProfileInt(Profile::MaskInOutTrimapAutoApply, 0);
    CInjectTool& tool = Choose(Param::TOOL_IN_INJECT);
    const CPointI c(60, 40);
    Move(c);
    Click(c);
    EXPECT_EQ(Shifted(c, CROSS), PixelsOf(*Plane(MASK_CHANNEL_INSIDE), 255));
    // Right after planting, without a move, the right button takes it back.
    m_h.RightDown(View(), At(c));
    m_h.RightUp(View(), At(c));
    EXPECT_TRUE(PixelsOf(*Plane(MASK_CHANNEL_INSIDE), 255).empty()) << "the certain pixel it overlapped too";
    EXPECT_TRUE(tool.GetSeeds().empty());
    // With no seed left the right button changes nothing.
    const std::vector<uint8_t> rgBefore(Plane(MASK_CHANNEL_INSIDE)->m_pBits,
                                        Plane(MASK_CHANNEL_INSIDE)->m_pBits + PHOTO_W * PHOTO_H);
    RightClick(c);
    EXPECT_EQ(rgBefore, std::vector<uint8_t>(Plane(MASK_CHANNEL_INSIDE)->m_pBits,
                                             Plane(MASK_CHANNEL_INSIDE)->m_pBits + PHOTO_W * PHOTO_H));
    // Seeds of an earlier visit cannot be taken back.
    Click(c);
    m_page.SelectTool(nullptr);
    Choose(Param::TOOL_IN_INJECT);
    RightClick({100, 100});
    EXPECT_EQ(Shifted(c, CROSS), PixelsOf(*Plane(MASK_CHANNEL_INSIDE), 255));
}

TEST_F(InjectToolTest, AClickOffTheImageIsRememberedAndTakenBackFirst)
{
    OpenPhoto();
    CInjectTool& tool = Choose(Param::TOOL_OUT_INJECT);
    const CPointI corner(0, 0), off(-6, 30);
    Move(corner);
    Click(corner);
    EXPECT_EQ((std::vector<CPointI>{{0, 0}, {1, 0}, {0, 1}}), PixelsOf(*Plane(MASK_CHANNEL_OUTER), 0));
    // The pointer test clamps into the photo, so the click off its left edge is taken, and changes no pixel.
    Move(off);
    EXPECT_TRUE(tool.CanInject());
    Click(off);
    EXPECT_EQ(3u, PixelsOf(*Plane(MASK_CHANNEL_OUTER), 0).size());
    ASSERT_EQ(2u, tool.GetSeeds().size());
    EXPECT_EQ(corner, tool.GetSeeds()[0]);
    EXPECT_LT(tool.GetSeeds()[1].x, -1);
    // Taking back needs an undecided pixel under the pointer, as planting does.
    const CPointI undecided(100, 100);
    RightClick(undecided);
    EXPECT_EQ(3u, PixelsOf(*Plane(MASK_CHANNEL_OUTER), 0).size()) << "the off-image seed went first";
    RightClick(undecided);
    EXPECT_TRUE(PixelsOf(*Plane(MASK_CHANNEL_OUTER), 0).empty());
}

// ==================================================================== automatic apply

TEST_F(InjectToolTest, TheSwitchIsDisabledWhileAMaskIsMissingAndEveryChangeRunsTheExtraction)
{
    OpenPhoto();
    CInjectTool& tool = Choose(Param::TOOL_IN_INJECT);
    EXPECT_TRUE(tool.IsAutoApply());
    EXPECT_FALSE(SwitchEnabled(tool));
    Move({50, 50});
    Click({50, 50});
    ASSERT_NE(nullptr, Plane(MASK_CHANNEL_INSIDE));
    EXPECT_FALSE(SwitchEnabled(tool)) << "the outer mask is still missing";
    EXPECT_TRUE(m_worker.Jobs().empty());
    m_page.SelectTool(nullptr);

    MarkUndecided();
    CInjectTool& outside = Choose(Param::TOOL_OUT_INJECT);
    EXPECT_TRUE(SwitchEnabled(outside));
    Move({120, 50});
    Click({120, 50});
    m_h.Pump();
    EXPECT_EQ(1u, m_worker.Jobs().size());
    EXPECT_EQ(&outside, View().GetTool());
    ASSERT_TRUE(m_worker.RunToEnd());
    m_h.Pump();
    // A right click without a seed of this visit changes nothing and still runs.
    m_page.SelectTool(nullptr);
    Choose(Param::TOOL_OUT_INJECT);
    RightClick({150, 60});
    m_h.Pump();
    EXPECT_EQ(2u, m_worker.Jobs().size());
}

TEST_F(InjectToolTest, TheSwitchIsReadOnEntryToggledByItsItemAndWrittenOnLeave)
{
    OpenPhoto();
    g_Data.WriteProfileInt(Profile::MaskInOutTrimapAutoApply, 0);
    CInjectTool& tool = Choose(Param::TOOL_IN_INJECT);
    EXPECT_FALSE(tool.IsAutoApply());
    wxSharedPtr<SPRITE_MES> pMes(new SPRITE_MES);
    pMes->nMessage = MSG_PANEL_CLICKED;
    pMes->wParam = AutoApplyBar::ITEM_AUTO_APPLY;
    tool.ProcessMessage(pMes);
    EXPECT_TRUE(tool.IsAutoApply());
    EXPECT_EQ(0, g_Data.GetProfileInt(Profile::MaskInOutTrimapAutoApply));
    m_page.SelectTool(nullptr);
    EXPECT_EQ(1, g_Data.GetProfileInt(Profile::MaskInOutTrimapAutoApply));
}

TEST_F(InjectToolTest, NothingHappensWithoutTheToolsChannel)
{
    OpenPhoto();
    CInjectTool& tool = Choose(Param::TOOL_IN_INJECT);
    tool.m_nChannel = 7;
    wxMouseEvent evt;
    EXPECT_FALSE(tool.OnMouseMove(evt, false, wxPoint(10, 10), wxPoint(10, 10)));
    EXPECT_FALSE(tool.OnButtonDown(true, wxPoint(10, 10), evt));
    tool.m_nChannel = MASK_CHANNEL_INSIDE;
    for (int n = 0; n < Doc().GetChannelCount(); ++n)
        EXPECT_EQ(nullptr, Plane(n));
}
} // namespace
