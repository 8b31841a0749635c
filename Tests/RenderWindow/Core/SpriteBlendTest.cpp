// The vector row kernels (the one the processor picks, and SSE2 on its own) equal the table form on every source
// alpha, colour and target colour, at the opacities that take each branch, and on short rows and row tails.
#include "Lib/RenderWindow/Core/SpriteBlend.h"

#include "Lib/RenderWindow/Core/BlendTables.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(SpriteBlend, VectorRowEqualsTableRowOnEveryInput)
{
    ASSERT_TRUE(PrepareBlendingTable());
    std::vector<CPixel8> rgSrc(256), rgTable(256), rgVector(256), rgSse2(256);
    for (int nOpacity : {255, 254, 128, 37, 1, 0})
        for (int sa = 0; sa < 256; sa++)
            for (int v = 0; v < 256; v++)
            {
                // One row holds every target value d; source channels differ so a swapped channel shows.
                for (int d = 0; d < 256; d++)
                {
                    rgSrc[d] = CPixel8(static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v),
                                       static_cast<uint8_t>(v ^ 0x5a), static_cast<uint8_t>(sa));
                    rgTable[d] = CPixel8(static_cast<uint8_t>(d), static_cast<uint8_t>(d ^ 0xff),
                                         static_cast<uint8_t>(d * 7), static_cast<uint8_t>(d * 13));
                }
                rgVector = rgTable;
                rgSse2 = rgTable;
                BlendSpriteRowTable(rgTable.data(), rgSrc.data(), 256, static_cast<uint8_t>(nOpacity));
                BlendSpriteRow(rgVector.data(), rgSrc.data(), 256, static_cast<uint8_t>(nOpacity));
                const int nDone = BlendSpriteRowSse2(rgSse2.data(), rgSrc.data(), 256, static_cast<uint8_t>(nOpacity));
                BlendSpriteRowTable(rgSse2.data() + nDone, rgSrc.data() + nDone, 256 - nDone,
                                    static_cast<uint8_t>(nOpacity));
                ASSERT_TRUE(rgTable == rgVector) << "opacity " << nOpacity << " alpha " << sa << " value " << v;
                ASSERT_TRUE(rgTable == rgSse2) << "opacity " << nOpacity << " alpha " << sa << " value " << v;
            }
}

TEST(SpriteBlend, ShortRowsAndTailsMatchAndStayInside)
{
    ASSERT_TRUE(PrepareBlendingTable());
    std::mt19937 rng(5);
    for (int nCount = 0; nCount <= 19; nCount++)
        for (int nOffset = 0; nOffset < 4; nOffset++)
        {
            SCOPED_TRACE(testing::Message() << "count " << nCount << " offset " << nOffset);
            // A guard pixel on each side must never be written.
            std::vector<CPixel8> rgSrc(nCount + 8), rgA(nCount + 8), rgB;
            for (size_t i = 0; i < rgSrc.size(); i++)
            {
                const uint32_t r1 = rng(), r2 = rng();
                rgSrc[i] = CPixel8(r1 & 0xff, (r1 >> 8) & 0xff, (r1 >> 16) & 0xff, (r1 >> 24) & 0xff);
                rgA[i] = CPixel8(r2 & 0xff, (r2 >> 8) & 0xff, (r2 >> 16) & 0xff, (r2 >> 24) & 0xff);
            }
            rgB = rgA;
            const std::vector<CPixel8> rgBefore = rgA;
            BlendSpriteRowTable(rgA.data() + 1 + nOffset, rgSrc.data() + 1, nCount, 200);
            BlendSpriteRow(rgB.data() + 1 + nOffset, rgSrc.data() + 1, nCount, 200);
            EXPECT_TRUE(rgA == rgB);
            EXPECT_EQ(rgBefore[nOffset], rgB[nOffset]);
            EXPECT_EQ(rgBefore[1 + nOffset + nCount], rgB[1 + nOffset + nCount]);
        }
}

// Groups of pixels mixing clear, opaque and partly clear sources: an opaque pixel beside blended ones must take the
// source's alpha 255 and its neighbours keep the target's, at full opacity and below it.
TEST(SpriteBlend, MixedClearOpaqueAndSoftPixelsMatchTableRow)
{
    ASSERT_TRUE(PrepareBlendingTable());
    std::mt19937 rng(11);
    constexpr int COUNT = 203; // not a multiple of any vector width: the tail is checked too
    for (int nOpacity : {255, 200, 1})
        for (int nRow = 0; nRow < 200; nRow++)
        {
            std::vector<CPixel8> rgSrc(COUNT), rgTable(COUNT), rgVector;
            for (int i = 0; i < COUNT; i++)
            {
                const uint32_t r1 = rng(), r2 = rng();
                const uint32_t nPick = (r1 >> 24) % 3;
                const uint8_t a = nPick == 0 ? 0 : (nPick == 1 ? 255 : static_cast<uint8_t>(r2 >> 24));
                rgSrc[i] = CPixel8(r1 & 0xff, (r1 >> 8) & 0xff, (r1 >> 16) & 0xff, a);
                rgTable[i] = CPixel8(r2 & 0xff, (r2 >> 8) & 0xff, (r2 >> 16) & 0xff, (r1 >> 16) & 0xff);
            }
            rgVector = rgTable;
            BlendSpriteRowTable(rgTable.data(), rgSrc.data(), COUNT, static_cast<uint8_t>(nOpacity));
            BlendSpriteRow(rgVector.data(), rgSrc.data(), COUNT, static_cast<uint8_t>(nOpacity));
            ASSERT_TRUE(rgTable == rgVector) << "opacity " << nOpacity << " row " << nRow;
        }
}
