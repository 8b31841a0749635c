// The crop box's geometry: hand-checked tables of the free functions, the turn about the centre and back, and the
// nearest-valid-position search against the full scan on seeded random cases.
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "Src/Trevix/Tools/Crop/CropGeometry.h"
#include "Src/Trevix/Tools/Crop/CropTool.h"

namespace
{
constexpr double PI = 3.14159265358979323846;
} // namespace

TEST(CropGeometry, DotMulShadowAndDistance)
{
    const struct
    {
        wxPoint a, b;
        double dDot;
    } rgDots[] = {
        {{3, 0}, {0, 4}, 0},     // perpendicular
        {{2, 3}, {4, -1}, 5},    // 8 - 3
        {{-2, -2}, {-3, -3}, 12},
        {{0, 0}, {7, 9}, 0},
    };
    for (const auto& c : rgDots)
    {
        SCOPED_TRACE(c.dDot);
        EXPECT_DOUBLE_EQ(c.dDot, DotMul(c.a, c.b));
    }
    EXPECT_DOUBLE_EQ(5, Distance(wxPoint(1, 1), wxPoint(4, 5)));

    const struct
    {
        const char* pszCase;
        wxPoint p, a, b, expected;
    } rgShadows[] = {
        {"onto a horizontal line", {5, 9}, {0, 2}, {10, 2}, {5, 2}},
        {"onto a vertical line, beyond its end", {7, 30}, {3, 0}, {3, 10}, {3, 30}},
        {"onto a diagonal, half up", {3, 0}, {0, 0}, {4, 4}, {2, 2}},   // t = 3 / 8: 1.5 rounds up to 2
        {"a point on the line stays", {6, 6}, {0, 0}, {4, 4}, {6, 6}},
        {"negative side truncates toward zero", {-3, 0}, {0, 0}, {4, 4}, {-1, -1}}, // -1.5 + 0.5 = -1
        {"a line of no length gives its point", {9, 9}, {2, 3}, {2, 3}, {2, 3}},
    };
    for (const auto& c : rgShadows)
    {
        SCOPED_TRACE(c.pszCase);
        EXPECT_EQ(c.expected, ShadowPointOnLine(c.p, c.a, c.b));
    }
}

TEST(CropGeometry, AngleOfAPointSeenFromTheCentre)
{
    const struct
    {
        wxPoint p;
        double dAngle;
    } rgCases[] = {
        {{10, 0}, 0},
        {{10, 10}, PI / 4},          // y down: below and right turns clockwise, a positive angle
        {{0, 10}, PI / 2},
        {{0, -10}, -PI / 2},
        {{-10, 0}, 3.1415926535},    // the half-turn as the code writes it
        {{-10, 10}, 3.1415926535 - PI / 4},
        {{-10, -10}, 3.1415926535 + PI / 4},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_NEAR(c.dAngle, GetAngleByPoint(c.p + wxPoint(5, 7), wxPoint(5, 7)), 1e-12);
    }
    EXPECT_EQ(0, GetAngleByPoint(wxPoint(5, 7), wxPoint(5, 7))) << "the centre itself has no angle, and no NaN";
}

TEST(CropGeometry, SignedDistanceFromALine)
{
    // The line runs left to right along y = 0; image y grows downwards.
    EXPECT_DOUBLE_EQ(-3, DistanceForLine(4, 3, 0, 0, 10, 0)) << "below the line";
    EXPECT_DOUBLE_EQ(3, DistanceForLine(4, -3, 0, 0, 10, 0)) << "above the line";
    EXPECT_DOUBLE_EQ(3, DistanceForLine(4, 3, 10, 0, 0, 0)) << "the other direction flips the sign";
    EXPECT_DOUBLE_EQ(0, DistanceForLine(7, 0, 0, 0, 10, 0));
    EXPECT_NEAR(std::sqrt(2.0), DistanceForLine(2, 0, 0, 0, 5, 5), 1e-12);
    EXPECT_DOUBLE_EQ(0, DistanceForLine(3, 4, 1, 1, 1, 1)) << "a line of no length";
}

TEST(CropGeometry, RayCrossingAndPointInQuadrilateral)
{
    const struct
    {
        const char* pszCase;
        int px, py, x1, y1, x2, y2;
        bool bCross;
    } rgCases[] = {
        {"horizontal segment never", 50, 5, 0, 5, 10, 5, false},
        {"right of a vertical segment", 5, 5, 0, 0, 0, 10, true},
        {"on the segment counts", 0, 5, 0, 0, 0, 10, true},
        {"left of it not", -1, 5, 0, 0, 0, 10, false},
        {"lower end counts", 5, 0, 0, 0, 0, 10, true},
        {"upper end does not", 5, 10, 0, 0, 0, 10, false},
        {"ends given upside down", 5, 0, 0, 10, 0, 0, true},
        {"slanted: x = 5 at row 5", 5, 5, 0, 0, 10, 10, true},
        {"slanted: just left of it", 4, 5, 0, 0, 10, 10, false},
        {"outside the rows", 5, 11, 0, 0, 10, 10, false},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        EXPECT_EQ(c.bCross, PtCrossLine(c.px, c.py, c.x1, c.y1, c.x2, c.y2));
    }

    // A box turned by 45 degrees: a diamond around (50, 50).
    const wxPoint rgDiamond[4] = {{50, 20}, {80, 50}, {20, 50}, {50, 80}};
    EXPECT_TRUE(PtInQuad(wxPoint(50, 50), rgDiamond));
    EXPECT_TRUE(PtInQuad(wxPoint(50, 21), rgDiamond));
    EXPECT_FALSE(PtInQuad(wxPoint(25, 25), rgDiamond)) << "inside the bounding box, outside the diamond";
    EXPECT_FALSE(PtInQuad(wxPoint(90, 50), rgDiamond));
    const wxPoint rgBox[4] = {{10, 10}, {20, 10}, {10, 20}, {20, 20}};
    EXPECT_TRUE(PtInQuad(wxPoint(10, 10), rgBox)) << "the top-left corner is in";
    EXPECT_FALSE(PtInQuad(wxPoint(15, 20), rgBox)) << "the bottom edge is out";

    // The row form (what the veil walks) answers as the point test for every point around both shapes.
    for (const wxPoint* C : {rgDiamond, rgBox})
        for (int y = 0; y < 100; ++y)
        {
            long long rgX[4];
            const int n = QuadRowCrossings(y, C, rgX);
            for (int x = 0; x < 100; ++x)
            {
                int nLeft = 0;
                while (nLeft < n && rgX[nLeft] <= x)
                    ++nLeft;
                ASSERT_EQ(PtInQuad(wxPoint(x, y), C), (nLeft & 1) != 0) << x << "," << y;
            }
        }
}

TEST(CropGeometry, TurningBackUndoesTurningForwardWithinHalfAPixel)
{
    CCropTool tool;
    tool.m_ptCenter = wxPoint(317, 211);
    const double rgAngles[] = {0, PI / 2, -PI / 2, PI, 1e-6, -1e-6, 0.7};
    const wxPoint rgPoints[] = {{0, 0}, {317, 211}, {5999, 3999}, {-40, 812}, {1000, -3}};
    for (double dAngle : rgAngles)
        for (wxPoint pt : rgPoints)
        {
            SCOPED_TRACE(testing::Message() << "angle " << dAngle << " point " << pt.x << "," << pt.y);
            double x = 0, y = 0;
            tool.RotateBack(pt, x, y, dAngle);
            const wxPoint back = tool.RotateForward(x, y, dAngle);
            // Forward rounds half up once; the way back keeps doubles, so one rounding is the whole error.
            EXPECT_LE(std::fabs(back.x - pt.x), 0.5);
            EXPECT_LE(std::fabs(back.y - pt.y), 0.5);
        }
    // A quarter turn clockwise on screen takes the point right of the centre below it.
    const wxPoint turned = tool.RotateForward(327, 211, PI / 2);
    EXPECT_EQ(wxPoint(317, 221), turned);
}

TEST(CropGeometry, RingSearchFindsWhatTheFullScanFinds)
{
    // Accepted regions of the kinds the crop box produces: half-planes (a canvas edge, turned or not) and discs
    // (a turned box's corner sweeping), with random offsets.
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> coord(-60, 60);
    std::uniform_real_distribution<double> angle(-PI, PI);
    int nFound = 0, nCases = 0;
    for (int i = 0; i < 400; ++i)
    {
        const wxPoint ptStart(coord(rng), coord(rng));
        const wxPoint ptTarget(coord(rng), coord(rng));
        const double a = angle(rng);
        const double dOffset = coord(rng);
        const wxPoint centre(coord(rng), coord(rng));
        const int nRadius = std::abs(coord(rng)) / 2;
        const bool bDisc = (i % 3) == 0;
        CandidateTest fnAccept = [&](wxPoint p) {
            if (bDisc)
                return (p.x - centre.x) * (p.x - centre.x) + (p.y - centre.y) * (p.y - centre.y) <=
                       nRadius * nRadius;
            return p.x * std::cos(a) + p.y * std::sin(a) <= dOffset;
        };
        wxPoint ring(-999, -999), scan(-999, -999);
        const bool bRing = SearchNearestValid(ptStart, ptTarget, fnAccept, &ring);
        const bool bScan = ScanNearestValid(ptStart, ptTarget, fnAccept, &scan);
        SCOPED_TRACE(testing::Message() << "case " << i);
        ASSERT_EQ(bScan, bRing);
        EXPECT_EQ(scan, ring);
        nFound += bScan ? 1 : 0;
        ++nCases;
    }
    // Both outcomes must have been exercised for the comparison to mean something.
    EXPECT_GT(nFound, nCases / 4);
    EXPECT_LT(nFound, nCases);

    // The target itself wins when it is valid, and a ring tie goes to the row-major first point.
    int nTrials = 0;
    wxPoint best;
    ASSERT_TRUE(SearchNearestValid(wxPoint(0, 0), wxPoint(50, 50), [&](wxPoint) { return ++nTrials > 0; }, &best));
    EXPECT_EQ(wxPoint(50, 50), best);
    EXPECT_EQ(1, nTrials);
    ASSERT_TRUE(SearchNearestValid(wxPoint(0, 0), wxPoint(10, 10), [](wxPoint p) { return p != wxPoint(10, 10); },
                                   &best));
    EXPECT_EQ(wxPoint(10, 9), best) << "(10, 9) comes before (9, 10) row by row";
}
