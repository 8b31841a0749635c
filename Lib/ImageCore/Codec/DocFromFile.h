// A photo file turned into a layered document: any picture the image codec reads, or a developed camera raw
// file, becomes the document's only layer (the background). Main thread; the document lock is taken only for the
// final installation, the raw lock only around development.
#pragma once

class COVDoc;
class CHalvicImage8;
class CHalvicImage16;

// Results of LoadFromFlatFile.
constexpr int FLAT_LOAD_FAILED = 0;
constexpr int FLAT_LOAD_OK = 1;
constexpr int FLAT_LOAD_OK_NO_COLORSPACE = 2; // a JPEG whose metadata names no colour space (loaded as sRGB)
// Added to either success: a colour JPEG cut short, loaded with the rows it holds and the rest mid grey.
constexpr int FLAT_LOAD_TRUNCATED = 4;

// Reads the file into a new background layer named after the file (name and extension, cut to the layer name
// field) and makes it the document's only layer: canvas = picture size, path = pszPath, current layer 0, the
// content-changed flag clear. JPEG, BMP, TIFF, TGA and PCX pictures get alpha 255, PNG and GIF keep theirs; JPEG
// chroma is smoothed (UVSmooth). The colour space is Adobe RGB when the metadata says so, sRGB otherwise. On
// FLAT_LOAD_FAILED the document is untouched.
int LoadFromFlatFile(COVDoc* pDoc, const wchar_t* pszPath);
// The picture LoadFromFlatFile would make the background, into pImage: an image that already has the picture's
// size keeps its plane, so a batch loading many photos of one size does not map and clear a new plane for each.
// On FLAT_LOAD_FAILED the image may hold part of a picture.
int LoadFlatPicture(const wchar_t* pszPath, CHalvicImage16* pImage);
// The same with the 8-bit picture read into load8, which keeps its plane for the next photo of the same size.
int LoadFlatPicture(const wchar_t* pszPath, CHalvicImage16* pImage, CHalvicImage8* pLoad8);

// In place: when fewer than a tenth of the pixels' worth of 2x2 blocks show chroma detail, the chroma is taken to
// be block-replicated and is interpolated between the blocks' top-left pixels; otherwise only the round trip
// through YUV touches the pixels.
void UVSmooth(CHalvicImage8* pImage);
