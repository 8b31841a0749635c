// The four-corner free crop: the corner models and the map through the corners, the straightened result on ramps
// and on an axis-aligned block, the size rule, edge sampling (corners outside, one-pixel sources), strips against one
// task, what the document keeps afterwards, and bad corners or documents leaving everything untouched.
#include "Src/Algorithm/Geometry/SimpleTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Tests/Algorithm/Geometry/GeometryTestDocs.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

using namespace GeometryTestDocs;

namespace
{
// Wraps the array so that four corners can be returned by value and stored in the case tables;
// q.rg then passes as a pointer to the first corner.
struct QUAD
{
    CPointI rg[CSimpleTransform::CORNERS];
};

// Corners 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
QUAD Quad(CPointI p0, CPointI p1, CPointI p2, CPointI p3)
{
    return QUAD{{p0, p1, p2, p3}};
}

// The far corners lie at x + w and y + h, not one pixel less, so the edges are exactly w and h
// long and the crop comes out w x h. Rect(5, 4, 20, 16) ends at (25, 20) and gives 20 x 16 pixels.
QUAD Rect(int x, int y, int w, int h)
{
    return Quad(CPointI(x, y), CPointI(x + w, y), CPointI(x, y + h), CPointI(x + w, y + h));
}

TEST(FreeCrop, TheMapPassesThroughTheFourCorners)
{
    const QUAD q = Quad(CPointI(30, 20), CPointI(150, 35), CPointI(20, 120), CPointI(171, 109));
    CSimpleTransform st;
    // Fills the coefficients in m_FreeCrop that CaculateTrans reads, so it has to run first.
    st.FCCaculateParam(q.rg);
    const struct
    {
        double u, v;
        CPointI pt;
    } rgCases[] = {{0, 0, q.rg[0]}, {1, 0, q.rg[1]}, {0, 1, q.rg[2]}, {1, 1, q.rg[3]}};
    for (const auto& c : rgCases)
    {
        // CaculateTrans takes a position in the unit square and overwrites it with the source
        // position, hence the copies. The corners are compared for exact equality, with no
        // tolerance for rounding.
        double x = c.u, y = c.v;
        st.CaculateTrans(x, y);
        EXPECT_EQ(x, c.pt.x) << c.u << "," << c.v;
        EXPECT_EQ(y, c.pt.y) << c.u << "," << c.v;
    }
    // Each corner model is exact at its own three corners: model 123 at corner 3 is (1, 1) of the square.
    double a, b, c0, d, e, f;
    CaculatePerspective123(q.rg, a, b, c0, d, e, f);
    EXPECT_EQ(a + b + c0, 171);
    EXPECT_EQ(d + e + f, 109);
    CaculatePerspective013(q.rg, a, b, c0, d, e, f);
    EXPECT_EQ(a + b + c0, 171);
    // At the centre of the square the four models count equally, 0.25 each, so the blended
    // coefficient is their plain mean.
    EXPECT_EQ(ComputeParamInside(st.m_FreeCrop.a, 0.5, 0.5),
              (st.m_FreeCrop.a[0] + st.m_FreeCrop.a[1] + st.m_FreeCrop.a[2] + st.m_FreeCrop.a[3]) / 4);
}

TEST(FreeCrop, AxisAlignedCornersGiveTheSourceBlockMadeOpaque)
{
    auto pDoc = NewDocument(40, 30);
    CHalvicImage16 before;
    ASSERT_TRUE(before.DuplicateFrom(&pDoc->m_rgpLayers[0]->m_Bmp));
    // With corners on whole pixels and a result as large as the block, result pixel (x, y) falls
    // exactly on source pixel (5 + x, 4 + y). Nothing is blended, so the colours can be compared
    // for equality.
    const QUAD q = Rect(5, 4, 20, 16);
    ASSERT_TRUE(CSimpleTransform().FreeCrop(pDoc.get(), q.rg));
    const CHalvicImage16& out = pDoc->m_rgpLayers[0]->m_Bmp;
    ASSERT_EQ(out.m_nWidth, 20u);
    ASSERT_EQ(out.m_nHeight, 16u);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 20; x++)
        {
            CPixel16 want = before.GetPixel(5 + x, 4 + y);
            // The result is opaque whatever alpha the source pixel had.
            want.a = 65535;
            ASSERT_EQ(out.GetPixel(x, y), want) << x << "," << y;
        }
}

// r, g, b rising by 100 a column (b), 100 a row (g) and fixed (r): bilinear reading of it reproduces the position.
std::unique_ptr<CHalvicImage16> PositionRamp(int w, int h)
{
    // The alpha is 0 throughout, so an opaque result pixel must have been made opaque by the crop.
    // The steps of 100 have to fit 16 bits: the 200 columns used below reach 19900. EXPECT is used
    // because ASSERT cannot return from a function that has a return value.
    auto img = std::make_unique<CHalvicImage16>();
    EXPECT_TRUE(img->Create(uint32_t(w), uint32_t(h)));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            *img->GetBuffer(x, y) = CPixel16(7, uint16_t(100 * y), uint16_t(100 * x), 0);
    return img;
}

TEST(FreeCrop, EachResultPixelReadsTheSourceWhereTheMapSends)
{
    // The third shape has its bottom-right corner (60, 60) pulled inside the triangle of the other
    // three. A dent like this is accepted, while an outline that crosses itself is refused in the
    // last test.
    const struct
    {
        const char* szName;
        QUAD q;
    } rgCases[] = {
        {"trapezoid", Quad(CPointI(30, 20), CPointI(150, 35), CPointI(20, 120), CPointI(171, 109))},
        {"turned square", Quad(CPointI(60, 10), CPointI(130, 50), CPointI(20, 80), CPointI(90, 120))},
        {"concave", Quad(CPointI(10, 10), CPointI(150, 10), CPointI(10, 130), CPointI(60, 60))},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto pDoc = NewDocument(200, 150);
        auto ramp = PositionRamp(200, 150);
        ASSERT_TRUE(pDoc->m_rgpLayers[0]->m_Bmp.DuplicateFrom(ramp.get()));
        CSimpleTransform st;
        ASSERT_TRUE(st.FreeCrop(pDoc.get(), c.q.rg));
        const CHalvicImage16& out = pDoc->m_rgpLayers[0]->m_Bmp;
        // The transform keeps the size and coefficients of its last crop, so the same object can
        // be asked afterwards where a result pixel was read.
        const int W = st.m_FreeCrop.nWidth, H = st.m_FreeCrop.nHeight;
        ASSERT_EQ(int(out.m_nWidth), W);
        ASSERT_EQ(int(out.m_nHeight), H);
        for (int i = 0; i < H; i++)
            for (int j = 0; j < W; j++)
            {
                // Column j stands for j / W, without a half-pixel shift and without W - 1. Column
                // 0 lies on the left edge and the last column stops one step short of the right
                // edge: with W = 20 it is read at 0.95.
                double X = double(j) / W, Y = double(i) / H;
                st.CaculateTrans(X, Y);
                const CPixel16 px = out.GetPixel(j, i);
                // Weights of 1/256 and the integer blends leave at most 100 / 256 + 1 below the exact value.
                ASSERT_NEAR(px.b, 100 * X, 1.5) << j << "," << i;
                ASSERT_NEAR(px.g, 100 * Y, 1.5) << j << "," << i;
                ASSERT_EQ(px.r, 7);
                ASSERT_EQ(px.a, 65535);
            }
    }
}

TEST(FreeCrop, SizeIsTheMeanOppositeEdgeRoundedAndMustExceedFour)
{
    // Width is the mean of the top and bottom edges, height the mean of the left and right ones.
    // In the 4.24 case the sides are 10 and 12 long, so the height is fine and the width of 4
    // alone refuses it. In the 4.5 case the right side is sqrt(1 + 100) = 10.05 long, and the mean
    // 10.02 rounds to 10.
    const struct
    {
        const char* szName;
        QUAD q;
        bool bOk;
        int w, h;
    } rgCases[] = {
        {"4 wide", Rect(3, 3, 4, 10), false, 0, 0},
        {"5 wide", Rect(3, 3, 5, 10), true, 5, 10},
        {"4 high", Rect(3, 3, 10, 4), false, 0, 0},
        {"5 high", Rect(3, 3, 10, 5), true, 10, 5},
        // Top edge 4, bottom edge sqrt(4^2 + 2^2) = 4.47: mean 4.24 rounds to 4.
        {"mean 4.24", Quad(CPointI(3, 3), CPointI(7, 3), CPointI(3, 13), CPointI(7, 15)), false, 0, 0},
        // Top edge 4, bottom edge 5: mean 4.5 rounds to 5.
        {"mean 4.5", Quad(CPointI(3, 3), CPointI(7, 3), CPointI(3, 13), CPointI(8, 13)), true, 5, 10},
        // A trapezoid straightens to the mean of its top (20) and bottom (40) edges; its sides are 14.14 long.
        {"trapezoid", Quad(CPointI(10, 2), CPointI(30, 2), CPointI(0, 12), CPointI(40, 12)), true, 30, 14},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto pDoc = NewDocument(50, 30);
        const DOC_SNAPSHOT before(*pDoc);
        CSimpleTransform st;
        ASSERT_EQ(st.FreeCrop(pDoc.get(), c.q.rg), c.bOk);
        // A refused size must be noticed before the document is changed. There is no result to
        // measure, so the case ends here.
        if (!c.bOk)
        {
            EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*pDoc), before));
            continue;
        }
        EXPECT_EQ(pDoc->m_sizeCavas, CSizeI(c.w, c.h));
        EXPECT_EQ(int(pDoc->m_rgpLayers[0]->m_Bmp.m_nWidth), c.w);
        EXPECT_EQ(int(pDoc->m_rgpLayers[0]->m_Bmp.m_nHeight), c.h);
    }
}

TEST(FreeCrop, AfterwardsTheDocumentHasNoSelectionAndNoSavedMasks)
{
    auto pDoc = NewDocument(60, 40);
    AddSelection(*pDoc, 2);
    AddMask(*pDoc, 10, 10, CPointI(3, 3), 3);
    // A mask that covers the whole canvas is dropped as well as the small one.
    AddMask(*pDoc, 60, 40, CPointI(0, 0), 4);
    pDoc->m_bChanged = 0;
    // The address is kept to show that the crop puts its result into the existing layer and does
    // not swap in a new one.
    const COVLayer* pLayer = pDoc->m_rgpLayers[0].get();
    const QUAD q = Quad(CPointI(5, 6), CPointI(50, 2), CPointI(8, 35), CPointI(55, 38));
    ASSERT_TRUE(CSimpleTransform().FreeCrop(pDoc.get(), q.rg));
    EXPECT_EQ(pDoc->GetCurSelection(), nullptr);
    EXPECT_TRUE(pDoc->m_rgpMasks.empty());
    EXPECT_EQ(pDoc->m_bChanged, 1);
    ASSERT_EQ(pDoc->GetLayerCount(), 1);
    EXPECT_EQ(pDoc->m_rgpLayers[0].get(), pLayer);
    EXPECT_EQ(pLayer->m_ptOffset, CPointI(0, 0));
    EXPECT_EQ(pDoc->m_sizeCavas, CSizeI(int(pLayer->m_Bmp.m_nWidth), int(pLayer->m_Bmp.m_nHeight)));
}

TEST(FreeCrop, CornersOutsideTheImageSampleItsFirstColumnAndRow)
{
    auto pDoc = NewDocument(40, 40);
    CHalvicImage16 before;
    ASSERT_TRUE(before.DuplicateFrom(&pDoc->m_rgpLayers[0]->m_Bmp));
    // The quad runs from -10 to 30 in both directions. Result columns 0 to 10 therefore read
    // source column 0, and column 39 reads column 29.
    const QUAD q = Rect(-10, -10, 40, 40);
    ASSERT_TRUE(CSimpleTransform().FreeCrop(pDoc.get(), q.rg));
    const CHalvicImage16& out = pDoc->m_rgpLayers[0]->m_Bmp;
    ASSERT_EQ(out.m_nWidth, 40u);
    // Steps of 3 still hit both the raised part (0, 3, 6, 9) and the part read directly, up to 39.
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 40; x += 3)
        {
            // Positions below 0 are raised to 0.
            CPixel16 want = before.GetPixel(std::max(0, x - 10), std::max(0, y - 10));
            want.a = 65535;
            ASSERT_EQ(out.GetPixel(x, y), want) << x << "," << y;
        }
}

TEST(FreeCrop, SourcesOnePixelWideOrHighReadTheirOneColumnOrRow)
{
    for (bool bWide : {false, true})
    {
        SCOPED_TRACE(bWide ? "one row" : "one column");
        auto pDoc = NewDocument(bWide ? 20 : 1, bWide ? 1 : 20);
        CHalvicImage16 before;
        ASSERT_TRUE(before.DuplicateFrom(&pDoc->m_rgpLayers[0]->m_Bmp));
        // The quad is 10 pixels long across a source that is one pixel thick. Positions 1 to 9 in
        // that direction lie past the source, and a bilinear read has no second row or column to
        // blend with, so both must fall back to index 0.
        const QUAD q = Rect(0, 0, 10, 10);
        ASSERT_TRUE(CSimpleTransform().FreeCrop(pDoc.get(), q.rg));
        const CHalvicImage16& out = pDoc->m_rgpLayers[0]->m_Bmp;
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 10; x++)
            {
                CPixel16 want = bWide ? before.GetPixel(x, 0) : before.GetPixel(0, y);
                want.a = 65535;
                ASSERT_EQ(out.GetPixel(x, y), want) << x << "," << y;
            }
    }
}

TEST(FreeCrop, StripsEqualOneTask)
{
    // A result of about a megapixel, so the helper pool really splits it.
    auto src = TestImages::Noise16(1200, 900, 9);
    const QUAD q = Quad(CPointI(10, 10), CPointI(1110, 40), CPointI(25, 860), CPointI(1150, 885));
    // The image form of FreeCrop replaces the image it is given, so both runs need their own copy
    // of the source.
    CHalvicImage16 inline1, strips;
    ASSERT_TRUE(inline1.DuplicateFrom(src.get()));
    ASSERT_TRUE(strips.DuplicateFrom(src.get()));
    CSimpleTransform st;
    // The image form takes no corners: it reads the coefficients and the size from m_FreeCrop, so
    // both calls have to come before it.
    st.FCCaculateParam(q.rg);
    st.FCCaculateSize(q.rg);
    // The edges give a mean of about 1113 by 848, some 944000 pixels. If the corners are changed,
    // the result must stay this large or the comparison may no longer involve more than one strip.
    ASSERT_GT(int64_t(st.m_FreeCrop.nWidth) * st.m_FreeCrop.nHeight, 900000);
    // Runs before a worker exists, which makes it the undivided reference.
    ASSERT_TRUE(st.FreeCrop(&inline1));
    {
        // Lives in its own block, so the helpers are gone again before the two results are
        // compared.
        CTestAlgorithmWorker worker(/*nHelpers=*/4);
        ASSERT_TRUE(worker.Started());
        ASSERT_TRUE(st.FreeCrop(&strips));
    }
    EXPECT_TRUE(TestImages::ImagesNear(strips, inline1, 0));
}

TEST(FreeCrop, BadCornersOrDocumentsFailWithTheDocumentUntouched)
{
    const CPointI tl(5, 5), tr(45, 6), bl(4, 35), br(44, 36);
    // The swapped and mirrored quads still have edges far longer than 4, and the corners on one
    // line give mean edges of 20 and 10. The size rule would accept them, so the refusal has to
    // come from a check of the shape. Mirroring keeps the outline but reverses the direction in
    // which the corners run. The far corner, 1 << 29, fits an int, but its square does not.
    const struct
    {
        const char* szName;
        QUAD q;
    } rgCases[] = {
        {"bottom corners swapped: the outline crosses", Quad(tl, tr, br, bl)},
        {"top corners swapped: the outline crosses", Quad(tr, tl, bl, br)},
        {"left and right swapped: mirrored", Quad(tr, tl, br, bl)},
        {"top and bottom swapped: mirrored", Quad(bl, br, tl, tr)},
        {"all on one line", Quad(CPointI(0, 0), CPointI(20, 0), CPointI(10, 0), CPointI(30, 0))},
        {"a corner far beyond any picture", Quad(tl, CPointI(1 << 29, 6), bl, br)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto pDoc = NewDocument(50, 40);
        AddSelection(*pDoc, 2);
        AddMask(*pDoc, 10, 10, CPointI(3, 3), 3);
        const DOC_SNAPSHOT before(*pDoc);
        EXPECT_FALSE(CSimpleTransform().FreeCrop(pDoc.get(), c.q.rg));
        EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*pDoc), before));
    }
    // Corners that are fine for a 50 x 40 picture, so the refusals below are due to the document
    // or the pointer.
    const QUAD good = Quad(tl, tr, bl, br);
    // FreeCrop takes either a document or an image, so a null argument needs the cast to choose
    // between them.
    EXPECT_FALSE(CSimpleTransform().FreeCrop(static_cast<COVDoc*>(nullptr), good.rg));
    auto pDoc = NewDocument(50, 40);
    EXPECT_FALSE(CSimpleTransform().FreeCrop(pDoc.get(), nullptr));
    AddLayer(*pDoc, 10, 10, CPointI(2, 2), 4);
    // Taken after the second layer was added, so the comparison covers just what the refused crop
    // might have done.
    const DOC_SNAPSHOT before(*pDoc);
    EXPECT_FALSE(CSimpleTransform().FreeCrop(pDoc.get(), good.rg)) << "two layers";
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*pDoc), before));
    // The image form needs a record with a size.
    CHalvicImage16 img;
    ASSERT_TRUE(img.Create(8, 8));
    // The image itself is valid. The transform is new and FCCaculateSize has not run on it, so
    // there is no size to produce and the call has to fail.
    EXPECT_FALSE(CSimpleTransform().FreeCrop(&img));
    EXPECT_FALSE(CSimpleTransform().FreeCrop(static_cast<CHalvicImage16*>(nullptr)));
}
} // namespace
