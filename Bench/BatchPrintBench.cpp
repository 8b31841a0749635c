// Printing a batch of photos to a PDF file with the real program, as the batch print road walks it: 20 generated
// 12 MP photos (4000 x 3000) in the album, all selected, the print tool, GTK's page setup answered with A4, "4 x 6"
// with two copies of every photo, arranged (40 copies, two to a page: 20 pages), OK, and GTK's print dialog answered
// with "Print to File" and a path. Timed by the program's own log stamps: the preparation (OK to the end of the
// preparing job) and the print job (the print dialog confirmed to the PDF file written and closed); the time the
// user spends in the print dialog is not the program's. Beside it ImageMagick lays out the same 40 prepared copies
// (the program's own preparation run in this process, one 1200 x 1800 copy per photo, read from PPM files so that
// reading costs little) at 300 pixels per inch, turned and centred two to an A4 page, into a 20-page PDF file (its
// PDF/A writer: Debian's policy forbids the plain PDF coder), one page a command, joined by pdfunite. Goals: under
// 10 s on 8 cores and no slower than ImageMagick. Needs an X display (xvfb-run), pdfinfo and pdfunite; without a
// display nothing is measured.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Bench/Road/RoadBenchMain.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Settings/GlobalData.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Trevix/Gui/AlbumRoad.h"
#include "Tests/Trevix/Gui/BatchPrintRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
namespace fs = std::filesystem;

constexpr int PHOTOS = 20;
constexpr uint32_t PHOTO_W = 4000;
constexpr uint32_t PHOTO_H = 3000;
constexpr int COPIES_EACH = 2;
constexpr int PAGES = PHOTOS * COPIES_EACH / 2;
constexpr double GOAL_MS = 10000.0;
// A4 at 300 pixels per inch; a 4 x 6 inch copy lies crosswise, centred in each half (877 pixels off the middle).
const char* const PEER_PAGE = "2480x3508";
constexpr int PEER_HALF_OFFSET = 877;
const char* const PREPARED_LINE = "Batch print prepared: ok 1";
const char* const JOB_START_LINE = "Print job started: ";
const char* const JOB_END_LINE = "Print job ended: ";

double Milliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string PhotoPath(const std::string& szFolder, int i)
{
    return szFolder + "/photo" + std::to_string(100 + i) + ".jpg";
}

// Smooth ramps that differ from photo to photo.
bool WritePhotos(const std::string& szFolder)
{
    fs::create_directories(szFolder);
    CHalvicImage8 img;
    if (!img.Create(PHOTO_W, PHOTO_H))
        return false;
    for (int i = 0; i < PHOTOS; ++i)
    {
        for (uint32_t y = 0; y < PHOTO_H; ++y)
            for (uint32_t x = 0; x < PHOTO_W; ++x)
                img.m_pBits[size_t(y) * PHOTO_W + x] =
                    CPixel8(uint8_t(x * 255 / PHOTO_W), uint8_t(y * 255 / PHOTO_H), uint8_t(i * 12), 255);
        if (!CImageCodec().SaveJpegFile(wxString::FromUTF8(PhotoPath(szFolder, i)).wc_str(), &img, 90, 72))
            return false;
    }
    return true;
}

struct PROGRAM_TIMES
{
    double dPrepareMs = -1; // OK to the preparation's end
    double dJobMs = -1;     // the print dialog confirmed to the PDF closed
    double dWallMs = -1;    // OK to the PDF closed, the print dialog's answering included
};

PROGRAM_TIMES TimeProgram(const CShellFolders& folders, const std::string& szPhotos)
{
    PROGRAM_TIMES times;
    AlbumRoad::PLACES album;
    BatchPrintRoad::PLACES places;
    {
        const CScopedEnv home("HOME", folders.File("home"));
        if (!AlbumRoad::Measure(&album, [&](COrvaneDlg& window, CSAlbumPage& page) {
                BatchPrintRoad::Measure(window, page, album.ptEmptyList, &places);
            }))
        {
            std::printf("BatchPrint: the album's or the dialog's controls were not found\n");
            return times;
        }
    }
    const CRoadLog log(folders.File("program.log"));
    CProgramRun run;
    if (!run.Start(folders, {}, RoadEnv(folders, log)) || !run.WaitForOutput(FIRST_FRAME_LINE) ||
        !log.WaitFor("Album list: " + szPhotos + "/, "))
    {
        std::printf("BatchPrint: the program did not show the album\n%s\n", run.Errors().c_str());
        return times;
    }
    BatchPrintRoad::Still();
    const std::string szOpened = BatchPrintRoad::OpenDialog(run, log, places, nullptr);
    const std::string szArranged = BatchPrintRoad::ArrangeFourBySix(log, places, COPIES_EACH);
    const std::string szExpected =
        std::to_string(PHOTOS * COPIES_EACH) + " copies, " + std::to_string(PAGES) + " pages";
    if (!szOpened.empty() || szArranged != szExpected)
    {
        std::printf("BatchPrint: the dialog did not arrange the copies (%s; %s)\n", szOpened.c_str(),
                    szArranged.c_str());
        return times;
    }
    const std::string szPdf = folders.File("home") + "/batch.pdf";
    const size_t nMark = log.Mark();
    const size_t nWindows = RoadWindows(run.Pid()).size();
    std::string szEnd;
    if (!RoadInput::Click(places.ptOk) || !log.WaitFor(BatchPrintRoad::PREPARING_LINE, nullptr, nMark) ||
        !RoadAnswerPrintDialog(run.Pid(), nWindows, szPdf, nullptr) ||
        !log.WaitFor(JOB_END_LINE, &szEnd, nMark, 600000) || RoadPdfInfo(szPdf).nPages != PAGES)
    {
        std::printf("BatchPrint: the job did not print (%s)\n%s\n", szEnd.c_str(), run.Errors().c_str());
        return times;
    }
    const long long nOk = log.LastStamp(BatchPrintRoad::PREPARING_LINE);
    const long long nPrepared = log.LastStamp(PREPARED_LINE);
    const long long nStart = log.LastStamp(JOB_START_LINE);
    const long long nEnd = log.LastStamp(JOB_END_LINE);
    if (nOk >= 0 && nPrepared >= nOk && nStart >= nPrepared && nEnd >= nStart)
    {
        times.dPrepareMs = double(nPrepared - nOk);
        times.dJobMs = double(nEnd - nStart);
        times.dWallMs = double(nEnd - nOk);
    }
    BatchPrintRoad::Still();
    run.RequestClose(run.FindWindow());
    run.Wait();
    return times;
}

// The copies the program prints, prepared in this process as the dialog prepares them, each written as a PPM
// turned as it lies on the page; false when one could not be made.
bool PrepareCopies(const std::string& szPhotos, const std::string& szFolder, std::vector<std::string>* pPpms)
{
    fs::create_directories(szFolder);
    for (int i = 0; i < PHOTOS; ++i)
    {
        const std::string szCopy = szFolder + "/copy" + std::to_string(i);
        CHalvicImage8 onPage;
        if (!BatchPrintRoad::PreparedFourBySix(PhotoPath(szPhotos, i), szCopy + "-prepared.png", &onPage) ||
            !onPage.SaveToFile(wxString::FromUTF8(szCopy + ".png").wc_str(), false) ||
            std::system(("/usr/bin/convert '" + szCopy + ".png' '" + szCopy + ".ppm' 2>/dev/null").c_str()) != 0)
            return false;
        pPpms->push_back(szCopy + ".ppm");
    }
    return true;
}

// ImageMagick laying the copies out, two to an A4 page, into one PDF file; milliseconds, negative when it failed.
// One convert a page, the pages joined by poppler's pdfunite: the system's ImageMagick policy caps its pixel cache
// (256 MiB in memory, 1 GiB on disk), which twenty A4 pages at 300 ppi in one command exceed, so that run fails.
double TimeImageMagick(const std::vector<std::string>& rgPpms, const std::string& szPdf)
{
    std::vector<std::string> rgCommands;
    std::string szUnite = "/usr/bin/pdfunite";
    for (int nPage = 0; nPage < PAGES; ++nPage)
    {
        std::string szCommand = std::string("/usr/bin/convert -size ") + PEER_PAGE + " xc:white -gravity center";
        for (int nHalf = 0; nHalf < 2; ++nHalf)
        {
            const std::string& szCopy = rgPpms[size_t((nPage * 2 + nHalf) / COPIES_EACH)];
            szCommand += " '" + szCopy + "' -geometry +0" + (nHalf == 0 ? "-" : "+") +
                         std::to_string(PEER_HALF_OFFSET) + " -composite";
        }
        const std::string szPage = szPdf + "." + std::to_string(nPage) + ".pdf";
        rgCommands.push_back(szCommand + " -units PixelsPerInch -density 300 -compress Zip 'PDFA:" + szPage +
                             "' 2>/dev/null");
        szUnite += " '" + szPage + "'";
    }
    rgCommands.push_back(szUnite + " '" + szPdf + "' 2>/dev/null");
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& szCommand : rgCommands)
        if (std::system(szCommand.c_str()) != 0)
            return -1;
    if (RoadPdfInfo(szPdf).nPages != PAGES)
        return -1;
    return Milliseconds(start);
}
} // namespace

int main(int argc, char** argv)
{
    return RunRoadBenchmark(argc, argv, "BatchPrint", [] {
        CShellFolders folders;
        const std::string szPhotos = folders.File("home/Photos");
        std::printf("BatchPrint: writing %d photos of %u x %u\n", PHOTOS, PHOTO_W, PHOTO_H);
        if (!WritePhotos(szPhotos) || !g_Data.Init(folders.Paths(), /*bSweepTemp=*/false))
        {
            std::printf("BatchPrint: the photos could not be written\n");
            return 1;
        }
        wcscpy(g_Data.m_szLastAlbum, wxString::FromUTF8(szPhotos + "/").wc_str());
        g_Data.m_rgSearchPaths.clear();
        if (!g_Data.SaveConfig())
        {
            std::printf("BatchPrint: the settings could not be written\n");
            return 1;
        }
        const PROGRAM_TIMES ours = TimeProgram(folders, szPhotos);
        std::vector<std::string> rgPpms;
        const bool bPeer = PrepareCopies(szPhotos, folders.File("peer"), &rgPpms);
        const double dPeer = bPeer ? TimeImageMagick(rgPpms, folders.File("peer/peer.pdf")) : -1;
        if (ours.dPrepareMs < 0)
            return 1;
        const double dOurs = ours.dPrepareMs + ours.dJobMs;
        std::printf("BatchPrint: 20 photos of 12 MP, two 4 x 6 copies each on A4 (%d pages), %u threads  ours %.1f ms "
                    "(preparation %.1f ms, print job %.1f ms; OK to PDF closed with the print dialog answered %.1f ms)  "
                    "goal %.0f ms  %s\n",
                    PAGES, std::thread::hardware_concurrency(), dOurs, ours.dPrepareMs, ours.dJobMs, ours.dWallMs,
                    GOAL_MS, dOurs < GOAL_MS ? "met" : "NOT met");
        if (dPeer >= 0)
            std::printf("  ImageMagick laying out the 40 prepared copies into the %d-page A4 PDF  %.1f ms  ratio %.2f  %s\n",
                        PAGES, dPeer, dOurs / dPeer, dOurs <= dPeer ? "met" : "NOT met");
        else
            std::printf("  ImageMagick: peer missing\n");
        return 0;
    });
}
