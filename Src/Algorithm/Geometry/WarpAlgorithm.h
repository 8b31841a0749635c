// The shape the free rotation and the barrel correction share: each maps every pixel of its whole result to a
// source position, finds its crop from that map alone, and renders only the window it keeps (the crop, or the
// whole result) as row strips into a scratch image that replaces the destination once the run has succeeded (under
// the render lock, since the destination may be a layer the interface draws meanwhile).
#pragma once

#include <cstdint>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"
#include "Src/Algorithm/Geometry/WarpSampling.h"

class CWarpAlgorithm : public CRowStripAlgorithm
{
public:
    // The source position that pixel (j, i) of the whole result fetches.
    virtual void SourcePosition(int j, int i, double& x, double& y) const = 0;

protected:
    // The largest rectangle of the source's aspect ratio centred on (dCx, dCy) in a whole result of nBoxW x nBoxH
    // whose test pixels fetch only from inside the source (fully covered); empty when none is.
    CRectI FindCoveredCrop(uint32_t nBoxW, uint32_t nBoxH, double dCx, double dCy, CropPoints points) const;
    // Renders the window rcWindow of the whole result (ProcessRows fills m_imgResult's rows, row i being row
    // m_ptOrigin.y + i of the whole result) and swaps it into the destination. False, with the destination
    // untouched, when no memory or when the run was aborted.
    bool RenderWindow(const CRectI& rcWindow);

    const CHalvicImage16* m_pSource = nullptr; // the run's source: the strip runs lend m_pSrcImage to the framework
    CHalvicImage16 m_imgResult;                // the window being rendered
    CPointI m_ptOrigin;                        // where m_imgResult's top-left lies in the whole result
};
