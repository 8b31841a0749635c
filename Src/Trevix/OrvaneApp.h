// The application object: reads the command line into the start mode and the two paths, fills the settings and
// path store g_Data, starts the main window, and at exit saves the record file and deletes the temp files.
// Main thread only.
#pragma once

#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/StartArgs.h"

#include <memory>

#include <wx/app.h>
#include <wx/snglinst.h>

// The message shown when the store cannot be filled at start.
extern const wchar_t* const INIT_DATA_FAILED_TEXT; // "Init application data failed"

// Fills the store on the given folders; on failure shows INIT_DATA_FAILED_TEXT through the native notice and
// returns false. bSweepTemp as in CGlobalData::Init.
bool InitApplicationData(CGlobalData& data, const SHELL_PATHS& paths, bool bSweepTemp);

// The environment variable that names a file the started program appends its log lines to, for the tests that drive
// the program and for support: the shipped string table names no log file, so the log is otherwise off.
extern const char* const LOG_FILE_SWITCH; // "TREVIX_LOG"
// Turns the log on into the file at szPath, appended to and never deleted. Refused (false, the log as it was) for an
// empty or relative path, and when the string table names a log file itself (that one stays in use).
bool SwitchLogOn(const wxString& szPath);

// The folder of the single-instance lock file: $XDG_RUNTIME_DIR, else the user's cache folder ($XDG_CACHE_HOME or
// ~/.cache, made 0700 when missing), never the home folder itself; empty (the window library's choice) when none
// can be had.
wxString InstanceLockFolder();

class COrvaneApp : public wxApp
{
public:
    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    const START_ARGS& StartArgs() const { return m_args; }

private:
    bool StartMainWindow();

    // Holds the lock file "Trevix" in the home folder while the program runs. A second instance starts all the
    // same, but leaves the temp files alone: they may be the first instance's.
    std::unique_ptr<wxSingleInstanceChecker> m_pInstanceChecker;
    START_ARGS m_args;
};
