// The band solve of the retouch brushes: after a brush changed the alpha of some pixels, the matting-Laplacian solver
// re-mattes every pixel within BAND_RADIUS of them, with the photo as the reference and the rest of the alpha fixed.
// The free-paint brush's smart edge, the modify-selection tool and the re-matte brush call it when their change ends.
// Only the band's box, grown by the solver's reach, is solved: the pixels it reads beyond the band are the same
// there as in the whole image; and band pixels that no sweep can move (far inside a flat area) are left out. The
// result is the whole-image solve's, bit for bit.
// Main thread (the solve itself runs on the algorithm worker behind the progress box).
#pragma once

#include <functional>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/Laplacian/LaplasianMattingOptimize.h"

namespace MaskBandSolve
{
// Pixels this far (Euclidean) from a changed pixel are solved again.
constexpr int BAND_RADIUS = 10;
// Relaxation sweeps of one solve.
constexpr int SWEEPS = 7;
// How far from a solved pixel the solver reads: its 3 x 3 window statistics repeat edge pixels, so every pixel read
// within 2 of a solved pixel must lie one further from the box's edge, unless that edge is the image's own.
constexpr int SOLVER_MARGIN = 3;

// Runs the solver with its record to the end; true when it completed. The program's runner is the progress box.
using RUNNER = std::function<bool(CLaplasianMattingOptimize& solver, CLaplasianMattingOptimize::_PARAM_& param)>;
// The progress box with the text "inprog" and no image (the solver works on its own planes).
bool RunInProgressBox(CLaplasianMattingOptimize& solver, CLaplasianMattingOptimize::_PARAM_& param);

// The rectangle the solve may change for changes inside rcChanged: rcChanged grown by BAND_RADIUS, clipped to a
// w x h image. Empty for an empty rcChanged.
CRectI BandRect(const CRectI& rcChanged, int w, int h);

// Solves the band around the changed pixels (chChanged non-zero; chChanged has the working image's size and is 0
// outside rcChanged) and writes the solved alpha into imgWork only when the solve completed. imgSource is the photo
// (the reference colours), of imgWork's size. A band flat everywhere is solved without running the solver (true,
// imgWork as it was). False, with imgWork untouched, for mismatched sizes, an empty change, a failed allocation or
// dilation, a changed map without a changed pixel, and a solve that failed or was cancelled.
bool SolveBand(const CHalvicImage16& imgSource, CHalvicImage16& imgWork, const CChannel8& chChanged,
               const CRectI& rcChanged, const RUNNER& run = RunInProgressBox);
} // namespace MaskBandSolve
