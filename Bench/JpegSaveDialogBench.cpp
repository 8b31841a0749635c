// How soon the JPEG save dialog shows a new size preview of a 12 and a 24 MP photo: the dialog on a headless window
// core runs its previews on the algorithm worker with eight helpers, the main thread delivering the worker's
// messages and composing the window as the window does. Timed from the change (a new quality, then Preview) to the
// after view and the information panel composed again, for a plain quality change and for a 300 KB target met by
// the quality search. In the same run: the optimiser alone on the same picture and record, and libjpeg-turbo's
// encode and decode at the quality the dialog used (the peer: what any preview of a JPEG must at least do). Goals:
// the dialog within 1.2x of the optimiser alone; a plain quality change under 250 ms at 12 MP.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/DialogBenchMain.h"
#include "Bench/Common/DialogBenchRig.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Dialogs/Save/JpgSaveDlg.h"
#include "Tests/Support/SpriteHarness.h"

#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int HELPERS = 8;
constexpr int RUNS = 5;
constexpr int TARGET_KB = 300;
constexpr double RATIO_GOAL = 1.2;
constexpr double PLAIN_GOAL_MS = 250.0;
// The quality moves between these two, so every change is a change.
constexpr int QUALITY_A = 88;
constexpr int QUALITY_B = 90;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The dialog with its finished runs counted.
class CTimedJpgDlg : public CJpgSaveDlg
{
public:
    void OnStepEnd(int nStep, int nOk) override
    {
        CJpgSaveDlg::OnStepEnd(nStep, nOk);
        ++m_nEnded;
        m_bLastOk = nOk != 0;
    }
    int m_nEnded = 0;
    bool m_bLastOk = false;
};

// libjpeg-turbo's encode (4:2:0, or 4:4:4 for high-quality colour) and decode of the picture at the quality.
double TimeLibjpeg(const CHalvicImage8& image, int nQuality, bool bFullChroma, size_t* pBytes)
{
    std::vector<uint8_t> rgRgb(static_cast<size_t>(image.m_nTotalPixel) * 3);
    for (uint32_t i = 0; i < image.m_nTotalPixel; i++)
    {
        rgRgb[i * 3] = image.m_pBits[i].r;
        rgRgb[i * 3 + 1] = image.m_pBits[i].g;
        rgRgb[i * 3 + 2] = image.m_pBits[i].b;
    }
    std::vector<uint8_t> rgOut(rgRgb.size());
    return BenchReport::TimeMs(
        [&] {
            jpeg_compress_struct c;
            jpeg_error_mgr err;
            c.err = jpeg_std_error(&err);
            jpeg_create_compress(&c);
            unsigned char* pMem = nullptr;
            unsigned long nMem = 0;
            jpeg_mem_dest(&c, &pMem, &nMem);
            c.image_width = image.m_nWidth;
            c.image_height = image.m_nHeight;
            c.input_components = 3;
            c.in_color_space = JCS_RGB;
            jpeg_set_defaults(&c);
            jpeg_set_quality(&c, nQuality, TRUE);
            if (bFullChroma)
                c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
            jpeg_start_compress(&c, TRUE);
            while (c.next_scanline < c.image_height)
            {
                JSAMPROW row = &rgRgb[static_cast<size_t>(c.next_scanline) * image.m_nWidth * 3];
                jpeg_write_scanlines(&c, &row, 1);
            }
            jpeg_finish_compress(&c);
            jpeg_destroy_compress(&c);
            *pBytes = nMem;
            jpeg_decompress_struct d;
            d.err = jpeg_std_error(&err);
            jpeg_create_decompress(&d);
            jpeg_mem_src(&d, pMem, nMem);
            jpeg_read_header(&d, TRUE);
            jpeg_start_decompress(&d);
            while (d.output_scanline < d.output_height)
            {
                JSAMPROW row = &rgOut[static_cast<size_t>(d.output_scanline) * d.output_width * 3];
                jpeg_read_scanlines(&d, &row, 1);
            }
            jpeg_finish_decompress(&d);
            jpeg_destroy_decompress(&d);
            std::free(pMem);
            benchmark::DoNotOptimize(rgOut.data());
        },
        3);
}

// One change of the quality through to the after view and the panel composed again; the milliseconds.
double TimeChange(CSpriteHarness& h, CTimedJpgDlg& dlg, int nQuality)
{
    auto* pSlider = dynamic_cast<CSliderSprite*>(dlg.GetDlgItem(CJpgSaveDlg::IDC_QUALITY));
    const int nTarget = dlg.m_nEnded + 1;
    const Clock::time_point t0 = Clock::now();
    pSlider->SetValue(nQuality, false);
    dlg.Preview();
    while (dlg.m_nEnded < nTarget)
        if (h.DeliverPendingMessages() == 0)
            std::this_thread::yield();
    std::unique_ptr<CHalvicImage8> pFrame = h.RenderFrame();
    benchmark::DoNotOptimize(pFrame.get());
    return MsSince(t0);
}

double Median(std::vector<double> rg)
{
    std::sort(rg.begin(), rg.end());
    return rg[rg.size() / 2];
}

// The two cases on one photo; false when a run failed.
bool RunPhoto(CSpriteHarness& h, int nWidth, int nHeight)
{
    const int nMp = nWidth * nHeight / 1000000;
    std::unique_ptr<CHalvicImage16> pPhoto = SyntheticPhoto::Make16(nWidth, nHeight, /*nSeed=*/23);
    COVDoc doc;
    if (!pPhoto || doc.AddImageLayer(pPhoto.get(), L"photo", -1) != 1)
        return false;
    pPhoto.reset();
    CTimedJpgDlg dlg;
    dlg.SetPage(&doc, nullptr);
    if (!dlg.Create(L"IDD_DLG_JPG", wxRect()))
        return false;
    bool bOk = true;
    CModalScript script;
    script.Do("time", [&](CSpriteHarness&, CPopupSprite&) {
        while (dlg.m_nEnded < 1)
            if (h.DeliverPendingMessages() == 0)
                std::this_thread::yield();
        for (bool bTarget : {false, true})
        {
            if (bTarget)
            {
                dlg.m_nTargetSize = TARGET_KB;
                dlg.UpdateData(false);
                dlg.OnMenuCommand(CJpgSaveDlg::LIST_POLICY * CJpgSaveDlg::LIST_SPAN + 2);
                while (dlg.m_nEnded < 2 + RUNS)
                    if (h.DeliverPendingMessages() == 0)
                        std::this_thread::yield();
            }
            std::vector<double> rgMs;
            for (int i = 0; i < RUNS; i++)
                rgMs.push_back(TimeChange(h, dlg, i % 2 ? QUALITY_A : QUALITY_B));
            if (!dlg.m_bLastOk || dlg.GetResultSize() == 0 ||
                (bTarget && dlg.GetResultSize() > static_cast<uint32_t>(TARGET_KB) * 1024))
            {
                std::printf("the dialog's preview failed or missed the target\n");
                bOk = false;
                break;
            }
            // The optimiser alone on the same picture and record.
            JPEG_OPTIMIZE_PARAM param = dlg.GetParam();
            CHalvicImage8 dst;
            param.pDst = &dst;
            CJpegOptimize optimize;
            uint32_t nAloneBytes = 0;
            const double dAlone = BenchReport::TimeMs(
                [&] {
                    optimize.m_pParam = &param;
                    optimize.DoAlgorithm();
                    nAloneBytes = optimize.GetTrialSize();
                },
                3);
            if (nAloneBytes != dlg.GetResultSize())
            {
                std::printf("the optimiser alone made %u bytes, the dialog %u\n", nAloneBytes, dlg.GetResultSize());
                bOk = false;
                break;
            }
            const int nQuality = dlg.GetResultQuality() ? dlg.GetResultQuality() : dlg.GetParam().nQuality;
            size_t nPeerBytes = 0;
            const double dPeer = TimeLibjpeg(dlg.GetBefore(), nQuality, dlg.GetParam().bHighQualityColor != 0,
                                             &nPeerBytes);
            const double dOurs = Median(rgMs);
            char szLabel[160];
            std::snprintf(szLabel, sizeof(szLabel), "JPEG dialog preview, %s, %dMP, quality %d, %u KB",
                          bTarget ? "300 KB target" : "plain quality", nMp, nQuality,
                          (dlg.GetResultSize() + 512) / 1024);
            BenchReport::PrintPair(szLabel, dOurs, dAlone, "optimiser alone");
            BenchReport::PrintPair(std::string(szLabel) + " vs libjpeg-turbo", dOurs, dPeer,
                                   "libjpeg-turbo encode+decode");
            std::printf("    libjpeg-turbo at quality %d: %zu KB\n", nQuality, (nPeerBytes + 512) / 1024);
            BenchReport::PrintGoal("within 1.2x of the optimiser alone", dOurs <= RATIO_GOAL * dAlone);
            if (!bTarget && nMp == 12)
                BenchReport::PrintGoal("plain quality change under 250 ms at 12 MP", dOurs < PLAIN_GOAL_MS);
        }
        dlg.OnCancel();
    });
    h.RunModal(dlg, std::move(script));
    return bOk;
}
} // namespace

int main(int argc, char** argv)
{
    return DialogBenchMain::Run(argc, argv, {HELPERS}, [](CDialogBenchRig& rig) {
        CSpriteHarness& h = rig.Window();
        return RunPhoto(h, 4000, 3000) && RunPhoto(h, 6000, 4000);
    });
}
