// Raw pixels out to a temp file and back.
#include "Bench/Common/RawPixelFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Document/TempName.h"

namespace RawPixelFile
{
namespace
{
struct BLOCK
{
    const void* p;
    size_t nBytes;
};

// A new temp file's path; empty when none can be had.
std::string NewTempPath()
{
    wchar_t szName[512];
    if (!GetTempFileName(szName, 512, L"raw"))
        return std::string();
    const std::wstring w(szName);
    return std::string(w.begin(), w.end());
}

// Milliseconds to write the blocks one after the other into the file with fwrite (flushed and synced when bSync).
double WriteMs(const std::string& szPath, const std::vector<BLOCK>& rgBlocks, bool bSync)
{
    return BenchReport::TimeMs([&] {
        FILE* f = std::fopen(szPath.c_str(), "wb");
        if (!f)
            return;
        for (const BLOCK& block : rgBlocks)
            std::fwrite(block.p, 1, block.nBytes, f);
        if (bSync)
        {
            std::fflush(f);
            fsync(fileno(f));
        }
        std::fclose(f);
    });
}
} // namespace

double RoundTripMs(const std::vector<const CHalvicImage16*>& rgImages, bool bSync, double* pReadMs)
{
    const std::string szPath = NewTempPath();
    if (szPath.empty())
        return -1;
    std::vector<BLOCK> rgBlocks;
    for (const CHalvicImage16* p : rgImages)
        rgBlocks.push_back({p->m_pBits, size_t(p->m_nWidth) * p->m_nHeight * 8});
    const double dWrite = WriteMs(szPath, rgBlocks, bSync);
    size_t nLargest = 0;
    for (const CHalvicImage16* p : rgImages)
        nLargest = std::max(nLargest, size_t(p->m_nWidth) * p->m_nHeight);
    std::vector<CPixel16> rgBuffer(nLargest);
    *pReadMs = BenchReport::TimeMs([&] {
        FILE* f = std::fopen(szPath.c_str(), "rb");
        for (const CHalvicImage16* p : rgImages)
            benchmark::DoNotOptimize(std::fread(rgBuffer.data(), 8, size_t(p->m_nWidth) * p->m_nHeight, f));
        std::fclose(f);
    });
    std::remove(szPath.c_str());
    return dWrite;
}

double SyncedWriteMs(const void* p, size_t nBytes)
{
    const std::string szPath = NewTempPath();
    if (szPath.empty())
        return -1;
    const double dMs = WriteMs(szPath, {{p, nBytes}}, /*bSync=*/true);
    std::remove(szPath.c_str());
    return dMs;
}
} // namespace RawPixelFile
