// The search paths' lock.
#include "Src/Settings/SearchPathStore.h"

#include <mutex>

#include "Src/Settings/GlobalData.h"

namespace
{
std::mutex& SearchPathLock()
{
    // Built on the first call, which C++ makes thread-safe, so no caller can find the mutex
    // unconstructed.
    static std::mutex s_cs;
    return s_cs;
}
} // namespace

std::vector<_SEARCH_PATH_> CopySearchPaths()
{
    return CopySearchPaths(g_Data);
}

std::vector<_SEARCH_PATH_> CopySearchPaths(const CGlobalData& data)
{
    // One lock serves whichever store is passed in; the copy is finished before it is released.
    std::lock_guard<std::mutex> lock(SearchPathLock());
    return data.m_rgSearchPaths;
}

void ReplaceSearchPaths(std::vector<_SEARCH_PATH_> rgPaths)
{
    std::lock_guard<std::mutex> lock(SearchPathLock());
    g_Data.m_rgSearchPaths = std::move(rgPaths);
}
