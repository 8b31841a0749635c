// Anonymous temp files for stream tests.
#include "Tests/Common/TestStreamFile.h"

#include <stdexcept>

// tmpfile opens the file for binary reading and writing, and the system deletes it once it is
// closed.
CTestStreamFile::CTestStreamFile() : m_pFile(std::tmpfile())
{
    if (!m_pFile)
        throw std::runtime_error("tmpfile failed");
}

CTestStreamFile::CTestStreamFile(const std::vector<uint8_t>& rgBytes) : CTestStreamFile()
{
    if (!rgBytes.empty())
        std::fwrite(rgBytes.data(), 1, rgBytes.size(), m_pFile);
    Rewind();
}

CTestStreamFile::~CTestStreamFile()
{
    std::fclose(m_pFile);
}

void CTestStreamFile::Rewind()
{
    std::fflush(m_pFile);
    // Also clears the end-of-file and error flags.
    std::rewind(m_pFile);
}

long CTestStreamFile::Pos() const
{
    return std::ftell(m_pFile);
}

std::vector<uint8_t> CTestStreamFile::Bytes()
{
    std::fflush(m_pFile);
    std::fseek(m_pFile, 0, SEEK_END);
    // The position at the end is the file's size.
    std::vector<uint8_t> rg(size_t(std::ftell(m_pFile)));
    std::rewind(m_pFile);
    // A short read gives an empty result, not a partly filled one.
    if (!rg.empty() && std::fread(rg.data(), 1, rg.size(), m_pFile) != rg.size())
        rg.clear();
    std::rewind(m_pFile);
    return rg;
}
