// The edit box's text model without a sprite: characters 7 pixels wide (so character i stands at x = 8 i), the cut
// of a text to the maximum length, caret moves that grow and shrink the selection, the selection following
// insertions and deletions, undo and redo steps that no longer fit the text, the scroll that keeps the caret in
// view, and the hit test.
#include <gtest/gtest.h>

#include <string>

#include "Lib/RenderWindow/Controls/Text/EditText.h"

namespace
{
constexpr int GLYPH_W = 7;
constexpr int PITCH = GLYPH_W + 1;

// Every character renders 7 pixels wide, except those in szRefused, which cannot be rendered at all.
CEditText MakeText(std::wstring szRefused = std::wstring())
{
    return CEditText([szRefused](wchar_t ch, int* pnWidth) {
        if (szRefused.find(ch) != std::wstring::npos)
            return false;
        *pnWidth = GLYPH_W;
        return true;
    });
}

std::wstring Repeat(wchar_t ch, size_t n)
{
    return std::wstring(n, ch);
}
} // namespace

TEST(EditText, SetTextCutsAsAFixedFieldOfTheMaximumLength)
{
    const struct
    {
        uint32_t uMaxLen;
        size_t nLength;
        std::wstring szExpected;
    } rgCases[] = {
        {32, 40, Repeat(L'a', 29) + L".."},   // too long: maximum length - 3 and the mark
        {32, 31, Repeat(L'a', 29) + L".."},   // maximum length - 1 already counts as too long
        {32, 30, Repeat(L'a', 30)},           // fits with room to spare
        {4095, 5000, Repeat(L'a', 4092) + L".."},
        {2, 3, L"a"},                         // no room for the mark: what fits
        {1, 3, L""},
        {0, 3, L""},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE("max " + std::to_string(c.uMaxLen) + ", length " + std::to_string(c.nLength));
        CEditText text = MakeText();
        text.SetMaxLen(c.uMaxLen);
        ASSERT_TRUE(text.SetText(Repeat(L'a', c.nLength), false));
        EXPECT_EQ(c.szExpected, text.GetString());
        EXPECT_EQ(text.GetCount(), text.GetCaret());
    }
    CEditText text = MakeText();
    EXPECT_EQ(CEditText::DEFAULT_MAX_LEN, text.GetMaxLen());
    text.SetMaxLen(5000);
    EXPECT_EQ(CEditText::DEFAULT_MAX_LEN, text.GetMaxLen()) << "values from the default up are ignored";
    ASSERT_TRUE(text.SetText(Repeat(L'b', 5000), false));
    EXPECT_EQ(Repeat(L'b', 4093) + L"..", text.GetString());
}

TEST(EditText, LineBreaksAreKeptWithoutRoomAndOthersFollowOneAnother)
{
    CEditText text = MakeText();
    ASSERT_TRUE(text.SetText(L"ab\r\ncd", false));
    ASSERT_EQ(6, text.GetCount());
    const int rgX[] = {0, 8, 16, 16, 16, 24};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(rgX[i], text.GetChars()[i].x) << "character " << i;
    EXPECT_FALSE(text.GetChars()[2].bHasPicture);
    EXPECT_EQ(32, text.GetCaretTextX()) << "past the last picture and its gap";
}

TEST(EditText, ACharacterThatCannotBeRenderedEmptiesTheTextOrIsNotInserted)
{
    CEditText text = MakeText(L"X");
    ASSERT_TRUE(text.SetText(L"abc", false));
    EXPECT_FALSE(text.SetText(L"abXc", false));
    EXPECT_EQ(L"", text.GetString());
    EXPECT_EQ(0, text.GetCaret());
    ASSERT_TRUE(text.SetText(L"ab", false));
    EXPECT_FALSE(text.InsertChar(L'X', true));
    EXPECT_EQ(L"ab", text.GetString());
    EXPECT_TRUE(text.GetUndoSteps().empty()) << "nothing inserted, nothing recorded";
}

TEST(EditText, CaretMovesGrowAndShrinkTheSelection)
{
    // Start: "abcdefghij" with the caret at 5, then one move; the selection as start-end ("none" for none).
    const struct
    {
        const char* pszName;
        int nSelStart, nSelEnd; // the selection before the move (-1: none)
        int nPos;
        bool bExtend, bClear;
        int nCaret, nExpStart, nExpEnd;
    } rgCases[] = {
        {"extend back from no selection", -1, -1, 3, true, false, 3, 3, 5},
        {"extend forward from no selection", -1, -1, 8, true, false, 8, 5, 8},
        {"back inside the selection moves its end", 2, 5, 4, true, false, 4, 2, 4},
        {"back past its start moves the start", 4, 5, 1, true, false, 1, 1, 5},
        {"forward past its end moves the end", 2, 5, 7, true, false, 7, 2, 7},
        {"forward inside moves the start", 2, 8, 6, true, false, 6, 6, 8},
        {"shrunk to nothing is dropped", 4, 5, 4, true, false, 4, -1, -1},
        {"a plain move keeps it", 2, 4, 9, false, false, 9, 2, 4},
        {"a clearing move drops it", 2, 4, 9, false, true, 9, -1, -1},
        {"clamped to the text", -1, -1, 99, true, false, 10, 5, 10},
        {"clamped below 0", -1, -1, -4, true, false, 0, 0, 5},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CEditText text = MakeText();
        ASSERT_TRUE(text.SetText(L"abcdefghij", false));
        text.SetEditPos(5, false, false);
        if (c.nSelStart >= 0)
        {
            // Build the selection by extending from its start to its end, then bring the caret back to 5.
            text.SetEditPos(c.nSelStart, false, true);
            text.SetEditPos(c.nSelEnd, true, false);
            text.PlaceCaret(5);
        }
        ASSERT_EQ(c.nSelStart, text.GetSelStart());
        text.SetEditPos(c.nPos, c.bExtend, c.bClear);
        EXPECT_EQ(c.nCaret, text.GetCaret());
        EXPECT_EQ(c.nExpStart, text.GetSelStart());
        EXPECT_EQ(c.nExpEnd, text.GetSelEnd());
    }
}

TEST(EditText, TheSelectionKeepsCoveringItsCharactersThroughInsertionsAndDeletions)
{
    // "abcdef" with "cd" (2..4) selected; one edit at an index.
    const struct
    {
        const char* pszName;
        bool bInsert;
        int nIndex;
        int nExpStart, nExpEnd;
        const wchar_t* pszSelected;
    } rgCases[] = {
        {"insert before", true, 1, 3, 5, L"cd"},
        {"insert at its start", true, 2, 3, 5, L"cd"},
        {"insert inside", true, 3, 2, 5, L"cXd"},
        {"insert at its end", true, 4, 2, 4, L"cd"},
        {"delete before", false, 0, 1, 3, L"cd"},
        {"delete inside", false, 2, 2, 3, L"d"},
        {"delete after", false, 5, 2, 4, L"cd"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CEditText text = MakeText();
        ASSERT_TRUE(text.SetText(L"abcdef", false));
        text.SetEditPos(2, false, true);
        text.SetEditPos(4, true, false);
        if (c.bInsert)
        {
            text.PlaceCaret(c.nIndex);
            ASSERT_TRUE(text.InsertChar(L'X', true));
        }
        else
        {
            ASSERT_TRUE(text.DeleteChar(c.nIndex, true));
        }
        EXPECT_EQ(c.nExpStart, text.GetSelStart());
        EXPECT_EQ(c.nExpEnd, text.GetSelEnd());
        EXPECT_EQ(c.pszSelected, text.GetSelectedText());
    }
    CEditText text = MakeText();
    ASSERT_TRUE(text.SetText(L"abc", false));
    text.SetEditPos(1, false, true);
    text.SetEditPos(2, true, false);
    ASSERT_TRUE(text.DeleteChar(1, true));
    EXPECT_FALSE(text.HasSelection()) << "its last character deleted";
    EXPECT_EQ(2, text.GetCaret());
    ASSERT_TRUE(text.DeleteChar(1, true));
    EXPECT_EQ(1, text.GetCaret()) << "a caret past the end of the shorter text comes back to it";
    EXPECT_FALSE(text.DeleteChar(1, true));
    EXPECT_FALSE(text.DeleteChar(-1, true));
}

TEST(EditText, UndoAndRedoStepsThatNoLongerFitTheTextDoNoHarm)
{
    CEditText text = MakeText();
    for (const wchar_t ch : std::wstring(L"abc"))
        ASSERT_EQ(CEditText::TypeResult::Accepted, text.Type(ch));
    // Changes outside the histories leave their steps pointing past the text.
    ASSERT_TRUE(text.DeleteChar(0, false));
    ASSERT_TRUE(text.DeleteChar(0, false));
    ASSERT_EQ(L"c", text.GetString());
    EXPECT_TRUE(text.Undo()) << "insertion at 2: nothing there to delete";
    EXPECT_EQ(L"c", text.GetString());
    EXPECT_FALSE(text.Redo()) << "a step that did nothing leaves no reverse step";
    EXPECT_TRUE(text.Undo());
    EXPECT_EQ(L"c", text.GetString());
    EXPECT_TRUE(text.Undo()) << "insertion at 0 deletes what is there now";
    EXPECT_EQ(L"", text.GetString());
    EXPECT_FALSE(text.Undo());
    EXPECT_TRUE(text.Redo()) << "redo puts back the character that undo took";
    EXPECT_EQ(L"c", text.GetString());

    // A deletion step whose position lies beyond the text puts its character at the end.
    CEditText other = MakeText();
    ASSERT_TRUE(other.SetText(L"abcd", false));
    ASSERT_TRUE(other.DeleteChar(3, true));
    ASSERT_TRUE(other.DeleteChar(0, false));
    ASSERT_TRUE(other.DeleteChar(0, false));
    EXPECT_TRUE(other.Undo());
    EXPECT_EQ(L"cd", other.GetString());
}

TEST(EditText, UndoBringsBackACharacterEvenWhenTheMaximumLengthShrankBelowTheText)
{
    CEditText text = MakeText();
    ASSERT_TRUE(text.SetText(L"abcdef", false));
    ASSERT_TRUE(text.Backspace());
    text.SetMaxLen(3);
    EXPECT_EQ(CEditText::TypeResult::Accepted, text.Type(L'x')) << "accepted, though kept out by the length";
    EXPECT_EQ(L"abcde", text.GetString());
    EXPECT_TRUE(text.Undo());
    EXPECT_EQ(L"abcdef", text.GetString());
    EXPECT_TRUE(text.Redo());
    EXPECT_EQ(L"abcde", text.GetString());
}

TEST(EditText, TheCaretIsScrolledIntoViewTenPixelsInsideTheRightEdge)
{
    constexpr int VIEW = 100;
    CEditText text = MakeText();
    text.SetViewWidth(VIEW);
    for (int i = 0; i < 40; i++)
    {
        text.Type(L'a');
        // Each scroll puts the caret 10 pixels inside the right edge; it then walks on until it reaches the edge.
        const int nVisible = text.GetCaretTextX() - text.GetScrollX();
        ASSERT_LT(nVisible, VIEW) << "after " << i + 1 << " characters";
        if (text.GetScrollX() > 0)
        {
            ASSERT_GE(nVisible, VIEW - CEditText::CARET_RIGHT_ROOM) << "after " << i + 1 << " characters";
        }
        else
        {
            ASSERT_EQ((i + 1) * PITCH, nVisible);
        }
    }
    // The 39th character scrolled (its caret at 312 stood past 98 + 214 = 312); the 40th walked 8 pixels on.
    EXPECT_EQ(39 * PITCH - VIEW + CEditText::CARET_RIGHT_ROOM, text.GetScrollX());
    text.SetEditPos(20, false, true);
    EXPECT_EQ(20 * PITCH - 1, text.GetScrollX()) << "left of the view: the caret becomes its left edge";
    text.SetEditPos(0, false, true);
    EXPECT_EQ(0, text.GetScrollX());

    CEditText unsized = MakeText();
    for (int i = 0; i < 40; i++)
        unsized.Type(L'a');
    EXPECT_EQ(0, unsized.GetScrollX()) << "no view yet: nothing scrolls";
}

TEST(EditText, APointFindsTheBoundaryNearestToIt)
{
    // Character i of "abcd" covers x 8 i .. 8 i + 6; its middle is 8 i + 3.
    const struct
    {
        int x, y, nScroll, nExpected;
    } rgCases[] = {
        {-5, 5, 0, 0},  // left of the text
        {1, 5, 0, 0},   // left half of the first character
        {3, 5, 0, 0},   // its middle
        {5, 5, 0, 1},   // its right half
        {17, 5, 0, 2},  // left half of the third
        {21, 5, 0, 3},  // right half of the third
        {28, 5, 0, 4},  // right half of the last
        {90, 5, 0, 4},  // past the end
        {2, 5, 15, 2},  // scrolled to the gap before the third character: its left half
        {5, 0, 0, -1},  // above a character's band
        {5, 21, 0, -1}, // below it
        {5, 20, 0, 1},  // its last row
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE("x " + std::to_string(c.x) + ", y " + std::to_string(c.y) + ", scroll " +
                     std::to_string(c.nScroll));
        CEditText text = MakeText();
        ASSERT_TRUE(text.SetText(L"abcd", false));
        if (c.nScroll > 0)
        {
            // A 10-pixel view: the caret at the end scrolls to 32 - 10 + 10 = 32, back at 2 the view starts at it.
            text.SetViewWidth(10);
            text.SetEditPos(4, false, true);
            text.SetEditPos(2, false, true);
        }
        ASSERT_EQ(c.nScroll, text.GetScrollX());
        EXPECT_EQ(c.nExpected, text.GetPosUnderPoint(c.x, c.y));
    }
    CEditText empty = MakeText();
    EXPECT_EQ(0, empty.GetPosUnderPoint(30, 0)) << "an empty text has the one position";
}

TEST(EditText, TheListFilterWithoutAListIsNoFilter)
{
    CEditText text = MakeText();
    text.SetCharLimit(EDIT_LIMIT_LISTED, nullptr);
    EXPECT_EQ(EDIT_LIMIT_NONE, text.GetCharLimitMode());
    text.SetCharLimit(EDIT_LIMIT_LISTED, L"");
    EXPECT_FALSE(text.PassesFilter(L'a')) << "an empty list refuses everything";
    const std::wstring szLong = Repeat(L'x', 300) + L"y";
    text.SetCharLimit(EDIT_LIMIT_LISTED, szLong.c_str());
    EXPECT_TRUE(text.PassesFilter(L'x'));
    EXPECT_FALSE(text.PassesFilter(L'y')) << "the list keeps 255 characters";
    EXPECT_EQ(CEditText::TypeResult::Ignored, text.Type(L'\t'));
    EXPECT_EQ(CEditText::TypeResult::Ignored, text.Type(wchar_t(127)));
}
