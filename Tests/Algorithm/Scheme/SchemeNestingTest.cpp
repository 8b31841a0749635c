// Nested schemes (step 36): a scheme file beside the scheme naming it or inside a scheme folder replays; a path
// that is relative, outside those folders, a symbolic link out of them, not a regular ".ovscm" file, a scheme on
// the stack already (itself, a cycle) or nested deeper than allowed fails the step cleanly.
#include "Src/Algorithm/Scheme/AutomationScheme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Tests/Algorithm/Scheme/SchemeTestKit.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"

using namespace SchemeTestKit;

namespace
{
// Sets the scheme folders for one test and restores them after it.
class CSchemeFoldersScope
{
public:
    explicit CSchemeFoldersScope(const std::vector<std::string>& rgFolders) : m_rgSaved(GetNestedSchemeFolders())
    {
        SetNestedSchemeFolders(rgFolders);
    }
    ~CSchemeFoldersScope() { SetNestedSchemeFolders(m_rgSaved); }

private:
    std::vector<std::string> m_rgSaved;
};

class SchemeRunnerNested : public ::testing::Test
{
protected:
    // Replays the scheme file at szPath (loaded as the batch dialog loads one) or the in-memory scheme.
    bool RunFile(const std::string& szPath, CHalvicImage16& dst)
    {
        CAutoSchemeSteps scheme;
        if (!scheme.Load(Wide(szPath).c_str()))
            return false;
        return Run(&scheme, dst);
    }
    bool Run(CAutoSchemeSteps* pScheme, CHalvicImage16& dst)
    {
        CAutomationScheme runner;
        runner.m_pSrcImage = m_pSrc.get();
        runner.m_pDstImage = &dst;
        runner.m_pParam = pScheme;
        return runner.DoAlgorithm();
    }
    // The source flipped horizontally n times.
    std::unique_ptr<CHalvicImage16> FlippedTimes(int n)
    {
        auto p = std::make_unique<CHalvicImage16>();
        p->DuplicateFrom(m_pSrc.get());
        for (int i = 0; i < n; ++i)
            CSimpleTransform().FlipHorizon(p.get());
        return p;
    }

    CTempDir m_dir;
    CSchemeFoldersScope m_folders{{}};
    std::unique_ptr<CHalvicImage16> m_pSrc = TestImages::Noise16(9, 6, 4);
};
} // namespace

TEST_F(SchemeRunnerNested, SchemeBesideTheOuterOneReplays)
{
    WriteScheme(m_dir.File("inner.ovscm"), {Step(4)});
    WriteScheme(m_dir.File("outer.ovscm"), {Step(36, PathBytes(m_dir.File("inner.ovscm"))), Step(4), Step(4)});
    CHalvicImage16 dst;
    ASSERT_TRUE(RunFile(m_dir.File("outer.ovscm"), dst));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *FlippedTimes(3), 0));
}

TEST_F(SchemeRunnerNested, SchemeInsideASchemeFolderReplaysFromAnInMemoryScheme)
{
    const std::string szFolder = m_dir.File("Schemes");
    ASSERT_EQ(mkdir(szFolder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((szFolder + "/Portraits").c_str(), 0700), 0);
    WriteScheme(szFolder + "/Portraits/warm.ovscm", {Step(4)});
    auto pScheme = Scheme({Step(36, PathBytes(szFolder + "/Portraits/warm.ovscm"))});
    CHalvicImage16 dst;
    EXPECT_FALSE(Run(pScheme.get(), dst)); // no scheme folder known yet, and no outer file

    CSchemeFoldersScope folders({szFolder});
    CHalvicImage16 replayed;
    ASSERT_TRUE(Run(pScheme.get(), replayed));
    EXPECT_TRUE(TestImages::ImagesNear(replayed, *FlippedTimes(1), 0));
}

TEST_F(SchemeRunnerNested, PathsTheStepMayNotReadFailItCleanly)
{
    const std::string szOther = m_dir.File("other");
    ASSERT_EQ(mkdir(szOther.c_str(), 0700), 0);
    WriteScheme(szOther + "/elsewhere.ovscm", {Step(4)});
    WriteScheme(m_dir.File("plain.txt"), {Step(4)});
    ASSERT_EQ(symlink((szOther + "/elsewhere.ovscm").c_str(), m_dir.File("link.ovscm").c_str()), 0);
    ASSERT_EQ(mkfifo(m_dir.File("pipe.ovscm").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(m_dir.File("folder.ovscm").c_str(), 0700), 0);

    struct CASE
    {
        const char* szName;
        std::string szPath;
    };
    const CASE rgCases[] = {
        {"outside the allowed folders", szOther + "/elsewhere.ovscm"},
        {"a link out of the folder", m_dir.File("link.ovscm")},
        {"a pipe", m_dir.File("pipe.ovscm")},
        {"a folder", m_dir.File("folder.ovscm")},
        {"another extension", m_dir.File("plain.txt")},
        {"a relative path", "plain.ovscm"},
        {"a missing file", m_dir.File("missing.ovscm")},
        {"an empty path", ""},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        WriteScheme(m_dir.File("outer.ovscm"), {Step(4), Step(36, PathBytes(c.szPath)), Step(4)});
        CHalvicImage16 dst;
        EXPECT_FALSE(RunFile(m_dir.File("outer.ovscm"), dst));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *FlippedTimes(1), 0));
    }
}

TEST_F(SchemeRunnerNested, SchemesOnTheStackAreNotOpenedAgain)
{
    // A scheme naming itself, by its own path and through a link beside it.
    WriteScheme(m_dir.File("self.ovscm"), {Step(4), Step(36, PathBytes(m_dir.File("self.ovscm")))});
    ASSERT_EQ(symlink(m_dir.File("self.ovscm").c_str(), m_dir.File("alias.ovscm").c_str()), 0);
    WriteScheme(m_dir.File("viaalias.ovscm"), {Step(4), Step(36, PathBytes(m_dir.File("viaalias.ovscm")))});
    // Two schemes naming each other.
    WriteScheme(m_dir.File("a.ovscm"), {Step(4), Step(36, PathBytes(m_dir.File("b.ovscm")))});
    WriteScheme(m_dir.File("b.ovscm"), {Step(4), Step(36, PathBytes(m_dir.File("a.ovscm")))});
    for (const char* szName : {"self.ovscm", "alias.ovscm", "a.ovscm"})
    {
        SCOPED_TRACE(szName);
        CHalvicImage16 dst;
        EXPECT_FALSE(RunFile(m_dir.File(szName), dst));
    }
    CHalvicImage16 dst;
    EXPECT_FALSE(RunFile(m_dir.File("self.ovscm"), dst));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *FlippedTimes(1), 0));
}

TEST_F(SchemeRunnerNested, NestingEndsAtItsDepth)
{
    // level0 names level1, ..., each flipping once; the last one names nothing.
    auto Chain = [&](int nLevels) {
        for (int i = 0; i < nLevels; ++i)
        {
            const std::string szPath = m_dir.File("level" + std::to_string(i) + ".ovscm");
            if (i + 1 < nLevels)
                WriteScheme(szPath,
                            {Step(4), Step(36, PathBytes(m_dir.File("level" + std::to_string(i + 1) + ".ovscm")))});
            else
                WriteScheme(szPath, {Step(4)});
        }
    };
    Chain(SCHEME_MAX_NESTING + 1);
    CHalvicImage16 deepest;
    ASSERT_TRUE(RunFile(m_dir.File("level0.ovscm"), deepest));
    EXPECT_TRUE(TestImages::ImagesNear(deepest, *FlippedTimes(SCHEME_MAX_NESTING + 1), 0));

    Chain(SCHEME_MAX_NESTING + 2);
    CHalvicImage16 tooDeep;
    EXPECT_FALSE(RunFile(m_dir.File("level0.ovscm"), tooDeep));
}
