// One task upload: the exchange with the service on the upload thread.
#include "Src/Net/SubmitTaskThread.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <wx/debug.h>

namespace
{
// Replies beyond the chunks the photo needs: a service may ask again for a chunk that went astray, but not forever.
constexpr int SPARE_REPLIES = 16;
} // namespace

// The photo's bytes and the encoded request are copied here, on the caller's thread, so Entry
// never reads the submission. A null submission gives sender id 0 and size 0, which keeps the
// initialisers from dereferencing it.
CSubmitTaskThread::CSubmitTaskThread(const CTaskSubmission* pSubmission, const TASK_SERVICE& service,
                                     CTaskUploadList* pList)
    : wxThread(wxTHREAD_JOINABLE), m_pList(pList), m_service(service),
      m_nDlgID(pSubmission ? pSubmission->GetSubmitterID() : 0), m_nJpegSize(pSubmission ? pSubmission->m_nJpegSize : 0)
{
    wxASSERT_MSG(pSubmission, "pSubmission");
    wxASSERT_MSG(m_pList, "m_pList");
    // Replaces the time-out that came in with the service, so the list's value governs each wait
    // of this upload.
    if (m_pList)
        m_service.nTimeoutMs = m_pList->GetTimeoutMs();
    TASK_HEAD head;
    if (pSubmission)
        FillTaskHead(&head, pSubmission->m_szName, pSubmission->m_szEmail, pSubmission->m_szText, m_nJpegSize);
    m_rgHead = EncodeTaskHead(head);
    if (m_nJpegSize > 0 && pSubmission && pSubmission->m_pJpegData)
    {
        // The non-throwing new leaves m_pJpeg null when memory is short. Entry recognises that by
        // a size above 0 with no buffer, and ends without connecting.
        m_pJpeg.reset(new (std::nothrow) uint8_t[m_nJpegSize]);
        if (m_pJpeg)
            std::memcpy(m_pJpeg.get(), pSubmission->m_pJpegData, m_nJpegSize);
    }
}

CSubmitTaskThread::~CSubmitTaskThread() = default;

// The division rounds up, and the 64-bit sum cannot wrap for sizes near the 32-bit limit. With
// 4096-byte chunks a photo of 10000 bytes needs 3, so the cap is 19; with no photo it is 16.
int CSubmitTaskThread::GetReplyCap(uint32_t nJpegSize)
{
    return static_cast<int>((uint64_t(nJpegSize) + TASK_MAX_PAYLOAD - 1) / TASK_MAX_PAYLOAD) + SPARE_REPLIES;
}

// Takes m_csLink itself, so it must not be called with that mutex held.
bool CSubmitTaskThread::IsInterrupted()
{
    std::lock_guard<std::mutex> lock(m_csLink);
    return m_bInterrupted;
}

// The flag covers an upload that has no link yet, and the link's own Interrupt covers one that is
// already waiting. Holding the lock across both keeps Entry from destroying the link during the
// call.
void CSubmitTaskThread::Interrupt()
{
    std::lock_guard<std::mutex> lock(m_csLink);
    m_bInterrupted = true;
    if (m_pLink)
        m_pLink->Interrupt();
}

// Makes the link, connects, runs the exchange and hands the result to the list. The exit code says
// only whether a connection was made: a refused or broken exchange still ends with EXIT_RAN, and
// szOutcome tells the difference.
wxThread::ExitCode CSubmitTaskThread::Entry()
{
    TASK_UPLOAD_END end;
    end.nExitCode = EXIT_NO_CONNECTION;
    std::unique_ptr<ITaskLink> pLink;
    if (m_nJpegSize > 0 && !m_pJpeg)
        end.szOutcome = "no memory for the photo";
    else
    {
        {
            // Testing the flag and publishing the link under one lock leaves no gap: an earlier
            // Interrupt prevents the link from being made, a later one finds it in m_pLink.
            std::lock_guard<std::mutex> lock(m_csLink);
            if (!m_bInterrupted)
            {
                pLink = m_pList->MakeLink();
                m_pLink = pLink.get();
            }
        }
        switch (pLink ? pLink->Connect(m_service) : TASK_CONNECT::Stopped)
        {
        case TASK_CONNECT::Connected:
            end.nExitCode = EXIT_RAN;
            Exchange(*pLink, &end);
            pLink->Close();
            break;
        case TASK_CONNECT::Untrusted:
            end.szOutcome = "untrusted certificate";
            break;
        case TASK_CONNECT::Stopped:
            end.szOutcome = "stopped";
            break;
        default:
            end.szOutcome = "no connection";
            break;
        }
        // The pointer is cleared under the lock before pLink is reset, so Interrupt cannot reach a
        // destroyed link. The lock ends with this block and is not held during OnThreadEnded.
        std::lock_guard<std::mutex> lock(m_csLink);
        m_pLink = nullptr;
    }
    pLink.reset();
    m_pJpeg.reset();
    const int nExitCode = end.nExitCode;
    m_pList->OnThreadEnded(this, end, m_nDlgID);
    return reinterpret_cast<ExitCode>(static_cast<intptr_t>(nExitCode));
}

bool CSubmitTaskThread::SendPacket(ITaskLink& link, uint16_t nCommand, const uint8_t* pData, uint32_t nLength)
{
    const std::vector<uint8_t> rgPacket = MakeTaskPacket(nCommand, pData, nLength);
    return link.Send(rgPacket.data(), rgPacket.size());
}

// Asks the reader before the link, because one read may have brought the start or the whole of a
// further reply, and waiting for bytes already held could stall until the time-out.
bool CSubmitTaskThread::ReceiveReply(ITaskLink& link, CTaskReplyReader& reader, TASK_REPLY* pReply,
                                     TASK_UPLOAD_END* pEnd)
{
    uint8_t rgBuffer[CTaskReplyReader::CAPACITY];
    for (;;)
    {
        switch (reader.Next(pReply))
        {
        case CTaskReplyReader::RESULT::Reply:
            return true;
        case CTaskReplyReader::RESULT::Bad:
            pEnd->szOutcome = "bad reply";
            return false;
        case CTaskReplyReader::RESULT::NeedMore:
            break;
        }
        // A reply that is not whole always leaves room: the reader holds at most one header and its payload.
        const long n = link.Receive(rgBuffer, std::min(sizeof(rgBuffer), reader.GetRoom()));
        if (n <= 0)
        {
            // The time-out is asked about before the interrupt flag, so a wait that ran out is
            // reported as such even if an interrupt follows.
            pEnd->szOutcome = n == 0                ? "closed by the service"
                              : link.HasTimedOut()  ? "timed out"
                              : IsInterrupted()     ? "stopped"
                                                    : "receive failed";
            return false;
        }
        pEnd->nBytesReceived += static_cast<uint64_t>(n);
        reader.Append(rgBuffer, static_cast<size_t>(n));
    }
}

// The service drives the transfer: each reply sets the offset of the next chunk. For 10000 bytes
// and offsets 0, 4096 and 8192 the chunks are 4096, 4096 and 1808 bytes; a reply with offset 10000
// then leads to the end packet.
void CSubmitTaskThread::Exchange(ITaskLink& link, TASK_UPLOAD_END* pEnd)
{
    if (!SendPacket(link, TASK_CMD_REQUEST, m_rgHead.data(), TASK_HEAD_SIZE))
    {
        pEnd->szOutcome = "send failed";
        return;
    }
    const int nCap = GetReplyCap(m_nJpegSize);
    CTaskReplyReader reader;
    TASK_REPLY reply;
    uint32_t nAccepted = 0;
    uint32_t nOffset = 0;
    for (;;)
    {
        if (pEnd->nReplies >= nCap)
        {
            pEnd->szOutcome = "too many replies";
            return;
        }
        if (!ReceiveReply(link, reader, &reply, pEnd))
            return;
        ++pEnd->nReplies;
        // A value is taken only from a reply longer than four bytes; a shorter one leaves both as they were.
        uint32_t nValue = 0;
        const bool bValue = GetTaskReplyValue(reply, &nValue);
        if (reply.header.nCommand == TASK_CMD_REQUEST)
        {
            if (bValue)
            {
                // A request reply with a value of 0 is a refusal. Any other value accepts and
                // starts the photo from its first byte.
                nAccepted = nValue;
                nOffset = 0;
            }
        }
        else if (reply.header.nCommand == TASK_CMD_CHUNK)
        {
            // Without a value the offset stays, so the same chunk goes out again. The reply cap
            // bounds such repeats.
            if (bValue)
                nOffset = nValue;
        }
        else
        {
            pEnd->szOutcome = "unexpected reply";
            return;
        }
        // Also ends an exchange whose first reply is for a chunk, since nothing has been accepted
        // by then.
        if (nAccepted == 0)
        {
            pEnd->szOutcome = "refused";
            return;
        }
        if (nOffset < m_nJpegSize)
        {
            const uint32_t nChunk = std::min<uint32_t>(TASK_MAX_PAYLOAD, m_nJpegSize - nOffset);
            if (!SendPacket(link, TASK_CMD_CHUNK, m_pJpeg.get() + nOffset, nChunk))
            {
                pEnd->szOutcome = "send failed";
                return;
            }
            // Counts photo bytes without packet headers, and a repeated chunk counts again.
            pEnd->nBytesSent += nChunk;
            continue;
        }
        pEnd->szOutcome = SendPacket(link, TASK_CMD_DONE, nullptr, 0) ? "sent" : "send failed";
        return;
    }
}
