// The canvas-size change (larger, smaller, with a given bottom image, the same size) and the base-layer change
// (a larger and a smaller picture centred), with bad input leaving the document untouched.
#include "Src/Algorithm/Geometry/SimpleTransform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Tests/Algorithm/Geometry/GeometryTestDocs.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/TestImages.h"

using namespace GeometryTestDocs;

namespace
{
// Four different channel values and an alpha that is not opaque, so swapped channels or a forced
// alpha would show in the comparison.
const CPixel16 FILL(1000, 2000, 3000, 4000);

// A 100 x 80 document: a second layer at (5, 5), a selection, a saved mask at (-3, 7); changed flag clear.
std::unique_ptr<COVDoc> Document100x80()
{
    auto pDoc = NewDocument(100, 80);
    AddLayer(*pDoc, 20, 10, CPointI(5, 5), 2);
    AddSelection(*pDoc, 3);
    AddMask(*pDoc, 12, 9, CPointI(-3, 7), 4);
    // Cleared after the helpers have run, so a 1 seen later was set by the operation under test.
    pDoc->m_bChanged = 0;
    return pDoc;
}

// The old canvas placed at ptAt on a canvas of size: every new pixel against the old one it should hold or the fill,
// and every selection byte against the old one or 0.
void ExpectPlaced(const COVDoc& doc, const CHalvicImage16& oldBottom, const CChannel8& oldSelection, CPointI ptAt,
                  CSizeI size)
{
    // The size checks come first because the loops below read the new picture and selection over
    // the whole of size. An ASSERT here leaves this helper, not the calling test.
    const CHalvicImage16& bottom = doc.m_rgpLayers[0]->m_Bmp;
    ASSERT_EQ(int(bottom.m_nWidth), size.width);
    ASSERT_EQ(int(bottom.m_nHeight), size.height);
    ASSERT_EQ(int(doc.m_chSelection.m_nWidth), size.width);
    ASSERT_EQ(int(doc.m_chSelection.m_nHeight), size.height);
    for (int y = 0; y < size.height; y++)
        for (int x = 0; x < size.width; x++)
        {
            // Goes back from the new canvas to the old one. With ptAt (20, 10) the new pixel (20,
            // 10) reads the old (0, 0); with (-10, -5) the new (0, 0) reads the old (10, 5).
            const int sx = x - ptAt.x, sy = y - ptAt.y;
            // The unsigned sizes are cast to int so that a negative sx or sy is compared as
            // negative. The same test guards both GetPixel and Get, which relies on the old
            // selection being as large as the old bottom picture.
            const bool bInside = sx >= 0 && sy >= 0 && sx < int(oldBottom.m_nWidth) && sy < int(oldBottom.m_nHeight);
            ASSERT_EQ(bottom.GetPixel(x, y), bInside ? oldBottom.GetPixel(sx, sy) : FILL) << x << "," << y;
            ASSERT_EQ(doc.m_chSelection.Get(x, y), bInside ? oldSelection.Get(sx, sy) : 0) << x << "," << y;
        }
}

TEST(CanvasSize, TheOldPictureLandsAtTheOffsetWithTheFillAround)
{
    // The first case leaves 20 columns of fill on either side and 10 rows above and below. The
    // second adds 30 columns at the right. The third shows the old columns 10 to 69 and rows 5 to
    // 54, which lie fully inside 100 x 80, so it has no fill at all.
    const struct
    {
        const char* szName;
        CSizeI size;
        CPointI ptAt;
    } rgCases[] = {
        {"100 x 80 to 140 x 100 at (20, 10)", CSizeI(140, 100), CPointI(20, 10)},
        {"wider only, at the left edge", CSizeI(130, 80), CPointI(0, 0)},
        {"smaller, moved up and left", CSizeI(60, 50), CPointI(-10, -5)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto pDoc = Document100x80();
        // Copies of the pixels, because CavasSize changes the document in place and the old
        // contents are gone afterwards.
        CHalvicImage16 oldBottom;
        CChannel8 oldSelection;
        ASSERT_TRUE(oldBottom.DuplicateFrom(&pDoc->m_rgpLayers[0]->m_Bmp));
        ASSERT_TRUE(oldSelection.DuplicateFrom(&pDoc->m_chSelection));
        // Kept for its address alone: the bottom layer must keep its image object and receive new
        // contents, so pointers held elsewhere stay valid.
        const CHalvicImage16* pBottomObject = &pDoc->m_rgpLayers[0]->m_Bmp;
        ASSERT_TRUE(CSimpleTransform().CavasSize(pDoc.get(), c.size, c.ptAt, FILL, nullptr));
        EXPECT_EQ(pDoc->m_sizeCavas, c.size);
        EXPECT_EQ(pDoc->m_bChanged, 1);
        EXPECT_EQ(&pDoc->m_rgpLayers[0]->m_Bmp, pBottomObject);
        // The bottom layer stays at the origin since its pixels were moved instead. The other
        // layer and the mask keep their pixels and have their offsets shifted: for (20, 10) the
        // layer goes from (5, 5) to (25, 15) and the mask from (-3, 7) to (17, 17).
        EXPECT_EQ(pDoc->m_rgpLayers[0]->m_ptOffset, CPointI(0, 0));
        EXPECT_EQ(pDoc->m_rgpLayers[1]->m_ptOffset, CPointI(5 + c.ptAt.x, 5 + c.ptAt.y));
        EXPECT_EQ(pDoc->m_rgpMasks[0]->m_ptOffset, CPointI(-3 + c.ptAt.x, 7 + c.ptAt.y));
        ExpectPlaced(*pDoc, oldBottom, oldSelection, c.ptAt, c.size);
    }
}

TEST(CanvasSize, TheCurrentSizeWithoutAnImageChangesNothing)
{
    auto pDoc = Document100x80();
    const DOC_SNAPSHOT before(*pDoc);
    // The offset (7, 7) is ignored here. The call succeeds without moving a layer, mask or
    // selection, so a caller cannot use it to shift the contents of a canvas that keeps its size.
    EXPECT_TRUE(CSimpleTransform().CavasSize(pDoc.get(), CSizeI(100, 80), CPointI(7, 7), FILL, nullptr));
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*pDoc), before)); // the changed flag included
}

TEST(CanvasSize, AGivenImageBecomesTheBottomLayer)
{
    auto pDoc = Document100x80();
    auto picture = TestImages::Noise16(120, 90, 9, /*bNoisyAlpha=*/true);
    // The offset still applies to what lies above the given picture: the second layer goes from
    // (5, 5) to (15, 10), while the picture itself is taken pixel for pixel, its alpha included.
    ASSERT_TRUE(CSimpleTransform().CavasSize(pDoc.get(), CSizeI(120, 90), CPointI(10, 5), FILL, picture.get()));
    EXPECT_TRUE(TestImages::ImagesNear(pDoc->m_rgpLayers[0]->m_Bmp, *picture, 0));
    EXPECT_EQ(pDoc->m_rgpLayers[1]->m_ptOffset, CPointI(15, 10));
    EXPECT_EQ(pDoc->m_sizeCavas, CSizeI(120, 90));
    // Even at the current size, a given image replaces the bottom layer.
    auto same = TestImages::Noise16(120, 90, 10);
    ASSERT_TRUE(CSimpleTransform().CavasSize(pDoc.get(), CSizeI(120, 90), CPointI(0, 0), FILL, same.get()));
    EXPECT_TRUE(TestImages::ImagesNear(pDoc->m_rgpLayers[0]->m_Bmp, *same, 0));
}

TEST(CanvasSize, BadInputFailsWithTheDocumentUntouched)
{
    auto picture = TestImages::Noise16(120, 90, 9);
    const struct
    {
        const char* szName;
        CSizeI size;
        CPointI ptAt;
        const CHalvicImage16* pImage;
    } rgCases[] = {
        {"width 0", CSizeI(0, 90), CPointI(0, 0), nullptr},
        {"negative height", CSizeI(120, -1), CPointI(0, 0), nullptr},
        {"image of another size", CSizeI(121, 90), CPointI(0, 0), picture.get()},
        {"offset past the int range", CSizeI(120, 90), CPointI(std::numeric_limits<int>::max(), 0), nullptr},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto pDoc = Document100x80();
        const DOC_SNAPSHOT before(*pDoc);
        EXPECT_FALSE(CSimpleTransform().CavasSize(pDoc.get(), c.size, c.ptAt, FILL, c.pImage));
        EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*pDoc), before));
    }
    EXPECT_FALSE(CSimpleTransform().CavasSize(nullptr, CSizeI(10, 10), CPointI(0, 0), FILL, nullptr));
    COVDoc empty;
    EXPECT_FALSE(CSimpleTransform().CavasSize(&empty, CSizeI(10, 10), CPointI(0, 0), FILL, nullptr));
}

TEST(ChangeBaseLayer, APictureBecomesTheCanvasWithTheOldOneCentredOnIt)
{
    const struct
    {
        const char* szName;
        int w, h;
        // Division of ints cuts toward zero: (41 - 80) / 2 is -19 and (99 - 100) / 2 is 0. A shift
        // or a floor would give -20 and -1, and the contents would land a pixel off.
        CPointI ptMove; // ((w - 100) / 2, (h - 80) / 2), rounded toward zero
    } rgCases[] = {
        {"141 x 81 over 100 x 80", 141, 81, CPointI(20, 0)},
        {"smaller: 60 x 41", 60, 41, CPointI(-20, -19)},
        {"one narrower, one taller: 99 x 83", 99, 83, CPointI(0, 1)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto pDoc = Document100x80();
        // Just the selection is copied; the old bottom picture is replaced, so nothing of it is
        // compared later.
        CChannel8 oldSelection;
        ASSERT_TRUE(oldSelection.DuplicateFrom(&pDoc->m_chSelection));
        auto picture = TestImages::Noise16(uint32_t(c.w), uint32_t(c.h), 11);
        ASSERT_TRUE(CSimpleTransform().ChangeBaseLayer(pDoc.get(), picture.get()));
        EXPECT_EQ(pDoc->m_sizeCavas, CSizeI(c.w, c.h));
        EXPECT_TRUE(TestImages::ImagesNear(pDoc->m_rgpLayers[0]->m_Bmp, *picture, 0));
        EXPECT_EQ(pDoc->m_rgpLayers[1]->m_ptOffset, CPointI(5 + c.ptMove.x, 5 + c.ptMove.y));
        EXPECT_EQ(pDoc->m_rgpMasks[0]->m_ptOffset, CPointI(-3 + c.ptMove.x, 7 + c.ptMove.y));
        // The selection moves with the layers: cropped around the centre by a smaller picture, zeros around it
        // on a larger one.
        ASSERT_EQ(int(pDoc->m_chSelection.m_nWidth), c.w);
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++)
            {
                // For 60 x 41 the move is (-20, -19), so the new selection shows the old columns
                // 20 to 79 and rows 19 to 59. For 141 x 81 the old columns start at x = 20 and end
                // at 119, with zeros on both sides.
                const int sx = x - c.ptMove.x, sy = y - c.ptMove.y;
                const bool bInside = sx >= 0 && sy >= 0 && sx < 100 && sy < 80;
                ASSERT_EQ(pDoc->m_chSelection.Get(x, y), bInside ? oldSelection.Get(sx, sy) : 0) << x << "," << y;
            }
    }
}

TEST(ChangeBaseLayer, ANullDocumentOrPictureFails)
{
    auto picture = TestImages::Noise16(50, 40, 1);
    EXPECT_FALSE(CSimpleTransform().ChangeBaseLayer(nullptr, picture.get()));
    auto pDoc = Document100x80();
    // One snapshot serves both calls below, since neither may change the document.
    const DOC_SNAPSHOT before(*pDoc);
    // An image without pixels has to be refused like a null pointer, or the canvas would end up
    // with no size.
    CHalvicImage16 empty;
    EXPECT_FALSE(CSimpleTransform().ChangeBaseLayer(pDoc.get(), nullptr));
    EXPECT_FALSE(CSimpleTransform().ChangeBaseLayer(pDoc.get(), &empty));
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*pDoc), before));
}
} // namespace
