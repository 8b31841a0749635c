// The mask-level curve's swap of the curve box's source while the box draws on a second thread, and what the swap
// leaves: a histogram of the newest result's thumbnail, counted whole.
#include "Src/Mask/Pages/MaskLevelCurve.h"

#include <cstdint>
#include <memory>
#include <numeric>

#include <gtest/gtest.h>

#include "Tests/Common/OverlayRenderThread.h"
#include "Tests/Common/TestImages.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"

namespace
{
constexpr int BOX_W = 300;
constexpr int BOX_H = 220;

class ToolConcurrencyMaskLevelCurve : public ControlTest::CControlFixture
{
protected:
    void SetUp() override
    {
        CControlFixture::SetUp();
        ASSERT_TRUE(m_box.Create(&m_parent, nullptr, 1007, wxRect(20, 20, BOX_W, BOX_H), 2));
        Adopt(m_box);
        MaskLevelCurve::SetIdentity(m_box);
    }

    CCurveBox m_box;
    CHalvicImage16 m_thumb;
};
} // namespace

TEST_F(ToolConcurrencyMaskLevelCurve, TheBoxDrawsWhileEachRunSwapsItsHistogramSource)
{
    // The box's own render step, as the render pass runs it under the box's lock.
    COverlayRenderThread render(m_box, BOX_W, BOX_H, [this](CHalvicImage8*) {
        m_box.SetRedrawFlag();
        m_box.RenderBaseLayer(0);
    });
    // Results of alternating shapes, so every swap replaces a thumbnail of another size.
    const struct
    {
        uint32_t nWidth, nHeight;
    } rgSizes[] = {{640, 480}, {300, 900}, {1024, 1024}, {120, 80}};
    for (int nRound = 0; nRound < 12; ++nRound)
    {
        const auto& size = rgSizes[nRound % 4];
        std::unique_ptr<CHalvicImage16> pResult = TestImages::Ramp16(size.nWidth, size.nHeight);
        ASSERT_TRUE(pResult);
        MaskLevelCurve::ApplyToResult(m_box, m_thumb, pResult.get());
    }
    EXPECT_GT(render.Stop(), 0);
    // The last swap's histogram counts every pixel of the last thumbnail once.
    const wxSize last = MaskLevelCurve::ThumbnailSize(120, 80);
    ASSERT_EQ(&m_thumb, m_box.m_pSource);
    EXPECT_EQ(uint32_t(last.x * last.y), m_thumb.m_nTotalPixel);
    const uint32_t* pGrey = m_box.GetHistogram(0);
    EXPECT_EQ(uint64_t(m_thumb.m_nTotalPixel),
              std::accumulate(pGrey, pGrey + CCurveBox::HISTOGRAM_BINS, uint64_t(0)));
}
