// PNG save of an extracted object at 24 MP: a photo-like 6000 x 4000 picture with a soft-edged alpha (as the
// extraction pages save it), written to a file through CHalvicImage8::SaveToFile on the helper pool, beside libvips
// pngsave of the same RGBA pixels at compression 6 in the same run (goal: ours within the peer's time). Also printed:
// the kit's encoder alone, libpng at its defaults on one thread (what the save did before its strips), and the three
// file sizes (ours at most 10 % above libpng's default).
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/PeerSession.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/Kit/KitPng.h"

#include <png.h>
// Last: ImageMagick's headers, which it may bring, define macros that clash with the kit image's members.
#include "Bench/Common/ImagePeers.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int PHOTO_WIDTH = 6000;
constexpr int PHOTO_HEIGHT = 4000;
constexpr uint32_t PHOTO_SEED = 44;
constexpr double MAX_SIZE_GROWTH = 1.10;

// The object: an ellipse filling most of the frame, opaque inside, fading to 0 over 40 pixels at its edge.
std::unique_ptr<CHalvicImage8> MakeObject()
{
    std::unique_ptr<CHalvicImage16> pPhoto = SyntheticPhoto::Make16(PHOTO_WIDTH, PHOTO_HEIGHT, PHOTO_SEED);
    auto pObject = std::make_unique<CHalvicImage8>();
    if (!pPhoto || !pPhoto->To8BitWithDither(pObject.get(), 1))
        return nullptr;
    const double dCx = PHOTO_WIDTH / 2.0, dCy = PHOTO_HEIGHT / 2.0;
    const double dRx = PHOTO_WIDTH * 0.42, dRy = PHOTO_HEIGHT * 0.45;
    for (int y = 0; y < PHOTO_HEIGHT; ++y)
    {
        CPixel8* pRow = pObject->GetBuffer(0, y);
        for (int x = 0; x < PHOTO_WIDTH; ++x)
        {
            const double dx = (x - dCx) / dRx, dy = (y - dCy) / dRy;
            const double dEdge = (1.0 - std::sqrt(dx * dx + dy * dy)) * dRy / 40.0;
            pRow[x].a = uint8_t(std::lround(255.0 * std::min(1.0, std::max(0.0, dEdge))));
        }
    }
    return pObject;
}

size_t FileSize(const std::string& szPath)
{
    std::error_code ec;
    const auto n = std::filesystem::file_size(szPath, ec);
    return ec ? 0 : size_t(n);
}

bool LibpngDefault(const std::vector<uint8_t>& rgRgba, const std::string& szPath)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = PHOTO_WIDTH;
    image.height = PHOTO_HEIGHT;
    image.format = PNG_FORMAT_RGBA;
    const bool bOk = png_image_write_to_file(&image, szPath.c_str(), 0, rgRgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return bOk;
}

int Run()
{
    std::unique_ptr<CHalvicImage8> pObject = MakeObject();
    if (!pObject)
    {
        std::fprintf(stderr, "the test picture could not be made\n");
        return 1;
    }
    std::vector<uint8_t> rgRgba = ImagePeers::RgbaRows(*pObject);
    const std::string szDir = std::filesystem::temp_directory_path().string();
    const std::string szOurs = szDir + "/trevix-pngsave-ours.png";
    const std::string szLibpng = szDir + "/trevix-pngsave-libpng.png";
    const std::string szVips = szDir + "/trevix-pngsave-vips.png";
    const std::wstring szOursWide(szOurs.begin(), szOurs.end());

    if (!pObject->SaveToFile(szOursWide.c_str(), true) || !LibpngDefault(rgRgba, szLibpng))
    {
        std::fprintf(stderr, "a save failed\n");
        return 1;
    }
    const bool bVips = ImagePeers::VipsPngSave(rgRgba, PHOTO_WIDTH, PHOTO_HEIGHT, szVips);
    const size_t nOurs = FileSize(szOurs), nLibpng = FileSize(szLibpng), nVips = bVips ? FileSize(szVips) : 0;

    const double dOurs = BenchReport::TimeMs([&] { pObject->SaveToFile(szOursWide.c_str(), true); });
    CKitImage kit;
    std::vector<uint8_t> rgEncoded;
    const double dEncode = BenchReport::TimeMs([&] {
        rgEncoded.clear();
        CKitImage image;
        image.Create(PHOTO_WIDTH, PHOTO_HEIGHT, 24);
        image.AlphaCreate();
        for (int y = 0; y < PHOTO_HEIGHT; ++y)
        {
            uint8_t* pDst = image.GetBits(uint32_t(PHOTO_HEIGHT - 1 - y));
            uint8_t* pAlpha = image.GetAlpha() + size_t(PHOTO_HEIGHT - 1 - y) * PHOTO_WIDTH;
            const CPixel8* pSrc = pObject->GetBuffer(0, y);
            for (int x = 0; x < PHOTO_WIDTH; ++x)
                pDst[3 * x] = pSrc[x].b, pDst[3 * x + 1] = pSrc[x].g, pDst[3 * x + 2] = pSrc[x].r,
                pAlpha[x] = pSrc[x].a;
        }
        CKitPng::Encode(image, rgEncoded);
    }, 3);
    const double dLibpng = BenchReport::TimeMs([&] { LibpngDefault(rgRgba, szLibpng); }, 1);
    const double dVips =
        bVips ? BenchReport::TimeMs([&] { ImagePeers::VipsPngSave(rgRgba, PHOTO_WIDTH, PHOTO_HEIGHT, szVips); }) : -1;

    BenchReport::PrintPair("PNG save 24MP RGBA (SaveToFile, whole)", dOurs, dVips, "vips pngsave compression 6");
    BenchReport::PrintPair("PNG convert + encode alone 24MP RGBA", dEncode, dVips, "vips pngsave compression 6");
    BenchReport::PrintPair("PNG save 24MP RGBA vs libpng defaults, one thread", dOurs, dLibpng, "libpng");
    std::printf("file bytes: ours %zu, libpng defaults %zu (ours %.3fx), vips %zu\n", nOurs, nLibpng,
                double(nOurs) / double(nLibpng), nVips);
    if (bVips)
        BenchReport::PrintGoal("24 MP PNG save within vips pngsave's time", dOurs <= dVips);
    BenchReport::PrintGoal("file at most 10 % above libpng's default", double(nOurs) <= MAX_SIZE_GROWTH * nLibpng);
    std::printf("load average %.1f\n", BenchReport::LoadAverage());
    std::filesystem::remove(szOurs);
    std::filesystem::remove(szLibpng);
    std::filesystem::remove(szVips);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    PeerSession::CPeerSession peers(&argc, &argv);
    if (!peers.IsReady())
        return 1;
    return BenchMain::RunOnHelperPool(argc, argv, Run);
}
