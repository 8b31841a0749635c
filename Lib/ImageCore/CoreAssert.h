// The image core's one assertion macro: it guards programmer errors only (never file contents or user input)
// and is compiled out of release builds (NDEBUG), like every assertion of the program.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void CoreAssertFail(const char* szExpr, const char* szFile, int nLine)
{
    std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", szExpr, szFile, nLine);
    std::abort();
}

#ifdef NDEBUG
#define CORE_ASSERT(expr) ((void)0)
#else
#define CORE_ASSERT(expr) ((expr) ? (void)0 : CoreAssertFail(#expr, __FILE__, __LINE__))
#endif
