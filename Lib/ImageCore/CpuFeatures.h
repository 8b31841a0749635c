// The processor feature query: which vector instructions this processor has, asked once. Every run-time choice of a
// vector code path goes through here.
#pragma once

namespace CpuFeatures
{
bool HasSse2();
bool HasAvx();
bool HasAvx2();
// AVX-512 with its doubleword/quadword, byte/word and 128/256-bit forms (F, DQ, BW, VL).
bool HasAvx512();
} // namespace CpuFeatures
