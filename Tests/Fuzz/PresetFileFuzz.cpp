// Fuzz target: preset files ("*.set") from hostile bytes, decoded for the record sizes of every preset kind.
// Decoded records written again must decode to the same records; JPEG save presets are then made safe as their
// loader does and must come out within their ranges, and usable print sizes must order consistently.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "Src/Batch/JpegPreset.h"
#include "Src/Dialogs/Print/PaperSize.h"
#include "Src/Settings/StructFile.h"

namespace
{
void CheckJpegPresets(const std::vector<uint8_t>& rgRecords)
{
    for (size_t nPos = 0; nPos + sizeof(JPEG_SAVE_PRESET) <= rgRecords.size(); nPos += sizeof(JPEG_SAVE_PRESET))
    {
        JPEG_SAVE_PRESET preset;
        std::memcpy(static_cast<void*>(&preset), rgRecords.data() + nPos, sizeof(preset));
        SanitizePreset(preset);
        if (std::wcslen(preset.szName) >= size_t(JPEG_PRESET_NAME_LEN) || preset.param.nQuality < 1 ||
            preset.param.nQuality > 100 || preset.param.nSizeType > 4 || preset.param.pSrc || preset.param.szPath[0])
            std::abort();
    }
}

// The area order must be consistent for qsort: comparing two usable sizes either way gives opposite signs.
void CheckPaperSizes(const std::vector<uint8_t>& rgRecords)
{
    std::vector<PAPER_SIZE> rgPapers;
    for (size_t nPos = 0; nPos + sizeof(PAPER_SIZE) <= rgRecords.size(); nPos += sizeof(PAPER_SIZE))
    {
        PAPER_SIZE paper;
        std::memcpy(static_cast<void*>(&paper), rgRecords.data() + nPos, sizeof(paper));
        if (IsUsablePaperSize(paper))
            rgPapers.push_back(paper);
    }
    for (size_t i = 1; i < rgPapers.size(); ++i)
    {
        const int nAB = ComparePaper(&rgPapers[i - 1], &rgPapers[i]);
        const int nBA = ComparePaper(&rgPapers[i], &rgPapers[i - 1]);
        if ((nAB > 0) != (nBA < 0) || (nAB == 0) != (nBA == 0))
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > STRUCT_FILE_LIMIT)
        return 0;
    for (size_t nRecordSize : {136u, 144u, 664u, 4544u})
    {
        std::vector<uint8_t> rgRecords;
        if (DecodePresetRecords(pData, nSize, nRecordSize, rgRecords) != PRESET_READ::Records)
            continue;
        if (rgRecords.size() % nRecordSize != 0)
            std::abort();
        const size_t nCount = rgRecords.size() / nRecordSize;
        const std::vector<uint8_t> rgFile = EncodePresetRecords(rgRecords.data(), nCount, nRecordSize);
        std::vector<uint8_t> rgBack;
        if (DecodePresetRecords(rgFile.data(), rgFile.size(), nRecordSize, rgBack) != PRESET_READ::Records ||
            rgBack != rgRecords)
            std::abort();
        if (nRecordSize == sizeof(JPEG_SAVE_PRESET))
            CheckJpegPresets(rgRecords);
        if (nRecordSize == sizeof(PAPER_SIZE))
            CheckPaperSizes(rgRecords);
    }
    return 0;
}
