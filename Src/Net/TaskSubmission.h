// CTaskSubmission: what one task upload sends, as its sender holds it when the upload starts: the requester's name,
// address and request text, the photo as JPEG bytes, and the live-object id the upload's end is reported to. The task
// dialog is the sender; an upload thread copies all of it when it is made and shares nothing afterwards. Main thread.
#pragma once

#include <cstdint>

#include "Src/Net/TaskPacket.h"

class CTaskSubmission
{
public:
    virtual ~CTaskSubmission() = default;

    // The live-object id (g_MemID) of the sender, which the upload list reports the upload's end to.
    virtual uint32_t GetSubmitterID() const = 0;

    uint8_t* m_pJpegData = nullptr; // the sender's
    uint32_t m_nJpegSize = 0;
    wchar_t m_szName[TASK_NAME_CHARS] = {};
    wchar_t m_szEmail[TASK_EMAIL_CHARS] = {};
    wchar_t m_szText[TASK_TEXT_CHARS] = {};
};
