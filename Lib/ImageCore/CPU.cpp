// Leaf 1 is read once per process; the flags come from CpuFeatures, which asks the same bits.
#include "Lib/ImageCore/CPU.h"

#include <atomic>

#include "Lib/ImageCore/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace
{
// Building a CCPU copies the cached leaf 1 registers, then takes the flags and lane count from
// CpuFeatures unless this switch is on. The switch is read only during construction, so objects
// built earlier keep their answer.
std::atomic<bool> g_bForceScalar{false};

struct LEAF_ONE
{
    unsigned int rgRegs[4] = {};
};

const LEAF_ONE& LeafOne()
{
    // Initialised on first use; concurrent first callers wait for it.
    static const LEAF_ONE s_leaf = [] {
        LEAF_ONE leaf;
        CCPU::getCpuid(leaf.rgRegs, 1);
        return leaf;
    }();
    return s_leaf;
}

constexpr int VECTOR_FLOAT_LANES = 4;
} // namespace

CCPU::CCPU()
{
    const LEAF_ONE& leaf = LeafOne();
    m_nEAX = leaf.rgRegs[0];
    m_nEBX = leaf.rgRegs[1];
    m_nECX = leaf.rgRegs[2];
    m_nEDX = leaf.rgRegs[3];
    // Leaves the in-class defaults, no flags and one lane, though the registers are already
    // filled.
    if (g_bForceScalar.load())
        return;
    m_bSSE2 = CpuFeatures::HasSse2();
    m_bAVX = CpuFeatures::HasAvx();
    m_nFloatLanes = m_bSSE2 || m_bAVX ? VECTOR_FLOAT_LANES : 1;
}

void CCPU::getCpuid(unsigned int regs[4], unsigned int leaf)
{
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned int a = 0, b = 0, c = 0, d = 0;
    // Yields 0 for an unsupported leaf, so the zeros stored above remain.
    if (__get_cpuid(leaf, &a, &b, &c, &d))
    {
        regs[0] = a;
        regs[1] = b;
        regs[2] = c;
        regs[3] = d;
    }
#else
    (void)leaf;
#endif
}

void CCPU::ForceScalar(bool bForce)
{
    g_bForceScalar.store(bForce);
}
