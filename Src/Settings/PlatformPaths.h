// Where the shell keeps its files on this system (XDG layout): user data in ~/.local/share/Trevix, settings and
// the preset folder in ~/.config, machine-wide settings in the data folder under the install prefix (read-only for
// users), temp files under $TMPDIR. The store takes every folder from one SHELL_PATHS record, so tests point it
// at a temp folder instead of the user's home.
#pragma once

#include <wx/string.h>

// The application name; the user data folder is named after it.
extern const wchar_t* const TREVIX_APP_NAME;

struct SHELL_PATHS
{
    wxString szUserData;    // the user's data folder for this program (settings file, record file, global.cfg)
    wxString szMachineData; // the machine-wide data folder (settings file of machine scope)
    wxString szUserConfig;  // the user's configuration folder (the preset folder lies in it)
    wxString szHome;        // the user's home folder (installer's language flag, default album folder)
    wxString szExecutable;  // full path of the running program
    wxString szTempBase;    // the folder private temp folders are made in
};

// The folders of this system: $XDG_DATA_HOME (else ~/.local/share) + "/" + the application name, the window
// library's data folder, $XDG_CONFIG_HOME (else ~/.config), $HOME, the executable's path and $TMPDIR (else /tmp).
SHELL_PATHS SystemShellPaths();

// The user's configuration folder alone (as in SystemShellPaths).
wxString UserConfigFolder();
// The folder of the running program's executable, without a trailing "/".
wxString ProgramFolder();

// True when the folder exists or was created; missing parents are created too, each with mode 0700. An existing
// folder keeps its permissions. False when a part of the path is not a folder or cannot be made.
bool CreateDir(const wxString& szPath);
// True when the path names an existing folder.
bool IsFolder(const wxString& szPath);
