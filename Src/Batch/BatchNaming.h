// The batch's output settings and its naming rule: where each processed file is written and in which format, built
// from the source path, the entry's place in the list, an affix and the switches of the batch dialog. Paths are
// compared without regard to letter case wherever the batch asks whether two files are the same one. Without wx or
// sprites; any thread.
#pragma once

#include <cstddef>
#include <string>

// Output formats of a batch (the format menu's order).
constexpr int BATCH_FORMAT_JPEG = 0;
constexpr int BATCH_FORMAT_BMP = 1;
constexpr int BATCH_FORMAT_PNG = 2;
// Where the affix goes.
constexpr int BATCH_AFFIX_SUFFIX = 0;
constexpr int BATCH_AFFIX_PREFIX = 1;

// Longest affix, output folder, built name (without extension) and output path, in characters.
constexpr size_t BATCH_AFFIX_LEN = 32;
constexpr size_t BATCH_FOLDER_LEN = 1000;
constexpr size_t BATCH_NAME_LEN = 255;
constexpr size_t BATCH_PATH_LEN = 1023;

struct BATCH_SETTINGS
{
    unsigned bOverwriteSources = 0; // write over each source file (camera raw and other unwritable kinds excepted)
    unsigned bKeepName = 1;         // keep the source name (also used whenever numbering is off)
    unsigned bSameFolder = 1;       // write beside the source instead of into szOutputFolder
    unsigned bNumbering = 0;        // add the entry's number, "%03d" of index + 1
    std::wstring szAffix;           // at most BATCH_AFFIX_LEN characters, a plain piece of a file name
    int nFormat = BATCH_FORMAT_JPEG;
    int nAffixPos = BATCH_AFFIX_SUFFIX;
    std::wstring szOutputFolder;    // at most BATCH_FOLDER_LEN characters; used when bSameFolder is off
};

// Where one entry is written.
struct BATCH_OUTPUT
{
    std::wstring szPath;
    int nType = 0; // IMAGE_TYPE_JPEG, IMAGE_TYPE_BMP or IMAGE_TYPE_PNG
};

// Whether the affix can only name a file in the chosen folder: at most BATCH_AFFIX_LEN characters, no folder
// separator ("/" or "\"), no "..", no control character.
bool IsSafeBatchAffix(const std::wstring& szAffix);
// Whether two paths name the same file for the batch: equal but for letter case.
bool IsSameBatchPath(const std::wstring& a, const std::wstring& b);
// The image kind (IMAGE_TYPE_) and extension of an output format; JPEG for an unknown one.
int BatchFormatType(int nFormat);
const wchar_t* BatchFormatExtension(int nFormat);

// The output of the entry at nIndex (0-based) whose source is szSource. With overwrite-sources on, a JPEG, BMP or
// PNG source is written over itself in its own kind; every other source (camera raw, TIFF, GIF, TGA, PCX) is
// written by the naming rule, so no source the batch cannot write back is touched. The naming rule: the output
// folder (when same-folder is off and it is set) or the source's folder, with a "/" unless it ends in "/" or "\";
// then the name pieces joined by ".": a prefix affix, the source name without extension (when keep-name is on or
// numbering is off), the number, a suffix affix; then the format's extension. False, nothing built, when the affix
// is not safe, the source has no folder, or the path would pass BATCH_PATH_LEN characters.
bool BuildBatchOutput(const BATCH_SETTINGS& settings, const std::wstring& szSource, size_t nIndex,
                      BATCH_OUTPUT& rOutput);
