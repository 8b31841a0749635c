// One closing thread, started on first use and never stopped: it waits on its queue, so the program's exit neither
// waits for it nor finds it half destroyed (the state is never freed, and a close during exit still finds it).
#include "Src/Trevix/Edit/Memory/BackgroundClose.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace
{
struct CLOSER
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::deque<int> rgWaiting;
    uint64_t nHanded = 0;
    uint64_t nClosed = 0;
    bool bStarted = false;
    bool bRunning = false;

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            wake.wait(lock, [&] { return !rgWaiting.empty(); });
            const int fd = rgWaiting.front();
            rgWaiting.pop_front();
            lock.unlock();
            close(fd);
            lock.lock();
            ++nClosed;
            done.notify_all();
        }
    }
};

CLOSER& Closer()
{
    static CLOSER* s_pCloser = new CLOSER;
    return *s_pCloser;
}
} // namespace

void CloseInBackground(int fd)
{
    if (fd < 0)
        return;
    CLOSER& closer = Closer();
    {
        std::lock_guard<std::mutex> lock(closer.mutex);
        if (!closer.bStarted)
        {
            closer.bStarted = true;
            try
            {
                std::thread(&CLOSER::Run, &closer).detach();
                closer.bRunning = true;
            }
            catch (const std::system_error&)
            {
            }
        }
        if (closer.bRunning)
        {
            closer.rgWaiting.push_back(fd);
            ++closer.nHanded;
            closer.wake.notify_one();
            return;
        }
    }
    close(fd);
}

void WaitForBackgroundCloses()
{
    CLOSER& closer = Closer();
    std::unique_lock<std::mutex> lock(closer.mutex);
    const uint64_t nTarget = closer.nHanded;
    closer.done.wait(lock, [&] { return closer.nClosed >= nTarget; });
}
