// Giving the calling thread the system's lowest CPU and I/O priority.
#include "Lib/ImageCore/IdleThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
constexpr int LOWEST_NICE = 19;
// The kernel's I/O priority words (linux/ioprio.h): the class sits above the 13 bits of the level.
constexpr int IOPRIO_WHO_PROCESS = 1;
constexpr int IOPRIO_CLASS_IDLE = 3;
constexpr int IOPRIO_CLASS_SHIFT = 13;
} // namespace

bool LowerThisThreadToIdle()
{
    // On Linux a thread id given as a process id names that thread alone.
    const pid_t nThread = pid_t(syscall(SYS_gettid));
    const bool bNice = setpriority(PRIO_PROCESS, id_t(nThread), LOWEST_NICE) == 0;
    sched_param param{};
    const bool bIdleClass = pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0;
    const bool bIdleIo =
        syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, nThread, IOPRIO_CLASS_IDLE << IOPRIO_CLASS_SHIFT) == 0;
    return bNice && bIdleClass && bIdleIo;
}
