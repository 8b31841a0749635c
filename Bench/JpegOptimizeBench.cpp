// The JPEG size optimiser against a file-size target: a 12 MP corpus photo and a generated 12 MP photo, targets 200,
// 500 and 1000 KiB. Ours (quality search, with and without the adaptive table) against a quality bisection with
// libjpeg-turbo's cjpeg -optimize (the same encoder settings as ours, so its answer is the quality an exhaustive
// search over our encoder picks) and against ImageMagick's -define jpeg:extent=, each writing a file. Printed per case: bytes
// over the target, the quality chosen, the encodes, PSNR and SSIM of the decoded file against the photo, time. The
// peers run as programs (their times include starting and reading the picture, about what ours spends preparing it).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImageScore.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Batch/JpegOptimize.h"

namespace
{
const char* const PHOTO = "exif/digicam_corpus/Apple_iPhone_13_Pro_IMG_8568.JPG"; // 4032 x 3024
// In KiB: the cjpeg search and the goal checks multiply by 1024, so 200 stands for 204800 bytes.
constexpr int TARGETS_KB[] = {200, 500, 1000};
// Shared upper limit: the optimiser gets it as its nQuality and the cjpeg bisection starts with it
// as the top of its range, so the chosen qualities stay comparable.
constexpr int TOP_QUALITY = 95;
const char* const CJPEG = "/usr/bin/cjpeg";
const char* const CONVERT = "/usr/bin/convert";

// The optimiser with its encodes counted.
class CCountedOptimize : public CJpegOptimize
{
public:
    int m_nEncodes = 0;

protected:
    // Counts the call, then hands it unchanged to the base class, so counting does not alter the
    // search or its files.
    uint32_t EncodeInMemory(const CHalvicImage8& image, int nQuality, bool bAdaptive, uint8_t** ppBytes) override
    {
        ++m_nEncodes;
        return CJpegOptimize::EncodeInMemory(image, nQuality, bAdaptive, ppBytes);
    }
};

struct RESULT
{
    // Negative marks a failed or missing contender. The run functions return early with this
    // default, and Print and the peer goals test it before using the other fields.
    double dMs = -1;
    uint64_t nBytes = 0;
    int nQuality = 0; // 0: not known
    int nEncodes = 0;
    double dPsnr = 0, dSsim = 0;
};

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, which
// Score takes as failure.
std::vector<uint8_t> ReadFile(const std::string& szPath)
{
    std::ifstream in(szPath, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Measures the file on disk rather than trusting an encoder's own report. The fields of r are
// written only after a successful decode; the time is the caller's, who resets it to -1 when this
// returns false.
bool Score(const std::string& szFile, const CHalvicImage8& photo, RESULT& r)
{
    const std::vector<uint8_t> rgBytes = ReadFile(szFile);
    CHalvicImage8 decoded;
    if (rgBytes.empty() || !CImageCodec::DecodeJpegMem(rgBytes.data(), unsigned(rgBytes.size()), &decoded))
        return false;
    r.nBytes = rgBytes.size();
    r.dPsnr = ImageScore::Psnr(decoded, photo);
    r.dSsim = ImageScore::Ssim(decoded, photo);
    return true;
}

// Writes a binary PPM, the input both peer programs read: a text header, then three bytes per
// pixel with 255 as the highest value.
bool WritePpm(const CHalvicImage8& img, const std::string& szPath)
{
    std::ofstream out(szPath, std::ios::binary);
    out << "P6\n" << img.m_nWidth << " " << img.m_nHeight << "\n255\n";
    std::vector<char> rgRow(size_t(img.m_nWidth) * 3);
    for (uint32_t y = 0; y < img.m_nHeight; ++y)
    {
        const CPixel8* p = img.GetBuffer(0, y);
        for (uint32_t x = 0; x < img.m_nWidth; ++x)
        {
            // PPM wants red, green, blue in this order, so the channels are copied by name instead
            // of writing the pixel memory as it lies.
            rgRow[3 * x] = char(p[x].r);
            rgRow[3 * x + 1] = char(p[x].g);
            rgRow[3 * x + 2] = char(p[x].b);
        }
        out.write(rgRow.data(), std::streamsize(rgRow.size()));
    }
    return bool(out);
}

double Since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

RESULT RunOurs(const CHalvicImage8& photo, int nTargetKB, bool bAdaptive, const std::string& szOut)
{
    JPEG_OPTIMIZE_PARAM param;
    CHalvicImage8 work;
    // The cast only fits the record's pointer type. The same photo is the reference in Score and
    // the input of later runs, so its pixels must stay as they are.
    param.pSrc = const_cast<CHalvicImage8*>(&photo);
    param.pDst = &work;
    param.nQuality = TOP_QUALITY;
    param.bAdaptiveTable = bAdaptive ? 1 : 0;
    param.nPolicy = JPEG_POLICY_QUALITY;
    param.nTargetKB = nTargetKB;
    param.nFlags = JPEG_FLAG_ENCODE;
    // Widens the path byte by byte, at most JPEG_PATH_LEN - 1 characters. Going through unsigned
    // char keeps bytes above 127 from turning negative.
    for (size_t i = 0; i < szOut.size() && i + 1 < JPEG_PATH_LEN; ++i)
        param.szPath[i] = wchar_t(static_cast<unsigned char>(szOut[i]));
    CCountedOptimize optimise;
    optimise.m_pParam = &param;
    RESULT r;
    const auto t0 = std::chrono::steady_clock::now();
    if (!optimise.DoAlgorithm())
        return r;
    // The clock is read before Score, so decoding and the PSNR and SSIM work are not counted in
    // the time.
    r.dMs = Since(t0);
    // When the optimiser reports no chosen quality, the one it was given is shown.
    r.nQuality = optimise.GetChosenQuality() > 0 ? optimise.GetChosenQuality() : TOP_QUALITY;
    r.nEncodes = optimise.m_nEncodes;
    if (!Score(szOut, photo, r))
        r.dMs = -1;
    return r;
}

// Bisection over cjpeg's quality 1..TOP_QUALITY for the highest quality whose file fits: the same answer an
// exhaustive scan gives while the size grows with the quality.
RESULT RunCjpeg(const CHalvicImage8& photo, const std::string& szPpm, int nTargetKB, const std::string& szOut)
{
    RESULT r;
    if (!std::filesystem::exists(CJPEG))
        return r;
    const uint64_t nTarget = uint64_t(nTargetKB) * 1024;
    // Every call overwrites szOut, so the file holds the latest probe, not the best one.
    auto encode = [&](int q) {
        ++r.nEncodes;
        return BenchProcess::Run(CJPEG, {"cjpeg", "-optimize", "-quality", std::to_string(q), "-outfile", szOut, szPpm});
    };
    const auto t0 = std::chrono::steady_clock::now();
    // Everything below lo is taken to fit and everything above hi to be too big; best is the
    // highest quality that has fitted, 0 until one does. The first probe is (1 + 95) / 2 = 48; if
    // it fits the next is 72, otherwise 24. 95 qualities need at most 7 probes.
    int lo = 1, hi = TOP_QUALITY, best = 0;
    while (lo <= hi)
    {
        const int q = (lo + hi) / 2;
        if (!encode(q))
            return r;
        if (std::filesystem::file_size(szOut) <= nTarget)
            best = q, lo = q + 1;
        else
            hi = q - 1;
    }
    // With no quality fitting, the lowest one is used, and its file may then exceed the target.
    const int q = best > 0 ? best : 1;
    // The last probe may have been a rejected, larger file, so the chosen quality is encoded again
    // before scoring. This counts in both the time and the encodes, making at most 8.
    if (!encode(q))
        return r;
    r.dMs = Since(t0);
    r.nQuality = q;
    if (!Score(szOut, photo, r))
        r.dMs = -1;
    return r;
}

// The program does its own search inside one call, so quality and encodes stay 0 here and Print
// shows the quality as "?".
RESULT RunMagick(const CHalvicImage8& photo, const std::string& szPpm, int nTargetKB, const std::string& szOut)
{
    RESULT r;
    if (!std::filesystem::exists(CONVERT))
        return r;
    const auto t0 = std::chrono::steady_clock::now();
    if (!BenchProcess::Run(CONVERT, {"convert", szPpm, "-define", "jpeg:extent=" + std::to_string(nTargetKB) + "KB",
                                     szOut}))
        return r;
    r.dMs = Since(t0);
    if (!Score(szOut, photo, r))
        r.dMs = -1;
    return r;
}

void Print(const char* pszWho, const RESULT& r, int nTargetKB)
{
    if (r.dMs < 0)
    {
        std::printf("  %-26s peer missing or failed\n", pszWho);
        return;
    }
    // Sizes are divided by 1024 as the targets are: 102400 bytes against 200 KiB print as 100.0
    // KiB and 0.500 of target.
    std::printf("  %-26s %8.1f ms  %7.1f KiB (%.3f of target)  quality %3s  encodes %2d  PSNR %.2f dB  SSIM %.4f\n",
                pszWho, r.dMs, r.nBytes / 1024.0, double(r.nBytes) / (nTargetKB * 1024.0),
                r.nQuality ? std::to_string(r.nQuality).c_str() : "?", r.nEncodes, r.dPsnr, r.dSsim);
}

// The PPM is written once, outside the timings, and serves both peers at every target; the
// optimiser works from the picture in memory. Each contender has its own output file, overwritten
// at the next target.
void BenchPhoto(const char* pszName, const CHalvicImage8& photo, const std::string& szDir)
{
    std::printf("%s: %u x %u\n", pszName, photo.m_nWidth, photo.m_nHeight);
    const std::string szPpm = szDir + "/in.ppm";
    if (!WritePpm(photo, szPpm))
        return;
    for (int nTargetKB : TARGETS_KB)
    {
        std::printf(" target %d KiB\n", nTargetKB);
        const RESULT ours = RunOurs(photo, nTargetKB, false, szDir + "/ours.jpg");
        const RESULT oursAdaptive = RunOurs(photo, nTargetKB, true, szDir + "/ours-adaptive.jpg");
        const RESULT cjpeg = RunCjpeg(photo, szPpm, nTargetKB, szDir + "/cjpeg.jpg");
        const RESULT magick = RunMagick(photo, szPpm, nTargetKB, szDir + "/magick.jpg");
        Print("ours", ours, nTargetKB);
        Print("ours, adaptive table", oursAdaptive, nTargetKB);
        Print("cjpeg -optimize bisection", cjpeg, nTargetKB);
        Print("imagemagick jpeg:extent", magick, nTargetKB);
        const std::string szLabel = std::string(pszName) + " " + std::to_string(nTargetKB) + " KiB";
        BenchReport::PrintPair(szLabel, ours.dMs, magick.dMs, "imagemagick jpeg:extent");
        const uint64_t nTarget = uint64_t(nTargetKB) * 1024;
        std::printf("  goal never above the target: %s\n",
                    ours.dMs >= 0 && ours.nBytes <= nTarget && oursAdaptive.nBytes <= nTarget ? "met" : "NOT met");
        // Goals against a peer are printed only when that peer produced a result.
        if (cjpeg.dMs >= 0)
            std::printf("  goal the quality the exhaustive search picks (%d): %s\n", cjpeg.nQuality,
                        ours.nQuality == cjpeg.nQuality ? "met" : "NOT met");
        std::printf("  goal at most 8 encodes: %s (with the adaptive table: %d)\n", ours.nEncodes <= 8 ? "met" : "NOT met",
                    oursAdaptive.nEncodes);
        if (magick.dMs >= 0)
            std::printf("  goal faster than imagemagick: %s\n", ours.dMs < magick.dMs ? "met" : "NOT met");
        // Both conditions must hold: a better SSIM bought with a larger file does not meet the
        // goal.
        if (cjpeg.dMs >= 0)
            std::printf("  goal at equal or smaller size an SSIM at least cjpeg's: %s\n",
                        ours.nBytes <= cjpeg.nBytes && ours.dSsim >= cjpeg.dSsim ? "met" : "NOT met");
    }
}

// Goals are only printed, so a missed one does not change the return value of 0.
int Run()
{
    const std::string szDir = (std::filesystem::temp_directory_path() / "trevix-jpegoptimize-bench").string();
    std::filesystem::create_directories(szDir);
    CHalvicImage8 photo;
    // Without the corpus photo this case is skipped and the generated one still runs.
    if (BenchCorpus::LoadPhoto("JpegOptimizeBench", PHOTO, &photo))
        BenchPhoto("corpus photo", photo, szDir);
    // 4000 x 3000 gives the 12 MP. The picture is made with 16 bits and converted to 8-bit sRGB,
    // since the encoders and the scoring here take 8-bit pictures.
    auto generated16 = SyntheticPhoto::Make16(4000, 3000, 12);
    CHalvicImage8 generated;
    if (generated16 && generated16->To8Bit(&generated, COLOR_SPACE_SRGB))
        BenchPhoto("generated photo", generated, szDir);
    // Removes the PPM and all the output files together, so nothing may use szDir after this.
    std::filesystem::remove_all(szDir);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, Run);
}
