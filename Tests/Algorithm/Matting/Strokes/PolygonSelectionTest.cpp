// Polygon rasteriser: the hand-checked square, refusals, clipping, the even-odd rule and coverage on random outlines.
#include "Src/Algorithm/Matting/Strokes/PolygonSelection.h"

#include "Lib/ImageCore/Channel.h"
#include "Tests/Common/TestChannels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
std::unique_ptr<CChannel8> Filled(uint32_t nWidth, uint32_t nHeight, uint8_t nValue)
{
    return TestChannels::Flat8(nWidth, nHeight, nValue);
}

int CountNonZero(const CChannel8& ch)
{
    int n = 0;
    for (uint32_t i = 0; i < ch.m_nbyteSize; i++)
        n += ch.m_pBits[i] != 0;
    return n;
}
} // namespace

TEST(PolygonSelection, SquareOutlineGivesExactCoverage)
{
    const std::vector<CPointI> rgPoints = {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}};
    auto ch = Filled(32, 32, 77);
    ASSERT_TRUE(PolygonSelection(rgPoints.data(), static_cast<int>(rgPoints.size()), ch.get()));
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
        {
            int nWant = 0;
            const bool bInX = x >= 11 && x <= 19, bInY = y >= 11 && y <= 19;
            if (bInX && bInY)
                nWant = 255;
            else if (x == 10 && bInY) nWant = 171;
            else if (y == 10 && bInX) nWant = 171;
            else if (x == 20 && bInY) nWant = 87;
            else if (y == 20 && bInX) nWant = 87;
            else if (x == 10 && y == 10) nWant = 115;
            else if (x == 20 && y == 10) nWant = 59;
            else if (x == 10 && y == 20) nWant = 59;
            else if (x == 20 && y == 20) nWant = 31;
            ASSERT_EQ(ch->Get(x, y), nWant) << "at (" << x << ", " << y << ")";
        }
}

TEST(PolygonSelection, RefusesOpenOrTooShortOutlinesAndLeavesTheChannel)
{
    const std::vector<CPointI> rgOpen = {{1, 1}, {8, 1}, {8, 8}, {1, 8}};
    const std::vector<CPointI> rgTwoEdges = {{1, 1}, {8, 1}, {1, 1}};
    auto ch = Filled(10, 10, 9);
    EXPECT_FALSE(PolygonSelection(rgOpen.data(), 4, ch.get()));
    EXPECT_FALSE(PolygonSelection(rgTwoEdges.data(), 3, ch.get()));
    EXPECT_FALSE(PolygonSelection(nullptr, 5, ch.get()));
    EXPECT_TRUE(TestChannels::ChannelsNear(*ch, *Filled(10, 10, 9), 0));
    CChannel8 chEmpty;
    const std::vector<CPointI> rgTriangle = {{1, 1}, {8, 1}, {4, 8}, {1, 1}};
    EXPECT_FALSE(PolygonSelection(rgTriangle.data(), 4, &chEmpty));
    EXPECT_FALSE(PolygonSelection(rgTriangle.data(), 4, nullptr));
}

TEST(PolygonSelection, OutlinesOutsideOrDegenerateGiveAllZero)
{
    struct Case
    {
        const char* szName;
        std::vector<CPointI> rgPoints;
    };
    const Case rgCases[] = {
        {"wholly right of the channel", {{40, 2}, {50, 2}, {50, 9}, {40, 9}, {40, 2}}},
        {"wholly above the channel", {{2, -30}, {9, -30}, {9, -20}, {2, -20}, {2, -30}}},
        {"zero area, all points on one line", {{1, 1}, {5, 5}, {9, 9}, {3, 3}, {1, 1}}},
        {"horizontal edges only", {{1, 4}, {9, 4}, {5, 4}, {1, 4}}},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto ch = Filled(16, 16, 200);
        ASSERT_TRUE(PolygonSelection(c.rgPoints.data(), static_cast<int>(c.rgPoints.size()), ch.get()));
        EXPECT_EQ(CountNonZero(*ch), 0);
    }
}

TEST(PolygonSelection, LargerPolygonIsClippedAndFillsTheChannel)
{
    const std::vector<CPointI> rgPoints = {{-50, -40}, {90, -40}, {90, 70}, {-50, 70}, {-50, -40}};
    auto ch = Filled(24, 20, 0);
    ASSERT_TRUE(PolygonSelection(rgPoints.data(), static_cast<int>(rgPoints.size()), ch.get()));
    EXPECT_TRUE(TestChannels::ChannelsNear(*ch, *Filled(24, 20, 255), 0));
}

TEST(PolygonSelection, OneStrokeStarLeavesItsPentagonOutside)
{
    // Five points on a circle joined every second one: the central pentagon is covered twice.
    const double cx = 50, cy = 50, dR = 45;
    std::vector<CPointI> rgPoints;
    for (int i = 0; i <= 5; i++)
    {
        const double dAngle = -M_PI / 2 + (i * 2 % 5) * 2 * M_PI / 5;
        rgPoints.emplace_back(static_cast<int>(std::lround(cx + dR * std::cos(dAngle))),
                              static_cast<int>(std::lround(cy + dR * std::sin(dAngle))));
    }
    auto ch = Filled(100, 100, 0);
    ASSERT_TRUE(PolygonSelection(rgPoints.data(), static_cast<int>(rgPoints.size()), ch.get()));
    EXPECT_EQ(ch->Get(50, 50), 0);  // the pentagon
    EXPECT_EQ(ch->Get(50, 52), 0);
    EXPECT_EQ(ch->Get(50, 15), 255); // the top point's arm
    EXPECT_EQ(ch->Get(20, 42), 255); // the left arm
}

TEST(PolygonSelection, CoverageMatchesShoelaceAreaOnRandomOutlines)
{
    // Star-shaped (simple) outlines: the mask's sum over 255 is the area within half the perimeter.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> radius(8, 40);
    for (int nCase = 0; nCase < 20; nCase++)
    {
        SCOPED_TRACE(nCase);
        const int nVertices = 3 + nCase % 12;
        std::vector<CPointI> rgPoints;
        for (int i = 0; i < nVertices; i++)
        {
            const double a = 2 * M_PI * i / nVertices;
            const double r = radius(rng);
            rgPoints.emplace_back(static_cast<int>(std::lround(50 + r * std::cos(a))),
                                  static_cast<int>(std::lround(50 + r * std::sin(a))));
        }
        rgPoints.push_back(rgPoints.front());
        double dArea = 0, dPerimeter = 0;
        for (size_t i = 0; i + 1 < rgPoints.size(); i++)
        {
            const CPointI& p = rgPoints[i];
            const CPointI& q = rgPoints[i + 1];
            dArea += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
            dPerimeter += std::hypot(q.x - p.x, q.y - p.y);
        }
        dArea = std::fabs(dArea) / 2;
        auto ch = Filled(100, 100, 0);
        ASSERT_TRUE(PolygonSelection(rgPoints.data(), static_cast<int>(rgPoints.size()), ch.get()));
        double dSum = 0;
        for (uint32_t i = 0; i < ch->m_nbyteSize; i++)
            dSum += ch->m_pBits[i] / 255.0;
        EXPECT_NEAR(dSum, dArea, dPerimeter / 2 + 2);
    }
}

TEST(PolygonSelection, GetLineXPosIsHalfOpenAndIgnoresHorizontalEdges)
{
    LINE line;
    line.dTopY = 2;
    line.dBottomY = 6;
    line.dTopX = 0;
    line.dBottomX = 8;
    EXPECT_DOUBLE_EQ(GetLineXPos(line, 2), 0);
    EXPECT_DOUBLE_EQ(GetLineXPos(line, 4), 4);
    EXPECT_EQ(GetLineXPos(line, 6), POLYGON_NO_CROSSING);
    EXPECT_EQ(GetLineXPos(line, 1.9), POLYGON_NO_CROSSING);
    line.dBottomY = 2;
    EXPECT_EQ(GetLineXPos(line, 2), POLYGON_NO_CROSSING);
}
