// The make-scheme dialog on the shipped layout: the remove button's rule, removals that leave the history alone, the
// refusals of saving (a nested scheme, a cancelled or empty name, separators typed or pasted into the name), the
// scheme file's bytes, replacing a scheme of the same name, a full disk that keeps an existing scheme whole, the saved
// scheme in the list of the user's scheme folder, and OK offered only with a batch dialog to run the steps.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Dialogs/Batch/MakeBatchDlg.h"
#include "Src/Dialogs/Batch/SchemeFlowDialogs.h"
#include "Src/Dialogs/Batch/SchemeFolders.h"
#include "Src/Settings/GlobalData.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/TextClipboardStandIn.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
namespace fs = std::filesystem;

// A history entry: replayable with the step id and nParamLen bytes of value nFill, the block apart when long.
std::unique_ptr<HIS_HEAD> Entry(const wchar_t* pszName, uint16_t nStepID, int nParamLen = 0, uint8_t nFill = 0)
{
    // The copy below stops at HIS_NAME_LEN - 1 characters, so a longer name is cut and the last
    // place stays as the new record had it.
    auto p = std::make_unique<HIS_HEAD>();
    std::wcsncpy(p->szName, pszName, HIS_NAME_LEN - 1);
    p->bAutomation = 1;
    p->nParamType = nStepID;
    p->nParamLen = nParamLen;
    // A record keeps its parameters in one of two places: rgParam while they fit HIS_PARAM_BYTES,
    // pParamBlock when they do not. nParamLen holds the length in both cases, and a reader has to
    // choose the place by the same comparison.
    if (size_t(nParamLen) > HIS_PARAM_BYTES)
    {
        p->pParamBlock.reset(new uint8_t[size_t(nParamLen)]);
        std::memset(p->pParamBlock.get(), nFill, size_t(nParamLen));
    }
    else
    {
        std::memset(p->rgParam, nFill, size_t(nParamLen));
    }
    return p;
}

// A file that cannot be opened gives an empty vector, because the iterators meet the end at once.
// A missing scheme therefore shows up as a failed comparison, not as a crash.
std::vector<uint8_t> FileBytes(const std::string& szPath)
{
    std::ifstream in(szPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A failed conversion is recorded as a test failure, but the caller still gets whatever szOut
// holds and runs on.
std::string Narrow(const std::wstring& sz)
{
    std::string szOut;
    EXPECT_TRUE(WideToMultiByte(sz.c_str(), szOut));
    return szOut;
}

// Registers a batch dialog factory for its life (the flow's dialog itself is not run here).
struct ScopedBatchDialog
{
    ScopedBatchDialog()
    {
        // The factory would hand out a null dialog. That is enough here because the OK button
        // depends on a factory being registered, and the tests stop at the dialog's end code.
        RegisterSchemeBatchDialog([] { return std::unique_ptr<ISchemeBatchDialog>(); });
    }
    // Clears the registration instead of putting an earlier factory back, so after this object's
    // life no batch dialog is registered.
    ~ScopedBatchDialog() { RegisterSchemeBatchDialog(nullptr); }
};

// Each test gets its own folders and headless dialog stage. m_folders is declared before m_env, so
// the folders outlive the stage when the members are destroyed in reverse order.
class MakeSchemeDlgTest : public ::testing::Test
{
protected:
    // g_Data is global, so it is pointed at this fixture's folders before any dialog runs. The
    // user's scheme folder lies inside the user data folder, which makes SchemeFile and
    // SchemeFileCount look where the dialog saves.
    void SetUp() override { ASSERT_TRUE(g_Data.Init(m_folders.Paths(), /*bSweepTemp=*/false)); }

    // Runs a dialog holding the entries with the script; the end code.
    int Run(CMakeBatchDlg& dlg, const std::vector<const HIS_HEAD*>& rgEntries, CModalScript script)
    {
        // The entries go in before the window is created and the modal loop starts. The caller's
        // records are only read, and the dialog keeps its own copies.
        for (const HIS_HEAD* p : rgEntries)
            EXPECT_NE(nullptr, dlg.AddEntry(*p));
        EXPECT_TRUE(dlg.Create(L"IDD_DLG_MAKEBATCH", wxRect()));
        return m_env.m_h.RunModal(dlg, std::move(script));
    }

    // A script that saves under the name the prompt is given (typed), then cancels the dialog.
    static CModalScript SaveAs(const std::wstring& szName)
    {
        CModalScript prompt;
        // An empty name types nothing, so the prompt is confirmed just as it opened.
        if (!szName.empty())
            prompt.Type(szName);
        prompt.Click(CDialogSprite::ID_OK);
        // The prompt's script is queued before the click on save, because that click opens the
        // prompt's own modal loop and the loop needs its script ready. The returned script ends
        // with the make-scheme dialog still open, so callers append their further steps and the
        // closing ID_CANCEL.
        return CModalScript().NextModal(std::move(prompt)).Click(CMakeBatchDlg::IDC_SAVE);
    }

    std::string SchemeFile(const std::string& szName) const
    {
        return Narrow(GetUserSchemeFolder()) + "/" + szName + ".ovscm";
    }
    // The files in the user's scheme folder (none when it does not exist).
    size_t SchemeFileCount() const
    {
        const std::string szFolder = Narrow(GetUserSchemeFolder());
        // The folder may not exist before the first save, and a directory_iterator on a missing
        // folder would throw.
        if (!fs::is_directory(szFolder))
            return 0;
        // Counts every entry whatever its extension, so a temp file left by a failed save would
        // raise the number too.
        return size_t(std::distance(fs::directory_iterator(szFolder), fs::directory_iterator()));
    }

    CShellFolders m_folders;
    CDialogTestEnv m_env;
};
} // namespace

TEST_F(MakeSchemeDlgTest, RemoveNeedsASelectionAndAStepToKeep)
{
    const auto pBlur = Entry(L"Blur", 27, 8, 1);
    const auto pSharpen = Entry(L"Sharpen", 25, 304, 2);
    const auto pRotate = Entry(L"Rotate", 2);
    // The cast relies on the script handing its steps the dialog that Run was given, which is a
    // CMakeBatchDlg in these tests.
    auto removeEnabled = [](CPopupSprite& p) {
        return static_cast<CMakeBatchDlg&>(p).GetDlgItem(CMakeBatchDlg::IDC_REMOVE)->IsEnable();
    };
    {
        SCOPED_TRACE("one step");
        CMakeBatchDlg dlg;
        Run(dlg, {pBlur.get()},
            CModalScript()
                .Do("select", [](CSpriteHarness&, CPopupSprite& p) {
                    static_cast<CMakeBatchDlg&>(p).GetList()->SelectItem(0, true, false);
                })
                .Do("check", [&](CSpriteHarness&, CPopupSprite& p) { EXPECT_FALSE(removeEnabled(p)); })
                .Click(CMakeBatchDlg::IDC_REMOVE)
                .Click(CDialogSprite::ID_CANCEL));
        // The script clicked the remove button although it was disabled with the only row
        // selected, so this checks that the click had no effect and not just the button's look.
        EXPECT_EQ(1u, dlg.GetEntries().size()) << "the last step is never removed";
    }
    {
        SCOPED_TRACE("three steps");
        CMakeBatchDlg dlg;
        Run(dlg, {pBlur.get(), pSharpen.get(), pRotate.get()},
            CModalScript()
                .Do("no selection", [&](CSpriteHarness&, CPopupSprite& p) { EXPECT_FALSE(removeEnabled(p)); })
                .Do("select", [](CSpriteHarness&, CPopupSprite& p) {
                    // Row 1 is Sharpen, the middle step. Taking it out must close the gap and
                    // leave Blur at 0 and Rotate at 1, which the checks after the run confirm.
                    static_cast<CMakeBatchDlg&>(p).GetList()->SelectItem(1, true, false);
                })
                .Do("selected", [&](CSpriteHarness&, CPopupSprite& p) { EXPECT_TRUE(removeEnabled(p)); })
                .Click(CMakeBatchDlg::IDC_REMOVE)
                .Do("removed", [&](CSpriteHarness&, CPopupSprite& p) {
                    auto& d = static_cast<CMakeBatchDlg&>(p);
                    EXPECT_FALSE(removeEnabled(p)) << "no row is selected after a removal";
                    EXPECT_EQ(-1, d.GetList()->GetCurSelIndex());
                    EXPECT_EQ(2, d.GetList()->GetItemCount());
                })
                .Click(CDialogSprite::ID_CANCEL));
        ASSERT_EQ(2u, dlg.GetEntries().size());
        EXPECT_STREQ(L"Blur", dlg.GetEntries()[0].szName);
        EXPECT_STREQ(L"Rotate", dlg.GetEntries()[1].szName);
    }
    // The history's own entries are untouched, the long record's block included.
    EXPECT_STREQ(L"Sharpen", pSharpen->szName);
    EXPECT_EQ(304, pSharpen->nParamLen);
    // Index 303 is the last of the 304 parameter bytes, each filled with 2.
    EXPECT_EQ(2, pSharpen->rgParam[303]);
}

// No window is created here: AddEntry and CreateScheme work on the dialog object alone.
TEST_F(MakeSchemeDlgTest, CopiesOwnTheirParameterBlocks)
{
    auto pLong = Entry(L"Paint", 40, 3000, 7);
    CMakeBatchDlg dlg;
    ASSERT_NE(nullptr, dlg.AddEntry(*pLong));
    pLong.reset(); // the history lets go of its block; the dialog's copy must not point into it
    const std::shared_ptr<CAutoSchemeSteps> pScheme = dlg.CreateScheme();
    ASSERT_TRUE(pScheme);
    ASSERT_EQ(1u, pScheme->m_rgSteps.size());
    EXPECT_EQ(3000u, pScheme->m_rgSteps[0]->nLength);
    // Index 2999 is the last of the 3000 bytes. Reading 7 there after the source record is gone
    // shows that the whole length was copied, not just its start.
    EXPECT_EQ(7, pScheme->m_rgSteps[0]->GetParam()[2999]);
    EXPECT_STREQ(Str("tempscheme"), pScheme->m_szName);
}

TEST_F(MakeSchemeDlgTest, ANestedSchemeIsNeverSaved)
{
    const auto pBlur = Entry(L"Blur", 27, 8);
    // The nested step comes second, after an ordinary blur, so a check of the first step alone
    // would miss it.
    const auto pNested = Entry(L"Instant", SCHEME_STEP_NESTED, 40, 'a');
    CMakeBatchDlg dlg;
    // No name prompt is opened: a loop for one would fail the test.
    Run(dlg, {pBlur.get(), pNested.get()},
        CModalScript().Click(CMakeBatchDlg::IDC_SAVE).Click(CDialogSprite::ID_CANCEL));
    // Exactly one box is expected: the refusal is shown once, and cancelling the dialog afterwards
    // asks nothing.
    ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
    EXPECT_EQ(std::wstring(Str("SchemecannotcontainsScheme")), CDialogTestEnv::s_rgShown[0].szText);
    EXPECT_EQ(MB_ICON_ERROR, CDialogTestEnv::s_rgShown[0].nIcon);
    EXPECT_EQ(0u, SchemeFileCount());
}

TEST_F(MakeSchemeDlgTest, ACancelledOrEmptyNameWritesNothing)
{
    const auto pRotate = Entry(L"Rotate", 2);
    // Each case carries the prompt's script. The array is const, so the loop passes on a copy of
    // it, and every case gets a fresh dialog.
    const struct
    {
        const char* pszWhat;
        CModalScript prompt;
    } rgCases[] = {
        {"cancelled", CModalScript().Type(L"kept").Click(CDialogSprite::ID_CANCEL)},
        {"empty", CModalScript().Click(CDialogSprite::ID_OK)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CMakeBatchDlg dlg;
        Run(dlg, {pRotate.get()},
            CModalScript().NextModal(c.prompt).Click(CMakeBatchDlg::IDC_SAVE).Click(CDialogSprite::ID_CANCEL));
        // Both cases share one fixture and so one scheme folder. A file written by the first case
        // would still be counted in the second.
        EXPECT_EQ(0u, SchemeFileCount());
        EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
    }
}

TEST_F(MakeSchemeDlgTest, SeparatorsCannotBeTypedOrPastedIntoTheName)
{
    const auto pRotate = Entry(L"Rotate", 2);
    CTextClipboardStandIn clipboard(wxT("../x:y"));
    CMakeBatchDlg dlg;
    Run(dlg, {pRotate.get()},
        CModalScript()
            .NextModal(CModalScript()
                           .Type(L"a/b\\c*d|e?f\"g'h<i>j")
                           .Key('V', /*bShift=*/false, /*bAlt=*/false, /*bCtrl=*/true)
                           .Click(CDialogSprite::ID_OK))
            .Click(CMakeBatchDlg::IDC_SAVE)
            .Click(CDialogSprite::ID_CANCEL));
    // Typing leaves the letters a to j, and pasting ../x:y adds ..xy because the slash and the
    // colon are dropped while the dots stay. Together they give abcdefghij..xy.
    EXPECT_TRUE(fs::exists(SchemeFile("abcdefghij..xy"))) << "only the separators are dropped";
    EXPECT_EQ(1u, SchemeFileCount());
}

TEST_F(MakeSchemeDlgTest, RotateRightAndWhiteBalanceWriteTwoTenByteRecords)
{
    const auto pRotate = Entry(L"Rotate right", SCHEME_STEP_ROTATE_RIGHT);
    const auto pBalance = Entry(L"White balance", SCHEME_STEP_AUTO_WHITE_BALANCE);
    CMakeBatchDlg dlg;
    Run(dlg, {pRotate.get(), pBalance.get()}, SaveAs(L"Straight").Click(CDialogSprite::ID_CANCEL));
    // A record is a four-byte length, a two-byte step id and a four-byte parameter length, low
    // byte first, followed by the parameters. The first length does not count itself: with no
    // parameters it is 2 + 4 = 6, and the record takes 10 bytes. The ids here are 2 and 15.
    const std::vector<uint8_t> rgExpected = {6, 0, 0, 0, 2, 0, 0, 0, 0, 0, 6, 0, 0, 0, 15, 0, 0, 0, 0, 0};
    EXPECT_EQ(rgExpected, FileBytes(SchemeFile("Straight")));
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
}

TEST_F(MakeSchemeDlgTest, SavingTwiceUnderOneNameReplacesTheFileWithoutAsking)
{
    const auto pRotate = Entry(L"Rotate right", SCHEME_STEP_ROTATE_RIGHT);
    const auto pBlur = Entry(L"Blur", 27, 8, 3);
    CMakeBatchDlg dlg;
    // The first save writes both steps, 10 + 18 = 28 bytes, and the second only the blur's 18. The
    // new file is shorter, so bytes left over from the old one would show in the comparison.
    Run(dlg, {pRotate.get(), pBlur.get()},
        SaveAs(L"Mine")
            .Do("select the rotation", [](CSpriteHarness&, CPopupSprite& p) {
                static_cast<CMakeBatchDlg&>(p).GetList()->SelectItem(0, true, false);
            })
            .Click(CMakeBatchDlg::IDC_REMOVE)
            .NextModal(CModalScript().Type(L"Mine").Click(CDialogSprite::ID_OK))
            .Click(CMakeBatchDlg::IDC_SAVE)
            .Click(CDialogSprite::ID_CANCEL));
    // Only the blur: L = 14, id 27, P = 8, eight bytes of 3.
    const std::vector<uint8_t> rgExpected = {14, 0, 0, 0, 27, 0, 8, 0, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3};
    EXPECT_EQ(rgExpected, FileBytes(SchemeFile("Mine")));
    EXPECT_EQ(1u, SchemeFileCount());
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty()) << "no question before replacing";
}

TEST_F(MakeSchemeDlgTest, AFullDiskKeepsTheExistingSchemeWhole)
{
    const auto pRotate = Entry(L"Rotate right", SCHEME_STEP_ROTATE_RIGHT);
    const auto pLong = Entry(L"Paint", 40, 5000, 9);
    {
        // The scheme to be protected is saved by a dialog of its own while writing is still
        // unrestricted.
        CMakeBatchDlg dlg;
        Run(dlg, {pRotate.get()}, SaveAs(L"Old").Click(CDialogSprite::ID_CANCEL));
    }
    const std::vector<uint8_t> rgOld = FileBytes(SchemeFile("Old"));
    // Makes sure there is a real file to compare with later. Without it, a failed first save would
    // compare empty with empty and pass.
    ASSERT_EQ(10u, rgOld.size());

    // A full disk: writes beyond 1 KiB fail (SIGXFSZ ignored, so the write returns an error instead).
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    // By default SIGXFSZ ends the process, which would take the whole test program down. The old
    // handler is kept so that it can be put back.
    void (*pOldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    CMakeBatchDlg dlg;
    Run(dlg, {pLong.get()},
        CModalScript()
            .NextModal(CModalScript().Type(L"Old").Click(CDialogSprite::ID_OK))
            .Do("fill the disk", [&](CSpriteHarness&, CPopupSprite&) {
                struct rlimit tight = old;
                // Only the soft limit is lowered. The hard limit stays, so the process may raise
                // the soft one again without special rights. The new scheme needs 4 + 2 + 4 + 5000
                // = 5010 bytes, well past 1024.
                tight.rlim_cur = 1024;
                // The limit holds for every file the process writes, so it is set just before the
                // save click and lifted right after it. A failed ASSERT here leaves only this
                // lambda; the script is not stopped by it.
                ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &tight));
            })
            .Click(CMakeBatchDlg::IDC_SAVE)
            .Do("free the disk", [&](CSpriteHarness&, CPopupSprite&) { setrlimit(RLIMIT_FSIZE, &old); })
            .Click(CDialogSprite::ID_CANCEL));
    // Repeats the script's own release in case the run ended before reaching that step, since a
    // limit left in place would hit the tests that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, pOldHandler);

    ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
    EXPECT_EQ(std::wstring(Str("cannotopensave")), CDialogTestEnv::s_rgShown[0].szText);
    EXPECT_EQ(MB_ICON_NOTICE, CDialogTestEnv::s_rgShown[0].nIcon);
    EXPECT_EQ(rgOld, FileBytes(SchemeFile("Old")));
    EXPECT_EQ(1u, SchemeFileCount()) << "no temp file left behind";
}

TEST_F(MakeSchemeDlgTest, ASavedSchemeIsListedFromTheUsersFolder)
{
    const auto pRotate = Entry(L"Rotate right", SCHEME_STEP_ROTATE_RIGHT);
    CMakeBatchDlg dlg;
    Run(dlg, {pRotate.get()}, SaveAs(L"Holiday").Click(CDialogSprite::ID_CANCEL));
    const std::vector<SCHEME_FILE> rgList = ListSchemeFiles();
    const std::wstring szFolder = GetUserSchemeFolder();
    bool bFound = false;
    // Name and path must match in the same entry, so a scheme of that name in another folder does
    // not count.
    for (const SCHEME_FILE& file : rgList)
        bFound |= file.szName == L"Holiday" && file.szPath == szFolder + L"/Holiday.ovscm";
    EXPECT_TRUE(bFound);
    // With a start position of 0, rfind can only match at the very beginning, so the result is 0
    // exactly when the folder's path starts with the user data path.
    EXPECT_EQ(0u, szFolder.rfind(std::wstring(g_Data.m_szUserData), 0)) << "inside the user data folder";
    CAutoSchemeSteps loaded;
    // Reads the file back through the scheme class, so the test covers a round trip as well as the
    // listing.
    ASSERT_TRUE(loaded.Load((szFolder + L"/Holiday.ovscm").c_str()));
    ASSERT_EQ(1u, loaded.m_rgSteps.size());
    EXPECT_EQ(SCHEME_STEP_ROTATE_RIGHT, loaded.m_rgSteps[0]->nStepID);
}

TEST_F(MakeSchemeDlgTest, OKIsOfferedOnlyWithABatchDialogToRunTheSteps)
{
    const auto pRotate = Entry(L"Rotate right", SCHEME_STEP_ROTATE_RIGHT);
    auto okEnabled = [](CPopupSprite& p) {
        return static_cast<CMakeBatchDlg&>(p).GetDlgItem(CDialogSprite::ID_OK)->IsEnable();
    };
    {
        CMakeBatchDlg dlg;
        // This run needs no factory to be registered, so it has to come before the
        // ScopedBatchDialog below.
        Run(dlg, {pRotate.get()},
            CModalScript()
                .Do("without", [&](CSpriteHarness&, CPopupSprite& p) { EXPECT_FALSE(okEnabled(p)); })
                .Click(CDialogSprite::ID_CANCEL));
    }
    // Declared before the dialog, so the factory stays registered until the dialog has been
    // destroyed.
    ScopedBatchDialog batch;
    CMakeBatchDlg dlg;
    // OK must close the dialog with its own code, so the caller can tell it from a cancel.
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK),
              Run(dlg, {pRotate.get()},
                  CModalScript()
                      .Do("with", [&](CSpriteHarness&, CPopupSprite& p) { EXPECT_TRUE(okEnabled(p)); })
                      .Click(CDialogSprite::ID_OK)));
}
