// Hostile parameter records: the damaged forms a stored record can take in a history step or a scheme file (size
// field 0 or 1, size field above the record or above the bytes there are, bytes cut short, and each field set to
// NaN, infinities, huge values of either sign and zero divisors), for every algorithm whose record can come from
// outside. Usage, in a filter's tests:
//
//   CMyFilter::_PARAM_ rec;                          // a valid record, the case every hostile one starts from
//   for (const auto& c : HostileRecords::Make(&rec, sizeof(rec), {{"radius", 8, HostileRecords::F64},
//                                                                 {"amount", 16, HostileRecords::I32}}))
//   {
//       SCOPED_TRACE(c.szName);
//       ... replay c.rgBytes (c.rgBytes.size() bytes available) or hand c.rgBytes.data() to DoAlgorithm;
//       expect false with the destination unchanged, or true with a defined result ...
//   }
//
// A case's bytes are always at least as long as its size field says unless the case is about exactly that (a
// record cut short); tests of the in-memory entry, which trusts the size field, skip those with bTruncated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace HostileRecords
{
enum FIELD_TYPE
{
    U8,
    I32,
    F64,
};

struct FIELD
{
    const char* szName;
    size_t nOffset;
    FIELD_TYPE type;
};

struct CASE
{
    std::string szName;
    std::vector<uint8_t> rgBytes; // the record as stored; its length is the bytes available
    bool bTruncated = false;      // fewer bytes than the size field says
};

// The hostile forms of the nSize-byte record at pValid (which begins with its u16 size field when bSizeField):
// size-field cases first, then for each field every hostile value of its type with the rest of the record valid.
std::vector<CASE> Make(const void* pValid, size_t nSize, std::initializer_list<FIELD> fields, bool bSizeField = true);

// The hostile values of one field type, with their names (for records of other shapes).
std::vector<std::pair<std::string, std::vector<uint8_t>>> Values(FIELD_TYPE type);
} // namespace HostileRecords
