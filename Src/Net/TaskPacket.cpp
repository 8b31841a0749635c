// The task service's packets and the reply reader.
#include "Src/Net/TaskPacket.h"

#include <cstring>

#include "Lib/ImageCore/CoreUtil.h"

namespace
{
// The first four bytes of each packet. Next rejects a reply that starts with anything else.
constexpr uint8_t LETTERS[4] = {'S', 'E', 'N', 'T'};
// Header offsets.
constexpr size_t AT_COMMAND = 4;
constexpr size_t AT_LENGTH = 6;
// The first length fills bytes 6 to 9 and the second 11 to 14. Byte 10 between them is left zero
// by WriteTcpPacket.
constexpr size_t AT_LENGTH2 = 11;
// Request record offsets; the record starts with the version byte 1.
constexpr uint8_t HEAD_VERSION = 1;
constexpr size_t AT_EMAIL = 1;
// Each character takes four bytes in the record, hence the factor 4 here and below. The fields
// start at odd offsets, so numbers are written byte by byte, not through a wider pointer.
constexpr size_t AT_NAME = AT_EMAIL + TASK_EMAIL_CHARS * 4;
constexpr size_t AT_TEXT = AT_NAME + TASK_NAME_CHARS * 4;
constexpr size_t AT_JPEG_SIZE = AT_TEXT + TASK_TEXT_CHARS * 4;
// With 1 version byte, 4 size bytes and the 2048 at the end, 6661 leaves 4608 bytes, or 1152
// characters, for the three texts together. Changing a field length breaks the build here before
// it can shift the record.
static_assert(AT_JPEG_SIZE + 4 + 2048 == TASK_HEAD_SIZE, "the request record is 6661 bytes");

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Lowest byte first, whatever the machine's own order: 4096 becomes 00 10 00 00.
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const uint8_t* p)
{
    // Each byte is widened before the shift; as a plain int, a top byte of 128 or more would shift
    // into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A text field: code units up to the terminator, zeros after it (the field is terminated by FillTaskHead).
void PutText(uint8_t* p, const wchar_t* psz, int nChars)
{
    // Once the terminator is seen the source is no longer read, so leftovers behind it do not
    // reach the service.
    bool bEnded = false;
    for (int i = 0; i < nChars; ++i)
    {
        bEnded = bEnded || psz[i] == 0;
        Put32(p + 4 * i, bEnded ? 0 : static_cast<uint32_t>(psz[i]));
    }
}
} // namespace

// pOut must have room for TCP_PACKET_SIZE bytes. The length is written twice, and Next expects the
// same of replies.
void WriteTcpPacket(uint16_t nCommand, uint32_t nLength, uint8_t* pOut)
{
    std::memset(pOut, 0, TCP_PACKET_SIZE);
    std::memcpy(pOut, LETTERS, sizeof(LETTERS));
    Put16(pOut + AT_COMMAND, nCommand);
    Put32(pOut + AT_LENGTH, nLength);
    Put32(pOut + AT_LENGTH2, nLength);
}

// Decodes without checking anything; Next does the checks.
TCP_PACKET ReadTcpPacket(const uint8_t* pHeader)
{
    TCP_PACKET header;
    header.nCommand = static_cast<uint16_t>(pHeader[AT_COMMAND] | pHeader[AT_COMMAND + 1] << 8);
    header.nLength = Get32(pHeader + AT_LENGTH);
    header.nLength2 = Get32(pHeader + AT_LENGTH2);
    return header;
}

std::vector<uint8_t> MakeTaskPacket(uint16_t nCommand, const uint8_t* pData, uint32_t nLength)
{
    std::vector<uint8_t> rgPacket(TCP_PACKET_SIZE + nLength);
    WriteTcpPacket(nCommand, nLength, rgPacket.data());
    // pData may be null when the length is 0, as it is for the end packet.
    if (nLength)
        std::memcpy(rgPacket.data() + TCP_PACKET_SIZE, pData, nLength);
    return rgPacket;
}

void FillTaskHead(TASK_HEAD* pHead, const wchar_t* pszName, const wchar_t* pszEmail, const wchar_t* pszText,
                  uint32_t nJpegSize)
{
    *pHead = TASK_HEAD();
    sscpy(pHead->szEmail, TASK_EMAIL_CHARS, pszEmail);
    sscpy(pHead->szName, TASK_NAME_CHARS, pszName);
    sscpy(pHead->szText, TASK_TEXT_CHARS, pszText);
    pHead->nJpegSize = nJpegSize;
}

std::array<uint8_t, TASK_HEAD_SIZE> EncodeTaskHead(const TASK_HEAD& head)
{
    // Starts as zeros, so the bytes after the photo size go out as zeros.
    std::array<uint8_t, TASK_HEAD_SIZE> rgBytes{};
    rgBytes[0] = HEAD_VERSION;
    PutText(rgBytes.data() + AT_EMAIL, head.szEmail, TASK_EMAIL_CHARS);
    PutText(rgBytes.data() + AT_NAME, head.szName, TASK_NAME_CHARS);
    PutText(rgBytes.data() + AT_TEXT, head.szText, TASK_TEXT_CHARS);
    Put32(rgBytes.data() + AT_JPEG_SIZE, head.nJpegSize);
    return rgBytes;
}

// A payload of exactly 4 bytes carries no value; from 5 bytes on, the first four are the value. On
// false *pValue is left alone.
bool GetTaskReplyValue(const TASK_REPLY& reply, uint32_t* pValue)
{
    if (reply.header.nLength2 <= 4 || reply.rgPayload.size() < 4)
        return false;
    *pValue = Get32(reply.rgPayload.data());
    return true;
}

// Takes all the bytes or none, so a refused call leaves the held bytes intact.
bool CTaskReplyReader::Append(const uint8_t* pData, size_t nLength)
{
    if (nLength > GetRoom())
        return false;
    if (nLength)
        std::memcpy(m_rgBuffer.data() + m_nHeld, pData, nLength);
    m_nHeld += nLength;
    return true;
}

// Fills pReply only when it returns Reply. Bytes of a following reply stay held for the next call.
CTaskReplyReader::RESULT CTaskReplyReader::Next(TASK_REPLY* pReply)
{
    if (m_bBad)
        return RESULT::Bad;
    if (m_nHeld < TCP_PACKET_SIZE)
        return RESULT::NeedMore;
    const TCP_PACKET header = ReadTcpPacket(m_rgBuffer.data());
    if (std::memcmp(m_rgBuffer.data(), LETTERS, sizeof(LETTERS)) != 0 || header.nLength != header.nLength2 ||
        header.nLength > TASK_MAX_PAYLOAD)
    {
        // Bad is final: after broken framing there is no telling where the next reply starts. The
        // header is judged before its payload arrives, so an oversized length is not waited for.
        m_bBad = true;
        return RESULT::Bad;
    }
    const size_t nWhole = TCP_PACKET_SIZE + header.nLength;
    if (m_nHeld < nWhole)
        return RESULT::NeedMore;
    pReply->header = header;
    pReply->rgPayload.assign(m_rgBuffer.begin() + TCP_PACKET_SIZE, m_rgBuffer.begin() + nWhole);
    // The ranges can overlap, hence memmove. If 40 bytes are held and the reply takes 30, the last
    // 10 move to the front.
    std::memmove(m_rgBuffer.data(), m_rgBuffer.data() + nWhole, m_nHeld - nWhole);
    m_nHeld -= nWhole;
    return RESULT::Reply;
}
