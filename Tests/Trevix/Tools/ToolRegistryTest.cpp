// The tool registry on the real icon strip beside the test: the fifteen tools created in table order with their ids,
// icon cells, names and start-up lines; a tool that cannot be created stops the creation with nothing registered; a
// missing or short strip fails cleanly (no read past the strip); no tool keeps an icon of a strip a later creation
// freed; IsTool, Free and the built table.
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Tools/ToolManagement.h"
#include "Tests/Common/RecordingEditTool.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/ToolTestBench.h"
#include "Tests/Support/SpriteHarness.h"
#include "Tests/Support/TestResources.h"

namespace fs = std::filesystem;

namespace
{
// A tool whose creation fails after the base's, as a tool whose panel cannot be built would.
class CFailingTool : public CTool
{
public:
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override
    {
        CTool::Create(nID, pIcon, pszName);
        return false;
    }
};

// The skin folder points at a folder of the test's own for its lifetime.
class CSkinFolderSwap
{
public:
    explicit CSkinFolderSwap(const std::string& szFolder) : m_szOld(g_App.m_Skin.m_szSkinFolder)
    {
        g_App.m_Skin.m_szSkinFolder = std::wstring(szFolder.begin(), szFolder.end()) + L"/";
    }
    ~CSkinFolderSwap() { g_App.m_Skin.m_szSkinFolder = m_szOld; }

private:
    std::wstring m_szOld;
};

// The shipped strip cut to its first nCells cells, written into the folder as "toolbar.png".
bool WriteShortStrip(const std::string& szFolder, int nCells)
{
    CHalvicImage8 full;
    if (!full.LoadFile(g_App.m_BasicRes.GetSkinPath(L"toolbar.png").c_str()))
        return false;
    CHalvicImage8 cut;
    const int w = nCells * CToolManagement::ICON_CELL_WIDTH;
    if (!cut.Create(static_cast<uint32_t>(w), full.m_nHeight))
        return false;
    for (uint32_t y = 0; y < full.m_nHeight; ++y)
        for (int x = 0; x < w; ++x)
            cut.PutPixel(x, static_cast<int>(y), full.GetPixel(x, static_cast<int>(y)));
    const std::string szPath = szFolder + "/toolbar.png";
    return cut.SaveToFile(std::wstring(szPath.begin(), szPath.end()).c_str(), /*bWithAlpha=*/true);
}

// The start-up lines of a creation that got through the strip and the first nRowsCreated rows.
std::vector<std::wstring> ExpectedLog(int nRowsCreated)
{
    std::vector<std::wstring> rg = {L"Create tools", L"Create tools - Image List OK"};
    for (int i = 0; i < nRowsCreated; ++i)
        rg.emplace_back(CToolManagement::TOOL_TABLE[i].pszLogLine);
    return rg;
}

// A preview object that is no tool.
class CPlainObject : public CPreviewObject
{
};

class ToolRegistryTest : public ::testing::Test
{
protected:
    // The built tools make their panels on a window.
    void SetUp() override
    {
        ASSERT_TRUE(TestResources::Init());
        g_Tools.SetPanelWindow(&m_wnd);
    }
    void TearDown() override { g_Tools.SetPanelWindow(nullptr); }

    CSpriteHarness m_wnd;
};
} // namespace

TEST_F(ToolRegistryTest, CreatesTheFifteenToolsInTableOrderWithTheirIdsIconsAndNames)
{
    CRegisteredTools tools;
    ASSERT_TRUE(tools.IsCreated());
    EXPECT_EQ(ExpectedLog(CToolManagement::TOOL_COUNT), tools.LogLines());
    const std::vector<CTool*>& rgTools = g_Tools.GetRegistered();
    ASSERT_EQ(static_cast<size_t>(CToolManagement::TOOL_COUNT), rgTools.size());
    for (int i = 0; i < CToolManagement::TOOL_COUNT; ++i)
    {
        const CToolManagement::TOOL_ROW& row = CToolManagement::TOOL_TABLE[i];
        SCOPED_TRACE(row.pszNameKey);
        CTool* pTool = rgTools[static_cast<size_t>(i)];
        EXPECT_EQ(g_Tools.GetTool(row.nID), pTool) << "registered in table order";
        EXPECT_EQ(row.nID, pTool->m_nID);
        EXPECT_EQ(g_Tools.GetImageList().At(row.nIconCell), pTool->m_pIcon) << "the row's cell of the strip";
        EXPECT_EQ(24u, pTool->m_pIcon->m_nWidth);
        EXPECT_EQ(std::wstring(Str(row.pszNameKey)), pTool->m_szName) << "the text of the key, not the key";
        EXPECT_FALSE(std::wstring(pTool->m_szName).empty());
        EXPECT_TRUE(g_Tools.IsTool(pTool));
        EXPECT_GE(pTool->GetToolType(), CPreviewObject::TYPE_TOOL);
        // Shells have no panel; a built tool has one when it has settings (the move tool, the selection tools and
        // the colour-range tool have none).
        const std::set<unsigned int> setNoSettings = {
            CToolManagement::ID_MOVE,     CToolManagement::ID_POLYGON_SEL, CToolManagement::ID_RECT_SEL,
            CToolManagement::ID_ROUND_SEL, CToolManagement::ID_FREE_SEL,   CToolManagement::ID_COLOR_RANGE};
        if (!row.bBuilt)
        {
            EXPECT_EQ(nullptr, pTool->m_pPanel) << "shells have no panel";
        }
        else if (setNoSettings.count(row.nID) == 0)
        {
            EXPECT_NE(nullptr, pTool->m_pPanel) << "built tools with settings have a panel";
        }
        // A built tool that cannot run (the colour-range tool without its dialog) counts as a shell.
        const bool bBuilt = row.bBuilt && pTool->CanRun();
        EXPECT_EQ(bBuilt, g_Tools.IsBuilt(row.nID));
        EXPECT_EQ(!bBuilt, g_Tools.IsShell(pTool));
    }
    // Ids 3 and 14 belong to no tool.
    for (unsigned int nID : {0u, 3u, 14u, 18u, 99999u})
    {
        EXPECT_EQ(nullptr, g_Tools.GetTool(nID)) << nID;
        EXPECT_FALSE(g_Tools.IsBuilt(nID)) << nID;
    }
}

TEST_F(ToolRegistryTest, IsToolAnswersOnlyForRegisteredTools)
{
    CRecordingEditTool other;
    CPlainObject plain;
    {
        CRegisteredTools tools;
        ASSERT_TRUE(tools.IsCreated());
        EXPECT_FALSE(g_Tools.IsTool(nullptr));
        EXPECT_FALSE(g_Tools.IsTool(&other)) << "a tool object the registry does not hold";
        EXPECT_FALSE(g_Tools.IsTool(&plain));
        EXPECT_TRUE(g_Tools.IsTool(g_Tools.GetTool(CToolManagement::ID_TEXT)));
    }
    EXPECT_FALSE(g_Tools.IsTool(g_Tools.GetTool(CToolManagement::ID_TEXT))) << "freed: nothing is registered";
}

TEST_F(ToolRegistryTest, AFailureInRowFiveLeavesRowsOneToFourCreatedAndNothingRegistered)
{
    CFailingTool failing;
    CRegisteredTools tools({}, /*bCreate=*/false);
    ASSERT_TRUE(g_Tools.ReplaceTool(CToolManagement::TOOL_TABLE[4].nID, &failing, /*bBuilt=*/false));
    EXPECT_FALSE(g_Tools.Create());
    EXPECT_EQ(ExpectedLog(4), tools.LogLines()) << "the log shows the last tool that was created";
    EXPECT_TRUE(g_Tools.GetRegistered().empty());
    for (int i = 0; i < CToolManagement::TOOL_COUNT; ++i)
    {
        const CToolManagement::TOOL_ROW& row = CToolManagement::TOOL_TABLE[i];
        SCOPED_TRACE(row.pszNameKey);
        CTool* pTool = g_Tools.GetTool(row.nID);
        EXPECT_FALSE(g_Tools.IsTool(pTool));
        if (i < 4)
        {
            EXPECT_EQ(row.nID, pTool->m_nID) << "created";
        }
    }
}

TEST_F(ToolRegistryTest, AFailedSecondCreateUnregistersTheFirstOnes)
{
    CFailingTool failing;
    CRegisteredTools tools;
    ASSERT_TRUE(tools.IsCreated());
    ASSERT_TRUE(g_Tools.ReplaceTool(CToolManagement::ID_CAMERA, &failing, /*bBuilt=*/false));
    EXPECT_FALSE(g_Tools.Create());
    EXPECT_TRUE(g_Tools.GetRegistered().empty());
    EXPECT_FALSE(g_Tools.IsTool(g_Tools.GetTool(CToolManagement::ID_POLYGON_SEL)));
}

TEST_F(ToolRegistryTest, NoToolKeepsAnIconOfTheStripALaterCreationFreed)
{
    // A second creation leaves the own tool of row 5 out: a replacement takes the row, or a failing tool sits in it
    // and the rows after it are not created either. Every own tool is back in its row afterwards, where the next
    // page's palette copies its icon.
    for (const bool bFails : {false, true})
    {
        SCOPED_TRACE(bFails ? "a failing tool in row 5" : "a replacement in row 5");
        {
            CRegisteredTools first;
            ASSERT_TRUE(first.IsCreated());
        }
        CRecordingEditTool replacement;
        CFailingTool failing;
        {
            CRegisteredTools second({}, /*bCreate=*/false);
            CTool* pRowFive = bFails ? static_cast<CTool*>(&failing) : &replacement;
            ASSERT_TRUE(g_Tools.ReplaceTool(CToolManagement::TOOL_TABLE[4].nID, pRowFive, /*bBuilt=*/!bFails));
            EXPECT_EQ(!bFails, g_Tools.Create());
        }
        for (const CToolManagement::TOOL_ROW& row : CToolManagement::TOOL_TABLE)
        {
            const CHalvicImage8* pIcon = g_Tools.GetTool(row.nID)->m_pIcon;
            EXPECT_TRUE(!pIcon || pIcon == g_Tools.GetImageList().At(row.nIconCell))
                << row.pszNameKey << ": no icon, or the row's cell of the strip held now";
        }
    }
}

TEST_F(ToolRegistryTest, AMissingStripFailsWithNoFurtherLine)
{
    CTempDir dir;
    CSkinFolderSwap swap(dir.Path());
    CRegisteredTools tools({}, /*bCreate=*/false);
    EXPECT_FALSE(g_Tools.Create());
    EXPECT_EQ(std::vector<std::wstring>{L"Create tools"}, tools.LogLines());
    EXPECT_TRUE(g_Tools.GetRegistered().empty());
}

TEST_F(ToolRegistryTest, AStripOfSixteenCellsFailsTheToolThatNeedsCellSixteen)
{
    CTempDir dir;
    ASSERT_TRUE(WriteShortStrip(dir.Path(), 16));
    // The pictures the built tools load besides their icons.
    for (const char* pszName : {"lock.png", "ok.png", "undoreset.png", "freetrans.png"})
    {
        const std::wstring szFrom = g_App.m_BasicRes.GetSkinPath(std::wstring(pszName, pszName + std::strlen(pszName)));
        ASSERT_TRUE(fs::copy_file(fs::path(szFrom), fs::path(dir.File(pszName)))) << pszName;
    }
    CSkinFolderSwap swap(dir.Path());
    CRegisteredTools tools({}, /*bCreate=*/false);
    // The text tool (row 10) has cell 16: the rows before it are created, it is not, nothing is registered.
    EXPECT_FALSE(g_Tools.Create());
    EXPECT_EQ(16, g_Tools.GetImageList().Size());
    EXPECT_EQ(ExpectedLog(9), tools.LogLines());
    EXPECT_TRUE(g_Tools.GetRegistered().empty());
    EXPECT_EQ(nullptr, g_Tools.GetImageList().At(16));
}

TEST_F(ToolRegistryTest, FreeEmptiesTheRegistrationAndFreesTheToolsPanelsAndTwiceIsHarmless)
{
    CSpriteHarness& h = m_wnd;
    CRecordingEditTool tool;
    CPanelSprite panel;
    ASSERT_TRUE(panel.Create(nullptr, &h, 30000, wxRect(0, 0, 10, 10), 4));
    ASSERT_TRUE(panel.AddItem(7, wxRect(0, 0, 20, 20), 1, nullptr, nullptr, nullptr));
    tool.m_pPanel = &panel;
    CRegisteredTools tools({{CToolManagement::ID_MOVE, &tool}});
    ASSERT_TRUE(tools.IsCreated());
    ASSERT_TRUE(g_Tools.IsTool(&tool));
    g_Tools.Free();
    EXPECT_TRUE(g_Tools.GetRegistered().empty());
    EXPECT_FALSE(g_Tools.IsTool(&tool));
    EXPECT_FALSE(panel.GetItem(7)) << "the panel's items were freed";
    EXPECT_EQ(&panel, tool.m_pPanel) << "the tool keeps its panel object";
    EXPECT_NE(nullptr, g_Tools.GetTool(CToolManagement::ID_TEXT)->m_pIcon) << "the tools and their icons stay";
    g_Tools.Free();
    EXPECT_TRUE(g_Tools.GetRegistered().empty());
}

TEST_F(ToolRegistryTest, ReplacedRowsAndTheBuiltTableGoBackToTheTable)
{
    CRecordingEditTool tool;
    CTool* pOwn = g_Tools.GetTool(CToolManagement::ID_TEXT);
    ASSERT_TRUE(g_Tools.ReplaceTool(CToolManagement::ID_TEXT, &tool, /*bBuilt=*/false));
    EXPECT_EQ(&tool, g_Tools.GetTool(CToolManagement::ID_TEXT));
    EXPECT_FALSE(g_Tools.IsBuilt(CToolManagement::ID_TEXT));
    EXPECT_TRUE(g_Tools.IsShell(&tool));
    EXPECT_FALSE(g_Tools.ReplaceTool(3, &tool, true)) << "no row for id 3";
    g_Tools.RestoreTools();
    EXPECT_EQ(pOwn, g_Tools.GetTool(CToolManagement::ID_TEXT));
    EXPECT_TRUE(g_Tools.IsBuilt(CToolManagement::ID_TEXT)) << "the table's flag again";
    EXPECT_FALSE(g_Tools.IsShell(&tool)) << "a tool of no row is no shell";
    EXPECT_FALSE(g_Tools.IsShell(nullptr));
}
