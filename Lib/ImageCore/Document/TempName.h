// Names of the program's temp files (undo files, page memory), behind a seam that the application's settings and
// path store replaces once it exists. The default namer keeps one private folder per run, made with mkdtemp
// (0700) under $TMPDIR (else /tmp); names are unique within the run even within one second. Thread-safe.
#pragma once

#include <string>
#include <vector>

class ITempFileNamer
{
public:
    virtual ~ITempFileNamer() = default;
    // Writes the folder, "/" and a new name made of the prefix, the time in whole seconds, a counter and
    // ".ovtmp" into pszOut (at most nOutLen characters, terminator included) and registers the name for deletion
    // at the end of the program. The file is not created. False when no name fits or no folder can be had.
    virtual bool GetTempFileName(wchar_t* pszOut, int nOutLen, const wchar_t* pszPrefix) = 0;
};

// Installs the namer every GetTempFileName call goes to; null restores the default. The namer is not owned.
void SetTempFileNamer(ITempFileNamer* pNamer);
bool GetTempFileName(wchar_t* pszOut, int nOutLen, const wchar_t* pszPrefix);

// The default namer's private folder (made on first use) and the full paths it has handed out.
std::wstring DefaultTempFolder();
std::vector<std::wstring> RegisteredTempFiles();
// Deletes every registered file that exists and forgets the list; the application calls it when it ends.
void DeleteRegisteredTempFiles();
