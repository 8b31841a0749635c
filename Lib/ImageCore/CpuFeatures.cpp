// Processor feature query over the compiler's cpu-supports builtins; false on processors other than x86.
#include "Lib/ImageCore/CpuFeatures.h"

namespace CpuFeatures
{
namespace
{
#if defined(__x86_64__) || defined(__i386__)
// The processor is asked once and the four answers are kept here; each Has query hands back one of
// them. Type and accessor exist for x86 builds alone, so every query needs the same preprocessor
// test around its use of Features().
struct FEATURES
{
    bool bSse2, bAvx, bAvx2, bAvx512;
};

const FEATURES& Features()
{
    // A function-local static: the first caller runs the lambda and, by the language rules,
    // threads arriving meanwhile wait for it.
    static const FEATURES s_features = [] {
        // Must come before the support tests, which may run during static initialisation.
        __builtin_cpu_init();
        return FEATURES{__builtin_cpu_supports("sse2") != 0, __builtin_cpu_supports("avx") != 0,
                        __builtin_cpu_supports("avx2") != 0,
                        __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512dq") != 0 &&
                            __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vl") != 0};
    }();
    return s_features;
}
#endif
} // namespace

bool HasSse2()
{
#if defined(__x86_64__) || defined(__i386__)
    return Features().bSse2;
#else
    return false;
#endif
}

bool HasAvx()
{
#if defined(__x86_64__) || defined(__i386__)
    return Features().bAvx;
#else
    return false;
#endif
}

bool HasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    return Features().bAvx2;
#else
    return false;
#endif
}
bool HasAvx512()
{
#if defined(__x86_64__) || defined(__i386__)
    return Features().bAvx512;
#else
    return false;
#endif
}
} // namespace CpuFeatures
