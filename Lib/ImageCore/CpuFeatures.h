// The processor feature query: which vector instructions this processor has, asked once. Every run-time choice of a
// vector code path goes through here.
#pragma once

namespace CpuFeatures
{
bool HasSse2();
bool HasAvx();
bool HasAvx2();
} // namespace CpuFeatures
