// Print preparation: the tasks grouped into jobs by source, each job's copies loaded, analysed, oriented, fitted
// and scaled on a lane of the ordered pipeline, and their raw dumps written in task order.
#include "Src/Algorithm/Print/PrintPrepare.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Framework/OrderedPipeline.h"
#include "Src/Algorithm/Resize/ImageSize.h"

namespace
{
// The final scaling's spread and sharpening (CImageSize::_PARAM_ m_nQuality and m_nSharpen).
constexpr int SCALE_QUALITY = 90;
constexpr int SCALE_SHARPEN = 100;
// Progress rises as the copies are written, in task order. The steps of one copy, which run beside other copies,
// report none: their parent range is empty.
constexpr int PROGRESS_DONE = 100;
constexpr int NO_PROGRESS = 0;

bool IsEmpty(const CHalvicImage16* pImage)
{
    return pImage == nullptr || pImage->m_pBits == nullptr;
}

// The start of the window of nWindow entries with the largest sum, over starts 0 .. size - nWindow - 1 (the last
// start is not tried); the first of equal sums, 0 when no sum exceeds 0.
int BusiestWindow(const std::vector<uint8_t>& rgProfile, int nWindow)
{
    const int nStarts = static_cast<int>(rgProfile.size()) - nWindow;
    uint64_t nSum = 0;
    for (int i = 0; i < nWindow; ++i)
        nSum += rgProfile[i];
    uint64_t nBest = 0;
    int nBestStart = 0;
    for (int x = 0; x < nStarts; ++x)
    {
        if (x > 0)
            nSum = nSum - rgProfile[x - 1] + rgProfile[x + nWindow - 1];
        if (nSum > nBest)
        {
            nBest = nSum;
            nBestStart = x;
        }
    }
    return nBestStart;
}
} // namespace

CPrintPrepare::CPrintPrepare() = default;

CPrintPrepare::~CPrintPrepare() = default;

bool CPrintPrepare::DoAlgorithm()
{
    // Jobs: runs of consecutive tasks of one source, each with the photo it holds and the copies it prepared.
    struct JOB
    {
        size_t nFirst = 0;
        size_t nEnd = 0;
        std::unique_ptr<HELD_PHOTO> pHeld;
        std::vector<std::unique_ptr<CHalvicImage8>> rgCopies; // the copies prepared, from nFirst on, until a failure
    };
    std::vector<JOB> rgJobs;
    for (size_t i = 0; i < m_rgTasks.size(); ++i)
    {
        const PRINT_TASK& task = m_rgTasks[i];
        if (!rgJobs.empty())
        {
            const PRINT_TASK& prev = m_rgTasks[rgJobs.back().nEnd - 1];
            const bool bSameSource = task.nSourceID == prev.nSourceID &&
                                     (task.pszSource == prev.pszSource ||
                                      (task.pszSource != nullptr && prev.pszSource != nullptr &&
                                       std::wcscmp(task.pszSource, prev.pszSource) == 0));
            if (bSameSource)
            {
                rgJobs.back().nEnd = i + 1;
                continue;
            }
        }
        rgJobs.push_back(JOB{i, i + 1, nullptr, {}});
    }
    if (rgJobs.empty())
        return true;
    // The first job may find its photo still held from the last run.
    rgJobs.front().pHeld = m_pHeld ? std::move(m_pHeld) : std::make_unique<HELD_PHOTO>();
    for (size_t j = 1; j < rgJobs.size(); ++j)
        rgJobs[j].pHeld = std::make_unique<HELD_PHOTO>();

    const size_t nLastJob = rgJobs.size() - 1;
    const auto fnPrepare = [&](int nJob) {
        JOB& job = rgJobs[size_t(nJob)];
        for (size_t i = job.nFirst; i < job.nEnd && !CAlgorithmThread::WasJobAbortAskedHere(); ++i)
        {
            auto pCopy = std::make_unique<CHalvicImage8>();
            if (!PrepareCopy(m_rgTasks[i], job.pHeld.get(), pCopy.get()))
                break;
            job.rgCopies.push_back(std::move(pCopy));
        }
        // Only the last job's photo is kept for the next run; the others go as soon as their copies are made.
        if (size_t(nJob) != nLastJob)
            job.pHeld.reset();
    };
    const int nTasks = static_cast<int>(m_rgTasks.size());
    bool bFailed = false;
    const auto fnHandOver = [&](int nJob) {
        JOB& job = rgJobs[size_t(nJob)];
        for (size_t i = job.nFirst; i < job.nEnd; ++i)
        {
            const size_t nCopy = i - job.nFirst;
            // The path as PrepareCopy checked it: cut at the record's last character.
            const wchar_t* pszOutput = m_rgTasks[i].szOutput;
            const std::wstring szOutput(pszOutput, wcsnlen(pszOutput, OUTPUT_PATH_LEN - 1));
            if (nCopy >= job.rgCopies.size() || !job.rgCopies[nCopy]->SaveAsData(szOutput.c_str()))
            {
                m_nErrorID = static_cast<int32_t>(i);
                bFailed = true;
                return false;
            }
            job.rgCopies[nCopy].reset();
            SetProgress(static_cast<int>((i + 1) * PROGRESS_DONE / size_t(nTasks)));
        }
        return true;
    };
    RunOrderedPipeline(static_cast<int>(rgJobs.size()), PipelineAhead(StripThreads()), fnPrepare, fnHandOver);
    m_pHeld = std::move(rgJobs.back().pHeld);
    // An abort ends the run without error, whatever the jobs it cut short left.
    return !bFailed || CAlgorithmThread::WasJobAbortAskedHere();
}

const wchar_t* CPrintPrepare::FindFileInCache(const wchar_t* pszPath, int nWidth, int nHeight) const
{
    if (pszPath == nullptr)
        return nullptr;
    for (const PRINT_TASK& task : m_rgTasks)
    {
        const bool bSameSource =
            task.pszSource == pszPath || (task.pszSource != nullptr && wcscasecmp(task.pszSource, pszPath) == 0);
        const bool bSameSize = (task.nWidth == nWidth && task.nHeight == nHeight) ||
                               (task.nWidth == nHeight && task.nHeight == nWidth);
        if (bSameSource && bSameSize)
            return task.szOutput;
    }
    return nullptr;
}

bool CPrintPrepare::LoadPhoto(const wchar_t* pszPath, CHalvicImage8* pImage)
{
    return pImage->LoadFile(pszPath);
}

bool CPrintPrepare::HoldSource(const PRINT_TASK& task, HELD_PHOTO* pHeld)
{
    // The id alone names the photo within one job; the path as well keeps a later job whose list changed from
    // printing the previous photo under a reused id.
    if (task.nSourceID == pHeld->nSourceID && pHeld->szPath == task.pszSource && !IsEmpty(&pHeld->imgSource))
        return true;
    // Nothing is held until the new photo is loaded: a failed load must not leave the old one under the new id.
    pHeld->nSourceID = -1;
    pHeld->szPath.clear();
    pHeld->ContentScale.Free();
    pHeld->edge = EDGE_PROFILE();
    pHeld->imgSource.Free();
    CHalvicImage8 photo;
    if (!LoadPhoto(task.pszSource, &photo) || !pHeld->imgSource.From8Bit(&photo, COLOR_SPACE_SRGB))
    {
        pHeld->imgSource.Free();
        return false;
    }
    pHeld->nSourceID = task.nSourceID;
    pHeld->szPath = task.pszSource;
    return true;
}

bool CPrintPrepare::AnalyseSource(HELD_PHOTO* pHeld, int nFitMode)
{
    const uint32_t W = pHeld->imgSource.m_nWidth, H = pHeld->imgSource.m_nHeight;
    if (nFitMode == FIT_SMART_CROP && (pHeld->edge.rgRow.size() != H || pHeld->edge.rgCol.size() != W))
        return PrepareEdge(&pHeld->imgSource, &pHeld->edge);
    CContentAwareScale& scale = pHeld->ContentScale;
    if (nFitMode == FIT_CONTENT_AWARE && (scale.m_nAnalysedWidth != W || scale.m_nAnalysedHeight != H))
    {
        CContentAwareScale::_PARAM_ param;
        param.nx = 0;
        param.ny = 0;
        param.bAnalyse = 1;
        CHalvicImage16 unused;
        scale.m_pSrcImage = &pHeld->imgSource;
        scale.m_pDstImage = &unused;
        scale.m_pParam = &param;
        scale.SetProgressInfo(this, NO_PROGRESS, NO_PROGRESS);
        const bool bOk = scale.DoAlgorithm();
        scale.m_pDstImage = nullptr;
        scale.m_pParam = nullptr;
        return bOk;
    }
    return true;
}

bool CPrintPrepare::FitSource(HELD_PHOTO* pHeld, int nFitMode, int nWidth, int nHeight, CHalvicImage16* pFitted)
{
    const CHalvicImage16& source = pHeld->imgSource;
    const int64_t W = source.m_nWidth, H = source.m_nHeight, w = nWidth, h = nHeight;
    const bool bWider = H * w < W * h;
    switch (nFitMode)
    {
    case FIT_CROP:
    {
        CRectI rc(0, 0, static_cast<int>(W), static_cast<int>(H));
        if (bWider)
        {
            const int nCut = static_cast<int>(W - H * w / h);
            DeflateRect(&rc, nCut / 2, 0, nCut / 2, 0);
        }
        else
        {
            const int nCut = static_cast<int>(H - W * h / w);
            DeflateRect(&rc, 0, nCut / 2, 0, nCut / 2);
        }
        return Crop(&source, pFitted, rc);
    }
    case FIT_KEEP_WHOLE:
    {
        CRectI rc(0, 0, static_cast<int>(W), static_cast<int>(H));
        if (bWider)
        {
            const int nAdd = static_cast<int>(W * h / w - H);
            DeflateRect(&rc, 0, -(nAdd / 2), 0, -(nAdd / 2));
        }
        else
        {
            const int nAdd = static_cast<int>(H * w / h - W);
            DeflateRect(&rc, -(nAdd / 2), 0, -(nAdd / 2), 0);
        }
        return ExpandImage(&source, pFitted, rc);
    }
    case FIT_SMART_CROP:
    case FIT_CONTENT_AWARE:
    {
        const int nCropWidth = static_cast<int>(bWider ? H * w / h : W);
        const int nCropHeight = static_cast<int>(bWider ? H : W * h / w);
        if (nFitMode == FIT_SMART_CROP)
            return SmartCrop(&source, pHeld->edge, pFitted, nCropWidth, nCropHeight);
        CContentAwareScale& scale = pHeld->ContentScale;
        CContentAwareScale::_PARAM_ param;
        param.nx = nCropWidth;
        param.ny = nCropHeight;
        param.bAnalyse = 0;
        scale.m_pSrcImage = &pHeld->imgSource;
        scale.m_pDstImage = pFitted;
        scale.m_pParam = &param;
        scale.SetProgressInfo(this, NO_PROGRESS, NO_PROGRESS);
        const bool bOk = scale.DoAlgorithm();
        scale.m_pDstImage = nullptr;
        scale.m_pParam = nullptr;
        return bOk;
    }
    default:
        return false;
    }
}

bool CPrintPrepare::PrepareCopy(const PRINT_TASK& taskIn, HELD_PHOTO* pHeld, CHalvicImage8* pOutput)
{
    PRINT_TASK task = taskIn;
    task.szOutput[OUTPUT_PATH_LEN - 1] = L'\0';
    if (task.pszSource == nullptr || task.szOutput[0] == L'\0' || task.nWidth < 1 || task.nHeight < 1 ||
        task.nFitMode < FIT_CROP || task.nFitMode > FIT_CONTENT_AWARE)
        return false;
    if (!HoldSource(task, pHeld) || !AnalyseSource(pHeld, task.nFitMode))
        return false;

    // The photo is never turned: a cell that holds it crosswise is.
    int w = task.nWidth, h = task.nHeight;
    const uint32_t W = pHeld->imgSource.m_nWidth, H = pHeld->imgSource.m_nHeight;
    if ((h < w && W < H) || (w < h && H < W))
        std::swap(w, h);

    CHalvicImage16 fitted;
    if (!FitSource(pHeld, task.nFitMode, w, h, &fitted))
        return false;
    CImageSize resize;
    resize.m_Param.m_nQuality = SCALE_QUALITY;
    resize.m_Param.m_nSharpen = SCALE_SHARPEN;
    resize.SetProgressInfo(this, NO_PROGRESS, NO_PROGRESS);
    CHalvicImage16 scaled;
    if (!resize.AdvancedResize(&fitted, &scaled, w, h) || !scaled.To8Bit(pOutput, COLOR_SPACE_SRGB))
        return false;
    // A picture whose scaling an abort may have cut short is not kept.
    return !CAlgorithmThread::WasJobAbortAskedHere();
}

bool CPrintPrepare::Crop(const CHalvicImage16* pSrc, CHalvicImage16* pDst, const CRectI& rc)
{
    if (IsEmpty(pSrc) || pDst == nullptr || pDst == pSrc || rc.width <= 0 || rc.height <= 0 || rc.x < 0 ||
        rc.y < 0 || rc.Right() > static_cast<int>(pSrc->m_nWidth) || rc.Bottom() > static_cast<int>(pSrc->m_nHeight))
        return false;
    if (!pDst->Create(static_cast<uint32_t>(rc.width), static_cast<uint32_t>(rc.height)))
        return false;
    for (int y = 0; y < rc.height; ++y)
        std::copy_n(pSrc->GetBuffer(rc.x, rc.y + y), rc.width, pDst->GetBuffer(0, y));
    return true;
}

bool CPrintPrepare::ExpandImage(const CHalvicImage16* pSrc, CHalvicImage16* pDst, const CRectI& rc)
{
    if (IsEmpty(pSrc) || pDst == nullptr || pDst == pSrc || rc.width <= 0 || rc.height <= 0)
        return false;
    if (!pDst->Create(static_cast<uint32_t>(rc.width), static_cast<uint32_t>(rc.height)))
        return false;
    std::fill_n(pDst->m_pBits, pDst->m_nTotalPixel, CPixel16(65535, 65535, 65535, 65535));
    // The destination columns whose source column lies inside the source.
    const int nSrcW = static_cast<int>(pSrc->m_nWidth), nSrcH = static_cast<int>(pSrc->m_nHeight);
    const int nFromX = std::max(0, -rc.x), nToX = std::min(rc.width, nSrcW - rc.x);
    if (nFromX >= nToX)
        return true;
    for (int y = 0; y < rc.height; ++y)
    {
        const int nSrcY = y + rc.y;
        if (nSrcY < 0 || nSrcY >= nSrcH)
            continue;
        std::copy_n(pSrc->GetBuffer(nFromX + rc.x, nSrcY), nToX - nFromX, pDst->GetBuffer(nFromX, y));
    }
    return true;
}

bool CPrintPrepare::PrepareEdge(const CHalvicImage16* pImage, EDGE_PROFILE* pEdge)
{
    pEdge->rgRow.clear();
    pEdge->rgCol.clear();
    CChannel8 gray;
    if (IsEmpty(pImage) || !pImage->BuildGrayChannel(&gray))
        return false;
    const int W = static_cast<int>(pImage->m_nWidth), H = static_cast<int>(pImage->m_nHeight);
    std::vector<uint64_t> rgRowSum(static_cast<size_t>(H), 0), rgColSum(static_cast<size_t>(W), 0);
    for (int y = 1; y < H - 1; ++y)
    {
        const uint8_t* pAbove = gray.GetBuffer(0, y - 1);
        const uint8_t* pRow = gray.GetBuffer(0, y);
        const uint8_t* pBelow = gray.GetBuffer(0, y + 1);
        uint64_t nRowSum = 0;
        for (int x = 1; x < W - 1; ++x)
        {
            const int nVertical = std::abs((pAbove[x - 1] + pAbove[x] + pAbove[x + 1]) -
                                           (pBelow[x - 1] + pBelow[x] + pBelow[x + 1]));
            const int nHorizontal = std::abs((pAbove[x - 1] + pRow[x - 1] + pBelow[x - 1]) -
                                             (pAbove[x + 1] + pRow[x + 1] + pBelow[x + 1]));
            const int nEdge = std::min(255, std::max(nVertical, nHorizontal));
            nRowSum += static_cast<uint64_t>(nEdge);
            rgColSum[static_cast<size_t>(x)] += static_cast<uint64_t>(nEdge);
        }
        rgRowSum[static_cast<size_t>(y)] = nRowSum;
    }
    pEdge->rgRow.resize(static_cast<size_t>(H));
    pEdge->rgCol.resize(static_cast<size_t>(W));
    for (int y = 0; y < H; ++y)
        pEdge->rgRow[static_cast<size_t>(y)] = static_cast<uint8_t>(rgRowSum[static_cast<size_t>(y)] / uint64_t(W));
    for (int x = 0; x < W; ++x)
        pEdge->rgCol[static_cast<size_t>(x)] = static_cast<uint8_t>(rgColSum[static_cast<size_t>(x)] / uint64_t(H));
    return true;
}

bool CPrintPrepare::SmartCrop(const CHalvicImage16* pSrc, const EDGE_PROFILE& edge, CHalvicImage16* pDst,
                              int nCropWidth, int nCropHeight)
{
    if (IsEmpty(pSrc) || pDst == nullptr || pDst == pSrc || nCropWidth < 1 || nCropHeight < 1)
        return false;
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    if (nCropWidth == W && nCropHeight == H)
        return pDst->DuplicateFrom(pSrc);
    if (edge.rgRow.size() != static_cast<size_t>(H) || edge.rgCol.size() != static_cast<size_t>(W))
        return false;
    if (nCropWidth < W && nCropHeight == H)
        return Crop(pSrc, pDst, CRectI(BusiestWindow(edge.rgCol, nCropWidth), 0, nCropWidth, H));
    if (nCropWidth == W && nCropHeight < H)
        return Crop(pSrc, pDst, CRectI(0, BusiestWindow(edge.rgRow, nCropHeight), W, nCropHeight));
    return false;
}
