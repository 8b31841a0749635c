// The picture of the mask view: the working image of a mask document at a zoom ratio, composited over the show
// mode's background, optionally cross-faded with the original, tinted with the trimap, the stroke marks and the
// segment borders, plus the map of region outlines the render hook animates. Runs on the main thread; its rows are
// spread over the helper pool. The view copies the picture and the outline map into its own members under its
// sprite lock; the compositor keeps them so that a changed rectangle of the document recomposes only what it touches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

// Show modes of the view: what shows behind transparent pixels.
constexpr int MV_SM_BTNORIGINAL = 0; // never a show mode: the original shows through the original opacity instead
constexpr int MV_SM_NORMAL = 1;      // checkerboard of 8-pixel cells, 240 and 160 grey
constexpr int MV_SM_BW = 2;          // checkerboard of 8-pixel cells, white and black
constexpr int MV_SM_MASK = 3;        // the alpha as a grey picture (below original opacity 128)
constexpr int MV_SM_COLOR = 4;       // the background colour

// Values of the outline map.
constexpr uint8_t MASK_OUTLINE_NONE = 0;
constexpr uint8_t MASK_OUTLINE_OUTER = 128;  // outline of channel 1
constexpr uint8_t MASK_OUTLINE_INSIDE = 255; // outline of channel 0

// Largest picture width or height: the view's sample tables and row buffer hold this many entries.
constexpr int MASK_VIEW_MAX_SIDE = 10000;
// Full weight of the original image over the working image.
constexpr int MASK_ORG_OPACITY_FULL = 256;

// Everything one composition reads. The images and planes belong to the caller and must not change during a call.
// A plane whose size differs from the working image's is treated as absent.
struct MASK_VIEW_INPUT
{
    const CHalvicImage16* pWorking = nullptr;  // the document's working image (its alpha is the matte); required
    const CHalvicImage16* pOriginal = nullptr; // the untouched source copy; null: nothing to fade in
    CRectI rcShown;             // the shown source rectangle, in source pixels
    double dRatio = 1.0;        // picture pixels a source pixel, above 0
    CRectI rcDisplay;           // the display area, in view pixels; the picture is centred in it
    int nShowMode = MV_SM_NORMAL;
    int nOrgOpacity = 0;        // 0..256, weight of the original over the working image (clamped)
    CPixel16 pxBackground;      // working-space colour behind transparent pixels in MV_SM_COLOR

    // The in/out page's layers, used only when bInOut (the document has at least three channels).
    bool bInOut = false;
    const CChannel8* pInside = nullptr;    // channel 0: above 128 is inside
    const CChannel8* pOuter = nullptr;     // channel 1: 0 is background, below 127 outside
    const CChannel8* pMarks = nullptr;     // channel 2: the user's strokes, 1 drop and 3 keep
    const CChannel16* pSegments = nullptr; // the segment map: 65535 on a segment border
    bool bShowTrimap = false;              // tint inside, outside and unknown
    bool bShowMarks = false;               // tint the strokes of channel 2
    bool bShowSegmentBorders = false;      // darken segment borders
    bool bShowInsideOutline = false;       // outline of channel 0 into the outline map
    bool bShowOuterOutline = false;        // outline of channel 1 into the outline map
};

// The two source rows (or columns) one picture row (or column) samples; the second lies half a picture pixel on.
struct MASK_SAMPLE_PAIR
{
    uint16_t n0 = 0;
    uint16_t n1 = 0;
};

// The zoom percentage as the view's label shows it: the ratio times 100 rounded half up, then "%": "67%".
std::string MaskZoomLabel(double dRatio);

class CMaskViewCompositor : private CRowStripAlgorithm
{
public:
    CMaskViewCompositor();
    ~CMaskViewCompositor() override;

    // Composes the whole picture and outline map. False when there is no working image, the shown rectangle is
    // empty, the ratio is not a positive number or the picture would exceed MASK_VIEW_MAX_SIDE (the previous
    // picture, outline and image rectangle are then kept), or when memory cannot be had (the picture may then be
    // lost; the view keeps its display image). After any false the next UpdateChanged composes everything.
    bool UpdateView(const MASK_VIEW_INPUT& in);
    // The document changed inside rcSource (working image, original or any layer) and nothing else changed:
    // recomposes only the picture pixels whose samples lie in it and the outline around them, giving the same
    // picture as UpdateView. A different input (another view position, mode, opacity, flag or plane) or a change
    // of the transparency in effect composes the whole picture instead. *pPictureRect (may be null) receives the
    // picture rectangle that changed (empty when nothing did). False as for UpdateView.
    bool UpdateChanged(const MASK_VIEW_INPUT& in, const CRectI& rcSource, CRectI* pPictureRect);
    // The working image changed in an unknown place (the document's content-changed flag): the next composition
    // scans it again for transparency. Changes told through UpdateChanged need no call.
    void SetContentChanged() { m_bTransparencyKnown = false; }
    // The working image changed inside rcSource (source pixels) only: the next composition scans just the rows and
    // tiles of that rectangle again, as a stroke's frame needs, and finds what a whole scan would.
    void SetContentChanged(const CRectI& rcSource);

    // The composed picture (empty before the first composition), exactly the image rectangle's size.
    const CHalvicImage8& GetPicture() const { return m_imgPicture; }
    // The outline map of the picture's size; no plane when no outline is shown.
    const CChannel8& GetOutlineMap() const { return m_chOutline; }
    bool HasOutline() const { return m_chOutline.m_pBits != nullptr; }
    // Where the picture lies in the view.
    CRectI GetImageRect() const { return m_rcImage; }
    bool IsZoomedOut() const { return m_bZoomedOut; }
    // The sample tables of the last composition, one pair a picture column and a picture row.
    const std::vector<MASK_SAMPLE_PAIR>& GetColumnTable() const { return m_rgColumns; }
    const std::vector<MASK_SAMPLE_PAIR>& GetRowTable() const { return m_rgRows; }
    // Whether some pixel of the working image has an alpha below 65535, as the last composition saw it.
    bool HasTransparency() const { return m_nTransparentTiles > 0; }
    // The original opacity the last composition used: the input's, or 0 for an image without transparency.
    int GetOpacityInEffect() const { return m_nOpacityInEffect; }

private:
    enum class Stage
    {
        Compose,
        Outline,
        Scan
    };

    bool ProcessRows(int nFrom, int nTo) override;
    // Runs m_stage over nRows rows of nWidth pixels on the helper pool (inline while the worker runs a job, so the
    // view never waits behind a matting run's strips).
    bool RunStage(Stage stage, int nRows, int nWidth);

    bool ComposeAll(const MASK_VIEW_INPUT& in);
    bool BuildTables(int nWidth, int nHeight);
    // Rescans the tiles of rows [nTop, nBottom) and columns [nLeft, nRight) of the working image.
    bool ScanTransparency(int nLeft, int nTop, int nRight, int nBottom);
    // Rescans the rectangle told by SetContentChanged(rc), if any, and forgets it.
    bool ScanToldChange();
    bool EnsureTransparencyKnown();
    int OpacityInEffect() const;
    // Prepares the per-composition values (layers in use, background) from m_in.
    void PrepareLayers();
    bool OutlineShown() const { return m_pOutlineInside != nullptr || m_pOutlineOuter != nullptr; }
    // The picture columns or rows whose samples in use (both when zoomed out, else the first) touch source
    // [nFrom, nTo), as [*pFrom, *pTo).
    static void TableRange(const std::vector<MASK_SAMPLE_PAIR>& rgTable, int nFrom, int nTo, bool bBothSamples,
                           int* pFrom, int* pTo);

    void ComposeRows(int nFrom, int nTo) const;
    void OutlineRows(int nFrom, int nTo);
    void ScanRows(int nFrom, int nTo);

    MASK_VIEW_INPUT m_in;          // the input of the last composition
    bool m_bComposed = false;      // the picture matches m_in
    CHalvicImage8 m_imgPicture;
    CChannel8 m_chOutline;
    CRectI m_rcImage;
    bool m_bZoomedOut = false;
    std::vector<MASK_SAMPLE_PAIR> m_rgColumns;
    std::vector<MASK_SAMPLE_PAIR> m_rgRows;

    // Transparency cache: one flag per row and per tile of TRANSPARENCY_TILE columns of the working image.
    std::vector<uint8_t> m_rgTransparentTiles;
    uint64_t m_nTransparentTiles = 0;
    bool m_bTransparencyKnown = false;
    CRectI m_rcToldChange; // changed source pixels not scanned yet; empty when none
    const CHalvicImage16* m_pScanned = nullptr; // the image the tiles describe
    uint32_t m_nScannedWidth = 0;
    uint32_t m_nScannedHeight = 0;
    int m_nOpacityInEffect = 0;

    // Prepared for the strips of one stage; read-only while it runs.
    Stage m_stage = Stage::Compose;
    CRectI m_rcJob;                          // picture rectangle (Compose, Outline) or source rectangle (Scan)
    const CHalvicImage16* m_pBlendOriginal = nullptr; // the original when its weight is above 0
    int m_nBlend = 0;
    CPixel8 m_pxBackground8;
    const CChannel8* m_pTrimapInside = nullptr; // both set when the trimap is tinted
    const CChannel8* m_pTrimapOuter = nullptr;
    const CChannel8* m_pMarksShown = nullptr;
    const CChannel16* m_pBordersShown = nullptr;
    const CChannel8* m_pOutlineInside = nullptr;
    const CChannel8* m_pOutlineOuter = nullptr;
};
