// The stereo merge dialog on a 24 MP pair, on the tests' headless window core, in one run: the second view is the
// shared 24 MP photo moved by a known offset, both written as JPEG files that the dialog loads as the album hands them.
//   - a click in the preview: from the press on a point of the anaglyph to the realigned preview drawn (the block
//     matched over its search window, both common areas shrunk to the preview, the dialog composed), against OpenCV
//     matchTemplate (TM_SQDIFF) of the same block over the same window plus resize (INTER_AREA) of both common areas
//     to the preview's size; the peers get their inputs converted before the clock starts.
//   - OK: from the press to the MPO written (the file dialog answers at once), against two cjpeg runs at quality 92
//     on the two common areas (from PPM files written before the clock starts).
// Goals: the click under 250 ms and no slower than the OpenCV pair; the save within 1.1 times the two encodes.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticJpeg.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Src/Dialogs/Album/Merge3DDlg.h"
#include "Tests/Support/SpriteHarness.h"

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
// The second view at (x + DX, y + DY) shows the first at (x, y); inside the search radius (4000 / 16 = 250).
constexpr int DX = 29;
constexpr int DY = -13;
constexpr int REPEATS = 3;
constexpr double CLICK_GOAL_MS = 250;
constexpr double SAVE_GOAL = 1.1;
constexpr const char* CJPEG = "/usr/bin/cjpeg";

// The area of the image as a binary PPM file.
bool WritePpm(const CHalvicImage8& image, const CRectI& rc, const std::string& szPath)
{
    FILE* pFile = std::fopen(szPath.c_str(), "wb");
    if (!pFile)
        return false;
    std::fprintf(pFile, "P6\n%d %d\n255\n", rc.width, rc.height);
    std::vector<uint8_t> rgRow(size_t(rc.width) * 3);
    bool bOk = true;
    for (int y = 0; y < rc.height && bOk; ++y)
    {
        const CPixel8* p = image.GetBuffer(rc.x, rc.y + y);
        for (int x = 0; x < rc.width; ++x)
        {
            rgRow[size_t(x) * 3] = p[x].r;
            rgRow[size_t(x) * 3 + 1] = p[x].g;
            rgRow[size_t(x) * 3 + 2] = p[x].b;
        }
        bOk = std::fwrite(rgRow.data(), 1, rgRow.size(), pFile) == rgRow.size();
    }
    return std::fclose(pFile) == 0 && bOk;
}

// The two views as JPEG files: the shared photo as it is, and moved by (DX, DY) with its edges repeated.
bool WritePair(const std::string& szLeft, const std::string& szRight)
{
    const CSyntheticJpeg& photo = CSyntheticJpeg::Get24MP();
    CHalvicImage8 first, second;
    if (!CImageCodec::DecodeJpegMem(photo.Bytes().data(), unsigned(photo.Bytes().size()), &first) ||
        !second.Create(first.m_nWidth, first.m_nHeight))
        return false;
    for (int y = 0; y < int(first.m_nHeight); ++y)
        for (int x = 0; x < int(first.m_nWidth); ++x)
            second.PutPixel(x, y, first.GetPixelSafe(x - DX, y - DY));
    return CImageCodec::WriteJpegBytes(std::wstring(szLeft.begin(), szLeft.end()).c_str(), photo.Bytes().data(),
                                       photo.Bytes().size()) &&
           CImageCodec().SaveJpegFile(std::wstring(szRight.begin(), szRight.end()).c_str(), &second, 95, 72);
}

#ifdef TREVIX_HAVE_OPENCV
// matchTemplate of the block over the search window the dialog's alignment takes, and both common areas shrunk to
// the display's size; the inputs made before the clock starts.
double OpenCvClickMs(const CStereoMerge& merge, const wxRect& rcDisplay)
{
    const CHalvicImage8& ref = *merge.Reference();
    const CHalvicImage8& second = *merge.SecondView();
    const int W = int(ref.m_nWidth), H = int(ref.m_nHeight);
    const int s = std::min(W, H) / CStereoMerge::SEARCH_RADIUS_DIVISOR;
    const CRectI& rc = merge.Block();
    const int x0 = std::max(rc.x - s, 0), x1 = std::min(rc.x + s - 2, W - rc.width - 1);
    const int y0 = std::max(rc.y - s, 0), y1 = std::min(rc.y + s - 2, H - rc.height - 1);
    const cv::Mat refBgra(H, W, CV_8UC4, ref.m_pBits), secondBgra(H, W, CV_8UC4, second.m_pBits);
    cv::Mat block, window, result, small1, small2;
    cv::cvtColor(refBgra(cv::Rect(rc.x, rc.y, rc.width, rc.height)), block, cv::COLOR_BGRA2BGR);
    cv::cvtColor(secondBgra(cv::Rect(x0, y0, x1 - x0 + rc.width, y1 - y0 + rc.height)), window, cv::COLOR_BGRA2BGR);
    CRectI rcRef, rcSecond;
    merge.GetOverlap(&rcRef, &rcSecond);
    const cv::Size size(rcDisplay.width, rcDisplay.height);
    return BenchReport::TimeMs(
        [&] {
            cv::matchTemplate(window, block, result, cv::TM_SQDIFF);
            cv::resize(refBgra(cv::Rect(rcRef.x, rcRef.y, rcRef.width, rcRef.height)), small1, size, 0, 0,
                       cv::INTER_AREA);
            cv::resize(secondBgra(cv::Rect(rcSecond.x, rcSecond.y, rcSecond.width, rcSecond.height)), small2, size,
                       0, 0, cv::INTER_AREA);
        },
        REPEATS);
}
#endif

int Run()
{
    CSpriteHarness h(1280, 1024);
    if (!h.IsReady())
    {
        std::printf("the window core could not be made\n");
        return 1;
    }
    CDialogSprite::SetDialogWindow(&h);
    const std::string szBase = "/tmp/trevix-stereo-dialog-bench-" + std::to_string(getpid());
    const std::string szLeft = szBase + "-l.jpg", szRight = szBase + "-r.jpg", szMpo = szBase + ".mpo";
    int nResult = 1;
    if (WritePair(szLeft, szRight))
    {
        C3DMergeDlg dlg;
        if (dlg.Create(C3DMergeDlg::LAYOUT_NAME, wxRect()) &&
            dlg.AddImage(std::wstring(szLeft.begin(), szLeft.end()), std::wstring(szRight.begin(), szRight.end())) &&
            dlg.OnInitDialog())
        {
            CStereoMerge& merge = dlg.GetMerge();
            const CHalvicImage8& ref = *merge.Reference();
            std::printf("pair %ux%u, offset found (%d, %d) of (%d, %d), block %dx%d, load average %.1f\n",
                        ref.m_nWidth, ref.m_nHeight, merge.OffsetX(), merge.OffsetY(), DX, DY, merge.Block().width,
                        merge.Block().height, BenchReport::LoadAverage());

            // --- A click in the preview, alternating between two points so that every click realigns.
            const wxRect d = dlg.GetDisplayRect();
            const wxPoint rgPoints[2] = {wxPoint(d.x + d.width * 3 / 10, d.y + d.height * 2 / 5),
                                         wxPoint(d.x + d.width * 7 / 10, d.y + d.height * 3 / 5)};
            int nClick = 0;
            bool bDrawn = true;
            const double dClickMs = BenchReport::TimeMs(
                [&] {
                    wxMouseEvent evt(wxEVT_LEFT_DOWN);
                    dlg.OnLButtonDown(rgPoints[nClick++ % 2], evt);
                    bDrawn = CSpriteHarness::RenderNow(dlg) != nullptr && bDrawn;
                },
                REPEATS);
            const bool bAligned = merge.OffsetX() == DX && merge.OffsetY() == DY;
            std::printf("after the clicks: offset (%d, %d), preview %dx%d\n", merge.OffsetX(), merge.OffsetY(),
                        d.width, d.height);
#ifdef TREVIX_HAVE_OPENCV
            const double dPeerClickMs = OpenCvClickMs(merge, d);
#else
            const double dPeerClickMs = -1;
#endif
            BenchReport::PrintPair("stereo dialog click 24MP vs matchTemplate + resize", dClickMs, dPeerClickMs,
                                   "OpenCV");
            BenchReport::PrintGoal("the click under 250 ms and no slower than OpenCV",
                                   bDrawn && bAligned && dClickMs < CLICK_GOAL_MS && dPeerClickMs > 0 &&
                                       dClickMs <= dPeerClickMs);

            // --- OK: the file dialog answers at once, the MPO is written.
            const std::wstring szWideMpo(szMpo.begin(), szMpo.end());
            const DialogFileChooserFn pfnOld =
                SetDialogFileChooser([&szWideMpo](const FILE_CHOOSER_REQUEST&, std::wstring& szPath) {
                    szPath = szWideMpo;
                    return true;
                });
            const double dSaveMs = BenchReport::TimeMs([&] { dlg.OnOK(); }, REPEATS);
            SetDialogFileChooser(pfnOld);
            const bool bSaved = access(szMpo.c_str(), F_OK) == 0;
            CRectI rcRef, rcSecond;
            merge.GetOverlap(&rcRef, &rcSecond);
            const std::string szPpm1 = szBase + "-1.ppm", szPpm2 = szBase + "-2.ppm";
            double dPeerSaveMs = -1;
            if (access(CJPEG, X_OK) == 0 && WritePpm(ref, rcRef, szPpm1) &&
                WritePpm(*merge.SecondView(), rcSecond, szPpm2))
            {
                bool bPeer = true;
                const double dMs = BenchReport::TimeMs(
                    [&] {
                        bPeer = BenchProcess::Run(CJPEG, {"cjpeg", "-quality", "92", "-outfile", szBase + "-1.jpg",
                                                          szPpm1}) &&
                                BenchProcess::Run(CJPEG, {"cjpeg", "-quality", "92", "-outfile", szBase + "-2.jpg",
                                                          szPpm2}) &&
                                bPeer;
                    },
                    REPEATS);
                dPeerSaveMs = bPeer ? dMs : -1;
            }
            std::printf("common area %dx%d\n", rcRef.width, rcRef.height);
            BenchReport::PrintPair("stereo dialog OK to MPO written 2x24MP vs two cjpeg", dSaveMs, dPeerSaveMs,
                                   "cjpeg q92");
            BenchReport::PrintGoal("the save within 1.1x of the two encodes",
                                   bSaved && dPeerSaveMs > 0 && dSaveMs <= SAVE_GOAL * dPeerSaveMs);
            for (const std::string& sz : {szMpo, szPpm1, szPpm2, szBase + "-1.jpg", szBase + "-2.jpg"})
                std::remove(sz.c_str());
            nResult = bSaved && bDrawn ? 0 : 1;
        }
        else
            std::printf("the dialog did not open on the pair\n");
        dlg.Free(true);
    }
    else
        std::printf("the pair could not be written\n");
    std::remove(szLeft.c_str());
    std::remove(szRight.c_str());
    CDialogSprite::SetDialogWindow(nullptr);
    return nResult;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
