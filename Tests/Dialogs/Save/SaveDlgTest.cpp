// The save dialog on the shipped layout, headless: the tiles' places and which are enabled per source type, the
// save back by type (alpha where the format keeps it, metadata into JPEG, PNG and TIFF, a camera TIFF's among them)
// through a temp file that leaves the source byte-identical on any failure, "No" and an unshown question writing
// nothing, the project file (four zero bytes without metadata, no file and an unchanged old one after a failed write,
// the folder remembered either way), the PNG of the current layer at its own size, the layer export's extensions on
// a dialog that was only constructed, and the "Last Path" folders, which a cancelled chooser leaves alone.
#include "Src/Dialogs/Save/SaveDlg.h"

#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/ProjectFile.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/ImageCore/SaveLeftovers.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Src/Dialogs/Save/SaveDlgFiles.h"
#include "Src/Settings/GlobalData.h"
#include "Tests/Dialogs/Save/ChooserStandIn.h"
#include "Tests/Common/FileSizeLimit.h"
#include "Tests/Common/ExifItems.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Widens byte by byte, one char to one wchar_t, with no decoding. That is right for ASCII paths; a
// multi-byte UTF-8 name would come out as several wrong characters, so file names in these tests
// have to stay ASCII.
std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

// The files of a folder, names only.
std::vector<std::string> FilesIn(const std::string& szFolder)
{
    std::vector<std::string> rg;
    for (const auto& entry : fs::directory_iterator(szFolder))
        rg.push_back(entry.path().filename().string());
    // directory_iterator gives entries in an unspecified order, so the names are sorted before
    // tests compare them with a literal list.
    std::sort(rg.begin(), rg.end());
    return rg;
}

// One EXIF item, the camera make.
void AddMake(CMetaData& meta, const char* pszMake)
{
    // 271 is the EXIF tag of the camera make, the same number the save back test looks for when it
    // reads a file again. A failed ASSERT here leaves just this helper; the calling test goes on.
    ASSERT_TRUE(AddExifText(meta, 271, pszMake));
}

class SaveDlgTest : public ::testing::Test
{
protected:
    // Points the global settings at this fixture's own folders, so a folder remembered by one test
    // is not there in the next. Tests that expect an empty LastPath depend on it.
    void SetUp() override
    {
        ASSERT_TRUE(g_Data.Init(m_folders.Paths(), /*bSweepTemp=*/false));
    }

    // A document of two layers: a half-transparent 8 x 6 background and a smaller current layer on top.
    void MakeDoc(const std::string& szSource)
    {
        // The fourth pixel value is alpha: 0xFFFF makes the background opaque, 0x8080 the top
        // layer about half-transparent. The sizes differ on purpose of the checks: a written file
        // 8 wide is the flattened canvas, one 4 wide is the current layer.
        auto bg = TestImages::Flat16(8, 6, CPixel16(0x8000, 0x4000, 0x2000, 0xFFFF));
        // The expected results 1 and 2 assume an empty document. A test that calls MakeDoc again
        // has to call Free first, as the tile test does in its loop.
        ASSERT_EQ(1, m_doc.AddImageLayer(bg.get(), L"bg", -1));
        auto top = TestImages::Flat16(4, 3, CPixel16(0xFFFF, 0, 0, 0x8080));
        ASSERT_EQ(2, m_doc.AddImageLayer(top.get(), L"top", -1));
        const std::wstring sz = Wide(szSource);
        // wcsncpy fills the rest of the count with zeros, so a short or empty path fully replaces
        // a longer one set before. No file is created; the document merely carries the path.
        std::wcsncpy(m_doc.m_szPath, sz.c_str(), DOC_PATH_LEN - 1);
    }

    // Runs the dialog over the document; fnAct runs inside the modal loop. The end code.
    int Run(const std::function<void(CSaveDlg&)>& fnAct)
    {
        CSaveDlg dlg;
        dlg.SetPage(&m_doc, &m_meta);
        EXPECT_TRUE(dlg.Create(L"IDD_DLG_SAVE", wxRect()));
        CModalScript script;
        script.Do("act", [&](CSpriteHarness&, CPopupSprite&) { fnAct(dlg); });
        // Without the flag a Cancel click follows the action, so an end code of ID_CANCEL tells
        // the test that the action left the dialog open. A test whose action ends the dialog sets
        // the flag first, and the script then has no step after the action.
        if (!m_bEndsByItself)
            script.Click(CDialogSprite::ID_CANCEL);
        // The flag holds for one run. A test that runs several dialogs sets it again before each
        // one that ends by itself.
        m_bEndsByItself = false;
        return m_env.m_h.RunModal(dlg, std::move(script));
    }

    // Reads the folder remembered for one kind of save, such as "SavePNG". The tests take an empty
    // string to mean that nothing was stored for that kind.
    std::wstring LastPath(const wchar_t* pszKind)
    {
        return g_Data.GetProfileString(Profile::LastPath, pszKind).ToStdWstring();
    }

    CShellFolders m_folders;
    CDialogTestEnv m_env;
    CTempDir m_dir;
    COVDoc m_doc;
    CMetaData m_meta;
    // Has to stay declared before the two references below, which are bound to its members;
    // members are initialized in the order of declaration.
    CChooserStandIn m_chooser;
    std::deque<std::wstring>& m_lstAnswers = m_chooser.lstPaths; // paths the chooser gives, in turn
    std::vector<FILE_CHOOSER_REQUEST>& m_rgRequests = m_chooser.rgRequests;
    bool m_bEndsByItself = false;
};

// Answers every question with the given button and records the texts.
struct ScopedAnswer
{
    // The hook is a lambda without captures, so it reaches the answer and the texts through static
    // members. All instances share them: a second one created while the first lives replaces its
    // answer and clears its texts. The destructor puts back the previous hook but leaves the texts
    // as they are.
    explicit ScopedAnswer(int nAnswer)
    {
        s_nAnswer = nAnswer;
        s_rgTexts.clear();
        m_pfnOld = SetDialogMessageBox([](const std::wstring& szText, int, int, bool) {
            s_rgTexts.push_back(szText);
            return s_nAnswer;
        });
    }
    ~ScopedAnswer() { SetDialogMessageBox(m_pfnOld); }
    static inline int s_nAnswer = 0;
    static inline std::vector<std::wstring> s_rgTexts;
    DialogMessageBoxFn m_pfnOld;
};
} // namespace

// The numbers follow from b, c and a with a gap of 2 between tiles. The save back tile starts at
// 500 - 97 = 403 and is 97 - 2 = 95 wide; the project tile takes the 403 - 2 = 401 left of it. The
// last row starts at c = 2 * 97 = 194, where the PNG tile starts at 70 + 2 = 72 and is 498 - 72 =
// 426 wide. The right edge of each row is 498.
TEST(SaveDlgLayout, TilesFollowThePanelSize)
{
    // Panel 500 x 270: b = 97, c = 194, a = 70.
    const struct
    {
        uint32_t nTile;
        wxRect rect;
    } rgCases[] = {
        {CSaveDlg::TILE_PROJECT, wxRect(0, 0, 401, 95)},  {CSaveDlg::TILE_SAVE_BACK, wxRect(403, 0, 95, 95)},
        {CSaveDlg::TILE_JPEG, wxRect(0, 97, 498, 95)},    {CSaveDlg::TILE_PNG, wxRect(72, 194, 426, 70)},
        {CSaveDlg::TILE_OTHERS, wxRect(0, 194, 70, 70)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nTile);
        EXPECT_EQ(c.rect, CSaveDlg::TileRect(c.nTile, 500, 270));
    }
}

TEST_F(SaveDlgTest, SaveBackTileIsEnabledOnlyForWritableSourceTypes)
{
    // None of these files exists on disk, so the tile's state has to come from the name alone. The
    // upper-case "a.PNG" shows that case does not matter; "a.nef" stands for a type that is known
    // but has no writer, and the last three for no extension, an unknown one and a document
    // without a source.
    const struct
    {
        const char* pszName;
        bool bEnabled;
    } rgCases[] = {{"a.jpg", true},  {"a.PNG", true}, {"a.tif", true},  {"a.pcx", true},
                   {"a.nef", false}, {"a", false},    {"a.xyz", false}, {"", false}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        m_doc.Free();
        // An empty name must reach the document as an empty path. Passed through File it would
        // become a path inside the test folder and no longer stand for a document without a
        // source.
        MakeDoc(*c.pszName ? m_dir.File(c.pszName) : std::string());
        Run([&](CSaveDlg& dlg) {
            auto pBack = dlg.GetTilePanel().GetItem(CSaveDlg::TILE_SAVE_BACK);
            auto pJpeg = dlg.GetTilePanel().GetItem(CSaveDlg::TILE_JPEG);
            ASSERT_TRUE(pBack && pJpeg);
            EXPECT_EQ(c.bEnabled, pBack->bEnabled.load());
            EXPECT_TRUE(pJpeg->bEnabled.load()) << "the JPEG save dialog opens from every document";
            EXPECT_EQ(5, dlg.GetTilePanel().GetItemCount());
            // Walks the tile ids as consecutive numbers from TILE_PROJECT to TILE_OTHERS. The
            // rectangles are computed from the panel's real size, so the check holds whatever size
            // the layout gives it.
            for (uint32_t nTile = CSaveDlg::TILE_PROJECT; nTile <= CSaveDlg::TILE_OTHERS; ++nTile)
                EXPECT_EQ(CSaveDlg::TileRect(nTile, dlg.GetTilePanel().m_rectInParent.width,
                                             dlg.GetTilePanel().m_rectInParent.height),
                          dlg.GetTilePanel().GetItem(nTile)->rect);
        });
    }
}

// Each type gets a real 4 x 4 picture first, which a 6 x 5 one then replaces, so reading back a
// width of 6 proves that the file was exchanged. The new picture is transparent but for its first
// pixel: the pixel checked later reads alpha 0 where the format keeps it and 255 where it is
// dropped.
TEST_F(SaveDlgTest, SaveBackKeepsAlphaOrMetadataByType)
{
    const struct
    {
        const char* pszName;
        bool bAlpha;    // the written file keeps the alpha
        bool bMetadata; // the written file carries the page's make
    } rgCases[] = {{"p.jpg", false, true},  {"p.png", true, true},   {"p.gif", true, false},
                   {"p.tif", false, true},  {"p.bmp", false, false}, {"p.tga", false, false},
                   {"p.pcx", false, false}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string szPath = m_dir.File(c.pszName);
        const std::wstring szWide = Wide(szPath);
        auto orig = TestImages::Flat8(4, 4, CPixel8(10, 20, 30, 255));
        ASSERT_TRUE(orig->SaveToFile(szWide.c_str(), false));
        auto image = TestImages::Flat8(6, 5, CPixel8(200, 100, 50, 0));
        image->GetBuffer(0, 0)[0] = CPixel8(200, 100, 50, 255);
        CMetaData meta;
        AddMake(meta, "Trevix");
        ASSERT_TRUE(WriteSaveBack(szWide.c_str(), CImageCodec::GetImageType(szWide.c_str()), *image, &meta,
                                  CSaveDlg::SAVE_BACK_JPEG_QUALITY, CSaveDlg::SAVE_BACK_JPEG_DPI));
        CHalvicImage8 back;
        ASSERT_TRUE(back.LoadFile(szWide.c_str()));
        EXPECT_EQ(6u, back.m_nWidth);
        EXPECT_EQ(c.bAlpha ? 0 : 255, back.GetBuffer(0, 1)[3].a);
        CMetaData read;
        // Reading has to succeed for the types without metadata too; for them the make is simply
        // not among the items.
        ASSERT_TRUE(read.FromFile(szWide.c_str()));
        bool bMake = false;
        for (const auto& pItem : read.m_rgpItems)
            bMake |= pItem->m_nTag == 271;
        EXPECT_EQ(c.bMetadata, bMake);
        EXPECT_EQ(std::vector<std::string>{c.pszName}, FilesIn(m_dir.Path())) << "no temp file stays";
        // The next round expects its own file to be the single one in the folder, so this one has
        // to go.
        fs::remove(szPath);
    }
}

// A save back or a project written into a folder first clears the temp files a save killed there left behind.
TEST_F(SaveDlgTest, SaveLeftoversGoWithTheNextSaveInTheFolder)
{
    const std::string szPhoto = m_dir.File("p.png");
    const std::wstring szWide = Wide(szPhoto);
    ASSERT_TRUE(TestImages::Flat8(4, 4, CPixel8(10, 20, 30, 255))->SaveToFile(szWide.c_str(), false));
    auto image = TestImages::Flat8(6, 5, CPixel8(200, 100, 50, 255));
    // Access and modification time, both one minute before this program started, so the file looks
    // like one left by an earlier run and not like a temp file of a save in progress.
    const struct timespec rgOld[2] = {{ProgramStartTime() - 60, 0}, {ProgramStartTime() - 60, 0}};
    for (const bool bProject : {false, true})
    {
        SCOPED_TRACE(bProject ? "project" : "save back");
        // Both rounds use the name of a save back's temp file, so the project round also shows
        // that writing a project clears what a save back left. The file is made anew each round
        // because the round before removed it.
        const std::string szLeft = m_dir.File(".trevix-back-k1lled.png");
        WriteBytes(szLeft, Bytes());
        // The times are set after the file is written, since writing would set the modification
        // time to now.
        ASSERT_EQ(0, utimensat(AT_FDCWD, szLeft.c_str(), rgOld, 0));
        if (bProject)
        {
            COVDoc doc;
            auto layer = TestImages::Ramp16(4, 4);
            ASSERT_EQ(1, doc.AddImageLayer(layer.get(), L"bg", -1));
            ASSERT_TRUE(WritePageProject(Wide(m_dir.File("p.ovoc")).c_str(), &doc, nullptr));
        }
        else
        {
            ASSERT_TRUE(WriteSaveBack(szWide.c_str(), IMAGE_TYPE_PNG, *image, nullptr, CSaveDlg::SAVE_BACK_JPEG_QUALITY,
                                      CSaveDlg::SAVE_BACK_JPEG_DPI));
        }
        EXPECT_FALSE(fs::exists(szLeft));
    }
}

// Saving back over a camera TIFF that carries metadata writes the new picture with the photo's complete EXIF.
TEST_F(SaveDlgTest, SaveBackOverACameraTiffKeepsItsMetadata)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    const std::string szPath = m_dir.File("camera.TIF");
    fs::copy_file(TestEnv::CorpusDir() + "/tiff/digicam_corpus/Sony_FD92_DSC03925.TIF", szPath);
    // copy_file takes over the permissions of the corpus file, which may be read-only; the copy is
    // made writable for its owner so that this cannot affect the save.
    fs::permissions(szPath, fs::perms::owner_write, fs::perm_options::add);
    const std::wstring szWide = Wide(szPath);
    // The metadata has to be read before the save, because the save replaces the file it comes
    // from. It serves as input for the write and as the reference for the comparison afterwards.
    CMetaData meta;
    ASSERT_TRUE(meta.FromFile(szWide.c_str()));
    ASSERT_NE(nullptr, meta.m_pExifData);
    auto image = TestImages::Ramp8(40, 30);
    ASSERT_TRUE(WriteSaveBack(szWide.c_str(), IMAGE_TYPE_TIFF, *image, &meta, CSaveDlg::SAVE_BACK_JPEG_QUALITY,
                              CSaveDlg::SAVE_BACK_JPEG_DPI));
    CHalvicImage8 back;
    ASSERT_TRUE(back.LoadFile(szWide.c_str()));
    EXPECT_EQ(40u, back.m_nWidth);
    EXPECT_EQ(image->GetBuffer(7, 9)[0].r, back.GetBuffer(7, 9)[0].r);
    CMetaData read;
    ASSERT_TRUE(read.FromFile(szWide.c_str()));
    // m_pStr may be null when no make was read, and a std::wstring must not be built or compared
    // from a null pointer. The fallback to an empty text turns that case into an ordinary test
    // failure.
    EXPECT_EQ(std::wstring(L"SONY"), read.m_Info.m_strMake.m_pStr ? read.m_Info.m_strMake.m_pStr : L"");
    EXPECT_EQ(meta.m_Info.m_ExposureTime.nDenominator, read.m_Info.m_ExposureTime.nDenominator);
    EXPECT_EQ(meta.m_Info.m_DateTimeOriginal.wYear, read.m_Info.m_DateTimeOriginal.wYear);
    EXPECT_EQ(std::vector<std::string>{"camera.TIF"}, FilesIn(m_dir.Path())) << "no temp file stays";
}

// Two ways to fail are covered: a write that breaks off and a request that is refused. In both the
// source keeps its bytes and the folder holds no other file.
TEST_F(SaveDlgTest, FailedSaveBackLeavesTheSourceByteIdentical)
{
    const std::string szPath = m_dir.File("photo.jpg");
    const std::wstring szWide = Wide(szPath);
    auto orig = TestImages::Ramp8(64, 48);
    ASSERT_TRUE(orig->SaveToFile(szWide.c_str(), false));
    const Bytes rgBefore = ReadBytes(szPath);
    auto image = TestImages::Ramp8(640, 480);
    {
        // A full disk: the new picture cannot be written.
        CFileSizeLimit limit(256);
        // If the limit could not be set, the save would succeed and the next check would blame the
        // wrong code. The block around it ends the limit early, so that the refusals below are due
        // to the type and not to a lack of room.
        ASSERT_TRUE(limit.IsSet());
        EXPECT_FALSE(WriteSaveBack(szWide.c_str(), IMAGE_TYPE_JPEG, *image, nullptr, 195, 72));
    }
    EXPECT_EQ(rgBefore, ReadBytes(szPath));
    // The type the name says and the type asked for differ, or the type has no writer: nothing is written.
    EXPECT_FALSE(WriteSaveBack(szWide.c_str(), IMAGE_TYPE_PNG, *image, nullptr, 195, 72));
    // The name and the type agree here, so the missing writer is what is left to refuse it. The
    // file did not exist before, and the folder listing at the end shows that none was made.
    EXPECT_FALSE(WriteSaveBack(Wide(m_dir.File("a.nef")).c_str(), IMAGE_TYPE_RAW, *image, nullptr, 195, 72));
    EXPECT_EQ(rgBefore, ReadBytes(szPath));
    EXPECT_EQ(std::vector<std::string>{"photo.jpg"}, FilesIn(m_dir.Path()));
}

TEST_F(SaveDlgTest, SaveBackAsksFirstAndOnlyYesWrites)
{
    const std::string szPath = m_dir.File("photo.png");
    MakeDoc(szPath);
    auto orig = TestImages::Flat8(8, 6, CPixel8(1, 2, 3, 255));
    ASSERT_TRUE(orig->SaveToFile(Wide(szPath).c_str(), false));
    const Bytes rgBefore = ReadBytes(szPath);
    // -1 is the answer when the question could not be shown. It has to count as a refusal, just
    // like ID_NO: the source stays as it is and the dialog open.
    for (int nAnswer : {static_cast<int>(CDialogSprite::ID_NO), -1})
    {
        SCOPED_TRACE(nAnswer);
        ScopedAnswer answer(nAnswer);
        EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run([](CSaveDlg& dlg) { dlg.OnSaveBack(); }))
            << "the dialog stays open";
        EXPECT_EQ(std::vector<std::wstring>{Str("Askoverwriteorg")}, ScopedAnswer::s_rgTexts);
        EXPECT_EQ(rgBefore, ReadBytes(szPath));
    }
    ScopedAnswer yes(CDialogSprite::ID_YES);
    m_bEndsByItself = true;
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), Run([](CSaveDlg& dlg) { dlg.OnSaveBack(); }));
    // The old picture was 8 x 6 as well, so the width alone cannot show that the file was written;
    // the comparison with the old bytes does that.
    CHalvicImage8 back;
    ASSERT_TRUE(back.LoadFile(Wide(szPath).c_str()));
    EXPECT_EQ(8u, back.m_nWidth) << "the flattened canvas";
    EXPECT_NE(rgBefore, ReadBytes(szPath));
}

TEST_F(SaveDlgTest, ProjectWithoutMetadataStartsWithFourZeroBytesAndReadsBack)
{
    MakeDoc(m_dir.File("photo.jpg"));
    const std::string szProject = m_dir.File("out/p.ovoc");
    // The folder has to exist beforehand, because a save into a missing one fails. It differs from
    // the photo's folder, so the remembered folder can be told from the one the chooser started
    // in.
    fs::create_directories(m_dir.File("out"));
    m_lstAnswers = {Wide(szProject)};
    m_bEndsByItself = true;
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), Run([](CSaveDlg& dlg) { dlg.OnSaveProject(); }));
    const Bytes rg = ReadBytes(szProject);
    ASSERT_GE(rg.size(), 4u);
    // The page does pass a metadata object, but an empty one. The project still starts with four
    // zero bytes, and ReadProjectFile has to get past them to both layers.
    EXPECT_EQ(Bytes(4, 0), Bytes(rg.begin(), rg.begin() + 4));
    COVDoc back;
    ASSERT_TRUE(ReadProjectFile(szProject.c_str(), &back, nullptr));
    EXPECT_EQ(2, back.GetLayerCount());
    EXPECT_EQ(Wide(m_dir.File("out")), LastPath(L"SaveProject"));
    ASSERT_EQ(1u, m_rgRequests.size());
    EXPECT_EQ(L"(*.ovoc)|*.ovoc", m_rgRequests[0].szWildcard);
    EXPECT_EQ(L"photo.ovoc", m_rgRequests[0].szName) << "the source's name with the kind's extension";
    EXPECT_EQ(Wide(m_dir.Path()), m_rgRequests[0].szFolder) << "the source's folder before any save";
}

TEST_F(SaveDlgTest, FailedProjectWriteLeavesNoFileAnOldOneUnchangedAndTheFolderRemembered)
{
    MakeDoc(m_dir.File("photo.jpg"));
    AddMake(m_meta, "Trevix");
    const std::string szOld = m_dir.File("old.ovoc");
    WriteBytes(szOld, {1, 2, 3, 4, 5});
    const std::string szNew = m_dir.File("new.ovoc");
    ScopedAnswer ok(CDialogSprite::ID_OK);
    // The first path has a file to lose and the second has none. One ScopedAnswer spans both
    // rounds, so its texts are cleared by hand in each.
    for (const std::string& szPath : {szOld, szNew})
    {
        SCOPED_TRACE(szPath);
        ScopedAnswer::s_rgTexts.clear();
        m_lstAnswers = {Wide(szPath)};
        // Room for the settings file, none for a project (its path field alone takes more).
        CFileSizeLimit limit(1024);
        ASSERT_TRUE(limit.IsSet());
        // ID_CANCEL comes from the click that Run adds, so the failed save kept the dialog open.
        EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run([](CSaveDlg& dlg) { dlg.OnSaveProject(); }));
        EXPECT_EQ(std::vector<std::wstring>{Str("ErrorSave")}, ScopedAnswer::s_rgTexts);
    }
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5}), ReadBytes(szOld));
    EXPECT_FALSE(Exists(szNew));
    EXPECT_EQ((std::vector<std::string>{"old.ovoc"}), FilesIn(m_dir.Path()));
    // The folder is remembered although both writes failed. A name refused for its extension
    // behaves differently and stores nothing.
    EXPECT_EQ(Wide(m_dir.Path()), LastPath(L"SaveProject"));
    // A folder that does not exist: the file cannot be made.
    ScopedAnswer::s_rgTexts.clear();
    m_lstAnswers = {Wide(m_dir.File("nowhere/p.ovoc"))};
    Run([](CSaveDlg& dlg) { dlg.OnSaveProject(); });
    // A file that cannot be created gives another message than one that breaks off while being
    // written, which gave "ErrorSave" above.
    EXPECT_EQ(std::vector<std::wstring>{Str("Cannotopenfile")}, ScopedAnswer::s_rgTexts);
}

// The current layer is the one added last, 4 x 3, while the canvas is 8 x 6; the size read back
// shows which of the two was written.
TEST_F(SaveDlgTest, SavePngWritesTheCurrentLayerAtItsOwnSizeWithAlpha)
{
    MakeDoc(m_dir.File("photo.jpg"));
    const std::string szPng = m_dir.File("layer.png");
    m_lstAnswers = {Wide(szPng)};
    m_bEndsByItself = true;
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), Run([](CSaveDlg& dlg) { dlg.OnSavePNG(); }));
    CHalvicImage8 back;
    ASSERT_TRUE(back.LoadFile(Wide(szPng).c_str()));
    EXPECT_EQ(4u, back.m_nWidth);
    EXPECT_EQ(3u, back.m_nHeight);
    CHalvicImage8 expected;
    // The layer holds 16 bits per channel, so the expected values come from the same document
    // converted to 8-bit sRGB, not from constants.
    ASSERT_TRUE(m_doc.GetCurImage()->To8Bit(&expected, COLOR_SPACE_SRGB));
    for (uint32_t i = 0; i < back.m_nTotalPixel; ++i)
    {
        // Dithering moves a channel by at most one level.
        EXPECT_NEAR(expected.m_pBits[i].r, back.m_pBits[i].r, 1) << i;
        EXPECT_NEAR(expected.m_pBits[i].a, back.m_pBits[i].a, 1) << i;
    }
    EXPECT_EQ(Wide(m_dir.Path()), LastPath(L"SavePNG"));
    // Each kind of save has its own remembered folder; a PNG save must not touch that of the
    // others.
    EXPECT_EQ(L"", LastPath(L"SaveOthers"));
}

// Before, a PNG chooser answered with "x.jpg" wrote a JPEG at quality 75 without a word.
TEST_F(SaveDlgTest, APngNamedAsAJpegIsRefusedWithTheKindItTakes)
{
    MakeDoc(m_dir.File("photo.jpg"));
    ScopedAnswer ok(CDialogSprite::ID_OK);
    m_lstAnswers = {Wide(m_dir.File("x.jpg"))};
    // The name is refused before anything is written or remembered: the folder stays empty, the
    // setting too, and the dialog remains open for another try.
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run([](CSaveDlg& dlg) { dlg.OnSavePNG(); }));
    EXPECT_EQ(std::vector<std::wstring>{std::wstring(Str("saveWrongExtension")) + L" .png"}, ScopedAnswer::s_rgTexts);
    EXPECT_EQ(std::vector<std::string>{}, FilesIn(m_dir.Path()));
    EXPECT_EQ(L"", LastPath(L"SavePNG"));
}

TEST_F(SaveDlgTest, CancelledChoosersChangeNoSettingAndKeepTheDialogOpen)
{
    // No answers are queued for the chooser in this test, which makes each request come back as
    // cancelled. The requests are still recorded, so the proposed names and folders can be
    // checked.
    MakeDoc(m_dir.File("photo.jpg"));
    ASSERT_TRUE(g_Data.WriteProfileString(Profile::LastPath, wxS("/kept"), wxS("SavePNG")));
    const std::function<void(CSaveDlg&)> rgActions[] = {
        [](CSaveDlg& dlg) { dlg.OnSaveProject(); }, [](CSaveDlg& dlg) { dlg.OnSavePNG(); },
        [](CSaveDlg& dlg) { dlg.OnSaveOthers(); }};
    for (const auto& fnAct : rgActions)
        EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(fnAct));
    ASSERT_EQ(3u, m_rgRequests.size());
    EXPECT_EQ(Wide(m_dir.Path()), m_rgRequests[1].szFolder) << "the photo's folder comes before the remembered one";
    // The proposed name is the photo's with the kind's extension.
    EXPECT_EQ(L"photo.ovoc", m_rgRequests[0].szName);
    EXPECT_EQ(L"photo.png", m_rgRequests[1].szName);
    EXPECT_EQ(L"photo.bmp", m_rgRequests[2].szName);
    // A photo whose folder is gone: the folder last used for the kind.
    std::wcsncpy(m_doc.m_szPath, L"/gone/away/photo.jpg", DOC_PATH_LEN - 1);
    // With the photo's folder gone, the stored "/kept" is next in line. That it comes back
    // unchanged after two cancelled PNG saves shows that a cancel does not write the setting.
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run([](CSaveDlg& dlg) { dlg.OnSavePNG(); }));
    EXPECT_EQ(L"/kept", m_rgRequests.back().szFolder);
    for (const wchar_t* pszKind : {L"SaveProject", L"SaveOthers", L"SaveLayer"})
        EXPECT_EQ(L"", LastPath(pszKind)) << pszKind;
    EXPECT_EQ(L"/kept", LastPath(L"SavePNG"));
    EXPECT_EQ(std::vector<std::string>{}, FilesIn(m_dir.Path()));
}

TEST_F(SaveDlgTest, OthersFollowTheExtensionAndAnUnknownOneFails)
{
    MakeDoc(m_dir.File("photo.jpg"));
    ScopedAnswer ok(CDialogSprite::ID_OK);
    m_lstAnswers = {Wide(m_dir.File("flat.xyz"))};
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run([](CSaveDlg& dlg) { dlg.OnSaveOthers(); }));
    // The message ends with the extensions the chooser accepts, so this list has to change
    // together with the formats offered there.
    EXPECT_EQ(std::vector<std::wstring>{std::wstring(Str("saveWrongExtension")) +
                                        L" .bmp, .gif, .jpg, .png, .tif, .tga, .pcx"},
              ScopedAnswer::s_rgTexts);
    EXPECT_EQ(std::vector<std::string>{}, FilesIn(m_dir.Path()));
    m_lstAnswers = {Wide(m_dir.File("flat.bmp"))};
    m_bEndsByItself = true;
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), Run([](CSaveDlg& dlg) { dlg.OnSaveOthers(); }));
    CHalvicImage8 back;
    ASSERT_TRUE(back.LoadFile(Wide(m_dir.File("flat.bmp")).c_str()));
    // 8 is the width of the canvas; the current layer, which the PNG tile would write, is 4 wide.
    EXPECT_EQ(8u, back.m_nWidth) << "the flattened canvas";
    EXPECT_EQ(Wide(m_dir.Path()), LastPath(L"SaveOthers"));
}

TEST_F(SaveDlgTest, LayerExportOnAConstructedDialogTakesPngAndPsdInAnyCase)
{
    // The layer is handed straight to the export, so no document, SetPage, Create or modal loop is
    // involved. Its alpha of 0x4000 is a quarter of the range and is checked again in the file at
    // the end.
    auto image = TestImages::Flat16(5, 4, CPixel16(0xFFFF, 0x8000, 0, 0x4000));
    ScopedAnswer ok(CDialogSprite::ID_OK);
    const std::wstring szWrong = std::wstring(Str("saveWrongExtension")) + L" .png, .psd";
    // A name of another kind is refused with the kinds it takes (before, it failed as "could not be saved"); one
    // without an extension is written as the first kind.
    const struct
    {
        const char* pszName;
        const char* pszWritten; // the file written, null when none
    } rgCases[] = {{"a.png", "a.png"}, {"b.PNG", "b.PNG"}, {"c.Psd", "c.Psd"}, {"d.psd", "d.psd"},
                   {"e.jpg", nullptr},  {"f", "f.png"}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        ScopedAnswer::s_rgTexts.clear();
        CSaveDlg dlg;
        m_lstAnswers = {Wide(m_dir.File(c.pszName))};
        dlg.OnSavePNGLayer(image.get());
        // For a refused name there is no written file to look for, so the check turns to the
        // chosen name itself and expects it to be absent.
        EXPECT_EQ(c.pszWritten != nullptr, Exists(m_dir.File(c.pszWritten ? c.pszWritten : c.pszName)));
        EXPECT_EQ(c.pszWritten ? std::vector<std::wstring>{} : std::vector<std::wstring>{szWrong},
                  ScopedAnswer::s_rgTexts);
        EXPECT_FALSE(m_rgRequests.back().bOverMainWindow);
        EXPECT_EQ(L"PNG(*.png)|*.png|PSD(*.psd)|*.psd", m_rgRequests.back().szWildcard);
        EXPECT_EQ(L"", m_rgRequests.back().szName) << "no source behind an export";
    }
    CHalvicImage8 back;
    ASSERT_TRUE(back.LoadFile(Wide(m_dir.File("b.PNG")).c_str()));
    // 0x4000 of 0xFFFF is 63.75 on the 8-bit scale, which rounds to 64 or 0x40; the tolerance of
    // one leaves room for dithering.
    EXPECT_NEAR(0x40, back.m_pBits[0].a, 1);
    // Only the PNG branch remembers its folder.
    EXPECT_EQ(Wide(m_dir.Path()), LastPath(L"SaveLayer"));
}

TEST_F(SaveDlgTest, ClickingATileRunsItsAction)
{
    MakeDoc(m_dir.File("photo.jpg"));
    m_lstAnswers = {Wide(m_dir.File("clicked.png"))};
    // Built by hand and not through Run, whose action gets no harness to click with. There is no
    // Cancel step either, so the click on the tile has to end the dialog.
    CSaveDlg dlg;
    dlg.SetPage(&m_doc, &m_meta);
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_SAVE", wxRect()));
    CModalScript script;
    script.Do("click the PNG tile", [&](CSpriteHarness& h, CPopupSprite&) {
        const wxRect rcTile = dlg.GetTilePanel().GetItem(CSaveDlg::TILE_PNG)->rect;
        // Clicks the middle of the tile in the panel's coordinates. In a 500 x 270 panel the PNG
        // tile (72, 194, 426, 70) would be hit at 72 + 213 = 285 and 194 + 35 = 229.
        h.Click(dlg.GetTilePanel(), wxPoint(rcTile.x + rcTile.width / 2, rcTile.y + rcTile.height / 2));
    });
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), m_env.m_h.RunModal(dlg, std::move(script)));
    EXPECT_TRUE(Exists(m_dir.File("clicked.png")));
}
