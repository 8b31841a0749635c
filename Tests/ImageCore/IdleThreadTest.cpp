// The idle priority of a background thread: lowest nice, idle scheduling and idle I/O for that thread alone.
#include <gtest/gtest.h>

#include <thread>

#include "Lib/ImageCore/IdleThread.h"
#include "Tests/Common/ThreadPriority.h"

TEST(IdleThread, TheCallingThreadGetsTheLowestCpuAndIoPriorityAndItsStarterKeepsItsOwn)
{
    const THREAD_PRIORITY starterBefore = ReadThisThreadPriority();
    THREAD_PRIORITY lowered;
    THREAD_PRIORITY childOfLowered;
    bool bLowered = false;
    std::thread([&] {
        bLowered = LowerThisThreadToIdle();
        lowered = ReadThisThreadPriority();
        // A thread the lowered one starts inherits its priorities: nothing the writer starts outruns it.
        std::thread([&] { childOfLowered = ReadThisThreadPriority(); }).join();
    }).join();

    EXPECT_TRUE(bLowered);
    EXPECT_EQ(19, lowered.nNice);
    EXPECT_EQ(SCHED_IDLE, lowered.nPolicy);
    EXPECT_EQ(3, lowered.nIoClass);
    EXPECT_EQ(19, childOfLowered.nNice);
    EXPECT_EQ(SCHED_IDLE, childOfLowered.nPolicy);

    const THREAD_PRIORITY starterAfter = ReadThisThreadPriority();
    EXPECT_EQ(starterBefore.nNice, starterAfter.nNice);
    EXPECT_EQ(starterBefore.nPolicy, starterAfter.nPolicy);
    EXPECT_EQ(starterBefore.nIoClass, starterAfter.nIoClass);
    EXPECT_NE(SCHED_IDLE, starterAfter.nPolicy);
}
