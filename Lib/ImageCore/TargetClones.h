// Marks a hot function to be compiled once more for AVX2, the variant picked when the program loads.
// ThreadSanitizer's runtime is not ready when such load-time resolvers run, so sanitized thread builds keep the
// plain variant only.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define TREVIX_THREAD_SANITIZER 1
#elif defined(__clang__)
#if __has_feature(thread_sanitizer)
#define TREVIX_THREAD_SANITIZER 1
#endif
#endif

#if defined(TREVIX_THREAD_SANITIZER)
#define TREVIX_CLONES_AVX2
#else
#define TREVIX_CLONES_AVX2 __attribute__((target_clones("avx2", "default")))
#endif

// The same for a function that must stay out of line. Clang refuses noinline beside target_clones and never inlines
// a cloned function anyway (every call goes through the variant picked at load); without clones it needs the
// attribute as GCC does.
#if defined(__clang__) && !defined(TREVIX_THREAD_SANITIZER)
#define TREVIX_CLONES_AVX2_NOINLINE TREVIX_CLONES_AVX2
#else
#define TREVIX_CLONES_AVX2_NOINLINE TREVIX_CLONES_AVX2 __attribute__((noinline))
#endif

// The same for a function template: clang does not clone templates, so its builds keep the plain variant there.
#if defined(__clang__)
#define TREVIX_CLONES_AVX2_TEMPLATE
#else
#define TREVIX_CLONES_AVX2_TEMPLATE TREVIX_CLONES_AVX2
#endif
