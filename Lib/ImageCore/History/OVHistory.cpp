// The undo store: record choice, writing and replaying records, and the crash-recovery index.
#include "Lib/ImageCore/History/OVHistory.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include <sys/stat.h>

#include "Lib/ImageCore/CoreLog.h"
#include "Lib/ImageCore/Document/DocDamage.h"
#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/Document/TextLayer.h"
#include "Lib/ImageCore/History/HistoryPanelSeam.h"
#include "Lib/ImageCore/History/HistoryRenderSeam.h"
#include "Lib/ImageCore/History/HistoryStatusSeam.h"

using namespace StreamIo;

namespace
{
// Above this many canvases' worth of layer and rectangle records since the last whole-document record, a layer
// request is stored as a whole document, so an undo never replays more than that.
constexpr double PROMOTE_CHANGED = 3.0;
constexpr size_t FILE_BUFFER = 1 << 20;
constexpr size_t PROPERTIES_HEAD = 4; // u16 layer count, u16 current layer

// Upper bounds of the codec's records, used to refuse a record that could pass the file limit before a byte
// of it overwrites the redo entries' data: a 16-bit image record is 4 bytes of colour a pixel plus compressed
// alpha (at most n + n/1024 + 13 bytes by zlib's bound) and a few size fields; a channel record is compressed.
uint64_t ImageRecordBound(uint64_t nPixels)
{
    return 5 * nPixels + nPixels / 1024 + 64;
}

uint64_t ChannelRecordBound(uint64_t nPixels)
{
    return nPixels + nPixels / 1024 + 64;
}

uint64_t LayerRecordBound(const COVLayer& layer)
{
    // The text block and settings of a text layer follow the image.
    const uint64_t nText = layer.IsTextLayer() ? 4 * uint64_t(TEXT_LAYER_TEXT_LEN) + TEXT_SET_SIZE : 0;
    return COVLayer::HEAD_SIZE + ImageRecordBound(uint64_t(layer.m_Bmp.m_nWidth) * layer.m_Bmp.m_nHeight) +
           ChannelRecordBound(uint64_t(layer.m_chMask.m_nWidth) * layer.m_chMask.m_nHeight) + nText;
}

uint64_t DocRecordBound(const COVDoc& doc)
{
    uint64_t n = DOC_HEAD_SIZE + DOC_PATH_BYTES;
    for (const auto& pLayer : doc.m_rgpLayers)
        if (pLayer)
            n += 4 + LayerRecordBound(*pLayer);
    return n;
}

double CanvasArea(const COVDoc& doc)
{
    return double(doc.m_sizeCavas.width) * double(doc.m_sizeCavas.height);
}

// The rectangle with its edges in order (as NormalizeRect gives it), when that lies inside a width x height image
// and is not empty. Worked in 64 bits: a rectangle from a status file may have edges that overflow an int.
bool NormalizeInside(const CRectI& rect, uint32_t nWidth, uint32_t nHeight, CRectI* pOut)
{
    const int64_t x0 = rect.x, x1 = int64_t(rect.x) + rect.width;
    const int64_t y0 = rect.y, y1 = int64_t(rect.y) + rect.height;
    const int64_t nLeft = std::min(x0, x1), nRight = std::max(x0, x1);
    const int64_t nTop = std::min(y0, y1), nBottom = std::max(y0, y1);
    if (nLeft < 0 || nTop < 0 || nRight > int64_t(nWidth) || nBottom > int64_t(nHeight) || nRight == nLeft ||
        nBottom == nTop)
        return false;
    *pOut = CRectI(int(nLeft), int(nTop), int(nRight - nLeft), int(nBottom - nTop));
    return true;
}

void PutRect(uint8_t* p, const CRectI& rc)
{
    PutU32(p, uint32_t(rc.x));
    PutU32(p + 4, uint32_t(rc.y));
    PutU32(p + 8, uint32_t(rc.width));
    PutU32(p + 12, uint32_t(rc.height));
}

CRectI GetRect(const uint8_t* p)
{
    return CRectI(int32_t(GetU32(p)), int32_t(GetU32(p + 4)), int32_t(GetU32(p + 8)), int32_t(GetU32(p + 12)));
}

bool IsKnownType(uint8_t nType)
{
    return nType == HIS_TYPE_DOCUMENT || nType == HIS_TYPE_LAYER || nType == HIS_TYPE_RECT ||
           nType == HIS_TYPE_PROPERTIES;
}

uint64_t FileSize(FILE* pFile)
{
    struct stat st;
    if (fstat(fileno(pFile), &st) != 0 || st.st_size < 0)
        return 0;
    return uint64_t(st.st_size);
}

// Closes the file; false when buffered data could not be written or the stream had failed before.
bool CloseFile(FILE* pFile)
{
    const bool bError = std::ferror(pFile) != 0;
    return std::fclose(pFile) == 0 && !bError;
}

// Takes a lock through a seam for one scope; a null seam does nothing.
class CRenderLock
{
public:
    explicit CRenderLock(IHistoryRenderSeam* pSeam) : m_pSeam(pSeam)
    {
        if (m_pSeam)
            m_pSeam->Lock(true);
    }
    ~CRenderLock()
    {
        if (m_pSeam)
            m_pSeam->Lock(false);
    }
    CRenderLock(const CRenderLock&) = delete;
    CRenderLock& operator=(const CRenderLock&) = delete;

private:
    IHistoryRenderSeam* m_pSeam;
};

class CWaitCursor
{
public:
    explicit CWaitCursor(IHistoryRenderSeam* pSeam) : m_pSeam(pSeam)
    {
        if (m_pSeam)
            m_pSeam->BeginWaitCursor();
    }
    ~CWaitCursor()
    {
        if (m_pSeam)
            m_pSeam->EndWaitCursor();
    }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    IHistoryRenderSeam* m_pSeam;
};
} // namespace

COVHistory::~COVHistory()
{
    Free();
}

bool COVHistory::Create(COVDoc* pDoc)
{
    Free();
    m_pDoc = pDoc;
    m_dChanged = 0.0;
    if (!::GetTempFileName(m_szFileName, HIS_PATH_LEN, L"his"))
        return false;
    FILE* pFile = CreateTempFileExclusive(m_szFileName);
    return pFile && CloseFile(pFile);
}

void COVHistory::Free()
{
    m_rgHeads.clear();
    m_nCurStep = -1;
    m_bUnrecorded = false;
}

bool COVHistory::Backup(int nType, int nLayerIndex, const wchar_t* pszStepName, bool bAutomation,
                        uint16_t nParamType, const void* pParam, int nParamLen)
{
    if (WriteStep(nType, nLayerIndex, pszStepName, bAutomation, nParamType, pParam, nParamLen))
    {
        m_bUnrecorded = false;
        return true;
    }
    // The caller's change stays in the document without a record.
    m_bUnrecorded = m_nCurStep >= 0;
    char szLine[160];
    std::snprintf(szLine, sizeof(szLine), "Undo step not recorded: record type %d, layer %d, %zu steps kept", nType,
                  nLayerIndex, m_rgHeads.size());
    CoreLog(szLine);
    return false;
}

uint64_t COVHistory::NextRecordOffset() const
{
    if (m_nCurStep < 0)
        return 0;
    if (size_t(m_nCurStep) + 1 >= m_rgHeads.size())
        return uint64_t(m_rgHeads[size_t(m_nCurStep)].uOffset) + m_rgHeads[size_t(m_nCurStep)].uSize;
    // A record written over the redo entries' data would take them with it if the write failed half-way.
    uint64_t uEnd = 0;
    for (const HIS_HEAD& head : m_rgHeads)
        uEnd = std::max(uEnd, uint64_t(head.uOffset) + head.uSize);
    return uEnd;
}

bool COVHistory::WriteStep(int nType, int nLayerIndex, const wchar_t* pszStepName, bool bAutomation,
                           uint16_t nParamType, const void* pParam, int nParamLen)
{
    if (!m_pDoc)
        return false;
    COVDoc& doc = *m_pDoc;

    // The first record holds the whole document; a layer record becomes one when the document has one layer or
    // when enough has changed since the last whole record. Rectangle and properties records stay as asked.
    int nRecord = nType;
    if (m_nCurStep < 0)
        nRecord = HIS_TYPE_DOCUMENT;
    else if (nRecord == HIS_TYPE_LAYER && (doc.GetLayerCount() == 1 || m_dChanged > PROMOTE_CHANGED))
        nRecord = HIS_TYPE_DOCUMENT;
    if (nRecord < 0 || nRecord > 255 || !IsKnownType(uint8_t(nRecord)))
        return false;
    if (nRecord == HIS_TYPE_RECT && (bAutomation || !pParam))
        return false;
    if (bAutomation && (nParamLen < 0 || (nParamLen > 0 && !pParam)))
        return false;

    HIS_HEAD head;
    head.bAutomation = bAutomation ? 1 : 0;
    if (bAutomation)
    {
        head.nParamType = nParamType;
        head.nParamLen = nParamLen;
        if (size_t(nParamLen) <= HIS_PARAM_BYTES)
        {
            if (nParamLen > 0)
                std::memcpy(head.rgParam, pParam, size_t(nParamLen));
        }
        else
        {
            head.pParamBlock.reset(new (std::nothrow) uint8_t[size_t(nParamLen)]);
            if (!head.pParamBlock)
                return false;
            std::memcpy(head.pParamBlock.get(), pParam, size_t(nParamLen));
        }
    }
    sscpy(head.szName, HIS_NAME_LEN, pszStepName);
    const int nLayer = nLayerIndex == -1 ? doc.m_nCurLayer : nLayerIndex;

    std::shared_ptr<COVLayer> pLayer;
    CRectI rc;
    uint64_t uBound = 0;
    if (nRecord == HIS_TYPE_LAYER || nRecord == HIS_TYPE_RECT)
    {
        pLayer = doc.GetLayer(nLayer);
        if (!pLayer)
            return false;
        head.nLayerID = pLayer->m_nLayerID;
    }
    switch (nRecord)
    {
    case HIS_TYPE_DOCUMENT:
        uBound = DocRecordBound(doc);
        break;
    case HIS_TYPE_LAYER:
        uBound = LayerRecordBound(*pLayer);
        break;
    case HIS_TYPE_RECT:
        std::memcpy(&rc, pParam, sizeof(rc));
        // A rectangle outside the layer would copy outside its image; refused before anything is written.
        if (!NormalizeInside(rc, pLayer->m_Bmp.m_nWidth, pLayer->m_Bmp.m_nHeight, &rc))
            return false;
        PutRect(head.rgParam, rc);
        head.nParamType = nParamType;
        uBound = ImageRecordBound(uint64_t(rc.width) * uint64_t(rc.height));
        break;
    default:
        uBound = PROPERTIES_HEAD + COVLayer::HEAD_SIZE * uint64_t(doc.GetLayerCount());
        break;
    }

    const uint64_t uStart = NextRecordOffset();
    if (uStart + uBound > m_uFileLimit)
        return false;
    FILE* pFile = OpenTempFileNoFollow(m_szFileName, true);
    if (!pFile)
        return false;
    std::setvbuf(pFile, nullptr, _IOFBF, FILE_BUFFER);
    if (fseeko(pFile, off_t(uStart), SEEK_SET) != 0)
    {
        std::fclose(pFile);
        return false;
    }
    head.nType = uint8_t(nRecord);
    head.nLayerIndex = uint8_t(nLayer);

    uint64_t uSize = 0;
    double dAdded = 0.0;
    {
        CWaitCursor wait(m_pRender);
        std::lock_guard<std::recursive_mutex> lock(doc.m_csLock);
        const double dArea = CanvasArea(doc);
        switch (nRecord)
        {
        case HIS_TYPE_DOCUMENT:
            head.nLayerID = -1;
            uSize = BackupAll(pFile);
            break;
        case HIS_TYPE_LAYER:
            uSize = BackupLayer(pFile, pLayer, CRectI());
            if (dArea > 0)
                dAdded = double(pLayer->m_Bmp.m_nWidth) * double(pLayer->m_Bmp.m_nHeight) / dArea;
            break;
        case HIS_TYPE_RECT:
            uSize = BackupLayer(pFile, pLayer, rc);
            if (dArea > 0)
                dAdded = double(rc.width) * double(rc.height) / dArea;
            break;
        default:
            head.nLayerID = -1;
            uSize = BackupProperties(pFile);
            break;
        }
        if (!CloseFile(pFile))
            uSize = 0;
        // The record lies behind every entry's data, so a failed write took nothing from them.
        if (uSize == 0 || uStart + uSize > m_uFileLimit)
            return false;
    }

    head.uOffset = uint32_t(uStart);
    head.uSize = uint32_t(uSize);
    if (nRecord == HIS_TYPE_DOCUMENT)
        m_dChanged = 0.0;
    else
        m_dChanged += dAdded;
    m_rgHeads.resize(size_t(m_nCurStep + 1));
    m_rgHeads.push_back(std::move(head));
    m_nCurStep = int(m_rgHeads.size()) - 1;
    if (m_nCurStep > 0 && m_pStatus)
        m_pStatus->OnEditPageChanged();
    if (m_pPage)
        m_pPage->UpdateList();
    return true;
}

uint64_t COVHistory::BackupAll(FILE* pFile)
{
    const off_t nStart = ftello(pFile);
    if (nStart < 0 || !m_pDoc || !m_pDoc->Serialize(pFile, false, false))
        return 0;
    const off_t nEnd = ftello(pFile);
    return nEnd > nStart ? uint64_t(nEnd - nStart) : 0;
}

uint64_t COVHistory::BackupLayer(FILE* pFile, const std::shared_ptr<COVLayer>& pLayer, const CRectI& rect)
{
    const off_t nStart = ftello(pFile);
    if (nStart < 0 || !pLayer)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(pLayer->m_csLock);
    if (rect.width != 0 && rect.height != 0)
    {
        CRectI rc;
        if (!NormalizeInside(rect, pLayer->m_Bmp.m_nWidth, pLayer->m_Bmp.m_nHeight, &rc))
            return 0;
        CHalvicImage16 imgPart;
        if (!imgPart.Create(uint32_t(rc.width), uint32_t(rc.height)))
            return 0;
        for (int row = 0; row < rc.height; ++row)
            std::copy_n(pLayer->m_Bmp.GetBuffer(rc.x, rc.y + row), rc.width, imgPart.GetBuffer(0, row));
        CLosslessCodec codec;
        if (!codec.Encode(&imgPart, pFile))
            return 0;
    }
    else if (!pLayer->Serialize(pFile, false))
        return 0;
    const off_t nEnd = ftello(pFile);
    return nEnd > nStart ? uint64_t(nEnd - nStart) : 0;
}

uint64_t COVHistory::BackupProperties(FILE* pFile)
{
    if (!m_pDoc || m_pDoc->GetLayerCount() > UINT16_MAX || m_pDoc->m_nCurLayer < 0)
        return 0;
    const COVDoc& doc = *m_pDoc;
    std::vector<uint8_t> rg(PROPERTIES_HEAD + COVLayer::HEAD_SIZE * size_t(doc.GetLayerCount()));
    PutU16(rg.data(), uint16_t(doc.GetLayerCount()));
    PutU16(rg.data() + 2, uint16_t(doc.m_nCurLayer));
    uint8_t* p = rg.data() + PROPERTIES_HEAD;
    for (const auto& pLayer : doc.m_rgpLayers)
    {
        // An offset beyond the 16-bit fields would come back elsewhere: refused, as the document stream does.
        if (!pLayer || !pLayer->FillHead(p))
            return 0;
        p += COVLayer::HEAD_SIZE;
    }
    return WriteBytes(pFile, rg.data(), rg.size()) ? rg.size() : 0;
}

bool COVHistory::Restore(int nTarget, bool bSkipIfCurrent)
{
    if (nTarget < 0 || size_t(nTarget) >= m_rgHeads.size() || !m_pDoc)
        return false;
    const CSizeI sizeBefore = m_pDoc->m_sizeCavas;
    if (nTarget == m_nCurStep && bSkipIfCurrent && !m_bUnrecorded)
        return true;
    int nStart;
    if (nTarget > m_nCurStep && !m_bUnrecorded)
        nStart = m_nCurStep + 1;
    else
    {
        nStart = nTarget;
        while (nStart > 0 && m_rgHeads[size_t(nStart)].nType != HIS_TYPE_DOCUMENT)
            --nStart;
    }
    for (int i = nStart; i <= nTarget; ++i)
        if (!RestoreStep(i))
            return false;
    m_bUnrecorded = false;
    if (m_pDoc->m_sizeCavas.width != sizeBefore.width || m_pDoc->m_sizeCavas.height != sizeBefore.height)
    {
        std::lock_guard<std::recursive_mutex> lock(m_pDoc->m_csLock);
        m_pDoc->m_chSelection.Free();
    }
    m_pDoc->SetContentChangedFlag();
    if (m_pPage)
        m_pPage->UpdateList();
    return true;
}

bool COVHistory::RestoreStep(int nIndex)
{
    if (nIndex < 0 || size_t(nIndex) >= m_rgHeads.size() || !m_pDoc)
        return false;
    const HIS_HEAD& head = m_rgHeads[size_t(nIndex)];
    FILE* pFile = OpenTempFileNoFollow(m_szFileName, false);
    if (!pFile)
        return false;
    std::setvbuf(pFile, nullptr, _IOFBF, FILE_BUFFER);
    // The entry may come from a status file: its data must lie inside the undo file.
    if (head.uSize == 0 || uint64_t(head.uOffset) + head.uSize > FileSize(pFile) ||
        fseeko(pFile, off_t(head.uOffset), SEEK_SET) != 0)
    {
        std::fclose(pFile);
        return false;
    }
    bool bOk = false;
    {
        CRenderLock lock(m_pRender);
        switch (head.nType)
        {
        case HIS_TYPE_DOCUMENT:
            bOk = RestoreAll(pFile);
            break;
        case HIS_TYPE_LAYER:
            bOk = RestoreLayer(pFile, head.nLayerID, CRectI());
            break;
        case HIS_TYPE_RECT:
        {
            const CRectI rc = GetRect(head.rgParam);
            // An empty rectangle here would turn the record into a whole-layer read of image data.
            bOk = rc.width != 0 && rc.height != 0 && RestoreLayer(pFile, head.nLayerID, rc);
            break;
        }
        case HIS_TYPE_PROPERTIES:
            bOk = RestoreProperties(pFile);
            break;
        default:
            break;
        }
    }
    // A record read whole ends exactly where its entry says: one that stops short or runs on is another record's
    // data, read as if it were this one's.
    const off_t nEnd = ftello(pFile);
    bOk = bOk && nEnd >= 0 && uint64_t(nEnd) == uint64_t(head.uOffset) + head.uSize;
    std::fclose(pFile);
    if (bOk)
        m_nCurStep = nIndex;
    return bOk;
}

bool COVHistory::RestoreAll(FILE* pFile)
{
    if (!m_pDoc || !m_pDoc->Serialize(pFile, true, false))
        return false;
    // The record holds no selection, so the one kept may be of another canvas (a turn undone): a selection that no
    // longer fits the canvas is dropped rather than left to be read past the canvas's size.
    std::lock_guard<std::recursive_mutex> lockDoc(m_pDoc->m_csLock);
    CChannel8& chSelection = m_pDoc->m_chSelection;
    if (chSelection.m_pBits && (int(chSelection.m_nWidth) != m_pDoc->m_sizeCavas.width ||
                                int(chSelection.m_nHeight) != m_pDoc->m_sizeCavas.height))
        chSelection.Free();
    return true;
}

bool COVHistory::RestoreLayer(FILE* pFile, int nLayerID, const CRectI& rect)
{
    if (!m_pDoc)
        return false;
    std::lock_guard<std::recursive_mutex> lockDoc(m_pDoc->m_csLock);
    std::shared_ptr<COVLayer> pLayer;
    for (const auto& p : m_pDoc->m_rgpLayers)
        if (p && p->m_nLayerID == nLayerID)
        {
            pLayer = p;
            break;
        }
    if (!pLayer)
        return false;
    if (rect.width == 0 || rect.height == 0)
        return pLayer->Serialize(pFile, true);

    std::lock_guard<std::recursive_mutex> lockLayer(pLayer->m_csLock);
    // Checked before the record is read: a rectangle from a status file may lie anywhere.
    CRectI rc;
    if (!NormalizeInside(rect, pLayer->m_Bmp.m_nWidth, pLayer->m_Bmp.m_nHeight, &rc))
        return false;
    CHalvicImage16 imgPart;
    CLosslessCodec codec;
    if (!codec.Decode(pFile, &imgPart) || imgPart.m_nWidth != uint32_t(rc.width) ||
        imgPart.m_nHeight != uint32_t(rc.height))
        return false;
    for (int row = 0; row < rc.height; ++row)
        std::copy_n(imgPart.GetBuffer(0, row), rc.width, pLayer->m_Bmp.GetBuffer(rc.x, rc.y + row));
    return true;
}

bool COVHistory::RestoreProperties(FILE* pFile)
{
    if (!m_pDoc)
        return false;
    COVDoc& doc = *m_pDoc;
    uint16_t nCount = 0, nCurrent = 0;
    if (!ReadU16(pFile, &nCount) || nCount != doc.GetLayerCount() || !ReadU16(pFile, &nCurrent) ||
        nCurrent >= nCount)
        return false;
    // Every head is read before any is applied, so a short record changes nothing.
    std::vector<uint8_t> rg(COVLayer::HEAD_SIZE * size_t(nCount));
    if (!ReadBytes(pFile, rg.data(), rg.size()))
        return false;
    std::lock_guard<std::recursive_mutex> lock(doc.m_csLock);
    for (size_t i = 0; i < doc.m_rgpLayers.size(); ++i)
        if (doc.m_rgpLayers[i])
        {
            std::lock_guard<std::recursive_mutex> lockLayer(doc.m_rgpLayers[i]->m_csLock);
            doc.m_rgpLayers[i]->ApplyHeadProperties(rg.data() + i * COVLayer::HEAD_SIZE);
        }
    doc.m_nCurLayer = nCurrent;
    return true;
}

bool COVHistory::RestoreTop()
{
    return Restore(m_nCurStep, false);
}

bool COVHistory::RetoreLastToDoc(COVDoc* pDoc)
{
    if (!pDoc || m_rgHeads.empty() || !IsInsideTempFolder(m_szFileName))
        return false;
    // Every entry is checked against the undo file before anything is read.
    FILE* pFile = OpenTempFileNoFollow(m_szFileName, false);
    if (!pFile)
        return false;
    const uint64_t uFileSize = FileSize(pFile);
    std::fclose(pFile);
    if (m_rgHeads.front().nType != HIS_TYPE_DOCUMENT)
        return false;
    for (const HIS_HEAD& head : m_rgHeads)
        if (!IsKnownType(head.nType) || head.uSize == 0 || uint64_t(head.uOffset) + head.uSize > uFileSize)
            return false;

    // The records are replayed into a scratch document and moved into pDoc only when all of them applied.
    COVDoc docScratch;
    COVDoc* pSavedDoc = m_pDoc;
    IHistoryPanelSeam* pSavedPage = m_pPage;
    const int nSavedStep = m_nCurStep;
    const int nLast = int(m_rgHeads.size()) - 1;
    m_pDoc = &docScratch;
    m_pPage = nullptr;
    // From the last step, so the replay starts at the nearest whole-document record, not at the first record.
    m_nCurStep = nLast;
    // The rebuilt document must have the shape of one that was edited: a layer and a sound canvas.
    const bool bOk = Restore(nLast, false) && CheckDocumentShape(docScratch) == DOC_DAMAGE::None;
    m_pPage = pSavedPage;
    if (!bOk)
    {
        m_pDoc = pSavedDoc;
        m_nCurStep = nSavedStep;
        return false;
    }

    {
        std::lock_guard<std::recursive_mutex> lock(pDoc->m_csLock);
        std::lock_guard<std::recursive_mutex> lockScratch(docScratch.m_csLock);
        const bool bResized = pDoc->m_sizeCavas.width != docScratch.m_sizeCavas.width ||
                              pDoc->m_sizeCavas.height != docScratch.m_sizeCavas.height;
        pDoc->m_rgpLayers.swap(docScratch.m_rgpLayers);
        pDoc->m_sizeCavas = docScratch.m_sizeCavas;
        pDoc->m_nCurLayer = docScratch.m_nCurLayer;
        std::copy_n(docScratch.m_szPath, DOC_PATH_LEN, pDoc->m_szPath);
        if (bResized)
            pDoc->m_chSelection.Free();
        pDoc->SetContentChangedFlag();
    }
    m_pDoc = pDoc;
    m_nCurStep = nLast;
    if (m_pPage)
        m_pPage->UpdateList();
    return true;
}

bool COVHistory::WriteIndex(FILE* pFile) const
{
    if (!pFile || m_rgHeads.size() > HIS_MAX_ENTRIES)
        return false;
    if (!WriteWideField(pFile, m_szFileName, HIS_PATH_LEN) || !WriteU32(pFile, uint32_t(m_rgHeads.size())))
        return false;
    uint8_t rg[HIS_HEAD_SIZE];
    for (const HIS_HEAD& head : m_rgHeads)
    {
        head.Store(rg);
        if (!WriteBytes(pFile, rg, HIS_HEAD_SIZE))
            return false;
    }
    return std::ferror(pFile) == 0;
}

bool COVHistory::ReadIndex(FILE* pFile)
{
    if (!pFile)
        return false;
    wchar_t szPath[HIS_PATH_LEN];
    uint32_t nCount = 0;
    if (!ReadWideField(pFile, szPath, HIS_PATH_LEN) || !ReadU32(pFile, &nCount) || nCount == 0 ||
        nCount > HIS_MAX_ENTRIES || uint64_t(nCount) * HIS_HEAD_SIZE > RemainingBytes(pFile))
        return false;
    std::vector<HIS_HEAD> rgHeads;
    try
    {
        rgHeads.resize(nCount);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    uint8_t rg[HIS_HEAD_SIZE];
    for (HIS_HEAD& head : rgHeads)
    {
        if (!ReadBytes(pFile, rg, HIS_HEAD_SIZE))
            return false;
        head.Load(rg);
    }
    m_rgHeads.swap(rgHeads);
    std::copy_n(szPath, HIS_PATH_LEN, m_szFileName);
    m_nCurStep = -1;
    m_dChanged = 0.0;
    return true;
}
