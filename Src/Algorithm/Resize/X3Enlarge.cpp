// The three-times enlarger's record, its image enlargement (the order of its stages) and the 3 x 3 smoothing stage.
// The direction map lives in X3DirMap.cpp, the channel passes in X3Channel.cpp and X3Coarse.cpp, the other finishing
// stages in X3Stages.cpp (peak blocks, thin lines, deblurring) and X3Texture.cpp.
#include "Src/Algorithm/Resize/X3Enlarge.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/PatternProcess.h"
#include "Src/Algorithm/Random.h"

static_assert(sizeof(CX3Enlarge::_PARAM_) == 24, "the three-times enlarger's record is 24 bytes");
static_assert(offsetof(CX3Enlarge::_PARAM_, m_nFakeTexture) == 4 && offsetof(CX3Enlarge::_PARAM_, m_nDeblur) == 8 &&
                  offsetof(CX3Enlarge::_PARAM_, m_bPeakPixel) == 12 &&
                  offsetof(CX3Enlarge::_PARAM_, m_bShrinkLine) == 16 && offsetof(CX3Enlarge::_PARAM_, m_bSmooth) == 20,
              "three-times enlarger record offsets");

namespace
{
constexpr int SCALE = 3;
constexpr int COLOUR_COMPONENTS = 3; // B, G, R; component 3 is alpha
constexpr int ALPHA = 3;
// Bytes an image block takes beyond its pixels, at most (its 16-byte alignment).
constexpr uint64_t BLOCK_ROOM = 64;

constexpr int32_t DEFAULT_FAKE_TEXTURE = 32;
constexpr int32_t DEFAULT_DEBLUR = 100;

// The smoothing stage: the centre weighs as much as half its ring.
constexpr int32_t SMOOTH_KERNEL[9] = {1, 1, 1, 1, 4, 1, 1, 1, 1};
constexpr int32_t SMOOTH_DIVISOR = 12;
constexpr int SMOOTH_SIDE = 3;
constexpr int SMOOTH_ANCHOR = 1;

// Component nComponent of every pixel of pDst becomes the matching sample of chBig (same size).
bool StoreComponent(const CChannel16& chBig, CHalvicImage16* pDst, int nComponent)
{
    const int W = static_cast<int>(pDst->m_nWidth);
    return RunPointRows(W, static_cast<int>(pDst->m_nHeight), [&](int nFrom, int nTo) {
        for (int y = nFrom; y < nTo; y++)
        {
            const uint16_t* pIn = chBig.GetBuffer(0, y);
            uint16_t* pOut = reinterpret_cast<uint16_t*>(pDst->GetBuffer(0, y)) + nComponent;
            for (int x = 0; x < W; x++)
                pOut[4 * x] = pIn[x];
        }
        return true;
    });
}
} // namespace

CX3Enlarge::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_nSize = sizeof(*this);
    m_nFakeTexture = DEFAULT_FAKE_TEXTURE;
    m_nDeblur = DEFAULT_DEBLUR;
    m_bPeakPixel = 1;
    m_bShrinkLine = 1;
    m_bSmooth = 0;
}

CX3Enlarge::CX3Enlarge() : m_uTextureSeed(CRandom::FreshSeed()) {}

CX3Enlarge::~CX3Enlarge() = default;

bool CX3Enlarge::DoAlgorithm()
{
    _PARAM_ param;
    if (!CopyParamRecord(param, m_pParam))
        return false;
    m_Param = param;
    return FracalX3Enlarge(m_pSrcImage, m_pDstImage);
}

bool CX3Enlarge::DoProcess(ALGORITHM_TASK* /*pTask*/)
{
    return true;
}

bool X3SizeAccepted(uint32_t nWidth, uint32_t nHeight)
{
    // The destination's block, with room for its alignment, must fit in a positive 32-bit int as every image
    // block does.
    const uint64_t nBytes = uint64_t(SCALE) * nWidth * SCALE * nHeight * sizeof(CPixel16);
    return nWidth >= 1 && nHeight >= 1 && nWidth <= X3_MAX_SOURCE_SIDE && nHeight <= X3_MAX_SOURCE_SIDE &&
           nBytes <= uint64_t(INT_MAX) - BLOCK_ROOM;
}

bool CX3Enlarge::FracalX3Enlarge(const CHalvicImage16* pSrc, CHalvicImage16* pDst)
{
    if (pSrc == nullptr || pSrc->m_pBits == nullptr || pDst == nullptr || pDst == pSrc ||
        !X3SizeAccepted(pSrc->m_nWidth, pSrc->m_nHeight) || m_Param.m_nDeblur < 0 ||
        m_Param.m_nDeblur > X3_MAX_DEBLUR || m_Param.m_nFakeTexture < 0 || m_Param.m_nFakeTexture > X3_MAX_TEXTURE)
        return false;
    const uint32_t W = pSrc->m_nWidth, H = pSrc->m_nHeight;
    CChannel16 chWork, chBig;
    if (!pDst->Create(SCALE * W, SCALE * H) || !chWork.Create(W, H) || !chBig.Create(SCALE * W, SCALE * H))
        return false;
    if (!CreateDirMap(pSrc))
        return false;
    try
    {
        for (int c = 0; c <= ALPHA; c++)
        {
            if (!chWork.DuplicateFrom(pSrc, c))
                return false;
            if (c < COLOUR_COMPONENTS)
            {
                if (!InterpolateChannel(&chWork, &chBig))
                    return false;
                SmoothIntoComponent(&chBig, pDst, c);
            }
            else
            {
                // Alpha is only interpolated: the edge-directed passes would sharpen a mask's soft edge.
                SimpleEnlarge3X(&chWork, &chBig);
                if (!StoreComponent(chBig, pDst, c))
                    return false;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    chWork.Free();
    chBig.Free();
    std::vector<float>().swap(m_rgVar);
    std::vector<uint16_t>().swap(m_rgCentre);

    if (m_Param.m_bPeakPixel != 0 && !ProcessPeakPixel(pDst))
        return false;
    if (m_Param.m_bSmooth != 0)
    {
        CHalvicImage16 copy;
        CPatternProcess pattern;
        if (!copy.DuplicateFrom(pDst) ||
            !pattern.SetPattern(SMOOTH_KERNEL, SMOOTH_DIVISOR, SMOOTH_SIDE, SMOOTH_SIDE, SMOOTH_ANCHOR,
                                SMOOTH_ANCHOR) ||
            !pattern.Apply(&copy, pDst, 0, -1))
            return false;
    }
    if (m_Param.m_bShrinkLine != 0 && !ShrinkLine(pSrc, pDst))
        return false;
    if (m_Param.m_nDeblur != 0 && !IterActDeblur(pDst))
        return false;
    return m_Param.m_nFakeTexture == 0 || AddFakeTexture(pSrc, pDst);
}
