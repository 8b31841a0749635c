// The editor's dialog launchers with a test dialog on a headless window: the launch sequence (a missing layout shows
// and reports nothing; inputs before or after creation as each dialog needs them; the canvas size of the moment; the
// sharpen preset flag; a modal run ended by a scripted answer; the dialog released on return), the one-layer check of
// free rotation and barrel distortion as one table, and when the film dialog follows a camera raw development.
#include "Src/Trevix/Edit/Commands/EditDialogLaunch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Edit/Commands/TestEditDialog.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"
#include "Tests/Trevix/TestSettingsStore.h"

namespace
{
namespace fs = std::filesystem;

// A layout with OK and Cancel, under the name the launcher creates it from.
std::string OkCancelLayout(const std::string& szName)
{
    // The name goes into the XML unescaped, so it must hold no markup characters. WriteLayout
    // names the file after the same string, so the object name and the file name agree.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.5.3.0\">\n"
           "  <object class=\"wxDialog\" name=\"" + szName + "\">\n"
           "    <title>test</title>\n"
           "    <size>300,45</size>\n"
           "    <object class=\"wxButton\" name=\"5100\"><pos>1,10</pos><size>148,29</size><label>dlgOK</label></object>\n"
           "    <object class=\"wxButton\" name=\"5101\"><pos>150,10</pos><size>148,29</size><label>dlgCancel</label>"
           "</object>\n"
           "  </object>\n"
           "</resource>\n";
}

// The page's dialogs open on the fixture's window, from a resource folder whose "rc/" holds the shipped layouts and
// the layouts of the dialogs this test stands in for; the folder goes back when the test ends.
class EditDialogLaunch : public EditPageFixture
{
protected:
    // Runs more than once inside SingleLayerCheckTable, so each step must also work on a folder
    // that is already filled.
    void SetUp() override
    {
        // Taken before the swap below: the shipped folder is derived from it, and TearDown puts it
        // back.
        m_szOldFolder = g_App.m_szResFolder;
        const fs::path rc = fs::path(m_dir.Path()) / "rc";
        fs::create_directories(rc);
        const fs::path shipped = fs::path(std::string(m_szOldFolder.begin(), m_szOldFolder.end())) / "rc";
        // The iterator would throw on a missing folder, hence the check. IDD_DLG_OKCANCEL is not
        // written below, so the tests that use it rely on this copy. A second SetUp finds the
        // files already in place, and without skip_existing copy_file would throw on the first
        // one.
        if (fs::is_directory(shipped))
            for (const auto& entry : fs::directory_iterator(shipped))
                fs::copy_file(entry.path(), rc / entry.path().filename(), fs::copy_options::skip_existing);
        // Written after the copy, so a shipped layout of the same name is overwritten in the
        // temporary folder while the shipped file stays as it was.
        for (const char* pszName : {"IDD_DLG_CAVAS", "IDD_DLG_FREE_ROTATE", "IDD_DLG_SHARPEN", "IDD_FILTER_FILM"})
            WriteLayout(rc, pszName);
        const std::string szFolder = m_dir.Path() + "/";
        g_App.m_szResFolder.assign(szFolder.begin(), szFolder.end());
        // The pointer is shared by all dialogs and points into the fixture, so TearDown must clear
        // it before the fixture is destroyed.
        CDialogSprite::SetDialogWindow(&m_h);
        // The log is static and outlives a test; each test compares it whole, so entries left from
        // an earlier run would fail it.
        CTestEditDialog::ClearLog();
    }
    void TearDown() override
    {
        // The fixture's own teardown comes first, while the dialog window and the resource folder
        // are still the ones the page was used with.
        EditPageFixture::TearDown();
        CDialogSprite::SetDialogWindow(nullptr);
        g_App.m_szResFolder = m_szOldFolder;
    }
    // A failed ASSERT leaves only this function: SetUp goes on with the next name, and the test is
    // marked as failed.
    static void WriteLayout(const fs::path& rc, const std::string& szName)
    {
        const std::string szXml = OkCancelLayout(szName);
        // Binary mode writes the bytes as they are, with no line end translation on Windows.
        FILE* pFile = std::fopen((rc / (szName + ".xrc")).c_str(), "wb");
        ASSERT_TRUE(pFile);
        std::fwrite(szXml.data(), 1, szXml.size(), pFile);
        std::fclose(pFile);
    }
    // The message is only queued by the post; the handler, with the whole modal run, happens
    // inside the pump. A dialog's answer must therefore be scripted before this call, and the log
    // can be read right after it.
    void Command(uint32_t nCommand)
    {
        m_pPage->PostMessage(MSG_MENU_COMMAND, nCommand, 0, nullptr);
        m_h.Pump();
    }
    // The next modal run ends with the button.
    void AnswerNextDialog(unsigned int nButton) { m_h.ExpectModal(CModalScript().Click(nButton)); }

    // A member, so it stays the same folder when a test calls TearDown and SetUp again.
    CTempDir m_dir;
    std::wstring m_szOldFolder;
};

using LOG = std::vector<std::string>;

// The dialog commands whose dialogs are built.
const std::set<uint32_t>& BuiltDialogCommands()
{
    // Kept by hand apart from the route table, so that a row gaining or losing its dialog class
    // fails the route test until this set is changed too.
    static const std::set<uint32_t> s = {
        CMD_INSTANT_FILTERS, CMD_ADV_SHARPEN, CMD_GAUSS_BLUR, CMD_TONE_CURVE,
        // Tone, colour and effect dialogs.
        CMD_DIFFUSE, CMD_ENHANCE_DYNAMIC, CMD_ADJUST_COLOR, CMD_WHITE_BALANCE, CMD_SPOT_METERING, CMD_TONE_MAKER,
        CMD_LENS_BLUR, CMD_STARLIGHT,
        // Geometry dialogs.
        CMD_IMAGE_SIZE, CMD_CANVAS_SIZE, CMD_ROTATE_FREE, CMD_BARREL, CMD_CONTENT_RESIZE,
        // The filter dialog family.
        CMD_BRIGHTNESS_CONTRAST, CMD_COLOR_MIXER, CMD_THRESHOLD, CMD_FILM, CMD_NOISE_REDUCTION, CMD_DEFOG, CMD_DESCREEN, CMD_ANTI_SHAKE,
        CMD_PAINT_STYLE, CMD_ADD_NOISE, CMD_CLEAN_SKIN, CMD_ANTI_PURPLE,
        // The graduated filter and the hue, saturation and brightness curves.
        CMD_GRADIENT, CMD_HSB_CURVE,
        // The visual variations dialog in its two modes.
        CMD_VISUAL_EXPOSURE, CMD_VISUAL_COLOR,
        // The vivid-colour comparison.
        CMD_COLOR_ENHANCE,
    };
    return s;
}

// Checks the table from three sides: the rows against their own lookup, against the hand-kept set
// above and against a fixed total.
TEST_F(EditDialogLaunch, EveryDialogCommandIsOneRouteRow)
{
    size_t nCount = 0;
    const EDIT_COMMAND_ROUTE* pRows = CEditCommandRoutes::GetRows(&nCount);
    std::vector<uint32_t> rgDialogs;
    for (size_t i = 0; i < nCount; i++)
    {
        if (pRows[i].kind != EditCommandKind::Dialog)
            continue;
        SCOPED_TRACE(pRows[i].nFirst);
        EXPECT_EQ(pRows[i].nFirst, pRows[i].nLast) << "a dialog row is one command";
        // Addresses are compared, not contents: the lookup must return this very row, so a second
        // dialog row for the same command would show up here.
        EXPECT_EQ(&pRows[i], CEditCommandRoutes::FindDialog(pRows[i].nFirst));
        // A row is built exactly when it has its dialog class.
        EXPECT_EQ(bool(pRows[i].makeDialog), CEditCommandRoutes::IsBuilt(pRows[i].nFirst));
        // Compares two truth values, so it fails both for a built dialog missing from the set and
        // for a listed command whose row has no maker.
        EXPECT_EQ(BuiltDialogCommands().count(pRows[i].nFirst) == 1, bool(pRows[i].makeDialog));
        rgDialogs.push_back(pRows[i].nFirst);
    }
    // The loop sees only rows that exist, so a dropped row would pass unnoticed without this
    // total. A new dialog row means a new number here.
    EXPECT_EQ(34u, rgDialogs.size());
    EXPECT_FALSE(CEditCommandRoutes::FindDialog(CMD_AUTO_WB));
    EXPECT_FALSE(CTestEditDialog::CRegistration(CMD_AUTO_WB, L"IDD_DLG_OKCANCEL").IsRegistered())
        << "a command without a dialog row takes no dialog";
}

// A command that only this test knows, added as one row: the command table offers it under the row's label, the
// router opens it and the row gives its step id.
class AddedDialogRow
{
public:
    // Must lie outside every range in the route table, or AddRow refuses it;
    // OneAddedRowMakesADialogCommand asserts that first.
    static constexpr uint32_t COMMAND = 11900;
    static constexpr uint16_t STEP = 18;
    static constexpr const char* LABEL = "menuExBricon";
    // Adds the row for the lifetime of the object. A null maker is allowed and gives a row that is
    // listed but not built.
    AddedDialogRow(bool bSingleLayerCheck, EditDialogMaker make)
    {
        EDIT_COMMAND_ROUTE row = EditDialogRoute(COMMAND, "OnTestDialog", LABEL).WithStep(STEP);
        if (bSingleLayerCheck)
            row.CheckingSingleLayer();
        row.makeDialog = std::move(make);
        row.pszLayout = L"IDD_DLG_OKCANCEL";
        row.nMenuCategory = MENU_CAT_EXPOSURE;
        m_bAdded = CEditCommandRoutes::AddRow(row);
    }
    ~AddedDialogRow()
    {
        // Only the object that added the row may remove it. The refused duplicate in
        // OneAddedRowMakesADialogCommand is a temporary that dies at once; without the flag it
        // would take away the first object's row.
        if (m_bAdded)
            CEditCommandRoutes::RemoveRow(COMMAND);
    }
    bool IsAdded() const { return m_bAdded; }

private:
    bool m_bAdded = false;
};

std::unique_ptr<CDialogSprite> MakeTestDialog()
{
    return std::make_unique<CTestEditDialog>();
}

// Whether the exposure menu holds the command, enabled, and its label.
struct MENU_ITEM_STATE
{
    bool bPresent = false;
    bool bEnabled = false;
    std::wstring szLabel;
};
// Builds a new menu on each call, so the result reflects the route table and the document as they
// are now. A command that is not found gives the default state: absent, disabled, empty label.
MENU_ITEM_STATE ExposureItem(COVDoc* pDoc, uint32_t nCommand)
{
    CSMenu menu;
    PrepareMenu(&menu, MENU_CAT_EXPOSURE, nullptr, pDoc);
    for (size_t i = 0; i < menu.GetItemCount(); i++)
        if (menu.GetItem(i).nCommandID == nCommand)
            return {true, menu.GetItem(i).bEnable, menu.GetItem(i).szLabel};
    return {};
}

// Looks at the same command before, during and after the life of its row, so the menu entry is
// shown to come from the row alone.
TEST_F(EditDialogLaunch, OneAddedRowMakesADialogCommand)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    const uint32_t nCommand = AddedDialogRow::COMMAND;
    ASSERT_FALSE(CEditCommandRoutes::Find(nCommand)) << "the test's id must be free";
    EXPECT_FALSE(ExposureItem(&m_pPage->GetDoc(), nCommand).bPresent);
    {
        // The inner block ends the row's life before the last two checks, which need it gone.
        AddedDialogRow row(/*bSingleLayerCheck=*/false, &MakeTestDialog);
        ASSERT_TRUE(row.IsAdded());
        EXPECT_FALSE(AddedDialogRow(false, &MakeTestDialog).IsAdded()) << "an id already covered is refused";
        ASSERT_TRUE(CEditCommandRoutes::IsBuilt(nCommand));
        const MENU_ITEM_STATE item = ExposureItem(&m_pPage->GetDoc(), nCommand);
        EXPECT_TRUE(item.bPresent);
        EXPECT_TRUE(item.bEnabled);
        EXPECT_EQ(std::wstring(Str(AddedDialogRow::LABEL)), item.szLabel) << "the label is the row's";
        EXPECT_EQ(AddedDialogRow::STEP, CEditCommandRoutes::StepOf(nCommand)) << "the step id is the row's";

        // Scripted before the command, since the modal run starts and ends inside Command.
        AnswerNextDialog(CDialogSprite::ID_OK);
        Command(nCommand);
        EXPECT_EQ((LOG{"made", "run", "released"}), CTestEditDialog::Log());
    }
    EXPECT_FALSE(CEditCommandRoutes::Find(nCommand)) << "the row is taken back";
    EXPECT_FALSE(ExposureItem(&m_pPage->GetDoc(), nCommand).bPresent);
}

TEST_F(EditDialogLaunch, AddedRowFollowsItsAvailabilityColumns)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    const std::unique_ptr<CHalvicImage16> pLayer = TestImages::Ramp16(20, 20);
    // The page starts with one layer; this one makes two, which is what the single-layer case
    // needs to be disabled.
    ASSERT_GT(m_pPage->GetDoc().AddImageLayer(pLayer.get(), L"second", -1), 0);
    const struct
    {
        bool bSingleLayerCheck;
        EditDialogMaker make;
        bool bEnabled;
    } rgCases[] = {
        {false, &MakeTestDialog, true},
        {true, &MakeTestDialog, false}, // the document has two layers
        {false, nullptr, false},        // no dialog class: not built
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.bSingleLayerCheck << " " << (c.make != nullptr));
        // Destroyed at the end of each turn, which frees the command id for the next case.
        AddedDialogRow row(c.bSingleLayerCheck, c.make);
        ASSERT_TRUE(row.IsAdded());
        const MENU_ITEM_STATE item = ExposureItem(&m_pPage->GetDoc(), AddedDialogRow::COMMAND);
        // Expected in all three cases: the columns decide whether the item is enabled, not whether
        // it is listed.
        EXPECT_TRUE(item.bPresent);
        EXPECT_EQ(c.bEnabled, item.bEnabled);
    }
}

TEST_F(EditDialogLaunch, MissingLayoutReleasesTheDialogAndShowsNothing)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    // A layout that is not among the resources.
    CTestEditDialog::CRegistration reg(CMD_DIFFUSE, L"IDD_DLG_NOT_SHIPPED");
    ASSERT_TRUE(reg.IsRegistered());
    // No answer is scripted, because no modal run may start.
    Command(CMD_DIFFUSE);
    // The dialog object is made before its layout is looked for, so it must still be released; the
    // absent "run" shows that it never became modal.
    EXPECT_EQ((LOG{"made", "released"}), CTestEditDialog::Log());
    EXPECT_TRUE(m_h.GetModalStack().empty());
    EXPECT_TRUE(m_host.CallsOf("ask:").empty());
}

TEST_F(EditDialogLaunch, VisualDialogGetsItsStartModeBeforeCreation)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    CTestEditDialog::CRegistration exposure(CMD_VISUAL_EXPOSURE, L"IDD_DLG_OKCANCEL");
    CTestEditDialog::CRegistration color(CMD_VISUAL_COLOR, L"IDD_DLG_OKCANCEL");
    // The last part of the entry tells when the mode arrived: "new" means before the dialog was
    // created, where the canvas and sharpen tests expect "created".
    const struct
    {
        uint32_t nCommand;
        std::string szMode;
    } rgCases[] = {{CMD_VISUAL_EXPOSURE, "mode:0:new"}, {CMD_VISUAL_COLOR, "mode:1:new"}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nCommand);
        CTestEditDialog::ClearLog();
        AnswerNextDialog(CDialogSprite::ID_OK);
        Command(c.nCommand);
        EXPECT_EQ((LOG{"made", c.szMode, "run", "released"}), CTestEditDialog::Log());
    }
}

TEST_F(EditDialogLaunch, CanvasDialogGetsTheCanvasOfTheMomentAfterCreation)
{
    // Canvas and layer differ on purpose: a launcher that took the size of the current layer would
    // log 50x40 instead of 300x200.
    ASSERT_TRUE(MakePage(1200, 800, 300, 200));
    // The current layer is smaller than the canvas.
    const std::unique_ptr<CHalvicImage16> pLayer = TestImages::Ramp16(50, 40);
    ASSERT_GT(m_pPage->GetDoc().AddImageLayer(pLayer.get(), L"small", -1), 0);
    CTestEditDialog::CRegistration reg(CMD_CANVAS_SIZE, L"IDD_DLG_CAVAS");
    AnswerNextDialog(CDialogSprite::ID_CANCEL);
    Command(CMD_CANVAS_SIZE);
    EXPECT_EQ((LOG{"made", "canvas:300x200:created", "run", "released"}), CTestEditDialog::Log());
    // The dialog works on the page's own document, not on a copy.
    EXPECT_EQ(&m_pPage->GetDoc(), CTestEditDialog::LastDoc());
}

// The menu command must pass a preset flag of 0, while a direct call hands its own argument
// through.
TEST_F(EditDialogLaunch, SharpenPresetFlagFollowsTheCaller)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    CTestEditDialog::CRegistration reg(CMD_ADV_SHARPEN, L"IDD_DLG_SHARPEN");
    AnswerNextDialog(CDialogSprite::ID_OK);
    Command(CMD_ADV_SHARPEN);
    EXPECT_EQ((LOG{"made", "preset:0:created", "run", "released"}), CTestEditDialog::Log());

    CTestEditDialog::ClearLog();
    AnswerNextDialog(CDialogSprite::ID_OK);
    // Called directly, without the message queue: the handler returns only after the modal run, so
    // no pump is needed before reading the log.
    m_pPage->OnAdvSharpen(/*bPreset=*/true);
    EXPECT_EQ((LOG{"made", "preset:1:created", "run", "released"}), CTestEditDialog::Log());
}

TEST_F(EditDialogLaunch, TheDialogIsGoneWhenTheHandlerReturns)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    CTestEditDialog::CRegistration reg(CMD_VISUAL_EXPOSURE, L"IDD_DLG_OKCANCEL");
    AnswerNextDialog(CDialogSprite::ID_OK);
    Command(CMD_VISUAL_EXPOSURE);
    ASSERT_TRUE(CTestEditDialog::LastRun());
    // Both are addresses noted by the test dialog; being equal, they show that the dialog that ran
    // is the one released.
    EXPECT_EQ(CTestEditDialog::LastRun(), CTestEditDialog::LastReleased());
    // The object is gone by now, so its address serves only as a search key and must not be
    // dereferenced.
    EXPECT_EQ(0u, g_MemID.FindID(CTestEditDialog::LastRun())) << "the live-object registry no longer holds it";
    EXPECT_TRUE(m_h.GetModalStack().empty());
    // Zero means that the scripted click was used up by this run and cannot answer a later dialog.
    EXPECT_EQ(0u, m_h.GetWaitingScripts());
}

TEST_F(EditDialogLaunch, UnregisteredDialogCommandsOpenNothing)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    // The sharpen dialog exists: its row is taken back to one without it for this test.
    const EDIT_COMMAND_ROUTE* pSharpen = CEditCommandRoutes::FindDialog(CMD_ADV_SHARPEN);
    ASSERT_TRUE(pSharpen);
    // Changed as a copy and handed over through ReplaceRow; the layout and the maker are cleared
    // together.
    EDIT_COMMAND_ROUTE unbuilt = *pSharpen;
    unbuilt.pszLayout = nullptr;
    unbuilt.makeDialog = nullptr;
    ASSERT_TRUE(CEditCommandRoutes::ReplaceRow(unbuilt));
    Command(CMD_CANVAS_SIZE);
    m_pPage->OnAdvSharpen(/*bPreset=*/true);
    m_pPage->OnFilmEdit();
    // The route table is shared by all tests, so the row goes back before the checks. An ASSERT
    // between the replacement and this line could leave the row unbuilt for later tests.
    CEditCommandRoutes::RestoreRow(CMD_ADV_SHARPEN);
    EXPECT_TRUE(CTestEditDialog::Log().empty());
    EXPECT_TRUE(m_h.GetModalStack().empty());
}

// The one-layer check of free rotation and barrel distortion.
TEST_F(EditDialogLaunch, SingleLayerCheckTable)
{
    // Built from the same string table as the program's messages, so the expected text does not
    // depend on the language in use.
    const std::string szNoLayer = "ask:" + wxString(Str("freecropnolayer")).ToStdString();
    const std::string szWarning = "ask:" + wxString(Str("freecropwarning")).ToStdString();
    enum class Sel
    {
        None,
        Plane,
        NoBuffer,
    };
    // The layer count decides first: with two layers only the no-layer notice appears, even with a
    // mask and a selection. With one layer, a saved mask or a selection with a buffer brings the
    // warning, and only the answer no keeps the dialog closed.
    const struct
    {
        const char* pszCase;
        int nLayers;
        Sel selection;
        int nMasks;
        // Zero means that no answer is scripted; the two-layer cases still expect their notice
        // through szAsked.
        int nAnswer; // 0: no question expected
        std::string szAsked;
        bool bOpens;
    } rgCases[] = {
        {"two layers", 2, Sel::None, 0, 0, szNoLayer, false},
        {"two layers with a selection", 2, Sel::Plane, 1, 0, szNoLayer, false},
        {"one plain layer", 1, Sel::None, 0, 0, "", true},
        {"a saved mask, no", 1, Sel::None, 1, IEditPageHost::ANSWER_NO, szWarning, false},
        {"a saved mask, yes", 1, Sel::None, 1, IEditPageHost::ANSWER_YES, szWarning, true},
        {"a selection, no", 1, Sel::Plane, 0, IEditPageHost::ANSWER_NO, szWarning, false},
        {"a box that cannot be shown", 1, Sel::Plane, 0, IEditPageHost::ANSWER_NONE, szWarning, true},
        {"a selection without a buffer", 1, Sel::NoBuffer, 0, 0, "", true},
    };
    // Both registrations stay in force over all cases: they change the route table, which TearDown
    // and SetUp of this class do not touch.
    CTestEditDialog::CRegistration rotate(CMD_ROTATE_FREE, L"IDD_DLG_FREE_ROTATE");
    CTestEditDialog::CRegistration barrel(CMD_BARREL, L"IDD_DLG_FREE_ROTATE");
    // Both commands must behave alike, so each of the eight cases runs twice, sixteen runs in all.
    for (uint32_t nCommand : {CMD_ROTATE_FREE, CMD_BARREL})
        for (const auto& c : rgCases)
        {
            SCOPED_TRACE(std::to_string(nCommand) + " " + c.pszCase);
            // Each case starts with a new page and an empty log. TearDown has to come first: SetUp
            // alone would save the temporary folder as the old one, and the real resource folder
            // would be lost.
            TearDown();
            SetUp();
            ASSERT_TRUE(MakePage(1200, 800, 64, 48));
            COVDoc& doc = m_pPage->GetDoc();
            if (c.nLayers == 2)
            {
                const std::unique_ptr<CHalvicImage16> pLayer = TestImages::Ramp16(20, 20);
                ASSERT_GT(doc.AddImageLayer(pLayer.get(), L"top", -1), 0);
            }
            if (c.selection == Sel::Plane)
                ASSERT_TRUE(doc.m_chSelection.Create(64, 48));
            else if (c.selection == Sel::NoBuffer)
            {
                // Gives the selection a size but leaves its pixel pointer null, the state that
                // must count as no selection.
                doc.m_chSelection.m_nWidth = 64;
                doc.m_chSelection.m_nHeight = 48;
            }
            for (int i = 0; i < c.nMasks; i++)
            {
                // The size of the mask plays no part here; its presence in the list is enough to
                // bring the warning.
                auto pMask = std::make_shared<SEL_MASK>();
                ASSERT_TRUE(pMask->m_chMask.Create(8, 8));
                doc.m_rgpMasks.push_back(pMask);
            }
            // Taken after the case has been set up, so any difference found later comes from the
            // command.
            const DOC_SNAPSHOT before(doc);
            // Drops whatever the host recorded while the page was being made; the check below
            // expects one question or none.
            m_host.m_rgCalls.clear();
            if (c.nAnswer != 0)
                m_host.m_lstAnswers = {c.nAnswer};
            // Scripted only when a dialog is expected, since a refused command would leave the
            // script waiting.
            if (c.bOpens)
                AnswerNextDialog(CDialogSprite::ID_CANCEL);
            Command(nCommand);
            EXPECT_EQ(c.szAsked.empty() ? LOG{} : LOG{c.szAsked}, m_host.CallsOf("ask:"));
            EXPECT_EQ(c.bOpens, !CTestEditDialog::Log().empty()) << "the dialog opened";
            if (!c.bOpens)
            {
                // Checked for refused commands only: being turned away must leave the document as
                // it was.
                EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(doc), before));
            }
            // The selection without a plane is the test's own: taken back before the document is freed.
            doc.m_chSelection.m_nWidth = doc.m_chSelection.m_pBits ? doc.m_chSelection.m_nWidth : 0;
            doc.m_chSelection.m_nHeight = doc.m_chSelection.m_pBits ? doc.m_chSelection.m_nHeight : 0;
        }
}

TEST_F(EditDialogLaunch, FilmAfterRawNeedsTheDialogAndTheSetting)
{
    UseTestSettingsStore();
    {
        // The row without its dialog, as before the film dialog was built.
        const EDIT_COMMAND_ROUTE* pRow = CEditCommandRoutes::FindDialog(CMD_FILM);
        ASSERT_TRUE(pRow);
        // A copy with the dialog taken out, put in place of the real row until RestoreRow below.
        EDIT_COMMAND_ROUTE row = *pRow;
        row.pszLayout = nullptr;
        row.makeDialog = nullptr;
        ASSERT_TRUE(CEditCommandRoutes::ReplaceRow(row));
        EXPECT_FALSE(CSEditPage::IsFilmAfterRawWanted()) << "no film dialog registered";
        CEditCommandRoutes::RestoreRow(CMD_FILM);
    }
    // From here to the end of the test the film command opens the test dialog.
    CTestEditDialog::CRegistration reg(CMD_FILM, L"IDD_FILTER_FILM");
    ASSERT_TRUE(reg.IsRegistered());
    // Saved so that the value can be written back after the loop.
    const int nOld = g_Data.GetProfileInt(Profile::EditorFilmForRaw);
    // The values make the expected result alternate between true, false and true, so an answer
    // remembered from an earlier call would fail. The 2 shows that any nonzero value counts as on,
    // not just 1.
    for (int nSetting : {1, 0, 2})
    {
        SCOPED_TRACE(nSetting);
        ASSERT_TRUE(g_Data.WriteProfileInt(Profile::EditorFilmForRaw, nSetting));
        EXPECT_EQ(nSetting != 0, CSEditPage::IsFilmAfterRawWanted());
    }
    g_Data.WriteProfileInt(Profile::EditorFilmForRaw, nOld);

    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    AnswerNextDialog(CDialogSprite::ID_OK);
    // The film handler is called directly here, and must go through the same sequence as a dialog
    // opened from the menu.
    m_pPage->OnFilmEdit();
    EXPECT_EQ((LOG{"made", "run", "released"}), CTestEditDialog::Log());
}
} // namespace
