// Copy, cut and paste of file lists: a paste moves only the list this album cut, and only while the clipboard still
// holds it; replacing a file needs the user's Yes; failures come in one message.
#include "Src/Trevix/Album/Folder/AlbumFileClipboard.h"

#include <gtest/gtest.h>

#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Album/FakeFileClipboard.h"
#include "Tests/Trevix/Album/Folder/FolderModelFixture.h"

using namespace FolderModelTest;

namespace
{
// Members are built in the order they are declared and destroyed in reverse: the temp folder, then
// the fake clipboard, then the album that is given the clipboard's address. Moving album above
// clipboard would hand it a pointer to an object not yet built.
struct PASTE_FIXTURE
{
    PASTE_FIXTURE()
    {
        MakeFolder(dir.File("src"));
        MakeFolder(dir.File("dst"));
        MakeFolder(dir.File("dst2"));
        // Each file's content is its own letter, so a test can tell a pasted a.jpg from an "old"
        // one that was there before.
        MakeFile(dir.File("src/a.jpg"), "a");
        MakeFile(dir.File("src/b.jpg"), "b");
    }
    std::string Src(const char* psz) const { return dir.File(std::string("src/") + psz); }
    CTempDir dir;
    CFakeFileClipboard clipboard;
    CAlbumFileClipboard album{&clipboard};
};
} // namespace

TEST(AlbumFileOpsClipboard, CopyThenPasteCopies)
{
    PASTE_FIXTURE f;
    CRecordingBox box;
    ASSERT_TRUE(f.album.Copy({f.Src("a.jpg"), f.Src("b.jpg")}));
    EXPECT_FALSE(f.album.WillMove());
    EXPECT_EQ(2, f.album.Paste(f.dir.File("dst")).nDone);
    EXPECT_EQ((std::vector<std::string>{"a.jpg", "b.jpg"}), List(f.dir.File("dst")));
    EXPECT_EQ((std::vector<std::string>{"a.jpg", "b.jpg"}), List(f.dir.File("src")));
    EXPECT_EQ(2u, f.clipboard.m_rgFiles.size()) << "a copied list stays for the next paste";
    EXPECT_TRUE(box.Shown().empty());
}

// The second paste goes to another folder, dst2, so it could not be mistaken for a clash with the
// files already in dst. It finds the clipboard emptied by the first paste and therefore reports
// nothing done.
TEST(AlbumFileOpsClipboard, CutThenPasteMovesOnceAndEndsTheCut)
{
    PASTE_FIXTURE f;
    CRecordingBox box;
    ASSERT_TRUE(f.album.Cut({f.Src("a.jpg"), f.Src("b.jpg")}));
    EXPECT_TRUE(f.album.WillMove());
    EXPECT_EQ(2, f.album.Paste(f.dir.File("dst")).nDone);
    EXPECT_TRUE(List(f.dir.File("src")).empty());
    EXPECT_EQ((std::vector<std::string>{"a.jpg", "b.jpg"}), List(f.dir.File("dst")));
    EXPECT_FALSE(f.album.WillMove());
    EXPECT_TRUE(f.clipboard.m_rgFiles.empty()) << "the moved names are no longer offered";
    const PASTE_REPORT second = f.album.Paste(f.dir.File("dst2"));
    EXPECT_FALSE(second.AnyDone());
    EXPECT_TRUE(box.Shown().empty());
}

// The order matters: the album must meet the foreign list before the old one returns. Comparing
// the clipboard with the remembered cut only at paste time would pass the first half and fail the
// second, where the same a.jpg path is back and must still be copied.
TEST(AlbumFileOpsClipboard, AfterTheClipboardChangedAPasteCopiesEvenIfTheCutListComesBack)
{
    PASTE_FIXTURE f;
    MakeFile(f.dir.File("other.jpg"), "other");
    CRecordingBox box;
    ASSERT_TRUE(f.album.Cut({f.Src("a.jpg")}));
    f.clipboard.m_rgFiles = {f.dir.File("other.jpg")}; // another program copied a file meanwhile
    EXPECT_FALSE(f.album.WillMove());
    EXPECT_EQ(1, f.album.Paste(f.dir.File("dst")).nDone);
    EXPECT_TRUE(Exists(f.dir.File("other.jpg"))) << "what the album did not cut is copied, never moved";
    EXPECT_EQ("other", ReadText(f.dir.File("dst/other.jpg")));

    f.clipboard.m_rgFiles = {f.Src("a.jpg")}; // the old list again, but no longer this album's cut
    EXPECT_FALSE(f.album.WillMove());
    EXPECT_EQ(1, f.album.Paste(f.dir.File("dst2")).nDone);
    EXPECT_TRUE(Exists(f.Src("a.jpg")));
}

// Copy is given the very path that was cut, so the clipboard's list alone cannot tell the two
// apart; Copy itself has to drop the cut.
TEST(AlbumFileOpsClipboard, ACopyAfterACutEndsTheCut)
{
    PASTE_FIXTURE f;
    CRecordingBox box;
    ASSERT_TRUE(f.album.Cut({f.Src("a.jpg")}));
    ASSERT_TRUE(f.album.Copy({f.Src("a.jpg")}));
    EXPECT_FALSE(f.album.WillMove());
    f.album.Paste(f.dir.File("dst"));
    EXPECT_TRUE(Exists(f.Src("a.jpg")));
    // From here PutFiles returns false and leaves the old list standing, so Cut has to pass the
    // refusal on and must not remember b.jpg as cut.
    f.clipboard.m_bRefuse = true;
    EXPECT_FALSE(f.album.Cut({f.Src("b.jpg")}));
    EXPECT_FALSE(f.album.WillMove()) << "a cut the clipboard refused is no cut";
    EXPECT_FALSE(f.album.Copy({}));
}

// Only a.jpg clashes in dst. The free b.jpg comes after it in the list and so shows whether the
// paste went on: after No it still arrives, after Cancel it does not. An answer of -1, when no box
// could be shown, has to end like Cancel.
TEST(AlbumFileOpsClipboard, ReplacingAskedPerFileYesReplacesNoSkipsCancelStops)
{
    const struct
    {
        const char* pszCase;
        int nAnswer;
        const char* pszContent; // of dst/a.jpg afterwards
        bool bBPasted;
    } cases[] = {
        {"yes", YES, "a", true},
        {"no", NO, "old", true},
        {"cancel", CANCEL, "old", false},
        {"no box", -1, "old", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        // Each case gets new folders, since the paste of one case would leave a b.jpg in dst and
        // spoil the next.
        PASTE_FIXTURE f;
        MakeFile(f.dir.File("dst/a.jpg"), "old");
        CRecordingBox box;
        box.Answer({c.nAnswer});
        ASSERT_TRUE(f.album.Copy({f.Src("a.jpg"), f.Src("b.jpg")}));
        f.album.Paste(f.dir.File("dst"));
        EXPECT_EQ(c.pszContent, ReadText(f.dir.File("dst/a.jpg")));
        EXPECT_EQ(c.bBPasted, Exists(f.dir.File("dst/b.jpg")));
        // One question for two files: b.jpg has nothing to replace, so it is pasted without
        // asking. The assert also guards the index into Shown() below.
        ASSERT_EQ(1, box.Questions());
        EXPECT_NE(std::wstring::npos, box.Shown()[0].szText.find(L"a.jpg")) << "the question names the file";
    }
}

TEST(AlbumFileOpsClipboard, FailuresAreReportedInOneMessage)
{
    PASTE_FIXTURE f;
    CRecordingBox box;
    // The list is put straight into the fake, as another program would do it. The one good path
    // stands between bad ones, so a failure must not end the paste: of 4 entries 1 is copied, and
    // the other 3 are the number looked for in the message.
    f.clipboard.m_rgFiles = {f.dir.File("missing1.jpg"), f.Src("a.jpg"), "relative/path.jpg", "/"};
    const PASTE_REPORT report = f.album.Paste(f.dir.File("dst"));
    EXPECT_EQ(1, report.nDone);
    ASSERT_EQ(1u, box.Shown().size());
    EXPECT_NE(std::wstring::npos, box.Shown()[0].szText.find(L"3"));
    // A recorder of its own keeps the failure message above out of the last check.
    CRecordingBox quiet;
    f.clipboard.m_rgFiles.clear();
    f.album.Paste(f.dir.File("dst"));
    f.album.Paste("");
    EXPECT_TRUE(quiet.Shown().empty()) << "an empty clipboard or no folder pastes nothing and says nothing";
}

// Every file holds its own name as content. Reading the name back from dst under the same bytes
// proves both that the name survived and that no two files were mixed up.
TEST(AlbumFileOpsClipboard, AwkwardNamesAreCutAndPastedUnderTheirOwnBytes)
{
    PASTE_FIXTURE f;
    std::vector<std::string> rgPaths;
    for (const std::string& szName : AwkwardNames())
    {
        MakeFile(f.Src(szName.c_str()), szName);
        rgPaths.push_back(f.Src(szName.c_str()));
    }
    CRecordingBox box;
    ASSERT_TRUE(f.album.Cut(rgPaths));
    EXPECT_EQ(int(rgPaths.size()), f.album.Paste(f.dir.File("dst")).nDone);
    for (const std::string& szName : AwkwardNames())
    {
        EXPECT_EQ(szName, ReadText(f.dir.File("dst/" + szName))) << szName;
        EXPECT_FALSE(Exists(f.Src(szName.c_str())));
    }
    EXPECT_TRUE(box.Shown().empty());
}
