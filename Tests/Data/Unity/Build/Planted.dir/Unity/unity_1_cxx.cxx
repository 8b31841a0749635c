/* a batch file as CMake writes it, with paths from the repository root */
#include "Tests/Data/Unity/Planted/TakesFromKitC.cpp"
#include "Tests/Data/Unity/Planted/TakesFromKitD.cpp"
#include "Tests/Data/Unity/Planted/IncludesX11.cpp"
