// The aspect-ratio dialog on the headless window: the fields follow the lock, a preset chosen switches the lock on,
// the menu with and without presets, add (a case variant of a name replaces its ratio, a name cut to 30 characters,
// Cancel keeps the file), remove by ratio in sorted order, 0 and negative values refused for every action, a save
// that fails keeping the change in memory, and a preset file of a newer record keeping the dialog closed.
#include "Src/Dialogs/Geometry/LockRatioDlg.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogStringInput.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
// The sides come first here, unlike in MakeLockRatio, so that the preset lists in the tests read
// as ratio and then name.
LOCK_RATIO Ratio(int32_t nWidth, int32_t nHeight, const wchar_t* pszName)
{
    return MakeLockRatio(pszName, nWidth, nHeight);
}

// The name question's answer (a test sets it) and how often it was asked.
std::wstring g_szAnswer;
// AnswerName is a plain function with no access to the fixture, so its answer and its counter are
// globals. The fixture's constructor resets them, which keeps one test's settings out of the next.
bool g_bAnswerOk = true;
int g_nAsked = 0;
bool AnswerName(wchar_t* pszText, int nLength, const wchar_t*, const wchar_t*, wxPoint)
{
    // Counted before the answer is decided, so a cancelled question counts as asked too.
    ++g_nAsked;
    if (!g_bAnswerOk)
        return false;
    // nLength includes the terminating zero and has to be at least 1. With a length of 31, for
    // example, 40 letters would be cut to 30, and wcscpy then fills the buffer exactly.
    const std::wstring sz = g_szAnswer.substr(0, static_cast<size_t>(nLength - 1));
    std::wcscpy(pszText, sz.c_str());
    return true;
}

class LockRatioDlg : public ::testing::Test
{
protected:
    // The variable points the preset file into the environment's folder, so the tests do not touch
    // the user's own presets. m_env is declared before m_config because the path is taken from it.
    LockRatioDlg() : m_config("XDG_CONFIG_HOME", m_env.m_dir.File("config"))
    {
        m_pfnOldInput = SetDialogStringInput(&AnswerName);
        g_szAnswer.clear();
        g_bAnswerOk = true;
        g_nAsked = 0;
    }
    // The former name question is put back so that later tests in the same process do not get this
    // one's answers.
    ~LockRatioDlg() override { SetDialogStringInput(m_pfnOldInput); }

    std::string UserFile() const { return m_env.m_dir.File("config/Halvic Softwares/lockratio_mac.set"); }
    // The file is a 16-bit record size followed directly by the records, with no count. An empty
    // list still writes the two bytes, which reads as a file without presets. A record size above
    // that of LOCK_RATIO pads each record with zeros.
    void WritePresets(const std::vector<LOCK_RATIO>& rgPresets, uint16_t nRecordSize = sizeof(LOCK_RATIO))
    {
        std::filesystem::create_directories(m_env.m_dir.File("config/Halvic Softwares"));
        std::vector<uint8_t> rg(2);
        StreamIo::PutU16(rg.data(), nRecordSize);
        for (const LOCK_RATIO& rec : rgPresets)
        {
            std::vector<uint8_t> rgRec(nRecordSize, 0);
            // The smaller of the two sizes keeps the copy inside both the source record and the
            // buffer when nRecordSize differs from the structure's size.
            std::memcpy(rgRec.data(), &rec, std::min<size_t>(nRecordSize, sizeof(rec)));
            rg.insert(rg.end(), rgRec.begin(), rgRec.end());
        }
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a dialog reads it.
        std::ofstream(UserFile(), std::ios::binary).write(reinterpret_cast<const char*>(rg.data()), rg.size());
    }
    // The presets as the file holds them now.
    std::vector<LOCK_RATIO> FilePresets() const
    {
        // A separate object loads the file from disk, so the result shows what was saved and not
        // what the dialog holds in memory. EXPECT is used because a fatal assertion cannot stand
        // in a function that returns a value.
        CStructFile<LOCK_RATIO> file;
        EXPECT_TRUE(file.Load(LOCK_RATIO_FILE_NAME));
        return file.m_rgItems;
    }
    static std::vector<std::wstring> Names(const std::vector<LOCK_RATIO>& rg)
    {
        std::vector<std::wstring> rgNames;
        for (const LOCK_RATIO& r : rg)
            rgNames.push_back(r.szName);
        return rgNames;
    }

    static void Command(CLockRatioDlg& dlg, uint32_t nCommand)
    {
        dlg.PostMessage(MSG_MENU_COMMAND, nCommand, 0, &dlg.GetMenu());
    }
    static void SetField(CLockRatioDlg& dlg, unsigned int nID, const wchar_t* psz)
    {
        auto* pEdit = dynamic_cast<CEditSprite*>(dlg.GetDlgItem(nID));
        ASSERT_TRUE(pEdit);
        // No change message follows, so a step can set the fields and post its command straight
        // after; the action takes the values from the fields when it is handled.
        pEdit->SetText(psz, false);
    }
    using Step = std::function<void(CSpriteHarness&, CPopupSprite&)>;
    // Runs the dialog opened with the values through the steps, then the closing click. A step opening the preset
    // menu is followed by Escape, which closes the menu.
    int Run(CLockRatioDlg& dlg, int32_t nLock, uint32_t nWidth, uint32_t nHeight, std::vector<Step> rgSteps,
            unsigned int nClose = CDialogSprite::ID_CANCEL)
    {
        dlg.m_nLock = nLock;
        dlg.m_nWidth = nWidth;
        dlg.m_nHeight = nHeight;
        // The -1 keeps a failed Create apart from the 0 that RunModal gives for a dialog that
        // refuses to open.
        if (!dlg.Create(CLockRatioDlg::LAYOUT_NAME, wxRect()))
            return -1;
        CModalScript script;
        bool bMenuOpen = false;
        for (Step& step : rgSteps)
        {
            // An empty function stands for the click on the preset button, so a real step must not
            // be empty. The step after it runs with the menu open and is followed by Escape.
            // OpenMenu must not be the last entry, or the menu would still be open at the closing
            // click.
            if (!step)
            {
                script.Click(CLockRatioDlg::IDC_PRESETS);
                bMenuOpen = true;
                continue;
            }
            script.Do("step", step);
            if (bMenuOpen)
                script.Key(WXK_ESCAPE).Frames(30);
            bMenuOpen = false;
        }
        return m_env.m_h.RunModal(dlg, script.Click(nClose));
    }
    // The step that clicks the preset button.
    static Step OpenMenu() { return Step(); }

    CDialogTestEnv m_env;
    CScopedEnv m_config;
    DialogStringInputFn m_pfnOldInput = nullptr;
};

TEST_F(LockRatioDlg, TheFieldsFollowTheLockAndAChosenPresetSwitchesItOn)
{
    WritePresets({Ratio(16, 9, L"wide"), Ratio(1, 1, L"Square")});
    CLockRatioDlg dlg;
    const int nCode = Run(dlg, 0, 640, 480,
                          {[&](CSpriteHarness&, CPopupSprite&) {
                               EXPECT_FALSE(dlg.GetDlgItem(CLockRatioDlg::IDC_WIDTH)->IsEnable());
                               EXPECT_FALSE(dlg.GetDlgItem(CLockRatioDlg::IDC_HEIGHT)->IsEnable());
                           },
                           OpenMenu(),
                           [&](CSpriteHarness&, CPopupSprite&) {
                               // Sorted by name without regard to case: Square, wide.
                               ASSERT_EQ(5u, dlg.GetMenu().GetItemCount());
                               EXPECT_STREQ(L"Square", dlg.GetPresets()[0].szName);
                               // Commands from 1 on pick presets by their place in the sorted
                               // list. The file holds wide before Square, but sorting makes Square
                               // 1 and wide 2, so this picks 16:9 in place of the 640 and 480 the
                               // dialog was opened with.
                               Command(dlg, 2);
                           },
                           [&](CSpriteHarness&, CPopupSprite&) {
                               EXPECT_EQ(1, dlg.m_nLock);
                               EXPECT_TRUE(dlg.GetDlgItem(CLockRatioDlg::IDC_WIDTH)->IsEnable());
                               EXPECT_TRUE(dlg.GetDlgItem(CLockRatioDlg::IDC_HEIGHT)->IsEnable());
                           }},
                          CDialogSprite::ID_OK);
    EXPECT_EQ(int(CDialogSprite::ID_OK), nCode);
    EXPECT_EQ(1, dlg.m_nLock);
    EXPECT_EQ(16u, dlg.m_nWidth);
    EXPECT_EQ(9u, dlg.m_nHeight);
}

TEST_F(LockRatioDlg, TheMenuListsThePresetsThenASeparatorAddAndRemoveAndWithoutPresetsOnlyAddAndRemove)
{
    for (const bool bPresets : {true, false})
    {
        SCOPED_TRACE(bPresets);
        WritePresets(bPresets ? std::vector<LOCK_RATIO>{Ratio(4, 3, L"b"), Ratio(3, 2, L"A")}
                              : std::vector<LOCK_RATIO>{});
        CLockRatioDlg dlg;
        Run(dlg, 1, 4, 3,
            {OpenMenu(),
             [&](CSpriteHarness&, CPopupSprite&) {
                 const CSMenu& menu = dlg.GetMenu();
                 std::vector<uint32_t> rgIds;
                 for (size_t i = 0; i < menu.GetItemCount(); i++)
                     rgIds.push_back(menu.GetItem(i).IsSeparator() ? 0 : menu.GetItem(i).nCommandID);
                 // A is listed before b although the file has them the other way round, and their
                 // ids are 1 and 2. The 0 is this test's own mark for the separator; 101 and 102
                 // are add and remove.
                 const std::vector<uint32_t> rgExpected =
                     bPresets ? std::vector<uint32_t>{1, 2, 0, 101, 102} : std::vector<uint32_t>{101, 102};
                 EXPECT_EQ(rgExpected, rgIds);
             }});
    }
}

TEST_F(LockRatioDlg, AddingANameThatDiffersOnlyInCaseReplacesThatPresetsRatioAndAddsSurviveCancel)
{
    WritePresets({Ratio(16, 9, L"Wide"), Ratio(1, 1, L"Square")});
    CLockRatioDlg dlg;
    const int nCode = Run(dlg, 1, 21, 9,
                          {[&](CSpriteHarness&, CPopupSprite&) {
                               // The fields hold 21:9, and the name matches Wide apart from case.
                               // The preset keeps its place and its spelling, and only its ratio
                               // changes from 16:9 to 21:9.
                               g_szAnswer = L"wIDE";
                               Command(dlg, CLockRatioDlg::CMD_ADD);
                           },
                           [&](CSpriteHarness&, CPopupSprite&) {
                               SetField(dlg, CLockRatioDlg::IDC_WIDTH, L"5");
                               SetField(dlg, CLockRatioDlg::IDC_HEIGHT, L"4");
                               g_szAnswer = std::wstring(40, L'x');
                               Command(dlg, CLockRatioDlg::CMD_ADD);
                           },
                           [&](CSpriteHarness&, CPopupSprite&) {
                               g_bAnswerOk = false; // the name question cancelled: nothing added
                               Command(dlg, CLockRatioDlg::CMD_ADD);
                           }});
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), nCode);
    EXPECT_EQ(3, g_nAsked);
    const std::vector<LOCK_RATIO> rgFile = FilePresets();
    ASSERT_EQ(3u, rgFile.size());
    // The new preset goes to the end, and Wide still stands before Square: the menu was not opened
    // here, and the saved list keeps the order of the file.
    EXPECT_EQ((std::vector<std::wstring>{L"Wide", L"Square", std::wstring(30, L'x')}), Names(rgFile));
    EXPECT_EQ(21, rgFile[0].nWidth);
    EXPECT_EQ(9, rgFile[0].nHeight);
    EXPECT_EQ(5, rgFile[2].nWidth);
    EXPECT_EQ(4, rgFile[2].nHeight);
}

TEST_F(LockRatioDlg, RemoveDeletesTheFirstPresetOfTheFieldsRatioInSortedOrder)
{
    WritePresets({Ratio(3, 2, L"c"), Ratio(3, 2, L"b"), Ratio(4, 3, L"A"), Ratio(3, 2, L"D")});
    CLockRatioDlg dlg;
    // Opening the menu sorts the list to A, b, c, D, so the first preset of 3:2 is b. In the
    // file's order it would have been c. The sorted order is also the one that is saved.
    Run(dlg, 1, 3, 2,
        {OpenMenu(), [&](CSpriteHarness&, CPopupSprite&) { Command(dlg, CLockRatioDlg::CMD_REMOVE); },
         [&](CSpriteHarness&, CPopupSprite&) {
             SetField(dlg, CLockRatioDlg::IDC_WIDTH, L"7");
             Command(dlg, CLockRatioDlg::CMD_REMOVE); // no preset of 7:2: nothing happens
         }});
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"c", L"D"}), Names(FilePresets()));
}

TEST_F(LockRatioDlg, AZeroSideIsRefusedOnEveryActionAndANegativeOneWithTheUnsignedMessage)
{
    struct CASE
    {
        const char* pszWhat;
        const wchar_t* pszWidth;
        std::function<void(CLockRatioDlg&)> fnAct;
        const char* pszMessage;
    } rgCases[] = {
        {"OK", L"0", [](CLockRatioDlg& d) { d.PostMessage(MSG_BUTTON_CLICKED, CDialogSprite::ID_OK, 0, &d); },
         "Valuenotzero"},
        {"lock", L"0", [](CLockRatioDlg& d) { d.PostMessage(MSG_CHECK_CHANGED, CLockRatioDlg::IDC_LOCK, 0, &d); },
         "Valuenotzero"},
        {"add", L"0", [](CLockRatioDlg& d) { Command(d, CLockRatioDlg::CMD_ADD); }, "Valuenotzero"},
        {"remove", L"0", [](CLockRatioDlg& d) { Command(d, CLockRatioDlg::CMD_REMOVE); }, "Valuenotzero"},
        {"negative", L"-3", [](CLockRatioDlg& d) { Command(d, CLockRatioDlg::CMD_ADD); }, "dlgUpdateUINT"},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        WritePresets({Ratio(1, 1, L"Square")});
        // The shown messages and the count of name questions are reset for each round, since both
        // outlive the dialog and are checked against exact numbers.
        CDialogTestEnv::s_rgShown.clear();
        g_szAnswer = L"Zero";
        g_nAsked = 0;
        CLockRatioDlg dlg;
        const int nCode = Run(dlg, 1, 1, 1,
                              {[&](CSpriteHarness&, CPopupSprite&) {
                                   SetField(dlg, CLockRatioDlg::IDC_WIDTH, c.pszWidth);
                                   // The action only posts its message. The empty step after this
                                   // one lets the dialog handle it before the closing click
                                   // arrives.
                                   c.fnAct(dlg);
                               },
                               [&](CSpriteHarness&, CPopupSprite&) {}});
        EXPECT_EQ(int(CDialogSprite::ID_CANCEL), nCode) << "OK did not close";
        // Exactly one message also shows that Cancel closes the dialog without checking the field,
        // which still holds the refused value.
        ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
        EXPECT_EQ(std::wstring(Str(c.pszMessage)), CDialogTestEnv::s_rgShown[0].szText);
        EXPECT_EQ(0, g_nAsked) << "no name asked";
        EXPECT_EQ((std::vector<std::wstring>{L"Square"}), Names(FilePresets()));
    }
}

TEST_F(LockRatioDlg, ASaveThatFailsKeepsTheNewPresetInMemoryOnly)
{
    // The user's copy cannot be replaced (a folder stands in its place): the default presets are read instead.
    std::filesystem::create_directories(UserFile());
    g_szAnswer = L"Panorama";
    CLockRatioDlg dlg;
    // Filled inside the first step, because the presets are there to count only once the dialog
    // has opened.
    size_t nBefore = 0;
    Run(dlg, 1, 3, 1,
        {[&](CSpriteHarness&, CPopupSprite&) {
             nBefore = dlg.GetPresets().size();
             Command(dlg, CLockRatioDlg::CMD_ADD);
         },
         [&](CSpriteHarness&, CPopupSprite&) {
             // The list grows by one because no default preset has this name; a match would have
             // replaced a ratio and left the count as it was.
             ASSERT_EQ(nBefore + 1, dlg.GetPresets().size());
             EXPECT_STREQ(L"Panorama", dlg.GetPresets().back().szName);
         }});
    EXPECT_EQ(DefaultLockRatios().size(), nBefore);
    // The folder is still in place of the file, so the save did fail and the new preset exists in
    // the dialog's list alone.
    EXPECT_TRUE(std::filesystem::is_directory(UserFile()));
}

TEST_F(LockRatioDlg, APresetFileOfALongerRecordKeepsTheDialogFromOpening)
{
    // The header announces records of 200 bytes and the record is padded to that length, so the
    // file is consistent in itself and the record size is what the dialog turns down.
    WritePresets({Ratio(1, 1, L"Square")}, 200);
    CLockRatioDlg dlg;
    // A result of 0 and not -1 shows that Create succeeded and that the dialog refused when it was
    // to be run.
    EXPECT_EQ(0, Run(dlg, 0, 1, 1, {}));
}
} // namespace
