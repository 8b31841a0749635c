// Print preparation and the same-photo test beside their peers, in the same run:
//   - smart crop: 50 corpus photos cropped to the proportions of a 4 x 6 inch copy (held the photo's way round, as
//     the preparation turns the cell). Ours (edge profiles and the window search on the 16-bit photo) against
//     libvips smartcrop with the attention and the entropy measures on the same photo in 8 bits: time, and how much
//     our window overlaps each of theirs (intersection over union along the cropped side);
//   - same-photo test: thumbnails (160 x 120) of those photos and of exposure brackets of them (-2 .. +2 EV in
//     linear light, the frame shifted by up to 2 % each way) against OpenCV's img_hash average and perceptual
//     hashes (same scene at a Hamming distance of at most 10 of 64 bits): brackets wrongly refused, unrelated pairs
//     wrongly accepted, and the processor time a thumbnail pair takes on this thread (the peers' time includes
//     hashing both thumbnails), so the machine's other work does not count.
// Ours runs on this thread; libvips with its own threads.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Print/PrintPrepare.h"
#include "Src/Algorithm/Print/SamePhoto.h"
#include "Src/Algorithm/Resize/ImageSize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_VIPS
#include "Bench/Common/ImagePeers.h"
#endif
#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/img_hash.hpp>
#endif

namespace
{
constexpr size_t PHOTO_COUNT = 50;
constexpr int MIN_SIDE = 300;
// A 4 x 6 inch copy at 300 pixels per inch.
constexpr int COPY_SHORT = 1200;
constexpr int COPY_LONG = 1800;
constexpr uint32_t THUMB_WIDTH = 160;
constexpr uint32_t THUMB_HEIGHT = 120;
constexpr int HASH_SAME_BITS = 10;
const double BRACKET_EV[] = {-2, -1, 0, 1, 2};
const int SHIFT_STEPS[] = {-1, 0, 1}; // times 2 % of the side

// The corpus's sound JPEG photos of at least MIN_SIDE pixels a side, in the manifest's order, leaving out the
// orientation samples (one picture stored turned eight ways).
std::vector<std::string> CorpusPhotos()
{
    std::vector<std::string> rgPaths;
    std::ifstream manifest(BenchCorpus::Dir() + "/MANIFEST.tsv");
    std::string szLine;
    while (std::getline(manifest, szLine) && rgPaths.size() < PHOTO_COUNT)
    {
        std::vector<std::string> rgFields;
        std::stringstream line(szLine);
        for (std::string szField; std::getline(line, szField, '\t');)
            rgFields.push_back(szField);
        if (rgFields.size() < 11 || (rgFields[3] != "exif" && rgFields[3] != "jpeg") || rgFields[4] != "ok" ||
            rgFields[0].find("orientation/") != std::string::npos)
            continue;
        int nWidth = 0, nHeight = 0;
        if (std::sscanf(rgFields[10].c_str(), "JPEG; %dx%d", &nWidth, &nHeight) == 2 && nWidth >= MIN_SIDE &&
            nHeight >= MIN_SIDE)
            rgPaths.push_back(rgFields[0]);
    }
    return rgPaths;
}

// The corpus photo in 8 bits and in the working 16 bits.
bool LoadPhoto(const std::string& szPath, CHalvicImage8* pPhoto8, CHalvicImage16* pPhoto)
{
    return BenchCorpus::LoadPhoto("PrintPrepareBench", szPath.c_str(), pPhoto8) &&
           pPhoto->From8Bit(pPhoto8, COLOR_SPACE_SRGB);
}

// The crop window of a 4 x 6 copy in the photo, as the preparation sizes it.
void CopyWindow(int W, int H, int* pWidth, int* pHeight)
{
    const int64_t w = W >= H ? COPY_LONG : COPY_SHORT, h = W >= H ? COPY_SHORT : COPY_LONG;
    const bool bWider = int64_t(H) * w < int64_t(W) * h;
    *pWidth = int(bWider ? H * w / h : W);
    *pHeight = int(bWider ? H : W * h / w);
}

// Where the window's first row or column lies in the source: the offset along the cropped side at which the
// source's pixels equal the window's (nPixel bytes a pixel, rows of the given strides in bytes).
int FindOffset(const uint8_t* pSrc, size_t nSrcStride, const uint8_t* pWin, size_t nWinStride, int nWinWidth,
               int nWinHeight, int nPositions, bool bAlongRows, size_t nPixel)
{
    for (int n = 0; n < nPositions; ++n)
    {
        bool bSame = true;
        // Three rows of the window against the source at the offset.
        for (int k = 0; k < 3 && bSame; ++k)
        {
            const int y = k * (nWinHeight - 1) / 2;
            const uint8_t* pS =
                bAlongRows ? pSrc + size_t(y + n) * nSrcStride : pSrc + size_t(y) * nSrcStride + n * nPixel;
            bSame = std::memcmp(pS, pWin + size_t(y) * nWinStride, size_t(nWinWidth) * nPixel) == 0;
        }
        if (bSame)
            return n;
    }
    return -1;
}

[[maybe_unused]] double IntervalIoU(int a, int b, int nLength)
{
    if (a < 0 || b < 0)
        return 0;
    const int nBoth = std::max(0, std::min(a, b) + nLength - std::max(a, b));
    return double(nBoth) / double(2 * nLength - nBoth);
}

void SmartCropCase(const std::vector<std::string>& rgPaths)
{
    std::printf("Smart crop to 4 x 6 proportions, %zu corpus photos\n", rgPaths.size());
    double dOursMs = 0, dAttentionMs = 0, dEntropyMs = 0, dIoUAttention = 0, dIoUEntropy = 0;
    int nCropped = 0, nPeerRuns = 0;
    for (const std::string& szPath : rgPaths)
    {
        CHalvicImage8 photo8;
        CHalvicImage16 photo;
        if (!LoadPhoto(szPath, &photo8, &photo))
            continue;
        const int W = int(photo.m_nWidth), H = int(photo.m_nHeight);
        int cw = 0, ch = 0;
        CopyWindow(W, H, &cw, &ch);
        if (cw == W && ch == H)
            continue; // already 2:3, nothing to choose
        ++nCropped;
        const bool bAlongRows = cw == W;
        const int nPositions = bAlongRows ? H - ch + 1 : W - cw + 1;
        CPrintPrepare::EDGE_PROFILE edge;
        CHalvicImage16 window;
        dOursMs += BenchReport::TimeMs([&] {
            CPrintPrepare::PrepareEdge(&photo, &edge);
            CPrintPrepare::SmartCrop(&photo, edge, &window, cw, ch);
        });
        [[maybe_unused]] const int nOurs = FindOffset(reinterpret_cast<const uint8_t*>(photo.m_pBits), size_t(W) * 8,
                                     reinterpret_cast<const uint8_t*>(window.m_pBits), size_t(cw) * 8, cw, ch,
                                     nPositions, bAlongRows, 8);
#ifdef TREVIX_HAVE_VIPS
        std::vector<uint8_t> rgRgba(size_t(W) * H * 4);
        for (size_t i = 0; i < size_t(W) * H; ++i)
        {
            const CPixel8 p = photo8.m_pBits[i];
            rgRgba[4 * i] = p.r;
            rgRgba[4 * i + 1] = p.g;
            rgRgba[4 * i + 2] = p.b;
            rgRgba[4 * i + 3] = 255;
        }
        for (VipsInteresting nMode : {VIPS_INTERESTING_ATTENTION, VIPS_INTERESTING_ENTROPY})
        {
            std::vector<uint8_t> rgOut;
            auto fnCrop = [&](VipsImage* pIn) -> VipsImage* {
                VipsImage* pRgb = nullptr;
                VipsImage* pOut = nullptr;
                if (vips_extract_band(pIn, &pRgb, 0, "n", 3, nullptr) == 0)
                    vips_smartcrop(pRgb, &pOut, cw, ch, "interesting", nMode, nullptr);
                if (pRgb)
                    g_object_unref(pRgb);
                return pOut;
            };
            const double dMs = BenchReport::TimeMs([&] {
                ImagePeers::VipsRun(rgRgba.data(), W, H, VIPS_FORMAT_UCHAR, fnCrop, size_t(cw) * ch * 3, nullptr);
            });
            ImagePeers::VipsRun(rgRgba.data(), W, H, VIPS_FORMAT_UCHAR, fnCrop, size_t(cw) * ch * 3, &rgOut);
            // Compare in RGB: our window's offset is found the same way in the RGB copy of the photo.
            std::vector<uint8_t> rgRgb(size_t(W) * H * 3);
            for (size_t i = 0; i < size_t(W) * H; ++i)
                std::memcpy(&rgRgb[3 * i], &rgRgba[4 * i], 3);
            const int nPeer = rgOut.empty() ? -1
                                            : FindOffset(rgRgb.data(), size_t(W) * 3, rgOut.data(), size_t(cw) * 3,
                                                         cw, ch, nPositions, bAlongRows, 3);
            const double dIoU = IntervalIoU(nOurs, nPeer, bAlongRows ? ch : cw);
            (nMode == VIPS_INTERESTING_ATTENTION ? dAttentionMs : dEntropyMs) += dMs;
            (nMode == VIPS_INTERESTING_ATTENTION ? dIoUAttention : dIoUEntropy) += dIoU;
        }
        ++nPeerRuns;
#endif
    }
    std::printf("  %d photos needed a crop\n", nCropped);
    const bool bPeers = nPeerRuns == nCropped && nCropped > 0;
    BenchReport::PrintPair("smart crop, all photos", dOursMs, bPeers ? dAttentionMs : -1, "vips smartcrop attention");
    BenchReport::PrintPair("smart crop, all photos", dOursMs, bPeers ? dEntropyMs : -1, "vips smartcrop entropy");
    if (bPeers)
    {
        std::printf("  mean window overlap (IoU) with vips attention %.3f, with vips entropy %.3f\n",
                    dIoUAttention / nCropped, dIoUEntropy / nCropped);
        BenchReport::PrintGoal("faster than libvips smartcrop (both measures)",
                               dOursMs < dAttentionMs && dOursMs < dEntropyMs);
    }
}

// One shot of the scene: the photo's frame moved by (dx, dy) steps of 2 % of its sides, reduced to a thumbnail,
// exposed by dEv stops in linear light and brought to 8-bit sRGB.
bool MakeShot(const CHalvicImage16& photo, double dEv, int dx, int dy, CHalvicImage8* pShot)
{
    const int W = int(photo.m_nWidth), H = int(photo.m_nHeight);
    const int mx = W / 50, my = H / 50;
    CHalvicImage16 frame, thumb;
    if (!CPrintPrepare::Crop(&photo, &frame, CRectI(mx + dx * mx, my + dy * my, W - 2 * mx, H - 2 * my)))
        return false;
    CImageSize resize;
    if (!resize.AverageScaleDown(&frame, &thumb, int(THUMB_WIDTH), int(THUMB_HEIGHT)))
        return false;
    const double dGain = std::pow(2.0, dEv);
    for (uint32_t i = 0; i < thumb.m_nTotalPixel; ++i)
    {
        CPixel16& p = thumb.m_pBits[i];
        p.SafeSet(int(p.r * dGain), int(p.g * dGain), int(p.b * dGain));
    }
    return thumb.To8Bit(pShot, COLOR_SPACE_SRGB);
}

struct SCENE
{
    std::unique_ptr<CHalvicImage8> pBase;
    std::vector<std::unique_ptr<CHalvicImage8>> rgBrackets;
};

#ifdef TREVIX_HAVE_OPENCV
cv::Mat MatOf(const CHalvicImage8& img)
{
    return cv::Mat(int(img.m_nHeight), int(img.m_nWidth), CV_8UC4, img.m_pBits);
}
#endif

void SamePhotoCase(const std::vector<std::string>& rgPaths)
{
    std::vector<SCENE> rgScenes;
    for (const std::string& szPath : rgPaths)
    {
        CHalvicImage8 photo8;
        CHalvicImage16 photo;
        if (!LoadPhoto(szPath, &photo8, &photo))
            continue;
        SCENE scene;
        scene.pBase = std::make_unique<CHalvicImage8>();
        if (!MakeShot(photo, 0, 0, 0, scene.pBase.get()))
            continue;
        for (double dEv : BRACKET_EV)
            for (int dy : SHIFT_STEPS)
                for (int dx : SHIFT_STEPS)
                {
                    if (dEv == 0 && dx == 0 && dy == 0)
                        continue;
                    auto pShot = std::make_unique<CHalvicImage8>();
                    if (MakeShot(photo, dEv, dx, dy, pShot.get()))
                        scene.rgBrackets.push_back(std::move(pShot));
                }
        rgScenes.push_back(std::move(scene));
    }
    // The pairs: every bracket with its scene's base, every two scenes' bases.
    std::vector<std::pair<const CHalvicImage8*, const CHalvicImage8*>> rgSame, rgOther;
    for (size_t i = 0; i < rgScenes.size(); ++i)
    {
        for (const auto& pShot : rgScenes[i].rgBrackets)
            rgSame.emplace_back(rgScenes[i].pBase.get(), pShot.get());
        for (size_t j = i + 1; j < rgScenes.size(); ++j)
            rgOther.emplace_back(rgScenes[i].pBase.get(), rgScenes[j].pBase.get());
    }
    std::printf("Same-photo test on %ux%u thumbnails: %zu brackets (+-2 EV, shifts up to 2 %%), %zu unrelated pairs\n",
                THUMB_WIDTH, THUMB_HEIGHT, rgSame.size(), rgOther.size());
    CSamePhoto test;
    int nRefused = 0, nAccepted = 0;
    const double dCpu0 = BenchReport::ThreadCpuMs();
    for (const auto& pair : rgSame)
        nRefused += !test.IsSamePhoto(pair.first, pair.second, false);
    for (const auto& pair : rgOther)
        nAccepted += test.IsSamePhoto(pair.first, pair.second, false);
    const double dOursMs = (BenchReport::ThreadCpuMs() - dCpu0) / double(rgSame.size() + rgOther.size());
    std::printf("  ours              brackets refused %4d (%.1f %%)  unrelated accepted %4d (%.1f %%)\n", nRefused,
                100.0 * nRefused / std::max<size_t>(1, rgSame.size()), nAccepted,
                100.0 * nAccepted / std::max<size_t>(1, rgOther.size()));
    double dPeerMs = -1;
#ifdef TREVIX_HAVE_OPENCV
    struct PEER
    {
        const char* pszName;
        cv::Ptr<cv::img_hash::ImgHashBase> pHash;
    } rgPeers[] = {{"img_hash average", cv::img_hash::AverageHash::create()},
                   {"img_hash perceptual", cv::img_hash::PHash::create()}};
    for (PEER& peer : rgPeers)
    {
        auto fnSame = [&](const CHalvicImage8* a, const CHalvicImage8* b) {
            cv::Mat ha, hb;
            peer.pHash->compute(MatOf(*a), ha);
            peer.pHash->compute(MatOf(*b), hb);
            return peer.pHash->compare(ha, hb) <= HASH_SAME_BITS;
        };
        int nPeerRefused = 0, nPeerAccepted = 0;
        const double dCpu1 = BenchReport::ThreadCpuMs();
        for (const auto& pair : rgSame)
            nPeerRefused += !fnSame(pair.first, pair.second);
        for (const auto& pair : rgOther)
            nPeerAccepted += fnSame(pair.first, pair.second);
        const double dMs = (BenchReport::ThreadCpuMs() - dCpu1) / double(rgSame.size() + rgOther.size());
        dPeerMs = dPeerMs < 0 ? dMs : std::min(dPeerMs, dMs);
        std::printf("  %-17s brackets refused %4d (%.1f %%)  unrelated accepted %4d (%.1f %%)  %.4f ms a pair\n",
                    peer.pszName, nPeerRefused, 100.0 * nPeerRefused / std::max<size_t>(1, rgSame.size()),
                    nPeerAccepted, 100.0 * nPeerAccepted / std::max<size_t>(1, rgOther.size()), dMs);
    }
#endif
    BenchReport::PrintPair("same-photo test, one thumbnail pair", dOursMs, dPeerMs, "fastest img_hash");
    BenchReport::PrintGoal("no bracket refused", nRefused == 0);
    BenchReport::PrintGoal("under 0.1 ms a thumbnail pair", dOursMs < 0.1);
}

int Run()
{
    const std::vector<std::string> rgPaths = CorpusPhotos();
    if (rgPaths.empty())
    {
        std::printf("PrintPrepareBench: no corpus photos (corpus missing?)\n");
        return 0;
    }
    std::printf("machine load average %.1f\n", BenchReport::LoadAverage());
    SmartCropCase(rgPaths);
    SamePhotoCase(rgPaths);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
