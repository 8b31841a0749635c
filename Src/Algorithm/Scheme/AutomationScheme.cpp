// The scheme runner. The current result starts as the source itself and each step's result is swapped into the
// destination, so a run copies no image beyond what its steps make (only a run in which no step produced pixels
// copies the source).
#include "Src/Algorithm/Scheme/AutomationScheme.h"

#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Src/Algorithm/Adjust/AdjustSteps.h"
#include "Src/Algorithm/Adjust/Curve.h"
#include "Src/Algorithm/Adjust/HSBCurve.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Framework/DestinationSwap.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"

namespace
{
// Stored image-size record: target width and height, the document pointer (never taken from storage) and the
// resize type.
constexpr size_t IMAGE_SIZE_WIDTH_AT = 4;
constexpr size_t IMAGE_SIZE_HEIGHT_AT = 8;
constexpr size_t IMAGE_SIZE_DOC_AT = 16;
constexpr size_t IMAGE_SIZE_TYPE_AT = 40;
// Stored sharpen record: the pointer to the response curve table.
constexpr size_t SHARPEN_CURVE_AT = 24;
// Largest side the image-size rule asks for: the largest an image can have in one allocation.
constexpr uint64_t RESIZE_MAX_SIDE = 1u << 20;

static_assert(sizeof(wchar_t) == 4, "stored paths are 4-byte characters");

// Stored fields can sit at any offset of an unaligned byte block, so they are copied out with
// memcpy and not read through a cast pointer.
uint32_t GetU32At(const void* pRecord, size_t nAt)
{
    uint32_t n;
    std::memcpy(&n, static_cast<const uint8_t*>(pRecord) + nAt, sizeof(n));
    return n;
}

void PutU32At(void* pRecord, size_t nAt, uint32_t n)
{
    std::memcpy(static_cast<uint8_t*>(pRecord) + nAt, &n, sizeof(n));
}

void PutPointerAt(void* pRecord, size_t nAt, const void* p)
{
    std::memcpy(static_cast<uint8_t*>(pRecord) + nAt, &p, sizeof(p));
}

// Gives null when memory runs out instead of throwing, so each caller checks the pointer. The
// tables lie back to back, CURVE_ENTRIES values each, and start uninitialised.
std::unique_ptr<uint16_t[]> AllocateCurveTables(size_t nTables)
{
    return std::unique_ptr<uint16_t[]>(new (std::nothrow) uint16_t[nTables * CURVE_ENTRIES]);
}

// The program's folder with "Schemes" in it, or nothing when the program's path is unknown.
std::vector<std::string> DefaultSchemeFolders()
{
    char szExe[PATH_MAX];
    // readlink writes no terminating null; its return value is the only length there is, and -1
    // reports an error.
    const ssize_t n = readlink("/proc/self/exe", szExe, sizeof(szExe) - 1);
    if (n <= 0)
        return {};
    std::string szPath(szExe, size_t(n));
    const size_t nSlash = szPath.rfind('/');
    if (nSlash == std::string::npos)
        return {};
    // The slash is kept: a program at /opt/app/bin gives /opt/app/Schemes.
    return {szPath.substr(0, nSlash + 1) + "Schemes"};
}

// Guards the flag and the list below; both are read and written only while it is held.
std::mutex g_csSchemeFolders;
// Kept apart from the list so that a list deliberately set to empty stays empty and is not
// replaced by the default folder.
bool g_bSchemeFoldersSet = false;
std::vector<std::string> g_rgSchemeFolders;

// The canonical form of a path (symbolic links, "." and ".." resolved), or empty when it does not exist.
std::string Canonical(const std::string& szPath)
{
    if (szPath.empty())
        return {};
    // With a null buffer realpath allocates the result with malloc, so it has to go back through
    // free after the copy.
    char* psz = realpath(szPath.c_str(), nullptr);
    if (psz == nullptr)
        return {};
    std::string sz(psz);
    free(psz);
    return sz;
}

// The part before the last slash, without that slash: /a/b/x.ovscm gives /a/b. It works on the
// text alone, so the caller canonicalises where links matter.
std::string FolderOf(const std::string& szPath)
{
    const size_t nSlash = szPath.rfind('/');
    return nSlash == std::string::npos ? std::string() : szPath.substr(0, nSlash);
}

// True for a file at any depth below the folder. The file must already be canonical; the folder is
// made so here, and one that does not exist contains nothing.
bool IsInsideFolder(const std::string& szCanonicalFile, const std::string& szFolder)
{
    const std::string szRoot = Canonical(szFolder);
    if (szRoot.empty())
        return false;
    // The trailing slash makes the match end at a folder boundary: /a/Schemes must not accept
    // /a/Schemes2/x.ovscm. The root already ends in one.
    const std::string szPrefix = szRoot == "/" ? szRoot : szRoot + "/";
    return szCanonicalFile.compare(0, szPrefix.size(), szPrefix) == 0;
}

// The canonical path of the scheme file a nested step names, or empty when the step may not read it: not
// absolute, not a regular ".ovscm" file, or outside the scheme folders and the folder of the scheme naming it.
std::string ResolveNestedScheme(const std::wstring& szNamed, const std::string& szOuterPath)
{
    std::string szPath;
    if (szNamed.empty() || szNamed[0] != L'/' || !WideToMultiByte(szNamed.c_str(), szPath))
        return {};
    // Links are resolved before any check, so the extension, the file type and the folder are
    // judged on the real target and not on the name stored in the step.
    const std::string szFile = Canonical(szPath);
    const std::string szExtension = ".ovscm";
    // The size test comes first because the subtraction in compare is unsigned and would wrap for
    // a shorter path; it also refuses an empty canonical path.
    if (szFile.size() <= szExtension.size() ||
        szFile.compare(szFile.size() - szExtension.size(), szExtension.size(), szExtension) != 0)
        return {};
    struct stat st;
    if (stat(szFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const std::string szOuterFolder = Canonical(FolderOf(szOuterPath));
    // Equality, not a prefix test: beside /a/b/x.ovscm this accepts /a/b/y.ovscm but not
    // /a/b/c/y.ovscm, which needs one of the scheme folders below.
    if (!szOuterFolder.empty() && FolderOf(szFile) == szOuterFolder)
        return szFile;
    for (const std::string& szFolder : GetNestedSchemeFolders())
        if (IsInsideFolder(szFile, szFolder))
            return szFile;
    return {};
}

// A scheme with no path gives an empty string. ResolveNestedScheme then has no outer folder to
// accept, and IsOnStack finds no match for it.
std::string SchemeFilePath(const CAutoSchemeSteps* pSteps)
{
    std::string szPath;
    if (pSteps == nullptr || pSteps->m_szPath[0] == 0 || !WideToMultiByte(pSteps->m_szPath, szPath))
        return {};
    return szPath;
}
} // namespace

bool SchemeResizeTarget(uint32_t nType, uint32_t nStoredWidth, uint32_t nStoredHeight, uint32_t nWidth,
                        uint32_t nHeight, uint32_t& rNewWidth, uint32_t& rNewHeight)
{
    // Both sides are divisors below.
    if (nWidth == 0 || nHeight == 0)
        return false;
    // The sides are widened to 64 bits because the products of two 32-bit values below would
    // overflow 32 bits.
    const uint64_t w = nWidth, h = nHeight;
    uint64_t nNewWidth = 0, nNewHeight = 0;
    switch (nType)
    {
    case SCHEME_RESIZE_UNSET: return false;
    // The division rounds down: a 4000 x 3000 image with stored width 800 gets the height 800 *
    // 3000 / 4000 = 600.
    case SCHEME_RESIZE_TO_WIDTH:
        nNewWidth = nStoredWidth;
        nNewHeight = nNewWidth * h / w;
        break;
    case SCHEME_RESIZE_TO_HEIGHT:
        nNewHeight = nStoredHeight;
        nNewWidth = nNewHeight * w / h;
        break;
    case SCHEME_RESIZE_TO_LONG:
    {
        // The larger stored side is used whichever field holds it: stored 800 x 600 on a 3000 x
        // 4000 image makes the height 800 and the width 800 * 3000 / 4000 = 600.
        const uint64_t nLong = nStoredWidth > nStoredHeight ? nStoredWidth : nStoredHeight;
        if (w > h)
        {
            nNewWidth = nLong;
            nNewHeight = nLong * h / w;
        }
        else
        {
            nNewHeight = nLong;
            nNewWidth = nLong * w / h;
        }
        break;
    }
    case SCHEME_RESIZE_TO_PIXELS:
    {
        // The stored width x height is a pixel count; the image keeps its aspect: W' x H' = count, W' / H' = w / h.
        const double dPixels = double(nStoredWidth) * double(nStoredHeight);
        // Stored 1000 x 1000 on a 4000 x 3000 image gives sqrt(1000000 * 4 / 3) = 1155 by
        // sqrt(1000000 * 3 / 4) = 866. Each side is rounded by itself, so the count is met only
        // approximately.
        nNewWidth = uint64_t(std::llround(std::sqrt(dPixels * double(w) / double(h))));
        nNewHeight = uint64_t(std::llround(std::sqrt(dPixels * double(h) / double(w))));
        break;
    }
    // Any other type takes both stored sides as they are, without regard to the aspect.
    default:
        nNewWidth = nStoredWidth;
        nNewHeight = nStoredHeight;
        break;
    }
    // The lower bound also catches sides rounded down to nothing: 4000 x 3 at width 100 gives the
    // height 300 / 4000 = 0. The outputs are left untouched on failure.
    if (nNewWidth < 1 || nNewHeight < 1 || nNewWidth > RESIZE_MAX_SIDE || nNewHeight > RESIZE_MAX_SIDE)
        return false;
    rNewWidth = uint32_t(nNewWidth);
    rNewHeight = uint32_t(nNewHeight);
    return true;
}

void SetNestedSchemeFolders(const std::vector<std::string>& rgFolders)
{
    std::lock_guard<std::mutex> lock(g_csSchemeFolders);
    g_rgSchemeFolders = rgFolders;
    g_bSchemeFoldersSet = true;
}

// Returns a copy made under the lock, so a caller can walk the list while another thread sets a
// new one. The default is worked out on the first call only, and only if nothing was set before.
std::vector<std::string> GetNestedSchemeFolders()
{
    std::lock_guard<std::mutex> lock(g_csSchemeFolders);
    if (!g_bSchemeFoldersSet)
    {
        g_rgSchemeFolders = DefaultSchemeFolders();
        g_bSchemeFoldersSet = true;
    }
    return g_rgSchemeFolders;
}

CAutomationScheme::CAutomationScheme() : m_pTable(&CSchemeStepTable::Global())
{
    m_bSkipImageSize = 0;
}

CAutomationScheme::~CAutomationScheme() = default;

// Negative ids are caught before the cast, which would turn them into large table ids.
int CAutomationScheme::GetStepRefProg(int nStepID)
{
    return nStepID < 0 ? 0 : SchemeStepRule(uint32_t(nStepID)).nWeight;
}

bool CAutomationScheme::DoAlgorithm()
{
    m_pSteps = static_cast<CAutoSchemeSteps*>(m_pParam);
    m_pCurrent = m_pSrcImage;
    m_nProgDone = 0;
    m_nStepEnd = 0;
    if (!CheckSource() || m_pDstImage == nullptr || m_pTable == nullptr)
        return false;
    // Nothing to replay is a success: the destination becomes a copy of the source.
    if (m_pSteps == nullptr || m_pSteps->m_bFolder || m_pSteps->m_rgSteps.empty())
        return SettleDestination();

    // Blending needs the source after the destination changed: keep a copy when they are one image.
    CHalvicImage16 sourceCopy;
    const bool bBlend = m_nBlendPercent < 100;
    if (bBlend && m_pSrcImage == m_pDstImage && !sourceCopy.DuplicateFrom(m_pSrcImage))
        return false;
    // When source and destination are one image and no blending is asked, this refers to the empty
    // copy; that is harmless because only the blend at the end reads it.
    const CHalvicImage16& source = m_pSrcImage == m_pDstImage ? sourceCopy : *m_pSrcImage;

    // Starting at 1 keeps the divisor above zero when no step has a weight. Weights 3 and 1 make a
    // total of 5, so the steps end at 60 and 80 percent, and the last percents are left to the
    // caller.
    int nTotal = 1;
    for (const auto& pStep : m_pSteps->m_rgSteps)
        nTotal += GetStepRefProg(pStep ? pStep->nStepID : 0);
    int nDone = 0;
    for (const auto& pStep : m_pSteps->m_rgSteps)
    {
        const int nWeight = GetStepRefProg(pStep ? pStep->nStepID : 0);
        // Set before the step runs, because RunStep hands m_nProgDone to m_nStepEnd to the
        // algorithm as its progress range.
        m_nStepEnd = (nDone + nWeight) * 100 / nTotal;
        CHalvicImage16 work;
        bool bOk = false;
        try
        {
            bOk = pStep != nullptr && RunStep(*pStep, &work);
        }
        catch (...)
        {
            bOk = false; // memory ran out inside the step: the step fails, the steps before it stay
        }
        nDone += nWeight;
        m_nProgDone = nDone * 100 / nTotal;
        SetProgress(m_nProgDone);
        // An abort stops the run here, whether the step it cut short gave up or stopped half done: its result is
        // dropped and the steps finished before it stay.
        if (CAlgorithmThread::WasJobAbortAskedHere())
            return SettleDestination();
        if (!bOk)
        {
            // The destination must hold the steps before the failed one, or the source when there
            // were none. The run has failed either way, so the result of this copy is not looked
            // at.
            SettleDestination();
            return false;
        }
        // A step may succeed without producing pixels; the current result then stays where it is
        // and the next step reads it.
        if (work.m_pBits != nullptr)
        {
            // The destination may be the layer a dialog's view draws meanwhile.
            SwapIntoDestination(*m_pDstImage, work);
            m_pCurrent = m_pDstImage;
        }
    }
    if (!SettleDestination())
        return false;
    // Blend walks both images with one pixel count, so a run that changed the size keeps its
    // result unmixed.
    if (bBlend && m_pDstImage->m_nWidth == source.m_nWidth && m_pDstImage->m_nHeight == source.m_nHeight)
        Blend(source);
    return true;
}

// m_pCurrent tells where the result is. Once a step was swapped in, or when source and destination
// are one image, it already is the destination and nothing is copied. Otherwise the source is
// duplicated, which can fail for lack of memory.
bool CAutomationScheme::SettleDestination()
{
    if (m_pCurrent == m_pDstImage)
        return true;
    m_pCurrent = m_pDstImage;
    return m_pDstImage->DuplicateFrom(m_pSrcImage);
}

void CAutomationScheme::Blend(const CHalvicImage16& source)
{
    // Only negative values need clamping, since the caller blends only below 100.
    const int p = m_nBlendPercent < 0 ? 0 : m_nBlendPercent;
    const int q = 100 - p;
    const size_t nPixels = size_t(source.m_nWidth) * source.m_nHeight;
    CPixel16* pOut = m_pDstImage->m_pBits;
    const CPixel16* pIn = source.m_pBits;
    for (size_t i = 0; i < nPixels; ++i)
    {
        // The sum is at most 65535 * 100, well inside 32 bits, and the division rounds down: at 30
        // percent, result 1000 and source 501 give (30000 + 35070) / 100 = 650.
        pOut[i].r = uint16_t((uint32_t(pOut[i].r) * p + uint32_t(pIn[i].r) * q) / 100);
        pOut[i].g = uint16_t((uint32_t(pOut[i].g) * p + uint32_t(pIn[i].g) * q) / 100);
        pOut[i].b = uint16_t((uint32_t(pOut[i].b) * p + uint32_t(pIn[i].b) * q) / 100);
    }
}

bool CAutomationScheme::RunStep(const AUTO_STEP& step, CHalvicImage16* pResult)
{
    const SCHEME_STEP_ROW* pRow = m_pTable->Find(step.nStepID);
    if (pRow == nullptr)
        return false;
    const uint8_t* pStored = step.GetParam();
    const size_t nStored = step.nLength;
    // This must come before the cases below: they read the stored bytes at fixed places without
    // looking at the length again.
    if (!SchemeRecordFits(pRow->rule, pStored, nStored))
        return false;
    switch (pRow->rule.nRecord)
    {
    case SCHEME_RECORD::TRANSFORM:
    {
        // The transforms work in place on one image, so the step gets its own copy and the current
        // result survives a failure.
        if (!pResult->DuplicateFrom(m_pCurrent))
            return false;
        CSimpleTransform transform;
        switch (step.nStepID)
        {
        case 2: return transform.RotateRight(pResult);
        case 3: return transform.RotateLeft(pResult);
        case 4: return transform.FlipHorizon(pResult);
        default: return transform.FlipVertical(pResult);
        }
    }
    case SCHEME_RECORD::AUTO_LEVEL:
    {
        ADJUST_STEP_RUN run;
        run.pSrc = m_pCurrent;
        run.pDst = pResult;
        run.pProgParent = this;
        run.nProgStart = m_nProgDone;
        run.nProgEnd = m_nStepEnd;
        return ReplayAdjustStep(step.nStepID, pStored, nStored, run);
    }
    case SCHEME_RECORD::AUTO_WHITE_BALANCE:
    {
        // The stored bytes are ignored: the colour (0, 0, 0, 0) asks for the automatic balance.
        CPixel16 automatic(0, 0, 0, 0);
        std::unique_ptr<CAlgorithm> pAlgorithm = pRow->pfnCreate();
        return ProcessGeneralAlgorithm(pAlgorithm.get(), pResult, &automatic, sizeof(automatic));
    }
    case SCHEME_RECORD::FIXED:
    case SCHEME_RECORD::SIZE_FIELD:
    {
        // The algorithm gets a record built from the stored bytes, not the stored bytes
        // themselves; the pointer keeps it alive until the algorithm has returned.
        std::shared_ptr<void> pRecord = pRow->pfnMakeRecord(pStored, nStored);
        if (!pRecord)
            return false;
        std::unique_ptr<CAlgorithm> pAlgorithm = pRow->pfnCreate();
        return ProcessGeneralAlgorithm(pAlgorithm.get(), pResult, pRecord.get(), pRow->nRecordSize);
    }
    case SCHEME_RECORD::DOUBLE:
    {
        double dValue;
        std::memcpy(&dValue, pStored, sizeof(dValue));
        std::unique_ptr<CAlgorithm> pAlgorithm = pRow->pfnCreate();
        return ProcessGeneralAlgorithm(pAlgorithm.get(), pResult, &dValue, sizeof(dValue));
    }
    case SCHEME_RECORD::IMAGE_SIZE: return ProcessImageSize(*pRow, step, pResult);
    case SCHEME_RECORD::CURVE: return ProcessCurve(*pRow, step, pResult);
    case SCHEME_RECORD::HSB_CURVE: return ProcessHSBCurve(*pRow, step, pResult);
    case SCHEME_RECORD::SHARPEN: return ProcessSharpen(*pRow, step, pResult);
    case SCHEME_RECORD::NESTED_SCHEME: return ProcessNestedScheme(step, pResult);
    case SCHEME_RECORD::NO_OPERATION: return false;
    }
    return false;
}

// The shared last stage of the steps that run a CAlgorithm. It accepts a null algorithm and fails,
// so callers pass on what pfnCreate made without testing it.
bool CAutomationScheme::ProcessGeneralAlgorithm(CAlgorithm* pAlgorithm, CHalvicImage16* pResult, const void* pParam,
                                                size_t nLength)
{
    // A step without stored bytes hands its algorithm a record that says it holds nothing.
    static const uint16_t s_rgEmptyRecord[1] = {0};
    if (pAlgorithm == nullptr || pResult == nullptr)
        return false;
    pAlgorithm->m_pSrcImage = m_pCurrent;
    pAlgorithm->m_pDstImage = pResult;
    pAlgorithm->m_pParam = const_cast<void*>(nLength == 0 ? static_cast<const void*>(s_rgEmptyRecord) : pParam);
    // Progress of the algorithm is mapped into the part of this run that belongs to the running
    // step.
    pAlgorithm->SetProgressInfo(this, m_nProgDone, m_nStepEnd);
    return pAlgorithm->DoAlgorithm();
}

bool CAutomationScheme::ProcessImageSize(const SCHEME_STEP_ROW& row, const AUTO_STEP& step, CHalvicImage16* pResult)
{
    if (m_bSkipImageSize)
        return pResult->DuplicateFrom(m_pCurrent);
    std::shared_ptr<void> pRecord = row.pfnMakeRecord(step.GetParam(), step.nLength);
    if (!pRecord)
        return false;
    // A pointer read from a scheme means nothing in this process, so it is cleared before the
    // algorithm can see it.
    PutPointerAt(pRecord.get(), IMAGE_SIZE_DOC_AT, nullptr);
    uint32_t nWidth = 0, nHeight = 0;
    if (!SchemeResizeTarget(GetU32At(pRecord.get(), IMAGE_SIZE_TYPE_AT), GetU32At(pRecord.get(), IMAGE_SIZE_WIDTH_AT),
                            GetU32At(pRecord.get(), IMAGE_SIZE_HEIGHT_AT), m_pCurrent->m_nWidth,
                            m_pCurrent->m_nHeight, nWidth, nHeight))
        return false;
    // The stored sides are replaced by the computed ones, so the algorithm gets the final size for
    // this image.
    PutU32At(pRecord.get(), IMAGE_SIZE_WIDTH_AT, nWidth);
    PutU32At(pRecord.get(), IMAGE_SIZE_HEIGHT_AT, nHeight);
    std::unique_ptr<CAlgorithm> pAlgorithm = row.pfnCreate();
    return ProcessGeneralAlgorithm(pAlgorithm.get(), pResult, pRecord.get(), row.nRecordSize);
}

bool CAutomationScheme::ProcessCurve(const SCHEME_STEP_ROW& row, const AUTO_STEP& step, CHalvicImage16* pResult)
{
    // The tables belong to this call and must outlive the algorithm's run, as the record below is
    // filled together with them.
    std::unique_ptr<uint16_t[]> pTables = AllocateCurveTables(3);
    CCurve::_PARAM_ param;
    if (!pTables || !ReadCurveStepRecord(step.GetParam(), step.nLength, pTables.get(), param))
        return false;
    std::unique_ptr<CAlgorithm> pAlgorithm = row.pfnCreate();
    return ProcessGeneralAlgorithm(pAlgorithm.get(), pResult, &param, sizeof(param));
}

bool CAutomationScheme::ProcessHSBCurve(const SCHEME_STEP_ROW& row, const AUTO_STEP& step, CHalvicImage16* pResult)
{
    std::unique_ptr<uint16_t[]> pTables = AllocateCurveTables(3);
    if (!pTables || !ReadHSBCurveStepRecord(step.GetParam(), step.nLength, pTables.get()))
        return false;
    std::unique_ptr<CAlgorithm> pAlgorithm = row.pfnCreate();
    // Here the parameter is the table block itself: three tables of CURVE_ENTRIES values, one
    // after another.
    return ProcessGeneralAlgorithm(pAlgorithm.get(), pResult, pTables.get(), 3 * CURVE_ENTRIES * sizeof(uint16_t));
}

bool CAutomationScheme::ProcessSharpen(const SCHEME_STEP_ROW& row, const AUTO_STEP& step, CHalvicImage16* pResult)
{
    const uint8_t* pStored = step.GetParam();
    std::shared_ptr<void> pRecord = row.pfnMakeRecord(pStored, step.nLength);
    std::unique_ptr<uint16_t[]> pTable = AllocateCurveTables(1);
    if (!pRecord || !pTable)
        return false;
    // The curve block lies right behind the stored record, whatever size it says (the rule checked it fits).
    DecompressCurve(pTable.get(), pStored + ParamRecordSize(pStored));
    // Overwrites the stored pointer with the table just decoded; the table is freed only after the
    // algorithm has returned.
    PutPointerAt(pRecord.get(), SHARPEN_CURVE_AT, pTable.get());
    std::unique_ptr<CAlgorithm> pAlgorithm = row.pfnCreate();
    return ProcessGeneralAlgorithm(pAlgorithm.get(), pResult, pRecord.get(), row.nRecordSize);
}

// Walks from this runner outwards through m_pOuter. Comparing canonical paths finds a scheme that
// names itself, directly or through others, even by way of a link.
bool CAutomationScheme::IsOnStack(const std::string& szCanonical) const
{
    for (const CAutomationScheme* pScheme = this; pScheme != nullptr; pScheme = pScheme->m_pOuter)
        if (Canonical(SchemeFilePath(pScheme->m_pSteps)) == szCanonical)
            return true;
    return false;
}

bool CAutomationScheme::ProcessNestedScheme(const AUTO_STEP& step, CHalvicImage16* pResult)
{
    // The outermost run has depth 0, so runs at depths 0 to 3 may open a scheme and one at depth 4
    // may not: at most five schemes run inside one another.
    if (m_nDepth >= SCHEME_MAX_NESTING)
        return false;
    // The rule checked that a null character ends the path inside the stored bytes.
    const uint8_t* pStored = step.GetParam();
    std::wstring szNamed;
    // Takes whole 4-byte characters only and stops at the null, so bytes stored behind the path
    // are ignored.
    for (size_t i = 0; i + 4 <= step.nLength; i += 4)
    {
        uint32_t nChar;
        std::memcpy(&nChar, pStored + i, sizeof(nChar));
        if (nChar == 0)
            break;
        szNamed.push_back(wchar_t(nChar));
    }
    const std::string szFile = ResolveNestedScheme(szNamed, SchemeFilePath(m_pSteps));
    if (szFile.empty() || IsOnStack(szFile))
        return false;
    std::wstring szWide;
    CAutoSchemeSteps nested;
    // Loading by the canonical path also makes it the path of the nested scheme, against which its
    // own nested steps are then resolved.
    if (!MultiByteToWide(szFile.c_str(), szWide) || !nested.Load(szWide.c_str()))
        return false;
    CAutomationScheme inner;
    // The inner result is taken whole; the outer run mixes in its own source once, at its end.
    inner.m_nBlendPercent = 100;
    inner.m_bSkipImageSize = 0;
    inner.m_pTable = m_pTable;
    // The link and the depth must be set before the run, as IsOnStack and the nesting limit of the
    // inner runner rest on them.
    inner.m_pOuter = this;
    inner.m_nDepth = m_nDepth + 1;
    // The length only has to differ from 0, so that the scheme's address is passed on and not the
    // empty record. An aborted inner run can return true; the outer loop asks about the abort
    // itself and drops the result.
    const bool bOk = ProcessGeneralAlgorithm(&inner, pResult, &nested, sizeof(CAutoSchemeSteps*));
    nested.Free();
    return bOk;
}
