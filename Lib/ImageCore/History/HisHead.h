// One index entry of the undo store and its 1184-byte little-endian form in the crash-recovery status file. The
// entry owns the block that holds a parameter record longer than the inline area; the block never goes to a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Record types of the undo file.
constexpr uint8_t HIS_TYPE_DOCUMENT = 255;   // the whole document without selection and saved masks
constexpr uint8_t HIS_TYPE_LAYER = 12;       // one layer record
constexpr uint8_t HIS_TYPE_RECT = 13;        // a rectangle of one layer's image
constexpr uint8_t HIS_TYPE_PROPERTIES = 32;  // the layers' properties alone

constexpr int HIS_NAME_LEN = 32;             // step name, terminator included
constexpr size_t HIS_PARAM_BYTES = 1024;     // inline parameter area
constexpr size_t HIS_HEAD_SIZE = 1184;       // stored entry

struct HIS_HEAD
{
    wchar_t szName[HIS_NAME_LEN] = {};
    uint32_t uOffset = 0;          // start of the record's data in the undo file
    uint32_t uSize = 0;            // bytes of the record's data
    uint8_t nType = 0;             // HIS_TYPE_*
    uint8_t nLayerIndex = 0;       // layer index at the time of the step, low 8 bits
    int32_t nLayerID = -1;         // recorded layer's id; -1 for whole-document and properties records
    uint8_t bAutomation = 0;       // 1: a filter step a batch scheme can replay
    uint16_t nParamType = 0;       // filter step id; for a rectangle record the caller's value
    uint8_t rgParam[HIS_PARAM_BYTES] = {}; // parameter record up to 1024 bytes, or the rectangle as 4 x i32
    int32_t nParamLen = 0;         // bytes of the parameter record (automation steps)
    std::unique_ptr<uint8_t[]> pParamBlock; // parameter record longer than HIS_PARAM_BYTES, else null

    // The automation step's parameter record (inline or the block); null when there is none or when the entry
    // came from a file and its long record was not kept.
    const uint8_t* GetParam() const;

    // The stored form: every field written one by one, reserved bytes and the block slot zero.
    void Store(uint8_t* p) const;
    // Reads the stored form; the name gets a terminator forced and the block stays null. The values are not
    // checked here: the store checks them against its undo file.
    void Load(const uint8_t* p);
};
