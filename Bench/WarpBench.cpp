// The mesh warp and the four-corner warp, ours on the helper pool beside OpenCV in the same run on the same input:
// - mesh warp of a 12 MP 16-bit photo with a smooth random displacement at every mesh point, against OpenCV remap
//   (INTER_LINEAR) fed with the mesh of absolute positions enlarged by resize (INTER_LINEAR); the cell size is odd so
//   resize's half-pixel centring lines up with mesh points at whole multiples of it, and both compute the same map
//   (PSNR between the two results);
// - a brush-sized displaced area (256 x 256 pixels) on the same photo, into a separate destination (the shape change
//   tool's way: the undisplaced rest is copied) and in place, beside OpenCV remap of that area alone;
// - the four-corner warp of a perspective quadrilateral at full quality on the 12 MP photo and as the step-2
//   preview of a 3000 x 2000 layer, beside OpenCV warpPerspective (INTER_LINEAR, and INTER_NEAREST for the
//   preview) of the same corners. The maps differ (ours is perspective-like, not projective), so the check that
//   both did the same work is a loose PSNR.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/MeshPeer.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Geometry/MeshTransform.h"
#include "Src/Algorithm/Geometry/ShapeTransform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
constexpr int WIDTH = 4000;
constexpr int HEIGHT = 3000; // 12 MP
constexpr int LAYER_WIDTH = 3000;
constexpr int LAYER_HEIGHT = 2000; // the preview's layer
constexpr int REPEATS = 5;
constexpr int SLOW_REPEATS = 2;
// The shape change tool's cell for a brush of about 250 pixels (a quarter of the size), made odd: see above.
constexpr int CELL = 63;
constexpr double REACH = 12.0; // largest displacement, pixels
constexpr int BRUSH_AREA = 256;
// Below these the peer is taken to have done other work: the same map (mesh), a similar one (four corners).
constexpr double SAME_MAP_MIN_PSNR = 40;
constexpr double SIMILAR_MAP_MIN_PSNR = 12;

struct MESH
{
    int nCols = 0, nRows = 0;
    std::vector<GRID_POINT> rgPoints;
};

// A smooth displacement at every point of the mesh covering the photo: a few sine waves of random phase, never
// exactly 0. With bBrush only the points inside a BRUSH_AREA square in the middle move.
MESH SmoothMesh(int nWidth, int nHeight, bool bBrush, uint32_t nSeed)
{
    MESH m;
    m.nCols = (nWidth + CELL - 1) / CELL + 1;
    m.nRows = (nHeight + CELL - 1) / CELL + 1;
    m.rgPoints.assign(size_t(m.nCols) * m.nRows, GRID_POINT{0, 0});
    std::mt19937 gen(nSeed);
    std::uniform_real_distribution<double> phase(0, 6.283);
    const double a = phase(gen), b = phase(gen), c = phase(gen), d = phase(gen);
    const int x0 = (nWidth - BRUSH_AREA) / 2, y0 = (nHeight - BRUSH_AREA) / 2;
    for (int r = 0; r < m.nRows; r++)
        for (int col = 0; col < m.nCols; col++)
        {
            const int x = col * CELL, y = r * CELL;
            if (bBrush && (x < x0 || y < y0 || x >= x0 + BRUSH_AREA || y >= y0 + BRUSH_AREA))
                continue;
            m.rgPoints[size_t(r) * m.nCols + col] =
                GRID_POINT{REACH * (0.6 * std::sin(0.21 * col + a) + 0.4 * std::cos(0.17 * r + b)) + 0.13,
                           REACH * (0.5 * std::cos(0.19 * col + c) + 0.5 * std::sin(0.23 * r + d)) - 0.11};
        }
    return m;
}

bool RunMesh(const MESH& m, CHalvicImage16& src, CHalvicImage16& dst)
{
    CMeshTransform alg;
    return alg.SetMesh(m.rgPoints.data(), CELL, m.nCols, m.nRows) &&
           BenchMain::RunAlgorithm(alg, &src, &dst, nullptr);
}

[[noreturn]] void Fail(const std::string& szWhat)
{
    std::fprintf(stderr, "%s failed\n", szWhat.c_str());
    std::exit(1);
}

#ifdef TREVIX_HAVE_OPENCV
using MeshPeer::Psnr;
using MeshPeer::Wrap;

// The peer's warp of the window (x0, y0, w, h) through the mesh.
void MeshOpenCV(const CHalvicImage16& src, const MESH& m, int x0, int y0, int w, int h, cv::Mat& out)
{
    MeshPeer::Remap(src, m.rgPoints.data(), m.nCols, m.nRows, CELL, x0, y0, w, h, out);
}

cv::Mat PerspectiveOf(const CShapeTransform::_PARAM_& rec, const CHalvicImage16& src)
{
    const float w = float(src.m_nWidth), h = float(src.m_nHeight);
    const cv::Point2f from[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    cv::Point2f to[4];
    for (int i = 0; i < 4; i++)
        to[i] = cv::Point2f(float(rec.m_rgPts[i].x), float(rec.m_rgPts[i].y));
    return cv::getPerspectiveTransform(from, to);
}
#endif

void BenchWholeMesh(CHalvicImage16& photo)
{
    const std::string szLabel = "Mesh warp whole mesh 12MP 16-bit cell 63";
    const MESH m = SmoothMesh(WIDTH, HEIGHT, false, 21);
    CHalvicImage16 ours;
    if (!RunMesh(m, photo, ours))
        Fail(szLabel);
    const double dOurs = BenchReport::TimeMs(
        [&] {
            RunMesh(m, photo, ours);
            benchmark::DoNotOptimize(ours.m_pBits);
        },
        REPEATS);
#ifdef TREVIX_HAVE_OPENCV
    cv::setNumThreads(BenchReport::ThreadCount());
    cv::Mat cvOut;
    MeshOpenCV(photo, m, 0, 0, WIDTH, HEIGHT, cvOut);
    const double dPsnr = Psnr(Wrap(ours), cvOut);
    std::printf("%s: PSNR ours vs opencv %.1f dB\n", szLabel.c_str(), dPsnr);
    if (dPsnr < SAME_MAP_MIN_PSNR)
        Fail(szLabel + ": opencv did other work;");
    const double dCv = BenchReport::TimeMs(
        [&] {
            MeshOpenCV(photo, m, 0, 0, WIDTH, HEIGHT, cvOut);
            benchmark::DoNotOptimize(cvOut.data);
        },
        REPEATS);
    BenchReport::PrintPair(szLabel + " vs opencv resize+remap INTER_LINEAR", dOurs, dCv, "opencv");
#else
    BenchReport::PrintPair(szLabel + " vs opencv", dOurs, -1, "opencv");
#endif
}

void BenchBrushArea(CHalvicImage16& photo)
{
    const std::string szLabel = "Mesh warp 256x256 brush area on 12MP";
    const MESH m = SmoothMesh(WIDTH, HEIGHT, true, 22);
    CHalvicImage16 ours;
    if (!RunMesh(m, photo, ours))
        Fail(szLabel);
    const double dSeparate = BenchReport::TimeMs(
        [&] {
            RunMesh(m, photo, ours);
            benchmark::DoNotOptimize(ours.m_pBits);
        },
        REPEATS);
    // In place the picture warps further each run; the work per run stays the same.
    CHalvicImage16 inPlace;
    if (!inPlace.DuplicateFrom(&photo) || !RunMesh(m, inPlace, inPlace))
        Fail(szLabel + " in place");
    const double dInPlace = BenchReport::TimeMs(
        [&] {
            RunMesh(m, inPlace, inPlace);
            benchmark::DoNotOptimize(inPlace.m_pBits);
        },
        REPEATS);
    // The displaced cells' window: every cell with a moved corner.
    const int x0 = ((WIDTH - BRUSH_AREA) / 2 + CELL - 1) / CELL * CELL - CELL;
    const int y0 = ((HEIGHT - BRUSH_AREA) / 2 + CELL - 1) / CELL * CELL - CELL;
    const int x1 = ((WIDTH + BRUSH_AREA) / 2 + CELL - 1) / CELL * CELL;
    const int y1 = ((HEIGHT + BRUSH_AREA) / 2 + CELL - 1) / CELL * CELL;
    std::printf("%s: displaced cells cover %dx%d pixels\n", szLabel.c_str(), x1 - x0, y1 - y0);
#ifdef TREVIX_HAVE_OPENCV
    cv::Mat cvOut;
    MeshOpenCV(photo, m, x0, y0, x1 - x0, y1 - y0, cvOut);
    const double dPsnr = Psnr(Wrap(ours)(cv::Rect(x0, y0, x1 - x0, y1 - y0)), cvOut);
    std::printf("%s: PSNR ours vs opencv over the displaced cells %.1f dB\n", szLabel.c_str(), dPsnr);
    if (dPsnr < SAME_MAP_MIN_PSNR)
        Fail(szLabel + ": opencv did other work;");
    const double dCv = BenchReport::TimeMs(
        [&] {
            MeshOpenCV(photo, m, x0, y0, x1 - x0, y1 - y0, cvOut);
            benchmark::DoNotOptimize(cvOut.data);
        },
        REPEATS);
    BenchReport::PrintPair(szLabel + ", separate destination, vs opencv remap of the area", dSeparate, dCv, "opencv");
    BenchReport::PrintPair(szLabel + ", in place, vs opencv remap of the area", dInPlace, dCv, "opencv");
#else
    BenchReport::PrintPair(szLabel + ", separate destination, vs opencv", dSeparate, -1, "opencv");
    BenchReport::PrintPair(szLabel + ", in place, vs opencv", dInPlace, -1, "opencv");
#endif
}

// A perspective frame over a picture of nWidth x nHeight: the top edge pulled in and tilted, the bottom widened.
CShapeTransform::_PARAM_ PerspectiveRecord(int nWidth, int nHeight, uint8_t nStep)
{
    CShapeTransform::_PARAM_ rec;
    rec.m_rgPts[0] = CPointI(nWidth * 12 / 100, nHeight * 3 / 100);
    rec.m_rgPts[1] = CPointI(nWidth * 90 / 100, 0);
    rec.m_rgPts[2] = CPointI(0, nHeight - 1);
    rec.m_rgPts[3] = CPointI(nWidth - 1, nHeight * 95 / 100);
    rec.m_nWidth = nWidth;
    rec.m_nHeight = nHeight;
    rec.m_nStep = nStep;
    return rec;
}

void BenchShape(CHalvicImage16& src, const std::string& szLabel, uint8_t nStep, int nRepeats)
{
    auto rec = PerspectiveRecord(int(src.m_nWidth), int(src.m_nHeight), nStep);
    CHalvicImage16 ours;
    {
        // Synchronously on this thread, as the preview runs on the main thread (its strips on the helper pool).
        CShapeTransform alg;
        if (!alg.Transform(&src, &ours, &rec))
            Fail(szLabel);
        std::printf("%s: exponents rows %.3f columns %.3f, vanishing points %s %s\n", szLabel.c_str(),
                    alg.m_dRowExp, alg.m_dColExp, alg.m_bRowVanish ? "rows" : "-", alg.m_bColVanish ? "columns" : "-");
    }
    // Each run renders into the previous result's memory, as the peer writes into its output of the last run.
    const double dOurs = BenchReport::TimeMs(
        [&] {
            CShapeTransform alg;
            alg.OfferPlanes(ours);
            alg.Transform(&src, &ours, &rec);
            benchmark::DoNotOptimize(ours.m_pBits);
        },
        nRepeats);
#ifdef TREVIX_HAVE_OPENCV
    const cv::Mat M = PerspectiveOf(rec, src);
    const int nInter = nStep == 1 ? cv::INTER_LINEAR : cv::INTER_NEAREST;
    cv::Mat cvOut;
    auto peer = [&] {
        cv::warpPerspective(Wrap(src), cvOut, M, cv::Size(rec.m_nWidth, rec.m_nHeight), nInter, cv::BORDER_CONSTANT,
                            cv::Scalar(0, 0, 0, 0));
    };
    peer();
    const double dPsnr = Psnr(Wrap(ours), cvOut);
    std::printf("%s: PSNR ours vs opencv (projective, a different map) %.1f dB\n", szLabel.c_str(), dPsnr);
    if (dPsnr < SIMILAR_MAP_MIN_PSNR)
        Fail(szLabel + ": opencv did other work;");
    const double dCv = BenchReport::TimeMs(
        [&] {
            peer();
            benchmark::DoNotOptimize(cvOut.data);
        },
        nRepeats);
    BenchReport::PrintPair(szLabel + (nStep == 1 ? " vs opencv warpPerspective INTER_LINEAR"
                                                 : " vs opencv warpPerspective INTER_NEAREST"),
                           dOurs, dCv, "opencv");
#else
    BenchReport::PrintPair(szLabel + " vs opencv", dOurs, -1, "opencv");
#endif
}

int Run()
{
#ifdef TREVIX_HAVE_OPENCV
    cv::setNumThreads(BenchReport::ThreadCount());
#endif
    auto photo = SyntheticPhoto::Make16(WIDTH, HEIGHT, 31);
    if (!photo)
        return 1;
    BenchWholeMesh(*photo);
    BenchBrushArea(*photo);
    BenchShape(*photo, "Shape transform full quality 12MP", 1, SLOW_REPEATS);
    photo.reset();
    auto layer = SyntheticPhoto::Make16(LAYER_WIDTH, LAYER_HEIGHT, 32);
    if (!layer)
        return 1;
    BenchShape(*layer, "Shape transform preview step 2 of a 3000x2000 layer", 2, REPEATS);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, Run);
}
