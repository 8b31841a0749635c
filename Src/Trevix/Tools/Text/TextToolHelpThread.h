// CTextToolHelpThread: the text tool's font thread. Started once by the tool's creation (only in start mode 0), it
// lists the system's font faces through fontconfig, has the tool add each with its preview, sorts the list and
// prepares the font menu, then clears the tool's pointer to it under the tool's mutex as its last step of work. It
// is registered with the window it was started for from its start until its body ends, so the window's close stops
// it; the tool owns the object and joins it before deleting it.
// Threads: Start, StopAndWait and Wait on the main thread; Entry on its own thread.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <wx/string.h>

#include "Lib/SpriteServices/RegisteredThread.h"

class CSpriteServices;
class CTextTool;

class CTextToolHelpThread : public CRegisteredThread
{
public:
    // Where the face names come from: fontconfig's families unless a test put a list in its place.
    using FaceLister = std::function<std::vector<wxString>()>;

    // pServices: the window the thread registers with (null: none).
    CTextToolHelpThread(CTextTool* pTextTool, CSpriteServices* pServices);
    ~CTextToolHelpThread() override;
    CTextToolHelpThread(const CTextToolHelpThread&) = delete;
    CTextToolHelpThread& operator=(const CTextToolHelpThread&) = delete;

    // Registers with the window and starts the body; false (nothing registered) when the thread cannot start.
    bool Start();
    // Asks the body to stop before its next face and waits for it.
    void StopAndWait() override;
    // Waits until the body has ended; at once when it never started or was waited for already.
    void Wait();
    // Whether the body was asked to stop.
    bool TestDestroy() const { return m_bStop.load(); }

    // The face names of the system, each family once, in fontconfig's order.
    static std::vector<wxString> ListSystemFaces();
    // Replaces the face source for threads started from then on; an empty function restores fontconfig.
    static void SetFaceLister(FaceLister lister);

private:
    void Entry();

    CTextTool* m_pTextTool;
    CSpriteServices* m_pServices;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
