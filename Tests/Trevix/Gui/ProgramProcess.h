// The built program started in a process of its own, as a user starts it: its home, data, configuration and temp
// folders inside a test's folders, standard output and error kept in files, its log on (into the file the
// environment's TREVIX_LOG names, else "program.log" in the folders), extra environment variables, a wait for a
// line of the log and for the exit with a wall-clock limit, and its top-level window found on the X display (by the
// process id GTK stores on it) to be photographed and asked to close as a window manager would.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "Tests/Trevix/ShellFixture.h"

class CProgramRun
{
public:
    // Wall-clock limits of the waits.
    static constexpr int WAIT_MS = 60000;

    ~CProgramRun();

    // Starts the program with the arguments (argv[0] excluded) and these variables added to the environment; false
    // when it cannot be started.
    bool Start(const CShellFolders& folders, const std::vector<std::string>& rgArgs,
               const std::vector<std::pair<std::string, std::string>>& rgEnv);
    // Starts another program (a benchmark's peer) the same way.
    bool StartProgram(const std::string& szProgram, const CShellFolders& folders, const std::vector<std::string>& rgArgs,
                      const std::vector<std::pair<std::string, std::string>>& rgEnv);
    // Waits until what this run wrote into the program's log holds szText; false when the program ended or the time
    // ran out first.
    bool WaitForOutput(const std::string& szText, int nMs = WAIT_MS);
    // Waits for the end: the exit code, or -1 when the program was killed by a signal or still ran after nMs (it is
    // then killed).
    int Wait(int nMs = WAIT_MS);
    pid_t Pid() const { return m_pid; }
    std::string Output() const;
    std::string Errors() const;
    // What this run wrote into the program's log so far (each line "<milliseconds> <text>"; a log file shared by
    // several runs keeps the earlier runs' lines before it), and the log's file.
    std::string Log() const;
    const std::string& LogPath() const { return m_szLog; }

    // The program's shown top-level window on the display, 0 when there is none yet; waits up to nMs.
    unsigned long FindWindow(int nMs = WAIT_MS) const;
    // Sends the window manager's close request (WM_DELETE_WINDOW) to the window.
    bool RequestClose(unsigned long nWindow) const;
    // Writes what the display shows of the window as PNG; false when ImageMagick's import fails.
    static bool Photograph(unsigned long nWindow, const std::string& szPath);

private:
    // Whether the process has ended (its exit code is then kept).
    bool HasEnded();

    std::string m_szOut;
    std::string m_szErr;
    std::string m_szLog;
    size_t m_nLogFrom = 0; // the log's size when this run started
    pid_t m_pid = -1;
    bool m_bEnded = false;
    int m_nExit = -1;
};

// The program's full path, given by the build.
std::string ProgramPath();

// The log line of the window's first painted frame, followed by the start mode.
extern const char* const FIRST_FRAME_LINE; // "First frame painted: start mode "
// The log line of the editor pages open once the start-up finished: "<n>" or "<n>, side panels <n>, picture <x> <y>
// <w> <h>" follows.
extern const char* const EDITOR_PAGES_LINE; // "Editor pages: "
// The environment of a test run: GTK's critical warnings fatal, and the leak checker told about the libraries' own
// start-up allocations (a file written into the folders).
std::vector<std::pair<std::string, std::string>> ProgramEnv(const CShellFolders& folders);
// Fails the test when the standard error holds what must never appear there (GTK criticals and warnings,
// sanitizer reports).
void ExpectCleanErrors(const std::string& szErrors);
