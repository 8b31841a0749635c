// A list cell's scaled thumbnail: sizes of the scaled and cropped pictures on odd sizes, the centred square of a
// crop, pictures small enough taken unchanged, the lightened border of the cell's own picture only, the fallback
// picture, and the scaled copy kept while the size stays.
#include "Lib/RenderWindow/DataView/ListSpriteItem.h"

#include <gtest/gtest.h>

#include <random>

#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Tests/RenderWindow/DataView/ListSpriteFixture.h"

namespace
{
// A w x h picture of three vertical (or, when higher than wide, horizontal) bands: red, green, blue.
void Bands(CHalvicImage8& img, int w, int h)
{
    ASSERT_TRUE(img.Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h)));
    const bool bWide = w >= h;
    const int nLong = bWide ? w : h, nShort = bWide ? h : w;
    const int nSide = (nLong - nShort) / 2;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            const int t = bWide ? x : y;
            const CPixel8 c = t < nSide ? CPixel8(255, 0, 0, 255)
                              : t < nSide + nShort ? CPixel8(0, 255, 0, 255)
                                                   : CPixel8(0, 0, 255, 255);
            img.PutPixel(x, y, c);
        }
}
} // namespace

TEST(ListSpriteItem, ScaledAndCroppedSizesOnOddPictures)
{
    struct CASE
    {
        int w, h, nSize;
        bool bCrop;
        int nOutW, nOutH;
    } rgCases[] = {
        {301, 200, 100, true, 100, 100},  // cropped to the centred square
        {301, 200, 100, false, 100, 66},  // the long side to 100, the other 200 x 100 / 301
        {200, 301, 100, false, 66, 100},
        {150, 90, 100, true, 100, 60},    // the short side is not above the size: scaled, not cropped
        {80, 60, 100, true, 80, 60},      // small enough: taken unchanged
        {100, 100, 100, true, 100, 100},
        {1, 500, 100, false, 1, 100},     // the short side never goes below 1
        {999, 7, 200, false, 200, 1},
        {257, 255, 50, true, 50, 50},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " to " << c.nSize << (c.bCrop ? " cropped" : ""));
        CListItem item;
        ListSpriteTest::Fill(item.m_bmpThumbnail, c.w, c.h, CPixel8(50, 60, 70, 255));
        const CHalvicImage8* p = item.GetThumbnail(c.nSize, c.bCrop);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(&item.m_bmpCache, p);
        EXPECT_EQ(static_cast<uint32_t>(c.nOutW), p->m_nWidth);
        EXPECT_EQ(static_cast<uint32_t>(c.nOutH), p->m_nHeight);
    }
}

TEST(ListSpriteItem, ACropTakesTheCentredSquare)
{
    for (const wxSize size : {wxSize(301, 100), wxSize(300, 100), wxSize(100, 301)})
    {
        SCOPED_TRACE(::testing::Message() << size.x << " x " << size.y);
        CListItem item;
        Bands(item.m_bmpThumbnail, size.x, size.y);
        const CHalvicImage8* p = item.GetThumbnail(50, true);
        ASSERT_NE(nullptr, p);
        ASSERT_EQ(50u, p->m_nWidth);
        ASSERT_EQ(50u, p->m_nHeight);
        // Inside the lightened border every pixel comes from the green middle band.
        for (int y = 1; y < 49; y++)
            for (int x = 1; x < 49; x++)
                ASSERT_EQ(CPixel8(0, 255, 0, 255), p->GetPixel(x, y)) << x << "," << y;
    }
}

TEST(ListSpriteItem, OnlyTheCellsOwnPictureGetsALighterBorder)
{
    CHalvicImage8 fallback;
    ListSpriteTest::Fill(fallback, 40, 30, CPixel8(100, 100, 100, 255));
    CListItem item;
    item.m_pFallback = &fallback;
    const CHalvicImage8* p = item.GetThumbnail(100, true);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(CPixel8(100, 100, 100, 255), p->GetPixel(0, 0)) << "the fallback picture is shown as it is";

    ListSpriteTest::Fill(item.m_bmpThumbnail, 40, 30, CPixel8(100, 0, 255, 200));
    item.m_bmpCache.Free();
    p = item.GetThumbnail(100, true);
    ASSERT_NE(nullptr, p);
    // (3 c + 256) >> 2: 100 -> 139, 0 -> 64, 255 -> 255; alpha kept; each border pixel once (corners too).
    const CPixel8 border(139, 64, 255, 200);
    for (const wxPoint pt : {wxPoint(0, 0), wxPoint(39, 0), wxPoint(0, 29), wxPoint(39, 29), wxPoint(20, 0),
                             wxPoint(0, 15), wxPoint(39, 15), wxPoint(20, 29)})
        EXPECT_EQ(border, p->GetPixel(pt.x, pt.y)) << pt.x << "," << pt.y;
    EXPECT_EQ(CPixel8(100, 0, 255, 200), p->GetPixel(1, 1));
    EXPECT_EQ(CPixel8(100, 0, 255, 200), p->GetPixel(38, 28));
}

TEST(ListSpriteItem, TheScaledCopyIsKeptWhileTheSizeStays)
{
    CListItem item;
    ListSpriteTest::Fill(item.m_bmpThumbnail, 400, 300, CPixel8(10, 20, 30, 255));
    const CHalvicImage8* p = item.GetThumbnail(100, true);
    ASSERT_NE(nullptr, p);
    const CPixel8 before = p->GetPixel(50, 50);
    // A new source picture is not looked at while the copy's long side still equals the size asked for.
    ListSpriteTest::Fill(item.m_bmpThumbnail, 400, 300, CPixel8(200, 20, 30, 255));
    EXPECT_EQ(before, item.GetThumbnail(100, true)->GetPixel(50, 50));
    const CHalvicImage8* pLarge = item.GetThumbnail(200, false);
    ASSERT_NE(nullptr, pLarge);
    EXPECT_EQ(200u, pLarge->m_nWidth);
    EXPECT_EQ(200, pLarge->GetPixel(100, 100).r) << "another size scales the current picture";
}

TEST(ListSpriteItem, NothingToShowGivesNoPicture)
{
    CListItem item;
    EXPECT_EQ(nullptr, item.GetThumbnail(100, true));
    ListSpriteTest::Fill(item.m_bmpThumbnail, 10, 10, CPixel8(1, 2, 3, 255));
    EXPECT_EQ(nullptr, item.GetThumbnail(0, true));
    EXPECT_EQ(nullptr, item.GetThumbnail(-5, true));
}

TEST(ListSpriteItem, SmallStateOperations)
{
    CListItem item;
    EXPECT_FALSE(item.IsPlaced());
    EXPECT_EQ(wxRect(-100, -100, 100, 100), item.GetItemRect());
    item.m_bDirty = false;
    item.Select(true);
    EXPECT_TRUE(item.m_bSelected);
    EXPECT_TRUE(item.m_bDirty);
    EXPECT_EQ(255, item.GetItemAlpha());
    item.Select(false);
    EXPECT_EQ(200, item.GetItemAlpha());
    ListSpriteTest::Fill(item.m_bmpName, 5, 5, CPixel8());
    item.m_rgpExtra.push_back(new CHalvicImage8);
    item.SaveMemory();
    EXPECT_EQ(nullptr, item.m_bmpName.m_pBits);
    item.Free();
    EXPECT_TRUE(item.m_rgpExtra.empty());
}

TEST(ListSpriteItem, TheCellTintGivesTheBytesOfTheSharedFill)
{
    // Seeded pixels of every alpha, tinted by several colours and opacities over rectangles that reach outside.
    std::mt19937 rng(7);
    CHalvicImage8 src;
    ASSERT_TRUE(src.Create(64, 48));
    for (uint32_t i = 0; i < src.m_nTotalPixel; i++)
    {
        const uint32_t v = rng();
        const uint8_t a = (v >> 24) % 3 == 0 ? 255 : static_cast<uint8_t>(v >> 24);
        src.m_pBits[i] = CPixel8(static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), a);
    }
    for (const int nOpacity : {0, 1, 64, 128, 200, 255, 300})
        for (const CPixel8 color : {CPixel8(0, 0, 0, 255), CPixel8(235, 120, 7, 255)})
        {
            SCOPED_TRACE(::testing::Message() << "opacity " << nOpacity << " colour r " << int(color.r));
            CHalvicImage8 expected, actual;
            ASSERT_TRUE(expected.DuplicateFrom(&src));
            ASSERT_TRUE(actual.DuplicateFrom(&src));
            const wxRect rect(-5, 3, 50, 60);
            CBasicImageResource::FillSolidRect(&expected, rect, color, nOpacity);
            CListSprite::TintRect(actual, rect, color, nOpacity);
            for (uint32_t i = 0; i < src.m_nTotalPixel; i++)
                ASSERT_EQ(expected.m_pBits[i], actual.m_pBits[i]) << "pixel " << i;
        }
}
