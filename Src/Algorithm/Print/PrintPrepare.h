// Print preparation: turns each copy of a print job into a bitmap of exactly the size the copy takes on paper. The
// batch print dialog fills one task per copy and runs the object on the algorithm worker; each task loads its photo,
// fits it to the copy's proportions (crop, keep whole with white margins, crop where the picture is busiest, or
// content-aware scaling), scales it to the copy's pixel size and writes it as a raw 8-bit dump
// (CHalvicImage8::SaveAsData) to the task's temp file. The photo is never turned: a cell held crosswise is.
// Consecutive tasks of one source photo form one job, which loads and analyses the photo once (the last job's photo
// is kept for the next run). The jobs run as an ordered pipeline on the helper pool, one job a helper thread, and
// their copies are written in task order, so what is written and which task a failure names do not depend on which
// job finished first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Resize/ContentAwareScale.h"

class CPrintPrepare : public CAlgorithm
{
public:
    // Copies are printed at this many pixels per inch.
    static constexpr int PRINT_DPI = 300;
    static constexpr int OUTPUT_PATH_LEN = 1024;

    // How a photo whose proportions differ from the copy's is fitted; the dialog names them "dlgCropCrop",
    // "dlgCropLeave", "dlgCropSmart" and "dlgCropCAR".
    enum FIT_MODE : int32_t
    {
        FIT_CROP = 0,          // the excess is cut off evenly on both sides
        FIT_KEEP_WHOLE = 1,    // white margins are added evenly on both sides
        FIT_SMART_CROP = 2,    // the crop window lies where the picture has the most edges
        FIT_CONTENT_AWARE = 3, // seam carving to the copy's proportions
    };

    // One copy to prepare, filled by the caller (4120 bytes).
    struct PRINT_TASK
    {
        const wchar_t* pszSource;                // path of the photo; not owned, lives until the print job ends
        wchar_t szOutput[OUTPUT_PATH_LEN];       // temp file to write
        int32_t nWidth;                          // target size in pixels
        int32_t nHeight;
        int32_t nFitMode;                        // FIT_MODE
        int32_t nSourceID;                       // tasks with one id share the loaded photo and its analysis
    };
    static_assert(sizeof(PRINT_TASK) == 4120, "a task record is 4120 bytes");

    // Per row and per column of a picture, the mean edge strength 0..255.
    struct EDGE_PROFILE
    {
        std::vector<uint8_t> rgRow;
        std::vector<uint8_t> rgCol;
    };

    // A photo held for the tasks of one job, with what has been worked out of it. Every job of a run has its own,
    // so jobs prepared at once share nothing.
    struct HELD_PHOTO
    {
        int32_t nSourceID = -1;            // -1 when none is held
        std::wstring szPath;
        CHalvicImage16 imgSource;
        EDGE_PROFILE edge;                 // empty until smart crop needs it
        CContentAwareScale ContentScale;   // its seam analysis, made when content-aware scaling needs it
    };

    CPrintPrepare();
    ~CPrintPrepare() override;

    // Prepares every task; the copies are written in task order. A task that fails ends the run with failure and
    // leaves its index in m_nErrorID; the tasks before it keep their files and none after it is written. An abort
    // ends the run without error once the jobs in work have finished; none of them is written, nor any after them.
    bool DoAlgorithm() override;
    // The output path of the first task whose source is pszPath (the same pointer, or the same text regardless of
    // letter case) and whose size is nWidth x nHeight in either orientation; null when there is none.
    const wchar_t* FindFileInCache(const wchar_t* pszPath, int nWidth, int nHeight) const;

    // The source id of the photo kept from the last run; -1 when none is.
    int HeldSourceID() const { return m_pHeld ? m_pHeld->nSourceID : -1; }

    // The steps, public for the tests.
    // pDst = the part rc of pSrc. False for an empty source or a rectangle without area or not inside the source.
    static bool Crop(const CHalvicImage16* pSrc, CHalvicImage16* pDst, const CRectI& rc);
    // pDst = rc's size in opaque white, with every pixel whose source position (destination position + rc's
    // origin) lies inside pSrc taken from there. False for an empty source or a rectangle without area.
    static bool ExpandImage(const CHalvicImage16* pSrc, CHalvicImage16* pDst, const CRectI& rc);
    // Builds the edge profiles of the image into *pEdge: per row and per column the mean edge strength 0..255 (the
    // larger 3 x 3 difference of the grey plane, border pixels 0). False, *pEdge empty, when the image is empty or
    // the grey plane cannot be had.
    static bool PrepareEdge(const CHalvicImage16* pImage, EDGE_PROFILE* pEdge);
    // pDst = the nCropWidth x nCropHeight window of pSrc (one side equal to the source's) with the largest edge sum
    // along the other side: the first, leftmost or topmost, of equal windows; the window that touches the right or
    // bottom edge exactly is never tried. Needs the profiles of pSrc. False for a window larger than the source.
    static bool SmartCrop(const CHalvicImage16* pSrc, const EDGE_PROFILE& edge, CHalvicImage16* pDst, int nCropWidth,
                          int nCropHeight);

    std::vector<PRINT_TASK> m_rgTasks;   // filled by the caller before a run (hides the base's strip tasks)
    int32_t m_nErrorID = -1;             // index of the task that failed last

protected:
    // Reads the photo file as an 8-bit image. Virtual so that tests can count and fake loads; called by several
    // jobs at once.
    virtual bool LoadPhoto(const wchar_t* pszPath, CHalvicImage8* pImage);
    // The held photo's analysis for a fit mode when it is not made yet: the edge profiles for smart crop, the seam
    // analysis for content-aware scaling, nothing otherwise. Virtual so that tests can count analyses; called by
    // several jobs at once, each on its own photo.
    virtual bool AnalyseSource(HELD_PHOTO* pHeld, int nFitMode);

private:
    // Makes the task's photo the one *pHeld holds: loads it unless the same id and path are held already, dropping
    // every analysis of the previous photo.
    bool HoldSource(const PRINT_TASK& task, HELD_PHOTO* pHeld);
    // The held photo fitted to the proportions nWidth : nHeight by the fit mode, into pFitted.
    bool FitSource(HELD_PHOTO* pHeld, int nFitMode, int nWidth, int nHeight, CHalvicImage16* pFitted);
    // Prepares one task into *pOutput: hold its photo, analyse, orient, fit, scale. Nothing is written.
    bool PrepareCopy(const PRINT_TASK& task, HELD_PHOTO* pHeld, CHalvicImage8* pOutput);

    std::unique_ptr<HELD_PHOTO> m_pHeld; // the last job's photo, for the next run's first job; may be null
};
