// The feather brush on a matting page: one segment equal to the 3 x 3 box mean of the stroke-start alpha blended by
// the paint (a plain box-mean reference written here), the outermost rows and columns kept, the same place painted
// twice in one stroke pulled further while a new stroke starts from the result, and images too small to have an
// interior left alone.
#include "Src/Mask/Tools/MaskFeatherTool.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "Tests/Mask/Tools/RetouchTestSupport.h"

using namespace RetouchTest;

namespace
{
class MaskFeatherToolTest : public CRetouchStage
{
protected:
    CMaskFeatherTool& Tool() { return ToolPage().GetFeatherTool(); }
    // A photo of seeded noise whose alpha is noisy too: every 3 x 3 mean differs from its centre.
    void OpenNoise(uint32_t w, uint32_t h) { OpenOn(TestImages::Noise16(w, h, /*nSeed=*/9, /*bNoisyAlpha=*/true)); }
    // The box mean of the image's alpha around an interior pixel, truncated.
    static uint32_t BoxMean(const CHalvicImage16& img, int x, int y)
    {
        uint32_t n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                n += img.GetPixel(x + dx, y + dy).a;
        return n / 9;
    }
};

TEST_F(MaskFeatherToolTest, OneSegmentIsTheBoxMeanOfTheStartAlphaBlendedByThePaint)
{
    constexpr int w = 48, h = 36;
    OpenNoise(w, h);
    CMaskFeatherTool& tool = Tool();
    Choose(tool);
    const auto pStart = Snapshot();
    // A soft brush at the corner: full paint, partial paint and none, and the image's edges under the brush.
    SetBrush(tool, /*nSize=*/30, /*nSoftness=*/70, /*nOpacity=*/90);
    tool.StartPaint();
    Paint(tool, {{4, 3}});
    int nBlended = 0, nUntouched = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint32_t a = tool.m_PaintMask.Get(x, y);
            const uint16_t nStart = pStart->GetPixel(x, y).a;
            const uint16_t nNow = Doc().m_imgWork.GetPixel(x, y).a;
            const bool bEdge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            if (bEdge || a == 0)
            {
                ASSERT_EQ(nStart, nNow) << x << "," << y << (bEdge ? " on the edge" : " unpainted");
                nUntouched += bEdge && a != 0;
                continue;
            }
            const uint32_t m = BoxMean(*pStart, x, y);
            ASSERT_EQ((m * a + nStart * (255 - a)) / 255, nNow) << x << "," << y << " a " << a;
            ++nBlended;
        }
    EXPECT_GT(nBlended, 100);
    EXPECT_GT(nUntouched, 10) << "painted edge pixels stay";
    tool.EndPaint();
    // Colours are never touched.
    EXPECT_TRUE(TestImages::ImagesNear(*pStart, Doc().m_imgWork, 0, /*bAlpha=*/false));
}

TEST_F(MaskFeatherToolTest, TheSamePlaceTwiceInAStrokeMovesFurtherAndANewStrokeStartsFromTheResult)
{
    OpenNoise(40, 30);
    CMaskFeatherTool& tool = Tool();
    Choose(tool);
    const auto pStart = Snapshot();
    SetBrush(tool, /*nSize=*/8, /*nSoftness=*/0, /*nOpacity=*/50);
    const wxPoint p(20, 15);
    tool.StartPaint();
    Paint(tool, {p});
    const uint32_t a = tool.m_PaintMask.Get(p.x, p.y);
    ASSERT_GT(a, 0u);
    ASSERT_LT(a, 255u);
    const uint32_t m = BoxMean(*pStart, p.x, p.y);
    const uint32_t s = pStart->GetPixel(p.x, p.y).a;
    const uint32_t nFirst = (m * a + s * (255 - a)) / 255;
    EXPECT_EQ(nFirst, Doc().m_imgWork.GetPixel(p.x, p.y).a);
    Paint(tool, {p});
    const uint32_t nSecond = (m * a + nFirst * (255 - a)) / 255;
    EXPECT_EQ(nSecond, Doc().m_imgWork.GetPixel(p.x, p.y).a) << "toward the same mean, from where it got";
    EXPECT_LT(std::abs(int(nSecond) - int(m)), std::abs(int(nFirst) - int(m)));
    tool.EndPaint();

    // A new stroke: the mean of the alpha as the last stroke left it.
    const auto pAfter = Snapshot();
    tool.StartPaint();
    Paint(tool, {p});
    const uint32_t m2 = BoxMean(*pAfter, p.x, p.y);
    EXPECT_EQ((m2 * a + nSecond * (255 - a)) / 255, Doc().m_imgWork.GetPixel(p.x, p.y).a);
    tool.EndPaint();
}

TEST_F(MaskFeatherToolTest, ImagesWithoutAnInteriorStayAsTheyAre)
{
    for (const uint32_t n : {1u, 2u})
    {
        SCOPED_TRACE(n);
        // The brush on a document of its own: no page is needed to paint.
        auto pPhoto = TestImages::Noise16(n, n, /*nSeed=*/5, /*bNoisyAlpha=*/true);
        CMaskDoc doc;
        ASSERT_TRUE(doc.Create(pPhoto.get()));
        CMaskFeatherTool tool;
        tool.m_pDoc = &doc;
        ASSERT_TRUE(tool.OnEnterTool());
        SetBrush(tool, /*nSize=*/1, /*nSoftness=*/0, /*nOpacity=*/100);
        Stroke(tool, {{0, 0}, {int(n) - 1, int(n) - 1}});
        EXPECT_GT(tool.m_PaintMask.Get(0, 0), 0);
        EXPECT_TRUE(TestImages::ImagesNear(*pPhoto, doc.m_imgWork, 0));
        tool.OnLeaveTool();
    }
}
} // namespace
