// The paint brush: the mask's side and blur radius for the sizes and softness the tools use, the fall-off shaping,
// the mask's shape (square, symmetric, a full core, empty corners), what opacity does and does not change, the icon
// centred or shrunk with its size written on it, the settings clamped to the dialog's ranges, and the brush dialog
// run through SetBrush: OK takes the sliders' values, Cancel keeps the brush, the size slider ends at 512 at most,
// and a size-only brush cannot change softness or opacity.
#include "Src/Brush/PaintBrush.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Src/Brush/BrushDlg.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
void Build(CPaintBrush& brush, int nSize, int nSoftness, int nOpacity = 100)
{
    brush.m_nBrushSize = nSize;
    brush.m_nSoftness = nSoftness;
    brush.m_nOpacity = nOpacity;
    brush.UpdateBrush();
}
} // namespace

TEST(PaintBrushTest, TheMaskSideAndBlurRadiusFollowSizeAndSoftness)
{
    const struct
    {
        int nSize, nSoftness;
        uint32_t nSide;
        double dSigma;
    } rgCases[] = {
        {6, 40, 10, 0.6}, {8, 50, 14, 1.0}, {20, 0, 21, 0.0}, {100, 100, 226, 25.0},
        {455, 100, 1024, 113.75}, {512, 100, 1153, 128.0}, {1, 0, 2, 0.0},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.nSize << "/" << c.nSoftness);
        EXPECT_DOUBLE_EQ(c.dSigma, CPaintBrush::BlurRadius(c.nSize, c.nSoftness));
        CPaintBrush brush;
        Build(brush, c.nSize, c.nSoftness);
        ASSERT_NE(nullptr, brush.m_Mask.m_pBits);
        EXPECT_EQ(c.nSide, brush.m_Mask.m_nWidth);
        EXPECT_EQ(c.nSide, brush.m_Mask.m_nHeight);
    }
}

TEST(PaintBrushTest, TheFallOffPullsTheSoftRimDownAndKeepsTheUpperHalf)
{
    const struct
    {
        uint8_t v, shaped;
    } rgCases[] = {{0, 0}, {16, 3}, {32, 14}, {48, 29}, {64, 48}, {80, 68}, {96, 90}, {112, 110}, {127, 127},
                   {128, 128}, {200, 200}, {255, 255}};
    for (const auto& c : rgCases)
        EXPECT_EQ(c.shaped, CPaintBrush::ShapeFallOff(c.v)) << int(c.v);
}

TEST(PaintBrushTest, TheMaskIsASymmetricDiscWithAFullCoreAndEmptyCorners)
{
    const struct
    {
        int nSize, nSoftness;
    } rgCases[] = {{6, 40}, {8, 50}, {20, 0}, {40, 20}, {12, 40}}; // whole sides: the disc sits on the middle
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.nSize << "/" << c.nSoftness);
        CPaintBrush brush;
        Build(brush, c.nSize, c.nSoftness);
        const CChannel8& m = brush.m_Mask;
        const int n = int(m.m_nWidth);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
            {
                ASSERT_EQ(m.Get(j, i), m.Get(n - 1 - j, i)) << j << "," << i;
                ASSERT_EQ(m.Get(j, i), m.Get(j, n - 1 - i)) << j << "," << i;
                // The blur runs across, then down, each pass rounding: across and down differ by up to 2 (measured).
                ASSERT_NEAR(m.Get(j, i), m.Get(i, j), 2) << j << "," << i;
            }
        // A hard disc keeps its full core; the shared blur's integer kernel sums to about 2048 of 2048, so a soft
        // one's flat core comes back as 253 to 255.
        if (c.nSoftness == 0)
            EXPECT_EQ(255, m.Get(n / 2, n / 2));
        else
            EXPECT_GE(m.Get(n / 2, n / 2), 253);
        EXPECT_EQ(0, m.Get(0, 0));
        // From the core outward the strength never rises.
        for (int j = n / 2; j + 1 < n; ++j)
            EXPECT_GE(m.Get(j, n / 2), m.Get(j + 1, n / 2)) << j;
    }
    // The smallest brush: a 2 x 2 mask, each pixel 75 from the rim formula, 62 after the fall-off.
    CPaintBrush tiny;
    Build(tiny, 1, 0);
    ASSERT_EQ(2u, tiny.m_Mask.m_nWidth);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(62, tiny.m_Mask.m_pBits[i]);
}

TEST(PaintBrushTest, OpacityChangesTheIconOnlyAndEqualSettingsGiveEqualMasks)
{
    CPaintBrush a, b;
    Build(a, 12, 30, 100);
    Build(b, 12, 30, 1);
    ASSERT_EQ(a.m_Mask.m_nbyteSize, b.m_Mask.m_nbyteSize);
    EXPECT_TRUE(std::equal(a.m_Mask.m_pBits, a.m_Mask.m_pBits + a.m_Mask.m_nbyteSize, b.m_Mask.m_pBits));
    // The icon's alpha: the square-root curve at opacity 100, a tenth of it at opacity 1.
    EXPECT_EQ(255, CPaintBrush::IconAlpha(255, 100));
    EXPECT_EQ(25, CPaintBrush::IconAlpha(255, 1));
    EXPECT_EQ(127, CPaintBrush::IconAlpha(64, 100));
    EXPECT_EQ(0, CPaintBrush::IconAlpha(0, 100));
    a.BuildIcon(35);
    b.BuildIcon(35);
    EXPECT_EQ(255, a.m_Icon.GetPixel(17, 17).a);
    EXPECT_EQ(25, b.m_Icon.GetPixel(17, 17).a);
}

TEST(PaintBrushTest, AMaskThatFitsIsCentredUnscaledWithoutANumber)
{
    CPaintBrush brush;
    Build(brush, 6, 40); // a 10-pixel mask in a 35-pixel icon: offset 12
    brush.BuildIcon(35);
    ASSERT_EQ(35u, brush.m_Icon.m_nWidth);
    ASSERT_EQ(35u, brush.m_Icon.m_nHeight);
    for (int y = 0; y < 35; ++y)
        for (int x = 0; x < 35; ++x)
        {
            const bool bIn = x >= 12 && x < 22 && y >= 12 && y < 22;
            const CPixel8 expected =
                bIn ? CPixel8(240, 240, 240, CPaintBrush::IconAlpha(brush.m_Mask.Get(x - 12, y - 12), 100))
                    : CPixel8(0, 0, 0, 0);
            ASSERT_EQ(expected, brush.m_Icon.GetPixel(x, y)) << x << "," << y;
        }
}

TEST(PaintBrushTest, AMaskWiderThanTheIconIsShrunkWithItsSizeInTheCorner)
{
    CDialogTestEnv env; // the fixed-width text stand-in draws the number
    CPaintBrush brush;
    Build(brush, 100, 100);
    brush.BuildIcon(35);
    ASSERT_EQ(35u, brush.m_Icon.m_nWidth);
    // The shrink alone, for comparison.
    CHalvicImage8 work, shrunk;
    ASSERT_TRUE(work.Create(brush.m_Mask.m_nWidth, brush.m_Mask.m_nHeight));
    for (uint32_t i = 0; i < work.m_nTotalPixel; ++i)
        work.m_pBits[i] = CPixel8(240, 240, 240, CPaintBrush::IconAlpha(brush.m_Mask.m_pBits[i], 100));
    ASSERT_TRUE(FastSubSampleResize(&work, &shrunk, 35, 35, 2, CRectI()));
    EXPECT_EQ(shrunk.GetPixel(17, 17), brush.m_Icon.GetPixel(17, 17)) << "the middle is the shrunk brush";
    EXPECT_EQ(shrunk.GetPixel(34, 34), brush.m_Icon.GetPixel(34, 34));
    int nLabel = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 30; ++x)
            if (brush.m_Icon.GetPixel(x, y) != shrunk.GetPixel(x, y))
                ++nLabel;
    EXPECT_GT(nLabel, 0) << "the number is written in the top-left corner";

    // Without a mask the icon is one pixel.
    CPaintBrush broken;
    broken.m_nBrushSize = -3;
    broken.BuildIcon(35);
    EXPECT_EQ(nullptr, broken.m_Mask.m_pBits);
    EXPECT_EQ(1u, broken.m_Icon.m_nWidth);
}

TEST(PaintBrushTest, SettingsAreClampedToTheDialogsRanges)
{
    const struct
    {
        int nSize, nSoft, nOpacity, nMax;
        int nExpSize, nExpSoft, nExpOpacity;
    } rgCases[] = {
        {10, 50, 100, 512, 10, 50, 100}, {0, -1, 0, 512, 1, 0, 1},       {900, 101, 101, 512, 512, 100, 100},
        {900, 5, 5, 37, 37, 5, 5},       {5, 5, 5, 0, 1, 5, 5},
    };
    for (const auto& c : rgCases)
    {
        CPaintBrush brush;
        brush.m_nBrushSize = c.nSize;
        brush.m_nSoftness = c.nSoft;
        brush.m_nOpacity = c.nOpacity;
        brush.ClampSettings(c.nMax);
        EXPECT_EQ(c.nExpSize, brush.m_nBrushSize) << c.nSize;
        EXPECT_EQ(c.nExpSoft, brush.m_nSoftness) << c.nSoft;
        EXPECT_EQ(c.nExpOpacity, brush.m_nOpacity) << c.nOpacity;
    }
}

TEST(PaintBrushTest, KeySizeStepsStayBetweenOneAndTheToolsLimit)
{
    const struct
    {
        int nSize, nStep, nMax, nExp;
    } rgCases[] = {
        {30, 1, 512, 40},   {30, -1, 512, 20}, {30, 0, 512, 30}, {1, 1, 512, 2},  {1, -1, 512, 1},
        {500, 1, 4000, 512}, {40, 1, 45, 45},   {5, 1, 0, 1},     {2, -1, 512, 1},
    };
    for (const auto& c : rgCases)
        EXPECT_EQ(c.nExp, CPaintBrush::StepSize(c.nSize, c.nStep, c.nMax)) << c.nSize << " " << c.nStep << " " << c.nMax;
}

TEST(PaintBrushTest, TheLargestBrushFollowsTheImagesSidesAndIsAtLeastOne)
{
    EXPECT_EQ(375, CPaintBrush::MaxSizeForImage(4000, 3000));  // an eighth of the short side
    EXPECT_EQ(250, CPaintBrush::MaxSizeForImage(5000, 400));   // a twentieth of the long side
    EXPECT_EQ(1, CPaintBrush::MaxSizeForImage(7, 7));
    EXPECT_EQ(1, CPaintBrush::MaxSizeForImage(0, 0));
}

// ==================================================================== the brush dialog through SetBrush

namespace
{
CBrushDlg& Dlg(CPopupSprite& popup)
{
    return static_cast<CBrushDlg&>(popup);
}
} // namespace

TEST(PaintBrushTest, OKTakesTheSlidersValuesAndRebuildsTheMask)
{
    CDialogTestEnv env;
    CPaintBrush brush;
    Build(brush, 20, 30, 80);
    env.m_h.ExpectModal(CModalScript()
                            .Do("move the sliders",
                                [](CSpriteHarness&, CPopupSprite& popup) {
                                    CBrushDlg& dlg = Dlg(popup);
                                    EXPECT_EQ(512, dlg.GetSlider(CBrushDlg::IDC_SIZE)->GetMax()) << "600 asked";
                                    EXPECT_EQ(wxPoint(50, 60), dlg.m_rectInParent.GetTopLeft());
                                    EXPECT_TRUE(dlg.GetSlider(CBrushDlg::IDC_SOFTNESS)->IsEnable());
                                    dlg.GetSlider(CBrushDlg::IDC_SIZE)->SetValue(44, true);
                                    dlg.GetSlider(CBrushDlg::IDC_SOFTNESS)->SetValue(10, true);
                                    dlg.GetSlider(CBrushDlg::IDC_OPACITY)->SetValue(55, true);
                                })
                            .Frames(2)
                            .Do("the preview follows",
                                [](CSpriteHarness&, CPopupSprite& popup) {
                                    EXPECT_EQ(44, Dlg(popup).m_Brush.m_nBrushSize);
                                })
                            .Click(CDialogSprite::ID_OK));
    EXPECT_TRUE(brush.SetBrush(/*nMaxSize=*/600, wxPoint(50, 60), /*bSizeOnly=*/false));
    EXPECT_EQ(44, brush.m_nBrushSize);
    EXPECT_EQ(10, brush.m_nSoftness);
    EXPECT_EQ(55, brush.m_nOpacity);
    EXPECT_EQ(uint32_t(CPaintBrush::MaskSide(44, 10)), brush.m_Mask.m_nWidth);
}

TEST(PaintBrushTest, CancelAndTheCloseButtonKeepTheBrushAsItWas)
{
    for (const bool bClose : {false, true})
    {
        SCOPED_TRACE(bClose ? "close button" : "Cancel");
        CDialogTestEnv env;
        CPaintBrush brush;
        Build(brush, 20, 30, 80);
        CModalScript script;
        script.Do("move the size", [](CSpriteHarness&, CPopupSprite& popup) {
            Dlg(popup).GetSlider(CBrushDlg::IDC_SIZE)->SetValue(90, true);
        });
        if (bClose)
            script.Do("close", [](CSpriteHarness& h, CPopupSprite& p) { h.Click(Dlg(p).GetCloseButton()); });
        else
            script.Click(CDialogSprite::ID_CANCEL);
        env.m_h.ExpectModal(std::move(script));
        EXPECT_FALSE(brush.SetBrush(/*nMaxSize=*/200, wxPoint(-1, -1), /*bSizeOnly=*/false));
        EXPECT_EQ(20, brush.m_nBrushSize);
        EXPECT_EQ(30, brush.m_nSoftness);
        EXPECT_EQ(80, brush.m_nOpacity);
        EXPECT_EQ(uint32_t(CPaintBrush::MaskSide(20, 30)), brush.m_Mask.m_nWidth);
    }
}

TEST(PaintBrushTest, ASizeOnlyBrushKeepsItsSoftnessAndOpacity)
{
    CDialogTestEnv env;
    CPaintBrush brush;
    Build(brush, 20, 30, 80);
    env.m_h.ExpectModal(CModalScript()
                            .Do("look",
                                [](CSpriteHarness&, CPopupSprite& popup) {
                                    CBrushDlg& dlg = Dlg(popup);
                                    EXPECT_FALSE(dlg.GetSlider(CBrushDlg::IDC_SOFTNESS)->IsEnable());
                                    EXPECT_FALSE(dlg.GetSlider(CBrushDlg::IDC_OPACITY)->IsEnable());
                                    EXPECT_TRUE(dlg.GetSlider(CBrushDlg::IDC_SIZE)->IsEnable());
                                    EXPECT_EQ(100, dlg.GetSlider(CBrushDlg::IDC_SIZE)->GetMax());
                                    dlg.GetSlider(CBrushDlg::IDC_SIZE)->SetValue(7, true);
                                })
                            .Click(CDialogSprite::ID_OK));
    EXPECT_TRUE(brush.SetBrush(/*nMaxSize=*/100, wxPoint(-1, -1), /*bSizeOnly=*/true));
    EXPECT_EQ(7, brush.m_nBrushSize);
    EXPECT_EQ(30, brush.m_nSoftness);
    EXPECT_EQ(80, brush.m_nOpacity);
}

TEST(PaintBrushTest, ADialogThatCannotBeMadeIsACancel)
{
    CDialogTestEnv env;
    env.WriteLayout("IDD_DLG_BRUSH", "<broken");
    CPaintBrush brush;
    Build(brush, 20, 30, 80);
    EXPECT_FALSE(brush.SetBrush(100, wxPoint(-1, -1), false));
    EXPECT_EQ(20, brush.m_nBrushSize);
}
