// Unsharp-mask sharpening with a response table: each colour component moves away from its Gaussian-blurred value
// by the table's entry for the size of the difference, scaled by an amount; darkening moves are half as strong.
// History step 25 stores the 40-byte record (table pointer 0) followed by the table as a curve sample block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

// Bytes of the stored step: the record, then the response table's 264-byte sample block.
constexpr size_t SHARPEN_RECORD_BYTES = 40;
constexpr size_t SHARPEN_STEP_BYTES = SHARPEN_RECORD_BYTES + CURVE_BLOCK_BYTES;

// The editor's two one-click commands: radius 0.8, amount 30, and their response curves.
constexpr double SHARPEN_EDITOR_RADIUS = 0.8;
constexpr int SHARPEN_EDITOR_AMOUNT = 30;
enum class SHARPEN_PRESET
{
    SHARPEN,  // moves of 16000 for differences of 8000 .. 32767
    TEXTURE,  // moves of up to 2000 for small differences (fine texture) only
};
// Control points of each preset's curve, first and last at the ends of the level range.
constexpr int SHARPEN_PRESET_POINTS = 4;
// The preset's SHARPEN_PRESET_POINTS control points, by increasing level.
const CURVE_POINT* SharpenPresetPoints(SHARPEN_PRESET preset);
// Fills pCurve (65536 entries) with the preset's smooth curve through its control points.
void MakeSharpenPresetCurve(SHARPEN_PRESET preset, uint16_t* pCurve);

// The response of one component: source + table[|d|] * amount / 50 for d = source - blurred >= 0, source minus half
// that move for d < 0, clamped to 0..65535.
uint16_t GetSharpValue(uint16_t nBlurred, uint16_t nSource, const uint16_t* pCurve, int nAmount);

class CSharpen : public CRowStripAlgorithm
{
public:
    // 40 bytes; in a stored step m_pCurve is 0 and the table follows as a sample block.
    struct _PARAM_
    {
        uint16_t nSize;             // 40
        uint8_t rgReserved0[6];     // zero
        double m_dRadius;           // pixels, radius of the blur that gives the reference; below 0.1 nothing moves
        int32_t m_nAmount;          // strength; 50 applies the table unscaled (dialog 0..100, editor commands 30)
        uint8_t rgReserved1[4];     // zero
        const uint16_t* m_pCurve;   // in memory: the caller's 65536-entry response table; stored: 0
        uint8_t rgReserved2[8];     // zero

        _PARAM_();
    };

    CSharpen();
    ~CSharpen() override;

    // The destination (created at the source's size, or the source itself) becomes the sharpened source; alpha is
    // the source's. False, destination untouched, without images or record, for a size field below 2, without a
    // response table, for a radius that is not a number or beyond the blur's largest, or when memory runs out.
    bool DoAlgorithm() override;
    // Output rows [nFrom, nTo): the response applied to the source and its blurred copy.
    bool ProcessRows(int nFrom, int nTo) override;

    _PARAM_ m_Param;

private:
    // The images of the strip run (the base's image pointers are swapped out while it runs).
    const CHalvicImage16* m_pRunSrc = nullptr;
    CHalvicImage16* m_pRunDst = nullptr;
    CHalvicImage16 m_imgBlurred;
    // The move of a component for each |d|, upward (d >= 0) and downward (d < 0), built once a run from the table
    // and the amount; bounded to +-65536, which keeps every clamped result as it was.
    std::vector<int32_t> m_rgUp;
    std::vector<int32_t> m_rgDown;
};

// The 304-byte stored form of a run's record and table: the record with the pointer 0 and every reserved byte 0,
// then CompressCurve of pCurve. pOut receives SHARPEN_STEP_BYTES bytes.
void WriteSharpenStepRecord(const CSharpen::_PARAM_& param, const uint16_t* pCurve, uint8_t* pOut);
// Reads a stored step of nLength bytes: the record by its size field, the table rebuilt from the sample block at
// the offset the size field gives, m_pCurve pointing at pCurve (65536 entries). False for a record too short or
// a size field below 2 or leaving no room for the block.
bool ReadSharpenStepRecord(const uint8_t* pRecord, size_t nLength, uint16_t* pCurve, CSharpen::_PARAM_& param);
