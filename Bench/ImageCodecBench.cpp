// Image codec: the fast JPEG thumbnail of the shared 24 MP picture against djpeg -scale 1/8 and against the
// thumbnail made the long way (DC-only decode spread to full size, one pixel sampled a block, then shrunk), and
// camera raw development of the corpus's raw files against LibRaw's dcraw emulator with the same settings
// (-4 -T -o 2 -q 3 -w -H 0). Both peers run as subprocesses writing to /dev/null; their times include the process
// start. The task dialog's opening on a 24 MP photo (error-diffused to 8-bit sRGB, then JPEG at quality 90 without
// chroma subsampling; goal under 1 s) beside libvips jpegsave at Q 90 without subsampling on the same 8-bit image.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImageScore.h"
#include "Bench/Common/PeerSession.h"
#include "Bench/Common/SyntheticJpeg.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Codec/Raw.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/Kit/KitJpeg.h"
#include "Lib/ImageCore/RawMutex.h"
#include "Src/Dialogs/Extraction/SubmitTaskDlg.h"

#include <benchmark/benchmark.h>

#ifdef TREVIX_HAVE_VIPS
#include <vips/vips.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

// The task dialog's photo: 24 MP, photo-like.
constexpr int TASK_WIDTH = 6000;
constexpr int TASK_HEIGHT = 4000;
constexpr uint32_t TASK_SEED = 23;
constexpr double TASK_GOAL_MS = 1000;
// Both encoders at quality 90 without subsampling decode to nearly the same picture.
constexpr double TASK_SAME_WORK_PSNR = 38;

const CHalvicImage16& TaskPhoto()
{
    static const std::unique_ptr<CHalvicImage16> s_pPhoto = SyntheticPhoto::Make16(TASK_WIDTH, TASK_HEIGHT, TASK_SEED);
    return *s_pPhoto;
}

// What opening the task dialog costs beyond its layout: the photo to JPEG.
bool OpenTaskJpeg(std::vector<uint8_t>* pJpeg)
{
    uint8_t* p = nullptr;
    uint32_t n = 0;
    const bool bOk = CSubmitTaskDlg::EncodePhoto(&TaskPhoto(), &p, &n) && p;
    if (bOk && pJpeg)
        pJpeg->assign(p, p + n);
    delete[] p;
    return bOk;
}

// libvips's JPEG of the same 8-bit picture (its B, G, R bands taken as R, G, B, as both sides only encode); false
// when libvips is not linked or fails.
bool VipsJpeg(const CHalvicImage8& img8, std::vector<uint8_t>* pJpeg)
{
#ifdef TREVIX_HAVE_VIPS
    VipsImage* pIn = vips_image_new_from_memory(img8.m_pBits, size_t(img8.m_nTotalPixel) * 4, int(img8.m_nWidth),
                                                int(img8.m_nHeight), 4, VIPS_FORMAT_UCHAR);
    VipsImage* pRgb = nullptr;
    void* pBuf = nullptr;
    size_t nLen = 0;
    const bool bOk = pIn && vips_extract_band(pIn, &pRgb, 0, "n", 3, nullptr) == 0 &&
                     vips_jpegsave_buffer(pRgb, &pBuf, &nLen, "Q", 90, "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF,
                                          nullptr) == 0;
    if (bOk && pJpeg)
        pJpeg->assign(static_cast<uint8_t*>(pBuf), static_cast<uint8_t*>(pBuf) + nLen);
    g_free(pBuf);
    if (pRgb)
        g_object_unref(pRgb);
    if (pIn)
        g_object_unref(pIn);
    return bOk;
#else
    (void)img8;
    (void)pJpeg;
    return false;
#endif
}

// Swaps red and blue, so a picture decoded from libvips's JPEG (encoded from B, G, R as R, G, B) compares with ours.
void SwapRedBlue(CHalvicImage8* pImage)
{
    for (uint32_t i = 0; i < pImage->m_nTotalPixel; ++i)
        std::swap(pImage->m_pBits[i].r, pImage->m_pBits[i].b);
}

void PrintTaskSummary()
{
    CHalvicImage8 img8;
    std::vector<uint8_t> rgOurs, rgPeer;
    CHalvicImage8 ours, peer;
    if (!OpenTaskJpeg(&rgOurs) || !TaskPhoto().To8BitWithDither(&img8, 1) ||
        !CImageCodec::DecodeJpegMem(rgOurs.data(), unsigned(rgOurs.size()), &ours))
    {
        std::fprintf(stderr, "the task dialog's JPEG failed\n");
        std::exit(1);
    }
    // Our own result first: close to the 8-bit picture it was made from.
    const double dOwn = ImageScore::Psnr(ours, img8);
    std::printf("SubmitTask JPEG 24MP: %.1f dB against its 8-bit source\n", dOwn);
    if (dOwn < TASK_SAME_WORK_PSNR)
    {
        std::fprintf(stderr, "the task dialog's JPEG is far from its source\n");
        std::exit(1);
    }
    const bool bPeer = VipsJpeg(img8, &rgPeer) && CImageCodec::DecodeJpegMem(rgPeer.data(), unsigned(rgPeer.size()), &peer);
    if (bPeer)
    {
        SwapRedBlue(&peer);
        const double dPsnr = ImageScore::Psnr(ours, peer);
        std::printf("SubmitTask JPEG 24MP: ours %zu bytes, vips %zu bytes, %.1f dB between them\n", rgOurs.size(),
                    rgPeer.size(), dPsnr);
        if (dPsnr < TASK_SAME_WORK_PSNR)
        {
            std::fprintf(stderr, "the task dialog's JPEG and libvips's differ too much\n");
            std::exit(1);
        }
    }
    const double dOpen = BenchReport::TimeMs([] { OpenTaskJpeg(nullptr); }, 2);
    CImageCodec codec;
    codec.SetOptimizeCoding(false); // as the dialog encodes
    const double dEncode = BenchReport::TimeMs([&] {
        uint8_t* p = nullptr;
        unsigned n = 0;
        codec.SaveJpegFileMem(&p, &n, &img8, CSubmitTaskDlg::JPEG_QUALITY);
        delete[] p;
    }, 2);
    const double dPeer = bPeer ? BenchReport::TimeMs([&] { VipsJpeg(img8, nullptr); }, 2) : -1;
    BenchReport::PrintPair("SubmitTask open 24MP (dither + JPEG Q90 4:4:4)", dOpen, dPeer, "vips jpegsave Q90 4:4:4");
    BenchReport::PrintPair("SubmitTask JPEG alone 24MP", dEncode, dPeer, "vips jpegsave Q90 4:4:4");
    BenchReport::PrintGoal("task dialog opens on 24 MP under 1 s", dOpen < TASK_GOAL_MS);
    std::printf("load average %.1f\n", BenchReport::LoadAverage());
}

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

void BM_SubmitTaskOpen24MP(benchmark::State& state)
{
    TaskPhoto();
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenTaskJpeg(nullptr));
}
BENCHMARK(BM_SubmitTaskOpen24MP)->Unit(benchmark::kMillisecond)->Iterations(3);

void PrintSummary()
{
    PrintTaskSummary();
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
    // The task dialog's conversion to sRGB reads the colour tables.
    InitImageCore();
    PeerSession::CPeerSession peers(&argc, &argv);
    if (!peers.IsReady())
        return 1;
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
