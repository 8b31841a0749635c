// Fuzz target: any bytes as a camera maker's note. The note is copied into a block of exactly its size so that a
// read past its end is caught; the parse must stay inside it whatever the header, offsets and counts say.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Lib/ImageCore/Meta/MakerNote.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > (1u << 20))
        return 0;
    std::vector<unsigned char> rgNote(pData, pData + nSize);
    rgNote.shrink_to_fit();
    SHORTNUM iso;
    ParseMakerNoteIso(rgNote.empty() ? nullptr : rgNote.data(), static_cast<int>(rgNote.size()), iso);
    return 0;
}
