// The installed writer of the image core's log lines.
#include "Lib/ImageCore/CoreLog.h"

#include <atomic>

namespace
{
std::atomic<CoreLogFn> s_pfnLog{nullptr};
} // namespace

CoreLogFn SetCoreLog(CoreLogFn pfn)
{
    return s_pfnLog.exchange(pfn);
}

void CoreLog(const char* pszLine)
{
    if (const CoreLogFn pfn = s_pfnLog.load())
        pfn(pszLine ? pszLine : "");
}
