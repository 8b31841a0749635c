// The edit box driven through the window's own input routing (the sprite harness, fixed 7 x 13 text cells, so
// character i stands at x = 5 + 8 i in the box): scripts of keys and characters against the text, caret, selection
// and messages 13 they leave, paste through the filter, the histories around SetText, a maximum length shrunk below
// the text, the scroll while typing past the right edge, text committed by an input method, the mouse, the context
// menu, the caret's blink and the drawing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Resource/FixedTextRasterizer.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"
#include "Tests/Support/TextClipboardStandIn.h"

namespace
{
constexpr unsigned EDIT_ID = 31;
// Where the box sits in its parent matters only to Create. Mouse points and canvas columns in
// these tests count from the box's own corner, so neither BOX_X nor BOX_Y is ever added to them.
constexpr int BOX_X = 40;
constexpr int BOX_Y = 30;
constexpr int BOX_W = 200;
constexpr int BOX_H = 24;
// One cell plus the empty column after it: with cells 7 wide, character i covers offsets 0 to 6
// from CharLeft(i) and offset 7 is the gap. The drawing and caret tests read that gap, since a
// character's own pixels would hide what lies behind them.
constexpr int PITCH = CFixedTextRasterizer::DEFAULT_CELL_WIDTH + 1;
// A point on the character row of the box.
constexpr int ROW_Y = 10;

// The text area's left edge plus the left of character i.
int CharLeft(int i)
{
    return CEditSprite::MARGIN_X + i * PITCH;
}

// A text backend that draws fixed cells but cannot render the characters it is given.
class CRefusingRasterizer : public CFixedTextRasterizer
{
public:
    // A text is refused as a whole as soon as it holds one of the characters in szRefused,
    // wherever that character stands.
    explicit CRefusingRasterizer(std::wstring szRefused) : m_szRefused(std::move(szRefused)) {}
    bool MeasureText(const TEXT_FONT& font, const std::wstring& szText, int& nWidth, int& nHeight) override
    {
        // The refusal is tested first, so for a refused text the base class is not called and
        // nWidth and nHeight stay as the caller left them.
        return !Refuses(szText) && CFixedTextRasterizer::MeasureText(font, szText, nWidth, nHeight);
    }
    bool DrawText(const TEXT_FONT& font, const std::wstring& szText, int nTop, CHalvicImage8* pMask) override
    {
        return !Refuses(szText) && CFixedTextRasterizer::DrawText(font, szText, nTop, pMask);
    }

private:
    bool Refuses(const std::wstring& szText) const { return szText.find_first_of(m_szRefused) != std::wstring::npos; }
    std::wstring m_szRefused;
};

// Each test gets a fresh, focused edit box under the fixture's parent. A test drives it with Run
// or with mouse calls on m_h, then reads three results: the model through the box's getters, the
// messages 13 through Changes, and the pixels through Canvas or ColumnLit.
class EditSprite : public ControlTest::CControlFixture
{
protected:
    void SetUp() override
    {
        ControlTest::CControlFixture::SetUp();
        // The parent writes the events it receives to m_log, which is how the Return test sees a
        // key the box handed on.
        m_parent.m_pLog = &m_log;
        ASSERT_TRUE(m_edit.Create(&m_parent, nullptr, EDIT_ID, wxRect(BOX_X, BOX_Y, BOX_W, BOX_H), 2, nullptr));
        Adopt(m_edit);
        m_h.Focus(&m_edit, true);
        // Whatever creating and focusing the box posted is delivered and then dropped, so the
        // message counts in a test start from zero.
        m_h.Pump();
        m_h.ClearMessages();
    }
    void TearDown() override
    {
        // The rasterizer belongs to the global application object, not to the fixture. A test that
        // installs the refusing one would otherwise leave it in place for the tests that run after
        // it.
        g_App.m_BasicRes.SetTextRasterizer(std::make_shared<CFixedTextRasterizer>());
        ControlTest::CControlFixture::TearDown();
    }

    // Keys between angle brackets (Home, End, Left, Right, Back, Del, Ret; S- holds Shift, C- holds Command with a
    // letter; lt and gt type the brackets themselves), every other character typed as one keystroke.
    void Run(const std::wstring& szScript)
    {
        for (size_t i = 0; i < szScript.size(); i++)
        {
            if (szScript[i] != L'<')
            {
                // One call for each character, so every character is a keystroke of its own and
                // the expected message counts can be added up from the script.
                m_h.Type(std::wstring(1, szScript[i]));
                continue;
            }
            const size_t nEnd = szScript.find(L'>', i);
            // A failed ASSERT returns from Run only; the calling test goes on with the script half
            // played, so its later expectations may fail as well.
            ASSERT_NE(std::wstring::npos, nEnd) << "unclosed key in the script";
            // For "<S-Left>" at i = 0 the bracket closes at 7, and substr(1, 6) gives "S-Left".
            // Setting i to the closing bracket lets the loop's increment continue right behind it.
            std::wstring szKey = szScript.substr(i + 1, nEnd - i - 1);
            i = nEnd;
            if (szKey == L"lt" || szKey == L"gt")
            {
                m_h.Type(szKey == L"lt" ? L"<" : L">");
                continue;
            }
            if (szKey.rfind(L"C-", 0) == 0)
            {
                // Scripts write the letter in lower case, but the key code is the capital: "<C-z>"
                // sends 'Z'. The branch comes before the Shift prefix and ends the step, so a
                // script cannot combine Shift with a Command letter.
                m_h.Key(std::towupper(szKey[2]), false, false, /*bCtrl=*/true);
                continue;
            }
            const bool bShift = szKey.rfind(L"S-", 0) == 0;
            if (bShift)
                szKey = szKey.substr(2);
            const struct
            {
                const wchar_t* pszName;
                int nCode;
            } rgKeys[] = {{L"Home", WXK_HOME}, {L"End", WXK_END},    {L"Left", WXK_LEFT}, {L"Right", WXK_RIGHT},
                          {L"Back", WXK_BACK}, {L"Del", WXK_DELETE}, {L"Ret", WXK_RETURN}};
            bool bFound = false;
            for (const auto& key : rgKeys)
                if (szKey == key.pszName)
                {
                    m_h.Key(key.nCode, bShift);
                    bFound = true;
                }
            ASSERT_TRUE(bFound) << "unknown key in the script";
        }
    }
    std::vector<SPRITE_MES> Changes() const { return m_h.Messages().To(&m_parent, MSG_EDIT_CHANGED); }
    // The edit box's own canvas after a frame at the harness's clock.
    const CHalvicImage8& Canvas()
    {
        // The step draws pending changes before the canvas is read. The result refers to the box's
        // live bitmap, not to a copy, so a later frame changes what an earlier reference shows.
        m_h.m_driver.Step();
        return m_edit.m_bmpCavas;
    }
    // Whether a column of the canvas shows the text colour on the caret's rows.
    bool ColumnLit(int x)
    {
        const CHalvicImage8& img = Canvas();
        // One pixel stands for the whole column. Characters are drawn in the same colour as the
        // caret, so a lit column proves a caret only where no character cell lies, such as behind
        // the last character or in a gap.
        const CPixel8 px = img.GetPixel(x, CEditSprite::MARGIN_Y + 6);
        const CPixel8 ink = g_App.m_Skin.m_rgSkinColor[0];
        return px.r == ink.r && px.g == ink.g && px.b == ink.b;
    }

    std::vector<std::string> m_log;
    CTextClipboardStandIn m_clipboard;
    CEditSprite m_edit;
};

// What a script starts from and what it must leave.
struct SETUP
{
    int nLimit;
    const wchar_t* pszList;
    // A limit of 0 or more goes to SetMaxLen as it is; a negative one becomes DEFAULT_MAX_LEN - 1.
    int nMaxLen; // -1: the default
    // Null stands for an empty clipboard, so no text copied by an earlier script is left for the
    // next one to paste.
    const wchar_t* pszClipboard;
};
const SETUP PLAIN{EDIT_LIMIT_NONE, nullptr, -1, nullptr};
const SETUP FILE_NAME{EDIT_LIMIT_FILE_NAME, nullptr, -1, nullptr};
const SETUP DIGITS{EDIT_LIMIT_LISTED, L"0123456789", -1, nullptr};
const SETUP ASCII{EDIT_LIMIT_ASCII, nullptr, -1, nullptr};

struct SCRIPT_CASE
{
    const char* pszName;
    SETUP setup;
    std::wstring szScript;
    std::wstring szText;
    int nCaret;
    // Both are -1 without a selection. Otherwise the end is one past the last selected character:
    // 3 and 5 select characters 3 and 4.
    int nSelStart, nSelEnd;
    // Counts every message from the first key of the script on, including those of the keys that
    // only build up the text. "abc<Back>" gives 3 + 1 = 4.
    size_t nChanges; // messages 13 posted
};

// The counts follow a few rules. A typed character, an effective deletion, a cut, a paste and an
// undo or redo step each post one message, whatever number of characters they touch; moving,
// selecting and copying post none. A character stopped by the filter is silent, while one stopped
// by the maximum length still posts. Undoing a cut takes one step for each character: 4 typed + 1
// cut + 4 undone = 9, and the caret ends at 1, not behind the restored text. Typing fills a limit
// of 10 completely, but a paste under a limit of 5 stops at 4.
const SCRIPT_CASE SCRIPTS[] = {
    {"typing", PLAIN, L"abc", L"abc", 3, -1, -1, 3},
    {"non-Latin characters type like any other", PLAIN, L"жё中", L"жё中", 3, -1, -1, 3},
    {"Backspace at the end", PLAIN, L"abc<Back>", L"ab", 2, -1, -1, 4},
    {"Backspace at the start changes nothing, tells nothing", PLAIN, L"abc<Home><Back>", L"abc", 0, -1, -1, 3},
    {"Backspace inside", PLAIN, L"abc<Left><Back>", L"ac", 1, -1, -1, 4},
    {"Delete at the end changes nothing, tells nothing", PLAIN, L"abc<Del>", L"abc", 3, -1, -1, 3},
    {"Delete at the start", PLAIN, L"abc<Home><Del>", L"bc", 0, -1, -1, 4},
    {"Shift+Left twice from 5 selects 3 and 4", PLAIN, L"abcdefg<Left><Left><S-Left><S-Left>", L"abcdefg", 3, 3, 5, 7},
    {"Left then drops the selection", PLAIN, L"abcdefg<Left><Left><S-Left><S-Left><Left>", L"abcdefg", 2, -1, -1, 7},
    {"Shift+Right", PLAIN, L"abcd<Home><S-Right><S-Right>", L"abcd", 2, 0, 2, 4},
    {"Shift+Home", PLAIN, L"abcd<Left><S-Home>", L"abcd", 0, 0, 3, 4},
    {"Shift+End", PLAIN, L"abcd<Home><Right><S-End>", L"abcd", 4, 1, 4, 4},
    {"Home and End move without selecting", PLAIN, L"abcd<Home><End>", L"abcd", 4, -1, -1, 4},
    {"Command+A selects all, the caret stays", PLAIN, L"abcd<Left><C-a>", L"abcd", 3, 0, 4, 4},
    {"typing replaces the selection", PLAIN, L"abcd<C-a>x", L"x", 1, -1, -1, 5},
    {"Backspace removes the selection", PLAIN, L"abcd<Left><S-Left><S-Left><Back>", L"ad", 1, -1, -1, 5},
    {"Delete removes the selection", PLAIN, L"abcd<Home><S-Right><Del>", L"bcd", 0, -1, -1, 5},
    {"Command+C then Command+V at the end", PLAIN, L"abcd<S-Left><S-Left><C-c><End><C-v>", L"abcdcd", 6, -1, -1, 5},
    {"Command+X cuts", PLAIN, L"abcd<S-Left><S-Left><C-x>", L"ab", 2, -1, -1, 5},
    {"cut text pasted at the start", PLAIN, L"abcd<S-Left><S-Left><C-x><Home><C-v>", L"cdab", 2, -1, -1, 6},
    {"Command+X without a selection still tells", PLAIN, L"ab<C-x>", L"ab", 2, -1, -1, 3},
    {"paste replaces the selection", {EDIT_LIMIT_NONE, nullptr, -1, L"XY"}, L"abcd<C-a><C-v>", L"XY", 2, -1, -1, 5},
    {"paste drops line breaks and tabs", {EDIT_LIMIT_NONE, nullptr, -1, L"a\r\nb\tc"}, L"<C-v>", L"abc", 3, -1, -1, 1},
    {"filter 1 refuses a slash, telling nothing", FILE_NAME, L"a/b", L"ab", 2, -1, -1, 2},
    {"filter 1 refuses all ten", FILE_NAME, L"\\/*|?:\"'<lt><gt>x", L"x", 1, -1, -1, 1},
    {"filter 1 holds for paste", {EDIT_LIMIT_FILE_NAME, nullptr, -1, L"../a:b"}, L"<C-v>", L"..ab", 4, -1, -1, 1},
    {"filter 2 with the digits refuses letters", DIGITS, L"1a2b3", L"123", 3, -1, -1, 3},
    {"filter 2 holds for paste", {EDIT_LIMIT_LISTED, L"0123456789", -1, L"4x5"}, L"<C-v>", L"45", 2, -1, -1, 1},
    {"filter 2 without a list is off", {EDIT_LIMIT_LISTED, nullptr, -1, nullptr}, L"ab", L"ab", 2, -1, -1, 2},
    {"filter 3 refuses é", ASCII, L"aéb", L"ab", 2, -1, -1, 2},
    {"filter 3 holds for paste", {EDIT_LIMIT_ASCII, nullptr, -1, L"aé中b"}, L"<C-v>", L"ab", 2, -1, -1, 1},
    {"no filter takes é", PLAIN, L"aéb", L"aéb", 3, -1, -1, 3},
    {"the eleventh of ten is kept out but told", {EDIT_LIMIT_NONE, nullptr, 10, nullptr}, L"abcdefghijk", L"abcdefghij",
     10, -1, -1, 11},
    {"paste stops one short of the limit", {EDIT_LIMIT_NONE, nullptr, 5, L"123456"}, L"<C-v>", L"1234", 4, -1, -1, 1},
    {"three letters undone", PLAIN, L"abc<C-z><C-z><C-z>", L"", 0, -1, -1, 6},
    {"then redo brings back the first", PLAIN, L"abc<C-z><C-z><C-z><C-y>", L"a", 1, -1, -1, 7},
    {"undo brings back what Backspace took", PLAIN, L"abc<Back><C-z>", L"abc", 3, -1, -1, 5},
    {"undo of a cut, one character a step", PLAIN, L"abcd<C-a><C-x><C-z><C-z><C-z><C-z>", L"abcd", 1, -1, -1, 9},
    {"undo and redo with nothing to do tell nothing", PLAIN, L"<C-z><C-y>", L"", 0, -1, -1, 0},
    {"typing empties the redo history", PLAIN, L"ab<C-z>x<C-y>", L"ax", 2, -1, -1, 4},
    {"other Command letters do nothing", PLAIN, L"ab<C-b><C-q>", L"ab", 2, -1, -1, 2},
    {"Return types nothing", PLAIN, L"ab<Ret>", L"ab", 2, -1, -1, 2},
};
} // namespace

TEST_F(EditSprite, KeyScriptsLeaveTheirTextCaretSelectionAndMessages)
{
    for (const SCRIPT_CASE& c : SCRIPTS)
    {
        SCOPED_TRACE(c.pszName);
        // All scripts share one box. SetText also empties the undo and redo histories, so "<C-z>"
        // in one script cannot bring back text from the one before.
        ASSERT_TRUE(m_edit.SetText(L"", false));
        m_edit.SetMaxLen(c.setup.nMaxLen >= 0 ? static_cast<uint32_t>(c.setup.nMaxLen) : CEditText::DEFAULT_MAX_LEN - 1);
        m_edit.SetCharLimit(c.setup.nLimit, c.setup.pszList);
        m_clipboard.m_szText = c.setup.pszClipboard ? c.setup.pszClipboard : L"";
        // Cleared after the set-up and before the script, so that only the script's own messages
        // are counted.
        m_h.ClearMessages();
        Run(c.szScript);
        EXPECT_EQ(c.szText, m_edit.GetString());
        EXPECT_EQ(c.nCaret, m_edit.GetCaret());
        EXPECT_EQ(c.nSelStart, m_edit.GetSelStart());
        EXPECT_EQ(c.nSelEnd, m_edit.GetSelEnd());
        const std::vector<SPRITE_MES> rgChanges = Changes();
        EXPECT_EQ(c.nChanges, rgChanges.size());
        for (size_t i = 0; i < rgChanges.size(); i++)
        {
            EXPECT_EQ(&m_edit, rgChanges[i].pFrom);
            EXPECT_EQ(0, rgChanges[i].lParam);
        }
        // Scripts that expect no message leave the list empty, and back() on an empty vector is
        // undefined.
        if (!rgChanges.empty())
        {
            EXPECT_EQ(c.szText.size(), rgChanges.back().wParam) << "the last message carries the final count";
        }
        m_edit.SetCharLimit(EDIT_LIMIT_NONE, nullptr);
    }
}

TEST_F(EditSprite, ReturnGoesToTheParentAndTheProgramsSettersTellNothing)
{
    m_log.clear();
    Run(L"<Ret>");
    // 13 is the key code of Return. The log must hold this one entry and no other.
    EXPECT_EQ(std::vector<std::string>{"parent:keydown13"}, m_log);
    m_edit.Enable(false);
    Run(L"x<Back><Ret>");
    EXPECT_EQ(L"", m_edit.GetString()) << "a disabled box takes no edits";
    // The count includes the Return from before the box was disabled. Only one entry was added for
    // three keys, so neither the x nor Backspace reached the parent as a key press.
    EXPECT_EQ(2u, m_log.size()) << "but still hands Return on";
    m_edit.Enable(true);

    // With true as the second argument the whole new text is selected, 0 to 3, while the caret
    // stays at the start.
    ASSERT_TRUE(m_edit.SetText(L"set", true));
    EXPECT_EQ(0, m_edit.GetCaret());
    EXPECT_EQ(0, m_edit.GetSelStart());
    EXPECT_EQ(3, m_edit.GetSelEnd());
    m_edit.SetValue(L"value");
    wchar_t szBuffer[16];
    m_edit.GetValueString(szBuffer, 16, 0);
    EXPECT_STREQ(L"value", szBuffer);
    // Five places include the terminating null, and "value" would need six. Two characters, two
    // dots and the null fill the field exactly.
    m_edit.GetValueString(szBuffer, 5, 0);
    EXPECT_STREQ(L"va..", szBuffer) << "a field too small gets the cut mark";
    m_edit.SetValue(nullptr);
    EXPECT_EQ(L"", m_edit.GetString());
    // Pumped first, so that a message still waiting would be delivered and seen. The check covers
    // the whole test, including the keys sent to the disabled box.
    m_h.Pump();
    EXPECT_TRUE(Changes().empty());
}

TEST_F(EditSprite, SetTextEmptiesBothHistories)
{
    Run(L"abc<C-z>");
    ASSERT_EQ(L"ab", m_edit.GetString());
    // Both histories must hold something first, or finding them empty after SetText would prove
    // nothing: two typed characters can still be undone and one redone.
    ASSERT_FALSE(m_edit.GetModel().GetUndoSteps().empty());
    ASSERT_FALSE(m_edit.GetModel().GetRedoSteps().empty());
    ASSERT_TRUE(m_edit.SetText(L"xyz", false));
    EXPECT_TRUE(m_edit.GetModel().GetUndoSteps().empty());
    EXPECT_TRUE(m_edit.GetModel().GetRedoSteps().empty());
    m_h.ClearMessages();
    Run(L"<C-z><C-y>");
    EXPECT_EQ(L"xyz", m_edit.GetString()) << "no step of the old text reaches the new one";
    EXPECT_TRUE(Changes().empty());
}

TEST_F(EditSprite, AMaximumLengthShrunkBelowTheTextKeepsItWhole)
{
    const std::wstring szLong(300, L'q');
    ASSERT_TRUE(m_edit.SetText(szLong.c_str(), false));
    m_edit.SetMaxLen(10);
    EXPECT_EQ(szLong, m_edit.GetString());
    // Filled with a character other than null, so the end of the string read back has to come from
    // GetValueString and not from zeroed memory.
    std::vector<wchar_t> buffer(4096, L'#');
    m_edit.GetValueString(buffer.data(), static_cast<int>(buffer.size()), 0);
    EXPECT_EQ(szLong, std::wstring(buffer.data()));
    Run(L"x");
    EXPECT_EQ(szLong, m_edit.GetString()) << "typing adds nothing to a text past the limit";
    // The earlier SetText and SetMaxLen posted nothing, so this single message belongs to the x.
    // It is sent although the text did not grow, and carries the unchanged count of 300.
    ASSERT_EQ(1u, Changes().size());
    EXPECT_EQ(300u, Changes().back().wParam);
    Run(L"<Back>");
    EXPECT_EQ(299u, m_edit.GetString().size());
    ASSERT_TRUE(m_edit.SetText(szLong.c_str(), false));
    // Seven characters and two dots make 9, one less than the limit of 10.
    EXPECT_EQ(L"qqqqqqq..", m_edit.GetString()) << "a new text is cut to the new limit";
}

TEST_F(EditSprite, TypingPastTheRightEdgeKeepsTheCaretTenPixelsInside)
{
    const wxRect rcText = m_edit.GetTextArea();
    ASSERT_EQ(BOX_W - 2 * CEditSprite::MARGIN_X, rcText.width);
    for (int i = 0; i < 60; i++)
    {
        Run(L"m");
        // The caret's place in the text minus the scroll is its place in the visible area. Once
        // the text has scrolled it must stay from 180 up to, but not including, 190.
        const int nVisible = m_edit.GetModel().GetCaretTextX() - m_edit.GetScrollX();
        ASSERT_LT(nVisible, rcText.width) << "after " << i + 1 << " characters";
        if (m_edit.GetScrollX() > 0)
        {
            ASSERT_GE(nVisible, rcText.width - CEditText::CARET_RIGHT_ROOM) << "after " << i + 1 << " characters";
        }
    }
    // The 24th character first passed the 190-pixel area, then every second one: the 60th scrolled last.
    EXPECT_EQ(60 * PITCH - rcText.width + CEditText::CARET_RIGHT_ROOM, m_edit.GetScrollX());
    // On the canvas: the caret's column is lit 10 pixels inside the text area's right edge.
    const int nCaretX = rcText.x + 60 * PITCH - m_edit.GetScrollX();
    EXPECT_EQ(rcText.x + rcText.width - CEditText::CARET_RIGHT_ROOM, nCaretX);
    EXPECT_TRUE(ColumnLit(nCaretX));
    Run(L"<Home>");
    EXPECT_EQ(0, m_edit.GetScrollX());
}

TEST_F(EditSprite, TextFromAnInputMethodArrivesAsTyped)
{
    m_h.CommitText(L"Привет, 世界");
    EXPECT_EQ(L"Привет, 世界", m_edit.GetString());
    EXPECT_EQ(10, m_edit.GetCaret());
    // Ten characters, the comma and the space included, give ten messages, although the text was
    // committed in one piece.
    EXPECT_EQ(10u, Changes().size());
    m_edit.SetCharLimit(EDIT_LIMIT_ASCII, nullptr);
    m_h.CommitText(L"ü!");
    EXPECT_EQ(L"Привет, 世界!", m_edit.GetString()) << "committed text passes the same filter";
    // The first step takes back the "!", the second the last character of the first commit. The
    // refused ü left no step behind, and the filter now set does not hinder undo.
    Run(L"<C-z><C-z>");
    EXPECT_EQ(L"Привет, 世", m_edit.GetString()) << "and is undone character by character";
}

TEST_F(EditSprite, ACharacterThatCannotBeRenderedIsNotInsertedAndEmptiesSetText)
{
    // Replaced only now, after the box was created with the fixed cells; TearDown puts a working
    // rasterizer back.
    g_App.m_BasicRes.SetTextRasterizer(std::make_shared<CRefusingRasterizer>(L"#"));
    Run(L"a#b");
    EXPECT_EQ(L"ab", m_edit.GetString());
    EXPECT_EQ(3u, Changes().size()) << "the refused rendering is still a typed character";
    // The refusal costs the old text too: "ab" is gone afterwards, and the false result is how the
    // caller learns of it.
    EXPECT_FALSE(m_edit.SetText(L"x#y", false));
    EXPECT_EQ(L"", m_edit.GetString());
}

TEST_F(EditSprite, TheMouseSetsTheCaretAndSelects)
{
    ASSERT_TRUE(m_edit.SetText(L"abcdefgh", false));
    // Left half of the third character: before it; right half: after it.
    m_h.Click(m_edit, wxPoint(CharLeft(2) + 1, ROW_Y));
    // Character 2 covers 21 to 27. The click at 22 falls in its left half and gives position 2;
    // the next one, at 26, falls in the right half and gives 3.
    EXPECT_EQ(2, m_edit.GetCaret());
    m_h.Click(m_edit, wxPoint(CharLeft(2) + 5, ROW_Y));
    EXPECT_EQ(3, m_edit.GetCaret());
    EXPECT_EQ(&m_edit, m_h.GetFocus());

    // A drag from the left half of character 1 to the right half of character 4 selects 1..4.
    m_h.LeftDown(m_edit, wxPoint(CharLeft(1) + 1, ROW_Y));
    DragMove(m_edit, wxPoint(CharLeft(4) + 5, ROW_Y));
    m_h.LeftUp(m_edit, wxPoint(CharLeft(4) + 5, ROW_Y));
    EXPECT_EQ(1, m_edit.GetSelStart());
    EXPECT_EQ(5, m_edit.GetSelEnd());
    EXPECT_EQ(5, m_edit.GetCaret());

    // A new press starts afresh: a drag elsewhere selects only what it passes.
    m_h.LeftDown(m_edit, wxPoint(CharLeft(6) + 1, ROW_Y));
    DragMove(m_edit, wxPoint(CharLeft(7) + 5, ROW_Y));
    m_h.LeftUp(m_edit, wxPoint(CharLeft(7) + 5, ROW_Y));
    // The selection 1 to 5 from the drag before is dropped by the press, not extended to 8.
    EXPECT_EQ(6, m_edit.GetSelStart());
    EXPECT_EQ(8, m_edit.GetSelEnd());

    // A drag past the left edge reaches the start.
    m_h.LeftDown(m_edit, wxPoint(CharLeft(3) + 1, ROW_Y));
    DragMove(m_edit, wxPoint(-30, ROW_Y));
    m_h.LeftUp(m_edit, wxPoint(-30, ROW_Y));
    // The drag ran leftwards from 3 to 0, yet the start is still the smaller number: the ends are
    // reported in text order, not in the order of the drag.
    EXPECT_EQ(0, m_edit.GetSelStart());
    EXPECT_EQ(3, m_edit.GetSelEnd());

    // A click released where it was pressed drops the selection.
    m_h.Click(m_edit, wxPoint(CharLeft(5) + 1, ROW_Y));
    EXPECT_EQ(-1, m_edit.GetSelStart());

    m_h.DoubleClick(m_edit, wxPoint(CharLeft(2) + 1, ROW_Y));
    EXPECT_EQ(0, m_edit.GetSelStart());
    EXPECT_EQ(8, m_edit.GetSelEnd());
    m_h.Pump();
    EXPECT_TRUE(Changes().empty()) << "the mouse changes no text";

    m_h.MouseMove(m_edit, wxPoint(CharLeft(2), ROW_Y));
    EXPECT_EQ(wxCURSOR_IBEAM, m_h.GetStandardCursor());
    // x = 2 is inside the box but left of the text area, which begins at 5.
    m_h.MouseMove(m_edit, wxPoint(2, ROW_Y));
    EXPECT_EQ(wxCURSOR_ARROW, m_h.GetStandardCursor()) << "outside the text area";
}

TEST_F(EditSprite, TheContextMenuOffersTheCommandsTheBoxCanDo)
{
    ASSERT_TRUE(m_edit.SetText(L"abcd", false));
    m_h.RightDown(m_edit, wxPoint(CharLeft(1), ROW_Y));
    CSMenu& menu = m_edit.GetMenu();
    ASSERT_EQ(&menu, m_h.GetTopPopup());
    // Seven commands and two separators. The separators are checked further down at indexes 3 and
    // 6, so a new entry before either of them shifts those expectations.
    ASSERT_EQ(9u, menu.GetItemCount());
    const struct
    {
        uint32_t nID;
        const char* pszLabelKey;
        bool bEnabled;
    } rgItems[] = {
        {CEditSprite::CMD_COPY, "Copy", false},      {CEditSprite::CMD_CUT, "Cut", true},
        {CEditSprite::CMD_PASTE, "Paste", true},     {CEditSprite::CMD_UNDO, "Undo", false},
        {CEditSprite::CMD_REDO, "Redo", false},      {CEditSprite::CMD_SELECT_ALL, "SelectAll", true},
        {CEditSprite::CMD_RESET, "EditReset", true},
    };
    for (const auto& item : rgItems)
    {
        SCOPED_TRACE(item.pszLabelKey);
        const int i = menu.FindItem(nullptr, item.nID);
        ASSERT_GE(i, 0);
        EXPECT_EQ(std::wstring(Str(item.pszLabelKey)), menu.GetItem(i).szLabel);
        // Copy is off because nothing is selected, but Cut is on all the same. Undo and Redo are
        // off because SetText emptied both histories.
        EXPECT_EQ(item.bEnabled, menu.GetItem(i).bEnable);
    }
    EXPECT_NE(nullptr, menu.GetItem(menu.FindItem(nullptr, CEditSprite::CMD_CUT)).imgIcon.m_pBits)
        << "the edit commands' pictures are shipped";
    EXPECT_EQ(CSMenu::GetTempEndString("Command", L'V'), menu.GetItem(menu.FindItem(L"P", 0)).szEndText);
    EXPECT_TRUE(menu.GetItem(3).IsSeparator());
    EXPECT_TRUE(menu.GetItem(6).IsSeparator());

    // Escape closes the menu; with the focus back, Command+A selects.
    m_h.Key(WXK_ESCAPE);
    m_h.m_driver.Run(12);
    ASSERT_EQ(nullptr, m_h.GetTopPopup());
    m_h.Focus(&m_edit, true);
    Run(L"<C-a>");
    m_h.RightDown(m_edit, wxPoint(CharLeft(1), ROW_Y));
    ASSERT_EQ(&menu, m_h.GetTopPopup());
    EXPECT_TRUE(menu.GetItem(menu.FindItem(nullptr, CEditSprite::CMD_COPY)).bEnable) << "a selection to copy";
    // Choosing Cut with its mnemonic: the clipboard gets the text, the box tells and gets the focus back.
    m_h.ClearMessages();
    m_h.Key('T');
    m_h.m_driver.Run(12);
    m_h.Pump();
    EXPECT_EQ(L"abcd", m_clipboard.m_szText);
    EXPECT_EQ(L"", m_edit.GetString());
    ASSERT_EQ(1u, Changes().size());
    EXPECT_EQ(&m_edit, m_h.GetFocus());

    // Reset empties the text as steps that undo takes back, and tells 0.
    ASSERT_TRUE(m_edit.SetText(L"xyz", false));
    m_h.ClearMessages();
    // The command is posted straight to the box, without opening the menu, to test what the box
    // does with it.
    m_edit.PostMessage(MSG_MENU_COMMAND, CEditSprite::CMD_RESET, 0, nullptr);
    m_h.Pump();
    EXPECT_EQ(L"", m_edit.GetString());
    ASSERT_EQ(1u, Changes().size());
    EXPECT_EQ(0u, Changes()[0].wParam);
    Run(L"<C-z><C-z><C-z>");
    EXPECT_EQ(L"xyz", m_edit.GetString());

    // A disabled box (the window sends it no pointer events; a parent may pass one on) offers only Select all.
    m_edit.Enable(false);
    // The handler is called directly because the harness, like the window, would not route the
    // click to a disabled box.
    wxMouseEvent evt(wxEVT_RIGHT_DOWN);
    m_edit.OnRButtonDown(wxPoint(CharLeft(1), ROW_Y), evt);
    ASSERT_EQ(&menu, m_h.GetTopPopup());
    for (const auto& item : rgItems)
        EXPECT_EQ(item.nID == CEditSprite::CMD_SELECT_ALL, menu.GetItem(menu.FindItem(nullptr, item.nID)).bEnable)
            << item.pszLabelKey;
    m_h.Key(WXK_ESCAPE);
    m_h.m_driver.Run(12);
}

TEST_F(EditSprite, TheCaretBlinksOnlyInAFocusedBoxAndStandsStillWhileTyping)
{
    Run(L"ab");
    const int nCaretX = CharLeft(2);
    EXPECT_TRUE(ColumnLit(nCaretX)) << "shown at once after a keystroke";
    // Phases of 350 ms from the last keystroke: shown, hidden, shown.
    m_h.m_driver.Advance(CEditSprite::BLINK_MS);
    EXPECT_FALSE(ColumnLit(nCaretX));
    m_h.m_driver.Advance(CEditSprite::BLINK_MS);
    EXPECT_TRUE(ColumnLit(nCaretX));
    Run(L"c");
    EXPECT_TRUE(ColumnLit(CharLeft(3)));
    // The old caret column now lies under the c, whose cell has the same colour as a caret, so the
    // gap column just before it is read instead.
    EXPECT_FALSE(ColumnLit(CharLeft(2) - 1)) << "the gap before the new character is clear";

    m_h.Focus(nullptr, false);
    m_h.Pump();
    EXPECT_FALSE(ColumnLit(CharLeft(3))) << "no caret without the focus";
    // Two full phases bring the blink back to where a focused box would show its caret, so a dark
    // column here is due to the missing focus and not to the rhythm.
    m_h.m_driver.Advance(2 * CEditSprite::BLINK_MS);
    EXPECT_FALSE(ColumnLit(CharLeft(3)));
    m_h.Focus(&m_edit, true);
    m_h.Pump();
    EXPECT_TRUE(ColumnLit(CharLeft(3)));
    m_edit.Enable(false);
    m_edit.SetRedrawFlag();
    EXPECT_FALSE(ColumnLit(CharLeft(3))) << "a disabled box shows no caret";
}

TEST_F(EditSprite, DrawsTheTextTheSelectionAndTheDisabledColour)
{
    // Selects characters 2 and 3 and leaves the caret at 2, that is at x = 21. The gaps read below
    // lie at other columns, so the caret cannot be mistaken for a highlight.
    Run(L"abcd<S-Left><S-Left>");
    const CHalvicImage8& img = Canvas();
    const CPixel8 ink = g_App.m_Skin.m_rgSkinColor[0];
    const CPixel8 hi = g_App.m_Skin.m_clrHighlight;
    auto same = [](CPixel8 a, CPixel8 b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    const int y = CEditSprite::MARGIN_Y + 6;
    EXPECT_TRUE(same(ink, img.GetPixel(CharLeft(0) + 3, y))) << "a character cell in the text colour";
    EXPECT_FALSE(same(hi, img.GetPixel(CharLeft(1) + 7, y))) << "the gap after an unselected character";
    EXPECT_TRUE(same(hi, img.GetPixel(CharLeft(2) + 7, y))) << "the gap after a selected character is highlighted";
    EXPECT_TRUE(same(hi, img.GetPixel(CharLeft(3) + 7, y)));
    EXPECT_FALSE(same(hi, img.GetPixel(CharLeft(4) + 1, y))) << "nothing past the selection";
    // The highlight stays within the text area and stops short of its last row.
    const wxRect rcText = m_edit.GetTextArea();
    EXPECT_FALSE(same(hi, img.GetPixel(CharLeft(2) + 7, rcText.y + rcText.height - 1)));
    EXPECT_FALSE(same(hi, img.GetPixel(CharLeft(2) + 7, rcText.y - 1)));

    m_edit.Enable(false);
    m_edit.SetRedrawFlag();
    // dim and img refer to the same bitmap, so everything about the enabled look has to be read
    // through img before this call draws again.
    const CHalvicImage8& dim = Canvas();
    EXPECT_TRUE(same(g_App.m_Skin.m_rgSkinColor[2], dim.GetPixel(CharLeft(0) + 3, y)));
    EXPECT_EQ(CEditSprite::IDLE_ALPHA, m_edit.m_nAlpha.load()) << "idle until the pointer comes";
}

TEST(EditSpriteMenu, WritesTheOpenContextMenuForReview)
{
    // The real text backend: a person reads the labels and shortcut texts.
    CSpriteHarness h(420, 260, SpriteText::Real);
    ASSERT_TRUE(h.IsReady());
    // A page under the box, as the window always has one.
    TestSprites::CSolidSprite page(g_App.m_Skin.m_rgSkinColor[3]);
    ASSERT_TRUE(page.Create(nullptr, &h, 9, wxRect(4, 34, 412, 222), 1));
    h.AddTopSprite(&page);
    TestSprites::CLogSprite parent("parent", nullptr);
    ASSERT_TRUE(parent.Create(nullptr, &h, 1, wxRect(4, 34, 412, 222), 10));
    h.AddTopSprite(&parent);
    CEditSprite edit;
    ASSERT_TRUE(edit.Create(&parent, nullptr, EDIT_ID, wxRect(20, 20, 240, 24), 2, L"Holiday 2026.jpg"));
    parent.AppendChild(&edit);
    CTextClipboardStandIn clipboard(L"pasted");
    h.Focus(&edit, true);
    h.Key(WXK_LEFT, /*bShift=*/true);
    h.Key(WXK_LEFT, /*bShift=*/true);
    h.Key(WXK_BACK);
    h.RightDown(edit, wxPoint(60, 12));
    ASSERT_EQ(&edit.GetMenu(), h.GetTopPopup());
    h.m_driver.Run(12);
    const std::unique_ptr<CHalvicImage8> pFrame = h.RenderFrame();
    ASSERT_TRUE(pFrame);
    // The test only demands that a picture was written; nothing here compares the labels, which
    // are left to the person who looks at it.
    EXPECT_FALSE(CSpriteHarness::WritePng(*pFrame, "edit-box-menu").empty());
    h.Key(WXK_ESCAPE);
    h.m_driver.Run(12);
    // edit is declared after parent and so is destroyed first. Taking it out here keeps parent
    // from holding a pointer to a sprite that no longer exists.
    parent.RemoveChild(&edit);
}
