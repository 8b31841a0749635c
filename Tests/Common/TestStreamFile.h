// An anonymous temp file for tests of readers and writers that work on an open C stream: write, rewind, read,
// look at every byte written, or start from given bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

class CTestStreamFile
{
public:
    CTestStreamFile();
    // A file holding exactly these bytes, positioned at the start.
    explicit CTestStreamFile(const std::vector<uint8_t>& rgBytes);
    ~CTestStreamFile();
    CTestStreamFile(const CTestStreamFile&) = delete;
    CTestStreamFile& operator=(const CTestStreamFile&) = delete;

    FILE* Get() const { return m_pFile; }
    void Rewind();
    long Pos() const;
    // Every byte of the file; the position is left at the start.
    std::vector<uint8_t> Bytes();

private:
    FILE* m_pFile = nullptr;
};
