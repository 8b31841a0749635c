// CPSDLayerSave: writes one 16-bit image as an 8-bit RGB Photoshop document (file format version 1) holding one
// layer named "Layer" with its transparency, followed by the merged copy of the same pixels. Big-endian throughout.
#pragma once

#include <cstdint>

class CHalvicImage8;
class CHalvicImage16;

// Largest side a version-1 document may have.
constexpr uint32_t PSD_MAX_SIDE = 30000;

class CPSDLayerSave
{
public:
#pragma pack(push, 1)
    // Unsigned 16-bit value, most significant byte first; zero on construction.
    struct MAC_WORD
    {
        uint8_t rgBytes[2] = {};
        MAC_WORD& operator=(uint32_t v);
        uint32_t Get() const { return uint32_t(rgBytes[0]) << 8 | rgBytes[1]; }
    };
    // Unsigned 32-bit value, most significant byte first; zero on construction.
    struct MAC_DWORD
    {
        uint8_t rgBytes[4] = {};
        MAC_DWORD& operator=(uint32_t v);
        uint32_t Get() const;
    };
    struct PSD_CHANNEL_LEN_INFO
    {
        MAC_WORD id;
        MAC_DWORD length;
    };
    // The file header; construction zeroes it and sets the signature.
    struct PSD_HEAD
    {
        char szSignature[4] = {'8', 'B', 'P', 'S'};
        MAC_WORD version;
        uint8_t rgReserved[6] = {};
        MAC_WORD channels;
        MAC_DWORD rows;
        MAC_DWORD columns;
        MAC_WORD depth;
        MAC_WORD mode;
    };
    // One layer record; construction zeroes it.
    struct PSD_LAYER_HEAD
    {
        MAC_DWORD top, left, bottom, right;
        MAC_WORD channels;
        PSD_CHANNEL_LEN_INFO rgChannels[4];
        char szBlendSignature[4] = {};
        char szBlendKey[4] = {};
        uint8_t nOpacity = 0;
        uint8_t nClipping = 0;
        uint8_t nFlags = 0;
        uint8_t nFiller = 0;
        MAC_DWORD extraLength;
        MAC_DWORD maskLength;
        MAC_DWORD rangesLength;
        uint8_t rgRanges[40] = {};
        uint8_t nNameLength = 0;
        char szName[5] = {};
        uint8_t rgPad[6] = {};
    };
#pragma pack(pop)

    CPSDLayerSave() = default;
    virtual ~CPSDLayerSave() = default;

    // Writes the file (through a temp file and a rename, so a failure leaves no partial file and an existing file
    // untouched). The image is converted to 8-bit sRGB with error diffusion and is not changed. False for an empty
    // image, a side above PSD_MAX_SIDE, no memory or a failed write.
    bool Save(const wchar_t* pszPath, const CHalvicImage16* pImage);
    // Builds the file's bytes from the layer info length through the layer's channel data (4L + 124 bytes, stored
    // in nLength). The block (delete[]) is at least 4n + 374 bytes, so the caller can reuse it for the merged
    // planes. Null for an empty image, a side above PSD_MAX_SIDE or no memory.
    uint8_t* CreateLayerData(const CHalvicImage8* pImage, unsigned& nLength);
};

static_assert(sizeof(CPSDLayerSave::PSD_HEAD) == 26, "PSD header is 26 bytes");
static_assert(sizeof(CPSDLayerSave::PSD_LAYER_HEAD) == 118, "PSD layer record is 118 bytes");
