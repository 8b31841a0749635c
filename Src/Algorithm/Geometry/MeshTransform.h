// Warp of a 16-bit image by a regular mesh of displacements, the engine of the shape change tool. It takes no
// parameter record: the mesh is handed over with SetMesh before a run (the algorithm keeps its own copy, so the
// caller may edit its mesh during a run). Source and destination may be the same image.
#pragma once

#include <cstdint>
#include <vector>

#include "Src/Algorithm/Framework/Algorithm.h"

// One mesh point: the output pixel at the point takes the source content at (x + dx, y + dy), in source pixels.
struct GRID_POINT
{
    double dx;
    double dy;
};

class CMeshTransform : public CAlgorithm
{
public:
    CMeshTransform();
    ~CMeshTransform() override;

    // Copies nCols x nRows points (row-major, point (c, r) at index r * nCols + c, sitting at image pixel
    // (c * nStep, r * nStep)), replacing the previous mesh. False, with no mesh kept, for a null array, a step below
    // 1, fewer than 2 columns or rows, or no memory.
    bool SetMesh(const GRID_POINT* pPoints, int nStep, int nCols, int nRows);

    // The destination (empty or of the source's size) becomes the source warped by the mesh: inside each cell the
    // displacement is the bilinear blend of its four corner points, and the source is read bilinearly with 8-bit
    // weights, transparent black beyond its edges. Cells whose four points are all exactly 0 are copied unchanged.
    // False, with the destination untouched, without a source or destination, with a destination of another size,
    // without a mesh, with a mesh that does not cover the image (ceil(W / step) + 1 columns and ceil(H / step) + 1
    // rows at least), or without memory for the work copy.
    bool DoAlgorithm() override;

private:
    std::vector<GRID_POINT> m_pGrid; // the mesh, the algorithm's own copy
    int m_nStep = 0;                 // cell size in pixels
    int m_nCols = 0;
    int m_nRows = 0;
};
