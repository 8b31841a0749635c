// The ISO speed from a camera maker's note (the EXIF MakerNote entry), for photos whose EXIF gives none. Every
// read and every move of the parse is checked against both ends of the note.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/Exif/ShortNum.h"

// Big-endian u16 and u32 at p.
uint16_t get2(const unsigned char* p);
uint32_t get4(const unsigned char* p);

// Reads the note's entry table (numbers big-endian) and sets iso when it is unset: from tag 2 of a Nikon note (the
// value field's low 16 bits), or from tag 4 with 27..34 values (a camera's shot-information array, whose third
// 16-bit value v gives 50 * 2^(v / 32 - 4) unless v is 0x7FFF; the array is looked for at the value field taken as
// an offset from the start of the note). Null data, short or malformed notes change nothing.
void ParseMakerNoteIso(const unsigned char* pData, int nLen, SHORTNUM& iso);
