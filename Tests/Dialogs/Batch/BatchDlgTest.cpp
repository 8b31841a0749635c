// The batch dialog on the shipped layout: what it shows on opening and its enabling rules, adding files through the
// panel (letter case aside, each once; the 1001st refused with a message), the naming rule as its controls set it,
// the scheme on the worker as step 1000 + i with PNG outputs equal to the scheme run alone, JPEG writes as step
// 2000 + i carrying their metadata, the rows' status icons, a file that cannot be read or written failing alone,
// Cancel taking effect before the next file, the overwrite question once per batch, the folder watcher off for the
// run and given back, and the progress strip's overall percentage.
#include "Src/Dialogs/Batch/BatchDlg.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Dialogs/Batch/BatchDlgTestKit.h"

namespace
{
using namespace BatchDlgTestKit;
using TestBoxes::ShownTexts;
namespace fs = std::filesystem;

constexpr uint32_t PHOTO_WIDTH = 48;
constexpr uint32_t PHOTO_HEIGHT = 32;

// A scheme of one quarter turn to the right: its result tells a file that ran through it.
std::shared_ptr<CAutoSchemeSteps> TurnScheme()
{
    auto pScheme = std::make_shared<CAutoSchemeSteps>();
    std::wcscpy(pScheme->m_szName, L"turn");
    auto pStep = std::make_shared<AUTO_STEP>();
    pStep->nStepID = SCHEME_STEP_ROTATE_RIGHT;
    pScheme->m_rgSteps.push_back(pStep);
    return pScheme;
}

bool IsEnabled(const CBatchDlg& dlg, unsigned int nID)
{
    const CDialogControl* p = dlg.GetDlgItem(nID);
    return p && p->IsEnable();
}

std::wstring ButtonText(const CBatchDlg& dlg, unsigned int nID)
{
    const auto* p = dynamic_cast<const CSButton*>(dlg.GetDlgItem(nID));
    return p ? p->GetText() : L"(none)";
}

std::wstring EntryMessage(const char* pszKey, const wchar_t* pszName)
{
    return FormatWithText(Str(pszKey), pszName);
}

class BatchDlgTest : public ::testing::Test
{
protected:
    // Adds the files of the folder by name, in order.
    void AddFiles(CBatchDlg& dlg, const std::vector<std::string>& rgNames)
    {
        for (const std::string& sz : rgNames)
            ASSERT_TRUE(dlg.AddEntry(S2W(sz), S2W(m_dir.File(sz)), nullptr, false)) << sz;
    }
    void Photo(const std::string& szName, uint32_t nSeed)
    {
        WritePhoto(m_dir.File(szName), PHOTO_WIDTH, PHOTO_HEIGHT, nSeed);
    }
    bool Exists(const std::string& szName) const { return fs::exists(m_dir.File(szName)); }
    // The menu's choice as the menu posts it to the dialog.
    static void Choose(CBatchDlg& dlg, uint32_t nCommand)
    {
        dlg.PostMessage(MSG_MENU_COMMAND, nCommand, 0, &dlg.GetMenu());
    }
    // Photos written under the names (seeds from nSeed on) and listed in the created dialog with the turn scheme.
    void OpenTurnBatch(CBatchDlg& dlg, const std::vector<std::string>& rgNames, uint32_t nSeed)
    {
        for (size_t i = 0; i < rgNames.size(); ++i)
            Photo(rgNames[i], nSeed + uint32_t(i));
        ASSERT_TRUE(dlg.Create(L"IDD_DLG_BATCH", wxRect()));
        dlg.SetScheme(TurnScheme());
        AddFiles(dlg, rgNames);
    }
    // A script whose first step sets PNG with the affix "out", as the user would.
    static CModalScript PngWithAffix(CBatchDlg& dlg)
    {
        CModalScript script;
        script.Do("png with an affix", [&dlg](CSpriteHarness& h, CPopupSprite&) {
            Choose(dlg, CBatchDlg::CMD_PNG);
            dlg.GetDlgItem(CBatchDlg::IDC_AFFIX)->SetValue(L"out");
            h.Pump();
        });
        return script;
    }

    CBatchDlgStage m_stage;
    CTempDir m_dir;
};
} // namespace

// Opening: the opener's rows without icons, the button texts, the default JPEG preset appended and current; then the
// enabling rules for the format, the folder switch and the scheme.
TEST_F(BatchDlgTest, OpensWithTheOpenersRowsAndEnablesByTheSettings)
{
    const struct
    {
        const char* pszWhat;
        bool bScheme;
        uint32_t nFormatCommand;
        const wchar_t* pszSameFolder; // the check box's value
        bool bFolderEnabled, bPresetEnabled, bClearEnabled;
        const char* pszFormatKey;
    } rgCases[] = {
        {"JPEG beside the sources, with a scheme", true, CBatchDlg::CMD_JPEG, L"1", false, true, true, "fmtJpg"},
        {"PNG into a folder, no scheme", false, CBatchDlg::CMD_PNG, L"0", true, false, false, "fmtPng"},
        {"BMP into a folder, with a scheme", true, CBatchDlg::CMD_BMP, L"0", true, false, true, "fmtBmp"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CHalvicImage16 own;
        ASSERT_TRUE(own.Create(4, 4));
        CBatchDlg dlg;
        ASSERT_TRUE(dlg.Create(L"IDD_DLG_BATCH", wxRect()));
        if (c.bScheme)
            dlg.SetScheme(TurnScheme());
        ASSERT_TRUE(dlg.AddEntry(L"Current photo", L"/photos/a.jpg", &own, true));
        ASSERT_TRUE(dlg.AddEntry(L"b.jpg", L"/photos/b.jpg", nullptr, false));
        CModalScript script;
        script.Do("look at the opened dialog", [&](CSpriteHarness&, CPopupSprite&) {
            CFlatSimpleList* pList = dlg.GetList();
            ASSERT_TRUE(pList);
            ASSERT_EQ(2, pList->GetItemCount());
            EXPECT_EQ(CBatchDlg::NO_ICON, dlg.GetRowIcon(0));
            EXPECT_EQ(CBatchDlg::NO_ICON, dlg.GetRowIcon(1));
            EXPECT_EQ(std::wstring(Str("fmtJpg")), ButtonText(dlg, CBatchDlg::IDC_FORMAT));
            EXPECT_EQ(std::wstring(Str("AsSubfix")), ButtonText(dlg, CBatchDlg::IDC_AFFIX_POS));
            EXPECT_EQ(c.bScheme ? std::wstring(L"turn") : std::wstring(Str("Noscheme")),
                      ButtonText(dlg, CBatchDlg::IDC_SCHEME));
            const JPEG_SAVE_PRESET& preset = dlg.GetPreset(dlg.GetPresetCount() - 1);
            EXPECT_EQ(dlg.GetPresetCount() - 1, dlg.GetCurrentPreset());
            EXPECT_EQ(std::wstring(Str("Defaultjpgpreset")), preset.szName);
            EXPECT_EQ(std::wstring(preset.szName), ButtonText(dlg, CBatchDlg::IDC_PRESET));
            EXPECT_EQ(95, dlg.GetRunner().m_JpegParam.nQuality);
            EXPECT_EQ(2, dlg.GetRunner().m_JpegParam.nExifMode);
            EXPECT_EQ(1, dlg.GetRunner().m_JpegParam.bHighQualityColor);
            EXPECT_FALSE(dlg.GetFilePanel().GetItem(CBatchDlg::ITEM_DELETE)->bEnabled) << "no row selected";
        });
        script.Do("set the format and the folder switch", [&](CSpriteHarness& h, CPopupSprite&) {
            Choose(dlg, c.nFormatCommand);
            dlg.GetDlgItem(CBatchDlg::IDC_SAME_FOLDER)->SetValue(c.pszSameFolder);
            dlg.PostMessage(MSG_CHECK_CHANGED, 0, 0, dlg.GetDlgItem(CBatchDlg::IDC_SAME_FOLDER));
            h.Pump();
            EXPECT_EQ(std::wstring(Str(c.pszFormatKey)), ButtonText(dlg, CBatchDlg::IDC_FORMAT));
            EXPECT_EQ(c.bFolderEnabled, IsEnabled(dlg, CBatchDlg::IDC_FOLDER));
            EXPECT_EQ(c.bFolderEnabled, IsEnabled(dlg, CBatchDlg::IDC_CHOOSE_FOLDER));
            EXPECT_EQ(c.bPresetEnabled, IsEnabled(dlg, CBatchDlg::IDC_PRESET));
            EXPECT_EQ(c.bClearEnabled, IsEnabled(dlg, CBatchDlg::IDC_CLEAR_SCHEME));
            EXPECT_TRUE(IsEnabled(dlg, CDialogSprite::ID_OK));
            dlg.GetList()->SelectItem(1, false, false);
            h.Pump();
            EXPECT_TRUE(dlg.GetFilePanel().GetItem(CBatchDlg::ITEM_DELETE)->bEnabled) << "a row selected";
        });
        script.Click(CDialogSprite::ID_CANCEL);
        EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_stage.Run(dlg, std::move(script)));
    }
}

// The add item of the panel: the chosen files are listed once whatever their letter case; files past the thousandth
// are not listed and the user is told once; the remove item takes the selected row away.
TEST_F(BatchDlgTest, AddedFilesAreListedOnceAndAtMostAThousand)
{
    CBatchDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_BATCH", wxRect()));
    m_stage.m_rgChosen.push_back({L"/p/Beach.jpg", L"/p/beach.JPG", L"/p/sea.jpg", L"/p/SEA.jpg"});
    std::vector<std::wstring> rgMany;
    for (int i = 0; i < 1000; ++i)
        rgMany.push_back(L"/many/" + std::to_wstring(i) + L".jpg");
    m_stage.m_rgChosen.push_back(rgMany);
    const wxPoint ptAdd(15, 15);
    const wxPoint ptDelete(45, 15);

    CModalScript script;
    script.Do("add four names of two files", [&](CSpriteHarness& h, CPopupSprite&) {
        h.Click(dlg.GetFilePanel(), ptAdd);
        h.Pump();
        ASSERT_EQ(1u, m_stage.m_rgRequests.size());
        EXPECT_FALSE(m_stage.m_rgRequests[0].bSave) << "files that exist";
        EXPECT_EQ(std::wstring(Str("AllSupportFile")), m_stage.m_rgRequests[0].szWildcard);
        ASSERT_EQ(2, dlg.GetList()->GetItemCount());
        EXPECT_EQ(std::wstring(L"Beach.jpg"), dlg.GetRunner().GetFile(0).szName);
        EXPECT_EQ(std::wstring(L"sea.jpg"), dlg.GetRunner().GetFile(1).szName);
        EXPECT_TRUE(ShownTexts().empty());
    });
    script.Do("add a thousand more", [&](CSpriteHarness& h, CPopupSprite&) {
        h.Click(dlg.GetFilePanel(), ptAdd);
        h.Pump();
        EXPECT_EQ(int(BATCH_MAX_FILES), dlg.GetList()->GetItemCount());
        EXPECT_EQ(std::vector<std::wstring>{Str("BatTooManyFiles")}, ShownTexts());
    });
    script.Do("remove a row", [&](CSpriteHarness& h, CPopupSprite&) {
        h.Click(dlg.GetFilePanel(), ptDelete);
        h.Pump();
        EXPECT_EQ(int(BATCH_MAX_FILES), dlg.GetList()->GetItemCount()) << "nothing without a selection";
        dlg.GetList()->SelectItem(0, false, false);
        h.Pump();
        h.Click(dlg.GetFilePanel(), ptDelete);
        h.Pump();
        EXPECT_EQ(int(BATCH_MAX_FILES) - 1, dlg.GetList()->GetItemCount());
        EXPECT_EQ(std::wstring(L"sea.jpg"), dlg.GetRunner().GetFile(0).szName);
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_stage.Run(dlg, std::move(script)));
}

// The switches, the affix and the menus of the dialog make the names: the third file, beach.jpg, in each setting.
TEST_F(BatchDlgTest, ControlsSetTheNamingRule)
{
    const struct
    {
        const wchar_t *pszKeep, *pszNumbering, *pszAffix;
        uint32_t nPosition, nFormat;
        const char* pszExpected;
    } rgCases[] = {
        {L"1", L"1", L"web", CBatchDlg::CMD_SUFFIX, CBatchDlg::CMD_PNG, "beach.003.web.png"},
        {L"0", L"0", L"x", CBatchDlg::CMD_PREFIX, CBatchDlg::CMD_PNG, "x.beach.png"},
        {L"0", L"1", L"", CBatchDlg::CMD_SUFFIX, CBatchDlg::CMD_BMP, "003.bmp"},
        {L"1", L"0", L"small", CBatchDlg::CMD_PREFIX, CBatchDlg::CMD_BMP, "small.beach.bmp"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszExpected);
        CTempDir dir;
        for (const char* psz : {"a.jpg", "b.jpg", "beach.jpg"})
            WritePhoto(dir.File(psz), PHOTO_WIDTH, PHOTO_HEIGHT, 3);
        CBatchDlg dlg;
        ASSERT_TRUE(dlg.Create(L"IDD_DLG_BATCH", wxRect()));
        dlg.SetScheme(TurnScheme());
        for (const char* psz : {"a.jpg", "b.jpg", "beach.jpg"})
            ASSERT_TRUE(dlg.AddEntry(S2W(psz), S2W(dir.File(psz)), nullptr, false));
        CModalScript script;
        script.Do("set the naming", [&](CSpriteHarness& h, CPopupSprite&) {
            dlg.GetDlgItem(CBatchDlg::IDC_KEEP_NAME)->SetValue(c.pszKeep);
            dlg.GetDlgItem(CBatchDlg::IDC_NUMBERING)->SetValue(c.pszNumbering);
            dlg.GetDlgItem(CBatchDlg::IDC_AFFIX)->SetValue(c.pszAffix);
            Choose(dlg, c.nPosition);
            Choose(dlg, c.nFormat);
            h.Pump();
        });
        script.Click(CDialogSprite::ID_OK);
        m_stage.RunBatch(script, dlg);
        EXPECT_EQ(int(CDialogSprite::ID_OK), m_stage.Run(dlg, std::move(script)));
        EXPECT_TRUE(fs::exists(dir.File(c.pszExpected)));
        EXPECT_TRUE(ShownTexts().empty());
    }
}

// The scheme button: a scheme file that cannot be read is told and the old scheme stays; a readable one replaces it
// and names the button; clearing leaves none.
TEST_F(BatchDlgTest, SchemeFilesAreChosenOrRefusedAndTheSchemeCleared)
{
    HIS_HEAD turn;
    turn.bAutomation = 1;
    turn.nParamType = SCHEME_STEP_ROTATE_RIGHT;
    const HIS_HEAD* rgEntries[] = {&turn};
    const std::string szScheme = m_dir.File("quarter.ovscm");
    ASSERT_TRUE(WriteSchemeFile(S2W(szScheme).c_str(), rgEntries, 1));
    std::vector<std::string> rgAnswers{m_dir.File("missing.ovscm"), szScheme};
    std::vector<FILE_CHOOSER_REQUEST> rgAsked;
    const DialogFileChooserFn fnOld =
        SetDialogFileChooser([&](const FILE_CHOOSER_REQUEST& request, std::wstring& szPath) {
            rgAsked.push_back(request);
            if (rgAnswers.empty())
                return false;
            szPath = S2W(rgAnswers.front());
            rgAnswers.erase(rgAnswers.begin());
            return true;
        });
    CBatchDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_BATCH", wxRect()));
    dlg.SetScheme(TurnScheme());
    CModalScript script;
    script.Click(CBatchDlg::IDC_SCHEME);
    script.Do("an unreadable file", [&](CSpriteHarness&, CPopupSprite&) {
        ASSERT_EQ(1u, rgAsked.size());
        EXPECT_FALSE(rgAsked[0].bSave) << "a file that exists";
        EXPECT_EQ(std::wstring(L"ovscm files (*.ovscm)|*.ovscm"), rgAsked[0].szWildcard);
        EXPECT_EQ(std::vector<std::wstring>{Str("FailedToLoadScheme")}, ShownTexts());
        EXPECT_EQ(std::wstring(L"turn"), ButtonText(dlg, CBatchDlg::IDC_SCHEME)) << "the old scheme stays";
    });
    script.Click(CBatchDlg::IDC_SCHEME);
    script.Do("a scheme file", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(std::wstring(L"quarter"), ButtonText(dlg, CBatchDlg::IDC_SCHEME));
        ASSERT_TRUE(dlg.GetScheme());
        ASSERT_EQ(1u, dlg.GetScheme()->m_rgSteps.size());
        EXPECT_EQ(SCHEME_STEP_ROTATE_RIGHT, dlg.GetScheme()->m_rgSteps[0]->nStepID);
    });
    script.Click(CBatchDlg::IDC_CLEAR_SCHEME);
    script.Do("cleared", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_FALSE(dlg.GetScheme());
        EXPECT_EQ(std::wstring(Str("Noscheme")), ButtonText(dlg, CBatchDlg::IDC_SCHEME));
        EXPECT_FALSE(IsEnabled(dlg, CBatchDlg::IDC_CLEAR_SCHEME));
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_stage.Run(dlg, std::move(script));
    SetDialogFileChooser(fnOld);
}

// A scheme runs on the worker as step 1000 + i for each file, the watcher is off meanwhile, and each PNG written is
// the scheme's result on that photo alone; afterwards the watcher watches the album again.
TEST_F(BatchDlgTest, SchemeRunsAsStep1000PlusIndexAndOutputsEqualTheSchemeAlone)
{
    const std::vector<std::string> rgNames{"p0.png", "p1.png", "p2.png"};
    CBatchDlg dlg;
    OpenTurnBatch(dlg, rgNames, 20);
    CModalScript script = PngWithAffix(dlg);
    script.Click(CDialogSprite::ID_OK);
    script.Do("first job runs", [&](CSpriteHarness& h, CPopupSprite&) {
        h.Pump();
        EXPECT_TRUE(m_stage.m_watch.m_szWatched.empty()) << "the watcher is off while the batch runs";
        EXPECT_FALSE(IsEnabled(dlg, CDialogSprite::ID_OK));
        EXPECT_FALSE(IsEnabled(dlg, CBatchDlg::IDC_FORMAT));
        EXPECT_FALSE(dlg.GetFilePanel().GetItem(CBatchDlg::ITEM_ADD)->bEnabled);
    });
    m_stage.RunBatch(script, dlg);
    EXPECT_EQ(int(CDialogSprite::ID_OK), m_stage.Run(dlg, std::move(script)));

    EXPECT_EQ((std::vector<int>{1000, 1001, 1002}), m_stage.JobIds());
    EXPECT_EQ((std::vector<std::wstring>{L"remove", L"change /album/", L"refresh"}), m_stage.m_watch.m_rgCalls);
    for (size_t i = 0; i < rgNames.size(); ++i)
    {
        SCOPED_TRACE(rgNames[i]);
        // The scheme alone on the same photo, made 8-bit the way the batch saves it.
        COVDoc doc;
        ASSERT_NE(FLAT_LOAD_FAILED, LoadFromFlatFile(&doc, S2W(m_dir.File(rgNames[i])).c_str()));
        CHalvicImage16 alone;
        CHalvicImage8 expected, written;
        CAutomationScheme scheme;
        std::shared_ptr<CAutoSchemeSteps> pSteps = TurnScheme();
        scheme.m_nBlendPercent = 100;
        scheme.m_pSrcImage = &doc.GetLayer(0)->m_Bmp;
        scheme.m_pDstImage = &alone;
        scheme.m_pParam = pSteps.get();
        ASSERT_TRUE(scheme.DoAlgorithm());
        ASSERT_TRUE(alone.To8BitWithDither(&expected, COLOR_SPACE_SRGB));
        ASSERT_TRUE(written.LoadFile(S2W(m_dir.File("p" + std::to_string(i) + ".out.png")).c_str()));
        ASSERT_EQ(expected.m_nWidth, written.m_nWidth);
        ASSERT_EQ(expected.m_nHeight, written.m_nHeight);
        EXPECT_EQ(0, std::memcmp(expected.m_pBits, written.m_pBits, expected.m_nbyteSize));
    }
}

// Without a scheme each file is saved as JPEG by the optimiser on the worker as step 2000 + i, and the written file
// carries the source's metadata (the default preset keeps all of it).
TEST_F(BatchDlgTest, JpegWritesRunAsStep2000PlusIndexAndKeepTheMetadata)
{
    std::unique_ptr<CHalvicImage8> pPhoto = TestImages::Noise8(PHOTO_WIDTH, PHOTO_HEIGHT, 30);
    std::unique_ptr<CHalvicImage8> pThumb = TestImages::Noise8(16, 16, 31);
    const std::vector<uint8_t> rgJpeg = ExifThumbJpeg::WithThumbnail(
        ExifThumbJpeg::Encode(*pPhoto, 90), ExifThumbJpeg::Encode(*pThumb, 80), /*nFNumberTenths=*/28);
    ASSERT_FALSE(rgJpeg.empty());
    for (const char* psz : {"cam0.jpg", "cam1.jpg"})
        std::ofstream(m_dir.File(psz), std::ios::binary).write(reinterpret_cast<const char*>(rgJpeg.data()),
                                                              std::streamsize(rgJpeg.size()));
    CBatchDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_BATCH", wxRect()));
    AddFiles(dlg, {"cam0.jpg", "cam1.jpg"});
    CModalScript script;
    script.Do("an affix", [&](CSpriteHarness& h, CPopupSprite&) {
        dlg.GetDlgItem(CBatchDlg::IDC_AFFIX)->SetValue(L"web");
        h.Pump();
    });
    script.Click(CDialogSprite::ID_OK);
    m_stage.RunBatch(script, dlg);
    EXPECT_EQ(int(CDialogSprite::ID_OK), m_stage.Run(dlg, std::move(script)));

    EXPECT_EQ((std::vector<int>{2000, 2001}), m_stage.JobIds());
    for (const char* psz : {"cam0.web.jpg", "cam1.web.jpg"})
    {
        SCOPED_TRACE(psz);
        CMetaData meta;
        ASSERT_TRUE(meta.FromFile(S2W(m_dir.File(psz)).c_str()));
        EXPECT_EQ(2.8, meta.m_Info.m_FNumber.GetDouble());
    }
}

// Row icons: in progress while a file's job runs; done for PNG and BMP saves alike; failed for a file that cannot be
// read and for one whose output cannot be written, each told by name, while the batch goes on and keeps what it
// already wrote.
TEST_F(BatchDlgTest, RowsShowEachFilesStatusAndFailuresDoNotStopTheBatch)
{
    for (const int nFormat : {int(CBatchDlg::CMD_PNG), int(CBatchDlg::CMD_BMP)})
    {
        SCOPED_TRACE(nFormat);
        TestBoxes::ShownBoxes().clear();
        CTempDir dir;
        const std::string szExt = nFormat == int(CBatchDlg::CMD_PNG) ? ".png" : ".bmp";
        WritePhoto(dir.File("a.jpg"), PHOTO_WIDTH, PHOTO_HEIGHT, 40);
        std::ofstream(dir.File("broken.jpg"), std::ios::binary) << "not a photo at all";
        WritePhoto(dir.File("c.jpg"), PHOTO_WIDTH, PHOTO_HEIGHT, 41);
        fs::create_directory(dir.File("c" + szExt)); // takes the output's name: the write fails
        WritePhoto(dir.File("d.jpg"), PHOTO_WIDTH, PHOTO_HEIGHT, 42);
        CBatchDlg dlg;
        ASSERT_TRUE(dlg.Create(L"IDD_DLG_BATCH", wxRect()));
        dlg.SetScheme(TurnScheme());
        for (const char* psz : {"a.jpg", "broken.jpg", "c.jpg", "d.jpg"})
            ASSERT_TRUE(dlg.AddEntry(S2W(psz), S2W(dir.File(psz)), nullptr, false));
        std::vector<char> rgFirst;
        CModalScript script;
        script.Do("format", [&](CSpriteHarness& h, CPopupSprite&) {
            Choose(dlg, uint32_t(nFormat));
            h.Pump();
        });
        script.Click(CDialogSprite::ID_OK);
        script.Do("the first file's job", [&](CSpriteHarness& h, CPopupSprite&) {
            h.Pump();
            EXPECT_EQ(CBatchDlg::ICON_BUSY, dlg.GetRowIcon(0));
            EXPECT_EQ(CBatchDlg::NO_ICON, dlg.GetRowIcon(1));
            ASSERT_TRUE(m_stage.m_worker.RunToEnd());
            h.Pump();
            EXPECT_EQ(CBatchDlg::ICON_DONE, dlg.GetRowIcon(0));
            std::ifstream in(dir.File("a" + szExt), std::ios::binary);
            rgFirst.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        });
        std::vector<int> rgIcons;
        script.Do("the rest of the batch", [&](CSpriteHarness&, CPopupSprite&) {
            m_stage.RunJobs(dlg);
            for (size_t i = 0; i < 4; ++i)
                rgIcons.push_back(dlg.GetRowIcon(i));
        });
        EXPECT_EQ(int(CDialogSprite::ID_OK), m_stage.Run(dlg, std::move(script)));

        EXPECT_EQ((std::vector<int>{CBatchDlg::ICON_DONE, CBatchDlg::ICON_FAILED, CBatchDlg::ICON_FAILED,
                                    CBatchDlg::ICON_DONE}),
                  rgIcons);
        EXPECT_EQ((std::vector<std::wstring>{EntryMessage("ErrOpeninbat", L"broken.jpg"),
                                             EntryMessage("ErrBatSave", L"c.jpg")}),
                  ShownTexts());
        std::ifstream in(dir.File("a" + szExt), std::ios::binary);
        EXPECT_EQ(rgFirst, std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()))
            << "what was written stays";
        EXPECT_FALSE(rgFirst.empty());
        EXPECT_TRUE(fs::exists(dir.File("d" + szExt)));
        EXPECT_TRUE(fs::is_directory(dir.File("c" + szExt)));
    }
}

// Cancel while a file's job runs lets that file finish and be saved, then ends the dialog before the next file; the
// watcher is given back.
TEST_F(BatchDlgTest, CancelEndsTheBatchBeforeTheNextFile)
{
    CBatchDlg dlg;
    OpenTurnBatch(dlg, {"c0.png", "c1.png", "c2.png"}, 50);
    CModalScript script = PngWithAffix(dlg);
    script.Click(CDialogSprite::ID_OK);
    script.Click(CDialogSprite::ID_CANCEL);
    script.Do("the running file finishes", [&](CSpriteHarness& h, CPopupSprite&) {
        h.Pump();
        EXPECT_FALSE(dlg.IsNeedClose()) << "the running file is not cut short";
        EXPECT_EQ(0, m_stage.m_worker.AbortsOfJobs());
        ASSERT_TRUE(m_stage.m_worker.RunToEnd());
        h.Pump();
    });
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_stage.Run(dlg, std::move(script)));

    EXPECT_EQ(std::vector<int>{1000}, m_stage.JobIds());
    EXPECT_TRUE(Exists("c0.out.png"));
    EXPECT_FALSE(Exists("c1.out.png"));
    EXPECT_EQ(BATCH_STATUS_WAITING, dlg.GetRunner().GetFile(1).nStatus);
    EXPECT_EQ((std::vector<std::wstring>{L"remove", L"change /album/", L"refresh"}), m_stage.m_watch.m_rgCalls);
}

// Outputs that would replace their sources: one question per batch. Yes writes over every source; No stops the batch
// with the sources untouched and the dialog open for another try.
TEST_F(BatchDlgTest, OverwriteIsAskedOncePerBatch)
{
    for (const int nAnswer : {ANSWER_YES, ANSWER_NO})
    {
        SCOPED_TRACE(nAnswer);
        CTempDir dir;
        TestBoxes::BoxAnswer() = nAnswer;
        TestBoxes::ShownBoxes().clear();
        for (const char* psz : {"o0.png", "o1.png"})
            WritePhoto(dir.File(psz), PHOTO_WIDTH, PHOTO_HEIGHT, 60);
        CBatchDlg dlg;
        ASSERT_TRUE(dlg.Create(L"IDD_DLG_BATCH", wxRect()));
        dlg.SetScheme(TurnScheme());
        for (const char* psz : {"o0.png", "o1.png"})
            ASSERT_TRUE(dlg.AddEntry(S2W(psz), S2W(dir.File(psz)), nullptr, false));
        CModalScript script;
        script.Do("png", [&](CSpriteHarness& h, CPopupSprite&) {
            Choose(dlg, CBatchDlg::CMD_PNG);
            h.Pump();
        });
        script.Click(CDialogSprite::ID_OK);
        m_stage.RunBatch(script, dlg);
        if (nAnswer == ANSWER_NO)
        {
            script.Do("stopped and idle", [&](CSpriteHarness& h, CPopupSprite&) {
                h.Pump();
                EXPECT_FALSE(dlg.IsNeedClose());
                EXPECT_FALSE(dlg.GetRunner().IsBusy());
                EXPECT_TRUE(IsEnabled(dlg, CDialogSprite::ID_OK));
            });
            script.Click(CDialogSprite::ID_CANCEL);
        }
        const int nEnd = m_stage.Run(dlg, std::move(script));

        EXPECT_EQ(std::vector<std::wstring>{Str("Askoverwrite")}, ShownTexts());
        CHalvicImage8 o0, o1;
        ASSERT_TRUE(o0.LoadFile(S2W(dir.File("o0.png")).c_str()));
        ASSERT_TRUE(o1.LoadFile(S2W(dir.File("o1.png")).c_str()));
        // A source written over holds the turned photo.
        const uint32_t nWidth = nAnswer == ANSWER_YES ? PHOTO_HEIGHT : PHOTO_WIDTH;
        EXPECT_EQ(nWidth, o0.m_nWidth);
        EXPECT_EQ(nWidth, o1.m_nWidth);
        EXPECT_EQ(nAnswer == ANSWER_YES ? int(CDialogSprite::ID_OK) : int(CDialogSprite::ID_CANCEL), nEnd);
    }
}

// The strip while the second of four files is half done: 37 percent, drawn in the strip's right part, with the
// current photo's thumbnail sliding in at its right edge.
TEST_F(BatchDlgTest, StripShowsTheOverallPercentage)
{
    CBatchDlg dlg;
    OpenTurnBatch(dlg, {"s0.png", "s1.png", "s2.png", "s3.png"}, 70);
    CModalScript script = PngWithAffix(dlg);
    script.Click(CDialogSprite::ID_OK);
    script.Do("half of the second file", [&](CSpriteHarness& h, CPopupSprite&) {
        h.Pump();
        ASSERT_TRUE(m_stage.m_worker.RunToEnd());
        h.Pump();
        m_stage.m_worker.PostProgress(50);
        h.Pump();
        EXPECT_EQ(37, dlg.GetRunner().GetOverallPercent());
        std::unique_ptr<CHalvicImage8> pShown = CSpriteHarness::RenderNow(dlg);
        ASSERT_TRUE(pShown);
        CSpriteHarness::WritePng(*pShown, "BatchDlgStrip37");
        const wxRect rc = dlg.GetProgressRect();
        // The digits as the strip draws them, alone on black.
        CHalvicImage8 expected;
        ASSERT_TRUE(expected.Create(uint32_t(rc.width), uint32_t(rc.height)));
        std::fill_n(expected.m_pBits, expected.m_nTotalPixel, CPixel8(0, 0, 0, 255));
        const int xDigits = rc.width - CBatchDlg::PERCENT_RIGHT;
        const int yDigits = (rc.height - CBatchDlg::PERCENT_HEIGHT) / 2;
        g_App.m_BasicRes.PutDigi(&expected, L"37", xDigits, yDigits, CPixel8(230, 230, 230, 255), true);
        // The digits lie over the thumbnails: where a digit covers its pixel fully, the strip shows the digits' grey.
        int nDigitPixels = 0, nDiffer = 0;
        for (int y = 0; y < CBatchDlg::PERCENT_HEIGHT; ++y)
            for (int x = 0; x < 2 * CBasicImageResource::LARGE_DIGIT_WIDTH; ++x)
            {
                const CPixel8 e = expected.GetPixel(xDigits + x, yDigits + y);
                if (e.r != 230)
                    continue;
                const CPixel8 s = pShown->GetPixel(rc.x + xDigits + x, rc.y + yDigits + y);
                ++nDigitPixels;
                nDiffer += s.r != 230 || s.g != 230 || s.b != 230;
            }
        EXPECT_GT(nDigitPixels, 40);
        EXPECT_EQ(0, nDiffer) << "the strip shows 37";
        // The second photo's thumbnail, half shown, ends at the strip's right edge; left of the digits' area the
        // first photo's thumbnail lies beside it.
        const CPixel8 edge = pShown->GetPixel(rc.x + rc.width - 2, rc.y + CBatchDlg::STRIP_MARGIN + 3);
        EXPECT_GT(int(edge.r) + edge.g + edge.b, 0) << "a thumbnail at the right edge";
        const CPixel8 top = pShown->GetPixel(rc.x + rc.width - 2, rc.y + 1);
        EXPECT_EQ(0, int(top.r) + top.g + top.b) << "black above the thumbnails";
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_stage.RunBatch(script, dlg);
    m_stage.Run(dlg, std::move(script));
}

// The history's scheme flow through its registered batch dialog: the current photo (an image of the caller's with its
// source path, already edited by the steps the scheme was made of) is listed and saved beside its source as it is,
// not turned a second time.
TEST_F(BatchDlgTest, SchemeFlowSavesTheEditedCurrentPhotoWithoutRunningTheSchemeAgain)
{
    std::unique_ptr<CHalvicImage16> pCurrent = TestImages::Noise16(PHOTO_WIDTH, PHOTO_HEIGHT, 80);
    ASSERT_TRUE(pCurrent);
    std::unique_ptr<ISchemeBatchDialog> pBatch = NewSchemeBatchDialog();
    ASSERT_TRUE(pBatch);
    pBatch->SetOutputFolder(S2W(m_dir.Path()));
    pBatch->SetScheme(TurnScheme());
    ASSERT_TRUE(pBatch->AddEntry(L"Current photo", S2W(m_dir.File("cur.png")), pCurrent.get()));
    CModalScript script;
    script.Click(CDialogSprite::ID_OK);
    script.Do("run the batch", [&](CSpriteHarness& h, CPopupSprite& popup) {
        auto* pDlg = dynamic_cast<CBatchDlg*>(&popup);
        ASSERT_TRUE(pDlg);
        EXPECT_EQ(std::wstring(L"Current photo"), pDlg->GetRunner().GetFile(0).szName);
        m_stage.RunJobs(*pDlg);
        h.Pump();
    });
    m_stage.m_env.m_h.ExpectModal(std::move(script));
    EXPECT_EQ(int(CDialogSprite::ID_OK), pBatch->Run());

    EXPECT_EQ((std::vector<int>{2000}), m_stage.JobIds()) << "only the JPEG save runs";
    CHalvicImage8 written;
    ASSERT_TRUE(written.LoadFile(S2W(m_dir.File("cur.jpg")).c_str()));
    EXPECT_EQ(PHOTO_WIDTH, written.m_nWidth) << "not turned again";
    EXPECT_EQ(PHOTO_HEIGHT, written.m_nHeight);
    EXPECT_TRUE(ShownTexts().empty());
}
