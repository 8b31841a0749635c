// The folder page's history of visited folders and the rules for adding a favourite.
#include "Src/Trevix/Album/Folder/FolderHistory.h"

#include <cwchar>

#include <gtest/gtest.h>

#include "Src/Trevix/Album/Folder/FolderFavourites.h"
#include "Tests/Trevix/Album/Folder/FolderModelFixture.h"

using namespace FolderModelTest;

namespace
{
// A history after visiting the folders in order.
CFolderHistory Visited(std::initializer_list<const wchar_t*> rgPaths)
{
    CFolderHistory history;
    for (const wchar_t* psz : rgPaths)
        history.Visit(psz);
    return history;
}
} // namespace

// Each row builds a history from rgBefore, goes back nStepBack times and then makes the visit
// under test. For example /a/ /b/ /c/ with two steps back stands at index 0; visiting /d/ then
// drops /b/ and /c/ and leaves /a/ /d/ with index 1. With four entries and three steps back, /d/
// is no neighbour but the last entry, so nothing is dropped and the index becomes 3.
TEST(FolderHistory, EachRuleOfAVisit)
{
    const struct
    {
        const char* pszCase;
        std::vector<const wchar_t*> rgBefore; // visits that build the history
        int nStepBack;                        // back steps taken by visiting the entry before the current one
        const wchar_t* pszVisit;
        std::vector<std::wstring> rgEntries;
        int nCurrent;
    } cases[] = {
        {"first visit", {}, 0, L"/a/", {L"/a/"}, 0},
        {"new folder appends", {L"/a/", L"/b/"}, 0, L"/c/", {L"/a/", L"/b/", L"/c/"}, 2},
        {"the current folder again adds nothing", {L"/a/", L"/b/"}, 0, L"/b/", {L"/a/", L"/b/"}, 1},
        {"the entry before is a step back", {L"/a/", L"/b/", L"/c/"}, 0, L"/b/", {L"/a/", L"/b/", L"/c/"}, 1},
        {"the entry after is a step forward", {L"/a/", L"/b/", L"/c/"}, 2, L"/b/", {L"/a/", L"/b/", L"/c/"}, 1},
        {"a new folder after going back drops the forward entries", {L"/a/", L"/b/", L"/c/"}, 2, L"/d/",
         {L"/a/", L"/d/"}, 1},
        {"the last entry makes the last index current", {L"/a/", L"/b/", L"/c/", L"/d/"}, 3, L"/d/",
         {L"/a/", L"/b/", L"/c/", L"/d/"}, 3},
        {"entries compare as exact texts", {L"/a/", L"/b/"}, 0, L"/A/", {L"/a/", L"/b/", L"/A/"}, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        CFolderHistory history;
        for (const wchar_t* psz : c.rgBefore)
            history.Visit(psz);
        // BackTarget is asked anew each round, as visiting it moves the current entry: from /c/ it
        // gives /b/, then /a/. Rows must not ask for more steps than there are entries before the
        // last.
        for (int i = 0; i < c.nStepBack; i++)
            history.Visit(history.BackTarget());
        history.Visit(c.pszVisit);
        EXPECT_EQ(c.rgEntries, history.GetEntries());
        EXPECT_EQ(c.nCurrent, history.GetCurrentIndex());
    }
}

// Stepping is done by visiting the target, so the history has to recognise its own neighbours.
// From index 2 two steps back lead to 0, where only forward is possible, and one step forward
// leads to 1 with all 3 entries kept.
TEST(FolderHistory, ButtonsFollowTheCurrentEntry)
{
    CFolderHistory history;
    EXPECT_EQ(-1, history.GetCurrentIndex());
    EXPECT_FALSE(history.CanGoBack());
    EXPECT_FALSE(history.CanGoForward());
    // With nothing to go back to the target is an empty text, so a caller has to ask CanGoBack
    // first.
    EXPECT_EQ(L"", history.BackTarget());

    history = Visited({L"/a/", L"/b/", L"/c/"});
    EXPECT_TRUE(history.CanGoBack());
    EXPECT_FALSE(history.CanGoForward());
    EXPECT_EQ(L"/b/", history.BackTarget());
    history.Visit(history.BackTarget());
    history.Visit(history.BackTarget());
    EXPECT_FALSE(history.CanGoBack());
    EXPECT_TRUE(history.CanGoForward());
    EXPECT_EQ(L"/b/", history.ForwardTarget());
    history.Visit(history.ForwardTarget());
    EXPECT_EQ(1, history.GetCurrentIndex());
    EXPECT_EQ(3u, history.GetEntries().size()) << "stepping never adds";

    // Clear has to reset the index as well as the entries: the next visit must start again at 0.
    history.Clear();
    EXPECT_EQ(-1, history.GetCurrentIndex());
    EXPECT_TRUE(history.GetEntries().empty());
    history.Visit(L"/z/");
    EXPECT_EQ(0, history.GetCurrentIndex());
}

// The text must be cut before it is compared. Comparing the full 5000 characters with the
// shortened entry would find them different, and each visit to the same folder would add another
// entry.
TEST(FolderHistory, LongPathsAreKeptToTheEntrySize)
{
    CFolderHistory history;
    const std::wstring szLong(5000, L'x');
    history.Visit(szLong);
    ASSERT_EQ(1u, history.GetEntries().size());
    EXPECT_EQ(CFolderHistory::ENTRY_MAX, history.GetEntries()[0].size());
    history.Visit(szLong);
    EXPECT_EQ(1u, history.GetEntries().size()) << "the same long path again is the current entry";
}

// The last character of each field lies far behind the end of these short texts, so a zero there
// shows that the rest of the record was filled too and not just the text terminated.
TEST(FolderHistoryFavourites, AddsAZeroFilledRecordWithNameAndPath)
{
    CRecordingBox box;
    std::vector<_FAV_FOLDER_> rgFavs;
    EXPECT_EQ(FavAddResult::Added, AddFavouriteFolder(rgFavs, L"Holiday", L"/home/u/Holiday/"));
    ASSERT_EQ(1u, rgFavs.size());
    EXPECT_STREQ(L"Holiday", rgFavs[0].szName);
    EXPECT_STREQ(L"/home/u/Holiday/", rgFavs[0].szPath);
    EXPECT_EQ(0, rgFavs[0].szPath[CONFIG_PATH_LEN - 1]);
    EXPECT_EQ(0, rgFavs[0].szName[FAV_NAME_LEN - 1]);
    EXPECT_TRUE(box.Shown().empty());
}

// The path alone decides; the differing names do not make a second favourite. The whole path is
// compared, so /home/u/Photos2/ is new although it begins like the first one.
TEST(FolderHistoryFavourites, ADuplicatePathIgnoringCaseIsRefusedSilently)
{
    CRecordingBox box;
    std::vector<_FAV_FOLDER_> rgFavs;
    ASSERT_EQ(FavAddResult::Added, AddFavouriteFolder(rgFavs, L"One", L"/home/u/Photos/"));
    EXPECT_EQ(FavAddResult::AlreadyThere, AddFavouriteFolder(rgFavs, L"Two", L"/HOME/u/photos/"));
    EXPECT_EQ(FavAddResult::AlreadyThere, AddFavouriteFolder(rgFavs, L"Three", L"/home/u/Photos/"));
    EXPECT_EQ(FavAddResult::Added, AddFavouriteFolder(rgFavs, L"Four", L"/home/u/Photos2/"));
    EXPECT_EQ(2u, rgFavs.size());
    EXPECT_TRUE(box.Shown().empty()) << "a duplicate is not worth a message";
}

// The loop adds /p/0/ to /p/255/, all under the same name, which is allowed. At the limit the
// duplicate check has to come before the check for a full list: /P/7/ matches /p/7/ without regard
// to case and must give AlreadyThere, with no second message.
TEST(FolderHistoryFavourites, The257thIsRefusedWithOneMessage)
{
    CRecordingBox box;
    std::vector<_FAV_FOLDER_> rgFavs;
    for (size_t i = 0; i < CONFIG_MAX_FAVOURITES; i++)
        ASSERT_EQ(FavAddResult::Added,
                  AddFavouriteFolder(rgFavs, L"f", (L"/p/" + std::to_wstring(i) + L"/").c_str()));
    ASSERT_TRUE(box.Shown().empty());
    EXPECT_EQ(FavAddResult::ListFull, AddFavouriteFolder(rgFavs, L"one more", L"/p/new/"));
    EXPECT_EQ(CONFIG_MAX_FAVOURITES, rgFavs.size());
    ASSERT_EQ(1u, box.Shown().size());
    EXPECT_NE(std::wstring::npos, box.Shown()[0].szText.find(L"256")) << "the message names the limit";
    EXPECT_EQ(FavAddResult::AlreadyThere, AddFavouriteFolder(rgFavs, L"dup", L"/P/7/"))
        << "a duplicate of a full list is still just a duplicate";
    EXPECT_EQ(1u, box.Shown().size());
}

// A name that is too long is cut without a message, since it is only a label. A path is refused
// instead, as a shortened one would point to another folder.
TEST(FolderHistoryFavourites, NamesAreCutToTheFieldAndUnusablePathsRefused)
{
    CRecordingBox box;
    std::vector<_FAV_FOLDER_> rgFavs;
    const std::wstring szName(40, L'n');
    ASSERT_EQ(FavAddResult::Added, AddFavouriteFolder(rgFavs, szName.c_str(), L"/a/"));
    EXPECT_EQ(size_t(FAV_NAME_LEN - 1), wcslen(rgFavs[0].szName));
    // Exactly one character too long: CONFIG_PATH_LEN characters would fill the field and leave no
    // room for the closing zero.
    const std::wstring szLong(CONFIG_PATH_LEN, L'p');
    EXPECT_EQ(FavAddResult::Refused, AddFavouriteFolder(rgFavs, L"long", szLong.c_str()));
    EXPECT_EQ(FavAddResult::Refused, AddFavouriteFolder(rgFavs, L"empty", L""));
    EXPECT_EQ(1u, rgFavs.size());
    // One notice each for the long and the empty path; the shortened name adds none.
    EXPECT_EQ(2, box.Notices());
}
