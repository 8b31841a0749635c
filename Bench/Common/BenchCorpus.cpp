#include "Bench/Common/BenchCorpus.h"

#include <cstdio>
#include <cstdlib>

#include "Lib/ImageCore/HalvicImage.h"

namespace BenchCorpus
{
std::string Dir()
{
    const char* psz = std::getenv("TREVIX_SHARED");
    return std::string(psz ? psz : "../shared") + "/corpus";
}

bool LoadPhoto(const char* pszBench, const char* pszRelative, CHalvicImage8* pImage)
{
    const std::string szPath = Dir() + "/" + pszRelative;
    if (pImage->LoadFile(std::wstring(szPath.begin(), szPath.end()).c_str()))
        return true;
    std::printf("%s: %s not read (corpus missing?)\n", pszBench, szPath.c_str());
    return false;
}
} // namespace BenchCorpus
