// g_rawmutex: the one process-wide lock that serialises every use of the camera-raw library (LibRaw) across the
// main thread, the thumbnail loader threads and the photo-scan thread. Take it around each LibRaw operation and
// take no other lock while holding it.
#pragma once

#include <mutex>

extern std::mutex g_rawmutex;
