// The one rule by which parameter records travel: every record begins with an unsigned 16-bit count of its own size
// in bytes. Stored records (undo history, scheme files) are outside input and may be shorter or longer than today's
// type: a shorter one fills only the leading fields and the rest keep their defaults, a longer one is cut to today's
// size, and a size below 2 is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Smallest size field a record may carry: the size field itself.
constexpr uint16_t PARAM_RECORD_MIN_SIZE = 2;

// The size field of the record at pRecord (0 for null).
inline uint16_t ParamRecordSize(const void* pRecord)
{
    uint16_t nSize = 0;
    if (pRecord != nullptr)
        std::memcpy(&nSize, pRecord, sizeof(nSize));
    return nSize;
}

// Copies the caller's record pRecord over rParam, which holds the defaults: min(size field, sizeof(T)) bytes for a
// plain record; a record holding non-trivial members (shared pointers) is taken with its C++ copy instead, never
// byte by byte. rParam's size field then says sizeof(T). False (rParam untouched) for a null record or a size field
// below 2.
template <class T>
bool CopyParamRecord(T& rParam, const void* pRecord, size_t nAvailable);

template <class T>
bool CopyParamRecord(T& rParam, const void* pRecord)
{
    static_assert(sizeof(T) >= sizeof(uint16_t) && sizeof(T) <= 65535, "a record holds its size in 16 bits");
    if constexpr (std::is_trivially_copyable_v<T>)
    {
        // A record in memory: its size field says how much of it there is.
        return CopyParamRecord(rParam, pRecord, SIZE_MAX);
    }
    else
    {
        if (ParamRecordSize(pRecord) < PARAM_RECORD_MIN_SIZE)
            return false;
        rParam = *static_cast<const T*>(pRecord);
        const uint16_t nOwnSize = static_cast<uint16_t>(sizeof(T));
        std::memcpy(static_cast<void*>(&rParam), &nOwnSize, sizeof(nOwnSize));
        return true;
    }
}

// The same for a stored record of which only nAvailable bytes exist (a history step or a scheme file's parameter):
// min(size field, sizeof(T), nAvailable) bytes are copied, so neither a size field above the data nor one above the
// type reads or writes past either end. False (rParam untouched) for a null record, fewer than 2 bytes available or
// a size field below 2. Only plain records are ever stored.
template <class T>
bool CopyParamRecord(T& rParam, const void* pRecord, size_t nAvailable)
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain records are copied from stored bytes");
    static_assert(sizeof(T) >= sizeof(uint16_t) && sizeof(T) <= 65535, "a record holds its size in 16 bits");
    if (nAvailable < PARAM_RECORD_MIN_SIZE)
        return false;
    const uint16_t nSize = ParamRecordSize(pRecord);
    if (nSize < PARAM_RECORD_MIN_SIZE)
        return false;
    size_t nCopy = nSize < sizeof(T) ? nSize : sizeof(T);
    if (nCopy > nAvailable)
        nCopy = nAvailable;
    std::memcpy(static_cast<void*>(&rParam), pRecord, nCopy);
    const uint16_t nOwnSize = static_cast<uint16_t>(sizeof(T));
    std::memcpy(static_cast<void*>(&rParam), &nOwnSize, sizeof(nOwnSize));
    return true;
}
