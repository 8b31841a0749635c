// Layered document: adding, current layer, deleting, compositing, merging, cropping and copying.
#include <gtest/gtest.h>

#include <algorithm>

#include "Lib/ImageCore/Document/LayerFactory.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/TextLayer.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ThreadStripRunner.h"

namespace
{
const CPixel16 GREY(30000, 30000, 30000);

// A document with a 4x4 background and nExtra floating layers of 2x2 on top.
void FillDoc(COVDoc& doc, int nExtra)
{
    auto bg = TestImages::Flat16(4, 4, GREY);
    // AddImageLayer returns the new layer's index plus one, so the first layer gives 1. A failed
    // ASSERT in this void helper returns only from the helper; the calling test carries on with a
    // partly filled document.
    ASSERT_EQ(doc.AddImageLayer(bg.get(), L"bg", -1), 1);
    for (int i = 0; i < nExtra; ++i)
    {
        auto img = TestImages::Flat16(2, 2, CPixel16(uint16_t(1000 * (i + 1)), 0, 0));
        ASSERT_EQ(doc.AddImageLayer(img.get(), L"layer", -1), i + 2);
    }
}
} // namespace

TEST(OVDoc, NewDocumentIsEmpty)
{
    COVDoc doc;
    EXPECT_EQ(doc.GetLayerCount(), 0);
    // With no layers the current index is -1, and both GetCurLayer and GetCurImage answer null
    // instead of indexing the empty list.
    EXPECT_EQ(doc.m_nCurLayer, -1);
    EXPECT_EQ(doc.m_bChanged, 0);
    EXPECT_EQ(doc.GetCurLayer(), nullptr);
    EXPECT_EQ(doc.GetCurImage(), nullptr);
    EXPECT_EQ(doc.GetCurSelection(), nullptr);
}

TEST(OVDoc, FirstLayerBecomesTheBackground)
{
    COVDoc doc;
    // A path is planted first so that its clearing shows: adding the first layer starts a new
    // picture, which takes its canvas size from the image and drops the old path.
    wcscpy(doc.m_szPath, L"/photos/a.jpg");
    auto img = TestImages::Flat16(7, 5, GREY);
    EXPECT_EQ(doc.AddImageLayer(img.get(), L"Background", -1), 1);
    auto pLayer = doc.GetLayer(0);
    ASSERT_TRUE(pLayer);
    EXPECT_EQ(pLayer->m_bFloating, 0);
    EXPECT_EQ(pLayer->m_ptOffset, CPointI(0, 0));
    EXPECT_EQ(doc.m_sizeCavas, CSizeI(7, 5));
    EXPECT_EQ(doc.m_szPath[0], 0);
    EXPECT_EQ(doc.m_nCurLayer, 0);
    EXPECT_STREQ(pLayer->m_szName, L"Background");
}

TEST(OVDoc, LaterLayersAreCentredAndCurrent)
{
    struct Case
    {
        uint32_t nSide;
        CPointI ptOffset;
    };
    // The offset is (4 - side) / 2 rounded down, not toward zero. Side 3 gives 0.5, so 0; side 5
    // gives -0.5, so -1, where plain integer division would give 0. A layer larger than the canvas
    // keeps its size and hangs over the edges.
    const Case rgCases[] = {{3, CPointI(0, 0)}, {5, CPointI(-1, -1)}, {2, CPointI(1, 1)}, {4, CPointI(0, 0)}};
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.nSide);
        COVDoc doc;
        FillDoc(doc, 0);
        auto img = TestImages::Flat16(c.nSide, c.nSide, GREY);
        EXPECT_EQ(doc.AddImageLayer(img.get(), L"x", -1), 2);
        EXPECT_EQ(doc.GetLayer(1)->m_ptOffset, c.ptOffset);
        EXPECT_EQ(doc.GetLayer(1)->m_bFloating, 1);
        EXPECT_EQ(doc.m_nCurLayer, 1);
        EXPECT_EQ(doc.m_bChanged, 1);
    }
}

TEST(OVDoc, AddAfterAnIndexInsertsAboveIt)
{
    COVDoc doc;
    FillDoc(doc, 2);
    auto img = TestImages::Flat16(1, 1, GREY);
    // Inserting after index 0 puts the layer at index 1, and the result is that index plus one,
    // not the new layer count, which is 4. Passing -1, as elsewhere, appends on top.
    EXPECT_EQ(doc.AddImageLayer(img.get(), L"mid", 0), 2);
    EXPECT_EQ(doc.m_nCurLayer, 1);
    EXPECT_STREQ(doc.GetLayer(1)->m_szName, L"mid");
    EXPECT_EQ(doc.GetLayerCount(), 4);
}

TEST(OVDoc, SetCurLayerClamps)
{
    COVDoc doc;
    FillDoc(doc, 2);
    // With three layers the index is clamped to 0..2, so 7 becomes 2 and -3 becomes 0. An empty
    // document has no valid index, and the value stays -1.
    doc.SetCurLayer(7);
    EXPECT_EQ(doc.m_nCurLayer, 2);
    doc.SetCurLayer(-3);
    EXPECT_EQ(doc.m_nCurLayer, 0);
    COVDoc empty;
    empty.SetCurLayer(3);
    EXPECT_EQ(empty.m_nCurLayer, -1);
    EXPECT_EQ(empty.GetCurImage(), nullptr);
}

TEST(OVDoc, DeleteKeepsAValidCurrentLayer)
{
    COVDoc doc;
    FillDoc(doc, 2);
    // This shared pointer keeps the layer object alive after its removal, so the test can see that
    // DeleteLayer frees the pixels itself and does not wait for the last holder to let go.
    auto pTop = doc.GetLayer(2);
    doc.DeleteLayer(2);
    EXPECT_EQ(doc.m_nCurLayer, 1);
    EXPECT_EQ(pTop->m_Bmp.m_pBits, nullptr) << "a stale holder sees an empty layer";

    // Layer 1 is current here. Deleting the layer below moves it to index 0, so the current index
    // has to drop by one to keep naming the same layer.
    auto pCur = doc.GetLayer(1);
    doc.DeleteLayer(0);
    EXPECT_EQ(doc.GetCurLayer(), pCur);
    doc.DeleteLayer(0);
    EXPECT_EQ(doc.m_nCurLayer, -1);
    // An index outside the list is ignored, even when the document has no layers left.
    doc.DeleteLayer(5);
    EXPECT_EQ(doc.GetLayerCount(), 0);
}

TEST(OVDoc, LayerLookups)
{
    COVDoc doc;
    FillDoc(doc, 1);
    CHalvicImage16 other;
    EXPECT_EQ(doc.GetLayerIndexByImage(&other), -1);
    // The lookup goes by the address of the layer's own bitmap, not by its pixels, so a copy of
    // the image would not be found.
    EXPECT_EQ(doc.GetLayerIndexByImage(&doc.GetLayer(1)->m_Bmp), 1);
    EXPECT_TRUE(doc.IsValidLayer(doc.GetLayer(0).get()));
    EXPECT_FALSE(doc.IsValidLayer(nullptr));
    // A properly built layer still fails the check, because validity means membership in this
    // document's list. Null is accepted as input and answers false.
    COVLayer stranger;
    EXPECT_FALSE(doc.IsValidLayer(&stranger));
}

TEST(OVDoc, CompositeWeightsByAlphaAndOpacity)
{
    struct Case
    {
        const char* pszName;
        uint16_t nTop;
        uint16_t nAlpha;
        uint8_t nOpacity;
        uint16_t nExpect;
    };
    const Case rgCases[] = {
        // Weight 255 of 256: full white over black is 65279, not 65535.
        {"opaque", 65535, 65535, 255, 65279},
        {"opacity 0", 65535, 65535, 0, 0},
        {"alpha 0", 65535, 0, 255, 0},
        // w = (32768 >> 8) * 255 / 255 = 128: half of 65535, shifted.
        {"half alpha", 65535, 32768, 255, 32767},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        COVDoc doc;
        auto bg = TestImages::Flat16(2, 2, CPixel16(0, 0, 0, 65535));
        doc.AddImageLayer(bg.get(), L"bg", -1);
        auto top = TestImages::Flat16(2, 2, CPixel16(c.nTop, c.nTop, c.nTop, c.nAlpha));
        doc.AddImageLayer(top.get(), L"top", -1);
        doc.GetLayer(1)->m_nOpacity = c.nOpacity;
        // Hiding the background leaves the black fill colour as the only thing under the top
        // layer, so the expected values depend on one weight alone: (alpha >> 8) * opacity / 255.
        doc.GetLayer(0)->m_bVisible = 0;
        CHalvicImage16 flat;
        // The fill alpha 1234 matches no layer alpha in the table, so finding it in the result
        // proves that compositing changes the colour channels only.
        ASSERT_TRUE(doc.GetFlatImage(&flat, /*bVisibleOnly=*/true, CPixel16(0, 0, 0, 1234)));
        EXPECT_EQ(flat.GetPixel(1, 1).r, c.nExpect);
        EXPECT_EQ(flat.GetPixel(1, 1).a, 1234) << "the background's alpha stays";
    }
}

TEST(OVDoc, FlatImageSkipsHiddenLayersOnlyWhenAsked)
{
    COVDoc doc;
    FillDoc(doc, 0);
    doc.GetLayer(0)->m_bVisible = 0;
    CHalvicImage16 flat;
    ASSERT_TRUE(doc.GetFlatImage(&flat, true, CPixel16(5, 5, 5, 7)));
    EXPECT_EQ(flat.GetPixel(0, 0), CPixel16(5, 5, 5, 7));
    // With the flag false, the hidden background is drawn too and red moves away from the fill
    // value 5, while alpha keeps the fill's 7.
    ASSERT_TRUE(doc.GetFlatImage(&flat, false, CPixel16(5, 5, 5, 7)));
    EXPECT_NE(flat.GetPixel(0, 0).r, 5);
    EXPECT_EQ(flat.GetPixel(0, 0).a, 7);
}

// A document whose layers cross the strips of the flattening at odd places: a background, a layer hanging over
// the top-left corner, one over the bottom-right, a hidden one and one with a blend mode, all with noisy alpha.
void FillStripDoc(COVDoc& doc)
{
    auto bg = TestImages::Noise16(301, 263, 1);
    doc.AddImageLayer(bg.get(), L"bg", -1);
    // On the 301x263 canvas the first layer starts at (-40, -31) and the second ends at (370,
    // 330), so both need clipping. The background is index 0, which makes these rows layers 1 to
    // 4; the tests below address them by those numbers.
    const struct
    {
        uint32_t w, h;
        int x, y;
        int nMode;
        int nOpacity;
        bool bVisible;
    } layers[] = {{120, 97, -40, -31, 0, 255, true},
                  {150, 140, 220, 190, 0, 128, true},
                  {90, 200, 60, 10, 0, 255, false},
                  {200, 70, 30, 100, 3, 200, true}};
    uint32_t nSeed = 2;
    for (const auto& l : layers)
    {
        // Each layer gets its own fixed seed, 2 to 5. Tests that build this document twice and
        // compare the results need both copies to start with the same pixels.
        auto img = TestImages::Noise16(l.w, l.h, nSeed++, /*bNoisyAlpha=*/true);
        const int n = doc.AddImageLayer(img.get(), L"layer", -1);
        ASSERT_GT(n, 0);
        COVLayer* pLayer = doc.GetLayer(n - 1).get();
        // AddImageLayer has already centred the layer, so the wanted position must be set after
        // the call.
        pLayer->m_ptOffset = CPointI(l.x, l.y);
        pLayer->m_nBlendMode = l.nMode;
        pLayer->m_nOpacity = l.nOpacity;
        pLayer->m_bVisible = l.bVisible;
    }
}

TEST(OVDoc, FlatteningOnHelperThreadsEqualsFlatteningInline)
{
    COVDoc doc;
    FillStripDoc(doc);
    const CPixel16 pxBack(100, 200, 300, 400);
    for (const bool bVisibleOnly : {true, false})
    {
        SCOPED_TRACE(bVisibleOnly ? "visible only" : "every layer");
        CHalvicImage16 inlineFlat, threadedFlat;
        // The inline result is made before any runner exists. GetFlatImage is never handed the
        // runner, so the braces around the second call decide which run has one alive.
        ASSERT_TRUE(doc.GetFlatImage(&inlineFlat, bVisibleOnly, pxBack));
        {
            CThreadStripRunner runner(4);
            ASSERT_TRUE(doc.GetFlatImage(&threadedFlat, bVisibleOnly, pxBack));
        }
        // This must stay an ASSERT ahead of the comparison: std::equal with three iterators reads
        // as many pixels from the second image as the first one has.
        ASSERT_EQ(inlineFlat.m_nTotalPixel, threadedFlat.m_nTotalPixel);
        EXPECT_TRUE(std::equal(inlineFlat.m_pBits, inlineFlat.m_pBits + inlineFlat.m_nTotalPixel, threadedFlat.m_pBits));
    }

    // One layer composited onto a picture taller than the canvas: rows past the canvas stay as they were.
    auto inlineDest = TestImages::Noise16(301, 300, 9);
    // The same seed gives both pictures the same starting pixels, so a difference at the end can
    // only come from the merge.
    auto threadedDest = TestImages::Noise16(301, 300, 9);
    // Layer 2 covers rows 190 to 329, which runs past the canvas end at 263 as well as the
    // picture's end at 300.
    doc.MergeLayerToBitmap(inlineDest.get(), doc.GetLayer(2).get());
    {
        CThreadStripRunner runner(3);
        doc.MergeLayerToBitmap(threadedDest.get(), doc.GetLayer(2).get());
    }
    EXPECT_TRUE(std::equal(inlineDest->m_pBits, inlineDest->m_pBits + inlineDest->m_nTotalPixel, threadedDest->m_pBits));
}

TEST(OVDoc, FlatteningInAStoppedJobFails)
{
    COVDoc doc;
    FillStripDoc(doc);
    CThreadStripRunner stopped(2, /*bAborted=*/true);
    CHalvicImage16 flat;
    // The false result is how a caller learns that the job was stopped; the contents of the image
    // are not checked after it.
    EXPECT_FALSE(doc.GetFlatImage(&flat, true, CPixel16(0, 0, 0, 65535)));
}

TEST(OVDoc, MergeDownOutOfRangeChangesNothing)
{
    COVDoc doc;
    FillDoc(doc, 1);
    // Layer 0 has nothing beneath it and index 2 is past the end of two layers. Both calls return
    // true, so true means that nothing failed, not that a merge took place.
    EXPECT_TRUE(doc.MergeDownLayer(0));
    EXPECT_TRUE(doc.MergeDownLayer(2));
    EXPECT_EQ(doc.GetLayerCount(), 2);
}

TEST(OVDoc, MergeDownOfTransparentLayers)
{
    COVDoc doc;
    FillDoc(doc, 2);
    // Fully transparent upper layer: deleted.
    auto pClear = doc.GetLayer(2);
    // The colour is left non-zero, so only the alpha of 0 can mark the layer as transparent.
    std::fill_n(pClear->m_Bmp.m_pBits, pClear->m_Bmp.m_nTotalPixel, CPixel16(1, 1, 1, 0));
    EXPECT_TRUE(doc.MergeDownLayer(2));
    EXPECT_EQ(doc.GetLayerCount(), 2);

    // Fully transparent floating lower layer: the lower one goes, the upper one stays as it was.
    auto img = TestImages::Flat16(2, 2, CPixel16(9, 9, 9));
    doc.AddImageLayer(img.get(), L"top", -1);
    auto pLower = doc.GetLayer(1), pUpper = doc.GetLayer(2);
    std::fill_n(pLower->m_Bmp.m_pBits, pLower->m_Bmp.m_nTotalPixel, CPixel16(1, 1, 1, 0));
    EXPECT_TRUE(doc.MergeDownLayer(2));
    ASSERT_EQ(doc.GetLayerCount(), 2);
    // Comparing pointers shows that the upper layer object itself survives on this path, with no
    // merged replacement built for it.
    EXPECT_EQ(doc.GetLayer(1), pUpper);
}

TEST(OVDoc, MergeIntoBackgroundKeepsItsExtentAndIdentity)
{
    COVDoc doc;
    FillDoc(doc, 0);
    auto pBg = doc.GetLayer(0);
    pBg->m_nOpacity = 200;
    pBg->m_nBlendMode = 0;
    const int nBgId = pBg->m_nLayerID;
    // Centred on the 4x4 canvas, this 6x6 layer sits at (-1, -1) and sticks out by one pixel on
    // each side. A union of both boxes would be 6x6; merging into the background must crop it to
    // 4x4 at the origin.
    auto big = TestImages::Flat16(6, 6, CPixel16(60000, 0, 0));
    doc.AddImageLayer(big.get(), L"big", -1);
    ASSERT_TRUE(doc.MergeDownLayer(1));
    ASSERT_EQ(doc.GetLayerCount(), 1);
    auto pMerged = doc.GetLayer(0);
    EXPECT_EQ(pMerged->GetRangeRect(), CRectI(0, 0, 4, 4));
    // The merged layer is a new object, so the ID, the name and the non-floating state have to be
    // carried over from the old background.
    EXPECT_EQ(pMerged->m_nLayerID, nBgId);
    EXPECT_STREQ(pMerged->m_szName, L"bg");
    EXPECT_EQ(pMerged->m_bFloating, 0);
    EXPECT_EQ(pBg->m_Bmp.m_pBits, nullptr) << "the old layers are freed";
    EXPECT_EQ(doc.m_nCurLayer, 0);
}

TEST(OVDoc, MergeFoldsBothOpacitiesIntoAlpha)
{
    // Lower layer: grey at opacity 128; upper: red at opacity 255 over half of it. The merged layer has opacity
    // 255 and draws exactly like the two layers did, within rounding.
    COVDoc doc;
    auto bg = TestImages::Flat16(4, 4, CPixel16(0, 0, 0));
    doc.AddImageLayer(bg.get(), L"bg", -1);
    auto lower = TestImages::Flat16(4, 4, GREY);
    doc.AddImageLayer(lower.get(), L"lower", -1);
    doc.GetLayer(1)->m_nOpacity = 128;
    // Centring puts this 2x4 layer at (1, 0), so it covers columns 1 and 2. Columns 0 and 3 show
    // the lower layer alone, and the comparison tests both situations.
    auto upper = TestImages::Flat16(2, 4, CPixel16(60000, 0, 0));
    doc.AddImageLayer(upper.get(), L"upper", -1);
    doc.GetLayer(2)->m_nOpacity = 100;
    CHalvicImage16 before, after;
    // The reference picture has to be taken before the merge, which replaces the two layers it is
    // drawn from.
    ASSERT_TRUE(doc.GetFlatImage(&before, true, CPixel16(0, 0, 0)));
    ASSERT_TRUE(doc.MergeDownLayer(2));
    ASSERT_EQ(doc.GetLayerCount(), 2);
    EXPECT_EQ(doc.GetLayer(1)->m_nOpacity, 255);
    ASSERT_TRUE(doc.GetFlatImage(&after, true, CPixel16(0, 0, 0)));
    // The composite divides by 256 where the merge divides by 65535: a few hundred units of 65535 apart.
    EXPECT_TRUE(TestImages::ImagesNear(before, after, /*nTolerance=*/400));
}

TEST(OVDoc, MergeDownOnHelperThreadsEqualsMergeInline)
{
    // Layer 4 (blend mode, opacity 200) into the hidden layer 3; layer 2 (over the bottom-right corner) into layer 1
    // (over the top-left corner): the union of their boxes; layer 1 into the background, whose extent is kept.
    for (const int nUpper : {4, 2, 1})
    {
        SCOPED_TRACE(nUpper);
        // A merge uses up its layers, so each pass builds both documents afresh; otherwise the
        // indices 2 and 1 would no longer name the layers described above.
        COVDoc inlineDoc, threadedDoc;
        FillStripDoc(inlineDoc);
        FillStripDoc(threadedDoc);
        ASSERT_TRUE(inlineDoc.MergeDownLayer(nUpper));
        {
            CThreadStripRunner runner(4);
            ASSERT_TRUE(threadedDoc.MergeDownLayer(nUpper));
        }
        ASSERT_EQ(inlineDoc.GetLayerCount(), threadedDoc.GetLayerCount());
        // The merged layer takes the lower layer's place, one below nUpper.
        const COVLayer& a = *inlineDoc.GetLayer(nUpper - 1);
        const COVLayer& b = *threadedDoc.GetLayer(nUpper - 1);
        ASSERT_EQ(a.m_ptOffset, b.m_ptOffset);
        ASSERT_EQ(a.m_Bmp.m_nTotalPixel, b.m_Bmp.m_nTotalPixel);
        ASSERT_GT(a.m_Bmp.m_nHeight, 64u) << "more than one strip of rows";
        EXPECT_TRUE(std::equal(a.m_Bmp.m_pBits, a.m_Bmp.m_pBits + a.m_Bmp.m_nTotalPixel, b.m_Bmp.m_pBits));
    }
}

TEST(OVDoc, MergeDownInAStoppedJobFailsAndKeepsBothLayers)
{
    COVDoc doc;
    FillStripDoc(doc);
    // Holding both layers allows two checks afterwards: that the document still has the same
    // objects, and that their pixels were not freed, as they are after a completed merge into the
    // background.
    const std::shared_ptr<COVLayer> pUpper = doc.GetLayer(4);
    const std::shared_ptr<COVLayer> pLower = doc.GetLayer(3);
    {
        CThreadStripRunner runner(2, /*bAborted=*/true);
        EXPECT_FALSE(doc.MergeDownLayer(4));
    }
    ASSERT_EQ(doc.GetLayerCount(), 5);
    EXPECT_EQ(doc.GetLayer(4), pUpper);
    EXPECT_EQ(doc.GetLayer(3), pLower);
    EXPECT_NE(pUpper->m_Bmp.m_pBits, nullptr);
    EXPECT_NE(pLower->m_Bmp.m_pBits, nullptr);
}

TEST(OVDoc, OptimizeFloatCropsToTheVisiblePixels)
{
    COVLayer layer;
    ASSERT_TRUE(layer.m_Bmp.Create(8, 8));
    std::fill_n(layer.m_Bmp.m_pBits, 64, CPixel16(1, 2, 3, 0));
    EXPECT_TRUE(layer.OptimizeFloat());
    // Cropping to nothing would leave no bitmap, so a layer without visible pixels keeps its 8x8
    // size and the call still succeeds.
    EXPECT_EQ(layer.m_Bmp.m_nWidth, 8u) << "a fully transparent layer is not changed";
    layer.m_ptOffset = CPointI(10, 20);
    // An alpha of 9 is enough to count as visible, although 9 >> 8 gives it weight 0 when
    // composited. The crop leaves this one pixel and moves the offset by its position: (10 + 3, 20
    // + 4) is (13, 24), so the pixel stays in place on the canvas.
    layer.m_Bmp.GetBuffer(3, 4)->a = 9;
    EXPECT_TRUE(layer.OptimizeFloat());
    EXPECT_EQ(layer.GetRangeRect(), CRectI(13, 24, 1, 1));
    EXPECT_EQ(layer.m_Bmp.GetPixel(0, 0).a, 9);

    COVLayer background;
    // Neither of these two layers has a bitmap. The background succeeds because a non-floating
    // layer is never cropped, while the floating one fails for lack of pixels.
    background.m_bFloating = 0;
    EXPECT_TRUE(background.OptimizeFloat());
    COVLayer empty;
    EXPECT_FALSE(empty.OptimizeFloat());
}

TEST(OVDoc, DuplicateCopiesLayersMasksAndSelection)
{
    COVDoc doc;
    FillDoc(doc, 1);
    auto pText = CreateLayerByClassID(LAYER_CLASS_TEXT);
    ASSERT_TRUE(pText->m_Bmp.Create(2, 2));
    wcscpy(static_cast<CTextLayer*>(pText.get())->m_szText, L"hello");
    // Pushing straight into the list skips what AddImageLayer does: the current index stays 1
    // although there are now three layers.
    doc.m_rgpLayers.push_back(pText);
    ASSERT_TRUE(doc.m_chSelection.Create(4, 4));
    auto pMask = std::make_shared<SEL_MASK>();
    ASSERT_TRUE(pMask->m_chMask.Create(4, 4));
    wcscpy(pMask->m_szName, L"m");
    doc.m_rgpMasks.push_back(pMask);
    wcscpy(doc.m_szPath, L"/a/b.ovoc");

    COVDoc copy;
    ASSERT_TRUE(copy.DuplicateFrom(&doc));
    ASSERT_EQ(copy.GetLayerCount(), 3);
    // Copied layers get IDs of their own, so an ID cannot be used to match a layer with its copy
    // in another document.
    EXPECT_NE(copy.GetLayer(0)->m_nLayerID, doc.GetLayer(0)->m_nLayerID);
    // The dynamic_cast proves that the copy was made as a text layer; a copy made as a plain
    // COVLayer would give null here and lose the text.
    auto* pCopyText = dynamic_cast<CTextLayer*>(copy.GetLayer(2).get());
    ASSERT_NE(pCopyText, nullptr);
    EXPECT_STREQ(pCopyText->m_szText, L"hello");
    EXPECT_NE(copy.m_chSelection.m_pBits, nullptr);
    ASSERT_EQ(copy.m_rgpMasks.size(), 1u);
    EXPECT_STREQ(copy.m_rgpMasks[0]->m_szName, L"m");
    EXPECT_STREQ(copy.m_szPath, L"/a/b.ovoc");
    EXPECT_EQ(copy.m_nCurLayer, doc.m_nCurLayer);
}

TEST(OVDoc, LayerFactoryMakesOnlyKnownClasses)
{
    EXPECT_EQ(CreateLayerByClassID(0)->m_nClassID, 0u);
    EXPECT_EQ(CreateLayerByClassID(1)->m_nClassID, 1u);
    // An unknown class ID gives a null pointer and not a plain layer, so a caller with an ID from
    // outside has to test the result before using it.
    EXPECT_EQ(CreateLayerByClassID(2), nullptr);
}
