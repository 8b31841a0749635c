// Text to coverage masks: box geometry, cutting with "..", the size fall-back, escapes, line splitting and wrapping
// (exact, on the fixed-width stand-in), and the real Pango backend: coverage in all four bytes, scripts of every
// direction, the same masks from several threads, and the bounded cache.
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/FixedTextRasterizer.h"

namespace
{
// 7 x 13 cells; the default 13-point "Helvetica" box is 15 rows (one margin row above and below) with the text
// read 1 + 13 / 10 = 2 rows lower.
class FixedText : public ::testing::Test
{
protected:
    void SetUp() override { m_res.SetTextRasterizer(std::make_shared<CFixedTextRasterizer>()); }
    CBasicImageResource m_res;
};

// Rows of the mask that hold any coverage in column x.
std::vector<int> LitRows(const CHalvicImage8& img, int x)
{
    std::vector<int> rg;
    for (uint32_t y = 0; y < img.m_nHeight; ++y)
        if (img.GetPixel(x, y).r)
            rg.push_back(static_cast<int>(y));
    return rg;
}

std::vector<int> Range(int nFrom, int nTo)
{
    std::vector<int> rg;
    for (int n = nFrom; n < nTo; ++n)
        rg.push_back(n);
    return rg;
}

bool CoverageInAllFourBytes(const CHalvicImage8& img)
{
    for (uint32_t n = 0; n < img.m_nTotalPixel; ++n)
    {
        const CPixel8 px = img.m_pBits[n];
        if (px.b != px.g || px.g != px.r || px.r != px.a)
            return false;
    }
    return true;
}

int LitPixels(const CHalvicImage8& img)
{
    int n = 0;
    for (uint32_t k = 0; k < img.m_nTotalPixel; ++k)
        n += img.m_pBits[k].r != 0;
    return n;
}
} // namespace

TEST_F(FixedText, EmptyTextGivesAOnePixelWideImageOfTheSize)
{
    CHalvicImage8 img;
    bool bCut = true;
    ASSERT_TRUE(m_res.StringToBitmap(L"", &img, nullptr, 0, 100, &bCut, false));
    EXPECT_EQ(img.m_nWidth, 1u);
    EXPECT_EQ(img.m_nHeight, 1u);
    EXPECT_EQ(img.GetPixel(0, 0), CPixel8());
    EXPECT_FALSE(bCut);
    ASSERT_TRUE(m_res.StringToBitmap(nullptr, &img, nullptr, 20, 0, nullptr, false));
    EXPECT_EQ(img.m_nHeight, 20u);
    ASSERT_TRUE(m_res.MultiLineStringToBitmap(&img, L"", 0, nullptr, 0));
    EXPECT_EQ(img.m_nWidth * img.m_nHeight, 1u);
    EXPECT_FALSE(m_res.StringToBitmap(L"a", nullptr, nullptr, 0, 0, nullptr, false));
}

struct ORIGIN_CASE
{
    const wchar_t* pszFace;
    std::vector<int> rgRows; // rows of the 15-row box that show the 13-row text
};

TEST_F(FixedText, BoxHasAMarginAndTheFacesOriginOffset)
{
    const ORIGIN_CASE rgCases[] = {
        {L"Helvetica", Range(2, 15)},   // offset -13 / 10 = -1
        {L"DejaVu Sans", Range(1, 14)}, // not in the table: the margin only
        {L"Courier New", Range(7, 15)}, // -13 / 2 = -6
        {L"Diwan Kufi", Range(0, 8)},   // the first entry wins: +13 / 2 = 6, not 3 * 13
        {L"helvetica", Range(1, 14)},   // names match with case
    };
    for (const ORIGIN_CASE& c : rgCases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.pszFace)));
        CHalvicImage8 img;
        ASSERT_TRUE(m_res.StringToBitmap(L"abc", &img, c.pszFace, 0, 0, nullptr, false));
        EXPECT_EQ(img.m_nWidth, 21u);
        EXPECT_EQ(img.m_nHeight, 15u);
        EXPECT_EQ(LitRows(img, 0), c.rgRows);
        EXPECT_TRUE(CoverageInAllFourBytes(img));
    }
}

struct CUT_CASE
{
    const char* pszName;
    const wchar_t* pszText;
    int nMaxWidth;
    bool bCut;
    uint32_t nWidth; // of the mask
    int nLitCells;   // cells of 7 columns that show a glyph, counted on row 7
};

TEST_F(FixedText, TextWiderThanTheLimitIsCutWithTwoDots)
{
    const CUT_CASE rgCases[] = {
        {"fits", L"abc", 100, false, 21, 3},
        {"no limit", L"abcdefghijklmnopqrst", 0, false, 140, 20},
        {"exactly the limit is too wide", L"abcdefghij", 70, true, 63, 9},      // "abcdefg.." = 63 < 70
        {"longest prefix with dots below the limit", L"abcdefghijklmnopqrst", 100, true, 98, 14},
        {"blanks keep their room", L"ab cd ef gh ij kl mn", 100, true, 98, 10},
        {"limit below 32 shows two dots in the full box", L"abcdefghijklmnopqrst", 20, true, 140, 2},
    };
    for (const CUT_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CHalvicImage8 img;
        bool bCut = !c.bCut;
        ASSERT_TRUE(m_res.StringToBitmap(c.pszText, &img, nullptr, 0, c.nMaxWidth, &bCut, false));
        EXPECT_EQ(bCut, c.bCut);
        EXPECT_EQ(img.m_nWidth, c.nWidth);
        if (c.nMaxWidth >= 32)
        {
            EXPECT_LT(img.m_nWidth, static_cast<uint32_t>(c.nMaxWidth));
        }
        int nLit = 0;
        for (uint32_t x = 3; x < img.m_nWidth; x += 7)
            nLit += img.GetPixel(x, 7).r != 0;
        EXPECT_EQ(nLit, c.nLitCells);
    }
}

TEST_F(FixedText, WhenNotEvenTwoDotsFitABlankIsDrawnInTheirBox)
{
    // 17-pixel cells: "a.." is 51 and ".." 34, both at least the limit of 32.
    m_res.SetTextRasterizer(std::make_shared<CFixedTextRasterizer>(/*nCellWidth=*/17, 13));
    CHalvicImage8 img;
    bool bCut = false;
    ASSERT_TRUE(m_res.StringToBitmap(L"abcdef", &img, nullptr, 0, 32, &bCut, false));
    EXPECT_TRUE(bCut);
    EXPECT_EQ(img.m_nWidth, 34u);
    EXPECT_EQ(LitPixels(img), 0);
}

TEST_F(FixedText, LargeFontsFallBackToTheDefaultSizeBeforeCutting)
{
    // Cells follow the size: 7 * 18 / 11 = 11 pixels at 20 points (drawn at 18), 7 pixels at 13 (drawn at 11).
    m_res.SetTextRasterizer(std::make_shared<CFixedTextRasterizer>(7, 13, /*bScaleWithSize=*/true));
    CHalvicImage8 img;
    bool bCut = true;
    ASSERT_TRUE(m_res.StringToBitmap(L"abcdefgh", &img, nullptr, 20, 0, &bCut, false));
    EXPECT_EQ(img.m_nWidth, 88u); // no limit: the large size
    ASSERT_TRUE(m_res.StringToBitmap(L"abcdefgh", &img, nullptr, 20, 60, &bCut, false));
    EXPECT_FALSE(bCut);
    EXPECT_EQ(img.m_nWidth, 56u); // retried at 11 points, which fits
    ASSERT_TRUE(m_res.StringToBitmap(L"abcdefgh", &img, nullptr, 20, 50, &bCut, false));
    EXPECT_TRUE(bCut); // still too wide at 11 points: cut at that size
    EXPECT_EQ(img.m_nWidth, 49u);
    // The default size is not above 13: it is cut at once.
    ASSERT_TRUE(m_res.StringToBitmap(L"abcdefgh", &img, nullptr, 0, 50, &bCut, false));
    EXPECT_TRUE(bCut);
    EXPECT_EQ(img.m_nWidth, 49u);
    // Without shrinking a large font is cut at its own size.
    TEXT_FONT font{L"Helvetica", 20, false};
    ASSERT_TRUE(m_res.StringToBitmapFromFont(font, L"abcdefgh", &img, 60, &bCut, /*bShrink=*/false));
    EXPECT_TRUE(bCut);
    EXPECT_EQ(img.m_nWidth, 55u); // "abc.." at 11 pixels a cell
}

struct ESCAPE_CASE
{
    const wchar_t* pszIn;
    const wchar_t* pszOut;
};

TEST(TextEscapes, BackslashSequences)
{
    const ESCAPE_CASE rgCases[] = {
        {L"a\\nb", L"a\nb"},   {L"a\\rb", L"a\rb"},     {L"a\\\\b", L"a\\b"}, {L"a\\tb", L"a b"},
        {L"ab\\", L"ab"},      {L"\\\\\\n", L"\\\n"},   {L"plain", L"plain"}, {L"\\", L""},
    };
    for (const ESCAPE_CASE& c : rgCases)
        EXPECT_EQ(ExpandTextEscapes(c.pszIn), c.pszOut) << ::testing::PrintToString(std::wstring(c.pszIn));
}

struct GETLINE_CASE
{
    const char* pszName;
    std::wstring szText;
    std::vector<std::wstring> rgLines;
};

TEST(TextLines, GetLineSplitsAtRunsOfLineBreaks)
{
    const GETLINE_CASE rgCases[] = {
        {"CR LF CR between lines", L"ab\r\n\rcd", {L"ab", L"cd"}},
        {"only line breaks", L"\r\n\n", {L""}},
        {"empty text", L"", {}},
        {"trailing break", L"one\n", {L"one"}},
        {"leading break", L"\nx", {L"", L"x"}},
        {"long line goes on", std::wstring(1500, L'q'), {std::wstring(1023, L'q'), std::wstring(477, L'q')}},
    };
    for (const GETLINE_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        std::vector<std::wstring> rgLines;
        wchar_t szLine[1024];
        const wchar_t* p = c.szText.c_str();
        while ((p = GetLine(p, szLine)) != nullptr)
            rgLines.push_back(szLine);
        EXPECT_EQ(rgLines, c.rgLines);
    }
}

TEST_F(FixedText, MultiLineStacksTheLinesOfTheEscapedText)
{
    CHalvicImage8 img;
    ASSERT_TRUE(m_res.MultiLineStringToBitmap(&img, L"a\\nbcd", 0, nullptr, 0));
    EXPECT_EQ(img.m_nWidth, 21u);
    EXPECT_EQ(img.m_nHeight, 30u);
    EXPECT_EQ(LitRows(img, 0), [] {
        std::vector<int> rg = Range(2, 15);
        for (int y = 17; y < 30; ++y)
            rg.push_back(y);
        return rg;
    }());
    EXPECT_EQ(img.GetPixel(10, 5).r, 0); // the first line is one character wide
    ASSERT_TRUE(m_res.MultiLineStringToBitmap(&img, L"ab\\", 0, nullptr, 0));
    EXPECT_EQ(img.m_nWidth, 14u); // the trailing backslash is lost
    EXPECT_EQ(img.m_nHeight, 15u);
}

struct WRAP_CASE
{
    const char* pszName;
    std::wstring szText;
    int nMaxWidth;
    std::vector<uint32_t> rgLineWidths; // of the pieces, top to bottom
};

TEST_F(FixedText, WrappingBreaksAtBreakCharactersOrTheLastFittingCharacter)
{
    // Measured at 13 pixels a cell height but 7 a cell: "hello w" (7 cells, 49) fits under 50, 8 cells do not.
    const WRAP_CASE rgCases[] = {
        {"two words", L"hello world", 50, {35, 35}}, // the blank that begins the second piece is not drawn
        {"a word wider than the limit", L"abcdefghij", 50, {49, 21}},
        {"break characters", L"ab:cdefghijk", 50, {14, 49, 21}}, // breaks before the colon, which begins the next piece
        {"a piece holds at most 255 characters", std::wstring(600, L'x'), 100000, {1785, 1785, 630}},
        {"fits whole", L"short", 100, {35}},
    };
    for (const WRAP_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CHalvicImage8 img;
        ASSERT_TRUE(m_res.MultiLineStringToBitmap(&img, c.szText.c_str(), c.nMaxWidth, nullptr, 0));
        ASSERT_EQ(img.m_nHeight, 15u * c.rgLineWidths.size());
        for (size_t n = 0; n < c.rgLineWidths.size(); ++n)
        {
            // The piece's width: the last column of its text row that shows coverage, plus one.
            const int y = static_cast<int>(n) * 15 + 7;
            uint32_t nWidth = 0;
            for (uint32_t x = 0; x < img.m_nWidth; ++x)
                if (img.GetPixel(x, y).r)
                    nWidth = x + 1;
            EXPECT_EQ(nWidth, c.rgLineWidths[n]) << "piece " << n;
        }
    }
}

TEST(PangoText, CoverageSitsInAllFourBytesAndFitsTheLimit)
{
    CBasicImageResource res;
    CHalvicImage8 img;
    bool bCut = false;
    ASSERT_TRUE(res.StringToBitmap(L"Open a photo, then mark the object", &img, nullptr, 0, 0, &bCut, true));
    EXPECT_FALSE(bCut);
    EXPECT_TRUE(CoverageInAllFourBytes(img));
    EXPECT_GT(LitPixels(img), 100);
    EXPECT_GE(img.m_nHeight, 10u);

    ASSERT_TRUE(res.StringToBitmap(L"Open a photo, then mark the object", &img, nullptr, 0, 100, &bCut, true));
    EXPECT_TRUE(bCut);
    EXPECT_LT(img.m_nWidth, 100u);
    EXPECT_TRUE(CoverageInAllFourBytes(img));
}

TEST(PangoText, EveryScriptRendersWithinItsBox)
{
    const wchar_t* rgTexts[] = {
        L"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", // Arabic
        L"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",                       // Hebrew
        L"\u0928\u092E\u0938\u094D\u0924\u0947",                                     // Devanagari
        L"\U0001F600 \U0001F44D",                                                    // emoji
        L"e\u0301 a\u0308 Z\u0335\u0322",                                            // combining marks
        L"mixed \u05E9\u05DC\u05D5\u05DD and \u0645\u0631\u062D\u0628\u0627 text",
    };
    CBasicImageResource res;
    for (const wchar_t* pszText : rgTexts)
    {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(pszText)));
        for (int nMaxWidth : {0, 40})
        {
            CHalvicImage8 img;
            bool bCut = false;
            ASSERT_TRUE(res.StringToBitmap(pszText, &img, nullptr, 0, nMaxWidth, &bCut, false));
            EXPECT_TRUE(CoverageInAllFourBytes(img));
            if (bCut)
            {
                EXPECT_LT(img.m_nWidth, 40u);
            }
        }
        CHalvicImage8 wrapped;
        ASSERT_TRUE(res.MultiLineStringToBitmap(&wrapped, pszText, 30, nullptr, 0));
    }
}

TEST(PangoText, ThreadsRenderingTheSameTextsGetIdenticalMasks)
{
    const std::vector<std::wstring> rgTexts = {L"File", L"Edit", L"Extract object", L"Brush size: 24 px",
                                               L"Save as PNG with alpha", L"\u00C5ngstr\u00F6m", L"Undo", L"Redo"};
    CBasicImageResource reference;
    std::vector<std::vector<CPixel8>> rgExpected;
    for (const std::wstring& szText : rgTexts)
    {
        CHalvicImage8 img;
        ASSERT_TRUE(reference.StringToBitmap(szText.c_str(), &img, nullptr, 0, 0, nullptr, false));
        rgExpected.emplace_back(img.m_pBits, img.m_pBits + img.m_nTotalPixel);
    }

    CBasicImageResource shared;
    constexpr int THREADS = 3;
    constexpr int ROUNDS = 20;
    std::vector<int> rgMismatches(THREADS, 0);
    std::vector<std::thread> rgThreads;
    for (int t = 0; t < THREADS; ++t)
        rgThreads.emplace_back([&, t] {
            for (int round = 0; round < ROUNDS; ++round)
            {
                if (t == 0 && round % 5 == 0)
                    shared.ClearTextCache(); // some rounds draw anew, others come from the cache
                for (size_t n = 0; n < rgTexts.size(); ++n)
                {
                    CHalvicImage8 img;
                    const bool bOk = shared.StringToBitmap(rgTexts[n].c_str(), &img, nullptr, 0, 0, nullptr, false);
                    if (!bOk || std::vector<CPixel8>(img.m_pBits, img.m_pBits + img.m_nTotalPixel) != rgExpected[n])
                        ++rgMismatches[t];
                }
            }
        });
    for (std::thread& th : rgThreads)
        th.join();
    EXPECT_EQ(rgMismatches, std::vector<int>(THREADS, 0));
}

TEST_F(FixedText, CacheReturnsTheSameMaskAndStaysBounded)
{
    CHalvicImage8 first, second;
    bool bCut1 = false, bCut2 = false;
    ASSERT_TRUE(m_res.StringToBitmap(L"abcdefghijklmnop", &first, nullptr, 0, 60, &bCut1, false));
    EXPECT_EQ(m_res.GetTextCacheCount(), 1u);
    ASSERT_TRUE(m_res.StringToBitmap(L"abcdefghijklmnop", &second, nullptr, 0, 60, &bCut2, false));
    EXPECT_EQ(m_res.GetTextCacheCount(), 1u);
    EXPECT_TRUE(bCut1 && bCut2);
    ASSERT_EQ(first.m_nTotalPixel, second.m_nTotalPixel);
    EXPECT_EQ(0, std::memcmp(first.m_pBits, second.m_pBits, first.m_nbyteSize));
    // Another limit, face or weight is another entry.
    ASSERT_TRUE(m_res.StringToBitmap(L"abcdefghijklmnop", &second, nullptr, 0, 0, nullptr, false));
    ASSERT_TRUE(m_res.StringToBitmap(L"abcdefghijklmnop", &second, nullptr, 0, 0, nullptr, true));
    EXPECT_EQ(m_res.GetTextCacheCount(), 3u);

    for (size_t n = 0; n < CBasicImageResource::TEXT_CACHE_ENTRIES + 100; ++n)
        ASSERT_TRUE(m_res.StringToBitmap(std::to_wstring(n).c_str(), &second, nullptr, 0, 0, nullptr, false));
    EXPECT_LE(m_res.GetTextCacheCount(), CBasicImageResource::TEXT_CACHE_ENTRIES);
    // Changing the backend forgets every mask drawn by the old one.
    m_res.SetTextRasterizer(std::make_shared<CFixedTextRasterizer>(3, 5));
    EXPECT_EQ(m_res.GetTextCacheCount(), 0u);
}
