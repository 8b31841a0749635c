// The camera-raw library lock.
#include "Lib/ImageCore/RawMutex.h"

std::mutex g_rawmutex;
