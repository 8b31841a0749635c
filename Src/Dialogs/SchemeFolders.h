// Where scheme files live: the program's "Schemes" folder beside its resources (read-only once installed) and the
// user's own "Schemes" folder in the user data folder, where the make-scheme dialog saves. Lists of schemes show
// both. Main thread (reads g_App and g_Data).
#pragma once

#include <string>
#include <vector>

// The user's scheme folder, without a trailing "/"; empty while the settings store has no user data folder.
std::wstring GetUserSchemeFolder();
// The program's scheme folder, without a trailing "/".
std::wstring GetProgramSchemeFolder();

struct SCHEME_FILE
{
    std::wstring szName; // the file name without extension
    std::wstring szPath;
};

// The scheme files (regular files ending in ".ovscm") of the program's folder, then of the user's, each sorted by
// name. A missing or unreadable folder lists nothing.
std::vector<SCHEME_FILE> ListSchemeFiles();
