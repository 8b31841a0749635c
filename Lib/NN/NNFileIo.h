// The little-endian fields of network files, read and written through a C stream. Every read must get all of its
// bytes: a file that ends early is a failed read, never a field that keeps what it held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

bool NNReadBytes(FILE* pFile, void* pData, size_t nBytes);
bool NNReadU8(FILE* pFile, uint8_t& uValue);
bool NNReadU16(FILE* pFile, uint16_t& uValue);
bool NNReadU32(FILE* pFile, uint32_t& uValue);
// n IEEE single-precision floats.
bool NNReadFloats(FILE* pFile, float* pValues, size_t n);

bool NNWriteBytes(FILE* pFile, const void* pData, size_t nBytes);
bool NNWriteU8(FILE* pFile, uint8_t uValue);
bool NNWriteU16(FILE* pFile, uint16_t uValue);
bool NNWriteU32(FILE* pFile, uint32_t uValue);
bool NNWriteFloats(FILE* pFile, const float* pValues, size_t n);
