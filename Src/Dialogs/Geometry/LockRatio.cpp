// Aspect-ratio presets.
#include "Src/Dialogs/Geometry/LockRatio.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>

// Orders, checks, builds and stores the named ratios as fixed-size LOCK_RATIO records. Loading
// first drops records whose width or height is not above 0, then repairs the names of those left;
// saving repairs the names again, so a list changed in memory is written in the same form. The
// comparison takes untyped pointers so that one order can serve both the sorting of the list and
// the search for a preset of the same name.
const wchar_t* const LOCK_RATIO_FILE_NAME = L"lockratio_mac.set";

namespace
{
// Letter case folded by the Unicode tables, whatever locale the program runs in; the plain C folding (ASCII only)
// where no UTF-8 locale is installed.
wint_t FoldCase(wchar_t c)
{
    // Created on the first call and kept, because the comparison comes here for each character of
    // both names.
    static const locale_t s_utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return s_utf8 ? towlower_l(static_cast<wint_t>(c), s_utf8) : std::towlower(static_cast<wint_t>(c));
}
} // namespace

int CompareLockRatio(const void* a, const void* b)
{
    const wchar_t* pA = static_cast<const LOCK_RATIO*>(a)->szName;
    const wchar_t* pB = static_cast<const LOCK_RATIO*>(b)->szName;
    // Bounded by the field, so a name without a terminator is never read past its record.
    for (int i = 0; i < LOCK_RATIO_NAME_LEN; i++)
    {
        const wint_t cA = FoldCase(pA[i]);
        const wint_t cB = FoldCase(pB[i]);
        if (cA != cB)
            return cA < cB ? -1 : 1;
        // Both names end here, since the units were just found equal. A shorter name sorts first:
        // "3:2" against "3:20" meets 0 against the character 0 at index 3 and gives -1.
        if (cA == 0)
            return 0;
    }
    return 0;
}

bool IsUsableLockRatio(const LOCK_RATIO& ratio)
{
    return ratio.nWidth > 0 && ratio.nHeight > 0;
}

LOCK_RATIO MakeLockRatio(const wchar_t* pszName, int32_t nWidth, int32_t nHeight)
{
    LOCK_RATIO ratio;
    SetLockRatioName(ratio, pszName);
    ratio.nWidth = nWidth;
    ratio.nHeight = nHeight;
    return ratio;
}

void SetLockRatioName(LOCK_RATIO& ratio, const wchar_t* pszName)
{
    std::fill(std::begin(ratio.szName), std::end(ratio.szName), L'\0');
    // A null name leaves the field all zeros. The copy stops at 30 characters, so units 30 and 31
    // keep the zeros of the fill.
    for (int i = 0; pszName && i < LOCK_RATIO_NAME_MAX && pszName[i]; i++)
        ratio.szName[i] = pszName[i];
}

void TerminateLockRatioName(LOCK_RATIO& ratio)
{
    // With the last unit zero the search below finds a terminator inside the field, even in a name
    // that filled all 32 units.
    ratio.szName[LOCK_RATIO_NAME_LEN - 1] = 0;
    wchar_t* pEnd = std::find(std::begin(ratio.szName), std::end(ratio.szName), L'\0');
    std::fill(pEnd, std::end(ratio.szName), L'\0');
}

bool LoadLockRatios(CStructFile<LOCK_RATIO>& file)
{
    if (!file.Load(LOCK_RATIO_FILE_NAME))
        return false;
    auto& rgItems = file.m_rgItems;
    rgItems.erase(std::remove_if(rgItems.begin(), rgItems.end(),
                                 [](const LOCK_RATIO& ratio) { return !IsUsableLockRatio(ratio); }),
                  rgItems.end());
    for (LOCK_RATIO& ratio : rgItems)
        TerminateLockRatioName(ratio);
    return true;
}

bool SaveLockRatios(CStructFile<LOCK_RATIO>& file)
{
    for (LOCK_RATIO& ratio : file.m_rgItems)
        TerminateLockRatioName(ratio);
    return file.Save(LOCK_RATIO_FILE_NAME);
}

std::vector<LOCK_RATIO> DefaultLockRatios()
{
    const struct
    {
        int32_t nWidth, nHeight;
        const wchar_t* pszName;
    } rgDefaults[] = {{1, 1, L"1:1"}, {3, 2, L"3:2"},  {2, 3, L"2:3"},  {4, 3, L"4:3"},
                      {3, 4, L"3:4"}, {16, 9, L"16:9"}, {9, 16, L"9:16"}};
    std::vector<LOCK_RATIO> rgRatios;
    for (const auto& d : rgDefaults)
        rgRatios.push_back(MakeLockRatio(d.pszName, d.nWidth, d.nHeight));
    return rgRatios;
}
