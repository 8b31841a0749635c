// String table: the file format (header, line pattern, encodings), lookups, and damaged or hostile files.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/StringTab.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/RenderWindow/Resource/ResourceTestFiles.h"

using namespace ResourceTestFiles;

namespace
{
// Copies the found text into a std::wstring, so that EXPECT_EQ compares characters and not
// pointers. A key that is missing arrives as an empty text and shows up as an ordinary mismatch.
std::wstring TextOf(const CStringTab& tab, const wchar_t* pszKey)
{
    return tab.Str(pszKey);
}

// Loads bytes written to a temp file; the table is left sorted.
bool LoadBytes(CStringTab& tab, const std::vector<uint8_t>& rgBytes)
{
    CTempDir dir;
    const std::string szPath = dir.File("resource.txt");
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not compile
    // in a function that returns bool.
    EXPECT_TRUE(WriteBytes(szPath, rgBytes));
    const bool bLoaded = tab.LoadResFile(Widen(szPath));
    // Runs after a failed load too, so the result is taken before it. Look-ups use a binary search
    // and need this order, and GetItem(n) then counts in key order.
    tab.Sort();
    return bLoaded;
}

// The bytes go into the file unchanged: "\xE9" in a test is the single byte E9 on disk. A text
// with a NUL must come as a built std::string, since a plain literal would end there.
bool LoadText(CStringTab& tab, const std::string& szText)
{
    return LoadBytes(tab, std::vector<uint8_t>(szText.begin(), szText.end()));
}
} // namespace

struct HEADER_CASE
{
    const char* pszName;
    const char* pszFile;
    bool bLoads;
    size_t nEntries;
};

// Loading and having entries are separate results: "[StringTab]\n" is refused, while
// "[StringTab]\n\n" has one empty line after the header and loads with 0 entries.
TEST(StringTab, HeaderAndLineCountDecideWhetherTheFileLoads)
{
    const HEADER_CASE rgCases[] = {
        {"header and one entry", "[StringTab]\n\"a\"=\"b\"", true, 1},
        {"header in other case", "[stringtab]\n\"a\"=\"b\"", false, 0},
        {"blank after header", "[StringTab] \n\"a\"=\"b\"", false, 0},
        {"blank before header", " [StringTab]\n\"a\"=\"b\"", false, 0},
        {"header only", "[StringTab]", false, 0},
        {"header and a line end only", "[StringTab]\n", false, 0},
        {"header and one empty line", "[StringTab]\n\n", true, 0},
        {"empty file", "", false, 0},
        {"entry before header", "\"a\"=\"b\"\n[StringTab]\n", false, 0},
        {"CR-LF line ends", "[StringTab]\r\n\"a\"=\"b\"\r\n\"c\"=\"d\"\r\n", true, 2},
        {"lone CR line ends", "[StringTab]\r\"a\"=\"b\"\r\"c\"=\"d\"", true, 2},
    };
    for (const HEADER_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CStringTab tab;
        EXPECT_EQ(LoadText(tab, c.pszFile), c.bLoads);
        // Checked after a refused load as well: a file that does not load must leave no entries
        // behind.
        EXPECT_EQ(tab.GetCount(), c.nEntries);
    }
}

// pszKey and pszText are null for lines that do not match, so they may be read only when bMatches
// is set.
struct LINE_CASE
{
    const wchar_t* pszLine;
    bool bMatches;
    const wchar_t* pszKey;
    const wchar_t* pszText;
};

// ParseLine is static and sees one line without header or encoding. In "a="b" with its one quote
// missing, the key would run to the second quote as a=, and the next character is b where '=' has
// to stand.
TEST(StringTab, OnlyQuotedKeyEqualsQuotedTextLinesAreEntries)
{
    const LINE_CASE rgCases[] = {
        {L"\"a\"=\"b\"", true, L"a", L"b"},
        {L"\"a\"=\"b\" and more", true, L"a", L"b"},       // anything after the text's quote is ignored
        {L"\"a\"=\"b\"\"c\"", true, L"a", L"b"},
        {L"\"a\" = \"b\"", false, nullptr, nullptr},       // blanks around '='
        {L"\"a\"= \"b\"", false, nullptr, nullptr},
        {L" \"a\"=\"b\"", false, nullptr, nullptr},        // blank before the first quote
        {L"\"a\"=\"\"", false, nullptr, nullptr},          // empty text
        {L"\"\"=\"b\"", false, nullptr, nullptr},          // empty key
        {L"\"a\"=\"b", false, nullptr, nullptr},           // unclosed text
        {L"\"a=\"b\"", false, nullptr, nullptr},
        {L"; comment", false, nullptr, nullptr},
        {L"[Other]", false, nullptr, nullptr},
        {L"\"k\\n\"=\"line\\nnext\"", true, L"k\\n", L"line\\nnext"}, // backslashes stay as written
    };
    for (const LINE_CASE& c : rgCases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.pszLine)));
        std::wstring szKey, szText;
        // ASSERT ends the whole test on a wrong answer, so the comparisons below never look at
        // strings a failed parse left unset.
        ASSERT_EQ(CStringTab::ParseLine(c.pszLine, szKey, szText), c.bMatches);
        if (c.bMatches)
        {
            EXPECT_EQ(szKey, c.pszKey);
            EXPECT_EQ(szText, c.pszText);
        }
    }
}

TEST(StringTab, EveryMarkedEncodingReadsEqualToItsPlainUtf8Twin)
{
    // Latin, a character beyond Latin-1, CJK and one outside the basic plane (a surrogate pair in UTF-16).
    const std::wstring szFile = L"[StringTab]\r\n\"greet\"=\"Grüße €\"\r\n\"cjk\"=\"日本語\"\n\"smile\"=\"ok \U0001F600\"";
    CStringTab plain;
    ASSERT_TRUE(LoadBytes(plain, Encode(szFile, Encoding::Utf8)));
    ASSERT_EQ(plain.GetCount(), 3u);
    EXPECT_EQ(TextOf(plain, L"greet"), L"Grüße €");
    // Where wchar_t has 32 bits this is one character, so the UTF-16 files below match only if
    // their surrogate pair is joined again.
    EXPECT_EQ(TextOf(plain, L"smile"), L"ok \U0001F600");

    const Encoding rgMarked[] = {Encoding::Utf8Bom, Encoding::Utf16LE, Encoding::Utf16BE, Encoding::Utf32LE,
                                 Encoding::Utf32BE};
    for (Encoding enc : rgMarked)
    {
        SCOPED_TRACE(static_cast<int>(enc));
        CStringTab tab;
        ASSERT_TRUE(LoadBytes(tab, Encode(szFile, enc)));
        // Must hold before the loop, which uses n as an index into both tables. Both are sorted
        // and the three keys differ, so the same n means the same key.
        ASSERT_EQ(tab.GetCount(), plain.GetCount());
        for (size_t n = 0; n < tab.GetCount(); ++n)
        {
            EXPECT_STREQ(tab.GetItem(n)->key.m_pStr, plain.GetItem(n)->key.m_pStr);
            EXPECT_STREQ(tab.GetItem(n)->text.m_pStr, plain.GetItem(n)->text.m_pStr);
        }
    }
}

TEST(StringTab, BytesThatAreNotUtf8ReadAsLatin1)
{
    // "caf\xE9" is not valid UTF-8, so the whole file is ISO-8859-1.
    CStringTab tab;
    // E9 would open a three-byte UTF-8 sequence, but a blank follows it. In these literals the
    // character after a hex escape must not be a hex digit, or the compiler takes it into the
    // escape.
    ASSERT_TRUE(LoadText(tab, "[StringTab]\n\"cafe\"=\"caf\xE9 cr\xE8me\"\n\"deg\"=\"20\xB0\""));
    EXPECT_EQ(TextOf(tab, L"cafe"), L"caf\u00E9 cr\u00E8me");
    EXPECT_EQ(TextOf(tab, L"deg"), L"20\u00B0");
}

TEST(StringTab, LookupsAreExactAndCaseSensitive)
{
    CStringTab tab;
    ASSERT_TRUE(LoadText(tab, "[StringTab]\n\"a\"=\"small\"\n\"A\"=\"capital\"\n\"B\"=\"bee\"\n\"ab\"=\"two\""));
    EXPECT_EQ(TextOf(tab, L"a"), L"small");
    EXPECT_EQ(TextOf(tab, L"A"), L"capital");
    EXPECT_EQ(TextOf(tab, L"B"), L"bee");
    EXPECT_EQ(TextOf(tab, L"ab"), L"two");
    EXPECT_FALSE(tab.HaveString(L"b"));
    EXPECT_FALSE(tab.HaveString(L" a"));
    // Code-value order: capitals first.
    EXPECT_STREQ(tab.GetItem(0)->key.m_pStr, L"A");
    // The sorted order is A, B, a, ab: 65 and 66 come before 97, and a key comes before a longer
    // one that begins with it.
    EXPECT_STREQ(tab.GetItem(3)->key.m_pStr, L"ab");
}

TEST(StringTab, MissingKeysGiveTheFallbacksAndNeverNull)
{
    CStringTab empty;
    EXPECT_STREQ(empty.Str(L"errinit"), L"Error init string");
    ASSERT_NE(empty.Str(L"anything"), nullptr);
    EXPECT_STREQ(empty.Str(L"anything"), L"");
    EXPECT_STREQ(empty.Str("anything"), L"");
    EXPECT_STREQ(empty.Str(static_cast<const wchar_t*>(nullptr)), L"");
    // The fallback text for "errinit" comes from Str alone; HaveString reports stored entries
    // only.
    EXPECT_FALSE(empty.HaveString(L"errinit"));
}

TEST(StringTab, AddedEntriesNeedSortBeforeTheyAreFound)
{
    CStringTab tab;
    tab.AddString(L"b", L"1");
    tab.AddString(L"c", L"2");
    tab.AddString(L"a", L"3");
    // Binary search over b, c, a looks at c, then b, and never reaches a.
    EXPECT_FALSE(tab.HaveString(L"a"));
    tab.Sort();
    EXPECT_STREQ(tab.Str(L"a"), L"3");
    EXPECT_STREQ(tab.Str(L"c"), L"2");
}

// Which of the two texts is found is left open, so no caller may count on the first or the last
// one winning. The look-up of "z" shows that the pair does not disturb its neighbours.
TEST(StringTab, DuplicateKeysAreBothStoredAndOneIsFound)
{
    CStringTab tab;
    ASSERT_TRUE(LoadText(tab, "[StringTab]\n\"k\"=\"first\"\n\"k\"=\"second\"\n\"z\"=\"last\""));
    EXPECT_EQ(tab.GetCount(), 3u);
    const std::wstring szFound = TextOf(tab, L"k");
    EXPECT_TRUE(szFound == L"first" || szFound == L"second") << "found " << ::testing::PrintToString(szFound);
    EXPECT_EQ(TextOf(tab, L"z"), L"last");
}

// Since nothing is cleared or replaced, loading the same file twice into one table would store
// each of its entries twice.
TEST(StringTab, LoadingAppendsToTheEntriesAlreadyThere)
{
    CStringTab tab;
    tab.AddString(L"keep", L"kept");
    ASSERT_TRUE(LoadText(tab, "[StringTab]\n\"new\"=\"added\""));
    EXPECT_EQ(TextOf(tab, L"keep"), L"kept");
    EXPECT_EQ(TextOf(tab, L"new"), L"added");
}

TEST(StringTab, DamagedAndHostileFilesLoadWhatTheyCanOrFailCleanly)
{
    CTempDir dir;
    {
        SCOPED_TRACE("missing file and a folder");
        CStringTab tab;
        EXPECT_FALSE(tab.LoadResFile(Widen(dir.File("none.txt"))));
        // A folder needs its own check, because on POSIX systems opening one for reading can
        // succeed and only the read fails.
        EXPECT_FALSE(tab.LoadResFile(Widen(dir.Path())));
        EXPECT_EQ(tab.GetCount(), 0u);
    }
    {
        SCOPED_TRACE("a file that claims 2 GB (sparse) is refused without reading it");
        const std::string szPath = dir.File("huge.txt");
        ASSERT_TRUE(WriteText(szPath, "[StringTab]\n\"a\"=\"b\"\n"));
        // Extends the file with a hole that takes up almost no disk space. 2147483648 is 2^31, one
        // more than a signed 32-bit size can hold. The start is a valid header and entry, so only
        // the size can be the reason for refusal.
        ASSERT_EQ(truncate(szPath.c_str(), 2147483648LL), 0);
        CStringTab tab;
        EXPECT_FALSE(tab.LoadResFile(Widen(szPath)));
        EXPECT_EQ(tab.GetCount(), 0u);
    }
    {
        SCOPED_TRACE("binary garbage");
        std::vector<uint8_t> rg(4096);
        // A fixed seed gives the same bytes in each run, so a failure can be repeated. The bytes
        // come from bits 16 to 23, as the low bits of such a generator repeat after short periods.
        uint32_t nSeed = 12345;
        for (uint8_t& b : rg)
        {
            nSeed = nSeed * 1103515245u + 12345u;
            b = static_cast<uint8_t>(nSeed >> 16);
        }
        CStringTab tab;
        EXPECT_FALSE(LoadBytes(tab, rg));
        EXPECT_EQ(tab.GetCount(), 0u);
    }
    {
        SCOPED_TRACE("a key line of 1 MB");
        // The key has 1 << 20 = 1048576 characters. The short entry after it shows that reading
        // goes on at the right place behind the long line.
        std::string szFile = "[StringTab]\n\"" + std::string(1 << 20, 'k') + "\"=\"long\"\n\"short\"=\"s\"\n";
        CStringTab tab;
        ASSERT_TRUE(LoadText(tab, szFile));
        EXPECT_EQ(tab.GetCount(), 2u);
        EXPECT_EQ(TextOf(tab, L"short"), L"s");
        EXPECT_EQ(TextOf(tab, std::wstring(1 << 20, L'k').c_str()), L"long");
    }
    {
        SCOPED_TRACE("UTF-16 cut in the middle of a code unit and of an entry");
        // The last entry also lacks its closing quote, so it does not fit the line pattern and
        // only "a" is counted.
        std::vector<uint8_t> rg = Encode(L"[StringTab]\n\"a\"=\"b\"\n\"cut\"=\"x", Encoding::Utf16LE);
        rg.push_back(0x41); // half a code unit
        CStringTab tab;
        ASSERT_TRUE(LoadBytes(tab, rg));
        EXPECT_EQ(tab.GetCount(), 1u);
        EXPECT_EQ(TextOf(tab, L"a"), L"b");
    }
    {
        SCOPED_TRACE("NUL bytes inside a line");
        std::string szFile = "[StringTab]\n\"a\"=\"b\"\n\"n";
        szFile.push_back('\0');
        szFile += "ul\"=\"x\"";
        CStringTab tab;
        ASSERT_TRUE(LoadText(tab, szFile));
        // Only the entry before the damaged line is checked; whether the line with the NUL becomes
        // an entry is left open.
        EXPECT_EQ(TextOf(tab, L"a"), L"b");
    }
}
