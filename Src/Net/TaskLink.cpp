// The TLS link of the task upload. The socket is non-blocking underneath; GnuTLS reads and writes through the
// transport functions below, which wait with poll on the socket and on an event descriptor that Interrupt signals,
// so every wait ends at its time-out or at once when the link is interrupted.
#include "Src/Net/TaskLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include <gnutls/gnutls.h>

namespace
{
using Clock = std::chrono::steady_clock;

enum class WAIT
{
    Ready,
    TimedOut,
    Stopped, // interrupted, or poll failed
};

// One in6_addr serves both calls, since it is large enough for the shorter IPv4 address too. Only
// the return values matter; the parsed address is dropped.
bool IsAddressLiteral(const std::string& szHost)
{
    in6_addr addr;
    return inet_pton(AF_INET, szHost.c_str(), &addr) == 1 || inet_pton(AF_INET6, szHost.c_str(), &addr) == 1;
}
} // namespace

// The connection's state, also handed to GnuTLS as the transport pointer. Interrupt touches only
// bStopped and nEvent; the remaining fields belong to the thread that connects, sends and
// receives.
struct CTlsTaskLink::STATE
{
    int nSocket = -1;
    int nEvent = -1; // signalled by Interrupt
    // Atomic because Interrupt sets it from another thread. Nothing sets it back, so an
    // interrupted link stays stopped.
    std::atomic<bool> bStopped{false};
    int nTimeoutMs = 0;
    bool bTimedOut = false;
    // True from a completed handshake until Close or the first failed Send or Receive. While it is
    // false the session is not used for data or for the TLS end.
    bool bConnected = false;
    gnutls_session_t session = nullptr;
    gnutls_certificate_credentials_t cred = nullptr;

    // Waits until the socket has the events, the deadline passes (nMs from now) or the link is interrupted.
    WAIT Wait(short nEvents, int nMs)
    {
        // A fixed end point keeps the total wait at nMs even when signals interrupt poll: after
        // EINTR only the time left is waited for.
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(nMs);
        for (;;)
        {
            if (bStopped)
                return WAIT::Stopped;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                return WAIT::TimedOut;
            pollfd rgFds[2] = {{nSocket, nEvents, 0}, {nEvent, POLLIN, 0}};
            const int n = poll(rgFds, 2, static_cast<int>(left));
            if (n < 0 && errno == EINTR)
                continue;
            // The event descriptor is looked at before the socket, so an interrupt wins over data
            // that arrived together with it. An error or hang-up on the socket counts as Ready;
            // the socket call that follows then reports it.
            if (n < 0 || rgFds[1].revents || bStopped)
                return WAIT::Stopped;
            if (n > 0)
                return WAIT::Ready;
        }
    }

    // GnuTLS's transport: the errno of a failure tells it what happened.
    static ssize_t Push(gnutls_transport_ptr_t p, const void* pData, size_t nLength)
    {
        STATE* s = static_cast<STATE*>(p);
        for (;;)
        {
            // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
            // SIGPIPE, which would by default end the whole program.
            const ssize_t n = send(s->nSocket, pData, nLength, MSG_NOSIGNAL);
            if (n >= 0)
                return n;
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return Fail(s, errno);
            const WAIT w = s->Wait(POLLOUT, s->nTimeoutMs);
            // ETIMEDOUT reaches GnuTLS as a plain push error, so Send fails and does not try
            // again.
            if (w == WAIT::TimedOut)
                return Fail(s, ETIMEDOUT);
            if (w == WAIT::Stopped)
                return Fail(s, ECONNABORTED);
        }
    }
    static ssize_t Pull(gnutls_transport_ptr_t p, void* pData, size_t nLength)
    {
        STATE* s = static_cast<STATE*>(p);
        for (;;)
        {
            const ssize_t n = recv(s->nSocket, pData, nLength, 0);
            if (n >= 0)
                return n;
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return Fail(s, errno);
            const WAIT w = s->Wait(POLLIN, s->nTimeoutMs);
            if (w == WAIT::TimedOut)
            {
                // EAGAIN makes GnuTLS return GNUTLS_E_AGAIN, which the handshake loop and Receive
                // both take as a wait that ran out, because this function has already waited the
                // full time.
                s->bTimedOut = true;
                return Fail(s, EAGAIN);
            }
            if (w == WAIT::Stopped)
                return Fail(s, ECONNABORTED);
        }
    }
    static int PullTimeout(gnutls_transport_ptr_t p, unsigned int nMs)
    {
        STATE* s = static_cast<STATE*>(p);
        // GnuTLS's indefinite wait is replaced by the link's own time-out, so no read waits
        // without a limit.
        const int nWait = nMs == GNUTLS_INDEFINITE_TIMEOUT ? s->nTimeoutMs : static_cast<int>(nMs);
        switch (s->Wait(POLLIN, nWait))
        {
        case WAIT::Ready:
            return 1;
        case WAIT::TimedOut:
            s->bTimedOut = true;
            return 0;
        default:
            errno = ECONNABORTED;
            return -1;
        }
    }
    // The errno is given to the session as well as to the thread's errno, and the -1 lets Push and
    // Pull return this call's result directly.
    static ssize_t Fail(STATE* s, int nErrno)
    {
        errno = nErrno;
        gnutls_transport_set_errno(s->session, nErrno);
        return -1;
    }

    bool ConnectSocket(const TASK_SERVICE& service)
    {
        addrinfo hints = {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* pList = nullptr;
        if (getaddrinfo(service.szHost.c_str(), std::to_string(service.nPort).c_str(), &hints, &pList) != 0)
            return false;
        // Tries the resolved addresses in order until one connects. Each gets the full time-out:
        // with 15000 ms, two silent addresses can take 30 seconds.
        for (addrinfo* a = pList; a && nSocket < 0 && !bStopped; a = a->ai_next)
        {
            nSocket = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (nSocket < 0)
                continue;
            int nError = 0;
            socklen_t nSize = sizeof(nError);
            // A non-blocking connect normally reports EINPROGRESS. The socket turns writable when
            // the attempt is over, whether it worked or not, so SO_ERROR must be read to tell the
            // two apart.
            if (connect(nSocket, a->ai_addr, a->ai_addrlen) != 0 &&
                (errno != EINPROGRESS || Wait(POLLOUT, nTimeoutMs) != WAIT::Ready ||
                 getsockopt(nSocket, SOL_SOCKET, SO_ERROR, &nError, &nSize) != 0 || nError != 0))
            {
                close(nSocket);
                nSocket = -1;
            }
        }
        freeaddrinfo(pList);
        if (nSocket < 0)
            return false;
        // Small packets (headers, offsets) go out at once.
        const int nOn = 1;
        setsockopt(nSocket, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof(nOn));
        return true;
    }
};

CTlsTaskLink::CTlsTaskLink() : m_pState(std::make_unique<STATE>())
{
    // A failure leaves -1 here, and Connect then refuses, because its waits could not be woken.
    m_pState->nEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// The session goes first because it refers to the credentials and uses the socket.
CTlsTaskLink::~CTlsTaskLink()
{
    STATE& s = *m_pState;
    if (s.session)
        gnutls_deinit(s.session);
    if (s.cred)
        gnutls_certificate_free_credentials(s.cred);
    if (s.nSocket >= 0)
        close(s.nSocket);
    if (s.nEvent >= 0)
        close(s.nEvent);
}

TASK_CONNECT CTlsTaskLink::Connect(const TASK_SERVICE& service)
{
    STATE& s = *m_pState;
    s.nTimeoutMs = service.nTimeoutMs;
    // Once a session exists a second Connect is refused, so a new connection needs a new link.
    if (s.nEvent < 0 || service.szHost.empty() || s.session)
        return TASK_CONNECT::NoConnection;
    if (!s.ConnectSocket(service))
        return s.bStopped ? TASK_CONNECT::Stopped : TASK_CONNECT::NoConnection;

    if (gnutls_certificate_allocate_credentials(&s.cred) < 0)
        return TASK_CONNECT::NoConnection;
    // A CA file that holds no certificate trusts nothing: the service is then untrusted, never accepted unchecked.
    const int nTrusted = service.szCAFile.empty()
                             ? gnutls_certificate_set_x509_system_trust(s.cred)
                             : gnutls_certificate_set_x509_trust_file(s.cred, service.szCAFile.c_str(),
                                                                      GNUTLS_X509_FMT_PEM);
    if (nTrusted <= 0)
        return TASK_CONNECT::Untrusted;
    if (gnutls_init(&s.session, GNUTLS_CLIENT) < 0)
    {
        // Keeps the destructor from releasing a session that was never set up.
        s.session = nullptr;
        return TASK_CONNECT::NoConnection;
    }
    if (gnutls_set_default_priority(s.session) < 0 ||
        gnutls_credentials_set(s.session, GNUTLS_CRD_CERTIFICATE, s.cred) < 0)
        return TASK_CONNECT::NoConnection;
    // Server name indication carries names only, never addresses.
    if (!IsAddressLiteral(service.szHost) &&
        gnutls_server_name_set(s.session, GNUTLS_NAME_DNS, service.szHost.data(), service.szHost.size()) < 0)
        return TASK_CONNECT::NoConnection;
    // Makes the handshake itself check the certificate chain and the host name, so a bad
    // certificate fails it before any task data is sent.
    gnutls_session_set_verify_cert(s.session, service.szHost.c_str(), 0);
    // The address stays valid for the session's life: the state is on the heap, the link cannot be
    // copied, and the destructor ends the session before the state goes.
    gnutls_transport_set_ptr(s.session, &s);
    gnutls_transport_set_push_function(s.session, &STATE::Push);
    gnutls_transport_set_pull_function(s.session, &STATE::Pull);
    gnutls_transport_set_pull_timeout_function(s.session, &STATE::PullTimeout);
    gnutls_handshake_set_timeout(s.session, static_cast<unsigned>(service.nTimeoutMs));
    gnutls_record_set_timeout(s.session, static_cast<unsigned>(service.nTimeoutMs));

    int nResult;
    // Non-fatal results such as a warning alert only mean calling again. GNUTLS_E_AGAIN ends the
    // loop, since Pull returns it after a full time-out.
    do
        nResult = gnutls_handshake(s.session);
    while (nResult < 0 && !gnutls_error_is_fatal(nResult) && nResult != GNUTLS_E_AGAIN && !s.bStopped);
    if (nResult == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR)
        return TASK_CONNECT::Untrusted;
    // Tested before the result, so an interrupt is reported as Stopped whether the handshake
    // failed or had just succeeded.
    if (s.bStopped)
        return TASK_CONNECT::Stopped;
    if (nResult < 0)
        return TASK_CONNECT::NoConnection;
    s.bConnected = true;
    return TASK_CONNECT::Connected;
}

bool CTlsTaskLink::Send(const uint8_t* pData, size_t nLength)
{
    STATE& s = *m_pState;
    if (!s.bConnected)
        return false;
    // One call may take only part of the data, as a TLS record has a maximum size, so the loop
    // goes on with the rest. After an interruption the call is repeated with the same arguments,
    // as GnuTLS requires.
    while (nLength > 0)
    {
        const ssize_t n = gnutls_record_send(s.session, pData, nLength);
        if (n == GNUTLS_E_INTERRUPTED && !s.bStopped)
            continue;
        if (n <= 0)
        {
            s.bConnected = false;
            return false;
        }
        pData += n;
        nLength -= static_cast<size_t>(n);
    }
    return true;
}

long CTlsTaskLink::Receive(uint8_t* pBuffer, size_t nMax)
{
    STATE& s = *m_pState;
    if (!s.bConnected)
        return -1;
    // Cleared for each read, so that HasTimedOut does not report a wait from the handshake or an
    // earlier read.
    s.bTimedOut = false;
    for (;;)
    {
        const ssize_t n = gnutls_record_recv(s.session, pBuffer, nMax);
        if (n >= 0)
            return static_cast<long>(n);
        if (n == GNUTLS_E_INTERRUPTED && !s.bStopped)
            continue;
        // A close without TLS's own end is still the service closing.
        if (n == GNUTLS_E_PREMATURE_TERMINATION)
            return 0;
        // The two codes come from the two ways of waiting: PullTimeout's 0 gives
        // GNUTLS_E_TIMEDOUT, Pull's EAGAIN gives GNUTLS_E_AGAIN. An interrupt gives neither, which
        // lets the upload thread tell it from a time-out.
        if (n == GNUTLS_E_TIMEDOUT || n == GNUTLS_E_AGAIN)
            s.bTimedOut = true;
        s.bConnected = false;
        return -1;
    }
}

bool CTlsTaskLink::HasTimedOut() const
{
    return m_pState->bTimedOut;
}

// Sends this side's TLS end without waiting for the service's. The socket stays open until the
// destructor.
void CTlsTaskLink::Close()
{
    STATE& s = *m_pState;
    // The TLS end (close_notify) waits at most one time-out, and not at all once interrupted.
    if (s.bConnected && !s.bStopped)
        gnutls_bye(s.session, GNUTLS_SHUT_WR);
    s.bConnected = false;
}

void CTlsTaskLink::Interrupt()
{
    STATE& s = *m_pState;
    // Set before the event is signalled, so a woken thread finds the flag already true.
    s.bStopped = true;
    if (s.nEvent >= 0)
    {
        const uint64_t nOne = 1;
        // Nothing reads the event descriptor, so it stays signalled and each later poll returns at
        // once too.
        [[maybe_unused]] const ssize_t n = write(s.nEvent, &nOne, sizeof(nOne));
    }
}
