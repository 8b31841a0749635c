// The photo list's commands on the headless window with real files in a temp folder: the enable rules with a photo
// and a folder selected, lossless turns (the JPEGs turn, their thumbnails drop, one message for the rest, a file
// that cannot turn is named and the others go on), turning by the camera's orientation, copy, cut and paste through
// a stand-in clipboard (a paste never replaces, a cut moves once), Ctrl+V in search mode, batch processing's rows,
// and deletion to the trash with its questions and its one failure message.
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Album/AddTagDlg.h"
#include "Src/Dialogs/Batch/BatchDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Album/Folder/FolderNameText.h"
#include "Tests/Common/ExifJpegFiles.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/RecordedBoxes.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Album/FakeFileClipboard.h"
#include "Tests/Trevix/Album/Pages/AlbumPageFixture.h"

using namespace AlbumCmd;

namespace
{
// The batch test posts this to the page with a tool's number and the tool panel as sender, which
// stands in for a click on that tool.
constexpr uint32_t MSG_TOOL_CLICK = 96;
// The sides differ so that a quarter turn shows in the stored size: 64 x 48 becomes 48 x 64. Both
// are multiples of 16, so the picture has no partial JPEG blocks at its edges, which a lossless
// turn could not move as they are.
constexpr int WIDE = 64;
constexpr int HIGH = 48;

std::string ReadText(const std::string& szPath)
{
    const std::vector<uint8_t> rg = Golden::ReadBytes(szPath);
    return std::string(rg.begin(), rg.end());
}

// Uses lstat, so a symbolic link counts as existing even when its target is gone. Every lstat
// error reads as "not there", not only a missing name.
bool FileExists(const std::string& szPath)
{
    struct stat st;
    return lstat(szPath.c_str(), &st) == 0;
}

// GLib reads HOME and XDG_DATA_HOME once per process: the trash of every deletion here lies in one temp data folder
// set before the first GIO call (on the temp files' file system, so GIO takes the home trash).
class CTrashHome
{
public:
    // Built on the first call, which the fixture's constructor makes, and shared by all later
    // tests of the process. Trashed files therefore pile up: a test that looks for one by name
    // needs a name that no earlier test has trashed, because GIO stores a second file of the same
    // name under a changed one.
    static CTrashHome& Get()
    {
        static CTrashHome s_home;
        return s_home;
    }
    // The trash keeps the content under files/ and one .trashinfo record per entry under info/.
    // Both paths end in a slash so that callers can append a name directly.
    std::string Files() const { return m_dir.Path() + "/data/Trash/files/"; }
    std::string Info() const { return m_dir.Path() + "/data/Trash/info/"; }

private:
    CTrashHome()
    {
        mkdir((m_dir.Path() + "/data").c_str(), 0700);
        // Both variables have to be set before the two GLib calls below, since GLib keeps the
        // first answer it computes.
        setenv("HOME", m_dir.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", (m_dir.Path() + "/data").c_str(), 1);
        // The results are dropped on purpose: the calls make GLib settle on the temp folders now,
        // so a later change of the environment no longer matters.
        g_get_home_dir();
        g_get_user_data_dir();
    }
    CTempDir m_dir;
};

class AlbumCommandsTest : public CAlbumPageFixture
{
protected:
    AlbumCommandsTest()
    {
        // Comes first, before a page or a deletion can bring GLib to read the real home folder.
        CTrashHome::Get();
        MakeFolder("home/Photos/Sub");
        wcscpy(g_Data.m_szLastAlbum, FolderPath("home/Photos").c_str());
        // The setter is static and takes a plain pointer to a member of this fixture, so the
        // destructor has to take it back.
        CSAlbumPhotoList::SetFileClipboard(&m_clipboard);
    }
    ~AlbumCommandsTest() override
    {
        // Runs before m_clipboard is destroyed; otherwise the list would keep a pointer to a dead
        // object into the next test.
        CSAlbumPhotoList::SetFileClipboard(nullptr);
        // Clears the trash function that a test may have set. It is static as well and would
        // otherwise decide the next test's deletions.
        CSAlbumPhotoList::SetTrash({});
    }

    // A JPEG of w x h with the orientation (0: none) in the photo folder; its file-system path.
    std::string Jpeg(const std::string& szName, int w = WIDE, int h = HIGH, int nOrientation = 0, uint32_t nSeed = 1)
    {
        ExifJpegFiles::TEST_EXIF exif;
        exif.nOrientation = nOrientation;
        const std::vector<uint8_t> rg = ExifJpegFiles::MakeExifJpeg(*TestImages::Noise8(w, h, nSeed), 90, exif);
        // The string is built from a range, not from a C string, so the zero bytes inside the JPEG
        // are kept.
        return Put("home/Photos/" + szName, std::string(rg.begin(), rg.end()));
    }
    std::string PhotoFile(const std::string& szName) const { return m_dir.File("home/Photos/" + szName); }
    static std::vector<uint8_t> Bytes(const std::string& szPath) { return Golden::ReadBytes(szPath); }
    // Takes the size from the file's metadata. A file that cannot be read gives the default
    // wxSize, which matches neither 64 x 48 nor 48 x 64, so the comparison fails instead of
    // passing by chance.
    static wxSize StoredSize(const std::string& szPath)
    {
        CMetaData meta;
        if (!meta.FromFile(ExifJpegFiles::Wide(szPath).c_str()))
            return wxSize();
        return wxSize(meta.m_Info.m_nWidth, meta.m_Info.m_nHeight);
    }
    // Posts the command with the list as sender and lets the queue settle, so the caller can check
    // results at once. A command that opens a dialog needs its ExpectModal() script registered
    // beforehand.
    void Command(uint32_t nCommand)
    {
        List().PostMessage(CSAlbumPhotoList::MSG_MENU, nCommand, 0, &List());
        Settle();
    }
    // Gives every item a thumbnail picture, as the loaders would have.
    void FillThumbnails()
    {
        // The size does not matter; the picture only has to have pixels, so that a null m_pBits
        // afterwards proves the thumbnail was dropped.
        for (const std::wstring& szName : Names())
            Item(szName)->m_bmpThumbnail.Create(4, 4);
    }

    CFakeFileClipboard m_clipboard;
};

TEST_F(AlbumCommandsTest, WithAPhotoAndAFolderTheOnePhotoCommandsAreOnAndTagsTakeTheFirstSelection)
{
    Jpeg("a.jpg");
    ASSERT_TRUE(StartPage());
    SelectOnly({L"Sub", L"a"});
    const ALBUM_SELECTION sel = List().GetSelectionState();
    ASSERT_EQ(1, sel.nPhotos);
    ASSERT_EQ(1, sel.nFolders);
    for (uint32_t nCommand : {VIEW, EDIT, PROPERTY, ADD_TAG})
        EXPECT_TRUE(AlbumListCommandEnabled(nCommand, sel)) << nCommand;
    // The folder entry comes first in the list: the tag dialog is given it, and refuses to write to it.
    ASSERT_LT(IndexOf(L"Sub"), IndexOf(L"a"));
    // Filled while the dialog runs. If no dialog opens it stays empty and the last comparison
    // fails.
    std::wstring szShown;
    m_h.ExpectModal(CModalScript()
                        .Do("the dialog's photo",
                            [&](CSpriteHarness&, CPopupSprite& popup) {
                                szShown = dynamic_cast<CAddTagDlg&>(popup).m_szPath;
                            })
                        .Click(CDialogSprite::ID_CANCEL));
    Command(ADD_TAG);
    EXPECT_EQ(FolderPath("home/Photos/Sub"), szShown);
}

TEST_F(AlbumCommandsTest, TurningThreeJpegsAndAPngTurnsTheJpegsDropsTheirThumbnailsAndSaysSoOnce)
{
    for (const char* psz : {"a.jpg", "b.jpg", "c.jpg"})
        Jpeg(psz, WIDE, HIGH, /*nOrientation=*/1);
    Put("home/Photos/d.png", "png");
    ASSERT_TRUE(StartPage());
    FillThumbnails();
    // The file holds just the text "png"; comparing its bytes later shows that the turn did not
    // rewrite it.
    const std::vector<uint8_t> rgPng = Bytes(PhotoFile("d.png"));
    TestBoxes::CRecordedBoxes boxes;
    SelectOnly({L"a", L"b", L"c", L"d"});
    Command(ROTATE_RIGHT);
    for (const char* psz : {"a.jpg", "b.jpg", "c.jpg"})
    {
        SCOPED_TRACE(psz);
        EXPECT_EQ(wxSize(HIGH, WIDE), StoredSize(PhotoFile(psz)));
        EXPECT_EQ(1, ExifJpegFiles::ReadExif(PhotoFile(psz)).nOrientation);
    }
    for (const wchar_t* psz : {L"a", L"b", L"c"})
        EXPECT_FALSE(Item(psz)->m_bmpThumbnail.m_pBits) << "the turned photo's thumbnail is loaded again";
    EXPECT_TRUE(Item(L"d")->m_bmpThumbnail.m_pBits);
    EXPECT_EQ(rgPng, Bytes(PhotoFile("d.png")));
    // Comparing the whole list checks the text and the count together: three turned JPEGs add no
    // message, the PNG adds one.
    EXPECT_EQ(std::vector<std::wstring>{Str("nonjpgcannotllr")}, TestBoxes::ShownTexts());

    // Turned back to the left: as they were stored.
    TestBoxes::ShownBoxes().clear();
    SelectOnly({L"a"});
    // The stored 48 x 64 picture goes back to 64 x 48. With no other file type selected, no
    // message is due.
    Command(ROTATE_LEFT);
    EXPECT_EQ(wxSize(WIDE, HIGH), StoredSize(PhotoFile("a.jpg")));
    EXPECT_TRUE(TestBoxes::ShownBoxes().empty());
}

TEST_F(AlbumCommandsTest, AJpegThatCannotTurnIsNamedAndTheOthersStillTurn)
{
    // The "%s" would be replaced, or would read a missing argument, if the name were ever used as
    // a format string.
    Put("home/Photos/a%s broken.jpg", "not a jpeg at all");
    Jpeg("b.jpg");
    ASSERT_TRUE(StartPage());
    const std::vector<uint8_t> rgBroken = Bytes(PhotoFile("a%s broken.jpg"));
    TestBoxes::CRecordedBoxes boxes;
    SelectOnly({L"a%s broken", L"b"});
    Command(ROTATE_RIGHT);
    ASSERT_EQ(1u, TestBoxes::ShownBoxes().size());
    const std::wstring szText = TestBoxes::ShownBoxes()[0].szText;
    EXPECT_NE(std::wstring::npos, szText.find(L"a%s broken")) << "the name goes in as written, never as a format";
    EXPECT_EQ(rgBroken, Bytes(PhotoFile("a%s broken.jpg")));
    EXPECT_EQ(wxSize(HIGH, WIDE), StoredSize(PhotoFile("b.jpg")));
}

TEST_F(AlbumCommandsTest, TurningAsTheCameraHeldItTurnsEveryWideJpegWithSixOrEightAndNothingElse)
{
    // A file turns only if it is stored wide and its orientation is 6 or 8. So upright6, stored 48
    // x 64, stays although it says 6, and wide3 stays because 3 means a half turn.
    const struct
    {
        const char* pszName;
        int w, h, nOrientation;
        bool bTurned;
    } cases[] = {
        {"wide6.jpg", WIDE, HIGH, 6, true},     {"wide8.jpg", WIDE, HIGH, 8, true},
        {"upright6.jpg", HIGH, WIDE, 6, false}, {"wide1.jpg", WIDE, HIGH, 1, false},
        {"wide3.jpg", WIDE, HIGH, 3, false},    {"plain.jpg", WIDE, HIGH, 0, false},
    };
    for (const auto& c : cases)
        Jpeg(c.pszName, c.w, c.h, c.nOrientation);
    ASSERT_TRUE(StartPage());
    std::vector<std::vector<uint8_t>> rgBefore;
    // Whole files are kept for comparison, not sizes, so that rewriting a file without turning it
    // would be noticed too.
    for (const auto& c : cases)
        rgBefore.push_back(Bytes(PhotoFile(c.pszName)));
    TestBoxes::CRecordedBoxes boxes;
    SelectOnly({L"plain"}); // selected or not, every photo of the list is looked at
    Command(ROTATE_EXIF);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].pszName);
        const std::string szPath = PhotoFile(cases[i].pszName);
        if (cases[i].bTurned)
        {
            EXPECT_EQ(wxSize(HIGH, WIDE), StoredSize(szPath));
            EXPECT_EQ(1, ExifJpegFiles::ReadExif(szPath).nOrientation) << "other viewers must not turn it again";
        }
        else
            EXPECT_EQ(rgBefore[i], Bytes(szPath));
    }
    EXPECT_TRUE(TestBoxes::ShownBoxes().empty());
}

TEST_F(AlbumCommandsTest, CopyPastesCopiesCutMovesOnceAndATakenNameIsSkippedAndCounted)
{
    Put("home/Photos/a.jpg", "a");
    Put("home/Photos/b.jpg", "b");
    Put("home/Photos/Sub/b.jpg", "old b");
    Put("home/Photos/Sub/c.jpg", "c");
    ASSERT_TRUE(StartPage());
    TestBoxes::CRecordedBoxes boxes;
    SelectOnly({L"a", L"b"});
    m_h.Focus(&List(), true);
    m_h.Key('C', false, false, /*bCtrl=*/true);
    m_h.Pump();
    // Checked before the folder changes: the copy has to be on the clipboard by now, as the
    // selection belongs to the folder being left.
    EXPECT_EQ(2u, m_clipboard.m_rgFiles.size());
    ASSERT_TRUE(Folders().GotoPathAsString(FolderPath("home/Photos/Sub")));
    Settle();
    Command(PASTE);
    EXPECT_EQ("a", ReadText(PhotoFile("Sub/a.jpg")));
    EXPECT_EQ("old b", ReadText(PhotoFile("Sub/b.jpg"))) << "a paste never replaces";
    EXPECT_EQ("a", ReadText(PhotoFile("a.jpg"))) << "copied, not moved";
    ASSERT_EQ(1u, TestBoxes::ShownBoxes().size());
    // Of the two files, a.jpg is new in Sub and b.jpg is taken, so the count is 1.
    EXPECT_NE(std::wstring::npos, TestBoxes::ShownBoxes()[0].szText.find(L"1")) << "the skipped name is counted";

    // A cut in the sub-folder, pasted into the photo folder: moved once.
    TestBoxes::ShownBoxes().clear();
    SelectOnly({L"c"});
    m_h.Focus(&List(), true);
    m_h.Key('X', false, false, /*bCtrl=*/true);
    m_h.Pump();
    ASSERT_TRUE(Folders().GotoPathAsString(FolderPath("home/Photos")));
    Settle();
    m_h.Focus(&List(), true);
    m_h.Key('V', false, false, /*bCtrl=*/true);
    Settle();
    EXPECT_EQ("c", ReadText(PhotoFile("c.jpg")));
    EXPECT_FALSE(FileExists(PhotoFile("Sub/c.jpg")));
    EXPECT_GE(IndexOf(L"c"), 0) << "the paste refreshed the list";

    // Another program's list on the clipboard afterwards is copied, never moved.
    Put("elsewhere/e.jpg", "e");
    m_clipboard.m_rgFiles = {m_dir.File("elsewhere/e.jpg")};
    Command(PASTE);
    EXPECT_TRUE(FileExists(m_dir.File("elsewhere/e.jpg")));
    EXPECT_EQ("e", ReadText(PhotoFile("e.jpg")));
    EXPECT_TRUE(TestBoxes::ShownBoxes().empty());
}

TEST_F(AlbumCommandsTest, ControlVInSearchModePastesIntoTheFolderPagesFolder)
{
    Put("elsewhere/e.jpg", "e");
    ASSERT_TRUE(StartPage());
    EnterSearchMode();
    m_clipboard.m_rgFiles = {m_dir.File("elsewhere/e.jpg")};
    m_h.Focus(&List(), true);
    m_h.Key('V', false, false, /*bCtrl=*/true);
    Settle();
    // The list shows search results at this point, so the target has to come from the folder page.
    EXPECT_EQ("e", ReadText(PhotoFile("e.jpg")));
}

TEST_F(AlbumCommandsTest, BatchGetsTheFirstSelectionsFolderAndOneRowPerSelectedPhotoInListOrder)
{
    for (const char* psz : {"a.jpg", "b.jpg", "c.jpg"})
        Put(std::string("home/Photos/") + psz);
    ASSERT_TRUE(StartPage());
    // Named out of order on purpose: the rows must come out as a, c, and Sub must not become a
    // row.
    SelectOnly({L"c", L"Sub", L"a"});
    for (const bool bTool : {false, true})
    {
        SCOPED_TRACE(bTool ? "tool 3" : "command 103");
        std::vector<std::wstring> rgRows;
        std::wstring szFolder;
        // Starts as true, so the check below passes only if the script really saw a dialog without
        // a scheme.
        bool bScheme = true;
        m_h.ExpectModal(CModalScript()
                            .Do("the dialog's rows",
                                [&](CSpriteHarness&, CPopupSprite& popup) {
                                    // The cast is to a reference, so a popup of another type
                                    // throws instead of being read as a batch dialog.
                                    auto& dlg = dynamic_cast<CBatchDlg&>(popup);
                                    for (size_t i = 0; i < dlg.GetRunner().GetFileCount(); ++i)
                                        rgRows.push_back(dlg.GetRunner().GetFile(i).szName);
                                    szFolder = dlg.GetRunner().m_Settings.szOutputFolder;
                                    bScheme = dlg.GetScheme() != nullptr;
                                })
                            .Click(CDialogSprite::ID_CANCEL));
        if (bTool)
        {
            Page().PostMessage(MSG_TOOL_CLICK, AlbumTool::BATCH, 0, &Page().GetToolPanel());
            Settle();
        }
        else
            Command(BATCH);
        EXPECT_EQ((std::vector<std::wstring>{L"a", L"c"}), rgRows);
        EXPECT_EQ(FolderPath("home/Photos"), szFolder) << "the first selection (the folder entry) gives its folder";
        EXPECT_FALSE(bScheme);
    }
}

TEST_F(AlbumCommandsTest, DeleteAsksOnceThenTrashesFilesAndFoldersAndTheTilesFade)
{
    Put("home/Photos/gone.jpg", "gone");
    Put("home/Photos/kept.jpg", "kept");
    Put("home/Photos/Sub/inner.jpg", "inner");
    ASSERT_TRUE(StartPage());
    SelectOnly({L"gone", L"Sub"});
    {
        // Lives in its own block, so this recorder is gone before the one answering Yes is made,
        // and each count covers one run.
        TestBoxes::CRecordedBoxes no(CDialogSprite::ID_NO);
        m_h.Focus(&List(), true);
        m_h.Key(WXK_DELETE);
        Settle();
        EXPECT_EQ(1u, TestBoxes::ShownBoxes().size());
        EXPECT_TRUE(FileExists(PhotoFile("gone.jpg"))) << "No keeps everything";
        EXPECT_TRUE(List().GetFadedTiles().empty());
    }
    TestBoxes::CRecordedBoxes yes(CDialogSprite::ID_YES);
    SelectOnly({L"gone", L"Sub"});
    Command(DELETE_FILES);
    EXPECT_EQ(1u, TestBoxes::ShownBoxes().size()) << "one question, no failure";
    EXPECT_FALSE(FileExists(PhotoFile("gone.jpg")));
    EXPECT_FALSE(FileExists(PhotoFile("Sub/inner.jpg")));
    EXPECT_TRUE(FileExists(PhotoFile("kept.jpg")));
    const std::string szTrash = CTrashHome::Get().Files();
    EXPECT_EQ("gone", ReadText(szTrash + "gone.jpg"));
    EXPECT_EQ("inner", ReadText(szTrash + "Sub/inner.jpg")) << "a folder goes to the trash whole";
    EXPECT_TRUE(FileExists(CTrashHome::Get().Info() + "gone.jpg.trashinfo"));
    EXPECT_TRUE(FileExists(CTrashHome::Get().Info() + "Sub.trashinfo"));
    // One tile for each deleted entry, gone and Sub; inner.jpg went along with its folder and has
    // no tile of its own.
    EXPECT_EQ(2u, List().GetFadedTiles().size());
    EXPECT_LT(IndexOf(L"gone"), 0) << "the list was read again";
}

TEST_F(AlbumCommandsTest, WithoutATrashASecondQuestionDeletesAndFailuresComeInOneMessage)
{
    Put("home/Photos/a.jpg", "a");
    Put("home/Photos/b.jpg", "b");
    Put("home/Photos/c.jpg", "c");
    ASSERT_TRUE(StartPage());
    // Answers by file name and moves nothing: a.jpg has no trash, b.jpg fails, anything else is
    // reported as trashed. c.jpg therefore stays on the disk, which is why its absence is not
    // checked. The slash in the search ties the match to the start of the name.
    CSAlbumPhotoList::SetTrash([](const std::string& szPath) {
        if (szPath.find("/a.jpg") != std::string::npos)
            return TrashResult::NotSupported;
        return szPath.find("/b.jpg") != std::string::npos ? TrashResult::Failed : TrashResult::Trashed;
    });
    TestBoxes::CRecordedBoxes yes(CDialogSprite::ID_YES);
    SelectOnly({L"a", L"b", L"c"});
    Command(DELETE_FILES);
    // Only a.jpg leads to the second question. b.jpg failed, which is not the same as having no
    // trash, so it is reported in the last box and stays where it is.
    ASSERT_EQ(3u, TestBoxes::ShownBoxes().size()) << "the question, the permanent delete's question, the failures";
    EXPECT_NE(std::wstring::npos, TestBoxes::ShownBoxes()[1].szText.find(L"a.jpg"));
    EXPECT_NE(std::wstring::npos, TestBoxes::ShownBoxes()[2].szText.find(L"b.jpg"));
    EXPECT_FALSE(FileExists(PhotoFile("a.jpg"))) << "deleted after the second Yes";
    EXPECT_TRUE(FileExists(PhotoFile("b.jpg")));
}
} // namespace
