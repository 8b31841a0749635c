// The host sample mappings over every value: 8-bit 0..255 and 16-bit 0..32768 out to the hand-over file and back, and
// a whole row back into hosts of three and four planes with straight colour.
#include "Plugins/Shared/SampleMapping.h"

#include <gtest/gtest.h>

namespace
{
TEST(HandOverMapping, EveryHostValueComesBackUnchanged)
{
    for (uint32_t v = 0; v <= 255; ++v)
    {
        ASSERT_EQ(v * 257, HostToFileSample(v, 8));
        ASSERT_EQ(v, FileToHostSample(HostToFileSample(v, 8), 8));
    }
    for (uint32_t v = 0; v <= 32768; ++v)
        ASSERT_EQ(v, FileToHostSample(HostToFileSample(v, 16), 16)) << v;
    EXPECT_EQ(65534, HostToFileSample(32767, 16));
    EXPECT_EQ(65535, HostToFileSample(32768, 16));
    EXPECT_EQ(32767u, FileToHostSample(65534, 16));
    EXPECT_EQ(32768u, FileToHostSample(65535, 16)) << "full transparency is the host's 32768";
    EXPECT_EQ(0u, FileToHostSample(0, 16));
    EXPECT_EQ(0u, FileToHostSample(0, 8));
}

TEST(HandOverMapping, RowsComeBackStraightIntoEitherPlaneCount)
{
    // Two pixels of the result: a colour half transparent, then one fully transparent.
    const uint16_t rgFile[8] = {51400, 25700, 12850, 32896, 65535, 65535, 65535, 0};
    uint8_t rg8[8] = {};
    FileRowToHost(rgFile, 4, 8, 4, 2, rg8);
    EXPECT_EQ((std::vector<uint8_t>{200, 100, 50, 128, 255, 255, 255, 0}), std::vector<uint8_t>(rg8, rg8 + 8))
        << "8-bit colour stays straight, like 16-bit";
    uint16_t rg16[6] = {};
    FileRowToHost(rgFile, 4, 16, 3, 2, rg16);
    EXPECT_EQ((std::vector<uint16_t>{25700, 12850, 6425, 32768, 32768, 32768}), std::vector<uint16_t>(rg16, rg16 + 6))
        << "a three-plane host gets the colour, the transparency is dropped";

    const uint8_t rgHost[6] = {0, 1, 255, 128, 64, 32};
    uint16_t rgOut[6] = {};
    HostRowToFile(rgHost, 8, 3, 2, rgOut);
    EXPECT_EQ((std::vector<uint16_t>{0, 257, 65535, 32896, 16448, 8224}), std::vector<uint16_t>(rgOut, rgOut + 6));
}
} // namespace
