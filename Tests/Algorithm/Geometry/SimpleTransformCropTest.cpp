// Rectangular crops: images and channels cut to the source block, the document crop (whole canvas, kept and removed
// layers and saved masks, offsets, the selection, the current layer) and bad rectangles leaving everything untouched.
#include "Src/Algorithm/Geometry/SimpleTransform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Tests/Algorithm/Geometry/GeometryTestDocs.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"

using namespace GeometryTestDocs;

namespace
{
// The block of src at (x0, y0), w x h, copied pixel by pixel.
std::unique_ptr<CHalvicImage16> Block(const CHalvicImage16& src, int x0, int y0, int w, int h)
{
    auto out = std::make_unique<CHalvicImage16>();
    // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal gtest assertion returns without a value
    // and cannot stand in a function that returns one.
    EXPECT_TRUE(out->Create(uint32_t(w), uint32_t(h)));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            *out->GetBuffer(x, y) = src.GetPixel(x0 + x, y0 + y);
    return out;
}

// Crop cuts its argument in place, so each case works on a new duplicate and compares it with a
// block copied out of the untouched source by Block, which does not go through Crop.
TEST(SimpleTransform, CropOfAnImageOrChannelKeepsTheBlock)
{
    auto src = TestImages::Noise16(20, 15, 1, /*bNoisyAlpha=*/true);
    const struct
    {
        const char* szName;
        CRectI rc;
    } rgCases[] = {
        {"inner block", CRectI(3, 4, 9, 6)},
        {"given backwards", CRectI(12, 10, -9, -6)},
        {"whole image", CRectI(0, 0, 20, 15)},
        {"last pixel", CRectI(19, 14, 1, 1)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        // Crop gets the rectangle as written, while the reference needs a forward one. The
        // backwards case (12, 10, -9, -6) normalizes to x = 12 - 9 = 3, y = 10 - 6 = 4, 9 x 6, the
        // same block as the first case.
        CRectI rcForward = c.rc;
        NormalizeRect(rcForward);
        CHalvicImage16 img;
        ASSERT_TRUE(img.DuplicateFrom(src.get()));
        ASSERT_TRUE(CSimpleTransform().Crop(&img, c.rc));
        EXPECT_TRUE(TestImages::ImagesNear(
            img, *Block(*src, rcForward.x, rcForward.y, rcForward.width, rcForward.height), 0));
    }
    auto ch = TestChannels::Noise8(20, 15, 2);
    CChannel8 cut;
    ASSERT_TRUE(cut.DuplicateFrom(ch.get()));
    // Inclusive corners count both end pixels: 8 - 5 + 1 = 4 columns and 13 - 2 + 1 = 12 rows. The
    // cut's last sample (3, 11) is therefore the source's (8, 13).
    ASSERT_TRUE(CSimpleTransform().Crop(&cut, RectFromInclusiveCorners(CPointI(5, 2), CPointI(8, 13))));
    ASSERT_EQ(cut.m_nWidth, 4u);
    ASSERT_EQ(cut.m_nHeight, 12u);
    EXPECT_EQ(cut.Get(0, 0), ch->Get(5, 2));
    EXPECT_EQ(cut.Get(3, 11), ch->Get(8, 13));
}

TEST(SimpleTransform, CropOfAnImageOrChannelRefusesBadRectanglesUnchanged)
{
    auto src = TestImages::Noise16(20, 15, 1);
    auto ch = TestChannels::Noise8(20, 15, 2);
    // The edge cases miss by a single pixel: 16 + 5 = 21 against a width of 20, 11 + 5 = 16
    // against a height of 15. In the last one 10 + 0x7FFFFFFF does not fit an int, so a bounds
    // check that adds x and width as ints could wrap to a negative edge and let the rectangle
    // through.
    const struct
    {
        const char* szName;
        CRectI rc;
    } rgCases[] = {
        {"width 0", CRectI(2, 2, 0, 5)},
        {"height 0", CRectI(2, 2, 5, 0)},
        {"left of the image", CRectI(-1, 0, 5, 5)},
        {"above the image", CRectI(0, -1, 5, 5)},
        {"past the right edge", CRectI(16, 0, 5, 5)},
        {"past the bottom edge", CRectI(0, 11, 5, 5)},
        {"edge beyond the int range", CRectI(10, 0, 0x7FFFFFFF, 5)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        CHalvicImage16 img;
        CChannel8 plane;
        ASSERT_TRUE(img.DuplicateFrom(src.get()));
        ASSERT_TRUE(plane.DuplicateFrom(ch.get()));
        EXPECT_FALSE(CSimpleTransform().Crop(&img, c.rc));
        EXPECT_FALSE(CSimpleTransform().Crop(&plane, c.rc));
        EXPECT_TRUE(TestImages::ImagesNear(img, *src, 0));
        EXPECT_TRUE(TestChannels::ChannelsNear(plane, *ch, 0));
    }
    // An image without pixels is refused even for a 1 x 1 rectangle at the origin.
    CHalvicImage16 empty;
    EXPECT_FALSE(CSimpleTransform().Crop(&empty, CRectI(0, 0, 1, 1)));
    // The casts choose the overload; a bare nullptr would fit the image, channel and document
    // forms alike and not compile.
    EXPECT_FALSE(CSimpleTransform().Crop(static_cast<CHalvicImage16*>(nullptr), CRectI(0, 0, 1, 1)));
    EXPECT_FALSE(CSimpleTransform().Crop(static_cast<CChannel8*>(nullptr), CRectI(0, 0, 1, 1)));
}

// A crop equal to the canvas succeeds without cutting anything. The ordinary path would trim the
// layer to its 3 x 3 overlap and drop the mask, whose overlap is one column wide, so both are
// placed here to show that neither happens.
TEST(SimpleTransform, CropOfTheWholeCanvasChangesNothing)
{
    auto pDoc = NewDocument(30, 20);
    AddLayer(*pDoc, 5, 5, CPointI(-2, 17), 2); // overlaps the canvas by 3 x 3
    AddSelection(*pDoc, 3);
    AddMask(*pDoc, 4, 4, CPointI(29, 0), 4);   // overlaps by one column
    const DOC_SNAPSHOT before(*pDoc);
    // The crop tool's box from the first to the last pixel.
    ASSERT_TRUE(CSimpleTransform().Crop(pDoc.get(), RectFromInclusiveCorners(CPointI(0, 0), CPointI(29, 19))));
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*pDoc), before));
}

// A layer or mask survives when at least two rows and two columns of it lie inside the crop. A
// kept one is cut to the overlap, and its offset is then counted from the crop's corner.
TEST(SimpleTransform, CropKeepsLayersAndMasksOverlappingByTwoRowsAndColumns)
{
    // Crop (10, 10) .. (29, 24) inclusive: 20 x 15.
    const CRectI rc = RectFromInclusiveCorners(CPointI(10, 10), CPointI(29, 24));
    // Worked case, "two rows inside the top edge": the plane covers rows 7 to 11 and the crop
    // starts at row 10, so rows 10 and 11 stay. They begin at the plane's own row 10 - 7 = 3, and
    // the new offset is (12 - 10, 0) = (2, 0).
    const struct
    {
        const char* szName;
        CPointI ptAt;
        int w, h;
        bool bKept;
        CPointI ptNew;  // offset after the crop when kept
        CPointI ptFrom; // the layer pixel that becomes the kept image's (0, 0)
        int nNewW, nNewH;
    } rgCases[] = {
        {"one row inside the top edge", CPointI(12, 8), 6, 3, false, {}, {}, 0, 0},
        {"two rows inside the top edge", CPointI(12, 7), 6, 5, true, CPointI(2, 0), CPointI(0, 3), 6, 2},
        {"one column at the right edge", CPointI(29, 12), 4, 4, false, {}, {}, 0, 0},
        {"two columns at the right edge", CPointI(28, 12), 4, 4, true, CPointI(18, 2), CPointI(0, 0), 2, 4},
        {"partly left of the crop", CPointI(4, 15), 10, 3, true, CPointI(0, 5), CPointI(6, 0), 4, 3},
        {"wholly outside", CPointI(0, 0), 5, 5, false, {}, {}, 0, 0},
        {"covering the crop", CPointI(5, 5), 40, 30, true, CPointI(0, 0), CPointI(5, 5), 20, 15},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto pDoc = NewDocument(40, 30);
        // The layer and the mask get the same rectangle, so one row of the table gives the
        // expected result for both.
        COVLayer* pLayer = AddLayer(*pDoc, c.w, c.h, c.ptAt, 7);
        const std::shared_ptr<COVLayer> pHeldLayer = pDoc->m_rgpLayers[1]; // a holder outside the document
        SEL_MASK* pMask = AddMask(*pDoc, c.w, c.h, c.ptAt, 8);
        // Holding a reference keeps pMask valid whether or not the document drops the mask.
        const std::shared_ptr<SEL_MASK> pHeldMask = pDoc->m_rgpMasks[0];
        CHalvicImage16 layerBefore;
        CChannel8 maskBefore;
        ASSERT_TRUE(layerBefore.DuplicateFrom(&pLayer->m_Bmp));
        ASSERT_TRUE(maskBefore.DuplicateFrom(&pMask->m_chMask));
        ASSERT_TRUE(CSimpleTransform().Crop(pDoc.get(), rc));
        EXPECT_EQ(pDoc->m_sizeCavas, CSizeI(20, 15));
        // The background fills the canvas and so overlaps the crop fully; it is the one layer left
        // when the added one is removed.
        ASSERT_EQ(pDoc->GetLayerCount(), c.bKept ? 2 : 1);
        ASSERT_EQ(pDoc->m_rgpMasks.size(), c.bKept ? 1u : 0u);
        if (!c.bKept)
        {
            // The outside holder keeps the layer object alive after its removal, which is why its
            // pixel pointer can still be read here.
            EXPECT_EQ(pHeldLayer->m_Bmp.m_pBits, nullptr) << "a removed layer gives up its pixels";
            continue;
        }
        // A kept layer is cut inside the same object, so pointers to it taken before the crop stay
        // good.
        EXPECT_EQ(pDoc->m_rgpLayers[1].get(), pLayer);
        EXPECT_EQ(pLayer->m_ptOffset, c.ptNew);
        EXPECT_TRUE(TestImages::ImagesNear(pLayer->m_Bmp,
                                           *Block(layerBefore, c.ptFrom.x, c.ptFrom.y, c.nNewW, c.nNewH), 0));
        EXPECT_EQ(pMask->m_ptOffset, c.ptNew);
        // The sizes are asserted first because the corner reads below rely on them. The two
        // opposite corners then check both where the cut starts and where it ends.
        ASSERT_EQ(int(pMask->m_chMask.m_nWidth), c.nNewW);
        ASSERT_EQ(int(pMask->m_chMask.m_nHeight), c.nNewH);
        EXPECT_EQ(pMask->m_chMask.Get(0, 0), maskBefore.Get(c.ptFrom.x, c.ptFrom.y));
        EXPECT_EQ(pMask->m_chMask.Get(c.nNewW - 1, c.nNewH - 1),
                  maskBefore.Get(c.ptFrom.x + c.nNewW - 1, c.ptFrom.y + c.nNewH - 1));
    }
}

TEST(SimpleTransform, CropCutsTheBackgroundAndSelection)
{
    auto pDoc = NewDocument(40, 30);
    AddSelection(*pDoc, 3);
    CHalvicImage16 background;
    CChannel8 selection;
    ASSERT_TRUE(background.DuplicateFrom(&pDoc->m_rgpLayers[0]->m_Bmp));
    ASSERT_TRUE(selection.DuplicateFrom(&pDoc->m_chSelection));
    ASSERT_TRUE(CSimpleTransform().Crop(pDoc.get(), CRectI(7, 3, 25, 21)));
    EXPECT_EQ(pDoc->m_sizeCavas, CSizeI(25, 21));
    EXPECT_EQ(pDoc->m_rgpLayers[0]->m_ptOffset, CPointI(0, 0));
    EXPECT_TRUE(TestImages::ImagesNear(pDoc->m_rgpLayers[0]->m_Bmp, *Block(background, 7, 3, 25, 21), 0));
    ASSERT_EQ(pDoc->m_chSelection.m_nWidth, 25u);
    ASSERT_EQ(pDoc->m_chSelection.m_nHeight, 21u);
    // The steps land on the last row and column too (20 = 5 * 4, 24 = 8 * 3), so both far edges of
    // the cut are sampled.
    for (int y = 0; y < 21; y += 4)
        for (int x = 0; x < 25; x += 3)
            ASSERT_EQ(pDoc->m_chSelection.Get(x, y), selection.Get(x + 7, y + 3)) << x << "," << y;
    // Cropping leaves the document's changed flag clear.
    EXPECT_EQ(pDoc->m_bChanged, 0);
}

TEST(SimpleTransform, CropFreesASelectionMarkedOnlyOutside)
{
    auto pDoc = NewDocument(40, 30);
    ASSERT_TRUE(pDoc->m_chSelection.Create(40, 30));
    // Clears the whole buffer, so that the three samples set below are the nonzero ones whatever
    // Create left in it.
    std::fill(pDoc->m_chSelection.m_pBits, pDoc->m_chSelection.m_pBits + pDoc->m_chSelection.m_nbyteSize, 0);
    pDoc->m_chSelection.Set(2, 2, 255);  // outside the crop
    pDoc->m_chSelection.Set(39, 29, 1);  // outside the crop
    // The crop covers columns 10 to 29 and rows 10 to 19, so this is the first sample diagonally
    // beyond its corner; a cut reaching one column and one row too far would pick it up.
    pDoc->m_chSelection.Set(30, 20, 40); // just past its right and bottom edges
    ASSERT_TRUE(CSimpleTransform().Crop(pDoc.get(), CRectI(10, 10, 20, 10)));
    // A selection with nothing marked after the cut is dropped, so callers see no selection at all
    // rather than one that selects nothing.
    EXPECT_EQ(pDoc->GetCurSelection(), nullptr);
}

// The current layer is an index, so it must be moved down by the number of removed layers below
// it. With current layer 4, layers 1 and 3 go and the index becomes 4 - 2 = 2.
TEST(SimpleTransform, CurrentLayerStaysValidWhenLayersAreRemoved)
{
    // Layers 1 and 3 lie outside the crop (10, 10, 20, 10); 0, 2 and 4 are kept.
    const struct
    {
        int nCurrent;
        int nWant;
        const char* szWhy;
    } rgCases[] = {
        {0, 0, "the background stays current"},
        {2, 1, "a kept layer above a removed one moves down with it"},
        {4, 2, "the top layer stays current"},
        {1, 1, "a removed current layer hands over to the next kept layer above it"},
        {3, 1, "and to the top kept layer when none is above"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szWhy);
        auto pDoc = NewDocument(40, 30);
        AddLayer(*pDoc, 5, 5, CPointI(0, 0), 2);
        AddLayer(*pDoc, 8, 8, CPointI(12, 12), 3);
        AddLayer(*pDoc, 5, 5, CPointI(35, 25), 4);
        AddLayer(*pDoc, 40, 30, CPointI(0, 0), 5);
        if (c.nCurrent == 3)
            pDoc->m_rgpLayers.pop_back(); // layer 3 is then the top one
        pDoc->m_nCurLayer = c.nCurrent;
        // Taken before the crop, since the indices shift during it. A removed current layer has no
        // object to follow, so those two cases check the index alone.
        const COVLayer* pWantLayer = c.nCurrent == 1 || c.nCurrent == 3 ? nullptr : pDoc->m_rgpLayers[c.nCurrent].get();
        ASSERT_TRUE(CSimpleTransform().Crop(pDoc.get(), CRectI(10, 10, 20, 10)));
        EXPECT_EQ(pDoc->m_nCurLayer, c.nWant);
        ASSERT_LT(pDoc->m_nCurLayer, pDoc->GetLayerCount());
        if (pWantLayer != nullptr)
        {
            // The index by itself could match while naming another layer, so the object is
            // compared as well.
            EXPECT_EQ(pDoc->GetCurLayer().get(), pWantLayer);
        }
    }
}

// A refusal must be decided before the first plane is cut, as the document has to match its
// snapshot afterwards. A one-column or one-row crop lies inside the canvas, yet it is refused:
// even the background then falls short of the two-row, two-column minimum and no layer would
// remain. The plain image form does accept a single pixel.
TEST(SimpleTransform, DocumentCropRefusesBadRectanglesWithTheDocumentUntouched)
{
    // The backwards case starts at 5 and runs 6 to the left, so its normalized left edge is -1,
    // one column off the canvas.
    const struct
    {
        const char* szName;
        CRectI rc;
    } rgCases[] = {
        {"width 0", CRectI(5, 5, 0, 10)},
        {"height 0", CRectI(5, 5, 10, 0)},
        {"one column: every layer removed", RectFromInclusiveCorners(CPointI(5, 0), CPointI(5, 29))},
        {"one row: every layer removed", RectFromInclusiveCorners(CPointI(0, 7), CPointI(39, 7))},
        {"left of the canvas", CRectI(-1, 0, 10, 10)},
        {"above the canvas", CRectI(0, -3, 10, 10)},
        {"past the right edge", CRectI(31, 0, 10, 10)},
        {"past the bottom edge", CRectI(0, 21, 10, 10)},
        {"backwards and past the left edge", CRectI(5, 5, -6, 3)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto pDoc = NewDocument(40, 30);
        AddLayer(*pDoc, 10, 10, CPointI(3, 3), 2);
        AddSelection(*pDoc, 3);
        AddMask(*pDoc, 6, 6, CPointI(1, 1), 4);
        pDoc->m_nCurLayer = 1;
        const DOC_SNAPSHOT before(*pDoc);
        EXPECT_FALSE(CSimpleTransform().Crop(pDoc.get(), c.rc));
        EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*pDoc), before));
    }
    EXPECT_FALSE(CSimpleTransform().Crop(static_cast<COVDoc*>(nullptr), CRectI(0, 0, 5, 5)));
}
} // namespace
