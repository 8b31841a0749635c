// The batch colour key: the colour key the user set up on the colour-key page applied to many photos, each saved as
// a PNG with alpha beside its source (photo.jpg gives photo.mat.png). What the colour-key page hands the batch:
// a scheme of one colour-key step (batch flag on, the alpha level table taken from the page's curve), the fixed
// output settings and the current photo as the first entry, saved from the page's keyed image without keying it
// again. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Src/Algorithm/Matting/MattingRecords.h"

class CAutoSchemeSteps;
class CBatchRunner;
class CHalvicImage16;
struct BATCH_SETTINGS;

// History step id of the colour key.
constexpr uint16_t BATCH_CHROMAKEY_STEP_ID = 38;
// Entries of the curve's 16-bit lookup table.
constexpr int BATCH_CHROMAKEY_CURVE_LUT_SIZE = 65536;
// The affix of every output name.
extern const wchar_t* const BATCH_CHROMAKEY_AFFIX; // "mat"

// The level table of the colour-key record from a curve's 16-bit lookup table (65536 entries): entry i of 0..255 is
// the curve at input i x 257, shifted right by 8.
void BatchChromakeyLevels(const uint16_t* pCurveLut, uint8_t* rgLevels);

// A scheme named by the text of "batchChromakey", without path, holding one colour-key step whose 360 parameter
// bytes are the page's record with the batch flag set and the level table from the curve. Null when it cannot be
// made.
std::shared_ptr<CAutoSchemeSteps> MakeBatchChromakeyScheme(const CHROMAKEY_PARAM& param, const uint16_t* pCurveLut);

// The fixed output settings: PNG, the suffix "mat", beside the source.
void SetBatchChromakeySettings(BATCH_SETTINGS& settings);

// Sets the runner up as the colour-key page opens the batch: the settings, the one-step scheme, and the current
// photo (named by the text of "CurrentPhoto", with its source path and the page's keyed image, saved without the
// scheme). False when the scheme cannot be made or the entry is refused.
bool PrepareBatchChromakey(CBatchRunner& runner, const CHROMAKEY_PARAM& param, const uint16_t* pCurveLut,
                           const std::wstring& szPhotoPath, CHalvicImage16* pKeyedImage);
