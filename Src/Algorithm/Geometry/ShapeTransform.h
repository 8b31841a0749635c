// Four-corner warp of a 16-bit image: the source's corners go to the corners of a convex quadrilateral and what lies
// between follows with a perspective-like foreshortening. Called synchronously (Transform, the free transform tool's
// coarse preview on the main thread) or on the algorithm worker (DoAlgorithm, the full-quality result). Its record
// lives in memory only.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"
#include "Src/Algorithm/Geometry/ShapeTransformLanes.h"

class CShapeTransform : public CRowStripAlgorithm
{
public:
    // 168 bytes, kept in memory only (never stored in history steps or scheme files).
    struct _PARAM_
    {
        uint16_t m_nSize;          // 168
        uint8_t rgReserved0[2];
        CPointI m_rgPts[6];        // destination pixels: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
                                   // corner; 4 the middle of the bottom edge, 5 of the right edge (not read here);
                                   // default all (0, 0)
        uint8_t rgReserved1[4];
        double m_rgReserved[12];   // the transform tool's own values, not read here; default 0
        int32_t m_nWidth;          // destination width in pixels, 1.., default 0
        int32_t m_nHeight;         // destination height in pixels, 1.., default 0
        uint8_t m_nStep;           // 1 full quality (four samples a pixel), 2..255 preview blocks of one nearest
                                   // sample; default 1
        uint8_t rgReserved2[7];

        _PARAM_();
    };

    // A line A x + B y + C = 0.
    struct _LINE_
    {
        double A, B, C;
    };

    // GetInterPoint's answer when the lines do not cross (or the first one is horizontal).
    static constexpr int NO_INTERSECTION = 999999;

    CShapeTransform();
    ~CShapeTransform() override;

    // Warps pSrc into pDst, which is (re)created at the record's m_nWidth x m_nHeight; pixels outside the
    // quadrilateral are transparent black. The record is copied by its size field (at most 168 bytes). False, with
    // pDst untouched, for a missing image or record, a record too short for the fields read, a zero size or step,
    // no memory, corners that give no usable mapping (the centre outside the destination, a centre fraction of 0 or
    // 1 or outside), or an aborted worker run.
    bool Transform(CHalvicImage16* pSrc, CHalvicImage16* pDst, void* pParam);
    // Hands the next run planes to render into instead of allocating fresh ones (img is left empty): a preview of a
    // large layer is a hundred megabytes, and the first touch of new memory costs as much as warping into it. Used
    // when they hold the result's pixels and are not more than twice its size; freed otherwise.
    void OfferPlanes(CHalvicImage16& img);
    // The worker's entry: Transform of the algorithm's source, destination and record.
    bool DoAlgorithm() override;
    // Output rows [nFrom, nTo) of the run into the scratch result.
    bool ProcessRows(int nFrom, int nTo) override;

    // Derives the edge lines, the centre, the vanishing points, their angles and the exponents from the corners of
    // m_Param. False when the mapping is unusable (see Transform).
    bool CaculateCenterPoint();
    // The crossing of two lines rounded to whole pixels, or (NO_INTERSECTION, NO_INTERSECTION) when they are
    // (nearly) parallel or the first one is horizontal.
    static CPointI GetInterPoint(const _LINE_& a, const _LINE_& b);
    // The source position (u, v) that destination point (x, y) maps to, for a source of nSrcW x nSrcH; false when
    // the point lies outside the quadrilateral or the position is not a number. Needs CaculateCenterPoint first.
    bool GetSourcePosition(double x, double y, uint32_t nSrcW, uint32_t nSrcH, double& u, double& v) const;
    // The source sample for destination point (x, y): nearest, or bilinear with 8-bit weights; transparent black
    // outside the quadrilateral. Needs CaculateCenterPoint first.
    CPixel16 GetSinglePixel(double x, double y, const CHalvicImage16* pSrc, bool bNearest) const;

    // The preview step for a view showing dRatio screen pixels per document pixel: the whole number of document
    // pixels a screen pixel covers, at least 2 and at most 255.
    static uint8_t PreviewStep(double dRatio);

    _PARAM_ m_Param;
    // What CaculateCenterPoint derives (read-only for callers).
    _LINE_ m_rgLines[4] = {};     // 0 top (corners 0, 1), 1 right (1, 3), 2 bottom (3, 2), 3 left (2, 0)
    bool m_bRowVanish = false;    // the top and bottom edges meet at a usable vanishing point
    bool m_bColVanish = false;    // the left and right edges do
    double m_dRowExp = 1;         // exponent of the row fraction
    double m_dColExp = 1;         // exponent of the column fraction
    CPointI m_ptRowVanish;        // where the top and bottom edge lines meet, rounded
    CPointI m_ptColVanish;        // where the right and left edge lines meet, rounded
    CPointI m_ptCenter;           // where the diagonals meet
    double m_dRowDist = 0;        // |corner 0 - the vanishing point| (unrounded)
    double m_dColDist = 0;        // likewise for the columns
    double m_dRowAngle = 0;       // angular measure of the left edge seen from the vanishing point
    double m_dColAngle = 0;       // angular measure of the top edge seen from the vanishing point

    // A point in real pixels.
    struct VANISH_POINT
    {
        double x, y;
    };
    // The parts of a sample's geometry that depend on its x alone, or on its y alone: the four edge distances'
    // products, and for each vanishing point the squared offset from it and the parts of the dot and cross
    // products of the rays to corner 0 and to the sample.
    struct VANISH_TERMS
    {
        double d2, dCross, dDot;
    };
    struct AXIS_TERMS
    {
        double rgEdge[4];
        VANISH_TERMS rgVanish[2]; // VANISH_ROWS, VANISH_COLUMNS
    };
    static constexpr int VANISH_ROWS = 0;
    static constexpr int VANISH_COLUMNS = 1;

private:
    AXIS_TERMS ColumnTerms(double x) const;
    AXIS_TERMS RowTerms(double y) const;
    bool PositionFromTerms(const AXIS_TERMS& col, const AXIS_TERMS& row, uint32_t nSrcW, uint32_t nSrcH, double& u,
                           double& v) const;
    // The exact code's sample of the run's source at the geometry (col, row).
    CPixel16 ExactSample(const AXIS_TERMS& col, const AXIS_TERMS& row, bool bNearest) const;
    // ProcessRows of a full-quality run and of a preview.
    void FullQualityRows(int nFrom, int nTo);
    void PreviewRows(int nFrom, int nTo);
    // Sets up the vector mapping for this run when the processor has it and the geometry is within its range.
    void PrepareLanes(const CHalvicImage16& src);

    VANISH_POINT m_rgVanish[2] = {};  // the vanishing points unrounded, rows and columns
    double m_rgEdgeLength[4] = {}; // lengths of the edges positions are measured from (top, bottom, left, right)
    const CHalvicImage16* m_pSource = nullptr; // the run's source
    CHalvicImage16 m_imgResult;                // the result being rendered
    CHalvicImage16 m_imgOffered;               // planes offered for the next run's result
    std::vector<AXIS_TERMS> m_rgColumns;       // ColumnTerms of x = j and, for full quality, of j + a quarter
    bool m_bLanes = false;                     // this run maps through ShapeLanes
    ShapeLanes::CONSTS m_lanes;                // its constants
    std::vector<double> m_rgLaneColumns;       // the columns it reads, field by field
    size_t m_nLaneColumns = 0;                 // columns a field: 2 a pixel at full quality, one a block otherwise
};
