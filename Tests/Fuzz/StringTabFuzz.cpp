// Fuzz target: any bytes as a string-table or language file: decoded, loaded, sorted and looked up.
#include <cstdint>

#include "Lib/RenderWindow/Resource/StringTab.h"
#include "Lib/RenderWindow/Resource/TextFileDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > (4u << 20))
        return 0;
    CStringTab tab;
    if (!tab.LoadFromText(DecodeTextBytes(pData, nSize)))
        return 0;
    tab.Sort();
    for (size_t n = 0; n < tab.GetCount(); ++n)
    {
        const STR_ITEM* pItem = tab.GetItem(n);
        if (!tab.HaveString(pItem->key.m_pStr) || !tab.Str(pItem->key.m_pStr))
            __builtin_trap(); // every stored key must be found after sorting
    }
    tab.Str(L"errinit");
    return 0;
}
