// Reading a typed number or fraction.
#include "Lib/RenderWindow/Resource/RationalText.h"

#include <cmath>
#include <cwchar>
#include <string>

namespace
{
// Denominators closer to zero than this are taken as zero.
constexpr double MIN_DENOMINATOR = 1e-8;
} // namespace

bool CheckRational(const wchar_t* pszText, double* pdValue)
{
    if (!pszText || !pdValue || pszText[0] == 0)
        return false;
    // A digit or a minus sign first: '+', '.', '/' and blanks are refused like letters.
    const wchar_t chFirst = pszText[0];
    if (!(chFirst >= L'0' && chFirst <= L'9') && chFirst != L'-')
        return false;
    const std::wstring szText(pszText);
    const size_t nSlash = szText.find(L'/');
    const double dNumerator = std::wcstod(szText.substr(0, nSlash).c_str(), nullptr);
    double dDenominator = 1;
    if (nSlash != std::wstring::npos)
    {
        const size_t nEnd = szText.find(L'/', nSlash + 1);
        const std::wstring szDenominator =
            szText.substr(nSlash + 1, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - nSlash - 1);
        dDenominator = std::wcstod(szDenominator.c_str(), nullptr);
    }
    if (!(std::fabs(dDenominator) >= MIN_DENOMINATOR))
        return false;
    const double d = dNumerator / dDenominator;
    // "-nan", "-inf" and overflowing numbers read as numbers but are none the owners can store.
    if (!std::isfinite(d))
        return false;
    *pdValue = d;
    return true;
}
