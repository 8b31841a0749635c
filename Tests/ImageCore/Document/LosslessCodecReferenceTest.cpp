// Lossless raster codec against a plain one-pixel-at-a-time reference of the 16-bit record kept here: the same
// words and bytes for random, extreme and decoded pixels and for photo-like layers large enough to be split into
// slabs across threads, the same pixels when read back, and failures in the middle of a large record.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestStreamFile.h"

namespace
{
// ----- Reference: the word search as first shipped, one pixel at a time, tables indexed by difference -----
constexpr int REF_LUMA_SEARCH = 3;
// The 10-bit chroma fields hold a signed step plus 512, so a stored 512 means no colour and the
// steps run from -512 to 511.
constexpr int REF_ZERO = 512;
constexpr int REF_MAX = 1023;
// One chroma step stands for 64 in the decoder's arithmetic, so in red a step moves the result by
// about 89.8 and in blue by about 113.
constexpr int REF_UNIT = 64;
// Component minus luma can be negative, so table indexes are shifted by 65536. With components up
// to 65535 and luma up to 65520 the index stays between 16 and 131071, inside the 131072 entries.
constexpr int REF_DIFF_OFFSET = 65536;
// Marks a difference that no chroma step produces. It cannot be mistaken for a step, since those
// stay within -512 to 511.
constexpr int16_t REF_NO_STEP = INT16_MIN;

// Rounds towards minus infinity, where the built-in division rounds towards zero: -7 / 2 gives -3,
// and the correction makes it -4. The green solver needs this because its numerators are often
// negative.
int RefFloorDiv(int a, int b)
{
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Inverts the decoder's red and blue chroma products: the entry at a given component-minus-luma
// difference is the one step that yields it. Neighbouring steps lie at least 89 apart, so no two
// steps share an entry.
struct CRefTables
{
    std::vector<int16_t> rgR = std::vector<int16_t>(2 * REF_DIFF_OFFSET, REF_NO_STEP);
    std::vector<int16_t> rgB = std::vector<int16_t>(2 * REF_DIFF_OFFSET, REF_NO_STEP);
    CRefTables()
    {
        for (int k = -REF_ZERO; k <= REF_MAX - REF_ZERO; ++k)
        {
            // The same product and shift as in RefDecodeWord, including its rounding down: step 1
            // lands on 89 and step -1 on -90. If either formula changes alone, the search misses
            // words that exist.
            rgR[((k * REF_UNIT * 1437) >> 10) + REF_DIFF_OFFSET] = int16_t(k);
            rgB[((k * REF_UNIT * 1812) >> 10) + REF_DIFF_OFFSET] = int16_t(k);
        }
    }
};

const CRefTables& RefTables()
{
    static const CRefTables tables;
    return tables;
}

// Packs luma into the top 12 bits, then blue chroma and red chroma with 10 bits each. Nothing is
// masked, so an argument out of range would spill into its neighbour; callers clamp or check
// first.
uint32_t RefMakeWord(int nY12, int nCb, int nCr)
{
    return (uint32_t(nY12) << 20) | (uint32_t(nCb) << 10) | uint32_t(nCr);
}

// Gives the direct, rounded word of a colour, which need not decode to that colour. Pure red
// (65535, 0, 0) has luma 19583, stored as 1223; its chroma steps are -173 and 511, stored as 339
// and 1023.
uint32_t RefFormulaWord(int nR, int nG, int nB)
{
    // The weights add up to 1024, so a grey keeps its own value as luma and white stays at 65535,
    // which fits 12 bits after the shift by 4.
    const int nY = (306 * nR + 601 * nG + 117 * nB) >> 10;
    const int nDb = nB - nY, nDr = nR - nY;
    // The shift works on the magnitude and the sign is put back afterwards, so steps round towards
    // zero on both sides. Shifting a negative value directly would round down and give other
    // words.
    int nCb = (std::abs(nDb) * 579) >> 16;
    int nCr = (std::abs(nDr) * 730) >> 16;
    if (nDb < 0)
        nCb = -nCb;
    if (nDr < 0)
        nCr = -nCr;
    // The clamp is needed for strong blues: pure blue has luma 7487 and a blue step of 512, which
    // would be stored as 1024 and overflow its ten bits.
    nCb = std::clamp(nCb + REF_ZERO, 0, REF_MAX);
    nCr = std::clamp(nCr + REF_ZERO, 0, REF_MAX);
    return RefMakeWord(nY >> 4, nCb, nCr);
}

// Integer inverse of the word. Luma comes back with its low four bits zero, so white reads back as
// 65520. The clamps make several words decode to the same 0 or 65535, which is why RefPixelWord
// treats those two values apart.
void RefDecodeWord(uint32_t nWord, int& nR, int& nG, int& nB)
{
    const int y = int(nWord >> 20) << 4;
    const int cb = (int((nWord >> 10) & 0x3FF) - REF_ZERO) * REF_UNIT;
    const int cr = (int(nWord & 0x3FF) - REF_ZERO) * REF_UNIT;
    nR = std::clamp(y + ((cr * 1437) >> 10), 0, 65535);
    nG = std::clamp(y - ((cb * 352 + cr * 731) >> 10), 0, 65535);
    nB = std::clamp(y + ((cb * 1812) >> 10), 0, 65535);
}

bool RefDecodesTo(uint32_t nWord, int nR, int nG, int nB)
{
    int r, g, b;
    RefDecodeWord(nWord, r, g, b);
    return r == nR && g == nG && b == nB;
}

// Takes signed steps, rejects those outside the ten-bit fields and accepts a word only if it
// decodes to exactly the wanted colour. The output is written on success alone.
bool RefTryWord(int nY12, int nCb, int nCr, int nR, int nG, int nB, uint32_t* pWord)
{
    nCb += REF_ZERO;
    nCr += REF_ZERO;
    if (nCb < 0 || nCb > REF_MAX || nCr < 0 || nCr > REF_MAX)
        return false;
    const uint32_t nWord = RefMakeWord(nY12, nCb, nCr);
    if (!RefDecodesTo(nWord, nR, nG, nB))
        return false;
    *pWord = nWord;
    return true;
}

// Prefers the formula word if it decodes exactly; otherwise it searches lumas within three steps
// of it and returns the first exact word. Several words can decode to one colour, so the order in
// which candidates are tried decides the result and is part of what the codec is compared against.
uint32_t RefPixelWord(int nR, int nG, int nB)
{
    const uint32_t nFormula = RefFormulaWord(nR, nG, nB);
    if (RefDecodesTo(nFormula, nR, nG, nB))
        return nFormula;
    const CRefTables& tab = RefTables();
    const int nY0 = int(nFormula >> 20);
    const int nCb0 = int((nFormula >> 10) & 0x3FF) - REF_ZERO;
    const int nCr0 = int(nFormula & 0x3FF) - REF_ZERO;
    // A component at either end of the range may be the result of clamping. Many steps could then
    // have produced it, so the table, which knows only unclamped products, cannot name the step.
    const bool bClampR = nR == 0 || nR == 65535;
    const bool bClampB = nB == 0 || nB == 65535;
    uint32_t nWord;
    for (int dy = -REF_LUMA_SEARCH; dy <= REF_LUMA_SEARCH; ++dy)
    {
        const int nY12 = nY0 + dy;
        if (nY12 < 0 || nY12 > 4095)
            continue;
        const int y = nY12 << 4;
        int kr = 0, kb = 0;
        // Without clamping exactly one step fits a given luma, or none does. If none does, no word
        // with this luma can give the red value and the search moves on.
        if (!bClampR && (kr = tab.rgR[nR - y + REF_DIFF_OFFSET]) == REF_NO_STEP)
            continue;
        if (!bClampB && (kb = tab.rgB[nB - y + REF_DIFF_OFFSET]) == REF_NO_STEP)
            continue;
        if (!bClampR && !bClampB)
        {
            // Both steps are fixed by red and blue, so a single candidate is left and green merely
            // confirms or rejects it.
            if (RefTryWord(nY12, kb, kr, nR, nG, nB, &nWord))
                return nWord;
            continue;
        }
        // Turns the green formula round: for an exact green, the weighted chroma sum has to lie
        // from t up to t + 1023. With one chroma known, the other follows by division.
        const int t = (y - nG) * 1024;
        if (!bClampR)
        {
            // One blue step adds 64 * 352 = 22528 to the sum, far more than the 1024 values
            // allowed, so only k (when the division is exact) or k + 1 can hit. The two outermost
            // steps are tried as well, for a green that is itself clamped.
            const int k = RefFloorDiv(t - kr * REF_UNIT * 731, REF_UNIT * 352);
            for (int c : {k, k + 1, -REF_ZERO, REF_MAX - REF_ZERO})
                if (RefTryWord(nY12, c, kr, nR, nG, nB, &nWord))
                    return nWord;
            continue;
        }
        if (!bClampB)
        {
            // The same solution with the roles exchanged: blue's step is known and red's is found
            // from green, one step counting 64 * 731 = 46784.
            const int k = RefFloorDiv(t - kb * REF_UNIT * 352, REF_UNIT * 731);
            for (int c : {k, k + 1, -REF_ZERO, REF_MAX - REF_ZERO})
                if (RefTryWord(nY12, kb, c, nR, nG, nB, &nWord))
                    return nWord;
            continue;
        }
        // With red and blue both at an end of the range neither step is known. Red steps are tried
        // from the formula's outwards, then the two extremes, and green gives the blue step for
        // each.
        for (int r : {nCr0, nCr0 - 1, nCr0 + 1, nCr0 - 2, nCr0 + 2, -REF_ZERO, REF_MAX - REF_ZERO})
        {
            const int k = RefFloorDiv(t - r * REF_UNIT * 731, REF_UNIT * 352);
            for (int c : {k, k + 1, -REF_ZERO, REF_MAX - REF_ZERO, nCb0})
                if (RefTryWord(nY12, c, r, nR, nG, nB, &nWord))
                    return nWord;
        }
    }
    // No exact word was found within the search, so the rounded one stands and the pixel changes
    // slightly on decoding.
    return nFormula;
}

// Appends the low nBytes bytes, lowest first, whatever the machine's byte order: 0x0102 in two
// bytes becomes 02 01. Higher bits are dropped silently.
void PutLe(std::vector<uint8_t>& rg, uint64_t v, int nBytes)
{
    for (int k = 0; k < nBytes; ++k)
        rg.push_back(uint8_t(v >> (8 * k)));
}

// The whole 16-bit record as the reference writes it.
std::vector<uint8_t> RefRecord(const CHalvicImage16& img)
{
    // Order of the record: width and height in two bytes each, four bytes per pixel, one alpha
    // flag, and, if the flag is 1, an eight-byte length with the zlib stream of the alpha bytes.
    std::vector<uint8_t> rg;
    PutLe(rg, img.m_nWidth, 2);
    PutLe(rg, img.m_nHeight, 2);
    std::vector<uint8_t> rgAlpha(img.m_nTotalPixel);
    bool bAlpha = false;
    for (uint32_t i = 0; i < img.m_nTotalPixel; ++i)
    {
        const CPixel16& p = img.m_pBits[i];
        PutLe(rg, RefPixelWord(p.r, p.g, p.b), 4);
        rgAlpha[i] = uint8_t(p.a >> 8);
        // The flag looks at all 16 bits, not at the stored byte: an alpha of 65534 is stored as
        // 255 and still makes the record carry an alpha stream.
        bAlpha |= p.a < 65535;
    }
    rg.push_back(bAlpha ? 1 : 0);
    if (bAlpha)
    {
        // Goes into compress() as the room available and comes out as the stream's real length, so
        // it may be written to the record only after the call.
        uLongf nLen = compressBound(uLong(rgAlpha.size()));
        std::vector<uint8_t> rgStream(nLen);
        EXPECT_EQ(compress(rgStream.data(), &nLen, rgAlpha.data(), uLong(rgAlpha.size())), Z_OK);
        PutLe(rg, nLen, 8);
        rg.insert(rg.end(), rgStream.begin(), rgStream.begin() + long(nLen));
    }
    return rg;
}

// ----- Inputs -----
const int EDGE_VALUES[] = {0, 1, 2, 15, 16, 17, 255, 256, 4095, 4096, 32767, 32768, 65279, 65280, 65519, 65520, 65533, 65534, 65535};

// A pixel from one of five families in turn: uniform; a decoded word (a fixed point); a decoded word nudged by up
// to two steps (near a fixed point); extremes in every component; extremes in red and blue with green free.
CPixel16 SamplePixel(std::mt19937& gen, uint32_t i)
{
    const int nEdges = int(sizeof(EDGE_VALUES) / sizeof(EDGE_VALUES[0]));
    auto edge = [&] { return EDGE_VALUES[gen() % unsigned(nEdges)]; };
    // Adds -2 to 2 and clamps, so a pixel close to a decoded one may have no exact word at all,
    // which exercises the fallback to the formula word.
    auto nudge = [&](int v) { return std::clamp(v + int(gen() % 5) - 2, 0, 65535); };
    int r, g, b;
    switch (i % 5)
    {
    case 0:
        r = int(gen() & 0xFFFF), g = int(gen() & 0xFFFF), b = int(gen() & 0xFFFF);
        break;
    case 1:
        // Any 32-bit number is a valid word, since the three fields fill all its bits, so raw
        // generator output can be decoded directly.
        RefDecodeWord(gen(), r, g, b);
        break;
    case 2:
        RefDecodeWord(gen(), r, g, b);
        r = nudge(r), g = nudge(g), b = nudge(b);
        break;
    case 3:
        r = edge(), g = edge(), b = edge();
        break;
    default:
        r = edge(), g = int(gen() & 0xFFFF), b = edge();
        break;
    }
    // About two pixels in three are opaque; the others draw a further random alpha. The number of
    // draws per pixel varies, so changing one family shifts all pixels after it.
    return CPixel16(uint16_t(r), uint16_t(g), uint16_t(b), uint16_t(gen() % 3 ? 65535 : gen() & 0xFFFF));
}

// 1024 x 1024 pixels of SamplePixel: four slabs of words.
std::unique_ptr<CHalvicImage16> RandomLayer()
{
    auto img = std::make_unique<CHalvicImage16>();
    EXPECT_TRUE(img->Create(1024, 1024));
    std::mt19937 gen(20240611);
    for (uint32_t i = 0; i < img->m_nTotalPixel; ++i)
        img->m_pBits[i] = SamplePixel(gen, i);
    return img;
}

// A photo-like layer: smooth gradients with sensor-like noise, clipped highlights and shadows, flat runs, and a
// soft-edged cut-out in the alpha. 1100 x 700 pixels: three slabs, the last one short.
std::unique_ptr<CHalvicImage16> PhotoLayer()
{
    constexpr uint32_t W = 1100, H = 700;
    auto img = std::make_unique<CHalvicImage16>();
    EXPECT_TRUE(img->Create(W, H));
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, 300.0);
    const double cx = W / 2.0, cy = H / 2.0, dRadius = H * 0.45;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
        {
            // The ramps overshoot the 16-bit range on purpose: red climbs towards 70000 and green
            // runs from -3000 to nearly 67000. The clamp below then produces clipped areas, where
            // the search has to deal with components at the ends.
            double r = 20000 + 50000.0 * x / W + noise(gen);
            double g = -3000 + 70000.0 * y / H + noise(gen);
            double b = 40000 - 45000.0 * (x + y) / (W + H) + noise(gen);
            if (x >= 900 && y < 100)
                r = g = b = 65535; // blown sky
            if (x < 50)
                r = g = b = 12345; // a flat fill
            // Signed distance to a circle of radius 315, negative inside. Alpha falls linearly
            // over 16 pixels: 65535 at -8, 32767 on the circle, 0 at 8.
            const double d = std::hypot(x - cx, y - cy) - dRadius;
            const double a = d < -8 ? 65535 : d > 8 ? 0 : 65535 * (8 - d) / 16;
            *img->GetBuffer(int(x), int(y)) =
                CPixel16(uint16_t(std::clamp(r, 0.0, 65535.0)), uint16_t(std::clamp(g, 0.0, 65535.0)),
                         uint16_t(std::clamp(b, 0.0, 65535.0)), uint16_t(a));
        }
    return img;
}

std::vector<uint8_t> Encode16(const CHalvicImage16& img)
{
    CTestStreamFile file;
    EXPECT_TRUE(CLosslessCodec().Encode(&img, file.Get()));
    return file.Bytes();
}

// The first index where two records differ, or -1.
long FirstDifference(const std::vector<uint8_t>& rgA, const std::vector<uint8_t>& rgB)
{
    // Stops at the end of the shorter record, so if one is merely the beginning of the other the
    // result is the shorter length and not -1.
    const auto it = std::mismatch(rgA.begin(), rgA.end(), rgB.begin(), rgB.end());
    return it.first == rgA.end() && it.second == rgB.end() ? -1 : long(it.first - rgA.begin());
}

// Decodes the record and checks every pixel against the reference decoder and the alpha rule.
void ExpectDecodesLikeReference(const std::vector<uint8_t>& rg, const CHalvicImage16& src)
{
    // The expected colours come from the words in the record and not from the source, because
    // encoding may round. An ASSERT in here leaves only this helper; the calling test goes on.
    CTestStreamFile file(rg);
    CHalvicImage16 back;
    ASSERT_TRUE(CLosslessCodec().Decode(file.Get(), &back));
    ASSERT_EQ(back.m_nWidth, src.m_nWidth);
    ASSERT_EQ(back.m_nHeight, src.m_nHeight);
    for (uint32_t i = 0; i < src.m_nTotalPixel; ++i)
    {
        // Words start behind the four bytes of the sides, so pixel 10 is read at byte 44.
        const size_t at = 4 + 4 * size_t(i);
        const uint32_t nWord = uint32_t(rg[at]) | (uint32_t(rg[at + 1]) << 8) | (uint32_t(rg[at + 2]) << 16) |
                               (uint32_t(rg[at + 3]) << 24);
        int r, g, b;
        RefDecodeWord(nWord, r, g, b);
        // Only the high byte of alpha survives: 255 comes back as fully opaque, any other byte
        // shifted up, so 300 becomes 256.
        const int a = src.m_pBits[i].a >> 8;
        const CPixel16 expect(uint16_t(r), uint16_t(g), uint16_t(b), uint16_t(a == 255 ? 65535 : a << 8));
        ASSERT_EQ(back.m_pBits[i], expect) << "pixel " << i;
    }
}
} // namespace

// Compares single words without any file, so a mismatch names its colour. The loop gives up after
// ten failures to keep the output readable.
TEST(LosslessCodecReference, WordsMatchTheReferenceOnAMillionPixels)
{
    std::mt19937 gen(99);
    int nFailures = 0;
    for (uint32_t i = 0; i < 1200000 && nFailures < 10; ++i)
    {
        const CPixel16 p = SamplePixel(gen, i);
        const uint32_t nRef = RefPixelWord(p.r, p.g, p.b);
        const uint32_t nOurs = CLosslessCodec::EncodeWord(p.r, p.g, p.b);
        if (nRef != nOurs)
        {
            ++nFailures;
            ADD_FAILURE() << p.r << " " << p.g << " " << p.b << ": reference " << std::hex << nRef << " ours "
                          << nOurs;
        }
    }
    EXPECT_EQ(nFailures, 0);
}

// All 19 * 19 * 19 = 6859 combinations, which reach the clamped branches of the search that
// uniform random colours hardly ever meet.
TEST(LosslessCodecReference, WordsMatchTheReferenceOnEveryExtremeTriple)
{
    for (int r : EDGE_VALUES)
        for (int g : EDGE_VALUES)
            for (int b : EDGE_VALUES)
                ASSERT_EQ(CLosslessCodec::EncodeWord(r, g, b), RefPixelWord(r, g, b)) << r << " " << g << " " << b;
}

TEST(LosslessCodecReference, RecordsMatchTheReferenceByteForByte)
{
    struct Case
    {
        const char* pszName;
        std::unique_ptr<CHalvicImage16> img;
    };
    Case rgCases[] = {{"random and extreme pixels", RandomLayer()},
                      {"photo-like layer", PhotoLayer()},
                      {"decoded photo", std::make_unique<CHalvicImage16>()}};
    // A decoded layer: every pixel has a word that reads back as it, so the search finds words everywhere.
    {
        // Filled only after the array exists, because it decodes the record of the photo-like case
        // at index 1; reordering the cases breaks this.
        CTestStreamFile file(Encode16(*rgCases[1].img));
        ASSERT_TRUE(CLosslessCodec().Decode(file.Get(), rgCases[2].img.get()));
    }
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        const auto rgOurs = Encode16(*c.img);
        const auto rgRef = RefRecord(*c.img);
        EXPECT_EQ(rgOurs.size(), rgRef.size());
        EXPECT_EQ(FirstDifference(rgOurs, rgRef), -1);
        ExpectDecodesLikeReference(rgOurs, *c.img);
    }
}

TEST(LosslessCodecReference, OpaqueRecordOfSeveralSlabsEndsWithZeroFlag)
{
    auto img = PhotoLayer();
    for (uint32_t i = 0; i < img->m_nTotalPixel; ++i)
        img->m_pBits[i].a = 65535;
    const auto rg = Encode16(*img);
    // With no alpha below 65535 the record ends at the flag: 4 + 4 * 770000 + 1 = 3080005 bytes.
    ASSERT_EQ(rg.size(), 4 + 4 * size_t(img->m_nTotalPixel) + 1);
    EXPECT_EQ(rg.back(), 0);
    EXPECT_EQ(FirstDifference(rg, RefRecord(*img)), -1);
}

TEST(LosslessCodecReference, WriteFailureInALargeRecordFails)
{
    // Every write to /dev/full fails once the stream buffer is flushed: the words of later slabs cannot land.
    FILE* pFull = std::fopen("/dev/full", "wb");
    if (!pFull)
        GTEST_SKIP() << "no /dev/full";
    auto img = PhotoLayer();
    // The record is about 3 MB, far more than a stdio buffer holds, so the error appears while
    // Encode is still writing and not first in fclose.
    EXPECT_FALSE(CLosslessCodec().Encode(img.get(), pFull));
    std::fclose(pFull);
}

TEST(LosslessCodecReference, LargeRecordCutInsideTheWordsOrAlphaFails)
{
    const auto img = PhotoLayer();
    const auto rg = Encode16(*img);
    const size_t nWords = 4 + 4 * size_t(img->m_nTotalPixel);
    // The cuts fall behind the sides, two bytes into the first word of the second slab (262144
    // pixels each), one byte before the words end, just before the flag, halfway through the alpha
    // length, and one byte before the end of the alpha stream.
    for (size_t n : {size_t(4), size_t(4 + 4 * 262144 + 2), nWords - 1, nWords, nWords + 5, rg.size() - 1})
    {
        SCOPED_TRACE(n);
        CTestStreamFile file(std::vector<uint8_t>(rg.begin(), rg.begin() + long(n)));
        CHalvicImage16 back;
        EXPECT_FALSE(CLosslessCodec().Decode(file.Get(), &back));
    }
}
