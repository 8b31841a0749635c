// The search condition: its stored layout, the comparison operators, the merge of items and of a node's ancestors,
// and the matching of one index record and of its tags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Src/Trevix/Album/Search/SearchMatch.h"
#include "Tests/Trevix/Album/Search/SearchFixture.h"

using namespace SearchTest;

namespace
{
// Puts four bytes together lowest first, so the check reads the stored layout itself and not the
// byte order of the machine. The bytes 05 01 00 00 give 0x105. The caller keeps n + 3 inside the
// vector.
uint32_t U32At(const std::vector<uint8_t>& rg, size_t n)
{
    // The cast comes before the shift because a uint8_t is promoted to int, and a byte of 0x80 or
    // more shifted by 24 would not fit a signed int.
    return uint32_t(rg[n]) | uint32_t(rg[n + 1]) << 8 | uint32_t(rg[n + 2]) << 16 | uint32_t(rg[n + 3]) << 24;
}

// A condition whose every item and field holds a value of its own, so a misplaced field shows.
SEARCH_CONDITION Distinct()
{
    SEARCH_CONDITION cond = EmptyCondition();
    for (int i = 0; i < SEARCH_CONDITION::ITEM_COUNT; ++i)
    {
        // Item 0 gets 1, 1000 and -2000, item 24 gets 25, 1024 and -2024. Negative second values
        // also show whether the sign survives the store.
        cond.rgItems[i] = Item(uint32_t(i + 1), 1000 + i, -2000 - i, L"w");
        // The second character tells the items' texts apart: "wa" for item 0, "wb" for item 1. The
        // third stays zero and ends the text.
        cond.rgItems[i].szText[1] = wchar_t(L'a' + i);
    }
    CopyToWideField(L"tag1 tag2", cond.szTags, SEARCH_CONDITION::TAG_CHARS);
    cond.bTagAnd = 1;
    return cond;
}
} // namespace

TEST(SearchCondition, StoredLayoutPutsEveryFieldAtItsOffset)
{
    const SEARCH_CONDITION cond = Distinct();
    // The 0xCC filling makes a byte that the store skips differ from the zeros expected below.
    std::vector<uint8_t> rg(sizeof(SEARCH_CONDITION), 0xCC);
    StoreCondition(cond, rg.data());
    for (int i = 0; i < SEARCH_CONDITION::ITEM_COUNT; ++i)
    {
        SCOPED_TRACE(i);
        // One item takes 268 bytes: three numbers of 4 bytes, then 64 characters of 4 bytes each
        // from offset 12.
        const size_t n = size_t(268 * i);
        EXPECT_EQ(U32At(rg, n), uint32_t(i + 1));
        EXPECT_EQ(int32_t(U32At(rg, n + 4)), 1000 + i);
        EXPECT_EQ(int32_t(U32At(rg, n + 8)), -2000 - i);
        EXPECT_EQ(U32At(rg, n + 12), uint32_t(L'w'));
        EXPECT_EQ(U32At(rg, n + 16), uint32_t(L'a' + i));
        EXPECT_EQ(U32At(rg, n + 20), 0u); // the rest of the text is zero, not left over
        // The last of the 64 characters: 12 + 4 * 63 = 264.
        EXPECT_EQ(U32At(rg, n + 264), 0u);
    }
    // The tags follow the 25 items: 25 * 268 = 6700. "tag1 tag2" has 9 characters, so character 9
    // is its terminator and 255 the last of the field. The AND flag comes right after, at 6700 + 4
    // * 256 = 7724.
    EXPECT_EQ(U32At(rg, 6700), uint32_t(L't'));
    EXPECT_EQ(U32At(rg, 6700 + 4 * 9), 0u);
    EXPECT_EQ(U32At(rg, 6700 + 4 * 255), 0u);
    EXPECT_EQ(rg[7724], 1);
    // Read back field by field: the same record.
    const SEARCH_CONDITION back = LoadCondition(rg.data());
    // memcmp looks at every byte of the struct, any padding included, so equal fields alone would
    // not be enough.
    EXPECT_EQ(std::memcmp(&back, &cond, sizeof(cond)), 0);
    // An empty record stores as zeros only.
    StoreCondition(EmptyCondition(), rg.data());
    // The buffer still held the distinct record, so a byte that the store left alone would show
    // here as a leftover.
    EXPECT_EQ(std::vector<uint8_t>(rg.size(), 0), rg);
}

TEST(SearchCondition, LoadedTextsAlwaysEndInATerminator)
{
    // Every text code unit set, no terminator anywhere.
    std::vector<uint8_t> rg(sizeof(SEARCH_CONDITION), 0);
    // The lowest byte of each 4-byte unit becomes 'A', which also fills the operators and values;
    // only the texts matter here.
    for (size_t n = 0; n < rg.size(); n += 4)
        rg[n] = 'A';
    // Loading has to put a zero in the last character of each text. Without it wcslen would run
    // past the field into the next item.
    const SEARCH_CONDITION cond = LoadCondition(rg.data());
    for (int i = 0; i < SEARCH_CONDITION::ITEM_COUNT; ++i)
        EXPECT_EQ(std::wcslen(cond.rgItems[i].szText), size_t(COMP_ITEM::TEXT_CHARS - 1)) << i;
    EXPECT_EQ(std::wcslen(cond.szTags), size_t(SEARCH_CONDITION::TAG_CHARS - 1));
}

TEST(SearchCondition, OperatorsMeetTheirValues)
{
    // Ranges are half-open: 10 to 20 takes 10 and not 20. A near item takes both ends: 500000 with
    // 1000 reaches 501000, and -500000 with 1000 ends at -499000, so -498999 is out. For INT32_MAX
    // against INT32_MIN, a 32-bit difference would wrap to a distance of 1 and wrongly fall within
    // 10. Unknown operators such as 7 and 1000 let every value through.
    struct CASE
    {
        const char* szWhy;
        uint32_t nOperator;
        int32_t nValue1, nValue2, nValue;
        bool bMet;
    } cases[] = {
        {"none always", COMP_ITEM::OP_NONE, 5, 6, 99, true},
        {"equal", COMP_ITEM::OP_EQUAL, 5, 0, 5, true},
        {"not equal", COMP_ITEM::OP_EQUAL, 5, 0, 6, false},
        {"range includes its start", COMP_ITEM::OP_RANGE, 10, 20, 10, true},
        {"range excludes its end", COMP_ITEM::OP_RANGE, 10, 20, 20, false},
        {"range below", COMP_ITEM::OP_RANGE, 10, 20, 9, false},
        {"date range is the same test", COMP_ITEM::OP_DATE_RANGE, 20240000, 20249999, 20240615, true},
        {"date range end", COMP_ITEM::OP_DATE_RANGE, 20240000, 20249999, 20249999, false},
        {"flags always", COMP_ITEM::OP_FLAGS, 1, 0, 0, true},
        {"near within", COMP_ITEM::OP_NEAR, 500000, 1000, 501000, true},
        {"near just outside", COMP_ITEM::OP_NEAR, 500000, 1000, 501001, false},
        {"near below", COMP_ITEM::OP_NEAR, -500000, 1000, -498999, false},
        {"near of 0 is no filter", COMP_ITEM::OP_NEAR, 0, 1, 1234567, true},
        {"near without overflow", COMP_ITEM::OP_NEAR, INT32_MAX, 10, INT32_MIN, false},
        {"7 always", 7, 1, 1, 99, true},
        {"beyond always", 1000, 1, 1, 99, true},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.szWhy);
        // A fresh item for each case, since Meet may change the item it is called on, as the blank
        // words in the next test show.
        COMP_ITEM item = Item(c.nOperator, c.nValue1, c.nValue2);
        // The null text is fine for these operators: they compare the number alone.
        EXPECT_EQ(item.Meet(c.nValue, nullptr), c.bMet);
    }
}

TEST(SearchCondition, WordItemsNeedEveryWordAsASubstringOrTheWholeTextIgnoringCase)
{
    // A word is met in one of two ways: it occurs in the text with the same case, or it equals the
    // whole text with case ignored. So "sun" meets "sunset" and "SUN" but not "Sunset", which is
    // neither. With several words each has to pass by itself.
    struct CASE
    {
        const wchar_t* pszWords;
        const wchar_t* pszText; // null: a numeric value only
        bool bMet;
    } cases[] = {
        {L"sun", L"sunset", true},   // substring
        {L"sun", L"SUN", true},      // the whole text, case ignored
        {L"sun", L"Sunset", false},  // the substring test minds case
        {L"sun", nullptr, false},    // no text at all
        {L"sun set", L"sunset", true},
        {L"sun moon", L"sunset", false},
        {L"  sun   ", L"my sun", true}, // blanks around the words
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(Narrow(c.pszWords) + " / " + (c.pszText ? Narrow(c.pszText) : "(null)"));
        COMP_ITEM item = Item(COMP_ITEM::OP_WORDS, 0, 0, c.pszWords);
        EXPECT_EQ(item.Meet(0, c.pszText), c.bMet);
        // An item that has words keeps its operator whether or not it was met; only the blank one
        // below loses it.
        EXPECT_EQ(item.nOperator, uint32_t(COMP_ITEM::OP_WORDS));
    }
    // No words: the item turns itself off and is met from then on.
    COMP_ITEM blank = Item(COMP_ITEM::OP_WORDS, 0, 0, L"   ");
    EXPECT_TRUE(blank.Meet(0, L"anything"));
    // Has to follow the Meet call, which is what writes the operator. Matching can therefore
    // modify a condition, and code that shares one must allow for that.
    EXPECT_EQ(blank.nOperator, uint32_t(COMP_ITEM::OP_NONE));
}

TEST(SearchCondition, MergeLetsTheChildWinGathersWordsAndOrsFlags)
{
    struct CASE
    {
        const char* szWhy;
        // The merge goes into the child, with expected as its state afterwards. For the flags, 0x5
        // | 0x12 = 0x17.
        COMP_ITEM child, parent, expected;
    } cases[] = {
        {"an unused item takes the parent's", Item(0, 0), Item(COMP_ITEM::OP_RANGE, 1, 9),
         Item(COMP_ITEM::OP_RANGE, 1, 9)},
        {"the child's range wins", Item(COMP_ITEM::OP_DATE_RANGE, 20240300, 20240332),
         Item(COMP_ITEM::OP_DATE_RANGE, 20240000, 20249999), Item(COMP_ITEM::OP_DATE_RANGE, 20240300, 20240332)},
        {"different operators keep the child's", Item(COMP_ITEM::OP_EQUAL, 3), Item(COMP_ITEM::OP_RANGE, 1, 9),
         Item(COMP_ITEM::OP_EQUAL, 3)},
        {"flags are or-ed", Item(COMP_ITEM::OP_FLAGS, 0x5), Item(COMP_ITEM::OP_FLAGS, 0x12),
         Item(COMP_ITEM::OP_FLAGS, 0x17)},
        {"words gather, the child's first", Item(COMP_ITEM::OP_WORDS, 0, 0, L"red car"),
         Item(COMP_ITEM::OP_WORDS, 0, 0, L"blue"), Item(COMP_ITEM::OP_WORDS, 0, 0, L"red car blue")},
        // 30 + 1 + 31 = 62 characters stay below 63; 31 + 1 + 31 = 63 would not.
        {"words up to 62 characters", Item(COMP_ITEM::OP_WORDS, 0, 0, std::wstring(30, L'a').c_str()),
         Item(COMP_ITEM::OP_WORDS, 0, 0, std::wstring(31, L'b').c_str()),
         Item(COMP_ITEM::OP_WORDS, 0, 0, (std::wstring(30, L'a') + L" " + std::wstring(31, L'b')).c_str())},
        {"the parent's words are dropped at 63", Item(COMP_ITEM::OP_WORDS, 0, 0, std::wstring(31, L'a').c_str()),
         Item(COMP_ITEM::OP_WORDS, 0, 0, std::wstring(31, L'b').c_str()),
         Item(COMP_ITEM::OP_WORDS, 0, 0, std::wstring(31, L'a').c_str())},
    };
    // The cases are taken by non-const reference because the merge writes into the child.
    for (CASE& c : cases)
    {
        SCOPED_TRACE(c.szWhy);
        c.child |= c.parent;
        EXPECT_EQ(c.child.nOperator, c.expected.nOperator);
        EXPECT_EQ(c.child.nValue1, c.expected.nValue1);
        EXPECT_EQ(c.child.nValue2, c.expected.nValue2);
        // Compared as text up to the terminator, so characters behind it play no part.
        EXPECT_EQ(Narrow(c.child.szText), Narrow(c.expected.szText));
    }
}

TEST(SearchCondition, CombineMergesAllItemsAndLeavesTheTags)
{
    SEARCH_CONDITION child = EmptyCondition(), parent = Distinct();
    // The one item the child uses itself. The parent's item 24 has another operator, 25, so the
    // child's must stay whole.
    child.rgItems[24] = Item(COMP_ITEM::OP_NEAR, 7, 200);
    CopyToWideField(L"mine", child.szTags, SEARCH_CONDITION::TAG_CHARS);
    child.Combine(parent);
    EXPECT_EQ(child.rgItems[0].nOperator, 1u);
    // An unused item takes the parent's values along with its operator: 1000 + 23.
    EXPECT_EQ(child.rgItems[23].nValue1, 1023);
    EXPECT_EQ(child.rgItems[24].nValue1, 7);
    EXPECT_EQ(Narrow(child.szTags), "mine");
    // The parent's flag is 1, so a 0 here shows that the tag mode is not inherited either.
    EXPECT_EQ(child.bTagAnd, 0);
}

TEST(SearchCondition, CombinedConditionWalksUpToTheFirstNodeWithoutOne)
{
    std::unique_ptr<CSearchNode> root(Node(nullptr, L"root", /*bCondition=*/false));
    CSearchNode* pYear = Node(root.get(), L"2024");
    // Dates compare as year * 10000 + month * 100 + day. As the end is excluded, 20240000 to
    // 20249999 spans the year, and 20240300 to 20240332 below takes days up to 31.
    pYear->m_Condition.rgItems[SEARCH_CONDITION::SHOT_DATE] = Item(COMP_ITEM::OP_DATE_RANGE, 20240000, 20249999);
    pYear->m_Condition.rgItems[SEARCH_CONDITION::FILE_NAME] = Item(COMP_ITEM::OP_WORDS, 0, 0, L"beach");
    SetTags(pYear, L"year", true);
    CSearchNode* pMonth = Node(pYear, L"Mar");
    pMonth->m_Condition.rgItems[SEARCH_CONDITION::SHOT_DATE] = Item(COMP_ITEM::OP_DATE_RANGE, 20240300, 20240332);
    pMonth->m_Condition.rgItems[SEARCH_CONDITION::FILE_NAME] = Item(COMP_ITEM::OP_WORDS, 0, 0, L"sun");
    SetTags(pMonth, L"month", true);
    root->m_Condition.rgItems[SEARCH_CONDITION::WIDTH] = Item(COMP_ITEM::OP_EQUAL, 1); // no condition: not merged

    // Starts with every field set, so whatever the call fails to reset would show in the checks
    // below.
    SEARCH_CONDITION out = Distinct();
    pMonth->GetCombineCondition(out);
    EXPECT_EQ(out.rgItems[SEARCH_CONDITION::SHOT_DATE].nValue1, 20240300);
    // The walk starts at the month, so its own word comes before the one gathered from the year.
    EXPECT_EQ(Narrow(out.rgItems[SEARCH_CONDITION::FILE_NAME].szText), "sun beach");
    // Zero for two reasons: the root's width is not merged, and the operator that Distinct() had
    // put here is gone.
    EXPECT_EQ(out.rgItems[SEARCH_CONDITION::WIDTH].nOperator, 0u);
    // Empty although both nodes have tags: MeetTag matches those node by node, each in its own
    // mode, which one merged list could not express.
    EXPECT_EQ(out.szTags[0], 0);
    EXPECT_EQ(out.bTagAnd, 0);
}

TEST(SearchCondition, RecordValuesMeetTheirItems)
{
    PHOTO exif = Dated(L"/p/IMG_1.jpg", 2024, 3, 15);
    PHOTO plain;
    // The fields that PHOTO has no member for are set on the heads directly below.
    PHOTO_DATA dExif = Head(exif), dPlain = Head(plain);
    dExif.byISO = 4;      // ISO 200
    dExif.byFNumber = 28; // f/2.8
    dExif.wExposureNum = 1;
    // 1/250 s is 0.004 s, and times 10000 that is 40.
    dExif.wExposureDen = 250; // 40 in 1/10000 s
    std::strcpy(dExif.szMake, "Acme");
    // Coordinates compare times 10000 with the fraction cut: 48.85661 becomes 488566 and -2.35222
    // becomes -23522. A tolerance of 0 in the cases then takes that one number only.
    dExif.dLatitude = 48.85661;
    dExif.dLongitude = -2.35222;
    dPlain.byFNumber = 28; // tested with or without EXIF

    struct CASE
    {
        const char* szWhy;
        int nItem;
        COMP_ITEM item;
        bool bExifMet, bPlainMet;
    } cases[] = {
        {"the year range", SEARCH_CONDITION::SHOT_DATE, Item(3, 20240000, 20249999), true, false},
        {"the month range", SEARCH_CONDITION::SHOT_DATE, Item(3, 20240300, 20240332), true, false},
        {"another month", SEARCH_CONDITION::SHOT_DATE, Item(3, 20240400, 20240432), false, false},
        {"no date is 0", SEARCH_CONDITION::SHOT_DATE, Item(1, 0), false, true},
        {"EXIF flag", SEARCH_CONDITION::HAVE_EXIF, Item(1, 0), false, true},
        {"ISO speed", SEARCH_CONDITION::ISO, Item(2, 200, 201), true, false},
        {"flash without EXIF is 0xFFFF", SEARCH_CONDITION::FLASH, Item(1, 0), true, false},
        {"metering without EXIF is 0xFFFF", SEARCH_CONDITION::METERING, Item(1, 0xFFFF), false, true},
        {"F-number in tenths either way", SEARCH_CONDITION::F_NUMBER, Item(1, 28), true, true},
        {"exposure x 10000", SEARCH_CONDITION::EXPOSURE, Item(1, 40), true, false},
        {"long side", SEARCH_CONDITION::LONG_SIDE, Item(1, 64), true, true},
        {"landscape", SEARCH_CONDITION::LANDSCAPE, Item(1, 1), true, true},
        {"make words", SEARCH_CONDITION::MAKE, Item(4, 0, 0, L"acme"), true, false},
        {"file name words", SEARCH_CONDITION::FILE_NAME, Item(4, 0, 0, L"IMG"), true, false},
        {"type", SEARCH_CONDITION::FILE_TYPE, Item(1, 1), true, true},
        {"latitude truncated", SEARCH_CONDITION::LATITUDE, Item(6, 488566, 0), true, false},
        {"latitude outside", SEARCH_CONDITION::LATITUDE, Item(6, 488567, 0), false, false},
        {"longitude west positive", SEARCH_CONDITION::LONGITUDE, Item(6, -23522, 0), true, false},
        {"flag items read the reserved byte", SEARCH_CONDITION::FLAG7, Item(1, 0), true, true},
        {"the reserved item is not tested", SEARCH_CONDITION::RESERVED, Item(1, 12345), true, true},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.szWhy);
        // Only one item is set in an otherwise empty condition, so the result depends on that item
        // alone.
        SEARCH_CONDITION cond = EmptyCondition();
        cond.rgItems[c.nItem] = c.item;
        // The file name is an argument of its own and not part of the head, so "IMG" is met by
        // L"IMG_1" here and not by L"p" below.
        EXPECT_EQ(SearchMatch::MeetCondition(dExif, L"IMG_1", 1, cond), c.bExifMet);
        dPlain.dLatitude = 0;
        EXPECT_EQ(SearchMatch::MeetCondition(dPlain, L"p", 1, cond), c.bPlainMet);
    }
    // An all-zero condition meets every record.
    EXPECT_TRUE(SearchMatch::MeetCondition(dPlain, L"", -1, EmptyCondition()));
    // A position that is not a number compares as 0 instead of an undefined conversion.
    EXPECT_EQ(SearchMatch::ScaledCoordinate(std::nan("")), 0);
    // Too large for an int32_t even before scaling, so it is held at the limit.
    EXPECT_EQ(SearchMatch::ScaledCoordinate(1e300), INT32_MAX);
    // Cut toward zero: -338678.9 gives -338678, where rounding down would give -338679.
    EXPECT_EQ(SearchMatch::ScaledCoordinate(-33.86789), -338678);
}

TEST(SearchCondition, TagsMeetTheNodeAndEachEnclosingCatalogueInItsOwnMode)
{
    std::unique_ptr<CSearchNode> root(Node(nullptr, L"catalogs", /*bCondition=*/false, /*bUser=*/true));
    CSearchNode* pTrip = Node(root.get(), L"Trip", true, true);
    // The OR set of the enclosing catalogue. Both and NoTags below sit inside it, so a photo has
    // to pass it as well as their own tags.
    SetTags(pTrip, L"x y", /*bAnd=*/false);
    CSearchNode* pBoth = Node(pTrip, L"Both", true, true);
    // "y X" holds both tags and so passes this node and Trip; "Y" passes Trip and fails here.
    SetTags(pBoth, L"x y", /*bAnd=*/true);
    CSearchNode* pPlain = Node(pTrip, L"NoTags", true, true);
    CSearchNode* pTagRoot = Node(root.get(), L"tagnode", false, false);
    CSearchNode* pBeach = Node(pTagRoot, L"Beach", true, false);
    CSearchNode* pUnderBeach = Node(pBeach, L"under", true, false); // a parent that is no catalogue ends the chain
    SetTags(pBeach, L"beach", true);
    // Only "sea" is needed: Beach is not a user node, so its "beach" is not asked for.
    SetTags(pUnderBeach, L"sea", true);

    struct CASE
    {
        const wchar_t* pszPhotoTags;
        const CSearchNode* pNode;
        bool bMet;
    } cases[] = {
        {L"Y", pTrip, true},          // OR: one of the tags, case ignored
        {L"z", pTrip, false},
        {L"", pTrip, false},          // no tags fails a node with tags
        {L"Y", pBoth, false},         // AND: both needed
        {L"y X", pBoth, true},
        {L"x", pPlain, true},         // no tags of its own: the enclosing catalogue's apply
        {L"z", pPlain, false},
        {L"", pPlain, false},
        {L"", root.get(), true},      // nothing anywhere
        {L"sea", pUnderBeach, true},  // the tag tree's parent is not a catalogue
        {L"sean", pUnderBeach, false}, // whole-tag comparison
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(Narrow(c.pszPhotoTags) + " on " + Narrow(Name(c.pNode)));
        EXPECT_EQ(SearchMatch::MeetTag(c.pszPhotoTags, c.pNode), c.bMet);
    }
}
