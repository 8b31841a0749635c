// The dab by dab stamping the brush tools share: hand-worked values of a tiny brush, the rectangles it reports, a
// second pass that raises nothing, stamps at the channel's edges, centres off the channel, and refused input.
#include "Src/Brush/BrushCapsule.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace
{
// A 3 x 3 brush: 200 in the middle, 100 on the edges' middles, 0 in the corners.
class CPlusBrush : public CChannel8
{
public:
    CPlusBrush()
    {
        EXPECT_TRUE(Create(3, 3));
        const uint8_t rg[9] = {0, 100, 0, 100, 200, 100, 0, 100, 0};
        std::memcpy(m_pBits, rg, sizeof(rg));
    }
};

// An empty stroke channel of w x h.
class CBlank : public CChannel8
{
public:
    CBlank(uint32_t w, uint32_t h)
    {
        EXPECT_TRUE(Create(w, h));
        std::memset(m_pBits, 0, m_nbyteSize);
    }
};
} // namespace

TEST(BrushCapsule, OneDabTakesProfileTimesOpacityAndReportsWhatRoseAndWhatWasStamped)
{
    const CPlusBrush brush;
    CBlank stroke(10, 8);
    CRectI rcRaised, rcStamped;
    EXPECT_TRUE(StampBrushDabs(&stroke, brush, /*nOpacity=*/50, wxPoint(4, 3), wxPoint(4, 3), &rcRaised, &rcStamped));
    EXPECT_EQ(100, stroke.GetBuffer(4, 3)[0]);
    EXPECT_EQ(50, stroke.GetBuffer(3, 3)[0]);
    EXPECT_EQ(50, stroke.GetBuffer(4, 2)[0]);
    EXPECT_EQ(0, stroke.GetBuffer(3, 2)[0]) << "a corner of the profile";
    // The corners of the stamp stayed 0: only the plus rose, but the whole stamp was walked.
    EXPECT_EQ(CRectI(3, 2, 3, 3), rcRaised);
    EXPECT_EQ(CRectI(3, 2, 3, 3), rcStamped);
}

TEST(BrushCapsule, ASecondPassRaisesNothingAndKeepsTheRectanglesIt)
{
    const CPlusBrush brush;
    CBlank stroke(10, 8);
    ASSERT_TRUE(StampBrushDabs(&stroke, brush, 100, wxPoint(2, 2), wxPoint(6, 2), nullptr, nullptr));
    const CRectI rcKept(1, 1, 2, 2);
    CRectI rcRaised = rcKept;
    EXPECT_FALSE(StampBrushDabs(&stroke, brush, 100, wxPoint(2, 2), wxPoint(6, 2), &rcRaised, nullptr));
    EXPECT_EQ(rcKept, rcRaised) << "nothing rose: the rectangle is not grown";
    // A weaker pass over the same line raises nothing either: every pixel keeps the larger value.
    EXPECT_FALSE(StampBrushDabs(&stroke, brush, 30, wxPoint(2, 2), wxPoint(6, 2), nullptr, nullptr));
    EXPECT_EQ(200, stroke.GetBuffer(5, 2)[0]);
}

TEST(BrushCapsule, StampsClipAtTheEdgesAndCentresOffTheChannelAreSkipped)
{
    const CPlusBrush brush;
    const struct
    {
        const char* pszCase;
        wxPoint a, b;
        bool bRaised;
        CRectI rcRaised;
    } rgCases[] = {
        {"at the top-left corner", wxPoint(0, 0), wxPoint(0, 0), true, CRectI(0, 0, 2, 2)},
        {"at the bottom-right corner", wxPoint(9, 7), wxPoint(9, 7), true, CRectI(8, 6, 2, 2)},
        // The profile reaches one pixel: a centre just off the channel would touch it, but is skipped.
        {"just left of the channel", wxPoint(-1, 3), wxPoint(-1, 3), false, CRectI()},
        {"a line entering from the left", wxPoint(-3, 3), wxPoint(1, 3), true, CRectI(0, 2, 3, 3)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        CBlank stroke(10, 8);
        CRectI rcRaised;
        EXPECT_EQ(c.bRaised, StampBrushDabs(&stroke, brush, 100, c.a, c.b, &rcRaised, nullptr));
        EXPECT_EQ(c.rcRaised, rcRaised);
    }
}

TEST(BrushCapsule, StampingRefusesAMissingChannelOrBrush)
{
    const CPlusBrush brush;
    CBlank stroke(4, 4);
    const CChannel8 none;
    CRectI rc;
    EXPECT_FALSE(StampBrushDabs(nullptr, brush, 100, wxPoint(1, 1), wxPoint(1, 1), &rc, &rc));
    EXPECT_FALSE(StampBrushDabs(&stroke, none, 100, wxPoint(1, 1), wxPoint(1, 1), &rc, &rc));
    CChannel8 empty;
    EXPECT_FALSE(StampBrushDabs(&empty, brush, 100, wxPoint(1, 1), wxPoint(1, 1), &rc, &rc));
    EXPECT_EQ(CRectI(), rc);
}
