// The stereo merge on a 24 MP pair in one run: the second view is the shared 24 MP photo moved by a known offset
// (edges repeated) with seeded Gaussian noise of sigma 2 levels.
//   - alignment of the centred block: ours (AlignPhotos: sum of absolute differences over the search window, on the
//     helper pool) against OpenCV matchTemplate (TM_SQDIFF) of the same block over the same window, and
//     phaseCorrelate of the window in both views; the offsets found and the times. The peers get their inputs
//     converted before the clock starts (BGR for matchTemplate, grey doubles for phaseCorrelate).
//   - MPO writing: ours (SaveMPO: both common areas copied, encoded at quality 92, the file written through a temp
//     file) against two plain libjpeg encodes of the same areas with cjpeg's settings at quality 92 (straight from
//     the view's rows) written to files, one after the other as two cjpeg runs would, and the same with cjpeg
//     -optimize's Huffman tables made for the picture, as the program's encoder makes them; sizes of all outputs.
// Goals: the same offset as matchTemplate in less time; writing within 1.05 times the two encodes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <jpeglib.h>

#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticJpeg.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Codec/MpoWriter.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Trevix/Album/Merge/StereoMerge.h"

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
// The known offset: the second view at (x + DX, y + DY) shows the reference at (x, y). Inside the search radius
// (4000 / 16 = 250).
constexpr int DX = 37;
constexpr int DY = -21;
constexpr double NOISE_SIGMA = 2.0;
constexpr uint32_t NOISE_SEED = 61;
constexpr int REPEATS = 3;
constexpr double WRITE_GOAL = 1.05;

std::unique_ptr<CHalvicImage8> MovedWithNoise(const CHalvicImage8& ref)
{
    auto p = std::make_unique<CHalvicImage8>();
    if (!p->Create(ref.m_nWidth, ref.m_nHeight))
        return nullptr;
    std::mt19937 rng(NOISE_SEED);
    std::normal_distribution<double> noise(0, NOISE_SIGMA);
    auto add = [&](uint8_t v) { return uint8_t(std::clamp(v + noise(rng) + 0.5, 0.0, 255.0)); };
    for (int y = 0; y < int(ref.m_nHeight); ++y)
        for (int x = 0; x < int(ref.m_nWidth); ++x)
        {
            const CPixel8 px = ref.GetPixelSafe(x - DX, y - DY);
            p->PutPixel(x, y, CPixel8(add(px.r), add(px.g), add(px.b), 255));
        }
    return p;
}

// The search window of the current block as AlignPhotos sets it: first and last candidate corners.
struct WINDOW
{
    int x0, x1, y0, y1;
};
WINDOW SearchWindow(const CStereoMerge& merge)
{
    const CHalvicImage8& ref = *merge.Reference();
    const int W = int(ref.m_nWidth), H = int(ref.m_nHeight);
    const int s = std::min(W, H) / CStereoMerge::SEARCH_RADIUS_DIVISOR;
    const CRectI& rc = merge.Block();
    return {std::max(rc.x - s, 0), std::min(rc.x + s - 2, W - rc.width - 1), std::max(rc.y - s, 0),
            std::min(rc.y + s - 2, H - rc.height - 1)};
}

// One encode as cjpeg makes it (defaults: 4:2:0, integer DCT, Huffman tables of the standard; with bOptimize the
// tables made for the picture, as cjpeg -optimize) at the quality, from the rows of the area, into a file.
bool PlainJpegFile(const CHalvicImage8& image, const CRectI& rc, int nQuality, bool bOptimize, const std::string& szPath,
                   size_t* pSize)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* pOut = nullptr;
    unsigned long nOut = 0;
    jpeg_mem_dest(&cinfo, &pOut, &nOut);
    cinfo.image_width = JDIMENSION(rc.width);
    cinfo.image_height = JDIMENSION(rc.height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, nQuality, TRUE);
    cinfo.optimize_coding = bOptimize ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(image.GetBuffer(rc.x, rc.y + int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    FILE* pFile = std::fopen(szPath.c_str(), "wb");
    const bool bOk = pFile && std::fwrite(pOut, 1, nOut, pFile) == nOut;
    if (pFile)
        std::fclose(pFile);
    std::free(pOut);
    *pSize = nOut;
    return bOk;
}

int Run()
{
    const CSyntheticJpeg& photo = CSyntheticJpeg::Get24MP();
    auto pRef = std::make_unique<CHalvicImage8>();
    if (!CImageCodec::DecodeJpegMem(photo.Bytes().data(), unsigned(photo.Bytes().size()), pRef.get()))
    {
        std::printf("StereoBench: the 24 MP photo did not decode\n");
        return 1;
    }
    auto pSecond = MovedWithNoise(*pRef);
    const CHalvicImage8* pRefView = pRef.get();
    CStereoMerge merge;
    char szTemplate[4096];
    const ssize_t n = readlink("/proc/self/exe", szTemplate, sizeof(szTemplate) - 1);
    std::string szFolder = n > 0 ? std::string(szTemplate, size_t(n)) : std::string("./x");
    szFolder.erase(szFolder.rfind('/') + 1);
    const std::string szTemplatePath = szFolder + "basic/mpoApp2.dat";
    merge.SetTemplatePath(std::wstring(szTemplatePath.begin(), szTemplatePath.end()));
    if (!pSecond || !merge.SetPair(std::move(pRef), std::move(pSecond)))
        return 1;
    std::printf("pair %ux%u, true offset (%d, %d), block %dx%d, load average %.1f\n", pRefView->m_nWidth,
                pRefView->m_nHeight, DX, DY, merge.Block().width, merge.Block().height, BenchReport::LoadAverage());

    // --- Alignment ---
    const double dOursMs = BenchReport::TimeMs(
        [&] {
            merge.SetOffset(0, 0);
            merge.AlignPhotos();
        },
        REPEATS);
    std::printf("ours offset (%d, %d)\n", merge.OffsetX(), merge.OffsetY());
    const bool bOursRight = merge.OffsetX() == DX && merge.OffsetY() == DY;
#ifdef TREVIX_HAVE_OPENCV
    const WINDOW w = SearchWindow(merge);
    const CRectI& rcBlock = merge.Block();
    const CHalvicImage8& second = *merge.SecondView();
    const cv::Mat refBgra(int(pRefView->m_nHeight), int(pRefView->m_nWidth), CV_8UC4, pRefView->m_pBits);
    const cv::Mat secondBgra(int(second.m_nHeight), int(second.m_nWidth), CV_8UC4, second.m_pBits);
    const cv::Rect rcWindow(w.x0, w.y0, w.x1 - w.x0 + rcBlock.width, w.y1 - w.y0 + rcBlock.height);
    cv::Mat block, window, result;
    cv::cvtColor(refBgra(cv::Rect(rcBlock.x, rcBlock.y, rcBlock.width, rcBlock.height)), block, cv::COLOR_BGRA2BGR);
    cv::cvtColor(secondBgra(rcWindow), window, cv::COLOR_BGRA2BGR);
    const double dMatchMs = BenchReport::TimeMs([&] { cv::matchTemplate(window, block, result, cv::TM_SQDIFF); },
                                                REPEATS);
    cv::Point ptMin;
    cv::minMaxLoc(result, nullptr, nullptr, &ptMin, nullptr);
    const int nMatchDx = w.x0 + ptMin.x - rcBlock.x, nMatchDy = w.y0 + ptMin.y - rcBlock.y;
    std::printf("matchTemplate offset (%d, %d) over a %dx%d window\n", nMatchDx, nMatchDy, rcWindow.width,
                rcWindow.height);

    cv::Mat refGrey, secondGrey, refF, secondF;
    cv::cvtColor(refBgra(rcWindow), refGrey, cv::COLOR_BGRA2GRAY);
    cv::cvtColor(secondBgra(rcWindow), secondGrey, cv::COLOR_BGRA2GRAY);
    refGrey.convertTo(refF, CV_64F);
    secondGrey.convertTo(secondF, CV_64F);
    cv::Point2d shift;
    const double dPhaseMs = BenchReport::TimeMs([&] { shift = cv::phaseCorrelate(refF, secondF); }, REPEATS);
    std::printf("phaseCorrelate offset (%.2f, %.2f)\n", shift.x, shift.y);

    BenchReport::PrintPair("stereo align 24MP vs matchTemplate", dOursMs, dMatchMs, "matchTemplate");
    BenchReport::PrintPair("stereo align 24MP vs phaseCorrelate", dOursMs, dPhaseMs, "phaseCorrelate");
    BenchReport::PrintGoal("same offset as matchTemplate in less time",
                           bOursRight && nMatchDx == merge.OffsetX() && nMatchDy == merge.OffsetY() &&
                               dOursMs < dMatchMs);
#else
    BenchReport::PrintPair("stereo align 24MP", dOursMs, -1, "matchTemplate");
    BenchReport::PrintGoal("offset found", bOursRight);
#endif

    // --- MPO writing ---
    const std::string szMpo = "/tmp/trevix-stereo-bench-" + std::to_string(getpid()) + ".mpo";
    const std::string szPeer1 = szMpo + ".1.jpg", szPeer2 = szMpo + ".2.jpg";
    const std::wstring szWideMpo(szMpo.begin(), szMpo.end());
    bool bSaved = true;
    const double dSaveMs = BenchReport::TimeMs([&] { bSaved = bSaved && merge.SaveMPO(szWideMpo.c_str()); }, REPEATS);
    CRectI rcRef, rcSecond;
    merge.GetOverlap(&rcRef, &rcSecond);
    const double dOneViewMs = BenchReport::TimeMs(
        [&] {
            unsigned nLength = 0;
            delete[] CStereoMerge::PrepareJpegBuffer(merge.Reference(), rcRef, &nLength);
        },
        REPEATS);
    std::printf("one view copied and encoded by the program's encoder: %.1f ms\n", dOneViewMs);
    // The two encodes as two cjpeg runs, plain and with -optimize (the Huffman tables the program's encoder makes).
    size_t rgPeerBytes[2][2] = {{0, 0}, {0, 0}};
    double rgPeerMs[2] = {-1, -1};
    for (int nOptimize = 0; nOptimize < 2; ++nOptimize)
    {
        bool bPeer = true;
        const double dMs = BenchReport::TimeMs(
            [&] {
                bPeer = PlainJpegFile(*merge.Reference(), rcRef, CStereoMerge::JPEG_QUALITY, nOptimize, szPeer1,
                                      &rgPeerBytes[nOptimize][0]) &&
                        PlainJpegFile(*merge.SecondView(), rcSecond, CStereoMerge::JPEG_QUALITY, nOptimize, szPeer2,
                                      &rgPeerBytes[nOptimize][1]) &&
                        bPeer;
            },
            REPEATS);
        rgPeerMs[nOptimize] = bPeer ? dMs : -1;
    }
    FILE* pFile = std::fopen(szMpo.c_str(), "rb");
    long nMpo = 0;
    if (pFile)
    {
        std::fseek(pFile, 0, SEEK_END);
        nMpo = std::ftell(pFile);
        std::fclose(pFile);
    }
    std::printf("MPO %ld bytes (%dx%d views); two plain encodes %zu + %zu bytes, optimised %zu + %zu bytes\n", nMpo,
                rcRef.width, rcRef.height, rgPeerBytes[0][0], rgPeerBytes[0][1], rgPeerBytes[1][0],
                rgPeerBytes[1][1]);
    BenchReport::PrintPair("stereo MPO write 2x24MP vs two cjpeg encodes", dSaveMs, rgPeerMs[0], "cjpeg q92");
    BenchReport::PrintPair("stereo MPO write 2x24MP vs two cjpeg -optimize", dSaveMs, rgPeerMs[1], "cjpeg -optimize");
    BenchReport::PrintGoal("writing within 1.05x of the two encodes",
                           bSaved && rgPeerMs[0] > 0 && dSaveMs <= WRITE_GOAL * rgPeerMs[0]);
    std::remove(szMpo.c_str());
    std::remove(szPeer1.c_str());
    std::remove(szPeer2.c_str());
    return bSaved ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, Run);
}
