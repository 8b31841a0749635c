// VAR_STR: an owned wide-character text.
#include "Lib/ImageCore/Exif/VarStr.h"

#include <cwchar>
#include <new>

VAR_STR& VAR_STR::operator=(const wchar_t* pszText)
{
    // The copy is made before the old block goes, so assigning the held text (or a part of it) is safe.
    wchar_t* pCopy = nullptr;
    if (pszText)
    {
        size_t nLen = wcslen(pszText);
        pCopy = new (std::nothrow) wchar_t[nLen + 1];
        if (pCopy)
            wmemcpy(pCopy, pszText, nLen + 1);
    }
    Free();
    m_pStr = pCopy;
    return *this;
}

void VAR_STR::Free()
{
    delete[] m_pStr;
    m_pStr = nullptr;
}
