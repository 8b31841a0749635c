// Parameter records of the matting engines that are stored in files and so have a fixed byte layout. The colour-key
// record is the colour-key engine's _PARAM_ (the engine declares `using _PARAM_ = CHROMAKEY_PARAM;`) and the stored
// data of colour-key scheme steps: little-endian, offsets pinned below, append-only.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Most key colours a colour-key record holds.
constexpr int CHROMAKEY_MAX_COLORS = 10;
// Entries of the colour-key alpha level curve.
constexpr int CHROMAKEY_CURVE_SIZE = 256;

// The colour-key record, 360 bytes. The constructor zero-fills every byte (reserved ones and the colour count
// included, so a stored record never carries stray memory) and then sets the defaults.
struct CHROMAKEY_PARAM
{
    uint16_t nSize;                                  // 0: bytes of the record, 360
    uint8_t rgReserved1[6];                          // 2: not read; 0
    CPixel16 rgKeyColors[CHROMAKEY_MAX_COLORS];      // 8: sampled backdrop colours, the first nKeyColors used; all 0
    uint8_t nKeyColors;                              // 88: samples in use, 1..10 (more count as 10); default 0, set
                                                     //     by the page with the colours
    uint8_t nReserved2;                              // 89: not read; 0
    uint16_t nHueLeft;                               // 90: hue response width below the sampled hue; default 2000
    uint16_t nHueRight;                              // 92: hue response width above the sampled hue; default 2000
    uint8_t nSatMix;                                 // 94: percent 0..100 of relative saturation mixed in; default 0
    uint8_t nEdgeRefine;                             // 95: border-refinement radius and strip overlap, pixels 0..8;
                                                     //     default 2; 0 = no border refinement
    uint8_t nRemoveReflection;                       // 96: strength of the key-cast removal; default 0
    uint8_t nFeather;                                // 97: final alpha blur, standard deviation in pixels 0..8;
                                                     //     default 0 = none
    uint8_t rgReserved3[2];                          // 98: not read; 0
    int32_t bBatch;                                  // 100: non-zero: re-pick the key colour in the photo and map
                                                     //      the alpha through rgLevelCurve; default 0
    uint8_t rgLevelCurve[CHROMAKEY_CURVE_SIZE];      // 104: alpha output levels at 256 evenly spaced inputs; all 0

    CHROMAKEY_PARAM();
};

static_assert(std::is_trivially_copyable_v<CHROMAKEY_PARAM>, "the colour-key record is copied byte by byte");
static_assert(std::is_standard_layout_v<CHROMAKEY_PARAM>, "the colour-key record has a fixed layout");
static_assert(sizeof(CHROMAKEY_PARAM) == 360, "the colour-key record is 360 bytes");
static_assert(offsetof(CHROMAKEY_PARAM, rgReserved1) == 2, "colour-key record layout");
static_assert(offsetof(CHROMAKEY_PARAM, rgKeyColors) == 8, "colour-key record layout");
static_assert(offsetof(CHROMAKEY_PARAM, nKeyColors) == 88, "colour-key record layout");
static_assert(offsetof(CHROMAKEY_PARAM, nReserved2) == 89, "colour-key record layout");
static_assert(offsetof(CHROMAKEY_PARAM, nHueLeft) == 90, "colour-key record layout");
static_assert(offsetof(CHROMAKEY_PARAM, nHueRight) == 92, "colour-key record layout");
static_assert(offsetof(CHROMAKEY_PARAM, nSatMix) == 94, "colour-key record layout");
static_assert(offsetof(CHROMAKEY_PARAM, nEdgeRefine) == 95, "colour-key record layout");
static_assert(offsetof(CHROMAKEY_PARAM, nRemoveReflection) == 96, "colour-key record layout");
static_assert(offsetof(CHROMAKEY_PARAM, nFeather) == 97, "colour-key record layout");
static_assert(offsetof(CHROMAKEY_PARAM, rgReserved3) == 98, "colour-key record layout");
static_assert(offsetof(CHROMAKEY_PARAM, bBatch) == 100, "colour-key record layout");
static_assert(offsetof(CHROMAKEY_PARAM, rgLevelCurve) == 104, "colour-key record layout");
