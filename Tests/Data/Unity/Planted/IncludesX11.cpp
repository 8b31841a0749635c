// Planted for the clash finder: X11's macros would rename the names of the sources after it in a batch.
#include <X11/Xlib.h>
