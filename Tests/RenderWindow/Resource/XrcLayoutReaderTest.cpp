// The dialog layout reader: the control list in the dialog sprite's order (children before their parent, siblings
// in file order, nothing from inside panels), ids, places, labels and the client size as written; and a table of
// damaged or hostile files that each fail with an empty layout.
#include "Lib/RenderWindow/Resource/XrcLayoutReader.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Common/TestEnv.h"

namespace
{
// Widens byte by byte without decoding, so the result is the same text only for ASCII names and
// paths.
std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

// Writes the text as a file of the temp folder and returns its path.
std::wstring WriteFile(const CTempDir& dir, const std::string& szName, const std::string& szText)
{
    // A name used before is overwritten, since opening an ofstream this way truncates the file.
    // That lets a loop reuse one name for case after case.
    const std::string szPath = dir.File(szName);
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the reader opens the returned path.
    std::ofstream(szPath, std::ios::binary) << szText;
    return Wide(szPath);
}

// A layout file around the body of one dialog called "IDD_T".
std::string Layout(const std::string& szDialogBody)
{
    // The body lands after the title and size, so its objects are direct children of the dialog.
    // The title "t" and the size 200,100 are the values the first test expects back.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.5.3.0\">\n"
           "<object class=\"wxDialog\" name=\"IDD_T\"><title>t</title><size>200,100</size>\n" +
           szDialogBody + "</object></resource>\n";
}

// An empty id leaves out the name attribute altogether, which the reader reports as id -1. szInner
// follows the place and can hold a label or nested controls; the damaged cases replace szPlace to
// break one coordinate at a time.
std::string Control(const std::string& szClass, const std::string& szId, const std::string& szInner = "",
                    const std::string& szPlace = "<pos>1,2</pos><size>3,4</size>")
{
    return "<object class=\"" + szClass + "\"" + (szId.empty() ? "" : " name=\"" + szId + "\"") + ">" + szPlace +
           szInner + "</object>\n";
}
} // namespace

TEST(XrcLayoutReader, ListsControlsChildrenFirstAndSkipsWhatPanelsHold)
{
    CTempDir dir;
    const std::string szBody =
        "<object class=\"wxStaticText\" name=\"10\"><pos>5,-6</pos><size>70,20</size><label>dlgOK &amp; more</label>"
        "</object>\n" +
        Control("wxRadioBox", "20", Control("wxRadioButton", "21") + Control("wxRadioButton", "22")) +
        Control("wxPanel", "30", Control("wxButton", "31")) + Control("wxButton", "wxID_OK") +
        Control("wxCheckBox", "") + Control("wxButton", "wxID_CANCEL");
    DIALOG_LAYOUT layout;
    ASSERT_TRUE(CXrcLayoutReader::Read(WriteFile(dir, "a.xrc", Layout(szBody)), L"IDD_T", &layout));

    EXPECT_EQ(L"IDD_T", layout.szName);
    EXPECT_EQ(L"t", layout.szTitle);
    EXPECT_EQ(wxSize(200, 100), layout.sizeClient);
    std::vector<int> rgIds;
    for (const LAYOUT_CONTROL& c : layout.rgControls)
        rgIds.push_back(c.nID);
    // Traced through the body: 10 comes first, radio box 20 follows its buttons 21 and 22, panel
    // 30 and its button 31 are dropped, wxID_OK becomes 5100, the check box without a name becomes
    // -1, and wxID_CANCEL becomes 5101.
    EXPECT_EQ((std::vector<int>{10, 21, 22, 20, 5100, -1, 5101}), rgIds) << "no panel, nothing from inside it";
    const LAYOUT_CONTROL& text = layout.rgControls[0];
    EXPECT_EQ(L"wxStaticText", text.szClass);
    EXPECT_EQ(wxRect(5, -6, 70, 20), text.rect);
    EXPECT_EQ(L"dlgOK & more", text.szLabel);
    // Index 1 is button 21, not the radio box, because children precede their parent. Control()
    // wrote no label for it, so the label must be empty and not missing or inherited.
    EXPECT_EQ(L"wxRadioButton", layout.rgControls[1].szClass);
    EXPECT_EQ(L"", layout.rgControls[1].szLabel);
}

TEST(XrcLayoutReader, FindsTheNamedDialogAmongSeveralAndCutsLongTexts)
{
    CTempDir dir;
    // The 300 characters must be no fewer than MAX_TEXT, or the size checks below could not hold.
    // Raising the limit above 300 means lengthening this text too.
    const std::string szLong(300, 'x');
    const std::string szText =
        "<?xml version=\"1.0\"?><resource>"
        "<object class=\"wxDialog\" name=\"IDD_A\"><size>10,10</size></object>"
        "<object class=\"wxDialog\" name=\"IDD_B\"><title>" + szLong + "</title><size>30,40</size>" +
        Control("wxButton", "7", "<label>" + szLong + "</label>") + "</object></resource>";
    DIALOG_LAYOUT layout;
    ASSERT_TRUE(CXrcLayoutReader::Read(WriteFile(dir, "b.xrc", szText), L"IDD_B", &layout));
    EXPECT_EQ(wxSize(30, 40), layout.sizeClient);
    EXPECT_EQ(CXrcLayoutReader::MAX_TEXT, layout.szTitle.size());
    ASSERT_EQ(1u, layout.rgControls.size());
    EXPECT_EQ(CXrcLayoutReader::MAX_TEXT, layout.rgControls[0].szLabel.size());
    // The same layout object is reused on purpose: it still holds the long title and button 7 of
    // IDD_B, and IDD_A has neither, so the read passes only if it clears the old content.
    ASSERT_TRUE(CXrcLayoutReader::Read(WriteFile(dir, "b.xrc", szText), L"IDD_A", &layout));
    EXPECT_TRUE(layout.rgControls.empty());
    EXPECT_TRUE(layout.szTitle.empty());
}

TEST(XrcLayoutReader, LayoutPathLiesInTheResourceFoldersRcFolder)
{
    // The folder string is joined as it stands, so m_szResFolder has to bring its own trailing
    // separator.
    EXPECT_EQ(g_App.m_szResFolder + L"rc/IDD_DLG_STR.xrc", CXrcLayoutReader::GetLayoutPath(L"IDD_DLG_STR"));
}

TEST(XrcLayoutReader, DamagedOrHostileFilesFailWithAnEmptyLayout)
{
    std::string szDeep;
    // Each pass wraps the text so far in one more radio box, giving MAX_DEPTH + 2 nested levels
    // below the dialog.
    for (int i = 0; i < CXrcLayoutReader::MAX_DEPTH + 2; i++)
        szDeep = Control("wxRadioBox", "1", szDeep);
    std::string szMany;
    // The <= makes MAX_CONTROLS + 1 siblings, exactly one more than the limit.
    for (size_t i = 0; i <= CXrcLayoutReader::MAX_CONTROLS; i++)
        szMany += Control("wxButton", "1");
    // The layout at the front is valid and XML allows a comment after the root element, so only
    // the size can make this file fail.
    const std::string szHuge = Layout(Control("wxButton", "1")) + "<!--" + std::string(CXrcLayoutReader::MAX_FILE_BYTES, 'x') + "-->";
    struct CASE
    {
        const char* pszWhy;
        std::string szText;
    };
    // Each row is meant to break one rule. The cut at 150 characters falls inside the dialog's
    // title tag; 4294967296 is 2^32, which would turn into 0 if cut to 32 bits; and the sizer
    // inside a panel shows that panel contents are still checked although they are never listed.
    const CASE rgCases[] = {
        {"empty file", ""},
        {"not XML", "IDD_T 200,100"},
        {"cut off", Layout(Control("wxButton", "1")).substr(0, 150)},
        {"root is not a resource", "<dialog><object class=\"wxDialog\" name=\"IDD_T\"><size>1,1</size></object></dialog>"},
        {"no dialog of that name", Layout("").replace(Layout("").find("IDD_T"), 5, "IDD_U")},
        {"the name on a panel", "<resource><object class=\"wxPanel\" name=\"IDD_T\"><size>9,9</size></object></resource>"},
        {"dialog without size", "<resource><object class=\"wxDialog\" name=\"IDD_T\"></object></resource>"},
        {"dialog of size 0", "<resource><object class=\"wxDialog\" name=\"IDD_T\"><size>0,10</size></object></resource>"},
        {"control without place", Layout(Control("wxButton", "1", "", "<size>3,4</size>"))},
        {"control without size", Layout(Control("wxButton", "1", "", "<pos>3,4</pos>"))},
        {"dialog units", Layout(Control("wxButton", "1", "", "<pos>1,2d</pos><size>3,4</size>"))},
        {"default size -1", Layout(Control("wxButton", "1", "", "<pos>1,2</pos><size>-1,4</size>"))},
        {"one number only", Layout(Control("wxButton", "1", "", "<pos>1</pos><size>3,4</size>"))},
        {"coordinate out of range", Layout(Control("wxButton", "1", "", "<pos>99999999999,2</pos><size>3,4</size>"))},
        {"size out of range", Layout(Control("wxButton", "1", "", "<pos>1,2</pos><size>3,16385</size>"))},
        {"symbolic id", Layout(Control("wxButton", "IDC_GO"))},
        {"id below -1", Layout(Control("wxButton", "-2"))},
        {"id too large", Layout(Control("wxButton", "4294967296"))},
        {"object without class", Layout("<object name=\"1\"><pos>1,2</pos><size>3,4</size></object>")},
        {"sizer", Layout("<object class=\"wxBoxSizer\">" + Control("wxButton", "1") + "</object>")},
        {"sizer inside a panel", Layout(Control("wxPanel", "2", "<object class=\"sizeritem\"/>"))},
        {"object reference", Layout("<object_ref ref=\"IDD_T\"/>")},
        {"too deep", Layout(szDeep)},
        {"too many controls", Layout(szMany)},
        {"file too large", szHuge},
    };
    CTempDir dir;
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        DIALOG_LAYOUT layout;
        // Old content is put in first so that the checks below prove Read empties the result on
        // failure; with a fresh layout, a Read that left it untouched would pass as well.
        layout.szTitle = L"stale";
        layout.rgControls.resize(2);
        EXPECT_FALSE(CXrcLayoutReader::Read(WriteFile(dir, "bad.xrc", c.szText), L"IDD_T", &layout));
        EXPECT_TRUE(layout.rgControls.empty());
        EXPECT_TRUE(layout.szTitle.empty());
        EXPECT_TRUE(layout.szName.empty());
    }
    DIALOG_LAYOUT layout;
    EXPECT_FALSE(CXrcLayoutReader::Read(Wide(dir.File("missing.xrc")), L"IDD_T", &layout)) << "missing file";
    EXPECT_FALSE(CXrcLayoutReader::Read(Wide(dir.Path()), L"IDD_T", &layout)) << "a folder";
    // The file is valid and does hold IDD_T, so in these last two calls only the empty name or the
    // null result can be the cause of the failure.
    EXPECT_FALSE(CXrcLayoutReader::Read(WriteFile(dir, "ok.xrc", Layout("")), L"", &layout)) << "no name";
    EXPECT_FALSE(CXrcLayoutReader::Read(WriteFile(dir, "ok.xrc", Layout("")), L"IDD_T", nullptr)) << "no result";
}
