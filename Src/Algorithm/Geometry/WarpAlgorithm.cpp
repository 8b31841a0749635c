// The shared crop search and window rendering of the warps.
#include "Src/Algorithm/Geometry/WarpAlgorithm.h"

#include "Src/Algorithm/Framework/DestinationSwap.h"

// The crop keeps the source's own aspect ratio, and m_pSource must be set before the call.
CRectI CWarpAlgorithm::FindCoveredCrop(uint32_t nBoxW, uint32_t nBoxH, double dCx, double dCy,
                                       CropPoints points) const
{
    const CHalvicImage16& src = *m_pSource;
    return FindCentredCrop(nBoxW, nBoxH, dCx, dCy, src.m_nWidth, src.m_nHeight, points, [&](int j, int i) {
        double x = 0, y = 0;
        SourcePosition(j, i, x, y);
        // With a source 100 wide, x = 99 passes, but 99.5 fails because half its weight would fall
        // on column 100, outside the picture.
        return WarpFullyCovered(x, y, src.m_nWidth, src.m_nHeight);
    });
}

bool CWarpAlgorithm::RenderWindow(const CRectI& rcWindow)
{
    // Set before the strips start, since they need it to map scratch rows to whole-result rows.
    m_ptOrigin = CPointI(rcWindow.x, rcWindow.y);
    // The sign test comes before the casts: a width of -1 would turn into 4294967295. An empty
    // crop also ends here.
    if (rcWindow.width <= 0 || rcWindow.height <= 0 ||
        !m_imgResult.Create(uint32_t(rcWindow.width), uint32_t(rcWindow.height)))
        return false;
    if (!RunRowStrips(static_cast<int>(m_imgResult.m_nHeight), m_imgResult.m_nTotalPixel) || AssertAbort())
    {
        m_imgResult.Free();
        return false;
    }
    // The destination may be the layer a dialog's view draws meanwhile.
    SwapIntoDestination(*m_pDstImage, m_imgResult);
    m_imgResult.Free();
    return true;
}
