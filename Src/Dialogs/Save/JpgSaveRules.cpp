// The JPEG save dialog's rules.
#include "Src/Dialogs/Save/JpgSaveRules.h"

#include <algorithm>

#include <wx/filename.h>

#include "Lib/ImageCore/Meta/MetaData.h"

namespace
{
constexpr uint64_t KB = 1024;
// Half a KB: whole KB are rounded to the nearest.
constexpr uint64_t HALF_KB = 512;
// The sketch's height; its width follows the before picture's proportions.
constexpr int SKETCH_HEIGHT = 32;
} // namespace

// With 200 KB typed and a metadata estimate of 10000 bytes, 204800 - 10000 = 194800 bytes remain,
// which rounds to 190 KB.
int JpegTargetKB(int nKB, const CMetaData* pMeta, int nExifMode)
{
    if (nKB <= 0 && !pMeta)
        return 0;
    int64_t nBytes = static_cast<int64_t>(std::max(nKB, 0)) * static_cast<int64_t>(KB);
    if (pMeta)
    {
        nBytes -= pMeta->GetEstimateMetaSizeInFile(nExifMode);
        // Keeps the result from reaching 0, which would mean no target at all.
        nBytes = std::max<int64_t>(nBytes, static_cast<int64_t>(KB));
    }
    return static_cast<int>((nBytes + static_cast<int64_t>(HALF_KB)) / static_cast<int64_t>(KB));
}

std::wstring JpegNameSuffix(uint64_t nSourcePixels, int nSavedWidth, int nSavedHeight, bool bPolicy,
                            uint32_t nEncodedBytes, const CMetaData* pMeta, int nExifMode)
{
    std::wstring sz;
    // Only pixel counts are compared, so 3000x2000 saved as 2000x3000 gets no size suffix.
    if (static_cast<uint64_t>(std::max(nSavedWidth, 0)) * static_cast<uint64_t>(std::max(nSavedHeight, 0)) !=
        nSourcePixels)
        sz += L"-" + std::to_wstring(nSavedWidth) + L"x" + std::to_wstring(nSavedHeight);
    if (bPolicy)
    {
        // Without metadata the 512 bytes round to the nearest KB: 204300 bytes give "-200K". With
        // metadata the estimate takes their place and the sum is cut down: 10000 more bytes give
        // "-209K".
        const uint64_t nExtra = pMeta ? pMeta->GetEstimateMetaSizeInFile(nExifMode) : HALF_KB;
        sz += L"-" + std::to_wstring((static_cast<uint64_t>(nEncodedBytes) + nExtra) / KB) + L"K";
    }
    return sz;
}

std::wstring WithJpegExtension(const std::wstring& szPath)
{
    // Whatever follows the last dot counts as an extension, so "photo.v2" stays as it is.
    if (szPath.empty() || !wxFileName(szPath).GetExt().empty())
        return szPath;
    return szPath + L".jpg";
}

double JpegPanelRatio(uint64_t nRaw, uint64_t nSize)
{
    if (nSize == 0)
        return 1.0;
    return std::max(1.0, static_cast<double>(nRaw) / static_cast<double>(nSize));
}

JPEG_PANEL_BARS JpegPanelBars(uint64_t nSource, uint64_t nJpeg, int nBarMax)
{
    JPEG_PANEL_BARS bars;
    const uint64_t nBig = std::max(nSource, nJpeg);
    // No room also leaves both widths 0, and DrawPreview then draws nothing.
    if (nBig == 0 || nBarMax <= 0)
        return bars;
    const uint64_t nRoom = static_cast<uint64_t>(nBarMax);
    // Multiplying before dividing keeps the fraction: in 300 pixels, sizes 3000 and 1000 give 300
    // and 100. The JPEG's bar may shrink to 0; DrawPreview then draws just its text.
    bars.nSource = std::max(1, static_cast<int>(nRoom * nSource / nBig));
    bars.nJpeg = static_cast<int>(nRoom * nJpeg / nBig);
    return bars;
}

JPEG_PANEL_SKETCH JpegPanelSketch(int x, int y, int nBeforeWidth, int nBeforeHeight, int nAfterWidth,
                                  int nAfterHeight, int nMaxWidth)
{
    JPEG_PANEL_SKETCH sketch;
    if (nBeforeWidth <= 0 || nBeforeHeight <= 0 || nAfterWidth <= 0 || nAfterHeight <= 0)
        return sketch;
    // The cap applies before narrowing to int, so an extremely wide picture cannot overflow.
    const int nWidth = static_cast<int>(std::min<int64_t>(
        static_cast<int64_t>(nBeforeWidth) * SKETCH_HEIGHT / nBeforeHeight, std::max(nMaxWidth, 0)));
    sketch.rcFrame = wxRect(x, y, nWidth, SKETCH_HEIGHT);
    // Scaling from the capped frame width keeps the box in proportion to the frame. For 4000x3000
    // saved as 2000x1500 the frame is 42x32 and the box 21x16, offset by (10, 8).
    const int nBoxWidth = static_cast<int>(static_cast<int64_t>(nWidth) * nAfterWidth / nBeforeWidth);
    const int nBoxHeight = static_cast<int>(static_cast<int64_t>(SKETCH_HEIGHT) * nAfterHeight / nBeforeHeight);
    sketch.rcBox = wxRect(x + (nWidth - nBoxWidth) / 2, y + (SKETCH_HEIGHT - nBoxHeight) / 2, nBoxWidth, nBoxHeight);
    return sketch;
}
