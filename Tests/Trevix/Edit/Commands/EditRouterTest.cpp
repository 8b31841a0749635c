// The editor page's command router on a headless window: the route table's expected state for every command id and
// its neighbours, each built command reaching exactly its handler once (a spy), unbuilt and unknown ids doing and
// posting nothing, and the real handlers of the router's own commands: the view's commands posted on, languages,
// skins, close, About, help, settings and the program's plug-in folder.
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/Localize.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Launcher.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"

namespace
{
// The ids of the editor's command ranges and one beyond each end.
std::vector<uint32_t> CommandIdsAndNeighbours()
{
    // Each id is sent once by the tests that walk this list, so the ranges and the single ids
    // below must not overlap.
    std::vector<uint32_t> rg;
    // Both ends of a pair are included. {10000, 10013} thus covers the routed ids 10001 to 10012
    // plus 10000 and 10013, which must find no route. A command added at the edge of a range needs
    // its pair widened, or its new neighbour goes untested.
    const std::pair<uint32_t, uint32_t> rgRanges[] = {{10000, 10013}, {11000, 11013}, {12000, 12009},
                                                      {13000, 13033}, {16000, 16011}, {18000, 18003},
                                                      {20000, 20003}, {21000, 21012}, {21499, 21600},
                                                      {22000, 22006}, {23000, 23015}};
    for (const auto& range : rgRanges)
        for (uint32_t n = range.first; n <= range.second; n++)
            rg.push_back(n);
    // 16001 to 16998 is too long a run to list in full, so one id from its middle and its last id
    // stand for it. 16999, 17000 and 9999 lie outside the routes, and 0 and 0xFFFFFFFF are the
    // extremes of the id type.
    for (uint32_t n : {16500u, 16998u, 16999u, 17000u, 9999u, 0u, 0xFFFFFFFFu})
        rg.push_back(n);
    return rg;
}

// The handler each id names, and which of them are built while every tool is a shell and no dialog is registered.
// Ids not listed have no route.
struct EXPECTED_ROUTE
{
    // Compared by content with the route's own name. Several ids may share a name, as 10002 and
    // 10003 share "OnRotate", so the name alone does not tell which command arrived.
    const char* pszHandler;
    // False would mean that the route exists but its command must stay silent: the spy test then
    // expects no call for it.
    bool bBuilt;
};

// Fills the fixed list first and adds the two long runs by loop. Callers look ids up with find,
// because operator[] would insert an empty entry for an unrouted id.
std::map<uint32_t, EXPECTED_ROUTE> ExpectedRoutes()
{
    // A gap is an expectation too: 11009 and 11010 are missing here but lie in the tested range
    // 11000 to 11013, so a route that appears for either of them fails the table test.
    std::map<uint32_t, EXPECTED_ROUTE> m = {
        {10001, {"SelectTool", true}},           {10002, {"OnRotate", true}},
        {10003, {"OnRotate", true}},            {10004, {"OnRotateCavas", true}},
        {10005, {"OnRotate", true}},            {10006, {"OnRotate", true}},
        {10007, {"OnBarrelDistort", true}},      {10008, {"SelectTool", true}},
        {10009, {"OnImageSize", true}},          {10010, {"OnCavasSize", true}},
        {10011, {"OnContentAwareResize", true}}, {10012, {"SelectTool", true}},
        {11000, {"OnVisual(0)", true}},          {11001, {"OnAutoLevel", true}},
        {11002, {"OnAutoLevel", true}},         {11003, {"OnSpotMetering", true}},
        {11004, {"OnBrightandContrast", true}}, {11005, {"OnCurve", true}},
        {11006, {"OnThreshold", true}},         {11007, {"OnFilmEdit", true}},
        {11008, {"OnEnhanceDynamic", true}},     {11011, {"OnAutoLevel", true}},
        {11012, {"OnAutoLevel", true}},         {12001, {"OnAutoWB", true}},
        {12002, {"OnVisual(1)", true}},          {12003, {"OnWB", true}},
        {12004, {"OnHSBCurve", true}},           {12005, {"OnColorEnhance", true}},
        {12006, {"OnColorMixer", true}},        {12007, {"OnToneMaker", true}},
        {12008, {"OnAdjColor", true}},           {13001, {"OnNoiseNR", true}},
        {13002, {"OnCleanSkin", true}},         {13003, {"SelectTool", true}},
        {13004, {"OnSharpen", true}},           {13005, {"OnAdvSharpen", true}},
        {13006, {"OnEdgeShrink", true}},        {13007, {"OnBlur", true}},
        {13008, {"OnAdvBlur", true}},            {13009, {"OnLensBlur", true}},
        {13010, {"OnDiffuseFilter", true}},      {13011, {"OnStarlightFilter", true}},
        {13012, {"OnGradientFilter", true}},     {13013, {"OnInstantFilters", true}},
        {13014, {"SelectTool", true}},          {13015, {"OnSmartErase", true}},
        {13016, {"OnDefog", true}},             {13017, {"OnPurpleFringing", true}},
        {13018, {"OnDescreen", true}},          {13019, {"OnSharpenTexture", true}},
        {13020, {"OnAntiShakeBlur", true}},     {13021, {"OnDeblurring", true}},
        {13031, {"OnAddNoise", true}},          {13032, {"OnStylePaint", true}},
        {18001, {"ProcessPanelFeedback(13)", true}}, {18002, {"ProcessPanelFeedback(12)", true}},
        {20001, {"OnSave", true}},               {20002, {"ProcessPanelFeedback(22)", true}},
        {21001, {"OnClosePage", true}},          {21003, {"About", true}},
        {21004, {"Help", true}},                 {21006, {"OnSettings", true}},
        {21007, {"OpenPluginFolder", true}},     {21010, {"ChangeSkin", true}},
        {21011, {"ChangeSkin", true}},           {22001, {"HistoryButton(1)", true}},
        {22002, {"HistoryButton(2)", true}},     {22003, {"HistoryButton(3)", true}},
        {22004, {"Copy", true}},                 {22005, {"Paste", true}},
        {23001, {"MaskImage", true}},            {23002, {"MaskImage", true}},
        {23012, {"OnLoadLayer", true}},          {23013, {"OnDuplicateLayer", true}},
        {23014, {"OnChangeBase", true}},
    };
    // The view runs 16001-16010; everything above goes to its current tool.
    for (uint32_t n = 16001; n <= 16998; n++)
        m[n] = {"PostToView", true};
    // One hundred ids, 21500 to 21599, share one handler. 21499 and 21600 stay out and are tested
    // as unrouted neighbours.
    for (uint32_t n = 21500; n <= 21599; n++)
        m[n] = {"ChangeLanguage", true};
    return m;
}

// Adds to the page fixture a way to send a command and the removal of the two hooks that tests
// install outside the page.
class EditRouter : public EditPageFixture
{
protected:
    // Runs after a failed assertion as well, so a test that ends early cannot leave its hooks to
    // the next one. The hooks go first because their lambdas refer to locals of the test body,
    // which no longer exist at this point, and nothing may call them while the page is torn down.
    void TearDown() override
    {
        CEditCommandRoutes::SetSpy(nullptr);
        SetLauncherHandler(nullptr);
        EditPageFixture::TearDown();
    }
    // Sends the id the way a menu choice arrives, as a posted message, and pumps the queue, so the
    // handler has run by the time this returns and callers can check results at once.
    void Command(uint32_t nCommand)
    {
        m_pPage->PostMessage(MSG_MENU_COMMAND, nCommand, 0, nullptr);
        m_h.Pump();
    }
};

// Checks the order of the table itself, which needs no page or window.
TEST(EditCommandRoutes, RowsAscendWithoutOverlapAndNameAHandler)
{
    size_t nCount = 0;
    const EDIT_COMMAND_ROUTE* pRows = CEditCommandRoutes::GetRows(&nCount);
    // With an empty table the loop below would check nothing and still pass.
    ASSERT_GT(nCount, 0u);
    for (size_t i = 0; i < nCount; i++)
    {
        SCOPED_TRACE(pRows[i].nFirst);
        EXPECT_LE(pRows[i].nFirst, pRows[i].nLast);
        // Must hold before other tests use the name: the spy test builds a std::string from it,
        // which a null pointer does not allow.
        ASSERT_TRUE(pRows[i].pszHandler);
        if (i > 0)
        {
            // Strictly less, because a row includes its last id: after a row that ends at 10003
            // the next may start at 10004 but not at 10003.
            EXPECT_LT(pRows[i - 1].nLast, pRows[i].nFirst);
        }
    }
}

TEST(EditCommandRoutes, EveryStepIdOfARowIsAStepASchemeReplays)
{
    size_t nCount = 0;
    const EDIT_COMMAND_ROUTE* pRows = CEditCommandRoutes::GetRows(&nCount);
    size_t nWithStep = 0;
    for (size_t i = 0; i < nCount; i++)
    {
        SCOPED_TRACE(pRows[i].nFirst);
        // The lookup by id must give the same step as the row itself. Only the first id of each
        // row is asked.
        EXPECT_EQ(pRows[i].nStepID, CEditCommandRoutes::StepOf(pRows[i].nFirst));
        // Step 0 marks a command that records no step, so there is no scheme rule to check.
        if (pRows[i].nStepID == 0)
            continue;
        nWithStep++;
        EXPECT_NE(SCHEME_RECORD::NO_OPERATION, SchemeStepRule(pRows[i].nStepID).nRecord);
    }
    // Pins the number of rows with a step, so a step id lost from a row is noticed. Adding or
    // removing such a row means changing this number.
    EXPECT_EQ(37u, nWithStep);
    // Zero is the answer for a command without a step and also for 9999, which has no route at
    // all.
    EXPECT_EQ(0u, CEditCommandRoutes::StepOf(CMD_SAVE));
    EXPECT_EQ(0u, CEditCommandRoutes::StepOf(9999));
}

TEST(EditCommandRoutes, EveryIdHasItsExpectedHandlerAndBuiltState)
{
    const std::map<uint32_t, EXPECTED_ROUTE> expected = ExpectedRoutes();
    for (uint32_t nCommand : CommandIdsAndNeighbours())
    {
        SCOPED_TRACE(nCommand);
        const EDIT_COMMAND_ROUTE* pRoute = CEditCommandRoutes::Find(nCommand);
        const auto it = expected.find(nCommand);
        if (it == expected.end())
        {
            // Find gives null here, and IsBuilt must cope with the same unknown id and answer
            // false.
            EXPECT_FALSE(pRoute) << "no route expected";
            EXPECT_FALSE(CEditCommandRoutes::IsBuilt(nCommand));
            continue;
        }
        // Ends the test at the first missing route, since the next line reads through the pointer.
        ASSERT_TRUE(pRoute);
        EXPECT_STREQ(it->second.pszHandler, pRoute->pszHandler);
        EXPECT_EQ(it->second.bBuilt, CEditCommandRoutes::IsBuilt(nCommand));
    }
}

TEST_F(EditRouter, EachBuiltIdReachesExactlyItsHandlerOnceAndNothingElseDoes)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    std::vector<std::pair<std::string, uint32_t>> rgReached;
    // The spy takes the place of the real handler. Otherwise 16001 would post a second message to
    // the view and break the count of one below.
    CEditCommandRoutes::SetSpy([&](const EDIT_COMMAND_ROUTE& route, uint32_t nCommand) {
        rgReached.emplace_back(route.pszHandler, nCommand);
    });
    const std::map<uint32_t, EXPECTED_ROUTE> expected = ExpectedRoutes();
    for (uint32_t nCommand : CommandIdsAndNeighbours())
    {
        SCOPED_TRACE(nCommand);
        // Both records are emptied for each id, so a late or repeated call is charged to the id
        // that caused it.
        rgReached.clear();
        m_h.ClearMessages();
        Command(nCommand);
        const auto it = expected.find(nCommand);
        if (it != expected.end() && it->second.bBuilt)
        {
            using REACHED = std::vector<std::pair<std::string, uint32_t>>;
            // Comparing the whole list catches a second call as well as a wrong one, and the id in
            // each pair tells apart commands that share a handler name.
            EXPECT_EQ((REACHED{{it->second.pszHandler, nCommand}}), rgReached);
        }
        else
        {
            EXPECT_TRUE(rgReached.empty());
        }
        EXPECT_EQ(1u, m_h.Messages().Count()) << "only the command itself was posted: "
                                              << CMessageTap::Describe(m_h.Messages().All());
    }
    EXPECT_TRUE(m_host.m_rgCalls.empty());
}

TEST_F(EditRouter, UnbuiltAndUnknownIdsDoNothingOnTheRealPage)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    m_host.m_rgCalls.clear();
    for (uint32_t nCommand : {10000u, 11000u, 11009u, 11010u, 13020u, 13022u, 13030u, 16000u, 16999u, 23000u,
                              23003u, 23010u})
    {
        SCOPED_TRACE(nCommand);
        m_h.ClearMessages();
        Command(nCommand);
        EXPECT_EQ(1u, m_h.Messages().Count()) << CMessageTap::Describe(m_h.Messages().All());
    }
    EXPECT_TRUE(m_host.m_rgCalls.empty());
    EXPECT_EQ(nullptr, m_pPage->GetToolPage().GetCurTool());
}

TEST_F(EditRouter, ViewCommandsArePostedOnFromThePage)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    const struct
    {
        uint32_t nCommand;
        bool bPosted;
    } rgCases[] = {{16500, true}, {16011, true}, {16998, true}, {16000, false}, {16999, false}, {16001, true},
                  {16005, true}, {16009, true}, {16010, true}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nCommand);
        m_h.ClearMessages();
        Command(c.nCommand);
        // Command leaves one message to the page, so only those addressed to the view are picked
        // out.
        const std::vector<SPRITE_MES> rgToView = m_h.Messages().To(&m_pPage->GetView(), MSG_MENU_COMMAND);
        if (!c.bPosted)
        {
            EXPECT_TRUE(rgToView.empty());
            continue;
        }
        // Stops before the element is read when nothing was posted.
        ASSERT_EQ(1u, rgToView.size());
        EXPECT_EQ(c.nCommand, static_cast<uint32_t>(rgToView[0].wParam));
        EXPECT_EQ(0, static_cast<int>(rgToView[0].lParam));
        // The page names itself as the sender, although the command reached it with none.
        EXPECT_EQ(m_pPage.get(), rgToView[0].pFrom);
    }
}

TEST_F(EditRouter, LanguageCommandsActOnlyWithinTheLanguageFiles)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    // No language files at all: only the default language can be chosen.
    Command(CMD_LANGUAGE_DEFAULT);
    Command(CMD_LANGUAGE_FIRST);
    EXPECT_EQ(std::vector<std::string>{"language:"}, m_host.CallsOf("language:"));

    CLocalize languages;
    languages.m_rgFiles = {{L"/res/Deutsch.txt", L"Deutsch"}, {L"/res/Francais.txt", L"Francais"}};
    m_host.m_pLanguages = &languages;
    m_host.m_rgCalls.clear();
    // The distance from the first language id picks the file: +1 gives Francais and +0 gives
    // Deutsch. +2 and the last id lie beyond the two files and leave no record, so four commands
    // give two calls, in the order sent.
    for (uint32_t nCommand : {CMD_LANGUAGE_FIRST + 1, CMD_LANGUAGE_FIRST, CMD_LANGUAGE_FIRST + 2, CMD_LANGUAGE_LAST})
        Command(nCommand);
    EXPECT_EQ((std::vector<std::string>{"language:Francais", "language:Deutsch"}), m_host.CallsOf("language:"));
}

TEST_F(EditRouter, ApplicationCommandsReachTheMainWindowOnce)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    // Closing is the last case, so no other command is sent to a page that has been through its
    // closing steps.
    const struct
    {
        uint32_t nCommand;
        std::string szCall;
    } rgCases[] = {
        {CMD_SKIN_DEFAULT, "skin:-"}, {CMD_SKIN_BRIGHT, "skin:bright"}, {CMD_ABOUT, "about"},
        {CMD_HELP, "help"},           {CMD_SETTINGS, "settings"},       {CMD_CLOSE_PAGE, "close:1"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szCall);
        m_host.m_rgCalls.clear();
        Command(c.nCommand);
        // Closing also puts the tool down (the page's closing steps).
        std::vector<std::string> rgCalls = m_host.m_rgCalls;
        // Only this one entry is dropped. A repeated or unexpected call stays in the list and
        // fails the comparison.
        rgCalls.erase(std::remove(rgCalls.begin(), rgCalls.end(), "reset-tool"), rgCalls.end());
        EXPECT_EQ(std::vector<std::string>{c.szCall}, rgCalls);
    }
}

TEST_F(EditRouter, CloseGoesThroughThePagesClosingQuestion)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    // Two steps, the opened document and one edit on it, bring the page into the changed state
    // that the question depends on.
    ASSERT_TRUE(m_pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
    ASSERT_TRUE(m_pPage->GetHistory().Backup(HIS_TYPE_PROPERTIES, 0, L"edit", false, 0, nullptr, 0));
    // A changed page asks whether to save; "no" drops the changes and lets it close.
    m_host.m_lstAnswers = {IEditPageHost::ANSWER_NO};
    // The answer has to be queued before this call, because the question is asked and answered
    // while the messages are pumped.
    Command(CMD_CLOSE_PAGE);
    EXPECT_EQ(std::vector<std::string>{"ask:" + wxString(Str("onclosesave")).ToStdString()}, m_host.CallsOf("ask:"));
    EXPECT_EQ(std::vector<std::string>{"close:1"}, m_host.CallsOf("close:"));
}

TEST_F(EditRouter, PluginFolderAsksTheLauncherOnceForTheProgramsOwnFolder)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    std::vector<wxString> rgLaunched;
    // Records the path in place of a real launch, so the test opens no folder on the machine it
    // runs on.
    SetLauncherHandler([&](const wxString& szDocument) {
        rgLaunched.push_back(szDocument);
        return true;
    });
    // The program's folder as the settings store knows it; without one nothing is opened.
    wchar_t szSaved[std::size(g_Data.m_szAppPath)];
    // The path is global and outlives this test, so it is kept and put back. The buffer takes its
    // size from the original array, so the copy fits.
    std::wcscpy(szSaved, g_Data.m_szAppPath);
    g_Data.m_szAppPath[0] = 0;
    Command(CMD_PLUGIN_FOLDER);
    EXPECT_TRUE(rgLaunched.empty()) << "no program folder, nothing opened";
    std::wcscpy(g_Data.m_szAppPath, L"/opt/trevix/bin");
    Command(CMD_PLUGIN_FOLDER);
    // Restored before the assertion below, which leaves the test on failure and would otherwise
    // let the changed path reach later tests.
    std::wcscpy(g_Data.m_szAppPath, szSaved);
    ASSERT_EQ(1u, rgLaunched.size());
    // The handler joins the folder name with a separator: "/opt/trevix/bin" becomes
    // "/opt/trevix/bin/Plugins".
    EXPECT_EQ(wxString("/opt/trevix/bin/Plugins"), rgLaunched[0]);
    EXPECT_TRUE(m_host.m_rgCalls.empty());
}

TEST_F(EditRouter, EveryMessageReachesTheBaseHandling)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    // The base handling of the repaint message repaints the page and passes it on to the children.
    for (uint32_t nMessage : {MSG_REPAINT_TREE, MSG_MENU_COMMAND})
    {
        SCOPED_TRACE(nMessage);
        m_h.ClearMessages();
        // A menu command needs an id that has a route, here the bright skin. The repaint message
        // is sent with 0.
        m_pPage->PostMessage(nMessage, nMessage == MSG_MENU_COMMAND ? CMD_SKIN_BRIGHT : 0, 0, nullptr);
        m_h.Pump();
        // Checks both directions in one comparison: the repaint message must arrive at the view,
        // and the menu command must not cause one there.
        EXPECT_EQ(nMessage == MSG_REPAINT_TREE, !m_h.Messages().To(&m_pPage->GetView(), MSG_REPAINT_TREE).empty());
    }
}
} // namespace
