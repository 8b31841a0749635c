// The geometric edits' bands of rows: an edit that works in place is whole whatever the strip runner does, also when
// the runner leaves bands out or fails part way through handing them out.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Lib/ImageCore/Channel.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Tests/Common/FaultyStripRunner.h"
#include "Tests/Common/TestChannels.h"

namespace
{
// Over the size at which the rows are cut into several bands.
constexpr uint32_t SIDE = 1000;
} // namespace

TEST(GeometryRows, MirrorsInPlaceAreWholeWhenTheRunnerSkipsOrFailsPartWay)
{
    const auto pSource = TestChannels::Noise8(SIDE, SIDE, /*nSeed=*/5);
    for (bool bVertical : {false, true})
    {
        CChannel8 want;
        ASSERT_TRUE(want.Create(SIDE, SIDE));
        std::memcpy(want.m_pBits, pSource->m_pBits, pSource->m_nbyteSize);
        CSimpleTransform st;
        ASSERT_TRUE(bVertical ? st.FlipVertical(&want) : st.FlipHorizon(&want)); // no runner: on this thread
        for (auto fault : {CFaultyStripRunner::Fault::SkipOddStrips, CFaultyStripRunner::Fault::ThrowAtOnce,
                           CFaultyStripRunner::Fault::ThrowAfterTwo})
        {
            SCOPED_TRACE(testing::Message() << (bVertical ? "vertical" : "horizontal") << ", fault " << int(fault));
            CChannel8 got;
            ASSERT_TRUE(got.Create(SIDE, SIDE));
            std::memcpy(got.m_pBits, pSource->m_pBits, pSource->m_nbyteSize);
            CFaultyStripRunner runner(fault);
            EXPECT_TRUE(bVertical ? st.FlipVertical(&got) : st.FlipHorizon(&got));
            EXPECT_EQ(runner.Runs(), 1) << "the bands went to the runner";
            EXPECT_TRUE(TestChannels::ChannelsNear(got, want, 0));
        }
    }
}
