// The in/out parameter page on the headless window: its panel (the 19 items in order, the corner colours of the
// tool icons, the hidden warning), the curve box, caption and extraction button, the tools it lends its panel and
// lists on the page, the enabling rules before and after marks exist, the show switches and the items that choose
// tools, the thumbnail of a result's alpha and the mask-level curve applied to it, and the growing warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Mask/Tools/AutoApplyBar.h"
#include "Tests/Mask/Pages/InOutMaskPageFixture.h"

using namespace InOutPageTest;
using Param = CInOutParamPage;

namespace
{
constexpr uint32_t W = MaskPageTest::PHOTO_WIDTH;
constexpr uint32_t H = MaskPageTest::PHOTO_HEIGHT;
const CRectI OUTER_RECT(10, 8, 60, 44);
const CRectI INSIDE_RECT(24, 18, 30, 22);

// The thirteen marking tools' ids.
const unsigned int TOOL_IDS[] = {Param::TOOL_IN_POLYGON, Param::TOOL_OUT_POLYGON, Param::TOOL_IN_FREE,
                                 Param::TOOL_OUT_FREE,   Param::TOOL_IN_INJECT,   Param::TOOL_OUT_INJECT,
                                 Param::TOOL_IN_STROKE,  Param::TOOL_MID_STROKE,  Param::TOOL_OUT_STROKE,
                                 Param::TOOL_OUT_PAINT,  Param::TOOL_IN_PAINT,    Param::TOOL_OUT_SEGMENT,
                                 Param::TOOL_IN_SEGMENT};

class InOutParamPage : public CInOutPageFixture
{
protected:
    void SetUp() override
    {
        CInOutPageFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_pPhoto = TestImages::Ramp16(W, H);
        ASSERT_TRUE(m_pPhoto);
        Open(m_pPhoto.get());
    }

    Param& Page() { return m_page.GetParamPage(); }
    std::shared_ptr<_PANEL_ITEM_> Item(uint32_t nID) { return Page().GetPanel().GetItem(nID); }
    bool Enabled(uint32_t nID) { return Item(nID) && Item(nID)->bEnabled; }
    bool Checked(uint32_t nID) { return Item(nID) && Item(nID)->bChecked; }
    void Click(uint32_t nItem)
    {
        Page().PostMessage(MSG_PANEL_CLICKED, nItem, 0, nullptr);
        m_h.Pump();
    }

    std::unique_ptr<CHalvicImage16> m_pPhoto;
};
} // namespace

// ==================================================================== building the page

TEST_F(InOutParamPage, ThePanelHoldsItsNineteenItemsInOrderWithTheWarningHidden)
{
    const struct
    {
        uint32_t nID;
        wxRect rect;
        uint8_t nKind;
        bool bText;
        bool bIcon;
    } rgItems[] = {
        {1000, {0, 0, 110, 16}, 3, true, false},    {1001, {111, 0, 111, 16}, 3, true, false},
        {1101, {0, 16, 35, 35}, 2, false, true},    {1107, {37, 16, 35, 35}, 2, false, true},
        {1105, {74, 16, 35, 35}, 2, false, true},   {1015, {111, 16, 35, 35}, 2, false, true},
        {1017, {148, 16, 35, 35}, 2, false, true},  {1012, {185, 16, 35, 35}, 2, false, true},
        {1103, {0, 51, 35, 35}, 2, false, true},    {1123, {37, 51, 35, 35}, 2, false, true},
        {1122, {74, 51, 35, 35}, 2, false, true},   {1018, {111, 51, 35, 35}, 2, false, true},
        {1019, {148, 51, 35, 35}, 2, false, true},  {1013, {185, 51, 35, 35}, 2, false, true},
        {1002, {0, 86, 222, 5}, 3, false, true},    {1106, {0, 91, 89, 55}, 2, true, true},
        {1117, {93, 91, 36, 55}, 2, false, true},   {1016, {133, 91, 89, 55}, 2, true, true},
        {1131, {111, 146, 20, 20}, 3, false, true},
    };
    CPanelSprite& panel = Page().GetPanel();
    EXPECT_EQ(Param::PANEL_ID, panel.m_nID);
    EXPECT_EQ(wxRect(5, 5, 230, 165), panel.m_rectInParent);
    ASSERT_EQ(int(std::size(rgItems)), panel.GetItemCount());
    for (int i = 0; i < panel.GetItemCount(); ++i)
    {
        SCOPED_TRACE(rgItems[i].nID);
        const auto pItem = panel.GetItemAt(i);
        EXPECT_EQ(rgItems[i].nID, pItem->nID);
        EXPECT_EQ(rgItems[i].rect, pItem->rect);
        EXPECT_EQ(rgItems[i].nKind, pItem->nKind);
        EXPECT_EQ(rgItems[i].bText, pItem->imgText.m_pBits != nullptr);
        EXPECT_EQ(rgItems[i].bIcon, pItem->imgIcon.m_pBits != nullptr);
        EXPECT_EQ(rgItems[i].nID != Param::ITEM_STROKE_WARNING, bool(pItem->bShown));
    }
    // Tips are the string table's texts; the separator is a grey line across a see-through strip.
    EXPECT_EQ(std::wstring(Str("maskStrokeoutTool")), Item(1106)->szTip);
    EXPECT_EQ(std::wstring(Str("strokewarning")), Item(1131)->szTip);
    const CHalvicImage8& sep = Item(1002)->imgIcon;
    ASSERT_EQ(221u, sep.m_nWidth);
    ASSERT_EQ(3u, sep.m_nHeight);
    EXPECT_EQ(CPixel8(80, 80, 80, 255), sep.GetPixel(0, 1));
    EXPECT_EQ(CPixel8(80, 80, 80, 255), sep.GetPixel(220, 1));
    EXPECT_EQ(0, sep.GetPixel(100, 0).a);
    EXPECT_EQ(0, sep.GetPixel(100, 2).a);
}

TEST_F(InOutParamPage, ToolIconsCarryTheirSidesColourInTheCorner)
{
    const struct
    {
        uint32_t nID;
        CPixel8 corner; // alpha 0: the icon is the plain cell
    } rgCases[] = {
        {Param::TOOL_OUT_POLYGON, CPixel8(0, 0, 255, 255)}, {Param::TOOL_IN_POLYGON, CPixel8(0, 192, 0, 255)},
        {Param::TOOL_MID_STROKE, CPixel8(192, 0, 0, 255)},  {Param::TOOL_IN_INJECT, CPixel8(0, 192, 0, 255)},
        {Param::ITEM_SHOW_INSIDE, CPixel8(0, 0, 0, 0)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nID);
        const CHalvicImage8& icon = Item(c.nID)->imgIcon;
        ASSERT_EQ(24u, icon.m_nWidth);
        const CPixel8 px = icon.GetPixel(int(icon.m_nWidth) - 3, int(icon.m_nHeight) - 3);
        if (c.corner.a)
        {
            EXPECT_EQ(c.corner, px);
            EXPECT_EQ(c.corner, icon.GetPixel(int(icon.m_nWidth) - 5, int(icon.m_nHeight) - 5));
            EXPECT_NE(c.corner, icon.GetPixel(int(icon.m_nWidth) - 6, int(icon.m_nHeight) - 6));
        }
        else
        {
            EXPECT_NE(CPixel8(0, 192, 0, 255), px);
        }
    }
    // AddColorRect: a copy with the square, the same scratch icon every time; null without an icon.
    CHalvicImage8 cell;
    ASSERT_TRUE(cell.Create(10, 8));
    std::fill_n(cell.m_pBits, cell.m_nTotalPixel, CPixel8(9, 9, 9, 100));
    CHalvicImage8* pOut = Page().AddColorRect(&cell, CPixel8(1, 2, 3, 7));
    ASSERT_NE(nullptr, pOut);
    EXPECT_EQ(CPixel8(1, 2, 3, 255), pOut->GetPixel(5, 3));
    EXPECT_EQ(CPixel8(1, 2, 3, 255), pOut->GetPixel(9, 7));
    EXPECT_EQ(CPixel8(9, 9, 9, 100), pOut->GetPixel(4, 3));
    EXPECT_EQ(CPixel8(9, 9, 9, 100), pOut->GetPixel(5, 2));
    EXPECT_EQ(CPixel8(9, 9, 9, 100), cell.GetPixel(9, 7)) << "the cell itself is untouched";
    EXPECT_EQ(pOut, Page().AddColorRect(&cell, CPixel8(0, 0, 0, 255)));
    EXPECT_EQ(nullptr, Page().AddColorRect(nullptr, CPixel8(0, 0, 0, 255)));
}

TEST_F(InOutParamPage, TheCaptionCurveAndButtonStandWhereThePageNeedsThem)
{
    EXPECT_EQ(wxRect(5, 170, 230, 15), Page().GetLevelLabel().m_rectInParent);
    EXPECT_EQ(Param::LEVEL_LABEL_ID, Page().GetLevelLabel().m_nID);
    CCurveBox& box = Page().GetCurveBox();
    EXPECT_EQ(wxRect(35, 190, 161, 160), box.m_rectInParent);
    EXPECT_EQ(Param::CURVE_ID, box.m_nID);
    ASSERT_EQ(2u, box.m_rgPoints.size());
    EXPECT_EQ(CCurveBox::POINT_END, box.m_rgPoints[0].nKind);
    EXPECT_EQ(CCurveBox::POINT_END, box.m_rgPoints[1].nKind);
    EXPECT_EQ(65535, box.m_rgPoints[1].x);
    EXPECT_EQ(65535, box.m_rgPoints[1].colour.g);
    CSButton& btn = Page().GetApplyButton();
    EXPECT_EQ(wxRect(10, 355, 210, 40), btn.m_rectInParent);
    EXPECT_EQ(std::wstring(Str("maskinoutcreat")), btn.GetText());
    for (CSprite* p : {static_cast<CSprite*>(&Page().GetPanel()), static_cast<CSprite*>(&Page().GetLevelLabel()),
                       static_cast<CSprite*>(&box), static_cast<CSprite*>(&btn)})
        EXPECT_EQ(p, CSpriteHarness::FindControl(Page(), p->m_nID)) << p->m_nID;
}

TEST_F(InOutParamPage, EachToolIsListedOnThePageAndShowsOnThePanelItemOfItsId)
{
    std::set<unsigned int> found;
    for (CMaskTool* pTool : m_page.GetTools())
    {
        const unsigned int nID = pTool->GetID();
        if (std::find(std::begin(TOOL_IDS), std::end(TOOL_IDS), nID) == std::end(TOOL_IDS))
            continue;
        SCOPED_TRACE(nID);
        EXPECT_TRUE(found.insert(nID).second) << "listed once";
        EXPECT_EQ(&Page().GetPanel(), pTool->m_pToolControl);
        EXPECT_EQ(CMaskTool::CONTROL_PANEL, pTool->m_nControlKind);
        EXPECT_NE(nullptr, pTool->GetIcon());
        ASSERT_NE(nullptr, pTool->m_pOptionBar) << "every tool has its option bar";
    }
    EXPECT_EQ(std::size(TOOL_IDS), found.size()) << "all thirteen marking tools";
    // The outline, free-selection and seed tools, with the channel they write and their disabled switch.
    const struct
    {
        unsigned int nID;
        int nChannel;
    } rgShells[] = {{Param::TOOL_IN_POLYGON, 0}, {Param::TOOL_OUT_POLYGON, 1}, {Param::TOOL_IN_FREE, 0},
                    {Param::TOOL_OUT_FREE, 1},   {Param::TOOL_IN_INJECT, 0},  {Param::TOOL_OUT_INJECT, 1}};
    for (const auto& c : rgShells)
    {
        SCOPED_TRACE(c.nID);
        ASSERT_TRUE(found.count(c.nID));
        CMaskTool* pTool = m_page.FindTool(c.nID);
        auto* pBar = static_cast<CPanelSprite*>(pTool->m_pOptionBar);
        EXPECT_EQ(30000 + c.nID, pBar->m_nID);
        ASSERT_TRUE(pBar->GetItem(AutoApplyBar::ITEM_AUTO_APPLY));
        EXPECT_FALSE(pBar->GetItem(AutoApplyBar::ITEM_AUTO_APPLY)->bEnabled);
        const bool bInject = c.nID == Param::TOOL_IN_INJECT || c.nID == Param::TOOL_OUT_INJECT;
        EXPECT_EQ(c.nChannel, bInject ? static_cast<CInjectTool*>(pTool)->m_nChannel
                                      : static_cast<CMaskInOutPolygon*>(pTool)->m_nChannel);
    }
}

// ==================================================================== enabling and switches

TEST_F(InOutParamPage, MarkingItemsAndTheButtonNeedBothMasksExceptTheOutsideStartingTools)
{
    // The items UpdateInterface switches; the others stay as created.
    const uint32_t rgNeedMarks[] = {1013, 1016, 1117, 1019, 1018, 1123, 1122};
    const uint32_t rgAlways[] = {1106, 1103, 1012, 1101, 1017, 1107, 1015, 1105};
    for (uint32_t nID : rgNeedMarks)
        EXPECT_FALSE(Enabled(nID)) << nID << " before marks";
    for (uint32_t nID : rgAlways)
        EXPECT_TRUE(Enabled(nID)) << nID << " before marks";
    EXPECT_FALSE(Page().GetApplyButton().IsEnable());

    // One mask alone is not enough.
    Mark(RectPlane(W, H, INSIDE_RECT), nullptr);
    EXPECT_FALSE(Enabled(1013));
    EXPECT_FALSE(Page().GetApplyButton().IsEnable());

    Mark(RectPlane(W, H, INSIDE_RECT), RectPlane(W, H, OUTER_RECT));
    for (uint32_t nID : rgNeedMarks)
        EXPECT_TRUE(Enabled(nID)) << nID << " with marks";
    for (uint32_t nID : rgAlways)
        EXPECT_TRUE(Enabled(nID)) << nID << " with marks";
    EXPECT_TRUE(Page().GetApplyButton().IsEnable());

    // A disabled item posts nothing when clicked through the panel, so its tool is not chosen.
    Mark(nullptr, nullptr);
    CPanelSprite& panel = Page().GetPanel();
    const wxRect rc = Item(Param::TOOL_IN_INJECT)->rect;
    m_h.Click(panel, wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2));
    m_h.Pump();
    EXPECT_EQ(nullptr, m_page.GetView().GetTool());
}

TEST_F(InOutParamPage, TheSwitchItemsAreCheckedAsTheFlagsAndToolItemsTurnTheOutlinesOn)
{
    EXPECT_TRUE(Checked(Param::ITEM_SHOW_INSIDE));
    EXPECT_TRUE(Checked(Param::ITEM_SHOW_OUTSIDE));
    Click(Param::ITEM_SHOW_INSIDE);
    EXPECT_FALSE(Page().m_bShowInside);
    EXPECT_FALSE(Checked(Param::ITEM_SHOW_INSIDE));
    EXPECT_TRUE(Checked(Param::ITEM_SHOW_OUTSIDE));

    // Choosing the inside outline tool turns the hidden inside outline on and checks its item.
    m_page.GetDoc().m_bContentChanged = false;
    Click(Param::TOOL_IN_POLYGON);
    EXPECT_EQ(Param::TOOL_IN_POLYGON, m_page.GetView().GetTool()->GetID());
    EXPECT_TRUE(Page().m_bShowInside);
    EXPECT_TRUE(Checked(Param::ITEM_SHOW_INSIDE));
    EXPECT_TRUE(m_page.GetDoc().m_bContentChanged);
    EXPECT_TRUE(Checked(Param::TOOL_IN_POLYGON)) << "the current tool's item is checked";

    // Its item again puts the tool down; the shown outline stays and nothing is marked changed.
    m_page.GetDoc().m_bContentChanged = false;
    Click(Param::TOOL_IN_POLYGON);
    EXPECT_EQ(nullptr, m_page.GetView().GetTool());
    EXPECT_TRUE(Page().m_bShowInside);
    EXPECT_FALSE(m_page.GetDoc().m_bContentChanged);
    EXPECT_FALSE(Checked(Param::TOOL_IN_POLYGON));

    // The outside seed tool with the outside hidden.
    Click(Param::ITEM_SHOW_OUTSIDE);
    EXPECT_FALSE(Checked(Param::ITEM_SHOW_OUTSIDE));
    Click(Param::TOOL_OUT_INJECT);
    EXPECT_TRUE(Page().m_bShowOutside);
    EXPECT_TRUE(Checked(Param::ITEM_SHOW_OUTSIDE));
}

// ==================================================================== the mask-level curve

TEST_F(InOutParamPage, TheAlphaThumbnailHasALongSideOf512)
{
    const struct
    {
        int w, h;
        wxSize expected;
    } rgCases[] = {
        {4000, 3000, {512, 384}}, {3000, 4000, {384, 512}}, {300, 200, {512, 341}}, {640, 640, {512, 512}},
        {0, 10, {0, 0}},
    };
    for (const auto& c : rgCases)
        EXPECT_EQ(c.expected, Param::ThumbnailSize(c.w, c.h)) << c.w << " x " << c.h;

    // A 300 x 200 result is enlarged into a grey picture of its alpha, which becomes the curve box's histogram.
    CHalvicImage16 result;
    ASSERT_TRUE(result.Create(300, 200));
    for (uint32_t i = 0; i < result.m_nTotalPixel; ++i)
        result.m_pBits[i] = CPixel16(/*nR=*/1000, /*nG=*/2000, /*nB=*/3000, /*nA=*/i % 300 < 150 ? 0 : 65535);
    Page().UpdateCurve(&result);
    const CHalvicImage16& thumb = Page().GetAlphaThumb();
    ASSERT_EQ(512u, thumb.m_nWidth);
    ASSERT_EQ(341u, thumb.m_nHeight);
    const CPixel16 left = thumb.GetPixel(10, 100);
    const CPixel16 right = thumb.GetPixel(500, 100);
    EXPECT_EQ(CPixel16(0, 0, 0, 0), left);
    EXPECT_EQ(CPixel16(65535, 65535, 65535, 65535), right);
    CCurveBox& box = Page().GetCurveBox();
    EXPECT_EQ(&thumb, box.m_pSource);
    EXPECT_GT(box.GetHistogram(0)[0], 512u * 341u / 3);
    EXPECT_GT(box.GetHistogram(0)[4095], 512u * 341u / 3);
}

TEST_F(InOutParamPage, TheIdentityCurveKeepsTheAlphaAndAnEditedCurveMapsEveryAlphaThroughItsTable)
{
    auto pResult = TestImages::Noise16(W, H, /*nSeed=*/5, /*bNoisyAlpha=*/true);
    ASSERT_TRUE(pResult);
    CHalvicImage16 before;
    ASSERT_TRUE(before.DuplicateFrom(pResult.get()));
    Page().UpdateCurve(pResult.get());
    EXPECT_EQ(0, std::memcmp(before.m_pBits, pResult->m_pBits, before.m_nbyteSize));

    // The user raises the middle of the curve.
    CCurveBox& box = Page().GetCurveBox();
    CCurveBox::_CTRL_POINT_ mid;
    mid.x = 32768;
    mid.y = 50000;
    mid.nKind = CCurveBox::POINT_FREE;
    box.m_rgPoints.insert(box.m_rgPoints.begin() + 1, mid);
    box.UpdateCurve(true);
    const std::vector<uint16_t> table = Page().GetLevelCurve();
    ASSERT_EQ(50000, table[32768]);
    Page().UpdateCurve(pResult.get());
    for (uint32_t i = 0; i < pResult->m_nTotalPixel; ++i)
    {
        const CPixel16& was = before.m_pBits[i];
        const CPixel16& now = pResult->m_pBits[i];
        ASSERT_EQ(table[was.a], now.a) << i;
        ASSERT_TRUE(was.r == now.r && was.g == now.g && was.b == now.b) << "colours stay, pixel " << i;
    }
    // The histogram shows the alpha before the curve: the thumbnail is of the alpha the result had.
    for (uint32_t i = 0; i < pResult->m_nTotalPixel; ++i)
        pResult->m_pBits[i].a = 20000;
    Page().UpdateCurve(pResult.get());
    const CHalvicImage16& thumb = Page().GetAlphaThumb();
    ASSERT_TRUE(thumb.m_pBits);
    EXPECT_EQ(20000, thumb.GetPixel(100, 100).a);
    EXPECT_EQ(20000, thumb.GetPixel(100, 100).g);
    EXPECT_EQ(table[20000], pResult->GetPixel(10, 10).a);
    EXPECT_NE(20000, table[20000]);
}

TEST_F(InOutParamPage, TheWarningItemFollowsTheGrowingVerdict)
{
    EXPECT_FALSE(Item(Param::ITEM_STROKE_WARNING)->bShown) << "hidden until strokes were grown";
    // A keep stroke across the middle and drop strokes along the top and bottom.
    CMaskDoc& doc = m_page.GetDoc();
    auto pStroke = RectPlane(W, H, CRectI());
    for (uint32_t x = 30; x < 66; ++x)
        for (uint32_t y = H / 2 - 2; y < H / 2 + 2; ++y)
            pStroke->Set(x, y, 3);
    for (uint32_t x = 4; x < W - 4; ++x)
        for (uint32_t y : {6u, 7u, H - 8, H - 7})
            pStroke->Set(x, y, 1);
    doc.m_rgpChannels[MASK_CHANNEL_STROKE] = pStroke;
    // The history writes its first step from the photo in the background until it is settled.
    m_page.GetHistory().SettleFirstStep();
    CHalvicImage16& photo = doc.m_imgSource;

    // The page shows the warning when told (the in/out page does so on the grower's "unsuited").
    Page().ShowStrokeWarning(true);
    EXPECT_TRUE(Item(Param::ITEM_STROKE_WARNING)->bShown);
    EXPECT_TRUE(Page().IsStrokeWarningShown());

    // A red object on a blue background: the strokes separate it, and the warning goes.
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            *photo.GetBuffer(int(x), int(y)) = y > 16 && y < H - 16 ? CPixel16(60000, 2000, 2000)
                                                                   : CPixel16(2000, 2000, 60000);
    ExpectGrowth();
    m_page.GenerateTrimapByStroke(/*bySegments=*/false);
    EXPECT_FALSE(Item(Param::ITEM_STROKE_WARNING)->bShown);
    EXPECT_FALSE(Page().IsStrokeWarningShown());
}

TEST_F(InOutParamPage, WithoutItsOwnerThePageIsNotCreated)
{
    Param page(L"");
    EXPECT_FALSE(page.Create(nullptr, &m_h, 77, wxRect(0, 0, 240, 400), 1));
}
