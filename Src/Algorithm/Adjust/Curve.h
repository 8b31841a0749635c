// Tone curve: user-drawn curves applied to a 16-bit image, one master curve to blue, green and red, three curves to
// red, green and blue, or one curve to the luminance. The curves dialog runs it for every preview; history step 22
// stores the curves as the curve step record below, which the scheme runner rebuilds and replays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

// Modes of the record: one curve for b, g and r; separate curves (the mode only says which the user was editing);
// one curve for the luminance. Any other mode copies.
enum : int32_t
{
    CURVE_MODE_MASTER = 0,
    CURVE_MODE_RED = 1,
    CURVE_MODE_GREEN = 2,
    CURVE_MODE_BLUE = 3,
    CURVE_MODE_LUMINANCE = 4,
};

// Stored form of step 22: one mode byte, then one curve sample block (modes 0 and 4) or three (modes 1 to 3, red,
// green, blue) at byte offsets 1, 265 and 529.
constexpr size_t CURVE_STEP_SINGLE_BYTES = 1 + 264;
constexpr size_t CURVE_STEP_TRIPLE_BYTES = 1 + 3 * 264;

class CCurve : public CRowStripAlgorithm
{
public:
    // 32 bytes, held in memory only (it points at the caller's tables).
    struct _PARAM_
    {
        uint16_t nSize;          // 32
        uint8_t rgReserved1[2];
        int32_t nMode;           // CURVE_MODE_*
        int32_t nCount;          // entries behind pCurves: 65536 (modes 0, 4) or 196608 (modes 1 to 3)
        uint8_t rgReserved2[4];
        const uint16_t* pCurves; // the curve, or the red, green and blue curves back to back
        uint8_t rgReserved3[8];

        _PARAM_();
    };

    CCurve();
    ~CCurve() override;

    // Copies the record by its size field and maps the source into the destination (created at the source's size)
    // in strips. False, with the destination untouched, for a missing source or record, a size field below 2, or
    // tables missing or shorter than the mode reads; an unknown mode copies and succeeds.
    bool DoAlgorithm() override;
    bool ProcessRows(int nFrom, int nTo) override;

    _PARAM_ m_Param;

private:
    // The images of the current run: the strip runner stands its own row picture in for the algorithm's images.
    const CHalvicImage16* m_pIn = nullptr;
    CHalvicImage16* m_pOut = nullptr;
};

// Entries the mode reads behind the table pointer (0 for a mode that reads none).
int CurveEntriesForMode(int32_t nMode);

// The step-22 record of a curve record: the mode's low byte, then a sample block for each whole table of the count
// (at most three).
std::vector<uint8_t> MakeCurveStepRecord(const CCurve::_PARAM_& param);

// Rebuilds the tables of a stored step-22 record of nLength bytes into pTables (room for three tables) and fills
// rParam (size, mode, count, tables). A mode outside 0..4 rebuilds nothing (count 0). False for a record shorter
// than its mode needs.
bool ReadCurveStepRecord(const uint8_t* pRecord, size_t nLength, uint16_t* pTables, CCurve::_PARAM_& rParam);
