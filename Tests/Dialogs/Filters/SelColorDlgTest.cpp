// The colour range selection dialog on the headless window with the shipped layout and a document of its own: it
// opens with nothing pending and no preview, its controls in place; presets set the range bar and the criteria and
// several within 20 frames give one preview, a change of the preview mode previews at once, a menu command that is
// no preset does nothing; OK with new, add and subtract against a known selection gives the copy, the soft union and
// the soft subtraction, saves "Lastarea" first and logs the selection; the scope "within the selection" limits the
// result; OK with no criterion or without a layer tells the user and stays open; Cancel leaves the document as it
// was; the edges box clears the other criteria.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/ImageCrc.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Dialogs/Filters/FilterControls.h"
#include "Src/Dialogs/Filters/SelColorDlg.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/RenderWindow/Resource/ProgramLogCapture.h"

namespace
{
using Dlg = CSelColorDlg;
// The log check in the OK test spells the layer size out as "48x32", so these two and that text
// must change together. The width also divides evenly into the half (24) and the three quarters
// (36) used below.
constexpr int W = 48;
constexpr int H = 32;

// The main window as the dialog sees it: the document, and the names the selection was saved under (with the
// selection's CRC at that moment).
class CSelColorHost : public IAlgorithmDialogHost
{
public:
    // The dialogs reach their host through one static pointer. It is set here and cleared in the
    // destructor, so no dialog made later can call a host that is gone.
    CSelColorHost() { CAlgorithmDialog::SetHost(this); }
    ~CSelColorHost() override { CAlgorithmDialog::SetHost(nullptr); }
    // The registered pointer is the address of this object. A copy would clear the registration in
    // its destructor while the original was still in use.
    CSelColorHost(const CSelColorHost&) = delete;
    CSelColorHost& operator=(const CSelColorHost&) = delete;

    COVDoc* GetCurEditingDoc() override { return m_pDoc; }
    // The dialogs here run with no history at all, so OK has to work when the host has none to
    // offer.
    COVHistory* GetCurHistory() override { return nullptr; }
    wxRect GetWorkArea() override { return wxRect(0, 0, 1000, 700); }
    void SaveSelectionAsMask(const wchar_t* pszName) override
    {
        m_rgSaved.push_back(pszName);
        // The CRC is taken inside the call, which lets a test tell whether the dialog saved before
        // or after it changed the selection. It is 0 with no document or no selection.
        m_nSavedCrc = m_pDoc && m_pDoc->GetCurSelection() ? ChannelCrc32(*m_pDoc->GetCurSelection()) : 0;
    }

    // Not owned. A test may point it at another document before it creates a dialog.
    COVDoc* m_pDoc = nullptr;
    std::vector<std::wstring> m_rgSaved;
    uint32_t m_nSavedCrc = 0;
};

// The order of the members matters: the environment is built first and destroyed last, and the
// host goes before m_doc, so its registration is gone before that document is.
class SelColorDlg : public testing::Test
{
protected:
    SelColorDlg() : m_env(1000, 700)
    {
        // A canvas of red on the left half, green on the right, with a grey band in the middle rows; the layer
        // covers the whole canvas.
        m_doc.m_sizeCavas = CSizeI(W, H);
        CHalvicImage16 img;
        EXPECT_TRUE(img.Create(W, H));
        // The band is tested first, so rows 12 to 19 are grey across both halves. That makes 8 x
        // 48 = 384 grey pixels, and 24 x 24 = 576 each of red and green.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                *img.GetBuffer(x, y) = y >= 12 && y < 20 ? CPixel16(30000, 30000, 30000)
                                       : x < W / 2      ? CPixel16(60000, 3000, 3000)
                                                        : CPixel16(3000, 50000, 3000);
        m_doc.AddImageLayer(&img, L"Background", -1);
        m_host.m_pDoc = &m_doc;
    }

    // A selection of the left three quarters at 200, the rest 0.
    void SelectKnown()
    {
        // The value 200 is neither empty nor full, so a combination that treated the selection as
        // on or off would give other bytes. A failed ASSERT returns from this helper only; the
        // calling test goes on.
        ASSERT_TRUE(m_doc.m_chSelection.Create(W, H));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                m_doc.m_chSelection.Set(x, y, x < W * 3 / 4 ? 200 : 0);
    }
    // The builder's channel for the document with these criteria.
    void Expected(CChannel8* pChannel, const COLOR_RANGE_CRITERIA& c)
    {
        // The shared pointer holds the layer while its bitmap is read. The expected channel comes
        // from a direct call of the builder, so the tests check what the dialog passes to it and
        // does with the result, not the colour arithmetic itself.
        const std::shared_ptr<COVLayer> pLayer = m_doc.GetCurLayer();
        ASSERT_TRUE(::BuildChannel(pChannel, pLayer->m_Bmp, pLayer->m_ptOffset, m_doc.m_sizeCavas, c));
    }
    // The command is posted, not handled on the spot, so its effect has to be read in a later step
    // of the script.
    static void Command(Dlg& dlg, uint32_t nCommand) { dlg.PostMessage(MSG_MENU_COMMAND, nCommand, 0, nullptr); }
    static bool Checked(Dlg& dlg, unsigned int nID) { return FindCheckBox(dlg, nID)->IsCheck(); }
    static bool Same(const CChannel8& a, const CChannel8& b)
    {
        // A channel without bits equals nothing, not even another empty one, so "no selection" has
        // to be tested through GetCurSelection. The sizes are compared before the bytes because
        // the length is taken from the first channel alone.
        return a.m_pBits && b.m_pBits && a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
               std::memcmp(a.m_pBits, b.m_pBits, a.m_nbyteSize) == 0;
    }

    CDialogTestEnv m_env;
    COVDoc m_doc;
    CSelColorHost m_host;
};
} // namespace

TEST_F(SelColorDlg, OpensWithNothingPendingAndItsControlsInPlace)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    // RunModal returns once the dialog has ended, so the steps may capture locals by reference. 45
    // frames are more than twice the preview delay, long enough for an unwanted preview to show
    // itself.
    const int nEnd = m_env.m_h.RunModal(dlg, CModalScript().Frames(45).Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(0, dlg.GetPreviewCount()) << "nothing previews before the first change";
        EXPECT_FALSE(dlg.IsPreviewPending());
        EXPECT_EQ(nullptr, dlg.GetView().GetBitmap8());
        EXPECT_TRUE(Checked(dlg, Dlg::IDC_WHOLE_LAYER));
        EXPECT_FALSE(Checked(dlg, Dlg::IDC_IN_SELECTION));
        EXPECT_TRUE(Checked(dlg, Dlg::IDC_NEW));
        EXPECT_TRUE(Checked(dlg, Dlg::IDC_TRANSPARENCY));
        EXPECT_FALSE(Checked(dlg, Dlg::IDC_GREY_MASK));
        EXPECT_FALSE(Checked(dlg, Dlg::IDC_COLOR_RANGE));
        // The bar follows the colour range box, which starts unchecked; a preset turns both on.
        EXPECT_FALSE(dlg.GetRangeBar().IsEnable());
        // The bar has no fixed place of its own: it hangs 10 below the box and is inset by 10 on
        // each side. A box at x 15 and 300 wide would give a bar at x 25, 280 wide.
        const wxRect& rcBox = dlg.GetDlgItem(Dlg::IDC_COLOR_RANGE)->m_rectInParent;
        EXPECT_EQ(wxRect(rcBox.x + 10, rcBox.y + rcBox.height + 10, rcBox.width - 20, 32),
                  dlg.GetRangeBar().m_rectInParent);
        // The placeholder's layout rectangle gives the left edge and the lower limit. The view
        // runs from y 40 to rcPlace.y - 40, since 40 + (rcPlace.y - 80) is that, and its right
        // edge lies 15 inside the dialog's.
        const wxRect& rcPlace = dlg.GetCtrlInfo(Dlg::IDC_VIEW_PLACE)->rect;
        EXPECT_EQ(wxRect(rcPlace.x, 40, dlg.m_rectInParent.width - 15 - rcPlace.x, rcPlace.y - 80),
                  dlg.GetView().m_rectInParent);
        EXPECT_FALSE(dlg.GetDlgItem(Dlg::IDC_VIEW_PLACE)->m_bVisible);
    }).Click(CDialogSprite::ID_CANCEL));
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), nEnd);
    EXPECT_EQ(nullptr, m_doc.GetCurSelection()) << "Cancel leaves the document as it was";
    EXPECT_EQ(0, m_doc.m_bChanged.load());
}

TEST_F(SelColorDlg, PresetsSetTheBarAndCriteriaAndQuickChangesGiveOnePreview)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    // Kept outside the steps because one step stores the count and later ones compare with it.
    int nPreviews = 0;
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("skin, then yellow at once",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // Both commands are posted in the same step, so the second arrives while
                         // the preview asked for by the first is still waiting.
                         Command(dlg, Dlg::PRESET_SKIN);
                         Command(dlg, 2);
                     })
                 .Do("both applied, none previewed yet",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         EXPECT_TRUE(dlg.IsPreviewPending());
                         const int32_t* pMarks = dlg.GetRangeBar().GetLocate();
                         // GetLocate gives a bare pointer to the marks; copying the four into a
                         // vector compares them together and prints them on a failure.
                         EXPECT_EQ((std::vector<int32_t>{8000, 15904, 24096, 26000}),
                                   std::vector<int32_t>(pMarks, pMarks + 4));
                         EXPECT_EQ(8912, dlg.GetRangeBar().GetOffset());
                         EXPECT_TRUE(Checked(dlg, Dlg::IDC_COLOR_RANGE));
                         // Skin was applied first and ticks midtones, so a clear box shows that
                         // the later preset replaces the criteria instead of adding to them.
                         EXPECT_FALSE(Checked(dlg, Dlg::IDC_MIDTONES)) << "only skin adds midtones";
                         EXPECT_TRUE(dlg.GetRangeBar().IsEnable());
                     })
                 .Frames(Dlg::PREVIEW_FRAMES + 1)
                 .Do("one preview of yellow",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // Two presets were applied, so a preview for each would make this 2.
                         nPreviews = dlg.GetPreviewCount();
                         EXPECT_EQ(1, nPreviews);
                         EXPECT_FALSE(dlg.IsPreviewPending());
                         ASSERT_NE(nullptr, dlg.GetView().GetBitmap8());
                         // The preview is as wide as the canvas here, so a canvas coordinate can
                         // be used directly to read a preview pixel further down.
                         EXPECT_EQ(unsigned(W), dlg.GetPreviewImage().m_nWidth);
                         Command(dlg, 99); // no preset
                     })
                 .Frames(Dlg::PREVIEW_FRAMES + 1)
                 .Do("nothing for a command that is no preset; the grey mask previews at once",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // The wait since command 99 was as long as the one that produced the
                         // first preview, so an unchanged count means none was scheduled. The
                         // offset is still yellow's.
                         EXPECT_EQ(nPreviews, dlg.GetPreviewCount());
                         EXPECT_EQ(8912, dlg.GetRangeBar().GetOffset());
                         dlg.PostMessage(MSG_CHECK_CHANGED, Dlg::IDC_GREY_MASK, 1,
                                         FindCheckBox(dlg, Dlg::IDC_GREY_MASK));
                     })
                 .Do("grey mask shown",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // No frames were waited for since the box's message, which is what
                         // separates this preview from the delayed ones after a preset.
                         EXPECT_EQ(nPreviews + 1, dlg.GetPreviewCount());
                         EXPECT_TRUE(Checked(dlg, Dlg::IDC_GREY_MASK));
                         EXPECT_FALSE(Checked(dlg, Dlg::IDC_TRANSPARENCY));
                         CChannel8 ch;
                         Expected(&ch, Dlg::PresetCriteria(2));
                         // In grey mask mode the preview shows the channel value itself. The pixel
                         // (47, 0) lies in the green half, above the grey band.
                         const CPixel8 px = dlg.GetPreviewImage().GetPixel(W - 1, 0);
                         EXPECT_EQ(ch.Get(W - 1, 0), px.r);
                         Command(dlg, Dlg::PRESET_SKIN);
                     })
                 .Do("skin adds midtones", [&](CSpriteHarness&, CPopupSprite&) {
                     EXPECT_TRUE(Checked(dlg, Dlg::IDC_COLOR_RANGE));
                     EXPECT_TRUE(Checked(dlg, Dlg::IDC_MIDTONES));
                     EXPECT_FALSE(Checked(dlg, Dlg::IDC_EDGES));
                 })
                 .Click(CDialogSprite::ID_CANCEL));
    EXPECT_EQ(nullptr, m_doc.GetCurSelection());
    // The criteria are also checked without a dialog, so a fault in the table can be told from one
    // in the check boxes.
    EXPECT_TRUE(Dlg::PresetCriteria(Dlg::PRESET_SKIN).bMidtones);
    EXPECT_FALSE(Dlg::PresetCriteria(2).bMidtones);
    EXPECT_FALSE(Dlg::PresetCriteria(99).HasCriterion()) << "no preset, no criterion";
}

TEST_F(SelColorDlg, OKCombinesWithTheSelectionAfterSavingItAsLastArea)
{
    // Built once for all three rounds: the builder reads the layer and the criteria, not the
    // selection, and only the selection changes between rounds.
    CChannel8 red;
    Expected(&red, Dlg::PresetCriteria(1));
    // The order has to match the branches on nMode below: 0 new, 1 add, 2 subtract.
    const unsigned int rgBoxes[] = {Dlg::IDC_NEW, Dlg::IDC_ADD, Dlg::IDC_SUBTRACT};
    for (int nMode = 0; nMode < 3; ++nMode)
    {
        SCOPED_TRACE(nMode);
        // The OK of the round before replaced the selection, so each round starts by setting it
        // again.
        SelectKnown();
        CChannel8 known, expected;
        // Both are copies because the dialog writes into the document's own channel. One keeps the
        // old state for the CRC check, the other becomes the expected result.
        ASSERT_TRUE(known.DuplicateFrom(&m_doc.m_chSelection));
        ASSERT_TRUE(expected.DuplicateFrom(&known));
        if (nMode == 0)
            ASSERT_TRUE(expected.DuplicateFrom(&red));
        else if (nMode == 1)
            expected += &red;
        else
            expected -= &red;
        // The host and the document outlive a round. Without these two resets, the name and the
        // changed flag of the round before would still be there.
        m_host.m_rgSaved.clear();
        m_doc.m_bChanged = 0;
        // Opened before the dialog is created and read after it has ended, so the lines written at
        // its end are caught too.
        CProgramLogCapture log;
        Dlg dlg;
        ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
        const int nEnd = m_env.m_h.RunModal(dlg, CModalScript()
                                                      .Do("red, the combination",
                                                          [&](CSpriteHarness&, CPopupSprite&) {
                                                              // Messages are handled before the click on OK, and
                                                              // no frames are waited for, so the script does not
                                                              // depend on a finished preview.
                                                              Command(dlg, 1);
                                                              dlg.PostMessage(MSG_CHECK_CHANGED, rgBoxes[nMode], 1,
                                                                              nullptr);
                                                          })
                                                      .Click(CDialogSprite::ID_OK));
        EXPECT_EQ(int(CDialogSprite::ID_OK), nEnd);
        ASSERT_NE(nullptr, m_doc.GetCurSelection());
        EXPECT_TRUE(Same(expected, m_doc.m_chSelection));
        EXPECT_EQ((std::vector<std::wstring>{Str("Lastarea")}), m_host.m_rgSaved);
        // The host took this CRC during the save. A match with the copy made beforehand means the
        // old selection was still in place then.
        EXPECT_EQ(ChannelCrc32(known), m_host.m_nSavedCrc) << "saved before the change";
        EXPECT_NE(0, m_doc.m_bChanged.load());
        char szLine[64];
        // The text needs 15 + 5 + 1 + 8 = 29 characters, well within the buffer.
        std::snprintf(szLine, sizeof(szLine), "Selection set: %dx%d %08x", W, H, ChannelCrc32(expected));
        const std::vector<std::string> rgLines = log.Lines();
        EXPECT_NE(rgLines.end(), std::find(rgLines.begin(), rgLines.end(), std::string(szLine)));
        EXPECT_NE(rgLines.end(), std::find_if(rgLines.begin(), rgLines.end(), [](const std::string& s) {
                      // rfind with position 0 tests for a prefix, so whatever follows the layer
                      // size in the line is left open.
                      return s.rfind("Dialog ended: IDD_DLG_COLOR_RANGE, 5100, layer 48x32", 0) == 0;
                  }));
    }
}

TEST_F(SelColorDlg, WithoutASelectionOKMakesOneAndSubtractingLeavesNone)
{
    CChannel8 red;
    Expected(&red, Dlg::PresetCriteria(1));
    for (unsigned int nBox : {Dlg::IDC_NEW, Dlg::IDC_ADD, Dlg::IDC_SUBTRACT})
    {
        SCOPED_TRACE(nBox);
        // New and add leave a selection behind, so it is freed before each round.
        m_doc.m_chSelection.Free();
        m_host.m_rgSaved.clear();
        Dlg dlg;
        ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
        m_env.m_h.RunModal(dlg, CModalScript()
                                    .Do("red, in the selection, the combination",
                                        [&](CSpriteHarness&, CPopupSprite&) {
                                            Command(dlg, 1);
                                            // The scope asks for a selection that does not exist.
                                            // The expected channel below is still the full red
                                            // one, so the scope must not empty the result.
                                            dlg.PostMessage(MSG_CHECK_CHANGED, Dlg::IDC_IN_SELECTION, 1, nullptr);
                                            dlg.PostMessage(MSG_CHECK_CHANGED, nBox, 1, nullptr);
                                        })
                                    .Click(CDialogSprite::ID_OK));
        EXPECT_TRUE(m_host.m_rgSaved.empty()) << "no selection to keep";
        // Subtracting from nothing must leave no selection at all, not an empty channel. New and
        // add have nothing to combine with and both give the plain red channel.
        if (nBox == Dlg::IDC_SUBTRACT)
            EXPECT_EQ(nullptr, m_doc.GetCurSelection());
        else
            EXPECT_TRUE(Same(red, m_doc.m_chSelection)) << "within no selection is the whole layer";
    }
}

TEST_F(SelColorDlg, WithinTheSelectionLimitsTheResultToIt)
{
    SelectKnown();
    CChannel8 expected;
    Expected(&expected, Dlg::PresetCriteria(3));
    // This has to come before the dialog runs, because OK replaces m_chSelection with the result.
    // The green half covers columns 24 to 47 and the selection 0 to 35, so just columns 24 to 35
    // lie in both.
    BlendingWithCurMask(&expected, &m_doc.m_chSelection);
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("green within the selection",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        Command(dlg, 3);
                                        dlg.PostMessage(MSG_CHECK_CHANGED, Dlg::IDC_IN_SELECTION, 1, nullptr);
                                    })
                                .Do("the scope's boxes",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        // One message for one box has to move both: the two scope
                                        // boxes exclude each other.
                                        EXPECT_FALSE(dlg.IsWholeLayer());
                                        EXPECT_TRUE(Checked(dlg, Dlg::IDC_IN_SELECTION));
                                        EXPECT_FALSE(Checked(dlg, Dlg::IDC_WHOLE_LAYER));
                                    })
                                .Click(CDialogSprite::ID_OK));
    EXPECT_TRUE(Same(expected, m_doc.m_chSelection));
}

TEST_F(SelColorDlg, OKWithoutACriterionOrALayerTellsTheUserAndStaysOpen)
{
    SelectKnown();
    CChannel8 known;
    ASSERT_TRUE(known.DuplicateFrom(&m_doc.m_chSelection));
    {
        Dlg dlg;
        ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
        const int nEnd = m_env.m_h.RunModal(
            dlg, CModalScript().Click(CDialogSprite::ID_OK).Do("still open", [&](CSpriteHarness&, CPopupSprite&) {
                // An end code of 0 means the dialog has not ended. The message went to the
                // environment's list, and its count is asserted before the first entry is read.
                EXPECT_EQ(0, dlg.GetEndCode());
                ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
                EXPECT_EQ(Str("atleastonesel"), CDialogTestEnv::s_rgShown[0].szText);
                // Edges clears the other criteria.
                FindCheckBox(dlg, Dlg::IDC_HIGHLIGHTS)->SetCheck(true);
                // SetCheck only sets the state here; the posted message is what makes the dialog
                // react. Highlights is ticked without a message, so its clearing in the next step
                // comes from the edges box.
                FindCheckBox(dlg, Dlg::IDC_EDGES)->SetCheck(true);
                dlg.PostMessage(MSG_CHECK_CHANGED, Dlg::IDC_EDGES, 1, nullptr);
            })
                     .Do("edges alone",
                         [&](CSpriteHarness&, CPopupSprite&) {
                             EXPECT_FALSE(Checked(dlg, Dlg::IDC_HIGHLIGHTS));
                             EXPECT_TRUE(Checked(dlg, Dlg::IDC_EDGES));
                         })
                     .Click(CDialogSprite::ID_CANCEL));
        EXPECT_EQ(int(CDialogSprite::ID_CANCEL), nEnd);
    }
    // A document without a layer: the build fails.
    COVDoc empty;
    // The canvas has a valid size, so the missing layer is the one thing that differs from the
    // documents that build.
    empty.m_sizeCavas = CSizeI(W, H);
    m_host.m_pDoc = &empty;
    // The list is static and still holds the message of the first dialog, which would make the
    // count below 2.
    CDialogTestEnv::s_rgShown.clear();
    {
        Dlg dlg;
        ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
        m_env.m_h.RunModal(dlg, CModalScript()
                                    .Do("red", [&](CSpriteHarness&, CPopupSprite&) { Command(dlg, 1); })
                                    .Frames(Dlg::PREVIEW_FRAMES + 1)
                                    .Click(CDialogSprite::ID_OK)
                                    .Do("still open",
                                        [&](CSpriteHarness&, CPopupSprite&) {
                                            EXPECT_EQ(0, dlg.GetEndCode());
                                            // The frames before the click let the preview delay
                                            // run out, so 0 means the preview was tried without
                                            // success, not that it was still to come.
                                            EXPECT_EQ(0, dlg.GetPreviewCount()) << "no preview without a layer";
                                            ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
                                            // The text differs from the one for a missing
                                            // criterion, so the user learns which of the two
                                            // stopped OK.
                                            EXPECT_EQ(Str("errselcolor"), CDialogTestEnv::s_rgShown[0].szText);
                                        })
                                    .Click(CDialogSprite::ID_CANCEL));
    }
    EXPECT_EQ(nullptr, empty.GetCurSelection());
    // The first dialog was refused and then cancelled on this document, the second worked on the
    // other one; neither may leave a trace here.
    EXPECT_TRUE(Same(known, m_doc.m_chSelection)) << "the other document untouched";
    EXPECT_EQ(0, m_doc.m_bChanged.load());
}
