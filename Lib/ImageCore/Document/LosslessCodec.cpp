// Raster records of the system's own files: 16-bit image, exact 16-bit image, 8-bit image, channel and sparse records
// (zlib streams from the one-call compress at the default level, buffers sized with compressBound).
#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Lib/ImageCore/CpuFeatures.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <cstddef>
#include <vector>

#include <zlib.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/Document/ExactPack.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/StripRunner.h"

using namespace StreamIo;

namespace
{
// The 16-bit record's pixel words move in slabs of this many pixels (1 MB of words): strips of the helper pool
// compute or decode slabs and write or read the file in slab order, one call a slab.
constexpr size_t SLAB_PIXELS = size_t(1) << 18;
// The alpha bytes are extracted and compressed in pieces of this many, the job's abort polled between them.
constexpr size_t POLL_BYTES = size_t(1) << 18;
// How far, in luma steps, the exact-word search looks from the formula's luma. Rounding in the chroma terms
// moves the formula's luma of a decoded pixel by at most two steps; three leaves a margin.
constexpr int LUMA_SEARCH = 3;
constexpr int CHROMA_ZERO = 512;
constexpr int CHROMA_MAX = 1023;
// Fixed-point factors of the decoder: a chroma field step is 64 units, scaled by these over 1024.
constexpr int DEC_CR_R = 1437;
constexpr int DEC_CB_G = 352;
constexpr int DEC_CR_G = 731;
constexpr int DEC_CB_B = 1812;
constexpr int CHROMA_UNIT = 64;

using Bytes = std::unique_ptr<uint8_t[]>;

// An uninitialised buffer of n bytes (at least one), or null when memory is short.
Bytes NewBytes(size_t n)
{
    return Bytes(new (std::nothrow) uint8_t[n ? n : 1]);
}

int FloorDiv(int a, int b)
{
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// For each difference d of a colour component from the luma (-65536..65535), the chroma value k whose decoded
// offset ((k * 64 * factor) >> 10) is exactly d, or NO_STEP when no chroma value lands there. Chroma steps are
// about 90 and 113 units wide, so each d has at most one k.
constexpr int DIFF_OFFSET = 65536;
constexpr int16_t NO_STEP = INT16_MIN;

struct CStepTables
{
    std::vector<int16_t> rgR = std::vector<int16_t>(2 * DIFF_OFFSET, NO_STEP);
    std::vector<int16_t> rgB = std::vector<int16_t>(2 * DIFF_OFFSET, NO_STEP);
    CStepTables()
    {
        for (int k = -CHROMA_ZERO; k <= CHROMA_MAX - CHROMA_ZERO; ++k)
        {
            rgR[((k * CHROMA_UNIT * DEC_CR_R) >> 10) + DIFF_OFFSET] = int16_t(k);
            rgB[((k * CHROMA_UNIT * DEC_CB_B) >> 10) + DIFF_OFFSET] = int16_t(k);
        }
    }
};

const CStepTables& StepTables()
{
    static const CStepTables tables;
    return tables;
}

// The same offsets as bits, laid out so that the search's whole luma window is one read. A component value c
// and a luma y12 meet an offset d = c - 16 * y12 when d is a chroma offset; all such d share c's low four bits,
// so row (d & 15) holds bit (d >> 4) + WINDOW_BASE for every offset d, and the 2 * LUMA_SEARCH + 1 lumas around
// the formula's are consecutive bits of row (c & 15). With 1024 offsets among 131072 values, a window rarely
// holds a bit for red and blue at the same luma, and the search then ends after two reads.
constexpr int WINDOW = 2 * LUMA_SEARCH + 1;
// Smallest bit index (c >> 4) - y12 - LUMA_SEARCH is -4095 - LUMA_SEARCH; the base keeps it positive.
constexpr int WINDOW_BASE = 4104;
// Largest read: bit 4095 + WINDOW_BASE, eight bytes from its byte.
constexpr int WINDOW_ROW_BYTES = (4095 + WINDOW_BASE) / 8 + 8 + 8;

struct CWindowTables
{
    uint8_t rgR[16 * WINDOW_ROW_BYTES] = {};
    uint8_t rgB[16 * WINDOW_ROW_BYTES] = {};
    CWindowTables()
    {
        for (int k = -CHROMA_ZERO; k <= CHROMA_MAX - CHROMA_ZERO; ++k)
        {
            Set(rgR, (k * CHROMA_UNIT * DEC_CR_R) >> 10);
            Set(rgB, (k * CHROMA_UNIT * DEC_CB_B) >> 10);
        }
    }
    static void Set(uint8_t* pRows, int d)
    {
        const int q = (d >> 4) + WINDOW_BASE;
        pRows[(d & 15) * WINDOW_ROW_BYTES + (q >> 3)] |= uint8_t(1u << (q & 7));
    }
};

const CWindowTables& WindowTables()
{
    static const CWindowTables tables;
    return tables;
}

// Bit j set when component value c (0..65535) meets an offset at luma y12 = nY0 + LUMA_SEARCH - j.
inline unsigned WindowHits(const uint8_t* pRows, int c, int nY0)
{
    const int q = (c >> 4) - nY0 - LUMA_SEARCH + WINDOW_BASE;
    uint64_t v;
    std::memcpy(&v, pRows + (c & 15) * WINDOW_ROW_BYTES + (q >> 3), sizeof(v));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return unsigned(v >> (q & 7)) & ((1u << WINDOW) - 1);
}

inline uint32_t MakeWord(int nY12, int nCb, int nCr)
{
    return (uint32_t(nY12) << 20) | (uint32_t(nCb) << 10) | uint32_t(nCr);
}

// Written without branches so that the loops over many pixels vectorise.
inline uint32_t FormulaWord(int nR, int nG, int nB)
{
    const int nY = (306 * nR + 601 * nG + 117 * nB) >> 10;
    // The magnitude is scaled before the sign is applied, so the chroma rounds toward zero.
    const int nDb = nB - nY, nDr = nR - nY;
    const int nCbMag = ((nDb < 0 ? -nDb : nDb) * 579) >> 16;
    const int nCrMag = ((nDr < 0 ? -nDr : nDr) * 730) >> 16;
    int nCb = CHROMA_ZERO + (nDb < 0 ? -nCbMag : nCbMag);
    int nCr = CHROMA_ZERO + (nDr < 0 ? -nCrMag : nCrMag);
    nCb = nCb < 0 ? 0 : nCb > CHROMA_MAX ? CHROMA_MAX : nCb;
    nCr = nCr < 0 ? 0 : nCr > CHROMA_MAX ? CHROMA_MAX : nCr;
    return MakeWord(nY >> 4, nCb, nCr);
}

inline void DecodeWordInline(uint32_t nWord, int& nR, int& nG, int& nB)
{
    const int y = int(nWord >> 20) << 4;
    const int cb = (int((nWord >> 10) & 0x3FF) - CHROMA_ZERO) * CHROMA_UNIT;
    const int cr = (int(nWord & 0x3FF) - CHROMA_ZERO) * CHROMA_UNIT;
    nR = std::clamp(y + ((cr * DEC_CR_R) >> 10), 0, 65535);
    nG = std::clamp(y - ((cb * DEC_CB_G + cr * DEC_CR_G) >> 10), 0, 65535);
    nB = std::clamp(y + ((cb * DEC_CB_B) >> 10), 0, 65535);
}

inline bool DecodesTo(uint32_t nWord, int nR, int nG, int nB)
{
    int r, g, b;
    DecodeWordInline(nWord, r, g, b);
    return r == nR && g == nG && b == nB;
}

// Tries the word (luma, cb - 512, cr - 512); true and the word in *pWord when it decodes exactly to the pixel.
inline bool TryWord(int nY12, int nCb, int nCr, int nR, int nG, int nB, uint32_t* pWord)
{
    nCb += CHROMA_ZERO;
    nCr += CHROMA_ZERO;
    if (nCb < 0 || nCb > CHROMA_MAX || nCr < 0 || nCr > CHROMA_MAX)
        return false;
    const uint32_t nWord = MakeWord(nY12, nCb, nCr);
    if (!DecodesTo(nWord, nR, nG, nB))
        return false;
    *pWord = nWord;
    return true;
}

// The word for a pixel whose formula word does not read back as it: another word that does, or the formula's
// word when none does, so a decoded image encodes to words that decode to it again. The lumas from LUMA_SEARCH
// steps below the formula's to LUMA_SEARCH above are tried in that order. A component that is not clamped fixes
// its chroma value exactly (through the step tables), so lumas where its window has no bit are skipped; a
// clamped one leaves its chroma free, and the green equation or the extreme chroma values settle it.
uint32_t SearchWord(int nR, int nG, int nB, uint32_t nFormula)
{
    const int nY0 = int(nFormula >> 20);
    const bool bClampR = nR == 0 || nR == 65535;
    const bool bClampB = nB == 0 || nB == 65535;
    unsigned nHits = (1u << WINDOW) - 1;
    const CWindowTables& win = WindowTables();
    if (!bClampR)
        nHits &= WindowHits(win.rgR, nR, nY0);
    if (!bClampB)
        nHits &= WindowHits(win.rgB, nB, nY0);
    if (!nHits)
        return nFormula;
    const CStepTables& tab = StepTables();
    const int nCb0 = int((nFormula >> 10) & 0x3FF) - CHROMA_ZERO;
    const int nCr0 = int(nFormula & 0x3FF) - CHROMA_ZERO;
    uint32_t nWord;
    // Highest bit first: lowest luma first.
    for (int j = WINDOW - 1; j >= 0; --j)
    {
        if (!(nHits & (1u << j)))
            continue;
        const int nY12 = nY0 + LUMA_SEARCH - j;
        if (nY12 < 0 || nY12 > 4095)
            continue;
        const int y = nY12 << 4;
        const int kr = bClampR ? 0 : tab.rgR[nR - y + DIFF_OFFSET];
        const int kb = bClampB ? 0 : tab.rgB[nB - y + DIFF_OFFSET];
        if (!bClampR && !bClampB)
        {
            if (TryWord(nY12, kb, kr, nR, nG, nB, &nWord))
                return nWord;
            continue;
        }
        // Green: y - G = (cb * 64 * 352 + cr * 64 * 731) >> 10, solved for the free chroma value.
        const int t = (y - nG) * 1024;
        if (!bClampR)
        {
            const int k = FloorDiv(t - kr * CHROMA_UNIT * DEC_CR_G, CHROMA_UNIT * DEC_CB_G);
            for (int c : {k, k + 1, -CHROMA_ZERO, CHROMA_MAX - CHROMA_ZERO})
                if (TryWord(nY12, c, kr, nR, nG, nB, &nWord))
                    return nWord;
            continue;
        }
        if (!bClampB)
        {
            const int k = FloorDiv(t - kb * CHROMA_UNIT * DEC_CB_G, CHROMA_UNIT * DEC_CR_G);
            for (int c : {k, k + 1, -CHROMA_ZERO, CHROMA_MAX - CHROMA_ZERO})
                if (TryWord(nY12, kb, c, nR, nG, nB, &nWord))
                    return nWord;
            continue;
        }
        // Red and blue both clamped: green ties the two chroma values together; the formula's red chroma is
        // within a step or two of a working one, or an extreme value keeps both clamps.
        for (int r : {nCr0, nCr0 - 1, nCr0 + 1, nCr0 - 2, nCr0 + 2, -CHROMA_ZERO, CHROMA_MAX - CHROMA_ZERO})
        {
            const int k = FloorDiv(t - r * CHROMA_UNIT * DEC_CR_G, CHROMA_UNIT * DEC_CB_G);
            for (int c : {k, k + 1, -CHROMA_ZERO, CHROMA_MAX - CHROMA_ZERO, nCb0})
                if (TryWord(nY12, c, r, nR, nG, nB, &nWord))
                    return nWord;
        }
    }
    return nFormula;
}

// The word for one pixel: the formula's word unless it does not read back as the pixel and another word does.
uint32_t PixelWord(int nR, int nG, int nB)
{
    const uint32_t nFormula = FormulaWord(nR, nG, nB);
    return DecodesTo(nFormula, nR, nG, nB) ? nFormula : SearchWord(nR, nG, nB, nFormula);
}

// The per-pixel loops below are written without branches so that they vectorise; on x86-64 each also gets an
// AVX2 copy, taken when the processor has AVX2. Integer arithmetic only, so every copy gives the same words. The
// choice is made at run time rather than through load-time resolvers, which sanitizer runtimes cannot run.
#if defined(__x86_64__) && defined(__GNUC__)
#define CODEC_AVX2 1
#define CODEC_LOOP inline __attribute__((always_inline))
#else
#define CODEC_LOOP inline
#endif

inline void StoreWord(uint8_t* p, uint32_t nWord)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    nWord = __builtin_bswap32(nWord);
#endif
    std::memcpy(p, &nWord, sizeof(nWord));
}

inline uint32_t LoadWord(const uint8_t* p)
{
    uint32_t nWord;
    std::memcpy(&nWord, p, sizeof(nWord));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    nWord = __builtin_bswap32(nWord);
#endif
    return nWord;
}

// FormulaWord and DecodesTo over n pixels: the formula's words (little-endian) and a non-zero byte in pMiss for
// each pixel its word does not read back as.
CODEC_LOOP void FormulaLoop(const CPixel16* p, size_t n, uint8_t* pWords, uint8_t* pMiss)
{
    for (size_t i = 0; i < n; ++i)
    {
        const int nR = p[i].r, nG = p[i].g, nB = p[i].b;
        const uint32_t nWord = FormulaWord(nR, nG, nB);
        int r, g, b;
        DecodeWordInline(nWord, r, g, b);
        StoreWord(pWords + 4 * i, nWord);
        pMiss[i] = uint8_t((r != nR) | (g != nG) | (b != nB));
    }
}

// DecodeWordInline over n words into opaque pixels.
CODEC_LOOP void DecodeLoop(const uint8_t* pWords, size_t n, CPixel16* p)
{
    for (size_t i = 0; i < n; ++i)
    {
        int r, g, b;
        DecodeWordInline(LoadWord(pWords + 4 * i), r, g, b);
        p[i].r = uint16_t(r);
        p[i].g = uint16_t(g);
        p[i].b = uint16_t(b);
        p[i].a = 65535;
    }
}

#ifdef CODEC_AVX2
__attribute__((target("avx2"))) void FormulaRunAvx2(const CPixel16* p, size_t n, uint8_t* pWords, uint8_t* pMiss)
{
    FormulaLoop(p, n, pWords, pMiss);
}
__attribute__((target("avx2"))) void DecodeRunAvx2(const uint8_t* pWords, size_t n, CPixel16* p)
{
    DecodeLoop(pWords, n, p);
}
#endif

void FormulaRun(const CPixel16* p, size_t n, uint8_t* pWords, uint8_t* pMiss)
{
#ifdef CODEC_AVX2
    if (CpuFeatures::HasAvx2())
        return FormulaRunAvx2(p, n, pWords, pMiss);
#endif
    FormulaLoop(p, n, pWords, pMiss);
}

void DecodeRun(const uint8_t* pWords, size_t n, CPixel16* p)
{
#ifdef CODEC_AVX2
    if (CpuFeatures::HasAvx2())
        return DecodeRunAvx2(pWords, n, p);
#endif
    DecodeLoop(pWords, n, p);
}

// The words of n pixels: the formula's words, then the search for those that miss. Neighbouring pixels are often
// equal (flat fills, clipped highlights), so the last searched pixel's word is kept.
void EncodeRun(const CPixel16* p, size_t n, uint8_t* pWords, uint8_t* pMiss)
{
    FormulaRun(p, n, pWords, pMiss);
    int nLastR = -1, nLastG = -1, nLastB = -1;
    uint32_t nLastWord = 0;
    for (size_t i = 0; i < n; ++i)
    {
        if (!pMiss[i])
            continue;
        if (p[i].r != nLastR || p[i].g != nLastG || p[i].b != nLastB)
        {
            nLastR = p[i].r;
            nLastG = p[i].g;
            nLastB = p[i].b;
            nLastWord = SearchWord(nLastR, nLastG, nLastB, LoadWord(pWords + 4 * i));
        }
        StoreWord(pWords + 4 * i, nLastWord);
    }
}

// Strips, and so slots, for nSlabs slabs: one a thread of the helper pool, no more than there are slabs.
size_t SlotCount(size_t nSlabs)
{
    return std::max<size_t>(1, std::min<size_t>(nSlabs, size_t(std::max(1, StripThreads()))));
}

// Runs slabs 0..nSlabs-1 through two steps as nSlots strips of the helper pool (Lib/ImageCore/StripRunner.h). Each
// strip takes the next slab not yet taken into its own slot: the parallel step (the pixel work) runs at once, the
// serial step (reading or writing the file) when every earlier slab has had its serial step, so the file is read or
// written in slab order whatever thread a strip runs on, and a strip waits only for slabs other running strips hold.
// With bSerialFirst the serial step fills the slot and the parallel step empties it (reading); otherwise the other
// way round (writing). fnSide, when given, runs as one more strip, handed out first, beside the slabs. A strip polls
// the job's abort before it takes a slab and before its serial step, so an abort stops the record within one slab a
// thread. False when a serial step or fnSide fails or the job is aborted; the steps must not throw.
template <class FSerial, class FParallel>
bool RunSlabs(size_t nSlabs, size_t nSlots, bool bSerialFirst, FSerial serial, FParallel parallel,
              const std::function<bool()>& fnSide = nullptr)
{
    std::mutex mx;
    std::condition_variable cv;
    size_t nClaimed = 0, nSerialDone = 0, nParallelDone = 0;
    bool bStop = false;
    bool bSideOk = !fnSide;
    auto takeSlabs = [&](size_t slot) {
        for (;;)
        {
            size_t s = 0;
            {
                std::lock_guard<std::mutex> lock(mx);
                if (bStop || nClaimed >= nSlabs)
                    return;
                s = nClaimed++;
            }
            bool bOk = !IsStripWorkAborted();
            if (bOk && !bSerialFirst)
                parallel(s, slot);
            if (bOk)
            {
                std::unique_lock<std::mutex> lock(mx);
                cv.wait(lock, [&] { return bStop || nSerialDone == s; });
                bOk = !bStop;
            }
            // Only the strip whose turn it is gets here, so serial steps never overlap.
            bOk = bOk && !IsStripWorkAborted() && serial(s, slot);
            {
                std::lock_guard<std::mutex> lock(mx);
                if (bOk)
                    nSerialDone = s + 1;
                else
                    bStop = true;
            }
            cv.notify_all();
            if (!bOk)
                return;
            if (bSerialFirst)
                parallel(s, slot);
            std::lock_guard<std::mutex> lock(mx);
            ++nParallelDone;
        }
    };
    const int nSide = fnSide ? 1 : 0;
    RunStrips(int(nSlots) + nSide, [&](int nStrip) {
        if (nStrip < nSide)
            bSideOk = fnSide();
        else
            takeSlabs(size_t(nStrip - nSide));
        return true;
    });
    return bSideOk && !bStop && nSerialDone == nSlabs && nParallelDone == nSlabs;
}

// The high byte of each pixel's alpha; true when any pixel is not opaque.
CODEC_LOOP bool AlphaLoop(const CPixel16* p, size_t n, uint8_t* pAlpha)
{
    unsigned nAll = 65535;
    for (size_t i = 0; i < n; ++i)
    {
        pAlpha[i] = uint8_t(p[i].a >> 8);
        nAll &= p[i].a;
    }
    return nAll != 65535;
}

#ifdef CODEC_AVX2
__attribute__((target("avx2"))) bool ExtractAlphaAvx2(const CPixel16* p, size_t n, uint8_t* pAlpha)
{
    return AlphaLoop(p, n, pAlpha);
}
#endif

bool ExtractAlpha(const CPixel16* p, size_t n, uint8_t* pAlpha)
{
#ifdef CODEC_AVX2
    if (CpuFeatures::HasAvx2())
        return ExtractAlphaAvx2(p, n, pAlpha);
#endif
    return AlphaLoop(p, n, pAlpha);
}

// ExtractAlpha in pieces of POLL_BYTES pixels with the job's abort polled between them; false when it came.
bool ExtractAlphaPolled(const CPixel16* p, size_t n, uint8_t* pAlpha, bool& bAnyAlpha)
{
    bAnyAlpha = false;
    for (size_t i = 0; i < n; i += POLL_BYTES)
    {
        if (IsStripWorkAborted())
            return false;
        bAnyAlpha = ExtractAlpha(p + i, std::min(POLL_BYTES, n - i), pAlpha + i) || bAnyAlpha;
    }
    return true;
}

bool SideFits(uint32_t n)
{
    return n >= 1 && n <= CODEC_MAX_SIDE;
}

bool RectInside(const CRectI& rect, uint32_t nWidth, uint32_t nHeight)
{
    return rect.width >= 1 && rect.height >= 1 && rect.x >= 0 && rect.y >= 0 &&
           uint64_t(rect.x) + uint64_t(rect.width) <= nWidth && uint64_t(rect.y) + uint64_t(rect.height) <= nHeight;
}

// Compresses nSize bytes into the stream compress() makes (zlib's default level: deflate's output does not depend on
// how the input is handed to it), in pieces of POLL_BYTES with the job's abort polled between them. The output's
// room is only reserved up front and handed to deflate POLL_BYTES at a time: filling the whole bound at once (tens
// of megabytes of fresh pages for a large photo) is one step no abort could cut. False when memory is short, zlib
// fails or the job is aborted.
bool CompressBlockPolled(const uint8_t* pData, size_t nSize, std::vector<uint8_t>& rgOut)
{
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    bool bOk = true;
    try
    {
        rgOut.clear();
        rgOut.reserve(compressBound(uLong(nSize)));
    }
    catch (const std::bad_alloc&)
    {
        bOk = false;
    }
    size_t nDone = 0;
    bool bEnd = false;
    while (bOk && !bEnd)
    {
        if (zs.avail_out == 0)
        {
            // Within the reserved capacity: no reallocation moves what deflate has written.
            const size_t nUsed = zs.total_out;
            const size_t nRoom = std::min(POLL_BYTES, rgOut.capacity() - nUsed);
            if (nRoom == 0)
            {
                bOk = false; // beyond the bound: never for a healthy zlib
                break;
            }
            rgOut.resize(nUsed + nRoom);
            zs.next_out = rgOut.data() + nUsed;
            zs.avail_out = uInt(nRoom);
        }
        if (zs.avail_in == 0 && nDone < nSize)
        {
            const size_t nPiece = std::min(POLL_BYTES, nSize - nDone);
            zs.next_in = const_cast<Bytef*>(pData + nDone);
            zs.avail_in = uInt(nPiece);
            nDone += nPiece;
        }
        const int nResult = deflate(&zs, nDone == nSize ? Z_FINISH : Z_NO_FLUSH);
        bEnd = nResult == Z_STREAM_END;
        bOk = (bEnd || nResult == Z_OK) && !IsStripWorkAborted();
    }
    if (bOk)
        rgOut.resize(zs.total_out);
    deflateEnd(&zs);
    return bOk;
}

// Compresses nSize bytes; the result is empty only when memory is short or zlib fails.
bool CompressBlock(const uint8_t* pData, size_t nSize, std::vector<uint8_t>& rgOut)
{
    try
    {
        uLongf nLen = compressBound(uLong(nSize));
        rgOut.resize(nLen);
        if (compress(rgOut.data(), &nLen, pData, uLong(nSize)) != Z_OK)
            return false;
        rgOut.resize(nLen);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool WriteBlock(FILE* pFile, const std::vector<uint8_t>& rgData)
{
    return WriteU64(pFile, rgData.size()) && WriteBytes(pFile, rgData.data(), rgData.size());
}

// Reads a stored zlib stream of length nLen and inflates it into exactly nSize bytes at pOut. The length must be
// non-zero, no longer than any stream of nSize bytes can be, and present in the file, before anything is allocated.
bool ReadBlockInto(FILE* pFile, uint64_t nLen, uint8_t* pOut, size_t nSize)
{
    if (nLen == 0 || nLen > compressBound(uLong(nSize)) || nLen > RemainingBytes(pFile))
        return false;
    Bytes pStream = NewBytes(size_t(nLen));
    if (!pStream || !ReadBytes(pFile, pStream.get(), size_t(nLen)))
        return false;
    uLongf nOut = uLongf(nSize);
    return uncompress(pOut, &nOut, pStream.get(), uLong(nLen)) == Z_OK && nOut == nSize;
}

bool ReadSizedBlock(FILE* pFile, uint8_t* pOut, size_t nSize)
{
    uint64_t nLen = 0;
    return ReadU64(pFile, &nLen) && ReadBlockInto(pFile, nLen, pOut, nSize);
}

// Copies rect of the image into a new rect-sized image.
bool CopyRect(const CHalvicImage8* pImage, const CRectI& rect, CHalvicImage8& imgWork)
{
    if (!imgWork.Create(uint32_t(rect.width), uint32_t(rect.height)))
        return false;
    for (int row = 0; row < rect.height; ++row)
        std::copy_n(pImage->GetBuffer(rect.x, rect.y + row), rect.width, imgWork.GetBuffer(0, row));
    return true;
}

// The alpha bytes of the image, compressed.
bool CompressAlpha(const CHalvicImage8& img, std::vector<uint8_t>& rgOut)
{
    Bytes pAlpha = NewBytes(img.m_nTotalPixel);
    if (!pAlpha)
        return false;
    for (size_t i = 0; i < img.m_nTotalPixel; ++i)
        pAlpha[i] = img.m_pBits[i].a;
    return CompressBlock(pAlpha.get(), img.m_nTotalPixel, rgOut);
}

inline uint8_t LowByte(const CPixel8& yuv)
{
    // ToYUV leaves Y in r, U in g, V in b.
    return uint8_t(((yuv.r & 0x0F) << 4) | ((yuv.g & 3) << 2) | (yuv.b & 3));
}

inline uint16_t ColourValue(const CPixel8& yuv)
{
    return uint16_t(((yuv.r >> 4) << 12) | ((yuv.g >> 2) << 6) | (yuv.b >> 2));
}

// ---- The 8-bit record of a 16-bit image ----
// The record keeps YUV bytes, and the decoder's YUV -> RGB is not the inverse of the encoder's RGB -> YUV: only a
// quarter of the 8-bit colours are the decoding of any YUV triple, and the formula's triple of a colour decodes to
// the colour itself for almost none. Recorded through the formula, a restored state records differently again, so
// undo, redo and undo again drift the colours. The record of a 16-bit image therefore stores, for each colour, the
// smallest triple that decodes to it, and for a colour that no triple decodes to, the triple stored for the decoding
// of its formula triple (so it reads back as the formula always gave it). A colour read back is then always recorded
// as the very bytes it was read from.

constexpr uint32_t COLOURS_8 = uint32_t(1) << 24;
constexpr uint32_t NO_TRIPLE = 0xFFFFFFFF;
constexpr uint32_t TRIPLES_A_LUMA = uint32_t(1) << 16;

inline uint32_t PackTriple(const CPixel8& p)
{
    // An RGB colour as r, g, b from the top byte down; a YUV triple (ToYUV leaves Y in r, U in g, V in b) alike.
    return (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b;
}

// For each 8-bit colour, the YUV triple its 16-bit record stores (see above). Made on first use: 64 MB.
// The 8-bit record's pixels move in pieces of this many between the strips of the helper pool.
constexpr size_t PIECE_PIXELS_8 = size_t(1) << 16;
// Within a piece, pixels convert through a buffer on the stack this many at a time: a piece-sized buffer from the
// heap would be mapped and unmapped for every piece, and the page faults and cross-core unmaps cost more than the
// conversion.
constexpr size_t BLOCK_PIXELS_8 = 2048;

// Runs fnPiece over pieces [0, nPieces) on the helper pool; false unless every piece ran and returned true (an
// aborted job skips pieces).
bool RunPieces(size_t nPieces, const std::function<bool(size_t)>& fnPiece)
{
    const size_t nStrips = std::max<size_t>(1, std::min<size_t>(nPieces, size_t(std::max(1, StripThreads()))));
    std::atomic<size_t> nNext{0}, nDone{0};
    std::atomic<bool> bFailed{false};
    RunStrips(int(nStrips), [&](int) {
        for (size_t i = nNext++; i < nPieces && !bFailed; i = nNext++)
        {
            if (IsStripWorkAborted() || !fnPiece(i))
            {
                bFailed = true;
                break;
            }
            ++nDone;
        }
        return true;
    });
    return !bFailed && nDone == nPieces;
}

class CCanonicalTriples
{
public:
    // Made on the helper pool a luma (then a block of colours) a piece; false when a piece could not run.
    bool Make()
    {
        m_pTriples.reset(new (std::nothrow) uint32_t[COLOURS_8]);
        if (!m_pTriples)
            return false;
        std::fill_n(m_pTriples.get(), COLOURS_8, NO_TRIPLE);
        // Every triple decoded, a luma at a time through the decoder itself; each colour keeps the smallest triple
        // that reaches it, whichever luma's piece gets there first.
        if (!RunPieces(256, [&](size_t nY) {
                CPixel8 rgWork[BLOCK_PIXELS_8];
                for (uint32_t k0 = 0; k0 < TRIPLES_A_LUMA; k0 += BLOCK_PIXELS_8)
                {
                    for (uint32_t k = 0; k < BLOCK_PIXELS_8; ++k)
                        rgWork[k] = CPixel8(uint8_t(nY), uint8_t((k0 + k) >> 8), uint8_t(k0 + k), 255);
                    CHalvicImage8::ToRGB(rgWork, BLOCK_PIXELS_8);
                    for (uint32_t k = 0; k < BLOCK_PIXELS_8; ++k)
                        KeepSmaller(&m_pTriples[PackTriple(rgWork[k])], uint32_t(nY << 16) | (k0 + k));
                }
                return true;
            }))
            return false;
        // The colours no triple reaches: through the formula and the decoder to one that a triple does (a decoded
        // colour, so its entry is already final).
        return RunPieces(COLOURS_8 / TRIPLES_A_LUMA, [&](size_t nPiece) {
            CPixel8 rgWork[BLOCK_PIXELS_8];
            const uint32_t nFrom = uint32_t(nPiece) * TRIPLES_A_LUMA;
            for (uint32_t c0 = nFrom; c0 < nFrom + TRIPLES_A_LUMA; c0 += BLOCK_PIXELS_8)
            {
                for (uint32_t k = 0; k < BLOCK_PIXELS_8; ++k)
                {
                    const uint32_t c = c0 + k;
                    rgWork[k] = CPixel8(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255);
                }
                CHalvicImage8::ToYUV(rgWork, BLOCK_PIXELS_8);
                CHalvicImage8::ToRGB(rgWork, BLOCK_PIXELS_8);
                for (uint32_t k = 0; k < BLOCK_PIXELS_8; ++k)
                    if (m_pTriples[c0 + k] == NO_TRIPLE)
                        m_pTriples[c0 + k] = m_pTriples[PackTriple(rgWork[k])];
            }
            return true;
        });
    }

    uint32_t Of(const CPixel8& colour) const { return m_pTriples[PackTriple(colour)]; }

private:
    static void KeepSmaller(uint32_t* pEntry, uint32_t nTriple)
    {
        uint32_t nOld = __atomic_load_n(pEntry, __ATOMIC_RELAXED);
        while (nTriple < nOld &&
               !__atomic_compare_exchange_n(pEntry, &nOld, nTriple, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
        {
        }
    }

    std::unique_ptr<uint32_t[]> m_pTriples;
};

// The table, made once for the process; null when memory was short (the next call tries again).
const CCanonicalTriples* CanonicalTriples()
{
    static std::mutex s_mx;
    static std::unique_ptr<CCanonicalTriples> s_pTable;
    std::lock_guard<std::mutex> lock(s_mx);
    if (!s_pTable)
    {
        std::unique_ptr<CCanonicalTriples> pTable(new (std::nothrow) CCanonicalTriples);
        if (!pTable || !pTable->Make())
            return nullptr;
        s_pTable = std::move(pTable);
    }
    return s_pTable.get();
}

// Deflates blocks as zlib streams with the helper pool: each block is cut into pieces of DEFLATE_PIECE bytes that
// are deflated at once, each ending on a byte boundary (a sync flush, the last one finishing the stream) and
// needing nothing of the pieces before it; the pieces one after the other, between the zlib header and the
// combined checksum, are one valid stream that any inflate reads. The pieces depend only on the block's bytes,
// so the stream does not depend on how many helpers ran.
constexpr size_t DEFLATE_PIECE = size_t(1) << 20;
constexpr uint8_t ZLIB_HEADER[2] = {0x78, 0x9C}; // deflate, 32K window, default level

struct DEFLATE_JOB
{
    const uint8_t* pData;
    size_t nSize;
    std::vector<uint8_t>* pOut;
};

bool DeflatePiece(const uint8_t* pData, size_t nSize, bool bLast, std::vector<uint8_t>& rgOut, uLong* pAdler)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    bool bOk = false;
    try
    {
        // Room for the piece as stored blocks plus the flush marker, kept by the thread from piece to piece: fresh
        // room of the bound's size for every piece costs more in page faults than the deflating itself.
        thread_local std::vector<uint8_t> rgRoom;
        const size_t nBound = deflateBound(&zs, uLong(nSize)) + 16;
        if (rgRoom.size() < nBound)
            rgRoom.resize(nBound);
        zs.next_in = const_cast<Bytef*>(pData);
        zs.avail_in = uInt(nSize);
        zs.next_out = rgRoom.data();
        zs.avail_out = uInt(nBound);
        const int nResult = deflate(&zs, bLast ? Z_FINISH : Z_SYNC_FLUSH);
        bOk = (bLast ? nResult == Z_STREAM_END : nResult == Z_OK) && zs.avail_in == 0 && zs.avail_out > 0;
        rgOut.assign(rgRoom.begin(), rgRoom.begin() + std::ptrdiff_t(zs.total_out));
    }
    catch (const std::bad_alloc&)
    {
        bOk = false;
    }
    deflateEnd(&zs);
    *pAdler = adler32(adler32(0L, Z_NULL, 0), pData, uInt(nSize));
    return bOk;
}

bool CompressBlocks(const std::vector<DEFLATE_JOB>& rgJobs)
{
    struct PIECE
    {
        size_t nJob;
        size_t nFrom, nSize;
        bool bLast;
        std::vector<uint8_t> rgOut;
        uLong nAdler = 0;
    };
    std::vector<PIECE> rgPieces;
    for (size_t j = 0; j < rgJobs.size(); ++j)
    {
        const size_t nSize = rgJobs[j].nSize;
        if (nSize == 0)
            return false;
        for (size_t nFrom = 0; nFrom < nSize; nFrom += DEFLATE_PIECE)
        {
            const size_t n = std::min(DEFLATE_PIECE, nSize - nFrom);
            rgPieces.push_back({j, nFrom, n, nFrom + n == nSize, {}, 0});
        }
    }
    if (!RunPieces(rgPieces.size(), [&](size_t i) {
            PIECE& piece = rgPieces[i];
            return DeflatePiece(rgJobs[piece.nJob].pData + piece.nFrom, piece.nSize, piece.bLast, piece.rgOut,
                                &piece.nAdler);
        }))
        return false;
    try
    {
        size_t nPiece = 0;
        for (size_t j = 0; j < rgJobs.size(); ++j)
        {
            std::vector<uint8_t>& rgOut = *rgJobs[j].pOut;
            size_t nTotal = sizeof(ZLIB_HEADER) + 4;
            for (size_t k = nPiece; k < rgPieces.size() && rgPieces[k].nJob == j; ++k)
                nTotal += rgPieces[k].rgOut.size();
            rgOut.reserve(nTotal);
            rgOut.assign(ZLIB_HEADER, ZLIB_HEADER + sizeof(ZLIB_HEADER));
            uLong nAdler = adler32(0L, Z_NULL, 0);
            for (; nPiece < rgPieces.size() && rgPieces[nPiece].nJob == j; ++nPiece)
            {
                const PIECE& piece = rgPieces[nPiece];
                rgOut.insert(rgOut.end(), piece.rgOut.begin(), piece.rgOut.end());
                nAdler = adler32_combine(nAdler, piece.nAdler, z_off_t(piece.nSize));
            }
            for (int nShift = 24; nShift >= 0; nShift -= 8)
                rgOut.push_back(uint8_t(nAdler >> nShift));
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}
} // namespace

// The buffers EncodeAs8 fills: the low bytes, the colour block and the alpha block side by side in one allocation,
// and the compressed blocks. Kept by the codec between records: fresh buffers of 4 bytes a pixel cost a page fault
// every 4 KB on first touch, which at 12 MP takes longer than converting and deflating the pixels.
struct CLosslessCodec::CWorkBuffers
{
    Bytes pBytes;
    size_t nCapacity = 0;
    std::vector<uint8_t> rgColourStream, rgAlphaStream;

    // At least n bytes, or null when memory is short (the old buffer is freed before a larger one is taken).
    uint8_t* Reserve(size_t n)
    {
        if (n > nCapacity)
        {
            pBytes.reset();
            nCapacity = 0;
            pBytes = NewBytes(n);
            if (!pBytes)
                return nullptr;
            nCapacity = n;
        }
        return pBytes.get();
    }
};

CLosslessCodec::CLosslessCodec() = default;
CLosslessCodec::~CLosslessCodec() = default;

void CLosslessCodec::ReleaseBuffers()
{
    m_pBuffers.reset();
}

uint32_t CLosslessCodec::EncodeWord(int nR, int nG, int nB)
{
    return PixelWord(std::clamp(nR, 0, 65535), std::clamp(nG, 0, 65535), std::clamp(nB, 0, 65535));
}

void CLosslessCodec::DecodeWord(uint32_t nWord, int* pR, int* pG, int* pB)
{
    DecodeWordInline(nWord, *pR, *pG, *pB);
}

// ---------------------------------------------------------------------------------------------------------------
// 16-bit image record

bool CLosslessCodec::Encode(const CHalvicImage16* pImage, FILE* pFile)
{
    if (!pImage || !pImage->m_pBits || !SideFits(pImage->m_nWidth) || !SideFits(pImage->m_nHeight) || !pFile)
        return false;
    const size_t nPixels = size_t(pImage->m_nWidth) * pImage->m_nHeight;
    const size_t nSlabs = (nPixels + SLAB_PIXELS - 1) / SLAB_PIXELS;
    const size_t nSlabPixels = std::min(SLAB_PIXELS, nPixels);
    const size_t nSlots = SlotCount(nSlabs);
    Bytes pAlpha = NewBytes(nPixels);
    // Each slot: the slab's words, then its miss flags.
    Bytes pSlots = NewBytes(5 * nSlabPixels * nSlots);
    if (!pAlpha || !pSlots)
        return false;
    if (!WriteU16(pFile, uint16_t(pImage->m_nWidth)) || !WriteU16(pFile, uint16_t(pImage->m_nHeight)))
        return false;

    // The alpha bytes and their stream (the one part that cannot be split) are made in a strip of their own while
    // the words are computed and written. A failed compression is a failure: writing the image as opaque would
    // lose its alpha.
    bool bAlpha = false, bAlphaOk = false;
    std::vector<uint8_t> rgStream;
    auto makeAlpha = [&] {
        bAlphaOk = ExtractAlphaPolled(pImage->m_pBits, nPixels, pAlpha.get(), bAlpha) &&
                   (!bAlpha || CompressBlockPolled(pAlpha.get(), nPixels, rgStream));
        return bAlphaOk;
    };

    const CPixel16* pBits = pImage->m_pBits;
    uint8_t* pSlotBase = pSlots.get();
    auto slabSize = [&](size_t s) { return std::min(SLAB_PIXELS, nPixels - s * SLAB_PIXELS); };
    const bool bWords = RunSlabs(
        nSlabs, nSlots, /*bSerialFirst=*/false,
        [&](size_t s, size_t slot) { return WriteBytes(pFile, pSlotBase + 5 * nSlabPixels * slot, 4 * slabSize(s)); },
        [&](size_t s, size_t slot) {
            uint8_t* pWords = pSlotBase + 5 * nSlabPixels * slot;
            EncodeRun(pBits + s * SLAB_PIXELS, slabSize(s), pWords, pWords + 4 * nSlabPixels);
        },
        makeAlpha);
    if (!bWords || !bAlphaOk)
        return false;
    if (!bAlpha)
        return WriteU8(pFile, 0);
    return WriteU8(pFile, 1) && WriteBlock(pFile, rgStream);
}

bool CLosslessCodec::Decode(FILE* pFile, CHalvicImage16* pImage)
{
    uint16_t nWidth = 0, nHeight = 0;
    if (!pImage || !ReadU16(pFile, &nWidth) || !ReadU16(pFile, &nHeight) || nWidth == 0 || nHeight == 0)
        return false;
    const size_t nPixels = size_t(nWidth) * nHeight;
    // The pixel words must all be there before the image is allocated.
    if (RemainingBytes(pFile) < 4 * uint64_t(nPixels))
        return false;
    const size_t nSlabs = (nPixels + SLAB_PIXELS - 1) / SLAB_PIXELS;
    const size_t nSlabPixels = std::min(SLAB_PIXELS, nPixels);
    const size_t nSlots = SlotCount(nSlabs);
    Bytes pSlots = NewBytes(4 * nSlabPixels * nSlots);
    if (!pSlots || !pImage->Create(nWidth, nHeight))
        return false;
    CPixel16* pBits = pImage->m_pBits;
    uint8_t* pSlotBase = pSlots.get();
    auto slabSize = [&](size_t s) { return std::min(SLAB_PIXELS, nPixels - s * SLAB_PIXELS); };
    if (!RunSlabs(
            nSlabs, nSlots, /*bSerialFirst=*/true,
            [&](size_t s, size_t slot) { return ReadBytes(pFile, pSlotBase + 4 * nSlabPixels * slot, 4 * slabSize(s)); },
            [&](size_t s, size_t slot) {
                DecodeRun(pSlotBase + 4 * nSlabPixels * slot, slabSize(s), pBits + s * SLAB_PIXELS);
            }))
        return false;
    pSlots.reset();
    // Our writer always ends the record with the flag; a missing flag means the record was cut short.
    uint8_t nFlag = 0;
    if (!ReadU8(pFile, &nFlag) || nFlag > 1)
        return false;
    if (nFlag == 0)
        return true;
    Bytes pAlpha = NewBytes(nPixels);
    if (!pAlpha || !ReadSizedBlock(pFile, pAlpha.get(), nPixels))
        return false;
    CPixel16* p = pImage->m_pBits;
    for (size_t i = 0; i < nPixels; ++i, ++p)
        p->a = pAlpha[i] == 255 ? 65535 : uint16_t(pAlpha[i] << 8);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Channel records (deflated and exact) start alike: width and height, both 0 for a channel without a plane.

namespace
{
// False for a missing channel or file, or a plane too large for the head.
bool ChannelFits(const CChannel8* pChannel, FILE* pFile)
{
    return pChannel && pFile &&
           (!pChannel->m_pBits || (SideFits(pChannel->m_nWidth) && SideFits(pChannel->m_nHeight)));
}

enum class CHANNEL_HEAD
{
    Failed,
    NoPlane, // the channel has been freed; the record is complete
    Plane,
};

CHANNEL_HEAD ReadChannelHead(FILE* pFile, CChannel8* pChannel, uint16_t* pWidth, uint16_t* pHeight)
{
    if (!pChannel || !ReadU16(pFile, pWidth) || !ReadU16(pFile, pHeight))
        return CHANNEL_HEAD::Failed;
    if (*pWidth == 0 || *pHeight == 0)
    {
        pChannel->Free();
        return CHANNEL_HEAD::NoPlane;
    }
    return CHANNEL_HEAD::Plane;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Exact 16-bit image record

bool CLosslessCodec::EncodeExact(const CHalvicImage16* pImage, FILE* pFile)
{
    if (!pImage || !pImage->m_pBits || !SideFits(pImage->m_nWidth) || !SideFits(pImage->m_nHeight) || !pFile)
        return false;
    // A pixel is four 16-bit lanes one after the other, and the rows lie one after the other.
    static_assert(sizeof(CPixel16) == 4 * sizeof(uint16_t), "a pixel is four packed 16-bit values");
    return WriteU16(pFile, uint16_t(pImage->m_nWidth)) && WriteU16(pFile, uint16_t(pImage->m_nHeight)) &&
           ExactPack::WriteValues(pFile, &pImage->m_pBits->b, size_t(pImage->m_nWidth) * pImage->m_nHeight, 4);
}

bool CLosslessCodec::DecodeExact(FILE* pFile, CHalvicImage16* pImage)
{
    uint16_t nWidth = 0, nHeight = 0;
    if (!pImage || !ReadU16(pFile, &nWidth) || !ReadU16(pFile, &nHeight) || nWidth == 0 || nHeight == 0)
        return false;
    const size_t nPixels = size_t(nWidth) * nHeight;
    if (RemainingBytes(pFile) >= ExactPack::LeastBytes(nPixels, 4) && pImage->Create(nWidth, nHeight) &&
        ExactPack::ReadValues(pFile, &pImage->m_pBits->b, nPixels, 4))
        return true;
    pImage->Free();
    return false;
}

bool CLosslessCodec::EncodeExactChannel(const CChannel8* pChannel, FILE* pFile)
{
    if (!ChannelFits(pChannel, pFile))
        return false;
    if (!pChannel->m_pBits)
        return WriteU32(pFile, 0);
    return WriteU16(pFile, uint16_t(pChannel->m_nWidth)) && WriteU16(pFile, uint16_t(pChannel->m_nHeight)) &&
           ExactPack::WriteSamples(pFile, pChannel->m_pBits, size_t(pChannel->m_nWidth) * pChannel->m_nHeight);
}

bool CLosslessCodec::DecodeExactChannel(FILE* pFile, CChannel8* pChannel)
{
    uint16_t nWidth = 0, nHeight = 0;
    const CHANNEL_HEAD eHead = ReadChannelHead(pFile, pChannel, &nWidth, &nHeight);
    if (eHead != CHANNEL_HEAD::Plane)
        return eHead == CHANNEL_HEAD::NoPlane;
    if (RemainingBytes(pFile) >= ExactPack::LeastBytes(size_t(nWidth) * nHeight, 1) &&
        pChannel->Create(nWidth, nHeight) && ExactPack::ReadSamples(pFile, pChannel->m_pBits, size_t(nWidth) * nHeight))
        return true;
    pChannel->Free();
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// 8-bit image record

bool CLosslessCodec::Encode(const CHalvicImage8* pImage, FILE* pFile, const CRectI& rect, uint8_t nAlpha)
{
    if (!pImage || !pImage->m_pBits || !pFile || !RectInside(rect, pImage->m_nWidth, pImage->m_nHeight))
        return false;
    CHalvicImage8 imgWork;
    if (!CopyRect(pImage, rect, imgWork))
        return false;
    const size_t nPixels = imgWork.m_nTotalPixel;
    std::vector<uint8_t> rgAlphaStream;
    // Compressed before anything is written, so a flag never stands without its block.
    if (nAlpha && !CompressAlpha(imgWork, rgAlphaStream))
        return false;
    imgWork.ToYUV();
    Bytes pLow = NewBytes(nPixels);
    Bytes pColour = NewBytes(2 * nPixels);
    if (!pLow || !pColour)
        return false;
    for (size_t i = 0; i < nPixels; ++i)
    {
        pLow[i] = LowByte(imgWork.m_pBits[i]);
        PutU16(pColour.get() + 2 * i, ColourValue(imgWork.m_pBits[i]));
    }
    imgWork.Free();
    std::vector<uint8_t> rgColourStream;
    if (!CompressBlock(pColour.get(), 2 * nPixels, rgColourStream))
        return false;
    if (!WriteBytes(pFile, pLow.get(), nPixels) || !WriteBlock(pFile, rgColourStream) ||
        !WriteU8(pFile, nAlpha ? 1 : 0))
        return false;
    return !nAlpha || WriteBlock(pFile, rgAlphaStream);
}

bool CLosslessCodec::Decode(FILE* pFile, CHalvicImage8* pImage, const CRectI& rect)
{
    if (!pImage || !pImage->m_pBits || !RectInside(rect, pImage->m_nWidth, pImage->m_nHeight))
        return false;
    const size_t nPixels = size_t(rect.width) * rect.height;
    if (RemainingBytes(pFile) < nPixels)
        return false;
    Bytes pLow = NewBytes(nPixels);
    Bytes pColour = NewBytes(2 * nPixels);
    CHalvicImage8 imgWork;
    if (!pLow || !pColour || !ReadBytes(pFile, pLow.get(), nPixels) ||
        !ReadSizedBlock(pFile, pColour.get(), 2 * nPixels) || !imgWork.Create(uint32_t(rect.width), uint32_t(rect.height)))
        return false;
    for (size_t i = 0; i < nPixels; ++i)
    {
        const uint16_t v = GetU16(pColour.get() + 2 * i);
        const uint8_t low = pLow[i];
        CPixel8& px = imgWork.m_pBits[i];
        px.r = uint8_t(((v >> 8) & 0xF0) | (low >> 4));
        px.g = uint8_t((((v >> 6) & 0x3F) << 2) | ((low >> 2) & 3));
        px.b = uint8_t(((v & 0x3F) << 2) | (low & 3));
        px.a = 255;
    }
    pColour.reset();
    imgWork.ToRGB();
    // The alpha block is read before the target is touched, so a bad record leaves the image as it was.
    uint8_t nFlag = 0;
    if (!ReadU8(pFile, &nFlag))
        return false;
    if (nFlag)
    {
        if (!ReadSizedBlock(pFile, pLow.get(), nPixels))
            return false;
        for (size_t i = 0; i < nPixels; ++i)
            imgWork.m_pBits[i].a = pLow[i];
    }
    for (int row = 0; row < rect.height; ++row)
        std::copy_n(imgWork.GetBuffer(0, row), rect.width, pImage->GetBuffer(rect.x, rect.y + row));
    return true;
}

bool CLosslessCodec::EncodeAs8(const CHalvicImage16* pImage, FILE* pFile)
{
    if (!pImage || !pImage->m_pBits || !pFile || pImage->m_nTotalPixel == 0)
        return false;
    const CCanonicalTriples* pTriples = CanonicalTriples();
    const size_t nPixels = pImage->m_nTotalPixel;
    if (!m_pBuffers)
        m_pBuffers.reset(new (std::nothrow) CWorkBuffers);
    uint8_t* const pWork = m_pBuffers ? m_pBuffers->Reserve(4 * nPixels) : nullptr;
    if (!pTriples || !pWork)
        return false;
    uint8_t* const pLow = pWork;
    uint8_t* const pColour = pWork + nPixels;
    uint8_t* const pAlpha = pWork + 3 * nPixels;
    // The pixels as 8-bit sRGB, then their triples split into the record's blocks, a piece at a time.
    const size_t nPieces = (nPixels + PIECE_PIXELS_8 - 1) / PIECE_PIXELS_8;
    std::atomic<bool> bAnyAlpha{false};
    const bool bConverted = RunPieces(nPieces, [&](size_t nPiece) {
        const size_t nFrom = nPiece * PIECE_PIXELS_8, nTo = std::min(nFrom + PIECE_PIXELS_8, nPixels);
        CPixel8 rgRgb[BLOCK_PIXELS_8];
        bool bAlpha = false;
        for (size_t i0 = nFrom; i0 < nTo; i0 += BLOCK_PIXELS_8)
        {
            const size_t n = std::min(BLOCK_PIXELS_8, nTo - i0);
            CColorSpace::PixelToSRGB8(pImage->m_pBits + i0, rgRgb, int(n));
            for (size_t k = 0; k < n; ++k)
            {
                const uint32_t nTriple = pTriples->Of(rgRgb[k]);
                const CPixel8 yuv(uint8_t(nTriple >> 16), uint8_t(nTriple >> 8), uint8_t(nTriple), 0);
                pLow[i0 + k] = LowByte(yuv);
                PutU16(pColour + 2 * (i0 + k), ColourValue(yuv));
                pAlpha[i0 + k] = rgRgb[k].a;
                bAlpha = bAlpha || rgRgb[k].a != 255;
            }
        }
        if (bAlpha)
            bAnyAlpha = true;
        return true;
    });
    if (!bConverted)
        return false;
    // The blocks compressed together, in pieces on the helper pool.
    const bool bAlpha = bAnyAlpha;
    std::vector<uint8_t>& rgColourStream = m_pBuffers->rgColourStream;
    std::vector<uint8_t>& rgAlphaStream = m_pBuffers->rgAlphaStream;
    std::vector<DEFLATE_JOB> rgJobs = {{pColour, 2 * nPixels, &rgColourStream}};
    if (bAlpha)
        rgJobs.push_back({pAlpha, nPixels, &rgAlphaStream});
    const bool bCompressed = CompressBlocks(rgJobs);
    if (!bCompressed || !WriteBytes(pFile, pLow, nPixels) || !WriteBlock(pFile, rgColourStream) ||
        !WriteU8(pFile, bAlpha ? 1 : 0))
        return false;
    return !bAlpha || WriteBlock(pFile, rgAlphaStream);
}

bool CLosslessCodec::DecodeAs8(FILE* pFile, CHalvicImage16* pImage)
{
    if (!pImage)
        return false;
    return DecodeAs8(pFile, pImage, CRectI(0, 0, int(pImage->m_nWidth), int(pImage->m_nHeight)));
}

bool CLosslessCodec::DecodeAs8(FILE* pFile, CHalvicImage16* pImage, const CRectI& rect)
{
    if (!pImage || !pImage->m_pBits || !pFile || !RectInside(rect, pImage->m_nWidth, pImage->m_nHeight))
        return false;
    const size_t nWidth = size_t(rect.width);
    const size_t nPixels = nWidth * size_t(rect.height);
    if (RemainingBytes(pFile) < nPixels)
        return false;
    // The whole record is read before the image is touched, so a bad record leaves it as it was.
    Bytes pLow = NewBytes(nPixels), pColour = NewBytes(2 * nPixels);
    if (!pLow || !pColour || !ReadBytes(pFile, pLow.get(), nPixels) ||
        !ReadSizedBlock(pFile, pColour.get(), 2 * nPixels))
        return false;
    uint8_t nFlag = 0;
    if (!ReadU8(pFile, &nFlag))
        return false;
    Bytes pAlpha;
    if (nFlag)
    {
        pAlpha = NewBytes(nPixels);
        if (!pAlpha || !ReadSizedBlock(pFile, pAlpha.get(), nPixels))
            return false;
    }
    // Pixel i of the record lands at column rect.x + i % width of row rect.y + i / width; a block of pixels is
    // converted whole and then laid out along the rows it spans.
    auto target = [&](size_t i) { return pImage->GetBuffer(rect.x + int(i % nWidth), rect.y + int(i / nWidth)); };
    const size_t nPieces = (nPixels + PIECE_PIXELS_8 - 1) / PIECE_PIXELS_8;
    return RunPieces(nPieces, [&](size_t nPiece) {
        const size_t nFrom = nPiece * PIECE_PIXELS_8, nTo = std::min(nFrom + PIECE_PIXELS_8, nPixels);
        CPixel8 rgWork[BLOCK_PIXELS_8];
        CPixel16 rgOut[BLOCK_PIXELS_8];
        for (size_t i0 = nFrom; i0 < nTo; i0 += BLOCK_PIXELS_8)
        {
            const size_t n = std::min(BLOCK_PIXELS_8, nTo - i0);
            for (size_t k = 0; k < n; ++k)
            {
                const uint16_t v = GetU16(pColour.get() + 2 * (i0 + k));
                const uint8_t low = pLow[i0 + k];
                rgWork[k] = CPixel8(uint8_t(((v >> 8) & 0xF0) | (low >> 4)),
                                    uint8_t((((v >> 6) & 0x3F) << 2) | ((low >> 2) & 3)),
                                    uint8_t(((v & 0x3F) << 2) | (low & 3)), 255);
            }
            CHalvicImage8::ToRGB(rgWork, uint32_t(n));
            if (pAlpha)
                for (size_t k = 0; k < n; ++k)
                    rgWork[k].a = pAlpha[i0 + k];
            CColorSpace::PixelFromSRGB8(rgOut, rgWork, int(n));
            for (size_t k = 0; k < n;)
            {
                const size_t nRun = std::min(n - k, nWidth - (i0 + k) % nWidth);
                std::copy_n(rgOut + k, nRun, target(i0 + k));
                k += nRun;
            }
        }
        return true;
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Channel record

bool CLosslessCodec::EncodeChannel(const CChannel8* pChannel, FILE* pFile)
{
    if (!ChannelFits(pChannel, pFile))
        return false;
    if (!pChannel->m_pBits)
        return WriteU32(pFile, 0);
    std::vector<uint8_t> rgStream;
    if (!CompressBlocks({{pChannel->m_pBits, size_t(pChannel->m_nWidth) * pChannel->m_nHeight, &rgStream}}))
        return false;
    return WriteU16(pFile, uint16_t(pChannel->m_nWidth)) && WriteU16(pFile, uint16_t(pChannel->m_nHeight)) &&
           WriteU32(pFile, uint32_t(rgStream.size())) && WriteBytes(pFile, rgStream.data(), rgStream.size());
}

bool CLosslessCodec::DecodeChannel(FILE* pFile, CChannel8* pChannel)
{
    uint16_t nWidth = 0, nHeight = 0;
    const CHANNEL_HEAD eHead = ReadChannelHead(pFile, pChannel, &nWidth, &nHeight);
    if (eHead != CHANNEL_HEAD::Plane)
        return eHead == CHANNEL_HEAD::NoPlane;
    uint32_t nLen = 0;
    const size_t nPixels = size_t(nWidth) * nHeight;
    if (!ReadU32(pFile, &nLen) || nLen == 0 || nLen > compressBound(uLong(nPixels)) || nLen > RemainingBytes(pFile))
        return false;
    Bytes pStream = NewBytes(nLen);
    if (!pStream || !ReadBytes(pFile, pStream.get(), nLen) || !pChannel->Create(nWidth, nHeight))
        return false;
    uLongf nOut = uLongf(nPixels);
    if (uncompress(pChannel->m_pBits, &nOut, pStream.get(), nLen) != Z_OK || nOut != nPixels)
    {
        // Never leave a half-inflated plane behind a failure.
        pChannel->Free();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Sparse (V2) record

bool CLosslessCodec::EncodeV2(const CHalvicImage8* pImage, FILE* pFile, const CRectI& rect, uint8_t nAlpha)
{
    if (!pImage || !pImage->m_pBits || !pFile || !RectInside(rect, pImage->m_nWidth, pImage->m_nHeight))
        return false;
    if (!nAlpha)
        return WriteU8(pFile, 0) && Encode(pImage, pFile, rect, 0);
    CHalvicImage8 imgWork;
    if (!CopyRect(pImage, rect, imgWork))
        return false;
    const size_t nPixels = imgWork.m_nTotalPixel;
    std::vector<uint8_t> rgAlphaStream, rgColourStream, rgLow;
    std::vector<uint8_t> rgColour;
    if (!CompressAlpha(imgWork, rgAlphaStream))
        return false;
    imgWork.ToYUV();
    try
    {
        for (size_t i = 0; i < nPixels; ++i)
        {
            const CPixel8& px = imgWork.m_pBits[i];
            if (px.a == 0)
                continue;
            rgLow.push_back(LowByte(px));
            const uint16_t v = ColourValue(px);
            rgColour.push_back(uint8_t(v));
            rgColour.push_back(uint8_t(v >> 8));
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    if (!rgColour.empty() && !CompressBlock(rgColour.data(), rgColour.size(), rgColourStream))
        return false;
    return WriteU8(pFile, nAlpha) && WriteBlock(pFile, rgAlphaStream) && WriteBlock(pFile, rgColourStream) &&
           WriteBlock(pFile, rgLow);
}

bool CLosslessCodec::DecodeV2(FILE* pFile, CHalvicImage8* pImage, const CRectI& rect)
{
    uint8_t nFlag = 0;
    if (!ReadU8(pFile, &nFlag))
        return false;
    if (!nFlag)
        return Decode(pFile, pImage, rect);
    if (!pImage || !pImage->m_pBits || !RectInside(rect, pImage->m_nWidth, pImage->m_nHeight))
        return false;
    CHalvicImage8 imgWork;
    if (!imgWork.Create(uint32_t(rect.width), uint32_t(rect.height)))
        return false;
    const size_t nPixels = imgWork.m_nTotalPixel;
    Bytes pAlpha = NewBytes(nPixels);
    if (!pAlpha || !ReadSizedBlock(pFile, pAlpha.get(), nPixels))
        return false;
    size_t nCount = 0;
    for (size_t i = 0; i < nPixels; ++i)
        nCount += pAlpha[i] != 0;

    // The colour stream holds exactly one value for each pixel with alpha, and only then is it present.
    uint64_t nColourLen = 0;
    if (!ReadU64(pFile, &nColourLen) || (nColourLen == 0) != (nCount == 0))
        return false;
    Bytes pColour = NewBytes(2 * nCount);
    if (!pColour || (nCount && !ReadBlockInto(pFile, nColourLen, pColour.get(), 2 * nCount)))
        return false;
    uint64_t nLowCount = 0;
    if (!ReadU64(pFile, &nLowCount) || nLowCount != nCount || nCount > RemainingBytes(pFile))
        return false;
    Bytes pLow = NewBytes(nCount);
    if (!pLow || !ReadBytes(pFile, pLow.get(), nCount))
        return false;

    size_t n = 0;
    for (size_t i = 0; i < nPixels; ++i)
    {
        CPixel8& px = imgWork.m_pBits[i];
        px = CPixel8(0, 0, 0, pAlpha[i]);
        if (pAlpha[i] == 0)
            continue;
        const uint16_t v = GetU16(pColour.get() + 2 * n);
        const uint8_t low = pLow[n++];
        px.r = uint8_t(((v >> 8) & 0xF0) + (low >> 4));
        px.g = uint8_t((((v >> 6) & 0x3F) << 2) + ((low >> 2) & 3));
        px.b = uint8_t(((v & 0x3F) << 2) + (low & 3));
    }
    imgWork.ToRGB();
    for (int row = 0; row < rect.height; ++row)
        std::copy_n(imgWork.GetBuffer(0, row), rect.width, pImage->GetBuffer(rect.x, rect.y + row));
    return true;
}
