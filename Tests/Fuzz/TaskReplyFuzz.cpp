// Fuzz target: the task service's replies from hostile bytes. The first byte sets how many bytes arrive at a time;
// the reader must never hold more than its capacity, never hand out a reply it should have refused, and once it
// calls the stream bad it must take nothing more.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Src/Net/TaskPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    const size_t nStep = size_t(pData[0]) * 17 + 1;
    ++pData;
    --nSize;
    CTaskReplyReader reader;
    bool bBad = false;
    while (nSize > 0)
    {
        const size_t n = std::min({nStep, nSize, reader.GetRoom()});
        if (n == 0)
        {
            // Only a bad stream has no room: a whole packet always fits.
            if (!bBad)
                std::abort();
            break;
        }
        if (!reader.Append(pData, n))
            std::abort();
        pData += n;
        nSize -= n;
        if (reader.GetHeld() > CTaskReplyReader::CAPACITY)
            std::abort();
        TASK_REPLY reply;
        CTaskReplyReader::RESULT result;
        while ((result = reader.Next(&reply)) == CTaskReplyReader::RESULT::Reply)
        {
            if (reply.header.nLength != reply.header.nLength2 || reply.header.nLength > TASK_MAX_PAYLOAD ||
                reply.rgPayload.size() != reply.header.nLength)
                std::abort();
            uint32_t nValue = 0;
            if (GetTaskReplyValue(reply, &nValue) != (reply.header.nLength2 > 4))
                std::abort();
        }
        bBad = result == CTaskReplyReader::RESULT::Bad;
        if (bBad && reader.GetRoom() != 0)
            std::abort();
    }
    return 0;
}
