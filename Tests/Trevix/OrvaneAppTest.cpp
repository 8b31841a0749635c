// The application object: a store that cannot be filled ends the start with the one notice, and the program
// itself, started in its own process on folders inside a temp folder, runs its start and exit sequence in each
// start mode or refuses the start without a window.
#include "Src/Trevix/OrvaneApp.h"
#include "Src/Trevix/Settings/NativeNotice.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/ShellFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace
{
TEST(OrvaneApp, FailedStoreShowsTheNoticeOnce)
{
    std::vector<wxString> rgTexts;
    SetNativeNoticeHandler([&](const wxString& szText, const wxString& szCaption) {
        rgTexts.push_back(szText + "|" + szCaption);
    });
    CShellFolders folders;
    WriteBytes(folders.File("data"), {1}); // the user data folder cannot be made
    CGlobalData data;
    EXPECT_FALSE(InitApplicationData(data, folders.Paths(), true));
    CShellFolders good;
    CGlobalData other;
    EXPECT_TRUE(InitApplicationData(other, good.Paths(), true));
    SetNativeNoticeHandler(NativeNoticeHandler());
    ASSERT_EQ(rgTexts.size(), 1u);
    EXPECT_EQ(rgTexts[0], wxS("Init application data failed|Message"));
}

// Runs the program with its home, data, configuration and temp folders inside the fixture; the exit status.
int RunProgram(const CShellFolders& folders, const std::string& szArgs, std::string* pszOutput = nullptr)
{
    const std::string szProgram = TestEnv::BuildDir() + "/bin/Trevix";
    const std::string szOut = folders.File("out.txt");
    // GTK's own start-up allocations (glib, dbus) are never freed; the sanitizer build must not count them.
    const std::string szCommand = "env ASAN_OPTIONS=detect_leaks=0 HOME='" + folders.File("home") +
                                  "' XDG_DATA_HOME='" + folders.File("data") +
                                  "' XDG_CONFIG_HOME='" + folders.File("config") + "' TMPDIR='" +
                                  folders.File("tmp") + "' '" + szProgram + "' " + szArgs + " > '" + szOut +
                                  "' 2>&1 < /dev/null";
    const int nStatus = std::system(szCommand.c_str());
    if (pszOutput)
    {
        const std::vector<uint8_t> rg = ReadBytes(szOut);
        pszOutput->assign(rg.begin(), rg.end());
    }
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

class OrvaneAppProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the program needs a display (the tests run under xvfb-run)";
    }
};

TEST_F(OrvaneAppProcess, NormalStartFillsTheStoreAndExitsCleanly)
{
    CShellFolders folders;
    std::string szOutput;
    ASSERT_EQ(RunProgram(folders, "", &szOutput), 0) << szOutput;
    EXPECT_TRUE(Exists(folders.File("data/Trevix/config-pro.dat")));
    const std::vector<uint8_t> rgCfg = ReadBytes(folders.File("data/Trevix/global.cfg"));
    EXPECT_EQ(std::string(rgCfg.begin(), rgCfg.end()), TestEnv::BuildDir() + "/bin/Trevix");
    const std::vector<uint8_t> rgIni = ReadBytes(folders.File("data/Trevix/Trevix-pro.cfg"));
    EXPECT_NE(std::string(rgIni.begin(), rgIni.end()).find("[Program]"), std::string::npos);
    EXPECT_NE(szOutput.find("start mode 0"), std::string::npos) << szOutput;
}

TEST_F(OrvaneAppProcess, StartModesReachTheApplication)
{
    struct
    {
        const char* pszArgs;
        int nExit; // 0: started and ended cleanly
        const char* pszMode;
    } const rgCases[] = {
        {"photo.jpg", 0, "start mode 10"},
        {"-i2 hand.tmp", 0, "start mode 3"},
        {"-o -i4 hand.tmp", 0, "start mode 5"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszArgs);
        CShellFolders folders;
        std::string szOutput;
        EXPECT_EQ(RunProgram(folders, c.pszArgs, &szOutput), c.nExit) << szOutput;
        EXPECT_NE(szOutput.find(c.pszMode), std::string::npos) << szOutput;
    }
}

TEST_F(OrvaneAppProcess, RefusedCommandLinesEndWithoutTouchingTheStore)
{
    for (const char* pszArgs : {"-i5 hand.tmp", "-i0", "-h", "-x"})
    {
        SCOPED_TRACE(pszArgs);
        CShellFolders folders;
        EXPECT_NE(RunProgram(folders, pszArgs), 0);
        EXPECT_FALSE(Exists(folders.File("data/Trevix")));
    }
}
} // namespace
