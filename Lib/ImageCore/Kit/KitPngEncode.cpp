// The kit's PNG writer. The chunks are written here (signature, IHDR, PLTE, tRNS, pHYs, IDAT, IEND); the image data
// is filtered and deflated in strips of rows on the strip runner. Each strip is one run of raw deflate primed with
// the 32 KB of filtered bytes in front of it and ended by a sync flush, so the strips joined behind the zlib head are
// one zlib stream (the last strip finishes it), and the stream's Adler-32 is combined from the strips' own. Strips are
// cut by rows alone, so the file's bytes are the same whatever the number of threads. The image's write progress is
// told as strips finish.
#include "Lib/ImageCore/Kit/KitPng.h"
#include "Lib/ImageCore/Kit/PngRowFilter.h"
#include "Lib/ImageCore/StripRunner.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include <zlib.h>

namespace
{
constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t COLOR_TYPE_RGB = 2;
constexpr uint8_t COLOR_TYPE_PALETTE = 3;
constexpr uint8_t COLOR_TYPE_RGBA = 6;
// Deflate's window: the bytes in front of a strip that prime its dictionary.
constexpr size_t WINDOW_BYTES = 32768;
// Raw bytes of image data a strip holds at least; small enough that a 24 MP photo keeps 8 threads busy, large
// enough that the sync flush and the primed dictionary cost nothing measurable.
constexpr uint64_t STRIP_BYTES = uint64_t(2) << 20;
// Level 5 for filtered data with the adaptive row filter: faster than zlib's default level 6, for a photo's file about
// 5 % larger than libpng writes at its defaults (level 4 came to 9 %, level 3 to 18 %; PngSaveBench prints both).
constexpr int DEFLATE_LEVEL = 5;
constexpr int DEFLATE_MEM_LEVEL = 9;

void PutU32(std::vector<uint8_t>& rgOut, uint32_t v)
{
    const uint8_t rgBytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    rgOut.insert(rgOut.end(), rgBytes, rgBytes + 4);
}

// Appends a chunk: length, type, data, and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& rgOut, const char* pszType, const uint8_t* pData, size_t nSize)
{
    PutU32(rgOut, uint32_t(nSize));
    const size_t nTypeAt = rgOut.size();
    rgOut.insert(rgOut.end(), pszType, pszType + 4);
    if (nSize > 0)
        rgOut.insert(rgOut.end(), pData, pData + nSize);
    PutU32(rgOut, uint32_t(crc32(0, rgOut.data() + nTypeAt, uInt(4 + nSize))));
}

// The two bytes in front of the raw deflate data that make it a zlib stream with a 32 KB window.
void PutZlibHead(std::vector<uint8_t>& rgOut)
{
    const uint32_t nMethod = 0x78;
    const uint32_t nLevelBits = DEFLATE_LEVEL >= 7 ? 3 : DEFLATE_LEVEL == 6 ? 2 : DEFLATE_LEVEL >= 2 ? 1 : 0;
    uint32_t nFlags = nLevelBits << 6;
    nFlags += 31 - (nMethod * 256 + nFlags) % 31;
    rgOut.push_back(uint8_t(nMethod));
    rgOut.push_back(uint8_t(nFlags));
}

// How the kit image's rows become the file's rows: top-down, red first, alpha interleaved, or palette indices.
class CRowSource
{
public:
    explicit CRowSource(const CKitImage& img)
        : m_img(img), m_bIndexed(img.IsIndexed()), m_bAlpha(!img.IsIndexed() && img.HasAlpha()),
          m_nChannels(m_bIndexed ? 1 : m_bAlpha ? 4 : 3)
    {
    }
    uint32_t Channels() const { return m_nChannels; }
    size_t RowBytes() const { return size_t(m_img.GetWidth()) * m_nChannels; }
    bool Indexed() const { return m_bIndexed; }
    bool Alpha() const { return m_bAlpha; }

    // The file's row y into pOut (RowBytes bytes).
    void Read(uint32_t y, uint8_t* pOut) const
    {
        const uint32_t nWidth = m_img.GetWidth();
        const uint32_t nRow = m_img.GetHeight() - 1 - y;
        const uint8_t* pSrc = m_img.GetBits(nRow);
        if (m_bIndexed)
        {
            std::memcpy(pOut, pSrc, nWidth);
            return;
        }
        const uint8_t* pAlpha = m_bAlpha ? m_img.GetAlpha() + size_t(nRow) * nWidth : nullptr;
        for (uint32_t x = 0; x < nWidth; ++x, pSrc += 3)
        {
            pOut[0] = pSrc[2];
            pOut[1] = pSrc[1];
            pOut[2] = pSrc[0];
            if (pAlpha)
            {
                pOut[3] = pAlpha[x];
                pOut += 4;
            }
            else
                pOut += 3;
        }
    }

private:
    const CKitImage& m_img;
    bool m_bIndexed;
    bool m_bAlpha;
    uint32_t m_nChannels;
};

// Filters file rows [nFrom, nTo) into rgOut (filter byte + row each), reading the row above nFrom as the first
// row's prior. Palette rows are not filtered (filter 0), as filtering indices rarely helps.
void FilterRows(const CRowSource& source, uint32_t nFrom, uint32_t nTo, std::vector<uint8_t>& rgOut)
{
    const size_t nRowBytes = source.RowBytes();
    std::vector<uint8_t> rgPrior(nRowBytes, 0), rgRow(nRowBytes);
    if (nFrom > 0)
        source.Read(nFrom - 1, rgPrior.data());
    CPngRowFilter filter(nRowBytes, source.Channels());
    rgOut.resize(size_t(nTo - nFrom) * (nRowBytes + 1));
    uint8_t* pOut = rgOut.data();
    for (uint32_t y = nFrom; y < nTo; ++y, pOut += nRowBytes + 1)
    {
        source.Read(y, rgRow.data());
        if (source.Indexed())
        {
            pOut[0] = 0;
            std::memcpy(pOut + 1, rgRow.data(), nRowBytes);
        }
        else
            filter.Filter(rgRow.data(), rgPrior.data(), pOut);
        rgPrior.swap(rgRow);
    }
}

// One strip's part of the stream: rows [nFrom, nTo) filtered and deflated (the first strip carries the zlib head),
// as one IDAT chunk; the Adler-32 and length of its filtered bytes for the stream's trailer.
struct StripOut
{
    std::vector<uint8_t> rgChunk;
    uLong nAdler = 1;
    size_t nFiltered = 0;
};

bool DeflateStrip(const CRowSource& source, uint32_t nFrom, uint32_t nTo, bool bLast, StripOut& out)
{
    const size_t nLineBytes = source.RowBytes() + 1;
    // The rows in front of the strip whose filtered bytes fill the window; filtering them again here gives the
    // same bytes the strip before wrote.
    const uint32_t nPrimeRows = uint32_t(std::min<size_t>(nFrom, (WINDOW_BYTES + nLineBytes - 1) / nLineBytes));
    std::vector<uint8_t> rgFiltered;
    FilterRows(source, nFrom - nPrimeRows, nTo, rgFiltered);
    const size_t nPrimeBytes = size_t(nPrimeRows) * nLineBytes;
    const uint8_t* pData = rgFiltered.data() + nPrimeBytes;
    out.nFiltered = rgFiltered.size() - nPrimeBytes;
    out.nAdler = adler32(1, pData, uInt(out.nFiltered));

    z_stream zs{};
    if (deflateInit2(&zs, DEFLATE_LEVEL, Z_DEFLATED, -15, DEFLATE_MEM_LEVEL, Z_FILTERED) != Z_OK)
        return false;
    bool bOk = true;
    if (nPrimeBytes > 0)
    {
        const size_t nWindow = std::min(nPrimeBytes, WINDOW_BYTES);
        bOk = deflateSetDictionary(&zs, pData - nWindow, uInt(nWindow)) == Z_OK;
    }
    std::vector<uint8_t>& rgChunk = out.rgChunk;
    const size_t nHead = 8; // length and type, filled in below
    rgChunk.assign(nHead, 0);
    if (nFrom == 0)
        PutZlibHead(rgChunk);
    const size_t nDataAt = rgChunk.size();
    rgChunk.resize(nDataAt + deflateBound(&zs, uLong(out.nFiltered)) + 16);
    zs.next_in = const_cast<Bytef*>(pData);
    zs.avail_in = uInt(out.nFiltered);
    zs.next_out = rgChunk.data() + nDataAt;
    zs.avail_out = uInt(rgChunk.size() - nDataAt);
    const int nEnd = bLast ? Z_FINISH : Z_SYNC_FLUSH;
    if (bOk)
    {
        const int nResult = deflate(&zs, nEnd);
        bOk = (bLast ? nResult == Z_STREAM_END : nResult == Z_OK) && zs.avail_in == 0;
    }
    const size_t nDeflated = rgChunk.size() - nDataAt - zs.avail_out;
    deflateEnd(&zs);
    if (!bOk)
        return false;
    rgChunk.resize(nDataAt + nDeflated);
    const size_t nData = rgChunk.size() - nHead;
    const uint8_t rgHead[8] = {uint8_t(nData >> 24), uint8_t(nData >> 16), uint8_t(nData >> 8), uint8_t(nData),
                               'I', 'D', 'A', 'T'};
    std::memcpy(rgChunk.data(), rgHead, sizeof(rgHead));
    PutU32(rgChunk, uint32_t(crc32(0, rgChunk.data() + 4, uInt(4 + nData))));
    return true;
}

// The share of strips finished, told to fnProgress (may be empty) in rising order from whichever thread ends one;
// once it has answered false, the strips still to come are not encoded.
class CStripProgress
{
public:
    CStripProgress(const std::function<bool(int)>& fnProgress, int nStrips)
        : m_fnProgress(fnProgress), m_nStrips(nStrips)
    {
    }
    // False once the encoding was stopped.
    bool StripDone()
    {
        if (!m_fnProgress)
            return true;
        const std::lock_guard<std::mutex> lock(m_csDone);
        ++m_nDone;
        if (!m_bStopped && !m_fnProgress(int(int64_t(m_nDone) * 100 / m_nStrips)))
            m_bStopped = true;
        return !m_bStopped;
    }
    bool Stopped()
    {
        const std::lock_guard<std::mutex> lock(m_csDone);
        return m_bStopped;
    }

private:
    const std::function<bool(int)>& m_fnProgress;
    const int m_nStrips;
    int m_nDone = 0;
    bool m_bStopped = false;
    std::mutex m_csDone;
};

// The image data as IDAT chunks: one per strip, then one holding the stream's Adler-32.
bool PutImageData(const CRowSource& source, uint32_t nHeight, const std::function<bool(int)>& fnProgress,
                  std::vector<uint8_t>& rgOut)
{
    const uint64_t nLineBytes = source.RowBytes() + 1;
    const uint32_t nStripRows = uint32_t(std::max<uint64_t>(1, std::min<uint64_t>(nHeight, STRIP_BYTES / nLineBytes)));
    const int nStrips = int((uint64_t(nHeight) + nStripRows - 1) / nStripRows);
    std::vector<StripOut> rgStrips(static_cast<size_t>(nStrips));
    CStripProgress progress(fnProgress, nStrips);
    const bool bOk = RunEveryRowBand(nStrips, 1, [&](int nFrom, int nTo) {
        for (int i = nFrom; i < nTo; ++i)
        {
            const uint32_t nFirst = uint32_t(i) * nStripRows;
            const uint32_t nLast = std::min(nHeight, nFirst + nStripRows);
            try
            {
                if (progress.Stopped() || !DeflateStrip(source, nFirst, nLast, i == nStrips - 1, rgStrips[size_t(i)]))
                    return false;
                if (!progress.StripDone())
                    return false;
            }
            catch (const std::bad_alloc&)
            {
                return false;
            }
        }
        return true;
    });
    if (!bOk)
        return false;
    uLong nAdler = adler32(0, nullptr, 0);
    for (const StripOut& strip : rgStrips)
    {
        nAdler = adler32_combine(nAdler, strip.nAdler, z_off_t(strip.nFiltered));
        rgOut.insert(rgOut.end(), strip.rgChunk.begin(), strip.rgChunk.end());
    }
    const uint8_t rgTrailer[4] = {uint8_t(nAdler >> 24), uint8_t(nAdler >> 16), uint8_t(nAdler >> 8),
                                  uint8_t(nAdler)};
    PutChunk(rgOut, "IDAT", rgTrailer, sizeof(rgTrailer));
    return true;
}

void PutHeader(const CKitImage& img, const CRowSource& source, std::vector<uint8_t>& rgOut)
{
    rgOut.insert(rgOut.end(), PNG_SIGNATURE, PNG_SIGNATURE + sizeof(PNG_SIGNATURE));
    std::vector<uint8_t> rgIhdr;
    PutU32(rgIhdr, img.GetWidth());
    PutU32(rgIhdr, img.GetHeight());
    const uint8_t nColorType = source.Indexed() ? COLOR_TYPE_PALETTE : source.Alpha() ? COLOR_TYPE_RGBA : COLOR_TYPE_RGB;
    const uint8_t rgRest[5] = {8, nColorType, 0, 0, 0}; // depth, colour type, deflate, adaptive filters, no interlace
    rgIhdr.insert(rgIhdr.end(), rgRest, rgRest + 5);
    PutChunk(rgOut, "IHDR", rgIhdr.data(), rgIhdr.size());
    if (source.Indexed())
    {
        const uint32_t nColors = std::max<uint32_t>(img.GetNumColors(), 1);
        std::vector<uint8_t> rgPalette, rgTrans;
        size_t nTrans = 0;
        for (uint32_t i = 0; i < nColors; ++i)
        {
            const KIT_COLOR c = img.GetPaletteColor(uint8_t(i));
            rgPalette.insert(rgPalette.end(), {c.r, c.g, c.b});
            rgTrans.push_back(img.GetTransIndex() == int(i) ? 0 : img.AlphaPaletteIsEnabled() ? c.a : 255);
            if (rgTrans.back() != 255)
                nTrans = i + 1;
        }
        PutChunk(rgOut, "PLTE", rgPalette.data(), rgPalette.size());
        if (nTrans > 0)
            PutChunk(rgOut, "tRNS", rgTrans.data(), nTrans);
    }
    if (img.GetXDPI() && img.GetYDPI())
    {
        std::vector<uint8_t> rgPhys;
        PutU32(rgPhys, uint32_t(img.GetXDPI() / KIT_METRES_PER_INCH + 0.5));
        PutU32(rgPhys, uint32_t(img.GetYDPI() / KIT_METRES_PER_INCH + 0.5));
        rgPhys.push_back(1); // the unit is the metre
        PutChunk(rgOut, "pHYs", rgPhys.data(), rgPhys.size());
    }
}
} // namespace

bool CKitPng::Encode(const CKitImage& img, std::vector<uint8_t>& rgOut)
{
    if (!img.IsValid())
        return false;
    if (img.IsIndexed() && img.HasAlpha())
    {
        CKitImage copy = img;
        return copy.IncreaseBpp24() && Encode(copy, rgOut);
    }
    const size_t nStart = rgOut.size();
    try
    {
        const CRowSource source(img);
        PutHeader(img, source, rgOut);
        if (PutImageData(source, img.GetHeight(), img.GetWriteProgress(), rgOut))
        {
            PutChunk(rgOut, "IEND", nullptr, 0);
            return true;
        }
    }
    catch (const std::bad_alloc&)
    {
    }
    rgOut.resize(nStart);
    return false;
}
