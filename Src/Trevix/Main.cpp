// Program entry: the window library's assertions off, its log level at informational messages, then its
// application loop with the application object.
#include "Src/Trevix/OrvaneApp.h"

#include <cstdlib>

#include <wx/log.h>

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
