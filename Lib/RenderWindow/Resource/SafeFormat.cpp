// Checked formatting of outside texts: each conversion is parsed and checked here, then formatted alone from a
// conversion the code builds itself, with exactly one argument of the type it names.
#include "Lib/RenderWindow/Resource/SafeFormat.h"

#include <cwchar>
#include <vector>

namespace
{
// Flags, width and precision of one conversion; the digits are capped so the built conversion stays small.
constexpr int MAX_FIELD_DIGITS = 2;
// Room for one formatted number: a width or precision of 99 plus the digits of any double in %f.
constexpr size_t NUMBER_CHARS = 512;

bool IsOneOf(wchar_t c, const wchar_t* pszSet)
{
    return c != 0 && std::wcschr(pszSet, c) != nullptr;
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Reads at most MAX_FIELD_DIGITS digits at i into *pn; false when there are more.
bool ReadNumber(const std::wstring& sz, size_t* pi, int* pn)
{
    int nDigits = 0;
    *pn = 0;
    while (*pi < sz.size() && IsDigit(sz[*pi]))
    {
        if (++nDigits > MAX_FIELD_DIGITS)
            return false;
        *pn = *pn * 10 + (sz[*pi] - L'0');
        ++*pi;
    }
    return true;
}

// Formats one value with the checked conversion pieces.
bool FormatOne(const std::wstring& szFlags, const std::wstring& szWidthPrec, wchar_t cConv, const FORMAT_ARG& arg,
               std::wstring* pszOut)
{
    wchar_t szBuf[NUMBER_CHARS];
    int n = -1;
    if (cConv == L'd' || cConv == L'i' || cConv == L'u')
    {
        const long long nValue = arg.bWhole ? arg.nValue : static_cast<long long>(arg.dValue);
        if (cConv == L'u')
        {
            const std::wstring szSpec = L"%" + szFlags + szWidthPrec + L"llu";
            n = std::swprintf(szBuf, NUMBER_CHARS, szSpec.c_str(), static_cast<unsigned long long>(nValue));
        }
        else
        {
            const std::wstring szSpec = L"%" + szFlags + szWidthPrec + L"lld";
            n = std::swprintf(szBuf, NUMBER_CHARS, szSpec.c_str(), nValue);
        }
    }
    else
    {
        const double dValue = arg.bWhole ? static_cast<double>(arg.nValue) : arg.dValue;
        const std::wstring szSpec = L"%" + szFlags + szWidthPrec + std::wstring(1, cConv);
        n = std::swprintf(szBuf, NUMBER_CHARS, szSpec.c_str(), dValue);
    }
    if (n < 0)
        return false;
    pszOut->append(szBuf, static_cast<size_t>(n));
    return true;
}
} // namespace

bool TrySafeFormat(const std::wstring& szFormat, std::initializer_list<FORMAT_ARG> args, std::wstring* pszOut)
{
    const std::vector<FORMAT_ARG> rgArgs(args);
    std::wstring szOut;
    size_t nNext = 0; // the argument a conversion without a position takes
    size_t i = 0;
    while (i < szFormat.size())
    {
        const wchar_t c = szFormat[i++];
        if (c != L'%')
        {
            szOut.push_back(c);
            continue;
        }
        if (i < szFormat.size() && szFormat[i] == L'%')
        {
            szOut.push_back(L'%');
            ++i;
            continue;
        }
        // An argument position "N$".
        size_t nArg = nNext;
        bool bPositional = false;
        {
            size_t j = i;
            int nPos = 0;
            if (!ReadNumber(szFormat, &j, &nPos))
                return false;
            if (j > i && j < szFormat.size() && szFormat[j] == L'$')
            {
                if (nPos < 1)
                    return false;
                nArg = static_cast<size_t>(nPos - 1);
                bPositional = true;
                i = j + 1;
            }
        }
        std::wstring szFlags;
        while (i < szFormat.size() && IsOneOf(szFormat[i], L"-+ 0") && szFlags.size() < 4)
            szFlags.push_back(szFormat[i++]);
        const size_t nFieldStart = i;
        int nField = 0;
        if (!ReadNumber(szFormat, &i, &nField))
            return false;
        if (i < szFormat.size() && szFormat[i] == L'.')
        {
            ++i;
            if (!ReadNumber(szFormat, &i, &nField))
                return false;
        }
        const std::wstring szWidthPrec = szFormat.substr(nFieldStart, i - nFieldStart);
        if (i >= szFormat.size())
            return false;
        const wchar_t cConv = szFormat[i++];
        if (!IsOneOf(cConv, L"diugf") || nArg >= rgArgs.size())
            return false;
        if (!FormatOne(szFlags, szWidthPrec, cConv, rgArgs[nArg], &szOut))
            return false;
        if (!bPositional)
            ++nNext;
    }
    if (pszOut)
        *pszOut = std::move(szOut);
    return true;
}

std::wstring SafeFormat(const std::wstring& szFormat, std::initializer_list<FORMAT_ARG> args,
                        const std::wstring& szFallback)
{
    std::wstring szOut;
    if (!szFormat.empty() && TrySafeFormat(szFormat, args, &szOut))
        return szOut;
    if (TrySafeFormat(szFallback, args, &szOut))
        return szOut;
    return szFallback;
}

std::wstring FormatWithText(const std::wstring& szFormat, const std::wstring& szText)
{
    const size_t nAt = szFormat.find(L"%s");
    if (nAt == std::wstring::npos)
        return szFormat.empty() ? szText : szFormat + L" " + szText;
    return szFormat.substr(0, nAt) + szText + szFormat.substr(nAt + 2);
}
