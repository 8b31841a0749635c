// The main road's strokes and controls, shared by the road test and the road benchmark: the outside and inside smart
// strokes drawn along paths taken from the photo's true alpha, and where the in/out page's two stroke tools lie on
// the screen, read on the program's twin.
#pragma once

#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/Channel.h"
#include "Tests/Trevix/Gui/RoadHarness.h"

namespace MainRoad
{
// The smart stroke's first brush across for a photo of the alpha's size: its long side / FIRST_SMART_PARTS.
int BrushSize(const CChannel16& alpha);

// The outside stroke: a closed rectangle round the object, as close to the photo's edge as keeps the brush and a
// margin off every pixel with alpha above 0; empty when no inset does.
std::vector<wxRealPoint> OutsidePath(const CChannel16& alpha);
// The inside stroke: through the object's opaque core, the brush and the margin on alpha 1 only.
std::vector<wxRealPoint> InsidePath(const CChannel16& alpha);

// Where the road into the in/out page and out of it and the page's two smart strokes lie on the screen.
struct STROKE_PLACES
{
    ROAD_MATTING_PLACES matting;
    wxPoint ptOutStroke, ptInStroke;
};

// How long the road's steps took as the user meets them, in milliseconds (-1 when not reached).
struct ROAD_TIMES
{
    double dPageOpen = -1; // the menu entry clicked to the page drawn
    double dSegments = -1; // the outside stroke's tool clicked to its segments ready
    double dSegmentsBuilt = -1; // the page drawn to its segments built (a tool clicked at once waits this long)
    double dOutGrow = -1;  // the outside stroke released to its marks grown
    double dInGrow = -1;   // the inside stroke released to the marks grown
    double dRunStart = -1; // Space to the run's start (the logged trimap written first)
    double dRun = -1;      // the run's start to its end
};

// The road from the editor page showing the photo to the object extracted on the in/out page: the page opened from
// the masking menu, the outside smart stroke round the object and the inside one through it, Space. The run's log
// text (naming the trimap) goes to pszRun. False with the failed step in pszFailed.
bool WalkToExtraction(const CRoadLog& log, const STROKE_PLACES& places, const CChannel16& alpha, CRoadShots& shots,
                      std::string* pszRun, ROAD_TIMES* pTimes, std::string* pszFailed);

// Reads the places on the twin opened with the photo (the masking menu, the in/out page and its stroke tools, the
// after-extraction dialog); the twin is left on the editor page. False when one is missing.
bool ReadStrokePlaces(CRoadTwin& twin, const std::string& szPhoto, STROKE_PLACES* pPlaces);
} // namespace MainRoad
