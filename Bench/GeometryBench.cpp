// The lossless geometric edits on a 24 MP 16-bit picture and on a three-layer document of that size: quarter turns
// and mirrors beside OpenCV rotate / flip and libvips rot / flip (the image forms checked bit for bit against both),
// then the four-corner free crop of a photographed checkerboard page beside OpenCV's getPerspectiveTransform +
// warpPerspective (bilinear, 8 threads), with the straightness of the straightened board's lines. Ours runs as
// strips of the helper pool; OpenCV's rotate and flip run on one thread, its warp on its own pool, libvips on its own.
// Turns are timed twice: one transform object turning the picture again and again (it reuses the plane the last turn
// displaced, as OpenCV reuses its output), and a new object and a new OpenCV output for every turn.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImagePeers.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000; // 24 MP
constexpr int LAYERS = 3;
constexpr int REPEATS = 5;
constexpr int WARP_THREADS = 8;

enum OP
{
    RR,
    RL,
    FH,
    FV,
};
const char* const OP_NAMES[] = {"RotateRight", "RotateLeft", "FlipHorizon", "FlipVertical"};

// Seeded noise in every component (xorshift), so a misplaced pixel cannot go unnoticed.
std::unique_ptr<CHalvicImage16> MakeNoise(int nWidth, int nHeight, uint64_t nSeed)
{
    auto img = std::make_unique<CHalvicImage16>();
    if (!img->Create(uint32_t(nWidth), uint32_t(nHeight)))
        return nullptr;
    uint64_t s = nSeed * 0x9E3779B97F4A7C15ull + 1;
    uint64_t* p = reinterpret_cast<uint64_t*>(img->m_pBits);
    for (uint32_t i = 0; i < img->m_nTotalPixel; i++)
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        p[i] = s;
    }
    return img;
}

// One edit of an image or a whole document.
template <class T>
bool Apply(CSimpleTransform& st, OP op, T* p)
{
    switch (op)
    {
    case RR: return st.RotateRight(p);
    case RL: return st.RotateLeft(p);
    case FH: return st.FlipHorizon(p);
    case FV: return st.FlipVertical(p);
    }
    return false;
}

[[maybe_unused]] const char* SameBytes(const CHalvicImage16& img, const void* pPeer, size_t nBytes)
{
    return nBytes == img.m_nbyteSize && std::memcmp(img.m_pBits, pPeer, nBytes) == 0 ? "equal bit for bit"
                                                                                       : "DIFFERENT";
}

#ifdef TREVIX_HAVE_OPENCV
cv::Mat Wrap(const CHalvicImage16& img)
{
    return cv::Mat(int(img.m_nHeight), int(img.m_nWidth), CV_16UC4, img.m_pBits);
}

void OpenCVApply(OP op, const cv::Mat& in, cv::Mat& out)
{
    switch (op)
    {
    case RR: cv::rotate(in, out, cv::ROTATE_90_CLOCKWISE); break;
    case RL: cv::rotate(in, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    case FH: cv::flip(in, out, 1); break;
    case FV: cv::flip(in, out, 0); break;
    }
}
#endif

#ifdef TREVIX_HAVE_VIPS
// The edit on the picture as a vips image; pOut, when given, receives the result's bytes.
bool VipsApply(OP op, const CHalvicImage16& img, std::vector<uint8_t>* pOut)
{
    return ImagePeers::VipsRun(
        img.m_pBits, int(img.m_nWidth), int(img.m_nHeight), VIPS_FORMAT_USHORT,
        [op](VipsImage* pIn) -> VipsImage* {
            VipsImage* pOutImage = nullptr;
            int nErr = 0;
            switch (op)
            {
            case RR: nErr = vips_rot(pIn, &pOutImage, VIPS_ANGLE_D90, nullptr); break;
            case RL: nErr = vips_rot(pIn, &pOutImage, VIPS_ANGLE_D270, nullptr); break;
            case FH: nErr = vips_flip(pIn, &pOutImage, VIPS_DIRECTION_HORIZONTAL, nullptr); break;
            case FV: nErr = vips_flip(pIn, &pOutImage, VIPS_DIRECTION_VERTICAL, nullptr); break;
            }
            if (nErr != 0 && pOutImage)
            {
                g_object_unref(pOutImage);
                pOutImage = nullptr;
            }
            return pOutImage;
        },
        0, pOut);
}
#endif

void BenchImageEdits(const CHalvicImage16& src)
{
    for (OP op : {RR, RL, FH, FV})
    {
        const std::string szLabel = std::string(OP_NAMES[op]) + " image 24MP";
        CSimpleTransform st;
        CHalvicImage16 work;
        if (!work.DuplicateFrom(&src) || !Apply(st, op, &work))
        {
            std::printf("%s: ours failed\n", szLabel.c_str());
            continue;
        }
        CHalvicImage16 ours; // our result of one edit of the source, for the peers' checks
        ours.DuplicateFrom(&work);
        const double dOurs = BenchReport::TimeMs([&] { Apply(st, op, &work); benchmark::DoNotOptimize(work.m_pBits); },
                                                 REPEATS);
        double dOpenCV = -1, dVips = -1;
#ifdef TREVIX_HAVE_OPENCV
        cv::Mat in = Wrap(src), out;
        OpenCVApply(op, in, out);
        std::printf("%s check: opencv %s\n", szLabel.c_str(), SameBytes(ours, out.data, out.total() * out.elemSize()));
        dOpenCV = BenchReport::TimeMs([&] { OpenCVApply(op, in, out); benchmark::DoNotOptimize(out.data); }, REPEATS);
        // A new transform object each time makes a new picture for every turn (and frees the old one); the peer
        // with a new output each time the same way.
        if (op == RR || op == RL)
            BenchReport::PrintPair(szLabel + ", new output", BenchReport::TimeMs([&] {
                                       CSimpleTransform fresh;
                                       Apply(fresh, op, &work);
                                       benchmark::DoNotOptimize(work.m_pBits);
                                   }, REPEATS),
                                   BenchReport::TimeMs([&] {
                                       cv::Mat fresh;
                                       OpenCVApply(op, in, fresh);
                                       benchmark::DoNotOptimize(fresh.data);
                                   }, REPEATS),
                                   "opencv");
#endif
#ifdef TREVIX_HAVE_VIPS
        std::vector<uint8_t> rgVips;
        if (VipsApply(op, src, &rgVips))
        {
            std::printf("%s check: vips %s\n", szLabel.c_str(), SameBytes(ours, rgVips.data(), rgVips.size()));
            dVips = BenchReport::TimeMs([&] { benchmark::DoNotOptimize(VipsApply(op, src, nullptr)); }, REPEATS);
        }
#endif
        BenchReport::PrintPair(szLabel + (op == RR || op == RL ? ", output reused" : ""), dOurs, dOpenCV, "opencv");
        BenchReport::PrintPair(szLabel, dOurs, dVips, "vips");
    }
}

void BenchDocumentEdits(const CHalvicImage16& src)
{
    COVDoc doc;
    for (int i = 0; i < LAYERS; i++)
    {
        auto pLayer = std::make_shared<COVLayer>();
        auto img = i == 0 ? nullptr : MakeNoise(WIDTH, HEIGHT, 100 + i);
        if (!pLayer->m_Bmp.DuplicateFrom(i == 0 ? &src : img.get()))
        {
            std::printf("out of memory for the document\n");
            return;
        }
        pLayer->m_bFloating = i == 0 ? 0 : 1;
        doc.m_rgpLayers.push_back(pLayer);
    }
    doc.m_sizeCavas = CSizeI(WIDTH, HEIGHT);
    doc.m_nCurLayer = 0;
    for (OP op : {RR, RL, FH, FV})
    {
        const std::string szLabel = std::string(OP_NAMES[op]) + " document 3 x 24MP";
        CSimpleTransform st;
        const double dOurs = BenchReport::TimeMs([&] { benchmark::DoNotOptimize(Apply(st, op, &doc)); }, REPEATS);
        double dPeer = -1;
#ifdef TREVIX_HAVE_OPENCV
        // The peer does the layers' pixel work: the same edit of each layer image.
        std::vector<cv::Mat> rgIn, rgOut(LAYERS);
        for (const auto& pLayer : doc.m_rgpLayers)
            rgIn.push_back(Wrap(pLayer->m_Bmp));
        dPeer = BenchReport::TimeMs(
            [&] {
                for (int i = 0; i < LAYERS; i++)
                    OpenCVApply(op, rgIn[i], rgOut[i]);
                benchmark::DoNotOptimize(rgOut[0].data);
            },
            REPEATS);
#endif
        BenchReport::PrintPair(szLabel, dOurs, dPeer, "opencv x3");
    }
}

// --- Free crop of a photographed checkerboard page ---

constexpr int BOARD_COLUMNS = 12;
constexpr int BOARD_ROWS = 16;
constexpr uint16_t PAPER = 60000, INK = 3000, TABLE = 20000;
constexpr uint16_t MID_LEVEL = (PAPER + INK) / 2;
// Rows (columns) within this part of a cell of where a crossing line belongs are left out of a line's fit: the edge
// is not a single step there, and a bent line may cross a little away from its place.
constexpr double CROSSING_MARGIN = 0.25;
constexpr int SUPERSAMPLE = 2;
constexpr int BORDER_SKIP = 3;

// The page's corners in the photo: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
const CPointI PAGE[CSimpleTransform::CORNERS] = {CPointI(1100, 300), CPointI(4700, 450), CPointI(600, 3600),
                                                 CPointI(5300, 3750)};

// The projective map of the unit square onto the page (Heckbert's square-to-quad) and its inverse, 3 x 3 row-major.
struct HOMOGRAPHY
{
    double m[9];
    void Map(double u, double v, double* px, double* py) const
    {
        const double w = m[6] * u + m[7] * v + m[8];
        *px = (m[0] * u + m[1] * v + m[2]) / w;
        *py = (m[3] * u + m[4] * v + m[5]) / w;
    }
};

HOMOGRAPHY SquareToPage()
{
    const double x0 = PAGE[0].x, y0 = PAGE[0].y, x1 = PAGE[1].x, y1 = PAGE[1].y;
    const double x2 = PAGE[3].x, y2 = PAGE[3].y, x3 = PAGE[2].x, y3 = PAGE[2].y; // around: TL, TR, BR, BL
    const double dx1 = x1 - x2, dx2 = x3 - x2, dx3 = x0 - x1 + x2 - x3;
    const double dy1 = y1 - y2, dy2 = y3 - y2, dy3 = y0 - y1 + y2 - y3;
    const double den = dx1 * dy2 - dx2 * dy1;
    const double g = (dx3 * dy2 - dx2 * dy3) / den, h = (dx1 * dy3 - dx3 * dy1) / den;
    return HOMOGRAPHY{{x1 - x0 + g * x1, x3 - x0 + h * x3, x0, y1 - y0 + g * y1, y3 - y0 + h * y3, y0, g, h, 1}};
}

HOMOGRAPHY Inverse(const HOMOGRAPHY& H)
{
    const double* a = H.m;
    const double c00 = a[4] * a[8] - a[5] * a[7], c01 = a[5] * a[6] - a[3] * a[8], c02 = a[3] * a[7] - a[4] * a[6];
    const double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
    return HOMOGRAPHY{{c00 / det, (a[2] * a[7] - a[1] * a[8]) / det, (a[1] * a[5] - a[2] * a[4]) / det, c01 / det,
                       (a[0] * a[8] - a[2] * a[6]) / det, (a[2] * a[3] - a[0] * a[5]) / det, c02 / det,
                       (a[1] * a[6] - a[0] * a[7]) / det, (a[0] * a[4] - a[1] * a[3]) / det}};
}

// The photo: the board on the page, the table around it, each pixel the mean of 2 x 2 samples.
std::unique_ptr<CHalvicImage16> PhotographPage()
{
    auto img = std::make_unique<CHalvicImage16>();
    if (!img->Create(WIDTH, HEIGHT))
        return nullptr;
    const HOMOGRAPHY toSquare = Inverse(SquareToPage());
    RunStrips(HEIGHT, [&](int y) {
        for (int x = 0; x < WIDTH; x++)
        {
            int nSum = 0;
            for (int sy = 0; sy < SUPERSAMPLE; sy++)
                for (int sx = 0; sx < SUPERSAMPLE; sx++)
                {
                    double u, v;
                    toSquare.Map(x + (sx + 0.5) / SUPERSAMPLE, y + (sy + 0.5) / SUPERSAMPLE, &u, &v);
                    if (u < 0 || u >= 1 || v < 0 || v >= 1)
                        nSum += TABLE;
                    else
                        nSum += (int(u * BOARD_COLUMNS) + int(v * BOARD_ROWS)) % 2 ? INK : PAPER;
                }
            const uint16_t n = uint16_t(nSum / (SUPERSAMPLE * SUPERSAMPLE));
            *img->GetBuffer(x, y) = CPixel16(n, n, n);
        }
        return true;
    });
    return img;
}

// Green of pixel (x, y) of a straightened picture given as rows of B, G, R, A.
struct PLANE_VIEW
{
    const uint16_t* p;
    int w, h;
    double At(int x, int y) const { return p[(size_t(y) * w + x) * 4 + 1]; }
};

// How well a straightened board came out, in pixels: the largest distance of a line's crossing from the line fitted
// to it (straightness), and of a fitted line, at the middle of the picture, from where it belongs (placement).
struct BOARD_ERROR
{
    double dStraightness = 0;
    double dPlacement = 0;
};

// The board's inner lines found where they cross the mid level, and fitted line by line. bColumns: the vertical
// lines, found along each row, else the horizontal ones along each column. A scan line counts only when it crosses
// exactly the board's inner lines, the k-th crossing then belonging to line k, so a line bent or moved away from its
// place is still followed.
BOARD_ERROR LineErrors(const PLANE_VIEW& img, bool bColumns)
{
    const int nLines = bColumns ? BOARD_COLUMNS : BOARD_ROWS, nCross = bColumns ? BOARD_ROWS : BOARD_COLUMNS;
    const int nAlong = bColumns ? img.h : img.w, nAcross = bColumns ? img.w : img.h;
    const double dCrossCell = double(nAlong) / nCross;
    // Line by line: where along the line each crossing was found, and where across it.
    std::vector<std::vector<double>> rgT(static_cast<size_t>(nLines)), rgS(static_cast<size_t>(nLines));
    std::vector<double> rgFound;
    for (int t = 0; t < nAlong; t++)
    {
        const double dToCrossing = std::fmod(t + 0.5, dCrossCell);
        if (dToCrossing < CROSSING_MARGIN * dCrossCell || dCrossCell - dToCrossing < CROSSING_MARGIN * dCrossCell)
            continue;
        auto value = [&](int s) { return bColumns ? img.At(s, t) : img.At(t, s); };
        rgFound.clear();
        // The outermost pixels may blend in the table around the page.
        for (int s = BORDER_SKIP; s + 1 < nAcross - BORDER_SKIP; s++)
        {
            const double a = value(s), b = value(s + 1);
            if ((a < MID_LEVEL) != (b < MID_LEVEL))
                rgFound.push_back(s + (MID_LEVEL - a) / (b - a));
        }
        if (int(rgFound.size()) != nLines - 1)
            continue;
        for (int k = 1; k < nLines; k++)
        {
            rgT[size_t(k)].push_back(t);
            rgS[size_t(k)].push_back(rgFound[size_t(k - 1)]);
        }
    }
    BOARD_ERROR err;
    for (int k = 1; k < nLines; k++)
    {
        const std::vector<double>& T = rgT[size_t(k)];
        const std::vector<double>& S = rgS[size_t(k)];
        if (T.size() < 2)
            continue;
        double st = 0, ss = 0, stt = 0, sts = 0;
        const double n = double(T.size());
        for (size_t i = 0; i < T.size(); i++)
        {
            st += T[i];
            ss += S[i];
            stt += T[i] * T[i];
            sts += T[i] * S[i];
        }
        const double slope = (n * sts - st * ss) / (n * stt - st * st), icpt = (ss - slope * st) / n;
        for (size_t i = 0; i < T.size(); i++)
            err.dStraightness = std::max(err.dStraightness, std::abs(S[i] - (icpt + slope * T[i])));
        err.dPlacement =
            std::max(err.dPlacement, std::abs(icpt + slope * nAlong / 2.0 - double(k) * nAcross / nLines));
    }
    return err;
}

BOARD_ERROR BoardError(const PLANE_VIEW& img)
{
    const BOARD_ERROR a = LineErrors(img, true), b = LineErrors(img, false);
    BOARD_ERROR err;
    err.dStraightness = std::max(a.dStraightness, b.dStraightness);
    err.dPlacement = std::max(a.dPlacement, b.dPlacement);
    return err;
}

void BenchFreeCrop()
{
    auto photo = PhotographPage();
    if (!photo)
    {
        std::printf("out of memory for the page photo\n");
        return;
    }
    CSimpleTransform st;
    st.FCCaculateParam(PAGE);
    st.FCCaculateSize(PAGE);
    const int W = st.m_FreeCrop.nWidth, H = st.m_FreeCrop.nHeight;
    // The image form replaces its argument: each run starts from a fresh copy, made outside the timing.
    CHalvicImage16 work;
    double dOurs = 1e300;
    for (int r = 0; r <= REPEATS; r++)
    {
        work.DuplicateFrom(photo.get());
        const auto t0 = std::chrono::steady_clock::now();
        st.FreeCrop(&work);
        const auto t1 = std::chrono::steady_clock::now();
        if (r > 0)
            dOurs = std::min(dOurs, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    char szLabel[96];
    std::snprintf(szLabel, sizeof(szLabel), "FreeCrop page 24MP -> %dx%d", W, H);
    const BOARD_ERROR oursError = BoardError({reinterpret_cast<const uint16_t*>(work.m_pBits), W, H});
    double dPeer = -1;
#ifdef TREVIX_HAVE_OPENCV
    const int nCvThreads = cv::getNumThreads();
    cv::setNumThreads(WARP_THREADS);
    const cv::Point2f rgSrc[4] = {cv::Point2f(PAGE[0].x, PAGE[0].y), cv::Point2f(PAGE[1].x, PAGE[1].y),
                                  cv::Point2f(PAGE[2].x, PAGE[2].y), cv::Point2f(PAGE[3].x, PAGE[3].y)};
    const cv::Point2f rgDst[4] = {cv::Point2f(0, 0), cv::Point2f(float(W), 0), cv::Point2f(0, float(H)),
                                  cv::Point2f(float(W), float(H))};
    const cv::Mat in = Wrap(*photo);
    cv::Mat out;
    auto warp = [&] {
        const cv::Mat M = cv::getPerspectiveTransform(rgSrc, rgDst);
        cv::warpPerspective(in, out, M, cv::Size(W, H), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    };
    warp();
    // Both straighten the same board; where ours, not being projective, places the board's cells a little apart from
    // their true places the two differ by up to the full contrast.
    double dSum = 0;
    size_t n = 0;
    for (int y = 0; y < H; y += 7)
        for (int x = 0; x < W; x += 7, n++)
            dSum += std::abs(double(work.GetPixel(x, y).g) - out.ptr<uint16_t>(y)[4 * x + 1]);
    std::printf("%s check: mean green difference to opencv %.0f of 65535\n", szLabel, n ? dSum / double(n) : 0.0);
    dPeer = BenchReport::TimeMs([&] { warp(); benchmark::DoNotOptimize(out.data); }, REPEATS);
    const BOARD_ERROR peerError = BoardError({out.ptr<uint16_t>(0), W, H});
    std::printf("%s board lines: straightness ours %.2f px, opencv %.2f px (largest distance from a fitted line); "
                "placement ours %.1f px, opencv %.1f px (largest distance of a line from its place)\n",
                szLabel, oursError.dStraightness, peerError.dStraightness, oursError.dPlacement,
                peerError.dPlacement);
    cv::setNumThreads(nCvThreads);
#else
    std::printf("%s board lines: straightness ours %.2f px, placement ours %.1f px\n", szLabel,
                oursError.dStraightness, oursError.dPlacement);
#endif
    BenchReport::PrintPair(szLabel, dOurs, dPeer, "opencv warpPerspective");
}

int Run()
{
    auto src = MakeNoise(WIDTH, HEIGHT, 7);
    if (!src)
        return 1;
    BenchImageEdits(*src);
    BenchDocumentEdits(*src);
    src.reset();
    BenchFreeCrop();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
