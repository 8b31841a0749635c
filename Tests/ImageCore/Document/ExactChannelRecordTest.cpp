// The exact channel record of the page memory: every sample back bit for bit whatever the plane and the helpers,
// few bytes for a mask, and a cut or malformed record refused without a plane left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/ExactPack.h"
#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestStreamFile.h"
#include "Tests/Common/ThreadStripRunner.h"

namespace
{
std::vector<uint8_t> ExactChannelBytes(const CChannel8& ch)
{
    CTestStreamFile file;
    EXPECT_TRUE(CLosslessCodec().EncodeExactChannel(&ch, file.Get()));
    return file.Bytes();
}

// A plane whose steps wrap round: 0 next to 255 and back, where a step of the sample's own width would not do.
std::unique_ptr<CChannel8> Sawtooth8(uint32_t nWidth, uint32_t nHeight)
{
    auto pCh = std::make_unique<CChannel8>();
    if (!pCh->Create(nWidth, nHeight))
        return nullptr;
    for (uint32_t i = 0; i < pCh->m_nbyteSize; ++i)
        pCh->m_pBits[i] = uint8_t(i % 5 == 0 ? 255 : i % 5 == 1 ? 0 : 250 + i % 5);
    return pCh;
}

struct PLANE_CASE
{
    const char* pszName;
    std::unique_ptr<CChannel8> (*fnMake)();
};

const PLANE_CASE PLANES[] = {
    {"one sample", [] { return TestChannels::Flat8(1, 1, 77); }},
    {"flat", [] { return TestChannels::Flat8(300, 200, 255); }},
    {"soft disc", [] { return TestChannels::Disc8(257, 131, 50.0, 20.0); }},
    {"ramp", [] { return TestChannels::RampX8(129, 67); }},
    {"noise", [] { return TestChannels::Noise8(97, 65, 3); }},
    {"wrapping steps", [] { return Sawtooth8(203, 7); }},
    // Several strips and two groups, the last of each shorter.
    {"two groups", [] { return Sawtooth8(2900, 2900); }},
};

TEST(ExactChannelRecord, EverySampleComesBackBitForBitWhateverThePlaneAndTheHelpers)
{
    for (const PLANE_CASE& c : PLANES)
    {
        const std::unique_ptr<CChannel8> pCh = c.fnMake();
        ASSERT_TRUE(pCh) << c.pszName;
        const std::vector<uint8_t> rgInline = ExactChannelBytes(*pCh);
        std::vector<uint8_t> rgThreaded;
        CChannel8 back;
        {
            CThreadStripRunner runner(4);
            rgThreaded = ExactChannelBytes(*pCh);
            CTestStreamFile in(rgInline);
            ASSERT_TRUE(CLosslessCodec().DecodeExactChannel(in.Get(), &back)) << c.pszName;
            EXPECT_EQ(in.Pos(), long(rgInline.size())) << c.pszName << ": the record ends where its reader stops";
        }
        EXPECT_TRUE(rgInline == rgThreaded) << c.pszName << ": the record depends on the helpers";
        ASSERT_EQ(back.m_nWidth, pCh->m_nWidth) << c.pszName;
        ASSERT_EQ(back.m_nHeight, pCh->m_nHeight) << c.pszName;
        EXPECT_EQ(0, std::memcmp(back.m_pBits, pCh->m_pBits, pCh->m_nbyteSize)) << c.pszName;
    }
}

TEST(ExactChannelRecord, AMaskTakesFewBytesAndNoiseNoMoreThanItsBound)
{
    // Constant blocks keep only their heads: a mask that is mostly 0 and 255 packs far below a byte a sample.
    const auto pDisc = TestChannels::Disc8(1024, 1024, 300.0, 8.0);
    EXPECT_LT(ExactChannelBytes(*pDisc).size(), pDisc->m_nbyteSize / 8);
    const auto pNoise = TestChannels::Noise8(1024, 1024, 9);
    EXPECT_LE(ExactChannelBytes(*pNoise).size(),
              4 + 4 * 4 + 4 * ExactPack::StripBound(ExactPack::STRIP_PIXELS, 1));
}

TEST(ExactChannelRecord, AChannelWithoutPlaneReadsBackWithout)
{
    CChannel8 none;
    const std::vector<uint8_t> rg = ExactChannelBytes(none);
    EXPECT_EQ(rg, std::vector<uint8_t>(4, 0));
    auto pBack = TestChannels::Flat8(3, 3, 1);
    CTestStreamFile in(rg);
    ASSERT_TRUE(CLosslessCodec().DecodeExactChannel(in.Get(), pBack.get()));
    EXPECT_EQ(pBack->m_pBits, nullptr);
}

TEST(ExactChannelRecord, ACutOrMalformedRecordIsRefusedAndLeavesNoPlane)
{
    const auto pCh = TestChannels::Noise8(70, 3, 4); // 210 samples: three full blocks and a short one
    const std::vector<uint8_t> rg = ExactChannelBytes(*pCh);
    auto refused = [](const std::vector<uint8_t>& rgBytes) {
        CChannel8 back;
        CTestStreamFile in(rgBytes);
        return !CLosslessCodec().DecodeExactChannel(in.Get(), &back) && back.m_pBits == nullptr;
    };
    for (size_t n = 0; n < rg.size(); ++n)
        EXPECT_TRUE(refused(std::vector<uint8_t>(rg.begin(), rg.begin() + long(n)))) << "cut at " << n;

    // Behind the head (4 bytes) and the one strip's size (4 bytes) the first block's head byte: width in the low
    // five bits, the step flag on top.
    constexpr size_t FIRST_BLOCK = 8;
    struct MALFORMED
    {
        const char* pszWhat;
        size_t nAt;
        uint8_t nValue;
    } rgCases[] = {
        {"a strip larger than a strip can be", 4, 0xFF},
        {"a strip one byte shorter than its blocks", 4, uint8_t(rg[4] - 1)},
        {"a width beyond 16 bits", FIRST_BLOCK, 17},
        {"an unknown flag", FIRST_BLOCK, uint8_t(rg[FIRST_BLOCK] | 0x40)},
    };
    for (const MALFORMED& c : rgCases)
    {
        std::vector<uint8_t> rgBad = rg;
        rgBad[c.nAt] = c.nValue;
        EXPECT_TRUE(refused(rgBad)) << c.pszWhat;
    }

    // A block of values wider than a byte is not a channel's, however well formed: 64 values of 9 bits.
    std::vector<uint8_t> rgWide = {1, 0, 64, 0};
    const size_t nStrip = 3 + 8 * 9;
    for (int i = 0; i < 4; ++i)
        rgWide.push_back(uint8_t(nStrip >> (8 * i)));
    rgWide.push_back(9);
    rgWide.push_back(0);
    rgWide.push_back(0);
    rgWide.insert(rgWide.end(), 8 * 9, 0xFF);
    EXPECT_TRUE(refused(rgWide));
}
} // namespace
