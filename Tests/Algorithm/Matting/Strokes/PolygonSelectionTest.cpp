// Polygon rasteriser: the hand-checked square, refusals, clipping, the even-odd rule, coverage on random outlines,
// byte equality with the plain per-row scan, and the same bytes from strips on any thread.
#include "Src/Algorithm/Matting/Strokes/PolygonSelection.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/ThreadStripRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Tests a polygon fill that weighs each pixel by nine samples, first against hand-worked values
// and then against a slow scan kept here as the yardstick. Random and special outlines go through
// SameAsReference, which runs both rasterisers on differently dirtied channels and compares the
// bytes. The strip tests build their outlines and expected planes first, then install a runner or
// worker and fill again through AllSameHere, so the same planes serve each threading set-up.
// Outlines must repeat their first point at the end, and the random ones depend on the seed and on
// the order of draws from the generator.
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

// Samples lie at -0.33, 0 and +0.33 around the pixel's coordinates in both directions, and n
// inside samples store 28 * n + 3. Left and top borders belong to the square, right and bottom
// ones do not. Pixel x = 10 has samples 9.67, 10 and 10.33, so two columns of three are inside: 6
// * 28 + 3 = 171. Pixel x = 20 keeps only 19.67: 3 * 28 + 3 = 87. The corners keep 4, 2, 2 and 1
// samples: 115, 59, 59 and 31.
TEST(PolygonSelection, SquareOutlineGivesExactCoverage)
{
    const std::vector<CPointI> rgPoints = {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}};
    // The 77 shows that pixels outside the square are written to 0, not merely left alone.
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
    // Four points, but the last differs from the first, so the outline is not closed.
    const std::vector<CPointI> rgOpen = {{1, 1}, {8, 1}, {8, 8}, {1, 8}};
    // Closed, but a triangle needs four points once the first is repeated; three give only two
    // edges.
    const std::vector<CPointI> rgTwoEdges = {{1, 1}, {8, 1}, {1, 1}};
    auto ch = Filled(10, 10, 9);
    EXPECT_FALSE(PolygonSelection(rgOpen.data(), 4, ch.get()));
    EXPECT_FALSE(PolygonSelection(rgTwoEdges.data(), 3, ch.get()));
    EXPECT_FALSE(PolygonSelection(nullptr, 5, ch.get()));
    // The channel still holds 9 after three refusals, so the arguments have to be checked before
    // the plane is cleared.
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
    // These outlines are accepted, unlike the refused ones: the call returns true and must clear
    // the 200s. On the single slanted line the crossings coincide in pairs, so the inside state
    // flips twice at the same place; on row 4, for instance, two edges cross at x = 4.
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
    // The left side at -50 is crossed before the first sample of a row and the right side at 90
    // lies past the last, so the nine samples of each pixel are inside and give 255.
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
        // The vertices are taken in the order 0, 2, 4, 1, 3, 0. At i = 5 the remainder is 0 again,
        // so the last point is computed from the same angle as the first and closes the outline
        // exactly. The start at -90 degrees is the top, as y grows downwards.
        const double dAngle = -M_PI / 2 + (i * 2 % 5) * 2 * M_PI / 5;
        rgPoints.emplace_back(static_cast<int>(std::lround(cx + dR * std::cos(dAngle))),
                              static_cast<int>(std::lround(cy + dR * std::sin(dAngle))));
    }
    auto ch = Filled(100, 100, 0);
    ASSERT_TRUE(PolygonSelection(rgPoints.data(), static_cast<int>(rgPoints.size()), ch.get()));
    // Row 50 is crossed near x = 26.3, 35.6, 64.4 and 73.7. Two crossings lie left of x = 50, an
    // even count, so the pixel is outside under the even-odd rule; a non-zero winding rule would
    // fill it.
    EXPECT_EQ(ch->Get(50, 50), 0);  // the pentagon
    EXPECT_EQ(ch->Get(50, 52), 0);
    EXPECT_EQ(ch->Get(50, 15), 255); // the top point's arm
    EXPECT_EQ(ch->Get(20, 42), 255); // the left arm
}

TEST(PolygonSelection, CoverageMatchesShoelaceAreaOnRandomOutlines)
{
    // Star-shaped (simple) outlines: the mask's sum over 255 is the area within half the perimeter.
    std::mt19937 rng(11);
    // With radii of 8 to 40 around (50, 50) the outline stays inside the 100 x 100 channel, so
    // clipping takes nothing from the area.
    std::uniform_real_distribution<double> radius(8, 40);
    for (int nCase = 0; nCase < 20; nCase++)
    {
        SCOPED_TRACE(nCase);
        const int nVertices = 3 + nCase % 12;
        std::vector<CPointI> rgPoints;
        for (int i = 0; i < nVertices; i++)
        {
            // The angles only increase around the centre, so the edges do not cross and the
            // even-odd fill covers the same region as the area formula.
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
            // Sums twice the signed area; the sign depends on the direction of travel, hence the
            // absolute value and the halving below.
            dArea += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
            dPerimeter += std::hypot(q.x - p.x, q.y - p.y);
        }
        dArea = std::fabs(dArea) / 2;
        auto ch = Filled(100, 100, 0);
        ASSERT_TRUE(PolygonSelection(rgPoints.data(), static_cast<int>(rgPoints.size()), ch.get()));
        double dSum = 0;
        for (uint32_t i = 0; i < ch->m_nbyteSize; i++)
            dSum += ch->m_pBits[i] / 255.0;
        // Only pixels near the outline can be off, so the tolerance grows with the perimeter. One
        // inside sample, for example, counts 31 / 255 = 0.122 of a pixel instead of 1 / 9 = 0.111.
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
    // The top row belongs to the edge and the bottom row does not, so where one edge ends and the
    // next goes on downwards the shared vertex is counted once. Halfway down, at y = 4, x is 0 + 8
    // * 2 / 4 = 4.
    EXPECT_DOUBLE_EQ(GetLineXPos(line, 2), 0);
    EXPECT_DOUBLE_EQ(GetLineXPos(line, 4), 4);
    EXPECT_EQ(GetLineXPos(line, 6), POLYGON_NO_CROSSING);
    EXPECT_EQ(GetLineXPos(line, 1.9), POLYGON_NO_CROSSING);
    // With top and bottom both at 2 the half-open range is empty, so even y = 2 has no crossing.
    line.dBottomY = 2;
    EXPECT_EQ(GetLineXPos(line, 2), POLYGON_NO_CROSSING);
}

// ==================================================================== the fast fill against the plain scan
// The plain scan the fill must match byte for byte: every edge evaluated at the three sample rows of every pixel
// row, the crossings of each sample row sorted, and each pixel of the row's span walked sample by sample.
namespace
{
// Refuses before touching the channel, then clears the plane, so rows and pixels skipped below
// stay 0. It works alone on the calling thread and shares only GetLineXPos and LINE with the fill
// under test.
bool ReferencePolygonSelection(const CPointI* pPoints, int nCount, CChannel8* pChannel)
{
    constexpr double SAMPLE_STEP = 0.33;
    // An edge joins a pixel row only if one of its three crossings is below this abscissa, so real
    // crossings at or past it can be dropped as well. POLYGON_NO_CROSSING must not lie below it,
    // or edges that miss the row would take part.
    constexpr double TAKE_PART_LIMIT = 100000.0;
    constexpr int VALUE_STEP = 28;
    constexpr int VALUE_BASE = 3;
    if (pPoints == nullptr || nCount < 4 || pChannel == nullptr || pChannel->m_pBits == nullptr)
        return false;
    if (pPoints[0] != pPoints[nCount - 1])
        return false;
    std::vector<LINE> rgLines(static_cast<size_t>(nCount - 1));
    for (int k = 0; k + 1 < nCount; k++)
    {
        const CPointI& a = pPoints[k];
        const CPointI& b = pPoints[k + 1];
        // For a horizontal edge the comparison is false and b becomes the top; that does no harm,
        // as both ends have the same y and the edge has no crossing.
        const CPointI& top = a.y < b.y ? a : b;
        const CPointI& bottom = a.y < b.y ? b : a;
        LINE& line = rgLines[k];
        line.dTopY = top.y;
        line.dBottomY = bottom.y;
        line.dTopX = top.x;
        line.dBottomX = bottom.x;
    }
    std::vector<const LINE*> rgActive;
    std::vector<double> rgCross[3];
    const int nWidth = static_cast<int>(pChannel->m_nWidth);
    const int nHeight = static_cast<int>(pChannel->m_nHeight);
    std::memset(pChannel->m_pBits, 0, pChannel->m_nbyteSize);
    for (int y = 0; y < nHeight; y++)
    {
        rgActive.clear();
        for (LINE& line : rgLines)
        {
            bool bTakesPart = false;
            for (int n = 0; n < 3; n++)
            {
                // The crossings are kept in the edge itself and overwritten for each pixel row, so
                // rgActive and the lists below are valid for the current row only.
                line.rgCross[n] = GetLineXPos(line, (y - SAMPLE_STEP) + n * SAMPLE_STEP);
                line.rgCounted[n] = 0;
                bTakesPart = bTakesPart || line.rgCross[n] < TAKE_PART_LIMIT;
            }
            if (bTakesPart)
                rgActive.push_back(&line);
        }
        if (rgActive.empty())
            continue;
        double dLeft = 0, dRight = 0;
        for (size_t i = 0; i < rgActive.size(); i++)
        {
            const LINE& line = *rgActive[i];
            // The span comes from the edge's full extent, not from its crossings in this row. The
            // extra pixel on the right lets the walk pass the closing crossing: for an edge at x =
            // 20 it ends at 21.
            const double dL = std::trunc(std::min(line.dTopX, line.dBottomX));
            const double dR = std::trunc(std::max(line.dTopX, line.dBottomX)) + 1;
            dLeft = i == 0 ? dL : std::min(dLeft, dL);
            dRight = i == 0 ? dR : std::max(dRight, dR);
        }
        const int xFrom = static_cast<int>(std::max(0.0, dLeft));
        // The right bound is clamped to the channel before the cast to int, so an outline reaching
        // far outside does not widen the walk.
        const int xTo = static_cast<int>(std::min(static_cast<double>(nWidth - 1), dRight));
        if (xFrom > xTo)
            continue;
        // The sample abscissa only grows along a row, so each index moves forward and never
        // returns; it must start at 0 again on the next row.
        size_t rgNext[3] = {0, 0, 0};
        for (int n = 0; n < 3; n++)
        {
            rgCross[n].clear();
            // An edge that takes part but misses this sample row still adds its
            // POLYGON_NO_CROSSING entry.
            for (const LINE* pLine : rgActive)
                rgCross[n].push_back(pLine->rgCross[n]);
            // The walk stops at the first crossing beyond the sample, which is right only for
            // sorted lists.
            std::sort(rgCross[n].begin(), rgCross[n].end());
        }
        uint8_t* pRow = pChannel->GetBuffer(0, y);
        for (int x = xFrom; x <= xTo; x++)
        {
            int nInside = 0;
            for (int m = 0; m < 3; m++)
            {
                const double sx = (x - SAMPLE_STEP) + m * SAMPLE_STEP;
                for (int n = 0; n < 3; n++)
                {
                    const std::vector<double>& v = rgCross[n];
                    // A crossing exactly on a sample counts as passed, which makes left borders
                    // inside and right borders outside.
                    while (rgNext[n] < v.size() && v[rgNext[n]] <= sx)
                        rgNext[n]++;
                    // An odd number of crossings passed means the sample is inside.
                    nInside += static_cast<int>(rgNext[n] & 1);
                }
            }
            // Zero is a case of its own, since the formula would give 3 for a pixel with no inside
            // sample; nine give 9 * 28 + 3 = 255.
            pRow[x] = static_cast<uint8_t>(nInside > 0 ? nInside * VALUE_STEP + VALUE_BASE : 0);
        }
    }
    return true;
}

// A seeded random closed outline over a channel of nWidth x nHeight: points scattered over the channel and a
// margin around it (some off the channel), with runs of collinear points, horizontal and vertical steps and
// repeated points mixed in; the outline crosses itself freely.
std::vector<CPointI> RandomOutline(std::mt19937& rng, int nPoints, int nWidth, int nHeight)
{
    // A width of 48 gives abscissas from -27 to 75, and a width of 1 still gives -3 to 4, so
    // narrow channels are crossed from outside too.
    std::uniform_int_distribution<int> x(-nWidth / 2 - 3, nWidth + nWidth / 2 + 3);
    std::uniform_int_distribution<int> y(-nHeight / 2 - 3, nHeight + nHeight / 2 + 3);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> step(-4, 4);
    std::vector<CPointI> rg;
    rg.emplace_back(x(rng), y(rng));
    while (static_cast<int>(rg.size()) < nPoints)
    {
        // Taken by value, because appending may reallocate the vector and leave a reference
        // dangling.
        const CPointI last = rg.back();
        switch (kind(rng))
        {
        case 0: // horizontal step
            rg.emplace_back(x(rng), last.y);
            break;
        case 1: // vertical step
            rg.emplace_back(last.x, y(rng));
            break;
        case 2: // the same point again
            rg.push_back(last);
            break;
        case 3: // on along the previous direction: collinear points
            // With a single point there is no direction yet, so a scattered point is appended
            // instead and the loop still advances.
            if (rg.size() >= 2)
            {
                const CPointI prev = rg[rg.size() - 2];
                rg.emplace_back(last.x + (last.x - prev.x), last.y + (last.y - prev.y));
                break;
            }
            rg.emplace_back(x(rng), y(rng));
            break;
        case 4: // a short wiggle, as a hand-drawn lasso makes
        case 5:
            rg.emplace_back(last.x + step(rng), last.y + step(rng));
            break;
        default:
            rg.emplace_back(x(rng), y(rng));
            break;
        }
    }
    // Comes on top of the nPoints points; both rasterisers need it to accept the outline.
    rg.push_back(rg.front());
    return rg;
}

// Fills a channel of the given size, first dirtied, with both rasterisers and compares every byte.
::testing::AssertionResult SameAsReference(const std::vector<CPointI>& rgPoints, uint32_t nWidth, uint32_t nHeight)
{
    // The two fill values differ, so a byte that neither rasteriser writes shows up as a mismatch.
    // For the same reason an outline refused by both fails here rather than passing as equal.
    auto want = Filled(nWidth, nHeight, 0xA5);
    auto got = Filled(nWidth, nHeight, 0x5A);
    const int nCount = static_cast<int>(rgPoints.size());
    const bool bWant = ReferencePolygonSelection(rgPoints.data(), nCount, want.get());
    const bool bGot = PolygonSelection(rgPoints.data(), nCount, got.get());
    if (bWant != bGot)
        return ::testing::AssertionFailure() << "returned " << bGot << ", the plain scan " << bWant;
    for (uint32_t y = 0; y < nHeight; y++)
        for (uint32_t x = 0; x < nWidth; x++)
            if (got->Get(int(x), int(y)) != want->Get(int(x), int(y)))
                return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): " << int(got->Get(int(x), int(y)))
                                                     << ", the plain scan " << int(want->Get(int(x), int(y)));
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(PolygonSelection, EqualsThePlainScanOnSeededRandomOutlines)
{
    std::mt19937 rng(2026);
    std::uniform_int_distribution<int> side(1, 48);
    for (int nCase = 0; nCase < 340; nCase++)
    {
        // The first 300 cases have 3 to 42 points; the last 40 grow from 100 to 4780.
        const int nPoints = nCase < 300 ? 3 + nCase % 40 : 100 + (nCase - 300) * 120;
        const int nWidth = side(rng), nHeight = side(rng);
        SCOPED_TRACE(::testing::Message() << "case " << nCase << ", " << nPoints << " points on " << nWidth << " x "
                                          << nHeight);
        ASSERT_TRUE(SameAsReference(RandomOutline(rng, nPoints, nWidth, nHeight), nWidth, nHeight));
    }
}

TEST(PolygonSelection, EqualsThePlainScanOnLongLassosAndSpecialOutlines)
{
    std::mt19937 rng(7);
    struct Case
    {
        const char* szName;
        std::vector<CPointI> rgPoints;
        uint32_t nWidth, nHeight;
    };
    // The random outlines share one generator in list order, so a new random case placed before
    // another changes the later one. In the wide-channel case the edge at x = 150000 takes no
    // part: on row 0 only the edge at x = 5 remains, and the plain scan walks just pixels 5 and 6.
    std::vector<Case> rgCases = {
        {"5000 random points", RandomOutline(rng, 5000, 90, 70), 90, 70},
        {"5000 points, one row", RandomOutline(rng, 5000, 200, 1), 200, 1},
        {"one column", RandomOutline(rng, 300, 1, 150), 1, 150},
        {"far off the channel on every side",
         {{-2000000000, -2000000000}, {2000000000, -1000}, {1000, 2000000000}, {-2000000000, -2000000000}}, 40, 30},
        {"crossings beyond the take-part abscissa on a wide channel",
         {{5, 0}, {150000, 0}, {150000, 3}, {99990, 3}, {99990, 1}, {5, 1}, {5, 0}}, 160000, 4},
        {"a wedge past the take-part abscissa",
         {{99000, 0}, {101000, 5}, {99000, 5}, {99000, 0}}, 102000, 6},
    };
    // A lasso as drawn by hand: a wavy ring of 3000 points, one pixel step apart.
    std::vector<CPointI> rgRing;
    for (int i = 0; i < 3000; i++)
    {
        // The radius swings between 65 and 115 in nine waves. Neighbouring points are less than a
        // pixel apart before rounding, so many of them repeat.
        const double a = 2 * M_PI * i / 3000, r = 90 + 25 * std::sin(9 * a);
        rgRing.emplace_back(static_cast<int>(std::lround(160 + 1.4 * r * std::cos(a))),
                            static_cast<int>(std::lround(120 + r * std::sin(a))));
    }
    rgRing.push_back(rgRing.front());
    rgCases.push_back({"a wavy hand-drawn ring", rgRing, 320, 240});
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_TRUE(SameAsReference(c.rgPoints, c.nWidth, c.nHeight));
    }
}

// ==================================================================== strips on the helper pool
namespace
{
// A runner that leaves every second strip out, as an aborted job's pool skips the strips not yet started.
class CSkippingStripRunner : public IStripRunner
{
public:
    // Installs itself for its own lifetime. The destructor sets no runner rather than the previous
    // one, so runners of this kind must not be nested.
    CSkippingStripRunner() { SetStripRunner(this); }
    ~CSkippingStripRunner() override { SetStripRunner(nullptr); }
    // Reports four threads although RunStrips works through its strips one by one on the caller.
    int StripThreads() override { return 4; }
    bool RunStrips(int nStrips, const std::function<bool(int)>& fnStrip) override
    {
        // Of five strips, 0, 2 and 4 run. The call still returns true, so the caller cannot learn
        // from the result that strips 1 and 3 are missing; the fill has to notice that itself for
        // its bytes to match.
        for (int i = 0; i < nStrips; i += 2)
            fnStrip(i);
        return true;
    }
    bool IsAborted() override { return true; }
};

// Outlines big enough to be cut into several strips, each with the plain scan's plane on a channel of its size.
struct THREAD_CASE
{
    std::vector<CPointI> rgPoints;
    uint32_t nWidth, nHeight;
    // Owned here, which makes the struct movable but not copyable; hence the std::move into the
    // list.
    std::unique_ptr<CChannel8> pWant;
};

std::vector<THREAD_CASE> ThreadCases()
{
    std::mt19937 rng(99);
    std::vector<THREAD_CASE> rg;
    for (int i = 0; i < 6; i++)
    {
        // The outlines run from 8 to 308 points before closing, on channels 200 wide and 150 to
        // 250 high.
        THREAD_CASE c{RandomOutline(rng, 8 + 60 * i, 200, 150 + 20 * i), 200, uint32_t(150 + 20 * i), nullptr};
        c.pWant = Filled(c.nWidth, c.nHeight, 0);
        ReferencePolygonSelection(c.rgPoints.data(), static_cast<int>(c.rgPoints.size()), c.pWant.get());
        rg.push_back(std::move(c));
    }
    return rg;
}

// The fill of each case on the calling thread, into a dirtied channel, against the plain scan.
::testing::AssertionResult AllSameHere(const std::vector<THREAD_CASE>& rgCases)
{
    for (const THREAD_CASE& c : rgCases)
    {
        // A fresh dirtied channel for each case, so rows of a strip that was never filled cannot
        // match by chance from an earlier result.
        auto got = Filled(c.nWidth, c.nHeight, 0x5A);
        if (!PolygonSelection(c.rgPoints.data(), static_cast<int>(c.rgPoints.size()), got.get()))
            return ::testing::AssertionFailure() << "refused";
        ::testing::AssertionResult same = TestChannels::ChannelsNear(*got, *c.pWant, 0);
        if (!same)
            return same;
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(PolygonSelection, StripsOnEightThreadsEqualThePlainScan)
{
    // The expected planes are made before the runner exists, so they owe nothing to it.
    const std::vector<THREAD_CASE> rgCases = ThreadCases();
    CThreadStripRunner runner(8);
    EXPECT_TRUE(AllSameHere(rgCases));
}

TEST(PolygonSelection, StripsTheRunnerSkipsAreFilledAllTheSame)
{
    const std::vector<THREAD_CASE> rgCases = ThreadCases();
    CSkippingStripRunner runner;
    EXPECT_TRUE(AllSameHere(rgCases));
}

TEST(PolygonSelection, RunsFromTheMainThreadTheWorkerAndAHelperStripOnTheRealPool)
{
    const std::vector<THREAD_CASE> rgCases = ThreadCases();
    for (int nHelpers : {1, 8})
    {
        SCOPED_TRACE(::testing::Message() << nHelpers << " helpers");
        // Built anew in each pass, so the pool with one helper is gone before the one with eight
        // starts.
        CTestAlgorithmWorker worker(nHelpers);
        ASSERT_TRUE(worker.Started());
        EXPECT_TRUE(AllSameHere(rgCases)) << "on the main thread";
        ::testing::AssertionResult onWorker = ::testing::AssertionSuccess();
        // The job returns true even if a comparison fails; the outcome travels through onWorker,
        // which keeps the coordinates of the mismatch and separates it from a job that failed to
        // run.
        EXPECT_TRUE(worker.RunFunction([&] {
            onWorker = AllSameHere(rgCases);
            return true;
        }));
        EXPECT_TRUE(onWorker) << "on the worker";
        // Called from inside strips that run on the helpers: the nested fill runs on the helper alone.
        std::vector<int> rgFailed(4, 0);
        EXPECT_TRUE(worker.RunFunction([&] {
            return RunStrips(4, [&](int i) {
                // Each strip writes only its own int. A vector of bool packs its elements into
                // shared words, so concurrent writes to neighbours would race.
                rgFailed[i] = !AllSameHere(rgCases);
                return true;
            });
        }));
        // Comparing the whole vector shows in the failure message which strips went wrong.
        EXPECT_EQ(rgFailed, std::vector<int>(4, 0)) << "inside helper strips";
    }
}
