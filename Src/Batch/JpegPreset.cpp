// JPEG save presets.
#include "Src/Batch/JpegPreset.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

// Brings JPEG save presets into one stored form, both when a preset is made from a live record and
// when presets are read from the preset file. Either path ends in the same blanking helper, which
// rebuilds the record from nothing but its stored settings, so equal settings give equal bytes.
// Loading clamps each preset in place after the file object has filled its list.
const wchar_t* const JPEG_PRESET_FILE_NAME = L"jpgsave_mac.set";

namespace
{
constexpr int JPEG_QUALITY_MIN = 1;
constexpr int JPEG_QUALITY_MAX = 100;
constexpr uint8_t HIGH_QUALITY_COLOR_MAX = 2;
constexpr uint8_t EXIF_MODE_MAX = 2;
constexpr uint8_t SIZE_TYPE_MAX = 4;
constexpr uint8_t POLICY_MAX = 2;

// Every byte that carries no setting becomes zero, and the run-time fields are blanked.
void BlankRunTimeParts(JPEG_OPTIMIZE_PARAM& p)
{
    // Works as an allow-list: a field not copied here is stored as zero, so a new setting must be
    // added here to survive saving and loading.
    JPEG_OPTIMIZE_PARAM clean; // zero bytes, byType 2
    clean.byType = p.byType;
    clean.nQuality = p.nQuality;
    clean.bHighQualityColor = p.bHighQualityColor;
    clean.nExifMode = p.nExifMode;
    clean.bOptimizeMore = p.bOptimizeMore;
    clean.nSizeType = p.nSizeType;
    clean.nSizeValue = p.nSizeValue;
    clean.nPolicy = p.nPolicy;
    clean.nTargetKB = p.nTargetKB;
    // A byte copy carries the zeroed padding across too, which a struct assignment need not do.
    std::memcpy(static_cast<void*>(&p), &clean, sizeof(p)); // adaptive table, blur, flags and path stay zero
}
} // namespace

JPEG_OPTIMIZE_PARAM::JPEG_OPTIMIZE_PARAM()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    byType = 2;
}

JPEG_SAVE_PRESET::JPEG_SAVE_PRESET()
{
    std::memset(szName, 0, sizeof(szName));
}

JPEG_SAVE_PRESET MakeStoredPreset(const wchar_t* pszName, const JPEG_OPTIMIZE_PARAM& param)
{
    JPEG_SAVE_PRESET preset;
    // Copies at most 31 characters into the zeroed name, so the last element stays a terminator
    // even when a longer name is cut. A null name leaves it empty.
    if (pszName)
        std::wcsncpy(preset.szName, pszName, JPEG_PRESET_NAME_LEN - 1);
    preset.param = param;
    BlankRunTimeParts(preset.param);
    return preset;
}

// Path, flags, blur and adaptive table count here although the stored form blanks them. A live
// record with a path therefore differs from its own preset until it too has gone through
// MakeStoredPreset.
bool HasSameSettings(const JPEG_OPTIMIZE_PARAM& a, const JPEG_OPTIMIZE_PARAM& b)
{
    return a.byType == b.byType && a.nQuality == b.nQuality && a.bHighQualityColor == b.bHighQualityColor &&
           a.nExifMode == b.nExifMode && a.bAdaptiveTable == b.bAdaptiveTable &&
           a.bOptimizeMore == b.bOptimizeMore && a.nBlur == b.nBlur && a.nSizeType == b.nSizeType &&
           a.nSizeValue == b.nSizeValue && a.nPolicy == b.nPolicy && a.nTargetKB == b.nTargetKB &&
           a.nFlags == b.nFlags && std::wcsncmp(a.szPath, b.szPath, JPEG_PATH_LEN) == 0;
}

int ComparePreset(const void* a, const void* b)
{
    const JPEG_SAVE_PRESET* pA = static_cast<const JPEG_SAVE_PRESET*>(a);
    const JPEG_SAVE_PRESET* pB = static_cast<const JPEG_SAVE_PRESET*>(b);
    return wcsncasecmp(pA->szName, pB->szName, JPEG_PRESET_NAME_LEN);
}

void SanitizePreset(JPEG_SAVE_PRESET& preset)
{
    preset.szName[JPEG_PRESET_NAME_LEN - 1] = 0;
    JPEG_OPTIMIZE_PARAM& p = preset.param;
    p.byType = 2;
    // The quality and the two sizes are signed, so they need a lower bound; the byte fields can
    // only be too large. A quality of 250 becomes 100, a size value of -5 becomes 0, which means
    // no limit.
    p.nQuality = std::clamp<int32_t>(p.nQuality, JPEG_QUALITY_MIN, JPEG_QUALITY_MAX);
    p.bHighQualityColor = std::min(p.bHighQualityColor, HIGH_QUALITY_COLOR_MAX);
    p.nExifMode = std::min(p.nExifMode, EXIF_MODE_MAX);
    p.bOptimizeMore = p.bOptimizeMore ? 1 : 0;
    p.nSizeType = std::min(p.nSizeType, SIZE_TYPE_MAX);
    p.nSizeValue = std::max<int32_t>(p.nSizeValue, 0);
    p.nPolicy = std::min(p.nPolicy, POLICY_MAX);
    p.nTargetKB = std::max<int32_t>(p.nTargetKB, 0);
    BlankRunTimeParts(p);
}

bool LoadJpegPresets(CStructFile<JPEG_SAVE_PRESET>& file)
{
    if (!file.Load(JPEG_PRESET_FILE_NAME))
        return false;
    for (JPEG_SAVE_PRESET& preset : file.m_rgItems)
        SanitizePreset(preset);
    return true;
}
