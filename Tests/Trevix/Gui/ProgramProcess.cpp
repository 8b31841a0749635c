// Starting the built program, waiting for it, and finding, photographing and closing its window through X.
#include "Tests/Trevix/Gui/ProgramProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Src/Trevix/OrvaneApp.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Runs a program as a child process in folders of its own and watches it from outside, through its
// files, its exit status and the X server. StartProgram builds the environment and arguments,
// sends stdout and stderr to files and remembers how long the log already was. The waiting methods
// poll, and HasEnded collects the exit status, which can be done only once per child; m_bEnded
// records that for Wait and the destructor. Window functions open a display connection of their
// own for each call. ProgramEnv and ExpectCleanErrors belong together: the first sets up how
// errors are reported, the second searches stderr for them.
extern char** environ;

namespace
{
// Polls cond every few milliseconds until it holds or nMs passed.
bool PollUntil(const std::function<bool()>& cond, int nMs)
{
    // The steady clock keeps the limit right when the system time is changed. The condition is
    // tested before the deadline, so it runs at least once even with nMs at 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    while (!cond())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string ReadText(const std::string& szPath)
{
    const std::vector<uint8_t> rg = ReadBytes(szPath);
    return std::string(rg.begin(), rg.end());
}

// The process id GTK stored on a window, 0 when none.
unsigned long WindowPid(Display* pDisplay, Window w, Atom atomPid)
{
    Atom type = None;
    int nFormat = 0;
    unsigned long nItems = 0;
    unsigned long nAfter = 0;
    unsigned char* pData = nullptr;
    unsigned long nPid = 0;
    if (XGetWindowProperty(pDisplay, w, atomPid, 0, 1, False, XA_CARDINAL, &type, &nFormat, &nItems, &nAfter,
                           &pData) == Success &&
        pData)
    {
        // Xlib hands out items of format 32 as longs, also where a long has 64 bits, hence the
        // cast to unsigned long and not to a 32-bit type.
        if (type == XA_CARDINAL && nFormat == 32 && nItems == 1)
            nPid = *reinterpret_cast<unsigned long*>(pData);
        XFree(pData);
    }
    return nPid;
}

// The first viewable window below w (w included) that carries the process id.
Window FindByPid(Display* pDisplay, Window w, Atom atomPid, unsigned long nPid)
{
    XWindowAttributes attr;
    // A match that is not viewable does not end the search: its children are still looked through,
    // and then its siblings.
    if (WindowPid(pDisplay, w, atomPid) == nPid && XGetWindowAttributes(pDisplay, w, &attr) &&
        attr.map_state == IsViewable)
        return w;
    Window root = 0;
    Window parent = 0;
    Window* pChildren = nullptr;
    unsigned int nChildren = 0;
    if (!XQueryTree(pDisplay, w, &root, &parent, &pChildren, &nChildren))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < nChildren && !found; i++)
        found = FindByPid(pDisplay, pChildren[i], atomPid, nPid);
    if (pChildren)
        XFree(pChildren);
    return found;
}
} // namespace

std::string ProgramPath()
{
    return TREVIX_PROGRAM_PATH;
}

CProgramRun::~CProgramRun()
{
    // Once the child has been reaped its process id may belong to another process, so an ended run
    // must not be killed again.
    if (m_pid > 0 && !m_bEnded)
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool CProgramRun::Start(const CShellFolders& folders, const std::vector<std::string>& rgArgs,
                        const std::vector<std::pair<std::string, std::string>>& rgEnv)
{
    return StartProgram(ProgramPath(), folders, rgArgs, rgEnv);
}

bool CProgramRun::StartProgram(const std::string& szProgram, const CShellFolders& folders,
                               const std::vector<std::string>& rgArgs,
                               const std::vector<std::pair<std::string, std::string>>& rgEnv)
{
    m_szOut = folders.File("stdout.txt");
    m_szErr = folders.File("stderr.txt");
    m_szLog = folders.File("program.log");
    // A log path given by the caller replaces the default; if it is given more than once, the last
    // one wins. It is left out of the copying below because rgAll already carries it.
    for (const auto& kv : rgEnv)
        if (kv.first == LOG_FILE_SWITCH)
            m_szLog = kv.second;
    // The log may hold lines of an earlier run. Log() skips this many bytes, so a wait can't be
    // met by old text.
    m_nLogFrom = ReadText(m_szLog).size();
    std::vector<std::pair<std::string, std::string>> rgAll = {
        {"HOME", folders.File("home")},
        {"XDG_DATA_HOME", folders.File("data")},
        {"XDG_CONFIG_HOME", folders.File("config")},
        {"TMPDIR", folders.File("tmp")},
        {LOG_FILE_SWITCH, m_szLog},
    };
    for (const auto& kv : rgEnv)
        if (kv.first != LOG_FILE_SWITCH)
            rgAll.push_back(kv);
    std::vector<std::string> rgEnvText;
    for (char** p = environ; *p; p++)
    {
        const std::string sz(*p);
        // The comparison includes the equals sign, so replacing HOME leaves a variable such as
        // HOMEPAGE alone. Inherited variables that are replaced are dropped, not left beside the
        // new value.
        bool bReplaced = false;
        for (const auto& kv : rgAll)
            bReplaced = bReplaced || sz.compare(0, kv.first.size() + 1, kv.first + "=") == 0;
        if (!bReplaced)
            rgEnvText.push_back(sz);
    }
    for (const auto& kv : rgAll)
        rgEnvText.push_back(kv.first + "=" + kv.second);
    // These pointers lead into the strings of rgEnvText, which must not grow or change from here
    // until the spawn. The same holds for rgArgText and rgArgv.
    std::vector<char*> rgEnvp;
    for (std::string& sz : rgEnvText)
        rgEnvp.push_back(sz.data());
    rgEnvp.push_back(nullptr);

    std::vector<std::string> rgArgText = {szProgram};
    rgArgText.insert(rgArgText.end(), rgArgs.begin(), rgArgs.end());
    std::vector<char*> rgArgv;
    for (std::string& sz : rgArgText)
        rgArgv.push_back(sz.data());
    rgArgv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Truncated on each start, unlike the log, so Output() and Errors() hold this run's text only.
    posix_spawn_file_actions_addopen(&actions, 1, m_szOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, m_szErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int nResult = posix_spawn(&m_pid, szProgram.c_str(), &actions, nullptr, rgArgv.data(), rgEnvp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With -1 HasEnded reports true and Wait returns -1 at once, so nothing waits for a child that
    // never started.
    if (nResult != 0)
        m_pid = -1;
    return nResult == 0;
}

bool CProgramRun::HasEnded()
{
    if (m_bEnded || m_pid <= 0)
        return true;
    int nStatus = 0;
    // WNOHANG makes this return 0 while the child runs. The call that does get the id also reaps
    // the child, so the status has to be stored now.
    if (waitpid(m_pid, &nStatus, WNOHANG) != m_pid)
        return false;
    m_bEnded = true;
    // An exit code of 3 gives 3; an end by a signal gives -1, the same value as a run that Wait
    // had to kill.
    m_nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return true;
}

bool CProgramRun::WaitForOutput(const std::string& szText, int nMs)
{
    // Searches the program's log, not its stdout.
    auto found = [&] { return Log().find(szText) != std::string::npos; };
    // An ended program writes nothing more: the wait ends with it.
    PollUntil([&] { return found() || HasEnded(); }, nMs);
    // Looked up once more because the wait may have ended with the program's exit, and its last
    // lines may have been written after the previous look.
    return found();
}

int CProgramRun::Wait(int nMs)
{
    if (m_pid <= 0)
        return -1;
    if (!PollUntil([&] { return HasEnded(); }, nMs))
    {
        // A program that overstays the limit is killed and reaped here, so no child is left behind
        // and later calls return -1 without waiting.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_bEnded = true;
        m_nExit = -1;
    }
    return m_nExit;
}

std::string CProgramRun::Output() const
{
    return ReadText(m_szOut);
}

std::string CProgramRun::Errors() const
{
    return ReadText(m_szErr);
}

std::string CProgramRun::Log() const
{
    const std::string szAll = ReadText(m_szLog);
    // The start is capped at the file's size, since substr throws when it lies past the end, as it
    // would if the log had become shorter.
    return szAll.substr(std::min(m_nLogFrom, szAll.size()));
}

unsigned long CProgramRun::FindWindow(int nMs) const
{
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return 0;
    const Atom atomPid = XInternAtom(pDisplay, "_NET_WM_PID", False);
    Window found = 0;
    // The window appears some time after the start, so the whole tree is searched anew on each
    // poll. After the time limit the result is 0.
    PollUntil(
        [&] {
            found = FindByPid(pDisplay, DefaultRootWindow(pDisplay), atomPid, static_cast<unsigned long>(m_pid));
            return found != 0;
        },
        nMs);
    XCloseDisplay(pDisplay);
    return found;
}

bool CProgramRun::RequestClose(unsigned long nWindow) const
{
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return false;
    XEvent ev;
    std::memset(&ev, 0, sizeof(ev));
    // This is the message a window manager sends when the user clicks the close button. The
    // program can then shut down in its own way and give a real exit code, unlike with SIGKILL.
    ev.xclient.type = ClientMessage;
    ev.xclient.window = nWindow;
    ev.xclient.message_type = XInternAtom(pDisplay, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(pDisplay, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    const bool bSent = XSendEvent(pDisplay, nWindow, False, NoEventMask, &ev) != 0;
    // Makes sure the server has handled the event before the connection closes. The result tells
    // only that the event was sent, not that the window closed.
    XSync(pDisplay, False);
    XCloseDisplay(pDisplay);
    return bSent;
}

bool CProgramRun::Photograph(unsigned long nWindow, const std::string& szPath)
{
    const std::string szCommand =
        "import -window " + std::to_string(nWindow) + " png24:'" + szPath + "' > /dev/null 2>&1";
    return std::system(szCommand.c_str()) == 0;
}

// Beginnings of log lines: the program's own values follow, so they are searched for as parts of
// the text.
const char* const FIRST_FRAME_LINE = "First frame painted: start mode ";
const char* const EDITOR_PAGES_LINE = "Editor pages: ";

namespace
{
// GTK, GLib, fontconfig and Pango keep their start-up allocations for the life of the process; a leak report about
// them is not about this program. Everything else the sanitizer build reports counts.
const char* const LIBRARY_LEAKS = "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
                                  "leak:libgio-2.0.so\nleak:libfontconfig.so\nleak:libpango\nleak:libharfbuzz.so\n"
                                  "leak:libcairo.so\nleak:libX11.so\nleak:libatk\nleak:libdbus-1.so\n"
                                  "leak:libgdk_pixbuf-2.0.so\nleak:libatspi.so\n";
} // namespace

std::vector<std::pair<std::string, std::string>> ProgramEnv(const CShellFolders& folders)
{
    // The sanitizer reads this file by its path in the child, so the folders must outlive the run.
    const std::string szSupp = folders.File("lsan.supp");
    WriteBytes(szSupp, std::vector<uint8_t>(LIBRARY_LEAKS, LIBRARY_LEAKS + std::strlen(LIBRARY_LEAKS)));
    // With fatal-criticals GLib aborts the program at a critical message, so it can't run on
    // unnoticed. print_suppressions=0 keeps the list of matched suppressions out of stderr.
    return {{"G_DEBUG", "fatal-criticals"},
            {"LSAN_OPTIONS", "suppressions=" + szSupp + ":print_suppressions=0"}};
}

// Uses EXPECT, so each kind of error found is reported separately, with the full text, and the
// test goes on. The text should be read after the program has ended, since leak reports are
// written at exit.
void ExpectCleanErrors(const std::string& szErrors)
{
    // A ThreadSanitizer report does not stop the program: it only changes the exit code, which a road that closes
    // the program does not read, so the report itself fails the road.
    for (const char* pszBad : {"CRITICAL", "Gtk-WARNING", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                               "runtime error:", "WARNING: ThreadSanitizer"})
        EXPECT_EQ(szErrors.find(pszBad), std::string::npos) << pszBad << " in:\n" << szErrors;
}
