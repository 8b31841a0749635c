// The JPEG save dialog on the shipped layout, headless, with a hand-stepped worker running the real optimiser: the
// lists set their member and preview only on a change, resetting the preset label; a chosen preset sets the
// optimiser's settings and keeps blur and the switches; a typed number previews only after the focus change and a
// value outside its range starts nothing; presets saved, matched, replaced and deleted in a temp configuration
// folder; OK ending only after the save's step succeeded, Apply staying open, the controls disabled meanwhile, a
// failed optimiser and a failed metadata write; the remembered folder; and the quality by size.
#include "Src/Dialogs/Save/JpgSaveDlg.h"

#include <filesystem>
#include <functional>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"
#include "Src/Dialogs/Save/JpgSaveRules.h"
#include "Tests/Dialogs/Save/JpgSaveTestKit.h"

namespace
{
namespace fs = std::filesystem;

// A dialog that keeps the record of its quality searches.
class CProbeJpgDlg : public CJpgSaveDlg
{
public:
    // The copy is taken before the base class runs, because param is passed by reference and the
    // search may change it. Tests therefore read what the dialog asked for, not what the search
    // left behind.
    bool RunQualitySearch(CJpegOptimize& optimize, JPEG_OPTIMIZE_PARAM& param) override
    {
        rgSearches.push_back(param);
        return CJpgSaveDlg::RunQualitySearch(optimize, param);
    }
    // One entry for each search, in the order of the calls. An empty list proves that the dialog
    // turned an answer down before it searched at all.
    std::vector<JPEG_OPTIMIZE_PARAM> rgSearches;
};

// GoogleTest builds a new fixture for each test, so the environment, its worker and its scripted
// answers start afresh. A test passes its steps to Run as a lambda, which acts on the open dialog,
// and calls Settle between a command and the checks that need its finished result.
class JpgSaveDlgTest : public ::testing::Test
{
protected:
    void Settle() { e.Settle(); }
    // Returns the code the dialog ended with. A dialog that fnAct leaves open is ended with
    // ID_CANCEL. A failed ASSERT inside fnAct leaves only the lambda, so the checks after Run
    // still execute.
    int Run(CJpgSaveDlg& dlg, const std::function<void(CJpgSaveDlg&)>& fnAct, bool bMeta = true)
    {
        return e.RunDialog(dlg, fnAct, bMeta);
    }
    // Finished jobs stay in the list, so the number only grows. Tests take it just before an
    // action and compare afterwards: nJobs + 1 means one run was started, nJobs means none.
    size_t Jobs() const { return e.worker.Jobs().size(); }
    static bool IsEnabled(const CJpgSaveDlg& dlg, unsigned int nID)
    {
        // A control that does not exist reads as disabled instead of being dereferenced.
        const CDialogControl* p = dlg.GetDlgItem(nID);
        return p && p->IsEnable();
    }
    static double Quality(const CJpgSaveDlg& dlg)
    {
        // The layout has to give IDC_QUALITY a CSliderSprite, since the cast's result is used
        // directly.
        return dynamic_cast<const CSliderSprite*>(dlg.GetDlgItem(CJpgSaveDlg::IDC_QUALITY))->GetValue();
    }
    static void SetQuality(CJpgSaveDlg& dlg, int nQuality)
    {
        dynamic_cast<CSliderSprite*>(dlg.GetDlgItem(CJpgSaveDlg::IDC_QUALITY))->SetValue(nQuality, true);
    }
    // A stored preset of the given name and settings.
    static JPEG_SAVE_PRESET Preset(const wchar_t* pszName, int nQuality, uint8_t nPolicy, int nTargetKB)
    {
        // Only quality, policy and target vary between the tests. The EXIF mode 1, size type 3 and
        // size 48 are fixed, and the test of a chosen preset expects exactly these in the dialog's
        // members.
        JPEG_OPTIMIZE_PARAM param;
        param.nQuality = nQuality;
        param.nExifMode = 1;
        param.nSizeType = 3;
        param.nSizeValue = 48;
        param.nPolicy = nPolicy;
        param.nTargetKB = nTargetKB;
        return MakeStoredPreset(pszName, param);
    }
    // Each byte becomes one wide character without any decoding, which is right for ASCII names
    // and paths only.
    std::wstring Wide(const std::string& sz) const { return std::wstring(sz.begin(), sz.end()); }

    CJpgSaveEnv e;
};
} // namespace

TEST_F(JpgSaveDlgTest, OpensWithTheFlattenedDocumentAndItsFirstPreview)
{
    e.MakeDoc(96, 64);
    CJpgSaveDlg dlg;
    Run(dlg, [&](CJpgSaveDlg& d) {
        // Opening alone queues this one job, and it has ended by the time the lambda runs, so the
        // result can be read without a Settle.
        ASSERT_EQ(1u, Jobs());
        EXPECT_EQ(CJpgSaveDlg::PREVIEW_JPEG_STEP, e.worker.Jobs()[0].nStepID);
        EXPECT_EQ(96u, d.GetBefore().m_nWidth);
        EXPECT_EQ(64u, d.GetAfter().m_nHeight);
        EXPECT_TRUE(d.IsResultReady());
        EXPECT_GT(d.GetResultSize(), 0u);
        EXPECT_EQ(JPEG_FLAG_ENCODE | JPEG_FLAG_MEASURE, d.GetParam().nFlags) << "a preview writes no file";
        EXPECT_FALSE(IsEnabled(d, CJpgSaveDlg::IDC_DELETE_PRESET));
        EXPECT_FALSE(IsEnabled(d, CJpgSaveDlg::IDC_TARGET)) << "no policy, no target";
        EXPECT_EQ(std::wstring(Str("jpgpresetdefault")), d.GetPresetLabel());
    });
}

TEST_F(JpgSaveDlgTest, ListCommandsSetTheirMemberAndPreviewOnlyOnAChange)
{
    e.MakeDoc();
    CJpgSaveDlg dlg;
    Run(dlg, [&](CJpgSaveDlg& d) {
        // The preset is put straight into the dialog's list, without the preset file, so that
        // command 400 has an entry to choose.
        d.GetPresets().m_rgItems = {Preset(L"Web", 70, 2, 300)};
        // A command is the base of its list plus the entry's index, and the index is the value
        // stored: 302 is entry 2 of the list at 300, so m_nPolicy becomes 2. Presets follow the
        // same scheme from 400.
        const struct
        {
            uint32_t nCommand;
            uint32_t CJpgSaveDlg::*pMember;
            uint32_t nValue;
        } rgCases[] = {
            {201, &CJpgSaveDlg::m_nImageSizeType, 1},
            {204, &CJpgSaveDlg::m_nImageSizeType, 4},
            {302, &CJpgSaveDlg::m_nPolicy, 2},
            {500, &CJpgSaveDlg::m_nExifMode, 0},
        };
        for (const auto& c : rgCases)
        {
            SCOPED_TRACE(c.nCommand);
            d.OnMenuCommand(400); // a chosen preset: its label, 1083 enabled
            Settle();
            ASSERT_TRUE(IsEnabled(d, CJpgSaveDlg::IDC_DELETE_PRESET));
            // Puts a value other than the command's into the member, so the command is a real
            // change. The preset has just set m_nPolicy to 2, which is what 302 chooses; without
            // this line that case would start no preview.
            d.*c.pMember = c.nValue == 0 ? 2 : 0;
            const size_t nJobs = Jobs();
            d.OnMenuCommand(c.nCommand);
            EXPECT_EQ(c.nValue, d.*c.pMember);
            EXPECT_EQ(nJobs + 1, Jobs()) << "a changed value previews";
            EXPECT_EQ(std::wstring(Str("jpgpresetdefault")), d.GetPresetLabel());
            EXPECT_FALSE(IsEnabled(d, CJpgSaveDlg::IDC_DELETE_PRESET));
            Settle();
            d.OnMenuCommand(400);
            Settle();
            // Has to come after the preset, which overwrites these members with its own settings.
            // Now the command names the value already held, for example 201 with m_nImageSizeType
            // at 1.
            d.*c.pMember = c.nValue;
            const size_t nBefore = Jobs();
            d.OnMenuCommand(c.nCommand);
            EXPECT_EQ(nBefore, Jobs()) << "the current entry starts nothing";
            EXPECT_EQ(std::wstring(L"Web"), d.GetPresetLabel()) << "and keeps the label";
        }
        const size_t nJobs = Jobs();
        // 205, 303 and 503 lie one past the end of their lists, 401 is past the single preset, and
        // 600 and 100 belong to no list.
        for (uint32_t nCommand : {205u, 303u, 503u, 401u, 600u, 100u})
            d.OnMenuCommand(nCommand);
        EXPECT_EQ(nJobs, Jobs()) << "entries beyond the lists do nothing";
        // The last pass of the loop chose the preset again, which left the policy at 2, and
        // command 500 did not touch it.
        EXPECT_TRUE(IsEnabled(d, CJpgSaveDlg::IDC_TARGET)) << "the policy enables the target";
    });
}

TEST_F(JpgSaveDlgTest, AChosenPresetSetsItsSettingsAndKeepsBlurAndTheSwitches)
{
    e.MakeDoc();
    CJpgSaveDlg dlg;
    Run(dlg, [&](CJpgSaveDlg& d) {
        // The first entry differs in quality, policy and target, so a wrong index for 401 would
        // show at once, as quality 20 instead of 70.
        d.GetPresets().m_rgItems = {Preset(L"Small", 20, 0, 0), Preset(L"Web", 70, 2, 300)};
        dynamic_cast<CSliderSprite*>(d.GetDlgItem(CJpgSaveDlg::IDC_BLUR))->SetValue(30, false);
        d.m_bAdaptiveTable = 1;
        d.m_bOptimizeMore = 1;
        d.m_bHighQualityColor = 1;
        // Copies the members to their controls. A preview reads its settings from the controls, so
        // without this the switches set above would be lost.
        d.UpdateData(false);
        const size_t nJobs = Jobs();
        d.OnMenuCommand(401);
        EXPECT_EQ(nJobs + 1, Jobs());
        EXPECT_EQ(70, Quality(d));
        EXPECT_EQ(2u, d.m_nPolicy);
        EXPECT_EQ(1u, d.m_nExifMode);
        EXPECT_EQ(3u, d.m_nImageSizeType);
        EXPECT_EQ(48, d.m_nImageSize);
        EXPECT_EQ(300, d.m_nTargetSize);
        EXPECT_EQ(std::wstring(L"Web"), d.GetPresetLabel());
        EXPECT_TRUE(IsEnabled(d, CJpgSaveDlg::IDC_DELETE_PRESET));
        Settle();
        EXPECT_EQ(30, d.GetParam().nBlur);
        EXPECT_EQ(1, d.GetParam().bAdaptiveTable);
        EXPECT_EQ(1, d.GetParam().bOptimizeMore);
        EXPECT_EQ(1, d.GetParam().bHighQualityColor);
        // The dialog's own field keeps the preset's 300, as checked above; only the optimiser's
        // parameter is reduced. The expected number is computed because it depends on the size of
        // the metadata.
        EXPECT_EQ(JpegTargetKB(300, &e.meta, 1), d.GetParam().nTargetKB) << "the metadata comes off the target";
    });
}

TEST_F(JpgSaveDlgTest, ATypedNumberPreviewsAfterTheFocusChangeAndAValueOutOfRangeStartsNothing)
{
    e.MakeDoc();
    CJpgSaveDlg dlg;
    Run(dlg, [&](CJpgSaveDlg& d) {
        CSpriteHarness& h = e.env.m_h;
        CDialogControl* pValue = d.GetDlgItem(CJpgSaveDlg::IDC_RESIZE_VALUE);
        ASSERT_TRUE(pValue);
        d.OnMenuCommand(201);
        Settle();
        d.GetPresets().m_rgItems = {Preset(L"Web", 70, 2, 300)};
        d.OnMenuCommand(400);
        Settle();
        // The preset switched the size type to 3, so type 1 is chosen again. With it the number is
        // the width in pixels, which the check of a 40 pixel wide result relies on.
        d.OnMenuCommand(201);
        Settle();
        const size_t nJobs = Jobs();
        pValue->SetValue(L"40");
        // Setting the text and posting the edit message by hand together stand for typing. The
        // dialog only notes the edit here and acts on it when the focus message arrives.
        h.PostMessage(&d, MSG_EDIT_CHANGED, 2, 0, pValue);
        h.Pump();
        EXPECT_EQ(nJobs, Jobs()) << "typing alone starts nothing";
        h.PostMessage(&d, MSG_FOCUS_CHANGED, 1, 0, &d);
        h.Pump();
        ASSERT_EQ(nJobs + 1, Jobs());
        Settle();
        EXPECT_EQ(40, d.GetParam().nSizeValue);
        EXPECT_EQ(40u, d.GetAfter().m_nWidth);
        // The first focus change used up the noted edit, so this one finds nothing to do.
        h.PostMessage(&d, MSG_FOCUS_CHANGED, 1, 0, &d);
        h.Pump();
        EXPECT_EQ(nJobs + 1, Jobs()) << "a focus change without typing starts nothing";

        // The list of shown messages is static and keeps earlier entries, so it is emptied before
        // the messages are counted.
        CDialogTestEnv::s_rgShown.clear();
        // The nearest values on either side of the range 1..5000000. Each one is answered with a
        // message, hence the two counted below.
        for (const wchar_t* pszBad : {L"0", L"5000001"})
        {
            pValue->SetValue(pszBad);
            h.PostMessage(&d, MSG_EDIT_CHANGED, 1, 0, pValue);
            h.PostMessage(&d, MSG_FOCUS_CHANGED, 1, 0, &d);
            h.Pump();
        }
        EXPECT_EQ(nJobs + 1, Jobs()) << "a value outside 1..5000000 reaches no optimiser";
        EXPECT_EQ(2u, CDialogTestEnv::s_rgShown.size());
        CDialogControl* pTarget = d.GetDlgItem(CJpgSaveDlg::IDC_TARGET);
        // A valid size comes back first, so that the target is the only reason left to refuse. The
        // preset's policy 2 is still set, which is what makes the target count.
        pValue->SetValue(L"40");
        pTarget->SetValue(L"0");
        d.Preview();
        EXPECT_EQ(nJobs + 1, Jobs()) << "a target of 0 KB reaches no optimiser";
        pTarget->SetValue(L"300");
    });
}

TEST_F(JpgSaveDlgTest, PresetsAreSavedMatchedByNameInAnyCaseAndDeletedByTheExactName)
{
    e.MakeDoc();
    CJpgSaveDlg dlg;
    Run(dlg, [&](CJpgSaveDlg& d) {
        const std::wstring szDefault = Str("jpgpresetdefault");
        e.lstAnswers = {L"Web"};
        d.OnSavePreset();
        ASSERT_EQ(1u, d.GetPresets().m_rgItems.size());
        EXPECT_EQ(std::wstring(L"Web"), d.GetPresets().m_rgItems[0].szName);
        EXPECT_EQ(szDefault, d.GetPresetLabel()) << "saving keeps the label";
        // Reads the presets from disk into an object of its own, so the check does not depend on
        // the dialog's list in memory.
        CStructFile<JPEG_SAVE_PRESET> file;
        ASSERT_TRUE(LoadJpegPresets(file));
        ASSERT_EQ(1u, file.m_rgItems.size()) << "the preset reached the file";
        EXPECT_TRUE(HasSameSettings(file.m_rgItems[0].param, MakeStoredPreset(L"", d.GetParam()).param));

        // The same settings again: the stored preset is named, nothing is asked.
        CDialogTestEnv::s_rgShown.clear();
        // Each question for a name adds one entry to rgPrefilled, so an unchanged size means that
        // nothing was asked.
        const size_t nAsked = e.rgPrefilled.size();
        d.OnSavePreset();
        EXPECT_EQ(nAsked, e.rgPrefilled.size());
        EXPECT_TRUE(e.WasShown(FormatWithText(Str("samesavepreset"), L"Web").c_str()));

        // New settings under the name in other letters replace that preset's settings and keep its name.
        SetQuality(d, 50);
        Settle();
        // The changed quality is needed as well as the name: with the old settings the save would
        // stop at the notice tested above and never ask.
        e.lstAnswers = {L"WEB"};
        d.OnSavePreset();
        ASSERT_EQ(1u, d.GetPresets().m_rgItems.size());
        EXPECT_EQ(std::wstring(L"Web"), d.GetPresets().m_rgItems[0].szName);
        EXPECT_EQ(50, d.GetPresets().m_rgItems[0].param.nQuality);

        // The default label names no preset: nothing to delete.
        d.OnDelPreset();
        EXPECT_EQ(1u, d.GetPresets().m_rgItems.size());

        // Deleting matches the exact name.
        d.GetPresets().m_rgItems.insert(d.GetPresets().m_rgItems.begin(), Preset(L"web", 60, 0, 0));
        // The list is now "web", "Web", and 401 chooses the second. A comparison that ignored case
        // would meet "web" first and delete the wrong preset.
        d.OnMenuCommand(401);
        Settle();
        EXPECT_EQ(std::wstring(L"Web"), d.GetPresetLabel());
        d.OnDelPreset();
        ASSERT_EQ(1u, d.GetPresets().m_rgItems.size());
        EXPECT_EQ(std::wstring(L"web"), d.GetPresets().m_rgItems[0].szName);
        EXPECT_EQ(szDefault, d.GetPresetLabel());
        EXPECT_FALSE(IsEnabled(d, CJpgSaveDlg::IDC_DELETE_PRESET));
        ASSERT_TRUE(LoadJpegPresets(file));
        ASSERT_EQ(1u, file.m_rgItems.size());
        EXPECT_EQ(std::wstring(L"web"), file.m_rgItems[0].szName);
    });
}

TEST_F(JpgSaveDlgTest, OKEndsOnlyAfterTheSaveSucceededAndWritesTheMetadata)
{
    e.MakeDoc(96, 64, e.File("photo.jpg"));
    e.AddMake("Testmaker");
    const std::string szOut = e.File("out");
    // The path has no extension on purpose, so that the dialog has to add one.
    e.lstPaths = {Wide(szOut)};
    CJpgSaveDlg dlg;
    const int nEnd = Run(dlg, [&](CJpgSaveDlg& d) {
        e.env.m_h.PostMessage(&d, MSG_BUTTON_CLICKED, CDialogSprite::ID_OK, 0, d.GetDlgItem(CDialogSprite::ID_OK));
        // Delivers the click but does not step the worker. The save job stays queued, and only in
        // this state can the waiting dialog and its disabled buttons be observed.
        e.env.m_h.Pump();
        ASSERT_EQ(1u, e.rgChooser.size());
        EXPECT_EQ(std::wstring(L"photo"), e.rgChooser[0].szName) << "the source's name, no suffix without a change";
        EXPECT_EQ(Wide(fs::path(szOut).parent_path().string()), e.rgChooser[0].szFolder);
        ASSERT_EQ(CJpgSaveDlg::SAVE_CLOSE_STEP, e.worker.Jobs().back().nStepID);
        EXPECT_EQ(0, d.GetEndCode()) << "OK waits for the save";
        for (unsigned int nID : {CDialogSprite::ID_OK, CDialogSprite::ID_CANCEL, CJpgSaveDlg::IDC_QUALITY_BY_SIZE,
                                 CDialogSprite::ID_APPLY})
            EXPECT_FALSE(IsEnabled(d, nID)) << nID;
        EXPECT_EQ(std::wstring(Wide(szOut + ".jpg")), d.GetParam().szPath) << "a bare name gets .jpg";
    });
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), nEnd);
    CHalvicImage8 back;
    // Read after Run has returned, when the save and the metadata write that follows it are both
    // done.
    ASSERT_TRUE(back.LoadFile(Wide(szOut + ".jpg").c_str()));
    EXPECT_EQ(96u, back.m_nWidth);
    CMetaData read;
    ASSERT_TRUE(read.FromFile(Wide(szOut + ".jpg").c_str()));
    // An absent text is a null pointer, from which a std::wstring must not be built.
    EXPECT_EQ(std::wstring(L"Testmaker"), read.m_Info.m_strMake.m_pStr ? read.m_Info.m_strMake.m_pStr : L"");
    EXPECT_EQ(Wide(fs::path(szOut).parent_path().string()),
              g_Data.GetProfileString(Profile::LastPath, CJpgSaveDlg::SAVE_KIND).ToStdWstring());
}

TEST_F(JpgSaveDlgTest, ApplySavesAndStaysOpenAndAFailedSaveKeepsTheDialog)
{
    e.MakeDoc();
    const std::string szOut = e.File("applied.jpg");
    // One path for each save, used in order. The third OK at the end finds none left, which counts
    // as a cancelled chooser.
    e.lstPaths = {Wide(szOut), Wide(e.File("failed.jpg"))};
    CJpgSaveDlg dlg;
    const int nEnd = Run(dlg, [&](CJpgSaveDlg& d) {
        d.OnApply();
        ASSERT_EQ(CJpgSaveDlg::SAVE_STAY_STEP, e.worker.Jobs().back().nStepID);
        EXPECT_FALSE(IsEnabled(d, CDialogSprite::ID_APPLY));
        Settle();
        EXPECT_EQ(0, d.GetEndCode());
        EXPECT_TRUE(fs::exists(szOut));
        EXPECT_TRUE(IsEnabled(d, CDialogSprite::ID_APPLY)) << "the step end enables the buttons again";
        EXPECT_TRUE(IsEnabled(d, CDialogSprite::ID_OK));

        // OK whose optimiser fails: "algorithmerror", the dialog stays and its buttons come back.
        CDialogTestEnv::s_rgShown.clear();
        d.OnOK();
        ASSERT_EQ(CJpgSaveDlg::SAVE_CLOSE_STEP, e.worker.Jobs().back().nStepID);
        // Ends the job as failed without letting it write a file, and the pump then delivers that
        // outcome to the dialog.
        e.worker.Finish(false);
        e.env.m_h.Pump();
        EXPECT_EQ(0, d.GetEndCode());
        EXPECT_TRUE(e.WasShown(Str("algorithmerror")));
        EXPECT_TRUE(IsEnabled(d, CDialogSprite::ID_OK));
        EXPECT_FALSE(fs::exists(e.File("failed.jpg")));
        EXPECT_EQ(Wide(fs::path(szOut).parent_path().string()),
                  g_Data.GetProfileString(Profile::LastPath, CJpgSaveDlg::SAVE_KIND).ToStdWstring())
            << "the folder is remembered whatever the outcome";
        // A cancelled chooser changes nothing.
        const size_t nJobs = Jobs();
        d.OnOK();
        EXPECT_EQ(nJobs, Jobs());
        EXPECT_EQ(0, d.GetEndCode());
    }, /*bMeta=*/false);
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), nEnd);
}

TEST_F(JpgSaveDlgTest, AMetadataWriteThatFailsIsToldAndTheJpegStays)
{
    e.MakeDoc();
    e.AddMake("Testmaker");
    const std::string szOut = e.File("meta.jpg");
    e.lstPaths = {Wide(szOut)};
    CJpgSaveDlg dlg;
    const int nEnd = Run(dlg, [&](CJpgSaveDlg& d) {
        d.OnOK();
        // Runs the job but leaves its end message undelivered. Settle would leave no such gap
        // between the written JPEG and the metadata step.
        ASSERT_TRUE(e.worker.RunToEnd());
        // The JPEG is written; cut it short before the step end adds the metadata, which then cannot be written.
        ASSERT_TRUE(fs::exists(szOut));
        fs::resize_file(szOut, 100);
        e.env.m_h.Pump();
        EXPECT_TRUE(e.WasShown(Str("errormeta")));
    });
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), nEnd) << "after OK the dialog still ends";
    EXPECT_EQ(100u, fs::file_size(szOut)) << "the JPEG stays as written";
}

TEST_F(JpgSaveDlgTest, ANeverSavedDocumentIsUntitledAndPolicySavesNameTheirSize)
{
    e.MakeDoc(96, 64);
    e.lstPaths = {L""};
    CJpgSaveDlg dlg;
    Run(dlg, [&](CJpgSaveDlg& d) {
        EXPECT_FALSE(d.HasOrgFile());
        // Without a source file the original size is that of the raw pixels at three bytes each:
        // 96 * 64 * 3 = 18432.
        EXPECT_EQ(96u * 64 * 3, d.GetOrgSize());
        d.OnMenuCommand(201);
        Settle();
        d.m_nImageSize = 48;
        d.UpdateData(false);
        d.OnMenuCommand(302);
        Settle();
        d.OnOK();
        ASSERT_EQ(1u, e.rgChooser.size());
        // Halving the width from 96 to 48 takes the height from 64 to 32. The kilobytes are
        // rounded to the nearest: 1535 bytes give 1, 1536 give 2.
        const std::wstring szExpected = std::wstring(Str("untitle")) + L"-48x32-" +
                                        std::to_wstring((d.GetResultSize() + 512) / 1024) + L"K";
        EXPECT_EQ(szExpected, e.rgChooser[0].szName);
        EXPECT_EQ(L"", e.rgChooser[0].szFolder) << "no remembered folder and no source";
    }, /*bMeta=*/false);
}

TEST_F(JpgSaveDlgTest, QualityBySizeProposesTheLastSizeAndSetsTheQualityTheSearchFound)
{
    e.MakeDoc(96, 64);
    CProbeJpgDlg dlg;
    Run(dlg, [&](CJpgSaveDlg& d) {
        // With no answer prepared the question counts as cancelled, but its title and proposed
        // text are still recorded.
        e.lstAnswers = {};
        d.OnQualityBySize();
        ASSERT_EQ(1u, e.rgPrefilled.size());
        EXPECT_EQ(std::to_wstring((d.GetResultSize() + 512) / 1024), e.rgPrefilled[0]);
        EXPECT_EQ(std::wstring(Str("inputsize")), e.rgTitles[0]);

        // Without metadata 0 and a text without a number do nothing.
        for (const wchar_t* pszAnswer : {L"0", L"abc"})
        {
            const size_t nJobs = Jobs();
            e.lstAnswers = {pszAnswer};
            d.OnQualityBySize();
            EXPECT_EQ(nJobs, Jobs()) << pszAnswer;
        }
        EXPECT_TRUE(dlg.rgSearches.empty());

        // A target met at quality 100 sets 99 and previews.
        const size_t nJobs = Jobs();
        // Far above the 18 KB of the raw pixels, so the first try at quality 100 already fits.
        e.lstAnswers = {L"9999"};
        d.OnQualityBySize();
        ASSERT_EQ(1u, dlg.rgSearches.size());
        EXPECT_EQ(100, dlg.rgSearches[0].nQuality);
        EXPECT_EQ(JPEG_POLICY_QUALITY, dlg.rgSearches[0].nPolicy);
        EXPECT_EQ(JPEG_FLAG_MEASURE, dlg.rgSearches[0].nFlags);
        // Read without a Settle: the search runs inside OnQualityBySize, and only the preview that
        // follows goes to the worker.
        EXPECT_EQ(99, Quality(d));
        EXPECT_EQ(nJobs + 1, Jobs());
        Settle();

        // A small target lowers the quality.
        e.lstAnswers = {L"2"};
        d.OnQualityBySize();
        EXPECT_LT(Quality(d), 99);
        Settle();
        // Holds only after the Settle, because the size comes from the preview made with the new
        // quality.
        EXPECT_LE(d.GetResultSize(), 2u * 1024);
    }, /*bMeta=*/false);
}

TEST_F(JpgSaveDlgTest, QualityBySizeBeforeTheFirstRunProposes200AndWithMetadataZeroMeansOneKB)
{
    e.MakeDoc(96, 64);
    e.AddMake("Testmaker");
    CProbeJpgDlg dlg;
    // The dialog is opened by hand because Run calls its lambda only after the first preview has
    // ended, and this test needs the moment before, when there is no result size to propose.
    dlg.SetPage(&e.doc, &e.meta);
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_JPG", wxRect()));
    CModalScript script;
    script.Do("before the first preview ends", [&](CSpriteHarness&, CPopupSprite&) {
        e.lstAnswers = {L"0"};
        dlg.OnQualityBySize();
        ASSERT_EQ(1u, e.rgPrefilled.size());
        EXPECT_EQ(L"200", e.rgPrefilled[0]);
        ASSERT_EQ(1u, dlg.rgSearches.size()) << "with metadata 0 KB is raised to 1 KB";
        EXPECT_EQ(1, dlg.rgSearches[0].nTargetKB);
        // Lets the queued jobs end before the dialog is cancelled.
        Settle();
        dlg.OnCancel();
    });
    e.env.m_h.RunModal(dlg, std::move(script));
}

TEST_F(JpgSaveDlgTest, AutomaticHighQualityColourFollowsTheColourTestWithoutAPreview)
{
    e.MakeDoc(96, 64);
    CJpgSaveDlg dlg;
    Run(dlg, [&](CJpgSaveDlg& d) {
        const uint32_t nExpected = CJpegOptimize::NeedHighQualityColor(d.GetBefore()) ? 1 : 0;
        // Starts from the opposite value, so the check proves that OnAutoHQ set the switch,
        // whichever way the colour test decides.
        d.m_bHighQualityColor = 1 - nExpected;
        d.UpdateData(false);
        const size_t nJobs = Jobs();
        d.OnAutoHQ();
        EXPECT_EQ(nExpected, d.m_bHighQualityColor);
        EXPECT_EQ(nJobs, Jobs());
    });
}
