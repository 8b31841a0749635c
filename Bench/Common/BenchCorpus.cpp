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

const char* const TEXTURED_PHOTO = "exif/exif-samples/Reconyx_HC500_Hyperfire.jpg";

bool LoadTexturedPhoto12MP(const char* pszBench, CHalvicImage8* pImage)
{
    CHalvicImage8 photo;
    if (!LoadPhoto(pszBench, TEXTURED_PHOTO, &photo))
        return false;
    const int w = static_cast<int>(photo.m_nWidth), h = static_cast<int>(photo.m_nHeight);
    if (w < 1 || h < 1 || !pImage->Create(static_cast<uint32_t>(2 * w), static_cast<uint32_t>(2 * h)))
        return false;
    for (int y = 0; y < 2 * h; y++)
    {
        const CPixel8* src = photo.GetBuffer(0, y < h ? y : 2 * h - 1 - y);
        CPixel8* dst = pImage->GetBuffer(0, y);
        for (int x = 0; x < w; x++)
        {
            dst[x] = src[x];
            dst[2 * w - 1 - x] = src[x];
        }
    }
    return true;
}
} // namespace BenchCorpus
