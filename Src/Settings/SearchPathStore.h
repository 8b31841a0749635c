// The settings store's search paths (g_Data.m_rgSearchPaths) copied and replaced under one lock: a scan pass works on
// the copy it took at its start, while the search scope dialog may replace the paths on the main thread; the record
// file is written from a copy. Any thread.
#pragma once

#include <vector>

#include "Src/Settings/ConfigRecord.h"

class CGlobalData;

// The program's store (g_Data), or the one given.
std::vector<_SEARCH_PATH_> CopySearchPaths();
std::vector<_SEARCH_PATH_> CopySearchPaths(const CGlobalData& data);
void ReplaceSearchPaths(std::vector<_SEARCH_PATH_> rgPaths);
