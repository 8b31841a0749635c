// The random numbers of the effects (grain, scratches, diffusion jitter, pencil strokes): one small engine per run or
// per strip, each with an explicit seed, so no filter shares the C library's process-wide generator with another
// thread and a run that must repeat (the pencil sketch) does so whatever else ran before it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

class CRandom
{
public:
    // Largest value Next returns.
    static constexpr int MAX_VALUE = static_cast<int>(std::minstd_rand::max());

    // Every engine built with the same seed draws the same sequence (a seed of 0 counts as 1).
    explicit CRandom(uint32_t uSeed) : m_engine(uSeed) {}

    // The next number, uniform over 1..MAX_VALUE (non-negative, as the effects' "random mod n" needs).
    int Next() { return static_cast<int>(m_engine()); }

    // A seed for a run that need not repeat: the steady clock mixed with a process-wide counter, so two runs started
    // in the same clock tick still differ.
    static uint32_t FreshSeed()
    {
        static std::atomic<uint32_t> s_uCounter{0};
        const uint64_t uTicks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return Mix(static_cast<uint32_t>(uTicks ^ (uTicks >> 32)) + 0x9E3779B9u * ++s_uCounter);
    }

    // The seed of sub-sequence nIndex (a row, a strip) of a run seeded with uSeed: independent of how the rows are
    // shared out, so strips give the one-task result.
    static uint32_t SubSeed(uint32_t uSeed, uint32_t nIndex) { return Mix(uSeed ^ Mix(nIndex + 0x632BE5ABu)); }

private:
    // A 32-bit finaliser (murmur3's), so neighbouring indexes give unrelated seeds.
    static uint32_t Mix(uint32_t u)
    {
        u ^= u >> 16;
        u *= 0x85EBCA6Bu;
        u ^= u >> 13;
        u *= 0xC2B2AE35u;
        u ^= u >> 16;
        return u;
    }

    std::minstd_rand m_engine;
};
