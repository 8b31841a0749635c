// Loading the TLS link's module: the file named by the build, from the executable's own folder only (never a path
// from outside input), loaded once and kept for the life of the process.
#include "Src/Dialogs/TaskLink.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

const char* const TASK_LINK_MAKER_NAME = "TrevixNewTlsTaskLink";

namespace
{
// The link of a program whose module is missing: every connection attempt fails as an unreachable service does.
class CUnreachableTaskLink : public ITaskLink
{
public:
    TASK_CONNECT Connect(const TASK_SERVICE& /*service*/) override { return TASK_CONNECT::NoConnection; }
    bool Send(const uint8_t* /*pData*/, size_t /*nLength*/) override { return false; }
    long Receive(uint8_t* /*pBuffer*/, size_t /*nMax*/) override { return -1; }
    bool HasTimedOut() const override { return false; }
    void Close() override {}
    void Interrupt() override {}
};
} // namespace

std::string TaskLinkModulePath()
{
    char szExe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", szExe, sizeof(szExe) - 1);
    if (n <= 0)
        return {};
    const std::string szPath(szExe, static_cast<size_t>(n));
    const size_t nSlash = szPath.rfind('/');
    if (nSlash == std::string::npos)
        return {};
    return szPath.substr(0, nSlash + 1) + TREVIX_TASK_LINK_MODULE;
}

TaskLinkMaker LoadTaskLinkMaker(const std::string& szPath)
{
    // Only a path with a folder: a bare name would make the loader search the library path.
    if (szPath.find('/') == std::string::npos)
        return nullptr;
    void* pModule = dlopen(szPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!pModule)
        return nullptr;
    auto fnMaker = reinterpret_cast<TaskLinkMaker>(dlsym(pModule, TASK_LINK_MAKER_NAME));
    if (!fnMaker)
        dlclose(pModule);
    return fnMaker;
}

std::unique_ptr<ITaskLink> MakeModuleTaskLink()
{
    static std::once_flag s_once;
    static TaskLinkMaker s_fnMaker = nullptr;
    std::call_once(s_once, [] { s_fnMaker = LoadTaskLinkMaker(TaskLinkModulePath()); });
    if (!s_fnMaker)
        return std::make_unique<CUnreachableTaskLink>();
    return std::unique_ptr<ITaskLink>(s_fnMaker());
}
