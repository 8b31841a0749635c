// CSubmitTaskThread: one task upload, on a thread of its own. Made for the task dialog at a valid submit, it takes
// copies of the sender's live-object id, of the request (the three texts and the JPEG size) and of the JPEG bytes, so
// it shares nothing with the dialog afterwards and the dialog may close at any time. Entry connects to the
// service, sends the request (210), the photo in chunks at the offsets the service asks for (211) and the end (212),
// and reports one end line through its upload list (outcome and byte counts only, never the texts or the photo).
// The thread is joinable: the upload list joins it, and stops it at shutdown through Interrupt.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include <wx/thread.h>

#include "Src/Net/TaskLink.h"
#include "Src/Net/TaskPacket.h"
#include "Src/Net/TaskSubmission.h"
#include "Src/Net/TaskUploadList.h"

class CSubmitTaskThread : public wxThread
{
public:
    static constexpr int EXIT_RAN = 0;
    static constexpr int EXIT_NO_CONNECTION = 1; // also: the photo's copy could not be allocated

    // Copies what the upload needs from the sender (which must not be null); the service's time-out comes from the
    // list the thread is started through.
    CSubmitTaskThread(const CTaskSubmission* pSubmission, const TASK_SERVICE& service, CTaskUploadList* pList);
    ~CSubmitTaskThread() override;

    // Any thread: ends the upload's current wait and every later one.
    void Interrupt();
    // The exchange's replies are capped: ceil(size / 4096) + 16 of them.
    static int GetReplyCap(uint32_t nJpegSize);

protected:
    ExitCode Entry() override;

private:
    // Runs the exchange on a connected link; the end's outcome and counts are filled.
    void Exchange(ITaskLink& link, TASK_UPLOAD_END* pEnd);
    // The next whole reply; false (outcome set) when the link fails or the service breaks the framing.
    bool ReceiveReply(ITaskLink& link, CTaskReplyReader& reader, TASK_REPLY* pReply, TASK_UPLOAD_END* pEnd);
    bool IsInterrupted();
    bool SendPacket(ITaskLink& link, uint16_t nCommand, const uint8_t* pData, uint32_t nLength);

    CTaskUploadList* const m_pList;
    TASK_SERVICE m_service;
    const uint32_t m_nDlgID;
    std::array<uint8_t, TASK_HEAD_SIZE> m_rgHead;
    const uint32_t m_nJpegSize;
    std::unique_ptr<uint8_t[]> m_pJpeg; // null when it could not be allocated (and m_nJpegSize > 0)

    std::mutex m_csLink; // guards m_pLink and m_bInterrupted against Interrupt
    ITaskLink* m_pLink = nullptr;
    bool m_bInterrupted = false;
};
