// Quarter turns and mirrors: the pixel mapping of images and channels, the turned raster against a plain reference
// with strips and without, and the document forms (offsets, canvas, every plane landing together, round trips that
// give the document back byte for byte, and bad input leaving it untouched).
#include "Src/Algorithm/Geometry/SimpleTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Tests/Algorithm/Geometry/GeometryTestDocs.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"

using namespace GeometryTestDocs;

namespace
{
enum OP
{
    RR,
    RL,
    FH,
    FV,
};

const char* Name(OP op)
{
    static const char* const rgNames[] = {"RotateRight", "RotateLeft", "FlipHorizon", "FlipVertical"};
    return rgNames[op];
}

template <class T>
bool Apply(OP op, T* p)
{
    CSimpleTransform st;
    switch (op)
    {
    case RR: return st.RotateRight(p);
    case RL: return st.RotateLeft(p);
    case FH: return st.FlipHorizon(p);
    case FV: return st.FlipVertical(p);
    }
    return false;
}

// Sample values of a 3 x 2 plane, row by row: 1 2 3 / 4 5 6.
constexpr uint8_t SOURCE_3X2[] = {1, 2, 3, 4, 5, 6};

struct MAPPING_CASE
{
    OP op;
    uint32_t nWidth, nHeight;
    uint8_t rgWant[6]; // the result row by row
};

// Written out by hand from the turn and mirror rules: a right turn's top row is the left column read upwards, a left
// turn's the right column read downwards.
const MAPPING_CASE MAPPING_CASES[] = {
    {RR, 2, 3, {4, 1, 5, 2, 6, 3}},
    {RL, 2, 3, {3, 6, 2, 5, 1, 4}},
    {FH, 3, 2, {3, 2, 1, 6, 5, 4}},
    {FV, 3, 2, {4, 5, 6, 1, 2, 3}},
};

// The 16-bit pixel carrying sample value v: every component different, so the whole 8-byte pixel must travel.
CPixel16 PixelOf(uint8_t v)
{
    return CPixel16(uint16_t(v * 100), uint16_t(v * 10), uint16_t(v), uint16_t(v * 1000));
}

TEST(SimpleTransform, PixelMappingOfImagesAndChannelsOn3x2)
{
    for (const MAPPING_CASE& c : MAPPING_CASES)
    {
        SCOPED_TRACE(Name(c.op));
        CChannel8 ch;
        CHalvicImage16 img;
        ASSERT_TRUE(ch.Create(3, 2));
        ASSERT_TRUE(img.Create(3, 2));
        for (int i = 0; i < 6; i++)
        {
            ch.m_pBits[i] = SOURCE_3X2[i];
            img.m_pBits[i] = PixelOf(SOURCE_3X2[i]);
        }
        const CChannel8* pChannelObject = &ch;
        ASSERT_TRUE(Apply(c.op, &ch));
        ASSERT_TRUE(Apply(c.op, &img));
        EXPECT_EQ(&ch, pChannelObject);
        ASSERT_EQ(ch.m_nWidth, c.nWidth);
        ASSERT_EQ(ch.m_nHeight, c.nHeight);
        ASSERT_EQ(img.m_nWidth, c.nWidth);
        ASSERT_EQ(img.m_nHeight, c.nHeight);
        EXPECT_EQ(img.m_nTotalPixel, 6u);
        for (int i = 0; i < 6; i++)
        {
            EXPECT_EQ(ch.m_pBits[i], c.rgWant[i]) << "sample " << i;
            EXPECT_EQ(img.m_pBits[i], PixelOf(c.rgWant[i])) << "pixel " << i;
        }
    }
}

// The turns written plainly from their definition, pixel by pixel.
std::unique_ptr<CHalvicImage16> ReferenceTurn(const CHalvicImage16& src, bool bRight)
{
    const int w = int(src.m_nWidth), h = int(src.m_nHeight);
    auto out = std::make_unique<CHalvicImage16>();
    EXPECT_TRUE(out->Create(uint32_t(h), uint32_t(w)));
    for (int y = 0; y < w; y++)
        for (int x = 0; x < h; x++)
            *out->GetBuffer(x, y) = bRight ? src.GetPixel(y, h - 1 - x) : src.GetPixel(w - 1 - y, x);
    return out;
}

TEST(SimpleTransform, TurnsOfALargeImageMatchAPlainReferenceWithStripsAndWithout)
{
    // About a megapixel, so the helper pool really splits, with sides that end inside a tile.
    auto src = TestImages::Noise16(1031, 977, 11, /*bNoisyAlpha=*/true);
    for (bool bRight : {true, false})
    {
        SCOPED_TRACE(bRight ? "right" : "left");
        const auto want = ReferenceTurn(*src, bRight);
        CHalvicImage16 inline1, strips;
        ASSERT_TRUE(inline1.DuplicateFrom(src.get()));
        ASSERT_TRUE(strips.DuplicateFrom(src.get()));
        CSimpleTransform st;
        ASSERT_TRUE(bRight ? st.RotateRight(&inline1) : st.RotateLeft(&inline1));
        {
            CTestAlgorithmWorker worker(/*nHelpers=*/4);
            ASSERT_TRUE(worker.Started());
            ASSERT_TRUE(bRight ? st.RotateRight(&strips) : st.RotateLeft(&strips));
        }
        EXPECT_TRUE(TestImages::ImagesNear(inline1, *want, 0));
        EXPECT_TRUE(TestImages::ImagesNear(strips, *want, 0));
    }
    // The mirrors in place, with strips: twice gives the source back, once moves the corner pixel.
    CTestAlgorithmWorker worker(/*nHelpers=*/4);
    for (OP op : {FH, FV})
    {
        SCOPED_TRACE(Name(op));
        CHalvicImage16 img;
        ASSERT_TRUE(img.DuplicateFrom(src.get()));
        ASSERT_TRUE(Apply(op, &img));
        EXPECT_EQ(img.GetPixel(0, 0), op == FH ? src->GetPixel(1030, 0) : src->GetPixel(0, 976));
        ASSERT_TRUE(Apply(op, &img));
        EXPECT_TRUE(TestImages::ImagesNear(img, *src, 0));
    }
    // A channel of odd size turns like the image.
    auto ch = TestChannels::Noise8(1031, 977, 12);
    CChannel8 turned;
    ASSERT_TRUE(turned.DuplicateFrom(ch.get()));
    ASSERT_TRUE(CSimpleTransform().RotateRight(&turned));
    ASSERT_EQ(turned.m_nWidth, 977u);
    for (int y = 0; y < 1031; y += 97)
        for (int x = 0; x < 977; x += 13)
            ASSERT_EQ(turned.Get(x, y), ch->Get(y, 976 - x)) << x << "," << y;
}

TEST(SimpleTransform, ImageAndChannelFormsRefuseNullAndEmptyPlanes)
{
    CHalvicImage16 empty;
    CChannel8 emptyChannel;
    for (OP op : {RR, RL, FH, FV})
    {
        SCOPED_TRACE(Name(op));
        EXPECT_FALSE(Apply(op, static_cast<CHalvicImage16*>(nullptr)));
        EXPECT_FALSE(Apply(op, static_cast<CChannel8*>(nullptr)));
        EXPECT_FALSE(Apply(op, &empty));
        EXPECT_FALSE(Apply(op, &emptyChannel));
        EXPECT_FALSE(Apply(op, static_cast<COVDoc*>(nullptr)));
    }
}

TEST(SimpleTransform, LayerOffsetsOfThe300x200Document)
{
    const struct
    {
        OP op;
        CSizeI canvas;
        CPointI ptLayer;
    } rgCases[] = {
        {RR, CSizeI(200, 300), CPointI(140, 10)}, // (H - y - h, x)
        {RL, CSizeI(200, 300), CPointI(20, 240)}, // (y, W - x - w)
        {FH, CSizeI(300, 200), CPointI(240, 20)}, // (W - x - w, y)
        {FV, CSizeI(300, 200), CPointI(10, 140)}, // (x, H - y - h)
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(Name(c.op));
        auto pDoc = NewDocument(300, 200);
        COVLayer* pLayer = AddLayer(*pDoc, 50, 40, CPointI(10, 20), 2);
        ASSERT_TRUE(Apply(c.op, pDoc.get()));
        EXPECT_EQ(pDoc->m_sizeCavas, c.canvas);
        EXPECT_EQ(pLayer->m_ptOffset, c.ptLayer);
        EXPECT_EQ(pDoc->m_rgpLayers[0]->m_ptOffset, CPointI(0, 0));
        EXPECT_EQ(int(pDoc->m_rgpLayers[0]->m_Bmp.m_nWidth), c.canvas.width);
        const bool bTurn = c.op == RR || c.op == RL;
        EXPECT_EQ(pLayer->m_Bmp.m_nWidth, bTurn ? 40u : 50u);
    }
}

// Copies the canvas window of the bottom layer under (ptAt, w x h) into a new layer there, and the selection's
// window into a saved mask there: each upper plane then holds exactly what lies under it.
void AddCopiesOfWhatLiesBelow(COVDoc& doc, CPointI ptAt, int w, int h)
{
    const CHalvicImage16& bottom = doc.m_rgpLayers[0]->m_Bmp;
    CHalvicImage16 img;
    ASSERT_TRUE(img.Create(uint32_t(w), uint32_t(h)));
    CChannel8 ch;
    ASSERT_TRUE(ch.Create(uint32_t(w), uint32_t(h)));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            *img.GetBuffer(x, y) = bottom.GetPixel(ptAt.x + x, ptAt.y + y);
            ch.Set(x, y, doc.m_chSelection.Get(ptAt.x + x, ptAt.y + y));
        }
    AddLayer(doc, img, ptAt);
    AddMask(doc, ch, ptAt);
}

// Every pixel of every upper layer equals the bottom pixel under it, and every saved mask byte the selection byte
// under it.
::testing::AssertionResult UpperPlanesMatchWhatLiesBelow(const COVDoc& doc)
{
    const CHalvicImage16& bottom = doc.m_rgpLayers[0]->m_Bmp;
    for (size_t i = 1; i < doc.m_rgpLayers.size(); i++)
    {
        const COVLayer& layer = *doc.m_rgpLayers[i];
        for (int y = 0; y < int(layer.m_Bmp.m_nHeight); y++)
            for (int x = 0; x < int(layer.m_Bmp.m_nWidth); x++)
                if (layer.m_Bmp.GetPixel(x, y) != bottom.GetPixel(layer.m_ptOffset.x + x, layer.m_ptOffset.y + y))
                    return ::testing::AssertionFailure() << "layer " << i << " pixel " << x << "," << y;
    }
    for (size_t i = 0; i < doc.m_rgpMasks.size(); i++)
    {
        const SEL_MASK& mask = *doc.m_rgpMasks[i];
        for (int y = 0; y < int(mask.m_chMask.m_nHeight); y++)
            for (int x = 0; x < int(mask.m_chMask.m_nWidth); x++)
                if (mask.m_chMask.Get(x, y) !=
                    doc.m_chSelection.Get(mask.m_ptOffset.x + x, mask.m_ptOffset.y + y))
                    return ::testing::AssertionFailure() << "mask " << i << " byte " << x << "," << y;
    }
    return ::testing::AssertionSuccess();
}

TEST(SimpleTransform, LayersSelectionAndSavedMasksLandOnTheSameCanvasPixels)
{
    for (OP op : {RR, RL, FH, FV})
    {
        SCOPED_TRACE(Name(op));
        auto pDoc = NewDocument(37, 23);
        AddSelection(*pDoc, 3);
        AddCopiesOfWhatLiesBelow(*pDoc, CPointI(4, 2), 11, 7);
        AddCopiesOfWhatLiesBelow(*pDoc, CPointI(0, 0), 37, 23); // canvas-sized, at (0, 0)
        AddCopiesOfWhatLiesBelow(*pDoc, CPointI(30, 20), 7, 3); // touching the right and bottom edges
        ASSERT_TRUE(UpperPlanesMatchWhatLiesBelow(*pDoc));
        ASSERT_TRUE(Apply(op, pDoc.get()));
        EXPECT_TRUE(UpperPlanesMatchWhatLiesBelow(*pDoc));
        EXPECT_EQ(pDoc->m_rgpLayers[2]->m_ptOffset, CPointI(0, 0));
        EXPECT_EQ(pDoc->m_rgpMasks[1]->m_ptOffset, CPointI(0, 0));
        EXPECT_EQ(pDoc->m_chSelection.m_nWidth, uint32_t(pDoc->m_sizeCavas.width));
    }
}

// Three layers (one partly off the canvas), a selection and two saved masks, current layer 1, changed flag clear.
std::unique_ptr<COVDoc> MixedDocument()
{
    auto pDoc = NewDocument(41, 29);
    AddLayer(*pDoc, 13, 9, CPointI(-4, 6), 2);
    AddLayer(*pDoc, 6, 17, CPointI(30, 20), 3);
    AddSelection(*pDoc, 4);
    AddMask(*pDoc, 8, 5, CPointI(3, -2), 5);
    AddMask(*pDoc, 41, 29, CPointI(0, 0), 6);
    pDoc->m_nCurLayer = 1;
    pDoc->m_bChanged = 0;
    return pDoc;
}

TEST(SimpleTransform, RoundTripsGiveTheDocumentBackByteForByte)
{
    const struct
    {
        const char* szName;
        std::vector<OP> rgOps;
    } rgCases[] = {
        {"four right turns", {RR, RR, RR, RR}},
        {"four left turns", {RL, RL, RL, RL}},
        {"right then left", {RR, RL}},
        {"left then right", {RL, RR}},
        {"two left-right mirrors", {FH, FH}},
        {"two top-bottom mirrors", {FV, FV}},
        {"both mirrors then two right turns", {FH, FV, RR, RR}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto pDoc = MixedDocument();
        const DOC_SNAPSHOT before(*pDoc);
        for (OP op : c.rgOps)
            ASSERT_TRUE(Apply(op, pDoc.get())) << Name(op);
        EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*pDoc), before));
    }
    // One step alone changes the document but never its changed flag or current layer.
    auto pDoc = MixedDocument();
    ASSERT_TRUE(Apply(RR, pDoc.get()));
    EXPECT_EQ(pDoc->m_bChanged, 0);
    EXPECT_EQ(pDoc->m_nCurLayer, 1);
}

TEST(SimpleTransform, AnOffsetLeavingTheIntRangeFailsWithTheDocumentUntouched)
{
    for (OP op : {RR, RL, FH, FV})
    {
        SCOPED_TRACE(Name(op));
        auto pDoc = MixedDocument();
        // A saved mask at the far top-left: every edit's new offset for it leaves the int range.
        pDoc->m_rgpMasks[0]->m_ptOffset = CPointI(std::numeric_limits<int>::min(), std::numeric_limits<int>::min());
        const DOC_SNAPSHOT before(*pDoc);
        EXPECT_FALSE(Apply(op, pDoc.get()));
        EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*pDoc), before));
    }
    // An empty canvas is refused too.
    auto pDoc = MixedDocument();
    pDoc->m_sizeCavas = CSizeI(0, 29);
    const DOC_SNAPSHOT before(*pDoc);
    EXPECT_FALSE(Apply(RR, pDoc.get()));
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*pDoc), before));
}

// Every layer and saved mask at the same offset with the same bytes, and the same selection.
::testing::AssertionResult SamePlanes(const COVDoc& a, const COVDoc& b)
{
    if (a.m_rgpLayers.size() != b.m_rgpLayers.size() || a.m_rgpMasks.size() != b.m_rgpMasks.size())
        return ::testing::AssertionFailure() << "another number of layers or masks";
    for (size_t i = 0; i < a.m_rgpLayers.size(); i++)
        if (a.m_rgpLayers[i]->m_ptOffset != b.m_rgpLayers[i]->m_ptOffset ||
            !TestImages::ImagesNear(a.m_rgpLayers[i]->m_Bmp, b.m_rgpLayers[i]->m_Bmp, 0))
            return ::testing::AssertionFailure() << "layer " << i;
    for (size_t i = 0; i < a.m_rgpMasks.size(); i++)
        if (a.m_rgpMasks[i]->m_ptOffset != b.m_rgpMasks[i]->m_ptOffset ||
            !TestChannels::ChannelsNear(a.m_rgpMasks[i]->m_chMask, b.m_rgpMasks[i]->m_chMask, 0))
            return ::testing::AssertionFailure() << "mask " << i;
    if (!TestChannels::ChannelsNear(a.m_chSelection, b.m_chSelection, 0))
        return ::testing::AssertionFailure() << "selection";
    return ::testing::AssertionSuccess();
}

TEST(SimpleTransform, OneObjectTurningManyPlanesReusesTheDisplacedBlockWithoutMixingPlanes)
{
    // One object turns pictures, a channel and documents of several sizes in turn; every result must equal what a
    // new object gives, whatever the planes it kept from the turn before.
    auto a = TestImages::Noise16(7, 5, 21, /*bNoisyAlpha=*/true);
    auto b = TestImages::Noise16(5, 7, 22, /*bNoisyAlpha=*/true); // the size a turn of a displaces
    auto ch = TestChannels::Noise8(7, 5, 23);
    CSimpleTransform st;
    CHalvicImage16 work;
    ASSERT_TRUE(work.DuplicateFrom(a.get()));
    ASSERT_TRUE(st.RotateRight(&work));
    EXPECT_TRUE(TestImages::ImagesNear(work, *ReferenceTurn(*a, true), 0));
    // A picture turned again and again by one object goes back and forth between two blocks.
    const uint8_t* pDisplaced = work.m_pBlock;
    ASSERT_TRUE(st.RotateRight(&work));
    ASSERT_TRUE(st.RotateRight(&work));
    EXPECT_EQ(work.m_pBlock, pDisplaced);
    // Another picture of the spare's size, then of a size no spare has.
    CHalvicImage16 other;
    ASSERT_TRUE(other.DuplicateFrom(b.get()));
    ASSERT_TRUE(st.RotateLeft(&other));
    EXPECT_TRUE(TestImages::ImagesNear(other, *ReferenceTurn(*b, false), 0));
    ASSERT_TRUE(other.DuplicateFrom(a.get()));
    ASSERT_TRUE(st.RotateLeft(&other));
    EXPECT_TRUE(TestImages::ImagesNear(other, *ReferenceTurn(*a, false), 0));
    // A channel, and documents whose planes match the spares' sizes in part.
    CChannel8 turned;
    ASSERT_TRUE(turned.DuplicateFrom(ch.get()));
    ASSERT_TRUE(st.RotateRight(&turned));
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 5; x++)
            ASSERT_EQ(turned.Get(x, y), ch->Get(y, 4 - x)) << x << "," << y;
    for (int i = 0; i < 3; i++)
    {
        auto pDoc = NewDocument(7, 5, 31);
        AddSelection(*pDoc, 32);
        AddCopiesOfWhatLiesBelow(*pDoc, CPointI(1, 1), 5, 3);
        AddCopiesOfWhatLiesBelow(*pDoc, CPointI(0, 0), 7, 5);
        auto pFresh = NewDocument(7, 5, 31);
        AddSelection(*pFresh, 32);
        AddCopiesOfWhatLiesBelow(*pFresh, CPointI(1, 1), 5, 3);
        AddCopiesOfWhatLiesBelow(*pFresh, CPointI(0, 0), 7, 5);
        ASSERT_TRUE(st.RotateRight(pDoc.get()));
        ASSERT_TRUE(Apply(RR, pFresh.get()));
        EXPECT_TRUE(SamePlanes(*pDoc, *pFresh)) << "document " << i;
        EXPECT_TRUE(UpperPlanesMatchWhatLiesBelow(*pDoc));
    }
}
} // namespace

namespace
{
// The channel turns written plainly from their definition.
::testing::AssertionResult ChannelIsTurned(const CChannel8& turned, const CChannel8& src, bool bRight)
{
    const int w = int(src.m_nWidth), h = int(src.m_nHeight);
    if (int(turned.m_nWidth) != h || int(turned.m_nHeight) != w)
        return ::testing::AssertionFailure() << "shape " << turned.m_nWidth << "x" << turned.m_nHeight;
    for (int y = 0; y < w; y++)
        for (int x = 0; x < h; x++)
            if (turned.Get(x, y) != (bRight ? src.Get(y, h - 1 - x) : src.Get(w - 1 - y, x)))
                return ::testing::AssertionFailure() << "sample " << x << "," << y;
    return ::testing::AssertionSuccess();
}

// How many of the planes' blocks were not among the blocks before.
size_t NewBlocks(const std::vector<const uint8_t*>& rgBefore, const std::vector<const uint8_t*>& rgAfter)
{
    size_t n = 0;
    for (const uint8_t* p : rgAfter)
        n += std::find(rgBefore.begin(), rgBefore.end(), p) == rgBefore.end() ? 1 : 0;
    return n;
}

std::vector<const uint8_t*> LayerBlocks(const COVDoc& doc)
{
    std::vector<const uint8_t*> rg;
    for (const auto& pLayer : doc.m_rgpLayers)
        rg.push_back(pLayer->m_Bmp.m_pBlock);
    return rg;
}

std::vector<const uint8_t*> ChannelBlocks(const COVDoc& doc)
{
    std::vector<const uint8_t*> rg{doc.m_chSelection.m_pBlock};
    for (const auto& pMask : doc.m_rgpMasks)
        rg.push_back(pMask->m_chMask.m_pBlock);
    return rg;
}
} // namespace

TEST(SimpleTransform, ADocumentTurnTakesOneNewBlockForEachPixelCountOfItsPlanes)
{
    // Layers and masks of 24 pixels in four shapes beside one of another count: each plane of a count already seen
    // is turned into the block an earlier plane gave up, whatever its shape, and must still come out right.
    auto pDoc = NewDocument(6, 4, 41);
    AddLayer(*pDoc, 4, 6, CPointI(1, -1), 42);
    AddLayer(*pDoc, 3, 8, CPointI(2, 0), 43);
    AddLayer(*pDoc, 5, 3, CPointI(0, 1), 44);
    AddLayer(*pDoc, 8, 3, CPointI(-1, 1), 45);
    AddSelection(*pDoc, 46);
    AddMask(*pDoc, 8, 3, CPointI(0, 0), 47);
    AddMask(*pDoc, 2, 2, CPointI(3, 1), 48);
    AddMask(*pDoc, 4, 6, CPointI(1, 0), 49);
    COVDoc original;
    ASSERT_TRUE(original.DuplicateFrom(pDoc.get()));
    const DOC_SNAPSHOT before(*pDoc);
    for (bool bRight : {true, false})
    {
        SCOPED_TRACE(bRight ? "right" : "left");
        auto pTurned = std::make_unique<COVDoc>();
        ASSERT_TRUE(pTurned->DuplicateFrom(pDoc.get()));
        const std::vector<const uint8_t*> rgLayersBefore = LayerBlocks(*pTurned);
        const std::vector<const uint8_t*> rgChannelsBefore = ChannelBlocks(*pTurned);
        CSimpleTransform st;
        ASSERT_TRUE(bRight ? st.RotateRight(pTurned.get()) : st.RotateLeft(pTurned.get()));
        for (size_t i = 0; i < original.m_rgpLayers.size(); i++)
            EXPECT_TRUE(TestImages::ImagesNear(pTurned->m_rgpLayers[i]->m_Bmp,
                                               *ReferenceTurn(original.m_rgpLayers[i]->m_Bmp, bRight), 0))
                << "layer " << i;
        EXPECT_TRUE(ChannelIsTurned(pTurned->m_chSelection, original.m_chSelection, bRight));
        for (size_t i = 0; i < original.m_rgpMasks.size(); i++)
            EXPECT_TRUE(ChannelIsTurned(pTurned->m_rgpMasks[i]->m_chMask, original.m_rgpMasks[i]->m_chMask, bRight))
                << "mask " << i;
        EXPECT_EQ(2u, NewBlocks(rgLayersBefore, LayerBlocks(*pTurned))) << "24 and 15 pixels";
        EXPECT_EQ(2u, NewBlocks(rgChannelsBefore, ChannelBlocks(*pTurned))) << "24 and 4 pixels";
    }
    // One object turning the document on and on: its spares and the displaced blocks never mix planes up.
    CSimpleTransform st;
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(st.RotateRight(pDoc.get())) << i;
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*pDoc), before));
    ASSERT_TRUE(st.RotateLeft(pDoc.get()));
    ASSERT_TRUE(st.RotateRight(pDoc.get()));
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*pDoc), before));
}
