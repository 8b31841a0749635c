// The writers behind the save dialog, free of any display so they are tested on their own: the save back over the
// photo a document came from, by the photo's type, and the project file of a page. Main thread (they read the
// caller's images and metadata, which the caller keeps still). Both first remove the temp files that a run killed while
// saving into the same folder left there (SaveLeftovers.h).
#pragma once

#include <string>

class CHalvicImage8;
class CMetaData;
class COVDoc;

// What a save back of an image type writes: the alpha plane, and the page's metadata afterwards.
struct SAVE_BACK_RULE
{
    bool bAlpha;
    bool bMetadata;
};
SAVE_BACK_RULE SaveBackRule(int nImageType);

// Writes the flattened 8-bit picture over pszSource by its type (IMAGE_TYPE_*): JPEG through the JPEG writer at
// quality argument nJpegQuality and nDpi, every other type through the image writer by extension, then the metadata
// where the rule says so. Everything goes to a temp file beside the source first, which replaces the source only
// when picture and metadata were both written: on any failure the source is byte-identical and no temp file stays.
// False for raw, unknown types and every failure.
bool WriteSaveBack(const wchar_t* pszSource, int nImageType, const CHalvicImage8& image, CMetaData* pMeta,
                   int nJpegQuality, int nDpi);

// Writes the project file of a document and its page's metadata (may be null: no metadata) through the project
// container's writer: an existing file is replaced only when the whole project was written. Holds the document's
// lock while it streams. False on any failure (no new file, an existing one unchanged).
bool WritePageProject(const wchar_t* pszPath, COVDoc* pDoc, CMetaData* pMeta);
