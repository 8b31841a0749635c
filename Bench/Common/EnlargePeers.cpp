// The enlargement benchmarks' input, scoring and Lanczos peers.
#include "Bench/Common/EnlargePeers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Bench/Common/ImageScore.h"
#include "Src/Algorithm/Resize/ImageSize.h"

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace EnlargePeers
{
// Makes the small input of an enlargement benchmark, lets library peers enlarge it and scores
// 16-bit results against the 8-bit photo. BoxReduce gives the input, a run function from
// LanczosPeers fills a picture of the size asked for, and Score converts that picture to 8-bit
// sRGB, measures it and passes it to PrintBestShift. OpenCV writes straight into the picture,
// while libvips and ImageMagick hand back loose samples that FromSamples copies in. The peers are
// chosen at compile time, and a peer left out adds its name to the caller's list.
bool BoxReduce(const CHalvicImage8& photo, int nFactor, CHalvicImage16* pReduced)
{
    CHalvicImage16 photo16;
    // The factor is tested first, since it divides the photo's size below.
    if (nFactor < 1 || !photo16.From8Bit(&photo, COLOR_SPACE_SRGB))
        return false;
    // Reduced pixel (x, y) is the plain mean of photo pixels nFactor x .. nFactor x + nFactor - 1 (likewise in y):
    // its centre lies where the photo's nFactor pixels' centres do, so an enlargement that keeps pixel centres in
    // place lands on the photo without a shift.
    const int w = static_cast<int>(photo.m_nWidth) / nFactor, h = static_cast<int>(photo.m_nHeight) / nFactor;
    // The integer division drops an incomplete last box: 1003 columns at factor 4 give 250 reduced
    // ones and the last 3 are not read. A photo smaller than one box gives 0 and fails here.
    if (w < 1 || h < 1 || !pReduced->Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h)))
        return false;
    const uint32_t nCount = static_cast<uint32_t>(nFactor * nFactor);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            // 32 bits hold the sum and its rounding term up to factor 256: 65536 samples of 65535
            // plus 32768 is still below 2^32.
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < nFactor; j++)
            {
                const uint16_t* p = reinterpret_cast<const uint16_t*>(photo16.GetBuffer(x * nFactor, y * nFactor + j));
                // The samples lie interleaved, so i % 4 is the channel and 4 * nFactor samples
                // cover one row of the box.
                for (int i = 0; i < 4 * nFactor; i++)
                    sum[i % 4] += p[i];
            }
            uint16_t* q = reinterpret_cast<uint16_t*>(pReduced->GetBuffer(x, y));
            // Half the count is added to round to nearest: at factor 2 a sum of 10 gives (10 + 2)
            // / 4 = 3, where the bare division would give 2.
            for (int c = 0; c < 4; c++)
                q[c] = static_cast<uint16_t>((sum[c] + nCount / 2) / nCount);
        }
    return true;
}

namespace
{
// PSNR over B, G, R of out moved by (dx, dy) against truth, on every other row inside a margin of 8 pixels.
double ShiftedPsnr(const CHalvicImage8& out, const CHalvicImage8& truth, int dx, int dy)
{
    // The margin must stay at least as wide as the largest move tried (2 px in PrintBestShift), or
    // the moved reads would leave the picture.
    constexpr int MARGIN = 8;
    const int w = static_cast<int>(truth.m_nWidth), h = static_cast<int>(truth.m_nHeight);
    double dSum = 0;
    size_t n = 0;
    for (int y = MARGIN; y < h - MARGIN; y += 2)
    {
        const CPixel8* t = truth.GetBuffer(MARGIN, y);
        // out is read at the moved place and truth at the fixed one, so a best match at dx = +1
        // means that out's content lies one pixel to the right.
        const CPixel8* o = out.GetBuffer(MARGIN + dx, y + dy);
        for (int x = 0; x < w - 2 * MARGIN; x++)
        {
            const double db = int(t[x].b) - int(o[x].b), dg = int(t[x].g) - int(o[x].g), dr = int(t[x].r) - int(o[x].r);
            dSum += db * db + dg * dg + dr * dr;
            n += 3;
        }
    }
    // 99 stands for an exact match, where the logarithm has no finite value; a picture too small
    // to have an interior also ends here. A mean squared error of 1 gives 48.13 dB.
    return dSum > 0 ? 10 * std::log10(255.0 * 255.0 * n / dSum) : 99;
}

// The fraction of a pixel by which out's content sits away from truth's, from one least-squares step on the grey
// (R + G + B) with central differences: good for offsets up to about half a pixel.
void SubPixelOffset(const CHalvicImage8& out, const CHalvicImage8& truth, double& dX, double& dY)
{
    constexpr int MARGIN = 8;
    const int w = static_cast<int>(truth.m_nWidth), h = static_cast<int>(truth.m_nHeight);
    auto grey = [](const CHalvicImage8& img, int x, int y) {
        const CPixel8 p = img.GetPixel(x, y);
        return double(p.r) + p.g + p.b;
    };
    // The normal equations of the least-squares fit: axx, axy and ayy sum the products of the
    // gradients, bx and by the gradients times the grey difference.
    double axx = 0, axy = 0, ayy = 0, bx = 0, by = 0;
    for (int y = MARGIN; y < h - MARGIN; y += 2)
        for (int x = MARGIN; x < w - MARGIN; x++)
        {
            const double gx = 0.5 * (grey(truth, x + 1, y) - grey(truth, x - 1, y));
            const double gy = 0.5 * (grey(truth, x, y + 1) - grey(truth, x, y - 1));
            // out(x) = truth(x - d) = truth(x) - g . d
            const double d = grey(truth, x, y) - grey(out, x, y);
            axx += gx * gx;
            axy += gx * gy;
            ayy += gy * gy;
            bx += gx * d;
            by += gy * d;
        }
    // Cramer's rule for the 2 x 2 system: axx = 4, ayy = 2, axy = 0 and bx = 2 give dX = 4 / 8 =
    // 0.5. A flat picture, or one that varies along a single direction, has determinant 0 and
    // reports no offset.
    const double det = axx * ayy - axy * axy;
    dX = det > 0 ? (ayy * bx - axy * by) / det : 0;
    dY = det > 0 ? (axx * by - axy * bx) / det : 0;
}
} // namespace

void PrintBestShift(const std::string& szName, const CHalvicImage16& out, const CHalvicImage8& photo)
{
    CHalvicImage8 out8;
    // Both measurements index out8 with the photo's coordinates, so the sizes must be equal;
    // otherwise nothing is printed.
    if (!out.To8Bit(&out8, COLOR_SPACE_SRGB) || out8.m_nWidth != photo.m_nWidth || out8.m_nHeight != photo.m_nHeight)
        return;
    int nBestX = 0, nBestY = 0;
    // An 8-bit PSNR cannot fall below 0, so -1 makes the first move tried the first best.
    double dBest = -1, dCentred = 0;
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++)
        {
            const double d = ShiftedPsnr(out8, photo, dx, dy);
            if (dx == 0 && dy == 0)
                dCentred = d;
            // Among equal scores the first one tried stays, counting from (-2, -2).
            if (d > dBest)
            {
                dBest = d;
                nBestX = dx;
                nBestY = dy;
            }
        }
    double dX = 0, dY = 0;
    SubPixelOffset(out8, photo, dX, dY);
    // The signs of the best move are turned round: content found at +1 has to be moved by -1 to
    // land on the photo.
    std::printf("  %-28s alignment: content off by (%+.2f, %+.2f) px; PSNR %.2f dB in place, best %.2f dB with the "
                "result moved by (%+d, %+d) px\n",
                szName.c_str(), dX, dY, dCentred, dBest, -nBestX, -nBestY);
    std::fflush(stdout);
}

RESULT Score(const std::string& szName, const CHalvicImage16& out, double dMs, const CHalvicImage8& photo)
{
    RESULT r;
    r.szName = szName;
    r.dMs = dMs;
    CHalvicImage8 out8;
    // When the conversion fails or the sizes differ, both scores stay 0, yet the time is kept and
    // the line is still printed.
    if (out.To8Bit(&out8, COLOR_SPACE_SRGB) && out8.m_nWidth == photo.m_nWidth && out8.m_nHeight == photo.m_nHeight)
    {
        r.dPsnr = ImageScore::Psnr(out8, photo);
        r.dSsim = ImageScore::Ssim(out8, photo);
    }
    std::printf("  %-28s %8.1f ms  PSNR %6.2f dB  SSIM %.4f\n", szName.c_str(), dMs, r.dPsnr, r.dSsim);
    PrintBestShift(szName, out, photo);
    return r;
}

double MeanDifference(const CHalvicImage16& a, const CHalvicImage16& b)
{
    // MeanColourDifference takes its second side as loose samples, so b is copied, four samples to
    // a pixel.
    const ImagePeers::SAMPLES samples(reinterpret_cast<const uint16_t*>(b.m_pBits),
                                      reinterpret_cast<const uint16_t*>(b.m_pBits) + 4u * b.m_nTotalPixel);
    return ImagePeers::MeanColourDifference(a, samples);
}

bool FromSamples(const ImagePeers::SAMPLES& samples, CHalvicImage16& out, int nWidth, int nHeight)
{
    // The count is tested before Create, so samples of the wrong size leave out as it was.
    if (samples.size() != 4u * nWidth * nHeight || !out.Create(nWidth, nHeight))
        return false;
    std::copy(samples.begin(), samples.end(), reinterpret_cast<uint16_t*>(out.m_pBits));
    return true;
}

std::vector<PEER> LanczosPeers(double dFactor, const std::vector<int>& rgOpenCvModes,
                               const std::vector<std::string>& rgOpenCvNames, std::vector<std::string>& rgMissing)
{
    std::vector<PEER> rg;
#ifdef TREVIX_HAVE_OPENCV
    // Modes and names are paired by index up to the end of the shorter list. The mode is captured
    // by value because the function is run after this call, when the lists may be gone.
    for (size_t i = 0; i < rgOpenCvModes.size() && i < rgOpenCvNames.size(); i++)
        rg.push_back({rgOpenCvNames[i], [nMode = rgOpenCvModes[i]](const CHalvicImage16& src, CHalvicImage16& out,
                                                                    int w, int h) {
                          if (!out.Create(w, h))
                              return false;
                          // B, G, R, A shorts: OpenCV's four-channel order as it stands.
                          const cv::Mat in(static_cast<int>(src.m_nHeight), static_cast<int>(src.m_nWidth), CV_16UC4,
                                           src.m_pBits);
                          // dst wraps out's own memory. cv::resize keeps that memory as long as
                          // size and type fit; had it allocated anew, the result would not be in
                          // out, which the pointer comparison below reports as a failure.
                          cv::Mat dst(h, w, CV_16UC4, out.m_pBits);
                          cv::resize(in, dst, cv::Size(w, h), 0, 0, nMode);
                          return dst.data == reinterpret_cast<uint8_t*>(out.m_pBits);
                      }});
#else
    (void)rgOpenCvModes;
    (void)rgOpenCvNames;
    rgMissing.push_back("opencv");
#endif
#ifdef TREVIX_HAVE_VIPS
    // libvips is given the scale and works out the size itself. The expected 8 * w * h bytes (four
    // 2-byte samples per pixel) therefore reject a result of another size: 100 x 50 must give
    // 40000.
    rg.push_back({"vips resize lanczos3", [dFactor](const CHalvicImage16& src, CHalvicImage16& out, int w, int h) {
                      auto fnOp = [dFactor](VipsImage* pIn) -> VipsImage* {
                          VipsImage* pResult = nullptr;
                          // On failure a result left behind is released and null is returned,
                          // which VipsRun takes as a failed operation.
                          if (vips_resize(pIn, &pResult, dFactor, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) != 0 &&
                              pResult)
                          {
                              g_object_unref(pResult);
                              pResult = nullptr;
                          }
                          return pResult;
                      };
                      ImagePeers::SAMPLES samples;
                      return ImagePeers::VipsRun16(src, fnOp, 8u * w * h, &samples) && FromSamples(samples, out, w, h);
                  }});
#else
    (void)dFactor;
    rgMissing.push_back("vips");
#endif
#ifdef TREVIX_HAVE_MAGICK
    rg.push_back({"imagemagick Lanczos", [](const CHalvicImage16& src, CHalvicImage16& out, int w, int h) {
                      ExceptionInfo* pException = AcquireExceptionInfo();
                      Image* pIn = ImagePeers::MagickImageOf(src);
                      Image* pResized = pIn ? ResizeImage(pIn, w, h, LanczosFilter, 1.0, pException) : nullptr;
                      DestroyExceptionInfo(pException);
                      ImagePeers::SAMPLES samples;
                      // A null image, a failed export or a wrong sample count each ends the chain
                      // with false, and the releases below still run.
                      const bool bOk = pResized != nullptr && ImagePeers::MagickSamples(pResized, &samples) &&
                                       FromSamples(samples, out, w, h);
                      if (pResized)
                          DestroyImage(pResized);
                      if (pIn)
                          DestroyImage(pIn);
                      return bOk;
                  }});
#else
    rgMissing.push_back("imagemagick");
#endif
    return rg;
}

void SetPeerThreads(int nThreads)
{
#ifdef TREVIX_HAVE_OPENCV
    // These settings hold for the whole process, so they must be made before the timed runs and
    // stay until the next call.
    cv::setNumThreads(nThreads);
#endif
#ifdef TREVIX_HAVE_VIPS
    vips_concurrency_set(nThreads);
#endif
#ifdef TREVIX_HAVE_MAGICK
    SetMagickResourceLimit(ThreadResource, nThreads);
#endif
    (void)nThreads;
}
} // namespace EnlargePeers
