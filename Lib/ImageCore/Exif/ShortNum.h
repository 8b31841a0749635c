// SHORTNUM: an EXIF SHORT value; 0xFFFF (-1 read as signed) means not set and is the default.
#pragma once

#include <cstdint>

struct SHORTNUM
{
    static constexpr uint16_t UNSET = 0xFFFF;

    uint16_t nValue = UNSET;

    bool IsSet() const { return nValue != UNSET; }
};
