// JPEG save presets: the JPEG optimiser's parameter record, a preset (a name and that record) as the record of
// "jpgsave_mac.set", its stored form, when two presets hold the same settings, and the names' comparison.
// Without wx or sprites, beside the batch service and the JPEG optimiser that read it, so the saving dialogs' tests and
// the file readers need no display.
#pragma once

#include "Src/Settings/StructFile.h"

#include <cstddef>
#include <cstdint>

class CHalvicImage8;

constexpr int JPEG_PATH_LEN = 1024;
constexpr int JPEG_PRESET_NAME_LEN = 32;
extern const wchar_t* const JPEG_PRESET_FILE_NAME; // "jpgsave_mac.set"

// Bits of nFlags.
constexpr uint8_t JPEG_FLAG_ENCODE = 2;  // encode, and write to szPath when it is not empty
constexpr uint8_t JPEG_FLAG_MEASURE = 4; // measure only, never write
// bHighQualityColor: the optimiser decides by its colour test.
constexpr uint8_t JPEG_HQ_COLOR_AUTO = 2;

// The JPEG optimiser's parameter record, 4416 bytes; the offsets are those of the preset file.
struct JPEG_OPTIMIZE_PARAM
{
    uint8_t byType;            // 2; not interpreted
    uint8_t rgPad0[3];
    int32_t nQuality;          // JPEG quality 1..100, the upper bound of the quality search
    uint8_t bHighQualityColor; // 0 normal subsampling, 1 none, 2 the optimiser decides
    uint8_t nExifMode;         // 0 no EXIF, 1 limited, 2 all metadata
    uint8_t bAdaptiveTable;    // 1: try a luminance table derived from the image
    uint8_t bOptimizeMore;     // 1: weaken faint luminance detail first
    int32_t nBlur;             // pre-blur strength, percent 0..100
    uint8_t nSizeType;         // 0 no resize, 1 width, 2 height, 3 long side, 4 total pixels
    uint8_t rgPad1[3];
    int32_t nSizeValue;        // the limit in pixels (type 4: the pixel count); the image is only shrunk
    uint8_t nPolicy;           // 0 none, 1 shrink the image, 2 lower the quality until the file fits nTargetKB
    uint8_t rgPad2[3];
    int32_t nTargetKB;         // target file size in KB
    uint8_t nFlags;            // JPEG_FLAG_*
    uint8_t rgPad3[3];
    wchar_t szPath[JPEG_PATH_LEN]; // the file to write, zero-terminated
    uint8_t rgPad4[4];
    CHalvicImage8* pSrc;       // run-time references; meaningless in a file, stored as zero
    CHalvicImage8* pDst;
    CHalvicImage8* pRef;
    uint8_t reserved[256];

    // Every byte zero, then byType 2.
    JPEG_OPTIMIZE_PARAM();
};

struct JPEG_SAVE_PRESET
{
    wchar_t szName[JPEG_PRESET_NAME_LEN]; // zero-terminated, at most 30 characters entered
    JPEG_OPTIMIZE_PARAM param;

    JPEG_SAVE_PRESET();
};

static_assert(sizeof(wchar_t) == 4, "wide text is stored as 4-byte units");
static_assert(sizeof(void*) == 8, "the record keeps 8-byte reference slots");
static_assert(offsetof(JPEG_OPTIMIZE_PARAM, nQuality) == 4, "layout");
static_assert(offsetof(JPEG_OPTIMIZE_PARAM, bHighQualityColor) == 8, "layout");
static_assert(offsetof(JPEG_OPTIMIZE_PARAM, bOptimizeMore) == 11, "layout");
static_assert(offsetof(JPEG_OPTIMIZE_PARAM, nBlur) == 12, "layout");
static_assert(offsetof(JPEG_OPTIMIZE_PARAM, nSizeType) == 16, "layout");
static_assert(offsetof(JPEG_OPTIMIZE_PARAM, nSizeValue) == 20, "layout");
static_assert(offsetof(JPEG_OPTIMIZE_PARAM, nPolicy) == 24, "layout");
static_assert(offsetof(JPEG_OPTIMIZE_PARAM, nTargetKB) == 28, "layout");
static_assert(offsetof(JPEG_OPTIMIZE_PARAM, nFlags) == 32, "layout");
static_assert(offsetof(JPEG_OPTIMIZE_PARAM, szPath) == 36, "layout");
static_assert(offsetof(JPEG_OPTIMIZE_PARAM, pSrc) == 4136, "layout");
static_assert(offsetof(JPEG_OPTIMIZE_PARAM, pDst) == 4144, "layout");
static_assert(offsetof(JPEG_OPTIMIZE_PARAM, pRef) == 4152, "layout");
static_assert(offsetof(JPEG_OPTIMIZE_PARAM, reserved) == 4160, "layout");
static_assert(sizeof(JPEG_OPTIMIZE_PARAM) == 4416, "layout");
static_assert(offsetof(JPEG_SAVE_PRESET, param) == 128, "layout");
static_assert(sizeof(JPEG_SAVE_PRESET) == 4544, "layout");

// The stored form of the record last filled by the dialog under the name: path, flags, adaptive table and blur
// blanked, and every byte that carries no setting (padding, references, reserved) zero.
JPEG_SAVE_PRESET MakeStoredPreset(const wchar_t* pszName, const JPEG_OPTIMIZE_PARAM& param);
// True when the two records hold the same settings: every field from byType through szPath equal (the path as
// text); padding, references, reserved and the names do not count.
bool HasSameSettings(const JPEG_OPTIMIZE_PARAM& a, const JPEG_OPTIMIZE_PARAM& b);
// Compares the names of two JPEG_SAVE_PRESET records ignoring letter case; 0 for the same name.
int ComparePreset(const void* a, const void* b);
// Makes a preset read from a file safe to use: terminators forced, every enumeration byte and the quality
// clamped into its range, and the stored form applied.
void SanitizePreset(JPEG_SAVE_PRESET& preset);
// Loads "jpgsave_mac.set" into the file object and sanitises every preset; false as CStructFile::Load.
bool LoadJpegPresets(CStructFile<JPEG_SAVE_PRESET>& file);
