// The text tool's font list and font menu, filled by its font thread from a stand-in face list drawn by the
// fixed-width text stand-in: faces left out, the sort order and the check mark, preview sizes and the cut sample,
// the command ids and what a choice changes, the wait for a thread still at work, the start modes without a thread,
// creating and freeing the tool many times, and the real fontconfig list with its real preview.
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Resource/FixedTextRasterizer.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Tools/Text/TextTool.h"
#include "Src/Trevix/Tools/Text/TextToolHelpThread.h"
#include "Tests/Common/ToolTestBench.h"
#include "Tests/Trevix/TestSettingsStore.h"

namespace
{
// Names starting with "@" or "." are dropped, so five of the seven stay. They sort by character
// code, capitals before small letters: ALPHA, Alpha, Gamma, beta, zeta at indexes 0 to 4. Tests
// below count on these indexes, for example Gamma at 2.
const std::vector<wxString> STAND_IN_FACES = {L"zeta", L"@Vertical", L"Alpha", L".Hidden", L"beta", L"ALPHA", L"Gamma"};

// Reads the tool's list without taking a lock, so call it only once the font thread is done, after
// WaitEnumFonts or PopupFontMenu.
std::vector<std::wstring> Names(const CTextTool& tool)
{
    std::vector<std::wstring> rg;
    for (const auto& pFont : tool.m_rgpFonts)
        rg.emplace_back(pFont->szName);
    return rg;
}
} // namespace

// SetUp does not open the bench. Each test first chooses its face lister, and where needed its
// rasterizer or start mode, and then calls Open, because the tool starts listing fonts when the
// bench builds it. OpenLayer and Choose need m_pTool, which is set after the bench is open.
class FontListTest : public ToolTestBench
{
protected:
    void SetUp() override
    {
        UseTestSettingsStore();
        // A cell is 11 wide at 11 points and grows with the size, so a character drawn at 50
        // points is 50 wide. The preview widths below are worked out from that.
        g_App.m_BasicRes.SetTextRasterizer(std::make_shared<CFixedTextRasterizer>(11, 11, /*bScaleWithSize=*/true));
        CDialogSprite::SetDialogWindow(&m_h);
    }
    void TearDown() override
    {
        // The bench goes first, while the dialog window, lister and rasterizer it may still use
        // are in place. The rest is global state that would otherwise leak into the next test.
        ToolTestBench::TearDown();
        CDialogSprite::SetDialogWindow(nullptr);
        CTextToolHelpThread::SetFaceLister(nullptr);
        CTextTool::SetStartModeSource(nullptr);
        g_App.m_BasicRes.SetTextRasterizer(nullptr);
    }
    // The bench with the tool made from these faces.
    void Open(std::vector<wxString> rgFaces)
    {
        // The faces are captured by value because the font thread calls the lister, possibly after
        // this function and its parameter are gone.
        CTextToolHelpThread::SetFaceLister([rgFaces] { return rgFaces; });
        // A failed ASSERT in a helper ends only the helper. The test body goes on, with m_pTool
        // still null.
        ASSERT_TRUE(OpenBench(200, 150));
        m_pTool = static_cast<CTextTool*>(g_Tools.GetTool(CToolManagement::ID_TEXT));
    }
    // The tool current with a new layer open.
    void OpenLayer()
    {
        Palette().SelectTool(m_pTool);
        ASSERT_TRUE(SetView(1.0, wxPoint(0, 0)));
        // LogicToScreen counts from the corner of the shown rectangle, so its top left is added to
        // get a point in the view.
        const wxPoint pt = m_pTool->LogicToScreen(wxPoint(20, 20)) + View().GetRectShow().GetTopLeft();
        m_h.MouseMove(View(), pt);
        m_h.LeftDown(View(), pt);
        m_h.LeftUp(View(), pt);
        ASSERT_TRUE(m_pTool->m_pTextLayer);
    }
    void Choose(uint32_t nCommand)
    {
        // The command is only queued here; the tool handles it during Pump, so results may be read
        // after this function returns.
        View().PostMessage(MSG_MENU_COMMAND, nCommand, 0, nullptr);
        m_h.Pump();
    }

    CTextTool* m_pTool = nullptr;
};

TEST_F(FontListTest, HiddenAndVerticalFacesAreLeftOutAndTheRestSortCaseSensitively)
{
    Open(STAND_IN_FACES);
    // The list and the menu are filled by the font thread, so nothing may be read before this
    // wait.
    m_pTool->WaitEnumFonts();
    EXPECT_EQ((std::vector<std::wstring>{L"ALPHA", L"Alpha", L"Gamma", L"beta", L"zeta"}), Names(*m_pTool));
    ASSERT_TRUE(m_pTool->m_menuFont->IsPrepared());
    ASSERT_EQ(5u, m_pTool->m_menuFont->GetItemCount());
    for (size_t i = 0; i < 5; ++i)
    {
        // An id is CMD_FONT_FIRST plus the index in the sorted list, so menu and list must keep
        // the same order or a choice would pick another face.
        EXPECT_EQ(CTextTool::CMD_FONT_FIRST + i, m_pTool->m_menuFont->GetItem(i).nCommandID);
        EXPECT_EQ(Names(*m_pTool)[i], std::wstring(m_pTool->m_menuFont->GetItem(i).szLabel));
    }
}

TEST_F(FontListTest, CheckMarkIgnoresCase)
{
    Open(STAND_IN_FACES);
    OpenLayer();
    // This spelling equals neither face exactly, so both ALPHA and Alpha must get the mark.
    std::wcscpy(m_pTool->m_pTextSet->szFont, L"alpha");
    m_pTool->PopupFontMenu();
    const CSMenu& menu = *m_pTool->m_menuFont;
    EXPECT_TRUE(menu.GetItem(0).bChecked) << "ALPHA";
    EXPECT_TRUE(menu.GetItem(1).bChecked) << "Alpha";
    EXPECT_FALSE(menu.GetItem(2).bChecked);
    EXPECT_EQ(&menu, m_h.GetTopPopup()) << "the menu is open";
}

TEST_F(FontListTest, PreviewsAreMasksOfSixteenToTwentyRowsAndWideSamplesAreCut)
{
    // Cells of 11 at 11 points: the 52-point sample (drawn at 50) is 6 x 50 wide, cut below 200 with "..".
    Open({L"Wide"});
    m_pTool->WaitEnumFonts();
    ASSERT_EQ(1u, m_pTool->m_rgpFonts.size());
    const CHalvicImage8& preview = m_pTool->m_rgpFonts[0]->bmpPreview;
    EXPECT_GE(preview.m_nWidth, 16u);
    EXPECT_GE(preview.m_nHeight, 16u);
    EXPECT_LE(preview.m_nHeight, 20u);
    // "ABC.." is 5 x 50 = 250 wide: too wide too; "AB.." (200) is not below 200, "A.." (150) is: 150 / 4 = 37.
    EXPECT_EQ(37u, preview.m_nWidth);
    bool bCovered = false;
    for (uint32_t i = 0; i < preview.m_nTotalPixel; ++i)
    {
        const CPixel8 px = preview.m_pBits[i];
        // The OR is zero only if all three colour channels are zero.
        ASSERT_EQ(0, px.r | px.g | px.b) << "black, the coverage in the alpha";
        bCovered |= px.a != 0;
    }
    EXPECT_TRUE(bCovered);
}

TEST_F(FontListTest, NarrowSamplesKeepTheSmallestSide)
{
    // Replaced before Open, because the previews are drawn by the thread that Open starts. Six
    // cells of width 1 are 6 pixels, below 16 even before the division by four, so the side is
    // raised to 16.
    g_App.m_BasicRes.SetTextRasterizer(std::make_shared<CFixedTextRasterizer>(1, 3, /*bScaleWithSize=*/false));
    Open({L"Tiny"});
    m_pTool->WaitEnumFonts();
    ASSERT_EQ(1u, m_pTool->m_rgpFonts.size());
    EXPECT_EQ(16u, m_pTool->m_rgpFonts[0]->bmpPreview.m_nWidth);
    EXPECT_EQ(16u, m_pTool->m_rgpFonts[0]->bmpPreview.m_nHeight);
}

TEST_F(FontListTest, ChoiceChangesOnlyTheFaceAndIdsPastTheRangeAreIgnored)
{
    Open(STAND_IN_FACES);
    OpenLayer();
    m_pTool->OnChar(L'a', false, *std::make_unique<wxKeyEvent>());
    // A copy, since the choice changes the tool's settings in place.
    TEXT_SET before = *m_pTool->m_pTextSet;
    Choose(CTextTool::CMD_FONT_FIRST + 2);
    TEXT_SET after = *m_pTool->m_pTextSet;
    EXPECT_EQ(std::wstring(L"Gamma"), std::wstring(after.szFont));
    // With the old face put back into the copy, the stored bytes can differ only if the choice
    // touched something else.
    std::wcscpy(after.szFont, before.szFont);
    std::vector<uint8_t> rgBefore(TEXT_SET_SIZE), rgAfter(TEXT_SET_SIZE);
    before.Store(rgBefore.data());
    after.Store(rgAfter.data());
    EXPECT_EQ(rgBefore, rgAfter) << "size, style, colour and the rest stay";
    // An index past the list, and the ids from 30002000 on, change nothing.
    for (uint32_t nCommand : {CTextTool::CMD_FONT_FIRST + 5, CTextTool::CMD_FONT_END - 1, CTextTool::CMD_FONT_END,
                              CTextTool::CMD_FONT_END + 1})
    {
        SCOPED_TRACE(nCommand);
        Choose(nCommand);
        EXPECT_EQ(std::wstring(L"Gamma"), std::wstring(m_pTool->m_pTextSet->szFont));
    }
}

TEST_F(FontListTest, AThousandFacesAndMoreGetIdsTheToolDoesNotTake)
{
    std::vector<wxString> rgFaces;
    // The zero padding makes the sort order equal the number order, so index 1000 is Face1000.
    for (int i = 0; i < 1001; ++i)
        rgFaces.push_back(wxString::Format(L"Face%04d", i));
    Open(rgFaces);
    OpenLayer();
    m_pTool->WaitEnumFonts();
    ASSERT_EQ(1001u, m_pTool->m_rgpFonts.size());
    // The range holds 1000 ids, offsets 0 to 999. The 1001st face is still in the menu, but its id
    // equals CMD_FONT_END and choosing it does nothing; Face0999 is the last that can be chosen.
    EXPECT_EQ(CTextTool::CMD_FONT_END, m_pTool->m_menuFont->GetItem(1000).nCommandID);
    Choose(CTextTool::CMD_FONT_END);
    EXPECT_NE(std::wstring(L"Face1000"), std::wstring(m_pTool->m_pTextSet->szFont));
    Choose(CTextTool::CMD_FONT_END - 1);
    EXPECT_EQ(std::wstring(L"Face0999"), std::wstring(m_pTool->m_pTextSet->szFont));
}

TEST_F(FontListTest, OpeningTheMenuWhileTheThreadWorksWaitsForTheWholeList)
{
    auto pRelease = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = pRelease->get_future().share();
    // The lister blocks on the future, which holds the font thread at its start for as long as the
    // test wants. Open is not used because it would install its own lister.
    CTextToolHelpThread::SetFaceLister([released] {
        released.wait();
        return STAND_IN_FACES;
    });
    ASSERT_TRUE(OpenBench(200, 150));
    m_pTool = static_cast<CTextTool*>(g_Tools.GetTool(CToolManagement::ID_TEXT));
    OpenLayer();
    {
        // The lock ends with this block. Holding it while the menu opens could block the font
        // thread and the wait in PopupFontMenu.
        std::lock_guard<std::mutex> lock(m_pTool->m_Mutex);
        ASSERT_NE(nullptr, m_pTool->m_pThread) << "the thread is held at its start";
    }
    // PopupFontMenu blocks this thread until the list is complete, so the release has to come from
    // another one. It may come before or after the wait begins; both must give the whole list.
    std::thread releaser([pRelease] { pRelease->set_value(); });
    m_pTool->PopupFontMenu();
    releaser.join();
    EXPECT_EQ(5u, m_pTool->m_rgpFonts.size());
    EXPECT_EQ(5u, m_pTool->m_menuFont->GetItemCount());
    EXPECT_EQ(std::wstring(L"ALPHA"), Names(*m_pTool)[0]);
}

TEST_F(FontListTest, OutsideStartModeZeroTheListStaysEmpty)
{
    for (int nMode : {1, 2, 3, 10})
    {
        SCOPED_TRACE(nMode);
        // Set before Open, since the mode decides at creation whether a thread is started.
        CTextTool::SetStartModeSource([nMode] { return nMode; });
        Open(STAND_IN_FACES);
        m_pTool->WaitEnumFonts();
        EXPECT_EQ(nullptr, m_pTool->m_pThread);
        EXPECT_TRUE(m_pTool->m_rgpFonts.empty());
        EXPECT_EQ(0u, m_pTool->m_menuFont->GetItemCount());
        // Closes this round's bench so that the next Open can build a new tool. Only the base
        // version is called, which keeps the rasterizer and dialog window from SetUp for the next
        // round.
        ToolTestBench::TearDown();
    }
}

TEST_F(FontListTest, CreatingAndFreeingTheToolManyTimesLeavesNoThread)
{
    Open(STAND_IN_FACES);
    CTextTool& tool = *m_pTool;
    CHalvicImage8* pIcon = tool.m_pIcon;
    // Copied, so the name passed to Create does not point into the tool that is being freed and
    // created again.
    const std::wstring szName = tool.m_szName;
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_TRUE(tool.Create(CToolManagement::ID_TEXT, pIcon, szName.c_str()));
        // Every other time the tool goes while its thread may still be at work.
        if (i % 2)
            tool.WaitEnumFonts();
        tool.Free();
        EXPECT_EQ(nullptr, tool.m_pThread);
        EXPECT_TRUE(tool.m_rgpFonts.empty());
    }
    // A tool freed this often must still be able to list its fonts.
    ASSERT_TRUE(tool.Create(CToolManagement::ID_TEXT, pIcon, szName.c_str()));
    tool.WaitEnumFonts();
    EXPECT_EQ(5u, tool.m_rgpFonts.size());
}

TEST_F(FontListTest, RealFontconfigListsDejaVuSansWithAVisiblePreview)
{
    g_App.m_BasicRes.SetTextRasterizer(nullptr);
    const std::vector<wxString> rgFaces = CTextToolHelpThread::ListSystemFaces();
    ASSERT_NE(rgFaces.end(), std::find(rgFaces.begin(), rgFaces.end(), wxString(L"DejaVu Sans")))
        << "fonts-dejavu-core is installed by the project's set-up";
    // Only the one face is listed, so the thread does not have to draw a preview for every
    // installed font.
    Open({L"DejaVu Sans"});
    m_pTool->WaitEnumFonts();
    ASSERT_EQ(1u, m_pTool->m_rgpFonts.size());
    const CHalvicImage8& preview = m_pTool->m_rgpFonts[0]->bmpPreview;
    int nCovered = 0;
    // Only pixels more than half covered count, so a few faint edge pixels cannot pass for a
    // visible sample.
    for (uint32_t i = 0; i < preview.m_nTotalPixel; ++i)
        nCovered += preview.m_pBits[i].a > 128 ? 1 : 0;
    EXPECT_GT(nCovered, 20) << "the preview is not blank";
}
