// The main of the render window's GUI tests: the window library started for real (GTK on the X display that
// make test provides through Xvfb), GTK's critical warnings made fatal so a call from the wrong thread ends the run,
// then the tests, then the library's clean-up. Fonts come from the tests' own fontconfig file.
#include "Lib/ImageCore/HalvicImage.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <glib.h>
#include <wx/app.h>
#include <wx/init.h>

#if defined(TREVIX_SANITIZED)
// Leaks are reported; what GTK, Pango and fontconfig keep for the life of the process is suppressed by the library
// functions that keep it (tools/lsan.supp). Those libraries have no frame pointers: only the full unwinder records
// an allocation stack that reaches through them to the function that names the cause, or to our own frames.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:detect_leaks=1:fast_unwind_on_malloc=0";
}
#endif

namespace
{
class CGuiTestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(CGuiTestApp);

int main(int argc, char** argv)
{
#if defined(TREVIX_SANITIZED)
    // GLib's slice allocator keeps freed blocks in caches of its own, which hides a GObject we never release (a
    // Pango layout, a GTK widget) from the leak check: plain malloc shows it.
    setenv("G_SLICE", "always-malloc", 1);
#endif
    // The fonts of the tests and of the programs they start are the test fontconfig's alone, whatever fonts the
    // machine has, so golden screens match on every machine.
    setenv("FONTCONFIG_FILE", TREVIX_TEST_FONTCONFIG, 1);
    InitImageCore();
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display and no window library: CTest lists them without the tests' environment, so
    // in the AddressSanitizer build a listing that started GTK would report what GTK keeps until exit as leaks.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (!std::getenv("DISPLAY"))
    {
        // Running them does (make test starts Xvfb).
        std::fprintf(stderr, "The GUI tests need a display (run them under xvfb-run).\n");
        return 1;
    }
    // What G_DEBUG=fatal-criticals does, also when the binary is started by hand.
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "The window library could not start.\n");
        return 1;
    }
    const int nResult = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return nResult;
}
