// Where scheme files live: the program's "Schemes" folder beside its resources (read-only once installed) and the
// user's own "Schemes" folder in the user data folder, where the make-scheme dialog saves. Lists of schemes show
// both, and a scheme may run a scheme of either inside it. Main thread (reads g_App and g_Data).
#pragma once

#include <string>
#include <vector>

// The user's scheme folder, without a trailing "/"; empty while the settings store has no user data folder.
std::wstring GetUserSchemeFolder();
// The program's scheme folder, without a trailing "/".
std::wstring GetProgramSchemeFolder();

// The scheme folders: the program's, then the user's while there is a user data folder.
std::vector<std::wstring> GetSchemeFolders();

// Gives the scheme runner the scheme folders as the folders whose schemes a nested-scheme step may run, so the
// schemes the user saved are as good inside another scheme as the program's own. False, with the runner's folders
// left as they were, when a folder's path cannot be converted to the file system's form.
bool ShareSchemeFoldersWithRunner();

struct SCHEME_FILE
{
    std::wstring szName; // the file name without extension
    std::wstring szPath;
};

// The scheme files (regular files ending in ".ovscm") of the scheme folders in their order, each folder's sorted by
// name. A missing or unreadable folder lists nothing.
std::vector<SCHEME_FILE> ListSchemeFiles();
