// Shot alignment: known shifts, turns and scales recovered from textured pairs rendered from one continuous scene;
// the search plan of each level; the block search against a plain reference; the fit's failure without enough
// blocks; tripod and reuse behaviour; sampling through a map; and refused input.
#include "Src/Algorithm/Geometry/ShakeMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/ShotScene.h"
#include "Tests/Common/TestImages.h"

namespace
{
constexpr double PI = 3.14159265358979323846;

CShakeMap::SHAKE_MAP_PARAM Param(CHalvicImage8* pRef, CHalvicImage8* pImage, bool bTripod = false,
                                 bool bWide = false)
{
    CShakeMap::SHAKE_MAP_PARAM param;
    param.pRef = pRef;
    param.pImage = pImage;
    param.bTripod = bTripod ? 1 : 0;
    param.bWideTolerance = bWide ? 1 : 0;
    return param;
}

// One run on the caller's thread, as the album's progress box runs it.
bool Align(CShakeMap& map, CShakeMap::SHAKE_MAP_PARAM& param)
{
    map.m_pParam = &param;
    return map.DoAlgorithm();
}

bool IsIdentity(const SHAKE_MAP& m, double dTolerance)
{
    return std::abs(m.a - 1) <= dTolerance && std::abs(m.e - 1) <= dTolerance && std::abs(m.b) <= dTolerance &&
           std::abs(m.d) <= dTolerance && std::abs(m.c) <= dTolerance && std::abs(m.f) <= dTolerance;
}

// The pair every test of a plain shift uses, made once: 1600 x 1200, content 3 right and 2 up in the photo.
struct SHIFT_PAIR
{
    std::unique_ptr<CHalvicImage8> pRef, pImage;
};
const SHIFT_PAIR& ShiftPair()
{
    static const SHIFT_PAIR pair = [] {
        const CShotScene scene(11);
        return SHIFT_PAIR{scene.Render(1600, 1200), ShiftedShot(scene, 1600, 1200, 3, -2)};
    }();
    return pair;
}

TEST(ShakeMap, NewMapIsTheValidIdentity)
{
    const SHAKE_MAP m;
    EXPECT_EQ(m.bValid, 1);
    EXPECT_TRUE(IsIdentity(m, 0));
    EXPECT_EQ(m.nReserved, 256);
    EXPECT_EQ(m.dQuality, 1.0);
    const CShakeMap::SHAKE_MAP_PARAM param;
    EXPECT_EQ(param.bTripod, 0);
    EXPECT_EQ(param.pRef, nullptr);
}

TEST(ShakeMap, ShiftedPairGivesTheShift)
{
    const SHIFT_PAIR& pair = ShiftPair();
    CShakeMap map;
    CShakeMap::SHAKE_MAP_PARAM param = Param(pair.pRef.get(), pair.pImage.get());
    ASSERT_TRUE(Align(map, param));
    const SHAKE_MAP& m = map.m_map.m_Result;
    EXPECT_EQ(m.bValid, 1);
    // Every block moves by the same whole shift, so the fit is exact but for rounding.
    EXPECT_NEAR(m.a, 1, 1e-9);
    EXPECT_NEAR(m.e, 1, 1e-9);
    EXPECT_NEAR(m.b, 0, 1e-9);
    EXPECT_NEAR(m.d, 0, 1e-9);
    EXPECT_NEAR(m.c, 3, 0.05);
    EXPECT_NEAR(m.f, -2, 0.05);
    EXPECT_GT(m.dQuality, 0.9);
    // 1600 x 1200 has a coarse level of factor 3: blocks of 24, a grid of 66 x 50.
    EXPECT_EQ(map.m_map.m_nBlockSize, 24);
    EXPECT_EQ(map.m_map.m_nCols, 66);
    EXPECT_EQ(map.m_map.m_nRows, 50);

    // Sampling through the map reads the photo where the reference's content went.
    SHAKE_MAP exact = m;
    exact.c = std::round(m.c);
    exact.f = std::round(m.f);
    for (const CPointI pt : {CPointI(10, 10), CPointI(800, 600), CPointI(1590, 1190)})
    {
        CPixel8 px;
        ASSERT_TRUE(CShakeMap::GetPixelByMap(pair.pImage.get(), pt.x, pt.y, exact, px));
        EXPECT_EQ(px, pair.pImage->GetPixel(pt.x + 3, pt.y - 2));
        EXPECT_EQ(px, pair.pRef->GetPixel(pt.x, pt.y));
    }
}

TEST(ShakeMap, IdenticalPairGivesTheIdentity)
{
    const SHIFT_PAIR& pair = ShiftPair();
    CShakeMap map;
    CShakeMap::SHAKE_MAP_PARAM param = Param(pair.pRef.get(), pair.pRef.get());
    ASSERT_TRUE(Align(map, param));
    EXPECT_TRUE(IsIdentity(map.m_map.m_Result, 1e-9));
    EXPECT_EQ(map.m_map.m_Result.dQuality, 1.0);
}

// Turns and scales about the picture's centre with a shift; the fitted map must put the four corners within the
// tolerance of where the true map puts them.
struct AFFINE_CASE
{
    const char* pszName;
    double dDegrees, dScale, dShiftX, dShiftY;
    int nWidth, nHeight;
    double dCornerTolerance; // pixels
};

class ShakeMapAffine : public ::testing::TestWithParam<AFFINE_CASE>
{
};

TEST_P(ShakeMapAffine, RecoversTheMapAtTheCorners)
{
    const AFFINE_CASE& t = GetParam();
    const CShotScene scene(23);
    const double cx = t.nWidth / 2.0, cy = t.nHeight / 2.0;
    const double th = t.dDegrees * PI / 180;
    // The true map from reference (x, y) to photo (X, Y) and its inverse, which renders the photo.
    auto forward = [&](double x, double y, double& X, double& Y) {
        X = cx + t.dScale * (std::cos(th) * (x - cx) - std::sin(th) * (y - cy)) + t.dShiftX;
        Y = cy + t.dScale * (std::sin(th) * (x - cx) + std::cos(th) * (y - cy)) + t.dShiftY;
    };
    auto inverse = [&](double X, double Y, double& x, double& y) {
        const double u = (X - t.dShiftX - cx) / t.dScale, v = (Y - t.dShiftY - cy) / t.dScale;
        x = cx + std::cos(th) * u + std::sin(th) * v;
        y = cy - std::sin(th) * u + std::cos(th) * v;
    };
    const auto pRef = scene.Render(t.nWidth, t.nHeight);
    const auto pImage = scene.Render(t.nWidth, t.nHeight, inverse);

    CShakeMap map;
    CShakeMap::SHAKE_MAP_PARAM param = Param(pRef.get(), pImage.get());
    ASSERT_TRUE(Align(map, param));
    double dWorst = 0;
    for (const CPointI corner : {CPointI(0, 0), CPointI(t.nWidth - 1, 0), CPointI(0, t.nHeight - 1),
                                 CPointI(t.nWidth - 1, t.nHeight - 1)})
    {
        double X = 0, Y = 0;
        forward(corner.x, corner.y, X, Y);
        dWorst = std::max(dWorst, std::hypot(map.MapConvertX(corner.x, corner.y) - X,
                                             map.MapConvertY(corner.x, corner.y) - Y));
    }
    EXPECT_LT(dWorst, t.dCornerTolerance);
    std::printf("[ measured ] %s: largest corner error %.3f px\n", t.pszName, dWorst);
}

// Measured corner errors: 0.5 degrees at 1 % scale 0.014 px, the opposite turn 0.019 px, a pure turn of 1 degree
// 0.021 px (0.05 to 0.14 px with whole-pixel matches alone); the tolerance is what users would notice on a blended
// result.
INSTANTIATE_TEST_SUITE_P(
    ShakeMap, ShakeMapAffine,
    ::testing::Values(AFFINE_CASE{"Turn05Scale101", 0.5, 1.01, 0, 0, 1600, 1200, 0.3},
                      AFFINE_CASE{"TurnBackScale099Shifted", -0.5, 0.99, 4.4, -2.7, 1600, 1200, 0.3},
                      AFFINE_CASE{"Turn1Portrait", 1.0, 1.0, -6.2, 3.1, 1100, 1500, 0.3},
                      // A shift by fractions of a pixel (0.044 px measured): whole-pixel matches alone would be
                      // off by up to half a pixel everywhere.
                      AFFINE_CASE{"FractionalShift", 0, 1.0, 2.4, -1.3, 1600, 1200, 0.1}),
    [](const ::testing::TestParamInfo<AFFINE_CASE>& info) { return info.param.pszName; });

TEST(ShakeMap, SearchPlanOfEachLevel)
{
    // A 4000 x 3000 pair: coarse factor 7 (4000 / 7 = 571), blocks of 56 searched within 4 of the coarse match on
    // every second pixel; the coarse level of 571 has blocks of 8 and an unguided radius of 45.
    const CShakeMap::SEARCH_PLAN full = CShakeMap::PlanSearch(4000, false);
    EXPECT_EQ(full.nScale, 7);
    EXPECT_EQ(full.nBlock, 56);
    EXPECT_EQ(full.nGuidedRadius, 4);
    EXPECT_EQ(full.nGuidedStep, 2);
    const CShakeMap::SEARCH_PLAN coarse = CShakeMap::PlanSearch(4000 / 7, false);
    EXPECT_EQ(coarse.nScale, 1);
    EXPECT_EQ(coarse.nBlock, 8);
    EXPECT_EQ(coarse.nRadius, 45);
    EXPECT_EQ(CShakeMap::PlanSearch(4000 / 7, true).nRadius, 1);

    struct
    {
        int nLongSide, nScale, nStep;
    } const rgCase[] = {{640, 1, 1}, {641, 2, 1}, {1024, 2, 1}, {1600, 3, 1}, {2560, 4, 1}, {2600, 5, 2},
                        {6000, 10, 3}, {65535, 103, 3}};
    for (const auto& c : rgCase)
    {
        SCOPED_TRACE(c.nLongSide);
        const CShakeMap::SEARCH_PLAN plan = CShakeMap::PlanSearch(c.nLongSide, false);
        EXPECT_EQ(plan.nScale, c.nScale);
        EXPECT_LE(c.nLongSide / plan.nScale, SHAKE_MAP_COARSE_SIDE);
        EXPECT_EQ(plan.nGuidedStep, c.nStep);
        EXPECT_EQ(plan.nRadius, std::max(2, c.nLongSide * 8 / 100));
    }
}

// The block search written plainly from its definition, in doubles: texture test, flat-speck test, then every
// candidate's correlation over the step grid.
CShakeMapData::MAP_RECT ReferenceMarch(const CHalvicImage8& ref, const CHalvicImage8& cur, CRectI rc, CPointI centre,
                                       int R, int nStep, bool bWide)
{
    CHalvicImage8 yr, yc;
    yr.DuplicateFrom(&ref);
    yc.DuplicateFrom(&cur);
    yr.ToYUV();
    yc.ToYUV();
    const int N = rc.width, W = static_cast<int>(cur.m_nWidth), H = static_cast<int>(cur.m_nHeight);
    CShakeMapData::MAP_RECT out;
    out.rect = rc;
    out.nState = 3;
    double sy = 0, su = 0, sv = 0;
    int maxH = 0, maxV = 0;
    for (int y = rc.y; y < rc.y + N; y++)
        for (int x = rc.x; x < rc.x + N; x++)
        {
            const CPixel8 p = yr.GetPixel(x, y);
            sy += p.r, su += p.g, sv += p.b;
            if (x + 1 < rc.x + N)
                maxH = std::max(maxH, std::abs(yr.GetPixel(x + 1, y).r - p.r));
            if (y + 1 < rc.y + N)
                maxV = std::max(maxV, std::abs(yr.GetPixel(x, y + 1).r - p.r));
        }
    if (maxH < 20 || maxV < 20)
    {
        out.nState = 0;
        return out;
    }
    const double mean = sy / (N * N), meanU = su / (N * N), meanV = sv / (N * N);
    double sq = 0;
    int count = 0, bright = 0;
    for (int j = 0; j < N; j += nStep)
        for (int i = 0; i < N; i += nStep)
        {
            const double d = yr.GetPixel(rc.x + i, rc.y + j).r - mean;
            sq += d * d, count++;
            bright += d > 16;
        }
    if (std::sqrt(sq / count) < 12 && bright > 3)
    {
        out.nState = 0;
        return out;
    }
    const double refNorm = std::sqrt(sq);
    double best = 0;
    bool found = false;
    for (int y = std::max(0, centre.y - R); y <= std::min(H - N - 1, centre.y + R); y++)
        for (int x = std::max(0, centre.x - R); x <= std::min(W - N - 1, centre.x + R); x++)
        {
            double s = 0;
            for (int j = 0; j < std::min(N, H - y); j++)
                for (int i = 0; i < std::min(N, W - x); i++)
                    s += yc.GetPixel(x + i, y + j).r;
            const int m = static_cast<int>(s / (std::min(N, W - x) * std::min(N, H - y)));
            if (std::abs(m - static_cast<int>(mean)) > (bWide ? 160 : 32))
                continue;
            double cross = 0, cc = 0, cu = 0, cv = 0;
            for (int j = 0; j < N; j += nStep)
                for (int i = 0; i < N; i += nStep)
                {
                    const CPixel8 c = yc.GetPixel(x + i, y + j);
                    const double r = yr.GetPixel(rc.x + i, rc.y + j).r - mean;
                    cross += (c.r - m) * r;
                    cc += double(c.r - m) * (c.r - m);
                    cu += c.g, cv += c.b;
                }
            if (std::abs(static_cast<int>(meanU) - static_cast<int>(cu / count)) +
                    std::abs(static_cast<int>(meanV) - static_cast<int>(cv / count)) >
                16)
                continue;
            const double score = cross / (std::max(std::sqrt(cc), 0.001) * refNorm);
            if (score > 0.8 && score > best)
            {
                found = true;
                best = score;
                out.dx = x - rc.x, out.dy = y - rc.y, out.dScore = score, out.dLum = std::round(m - mean);
            }
        }
    if (found)
        out.nState = 1;
    return out;
}

void ExpectSameMatch(const CShakeMapData::MAP_RECT& got, const CShakeMapData::MAP_RECT& want)
{
    ASSERT_EQ(got.nState, want.nState);
    if (want.nState != 1)
        return;
    EXPECT_EQ(got.dx, want.dx);
    EXPECT_EQ(got.dy, want.dy);
    EXPECT_NEAR(got.dScore, want.dScore, 1e-9);
    EXPECT_EQ(got.dLum, want.dLum);
}

TEST(ShakeMap, UnguidedSearchMatchesThePlainDefinition)
{
    // A photo of at most 640 is searched without a coarse level, with the window sums of the fast path.
    const CShotScene scene(5);
    const auto pRef = scene.Render(160, 128);
    const auto pImage = scene.Render(160, 128, [](double X, double Y, double& x, double& y) {
        x = X * 0.98 + 2.5, y = Y * 0.98 - 1.5 + 0.01 * X;
    });
    CShakeMap map;
    map.m_Param = Param(pRef.get(), pImage.get());
    map.BuildMarchMap(pRef.get(), pImage.get(), false);
    const CShakeMap::SEARCH_PLAN plan = CShakeMap::PlanSearch(160, false);
    ASSERT_EQ(map.m_map.m_nCols, 20);
    ASSERT_EQ(map.m_map.m_nRows, 16);
    int nMatched = 0;
    for (int row = 0; row < map.m_map.m_nRows; row++)
        for (int col = 0; col < map.m_map.m_nCols; col++)
        {
            SCOPED_TRACE(::testing::Message() << "block " << col << ", " << row);
            const CShakeMapData::MAP_RECT& got = *map.m_map.GetRect(col, row);
            const CRectI rc(col * 8, row * 8, 8, 8);
            ExpectSameMatch(got, ReferenceMarch(*pRef, *pImage, rc, CPointI(rc.x, rc.y), plan.nRadius, 1, false));
            nMatched += got.nState == 1;
        }
    EXPECT_GT(nMatched, 120);
}

TEST(ShakeMap, GuidedSearchWithAStepMatchesThePlainDefinition)
{
    const CShotScene scene(6);
    const auto pRef = scene.Render(400, 300);
    const auto pImage = ShiftedShot(scene, 400, 300, -2, 5);
    struct
    {
        int nBlock, nStep, nRadius;
        bool bWide;
    } const rgCase[] = {{16, 1, 2, false}, {40, 2, 4, false}, {48, 3, 3, false}, {24, 2, 6, true}};
    for (const auto& c : rgCase)
    {
        SCOPED_TRACE(::testing::Message() << "block " << c.nBlock << " step " << c.nStep);
        CShakeMap map;
        map.m_Param = Param(pRef.get(), pImage.get(), false, c.bWide);
        ASSERT_TRUE(map.PrepareChannel(pRef.get(), pImage.get(), c.nBlock));
        for (int y = 0; y + c.nBlock <= 300; y += c.nBlock)
            for (int x = 0; x + c.nBlock <= 400; x += c.nBlock)
            {
                CShakeMapData::MAP_RECT got;
                got.rect = CRectI(x, y, c.nBlock, c.nBlock);
                // Centred one pixel off the true shift, as a coarse match would be.
                const CPointI centre(x - 1, y + 6);
                map.MarchBlock(&got, &centre, c.nRadius, 0.8, c.nStep);
                ExpectSameMatch(got,
                                ReferenceMarch(*pRef, *pImage, got.rect, centre, c.nRadius, c.nStep, c.bWide));
                // Where the true match is among the candidates, it is the one found.
                if (got.nState == 1 && x >= 2 && y + 5 <= 300 - c.nBlock - 1)
                {
                    EXPECT_EQ(got.dx, -2);
                    EXPECT_EQ(got.dy, 5);
                }
            }
    }
}

TEST(ShakeMap, BlockMeansAreClippedAtTheEdges)
{
    // m_Cur's alpha: the mean Y of the block-sized window at each pixel, divided by the clipped area.
    const auto pImg = TestImages::Noise8(37, 29, 3);
    CShakeMap map;
    const int N = 8;
    ASSERT_TRUE(map.PrepareChannel(pImg.get(), pImg.get(), N));
    CHalvicImage8 yuv;
    yuv.DuplicateFrom(pImg.get());
    yuv.ToYUV();
    for (int y = 0; y < 29; y++)
        for (int x = 0; x < 37; x++)
        {
            int s = 0, n = 0;
            for (int j = y; j < std::min(y + N, 29); j++)
                for (int i = x; i < std::min(x + N, 37); i++)
                    s += yuv.GetPixel(i, j).r, n++;
            ASSERT_EQ(map.m_Cur.GetPixel(x, y).a, s / n) << x << ", " << y;
            ASSERT_EQ(map.m_Cur.GetPixel(x, y).r, yuv.GetPixel(x, y).r);
        }
}

// The photo of the scene shifted by (-4, 3) and 50 levels brighter in every colour (so of the same chroma): its
// blocks differ from the reference's by more than 32 in mean brightness.
std::unique_ptr<CHalvicImage8> Brightened(const CShotScene& scene, int W, int H)
{
    auto pImage = ShiftedShot(scene, W, H, -4, 3);
    for (uint32_t i = 0; i < pImage->m_nTotalPixel; i++)
    {
        CPixel8& p = pImage->m_pBits[i];
        p = CPixel8(p.r + 50, p.g + 50, p.b + 50, 255);
    }
    return pImage;
}

TEST(ShakeMap, ExposureBracketMatchesOnlyWithWideTolerance)
{
    const CShotScene scene(31);
    const auto pRef = scene.Render(320, 240);
    const auto pImage = Brightened(scene, 320, 240);
    for (const bool bWide : {false, true})
    {
        SCOPED_TRACE(bWide ? "wide" : "narrow");
        CShakeMap map;
        map.m_Param = Param(pRef.get(), pImage.get(), false, bWide);
        ASSERT_TRUE(map.PrepareChannel(pRef.get(), pImage.get(), 8));
        int nSearched = 0, nTrue = 0;
        for (int y = 8; y + 16 <= 240; y += 8)
            for (int x = 8; x + 16 <= 320; x += 8)
            {
                CShakeMapData::MAP_RECT rect;
                rect.rect = CRectI(x, y, 8, 8);
                map.MarchBlock(&rect, nullptr, /*nRadius=*/6, 0.8, /*nStep=*/1);
                nSearched += rect.nState != CShakeMapData::STATE_TEXTURE_POOR;
                nTrue += rect.nState == CShakeMapData::STATE_MATCHED && rect.dx == -4 && rect.dy == 3;
            }
        ASSERT_GT(nSearched, 300);
        if (bWide)
            EXPECT_GT(nTrue, nSearched * 9 / 10);
        else
            EXPECT_EQ(nTrue, 0);
    }
}

TEST(ShakeMap, ExposureBracketAlignsWithWideTolerance)
{
    const CShotScene scene(31);
    const auto pRef = scene.Render(1200, 1024);
    const auto pImage = Brightened(scene, 1200, 1024);
    CShakeMap map;
    CShakeMap::SHAKE_MAP_PARAM param = Param(pRef.get(), pImage.get(), false, true);
    ASSERT_TRUE(Align(map, param));
    EXPECT_NEAR(map.m_map.m_Result.c, -4, 0.05);
    EXPECT_NEAR(map.m_map.m_Result.f, 3, 0.05);
    EXPECT_NEAR(map.m_map.m_Result.a, 1, 1e-9);
    EXPECT_NEAR(map.m_map.m_Result.e, 1, 1e-9);
}

TEST(ShakeMap, UniformGreyPairFailsButATripodKeepsTheEarlierMap)
{
    const auto pGrey = TestImages::Flat8(1024, 1024, CPixel8(128, 128, 128, 255));
    CShakeMap plain;
    CShakeMap::SHAKE_MAP_PARAM param = Param(pGrey.get(), pGrey.get());
    EXPECT_FALSE(Align(plain, param));

    // A fresh object on a tripod keeps its identity.
    CShakeMap fresh;
    param = Param(pGrey.get(), pGrey.get(), true);
    ASSERT_TRUE(Align(fresh, param));
    EXPECT_TRUE(IsIdentity(fresh.m_map.m_Result, 0));
    EXPECT_EQ(fresh.m_map.m_Result.bValid, 1);

    // An object that aligned a shot before keeps that shot's map.
    const SHIFT_PAIR& pair = ShiftPair();
    CShakeMap reused;
    param = Param(pair.pRef.get(), pair.pImage.get(), true);
    ASSERT_TRUE(Align(reused, param));
    const SHAKE_MAP earlier = reused.m_map.m_Result;
    const auto pGreyBig = TestImages::Flat8(1600, 1200, CPixel8(90, 90, 90, 255));
    param = Param(pair.pRef.get(), pGreyBig.get(), true);
    ASSERT_TRUE(Align(reused, param));
    EXPECT_EQ(reused.m_map.m_Result.c, earlier.c);
    EXPECT_EQ(reused.m_map.m_Result.f, earlier.f);
    EXPECT_EQ(reused.m_map.m_Result.bValid, 1);
}

TEST(ShakeMap, OneObjectAlignsShotsInTurn)
{
    const CShotScene scene(11);
    const SHIFT_PAIR& pair = ShiftPair();
    const auto pOther = ShiftedShot(scene, 1600, 1200, -5, 1);
    CShakeMap map;
    CShakeMap::SHAKE_MAP_PARAM param = Param(pair.pRef.get(), pair.pImage.get());
    ASSERT_TRUE(Align(map, param));
    EXPECT_NEAR(map.m_map.m_Result.c, 3, 0.05);
    param.pImage = pOther.get();
    ASSERT_TRUE(Align(map, param));
    EXPECT_NEAR(map.m_map.m_Result.c, -5, 0.05);
    EXPECT_NEAR(map.m_map.m_Result.f, 1, 0.05);
}

TEST(ShakeMap, FitFailsWithoutAGridLineOfMoreThanThreeBlocks)
{
    // Texture only in a patch three blocks wide and high: no row or column holds more than 3 matched blocks.
    const CShotScene scene(41);
    const auto pRef = TestImages::Flat8(1200, 1100, CPixel8(128, 128, 128, 255));
    auto pImage = TestImages::Flat8(1200, 1100, CPixel8(128, 128, 128, 255));
    const int nBlock = CShakeMap::PlanSearch(1200, false).nBlock;
    for (int y = 4 * nBlock; y < 7 * nBlock; y++)
        for (int x = 4 * nBlock; x < 7 * nBlock; x++)
        {
            pRef->PutPixel(x, y, scene.At(x, y));
            pImage->PutPixel(x, y, scene.At(x - 1, y));
        }
    CShakeMap map;
    CShakeMap::SHAKE_MAP_PARAM param = Param(pRef.get(), pImage.get());
    EXPECT_FALSE(Align(map, param));
}

TEST(ShakeMap, RefusesBadInput)
{
    const SHIFT_PAIR& pair = ShiftPair();
    const CShotScene scene(2);
    const auto pNarrow = scene.Render(1023, 1200);
    const auto pLow = scene.Render(1200, 1023);
    const auto pSquare = scene.Render(1024, 1024);
    CHalvicImage8 empty;
    struct
    {
        const char* pszName;
        CHalvicImage8* pRef;
        CHalvicImage8* pImage;
    } const rgCase[] = {
        {"null reference", nullptr, pair.pImage.get()},
        {"null photo", pair.pRef.get(), nullptr},
        {"reference without pixels", &empty, pair.pImage.get()},
        {"1023 wide", pNarrow.get(), pNarrow.get()},
        {"1023 high", pLow.get(), pLow.get()},
        {"photo of another size", pair.pRef.get(), pSquare.get()},
        {"reference of another size", pSquare.get(), pair.pRef.get()},
    };
    for (const auto& c : rgCase)
    {
        SCOPED_TRACE(c.pszName);
        for (const bool bTripod : {false, true})
        {
            CShakeMap map;
            map.m_map.m_Result.c = 7; // must be left alone
            CShakeMap::SHAKE_MAP_PARAM param = Param(c.pRef, c.pImage, bTripod);
            EXPECT_FALSE(Align(map, param));
            EXPECT_EQ(map.m_map.m_Result.c, 7);
        }
    }
    CShakeMap map;
    map.m_pParam = nullptr;
    EXPECT_FALSE(map.DoAlgorithm());
}

TEST(ShakeMap, RunsOnTheWorkerWithProgress)
{
    CTestAlgorithmWorker worker(/*nHelpers=*/2);
    ASSERT_TRUE(worker.Started());
    const SHIFT_PAIR& pair = ShiftPair();
    CShakeMap map;
    CShakeMap::SHAKE_MAP_PARAM param = Param(pair.pRef.get(), pair.pImage.get());
    ASSERT_TRUE(worker.Run(map, nullptr, nullptr, &param));
    EXPECT_NEAR(map.m_map.m_Result.c, 3, 0.05);
    EXPECT_NEAR(map.m_map.m_Result.f, -2, 0.05);
    // Coarse level done, blocks matched, finished.
    std::vector<uint64_t> rgProgress;
    for (const CFakeSpriteServices::POSTED& m : worker.Services().Posted())
        if (m.nId == MSG_ALGORITHM_PROGRESS && m.wParam <= 100)
            rgProgress.push_back(m.wParam);
    EXPECT_EQ(rgProgress, (std::vector<uint64_t>{50, 90, 100}));
}

// Sampling: bilinear with 8-bit weights, the last column and row never sampled.
TEST(ShakeMap, GetPixelByMapBlendsAndStopsBeforeTheLastColumnAndRow)
{
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(3, 2));
    img.PutPixel(0, 0, CPixel8(0, 10, 200, 7));
    img.PutPixel(1, 0, CPixel8(100, 20, 100, 7));
    img.PutPixel(2, 0, CPixel8(255, 30, 0, 7));
    img.PutPixel(0, 1, CPixel8(50, 110, 0, 7));
    img.PutPixel(1, 1, CPixel8(150, 120, 40, 7));
    img.PutPixel(2, 1, CPixel8(255, 130, 0, 7));
    struct
    {
        const char* pszName;
        double c, f;       // shift of an identity map, sampled at reference (0, 0)
        bool bInside;
        CPixel8 px;
    } const rgCase[] = {
        {"on a pixel", 0, 0, true, CPixel8(0, 10, 200, 255)},
        // fx = 128: top red (0 * 128 + 100 * 128) >> 8 = 50, green 15, blue 150.
        {"half across", 0.5, 0, true, CPixel8(50, 15, 150, 255)},
        // fy = 64: red (0 * 192 + 50 * 64) >> 8 = 12, green (10 * 192 + 110 * 64) >> 8 = 35, blue 150.
        {"quarter down", 0, 0.25, true, CPixel8(12, 35, 150, 255)},
        // fx = fy = 128: top (50, 15, 150), bottom (100, 115, 20): (75, 65, 85).
        {"centre of four", 0.5, 0.5, true, CPixel8(75, 65, 85, 255)},
        {"just before the last column", 1.999, 0, true, CPixel8(254, 29, 0, 255)},
        {"the last column", 2, 0, false, CPixel8()},
        {"the last row", 0, 1, false, CPixel8()},
        {"left of the picture", -0.001, 0, false, CPixel8()},
        {"above the picture", 0, -0.5, false, CPixel8()},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0, false, CPixel8()},
    };
    for (const auto& c : rgCase)
    {
        SCOPED_TRACE(c.pszName);
        SHAKE_MAP m;
        m.c = c.c;
        m.f = c.f;
        CPixel8 px(1, 2, 3, 4);
        EXPECT_EQ(CShakeMap::GetPixelByMap(&img, 0, 0, m, px), c.bInside);
        EXPECT_EQ(px, c.bInside ? c.px : CPixel8(1, 2, 3, 4));
    }
    // The map's valid flag is not consulted, and a photo without pixels samples nothing.
    SHAKE_MAP m;
    m.bValid = 0;
    CPixel8 px;
    EXPECT_TRUE(CShakeMap::GetPixelByMap(&img, 1, 0, m, px));
    CHalvicImage8 empty;
    EXPECT_FALSE(CShakeMap::GetPixelByMap(&empty, 0, 0, SHAKE_MAP(), px));
    EXPECT_FALSE(CShakeMap::GetPixelByMap(nullptr, 0, 0, SHAKE_MAP(), px));
}

TEST(ShakeMap, ChromaMatchAndNodeOrder)
{
    EXPECT_TRUE(CShakeMap::UVMarch(128, 128, 136, 120));
    EXPECT_FALSE(CShakeMap::UVMarch(128, 128, 137, 120));
    EXPECT_TRUE(CShakeMap::UVMarch(0, 255, 16, 255));
    CShakeMap::MAP_NODE lo, hi;
    lo.dResidual = 0.5;
    hi.dResidual = 1.5;
    EXPECT_TRUE(CShakeMap::CompareNodeByError(lo, hi));
    EXPECT_FALSE(CShakeMap::CompareNodeByError(hi, lo));
    EXPECT_FALSE(CShakeMap::CompareNodeByError(lo, lo));
}
} // namespace
