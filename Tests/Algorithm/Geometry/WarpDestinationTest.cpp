// The free rotation and the barrel correction replace their destination with a picture of another size. A filter
// dialog makes that destination the edited layer itself, which its result view and the layer list draw on the render
// thread meanwhile: the exchange must happen under the render lock, never under a drawing pass.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Src/Algorithm/Geometry/BarrelDistort.h"
#include "Src/Algorithm/Geometry/Rotate.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/RenderLockObserver.h"
#include "Tests/Common/TestImages.h"

namespace
{
struct WARP_CASE
{
    const char* szName;
    std::function<std::unique_ptr<CAlgorithm>()> fnMake;
    std::function<std::shared_ptr<void>()> fnRecord;
};

std::shared_ptr<void> RotateRecord(double dAngle, bool bCrop)
{
    auto p = std::make_shared<CRotate::_PARAM_>();
    p->m_dAngle = dAngle;
    p->m_bCrop = bCrop ? 1 : 0;
    return p;
}

std::shared_ptr<void> BarrelRecord(double dAmount, bool bCrop)
{
    auto p = std::make_shared<CBarrelDistort::_PARAM_>();
    p->m_dAmount = dAmount;
    p->m_bCrop = bCrop ? 1 : 0;
    return p;
}
} // namespace

TEST(WarpDestination, ALayerBeingDrawnIsReplacedUnderTheRenderLock)
{
    const WARP_CASE rgCases[] = {
        {"turn, whole picture", [] { return std::make_unique<CRotate>(); }, [] { return RotateRecord(0.5, false); }},
        {"turn, cropped", [] { return std::make_unique<CRotate>(); }, [] { return RotateRecord(-0.3, true); }},
        {"barrel, cropped", [] { return std::make_unique<CBarrelDistort>(); }, [] { return BarrelRecord(0.4, true); }},
    };
    const auto src = TestImages::Noise16(48, 32, 5, /*bNoisyAlpha=*/true);
    for (const WARP_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        const std::shared_ptr<void> pRecord = c.fnRecord();
        CHalvicImage16 expected;
        const std::unique_ptr<CAlgorithm> pDirect = c.fnMake();
        ASSERT_TRUE(AdjustTestKit::RunDirect(*pDirect, src.get(), &expected, pRecord.get()));

        // The layer: the dialog's source is a copy of it.
        CHalvicImage16 layer;
        ASSERT_TRUE(layer.DuplicateFrom(src.get()));
        const CPixel16* pFormer = layer.m_pBits;
        CRenderLockObserver observer(layer);
        const std::unique_ptr<CAlgorithm> pJob = c.fnMake();
        ASSERT_TRUE(RunWhileDrawn(observer, *pJob, src.get(), &layer, pRecord.get()));
        EXPECT_TRUE(TestImages::ImagesNear(layer, expected, 0));
        EXPECT_TRUE(observer.ChangedWithinOneHold(pFormer));
        EXPECT_FALSE(observer.ChangedOutsideTheLock());
    }
}
