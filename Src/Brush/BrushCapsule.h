// The brush dragged along a segment: the capsule sweep that every brush tool (the mask brushes, the editor's paint
// tools) raises its stroke channel with, and the dab by dab stamping they use for a single dab and for brushes too
// wide for the sweep. Each pixel takes the brush's strength at its distance from the segment,
// read from the brush mask's middle row with linear interpolation, and keeps the larger of that and what it holds.
// Any thread; the caller owns both channels.
#pragma once

#include <wx/gdicmn.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"

// The capsule's bounding box for a brush mask of side w, unclipped: from min(a, b) - w / 2 to max(a, b) + (w - w / 2)
// + 1 (exclusive), so every pixel the brush can reach lies in it.
CRectI BrushCapsuleBox(const CChannel8& brushMask, wxPoint a, wxPoint b);

// Raises the pixels of rcWalk (which must lie inside pStroke) by the capsule of the brush mask from a to b at the
// opacity (percent): s = profile at the pixel's distance from the segment, times opacity / 100, taken where it is
// larger than the pixel's value. Pixels already at 255 are skipped. True when any value rose. Nothing happens (false)
// for a brush mask without pixels or 1024 pixels wide or wider, whose profile does not fit the sweep's table.
bool SweepBrushCapsule(CChannel8* pStroke, const CChannel8& brushMask, int nOpacity, wxPoint a, wxPoint b,
                       const CRectI& rcWalk);

// The widest brush mask the sweep serves; wider ones are stamped dab by dab.
constexpr int BRUSH_CAPSULE_MAX_SIDE = 1024;

// Stamps the brush mask, centred at every step of the line from a to b (one step a pixel along the longer axis, both
// ends included; centres off the stroke channel are skipped): each pixel under a stamp takes profile x opacity / 100
// where that is larger than its value. pRaised (may be null) grows to take in every pixel that rose, pStamped (may be
// null) every stamp's box: the brush's side from the stamp's top-left corner moved onto the channel, cut at the
// channel's right and bottom. An empty rectangle (width 0) is replaced, not grown. True when any value
// rose; false, with nothing changed, without a stroke channel or brush mask.
bool StampBrushDabs(CChannel8* pStroke, const CChannel8& brushMask, int nOpacity, wxPoint a, wxPoint b,
                    CRectI* pRaised, CRectI* pStamped);

// The union of two rectangles; an empty one (width 0) gives the other.
CRectI UnionBrushRect(const CRectI& a, const CRectI& b);
