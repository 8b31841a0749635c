// Printing one photo to a PDF file with the real program: a generated 24 MP photo (6000 x 4000) opened with -o, the
// editor's print item, GTK's page setup answered with A4, the dialog's OK at the largest size (8.26 x 5.5 inches),
// GTK's print dialog answered with "Print to File" and a path, as the print road walks it. Timed from the job's start
// (the print dialog confirmed) to its end (the PDF file written and closed), by the program's own log stamps; the
// best of a few prints in one run of the program. Beside it ImageMagick writes the same photo, resized to the same
// size at 300 pixels per inch and centred on an A4 page, as a PDF file (its PDF/A writer: Debian's policy forbids the
// plain PDF coder), from a PPM of the photo so that reading it costs little. Goals: under 2 s and within 1.5 times
// ImageMagick. Needs an X display (xvfb-run) and pdfinfo; without a display nothing is measured.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Bench/Road/RoadBenchMain.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/PrintRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
constexpr uint32_t PHOTO_W = 6000;
constexpr uint32_t PHOTO_H = 4000;
constexpr int PRINTS = 3;
constexpr double GOAL_MS = 2000.0;
constexpr double GOAL_RATIO = 1.5;
// A4 at 300 pixels per inch, and the photo at the dialog's largest size (8.26 inches wide) there.
const char* const PEER_PAGE = "2480x3508";
const char* const PEER_PHOTO = "2478x1652";

double Milliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The best of PRINTS prints through the program, in milliseconds; negative when a print failed.
double TimeProgram(const CShellFolders& folders, const std::string& szPhoto)
{
    PrintRoad::PLACES places;
    if (!PrintRoad::ReadPlaces(szPhoto, &places))
    {
        std::printf("PrintPdf: the print item or the dialog's controls were not found\n");
        return -1;
    }
    const CRoadLog log(folders.File("program.log"));
    CProgramRun run;
    if (!run.Start(folders, {"-o", szPhoto}, RoadEnv(folders, log)) || !log.WaitFor("Editor page opened: 1 layers") ||
        !run.WaitForOutput(FIRST_FRAME_LINE))
    {
        std::printf("PrintPdf: the program did not open the photo\n%s\n", run.Errors().c_str());
        return -1;
    }
    double dBest = -1;
    for (int i = 0; i < PRINTS; i++)
    {
        const std::string szPdf = folders.File("home") + "/print" + std::to_string(i) + ".pdf";
        const std::string szOpened = PrintRoad::OpenDialog(run, log, places, ROAD_PAPER_A4, nullptr);
        const std::string szEnd = PrintRoad::PrintTo(run, log, places, szPdf, nullptr);
        const long long nStart = log.LastStamp(PrintRoad::JOB_START_LINE);
        const long long nEnd = log.LastStamp(PrintRoad::JOB_END_LINE);
        if (szEnd != "printed 1 pages" || nStart < 0 || nEnd < nStart || RoadPdfInfo(szPdf).nPages != 1)
        {
            std::printf("PrintPdf: print %d failed (dialog: %s; job: %s)\n", i + 1, szOpened.c_str(), szEnd.c_str());
            return -1;
        }
        const double dMs = double(nEnd - nStart);
        dBest = dBest < 0 ? dMs : std::min(dBest, dMs);
        RoadWaitForStillScreen(RoadWindowRect(run.FindWindow()));
    }
    RoadQuit(run);
    return dBest;
}

// The best of PRINTS runs of ImageMagick, in milliseconds; negative when it failed or is missing.
double TimeImageMagick(const std::string& szPpm, const std::string& szPdf)
{
    const std::string szCommand = "/usr/bin/convert '" + szPpm + "' -resize " + PEER_PHOTO +
                                  "! -background white -gravity center -extent " + PEER_PAGE +
                                  " -units PixelsPerInch -density 300 -compress Zip 'PDFA:" + szPdf + "' 2>/dev/null";
    double dBest = -1;
    for (int i = 0; i < PRINTS; i++)
    {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(szCommand.c_str()) != 0 || RoadPdfInfo(szPdf).nPages != 1)
            return -1;
        const double dMs = Milliseconds(start);
        dBest = dBest < 0 ? dMs : std::min(dBest, dMs);
    }
    return dBest;
}
} // namespace

int main(int argc, char** argv)
{
    return RunRoadBenchmark(argc, argv, "PrintPdf", [] {
        CShellFolders folders;
        const std::string szPhoto = folders.File("photo.png");
        const std::string szPpm = folders.File("photo.ppm");
        const auto pPhoto = TestImages::Ramp16(PHOTO_W, PHOTO_H);
        if (!RoadWritePhoto(*pPhoto, szPhoto) ||
            std::system(("/usr/bin/convert '" + szPhoto + "' '" + szPpm + "' 2>/dev/null").c_str()) != 0)
        {
            std::printf("PrintPdf: the photo could not be written\n");
            return 1;
        }
        const double dOurs = TimeProgram(folders, szPhoto);
        const double dPeer = TimeImageMagick(szPpm, folders.File("peer.pdf"));
        if (dOurs < 0)
            return 1;
        std::printf("PrintPdf: 24 MP photo on A4 at 8.26 x 5.5 in, job start to PDF closed (best of %d)  "
                    "ours %.1f ms  goal %.0f ms  %s\n",
                    PRINTS, dOurs, GOAL_MS, dOurs < GOAL_MS ? "met" : "NOT met");
        if (dPeer >= 0)
            std::printf("  ImageMagick resize + A4 PDF page at 300 ppi  %.1f ms  ratio %.2f  goal %.1fx  %s\n", dPeer,
                        dOurs / dPeer, GOAL_RATIO, dOurs <= GOAL_RATIO * dPeer ? "met" : "NOT met");
        else
            std::printf("  ImageMagick: peer missing\n");
        return 0;
    });
}
