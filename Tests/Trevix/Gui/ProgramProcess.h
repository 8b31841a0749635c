// The built program started in a process of its own, as a user starts it: its home, data, configuration and temp
// folders inside a test's folders, standard output and error kept in files, extra environment variables, a wait
// for a line of output and for the exit with a wall-clock limit, and its top-level window found on the X display
// (by the process id GTK stores on it) to be photographed and asked to close as a window manager would.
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
    // Waits until the standard output holds szText; false when the program ended or the time ran out first.
    bool WaitForOutput(const std::string& szText, int nMs = WAIT_MS);
    // Waits for the end: the exit code, or -1 when the program was killed by a signal or still ran after nMs (it is
    // then killed).
    int Wait(int nMs = WAIT_MS);
    pid_t Pid() const { return m_pid; }
    std::string Output() const;
    std::string Errors() const;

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
    pid_t m_pid = -1;
    bool m_bEnded = false;
    int m_nExit = -1;
};

// The program's full path, given by the build.
std::string ProgramPath();

// The window's report of its first painted frame (the test switch TREVIX_FIRST_FRAME), followed by the mode.
extern const char* const FIRST_FRAME_LINE;
// The environment of a test run: the test switch with its value ("print" or "exit"), GTK's critical warnings fatal,
// and the leak checker told about the libraries' own start-up allocations (a file written into the folders).
std::vector<std::pair<std::string, std::string>> ProgramEnv(const CShellFolders& folders, const char* pszSwitch);
// Fails the test when the standard error holds what must never appear there (GTK criticals and warnings,
// sanitizer reports).
void ExpectCleanErrors(const std::string& szErrors);
