// The text tool on the real editor page, view and palette, with the fixed-width text stand-in counting what it draws:
// new and picked-up layers (never the bottom one), typing, paste and their limits, the caret keys, which changes
// render the glyphs again, confirming by the box and by a double click, the question on leaving and what each answer
// leaves, the settings written back and read clamped, a layer taken away by undo or the layers panel, and undo and
// redo of both kinds of step byte for byte.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/TextLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Resource/FixedTextRasterizer.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Tools/Text/TextTool.h"
#include "Src/Trevix/Tools/Text/TextToolHelpThread.h"
#include "Tests/Common/TestStreamFile.h"
#include "Tests/Common/ToolTestBench.h"
#include "Tests/Support/TextClipboardStandIn.h"
#include "Tests/Trevix/TestSettingsStore.h"

namespace
{
constexpr int W = 300;
constexpr int H = 200;
constexpr int ANSWER_YES = 5103;
constexpr int ANSWER_NO = 5104;
constexpr int CELL_W = 7;

// The fixed-width stand-in, counting the glyphs it draws (texts of one character; the panel's texts are longer).
class CCountingRasterizer : public CFixedTextRasterizer
{
public:
    // Glyphs that come from the text cache never get here, so a test that counts drawing has to
    // clear the cache first.
    bool DrawText(const TEXT_FONT& font, const std::wstring& szText, int nTop, CHalvicImage8* pMask) override
    {
        if (szText.size() == 1)
            ++m_nDrawn;
        return CFixedTextRasterizer::DrawText(font, szText, nTop, pMask);
    }
    int m_nDrawn = 0;
};

// The whole document as it would be saved, masks included. The undo tests compare these bytes, so
// a difference in any saved part shows up.
std::vector<uint8_t> StreamOf(COVDoc& doc)
{
    CTestStreamFile file;
    EXPECT_TRUE(doc.Serialize(file.Get(), /*bLoad=*/false, /*bWithMasks=*/true));
    return file.Bytes();
}

std::vector<uint8_t> Bytes(const CHalvicImage16& img)
{
    const auto* p = reinterpret_cast<const uint8_t*>(img.m_pBits);
    return std::vector<uint8_t>(p, p + img.m_nbyteSize);
}

// Goes through the stored form instead of the struct's memory, so padding bytes cannot make equal
// settings look different.
std::vector<uint8_t> SettingsBytes(const TEXT_SET& set)
{
    std::vector<uint8_t> rg(TEXT_SET_SIZE);
    set.Store(rg.data());
    return rg;
}

// The settings every test starts from: no smoothing, so a glyph is the stand-in's 7 x 15 cell.
TEXT_SET StartSettings()
{
    // Fields not named here, smoothing among them, keep the defaults of TEXT_SET.
    TEXT_SET set;
    std::wcscpy(set.szFont, L"DejaVu Sans");
    set.nSize = 20;
    set.nLinespace = 20;
    set.color = CPixel16(100, 200, 300, 65535);
    return set;
}
} // namespace

// Every test starts with the tool selected, no text layer open, and one history step holding the
// opened document. Input goes through the view as mouse and key events or posted messages, so the
// tool's normal event path is what gets tested. Confirming or leaving deselects the tool, so a
// test that goes on has to call Enter again.
class TextToolTest : public ToolTestBench
{
protected:
    void SetUp() override
    {
        // Has to come before WriteSettings, so that the settings go into the test store.
        UseTestSettingsStore();
        CTextTool::WriteSettings(StartSettings());
        m_pRaster = std::make_shared<CCountingRasterizer>();
        g_App.m_BasicRes.SetTextRasterizer(m_pRaster);
        // Sorted, Beta comes before DejaVu Sans, so CMD_FONT_FIRST chooses Beta, a change from the
        // starting face.
        CTextToolHelpThread::SetFaceLister([] { return std::vector<wxString>{L"DejaVu Sans", L"Beta"}; });
        CDialogSprite::SetDialogWindow(&m_h);
        // The bench builds the tool, so the settings, rasterizer, lister and dialog window are all
        // set up above.
        ASSERT_TRUE(OpenBench(W, H));
        m_pTool = static_cast<CTextTool*>(g_Tools.GetTool(CToolManagement::ID_TEXT));
        ASSERT_TRUE(g_Tools.IsBuilt(CToolManagement::ID_TEXT));
        // The opened document becomes step 0. Step counts in the tests therefore start at 1, and
        // Restore(0, false) leads back to this state.
        ASSERT_TRUE(m_pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
        Enter();
    }
    void TearDown() override
    {
        ToolTestBench::TearDown();
        CDialogSprite::SetDialogWindow(nullptr);
        CTextToolHelpThread::SetFaceLister(nullptr);
        g_App.m_BasicRes.SetTextRasterizer(nullptr);
    }
    CTextTool& Tool() { return *m_pTool; }
    void Enter()
    {
        Palette().SelectTool(m_pTool);
        ASSERT_EQ(m_pTool, View().GetObject());
        // At scale 1 with the view at the origin, one document pixel is one screen pixel, so the
        // distances in the tests hold in both.
        ASSERT_TRUE(SetView(1.0, wxPoint(0, 0)));
    }
    // Puts the tool away; a question it asks gets nAnswer (0: none expected).
    void Leave(int nAnswer = 0)
    {
        // The answer is queued first, because the question comes up inside SelectTool and that
        // call does not return until it is answered.
        if (nAnswer)
            AnswerNextMessageBox(nAnswer);
        Palette().SelectTool(nullptr);
        // An answer still waiting means the tool left without asking.
        EXPECT_EQ(0u, m_h.GetWaitingScripts()) << "the question was not asked";
    }

    wxPoint Client(wxPoint ptDoc) { return Tool().LogicToScreen(ptDoc) + View().GetRectShow().GetTopLeft(); }
    void Hover(wxPoint ptDoc) { m_h.MouseMove(View(), Client(ptDoc)); }
    void Click(wxPoint ptDoc)
    {
        // The move comes first because the tool works out what lies under the pointer on a move,
        // and the press acts on that.
        Hover(ptDoc);
        m_h.LeftDown(View(), Client(ptDoc));
        m_h.LeftUp(View(), Client(ptDoc));
        m_h.Pump();
    }
    // Clicks the confirm box (its place is known once the overlay was drawn).
    void ClickConfirm()
    {
        m_h.m_driver.Step();
        const wxRect rc = Tool().m_rcConfirm;
        // The confirm box is kept relative to the shown rectangle, unlike the document points that
        // Client takes, so only the corner is added. Two pixels inward keeps the point off the
        // border.
        const wxPoint pt = wxPoint(rc.x + 2, rc.y + 2) + View().GetRectShow().GetTopLeft();
        m_h.MouseMove(View(), pt);
        // State 2 means the pointer is on the confirm box. Without it the click would do something
        // else, such as placing the caret.
        ASSERT_EQ(2, Tool().m_nHitState);
        m_h.LeftDown(View(), pt);
        m_h.LeftUp(View(), pt);
        m_h.Pump();
    }
    void Type(const std::wstring& sz)
    {
        // Sends character events only; Return, Delete and the arrows have to go through Key.
        for (wchar_t c : sz)
            m_h.Char(c);
    }
    void Key(int nCode, bool bShift = false) { m_h.Key(nCode, bShift); }
    std::wstring LayerText(const CTextLayer& layer) { return std::wstring(layer.m_szText); }
    // Gives null when the layer is not a text layer, so tests check the result before using it.
    std::shared_ptr<CTextLayer> TextLayerAt(int i) { return std::dynamic_pointer_cast<CTextLayer>(Doc().GetLayer(i)); }
    // A text layer with the text, confirmed as a new layer: index 1, the history's step 1.
    void MakeConfirmedLayer(wxPoint pt, const std::wstring& szText)
    {
        Click(pt);
        Type(szText);
        ClickConfirm();
        // Holds only if the document had one layer before, so call this once, on the freshly
        // opened document.
        ASSERT_EQ(2, Doc().GetLayerCount());
        // The confirm has deselected the tool, so it is selected again with no layer open.
        Enter();
    }
    // The reference points into the history's list, so read it before another step is added.
    const HIS_HEAD& LastStep() { return m_pPage->GetHistory().m_rgHeads.back(); }
    size_t StepCount() { return m_pPage->GetHistory().m_rgHeads.size(); }

    CTextTool* m_pTool = nullptr;
    std::shared_ptr<CCountingRasterizer> m_pRaster;
};

// ==================================================================== new and picked-up layers

TEST_F(TextToolTest, ClickOffTextLayersMakesAnEmptyLayerThereWithItsFrame)
{
    Click(wxPoint(50, 60));
    ASSERT_EQ(2, Doc().GetLayerCount());
    auto pLayer = TextLayerAt(1);
    ASSERT_TRUE(pLayer);
    EXPECT_EQ(1, Doc().m_nCurLayer);
    EXPECT_EQ(CPointI(50, 60), pLayer->m_ptOffset);
    // A layer without text still has an image, 8 x 8 and fully transparent.
    ASSERT_EQ(8u, pLayer->m_Bmp.m_nWidth);
    ASSERT_EQ(8u, pLayer->m_Bmp.m_nHeight);
    for (uint32_t i = 0; i < pLayer->m_Bmp.m_nTotalPixel; ++i)
        ASSERT_EQ(0, pLayer->m_Bmp.m_pBits[i].a);
    EXPECT_EQ(std::wstring(Str("text")), std::wstring(pLayer->m_szName));
    // A point inside the frame. The layer's corner (50, 60) less 20 gives (30, 40), and 8 + 2 x 20
    // gives the side of 48.
    Hover(wxPoint(52, 62));
    // Size 20: the 8 x 8 layer grown by 20 on every side.
    EXPECT_EQ(wxRect(30, 40, 48, 48), Tool().m_rcFrame);
    EXPECT_EQ(0, Tool().m_nHitState);
    EXPECT_EQ(m_pTool->m_Panel.GetItem(CTextTool::ITEM_FONT)->bShown.load(), true);
}

TEST_F(TextToolTest, ClickOnATextLayerPicksItUpButNeverTheBottomLayer)
{
    MakeConfirmedLayer(wxPoint(40, 40), L"abc");
    Click(wxPoint(42, 45));
    EXPECT_EQ(2, Doc().GetLayerCount()) << "picked up, not a new layer";
    EXPECT_EQ(TextLayerAt(1), Tool().m_pTextLayer);
    EXPECT_FALSE(Tool().m_bNewLayer);
    // Picking a layer up already counts as an edit, so the tool asks on leaving even though
    // nothing was typed here.
    EXPECT_TRUE(Tool().m_bEdited);
    // The click that picks a layer up does not place the caret; it stands behind the last
    // character, at 3 for "abc".
    EXPECT_EQ(3, Tool().m_nPos);
    Leave(ANSWER_YES);

    // A text layer at the bottom stays where it is: a click on it makes a new layer.
    Doc().DeleteLayer(0);
    // With the layer below it deleted, the text layer has moved from index 1 to index 0.
    ASSERT_TRUE(TextLayerAt(0));
    Enter();
    Click(wxPoint(42, 45));
    EXPECT_EQ(2, Doc().GetLayerCount());
    EXPECT_TRUE(Tool().m_bNewLayer);
}

// ==================================================================== typing, paste and the caret

TEST_F(TextToolTest, TypingFillsTheTextBlockAndReturnInsertsACarriageReturn)
{
    Click(wxPoint(20, 20));
    Type(L"Hi");
    Key(WXK_RETURN);
    Type(L"x");
    auto pLayer = TextLayerAt(1);
    // Return is stored as a carriage return, whereas pasted text keeps line feeds; both break the
    // line.
    EXPECT_EQ(std::wstring(L"Hi\rx"), LayerText(*pLayer));
    // Two lines of 7 x 15 glyphs: "Hi" over "x".
    EXPECT_EQ(uint32_t(2 * CELL_W), pLayer->m_Bmp.m_nWidth);
    EXPECT_EQ(2u, Tool().m_rgLines.size());
}

TEST_F(TextToolTest, TypingStopsAt1024AndPasteAt1023)
{
    Click(wxPoint(20, 20));
    // Six characters more than fit; the surplus is dropped and the first 1024 stay.
    Type(std::wstring(1030, L'a'));
    EXPECT_EQ(1024u, Tool().m_rgpChars.size());
    // The full text still needs its terminating zero, so the layer's block must have room for one
    // character more than the limit.
    EXPECT_EQ(0, TextLayerAt(1)->m_szText[1024]);
    // The answer no removes the full layer, so the paste below starts from an empty one.
    Leave(ANSWER_NO);

    Enter();
    Click(wxPoint(20, 20));
    CTextClipboardStandIn clip(wxString(std::wstring(1100, L'b')));
    // Shift+Insert is the paste key.
    Key(WXK_INSERT, /*bShift=*/true);
    EXPECT_EQ(1023u, Tool().m_rgpChars.size());
    // Typing may still fill the last place.
    Type(L"cc");
    // Two characters were typed with one place left: 1023 + 1 = 1024, and the second is dropped.
    EXPECT_EQ(1024u, Tool().m_rgpChars.size());
}

TEST_F(TextToolTest, PasteDropsCarriageReturnsKeepsLineFeedsAndWideCharacters)
{
    Click(wxPoint(20, 20));
    // Six characters go in: "a", carriage return, line feed, "b", a control character and an
    // emoji. The carriage return and the control character are dropped, which leaves four. The
    // emoji fits one wchar_t only where that type has 32 bits, as on Linux.
    CTextClipboardStandIn clip(wxString(L"a\r\nb\x01") + wxString(std::wstring(1, wchar_t(0x1F600))));
    Key(WXK_INSERT, /*bShift=*/true);
    const std::wstring szText = LayerText(*TextLayerAt(1));
    ASSERT_EQ(4u, szText.size());
    EXPECT_EQ(L'a', szText[0]);
    EXPECT_EQ(L'\n', szText[1]);
    EXPECT_EQ(L'b', szText[2]);
    EXPECT_EQ(wchar_t(0x1F600), szText[3]) << "one unit in the stored text";
}

TEST_F(TextToolTest, BackspaceAtTheStartAndDeleteAtTheEndChangeNothing)
{
    Click(wxPoint(20, 20));
    Type(L"abc");
    Key(WXK_DELETE);
    EXPECT_EQ(std::wstring(L"abc"), LayerText(*TextLayerAt(1)));
    Key(WXK_HOME);
    EXPECT_EQ(0, Tool().m_nPos);
    Key(WXK_BACK);
    EXPECT_EQ(std::wstring(L"abc"), LayerText(*TextLayerAt(1)));
    // Now the same keys have something to remove: Delete at 0 takes "a", and Backspace at the end
    // takes "c", leaving "b".
    Key(WXK_DELETE);
    EXPECT_EQ(std::wstring(L"bc"), LayerText(*TextLayerAt(1)));
    Key(WXK_END);
    Key(WXK_BACK);
    EXPECT_EQ(std::wstring(L"b"), LayerText(*TextLayerAt(1)));
}

TEST_F(TextToolTest, HomeAndEndSpanTheWholeTextUpAndDownKeepTheColumn)
{
    // The text becomes "abcd", a break and "efgh", nine characters in all. The break is index 4,
    // so the second line starts at 5 and the last caret place is 9.
    Click(wxPoint(20, 20));
    Type(L"abcd");
    Key(WXK_RETURN);
    Type(L"efgh");
    Key(WXK_HOME);
    EXPECT_EQ(0, Tool().m_nPos);
    Key(WXK_RIGHT);
    Key(WXK_RIGHT);
    Key(WXK_DOWN);
    // Two steps right give column 2, and 5 + 2 = 7.
    EXPECT_EQ(7, Tool().m_nPos) << "column 2 of the second line";
    Key(WXK_UP);
    EXPECT_EQ(2, Tool().m_nPos);
    Key(WXK_END);
    EXPECT_EQ(9, Tool().m_nPos);
    Key(WXK_UP);
    EXPECT_EQ(9, Tool().m_nPos) << "after the last character Up does nothing";
    // Three steps left go from 9 to 6, which is column 1 of the second line, so Up has a character
    // to start from and lands on 1.
    Key(WXK_LEFT);
    Key(WXK_LEFT);
    Key(WXK_LEFT);
    Key(WXK_UP);
    EXPECT_EQ(1, Tool().m_nPos);
}

TEST_F(TextToolTest, ClickInTheFramePlacesTheCaret)
{
    Click(wxPoint(20, 20));
    Type(L"abcd");
    // Inside "b" (7..13 of the layer, counted 5 pixels to the left).
    Click(wxPoint(20 + 4, 25));
    // The click is 4 pixels into the layer, and 4 + 5 = 9 lies within "b", the character at index
    // 1.
    EXPECT_EQ(1, Tool().m_nPos);
}

// ==================================================================== rendering again

TEST_F(TextToolTest, FontChangesRenderEveryGlyphAgainOtherChangesNone)
{
    Click(wxPoint(20, 20));
    Type(L"abcde");
    struct CASE
    {
        const char* pszWhat;
        std::function<void(CTextTool&)> fnChange;
        int nDrawn;
    };
    // Returns a change that clicks one panel item. The panel is passed as the sender, as in a real
    // click, and the inner lambda copies nItem because the outer call has ended by the time it
    // runs.
    auto click = [this](uint32_t nItem) {
        return [this, nItem](CTextTool&) {
            View().PostMessage(MSG_PANEL_CLICKED, nItem, 0, &Tool().m_Panel);
            m_h.Pump();
        };
    };
    // The cases share one layer and their changes add up, so the order matters. The changes that
    // draw everything again come before typing, which adds a sixth glyph and would turn their 5
    // into 6.
    const CASE rgCases[] = {
        {"bold", click(CTextTool::ITEM_BOLD), 5},
        {"italic", click(CTextTool::ITEM_ITALIC), 5},
        {"underline", click(CTextTool::ITEM_UNDERLINE), 5},
        {"smoothing", click(CTextTool::ITEM_SMOOTH), 5},
        {"face", [this](CTextTool&) {
             View().PostMessage(MSG_MENU_COMMAND, CTextTool::CMD_FONT_FIRST, 0, nullptr);
             m_h.Pump();
         }, 5},
        {"size", [](CTextTool& t) {
             // Set directly in the settings, so the tool has to be told: OnFontChanged for the
             // font, then UpdateText with true to draw each glyph again.
             t.m_pTextSet->nSize = 30;
             t.OnFontChanged();
             t.UpdateText(true);
         }, 5},
        {"typing", [this](CTextTool&) { Type(L"f"); }, 1},
        {"alignment", click(CTextTool::ITEM_ALIGN), 0},
        {"spacing", [this](CTextTool&) {
             View().PostMessage(MSG_MENU_COMMAND, CTextTool::CMD_SPACE_FIRST + 3, 0, nullptr);
             m_h.Pump();
         }, 0},
        {"colour", [](CTextTool& t) {
             // The colour is applied when the glyphs are put together into the layer's image, so
             // UpdateText with false can reuse them.
             t.m_pTextSet->color = CPixel16(9, 9, 9, 65535);
             t.UpdateText(false);
         }, 0},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Cached glyphs would hide a render: every case starts from an empty cache.
        g_App.m_BasicRes.ClearTextCache();
        m_pRaster->m_nDrawn = 0;
        c.fnChange(Tool());
        EXPECT_EQ(c.nDrawn, m_pRaster->m_nDrawn);
    }
    EXPECT_EQ(std::wstring(L"Beta"), std::wstring(Tool().m_pTextSet->szFont));
    // The spacing menu starts at -10 and goes up in tens, so its item 3 is -10 + 3 x 10 = 20.
    EXPECT_EQ(20, Tool().m_pTextSet->nLinespace);
}

// ==================================================================== confirming and leaving

TEST_F(TextToolTest, ConfirmBoxRecordsANewLayerAsTheWholeDocument)
{
    Click(wxPoint(30, 30));
    Type(L"Hello");
    ClickConfirm();
    EXPECT_EQ(nullptr, View().GetObject()) << "the tool is deselected";
    ASSERT_EQ(2u, StepCount());
    // A new layer changes the list of layers, so the step has to hold the whole document; undoing
    // a single layer could not take it away.
    EXPECT_EQ(HIS_TYPE_DOCUMENT, LastStep().nType);
    EXPECT_EQ(std::wstring(Str("hisText")), std::wstring(LastStep().szName));
    EXPECT_EQ(std::wstring(L"Hello"), LayerText(*TextLayerAt(1)));
}

TEST_F(TextToolTest, DoubleClickConfirmsAPickedUpLayerAsOneLayer)
{
    MakeConfirmedLayer(wxPoint(30, 30), L"ab");
    Click(wxPoint(31, 31));
    Type(L"c");
    m_h.DoubleClick(View(), Client(wxPoint(31, 31)));
    m_h.Pump();
    EXPECT_EQ(nullptr, View().GetObject());
    // The three steps are the opened document, the new layer, and this edit.
    ASSERT_EQ(3u, StepCount());
    // The layer was already there and only its content changed, so the step holds just that layer,
    // and its index says where to restore it.
    EXPECT_EQ(HIS_TYPE_LAYER, LastStep().nType);
    EXPECT_EQ(1, LastStep().nLayerIndex);
}

TEST_F(TextToolTest, ConfirmingAnEmptyTextRemovesTheLayerWithoutAStep)
{
    Click(wxPoint(30, 30));
    ClickConfirm();
    EXPECT_EQ(1, Doc().GetLayerCount());
    // Only the step from SetUp remains; adding and removing the empty layer leaves nothing to
    // undo.
    EXPECT_EQ(1u, StepCount());
}

TEST_F(TextToolTest, LeavingAsksAndEachAnswerLeavesItsLayer)
{
    // Yes: a new layer confirmed.
    Click(wxPoint(30, 30));
    Type(L"new");
    Leave(ANSWER_YES);
    ASSERT_EQ(2, Doc().GetLayerCount());
    EXPECT_EQ(2u, StepCount());

    // No: a picked-up layer restored byte for byte (image, offset, text, settings).
    auto pLayer = TextLayerAt(1);
    // Taken as copies before the tool picks the layer up, since it edits the layer in place.
    const std::vector<uint8_t> rgImage = Bytes(pLayer->m_Bmp);
    const CPointI ptOffset = pLayer->m_ptOffset;
    // The whole block, including what follows the terminating zero, so leftovers of the longer
    // text "newmore" would be noticed.
    const std::vector<wchar_t> rgText(std::begin(pLayer->m_szText), std::end(pLayer->m_szText));
    const std::vector<uint8_t> rgSet = SettingsBytes(pLayer->m_TextSet);
    Enter();
    Click(wxPoint(31, 31));
    Type(L"more");
    View().PostMessage(MSG_PANEL_CLICKED, CTextTool::ITEM_BOLD, 0, &Tool().m_Panel);
    m_h.Pump();
    // Dragged from outside the frame.
    Hover(wxPoint(150, 150));
    // A press outside the frame starts a move of the layer and makes no new one. The drag moves it
    // by (10, 20).
    m_h.LeftDown(View(), Client(wxPoint(150, 150)));
    m_h.LeftDrag(View(), Client(wxPoint(160, 170)));
    m_h.LeftUp(View(), Client(wxPoint(160, 170)));
    // Makes sure the drag really moved the layer; otherwise the offset check after the answer
    // would prove nothing.
    EXPECT_NE(ptOffset, pLayer->m_ptOffset);
    Leave(ANSWER_NO);
    EXPECT_EQ(rgImage, Bytes(pLayer->m_Bmp));
    EXPECT_EQ(ptOffset, pLayer->m_ptOffset);
    EXPECT_EQ(rgText, std::vector<wchar_t>(std::begin(pLayer->m_szText), std::end(pLayer->m_szText)));
    EXPECT_EQ(rgSet, SettingsBytes(pLayer->m_TextSet));
    EXPECT_EQ(2u, StepCount());

    // No: a new layer removed.
    Enter();
    // Far from the first layer and its frame, so this click makes a new layer.
    Click(wxPoint(200, 150));
    Type(L"gone");
    Leave(ANSWER_NO);
    EXPECT_EQ(2, Doc().GetLayerCount());

    // A box that cannot be shown (-1) counts as no.
    Enter();
    Click(wxPoint(200, 150));
    Type(L"gone");
    CDialogSprite::SetDialogWindow(nullptr);
    // Leave is not used, because no question can come up to take a queued answer. The dialog
    // window is put back right after, for the rest of the test.
    Palette().SelectTool(nullptr);
    CDialogSprite::SetDialogWindow(&m_h);
    EXPECT_EQ(2, Doc().GetLayerCount());
    EXPECT_EQ(2u, StepCount());
}

TEST_F(TextToolTest, NewLayerWithOnlyPastedTextGoesWithoutAQuestion)
{
    Click(wxPoint(30, 30));
    CTextClipboardStandIn clip(L"pasted");
    Key(WXK_INSERT, /*bShift=*/true);
    EXPECT_EQ(std::wstring(L"pasted"), LayerText(*TextLayerAt(1)));
    // Typed text makes the tool ask, but text that was only pasted does not, so the new layer is
    // removed together with its text.
    Leave();
    EXPECT_EQ(1, Doc().GetLayerCount());
    EXPECT_EQ(1u, StepCount());
}

// ==================================================================== settings

TEST_F(TextToolTest, ConfirmWritesTheSettingsBackForTheNextLayer)
{
    Click(wxPoint(30, 30));
    Type(L"a");
    View().PostMessage(MSG_PANEL_CLICKED, CTextTool::ITEM_ALIGN, 0, &Tool().m_Panel);
    View().PostMessage(MSG_PANEL_CLICKED, CTextTool::ITEM_ITALIC, 0, &Tool().m_Panel);
    View().PostMessage(MSG_MENU_COMMAND, CTextTool::CMD_SPACE_FIRST, 0, nullptr);
    m_h.Pump();
    ClickConfirm();
    const TEXT_SET set = CTextTool::ReadSettings();
    // One click moves the alignment on by one, from 0 to 1.
    EXPECT_EQ(1, set.nAlignment);
    EXPECT_EQ(1, set.bItalic);
    EXPECT_EQ(-10, set.nLinespace);
    // The colour was not touched, so it must come back as written in SetUp.
    EXPECT_EQ(300, set.color.b);
}

TEST_F(TextToolTest, ConfirmingAnEmptyTextStillWritesItsSettings)
{
    Click(wxPoint(30, 30));
    View().PostMessage(MSG_PANEL_CLICKED, CTextTool::ITEM_BOLD, 0, &Tool().m_Panel);
    m_h.Pump();
    ClickConfirm();
    EXPECT_EQ(1, Doc().GetLayerCount());
    // The layer is thrown away because it has no text, but the settings chosen for it are kept for
    // the next one.
    EXPECT_EQ(1, CTextTool::ReadSettings().bBold);
}

TEST_F(TextToolTest, HandEditedSettingsAreReadClamped)
{
    struct CASE
    {
        const wchar_t* pszKey;
        int nValue;
        // Pointers to members let one loop check different fields. The byte fields have another
        // type, so they need a table of their own.
        int TEXT_SET::*pnField;
        int nExpected;
    };
    struct BYTE_CASE
    {
        const wchar_t* pszKey;
        int nValue;
        uint8_t TEXT_SET::*pField;
        int nExpected;
    };
    // Sizes are held to 1 to 256. Spacing is held to -10 to 70 and rounded to the nearest ten,
    // with a half going up: 34 gives 30, 35 gives 40.
    const CASE rgInts[] = {
        {L"Size", 0, &TEXT_SET::nSize, 1},         {L"Size", 100000, &TEXT_SET::nSize, 256},
        {L"Size", -5, &TEXT_SET::nSize, 1},        {L"Linespace", 500, &TEXT_SET::nLinespace, 70},
        {L"Linespace", -99, &TEXT_SET::nLinespace, -10}, {L"Linespace", 34, &TEXT_SET::nLinespace, 30},
        {L"Linespace", 35, &TEXT_SET::nLinespace, 40},
    };
    for (const CASE& c : rgInts)
    {
        SCOPED_TRACE(wxString(c.pszKey).ToStdString() + "=" + std::to_string(c.nValue));
        // Good settings are written again for each case, so a bad value from the case before
        // cannot affect the result.
        CTextTool::WriteSettings(StartSettings());
        g_Data.WriteProfileInt(L"TextTool", c.pszKey, c.nValue);
        EXPECT_EQ(c.nExpected, CTextTool::ReadSettings().*c.pnField);
    }
    // The flags are clamped to 0 and 1, not tested for being nonzero: 5 gives 1, but -3 gives 0.
    const BYTE_CASE rgBytes[] = {
        {L"Alignment", 7, &TEXT_SET::nAlignment, 2}, {L"Alignment", -1, &TEXT_SET::nAlignment, 0},
        {L"Bold", 5, &TEXT_SET::bBold, 1},           {L"Italic", -3, &TEXT_SET::bItalic, 0},
        {L"Underline", 2, &TEXT_SET::bUnderline, 1}, {L"Antialias", 9, &TEXT_SET::bAntialias, 1},
    };
    for (const BYTE_CASE& c : rgBytes)
    {
        SCOPED_TRACE(wxString(c.pszKey).ToStdString() + "=" + std::to_string(c.nValue));
        CTextTool::WriteSettings(StartSettings());
        g_Data.WriteProfileInt(L"TextTool", c.pszKey, c.nValue);
        EXPECT_EQ(c.nExpected, int(CTextTool::ReadSettings().*c.pField));
    }
    CTextTool::WriteSettings(StartSettings());
    g_Data.WriteProfileInt(L"TextTool", L"R", 70000);
    g_Data.WriteProfileInt(L"TextTool", L"G", -4);
    EXPECT_EQ(65535, CTextTool::ReadSettings().color.r);
    EXPECT_EQ(0, CTextTool::ReadSettings().color.g);
    g_Data.WriteProfileString(L"TextTool", L"Font", wxString(std::wstring(100, L'F')));
    // A long face name is cut to 63 characters, which leaves a place for the terminating zero.
    EXPECT_EQ(63u, std::wcslen(CTextTool::ReadSettings().szFont));
    g_Data.WriteProfileString(L"TextTool", L"Font", L"");
    // An empty name would leave no face to draw with, so the default face takes its place.
    EXPECT_EQ(std::wstring(CTextTool::DEFAULT_FACE), std::wstring(CTextTool::ReadSettings().szFont));
    // A spacing command past the menu's last item keeps the spacing in range.
    Click(wxPoint(30, 30));
    View().PostMessage(MSG_MENU_COMMAND, CTextTool::CMD_SPACE_END - 1, 0, nullptr);
    m_h.Pump();
    // The id is within the command range but beyond the last menu item, so the spacing it works
    // out to is held at the maximum of 70.
    EXPECT_EQ(70, Tool().m_pTextSet->nLinespace);
}

// ==================================================================== a layer taken away, undo and redo

TEST_F(TextToolTest, LayerDeletedOrUndoneUnderTheToolIsClosed)
{
    Click(wxPoint(30, 30));
    Type(L"ab");
    // The layers panel deletes it: the next key finds it gone and touches nothing.
    Doc().DeleteLayer(1);
    Type(L"c");
    // The tool notices on its next input that the layer has left the document, and lets go of it.
    EXPECT_FALSE(Tool().m_pTextLayer);
    EXPECT_EQ(1, Doc().GetLayerCount());
    // With no layer open there is nothing to ask about, even though text had been typed.
    Leave();

    Enter();
    MakeConfirmedLayer(wxPoint(30, 30), L"ab");
    Click(wxPoint(31, 31));
    Type(L"c");
    // The history replaces the document's layers behind the tool's back.
    ASSERT_TRUE(m_pPage->GetHistory().Restore(0, false));
    Type(L"d");
    // A mouse move and a drawing step follow as well, because both use the open layer and must
    // cope with its having gone.
    Hover(wxPoint(31, 31));
    m_h.m_driver.Step();
    EXPECT_FALSE(Tool().m_pTextLayer);
    EXPECT_EQ(1, Doc().GetLayerCount());
    Leave();
}

TEST_F(TextToolTest, UndoAndRedoOfBothStepsGiveTheStreamsByteForByte)
{
    const std::vector<uint8_t> rgOpen = StreamOf(Doc());
    MakeConfirmedLayer(wxPoint(30, 30), L"new");
    // The layer is confirmed and none is open, so the stream shows exactly what step 1 has to give
    // back.
    const std::vector<uint8_t> rgNew = StreamOf(Doc());
    Click(wxPoint(31, 31));
    // The caret is behind "new" after the pick-up, so the text becomes "newer".
    Type(L"er");
    ClickConfirm();
    ASSERT_EQ(3u, StepCount());
    const std::vector<uint8_t> rgPicked = StreamOf(Doc());
    COVHistory& history = m_pPage->GetHistory();
    // Back over the layer step, then over the document step, and forward again in the same order,
    // so each kind is both undone and redone.
    ASSERT_TRUE(history.Restore(1, false));
    EXPECT_EQ(rgNew, StreamOf(Doc()));
    ASSERT_TRUE(history.Restore(0, false));
    EXPECT_EQ(rgOpen, StreamOf(Doc()));
    ASSERT_TRUE(history.Restore(1, false));
    EXPECT_EQ(rgNew, StreamOf(Doc()));
    ASSERT_TRUE(history.Restore(2, false));
    EXPECT_EQ(rgPicked, StreamOf(Doc()));
}
