// Image codec: the fast JPEG thumbnail of the shared 24 MP picture against djpeg -scale 1/8 and against the
// thumbnail made the long way (DC-only decode spread to full size, one pixel sampled a block, then shrunk), and
// camera raw development of the corpus's raw files against LibRaw's dcraw emulator with the same settings
// (-4 -T -o 2 -q 3 -w -H 0). Both peers run as subprocesses writing to /dev/null; their times include the process
// start.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticJpeg.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Codec/Raw.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/Kit/KitJpeg.h"
#include "Lib/ImageCore/RawMutex.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr unsigned THUMB_SIZE = 160;
constexpr uint32_t DCT_BLOCK = 8;
constexpr size_t MAX_FILE_BYTES = size_t(1) << 30;
const char* const DJPEG_PATH = "/usr/bin/djpeg";
const char* const DCRAW_EMU_PATH = "/usr/bin/dcraw_emu";
const char* const RAW_FILES[] = {"raw/digicam_corpus/Canon_PowerShot_G2_CRW_0304.CRW",
                                 "raw/digicam_corpus/Kodak_DC120_P003912.KDC",
                                 "raw/digicam_corpus/Kodak_DC50_DC0008L.KDC"};

bool RunDjpegEighth()
{
    return BenchProcess::Run(DJPEG_PATH,
                             {"djpeg", "-scale", "1/8", "-outfile", "/dev/null", CSyntheticJpeg::Get24MP().Path()});
}

bool RunDcrawEmu(const std::string& szFile)
{
    return BenchProcess::Run(DCRAW_EMU_PATH, {"dcraw_emu", "-4", "-T", "-o", "2", "-q", "3", "-w", "-H", "0", "-Z", "-",
                                szFile});
}

bool Develop(const std::string& szFile, CHalvicImage16* pImg)
{
    std::lock_guard<std::mutex> lock(g_rawmutex);
    return CRAW::DevelopRawFile(szFile.c_str(), pImg);
}

// The thumbnail the long way: the file read, decoded DC-only to full size, pixel (8x, 8y) taken for every whole
// block and the result shrunk, as the fast path must match.
bool SpreadThenShrink(const std::string& szPath, CHalvicImage8* pThumb)
{
    std::vector<uint8_t> rg;
    CKitImage kit;
    if (!ReadFileBytes(szPath.c_str(), MAX_FILE_BYTES, rg) || !CKitJpeg::DecodeDCOnly(rg.data(), rg.size(), kit))
        return false;
    const uint32_t nW = std::max(1u, kit.GetWidth() / DCT_BLOCK), nH = std::max(1u, kit.GetHeight() / DCT_BLOCK);
    CHalvicImage8 work;
    if (!work.Create(nW, nH))
        return false;
    for (uint32_t y = 0; y < nH; ++y)
    {
        const uint8_t* pSrc = kit.GetBits(kit.GetHeight() - 1 - y * DCT_BLOCK);
        CPixel8* pDst = work.GetBuffer(0, int(y));
        for (uint32_t x = 0; x < nW; ++x)
        {
            const uint8_t* p = pSrc + size_t(3) * DCT_BLOCK * x;
            pDst[x] = CPixel8(p[2], p[1], p[0], 255);
        }
    }
    return CImageCodec::BmpToThumb(&work, pThumb, THUMB_SIZE);
}

void BM_JpgLoadThumb24MP(benchmark::State& state)
{
    const std::wstring& szPath = CSyntheticJpeg::Get24MP().WidePath();
    for (auto _ : state)
    {
        CHalvicImage8 thumb;
        benchmark::DoNotOptimize(CImageCodec::JpgLoadThumb(szPath.c_str(), THUMB_SIZE, &thumb, nullptr, nullptr));
    }
}
BENCHMARK(BM_JpgLoadThumb24MP)->Unit(benchmark::kMillisecond);

void PrintSummary()
{
    const CSyntheticJpeg& jpeg = CSyntheticJpeg::Get24MP();
    CHalvicImage8 thumb, slow;
    // Same work check: our thumbnail comes from the 1/8 picture djpeg makes (750 x 500 shrunk to 160 x 106), and
    // equals the one made the long way pixel for pixel.
    if (!CImageCodec::JpgLoadThumb(jpeg.WidePath().c_str(), THUMB_SIZE, &thumb, nullptr, nullptr) ||
        thumb.m_nWidth != THUMB_SIZE || !SpreadThenShrink(jpeg.Path(), &slow) ||
        slow.m_nTotalPixel != thumb.m_nTotalPixel ||
        !std::equal(thumb.m_pBits, thumb.m_pBits + thumb.m_nTotalPixel, slow.m_pBits,
                    [](const CPixel8& a, const CPixel8& b) { return a.b == b.b && a.g == b.g && a.r == b.r; }))
    {
        std::fprintf(stderr, "thumbnail failed or differs from the spread-then-shrink one\n");
        std::exit(1);
    }
    const double dOurs = BenchReport::TimeMs([&] {
        CHalvicImage8 t;
        CImageCodec::JpgLoadThumb(jpeg.WidePath().c_str(), THUMB_SIZE, &t, nullptr, nullptr);
    });
    const double dSlow = BenchReport::TimeMs([&] {
        CHalvicImage8 t;
        SpreadThenShrink(jpeg.Path(), &t);
    });
    const double dPeer = RunDjpegEighth() ? BenchReport::TimeMs([] { RunDjpegEighth(); }) : -1;
    BenchReport::PrintPair("JpgLoadThumb 24MP -> 160", dOurs, dPeer, "djpeg -scale 1/8");
    BenchReport::PrintPair("JpgLoadThumb 24MP -> 160 vs spread then shrink", dOurs, dSlow, "spread");

    for (const char* pszName : RAW_FILES)
    {
        const std::string szFile = BenchCorpus::Dir() + "/" + pszName;
        CHalvicImage16 img;
        if (!Develop(szFile, &img))
        {
            std::printf("%s: not developed (corpus missing?)\n", pszName);
            continue;
        }
        const double dRaw = BenchReport::TimeMs([&] {
            CHalvicImage16 i;
            Develop(szFile, &i);
        }, 2);
        const double dEmu = RunDcrawEmu(szFile) ? BenchReport::TimeMs([&] { RunDcrawEmu(szFile); }, 2) : -1;
        BenchReport::PrintPair("DevelopRAW " + std::string(pszName).substr(std::string(pszName).rfind('/') + 1) +
                                   " " + std::to_string(img.m_nWidth) + "x" + std::to_string(img.m_nHeight),
                               dRaw, dEmu, "dcraw_emu");
    }
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
