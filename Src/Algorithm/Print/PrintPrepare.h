// Print preparation: turns each copy of a print job into a bitmap of exactly the size the copy takes on paper. The
// batch print dialog fills one task per copy and runs the object on the algorithm worker; each task loads its photo,
// fits it to the copy's proportions (crop, keep whole with white margins, crop where the picture is busiest, or
// content-aware scaling), scales it to the copy's pixel size and writes it as a raw 8-bit dump
// (CHalvicImage8::SaveAsData) to the task's temp file. The photo is never turned: a cell held crosswise is.
// Consecutive tasks of one source photo load and analyse it once, also across runs. The photos of the coming tasks
// are decoded ahead in parallel on the helper pool, as many at once as it has threads.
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

    CPrintPrepare();
    ~CPrintPrepare() override;

    // Prepares every task in order. A task that fails ends the run with failure and leaves its index in
    // m_nErrorID; the tasks before it keep their files. An abort ends the run without error after the task in
    // hand, whose file is then not written (its scaling may have been cut short).
    bool DoAlgorithm() override;
    // The output path of the first task whose source is pszPath (the same pointer, or the same text regardless of
    // letter case) and whose size is nWidth x nHeight in either orientation; null when there is none.
    const wchar_t* FindFileInCache(const wchar_t* pszPath, int nWidth, int nHeight) const;

    // The steps, public for the tests.
    // Prepares task nIndex: load (when its photo is not the one held), analyse, orient, fit, scale, write.
    bool PreparePhoto(int nIndex);
    // pDst = the part rc of pSrc. False for an empty source or a rectangle without area or not inside the source.
    static bool Crop(const CHalvicImage16* pSrc, CHalvicImage16* pDst, const CRectI& rc);
    // pDst = rc's size in opaque white, with every pixel whose source position (destination position + rc's
    // origin) lies inside pSrc taken from there. False for an empty source or a rectangle without area.
    static bool ExpandImage(const CHalvicImage16* pSrc, CHalvicImage16* pDst, const CRectI& rc);
    // Builds m_RowEdge and m_ColEdge of the image: per row and per column the mean edge strength 0..255 (the
    // larger 3 x 3 difference of the grey plane, border pixels 0). False when the image is empty or the grey
    // plane cannot be had.
    bool PrepareEdge(const CHalvicImage16* pImage);
    // pDst = the nCropWidth x nCropHeight window of pSrc (one side equal to the source's) with the largest edge sum
    // along the other side: the first, leftmost or topmost, of equal windows; the window that touches the right or
    // bottom edge exactly is never tried. Needs the profiles of pSrc. False for a window larger than the source.
    bool SmartCrop(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nCropWidth, int nCropHeight);

    std::vector<PRINT_TASK> m_rgTasks;   // filled by the caller before a run (hides the base's strip tasks)
    int32_t m_nErrorID = -1;             // index of the task that failed last
    CContentAwareScale m_ContentScale;   // keeps its analysis of the held photo between tasks
    int32_t m_nCachedSource = -1;        // source id of the photo in m_imgSource; -1 when none is held
    CHalvicImage16 m_imgSource;          // the held photo
    // Per row and per column of the held photo, the mean edge strength; empty until smart crop needs them.
    std::vector<uint8_t> m_RowEdge;
    std::vector<uint8_t> m_ColEdge;

protected:
    // Reads the photo file as an 8-bit image. Virtual so that tests can count and fake loads.
    virtual bool LoadPhoto(const wchar_t* pszPath, CHalvicImage8* pImage);
    // The held photo's analysis for a fit mode when it is not held yet: the edge profiles for smart crop, the seam
    // analysis for content-aware scaling (progress in the first half of the task), nothing otherwise. Virtual so
    // that tests can count analyses.
    virtual bool AnalyseSource(int nFitMode);

private:
    // A photo decoded ahead of its tasks.
    struct DECODED
    {
        std::wstring szPath;
        std::unique_ptr<CHalvicImage8> pPhoto; // null when the decoding failed
    };

    // Makes the task's photo the held one: loads it unless the same id and path are held already, dropping every
    // analysis of the previous photo.
    bool HoldSource(const PRINT_TASK& task, int nIndex);
    // Decodes the photo of task nIndex and the next photos of the tasks after it that are not decoded yet, one a
    // thread of the helper pool at most, in parallel (one photo alone without a pool).
    void DecodeAhead(int nIndex);
    // Takes the photo decoded ahead for pszPath out of the decoded ones; null when none was decoded (*pbFound false)
    // or its decoding failed (*pbFound true).
    std::unique_ptr<CHalvicImage8> TakeDecoded(const wchar_t* pszPath, bool* pbFound);
    // The held photo fitted to the proportions nWidth : nHeight by the fit mode, into pFitted.
    bool FitSource(int nFitMode, int nWidth, int nHeight, CHalvicImage16* pFitted);

    std::wstring m_szCachedPath; // path of the held photo
    std::vector<DECODED> m_rgDecoded; // photos decoded ahead within a run, freed as they are taken and at its end
};
