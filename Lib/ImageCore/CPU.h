// The processor feature query as the filters and the network engine ask it: SSE2 and AVX from the processor
// identification instruction's leaf 1, and the float lanes their vector paths take. Built over CpuFeatures so every
// part of the program gets one answer. Tests force the scalar paths with ForceScalar.
#pragma once

class CCPU
{
public:
    // Fills the members from leaf 1 (or reports no vector unit while ForceScalar is on).
    CCPU();

    // EAX, EBX, ECX, EDX of leaf nLeaf into regs[0..3]; zeros on processors without the instruction or the leaf.
    static void getCpuid(unsigned int regs[4], unsigned int leaf);
    // While on, every CCPU built reports neither SSE2 nor AVX and one float lane. For tests that compare the vector
    // and scalar paths of one computation; not thread-safe against CCPUs being built on other threads.
    static void ForceScalar(bool bForce);

    bool m_bSSE2 = false;      // bit 26 of EDX
    bool m_bAVX = false;       // bit 28 of ECX
    int m_nFloatLanes = 1;     // 4 when either flag is set
    unsigned int m_nEAX = 0;   // the registers of the last query
    unsigned int m_nEBX = 0;
    unsigned int m_nECX = 0;
    unsigned int m_nEDX = 0;
};
