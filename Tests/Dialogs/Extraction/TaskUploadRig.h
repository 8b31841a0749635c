// What the task upload tests stand on: the window library's base (the uploads run on its threads), an upload list
// with a short injected time-out whose links are counted as they are made and whose end lines are kept here, and the
// service address of a stand-in.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/init.h>

#include "Src/Net/TaskLink.h"
#include "Src/Net/TaskUploadList.h"
#include "Tests/Net/TaskServiceStandIn.h"

class CTaskUploadRig
{
    // Before the list: upload threads may write end lines until the list has stopped them.
    std::mutex m_cs;
    std::vector<std::wstring> m_rgLog;

public:
    // Short enough for a silent service to cost little, long enough for a loaded machine's handshakes.
    static constexpr int TIMEOUT_MS = 1500;
    // How long a test waits for uploads that should end by themselves.
    static constexpr int END_WAIT_MS = 20000;

    // Which TLS link the uploads talk through: the class itself, or the one the program makes from its module.
    enum class LINK
    {
        Direct,
        Module,
    };

    explicit CTaskUploadRig(int nTimeoutMs = TIMEOUT_MS, LINK link = LINK::Direct)
        : m_list(
              nTimeoutMs,
              [this, link] {
                  ++m_nLinks;
                  return link == LINK::Module ? MakeModuleTaskLink() : std::make_unique<CTlsTaskLink>();
              },
              [this](const std::wstring& szLine) {
                  std::lock_guard<std::mutex> lock(m_cs);
                  m_rgLog.push_back(szLine);
              })
    {
    }

    static TASK_SERVICE ServiceOf(const CTaskServiceStandIn& service)
    {
        TASK_SERVICE s;
        s.szHost = "127.0.0.1";
        s.nPort = service.GetPort();
        s.szCAFile = service.GetCAFile();
        return s;
    }

    std::vector<std::wstring> GetLog()
    {
        std::lock_guard<std::mutex> lock(m_cs);
        return m_rgLog;
    }
    // Whether some end line holds the text.
    bool LogHolds(const std::wstring& szText)
    {
        for (const std::wstring& szLine : GetLog())
            if (szLine.find(szText) != std::wstring::npos)
                return true;
        return false;
    }

    wxInitializer m_wx;
    std::atomic<int> m_nLinks{0};
    CTaskUploadList m_list;
};
