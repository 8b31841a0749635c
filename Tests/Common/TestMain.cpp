// The one main of every test binary: the colour tables are filled first, as the program does at start-up, so no
// test converts colours through empty tables by accident.
#include "Lib/ImageCore/HalvicImage.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    InitImageCore();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
