// The OpenCV mesh warp peer and its helpers.
#include "Bench/Common/MeshPeer.h"

#ifdef TREVIX_HAVE_OPENCV
#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace MeshPeer
{
cv::Mat Wrap(const CHalvicImage16& img)
{
    // No row step is passed, so OpenCV takes the rows as tightly packed. The matrix does not own
    // the pixels, so img must outlive it.
    return cv::Mat(int(img.m_nHeight), int(img.m_nWidth), CV_16UC4, img.m_pBits);
}

double Psnr(const cv::Mat& a, const cv::Mat& b)
{
    std::vector<cv::Mat> pa, pb;
    cv::split(a, pa);
    cv::split(b, pb);
    double dSq = 0;
    // Stops at three channels, so alpha does not count.
    for (int c = 0; c < 3; c++)
    {
        cv::Mat diff;
        cv::absdiff(pa[c], pb[c], diff);
        // Widened before squaring: a difference of 300 squares to 90000, which would saturate in
        // 16 bits.
        diff.convertTo(diff, CV_64F);
        dSq += cv::sum(diff.mul(diff))[0];
    }
    const double dMse = dSq / (double(a.total()) * 3);
    return dMse > 0 ? 10 * std::log10(65535.0 * 65535.0 / dMse) : 99;
}

void Remap(const CHalvicImage16& src, const GRID_POINT* pMesh, int nCols, int nRows, int nCell, int x0, int y0, int w,
           int h, cv::Mat& out)
{
    const bool bOdd = nCell % 2 == 1;
    const int c0 = x0 / nCell, r0 = y0 / nCell;
    // The +2 takes in the mesh point beyond the window's last pixel. With nCell 5, x0 12 and w 10,
    // c0 is 2 and c1 is 6, so points at pixels 10 to 25 cover pixels 12 to 21.
    const int c1 = std::min(nCols, (x0 + w) / nCell + 2), r1 = std::min(nRows, (y0 + h) / nCell + 2);
    cv::Mat px(r1 - r0, c1 - c0, CV_32F), py(r1 - r0, c1 - c0, CV_32F);
    for (int r = r0; r < r1; r++)
        for (int c = c0; c < c1; c++)
        {
            const GRID_POINT& p = pMesh[size_t(r) * nCols + c];
            px.at<float>(r - r0, c - c0) = float((bOdd ? c * nCell : 0) + p.dx);
            py.at<float>(r - r0, c - c0) = float((bOdd ? r * nCell : 0) + p.dy);
        }
    cv::Mat bigX, bigY;
    cv::resize(px, bigX, cv::Size(), nCell, nCell, cv::INTER_LINEAR);
    cv::resize(py, bigY, cv::Size(), nCell, nCell, cv::INTER_LINEAR);
    // Finds the window inside the enlarged mesh. In the same example x is 12 - 10 + 2 = 4: point 2
    // (pixel 10) sits at enlarged column 2, and pixel 12 lies two columns further on.
    const cv::Rect rcMap(x0 - c0 * nCell + (nCell - 1) / 2, y0 - r0 * nCell + (nCell - 1) / 2, w, h);
    cv::Mat mapX = bigX(rcMap), mapY = bigY(rcMap);
    if (!bOdd)
    {
        // Cloned so that the additions below go into maps of their own and not into the enlarged
        // matrices these views share.
        mapX = mapX.clone();
        mapY = mapY.clone();
        for (int y = 0; y < h; y++)
        {
            float* pX = mapX.ptr<float>(y);
            float* pY = mapY.ptr<float>(y);
            for (int x = 0; x < w; x++)
            {
                // Turns a displacement into the absolute source position remap needs; for an odd
                // cell the mesh values already held it.
                pX[x] += float(x0 + x);
                pY[x] += float(y0 + y);
            }
        }
    }
    cv::remap(Wrap(src), out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
}
} // namespace MeshPeer
#endif
