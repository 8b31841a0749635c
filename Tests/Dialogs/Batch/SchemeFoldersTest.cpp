// The scheme folders: the program's, then the user's inside the user data folder; and, once they are shared with the
// scheme runner, a scheme the user saved runs inside another scheme while a scheme outside both folders still does not.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Src/Dialogs/Batch/SchemeFolders.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/PlatformPaths.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
std::string Narrow(const std::wstring& sz)
{
    std::string szOut;
    EXPECT_TRUE(WideToMultiByte(sz.c_str(), szOut));
    return szOut;
}

class SchemeFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_Data.Init(m_folders.Paths(), /*bSweepTemp=*/false));
        m_rgRunnerFolders = GetNestedSchemeFolders();
    }
    void TearDown() override { SetNestedSchemeFolders(m_rgRunnerFolders); }

    // Writes a scheme of one rotate-right step into the folder, as the make-scheme dialog saves one.
    static std::wstring SaveTurnScheme(const std::wstring& szFolder)
    {
        EXPECT_TRUE(CreateDir(wxString(szFolder)));
        HIS_HEAD turn;
        turn.bAutomation = 1;
        turn.nParamType = SCHEME_STEP_ROTATE_RIGHT;
        const HIS_HEAD* rgEntries[] = {&turn};
        const std::wstring szPath = szFolder + L"/Turn.ovscm";
        EXPECT_TRUE(WriteSchemeFile(szPath.c_str(), rgEntries, 1));
        return szPath;
    }
    // Runs an in-memory scheme (as the history's scheme flow makes one) whose only step runs the scheme file.
    bool RunNested(const std::wstring& szPath, CHalvicImage16& dst)
    {
        HIS_HEAD nested;
        nested.bAutomation = 1;
        nested.nParamType = SCHEME_STEP_NESTED;
        nested.nParamLen = int((szPath.size() + 1) * sizeof(wchar_t));
        std::memcpy(nested.rgParam, szPath.c_str(), size_t(nested.nParamLen));
        const HIS_HEAD* rgEntries[] = {&nested};
        const std::shared_ptr<CAutoSchemeSteps> pScheme = CreateScheme(rgEntries, 1, L"test");
        if (!pScheme)
            return false;
        CAutomationScheme runner;
        runner.m_pSrcImage = m_pPhoto.get();
        runner.m_pDstImage = &dst;
        runner.m_pParam = pScheme.get();
        return runner.DoAlgorithm();
    }

    CShellFolders m_folders;
    std::vector<std::string> m_rgRunnerFolders;
    const std::unique_ptr<CHalvicImage16> m_pPhoto = TestImages::Noise16(6, 4, /*nSeed=*/3);
};
} // namespace

TEST_F(SchemeFoldersTest, TheProgramsFolderThenTheUsersInsideTheUserData)
{
    const std::vector<std::wstring> rgFolders = GetSchemeFolders();
    ASSERT_EQ(2u, rgFolders.size());
    EXPECT_EQ(GetProgramSchemeFolder(), rgFolders[0]);
    EXPECT_EQ(GetUserSchemeFolder(), rgFolders[1]);
    EXPECT_EQ(0u, rgFolders[1].rfind(std::wstring(g_Data.m_szUserData), 0));
}

TEST_F(SchemeFoldersTest, ASchemeTheUserSavedRunsInsideAnotherOnceTheFoldersAreShared)
{
    const std::wstring szSaved = SaveTurnScheme(GetUserSchemeFolder());
    // Before: the runner knows the program's folder only, and the nested step fails.
    SetNestedSchemeFolders({Narrow(GetProgramSchemeFolder())});
    CHalvicImage16 dst;
    EXPECT_FALSE(RunNested(szSaved, dst));

    ASSERT_TRUE(ShareSchemeFoldersWithRunner());
    const std::vector<std::string> rgShared = GetNestedSchemeFolders();
    ASSERT_EQ(2u, rgShared.size());
    EXPECT_EQ(Narrow(GetUserSchemeFolder()), rgShared[1]);
    ASSERT_TRUE(RunNested(szSaved, dst));
    CHalvicImage16 turned;
    ASSERT_TRUE(turned.DuplicateFrom(m_pPhoto.get()));
    ASSERT_TRUE(CSimpleTransform().RotateRight(&turned));
    EXPECT_TRUE(TestImages::ImagesNear(turned, dst, /*nTolerance=*/0));

    // A scheme in neither folder stays out of reach.
    const std::wstring szElsewhere = SaveTurnScheme(m_folders.Paths().szHome.ToStdWstring() + L"/elsewhere");
    EXPECT_FALSE(RunNested(szElsewhere, dst));
}
