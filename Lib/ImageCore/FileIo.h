// Whole-file reading with a size limit, and replacing a file's content safely: the new bytes go to a temp file in
// the same folder, which is renamed over the target only when every byte was written, so the old content is never
// left half-written. Paths are in the C library's multibyte encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads the whole regular file into rgData. False when it cannot be opened, is not a regular file, is larger than
// nLimit bytes or a read comes up short (rgData is then empty).
bool ReadFileBytes(const char* pszPath, size_t nLimit, std::vector<uint8_t>& rgData);

// Reads exactly nSize bytes from the open file, going on after short reads and interruptions; false on an error or
// an early end.
bool ReadAll(int fd, uint8_t* p, size_t nSize);

// Writes all nSize bytes to the open file, going on after short writes and interruptions; false on an error.
bool WriteAll(int fd, const uint8_t* p, size_t nSize);

// Writes nSize bytes as the new content of the file at pszPath through a temp file in the same folder and a rename.
// An existing file keeps its permission bits. False when anything fails; the target is then unchanged and no temp
// file is left behind. A symbolic link at the path is replaced by the new file, never followed.
bool WriteFileReplacing(const char* pszPath, const void* pData, size_t nSize);
