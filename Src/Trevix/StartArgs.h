// The command line: "-h" (help), "-o" (open the file at start), "-i" with a number (host plug-in mode: the start
// mode is the number plus 1, accepted from 0 to 4) and one optional file. A file without "-i" gives mode 10, no
// argument mode 0. The file is made absolute against the current folder with "." and ".." resolved.
#pragma once

#include <wx/cmdline.h>
#include <wx/string.h>

// Start modes that the main window receives.
constexpr long long START_MODE_NORMAL = 0;     // album shown, crash recovery offered
constexpr long long START_MODE_PLUGIN_EDIT = 1;
constexpr long long START_MODE_PLUGIN_COLORKEY = 2;
constexpr long long START_MODE_PLUGIN_INOUT = 3;
constexpr long long START_MODE_PLUGIN_LAST = 5;
constexpr long long START_MODE_FILE = 10;      // a file given without "-i"

extern const wxCmdLineEntryDesc g_cmdLineDesc[];

struct START_ARGS
{
    long long nStartMode = START_MODE_NORMAL;
    wxString szInputPath; // the file argument, absolute
    wxString szOpenPath;  // the file to open at start ("-o"), else empty
};

// Fills args from a parser that has parsed its arguments against g_cmdLineDesc; szCwd is the folder relative
// file arguments are taken from (empty: the current folder). False refuses the start: "-i" without a file or with
// a number outside 0 to 4.
bool ReadStartArgs(const wxCmdLineParser& parser, const wxString& szCwd, START_ARGS& args);
