// Pencil sketch: a texture of gently curved pencil strokes, a map of how strongly each of four stroke directions
// follows the local edges of a smoothed grey copy, and tonal layers of strokes laid from the texture onto white
// paper (the darker a pixel, the more layers reach it); a finishing pass sets the black point, deepens and softens
// the dark areas and, when asked, puts the photo's colours back under the drawing. Its random numbers come from an
// engine seeded with 10 at every run, so a run repeats exactly. History step 40 stores the 16-byte record.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"
#include "Src/Algorithm/Random.h"

class CSketchSim : public CRowStripAlgorithm
{
public:
    // 16 bytes, the stored form of step 40.
    struct _PARAM_
    {
        uint16_t nSize;          // 16
        uint8_t rgReserved0[2];  // zero
        int32_t m_nStep;         // tonal width of one layer of strokes, 1 or more (the dialog's 4..64, 8); default 0,
                                 // and any value below 1 counts as 1
        uint8_t m_bColor;        // bit 0: the drawing becomes the lightness of the photo's own colours; default 0
        uint8_t rgReserved1[3];  // zero
        int32_t m_nSmoothLevel;  // grey smoothing radius 5 - level; 5 or more: none (the dialog's 1..5, 2); default 0

        _PARAM_();
    };

    // The seed of every run's random sequence.
    static constexpr uint32_t SKETCH_SEED = 10;

    CSketchSim();
    ~CSketchSim() override;

    // The destination (created at the source's size, or the source itself) becomes the drawing. False,
    // destination untouched, without a source or record, for a size field below 2; false also when memory runs out
    // (the destination then holds the copy of the source or a partial drawing). An abort after the grey is built
    // returns true with the copy; an abort while layering finishes what was drawn.
    bool DoAlgorithm() override;
    bool ProcessRows(int nFrom, int nTo) override;

    // The stroke texture, T x T with T = max(0.15 x the longer side, 300).
    bool PrepareStrechBase();
    // The grey channel, smoothed with edge-preserving weights when the level is below 5.
    bool PrepareGray();
    // The four direction weights per pixel, and the grey darkened along strong straight edges.
    bool PrepareDirMap();
    // All layers in all four directions onto white paper.
    bool DrawSketch();
    // Black point, dark-area deepening and softening, and the colour bit.
    bool PostProcess();

    _PARAM_ m_Param;
    CChannel8 m_chGrey;
    CHalvicImage8 m_imgDirMap;
    CChannel8 m_chTexture;

private:
    enum class STAGE
    {
        SMOOTH,   // edge-preserving smoothing of the grey
        DIRMAP,   // direction weights
        DRAW,     // the layers
    };
    // One layer's texture offsets for the four directions.
    struct LAYER
    {
        int nLow;
        int nHigh;
        int rgOffsetX[4];
        int rgOffsetY[4];
    };
    void SmoothRows(int nFrom, int nTo);
    void DirMapRows(int nFrom, int nTo);
    void DrawRows(int nFrom, int nTo);
    // Each direction-map pixel's weights scaled to a sum of 255; pixels without any weight get the border's fixed
    // weights.
    void NormaliseDirMap();

    STAGE m_stage = STAGE::SMOOTH;
    const CHalvicImage16* m_pSource = nullptr; // the strip runs' images (the base's pointers are swapped out)
    CHalvicImage16* m_pTarget = nullptr;
    CHalvicImage16 m_imgSourceCopy;            // the source when the destination is the source itself
    CChannel8 m_chRawGrey;                     // the unsmoothed grey, read by the smoothing strips
    int m_nTexture = 0;
    int m_nSmoothRadius = 0;
    std::vector<LAYER> m_rgLayers;
    CRandom m_random{SKETCH_SEED};
};
