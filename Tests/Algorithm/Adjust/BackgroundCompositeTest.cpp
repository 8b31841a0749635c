// The background composites of the generated-background dialog: the preview's darkening and blending against
// hand-computed pixels, with places partly or wholly outside and the background's alpha kept; the object-over-shadow
// layer's boundary cases (object alpha 0 gives the shadow pixel, 65535 the object pixel) and its partial alphas
// against a double-precision Porter-Duff reference; the layer flattened over the background in exact arithmetic
// equal to the preview; and a picture large enough to be cut into strips against a plain per-pixel reference.
#include "Src/Algorithm/Adjust/BackgroundComposite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "Tests/Common/TestImages.h"

using namespace BackgroundComposite;

namespace
{
const CPixel16 OBJECT(10000, 20000, 30000, 65535);

// Porter-Duff "over" of o on s in doubles, colours straight (not premultiplied).
void OverReference(CPixel16 o, CPixel16 s, double* pColour, double* pAlpha)
{
    const double ao = o.a / 65535.0, as = s.a / 65535.0;
    const double A = ao + as * (1 - ao);
    *pAlpha = A * 65535;
    const double oc[3] = {double(o.b), double(o.g), double(o.r)};
    const double sc[3] = {double(s.b), double(s.g), double(s.r)};
    for (int k = 0; k < 3; k++)
        pColour[k] = A > 0 ? (oc[k] * ao + sc[k] * as * (1 - ao)) / A : 0;
}

// The preview's rule for one background pixel, in the integers it uses.
CPixel16 PreviewPixel(CPixel16 bg, const CPixel16* pShadow, const CPixel16* pObject)
{
    uint32_t c[3] = {bg.b, bg.g, bg.r};
    if (pShadow)
        for (uint32_t& v : c)
            v = v * (65535u - pShadow->a) / 65535u;
    if (pObject)
    {
        const uint32_t oc[3] = {pObject->b, pObject->g, pObject->r};
        for (int k = 0; k < 3; k++)
            c[k] = (pObject->a * oc[k] + (65535u - pObject->a) * c[k]) / 65535u;
    }
    return CPixel16(uint16_t(c[2]), uint16_t(c[1]), uint16_t(c[0]), bg.a);
}
} // namespace

TEST(BackgroundComposite, ThePreviewDarkensUnderTheShadowAndBlendsTheObjectByItsAlpha)
{
    // A 6 x 4 grey background with alpha 1234; a 2 x 1 shadow at (1, 1) of alphas 0 and 32768; a 3 x 1 object at
    // (2, 1) of alphas 0, 32768 and 65535.
    auto pOut = TestImages::Flat16(6, 4, CPixel16(40000, 40000, 40000, 1234));
    auto pShadow = TestImages::Flat16(2, 1, CPixel16(0, 0, 0, 0));
    pShadow->GetBuffer(1, 0)->a = 32768;
    auto pObject = TestImages::Flat16(3, 1, OBJECT);
    pObject->GetBuffer(0, 0)->a = 0;
    pObject->GetBuffer(1, 0)->a = 32768;
    ASSERT_TRUE(ComposePreview(pOut.get(), pShadow.get(), CPointI(1, 1), pObject.get(), CPointI(2, 1)));
    // (1, 1): shadow alpha 0 leaves 40000. (2, 1): 40000 * 32767 / 65535 = 19999, then object alpha 0 keeps it.
    // (3, 1): object alpha 32768: (32768 c + 32767 * 40000) / 65535 = 24999, 29999, 34999 for c = 10000, 20000, 30000
    // (each x.77, truncated).
    // (4, 1): the object.
    EXPECT_EQ(CPixel16(40000, 40000, 40000, 1234), pOut->GetPixel(1, 1));
    EXPECT_EQ(CPixel16(19999, 19999, 19999, 1234), pOut->GetPixel(2, 1));
    EXPECT_EQ(CPixel16(24999, 29999, 34999, 1234), pOut->GetPixel(3, 1));
    EXPECT_EQ(CPixel16(10000, 20000, 30000, 1234), pOut->GetPixel(4, 1));
    EXPECT_EQ(CPixel16(40000, 40000, 40000, 1234), pOut->GetPixel(4, 2)) << "outside both";
}

TEST(BackgroundComposite, PlacesOutsideTheBackgroundDrawOnlyWhatOverlaps)
{
    auto pObject = TestImages::Flat16(4, 4, OBJECT);
    const struct
    {
        CPointI pt;
        int nCovered; // background pixels that become the object
    } rgCases[] = {{{-2, -2}, 4}, {{4, 3}, 2}, {{-10, 0}, 0}, {{6, 0}, 0}, {{0, 4}, 0}, {{-2, 1}, 6}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.pt.x) + "," + std::to_string(c.pt.y));
        auto pOut = TestImages::Flat16(6, 4, CPixel16(1, 2, 3, 4));
        ASSERT_TRUE(ComposePreview(pOut.get(), pObject.get(), c.pt, pObject.get(), c.pt));
        int nCovered = 0;
        for (uint32_t i = 0; i < pOut->m_nTotalPixel; i++)
            nCovered += pOut->m_pBits[i] == CPixel16(10000, 20000, 30000, 4);
        EXPECT_EQ(c.nCovered, nCovered);
    }
    auto pOut = TestImages::Flat16(6, 4, CPixel16(1, 2, 3, 4));
    EXPECT_TRUE(ComposePreview(pOut.get(), nullptr, CPointI(), nullptr, CPointI())) << "nothing to draw";
    EXPECT_EQ(CPixel16(1, 2, 3, 4), pOut->GetPixel(0, 0));
    CHalvicImage16 empty;
    EXPECT_FALSE(ComposePreview(&empty, nullptr, CPointI(), pObject.get(), CPointI()));
    EXPECT_FALSE(ComposePreview(nullptr, nullptr, CPointI(), pObject.get(), CPointI()));
}

TEST(BackgroundComposite, TheObjectGoesOverTheShadowByPorterDuff)
{
    const CPixel16 shadow(0, 0, 0, 50000);
    const struct
    {
        const char* pszWhat;
        CPixel16 object, shadow;
        bool bExact; // the result must equal the reference exactly (a boundary case)
    } rgCases[] = {
        {"object alpha 0: the shadow pixel", CPixel16(10000, 20000, 30000, 0), shadow, true},
        {"object alpha 65535: the object pixel", OBJECT, shadow, true},
        {"no shadow under it: the object pixel", CPixel16(10000, 20000, 30000, 1000), CPixel16(0, 0, 0, 0), true},
        {"half over the shadow", CPixel16(10000, 20000, 30000, 32768), shadow, false},
        {"faint over a faint shadow", CPixel16(65535, 65535, 65535, 3), CPixel16(0, 0, 0, 5), false},
        {"a coloured shadow", CPixel16(60000, 100, 5000, 40000), CPixel16(300, 40000, 2000, 20000), false},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        const CPixel16 out = ObjectOverShadow(c.object, c.shadow);
        if (c.bExact)
        {
            EXPECT_EQ(c.object.a == 0 ? c.shadow : c.object, out);
            continue;
        }
        double rgColour[3], dAlpha;
        OverReference(c.object, c.shadow, rgColour, &dAlpha);
        // Both rounded to the nearest level: at most half a level from the reference.
        EXPECT_NEAR(dAlpha, out.a, 0.5);
        EXPECT_NEAR(rgColour[0], out.b, 0.5);
        EXPECT_NEAR(rgColour[1], out.g, 0.5);
        EXPECT_NEAR(rgColour[2], out.r, 0.5);
    }
}

TEST(BackgroundComposite, TheLayerSpansTheUnionWithTransparentBlackOutsideEachImage)
{
    auto pShadow = TestImages::Flat16(3, 2, CPixel16(0, 0, 0, 40000));
    auto pObject = TestImages::Flat16(2, 2, OBJECT);
    pObject->GetBuffer(0, 0)->a = 0;
    CHalvicImage16 layer;
    // Shadow at (-1, 5), object at (1, 4): union (-1, 4, 4, 3).
    ASSERT_TRUE(ComposeObjectOverShadow(&layer, CRectI(-1, 4, 4, 3), pShadow.get(), CPointI(-1, 5), pObject.get(),
                                        CPointI(1, 4)));
    ASSERT_EQ(4u, layer.m_nWidth);
    ASSERT_EQ(3u, layer.m_nHeight);
    const CPixel16 none(0, 0, 0, 0), dark(0, 0, 0, 40000);
    const CPixel16 rgExpected[3][4] = {
        {none, none, none, OBJECT},  // row 4: the object's top row; its alpha-0 pixel over no shadow stays clear
        {dark, dark, OBJECT, OBJECT}, // row 5: the shadow, and the opaque object over it
        {dark, dark, dark, none},     // row 6: the shadow alone
    };
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(rgExpected[y][x], layer.GetPixel(x, y)) << x << "," << y;
    // Without a shadow, the object alone; bad arguments leave the layer as it was.
    ASSERT_TRUE(ComposeObjectOverShadow(&layer, CRectI(1, 4, 2, 2), nullptr, CPointI(), pObject.get(), CPointI(1, 4)));
    EXPECT_EQ(OBJECT, layer.GetPixel(1, 1));
    EXPECT_FALSE(ComposeObjectOverShadow(&layer, CRectI(0, 0, 0, 3), nullptr, CPointI(), pObject.get(), CPointI()));
    EXPECT_FALSE(ComposeObjectOverShadow(&layer, CRectI(0, 0, 3, 3), pShadow.get(), CPointI(), nullptr, CPointI()));
    EXPECT_EQ(2u, layer.m_nWidth);
}

TEST(BackgroundComposite, TheLayerFlattenedOverTheBackgroundShowsThePreview)
{
    // Noisy object and shadow alphas over an opaque noisy background; the shadow overlaps the object and reaches
    // past it. Flattening the layer over the background in exact arithmetic must give the preview within one level
    // (each side truncates or rounds once per step).
    const int W = 64, H = 48;
    auto pBack = TestImages::Noise16(W, H, /*nSeed=*/11);
    auto pObject = TestImages::Noise16(30, 20, /*nSeed=*/12, /*bNoisyAlpha=*/true);
    auto pShadow = TestImages::Noise16(34, 24, /*nSeed=*/13, /*bNoisyAlpha=*/true);
    for (uint32_t i = 0; i < pShadow->m_nTotalPixel; i++)
        pShadow->m_pBits[i] = CPixel16(0, 0, 0, pShadow->m_pBits[i].a);
    const CPointI ptObject(17, 14), ptShadow(9, 18);
    CHalvicImage16 preview;
    ASSERT_TRUE(preview.DuplicateFrom(pBack.get()));
    ASSERT_TRUE(ComposePreview(&preview, pShadow.get(), ptShadow, pObject.get(), ptObject));
    const CRectI rcUnion(9, 14, 38, 28);
    CHalvicImage16 layer;
    ASSERT_TRUE(ComposeObjectOverShadow(&layer, rcUnion, pShadow.get(), ptShadow, pObject.get(), ptObject));
    int nMax = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            const CPixel16 bg = pBack->GetPixel(x, y);
            const CPixel16 top = layer.GetPixelWithNull(x - rcUnion.x, y - rcUnion.y);
            const double a = top.a / 65535.0;
            const double flat[3] = {top.b * a + bg.b * (1 - a), top.g * a + bg.g * (1 - a), top.r * a + bg.r * (1 - a)};
            const CPixel16 p = preview.GetPixel(x, y);
            const uint16_t got[3] = {p.b, p.g, p.r};
            for (int k = 0; k < 3; k++)
                nMax = std::max(nMax, int(std::ceil(std::fabs(flat[k] - got[k]))));
        }
    // The preview truncates twice and the layer rounds twice: at most 2 levels apart.
    EXPECT_LE(nMax, 2);
}

TEST(BackgroundComposite, ALargePictureInStripsEqualsThePlainRule)
{
    // About a million pixels, so the rows are cut into strips.
    const int W = 1280, H = 800;
    auto pBack = TestImages::Noise16(W, H, /*nSeed=*/21);
    auto pObject = TestImages::Noise16(1000, 700, /*nSeed=*/22, /*bNoisyAlpha=*/true);
    auto pShadow = TestImages::Noise16(1100, 760, /*nSeed=*/23, /*bNoisyAlpha=*/true);
    const CPointI ptObject(140, 50), ptShadow(100, 30);
    CHalvicImage16 out;
    ASSERT_TRUE(out.DuplicateFrom(pBack.get()));
    ASSERT_TRUE(ComposePreview(&out, pShadow.get(), ptShadow, pObject.get(), ptObject));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            const bool bShadow = x >= ptShadow.x && x < ptShadow.x + 1100 && y >= ptShadow.y && y < ptShadow.y + 760;
            const bool bObject = x >= ptObject.x && x < ptObject.x + 1000 && y >= ptObject.y && y < ptObject.y + 700;
            const CPixel16 s = bShadow ? pShadow->GetPixel(x - ptShadow.x, y - ptShadow.y) : CPixel16();
            const CPixel16 o = bObject ? pObject->GetPixel(x - ptObject.x, y - ptObject.y) : CPixel16();
            ASSERT_EQ(PreviewPixel(pBack->GetPixel(x, y), bShadow ? &s : nullptr, bObject ? &o : nullptr),
                      out.GetPixel(x, y))
                << x << "," << y;
        }
}
