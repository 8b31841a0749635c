// The one main of every test binary: the colour tables are filled first, as the program does at start-up, so no
// test converts colours through empty tables by accident.
#include "Lib/ImageCore/HalvicImage.h"

#include <gtest/gtest.h>

#if defined(TREVIX_SANITIZED)
// Tests of refused huge allocations need the null that a normal build gets, not the sanitizer ending the run.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
// The font libraries keep one-time caches for the life of the process (the Pango text backend loads them), and so do
// D-Bus and GLib for the tests that reach GTK or GIO; they are not leaks of ours. These tests record allocation stacks
// with the fast unwinder, which stops inside those libraries, so only the library can be named here (the window tests
// record full stacks and suppress by function, tools/lsan.supp).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libglib-2.0.so\n";
}
#endif

int main(int argc, char** argv)
{
    InitImageCore();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
