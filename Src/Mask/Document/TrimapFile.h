// The trimap file of an in/out extraction: the two masks as one grey picture beside the photo, named after the photo
// with ".trimap.bmp" appended. 0 is surely background, 128 undecided, 255 surely object. Written as a 24-bit BMP
// (blue, green and red all the value, no alpha, 72 dots per inch) through a temp file and a rename; read from any
// picture format the program opens.
// Threads: main thread (the document's masks are the page's).
#pragma once

#include <cstdint>
#include <string>

class CMaskDoc;

namespace TrimapFile
{
// The file's values.
constexpr uint8_t BACKGROUND = 0;
constexpr uint8_t UNDECIDED = 128;
constexpr uint8_t OBJECT = 255;
// Appended to the photo's path.
constexpr const wchar_t* SUFFIX = L".trimap.bmp";
// The file's resolution.
constexpr uint32_t DPI = 72;

// The photo's path with the suffix, built as text (the path never becomes a format); empty without a photo path.
std::wstring PathOf(const wchar_t* pszPhotoPath);
// Writes the document's masks: per pixel BACKGROUND where the outer mask is 128 or below, else UNDECIDED where the
// inside mask is 128 or below, else OBJECT. False, nothing written, without a photo path, without both mask planes,
// with planes of another size than each other, or when the picture cannot be made or written.
bool Save(const CMaskDoc& doc);
// Reads the file into the masks by each pixel's red: UNDECIDED gives inside 0 and outer 255, OBJECT inside 255 and
// outer 255, anything else 0 and 0. A mask without a plane gets one of the working image's size. False, masks
// unchanged, without a photo path, when the file cannot be read, when its picture's size differs from the working
// image's, or when a plane cannot be had.
bool Load(CMaskDoc& doc);
} // namespace TrimapFile
