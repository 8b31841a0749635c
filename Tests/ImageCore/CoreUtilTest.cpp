// Rectangle helpers with exclusive edges, the symbolic-link test and the bounded wide-text copy.
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/RectEdges.h"

#include "Tests/Common/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
// Edges as (left, top, right, bottom) with right and bottom exclusive.
const auto FromEdges = &RectFromEdges;

// Each byte becomes one wide character with no UTF-8 decoding, so the result names the same file
// only while the path is plain ASCII.
std::wstring Widen(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}
} // namespace

TEST(CoreUtil, RectEdgesAreExclusive)
{
    CRectI rc(2, 3, 10, 4);
    EXPECT_EQ(rc.Left(), 2);
    EXPECT_EQ(rc.Top(), 3);
    EXPECT_EQ(rc.Right(), 12);
    EXPECT_EQ(rc.Bottom(), 7);
    rc.SetLeft(5); // moves the origin, keeps the width
    EXPECT_EQ(rc, CRectI(5, 3, 10, 4));
    rc.SetRight(8); // keeps the origin, width = right - x
    EXPECT_EQ(rc, CRectI(5, 3, 3, 4));
    // The top is still 3, so a bottom of 3 gives a height of 3 - 3 = 0: with an exclusive edge
    // that is an empty rectangle, not one row.
    rc.SetBottom(3);
    EXPECT_EQ(rc.height, 0);
}

TEST(CoreUtil, RectHelperTable)
{
    using EdgeFn = void (*)(CRectI*, int, int, int, int);
    // CorrectRect is overloaded. The cast picks the form with four ints, which has the same
    // signature as the other two helpers; the form taking a bounds rectangle is called after the
    // loop.
    const EdgeFn pfnCorrect = static_cast<EdgeFn>(&CorrectRect);
    struct Case
    {
        const char* szName;
        EdgeFn pfn;
        CRectI rcIn;
        // The four numbers mean different things per helper. DeflateRect takes an inset for each
        // side, so 10 - 3 = 7 and 10 - 4 = 6 in the first row. EnlargeRect and CorrectRect take
        // edges: the first moves a side only outwards, the second only inwards.
        int l, t, r, b;
        CRectI rcWant;
    } rgCases[] = {
        {"deflate", &DeflateRect, CRectI(0, 0, 10, 10), 1, 2, 3, 4, FromEdges(1, 2, 7, 6)},
        {"enlarge", &EnlargeRect, FromEdges(5, 5, 9, 9), 0, 7, 20, 8, FromEdges(0, 5, 20, 9)},
        {"enlarge inside", &EnlargeRect, FromEdges(0, 0, 9, 9), 2, 2, 5, 5, FromEdges(0, 0, 9, 9)},
        {"correct", pfnCorrect, FromEdges(-5, 3, 50, 40), 0, 0, 31, 31, FromEdges(0, 3, 31, 31)},
        {"correct outside", pfnCorrect, FromEdges(40, 40, 50, 50), 0, 0, 31, 31, FromEdges(40, 40, 31, 31)},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        CRectI rc = c.rcIn;
        c.pfn(&rc, c.l, c.t, c.r, c.b);
        EXPECT_EQ(rc, c.rcWant);
    }
    // A rectangle wholly outside the bounds comes out inverted, which callers test.
    CRectI rcOut = FromEdges(40, 40, 50, 50);
    // Each edge is clamped by itself: left stays at max(40, 0) = 40 while right drops to min(50,
    // 31) = 31, a width of -9.
    CorrectRect(&rcOut, CRectI(0, 0, 31, 31));
    EXPECT_LT(rcOut.Right(), rcOut.Left());
    EXPECT_LT(rcOut.Bottom(), rcOut.Top());
}

TEST(CoreUtil, BoundingRectTakesInBothAndSkipsEmptyOnes)
{
    struct CASE
    {
        const char* pszWhat;
        CRectI a, b, rcWant;
    };
    // A rectangle counts as empty when either side is zero or negative, wherever its origin lies.
    // In the no-height row, taking in the 30-wide strip at -9 would have pulled the result out to
    // the left and right.
    const CASE rgCases[] = {
        {"apart", FromEdges(1, 2, 4, 5), FromEdges(10, 0, 12, 3), FromEdges(1, 0, 12, 5)},
        {"one inside the other", FromEdges(0, 0, 9, 9), FromEdges(2, 2, 5, 5), FromEdges(0, 0, 9, 9)},
        {"overlapping, negative", FromEdges(-4, -4, 2, 2), FromEdges(0, 1, 6, 3), FromEdges(-4, -4, 6, 3)},
        {"empty first adds nothing", CRectI(50, 50, 0, 0), FromEdges(1, 2, 4, 5), FromEdges(1, 2, 4, 5)},
        {"no height adds nothing", FromEdges(1, 2, 4, 5), CRectI(-9, -9, 30, 0), FromEdges(1, 2, 4, 5)},
        {"both empty", CRectI(3, 3, 0, 5), CRectI(7, 7, -2, 4), CRectI()},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(BoundingRect(c.a, c.b), c.rcWant);
        // The swapped call proves that the order of the arguments does not matter, above all that
        // an empty rectangle is skipped in either place.
        EXPECT_EQ(BoundingRect(c.b, c.a), c.rcWant);
    }
}

TEST(CoreUtil, NormalizeRectSwapsBackwardEdges)
{
    // Right before left and bottom before top give a width and a height of -6. Both axes have to
    // be swapped to reach 2..8 and 4..10.
    CRectI rc = FromEdges(/*l=*/8, /*t=*/10, /*r=*/2, /*b=*/4);
    NormalizeRect(rc);
    EXPECT_EQ(rc, FromEdges(2, 4, 8, 10));
    EXPECT_EQ(rc.height, 6);

    CRectI rcForward(1, 2, 3, 4);
    NormalizeRect(rcForward);
    EXPECT_EQ(rcForward, CRectI(1, 2, 3, 4));
}

TEST(CoreUtil, RectCenterPointTruncates)
{
    EXPECT_EQ(RectCenterPoint(CRectI(1, 1, 5, 4)), CPointI(3, 3));
    // Half of -3 is truncated towards zero to -1; rounding down would give -2.
    EXPECT_EQ(RectCenterPoint(CRectI(0, 0, -3, 1)), CPointI(-1, 0));
}

TEST(CoreUtil, SscpyCutsWithTwoDots)
{
    struct Case
    {
        int nSrcLen;
        int nField;
        std::wstring szWant;
    };
    const std::wstring sz31(31, L'a');
    // The field size counts the terminator. Text of up to nField - 2 characters is copied whole;
    // longer text keeps nField - 3 characters, then two dots and the terminator: 29 + 2 + 1 = 32.
    const Case rgCases[] = {
        {30, 32, std::wstring(30, L'a')},               // fits whole
        {31, 32, std::wstring(29, L'a') + L".."},       // would just fit: cut anyway
        {40, 32, std::wstring(29, L'a') + L".."},
        {0, 32, L""},
        {2, 3, L".."},                                  // smallest field that can show the mark
        {1, 3, L"a"},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.nSrcLen << " into " << c.nField);
        const std::wstring szSrc(c.nSrcLen, L'a');
        std::wstring szField(c.nField + 4, L'#'); // guard characters after the field
        wchar_t* pOut = sscpy(&szField[0], c.nField, szSrc.c_str());
        EXPECT_EQ(pOut, &szField[0]);
        EXPECT_EQ(std::wstring(szField.c_str()), c.szWant);
        EXPECT_EQ(szField.substr(c.nField), std::wstring(4, L'#'));
    }
    // The old content makes sure that a null source really empties the field instead of leaving it
    // as it was.
    wchar_t rgField[8] = L"old";
    sscpy(rgField, 8, nullptr);
    EXPECT_EQ(rgField[0], L'\0');
}

TEST(CoreUtil, IsSymLinkSeesTheLinkItself)
{
    CTempDir dir;
    const std::string szFile = dir.File("plain.txt");
    const std::string szLink = dir.File("link.txt");
    const std::string szDangling = dir.File("dangling.txt");
    std::FILE* f = std::fopen(szFile.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(symlink(szFile.c_str(), szLink.c_str()), 0);
    // The target is never created, so a test that followed the link would find nothing; the answer
    // must come from the link's own entry.
    ASSERT_EQ(symlink(dir.File("missing").c_str(), szDangling.c_str()), 0);

    EXPECT_FALSE(IsSymLink(Widen(szFile)));
    EXPECT_TRUE(IsSymLink(Widen(szLink)));
    EXPECT_TRUE(IsSymLink(Widen(szDangling)));
    EXPECT_FALSE(IsSymLink(Widen(dir.Path())));
    EXPECT_FALSE(IsSymLink(Widen(dir.File("does-not-exist"))));
    EXPECT_FALSE(IsSymLink(L""));
}
