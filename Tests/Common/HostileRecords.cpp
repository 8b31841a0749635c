// The hostile-record table: values chosen to hit the faults a record-driven filter can have (divisions by zero,
// casts of NaN or huge doubles, overflowing products, loops counting to a huge bound, indexes out of range).
#include "Tests/Common/HostileRecords.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace HostileRecords
{
namespace
{
// The value's bytes in memory order, as it would lie in a record struct. T must be trivially
// copyable.
template <class T>
std::vector<uint8_t> Bytes(T v)
{
    std::vector<uint8_t> rg(sizeof(T));
    std::memcpy(rg.data(), &v, sizeof(T));
    return rg;
}

// Must agree with the lengths Values returns: Make checks the bounds with this size but copies the
// value's own length.
size_t TypeSize(FIELD_TYPE type)
{
    switch (type)
    {
    case U8: return 1;
    case I32: return 4;
    case F64: return 8;
    }
    return 0;
}

// Copies what fits, fills the rest with zeros, then overwrites the size field. With fewer than two
// bytes the field does not fit and is left as cut.
std::vector<uint8_t> WithSize(const uint8_t* p, size_t nSize, uint16_t nSizeField, size_t nBytes)
{
    std::vector<uint8_t> rg(nBytes, 0);
    std::memcpy(rg.data(), p, std::min(nSize, nBytes));
    if (nBytes >= 2)
        std::memcpy(rg.data(), &nSizeField, sizeof(nSizeField));
    return rg;
}
} // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> Values(FIELD_TYPE type)
{
    using limD = std::numeric_limits<double>;
    switch (type)
    {
    case U8: return {{"0", Bytes<uint8_t>(0)}, {"1", Bytes<uint8_t>(1)}, {"255", Bytes<uint8_t>(255)}};
    case I32:
        return {{"0", Bytes<int32_t>(0)},
                {"-1", Bytes<int32_t>(-1)},
                {"INT32_MIN", Bytes<int32_t>(std::numeric_limits<int32_t>::min())},
                {"INT32_MAX", Bytes<int32_t>(std::numeric_limits<int32_t>::max())},
                {"65536", Bytes<int32_t>(65536)},
                {"-65536", Bytes<int32_t>(-65536)}};
    case F64:
        // The denormal passes a test against zero, yet 1 divided by it overflows to infinity.
        return {{"0", Bytes<double>(0.0)},
                {"-0", Bytes<double>(-0.0)},
                {"NaN", Bytes<double>(limD::quiet_NaN())},
                {"+inf", Bytes<double>(limD::infinity())},
                {"-inf", Bytes<double>(-limD::infinity())},
                {"1e300", Bytes<double>(1e300)},
                {"-1e300", Bytes<double>(-1e300)},
                {"denormal", Bytes<double>(limD::denorm_min())}};
    }
    return {};
}

std::vector<CASE> Make(const void* pValid, size_t nSize, std::initializer_list<FIELD> fields, bool bSizeField)
{
    const uint8_t* p = static_cast<const uint8_t*>(pValid);
    std::vector<CASE> rgCases;
    if (bSizeField)
    {
        // The record must be shorter than 65535 bytes, so that its size and the size plus one both
        // fit the 16-bit field.
        const uint16_t nOwn = static_cast<uint16_t>(nSize);
        rgCases.push_back({"size field 0", WithSize(p, nSize, 0, nSize)});
        rgCases.push_back({"size field 1", WithSize(p, nSize, 1, nSize)});
        rgCases.push_back({"size field 0xFFFF, record padded to it", WithSize(p, nSize, 0xFFFF, 0xFFFF)});
        rgCases.push_back({"size field 0xFFFF over the record's bytes", WithSize(p, nSize, 0xFFFF, nSize), true});
        // One zero byte is added to match the field, so this case is not marked truncated.
        rgCases.push_back({"size field one above the record", WithSize(p, nSize, nOwn + 1, nSize + 1)});
        rgCases.push_back({"cut to the size field", WithSize(p, nSize, nOwn, 2), true});
        rgCases.push_back({"cut inside the size field", WithSize(p, nSize, nOwn, 1), true});
        rgCases.push_back({"no bytes", {}, true});
        // Half plus one keeps the size field and some data: 24 bytes are cut to 13. At 3 bytes the
        // cut would leave 2, the same as the case above.
        if (nSize > 3)
            rgCases.push_back({"cut in the middle", WithSize(p, nSize, nOwn, nSize / 2 + 1), true});
    }
    else
    {
        rgCases.push_back({"no bytes", {}, true});
        rgCases.push_back({"cut in the middle", std::vector<uint8_t>(p, p + nSize / 2), true});
    }
    for (const FIELD& f : fields)
    {
        // Keeps the memcpy below inside the record; a wrong field fails the test, but the other
        // fields still get their cases.
        if (f.nOffset + TypeSize(f.type) > nSize)
        {
            ADD_FAILURE() << "hostile-record field " << f.szName << " lies outside the " << nSize << "-byte record";
            continue;
        }
        for (const auto& [szValue, rgValue] : Values(f.type))
        {
            // Starts from a fresh copy each time, so only one field is bad per case. With a size
            // field and more than 3 bytes, one F64 and one I32 field give 9 + 8 + 6 = 23 cases.
            CASE c{std::string(f.szName) + " = " + szValue, std::vector<uint8_t>(p, p + nSize)};
            std::memcpy(c.rgBytes.data() + f.nOffset, rgValue.data(), rgValue.size());
            rgCases.push_back(std::move(c));
        }
    }
    return rgCases;
}
} // namespace HostileRecords
