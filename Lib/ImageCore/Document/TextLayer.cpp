// The text layer's data, its stored blocks and its copy.
#include "Lib/ImageCore/Document/TextLayer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Lib/ImageCore/Document/StreamIo.h"

using namespace StreamIo;

namespace
{
// Byte offsets inside the stored settings block.
constexpr size_t SET_FONT = 0;
// The font name before it takes 64 characters of 4 bytes, so the size starts at 256.
constexpr size_t SET_SIZE = 256;
constexpr size_t SET_BOLD = 260;
constexpr size_t SET_ITALIC = 261;
constexpr size_t SET_UNDERLINE = 262;
constexpr size_t SET_ALIGNMENT = 263;
constexpr size_t SET_COLOR = 264;
constexpr size_t SET_LINESPACE = 272;
constexpr size_t SET_ANTIALIAS = 276;
// The 64 reserved bytes end at 341, which leaves the last three bytes of the 344-byte block
// unused.
constexpr size_t SET_RESERVED = 277;
constexpr size_t TEXT_BLOCK_SIZE = 4 * TEXT_LAYER_TEXT_LEN;
} // namespace

void TEXT_SET::Store(uint8_t* p) const
{
    // Clearing first gives the unused tail bytes a fixed value of zero.
    std::memset(p, 0, TEXT_SET_SIZE);
    PutWideField(p + SET_FONT, szFont, TEXT_SET_FONT_LEN);
    PutU32(p + SET_SIZE, uint32_t(nSize));
    p[SET_BOLD] = bBold;
    p[SET_ITALIC] = bItalic;
    p[SET_UNDERLINE] = bUnderline;
    p[SET_ALIGNMENT] = nAlignment;
    // The channels are stored blue, green, red, alpha in two bytes each, filling 264 to 271; Load
    // must read them in the same order.
    PutU16(p + SET_COLOR, color.b);
    PutU16(p + SET_COLOR + 2, color.g);
    PutU16(p + SET_COLOR + 4, color.r);
    PutU16(p + SET_COLOR + 6, color.a);
    // The cast keeps the bit pattern of negative values: -10 is stored as 0xFFFFFFF6, and the cast
    // in Load turns it back into -10.
    PutU32(p + SET_LINESPACE, uint32_t(nLinespace));
    p[SET_ANTIALIAS] = bAntialias;
    std::copy_n(rgReserved, sizeof(rgReserved), p + SET_RESERVED);
}

void TEXT_SET::Load(const uint8_t* p)
{
    GetWideField(p + SET_FONT, szFont, TEXT_SET_FONT_LEN);
    nSize = int32_t(GetU32(p + SET_SIZE));
    bBold = p[SET_BOLD];
    bItalic = p[SET_ITALIC];
    bUnderline = p[SET_UNDERLINE];
    nAlignment = p[SET_ALIGNMENT];
    color.b = GetU16(p + SET_COLOR);
    color.g = GetU16(p + SET_COLOR + 2);
    color.r = GetU16(p + SET_COLOR + 4);
    color.a = GetU16(p + SET_COLOR + 6);
    nLinespace = int32_t(GetU32(p + SET_LINESPACE));
    bAntialias = p[SET_ANTIALIAS];
    std::copy_n(p + SET_RESERVED, sizeof(rgReserved), rgReserved);
}

CTextLayer::CTextLayer()
{
    m_nClassID = LAYER_CLASS_TEXT;
}

bool CTextLayer::DuplicateFrom(const COVLayer* pOther)
{
    if (!COVLayer::DuplicateFrom(pOther))
        return false;
    // When the other layer is not a text layer, the copy still succeeds and this layer's own text
    // and settings stay as they were.
    if (const CTextLayer* pText = pOther->IsTextLayer() ? dynamic_cast<const CTextLayer*>(pOther) : nullptr)
    {
        std::copy_n(pText->m_szText, TEXT_LAYER_TEXT_LEN, m_szText);
        m_TextSet = pText->m_TextSet;
    }
    return true;
}

bool CTextLayer::Serialize(FILE* pFile, bool bLoad, LAYER_PIXELS ePixels)
{
    // The base record comes first in both directions, so the file position stands at the text
    // block when the code below runs.
    if (!COVLayer::Serialize(pFile, bLoad, ePixels))
        return false;
    uint8_t rgSet[TEXT_SET_SIZE];
    if (!bLoad)
    {
        m_TextSet.Store(rgSet);
        return WriteWideField(pFile, m_szText, TEXT_LAYER_TEXT_LEN) && WriteBytes(pFile, rgSet, TEXT_SET_SIZE);
    }
    // A record cut short in its text or settings is a failed read, not a layer of half-read text.
    std::vector<uint8_t> rgText(TEXT_BLOCK_SIZE);
    // Both blocks are read into local buffers before either member is changed, so a short settings
    // block cannot leave new text beside old settings.
    if (!ReadBytes(pFile, rgText.data(), TEXT_BLOCK_SIZE) || !ReadBytes(pFile, rgSet, TEXT_SET_SIZE))
    {
        // The base part has already been loaded by now, so the layer is freed before the failure
        // is reported.
        Free();
        return false;
    }
    // As with the font name, the field reader is given the full array length, terminator included.
    GetWideField(rgText.data(), m_szText, TEXT_LAYER_TEXT_LEN);
    m_TextSet.Load(rgSet);
    return true;
}
