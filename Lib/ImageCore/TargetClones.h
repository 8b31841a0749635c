// Marks a hot function to be compiled once more for AVX2, the variant picked when the program loads.
// ThreadSanitizer's runtime is not ready when such load-time resolvers run, so sanitized thread builds keep the
// plain variant only.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define TREVIX_CLONES_AVX2
#else
#define TREVIX_CLONES_AVX2 __attribute__((target_clones("avx2", "default")))
#endif
