// The two-times enlarger: horizontal strips of 128 source rows (3 of them overlap on each side) run on the helper
// pool; each is enlarged three times with every finishing stage and area-reduced to two times with sharpening, and
// writes the destination rows it owns. Run by CImageSize::X2Enlarge on the calling thread; takes no record.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

class C2XEnlarge : public CAlgorithm
{
public:
    // Source rows of a strip and the rows on each side that only give it context.
    static constexpr int STRIP_ROWS = 128;
    static constexpr int STRIP_OVERLAP = 3;

    C2XEnlarge();
    ~C2XEnlarge() override;

    // The destination becomes the source enlarged to exactly 2W x 2H; it is replaced only when every strip
    // succeeded. False, destination untouched, for a missing or empty source, a missing destination, the source as
    // its own destination, a source wider than the three-times enlarger takes, or when a strip fails (memory).
    // An abort hands out no further strip; the rows of strips that did not run are left unwritten and the run
    // still returns true.
    bool DoAlgorithm() override;
    // Enlarges one strip (its block with the framework's repeated border rows) and writes the destination rows the
    // strip owns. Strips that start after an abort was asked do nothing; a strip during which it was asked writes
    // nothing, since the stages inside it may have stopped short.
    bool DoProcess(ALGORITHM_TASK* pTask) override;

    // The strip's work: pTwo becomes pBlock enlarged three times and reduced to two times. nFirstRow is the source
    // row of the block's first row (negative above the image); it seeds the texture noise. Virtual so that tests
    // can make one strip fail.
    virtual bool EnlargeStrip(const CHalvicImage16* pBlock, int nFirstRow, CHalvicImage16* pTwo) const;
    // Creates the image the strips write into (2W x 2H). Virtual so that tests can fill it first.
    virtual bool CreateOutput(CHalvicImage16* pOut, uint32_t nWidth, uint32_t nHeight) const;

    // Seed of the texture noise: each strip's enlarger takes the sub-seed of its first row, so the result does not
    // depend on how the strips are shared out. Fresh for every instance; tests fix it.
    uint32_t m_uTextureSeed;

private:
    // The image the strips write into during a run; swapped into the destination when the run succeeded.
    CHalvicImage16* m_pOutput = nullptr;
};
