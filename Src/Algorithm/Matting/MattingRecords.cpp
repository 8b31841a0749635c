// Defaults of the matting engines' stored records.
#include "Src/Algorithm/Matting/MattingRecords.h"

#include <cstring>

namespace
{
constexpr uint16_t HUE_RANGE_DEFAULT = 2000;
constexpr uint8_t EDGE_REFINE_DEFAULT = 2;
} // namespace

CHROMAKEY_PARAM::CHROMAKEY_PARAM()
{
    // The fill has to come first: after the assignments it would wipe the size, the hue widths and
    // the edge setting to 0.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(CHROMAKEY_PARAM);
    nHueLeft = HUE_RANGE_DEFAULT;
    nHueRight = HUE_RANGE_DEFAULT;
    nEdgeRefine = EDGE_REFINE_DEFAULT;
}
