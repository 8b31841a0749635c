// The undo index entry's stored form, written and read field by field.
#include "Lib/ImageCore/History/HisHead.h"

#include <cstring>

#include "Lib/ImageCore/Document/StreamIo.h"

namespace
{
// Byte offsets inside the stored entry.
constexpr size_t AT_NAME = 0;
constexpr size_t AT_OFFSET = 128;
constexpr size_t AT_SIZE = 132;
constexpr size_t AT_TYPE = 136;
constexpr size_t AT_LAYER_INDEX = 137;
constexpr size_t AT_LAYER_ID = 140;
constexpr size_t AT_AUTOMATION = 144;
constexpr size_t AT_PARAM_TYPE = 146;
constexpr size_t AT_PARAM = 148;
constexpr size_t AT_PARAM_LEN = 1172;
// The 4 bytes are the parameter length at 1172, the 8 the block slot at 1176, which together end
// the entry at 1184.
static_assert(AT_PARAM_LEN + 4 + 8 == HIS_HEAD_SIZE, "entry layout");
} // namespace

const uint8_t* HIS_HEAD::GetParam() const
{
    // Rectangle records also use rgParam but leave bAutomation 0, so their rectangle is not handed
    // out as a parameter record. A negative length from a loaded entry also gives null.
    if (!bAutomation || nParamLen <= 0)
        return nullptr;
    if (size_t(nParamLen) <= HIS_PARAM_BYTES)
        return rgParam;
    return pParamBlock.get();
}

void HIS_HEAD::Store(uint8_t* p) const
{
    using namespace StreamIo;
    // Clears what no line below writes: bytes 138, 139 and 145, and the block slot from 1176 on.
    std::memset(p, 0, HIS_HEAD_SIZE);
    PutWideField(p + AT_NAME, szName, HIS_NAME_LEN);
    PutU32(p + AT_OFFSET, uOffset);
    PutU32(p + AT_SIZE, uSize);
    p[AT_TYPE] = nType;
    p[AT_LAYER_INDEX] = nLayerIndex;
    PutU32(p + AT_LAYER_ID, uint32_t(nLayerID));
    p[AT_AUTOMATION] = bAutomation;
    PutU16(p + AT_PARAM_TYPE, nParamType);
    std::memcpy(p + AT_PARAM, rgParam, HIS_PARAM_BYTES);
    PutU32(p + AT_PARAM_LEN, uint32_t(nParamLen));
}

void HIS_HEAD::Load(const uint8_t* p)
{
    using namespace StreamIo;
    GetWideField(p + AT_NAME, szName, HIS_NAME_LEN);
    uOffset = GetU32(p + AT_OFFSET);
    uSize = GetU32(p + AT_SIZE);
    nType = p[AT_TYPE];
    nLayerIndex = p[AT_LAYER_INDEX];
    nLayerID = int32_t(GetU32(p + AT_LAYER_ID));
    bAutomation = p[AT_AUTOMATION];
    nParamType = GetU16(p + AT_PARAM_TYPE);
    std::memcpy(rgParam, p + AT_PARAM, HIS_PARAM_BYTES);
    nParamLen = int32_t(GetU32(p + AT_PARAM_LEN));
    // A block from earlier contents must not be paired with the new length. A loaded length of
    // 2000 therefore makes GetParam return null, while one of 1024 still fits inline.
    pParamBlock.reset();
}
