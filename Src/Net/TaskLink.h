// The task upload's connection to its service: a TCP connection to the configured host carrying TLS, the service's
// certificate checked against the system's trusted store or a given CA file, and the host name (or address) checked
// against the certificate. Every wait (connect, handshake, each read and write) ends at a time-out, and Interrupt,
// callable from any thread, ends a wait at once, so a thread blocked on the network can always be stopped.
// Threads: one thread connects, sends and receives; any thread may call Interrupt while the link exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Where the service is and how long each wait may take.
struct TASK_SERVICE
{
    std::string szHost;       // name or address; empty: no service configured
    uint16_t nPort = 1480;
    std::string szCAFile;     // PEM file of trusted certificates; empty: the system's store
    int nTimeoutMs = 15000;   // connect, handshake, and each read or write
};

// How a connection attempt ended.
enum class TASK_CONNECT
{
    Connected,
    NoConnection, // no address, refused, unreachable, timed out, or the TLS handshake failed
    Untrusted,    // the service's certificate is not trusted for the host
    Stopped,      // interrupted
};

class ITaskLink
{
public:
    virtual ~ITaskLink() = default;
    virtual TASK_CONNECT Connect(const TASK_SERVICE& service) = 0;
    // Writes all bytes; false on an error, a time-out or an interrupt.
    virtual bool Send(const uint8_t* pData, size_t nLength) = 0;
    // Waits for bytes and reads at most nMax of them: the count read, 0 when the service closed, -1 on an error, a
    // time-out or an interrupt.
    virtual long Receive(uint8_t* pBuffer, size_t nMax) = 0;
    // Whether the last failure of Receive was its time-out.
    virtual bool HasTimedOut() const = 0;
    // Ends the connection politely (TLS's close) when it is sound; Interrupt cuts it short.
    virtual void Close() = 0;
    // Any thread: ends the current wait and every later one.
    virtual void Interrupt() = 0;
};

// Makes the link an upload talks through (the TLS link; tests put a counting one in front).
using TaskLinkFactory = std::function<std::unique_ptr<ITaskLink>()>;

// The TLS link lives in a module of the program's own (TREVIX_TASK_LINK_MODULE, beside the executable), loaded the
// first time a link is made, so the program starts without loading the TLS library and the libraries it drags in.
// Its one export makes a new link (null when there is no memory).
using TaskLinkMaker = ITaskLink* (*)();
extern const char* const TASK_LINK_MAKER_NAME;
// The module's path beside the running executable; empty when the executable's path is unknown.
std::string TaskLinkModulePath();
// The maker exported by the module at szPath; null when the file cannot be loaded as a module or exports none.
TaskLinkMaker LoadTaskLinkMaker(const std::string& szPath);
// A TLS link made by the module beside the program (loaded once, on the first call; any thread). When the module
// cannot be loaded the link never connects: Connect reports no connection.
std::unique_ptr<ITaskLink> MakeModuleTaskLink();

// The TLS link over a TCP socket, through GnuTLS.
class CTlsTaskLink : public ITaskLink
{
public:
    CTlsTaskLink();
    ~CTlsTaskLink() override;
    CTlsTaskLink(const CTlsTaskLink&) = delete;
    CTlsTaskLink& operator=(const CTlsTaskLink&) = delete;

    TASK_CONNECT Connect(const TASK_SERVICE& service) override;
    bool Send(const uint8_t* pData, size_t nLength) override;
    long Receive(uint8_t* pBuffer, size_t nMax) override;
    bool HasTimedOut() const override;
    void Close() override;
    void Interrupt() override;

    struct STATE;

private:
    std::unique_ptr<STATE> m_pState;
};
