// The project file (.ovoc): a u32 count of the page's metadata items (0: no metadata block), the document stream
// with selection and saved masks, then the metadata block, which runs to the end of the file. The metadata block
// is written and read by the caller's functions (the metadata store), so this file knows only the framing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include "Lib/ImageCore/Document/DocDamage.h"

class COVDoc;

// Writes the project through a temp file in the same folder and a rename, so an existing file is never left
// half-written. fnWriteMeta runs only when nMetaItems is not 0. False on any failure (the target is unchanged).
bool WriteProjectFile(const char* pszPath, COVDoc* pDoc, uint32_t nMetaItems,
                      const std::function<bool(FILE*)>& fnWriteMeta);
// Reads a project into the document; fnReadMeta gets the file behind the stream and the stored item count, runs
// only when that count is not 0, and must read exactly that many items (false when it cannot). False when the file
// cannot be opened, the stream is bad, the document has no layer or a canvas outside its limits (CheckDocumentShape),
// bytes are left behind the stream or the metadata block, or fnReadMeta fails; *pDamage (may be null) then says why
// and the document is empty.
bool ReadProjectFile(const char* pszPath, COVDoc* pDoc, const std::function<bool(FILE*, uint32_t)>& fnReadMeta,
                     DOC_DAMAGE* pDamage = nullptr);
