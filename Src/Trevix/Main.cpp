// Program entry. Until the window shell exists the program prepares the image core and says so.
#include "Lib/ImageCore/HalvicImage.h"

#include <cstdio>

int main(int argc, char** argv)
{
    InitImageCore();
    std::printf("Trevix: the image core is ready. The window arrives in a later version.\n");
    return 0;
}
