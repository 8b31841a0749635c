// Shared pieces of the mask undo tests: a page seam that counts calls, file layers that fail or sit past 2 GiB,
// the 8-bit sRGB quantisation the undo file applies, a document state compared byte for byte, and the fixture of
// a 64 x 48 document with three channels and its undo store in a test folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Document/MaskHistory.h"
#include "Src/Mask/Document/MaskHistoryFiles.h"
#include "Src/Mask/Document/MaskHistoryPageSeam.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/TestStreamFile.h"
#include "Tests/ImageCore/History/HistoryTestSupport.h"

namespace MaskHistoryTest
{
constexpr uint32_t WIDTH = 64;
constexpr uint32_t HEIGHT = 48;

struct CFakePage : IMaskHistoryPageSeam
{
    int nCalls = 0;
    void UpdateInterface() override { ++nCalls; }
};

inline std::string Narrow(const wchar_t* psz)
{
    const std::wstring sz(psz);
    return std::string(sz.begin(), sz.end());
}

// What the undo file gives back of an image: its 8-bit sRGB record read back (alpha keeps 8 bits too). The record
// cannot hold every colour exactly, but what was read back reads back the same.
inline void Quantise8(CHalvicImage16& img)
{
    CTestStreamFile file;
    CLosslessCodec codec;
    ASSERT_TRUE(codec.EncodeAs8(&img, file.Get()));
    file.Rewind();
    ASSERT_TRUE(codec.DecodeAs8(file.Get(), &img));
}

// 8-bit sRGB colours the undo file gives back exactly (found once by sending a spread of 2^18 colours through the
// record), so a document painted with them equals itself after any number of records and replays.
inline const std::vector<CPixel8>& ExactColours()
{
    static const std::vector<CPixel8> s_rg = [] {
        constexpr uint32_t SIDE = 512;      // 512 x 512 colours ...
        constexpr uint32_t SPREAD = 40503u; // ... i * SPREAD modulo 2^24 (odd, so no colour twice)
        CHalvicImage8 img8;
        std::vector<CPixel8> rg;
        if (!img8.Create(SIDE, SIDE))
            return rg;
        for (uint32_t i = 0; i < img8.m_nTotalPixel; ++i)
        {
            const uint32_t c = (i * SPREAD) & 0xFFFFFF;
            img8.m_pBits[i] = CPixel8(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255);
        }
        CHalvicImage16 img;
        CHalvicImage8 imgBack;
        if (!img.From8Bit(&img8, COLOR_SPACE_SRGB))
            return rg;
        Quantise8(img);
        if (!img.To8Bit(&imgBack, COLOR_SPACE_SRGB))
            return rg;
        for (uint32_t i = 0; i < img8.m_nTotalPixel; ++i)
            if (imgBack.m_pBits[i] == img8.m_pBits[i])
                rg.push_back(img8.m_pBits[i]);
        return rg;
    }();
    return s_rg;
}

// Seeded noise of exactly kept colours with noisy alpha (alpha always comes back exactly).
inline std::unique_ptr<CHalvicImage16> ExactNoise16(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed)
{
    const std::vector<CPixel8>& rgColours = ExactColours();
    EXPECT_GT(rgColours.size(), 64u);
    std::mt19937 gen(nSeed);
    CHalvicImage8 img8;
    EXPECT_TRUE(img8.Create(nWidth, nHeight));
    for (uint32_t i = 0; i < img8.m_nTotalPixel && !rgColours.empty(); ++i)
    {
        const uint32_t v = uint32_t(gen());
        img8.m_pBits[i] = rgColours[v % rgColours.size()];
        img8.m_pBits[i].a = uint8_t(v >> 24);
    }
    auto img = std::make_unique<CHalvicImage16>();
    EXPECT_TRUE(img->From8Bit(&img8, COLOR_SPACE_SRGB));
    return img;
}

// Every byte of the document's image and channels, for "nothing changed" checks.
struct DOC_STATE
{
    uint32_t nWidth = 0, nHeight = 0;
    std::vector<uint8_t> rgImage;
    struct CHANNEL
    {
        bool bPlane = false;
        uint32_t nWidth = 0, nHeight = 0;
        std::vector<uint8_t> rgBytes;
        bool operator==(const CHANNEL& o) const
        {
            return bPlane == o.bPlane && nWidth == o.nWidth && nHeight == o.nHeight && rgBytes == o.rgBytes;
        }
    };
    std::vector<CHANNEL> rgChannels;
    bool operator==(const DOC_STATE& o) const
    {
        return nWidth == o.nWidth && nHeight == o.nHeight && rgImage == o.rgImage && rgChannels == o.rgChannels;
    }
};

inline DOC_STATE StateOf(const CMaskDoc& doc)
{
    DOC_STATE state;
    const CHalvicImage16& img = doc.m_imgWork;
    state.nWidth = img.m_nWidth;
    state.nHeight = img.m_nHeight;
    if (img.m_pBits)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(img.m_pBits);
        state.rgImage.assign(p, p + size_t(img.m_nTotalPixel) * sizeof(CPixel16));
    }
    for (const auto& pChannel : doc.m_rgpChannels)
    {
        DOC_STATE::CHANNEL ch;
        ch.bPlane = pChannel && pChannel->m_pBits;
        if (ch.bPlane)
        {
            ch.nWidth = pChannel->m_nWidth;
            ch.nHeight = pChannel->m_nHeight;
            ch.rgBytes.assign(pChannel->m_pBits, pChannel->m_pBits + size_t(ch.nWidth) * ch.nHeight);
        }
        state.rgChannels.push_back(std::move(ch));
    }
    return state;
}

// The state a step must give back: the document when it was recorded, its image quantised as the file stores it.
inline DOC_STATE ExpectedState(const CMaskDoc& doc)
{
    CHalvicImage16 img;
    EXPECT_TRUE(img.DuplicateFrom(&doc.m_imgWork));
    Quantise8(img);
    DOC_STATE state = StateOf(doc);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(img.m_pBits);
    state.rgImage.assign(p, p + size_t(img.m_nTotalPixel) * sizeof(CPixel16));
    return state;
}

// For EXPECT_TRUE: the first place where two states differ.
inline ::testing::AssertionResult SameState(const DOC_STATE& actual, const DOC_STATE& expected)
{
    if (actual.nWidth != expected.nWidth || actual.nHeight != expected.nHeight)
        return ::testing::AssertionFailure() << "image size differs";
    if (actual.rgImage != expected.rgImage)
    {
        size_t i = 0;
        while (i < actual.rgImage.size() && actual.rgImage[i] == expected.rgImage[i])
            ++i;
        const size_t nPixel = i / sizeof(CPixel16);
        CPixel16 pxActual, pxExpected;
        std::memcpy(&pxActual, &actual.rgImage[nPixel * sizeof(CPixel16)], sizeof(CPixel16));
        std::memcpy(&pxExpected, &expected.rgImage[nPixel * sizeof(CPixel16)], sizeof(CPixel16));
        return ::testing::AssertionFailure()
               << "image differs first at pixel (" << nPixel % actual.nWidth << ", " << nPixel / actual.nWidth
               << "): rgba " << pxActual.r << " " << pxActual.g << " " << pxActual.b << " " << pxActual.a
               << ", expected " << pxExpected.r << " " << pxExpected.g << " " << pxExpected.b << " " << pxExpected.a;
    }
    if (actual.rgChannels.size() != expected.rgChannels.size())
        return ::testing::AssertionFailure() << "channel count differs";
    for (size_t c = 0; c < actual.rgChannels.size(); ++c)
        if (!(actual.rgChannels[c] == expected.rgChannels[c]))
            return ::testing::AssertionFailure()
                   << "channel " << c << " differs (planes " << actual.rgChannels[c].bPlane << " / "
                   << expected.rgChannels[c].bPlane << ")";
    return ::testing::AssertionSuccess();
}

// Fills a rectangle (already inside the image) with seeded noise of exactly kept colours.
inline void PaintImage(CMaskDoc& doc, const CRectI& rc, uint32_t nSeed)
{
    auto img = ExactNoise16(uint32_t(rc.width), uint32_t(rc.height), nSeed);
    for (int y = 0; y < rc.height; ++y)
        std::copy_n(img->GetBuffer(0, y), rc.width, doc.m_imgWork.GetBuffer(rc.x, rc.y + y));
}

// Gives channel i a plane of the image's size filled with seeded noise.
inline void PaintChannel(CMaskDoc& doc, int i, uint32_t nSeed)
{
    auto ch = TestChannels::Noise8(doc.m_imgWork.m_nWidth, doc.m_imgWork.m_nHeight, nSeed);
    ASSERT_TRUE(doc.GetChannel(i)->DuplicateFrom(ch.get()));
}

// A file layer over the real files whose writes fail once nBudget bytes were written (a full disk); reads and
// seeks pass through. The stream is a cookie stream, so the store sees the failure as a real write error would be.
class CFullDiskFiles : public IMaskHistoryFiles
{
public:
    int64_t nBudget = INT64_MAX; // bytes that may still be written
    int nOpens = 0;

    bool Create(const wchar_t* pszPath) override { return CMaskHistoryDiskFiles::Instance().Create(pszPath); }
    FILE* Open(const wchar_t* pszPath, bool bWrite) override
    {
        ++nOpens;
        const int fd = open(Narrow(pszPath).c_str(), bWrite ? O_RDWR : O_RDONLY);
        if (fd < 0)
            return nullptr;
        auto* pCookie = new COOKIE{fd, this};
        cookie_io_functions_t io = {&CookieRead, &CookieWrite, &CookieSeek, &CookieClose};
        FILE* pFile = fopencookie(pCookie, bWrite ? "r+" : "r", io);
        if (!pFile)
        {
            close(fd);
            delete pCookie;
        }
        return pFile;
    }

private:
    struct COOKIE
    {
        int fd;
        CFullDiskFiles* pOwner;
    };
    static ssize_t CookieRead(void* p, char* pBuf, size_t n) { return read(static_cast<COOKIE*>(p)->fd, pBuf, n); }
    static ssize_t CookieWrite(void* p, const char* pBuf, size_t n)
    {
        COOKIE* pCookie = static_cast<COOKIE*>(p);
        const size_t nAllowed = size_t(std::min<int64_t>(int64_t(n), pCookie->pOwner->nBudget));
        if (nAllowed == 0)
            return -1;
        const ssize_t nDone = write(pCookie->fd, pBuf, nAllowed);
        if (nDone > 0)
            pCookie->pOwner->nBudget -= nDone;
        return nDone;
    }
    static int CookieSeek(void* p, off64_t* pPos, int nWhence)
    {
        const off64_t n = lseek64(static_cast<COOKIE*>(p)->fd, *pPos, nWhence);
        if (n < 0)
            return -1;
        *pPos = n;
        return 0;
    }
    static int CookieClose(void* p)
    {
        COOKIE* pCookie = static_cast<COOKIE*>(p);
        const int n = close(pCookie->fd);
        delete pCookie;
        return n;
    }
};

// A file layer whose new files begin with a 3 GiB hole (sparse, so it costs no disk), so every record appended
// after a restart lies past 2 GiB and past 4 GiB.
class CFarFiles : public IMaskHistoryFiles
{
public:
    static constexpr int64_t HOLE = int64_t(3) << 30;
    bool Create(const wchar_t* pszPath) override
    {
        if (!CMaskHistoryDiskFiles::Instance().Create(pszPath))
            return false;
        return truncate(Narrow(pszPath).c_str(), off_t(HOLE)) == 0;
    }
    FILE* Open(const wchar_t* pszPath, bool bWrite) override
    {
        return CMaskHistoryDiskFiles::Instance().Open(pszPath, bWrite);
    }
};

// A 64 x 48 document of seeded noise with the in/out page's three channels (no planes yet), and its undo store
// named into the test's own folder.
class CMaskHistoryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetTempFileNamer(&m_namer);
        auto img = ExactNoise16(WIDTH, HEIGHT, /*nSeed=*/5);
        ASSERT_TRUE(m_doc.Create(img.get()));
        ASSERT_TRUE(m_doc.PrepareMask(MASK_INOUT_CHANNELS));
        ASSERT_TRUE(m_his.Create(&m_doc));
        m_his.m_pPage = &m_page;
    }
    void TearDown() override { SetTempFileNamer(nullptr); }

    std::vector<uint8_t> Kinds() const
    {
        std::vector<uint8_t> rg;
        for (const auto& entry : m_his.m_rgIndex)
            rg.push_back(entry.nType);
        return rg;
    }
    bool Region(const CRectI& rc) { return m_his.Backup(MASK_HIS_REGION, L"hisMaskPaint", 0, &rc); }
    bool Step(int nType, unsigned nArgument = 0) { return m_his.Backup(nType, L"step", nArgument, nullptr); }

    CTempDir m_dir;
    HistoryTest::CFolderNamer m_namer{m_dir.Path()};
    CMaskDoc m_doc;
    CMaskHistory m_his;
    CFakePage m_page;
};
} // namespace MaskHistoryTest
