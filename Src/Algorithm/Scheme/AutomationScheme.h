// The scheme runner: replays a scheme (CAutoSchemeSteps) on one 16-bit image, step after step, as one algorithm on
// the worker (or called directly on the caller's thread). Its parameter pointer is the address of the scheme, not a
// record. What each step id does is the step table's (Src/Algorithm/Framework/SchemeStepTable.h); the steps whose
// stored form needs decoding (image size, curves, sharpening, nested schemes) are decoded here.
//
// A run: the destination becomes the source with every step applied in order. A failing step (no operation for its
// id, a stored record that does not fit its rule, a failed algorithm) fails the run with the steps before it in the
// destination. An abort ends the run after the running step with true and the steps finished before the abort in the
// destination (the caller tells the two apart by its own cancel state). With a blend percentage p below 100 and an
// unchanged size, red, green and blue end as (result p + source (100 - p)) / 100; alpha is the result's.
//
// A nested scheme (step 36) names a scheme file. It is read only when the path is absolute, ends inside the stored
// bytes, and resolves (symbolic links followed) to a regular ".ovscm" file inside one of the scheme folders
// (SetNestedSchemeFolders) or directly beside the scheme that names it; when no scheme on the stack of running
// schemes is that file; and while the nesting is at most SCHEME_MAX_NESTING deep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Src/Algorithm/Framework/Algorithm.h"

class CAutoSchemeSteps;
class CSchemeStepTable;
struct AUTO_STEP;
struct SCHEME_STEP_ROW;

// Schemes a run may open inside one another below the scheme it was given.
constexpr int SCHEME_MAX_NESTING = 4;

// Resize types of a stored image-size step (byte 40 of its record).
enum : uint32_t
{
    SCHEME_RESIZE_UNSET = 0,     // the step fails
    SCHEME_RESIZE_TO_WIDTH = 1,  // "ISResizetowidth": the stored width, the height to the aspect
    SCHEME_RESIZE_TO_HEIGHT = 2, // "ISResizetoheight"
    SCHEME_RESIZE_TO_LONG = 3,   // "ISResizetolong": the larger stored side goes to the longer side
    SCHEME_RESIZE_TO_PIXELS = 4, // "ISResizetopixel": the stored width x height pixels, at the image's aspect
};

// The size the image-size rule gives an image of nWidth x nHeight for a resize type and the stored width and height;
// false when there is none (type 0, a side of 0 or beyond the image limits).
bool SchemeResizeTarget(uint32_t nType, uint32_t nStoredWidth, uint32_t nStoredHeight, uint32_t nWidth,
                        uint32_t nHeight, uint32_t& rNewWidth, uint32_t& rNewHeight);

// The folders whose scheme files (at any depth) a nested-scheme step may name. Until set: "Schemes" beside the
// program. Any thread.
void SetNestedSchemeFolders(const std::vector<std::string>& rgFolders);
std::vector<std::string> GetNestedSchemeFolders();

class CAutomationScheme : public CAlgorithm
{
public:
    // The record of a run: the steps to replay.
    using _PARAM_ = CAutoSchemeSteps;

    CAutomationScheme();
    ~CAutomationScheme() override;

    // The run: m_pParam is the CAutoSchemeSteps to replay (null or pass-through: a copy of the source).
    bool DoAlgorithm() override;

    // Progress weight of a step id (0 for ids without an operation).
    static int GetStepRefProg(int nStepID);

    // Runs pAlgorithm from the current result into pResult with pParam (nLength bytes; 0 hands it a 2-byte record
    // whose size field is 0), reporting into the running step's progress range. The algorithm's result.
    bool ProcessGeneralAlgorithm(CAlgorithm* pAlgorithm, CHalvicImage16* pResult, const void* pParam, size_t nLength);
    // The decoding steps: the current result into pResult by the step's stored bytes. False when the step fails.
    bool ProcessImageSize(const SCHEME_STEP_ROW& row, const AUTO_STEP& step, CHalvicImage16* pResult);
    bool ProcessCurve(const SCHEME_STEP_ROW& row, const AUTO_STEP& step, CHalvicImage16* pResult);
    bool ProcessHSBCurve(const SCHEME_STEP_ROW& row, const AUTO_STEP& step, CHalvicImage16* pResult);
    bool ProcessSharpen(const SCHEME_STEP_ROW& row, const AUTO_STEP& step, CHalvicImage16* pResult);
    bool ProcessNestedScheme(const AUTO_STEP& step, CHalvicImage16* pResult);

    // Set by the caller before every run: 100 replaces the source by the result; below 100 mixes them.
    int m_nBlendPercent = 100;
    // Set by the caller: image-size steps pass the image through unchanged (thumbnails). Not passed to nested runs.
    uint8_t m_bSkipImageSize = 0;
    // The step table the run follows (the program's unless a test gives its own).
    const CSchemeStepTable* m_pTable;

    // Of the running step: the percent of this run at which it ends.
    int m_nStepEnd = 0;

private:
    // One step from the current result into pResult (left empty by a step that produces no pixels).
    bool RunStep(const AUTO_STEP& step, CHalvicImage16* pResult);
    // The destination holds the current result (a copy of the source while no step has produced pixels).
    bool SettleDestination();
    // Mixes the source into the destination by m_nBlendPercent.
    void Blend(const CHalvicImage16& source);
    // True when the file at szCanonical is the file of this scheme or of one running around it.
    bool IsOnStack(const std::string& szCanonical) const;

    CAutoSchemeSteps* m_pSteps = nullptr;
    CHalvicImage16* m_pCurrent = nullptr;   // the current result: the source until a step produced pixels
    int m_nProgDone = 0;                    // this run's progress so far, percent
    const CAutomationScheme* m_pOuter = nullptr; // the scheme whose nested step runs this one
    int m_nDepth = 0;                        // schemes around this one
};
