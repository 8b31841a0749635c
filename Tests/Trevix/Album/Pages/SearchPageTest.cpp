// The search page on the headless window with an index of the test's own: its creation and layout, the toolbar's
// enable rules, the scan thread's reports, what choosing a node lists, the tree's build (months, places, file
// types), collapsing around the selection, rebuilds while a node is shown, and the naming of GPS places.
#include <filesystem>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/StructFile.h"
#include "Src/Trevix/Album/Index/PhotoScanThread.h"
#include "Src/Trevix/Album/Search/SearchRun.h"
#include "Tests/Trevix/Album/Pages/SearchPageFixture.h"

namespace fs = std::filesystem;
using namespace SearchTest;

namespace
{
// Fills an index with made-up photo records, starts the search page on it and compares the tree's
// nodes, the toolbar and the photo list with what those records should give. Records added after
// the start reach the tree through a scan report, while a refresh only repeats the search of the
// shown node. Rows exist only under expanded parents, so tests expand from the top before
// choosing. The place-name tests also use a file in the preset folder, which carries names over to
// a second page.
class SearchPageTest : public CSearchPageFixture
{
};

// Two photos in each of November and December 2020, one in March 2021 and one without a date.
std::vector<PHOTO> TwoYears()
{
    // December comes before November here, so months found in calendar order cannot owe that to
    // the order of filling.
    return {Dated(L"/p/dec1.jpg", 2020, 12, 3), Dated(L"/p/nov1.jpg", 2020, 11, 5), Dated(L"/p/dec2.jpg", 2020, 12, 24),
            Dated(L"/p/mar1.jpg", 2021, 3, 1),  Dated(L"/p/nov2.jpg", 2020, 11, 30), Tagged(L"/p/undated.jpg", L"")};
}

TEST_F(SearchPageTest, CreationFailsWithoutEitherIconStrip)
{
    for (const char* pszMissing : {"searchnode.png", "searchpagetool.png"})
    {
        SCOPED_TRACE(pszMissing);
        // A skin holding every picture but the one.
        const std::string szSkin = m_dir.File(std::string("skin-") + pszMissing + "/");
        fs::create_directories(szSkin);
        // Links the other pictures into a separate folder, so the real skin stays untouched and
        // exactly one picture is missing.
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(g_App.m_Skin.m_szSkinFolder)))
            if (entry.path().filename() != pszMissing)
                fs::create_symlink(entry.path(), fs::path(szSkin) / entry.path().filename());
        // The resources are given a pointer to this local copy, so it has to live until
        // SetSkin(nullptr) below.
        CHalvicSkin skin = g_App.m_Skin;
        skin.m_szSkinFolder = wxString::FromUTF8(szSkin).ToStdWstring();
        g_App.m_BasicRes.SetSkin(&skin);
        CSSearchPage page(L"Search");
        page.SetIndex(&m_index);
        EXPECT_FALSE(page.Create(nullptr, &m_h, 7, wxRect(0, 0, 300, 600), 2));
        // Ends the use of the reduced skin before the copy goes out of scope and before the next
        // round reads the skin folder.
        g_App.m_BasicRes.SetSkin(nullptr);
        page.Free(true);
    }
    // The same call with the full skin succeeds, so the failures above come from the missing
    // picture and not from the arguments.
    CSSearchPage page(L"Search");
    page.SetIndex(&m_index);
    EXPECT_TRUE(page.Create(nullptr, &m_h, 7, wxRect(0, 0, 300, 600), 2));
    page.Free(true);
}

TEST_F(SearchPageTest, LayoutFollowsTheSize)
{
    ASSERT_TRUE(StartSearch({}));
    struct SIZE_CASE
    {
        int w, h;
    };
    for (const SIZE_CASE& c : {SIZE_CASE{300, 700}, SIZE_CASE{220, 420}})
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        Search().MoveSprite(0, 0, c.w, c.h);
        EXPECT_EQ(wxRect(1, 1, c.w - 11, 27), Search().GetToolPanel().m_rectInParent);
        // Refresh keeps its distance from the right edge, with x = 262 at width 300 and 182 at
        // width 220, while the GPS tool stays at 90.
        EXPECT_EQ(wxRect(c.w - 38, 0, 28, 28), Search().GetToolPanel().GetItem(CSSearchPage::TOOL_REFRESH)->rect);
        EXPECT_EQ(wxRect(90, 0, 28, 28), Search().GetToolPanel().GetItem(CSSearchPage::TOOL_RENAME_GPS)->rect);
        EXPECT_EQ(wxRect(5, c.h - 45, 40, 40), Search().GetProgress().m_rectInParent);
        // At height 700 the tree runs from 32 to 652 and the progress wheel starts at 655; at 420
        // the figures are 372 and 375. The gap of 3 pixels stays.
        EXPECT_EQ(wxRect(0, 32, c.w, c.h - 80), Search().GetTree().m_rectInParent);
    }
}

TEST_F(SearchPageTest, ToolbarFollowsTheSelectedNode)
{
    ASSERT_TRUE(StartSearch({Dated(L"/p/a.jpg", 2020, 5, 1), Tagged(L"/p/b.jpg", L"sea"),
                             Placed(L"/p/c.jpg", 48.85, -2.35)}));
    // A catalogue of the user's under the catalogue root.
    CSearchNode* pCatalog = Node(Search().GetCatalogRoot(), L"Holidays", true, true);
    // The catalogue was hung into the node tree directly, without a command, so the rows have to
    // be renewed by hand.
    Search().RefreshTree();
    CSearchNode* pYear = Child(Search().GetTimeNode(), L"2020");
    CSearchNode* pTag = Child(Search().GetTagNode(), L"sea");
    // Also guards the index 0 in the next line, which needs at least one GPS place.
    ASSERT_TRUE(pYear && pTag && !Search().GetGPSNode()->m_rgChilds.empty());
    CSearchNode* pPlace = dynamic_cast<CSearchNode*>(Search().GetGPSNode()->m_rgChilds[0]);
    struct TOOL_CASE
    {
        const char* pszWhat;
        CSearchNode* pNode;
        bool b11, b12, b13, b15, b14; // the rules, which the items follow
    };
    // The flags stand in the order 11, 12, 13, 15, 14, the same as rgTools below. Tool 14 is on
    // for the four nodes below a root and off for both roots; 15 is on for the GPS place alone.
    const TOOL_CASE rgCases[] = {
        {"time root", Search().GetTimeNode(), false, false, false, false, false},
        {"year", pYear, false, false, false, false, true},
        {"tag", pTag, false, false, false, false, true},
        {"GPS place", pPlace, false, false, false, true, true},
        {"catalogue root", Search().GetCatalogRoot(), true, false, false, false, false},
        {"catalogue", pCatalog, true, true, true, false, true},
    };
    for (const TOOL_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Every node shown: the tree's rows reach it.
        for (CTreeNode* p = c.pNode->m_pParent; p; p = p->m_pParent)
            p->m_bExpanded = true;
        Search().RefreshTree();
        Choose(c.pNode);
        // If the click had hit another row, the toolbar checks below would be about the wrong
        // node, so the case stops here.
        ASSERT_EQ(c.pNode, Search().GetTree().GetCurSelNode());
        const uint32_t rgTools[] = {11, 12, 13, 15, 14};
        const bool rgRules[] = {c.b11, c.b12, c.b13, c.b15, c.b14};
        for (size_t i = 0; i < 5; ++i)
        {
            // The rule is asked directly first and the real item second, so a failure tells a
            // wrong rule from a toolbar that was not updated.
            EXPECT_EQ(rgRules[i], CSSearchPage::ToolRule(rgTools[i], c.pNode)) << rgTools[i];
            EXPECT_EQ(rgRules[i], Search().GetToolPanel().GetItem(rgTools[i])->bEnabled)
                << rgTools[i];
        }
    }
    EXPECT_FALSE(CSSearchPage::ToolRule(14, nullptr));
}

TEST_F(SearchPageTest, ScanReportsRebuildTheTreesAndStopTheIndicator)
{
    ASSERT_TRUE(StartSearch({}));
    EXPECT_TRUE(Search().GetProgress().m_bVisible) << "busy while the index is scanned";
    EXPECT_TRUE(Search().GetTimeNode()->m_rgChilds.empty());
    // The index now has photos, but the page learns of them only from the report that follows.
    Fill(m_index, TwoYears());
    ReportScan(PHOTO_SCAN_ENDED);
    EXPECT_FALSE(Search().GetProgress().m_bVisible);
    // Six photos give two years: the undated one adds no node.
    EXPECT_EQ((std::vector<std::wstring>{L"2020", L"2021"}), ChildNames(Search().GetTimeNode()));
    ToggleExpand(Search().GetTimeNode());
    EXPECT_GE(Row(Child(Search().GetTimeNode(), L"2020")), 0) << "the tree shows the new nodes";
}

TEST_F(SearchPageTest, AFailedIndexLoadStopsTheIndicatorWithEmptyTrees)
{
    ASSERT_TRUE(StartSearch({}));
    ReportScan(PHOTO_SCAN_LOAD_FAILED);
    EXPECT_FALSE(Search().GetProgress().m_bVisible);
    for (CSearchNode* p : {Search().GetTimeNode(), Search().GetGPSNode(), Search().GetTagNode(),
                           Search().GetNoExifNode()})
        EXPECT_TRUE(p->m_rgChilds.empty()) << Narrow(Name(p));
    // The top nodes themselves stay; only their children are missing.
    EXPECT_EQ(5u, Search().GetRoot().m_rgChilds.size());
}

TEST_F(SearchPageTest, TopNodesListNothingAndAMonthListsItsPhotosOnly)
{
    ASSERT_TRUE(StartSearch(TwoYears()));
    for (CTreeNode* pTop : Search().GetRoot().m_rgChilds)
    {
        SCOPED_TRACE(Narrow(Name(pTop)));
        Choose(pTop);
        EXPECT_EQ(0, List().GetItemCount());
    }
    CSearchNode* pYear = Child(Search().GetTimeNode(), L"2020");
    ASSERT_TRUE(pYear);
    // The months are named by the texts of their keys, so sorting by name would not ensure this
    // order.
    EXPECT_EQ((std::vector<std::wstring>{Str("Nov"), Str("Dec")}), ChildNames(pYear)) << "December after November";
    ToggleExpand(Search().GetTimeNode());
    ToggleExpand(pYear);
    Choose(Month(2020, "Dec"));
    EXPECT_EQ((std::vector<std::wstring>{L"dec1", L"dec2"}), Names());
    EXPECT_EQ(2, Month(2020, "Dec")->m_nFound);
    Choose(pYear);
    // The year gathers its months, two photos from November and two from December. March 2021 and
    // the undated photo stay out.
    EXPECT_EQ(4, List().GetItemCount());
}

TEST_F(SearchPageTest, NearbyPlacesShareACoarseNodeWithTwoFineOnes)
{
    ASSERT_TRUE(StartSearch({Placed(L"/p/a.jpg", 48.80, 2.30), Placed(L"/p/b.jpg", 48.85, 2.30),
                             Placed(L"/p/south.jpg", -33.90, -18.40), Tagged(L"/p/nowhere.jpg", L"")}));
    CSearchNode* pGps = Search().GetGPSNode();
    // Four photos give two coarse places: a and b share one, the southern photo has its own, and
    // the one without a position has none.
    ASSERT_EQ(2u, pGps->m_rgChilds.size());
    // Latitudes 48.80 and 48.85 both fall under 48.8. In these labels a positive second coordinate
    // reads W and a negative one E.
    EXPECT_EQ(L"48.8N,2.3W", Name(pGps->m_rgChilds[0]));
    EXPECT_EQ((std::vector<std::wstring>{L"48.80N,2.30W", L"48.85N,2.30W"}), ChildNames(pGps->m_rgChilds[0]));
    EXPECT_EQ(L"33.9S,18.4E", Name(pGps->m_rgChilds[1]));
    ToggleExpand(pGps);
    Choose(pGps->m_rgChilds[0]);
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), Names()) << "the photo without a position is nowhere";
}

TEST_F(SearchPageTest, SeveralOtherTypesGiveOneOtherTypeNode)
{
    PHOTO png = Tagged(L"/p/a.png", L""), tif = Tagged(L"/p/b.tif", L""), bmp = Tagged(L"/p/c.bmp", L"");
    png.byType = 2;
    tif.byType = 4;
    bmp.byType = 5;
    // This photo has EXIF data and must still be found under the node for other types.
    bmp.bExif = true;
    ASSERT_TRUE(StartSearch({png, Tagged(L"/p/d.jpg", L""), tif, bmp}));
    // Types 2, 4 and 5 are joined in one node, which stands before the JPG node.
    EXPECT_EQ((std::vector<std::wstring>{Str("OtherType"), Str("JPGFile")}), ChildNames(Search().GetNoExifNode()));
    ToggleExpand(Search().GetNoExifNode());
    Choose(Child(Search().GetNoExifNode(), Str("OtherType")));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), Names()) << "with EXIF too";
}

TEST_F(SearchPageTest, TheSearchStopsAtItsCap)
{
    std::vector<PHOTO> rg;
    // Three more matches than the cap, all in one month. The day runs from 1 to 28 and is valid in
    // July, and starting at 1000 keeps the names equally long, so they sort in the order of
    // filling.
    for (int i = 0; i < SearchRun::MAX_FOUND + 3; ++i)
        rg.push_back(Dated(L"/p/img" + std::to_wstring(1000 + i) + L".jpg", 2019, 7, 1 + i % 28));
    ASSERT_TRUE(StartSearch(rg));
    ToggleExpand(Search().GetTimeNode());
    ToggleExpand(Child(Search().GetTimeNode(), L"2019"));
    Choose(Month(2019, "Jul"));
    EXPECT_EQ(SearchRun::MAX_FOUND, List().GetItemCount());
    // The node's count stops at the cap as well and does not tell how many photos would match. The
    // last one kept is img1511.
    EXPECT_EQ(SearchRun::MAX_FOUND, Month(2019, "Jul")->m_nFound);
    EXPECT_EQ(nullptr, Item(L"img1512")) << "the 513th match is not added";
}

TEST_F(SearchPageTest, CollapsingTheNodeAroundTheSelectionSelectsIt)
{
    ASSERT_TRUE(StartSearch(TwoYears()));
    CSearchNode* pYear = Child(Search().GetTimeNode(), L"2020");
    ToggleExpand(Search().GetTimeNode());
    ToggleExpand(pYear);
    Choose(Month(2020, "Nov"));
    // Makes sure November is the shown node; otherwise the collapse below would prove nothing.
    ASSERT_EQ(Month(2020, "Nov"), Search().GetCurNode());
    ToggleExpand(pYear);
    EXPECT_EQ(pYear, Search().GetTree().GetCurSelNode());
    // The page's node has to move up with the tree's selection, or the list would go on showing a
    // month that has no row.
    EXPECT_EQ(pYear, Search().GetCurNode());
    EXPECT_EQ(4, List().GetItemCount()) << "the year's photos";
    // Collapsing a node that does not hold the selection leaves it.
    ToggleExpand(Search().GetTagNode());
    ToggleExpand(Search().GetTagNode());
    EXPECT_EQ(pYear, Search().GetTree().GetCurSelNode());
}

TEST_F(SearchPageTest, ARebuildWhileAMonthIsShownForgetsItBeforeTheNodesGo)
{
    ASSERT_TRUE(StartSearch(TwoYears()));
    ToggleExpand(Search().GetTimeNode());
    ToggleExpand(Child(Search().GetTimeNode(), L"2020"));
    Choose(Month(2020, "Dec"));
    ASSERT_EQ(Month(2020, "Dec"), Search().GetCurNode());
    // The rebuild runs straight away (no posted selection message in between) and the refresh follows at once.
    wxSharedPtr<SPRITE_MES> pReport(new SPRITE_MES);
    pReport->nMessage = MSG_PHOTO_SCAN;
    pReport->wParam = PHOTO_SCAN_ENDED;
    // Handled directly instead of through ReportScan, whose Settle would let other messages run
    // before the checks.
    Search().ProcessMessage(pReport);
    EXPECT_EQ(nullptr, Search().GetCurNode());
    // A refresh searches the current node again. Had the page kept the old month, this would use a
    // node that the rebuild has already removed.
    Page().Refresh();
    Settle();
    // Checked again after Settle, as a message still waiting could have set the node once more.
    EXPECT_EQ(nullptr, Search().GetCurNode());
    EXPECT_EQ(2, List().GetItemCount()) << "the list keeps what it showed";
}

TEST_F(SearchPageTest, RefreshSearchesTheShownNodeAgain)
{
    ASSERT_TRUE(StartSearch(TwoYears()));
    ToggleExpand(Search().GetTimeNode());
    ToggleExpand(Child(Search().GetTimeNode(), L"2020"));
    Choose(Month(2020, "Dec"));
    // No scan report follows, so the tree is not rebuilt and December stays chosen. Fill adds to
    // the earlier records, which makes three December photos.
    Fill(m_index, {Dated(L"/p/dec3.jpg", 2020, 12, 31)});
    ClickTool(CSSearchPage::TOOL_REFRESH);
    EXPECT_EQ((std::vector<std::wstring>{L"dec1", L"dec2", L"dec3"}), Names());
    Fill(m_index, {Dated(L"/p/dec4.jpg", 2020, 12, 30)});
    Page().Refresh(); // the album's refresh in search mode
    EXPECT_EQ(4, List().GetItemCount());
}

TEST_F(SearchPageTest, TheSearchModeCommandShowsTheSearchPageAndTheFolderCommandLeavesIt)
{
    // StartPage alone leaves the album in folder mode, so the change of mode below comes from the
    // command.
    ASSERT_TRUE(StartPage());
    Page().PostMessage(11, AlbumCmd::SEARCH_MODE, 0, nullptr);
    Settle();
    EXPECT_EQ(1, Page().GetFolderMode());
    EXPECT_EQ(&Search(), Page().GetLeftFrame().GetCurPage());
    Page().PostMessage(11, AlbumCmd::FOLDER_MODE, 0, nullptr);
    Settle();
    EXPECT_EQ(0, Page().GetFolderMode());
}

// ------------------------------------------------------------------ place names

class SearchPlaceNameTest : public CSearchPageFixture
{
protected:
    std::vector<PHOTO> Places() { return {Placed(L"/p/a.jpg", 48.80, 2.30), Placed(L"/p/b.jpg", 48.85, 2.30)}; }
    // The prompt's text replaced with the name, then OK.
    static CModalScript NameIt(const std::wstring& szName)
    {
        CModalScript script;
        // From the end of the text, one Backspace for each character a name may have empties the
        // prompt whatever it proposes; surplus ones do nothing.
        script.Key(WXK_END);
        for (int i = 0; i < CSSearchPage::PLACE_NAME_CHARS; ++i)
            script.Key(WXK_BACK);
        script.Type(szName).Click(5100);
        return script;
    }
    // at(0) throws when there is no GPS place, instead of reading past an empty list.
    CSearchNode* Coarse() { return dynamic_cast<CSearchNode*>(Search().GetGPSNode()->m_rgChilds.at(0)); }
    // Chooses the coarse place and answers the naming prompt with the script's steps.
    void Rename(CModalScript script)
    {
        // This toggles, so a second Rename on the same page would close the GPS node and Choose
        // would find no row.
        ToggleExpand(Search().GetGPSNode());
        Choose(Coarse());
        m_h.ExpectModal(std::move(script));
        ClickTool(CSSearchPage::TOOL_RENAME_GPS);
        EXPECT_TRUE(m_h.GetModalStack().empty());
    }
    // Closes the album and starts it again on the same settings and index.
    void Restart()
    {
        // The old page is freed and its remaining messages are pumped before a new one starts. The
        // index and the settings belong to the fixture and carry over.
        m_pPage->Free(true);
        m_pPage.reset();
        m_h.Pump();
        ASSERT_TRUE(StartPage());
        EnterSearchMode();
    }
    // The place-name file's path in the preset folder.
    static std::string PlaceFile()
    {
        // The call fills both buffers; only the full path is used, as UTF-8 for the file
        // functions.
        wchar_t szFolder[STRUCT_FILE_PATH_LEN] = {}, szPath[STRUCT_FILE_PATH_LEN] = {};
        EXPECT_TRUE(PresetFilePath(GPS_NAME_FILE, szFolder, szPath));
        return wxString(szPath).ToStdString(wxConvUTF8);
    }
};

TEST_F(SearchPlaceNameTest, ANameSurvivesARebuildAndASecondStart)
{
    ASSERT_TRUE(StartSearch(Places()));
    Rename(NameIt(L"Paris"));
    EXPECT_EQ(L"Paris", Name(Coarse()));
    // The rebuild makes new nodes with coordinate labels, so the name has to be applied again from
    // the stored list.
    ReportScan(PHOTO_SCAN_ENDED);
    EXPECT_EQ(L"Paris", Name(Coarse()));
    EXPECT_EQ((std::vector<std::wstring>{L"48.80N,2.30W", L"48.85N,2.30W"}), ChildNames(Coarse()))
        << "the fine places keep their own labels";
    Restart();
    EXPECT_EQ(L"Paris", Name(Coarse()));
    // Still one entry: the restart reads the name back without adding it twice.
    EXPECT_EQ(1u, Search().GetGpsNames().m_rgItems.size());
}

TEST_F(SearchPlaceNameTest, CancelChangesNothing)
{
    ASSERT_TRUE(StartSearch(Places()));
    Rename(CModalScript().Type(L"Elsewhere").Click(5101));
    EXPECT_EQ(L"48.8N,2.3W", Name(Coarse()));
    EXPECT_TRUE(Search().GetGpsNames().m_rgItems.empty());
    // Cancel does not even create the file.
    EXPECT_FALSE(fs::exists(PlaceFile()));
}

TEST_F(SearchPlaceNameTest, ALongNameKeepsItsFirst31Characters)
{
    ASSERT_TRUE(StartSearch(Places()));
    const std::wstring szLong = L"abcdefghijklmnopqrstuvwxyz0123456789ABCD"; // 40 characters
    Rename(NameIt(szLong));
    // The 26 letters and the digits 0 to 4 make the 31 characters kept.
    EXPECT_EQ(szLong.substr(0, 31), Name(Coarse()));
    Restart();
    EXPECT_EQ(szLong.substr(0, 31), Name(Coarse()));
}

TEST_F(SearchPlaceNameTest, ANameThatCannotBeSavedIsReportedAndKeptForTheRun)
{
    ASSERT_TRUE(StartSearch(Places()));
    // A folder where the file should be: the save's rename cannot replace it.
    fs::create_directories(PlaceFile());
    std::vector<std::wstring> rgBoxes;
    ToggleExpand(Search().GetGPSNode());
    Choose(Coarse());
    // Rename is not used because two boxes appear. The naming prompt must be queued first and the
    // error box second, and both before the click.
    m_h.ExpectModal(NameIt(L"Harbour"));
    AnswerNextBox(rgBoxes);
    ClickTool(CSSearchPage::TOOL_RENAME_GPS);
    EXPECT_EQ((std::vector<std::wstring>{Str("ErrorSave")}), rgBoxes);
    EXPECT_EQ(L"Harbour", Name(Coarse()));
    // No file holds the name, so after this rebuild it can only come from the page's own list.
    ReportScan(PHOTO_SCAN_ENDED);
    EXPECT_EQ(L"Harbour", Name(Coarse())) << "kept until the program closes";
}
} // namespace
