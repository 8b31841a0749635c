// The hand-over file between a host editor's plug-in and the program: a 9-byte head (width and height as signed
// 32-bit little-endian values, then the plane count as one byte, 3 = red, green, blue or 4 = with alpha) and the rows
// top to bottom, each pixel its planes as unsigned 16-bit little-endian samples. The plug-in writes the host's layer
// into it and the program reads it; the program writes its result back under the same name and the plug-in reads
// that. Both sides use this reader and writer, so both check a file the same way.
// The reader trusts nothing in the file: the head must describe exactly the bytes that follow, and a file that does
// not is refused before anything is allocated for it. The writer creates the file anew (never through a link, never
// over an existing file) readable by the user only, and removes what it wrote when it fails.
// No window library; any thread, one file per call.
#pragma once

#include <cstdint>
#include <functional>

constexpr int HANDOVER_HEAD_BYTES = 9;
// Sides beyond this are refused: the hosts' own limit, far above any real layer.
constexpr int HANDOVER_MAX_SIDE = 32767;

struct HANDOVER_HEAD
{
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    uint8_t nPlanes = 0;
};

enum class HANDOVER_READ
{
    Ok,
    CannotOpen, // missing, unreadable or not a regular file
    Damaged,    // a head that is out of range or does not match the file's size, or a read that came up short
    Refused,    // the receiver refused the head (it could not make room for the picture)
};

// Whether the head is in range: sides 1..HANDOVER_MAX_SIDE, 3 or 4 planes.
bool IsValidHandOverHead(const HANDOVER_HEAD& head);
// Bytes of the whole file for a valid head.
uint64_t HandOverFileBytes(const HANDOVER_HEAD& head);

// Reads the file at pszPath: fnHead gets the checked head (false refuses the file), then fnRow gets each row in
// order, its width x planes samples in host order. Nothing is deleted here; whether to delete is the caller's call.
HANDOVER_READ ReadHandOverFile(const char* pszPath, const std::function<bool(const HANDOVER_HEAD&)>& fnHead,
                               const std::function<void(int nRow, const uint16_t* pSamples)>& fnRow);

// Writes a new file at pszPath for the head; fnRow fills each row's width x planes samples in order. False when the
// head is out of range, a file (or a link) already exists at the path, or a write fails; nothing is left at the path
// then.
bool WriteHandOverFile(const char* pszPath, const HANDOVER_HEAD& head,
                       const std::function<void(int nRow, uint16_t* pSamples)>& fnRow);
