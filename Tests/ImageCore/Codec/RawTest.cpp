// Camera raw development and embedded previews on the corpus's raw files, against LibRaw's own dcraw emulator
// where it is installed: sizes for every file it opens, pixels for a few, clean failures for the rest, and
// concurrent use under the raw lock.
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Codec/Raw.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/ImageCore/RawMutex.h"

#include "Tests/Common/TestEnv.h"
#include "Tests/Common/ExifJpegFiles.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

using namespace ExifJpegFiles;

namespace
{
const char* const DCRAW_EMU = "/usr/bin/dcraw_emu";

bool HasDcrawEmu()
{
    // Asks the shell whether the program exists and is executable; it is not run.
    return std::system((std::string("test -x ") + DCRAW_EMU).c_str()) == 0;
}

std::string RawFile(const std::string& szName)
{
    return TestEnv::CorpusDir() + "/raw/" + szName;
}

// Every file of the corpus's raw folder, with whether LibRaw's emulator develops it.
struct RAW_CASE
{
    const char* pszName;
    bool bOpens;
};
// The second value is the expected result for both LibRaw's tools and our own development. The
// files marked false must be refused cleanly.
const RAW_CASE RAW_CASES[] = {
    {"digicam_corpus/Canon_PowerShot_G2_CRW_0304.CRW", true},
    {"digicam_corpus/Canon_PowerShot_G2_CRW_0304.THM", false},
    {"digicam_corpus/Canon_PowerShot_S40_CRW_0101.CRW", true},
    {"digicam_corpus/Canon_PowerShot_S40_CRW_0119.CRW", true},
    {"digicam_corpus/Casio_QV-11_QV-11_01.cam", false},
    {"digicam_corpus/Casio_QV-5000SX_QV-5000_05.cam", false},
    {"digicam_corpus/GoPro_Hero7Black_GOPR8508.GPR", false},
    {"digicam_corpus/Kodak_DC120_P003908.KDC", true},
    {"digicam_corpus/Kodak_DC120_P003912.KDC", true},
    {"digicam_corpus/Kodak_DC50_DC0008L.KDC", true},
    {"digicam_corpus/Kodak_DC50_DC0010S.KDC", true},
    {"digicam_corpus/Kodak_DC50_DC0011M.KDC", true},
    {"digicam_corpus/Sony_FD88_MVC-004F.411", false},
    {"exif-py/nikon_z_9_hec_dx_cropped_overexposed.dng", false},
    {"exif-py/sony_alpha_a7iii_raw_image.ARW", false},
    {"mei/Issue_247-1_is_jpeg.nef", false},
};

// The emulator's 16-bit linear Adobe RGB development (sensor orientation) read back from its TIFF.
bool DevelopWithEmulator(const std::string& szFile, const CTempDir& dir, std::vector<uint16_t>& rgPixels,
                         uint32_t* pWidth, uint32_t* pHeight)
{
    // The name is fixed, so each call with the same folder overwrites the previous reference. The
    // pixels must be read out before the next call.
    const std::string szOut = dir.File("ref.tiff");
    // The options have to match what DevelopRawFile does, or the pixel comparison fails: -4 asks
    // for linear 16-bit output, -T for TIFF, -o 2 for Adobe RGB and -t 0 for no rotation.
    const std::string szCmd = std::string(DCRAW_EMU) + " -4 -T -o 2 -q 3 -w -H 0 -t 0 -Z '" + szOut + "' '" +
                              szFile + "' >/dev/null 2>&1";
    if (std::system(szCmd.c_str()) != 0)
        return false;
    TIFF* pTiff = TIFFOpen(szOut.c_str(), "r");
    if (!pTiff)
        return false;
    uint16_t nSamples = 0, nBits = 0;
    TIFFGetField(pTiff, TIFFTAG_IMAGEWIDTH, pWidth);
    TIFFGetField(pTiff, TIFFTAG_IMAGELENGTH, pHeight);
    TIFFGetField(pTiff, TIFFTAG_SAMPLESPERPIXEL, &nSamples);
    TIFFGetField(pTiff, TIFFTAG_BITSPERSAMPLE, &nBits);
    // The buffer below holds three 16-bit samples for each pixel. With another layout a scanline
    // could be longer than its row, so no row is read then.
    bool bOk = nSamples == 3 && nBits == 16;
    rgPixels.resize(size_t(*pWidth) * *pHeight * 3);
    // The first failed row ends the loop through bOk, and the file is still closed below.
    for (uint32_t y = 0; bOk && y < *pHeight; ++y)
        bOk = TIFFReadScanline(pTiff, rgPixels.data() + size_t(y) * *pWidth * 3, y) >= 0;
    TIFFClose(pTiff);
    return bOk;
}
} // namespace

TEST(RAW, IsFileSupportedByExtension)
{
    struct Case
    {
        const char* pszPath;
        bool bSupported;
    } rgCases[] = {
        {"IMG_0001.CR2", true}, {"a.b.dng", true},        {"dir/x.Nef", true},  {"photo.nrw", true},
        {"p.rw1", true},        {"scan.tif", false},      {"noext", false},     {"dir.cr2/file", false},
        {".raw", true},         {"x.kdc", false},         {"", false},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszPath);
        EXPECT_EQ(CRAW::IsFileSupported(c.pszPath), c.bSupported);
    }
    EXPECT_FALSE(CRAW::IsFileSupported(nullptr));
}

TEST(RAW, RefusesUnsupportedNameAndNonRawContent)
{
    CTempDir dir;
    const std::string szFake = dir.File("fake.dng");
    // The extension gets past the name check, so it is the contents that have to be refused.
    ASSERT_TRUE(WriteBytes(szFake, std::vector<uint8_t>(4096, 0x5A)));
    CHalvicImage16 img;
    img.Create(3, 2);
    // A marked pixel in a 3 x 2 image shows whether a failed development touches the caller's
    // image.
    img.m_pBits[0] = CPixel16(1, 2, 3, 4);
    CRAW raw;
    // Direct calls into CRAW in this file are made with this lock held by the caller. The name
    // check is the exception.
    std::lock_guard<std::mutex> lock(g_rawmutex);
    EXPECT_FALSE(raw.DevelopRAW(Wide(szFake).c_str(), &img));
    EXPECT_EQ(img.m_nWidth, 3u);
    EXPECT_EQ(img.m_pBits[0], CPixel16(1, 2, 3, 4));
    unsigned nSize = 0;
    int nFormat = -1;
    EXPECT_EQ(raw.LoadThumbnailData(Wide(szFake).c_str(), &nSize, &nFormat), nullptr);
    if (TestEnv::HasCorpus())
    {
        // A raw file LibRaw opens, under a name the codec does not call raw.
        EXPECT_FALSE(raw.DevelopRAW(Wide(RawFile("digicam_corpus/Kodak_DC50_DC0008L.KDC")).c_str(), &img));
    }
}

TEST(RAW, CorpusFilesDevelopToTheEmulatorsSize)
{
    if (!TestEnv::HasCorpus() || !HasDcrawEmu())
        GTEST_SKIP() << "corpus or dcraw_emu missing";
    for (const RAW_CASE& c : RAW_CASES)
    {
        SCOPED_TRACE(c.pszName);
        // The emulator's size through raw-identify's output size line (no development needed).
        const std::string szCmd = "raw-identify -v '" + RawFile(c.pszName) + "' 2>/dev/null | grep 'Output size'";
        // A width of zero stands for a file without a reported size, whether the tool refused it
        // or did not run.
        uint32_t nW = 0, nH = 0;
        if (FILE* p = popen(szCmd.c_str(), "r"))
        {
            // A partial match could set the width alone, so both values are cleared unless both
            // were read.
            if (std::fscanf(p, " Output size: %u x %u", &nW, &nH) != 2)
                nW = nH = 0;
            pclose(p);
        }
        EXPECT_EQ(nW > 0, c.bOpens);
        // Declared inside the loop so that each file starts with an empty image. The check for
        // null pixels after a failure relies on that.
        CHalvicImage16 img;
        std::lock_guard<std::mutex> lock(g_rawmutex);
        const bool bOk = CRAW::DevelopRawFile(RawFile(c.pszName).c_str(), &img);
        ASSERT_EQ(bOk, c.bOpens);
        if (!bOk)
        {
            EXPECT_EQ(img.m_pBits, nullptr);
            continue;
        }
        EXPECT_EQ(img.m_nWidth, nW);
        EXPECT_EQ(img.m_nHeight, nH);
        // Gathered into one flag so that a bad image gives one failure and not one for each pixel.
        bool bOpaque = true;
        for (uint32_t i = 0; i < img.m_nTotalPixel; ++i)
            bOpaque = bOpaque && img.m_pBits[i].a == 65535;
        EXPECT_TRUE(bOpaque);
    }
}

TEST(RAW, PixelsEqualTheEmulatorsLinearDevelopment)
{
    if (!TestEnv::HasCorpus() || !HasDcrawEmu())
        GTEST_SKIP() << "corpus or dcraw_emu missing";
    // A Canon CRW (4-colour CIFF), a Kodak DC50 and a DC120 (stretched for its non-square pixels).
    const char* rgFiles[] = {"digicam_corpus/Canon_PowerShot_G2_CRW_0304.CRW", "digicam_corpus/Kodak_DC50_DC0008L.KDC",
                             "digicam_corpus/Kodak_DC120_P003912.KDC"};
    CTempDir dir;
    for (const char* pszName : rgFiles)
    {
        SCOPED_TRACE(pszName);
        std::vector<uint16_t> rgRef;
        uint32_t nW = 0, nH = 0;
        // The emulator runs as a separate process, so the lock is not needed here and is taken
        // only for our own development.
        ASSERT_TRUE(DevelopWithEmulator(RawFile(pszName), dir, rgRef, &nW, &nH));
        CHalvicImage16 img;
        {
            std::lock_guard<std::mutex> lock(g_rawmutex);
            ASSERT_TRUE(CRAW::DevelopRawFile(RawFile(pszName).c_str(), &img));
        }
        ASSERT_EQ(img.m_nWidth, nW);
        ASSERT_EQ(img.m_nHeight, nH);
        // The emulator writes through a gamma-1 curve of slope 1, which may round a value by one.
        int nMax = 0;
        for (uint32_t i = 0; i < img.m_nTotalPixel; ++i)
        {
            const CPixel16 px = img.m_pBits[i];
            // Both samples are compared as int, so a negative difference does not wrap around. The
            // reference is packed RGB without alpha: pixel 2 has its red value at index 6.
            nMax = std::max({nMax, std::abs(int(px.r) - rgRef[3 * i]), std::abs(int(px.g) - rgRef[3 * i + 1]),
                             std::abs(int(px.b) - rgRef[3 * i + 2])});
        }
        EXPECT_LE(nMax, 1);
    }
}

TEST(RAW, EmbeddedPreviewsAndMetadata)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    CRAW raw;
    unsigned nSize = 0;
    int nFormat = -1;
    // The preview comes back as a new[] array owned by the caller. The array form of unique_ptr
    // frees it the right way, also when reset takes the next one.
    std::unique_ptr<uint8_t[]> pData;
    {
        std::lock_guard<std::mutex> lock(g_rawmutex);
        pData.reset(raw.LoadThumbnailData(Wide(RawFile("digicam_corpus/Canon_PowerShot_G2_CRW_0304.CRW")).c_str(),
                                          &nSize, &nFormat));
    }
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(nFormat, RAW_THUMB_JPEG);
    CHalvicImage8 img;
    EXPECT_TRUE(CImageCodec::DecodeJpegMem(pData.get(), nSize, &img));

    // The Kodak files carry a bitmap preview: it arrives with its size in front and reads as such.
    {
        std::lock_guard<std::mutex> lock(g_rawmutex);
        pData.reset(CRAW::LoadThumbnailFile(RawFile("digicam_corpus/Kodak_DC50_DC0008L.KDC").c_str(), &nSize,
                                            &nFormat));
    }
    // The checks run only if a bitmap preview came back; another outcome does not fail the test.
    if (pData && nFormat == RAW_THUMB_BITMAP)
    {
        EXPECT_TRUE(CImageCodec::LoadPPMData(pData.get(), nSize, &img));
        // Four bytes of size come first, then three bytes for each pixel without row padding.
        EXPECT_EQ(nSize, 4 + 3 * img.m_nTotalPixel);
    }

    EXIF_INFO info;
    {
        std::lock_guard<std::mutex> lock(g_rawmutex);
        ASSERT_TRUE(raw.LoadExifData(Wide(RawFile("digicam_corpus/Canon_PowerShot_G2_CRW_0304.CRW")).c_str(), &info));
    }
    EXPECT_TRUE(info.m_strMake.IsValid());
}

TEST(RAW, ThumbnailsAndPreviewsOfRawFiles)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    struct Case
    {
        const char* pszName;
        // The same flag is expected of the thumbnail and of the preview. It is independent of full
        // development: the NEF and the DNG here are marked as not opening in RAW_CASES, yet both
        // give a thumbnail.
        bool bThumb;
    } rgCases[] = {
        {"digicam_corpus/Canon_PowerShot_G2_CRW_0304.CRW", true},
        {"digicam_corpus/Canon_PowerShot_S40_CRW_0101.CRW", true},
        {"mei/Issue_247-1_is_jpeg.nef", true}, // a JPEG under a raw name: read by its content
        {"exif-py/sony_alpha_a7iii_raw_image.ARW", false},
        {"exif-py/nikon_z_9_hec_dx_cropped_overexposed.dng", true},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CHalvicImage8 thumb, preview;
        const std::wstring szPath = Wide(RawFile(c.pszName));
        // Called without holding g_rawmutex, unlike the direct CRAW calls in the other tests.
        const bool bThumb = CImageCodec::LoadThumb(szPath.c_str(), 160, &thumb, true, nullptr, nullptr, nullptr);
        EXPECT_EQ(bThumb, c.bThumb);
        if (bThumb)
        {
            // The requested 160 applies to the longer side, whichever way the picture lies.
            EXPECT_EQ(thumb.GetLongSide(), 160u);
        }
        EXPECT_EQ(CImageCodec::LoadImagePreview(szPath.c_str(), &preview), c.bThumb);
    }
}

TEST(RAW, ConcurrentUseUnderTheLock)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    const std::wstring szCrw = Wide(RawFile("digicam_corpus/Canon_PowerShot_S40_CRW_0119.CRW"));
    const std::string szKdc = RawFile("digicam_corpus/Kodak_DC50_DC0010S.KDC");
    std::vector<std::thread> rgThreads;
    // One int for each thread, sized before the threads start. A vector of bool would pack the
    // flags into shared bytes, and writing them from several threads would be a data race.
    std::vector<int> rgOk(4, 0);
    for (int t = 0; t < 4; ++t)
        rgThreads.emplace_back([&, t] {
            CHalvicImage8 thumb;
            CHalvicImage16 img;
            CMetaData meta;
            // Loading a thumbnail and reading metadata run without the lock here, so they may
            // overlap with a development in another thread.
            bool bOk = CImageCodec::LoadThumb(szCrw.c_str(), 96, &thumb, true, nullptr, nullptr, nullptr);
            // The call stands to the left of && so that it runs even when an earlier step has
            // failed.
            bOk = meta.FromFile(szCrw.c_str()) && bOk;
            // Threads 0 and 2 also develop a second file, while 1 and 3 use only the calls made
            // without the lock.
            if (t % 2 == 0)
            {
                std::lock_guard<std::mutex> lock(g_rawmutex);
                bOk = CRAW::DevelopRawFile(szKdc.c_str(), &img) && bOk;
            }
            rgOk[size_t(t)] = bOk ? 1 : 0;
        });
    // The threads refer to local variables of this test, so they must all have ended before the
    // results are read and the function returns.
    for (std::thread& th : rgThreads)
        th.join();
    EXPECT_EQ(rgOk, std::vector<int>(4, 1));
}
