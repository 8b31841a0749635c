// Converting photos with the rename and convert dialog: 50 generated 12 MP JPEGs written as PNG beside themselves,
// file by file through the dialog's ProcessFile (load, 8 bits, PNG without alpha, put in place without replacing),
// against ImageMagick's "mogrify -format png" on copies of the same files in the same run. Goal: ours no slower. One
// output of each side is compared first, so it is plain that both did the same work.
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Dialogs/Album/RenameDlg.h"
#include "Tests/Common/ExifThumbJpeg.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

constexpr int WIDTH = 4000;
constexpr int HEIGHT = 3000; // 12 MP
constexpr int FILES = 50;
constexpr int SOURCE_QUALITY = 92;
constexpr const char* MOGRIFY = "/usr/bin/mogrify";

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Name(int i, const char* pszExtension)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "photo%02d.%s", i, pszExtension);
    return sz;
}

std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end()); // the temp folders' paths are ASCII
}

// The 50 sources in each folder: one synthetic 12 MP photo written as JPEG under 50 names.
bool WriteSources(const std::vector<std::string>& rgFolders)
{
    const auto pPhoto = SyntheticPhoto::Make16(WIDTH, HEIGHT, /*nSeed=*/17);
    CHalvicImage8 photo8;
    if (!pPhoto || !pPhoto->To8Bit(&photo8, COLOR_SPACE_SRGB))
        return false;
    const std::vector<uint8_t> rgJpeg = ExifThumbJpeg::Encode(photo8, SOURCE_QUALITY);
    if (rgJpeg.empty())
        return false;
    for (const std::string& szFolder : rgFolders)
        for (int i = 0; i < FILES; ++i)
        {
            std::ofstream out(szFolder + "/" + Name(i, "jpg"), std::ios::binary);
            out.write(reinterpret_cast<const char*>(rgJpeg.data()), static_cast<std::streamsize>(rgJpeg.size()));
            if (!out)
                return false;
        }
    return true;
}

// The largest difference of a colour component between two picture files; -1 when either cannot be read or the
// sizes differ.
int LargestDifference(const std::string& a, const std::string& b)
{
    CHalvicImage8 imgA, imgB;
    if (!imgA.LoadFile(Wide(a).c_str()) || !imgB.LoadFile(Wide(b).c_str()) || imgA.m_nWidth != imgB.m_nWidth ||
        imgA.m_nHeight != imgB.m_nHeight)
        return -1;
    int nMax = 0;
    for (uint32_t i = 0; i < imgA.m_nTotalPixel; ++i)
    {
        const CPixel8 p = imgA.m_pBits[i], q = imgB.m_pBits[i];
        nMax = std::max({nMax, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    }
    return nMax;
}

int Run()
{
    const fs::path root = fs::temp_directory_path() / ("trevix-convertbench-" + std::to_string(::getpid()));
    const std::string szOurs = (root / "ours").string(), szMagick = (root / "magick").string();
    for (const std::string& sz : {szOurs, szMagick})
        fs::create_directories(sz);
    struct CLEANUP
    {
        fs::path p;
        ~CLEANUP() { fs::remove_all(p); }
    } cleanup{root};
    if (!WriteSources({szOurs, szMagick}))
    {
        std::fprintf(stderr, "ConvertBench: the sources could not be written\n");
        return 1;
    }

    // Ours: the dialog with the 50 files and PNG chosen, each file through ProcessFile as OK runs it.
    CRenameDlg dlg;
    for (int i = 0; i < FILES; ++i)
        dlg.AddFile(Wide(szOurs + "/" + Name(i, "jpg")), Wide(Name(i, "jpg")));
    dlg.m_nTargetType = CRenameDlg::TYPE_PNG;
    double t = NowMs();
    for (const CRenameDlg::RENAME_FILE& file : dlg.m_rgFiles)
        if (!dlg.ProcessFile(file.szPath))
        {
            std::fprintf(stderr, "ConvertBench: our conversion of a file failed\n");
            return 1;
        }
    const double dOurs = NowMs() - t;

    double dMagick = -1;
    if (fs::exists(MOGRIFY))
    {
        std::vector<std::string> rgArgs{"mogrify", "-format", "png"};
        for (int i = 0; i < FILES; ++i)
            rgArgs.push_back(szMagick + "/" + Name(i, "jpg"));
        t = NowMs();
        if (BenchProcess::Run(MOGRIFY, rgArgs))
        {
            dMagick = NowMs() - t;
            std::printf("convert check: largest difference of imagemagick's first PNG to ours %d of 255\n",
                        LargestDifference(szOurs + "/" + Name(0, "png"), szMagick + "/" + Name(0, "png")));
            std::printf("convert check: PNG sizes ours %.1f MB, imagemagick %.1f MB\n",
                        double(fs::file_size(szOurs + "/" + Name(0, "png"))) / 1e6,
                        double(fs::file_size(szMagick + "/" + Name(0, "png"))) / 1e6);
        }
    }
    BenchReport::PrintPair("convert 50 x 12MP JPEG to PNG vs mogrify -format png", dOurs, dMagick, "mogrify");
    if (dMagick > 0)
        BenchReport::PrintGoal("converting no slower than ImageMagick", dOurs <= dMagick);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, [] { return Run(); });
}
