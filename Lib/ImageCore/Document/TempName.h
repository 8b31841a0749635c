// Names of the program's temp files (undo files, page memory), behind a seam that the application's settings and
// path store replaces once it exists. The default namer keeps one private folder per run, made with mkdtemp
// (0700) under $TMPDIR (else /tmp); names are unique within the run even within one second. Thread-safe.
#pragma once

#include <cstdio>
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
    // The private folder the names lie in; empty when the namer has none, so no path counts as inside it.
    virtual std::wstring GetFolder() { return std::wstring(); }
};

// Installs the namer every GetTempFileName call goes to; null restores the default. The namer is not owned.
void SetTempFileNamer(ITempFileNamer* pNamer);
bool GetTempFileName(wchar_t* pszOut, int nOutLen, const wchar_t* pszPrefix);

// The installed namer's private folder.
std::wstring TempFolder();
// True when the path names a file directly inside the installed namer's folder: the folder, "/" and one plain
// name (no further "/", not "." or ".."). Used before opening a temp-file path that came from a file.
bool IsInsideTempFolder(const wchar_t* pszPath);
// Creates the file exclusively (O_EXCL, O_NOFOLLOW, mode 0600) and opens it for reading and writing; null when
// it exists already, is a link or cannot be made.
FILE* CreateTempFileExclusive(const wchar_t* pszPath);
// Opens an existing file without following a symbolic link: for reading, or for reading and writing ("rb+").
// Null when it is missing, is a link or is not a regular file.
FILE* OpenTempFileNoFollow(const wchar_t* pszPath, bool bWrite);

// The default namer's private folder (made on first use) and the full paths it has handed out.
std::wstring DefaultTempFolder();
std::vector<std::wstring> RegisteredTempFiles();
// Deletes every registered file that exists and forgets the list; the application calls it when it ends.
void DeleteRegisteredTempFiles();
