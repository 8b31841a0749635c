// The icon list: strips cut into cells, adding images and lists (all or nothing), rescaling a range.
#include "Lib/ImageCore/ImageList.h"

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
// A strip whose pixel (x, y) encodes its own position, so every cell shows where it was cut from.
std::unique_ptr<CHalvicImage8> PositionStrip(uint32_t nWidth, uint32_t nHeight)
{
    auto p = std::make_unique<CHalvicImage8>();
    if (!p->Create(nWidth, nHeight))
        return nullptr;
    // x is split over two channels so that it stays unique past 255: 300 would be stored as 44 and
    // 1. y has a single byte and would repeat after 256 rows.
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
            p->PutPixel(x, y, CPixel8(uint8_t(x), uint8_t(y), uint8_t(x >> 8), 255));
    return p;
}
} // namespace

TEST(HalvicImageList, AddStripCutsCellsAndDropsTheRemainder)
{
    auto pStrip = PositionStrip(100, 7);
    CHalvicImageList list;
    // 100 / 24 gives 4 whole cells, which cover columns 0 to 95.
    ASSERT_TRUE(list.AddStrip(pStrip.get(), 24));
    ASSERT_EQ(list.Size(), 4); // the last 4 columns are dropped
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        ASSERT_EQ(list[k]->m_nWidth, 24u);
        ASSERT_EQ(list[k]->m_nHeight, 7u);
        // Column x of cell k comes from strip column 24 * k + x, so cell 3 starts at column 72. A
        // cell cut one column off would fail on its first pixel.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(list[k]->GetPixel(x, y), pStrip->GetPixel(24 * k + x, y)) << x << ", " << y;
    }
}

TEST(HalvicImageList, AtAnswersNullForACellTheStripDoesNotHave)
{
    auto pStrip = PositionStrip(48, 4);
    CHalvicImageList list;
    ASSERT_TRUE(list.AddStrip(pStrip.get(), 24));
    EXPECT_EQ(list[0], list.At(0));
    EXPECT_EQ(list[1], list.At(1));
    // The strip gave 48 / 24 = 2 cells, so 2 is the first index past the end. At has to check both
    // ends of the range.
    EXPECT_EQ(nullptr, list.At(2));
    EXPECT_EQ(nullptr, list.At(-1));
    list.Free();
    EXPECT_EQ(nullptr, list.At(0));
}

TEST(HalvicImageList, AddStripAppendsAfterTheIconsAlreadyThere)
{
    auto pStrip = PositionStrip(30, 4);
    auto pFirst = TestImages::Noise8(5, 5, /*nSeed=*/1);
    CHalvicImageList list;
    ASSERT_TRUE(list.Add(pFirst.get()));
    // Appending must not recreate the icons already in the list: a pointer taken before the call
    // still has to be the icon at index 0 afterwards.
    CHalvicImage8* pKept = list[0];
    ASSERT_TRUE(list.AddStrip(pStrip.get(), 10));
    ASSERT_EQ(list.Size(), 4);
    EXPECT_EQ(list[0], pKept);
    EXPECT_TRUE(TestImages::ImagesNear(*list[0], *pFirst, 0));
    // Index 3 is the third cell of the strip, because the first image holds index 0. With cells 10
    // wide it starts at column 20.
    EXPECT_EQ(list[3]->GetPixel(0, 0), pStrip->GetPixel(20, 0));
    // A cell wider than the strip gives no icons and true.
    ASSERT_TRUE(list.AddStrip(pStrip.get(), 31));
    EXPECT_EQ(list.Size(), 4);
}

TEST(HalvicImageList, RefusedAddsLeaveTheListAsItWas)
{
    auto pStrip = PositionStrip(30, 4);
    CHalvicImageList list;
    ASSERT_TRUE(list.AddStrip(pStrip.get(), 15));
    CHalvicImage8 imgEmpty;
    EXPECT_FALSE(list.AddStrip(pStrip.get(), 0));
    EXPECT_FALSE(list.AddStrip(pStrip.get(), -5));
    EXPECT_FALSE(list.AddStrip(&imgEmpty, 5));
    EXPECT_FALSE(list.AddStrip(nullptr, 5));
    // Add is overloaded for an image, a list and a path, so a bare nullptr would be ambiguous. The
    // cast picks the list overload, which refuses null, unlike the image overload.
    EXPECT_FALSE(list.Add(static_cast<const CHalvicImageList*>(nullptr)));
    // The strip gave 30 / 15 = 2 icons; one check after all the refusals shows that none of them
    // added or removed any.
    EXPECT_EQ(list.Size(), 2);
}

TEST(HalvicImageList, AddCopiesImagesAndLists)
{
    auto pImage = TestImages::Noise8(6, 3, /*nSeed=*/2);
    CHalvicImageList list;
    ASSERT_TRUE(list.Add(pImage.get()));
    // The list holds its own copy, so the caller's image and the icon must be different objects
    // with equal pixels.
    EXPECT_NE(list[0], pImage.get());
    EXPECT_TRUE(TestImages::ImagesNear(*list[0], *pImage, 0));
    // A null image appends an empty one.
    ASSERT_TRUE(list.Add(static_cast<const CHalvicImage8*>(nullptr)));
    ASSERT_EQ(list.Size(), 2);
    EXPECT_EQ(list[1]->m_pBits, nullptr);

    CHalvicImageList other;
    ASSERT_TRUE(other.Add(&list));
    ASSERT_EQ(other.Size(), 2);
    EXPECT_TRUE(TestImages::ImagesNear(*other[0], *pImage, 0));
    EXPECT_EQ(other[1]->m_pBits, nullptr);
    // Adding a list to itself doubles it.
    ASSERT_TRUE(other.Add(&other));
    ASSERT_EQ(other.Size(), 4);
    EXPECT_TRUE(TestImages::ImagesNear(*other[2], *pImage, 0));
    other.Free();
    EXPECT_EQ(other.Size(), 0);
}

TEST(HalvicImageList, ResizeScalesARangeKeepingTheAspect)
{
    auto pIcon = TestImages::Noise8(32, 24, /*nSeed=*/3);
    CHalvicImageList list;
    ASSERT_TRUE(list.Add(pIcon.get()));
    ASSERT_TRUE(list.Add(pIcon.get()));
    ASSERT_TRUE(list.Add(static_cast<const CHalvicImage8*>(nullptr)));
    CHalvicImage8* pFirst = list[0];
    // The arguments are the new width, the first index and the index after the last, so 1, 2
    // covers index 1 alone.
    ASSERT_TRUE(list.Resize(16, 1, 2)); // only the second
    EXPECT_EQ(list[0]->m_nWidth, 32u);
    EXPECT_EQ(list[1]->m_nWidth, 16u);
    // The pair -1, -1 stands for the whole list. Index 1 is already 16 wide, and the height
    // follows the width: 24 * 16 / 32 = 12.
    ASSERT_TRUE(list.Resize(16, -1, -1));
    EXPECT_EQ(list[0], pFirst); // resized in place
    EXPECT_EQ(list[0]->m_nWidth, 16u);
    EXPECT_EQ(list[0]->m_nHeight, 12u);
    EXPECT_EQ(list[2]->m_pBits, nullptr); // an empty icon stays empty
    // Each pixel is the mean of its 2 x 2 block.
    const CPixel8 a = pIcon->GetPixel(2, 4), b = pIcon->GetPixel(3, 4), c = pIcon->GetPixel(2, 5),
                  d = pIcon->GetPixel(3, 5);
    // Halving maps pixel (1, 2) to source columns 2 and 3 and rows 4 and 5. The division drops the
    // fraction, so the scaler must round down here too.
    EXPECT_EQ(list[0]->GetPixel(1, 2).g, (a.g + b.g + c.g + d.g) / 4);

    ASSERT_TRUE(list.Resize(48, 0, 1)); // growing works too
    // From 16 x 12 the width grows threefold, and so the height becomes 36.
    EXPECT_EQ(list[0]->m_nHeight, 36u);

    // Refused in turn: an end before the start, an end of 4 in a list of 3, a negative start other
    // than the whole-list pair, and a width of 0.
    EXPECT_FALSE(list.Resize(16, 2, 1));
    EXPECT_FALSE(list.Resize(16, 0, 4));
    EXPECT_FALSE(list.Resize(16, -2, 1));
    EXPECT_FALSE(list.Resize(0, -1, -1));
}

namespace
{
std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}
} // namespace

TEST(HalvicImageList, CreateCutsAStripFile)
{
    CTempDir dir;
    auto pStrip = PositionStrip(100, 9);
    const std::wstring szPath = Wide(dir.File("strip.png"));
    ASSERT_TRUE(pStrip->SaveToFile(szPath.c_str(), true));
    CHalvicImageList list;
    ASSERT_TRUE(list.Add(pStrip.get()));
    // Create appends as AddStrip does and does not empty the list first.
    ASSERT_TRUE(list.Create(szPath.c_str(), 24));
    ASSERT_EQ(list.Size(), 5); // the icon already there, then 4 cells
    EXPECT_EQ(list[0]->m_nWidth, 100u);
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        ASSERT_EQ(list[1 + k]->m_nWidth, 24u);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(list[1 + k]->GetPixel(x, y), pStrip->GetPixel(24 * k + x, y)) << x << ", " << y;
    }
    // 100 / 50 = 2 more cells make 7 icons. Without a cell width, the next call adds the whole
    // file as one icon at index 7.
    ASSERT_TRUE(list.Add(szPath.c_str(), 50));
    EXPECT_EQ(list.Size(), 7);
    ASSERT_TRUE(list.Add(szPath.c_str()));
    ASSERT_EQ(list.Size(), 8);
    EXPECT_TRUE(TestImages::ImagesNear(*list[7], *pStrip, 0));
}

TEST(HalvicImageList, UnreadableFilesAddNothing)
{
    CTempDir dir;
    auto pStrip = PositionStrip(40, 4);
    // A readable file, so that the refusal of cell width 0 below comes from the width and not from
    // loading.
    const std::wstring szGood = Wide(dir.File("good.bmp"));
    ASSERT_TRUE(pStrip->SaveToFile(szGood.c_str(), false));
    const std::wstring szMissing = Wide(dir.File("missing.png"));
    const std::wstring szBroken = Wide(dir.File("broken.png"));
    FILE* pFile = std::fopen(dir.File("broken.png").c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    // The PNG signature is intact and the rest is text, so the file gets past a check of its first
    // bytes and has to fail in decoding.
    std::fputs("\x89PNG\r\n\x1a\n not a picture", pFile);
    // Closing flushes the buffered bytes to disk before the list tries to read them.
    std::fclose(pFile);

    CHalvicImageList list;
    // With one icon in place, the final size shows both that nothing was added and that a failed
    // load did not clear the list.
    ASSERT_TRUE(list.Add(pStrip.get()));
    EXPECT_FALSE(list.Add(szMissing.c_str()));
    EXPECT_FALSE(list.Add(szBroken.c_str()));
    EXPECT_FALSE(list.Create(szMissing.c_str(), 10));
    EXPECT_FALSE(list.Create(szBroken.c_str(), 10));
    EXPECT_FALSE(list.Add(szMissing.c_str(), 10));
    EXPECT_FALSE(list.Create(szGood.c_str(), 0)); // a cell width of 0 is refused
    EXPECT_FALSE(list.Add(static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(list.Size(), 1);
}
