// The OpenCV end of the mesh warp benchmarks, written once: our 16-bit picture seen as an OpenCV matrix, the PSNR of
// two such pictures, and the peer's mesh warp of a window of the picture, remap (INTER_LINEAR) fed with the mesh
// enlarged by resize (INTER_LINEAR). Declared only when OpenCV was found at configure time (TREVIX_HAVE_OPENCV).
#pragma once

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Geometry/MeshTransform.h"

namespace MeshPeer
{
// The picture's pixels as a B, G, R, A matrix of 16-bit samples, sharing its memory.
cv::Mat Wrap(const CHalvicImage16& img);
// PSNR of B, G, R of two 16-bit 4-channel pictures of one size; 99 when they are equal.
double Psnr(const cv::Mat& a, const cv::Mat& b);
// The window (x0, y0, w, h) of src warped by the mesh of nCols x nRows points (row-major, point (c, r) at pixel
// (c * nCell, r * nCell)) into out, transparent black beyond the source. Only the mesh rows and columns the window
// needs are enlarged. resize's half-pixel centring puts mesh point c at enlarged column c * nCell + (nCell - 1) / 2:
// for an odd cell the absolute source positions are enlarged, so the map is exactly ours; for an even cell the
// displacements are enlarged (half a pixel off, a small error where they vary) and added to the pixel positions.
void Remap(const CHalvicImage16& src, const GRID_POINT* pMesh, int nCols, int nRows, int nCell, int x0, int y0, int w,
           int h, cv::Mat& out);
} // namespace MeshPeer
#endif
