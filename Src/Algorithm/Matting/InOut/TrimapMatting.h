// In/out matting of a trimap (0 background, 128 unknown, 255 object), the one form in which the measuring tools and
// the checks of the in/out page hand a trimap to the engine: the trimap split into the two masks at the levels the
// matting reads, and the matting accelerator run with them as a job of the worker. Main thread (never on the worker).
#pragma once

#include <cstdint>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/InOut/InOutMatting.h"

// The record's mode of an extraction run.
constexpr uint8_t INOUT_MODE_MATTING = 2;

// The inside mask (255 where the trimap is above 128) and the matte-area mask (255 where it is 128 or above), each
// made at the trimap's size. False when the trimap is empty or a mask cannot be made.
bool SplitTrimap(const CChannel8& trimap, CChannel8* pInside, CChannel8* pArea);
// An extraction record for the trimap: mode INOUT_MODE_MATTING and two new masks from SplitTrimap; false as there.
bool MakeTrimapRecord(const CChannel8& trimap, CInOutMatting::_PARAM_* pParam);
// Runs the matting accelerator on the photo with the record as a job of g_AThread and waits for it: pOut becomes a
// copy of the photo with the computed matte in its alpha; the photo is only read. False without a worker, when the
// copy cannot be made or the matting fails.
bool RunInOutOnWorker(CHalvicImage16* pPhoto, CInOutMatting::_PARAM_* pParam, CHalvicImage16* pOut);
