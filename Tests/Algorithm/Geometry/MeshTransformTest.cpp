// Mesh warp: exact copies for an undisplaced mesh, exact whole-pixel shifts with transparent edges, half-pixel
// averages, a per-pixel reference on random meshes (clipped last cells, points beyond the image), in place equal to
// separate images, the mesh's own copy, strips, refused meshes and displacements that are no number.
#include "Src/Algorithm/Geometry/MeshTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestImages.h"

using AdjustTestKit::RunDirect;

namespace
{
// A grid of displacements in the layout SetMesh takes: points row by row, nCols to a row. A point
// holds the offset from a pixel to the place it is read from, so a positive dx moves the picture
// to the left.
struct MESH
{
    // nStep is the side of a cell in pixels; nCols and nRows count points, one more than the cells
    // in that direction.
    int nStep, nCols, nRows;
    std::vector<GRID_POINT> rgPoints;

    // No bounds check: c must stay below nCols, or the access lands in the next row.
    GRID_POINT& At(int c, int r) { return rgPoints[size_t(r) * nCols + c]; }
};

// The smallest mesh covering nWidth x nHeight with cells of nStep pixels, every point (dx, dy).
MESH Uniform(uint32_t nWidth, uint32_t nHeight, int nStep, double dx, double dy)
{
    MESH m;
    m.nStep = nStep;
    // Cells are rounded up and one closing point is added: 37 pixels at step 8 give (37 + 7) / 8 =
    // 5 cells and 6 points. Without that last point the pixels of the last cell would have no
    // right-hand corner to blend with.
    m.nCols = int((nWidth + nStep - 1) / nStep) + 1;
    m.nRows = int((nHeight + nStep - 1) / nStep) + 1;
    m.rgPoints.assign(size_t(m.nCols) * m.nRows, GRID_POINT{dx, dy});
    return m;
}

// Random displacements up to dReach pixels at about half the points, the rest 0, from a fixed seed.
MESH Random(uint32_t nWidth, uint32_t nHeight, int nStep, double dReach, uint32_t nSeed)
{
    MESH m = Uniform(nWidth, nHeight, nStep, 0, 0);
    std::mt19937 gen(nSeed);
    // The standard does not fix this distribution's exact values, so tests must compare against a
    // result computed from the same mesh and not against stored pixels.
    std::uniform_real_distribution<double> offset(-dReach, dReach);
    for (GRID_POINT& p : m.rgPoints)
        if (gen() % 2)
            p = GRID_POINT{offset(gen), offset(gen)};
    return m;
}

// False means either that SetMesh refused the mesh or that the run failed; after a refusal nothing
// is run. The mesh is set on the object, so the run gets no parameter record. pSrc and pDst may be
// the same image.
bool RunMesh(CMeshTransform& alg, const MESH& m, CHalvicImage16* pSrc, CHalvicImage16* pDst)
{
    return alg.SetMesh(m.rgPoints.data(), m.nStep, m.nCols, m.nRows) && RunDirect(alg, pSrc, pDst, nullptr);
}

// The warp as written out pixel by pixel: the cell's corner displacements blended by the pixel's place in the cell,
// the source read bilinearly with 8-bit weights and zeros outside.
std::unique_ptr<CHalvicImage16> Reference(const CHalvicImage16& src, MESH& m)
{
    auto out = std::make_unique<CHalvicImage16>();
    out->Create(src.m_nWidth, src.m_nHeight);
    const int W = int(src.m_nWidth), H = int(src.m_nHeight), S = m.nStep;
    // Neighbours are tested one by one, so a sample straddling the border blends real pixels with
    // transparent black.
    auto read = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < W && y < H ? src.GetPixel(x, y) : CPixel16(0, 0, 0, 0);
    };
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            // The cell and the place inside it, with u and v from 0 to S - 1. For a width of 41 at
            // step 8, x = 40 gives c = 5 and u = 0, and c + 1 = 6 is the last of the 7 columns.
            const int c = x / S, r = y / S, u = x - c * S, v = y - r * S;
            const GRID_POINT a = m.At(c, r), b = m.At(c + 1, r), cc = m.At(c, r + 1), d = m.At(c + 1, r + 1);
            // Blended along the row first, then down the column. With S = 8, u = 2, left corners 0
            // and right corners 4, each row gives (0 * 6 + 4 * 2) / 8 = 1, so dx is 1. Keep the
            // order of the operations: results are compared with tolerance 0, and other rounding
            // can tip a weight over a 1/256 step.
            const double dx = ((a.dx * (S - u) + b.dx * u) / S * (S - v) + (cc.dx * (S - u) + d.dx * u) / S * v) / S;
            const double dy = ((a.dy * (S - u) + b.dy * u) / S * (S - v) + (cc.dy * (S - u) + d.dy * u) / S * v) / S;
            const double sx = x + dx, sy = y + dy;
            // Floor, not a cast alone: -0.5 must give pixel -1 with weight 128, while truncation
            // towards 0 would give pixel 0 and a negative weight.
            const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            const int fx = int((sx - ix) * 256), fy = int((sy - iy) * 256);
            const CPixel16 p00 = read(ix, iy), p10 = read(ix + 1, iy), p01 = read(ix, iy + 1),
                           p11 = read(ix + 1, iy + 1);
            uint16_t rgOut[4];
            for (int k = 0; k < 4; k++)
            {
                // Channels are numbered b, g, r, a, whereas the pixel's constructor takes r, g, b,
                // a; hence the order 2, 1, 0, 3 when the result is stored.
                auto comp = [k](const CPixel16& p) { return int(k == 0 ? p.b : k == 1 ? p.g : k == 2 ? p.r : p.a); };
                // Each of the three blends truncates on its own, which an exact comparison depends
                // on: 101 and 102 at weight 128 give 25984 >> 8 = 101. The largest sum, 65535 *
                // 256, fits an int.
                const int upper = (comp(p00) * (256 - fx) + comp(p10) * fx) >> 8;
                const int lower = (comp(p01) * (256 - fx) + comp(p11) * fx) >> 8;
                rgOut[k] = uint16_t((upper * (256 - fy) + lower * fy) >> 8);
            }
            *out->GetBuffer(x, y) = CPixel16(rgOut[2], rgOut[1], rgOut[0], rgOut[3]);
        }
    return out;
}

// The steps cover a point for each pixel, clipped last cells (neither 37 nor 23 is a multiple of
// 8) and a single cell larger than the picture.
TEST(MeshTransform, ZeroMeshIsAnExactCopy)
{
    auto src = TestImages::Noise16(37, 23, 1, /*bNoisyAlpha=*/true);
    for (int nStep : {1, 8, 64})
    {
        SCOPED_TRACE(nStep);
        CHalvicImage16 dst;
        CMeshTransform alg;
        ASSERT_TRUE(RunMesh(alg, Uniform(37, 23, nStep, 0, 0), src.get(), &dst));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *src, 0));
        auto inPlace = TestImages::Noise16(37, 23, 1, true);
        // Negative zero equals 0 but has other bits, so a bytewise test for an undisplaced point
        // would miss it.
        ASSERT_TRUE(RunMesh(alg, Uniform(37, 23, nStep, -0.0, 0), inPlace.get(), inPlace.get()));
        EXPECT_TRUE(TestImages::ImagesNear(*inPlace, *src, 0));
    }
}

// With dx = 3, pixel x reads x + 3, so x = 27 is the first to read column 30, outside the picture.
// Weights are 0 here, so no rounding can hide an error.
TEST(MeshTransform, WholePixelShiftIsExactWithTransparentEdge)
{
    auto src = TestImages::Noise16(30, 20, 2, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    CMeshTransform alg;
    ASSERT_TRUE(RunMesh(alg, Uniform(30, 20, 7, 3, 0), src.get(), &dst));
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 30; x++)
            ASSERT_EQ(dst.GetPixel(x, y), x < 27 ? src->GetPixel(x + 3, y) : CPixel16(0, 0, 0, 0)) << x << ", " << y;
    // Downwards alike: the last two rows come from beyond the picture.
    ASSERT_TRUE(RunMesh(alg, Uniform(30, 20, 4, 0, 2), src.get(), &dst));
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 30; x++)
            ASSERT_EQ(dst.GetPixel(x, y), y < 18 ? src->GetPixel(x, y + 2) : CPixel16(0, 0, 0, 0)) << x << ", " << y;
}

// Pixel x samples at x - 0.5: the floor is x - 1 and the weight 128. At x = 0 that reaches column
// -1.
TEST(MeshTransform, HalfPixelShiftAveragesNeighbours)
{
    auto src = TestImages::Noise16(25, 9, 3, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    CMeshTransform alg;
    ASSERT_TRUE(RunMesh(alg, Uniform(25, 9, 5, -0.5, 0), src.get(), &dst));
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 25; x++)
        {
            // Weights 128 and 128, truncated; column 0 blends transparent black with the first column.
            const CPixel16 a = x > 0 ? src->GetPixel(x - 1, y) : CPixel16(0, 0, 0, 0), b = src->GetPixel(x, y);
            // One truncation is enough here: dy is 0, so the vertical blend is upper * 256 >> 8,
            // which changes nothing. Colour is averaged without regard to alpha.
            const CPixel16 want(uint16_t((a.r * 128 + b.r * 128) >> 8), uint16_t((a.g * 128 + b.g * 128) >> 8),
                                uint16_t((a.b * 128 + b.b * 128) >> 8), uint16_t((a.a * 128 + b.a * 128) >> 8));
            ASSERT_EQ(dst.GetPixel(x, y), want) << x << ", " << y;
        }
}

TEST(MeshTransform, RandomMeshesMatchThePerPixelRule)
{
    // Sides that are not multiples of the step clip the last cells; their outer points still count.
    const struct
    {
        // The reach of 12 on a picture 17 wide reads well past its edges; step 64 leaves one cell
        // whose outer points lie outside the picture; at step 1 each pixel sits on a point and
        // nothing is interpolated.
        uint32_t nWidth, nHeight;
        int nStep;
        double dReach;
    } cases[] = {{40, 30, 8, 6.0}, {41, 29, 8, 3.5}, {17, 33, 5, 12.0}, {50, 20, 64, 20.0}, {9, 7, 1, 2.0}};
    uint32_t nSeed = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nWidth) + "x" + std::to_string(c.nHeight) + " step " + std::to_string(c.nStep));
        auto src = TestImages::Noise16(c.nWidth, c.nHeight, nSeed, /*bNoisyAlpha=*/true);
        // Picture and mesh share the seed; the increment here gives the next case its own.
        MESH m = Random(c.nWidth, c.nHeight, c.nStep, c.dReach, nSeed++);
        CHalvicImage16 dst;
        CMeshTransform alg;
        ASSERT_TRUE(RunMesh(alg, m, src.get(), &dst));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *Reference(*src, m), 0));
    }
}

TEST(MeshTransform, InPlaceEqualsSeparateImages)
{
    // A reach of 4 reads mostly inside the patch being rewritten, one of 40 far outside it and,
    // upwards from row 30, beyond the picture.
    for (double dReach : {4.0, 40.0})
    {
        SCOPED_TRACE(dReach);
        auto src = TestImages::Noise16(90, 70, 4, /*bNoisyAlpha=*/true);
        MESH m = Uniform(90, 70, 10, 0, 0);
        // A displaced patch in the middle: its reach leaves it, so in place it must still read the untouched source.
        m.At(4, 3) = GRID_POINT{dReach, -dReach};
        m.At(5, 3) = GRID_POINT{-dReach, dReach / 2};
        CHalvicImage16 dst;
        CMeshTransform alg;
        ASSERT_TRUE(RunMesh(alg, m, src.get(), &dst));
        auto inPlace = TestImages::Noise16(90, 70, 4, true);
        // Taken before the run, to show that the result is written into the existing buffer and
        // not swapped in with a new one.
        CPixel16* pBits = inPlace->m_pBits;
        ASSERT_TRUE(RunMesh(alg, m, inPlace.get(), inPlace.get()));
        EXPECT_TRUE(TestImages::ImagesNear(*inPlace, dst, 0));
        EXPECT_EQ(inPlace->m_pBits, pBits) << "the picture's pixels stay where its holders see them";
        // Only the cells around the displaced points changed.
        for (int y = 0; y < 70; y++)
            for (int x = 0; x < 90; x++)
            {
                // The moved points sit at pixels (40, 30) and (50, 30). A point weighs only in the
                // four cells that meet at it, so changes stay within x 30 to 59 and y 20 to 39,
                // inside the area left out here.
                if (x < 30 || x >= 70 || y < 20 || y >= 40)
                {
                    ASSERT_EQ(dst.GetPixel(x, y), src->GetPixel(x, y)) << x << ", " << y;
                }
            }
    }
}

TEST(MeshTransform, RunsOnItsOwnCopyOfTheMesh)
{
    auto src = TestImages::Noise16(20, 20, 5);
    MESH m = Random(20, 20, 4, 3.0, 6);
    CMeshTransform alg;
    ASSERT_TRUE(alg.SetMesh(m.rgPoints.data(), m.nStep, m.nCols, m.nRows));
    MESH kept = m;
    // If the transform kept only the pointer, it would now read 100 pixels away in a picture of
    // 20, and the result would be fully transparent.
    for (GRID_POINT& p : m.rgPoints)
        p = GRID_POINT{100, 100};
    CHalvicImage16 dst;
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, nullptr));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *Reference(*src, kept), 0));
}

TEST(MeshTransform, StripsEqualOneTask)
{
    auto src = TestImages::Noise16(1200, 800, 7, /*bNoisyAlpha=*/true);
    const MESH m = Random(1200, 800, 32, 10.0, 8);
    // A factory is passed because the mesh lives in the object: whatever it builds must have its
    // mesh set before it runs. The record stays null.
    EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount(
        [&] {
            auto alg = std::make_unique<CMeshTransform>();
            alg->SetMesh(m.rgPoints.data(), m.nStep, m.nCols, m.nRows);
            return alg;
        },
        *src, nullptr));
}

TEST(MeshTransform, RefusedMeshesLeaveTheDestinationUntouched)
{
    auto src = TestImages::Noise16(40, 30, 9);
    // 40 x 30 at step 8 needs exactly 6 x 5 points, so one column or row fewer no longer covers
    // the picture.
    const MESH full = Uniform(40, 30, 8, 1, 1);
    // The destination has the source's size, so a refusal cannot come from a size mismatch. It is
    // compared with a second marker image to show that no pixel was written.
    auto expectRefused = [&](CMeshTransform& alg, CHalvicImage16* pSrc) {
        auto dst = AdjustTestKit::Marker(40, 30);
        EXPECT_FALSE(RunDirect(alg, pSrc, dst.get(), nullptr));
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *AdjustTestKit::Marker(40, 30), 0));
    };
    {
        SCOPED_TRACE("no mesh");
        CMeshTransform alg;
        expectRefused(alg, src.get());
    }
    {
        SCOPED_TRACE("one column short");
        CMeshTransform alg;
        // SetMesh accepts this, as it does not know the picture; coverage is checked in the run.
        // Five columns span 4 * 8 = 32 of 40 pixels. The changed row length does no harm, since
        // all points are equal.
        ASSERT_TRUE(alg.SetMesh(full.rgPoints.data(), 8, full.nCols - 1, full.nRows));
        expectRefused(alg, src.get());
    }
    {
        SCOPED_TRACE("one row short");
        CMeshTransform alg;
        // Four rows span 3 * 8 = 24 of 30 pixels.
        ASSERT_TRUE(alg.SetMesh(full.rgPoints.data(), 8, full.nCols, full.nRows - 1));
        expectRefused(alg, src.get());
    }
    {
        SCOPED_TRACE("a bad SetMesh drops the previous mesh");
        CMeshTransform alg;
        ASSERT_TRUE(alg.SetMesh(full.rgPoints.data(), 8, full.nCols, full.nRows));
        // The earlier mesh would fit the picture, so the failing run that follows proves that the
        // refused call discarded it.
        EXPECT_FALSE(alg.SetMesh(full.rgPoints.data(), 0, full.nCols, full.nRows));
        expectRefused(alg, src.get());
        EXPECT_FALSE(alg.SetMesh(nullptr, 8, full.nCols, full.nRows));
        // A single column of points encloses no cell.
        EXPECT_FALSE(alg.SetMesh(full.rgPoints.data(), 8, 1, full.nRows));
        EXPECT_FALSE(alg.SetMesh(full.rgPoints.data(), 8, full.nCols, -3));
        expectRefused(alg, src.get());
    }
    {
        SCOPED_TRACE("no source");
        CMeshTransform alg;
        ASSERT_TRUE(alg.SetMesh(full.rgPoints.data(), 8, full.nCols, full.nRows));
        CHalvicImage16 empty;
        expectRefused(alg, &empty);
        expectRefused(alg, nullptr);
        // Without a destination there are no pixels to compare, so only the return value is
        // checked.
        EXPECT_FALSE(RunDirect(alg, src.get(), nullptr, nullptr));
    }
    {
        SCOPED_TRACE("destination of another size");
        CMeshTransform alg;
        ASSERT_TRUE(alg.SetMesh(full.rgPoints.data(), 8, full.nCols, full.nRows));
        // An empty destination is given the source's size, as the other tests rely on; one that
        // already has a different size is refused and not resized.
        auto dst = AdjustTestKit::Marker(5, 4);
        EXPECT_FALSE(RunDirect(alg, src.get(), dst.get(), nullptr));
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *AdjustTestKit::Marker(5, 4), 0));
    }
}

TEST(MeshTransform, DisplacementsThatAreNoNumberGiveTransparentPixels)
{
    auto src = TestImages::Flat16(24, 16, CPixel16(1000, 2000, 3000));
    // Besides NaN and the infinities these are finite values outside the range of int, 3e9 lying
    // just beyond 2147483647; converting such a position to int is undefined, so it has to be
    // caught beforehand.
    for (double dBad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, 3e9, -3e9})
    {
        SCOPED_TRACE(dBad);
        MESH m = Uniform(24, 16, 8, 0, 0);
        m.At(0, 0) = GRID_POINT{dBad, 0};
        // The mesh has 4 x 3 points, so this is the opposite corner, at (24, 16) just outside the
        // picture; it still weighs in the last cell.
        m.At(3, 2) = GRID_POINT{0, dBad};
        CHalvicImage16 dst;
        CMeshTransform alg;
        ASSERT_TRUE(RunMesh(alg, m, src.get(), &dst));
        // The corner points themselves sample at the bad position; cells without a bad point are copies.
        EXPECT_EQ(dst.GetPixel(0, 0), CPixel16(0, 0, 0, 0));
        // The middle column of cells uses point columns 1 and 2 only, and the bad points are in
        // columns 0 and 3.
        for (int y = 0; y < 16; y++)
            for (int x = 8; x < 16; x++)
                ASSERT_EQ(dst.GetPixel(x, y), src->GetPixel(x, y)) << x << ", " << y;
    }
}
} // namespace
