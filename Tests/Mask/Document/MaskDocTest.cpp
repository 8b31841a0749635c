// Mask document: creation from the opener's image, the channel list, the lock and the path field.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Src/Mask/Document/MaskDoc.h"
#include "Tests/Common/TestImages.h"

TEST(MaskDoc, CreateCopiesTheSourceTwice)
{
    auto img = TestImages::Noise16(/*nWidth=*/13, /*nHeight=*/7, /*nSeed=*/3, /*bNoisyAlpha=*/true);
    CMaskDoc doc;
    EXPECT_FALSE(doc.m_bContentChanged);
    ASSERT_TRUE(doc.Create(img.get()));
    EXPECT_TRUE(TestImages::ImagesNear(doc.m_imgWork, *img, 0));
    EXPECT_TRUE(TestImages::ImagesNear(doc.m_imgSource, *img, 0));
    // Separate copies: changing the working image leaves the source copy and the opener's image alone.
    EXPECT_NE(doc.m_imgWork.m_pBits, img->m_pBits);
    EXPECT_NE(doc.m_imgWork.m_pBits, doc.m_imgSource.m_pBits);
    doc.m_imgWork.GetBuffer(0, 0)->r ^= 0xFFFF;
    EXPECT_TRUE(TestImages::ImagesNear(doc.m_imgSource, *img, 0));
    EXPECT_EQ(doc.GetChannelCount(), 0);
}

TEST(MaskDoc, CreateWithoutPixelsFailsAndLeavesBothImagesEmpty)
{
    CMaskDoc doc;
    CHalvicImage16 imgEmpty;
    EXPECT_FALSE(doc.Create(nullptr));
    EXPECT_FALSE(doc.Create(&imgEmpty));
    EXPECT_EQ(doc.m_imgWork.m_pBits, nullptr);
    EXPECT_EQ(doc.m_imgSource.m_pBits, nullptr);

    // A second Create with no pixels also drops the images of an earlier one.
    auto img = TestImages::Ramp16(5, 4);
    ASSERT_TRUE(doc.Create(img.get()));
    EXPECT_FALSE(doc.Create(&imgEmpty));
    EXPECT_EQ(doc.m_imgWork.m_pBits, nullptr);
    EXPECT_EQ(doc.m_imgSource.m_pBits, nullptr);
}

TEST(MaskDoc, PrepareMaskAppendsChannelsWithoutPlanes)
{
    struct CASE
    {
        const char* pszWhy;
        std::vector<int> rgCalls;
        int nExpected;
    };
    const CASE rgCases[] = {
        {"zero adds nothing", {0}, 0},
        {"a negative count adds nothing", {-2}, 0},
        {"the in/out page's three", {3}, 3},
        {"a second call appends after the first", {3, 2}, 5},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        CMaskDoc doc;
        for (int n : c.rgCalls)
            EXPECT_TRUE(doc.PrepareMask(n));
        ASSERT_EQ(doc.GetChannelCount(), c.nExpected);
        for (int i = 0; i < c.nExpected; ++i)
        {
            ASSERT_NE(doc.GetChannel(i), nullptr);
            EXPECT_EQ(doc.GetChannel(i)->m_pBits, nullptr);
        }
    }
}

TEST(MaskDoc, AppendedChannelsKeepTheEarlierOnesInPlace)
{
    CMaskDoc doc;
    ASSERT_TRUE(doc.PrepareMask(2));
    CChannel8* pFirst = doc.GetChannel(0);
    ASSERT_TRUE(pFirst->Create(4, 4));
    pFirst->Set(1, 1, 77);
    ASSERT_TRUE(doc.PrepareMask(1));
    EXPECT_EQ(doc.GetChannel(0), pFirst);
    EXPECT_EQ(doc.GetChannel(0)->Get(1, 1), 77);
    EXPECT_EQ(doc.GetChannel(2)->m_pBits, nullptr);
}

TEST(MaskDoc, GetChannelOutsideTheListIsNull)
{
    CMaskDoc doc;
    ASSERT_TRUE(doc.PrepareMask(3));
    EXPECT_EQ(doc.GetChannel(-1), nullptr);
    EXPECT_EQ(doc.GetChannel(3), nullptr);
    EXPECT_NE(doc.GetChannel(2), nullptr);
}

TEST(MaskDoc, FreeEmptiesTheListButHeldChannelsLive)
{
    std::shared_ptr<CChannel8> pHeld;
    {
        CMaskDoc doc;
        ASSERT_TRUE(doc.PrepareMask(3));
        ASSERT_TRUE(doc.GetChannel(1)->Create(3, 2));
        doc.GetChannel(1)->Set(2, 1, 200);
        // A run's parameter record holds the outer mask while the page closes.
        pHeld = doc.m_rgpChannels[1];
        doc.Free();
        EXPECT_EQ(doc.GetChannelCount(), 0);
        ASSERT_TRUE(doc.PrepareMask(1));
        EXPECT_EQ(doc.GetChannelCount(), 1);
    }
    ASSERT_TRUE(pHeld);
    ASSERT_NE(pHeld->m_pBits, nullptr);
    EXPECT_EQ(pHeld->Get(2, 1), 200);
    EXPECT_EQ(pHeld.use_count(), 1);
}

TEST(MaskDoc, FreeWaitsForTheLock)
{
    CMaskDoc doc;
    ASSERT_TRUE(doc.PrepareMask(3));
    doc.Lock(true);
    doc.Lock(true); // the lock may be taken again by its holder, as Free does under it
    std::thread other([&doc] { doc.Free(); });
    // While this thread holds the lock, the other cannot have freed anything.
    EXPECT_EQ(doc.GetChannelCount(), 3);
    doc.Lock(false);
    EXPECT_EQ(doc.GetChannelCount(), 3);
    doc.Lock(false);
    other.join();
    EXPECT_EQ(doc.GetChannelCount(), 0);
}

TEST(MaskDoc, ContentChangedFlagIsSetByItsSetter)
{
    CMaskDoc doc;
    EXPECT_FALSE(doc.m_bContentChanged);
    doc.SetContentChangedFlag();
    EXPECT_TRUE(doc.m_bContentChanged);
}

TEST(MaskDoc, ChangedAreaIsTheBoxOfThePlacedChangesUntilTaken)
{
    struct CASE
    {
        const char* pszWhat;
        std::vector<CRectI> rgPlaced; // told in this order; an empty rectangle stands for a change without a place
        bool bUnplaced;               // a change without a place is told after them
        bool bPlaced;                 // TakeChangedArea's answer
        CRectI rcExpected;
    };
    const CASE rgCases[] = {
        {"nothing told", {}, false, true, CRectI()},
        {"one rectangle", {CRectI(3, 4, 5, 6)}, false, true, CRectI(3, 4, 5, 6)},
        {"two apart give their box", {CRectI(3, 4, 5, 6), CRectI(20, 1, 2, 2)}, false, true, CRectI(3, 1, 19, 9)},
        {"one inside another", {CRectI(0, 0, 10, 10), CRectI(2, 2, 3, 3)}, false, true, CRectI(0, 0, 10, 10)},
        {"an empty rectangle adds nothing", {CRectI(3, 4, 5, 6), CRectI(50, 50, 0, 7)}, false, true,
         CRectI(3, 4, 5, 6)},
        {"a change without a place wins", {CRectI(3, 4, 5, 6)}, true, false, CRectI(3, 4, 5, 6)},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CMaskDoc doc;
        for (const CRectI& rc : c.rgPlaced)
            doc.SetContentChangedFlag(rc);
        if (c.bUnplaced)
            doc.SetContentChangedFlag();
        EXPECT_EQ(doc.m_bContentChanged, !c.rgPlaced.empty() || c.bUnplaced);
        CRectI rc(-1, -1, -1, -1);
        EXPECT_EQ(doc.TakeChangedArea(&rc), c.bPlaced);
        if (c.bPlaced)
        {
            EXPECT_EQ(rc, c.rcExpected);
        }
        // Taken once: the next answer is "placed, nowhere", and the flag is the view's to clear.
        EXPECT_TRUE(doc.TakeChangedArea(&rc));
        EXPECT_EQ(rc.width * rc.height, 0);
    }
}

TEST(MaskDoc, PathIsCutToItsFieldAndTerminated)
{
    CMaskDoc doc;
    EXPECT_EQ(doc.m_szPath[0], L'\0');
    doc.SetPath(L"/photos/cat.jpg");
    EXPECT_STREQ(doc.m_szPath, L"/photos/cat.jpg");
    const std::wstring szLong(3000, L'a');
    doc.SetPath(szLong.c_str());
    EXPECT_EQ(std::wstring(doc.m_szPath).size(), size_t(MASK_DOC_PATH_LEN - 1));
    doc.SetPath(nullptr);
    EXPECT_EQ(doc.m_szPath[0], L'\0');
}
