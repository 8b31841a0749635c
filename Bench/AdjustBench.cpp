// Tone and colour adjustments on a 24 MP 16-bit photo, ours on the helper pool against the peers in the same run on
// the same input: the tone curve (one master curve) against libvips maplut and ImageMagick -clut; the RGB colour
// mixer against libvips recomb and ImageMagick -color-matrix; auto contrast against ImageMagick -contrast-stretch
// and GEGL stretch-contrast (the mean difference to ImageMagick's result is printed); linear and radial backgrounds
// against GEGL linear-gradient and radial-gradient. Each case first prints every peer's mean colour difference to
// our result, so it is plain that both sides did comparable work. ImageMagick works in place, so its runs include
// the copy of the input that each run needs (CloneImage), as ours include writing a separate destination.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImagePeers.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Adjust/AutoLevel.h"
#include "Src/Algorithm/Adjust/ColorMixer.h"
#include "Src/Algorithm/Adjust/Curve.h"
#include "Src/Algorithm/Adjust/GraphicMaker.h"
#include "Src/Algorithm/Filters/CurveFactory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_GEGL
#include <gegl.h>
#endif

namespace
{
constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000; // 24 MP
constexpr int REPEATS = 5;
// The photo's levels: room at both ends, so auto contrast stretches.
constexpr int PHOTO_LOW = 3000;
constexpr int PHOTO_HIGH = 56000;
#ifdef TREVIX_HAVE_MAGICK
constexpr int CLUT_WIDTH = 16000;
#endif

using SAMPLES = ImagePeers::SAMPLES; // B, G, R, A samples of a result

struct PEER
{
    const char* szName;
    const char* szWhat;
    // Runs the peer once; with a result vector it also copies the B, G, R, A samples out (outside the timed runs).
    std::function<bool(SAMPLES*)> fnRun;
};

// Times ours and every peer; prints each peer's difference to ours and the pairs, then ours against the fastest.
void RunCase(const std::string& szLabel, const std::function<bool(CHalvicImage16&)>& fnOurs,
             const std::vector<PEER>& peers, const std::vector<const char*>& rgszMissing)
{
    CHalvicImage16 ours;
    if (!fnOurs(ours))
    {
        std::fprintf(stderr, "%s failed\n", szLabel.c_str());
        std::exit(1);
    }
    const double dOurs = BenchReport::TimeMs([&] { fnOurs(ours); benchmark::DoNotOptimize(ours.m_pBits); }, REPEATS);
    double dFastest = -1;
    std::string szFastest;
    for (const PEER& peer : peers)
    {
        SAMPLES result;
        if (!peer.fnRun(&result))
        {
            std::printf("%s vs %s %s: peer failed\n", szLabel.c_str(), peer.szName, peer.szWhat);
            continue;
        }
        std::printf("%s: mean colour difference to %s %s %.0f of 65535\n", szLabel.c_str(), peer.szName, peer.szWhat,
                    ImagePeers::MeanColourDifference(ours, result));
        const double dPeer = BenchReport::TimeMs([&] { benchmark::DoNotOptimize(peer.fnRun(nullptr)); }, REPEATS);
        BenchReport::PrintPair(szLabel + " vs " + peer.szName + " " + peer.szWhat, dOurs, dPeer, peer.szName);
        if (dFastest < 0 || dPeer < dFastest)
        {
            dFastest = dPeer;
            szFastest = peer.szName;
        }
    }
    for (const char* pszMissing : rgszMissing)
        BenchReport::PrintPair(szLabel + " vs " + pszMissing, dOurs, -1, pszMissing);
    if (dFastest > 0)
        std::printf("%-40s ours %9.2f ms  fastest peer %s %.2f ms  ratio %.2f (goal below 1)\n", szLabel.c_str(), dOurs,
                    szFastest.c_str(), dFastest, dOurs / dFastest);
}

// An S-shaped master curve: contrast about mid-grey with soft shoulders.
std::vector<uint16_t> MasterCurve()
{
    std::vector<uint16_t> t(CURVE_ENTRIES);
    CCurveFactory().MakeCurve(t.data(), CURVE_IDENTITY_FIRST | CURVE_CONTRAST, 1.4, 12000);
    return t;
}

CColorMixer::_PARAM_ MixerRecord()
{
    CColorMixer::_PARAM_ p;
    p.Reset();
    p.red = {80, 30, -10, 0};
    p.green = {10, 85, 5, 0};
    p.blue = {-5, 20, 85, 0};
    return p;
}

#ifdef TREVIX_HAVE_VIPS
// Runs fnOp on the photo as a vips image and writes the result to memory (vips evaluates its pipeline then).
PEER VipsPeer(const CHalvicImage16& src, const char* szWhat, std::function<VipsImage*(VipsImage*)> fnOp)
{
    return {"vips", szWhat, [&src, fnOp](SAMPLES* pOut) {
                return ImagePeers::VipsRun16(src, fnOp, src.m_nbyteSize, pOut);
            }};
}
#endif

#ifdef TREVIX_HAVE_MAGICK
// The photo as an ImageMagick image, made once; fnOp gets it and returns the result (a clone for in-place
// operations), which is exported and destroyed.
PEER MagickPeer(Image* pPhoto, const char* szWhat, std::function<Image*(Image*, ExceptionInfo*)> fnOp)
{
    return {"imagemagick", szWhat, [pPhoto, fnOp](SAMPLES* pOut) {
                ExceptionInfo* pException = AcquireExceptionInfo();
                Image* pResult = fnOp(pPhoto, pException);
                DestroyExceptionInfo(pException);
                bool bOk = pResult != nullptr;
                if (bOk && pOut)
                    bOk = ImagePeers::MagickSamples(pResult, pOut) && pOut->size() == size_t(WIDTH) * HEIGHT * 4;
                if (pResult)
                    DestroyImage(pResult);
                return bOk;
            }};
}

Image* CloneForInPlace(Image* pPhoto, ExceptionInfo* pException)
{
    return CloneImage(pPhoto, 0, 0, MagickTrue, pException);
}
#endif

#ifdef TREVIX_HAVE_GEGL
// Processes the graph ending in pOutput into a B, G, R, A 16-bit buffer.
bool GeglBlit(GeglNode* pOutput, SAMPLES* pOut)
{
    return ImagePeers::GeglBlit16(pOutput, WIDTH, HEIGHT, pOut);
}

GeglColor* Colour(const CPixel16& px)
{
    GeglColor* pColour = gegl_color_new(nullptr);
    gegl_color_set_rgba(pColour, px.r / 65535.0, px.g / 65535.0, px.b / 65535.0, px.a / 65535.0);
    return pColour;
}
#endif

int Run()
{
#ifdef TREVIX_HAVE_GEGL
    g_object_set(gegl_config(), "threads", BenchReport::ThreadCount(), nullptr);
#endif
    auto pPhoto = SyntheticPhoto::Make16(WIDTH, HEIGHT, 5, PHOTO_LOW, PHOTO_HIGH);
    if (!pPhoto)
        return 1;
    const CHalvicImage16& photo = *pPhoto;
    std::vector<const char*> rgszNoVips, rgszNoMagick, rgszNoGegl;
#ifndef TREVIX_HAVE_VIPS
    rgszNoVips.push_back("vips");
#endif
#ifndef TREVIX_HAVE_MAGICK
    rgszNoMagick.push_back("imagemagick");
#endif
#ifndef TREVIX_HAVE_GEGL
    rgszNoGegl.push_back("gegl");
#endif
    auto joined = [](std::vector<const char*> a, const std::vector<const char*>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
#ifdef TREVIX_HAVE_MAGICK
    Image* pMagickPhoto = ImagePeers::MagickImageOf(photo);
    if (!pMagickPhoto)
        return 1;
#endif

    // ---- Tone curve ----
    const std::vector<uint16_t> curve = MasterCurve();
    {
        std::vector<PEER> peers;
#ifdef TREVIX_HAVE_VIPS
        // A four-band table: the curve for the three colours, the identity for alpha.
        SAMPLES lut(size_t(CURVE_ENTRIES) * 4);
        for (int i = 0; i < CURVE_ENTRIES; i++)
        {
            lut[4 * i] = lut[4 * i + 1] = lut[4 * i + 2] = curve[i];
            lut[4 * i + 3] = static_cast<uint16_t>(i);
        }
        peers.push_back(VipsPeer(photo, "maplut", [&lut](VipsImage* pIn) -> VipsImage* {
            VipsImage* pLut =
                vips_image_new_from_memory(lut.data(), lut.size() * 2, CURVE_ENTRIES, 1, 4, VIPS_FORMAT_USHORT);
            VipsImage* pOut = nullptr;
            const int nResult = vips_maplut(pIn, &pOut, pLut, nullptr);
            g_object_unref(pLut);
            return nResult == 0 ? pOut : nullptr;
        }));
#endif
#ifdef TREVIX_HAVE_MAGICK
        // The curve as a colour table of CLUT_WIDTH entries (the widest image the system's ImageMagick policy
        // allows), interpolated between entries: a smooth curve loses nothing visible by it.
        ExceptionInfo* pException = AcquireExceptionInfo();
        SAMPLES clut(size_t(CLUT_WIDTH) * 3);
        for (int i = 0; i < CLUT_WIDTH; i++)
            clut[3 * i] = clut[3 * i + 1] = clut[3 * i + 2] = curve[int64_t(i) * 65535 / (CLUT_WIDTH - 1)];
        Image* pClut = ConstituteImage(CLUT_WIDTH, 1, "RGB", ShortPixel, clut.data(), pException);
        DestroyExceptionInfo(pException);
        if (pClut)
        {
            pClut->interpolate = BilinearInterpolatePixel;
            peers.push_back(MagickPeer(pMagickPhoto, "-clut", [pClut](Image* pPhotoIn, ExceptionInfo* pEx) {
                Image* pCopy = CloneForInPlace(pPhotoIn, pEx);
                if (pCopy)
                    ClutImage(pCopy, pClut);
                return pCopy;
            }));
        }
#endif
        CCurve::_PARAM_ rec;
        rec.nMode = CURVE_MODE_MASTER;
        rec.nCount = CURVE_ENTRIES;
        rec.pCurves = curve.data();
        RunCase("ToneCurve master 24MP 16-bit",
                [&](CHalvicImage16& out) {
                    CCurve alg;
                    alg.m_pSrcImage = const_cast<CHalvicImage16*>(&photo);
                    alg.m_pDstImage = &out;
                    alg.m_pParam = &rec;
                    return alg.DoAlgorithm();
                },
                peers, joined(rgszNoVips, rgszNoMagick));
    }

    // ---- Colour mixer ----
    const CColorMixer::_PARAM_ mixer = MixerRecord();
    {
        std::vector<PEER> peers;
        [[maybe_unused]] const CColorMixer::MIX_ROW* rgRows[3] = {&mixer.red, &mixer.green, &mixer.blue};
#ifdef TREVIX_HAVE_VIPS
        // Bands in memory order b, g, r, a: the matrix rows and columns follow it; recomb gives floats, cast back.
        double rgMatrix[16] = {};
        const int rgBand[3] = {2, 1, 0}; // red, green, blue rows -> bands
        for (int k = 0; k < 3; k++)
        {
            const CColorMixer::MIX_ROW& m = *rgRows[k];
            double* row = rgMatrix + 4 * rgBand[k];
            row[2] = m.nRed / 100.0;
            row[1] = m.nGreen / 100.0;
            row[0] = m.nBlue / 100.0;
        }
        rgMatrix[15] = 1;
        peers.push_back(VipsPeer(photo, "recomb", [rgMatrix](VipsImage* pIn) -> VipsImage* {
            VipsImage* pMatrix = vips_image_new_matrix_from_array(4, 4, rgMatrix, 16);
            VipsImage *pMixed = nullptr, *pOut = nullptr;
            if (vips_recomb(pIn, &pMixed, pMatrix, nullptr) == 0)
                vips_cast(pMixed, &pOut, VIPS_FORMAT_USHORT, nullptr);
            if (pMixed)
                g_object_unref(pMixed);
            g_object_unref(pMatrix);
            return pOut;
        }));
#endif
#ifdef TREVIX_HAVE_MAGICK
        std::string szKernel = "3x3:";
        for (int k = 0; k < 3; k++)
        {
            char sz[64];
            std::snprintf(sz, sizeof(sz), " %g,%g,%g%s", rgRows[k]->nRed / 100.0, rgRows[k]->nGreen / 100.0,
                          rgRows[k]->nBlue / 100.0, k < 2 ? "," : "");
            szKernel += sz;
        }
        KernelInfo* pKernel = AcquireKernelInfo(szKernel.c_str());
        if (pKernel)
            peers.push_back(MagickPeer(pMagickPhoto, "-color-matrix", [pKernel](Image* pPhotoIn, ExceptionInfo* pEx) {
                return ColorMatrixImage(pPhotoIn, pKernel, pEx);
            }));
#endif
        RunCase("ColorMixer RGB 24MP 16-bit",
                [&](CHalvicImage16& out) {
                    CColorMixer alg;
                    alg.m_pSrcImage = const_cast<CHalvicImage16*>(&photo);
                    alg.m_pDstImage = &out;
                    alg.m_pParam = const_cast<CColorMixer::_PARAM_*>(&mixer);
                    return alg.DoAlgorithm();
                },
                peers, joined(rgszNoVips, rgszNoMagick));
    }

    // ---- Auto contrast ----
    {
        std::vector<PEER> peers;
#ifdef TREVIX_HAVE_MAGICK
        // The editor's cut of 2 per mille at each end.
        peers.push_back(MagickPeer(pMagickPhoto, "-contrast-stretch 0.2%", [](Image* pPhotoIn, ExceptionInfo* pEx) {
            Image* pCopy = CloneForInPlace(pPhotoIn, pEx);
            if (pCopy)
                ContrastStretchImage(pCopy, "0.2%");
            return pCopy;
        }));
#endif
#ifdef TREVIX_HAVE_GEGL
        const GeglRectangle rc = {0, 0, WIDTH, HEIGHT};
        GeglBuffer* pGeglPhoto = gegl_buffer_new(&rc, babl_format("RGBA u16"));
        {
            SAMPLES rgba(size_t(WIDTH) * HEIGHT * 4);
            const uint16_t* p = reinterpret_cast<const uint16_t*>(photo.m_pBits);
            for (size_t i = 0; i < rgba.size(); i += 4)
            {
                rgba[i] = p[i + 2];
                rgba[i + 1] = p[i + 1];
                rgba[i + 2] = p[i];
                rgba[i + 3] = p[i + 3];
            }
            gegl_buffer_set(pGeglPhoto, &rc, 0, babl_format("RGBA u16"), rgba.data(), GEGL_AUTO_ROWSTRIDE);
        }
        peers.push_back({"gegl", "stretch-contrast", [pGeglPhoto](SAMPLES* pOut) {
                             GeglNode* pGraph = gegl_node_new();
                             GeglNode* pSrc = gegl_node_new_child(pGraph, "operation", "gegl:buffer-source", "buffer",
                                                                  pGeglPhoto, nullptr);
                             GeglNode* pOp = gegl_node_new_child(pGraph, "operation", "gegl:stretch-contrast", nullptr);
                             gegl_node_link(pSrc, pOp);
                             const bool bOk = GeglBlit(pOp, pOut);
                             g_object_unref(pGraph);
                             return bOk;
                         }});
#endif
        RunCase("AutoContrast16 cut 2 24MP 16-bit",
                [&](CHalvicImage16& out) { return CAutoLevel().AutoContrast16(&photo, &out, AUTO_LEVEL_STEP_CUT); },
                peers, joined(rgszNoMagick, rgszNoGegl));
#ifdef TREVIX_HAVE_GEGL
        g_object_unref(pGeglPhoto);
#endif
    }

    // ---- Backgrounds ----
    for (int32_t nType : {GRAPHIC_LINEAR, GRAPHIC_RADIAL})
    {
        CGraphicMaker::_PARAM_ rec;
        rec.m_nType = nType;
        rec.m_ptStart = {nType == GRAPHIC_LINEAR ? 10 : 50, nType == GRAPHIC_LINEAR ? 20 : 50};
        rec.m_ptEnd = {90, 80};
        rec.m_pxStart = CPixel16(60000, 20000, 5000, 65535);
        rec.m_pxEnd = CPixel16(3000, 30000, 64000, 65535);
        std::vector<PEER> peers;
#ifdef TREVIX_HAVE_GEGL
        const double x1 = WIDTH * rec.m_ptStart.x / 100, y1 = HEIGHT * rec.m_ptStart.y / 100;
        const double x2 = WIDTH * rec.m_ptEnd.x / 100, y2 = HEIGHT * rec.m_ptEnd.y / 100;
        const CPixel16 pxStart = rec.m_pxStart, pxEnd = rec.m_pxEnd;
        peers.push_back({"gegl", nType == GRAPHIC_LINEAR ? "linear-gradient" : "radial-gradient",
                         [=](SAMPLES* pOut) {
                             GeglNode* pGraph = gegl_node_new();
                             GeglColor* pStart = Colour(pxStart);
                             GeglColor* pEnd = Colour(pxEnd);
                             GeglNode* pOp =
                                 nType == GRAPHIC_LINEAR
                                     ? gegl_node_new_child(pGraph, "operation", "gegl:linear-gradient", "start-x", x1,
                                                           "start-y", y1, "end-x", x2, "end-y", y2, "start-color",
                                                           pStart, "end-color", pEnd, nullptr)
                                     : gegl_node_new_child(pGraph, "operation", "gegl:radial-gradient", "start-x", x1,
                                                           "start-y", y1, "end-x", x2, "end-y", y2, "start-color",
                                                           pStart, "end-color", pEnd, nullptr);
                             const bool bOk = GeglBlit(pOp, pOut);
                             g_object_unref(pStart);
                             g_object_unref(pEnd);
                             g_object_unref(pGraph);
                             return bOk;
                         }});
#endif
        RunCase(nType == GRAPHIC_LINEAR ? "Background linear 24MP 16-bit" : "Background radial 24MP 16-bit",
                [&](CHalvicImage16& out) {
                    CGraphicMaker alg;
                    alg.m_pSrcImage = const_cast<CHalvicImage16*>(&photo);
                    alg.m_pDstImage = &out;
                    alg.m_pParam = &rec;
                    return alg.DoAlgorithm();
                },
                peers, rgszNoGegl);
    }
#ifdef TREVIX_HAVE_MAGICK
    DestroyImage(pMagickPhoto);
#endif
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
