// The mask tool page on a matting page on the headless window: its items and five tools (with their option bars,
// disabled until the tools behave), the show-mode check following the view, the original item held and let go, tools
// chosen and put down, undo and redo enabled by the undo file, the colour item's icon recoloured on pure opaque black
// only, the background colour chosen (or kept on cancel) and kept in the settings, and the return button enabled once
// the alpha changed; the task request item only with a task service set, opening the task dialog over the photo.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <wx/init.h>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Dialogs/Extraction/SubmitTaskDlg.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"
#include "Src/Mask/Tools/MaskOptionBar.h"
#include "Src/Net/TaskUploadList.h"
#include "Src/Settings/GlobalData.h"
#include "Tests/Mask/Pages/MaskPageFixture.h"
#include "Tests/Mask/Tools/BrushTestSupport.h"

using namespace MaskPageTest;

namespace
{
class MaskToolPage : public CMaskPageFixture
{
protected:
    CMaskToolPage& ToolPage() { return m_page.GetToolPage(); }
    CPanelSprite& Panel() { return ToolPage().GetPanel(); }
    std::shared_ptr<_PANEL_ITEM_> Item(uint32_t nID) { return Panel().GetItem(nID); }
    wxPoint ItemCentre(uint32_t nID)
    {
        const wxRect rc = Item(nID)->rect;
        return wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2);
    }
    void ClickItem(uint32_t nID)
    {
        m_h.Click(Panel(), ItemCentre(nID));
        m_h.Pump();
    }
    // The ids of the checked items among the show-mode and original items.
    std::vector<uint32_t> CheckedShowItems()
    {
        std::vector<uint32_t> rg;
        for (uint32_t nID = 3000; nID <= 3004; ++nID)
            if (Item(nID)->bChecked)
                rg.push_back(nID);
        return rg;
    }
};

TEST_F(MaskToolPage, TwelveItemsInTheirPlaces)
{
    struct ITEM
    {
        uint32_t nID;
        int x, y;
        uint8_t nKind;
        const char* pszTip;
    };
    const ITEM rgItems[] = {
        {3000, 0, 0, 2, "maskviewOrginal"},   {3001, 35, 0, 2, "maskviewNormal"},  {3002, 70, 0, 2, "maskviewBW"},
        {3003, 105, 0, 2, "maskviewMask"},    {3004, 140, 0, 2, "maskviewColor"},  {3020, 0, 35, 2, "maskPolygonTool"},
        {3021, 35, 35, 2, "maskPaintTool"},   {3022, 70, 35, 2, "maskMattingTool"}, {3023, 105, 35, 2, "maskDesatTool"},
        {3024, 140, 35, 2, "maskFeatherTool"}, {3101, 0, 70, 1, "hisundo"},         {3102, 35, 70, 1, "hisredo"},
    };
    ASSERT_EQ(12, Panel().GetItemCount());
    for (int i = 0; i < 12; ++i)
    {
        const ITEM& expected = rgItems[i];
        SCOPED_TRACE(expected.nID);
        const auto pItem = Panel().GetItemAt(i);
        EXPECT_EQ(expected.nID, pItem->nID);
        EXPECT_EQ(wxRect(expected.x, expected.y, 35, 35), pItem->rect);
        EXPECT_EQ(expected.nKind, pItem->nKind);
        EXPECT_STREQ(Str(expected.pszTip), pItem->szTip);
        EXPECT_STREQ(L"", pItem->szText);
        EXPECT_EQ(24u, pItem->imgIcon.m_nWidth) << "a cell of masktool.png";
    }
    EXPECT_EQ(wxRect(10, 10, 230, 110), Panel().m_rectInParent);
    EXPECT_EQ(1u, Panel().m_nID);
    EXPECT_EQ(&ToolPage(), Panel().GetParent());
}

TEST_F(MaskToolPage, FiveToolsJoinThePageWithTheirOptionBars)
{
    struct TOOL
    {
        CMaskTool* pTool;
        unsigned int nID;
        const char* pszName;
        unsigned int nBarID;
        int nBarWidth;
        int nItems;
        bool bEnabled; // the tools that behave already offer their items
    };
    const TOOL rgTools[] = {
        {&ToolPage().GetModifySelectTool(), 3020, "maskModify", 30000, 400, 2, true},
        {&ToolPage().GetFreePaint(), 3021, "maskPaintTool", 33021, 600, 3, true},
        {&ToolPage().GetReMatte(), 3022, "maskMattingTool", 33022, 600, 17, true},
        {&ToolPage().GetDesatTool(), 3023, "maskDesatTool", 33023, 600, 4, true},
        {&ToolPage().GetFeatherTool(), 3024, "maskFeatherTool", 33024, 600, 1, true},
    };
    ASSERT_EQ(5u, m_page.GetTools().size());
    for (size_t i = 0; i < 5; ++i)
    {
        const TOOL& tool = rgTools[i];
        SCOPED_TRACE(tool.nID);
        EXPECT_EQ(tool.pTool, m_page.GetTools()[i]);
        EXPECT_EQ(tool.pTool, m_page.FindTool(tool.nID));
        EXPECT_EQ(tool.nID, tool.pTool->GetID());
        EXPECT_STREQ(Str(tool.pszName), tool.pTool->GetName());
        EXPECT_EQ(CMaskTool::CONTROL_PANEL, tool.pTool->m_nControlKind);
        EXPECT_EQ(&Panel(), tool.pTool->m_pToolControl);
        ASSERT_TRUE(tool.pTool->GetIcon());
        auto* pBar = static_cast<CPanelSprite*>(tool.pTool->m_pOptionBar);
        ASSERT_TRUE(pBar);
        EXPECT_EQ(tool.nBarID, pBar->m_nID);
        EXPECT_EQ(wxRect(0, 0, tool.nBarWidth, 40), pBar->m_rectInParent);
        ASSERT_EQ(tool.nItems, pBar->GetItemCount());
        for (int n = 0; n < pBar->GetItemCount(); ++n)
            EXPECT_EQ(tool.bEnabled, pBar->GetItemAt(n)->bEnabled) << pBar->GetItemAt(n)->nID;
    }
    // The brushes' bars begin with the brush item.
    const auto pBrush = ToolPage().GetFeatherTool().m_Panel.GetItem(MaskOptionBar::ITEM_BRUSH);
    ASSERT_TRUE(pBrush);
    EXPECT_EQ(wxRect(0, 2, 120, 36), pBrush->rect);
    EXPECT_STREQ(Str("setbrush"), pBrush->szTip);
    // The outline tool's bar starts with its colour switch instead.
    EXPECT_EQ(wxRect(0, 2, 170, 36), ToolPage().GetModifySelectTool().GetPanel().GetItem(30001)->rect);
}

TEST_F(MaskToolPage, ShowModeCheckFollowsTheMode)
{
    EXPECT_EQ(std::vector<uint32_t>{3001}, CheckedShowItems()) << "the view opens in show mode 1";
    for (uint32_t nID : {3003u, 3002u, 3004u, 3001u})
    {
        SCOPED_TRACE(nID);
        ClickItem(nID);
        EXPECT_EQ(int(nID - 3000), m_page.GetView().GetShowMode());
        EXPECT_EQ(std::vector<uint32_t>{nID}, CheckedShowItems());
    }
    // The page's keys do the same.
    m_h.Key('F');
    m_h.Pump();
    EXPECT_EQ(3, m_page.GetView().GetShowMode());
    EXPECT_EQ(std::vector<uint32_t>{3003}, CheckedShowItems());
    // The original item is never left checked by a click.
    ClickItem(3000);
    EXPECT_EQ(std::vector<uint32_t>{3003}, CheckedShowItems());
}

TEST_F(MaskToolPage, OriginalShowsWhileHeld)
{
    CMaskView& view = m_page.GetView();
    m_h.MouseMove(Panel(), ItemCentre(3000));
    m_h.LeftDown(Panel(), ItemCentre(3000));
    m_h.Pump();
    EXPECT_EQ(256, view.GetOrgOpacity());
    m_h.LeftUp(Panel(), ItemCentre(3000));
    m_h.Pump();
    EXPECT_EQ(0, view.GetOrgOpacity());
    // Let go elsewhere: the press still ends.
    m_h.LeftDown(Panel(), ItemCentre(3000));
    m_h.Pump();
    EXPECT_EQ(256, view.GetOrgOpacity());
    m_h.MouseMove(Panel(), ItemCentre(3101));
    m_h.LeftUp(Panel(), ItemCentre(3101));
    m_h.Pump();
    EXPECT_EQ(0, view.GetOrgOpacity());
    // The key: down and up.
    m_h.KeyDown('A');
    m_h.Pump();
    EXPECT_EQ(256, view.GetOrgOpacity());
    m_h.KeyUp('A');
    m_h.Pump();
    EXPECT_EQ(0, view.GetOrgOpacity());
}

TEST_F(MaskToolPage, ToolItemChoosesTheToolAndAgainPutsItDown)
{
    CMaskTool& paint = ToolPage().GetFreePaint();
    ClickItem(3021);
    EXPECT_EQ(&paint, m_page.GetView().GetTool());
    EXPECT_TRUE(Item(3021)->bChecked);
    EXPECT_EQ(paint.m_pOptionBar, m_page.GetView().GetOptionBar()) << "its option bar joins the view's top bar";
    EXPECT_EQ(&m_page.GetDoc(), paint.m_pDoc);
    EXPECT_EQ(&m_page.GetView(), paint.m_pView);
    EXPECT_EQ(std::wstring(Str("maskPaintTool")), m_page.GetStatusLine().GetText());
    // Another tool by its key: only its item is checked.
    m_h.Key('B');
    m_h.Pump();
    EXPECT_EQ(&ToolPage().GetFeatherTool(), m_page.GetView().GetTool());
    EXPECT_FALSE(Item(3021)->bChecked);
    EXPECT_TRUE(Item(3024)->bChecked);
    // The current tool's item again: no tool.
    ClickItem(3024);
    EXPECT_EQ(nullptr, m_page.GetView().GetTool());
    EXPECT_FALSE(Item(3024)->bChecked);
    EXPECT_EQ(L"", m_page.GetStatusLine().GetText());
}

TEST_F(MaskToolPage, UndoAndRedoFollowTheUndoFile)
{
    EXPECT_FALSE(Item(3101)->bEnabled) << "nothing to undo right after opening";
    EXPECT_FALSE(Item(3102)->bEnabled);
    PaintAlphaStep(CRectI(0, 0, 8, 8), 0);
    EXPECT_TRUE(Item(3101)->bEnabled) << "the undo file tells the tool page after a step";
    EXPECT_FALSE(Item(3102)->bEnabled);
    ClickItem(3101);
    EXPECT_EQ(0, m_page.GetHistory().m_nCurStep);
    EXPECT_FALSE(Item(3101)->bEnabled);
    EXPECT_TRUE(Item(3102)->bEnabled);
    ClickItem(3102);
    EXPECT_EQ(1, m_page.GetHistory().m_nCurStep);
    EXPECT_TRUE(Item(3101)->bEnabled);
    EXPECT_FALSE(Item(3102)->bEnabled);
}

TEST_F(MaskToolPage, RecolouringTouchesPureOpaqueBlackOnly)
{
    CHalvicImage8 cell;
    ASSERT_TRUE(cell.Create(5, 1));
    const CPixel8 rgBefore[] = {CPixel8(0, 0, 0, 255), CPixel8(0, 0, 0, 254), CPixel8(1, 0, 0, 255),
                                CPixel8(0, 0, 1, 255), CPixel8(0, 0, 0, 0)};
    for (int x = 0; x < 5; ++x)
        cell.PutPixel(x, 0, rgBefore[x]);
    const CPixel16 colour(/*r=*/65535, /*g=*/16384, /*b=*/0);
    CPixel8 expected;
    CColorSpace::PixelToSRGB8(&colour, &expected, 1);
    expected.a = 255;
    CHalvicImage8 icon;
    ASSERT_TRUE(CMaskToolPage::RecolourIcon(cell, colour, &icon));
    EXPECT_EQ(expected, icon.GetPixel(0, 0));
    for (int x = 1; x < 5; ++x)
        EXPECT_EQ(rgBefore[x], icon.GetPixel(x, 0)) << x;

    // The colour item wears the real cell recoloured in the view's background colour, and the cell has such pixels.
    CHalvicImageList icons;
    ASSERT_TRUE(icons.Create(g_App.m_BasicRes.GetSkinPath(L"masktool.png").c_str(), 24));
    ASSERT_GT(icons.Size(), 11);
    CHalvicImage8 shown;
    ASSERT_TRUE(CMaskToolPage::RecolourIcon(*icons[4], m_page.GetView().GetBackgroundColour(), &shown));
    const CHalvicImage8& item = Item(3004)->imgIcon;
    ASSERT_EQ(shown.m_nTotalPixel, item.m_nTotalPixel);
    EXPECT_TRUE(std::equal(shown.m_pBits, shown.m_pBits + shown.m_nTotalPixel, item.m_pBits));
    int nKeyed = 0;
    for (uint32_t i = 0; i < icons[4]->m_nTotalPixel; ++i)
        nKeyed += icons[4]->m_pBits[i] == CPixel8(0, 0, 0, 255) ? 1 : 0;
    EXPECT_GT(nKeyed, 100) << "the colour cell carries a swatch of pure opaque black";
}

TEST_F(MaskToolPage, ReturnButtonWakesOnceTheAlphaChanged)
{
    CSButton& btnReturn = m_page.GetReturnButton();
    m_page.GetDoc().m_imgWork.GetBuffer(1, 1)->g ^= 0x0F0F;
    ToolPage().UpdateInterface();
    EXPECT_FALSE(btnReturn.IsEnable()) << "a colour change is nothing to return";
    PaintAlphaStep(CRectI(2, 2, 4, 4), 12);
    EXPECT_TRUE(btnReturn.IsEnable());
    EXPECT_TRUE(btnReturn.IsChecked());
}

// ==================================================================== the background colour

// A chooser that answers as the test says and remembers what it was opened on.
struct PICKER_SCRIPT
{
    std::vector<CPixel16> rgOpenedOn;
    CPixel16 answer;
    bool bCancel = false;
};
PICKER_SCRIPT& Picker()
{
    static PICKER_SCRIPT s_script;
    return s_script;
}
CPixel16 ScriptedPicker(const CPixel16& initial)
{
    Picker().rgOpenedOn.push_back(initial);
    if (Picker().bCancel)
        return CPixel16(initial.r, initial.g, initial.b, 0);
    CPixel16 px = Picker().answer;
    px.a = 65535;
    return px;
}

class MaskToolPageColour : public MaskToolPage
{
protected:
    // The settings store on folders of this run, never the user's own.
    static void SetUpTestSuite() { BrushTest::UseTempSettings(); }
    void SetUp() override
    {
        MaskToolPage::SetUp();
        Picker() = PICKER_SCRIPT();
        m_pfnOldPicker = SetColorPicker(&ScriptedPicker);
    }
    void TearDown() override
    {
        SetColorPicker(m_pfnOldPicker);
        // The views of later tests read their colour from these settings.
        for (const PROFILE_KEY* pKey : {&Profile::MaskBkColorR, &Profile::MaskBkColorG, &Profile::MaskBkColorB})
            g_Data.WriteProfileInt(*pKey, pKey->nDefault);
        MaskToolPage::TearDown();
    }
    void DoubleClickColourItem()
    {
        m_h.DoubleClick(Panel(), ItemCentre(CMaskToolPage::ITEM_SHOW_COLOR));
        m_h.Pump();
    }
    CPixel16 StoredColour()
    {
        return CPixel16(uint16_t(g_Data.GetProfileInt(Profile::MaskBkColorR)),
                        uint16_t(g_Data.GetProfileInt(Profile::MaskBkColorG)),
                        uint16_t(g_Data.GetProfileInt(Profile::MaskBkColorB)), 0);
    }

    PickColorFn m_pfnOldPicker = nullptr;
};

TEST_F(MaskToolPageColour, ChosenColourBecomesTheBackgroundOfShowModeFourAndIsKept)
{
    CMaskView& view = m_page.GetView();
    const CPixel16 before = view.GetBackgroundColour();
    Picker().answer = CPixel16(/*r=*/50000, /*g=*/20000, /*b=*/3000);
    DoubleClickColourItem();
    ASSERT_EQ(1u, Picker().rgOpenedOn.size()) << "one double click, one chooser";
    EXPECT_EQ(before, Picker().rgOpenedOn[0]) << "the chooser opens on the colour in use";
    EXPECT_EQ(CPixel16(50000, 20000, 3000, 65535), view.GetBackgroundColour());
    EXPECT_EQ(4, view.GetShowMode());
    EXPECT_EQ(std::vector<uint32_t>{3004}, CheckedShowItems());
    EXPECT_EQ(CPixel16(50000, 20000, 3000, 0), StoredColour());
    // The colour item wears the new colour.
    CHalvicImageList icons;
    ASSERT_TRUE(icons.Create(g_App.m_BasicRes.GetSkinPath(L"masktool.png").c_str(), 24));
    CHalvicImage8 expected;
    ASSERT_TRUE(CMaskToolPage::RecolourIcon(*icons[4], view.GetBackgroundColour(), &expected));
    const CHalvicImage8& item = Item(3004)->imgIcon;
    EXPECT_TRUE(std::equal(expected.m_pBits, expected.m_pBits + expected.m_nTotalPixel, item.m_pBits));
    // A view made later reads the colour back from the settings, red as red.
    CMaskView other;
    other.SetInterface(&m_page.GetDoc(), nullptr);
    ASSERT_TRUE(other.Create(nullptr, &m_h, 77, wxRect(0, 0, 400, 300), 5));
    EXPECT_EQ(CPixel16(50000, 20000, 3000, 0), other.GetBackgroundColour());
    other.Free(true);
}

TEST_F(MaskToolPageColour, CancelledChoiceKeepsTheColourButStillShowsModeFour)
{
    CMaskView& view = m_page.GetView();
    Picker().answer = CPixel16(1000, 2000, 3000);
    DoubleClickColourItem();
    view.SetShowMode(2);
    Picker().bCancel = true;
    DoubleClickColourItem();
    ASSERT_EQ(2u, Picker().rgOpenedOn.size());
    const CPixel16 kept = view.GetBackgroundColour();
    EXPECT_EQ(1000, kept.r);
    EXPECT_EQ(2000, kept.g);
    EXPECT_EQ(3000, kept.b);
    EXPECT_EQ(4, view.GetShowMode()) << "a cancel still switches to show mode 4";
    EXPECT_EQ(CPixel16(1000, 2000, 3000, 0), StoredColour()) << "and writes the three settings";
}
} // namespace

// The task request: item 3103 exists only with a task service set; it opens the task dialog over the page's photo.
class MaskToolPageTask : public MaskToolPage
{
protected:
    static void SetUpTestSuite() { BrushTest::UseTempSettings(); }
    void SetUp() override
    {
        CTaskUploadList::Install(&m_uploads);
        ASSERT_TRUE(g_Data.WriteProfileString(Profile::TaskHost, m_bHost ? wxS("127.0.0.1") : wxString()));
        // The port of a service that is not there: a request that got out would fail, never reach anything.
        ASSERT_TRUE(g_Data.WriteProfileInt(Profile::TaskPort, 9));
        MaskToolPage::SetUp();
    }
    void TearDown() override
    {
        MaskToolPage::TearDown();
        g_Data.WriteProfileString(Profile::TaskHost, wxString());
        CTaskUploadList::Install(nullptr);
    }

    bool m_bHost = true;
    wxInitializer m_wx; // the uploads' threads
    std::atomic<int> m_nLinks{0};
    CTaskUploadList m_uploads{CTaskUploadList::DEFAULT_TIMEOUT_MS, [this] {
                                  ++m_nLinks;
                                  return std::make_unique<CTlsTaskLink>();
                              }};
};

class MaskToolPageNoTask : public MaskToolPageTask
{
protected:
    MaskToolPageNoTask() { m_bHost = false; }
};

TEST_F(MaskToolPageTask, WithAServiceTheTaskItemSitsBesideRedoAndOpensTheDialogOnThePhoto)
{
    ASSERT_EQ(13, Panel().GetItemCount());
    const auto pItem = Item(CMaskToolPage::ITEM_SUBMIT_TASK);
    ASSERT_TRUE(pItem);
    EXPECT_EQ(wxRect(70, 70, 35, 35), pItem->rect);
    EXPECT_EQ(1, pItem->nKind) << "a push item";
    EXPECT_STREQ(Str("maskSubmitTask"), pItem->szTip);
    EXPECT_NE(L'\0', *pItem->szTip) << "the tip's key is in the string table";
    EXPECT_EQ(24u, pItem->imgIcon.m_nWidth);

    const CHalvicImage16* pImage = nullptr;
    m_h.ExpectModal(CModalScript()
                        .Do("the task dialog",
                            [&](CSpriteHarness&, CPopupSprite& popup) {
                                auto* pDlg = dynamic_cast<CSubmitTaskDlg*>(&popup);
                                ASSERT_TRUE(pDlg);
                                pImage = pDlg->m_pImage;
                                EXPECT_GT(pDlg->m_nJpegSize, 0u);
                            })
                        .Click(CDialogSprite::ID_CANCEL));
    ClickItem(CMaskToolPage::ITEM_SUBMIT_TASK);
    EXPECT_EQ(0u, m_h.GetWaitingScripts()) << "the dialog ran";
    EXPECT_EQ(&m_page.GetDoc().m_imgSource, pImage) << "the page's source photo";
    EXPECT_EQ(0, m_nLinks) << "opening and closing sends nothing";
}

TEST_F(MaskToolPageNoTask, WithoutAServiceThereIsNoTaskItemAndTheCommandDoesNothing)
{
    EXPECT_EQ(12, Panel().GetItemCount());
    EXPECT_FALSE(Item(CMaskToolPage::ITEM_SUBMIT_TASK));
    // A dialog opened here would run an empty script that never ends it, which the harness reports.
    m_page.GetToolPage().PostMessage(96, CMaskToolPage::ITEM_SUBMIT_TASK, 0, nullptr);
    m_h.Pump();
    EXPECT_TRUE(m_h.GetModalStack().empty());
    EXPECT_EQ(0, m_nLinks) << "no connection";
    EXPECT_EQ(0u, m_uploads.GetThreadCount());
}
