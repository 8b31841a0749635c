// Exemplar-based inpainting: fills the marked hole of a 16-bit image square block by square block with the best
// matching known square nearby, so the fill continues the texture around it. Runs on the algorithm worker (through
// the progress box) or directly on the caller's thread; one run at a time per object. The caller owns the images
// and the mask, and keeps them alive until the run has ended.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Resize/ImageSize.h"

// The record of the inpainting. Kept in memory only, never stored, so it begins with the mask pointer instead of a
// size field; DoAlgorithm copies it whole (24 bytes).
struct INPAINT_PARAM
{
    CChannel8* pMask = nullptr; // the hole, the source's size: 128..255 to fill, every non-zero value weights the
                                // paste; with bFeather replaced by its feathered version during the run
    int nBlockSize = 32;        // side B of the square blocks in pixels, 1..INPAINT_MAX_BLOCK_SIZE, default 32
    int bIgnoreBlank = 0;       // 0/1, default 0: the hole may exceed a third of the picture, blocks without a match
                                // are skipped, only blocks on the mask's soft edge are filled, the rest turns black
    int nReserved = 1;          // not read; callers pass 1
    int bFeather = 0;           // 0/1, default 0: feather the mask (and the caller's channel) before filling
};
static_assert(sizeof(INPAINT_PARAM) == 24, "the inpainting record is 24 bytes");

// Smallest and largest block side accepted. The largest is far beyond any brush (512 at most), and keeps every
// window and the extended canvas well inside int.
constexpr int INPAINT_MIN_BLOCK_SIZE = 1;
constexpr int INPAINT_MAX_BLOCK_SIZE = 4096;

// One block of the grid laid over the hole's bounding box.
struct II_BLOCK
{
    CRectI rc;          // the block's square in image pixels (half-open)
    bool bDone = false; // filled, or nothing to fill
    bool bSkip = false; // left out (only with bIgnoreBlank)
    int nPriority = 0;  // context pixels around the block at its last count
};

// The parameter at m_pParam is an INPAINT_PARAM.
class CImageInpainting : public CAlgorithm
{
public:
    // The record of a run.
    using _PARAM_ = INPAINT_PARAM;

    CImageInpainting() = default;
    ~CImageInpainting() override = default;

    // Fills the hole of the source into the destination (another image, which takes the source's size). False, with
    // the destination and the caller's mask untouched, for a null record, image or mask, a mask of another size, a
    // block side outside INPAINT_MIN_BLOCK_SIZE..INPAINT_MAX_BLOCK_SIZE, or (without bIgnoreBlank) a hole above a
    // third of the picture. False later when memory runs out or a block finds no match without bIgnoreBlank; the
    // destination then holds the source with the blocks filled so far. An abort ends early with true and the same
    // partial fill.
    bool DoAlgorithm() override;

    // A block side suited to the mask's thickness, 8..63 (8 for an empty or thin mask). Needs no source image.
    int DecideBestRadius(const CChannel8* pMask);

    // What the last run used (read by tests): the record, the ring width (B / 5 clamped to 2..8 once the run has
    // passed its border check), the coarse scale (1, 2 or 3), the bounding box and count of the non-zero mask pixels,
    // and whether it went through the extended canvas.
    INPAINT_PARAM m_param;
    int m_nBorder = 0;
    int m_nScale = 1;
    CRectI m_rcBound;
    int64_t m_nCount = 0;
    bool m_bExtended = false;

protected:
    // One block: search the best match and paste it; false when no candidate window is usable. Virtual so that a
    // test can act between blocks.
    virtual bool ProcessBlock(II_BLOCK* pBlock);

    // Steps of DoAlgorithm, in order.
    void GetBoundingBox();
    bool NormalRangeValidCheck() const;
    bool BorderCheck() const;
    // The hole too close to the edge: fill a copy of the picture widened by the block side on every side.
    bool RunExtended();
    // pImage and pMask become the source and the mask inside a margin of nMargin: opaque black and mask 0.
    bool ExtendCavas(int nMargin, CHalvicImage16* pImage, CChannel8* pMask) const;
    bool InitChannel();
    bool CreateCoarse();
    bool Blocking();
    II_BLOCK* ScanBlocks(bool bRecount);
    bool PeekOutBoundaryBlocks();
    void FillIgnoreBlank();

    // Parts of ProcessBlock.
    bool PrepareBlock(const II_BLOCK* pBlock);
    int ComparePosition(int x, int y, int nStep, int nLimit) const;
    int ComparePositionInCoarse(int x, int y, int nLimit) const;
    void PasteBlock(int x, int y, const II_BLOCK* pBlock);
    void UpdateCoraseBitmap(const CRectI& rc);
    // (|dR| + |dG| + |dB|) / 100, truncated; alpha is not compared.
    static int GetPixelDif(CPixel16 p, CPixel16 q);

private:
    // The window of a block: its square grown by the border on every side.
    CRectI BlockWindow(const II_BLOCK* pBlock) const;
    // Counts of unfilled pixels over rc (clipped to the picture): the usability test of a candidate window in
    // constant time. Built once per block, since nothing is filled during a block's search.
    bool BuildUnknownTable(const CRectI& rc);
    bool IsWindowKnown(int x, int y) const;
    // The compared pixels of a block window (or of its coarse copy) as offsets into an image nStride wide and
    // their colours.
    struct COMPARE_SET
    {
        std::vector<int32_t> rgOffset;
        std::vector<int32_t> rgX, rgY; // place in the window, for comparisons with a step
        std::vector<int32_t> rgR, rgG, rgB;
        void Clear();
    };
    static void CollectCompared(const CHalvicImage16& bmpBlock, int nStride, COMPARE_SET& set);
    static int SumDifference(const COMPARE_SET& set, const CPixel16* pBase, int nStep, int nLimit);

    // True outside the picture: beyond the image, or in the black margin of an extended canvas. Such pixels are
    // never compared and no candidate window may hold one, so the margin is never copied into a hole.
    bool IsOutside(int x, int y) const;

    int m_nWidth = 0, m_nHeight = 0; // of the picture being filled
    int m_nMargin = 0;               // width of the extended canvas's black margin (0: the caller's own picture)
    bool m_bInPlace = false;         // the nested run of the extended canvas fills its source itself
    bool m_bDestinationWritten = false; // the destination holds the source (and the fill so far)
    int m_nSide = 0;                 // S = B + 2 border, the side of a block window
    CChannel8 m_Known;               // 255 known (given or filled), 0 still to fill
    CChannel8 m_Hole;                // 255 inside the hole (mask >= 128)
    CChannel8 m_Ring;                // 255 on context pixels: known pixels near the hole and every filled pixel
    CChannel8 m_BlendMask;           // paste weights of a window, S x S
    int m_nBlockRows = 0, m_nBlockCols = 0;
    std::vector<II_BLOCK> m_rgBlocks;
    CHalvicImage16 m_bmpBlock;       // the current block's window; alpha carries the role code
    CHalvicImage16 m_bmpBlockCoarse; // the same shrunk by the scale
    CHalvicImage16 m_bmpCoarse;      // the destination shrunk by the scale
    CImageSize m_resizer;            // shrinks the block window
    COMPARE_SET m_compare, m_compareCoarse;
    CRectI m_rcUnknownTable;
    std::vector<int32_t> m_rgUnknownTable; // (width + 1) x (height + 1) running sums of unfilled pixels
    std::vector<CPixel16> m_rgPatch;       // the source window of a paste
};
