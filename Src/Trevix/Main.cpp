// Program entry: the window library's assertions off, its log level at informational messages, then its
// application loop with the application object.
#include "Src/Trevix/OrvaneApp.h"

#include <wx/log.h>

wxIMPLEMENT_APP_NO_MAIN(COrvaneApp);

int main(int argc, char** argv)
{
    wxDisableAsserts();
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
