// Loading the TLS link's module: the file named by the build, beside the executable, loaded once on the first link.
#include "Src/Net/TaskLink.h"

#include <mutex>

#include "Lib/ImageCore/OwnModule.h"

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
    return PathBesideProgram(TREVIX_TASK_LINK_MODULE);
}

TaskLinkMaker LoadTaskLinkMaker(const std::string& szPath)
{
    return reinterpret_cast<TaskLinkMaker>(LoadOwnModuleSymbol(szPath, TASK_LINK_MAKER_NAME));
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
