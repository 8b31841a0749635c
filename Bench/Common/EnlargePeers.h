// What the enlargement benchmarks share: a photo box-reduced in 16-bit linear light as their input, the scoring of a
// 16-bit result against the photo (printed as one line), and the Lanczos and cubic peers that enlarge the same
// picture to a given size (OpenCV, libvips, ImageMagick), each declared only when its peer was found.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Bench/Common/ImagePeers.h"

namespace EnlargePeers
{
// pReduced becomes the photo in 16-bit linear light reduced by nFactor with a plain box: each reduced pixel is the
// mean of the nFactor x nFactor photo pixels it stands for (rows and columns past the last whole box are left out).
bool BoxReduce(const CHalvicImage8& photo, int nFactor, CHalvicImage16* pReduced);

struct RESULT
{
    std::string szName;
    double dMs = -1; // -1: missing or failed
    double dPsnr = 0;
    double dSsim = 0;
};

// out converted to 8-bit sRGB and scored against the photo (PSNR over R, G, B; SSIM of the luma); prints
// "  <name>  <ms> ms  PSNR .. dB  SSIM .." and then its alignment (PrintBestShift).
RESULT Score(const std::string& szName, const CHalvicImage16& out, double dMs, const CHalvicImage8& photo);

// Whether out sits on the photo, a diagnostic beside Score's figure: "<name> alignment: content off by (x, y) px;
// PSNR .. in place, best .. with the result moved by (dx, dy) px": the fraction of a pixel by which the content lies
// to the right and below the photo's (one least-squares step on the grey), and the best of the whole-pixel moves up
// to 2 px (interior, every other row).
void PrintBestShift(const std::string& szName, const CHalvicImage16& out, const CHalvicImage8& photo);

// Mean colour difference of two 16-bit results (every 7th pixel): whether two sides did the same work.
double MeanDifference(const CHalvicImage16& a, const CHalvicImage16& b);

// A peer's B, G, R, A samples of nWidth x nHeight as our picture; false when the count does not match.
bool FromSamples(const ImagePeers::SAMPLES& samples, CHalvicImage16& out, int nWidth, int nHeight);

// One enlarging side: its name and a run from the small picture into a 16-bit result of the size given.
struct PEER
{
    std::string szName;
    std::function<bool(const CHalvicImage16& src, CHalvicImage16& out, int nWidth, int nHeight)> fnRun;
};

// The peers that enlarge by an integer dFactor: OpenCV resize with each of rgOpenCvModes (cv::INTER_*, named by
// rgOpenCvNames), libvips resize with lanczos3 and ImageMagick's Lanczos filter. Missing peers are named in
// rgMissing.
std::vector<PEER> LanczosPeers(double dFactor, const std::vector<int>& rgOpenCvModes,
                               const std::vector<std::string>& rgOpenCvNames, std::vector<std::string>& rgMissing);
// Every peer runs on nThreads threads.
void SetPeerThreads(int nThreads);
} // namespace EnlargePeers
