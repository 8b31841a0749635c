// The frame of the benchmarks that walk a road of the real program through the X server: nothing is measured without
// a display; the road tests' fonts (the roads find GTK's controls by them); the image core and the window library
// started for the twins the roads measure on. Built into each such benchmark beside its own file.
#pragma once

#include <functional>

// Runs fnMeasure inside that frame; its exit code, 0 without a display and 1 when the window library did not start.
int RunRoadBenchmark(int argc, char** argv, const char* pszName, const std::function<int()>& fnMeasure);
