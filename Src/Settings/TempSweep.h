// The start-up sweep of the private temp folder: temp files ("*.ovtmp") that earlier runs left behind are
// deleted once they are two whole days old, except the undo files that the crash-recovery status file still
// names, so a crash followed by a long weekend keeps its pages recoverable. Symbolic links, folders and hidden
// files are never touched. No wx here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The crash-recovery status file, kept in the private temp folder while editor pages are open.
extern const char* const CRASH_STATUS_FILE_NAME; // "OVStatus.flg"
// The extension every registered temp file carries.
extern const char* const TEMP_FILE_EXTENSION;    // ".ovtmp"
// Age in whole days from which a temp file counts as stale.
constexpr long STALE_TEMP_DAYS = 2;

// The undo-file paths the status file's bytes name, in their order (ParseStatusBytes in CrashStatusFile.h: reading
// stops at the first page that does not hold together; the pages before it still count).
std::vector<std::wstring> UndoFilesInStatusFile(const uint8_t* pData, size_t nSize);

// Deletes the stale temp files directly inside the folder, keeping every full path listed in rgKeep. nNow is the
// current time in seconds since 1970. Returns the number of files deleted; errors are ignored.
int SweepStaleTempFiles(const std::string& szFolder, time_t nNow, const std::vector<std::string>& rgKeep);
