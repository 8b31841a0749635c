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
double RoundTripMs(const std::vector<const CHalvicImage16*>& rgImages, bool bSync, double* pReadMs)
{
    wchar_t szName[512];
    if (!GetTempFileName(szName, 512, L"raw"))
        return -1;
    const std::wstring w(szName);
    const std::string szPath(w.begin(), w.end());
    const double dWrite = BenchReport::TimeMs([&] {
        FILE* f = std::fopen(szPath.c_str(), "wb");
        for (const CHalvicImage16* p : rgImages)
            std::fwrite(p->m_pBits, 8, size_t(p->m_nWidth) * p->m_nHeight, f);
        if (bSync)
        {
            std::fflush(f);
            fsync(fileno(f));
        }
        std::fclose(f);
    });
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
} // namespace RawPixelFile
