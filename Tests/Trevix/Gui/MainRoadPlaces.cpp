// The main road's stroke paths and the places of the in/out page's stroke tools.
#include "Tests/Trevix/Gui/MainRoadPlaces.h"

#include <algorithm>

#include "Src/Mask/Pages/InOutMaskPage.h"
#include "Src/Mask/Tools/StrokeTool.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Page/EditPageHost.h"
#include "Tests/Common/SyntheticComposite.h"

namespace MainRoad
{
namespace
{
// The paths keep the brush's whole width plus this margin off the object (outside) and inside the opaque core
// (inside).
constexpr int PATH_MARGIN = 4;
// The inside stroke takes a point every this many columns.
constexpr int COLUMN_STEP = 24;

// Whether every pixel within nReach (square neighbourhood) of (x, y) is inside the photo and clear.
bool ClearAround(const CChannel16& alpha, int x, int y, int nReach)
{
    // The bounds are tested before alpha.Get, so a square that crosses the photo's edge fails
    // without a read outside it: with x = nReach - 1 the first column is -1 and the answer is
    // false.
    for (int yy = y - nReach; yy <= y + nReach; ++yy)
        for (int xx = x - nReach; xx <= x + nReach; ++xx)
            if (xx < 0 || yy < 0 || xx >= int(alpha.m_nWidth) || yy >= int(alpha.m_nHeight) || alpha.Get(xx, yy) != 0)
                return false;
    return true;
}
} // namespace

// Integer division drops the remainder. Both paths take their clearance from this value, so it has
// to follow the brush the stroke tool starts with.
int BrushSize(const CChannel16& alpha)
{
    return int(std::max(alpha.m_nWidth, alpha.m_nHeight)) / CStrokeTool::FIRST_SMART_PARTS;
}

std::vector<wxRealPoint> OutsidePath(const CChannel16& alpha)
{
    // The brush's whole width is taken, not half of it, so the distance kept from the object is
    // more than the stroke's own radius.
    const int nReach = BrushSize(alpha) + PATH_MARGIN;
    const int w = int(alpha.m_nWidth), h = int(alpha.m_nHeight);
    // Nothing below nReach could pass, because the square round such a point leaves the photo. The
    // search gives up at a quarter of the short side: for 1200x900 the last inset tried is 224.
    for (int nInset = nReach; nInset < std::min(w, h) / 4; ++nInset)
    {
        bool bClear = true;
        auto clear = [&](int x, int y) { return ClearAround(alpha, x, y, nReach); };
        // The top and bottom edges are tested together, then the left and right ones. The first
        // covered pixel clears bClear, which ends this loop and skips the next, and the search
        // moves one pixel inwards.
        for (int x = nInset; x <= w - 1 - nInset && bClear; ++x)
            bClear = clear(x, nInset) && clear(x, h - 1 - nInset);
        for (int y = nInset; y <= h - 1 - nInset && bClear; ++y)
            bClear = clear(nInset, y) && clear(w - 1 - nInset, y);
        if (bClear)
        {
            const double l = nInset, t = nInset, r = w - 1 - nInset, b = h - 1 - nInset;
            // Clockwise from the top left corner, ending on the left edge 2 * nReach below the
            // start instead of on it: with nInset and nReach both 40 the path runs from (40, 40)
            // round to (40, 120). The inset limit keeps that end above the bottom corner.
            return {{l, t}, {r, t}, {r, b}, {l, b}, {l, t + 2 * nReach}};
        }
    }
    // Also reached without a single test when nReach is already a quarter of the short side or
    // more.
    return {};
}

std::vector<wxRealPoint> InsidePath(const CChannel16& alpha)
{
    std::vector<wxRealPoint> rgPath;
    for (const auto& pt : SyntheticComposite::CorePath(alpha, BrushSize(alpha) + PATH_MARGIN, COLUMN_STEP))
        rgPath.emplace_back(pt.first, pt.second);
    return rgPath;
}

// Each step acts through the X server, then waits for its log line before the next begins.
// Durations come from log stamps, so the delay of noticing a line is not counted.
bool WalkToExtraction(const CRoadLog& log, const STROKE_PLACES& places, const CChannel16& alpha, CRoadShots& shots,
                      std::string* pszRun, ROAD_TIMES* pTimes, std::string* pszFailed)
{
    auto fail = [&](const char* pszStep) {
        *pszFailed = pszStep;
        return false;
    };
    const std::vector<wxRealPoint> rgOutside = OutsidePath(alpha);
    const std::vector<wxRealPoint> rgInside = InsidePath(alpha);
    if (rgOutside.empty() || rgInside.size() < 3)
        return fail("no stroke paths round the object and through its core");
    ROAD_MAPPING map;
    // The callee fills pszFailed itself, so its text is kept by returning without fail().
    if (!RoadOpenMattingPage(log, places.matting, IEditPageHost::MASK_KIND_INOUT, &map, shots, pszFailed,
                             &pTimes->dPageOpen))
        return false;
    auto toScreen = [&](const std::vector<wxRealPoint>& rg) {
        std::vector<wxPoint> rgScreen;
        for (const wxRealPoint& pt : rg)
            rgScreen.push_back(map.ToScreen(pt.x, pt.y));
        return rgScreen;
    };
    // The time from a moment of this process to the stamp of a logged line.
    auto since = [&](long long nFrom, const char* pszLine) { return double(log.LastStamp(pszLine) - nFrom); };

    // Marked before the click, so a line logged at once is still found. The same mark serves the
    // wait for the outside stroke's growth.
    size_t nMark = log.Mark();
    long long nAt = RoadWallMs();
    if (!RoadInput::Click(places.ptOutStroke) || !log.WaitFor("In/out segments ready", nullptr, nMark))
        return fail("the outside stroke's segments were not ready");
    pTimes->dSegments = since(nAt, "In/out segments ready");
    pTimes->dSegmentsBuilt = double(log.LastStamp("In/out segments built") - log.LastStamp("Matting page drawn"));
    if (!RoadInput::Drag(toScreen(rgOutside)))
        return fail("the outside stroke could not be drawn");
    // Taken once the drag has returned, so the time spent drawing is left out of dOutGrow.
    nAt = RoadWallMs();
    if (!log.WaitFor("In/out marks grown: stroke status 2", nullptr, nMark))
        return fail("the outside stroke's marks did not grow");
    pTimes->dOutGrow = since(nAt, "In/out marks grown: ");
    shots.Take("outside-stroke");

    // A fresh mark keeps the outside stroke's lines out of the wait below.
    nMark = log.Mark();
    if (!RoadInput::Click(places.ptInStroke) || !RoadInput::Drag(toScreen(rgInside)))
        return fail("the inside stroke could not be drawn");
    nAt = RoadWallMs();
    if (!log.WaitFor("In/out marks grown: stroke status 3", nullptr, nMark))
        return fail("the inside stroke's marks did not grow");
    pTimes->dInGrow = since(nAt, "In/out marks grown: ");
    shots.Take("inside-stroke");

    // One mark covers both the run's start and its end, since a short run may log both before the
    // first wait returns.
    nMark = log.Mark();
    const int w = int(alpha.m_nWidth), h = int(alpha.m_nHeight);
    if (!RoadInput::Move(map.ToScreen(w / 2.0, h / 2.0)))
        return fail("the pointer could not be moved onto the photo");
    nAt = RoadWallMs();
    if (!RoadInput::Key(WXK_SPACE) || !log.WaitFor("In/out run started: ", pszRun, nMark))
        return fail("Space started no run");
    if (!log.WaitFor("In/out run ended: step 0, ok 1", nullptr, nMark))
        return fail("the run did not end well");
    pTimes->dRunStart = since(nAt, "In/out run started: ");
    pTimes->dRun = double(log.LastStamp("In/out run ended: ") - log.LastStamp("In/out run started: "));
    shots.Take("extracted");
    return true;
}

bool ReadStrokePlaces(CRoadTwin& twin, const std::string& szPhoto, STROKE_PLACES* pPlaces)
{
    STROKE_PLACES& p = *pPlaces;
    if (!twin.Open(szPhoto) || !twin.ReadMaskingMenu(CMD_MASK_INOUT, &p.matting))
        return false;
    // A null result covers both a page that did not open and a page of another type.
    auto* pPage = dynamic_cast<CInOutMaskPage*>(twin.OpenMaskPage(CMD_MASK_INOUT, &p.matting));
    if (!pPage)
        return false;
    CPanelSprite& tools = pPage->GetParamPage().GetPanel();
    p.ptOutStroke = twin.ScreenOf(tools, tools.GetItem(CInOutParamPage::TOOL_OUT_STROKE)->rect);
    p.ptInStroke = twin.ScreenOf(tools, tools.GetItem(CInOutParamPage::TOOL_IN_STROKE)->rect);
    return twin.ReadAfterExtraction(&p.matting);
}
} // namespace MainRoad
