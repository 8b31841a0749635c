// The application object: a store that cannot be filled ends the start with the one notice. (The program started
// in its own process is tested with the window, in Gui/ProgramStartTest.cpp.)
#include "Lib/RenderWindow/Window/NativeNotice.h"
#include "Src/Trevix/OrvaneApp.h"
#include "Tests/Trevix/ShellFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <vector>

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

// The lock file once lay in the home folder itself.
TEST(OrvaneApp, TheInstanceLockLiesInTheRuntimeFolderElseTheCacheFolder)
{
    CShellFolders folders;
    // The variables as the test run had them come back at the end.
    struct SAVED
    {
        const char* pszName;
        bool bSet;
        std::string szValue;
    } rgSaved[] = {{"XDG_RUNTIME_DIR", false, ""}, {"XDG_CACHE_HOME", false, ""}};
    for (SAVED& saved : rgSaved)
        if (const char* psz = std::getenv(saved.pszName))
            saved = {saved.pszName, true, psz};

    const std::string szRuntime = folders.File("runtime");
    ASSERT_EQ(0, mkdir(szRuntime.c_str(), 0700));
    setenv("XDG_RUNTIME_DIR", szRuntime.c_str(), 1);
    EXPECT_EQ(wxString(szRuntime), InstanceLockFolder());
    // A runtime folder that is gone, or none: the cache folder, made private.
    const std::string szCache = folders.File("cache/deeper");
    setenv("XDG_RUNTIME_DIR", folders.File("gone").c_str(), 1);
    setenv("XDG_CACHE_HOME", szCache.c_str(), 1);
    EXPECT_EQ(wxString(szCache), InstanceLockFolder());
    struct stat st;
    ASSERT_EQ(0, stat(szCache.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777u);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(wxString(szCache), InstanceLockFolder());

    for (const SAVED& saved : rgSaved)
        if (saved.bSet)
            setenv(saved.pszName, saved.szValue.c_str(), 1);
        else
            unsetenv(saved.pszName);
}
} // namespace
