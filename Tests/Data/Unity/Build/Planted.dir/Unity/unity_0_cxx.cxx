/* a batch file as CMake writes it, with paths from the repository root */
#include "Tests/Data/Unity/Planted/OpensKitA.cpp"
#include "Tests/Data/Unity/Planted/OpensKitB.cpp"
#include "Tests/Data/Unity/Planted/Alone.cpp"
