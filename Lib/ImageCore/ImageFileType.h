// The image kind of a file by its name, as the whole system numbers it (the image codec's GetImageType answers
// with this function). Only the text after the last dot of the last path component counts, in any letter case.
#pragma once

#include <cstdint>

constexpr int IMAGE_TYPE_NONE = -1;
constexpr int IMAGE_TYPE_JPEG = 1;
constexpr int IMAGE_TYPE_BMP = 2;
constexpr int IMAGE_TYPE_GIF = 3;
constexpr int IMAGE_TYPE_PNG = 4;
constexpr int IMAGE_TYPE_TIFF = 5;
constexpr int IMAGE_TYPE_TGA = 6;
constexpr int IMAGE_TYPE_PCX = 7;
constexpr int IMAGE_TYPE_RAW = 8;

// The longest side of a picture opened as a document, a preview or a thumbnail; longer ones are refused before
// they are decoded.
constexpr uint32_t IMAGE_MAX_LOAD_SIDE = 20000;

// 1 jpg/jpeg, 2 bmp, 3 gif, 4 png, 5 tif/tiff, 6 tga, 7 pcx, 8 the camera-raw extensions (raw, rw1, nef, nrw, cr2,
// crw, orf, mrw, pef, ptx, dcr, erf, dng, srf, sr2, arw, raf, rw2, bay, srw); -1 for anything else, a last path
// component without a dot, and an empty or null path.
int GetImageFileType(const wchar_t* pszPath);

// The imaging kit format (KIT_FORMAT_) that reads and writes an image kind; KIT_FORMAT_UNKNOWN for raw, none and
// anything else.
int KitFormatOfImageType(int nType);
// The image kind a kit format reads (the inverse of KitFormatOfImageType); IMAGE_TYPE_NONE for formats outside it.
int ImageTypeOfKitFormat(int nFormat);
