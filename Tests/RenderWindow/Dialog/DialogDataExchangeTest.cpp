// The dialog data exchange: the conversion and checks of each binding type, the message shown for refused input,
// the stop at the first refused binding (OK keeps the dialog open), bindings to missing ids, and variables written
// into check boxes, edit boxes and static texts.
#include <climits>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Exif/VarStr.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Lib/RenderWindow/Resource/StringTab.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
// The numbers have to match controls in the layout IDD_T_VALUES, which every test here creates.
// The first three are given typed text, 43 is cast to a check box and 44 to a static text. An id
// without a control gets no binding, as the test with 999 shows.
constexpr unsigned int IDC_FIRST = 40;
constexpr unsigned int IDC_SECOND = 41;
constexpr unsigned int IDC_THIRD = 42;
constexpr unsigned int IDC_FLAG = 43;
constexpr unsigned int IDC_LABEL = 44;

// The OK handling of the base, callable from a test.
class CValuesDialog : public CDialogSprite
{
public:
    using CDialogSprite::OnOK;
};

// Reads the text back through a buffer of 256 characters, enough for the short values here. It
// counts on GetValueString ending the text with a null even when the control is empty.
std::wstring ValueOf(CDialogControl* pCtrl)
{
    wchar_t sz[256];
    pCtrl->GetValueString(sz, 256, 0);
    return sz;
}
} // namespace

// Each row binds one variable to one edit control, types the text and calls UpdateData(true),
// which moves control text into variables.
TEST(DialogDataExchange, ConvertsAndChecksTypedNumbers)
{
    struct CASE
    {
        const wchar_t* pszText;
        int nType;
        // The maximum comes before the minimum, in the argument order of AddUpdateDataPair. The
        // UINT and INT rows pass 0 and 0 yet still accept 12 or -42, so the limits count only for
        // DATA_TYPE_RANGE.
        int nMax;
        int nMin;
        bool bAccepted;
        // No accepted row ends at 7, so a refused row that wrote its variable anyway would show.
        // The type is wide enough for both a full uint32_t and a negative int32_t.
        long long nStored; // the variable afterwards; it starts at 7
        // Null means that no message may appear at all.
        const wchar_t* pszMessage;
    };
    const wchar_t* const UINT_TEXT = L"Please enter a number that is not negative.";
    // Text without digits converts to 0: accepted as a plain number, but refused for the range 1
    // to 10. 4294967297 is 2^32 + 1, so cutting it to 32 bits before the range check would give 1
    // and let it pass.
    const CASE rgCases[] = {
        {L"-1", DATA_TYPE_UINT, 0, 0, false, 7, UINT_TEXT},
        {L"4294967295", DATA_TYPE_UINT, 0, 0, false, 7, UINT_TEXT}, // -1 taken as 32 bits
        {L"2147483648", DATA_TYPE_UINT, 0, 0, false, 7, UINT_TEXT}, // would wrap below zero as 32 bits
        {L"2147483647", DATA_TYPE_UINT, 0, 0, true, 2147483647, nullptr},
        {L"12abc", DATA_TYPE_UINT, 0, 0, true, 12, nullptr},
        {L"12abc", DATA_TYPE_INT, 0, 0, true, 12, nullptr},
        {L"  -42", DATA_TYPE_INT, 0, 0, true, -42, nullptr},
        {L"", DATA_TYPE_INT, 0, 0, true, 0, nullptr},
        {L"abc", DATA_TYPE_INT, 0, 0, true, 0, nullptr},
        {L"99999999999", DATA_TYPE_INT, 0, 0, true, INT32_MAX, nullptr}, // clamped, never wrapped
        {L"0", DATA_TYPE_RANGE, 32768, 1, false, 7, L"Please enter a number from 1 to 32768."},
        {L"32769", DATA_TYPE_RANGE, 32768, 1, false, 7, L"Please enter a number from 1 to 32768."},
        {L"1", DATA_TYPE_RANGE, 32768, 1, true, 1, nullptr},
        {L"32768", DATA_TYPE_RANGE, 32768, 1, true, 32768, nullptr},
        {L"", DATA_TYPE_RANGE, 10, 1, false, 7, L"Please enter a number from 1 to 10."},
        {L"4294967297", DATA_TYPE_RANGE, 10, 1, false, 7, L"Please enter a number from 1 to 10."}, // not 1
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(wxString(c.pszText).ToStdString() + " as type " + std::to_string(c.nType));
        // The loop never clears the static s_rgShown itself, so the count of exactly one message
        // below relies on a new environment for each row.
        CDialogTestEnv env;
        CValuesDialog dlg;
        ASSERT_TRUE(dlg.Create(L"IDD_T_VALUES", wxRect()));
        int32_t nSigned = 7;
        uint32_t nUnsigned = 7;
        // The binding takes an untyped pointer, and nType alone says what lies behind it, so the
        // variable chosen here must agree with the type.
        void* pVariable = c.nType == DATA_TYPE_UINT ? static_cast<void*>(&nUnsigned) : static_cast<void*>(&nSigned);
        dlg.AddUpdateDataPair(IDC_FIRST, pVariable, c.nType, c.nMax, c.nMin);
        dlg.GetDlgItem(IDC_FIRST)->SetValue(c.pszText);
        EXPECT_EQ(c.bAccepted, dlg.UpdateData(true));
        const long long nStored = c.nType == DATA_TYPE_UINT ? static_cast<long long>(nUnsigned) : nSigned;
        EXPECT_EQ(c.nStored, nStored);
        if (c.pszMessage)
        {
            ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
            EXPECT_EQ(c.pszMessage, CDialogTestEnv::s_rgShown[0].szText);
            EXPECT_EQ(MB_ICON_ERROR, CDialogTestEnv::s_rgShown[0].nIcon);
            EXPECT_EQ(MB_BUTTONS_OK, CDialogTestEnv::s_rgShown[0].nButtons);
        }
        else
        {
            EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
        }
    }
}

TEST(DialogDataExchange, StopsAtTheFirstRefusedBindingAndOKKeepsTheDialogOpen)
{
    CDialogTestEnv env;
    CValuesDialog dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_T_VALUES", wxRect()));
    int32_t a = 1, b = 2, c = 3;
    dlg.AddUpdateDataPair(IDC_FIRST, &a, DATA_TYPE_INT, 0, 0);
    // Bindings run in the order they were added. The 10 is stored in a, the 9 fails the range 1 to
    // 5, and c is not reached. Nothing is rolled back, so a keeps its 10.
    dlg.AddUpdateDataPair(IDC_SECOND, &b, DATA_TYPE_RANGE, 5, 1);
    dlg.AddUpdateDataPair(IDC_THIRD, &c, DATA_TYPE_INT, 0, 0);
    dlg.GetDlgItem(IDC_FIRST)->SetValue(L"10");
    dlg.GetDlgItem(IDC_SECOND)->SetValue(L"9");
    dlg.GetDlgItem(IDC_THIRD)->SetValue(L"30");
    dlg.OnOK();
    // The end code stays 0 while the dialog is open.
    EXPECT_EQ(0, dlg.GetEndCode());
    EXPECT_EQ(10, a);
    EXPECT_EQ(2, b);
    EXPECT_EQ(3, c);
    EXPECT_EQ(1u, CDialogTestEnv::s_rgShown.size());

    // Only the refused field is corrected. The second OK goes through all bindings again, so the
    // 30 still in the third control now reaches c.
    dlg.GetDlgItem(IDC_SECOND)->SetValue(L"4");
    dlg.OnOK();
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), dlg.GetEndCode());
    EXPECT_EQ(4, b);
    EXPECT_EQ(30, c);
}

TEST(DialogDataExchange, ABindingToAnIdTheLayoutLacksIsNotRecorded)
{
    CDialogTestEnv env;
    CValuesDialog dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_T_VALUES", wxRect()));
    int32_t n = 5;
    dlg.AddUpdateDataPair(999, &n, DATA_TYPE_INT, 0, 0);
    EXPECT_EQ(0u, dlg.GetDataPairCount());
    // With no binding recorded, both directions succeed and leave n alone.
    EXPECT_TRUE(dlg.UpdateData(true));
    EXPECT_TRUE(dlg.UpdateData(false));
    EXPECT_EQ(5, n);
}

TEST(DialogDataExchange, WritesVariablesIntoTheirControlsAsText)
{
    CDialogTestEnv env;
    CValuesDialog dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_T_VALUES", wxRect()));
    VAR_STR szUnset;
    // Above INT32_MAX on purpose: formatted as signed it would read -294967296.
    uint32_t nBig = 4000000000u;
    int32_t nNegative = -17;
    int32_t nFlag = 5;
    VAR_STR szLabel;
    szLabel = L"label text";
    dlg.AddUpdateDataPair(IDC_FIRST, &szUnset, DATA_TYPE_TEXT, 0, 0);
    dlg.AddUpdateDataPair(IDC_SECOND, &nBig, DATA_TYPE_UINT, 0, 0);
    dlg.AddUpdateDataPair(IDC_THIRD, &nNegative, DATA_TYPE_RANGE, 0, -100);
    dlg.AddUpdateDataPair(IDC_FLAG, &nFlag, DATA_TYPE_INT, 0, 0);
    dlg.AddUpdateDataPair(IDC_LABEL, &szLabel, DATA_TYPE_TEXT, 0, 0);
    // Old content proves that an unset text variable empties the control rather than leaving it as
    // it was.
    dlg.GetDlgItem(IDC_FIRST)->SetValue(L"old text");
    ASSERT_TRUE(dlg.UpdateData(false));
    EXPECT_EQ(L"", ValueOf(dlg.GetDlgItem(IDC_FIRST)));
    EXPECT_EQ(L"4000000000", ValueOf(dlg.GetDlgItem(IDC_SECOND)));
    EXPECT_EQ(L"-17", ValueOf(dlg.GetDlgItem(IDC_THIRD)));
    EXPECT_TRUE(static_cast<CSCheckBox*>(dlg.GetDlgItem(IDC_FLAG))->IsCheck()); // any non-zero number checks it
    EXPECT_EQ(L"label text", static_cast<CSStaticText*>(dlg.GetDlgItem(IDC_LABEL))->GetText());

    // The binding holds the variable's address, so a changed value needs only another
    // UpdateData(false), not a new binding.
    nFlag = 0;
    ASSERT_TRUE(dlg.UpdateData(false));
    EXPECT_FALSE(static_cast<CSCheckBox*>(dlg.GetDlgItem(IDC_FLAG))->IsCheck());

    // And back: the typed text into the text variable, the check box as 1 or 0.
    dlg.GetDlgItem(IDC_FIRST)->SetValue(L"typed");
    // This control still shows 4000000000, which is refused as typed input because it exceeds
    // 2147483647. Left there, it would stop the exchange before the check box is read. The third
    // control's -17 lies within -100 to 0 and passes.
    dlg.GetDlgItem(IDC_SECOND)->SetValue(L"123");
    static_cast<CSCheckBox*>(dlg.GetDlgItem(IDC_FLAG))->SetCheck(true);
    ASSERT_TRUE(dlg.UpdateData(true));
    // Checked first because the comparison below reads through the pointer.
    ASSERT_TRUE(szUnset.m_pStr);
    EXPECT_EQ(std::wstring(L"typed"), szUnset.m_pStr);
    EXPECT_EQ(1, nFlag);
    EXPECT_EQ(123u, nBig);
}

TEST(DialogDataExchange, TheRangeTextOfALanguageFileIsNeverUsedAsARawFormat)
{
    CDialogTestEnv env;
    STR_ITEM* pItem = nullptr;
    // The search ends at the first match, and the null test on the key must come before a
    // std::wstring is built from it.
    for (size_t n = 0; n < g_App.m_StringTab.GetCount() && !pItem; n++)
        if (g_App.m_StringTab.GetItem(n)->key.m_pStr && std::wstring(g_App.m_StringTab.GetItem(n)->key.m_pStr) ==
                                                            L"dlgUpdateRange")
            pItem = g_App.m_StringTab.GetItem(n);
    ASSERT_TRUE(pItem);
    // The shipped text comes back however the test ends.
    struct RESTORE
    {
        // The destructor also runs when a failed ASSERT leaves the test early. The text is kept as
        // a copy because the loop assigns over the item's own.
        STR_ITEM* p;
        std::wstring szText;
        ~RESTORE() { p->text = szText.c_str(); }
    } restore{pItem, pItem->text.m_pStr};
    struct CASE
    {
        const wchar_t* pszTable;
        const wchar_t* pszShown;
    };
    // The format gets three numbers: minimum, maximum and the typed value, here 1, 10 and 0. A
    // translation may use fewer or reorder them by position. One that asks for strings, a fourth
    // number or %n is dropped for the built-in English sentence.
    const CASE rgCases[] = {
        {L"Zahl von %d bis %d", L"Zahl von 1 bis 10"},
        {L"%3$d liegt nicht in %1$d..%2$d", L"0 liegt nicht in 1..10"},
        {L"von %s bis %s", L"Please enter a number from 1 to 10."},
        {L"%d %d %d %d", L"Please enter a number from 1 to 10."},
        {L"%n%n", L"Please enter a number from 1 to 10."},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(wxString(c.pszTable).ToStdString());
        pItem->text = c.pszTable;
        // One environment serves all rows here, so the messages of the previous row must be
        // cleared by hand.
        CDialogTestEnv::s_rgShown.clear();
        CValuesDialog dlg;
        ASSERT_TRUE(dlg.Create(L"IDD_T_VALUES", wxRect()));
        int32_t n = 5;
        dlg.AddUpdateDataPair(IDC_FIRST, &n, DATA_TYPE_RANGE, 10, 1);
        dlg.GetDlgItem(IDC_FIRST)->SetValue(L"0");
        EXPECT_FALSE(dlg.UpdateData(true));
        ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
        EXPECT_EQ(c.pszShown, CDialogTestEnv::s_rgShown[0].szText);
    }
}
