// The band solve: the box solve equal bit for bit to the literal whole-image solve (the changed map dilated by 10,
// inverted, 7 sweeps over the whole image) for changes in the middle, at the corners and edges, far apart and of a
// single pixel; nothing beyond the band and no colour changes; the band rectangle clipped to the image; and bad
// input, a failed solve or nothing changed leaving the working image untouched.
#include "Src/Mask/Tools/MaskBandSolve.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "Src/Algorithm/Matting/Laplacian/LaplasianMattingOptimize.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Mask/Tools/BandSolveReference.h"

namespace
{
constexpr uint32_t W = 150;
constexpr uint32_t H = 110;

using BandSolveReference::RunHere;

// A photo with a rough alpha in its working copy.
struct PROBLEM
{
    PROBLEM()
    {
        SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(W, H, /*nSeed=*/31);
        pSource = std::move(comp.pImage);
        pWork = std::make_unique<CHalvicImage16>();
        EXPECT_TRUE(pSource && pWork->DuplicateFrom(pSource.get()));
        // The true alpha cut at one half, with a sprinkle of grey on a fixed pattern, so every band has something
        // to solve.
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x)
            {
                const size_t i = size_t(y) * W + x;
                const bool bSprinkle = (x * 7 + y * 13) % 5 == 0;
                pWork->m_pBits[i].a = bSprinkle ? 30000 : comp.pAlpha->m_pBits[i] >= 32768 ? 65535 : 0;
            }
        EXPECT_TRUE(changed.Create(W, H));
        std::fill_n(changed.m_pBits, changed.m_nbyteSize, uint8_t(0));
    }
    // Paints a rectangle of the changed map with v and grows the changed rectangle over it.
    void Change(const CRectI& rc, uint8_t v)
    {
        for (int y = rc.y; y < rc.Bottom(); ++y)
            for (int x = rc.x; x < rc.Right(); ++x)
                changed.Set(x, y, v);
        if (rcChanged.width == 0)
            rcChanged = rc;
        else
        {
            const int l = std::min(rcChanged.x, rc.x), t = std::min(rcChanged.y, rc.y);
            rcChanged = CRectI(l, t, std::max(rcChanged.Right(), rc.Right()) - l,
                               std::max(rcChanged.Bottom(), rc.Bottom()) - t);
        }
    }
    std::unique_ptr<CHalvicImage16> pSource, pWork;
    CChannel8 changed;
    CRectI rcChanged;
};

TEST(MaskBandSolve, TheBoxSolveEqualsTheWholeImageSolveBitForBit)
{
    struct CASE
    {
        const char* pszWhat;
        std::vector<CRectI> rgChanges;
    } rgCases[] = {
        {"a stroke in the middle", {CRectI(50, 40, 40, 8), CRectI(80, 44, 6, 30)}},
        {"at the top-left corner", {CRectI(0, 0, 12, 5)}},
        {"on the right and bottom edges", {CRectI(W - 4, 60, 4, 30), CRectI(20, H - 2, 50, 2)}},
        {"two changes far apart", {CRectI(5, 90, 6, 6), CRectI(130, 8, 5, 5)}},
        {"one pixel", {CRectI(75, 55, 1, 1)}},
        {"within the margin of every edge", {CRectI(11, 12, W - 24, 3), CRectI(13, 14, 2, H - 28)}},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        PROBLEM box, whole;
        uint8_t v = 255;
        for (const CRectI& rc : c.rgChanges)
        {
            box.Change(rc, v);
            whole.Change(rc, v);
            v = uint8_t(v - 100); // soft paint counts as change too
        }
        ASSERT_TRUE(MaskBandSolve::SolveBand(*box.pSource, *box.pWork, box.changed, box.rcChanged, RunHere));
        ASSERT_TRUE(BandSolveReference::SolveWholeImage(*whole.pSource, *whole.pWork, whole.changed));
        EXPECT_TRUE(TestImages::ImagesNear(*whole.pWork, *box.pWork, 0));
        PROBLEM untouched;
        int nMoved = 0;
        for (uint32_t i = 0; i < W * H; ++i)
            nMoved += box.pWork->m_pBits[i].a != untouched.pWork->m_pBits[i].a;
        EXPECT_GT(nMoved, 0) << "the solve did something to compare";
    }
}

TEST(MaskBandSolve, TheFlatInsideOfALargeChangeIsLeftToItselfAndTheResultStillEqualsTheWholeImageSolve)
{
    // A large change whose inside the edit left flat (an outline lowering or raising an area), around and across the
    // object's edge; the solver then gets the pixels near the unflat parts only.
    const struct
    {
        const char* pszWhat;
        CRectI rc;
        uint16_t nAlpha;
    } rgCases[] = {
        {"lowered to 0", CRectI(20, 15, 90, 70), 0},
        {"raised to 65535 over the right edge", CRectI(70, 10, W - 70, 80), 65535},
        {"a flat area with no edge in reach", CRectI(40, 30, 50, 40), 20000},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        PROBLEM box, whole;
        for (PROBLEM* p : {&box, &whole})
        {
            p->Change(c.rc, 255);
            for (int y = c.rc.y; y < c.rc.Bottom(); ++y)
                for (int x = c.rc.x; x < c.rc.Right(); ++x)
                    p->pWork->GetBuffer(x, y)->a = c.nAlpha;
        }
        uint32_t nUnknown = 0, nBand = 0;
        const auto Count = [&](CLaplasianMattingOptimize& solver, CLaplasianMattingOptimize::_PARAM_& param) {
            for (uint32_t i = 0; i < param.pchUnknown->m_nbyteSize; ++i)
                nUnknown += param.pchUnknown->m_pBits[i] != 255;
            return RunHere(solver, param);
        };
        ASSERT_TRUE(MaskBandSolve::SolveBand(*box.pSource, *box.pWork, box.changed, box.rcChanged, Count));
        ASSERT_TRUE(BandSolveReference::SolveWholeImage(*whole.pSource, *whole.pWork, whole.changed));
        EXPECT_TRUE(TestImages::ImagesNear(*whole.pWork, *box.pWork, 0));
        const CRectI rcBand = MaskBandSolve::BandRect(c.rc, W, H);
        nBand = uint32_t(rcBand.width * rcBand.height);
        // Inside the flat area, pixels more than 7 from its border (6 sweeps' reach and the window) stay out.
        const uint32_t nDeepInside = uint32_t((c.rc.width - 16) * (c.rc.height - 16));
        EXPECT_LE(nUnknown, nBand - nDeepInside) << "the flat inside is not solved";
        EXPECT_GT(nUnknown, 0u);
    }
}

TEST(MaskBandSolve, NothingBeyondTheBandAndNoColourChanges)
{
    PROBLEM p;
    p.Change(CRectI(60, 50, 20, 4), 200);
    PROBLEM before;
    ASSERT_TRUE(MaskBandSolve::SolveBand(*p.pSource, *p.pWork, p.changed, p.rcChanged, RunHere));
    const CRectI rcBand = MaskBandSolve::BandRect(p.rcChanged, W, H);
    EXPECT_EQ(CRectI(50, 40, 40, 24), rcBand);
    for (int y = 0; y < int(H); ++y)
        for (int x = 0; x < int(W); ++x)
        {
            const CPixel16 a = before.pWork->GetPixel(x, y), b = p.pWork->GetPixel(x, y);
            ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << x << "," << y;
            // The band: within 10 pixels (Euclidean) of the changed rectangle.
            const int dx = std::max({p.rcChanged.x - x, 0, x - (p.rcChanged.Right() - 1)});
            const int dy = std::max({p.rcChanged.y - y, 0, y - (p.rcChanged.Bottom() - 1)});
            if (dx * dx + dy * dy > 100)
            {
                ASSERT_EQ(a.a, b.a) << x << "," << y;
            }
        }
}

TEST(MaskBandSolve, TheBandRectangleIsTheChangeGrownBy10ClippedToTheImage)
{
    const struct
    {
        CRectI rc;
        CRectI band;
    } rgCases[] = {
        {CRectI(50, 40, 10, 10), CRectI(40, 30, 30, 30)},
        {CRectI(3, 4, 5, 5), CRectI(0, 0, 18, 19)},
        {CRectI(140, 100, 10, 10), CRectI(130, 90, 20, 20)},
        {CRectI(0, 0, 150, 110), CRectI(0, 0, 150, 110)},
        {CRectI(10, 10, 0, 5), CRectI()},
    };
    for (const auto& c : rgCases)
        EXPECT_EQ(c.band, MaskBandSolve::BandRect(c.rc, 150, 110)) << c.rc.x << "," << c.rc.y;
}

TEST(MaskBandSolve, BadInputAFailedSolveOrNoChangeLeavesTheWorkingImage)
{
    PROBLEM p;
    p.Change(CRectI(60, 50, 20, 4), 255);
    PROBLEM before;
    int nRuns = 0;
    const auto Fail = [&](CLaplasianMattingOptimize&, CLaplasianMattingOptimize::_PARAM_&) {
        ++nRuns;
        return false;
    };
    EXPECT_FALSE(MaskBandSolve::SolveBand(*p.pSource, *p.pWork, p.changed, p.rcChanged, Fail));
    EXPECT_EQ(1, nRuns);
    // A solver that writes part of its plane and then fails: none of it reaches the image.
    const auto Partial = [&](CLaplasianMattingOptimize&, CLaplasianMattingOptimize::_PARAM_& param) {
        std::fill_n(param.pchAlpha->m_pBits, param.pchAlpha->m_nTotalPixel / 2, uint16_t(12345));
        return false;
    };
    EXPECT_FALSE(MaskBandSolve::SolveBand(*p.pSource, *p.pWork, p.changed, p.rcChanged, Partial));

    CHalvicImage16 small;
    ASSERT_TRUE(small.Create(W - 1, H));
    CChannel8 empty;
    const CRectI rcOutside(W + 5, 0, 10, 10);
    EXPECT_FALSE(MaskBandSolve::SolveBand(small, *p.pWork, p.changed, p.rcChanged, Fail)) << "source size";
    EXPECT_FALSE(MaskBandSolve::SolveBand(*p.pSource, *p.pWork, empty, p.rcChanged, Fail)) << "no changed map";
    EXPECT_FALSE(MaskBandSolve::SolveBand(*p.pSource, *p.pWork, p.changed, CRectI(), Fail)) << "nothing changed";
    EXPECT_FALSE(MaskBandSolve::SolveBand(*p.pSource, *p.pWork, p.changed, rcOutside, Fail)) << "off the image";
    EXPECT_EQ(1, nRuns) << "none of these runs the solver";
    // A changed rectangle whose map holds nothing: the solver finds nothing to solve and fails.
    PROBLEM blank;
    blank.rcChanged = CRectI(10, 10, 5, 5);
    EXPECT_FALSE(MaskBandSolve::SolveBand(*blank.pSource, *blank.pWork, blank.changed, blank.rcChanged, RunHere));
    EXPECT_TRUE(TestImages::ImagesNear(*before.pWork, *p.pWork, 0));
}
} // namespace
