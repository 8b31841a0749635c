// Hue-indexed curves in HSL: each strip converts its own destination rows, changes them by the curves at each
// pixel's original hue, and converts them back.
#include "Src/Algorithm/Adjust/HSBCurve.h"

#include <algorithm>
#include <cstring>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"

// Recolours an image through three tables looked up by a pixel's hue. DoAlgorithm checks the
// input, prepares the destination and stores the curve and image pointers, which ProcessRows then
// reads for its range of rows. Between the two colour conversions a pixel's r, g and b fields hold
// hue, saturation and lightness. GetHue stands apart from that path, and the two record functions
// turn the same three curves into bytes and back.
static_assert(sizeof(CHSBCurve::_PARAM_) == 3 * 65536 * sizeof(uint16_t), "the curve block is the three curves alone");

namespace
{
constexpr int PERCENT = 100;
constexpr int HUE_TURN = 65536;
// Lightness changes only reach coloured pixels: none up to this saturation, all of it from about 44840 on.
constexpr int BRIGHT_SATURATION_FROM = 5000;
constexpr int BRIGHT_SATURATION_SPAN = 40000;
constexpr int WEIGHT_MAX = 255;
// GetHue's sector width factor and offsets (85 * 256 and 170 * 256, as the colour-range tools expect).
constexpr double HUE_SECTOR_WIDTH = 10922;
constexpr double HUE_GREEN_OFFSET = 21760;
constexpr double HUE_BLUE_OFFSET = 43520;

void AdjustHSL(CPixel16* pPixels, size_t nCount, const uint16_t* pHue, const uint16_t* pSat, const uint16_t* pBright)
{
    for (size_t i = 0; i < nCount; i++)
    {
        CPixel16& p = pPixels[i];
        // Kept apart from p.r, which the turn overwrites, so that all three curves are read at the
        // hue the pixel came in with.
        const int h = p.r;
        int S = p.g;
        int L = p.b;
        // The added full turn keeps the sum from going negative before the modulo: hue 1000 with
        // entry 30768 turns back by 2000 and gives 64536.
        if (pHue[h] != HSB_CURVE_NEUTRAL)
            p.r = static_cast<uint16_t>((h + HUE_TURN + pHue[h] - HSB_CURVE_NEUTRAL) % HUE_TURN);
        // Whole percent, truncated: entries 32768 to 33095 all count as 100 and change nothing,
        // while 65535 gives 199.
        const int nSatPercent = pSat[h] * PERCENT / HSB_CURVE_NEUTRAL;
        if (nSatPercent != PERCENT)
        {
            S = std::min(S * nSatPercent / PERCENT, 65535);
            p.g = static_cast<uint16_t>(S);
        }
        const int nBrightPercent = pBright[h] * PERCENT / HSB_CURVE_NEUTRAL;
        if (nBrightPercent != PERCENT)
        {
            const int T = std::min(L * nBrightPercent / PERCENT, 65535);
            // S is already the scaled saturation here. With S 25000 the weight is 128, so L 20000
            // at 150 percent aims for 30000 and ends at 25019.
            const int w = std::clamp(((S - BRIGHT_SATURATION_FROM) * 256) / BRIGHT_SATURATION_SPAN, 0, WEIGHT_MAX);
            L = L + (T - L) * w / WEIGHT_MAX;
            p.b = static_cast<uint16_t>(L);
        }
    }
}
} // namespace

CHSBCurve::CHSBCurve() = default;

CHSBCurve::~CHSBCurve() = default;

bool CHSBCurve::DoAlgorithm()
{
    if (!CheckSource() || m_pDstImage == nullptr || m_pParam == nullptr)
        return false;
    if (!PrepareDestination(m_pSrcImage, m_pDstImage))
        return false;
    // These members must be set before the strips start, because ProcessRows takes its curves and
    // images from them.
    m_pCurve = static_cast<const uint16_t*>(m_pParam);
    m_pIn = m_pSrcImage;
    m_pOut = m_pDstImage;
    return RunRowStrips(static_cast<int>(m_pSrcImage->m_nHeight), m_pSrcImage->m_nTotalPixel);
}

bool CHSBCurve::ProcessRows(int nFrom, int nTo)
{
    const size_t nWidth = m_pIn->m_nWidth;
    const uint16_t* pHue = m_pCurve;
    const uint16_t* pSat = m_pCurve + CURVE_ENTRIES;
    const uint16_t* pBright = m_pCurve + 2 * CURVE_ENTRIES;
    for (int y = nFrom; y < nTo; y++)
    {
        const CPixel16* pIn = m_pIn->GetBuffer(0, y);
        CPixel16* pOut = m_pOut->GetBuffer(0, y);
        // The conversions work in place on the output row, so a separate source stays unchanged.
        if (pOut != pIn)
            std::memcpy(static_cast<void*>(pOut), pIn, nWidth * sizeof(CPixel16));
        CColorSpace::RGBToHSL(pOut, static_cast<int>(nWidth));
        AdjustHSL(pOut, nWidth, pHue, pSat, pBright);
        CColorSpace::HSLToRGB(pOut, static_cast<int>(nWidth));
    }
    return true;
}

uint16_t GetHue(const CPixel16& px, uint16_t& nLightness)
{
    const int r = px.r, g = px.g, b = px.b;
    const int nMax = std::max(r, std::max(g, b));
    const int nMin = std::min(r, std::min(g, b));
    nLightness = static_cast<uint16_t>((nMax + nMin) / 2);
    if (nMax == nMin)
        return 0;
    const double d = nMax - nMin;
    double dHue;
    // Red is tested first, so ties go to it: equal red and green with no blue give 10922, where
    // the green formula would give 10838.
    if (r == nMax)
        dHue = (g - b) * HUE_SECTOR_WIDTH / d;
    else if (g == nMax)
        dHue = (b - r) * HUE_SECTOR_WIDTH / d + HUE_GREEN_OFFSET;
    else
        dHue = (r - g) * HUE_SECTOR_WIDTH / d + HUE_BLUE_OFFSET;
    // Truncated toward zero, then the low 16 bits: a slightly bluish red wraps to just below 65536.
    return static_cast<uint16_t>(static_cast<int>(dHue));
}

std::vector<uint8_t> MakeHSBCurveStepRecord(const uint16_t* pCurves)
{
    std::vector<uint8_t> rgRecord(HSB_CURVE_STEP_BYTES);
    for (int k = 0; k < 3; k++)
        CompressCurve(pCurves + static_cast<size_t>(k) * CURVE_ENTRIES, rgRecord.data() + k * CURVE_BLOCK_BYTES);
    return rgRecord;
}

bool ReadHSBCurveStepRecord(const uint8_t* pRecord, size_t nLength, uint16_t* pCurves)
{
    // Checked before anything is written, so a refused record leaves pCurves as it was; bytes
    // beyond the three blocks are ignored.
    if (pRecord == nullptr || pCurves == nullptr || nLength < HSB_CURVE_STEP_BYTES)
        return false;
    for (int k = 0; k < 3; k++)
        DecompressCurve(pCurves + static_cast<size_t>(k) * CURVE_ENTRIES, pRecord + k * CURVE_BLOCK_BYTES);
    return true;
}

SCHEME_STEP_ALGORITHM(23, CHSBCurve);
