// The stereo pair engine: the common area, block alignment on pairs with known shifts (ties, no candidate, small
// photos, one and many helpers), swapping, the anaglyph and side-by-side pixels, picking a block on the preview,
// loading photos, and the MPO file: both images decode to the cropped views and the MP entries find them.
#include "Src/Trevix/Album/Merge/StereoMerge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Codec/MpoWriter.h"
#include "Lib/ImageCore/FileIo.h"
#include "Tests/Common/MpoFileParse.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ThreadStripRunner.h"

namespace
{
using ImagePtr = std::unique_ptr<CHalvicImage8>;
// Border of the base picture around the reference, enough for every shift tested.
constexpr int MARGIN = 20;

// Copies the rectangle pixel by pixel without clipping, so the caller must keep it inside the
// base. A failed Create is reported with EXPECT, which doesn't stop the helper.
ImagePtr Crop(const CHalvicImage8& base, int x, int y, int nWidth, int nHeight)
{
    auto p = std::make_unique<CHalvicImage8>();
    EXPECT_TRUE(p->Create(uint32_t(nWidth), uint32_t(nHeight)));
    for (int j = 0; j < nHeight; ++j)
        for (int i = 0; i < nWidth; ++i)
            p->PutPixel(i, j, base.GetPixel(x + i, y + j));
    return p;
}

// Smooth colour waves: what JPEG keeps well, so decoded files stay close to the views.
ImagePtr Waves(int nWidth, int nHeight)
{
    // The amplitudes keep each channel inside a byte: red 28..228, green 38..218, blue 48..208.
    // The casts therefore never wrap, which would put hard edges into the picture and spoil the
    // closeness after JPEG.
    auto p = std::make_unique<CHalvicImage8>();
    EXPECT_TRUE(p->Create(uint32_t(nWidth), uint32_t(nHeight)));
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            p->PutPixel(x, y,
                        CPixel8(uint8_t(128 + 100 * std::sin(x / 9.0)), uint8_t(128 + 90 * std::cos(y / 7.0)),
                                uint8_t(128 + 80 * std::sin((x + y) / 13.0)), 255));
    return p;
}

// A pair of W x H views cut from the base so that the second view at (x + dx, y + dy) shows the reference at (x, y).
struct PAIR
{
    // pFirst becomes the reference when Merge hands the pair on, pSecond the view that is
    // searched.
    ImagePtr pFirst, pSecond;
};
// The base must be at least nWidth + 2 x MARGIN by nHeight + 2 x MARGIN, and dx and dy must stay
// within -MARGIN..MARGIN, or the second crop reaches outside the base.
PAIR ShiftedPair(const CHalvicImage8& base, int nWidth, int nHeight, int dx, int dy)
{
    // Moving the crop's origin by minus the shift moves its content by plus the shift. With dx = 5
    // the second view starts at base column 15, so its column 5 is base column 20, which is the
    // reference's column 0.
    return {Crop(base, MARGIN, MARGIN, nWidth, nHeight), Crop(base, MARGIN - dx, MARGIN - dy, nWidth, nHeight)};
}

// A merge holding the pair (aligned once by SetPair).
std::unique_ptr<CStereoMerge> Merge(PAIR pair)
{
    auto p = std::make_unique<CStereoMerge>();
    // Both pictures are moved into the merge, so tests that need to look at pixels afterwards read
    // them through Reference() and SecondView() or keep their own copy.
    EXPECT_TRUE(p->SetPair(std::move(pair.pFirst), std::move(pair.pSecond)));
    return p;
}

std::string TemplatePath()
{
    // The wide name is narrowed one character at a time, which is correct only while the
    // template's name is plain ASCII.
    std::string sz;
    for (const wchar_t* p = MPO_TEMPLATE_FILE; *p; ++p)
        sz.push_back(char(*p));
    return TestEnv::BuildDir() + "/bin/" + sz;
}

// Widens byte by byte, so it suits ASCII paths only; a multi-byte UTF-8 character would be split
// into several wide ones.
std::wstring Wide(const std::string& sz) { return std::wstring(sz.begin(), sz.end()); }

std::vector<uint8_t> FileBytes(const std::string& szPath)
{
    std::vector<uint8_t> rg;
    ReadFileBytes(szPath.c_str(), size_t(1) << 26, rg);
    return rg;
}

::testing::AssertionResult IsRect(const CRectI& rc, int x, int y, int w, int h)
{
    // Returns an AssertionResult rather than a bool so that a failure prints both rectangles, and
    // the table tests can stream their case after it.
    if (rc == CRectI(x, y, w, h))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << rc.x << ", " << rc.y << ", " << rc.width << ", " << rc.height
                                         << ") instead of (" << x << ", " << y << ", " << w << ", " << h << ")";
}
} // namespace

TEST(StereoMergeOverlap, CommonAreaOfBothViews)
{
    struct CASE
    {
        int w, h, dx, dy;
        CRectI rcRef, rcSecond;
    };
    // A point (x, y) of the reference lies at (x + dx, y + dy) in the second view, so each side
    // loses |dx| columns and |dy| rows. For (5, -3) the reference starts at row 3, as its rows
    // 0..2 would fall at -3..-1, and the second view starts at column 5; both areas are 95 x 77. A
    // dx of 99 leaves a single column.
    const CASE rgCases[] = {
        {100, 80, 5, -3, {0, 3, 95, 77}, {5, 0, 95, 77}},
        {100, 80, 0, 0, {0, 0, 100, 80}, {0, 0, 100, 80}},
        {100, 80, -7, 4, {7, 0, 93, 76}, {0, 4, 93, 76}},
        {100, 80, 99, 0, {0, 0, 1, 80}, {99, 0, 1, 80}},
    };
    for (const CASE& c : rgCases)
    {
        CRectI rcRef, rcSecond;
        CStereoMerge::OverlapRects(c.w, c.h, c.dx, c.dy, &rcRef, &rcSecond);
        EXPECT_TRUE(IsRect(rcRef, c.rcRef.x, c.rcRef.y, c.rcRef.width, c.rcRef.height)) << c.dx << ", " << c.dy;
        EXPECT_TRUE(IsRect(rcSecond, c.rcSecond.x, c.rcSecond.y, c.rcSecond.width, c.rcSecond.height))
            << c.dx << ", " << c.dy;
    }
}

TEST(StereoMergeAlign, BlockCostEqualsAPlainSumForEveryWidthAndStep)
{
    // Widths around the vector sizes (4 and 8 pixels) and sampling steps; alpha noise must not count.
    const auto pRef = TestImages::Noise8(64, 48, 31, /*bNoisyAlpha=*/true);
    const auto pSecond = TestImages::Noise8(64, 48, 32, /*bNoisyAlpha=*/true);
    // The step thins rows and columns alike: at step 3 a width of 4 samples columns 0 and 3. Only
    // red, green and blue are added up, so a cost that let the noisy alpha in would differ from
    // this sum.
    auto plain = [&](const CRectI& rc, int x, int y, int nStep) {
        uint64_t n = 0;
        for (int j = 0; j < rc.height; j += nStep)
            for (int i = 0; i < rc.width; i += nStep)
            {
                const CPixel8 a = pRef->GetPixel(rc.x + i, rc.y + j), b = pSecond->GetPixel(x + i, y + j);
                n += uint64_t(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b));
            }
        return n;
    };
    int nCases = 0;
    // The third position puts the candidate flush with the second view's bottom right corner, for
    // example column 38 for a width of 26. It is still a legal place, and reading past the block
    // there would leave the picture.
    for (int nWidth = 1; nWidth <= 26; ++nWidth)
        for (int nStep : {1, 2, 3})
            for (const CPointI& at : {CPointI(0, 0), CPointI(3, 5), CPointI(64 - nWidth, 48 - 9)})
            {
                const CRectI rc(7, 11, nWidth, 9);
                EXPECT_EQ(CStereoMerge::BlockCost(*pRef, rc, *pSecond, at.x, at.y, nStep), plain(rc, at.x, at.y, nStep))
                    << "width " << nWidth << " step " << nStep << " at " << at.x << ", " << at.y;
                ++nCases;
            }
    // Guards the loops themselves: if a changed range skipped cases, the comparisons above would
    // pass without having run.
    EXPECT_EQ(nCases, 26 * 3 * 3);
    // A block that leaves either picture costs the maximum, so it can't win a search for the
    // lowest cost. Here the reference block ends at column 68 of 64; in the next check the
    // candidate ends at 65, one column too far.
    EXPECT_EQ(CStereoMerge::BlockCost(*pRef, CRectI(60, 0, 8, 8), *pSecond, 0, 0, 1), UINT64_MAX);
    EXPECT_EQ(CStereoMerge::BlockCost(*pRef, CRectI(0, 0, 8, 8), *pSecond, 57, 0, 1), UINT64_MAX);
}

TEST(StereoMergeAlign, FirstAlignmentCentresTheBlockAndFindsTheShift)
{
    // The search radius is the shorter side over SEARCH_RADIUS_DIVISOR. A side of 240 gives 15 in
    // the larger tests, and 80 gives 5 here, so the offsets tried run from -5 to 3. A test shift
    // must lie in that range to be found.
    const auto pBase = TestImages::Noise8(100 + 2 * MARGIN, 80 + 2 * MARGIN, 7);
    auto pMerge = Merge(ShiftedPair(*pBase, 100, 80, 2, -3));
    // f = max(80 / 200, 4) = 4: the 8 x 8 block centred, at (50 - 4, 40 - 4).
    EXPECT_EQ(pMerge->BlockHalf(), 4);
    EXPECT_TRUE(IsRect(pMerge->Block(), 46, 36, 8, 8));
    EXPECT_EQ(pMerge->OffsetX(), 2);
    EXPECT_EQ(pMerge->OffsetY(), -3);
    // The noise base makes a single pixel enough to tell that the first picture of the pair is the
    // reference.
    EXPECT_EQ(pMerge->Reference()->GetPixel(0, 0).r, pBase->GetPixel(MARGIN, MARGIN).r);
}

TEST(StereoMergeAlign, RecoversKnownShiftsExactlyWithOneAndManyHelpers)
{
    // 320 x 240: radius 15, block 8 x 8; candidates reach dx, dy from -15 to 13.
    constexpr int W = 320, H = 240;
    // Faint colour noise (levels 0..3) under loud alpha noise that differs between the views: only the colour may
    // decide.
    const auto pBase = TestImages::Noise8(W + 2 * MARGIN, H + 2 * MARGIN, 11, /*bNoisyAlpha=*/true);
    // Keeping the top two bits leaves at most 3 levels of difference per channel, while alpha can
    // differ by up to 255. If alpha entered the cost it would outweigh the colour.
    for (uint32_t i = 0; i < pBase->m_nTotalPixel; ++i)
    {
        CPixel8& px = pBase->m_pBits[i];
        px.r >>= 6, px.g >>= 6, px.b >>= 6;
    }
    const auto pOtherAlpha = TestImages::Noise8(W, H, 12, /*bNoisyAlpha=*/true);
    // Besides ordinary shifts the list holds the four corners of the search window, (-15, -15),
    // (13, -15), (-15, 13) and (13, 13), so a window one step too small on any side fails.
    const int rgShifts[][2] = {{0, 0}, {5, -3}, {-12, 7}, {13, 13}, {-15, -15}, {13, -15}, {-15, 13}};
    for (int nThreads : {1, 8})
    {
        // The runner has to exist before Merge is called, because SetPair already runs the
        // alignment being tested.
        CThreadStripRunner runner(nThreads);
        for (const auto& shift : rgShifts)
        {
            PAIR pair = ShiftedPair(*pBase, W, H, shift[0], shift[1]);
            // The crops carry the base's alpha, which would match at the true shift just as the
            // colour does and help the search. Replacing it in the second view makes alpha
            // misleading at every candidate.
            for (uint32_t i = 0; i < pair.pSecond->m_nTotalPixel; ++i)
                pair.pSecond->m_pBits[i].a = pOtherAlpha->m_pBits[i].a;
            auto pMerge = Merge(std::move(pair));
            EXPECT_EQ(pMerge->OffsetX(), shift[0]) << nThreads << " helpers, shift " << shift[0] << ", " << shift[1];
            EXPECT_EQ(pMerge->OffsetY(), shift[1]) << nThreads << " helpers, shift " << shift[0] << ", " << shift[1];
        }
    }
}

TEST(StereoMergeAlign, BlockPickedAnywhereIsMatched)
{
    constexpr int W = 320, H = 240;
    const auto pBase = TestImages::Noise8(W + 2 * MARGIN, H + 2 * MARGIN, 21);
    auto pMerge = Merge(ShiftedPair(*pBase, W, H, -6, 9));
    // A corner block: the candidates are cut at the view's edges, the true shift still inside them.
    const int rgCentres[][2] = {{30, 30}, {300, 20}, {160, 220}};
    for (const auto& centre : rgCentres)
    {
        // SetPair has already found the right shift, and so has each earlier round. Clearing the
        // offset makes sure the values checked below come from this call of AlignPhotos with this
        // block.
        pMerge->SetOffset(0, 0);
        pMerge->SetBlockCentre(centre[0], centre[1]);
        pMerge->AlignPhotos();
        EXPECT_EQ(pMerge->OffsetX(), -6) << centre[0] << ", " << centre[1];
        EXPECT_EQ(pMerge->OffsetY(), 9) << centre[0] << ", " << centre[1];
    }
}

TEST(StereoMergeAlign, AgreesWithAnExhaustiveSearchOnNoisyViews)
{
    // Smooth waves with independent noise in each view: no candidate matches exactly, many come close, so the
    // search's early stops must not change the winner. The answer is checked against every candidate summed whole.
    constexpr int W = 320, H = 240;
    const auto pWaves = Waves(W + 2 * MARGIN, H + 2 * MARGIN);
    const auto pNoiseA = TestImages::Noise8(W, H, 41), pNoiseB = TestImages::Noise8(W, H, 42);
    PAIR pair = ShiftedPair(*pWaves, W, H, 4, -6);
    // Each view gets its own noise of 0 to 15 levels, in green only. The waves' green ends at 218,
    // so the sum reaches at most 233 and the cap at 255 does not flatten the noise.
    for (uint32_t i = 0; i < pair.pFirst->m_nTotalPixel; ++i)
    {
        CPixel8& a = pair.pFirst->m_pBits[i];
        CPixel8& b = pair.pSecond->m_pBits[i];
        a.g = uint8_t(std::min(255, a.g + pNoiseA->m_pBits[i].g / 16));
        b.g = uint8_t(std::min(255, b.g + pNoiseB->m_pBits[i].g / 16));
    }
    auto pMerge = Merge(std::move(pair));
    // The pair was moved into the merge, so the plain search reads the pictures back from there
    // and sees the same pixels as the engine.
    const CHalvicImage8& ref = *pMerge->Reference();
    const CHalvicImage8& second = *pMerge->SecondView();
    const int s = std::min(W, H) / CStereoMerge::SEARCH_RADIUS_DIVISOR;
    for (const CPointI& centre : {CPointI(160, 120), CPointI(40, 200), CPointI(300, 30), CPointI(5, 5)})
    {
        pMerge->SetBlockCentre(centre.x, centre.y);
        const CRectI rc = pMerge->Block();
        uint64_t nBest = UINT64_MAX;
        CPointI best;
        // These bounds must mirror the engine's window: offsets from -s to s - 2, with the last
        // position one short of touching the right or bottom edge. For the centre (5, 5) the block
        // starts at (1, 1), so positions run from 0 to 14 and the offsets from -1 to 13.
        for (int y = std::max(rc.y - s, 0); y <= std::min(rc.y + s - 2, H - rc.height - 1); ++y)
            for (int x = std::max(rc.x - s, 0); x <= std::min(rc.x + s - 2, W - rc.width - 1); ++x)
            {
                uint64_t n = 0;
                for (int j = 0; j < rc.height; ++j)
                    for (int i = 0; i < rc.width; ++i)
                    {
                        const CPixel8 a = ref.GetPixel(rc.x + i, rc.y + j), b = second.GetPixel(x + i, y + j);
                        n += uint64_t(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b));
                    }
                // The strict comparison keeps the earliest candidate in row order when costs are
                // equal, the same rule the engine follows; with <= the two could disagree on a
                // tie.
                if (n < nBest)
                    nBest = n, best = CPointI(x - rc.x, y - rc.y);
            }
        for (int nThreads : {1, 8})
        {
            CThreadStripRunner runner(nThreads);
            // An offset of 99 lies outside the window, so if AlignPhotos left the offset untouched
            // the comparison could not pass by chance. It is set again for each helper count
            // because both runs use the same merge.
            pMerge->SetOffset(99, 99);
            pMerge->AlignPhotos();
            EXPECT_EQ(CPointI(pMerge->OffsetX(), pMerge->OffsetY()), best)
                << "block at " << centre.x << ", " << centre.y << ", " << nThreads << " helpers";
        }
    }
}

TEST(StereoMergeAlign, TiesTakeTheFirstCandidateInRowOrder)
{
    constexpr int W = 320, H = 240;
    // Flat views: every candidate costs 0, the first (top-left of the window, -15, -15) wins.
    // Columns repeating every 7 pixels over noise rows, shifted by 3: exact matches at dx = -11, -4, 3 and 10; the
    // first in row order is -11.
    const auto pNoise = TestImages::Noise8(7, H + 2 * MARGIN, 5);
    CHalvicImage8 periodic;
    ASSERT_TRUE(periodic.Create(W + 2 * MARGIN, H + 2 * MARGIN));
    // Each row has its own seven noise colours, so a candidate with another dy meets other rows
    // and does not match. That leaves repeats along x only, and ties on the single row dy = 0.
    for (int y = 0; y < int(periodic.m_nHeight); ++y)
        for (int x = 0; x < int(periodic.m_nWidth); ++x)
            periodic.PutPixel(x, y, pNoise->GetPixel(x % 7, y));
    // The winner among equals must depend on the position of the candidate and not on which helper
    // reports first, so both helper counts have to give the same answer.
    for (int nThreads : {1, 8})
    {
        CThreadStripRunner runner(nThreads);
        auto pFlat = Merge({TestImages::Flat8(W, H, CPixel8(90, 90, 90, 255)),
                            TestImages::Flat8(W, H, CPixel8(90, 90, 90, 255))});
        EXPECT_EQ(pFlat->OffsetX(), -15) << nThreads << " helpers";
        EXPECT_EQ(pFlat->OffsetY(), -15) << nThreads << " helpers";
        auto pPeriodic = Merge(ShiftedPair(periodic, W, H, 3, 0));
        EXPECT_EQ(pPeriodic->OffsetX(), -11) << nThreads << " helpers";
        EXPECT_EQ(pPeriodic->OffsetY(), 0) << nThreads << " helpers";
    }
}

TEST(StereoMergeAlign, WithoutCandidateTheOffsetStays)
{
    // 12 x 12: radius 0, so the window is empty.
    auto pMerge = Merge({TestImages::Noise8(12, 12, 1), TestImages::Noise8(12, 12, 2)});
    EXPECT_EQ(pMerge->OffsetX(), 0);
    EXPECT_EQ(pMerge->OffsetY(), 0);
    // A value other than 0 tells an offset that is left alone from one that is reset, which the
    // checks above can't do.
    pMerge->SetOffset(3, -2);
    pMerge->AlignPhotos();
    EXPECT_EQ(pMerge->OffsetX(), 3);
    EXPECT_EQ(pMerge->OffsetY(), -2);

    // A stopped job leaves the offset as well.
    const auto pBase = TestImages::Noise8(320 + 2 * MARGIN, 240 + 2 * MARGIN, 3);
    // The merge is built before the stopped runner is created, so the alignment inside SetPair
    // still runs normally. Setting (1, 1) afterwards, away from the true (4, 4), shows whether the
    // stopped call wrote anything.
    auto pBig = Merge(ShiftedPair(*pBase, 320, 240, 4, 4));
    pBig->SetOffset(1, 1);
    CThreadStripRunner aborted(2, /*bAborted=*/true);
    pBig->AlignPhotos();
    EXPECT_EQ(pBig->OffsetX(), 1);
    EXPECT_EQ(pBig->OffsetY(), 1);
}

TEST(StereoMergeAlign, BlockStaysInsideTheView)
{
    struct CASE
    {
        int w, h, cx, cy;
        CRectI rcBlock;
    };
    // The block is the centre minus 4, then pushed back into the view: the centre (99, 79) gives
    // (95, 75), which is clamped to (92, 72) so that 8 pixels fit. A view narrower or lower than 8
    // shrinks the block to that side, as 6 x 5 and 6 x 8 show.
    const CASE rgCases[] = {
        {100, 80, 0, 0, {0, 0, 8, 8}},       {100, 80, 99, 79, {92, 72, 8, 8}},
        {100, 80, 50, 40, {46, 36, 8, 8}},   {100, 80, -30, 500, {0, 72, 8, 8}},
        {6, 5, 3, 2, {0, 0, 6, 5}},          {6, 30, 5, 29, {0, 22, 6, 8}},
    };
    for (const CASE& c : rgCases)
    {
        auto pMerge = Merge({TestImages::Noise8(c.w, c.h, 1), TestImages::Noise8(c.w, c.h, 2)});
        pMerge->SetBlockCentre(c.cx, c.cy);
        EXPECT_TRUE(IsRect(pMerge->Block(), c.rcBlock.x, c.rcBlock.y, c.rcBlock.width, c.rcBlock.height))
            << c.w << " x " << c.h << " at " << c.cx << ", " << c.cy;
        pMerge->AlignPhotos(); // reads only inside both views (checked by the sanitizer builds)
    }
}

TEST(StereoMergeAlign, SwapExchangesTheViewsAndNegatesTheOffset)
{
    // The window is not symmetric: with a radius of 5 it runs from -5 to 3. The shift (3, -2) and
    // its negative (-3, 2) both lie inside, which the second alignment below needs; a shift of -5
    // could not be found again after the swap.
    const auto pBase = TestImages::Noise8(100 + 2 * MARGIN, 80 + 2 * MARGIN, 9);
    auto pMerge = Merge(ShiftedPair(*pBase, 100, 80, 3, -2));
    const CHalvicImage8* pFirst = pMerge->Reference();
    const CHalvicImage8* pSecond = pMerge->SecondView();
    pMerge->Swap();
    // Comparing addresses shows that Swap exchanges the pictures themselves and makes no copies,
    // so pointers taken before it stay valid but change roles.
    EXPECT_EQ(pMerge->Reference(), pSecond);
    EXPECT_EQ(pMerge->SecondView(), pFirst);
    EXPECT_EQ(pMerge->OffsetX(), -3);
    EXPECT_EQ(pMerge->OffsetY(), 2);
    // The negated offset is the one alignment finds with the views swapped.
    pMerge->AlignPhotos();
    EXPECT_EQ(pMerge->OffsetX(), -3);
    EXPECT_EQ(pMerge->OffsetY(), 2);
}

TEST(StereoMergeLoad, RefusesEmptyOrUnequalPhotos)
{
    CStereoMerge merge;
    // The three refusals are unequal heights, an empty second picture and a null first one. Each
    // must leave the merge without a pair, and the preview and the save then return false instead
    // of working on nothing.
    EXPECT_FALSE(merge.SetPair(TestImages::Flat8(10, 10, CPixel8()), TestImages::Flat8(10, 11, CPixel8())));
    EXPECT_FALSE(merge.SetPair(TestImages::Flat8(10, 10, CPixel8()), std::make_unique<CHalvicImage8>()));
    EXPECT_FALSE(merge.SetPair(nullptr, TestImages::Flat8(10, 10, CPixel8())));
    EXPECT_EQ(merge.Reference(), nullptr);
    CHalvicImage8 display;
    CRectI rc;
    EXPECT_FALSE(merge.BuildPreview(100, 100, &display, &rc));
    EXPECT_FALSE(merge.SaveMPO(L"/tmp/never-written.mpo"));
}

TEST(StereoMergeLoad, AddImageLoadsFilesAndNamesTheSaveFile)
{
    CTempDir dir;
    // Left and right are the same picture, so the alignment has to settle on offset 0. The third
    // differs only in height, which is enough to be refused.
    const auto pLeft = Waves(64, 48);
    const auto pRight = Waves(64, 48);
    const auto pOther = Waves(64, 40);
    // The name holds two dots to show that only the last extension is replaced: left.view.png
    // gives left.view.mpo. PNG is lossless, so the loaded reference can be compared without
    // tolerance.
    ASSERT_TRUE(pLeft->SaveToFile(Wide(dir.File("left.view.png")).c_str(), false));
    ASSERT_TRUE(pRight->SaveToFile(Wide(dir.File("right.png")).c_str(), false));
    ASSERT_TRUE(pOther->SaveToFile(Wide(dir.File("other.png")).c_str(), false));

    CStereoMerge merge;
    ASSERT_TRUE(merge.AddImage(Wide(dir.File("left.view.png")).c_str(), Wide(dir.File("right.png")).c_str()));
    EXPECT_EQ(merge.Folder(), Wide(dir.Path() + "/"));
    EXPECT_EQ(merge.FileName(), L"left.view.mpo");
    EXPECT_TRUE(TestImages::ImagesNear(*merge.Reference(), *pLeft, 0));
    EXPECT_EQ(merge.OffsetX(), 0);
    EXPECT_EQ(merge.OffsetY(), 0);

    // A fresh merge takes the refused pairs: unequal sizes, a missing second file and a missing
    // first one. Loading one good photo must not leave a reference behind.
    CStereoMerge refused;
    EXPECT_FALSE(refused.AddImage(Wide(dir.File("left.view.png")).c_str(), Wide(dir.File("other.png")).c_str()));
    EXPECT_FALSE(refused.AddImage(Wide(dir.File("left.view.png")).c_str(), Wide(dir.File("none.png")).c_str()));
    EXPECT_FALSE(refused.AddImage(Wide(dir.File("none.png")).c_str(), Wide(dir.File("right.png")).c_str()));
    EXPECT_EQ(refused.Reference(), nullptr);
}

TEST(StereoMergePreview, AnaglyphTakesRedFromTheReferenceAndBlueFromTheSecondView)
{
    // Flat views: every pixel is (200, (7 x 96 + 16) / 8, 250).
    auto pFlat = Merge({TestImages::Flat8(100, 80, CPixel8(200, 16, 40, 255)),
                        TestImages::Flat8(100, 80, CPixel8(10, 96, 250, 7))});
    CHalvicImage8 display;
    CRectI rc;
    ASSERT_TRUE(pFlat->BuildPreview(60, 40, &display, &rc));
    // The second view's alpha of 7 must not reach the display, which is opaque. The green works
    // out as (672 + 16) / 8 = 86.
    ASSERT_TRUE(TestImages::ImagesNear(display, *TestImages::Flat8(50, 40, CPixel8(200, 86, 250, 255)), 0));

    // Display at the size of the common area: pixel for pixel from the two cropped areas.
    const auto pRef = TestImages::Noise8(100, 80, 1);
    const auto pSecond = TestImages::Noise8(100, 80, 2);
    CStereoMerge merge;
    ASSERT_TRUE(merge.SetPair(TestImages::Noise8(100, 80, 1), TestImages::Noise8(100, 80, 2)));
    // Two unrelated noise pictures align at some arbitrary place, so the offset is set by hand.
    // The common areas are then (0, 3, 95, 77) and (5, 0, 95, 77), which the pixel comparison
    // below uses as y + 3 and x + 5.
    merge.SetOffset(5, -3);
    // Asking for exactly the size of the common area avoids scaling, so each display pixel can be
    // compared exactly with its two source pixels.
    ASSERT_TRUE(merge.BuildPreview(95, 77, &display, &rc));
    EXPECT_TRUE(IsRect(rc, 0, 0, 95, 77));
    ASSERT_EQ(display.m_nWidth, 95u);
    ASSERT_EQ(display.m_nHeight, 77u);
    int nWrong = 0;
    for (int y = 0; y < 77; ++y)
        for (int x = 0; x < 95; ++x)
        {
            const CPixel8 a = pRef->GetPixel(x, y + 3), b = pSecond->GetPixel(x + 5, y), d = display.GetPixel(x, y);
            nWrong += d.r != a.r || d.b != b.b || d.g != (7 * b.g + a.g) / 8 || d.a != 255;
        }
    EXPECT_EQ(nWrong, 0);
}

TEST(StereoMergePreview, SideBySidePutsTheReferenceLeft)
{
    const auto pRef = TestImages::Noise8(100, 80, 1);
    const auto pSecond = TestImages::Noise8(100, 80, 2);
    CStereoMerge merge;
    ASSERT_TRUE(merge.SetPair(TestImages::Noise8(100, 80, 1), TestImages::Noise8(100, 80, 2)));
    // The offset (-4, 2) gives the common areas (4, 0, 96, 78) in the reference and (0, 2, 96, 78)
    // in the second view; the two crops compared at the end start there.
    merge.SetOffset(-4, 2);
    // The anaglyph is the mode a new merge starts in, so side by side has to be chosen.
    merge.SetAnaglyph(false);
    CHalvicImage8 display;
    CRectI rc;
    // Common area 96 x 78: twice its width fits a 192 x 78 area exactly.
    ASSERT_TRUE(merge.BuildPreview(192, 78, &display, &rc));
    EXPECT_TRUE(IsRect(rc, 0, 0, 96, 78)) << "only the reference half";
    ASSERT_EQ(display.m_nWidth, 192u);
    ASSERT_EQ(display.m_nHeight, 78u);
    EXPECT_TRUE(TestImages::ImagesNear(*Crop(display, 0, 0, 96, 78), *Crop(*pRef, 4, 0, 96, 78), 0));
    EXPECT_TRUE(TestImages::ImagesNear(*Crop(display, 96, 0, 96, 78), *Crop(*pSecond, 0, 2, 96, 78), 0));
}

TEST(StereoMergePreview, DisplayFitsTheAreaKeepingItsShape)
{
    struct CASE
    {
        bool bAnaglyph;
        int pw, ph;
        CRectI rc;
    };
    // A 100 x 80 pair at offset 0.
    const CASE rgCases[] = {
        {true, 60, 40, {5, 0, 50, 40}},     // taller than the area is wide: full height, centred across
        {true, 50, 100, {0, 30, 50, 40}},   // wider: full width, centred down
        {true, 500, 400, {0, 0, 500, 400}}, // the same shape, enlarged
        {false, 400, 100, {75, 0, 125, 100}}, // 250 x 100 fitted, left half
        {false, 200, 200, {0, 60, 100, 80}},  // 200 x 80 fitted, left half
    };
    for (const CASE& c : rgCases)
    {
        auto pMerge = Merge({TestImages::Ramp8(100, 80), TestImages::Ramp8(100, 80)});
        pMerge->SetAnaglyph(c.bAnaglyph);
        CHalvicImage8 display;
        CRectI rc;
        ASSERT_TRUE(pMerge->BuildPreview(c.pw, c.ph, &display, &rc));
        EXPECT_TRUE(IsRect(rc, c.rc.x, c.rc.y, c.rc.width, c.rc.height)) << c.pw << " x " << c.ph;
        // The display holds both halves when side by side, while the rectangle covers the
        // reference half only, hence the factor of two.
        EXPECT_EQ(display.m_nWidth, uint32_t(c.bAnaglyph ? c.rc.width : 2 * c.rc.width));
        EXPECT_EQ(display.m_nHeight, uint32_t(c.rc.height));
    }
}

TEST(StereoMergePreview, ClicksInsideTheInnerZoneMapToReferencePoints)
{
    auto pMerge = Merge({TestImages::Noise8(100, 80, 1), TestImages::Noise8(100, 80, 2)});
    pMerge->SetOffset(5, -3); // common area (0, 3, 95, 77)
    const CRectI rcDisplay(10, 20, 100, 50);
    // The zone: x 20..109, y 25..64.
    EXPECT_TRUE(CStereoMerge::IsPickPoint(CPointI(20, 25), rcDisplay));
    // The display covers columns 10..109 and rows 20..69. A pick must keep 10 columns from the
    // left and right and 5 rows from the top and bottom, so (99, 64) is the last pixel accepted
    // and column 100 and row 65 are already outside.
    EXPECT_TRUE(CStereoMerge::IsPickPoint(CPointI(99, 64), rcDisplay));
    EXPECT_FALSE(CStereoMerge::IsPickPoint(CPointI(19, 40), rcDisplay));
    EXPECT_FALSE(CStereoMerge::IsPickPoint(CPointI(50, 24), rcDisplay));
    EXPECT_FALSE(CStereoMerge::IsPickPoint(CPointI(100, 40), rcDisplay));
    EXPECT_FALSE(CStereoMerge::IsPickPoint(CPointI(50, 65), rcDisplay));
    // (60 - 10) x 95 / 100 + 0 = 47; (45 - 20) x 77 / 50 + 3 = 41.
    EXPECT_EQ(pMerge->DisplayToReference(CPointI(60, 45), rcDisplay), CPointI(47, 41));
    // The display's top left corner leads to the origin of the common area, not to (0, 0) of the
    // reference. The point lies outside the pick zone and is converted all the same, so a caller
    // that cares must ask IsPickPoint first.
    EXPECT_EQ(pMerge->DisplayToReference(CPointI(10, 20), rcDisplay), CPointI(0, 3));
}

class StereoMergeSave : public ::testing::Test
{
protected:
    CTempDir m_dir;

    // A 64 x 48 pair of smooth waves shifted by (5, -3), aligned.
    std::unique_ptr<CStereoMerge> WavePair()
    {
        const auto pBase = Waves(64 + 2 * MARGIN, 48 + 2 * MARGIN);
        // A full-size copy of the base is kept, because the local one ends with this function and
        // a test later compares a decoded image with the scene itself.
        m_pBase = Crop(*pBase, 0, 0, 64 + 2 * MARGIN, 48 + 2 * MARGIN);
        auto p = Merge(ShiftedPair(*pBase, 64, 48, 5, -3));
        // With a shorter side of 48 the radius is only 3 and the offsets tried end at 1, so the
        // alignment in SetPair can't reach a dx of 5. The known shift is therefore set by hand.
        p->SetOffset(5, -3);
        // SaveMPO needs the template file and fails without it, so the path must be set before any
        // save.
        p->SetTemplatePath(Wide(TemplatePath()));
        return p;
    }

    ImagePtr m_pBase;
};

TEST_F(StereoMergeSave, BothImagesDecodeToTheCroppedViewsAndTheEntriesFindThem)
{
    auto pMerge = WavePair();
    const std::string szPath = m_dir.File("pair.mpo");
    ASSERT_TRUE(pMerge->SaveMPO(Wide(szPath).c_str()));
    const std::vector<uint8_t> rgFile = FileBytes(szPath);

    const MPO_TEST_INDEX index = ParseMpoIndex(rgFile);
    ASSERT_EQ(index.szError, "");
    EXPECT_EQ(index.nHeaderAt, 28u);
    EXPECT_EQ(index.nImages, 2u);
    ASSERT_EQ(index.rgEntries.size(), 2u);
    const MPO_TEST_ENTRY& first = index.rgEntries[0];
    const MPO_TEST_ENTRY& second = index.rgEntries[1];
    EXPECT_EQ(first.nOffset, 0u);
    // The second image starts right where the first one ends, and the next check makes both sizes
    // add up to the whole file: no gap between them and nothing after them. That check is an
    // ASSERT because the loop below indexes the file by these numbers.
    EXPECT_EQ(second.nFileOffset, first.nSize);
    ASSERT_EQ(uint64_t(first.nSize) + second.nSize, rgFile.size());
    for (const MPO_TEST_ENTRY& entry : index.rgEntries)
    {
        // Each entry must span a complete JPEG stream, from the start marker FF D8 to the end
        // marker FF D9. A size that is off by one byte shows up here.
        EXPECT_EQ(rgFile[entry.nFileOffset], 0xFF);
        EXPECT_EQ(rgFile[entry.nFileOffset + 1], 0xD8);
        EXPECT_EQ(rgFile[entry.nFileOffset + entry.nSize - 2], 0xFF);
        EXPECT_EQ(rgFile[entry.nFileOffset + entry.nSize - 1], 0xD9);
    }

    // Reference area (0, 3, 59, 45), second view area (5, 0, 59, 45): each image is the encoder's JPEG of its area
    // from the quantisation table on, and decodes close to it.
    CRectI rcRef, rcSecond;
    pMerge->GetOverlap(&rcRef, &rcSecond);
    ASSERT_TRUE(IsRect(rcRef, 0, 3, 59, 45));
    const CHalvicImage8* rgViews[2] = {pMerge->Reference(), pMerge->SecondView()};
    const CRectI rgAreas[2] = {rcRef, rcSecond};
    for (int i = 0; i < 2; ++i)
    {
        const MPO_TEST_ENTRY& entry = index.rgEntries[size_t(i)];
        unsigned nLength = 0;
        // The caller owns the returned array, and it is released with delete[], hence the array
        // form of unique_ptr. It is kept to the end of the round because the body is read after
        // this.
        std::unique_ptr<uint8_t[]> pJpeg(CStereoMerge::PrepareJpegBuffer(rgViews[i], rgAreas[i], &nLength));
        ASSERT_TRUE(pJpeg);
        size_t nBody = 0;
        const uint8_t* pBody = GetFrameData(pJpeg.get(), nLength, &nBody);
        ASSERT_NE(pBody, nullptr);
        // The headers in front of the body differ between the plain JPEG and the file, so the
        // comparison is anchored at the end of the entry: its last nBody bytes must equal the
        // encoder's.
        EXPECT_EQ(std::vector<uint8_t>(pBody, pBody + nBody),
                  std::vector<uint8_t>(rgFile.begin() + long(entry.nFileOffset + entry.nSize - nBody),
                                       rgFile.begin() + long(entry.nFileOffset + entry.nSize)))
            << "image " << i;

        CHalvicImage8 decoded;
        ASSERT_TRUE(CImageCodec::DecodeJpegMem(rgFile.data() + entry.nFileOffset, entry.nSize, &decoded)) << i;
        const auto pCrop = Crop(*rgViews[i], rgAreas[i].x, rgAreas[i].y, rgAreas[i].width, rgAreas[i].height);
        // Quality 92 with chroma subsampling on smooth waves: measured at most 9.
        EXPECT_TRUE(TestImages::ImagesNear(decoded, *pCrop, 10, /*bAlpha=*/false)) << "image " << i;
    }
    // Both crops show the same scene: the base at (MARGIN, MARGIN + 3).
    CHalvicImage8 decoded;
    // The second view was cut at (MARGIN - 5, MARGIN + 3) and its area starts at (5, 0), which
    // leads back to (MARGIN, MARGIN + 3) in the base, the same place as the reference's area (0,
    // 3).
    ASSERT_TRUE(CImageCodec::DecodeJpegMem(rgFile.data() + second.nFileOffset, second.nSize, &decoded));
    EXPECT_TRUE(TestImages::ImagesNear(decoded, *Crop(*m_pBase, MARGIN, MARGIN + 3, 59, 45), 10, false));
}

TEST_F(StereoMergeSave, SwapMakesTheFormerSecondViewTheFirstImage)
{
    auto pMerge = WavePair();
    // The swap also negates the offset set in WavePair, so the save crops each view at its own
    // area without a new alignment.
    pMerge->Swap();
    const std::string szPath = m_dir.File("swapped.mpo");
    ASSERT_TRUE(pMerge->SaveMPO(Wide(szPath).c_str()));
    const std::vector<uint8_t> rgFile = FileBytes(szPath);
    const MPO_TEST_INDEX index = ParseMpoIndex(rgFile);
    ASSERT_EQ(index.szError, "");
    ASSERT_EQ(index.rgEntries.size(), 2u);
    CHalvicImage8 first;
    ASSERT_TRUE(CImageCodec::DecodeJpegMem(rgFile.data(), index.rgEntries[0].nSize, &first));
    // Offset (-5, 3): the first image is the former second view's area (5, 0, 59, 45).
    const auto pCrop = Crop(*pMerge->Reference(), 5, 0, 59, 45);
    EXPECT_TRUE(TestImages::ImagesNear(first, *pCrop, 10, false));
}

TEST_F(StereoMergeSave, UncroppedAtOffsetZero)
{
    auto pMerge = WavePair();
    // Without an offset the common area is the whole view, so both images keep the full 64 x 48.
    pMerge->SetOffset(0, 0);
    const std::string szPath = m_dir.File("whole.mpo");
    ASSERT_TRUE(pMerge->SaveMPO(Wide(szPath).c_str()));
    const std::vector<uint8_t> rgFile = FileBytes(szPath);
    const MPO_TEST_INDEX index = ParseMpoIndex(rgFile);
    ASSERT_EQ(index.rgEntries.size(), 2u);
    for (const MPO_TEST_ENTRY& entry : index.rgEntries)
    {
        CHalvicImage8 decoded;
        ASSERT_TRUE(CImageCodec::DecodeJpegMem(rgFile.data() + entry.nFileOffset, entry.nSize, &decoded));
        EXPECT_EQ(decoded.m_nWidth, 64u);
        EXPECT_EQ(decoded.m_nHeight, 48u);
    }
}

TEST_F(StereoMergeSave, FailuresReturnFalseAndLeaveTheFileAsItWas)
{
    const std::vector<uint8_t> rgOld = {'k', 'e', 'e', 'p'};
    std::vector<uint8_t> rgNoFF(300, 0x20);
    // The only FF stands at byte 0, so a search for the marker that starts after it finds nothing
    // in the 300 bytes.
    rgNoFF[0] = 0xFF;
    ASSERT_TRUE(WriteFileReplacing(m_dir.File("noff.dat").c_str(), rgNoFF.data(), rgNoFF.size()));
    struct CASE
    {
        const char* pszName;
        std::string szTemplate;
        std::string szTarget;
    };
    const CASE rgCases[] = {
        {"template missing", m_dir.File("none.dat"), "old.mpo"},
        {"template without FF after byte 0", m_dir.File("noff.dat"), "old.mpo"},
        {"template is a folder", m_dir.Path(), "old.mpo"},
        {"target folder missing", TemplatePath(), "none/old.mpo"},
    };
    for (const CASE& c : rgCases)
    {
        const std::string szTarget = m_dir.File("old.mpo");
        // The old file is written anew for each case, so a case that damaged it can't affect the
        // next. In the last case the save aims at a folder that does not exist, while old.mpo is
        // still the file compared.
        ASSERT_TRUE(WriteFileReplacing(szTarget.c_str(), rgOld.data(), rgOld.size()));
        auto pMerge = WavePair();
        pMerge->SetTemplatePath(Wide(c.szTemplate));
        EXPECT_FALSE(pMerge->SaveMPO(Wide(m_dir.File(c.szTarget)).c_str())) << c.pszName;
        EXPECT_EQ(FileBytes(szTarget), rgOld) << c.pszName;
    }
    // A save that succeeds replaces the old content.
    auto pMerge = WavePair();
    ASSERT_TRUE(pMerge->SaveMPO(Wide(m_dir.File("old.mpo")).c_str()));
    EXPECT_NE(FileBytes(m_dir.File("old.mpo")), rgOld);
}

TEST_F(StereoMergeSave, ExiftoolReadsTwoImages)
{
    // The tool is optional on a build machine, so its absence skips the test instead of failing
    // it.
    if (std::system("command -v exiftool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "exiftool not installed";
    auto pMerge = WavePair();
    const std::string szPath = m_dir.File("pair.mpo");
    ASSERT_TRUE(pMerge->SaveMPO(Wide(szPath).c_str()));
    const std::vector<uint8_t> rgFile = FileBytes(szPath);
    const MPO_TEST_INDEX index = ParseMpoIndex(rgFile);
    ASSERT_EQ(index.rgEntries.size(), 2u);
    const std::string szOut = m_dir.File("exiftool.txt");
    // The option -a keeps repeated tags, needed because both images report an MPImageLength, and
    // -n prints plain numbers that can be matched as text. Error output goes to the same file, so
    // it appears in the failure message.
    const std::string szCommand =
        "exiftool -a -s -s -n -MPF:all '" + szPath + "' > '" + szOut + "' 2>&1";
    ASSERT_EQ(std::system(szCommand.c_str()), 0);
    std::ifstream in(szOut);
    const std::string szText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // exiftool gives each image's start as a file offset, and extracts the second image by it.
    for (const std::string& szLine :
         {std::string("NumberOfImages: 2"), "MPImageLength: " + std::to_string(index.rgEntries[0].nSize),
          "MPImageLength: " + std::to_string(index.rgEntries[1].nSize),
          "MPImageStart: " + std::to_string(index.rgEntries[1].nFileOffset),
          "MPImage2: (Binary data " + std::to_string(index.rgEntries[1].nSize) + " bytes"})
        EXPECT_NE(szText.find(szLine), std::string::npos) << szLine << " missing in:\n" << szText;
}
