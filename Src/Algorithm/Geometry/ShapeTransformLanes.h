// The shape transform's mapping four samples at a time on AVX2, eight on AVX-512 (the same arithmetic in every lane,
// so both give the same bits). The angle, logarithm and exponential are vector
// approximations good to about 1e-14; a sample's position is kept only where it lies, with a wide margin, inside
// one step of the result's resolution (a 1/256-pixel weight step, or a whole pixel for the nearest sample), so it
// picks exactly the pixels and weights the library functions' answer picks. Samples near a step's edge, or with
// an unusual geometry, are marked for the exact code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ShapeLanes
{
// How a lane came out.
enum LANE_STATE : uint8_t
{
    LANE_OUTSIDE = 0, // outside the quadrilateral: transparent
    LANE_FIXED = 1,   // the floors of both scaled positions are in the output
    LANE_EXACT = 2    // to be worked out by the exact code
};

// Doubles in one half (column or row) of a sample's geometry, in this order: the four edge products (top, bottom,
// left, right), then for the rows' and the columns' vanishing point its squared offset, cross part and dot part.
constexpr int FIELDS = 10;

// One direction of the mapping: columns give u, rows give v.
struct AXIS
{
    bool bVanish = false;  // the fraction is an angle seen from a vanishing point, else a ratio of edge distances
    int nVanish = 0;       // which vanishing point's fields (0 rows, 1 columns)
    double dDist = 0;      // |corner 0 - the vanishing point|
    double dInvAngle = 0;  // 1 / the whole angle
    int nNear = 0, nFar = 0;               // the ratio's edges: dNear / (dNear + dFar)
    double dNearLen = 0, dFarLen = 0;      // their lengths
    double dExp = 1;       // the fraction's exponent
    double dScale = 0;     // the source's size in the units of the result (pixels x 256, or pixels)
};

// The vector forms, narrowest first.
enum FORM : uint8_t
{
    FORM_NONE = 0,
    FORM_AVX2 = 1,
    FORM_AVX512 = 2
};

struct CONSTS
{
    AXIS rgAxis[2];        // 0 columns, 1 rows
    double dOffset = 0;    // added to both scaled positions before the floor (0.5 rounds to the nearest pixel)
    FORM nForm = FORM_AVX2; // the form MapLanes runs (UsableForm when the run was set up)
};

// The widest form this processor has (FORM_NONE without AVX2, or while CCPU::ForceScalar is on) within the limit.
FORM UsableForm();
// Caps the forms used from now on (FORM_AVX512, the default, caps nothing): lets tests compare every form the
// processor has. Not thread-safe against runs being set up on other threads.
void LimitForm(FORM nForm);

// Maps nGroups groups of four lanes. Column fields are stored field by field, nColStride doubles apart. In pairs
// mode group g reads columns 2g and 2g + 1 and pairs them with both rows: lanes (c0, r0), (c1, r0), (c0, r1),
// (c1, r1); otherwise group g reads columns 4g .. 4g + 3. pRowLanes holds every field for the four lanes (FIELDS x
// 4 doubles). Per lane it writes the state and, for LANE_FIXED, floor(u x scale + offset) into pU and likewise for
// v into pV.
void MapLanes(const CONSTS& c, const double* pCols, size_t nColStride, const double* pRowLanes, int nGroups,
              bool bPairs, int64_t* pU, int64_t* pV, uint8_t* pState);
} // namespace ShapeLanes
