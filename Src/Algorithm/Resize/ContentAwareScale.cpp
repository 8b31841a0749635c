// Content-aware scaling: the record, the run's rules and the analysis's maps. The seam search lies in
// ContentAwareSeams.cpp, the scaling from the maps in ContentAwareRescale.cpp.
#include "Src/Algorithm/Resize/ContentAwareScale.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Src/Algorithm/Framework/ParamRecord.h"

namespace
{
constexpr int PROGRESS_MAPS = 10;     // grey and energy maps built
constexpr int PROGRESS_NARROWED = 55; // vertical seams numbered
constexpr int PROGRESS_DONE = 100;
// The maps' sides are 16-bit, and so are the seam numbers.
constexpr uint32_t MAX_MAP_SIDE = 65535;
} // namespace

uint32_t GetMinValue(uint32_t a, uint32_t b, uint32_t c)
{
    return std::min(a, std::min(b, c));
}

// Returns the offset of the smallest value, -1, 0 or 1. On ties b beats a, and c beats both: (5,
// 5, 9) gives 0, while (4, 7, 4) and (5, 5, 5) give 1.
int GetMinValuePos(uint32_t a, uint32_t b, uint32_t c)
{
    if (a < b && a < c)
        return -1;
    if (b <= a && b < c)
        return 0;
    return 1;
}

// Counts the leading entries that are neither 0 nor as large as nLimit. The limit is exclusive, so
// BuildSpans passes k + 1 to count seams 1..k: with k = 2, the entries 2, 1, 0, 1 give 2.
int GetIgnoreLength(const uint16_t* p, ptrdiff_t nStep, uint32_t nLimit, int n)
{
    int nLength = 0;
    // The length test comes first, so nothing is read when n is 0 or once the line is used up.
    while (nLength < n && *p != 0 && *p < nLimit)
    {
        nLength++;
        p += nStep;
    }
    return nLength;
}

CPixel16 GetAveragePixel(const CPixel16* p, int nCount, ptrdiff_t nStep)
{
    uint64_t b = 0, g = 0, r = 0, a = 0;
    for (int i = 0; i < nCount; i++, p += nStep)
    {
        b += p->b;
        g += p->g;
        r += p->r;
        a += p->a;
    }
    // A count of 0 divides by 1 and gives an all-zero pixel instead of a division by zero.
    const uint64_t n = static_cast<uint64_t>(std::max(1, nCount));
    CPixel16 px;
    px.b = static_cast<uint16_t>(b / n);
    px.g = static_cast<uint16_t>(g / n);
    px.r = static_cast<uint16_t>(r / n);
    px.a = static_cast<uint16_t>(a / n);
    return px;
}

CContentAwareScale::_PARAM_::_PARAM_()
{
    // The size is set after the clearing, which would otherwise wipe it.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_nSize = sizeof(_PARAM_);
}

static_assert(sizeof(CContentAwareScale::_PARAM_) == 32, "the record is 32 bytes");

CContentAwareScale::CContentAwareScale() = default;

CContentAwareScale::~CContentAwareScale()
{
    Free();
}

// Clearing the seam counts and the analysed size along with the maps makes the next scaling run
// analyse again. The grey and energy maps stay allocated.
void CContentAwareScale::Free()
{
    m_pHSeanMap.reset();
    m_pVSeanMap.reset();
    m_nHSeams = m_nVSeams = 0;
    m_nAnalysedWidth = m_nAnalysedHeight = 0;
}

bool CContentAwareScale::DoAlgorithm()
{
    if (!CheckSource() || m_pDstImage == nullptr || m_pParam == nullptr)
        return false;
    // The checks work on a local copy, so a refused record leaves m_param as the last accepted run
    // set it.
    _PARAM_ rec;
    if (ParamRecordSize(m_pParam) < PARAM_MIN_SIZE || !CopyParamRecord(rec, m_pParam))
        return false;
    const int64_t nW = m_pSrcImage->m_nWidth, nH = m_pSrcImage->m_nHeight;
    // Outside input (album photos, the dialog's fields): a target above the source is refused, not assumed away.
    if (rec.nx < 0 || rec.ny < 0 || rec.nx > nW || rec.ny > nH)
        return false;
    // MergeProtection reads the mask at source coordinates, so it must have exactly the source's
    // size.
    const CChannel8* pProtect = rec.pProtect;
    if (pProtect != nullptr &&
        (pProtect->m_pBits == nullptr || pProtect->m_nWidth != nW || pProtect->m_nHeight != nH))
        return false;
    m_param = rec;
    // An unchanged size needs no maps, so this comes before the minimum-size test and also serves
    // pictures one pixel wide or high.
    if (!rec.bAnalyse && rec.nx == nW && rec.ny == nH)
    {
        SetProgress(PROGRESS_DONE);
        return m_pDstImage == m_pSrcImage || m_pDstImage->DuplicateFrom(m_pSrcImage);
    }
    if (nW < 2 || nH < 2 || nW / 2 > MAX_MAP_SIDE || nH / 2 > MAX_MAP_SIDE)
        return false;
    if (rec.bAnalyse)
        return AnalysePhoto();
    if (rec.nx == 0 || rec.ny == 0)
        return false;
    // One run changes one side only: when the width shrinks, ScaleByMap keeps the source height
    // whatever ny says.
    const bool bNarrow = rec.nx < nW;
    // A seam takes two source pixels, so an odd excess is rounded down: 4000 to 3001 gives k =
    // 499, which leaves 3002 pixels, and BuildSpans stops after the 3001st.
    const uint32_t k = static_cast<uint32_t>(bNarrow ? (nW - rec.nx) / 2 : (nH - rec.ny) / 2);
    // Maps are reused on matching size and enough numbered seams alone, so another photo of equal
    // size needs Free or bAnalyse first.
    const bool bStale = !m_pHSeanMap || !m_pVSeanMap || m_nAnalysedWidth != nW || m_nAnalysedHeight != nH ||
                        k > (bNarrow ? m_nHSeams : m_nVSeams);
    if (bStale && !AnalysePhoto())
        return false;
    return ScaleByMap();
}

bool CContentAwareScale::AnalysePhoto()
{
    // The old maps go first, so a failure in the steps below cannot leave those of an earlier
    // photo in use.
    Free();
    if (!BuildGrayMap() || !BuildGradientMap())
        return false;
    // Protection changes the energy, so it must be merged after the gradient is built and before
    // any seam is searched.
    MergeProtection();
    // An abort at any poll ends the analysis with no map left behind: nothing may scale from a half-numbered one.
    if (ReportAndCheckAbort(PROGRESS_MAPS) || !BuildHSeanMap(m_GrayMap, m_GradientMap) ||
        ReportAndCheckAbort(PROGRESS_NARROWED) || !BuildVSeanMap(m_GrayMap, m_GradientMap))
    {
        Free();
        return false;
    }
    // The size is recorded only once both maps are complete, since DoAlgorithm takes it as the
    // sign that they fit the source.
    m_nAnalysedWidth = m_pSrcImage->m_nWidth;
    m_nAnalysedHeight = m_pSrcImage->m_nHeight;
    SetProgress(PROGRESS_DONE);
    return true;
}

bool CContentAwareScale::BuildGrayMap()
{
    // Halving drops an odd last column or row from the maps; the scaling handles those pixels
    // separately.
    const uint32_t nW = m_pSrcImage->m_nWidth >> 1, nH = m_pSrcImage->m_nHeight >> 1;
    if (nW < 1 || nH < 1 || nW > MAX_MAP_SIDE || nH > MAX_MAP_SIDE || !m_GrayMap.Create(nW, nH))
        return false;
    m_nMapWidth = static_cast<uint16_t>(nW);
    m_nMapHeight = static_cast<uint16_t>(nH);
    for (uint32_t i = 0; i < nH; i++)
    {
        const CPixel16* pTop = m_pSrcImage->GetBuffer(0, static_cast<int>(2 * i));
        const CPixel16* pBottom = pTop + m_pSrcImage->m_nWidth;
        uint8_t* pOut = m_GrayMap.GetBuffer(0, static_cast<int>(i));
        for (uint32_t j = 0; j < nW; j++)
        {
            const int nSum = pTop[2 * j].GetGray2() + pTop[2 * j + 1].GetGray2() + pBottom[2 * j].GetGray2() +
                             pBottom[2 * j + 1].GetGray2();
            // The shift divides by 4 for the mean and by 256 to reach 8 bits: four greys of 65535
            // sum to 262140, which gives 255.
            pOut[j] = static_cast<uint8_t>(nSum >> 10);
        }
    }
    return true;
}

bool CContentAwareScale::BuildGradientMap()
{
    const uint32_t nW = m_GrayMap.m_nWidth, nH = m_GrayMap.m_nHeight;
    if (!m_GradientMap.Create(nW, nH))
        return false;
    // The loops skip the border entries, which lack a full 3 x 3 neighbourhood, so their energy of
    // 0 comes from here.
    std::memset(m_GradientMap.m_pBits, 0, m_GradientMap.m_nbyteSize);
    for (uint32_t y = 1; y + 1 < nH; y++)
    {
        const uint8_t* pUp = m_GrayMap.GetBuffer(0, static_cast<int>(y - 1));
        const uint8_t* pMid = pUp + nW;
        const uint8_t* pDown = pMid + nW;
        uint8_t* pOut = m_GradientMap.GetBuffer(0, static_cast<int>(y));
        for (uint32_t x = 1; x + 1 < nW; x++)
        {
            const int nLeft = pUp[x - 1] + pMid[x - 1] + pDown[x - 1];
            const int nRight = pUp[x + 1] + pMid[x + 1] + pDown[x + 1];
            const int nTop = pUp[x - 1] + pUp[x] + pUp[x + 1];
            const int nBottom = pDown[x - 1] + pDown[x] + pDown[x + 1];
            // The stronger of the two directions counts. With 200 down the left column and 50 down
            // the right, the difference is 600 - 150 = 450, an energy of 150.
            const int nEnergy = std::max(std::abs(nLeft - nRight) / 3, std::abs(nTop - nBottom) / 3);
            pOut[x] = static_cast<uint8_t>(std::min(255, nEnergy));
        }
    }
    return true;
}

void CContentAwareScale::MergeProtection()
{
    const CChannel8* pProtect = m_param.pProtect;
    if (pProtect == nullptr || pProtect->m_pBits == nullptr)
        return;
    for (uint32_t y = 0; y < m_GradientMap.m_nHeight; y++)
    {
        uint8_t* pEnergy = m_GradientMap.GetBuffer(0, static_cast<int>(y));
        const uint8_t* pMask = pProtect->GetBuffer(0, static_cast<int>(2 * y));
        for (uint32_t x = 0; x < m_GradientMap.m_nWidth; x++)
        {
            // Only the top left mask pixel of each 2 x 2 block is read.
            const int a = pMask[2 * x];
            // Blends the energy towards 255 by the mask value: 0 leaves it alone, 255 makes it
            // 255, and an energy of 40 under a mask of 128 becomes (40 * 127 + 255 * 128) / 255 =
            // 147.
            pEnergy[x] = static_cast<uint8_t>((pEnergy[x] * (255 - a) + 255 * a) / 255);
        }
    }
}

bool CContentAwareScale::BuildHSeanMap(const CChannel8& gray, const CChannel8& energy)
{
    // The target is halved because the maps hold one entry for two source pixels.
    return CarveSeams(gray, energy, static_cast<uint32_t>(m_param.nx) / 2, PROGRESS_NARROWED, false);
}

bool CContentAwareScale::BuildVSeanMap(const CChannel8& gray, const CChannel8& energy)
{
    return CarveSeams(gray, energy, static_cast<uint32_t>(m_param.ny) / 2, PROGRESS_DONE, true);
}
