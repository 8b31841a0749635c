// The resize algorithm's runs: the record (golden bytes of step 12, short and long records), bad input, the method
// dispatch in image mode, strips equal with one helper and with eight, and the document pass (offsets, selection,
// saved masks, progress, and a document left exactly as it was whenever a layer or the selection fails).
#include "Src/Algorithm/Resize/ImageSize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Src/Algorithm/Framework/ParamRecord.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

namespace
{
CImageSize::_PARAM_ Record(int nWidth, int nHeight, int nMethod, COVDoc* pDoc = nullptr)
{
    CImageSize::_PARAM_ rec;
    rec.m_nNewWidth = static_cast<uint32_t>(nWidth);
    rec.m_nNewHeight = static_cast<uint32_t>(nHeight);
    rec.m_nMethod = nMethod;
    rec.m_nQuality = 100;
    rec.m_pDoc = pDoc;
    return rec;
}

// Runs the record on this thread (no worker) as the worker would.
bool RunRecord(CImageSize& size, CHalvicImage16* pSrc, CHalvicImage16* pDst, void* pRecord)
{
    size.m_pSrcImage = pSrc;
    size.m_pDstImage = pDst;
    size.m_pParam = pRecord;
    return size.DoAlgorithm();
}

std::vector<uint8_t> BytesOf(const CHalvicImage16& img)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(img.m_pBits);
    return p ? std::vector<uint8_t>(p, p + img.m_nbyteSize) : std::vector<uint8_t>();
}

std::vector<uint8_t> BytesOf(const CChannel8& ch)
{
    return ch.m_pBits ? std::vector<uint8_t>(ch.m_pBits, ch.m_pBits + ch.m_nbyteSize) : std::vector<uint8_t>();
}

// The stored step 12 of an image-size dialog run: 1500 x 1000, advanced method, quality 75, sharpening 35, keep the
// long side on replay; the pointer slot holds 0.
CImageSize::_PARAM_ StoredStep()
{
    CImageSize::_PARAM_ rec = Record(1500, 1000, CImageSize::METHOD_ADVANCED);
    rec.m_nQuality = 75;
    rec.m_nSharpen = 35;
    rec.m_nApplyType = 3;
    return rec;
}

TEST(ImageSizeRun, StoredStepMatchesTheFirstShippedBytes)
{
    const CImageSize::_PARAM_ rec = StoredStep();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&rec);
    EXPECT_TRUE(Golden::MatchesBytes("Records/ImageSizeParam.bin", std::vector<uint8_t>(p, p + sizeof(rec))));
}

TEST(ImageSizeRun, StoredStepRunsWithTodaysCode)
{
    std::vector<uint8_t> rgStored = Golden::ReadBytes(Golden::DataPath("Records/ImageSizeParam.bin"));
    ASSERT_EQ(rgStored.size(), 48u);
    // The stored size, smaller for a quick run: 30 x 20 at offsets 4 and 8.
    const uint32_t rgSize[2] = {30, 20};
    std::memcpy(rgStored.data() + 4, rgSize, sizeof(rgSize));
    auto src = TestImages::Noise16(90, 60, 3);
    CHalvicImage16 dst;
    CImageSize size;
    ASSERT_TRUE(RunRecord(size, src.get(), &dst, rgStored.data()));
    EXPECT_EQ(size.m_Param.m_nMethod, CImageSize::METHOD_ADVANCED);
    EXPECT_EQ(size.m_Param.m_nQuality, 75);
    EXPECT_EQ(size.m_Param.m_nSharpen, 35);
    EXPECT_EQ(size.m_Param.m_nApplyType, 3);
    EXPECT_EQ(size.m_Param.m_pDoc, nullptr);
    EXPECT_EQ(dst.m_nWidth, 30u);
    EXPECT_EQ(dst.m_nHeight, 20u);

    // A record longer than today's is read up to today's size; one holding only size, width, height and method
    // runs in image mode with the constructor's quality and sharpening.
    std::vector<uint8_t> rgLong(1024, 0xAB);
    std::memcpy(rgLong.data(), rgStored.data(), rgStored.size());
    const uint16_t nLong = 1024;
    std::memcpy(rgLong.data(), &nLong, sizeof(nLong));
    CImageSize sizeLong;
    ASSERT_TRUE(RunRecord(sizeLong, src.get(), &dst, rgLong.data()));
    EXPECT_EQ(sizeLong.m_Param.m_nSize, 48);
    std::vector<uint8_t> rgShort(rgStored.begin(), rgStored.begin() + 16);
    const uint16_t nShort = 16;
    std::memcpy(rgShort.data(), &nShort, sizeof(nShort));
    CImageSize sizeShort;
    ASSERT_TRUE(RunRecord(sizeShort, src.get(), &dst, rgShort.data()));
    EXPECT_EQ(sizeShort.m_Param.m_nQuality, 100);
    EXPECT_EQ(sizeShort.m_Param.m_nSharpen, 0);
    // A record cut inside the pointer slot never uses its bytes: image mode.
    std::vector<uint8_t> rgCut(rgStored.begin(), rgStored.begin() + 20);
    std::memset(rgCut.data() + 16, 0x5A, 4);
    const uint16_t nCut = 20;
    std::memcpy(rgCut.data(), &nCut, sizeof(nCut));
    CImageSize sizeCut;
    ASSERT_TRUE(RunRecord(sizeCut, src.get(), &dst, rgCut.data()));
    EXPECT_EQ(sizeCut.m_Param.m_pDoc, nullptr);
}

TEST(ImageSizeRun, BadInputFailsAndLeavesTheDestinationAlone)
{
    auto src = TestImages::Noise16(12, 10, 5);
    auto rec = [](auto change) {
        CImageSize::_PARAM_ r = Record(6, 5, CImageSize::METHOD_BICUBIC);
        change(r);
        return r;
    };
    struct CASE
    {
        CImageSize::_PARAM_ rec;
        bool bNullDst, bSharedDst;
        const char* szWhy;
    };
    const CASE cases[] = {
        {rec([](auto&) {}), true, false, "null destination"},
        {rec([](auto&) {}), false, true, "destination is the source"},
        {rec([](auto& r) { r.m_nNewWidth = 0; }), false, false, "width 0"},
        {rec([](auto& r) { r.m_nNewHeight = 0; }), false, false, "height 0"},
        {rec([](auto& r) { r.m_nNewWidth = 0x80000000u; }), false, false, "width beyond int"},
        {rec([](auto& r) { r.m_nMethod = 0; }), false, false, "method 0"},
        {rec([](auto& r) { r.m_nMethod = 6; }), false, false, "method 6"},
        {rec([](auto& r) { r.m_nSize = 3; }), false, false, "size field 3: no width, height or method"},
        {rec([](auto& r) { r.m_nSize = 15; }), false, false, "size field 15: method cut"},
        {rec([](auto& r) { r.m_nQuality = 101; }), false, false, "quality above 100"},
        {rec([](auto& r) { r.m_nSharpen = -1; }), false, false, "negative sharpening"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.szWhy);
        auto dst = TestImages::Noise16(4, 3, 99);
        const std::vector<uint8_t> rgBefore = BytesOf(*dst);
        const std::vector<uint8_t> rgSrcBefore = BytesOf(*src);
        CImageSize::_PARAM_ r = c.rec;
        CImageSize size;
        EXPECT_FALSE(RunRecord(size, src.get(), c.bNullDst ? nullptr : (c.bSharedDst ? src.get() : dst.get()), &r));
        EXPECT_EQ(dst->m_nWidth, 4u);
        EXPECT_EQ(BytesOf(*dst), rgBefore);
        EXPECT_EQ(BytesOf(*src), rgSrcBefore);
    }
    CImageSize size;
    CHalvicImage16 dst;
    EXPECT_FALSE(RunRecord(size, src.get(), &dst, nullptr)) << "no record";
}

TEST(ImageSizeRun, ImageModeDispatchAtTheSameSize)
{
    // Method 1 copies, 2 falls to BilinearResize and blurs, 3 runs the cubic passes (not an identity), 4 copies,
    // 5 doubles whatever the size asked for.
    auto src = TestImages::Noise16(16, 12, 6);
    CHalvicImage16 bilinear;
    CImageSize reference;
    ASSERT_TRUE(reference.BilinearResize(src.get(), &bilinear, 16, 12));
    const struct { int nMethod; bool bOk; const CHalvicImage16* pEqual; const char* szWhy; } cases[] = {
        {CImageSize::METHOD_NEAREST, true, src.get(), "nearest copies"},
        {CImageSize::METHOD_FAST_BILINEAR, true, &bilinear, "fast bilinear falls to the matrix sampler"},
        {CImageSize::METHOD_BICUBIC, true, nullptr, "cubic passes"},
        {CImageSize::METHOD_ADVANCED, true, src.get(), "advanced copies"},
        {CImageSize::METHOD_X2, true, nullptr, "two-times enlargement"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szWhy);
        CImageSize::_PARAM_ r = Record(16, 12, c.nMethod);
        CHalvicImage16 dst;
        CImageSize size;
        ASSERT_EQ(RunRecord(size, src.get(), &dst, &r), c.bOk);
        if (!c.bOk)
            continue;
        if (c.nMethod == CImageSize::METHOD_X2)
        {
            EXPECT_EQ(dst.m_nWidth, 32u);
            EXPECT_EQ(dst.m_nHeight, 24u);
        }
        else if (c.pEqual)
            EXPECT_TRUE(TestImages::ImagesNear(dst, *c.pEqual, 0));
        else
            EXPECT_GT(TestImages::Compare(dst, *src).nMaxError, 0);
    }
}

TEST(ImageSizeRun, ConstantImagesStayConstantInEveryMethod)
{
    const CPixel16 px(65535, 0, 31337, 20000);
    auto src = TestImages::Flat16(29, 23, px);
    const struct { int w, h; } sizes[] = {{11, 7}, {29, 23}, {64, 50}, {29, 9}, {14, 11}};
    for (int nMethod = CImageSize::METHOD_NEAREST; nMethod <= CImageSize::METHOD_ADVANCED; nMethod++)
        for (const auto& s : sizes)
        {
            SCOPED_TRACE(::testing::Message() << "method " << nMethod << " to " << s.w << "x" << s.h);
            CImageSize::_PARAM_ r = Record(s.w, s.h, nMethod);
            r.m_nQuality = 75;
            r.m_nSharpen = 35;
            CHalvicImage16 dst;
            CImageSize size;
            ASSERT_TRUE(RunRecord(size, src.get(), &dst, &r));
            // The advanced enlargement's edge enhancement goes through YUV and back, which moves a flat colour by a
            // few levels (14 measured); the result stays flat.
            const bool bEnhanced = nMethod == CImageSize::METHOD_ADVANCED && s.w > 29;
            const CPixel16 flat = bEnhanced ? dst.GetPixel(0, 0) : px;
            EXPECT_TRUE(TestImages::ImagesNear(dst, *TestImages::Flat16(s.w, s.h, flat), 0));
            EXPECT_TRUE(TestImages::ImagesNear(dst, *TestImages::Flat16(s.w, s.h, px), bEnhanced ? 16 : 0));
        }
}

TEST(ImageSizeRun, StripsWithOneAndEightHelpersAreIdentical)
{
    // Outputs near a million pixels, so eight helpers really split; sources with full-range noise.
    auto src = TestImages::Noise16(1203, 901, 77, true);
    const struct { int nMethod, w, h, nQuality, nSharpen; const char* szWhy; } cases[] = {
        {CImageSize::METHOD_NEAREST, 1301, 977, 100, 0, "nearest enlargement"},
        {CImageSize::METHOD_BICUBIC, 1001, 899, 100, 0, "bicubic slight reduction"},
        {CImageSize::METHOD_BICUBIC, 1603, 1001, 100, 0, "bicubic enlargement"},
        {CImageSize::METHOD_ADVANCED, 601, 450, 100, 0, "area reduction, whole weights"},
        {CImageSize::METHOD_ADVANCED, 577, 433, 40, 35, "area reduction, fractional weights and sharpening"},
        {CImageSize::METHOD_ADVANCED, 1100, 880, 75, 35, "matrix sampler with sharpening"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szWhy);
        CImageSize::_PARAM_ r = Record(c.w, c.h, c.nMethod);
        r.m_nQuality = c.nQuality;
        r.m_nSharpen = c.nSharpen;
        CHalvicImage16 one, eight;
        for (auto t : {std::make_pair(1, &one), std::make_pair(8, &eight)})
        {
            CTestAlgorithmWorker worker(t.first);
            ASSERT_TRUE(worker.Started());
            CImageSize size;
            ASSERT_TRUE(worker.Run(size, src.get(), t.second, &r, 12));
        }
        EXPECT_TRUE(TestImages::ImagesNear(eight, one, 0));
    }
}

// A document of nLayers layers on a 40 x 30 canvas: the background fills it, each further layer i is (10 + i) x 8
// at (-3, 5); a selection and two saved masks.
std::unique_ptr<COVDoc> MakeDocument(int nLayers)
{
    auto pDoc = std::make_unique<COVDoc>();
    pDoc->m_sizeCavas = CSizeI(40, 30);
    for (int i = 0; i < nLayers; i++)
    {
        auto pLayer = std::make_shared<COVLayer>();
        auto img = i == 0 ? TestImages::Noise16(40, 30, 1) : TestImages::Noise16(10 + i, 8, 100 + i);
        EXPECT_TRUE(pLayer->m_Bmp.DuplicateFrom(img.get()));
        pLayer->m_ptOffset = i == 0 ? CPointI(0, 0) : CPointI(-3, 5);
        pLayer->m_nLayerID = 1000 + i;
        pDoc->m_rgpLayers.push_back(pLayer);
    }
    pDoc->m_nCurLayer = nLayers - 1;
    EXPECT_TRUE(pDoc->m_chSelection.Create(40, 30));
    for (uint32_t i = 0; i < pDoc->m_chSelection.m_nbyteSize; i++)
        pDoc->m_chSelection.m_pBits[i] = static_cast<uint8_t>(i * 7);
    for (int m = 0; m < 2; m++)
    {
        auto pMask = std::make_shared<SEL_MASK>();
        EXPECT_TRUE(pMask->m_chMask.Create(20 + m, 12));
        std::memset(pMask->m_chMask.m_pBits, 200 + m, pMask->m_chMask.m_nbyteSize);
        pMask->m_ptOffset = CPointI(7 + m, -9);
        pMask->m_sizeCavas = CSizeI(40, 30);
        pDoc->m_rgpMasks.push_back(pMask);
    }
    return pDoc;
}

TEST(ImageSizeDocument, HalvingScalesLayersOffsetsSelectionAndMasks)
{
    auto pDoc = MakeDocument(3);
    const std::vector<uint8_t> rgSelection = BytesOf(pDoc->m_chSelection);
    CChannel8 expectedSelection, expectedMask;
    ASSERT_TRUE(ChannelFastResample(&pDoc->m_chSelection, &expectedSelection, 20, 15, 0, 0, -1, -1));
    ASSERT_TRUE(ChannelFastResample(&pDoc->m_rgpMasks[1]->m_chMask, &expectedMask, 11, 6, 0, 0, -1, -1));
    CImageSize::_PARAM_ r = Record(20, 15, CImageSize::METHOD_NEAREST, pDoc.get());
    CImageSize size;
    ASSERT_TRUE(RunRecord(size, nullptr, nullptr, &r));
    EXPECT_EQ(pDoc->m_sizeCavas, CSizeI(20, 15));
    EXPECT_EQ(pDoc->m_bChanged, 1);
    const COVLayer& background = *pDoc->m_rgpLayers[0];
    EXPECT_EQ(background.m_Bmp.m_nWidth, 20u);
    EXPECT_EQ(background.m_Bmp.m_nHeight, 15u);
    EXPECT_EQ(background.m_ptOffset.x, 0);
    // Layer 1: 11 x 8 halved rounds to 6 x 4; (-3, 5) becomes (trunc(-1.5 + 0.5), trunc(2.5 + 0.5)) = (-1, 3).
    const COVLayer& layer = *pDoc->m_rgpLayers[1];
    EXPECT_EQ(layer.m_Bmp.m_nWidth, 6u);
    EXPECT_EQ(layer.m_Bmp.m_nHeight, 4u);
    EXPECT_EQ(layer.m_ptOffset.x, -1);
    EXPECT_EQ(layer.m_ptOffset.y, 3);
    EXPECT_EQ(layer.m_nLayerID, 1001);
    EXPECT_EQ(pDoc->m_rgpLayers[2]->m_Bmp.m_nWidth, 6u); // 12 x 8 -> 6 x 4
    EXPECT_EQ(BytesOf(pDoc->m_chSelection), BytesOf(expectedSelection));
    // Mask 1: 21 x 12 -> 11 x 6 at (trunc(4 + 0.5), trunc(-4.5 + 0.5)) = (4, -4); its recorded canvas untouched.
    const SEL_MASK& mask = *pDoc->m_rgpMasks[1];
    EXPECT_EQ(BytesOf(mask.m_chMask), BytesOf(expectedMask));
    EXPECT_EQ(mask.m_ptOffset.x, 4);
    EXPECT_EQ(mask.m_ptOffset.y, -4);
    EXPECT_EQ(mask.m_sizeCavas, CSizeI(40, 30));
}

TEST(ImageSizeDocument, CanvasAlreadyAtTheSizeChangesNothing)
{
    auto pDoc = MakeDocument(2);
    pDoc->m_bChanged = 0;
    const DOC_SNAPSHOT before(*pDoc);
    CImageSize::_PARAM_ r = Record(40, 30, CImageSize::METHOD_BICUBIC, pDoc.get());
    CImageSize size;
    EXPECT_TRUE(RunRecord(size, nullptr, nullptr, &r));
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*pDoc), before));
    EXPECT_EQ(pDoc->m_bChanged, 0);
}

// Fails the n-th image resize or the n-th channel resize (counting from 0; -1 never).
class CFailingImageSize : public CImageSize
{
public:
    CFailingImageSize(int nFailImage, int nFailChannel) : m_nFailImage(nFailImage), m_nFailChannel(nFailChannel) {}
    bool ResizeImage(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight) override
    {
        if (m_nImages++ == m_nFailImage)
            return false;
        return CImageSize::ResizeImage(pSrc, pDst, nWidth, nHeight);
    }
    bool ResizeChannel(const CChannel8* pSrc, CChannel8* pDst, int nWidth, int nHeight) override
    {
        if (m_nChannels++ == m_nFailChannel)
            return false;
        return CImageSize::ResizeChannel(pSrc, pDst, nWidth, nHeight);
    }

private:
    int m_nFailImage, m_nFailChannel;
    int m_nImages = 0, m_nChannels = 0;
};

TEST(ImageSizeDocument, AFailingLayerOrSelectionLeavesTheDocumentAsItWas)
{
    for (int nFail = 0; nFail < 5; nFail++)
    {
        SCOPED_TRACE(::testing::Message() << (nFail < 4 ? "layer " : "selection ") << nFail);
        auto pDoc = MakeDocument(4);
        const DOC_SNAPSHOT before(*pDoc);
        CImageSize::_PARAM_ r = Record(60, 45, CImageSize::METHOD_BICUBIC, pDoc.get());
        CFailingImageSize size(nFail < 4 ? nFail : -1, nFail < 4 ? -1 : 0);
        EXPECT_FALSE(RunRecord(size, nullptr, nullptr, &r));
        EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*pDoc), before));
    }
}

TEST(ImageSizeDocument, TwoTimesEnlargementDoublesEveryLayerWhileTheCanvasTakesTheAskedSize)
{
    auto pDoc = MakeDocument(2);
    // The dialog asks for twice the canvas; another size still doubles the layers.
    CImageSize::_PARAM_ r = Record(90, 60, CImageSize::METHOD_X2, pDoc.get());
    CImageSize size;
    ASSERT_TRUE(RunRecord(size, nullptr, nullptr, &r));
    EXPECT_EQ(pDoc->m_sizeCavas, CSizeI(90, 60));
    EXPECT_EQ(pDoc->m_rgpLayers[0]->m_Bmp.m_nWidth, 80u);
    EXPECT_EQ(pDoc->m_rgpLayers[0]->m_Bmp.m_nHeight, 60u);
    // Layer 1 (11 x 8 at (-3, 5)) doubles too; its offset follows the canvas ratios 2.25 and 2.
    EXPECT_EQ(pDoc->m_rgpLayers[1]->m_Bmp.m_nWidth, 22u);
    EXPECT_EQ(pDoc->m_rgpLayers[1]->m_Bmp.m_nHeight, 16u);
    EXPECT_EQ(pDoc->m_rgpLayers[1]->m_ptOffset.x, -6);
    EXPECT_EQ(pDoc->m_rgpLayers[1]->m_ptOffset.y, 10);
    EXPECT_EQ(pDoc->m_chSelection.m_nWidth, 90u);
}

TEST(ImageSizeDocument, AFailingSavedMaskEndsTheMaskPassOnly)
{
    auto pDoc = MakeDocument(2);
    const std::vector<uint8_t> rgSecondMask = BytesOf(pDoc->m_rgpMasks[1]->m_chMask);
    CImageSize::_PARAM_ r = Record(20, 15, CImageSize::METHOD_NEAREST, pDoc.get());
    CFailingImageSize size(-1, 2); // channel 0 is the selection, 1 the first mask, 2 the second
    EXPECT_TRUE(RunRecord(size, nullptr, nullptr, &r));
    EXPECT_EQ(pDoc->m_sizeCavas, CSizeI(20, 15));
    EXPECT_EQ(pDoc->m_rgpMasks[0]->m_chMask.m_nWidth, 10u);
    EXPECT_EQ(pDoc->m_rgpMasks[0]->m_ptOffset.x, 4);
    EXPECT_EQ(BytesOf(pDoc->m_rgpMasks[1]->m_chMask), rgSecondMask);
    EXPECT_EQ(pDoc->m_rgpMasks[1]->m_ptOffset.x, 8);
    EXPECT_EQ(pDoc->m_bChanged, 1);
}

// The progress values a document run on the worker posts, in order.
std::vector<uint64_t> DocumentProgress(int nLayers)
{
    auto pDoc = MakeDocument(nLayers);
    CImageSize::_PARAM_ r = Record(120, 90, CImageSize::METHOD_NEAREST, pDoc.get());
    CTestAlgorithmWorker worker(0);
    CImageSize size;
    EXPECT_TRUE(worker.Run(size, nullptr, nullptr, &r, 12));
    std::vector<uint64_t> rg;
    for (const CFakeSpriteServices::POSTED& m : worker.Services().Posted())
        if (m.nId == MSG_ALGORITHM_PROGRESS && m.wParam <= 100)
            rg.push_back(m.wParam);
    return rg;
}

TEST(ImageSizeDocument, LayerProgressSharesEightyPercent)
{
    // Four layers take 20 % each; the nearest resampler reports from row 0 of each, so each slice's start shows.
    const std::vector<uint64_t> rgFour = DocumentProgress(4);
    for (uint64_t n : {20u, 40u, 60u, 80u, 90u})
        EXPECT_NE(std::find(rgFour.begin(), rgFour.end(), n), rgFour.end()) << n;
    // A hundred layers: 80 / 100 = 0, so nothing shows before the selection's 80.
    const std::vector<uint64_t> rgHundred = DocumentProgress(100);
    for (uint64_t n : rgHundred)
        EXPECT_TRUE(n == 0 || n >= 80) << n;
    EXPECT_NE(std::find(rgHundred.begin(), rgHundred.end(), 80u), rgHundred.end());
}
} // namespace
