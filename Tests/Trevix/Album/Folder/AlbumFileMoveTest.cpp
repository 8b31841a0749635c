// Moving dropped photos into a folder without replacing anything, and renaming a folder only to a free, valid name.
#include "Src/Trevix/Album/Folder/AlbumFileMove.h"

#include <gtest/gtest.h>

#include "Src/Trevix/Album/Folder/FolderNameText.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Album/Folder/FolderModelFixture.h"

using namespace FolderModelTest;

// The six paths cover each outcome, and each path is counted once: free.jpg and raw.CR2 are moved,
// taken.jpg meets a file of its name, here.jpg already lies in the target, notes.txt is no photo
// and missing.jpg fails. That makes 2 + 1 + 1 + 1 + 1 = 6.
TEST(AlbumFileOpsMove, MovesPhotosNeverReplacesAndReportsTheCountsOnce)
{
    CTempDir dir;
    MakeFolder(dir.File("from"));
    MakeFolder(dir.File("to"));
    MakeFile(dir.File("from/taken.jpg"), "new");
    MakeFile(dir.File("to/taken.jpg"), "old");
    MakeFile(dir.File("from/free.jpg"), "free");
    MakeFile(dir.File("from/raw.CR2"), "raw");
    MakeFile(dir.File("from/notes.txt"), "text");
    MakeFile(dir.File("to/here.jpg"), "here");
    CRecordingBox box;
    const MOVE_REPORT report =
        MoveFilesInto({dir.File("from/taken.jpg"), dir.File("from/free.jpg"), dir.File("from/raw.CR2"),
                       dir.File("from/notes.txt"), dir.File("to/here.jpg"), dir.File("from/missing.jpg")},
                      dir.File("to/"));
    // The target was given as "to/" here and is given as "to" in the next test; both spellings
    // have to work, also for recognising here.jpg as already in place.
    EXPECT_EQ(2, report.nMoved);
    EXPECT_EQ(1, report.nTaken);
    EXPECT_EQ(1, report.nInPlace);
    EXPECT_EQ(1, report.nIgnored);
    EXPECT_EQ(1, report.nFailed);

    EXPECT_EQ("old", ReadText(dir.File("to/taken.jpg"))) << "the file already there is never replaced";
    EXPECT_EQ("new", ReadText(dir.File("from/taken.jpg"))) << "the skipped photo stays where it was";
    EXPECT_EQ("free", ReadText(dir.File("to/free.jpg")));
    EXPECT_EQ("raw", ReadText(dir.File("to/raw.CR2")));
    EXPECT_EQ("here", ReadText(dir.File("to/here.jpg")));
    // What remains is the ignored text file and the photo whose name was taken; both moved photos
    // must be gone from the source.
    EXPECT_EQ((std::vector<std::string>{"notes.txt", "taken.jpg"}), List(dir.File("from")));

    ASSERT_EQ(1u, box.Shown().size()) << "one message for everything skipped or failed";
    EXPECT_EQ(0, box.Questions()) << "nothing is asked";
    // Only the digits of the counts are looked for, so the wording of the message may change
    // without breaking the test.
    const std::wstring& szText = box.Shown()[0].szText;
    EXPECT_NE(std::wstring::npos, szText.find(L"2")) << szText;
    EXPECT_NE(std::wstring::npos, szText.find(L"1")) << szText;
}

// A file that already lies in the target is counted in nInPlace and does not count as skipped:
// b.jpg alone must not bring up the message.
TEST(AlbumFileOpsMove, AMoveWithNothingSkippedShowsNoMessage)
{
    CTempDir dir;
    MakeFolder(dir.File("to"));
    MakeFile(dir.File("a.png"));
    MakeFile(dir.File("to/b.jpg"));
    CRecordingBox box;
    const MOVE_REPORT report = MoveFilesInto({dir.File("a.png"), dir.File("to/b.jpg")}, dir.File("to"));
    EXPECT_EQ(1, report.nMoved);
    EXPECT_EQ(1, report.nInPlace);
    EXPECT_TRUE(box.Shown().empty());
    EXPECT_EQ((std::vector<std::string>{"a.png", "b.jpg"}), List(dir.File("to")));
}

// Each file contains its own name, so a name changed on the way shows up as a missing or wrong
// text in the target. The count is compared as int because nMoved is one, while size() is
// unsigned.
TEST(AlbumFileOpsMove, AwkwardNamesArriveUnderTheirOwnBytes)
{
    CTempDir dir;
    MakeFolder(dir.File("to"));
    std::vector<std::string> rgFiles;
    for (const std::string& szName : AwkwardNames())
    {
        MakeFile(dir.File(szName), szName);
        rgFiles.push_back(dir.File(szName));
    }
    CRecordingBox box;
    EXPECT_EQ(int(rgFiles.size()), MoveFilesInto(rgFiles, dir.File("to")).nMoved);
    for (const std::string& szName : AwkwardNames())
        EXPECT_EQ(szName, ReadText(dir.File("to/" + szName))) << szName;
    EXPECT_TRUE(box.Shown().empty());
}

// All cases share one folder tree, because a refused rename must leave it as it was; the listings
// after the loop would show the trace of any case that did not. "../escape" is refused for its
// slash, as it would otherwise carry the folder out of its parent.
TEST(AlbumFileOpsRename, RefusesBadNamesAndTakenNamesWithOneMessageEach)
{
    CTempDir dir;
    MakeFolder(dir.File("album"));
    MakeFile(dir.File("album/p.jpg"));
    // Left empty on purpose for the check at the end: POSIX rename() silently replaces an empty
    // folder, so a rename that relied on the system call to fail would swallow this one.
    MakeFolder(dir.File("taken folder"));
    MakeFile(dir.File("taken file"));
    const struct
    {
        const char* pszCase;
        // The folder is a path in file system bytes, while the new name is wide text and a bare
        // name without a path.
        std::string szFolder;
        std::wstring szNewName;
        RenameResult nResult;
    } cases[] = {
        {"empty", dir.File("album/"), L"", RenameResult::BadName},
        {"dot", dir.File("album/"), L".", RenameResult::BadName},
        {"dot dot", dir.File("album/"), L"..", RenameResult::BadName},
        {"slash", dir.File("album/"), L"../escape", RenameResult::BadName},
        {"a folder of that name", dir.File("album/"), L"taken folder", RenameResult::Taken},
        {"a file of that name", dir.File("album/"), L"taken file", RenameResult::Taken},
        {"no such folder", dir.File("gone/"), L"new", RenameResult::Missing},
        {"a file is no folder", dir.File("taken file"), L"new", RenameResult::Missing},
        {"the root", "/", L"new", RenameResult::Missing},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        CRecordingBox box;
        // A marker value: on every refusal the output must stay untouched, so a caller can keep
        // using the path it had.
        std::string szNew = "unchanged";
        EXPECT_EQ(c.nResult, RenameFolder(c.szFolder, c.szNewName, &szNew));
        EXPECT_EQ("unchanged", szNew);
        EXPECT_EQ(1u, box.Shown().size());
    }
    EXPECT_EQ((std::vector<std::string>{"album", "taken file", "taken folder"}), List(dir.Path()));
    EXPECT_EQ(std::vector<std::string>{"p.jpg"}, List(dir.File("album")));
    EXPECT_TRUE(List(dir.File("taken folder")).empty()) << "the taken folder was not replaced by the renamed one";
}

// The folder may be given with or without the closing slash, but the new path comes back with one:
// "album/" becomes "Holiday 2024/".
TEST(AlbumFileOpsRename, RenamesInPlaceAndGivesTheNewPath)
{
    CTempDir dir;
    MakeFolder(dir.File("album"));
    MakeFile(dir.File("album/p.jpg"));
    CRecordingBox box;
    std::string szNew;
    EXPECT_EQ(RenameResult::Renamed, RenameFolder(dir.File("album/"), L"Holiday 2024", &szNew));
    EXPECT_EQ(dir.File("Holiday 2024/"), szNew);
    EXPECT_TRUE(Exists(dir.File("Holiday 2024/p.jpg")));
    EXPECT_FALSE(Exists(dir.File("album")));
    // The target name exists here, but it is the folder itself. This has to be told apart from a
    // clash, or the result would be Taken with a message.
    EXPECT_EQ(RenameResult::Renamed, RenameFolder(dir.File("Holiday 2024"), L"Holiday 2024", &szNew))
        << "the same name changes nothing";
    EXPECT_TRUE(box.Shown().empty());
}

// One folder is renamed through the whole list, so each name but the last is first the target and
// then the source of a rename. WideFromFileName turns the bytes into wide text, and RenameFolder
// has to arrive at the same bytes again.
TEST(AlbumFileOpsRename, AwkwardNamesSurviveBothWays)
{
    CTempDir dir;
    std::string szFolder = dir.File("start");
    MakeFolder(szFolder);
    CRecordingBox box;
    for (const std::string& szName : AwkwardNames())
    {
        SCOPED_TRACE(szName);
        std::string szNew;
        // An assert, because the next round starts from szNew, which a failed rename leaves empty.
        ASSERT_EQ(RenameResult::Renamed, RenameFolder(szFolder, WideFromFileName(szName), &szNew));
        EXPECT_EQ(dir.File(szName) + "/", szNew);
        // Exactly one entry may remain; a second one would mean that the folder was copied or
        // created anew under another spelling.
        EXPECT_EQ(std::vector<std::string>{szName}, List(dir.Path()));
        szFolder = szNew;
    }
    EXPECT_TRUE(box.Shown().empty());
}
