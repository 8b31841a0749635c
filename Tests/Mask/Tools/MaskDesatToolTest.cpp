// The spill brush on a matting page: the hue weight table at its breaks and across the ends of the hue circle, hues
// 5000 or more away left bit for bit, lightness kept, a grey pick giving hue 0, a picked pixel of alpha 16 or below
// taking the photo's colour, desaturation without a target, nothing painted before the first pick, the swatches'
// clicks, double clicks and cancelled dialogs, the right click back to picking, and the cursors.
#include "Src/Mask/Tools/MaskDesatTool.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Tests/Dialogs/General/ColorPickerTestKit.h"
#include "Tests/Mask/Tools/RetouchTestSupport.h"

using namespace RetouchTest;

namespace
{
// The HSL form of a colour: hue, saturation and lightness in the r, g, b slots.
CPixel16 HSL(CPixel16 px)
{
    CColorSpace::RGBToHSL(&px, 1);
    return px;
}
// The colour of a hue at full saturation and half lightness.
CPixel16 HueColour(int nHue, uint16_t nSat = 65535, uint16_t nLight = 32768)
{
    CPixel16 px(uint16_t(nHue), nSat, nLight);
    CColorSpace::HSLToRGB(&px, 1);
    px.a = 65535;
    return px;
}

class MaskDesatToolTest : public CRetouchStage
{
protected:
    CMaskDesatTool& Tool() { return ToolPage().GetDesatTool(); }
    void Message(uint32_t nMessage, uint32_t nItem)
    {
        wxSharedPtr<SPRITE_MES> pMes(new SPRITE_MES);
        pMes->nMessage = nMessage;
        pMes->wParam = nItem;
        Tool().ProcessMessage(pMes);
    }
    // A left or right press over a document point, as the view hands it over.
    void Press(bool bLeft, wxPoint ptDoc)
    {
        wxMouseEvent evt(bLeft ? wxEVT_LEFT_DOWN : wxEVT_RIGHT_DOWN);
        Tool().OnButtonDown(bLeft, Tool().LogicToScreen(ptDoc), evt);
    }
    // A photo of one row per hue step (hue nHueStep x row), full saturation, lightness by column.
    void OpenHueRows(int nRows, int nHueStep)
    {
        auto pPhoto = TestImages::Flat16(64, uint32_t(nRows), CPixel16(0, 0, 0));
        for (int y = 0; y < nRows; ++y)
            for (int x = 0; x < 64; ++x)
                *pPhoto->GetBuffer(x, y) = HueColour((y * nHueStep) % 65536, 50000, uint16_t(12000 + x * 600));
        OpenOn(std::move(pPhoto));
    }
    // Paints the whole image at full strength in one stroke.
    void PaintAll()
    {
        CMaskDesatTool& tool = Tool();
        tool.StartPaint();
        std::fill_n(tool.m_PaintMask.m_pBits, tool.m_PaintMask.m_nbyteSize, uint8_t(255));
        tool.m_rcSegment = CRectI(0, 0, int(Doc().m_imgWork.m_nWidth), int(Doc().m_imgWork.m_nHeight));
        tool.m_rcChanged = tool.m_rcSegment;
        tool.OnUpdateImage();
        tool.EndPaint();
    }
};

TEST_F(MaskDesatToolTest, TheHueWeightsAtTheirBreaksAndAcrossTheEndsOfTheCircle)
{
    const struct
    {
        int d;
        uint8_t w;
    } rgSteps[] = {{0, 255}, {2499, 255}, {2500, 255}, {2510, 254}, {3000, 204}, {4990, 1}, {4999, 0}, {5000, 0},
                   {32768, 0}};
    for (const auto& s : rgSteps)
        EXPECT_EQ(s.w, CMaskDesatTool::HueWeight(s.d)) << "d " << s.d;

    OpenHueRows(4, 1000);
    CMaskDesatTool& tool = Tool();
    Choose(tool);
    // A hue near the circle's end: the distance wraps through 0.
    tool.m_nSourceHue = 1000;
    tool.UpdateSrcColor();
    const struct
    {
        int nHue;
        uint8_t w;
    } rgTable[] = {{1000, 255}, {3499, 255}, {3500, 255}, {5999, 0}, {6000, 0},       {65536 - 1499, 255},
                   {65536 - 1500, 255}, {65536 - 3999, 0}, {65536 - 4000, 0}, {65535, 255}, {0, 255}, {32768, 0}};
    for (const auto& t : rgTable)
        EXPECT_EQ(t.w, tool.m_HueWeight[size_t(t.nHue)]) << "hue " << t.nHue;
    EXPECT_EQ(HueColour(1000), tool.m_SourceColor) << "the swatch: the hue at full saturation, half lightness";
}

TEST_F(MaskDesatToolTest, WithoutATargetMatchingHuesTurnGreyAtTheirLightnessAndFarHuesStayBitForBit)
{
    // Rows of hue 0, 700, 1400, ...: the picked hue is row 10's (7000).
    OpenHueRows(90, 700);
    CMaskDesatTool& tool = Tool();
    Choose(tool);
    const auto pStart = Snapshot();
    Press(/*bLeft=*/true, wxPoint(30, 10));
    ASSERT_EQ(CMaskDesatTool::STATE_PAINT, tool.m_nPickState);
    const int nHue = HSL(pStart->GetPixel(30, 10)).r;
    EXPECT_EQ(nHue, tool.m_nSourceHue);
    EXPECT_EQ(0, tool.m_TargetHSL.g) << "the default target is a grey";
    PaintAll();
    int nGrey = 0, nKept = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const CPixel16 s = pStart->GetPixel(x, y), n = Doc().m_imgWork.GetPixel(x, y);
            const int h = HSL(s).r;
            const int d0 = std::abs(h - nHue), d = std::min(d0, 65536 - d0);
            SCOPED_TRACE(testing::Message() << x << "," << y << " d " << d);
            ASSERT_EQ(s.a, n.a);
            if (d >= CMaskDesatTool::HUE_NONE)
            {
                ASSERT_EQ(s, n);
                ++nKept;
                continue;
            }
            // Lightness kept within one step of the HSL round trip; full weight: grey.
            ASSERT_LE(std::abs(int(HSL(n).b) - int(HSL(s).b)), 2);
            if (d < CMaskDesatTool::HUE_FULL)
            {
                ASSERT_LE(std::abs(int(n.r) - int(n.g)), 1);
                ASSERT_LE(std::abs(int(n.g) - int(n.b)), 1);
                ++nGrey;
            }
        }
    EXPECT_GT(nGrey, 64 * 5);
    EXPECT_GT(nKept, 64 * 70);
}

TEST_F(MaskDesatToolTest, APickedTargetGivesItsHueAndSaturationAndKeepsTheLightness)
{
    OpenHueRows(30, 300);
    CMaskDesatTool& tool = Tool();
    Choose(tool);
    const auto pStart = Snapshot();
    Press(/*bLeft=*/true, wxPoint(10, 4)); // hue 1200
    Message(MSG_PANEL_CLICKED, CMaskDesatTool::ITEM_TARGET_COLOR);
    ASSERT_EQ(CMaskDesatTool::STATE_PICK_TARGET, tool.m_nPickState);
    // The target picked from a working pixel of another hue.
    *Doc().m_imgWork.GetBuffer(5, 29) = HueColour(40000, 30000, 40000);
    Press(/*bLeft=*/true, wxPoint(5, 29));
    EXPECT_EQ(HSL(HueColour(40000, 30000, 40000)), tool.m_TargetHSL);
    PaintAll();
    const CPixel16 s = pStart->GetPixel(20, 4), n = Doc().m_imgWork.GetPixel(20, 4);
    // Hue and saturation through a 16-bit RGB round trip: a few steps.
    EXPECT_LE(std::abs(int(HSL(n).r) - int(tool.m_TargetHSL.r)), 8);
    EXPECT_LE(std::abs(int(HSL(n).g) - int(tool.m_TargetHSL.g)), 8);
    EXPECT_LE(std::abs(int(HSL(n).b) - int(HSL(s).b)), 2);
}

TEST_F(MaskDesatToolTest, AGreyPickGivesHue0AndALowAlphaPixelTakesThePhotosColour)
{
    auto pPhoto = TestImages::Flat16(20, 10, CPixel16(30000, 30000, 30000));
    *pPhoto->GetBuffer(10, 5) = HueColour(20000);
    OpenOn(std::move(pPhoto));
    CMaskDesatTool& tool = Tool();
    Choose(tool);
    Press(/*bLeft=*/true, wxPoint(3, 3));
    EXPECT_EQ(0, tool.m_nSourceHue) << "grey has hue 0: the brush then acts on reds";
    EXPECT_EQ(255, tool.m_HueWeight[0]);

    // The working pixel is blue; the photo's is green. Alpha 16 or below: the photo's colour counts.
    const struct
    {
        uint16_t nAlpha;
        int nHue;
    } rgCases[] = {{0, 20000}, {16, 20000}, {17, 43690}, {65535, 43690}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nAlpha);
        CPixel16 blue = HueColour(43690);
        blue.a = c.nAlpha;
        *Doc().m_imgWork.GetBuffer(10, 5) = blue;
        Message(MSG_PANEL_CLICKED, CMaskDesatTool::ITEM_SOURCE_HUE);
        Press(/*bLeft=*/true, wxPoint(10, 5));
        EXPECT_NEAR(c.nHue, tool.m_nSourceHue, 2);
    }
}

TEST_F(MaskDesatToolTest, BeforeTheFirstPickPaintingChangesNothing)
{
    OpenHueRows(20, 3000);
    CMaskDesatTool& tool = Tool();
    Choose(tool);
    const auto pStart = Snapshot();
    // The target's dialog leads to painting without a hue picked.
    ScopedColorPicker picker(CPixel16(10000, 20000, 30000, 65535));
    Message(MSG_PANEL_DOUBLE_CLICKED, CMaskDesatTool::ITEM_TARGET_COLOR);
    ASSERT_EQ(CMaskDesatTool::STATE_PAINT, tool.m_nPickState);
    EXPECT_EQ(-1, tool.m_nSourceHue);
    PaintAll();
    EXPECT_TRUE(TestImages::ImagesNear(*pStart, Doc().m_imgWork, 0));
}

TEST_F(MaskDesatToolTest, SwatchesClicksDoubleClicksAndCancelledDialogs)
{
    OpenHueRows(20, 3000);
    CMaskDesatTool& tool = Tool();
    Choose(tool);
    CPanelSprite& bar = tool.m_Panel;
    ASSERT_EQ(4, bar.GetItemCount());
    ExpectBarItems(bar, {{30002, wxRect(120, 2, 36, 36), 2, nullptr, "maskDesatHue"},
                         {30003, wxRect(156, 2, 36, 36), 3, "maskto", nullptr},
                         {30004, wxRect(192, 2, 36, 36), 2, nullptr, "maskDesatTo"}});
    for (const uint32_t nID : {30002u, 30003u, 30004u})
        EXPECT_TRUE(bar.GetItem(nID)->bEnabled) << nID;
    // On entry: picking the hue, both swatches black and opaque inside a transparent frame.
    EXPECT_TRUE(bar.GetItem(30002)->bChecked);
    EXPECT_FALSE(bar.GetItem(30004)->bChecked);
    EXPECT_EQ(TOOL_CURSOR_PEN, tool.GetCursorType());
    const CHalvicImage8& icon = bar.GetItem(30002)->imgIcon;
    ASSERT_EQ(24u, icon.m_nWidth);
    EXPECT_EQ(0, icon.GetPixel(0, 0).a);
    EXPECT_EQ(0, icon.GetPixel(23, 23).a);
    EXPECT_EQ(CPixel8(0, 0, 0, 255), icon.GetPixel(12, 12));
    EXPECT_EQ(CPixel8(128, 128, 128, 255), icon.GetPixel(1, 1)) << "the white outline at half opacity";

    // A pick paints; the swatch shows the hue.
    Press(/*bLeft=*/true, wxPoint(5, 2));
    EXPECT_EQ(CMaskDesatTool::STATE_PAINT, tool.m_nPickState);
    EXPECT_FALSE(bar.GetItem(30002)->bChecked);
    EXPECT_EQ(TOOL_CURSOR_CROSS, tool.GetCursorType());
    const int nHue = tool.m_nSourceHue;
    const CPixel16 source = tool.m_SourceColor, target = tool.m_TargetColor;

    // Cancelled dialogs on either swatch: nothing changes, and each opens on its own colour.
    {
        PickColorFn pfnOld = SetColorPicker(&ScopedColorPicker::Cancel);
        ScopedColorPicker::s_nCalls = 0;
        Message(MSG_PANEL_DOUBLE_CLICKED, CMaskDesatTool::ITEM_SOURCE_HUE);
        EXPECT_EQ(source, ScopedColorPicker::s_lastInitial);
        Message(MSG_PANEL_DOUBLE_CLICKED, CMaskDesatTool::ITEM_TARGET_COLOR);
        EXPECT_EQ(target, ScopedColorPicker::s_lastInitial) << "the target swatch opens on the target colour";
        EXPECT_EQ(2, ScopedColorPicker::s_nCalls);
        SetColorPicker(pfnOld);
    }
    EXPECT_EQ(CMaskDesatTool::STATE_PAINT, tool.m_nPickState);
    EXPECT_EQ(nHue, tool.m_nSourceHue);
    EXPECT_EQ(source, tool.m_SourceColor);
    EXPECT_EQ(target, tool.m_TargetColor);

    // A chosen hue colour: its hue, the swatch rebuilt from it, painting.
    {
        ScopedColorPicker picker(HueColour(30000));
        Message(MSG_PANEL_CLICKED, CMaskDesatTool::ITEM_SOURCE_HUE);
        EXPECT_EQ(-1, tool.m_nSourceHue);
        EXPECT_EQ(CMaskDesatTool::STATE_PICK_HUE, tool.m_nPickState);
        Message(MSG_PANEL_DOUBLE_CLICKED, CMaskDesatTool::ITEM_SOURCE_HUE);
        EXPECT_NEAR(30000, tool.m_nSourceHue, 2);
        EXPECT_EQ(CMaskDesatTool::STATE_PAINT, tool.m_nPickState);
        EXPECT_EQ(255, tool.m_HueWeight[size_t(tool.m_nSourceHue)]);
    }
    // The target swatch's click chooses what the next pick takes; its check follows.
    Message(MSG_PANEL_CLICKED, CMaskDesatTool::ITEM_TARGET_COLOR);
    EXPECT_EQ(CMaskDesatTool::STATE_PICK_TARGET, tool.m_nPickState);
    EXPECT_TRUE(bar.GetItem(30004)->bChecked);
    EXPECT_FALSE(bar.GetItem(30002)->bChecked);
    // A right click while picking is ignored; while painting it goes back to picking the hue.
    Press(/*bLeft=*/false, wxPoint(5, 5));
    EXPECT_EQ(CMaskDesatTool::STATE_PICK_TARGET, tool.m_nPickState);
    Press(/*bLeft=*/true, wxPoint(5, 5));
    EXPECT_EQ(CMaskDesatTool::STATE_PAINT, tool.m_nPickState);
    Press(/*bLeft=*/false, wxPoint(5, 5));
    EXPECT_EQ(CMaskDesatTool::STATE_PICK_HUE, tool.m_nPickState);
    EXPECT_EQ(-1, tool.m_nSourceHue);
    EXPECT_FALSE(tool.m_bPainting) << "a right click paints nothing";

    // Entering again forgets everything.
    m_page.SelectTool(nullptr);
    Choose(tool);
    EXPECT_EQ(CMaskDesatTool::STATE_PICK_HUE, tool.m_nPickState);
    EXPECT_EQ(-1, tool.m_nSourceHue);
    EXPECT_EQ(CPixel16(0, 0, 0), tool.m_TargetColor);
    EXPECT_EQ(0, *std::max_element(tool.m_HueWeight.begin(), tool.m_HueWeight.end()));
}
} // namespace
