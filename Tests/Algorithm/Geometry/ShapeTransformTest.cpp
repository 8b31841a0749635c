// Four-corner warp: a parallelogram against a direct affine inverse sampler, where corners and centre land in the
// source, transparency outside the quadrilateral, the strip kernel against the per-pixel sampler (bit for bit), the
// preview's blocks and step, narrow sources, strips, and records and corners that give no usable mapping.
#include "Src/Algorithm/Geometry/ShapeTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstddef>
#include <string>
#include <memory>
#include <random>
#include <vector>

#include "Lib/ImageCore/CPU.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestImages.h"

namespace
{
struct QUAD
{
    const char* szName;
    CPointI rgPts[4]; // top-left, top-right, bottom-left, bottom-right
    int nWidth, nHeight;
};

CShapeTransform::_PARAM_ Record(const QUAD& q, uint8_t nStep = 1)
{
    CShapeTransform::_PARAM_ rec;
    for (int i = 0; i < 4; i++)
        rec.m_rgPts[i] = q.rgPts[i];
    rec.m_nWidth = q.nWidth;
    rec.m_nHeight = q.nHeight;
    rec.m_nStep = nStep;
    return rec;
}

// Linear in x and y with slopes below 256 a pixel, so a sample whose 8-bit weight differs by one step (a position
// rounded the other way) moves by less than one.
std::unique_ptr<CHalvicImage16> GentleRamp(uint32_t nWidth, uint32_t nHeight)
{
    auto img = std::make_unique<CHalvicImage16>();
    img->Create(nWidth, nHeight);
    for (uint32_t y = 0; y < nHeight; y++)
        for (uint32_t x = 0; x < nWidth; x++)
            *img->GetBuffer(int(x), int(y)) = CPixel16(uint16_t(5000 + 180 * x), uint16_t(3000 + 190 * y),
                                                       uint16_t(20000 + 100 * x + 90 * y),
                                                       uint16_t(60000 - 50 * x - 40 * y));
    return img;
}

// A perspective frame: both pairs of opposite edges converge.
const QUAD PERSPECTIVE = {"perspective", {{20, 0}, {100, 12}, {0, 90}, {119, 75}}, 120, 91};
// A trapezoid with a horizontal top edge: the rows use distances although top and bottom converge.
const QUAD FLAT_TOP = {"flat top", {{30, 0}, {90, 0}, {0, 60}, {119, 70}}, 120, 71};
// A parallelogram whose diagonals cross on the whole pixel (35, 25).
const QUAD PARALLELOGRAM = {"parallelogram", {{10, 0}, {70, 10}, {0, 40}, {60, 50}}, 71, 51};

bool Prepare(CShapeTransform& t, const QUAD& q)
{
    t.m_Param = Record(q);
    return t.CaculateCenterPoint();
}

// The plain rule for a full-quality pixel: four bilinear samples a quarter pixel apart, averaged.
CPixel16 FullQualityPixel(const CShapeTransform& t, const CHalvicImage16& src, int j, int i)
{
    const CPixel16 rg[4] = {t.GetSinglePixel(j, i, &src, false), t.GetSinglePixel(j + 0.25, i, &src, false),
                            t.GetSinglePixel(j, i + 0.25, &src, false),
                            t.GetSinglePixel(j + 0.25, i + 0.25, &src, false)};
    auto avg = [&](auto member) {
        return uint16_t((uint32_t(rg[0].*member) + rg[1].*member + rg[2].*member + rg[3].*member) / 4);
    };
    return CPixel16(avg(&CPixel16::r), avg(&CPixel16::g), avg(&CPixel16::b), avg(&CPixel16::a));
}

// Signed area test: > 0 when p lies to the right of a -> b (y down), in pixels of distance.
double SideOf(CPointI a, CPointI b, double x, double y)
{
    return ((b.y - a.y) * (x - a.x) - (b.x - a.x) * (y - a.y)) / std::hypot(b.x - a.x, b.y - a.y);
}

// How far (x, y) lies inside the convex quadrilateral q (negative: outside).
double InsideBy(const QUAD& q, double x, double y)
{
    const CPointI* p = q.rgPts;
    // Clockwise on the screen: 0 -> 1 -> 3 -> 2.
    return std::min({-SideOf(p[0], p[1], x, y), -SideOf(p[1], p[3], x, y), -SideOf(p[3], p[2], x, y),
                     -SideOf(p[2], p[0], x, y)});
}

TEST(ShapeTransform, RecordDefaults)
{
    const CShapeTransform::_PARAM_ rec;
    EXPECT_EQ(rec.m_nSize, 168);
    EXPECT_EQ(rec.m_nStep, 1);
    EXPECT_EQ(rec.m_nWidth, 0);
    for (const CPointI& p : rec.m_rgPts)
        EXPECT_EQ(p, CPointI(0, 0));
    // Every byte but the size and the step is zero, padding included.
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&rec);
    for (size_t i = 2; i < sizeof(rec); i++)
    {
        if (i != offsetof(CShapeTransform::_PARAM_, m_nStep))
        {
            ASSERT_EQ(pBytes[i], 0) << "byte " << i;
        }
    }
}

TEST(ShapeTransform, ParallelogramIsTheAffineMap)
{
    auto src = GentleRamp(40, 30);
    CShapeTransform t;
    ASSERT_TRUE(Prepare(t, PARALLELOGRAM));
    EXPECT_FALSE(t.m_bRowVanish);
    EXPECT_FALSE(t.m_bColVanish);
    EXPECT_EQ(t.m_ptCenter, CPointI(35, 25));
    EXPECT_NEAR(t.m_dRowExp, 1.0, 1e-12);
    EXPECT_NEAR(t.m_dColExp, 1.0, 1e-12);

    auto rec = Record(PARALLELOGRAM);
    CHalvicImage16 dst;
    CShapeTransform run;
    ASSERT_TRUE(run.Transform(src.get(), &dst, &rec));
    ASSERT_EQ(dst.m_nWidth, 71u);
    ASSERT_EQ(dst.m_nHeight, 51u);
    // The direct inverse: X = P0 + a (P1 - P0) + b (P2 - P0), source position (a W, b H), sampled with the same
    // 8-bit bilinear rule (last two columns at the right edge). Equal within 1 since the slopes stay below 256.
    const CPointI* p = PARALLELOGRAM.rgPts;
    const double e1x = p[1].x - p[0].x, e1y = p[1].y - p[0].y, e2x = p[2].x - p[0].x, e2y = p[2].y - p[0].y;
    const double det = e1x * e2y - e1y * e2x;
    auto reference = [&](double x, double y, bool& bNearEdge) {
        const double a = ((x - p[0].x) * e2y - (y - p[0].y) * e2x) / det;
        const double b = (e1x * (y - p[0].y) - e1y * (x - p[0].x)) / det;
        constexpr double EDGE = 1e-9;
        if (std::fabs(a) < EDGE || std::fabs(b) < EDGE || std::fabs(a - 1) < EDGE || std::fabs(b - 1) < EDGE)
            bNearEdge = true;
        if (a < 0 || b < 0 || a > 1 || b > 1)
            return std::vector<uint32_t>{0, 0, 0, 0};
        const double u = a * src->m_nWidth, v = b * src->m_nHeight;
        int ix = int(u), iy = int(v);
        const int fx = int(256 * (u - ix)), fy = int(256 * (v - iy));
        ix = std::min(ix, int(src->m_nWidth) - 2);
        iy = std::min(iy, int(src->m_nHeight) - 2);
        std::vector<uint32_t> out;
        for (auto member : {&CPixel16::r, &CPixel16::g, &CPixel16::b, &CPixel16::a})
        {
            auto at = [&](int dx, int dy) { return uint32_t(src->GetPixel(ix + dx, iy + dy).*member); };
            const uint32_t top = (at(0, 0) * (256 - fx) + at(1, 0) * fx) >> 8;
            const uint32_t bottom = (at(0, 1) * (256 - fx) + at(1, 1) * fx) >> 8;
            out.push_back((top * (256 - fy) + bottom * fy) >> 8);
        }
        return out;
    };
    int nCompared = 0;
    for (int i = 0; i < 51; i++)
        for (int j = 0; j < 71; j++)
        {
            bool bNearEdge = false;
            std::vector<uint32_t> sum(4, 0);
            for (double dy : {0.0, 0.25})
                for (double dx : {0.0, 0.25})
                {
                    const auto v = reference(j + dx, i + dy, bNearEdge);
                    for (int c = 0; c < 4; c++)
                        sum[c] += v[c];
                }
            if (bNearEdge)
                continue;
            nCompared++;
            const CPixel16 have = dst.GetPixel(j, i);
            const int rgHave[4] = {have.r, have.g, have.b, have.a};
            for (int c = 0; c < 4; c++)
                ASSERT_LE(std::abs(rgHave[c] - int(sum[c] / 4)), 1) << "component " << c << " at " << j << ", " << i;
        }
    EXPECT_GT(nCompared, 2000);
}

TEST(ShapeTransform, CornersAndCentreLandOnTheSourceCornersAndCentre)
{
    const struct
    {
        QUAD q;
        bool bRowVanish, bColVanish;
    } cases[] = {
        {PERSPECTIVE, true, true},
        {FLAT_TOP, false, true}, // the horizontal top edge makes the rows use distances
        {PARALLELOGRAM, false, false},
        {{"trapezoid", {{0, 10}, {100, 0}, {0, 70}, {100, 80}}, 101, 81}, true, false}, // parallel sides
    };
    constexpr uint32_t W = 64, H = 48;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.q.szName);
        CShapeTransform t;
        ASSERT_TRUE(Prepare(t, c.q));
        EXPECT_EQ(t.m_bRowVanish, c.bRowVanish);
        EXPECT_EQ(t.m_bColVanish, c.bColVanish);
        const double rgWant[4][2] = {{0, 0}, {W, 0}, {0, H}, {W, H}};
        for (int k = 0; k < 4; k++)
        {
            double u = -1, v = -1;
            ASSERT_TRUE(t.GetSourcePosition(c.q.rgPts[k].x, c.q.rgPts[k].y, W, H, u, v)) << "corner " << k;
            EXPECT_NEAR(u, rgWant[k][0], 1e-6) << "corner " << k;
            EXPECT_NEAR(v, rgWant[k][1], 1e-6) << "corner " << k;
        }
        // The exponents put the diagonals' crossing on the source's centre.
        double u = -1, v = -1;
        ASSERT_TRUE(t.GetSourcePosition(t.m_ptCenter.x, t.m_ptCenter.y, W, H, u, v));
        EXPECT_NEAR(u, W / 2.0, 1e-6);
        EXPECT_NEAR(v, H / 2.0, 1e-6);
        // Nearest sampling at corner 0 reads the source's first pixel.
        auto src = TestImages::Noise16(W, H, 3);
        EXPECT_EQ(t.GetSinglePixel(c.q.rgPts[0].x, c.q.rgPts[0].y, src.get(), true), src->GetPixel(0, 0));
    }
}

TEST(ShapeTransform, OutsideIsTransparentAndInsideKeepsTheSourceAlpha)
{
    auto src = TestImages::Flat16(50, 40, CPixel16(30000, 20000, 10000));
    for (const QUAD& q : {PERSPECTIVE, FLAT_TOP, PARALLELOGRAM})
    {
        SCOPED_TRACE(q.szName);
        for (uint8_t nStep : {1, 2})
        {
            SCOPED_TRACE(int(nStep));
            auto rec = Record(q, nStep);
            CHalvicImage16 dst;
            CShapeTransform t;
            ASSERT_TRUE(t.Transform(src.get(), &dst, &rec));
            int nOutside = 0, nInside = 0;
            for (int i = 0; i < q.nHeight; i++)
                for (int j = 0; j < q.nWidth; j++)
                {
                    // A preview block takes its top-left sample; full quality also samples a quarter pixel
                    // right and down.
                    const int bx = j - j % nStep, by = i - i % nStep;
                    const double d = nStep == 1 ? 0.25 : 0.0;
                    const double rgIn[4] = {InsideBy(q, bx, by), InsideBy(q, bx + d, by), InsideBy(q, bx, by + d),
                                            InsideBy(q, bx + d, by + d)};
                    const CPixel16 px = dst.GetPixel(j, i);
                    if (*std::max_element(rgIn, rgIn + 4) < -0.01)
                    {
                        nOutside++;
                        ASSERT_EQ(px, CPixel16(0, 0, 0, 0)) << j << ", " << i;
                    }
                    // Well inside (nearest sampling rounds, so a sample within half a source pixel of the right or
                    // lower edge reads beyond it).
                    else if (*std::min_element(rgIn, rgIn + 4) > 3)
                    {
                        nInside++;
                        ASSERT_EQ(px, CPixel16(30000, 20000, 10000)) << j << ", " << i;
                    }
                }
            EXPECT_GT(nOutside, 500);
            EXPECT_GT(nInside, 1500);
        }
    }
}

TEST(ShapeTransform, StripKernelEqualsThePerPixelSampler)
{
    // The run caches each sample's column terms; the per-pixel sampler works them out afresh. Bit for bit equal.
    auto src = TestImages::Noise16(57, 43, 11, /*bNoisyAlpha=*/true);
    for (const QUAD& q : {PERSPECTIVE, FLAT_TOP, PARALLELOGRAM})
    {
        SCOPED_TRACE(q.szName);
        auto rec = Record(q);
        CHalvicImage16 dst;
        CShapeTransform t;
        ASSERT_TRUE(t.Transform(src.get(), &dst, &rec));
        for (int i = 0; i < q.nHeight; i++)
            for (int j = 0; j < q.nWidth; j++)
                ASSERT_EQ(dst.GetPixel(j, i), FullQualityPixel(t, *src, j, i)) << j << ", " << i;
    }
}

TEST(ShapeTransform, VectorMappingEqualsTheScalarRunBitForBit)
{
    // Where the processor has a vector mapping, its approximate angles and powers must pick the very pixels and
    // weights the scalar run picks: compared over seeded frames (mild to strong perspective, one or both pairs of
    // edges converging, parallelograms, exponents far from 1) at full quality and two preview steps, for every
    // vector form the processor has (the wider ones also leave a last group of four to the narrower).
    auto src = TestImages::Noise16(301, 203, 17, /*bNoisyAlpha=*/true);
    std::mt19937 gen(18);
    auto rnd = [&](int n) { return int(gen() % uint32_t(n + 1)); };
    std::vector<QUAD> quads = {PERSPECTIVE, FLAT_TOP, PARALLELOGRAM};
    for (int k = 0; k < 21; k++)
    {
        const int w = 60 + rnd(100), h = 50 + rnd(80), m = k % 3 == 0 ? 4 : k % 3 == 1 ? 3 : 2;
        quads.push_back({"seeded",
                         {{rnd(w / m), rnd(h / m)}, {w - rnd(w / m), rnd(h / m)}, {rnd(w / m), h - rnd(h / m)},
                          {w - rnd(w / m), h - rnd(h / m)}},
                         w + 1,
                         h + 1});
    }
    const ShapeLanes::FORM nWidest = ShapeLanes::UsableForm();
    int nRuns = 0;
    for (size_t q = 0; q < quads.size(); q++)
        for (uint8_t nStep : {1, 2, 3})
        {
            SCOPED_TRACE(testing::Message() << "frame " << q << " step " << int(nStep));
            auto rec = Record(quads[q], nStep);
            CHalvicImage16 scalar;
            CShapeTransform t;
            CCPU::ForceScalar(true);
            const bool bScalar = t.Transform(src.get(), &scalar, &rec);
            CCPU::ForceScalar(false);
            for (int nForm = ShapeLanes::FORM_AVX2; nForm <= nWidest; nForm++)
            {
                SCOPED_TRACE(testing::Message() << "form " << nForm);
                CHalvicImage16 vec;
                ShapeLanes::LimitForm(ShapeLanes::FORM(nForm));
                const bool bVec = t.Transform(src.get(), &vec, &rec);
                ShapeLanes::LimitForm(ShapeLanes::FORM_AVX512);
                ASSERT_EQ(bVec, bScalar);
                if (!bVec)
                    continue;
                ++nRuns;
                ASSERT_EQ(vec.m_nbyteSize, scalar.m_nbyteSize);
                ASSERT_EQ(std::memcmp(vec.m_pBits, scalar.m_pBits, vec.m_nbyteSize), 0);
            }
        }
    EXPECT_GT(nRuns, nWidest == ShapeLanes::FORM_NONE ? -1 : 50 * int(nWidest));
}

TEST(ShapeTransform, PreviewIsBlocksOfTheirTopLeftNearestSample)
{
    auto src = TestImages::Noise16(60, 45, 12);
    for (uint8_t nStep : {2, 3, 7})
    {
        SCOPED_TRACE(int(nStep));
        auto rec = Record(PERSPECTIVE, nStep);
        CHalvicImage16 dst;
        CShapeTransform t;
        ASSERT_TRUE(t.Transform(src.get(), &dst, &rec));
        for (int i = 0; i < PERSPECTIVE.nHeight; i++)
            for (int j = 0; j < PERSPECTIVE.nWidth; j++)
            {
                const int bx = j - j % nStep, by = i - i % nStep;
                ASSERT_EQ(dst.GetPixel(j, i), t.GetSinglePixel(bx, by, src.get(), true)) << j << ", " << i;
            }
    }
}

TEST(ShapeTransform, OfferedPlanesGiveTheFreshRunsPixelsWhateverTheyHeld)
{
    auto src = TestImages::Noise16(60, 45, 12);
    // Planes offered before a run: smaller than the result, a little larger (rendered in place), far larger, none.
    struct OFFER
    {
        uint32_t w, h;
        bool bReused;
    };
    const size_t nResultPixels = size_t(PERSPECTIVE.nWidth) * size_t(PERSPECTIVE.nHeight);
    for (const OFFER& o : {OFFER{50, 40, false}, OFFER{130, 95, true}, OFFER{400, 300, false}, OFFER{0, 0, false}})
        for (uint8_t nStep : {1, 3})
        {
            SCOPED_TRACE(std::to_string(o.w) + " x " + std::to_string(o.h) + ", step " + std::to_string(nStep));
            auto rec = Record(PERSPECTIVE, nStep);
            CHalvicImage16 fresh;
            ASSERT_TRUE(CShapeTransform().Transform(src.get(), &fresh, &rec));
            CHalvicImage16 offered;
            if (o.w)
            {
                ASSERT_TRUE(offered.Create(o.w, o.h));
                std::memset(static_cast<void*>(offered.m_pBits), 0xA5, offered.m_nbyteSize); // what a previous preview left
            }
            const CPixel16* pOffered = offered.m_pBits;
            CShapeTransform t;
            t.OfferPlanes(offered);
            EXPECT_EQ(nullptr, offered.m_pBits) << "taken over";
            CHalvicImage16 dst;
            ASSERT_TRUE(t.Transform(src.get(), &dst, &rec));
            ASSERT_EQ(fresh.m_nWidth, dst.m_nWidth);
            ASSERT_EQ(fresh.m_nHeight, dst.m_nHeight);
            ASSERT_EQ(nResultPixels * sizeof(CPixel16), size_t(dst.m_nbyteSize));
            EXPECT_EQ(0, std::memcmp(fresh.m_pBits, dst.m_pBits, fresh.m_nbyteSize)) << "bit for bit";
            if (o.bReused)
            {
                EXPECT_EQ(pOffered, dst.m_pBits) << "rendered in place";
            }
        }
}

TEST(ShapeTransform, PreviewStepIsTheDocumentPixelsAScreenPixelCovers)
{
    const struct
    {
        double dRatio; // screen pixels per document pixel
        int nStep;
    } cases[] = {{4.0, 2},  {1.0, 2},  {0.5, 2},   {0.4, 2},   {0.25, 4},   {0.2, 5},
                 {0.1, 10}, {0.01, 100}, {1e-9, 255}, {0.0, 2}, {-1.0, 2}, {std::nan(""), 2}};
    for (const auto& c : cases)
        EXPECT_EQ(CShapeTransform::PreviewStep(c.dRatio), c.nStep) << c.dRatio;
}

TEST(ShapeTransform, NarrowSourcesAreReadWithClampedEdges)
{
    const CPixel16 colour(40000, 30000, 20000, 50000);
    for (auto size : {std::make_pair(1u, 1u), std::make_pair(1u, 9u), std::make_pair(9u, 1u)})
    {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        auto src = TestImages::Flat16(size.first, size.second, colour);
        // Bilinear reads clamp to the one row or column; nearest sampling only has to stay inside the source.
        for (uint8_t nStep : {1, 2})
        {
            auto rec = Record(PERSPECTIVE, nStep);
            CHalvicImage16 dst;
            CShapeTransform t;
            ASSERT_TRUE(t.Transform(src.get(), &dst, &rec));
            int nInside = 0;
            for (int i = 0; i < PERSPECTIVE.nHeight; i++)
                for (int j = 0; j < PERSPECTIVE.nWidth; j++)
                {
                    const CPixel16 px = dst.GetPixel(j, i);
                    if (nStep == 2)
                    {
                        ASSERT_TRUE(px == colour || px == CPixel16(0, 0, 0, 0)) << j << ", " << i;
                    }
                    if (nStep == 1 && InsideBy(PERSPECTIVE, j, i) > 2)
                    {
                        nInside++;
                        ASSERT_EQ(px, colour) << j << ", " << i;
                    }
                }
            if (nStep == 1)
            {
                EXPECT_GT(nInside, 3000);
            }
        }
    }
}

TEST(ShapeTransform, StripsEqualOneTask)
{
    auto src = TestImages::Noise16(1200, 800, 13, /*bNoisyAlpha=*/true);
    for (uint8_t nStep : {1, 3})
    {
        SCOPED_TRACE(int(nStep));
        const QUAD big = {"big", {{150, 0}, {1000, 80}, {0, 700}, {1100, 620}}, 1101, 701};
        auto rec = Record(big, nStep);
        EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CShapeTransform>(); },
                                                               *src, &rec));
    }
}

TEST(ShapeTransform, CentreOutsideTheDestinationFailsWithItUntouched)
{
    auto src = TestImages::Noise16(20, 20, 14);
    // The diagonals cross at (50, 50), outside a 40 x 40 destination.
    const QUAD q = {"centre outside", {{0, 0}, {100, 0}, {0, 100}, {100, 100}}, 40, 40};
    auto rec = Record(q);
    auto dst = AdjustTestKit::Marker(5, 4);
    CShapeTransform t;
    EXPECT_FALSE(t.Transform(src.get(), dst.get(), &rec));
    EXPECT_TRUE(TestImages::ImagesNear(*dst, *AdjustTestKit::Marker(5, 4), 0));
}

TEST(ShapeTransform, UnusableCornersAndRecordsFailOrGiveAPicture)
{
    auto src = TestImages::Noise16(16, 12, 15);
    const QUAD cases[] = {
        {"all corners equal", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 10, 10},
        {"three in a line", {{0, 0}, {10, 0}, {20, 0}, {30, 10}}, 31, 11},
        {"self-crossing", {{0, 0}, {60, 0}, {60, 50}, {0, 50}}, 61, 51},
        {"bow tie", {{0, 0}, {60, 50}, {0, 50}, {60, 0}}, 61, 51},
        {"needle", {{0, 0}, {1, 0}, {0, 60}, {1, 61}}, 2, 62},
        {"int limits", {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MAX}}, 50, 50},
        {"huge far corner", {{0, 0}, {40, 0}, {0, 40}, {INT_MAX, INT_MAX}}, 41, 41},
        {"vanishing point on a corner", {{0, 0}, {40, 20}, {0, 40}, {80, 40}}, 81, 41},
        {"one pixel", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 1, 1},
        {"all in one column", {{0, 0}, {0, 10}, {0, 20}, {0, 30}}, 1, 31},
        {"huge destination", {{0, 0}, {1 << 30, 0}, {0, 1 << 30}, {1 << 30, 1 << 30}}, 1 << 30, 1 << 30},
        {"no width", {{0, 0}, {10, 0}, {0, 10}, {10, 10}}, 0, 11},
    };
    for (const QUAD& q : cases)
    {
        SCOPED_TRACE(q.szName);
        for (uint8_t nStep : {1, 2})
        {
            auto rec = Record(q, nStep);
            auto dst = AdjustTestKit::Marker(5, 4);
            CShapeTransform t;
            if (t.Transform(src.get(), dst.get(), &rec))
            {
                EXPECT_EQ(dst->m_nWidth, uint32_t(q.nWidth));
                EXPECT_EQ(dst->m_nHeight, uint32_t(q.nHeight));
            }
            else
                EXPECT_TRUE(TestImages::ImagesNear(*dst, *AdjustTestKit::Marker(5, 4), 0));
        }
    }
}

TEST(ShapeTransform, HostileRecordsFailWithTheDestinationUntouched)
{
    auto src = TestImages::Noise16(16, 12, 16);
    const auto rec = Record(PERSPECTIVE);
    int nFailed = 0;
    for (const auto& c : HostileRecords::Make(&rec, sizeof(rec),
                                              {{"corner 0 x", 4, HostileRecords::I32},
                                               {"corner 3 y", 32, HostileRecords::I32},
                                               {"reserved", 56, HostileRecords::F64},
                                               {"width", 152, HostileRecords::I32},
                                               {"height", 156, HostileRecords::I32},
                                               {"step", 160, HostileRecords::U8}}))
    {
        if (c.bTruncated)
            continue;
        SCOPED_TRACE(c.szName);
        auto dst = AdjustTestKit::Marker(5, 4);
        CShapeTransform t;
        if (!t.Transform(src.get(), dst.get(), const_cast<uint8_t*>(c.rgBytes.data())))
        {
            nFailed++;
            EXPECT_TRUE(TestImages::ImagesNear(*dst, *AdjustTestKit::Marker(5, 4), 0));
        }
        else
            EXPECT_GT(dst->m_nTotalPixel, 0u);
    }
    EXPECT_GE(nFailed, 4);
    // A record too short to hold the step, and missing images, fail.
    auto shortRec = rec;
    shortRec.m_nSize = offsetof(CShapeTransform::_PARAM_, m_nStep);
    CHalvicImage16 dst;
    CShapeTransform t;
    EXPECT_FALSE(t.Transform(src.get(), &dst, &shortRec));
    EXPECT_FALSE(t.Transform(nullptr, &dst, const_cast<CShapeTransform::_PARAM_*>(&rec)));
    EXPECT_FALSE(t.Transform(src.get(), nullptr, const_cast<CShapeTransform::_PARAM_*>(&rec)));
    EXPECT_FALSE(t.Transform(src.get(), &dst, nullptr));
    CHalvicImage16 empty;
    EXPECT_FALSE(t.Transform(&empty, &dst, const_cast<CShapeTransform::_PARAM_*>(&rec)));
    EXPECT_EQ(dst.m_pBits, nullptr);
    // A size field above the record copies only the record.
    std::vector<uint8_t> rgLong(1000, 0xEE);
    std::memcpy(rgLong.data(), &rec, sizeof(rec));
    const uint16_t nLong = 1000;
    std::memcpy(rgLong.data(), &nLong, sizeof(nLong));
    EXPECT_TRUE(t.Transform(src.get(), &dst, rgLong.data()));
    EXPECT_EQ(t.m_Param.m_nSize, 168);
    EXPECT_EQ(dst.m_nWidth, uint32_t(PERSPECTIVE.nWidth));
}
} // namespace
