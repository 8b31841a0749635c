// Metadata value types: RATIONAL, SHORTNUM, VAR_STR, the EXIF date text and the EXIF_INFO summary.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "Lib/ImageCore/Exif/ExifInfo.h"

// The reduction is not a plain gcd: 1250/10 divides evenly yet stays, while 333/1000 becomes 1/3
// although the two are not quite equal. A zero on either side must come through without a
// division, and a minus sign stays on the side it came from.
TEST(Rational, OptimizeTable)
{
    struct CASE
    {
        int32_t nNum, nDen, nWantNum, nWantDen;
    } rgCases[] = {
        {10, 1250, 1, 125},  {3, 8, 3, 8},     {1250, 10, 1250, 10}, {0, 5, 0, 5},   {5, 0, 5, 0},
        {-10, 1250, -1, 125}, {10, -1250, 1, -125}, {3, 301, 3, 301}, {1, 3, 1, 3}, {333, 1000, 1, 3},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.nNum) + "/" + std::to_string(c.nDen));
        RATIONAL r{c.nNum, c.nDen};
        r.Optimize();
        EXPECT_EQ(r.nNumerator, c.nWantNum);
        EXPECT_EQ(r.nDenominator, c.nWantDen);
    }
}

// The denominator is fixed at 10000, so 1/8000 = 1.25 ten-thousandths is stored as 1. The -4999
// for -0.5 is what adding 0.5 and then truncating toward zero gives: -5000 + 0.5 = -4999.5. The
// value 1e12 would overflow the numerator and is held at the largest int32_t.
TEST(Rational, SetDoubleKeepsFourDecimals)
{
    struct CASE
    {
        double x;
        int32_t nWantNum;
    } rgCases[] = {{0.004, 40}, {1.0 / 8000, 1}, {2.8, 28000}, {0, 0}, {-0.5, -4999}, {1e12, 2147483647}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.x);
        RATIONAL r;
        r.SetDouble(c.x);
        EXPECT_EQ(r.nNumerator, c.nWantNum);
        EXPECT_EQ(r.nDenominator, 10000);
    }
    // A default RATIONAL has denominator 0, so GetDouble has to return 0.0 here instead of
    // dividing.
    RATIONAL unset;
    EXPECT_EQ(unset.GetDouble(), 0.0);
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_DOUBLE_EQ((RATIONAL{1, 4}).GetDouble(), 0.25);
}

// The 1/n form is taken only when n is close to a whole number: 1/60.4 is 0.7 % off 1/60 and
// becomes 1/60, but 0.3 would need n = 3.33 and stays 3000/10000. Zero and times from one second
// up keep the denominator 10000.
TEST(Rational, ExposureTimeBelowASecondIsOneOverN)
{
    struct CASE
    {
        double x;
        int32_t nWantNum, nWantDen;
    } rgCases[] = {
        {1.0 / 8000, 1, 8000}, {1.0 / 125, 1, 125}, {1.0 / 60.4, 1, 60}, // within 1 % of 60
        {0.3, 3000, 10000},    {2.5, 25000, 10000}, {1.0, 10000, 10000},  {0.0, 0, 10000},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.x);
        RATIONAL r;
        r.SetExposureTime(c.x);
        EXPECT_EQ(r.nNumerator, c.nWantNum);
        EXPECT_EQ(r.nDenominator, c.nWantDen);
    }
}

TEST(ShortNum, DefaultsToUnset)
{
    SHORTNUM n;
    // 0xFFFF is the marker for unset, which leaves 0 free to be a real value.
    EXPECT_EQ(n.nValue, 0xFFFF);
    EXPECT_FALSE(n.IsSet());
    n.nValue = 0;
    EXPECT_TRUE(n.IsSet());
}

TEST(VarStr, AssignCopiesAndFrees)
{
    VAR_STR s;
    EXPECT_FALSE(s.IsValid());
    wchar_t szText[] = L"Canon";
    s = szText;
    // Changing the source after the assignment shows that the string holds its own copy.
    szText[0] = L'X';
    EXPECT_STREQ(s.m_pStr, L"Canon");
    // The source lies inside the buffer being replaced, so the new text must be copied before the
    // old buffer is freed.
    s = s.m_pStr + 2; // a part of its own text
    EXPECT_STREQ(s.m_pStr, L"non");
    s = L"";
    EXPECT_FALSE(s.IsValid());
    s = nullptr;
    EXPECT_EQ(s.m_pStr, nullptr);
}

TEST(GetTimeFromString, DateTable)
{
    struct CASE
    {
        const char* pszText;
        // One bad part zeroes the whole date, not just that part. With 10:11:12:13 the last number
        // becomes the second, so 13 is kept and 12 is lost.
        uint16_t rgWant[6]; // year, month, day, hour, minute, second
    } rgCases[] = {
        {"2021:09:27 07:13:47", {2021, 9, 27, 7, 13, 47}},
        {"2021:09:27  07:13:47", {2021, 9, 27, 7, 13, 47}}, // a run of separators ends one number
        {"1980:01:01 00:00:00", {1980, 1, 1, 0, 0, 0}},
        {"1979:12:31 23:59:59", {0, 0, 0, 0, 0, 0}},         // before 1980
        {"2101:01:01 00:00:00", {0, 0, 0, 0, 0, 0}},         // after 2100
        {"2020:13:01 00:00:00", {0, 0, 0, 0, 0, 0}},         // month 13
        {"2020:00:01 00:00:00", {0, 0, 0, 0, 0, 0}},         // month 0
        {"2020:01:32 00:00:00", {0, 0, 0, 0, 0, 0}},         // day 32
        {"2020:01:01 25:00:00", {0, 0, 0, 0, 0, 0}},         // hour 25
        {"2020:01:01 24:60:60", {2020, 1, 1, 24, 60, 60}},   // the limits themselves pass
        {"2020:01:01 00:00:61", {0, 0, 0, 0, 0, 0}},
        {"    :  :     :  :  ", {0, 0, 0, 0, 0, 0}},         // an empty date of a camera
        {"2020:01:01 10:11:12:13", {2020, 1, 1, 10, 11, 13}}, // a sixth number is dropped
        {"", {0, 0, 0, 0, 0, 0}},
        {"99999999999999999999999:01:01 00:00:00", {0, 0, 0, 0, 0, 0}}, // no overflow
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszText);
        _SYSTEMTIME st = GetTimeFromString(c.pszText);
        uint16_t rgGot[6] = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(rgGot[i], c.rgWant[i]) << "part " << i;
        // The weekday is not worked out, even for a valid date.
        EXPECT_EQ(st.wDayOfWeek, 0);
        EXPECT_EQ(st.wMilliseconds, 0);
    }
    EXPECT_EQ(GetTimeFromString(nullptr).wYear, 0);
    std::string szLong(80, '7'); // one number of 51 characters ends the reading
    EXPECT_EQ(GetTimeFromString(szLong.c_str()).wYear, 0);
}

TEST(ExifInfo, DefaultsAreUnset)
{
    EXIF_INFO info;
    EXPECT_EQ(info.m_nWidth, 0);
    EXPECT_EQ(info.m_nFileSize, 0u);
    EXPECT_EQ(info.m_szFileName[0], 0);
    EXPECT_EQ(info.m_DateTimeOriginal.wYear, 0);
    EXPECT_FALSE(info.m_strMake.IsValid());
    EXPECT_FALSE(info.m_ISOSpeed.IsSet());
    EXPECT_FALSE(info.m_ColorSpace.IsSet());
    // Denominator 0 tells an unset rational from a stored zero, which SetDouble writes as 0/10000.
    EXPECT_EQ(info.m_FNumber.nDenominator, 0);
    EXPECT_EQ(info.m_Latitude[0].nDenominator, 0);
    EXPECT_FALSE(info.m_pUserComment);
}

TEST(ExifInfo, CopyTakesValuesButNotTheUserComment)
{
    EXIF_INFO src;
    src.m_nWidth = 640;
    src.m_strMake = L"NIKON";
    src.m_strKeywords = L"beach sun";
    src.m_FNumber = RATIONAL{28, 10};
    src.m_ISOSpeed.nValue = 200;
    src.m_Latitude[2] = RATIONAL{3954, 100};
    src.m_nLatitudeRef = 'N';
    // The name is longer than the field, so wcsncpy fills it to the end and Copy must stop at the
    // field's size.
    std::wstring szName(300, L'n');
    wcsncpy(src.m_szFileName, szName.c_str(), EXIF_INFO::FILE_NAME_CHARS); // a field without terminator
    // The pointer is a dummy that must not be dereferenced; the empty deleter keeps shared_ptr
    // from deleting it.
    src.m_pUserComment = std::shared_ptr<CMetaDataItem>(reinterpret_cast<CMetaDataItem*>(0x10), [](CMetaDataItem*) {});

    EXIF_INFO dst;
    // The source has no model, so this old text must be cleared, not kept.
    dst.m_strModel = L"old";
    dst.Copy(&src);
    EXPECT_EQ(dst.m_nWidth, 640);
    EXPECT_STREQ(dst.m_strMake.m_pStr, L"NIKON");
    EXPECT_NE(dst.m_strMake.m_pStr, src.m_strMake.m_pStr);
    EXPECT_EQ(dst.m_strModel.m_pStr, nullptr);
    EXPECT_STREQ(dst.m_strKeywords.m_pStr, L"beach sun");
    EXPECT_EQ(dst.m_FNumber.nNumerator, 28);
    EXPECT_EQ(dst.m_ISOSpeed.nValue, 200);
    EXPECT_EQ(dst.m_Latitude[2].nNumerator, 3954);
    EXPECT_EQ(dst.m_nLatitudeRef, static_cast<uint32_t>('N'));
    EXPECT_EQ(wcslen(dst.m_szFileName), 255u);
    // The source holds only the letter n, so this dot was written by Copy when it shortened the
    // name.
    EXPECT_EQ(dst.m_szFileName[253], L'.');
    EXPECT_FALSE(dst.m_pUserComment);
}
