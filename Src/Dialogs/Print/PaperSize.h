// Print size presets: the PAPER_SIZE record of "papersize_mac.set" (width and height in inches and a name), the
// area order the batch print dialog lists them in, and the checks a preset read from a file must pass. Model of
// the printing dialogs without wx or sprites, beside the dialogs that are its only users.
#pragma once

#include "Src/Settings/StructFile.h"

#include <cstddef>
#include <vector>

constexpr int PAPER_NAME_LEN = 32;
extern const wchar_t* const PAPER_SIZE_FILE_NAME; // "papersize_mac.set"

struct PAPER_SIZE
{
    double dWidth = 0;  // inches, above 0
    double dHeight = 0; // inches, above 0
    wchar_t szName[PAPER_NAME_LEN] = {}; // zero-terminated, at most 31 characters
};

static_assert(offsetof(PAPER_SIZE, dHeight) == 8, "layout");
static_assert(offsetof(PAPER_SIZE, szName) == 16, "layout");
static_assert(sizeof(PAPER_SIZE) == 144, "layout");

// Sort order of PAPER_SIZE records: the smaller area (width x height) first; equal areas compare equal.
int ComparePaper(const void* a, const void* b);
// True when the preset can be used: width and height finite and above 0.
bool IsUsablePaperSize(const PAPER_SIZE& paper);
// Loads "papersize_mac.set" into the file object, drops presets that are not usable, forces the names'
// terminators and sorts the rest by area; false as CStructFile::Load.
bool LoadPaperSizes(CStructFile<PAPER_SIZE>& file);
// The presets of the default "papersize_mac.set" shipped beside the program, in area order: wallet (2.5 x 3.5),
// 3.5 x 5, 4 x 6, 5 x 7 and 8 x 10 inches, each named by its size.
std::vector<PAPER_SIZE> DefaultPaperSizes();
