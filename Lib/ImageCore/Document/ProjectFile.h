// The project file (.ovoc): a u32 count of the page's metadata items (0: no metadata block), the document stream
// with selection and saved masks, then the metadata block, which runs to the end of the file. The metadata block
// is written and read by the caller's functions (the metadata store), so this file knows only the framing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

class COVDoc;

// Writes the project through a temp file in the same folder and a rename, so an existing file is never left
// half-written. fnWriteMeta runs only when nMetaItems is not 0. False on any failure (the target is unchanged).
bool WriteProjectFile(const char* pszPath, COVDoc* pDoc, uint32_t nMetaItems,
                      const std::function<bool(FILE*)>& fnWriteMeta);
// Reads a project into the document; fnReadMeta gets the file behind the stream and the stored item count, and
// runs only when that count is not 0. False when the file cannot be opened, the stream is bad (the document is
// then empty) or fnReadMeta fails.
bool ReadProjectFile(const char* pszPath, COVDoc* pDoc, const std::function<bool(FILE*, uint32_t)>& fnReadMeta);
