// The menu icon list, empty until the main window's start fills it.
#include "Src/Trevix/MenuImage.h"

CHalvicImageList g_MenuImage;
