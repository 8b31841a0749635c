// Program entry: the window library's assertions off, its log level at informational messages, then its
// application loop with the application object.
#include "Src/Trevix/OrvaneApp.h"

#include <cstdlib>

#include <wx/log.h>

#if defined(TREVIX_LSAN_SUPPRESSIONS_HEADER)
#include "LsanSuppressions.h"
// The leak check at exit suppresses, by the library function that keeps it, what system libraries keep for the life
// of the process (tools/lsan.supp). Those libraries have no frame pointers: only the full unwinder records a stack
// that reaches the function naming the cause.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions()
{
    return TREVIX_LSAN_SUPPRESSIONS;
}
#endif

wxIMPLEMENT_APP_NO_MAIN(COrvaneApp);

int main(int argc, char** argv)
{
    // The program draws with cairo alone and never asks GTK for an OpenGL context. Left on, GTK opens one while it
    // connects to the display, loading the GL driver (on a software display that drags in a whole compiler
    // library): the largest single cost of the start. A value the user set is kept.
    setenv("GDK_GL", "disable", 0);
    wxDisableAsserts();
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
