// A stand-in for the task service: a TLS server on 127.0.0.1 and an ephemeral port (never any other address), with
// a certificate for 127.0.0.1 made at run time, serving one connection on a thread of its own by a script. A script
// talks through CTaskSession, whose every wait ends at the session's deadline and whose reads stop at a byte cap,
// so no script can hang a test. What the client sent is recorded: each packet, the photo put together at the
// offsets the service asked for, and whether the client closed the connection.
// The request record's golden bytes are built here, from the format, apart from the code under test.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Tests/Common/TestEnv.h"
#include "Tests/Support/WaitScale.h"

// One packet as the client sent it.
struct RECEIVED_PACKET
{
    uint16_t nCommand = 0;
    uint32_t nLength = 0;
    uint32_t nLength2 = 0;
    std::vector<uint8_t> rgPayload;
};

// The 6661 request bytes for these texts (already cut to their fields) and JPEG size, laid out field by field.
std::vector<uint8_t> GoldenTaskHead(const std::u32string& szName, const std::u32string& szEmail,
                                    const std::u32string& szText, uint32_t nJpegSize);
// The 17 header bytes of a packet, laid out byte by byte; the letters, command and the two lengths may be chosen.
std::vector<uint8_t> GoldenHeader(uint16_t nCommand, uint32_t nLength, uint32_t nLength2, const char* pszLetters = "SENT");

class CTaskServiceStandIn;

// The script's side of the one connection.
class CTaskSession
{
public:
    // The next packet of the client; false when the client closed, the deadline passed, the byte cap was reached or
    // the bytes are not a packet.
    bool Receive(RECEIVED_PACKET* pPacket);
    // Bytes as one TLS record (one segment); false on failure.
    bool SendRaw(const std::vector<uint8_t>& rgBytes);
    // A reply: the header and a payload of nLength bytes whose first four bytes (when there is room) hold nValue.
    bool SendReply(uint16_t nCommand, uint32_t nValue, uint32_t nLength = 8);
    // The same bytes a reply would be, one TLS record per byte.
    bool SendReplyBytewise(uint16_t nCommand, uint32_t nValue, uint32_t nLength = 8);
    static std::vector<uint8_t> ReplyBytes(uint16_t nCommand, uint32_t nValue, uint32_t nLength);
    // Waits until the client closes (true) or the deadline passes (false); whatever arrives meanwhile is recorded.
    bool WaitForClose();
    // Waits without answering until the client closes or nMs pass; true when the client closed.
    bool Silence(int nMs);

    // The good service: accepts, asks for each chunk in turn (recording it at the offset asked for and checking its
    // size), and after 212 waits for the client's close. True when all of that happened.
    bool ServeGood();

    // The photo put together from the chunks at the offsets asked for; the JPEG size the request announced.
    std::vector<uint8_t> m_rgUpload;
    uint32_t m_nAnnouncedSize = 0;

private:
    friend class CTaskServiceStandIn;
    long Read(uint8_t* pBuffer, size_t nMax);
    bool HasTimeLeft() const;

    CTaskServiceStandIn* m_pOwner = nullptr;
    void* m_session = nullptr; // gnutls_session_t
    std::chrono::steady_clock::time_point m_end;
    std::vector<uint8_t> m_rgPending; // received bytes not yet a whole packet
    size_t m_nReceived = 0;
};

class CTaskServiceStandIn
{
public:
    using Script = std::function<void(CTaskSession& session)>;
    // Every session ends by this deadline; its reads stop after this many bytes.
    static constexpr int SESSION_MS = 10000 * TEST_WAIT_SCALE;
    static constexpr size_t BYTE_CAP = 1 << 20;

    // Listens at once; serves one connection with the script. bTrusted false: the service shows a certificate that
    // GetCAFile does not hold.
    explicit CTaskServiceStandIn(Script script, bool bTrusted = true);
    ~CTaskServiceStandIn();

    uint16_t GetPort() const { return m_nPort; }
    // The PEM file a client trusts the service by.
    std::string GetCAFile() const { return m_dir.File("ca.pem"); }
    // Waits until the serving thread ended (the script ran or no client came); false when nMs passed first.
    bool WaitDone(int nMs);

    std::vector<RECEIVED_PACKET> GetPackets() const;
    bool HasClientClosed() const { return m_bClientClosed; }
    bool WasServed() const { return m_bServed; }
    // What the script found wrong with the client (empty: nothing).
    std::string GetComplaint() const;
    void Complain(const std::string& szWhat);

    // A port on 127.0.0.1 where nothing listens (bound, then closed).
    static uint16_t GetUnusedPort();

private:
    friend class CTaskSession;
    void Serve();
    void Record(RECEIVED_PACKET packet);

    CTempDir m_dir;
    Script m_script;
    int m_nListen = -1;
    int m_nStop = -1; // signalled by the destructor
    uint16_t m_nPort = 0;
    std::string m_szServiceCert; // PEM
    std::string m_szServiceKey;  // PEM
    std::thread m_thread;
    std::atomic<bool> m_bDone{false};
    std::atomic<bool> m_bClientClosed{false};
    std::atomic<bool> m_bServed{false};
    mutable std::mutex m_cs;
    std::vector<RECEIVED_PACKET> m_rgPackets;
    std::string m_szComplaint;
};
