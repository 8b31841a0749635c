// The dialog's data exchange: member variables bound to controls, exchanged as text. A value the user typed is
// converted and checked before it is stored; a refused one is reported with the message box and stops the exchange,
// the variable keeping its old value. Main thread.
#include <climits>
#include <cstdint>
#include <cwchar>
#include <string>

#include "Lib/ImageCore/Exif/VarStr.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"

namespace
{
// The program's own texts, used when the string table lacks a key or its text breaks the formatting rules.
const wchar_t* const UINT_FALLBACK = L"Please enter a number that is not negative.";
const wchar_t* const RANGE_FALLBACK = L"Please enter a number from %d to %d.";

// The leading base-10 number of a text (blanks before it skipped, the rest ignored); 0 without digits. Values
// beyond 64 bits stop at the largest 64-bit value of their sign.
long long LeadingNumber(const wchar_t* pszText)
{
    return std::wcstoll(pszText, nullptr, 10);
}

int32_t ClampToInt32(long long n)
{
    return n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

std::wstring TableText(const char* pszKey, const wchar_t* pszFallback)
{
    const wchar_t* psz = Str(pszKey);
    return psz && *psz ? std::wstring(psz) : std::wstring(pszFallback);
}
} // namespace

void CDialogSprite::AddUpdateDataPair(unsigned int nID, void* pVariable, int nType, int nMax, int nMin)
{
    for (size_t i = 0; i < m_rgCtrls.size(); i++)
    {
        if (m_rgCtrls[i].nID != static_cast<int>(nID))
            continue;
        _DATA_PAIR_ pair;
        pair.nCtrl = i;
        pair.pVariable = pVariable;
        pair.nType = nType;
        pair.nMax = nMax;
        pair.nMin = nMin;
        m_rgDataPairs.push_back(pair);
        return;
    }
}

bool CDialogSprite::UpdateData(bool bSave)
{
    for (const _DATA_PAIR_& pair : m_rgDataPairs)
    {
        CDialogControl* pCtrl = pair.nCtrl < m_rgCtrls.size() ? m_rgCtrls[pair.nCtrl].pCtrl : nullptr;
        if (!pCtrl || !pair.pVariable)
            return false;
        if (!bSave)
            LoadBinding(pair, pCtrl);
        else if (!SaveBinding(pair, pCtrl))
            return false;
    }
    return true;
}

void CDialogSprite::LoadBinding(const _DATA_PAIR_& pair, CDialogControl* pCtrl)
{
    switch (pair.nType)
    {
    case DATA_TYPE_TEXT:
    {
        const VAR_STR* pText = static_cast<const VAR_STR*>(pair.pVariable);
        pCtrl->SetValue(pText->m_pStr ? pText->m_pStr : L"");
        break;
    }
    case DATA_TYPE_UINT:
        pCtrl->SetValue(std::to_wstring(*static_cast<const uint32_t*>(pair.pVariable)).c_str());
        break;
    case DATA_TYPE_INT:
    case DATA_TYPE_RANGE:
        pCtrl->SetValue(std::to_wstring(*static_cast<const int32_t*>(pair.pVariable)).c_str());
        break;
    default:
        break;
    }
}

bool CDialogSprite::SaveBinding(const _DATA_PAIR_& pair, CDialogControl* pCtrl)
{
    if (pair.nType < DATA_TYPE_INT || pair.nType > DATA_TYPE_RANGE)
        return true;
    std::wstring szBuffer(VALUE_CHARS, L'\0');
    pCtrl->GetValueString(&szBuffer[0], VALUE_CHARS, 0);
    szBuffer[VALUE_CHARS - 1] = L'\0';
    const wchar_t* pszText = szBuffer.c_str();
    switch (pair.nType)
    {
    case DATA_TYPE_INT:
        *static_cast<int32_t*>(pair.pVariable) = ClampToInt32(LeadingNumber(pszText));
        return true;
    case DATA_TYPE_TEXT:
        *static_cast<VAR_STR*>(pair.pVariable) = pszText;
        return true;
    case DATA_TYPE_UINT:
    {
        // Negative numbers, and numbers that would read as negative once taken as 32-bit signed (4294967295 is -1),
        // are refused; so are larger ones, which would otherwise wrap to small values.
        const long long n = LeadingNumber(pszText);
        if (n < 0 || n > INT32_MAX)
        {
            ShowDialogMessage(TableText("dlgUpdateUINT", UINT_FALLBACK), MB_ICON_ERROR, MB_BUTTONS_OK, false);
            return false;
        }
        *static_cast<uint32_t*>(pair.pVariable) = static_cast<uint32_t>(n);
        return true;
    }
    case DATA_TYPE_RANGE:
    {
        const long long n = LeadingNumber(pszText);
        if (n < pair.nMin || n > pair.nMax)
        {
            // The table's text is a format of the user's language files: checked, never handed to printf.
            const std::wstring szText =
                SafeFormat(TableText("dlgUpdateRange", RANGE_FALLBACK), {pair.nMin, pair.nMax, n}, RANGE_FALLBACK);
            ShowDialogMessage(szText, MB_ICON_ERROR, MB_BUTTONS_OK, false);
            return false;
        }
        *static_cast<int32_t*>(pair.pVariable) = static_cast<int32_t>(n);
        return true;
    }
    default:
        return true;
    }
}
