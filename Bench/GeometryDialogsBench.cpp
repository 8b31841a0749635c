// The geometry dialogs on a 24 MP one-layer document, driven as their tests drive them (a headless window, the real
// layouts, the algorithm worker with eight helpers): the image size dialog from OK to the closed dialog (bicubic and
// advanced, halving and 1.5x) beside the resizer alone on the same document, and beside ImageMagick's resize to the
// same size with the cubic filter of B 0.8 and C 0.3; the free rotate dialog from a slider change to the picture shown
// beside the rotation alone and libvips' similarity at the same angle. Goals: the image size within 1.1x of the
// resizer alone and no slower than ImageMagick; the rotation's preview within 1.3x of the rotation alone and within 2x
// of libvips.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImagePeers.h"
#include "Bench/Common/PreviewTiming.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Geometry/Rotate.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Src/Dialogs/Geometry/FreeRotateDlg.h"
#include "Src/Dialogs/Geometry/ImageSizeDlg.h"
#include "Tests/Support/SpriteHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int WIDTH = 6000; // 24 MP
constexpr int HEIGHT = 4000;
constexpr int HELPERS = 8;
constexpr int RUNS = 3;
constexpr double IMAGE_SIZE_GOAL = 1.1;
constexpr double ROTATE_GOAL = 1.3;
constexpr double ROTATE_PEER_GOAL = 2.0;
// The slider moves between two angles, in degrees.
constexpr double ANGLE_A = 3.5;
constexpr double ANGLE_B = -2.0;

// The dialog's document hands itself to the dialogs as the editor page would.
class CBenchHost : public IAlgorithmDialogHost
{
public:
    COVDoc* GetCurEditingDoc() override { return m_pDoc; }
    COVHistory* GetCurHistory() override { return nullptr; }
    wxRect GetWorkArea() override { return wxRect(0, 0, 1280, 1024); }
    COVDoc* m_pDoc = nullptr;
};

// The enlargement passes 30 million pixels: the question it asks is answered Yes, as the user who asked for it would.
int AnswerYes(const std::wstring& /*szText*/, int /*nIcon*/, int /*nButtons*/, bool /*bCheck*/)
{
    return CDialogSprite::ID_YES;
}

double Median(std::vector<double> rg)
{
    std::sort(rg.begin(), rg.end());
    return rg[rg.size() / 2];
}

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

bool MakeDocument(const CHalvicImage16& photo, COVDoc& doc)
{
    return doc.AddImageLayer(&photo, L"photo", -1) == 1;
}

// The image size dialog from OK to its end with the method and size; the milliseconds, -1 on failure. The document
// holds the result afterwards.
double TimeImageSizeDialog(CSpriteHarness& h, CBenchHost& host, COVDoc& doc, int nMethod, int nWidth, int nHeight)
{
    host.m_pDoc = &doc;
    CImageSizeDlg dlg;
    if (!dlg.Create(CImageSizeDlg::LAYOUT_NAME, wxRect()))
        return -1;
    double dMs = -1;
    CModalScript script;
    script.Do("resize", [&](CSpriteHarness&, CPopupSprite&) {
        dlg.UpdateAlgorithm(nMethod);
        for (auto [nID, nValue] : {std::pair{CImageSizeDlg::IDC_WIDTH, nWidth}, {CImageSizeDlg::IDC_HEIGHT, nHeight}})
            dynamic_cast<CEditSprite*>(dlg.GetDlgItem(nID))->SetText(std::to_wstring(nValue).c_str(), false);
        const Clock::time_point t0 = Clock::now();
        dlg.OnOK();
        // The main thread waits as the window's idle loop does, leaving the processors to the resize.
        while (dlg.GetEndCode() == 0)
            if (h.DeliverPendingMessages() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        dMs = MsSince(t0);
    });
    if (h.RunModal(dlg, std::move(script)) != int(CDialogSprite::ID_OK))
        return -1;
    return dMs;
}

// The resizer alone on a document, with the dialog's record.
double TimeImageSizeAlone(COVDoc& doc, int nMethod, int nWidth, int nHeight)
{
    CImageSize resizer;
    CImageSize::_PARAM_ param;
    param.m_nNewWidth = static_cast<uint32_t>(nWidth);
    param.m_nNewHeight = static_cast<uint32_t>(nHeight);
    param.m_nMethod = nMethod;
    param.m_pDoc = &doc;
    param.m_nQuality = CImageSizeDlg::DEFAULT_QUALITY;
    param.m_nSharpen = CImageSizeDlg::DEFAULT_SHARPEN;
    resizer.m_pParam = &param;
    const Clock::time_point t0 = Clock::now();
    return resizer.DoAlgorithm() ? MsSince(t0) : -1;
}

#ifdef TREVIX_HAVE_MAGICK
// ImageMagick's resize with the cubic filter of the same coefficients.
double TimeMagickResize(const CHalvicImage16& photo, int nWidth, int nHeight)
{
    Image* pIn = ImagePeers::MagickImageOf(photo);
    if (!pIn)
        return -1;
    SetImageArtifact(pIn, "filter:b", "0.8");
    SetImageArtifact(pIn, "filter:c", "0.3");
    ExceptionInfo* pException = AcquireExceptionInfo();
    const double dMs = BenchReport::TimeMs(
        [&] {
            Image* pOut = ResizeImage(pIn, static_cast<size_t>(nWidth), static_cast<size_t>(nHeight), CubicFilter, 1.0,
                                      pException);
            benchmark::DoNotOptimize(pOut);
            if (pOut)
                DestroyImage(pOut);
        },
        RUNS);
    DestroyExceptionInfo(pException);
    DestroyImage(pIn);
    return dMs;
}
#endif

bool RunImageSize(CSpriteHarness& h, CBenchHost& host, const CHalvicImage16& photo)
{
    const struct
    {
        int nMethod;
        const char* pszFactor;
        int nWidth, nHeight;
    } rgCases[] = {
        {CImageSize::METHOD_BICUBIC, "halving", WIDTH / 2, HEIGHT / 2},
        {CImageSize::METHOD_BICUBIC, "1.5x", WIDTH * 3 / 2, HEIGHT * 3 / 2},
        {CImageSize::METHOD_ADVANCED, "halving", WIDTH / 2, HEIGHT / 2},
        {CImageSize::METHOD_ADVANCED, "1.5x", WIDTH * 3 / 2, HEIGHT * 3 / 2},
    };
    for (const auto& c : rgCases)
    {
        std::vector<double> rgDialog, rgAlone;
        for (int i = 0; i < RUNS; i++)
        {
            COVDoc dialogDoc, aloneDoc;
            if (!MakeDocument(photo, dialogDoc) || !MakeDocument(photo, aloneDoc))
                return false;
            // The two take turns at going first, so neither always meets the memory the other just gave back.
            if (i % 2)
                rgAlone.push_back(TimeImageSizeAlone(aloneDoc, c.nMethod, c.nWidth, c.nHeight));
            rgDialog.push_back(TimeImageSizeDialog(h, host, dialogDoc, c.nMethod, c.nWidth, c.nHeight));
            if (i % 2 == 0)
                rgAlone.push_back(TimeImageSizeAlone(aloneDoc, c.nMethod, c.nWidth, c.nHeight));
            // Both did the same work: the same layer, byte for byte.
            const CHalvicImage16* a = dialogDoc.GetCurImage();
            const CHalvicImage16* b = aloneDoc.GetCurImage();
            if (rgDialog.back() < 0 || rgAlone.back() < 0 || a->m_nWidth != b->m_nWidth ||
                std::memcmp(a->m_pBits, b->m_pBits, a->m_nbyteSize) != 0)
            {
                std::printf("the dialog's resize differs from the resizer alone\n");
                return false;
            }
        }
        char szLabel[120];
        std::snprintf(szLabel, sizeof(szLabel), "Image size dialog, method %d, %s, 24MP, OK to closed", c.nMethod,
                      c.pszFactor);
        const double dOurs = Median(rgDialog);
        const double dAlone = Median(rgAlone);
        BenchReport::PrintPair(szLabel, dOurs, dAlone, "resizer alone");
        BenchReport::PrintGoal("within 1.1x of the resizer alone", dOurs <= IMAGE_SIZE_GOAL * dAlone);
        double dPeer = -1;
#ifdef TREVIX_HAVE_MAGICK
        if (c.nMethod == CImageSize::METHOD_BICUBIC)
            dPeer = TimeMagickResize(photo, c.nWidth, c.nHeight);
#endif
        if (c.nMethod == CImageSize::METHOD_BICUBIC)
        {
            BenchReport::PrintPair(std::string(szLabel) + " vs imagemagick -resize cubic B 0.8 C 0.3", dOurs, dPeer,
                                   "imagemagick");
            if (dPeer > 0)
                BenchReport::PrintGoal("no slower than ImageMagick", dOurs <= dPeer);
        }
    }
    return true;
}

using CTimedRotateDlg = PreviewTiming::CTimedDialog<CFreeRotateDlg>;

bool RunRotate(CSpriteHarness& h, CBenchHost& host, const CHalvicImage16& photo)
{
    COVDoc doc;
    if (!MakeDocument(photo, doc))
        return false;
    host.m_pDoc = &doc;
    CTimedRotateDlg dlg;
    if (!dlg.Create(CFreeRotateDlg::LAYOUT_NAME, wxRect()))
        return false;
    bool bOk = true;
    std::vector<PreviewTiming::LATENCY> rgRuns;
    CModalScript script;
    script.Do("slide", [&](CSpriteHarness&, CPopupSprite&) {
        for (int i = 0; i < RUNS + 1; i++)
        {
            const PreviewTiming::LATENCY l = PreviewTiming::TimeChange(h, dlg, [&] {
                dlg.GetSlider()->SetValue(i % 2 ? ANGLE_A : ANGLE_B, /*bNotify=*/false);
                dlg.Preview();
            });
            // The first run warms the result image up.
            if (i > 0)
                rgRuns.push_back(l);
        }
        dlg.OnCancel();
    });
    h.RunModal(dlg, std::move(script));
    // The rotation alone, uncropped, on the same layer and angle as the last preview.
    CRotate::_PARAM_ param;
    param.m_dAngle = (RUNS % 2 ? ANGLE_A : ANGLE_B) * 3.1415926 / 180;
    CHalvicImage16 alone;
    const double dAlone = BenchReport::TimeMs(
        [&] {
            CRotate rotate;
            rotate.m_pSrcImage = const_cast<CHalvicImage16*>(doc.GetCurImage());
            rotate.m_pDstImage = &alone;
            rotate.m_pParam = &param;
            bOk = rotate.DoAlgorithm() && bOk;
        },
        RUNS);
    if (!bOk || alone.m_nWidth != dlg.GetResult().m_nWidth ||
        std::memcmp(alone.m_pBits, dlg.GetResult().m_pBits, alone.m_nbyteSize) != 0)
    {
        std::printf("the dialog's preview differs from the rotation alone\n");
        return false;
    }
    const double dOurs = PreviewTiming::MedianWhole(rgRuns);
    const char* pszLabel = "Free rotate dialog, 24MP, slider change to the picture shown";
    BenchReport::PrintPair(pszLabel, dOurs, dAlone, "rotation alone");
    BenchReport::PrintGoal("within 1.3x of the rotation alone", dOurs <= ROTATE_GOAL * dAlone);
    double dPeer = -1;
#ifdef TREVIX_HAVE_VIPS
    const double dAngle = RUNS % 2 ? ANGLE_A : ANGLE_B;
    auto fnVips = [&](VipsImage* pIn) -> VipsImage* {
        VipsImage* pOut = nullptr;
        return vips_similarity(pIn, &pOut, "angle", dAngle, nullptr) == 0 ? pOut : nullptr;
    };
    if (ImagePeers::VipsRun16(photo, fnVips, 0, nullptr))
        dPeer = BenchReport::TimeMs(
            [&] { benchmark::DoNotOptimize(ImagePeers::VipsRun16(photo, fnVips, 0, nullptr)); }, RUNS);
#endif
    BenchReport::PrintPair(std::string(pszLabel) + " vs vips similarity", dOurs, dPeer, "vips");
    if (dPeer > 0)
        BenchReport::PrintGoal("within 2x of libvips", dOurs <= ROTATE_PEER_GOAL * dPeer);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    InitImageCore();
    CSpriteHarness h(1280, 1024);
    if (!h.IsReady())
    {
        std::printf("the window core could not be made\n");
        return 1;
    }
    CDialogSprite::SetDialogWindow(&h);
    const DialogMessageBoxFn pfnOldBox = SetDialogMessageBox(&AnswerYes);
    CBenchHost host;
    CAlgorithmDialog::SetHost(&host);
    CAlgorithmThread worker(&h, HELPERS);
    if (!worker.Start())
    {
        std::printf("the worker could not start\n");
        return 1;
    }
    g_AThread = &worker;
    std::printf("helper threads %d\n", worker.HelperCount());
    std::unique_ptr<CHalvicImage16> pPhoto = SyntheticPhoto::Make16(WIDTH, HEIGHT, /*nSeed=*/29);
    const bool bOk = pPhoto && RunImageSize(h, host, *pPhoto) && RunRotate(h, host, *pPhoto);
    worker.WaitWhileBusy();
    worker.SetCallSprite(nullptr);
    worker.Stop();
    g_AThread = nullptr;
    CAlgorithmDialog::SetHost(nullptr);
    SetDialogMessageBox(pfnOldBox);
    CDialogSprite::SetDialogWindow(nullptr);
    return bOk ? 0 : 1;
}
