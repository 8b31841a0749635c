// Why a picture file could not be read, told after the reader refused it, so that the user learns more than "cannot
// be opened": the file is missing or unreadable, its first bytes name no picture kind the program reads, the picture
// its header declares is larger than the program opens, or its data is damaged or cut short. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

enum class LoadFailure
{
    NoSuchFile,
    Unreadable,
    NotAPicture,
    TooLarge,
    Damaged,
};

// The reason a read of the file failed, from its presence, its first bytes and the size its header declares.
LoadFailure DiagnoseLoadFailure(const wchar_t* pszPath);
// The same for the first bytes of a file that exists and can be read, without touching the disk.
LoadFailure DiagnoseLoadFailure(const uint8_t* pHead, size_t nHead);
// The string-table key of the reason's text.
const char* LoadFailureKey(LoadFailure reason);
