// The colour pass of the noise reductions: on a half-size copy of a YUV picture, every pixel's U and V become the
// mean of the nearby pixels of similar brightness and similar colour; the copy is enlarged back and the
// full-resolution luminance put back. A base class, so each noise reduction runs the pass's rows as strips of its
// own on the helper pool (its ProcessRows hands them on while InColorPass says so).
#pragma once

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

class CNoiseColorPass : public CRowStripAlgorithm
{
public:
    // Progress points of the pass (in the owner's range): the half-size copy is made before the first, the rows
    // report between them.
    static constexpr int PROGRESS_COLOR_START = 70;
    static constexpr int PROGRESS_COLOR_END = 90;

    CChannel16 m_UCopy;
    CChannel16 m_VCopy;
    int m_nColorRadius = 8;        // half side of the window, in half-size pixels
    int m_nColorTolerance = 12000; // bound on |U - refU| + |V - refV|

protected:
    // The pass on pYuv (Y in r, U in g, V in b) in place; pLumaCopy receives pYuv's full-size luminance, which is
    // put back after the enlargement (the caller may free it then). U, V and alpha become the enlarged copy's. An
    // abort seen right after the half-size copy leaves pYuv unchanged; one seen in the rows leaves the remaining rows'
    // chroma as the copy has it. False when memory runs out. A picture one pixel wide or high is left as it is.
    bool CleanColor(CHalvicImage16* pYuv, CChannel16* pLumaCopy);
    // True while CleanColor's rows run: ProcessRows is then to call CleanColorRows.
    bool InColorPass() const { return m_pColorSmall != nullptr; }
    // The per-pixel loop over rows [nFirst, nEnd) of the half-size copy. Reads only the chroma copies, so rows are
    // independent of each other.
    void CleanColorRows(int nFirst, int nEnd) const;

private:
    CHalvicImage16* m_pColorSmall = nullptr; // the half-size copy while its rows run
};
