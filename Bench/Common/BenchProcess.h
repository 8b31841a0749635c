// Runs a peer as a subprocess: command-line programs (djpeg, dcraw_emu), whose standard output goes to /dev/null so
// the peer's time includes its start and its output writing, and library calls that may run for hours (they run in a
// forked child that is killed at a time limit, since such a call cannot be stopped from another thread).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace BenchProcess
{
// Starts pszExe (a full path) with rgArgs (argv[0] first) and waits; true when it ran and exited with 0.
bool Run(const char* pszExe, std::vector<std::string> rgArgs);

// Memory that a forked child writes and the parent reads afterwards (an anonymous shared mapping, zero-filled).
class CSharedBlock
{
public:
    explicit CSharedBlock(size_t nBytes);
    ~CSharedBlock();
    CSharedBlock(const CSharedBlock&) = delete;
    CSharedBlock& operator=(const CSharedBlock&) = delete;
    void* Data() const { return m_p; }
    size_t Size() const { return m_nBytes; }
    bool IsValid() const { return m_p != nullptr; }

private:
    void* m_p = nullptr;
    size_t m_nBytes = 0;
};

enum class CHILD_RESULT
{
    FINISHED, // fn returned true
    FAILED,   // fn returned false, threw, crashed, or the child could not be started
    TIMED_OUT // still running after the limit: killed
};

// Runs fn in a forked child and waits at most dLimitMs for it; a child still running then is killed. The child sees
// a copy of the parent's memory: its results come back through CSharedBlocks made before the call.
CHILD_RESULT RunInChild(const std::function<bool()>& fn, double dLimitMs);

// A peer timed in a forked child (RunInChild): its result, and its time - the child's own measure when it finished,
// dLimitMs when it was stopped, -1 when it failed.
struct CHILD_TIMING
{
    CHILD_RESULT nResult = CHILD_RESULT::FAILED;
    double dMs = -1;
};

// Runs fnPeer in a forked child killed after dLimitMs. fnPeer gets nOutBytes of memory shared with the parent for
// its result and returns the time of the part it measures (ms), or a negative value when the peer failed. When the
// child finished, its bytes are copied to pOut (which may be null when nOutBytes is 0).
CHILD_TIMING TimeInChild(const std::function<double(void* pShared)>& fnPeer, size_t nOutBytes, void* pOut,
                         double dLimitMs);
} // namespace BenchProcess
