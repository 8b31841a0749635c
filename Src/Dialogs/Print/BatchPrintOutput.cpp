// Batch print output: preparation tasks from the copy rows, the end of the preparation, and the print job's pages.
#include "Src/Dialogs/Print/BatchPrintOutput.h"

#include <cstdint>
#include <cwchar>

#include "Lib/ImageCore/RectEdges.h"

#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/PrintManage/PrintPage.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"

namespace
{
// Paper dots to the page's device pixels: the product first, the quotient truncated.
int DotsToDevice(int nDots, int nDevice, int nPaperDots)
{
    return int(uint64_t(uint32_t(nDevice)) * uint32_t(nDots) / uint32_t(nPaperDots));
}
} // namespace

CBatchPrintOutput::CBatchPrintOutput(const PHOTO_LIST& rgPhotos, const CSheetPacker& packer,
                                     IBatchPrintOutputHost* pHost, CPrintBackend* pBackend)
    : m_PrintManage(this, pBackend), m_rgPhotos(rgPhotos), m_Packer(packer), m_pHost(pHost)
{
}

int CBatchPrintOutput::PrintPixels(double dInches)
{
    const double d = dInches * CPrintPrepare::PRINT_DPI;
    return d > 0 && d < 2147483647.0 ? int(d) : 0;
}

void CBatchPrintOutput::BuildTasks(const std::vector<COPY_ITEM>& rgRows, int nCropMode)
{
    m_Algorithm.m_rgTasks.clear();
    for (size_t i = 0; i < rgRows.size(); ++i)
    {
        const COPY_ITEM& row = rgRows[i];
        if (row.bPhotoRow || row.nPhotoIndex < 0 || size_t(row.nPhotoIndex) >= m_rgPhotos.size())
            continue;
        CPrintPrepare::PRINT_TASK task{};
        task.pszSource = m_rgPhotos[size_t(row.nPhotoIndex)]->szPath;
        wchar_t szPrefix[TEMP_PREFIX_LEN];
        std::swprintf(szPrefix, TEMP_PREFIX_LEN, TEMP_PREFIX, int(i));
        // A name that cannot be had leaves the output empty: that task then fails and names its photo.
        if (!GetTempFileName(task.szOutput, CPrintPrepare::OUTPUT_PATH_LEN, szPrefix))
            task.szOutput[0] = L'\0';
        task.nWidth = PrintPixels(row.dWidth);
        task.nHeight = PrintPixels(row.dHeight);
        task.nFitMode = nCropMode;
        task.nSourceID = row.nPhotoIndex;
        m_Algorithm.m_rgTasks.push_back(task);
    }
}

bool CBatchPrintOutput::StartPreparation(IAlgorithmWorker& worker, CMessageSprite* pReceiver)
{
    worker.SetCallSprite(pReceiver);
    if (worker.DoAlgorithm(&m_Algorithm, nullptr, nullptr, nullptr, 0) != 0)
    {
        m_nBusy = BUSY_IDLE;
        return false;
    }
    m_nBusy = BUSY_PREPARING;
    return true;
}

bool CBatchPrintOutput::OnStepEnd(IAlgorithmWorker& worker, bool bOk)
{
    if (!bOk)
    {
        m_nBusy = BUSY_IDLE;
        const int nTask = m_Algorithm.m_nErrorID;
        const bool bNamed = nTask >= 0 && size_t(nTask) < m_Algorithm.m_rgTasks.size();
        const int nPhoto = bNamed ? m_Algorithm.m_rgTasks[size_t(nTask)].nSourceID : -1;
        if (m_pHost == nullptr)
            return false;
        // No task to name (the run failed before one, or the index is stale): the plain message.
        if (nPhoto < 0 || size_t(nPhoto) >= m_rgPhotos.size())
            m_pHost->ShowPrintError(KEY_UNEXPECTED, nullptr);
        else
            m_pHost->ShowPrintError(KEY_PREPARE_FAILED, m_rgPhotos[size_t(nPhoto)]->szName);
        return false;
    }
    m_nBusy = BUSY_PRINTING;
    worker.SetCallSprite(nullptr);
    m_PrintManage.OnPrint();
    // The job is over: its last bitmap is not needed any more, and a later job's files may reuse the name.
    m_szHeldFile.clear();
    m_imgHeld.Free();
    m_imgHeldTurned.Free();
    return true;
}

bool CBatchPrintOutput::HasPage(int nPage)
{
    return nPage >= 1 && nPage <= m_Packer.GetPageCount();
}

bool CBatchPrintOutput::OnPrintPage(int nPageNum, CPrintPage* pPage)
{
    m_nPrintingPage = nPageNum;
    if (m_pHost != nullptr)
        m_pHost->OnPrintingPage(nPageNum);
    for (const ONE_COPY* pCopy : m_Packer.m_rgPlaced)
    {
        if (pCopy == nullptr || pCopy->nPage != nPageNum || PrintCopy(pCopy, pPage))
            continue;
        if (m_pHost != nullptr)
            m_pHost->ShowPrintError(KEY_UNEXPECTED, nullptr);
        return false;
    }
    return true;
}

bool CBatchPrintOutput::PrintCopy(const ONE_COPY* pCopy, CPrintPage* pPage)
{
    if (pCopy == nullptr || pCopy->pPhoto == nullptr)
        return false;
    const wchar_t* pszFile = m_Algorithm.FindFileInCache(pCopy->pPhoto->szPath, PrintPixels(pCopy->dWidth),
                                                         PrintPixels(pCopy->dHeight));
    if (pszFile == nullptr || !HoldPrepared(pszFile))
        return false;
    // The copy's place in its cell, in dots: centred at its size, or shrunk into a cell it overhangs a little.
    CRectI rtTarget;
    if (!CSheetPacker::FitCopyToCell(pCopy->dWidth, pCopy->dHeight, pCopy->rtCell, &rtTarget, nullptr))
        return false;
    // Dots of the packing's paper to device pixels of the page setup's paper.
    const int nPW = m_Packer.m_nPW, nPH = m_Packer.m_nPH;
    if (nPW <= 0 || nPH <= 0)
        return false;
    const int nPhyX = m_PrintManage.m_nPhyX, nPhyY = m_PrintManage.m_nPhyY;
    const CRectI rtDevice =
        RectFromEdges(DotsToDevice(rtTarget.Left(), nPhyX, nPW), DotsToDevice(rtTarget.Top(), nPhyY, nPH),
                      DotsToDevice(rtTarget.Right(), nPhyX, nPW), DotsToDevice(rtTarget.Bottom(), nPhyY, nPH));
    // A square bitmap is never turned.
    const bool bWide = m_imgHeld.m_nWidth > m_imgHeld.m_nHeight, bTall = m_imgHeld.m_nHeight > m_imgHeld.m_nWidth;
    const bool bTargetWide = rtDevice.width > rtDevice.height, bTargetTall = rtDevice.height > rtDevice.width;
    if ((bWide && bTargetTall) || (bTall && bTargetWide))
    {
        if (m_imgHeldTurned.m_pBits == nullptr && !TurnAnticlockwise(m_imgHeld, &m_imgHeldTurned))
            return false;
        m_PrintManage.PrintPhotoByBitmap(&m_imgHeldTurned, rtDevice, pPage);
        return true;
    }
    m_PrintManage.PrintPhotoByBitmap(&m_imgHeld, rtDevice, pPage);
    return true;
}

bool CBatchPrintOutput::HoldPrepared(const wchar_t* pszFile)
{
    if (m_szHeldFile == pszFile)
        return true;
    // Nothing is held while the file is read: a failed read must not leave another file's bitmap under its name.
    m_szHeldFile.clear();
    m_imgHeldTurned.Free();
    if (!m_imgHeld.LoadFromData(pszFile))
        return false;
    m_szHeldFile = pszFile;
    return true;
}

bool CBatchPrintOutput::TurnAnticlockwise(const CHalvicImage8& src, CHalvicImage8* pDst)
{
    const int W = int(src.m_nWidth), H = int(src.m_nHeight);
    if (!pDst->Create(uint32_t(H), uint32_t(W)))
        return false;
    for (int i = 0; i < W; ++i)
    {
        CPixel8* pRow = pDst->GetBuffer(0, i);
        for (int j = 0; j < H; ++j)
            pRow[j] = src.GetPixel(W - 1 - i, j);
    }
    return true;
}

int CBatchPrintOutput::FirstVisiblePage(int nPrintingPage, int nPagesPerRow, int nPageCount)
{
    int nFirst = nPrintingPage - 1;
    if (nPrintingPage + nPagesPerRow - 1 >= nPageCount)
        nFirst = nPageCount - nPagesPerRow;
    return nFirst < 0 ? 0 : nFirst;
}
