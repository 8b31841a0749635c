// The settings record file "config-pro.dat": the album's favourite folders, the folder it showed last and the
// folders the photo index covers. Little-endian, wide text as 4-byte code units:
//   u8 format (1) | u16 F | F x 4736-byte favourite | u16 L | L x 4-byte characters | u16 S | S x 4096-byte path
// Readers take at most CONFIG_MAX_FAVOURITES favourites: a longer list (which older versions could write) is cut,
// never refused, so such a file cannot keep the program from starting. No wx here: the fuzz target and the store
// share this reader.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

constexpr int FAV_NAME_LEN = 32;
constexpr int CONFIG_PATH_LEN = 1024;
constexpr size_t FAV_RESERVED_BYTES = 512;
constexpr size_t FAV_FOLDER_BYTES = 4 * FAV_NAME_LEN + 4 * CONFIG_PATH_LEN + FAV_RESERVED_BYTES; // 4736
constexpr size_t SEARCH_PATH_BYTES = 4 * CONFIG_PATH_LEN;                                         // 4096
constexpr size_t CONFIG_MAX_FAVOURITES = 256;
constexpr uint8_t CONFIG_FORMAT = 1;

struct _FAV_FOLDER_
{
    wchar_t szName[FAV_NAME_LEN] = {};   // shown in the favourites list, at most 31 characters
    wchar_t szPath[CONFIG_PATH_LEN] = {}; // the folder, at most 1023 characters
};

struct _SEARCH_PATH_
{
    wchar_t szPath[CONFIG_PATH_LEN] = {};
};

struct CONFIG_RECORD
{
    std::vector<_FAV_FOLDER_> rgFavourites;
    wchar_t szLastAlbum[CONFIG_PATH_LEN] = {};
    std::vector<_SEARCH_PATH_> rgSearchPaths;
};

enum class CONFIG_READ
{
    Complete,   // favourites, last album folder and whatever search paths the file holds were read
    Incomplete, // the file ends before the last album folder: only the search paths are unset
    Damaged,    // the album folder's length does not fit its field: the favourites and the search paths were read
};

// Reads the record file from the stream into rec (which starts empty). An incomplete file leaves no favourites
// and an empty last album folder in rec. Never reads past what the stream holds. A stored album length that does
// not fit its field (0, or 1024 characters or more) is damage to that field alone: the album folder stays empty,
// the favourites before it are kept, and the search paths behind it are kept when the file's size places them
// (only on a stream whose size can be measured).
CONFIG_READ ReadConfigRecord(FILE* pFile, CONFIG_RECORD& rec);
// The file's bytes for rec: at most CONFIG_MAX_FAVOURITES favourites and 65535 search paths; the reserved bytes
// of each favourite are zero.
std::vector<uint8_t> EncodeConfigRecord(const CONFIG_RECORD& rec);
