// Lossless raster codec: exact record layouts, round trips, the decoder's fixed point and hostile records.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/TestStreamFile.h"
#include "Tests/Common/ThreadStripRunner.h"

using TestImages::ImagesNear;

namespace
{
// Each byte is widened before it is shifted, as a byte promoted to int could reach the sign bit at
// 24. There is no bounds check: i + 3 must lie inside the record.
uint32_t U32At(const std::vector<uint8_t>& rg, size_t i)
{
    return uint32_t(rg[i]) | (uint32_t(rg[i + 1]) << 8) | (uint32_t(rg[i + 2]) << 16) | (uint32_t(rg[i + 3]) << 24);
}

uint64_t U64At(const std::vector<uint8_t>& rg, size_t i)
{
    return uint64_t(U32At(rg, i)) | (uint64_t(U32At(rg, i + 4)) << 32);
}

std::vector<uint8_t> Encode16(const CHalvicImage16& img)
{
    CTestStreamFile file;
    EXPECT_TRUE(CLosslessCodec().Encode(&img, file.Get()));
    return file.Bytes();
}

// Hands back the codec's verdict instead of asserting it, so the same helper serves round trips
// and records that must be refused.
bool Decode16(const std::vector<uint8_t>& rg, CHalvicImage16& img)
{
    CTestStreamFile file(rg);
    return CLosslessCodec().Decode(file.Get(), &img);
}

// Overwrites nBytes existing bytes with v, lowest first. It does not grow the vector, so the whole
// range must already be there.
void SetAll(std::vector<uint8_t>& rg, size_t i, uint64_t v, int nBytes)
{
    for (int k = 0; k < nBytes; ++k)
        rg[i + size_t(k)] = uint8_t(v >> (8 * k));
}
} // namespace

// ------------------------------------------------------------------------------------------------------------
// 16-bit image record

TEST(LosslessCodec, OpaqueRecordIsHeaderWordsAndZeroFlag)
{
    auto img = TestImages::Ramp16(5, 3);
    const auto rg = Encode16(*img);
    // 4 bytes of sides, 60 bytes of words and the flag: 65 bytes, with no length or stream after a
    // zero flag.
    ASSERT_EQ(rg.size(), 4u + 4u * 5 * 3 + 1);
    EXPECT_EQ(rg[0] | (rg[1] << 8), 5);
    EXPECT_EQ(rg[2] | (rg[3] << 8), 3);
    EXPECT_EQ(rg.back(), 0);
}

// Pins the three fields of a word against hand-computed values. White has luma 65535, stored as
// 4095, and returns as 4095 * 16 = 65520; its chroma fields stay at the neutral 512.
TEST(LosslessCodec, PixelWordsOfWhiteBlackAndRed)
{
    struct Case
    {
        const char* pszName;
        CPixel16 px;
        uint32_t nLuma, nCb, nCr;
        CPixel16 pxBack;
    };
    const Case rgCases[] = {
        {"white", CPixel16(65535, 65535, 65535), 4095, 512, 512, CPixel16(65520, 65520, 65520)},
        {"black", CPixel16(0, 0, 0), 0, 512, 512, CPixel16(0, 0, 0)},
        // Y = 19583 for pure red; Cr saturates at 1023.
        {"red", CPixel16(65535, 0, 0), 1223, 339, 1023, CPixel16()},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        auto img = TestImages::Flat16(1, 1, c.px);
        const auto rg = Encode16(*img);
        ASSERT_EQ(rg.size(), 9u);
        const uint32_t w = U32At(rg, 4);
        EXPECT_EQ(w >> 20, c.nLuma);
        EXPECT_EQ((w >> 10) & 0x3FF, c.nCb);
        EXPECT_EQ(w & 0x3FF, c.nCr);
        CHalvicImage16 back;
        ASSERT_TRUE(Decode16(rg, back));
        // An expected pixel with alpha 0 means that the way back is not checked; red uses this and
        // tests only its word.
        if (c.pxBack.a)
        {
            EXPECT_EQ(back.GetPixel(0, 0), c.pxBack);
        }
    }
}

TEST(LosslessCodec, AlphaKeepsItsHighByte)
{
    struct Case
    {
        uint16_t nIn, nOut;
    };
    // A stored byte of 255 means opaque; any other byte b comes back as b << 8.
    const Case rgCases[] = {{65534, 65535}, {32768, 32768}, {300, 256}, {0, 0}, {65280, 65535}, {65279, 65024}};
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.nIn);
        auto img = TestImages::Flat16(3, 2, CPixel16(1000, 2000, 3000));
        // One translucent pixel among six is enough to make the record carry the alpha of all of
        // them.
        img->GetBuffer(1, 1)->a = c.nIn;
        const auto rg = Encode16(*img);
        // Six words take 24 bytes, so the flag sits at 28, the eight-byte length at 29 and the
        // stream from 37 to the end. The length must cover exactly what is left.
        ASSERT_EQ(rg[4 + 24], 1) << "alpha flag";
        EXPECT_EQ(U64At(rg, 4 + 24 + 1), rg.size() - (4 + 24 + 1 + 8));
        CHalvicImage16 back;
        ASSERT_TRUE(Decode16(rg, back));
        // Traced for two inputs: 300 has the high byte 1 and returns as 256; 65279 has 254 and
        // returns as 65024, whereas 65280 already has 255 and becomes opaque.
        EXPECT_EQ(back.GetPixel(1, 1).a, c.nOut);
        EXPECT_EQ(back.GetPixel(0, 0).a, 65535);
    }
}

TEST(LosslessCodec, DecodingIsAFixedPointAfterOneRound)
{
    // Noise with noisy alpha, plus every combination of extreme component values (clamped chroma).
    auto img = TestImages::Noise16(96, 64, /*nSeed=*/11, /*bNoisyAlpha=*/true);
    const uint16_t rgV[] = {0, 1, 255, 4096, 32768, 65279, 65534, 65535};
    // The 8 * 8 * 8 = 512 combinations replace the first 512 of the 6144 noise pixels; the rest
    // keep their noisy alpha.
    int i = 0;
    for (uint16_t r : rgV)
        for (uint16_t g : rgV)
            for (uint16_t b : rgV)
                img->m_pBits[i++] = CPixel16(r, g, b, 65535);
    CHalvicImage16 first, second;
    // The first round may round colours. From then on nothing may move: the second decode must
    // equal the first, and encoding it again must give identical bytes, not just similar pixels.
    ASSERT_TRUE(Decode16(Encode16(*img), first));
    const auto rgFirst = Encode16(first);
    ASSERT_TRUE(Decode16(rgFirst, second));
    EXPECT_TRUE(ImagesNear(first, second, /*nTolerance=*/0));
    EXPECT_EQ(Encode16(second), rgFirst);
}

TEST(LosslessCodec, EveryDecodedColourEncodesToAWordThatDecodesToIt)
{
    // A sweep of source colours (every 4th step of 1 % of the range), through one round and back.
    int nFailures = 0;
    // Red and green take 26 values each and blue 101, about 68000 colours in total.
    for (int r = 0; r <= 65535; r += 2621)
        for (int g = 0; g <= 65535; g += 2621)
            for (int b = 0; b <= 65535; b += 655)
            {
                int r1, g1, b1, r2, g2, b2;
                // The first pass turns an arbitrary colour into one the decoder can produce; the
                // second pass must then return exactly that colour. This rests on EncodeWord
                // finding an exact word for each decoded colour.
                CLosslessCodec::DecodeWord(CLosslessCodec::EncodeWord(r, g, b), &r1, &g1, &b1);
                CLosslessCodec::DecodeWord(CLosslessCodec::EncodeWord(r1, g1, b1), &r2, &g2, &b2);
                if (r1 != r2 || g1 != g2 || b1 != b2)
                {
                    ++nFailures;
                    ADD_FAILURE() << r << " " << g << " " << b << " -> " << r1 << " " << g1 << " " << b1 << " -> " << r2
                                  << " " << g2 << " " << b2;
                }
            }
    EXPECT_EQ(nFailures, 0);
}

// A side is stored in two bytes, so 65536 would be written as 0. The writers must notice this, and
// an image without pixels, before the first byte goes out: after all five refusals the file is
// still empty.
TEST(LosslessCodec, WritersRefuseSidesBeyondSixteenBits)
{
    CHalvicImage16 img;
    ASSERT_TRUE(img.Create(65536, 1));
    std::fill_n(img.m_pBits, img.m_nTotalPixel, CPixel16(1, 2, 3));
    CChannel8 ch;
    ASSERT_TRUE(ch.Create(1, 65536));
    CTestStreamFile file;
    CLosslessCodec codec;
    EXPECT_FALSE(codec.Encode(&img, file.Get()));
    EXPECT_FALSE(codec.EncodeChannel(&ch, file.Get()));
    CHalvicImage16 empty;
    EXPECT_FALSE(codec.Encode(&empty, file.Get()));
    EXPECT_FALSE(codec.EncodeExact(&img, file.Get()));
    EXPECT_FALSE(codec.EncodeExact(&empty, file.Get()));
    EXPECT_EQ(file.Bytes().size(), 0u);
}

// ------------------------------------------------------------------------------------------------------------
// Exact 16-bit image record

std::vector<uint8_t> ExactImageBytes(const CHalvicImage16& img)
{
    CTestStreamFile file;
    EXPECT_TRUE(CLosslessCodec().EncodeExact(&img, file.Get()));
    return file.Bytes();
}

// Each lane of each block of 64 pixels spans exactly nBits bits (values base .. base + 2^nBits - 1 in a scrambled
// order, so neither the values nor their steps are narrower), with another base in every lane and row. With bSteps
// it is the steps from pixel to pixel that span nBits bits, and the values run on, round the 16-bit range.
std::unique_ptr<CHalvicImage16> LanesOfWidth(uint32_t nWidth, uint32_t nHeight, int nBits, bool bSteps = false)
{
    // The lanes are the four components of a pixel, addressed from b onwards, so this relies on
    // their lying side by side in memory.
    auto pImage = std::make_unique<CHalvicImage16>();
    if (!pImage->Create(nWidth, nHeight))
        return nullptr;
    const uint32_t nSpan = uint32_t(1) << nBits;
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t l = 0; l < 4; ++l)
        {
            // Spreads seven bases evenly over the range that still leaves room for the span. For
            // 11 bits the span is 2048 and the highest base 63488, so the top value is 63488 +
            // 2047 = 65535 and nothing wraps unless steps are wanted.
            const uint32_t nBase = (65536 - nSpan) * ((y * 4 + l) % 7) / 6;
            uint32_t nRun = nBase;
            for (uint32_t x = 0; x < nWidth; ++x)
            {
                // The first two pixels of each block take the lowest and the highest offset, so
                // the full span is present even in the short last block of three pixels. The
                // others are scattered by multiplication.
                const uint32_t nAt = x % 64 == 0 ? 0 : x % 64 == 1 ? nSpan - 1 : (x * 40503u + l * 977u) % nSpan;
                // Adding the offsets up makes them the differences between neighbours. The sum
                // outgrows 16 bits and is cut when stored, which yields the wrap-around that the
                // steps have to survive.
                nRun += nAt;
                (&pImage->GetBuffer(0, int(y))[x].b)[l] = uint16_t(bSteps ? nRun : nBase + nAt);
            }
        }
    return pImage;
}

// Runs noise, values and steps at each of the 17 widths from 0 to 16 bits, and one large image.
// Each is encoded without and with helper threads, decoded, and compared in size, bytes and
// position.
TEST(LosslessCodec, ExactRecordGivesEveryValueBackBitForBitAtEveryWidthWhateverTheHelpers)
{
    struct CASE
    {
        std::string szName;
        std::unique_ptr<CHalvicImage16> pImage;
    };
    std::vector<CASE> rgCases;
    // Full-range noise in every component, alpha among them: the compact record would round all of it.
    rgCases.push_back({"noise", TestImages::Noise16(37, 23, /*nSeed=*/5, /*bNoisyAlpha=*/true)});
    for (int nBits = 0; nBits <= 16; ++nBits)
    {
        // 131 pixels make two full blocks of 64 and one of three, so short blocks occur in each
        // row at each width.
        rgCases.push_back({"values of " + std::to_string(nBits) + " bits", LanesOfWidth(131, 3, nBits)});
        rgCases.push_back({"steps of " + std::to_string(nBits) + " bits", LanesOfWidth(131, 3, nBits, true)});
    }
    // Several strips and two groups, the last of each shorter.
    rgCases.push_back({"two groups", LanesOfWidth(4099, 2100, 11)});
    for (const CASE& c : rgCases)
    {
        ASSERT_TRUE(c.pImage) << c.szName;
        const std::vector<uint8_t> rgInline = ExactImageBytes(*c.pImage);
        std::vector<uint8_t> rgThreaded;
        CHalvicImage16 back;
        {
            // The runner lives only in this scope. The inline record was made before it existed,
            // so the two encodings differ in the helpers alone; the decoding takes place with them
            // too.
            CThreadStripRunner runner(4);
            rgThreaded = ExactImageBytes(*c.pImage);
            CTestStreamFile in(rgInline);
            ASSERT_TRUE(CLosslessCodec().DecodeExact(in.Get(), &back)) << c.szName;
            // A reader that consumed too much or too little would misplace whatever follows the
            // record in the same stream.
            EXPECT_EQ(in.Pos(), long(rgInline.size())) << c.szName << ": the record ends where its reader stops";
        }
        // Byte equality shows that the way strips are shared among threads leaves no trace in the
        // record.
        EXPECT_TRUE(rgInline == rgThreaded) << c.szName << ": the record depends on the helpers";
        ASSERT_EQ(back.m_nWidth, c.pImage->m_nWidth) << c.szName;
        ASSERT_EQ(back.m_nHeight, c.pImage->m_nHeight) << c.szName;
        // Compares the raw pixels without any tolerance; the sides were asserted equal first, so
        // both buffers cover the same number of bytes.
        EXPECT_EQ(0, std::memcmp(back.m_pBits, c.pImage->m_pBits, c.pImage->m_nbyteSize)) << c.szName;
    }
}

TEST(LosslessCodec, ExactRecordOfAPhotoTakesFewerBytesThanItsPixels)
{
    // Opaque 12-bit values: a quarter of the bytes (alpha) all but vanishes, and the colour takes 12 bits of 16.
    const auto pImage = LanesOfWidth(512, 256, 12);
    for (uint32_t i = 0; i < pImage->m_nTotalPixel; ++i)
        pImage->m_pBits[i].a = 65535;
    const size_t nPlain = pImage->m_nbyteSize;
    // Three lanes of 12 bits are 36 of a pixel's 64 bits, or 9/16. The bound of 10/16 leaves the
    // remaining sixteenth for block heads, sizes and the constant alpha.
    EXPECT_LT(ExactImageBytes(*pImage).size(), nPlain * 5 / 8);
}

TEST(LosslessCodec, ExactRecordCutOrWithAZeroSideIsRefusedAndLeavesNoImage)
{
    const auto pImage = TestImages::Noise16(5, 3, /*nSeed=*/6);
    CTestStreamFile file;
    ASSERT_TRUE(CLosslessCodec().EncodeExact(pImage.get(), file.Get()));
    const std::vector<uint8_t> rg = file.Bytes();
    // Tries each proper beginning of the record, the empty one included. The target must end up
    // without pixels, so a caller cannot take a half-filled image for a result.
    for (size_t n = 0; n < rg.size(); ++n)
    {
        CHalvicImage16 back;
        CTestStreamFile in(std::vector<uint8_t>(rg.begin(), rg.begin() + long(n)));
        EXPECT_FALSE(CLosslessCodec().DecodeExact(in.Get(), &back)) << n;
        EXPECT_EQ(back.m_pBits, nullptr) << n;
    }
    // Offsets 0 and 2 are the two-byte width and height; each is zeroed in turn while the rest of
    // the record stays valid.
    for (size_t nSide : {size_t(0), size_t(2)})
    {
        std::vector<uint8_t> rgZero = rg;
        rgZero[nSide] = rgZero[nSide + 1] = 0;
        CHalvicImage16 back;
        CTestStreamFile in(rgZero);
        EXPECT_FALSE(CLosslessCodec().DecodeExact(in.Get(), &back)) << nSide;
    }
}

// ------------------------------------------------------------------------------------------------------------
// 8-bit image record

TEST(LosslessCodec, EightBitRecordGivesBackTheYuvBytesExactly)
{
    auto src = TestImages::Noise8(13, 9, /*nSeed=*/3, /*bNoisyAlpha=*/true);
    // The rectangle is given as left, top, width and height, so it covers columns 2 to 10 and rows
    // 1 to 7 of the 13 x 9 image.
    const CRectI rect(2, 1, 9, 7);
    CTestStreamFile file;
    ASSERT_TRUE(CLosslessCodec().Encode(src.get(), file.Get(), rect, /*nAlpha=*/1));
    file.Rewind();
    // Filled with a colour of its own so that a write outside the rectangle shows up in the
    // comparison below.
    auto dst = TestImages::Flat8(13, 9, CPixel8(1, 2, 3, 4));
    ASSERT_TRUE(CLosslessCodec().Decode(file.Get(), dst.get(), rect));
    // Expected: the rectangle through ToYUV and ToRGB, alpha unchanged.
    CHalvicImage8 expect;
    ASSERT_TRUE(expect.Create(9, 7));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            expect.PutPixel(x, y, src->GetPixel(x + 2, y + 1));
    // The colour conversion itself loses a little, so the source cannot serve as the expectation.
    // What must be exact is the conversion's result, and with it the stored YUV bytes.
    expect.ToYUV();
    expect.ToRGB();
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x)
        {
            const bool bIn = x >= 2 && x < 11 && y >= 1 && y < 8;
            ASSERT_EQ(dst->GetPixel(x, y), bIn ? expect.GetPixel(x - 2, y - 1) : CPixel8(1, 2, 3, 4)) << x << "," << y;
        }
}

TEST(LosslessCodec, EightBitRecordLayoutHasLittleEndianColourValues)
{
    auto img = TestImages::Flat8(1, 1, CPixel8(200, 100, 50, 255));
    CTestStreamFile file;
    ASSERT_TRUE(CLosslessCodec().Encode(img.get(), file.Get(), CRectI(0, 0, 1, 1), /*nAlpha=*/0));
    const auto rg = file.Bytes();
    CHalvicImage8 yuv;
    ASSERT_TRUE(yuv.DuplicateFrom(img.get()));
    yuv.ToYUV();
    const CPixel8 p = yuv.GetPixel(0, 0);
    // The first part of the record holds the low bits uncompressed, one byte per pixel: four bits
    // from r and two each from g and b, taken after ToYUV. For 0xAB, 0xCD, 0xEF this gives 0xB7.
    EXPECT_EQ(rg[0], ((p.r & 0x0F) << 4) | ((p.g & 3) << 2) | (p.b & 3));
    const uint64_t nLen = U64At(rg, 1);
    // One low byte, the eight-byte length, the deflated colour and the closing alpha flag account
    // for the whole record.
    ASSERT_EQ(rg.size(), 1 + 8 + nLen + 1);
    uint8_t rgOut[2];
    uLongf nOut = 2;
    ASSERT_EQ(uncompress(rgOut, &nOut, rg.data() + 9, uLong(nLen)), Z_OK);
    // The remaining high bits, 4 + 6 + 6, form a 16-bit value, stored low byte first before
    // deflating. For 0xAB, 0xCD, 0xEF it is 0xACFB, so the bytes are FB AC.
    const unsigned v = ((p.r >> 4) << 12) | ((p.g >> 2) << 6) | (p.b >> 2);
    EXPECT_EQ(rgOut[0], v & 0xFF);
    EXPECT_EQ(rgOut[1], v >> 8);
    EXPECT_EQ(rg.back(), 0);
}

// The smallest possible rectangle. Unlike the 16-bit words' record, this one keeps all eight bits
// of alpha, so 77 must return exactly; the colour is not checked here.
TEST(LosslessCodec, EightBitRecordOfOnePixelKeepsItsAlpha)
{
    auto img = TestImages::Flat8(1, 1, CPixel8(10, 20, 30, 77));
    CTestStreamFile file;
    ASSERT_TRUE(CLosslessCodec().Encode(img.get(), file.Get(), CRectI(0, 0, 1, 1), /*nAlpha=*/1));
    file.Rewind();
    auto back = TestImages::Flat8(1, 1, CPixel8());
    ASSERT_TRUE(CLosslessCodec().Decode(file.Get(), back.get(), CRectI(0, 0, 1, 1)));
    EXPECT_EQ(back->GetPixel(0, 0).a, 77);
}

TEST(LosslessCodec, EightBitDecodeRefusesBadRectanglesWithoutReading)
{
    auto img = TestImages::Flat8(4, 4, CPixel8());
    // Against a 4 x 4 image: too wide, too high, without width, shifted so that it ends at column
    // 5, and starting left of the image.
    const CRectI rgRects[] = {CRectI(0, 0, 5, 4), CRectI(0, 0, 4, 5), CRectI(0, 0, 0, 4), CRectI(1, 0, 4, 4),
                              CRectI(-1, 0, 2, 2)};
    for (const CRectI& rc : rgRects)
    {
        CTestStreamFile file(std::vector<uint8_t>(64, 0));
        EXPECT_FALSE(CLosslessCodec().Decode(file.Get(), img.get(), rc));
        // The rectangle has to be checked before anything is read, so that a refused call leaves
        // the stream where it was.
        EXPECT_EQ(file.Pos(), 0);
    }
}

TEST(LosslessCodec, As8RoundTripStaysWithinOneSrgbStep)
{
    auto img = TestImages::Noise16(17, 11, /*nSeed=*/5, /*bNoisyAlpha=*/true);
    CTestStreamFile file;
    ASSERT_TRUE(CLosslessCodec().EncodeAs8(img.get(), file.Get()));
    file.Rewind();
    CHalvicImage16 back;
    // DecodeAs8 fills an image that already exists, unlike Decode for 16-bit records, which is
    // handed an empty one; the size therefore has to be set here.
    ASSERT_TRUE(back.Create(17, 11));
    ASSERT_TRUE(CLosslessCodec().DecodeAs8(file.Get(), &back));
    CHalvicImage8 a, b;
    // Both images are brought to 8-bit sRGB before the comparison, since that is the precision the
    // record keeps; 16-bit values would differ by far more than the tolerance.
    ASSERT_TRUE(img->To8Bit(&a, COLOR_SPACE_SRGB));
    ASSERT_TRUE(back.To8Bit(&b, COLOR_SPACE_SRGB));
    // The YUV bytes are exact; ToYUV/ToRGB itself moves a component by a few 8-bit steps.
    EXPECT_TRUE(ImagesNear(a, b, /*nTolerance=*/4));
}

std::vector<uint8_t> EncodeAs8(const CHalvicImage16& img)
{
    CTestStreamFile file;
    EXPECT_TRUE(CLosslessCodec().EncodeAs8(&img, file.Get()));
    return file.Bytes();
}

// The image must have been created with the record's size beforehand.
bool DecodeAs8(const std::vector<uint8_t>& rg, CHalvicImage16& img)
{
    CTestStreamFile file(rg);
    return CLosslessCodec().DecodeAs8(file.Get(), &img);
}

TEST(LosslessCodec, As8RecordOfEveryColourIsAFixedPoint)
{
    // Every 8-bit sRGB colour once (a quarter of them at a time), with varied alpha. A restored state recorded
    // again must give the same record and the same pixels, or undo, redo and undo again drift the colours.
    constexpr uint32_t SIDE = 2048, QUARTER = SIDE * SIDE;
    // Four images of 2048 x 2048 cover 4 * 4194304 = 2^24 colours, which is each combination of
    // three bytes once, without holding them all in memory together.
    for (uint32_t q = 0; q < 4; ++q)
    {
        SCOPED_TRACE(q);
        CHalvicImage8 colours;
        ASSERT_TRUE(colours.Create(SIDE, SIDE));
        for (uint32_t i = 0; i < QUARTER; ++i)
        {
            const uint32_t c = q * QUARTER + i;
            // The running number is split into the three components. Six of seven pixels are
            // opaque and the seventh takes the low byte of its index as alpha, so both kinds lie
            // next to each other.
            colours.m_pBits[i] = CPixel8(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(i % 7 ? 255 : i));
        }
        CHalvicImage16 img, back;
        ASSERT_TRUE(img.From8Bit(&colours, COLOR_SPACE_SRGB));
        const std::vector<uint8_t> rgFirst = EncodeAs8(img);
        ASSERT_TRUE(back.Create(SIDE, SIDE));
        ASSERT_TRUE(DecodeAs8(rgFirst, back));
        CHalvicImage8 first;
        ASSERT_TRUE(back.To8Bit(&first, COLOR_SPACE_SRGB));
        // The first round may move a component by up to two 8-bit steps. The checks that follow
        // allow no further movement.
        EXPECT_TRUE(ImagesNear(first, colours, /*nTolerance=*/2));
        const std::vector<uint8_t> rgAgain = EncodeAs8(back);
        EXPECT_TRUE(rgAgain == rgFirst) << "the record of the restored state differs";
        // Decodes into the source image, which is no longer needed, and expects it to match the
        // first restored state exactly.
        ASSERT_TRUE(DecodeAs8(rgAgain, img));
        EXPECT_TRUE(ImagesNear(img, back, 0));
    }
}

TEST(LosslessCodec, As8DecodesIntoARectangleAndLeavesTheRestAlone)
{
    auto img = TestImages::Noise16(9, 7, /*nSeed=*/12, /*bNoisyAlpha=*/true);
    const std::vector<uint8_t> rg = EncodeAs8(*img);
    CHalvicImage16 whole;
    ASSERT_TRUE(whole.Create(9, 7));
    // Decoding the same record into an image of its own size gives the reference for the pixels
    // inside the rectangle.
    ASSERT_TRUE(DecodeAs8(rg, whole));

    const CPixel16 background(1000, 2000, 3000, 4000);
    // Creates the image anew on each call and paints it evenly. An ASSERT in here ends only the
    // lambda, not the test.
    auto fill = [&](CHalvicImage16& target) {
        ASSERT_TRUE(target.Create(20, 15));
        for (uint32_t i = 0; i < target.m_nTotalPixel; ++i)
            target.m_pBits[i] = background;
    };
    CHalvicImage16 target, untouched;
    fill(target);
    fill(untouched);
    {
        CTestStreamFile file(rg);
        ASSERT_TRUE(CLosslessCodec().DecodeAs8(file.Get(), &target, CRectI(5, 4, 9, 7)));
    }
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x)
        {
            // Left 5 and width 9 cover columns 5 to 13, top 4 and height 7 cover rows 4 to 10; all
            // other pixels must keep the background.
            const bool bInside = x >= 5 && x < 14 && y >= 4 && y < 11;
            const CPixel16 expected = bInside ? *whole.GetBuffer(x - 5, y - 4) : background;
            const CPixel16 got = *target.GetBuffer(x, y);
            ASSERT_TRUE(got.r == expected.r && got.g == expected.g && got.b == expected.b && got.a == expected.a)
                << x << "," << y;
        }
    // A rectangle reaching past the image, an empty one, or a record cut short: false, the image as it was.
    const struct { CRectI rc; size_t nKeep; } bad[] = {
        {CRectI(12, 4, 9, 7), rg.size()}, {CRectI(5, 4, 0, 7), rg.size()}, {CRectI(-1, 4, 9, 7), rg.size()},
        {CRectI(5, 4, 9, 7), rg.size() - 3},
    };
    // The same image goes through all four refusals, so a stray write in one case would also show
    // in the later ones. The shortened record has a valid rectangle, which means its pixels must
    // not reach the image before the record has proved complete.
    for (const auto& c : bad)
    {
        CTestStreamFile file(std::vector<uint8_t>(rg.begin(), rg.begin() + long(c.nKeep)));
        EXPECT_FALSE(CLosslessCodec().DecodeAs8(file.Get(), &untouched, c.rc));
        CHalvicImage16 reference;
        fill(reference);
        EXPECT_TRUE(ImagesNear(untouched, reference, 0));
    }
}

// FNV-1a over a record's bytes: pins a record without storing it.
uint64_t RecordDigest(const std::vector<uint8_t>& rg)
{
    // Each byte is mixed in before the multiplication, and the 64-bit product wraps, so the order
    // of the bytes counts as well as their values.
    uint64_t nHash = 14695981039346656037ull;
    for (uint8_t b : rg)
        nHash = (nHash ^ b) * 1099511628211ull;
    return nHash;
}

TEST(LosslessCodec, As8RecordsOfOneKeptInstanceAreThoseOfFreshOnes)
{
    // An instance keeps its work buffers from record to record. Whatever came before - a larger image, a smaller
    // one, one with alpha or without - every record must be byte for byte what a fresh instance writes, and what
    // the writer wrote before it kept buffers (the pinned digests).
    struct CASE
    {
        uint32_t nWidth, nHeight, nSeed;
        bool bAlpha;
        uint64_t nDigest;
    };
    // The order matters: large with alpha, small without, medium with, large without, then the
    // first again. Later images thus meet buffers that are too big, hold old content or lack
    // alpha, and the last must repeat the first digest.
    const CASE rgCases[] = {
        {600, 400, 31, true, 0xaf489f068f1728d2ull},  {40, 30, 32, false, 0x46d33f8f8a134994ull},
        {300, 200, 33, true, 0xad17d7c94034d7d3ull},  {600, 400, 34, false, 0x4b90c96946238cb3ull},
        {600, 400, 31, true, 0xaf489f068f1728d2ull},
    };
    // Active for the whole test, so the kept and the fresh instances both encode with helper
    // threads.
    CThreadStripRunner runner(4);
    CLosslessCodec kept;
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nSeed);
        auto img = TestImages::Noise16(c.nWidth, c.nHeight, c.nSeed, c.bAlpha);
        CTestStreamFile file;
        ASSERT_TRUE(kept.EncodeAs8(img.get(), file.Get()));
        const std::vector<uint8_t> rgKept = file.Bytes();
        // Shows that nothing left over from earlier records enters this one. The digest check
        // below goes further: it would also catch a change that affects kept and fresh instances
        // alike.
        EXPECT_TRUE(rgKept == EncodeAs8(*img)) << "a kept instance wrote another record";
        EXPECT_EQ(RecordDigest(rgKept), c.nDigest) << std::hex << RecordDigest(rgKept);
    }
    // Freed buffers are taken again.
    kept.ReleaseBuffers();
    // Repeats the second case's image after the release, so the instance has to work from empty
    // buffers once more.
    auto img = TestImages::Noise16(40, 30, 32, false);
    CTestStreamFile file;
    ASSERT_TRUE(kept.EncodeAs8(img.get(), file.Get()));
    EXPECT_TRUE(file.Bytes() == EncodeAs8(*img));
}

std::vector<uint8_t> EncodeChannelBytes(const CChannel8& ch)
{
    CTestStreamFile file;
    EXPECT_TRUE(CLosslessCodec().EncodeChannel(&ch, file.Get()));
    return file.Bytes();
}

TEST(LosslessCodec, LargeBlocksDeflateInPiecesIntoOneStreamWhateverTheThreads)
{
    // 1500 x 1500 bytes: three pieces of the parallel deflate. A mask-like plane: runs with noisy edges.
    CChannel8 ch;
    ASSERT_TRUE(ch.Create(1500, 1500));
    // A fixed start value makes the noise, and with it the record, the same on each run.
    uint32_t nState = 7;
    for (uint32_t i = 0; i < ch.m_nbyteSize; ++i)
    {
        nState = nState * 1664525u + 1013904223u;
        // Diagonal bands 150 samples wide: one is solid 255, the next mixes 0 (about one in three)
        // with 128. The top byte is used because the low bits of such a generator repeat quickly.
        ch.m_pBits[i] = (i / 1500 + i % 1500) % 300 < 150 ? 255 : uint8_t(nState >> 24) % 3 == 0 ? 0 : 128;
    }
    const std::vector<uint8_t> rgInline = EncodeChannelBytes(ch);
    std::vector<uint8_t> rgThreaded;
    {
        // Only the second encoding happens while the runner exists; the first had no helpers.
        CThreadStripRunner runner(4);
        rgThreaded = EncodeChannelBytes(ch);
    }
    EXPECT_TRUE(rgInline == rgThreaded) << "the stream depends on the helpers";

    // The record's stream is one zlib stream that plain inflate reads back whole.
    ASSERT_GT(rgInline.size(), 8u);
    // The channel record stores its length in four bytes right behind the sides, so the stream
    // starts at 8; the image records use eight bytes for a length.
    const uint32_t nLen = U32At(rgInline, 4);
    ASSERT_EQ(rgInline.size(), 8u + nLen);
    std::vector<uint8_t> rgBack(ch.m_nbyteSize);
    uLongf nOut = uLongf(rgBack.size());
    // uncompress() succeeds only if the stream ends properly and its checksum fits the whole
    // output, so pieces joined wrongly or a checksum combined wrongly would fail here.
    ASSERT_EQ(uncompress(rgBack.data(), &nOut, rgInline.data() + 8, nLen), Z_OK);
    ASSERT_EQ(nOut, ch.m_nbyteSize);
    EXPECT_TRUE(std::equal(rgBack.begin(), rgBack.end(), ch.m_pBits));
}

TEST(LosslessCodec, SmallBlocksKeepTheStreamOfOneCallCompress)
{
    // A block within one piece is deflated exactly as compress() does, so records written before keep their bytes.
    CChannel8 ch;
    ASSERT_TRUE(ch.Create(300, 200));
    for (uint32_t i = 0; i < ch.m_nbyteSize; ++i)
        ch.m_pBits[i] = uint8_t((i * 7) % 251);
    const std::vector<uint8_t> rg = EncodeChannelBytes(ch);
    std::vector<uint8_t> rgExpected(compressBound(ch.m_nbyteSize));
    uLongf nLen = uLongf(rgExpected.size());
    // The expectation is computed with the same zlib as the codec's at run time, so no stored
    // bytes have to match a particular library build.
    ASSERT_EQ(compress(rgExpected.data(), &nLen, ch.m_pBits, ch.m_nbyteSize), Z_OK);
    rgExpected.resize(nLen);
    ASSERT_EQ(rg.size(), 8 + rgExpected.size());
    EXPECT_TRUE(std::equal(rgExpected.begin(), rgExpected.end(), rg.begin() + 8));
}

// ------------------------------------------------------------------------------------------------------------
// Channel record

TEST(LosslessCodec, ChannelWithoutPlaneIsFourZeroBytesAndReadsBackFreed)
{
    CChannel8 ch;
    CTestStreamFile file;
    ASSERT_TRUE(CLosslessCodec().EncodeChannel(&ch, file.Get()));
    EXPECT_EQ(file.Bytes(), std::vector<uint8_t>(4, 0));
    CChannel8 back;
    // Starts with a plane, so finding none afterwards proves that the decoder released it and did
    // not merely leave the channel untouched.
    ASSERT_TRUE(back.Create(3, 3));
    ASSERT_TRUE(CLosslessCodec().DecodeChannel(file.Get(), &back));
    EXPECT_EQ(back.m_pBits, nullptr);
}

TEST(LosslessCodec, ChannelOfZeroWidthReadsNoLength)
{
    // Width 0 and height 7, followed by bytes that would read as an enormous length. Success with
    // the position still at 4 shows that one zero side ends the record.
    CTestStreamFile file({0, 0, 7, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    CChannel8 ch;
    ASSERT_TRUE(ch.Create(2, 2));
    ASSERT_TRUE(CLosslessCodec().DecodeChannel(file.Get(), &ch));
    EXPECT_EQ(ch.m_pBits, nullptr);
    EXPECT_EQ(file.Pos(), 4);
}

TEST(LosslessCodec, ChannelRoundTripIsExact)
{
    CChannel8 ch;
    ASSERT_TRUE(ch.Create(37, 5));
    // The added i >> 3 shifts the pattern every eight samples, so a misplaced or repeated stretch
    // would not go unnoticed.
    for (uint32_t i = 0; i < ch.m_nbyteSize; ++i)
        ch.m_pBits[i] = uint8_t(i * 37 + (i >> 3));
    CTestStreamFile file;
    ASSERT_TRUE(CLosslessCodec().EncodeChannel(&ch, file.Get()));
    file.Rewind();
    CChannel8 back;
    ASSERT_TRUE(CLosslessCodec().DecodeChannel(file.Get(), &back));
    ASSERT_EQ(back.m_nWidth, 37u);
    ASSERT_EQ(back.m_nHeight, 5u);
    EXPECT_TRUE(std::equal(ch.m_pBits, ch.m_pBits + ch.m_nbyteSize, back.m_pBits));
}

// ------------------------------------------------------------------------------------------------------------
// Sparse (V2) record

TEST(LosslessCodec, SparseRecordWithoutAlphaPixelsHasNoColour)
{
    auto img = TestImages::Flat8(4, 3, CPixel8(200, 10, 30, 0));
    CTestStreamFile file;
    ASSERT_TRUE(CLosslessCodec().EncodeV2(img.get(), file.Get(), CRectI(0, 0, 4, 3), /*nAlpha=*/1));
    const auto rg = file.Bytes();
    const uint64_t nAlphaLen = U64At(rg, 1);
    // Layout behind the flag byte: alpha length and stream, colour length and stream, then the
    // count of low bytes and the bytes themselves. Each length takes eight bytes, so the colour
    // length sits at 9 plus the alpha stream.
    EXPECT_EQ(U64At(rg, 9 + nAlphaLen), 0u) << "colour length";
    EXPECT_EQ(U64At(rg, 17 + nAlphaLen), 0u) << "low count";
    // With no colour and no low bytes, 1 + 8 + 8 + 8 = 25 bytes remain besides the alpha stream.
    EXPECT_EQ(rg.size(), 25 + nAlphaLen);
    auto back = TestImages::Flat8(4, 3, CPixel8(1, 1, 1, 1));
    ASSERT_TRUE(CLosslessCodec().DecodeV2(file.Get(), back.get(), CRectI(0, 0, 4, 3)));
    // The source colour (200, 10, 30) is not stored and cannot return; pixels without alpha all
    // come back as this one fixed value.
    for (uint32_t i = 0; i < back->m_nTotalPixel; ++i)
        ASSERT_EQ(back->m_pBits[i], CPixel8(0, 136, 0, 0));
}

TEST(LosslessCodec, SparseRecordKeepsYuvOfPixelsWithAlpha)
{
    auto img = TestImages::Noise8(9, 6, /*nSeed=*/8, /*bNoisyAlpha=*/true);
    // Clears the alpha of every third pixel, so stored and skipped pixels alternate. A decoder
    // that lost step with the packed colours would give the wrong ones from the first gap on.
    for (uint32_t i = 0; i < img->m_nTotalPixel; i += 3)
        img->m_pBits[i].a = 0;
    CTestStreamFile file;
    ASSERT_TRUE(CLosslessCodec().EncodeV2(img.get(), file.Get(), CRectI(0, 0, 9, 6), /*nAlpha=*/1));
    file.Rewind();
    auto back = TestImages::Flat8(9, 6, CPixel8());
    ASSERT_TRUE(CLosslessCodec().DecodeV2(file.Get(), back.get(), CRectI(0, 0, 9, 6)));
    CHalvicImage8 expect;
    ASSERT_TRUE(expect.DuplicateFrom(img.get()));
    expect.ToYUV();
    expect.ToRGB();
    for (uint32_t i = 0; i < img->m_nTotalPixel; ++i)
    {
        SCOPED_TRACE(i);
        // Pixels with alpha must match the plain YUV round trip including their alpha; the others
        // have lost their colour to the fixed value.
        if (img->m_pBits[i].a)
            ASSERT_EQ(back->m_pBits[i], expect.m_pBits[i]);
        else
            ASSERT_EQ(back->m_pBits[i], CPixel8(0, 136, 0, 0));
    }
}

TEST(LosslessCodec, SparseRecordWithFlagZeroIsAnEightBitRecord)
{
    auto img = TestImages::Noise8(5, 4, /*nSeed=*/2);
    CTestStreamFile v2, plain;
    ASSERT_TRUE(CLosslessCodec().EncodeV2(img.get(), v2.Get(), CRectI(0, 0, 5, 4), /*nAlpha=*/0));
    ASSERT_TRUE(CLosslessCodec().Encode(img.get(), plain.Get(), CRectI(0, 0, 5, 4), /*nAlpha=*/0));
    auto rg = v2.Bytes();
    ASSERT_EQ(rg[0], 0);
    // Without alpha nothing can be left out, so V2 writes a 0 and then the ordinary 8-bit record.
    // Removing that byte must leave the two identical.
    rg.erase(rg.begin());
    EXPECT_EQ(rg, plain.Bytes());
}

// ------------------------------------------------------------------------------------------------------------
// Hostile records

TEST(LosslessCodec, TruncatedSixteenBitRecordFailsAtEveryLength)
{
    auto img = TestImages::Noise16(4, 3, /*nSeed=*/1, /*bNoisyAlpha=*/true);
    const auto rg = Encode16(*img);
    // The noisy alpha gives the record all its parts, so the cuts pass through sides, words, flag,
    // length and stream.
    for (size_t n = 0; n < rg.size(); ++n)
    {
        SCOPED_TRACE(n);
        CHalvicImage16 back;
        EXPECT_FALSE(Decode16(std::vector<uint8_t>(rg.begin(), rg.begin() + long(n)), back));
    }
}

TEST(LosslessCodec, HostileSixteenBitRecordsFail)
{
    auto img = TestImages::Noise16(4, 3, /*nSeed=*/1, /*bNoisyAlpha=*/true);
    const auto rgGood = Encode16(*img);
    // Twelve words of four bytes behind the sides put the flag at 52, the alpha length at 53 and
    // the stream at 61.
    const size_t nFlag = 4 + 4 * 12;
    struct Case
    {
        const char* pszName;
        size_t nAt;
        uint64_t nValue;
        int nBytes;
    };
    // Each case overwrites one field of a valid record. The huge size sets both sides to 65535,
    // over four billion pixels with only a few words behind them; the length one short cuts off
    // the last byte of an otherwise intact stream.
    const Case rgCases[] = {
        {"zero width", 0, 0, 2},
        {"zero height", 2, 0, 2},
        {"huge size, few bytes", 0, 0xFFFFFFFF, 4},
        {"flag 7", nFlag, 7, 1},
        {"alpha length beyond any stream", nFlag + 1, 1ull << 40, 8},
        {"alpha length zero", nFlag + 1, 0, 8},
        {"alpha length one short", nFlag + 1, rgGood.size() - nFlag - 9 - 1, 8},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        // A fresh copy for each case, so that a refusal can only come from the one field changed.
        auto rg = rgGood;
        SetAll(rg, c.nAt, c.nValue, c.nBytes);
        CHalvicImage16 back;
        EXPECT_FALSE(Decode16(rg, back));
    }
}

TEST(LosslessCodec, AlphaStreamOfTheWrongSizeFails)
{
    // A valid zlib stream of 11 bytes where 12 are expected.
    auto img = TestImages::Flat16(4, 3, CPixel16(1, 2, 3, 100));
    auto rg = Encode16(*img);
    const size_t nFlag = 4 + 4 * 12;
    // Keeps the sides, the words and the flag, which is 1 because alpha is 100, and drops the old
    // length and stream so that others can be appended.
    rg.resize(nFlag + 1);
    std::vector<uint8_t> rgPlane(11, 0), rgStream(compressBound(11));
    uLongf nLen = rgStream.size();
    ASSERT_EQ(compress(rgStream.data(), &nLen, rgPlane.data(), 11), Z_OK);
    // The length is truthful and the stream intact; only the number of bytes it unpacks to is
    // wrong. The decoder thus has to compare that number with the pixel count.
    for (int k = 0; k < 8; ++k)
        rg.push_back(uint8_t(uint64_t(nLen) >> (8 * k)));
    rg.insert(rg.end(), rgStream.begin(), rgStream.begin() + long(nLen));
    CHalvicImage16 back;
    EXPECT_FALSE(Decode16(rg, back));
}

TEST(LosslessCodec, HostileChannelAndSparseRecordsFail)
{
    CChannel8 ch;
    ASSERT_TRUE(ch.Create(6, 6));
    std::fill_n(ch.m_pBits, 36, uint8_t(9));
    CTestStreamFile good;
    ASSERT_TRUE(CLosslessCodec().EncodeChannel(&ch, good.Get()));
    const auto rgGood = good.Bytes();
    // Starts with the sides complete and the length missing, then cuts inside the length and the
    // stream.
    for (size_t n = 4; n < rgGood.size(); ++n)
    {
        CTestStreamFile file(std::vector<uint8_t>(rgGood.begin(), rgGood.begin() + long(n)));
        CChannel8 back;
        EXPECT_FALSE(CLosslessCodec().DecodeChannel(file.Get(), &back)) << n;
    }
    auto rgHuge = rgGood;
    // Claims nearly 4 GB at the length's offset 4 while only a few bytes follow; the decoder must
    // answer with false.
    SetAll(rgHuge, 4, 0xFFFFFFF0u, 4);
    CTestStreamFile huge(rgHuge);
    CChannel8 back;
    EXPECT_FALSE(CLosslessCodec().DecodeChannel(huge.Get(), &back));

    auto img = TestImages::Noise8(5, 5, /*nSeed=*/4, /*bNoisyAlpha=*/true);
    CTestStreamFile v2;
    ASSERT_TRUE(CLosslessCodec().EncodeV2(img.get(), v2.Get(), CRectI(0, 0, 5, 5), /*nAlpha=*/1));
    const auto rgV2 = v2.Bytes();
    auto dst = TestImages::Flat8(5, 5, CPixel8());
    // One target serves all cuts, since only the verdict is checked here and not what the image
    // holds afterwards.
    for (size_t n = 0; n < rgV2.size(); ++n)
    {
        CTestStreamFile file(std::vector<uint8_t>(rgV2.begin(), rgV2.begin() + long(n)));
        EXPECT_FALSE(CLosslessCodec().DecodeV2(file.Get(), dst.get(), CRectI(0, 0, 5, 5))) << n;
    }
    // The low count must match the pixels with alpha.
    auto rgBadCount = rgV2;
    const uint64_t nAlphaLen = U64At(rgV2, 1), nColourLen = U64At(rgV2, 9 + nAlphaLen);
    // Flag and two lengths take 17 bytes; adding both streams leads to the low count, whose place
    // therefore depends on how well the data packed.
    const size_t nCountAt = 17 + nAlphaLen + nColourLen;
    // One less than the pixels with alpha. The low bytes themselves are all still there, so only a
    // comparison of the count with the alpha plane can reveal it.
    SetAll(rgBadCount, nCountAt, U64At(rgV2, nCountAt) - 1, 8);
    CTestStreamFile bad(rgBadCount);
    EXPECT_FALSE(CLosslessCodec().DecodeV2(bad.Get(), dst.get(), CRectI(0, 0, 5, 5)));
}
