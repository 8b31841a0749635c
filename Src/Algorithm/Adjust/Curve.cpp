// Tone curve strips: each strip maps its own rows of the source straight into the destination, so no block is
// copied in or put back and any split gives the one-task result.
#include "Src/Algorithm/Adjust/Curve.h"

#include <cstddef>
#include <cstring>

#include "Src/Algorithm/Adjust/ChannelCurves.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"

// Runs 16-bit pixels through lookup tables owned by the caller and converts a curve record to and
// from its stored step form. DoAlgorithm checks the record, keeps the two image pointers and
// starts the strips; ProcessRows then does the mapping for each range of rows, reading only state
// that was set before the strips began. The tables are borrowed through pCurves, so they must stay
// alive for the whole run. MakeCurveStepRecord and ReadCurveStepRecord work apart from any run.
static_assert(sizeof(CCurve::_PARAM_) == 32, "the tone-curve record is 32 bytes");
static_assert(offsetof(CCurve::_PARAM_, nMode) == 4 && offsetof(CCurve::_PARAM_, nCount) == 8 &&
                  offsetof(CCurve::_PARAM_, pCurves) == 16,
              "tone-curve record offsets");

namespace
{
constexpr int Y_COMPONENT_OFFSET = 2; // luminance sits in the r slot after the YUV conversion

// The record points at as many table entries as its mode reads.
bool TablesCoverMode(const CCurve::_PARAM_& param)
{
    // A mode that needs no entries passes even with a null pointer, which lets unknown modes go on
    // as a plain copy. Mode 2 with nCount 65536 is refused, because it reads 196608 entries.
    const int nNeeded = CurveEntriesForMode(param.nMode);
    return nNeeded == 0 || (param.pCurves != nullptr && param.nCount >= nNeeded);
}
} // namespace

CCurve::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CCurve::CCurve() = default;

CCurve::~CCurve() = default;

int CurveEntriesForMode(int32_t nMode)
{
    switch (nMode)
    {
    case CURVE_MODE_MASTER:
    case CURVE_MODE_LUMINANCE: return CURVE_ENTRIES;
    case CURVE_MODE_RED:
    case CURVE_MODE_GREEN:
    case CURVE_MODE_BLUE: return 3 * CURVE_ENTRIES;
    default: return 0;
    }
}

bool CCurve::DoAlgorithm()
{
    if (!StartPointRun(*this, m_Param, TablesCoverMode))
        return false;
    // Both pointers must be set before RunRowStrips, since ProcessRows dereferences them without a
    // check.
    m_pIn = m_pSrcImage;
    m_pOut = m_pDstImage;
    return RunRowStrips(static_cast<int>(m_pSrcImage->m_nHeight), m_pSrcImage->m_nTotalPixel);
}

bool CCurve::ProcessRows(int nFrom, int nTo)
{
    const CHalvicImage16& src = *m_pIn;
    CHalvicImage16& dst = *m_pOut;
    const uint16_t* pCurves = m_Param.pCurves;
    switch (m_Param.nMode)
    {
    case CURVE_MODE_MASTER:
        MapCurveRows(src, dst, {pCurves, pCurves, pCurves}, nFrom, nTo);
        return true;
    // The list passed to MapCurveRows runs blue, green, red, the reverse of the order in the
    // record, so the table at offset 131072 comes first.
    case CURVE_MODE_RED:
    case CURVE_MODE_GREEN:
    case CURVE_MODE_BLUE:
        // Table 0 is red, 1 green, 2 blue.
        MapCurveRows(src, dst, {pCurves + 2 * CURVE_ENTRIES, pCurves + CURVE_ENTRIES, pCurves}, nFrom, nTo);
        return true;
    default: break;
    }
    const size_t nWidth = src.m_nWidth;
    for (int y = nFrom; y < nTo; y++)
    {
        const CPixel16* pIn = src.GetBuffer(0, y);
        CPixel16* pOut = dst.GetBuffer(0, y);
        if (pOut != pIn)
            std::memcpy(static_cast<void*>(pOut), pIn, nWidth * sizeof(CPixel16));
        // Unknown modes end here with the row copied.
        if (m_Param.nMode != CURVE_MODE_LUMINANCE)
            continue;
        // The conversion works on the copied row, so a separate source image is never altered.
        CHalvicImage16::PixelsToYUV(pOut, static_cast<uint32_t>(nWidth));
        uint16_t* pY = reinterpret_cast<uint16_t*>(pOut) + Y_COMPONENT_OFFSET;
        // A pixel is four 16-bit components, so the luminance values lie at indices 2, 6, 10 and
        // so on from the row start; the other components are not touched.
        for (size_t x = 0; x < nWidth; x++)
            pY[4 * x] = pCurves[pY[4 * x]];
        CHalvicImage16::PixelsToRGB(pOut, static_cast<uint32_t>(nWidth));
    }
    return true;
}

std::vector<uint8_t> MakeCurveStepRecord(const CCurve::_PARAM_& param)
{
    std::vector<uint8_t> rgRecord(1, static_cast<uint8_t>(param.nMode & 0xFF));
    int nRemaining = param.pCurves != nullptr ? param.nCount : 0;
    // Only whole tables are written: 196608 entries give three blocks, while 70000 give one and
    // the last 4464 are dropped.
    for (int k = 0; k < 3 && nRemaining >= CURVE_ENTRIES; k++, nRemaining -= CURVE_ENTRIES)
    {
        const size_t nAt = rgRecord.size();
        // Growing the vector may move its storage, so the write address is taken from data() after
        // the resize.
        rgRecord.resize(nAt + CURVE_BLOCK_BYTES);
        CompressCurve(param.pCurves + static_cast<size_t>(k) * CURVE_ENTRIES, rgRecord.data() + nAt);
    }
    return rgRecord;
}

bool ReadCurveStepRecord(const uint8_t* pRecord, size_t nLength, uint16_t* pTables, CCurve::_PARAM_& rParam)
{
    if (pRecord == nullptr || nLength < 1 || pTables == nullptr)
        return false;
    const int32_t nMode = pRecord[0];
    const int nEntries = CurveEntriesForMode(nMode);
    const int nTables = nEntries / CURVE_ENTRIES;
    // Checked before anything is written, so a short record leaves pTables and rParam as they
    // were. Modes 1 to 3 need 793 bytes; longer records are accepted and the excess ignored.
    if (nLength < 1 + static_cast<size_t>(nTables) * CURVE_BLOCK_BYTES)
        return false;
    for (int k = 0; k < nTables; k++)
        DecompressCurve(pTables + static_cast<size_t>(k) * CURVE_ENTRIES, pRecord + 1 + k * CURVE_BLOCK_BYTES);
    rParam = CCurve::_PARAM_();
    rParam.nMode = nMode;
    rParam.nCount = nEntries;
    // rParam only borrows pTables, which must outlive its use.
    rParam.pCurves = pTables;
    return true;
}

SCHEME_STEP_ALGORITHM(22, CCurve);
