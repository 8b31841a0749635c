// Fuzz target: a scheme file from hostile bytes, read and replayed with the program's step table over a 32 x 24
// photo. Every step either runs or fails on its own; the run never reads outside a record, and a failed run still
// leaves a whole image in the destination. Time is bounded: at most 16 steps, of which at most 4 free rotations (each
// may double the sides), and schemes whose image-size steps could enlarge the photo beyond a megapixel are not
// replayed (a real scheme may; it only takes long).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"

namespace
{
constexpr size_t MAX_STEPS = 16;
constexpr size_t MAX_FREE_ROTATIONS = 4;
constexpr uint64_t MAX_PIXELS = 1u << 20;
constexpr uint32_t PHOTO_WIDTH = 32;
constexpr uint32_t PHOTO_HEIGHT = 24;

// True when an image-size step of the scheme could ask for more than MAX_PIXELS (from any size the photo may have
// by then: a rotation swaps the sides, so both orders are tried, and from the largest size allowed).
bool AsksForHugeImage(const CAutoSchemeSteps& scheme)
{
    size_t nRotations = 0;
    for (const auto& pStep : scheme.m_rgSteps)
        nRotations += pStep->nStepID == 8 ? 1 : 0;
    if (nRotations > MAX_FREE_ROTATIONS)
        return true;
    for (const auto& pStep : scheme.m_rgSteps)
    {
        if (pStep->nStepID != 12 || pStep->nLength < 48)
            continue;
        const uint8_t* p = pStep->GetParam();
        uint32_t nType, nWidth, nHeight;
        std::memcpy(&nWidth, p + 4, 4);
        std::memcpy(&nHeight, p + 8, 4);
        std::memcpy(&nType, p + 40, 4);
        for (uint32_t nSide : {1u, 1024u})
        {
            uint32_t nNewWidth = 0, nNewHeight = 0;
            if ((SchemeResizeTarget(nType, nWidth, nHeight, nSide, 1024, nNewWidth, nNewHeight) &&
                 uint64_t(nNewWidth) * nNewHeight > MAX_PIXELS) ||
                (SchemeResizeTarget(nType, nWidth, nHeight, 1024, nSide, nNewWidth, nNewHeight) &&
                 uint64_t(nNewWidth) * nNewHeight > MAX_PIXELS))
                return true;
        }
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const bool s_bFolders = [] {
        SetNestedSchemeFolders({}); // no scheme folder: a nested step may only name a file beside its scheme
        return true;
    }();
    (void)s_bFolders;
    if (nSize > (1u << 20))
        return 0;
    CAutoSchemeSteps scheme;
    ReadSchemeRecords(pData, nSize, scheme.m_rgSteps);
    if (scheme.m_rgSteps.size() > MAX_STEPS || AsksForHugeImage(scheme))
        return 0;

    CHalvicImage16 photo;
    if (!photo.Create(PHOTO_WIDTH, PHOTO_HEIGHT))
        return 0;
    for (uint32_t i = 0; i < photo.m_nTotalPixel; ++i)
        photo.m_pBits[i] = CPixel16(uint16_t(i * 2053), uint16_t(i * 907), uint16_t(65535 - i * 311), 65535);
    for (int nBlend : {100, 37})
    {
        CHalvicImage16 result;
        CAutomationScheme runner;
        runner.m_nBlendPercent = nBlend;
        runner.m_pSrcImage = &photo;
        runner.m_pDstImage = &result;
        runner.m_pParam = &scheme;
        runner.DoAlgorithm();
        if (result.m_pBits == nullptr || result.m_nWidth == 0 || result.m_nHeight == 0)
            std::abort();
    }
    return 0;
}
