// Fuzz target: arbitrary bytes replayed as a mask undo record of each kind into a 37 x 23 document with three
// channels. The bytes are appended to an undo file that starts with a sound full record, and an index entry of
// each kind (a full record, a region, a whole-image base, one channel, every channel) is pointed at them. A
// replay that fails must leave the document and the current step exactly as they were; one that succeeds must
// leave the image's size and only channels of that size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "Lib/ImageCore/Document/StreamIo.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Document/MaskHistory.h"

namespace
{
constexpr uint32_t WIDTH = 37;
constexpr uint32_t HEIGHT = 23;

void Check(bool bCondition, const char* pszWhat)
{
    if (!bCondition)
    {
        std::fprintf(stderr, "MaskHistoryReplayFuzz: %s\n", pszWhat);
        std::abort();
    }
}

// Every byte of the image and of the channels (with their sizes), for "nothing changed" checks.
std::vector<uint8_t> Bytes(const CMaskDoc& doc)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(doc.m_imgWork.m_pBits);
    std::vector<uint8_t> rg(p, p + size_t(doc.m_imgWork.m_nTotalPixel) * sizeof(CPixel16));
    for (const auto& pChannel : doc.m_rgpChannels)
    {
        rg.push_back(pChannel->m_pBits ? 1 : 0);
        if (pChannel->m_pBits)
        {
            uint8_t rgSize[8];
            StreamIo::PutU32(rgSize, pChannel->m_nWidth);
            StreamIo::PutU32(rgSize + 4, pChannel->m_nHeight);
            rg.insert(rg.end(), rgSize, rgSize + 8);
            rg.insert(rg.end(), pChannel->m_pBits, pChannel->m_pBits + pChannel->m_nWidth * pChannel->m_nHeight);
        }
    }
    return rg;
}

void CheckShape(const CMaskDoc& doc)
{
    Check(doc.m_imgWork.m_nWidth == WIDTH && doc.m_imgWork.m_nHeight == HEIGHT, "the image changed size");
    for (const auto& pChannel : doc.m_rgpChannels)
        Check(!pChannel->m_pBits || (pChannel->m_nWidth == WIDTH && pChannel->m_nHeight == HEIGHT),
              "a channel of another size than the image");
}

bool MakeDoc(CMaskDoc& doc)
{
    CHalvicImage16 img;
    if (!img.Create(WIDTH, HEIGHT))
        return false;
    for (uint32_t y = 0; y < HEIGHT; ++y)
        for (uint32_t x = 0; x < WIDTH; ++x)
            *img.GetBuffer(int(x), int(y)) = CPixel16(uint16_t(1000 * x), uint16_t(2000 * y), uint16_t(x * y * 50),
                                                      uint16_t(65535 - 700 * x));
    if (!doc.Create(&img) || !doc.PrepareMask(MASK_INOUT_CHANNELS))
        return false;
    for (int c : {0, 2})
    {
        CChannel8* pChannel = doc.GetChannel(c);
        if (!pChannel->Create(WIDTH, HEIGHT))
            return false;
        for (uint32_t i = 0; i < WIDTH * HEIGHT; ++i)
            pChannel->m_pBits[i] = uint8_t(i * (c + 3));
    }
    return true;
}

std::string NarrowPath(const wchar_t* psz)
{
    std::string sz(4 * MASK_HIS_PATH_LEN, '\0');
    const size_t n = std::wcstombs(&sz[0], psz, sz.size());
    if (n == size_t(-1))
        return std::string();
    sz.resize(n);
    return sz;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0 || nSize > (1u << 20))
        return 0;
    CMaskDoc doc;
    CMaskHistory his;
    if (!MakeDoc(doc) || !his.Create(&doc))
        return 0;
    const std::string szPath = NarrowPath(his.m_szFileName);
    if (szPath.empty() || !his.Backup(MASK_HIS_RESTART, L"start", 0, nullptr))
    {
        if (!szPath.empty())
            unlink(szPath.c_str());
        return 0;
    }
    const CMaskHistory::INDEX base = his.m_rgIndex[0];
    FILE* pFile = std::fopen(szPath.c_str(), "ab");
    const bool bWritten = pFile && std::fwrite(pData, 1, nSize, pFile) == nSize;
    if (pFile)
        std::fclose(pFile);
    if (!bWritten)
    {
        unlink(szPath.c_str());
        return 0;
    }

    CMaskHistory::INDEX entry;
    entry.nPosition = base.nPosition + base.nLength;
    entry.nLength = int64_t(nSize);
    std::vector<CMaskHistory::INDEX> rgEntries;
    entry.nType = MASK_HIS_FULL;
    entry.nChannels = nSize >= 2 ? StreamIo::GetU16(pData) : 0;
    // Where the sound full record's channels start (the bytes are most often a changed full record of this
    // document), and a place the bytes choose.
    entry.nChannelOffset = base.nChannelOffset;
    rgEntries.push_back(entry);
    entry.nChannelOffset = nSize >= 4 ? int64_t(StreamIo::GetU32(pData + nSize - 4) % (nSize + 1)) : 2;
    rgEntries.push_back(entry);
    entry.nChannels = 0;
    entry.nChannelOffset = 0;
    entry.nType = MASK_HIS_REGION;
    rgEntries.push_back(entry);
    entry.nType = MASK_HIS_WHOLE;
    rgEntries.push_back(entry);
    entry.nType = MASK_HIS_CHANNEL;
    entry.nArgument = 1;
    entry.nFirstChannel = 1;
    entry.nChannels = 1;
    rgEntries.push_back(entry);
    entry.nArgument = MASK_HIS_ALL_CHANNELS;
    entry.nFirstChannel = 0;
    entry.nChannels = MASK_INOUT_CHANNELS;
    rgEntries.push_back(entry);

    for (const CMaskHistory::INDEX& e : rgEntries)
    {
        his.m_rgIndex.assign({base, e});
        his.m_nCurStep = 0;
        const std::vector<uint8_t> rgBefore = Bytes(doc);
        if (his.GotoStep(1))
        {
            CheckShape(doc);
            Check(his.m_nCurStep == 1, "the current step did not move");
            // Back to the sound base for the next kind.
            Check(his.GotoStep(0), "the sound base no longer replays");
        }
        else
        {
            Check(his.m_nCurStep == 0, "a failed replay moved the current step");
            Check(Bytes(doc) == rgBefore, "a failed replay changed the document");
        }
        const std::vector<uint8_t> rgBeforeRecover = Bytes(doc);
        if (his.RecoverStep(1))
            CheckShape(doc);
        else
            Check(Bytes(doc) == rgBeforeRecover, "a failed record changed the document");
    }
    unlink(szPath.c_str());
    return 0;
}
