// The plane geometry of the crop box and of the frames built on it: distances, projections, angles, the crossing
// test of a horizontal ray and the point-in-quadrilateral test, and the search for the valid handle position nearest
// the pointer. Pure functions on integer or double points; any thread.
#pragma once

#include <functional>

#include <wx/gdicmn.h>

// Euclidean distance.
double Distance(wxPoint a, wxPoint b);
// The dot product of two integer vectors, from the three lengths: (|a|^2 + |b|^2 - |a - b|^2) / 2.
double DotMul(wxPoint a, wxPoint b);
// The projection of p on the line through a and b, each coordinate rounded half up and truncated toward zero.
// a == b gives a.
wxPoint ShadowPointOnLine(wxPoint p, wxPoint a, wxPoint b);
// The angle of p seen from c: atan(dy / |dx|), mirrored to pi minus that for dx < 0; dx = 0 gives +-pi/2 (and 0
// for p == c).
double GetAngleByPoint(wxPoint p, wxPoint c);
// Signed distance of (x, y) from the line from (x1, y1) to (x2, y2): positive on the right of its direction in image
// coordinates (y down), 0 for a line of no length.
double DistanceForLine(double x, double y, double x1, double y1, double x2, double y2);
// Whether the ray from (px, py) to the left crosses the segment: false for a horizontal segment; the lower end
// counts, the upper end does not (y1 <= py < y2 after ordering), so a ray through a shared corner counts once.
bool PtCrossLine(int px, int py, int x1, int y1, int x2, int y2);
// Whether pt lies inside the quadrilateral with the corners numbered 0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right: an odd count of crossings over the edges 0-1, 1-3, 3-2 and 2-0.
bool PtInQuad(wxPoint pt, const wxPoint* rgCorners);
// The row's crossings for the same test: the x of every edge the ray of row py crosses (as PtCrossLine computes
// it), sorted; returns their count (at most 4). A point (px, py) is inside when an odd number of them is <= px.
int QuadRowCrossings(int py, const wxPoint* rgCorners, long long* rgX);

// The candidate nearest the target that the test accepts, among the integer points of the closed rectangle with
// corners ptStart and ptTarget: smallest city-block distance to the target, the first in row-major order (top row
// first, left to right) among equals. False when no candidate is accepted (pBest unchanged).
using CandidateTest = std::function<bool(wxPoint)>;
// Tries the target first, then rings of growing city-block distance, each in row-major order: the same answer as
// the full scan, with far fewer trials when a valid point lies near the target.
bool SearchNearestValid(wxPoint ptStart, wxPoint ptTarget, const CandidateTest& fnAccept, wxPoint* pBest);
// Tries every point of the rectangle row by row; the reference form of the same search.
bool ScanNearestValid(wxPoint ptStart, wxPoint ptTarget, const CandidateTest& fnAccept, wxPoint* pBest);
