// The settings and path store: named settings in user and machine scope, the start sequence on fresh and damaged
// folders, the program-location file, the installer's language flag, the default album folder and the record file
// as the store reads and writes it. Every test runs on folders inside a temp folder.
#include "Lib/RenderWindow/Window/NativeNotice.h"
#include "Src/Settings/GlobalData.h"
#include "Tests/Trevix/ShellFixture.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// fn_str() gives the text in the encoding used for file names, and the returned string holds its
// own copy of it.
std::string Narrow(const wxString& sz)
{
    return std::string(sz.fn_str());
}

// Records the notices instead of showing a modal box.
class CNoticeRecorder
{
public:
    // The handler captures this object's address, so the recorder must stay in place and outlive
    // every notice that may be raised while it is installed.
    CNoticeRecorder()
    {
        SetNativeNoticeHandler([this](const wxString& szText, const wxString& szCaption) {
            m_rgTexts.push_back(szText);
            m_rgCaptions.push_back(szCaption);
        });
    }
    // Installs an empty handler before the vectors are destroyed, so no later notice can reach
    // them. It does not bring back an earlier handler, so a test should hold one recorder at a
    // time.
    ~CNoticeRecorder() { SetNativeNoticeHandler(NativeNoticeHandler()); }
    std::vector<wxString> m_rgTexts;
    std::vector<wxString> m_rgCaptions;
};

// SetUp starts the store before each test body, and a failed ASSERT there keeps the body from
// running. Tests that must change the folders or paths before Init, or that need none, use plain
// TEST with their own CShellFolders.
class GlobalDataTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_data.Init(m_folders.Paths())); }
    std::string UserFile(const char* pszName) const { return Narrow(m_folders.Paths().szUserData) + "/" + pszName; }

    // Members are destroyed in reverse order, so the store goes first, while its folders and the
    // notice handler still exist.
    CShellFolders m_folders;
    CNoticeRecorder m_notices;
    CGlobalData m_data;
};

// The bytes are written as given, for the full length of the string, so zero bytes inside it
// survive. The UTF-16 language case depends on that.
void WriteText(const std::string& szPath, const std::string& szText)
{
    WriteBytes(szPath, std::vector<uint8_t>(szText.begin(), szText.end()));
}

std::string ReadText(const std::string& szPath)
{
    const std::vector<uint8_t> rg = ReadBytes(szPath);
    return std::string(rg.begin(), rg.end());
}

// ---- named settings ----

TEST_F(GlobalDataTest, MissingSectionOrKeyGivesTheDefault)
{
    // The file is replaced after Init has run, so the reads below must see a change made outside
    // the store and not values remembered from the start.
    WriteText(UserFile("Trevix-pro.cfg"), "[Editor]\nAutoWizard=0\nFillR=banana\n");
    // The stored value is 0 and the default is -7, so a stored zero cannot be mistaken for a
    // missing one.
    struct
    {
        const char* pszSection;
        const char* pszKey;
        int nExpected;
    } const rgCases[] = {
        {"Editor", "AutoWizard", 0},  // stored
        {"Editor", "FilmForRAW", -7}, // section without the key
        {"Album", "Sort", -7},        // no such section
        {"Editor", "FillR", -7},      // not a number
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszKey);
        EXPECT_EQ(m_data.GetProfileInt(c.pszSection, c.pszKey, -7), c.nExpected);
    }

    wxString szValue = wxS("before");
    EXPECT_FALSE(m_data.GetProfileString(wxS("Editor"), wxS("Nothing"), wxS(""), szValue));
    EXPECT_EQ(szValue, wxS("before")); // an empty default leaves the output alone
    // The result tells whether the value was stored: it is false here although the output now
    // holds the default.
    EXPECT_FALSE(m_data.GetProfileString(wxS("User"), wxS("Name"), wxS("anon"), szValue));
    EXPECT_EQ(szValue, wxS("anon"));
}

TEST_F(GlobalDataTest, UnreadableSettingsFileReadsAsEmptyAndRefusesWrites)
{
    ASSERT_EQ(unlink(UserFile("Trevix-pro.cfg").c_str()), 0);       // written by Init
    ASSERT_EQ(mkdir(UserFile("Trevix-pro.cfg").c_str(), 0700), 0); // a folder where the file should be
    // These calls pass no default, so the fallback values 3 and DejaVu Sans come with the
    // setting's own definition in Profile.
    EXPECT_EQ(m_data.GetProfileInt(Profile::AlbumViewMode), 3);
    EXPECT_EQ(m_data.GetProfileString(Profile::TextFont), wxS("DejaVu Sans"));
    // The write has to report failure, so a caller can tell that the value was not kept.
    EXPECT_FALSE(m_data.WriteProfileInt(Profile::AlbumViewMode, 1));
}

TEST_F(GlobalDataTest, WrittenValuesReadBackThroughAFreshStore)
{
    ASSERT_TRUE(m_data.WriteProfileInt(wxS("Album"), wxS("ViewMode"), 5));
    ASSERT_TRUE(m_data.WriteProfileInt(wxS("Album"), wxS("ViewMode"), -12)); // replaced, not appended
    // The value has letters outside ASCII and an equals sign of its own, so the line must be split
    // at its first equals sign and the encoding must hold both ways.
    ASSERT_TRUE(m_data.WriteProfileString(wxS("User"), wxS("Name"), wxS("Zoë Ångström = x")));
    // The first store is still alive, so these values can only come from the disk: a write must
    // have reached the file by the time it returns, not when the store ends.
    CGlobalData other;
    ASSERT_TRUE(other.Init(m_folders.Paths()));
    EXPECT_EQ(other.GetProfileInt(wxS("Album"), wxS("ViewMode"), 3), -12);
    wxString szName;
    EXPECT_TRUE(other.GetProfileString(wxS("User"), wxS("Name"), wxS(""), szName));
    EXPECT_EQ(szName, wxS("Zoë Ångström = x"));
}

TEST_F(GlobalDataTest, BufferReadKeepsSixtyThreeCharacters)
{
    const wxString szLong(wxS('k'), 100);
    ASSERT_TRUE(m_data.WriteProfileString(wxS("Program"), wxS("Skin"), szLong));
    wchar_t szBuffer[64];
    // The filling makes the terminator visible: the comparison holds only if 63 characters were
    // copied and a zero was put in the last of the 64 places. A value cut this way still counts as
    // found.
    std::wmemset(szBuffer, L'#', 64);
    EXPECT_TRUE(m_data.GetProfileString(wxS("Program"), wxS("Skin"), wxS(""), szBuffer, 64));
    EXPECT_EQ(std::wstring(szBuffer), std::wstring(63, L'k'));

    // The skin name is read into its 64-character field at start.
    CGlobalData other;
    ASSERT_TRUE(other.Init(m_folders.Paths()));
    EXPECT_EQ(std::wstring(other.m_szSkinName), std::wstring(63, L'k'));
}

TEST_F(GlobalDataTest, MachineScopeUsesTheMachineFolder)
{
    // mkdir must succeed here, which also shows that Init leaves the machine folder unmade.
    ASSERT_EQ(mkdir(Narrow(m_folders.Paths().szMachineData).c_str(), 0700), 0);
    WriteText(Narrow(m_folders.Paths().szMachineData) + "/Trevix-pro.cfg", "[Program]\nLanguage=Deutsch\n");
    wxString szLanguage;
    // The same section and key exist in machine scope, yet the user read misses: one scope does
    // not fall back to the other.
    EXPECT_FALSE(m_data.GetProfileString(wxS("Program"), wxS("Language"), wxS(""), szLanguage, /*bUser=*/true));
    EXPECT_TRUE(m_data.GetProfileString(wxS("Program"), wxS("Language"), wxS(""), szLanguage, /*bUser=*/false));
    EXPECT_EQ(szLanguage, wxS("Deutsch"));
    EXPECT_TRUE(m_data.WriteProfileInt(wxS("Program"), wxS("Animation"), 1, /*bUser=*/false));
    EXPECT_EQ(m_data.GetProfileInt(wxS("Program"), wxS("Animation"), 0, /*bUser=*/false), 1);
    // The machine write must not show up in user scope, which still gives the default 0.
    EXPECT_EQ(m_data.GetProfileInt(wxS("Program"), wxS("Animation"), 0, /*bUser=*/true), 0);
}

TEST(GlobalData, MachineWriteFailsWhenItsFolderCannotBeMade)
{
    CShellFolders folders;
    // A plain file in the place of the parent folder makes it impossible to create
    // blocker/machine.
    WriteText(folders.File("blocker"), "x");
    folders.Paths().szMachineData = wxString(folders.File("blocker/machine"));
    CGlobalData data;
    // Init still succeeds, so an unusable machine folder does not keep the program from starting;
    // only the later write fails.
    ASSERT_TRUE(data.Init(folders.Paths()));
    EXPECT_FALSE(data.WriteProfileString(wxS("Program"), wxS("Language"), wxS("x"), /*bUser=*/false));
}

// A store that was never started has no folder: it must not fall back to a file at the root of the file system.
TEST(GlobalData, StoreNeverStartedReadsDefaultsAndWritesNothing)
{
    CGlobalData data;
    EXPECT_FALSE(data.WriteProfileInt(wxS("Program"), wxS("Animation"), 1));
    EXPECT_FALSE(data.WriteProfileString(wxS("Program"), wxS("Language"), wxS("x"), /*bUser=*/false));
    // The two writes before this read must have left nothing behind, so the caller's default 7
    // comes back.
    EXPECT_EQ(data.GetProfileInt(wxS("Program"), wxS("Animation"), 7), 7);
}

// ---- start sequence ----

TEST(GlobalData, InitMakesTheUserFolderAndWritesTheProgramLocation)
{
    CShellFolders folders;
    // Letters outside ASCII make a wrong encoding show in the checks below. The path is only
    // stored and split, so no such program has to exist.
    folders.Paths().szExecutable = wxString::FromUTF8("/opt/Trevix Ünïcode/bin/Trevix");
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    const std::string szUser = Narrow(folders.Paths().szUserData);
    struct stat st;
    ASSERT_EQ(stat(szUser.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u); // parents made as well, private to the user
    EXPECT_EQ(wxString(data.m_szUserData), folders.Paths().szUserData);
    EXPECT_EQ(wxString(data.m_szConfigPath), folders.Paths().szUserData + "/config-pro.dat");
    // The program folder is the executable's path up to the last slash, without the slash itself.
    EXPECT_EQ(wxString(data.m_szAppPath), wxString::FromUTF8("/opt/Trevix Ünïcode/bin"));
    EXPECT_EQ(data.GetProfileString(Profile::ProgramPath), folders.Paths().szExecutable);
    // global.cfg: the whole path in the system's encoding, no line end.
    const std::string szCfg = ReadText(szUser + "/global.cfg");
    EXPECT_EQ(wxString(szCfg.c_str(), *wxConvFileName), folders.Paths().szExecutable);
    EXPECT_NE(szCfg.back(), '\n');
}

TEST(GlobalData, InitFailsWhenTheUserFolderCannotBeMade)
{
    CShellFolders folders;
    // The user folder is data/Trevix, so a plain file named data stops it from being created, and
    // Init must report that.
    WriteText(folders.File("data"), "not a folder");
    CGlobalData data;
    EXPECT_FALSE(data.Init(folders.Paths()));
}

TEST(GlobalData, InitFailsWhenTheRecordFileCannotBeOpened)
{
    CShellFolders folders;
    ASSERT_EQ(mkdir(folders.File("data").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(folders.File("data/Trevix").c_str(), 0700), 0);
    // A folder under the record file's own name cannot be opened as a file. Init fails for this,
    // whereas a record file that opens but holds damaged content still lets the program start.
    ASSERT_EQ(mkdir(folders.File("data/Trevix/config-pro.dat").c_str(), 0700), 0);
    CGlobalData data;
    EXPECT_FALSE(data.Init(folders.Paths()));
}

// ---- language flag and album folder ----

TEST(GlobalData, InstallerLanguageIsTakenOverOnce)
{
    // The string literals are split after some escapes because a hex escape takes in every hex
    // digit that follows: the F of Fran or the a of ais would otherwise become part of it.
    struct
    {
        const char* pszWhy;
        // A std::string carries its length, which the UTF-16 case needs for its zero bytes: two
        // bytes of mark and two for each of two letters give 6.
        std::string szBytes;
        wxString szExpected;
    } const rgCases[] = {
        {"plain", "Deutsch", wxS("Deutsch")},
        {"kept with its line end", "Deutsch\r\n", wxS("Deutsch\r\n")},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "Fran\xC3\xA7" "ais", wxString::FromUTF8("Français")},
        {"UTF-16 little-endian with a mark", std::string("\xFF\xFE" "E\0s\0", 6), wxS("Es")},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        CShellFolders folders;
        CGlobalData data;
        ASSERT_TRUE(data.Init(folders.Paths()));
        const std::string szFlag = folders.File("home/._Trevix_Tmp");
        WriteText(szFlag, c.szBytes);
        data.SetLangugeFromInstallationFlag();
        // Removing the flag is what makes the takeover happen once; a flag left in place would
        // override the user's later choice at another call.
        EXPECT_FALSE(Exists(szFlag));
        EXPECT_EQ(data.GetProfileString(Profile::ProgramLanguage), c.szExpected);
    }
}

TEST(GlobalData, UnreadableLanguageFlagStays)
{
    CShellFolders folders;
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    const std::string szFlag = folders.File("home/._Trevix_Tmp");
    ASSERT_EQ(mkdir(szFlag.c_str(), 0700), 0); // cannot be read as a file
    data.SetLangugeFromInstallationFlag();
    // An empty folder can be deleted by name, so its survival means the store did not remove a
    // flag it could not read.
    EXPECT_TRUE(Exists(szFlag));
    wxString szLanguage;
    EXPECT_FALSE(data.GetProfileString(wxS("Program"), wxS("Language"), wxS(""), szLanguage));
}

TEST(GlobalData, DefaultAlbumIsPicturesElseHome)
{
    CShellFolders folders;
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    // The fixture's home has no Pictures folder yet, so Init settled on the home folder itself.
    EXPECT_EQ(wxString(data.m_szLastAlbum), folders.Paths().szHome);
    ASSERT_EQ(mkdir(folders.File("home/Pictures").c_str(), 0700), 0);
    // The choice is made again at each call from the folders that exist then, so the folder
    // created a moment ago now wins.
    data.SetLastAlbumAsDefault();
    EXPECT_EQ(wxString(data.m_szLastAlbum), folders.Paths().szHome + "/Pictures");
}

// ---- record file through the store ----

_FAV_FOLDER_ Favourite(const wchar_t* pszName, const std::wstring& szPath)
{
    _FAV_FOLDER_ fav;
    // wcsncpy fills the rest of the count with zeros when the text is shorter. Counting to one
    // less than the field leaves the last element of each field unwritten here.
    std::wcsncpy(fav.szName, pszName, FAV_NAME_LEN - 1);
    std::wcsncpy(fav.szPath, szPath.c_str(), CONFIG_PATH_LEN - 1);
    return fav;
}

TEST(GlobalData, FirstStartCreatesTheRecordFileWithDefaults)
{
    CShellFolders folders;
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    const std::vector<uint8_t> rg = ReadBytes(folders.File("data/Trevix/config-pro.dat"));
    const size_t nHome = folders.Paths().szHome.length();
    // The 7 bytes are one for the format, two for the favourite count, two for the album length
    // and two for the search path count. The album text adds four bytes per character, so a home
    // path of 20 characters gives 87 bytes.
    ASSERT_EQ(rg.size(), 7 + 4 * nHome); // no favourites, the home folder, no search paths
    EXPECT_EQ(rg[0], 1);
    EXPECT_TRUE(data.m_rgFavFolders.empty());
    EXPECT_TRUE(data.m_rgSearchPaths.empty());
}

TEST(GlobalData, RecordFileRoundTripsThroughTheNextStart)
{
    CShellFolders folders;
    const std::string szAlbum = folders.File("home/album");
    // The album folder has to exist on disk, because a start replaces a missing one with the
    // default.
    ASSERT_EQ(mkdir(szAlbum.c_str(), 0700), 0);
    {
        CGlobalData data;
        ASSERT_TRUE(data.Init(folders.Paths()));
        data.m_rgFavFolders.push_back(Favourite(L"Holiday", L"/photos/holiday"));
        data.m_rgFavFolders.push_back(Favourite(L"Café", L"/photos/café"));
        std::wcscpy(data.m_szLastAlbum, wxString(szAlbum).wc_str());
        _SEARCH_PATH_ path;
        std::wcscpy(path.szPath, L"/photos");
        data.m_rgSearchPaths.push_back(path);
        ASSERT_TRUE(data.SaveConfig());
    }
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    ASSERT_EQ(data.m_rgFavFolders.size(), 2u);
    EXPECT_EQ(std::wstring(data.m_rgFavFolders[1].szName), L"Café");
    EXPECT_EQ(std::wstring(data.m_rgFavFolders[1].szPath), L"/photos/café");
    EXPECT_EQ(wxString(data.m_szLastAlbum), wxString(szAlbum));
    ASSERT_EQ(data.m_rgSearchPaths.size(), 1u);
    EXPECT_EQ(std::wstring(data.m_rgSearchPaths[0].szPath), L"/photos");
}

TEST(GlobalData, DeletedAlbumFolderFallsBackButKeepsTheLists)
{
    CShellFolders folders;
    {
        CGlobalData data;
        ASSERT_TRUE(data.Init(folders.Paths()));
        data.m_rgFavFolders.push_back(Favourite(L"Gone", L"/gone"));
        // This folder is never created, so the next start finds a stored path that leads nowhere.
        std::wcscpy(data.m_szLastAlbum, wxString(folders.File("home/deleted")).wc_str());
        ASSERT_TRUE(data.SaveConfig());
    }
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    // The favourite's folder does not exist either, yet it stays: only the album path is replaced
    // when its folder is missing.
    EXPECT_EQ(data.m_rgFavFolders.size(), 1u);
    EXPECT_EQ(wxString(data.m_szLastAlbum), folders.Paths().szHome);
}

TEST(GlobalData, TooManyFavouritesAreCutNotALockOut)
{
    CShellFolders folders;
    {
        CGlobalData data;
        ASSERT_TRUE(data.Init(folders.Paths()));
        // One more than the 256 that are kept. The entries run from /f/0 to /f/256 and the cut
        // takes the end of the list, so index 255 still holds /f/255 and only /f/256 is lost.
        for (int i = 0; i < 257; ++i)
            data.m_rgFavFolders.push_back(Favourite(L"F", L"/f/" + std::to_wstring(i)));
        ASSERT_TRUE(data.SaveConfig());
    }
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    ASSERT_EQ(data.m_rgFavFolders.size(), 256u);
    EXPECT_EQ(std::wstring(data.m_rgFavFolders[255].szPath), L"/f/255");
}

TEST(GlobalData, SaveFailureIsShownAndReported)
{
    CShellFolders folders;
    CNoticeRecorder notices;
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    WriteText(folders.File("file"), "x");
    // The path is redirected after Init, since Init would fail on it. A plain file stands where
    // the parent folder should be, so the record file cannot be opened for writing.
    std::wcscpy(data.m_szConfigPath, wxString(folders.File("file/config-pro.dat")).wc_str());
    EXPECT_FALSE(data.SaveConfig());
    // One failed save gives exactly one notice, and the successful Init before it gave none.
    ASSERT_EQ(notices.m_rgTexts.size(), 1u);
    EXPECT_EQ(notices.m_rgTexts[0],
              wxS("Can not write application data. The changes to this program settings may loss."));
    EXPECT_EQ(notices.m_rgCaptions[0], wxS("Message"));
}
// ---- a damaged record file ----

// A record file of two favourites, an album folder and one search path, written by the store.
std::vector<uint8_t> WrittenRecord(CShellFolders& folders)
{
    CGlobalData data;
    // EXPECT is used because an ASSERT cannot leave a function that returns a value.
    EXPECT_TRUE(data.Init(folders.Paths()));
    data.m_rgFavFolders.push_back(Favourite(L"Holiday", L"/photos/holiday"));
    data.m_rgFavFolders.push_back(Favourite(L"Family", L"/photos/family"));
    std::wcscpy(data.m_szLastAlbum, L"/photos/album");
    _SEARCH_PATH_ path;
    std::wcscpy(path.szPath, L"/photos");
    data.m_rgSearchPaths.push_back(path);
    EXPECT_TRUE(data.SaveConfig());
    return ReadBytes(folders.File("data/Trevix/config-pro.dat"));
}

TEST(SettingsFileDamage, ABadAlbumLengthLosesOnlyTheAlbumAndTheFileIsKeptAside)
{
    // The album length sits behind the format byte, the favourite count and two favourites.
    constexpr size_t AT_ALBUM_LENGTH = 3 + 2 * FAV_FOLDER_BYTES;
    // Zero, 1024 and the largest 16-bit value are all lengths the store must reject for an album
    // path.
    for (uint16_t nLength : {uint16_t(0), uint16_t(1024), uint16_t(65535)})
    {
        SCOPED_TRACE(nLength);
        CShellFolders folders;
        std::vector<uint8_t> rg = WrittenRecord(folders);
        // The length counts characters, and /photos/album has 13. The low byte comes first, so the
        // check reads 13 here and the two writes below store 1024 as the bytes 0 and 4.
        ASSERT_EQ(rg[AT_ALBUM_LENGTH], 13) << "the layout this test reads";
        rg[AT_ALBUM_LENGTH] = uint8_t(nLength);
        rg[AT_ALBUM_LENGTH + 1] = uint8_t(nLength >> 8);
        const std::string szRecord = folders.File("data/Trevix/config-pro.dat");
        WriteBytes(szRecord, rg);

        CGlobalData data;
        ASSERT_TRUE(data.Init(folders.Paths()));
        ASSERT_EQ(data.m_rgFavFolders.size(), 2u);
        EXPECT_EQ(std::wstring(data.m_rgFavFolders[1].szPath), L"/photos/family");
        // The search paths lie behind the album text, so finding them shows that the reader gets
        // past the album although its length is wrong.
        ASSERT_EQ(data.m_rgSearchPaths.size(), 1u);
        EXPECT_EQ(std::wstring(data.m_rgSearchPaths[0].szPath), L"/photos");
        EXPECT_EQ(wxString(data.m_szLastAlbum), folders.Paths().szHome) << "the damaged field alone falls back";
        EXPECT_EQ(ReadBytes(szRecord + ".damaged"), rg) << "the damaged bytes are kept beside the file";

        // The next write is whole again and keeps the lists.
        ASSERT_TRUE(data.SaveConfig());
        CGlobalData next;
        ASSERT_TRUE(next.Init(folders.Paths()));
        EXPECT_EQ(next.m_rgFavFolders.size(), 2u);
        EXPECT_EQ(next.m_rgSearchPaths.size(), 1u);
    }
}

TEST(SettingsFileDamage, ACutFileIsKeptAsideToo)
{
    CShellFolders folders;
    const std::vector<uint8_t> rgWhole = WrittenRecord(folders);
    // The cut falls in the middle of the first favourite, while the count in front of it still
    // promises two.
    const std::vector<uint8_t> rgCut(rgWhole.begin(), rgWhole.begin() + 3 + FAV_FOLDER_BYTES / 2);
    const std::string szRecord = folders.File("data/Trevix/config-pro.dat");
    WriteBytes(szRecord, rgCut);
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    // A favourite that is only half there is dropped, not taken over with part of its path, and
    // Init still succeeds.
    EXPECT_TRUE(data.m_rgFavFolders.empty());
    EXPECT_EQ(ReadBytes(szRecord + ".damaged"), rgCut);
}

TEST(SettingsFileDamage, AWholeFileLeavesNoCopy)
{
    CShellFolders folders;
    // Only the file left on disk matters here. Its album folder /photos/album is not created by
    // the test, and falling back from a missing folder must not count as damage.
    WrittenRecord(folders);
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    EXPECT_FALSE(Exists(folders.File("data/Trevix/config-pro.dat.damaged")));
}
} // namespace
