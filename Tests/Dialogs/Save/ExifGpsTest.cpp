// The EXIF dialog's GPS texts and map address: the row text of a coordinate (rounding, the closing quote, parts of
// the file that are zero, huge or of an odd letter), the checks a position passes before a map opens, the map
// address setting's checks and the percent-encoded query.
#include "Src/Dialogs/Save/ExifGps.h"

#include <string>

#include <gtest/gtest.h>

namespace
{
void SetCoordinate(RATIONAL rg[3], int32_t nDeg, int32_t nMin, int32_t nSecNum, int32_t nSecDen)
{
    rg[0] = {nDeg, 1};
    rg[1] = {nMin, 1};
    rg[2] = {nSecNum, nSecDen};
}

// The Eiffel tower's position as a camera writes it: 48 51' 29.6" N, 2 17' 40.2" E.
void SetEiffel(EXIF_INFO& info)
{
    info.m_nLatitudeRef = 'N';
    SetCoordinate(info.m_Latitude, 48, 51, 296, 10);
    info.m_nLongitudeRef = 'E';
    SetCoordinate(info.m_Longitude, 2, 17, 402, 10);
}

const std::string MAP = "https://maps.example.org/search";
} // namespace

TEST(ExifGps, CoordinateTextRoundsDegreesAndMinutesAndKeepsThreeDecimalsOfSeconds)
{
    const struct
    {
        const char* pszWhat;
        uint32_t nRef;
        RATIONAL rg[3];
        const wchar_t* pszText;
    } rgCases[] = {
        {"a camera's latitude", 'N', {{48, 1}, {51, 1}, {296, 10}}, L"N 48*51'29.600\""},
        // Degrees and minutes are rounded (value + 0.5, truncated), the seconds are not.
        {"fractions rounded", 'S', {{335, 10}, {594, 10}, {59999, 1000}}, L"S 34*59'59.999\""},
        {"a zero denominator counts as 0", 'E', {{2, 1}, {17, 0}, {40, 0}}, L"E 2*0'0.000\""},
        // A file's huge value is clamped so the rounding stays within an int.
        {"huge parts clamped", 'W', {{2147483647, 1}, {-2147483647, 1}, {1, 1}}, L"W 100000*-99999'1.000\""},
        {"a letter that is no letter", 0x07, {{1, 1}, {0, 1}, {0, 1}}, L"? 1*0'0.000\""},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(std::wstring(c.pszText), ExifGps::FormatCoordinate(c.nRef, c.rg));
    }
}

TEST(ExifGps, ACoordinateHasARowWithItsLetterAndPositiveDegreesDenominator)
{
    RATIONAL rg[3];
    SetCoordinate(rg, 48, 51, 296, 10);
    EXPECT_TRUE(ExifGps::HasCoordinate('N', rg));
    EXPECT_FALSE(ExifGps::HasCoordinate(0, rg)) << "no letter";
    rg[0].nDenominator = 0;
    EXPECT_FALSE(ExifGps::HasCoordinate('N', rg)) << "no degrees";
    rg[0].nDenominator = -1;
    EXPECT_FALSE(ExifGps::HasCoordinate('N', rg)) << "a negative denominator";
}

TEST(ExifGps, TheMapQueryNeedsBothCoordinatesWithTheirAxisLettersWithinRange)
{
    {
        EXIF_INFO info;
        SetEiffel(info);
        std::string szQuery;
        ASSERT_TRUE(ExifGps::MapQuery(info, &szQuery));
        EXPECT_EQ("48.858222N,2.294500E", szQuery);
    }
    const struct
    {
        const char* pszWhat;
        void (*fnChange)(EXIF_INFO&);
    } rgRefused[] = {
        {"no longitude", [](EXIF_INFO& e) { e.m_nLongitudeRef = 0; }},
        {"longitude degrees without denominator", [](EXIF_INFO& e) { e.m_Longitude[0].nDenominator = 0; }},
        {"no latitude", [](EXIF_INFO& e) { e.m_nLatitudeRef = 0; }},
        {"a latitude letter E", [](EXIF_INFO& e) { e.m_nLatitudeRef = 'E'; }},
        {"a longitude letter N", [](EXIF_INFO& e) { e.m_nLongitudeRef = 'N'; }},
        {"a lower-case letter", [](EXIF_INFO& e) { e.m_nLatitudeRef = 'n'; }},
        {"a letter followed by more", [](EXIF_INFO& e) { e.m_nLatitudeRef = 'N' | ('&' << 8); }},
        {"a latitude past 90", [](EXIF_INFO& e) { e.m_Latitude[0] = {91, 1}; }},
        {"a longitude past 180", [](EXIF_INFO& e) { e.m_Longitude[0] = {181, 1}; }},
        {"negative degrees", [](EXIF_INFO& e) { e.m_Latitude[0] = {-1, 1}; }},
    };
    for (const auto& c : rgRefused)
    {
        SCOPED_TRACE(c.pszWhat);
        EXIF_INFO info;
        SetEiffel(info);
        c.fnChange(info);
        std::string szQuery = "kept";
        EXPECT_FALSE(ExifGps::MapQuery(info, &szQuery));
        EXPECT_EQ("kept", szQuery);
        std::string szUrl = "kept";
        EXPECT_FALSE(ExifGps::MapAddress(MAP, info, &szUrl));
        EXPECT_EQ("kept", szUrl);
    }
}

TEST(ExifGps, OnlyAWebAddressServesAsTheMap)
{
    const struct
    {
        const char* pszAddress;
        bool bMap;
    } rgCases[] = {
        {"https://maps.example.org/search", true},
        {"http://maps.example.org/?hl=en", true},
        {"", false},
        {"maps.example.org", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"https:///path", false},
        {"-https://maps.example.org", false},
        {"https://maps.example.org/a b", false},
        {"https://maps.example.org/\n", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszAddress);
        EXPECT_EQ(c.bMap, ExifGps::IsMapAddress(c.pszAddress));
    }
}

TEST(ExifGps, TheQueryIsPercentEncodedAsTheValueOfQ)
{
    EXPECT_EQ("48.858222N%2C2.294500E", ExifGps::PercentEncode("48.858222N,2.294500E"));
    EXPECT_EQ("a%20b%26c%3Dd%3F%25%C3%A9-._~", ExifGps::PercentEncode("a b&c=d?%\xC3\xA9-._~"));
    EXIF_INFO info;
    SetEiffel(info);
    std::string szUrl;
    ASSERT_TRUE(ExifGps::MapAddress(MAP, info, &szUrl));
    EXPECT_EQ(MAP + "?q=48.858222N%2C2.294500E", szUrl);
    // An address that has a query already gets the position as one more field.
    ASSERT_TRUE(ExifGps::MapAddress("https://maps.example.org/?hl=en", info, &szUrl));
    EXPECT_EQ("https://maps.example.org/?hl=en&q=48.858222N%2C2.294500E", szUrl);
    // South and west keep their letters, without a sign.
    info.m_nLatitudeRef = 'S';
    info.m_nLongitudeRef = 'W';
    ASSERT_TRUE(ExifGps::MapAddress(MAP, info, &szUrl));
    EXPECT_EQ(MAP + "?q=48.858222S%2C2.294500W", szUrl);
}
