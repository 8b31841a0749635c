// The batch print dialog on the shipped layout, headless, with the recording print backend (A4): the size list and
// its presets (none, some too large for the paper, saved, removed), the copy list's rows, the commands of the panel
// as a user clicks them, photos added from the album and from the file chooser, the full-page copy, the pages text
// and buttons, the arrangement discarded by a change, the commands while the photos are prepared, and the output
// from OK to the printed pages or the failure that names a photo.
#include "Tests/Dialogs/Print/BatchPrintRig.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"

using namespace BatchPrintRig;

namespace
{
using DLG = CBatchPrintDlg;

// Runs the dialog through its modal loop and checks both what it shows and what it leaves behind.
// A test writes presets and photos into m_stage, builds a dialog, and queues steps in a
// CModalScript. m_stage.Run then shows the dialog and plays the steps, so code inside a Do lambda
// sees the open dialog and code after Run sees only the saved presets, the shown boxes and the
// backend's record. A failed ASSERT inside a lambda leaves that lambda, not the test body. Tests
// that click OK call KeepTasks, so that the temp files can be removed later.
class BatchPrintDlgTest : public ::testing::Test
{
protected:
    // The dialog is a local of the test body and is already gone here, so the file names come from
    // the copy in m_rgTasks. A test that kept no tasks has an empty list. A task whose file was
    // not written makes std::remove fail, and that result is ignored.
    ~BatchPrintDlgTest() override
    {
        // The prepared copies are temp files of the program's run.
        for (const CPrintPrepare::PRINT_TASK& task : m_rgTasks)
            std::remove(W2S(task.szOutput).c_str());
    }
    // Call it after the click on OK, once the tasks are built, and before the dialog can close. It
    // replaces an earlier copy rather than adding to it.
    void KeepTasks(CBatchPrintDlg& dlg) { m_rgTasks = dlg.GetOutput().m_Algorithm.m_rgTasks; }
    // A missing control gives false just as a disabled one does, so a false result alone does not
    // show that the control exists.
    static bool IsControlEnabled(CBatchPrintDlg& dlg, unsigned int nID)
    {
        CDialogControl* pCtrl = dlg.GetDlgItem(nID);
        return pCtrl && pCtrl->IsEnable();
    }
    // The row text the dialog gives a custom copy, built from the same string resource with width
    // first. CustomRow(6, 4) and CustomRow(4, 6) therefore differ, and the expectations do not
    // depend on the wording.
    static std::wstring CustomRow(double w, double h)
    {
        return SafeFormat(Str("CustomizeCopy"), {w, h}, L"");
    }

    // gtest builds a new fixture for each TEST_F, so presets, chosen files and backend counts do
    // not carry over between tests through this member.
    CStage m_stage;
    std::vector<CPrintPrepare::PRINT_TASK> m_rgTasks;
};

// With this single preset the size list has two rows: row 0 is the custom size and row 1 is 4 x 6.
// That is why tests choose row 1 for the preset.
const std::vector<PAPER_SIZE> FOUR_BY_SIX = {Preset(4, 6, L"4 x 6")};
// In the order of the menu's items and of the crop modes; the crop test uses one index for both.
const char* const CROP_KEYS[] = {"dlgCropCrop", "dlgCropLeave", "dlgCropSmart"};

// Lets an open or closing menu's fade end.
void SettleMenu(CSpriteHarness& h, CSMenu& menu)
{
    // The limit of 30 steps keeps a fade that does not finish from hanging the test. One further
    // step and a pump follow, so that whatever the last step posted is handled before the menu is
    // read or clicked.
    for (int i = 0; i < 30 && menu.GetAnimationState() != CSMenu::ANIM_NONE; i++)
        h.m_driver.Step();
    h.m_driver.Step();
    h.Pump();
}
} // namespace

// ==================================================================== sizes and presets

TEST_F(BatchPrintDlgTest, WithoutPresetsOnlyTheCustomRowServesTheCommands)
{
    m_stage.WritePresets({});
    CBatchPrintDlg dlg;
    ASSERT_TRUE(dlg.AddPhoto(S2W(m_stage.Photo("a.jpg", 600, 400)).c_str()));
    CModalScript script;
    script.Do("custom sizes only", [&](CSpriteHarness& h, CPopupSprite&) {
        EXPECT_EQ(std::vector<std::wstring>{Str("dlgCustomPrintSize")}, RowTexts(dlg.GetSizeList()));
        // Row 0 decides where a new copy's size comes from: here the two edits, on a later row the
        // preset.
        ASSERT_EQ(0, dlg.GetSizeList()->GetCurSelIndex()) << "the custom row is chosen when the dialog opens";
        // Empty edits: no copy, no message.
        ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        EXPECT_TRUE(dlg.GetPhotos()[0]->rgCopies.empty());
        EXPECT_FALSE(IsItemEnabled(dlg, DLG::ITEM_SAVE_PRESET));
        TypeInto(h, dlg, DLG::IDC_WIDTH, L"4");
        TypeInto(h, dlg, DLG::IDC_HEIGHT, L"6");
        EXPECT_TRUE(IsItemEnabled(dlg, DLG::ITEM_SAVE_PRESET));
        ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        // Copies() writes each copy as its size, then @ and its preset index; -1 marks a custom
        // copy that belongs to no preset.
        EXPECT_EQ(std::vector<std::string>{"4 x 6 @-1"}, Copies(*dlg.GetPhotos()[0]));
        // Removing a preset on the custom row does nothing.
        ClickItem(h, dlg, DLG::ITEM_REMOVE_PRESET);
        EXPECT_TRUE(dlg.GetPresets().empty());
        EXPECT_EQ(1u, dlg.GetPhotos()[0]->rgCopies.size());
        // A copy for the selected photo needs a row of the copy list.
        EXPECT_FALSE(IsItemEnabled(dlg, DLG::ITEM_ADD_COPY));
        // Row 0 of the copy list is the photo itself, and choosing it is enough to name the photo
        // that ITEM_ADD_COPY adds to. The edits still hold 4 and 6, so the photo goes from one
        // copy to two.
        ChooseRow(h, dlg.GetCopyList(), 0);
        EXPECT_TRUE(IsItemEnabled(dlg, DLG::ITEM_ADD_COPY));
        ClickItem(h, dlg, DLG::ITEM_ADD_COPY);
        EXPECT_EQ(2u, dlg.GetPhotos()[0]->rgCopies.size());
        // Checked last, so it covers every click above: the commands that did nothing also said
        // nothing.
        EXPECT_TRUE(TestBoxes::ShownBoxes().empty());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_stage.Run(dlg, std::move(script)));
}

// Area order: Strip (13 sq in, longer than A4), 4 x 6, 5 x 7, Poster (14 in long). Only 4 x 6 and 5 x 7 fit.
TEST_F(BatchPrintDlgTest, PresetsTooLargeForThePaperAreLeftOutAndTheLastRowCanBeRemoved)
{
    // Written out of order on purpose of the index checks below: by area they become Strip 13, 4 x
    // 6 24, 5 x 7 35 and Poster 140, at indexes 0 to 3.
    m_stage.WritePresets({Preset(10, 14, L"Poster"), Preset(5, 7, L"5 x 7"), Preset(1, 13, L"Strip"),
                          Preset(4, 6, L"4 x 6")});
    CBatchPrintDlg dlg;
    ASSERT_TRUE(dlg.AddPhoto(S2W(m_stage.Photo("a.jpg", 600, 400)).c_str()));
    CModalScript script;
    script.Do("sizes", [&](CSpriteHarness& h, CPopupSprite&) {
        EXPECT_EQ((std::vector<std::wstring>{Str("dlgCustomPrintSize"), L"4 x 6", L"5 x 7"}),
                  RowTexts(dlg.GetSizeList()));
        // GetRealIndex turns a position among the fitting presets into an index of the whole
        // sorted list. Strip at 0 is hidden, so position 0 is 4 x 6 at index 1 and position 1 is 5
        // x 7 at index 2. List rows are one higher than these positions because of the custom row.
        EXPECT_EQ(1, dlg.GetRealIndex(0));
        EXPECT_EQ(2, dlg.GetRealIndex(1));
        EXPECT_EQ(4, dlg.GetRealIndex(2)) << "fewer fitting presets: the preset count";
        ChooseRow(h, dlg.GetSizeList(), 2);
        ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        // Row 2 is position 1, and the copy stores the real index 2. Storing the position instead
        // would tie the copy to 4 x 6.
        EXPECT_EQ(std::vector<std::string>{"5 x 7 @2"}, Copies(*dlg.GetPhotos()[0]));
        EXPECT_EQ((std::vector<std::wstring>{L"a", L"5 x 7(1)"}), RowTexts(dlg.GetCopyList()));
        // The last row goes; its copy stays, as a custom copy of its size.
        ChooseRow(h, dlg.GetSizeList(), 2);
        ClickItem(h, dlg, DLG::ITEM_REMOVE_PRESET);
        EXPECT_EQ((std::vector<std::wstring>{Str("dlgCustomPrintSize"), L"4 x 6"}), RowTexts(dlg.GetSizeList()));
        // The copy's index has to be reset with the removal: index 2 now belongs to Poster, so a
        // copy still holding it would take on the wrong preset.
        EXPECT_EQ(std::vector<std::string>{"5 x 7 @-1"}, Copies(*dlg.GetPhotos()[0]));
        EXPECT_EQ((std::vector<std::wstring>{L"a", CustomRow(5, 7)}), RowTexts(dlg.GetCopyList()));
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_stage.Run(dlg, std::move(script)));
    std::vector<std::wstring> rgSaved;
    for (const PAPER_SIZE& paper : m_stage.ReadPresets())
        rgSaved.push_back(paper.szName);
    // The removal is in the saved presets although the dialog was cancelled, so Cancel does not
    // undo preset changes. The two hidden presets must survive, which also shows that the real
    // index was removed and not the visible position.
    EXPECT_EQ((std::vector<std::wstring>{L"Strip", L"4 x 6", L"Poster"}), rgSaved);
}

// Names are matched without regard to case, and the stored spelling wins: answering fIVE changes
// the size of Five and keeps its name. The list is not sorted again on saving, so the areas may
// stand as 24, 9 and 6.
TEST_F(BatchPrintDlgTest, SavingAPresetUnderAnExistingNameKeepsItsPlace)
{
    m_stage.WritePresets({Preset(4, 6, L"Four"), Preset(5, 7, L"Five")});
    CBatchPrintDlg dlg;
    CModalScript script;
    script.Do("save presets", [&](CSpriteHarness& h, CPopupSprite&) {
        TypeInto(h, dlg, DLG::IDC_WIDTH, L"3");
        TypeInto(h, dlg, DLG::IDC_HEIGHT, L"3");
        PromptAnswer() = L"fIVE";
        ClickItem(h, dlg, DLG::ITEM_SAVE_PRESET);
        // The same size again, crosswise or not: nothing, and no name is asked for.
        PromptAnswer() = L"Again";
        ClickItem(h, dlg, DLG::ITEM_SAVE_PRESET);
        // Only the width changes, so the new size is 2 x 3. No preset has it, and the new name
        // goes to the end of the list.
        TypeInto(h, dlg, DLG::IDC_WIDTH, L"2");
        PromptAnswer() = L"Tiny";
        ClickItem(h, dlg, DLG::ITEM_SAVE_PRESET);
        EXPECT_EQ((std::vector<std::wstring>{Str("dlgCustomPrintSize"), L"Four", L"Five", L"Tiny"}),
                  RowTexts(dlg.GetSizeList()));
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_stage.Run(dlg, std::move(script));
    const std::vector<PAPER_SIZE> rgSaved = m_stage.ReadPresets();
    ASSERT_EQ(3u, rgSaved.size());
    EXPECT_STREQ(L"Five", rgSaved[1].szName);
    EXPECT_EQ(3.0, rgSaved[1].dWidth);
    EXPECT_EQ(3.0, rgSaved[1].dHeight);
    EXPECT_STREQ(L"Tiny", rgSaved[2].szName);
    EXPECT_EQ(2.0, rgSaved[2].dWidth);
}

TEST_F(BatchPrintDlgTest, ACustomSizeLargerThanThePaperIsRefusedWithAMessage)
{
    m_stage.WritePresets({});
    CBatchPrintDlg dlg;
    ASSERT_TRUE(dlg.AddPhoto(S2W(m_stage.Photo("a.jpg", 600, 400)).c_str()));
    CModalScript script;
    script.Do("too large", [&](CSpriteHarness& h, CPopupSprite&) {
        // 9 is over A4's 8.27 inches and 12 is over its 11.69, so the size does not fit upright,
        // and turning it does not help.
        TypeInto(h, dlg, DLG::IDC_WIDTH, L"9");
        TypeInto(h, dlg, DLG::IDC_HEIGHT, L"12");
        ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        EXPECT_TRUE(dlg.GetPhotos()[0]->rgCopies.empty());
        ASSERT_EQ(1u, TestBoxes::ShownBoxes().size());
        EXPECT_EQ(std::wstring(Str("Cannotfitin")), TestBoxes::ShownBoxes()[0].szText);
        EXPECT_EQ(MB_ICON_NOTICE, TestBoxes::ShownBoxes()[0].nIcon);
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_stage.Run(dlg, std::move(script));
}

// A4 is 8.2677 x 11.6929 inches; "%g" of each less 0.01.
TEST_F(BatchPrintDlgTest, TheFullPageCopyIsThePaperLessAHundredthAndTakesAPage)
{
    m_stage.WritePresets(FOUR_BY_SIX);
    CBatchPrintDlg dlg;
    ASSERT_TRUE(dlg.AddPhoto(S2W(m_stage.Photo("a.jpg", 600, 400)).c_str()));
    CModalScript script;
    script.Do("full page", [&](CSpriteHarness& h, CPopupSprite&) {
        // A preset row is chosen first so that the next check means something: the full-page
        // command must move the selection back to the custom row and fill the edits itself.
        ChooseRow(h, dlg.GetSizeList(), 1);
        ClickItem(h, dlg, DLG::ITEM_FULL_PAGE);
        EXPECT_EQ(0, dlg.GetSizeList()->GetCurSelIndex());
        // 210 mm is 8.267717 inches; less 0.01 that is 8.257717, which %g rounds to six
        // significant digits as 8.25772. In the same way 297 mm gives 11.682913 and so 11.6829.
        EXPECT_EQ(L"8.25772", EditText(dlg, DLG::IDC_WIDTH));
        EXPECT_EQ(L"11.6829", EditText(dlg, DLG::IDC_HEIGHT));
        ASSERT_EQ(std::vector<std::string>{"8.25772 x 11.6829 @-1"}, Copies(*dlg.GetPhotos()[0]));
        h.Click(*dlg.GetDlgItem(DLG::IDC_ARRANGE));
        h.Pump();
        EXPECT_EQ(1, dlg.GetPacker().GetPageCount());
        // Pages count from 0 in a copy's nPage, while GetPageCount gives their number, so one page
        // means nPage 0.
        EXPECT_EQ(0, dlg.GetPhotos()[0]->rgCopies.front().nPage);
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_stage.Run(dlg, std::move(script));
}

// ==================================================================== photos and copies

TEST_F(BatchPrintDlgTest, CopyRowsShowThePhotoItsCustomCopiesThenEachPresetWithItsCount)
{
    m_stage.WritePresets(FOUR_BY_SIX);
    CBatchPrintDlg dlg;
    ASSERT_TRUE(dlg.AddPhoto(S2W(m_stage.Photo("beach.jpg", 600, 400)).c_str()));
    CModalScript script;
    script.Do("copies", [&](CSpriteHarness& h, CPopupSprite&) {
        ChooseRow(h, dlg.GetSizeList(), 1);
        for (int i = 0; i < 3; ++i)
            ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        ChooseRow(h, dlg.GetSizeList(), 0);
        TypeInto(h, dlg, DLG::IDC_WIDTH, L"5");
        TypeInto(h, dlg, DLG::IDC_HEIGHT, L"7");
        ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        // The custom row comes before the preset row although its copy was added last. Equal
        // preset copies share one row with a count, so the four copies make two rows below the
        // photo.
        EXPECT_EQ((std::vector<std::wstring>{L"beach", CustomRow(5, 7), L"4 x 6(3)"}), RowTexts(dlg.GetCopyList()));
        EXPECT_EQ(4, dlg.GetCopyCount());
        EXPECT_EQ(24, dlg.GetCopyList()->GetItemHeight());
        EXPECT_EQ(DLG::ICON_CUSTOM_ROW, dlg.GetRowIcon(dlg.GetCopyList(), 1));
        EXPECT_EQ(DLG::ICON_PRESET_ROW, dlg.GetRowIcon(dlg.GetCopyList(), 2));
        EXPECT_NE(nullptr, dlg.GetCopyList()->GetItemNode(0)->m_pIcon) << "the photo's own picture";
        // A preset row loses one copy a removal; a double click removes as the item does.
        ChooseRow(h, dlg.GetCopyList(), 2);
        ClickItem(h, dlg, DLG::ITEM_REMOVE);
        EXPECT_EQ((std::vector<std::wstring>{L"beach", CustomRow(5, 7), L"4 x 6(2)"}), RowTexts(dlg.GetCopyList()));
        ChooseRow(h, dlg.GetCopyList(), 1);
        // The first argument is the row, here the custom one, and the sender must be the copy
        // list, since the dialog has two lists.
        dlg.PostMessage(MSG_TREE_DOUBLE_CLICK, 1, 0, dlg.GetCopyList());
        h.Pump();
        EXPECT_EQ((std::vector<std::wstring>{L"beach", L"4 x 6(2)"}), RowTexts(dlg.GetCopyList()));
        // The photo row takes the photo with every copy.
        ChooseRow(h, dlg.GetCopyList(), 0);
        ClickItem(h, dlg, DLG::ITEM_REMOVE);
        EXPECT_TRUE(dlg.GetPhotos().empty());
        EXPECT_TRUE(RowTexts(dlg.GetCopyList()).empty());
        EXPECT_EQ(0, dlg.GetCopyCount());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_stage.Run(dlg, std::move(script));
}

// A custom row is matched to a copy by its size in either orientation, not by its position, so
// with two crosswise copies the one removed need not be the one whose row was chosen.
TEST_F(BatchPrintDlgTest, RemovingACustomRowRemovesTheFirstCopyOfThatSizeEvenCrosswise)
{
    m_stage.WritePresets({});
    CBatchPrintDlg dlg;
    ASSERT_TRUE(dlg.AddPhoto(S2W(m_stage.Photo("a.jpg", 600, 400)).c_str()));
    CModalScript script;
    script.Do("crosswise", [&](CSpriteHarness& h, CPopupSprite&) {
        for (const auto& [pszW, pszH] : {std::pair{L"6", L"4"}, std::pair{L"4", L"6"}})
        {
            TypeInto(h, dlg, DLG::IDC_WIDTH, pszW);
            TypeInto(h, dlg, DLG::IDC_HEIGHT, pszH);
            ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        }
        ASSERT_EQ((std::vector<std::wstring>{L"a", CustomRow(6, 4), CustomRow(4, 6)}), RowTexts(dlg.GetCopyList()));
        ChooseRow(h, dlg.GetCopyList(), 2);
        ClickItem(h, dlg, DLG::ITEM_REMOVE);
        // The chosen row reads 4 x 6, but the search meets the 6 x 4 copy first and takes it as
        // equal. The 4 x 6 copy is what remains.
        EXPECT_EQ(std::vector<std::string>{"4 x 6 @-1"}, Copies(*dlg.GetPhotos()[0]));
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_stage.Run(dlg, std::move(script));
}

TEST_F(BatchPrintDlgTest, PhotosFromTheAlbumAreCheckedByKindAndFromTheChooserAlsoForDoubles)
{
    const std::string szA = m_stage.Photo("a.jpg", 600, 400), szB = m_stage.Photo("b.jpg", 400, 600, 2);
    const std::string szText = m_stage.m_dir.File("notes.jpg");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // dialog reads it. The .jpg ending gets the file past the check by kind, which leaves the
    // thumbnail to refuse it.
    std::ofstream(szText) << "no picture in here";
    CBatchPrintDlg dlg;
    EXPECT_FALSE(dlg.AddPhoto(S2W(m_stage.m_dir.File("raw.nef")).c_str())) << "camera raw";
    EXPECT_FALSE(dlg.AddPhoto(S2W(m_stage.m_dir.File("a.txt")).c_str())) << "unknown kind";
    EXPECT_FALSE(dlg.AddPhoto(S2W(szText).c_str())) << "no thumbnail";
    ASSERT_TRUE(dlg.AddPhoto(S2W(szA).c_str()));
    ASSERT_TRUE(dlg.AddPhoto(S2W(szA).c_str())) << "the album's photos are not checked for doubles";
    ASSERT_EQ(2u, dlg.GetPhotos().size());
    EXPECT_STREQ(L"a", dlg.GetPhotos()[0]->szName);
    const std::wstring szUpper = S2W(m_stage.m_dir.File("B.JPG"));
    // B.JPG must be a real, readable picture, so that its refusal can only come from the
    // comparison with b.jpg. This needs a file system that tells the two names apart; elsewhere
    // copy_file throws.
    std::filesystem::copy_file(szB, m_stage.m_dir.File("B.JPG"));
    // Each inner list answers one opening of the chooser: the first click gets three files, the
    // second gets two.
    m_stage.m_rgChosen = {{S2W(szA), S2W(szB), S2W(szText)}, {S2W(szB), szUpper}};
    CModalScript script;
    script.Do("add photos", [&](CSpriteHarness& h, CPopupSprite&) {
        ClickItem(h, dlg, DLG::ITEM_ADD_PHOTO);
        ASSERT_EQ(3u, dlg.GetPhotos().size()) << "a.jpg is there already; the text file has no thumbnail";
        EXPECT_STREQ(L"b.jpg", dlg.GetPhotos()[2]->szName) << "the chooser's photos keep their extension";
        ClickItem(h, dlg, DLG::ITEM_ADD_PHOTO);
        EXPECT_EQ(3u, dlg.GetPhotos().size()) << "b.jpg and B.JPG are one photo to the dialog";
        EXPECT_EQ((std::vector<std::wstring>{L"a", L"a", L"b.jpg"}), RowTexts(dlg.GetCopyList()));
        // Files that are turned down are skipped without a message, whatever the reason.
        EXPECT_TRUE(TestBoxes::ShownBoxes().empty());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_stage.Run(dlg, std::move(script));
}

// ==================================================================== arrangement and pages

// The shipped layout with a strip 300 pixels wide: two A4 pages side by side.
TEST_F(BatchPrintDlgTest, NextPageStopsWhenTheLastRowIsFull)
{
    std::ifstream in(TestEnv::SourceDir() + "/Resources/rc/IDD_DLG_BATCH_PRINT.xrc");
    std::string szXml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Changes the first match only. The ASSERT makes a changed layout file show up as a failure
    // that names the text, instead of as a puzzling page count later; it needs a lambda that
    // returns void.
    const auto replace = [&](const std::string& szFrom, const std::string& szTo) {
        const size_t i = szXml.find(szFrom);
        ASSERT_NE(std::string::npos, i) << szFrom;
        szXml.replace(i, szFrom.size(), szTo);
    };
    // The copy gets its own name so that it does not stand in for the shipped layout; Run is given
    // the same name at the end.
    replace("name=\"IDD_DLG_BATCH_PRINT\"", "name=\"IDD_DLG_BATCH_PRINT_NARROW\"");
    replace("<size>760,200</size>", "<size>300,200</size>");
    m_stage.m_env.WriteLayout("IDD_DLG_BATCH_PRINT_NARROW", szXml);
    m_stage.WritePresets({});
    CBatchPrintDlg dlg;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(dlg.AddPhoto(S2W(m_stage.Photo("p" + std::to_string(i) + ".jpg", 300, 200, uint32_t(i))).c_str()));
    const auto pagesText = [&](int a, int b, int c) { return SafeFormat(Str("pagescount"), {a, b, c}, L""); };
    const auto shownText = [&] {
        // The buffer starts as all zeros, and the string is built again from c_str() to drop the
        // unused tail. Without that the comparison would fail on length.
        std::wstring sz(CDialogSprite::VALUE_CHARS, L'\0');
        dlg.GetDlgItem(DLG::IDC_PAGES_TEXT)->GetValueString(sz.data(), int(sz.size()), 0);
        return std::wstring(sz.c_str());
    };
    CModalScript script;
    script.Do("three pages", [&](CSpriteHarness& h, CPopupSprite&) {
        ASSERT_EQ(2, dlg.GetPagesPerRow());
        EXPECT_EQ(L"", shownText());
        EXPECT_FALSE(IsControlEnabled(dlg, CDialogSprite::ID_OK)) << "no pages";
        // The command gives every photo a full-page copy, so three photos need three pages, one
        // more than the strip shows.
        ClickItem(h, dlg, DLG::ITEM_FULL_PAGE);
        h.Click(*dlg.GetDlgItem(DLG::IDC_ARRANGE));
        h.Pump();
        ASSERT_EQ(3, dlg.GetPacker().GetPageCount());
        EXPECT_EQ(pagesText(1, 2, 3), shownText());
        EXPECT_TRUE(IsControlEnabled(dlg, CDialogSprite::ID_OK));
        EXPECT_FALSE(IsControlEnabled(dlg, DLG::IDC_PREV_PAGE));
        h.Click(*dlg.GetDlgItem(DLG::IDC_NEXT_PAGE));
        h.Pump();
        // The first visible page counts from 0 but the text counts from 1, so page 1 is shown as 2
        // to 3 of 3. With two pages a row, the last start is 3 - 2 = 1.
        EXPECT_EQ(1, dlg.GetFirstVisiblePage());
        EXPECT_EQ(pagesText(2, 3, 3), shownText());
        EXPECT_FALSE(IsControlEnabled(dlg, DLG::IDC_NEXT_PAGE));
        // Called directly because the button is disabled and a click would not reach it: the limit
        // has to hold in NextPage itself as well.
        dlg.NextPage();
        EXPECT_EQ(1, dlg.GetFirstVisiblePage());
        h.Click(*dlg.GetDlgItem(DLG::IDC_PREV_PAGE));
        h.Pump();
        EXPECT_EQ(0, dlg.GetFirstVisiblePage());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_stage.Run(dlg, std::move(script), L"IDD_DLG_BATCH_PRINT_NARROW");
}

TEST_F(BatchPrintDlgTest, AChangeAfterTheArrangementDiscardsItUntilTheNextArrange)
{
    m_stage.WritePresets(FOUR_BY_SIX);
    CBatchPrintDlg dlg;
    ASSERT_TRUE(dlg.AddPhoto(S2W(m_stage.Photo("a.jpg", 600, 400)).c_str()));
    CModalScript script;
    script.Do("arrange, then change", [&](CSpriteHarness& h, CPopupSprite&) {
        ChooseRow(h, dlg.GetSizeList(), 1);
        ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        h.Click(*dlg.GetDlgItem(DLG::IDC_ARRANGE));
        h.Pump();
        ASSERT_EQ(1, dlg.GetPacker().GetPageCount());
        ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        // The packer's m_rgPlaced holds pointers to the photos' copies, so it must be emptied
        // whenever copies are added or removed. OK is disabled along with it, since there are no
        // pages left to print.
        EXPECT_EQ(0, dlg.GetPacker().GetPageCount());
        EXPECT_TRUE(dlg.GetPacker().m_rgPlaced.empty()) << "nothing points at the copies any more";
        EXPECT_FALSE(IsControlEnabled(dlg, CDialogSprite::ID_OK));
        h.Click(*dlg.GetDlgItem(DLG::IDC_ARRANGE));
        h.Pump();
        EXPECT_EQ(1, dlg.GetPacker().GetPageCount()) << "two 4 x 6 copies share an A4 page";
        // Removing the photo row takes its copies out of the arrangement before they go.
        ChooseRow(h, dlg.GetCopyList(), 0);
        ClickItem(h, dlg, DLG::ITEM_REMOVE);
        EXPECT_EQ(0, dlg.GetPacker().GetPageCount());
        EXPECT_TRUE(dlg.GetPacker().m_rgPlaced.empty());
        EXPECT_FALSE(IsControlEnabled(dlg, DLG::IDC_ARRANGE)) << "no copies";
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_stage.Run(dlg, std::move(script));
}

TEST_F(BatchPrintDlgTest, TheCropMenuSetsTheModeTheButtonShows)
{
    m_stage.WritePresets({});
    CBatchPrintDlg dlg;
    CModalScript script;
    script.Do("crop menu", [&](CSpriteHarness& h, CPopupSprite&) {
        // GetDlgItem returns the base control type; the cast gives access to the button's text and
        // fails the test if the control is of another kind.
        auto* pCrop = dynamic_cast<CSButton*>(dlg.GetDlgItem(DLG::IDC_CROP));
        ASSERT_TRUE(pCrop);
        EXPECT_EQ(DLG::CROP_SMART, dlg.GetCropMode());
        EXPECT_STREQ(Str("dlgCropSmart"), pCrop->GetText());
        h.Click(*pCrop);
        h.Pump();
        CSMenu& menu = dlg.GetCropMenu();
        // The menu is still fading in after the click, so its items are read and clicked only once
        // it has settled. The second call does the same for closing.
        SettleMenu(h, menu);
        ASSERT_EQ(3u, menu.GetItemCount());
        for (int i = 0; i < DLG::CROP_MODES; ++i)
            EXPECT_STREQ(Str(CROP_KEYS[i]), menu.GetItem(size_t(i)).szLabel.c_str());
        const SPRITE_MENU_ITEM& item = menu.GetItem(size_t(menu.FindItem(nullptr, DLG::CMD_CROP_FIRST)));
        // Aims at the middle of the item, from its own top and height, so the click does not
        // depend on the menu's font or item sizes.
        h.Click(menu, wxPoint(menu.GetMenuWidth() / 2, item.nTop + item.nItemHeight / 2));
        SettleMenu(h, menu);
        EXPECT_EQ(DLG::CROP_CROP, dlg.GetCropMode());
        EXPECT_STREQ(Str("dlgCropCrop"), pCrop->GetText());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    m_stage.Run(dlg, std::move(script));
}

// ==================================================================== output

TEST_F(BatchPrintDlgTest, WhilePreparingEveryCommandButAddingPhotosWaitsAndCancelPrintsNothing)
{
    m_stage.WritePresets(FOUR_BY_SIX);
    CBatchPrintDlg dlg;
    ASSERT_TRUE(dlg.AddPhoto(S2W(m_stage.Photo("a.jpg", 600, 400)).c_str()));
    CModalScript script;
    script.Do("prepare", [&](CSpriteHarness& h, CPopupSprite&) {
        ChooseRow(h, dlg.GetSizeList(), 1);
        ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        h.Click(*dlg.GetDlgItem(DLG::IDC_ARRANGE));
        h.Pump();
        // With a copy row chosen and a page arranged, the row commands and OK would be available
        // in an idle dialog. Their disabled state below is then due to the running preparation.
        ChooseRow(h, dlg.GetCopyList(), 1);
        h.Click(*dlg.GetDlgItem(CDialogSprite::ID_OK));
        h.Pump();
        KeepTasks(dlg);
        // The stepped worker holds the job until the test runs it, so the dialog stays busy for
        // the rest of this step and the checks do not race a thread.
        ASSERT_TRUE(dlg.IsBusy());
        ASSERT_TRUE(m_stage.m_worker.IsBusy());
        EXPECT_TRUE(IsItemEnabled(dlg, DLG::ITEM_ADD_PHOTO));
        // The loop relies on the item IDs from ITEM_REMOVE to ITEM_FULL_PAGE being consecutive,
        // with ITEM_ADD_PHOTO outside them.
        for (uint32_t nItem = DLG::ITEM_REMOVE; nItem <= DLG::ITEM_FULL_PAGE; ++nItem)
            EXPECT_FALSE(IsItemEnabled(dlg, nItem)) << nItem;
        for (unsigned int nID : {DLG::IDC_WIDTH, DLG::IDC_HEIGHT, DLG::IDC_CROP, DLG::IDC_ARRANGE, DLG::IDC_PREV_PAGE,
                                 DLG::IDC_NEXT_PAGE, CDialogSprite::ID_OK})
            EXPECT_FALSE(IsControlEnabled(dlg, nID)) << nID;
        // A double click on a row while busy removes nothing.
        dlg.PostMessage(MSG_TREE_DOUBLE_CLICK, 1, 0, dlg.GetCopyList());
        h.Pump();
        EXPECT_EQ(1u, dlg.GetPhotos()[0]->rgCopies.size());
        // A photo added meanwhile has no copies: the pages being prepared stay.
        m_stage.m_rgChosen = {{S2W(m_stage.Photo("late.jpg", 300, 200, 5))}};
        ClickItem(h, dlg, DLG::ITEM_ADD_PHOTO);
        EXPECT_EQ(2u, dlg.GetPhotos().size());
        EXPECT_EQ(1, dlg.GetPacker().GetPageCount());
        EXPECT_TRUE(dlg.IsBusy());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_stage.Run(dlg, std::move(script)));
    EXPECT_GE(m_stage.m_worker.Aborts(), 1) << "the preparation is stopped";
    // The pages were arranged and OK was clicked, yet printing starts only after the preparation
    // has ended, so cancelling before that leaves the backend untouched.
    EXPECT_EQ(0, m_stage.Backend().m_nPrintCalls);
}

TEST_F(BatchPrintDlgTest, OkPreparesThenPrintsEveryPageAndCloses)
{
    m_stage.WritePresets(FOUR_BY_SIX);
    CBatchPrintDlg dlg;
    ASSERT_TRUE(dlg.AddPhoto(S2W(m_stage.Photo("a.jpg", 600, 400)).c_str()));
    ASSERT_TRUE(dlg.AddPhoto(S2W(m_stage.Photo("b.jpg", 400, 600, 2)).c_str()));
    CModalScript script;
    script.Do("print", [&](CSpriteHarness& h, CPopupSprite&) {
        ChooseRow(h, dlg.GetSizeList(), 1);
        ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        ClickItem(h, dlg, DLG::ITEM_FULL_PAGE);
        h.Click(*dlg.GetDlgItem(DLG::IDC_ARRANGE));
        h.Pump();
        // Each photo has two 4 x 6 copies and one full-page copy, six in all. The four small ones
        // fill two pages and the full ones take a page each.
        ASSERT_EQ(4, dlg.GetPacker().GetPageCount()) << "two full pages and two pages of two 4 x 6 copies";
        h.Click(*dlg.GetDlgItem(CDialogSprite::ID_OK));
        h.Pump();
        KeepTasks(dlg);
        ASSERT_EQ(4u, dlg.GetOutput().m_Algorithm.m_rgTasks.size()) << "one task a copy row";
        // RunToEnd finishes the job, and the pump then delivers its end to the dialog, which
        // prints and closes itself. That is why no closing click is queued in this script.
        ASSERT_TRUE(m_stage.m_worker.RunToEnd());
        h.Pump();
    });
    EXPECT_EQ(int(CDialogSprite::ID_OK), m_stage.Run(dlg, std::move(script)));
    CRecordingPrintBackend& backend = m_stage.Backend();
    EXPECT_EQ(1, backend.m_nPrintCalls);
    ASSERT_EQ(4u, backend.m_rgPages.size());
    int nBlits = 0;
    for (const auto& pPage : backend.m_rgPages)
        nBlits += int(pPage->m_rgBlits.size());
    // Every copy is drawn once, so six blits come from four prepared files: the two 4 x 6 copies
    // of a photo share one.
    EXPECT_EQ(6, nBlits);
    EXPECT_TRUE(TestBoxes::ShownBoxes().empty());
}

TEST_F(BatchPrintDlgTest, APhotoThatCannotBePreparedIsNamedAndNothingIsPrinted)
{
    m_stage.WritePresets(FOUR_BY_SIX);
    CBatchPrintDlg dlg;
    ASSERT_TRUE(dlg.AddPhoto(S2W(m_stage.Photo("first.jpg", 600, 400)).c_str()));
    const std::string szSecond = m_stage.Photo("second.jpg", 600, 400, 2);
    ASSERT_TRUE(dlg.AddPhoto(S2W(szSecond).c_str()));
    CModalScript script;
    script.Do("fail", [&](CSpriteHarness& h, CPopupSprite&) {
        // The first photo has two copy rows, so the failing task's index is not the photo's.
        ChooseRow(h, dlg.GetSizeList(), 1);
        ClickItem(h, dlg, DLG::ITEM_ADD_COPY_ALL);
        ClickItem(h, dlg, DLG::ITEM_FULL_PAGE);
        h.Click(*dlg.GetDlgItem(DLG::IDC_ARRANGE));
        h.Pump();
        // The file goes after the thumbnail was made and the pages were arranged, so the loss is
        // first noticed by the preparation.
        std::remove(szSecond.c_str());
        h.Click(*dlg.GetDlgItem(CDialogSprite::ID_OK));
        h.Pump();
        KeepTasks(dlg);
        m_stage.m_worker.RunToEnd();
        h.Pump();
    });
    // No Cancel click is queued: the failed preparation closes the dialog with this code by
    // itself.
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_stage.Run(dlg, std::move(script)));
    ASSERT_EQ(1u, TestBoxes::ShownBoxes().size());
    // The second photo's tasks are 2 and 3, while the photo is number 1 of two, so the task's
    // index has to be traced back to its photo. The name has no extension because AddPhoto drops
    // it.
    EXPECT_EQ(FormatWithText(Str("errwhenprintprepare"), L"second"), TestBoxes::ShownBoxes()[0].szText);
    EXPECT_EQ(MB_ICON_ERROR, TestBoxes::ShownBoxes()[0].nIcon);
    EXPECT_EQ(0, m_stage.Backend().m_nPrintCalls);
}

TEST_F(BatchPrintDlgTest, ACancelledPageSetupNeverShowsTheDialog)
{
    // Has to be set before Run, which asks for the page setup first. The script can stay empty
    // because no dialog opens to play it, and one setup call means the question is not repeated.
    m_stage.Backend().m_bConfirmSetup = false;
    CBatchPrintDlg dlg;
    EXPECT_EQ(0, m_stage.Run(dlg, CModalScript()));
    EXPECT_EQ(1, m_stage.Backend().m_nSetupCalls);
}
