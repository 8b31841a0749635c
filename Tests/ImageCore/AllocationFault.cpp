// The global operator new of the image-core test binary (a source of that binary, never of a library, so no other
// binary picks it up): it throws once when the calling thread armed it and otherwise hands the request to the
// operator new it replaces, found after this binary's own, so a sanitizer's allocator keeps checking every allocation
// and the operator delete it pairs with stays the usual one.
#include "Tests/ImageCore/AllocationFault.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <new>

namespace
{
thread_local bool t_bFailNext = false;

using OperatorNew = void* (*)(std::size_t);

OperatorNew NextOperatorNew()
{
    static std::atomic<OperatorNew> s_pfnNext{nullptr};
    OperatorNew pfn = s_pfnNext.load(std::memory_order_acquire);
    if (pfn == nullptr)
    {
        // The mangled name of operator new(std::size_t).
        pfn = reinterpret_cast<OperatorNew>(dlsym(RTLD_NEXT, "_Znwm"));
        s_pfnNext.store(pfn, std::memory_order_release);
    }
    return pfn;
}
} // namespace

void FailNextAllocationHere()
{
    NextOperatorNew(); // looked up now, so the lookup itself is not the allocation that fails
    t_bFailNext = true;
}

bool AllocationFaultPending()
{
    return t_bFailNext;
}

void* operator new(std::size_t nBytes)
{
    if (t_bFailNext)
    {
        t_bFailNext = false;
        throw std::bad_alloc();
    }
    OperatorNew pfn = NextOperatorNew();
    if (pfn == nullptr)
        throw std::bad_alloc();
    return pfn(nBytes);
}
