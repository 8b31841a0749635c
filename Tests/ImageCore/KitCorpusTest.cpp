// The kit's decoders on real files: every readable corpus file of a kit format loads at the size its manifest
// gives; every broken file and every cut of valid files is refused (or, for a broken file, at most decoded within
// the size limit) without a crash. Skips when the corpus is absent.
#include "Lib/ImageCore/Kit/KitImage.h"

#include "Tests/Common/CorpusManifest.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace
{
int FormatOfKind(const std::string& szKind)
{
    static const std::map<std::string, int> mapKinds = {
        {"bmp", KIT_FORMAT_BMP}, {"gif", KIT_FORMAT_GIF}, {"jpeg", KIT_FORMAT_JPG}, {"png", KIT_FORMAT_PNG},
        {"tiff", KIT_FORMAT_TIF}, {"tga", KIT_FORMAT_TGA}, {"pcx", KIT_FORMAT_PCX}};
    const auto it = mapKinds.find(szKind);
    return it == mapKinds.end() ? KIT_FORMAT_UNKNOWN : it->second;
}

struct CorpusEntry
{
    std::string szPath;
    int nFormat = KIT_FORMAT_UNKNOWN;
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
};

// The manifest's readable files ("ok") of a kit format whose size its "detected" field gives ("PNG; 32x32; ...").
std::vector<CorpusEntry> ReadReadableEntries()
{
    std::vector<CorpusEntry> rgEntries;
    for (const CorpusManifest::CRow& row : CorpusManifest::Read())
    {
        if (row.Field("expect") != "ok")
            continue;
        CorpusEntry entry;
        entry.nFormat = FormatOfKind(row.Field("kind"));
        if (entry.nFormat == KIT_FORMAT_UNKNOWN ||
            !CorpusManifest::Size(row.Field("detected"), entry.nWidth, entry.nHeight))
            continue;
        entry.szPath = row.Path();
        rgEntries.push_back(entry);
    }
    return rgEntries;
}

// Encodings of a 61 x 47 noise-free pattern in each format, as our own truncation sources.
std::vector<std::pair<int, std::vector<uint8_t>>> MakeOwnFiles()
{
    CKitImage img;
    EXPECT_TRUE(img.Create(61, 47, 24));
    for (uint32_t y = 0; y < 47; ++y)
        for (uint32_t x = 0; x < 61; ++x)
            img.SetPixelColor(x, y, KIT_COLOR{uint8_t(x * 4), uint8_t(y * 5), uint8_t((x * y) & 0xF0), 255});
    std::vector<std::pair<int, std::vector<uint8_t>>> rgFiles;
    for (int nFormat : {KIT_FORMAT_BMP, KIT_FORMAT_GIF, KIT_FORMAT_JPG, KIT_FORMAT_PNG, KIT_FORMAT_ICO, KIT_FORMAT_TIF,
                        KIT_FORMAT_TGA, KIT_FORMAT_PCX, KIT_FORMAT_WBMP})
    {
        std::vector<uint8_t> rg;
        EXPECT_TRUE(img.Encode(rg, nFormat)) << nFormat;
        rgFiles.emplace_back(nFormat, rg);
    }
    return rgFiles;
}
} // namespace

TEST(KitCorpus, ReadableFilesLoadAtTheirManifestSize)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "corpus absent";
    // Valid files outside what libtiff can decode: refused cleanly, which the manifest allows for them.
    const std::set<std::string> setUnsupported = {
        "tiff/pillow/12bit.cropped.tif",           // 12-bit samples
        "tiff/pillow/tiff_strip_cmyk_16l_jpeg.tif", // 16-bit CMYK in JPEG strips
    };
    const std::vector<CorpusEntry> rgEntries = ReadReadableEntries();
    ASSERT_GT(rgEntries.size(), 100u);
    for (const CorpusEntry& entry : rgEntries)
    {
        if (setUnsupported.count(entry.szPath))
            continue;
        SCOPED_TRACE(entry.szPath);
        CKitImage img;
        const std::string szPath = TestEnv::CorpusDir() + "/" + entry.szPath;
        EXPECT_TRUE(img.Load(szPath.c_str(), entry.nFormat));
        EXPECT_EQ(entry.nWidth, img.GetWidth());
        EXPECT_EQ(entry.nHeight, img.GetHeight());
    }
}

TEST(KitCorpus, BrokenFilesNeverCrashAnyDecoder)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "corpus absent";
    size_t nFiles = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TestEnv::CorpusDir() + "/broken"))
    {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().string());
        const std::vector<uint8_t> rg = Golden::ReadBytes(entry.path().string());
        ++nFiles;
        for (int nFormat = KIT_FORMAT_BMP; nFormat <= KIT_FORMAT_WBMP; ++nFormat)
        {
            CKitImage img;
            // A best-effort picture is acceptable for a broken file; it must then be a whole, limited one.
            if (img.Decode(rg.data(), rg.size(), nFormat))
            {
                EXPECT_TRUE(CKitImage::IsSizeAllowed(img.GetWidth(), img.GetHeight()));
                EXPECT_NE(nullptr, img.GetBits(img.GetHeight() - 1));
            }
        }
    }
    EXPECT_GT(nFiles, 100u);
}

TEST(KitCorpus, EveryCutOfAValidFileIsRefused)
{
    std::vector<std::pair<int, std::vector<uint8_t>>> rgFiles = MakeOwnFiles();
    if (TestEnv::HasCorpus())
        for (const auto& [nFormat, szName] : std::vector<std::pair<int, std::string>>{
                 {KIT_FORMAT_JPG, "/jpeg/wuffs/mona-lisa.21x32.q50.jpeg"},
                 {KIT_FORMAT_PNG, "/png/pngsuite/basi2c08.png"},
                 {KIT_FORMAT_GIF, "/gif/image-rs/anim_interlaced.gif"}})
            rgFiles.emplace_back(nFormat, Golden::ReadBytes(TestEnv::CorpusDir() + szName));
    for (const auto& [nFormat, rg] : rgFiles)
    {
        ASSERT_FALSE(rg.empty());
        // Cuts through the headers and through the pixel data; the last few bytes of some formats are optional
        // trailers (PNG's IEND, GIF's terminator), so cuts stop at 95 %.
        for (size_t nPercent = 0; nPercent <= 95; nPercent += 5)
        {
            const size_t nCut = rg.size() * nPercent / 100;
            SCOPED_TRACE(std::to_string(nFormat) + " cut at " + std::to_string(nCut) + " of " + std::to_string(rg.size()));
            CKitImage img;
            EXPECT_FALSE(img.Decode(rg.data(), nCut, nFormat));
            EXPECT_FALSE(img.IsValid());
        }
    }
}
