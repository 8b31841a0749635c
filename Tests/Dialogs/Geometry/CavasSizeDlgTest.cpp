// The canvas size dialog on the headless window: the offset of each anchor on odd and even growth, the arrows the
// grid shows, the swatch (opaque, outlined, kept by a cancelled picker), OK at the present size, an enlargement with
// the fill, the selection and the saved masks moved along and undo giving the document back, sizes below the
// canvas or beyond 32768 refused with the range message, and a size whose memory cannot be had.
#include "Src/Dialogs/Geometry/CavasSizeDlg.h"

#include <string>

#include <gtest/gtest.h>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Tests/Algorithm/Geometry/GeometryTestDocs.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Dialogs/General/ColorPickerTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

using namespace GeometryTestDocs;

namespace
{
// Runs the canvas size dialog by scripts and then compares the document, the undo history and the
// recorded message boxes with what was there before. MakeDocument comes before Open, because Open
// reads the canvas size out of the document and the host must already point at both document and
// history. Script steps run inside RunModal, long after they were built, so they refer to the
// dialog and to locals of the test. Clicks and typed sizes take effect between steps, which is why
// a step checks what the step before it caused. One plain test needs none of this and checks the
// offset arithmetic directly.
class CavasSizeDlgTest : public ::testing::Test
{
protected:
    // The work area is set before a test body runs, so the dialogs here are laid out against the
    // same 800 x 600.
    CavasSizeDlgTest() { m_host.m_rcWork = wxRect(0, 0, 800, 600); }

    // A document with the picture, a selection and a saved mask, its history with the opening recorded.
    void MakeDocument(int nWidth, int nHeight)
    {
        m_pDoc = NewDocument(nWidth, nHeight);
        AddSelection(*m_pDoc, 3);
        // The mask starts partly left of the canvas on purpose: a growth that moves the picture by
        // (1, 1) must take it from (-3, 7) to (-2, 8), still negative in x.
        AddMask(*m_pDoc, 12, 9, CPointI(-3, 7), 4);
        // The ASSERT macros return from the enclosing function without a value, so this helper has
        // to stay void.
        ASSERT_TRUE(m_history.Create(m_pDoc.get()));
        // The opening becomes head 0. Tests therefore expect one head when nothing was recorded
        // and two after OK.
        ASSERT_TRUE(m_history.Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
        // The host gets plain pointers; the fixture keeps the ownership.
        m_host.m_pDoc = m_pDoc.get();
        m_host.m_pHistory = &m_history;
    }

    // Created as the launcher creates it.
    bool Open(CCavasSizeDlg& dlg)
    {
        if (!dlg.Create(CCavasSizeDlg::LAYOUT_NAME, wxRect()))
            return false;
        // The present size goes in after Create and is what the tests later see as the lower limit
        // of the range message.
        dlg.SetCanvas(m_pDoc->m_sizeCavas.width, m_pDoc->m_sizeCavas.height, m_pDoc.get());
        return true;
    }

    // Adds a step that types into an edit field and returns the script, so that calls can be
    // chained. The text pointer is kept as it is and read only during RunModal, so it must live
    // that long; the string literals used here do.
    static CModalScript& SetField(CModalScript& script, CCavasSizeDlg& dlg, unsigned int nID, const wchar_t* psz)
    {
        return script.Do("set field", [&dlg, nID, psz](CSpriteHarness&, CPopupSprite&) {
            // The cast gives null for a missing item or one of another kind, and the ASSERT then
            // ends this step only.
            auto* pEdit = dynamic_cast<CEditSprite*>(dlg.GetDlgItem(nID));
            ASSERT_TRUE(pEdit);
            pEdit->SetText(psz, false);
        });
    }
    // A click on an item of one of the dialog's panels, as the panel reports it.
    static void ClickItem(CCavasSizeDlg& dlg, CPanelSprite& panel, uint32_t nItem)
    {
        // The message is posted and not handled on the spot, so the effect of a click is checked
        // in the following step.
        dlg.PostMessage(MSG_PANEL_CLICKED, nItem, 0, &panel);
    }

    CDialogTestEnv m_env;
    CTestDialogHost m_host;
    std::unique_ptr<COVDoc> m_pDoc;
    // Declared after the document and so destroyed before it, while the document it was created
    // with still exists.
    COVHistory m_history;
};

// ==================================================================== anchors

TEST(CavasAnchorOffset, EachAnchorPlacesThePictureAndTheOddPixelGoesRightOrBelow)
{
    // The offset is where the old picture's top left corner lands in the larger canvas: 0 for a
    // left or top anchor, the whole growth for a right or bottom one, and half of it rounded down
    // in the middle. With a growth of (3, 5) the centre gives (1, 2), which leaves 2 new columns
    // on the right and 3 new rows below.
    const struct
    {
        int nAnchor;
        CPointI even; // growth (10, 6)
        CPointI odd;  // growth (3, 5)
    } rgCases[] = {
        {CCavasSizeDlg::ANCHOR_CENTRE, {5, 3}, {1, 2}},       {CCavasSizeDlg::ANCHOR_TOP_LEFT, {0, 0}, {0, 0}},
        {CCavasSizeDlg::ANCHOR_TOP, {5, 0}, {1, 0}},          {CCavasSizeDlg::ANCHOR_TOP_RIGHT, {10, 0}, {3, 0}},
        {CCavasSizeDlg::ANCHOR_LEFT, {0, 3}, {0, 2}},         {CCavasSizeDlg::ANCHOR_BOTTOM_LEFT, {0, 6}, {0, 5}},
        {CCavasSizeDlg::ANCHOR_RIGHT, {10, 3}, {3, 2}},       {CCavasSizeDlg::ANCHOR_BOTTOM_RIGHT, {10, 6}, {3, 5}},
        {CCavasSizeDlg::ANCHOR_BOTTOM, {5, 6}, {1, 5}},
    };
    for (const auto& c : rgCases)
    {
        // The cases share the same EXPECT lines, so the trace tells which anchor failed.
        SCOPED_TRACE(c.nAnchor);
        const CPointI even = CavasAnchorOffset(c.nAnchor, 10, 6);
        const CPointI odd = CavasAnchorOffset(c.nAnchor, 3, 5);
        EXPECT_EQ(c.even.x, even.x);
        EXPECT_EQ(c.even.y, even.y);
        EXPECT_EQ(c.odd.x, odd.x);
        EXPECT_EQ(c.odd.y, odd.y);
    }
}

TEST_F(CavasSizeDlgTest, TheGridShowsArrowsAwayFromTheAnchorAndAClickMovesThem)
{
    MakeDocument(40, 30);
    CCavasSizeDlg dlg;
    ASSERT_TRUE(Open(dlg));
    // The icon each item shows, as an index of the dialog's icon list.
    auto icons = [&] {
        std::vector<int> rg;
        for (uint32_t i = 0; i < CCavasSizeDlg::ANCHORS; i++)
        {
            auto pItem = dlg.GetAnchorPanel().GetItem(i);
            // An icon that matches nothing stays -1 and so cannot equal an expected list.
            int nFound = -1;
            for (int k = 0; k <= CCavasSizeDlg::ICON_EMPTY; k++)
            {
                const CHalvicImage8& icon = *dlg.GetIcons()[static_cast<unsigned>(k)];
                // A panel item carries an image and no icon number, so the number is found again
                // by comparing bytes. The sizes are compared first, which keeps memcmp inside both
                // buffers.
                if (pItem->imgIcon.m_nbyteSize == icon.m_nbyteSize &&
                    std::memcmp(pItem->imgIcon.m_pBits, icon.m_pBits, icon.m_nbyteSize) == 0)
                    nFound = k;
            }
            rg.push_back(nFound);
        }
        return rg;
    };
    // Returns a list and not one index, so that no checked cell, or two at once, also fails the
    // comparison.
    auto checked = [&] {
        std::vector<int> rg;
        for (uint32_t i = 0; i < CCavasSizeDlg::ANCHORS; i++)
            if (dlg.GetAnchorPanel().GetItem(i)->bChecked)
                rg.push_back(static_cast<int>(i));
        return rg;
    };
    // Short names let the nine expected icons stand on one line in item order.
    constexpr int E = CCavasSizeDlg::ICON_EMPTY, L = CCavasSizeDlg::ICON_LEFT, U = CCavasSizeDlg::ICON_UP,
                  R = CCavasSizeDlg::ICON_RIGHT, D = CCavasSizeDlg::ICON_DOWN;
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("centre",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         EXPECT_EQ(9, dlg.GetAnchorPanel().GetItemCount());
                         // Items 0..8: the centre keeps the empty cell, left 4, up 2, right 6, down 8.
                         EXPECT_EQ(std::vector<int>({E, E, U, E, L, E, R, E, D}), icons());
                         EXPECT_EQ(std::vector<int>({0}), checked());
                         ClickItem(dlg, dlg.GetAnchorPanel(), CCavasSizeDlg::ANCHOR_TOP_LEFT);
                     })
                 .Do("top-left",
                     [&](CSpriteHarness& h, CPopupSprite& p) {
                         // A picture to look at, over a dark window.
                         CSpriteHarness::WritePng(*h.RenderNow(p, CPixel8(40, 40, 40, 255)), "canvas-size-top-left");
                         EXPECT_EQ(CCavasSizeDlg::ANCHOR_TOP_LEFT, dlg.GetAnchor());
                         // With the picture in the top left corner the new space lies to the right
                         // and below: item 2, the top cell, points right and item 4, the left
                         // cell, points down. The cells that do not touch the anchor's sides stay
                         // empty.
                         EXPECT_EQ(std::vector<int>({E, E, R, E, D, E, E, E, E}), icons());
                         EXPECT_EQ(std::vector<int>({1}), checked());
                         ClickItem(dlg, dlg.GetAnchorPanel(), CCavasSizeDlg::ANCHOR_TOP_LEFT);
                     })
                 .Do("the same cell again keeps it",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // The cells act as a choice of one: a second click on the checked cell
                         // must not clear it, or no anchor would be left.
                         EXPECT_EQ(std::vector<int>({1}), checked());
                         ClickItem(dlg, dlg.GetAnchorPanel(), CCavasSizeDlg::ANCHOR_BOTTOM_RIGHT);
                     })
                 .Do("bottom-right", [&](CSpriteHarness&, CPopupSprite&) {
                     // The mirror of the top left case: item 6, the right cell, points up and item
                     // 8, the bottom cell, points left.
                     EXPECT_EQ(std::vector<int>({E, E, E, E, E, E, U, E, L}), icons());
                 })
                 .Click(CDialogSprite::ID_CANCEL));
    // Only the opening is there, so moving the anchor and cancelling recorded no step.
    EXPECT_EQ(1u, m_history.m_rgHeads.size());
}

// ==================================================================== the swatch

TEST_F(CavasSizeDlgTest, TheSwatchShowsTheFillOpaqueAndACancelledPickerKeepsIt)
{
    MakeDocument(20, 10);
    CCavasSizeDlg dlg;
    ASSERT_TRUE(Open(dlg));
    const CPixel16 red(65535, 0, 0, 65535);
    // Looks the icon up on each call, so it reads the swatch as it is after the latest pick.
    auto swatchCentre = [&] { return dlg.GetIcons()[CCavasSizeDlg::ICON_SWATCH]->GetPixel(16, 16); };
    ScopedColorPicker picker(red);
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("black at first",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         EXPECT_EQ(CPixel16(0, 0, 0, 65535), dlg.GetFillColor());
                         EXPECT_EQ(CPixel8(0, 0, 0, 255), swatchCentre());
                         const CHalvicImage8& swatch = *dlg.GetIcons()[CCavasSizeDlg::ICON_SWATCH];
                         // Two opposite corners of the 32 x 32 icon show the outline, while the
                         // centre at (16, 16) shows the fill.
                         EXPECT_EQ(CPixel8(230, 230, 230, 255), swatch.GetPixel(0, 0));
                         EXPECT_EQ(CPixel8(230, 230, 230, 255), swatch.GetPixel(31, 31));
                         ClickItem(dlg, dlg.GetColorPanel(), CCavasSizeDlg::ID_COLOR_ITEM);
                     })
                 .Do("picked red",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         EXPECT_EQ(1, ScopedColorPicker::s_nCalls);
                         EXPECT_EQ(red, dlg.GetFillColor());
                         CPixel8 expected;
                         // The fill is a 16-bit document colour and the swatch an sRGB one, so the
                         // expected value goes through the colour conversion and is not written
                         // down as 255, 0, 0.
                         CColorSpace::PixelToSRGB8(&red, &expected, 1);
                         // The swatch must be opaque whatever alpha the conversion gives.
                         expected.a = 255;
                         EXPECT_EQ(expected, swatchCentre());
                         // From here on the picker answers as if cancelled, so the next click
                         // tests that path with red already chosen.
                         SetColorPicker(&ScopedColorPicker::Cancel);
                         ClickItem(dlg, dlg.GetColorPanel(), CCavasSizeDlg::ID_COLOR_ITEM);
                     })
                 .Do("cancelled: still red and opaque",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // The picker must start from the present fill and not from the initial
                         // black.
                         EXPECT_EQ(red, ScopedColorPicker::s_lastInitial);
                         EXPECT_EQ(red, dlg.GetFillColor());
                         EXPECT_EQ(255, swatchCentre().a);
                     })
                 .Do("grow", [&](CSpriteHarness&, CPopupSprite&) {
                     dynamic_cast<CEditSprite*>(dlg.GetDlgItem(CCavasSizeDlg::IDC_WIDTH))->SetText(L"22", false);
                 })
                 .Click(CDialogSprite::ID_OK));
    // The new columns hold exactly the colour the swatch shows.
    EXPECT_EQ(red, m_pDoc->m_rgpLayers[0]->m_Bmp.GetPixel(0, 0));
    // Going from 20 to 22 columns with the centre anchor adds one column on each side, so x = 0
    // and x = 21 are both new; the rows stay 10, hence y = 9 for the last one.
    EXPECT_EQ(red, m_pDoc->m_rgpLayers[0]->m_Bmp.GetPixel(21, 9));
}

// ==================================================================== OK

TEST_F(CavasSizeDlgTest, OkAtThePresentSizeRecordsTheStepAndChangesNothing)
{
    MakeDocument(40, 30);
    const DOC_SNAPSHOT before(*m_pDoc);
    CCavasSizeDlg dlg;
    ASSERT_TRUE(Open(dlg));
    EXPECT_EQ(int(CDialogSprite::ID_OK), m_env.m_h.RunModal(dlg, CModalScript().Click(CDialogSprite::ID_OK)));
    // The opening plus one step: OK records the step even when the growth is 0 in both directions.
    ASSERT_EQ(2u, m_history.m_rgHeads.size());
    const HIS_HEAD& head = m_history.m_rgHeads.back();
    EXPECT_STREQ(Str("hisCavasSize"), head.szName);
    EXPECT_EQ(HIS_TYPE_DOCUMENT, head.nType);
    EXPECT_EQ(0, head.bAutomation);
    // The step is stored without parameters, so its type and length are both 0.
    EXPECT_EQ(0, head.nParamType);
    EXPECT_EQ(0, head.nParamLen);
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*m_pDoc), before));
}

TEST_F(CavasSizeDlgTest, GrowingWithAnAnchorPlacesThePictureMovesTheMasksAndUndoes)
{
    MakeDocument(101, 30);
    // Takes the document through the undo store once before the snapshot, so that the byte
    // comparison after undo sets a stored document against a stored document.
    ASSERT_TRUE(m_history.RestoreTop());
    const DOC_SNAPSHOT before(*m_pDoc);
    CHalvicImage16 oldBottom;
    // A copy of the pixels, because OK changes the base layer and the old ones are needed to check
    // the shift.
    ASSERT_TRUE(oldBottom.DuplicateFrom(&m_pDoc->m_rgpLayers[0]->m_Bmp));
    const uint8_t nSelected = m_pDoc->m_chSelection.Get(4, 5);
    CCavasSizeDlg dlg;
    ASSERT_TRUE(Open(dlg));
    CModalScript script;
    SetField(script, dlg, CCavasSizeDlg::IDC_WIDTH, L"104");
    SetField(script, dlg, CCavasSizeDlg::IDC_HEIGHT, L"33").Click(CDialogSprite::ID_OK);
    EXPECT_EQ(int(CDialogSprite::ID_OK), m_env.m_h.RunModal(dlg, script));
    // Anchor 0: 3 more columns put the picture at x = 1, 3 more rows at y = 1.
    ASSERT_EQ(104, m_pDoc->m_sizeCavas.width);
    ASSERT_EQ(33, m_pDoc->m_sizeCavas.height);
    const CHalvicImage16& bottom = m_pDoc->m_rgpLayers[0]->m_Bmp;
    // The first and last old pixels both move by (1, 1): (100, 29) lands on (101, 30). Of the 3
    // new columns, x = 0 lies to the left and 102 and 103 to the right.
    EXPECT_EQ(oldBottom.GetPixel(0, 0), bottom.GetPixel(1, 1));
    EXPECT_EQ(oldBottom.GetPixel(100, 29), bottom.GetPixel(101, 30));
    EXPECT_EQ(CPixel16(0, 0, 0, 65535), bottom.GetPixel(0, 0)) << "opaque black fill";
    EXPECT_EQ(CPixel16(0, 0, 0, 65535), bottom.GetPixel(103, 32));
    EXPECT_EQ(104u, m_pDoc->m_chSelection.m_nWidth);
    EXPECT_EQ(nSelected, m_pDoc->m_chSelection.Get(5, 6));
    // New area of the selection is unselected; the fill colour concerns the picture only.
    EXPECT_EQ(0, m_pDoc->m_chSelection.Get(0, 0));
    EXPECT_EQ(-2, m_pDoc->m_rgpMasks[0]->m_ptOffset.x);
    EXPECT_EQ(8, m_pDoc->m_rgpMasks[0]->m_ptOffset.y);
    ASSERT_EQ(2u, m_history.m_rgHeads.size());

    // Undo brings the canvas and the layers back byte for byte. A whole-document record of the undo store holds
    // neither the selection nor the saved masks, so those are compared apart from it.
    ASSERT_TRUE(m_history.Restore(0, true));
    DOC_SNAPSHOT after(*m_pDoc);
    // The changed flag is levelled as well, so the comparison does not depend on what undo does to
    // it.
    after.bChanged = before.bChanged;
    after.selection = before.selection;
    after.rgMasks = before.rgMasks;
    // Undo rebuilds the layer objects: the contents count, not the addresses.
    ASSERT_EQ(before.rgLayers.size(), after.rgLayers.size());
    // Just the address is taken over; the other fields of each layer snapshot still have to match.
    for (size_t i = 0; i < after.rgLayers.size(); i++)
        after.rgLayers[i].pLayer = before.rgLayers[i].pLayer;
    EXPECT_TRUE(SameDocument(after, before));
}

TEST_F(CavasSizeDlgTest, SizesBelowTheCanvasOrBeyondTheLimitShowTheRangeMessageAndChangeNothing)
{
    MakeDocument(40, 30);
    const DOC_SNAPSHOT before(*m_pDoc);
    // One below the present width of 40, one above the limit, an empty field and zero. The height
    // keeps its valid value, so the width alone causes the refusal.
    for (const wchar_t* psz : {L"39", L"40000", L"", L"0"})
    {
        SCOPED_TRACE(wxString(psz));
        // The list is static and outlasts a pass of the loop; without clearing, the count of one
        // below would fail from the second case on.
        CDialogTestEnv::s_rgShown.clear();
        CCavasSizeDlg dlg;
        ASSERT_TRUE(Open(dlg));
        CModalScript script;
        SetField(script, dlg, CCavasSizeDlg::IDC_WIDTH, psz)
            .Click(CDialogSprite::ID_OK)
            .Do("open", [&](CSpriteHarness&, CPopupSprite&) { EXPECT_EQ(0, dlg.GetEndCode()); })
            .Click(CDialogSprite::ID_CANCEL);
        // Ending with Cancel shows that the OK click before it had not closed the dialog.
        EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_env.m_h.RunModal(dlg, script));
        ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
        // A find position of 0 means that the message begins with this text; what follows it is
        // left open. The 40 is the document's own width.
        EXPECT_EQ(0u, CDialogTestEnv::s_rgShown[0].szText.find(L"Please enter a number from 40 to 32768"));
    }
    EXPECT_EQ(1u, m_history.m_rgHeads.size());
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*m_pDoc), before));
}

TEST_F(CavasSizeDlgTest, ASizeWhoseMemoryCannotBeHadShowsUnexpectAndStaysOpen)
{
    // 32768 x 32768 pixels of 8 bytes are more than one block may hold: the new base layer cannot be made.
    m_pDoc = NewDocument(40, 30);
    // No opening is recorded in this test, so the history starts empty and has to be empty at the
    // end too.
    ASSERT_TRUE(m_history.Create(m_pDoc.get()));
    m_host.m_pDoc = m_pDoc.get();
    m_host.m_pHistory = &m_history;
    const DOC_SNAPSHOT before(*m_pDoc);
    CCavasSizeDlg dlg;
    ASSERT_TRUE(Open(dlg));
    CModalScript script;
    // 32768 is still within the range, so the sizes pass the range check and the failure comes
    // from the memory: 2^30 pixels of 8 bytes make 8 GiB.
    SetField(script, dlg, CCavasSizeDlg::IDC_WIDTH, L"32768");
    SetField(script, dlg, CCavasSizeDlg::IDC_HEIGHT, L"32768")
        .Click(CDialogSprite::ID_OK)
        .Do("open",
            [&](CSpriteHarness&, CPopupSprite&) {
                EXPECT_EQ(0, dlg.GetEndCode());
                ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
                EXPECT_EQ(std::wstring(Str("unexpect")), CDialogTestEnv::s_rgShown[0].szText);
            })
        .Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_env.m_h.RunModal(dlg, script));
    // A failed enlargement must leave no step behind, or undo would offer a change that never
    // happened.
    EXPECT_TRUE(m_history.m_rgHeads.empty());
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*m_pDoc), before));
}

TEST_F(CavasSizeDlgTest, WithoutADocumentItDoesNotOpen)
{
    CCavasSizeDlg dlg;
    // Creating the dialog still works without a document; it is DoModal that returns 0 at once, so
    // no script is needed to close it.
    ASSERT_TRUE(dlg.Create(CCavasSizeDlg::LAYOUT_NAME, wxRect()));
    EXPECT_EQ(0, dlg.DoModal());
}
} // namespace
