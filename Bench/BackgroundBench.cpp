// The background dialogs' heavy steps at 12 and 24 MP, each beside libvips on the same input and in the same run:
// - the change-background OK: the new photo cubic-resized (B 0.8, C 0.3) to cover the canvas, made the base layer
//   (the extracted object keeps its place to the canvas centre), and the document flattened; libvips resizes the
//   same photo with its cubic kernel and lays the same object over it (vips_composite2, mode over);
// - the generated-background preview's step 2 composition: the background copied, darkened by the shadow and the
//   object laid over it; libvips lays the same shadow and object over the same background;
// - the generated-background OK layer: the object over its shadow (Porter-Duff over) on the union of both; libvips
//   lays the object over the shadow embedded in a transparent image of the union's size.
// The shadow maker that starts step 2 is timed alone: libvips has no such step. Outputs are compared before the
// timing. Goal: no slower than libvips, and each composite under 150 ms at 24 MP on 8 cores. The load average is
// printed beside the figures, since wall times on a busy machine are not the code's own.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImagePeers.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Src/Algorithm/Adjust/BackgroundComposite.h"
#include "Src/Algorithm/Adjust/GraphicMaker.h"
#include "Src/Algorithm/Filters/Effects/SimpleShadowMaker.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Src/Dialogs/Extraction/ChangeBaseDlg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int REPEATS = 5;
constexpr double GOAL_COMPOSITE_MS = 150.0;
// The object: an ellipse of these fractions of the canvas, centred, with a soft edge this many pixels wide, as an
// extraction leaves it.
constexpr double OBJECT_RX = 0.35;
constexpr double OBJECT_RY = 0.40;
constexpr double OBJECT_EDGE = 40.0;
// The new photo is narrower and shorter than the canvas and of another aspect, so the cover resize enlarges it.
constexpr int PHOTO_W_NUM = 3, PHOTO_W_DEN = 4;
constexpr int PHOTO_H_NUM = 9, PHOTO_H_DEN = 10;
// The shadow as the dialog's sliders and pad would set it: softness, opacity, offset in thousandths of the short side.
constexpr int32_t SHADOW_SOFTNESS = 50;
constexpr int32_t SHADOW_OPACITY = 60;
const CPointI SHADOW_OFFSET(40, 30);
// Largest mean colour difference (16-bit levels) that still counts as the same work. The composites differ by
// rounding alone; the resize differs by kernel (ours B 0.8 C 0.3 blurs more than libvips's Catmull-Rom cubic).
constexpr double SAME_COMPOSITE = 64.0;
constexpr double SAME_RESIZE = 1200.0;

struct SIZE_CASE
{
    const char* pszLabel;
    int nWidth;
    int nHeight;
};
const SIZE_CASE SIZES[] = {{"12MP", 4000, 3000}, {"24MP", 6000, 4000}};

// The inputs of one size, built once.
struct INPUTS
{
    std::unique_ptr<CHalvicImage16> pBase;   // the photo the object was extracted from
    std::unique_ptr<CHalvicImage16> pObject; // the extraction: canvas-sized, soft ellipse alpha
    std::unique_ptr<CHalvicImage16> pPhoto;  // the new background photo
    CHalvicImage16 graphic;                  // the generated background (radial)
    CHalvicImage16 shadow;                   // the object's shadow
    CPointI ptShadow;                        // where the shadow lies on the background
    wxSize cover;                            // the photo's cover size
};

std::unique_ptr<CHalvicImage16> MakeObject(int W, int H)
{
    std::unique_ptr<CHalvicImage16> p = SyntheticPhoto::Make16(W, H, /*nSeed=*/5);
    if (!p)
        return nullptr;
    const double cx = W / 2.0, cy = H / 2.0, rx = OBJECT_RX * W, ry = OBJECT_RY * H;
    for (int y = 0; y < H; ++y)
    {
        CPixel16* pRow = p->GetBuffer(0, y);
        for (int x = 0; x < W; ++x)
        {
            // Distance inside the ellipse's edge, in pixels along the short radius (close enough for a soft edge).
            const double u = (x - cx) / rx, v = (y - cy) / ry;
            const double dInside = (1.0 - std::sqrt(u * u + v * v)) * std::min(rx, ry);
            pRow[x].a = uint16_t(std::clamp(dInside / OBJECT_EDGE, 0.0, 1.0) * 65535.0 + 0.5);
        }
    }
    return p;
}

CSimpleShadowMaker::_PARAM_ ShadowParam(int W, int H)
{
    CSimpleShadowMaker::_PARAM_ param;
    param.nSoftness = SHADOW_SOFTNESS;
    param.nOpacity = SHADOW_OPACITY;
    param.ptOffset = SHADOW_OFFSET;
    param.nWidth = W;
    param.nHeight = H;
    param.ptPosition = CPointI(0, 0);
    return param;
}

bool MakeInputs(const SIZE_CASE& c, INPUTS* pIn)
{
    const int W = c.nWidth, H = c.nHeight;
    pIn->pBase = SyntheticPhoto::Make16(W, H, /*nSeed=*/3);
    pIn->pObject = MakeObject(W, H);
    const int pw = W * PHOTO_W_NUM / PHOTO_W_DEN, ph = H * PHOTO_H_NUM / PHOTO_H_DEN;
    pIn->pPhoto = SyntheticPhoto::Make16(pw, ph, /*nSeed=*/7);
    if (!pIn->pBase || !pIn->pObject || !pIn->pPhoto)
        return false;
    pIn->cover = CChangeBaseDlg::CoverSize(pw, ph, W, H);

    CGraphicMaker::_PARAM_ graphic;
    graphic.m_nType = GRAPHIC_RADIAL;
    graphic.m_ptStart = {50, 50};
    graphic.m_ptEnd = {100, 100};
    graphic.m_pxStart = CPixel16(65535, 65535, 65535, 65535);
    graphic.m_pxEnd = CPixel16(20000, 8000, 2000, 65535);
    CGraphicMaker maker;
    if (!BenchMain::RunAlgorithm(maker, pIn->pBase.get(), &pIn->graphic, &graphic))
        return false;
    CSimpleShadowMaker::_PARAM_ shadow = ShadowParam(W, H);
    CSimpleShadowMaker shadowMaker;
    if (!BenchMain::RunAlgorithm(shadowMaker, pIn->pObject.get(), &pIn->shadow, &shadow))
        return false;
    pIn->ptShadow = shadowMaker.m_ptResult;
    return pIn->shadow.m_pBits != nullptr;
}

// ---------------------------------------------------------------- ours

// The document after the extraction: the photo as the base, the object as a layer over it.
bool MakeDoc(const INPUTS& in, COVDoc* pDoc)
{
    pDoc->Free();
    return pDoc->AddImageLayer(in.pBase.get(), L"background", -1) == 1 &&
           pDoc->AddImageLayer(in.pObject.get(), L"object", -1) == 2;
}

// What the change-background OK does with the chosen photo, then the flattened document. After the first run the
// canvas already has the cover size, so later runs do the same work on the same document.
bool OursChangeBack(const INPUTS& in, COVDoc& doc, CHalvicImage16* pFlat)
{
    CHalvicImage16 base;
    CImageSize resize;
    CSimpleTransform transform;
    return resize.BicubicResize(in.pPhoto.get(), &base, in.cover.x, in.cover.y, CImageSize::CUBIC_B,
                                CImageSize::CUBIC_C) &&
           transform.ChangeBaseLayer(&doc, &base) &&
           doc.GetFlatImage(pFlat, /*bVisibleOnly=*/true, CPixel16(0, 0, 0, 65535));
}

// The preview's step 2 composition: the background copied into the output, then the shadow and the object.
bool OursPreview(const INPUTS& in, CHalvicImage16* pOut)
{
    return pOut->DuplicateFrom(&in.graphic) &&
           BackgroundComposite::ComposePreview(pOut, &in.shadow, in.ptShadow, in.pObject.get(), CPointI(0, 0));
}

CRectI UnionRect(const INPUTS& in)
{
    const int x0 = std::min(0, in.ptShadow.x), y0 = std::min(0, in.ptShadow.y);
    const int x1 = std::max(int(in.pObject->m_nWidth), in.ptShadow.x + int(in.shadow.m_nWidth));
    const int y1 = std::max(int(in.pObject->m_nHeight), in.ptShadow.y + int(in.shadow.m_nHeight));
    return CRectI(x0, y0, x1 - x0, y1 - y0);
}

bool OursOkLayer(const INPUTS& in, CHalvicImage16* pOut)
{
    return BackgroundComposite::ComposeObjectOverShadow(pOut, UnionRect(in), &in.shadow, in.ptShadow,
                                                        in.pObject.get(), CPointI(0, 0));
}

// ---------------------------------------------------------------- libvips

#ifdef TREVIX_HAVE_VIPS
// The vips images of one pipeline, released in reverse order when it ends.
class CVipsPipe
{
public:
    CVipsPipe() = default;
    ~CVipsPipe()
    {
        for (auto it = m_rgOwned.rbegin(); it != m_rgOwned.rend(); ++it)
            g_object_unref(*it);
    }
    CVipsPipe(const CVipsPipe&) = delete;
    CVipsPipe& operator=(const CVipsPipe&) = delete;

    // One of our pictures as a four-band 16-bit RGB image with alpha (65535 opaque); the order of the colour bands
    // does not matter to a resize or to "over".
    VipsImage* Wrap(const CHalvicImage16& img)
    {
        VipsImage* pRaw = Keep(vips_image_new_from_memory(img.m_pBits, img.m_nbyteSize, int(img.m_nWidth),
                                                          int(img.m_nHeight), 4, VIPS_FORMAT_USHORT));
        VipsImage* pTyped = nullptr;
        if (!pRaw || vips_copy(pRaw, &pTyped, "interpretation", VIPS_INTERPRETATION_RGB16, nullptr) != 0)
            return nullptr;
        return Keep(pTyped);
    }
    VipsImage* Resize(VipsImage* pIn, int w, int h)
    {
        VipsImage* p = nullptr;
        if (!pIn || vips_resize(pIn, &p, double(w) / vips_image_get_width(pIn), "vscale",
                                double(h) / vips_image_get_height(pIn), "kernel", VIPS_KERNEL_CUBIC, nullptr) != 0)
            return nullptr;
        return Keep(p);
    }
    // pTop over pBase with its top-left at (x, y) of pBase; the result has pBase's size.
    VipsImage* Over(VipsImage* pBase, VipsImage* pTop, int x, int y)
    {
        VipsImage* p = nullptr;
        if (!pBase || !pTop ||
            vips_composite2(pBase, pTop, &p, VIPS_BLEND_MODE_OVER, "x", x, "y", y, nullptr) != 0)
            return nullptr;
        return Keep(p);
    }
    // pIn placed at (x, y) in a transparent w x h image.
    VipsImage* Embed(VipsImage* pIn, int x, int y, int w, int h)
    {
        VipsImage* p = nullptr;
        if (!pIn || vips_embed(pIn, &p, x, y, w, h, nullptr) != 0)
            return nullptr;
        return Keep(p);
    }
    // Evaluates the pipeline into 16-bit samples (pOut may be null: the timed runs); false on failure.
    bool Evaluate(VipsImage* pIn, ImagePeers::SAMPLES* pOut, int* pWidth, int* pHeight)
    {
        VipsImage* pCast = nullptr;
        void* pBuf = nullptr;
        size_t nBytes = 0;
        if (pIn && vips_cast(pIn, &pCast, VIPS_FORMAT_USHORT, nullptr) == 0 && Keep(pCast))
            pBuf = vips_image_write_to_memory(pCast, &nBytes);
        if (!pBuf)
        {
            std::printf("vips: %s\n", vips_error_buffer());
            return false;
        }
        if (pOut)
            pOut->assign(static_cast<uint16_t*>(pBuf), static_cast<uint16_t*>(pBuf) + nBytes / 2);
        g_free(pBuf);
        *pWidth = vips_image_get_width(pCast);
        *pHeight = vips_image_get_height(pCast);
        return true;
    }

private:
    VipsImage* Keep(VipsImage* p)
    {
        if (p)
            m_rgOwned.push_back(p);
        return p;
    }
    std::vector<VipsImage*> m_rgOwned;
};

#endif

// The peers of the three steps; each writes its result's size and, given pOut, its samples (null in the timed runs).
// Empty when libvips is not linked.
using PEER_FN = std::function<bool(ImagePeers::SAMPLES* pOut, int* pWidth, int* pHeight)>;

PEER_FN VipsChangeBack(const INPUTS& in, CPointI ptObject)
{
#ifdef TREVIX_HAVE_VIPS
    return [&in, ptObject](ImagePeers::SAMPLES* pOut, int* pWidth, int* pHeight) {
        CVipsPipe pipe;
        VipsImage* pBase = pipe.Resize(pipe.Wrap(*in.pPhoto), in.cover.x, in.cover.y);
        return pipe.Evaluate(pipe.Over(pBase, pipe.Wrap(*in.pObject), ptObject.x, ptObject.y), pOut, pWidth,
                             pHeight);
    };
#else
    return {};
#endif
}

PEER_FN VipsPreview(const INPUTS& in)
{
#ifdef TREVIX_HAVE_VIPS
    return [&in](ImagePeers::SAMPLES* pOut, int* pWidth, int* pHeight) {
        CVipsPipe pipe;
        VipsImage* pShaded = pipe.Over(pipe.Wrap(in.graphic), pipe.Wrap(in.shadow), in.ptShadow.x, in.ptShadow.y);
        return pipe.Evaluate(pipe.Over(pShaded, pipe.Wrap(*in.pObject), 0, 0), pOut, pWidth, pHeight);
    };
#else
    return {};
#endif
}

PEER_FN VipsOkLayer(const INPUTS& in)
{
#ifdef TREVIX_HAVE_VIPS
    return [&in](ImagePeers::SAMPLES* pOut, int* pWidth, int* pHeight) {
        CVipsPipe pipe;
        const CRectI rc = UnionRect(in);
        VipsImage* pShadow =
            pipe.Embed(pipe.Wrap(in.shadow), in.ptShadow.x - rc.x, in.ptShadow.y - rc.y, rc.width, rc.height);
        return pipe.Evaluate(pipe.Over(pShadow, pipe.Wrap(*in.pObject), -rc.x, -rc.y), pOut, pWidth, pHeight);
    };
#else
    return {};
#endif
}

// ---------------------------------------------------------------- the runs

// Times ours (whose first run's result is in ours) and, where linked, the peer on the same input after checking that
// both made the same picture; prints the pair with the goal's verdict (a goal of 0: none).
void Compare(const std::string& szLabel, const std::function<bool()>& fnOurs, const CHalvicImage16& ours,
             double dSameWork, double dGoalMs, const PEER_FN& fnPeer)
{
    const double dOurs = BenchReport::TimeMs([&] { benchmark::DoNotOptimize(fnOurs()); }, REPEATS);
    const std::string szGoal = dGoalMs > 0 ? (dOurs < dGoalMs ? " (under the goal)" : " (OVER GOAL)") : "";
    ImagePeers::SAMPLES peer;
    int w = 0, h = 0;
    if (!fnPeer || !fnPeer(&peer, &w, &h))
    {
        BenchReport::PrintPair(szLabel + szGoal, dOurs, -1, "vips");
        return;
    }
    if (w != int(ours.m_nWidth) || h != int(ours.m_nHeight))
    {
        std::printf("%s: vips made %dx%d, ours %ux%u: not the same work\n", szLabel.c_str(), w, h, ours.m_nWidth,
                    ours.m_nHeight);
        std::exit(1);
    }
    const double dDiff = ImagePeers::MeanColourDifference(ours, peer);
    std::printf("%s: mean colour difference to vips %.1f of 65535\n", szLabel.c_str(), dDiff);
    if (dDiff > dSameWork)
    {
        std::printf("%s: vips did other work\n", szLabel.c_str());
        std::exit(1);
    }
    const double dPeer = BenchReport::TimeMs(
        [&] {
            int w2 = 0, h2 = 0;
            benchmark::DoNotOptimize(fnPeer(nullptr, &w2, &h2));
        },
        REPEATS);
    BenchReport::PrintPair(szLabel + szGoal, dOurs, dPeer, "vips");
}

bool RunSize(const SIZE_CASE& c)
{
    INPUTS in;
    if (!MakeInputs(c, &in))
    {
        std::printf("%s: the inputs could not be made\n", c.pszLabel);
        return false;
    }
    const std::string szSize = c.pszLabel;
    // Only the 24 MP composites carry the time goal.
    const double dGoal = c.nWidth * int64_t(c.nHeight) >= 24000000 ? GOAL_COMPOSITE_MS : 0;

    COVDoc doc;
    CHalvicImage16 flat;
    if (!MakeDoc(in, &doc) || !OursChangeBack(in, doc, &flat))
    {
        std::printf("%s: the change-background OK failed\n", c.pszLabel);
        return false;
    }
    const CPointI ptObject = doc.GetLayer(1)->m_ptOffset;
    // The composite part alone, for the goal: the object over the new base, as the flattened document.
    const double dFlatten = BenchReport::TimeMs(
        [&] { benchmark::DoNotOptimize(doc.GetFlatImage(&flat, /*bVisibleOnly=*/true, CPixel16(0, 0, 0, 65535))); },
        REPEATS);
    std::printf("change-background OK %s flatten alone  ours %.1f ms%s\n", c.pszLabel, dFlatten,
                dGoal <= 0 ? "" : (dFlatten < dGoal ? " (under the goal)" : " (OVER GOAL)"));
    char szLabel[200];
    std::snprintf(szLabel, sizeof(szLabel), "change-background OK %s (cover resize %ux%u -> %dx%d, base, flatten)",
                  c.pszLabel, in.pPhoto->m_nWidth, in.pPhoto->m_nHeight, in.cover.x, in.cover.y);
    Compare(szLabel, [&] { return OursChangeBack(in, doc, &flat); }, flat, SAME_RESIZE, /*dGoalMs=*/0,
            VipsChangeBack(in, ptObject));
    doc.Free();
    flat.Free();

    CHalvicImage16 shadow;
    CSimpleShadowMaker::_PARAM_ param = ShadowParam(c.nWidth, c.nHeight);
    const double dShadow = BenchReport::TimeMs(
        [&] {
            CSimpleShadowMaker maker;
            benchmark::DoNotOptimize(BenchMain::RunAlgorithm(maker, in.pObject.get(), &shadow, &param));
        },
        REPEATS);
    std::printf("generated-background step 2 shadow maker %s  ours %.1f ms (no libvips counterpart)\n", c.pszLabel,
                dShadow);
    shadow.Free();

    CHalvicImage16 preview;
    if (!OursPreview(in, &preview))
        return false;
    Compare("generated-background step 2 composition " + szSize, [&] { return OursPreview(in, &preview); }, preview,
            SAME_COMPOSITE, dGoal, VipsPreview(in));
    preview.Free();

    CHalvicImage16 layer;
    if (!OursOkLayer(in, &layer))
        return false;
    Compare("generated-background OK layer " + szSize + " (object over shadow)",
            [&] { return OursOkLayer(in, &layer); }, layer, SAME_COMPOSITE, dGoal, VipsOkLayer(in));
    return true;
}

int Run()
{
    std::printf("load average at the start %.1f; ours on %d helper threads", BenchReport::LoadAverage(), BenchReport::ThreadCount());
#ifdef TREVIX_HAVE_VIPS
    std::printf(", vips on %d", vips_concurrency_get());
#endif
    std::printf("\ngoal: no slower than libvips; each composite under %.0f ms at 24 MP\n", GOAL_COMPOSITE_MS);
    for (const SIZE_CASE& c : SIZES)
        if (!RunSize(c))
            return 1;
    std::printf("load average at the end %.1f\n", BenchReport::LoadAverage());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
