// Trimap files beside the photo: a save and a load give the masks back under the 0/128/255 rule; the file is a
// 24-bit bottom-up BMP at 72 dpi that the BMP reader opens; a photo path holding format characters names the file
// literally; no photo path writes nothing; and a picture of another size, a cut or zero-sized picture, a file that is
// no picture or no file at all are refused with the masks unchanged.
#include "Src/Mask/Document/TrimapFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/Kit/KitBmp.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"

namespace
{
constexpr uint32_t W = 7; // odd, so the BMP rows carry padding
constexpr uint32_t H = 5;

// The (inside, outer) pairs the masks hold, pixel by pixel, and what a save and a load give back.
struct PAIR
{
    uint8_t nInside, nOuter;
    uint8_t nFile;                 // the value written
    uint8_t nInsideBack, nOuterBack;
};
const PAIR PAIRS[] = {
    {0, 0, 0, 0, 0},         {255, 0, 0, 0, 0},         {255, 128, 0, 0, 0},       {0, 129, 128, 0, 255},
    {128, 129, 128, 0, 255}, {129, 129, 255, 255, 255}, {200, 255, 255, 255, 255}, {0, 255, 128, 0, 255},
    {129, 128, 0, 0, 0},     {255, 255, 255, 255, 255}, {1, 200, 128, 0, 255},
};

std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

bool Exists(const std::string& szPath)
{
    struct stat st;
    return stat(szPath.c_str(), &st) == 0;
}

std::vector<uint8_t> ReadAll(const std::string& szPath)
{
    std::vector<uint8_t> rg;
    EXPECT_TRUE(ReadFileBytes(szPath.c_str(), 1 << 20, rg));
    return rg;
}

void WriteAll(const std::string& szPath, const std::vector<uint8_t>& rg)
{
    ASSERT_TRUE(WriteFileReplacing(szPath.c_str(), rg.data(), rg.size()));
}

uint32_t U32(const std::vector<uint8_t>& rg, size_t n)
{
    return uint32_t(rg[n]) | uint32_t(rg[n + 1]) << 8 | uint32_t(rg[n + 2]) << 16 | uint32_t(rg[n + 3]) << 24;
}

class TrimapFileTest : public ::testing::Test
{
protected:
    void SetUp() override { MakeDoc(m_doc, m_dir.File("photo.jpg")); }

    // A document of a W x H photo at the path, with its three channels (no planes).
    static void MakeDoc(CMaskDoc& doc, const std::string& szPhoto, uint32_t w = W, uint32_t h = H)
    {
        std::unique_ptr<CHalvicImage16> pPhoto = TestImages::Ramp16(w, h);
        ASSERT_TRUE(doc.Create(pPhoto.get()));
        ASSERT_TRUE(doc.PrepareMask(MASK_INOUT_CHANNELS));
        doc.SetPath(szPhoto.empty() ? nullptr : Wide(szPhoto).c_str());
    }
    // The masks hold PAIRS, pixel i taking pair i % its count.
    static void FillPairs(CMaskDoc& doc)
    {
        for (int n : {MASK_CHANNEL_INSIDE, MASK_CHANNEL_OUTER})
        {
            auto p = std::make_shared<CChannel8>();
            ASSERT_TRUE(p->Create(doc.m_imgWork.m_nWidth, doc.m_imgWork.m_nHeight));
            for (uint32_t i = 0; i < p->m_nbyteSize; ++i)
            {
                const PAIR& pair = PAIRS[i % std::size(PAIRS)];
                p->m_pBits[i] = n == MASK_CHANNEL_INSIDE ? pair.nInside : pair.nOuter;
            }
            doc.m_rgpChannels[size_t(n)] = p;
        }
    }
    static std::vector<uint8_t> Bytes(const CMaskDoc& doc, int n)
    {
        const CChannel8* p = doc.GetChannel(n);
        return p && p->m_pBits ? std::vector<uint8_t>(p->m_pBits, p->m_pBits + p->m_nbyteSize) : std::vector<uint8_t>();
    }
    std::string TrimapPath() const { return m_dir.File("photo.jpg.trimap.bmp"); }
    // A load that must be refused: false, both masks as they were.
    void ExpectRefused(CMaskDoc& doc)
    {
        const std::vector<uint8_t> rgInside = Bytes(doc, MASK_CHANNEL_INSIDE);
        const std::vector<uint8_t> rgOuter = Bytes(doc, MASK_CHANNEL_OUTER);
        EXPECT_FALSE(TrimapFile::Load(doc));
        EXPECT_EQ(rgInside, Bytes(doc, MASK_CHANNEL_INSIDE));
        EXPECT_EQ(rgOuter, Bytes(doc, MASK_CHANNEL_OUTER));
    }

    CTempDir m_dir;
    CMaskDoc m_doc;
};

TEST_F(TrimapFileTest, SaveThenLoadGivesTheMasksBackUnderTheThreeLevelRule)
{
    FillPairs(m_doc);
    ASSERT_TRUE(TrimapFile::Save(m_doc));
    ASSERT_TRUE(Exists(TrimapPath()));
    // Into a document without planes, and over planes that hold something else.
    for (const bool bPlanes : {false, true})
    {
        SCOPED_TRACE(bPlanes ? "over planes" : "new planes");
        CMaskDoc doc;
        MakeDoc(doc, m_dir.File("photo.jpg"));
        if (bPlanes)
            FillPairs(doc);
        ASSERT_TRUE(TrimapFile::Load(doc));
        const std::vector<uint8_t> rgInside = Bytes(doc, MASK_CHANNEL_INSIDE);
        const std::vector<uint8_t> rgOuter = Bytes(doc, MASK_CHANNEL_OUTER);
        ASSERT_EQ(size_t(W) * H, rgInside.size());
        ASSERT_EQ(size_t(W) * H, rgOuter.size());
        for (size_t i = 0; i < rgInside.size(); ++i)
        {
            const PAIR& pair = PAIRS[i % std::size(PAIRS)];
            SCOPED_TRACE(testing::Message() << "in " << int(pair.nInside) << " out " << int(pair.nOuter));
            EXPECT_EQ(pair.nInsideBack, rgInside[i]);
            EXPECT_EQ(pair.nOuterBack, rgOuter[i]);
        }
        EXPECT_TRUE(Bytes(doc, MASK_CHANNEL_STROKE).empty());
    }
}

TEST_F(TrimapFileTest, TheFileIsA24BitBottomUpBmpAt72DpiThatTheReaderOpens)
{
    FillPairs(m_doc);
    ASSERT_TRUE(TrimapFile::Save(m_doc));
    const std::vector<uint8_t> rg = ReadAll(TrimapPath());
    ASSERT_GE(rg.size(), 54u);
    EXPECT_EQ('B', rg[0]);
    EXPECT_EQ('M', rg[1]);
    EXPECT_EQ(W, U32(rg, 18));
    EXPECT_EQ(H, U32(rg, 22)) << "a positive height: rows stored bottom-up";
    EXPECT_EQ(24u, uint32_t(rg[28] | rg[29] << 8));
    EXPECT_EQ(0u, U32(rg, 30)) << "no compression";
    EXPECT_EQ(2835u, U32(rg, 38)) << "72 dpi in pixels a metre";
    EXPECT_EQ(2835u, U32(rg, 42));
    const uint32_t nStride = (W * 3 + 3) / 4 * 4;
    ASSERT_EQ(U32(rg, 10) + nStride * H, rg.size());
    // The first stored row is the picture's last row; every pixel carries its value in blue, green and red.
    const uint8_t* pBits = rg.data() + U32(rg, 10);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
        {
            const uint8_t* p = pBits + (H - 1 - y) * nStride + 3 * x;
            const uint8_t v = PAIRS[(y * W + x) % std::size(PAIRS)].nFile;
            EXPECT_EQ(v, p[0]);
            EXPECT_EQ(v, p[1]);
            EXPECT_EQ(v, p[2]);
        }
    CKitImage kit;
    ASSERT_TRUE(CKitBmp::Decode(rg.data(), rg.size(), kit));
    EXPECT_EQ(W, kit.GetWidth());
    EXPECT_EQ(24u, kit.GetBpp());
    EXPECT_EQ(72u, kit.GetXDPI());
    EXPECT_FALSE(kit.HasAlpha());
    EXPECT_EQ(PAIRS[(H - 1) * W % std::size(PAIRS)].nFile, kit.GetPixelColor(0, 0).r) << "stored row 0";
}

TEST_F(TrimapFileTest, FormatCharactersInThePhotoPathNameTheFileLiterally)
{
    for (const char* pszName : {"a%s.jpg", "b%n%n%n.jpg", "c%d%x%%.jpg", "%s%s%s%s"})
    {
        SCOPED_TRACE(pszName);
        CMaskDoc doc;
        MakeDoc(doc, m_dir.File(pszName));
        FillPairs(doc);
        ASSERT_TRUE(TrimapFile::Save(doc));
        EXPECT_TRUE(Exists(m_dir.File(std::string(pszName) + ".trimap.bmp")));
        CMaskDoc back;
        MakeDoc(back, m_dir.File(pszName));
        ASSERT_TRUE(TrimapFile::Load(back));
        EXPECT_EQ(size_t(W) * H, Bytes(back, MASK_CHANNEL_OUTER).size());
    }
    EXPECT_EQ(L"/p/x%s.jpg.trimap.bmp", TrimapFile::PathOf(L"/p/x%s.jpg"));
}

TEST_F(TrimapFileTest, WithoutAPhotoPathOrBothMasksNothingIsWritten)
{
    CMaskDoc doc;
    MakeDoc(doc, "");
    FillPairs(doc);
    EXPECT_TRUE(TrimapFile::PathOf(doc.m_szPath).empty());
    EXPECT_FALSE(TrimapFile::Save(doc));
    ExpectRefused(doc);
    // Only the outer mask: no file.
    m_doc.m_rgpChannels[MASK_CHANNEL_OUTER] = std::make_shared<CChannel8>();
    ASSERT_TRUE(m_doc.m_rgpChannels[MASK_CHANNEL_OUTER]->Create(W, H));
    EXPECT_FALSE(TrimapFile::Save(m_doc));
    EXPECT_FALSE(Exists(TrimapPath()));
    // A folder that does not exist: nothing written, false.
    CMaskDoc lost;
    MakeDoc(lost, m_dir.File("no/such/folder/photo.jpg"));
    FillPairs(lost);
    EXPECT_FALSE(TrimapFile::Save(lost));
}

TEST_F(TrimapFileTest, BadPicturesAreRefusedWithTheMasksUnchanged)
{
    // A good file of another size.
    CMaskDoc other;
    MakeDoc(other, m_dir.File("photo.jpg"), W + 1, H);
    FillPairs(other);
    ASSERT_TRUE(TrimapFile::Save(other));
    const std::vector<uint8_t> rgOther = ReadAll(TrimapPath());
    // A good file of the right size.
    FillPairs(m_doc);
    ASSERT_TRUE(TrimapFile::Save(m_doc));
    const std::vector<uint8_t> rgGood = ReadAll(TrimapPath());
    std::vector<uint8_t> rgZero = rgGood;
    std::memset(&rgZero[18], 0, 8); // width and height 0
    std::vector<uint8_t> rgHuge = rgGood;
    rgHuge[21] = 0x7f; // a width of two thousand million pixels with the same few bytes
    const struct
    {
        const char* pszCase;
        std::vector<uint8_t> rgBytes;
    } rgCases[] = {
        {"another size", rgOther},
        {"cut header", std::vector<uint8_t>(rgGood.begin(), rgGood.begin() + 30)},
        {"cut pixels", std::vector<uint8_t>(rgGood.begin(), rgGood.end() - 10)},
        {"zero size", rgZero},
        {"huge size", rgHuge},
        {"not a picture", std::vector<uint8_t>(200, 'x')},
        {"empty", {}},
    };
    for (const bool bPlanes : {false, true})
        for (const auto& c : rgCases)
        {
            SCOPED_TRACE(testing::Message() << c.pszCase << (bPlanes ? " over planes" : " without planes"));
            if (c.rgBytes.empty())
            {
                std::FILE* f = std::fopen(TrimapPath().c_str(), "wb");
                ASSERT_NE(nullptr, f);
                std::fclose(f);
            }
            else
            {
                WriteAll(TrimapPath(), c.rgBytes);
            }
            CMaskDoc doc;
            MakeDoc(doc, m_dir.File("photo.jpg"));
            if (bPlanes)
                FillPairs(doc);
            ExpectRefused(doc);
        }
    std::remove(TrimapPath().c_str());
    ExpectRefused(m_doc);
}
} // namespace
