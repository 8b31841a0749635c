// CRAW: the one way the program reads camera raw files, through LibRaw (whose calls live in the camera-raw module,
// RawModule.h): development into a 16-bit working image, the embedded preview for thumbnails and the capture
// metadata. Every call is made between LockDCRaw(true) and LockDCRaw(false) (the process-wide g_rawmutex), on any
// thread. Each operation makes its own LibRaw processor.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/Exif/ExifInfo.h"

class CHalvicImage16;

// Kinds of embedded preview handed out by LoadThumbnailData.
constexpr int RAW_THUMB_OTHER = 0;  // any other form
constexpr int RAW_THUMB_JPEG = 1;   // a JPEG stream
constexpr int RAW_THUMB_BITMAP = 2; // u16 width, u16 height (little-endian), then width x height R, G, B triples

class CRAW
{
public:
    CRAW() = default;
    ~CRAW() = default;

    // true enters g_rawmutex, false leaves it.
    static void LockDCRaw(bool bLock);
    // True when the path's extension (after its last dot) is one the image codec calls camera raw.
    static bool IsFileSupported(const char* pszPath);
    // Develops the file into pImage: camera white balance, Adobe RGB output, AHD interpolation, clipped
    // highlights, linear 16-bit values, sensor orientation, alpha 65535. False for an unsupported extension or a
    // file LibRaw cannot open, unpack or process (pImage unchanged), or no memory for the image (pImage empty).
    bool DevelopRAW(const wchar_t* pszPath, CHalvicImage16* pImage);
    // The same development without the extension check (LibRaw decides what it opens).
    static bool DevelopRawFile(const char* pszPath, CHalvicImage16* pImage);
    // A new block (delete[]) holding the embedded preview, its byte count in *pSize and its kind (RAW_THUMB_) in
    // *pFormat; null on failure.
    uint8_t* LoadThumbnailData(const wchar_t* pszPath, unsigned* pSize, int* pFormat);
    static uint8_t* LoadThumbnailFile(const char* pszPath, unsigned* pSize, int* pFormat);
    // Fills fields of pInfo from the raw file's own metadata; false for an unsupported or unreadable file.
    bool LoadExifData(const wchar_t* pszPath, EXIF_INFO* pInfo);
    // Development reports no progress; the callback is accepted and not used.
    void SetCallback(void* pCallback) {}
};
