// The main road at 24 MP with the real program: a synthetic 6000 x 4000 composite opened with -o, the in/out page
// opened from the masking menu, the outside smart stroke round the object and the inside one through it, Space, and
// the object saved as a PNG from the after-extraction dialog, walked through the X server as the road test walks it.
// Each step's time as the user meets it (the program's log stamps against this process's clock) is printed beside
// the engine's own time for that step in the same run on the same photo: the segmentation and the stroke growers on
// the helper pool here, the measuring tool's in/out matting of the trimap the program logged, our PNG writer alone
// and libvips pngsave at compression 6. Goals: the page open and first stroke ready within 1 s together, each
// stroke's growth under 0.5 s, the run within 1.3 times the measuring tool, the save within vips pngsave. Needs an X
// display (xvfb-run); without one nothing is measured.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/PeerSession.h"
#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/Strokes/ImageSegment.h"
#include "Src/Algorithm/Matting/Strokes/StrokeGrowRun.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Trevix/Gui/MainRoadPlaces.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"
// Last: ImageMagick's headers, which it may bring, define macros that clash with the kit image's members.
#include "Bench/Common/ImagePeers.h"

namespace
{
constexpr uint32_t PHOTO_W = 6000;
constexpr uint32_t PHOTO_H = 4000;
constexpr uint32_t SEED = 11;
constexpr double GOAL_OPEN_AND_FIRST_STROKE_MS = 1000.0;
constexpr double GOAL_GROW_MS = 500.0;
constexpr double GOAL_RUN_RATIO = 1.3;
// The stroke plane's labels, as the stroke tool paints them.
constexpr uint8_t STROKE_DROP = 1;
constexpr uint8_t STROKE_KEEP = 3;

class CBenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

// What the program's road took and what it left: the step times, the logged trimap and the saved object.
struct PROGRAM_ROAD
{
    MainRoad::ROAD_TIMES times;
    double dSave = -1;
    std::string szTrimap;
    std::string szObject;
};

// Walks the road through the program; false (with the reason printed) when a step failed.
bool WalkProgram(const CShellFolders& folders, const std::string& szPhoto, const CChannel16& alpha, PROGRAM_ROAD* pOut)
{
    MainRoad::STROKE_PLACES places;
    {
        CRoadTwin twin;
        if (!MainRoad::ReadStrokePlaces(twin, szPhoto, &places))
        {
            std::printf("MainRoad: the in/out page's controls were not found on the twin\n");
            return false;
        }
    }
    const CRoadLog log(folders.File("program.log"));
    CRoadShots shots("MainRoadBench");
    CProgramRun run;
    if (!run.Start(folders, {"-o", szPhoto}, RoadEnv(folders, log)) || !log.WaitFor("Editor page opened: 1 layers") ||
        !run.WaitForOutput(FIRST_FRAME_LINE))
    {
        std::printf("MainRoad: the program did not open the photo\n%s\n", run.Errors().c_str());
        return false;
    }
    std::string szRun, szFailed;
    pOut->szObject = folders.File("object.png");
    const bool bOk =
        MainRoad::WalkToExtraction(log, places, alpha, shots, &szRun, &pOut->times, &szFailed) &&
        RoadSaveObject(run.Pid(), log, places.matting, pOut->szObject, shots, &szFailed, &pOut->dSave);
    if (!bOk)
        std::printf("MainRoad: %s\n%s\n", szFailed.c_str(), run.Errors().c_str());
    const std::string szTrimapAt = "trimap ";
    if (szRun.find(szTrimapAt) != std::string::npos)
        pOut->szTrimap = szRun.substr(szRun.find(szTrimapAt) + szTrimapAt.size());
    run.RequestClose(run.FindWindow());
    run.Wait();
    return bOk;
}

// Paints the path into the stroke plane with a round brush nSize across, as the stroke tool marks it.
void PaintPath(const std::vector<wxRealPoint>& rgPath, int nSize, uint8_t nLabel, CChannel8& plane)
{
    const double dRadius = nSize / 2.0;
    const int nReach = int(std::ceil(dRadius));
    auto disc = [&](double cx, double cy) {
        for (int y = std::max(0, int(cy) - nReach); y <= std::min(int(plane.m_nHeight) - 1, int(cy) + nReach); ++y)
            for (int x = std::max(0, int(cx) - nReach); x <= std::min(int(plane.m_nWidth) - 1, int(cx) + nReach); ++x)
                if (std::hypot(x - cx, y - cy) <= dRadius)
                    plane.m_pBits[size_t(y) * plane.m_nWidth + x] = nLabel;
    };
    for (size_t k = 1; k < rgPath.size(); ++k)
    {
        const wxRealPoint a = rgPath[k - 1], b = rgPath[k];
        const int nSteps = std::max(1, int(std::hypot(b.x - a.x, b.y - a.y) / std::max(1.0, dRadius / 2)));
        for (int s = 0; s <= nSteps; ++s)
            disc(a.x + (b.x - a.x) * s / nSteps, a.y + (b.y - a.y) * s / nSteps);
    }
}

// The engine's own times for the road's steps, on the helper pool of this process.
struct ENGINE_TIMES
{
    double dSegments = -1;
    double dOutGrow = -1;
    double dInGrow = -1;
    double dMatte = -1;
    double dSave = -1;
    double dVips = -1;
};

// One grow of the stroke plane into the two masks, in milliseconds; -1 when it failed.
double TimeGrow(const std::shared_ptr<CChannel8>& pStroke, const CHalvicImage16& photo, const CChannel16* pSegments)
{
    CStrokeGrowRun::_PARAM_ param;
    param.pStroke = pStroke;
    param.pInside = std::make_shared<CChannel8>();
    param.pOuter = std::make_shared<CChannel8>();
    param.pPhoto = &photo;
    param.pSegments = pSegments;
    param.bBySegments = pSegments != nullptr;
    bool bOk = true;
    const double dMs = BenchReport::TimeMs(
        [&] {
            CStrokeGrowRun grow;
            bOk = bOk && BenchMain::RunAlgorithm(grow, nullptr, nullptr, &param);
        },
        1);
    return bOk ? dMs : -1;
}

// The measuring tool's in/out matting of the photo and trimap, as it times itself; -1 when it failed.
double TimeMatte(const std::string& szPhoto, const std::string& szTrimap, const std::string& szOut)
{
    const std::string szCommand =
        std::string("'") + TREVIX_MATTE_PATH + "' --method inout '" + szPhoto + "' '" + szTrimap + "' '" + szOut + "'";
    FILE* pPipe = popen(szCommand.c_str(), "r");
    if (!pPipe)
        return -1;
    double dMs = -1;
    char szLine[512];
    while (std::fgets(szLine, sizeof(szLine), pPipe))
    {
        unsigned w = 0, h = 0;
        double d = 0;
        if (std::sscanf(szLine, "inout %ux%u: %lf ms", &w, &h, &d) == 3)
            dMs = d;
    }
    return pclose(pPipe) == 0 ? dMs : -1;
}

ENGINE_TIMES TimeEngine(const CShellFolders& folders, const std::string& szPhoto,
                        const SyntheticComposite::COMPOSITE& comp, const PROGRAM_ROAD& road)
{
    ENGINE_TIMES t;
    CHalvicImage16& photo = *comp.pImage;
    CChannel16 segments;
    t.dSegments = BenchReport::TimeMs(
        [&] {
            CImageSegment segment;
            BenchMain::RunAlgorithm(segment, &photo, nullptr, &segments);
        },
        1);
    // The strokes painted as the road drew them: the outside one alone grows over the segments, both together
    // with the classifier.
    const int nBrush = MainRoad::BrushSize(*comp.pAlpha);
    auto pStroke = std::make_shared<CChannel8>();
    if (pStroke->Create(PHOTO_W, PHOTO_H))
    {
        std::fill_n(pStroke->m_pBits, pStroke->m_nbyteSize, uint8_t(0));
        PaintPath(MainRoad::OutsidePath(*comp.pAlpha), nBrush, STROKE_DROP, *pStroke);
        t.dOutGrow = TimeGrow(pStroke, photo, &segments);
        PaintPath(MainRoad::InsidePath(*comp.pAlpha), nBrush, STROKE_KEEP, *pStroke);
        t.dInGrow = TimeGrow(pStroke, photo, nullptr);
    }
    if (!road.szTrimap.empty())
        t.dMatte = TimeMatte(szPhoto, road.szTrimap, folders.File("reference.png"));
    CHalvicImage8 object;
    if (object.LoadFile(wxString::FromUTF8(road.szObject).wc_str()))
    {
        const std::wstring szOurs = wxString::FromUTF8(folders.File("ours.png")).ToStdWstring();
        t.dSave = BenchReport::TimeMs([&] { object.SaveToFile(szOurs.c_str(), true); }, 1);
        std::vector<uint8_t> rgRgba = ImagePeers::RgbaRows(object);
        const std::string szVips = folders.File("vips.png");
        if (ImagePeers::VipsPngSave(rgRgba, int(object.m_nWidth), int(object.m_nHeight), szVips))
            t.dVips = BenchReport::TimeMs(
                [&] { ImagePeers::VipsPngSave(rgRgba, int(object.m_nWidth), int(object.m_nHeight), szVips); }, 1);
    }
    return t;
}

void Report(const PROGRAM_ROAD& road, const ENGINE_TIMES& engine)
{
    const MainRoad::ROAD_TIMES& p = road.times;
    std::printf("MainRoad 24 MP (%ux%u): program steps as the user meets them beside the engine alone\n", PHOTO_W,
                PHOTO_H);
    BenchReport::PrintPair("in/out page open (entry to page drawn)", p.dPageOpen, -1, "engine");
    BenchReport::PrintPair("first stroke ready (segments)", p.dSegments, engine.dSegments, "engine");
    BenchReport::PrintPair("segments built after the page drawn", p.dSegmentsBuilt, engine.dSegments, "engine");
    // The road clicks the tool only once its screen check passed; a user who clicks it at once waits for the
    // segmentation started when the page was drawn.
    const double dFirstStroke = std::max(p.dSegments, p.dSegmentsBuilt);
    BenchReport::PrintGoal("page open and first stroke ready within 1 s",
                           p.dPageOpen >= 0 && p.dPageOpen + dFirstStroke <= GOAL_OPEN_AND_FIRST_STROKE_MS);
    BenchReport::PrintPair("outside stroke growth (by segments)", p.dOutGrow, engine.dOutGrow, "engine");
    BenchReport::PrintPair("inside stroke growth (classifier)", p.dInGrow, engine.dInGrow, "engine");
    BenchReport::PrintGoal("each stroke's growth under 0.5 s",
                           p.dOutGrow >= 0 && p.dOutGrow < GOAL_GROW_MS && p.dInGrow >= 0 && p.dInGrow < GOAL_GROW_MS);
    std::printf("%-40s %9.2f ms  (the logged trimap written before the run)\n", "Space to run start", p.dRunStart);
    BenchReport::PrintPair("extraction run", p.dRun, engine.dMatte, "matte");
    BenchReport::PrintGoal("extraction within 1.3x matte", engine.dMatte > 0 && p.dRun <= GOAL_RUN_RATIO * engine.dMatte);
    BenchReport::PrintPair("PNG save (chooser answered to written)", road.dSave, engine.dSave, "writer alone");
    BenchReport::PrintPair("PNG save against libvips", road.dSave, engine.dVips, "vips pngsave compression 6");
    if (engine.dVips > 0)
        BenchReport::PrintGoal("24 MP PNG save within vips pngsave", road.dSave <= engine.dVips);
    std::printf("load average %.1f\n", BenchReport::LoadAverage());
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(CBenchApp);

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY"))
    {
        std::printf("MainRoad: no display, nothing measured (run under xvfb-run)\n");
        return 0;
    }
    // The fonts of the road tests, whose places of the controls the twin reads.
    setenv("FONTCONFIG_FILE", TREVIX_TEST_FONTCONFIG, 1);
    PeerSession::CPeerSession peers(&argc, &argv);
    if (!peers.IsReady())
        return 1;
    InitImageCore();
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit())
        return 1;
    int nExit = 1;
    {
        CShellFolders folders;
        const std::string szPhoto = folders.File("composite.png");
        const SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(PHOTO_W, PHOTO_H, SEED);
        PROGRAM_ROAD road;
        if (!comp.pImage || !RoadWritePhoto(*comp.pImage, szPhoto))
            std::printf("MainRoad: the photo could not be written\n");
        else if (WalkProgram(folders, szPhoto, *comp.pAlpha, &road))
        {
            ENGINE_TIMES engine;
            nExit = BenchMain::RunOnHelperPool(argc, argv, [&] {
                engine = TimeEngine(folders, szPhoto, comp, road);
                return 0;
            });
            Report(road, engine);
        }
    }
    wxEntryCleanup();
    return nExit;
}
