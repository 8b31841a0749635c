// Strip runs for point operations (each output pixel from the same input pixel): the rows are cut into strips for
// the helper pool, and every strip runs even when the job is aborted, since a point pass is short and a destination
// left half-written would be worse than the wait. Any thread; without a pool the strips run in turn.
#pragma once

#include <functional>

// Runs fnStrip(0) .. fnStrip(nStrips - 1), each exactly once, on the helper pool; strips the pool skipped for an
// abort run afterwards on this thread. False when a strip returned false.
bool RunAllStrips(int nStrips, const std::function<bool(int)>& fnStrip);

// Runs fnRows(nFrom, nTo) over nRows rows of nWidth pixels: one call below STRIP_MIN_PIXELS pixels, otherwise strips
// of about STRIP_OWN_PIXELS pixels through RunAllStrips.
bool RunPointRows(int nWidth, int nRows, const std::function<bool(int, int)>& fnRows);
