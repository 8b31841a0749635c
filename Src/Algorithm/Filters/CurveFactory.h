// Tone curves: 65536-entry tables of 16-bit levels, the six standard shapes, applying a table to one component of
// an image, the 132-sample stored form of a table, and the cubic Hermite segment. Pure functions, any thread.
#pragma once

#include <cstdint>

class CHalvicImage16;

// Number of entries of a tone curve: one per 16-bit input level.
constexpr int CURVE_ENTRIES = 65536;
// Samples of the stored form of a tone curve (264 bytes, little-endian u16, no header).
constexpr int CURVE_SAMPLES = 132;
constexpr int CURVE_BLOCK_BYTES = CURVE_SAMPLES * 2;

// Curve shapes selected by the low byte of MakeCurve's type; CURVE_IDENTITY_FIRST may be or-ed in.
enum : int
{
    CURVE_LINE = 1,       // p1 gain, p2 shoulder width in levels
    CURVE_GAMMA = 2,      // p1 exponent
    CURVE_CONTRAST = 3,   // p1 gain, p2 shoulder width in levels
    CURVE_SINE = 4,       // p1 amount
    CURVE_LEVEL = 5,      // p1 black level, p2 white level
    CURVE_LEVEL8 = 6,     // p1 black level, p2 white level, stretched in sRGB-encoded terms
    CURVE_IDENTITY_FIRST = 0x100,
};

// A stateless builder of tone curves; constructor and destructor do nothing.
class CCurveFactory
{
public:
    // Fills pCurve (65536 entries). With CURVE_IDENTITY_FIRST in nType the table first becomes the identity; the low
    // byte then selects the shape (1..6, anything else builds nothing). Shapes 1, 3 and 4 compose with the table's
    // current entries; 2, 5 and 6 overwrite it. pExtra is unused (kept for callers that pass it).
    void MakeCurve(uint16_t* pCurve, int nType, double dP1, double dP2, void* pExtra = nullptr);

    // Component nComponent (0 b, 1 g, 2 r, 3 a) of every pixel of pImage becomes pCurve[that component of pSrc's
    // pixel], or of pImage's own pixel when pSrc is null. False (nothing written) for a null table or image, an
    // image without pixels, a component outside 0..3 or a source with fewer pixels than pImage.
    bool ApplyCurve(const uint16_t* pCurve, CHalvicImage16* pImage, int nComponent, const CHalvicImage16* pSrc = nullptr);

    // The builders behind MakeCurve, each one pass over the table.
    void MakeLineCurve(uint16_t* pCurve, double dGain, int nShoulder);
    void MakeGammaCurve(uint16_t* pCurve, double dExponent);
    void MakeContrastCurve(uint16_t* pCurve, double dGain, int nShoulder);
    void MakeSinConCurve(uint16_t* pCurve, double dAmount);
    void MakeLevelCurve(uint16_t* pCurve, int nBlack, int nWhite);
    void MakeLevelCurve8(uint16_t* pCurve, int nBlack, int nWhite);
};

// Table position of stored sample k (0..131): dense at the dark end, then every 512 levels, and 65535 last.
int CurveSamplePosition(int k);
// Writes the 132 samples of pCurve into pBlock (264 bytes, little-endian, any alignment).
void CompressCurve(const uint16_t* pCurve, uint8_t* pBlock);
// Rebuilds the whole table from a 264-byte block: the samples at their positions, linear in between.
void DecompressCurve(uint16_t* pCurve, const uint8_t* pBlock);
// One control point of a curve through points: input level x and output level y, both 0..65535.
struct CURVE_POINT
{
    int nX;
    int nY;
};

// Fills pCurve (65536 entries) with the curve through nCount points ordered by increasing x, on 16-bit levels:
// 0 below the first point, the last point's y from its x on, and in between straight segments or, with bSmooth and
// more than two points, Hermite segments whose slopes come from the neighbouring points (clamped to 0..65535).
// Fewer than two points give a table of zeros. pTangents, when given, receives the nCount slopes used (1.0 each
// for straight segments). Points sharing an x, or given out of order, add no segment of their own.
void CurveFromControlPoints(const CURVE_POINT* pPoints, int nCount, bool bSmooth, uint16_t* pCurve,
                            double* pTangents = nullptr);
// A double turned into an integer the way the curves do it (truncation toward zero), but bounded to +-1e12, so that
// a damaged parameter (NaN gives 0, infinity, 1e300) cannot make the conversion undefined.
int64_t TruncBounded(double d);
// The value at x of the cubic Hermite segment from (x0, y0) with slope m0 to (x1, y1) with slope m1; not clamped.
double hermite(double x0, double x1, double y0, double y1, double m0, double m1, double x);
