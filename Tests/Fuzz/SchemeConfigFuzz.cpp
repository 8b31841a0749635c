// Fuzz target: any bytes as a colour-scheme file: decoded, parsed and applied to a skin.
#include <cstdint>

#include "Lib/RenderWindow/Resource/HalvicSkin.h"
#include "Lib/RenderWindow/Resource/TextFileDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > (1u << 20))
        return 0;
    SCHEME_VALUES values;
    if (!CHalvicSkin::ParseConfig(DecodeTextBytes(pData, nSize), values))
        return 0;
    CHalvicSkin skin;
    skin.Init(L"/nonexistent/", nullptr);
    skin.ApplyConfig(values);
    if (skin.m_rgSkinColor[0].a != 255)
        __builtin_trap();
    return 0;
}
