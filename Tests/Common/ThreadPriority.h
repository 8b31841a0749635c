// What the system says of the calling thread's priorities, for tests of threads that must give way.
#pragma once

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

struct THREAD_PRIORITY
{
    int nNice = 0;
    int nPolicy = -1;  // SCHED_OTHER, SCHED_IDLE, ...
    int nIoClass = -1; // the kernel's I/O class: 0 none set, 1 real time, 2 best effort, 3 idle
};

inline THREAD_PRIORITY ReadThisThreadPriority()
{
    const pid_t nThread = pid_t(syscall(SYS_gettid));
    THREAD_PRIORITY priority;
    errno = 0;
    priority.nNice = getpriority(PRIO_PROCESS, id_t(nThread));
    priority.nPolicy = sched_getscheduler(0); // 0: the calling thread
    constexpr int IOPRIO_WHO_PROCESS = 1;
    constexpr int IOPRIO_CLASS_SHIFT = 13;
    const long nIo = syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, nThread);
    priority.nIoClass = nIo < 0 ? -1 : int(nIo >> IOPRIO_CLASS_SHIFT);
    return priority;
}
