// The text contract of dialog controls.
#include "Lib/RenderWindow/Core/DialogControl.h"

#include <cwchar>

// Gives controls without a value their default behaviour, and holds the bounded copy that derived
// controls share.
CDialogControl::CDialogControl() = default;

CDialogControl::~CDialogControl() = default;

void CDialogControl::GetValueString(wchar_t* pszBuffer, int nLength, int /*nOption*/)
{
    PutValueString(pszBuffer, nLength, L"");
}

void CDialogControl::SetValue(const wchar_t* /*pszText*/)
{
}

void CDialogControl::PutValueString(wchar_t* pszBuffer, int nLength, const wchar_t* pszText)
{
    if (!pszBuffer || nLength < 1)
        return;
    // One place is reserved for the terminator: with nLength 4, "abcdef" becomes "abc". A null
    // text is written as an empty one.
    const size_t nMax = static_cast<size_t>(nLength) - 1;
    size_t n = pszText ? std::wcslen(pszText) : 0;
    if (n > nMax)
        n = nMax;
    if (n)
        std::wmemcpy(pszBuffer, pszText, n);
    pszBuffer[n] = L'\0';
}
