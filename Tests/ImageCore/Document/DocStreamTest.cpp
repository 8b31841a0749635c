// Document stream: exact layout, golden bytes, masks with and without, layer ids, limits and hostile streams.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Lib/ImageCore/Document/LayerFactory.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/TextLayer.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/TestStreamFile.h"

namespace
{
// A failed write is reported with EXPECT because the ASSERT macros return without a value and
// cannot be used in a function that returns one. The bytes written so far are still handed back.
std::vector<uint8_t> Write(COVDoc& doc, bool bWithMasks)
{
    CTestStreamFile file;
    EXPECT_TRUE(doc.Serialize(file.Get(), false, bWithMasks));
    return file.Bytes();
}

// Returns the outcome instead of checking it, since the tests for damaged streams need the read to
// fail.
bool Read(COVDoc& doc, const std::vector<uint8_t>& rg, bool bWithMasks)
{
    CTestStreamFile file(rg);
    return doc.Serialize(file.Get(), true, bWithMasks);
}

// Two image layers (the upper with a mask), one text layer, one saved mask and a selection, with fixed ids.
void BuildSample(COVDoc& doc)
{
    auto bg = TestImages::Ramp16(6, 5);
    doc.AddImageLayer(bg.get(), L"Background", -1);
    auto top = TestImages::Noise16(3, 2, /*nSeed=*/21, /*bNoisyAlpha=*/true);
    doc.AddImageLayer(top.get(), L"Layer 1", -1);
    auto pTop = doc.GetLayer(1);
    pTop->m_nOpacity = 200;
    pTop->m_nBlendMode = 3;
    pTop->m_ptOffset = CPointI(-2, 4);
    // The mask has the 3 x 2 size of its own layer, not that of the canvas. Its values run 0, 40,
    // 80 up to 200, so a shifted or swapped byte shows up in the comparison.
    EXPECT_TRUE(pTop->m_chMask.Create(3, 2));
    for (int i = 0; i < 6; ++i)
        pTop->m_chMask.m_pBits[i] = uint8_t(40 * i);

    auto pText = CreateLayerByClassID(LAYER_CLASS_TEXT);
    auto* pTextLayer = static_cast<CTextLayer*>(pText.get());
    EXPECT_TRUE(pText->m_Bmp.Create(2, 2));
    // Three of the four pixels carry colour under zero alpha. An exact record has to keep that
    // hidden colour, which the bit-for-bit comparison of the exact stream relies on.
    std::fill_n(pText->m_Bmp.m_pBits, 4, CPixel16(100, 200, 300, 0));
    pText->m_Bmp.m_pBits[3] = CPixel16(65535, 0, 0, 65535);
    sscpy(pText->m_szName, LAYER_NAME_LEN, L"Text");
    wcscpy(pTextLayer->m_szText, L"Hi \U0001F600\nthere");
    wcscpy(pTextLayer->m_TextSet.szFont, L"Sans");
    pTextLayer->m_TextSet.nSize = 20;
    pTextLayer->m_TextSet.bBold = 1;
    pTextLayer->m_TextSet.nAlignment = 2;
    pTextLayer->m_TextSet.color = CPixel16(1, 2, 3, 65535);
    pTextLayer->m_TextSet.nLinespace = -10;
    pTextLayer->m_TextSet.bAntialias = 1;
    // The finished text layer is pushed straight onto the list as index 2, after which the masked
    // layer at index 1 is made current; the read-back test expects that index.
    doc.m_rgpLayers.push_back(pText);
    doc.SetCurLayer(1);

    EXPECT_TRUE(doc.m_chSelection.Create(6, 5));
    // Every seventh value, from index 0 on, is 0 and the rest are 255, so the pattern does not
    // line up with the rows of six pixels.
    for (int i = 0; i < 30; ++i)
        doc.m_chSelection.m_pBits[i] = i % 7 ? 255 : 0;
    auto pMask = std::make_shared<SEL_MASK>();
    EXPECT_TRUE(pMask->m_chMask.Create(6, 5));
    std::fill_n(pMask->m_chMask.m_pBits, 30, uint8_t(128));
    wcscpy(pMask->m_szName, L"Saved");
    pMask->m_ptOffset = CPointI(-1, 2);
    pMask->m_sizeCavas = CSizeI(6, 5);
    doc.m_rgpMasks.push_back(pMask);
    wcscpy(doc.m_szPath, L"/home/user/photo.jpg");
    // New ids depend on the global counter g_LayerID, and so on which tests ran before. Fixed ids
    // 11, 12 and 13 keep the golden bytes repeatable.
    for (int i = 0; i < 3; ++i)
        doc.GetLayer(i)->m_nLayerID = 11 + i;
}

const char* const GOLDEN_STREAM = "Document/TwoLayersTextMaskSelection.ovstream";
} // namespace

TEST(DocStream, EmptyDocumentIsHeadAndPath)
{
    COVDoc doc;
    doc.m_sizeCavas = CSizeI(300, 2);
    const auto rg = Write(doc, true);
    // The head takes 10 bytes and the path field 4096, whatever the length of the path, so the
    // part behind them begins at a fixed offset of 4106.
    ASSERT_EQ(rg.size(), 4106u);
    // Byte 1 is the check byte, followed by the counts of layers and masks and the has-selection
    // flag, all zero here. 0xFF is a current layer of -1. The canvas size is two little-endian
    // 16-bit values: 0x2C, 0x01 is 0x012C = 300, then 2.
    const std::vector<uint8_t> rgHead = {1, 8, 0, 0, 0, 0xFF, 0x2C, 0x01, 0x02, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(rg.begin(), rg.begin() + 10), rgHead);
}

TEST(DocStream, GoldenBytesOfASampleDocument)
{
    COVDoc doc;
    BuildSample(doc);
    const auto rg = Write(doc, true);
    EXPECT_TRUE(Golden::MatchesBytes(GOLDEN_STREAM, rg));
}

TEST(DocStream, GoldenReadsBackEveryField)
{
    COVDoc doc;
    ASSERT_TRUE(Read(doc, Golden::ReadBytes(Golden::DataPath(GOLDEN_STREAM)), true));
    COVDoc expect;
    BuildSample(expect);
    EXPECT_EQ(doc.m_sizeCavas, CSizeI(6, 5));
    EXPECT_EQ(doc.m_nCurLayer, 1);
    EXPECT_STREQ(doc.m_szPath, L"/home/user/photo.jpg");
    // Reading a document leaves it marked as changed.
    EXPECT_EQ(doc.m_bChanged, 1);
    ASSERT_EQ(doc.GetLayerCount(), 3);
    auto pTop = doc.GetLayer(1);
    EXPECT_EQ(pTop->m_ptOffset, CPointI(-2, 4));
    EXPECT_EQ(pTop->m_nOpacity, 200);
    EXPECT_EQ(pTop->m_nBlendMode, 3);
    EXPECT_EQ(pTop->m_nLayerID, 12);
    EXPECT_STREQ(pTop->m_szName, L"Layer 1");
    ASSERT_NE(pTop->m_chMask.m_pBits, nullptr) << "the layer mask survives the stream";
    EXPECT_TRUE(std::equal(pTop->m_chMask.m_pBits, pTop->m_chMask.m_pBits + 6, expect.GetLayer(1)->m_chMask.m_pBits));
    // The cast succeeds only if the stored class id made the reader create a real text layer
    // rather than a plain one.
    auto* pText = dynamic_cast<CTextLayer*>(doc.GetLayer(2).get());
    ASSERT_NE(pText, nullptr);
    EXPECT_STREQ(pText->m_szText, L"Hi \U0001F600\nthere");
    EXPECT_STREQ(pText->m_TextSet.szFont, L"Sans");
    EXPECT_EQ(pText->m_TextSet.nLinespace, -10);
    EXPECT_EQ(pText->m_TextSet.nAlignment, 2);
    EXPECT_EQ(pText->m_TextSet.color, CPixel16(1, 2, 3, 65535));
    ASSERT_EQ(doc.m_rgpMasks.size(), 1u);
    EXPECT_STREQ(doc.m_rgpMasks[0]->m_szName, L"Saved");
    EXPECT_EQ(doc.m_rgpMasks[0]->m_ptOffset, CPointI(-1, 2));
    ASSERT_NE(doc.m_chSelection.m_pBits, nullptr);
    EXPECT_TRUE(std::equal(doc.m_chSelection.m_pBits, doc.m_chSelection.m_pBits + 30, expect.m_chSelection.m_pBits));
    // Pixels: the stored record's first decode, which encoding again reproduces.
    CHalvicImage16 flatA, flatB;
    ASSERT_TRUE(doc.GetFlatImage(&flatA, true, CPixel16()));
    ASSERT_TRUE(expect.GetFlatImage(&flatB, true, CPixel16()));
    // The compact pixel record loses some precision, so the decoded picture is compared with the
    // freshly built one within a tolerance. The next check shows that the loss happens once:
    // encoding the decoded pixels yields the same bytes.
    EXPECT_TRUE(TestImages::ImagesNear(flatA, flatB, /*nTolerance=*/1200));
    EXPECT_EQ(Write(doc, true), Golden::ReadBytes(Golden::DataPath(GOLDEN_STREAM))) << "a read document writes the same bytes again";
}

TEST(DocStream, WithoutMasksLeavesSelectionAndMasksOut)
{
    COVDoc doc;
    BuildSample(doc);
    const auto rg = Write(doc, false);
    EXPECT_EQ(rg[3], 0) << "mask count";
    EXPECT_EQ(rg[4], 0) << "has-selection";
    // Reading it without masks keeps what the document has in memory.
    ASSERT_TRUE(Read(doc, rg, false));
    EXPECT_EQ(doc.m_rgpMasks.size(), 1u);
    EXPECT_NE(doc.m_chSelection.m_pBits, nullptr);
    // The document already had three layers before the read. A count of 3 and not 6 shows that
    // reading replaces the layers instead of adding to them.
    EXPECT_EQ(doc.GetLayerCount(), 3);
}

TEST(DocStream, StreamWithMasksReadWithoutMasksDropsThemButTakesTheSelection)
{
    COVDoc doc;
    BuildSample(doc);
    const auto rg = Write(doc, true);
    COVDoc other;
    // The mask lies between the selection and the layers, so the reader must still step over its
    // bytes to find all three layers. The selection is taken because the stream says it has one,
    // even though masks were not asked for.
    ASSERT_TRUE(Read(other, rg, false));
    EXPECT_TRUE(other.m_rgpMasks.empty());
    EXPECT_NE(other.m_chSelection.m_pBits, nullptr);
    EXPECT_EQ(other.GetLayerCount(), 3);
}

TEST(DocStream, BadCheckBytesLeaveAnEmptyDocument)
{
    COVDoc sample;
    BuildSample(sample);
    const auto rgGood = Write(sample, true);
    // Offset of the first layer head's check byte: behind the document part, the selection, the mask and the
    // class id; found by writing a document without layers.
    COVDoc noLayers;
    BuildSample(noLayers);
    noLayers.m_rgpLayers.clear();
    noLayers.m_nCurLayer = -1;
    // The head and the path have a fixed size, so taking the layers out shortens the stream only
    // by the layer entries. Its length is therefore where the first entry starts, and 4 more bytes
    // skip the class id.
    const size_t nLayerHead = Write(noLayers, true).size() + 4;
    for (size_t nAt : {size_t(1), nLayerHead + 1})
    {
        SCOPED_TRACE(nAt);
        auto rg = rgGood;
        // Flipping one bit guarantees a value different from the good one, whatever that was.
        rg[nAt] ^= 0x40;
        for (bool bWithMasks : {true, false})
        {
            COVDoc doc;
            // The document is filled first so that the failed read has something to clear. Even in
            // the mode that otherwise keeps the masks and selection in memory, a failure must drop
            // them.
            BuildSample(doc);
            EXPECT_FALSE(Read(doc, rg, bWithMasks));
            EXPECT_EQ(doc.GetLayerCount(), 0);
            EXPECT_TRUE(doc.m_rgpMasks.empty());
            EXPECT_EQ(doc.m_chSelection.m_pBits, nullptr);
            EXPECT_EQ(doc.m_nCurLayer, -1);
        }
    }
}

TEST(DocStream, ReadLayerRaisesTheLayerCounter)
{
    struct Case
    {
        int nStored, nCounter, nExpect;
    };
    // After a read the counter is the larger of its old value and the stored id plus one: 41 lifts
    // 7 to 42 but leaves 50 alone. That way a layer created later cannot get an id already in use.
    const Case rgCases[] = {{41, 7, 42}, {41, 50, 50}};
    for (const Case& c : rgCases)
    {
        COVLayer layer;
        layer.m_nLayerID = c.nStored;
        ASSERT_TRUE(layer.m_Bmp.Create(1, 1));
        CTestStreamFile file;
        ASSERT_TRUE(layer.Serialize(file.Get(), false));
        file.Rewind();
        g_LayerID = c.nCounter;
        COVLayer back;
        // Set once more after the constructor, so the expected value depends on the read alone,
        // whatever creating the layer did to the counter.
        g_LayerID = c.nCounter;
        ASSERT_TRUE(back.Serialize(file.Get(), true));
        EXPECT_EQ(back.m_nLayerID, c.nStored);
        EXPECT_EQ(g_LayerID, c.nExpect);
    }
}

TEST(DocStream, LayerHeadVersionSaysWhetherAMaskFollows)
{
    COVLayer layer;
    ASSERT_TRUE(layer.m_Bmp.Create(2, 2));
    std::fill_n(layer.m_Bmp.m_pBits, 4, CPixel16(5, 6, 7));
    CTestStreamFile plain;
    ASSERT_TRUE(layer.Serialize(plain.Get(), false));
    auto rgPlain = plain.Bytes();
    // Byte 0 of the layer head is its version and byte 6 its has-mask flag. A layer without a mask
    // is written as version 1, one with a mask as version 2.
    EXPECT_EQ(rgPlain[0], 1);
    EXPECT_EQ(rgPlain[6], 0);
    EXPECT_EQ(rgPlain.size(), 144u + 4 + 16 + 1);

    // An old record (version 1) that says has-mask reads back without a mask.
    rgPlain[6] = 1;
    // No mask bytes follow in this record, so a reader that believed the flag would run past its
    // end. The flag counts only from version 2 on.
    COVLayer old;
    CTestStreamFile oldFile(rgPlain);
    ASSERT_TRUE(old.Serialize(oldFile.Get(), true));
    EXPECT_EQ(old.m_chMask.m_pBits, nullptr);

    ASSERT_TRUE(layer.m_chMask.Create(2, 2));
    std::fill_n(layer.m_chMask.m_pBits, 4, uint8_t(77));
    CTestStreamFile masked;
    ASSERT_TRUE(layer.Serialize(masked.Get(), false));
    const auto rgMasked = masked.Bytes();
    EXPECT_EQ(rgMasked[0], 2);
    EXPECT_EQ(rgMasked[6], 1);
    COVLayer back;
    ASSERT_TRUE(back.Serialize(masked.Get(), true));
    ASSERT_NE(back.m_chMask.m_pBits, nullptr);
    EXPECT_EQ(back.m_chMask.m_pBits[3], 77);
}

TEST(DocStream, WritesBeyondTheLimitsFail)
{
    struct Case
    {
        const char* pszName;
        void (*fnBreak)(COVDoc&);
    };
    // The limits come from the width of the stored fields: the canvas sides are unsigned 16-bit,
    // the offsets signed 16-bit (-32768 to 32767), and the two counts one byte each, so 255 at
    // most. A value that does not fit must fail the write rather than be cut down.
    const Case rgCases[] = {
        {"canvas wider than 65535", [](COVDoc& d) { d.m_sizeCavas.width = 65536; }},
        {"offset beyond 16 bits", [](COVDoc& d) { d.GetLayer(1)->m_ptOffset.x = 40000; }},
        {"offset below -32768", [](COVDoc& d) { d.GetLayer(1)->m_ptOffset.y = -32769; }},
        {"256 saved masks",
         [](COVDoc& d) {
             // The sample already has one mask, so this loop adds 255 and stops one above the
             // limit.
             while (d.m_rgpMasks.size() < 256)
                 d.m_rgpMasks.push_back(std::make_shared<SEL_MASK>());
         }},
        {"256 layers",
         [](COVDoc& d) {
             while (d.m_rgpLayers.size() < 256)
                 d.m_rgpLayers.push_back(CreateLayerByClassID(0));
         }},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        COVDoc doc;
        BuildSample(doc);
        c.fnBreak(doc);
        CTestStreamFile file;
        EXPECT_FALSE(doc.Serialize(file.Get(), false, true));
    }
    // Without masks, 256 saved masks are simply not written.
    COVDoc doc;
    BuildSample(doc);
    while (doc.m_rgpMasks.size() < 256)
        doc.m_rgpMasks.push_back(std::make_shared<SEL_MASK>());
    CTestStreamFile file;
    EXPECT_TRUE(doc.Serialize(file.Get(), false, false));
}

TEST(DocStream, TextLayerEntryIsClassIdBaseRecordTextAndSettings)
{
    CTextLayer layer;
    ASSERT_TRUE(layer.m_Bmp.Create(8, 8));
    std::fill_n(layer.m_Bmp.m_pBits, 64, CPixel16(0, 0, 0, 0));
    CTestStreamFile file;
    ASSERT_TRUE(layer.Serialize(file.Get(), false));
    const auto rg = file.Bytes();
    CTestStreamFile base;
    // The qualified call bypasses the text layer's override and writes the base record alone. Its
    // size is subtracted so that the test does not depend on how far the pixels compress.
    ASSERT_TRUE(layer.COVLayer::Serialize(base.Get(), false, LAYER_PIXELS::Compact));
    const size_t nBase = base.Bytes().size();
    // The text field is 1025 units of 4 bytes = 4100 bytes whatever the length of the text, and
    // the settings take another 344.
    ASSERT_EQ(rg.size(), nBase + 4100 + 344);
    EXPECT_TRUE(std::all_of(rg.begin() + long(nBase), rg.begin() + long(nBase) + 4100, [](uint8_t b) { return !b; }))
        << "an empty text is 1025 zero units";
}

TEST(DocStream, ExactLayerRecordsGiveThePixelsBackAndSayTheyAreExact)
{
    COVDoc sample;
    BuildSample(sample);
    CTestStreamFile file;
    ASSERT_TRUE(sample.Serialize(file.Get(), false, true, LAYER_PIXELS::Exact));
    const std::vector<uint8_t> rgExact = file.Bytes();
    COVDoc back;
    {
        CTestStreamFile in(rgExact);
        ASSERT_TRUE(back.Serialize(in.Get(), true, true, LAYER_PIXELS::Exact));
    }
    ASSERT_EQ(back.GetLayerCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const CHalvicImage16& a = sample.GetLayer(i)->m_Bmp;
        const CHalvicImage16& b = back.GetLayer(i)->m_Bmp;
        // Equal sizes are asserted first, since the comparison below reads a.m_nbyteSize bytes
        // from both images.
        ASSERT_EQ(a.m_nbyteSize, b.m_nbyteSize) << i;
        EXPECT_EQ(0, std::memcmp(a.m_pBits, b.m_pBits, a.m_nbyteSize)) << "layer " << i << " bit for bit";
    }
    EXPECT_TRUE(back.GetLayer(2)->IsTextLayer());
    // Both documents are written in the compact form here. Their pixels are already known to be
    // equal, so any difference would have to come from another field, such as a name, offset, mask
    // or id.
    EXPECT_EQ(Write(sample, true), Write(back, true)) << "every other field as the compact stream has it";
    // A stream of either kind read as the other is refused, leaving the document empty.
    COVDoc wrong;
    EXPECT_FALSE(Read(wrong, rgExact, true));
    EXPECT_EQ(wrong.GetLayerCount(), 0);
    CTestStreamFile compact(Write(sample, true));
    EXPECT_FALSE(wrong.Serialize(compact.Get(), true, true, LAYER_PIXELS::Exact));
    EXPECT_EQ(wrong.GetLayerCount(), 0);
}

TEST(DocStream, TruncationAtEveryByteFailsCleanly)
{
    const auto rgGood = Golden::ReadBytes(Golden::DataPath(GOLDEN_STREAM));
    ASSERT_FALSE(rgGood.empty());
    // Lengths run from an empty stream to one byte short of the whole. Each must be refused, so
    // even the last byte has to be needed by the reader, and no layer read before the cut may
    // remain.
    for (size_t n = 0; n < rgGood.size(); ++n)
    {
        COVDoc doc;
        ASSERT_FALSE(Read(doc, std::vector<uint8_t>(rgGood.begin(), rgGood.begin() + long(n)), true)) << n;
        ASSERT_EQ(doc.GetLayerCount(), 0) << n;
    }
}

TEST(DocStream, HostileFieldsFailCleanly)
{
    const auto rgGood = Golden::ReadBytes(Golden::DataPath(GOLDEN_STREAM));
    ASSERT_FALSE(rgGood.empty());
    // The selection starts right behind the 10-byte head and the 4096-byte path: width and height
    // as 16-bit values, then a 32-bit length at nSel + 4.
    const size_t nSel = 4106;
    struct Case
    {
        const char* pszName;
        size_t nAt;
        std::vector<uint8_t> rgValue;
    };
    // The lengths are little-endian, so FF FF FF 7F is 2147483647, the largest signed 32-bit
    // value. 65535 x 65535 is 4294836225, which no longer fits a signed 32-bit integer. The raised
    // counts make the reader look for far more entries than the stream holds.
    const Case rgCases[] = {
        {"selection length huge", nSel + 4, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"selection length zero", nSel + 4, {0, 0, 0, 0}},
        {"selection 65535 x 65535", nSel, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"255 layers announced", 2, {0xFF}},
        {"255 masks announced", 3, {0xFF}},
        {"path without terminator", 10, std::vector<uint8_t>(4096, 0x41)},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        auto rg = rgGood;
        std::copy(c.rgValue.begin(), c.rgValue.end(), rg.begin() + long(c.nAt));
        COVDoc doc;
        const bool bOk = Read(doc, rg, true);
        // Only the path row can pass the first check. If a damaged count or selection were
        // accepted, the path would still be the sample's short one and its length would not match.
        if (bOk)
            EXPECT_EQ(wcslen(doc.m_szPath), size_t(DOC_PATH_LEN - 1)) << "a terminator is forced";
        else
            EXPECT_EQ(doc.GetLayerCount(), 0);
    }
}
