// What the plug-ins need of the system: their private temp folder, the program's location as the program records it
// at every start ("global.cfg" in its user data folder), and starting a program with an argument vector - no shell,
// so no path can change what runs. Starting and the user notice go through replaceable functions so the tests
// watch them.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The first of TMPDIR, TMP and TEMP naming a folder that can be opened, else "."; inside it the plug-ins' private
// folder "trevix-plugins-<uid>", made 0700 and used only while it is a real folder owned by this user and closed to
// others. Empty when no such folder can be had.
std::string PluginTempFolder();
// The folder a temp variable would give, before the private folder: what CheckIfDirExists accepts.
std::string PluginTempBase();

// "global.cfg" in the program's user data folder: $XDG_DATA_HOME (when absolute) or the user's home folder with
// "/.local/share", then "/Trevix/global.cfg".
std::string ProgramLocationFile();

enum class PROGRAM_LOCATION
{
    Ok,
    Missing,  // no location file: the program was never started here
    Unusable, // too long, not an absolute path, or not an executable regular file
};
// Reads the location file whole (at most 4 KiB) and drops one trailing line feed.
PROGRAM_LOCATION ReadProgramLocation(std::string* pszProgram);

// Starts argv[0] with the arguments (no shell, no search of PATH) and, with bWait, waits for it: its exit status,
// -1 when it could not be started. Without bWait: 0 once started.
using PlugInLauncher = std::function<int(const std::vector<std::string>& rgArgs, bool bWait)>;
int LaunchProgram(const std::vector<std::string>& rgArgs, bool bWait);
// Tells the user something went wrong (header and text). The default writes to the standard error stream, the one
// place a plug-in loaded into any host can write to.
using PlugInNotice = std::function<void(const std::string& szHeader, const std::string& szText)>;
void ShowPlugInNotice(const std::string& szHeader, const std::string& szText);

// Replace the two for tests; an empty function restores the system's.
void SetPlugInLauncher(PlugInLauncher fn);
void SetPlugInNotice(PlugInNotice fn);
