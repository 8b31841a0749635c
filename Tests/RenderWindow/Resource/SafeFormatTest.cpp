// Checked formatting of outside texts: the conversions it understands, and the texts it refuses (falling back to the
// program's own format) because printf would read arguments that were never given or write through them.
#include <string>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/SafeFormat.h"

#include <wx/string.h>

TEST(SafeFormat, FormatsTheConversionsItKnows)
{
    struct CASE
    {
        const wchar_t* pszFormat;
        const wchar_t* pszExpected;
    };
    const CASE rgCases[] = {
        {L"from %d to %d", L"from 1 to 32768"},
        {L"only %d", L"only 1"},                          // fewer conversions than arguments
        {L"no number at all", L"no number at all"},
        {L"%2$d down to %1$d", L"32768 down to 1"},       // positions, as translations reorder them
        {L"%3$d is not in %1$d..%2$d", L"0 is not in 1..32768"},
        {L"100%% of %i", L"100% of 1"},
        {L"[%5d] [%-5d] [%05d]", L"[    1] [32768] [00000]"},
        {L"%u", L"1"},
        {L"%g and %.2f", L"1 and 32768.00"},
        {L"Zahl von %d bis %d \u00e4\u00f6\u00fc", L"Zahl von 1 bis 32768 \u00e4\u00f6\u00fc"},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(wxString(c.pszFormat).ToStdString());
        EXPECT_EQ(c.pszExpected, SafeFormat(c.pszFormat, {1, 32768, 0}, L"fallback"));
    }
}

TEST(SafeFormat, BrokenOrHostileTextsFallBackToTheProgramsFormat)
{
    const wchar_t* rgHostile[] = {
        L"%s",                      // a text pointer that was never given
        L"%ls and %d",
        L"%n",                      // a write through an argument
        L"%d %d %d %d",             // one argument too many
        L"%4$d",                    // a position past the arguments
        L"%0$d",
        L"%x",
        L"%p",
        L"%c",
        L"%lld",                    // length modifiers are not accepted
        L"%*d",                     // widths from arguments neither
        L"%999d",                   // nor widths beyond two digits
        L"%.999f",
        L"trailing %",
        L"%-+ 0-d",                 // more flags than there are
    };
    for (const wchar_t* psz : rgHostile)
    {
        SCOPED_TRACE(wxString(psz).ToStdString());
        EXPECT_FALSE(TrySafeFormat(psz, {1, 2, 3}, nullptr));
        EXPECT_EQ(L"from 1 to 2", SafeFormat(psz, {1, 2, 3}, L"from %d to %d"));
    }
    // A missing text is no format either.
    EXPECT_EQ(L"from 1 to 2", SafeFormat(L"", {1, 2}, L"from %d to %d"));
    // An embedded terminator is a character like any other, never a flag or a conversion.
    const std::wstring szNul(L"%\0d", 3);
    EXPECT_FALSE(TrySafeFormat(szNul, {1}, nullptr));
    // A broken fallback is shown as written.
    EXPECT_EQ(L"%s", SafeFormat(L"%n", {1}, L"%s"));
}

TEST(SafeFormat, NumbersKeepTheirKind)
{
    EXPECT_EQ(L"-5 4294967295", SafeFormat(L"%d %u", {-5, 4294967295LL}, L""));
    EXPECT_EQ(L"2.5 2", SafeFormat(L"%g %d", {2.5, 2.9}, L""));
    EXPECT_EQ(L"-9223372036854775808", SafeFormat(L"%d", {static_cast<long long>(INT64_MIN)}, L""));
}

TEST(SafeFormat, OutsideTextsGoInAsTheyStand)
{
    const struct
    {
        const wchar_t* pszFormat;
        const wchar_t* pszText;
        const wchar_t* pszExpected;
    } cases[] = {
        {L"%s could not be saved.", L"beach.jpg", L"beach.jpg could not be saved."},
        {L"Cannot open %s.", L"odd%s%n%d.png", L"Cannot open odd%s%n%d.png."}, // the name's own signs stay
        {L"%s and %s", L"a", L"a and %s"},                                     // one text, one place
        {L"No place for it.", L"a.png", L"No place for it. a.png"},            // still shown
        {L"", L"a.png", L"a.png"},
        {L"100%% %s", L"x", L"100%% x"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(wxString(c.pszFormat).ToStdString());
        EXPECT_EQ(std::wstring(c.pszExpected), FormatWithText(c.pszFormat, c.pszText));
    }
}
