// Deleting to the trash: GIO puts files, folders and links into the freedesktop trash of a temp data folder with
// their info files, after one question; entries without a trash are deleted only after a second question; all
// failures come in one message.
#include "Src/Trevix/Album/Folder/AlbumFileTrash.h"

#include <cstdlib>
#include <map>
#include <memory>

#include <glib.h>
#include <gtest/gtest.h>

#include "Src/Trevix/Album/Folder/FolderNameText.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Album/Folder/FolderModelFixture.h"

using namespace FolderModelTest;

namespace
{
// GLib reads HOME and XDG_DATA_HOME once per process and keeps them: every trash test of this binary shares one
// temp home, set before the first GIO call and kept for the process's life (the temp files lie on its file system,
// so GIO takes the home trash).
class CTrashHome
{
public:
    // The static is built on the first call, which is when the environment changes; later calls
    // return the same object. It is destroyed only at process exit, so the folder outlives every
    // test that trashes into it.
    static CTrashHome& Get()
    {
        static CTrashHome s_home;
        return s_home;
    }
    // The constructor makes "data" the XDG_DATA_HOME, and the home trash lies in its Trash folder:
    // the entries under files, a .trashinfo for each under info.
    std::string TrashFiles() const { return m_dir.Path() + "/data/Trash/files"; }
    std::string TrashInfo() const { return m_dir.Path() + "/data/Trash/info"; }
    // A fresh folder for a test's own files, on the trash's file system.
    std::string NewWorkFolder()
    {
        // The counter gives work0, work1 and so on, so what one test leaves behind cannot meet the
        // files of the next.
        const std::string sz = m_dir.Path() + "/work" + std::to_string(m_nWork++);
        MakeFolder(sz);
        return sz;
    }
    // Empties the trash between tests.
    void EmptyTrash() const
    {
        // Removes the Trash folder itself, with files and info together; GIO creates it again when
        // it next trashes something. The result is not checked, as before the first test there is
        // no trash to remove.
        DeletePermanently(m_dir.Path() + "/data/Trash");
    }

private:
    // m_dir is already built when this body runs, so its path can go into the variables.
    CTrashHome()
    {
        MakeFolder(m_dir.Path() + "/data");
        setenv("HOME", m_dir.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", (m_dir.Path() + "/data").c_str(), 1);
        // Taken now, while the variables point here.
        g_get_home_dir();
        g_get_user_data_dir();
    }

    CTempDir m_dir;
    int m_nWork = 0;
};

// Swaps the environment once for the whole suite, and gives each test an empty trash and a work
// folder of its own. A test can therefore compare complete listings of the trash without seeing
// another test's entries.
class AlbumFileOpsTrash : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Copied into strings at once, because the pointer from getenv may become invalid with the
        // next setenv. This must come before Get(), whose first call overwrites both variables. An
        // unset variable is kept as an empty string.
        s_szOldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        s_szOldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        CTrashHome::Get();
    }
    // Restores the variables for code that reads the environment after this suite. GLib keeps the
    // temp home it has already read, which is why CTrashHome has to live on.
    static void TearDownTestSuite()
    {
        setenv("HOME", s_szOldHome.c_str(), 1);
        // Empty stands for "was not set", so the variable is removed again instead of being set to
        // an empty text.
        if (s_szOldData.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", s_szOldData.c_str(), 1);
    }
    void SetUp() override
    {
        CTrashHome::Get().EmptyTrash();
        m_szWork = CTrashHome::Get().NewWorkFolder();
    }
    std::string Work(const std::string& szName) const { return m_szWork + "/" + szName; }

    std::string m_szWork;
    static std::string s_szOldHome, s_szOldData;
};
std::string AlbumFileOpsTrash::s_szOldHome, AlbumFileOpsTrash::s_szOldData;

// A trash stand-in: answers per path (Trashed by default) and records what it was asked, touching nothing.
struct CFakeTrash
{
    // Looked up by the exact text of the path: an entry stored as Work("dir") does not answer for
    // "dir/".
    std::map<std::string, TrashResult> answers;
    std::vector<std::string> asked;
    TrashFn Fn()
    {
        // The function holds a pointer to this object, so it must not be used after the fake is
        // gone. Both the answers and the record are read and written in place, so answers added
        // later still count.
        return [this](const std::string& sz) {
            asked.push_back(sz);
            auto it = answers.find(sz);
            return it == answers.end() ? TrashResult::Trashed : it->second;
        };
    }
};
} // namespace

// Runs against the real GIO trash, as no TrashFn is passed. The folder is given as "album/" but
// has to arrive as "album", and the link must be trashed as a link, leaving the folder it points
// to.
TEST_F(AlbumFileOpsTrash, FilesFoldersAndLinksLandInTheTrashWithInfoAfterOneQuestion)
{
    MakeFile(Work("photo.jpg"), "pixels");
    MakeFolder(Work("album"));
    MakeFile(Work("album/inner.jpg"));
    MakeFolder(Work("kept"));
    MakeLink(Work("kept"), Work("link to kept"));
    CRecordingBox box;
    box.Answer({YES});
    const DELETE_REPORT report =
        DeleteToTrash({Work("photo.jpg"), Work("album/"), Work("link to kept")}); // a folder entry ends in "/"
    EXPECT_EQ(3, report.nTrashed);
    EXPECT_EQ(0, report.nFailed);
    EXPECT_EQ(1, box.Questions());
    EXPECT_EQ(0, box.Notices());
    EXPECT_NE(std::wstring::npos, box.Shown()[0].szText.find(L"3")) << "the question counts the entries";

    EXPECT_FALSE(Exists(Work("photo.jpg")));
    EXPECT_FALSE(Exists(Work("album")));
    EXPECT_FALSE(Exists(Work("link to kept")));
    EXPECT_TRUE(Exists(Work("kept"))) << "the link went, not its target";

    const CTrashHome& home = CTrashHome::Get();
    EXPECT_EQ((std::vector<std::string>{"album", "link to kept", "photo.jpg"}), List(home.TrashFiles()));
    EXPECT_EQ("pixels", ReadText(home.TrashFiles() + "/photo.jpg"));
    EXPECT_TRUE(Exists(home.TrashFiles() + "/album/inner.jpg"));
    EXPECT_EQ((std::vector<std::string>{"album.trashinfo", "link to kept.trashinfo", "photo.jpg.trashinfo"}),
              List(home.TrashInfo()));
    // The info file writes special characters of the path in escaped form, a space as %20.
    // photo.jpg is the entry checked because its name contains none, unlike "link to kept".
    const std::string szInfo = ReadText(home.TrashInfo() + "/photo.jpg.trashinfo");
    EXPECT_NE(std::string::npos, szInfo.find("[Trash Info]"));
    EXPECT_NE(std::string::npos, szInfo.find("Path=" + Work("photo.jpg"))) << szInfo;
    EXPECT_NE(std::string::npos, szInfo.find("DeletionDate="));
}

// One fake serves all three answers, so its record must still be empty after the last: without a
// Yes the trash function is not even called. The single box shown is the question itself, with no
// notice after it.
TEST_F(AlbumFileOpsTrash, NoAnswerOrAnEmptyListTouchesNothing)
{
    MakeFile(Work("a.jpg"));
    CFakeTrash trash;
    for (int nAnswer : {NO, CANCEL, -1})
    {
        SCOPED_TRACE(nAnswer);
        CRecordingBox box;
        box.Answer({nAnswer});
        const DELETE_REPORT report = DeleteToTrash({Work("a.jpg")}, trash.Fn());
        EXPECT_TRUE(report.bAsked);
        EXPECT_FALSE(report.bConfirmed);
        EXPECT_EQ(1u, box.Shown().size());
    }
    EXPECT_TRUE(trash.asked.empty());
    EXPECT_TRUE(Exists(Work("a.jpg")));
    CRecordingBox box;
    EXPECT_FALSE(DeleteToTrash({}, trash.Fn()).bAsked);
    EXPECT_TRUE(box.Shown().empty()) << "nothing selected, nothing asked";
}

// The fake refuses three paths and answers Trashed for elsewhere.jpg, which is not in its map.
// With Yes then No this gives 1 trashed and 3 kept. As the fake touches nothing, all files are
// still there for the second round, where Yes twice deletes the three for good.
TEST_F(AlbumFileOpsTrash, WithoutATrashASecondQuestionPrecedesThePermanentDelete)
{
    MakeFile(Work("a.jpg"));
    MakeFolder(Work("dir"));
    MakeFile(Work("dir/b.jpg"));
    MakeFolder(Work("target"));
    MakeLink(Work("target"), Work("link"));
    MakeFile(Work("elsewhere.jpg"));
    CFakeTrash trash;
    for (const char* psz : {"a.jpg", "dir", "link"})
        trash.answers[Work(psz)] = TrashResult::NotSupported;

    {
        // The inner block ends this recorder before the next is made, so each round counts only
        // its own questions.
        CRecordingBox box;
        box.Answer({YES, NO});
        const DELETE_REPORT report =
            DeleteToTrash({Work("a.jpg"), Work("dir"), Work("link"), Work("elsewhere.jpg")}, trash.Fn());
        EXPECT_EQ(1, report.nTrashed);
        EXPECT_EQ(3, report.nKept);
        EXPECT_EQ(0, report.nDeleted);
        EXPECT_EQ(2, box.Questions());
        EXPECT_TRUE(Exists(Work("a.jpg")) && Exists(Work("dir/b.jpg")) && Exists(Work("link")));
    }
    CRecordingBox box;
    box.Answer({YES, YES});
    const DELETE_REPORT report = DeleteToTrash({Work("a.jpg"), Work("dir"), Work("link")}, trash.Fn());
    EXPECT_EQ(3, report.nDeleted);
    EXPECT_EQ(0, report.nFailed);
    // Must be an assert, since Shown()[1] below needs the second question to exist.
    ASSERT_EQ(2, box.Questions());
    const std::wstring& szSecond = box.Shown()[1].szText;
    for (const wchar_t* pszName : {L"a.jpg", L"dir", L"link"})
        EXPECT_NE(std::wstring::npos, szSecond.find(pszName)) << "the second question names what goes for good";
    EXPECT_FALSE(Exists(Work("a.jpg")));
    EXPECT_FALSE(Exists(Work("dir")));
    EXPECT_FALSE(Exists(Work("link")));
    EXPECT_TRUE(Exists(Work("target"))) << "a link is deleted, never followed";
}

// Uses the real trash. The good file stands between two missing ones, so a failure must not stop
// the rest: 1 is trashed, 2 fail, and both failed names stand in a single notice.
TEST_F(AlbumFileOpsTrash, FailuresAreReportedTogetherInOneMessage)
{
    MakeFile(Work("fine.jpg"));
    CRecordingBox box;
    box.Answer({YES});
    const DELETE_REPORT report =
        DeleteToTrash({Work("missing one.jpg"), Work("fine.jpg"), Work("missing two.jpg")});
    EXPECT_EQ(1, report.nTrashed);
    EXPECT_EQ(2, report.nFailed);
    EXPECT_EQ(1, box.Questions());
    ASSERT_EQ(1, box.Notices());
    const std::wstring& szText = box.Shown().back().szText;
    EXPECT_NE(std::wstring::npos, szText.find(L"missing one.jpg"));
    EXPECT_NE(std::wstring::npos, szText.find(L"missing two.jpg"));
}

TEST_F(AlbumFileOpsTrash, PermanentDeleteRefusesTheRootAndRemovesDeepTrees)
{
    EXPECT_FALSE(DeletePermanently("/"));
    EXPECT_FALSE(DeletePermanently("//"));
    EXPECT_FALSE(DeletePermanently(""));
    // sz grows by "/d" each round, giving 20 nested folders with a file in each. A folder can only
    // be removed once it is empty, so the delete has to work from the innermost level outwards.
    std::string sz = Work("deep");
    MakeFolder(sz);
    for (int i = 0; i < 20; i++)
    {
        sz += "/d";
        MakeFolder(sz);
        MakeFile(sz + "/f.jpg");
    }
    EXPECT_TRUE(DeletePermanently(Work("deep/")));
    EXPECT_FALSE(Exists(Work("deep")));
}

// The names can be expected unchanged in the trash because SetUp emptied it; if an entry of the
// same name were already there, GIO would choose a different one.
TEST_F(AlbumFileOpsTrash, AwkwardNamesGoToTheTrashUnderTheirOwnBytes)
{
    std::vector<std::string> rgPaths;
    for (const std::string& szName : AwkwardNames())
    {
        MakeFile(Work(szName), szName);
        rgPaths.push_back(Work(szName));
    }
    CRecordingBox box;
    box.Answer({YES});
    EXPECT_EQ(int(rgPaths.size()), DeleteToTrash(rgPaths).nTrashed);
    for (const std::string& szName : AwkwardNames())
    {
        SCOPED_TRACE(szName);
        EXPECT_FALSE(Exists(Work(szName)));
        EXPECT_EQ(szName, ReadText(CTrashHome::Get().TrashFiles() + "/" + szName));
    }
}
