// The task service stand-in: certificate, listener, the serving thread and the script's session.
#include "Tests/Net/TaskServiceStandIn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Stores v in place, lowest byte first: 0x01020304 becomes 04 03 02 01. The vector must already
// reach at + 4, since nothing is grown or checked here.
void Put32(std::vector<uint8_t>& rg, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        rg[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes neither a terminator nor padding, so the target must be zeroed beforehand and the text
// already cut to its field; a longer one would run into the next field.
void PutText(std::vector<uint8_t>& rg, size_t at, const std::u32string& sz)
{
    for (size_t i = 0; i < sz.size(); ++i)
        Put32(rg, at + 4 * i, static_cast<uint32_t>(sz[i]));
}

// The certificate and key exporters take different handle types, so both come in behind a void*
// and a small lambda casts it back. GnuTLS allocates the output, which is copied and released
// here. An empty string means failure, and MakeCertificate checks for it.
std::string Export(int (*fn)(void*, gnutls_x509_crt_fmt_t, gnutls_datum_t*), void* p)
{
    gnutls_datum_t out = {};
    if (fn(p, GNUTLS_X509_FMT_PEM, &out) < 0)
        return std::string();
    std::string sz(reinterpret_cast<const char*>(out.data), out.size);
    gnutls_free(out.data);
    return sz;
}

// A self-signed certificate (its own authority) for the address 127.0.0.1, valid from an hour ago for a day.
bool MakeCertificate(std::string* pszCert, std::string* pszKey)
{
    gnutls_x509_privkey_t key = nullptr;
    gnutls_x509_crt_t crt = nullptr;
    bool bOK = gnutls_x509_privkey_init(&key) == 0 && gnutls_x509_crt_init(&crt) == 0 &&
               gnutls_x509_privkey_generate(key, GNUTLS_PK_ECDSA,
                                            GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0) == 0;
    static std::atomic<unsigned> s_nSerial{1};
    const unsigned nSerial = s_nSerial++;
    const unsigned char rgSerial[4] = {0, 0, static_cast<unsigned char>(nSerial >> 8), static_cast<unsigned char>(nSerial)};
    const unsigned char rgAddress[4] = {127, 0, 0, 1};
    const char szName[] = "Task service stand-in";
    const time_t now = std::time(nullptr);
    // Signing comes last because the signature covers the fields set before it. The certificate is
    // passed as its own issuer, and the basic constraints mark it as an authority without a path
    // limit, so a client can use the same PEM as its trust anchor. The address goes in as four raw
    // bytes, not as text.
    bOK = bOK && gnutls_x509_crt_set_version(crt, 3) == 0 && gnutls_x509_crt_set_serial(crt, rgSerial, 4) == 0 &&
          gnutls_x509_crt_set_activation_time(crt, now - 3600) == 0 &&
          gnutls_x509_crt_set_expiration_time(crt, now + 86400) == 0 &&
          gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, szName, sizeof(szName) - 1) == 0 &&
          gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_IPADDRESS, rgAddress, 4, GNUTLS_FSAN_SET) == 0 &&
          gnutls_x509_crt_set_basic_constraints(crt, 1, -1) == 0 &&
          gnutls_x509_crt_set_key_usage(crt, GNUTLS_KEY_DIGITAL_SIGNATURE | GNUTLS_KEY_KEY_CERT_SIGN) == 0 &&
          gnutls_x509_crt_set_key(crt, key) == 0 && gnutls_x509_crt_sign2(crt, crt, key, GNUTLS_DIG_SHA256, 0) == 0;
    if (bOK)
    {
        *pszCert = Export([](void* p, gnutls_x509_crt_fmt_t f, gnutls_datum_t* d) {
            return gnutls_x509_crt_export2(static_cast<gnutls_x509_crt_t>(p), f, d); }, crt);
        *pszKey = Export([](void* p, gnutls_x509_crt_fmt_t f, gnutls_datum_t* d) {
            return gnutls_x509_privkey_export2(static_cast<gnutls_x509_privkey_t>(p), f, d); }, key);
        bOK = !pszCert->empty() && !pszKey->empty();
    }
    // Both handles start null, so this cleanup also fits a chain that stopped halfway.
    if (crt)
        gnutls_x509_crt_deinit(crt);
    if (key)
        gnutls_x509_privkey_deinit(key);
    return bOK;
}

int MsLeft(Clock::time_point end)
{
    // Clamped at 0 because poll takes a negative timeout as "wait forever". For the GnuTLS
    // timeouts 0 would switch the limit off, which is why those callers raise the result to at
    // least 1.
    return static_cast<int>(
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count()));
}
} // namespace

std::vector<uint8_t> GoldenTaskHead(const std::u32string& szName, const std::u32string& szEmail,
                                    const std::u32string& szText, uint32_t nJpegSize)
{
    // The email and name fields take 256 bytes each (64 units of 4), the text 4096 (1024 units)
    // and the size 4, so the written layout ends at 4613. The remaining 2048 bytes stay zero, as
    // does the unused end of each text field.
    std::vector<uint8_t> rg(6661, 0);
    rg[0] = 1;
    PutText(rg, 1, szEmail);
    PutText(rg, 257, szName);
    PutText(rg, 513, szText);
    Put32(rg, 4609, nJpegSize);
    return rg;
}

// Exactly four letters are copied, without a terminator. The command takes bytes 4 and 5, low byte
// first, so 210 is D2 00; bytes 10, 15 and 16 stay zero. The two lengths are separate so that a
// test can make them disagree.
std::vector<uint8_t> GoldenHeader(uint16_t nCommand, uint32_t nLength, uint32_t nLength2, const char* pszLetters)
{
    std::vector<uint8_t> rg(17, 0);
    std::copy(pszLetters, pszLetters + 4, rg.begin());
    rg[4] = static_cast<uint8_t>(nCommand);
    rg[5] = static_cast<uint8_t>(nCommand >> 8);
    Put32(rg, 6, nLength);
    Put32(rg, 11, nLength2);
    return rg;
}

// ==================================================================== session

bool CTaskSession::HasTimeLeft() const
{
    return Clock::now() < m_end;
}

// Returns the number of bytes read, 0 when the client closed, and -1 for the deadline, the byte
// cap or another error. Only the close sets the owner's flag, which is how WaitForClose tells the
// cases apart later.
long CTaskSession::Read(uint8_t* pBuffer, size_t nMax)
{
    auto session = static_cast<gnutls_session_t>(m_session);
    while (HasTimeLeft() && m_nReceived < CTaskServiceStandIn::BYTE_CAP)
    {
        gnutls_record_set_timeout(session, static_cast<unsigned>(std::max(1, MsLeft(m_end))));
        // The request is trimmed to what is left of the cap, so m_nReceived can reach BYTE_CAP but
        // never pass it.
        const ssize_t n = gnutls_record_recv(session, pBuffer, std::min(nMax, CTaskServiceStandIn::BYTE_CAP - m_nReceived));
        if (n > 0)
        {
            m_nReceived += static_cast<size_t>(n);
            return static_cast<long>(n);
        }
        // A client may close with a TLS close notice (0), drop the connection without one, or make
        // the transport read fail; all three count as closed.
        if (n == 0 || n == GNUTLS_E_PREMATURE_TERMINATION || n == GNUTLS_E_PULL_ERROR)
        {
            m_pOwner->m_bClientClosed = true;
            return 0;
        }
        // These results only mean that nothing has come yet, so the loop tries again until its own
        // condition ends it.
        if (n != GNUTLS_E_AGAIN && n != GNUTLS_E_INTERRUPTED && n != GNUTLS_E_TIMEDOUT)
            return -1;
    }
    return -1;
}

bool CTaskSession::Receive(RECEIVED_PACKET* pPacket)
{
    uint8_t rgBuffer[8192];
    for (;;)
    {
        // The held bytes are looked at before reading, because one read can bring several packets;
        // reading first could wait for data that is already here.
        if (m_rgPending.size() >= 17)
        {
            if (!std::equal(m_rgPending.begin(), m_rgPending.begin() + 4, "SENT"))
            {
                m_pOwner->Complain("a packet without the letters");
                return false;
            }
            // Each byte is widened to uint32_t before the shift, since a high byte shifted by 24
            // as a signed int could run into the sign bit.
            auto get32 = [&](size_t at) {
                return uint32_t(m_rgPending[at]) | uint32_t(m_rgPending[at + 1]) << 8 |
                       uint32_t(m_rgPending[at + 2]) << 16 | uint32_t(m_rgPending[at + 3]) << 24;
            };
            RECEIVED_PACKET packet;
            packet.nCommand = static_cast<uint16_t>(m_rgPending[4] | m_rgPending[5] << 8);
            packet.nLength = get32(6);
            packet.nLength2 = get32(11);
            // 6661, the size of the request record, is the largest payload accepted. Checking it
            // first also keeps 17 + nLength below from wrapping.
            if (packet.nLength != packet.nLength2 || packet.nLength > 6661)
            {
                m_pOwner->Complain("a packet with bad lengths");
                return false;
            }
            if (m_rgPending.size() >= 17 + packet.nLength)
            {
                packet.rgPayload.assign(m_rgPending.begin() + 17, m_rgPending.begin() + 17 + packet.nLength);
                // Only this packet's bytes go; the start of the next one stays. A refused packet
                // is not removed, so a later call fails on the same bytes again.
                m_rgPending.erase(m_rgPending.begin(), m_rgPending.begin() + 17 + packet.nLength);
                m_pOwner->Record(packet);
                *pPacket = std::move(packet);
                return true;
            }
        }
        const long n = Read(rgBuffer, sizeof(rgBuffer));
        if (n <= 0)
            return false;
        // An incomplete packet stays in m_rgPending even if the next read fails, so after Silence
        // has restored the deadline another Receive can finish it.
        m_rgPending.insert(m_rgPending.end(), rgBuffer, rgBuffer + n);
    }
}

std::vector<uint8_t> CTaskSession::ReplyBytes(uint16_t nCommand, uint32_t nValue, uint32_t nLength)
{
    std::vector<uint8_t> rg = GoldenHeader(nCommand, nLength, nLength);
    rg.resize(17 + nLength, 0);
    // Stops at the payload's end when it is shorter than four bytes: 0xA1B2C3D4 in 3 bytes is D4
    // C3 B2. Longer payloads are zero after the value.
    for (uint32_t i = 0; i < 4 && i < nLength; ++i)
        rg[17 + i] = static_cast<uint8_t>(nValue >> (8 * i));
    return rg;
}

bool CTaskSession::SendRaw(const std::vector<uint8_t>& rgBytes)
{
    auto session = static_cast<gnutls_session_t>(m_session);
    size_t nDone = 0;
    while (nDone < rgBytes.size() && HasTimeLeft())
    {
        // A send may take only part of the bytes, so the rest follows in the next round. After
        // AGAIN or INTERRUPTED nDone is unchanged, and the call is repeated with the same
        // arguments, as GnuTLS requires.
        const ssize_t n = gnutls_record_send(session, rgBytes.data() + nDone, rgBytes.size() - nDone);
        if (n < 0 && n != GNUTLS_E_AGAIN && n != GNUTLS_E_INTERRUPTED)
            return false;
        if (n > 0)
            nDone += static_cast<size_t>(n);
    }
    return nDone == rgBytes.size();
}

bool CTaskSession::SendReply(uint16_t nCommand, uint32_t nValue, uint32_t nLength)
{
    return SendRaw(ReplyBytes(nCommand, nValue, nLength));
}

bool CTaskSession::SendReplyBytewise(uint16_t nCommand, uint32_t nValue, uint32_t nLength)
{
    for (uint8_t b : ReplyBytes(nCommand, nValue, nLength))
        if (!SendRaw({b}))
            return false;
    return true;
}

bool CTaskSession::WaitForClose()
{
    RECEIVED_PACKET packet;
    // Receive returns false for a close, the deadline, the cap and a bad packet alike, so the
    // result comes from the owner's flag and not from the loop.
    while (Receive(&packet))
    {
    }
    return m_pOwner->HasClientClosed();
}

bool CTaskSession::Silence(int nMs)
{
    const Clock::time_point end = m_end;
    // The deadline is moved forward for this wait only and never past the session's own, then put
    // back so that the script can go on afterwards.
    m_end = std::min(m_end, Clock::now() + std::chrono::milliseconds(nMs));
    const bool bClosed = WaitForClose();
    m_end = end;
    return bClosed;
}

bool CTaskSession::ServeGood()
{
    RECEIVED_PACKET packet;
    if (!Receive(&packet) || packet.nCommand != 210 || packet.rgPayload.size() != 6661)
    {
        // If Receive already complained about the framing, that text stays, because Complain keeps
        // the first one.
        m_pOwner->Complain("the first packet is not a request");
        return false;
    }
    const uint8_t* p = packet.rgPayload.data() + 4609;
    m_nAnnouncedSize = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    // Checked before the buffer is sized, so a wild number in the request cannot cause a huge
    // allocation.
    if (m_nAnnouncedSize > CTaskServiceStandIn::BYTE_CAP)
        return false;
    m_rgUpload.assign(m_nAnnouncedSize, 0);
    if (!SendReply(210, 1))
        return false;
    uint32_t nOffset = 0;
    // Room for the chunks, a partial last one and the end packet: 10000 bytes give 4 rounds, for
    // 4096, 4096, 1808 and the 212. The limit matters because once the photo is complete an empty
    // 211 matches the expected size of 0 and would otherwise be answered again and again.
    const uint32_t nChunks = m_nAnnouncedSize / 4096 + 2;
    for (uint32_t i = 0; i < nChunks; ++i)
    {
        if (!Receive(&packet))
            return false;
        if (packet.nCommand == 212)
        {
            if (packet.nLength != 0 || nOffset != m_nAnnouncedSize)
                m_pOwner->Complain("an early or long end packet");
            return WaitForClose();
        }
        // nOffset grows only by amounts checked here, so it never passes the announced size and
        // the subtraction cannot wrap.
        const uint32_t nExpected = std::min<uint32_t>(4096, m_nAnnouncedSize - nOffset);
        if (packet.nCommand != 211 || packet.rgPayload.size() != nExpected)
        {
            m_pOwner->Complain("a chunk of the wrong size at offset " + std::to_string(nOffset));
            return false;
        }
        std::copy(packet.rgPayload.begin(), packet.rgPayload.end(), m_rgUpload.begin() + nOffset);
        nOffset += nExpected;
        // The value is the offset wanted next; after the last chunk it equals the announced size.
        if (!SendReply(211, nOffset))
            return false;
    }
    m_pOwner->Complain("more chunks than the photo has");
    return false;
}

// ==================================================================== service

CTaskServiceStandIn::CTaskServiceStandIn(Script script, bool bTrusted) : m_script(std::move(script))
{
    std::string szTrustedCert, szTrustedKey;
    bool bOK = MakeCertificate(&szTrustedCert, &szTrustedKey);
    m_szServiceCert = szTrustedCert;
    m_szServiceKey = szTrustedKey;
    // The second certificate replaces only what the server shows. The CA file below still gets the
    // first, so a client that verifies against it has to refuse the service.
    if (!bTrusted)
        bOK = bOK && MakeCertificate(&m_szServiceCert, &m_szServiceKey);
    if (FILE* pFile = std::fopen(GetCAFile().c_str(), "wb"))
    {
        std::fwrite(szTrustedCert.data(), 1, szTrustedCert.size(), pFile);
        std::fclose(pFile);
    }
    // Created before anything that can return early, because the destructor writes to it in every
    // case.
    m_nStop = eventfd(0, EFD_CLOEXEC);
    m_nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, and getsockname reads back which it was.
    addr.sin_port = 0;
    socklen_t nSize = sizeof(addr);
    if (!bOK || m_nListen < 0 || bind(m_nListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(m_nListen, 1) != 0 || getsockname(m_nListen, reinterpret_cast<sockaddr*>(&addr), &nSize) != 0)
    {
        Complain("the service could not listen");
        // No thread will run, so this keeps WaitDone from waiting out its time; the port stays 0.
        m_bDone = true;
        return;
    }
    m_nPort = ntohs(addr.sin_port);
    // Started last, since Serve uses the listener and the certificate at once. A client may
    // connect before the thread accepts, as the socket is already listening and queues it.
    m_thread = std::thread([this] { Serve(); });
}

CTaskServiceStandIn::~CTaskServiceStandIn()
{
    const uint64_t nOne = 1;
    // Wakes the thread if it is still polling for a client. A running script does not watch this
    // descriptor, so the join then lasts until the script ends. The descriptors are closed only
    // after the join because the thread polls them.
    [[maybe_unused]] const ssize_t n = write(m_nStop, &nOne, sizeof(nOne));
    if (m_thread.joinable())
        m_thread.join();
    if (m_nListen >= 0)
        close(m_nListen);
    close(m_nStop);
}

uint16_t CTaskServiceStandIn::GetUnusedPort()
{
    const int nSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nSize = sizeof(addr);
    uint16_t nPort = 0;
    // Bound but never put into listening, so a connection to the port is refused. 0 is returned
    // when no port could be had.
    if (bind(nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(nSocket, reinterpret_cast<sockaddr*>(&addr), &nSize) == 0)
        nPort = ntohs(addr.sin_port);
    close(nSocket);
    return nPort;
}

bool CTaskServiceStandIn::WaitDone(int nMs)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(nMs);
    while (!m_bDone && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return m_bDone;
}

std::vector<RECEIVED_PACKET> CTaskServiceStandIn::GetPackets() const
{
    std::lock_guard<std::mutex> lock(m_cs);
    // Returns a copy made under the lock, so a test can look at it while the serving thread goes
    // on recording.
    return m_rgPackets;
}

std::string CTaskServiceStandIn::GetComplaint() const
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_szComplaint;
}

void CTaskServiceStandIn::Complain(const std::string& szWhat)
{
    std::lock_guard<std::mutex> lock(m_cs);
    // Later complaints are often only a result of the first, so the first is kept.
    if (m_szComplaint.empty())
        m_szComplaint = szWhat;
}

void CTaskServiceStandIn::Record(RECEIVED_PACKET packet)
{
    std::lock_guard<std::mutex> lock(m_cs);
    m_rgPackets.push_back(std::move(packet));
}

void CTaskServiceStandIn::Serve()
{
    // One deadline, counted from the thread's start, covers the wait for a client, the handshake
    // and the script together.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(SESSION_MS);
    pollfd rgFds[2] = {{m_nListen, POLLIN, 0}, {m_nStop, POLLIN, 0}};
    int nClient = -1;
    if (poll(rgFds, 2, MsLeft(end)) > 0 && (rgFds[0].revents & POLLIN) && !rgFds[1].revents)
        nClient = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (nClient < 0)
    {
        m_bDone = true;
        return;
    }
    // Writes never block past the session either.
    timeval tv = {SESSION_MS / 1000, 0};
    setsockopt(nClient, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));

    gnutls_certificate_credentials_t cred = nullptr;
    gnutls_session_t session = nullptr;
    const gnutls_datum_t cert = {reinterpret_cast<unsigned char*>(m_szServiceCert.data()),
                                 static_cast<unsigned>(m_szServiceCert.size())};
    const gnutls_datum_t key = {reinterpret_cast<unsigned char*>(m_szServiceKey.data()),
                                static_cast<unsigned>(m_szServiceKey.size())};
    bool bOK = gnutls_certificate_allocate_credentials(&cred) == 0 &&
               gnutls_certificate_set_x509_key_mem(cred, &cert, &key, GNUTLS_X509_FMT_PEM) == 0 &&
               gnutls_init(&session, GNUTLS_SERVER) == 0 && gnutls_set_default_priority(session) == 0 &&
               gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, cred) == 0;
    if (bOK)
    {
        gnutls_transport_set_int(session, nClient);
        gnutls_handshake_set_timeout(session, static_cast<unsigned>(std::max(1, MsLeft(end))));
        int nResult;
        do
            nResult = gnutls_handshake(session);
        while (nResult < 0 && !gnutls_error_is_fatal(nResult) && Clock::now() < end);
        bOK = nResult == 0;
    }
    if (bOK)
    {
        // Set after the handshake and before the script, so a client that breaks off the handshake
        // leaves it false.
        m_bServed = true;
        CTaskSession s;
        s.m_pOwner = this;
        s.m_session = session;
        s.m_end = end;
        m_script(s);
    }
    // The script has returned by now and its CTaskSession only borrowed the session. The session
    // goes before the credentials it refers to. No TLS close notice is sent; the client just sees
    // the connection end.
    if (session)
        gnutls_deinit(session);
    if (cred)
        gnutls_certificate_free_credentials(cred);
    close(nClient);
    // Set last, so that when WaitDone returns true the connection is closed and the records are
    // complete.
    m_bDone = true;
}
