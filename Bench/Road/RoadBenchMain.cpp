// The road benchmarks' frame.
#include "Bench/Road/RoadBenchMain.h"

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/init.h>

#include "Lib/ImageCore/HalvicImage.h"

namespace
{
class CBenchApp : public wxApp
{
public:
    // Skips the base class's OnInit, which would parse the benchmark's command line as wxWidgets
    // options.
    bool OnInit() override { return true; }
};
} // namespace

// Registers the factory through which wxEntryStart creates wxTheApp, and leaves main to the
// benchmark.
wxIMPLEMENT_APP_NO_MAIN(CBenchApp);

int RunRoadBenchmark(int argc, char** argv, const char* pszName, const std::function<int()>& fnMeasure)
{
    if (!std::getenv("DISPLAY"))
    {
        std::printf("%s: no display, nothing measured (run under xvfb-run)\n", pszName);
        return 0;
    }
    // Must precede any font use, since fontconfig reads this when it first loads its
    // configuration; 1 replaces an inherited value.
    setenv("FONTCONFIG_FILE", TREVIX_TEST_FONTCONFIG, 1);
    InitImageCore();
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit())
    {
        std::printf("%s: the window library did not start\n", pszName);
        return 1;
    }
    const int nExit = fnMeasure();
    wxEntryCleanup();
    return nExit;
}
