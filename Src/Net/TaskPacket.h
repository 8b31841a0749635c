// The task service's packets: the 17-byte header every packet starts with, the request record sent with command 210,
// and the reader that takes the service's replies out of the received bytes one whole packet at a time.
// All integers are little-endian; texts are 4-byte UTF-32 code units written one by one, never a struct dumped.
// Plain functions and one small class without threads of their own: the upload thread, its tests and the fuzz
// target use them alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Commands: the request (and the service's answer to it), a chunk of the photo (and the offset the service wants
// next), the end of the upload.
constexpr uint16_t TASK_CMD_REQUEST = 210;
constexpr uint16_t TASK_CMD_CHUNK = 211;
constexpr uint16_t TASK_CMD_DONE = 212;
// The header's size, the request record's size, and the largest chunk sent and payload read.
constexpr size_t TCP_PACKET_SIZE = 17;
constexpr size_t TASK_HEAD_SIZE = 6661;
constexpr size_t TASK_MAX_PAYLOAD = 4096;
// Characters of the request record's text fields, terminator included.
constexpr int TASK_NAME_CHARS = 64;
constexpr int TASK_EMAIL_CHARS = 64;
constexpr int TASK_TEXT_CHARS = 1024;

// The fields of one header as read.
struct TCP_PACKET
{
    uint16_t nCommand = 0;
    uint32_t nLength = 0;  // at offset 6
    uint32_t nLength2 = 0; // at offset 11, the same length again
};

// The request: three texts cut to their fields as sscpy cuts, and the photo's JPEG size.
struct TASK_HEAD
{
    wchar_t szEmail[TASK_EMAIL_CHARS] = {};
    wchar_t szName[TASK_NAME_CHARS] = {};
    wchar_t szText[TASK_TEXT_CHARS] = {};
    uint32_t nJpegSize = 0;
};

// Writes the 17 header bytes of a packet with this command and payload length.
void WriteTcpPacket(uint16_t nCommand, uint32_t nLength, uint8_t* pOut);
// Reads the 17 header bytes as they stand (no check).
TCP_PACKET ReadTcpPacket(const uint8_t* pHeader);
// The header followed by the payload, as one buffer to write at once. pData may be null when nLength is 0.
std::vector<uint8_t> MakeTaskPacket(uint16_t nCommand, const uint8_t* pData, uint32_t nLength);

// Fills the record from the three texts (null: empty), each through sscpy into its field.
void FillTaskHead(TASK_HEAD* pHead, const wchar_t* pszName, const wchar_t* pszEmail, const wchar_t* pszText,
                  uint32_t nJpegSize);
// The record's 6661 bytes: 1, e-mail, name, text (UTF-32 LE, zero-filled after the terminator), JPEG size, 2048 zeros.
std::array<uint8_t, TASK_HEAD_SIZE> EncodeTaskHead(const TASK_HEAD& head);

// One reply of the service.
struct TASK_REPLY
{
    TCP_PACKET header;
    std::vector<uint8_t> rgPayload; // nLength bytes, at most TASK_MAX_PAYLOAD
};

// The reply's 32-bit value: the first four payload bytes, taken only when the second length field is above 4 (a
// reply of exactly four bytes is left unread, as the service's peers have always done). False when not taken.
bool GetTaskReplyValue(const TASK_REPLY& reply, uint32_t* pValue);

// Takes replies out of received bytes. It holds at most one header and the largest payload, so a reader of the
// network never asks for more than GetRoom() bytes and never holds more than that; bytes past a reply are kept for
// the next one. A header is judged when whole: the letters "SENT", equal length fields and a payload of at most
// TASK_MAX_PAYLOAD bytes, or the stream is bad (and stays bad).
class CTaskReplyReader
{
public:
    static constexpr size_t CAPACITY = TCP_PACKET_SIZE + TASK_MAX_PAYLOAD;

    enum class RESULT
    {
        NeedMore, // no whole reply yet
        Reply,    // *pReply holds the next reply
        Bad,      // the stream broke the framing: read nothing more from it
    };

    // Bytes Append may take now.
    size_t GetRoom() const { return m_bBad ? 0 : CAPACITY - m_nHeld; }
    // Appends received bytes; false (nothing taken) when they do not fit in GetRoom().
    bool Append(const uint8_t* pData, size_t nLength);
    // The next whole reply, if the bytes hold one.
    RESULT Next(TASK_REPLY* pReply);
    size_t GetHeld() const { return m_nHeld; }

private:
    std::array<uint8_t, CAPACITY> m_rgBuffer{};
    size_t m_nHeld = 0;
    bool m_bBad = false;
};
