// The stored colour-key record: defaults, zeroed reserved bytes, and the first-shipped bytes read with today's code.
#include "Src/Algorithm/Matting/MattingRecords.h"

#include "Src/Algorithm/Framework/ParamRecord.h"
#include "Tests/Common/Golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> BytesOf(const CHROMAKEY_PARAM& rec)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&rec);
    return std::vector<uint8_t>(p, p + sizeof(rec));
}
} // namespace

TEST(MattingRecords, ChromakeyDefaultsAndZeroedReservedBytes)
{
    const CHROMAKEY_PARAM rec;
    EXPECT_EQ(rec.nSize, 360);
    for (const CPixel16& px : rec.rgKeyColors)
        EXPECT_EQ(px, CPixel16(0, 0, 0, 0));
    EXPECT_EQ(rec.nKeyColors, 0);
    EXPECT_EQ(rec.nHueLeft, 2000);
    EXPECT_EQ(rec.nHueRight, 2000);
    EXPECT_EQ(rec.nSatMix, 0);
    EXPECT_EQ(rec.nEdgeRefine, 2);
    EXPECT_EQ(rec.nRemoveReflection, 0);
    EXPECT_EQ(rec.nFeather, 0);
    EXPECT_EQ(rec.bBatch, 0);
    for (uint8_t v : rec.rgLevelCurve)
        EXPECT_EQ(v, 0);
    const std::vector<uint8_t> rgBytes = BytesOf(rec);
    for (size_t i : {2u, 3u, 4u, 5u, 6u, 7u, 89u, 98u, 99u})
        EXPECT_EQ(rgBytes[i], 0) << "reserved byte " << i;
}

TEST(MattingRecords, ChromakeyDefaultsMatchTheFirstShippedBytes)
{
    const CHROMAKEY_PARAM rec;
    EXPECT_TRUE(Golden::MatchesBytes("Records/ChromakeyParam.bin", BytesOf(rec)));
}

TEST(MattingRecords, StoredChromakeyRecordsReadWithTodaysCode)
{
    std::vector<uint8_t> rgStored = Golden::ReadBytes(Golden::DataPath("Records/ChromakeyParam.bin"));
    ASSERT_EQ(rgStored.size(), 360u);
    // A stored step with colours, settings and a curve, as the scheme runner replays it.
    rgStored[8] = 0x34;  // first key colour's blue, low byte
    rgStored[88] = 3;    // three colours
    rgStored[95] = 5;    // edge refine
    rgStored[100] = 1;   // batch
    rgStored[104 + 255] = 255;
    CHROMAKEY_PARAM rec;
    ASSERT_TRUE(CopyParamRecord(rec, rgStored.data()));
    EXPECT_EQ(rec.rgKeyColors[0].b, 0x34);
    EXPECT_EQ(rec.nKeyColors, 3);
    EXPECT_EQ(rec.nEdgeRefine, 5);
    EXPECT_EQ(rec.bBatch, 1);
    EXPECT_EQ(rec.rgLevelCurve[255], 255);
    EXPECT_EQ(rec.nHueLeft, 2000);

    // A record cut after the colour count keeps today's later defaults.
    std::vector<uint8_t> rgShort(rgStored.begin(), rgStored.begin() + 89);
    const uint16_t nShort = 89;
    std::memcpy(rgShort.data(), &nShort, sizeof(nShort));
    CHROMAKEY_PARAM recShort;
    ASSERT_TRUE(CopyParamRecord(recShort, rgShort.data()));
    EXPECT_EQ(recShort.nKeyColors, 3);
    EXPECT_EQ(recShort.nEdgeRefine, 2);
    EXPECT_EQ(recShort.bBatch, 0);
    EXPECT_EQ(recShort.nSize, 360);
}
