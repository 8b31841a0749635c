// The mask undo file: which record a request becomes, writing the records, and replaying them into a scratch copy
// of the document that replaces its image and channels only when every record was read.
//
// Record layouts (little-endian, no header, no tags: the in-memory index says what lies where):
//   full:        u16 channel count N, the working image as an 8-bit sRGB raster record (which stores no size: the
//                reader supplies the image's), then N channel records, channel 0 first;
//   region:      i32 x, y, width, height, then the 8-bit raster record of that rectangle of the working image; a
//                width or height of 0 means the whole working image follows;
//   whole image: the rectangle 0, 0, 0, 0 and the 8-bit raster record of the working image;
//   channels:    one channel record, or one for every channel with no count in front.
//
// Channels at a whole-image base: a whole-image record holds no channels, so a whole-image request becomes a
// full record whenever a channel record was written since the last full record; the channels at a whole-image
// base are then those of the last full record, whose channel records alone are read for it. A replay therefore
// decodes at most eight image records and gives back every step's channels.
#include "Src/Mask/Document/MaskHistory.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreLog.h"
#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/StripsInlineHere.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Document/MaskHistoryFiles.h"
#include "Src/Mask/Document/MaskHistoryPageSeam.h"

using namespace StreamIo;

namespace
{
constexpr size_t FILE_BUFFER = 1 << 20;
constexpr size_t RECT_BYTES = 16;
constexpr size_t COUNT_BYTES = 2; // a full record's channel count

bool IsBase(uint8_t nType)
{
    return nType == MASK_HIS_FULL || nType == MASK_HIS_WHOLE;
}

// Closes the file; false when buffered data could not be written or the stream had failed before.
bool CloseFile(FILE* pFile)
{
    const bool bError = std::ferror(pFile) != 0;
    return std::fclose(pFile) == 0 && !bError;
}

int64_t FileLength(FILE* pFile)
{
    if (fseeko(pFile, 0, SEEK_END) != 0)
        return -1;
    return int64_t(ftello(pFile));
}

// The caller's rectangle with its edges in order, clipped to a width x height image; false when nothing of it
// lies inside. Worked in 64 bits, so no edge can overflow.
bool ClipToImage(const CRectI& rect, uint32_t nWidth, uint32_t nHeight, CRectI* pOut)
{
    const int64_t x0 = rect.x, x1 = int64_t(rect.x) + rect.width;
    const int64_t y0 = rect.y, y1 = int64_t(rect.y) + rect.height;
    const int64_t nLeft = std::max<int64_t>(std::min(x0, x1), 0);
    const int64_t nRight = std::min<int64_t>(std::max(x0, x1), nWidth);
    const int64_t nTop = std::max<int64_t>(std::min(y0, y1), 0);
    const int64_t nBottom = std::min<int64_t>(std::max(y0, y1), nHeight);
    if (nRight <= nLeft || nBottom <= nTop)
        return false;
    *pOut = CRectI(int(nLeft), int(nTop), int(nRight - nLeft), int(nBottom - nTop));
    return true;
}

// A stored rectangle with both sides non-zero must lie inside the image as it stands.
bool IsInside(const CRectI& rc, uint32_t nWidth, uint32_t nHeight)
{
    return rc.x >= 0 && rc.y >= 0 && rc.width > 0 && rc.height > 0 && int64_t(rc.x) + rc.width <= nWidth &&
           int64_t(rc.y) + rc.height <= nHeight;
}

bool WriteRect(FILE* pFile, const CRectI& rc)
{
    uint8_t rg[RECT_BYTES];
    PutU32(rg, uint32_t(rc.x));
    PutU32(rg + 4, uint32_t(rc.y));
    PutU32(rg + 8, uint32_t(rc.width));
    PutU32(rg + 12, uint32_t(rc.height));
    return WriteBytes(pFile, rg, RECT_BYTES);
}

bool ReadRect(FILE* pFile, CRectI* pRect)
{
    uint8_t rg[RECT_BYTES];
    if (!ReadBytes(pFile, rg, RECT_BYTES))
        return false;
    *pRect = CRectI(int32_t(GetU32(rg)), int32_t(GetU32(rg + 4)), int32_t(GetU32(rg + 8)), int32_t(GetU32(rg + 12)));
    return true;
}

// Exchanges two channels' planes and sizes; neither can fail, so a replay's result moves in whole.
void SwapPlanes(CChannel8& a, CChannel8& b)
{
    std::swap(a.m_pBlock, b.m_pBlock);
    std::swap(a.m_pBits, b.m_pBits);
    std::swap(a.m_nWidth, b.m_nWidth);
    std::swap(a.m_nHeight, b.m_nHeight);
    std::swap(a.m_nbyteSize, b.m_nbyteSize);
}
} // namespace

// The document's image and channels as far as a replay has brought them.
struct CMaskHistory::CReplay
{
    CHalvicImage16 img;   // the document's size; valid once an image record was read (bImage)
    bool bImage = false;
    std::vector<std::unique_ptr<CChannel8>> rgpChannels; // one slot a document channel; null: not read
};

// The first step being written on its own thread: what it writes from and what the write gave.
struct CMaskHistory::CFirstStep
{
    const CHalvicImage16* pImage = nullptr;             // unchanged until settled; not owned
    std::vector<std::unique_ptr<CChannel8>> rgCopies;   // the channels as they were when the step was asked for
    std::vector<const CChannel8*> rgpChannels;          // rgCopies' planes, channel 0 first
    INDEX entry;
    bool bWritten = false; // set by the thread before it ends
    std::thread thread;
};

CMaskHistory::CMaskHistory() = default;

CMaskHistory::~CMaskHistory()
{
    // The page that holds this history is being destroyed: settling the first step tells it nothing.
    m_pPage = nullptr;
    SettleFirstStep();
}

IMaskHistoryFiles& CMaskHistory::Files() const
{
    return m_pFiles ? *m_pFiles : CMaskHistoryDiskFiles::Instance();
}

void CMaskHistory::SetFiles(IMaskHistoryFiles* pFiles)
{
    SettleFirstStep();
    m_pFiles = pFiles;
}

bool CMaskHistory::Create(CMaskDoc* pDoc)
{
    SettleFirstStep();
    m_pDoc = pDoc;
    m_codec.ReleaseBuffers();
    m_rgIndex.clear();
    m_nCurStep = -1;
    m_nPartialCount = 0;
    m_nWholeCount = 0;
    if (!::GetTempFileName(m_szFileName, MASK_HIS_PATH_LEN, L"mhis"))
    {
        m_szFileName[0] = 0;
        return false;
    }
    return Files().Create(m_szFileName);
}

// The counts are taken along the current step's own chain, not from the order records were written in: after an
// undo the next record follows the current step, and only the records on its chain are replayed with it.
void CMaskHistory::CountSinceBases(uint32_t* pChannelsSinceFull)
{
    uint32_t nPartial = 0, nWhole = 0, nChannels = 0;
    bool bWholeSeen = false;
    for (int i = m_nCurStep; i >= 0; --i)
    {
        const uint8_t nType = m_rgIndex[size_t(i)].nType;
        if (nType == MASK_HIS_FULL)
            break;
        if (nType == MASK_HIS_WHOLE)
        {
            bWholeSeen = true;
            ++nWhole;
            continue;
        }
        if (!bWholeSeen)
            ++nPartial;
        if (nType == MASK_HIS_CHANNEL)
            ++nChannels;
    }
    m_nPartialCount = nPartial;
    m_nWholeCount = nWhole;
    *pChannelsSinceFull = nChannels;
}

// The kind a request is written as; -1 for an unknown request. The first step is always a full record, so every
// later step has the channels of some full record to go back to.
int CMaskHistory::SettleKind(int nType, uint32_t nChannelsSinceFull) const
{
    const bool bEmpty = m_nCurStep < 0;
    switch (nType)
    {
    case MASK_HIS_RESTART:
    case MASK_HIS_FULL:
        return MASK_HIS_FULL;
    case MASK_HIS_REGION:
        if (bEmpty)
            return MASK_HIS_FULL;
        if (m_nPartialCount < MASK_HIS_MAX_PARTIAL)
            return MASK_HIS_REGION;
        break; // the eighth partial record becomes a whole-image record
    case MASK_HIS_CHANNEL:
        return bEmpty || m_nPartialCount >= MASK_HIS_MAX_PARTIAL ? MASK_HIS_FULL : MASK_HIS_CHANNEL;
    case MASK_HIS_WHOLE:
        if (bEmpty)
            return MASK_HIS_FULL;
        break;
    default:
        return -1;
    }
    return m_nWholeCount >= MASK_HIS_MAX_WHOLE || nChannelsSinceFull > 0 ? MASK_HIS_FULL : MASK_HIS_WHOLE;
}

// A document the records can describe: a working image, and every channel with a plane of the image's size.
bool CMaskHistory::CanRecord() const
{
    if (!m_pDoc || !m_pDoc->m_imgWork.m_pBits || m_pDoc->GetChannelCount() > UINT16_MAX)
        return false;
    for (const auto& pChannel : m_pDoc->m_rgpChannels)
        if (pChannel && pChannel->m_pBits &&
            (pChannel->m_nWidth != m_pDoc->m_imgWork.m_nWidth || pChannel->m_nHeight != m_pDoc->m_imgWork.m_nHeight))
            return false;
    return true;
}

bool CMaskHistory::Backup(int nType, const wchar_t* /*pszName*/, unsigned nArgument, const CRectI* pRect)
{
    if (WriteStep(nType, nArgument, pRect))
        return true;
    char szLine[160];
    std::snprintf(szLine, sizeof(szLine), "Mask undo step not recorded: request %d, %zu steps kept", nType,
                  m_rgIndex.size());
    CoreLog(szLine);
    return false;
}

bool CMaskHistory::BackupFirstInBackground(const CHalvicImage16& imgSame)
{
    if (m_pFirst || !m_rgIndex.empty() || !CanRecord() || imgSame.m_nWidth != m_pDoc->m_imgWork.m_nWidth ||
        imgSame.m_nHeight != m_pDoc->m_imgWork.m_nHeight || !imgSame.m_pBits)
        return false;
    std::unique_ptr<CFirstStep> pFirst(new (std::nothrow) CFirstStep);
    if (!pFirst)
        return false;
    pFirst->pImage = &imgSame;
    for (const auto& pChannel : m_pDoc->m_rgpChannels)
    {
        std::unique_ptr<CChannel8> pCopy(new (std::nothrow) CChannel8);
        if (!pCopy || (pChannel && pChannel->m_pBits && !pCopy->DuplicateFrom(pChannel.get())))
            return false;
        pFirst->rgpChannels.push_back(pCopy.get());
        pFirst->rgCopies.push_back(std::move(pCopy));
    }
    pFirst->entry.nType = MASK_HIS_FULL;
    // The thread fills the step's entry as it writes: the index takes this copy now and the written entry once settled.
    const INDEX pending = pFirst->entry;
    CFirstStep* p = pFirst.get();
    IMaskHistoryFiles* pFiles = &Files();
    try
    {
        p->thread = std::thread([this, p, pFiles] {
            // The user's work meanwhile (drawing the page, segmenting) keeps the helper pool.
            const CStripsInlineHere inlineHere;
            p->bWritten = WriteFirstRecord(*pFiles, m_szFileName, m_codec, *p->pImage, p->rgpChannels, &p->entry);
        });
    }
    catch (const std::system_error&)
    {
        // No thread: the step is written here, as Backup writes it.
        return WriteStep(MASK_HIS_RESTART, 0, nullptr);
    }
    m_pFirst = std::move(pFirst);
    // The step counts from now on; its place in the file is known once it is settled.
    m_rgIndex.clear();
    m_rgIndex.push_back(pending);
    m_nCurStep = 0;
    m_nPartialCount = 0;
    m_nWholeCount = 0;
    Notify();
    return true;
}

bool CMaskHistory::SettleFirstStep()
{
    if (!m_pFirst)
        return true;
    std::unique_ptr<CFirstStep> pFirst = std::move(m_pFirst);
    pFirst->thread.join();
    // A failed write is tried once more, from the same image and channels.
    const bool bWritten = pFirst->bWritten || WriteFirstRecord(Files(), m_szFileName, m_codec, *pFirst->pImage,
                                                               pFirst->rgpChannels, &pFirst->entry);
    if (!m_rgIndex.empty())
    {
        if (bWritten)
            m_rgIndex[0] = pFirst->entry;
        else
        {
            m_rgIndex.clear();
            m_nCurStep = -1;
            m_nPartialCount = 0;
            m_nWholeCount = 0;
            CoreLog("Mask undo step not recorded: the first step, written in the background, 0 steps kept");
            Notify();
        }
    }
    return bWritten;
}

bool CMaskHistory::WriteFirstRecord(IMaskHistoryFiles& files, const wchar_t* pszPath, CLosslessCodec& codec,
                                    const CHalvicImage16& img, const std::vector<const CChannel8*>& rgpChannels,
                                    INDEX* pEntry)
{
    FILE* pFile = files.Open(pszPath, true);
    if (!pFile)
        return false;
    std::setvbuf(pFile, nullptr, _IOFBF, FILE_BUFFER);
    pEntry->nPosition = 0;
    const bool bWritten = fseeko(pFile, 0, SEEK_SET) == 0 && WriteFullRecord(pFile, codec, img, rgpChannels, pEntry);
    const int64_t nEnd = int64_t(ftello(pFile));
    const bool bClosed = CloseFile(pFile);
    if (!bWritten || !bClosed || nEnd <= 0)
        return false;
    pEntry->nLength = nEnd;
    return true;
}

bool CMaskHistory::WriteStep(int nType, unsigned nArgument, const CRectI* pRect)
{
    // A first step written in the background is in the file, or gone from the index, before anything else is.
    SettleFirstStep();
    if (!CanRecord())
        return false;
    uint32_t nChannelsSinceFull = 0;
    CountSinceBases(&nChannelsSinceFull);
    const int nKind = SettleKind(nType, nChannelsSinceFull);
    if (nKind < 0)
        return false;
    const bool bRestart = nType == MASK_HIS_RESTART;

    FILE* pFile = Files().Open(m_szFileName, true);
    if (!pFile)
        return false;
    std::setvbuf(pFile, nullptr, _IOFBF, FILE_BUFFER);
    // Every record is appended at the end of the file, except that a restart starts the file over at offset 0.
    // A file shorter than its records was cut: a record appended there would lie over theirs.
    const int64_t nLength = FileLength(pFile);
    int64_t nRecordsEnd = 0;
    for (const INDEX& entry : m_rgIndex)
        nRecordsEnd = std::max(nRecordsEnd, entry.nPosition + entry.nLength);
    const int64_t nPosition = bRestart ? 0 : nLength;
    if (nLength < 0 || (!bRestart && nLength < nRecordsEnd) || fseeko(pFile, off_t(nPosition), SEEK_SET) != 0)
    {
        std::fclose(pFile);
        return false;
    }
    INDEX entry;
    entry.nType = uint8_t(nKind);
    entry.nArgument = nArgument;
    entry.nPosition = nPosition;
    const bool bWritten = WriteRecord(pFile, nKind, nArgument, pRect, &entry);
    const int64_t nEnd = int64_t(ftello(pFile));
    const bool bClosed = CloseFile(pFile);
    if (!bWritten || !bClosed || nEnd <= nPosition)
    {
        // An appended record overwrote nothing, so every step, the redo steps included, stays. A restart that
        // began to write has overwritten the first step, on which every replay depends: the steps are gone,
        // as the restart asked, and the document keeps its state.
        if (bRestart && (nEnd < 0 || nEnd > nPosition) && !m_rgIndex.empty())
        {
            m_rgIndex.clear();
            m_nCurStep = -1;
            m_nPartialCount = 0;
            m_nWholeCount = 0;
            Notify();
        }
        return false;
    }
    entry.nLength = nEnd - nPosition;

    // Only now, with the record safely written, are the redo steps dropped (or, for a restart, every step).
    if (bRestart)
        m_rgIndex.clear();
    else
        m_rgIndex.resize(size_t(m_nCurStep + 1));
    m_rgIndex.push_back(entry);
    m_nCurStep = int(m_rgIndex.size()) - 1;
    CountSinceBases(&nChannelsSinceFull);
    Notify();
    return true;
}

bool CMaskHistory::WriteRecord(FILE* pFile, int nKind, unsigned nArgument, const CRectI* pRect, INDEX* pEntry)
{
    CMaskDoc& doc = *m_pDoc;
    const CHalvicImage16& img = doc.m_imgWork;
    const int nCount = doc.GetChannelCount();
    CLosslessCodec& codec = m_codec;
    CChannel8 chEmpty;
    auto encodeChannel = [&](int i) {
        const CChannel8* pChannel = doc.GetChannel(i);
        return codec.EncodeChannel(pChannel ? pChannel : &chEmpty, pFile);
    };

    switch (nKind)
    {
    case MASK_HIS_FULL:
    {
        std::vector<const CChannel8*> rgpChannels;
        for (int i = 0; i < nCount; ++i)
            rgpChannels.push_back(doc.GetChannel(i));
        return WriteFullRecord(pFile, codec, img, rgpChannels, pEntry);
    }
    case MASK_HIS_REGION:
    case MASK_HIS_WHOLE:
    {
        CRectI rcStored; // zero: the whole image
        CRectI rcClipped;
        bool bPart = false;
        if (nKind == MASK_HIS_REGION && pRect)
        {
            if (pRect->width == 0 || pRect->height == 0)
                rcStored = *pRect; // kept as the caller gave it; read as the whole image
            else if (ClipToImage(*pRect, img.m_nWidth, img.m_nHeight, &rcClipped))
            {
                rcStored = rcClipped;
                bPart = true;
            }
            // A rectangle wholly outside the image is stored as the whole image: always restorable.
        }
        if (!WriteRect(pFile, rcStored))
            return false;
        if (!bPart)
            return codec.EncodeAs8(&img, pFile);
        CHalvicImage16 imgPart;
        if (!imgPart.Create(uint32_t(rcClipped.width), uint32_t(rcClipped.height)))
            return false;
        for (int row = 0; row < rcClipped.height; ++row)
            std::copy_n(img.GetBuffer(rcClipped.x, rcClipped.y + row), rcClipped.width, imgPart.GetBuffer(0, row));
        return codec.EncodeAs8(&imgPart, pFile);
    }
    case MASK_HIS_CHANNEL:
    {
        if (nCount == 0)
            return false; // nothing to record
        const bool bOne = nArgument < unsigned(nCount);
        pEntry->nFirstChannel = uint16_t(bOne ? nArgument : 0);
        pEntry->nChannels = uint16_t(bOne ? 1 : nCount);
        for (int i = 0; i < pEntry->nChannels; ++i)
            if (!encodeChannel(pEntry->nFirstChannel + i))
                return false;
        return true;
    }
    default:
        return false;
    }
}

bool CMaskHistory::WriteFullRecord(FILE* pFile, CLosslessCodec& codec, const CHalvicImage16& img,
                                   const std::vector<const CChannel8*>& rgpChannels, INDEX* pEntry)
{
    const size_t nCount = rgpChannels.size();
    if (nCount > UINT16_MAX || !WriteU16(pFile, uint16_t(nCount)) || !codec.EncodeAs8(&img, pFile))
        return false;
    const int64_t nChannelsAt = int64_t(ftello(pFile));
    if (nChannelsAt < 0)
        return false;
    pEntry->nChannelOffset = nChannelsAt - pEntry->nPosition;
    pEntry->nChannels = uint16_t(nCount);
    const CChannel8 chEmpty;
    for (const CChannel8* pChannel : rgpChannels)
        if (!codec.EncodeChannel(pChannel ? pChannel : &chEmpty, pFile))
            return false;
    return true;
}

bool CMaskHistory::Undo()
{
    if (!CanUndo() || !GotoStep(m_nCurStep - 1))
        return false;
    Notify();
    return true;
}

bool CMaskHistory::Redo()
{
    if (!CanRedo() || !GotoStep(m_nCurStep + 1))
        return false;
    Notify();
    return true;
}

bool CMaskHistory::PlanReplay(int nTarget, std::vector<REPLAY_STEP>* pSteps) const
{
    pSteps->clear();
    if (nTarget < 0 || size_t(nTarget) >= m_rgIndex.size())
        return false;
    int nBase = nTarget;
    while (nBase >= 0 && !IsBase(m_rgIndex[size_t(nBase)].nType))
        --nBase;
    if (nBase < 0)
        return false;
    if (m_rgIndex[size_t(nBase)].nType == MASK_HIS_WHOLE)
    {
        int nFull = nBase - 1;
        while (nFull >= 0 && m_rgIndex[size_t(nFull)].nType != MASK_HIS_FULL)
            --nFull;
        if (nFull < 0)
            return false;
        pSteps->push_back({nFull, true});
        // None are written there (a whole-image request after one becomes a full record), but an index that has
        // them still gets its channels right.
        for (int i = nFull + 1; i < nBase; ++i)
            if (m_rgIndex[size_t(i)].nType == MASK_HIS_CHANNEL)
                pSteps->push_back({i, false});
    }
    for (int i = nBase; i <= nTarget; ++i)
        pSteps->push_back({i, false});
    return true;
}

bool CMaskHistory::GotoStep(int nTarget)
{
    if (!SettleFirstStep())
        return false;
    if (!m_pDoc || !m_pDoc->m_imgWork.m_pBits)
        return false;
    std::vector<REPLAY_STEP> rgPlan;
    if (!PlanReplay(nTarget, &rgPlan))
        return false;
    CReplay replay;
    const CHalvicImage16& img = m_pDoc->m_imgWork;
    if (!replay.img.Create(img.m_nWidth, img.m_nHeight))
        return false;
    replay.rgpChannels.resize(m_pDoc->m_rgpChannels.size());

    FILE* pFile = Files().Open(m_szFileName, false);
    if (!pFile)
        return false;
    const int64_t nFileLength = FileLength(pFile);
    bool bOk = nFileLength >= 0;
    std::vector<uint8_t> rgBytes;
    for (size_t i = 0; bOk && i < rgPlan.size(); ++i)
    {
        const INDEX& entry = m_rgIndex[size_t(rgPlan[i].nStep)];
        bOk = ReadRecord(pFile, nFileLength, entry, &rgBytes) &&
              ApplyRecord(rgBytes, entry, rgPlan[i].bChannelsOnly, &replay);
    }
    std::fclose(pFile);
    if (!bOk || !replay.bImage)
        return false;

    Commit(&replay);
    m_nCurStep = nTarget;
    uint32_t nChannelsSinceFull = 0;
    CountSinceBases(&nChannelsSinceFull);
    return true;
}

bool CMaskHistory::RecoverStep(int nStep)
{
    if (!SettleFirstStep())
        return false;
    if (!m_pDoc || !m_pDoc->m_imgWork.m_pBits || nStep < 0 || size_t(nStep) >= m_rgIndex.size())
        return false;
    CReplay replay;
    if (!replay.img.DuplicateFrom(&m_pDoc->m_imgWork))
        return false;
    replay.bImage = true;
    replay.rgpChannels.resize(m_pDoc->m_rgpChannels.size());

    FILE* pFile = Files().Open(m_szFileName, false);
    if (!pFile)
        return false;
    const INDEX& entry = m_rgIndex[size_t(nStep)];
    const int64_t nFileLength = FileLength(pFile);
    std::vector<uint8_t> rgBytes;
    const bool bOk = nFileLength >= 0 && ReadRecord(pFile, nFileLength, entry, &rgBytes) &&
                     ApplyRecord(rgBytes, entry, false, &replay);
    std::fclose(pFile);
    if (!bOk)
        return false;
    Commit(&replay);
    return true;
}

// Reads exactly the entry's bytes, after checking that they lie inside the file; the decoders then see nothing
// beyond the record, which matters since the raster record stores no size of its own.
bool CMaskHistory::ReadRecord(FILE* pFile, int64_t nFileLength, const INDEX& entry,
                              std::vector<uint8_t>* pBytes) const
{
    if (entry.nPosition < 0 || entry.nLength <= 0 || entry.nPosition > nFileLength ||
        entry.nLength > nFileLength - entry.nPosition || uint64_t(entry.nLength) > SIZE_MAX)
        return false;
    try
    {
        pBytes->resize(size_t(entry.nLength));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return fseeko(pFile, off_t(entry.nPosition), SEEK_SET) == 0 && ReadBytes(pFile, pBytes->data(), pBytes->size());
}

// Decodes one record into the replay; the record must be used up exactly.
bool CMaskHistory::ApplyRecord(const std::vector<uint8_t>& rgBytes, const INDEX& entry, bool bChannelsOnly,
                               CReplay* pReplay) const
{
    if (rgBytes.empty())
        return false;
    FILE* pRecord = fmemopen(const_cast<uint8_t*>(rgBytes.data()), rgBytes.size(), "rb");
    if (!pRecord)
        return false;
    const uint32_t nWidth = pReplay->img.m_nWidth, nHeight = pReplay->img.m_nHeight;
    const size_t nDocChannels = pReplay->rgpChannels.size();
    CLosslessCodec codec;
    bool bOk = false;
    switch (entry.nType)
    {
    case MASK_HIS_FULL:
    {
        uint16_t nCount = 0;
        if (!ReadU16(pRecord, &nCount) || nCount != entry.nChannels || entry.nChannelOffset < int64_t(COUNT_BYTES) ||
            entry.nChannelOffset > entry.nLength)
            break;
        if (bChannelsOnly)
        {
            if (fseeko(pRecord, off_t(entry.nChannelOffset), SEEK_SET) != 0)
                break;
        }
        else
        {
            if (!codec.DecodeAs8(pRecord, &pReplay->img) || int64_t(ftello(pRecord)) != entry.nChannelOffset)
                break;
            pReplay->bImage = true;
        }
        // Stored channels the document no longer has are read and dropped; the document's channels then stay.
        bOk = ApplyChannels(pRecord, 0, nCount, nCount > nDocChannels, pReplay);
        break;
    }
    case MASK_HIS_REGION:
    case MASK_HIS_WHOLE:
    {
        CRectI rc;
        if (!ReadRect(pRecord, &rc))
            break;
        if (rc.width == 0 || rc.height == 0)
        {
            bOk = codec.DecodeAs8(pRecord, &pReplay->img);
            pReplay->bImage = pReplay->bImage || bOk;
            break;
        }
        // A base must cover the whole image; a rectangle needs an image to go into and must lie inside it.
        if (entry.nType == MASK_HIS_WHOLE || !pReplay->bImage || !IsInside(rc, nWidth, nHeight))
            break;
        bOk = codec.DecodeAs8(pRecord, &pReplay->img, rc);
        break;
    }
    case MASK_HIS_CHANNEL:
        bOk = entry.nChannels > 0 && ApplyChannels(pRecord, entry.nFirstChannel, entry.nChannels, false, pReplay);
        break;
    default:
        break;
    }
    bOk = bOk && int64_t(ftello(pRecord)) == int64_t(rgBytes.size());
    std::fclose(pRecord);
    return bOk;
}

// Reads nCount channel records for the channels from nFirst on. A stored channel with a plane must have the
// image's size. Channels the document does not have, or all of them with bDropAll, are read and dropped.
bool CMaskHistory::ApplyChannels(FILE* pRecord, int nFirst, int nCount, bool bDropAll, CReplay* pReplay) const
{
    CLosslessCodec codec;
    for (int i = 0; i < nCount; ++i)
    {
        std::unique_ptr<CChannel8> pChannel(new (std::nothrow) CChannel8);
        if (!pChannel || !codec.DecodeChannel(pRecord, pChannel.get()))
            return false;
        if (pChannel->m_pBits &&
            (pChannel->m_nWidth != pReplay->img.m_nWidth || pChannel->m_nHeight != pReplay->img.m_nHeight))
            return false;
        const size_t nIndex = size_t(nFirst) + size_t(i);
        if (!bDropAll && nIndex < pReplay->rgpChannels.size())
            pReplay->rgpChannels[nIndex] = std::move(pChannel);
    }
    return true;
}

// Moves the replay's image and channels into the document; nothing here can fail.
void CMaskHistory::Commit(CReplay* pReplay)
{
    CMaskDoc& doc = *m_pDoc;
    std::lock_guard<std::recursive_mutex> lock(doc.m_csLock);
    if (pReplay->bImage)
        std::copy_n(pReplay->img.m_pBits, size_t(doc.m_imgWork.m_nTotalPixel), doc.m_imgWork.m_pBits);
    for (size_t i = 0; i < pReplay->rgpChannels.size() && i < doc.m_rgpChannels.size(); ++i)
        if (pReplay->rgpChannels[i] && doc.m_rgpChannels[i])
            SwapPlanes(*doc.m_rgpChannels[i], *pReplay->rgpChannels[i]);
    ++m_nReplays;
    doc.SetContentChangedFlag();
}

void CMaskHistory::Notify()
{
    if (m_pPage)
        m_pPage->UpdateInterface();
}
