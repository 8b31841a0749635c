// The photo index's text rules: path codes (stored in the index file, so pinned to known values) and tag parsing.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "Src/Trevix/Album/Index/PhotoIndex.h"

// Values worked out by hand from the rule: upper case, then h += c << 22, t = c x K[i mod 13], h += t << 8, x ^= t.
TEST(PhotoIndexText, PathCodeVectors)
{
    struct CASE
    {
        const wchar_t* pszPath;
        uint32_t dwCode;
    };
    const CASE rgCases[] = {
        {L"A", 272663170u},
        {L"a", 272663170u},
        {L"", 0u},
        {L"/photos/a.jpg", 3808860298u},  // 13 characters: every factor once
        {L"/photos/ab.jpg", 4085650411u}, // 14: position 13 takes K[0] again (K[12] would give 4086395528)
        {L"/home/user/Pictures/2024/IMG_0001.JPG", 1714470673u},
        {L"/\u00e9t\u00e9/\u00e7a.jpg", 385532962u}, // Unicode upper case: e-acute and c-cedilla count as capitals
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << "path " << std::wstring(c.pszPath).size() << " characters");
        EXPECT_EQ(CPhotoCache::GetPathVerifyCode(c.pszPath), c.dwCode);
    }
    EXPECT_EQ(CPhotoCache::GetPathVerifyCode(nullptr), 0u);
}

// The code is stored in the index file, so it must not change with the locale the program runs in.
TEST(PhotoIndexText, PathCodeIgnoresTheCurrentLocale)
{
    const uint32_t dwBefore = CPhotoCache::GetPathVerifyCode(L"/\u00e9t\u00e9/\u00c7A.jpg");
    const std::string szOld = std::setlocale(LC_CTYPE, nullptr);
    const bool bSwitched = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    const uint32_t dwAfter = CPhotoCache::GetPathVerifyCode(L"/\u00e9t\u00e9/\u00c7A.jpg");
    std::setlocale(LC_CTYPE, szOld.c_str());
    if (!bSwitched)
        GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_EQ(dwBefore, dwAfter);
}

TEST(PhotoIndexText, ParseTags)
{
    struct CASE
    {
        std::wstring szText;
        int nMax;
        std::vector<std::wstring> rgTags;
    };
    const std::wstring sz40(40, L'w');
    const std::wstring szSixteen = L"t0 t1 t2 t3 t4 t5 t6 t7 t8 t9 t10 t11 t12 t13 t14 t15 t16 t17";
    const CASE rgCases[] = {
        {L"sea sky  ", 16, {L"sea", L"sky"}},
        {L"", 16, {}},
        {L"    ", 16, {}},
        {L"Sea sea SEA", 16, {L"Sea"}},
        {L"  lead\ttab  ", 16, {L"lead\ttab"}}, // only code 32 separates
        {sz40, 16, {std::wstring(33, L'w')}},
        {szSixteen, 16, {L"t0", L"t1", L"t2", L"t3", L"t4", L"t5", L"t6", L"t7", L"t8", L"t9", L"t10",
                                 L"t11", L"t12", L"t13", L"t14", L"t15"}},
        {L"a b c", 2, {L"a", L"b"}},
        {L"\u00c9t\u00e9 \u00e9T\u00c9", 16, {L"\u00c9t\u00e9"}}, // case ignored beyond ASCII
        // A 33-character prefix decides sameness: two words that differ after it are one tag.
        {(std::wstring(33, L'q') + L"1 " + std::wstring(33, L'Q') + L"2"), 16, {std::wstring(33, L'q')}},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << "case with " << c.rgTags.size() << " tags, max " << c.nMax);
        CPhotoCache::_TAG_ rgOut[20];
        const int nCount = CPhotoCache::ParseTags(c.szText.c_str(), rgOut, c.nMax);
        ASSERT_EQ(nCount, int(c.rgTags.size()));
        for (int i = 0; i < nCount; ++i)
            EXPECT_EQ(std::wstring(rgOut[i].szTag), c.rgTags[i]);
    }
    CPhotoCache::_TAG_ tag;
    EXPECT_EQ(CPhotoCache::ParseTags(nullptr, &tag, 16), 0);
    EXPECT_EQ(CPhotoCache::ParseTags(L"a", &tag, 0), 0);
}
