// The program's side of the plug-in hand-over without a window: the host's layer read into working colour and its
// file deleted only after a complete read (a photo given by mistake is never removed), the result written back as a
// new file or a PSD, and what an extraction hands back.
#include "Src/Trevix/PluginHandover.h"

#include <gtest/gtest.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/HandOver/HandOverColor.h"
#include "Lib/ImageCore/HandOver/HandOverFile.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
// Writes a hand-over file of w x h with nPlanes; sample i of pixel p is p * 1000 + i * 7000 (alpha 0 at pixel 1).
void WriteLayer(const std::string& szPath, int w, int h, int nPlanes)
{
    HANDOVER_HEAD head;
    head.nWidth = w;
    head.nHeight = h;
    head.nPlanes = uint8_t(nPlanes);
    // The writer calls back once per row with room for w * nPlanes interleaved samples, so x *
    // nPlanes + i is the place within the row while y * w + x numbers the pixel across the image.
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(WriteHandOverFile(szPath.c_str(), head, [&](int y, uint16_t* p) {
        for (int x = 0; x < w; ++x)
            for (int i = 0; i < nPlanes; ++i)
                p[x * nPlanes + i] = uint16_t((y * w + x) * 1000 + i * 7000);
        // Without this, pixel 1 would carry alpha 1000 + 3 * 7000 = 22000. The w > 1 test keeps
        // the write inside a row that is one pixel wide.
        if (nPlanes == 4 && y == 0 && w > 1)
            p[1 * 4 + 3] = 0;
    }));
}

TEST(PluginHandover, TheLayerIsReadInWorkingColourAndItsFileDeleted)
{
    CShellFolders folders;
    // Three planes carry no alpha, so the loaded image must come out opaque (65535); with four
    // planes the fourth sample is the alpha.
    for (int nPlanes : {3, 4})
    {
        SCOPED_TRACE(nPlanes);
        const std::string szPath = folders.File("layer" + std::to_string(nPlanes));
        WriteLayer(szPath, 3, 2, nPlanes);
        CHalvicImage16 image;
        int nRead = 0;
        ASSERT_TRUE(LoadHandOverImage(wxString::FromUTF8(szPath), &image, &nRead));
        EXPECT_EQ(nPlanes, nRead);
        EXPECT_FALSE(Exists(szPath)) << "the hand-over file is gone once the layer is read";
        ASSERT_EQ(3u, image.m_nWidth);
        ASSERT_EQ(2u, image.m_nHeight);
        const CPixel16 px = image.GetPixel(2, 1); // pixel 5
        // Pixel 5 is y 1 * width 3 + x 2, so its samples are 5000, 12000, 19000 and, with four
        // planes, 26000.
        EXPECT_EQ(GammaToWorking16(5000, 12000, 19000, nPlanes == 4 ? 26000 : 65535), px);
        EXPECT_EQ(nPlanes == 4 ? 0 : 65535, image.GetPixel(1, 0).a) << "alpha 0 stays 0";
    }
}

TEST(PluginHandover, AFileThatIsNotAHandOverIsRefusedAndKept)
{
    CShellFolders folders;
    // A photo given on the command line by mistake, a truncated hand-over and a missing one.
    const std::string szPhoto = folders.File("photo.jpg");
    const std::vector<uint8_t> rgJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1};
    WriteBytes(szPhoto, rgJpeg);
    const std::string szCut = folders.File("cut");
    WriteLayer(szCut, 4, 4, 4);
    std::vector<uint8_t> rgCut = ReadBytes(szCut);
    // One byte short leaves the beginning of the file intact, so the refusal has to come from
    // noticing the missing end, not from a bad header.
    rgCut.resize(rgCut.size() - 1);
    WriteBytes(szCut, rgCut);
    for (const std::string& szPath : {szPhoto, szCut, folders.File("missing")})
    {
        SCOPED_TRACE(szPath);
        CHalvicImage16 image;
        // Starting from -1 shows that a refused file leaves the plane count unwritten, just as the
        // image stays without a buffer.
        int nPlanes = -1;
        EXPECT_FALSE(LoadHandOverImage(wxString::FromUTF8(szPath), &image, &nPlanes));
        EXPECT_EQ(nullptr, image.m_pBits);
        EXPECT_EQ(-1, nPlanes);
    }
    EXPECT_EQ(rgJpeg, ReadBytes(szPhoto)) << "never deleted, never changed";
    EXPECT_EQ(rgCut, ReadBytes(szCut));
}

TEST(PluginHandover, TheResultGoesBackAsANewFileOrAsAPsd)
{
    CShellFolders folders;
    const std::string szPath = folders.File("layer");
    WriteLayer(szPath, 3, 2, 4);
    CHalvicImage16 image;
    int nPlanes = 0;
    // Loading must come before saving: it deletes the layer's file, which frees the same path for
    // the result.
    ASSERT_TRUE(LoadHandOverImage(wxString::FromUTF8(szPath), &image, &nPlanes));
    // The source alpha of pixel 0 is 21000, so reading back 1234 proves that the edited image was
    // written, with its alpha unconverted.
    image.GetBuffer(0, 0)->a = 1234;

    ASSERT_TRUE(SaveHandOverResult(wxString::FromUTF8(szPath), image));
    std::vector<uint16_t> rgBack;
    // Each row brings 3 pixels * 4 samples = 12 values, and the two rows together give the 24
    // expected below.
    ASSERT_EQ(HANDOVER_READ::Ok,
              ReadHandOverFile(szPath.c_str(), [](const HANDOVER_HEAD& head) { return head.nPlanes == 4; },
                               [&](int, const uint16_t* p) { rgBack.insert(rgBack.end(), p, p + 12); }));
    ASSERT_EQ(24u, rgBack.size());
    // The expected colour is converted from the loaded pixel instead of taken from the samples
    // first written, so the test does not demand an exact round trip through working colour.
    const CPixel16 first = aRGBToGamma16(image.GetPixel(0, 0));
    EXPECT_EQ(first.r, rgBack[0]);
    EXPECT_EQ(first.g, rgBack[1]);
    EXPECT_EQ(first.b, rgBack[2]);
    EXPECT_EQ(1234, rgBack[3]);
    EXPECT_FALSE(SaveHandOverResult(wxString::FromUTF8(szPath), image)) << "an existing file is never replaced";

    EXPECT_EQ(wxString::FromUTF8(szPath + ".24bit.psd"), HandOverPsdPath(wxString::FromUTF8(szPath)));
    // The PSD has a path of its own, so the result already lying at szPath does not block it.
    ASSERT_TRUE(SaveHandOverPsd(wxString::FromUTF8(szPath), image));
    const std::vector<uint8_t> rgPsd = ReadBytes(szPath + ".24bit.psd");
    ASSERT_GE(rgPsd.size(), 4u);
    EXPECT_EQ(std::string("8BPS"), std::string(rgPsd.begin(), rgPsd.begin() + 4));

    CHalvicImage16 empty;
    EXPECT_FALSE(SaveHandOverResult(wxString::FromUTF8(folders.File("empty")), empty));
    EXPECT_FALSE(Exists(folders.File("empty")));
}

TEST(PluginHandover, AnExtractionHandsBackOnlyWhatItRemoved)
{
    CHalvicImage16 opaque;
    ASSERT_TRUE(opaque.Create(2, 2));
    // Four pixels fill the whole 2 x 2 buffer, all fully opaque.
    std::fill_n(opaque.m_pBits, 4, CPixel16(1, 2, 3, 65535));
    CHalvicImage16 cut;
    ASSERT_TRUE(cut.DuplicateFrom(&opaque));
    // The smallest possible loss of alpha, in the last pixel: a check that tolerates near-opaque
    // values or stops early would miss it.
    cut.GetBuffer(1, 1)->a = 65534;
    CHalvicImage16 empty;
    struct
    {
        const char* pszCase;
        const CHalvicImage16* pImage;
        bool bNoAlpha;
        PLUGIN_RESULT expect;
    } const rgCases[] = {
        {"abandoned", nullptr, false, PLUGIN_RESULT::None},
        {"empty", &empty, false, PLUGIN_RESULT::None},
        {"nothing removed", &opaque, false, PLUGIN_RESULT::None},
        {"nothing removed, no alpha", &opaque, true, PLUGIN_RESULT::None},
        {"one pixel removed", &cut, false, PLUGIN_RESULT::HandOver},
        {"layer without alpha", &cut, true, PLUGIN_RESULT::Psd},
    };
    // The no-alpha flag matters only once something was removed: it then turns HandOver into Psd,
    // while an untouched image gives None either way.
    for (const auto& c : rgCases)
        EXPECT_EQ(c.expect, ChoosePluginResult(c.pImage, c.bNoAlpha)) << c.pszCase;
}
} // namespace
