// The text layer: a layer whose image is its text as last rendered, carrying the text and its settings so the
// text tool can edit it again. Elsewhere it is an ordinary layer. Class id 1.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/Document/OVLayer.h"

constexpr int TEXT_LAYER_TEXT_LEN = 1025; // 1024 characters and a terminator
constexpr int TEXT_SET_FONT_LEN = 64;
constexpr size_t TEXT_SET_SIZE = 344;     // bytes of the stored settings block

// Typographic settings of a text layer; stored field by field as a 344-byte little-endian block.
struct TEXT_SET
{
    wchar_t szFont[TEXT_SET_FONT_LEN] = {}; // face name, at most 63 characters
    int32_t nSize = 0;                      // points, 1..256, default 20
    uint8_t bBold = 0;
    uint8_t bItalic = 0;
    uint8_t bUnderline = 0;
    uint8_t nAlignment = 0;                 // 0 left, 1 centre, 2 right
    CPixel16 color;                         // working-space colour, alpha 65535
    int32_t nLinespace = 0;                 // percent of the line height, -10..70 in steps of 10, default 20
    uint8_t bAntialias = 0;                 // default 1
    uint8_t rgReserved[64] = {};

    // The stored block, and back; reading forces a terminator into the font name.
    void Store(uint8_t* p) const;
    void Load(const uint8_t* p);
};

class CTextLayer : public COVLayer
{
public:
    wchar_t m_szText[TEXT_LAYER_TEXT_LEN] = {}; // UTF-32 text, zero-terminated
    TEXT_SET m_TextSet;

    CTextLayer();

    // The base copy, then text and settings when the other layer is a text layer.
    bool DuplicateFrom(const COVLayer* pOther) override;
    // The base record, then the 4100-byte text block and the 344-byte settings block. A short read fails.
    bool Serialize(FILE* pFile, bool bLoad, LAYER_PIXELS ePixels) override;
    using COVLayer::Serialize;
};
