// The catalogue condition dialog on the headless window: the rows and editable rules of a new catalogue, the rows of
// a stored condition (an unchanged OK stores the same bytes), the conversion of each kind of row (orientation, size
// and shape ranges, ISO, F-number and exposure fractions, dates, tags, the EXIF switch), the date text, and the
// refusals: "ErrorPropSet" with the row's caption, "NoCondition", "NameNotSet".
#include "Src/Dialogs/Album/AddCatalogDlg.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
using ROW = CAddCatalogDlg::ROW;
using ITEM = SEARCH_CONDITION::ITEM;

// One edit of a row: a choice's value or a typed text.
struct EDIT
{
    // The id that GetRow takes, not a position in the list: the table of groups below places rows
    // 71 and 72 right after row 6.
    unsigned int nRow;
    int nChoice;          // for a choice row
    // Being null or not decides which field is used, so an empty text still counts as a typed
    // value and empties the row.
    const wchar_t* pszText; // for any other row; null for a choice
};

// Tests run the real dialog in its modal loop with a script of steps. Most hand a list of EDITs to
// RunEdits and judge the end code, the stored condition and the messages gathered in
// CDialogTestEnv::s_rgShown.
class AddCatalogDlgTest : public ::testing::Test
{
protected:
    static CAddCatalogDlg& Dlg(CPopupSprite& popup) { return dynamic_cast<CAddCatalogDlg&>(popup); }
    // Writes the values straight into the rows, without opening the list's editor and without
    // asking whether a row is editable, so the edits may come in any order. An unknown row id ends
    // Apply at once, before the rows are updated.
    static void Apply(CAddCatalogDlg& dlg, const std::vector<EDIT>& rgEdits)
    {
        for (const EDIT& e : rgEdits)
        {
            CPropItem* pItem = dlg.GetRow(e.nRow);
            ASSERT_TRUE(pItem) << e.nRow;
            if (e.pszText)
                sscpy(pItem->m_szValue, CPropItem::VALUE_CHARS, e.pszText);
            else
                pItem->m_nEnumValue = e.nChoice;
        }
        // Nothing tells the dialog of values written directly, so the rows that depend on a choice
        // are opened or closed here, once, after the last edit.
        dlg.UpdateEditable();
    }
    static void TypeName(CAddCatalogDlg& dlg, const wchar_t* pszName)
    {
        // The box is found by its id and the name is set as a whole; no key input is involved.
        auto* pEdit = dynamic_cast<CEditSprite*>(dlg.GetDlgItem(CAddCatalogDlg::IDC_NAME));
        ASSERT_TRUE(pEdit);
        pEdit->SetText(pszName, false);
    }

    // Runs the dialog on the catalogue, makes the edits, types the name and presses OK; then, when OK was refused,
    // Cancel. The end code; the condition stored in *pOut on OK.
    int RunEdits(const std::vector<EDIT>& rgEdits, const wchar_t* pszName = L"Bright",
                 const SEARCH_CONDITION* pStart = nullptr, SEARCH_CONDITION* pOut = nullptr,
                 std::function<void(CAddCatalogDlg&)> fnBeforeOK = nullptr)
    {
        // The dialog lives until this function returns, so its condition and name can still be
        // read after the modal loop has ended.
        CAddCatalogDlg dlg;
        if (pStart)
            dlg.SetCatalog(L"", *pStart);
        EXPECT_TRUE(dlg.Create(CAddCatalogDlg::LAYOUT_NAME, wxRect()));
        CModalScript script;
        // The order matters: fnBeforeOK sees the rows after the edits and the name, and whatever
        // it types is the last input before OK is pressed.
        script.Do("edit", [&](CSpriteHarness&, CPopupSprite& popup) {
            Apply(Dlg(popup), rgEdits);
            TypeName(Dlg(popup), pszName);
            if (fnBeforeOK)
                fnBeforeOK(Dlg(popup));
        });
        // OK ends the run, or, refused, leaves the dialog open for Cancel.
        script.Do("OK, and Cancel when refused", [](CSpriteHarness& h, CPopupSprite& popup) {
            // The click only takes effect once the posted messages are delivered, so IsNeedClose
            // is asked after Pump. A refused OK leaves it false, and OnCancel then ends the loop,
            // which would otherwise go on with no step left to close it. A refusal therefore
            // reaches the caller as ID_CANCEL.
            h.Click(*CSpriteHarness::FindControl(popup, CDialogSprite::ID_OK));
            h.Pump();
            if (!popup.IsNeedClose())
                Dlg(popup).OnCancel();
        });
        const int nEnd = m_env.m_h.RunModal(dlg, std::move(script));
        // On a refusal *pOut keeps what the caller put in it; only an accepted OK overwrites it.
        if (pOut && nEnd == CDialogSprite::ID_OK)
            *pOut = dlg.GetCondition();
        if (nEnd == CDialogSprite::ID_OK)
            EXPECT_EQ(std::wstring(pszName), dlg.GetName());
        return nEnd;
    }
    // The texts alone, in the order shown. The list behind them is static and grows over several
    // runs, so a test that runs the dialog more than once clears it in between.
    static std::vector<std::wstring> Shown()
    {
        std::vector<std::wstring> rg;
        for (const SHOWN_MESSAGE& m : CDialogTestEnv::s_rgShown)
            rg.push_back(m.szText);
        return rg;
    }
    // The items of the condition that have an operator.
    static std::vector<int> SetItems(const SEARCH_CONDITION& c)
    {
        // The indices come out in ascending order, so a caller must sort what it expects before
        // comparing.
        std::vector<int> rg;
        for (int i = 0; i < SEARCH_CONDITION::ITEM_COUNT; ++i)
            if (c.rgItems[i].nOperator != COMP_ITEM::OP_NONE)
                rg.push_back(i);
        return rg;
    }

    CDialogTestEnv m_env;
};

// ==================================================================== the rows

TEST_F(AddCatalogDlgTest, ANewCatalogueShowsEveryRowInItsGroupWithOnlyTheSwitchesEditable)
{
    // The run is used only to look at the dialog and ends with Cancel, so no condition is made.
    // The rows are named by their bare ids, which pins the numbers as well as the order.
    CAddCatalogDlg dlg;
    ASSERT_TRUE(dlg.Create(CAddCatalogDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("look",
                     [](CSpriteHarness&, CPopupSprite& popup) {
                         CAddCatalogDlg& d = Dlg(popup);
                         // The rows of each group in the order they must be listed, and whether
                         // the group starts open. The EXIF group is the one that starts closed.
                         const struct
                         {
                             unsigned int nGroup;
                             std::vector<unsigned int> rgRows;
                             bool bExpanded;
                         } rgGroups[] = {
                             {CAddCatalogDlg::GROUP_BASIC, {1, 2, 3, 4, 5, 6, 71, 72}, true},
                             {CAddCatalogDlg::GROUP_TIME, {10, 11, 12, 25, 26}, true},
                             {CAddCatalogDlg::GROUP_EXIF, {9, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}, false},
                         };
                         const CTreeNode* pRoot = d.GetPropertyList().GetRoot();
                         ASSERT_TRUE(pRoot);
                         // The next loop indexes three children, so a wrong count must stop the
                         // step here. The assertion leaves only this lambda; the script still goes
                         // on to Cancel and the dialog closes.
                         ASSERT_EQ(3u, pRoot->m_rgChilds.size());
                         for (size_t g = 0; g < 3; ++g)
                         {
                             SCOPED_TRACE(rgGroups[g].nGroup);
                             CPropItem* pGroup = d.GetGroup(rgGroups[g].nGroup);
                             // Compares pointers: the node in the tree must be the very item that
                             // GetGroup returns.
                             ASSERT_EQ(pGroup, pRoot->m_rgChilds[g]) << "groups in the order Basic, Time, EXIF";
                             EXPECT_EQ(rgGroups[g].bExpanded, pGroup->m_bExpanded);
                             ASSERT_EQ(rgGroups[g].rgRows.size(), pGroup->m_rgChilds.size());
                             for (size_t i = 0; i < rgGroups[g].rgRows.size(); ++i)
                                 EXPECT_EQ(rgGroups[g].rgRows[i], static_cast<CPropItem*>(pGroup->m_rgChilds[i])->m_nID);
                         }
                         // The rows open from the start are those that need no other choice first.
                         // The other rows are From and To values, or EXIF rows that wait for row
                         // 9.
                         const std::vector<unsigned int> rgEditable = {1, 2, 3, 6, 10, 25, 26, 9};
                         for (unsigned int nRow : {1, 2, 3, 4, 5, 6, 71, 72, 10, 11, 12, 25, 26, 9, 13, 14, 15, 16, 17,
                                                   18, 19, 20, 21, 22, 23, 24})
                         {
                             const bool bExpected = std::find(rgEditable.begin(), rgEditable.end(), nRow) !=
                                                    rgEditable.end();
                             EXPECT_EQ(bExpected, d.GetRow(nRow)->m_bEditable) << "row " << nRow;
                         }
                         // Choosing the ranges and "has EXIF: yes" opens their rows.
                         Apply(d, {{3, 1, nullptr}, {6, 2, nullptr}, {10, 1, nullptr}, {9, 2, nullptr}});
                         // Each choice opens its own rows: 3 opens 4 and 5, 6 opens 71 and 72, 10
                         // opens 11 and 12, and 9 opens 13 to 16, 19 and 22.
                         for (unsigned int nRow : {4, 5, 71, 72, 11, 12, 13, 14, 15, 16, 19, 22})
                             EXPECT_TRUE(d.GetRow(nRow)->m_bEditable) << "row " << nRow;
                         // Two conditions apply here: row 9 must say yes and row 16 must be set to
                         // a range. Only the first holds so far.
                         EXPECT_FALSE(d.GetRow(17)->m_bEditable) << "ISO From waits for its range";
                         // Going from a height range (2) to portrait (4) must close the From and
                         // To rows again, so the update has to work in both directions.
                         Apply(d, {{6, 4, nullptr}});
                         EXPECT_FALSE(d.GetRow(71)->m_bEditable) << "an orientation has no range";
                     })
                 .Click(CDialogSprite::ID_CANCEL));
}

// Unlike Apply, this goes through the list's own editor and never calls UpdateEditable itself, so
// it covers the path by which the list tells the dialog of a changed choice.
TEST_F(AddCatalogDlgTest, AChoiceMadeInTheListOpensTheRowsThatDependOnIt)
{
    CAddCatalogDlg dlg;
    ASSERT_TRUE(dlg.Create(CAddCatalogDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("choose a date range in the list's menu",
                     [](CSpriteHarness& h, CPopupSprite& popup) {
                         CSPropertyList& list = Dlg(popup).GetPropertyList();
                         // OnEditItem wants the row's position in the list, which counts group
                         // headings and depends on what is expanded, so it is searched for by item
                         // and not taken from the id.
                         int nRow = -1;
                         for (int i = 0; i < list.GetItemCount(); ++i)
                             if (list.GetPropItem(i) == Dlg(popup).GetRow(ROW::ROW_DATE_RANGE))
                                 nRow = i;
                         ASSERT_GE(nRow, 0);
                         // For a choice row the editor is a menu and not a text box, which the
                         // next line makes sure of before a menu command is sent.
                         list.OnEditItem(nRow);
                         ASSERT_EQ(CSPropertyList::EDIT_MENU, list.GetEditMode());
                         // Sends what the menu would send for choice 1: the command id is
                         // ENUM_COMMAND_BASE plus the choice. It is only posted, so the row keeps
                         // its old value until Pump delivers it.
                         list.PostMessage(MSG_MENU_COMMAND, CSPropertyList::ENUM_COMMAND_BASE + 1, 0,
                                                          &list.GetChoiceMenu());
                         h.Pump();
                         EXPECT_EQ(1, Dlg(popup).GetRow(ROW::ROW_DATE_RANGE)->m_nEnumValue);
                         EXPECT_TRUE(Dlg(popup).GetRow(ROW::ROW_DATE_FROM)->m_bEditable);
                         EXPECT_TRUE(Dlg(popup).GetRow(ROW::ROW_DATE_TO)->m_bEditable);
                     })
                 // The menu, whose choice came by message, goes as a user sends it away.
                 .Key(WXK_ESCAPE)
                 .Frames(10)
                 .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(AddCatalogDlgTest, AStoredHeightRangeShowsInItsRowsAndAnUnchangedOKStoresTheSameBytes)
{
    // Starts from an empty condition, so that every item not set below has no operator and must
    // come back just so.
    SEARCH_CONDITION stored = EmptyCondition();
    stored.rgItems[ITEM::HEIGHT] = {COMP_ITEM::OP_RANGE, 600, 1200, {}};
    stored.rgItems[ITEM::ISO] = {COMP_ITEM::OP_RANGE, 100, 400, {}};
    // Needed for the ISO range to survive: with "has EXIF" answered no, the dialog ignores the
    // EXIF rows below it and the ISO item would be lost on OK.
    stored.rgItems[ITEM::HAVE_EXIF] = {COMP_ITEM::OP_EQUAL, 1, 0, {}};
    stored.rgItems[ITEM::FILE_LENGTH] = {COMP_ITEM::OP_RANGE, 1000, 90000, {}};
    SEARCH_CONDITION out = EmptyCondition();
    ASSERT_EQ(CDialogSprite::ID_OK,
              RunEdits({}, L"Tall", &stored, &out, [](CAddCatalogDlg& d) {
                  // Width, height and orientation share one choice row. The stored HEIGHT item has
                  // to select the height choice, and its values 600 and 1200 fill the shared From
                  // and To rows.
                  EXPECT_EQ(CAddCatalogDlg::SHAPE_HEIGHT, d.GetRow(ROW::ROW_SHAPE)->m_nEnumValue);
                  EXPECT_STREQ(L"600", d.GetRow(ROW::ROW_SHAPE_FROM)->m_szValue);
                  EXPECT_STREQ(L"1200", d.GetRow(ROW::ROW_SHAPE_TO)->m_szValue);
                  EXPECT_STREQ(L"100", d.GetRow(ROW::ROW_ISO_FROM)->m_szValue);
                  EXPECT_STREQ(L"400", d.GetRow(ROW::ROW_ISO_TO)->m_szValue);
                  EXPECT_EQ(1, d.GetRow(ROW::ROW_LENGTH_RANGE)->m_nEnumValue) << "a stored size range shows as a range";
              }));
    // Compares the whole structure and not item by item, so stray bytes in unused fields or behind
    // the end of a text would show up too.
    EXPECT_EQ(0, std::memcmp(&stored, &out, sizeof(SEARCH_CONDITION)));
}

// ==================================================================== the conversion

TEST_F(AddCatalogDlgTest, EachKindOfRowGivesItsItem)
{
    // Each case gives the edits, the item they must fill and its operator and values. F-numbers
    // are stored times 10 (2.8 gives 28, 8 gives 80), exposures in 1/10000 second (1/250 gives 40,
    // 1/2 gives 5000), dates as year * 10000 + month * 100 + day (2014/3/9 gives 20140309).
    // Portrait and landscape are values 0 and 1 of one item.
    const struct
    {
        const char* pszWhat;
        std::vector<EDIT> rgEdits;
        ITEM nItem;
        uint32_t nOperator;
        int32_t nValue1;
        int32_t nValue2;
        // Guards against side effects: an item set beyond these fails the case. An EXIF row always
        // brings HAVE_EXIF with it, because row 9 had to be set to open it. In the "no EXIF" case
        // the reversed ISO range 900 to 5 is not even checked, or OK would be refused.
        std::vector<int> rgSet; // every item with an operator afterwards
    } rgCases[] = {
        {"landscape", {{6, 5, nullptr}}, ITEM::LANDSCAPE, 1, 1, 0, {ITEM::LANDSCAPE}},
        {"portrait", {{6, 4, nullptr}}, ITEM::LANDSCAPE, 1, 0, 0, {ITEM::LANDSCAPE}},
        {"width range", {{6, 1, nullptr}, {71, 0, L"100"}, {72, 0, L"2000"}}, ITEM::WIDTH, 2, 100, 2000, {ITEM::WIDTH}},
        {"file size", {{3, 1, nullptr}, {4, 0, L"10"}, {5, 0, L"99"}}, ITEM::FILE_LENGTH, 2, 10, 99, {ITEM::FILE_LENGTH}},
        {"JPEG", {{2, 1, nullptr}}, ITEM::FILE_TYPE, 1, 1, 0, {ITEM::FILE_TYPE}},
        {"other types", {{2, 100, nullptr}}, ITEM::FILE_TYPE, 2, 2, 8, {ITEM::FILE_TYPE}},
        {"ISO 100 to 400",
         {{9, 2, nullptr}, {16, 1, nullptr}, {17, 0, L"100"}, {18, 0, L"400"}},
         ITEM::ISO, 2, 100, 400, {ITEM::HAVE_EXIF, ITEM::ISO}},
        {"F-number 2.8 to 8",
         {{9, 2, nullptr}, {19, 1, nullptr}, {20, 0, L"2.8"}, {21, 0, L"8"}},
         ITEM::F_NUMBER, 2, 28, 80, {ITEM::HAVE_EXIF, ITEM::F_NUMBER}},
        {"exposure alone, 1/250 to 1/2",
         {{9, 2, nullptr}, {22, 1, nullptr}, {23, 0, L"1/250"}, {24, 0, L"1/2"}},
         ITEM::EXPOSURE, 2, 40, 5000, {ITEM::HAVE_EXIF, ITEM::EXPOSURE}},
        {"dates", {{10, 1, nullptr}, {11, 0, L"2014-03-05"}, {12, 0, L"2014/3/9"}}, ITEM::SHOT_DATE, 3, 20140305,
         20140309, {ITEM::SHOT_DATE}},
        {"no EXIF ignores the rows below",
         {{9, 1, nullptr}, {13, 0, L"Canon"}, {16, 1, nullptr}, {17, 0, L"900"}, {18, 0, L"5"}},
         ITEM::HAVE_EXIF, 1, 0, 0, {ITEM::HAVE_EXIF}},
        {"maker", {{9, 2, nullptr}, {13, 0, L"Canon"}}, ITEM::MAKE, 4, 0, 0, {ITEM::HAVE_EXIF, ITEM::MAKE}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Cleared for each case, so that the texts printed when OK is refused belong to this case
        // alone.
        CDialogTestEnv::s_rgShown.clear();
        SEARCH_CONDITION out = EmptyCondition();
        ASSERT_EQ(CDialogSprite::ID_OK, RunEdits(c.rgEdits, L"Bright", nullptr, &out)) << ::testing::PrintToString(Shown());
        EXPECT_EQ(c.nOperator, out.rgItems[c.nItem].nOperator);
        EXPECT_EQ(c.nValue1, out.rgItems[c.nItem].nValue1);
        EXPECT_EQ(c.nValue2, out.rgItems[c.nItem].nValue2);
        // The table lists the items in reading order while SetItems returns them by index, so they
        // are sorted before the comparison.
        std::vector<int> rgExpected(c.rgSet.begin(), c.rgSet.end());
        std::sort(rgExpected.begin(), rgExpected.end());
        EXPECT_EQ(rgExpected, SetItems(out));
    }
}

TEST_F(AddCatalogDlgTest, TagsAndTheirModeAreStoredAndATagTextStopsAtThirtyOneCharacters)
{
    SEARCH_CONDITION out = EmptyCondition();
    // Row 26 is the tag mode; choice 1 ends up as bTagAnd. The tags themselves are typed in the
    // callback, since Apply would go round the edit box and its length limit.
    ASSERT_EQ(CDialogSprite::ID_OK,
              RunEdits({{26, 1, nullptr}}, L"Tagged", nullptr, &out, [this](CAddCatalogDlg& d) {
                  // The tag row typed into as a user types: the edit box takes 31 characters.
                  CSPropertyList& list = d.GetPropertyList();
                  int nRow = -1;
                  for (int i = 0; i < list.GetItemCount(); ++i)
                      if (list.GetPropItem(i) == d.GetRow(ROW::ROW_TAGS))
                          nRow = i;
                  ASSERT_GE(nRow, 0);
                  list.OnEditItem(nRow);
                  ASSERT_TRUE(list.IsEditorShown());
                  // Types 44 characters, 4 for "sea " and 40 times x. The editor is still open
                  // when the next step clicks OK, so OK has to take over the text being edited.
                  m_env.m_h.Type(L"sea " + std::wstring(40, L'x'));
              }));
    // The 31 characters kept are the 4 of "sea " and the first 27 of the x; the blank between tags
    // is stored as typed.
    EXPECT_EQ(L"sea " + std::wstring(27, L'x'), out.szTags);
    EXPECT_EQ(1, out.bTagAnd);
}

// ==================================================================== refusals

TEST_F(AddCatalogDlgTest, BadRangesAndDatesAreRefusedWithTheRowsCaption)
{
    // Each case has a valid name and one bad row, so the message can only come from that row. For
    // a size, From must be below To: 5 to 5 is refused like a reversed range. A date is bad when
    // ParseTime gives 0 for it.
    const struct
    {
        const char* pszWhat;
        std::vector<EDIT> rgEdits;
        // A key into the string table, looked up with Str, and not the text itself.
        const char* pszCaption;
    } rgCases[] = {
        {"size From equal to To", {{3, 1, nullptr}, {4, 0, L"5"}, {5, 0, L"5"}}, "Filelength"},
        {"height From above To", {{6, 2, nullptr}, {71, 0, L"9"}, {72, 0, L"3"}}, "FileShape"},
        {"a year before 1980", {{10, 1, nullptr}, {11, 0, L"1979-01-01"}, {12, 0, L"2014-01-01"}}, "TimeRange"},
        {"month 13", {{10, 1, nullptr}, {11, 0, L"2014-01-01"}, {12, 0, L"2014-13-01"}}, "TimeRange"},
        {"a missing date", {{10, 1, nullptr}, {11, 0, L"2014-01-01"}, {12, 0, L""}}, "TimeRange"},
        {"ISO reversed", {{9, 2, nullptr}, {16, 1, nullptr}, {17, 0, L"400"}, {18, 0, L"100"}}, "exifISO"},
        {"F-number not a number", {{9, 2, nullptr}, {19, 1, nullptr}, {20, 0, L"f"}, {21, 0, L"8"}}, "exifFnumber"},
        {"exposure reversed", {{9, 2, nullptr}, {22, 1, nullptr}, {23, 0, L"1/2"}, {24, 0, L"1/250"}}, "exifShutter"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CDialogTestEnv::s_rgShown.clear();
        // RunEdits presses Cancel after a refusal, so this end code means that OK did not close
        // the dialog.
        EXPECT_EQ(CDialogSprite::ID_CANCEL, RunEdits(c.rgEdits));
        // Exactly one message: a refusal must not be reported twice. The assertion also protects
        // the access to element 0 below.
        ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
        // The caption is only a part of the message, so it is searched for and not compared as a
        // whole.
        EXPECT_NE(std::wstring::npos, CDialogTestEnv::s_rgShown[0].szText.find(Str(c.pszCaption)));
        EXPECT_EQ(MB_ICON_ERROR, CDialogTestEnv::s_rgShown[0].nIcon);
    }
}

TEST_F(AddCatalogDlgTest, NoConditionAndNoNameAreRefused)
{
    // The default name is in place here, so the lack of any condition is the only reason to
    // refuse.
    EXPECT_EQ(CDialogSprite::ID_CANCEL, RunEdits({}));
    EXPECT_EQ(std::vector<std::wstring>{Str("NoCondition")}, Shown());
    CDialogTestEnv::s_rgShown.clear();
    // The reverse case: choosing landscape gives a valid condition, and only the name is empty.
    EXPECT_EQ(CDialogSprite::ID_CANCEL, RunEdits({{6, 5, nullptr}}, L""));
    EXPECT_EQ(std::vector<std::wstring>{Str("NameNotSet")}, Shown());
}

// Needs no window or fixture because ParseTime is static. The result is year * 10000 + month * 100
// + day, and 0 means "not a date". Text after the third number, such as a time, is ignored. A
// missing day passes as 0 while month 0 does not. A single number may have nine digits, leading
// zeros included, but not ten.
TEST(AddCatalogDlgParseTime, DateTextsGiveOneNumberOrZero)
{
    const struct
    {
        const wchar_t* pszText;
        int nExpected;
    } rgCases[] = {
        {L"2014-03-05", 20140305},
        {L"2014/3/5", 20140305},
        {L"2014 3 5 10:00", 20140305},
        {L"2014_3_5", 20140305},
        {L"2014\\3\\5", 20140305},
        {L"2014-03", 20140300}, // a missing day counts as 0
        {L"1979-01-01", 0},
        {L"2101-01-01", 0},
        {L"2014-13-01", 0},
        {L"2014-00-01", 0},
        {L"2014-01-32", 0},
        {L"", 0},
        {L"20140305000000000000", 0}, // a 20-digit number
        {L"2014-0000000003-05", 0},   // 10 digits in one number
        {L"2014-000000003-05", 20140305},
    };
    for (const auto& c : rgCases)
        EXPECT_EQ(c.nExpected, CAddCatalogDlg::ParseTime(c.pszText)) << wxString(c.pszText);
}
} // namespace
