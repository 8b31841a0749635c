// Property list: the choice texts, CheckRational, the add operations and the texts their rows show (time rows keep
// their minutes), the commit table of every kind (stored, refused with the error or the range message), the choice
// menu, which presses start and end edits, numbers without an editor, the value tip, and the drawing of a row.
#include "Lib/RenderWindow/DataView/PropertyList.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Tests/RenderWindow/DataView/TreeTestFixture.h"

namespace
{
constexpr int LIST_W = 400;
constexpr int LIST_H = 300;
// Rows are assumed to have the default height. Every vertical position below, such as the middle
// of a row or its last line at ROW_H - 1, is worked out from this value.
constexpr int ROW_H = CSTree::DEFAULT_ITEM_HEIGHT;

// Puts one list in the parent window and gives the tests their own root to hang items on. A test
// adds items to m_root, sets flags such as m_bEditable, calls Show, and then presses, types or
// draws through the harness. Row numbers and points mean something only after Show.
class PropertyListTest : public ControlTest::CControlFixture
{
protected:
    void SetUp() override
    {
        CControlFixture::SetUp();
        // A fatal failure here leaves SetUp, and the test body is then skipped, so no test runs on
        // a list that was not created.
        ASSERT_TRUE(m_list.Create(&m_parent, nullptr, 7, wxRect(10, 10, LIST_W, LIST_H), 2));
        Adopt(m_list);
        s_rgShown.clear();
        // From here a refused commit calls RecordBox instead of opening a dialog that would wait
        // for an answer. The earlier function is kept because the hook is global and outlives the
        // test.
        m_pfnOldBox = SetDialogMessageBox(&RecordBox);
    }
    void TearDown() override
    {
        SetDialogMessageBox(m_pfnOldBox);
        // m_root is declared after m_list and so is destroyed before it. Detaching the root here
        // keeps the list from holding a pointer to a root that is already gone.
        m_list.SetRoot(nullptr);
        CControlFixture::TearDown();
    }
    // Static because the hook takes a plain function pointer, which cannot carry the fixture. The
    // two checks run for each box shown, so a test fails on a wrong icon or button set even if it
    // only looks at the text.
    static int RecordBox(const std::wstring& szText, int nIcon, int nButtons, bool)
    {
        s_rgShown.push_back(szText);
        EXPECT_EQ(MB_ICON_ERROR, nIcon);
        EXPECT_EQ(MB_BUTTONS_OK, nButtons);
        return 5100;
    }
    // The last item added under the root.
    CPropItem* Last() { return static_cast<CPropItem*>(m_root.m_rgChilds.back()); }
    // Shows the items added so far.
    void Show()
    {
        // The root is handed over first, then UpdateTable builds the rows that RowOf and
        // GetPropItem count.
        m_list.SetRoot(&m_root);
        m_list.UpdateTable();
    }
    // The row showing the item.
    int RowOf(const CPropItem* pItem) const
    {
        // Compares node addresses, so two items with the same name and value are still told apart.
        for (int i = 0; i < m_list.GetItemCount(); i++)
            if (m_list.GetItemNode(i) == pItem)
                return i;
        // The item has no row, for instance because Show was not called. The point helpers pass
        // this number on without a check, so they need an item that is shown.
        return -1;
    }
    // A point in the value column (or the name column) of the item's row.
    wxPoint ValuePoint(const CPropItem* pItem) const
    {
        // 60 pixels right of the divider and halfway down the row, which is well inside the value
        // column of a 400 pixel wide list.
        return wxPoint(m_list.GetLeftLen() + 60, m_list.GetItemYPos(RowOf(pItem)) + ROW_H / 2);
    }
    wxPoint NamePoint(const CPropItem* pItem) const
    {
        // 30 pixels left of the divider, so the same row is hit but outside its value.
        return wxPoint(m_list.GetLeftLen() - 30, m_list.GetItemYPos(RowOf(pItem)) + ROW_H / 2);
    }
    // The messages 5 the parent got, as the items they named.
    std::vector<const CPropItem*> Commits() const
    {
        // Items are listed in the order of the messages, and one item appears once for each
        // message. Tests call Pump first so that posted messages have arrived, and compare the
        // whole list, which also catches a commit too many.
        std::vector<const CPropItem*> rg;
        for (const SPRITE_MES& m : m_h.Messages().To(&m_parent, MSG_PROPERTY_COMMIT))
            rg.push_back(reinterpret_cast<const CPropItem*>(static_cast<intptr_t>(m.lParam)));
        // lParam carries the item's address, so the pointers can be compared directly with those
        // the test kept.
        return rg;
    }

    // Static so that RecordBox can reach it. It is therefore shared by all the tests of the
    // fixture, which is why SetUp empties it.
    static inline std::vector<std::wstring> s_rgShown;
    CSPropertyList m_list;
    CPropItem m_root;
    DialogMessageBoxFn m_pfnOldBox = nullptr;
};

std::wstring Unknown()
{
    // Fetched by its key rather than written out, so the expectation follows the text that Str
    // gives.
    return Str("Unknown");
}
} // namespace

// ==================================================================== texts

TEST(PropertyListText, ChoiceTextsGiveNameAndValuePairsUntilANameWithoutCaret)
{
    // A choice counts only with a caret. In "Auto^0|Manual" the second name has none, so reading
    // stops with one choice. A value is read as far as it is a number: "12abc" gives 12, while an
    // empty value or "x7" gives 0 and still keeps the choice.
    const struct
    {
        const wchar_t* pszEnum;
        std::vector<std::pair<std::wstring, int>> rgChoices;
    } rgCases[] = {
        {L"Auto^0|Manual^1|Bracket^2", {{L"Auto", 0}, {L"Manual", 1}, {L"Bracket", 2}}},
        {L"Auto^0|Manual", {{L"Auto", 0}}},
        {L"Auto", {}},
        {L"", {}},
        {nullptr, {}},
        {L"On^|Off^x7|Low^-3|High^12abc", {{L"On", 0}, {L"Off", 0}, {L"Low", -3}, {L"High", 12}}},
        {L"|A^1", {}}, // an empty first name ended by '|'
        {L"A^1|", {{L"A", 1}}},
        {L"Daylight^1|Fluorescent^2|Tungsten (incandescent light)^3",
         {{L"Daylight", 1}, {L"Fluorescent", 2}, {L"Tungsten (incandescent light)", 3}}},
    };
    for (const auto& c : rgCases)
    {
        // A std::string cannot be built from a null pointer, so the null case gets a name of its
        // own in the trace.
        SCOPED_TRACE(c.pszEnum ? std::string(c.pszEnum, c.pszEnum + wcslen(c.pszEnum)) : "null");
        CPropItem item;
        // Four leftover entries make the size check below meaningful for the empty and null texts
        // too: they must clear the list, not just add nothing.
        item.m_rgEnum.resize(4); // the old choices go
        EXPECT_EQ(static_cast<int>(c.rgChoices.size()), CSPropertyList::ParseEnumString(&item, c.pszEnum));
        ASSERT_EQ(c.rgChoices.size(), item.m_rgEnum.size());
        for (size_t i = 0; i < c.rgChoices.size(); i++)
        {
            EXPECT_EQ(c.rgChoices[i].first, item.m_rgEnum[i].szName);
            EXPECT_EQ(c.rgChoices[i].second, item.m_rgEnum[i].nValue);
        }
    }
    // A name of 64 characters or more is cut to 61 and two dots.
    CPropItem item;
    // 70 characters are over the limit, so 61 are kept and the dots bring the name to 63. The
    // value behind the caret is still found although the name is cut.
    const std::wstring szLong(70, L'n');
    EXPECT_EQ(1, CSPropertyList::ParseEnumString(&item, (szLong + L"^5").c_str()));
    EXPECT_EQ(szLong.substr(0, 61) + L"..", item.m_rgEnum[0].szName);
}

TEST(PropertyListText, CheckRationalReadsNumbersAndFractions)
{
    // The first character must be a digit or a minus, which refuses "+1", ".5" and " 1". What
    // follows a number is ignored, so "3/2/7" is 3/2 = 1.5. A zero or tiny divisor is refused, and
    // so is a result that is not finite: 1e308/1e-7 would be 1e315, beyond the range of a double.
    const struct
    {
        const wchar_t* pszText;
        bool bOk;
        double dValue;
    } rgCases[] = {
        {L"1/3", true, 1.0 / 3},  {L"2.5", true, 2.5},    {L"-1/4", true, -0.25}, {L"3/2/7", true, 1.5},
        {L"7abc", true, 7},       {L"1/4x", true, 0.25},  {L"-", true, 0},        {L"0", true, 0},
        {L"5/0", false, 0},       {L"", false, 0},        {L"x/2", false, 0},     {L"+1", false, 0},
        {L".5", false, 0},        {L"/2", false, 0},      {L" 1", false, 0},      {L"1/x", false, 0},
        {L"1/1e-9", false, 0},    {L"1e999", false, 0},   {L"-nan", false, 0},    {L"-inf", false, 0},
        {L"1e308/1e-7", false, 0},
    };
    for (const auto& c : rgCases)
    {
        // A marker value that no case produces. After a refusal it must still be there, because
        // CheckRational may write the result only when it succeeds.
        double d = 12345;
        EXPECT_EQ(c.bOk, CheckRational(c.pszText, &d)) << std::string(c.pszText, c.pszText + wcslen(c.pszText));
        EXPECT_DOUBLE_EQ(c.bOk ? c.dValue : 12345, d);
    }
    double d = 0;
    EXPECT_FALSE(CheckRational(nullptr, &d));
}

TEST(PropertyListText, TimesShowTheDateAloneOnlyAtMidnight)
{
    // The hour alone does not decide: 00:45:10 and 00:00:01 both have hour 0 and must keep their
    // time. The short form needs hour, minute and second all zero.
    const struct
    {
        uint16_t h, m, s;
        const wchar_t* pszShown;
    } rgCases[] = {
        {0, 0, 0, L"2015-06-01"},
        {0, 45, 10, L"2015-06-01 00:45:10"},
        {0, 0, 1, L"2015-06-01 00:00:01"},
        {13, 5, 9, L"2015-06-01 13:05:09"},
    };
    for (const auto& c : rgCases)
    {
        _SYSTEMTIME st;
        st.wYear = 2015;
        st.wMonth = 6;
        st.wDay = 1;
        st.wHour = c.h;
        st.wMinute = c.m;
        st.wSecond = c.s;
        EXPECT_EQ(c.pszShown, CSPropertyList::FormatTime(st));
    }
}

// ==================================================================== adding

TEST_F(PropertyListTest, EachAddOperationShowsItsValueOrUnknown)
{
    RATIONAL r;
    // Fills the one shared r but returns a copy, so the fractions in the table do not overwrite
    // each other.
    auto rational = [&](int n, int d) {
        r.nNumerator = n;
        r.nDenominator = d;
        return r;
    };
    _SYSTEMTIME st;
    st.wYear = 2015;
    st.wMonth = 6;
    st.wDay = 1;
    st.wHour = 0;
    st.wMinute = 45;
    st.wSecond = 10;
    // Left without a date on purpose; an add operation takes it as no value.
    _SYSTEMTIME stNone;
    const wchar_t* pszEnum = L"Auto^0|Manual^1|Bracket^2";
    // Each entry runs its add operation while the table is being built and keeps the result in
    // bAdded. The elements of a braced list are evaluated from left to right, so entry i becomes
    // child i of the root and has the ID i + 1.
    struct CASE
    {
        const char* pszWhat;
        bool bAdded;
        std::wstring szShown;
        uint8_t nKind;
    };
    // For the number kinds the argument after the parent is the value that stands for "none", and
    // the last one forces a row even then. A short is shown as unsigned 32 bits, so -2 becomes
    // 4294967296 - 2 = 4294967294. Fractions below one are shown as one over a number: 10/1250
    // gives 1250/10 = 125 and so "1/125", while 28/10 gives "2.8" and 10/10 stays as it is.
    const CASE rgCases[] = {
        {"short", m_list.AddShortNode(1, 5, L"Width", &m_root, -1, false), L"5", PROP_KIND_UINT},
        {"short, shown unsigned", m_list.AddShortNode(2, -2, L"W", &m_root, -1, false), L"4294967294",
         PROP_KIND_UINT},
        {"short without value, forced", m_list.AddShortNode(3, 0, L"W", &m_root, 0, true), Unknown(), PROP_KIND_UINT},
        {"int", m_list.AddIntNode(4, -5, L"Bias", &m_root, 0, false), L"-5", PROP_KIND_INT},
        {"text", m_list.AddStringNode(5, L"Canon", L"Make", &m_root, false), L"Canon", PROP_KIND_TEXT},
        {"text without value, forced", m_list.AddStringNode(6, L"", L"Model", &m_root, true), Unknown(),
         PROP_KIND_TEXT},
        {"1/250", m_list.AddRationalNode(7, rational(1, 250), L"Exposure", &m_root, false), L"1/250",
         PROP_KIND_RATIONAL},
        {"10/10", m_list.AddRationalNode(8, rational(10, 10), L"R", &m_root, false), L"10/10", PROP_KIND_RATIONAL},
        {"28/10", m_list.AddRationalNode(9, rational(28, 10), L"R", &m_root, false), L"2.8", PROP_KIND_RATIONAL},
        {"0/1", m_list.AddRationalNode(10, rational(0, 1), L"R", &m_root, false), L"0", PROP_KIND_RATIONAL},
        {"10/1250", m_list.AddRationalNode(11, rational(10, 1250), L"R", &m_root, false), L"1/125",
         PROP_KIND_RATIONAL},
        {"5/0, forced", m_list.AddRationalNode(12, rational(5, 0), L"R", &m_root, true), Unknown(),
         PROP_KIND_RATIONAL},
        {"time", m_list.AddTimeNode(13, st, L"Taken", &m_root, false), L"2015-06-01 00:45:10", PROP_KIND_TEXT},
        {"no time, forced", m_list.AddTimeNode(14, stNone, L"Taken", &m_root, true), Unknown(), PROP_KIND_TEXT},
        {"enum", m_list.AddEnumNode(15, L"Mode", pszEnum, 1, &m_root, false), L"Manual", PROP_KIND_ENUM},
        {"enum without match", m_list.AddEnumNode(16, L"Mode", pszEnum, 7, &m_root, false), Unknown(),
         PROP_KIND_ENUM},
        {"enum -1, forced", m_list.AddEnumNode(17, L"Mode", pszEnum, -1, &m_root, true), Unknown(), PROP_KIND_ENUM},
    };
    // Fatal, because the loop uses the same index for the table and the children.
    ASSERT_EQ(std::size(rgCases), m_root.m_rgChilds.size());
    for (size_t i = 0; i < std::size(rgCases); i++)
    {
        SCOPED_TRACE(rgCases[i].pszWhat);
        const CPropItem* pItem = static_cast<const CPropItem*>(m_root.m_rgChilds[i]);
        EXPECT_TRUE(rgCases[i].bAdded);
        EXPECT_EQ(rgCases[i].szShown, CSPropertyList::ShownValue(pItem));
        EXPECT_EQ(rgCases[i].nKind, pItem->m_nType);
        EXPECT_EQ(&m_root, pItem->m_pParent);
        // New items are read-only; a test that wants to edit one has to set the flag itself.
        EXPECT_FALSE(pItem->m_bEditable);
        EXPECT_EQ(static_cast<uint32_t>(i + 1), pItem->m_nID);
    }
    // Limits by kind; the forced enumeration keeps its value flag.
    EXPECT_EQ(16777214, static_cast<CPropItem*>(m_root.m_rgChilds[0])->m_nMax);
    EXPECT_EQ(-2147483647, static_cast<CPropItem*>(m_root.m_rgChilds[3])->m_nMin);
    EXPECT_EQ(255, static_cast<CPropItem*>(m_root.m_rgChilds[4])->m_nMin);
    EXPECT_EQ(EDIT_LIMIT_ASCII, static_cast<CPropItem*>(m_root.m_rgChilds[4])->m_nMax);
    // This row shows the text for an unknown value although its flag is set, so the flag alone
    // does not tell whether an enumeration has a choice to show.
    EXPECT_TRUE(Last()->m_bHasValue);
}

TEST_F(PropertyListTest, MissingValuesAreNotAddedUnlessForced)
{
    RATIONAL r; // 0/0
    _SYSTEMTIME st;
    // The value 9 equals the "none" argument 9, so it counts as missing. With another "none" value
    // the same 9 would be added.
    EXPECT_FALSE(m_list.AddShortNode(1, 9, L"W", &m_root, 9, false));
    EXPECT_FALSE(m_list.AddIntNode(1, 9, L"W", &m_root, 9, false));
    EXPECT_FALSE(m_list.AddStringNode(1, nullptr, L"W", &m_root, false));
    EXPECT_FALSE(m_list.AddStringNode(1, L"", L"W", &m_root, false));
    EXPECT_FALSE(m_list.AddTimeNode(1, st, L"W", &m_root, false));
    EXPECT_FALSE(m_list.AddEnumNode(1, L"W", L"A^0", -1, &m_root, false));
    EXPECT_FALSE(m_list.AddRationalNode(1, r, L"W", &m_root, false));
    // Forced and with a real value, since 3 is not the "none" value 0, so only the null parent can
    // be the reason for the refusal.
    EXPECT_FALSE(m_list.AddIntNode(1, 3, L"W", nullptr, 0, true)); // no parent
    // A refusal must leave no half-added item behind.
    EXPECT_TRUE(m_root.m_rgChilds.empty());
    // A text of 255 characters or more keeps 253 and two dots.
    const std::wstring szLong(300, L't');
    // 300 characters become 253 plus the dots, 255 in all. The operation still succeeds, so a
    // caller is not told of the cut.
    ASSERT_TRUE(m_list.AddStringNode(1, szLong.c_str(), L"W", &m_root, false));
    EXPECT_EQ(szLong.substr(0, 253) + L"..", Last()->m_szValue);
}

// ==================================================================== committing

TEST_F(PropertyListTest, CommittingChecksTheTextByKind)
{
    RATIONAL r;
    r.nNumerator = 1;
    r.nDenominator = 2;
    ASSERT_TRUE(m_list.AddShortNode(1, 5, L"Short", &m_root, -1, false));
    ASSERT_TRUE(m_list.AddIntNode(2, 5, L"Int", &m_root, -99999, false));
    ASSERT_TRUE(m_list.AddRationalNode(3, r, L"Rational", &m_root, false));
    ASSERT_TRUE(m_list.AddStringNode(4, L"text", L"Text", &m_root, false));
    // Added items start read-only, and the loop below needs an editor on each of the four rows.
    for (CTreeNode* p : m_root.m_rgChilds)
        static_cast<CPropItem*>(p)->m_bEditable = true;
    Show();
    const std::wstring szRange = L"Please enter a number from 0 to 16777214.";
    const std::wstring szIntRange = L"Please enter a number from -2147483647 to 2147483647.";
    const std::wstring szErr = Str("propUpdateErr");
    // The cases run in order on the same four items, so each starts from the value the last one
    // left. "+12" stores 12, and the three refusals after it must leave that 12 alone; moving a
    // case changes what its neighbours should expect. An integer may be empty or a lone minus,
    // both stored as 0, while an empty fraction is refused. The lowest integer is -2147483647, so
    // -2147483648 is already out of range.
    const struct
    {
        int nRow;
        const wchar_t* pszTyped;
        bool bStored;
        const wchar_t* pszValue; // the value text afterwards
        std::wstring szMessage;  // shown, or empty
    } rgCases[] = {
        {1, L"007", true, L"7", L""},
        {1, L"-", true, L"0", L""},
        {1, L"", true, L"0", L""},
        {1, L"+12", true, L"12", L""},
        {1, L"abc", false, L"12", szErr},
        {1, L"99999999999", false, L"12", szIntRange},
        {1, L"-2147483648", false, L"12", szIntRange},
        {1, L"-2147483647", true, L"-2147483647", L""},
        {0, L"-5", false, L"5", szRange},
        {0, L"16777215", false, L"5", szRange},
        {0, L"16777214", true, L"16777214", L""},
        {2, L"1/3", true, L"1/3", L""},
        {2, L"3/2", true, L"1.5", L""},
        {2, L"0", true, L"0", L""},
        {2, L"-1/4", true, L"-1/4", L""},
        {2, L"0.004", true, L"1/250", L""},
        {2, L"5/0", false, L"1/250", szErr},
        {2, L"", false, L"1/250", szErr},
        {3, L"any text, typed", true, L"any text, typed", L""},
        {3, L"", true, L"", L""},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.nRow) + ": " + std::string(c.pszTyped, c.pszTyped + wcslen(c.pszTyped)));
        // Boxes and messages are counted per case, so what the case before left, including from
        // closing its editor, is dropped first.
        s_rgShown.clear();
        m_h.ClearMessages();
        CPropItem* pItem = m_list.GetPropItem(c.nRow);
        m_list.OnEditItem(c.nRow);
        ASSERT_EQ(CSPropertyList::EDIT_BOX, m_list.GetEditMode());
        // Cleared so that the check below shows who sets it: a stored text must turn it on again,
        // and a refused one must leave it off.
        pItem->m_bHasValue = false;
        m_list.GetEditBox().SetText(c.pszTyped, false);
        EXPECT_EQ(c.bStored, m_list.UpdateItemData());
        EXPECT_STREQ(c.pszValue, pItem->m_szValue);
        EXPECT_EQ(c.bStored, pItem->m_bHasValue);
        // A refusal shows exactly one box and a stored text shows none.
        EXPECT_EQ(c.szMessage.empty() ? 0u : 1u, s_rgShown.size());
        if (!c.szMessage.empty() && !s_rgShown.empty())
        {
            EXPECT_EQ(c.szMessage, s_rgShown[0]);
        }
        m_h.Pump();
        // The parent is told in both cases, once, even when the text was refused. A receiver
        // cannot take the message as proof that the value changed.
        EXPECT_EQ(std::vector<const CPropItem*>{pItem}, Commits());
        // Ends the edit so that the next case opens its own, even when it uses the same row.
        m_list.OnEditItem(-1);
    }
}

TEST_F(PropertyListTest, NumbersWithOtherLimitsHaveNoEditor)
{
    ASSERT_TRUE(m_list.AddIntNode(1, 5, L"Int", &m_root, -1, false));
    // A lower limit of 5 leaves the number without an editor, although the item is editable. The
    // second item, with 0, shows that 0 is still accepted.
    Last()->m_nMin = 5;
    Last()->m_bEditable = true;
    ASSERT_TRUE(m_list.AddIntNode(2, 5, L"Int from 0", &m_root, -1, false));
    Last()->m_nMin = 0;
    Last()->m_bEditable = true;
    Show();
    m_list.OnEditItem(0);
    EXPECT_EQ(CSPropertyList::EDIT_NO_EDITOR, m_list.GetEditMode());
    EXPECT_FALSE(m_list.IsEditorShown());
    EXPECT_FALSE(m_list.GetEditBox().IsVisible(false));
    // With no editor there is nothing to read, so the call succeeds and the value stays 5.
    EXPECT_TRUE(m_list.UpdateItemData());
    EXPECT_STREQ(L"5", m_list.GetPropItem(0)->m_szValue);
    m_list.OnEditItem(1);
    EXPECT_EQ(CSPropertyList::EDIT_BOX, m_list.GetEditMode());
}

// ==================================================================== pressing

TEST_F(PropertyListTest, APressOnAnEditableValueStartsTheEditTheNextEndsIt)
{
    ASSERT_TRUE(m_list.AddStringNode(1, L"first", L"First", &m_root, false));
    CPropItem* pFirst = Last();
    ASSERT_TRUE(m_list.AddStringNode(2, L"second", L"Second", &m_root, false));
    CPropItem* pSecond = Last();
    ASSERT_TRUE(m_list.AddStringNode(3, L"fixed", L"Fixed", &m_root, false));
    CPropItem* pFixed = Last();
    ASSERT_TRUE(m_list.AddStringNode(4, L"off", L"Inactive", &m_root, false));
    CPropItem* pInactive = Last();
    pFirst->m_bEditable = pSecond->m_bEditable = pInactive->m_bEditable = true;
    // Editable but switched off, so this row shows that m_bEditable alone is not enough to start
    // an edit.
    pInactive->m_bEnable = false;
    Show();

    // The name column, a row that is not editable and an inactive row start nothing.
    for (const wxPoint& pt : {NamePoint(pFirst), ValuePoint(pFixed), ValuePoint(pInactive)})
    {
        m_h.Click(m_list, pt);
        EXPECT_EQ(nullptr, m_list.GetEditItem());
    }
    // The value column does: the edit box over the value, its text the value, the keyboard with it.
    m_h.Click(m_list, ValuePoint(pFirst));
    ASSERT_EQ(pFirst, m_list.GetEditItem());
    CEditSprite& edit = m_list.GetEditBox();
    EXPECT_TRUE(edit.IsVisible(false));
    // The box begins behind the divider and the indent of the row's level, and the width takes
    // both off again, so its right edge stays at 400 - 17 = 383 at any level. It reaches 2 pixels
    // above and below the row, hence the height of ROW_H + 4.
    EXPECT_EQ(wxRect(m_list.GetLeftLen() + m_list.GetItem(RowOf(pFirst)).nLevel * CSTree::LEVEL_INDENT + 1,
                     m_list.GetItemYPos(RowOf(pFirst)) - 2, LIST_W - 17 - m_list.GetLeftLen() - 1 -
                                                                m_list.GetItem(RowOf(pFirst)).nLevel * 12,
                     ROW_H + 4),
              edit.m_rectInParent);
    EXPECT_EQ(L"first", edit.GetString());
    EXPECT_EQ(&edit, m_h.GetFocus());
    // A press inside the box keeps the edit; typing goes into it.
    m_h.Click(edit, wxPoint(10, 10));
    EXPECT_EQ(pFirst, m_list.GetEditItem());
    // Moves the caret behind the text, so that the typed character is appended and gives "first!".
    m_h.Key(WXK_END);
    m_h.Type(L"!");
    // The next press on another value only ends (and commits) the edit; the press after that starts the new one.
    m_h.Click(m_list, ValuePoint(pSecond));
    // The press landed on an editable value, yet no edit is open: a press that ends an edit is
    // used up by that.
    EXPECT_EQ(nullptr, m_list.GetEditItem());
    EXPECT_FALSE(edit.IsVisible(false));
    EXPECT_STREQ(L"first!", pFirst->m_szValue);
    m_h.Click(m_list, ValuePoint(pSecond));
    EXPECT_EQ(pSecond, m_list.GetEditItem());
    EXPECT_EQ(L"second", edit.GetString());
    // A press elsewhere ends it too.
    m_h.Click(m_list, NamePoint(pFixed));
    EXPECT_EQ(nullptr, m_list.GetEditItem());
    m_h.Pump();
    // One message for each ended edit, in that order. The second text was not changed and is
    // reported all the same; the presses that started nothing sent none.
    EXPECT_EQ((std::vector<const CPropItem*>{pFirst, pSecond}), Commits());
}

TEST_F(PropertyListTest, AChoiceFromTheMenuIsCommittedAndTheNextPressOnlyEndsIt)
{
    ASSERT_TRUE(m_list.AddEnumNode(1, L"Metering", L"Average^1|Centre^2|Spot^3", 1, &m_root, false));
    CPropItem* pEnum = Last();
    ASSERT_TRUE(m_list.AddIntNode(2, 4, L"Int", &m_root, -1, false));
    CPropItem* pInt = Last();
    pEnum->m_bEditable = pInt->m_bEditable = true;
    Show();
    m_h.Click(m_list, ValuePoint(pEnum));
    ASSERT_EQ(pEnum, m_list.GetEditItem());
    EXPECT_EQ(CSPropertyList::EDIT_MENU, m_list.GetEditMode());
    CSMenu& menu = m_list.GetChoiceMenu();
    ASSERT_EQ(3u, menu.GetItemCount());
    // The entry at index 2 is the choice with the value 3. Index and value differ here, so the
    // check of m_nEnumValue below shows that the choice's value is stored and not its position.
    EXPECT_EQ(1003u, menu.GetItem(2).nCommandID);
    EXPECT_EQ(L"Spot", menu.GetItem(2).szLabel);
    menu.OnClick(2);
    m_h.Pump();
    EXPECT_EQ(3, pEnum->m_nEnumValue);
    EXPECT_STREQ(L"Spot", pEnum->m_szValue);
    EXPECT_EQ(L"Spot", CSPropertyList::ShownValue(pEnum));
    // Picking stores the value and tells the parent but leaves the edit open; it takes another
    // press to end it.
    EXPECT_EQ(pEnum, m_list.GetEditItem());
    // A second message 5 when the next press ends the choice's edit; the press after starts the number's.
    // The menu closes itself when the user picks; here the choice was delivered directly.
    m_h.RemovePopup(&menu);
    m_h.Click(m_list, ValuePoint(pInt));
    EXPECT_EQ(nullptr, m_list.GetEditItem());
    m_h.Click(m_list, ValuePoint(pInt));
    EXPECT_EQ(pInt, m_list.GetEditItem());
    m_h.Pump();
    // The first message comes from the pick, the second from the press that ended the edit.
    // Opening the number's editor sends none.
    EXPECT_EQ((std::vector<const CPropItem*>{pEnum, pEnum}), Commits());
}

// ==================================================================== tip and drawing

TEST_F(PropertyListTest, ACutValueShowsWhollyInATipOverItsColumn)
{
    const std::wstring szLong(80, L'v');
    ASSERT_TRUE(m_list.AddStringNode(1, szLong.c_str(), L"Long", &m_root, false));
    ASSERT_TRUE(m_list.AddStringNode(2, L"short", L"Short", &m_root, false));
    Show();
    // The rows are drawn before the cut flag and the tip are looked at, since whether a text fits
    // depends on the column it is drawn in.
    m_list.OnRender(0);
    ASSERT_TRUE(m_root.m_rgChilds.size() == 2);
    CPropItem* pLong = static_cast<CPropItem*>(m_root.m_rgChilds[0]);
    EXPECT_TRUE(pLong->m_bValueCut);
    m_h.MouseMove(m_list, ValuePoint(pLong));
    ASSERT_FALSE(m_h.m_rgTips.empty());
    EXPECT_EQ(szLong, m_h.m_rgTips.back());
    // Counted here because the harness keeps the tips shown so far; a value that fits and the name
    // column must not add one.
    const size_t nTips = m_h.m_rgTips.size();
    m_h.MouseMove(m_list, ValuePoint(static_cast<CPropItem*>(m_root.m_rgChilds[1])));
    m_h.MouseMove(m_list, NamePoint(pLong));
    EXPECT_EQ(nTips, m_h.m_rgTips.size());
}

TEST_F(PropertyListTest, ARowDrawsItsColumnsDividerMarkAndSeparator)
{
    ASSERT_TRUE(m_list.AddStringNode(1, L"value", L"Name", &m_root, false));
    CPropItem* pItem = Last();
    // Both rows have the same texts and differ only in this flag, so any difference between them
    // near the right edge is the edit mark.
    pItem->m_bEditable = true;
    ASSERT_TRUE(m_list.AddStringNode(2, L"value", L"Name", &m_root, false));
    Show();
    auto pCanvas = CSpriteHarness::RenderNow(m_list, CPixel8(40, 40, 40, 255));
    ASSERT_TRUE(pCanvas);
    CSpriteHarness::WritePng(*pCanvas, "property-list");
    // The separator: the row's last line, opaque (32, 32, 32) across the list.
    EXPECT_EQ(CPixel8(32, 32, 32, 255), m_list.m_bmpCavas.GetPixel(5, ROW_H - 1));
    EXPECT_EQ(CPixel8(32, 32, 32, 255), m_list.m_bmpCavas.GetPixel(LIST_W - 30, 2 * ROW_H - 1));
    // The value text lies in the value column; the edit mark near its end only on the editable row.
    auto inked = [&](int x0, int x1, int nRow) {
        // Leaves out two lines at the top and bottom of the row. The opaque separator on the last
        // line would otherwise count as ink and make every row look drawn on. Only alpha is
        // tested, so the colour of the text does not matter.
        for (int y = nRow * ROW_H + 2; y < (nRow + 1) * ROW_H - 2; y++)
            for (int x = x0; x < x1; x++)
                if (m_list.m_bmpCavas.GetPixel(x, y).a > 0)
                    return true;
        return false;
    };
    const int nValueLeft = CSTree::LEVEL_INDENT * m_list.GetItem(0).nLevel + 16 + m_list.GetLeftLen() + 1;
    EXPECT_TRUE(inked(nValueLeft + 5, nValueLeft + 60, 0));
    EXPECT_TRUE(inked(LIST_W - 32, LIST_W - 16, 0));
    EXPECT_FALSE(inked(LIST_W - 32, LIST_W - 16, 1));
    // The row in edit shows no value text under the edit box.
    m_list.OnEditItem(0);
    // Asks for a fresh drawing; without it the canvas could still hold the row as it was before
    // the edit.
    m_list.SetRedrawFlag();
    m_list.OnRender(0);
    // The pixels are those of the list's own canvas, so the text inside the edit box does not
    // count, only what the row itself draws.
    EXPECT_FALSE(inked(nValueLeft + 5, nValueLeft + 60, 0));
}
