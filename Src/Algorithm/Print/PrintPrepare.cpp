// Print preparation: load, analyse, orient, fit and scale each copy, then write its raw dump.
#include "Src/Algorithm/Print/PrintPrepare.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Resize/ImageSize.h"

namespace
{
// The final scaling's spread and sharpening (CImageSize::_PARAM_ m_nQuality and m_nSharpen).
constexpr int SCALE_QUALITY = 90;
constexpr int SCALE_SHARPEN = 100;
// Within a task: loading and analysis report up to the middle, fitting and scaling the rest; a content-aware fit
// takes the first half of the rest, so that the final scaling does not report from the middle again.
constexpr int PROGRESS_HALF = 50;
constexpr int PROGRESS_FITTED = 75;
constexpr int PROGRESS_DONE = 100;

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
    const int n = static_cast<int>(m_rgTasks.size());
    bool bResult = true;
    for (int i = 0; i < n; ++i)
    {
        m_nProgStart = i * 100 / n;
        m_nProgEnd = (i * 100 + 100) / n;
        const bool bOk = PreparePhoto(i);
        // An abort ends the run here without error, whether the task it cut short gave up or stopped half done.
        if (CAlgorithmThread::WasJobAbortAskedHere())
            break;
        if (!bOk)
        {
            m_nErrorID = i;
            bResult = false;
            break;
        }
        SetProgress(PROGRESS_DONE);
    }
    m_rgDecoded.clear();
    return bResult;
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

void CPrintPrepare::DecodeAhead(int nIndex)
{
    const size_t nMost = size_t(std::max(1, StripThreads()));
    std::vector<DECODED> rgAhead;
    for (size_t i = size_t(nIndex); i < m_rgTasks.size() && rgAhead.size() < nMost; ++i)
    {
        const wchar_t* pszSource = m_rgTasks[i].pszSource;
        if (pszSource == nullptr)
            continue;
        const auto bSame = [pszSource](const DECODED& d) { return d.szPath == pszSource; };
        if (std::none_of(rgAhead.begin(), rgAhead.end(), bSame) &&
            std::none_of(m_rgDecoded.begin(), m_rgDecoded.end(), bSame) && m_szCachedPath != pszSource)
        {
            rgAhead.emplace_back();
            rgAhead.back().szPath = pszSource;
        }
    }
    // A photo whose strip did not run (a stopped job skips strips; a pool that cannot hand them out throws) is not
    // kept: its task loads it itself.
    std::vector<uint8_t> rgTried(rgAhead.size(), 0);
    try
    {
        RunStrips(int(rgAhead.size()), [&](int i) {
            DECODED& d = rgAhead[size_t(i)];
            rgTried[size_t(i)] = 1;
            auto pPhoto = std::make_unique<CHalvicImage8>();
            if (LoadPhoto(d.szPath.c_str(), pPhoto.get()))
                d.pPhoto = std::move(pPhoto);
            return true;
        });
    }
    catch (...)
    {
    }
    for (size_t i = 0; i < rgAhead.size(); ++i)
        if (rgTried[i])
            m_rgDecoded.push_back(std::move(rgAhead[i]));
}

std::unique_ptr<CHalvicImage8> CPrintPrepare::TakeDecoded(const wchar_t* pszPath, bool* pbFound)
{
    const auto it = std::find_if(m_rgDecoded.begin(), m_rgDecoded.end(),
                                 [pszPath](const DECODED& d) { return d.szPath == pszPath; });
    *pbFound = it != m_rgDecoded.end();
    if (!*pbFound)
        return nullptr;
    std::unique_ptr<CHalvicImage8> pPhoto = std::move(it->pPhoto);
    m_rgDecoded.erase(it);
    return pPhoto;
}

bool CPrintPrepare::HoldSource(const PRINT_TASK& task, int nIndex)
{
    // The id alone names the photo within one job; the path as well keeps a later job whose list changed from
    // printing the previous photo under a reused id.
    if (task.nSourceID == m_nCachedSource && m_szCachedPath == task.pszSource && !IsEmpty(&m_imgSource))
        return true;
    // Nothing is held until the new photo is loaded: a failed load must not leave the old one under the new id.
    m_nCachedSource = -1;
    m_szCachedPath.clear();
    m_ContentScale.Free();
    m_RowEdge.clear();
    m_ColEdge.clear();
    bool bFound = false;
    std::unique_ptr<CHalvicImage8> pPhoto = TakeDecoded(task.pszSource, &bFound);
    if (!bFound)
    {
        DecodeAhead(nIndex);
        pPhoto = TakeDecoded(task.pszSource, &bFound);
    }
    if (!bFound)
    {
        pPhoto = std::make_unique<CHalvicImage8>();
        if (!LoadPhoto(task.pszSource, pPhoto.get()))
            pPhoto.reset();
    }
    if (!pPhoto || !m_imgSource.From8Bit(pPhoto.get(), COLOR_SPACE_SRGB))
    {
        m_imgSource.Free();
        return false;
    }
    m_nCachedSource = task.nSourceID;
    m_szCachedPath = task.pszSource;
    return true;
}

bool CPrintPrepare::AnalyseSource(int nFitMode)
{
    const uint32_t W = m_imgSource.m_nWidth, H = m_imgSource.m_nHeight;
    if (nFitMode == FIT_SMART_CROP && (m_RowEdge.size() != H || m_ColEdge.size() != W))
        return PrepareEdge(&m_imgSource);
    if (nFitMode == FIT_CONTENT_AWARE &&
        (m_ContentScale.m_nAnalysedWidth != W || m_ContentScale.m_nAnalysedHeight != H))
    {
        CContentAwareScale::_PARAM_ param;
        param.nx = 0;
        param.ny = 0;
        param.bAnalyse = 1;
        CHalvicImage16 unused;
        m_ContentScale.m_pSrcImage = &m_imgSource;
        m_ContentScale.m_pDstImage = &unused;
        m_ContentScale.m_pParam = &param;
        m_ContentScale.SetProgressInfo(this, 0, PROGRESS_HALF);
        const bool bOk = m_ContentScale.DoAlgorithm();
        m_ContentScale.m_pDstImage = nullptr;
        m_ContentScale.m_pParam = nullptr;
        return bOk;
    }
    return true;
}

bool CPrintPrepare::FitSource(int nFitMode, int nWidth, int nHeight, CHalvicImage16* pFitted)
{
    const int64_t W = m_imgSource.m_nWidth, H = m_imgSource.m_nHeight, w = nWidth, h = nHeight;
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
        return Crop(&m_imgSource, pFitted, rc);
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
        return ExpandImage(&m_imgSource, pFitted, rc);
    }
    case FIT_SMART_CROP:
    case FIT_CONTENT_AWARE:
    {
        const int nCropWidth = static_cast<int>(bWider ? H * w / h : W);
        const int nCropHeight = static_cast<int>(bWider ? H : W * h / w);
        if (nFitMode == FIT_SMART_CROP)
            return SmartCrop(&m_imgSource, pFitted, nCropWidth, nCropHeight);
        CContentAwareScale::_PARAM_ param;
        param.nx = nCropWidth;
        param.ny = nCropHeight;
        param.bAnalyse = 0;
        m_ContentScale.m_pSrcImage = &m_imgSource;
        m_ContentScale.m_pDstImage = pFitted;
        m_ContentScale.m_pParam = &param;
        m_ContentScale.SetProgressInfo(this, PROGRESS_HALF, PROGRESS_FITTED);
        const bool bOk = m_ContentScale.DoAlgorithm();
        m_ContentScale.m_pDstImage = nullptr;
        m_ContentScale.m_pParam = nullptr;
        return bOk;
    }
    default:
        return false;
    }
}

bool CPrintPrepare::PreparePhoto(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_rgTasks.size()))
        return false;
    PRINT_TASK task = m_rgTasks[static_cast<size_t>(nIndex)];
    task.szOutput[OUTPUT_PATH_LEN - 1] = L'\0';
    if (task.pszSource == nullptr || task.szOutput[0] == L'\0' || task.nWidth < 1 || task.nHeight < 1 ||
        task.nFitMode < FIT_CROP || task.nFitMode > FIT_CONTENT_AWARE)
        return false;
    if (!HoldSource(task, nIndex) || !AnalyseSource(task.nFitMode))
        return false;
    SetProgress(PROGRESS_HALF);

    // The photo is never turned: a cell that holds it crosswise is.
    int w = task.nWidth, h = task.nHeight;
    const uint32_t W = m_imgSource.m_nWidth, H = m_imgSource.m_nHeight;
    if ((h < w && W < H) || (w < h && H < W))
        std::swap(w, h);

    CHalvicImage16 fitted;
    if (!FitSource(task.nFitMode, w, h, &fitted))
        return false;
    CImageSize resize;
    resize.m_Param.m_nQuality = SCALE_QUALITY;
    resize.m_Param.m_nSharpen = SCALE_SHARPEN;
    resize.SetProgressInfo(this, task.nFitMode == FIT_CONTENT_AWARE ? PROGRESS_FITTED : PROGRESS_HALF, PROGRESS_DONE);
    resize.m_nSubProgStart = 0;
    resize.m_nSubProgEnd = PROGRESS_DONE;
    CHalvicImage16 scaled;
    CHalvicImage8 output;
    if (!resize.AdvancedResize(&fitted, &scaled, w, h) || !scaled.To8Bit(&output, COLOR_SPACE_SRGB))
        return false;
    // A picture whose scaling an abort may have cut short is not written.
    if (CAlgorithmThread::WasJobAbortAskedHere())
        return false;
    return output.SaveAsData(task.szOutput);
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

bool CPrintPrepare::PrepareEdge(const CHalvicImage16* pImage)
{
    m_RowEdge.clear();
    m_ColEdge.clear();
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
    m_RowEdge.resize(static_cast<size_t>(H));
    m_ColEdge.resize(static_cast<size_t>(W));
    for (int y = 0; y < H; ++y)
        m_RowEdge[static_cast<size_t>(y)] = static_cast<uint8_t>(rgRowSum[static_cast<size_t>(y)] / uint64_t(W));
    for (int x = 0; x < W; ++x)
        m_ColEdge[static_cast<size_t>(x)] = static_cast<uint8_t>(rgColSum[static_cast<size_t>(x)] / uint64_t(H));
    return true;
}

bool CPrintPrepare::SmartCrop(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nCropWidth, int nCropHeight)
{
    if (IsEmpty(pSrc) || pDst == nullptr || pDst == pSrc || nCropWidth < 1 || nCropHeight < 1)
        return false;
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    if (nCropWidth == W && nCropHeight == H)
        return pDst->DuplicateFrom(pSrc);
    if (m_RowEdge.size() != static_cast<size_t>(H) || m_ColEdge.size() != static_cast<size_t>(W))
        return false;
    if (nCropWidth < W && nCropHeight == H)
        return Crop(pSrc, pDst, CRectI(BusiestWindow(m_ColEdge, nCropWidth), 0, nCropWidth, H));
    if (nCropWidth == W && nCropHeight < H)
        return Crop(pSrc, pDst, CRectI(0, BusiestWindow(m_RowEdge, nCropHeight), W, nCropHeight));
    return false;
}
