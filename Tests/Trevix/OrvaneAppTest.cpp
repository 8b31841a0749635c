// The application object: a store that cannot be filled ends the start with the one notice. (The program started
// in its own process is tested with the window, in Gui/ProgramStartTest.cpp.)
#include "Lib/RenderWindow/Window/NativeNotice.h"
#include "Src/Trevix/OrvaneApp.h"
#include "Tests/Trevix/ShellFixture.h"

#include <gtest/gtest.h>

#include <string>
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

} // namespace
