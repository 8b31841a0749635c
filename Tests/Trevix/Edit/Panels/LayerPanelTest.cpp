// The layers panel on a headless editor page: the buttons' enable rules, every operation on a three-layer document
// (its layers, current layer, changed flag and undo step, and undo giving the document stream back byte for byte),
// the tool dropped by every button, the new-layer menu, the export's file name, and the commands outside start mode 0.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Src/Dialogs/General/NewLayerDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/WideText.h"
#include "Tests/Trevix/Edit/Page/RefusedPictureFiles.h"
#include "Tests/Trevix/Edit/Panels/LayerPanelFixture.h"

namespace
{
// Runs the layers panel through its buttons, its menu and the page's commands, then checks the
// document, the undo steps and the tool resets. The answer of a modal dialog or of the file
// chooser is set up before the action, because the dialog opens and ends while the action's
// messages are pumped. The helpers that send a command post it and pump, so its effects are there
// on return. The stack operations are rows of one table: each acts on a fresh three-layer
// document, and one parameterised test compares the outcome and undoes it.
class LayerPanel : public LayerPanelFixture
{
protected:
    // Goes to the page, whereas MenuChoice goes to the panel with the menu as sender; the
    // ChangeBase rows take both ways to the same command.
    void Command(uint32_t nCommand)
    {
        m_pPage->PostMessage(MSG_MENU_COMMAND, nCommand, 0, nullptr);
        m_h.Pump();
    }
    // A choice of the new-layer menu, as the menu reports it to the panel.
    void MenuChoice(uint32_t nCommand)
    {
        Layers().PostMessage(MSG_MENU_COMMAND, nCommand, 0, &Layers().GetNewLayerMenu());
        m_h.Pump();
    }
    // Makes the layer current as a recorded step, so an undo comes back to it.
    void SetCurrent(int nLayer)
    {
        // Without a change no step is recorded. Otherwise the step has to exist before the
        // operation, because an undo returns to the last recorded state and would bring back the
        // layer that was current there.
        if (nLayer != Doc().m_nCurLayer)
        {
            Doc().SetCurLayer(nLayer);
            ASSERT_TRUE(His().Backup(HIS_TYPE_PROPERTIES, -1, L"current", false, 0, nullptr, 0));
        }
        Refresh();
        DrawList();
    }
    // Answers the name prompt with the text (whatever was prefilled erased first), or cancels it.
    void AnswerName(const std::wstring& szText)
    {
        CModalScript script;
        // End puts the caret behind the prefilled text, and LAYER_NAME_LEN backspaces erase a name
        // of up to that length; spare ones find nothing left to erase. The answer has to be
        // registered before the action that opens the prompt.
        script.Key(WXK_END);
        for (int i = 0; i < LAYER_NAME_LEN; ++i)
            script.Key(WXK_BACK);
        m_h.ExpectModal(script.Type(szText).Click(CDialogSprite::ID_OK));
    }
    // A photo file of w x h in the test's folder.
    std::wstring Photo(const std::string& szName, uint32_t w, uint32_t h)
    {
        const std::wstring szPath = S2W(m_dir.File(szName));
        EXPECT_TRUE(TestImages::Ramp8(w, h)->SaveToFile(szPath.c_str(), true));
        return szPath;
    }

    // Files the readers refuse, made once in the test's folder.
    const REFUSED_PICTURE_FILES& Refused()
    {
        // An empty szText marks the files as not made yet, so they are made at the first use and
        // reused after that.
        if (m_refused.szText.empty())
            MakeRefusedPictureFiles(m_dir, &m_refused);
        return m_refused;
    }

    CTempDir m_dir;
    REFUSED_PICTURE_FILES m_refused;
};

// ==================================================================== enable rules

TEST_F(LayerPanel, ButtonsFollowTheStackAndTheCurrentLayer)
{
    // Delete and merge need a current layer other than the background. Up is also refused at the
    // top, and down also for layer 1, which would otherwise change places with the background.
    const struct
    {
        const char* pszWhat;
        int nLayers;
        int nCurrent;
        bool bDelete, bMerge, bUp, bDown;
    } rgCases[] = {
        {"one layer", 1, 0, false, false, false, false},
        {"current 1 of 3", 3, 1, true, true, true, false},
        {"top of 3", 3, 2, true, true, false, true},
        {"background current of 3", 3, 0, false, false, false, false},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        if (c.nLayers == 1)
            OneLayer();
        else
            ThreeLayers();
        SetCurrent(c.nCurrent);
        CPanelSprite& tools = Layers().GetTools();
        // A button that is missing counts as disabled, and so fails the cases that expect it
        // enabled.
        auto enabled = [&](uint32_t nID) { return tools.GetItem(nID) && tools.GetItem(nID)->bEnabled.load(); };
        EXPECT_EQ(c.bDelete, enabled(CSLayerPage::BUTTON_DELETE));
        EXPECT_EQ(c.bMerge, enabled(CSLayerPage::BUTTON_MERGE));
        EXPECT_EQ(c.bUp, enabled(CSLayerPage::BUTTON_UP));
        EXPECT_EQ(c.bDown, enabled(CSLayerPage::BUTTON_DOWN));
        for (uint32_t nID : {CSLayerPage::BUTTON_NEW, CSLayerPage::BUTTON_RENAME, CSLayerPage::BUTTON_EXPORT})
            EXPECT_TRUE(enabled(nID)) << nID;
        // The page is taken down before the next case builds another one in the same fixture.
        m_pPage->Free(true);
        m_pPage.reset();
    }
}

// ==================================================================== operations

class LayerOperation;

// One row of the operations table. Its functions take the running test as an argument, because the
// table is built before a test object exists.
struct OPERATION
{
    const char* pszName;
    int nCurrent;                           // the current layer before
    std::function<void(LayerOperation&)> fnDo;
    // An empty list leaves the names uncompared, as in the ChangeBase rows that end with OK.
    std::vector<std::wstring> rgNames;      // the layers after, bottom first
    int nCurrentAfter;
    bool bChanged;                          // the document's changed flag after
    int nStepType;                          // the step recorded; 0: none
    const char* pszStepKey;
    std::function<void(LayerOperation&)> fnCheck; // more to check afterwards; may be empty
};

// The using lines make protected members public here, since the table's functions stand outside
// the class and reach them through a LayerOperation reference.
class LayerOperation : public LayerPanel, public ::testing::WithParamInterface<OPERATION>
{
public:
    using LayerPanel::AnswerName;
    using LayerPanel::Command;
    using LayerPanel::Doc;
    using LayerPanel::MenuChoice;
    using LayerPanel::Photo;
    using LayerPanel::Refused;
    using LayerPanel::PressAt;
    using LayerPanel::PressButton;
    using LayerPanel::RowPoint;
    using LayerPanel::ChooseFileWith;
    using LayerPanel::m_h;
    using LayerPanel::m_host;
    using LayerPanel::CancelPrompt;
    using LayerPanel::List;
    using LayerPanel::ToolResets;
    size_t m_nResetsBefore = 0;
};

// Defined ahead of OPERATIONS, which copies it: objects at namespace scope in one source file are
// initialised in the order of their definitions.
const std::vector<std::wstring> UNCHANGED = {L"background", L"L1", L"L2"};

// The new-layer dialog: its preset name is kept in *psz, then it ends with the button.
std::function<void(LayerOperation&)> NewLayerDialog(unsigned int nButton)
{
    return [nButton](LayerOperation& t) {
        t.m_h.ExpectModal(CModalScript()
                              .Do("preset name",
                                  [](CSpriteHarness&, CPopupSprite& popup) {
                                      auto* pDlg = dynamic_cast<CNewLayerDlg*>(&popup);
                                      ASSERT_TRUE(pDlg);
                                      EXPECT_STREQ(L"Layer 3", pDlg->m_strName.m_pStr) << "the count before";
                                  })
                              .Click(nButton));
        t.MenuChoice(CSLayerPage::CMD_BLANK_LAYER);
    };
}

// Loading a layer from the file the chooser answers with (empty: cancelled).
std::function<void(LayerOperation&)> LoadFile(std::function<std::wstring(LayerOperation&)> fnPath)
{
    // The path is worked out when the operation runs, since the temporary folder belongs to the
    // test and does not exist while the table is built.
    return [fnPath](LayerOperation& t) {
        t.ChooseFileWith(fnPath(t));
        t.Command(CMD_LOAD_LAYER);
    };
}

// The change-background dialog over the document: its chooser answers with a 24 x 16 photo; it ends with the button.
std::function<void(LayerOperation&)> ChangeBase(unsigned int nButton, bool bFromMenu)
{
    return [nButton, bFromMenu](LayerOperation& t) {
        t.ChooseFileWith(t.Photo("base.png", 24, 16));
        // The cover resize runs on the worker; its end is delivered before the step ends.
        CTestAlgorithmWorker worker(/*nHelpers=*/0, &t.m_h);
        // The script uses the worker and the button ID by reference. That holds because the dialog
        // opens and ends within the menu choice or command below, while both are still alive.
        t.m_h.ExpectModal(CModalScript().Do("the button, the resize's end", [&](CSpriteHarness& h, CPopupSprite& popup) {
            CDialogControl* pButton = static_cast<CDialogSprite&>(popup).GetDlgItem(nButton);
            ASSERT_TRUE(pButton);
            h.Click(*pButton);
            // The first Pump handles what the click posted, the wait lets the worker finish what
            // it has, and the second Pump delivers the end that was reported meanwhile.
            h.Pump();
            worker.Worker().WaitWhileBusy();
            h.Pump();
        }));
        if (bFromMenu)
            t.MenuChoice(CMD_CHANGE_BASE);
        else
            t.Command(CMD_CHANGE_BASE);
    };
}

void LayerIsTransparentCanvas(LayerOperation& t)
{
    const COVLayer& layer = *t.Doc().GetLayer(3);
    ASSERT_EQ(64u, layer.m_Bmp.m_nWidth);
    ASSERT_EQ(48u, layer.m_Bmp.m_nHeight);
    // The channels are unsigned, so a sum of 0 means that each of them is 0: black with no alpha.
    for (uint32_t i = 0; i < layer.m_Bmp.m_nTotalPixel; ++i)
        ASSERT_EQ(0, layer.m_Bmp.m_pBits[i].a + layer.m_Bmp.m_pBits[i].r + layer.m_Bmp.m_pBits[i].g +
                         layer.m_Bmp.m_pBits[i].b);
}

// The 24 x 16 photo became the base, scaled to cover the 64 x 48 canvas.
void BaseCoversTheCanvas(LayerOperation& t)
{
    // The larger of 64 / 24 and 48 / 16 is the scale, 3, which gives 72 x 48: the height fits and
    // the width is 8 pixels more than the canvas.
    EXPECT_EQ(72u, t.Doc().GetLayer(0)->m_Bmp.m_nWidth);
    EXPECT_EQ(48u, t.Doc().GetLayer(0)->m_Bmp.m_nHeight);
}

// A moved layer stays current at its new index. Deleting layer 1 leaves index 1 current, which is
// then the layer that was above it. A merge keeps the lower layer's name. Refused and cancelled
// operations expect UNCHANGED, the same current layer and no step.
const OPERATION OPERATIONS[] = {
    {"DeleteTop", 2, [](LayerOperation& t) { t.PressButton(CSLayerPage::BUTTON_DELETE); },
     {L"background", L"L1"}, 1, true, HIS_TYPE_DOCUMENT, "delLayer", {}},
    {"DeleteMiddle", 1, [](LayerOperation& t) { t.PressButton(CSLayerPage::BUTTON_DELETE); },
     {L"background", L"L2"}, 1, true, HIS_TYPE_DOCUMENT, "delLayer", {}},
    {"DeleteBackgroundRefused", 0, [](LayerOperation& t) { t.PressButton(CSLayerPage::BUTTON_DELETE); }, UNCHANGED,
     0, false, 0, nullptr, {}},
    {"MergeDown", 2, [](LayerOperation& t) { t.PressButton(CSLayerPage::BUTTON_MERGE); }, {L"background", L"L1"}, 1,
     true, HIS_TYPE_DOCUMENT, "hismergedown", {}},
    {"MergeBackgroundRefused", 0, [](LayerOperation& t) { t.PressButton(CSLayerPage::BUTTON_MERGE); }, UNCHANGED, 0,
     false, 0, nullptr, {}},
    {"MoveUpInside", 1, [](LayerOperation& t) { t.PressButton(CSLayerPage::BUTTON_UP); },
     {L"background", L"L2", L"L1"}, 2, true, HIS_TYPE_DOCUMENT, "hisLayerChange", {}},
    {"MoveUpAtTheTop", 2, [](LayerOperation& t) { t.PressButton(CSLayerPage::BUTTON_UP); }, UNCHANGED, 2, false, 0,
     nullptr, {}},
    {"MoveDownInside", 2, [](LayerOperation& t) { t.PressButton(CSLayerPage::BUTTON_DOWN); },
     {L"background", L"L2", L"L1"}, 1, true, HIS_TYPE_DOCUMENT, "hisLayerChange", {}},
    {"MoveDownOntoTheBackgroundRefused", 1, [](LayerOperation& t) { t.PressButton(CSLayerPage::BUTTON_DOWN); },
     UNCHANGED, 1, false, 0, nullptr, {}},
    {"NewBlankLayer", 1, NewLayerDialog(CDialogSprite::ID_OK), {L"background", L"L1", L"L2", L"Layer 3"}, 3, true,
     HIS_TYPE_DOCUMENT, "newlayer", LayerIsTransparentCanvas},
    {"NewBlankLayerCancelled", 1, NewLayerDialog(CDialogSprite::ID_CANCEL), UNCHANGED, 1, false, 0, nullptr, {}},
    {"LoadLayer", 1, LoadFile([](LayerOperation& t) { return t.Photo("my photo.v2.png", 30, 20); }),
     {L"background", L"L1", L"L2", L"my photo.v2"}, 3, true, HIS_TYPE_DOCUMENT, "newlayer",
     [](LayerOperation& t) {
         const COVLayer& layer = *t.Doc().GetLayer(3);
         EXPECT_EQ(30u, layer.m_Bmp.m_nWidth);
         // (64 - 30) / 2 = 17 and (48 - 20) / 2 = 14.
         EXPECT_EQ(CPointI(17, 14), layer.m_ptOffset) << "centred";
     }},
    {"LoadLayerCancelled", 1, LoadFile([](LayerOperation&) { return std::wstring(L""); }), UNCHANGED, 1, false, 0,
     nullptr, {}},
    {"LoadDamagedFile", 1, LoadFile([](LayerOperation& t) { return S2W(t.Refused().szDamaged); }), UNCHANGED, 1,
     false, 0, nullptr, {}},
    {"LoadTextFileNamedLikeAPicture", 1, LoadFile([](LayerOperation& t) { return S2W(t.Refused().szText); }),
     UNCHANGED, 1, false, 0, nullptr, {}},
    {"LoadOverLimitFile", 1, LoadFile([](LayerOperation& t) { return S2W(t.Refused().szOverLimit); }), UNCHANGED, 1,
     false, 0, nullptr, {}},
    {"LoadFolder", 1, LoadFile([](LayerOperation& t) { return S2W(t.Refused().szFolder); }), UNCHANGED, 1, false, 0,
     nullptr, {}},
    {"DuplicateOffsetLayer", 1,
     [](LayerOperation& t) {
         // These values are written without a step. The undo still has to end in the stream taken
         // before them, because it restores the step that SetCurrent recorded.
         COVLayer& layer = *t.Doc().GetLayer(1);
         layer.m_ptOffset = CPointI(-5, 30);
         layer.m_nOpacity = 90;
         layer.m_nBlendMode = 7;
         t.m_nResetsBefore = t.ToolResets();
         t.AnswerName(L"copy");
         t.MenuChoice(CMD_DUPLICATE_LAYER);
     },
     {L"background", L"L1", L"L2", L"copy"}, 3, true, HIS_TYPE_DOCUMENT, "newlayer",
     [](LayerOperation& t) {
         const COVLayer& copy = *t.Doc().GetLayer(3);
         // This is (22, 19): the copy is centred like a new layer and takes over neither the
         // offset (-5, 30) nor the opacity and blend mode set above.
         EXPECT_EQ(CPointI((64 - 20) / 2, (48 - 10) / 2), copy.m_ptOffset);
         EXPECT_EQ(255, copy.m_nOpacity);
         EXPECT_EQ(0, copy.m_nBlendMode);
         EXPECT_EQ(1, copy.m_bVisible);
         EXPECT_EQ(t.m_nResetsBefore, t.ToolResets()) << "the tool is kept";
     }},
    {"DuplicateCancelled", 1,
     [](LayerOperation& t) {
         t.CancelPrompt();
         t.Command(CMD_DUPLICATE_LAYER);
     },
     UNCHANGED, 1, false, 0, nullptr, {}},
    {"Rename", 1,
     [](LayerOperation& t) {
         // 30 characters are typed and the first 28 stay as the name.
         t.AnswerName(L"abcdefghijklmnopqrstuvwxyz0123");
         t.PressButton(CSLayerPage::BUTTON_RENAME);
     },
     {L"background", L"abcdefghijklmnopqrstuvwxyz01", L"L2"}, 1, false, HIS_TYPE_PROPERTIES, "hischangeLayerName",
     [](LayerOperation& t) {
         // Row 1 shows layer 1. The test calls no Refresh between the rename and this check, so
         // the rows have to follow as part of the operation.
         EXPECT_STREQ(L"abcdefghijklmnopqrstuvwxyz01", t.List().GetItemNode(1)->m_strName.m_pStr)
             << "the rows follow at once";
     }},
    {"RenameCancelled", 1,
     [](LayerOperation& t) {
         t.CancelPrompt();
         t.PressButton(CSLayerPage::BUTTON_RENAME);
     },
     UNCHANGED, 1, false, 0, nullptr, {}},
    {"SelectAnotherRow", 2, [](LayerOperation& t) { t.PressAt(t.RowPoint(1, 100, 44)); }, UNCHANGED, 1, true,
     HIS_TYPE_PROPERTIES, "hisLayerChange", {}},
    {"SelectTheCurrentRow", 2, [](LayerOperation& t) { t.PressAt(t.RowPoint(0, 100, 44)); }, UNCHANGED, 2, false, 0,
     nullptr, {}},
    {"ChangeBaseCommand", 1, ChangeBase(CDialogSprite::ID_OK, /*bFromMenu=*/false), {}, 1, true, HIS_TYPE_DOCUMENT,
     "hischangebase", BaseCoversTheCanvas},
    {"ChangeBaseFromTheMenu", 1, ChangeBase(CDialogSprite::ID_OK, /*bFromMenu=*/true), {}, 1, true,
     HIS_TYPE_DOCUMENT, "hischangebase", BaseCoversTheCanvas},
    {"ChangeBaseCancelled", 1, ChangeBase(CDialogSprite::ID_CANCEL, /*bFromMenu=*/false), UNCHANGED, 1, false, 0,
     nullptr, {}},
};

TEST_P(LayerOperation, ChangesTheStackRecordsOneStepAndUndoes)
{
    const OPERATION& op = GetParam();
    ThreeLayers();
    // Comes before the stream and the step count are taken, so the step that makes the layer
    // current belongs to the starting state.
    SetCurrent(op.nCurrent);
    Doc().TakeContentChangedFlag();
    const std::vector<uint8_t> before = Stream();
    // Serves the operations that record nothing: there the snapshots before and after are
    // compared, and no undo follows.
    const DOC_SNAPSHOT snapshot(Doc());
    const size_t nSteps = Steps();

    op.fnDo(*this);
    ExpectNoScriptLeft();

    if (!op.rgNames.empty())
    {
        EXPECT_EQ(op.rgNames, LayerNames());
    }
    EXPECT_EQ(op.nCurrentAfter, Doc().m_nCurLayer);
    EXPECT_EQ(op.bChanged, Doc().m_bChanged != 0);
    if (op.fnCheck)
        op.fnCheck(*this);
    if (op.nStepType == 0)
    {
        EXPECT_EQ(nSteps, Steps()) << "nothing recorded";
        EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(Doc()), snapshot)) << "nothing changed";
        return;
    }
    ASSERT_EQ(nSteps + 1, Steps());
    EXPECT_EQ(op.nStepType, LastStep().nType);
    EXPECT_STREQ(Str(op.pszStepKey), LastStep().szName);
    ASSERT_TRUE(His().Restore(His().m_nCurStep - 1, true));
    EXPECT_EQ(before, Stream()) << "undo gives the document stream back byte for byte";
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Operations, LayerOperation, ::testing::ValuesIn(OPERATIONS),
                         [](const ::testing::TestParamInfo<OPERATION>& info) { return std::string(info.param.pszName); });

// ==================================================================== buttons, menu, export, start modes

TEST_F(LayerPanel, EveryButtonDropsTheToolRefusedOrNot)
{
    // With one layer, delete, merge, up and down are disabled. PressButton posts the panel's
    // message directly, so the click reaches the panel all the same and the refusal is tested
    // there.
    OneLayer();
    ChooseFileWith(L"");
    for (uint32_t nID : {CSLayerPage::BUTTON_DELETE, CSLayerPage::BUTTON_MERGE, CSLayerPage::BUTTON_RENAME,
                         CSLayerPage::BUTTON_EXPORT, CSLayerPage::BUTTON_UP, CSLayerPage::BUTTON_DOWN,
                         CSLayerPage::BUTTON_NEW})
    {
        SCOPED_TRACE(nID);
        // The rename prompt opens for the background too and needs an answer; export gets its
        // cancel from the empty chooser path set above.
        if (nID == CSLayerPage::BUTTON_RENAME)
            CancelPrompt();
        const size_t nBefore = ToolResets();
        PressButton(nID);
        EXPECT_GT(ToolResets(), nBefore);
        ExpectNoScriptLeft();
    }
    EXPECT_EQ(1, Doc().GetLayerCount());
    EXPECT_EQ(1u, Steps()) << "the refused buttons recorded nothing";
}

TEST_F(LayerPanel, NewLayerMenuOffersFiveItemsAndPasteOnlyForAPicture)
{
    OneLayer();
    const struct
    {
        wxDataFormatId nOffered;
        bool bPaste;
    } rgCases[] = {{wxDF_INVALID, false}, {wxDF_TEXT, false}, {wxDF_BITMAP, true}, {wxDF_FILENAME, true}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nOffered);
        // The menu's items are read right after the press, so the clipboard's offer has to stand
        // before it.
        m_nClipboardOffers = c.nOffered;
        PressButton(CSLayerPage::BUTTON_NEW);
        CSMenu& menu = Layers().GetNewLayerMenu();
        const std::vector<uint32_t> rgExpected = {CSLayerPage::CMD_BLANK_LAYER, CMD_LOAD_LAYER, CMD_CHANGE_BASE,
                                                  CMD_DUPLICATE_LAYER, CMD_PASTE};
        ASSERT_EQ(rgExpected.size(), menu.GetItemCount());
        for (size_t i = 0; i < rgExpected.size(); ++i)
        {
            EXPECT_EQ(rgExpected[i], menu.GetItem(i).nCommandID);
            EXPECT_EQ(rgExpected[i] != CMD_PASTE || c.bPaste, menu.GetItem(i).bEnable) << i;
        }
        SettleMenu(menu);
        m_h.Key(WXK_ESCAPE);
        SettleMenu(menu);
    }
}

TEST_F(LayerPanel, ExportProposesTheNameWithoutSeparatorsAndWritesThePng)
{
    ThreeLayers();
    SetCurrent(1);
    // The slash, colon, control character and backslash are dropped and not replaced, which leaves
    // abcd.
    std::wcscpy(Doc().GetLayer(1)->m_szName, L"a/b:c\x01\\d");
    const std::wstring szOut = S2W(m_dir.File("layer.png"));
    ChooseFileWith(szOut);
    // Taken after the name was written, so the comparison at the end sees what the export did and
    // not the renaming.
    const std::vector<uint8_t> before = Stream();
    const size_t nSteps = Steps();
    PressButton(CSLayerPage::BUTTON_EXPORT);
    ASSERT_EQ(1u, m_rgChooserRequests.size());
    EXPECT_EQ(L"abcd.png", m_rgChooserRequests[0].szName) << "with the first kind's extension";
    EXPECT_TRUE(m_rgChooserRequests[0].bSave);
    CHalvicImage8 written;
    ASSERT_TRUE(written.LoadFile(szOut.c_str()));
    EXPECT_EQ(20u, written.m_nWidth) << "the layer at its own size";
    EXPECT_EQ(10u, written.m_nHeight);
    EXPECT_EQ(before, Stream()) << "the document is not changed";
    EXPECT_EQ(nSteps, Steps());

    // A name made of dropped characters alone gives an empty string, and 0x7F is dropped like the
    // characters below the space. Dots and spaces inside a name stay.
    EXPECT_EQ(L"", CSLayerPage::ExportFileName(L"/\\:\x7F\x1F"));
    EXPECT_EQ(L"photo 1.x", CSLayerPage::ExportFileName(L"photo 1.x"));
}

TEST_F(LayerPanel, OutsideTheAlbumsStartTheLayerCommandsDoNothing)
{
    // The mode has to be set before Page, which builds the page according to it.
    m_host.m_nStartMode = 10;
    Page(CANVAS_W, CANVAS_H);
    ASSERT_EQ(0, Layers().m_nMemID) << "no layers panel";
    // The chooser would answer with a readable photo, so a load that got through would show as a
    // request and a new layer.
    ChooseFileWith(Photo("some.png", 8, 8));
    const DOC_SNAPSHOT before(Doc());
    for (uint32_t nCommand : {CMD_LOAD_LAYER, CMD_DUPLICATE_LAYER, CMD_CHANGE_BASE})
        Command(nCommand);
    EXPECT_TRUE(m_rgChooserRequests.empty());
    EXPECT_EQ(0u, m_h.GetWaitingScripts());
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(Doc()), before));
}
} // namespace

namespace
{
TEST_F(LayerPanel, ARebuildsOwnSelectionNeverTurnsTheCurrentLayerBack)
{
    ThreeLayers();
    // The rows select the top layer's row; before that report arrives, the current layer changes.
    Layers().UpdateList();
    // The report of row 0, which is layer 2, still waits in the queue here. Taken for a choice of
    // the user, it would make layer 2 current again and record a step.
    Doc().SetCurLayer(0);
    const size_t nSteps = Steps();
    m_h.Pump();
    EXPECT_EQ(0, Doc().m_nCurLayer);
    EXPECT_EQ(nSteps, Steps());
    // The user's own choice afterwards still counts.
    Refresh();
    DrawList();
    PressAt(RowPoint(1, 100, 44));
    EXPECT_EQ(1, Doc().m_nCurLayer);
    EXPECT_EQ(nSteps + 1, Steps());
}
} // namespace
