// Aspect-ratio presets: the LOCK_RATIO record of "lockratio_mac.set" (a name and the ratio's width and height), the
// case-blind name order the preset menu lists them in, the checks a preset read from the file must pass, and the
// default presets shipped beside the program. Model of the ratio and content-aware resize dialogs without wx or
// sprites. The crop tool's own CCropTool::LOCK_RATIO (lock, width, height) is a different, in-memory type.
#pragma once

#include "Src/Settings/StructFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

static_assert(sizeof(wchar_t) == 4, "the preset names are stored as 4-byte characters");

// Characters of the name field, terminator included, and the most characters a name is entered with.
constexpr int LOCK_RATIO_NAME_LEN = 32;
constexpr int LOCK_RATIO_NAME_MAX = 30;
extern const wchar_t* const LOCK_RATIO_FILE_NAME; // "lockratio_mac.set"

struct LOCK_RATIO
{
    wchar_t szName[LOCK_RATIO_NAME_LEN] = {}; // zero-terminated; zeros after the terminator
    int32_t nWidth = 0;                        // above 0 in a usable preset
    int32_t nHeight = 0;
};

static_assert(offsetof(LOCK_RATIO, nWidth) == 128, "layout");
static_assert(offsetof(LOCK_RATIO, nHeight) == 132, "layout");
static_assert(sizeof(LOCK_RATIO) == 136, "layout");

// Order of LOCK_RATIO records: their names compared without regard to letter case (negative, zero or positive).
int CompareLockRatio(const void* a, const void* b);
// True when the preset can be offered: width and height above 0.
bool IsUsableLockRatio(const LOCK_RATIO& ratio);
// A preset of the name (cut as SetLockRatioName cuts it) and the ratio.
LOCK_RATIO MakeLockRatio(const wchar_t* pszName, int32_t nWidth, int32_t nHeight);
// Sets the name from pszName, cut to LOCK_RATIO_NAME_MAX characters, with every unit after the terminator zero.
void SetLockRatioName(LOCK_RATIO& ratio, const wchar_t* pszName);
// Forces the terminator at the last unit and zeroes every unit after the first terminator.
void TerminateLockRatioName(LOCK_RATIO& ratio);
// Loads "lockratio_mac.set" into the file object in file order, drops presets that are not usable and forces the
// names' terminators; false as CStructFile::Load (a file of a newer, longer record or one that cannot be read).
bool LoadLockRatios(CStructFile<LOCK_RATIO>& file);
// Writes the list to "lockratio_mac.set" with every name terminated and zero after its terminator; false when the
// file cannot be written (the list in memory keeps its presets either way).
bool SaveLockRatios(CStructFile<LOCK_RATIO>& file);
// The presets of the default "lockratio_mac.set" beside the program: 1:1, then 3:2, 4:3 and 16:9 each followed by
// its portrait form.
std::vector<LOCK_RATIO> DefaultLockRatios();
