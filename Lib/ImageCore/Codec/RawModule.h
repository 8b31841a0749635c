// The camera-raw module: the program's own shared object that holds every call into LibRaw, loaded beside the
// executable the first time a raw file is read, so the program starts without LibRaw and the libraries it brings.
// Its one export hands out the table of calls below; plain data crosses the boundary, the image types stay outside.
#pragma once

#include <cstdint>

// What LibRaw reads of a file's capture metadata, as LibRaw gives it.
struct RAW_FACTS
{
    char szMake[64] = {};
    char szModel[64] = {};
    bool bFlashUsed = false;
    float fExposureBias = 0;
    float fIsoSpeed = 0;
    float fShutter = 0;     // seconds
    float fAperture = 0;    // f-number
    float fFocalLength = 0; // mm
    unsigned nWidth = 0;
    unsigned nHeight = 0;
    unsigned rgGps[32] = {}; // LibRaw's GPS words
    int64_t nTimestamp = 0;  // seconds since 1970 of the camera's local date, 0 when the file holds none
};

// Takes the developed picture: nWidth x nHeight pixels of R, G, B and an unused word; false when it cannot.
using RawPictureSink = bool (*)(void* pContext, uint32_t nWidth, uint32_t nHeight, const uint16_t (*pPixels)[4]);

struct RAW_MODULE_CALLS
{
    // Develops the file (camera white balance, Adobe RGB, AHD, clipped highlights, linear 16 bits; the picture as
    // the camera's sensor holds it, its shown size reported) and hands the picture to the sink; false when LibRaw
    // cannot open, unpack or process the file, the size is empty or the sink refuses.
    bool (*Develop)(const char* pszPath, RawPictureSink fnSink, void* pContext);
    // The embedded preview as CRAW::LoadThumbnailFile gives it (a new[] block; null on failure).
    uint8_t* (*LoadThumbnail)(const char* pszPath, unsigned* pSize, int* pFormat);
    // The capture metadata; false when LibRaw cannot open the file.
    bool (*ReadFacts)(const char* pszPath, RAW_FACTS* pFacts);
};

// The name of the module's one export, a function returning its table.
extern const char* const RAW_MODULE_EXPORT;
using RawModuleExport = const RAW_MODULE_CALLS* (*)();

// The table of the module beside the program (loaded once, on the first call; any thread); null when it cannot be
// loaded, and every raw read then fails as for a file LibRaw cannot open.
const RAW_MODULE_CALLS* RawModule();
