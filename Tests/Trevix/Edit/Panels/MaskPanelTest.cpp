// The saved-masks panel on a headless editor page: storing a selection (its cropped channel, the default names, a
// taken name asked about), the thumbnails, turning a saved mask back into the selection (the "Lastarea" rules, a
// canvas that changed, a stale index, memory running out), deleting, and the panel's buttons, rows and refresh.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/History/HisHead.h"
#include "Src/Dialogs/Framework/SStringDialog.h"
#include "Tests/Common/TestStreamFile.h"
#include "Tests/Support/RenderPassLocks.h"
#include "Tests/Trevix/Edit/Panels/MaskPanelFixture.h"

namespace
{
// Drives the saved-masks panel and compares three things kept apart on purpose: the document's
// mask list, the current selection and the rows the panel shows. Masks get in either through the
// panel's own calls, which bring the rows along, or straight into the document by AddMask, which
// leaves the rows stale until UpdateList or Refresh. Dialogs run inside the call or pump that
// opens them, so their scripts must be queued beforehand. Expected bytes are copied before an
// action that replaces the selection or a mask.
class MaskPanel : public MaskPanelFixture
{
protected:
    // The document change road: the view notices the flag and the page refreshes its panels.
    void Refresh()
    {
        CSEditView& view = m_pPage->GetView();
        {
            // The locks are held for the drawing alone; the inner block ends before the pump, so
            // the messages are handled without them, as on the main thread.
            CRenderPassLocks locks(view);
            view.RenderBaseLayer(m_h.m_driver.Now());
        }
        m_h.Pump();
    }
    // A released button of the column, as the panel reports it.
    void Press(uint32_t nButton)
    {
        // The click is only posted, so the action runs inside the pump. A script for a dialog it
        // opens has to be queued before Press is called.
        Masks().PostMessage(MSG_PANEL_CLICKED, nButton, 0, &Masks().GetTools());
        m_h.Pump();
    }
    static constexpr uint32_t BUTTON_MORE_ID = CSMaskPage::BUTTON_MORE;
    // Reads the names from the list's rows and not from the document, so comparing the result with
    // Names() shows whether the rows have caught up.
    std::vector<std::wstring> RowNames()
    {
        std::vector<std::wstring> rg;
        CSMaskList& list = Masks().GetList();
        for (int i = 0; i < list.GetItemCount(); ++i)
            rg.push_back(list.GetItemNode(i)->m_strName.m_pStr);
        return rg;
    }
    // Looked up by key instead of spelled out, so the tests compare with the same text the panel
    // uses for the selection it keeps.
    const std::wstring m_szLast = Str("Lastarea");
};

// ==================================================================== storing

TEST_F(MaskPanel, StoringKeepsTheNonzeroBoundsOfTheSelection)
{
    Page(40, 30);
    const struct
    {
        const char* pszWhat;
        // The first case gives each column its own value, 50 to 90, so a shifted or mirrored copy
        // shows. In the third, two pixels of 128 at opposite corners stretch the bounds over the
        // whole canvas: any nonzero value counts, with no threshold.
        std::function<uint8_t(int, int)> fnSel;
        CRectI expected; // width 0: nothing stored
    } rgCases[] = {
        {"columns 5-9 of row 2", [](int x, int y) { return y == 2 && x >= 5 && x <= 9 ? uint8_t(10 * x) : uint8_t(0); },
         CRectI(5, 2, 5, 1)},
        {"the last column and row", [](int x, int y) { return x >= 37 && y >= 28 ? uint8_t(1) : uint8_t(0); },
         CRectI(37, 28, 3, 2)},
        {"a soft corner pixel and a far one",
         [](int x, int y) { return (x == 0 && y == 29) || (x == 39 && y == 0) ? uint8_t(128) : uint8_t(0); },
         CRectI(0, 0, 40, 30)},
        {"all zero", [](int, int) { return uint8_t(0); }, CRectI()},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Emptied for each case so that the name is new again and the stored mask is at index 0.
        Doc().m_rgpMasks.clear();
        Select(c.fnSel);
        Masks().AddMaskWithName(L"m");
        if (c.expected.width == 0)
        {
            EXPECT_TRUE(Doc().m_rgpMasks.empty());
            continue;
        }
        ASSERT_EQ(1u, Doc().m_rgpMasks.size());
        const SEL_MASK& mask = *Doc().m_rgpMasks[0];
        EXPECT_EQ(c.expected.x, mask.m_ptOffset.x);
        EXPECT_EQ(c.expected.y, mask.m_ptOffset.y);
        EXPECT_EQ(static_cast<uint32_t>(c.expected.width), mask.m_chMask.m_nWidth);
        EXPECT_EQ(static_cast<uint32_t>(c.expected.height), mask.m_chMask.m_nHeight);
        EXPECT_EQ(40, mask.m_sizeCavas.width);
        EXPECT_EQ(30, mask.m_sizeCavas.height);
        // MaskBytes pastes the crop at its offset into a canvas-size channel, so this one
        // comparison covers the values, the offset and the zeros around the box.
        EXPECT_EQ(SelectionBytes(), MaskBytes(L"m")) << "the mask gives the selection back byte for byte";
    }
}

TEST_F(MaskPanel, NothingToStoreDropsANewMaskAndRemovesAReusedOne)
{
    Page();
    AddMask(L"one", CSizeI(40, 30), CRectI(1, 1, 2, 2));
    AddMask(L"Two", CSizeI(40, 30), CRectI(3, 3, 2, 2));
    AddMask(L"three", CSizeI(40, 30), CRectI(5, 5, 2, 2));
    Masks().AddMaskWithName(L"new");
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"Two", L"three"}), Names()) << "no selection: nothing added";
    // This is a selection that exists but holds only zeros, unlike the missing one above. The name
    // matches "Two" whatever its case, so the entry in use is removed instead of being left with
    // its old contents.
    SelectRect(0, 0, 40, 30, 0);
    Masks().AddMaskWithName(L"two");
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"three"}), Names()) << "an all-zero selection replaced it by nothing";
}

TEST_F(MaskPanel, ANameInUseIsReusedInPlaceWithTheNewName)
{
    Page();
    AddMask(L"one", CSizeI(40, 30), CRectI(1, 1, 2, 2));
    AddMask(L"Two", CSizeI(40, 30), CRectI(3, 3, 2, 2));
    AddMask(L"three", CSizeI(40, 30), CRectI(5, 5, 2, 2));
    SelectRect(10, 10, 4, 4);
    // Called directly, AddMaskWithName replaces without asking; the question about a taken name
    // belongs to OnAddMask. The entry stays at index 1 and takes the new spelling along with the
    // new bytes.
    Masks().AddMaskWithName(L"TWO");
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"TWO", L"three"}), Names());
    EXPECT_EQ(SelectionBytes(), MaskBytes(L"TWO"));
}

TEST_F(MaskPanel, DefaultNameIsOneAboveTheLargestNumber)
{
    Page();
    const struct
    {
        // The largest leading number counts, plus one, padded to two digits: 01 and 07 give 08,
        // "12x" counts as 12 and beats 3 to give 13, and 99 grows to 100. A name without a number
        // adds nothing, so "abc" alone gives 01.
        std::vector<const wchar_t*> rgNames;
        const wchar_t* pszDefault;
    } rgCases[] = {
        {{}, L"01"},
        {{L"01", L"07", L"abc"}, L"08"},
        {{L"abc"}, L"01"},
        {{L"99"}, L"100"},
        {{L"12x", L"3"}, L"13"},
    };
    for (const auto& c : rgCases)
    {
        Doc().m_rgpMasks.clear();
        for (const wchar_t* psz : c.rgNames)
            AddMask(psz, CSizeI(40, 30), CRectI(0, 0, 1, 1));
        EXPECT_EQ(std::wstring(c.pszDefault), Masks().GetDefaultMaskName()) << c.rgNames.size();
    }
}

TEST_F(MaskPanel, AddMaskStoresUnderTheEnteredName)
{
    Page();
    // With "01" taken the default name becomes "02", which the first OK below stores unchanged.
    AddMask(L"01", CSizeI(40, 30), CRectI(0, 0, 1, 1));
    SelectRect(2, 3, 4, 5);
    std::wstring szPrefilled;
    m_h.ExpectModal(CModalScript()
                        .Do("prefilled", [&](CSpriteHarness&, CPopupSprite& popup) {
                            // What is read here is the prompt's text; the prefilled name is
                            // checked through the name that OK stores.
                            if (auto* p = dynamic_cast<CSStringDialog*>(&popup))
                                szPrefilled = p->GetPrompt();
                        })
                        .Click(CDialogSprite::ID_OK));
    Masks().OnAddMask();
    EXPECT_EQ(Str("InputChannelName"), szPrefilled);
    EXPECT_EQ((std::vector<std::wstring>{L"01", L"02"}), Names()) << "OK on the default name";
    // The prompt now opens with "03"; AnswerPrompt erases it before typing, otherwise the name
    // would be a mix of both.
    AnswerPrompt(L"Face");
    Masks().OnAddMask();
    EXPECT_EQ((std::vector<std::wstring>{L"01", L"02", L"Face"}), Names());
    EXPECT_EQ(SelectionBytes(), MaskBytes(L"Face"));
    ExpectNoScriptLeft();
}

TEST_F(MaskPanel, ANameTakenInAnotherCaseAsksAreaexist)
{
    Page();
    const struct
    {
        const char* pszWhat;
        bool bCancelPrompt;
        unsigned int nAnswer;
        std::vector<std::wstring> rgNames;
        bool bReplaced;
    } rgCases[] = {
        {"Yes replaces in place", false, CDialogSprite::ID_YES, {L"a", L"FACE", L"b"}, true},
        {"No changes nothing", false, CDialogSprite::ID_NO, {L"a", L"face", L"b"}, false},
        {"a cancelled prompt changes nothing", true, 0, {L"a", L"face", L"b"}, false},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        Doc().m_rgpMasks.clear();
        AddMask(L"a", CSizeI(40, 30), CRectI(0, 0, 1, 1));
        AddMask(L"face", CSizeI(40, 30), CRectI(1, 1, 1, 1));
        AddMask(L"b", CSizeI(40, 30), CRectI(2, 2, 1, 1));
        // Copied now because a Yes overwrites the mask; the other two cases must find these very
        // bytes again.
        const std::vector<uint8_t> before = MaskBytes(L"face");
        SelectRect(20, 10, 5, 5);
        std::wstring szAsked;
        if (c.bCancelPrompt)
            CancelPrompt();
        else
        {
            // The scripts are queued in the order the dialogs open: the name prompt first, then
            // the box asking about the taken name.
            AnswerPrompt(L"FACE");
            AnswerBox(c.nAnswer, &szAsked);
        }
        Masks().OnAddMask();
        // Checked before the results: a script still waiting means the question was not asked at
        // all.
        ExpectNoScriptLeft();
        EXPECT_EQ(c.rgNames, Names());
        if (!c.bCancelPrompt)
        {
            EXPECT_EQ(std::wstring(Str("Areaexist")), szAsked);
        }
        // MaskBytes compares names exactly, so looking up "FACE" or "face" also proves which
        // spelling was kept.
        EXPECT_EQ(c.bReplaced ? SelectionBytes() : before, MaskBytes(c.rgNames[1]));
    }
}

// ==================================================================== thumbnails

TEST_F(MaskPanel, ThumbnailSizeFollowsTheCanvasShape)
{
    Page();
    const struct
    {
        // The longer side becomes 40 and the other is scaled, cut to an integer and kept at 1 or
        // more: 300 x 200 gives 40 * 200 / 300 = 26, and 4001 x 1 gives 0, raised to 1.
        CSizeI canvas;
        uint32_t w, h;
    } rgCases[] = {{CSizeI(4000, 100), 40, 1}, {CSizeI(100, 4000), 1, 40}, {CSizeI(80, 80), 40, 40},
                   {CSizeI(4001, 1), 40, 1}, {CSizeI(300, 200), 40, 26}};
    for (const auto& c : rgCases)
    {
        // The thumbnail follows the canvas size stored in the mask, not the document's 40 x 30.
        // The masks pile up under one name, since AddMask does no name check.
        auto pMask = AddMask(L"t", c.canvas, CRectI(0, 0, 1, 1));
        ASSERT_TRUE(Masks().UpdateMaskThumb(pMask));
        EXPECT_EQ(c.w, pMask->m_Thumbnail.m_nWidth) << c.canvas.width << "x" << c.canvas.height;
        EXPECT_EQ(c.h, pMask->m_Thumbnail.m_nHeight) << c.canvas.width << "x" << c.canvas.height;
    }
}

TEST_F(MaskPanel, ThumbnailPixelsAverageTheirFourMapPoints)
{
    Page();
    // Canvas 80 x 80: 40 x 40 thumbnail, map point i = canvas column (row) i, so pixel (l, k) averages the mask at
    // (2l, 2k), (2l + 1, 2k), (2l, 2k + 1), (2l + 1, 2k + 1). The mask covers columns 20..59 and rows 10..69.
    auto pMask = AddMask(L"t", CSizeI(80, 80), CRectI(20, 10, 40, 60));
    // An ordinary cell holds 0, 100, 51 and 151, which is 302 / 4 = 75 when cut, while rounding
    // would give 76. The extra 1 at mask (1, 1) is canvas (21, 11), in pixel (10, 5), and makes
    // that sum 303, still 75.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 40; ++x)
            pMask->m_chMask.Set(x, y, static_cast<uint8_t>((x % 2) * 100 + (y % 2) * 51 + (x == 1 && y == 1 ? 1 : 0)));
    ASSERT_TRUE(Masks().UpdateMaskThumb(pMask));
    const CHalvicImage8& t = pMask->m_Thumbnail;
    // (0 + 100 + 51 + 152) / 4 = 75 (integer), and the pixel holding the extra 1: (0 + 100 + 51 + 152) / 4 = 75.
    EXPECT_EQ(CPixel8(75, 75, 75, 255), t.GetPixel(10, 5)) << "first pixel of the box";
    // Canvas columns 20..59 halve to pixels 10..29 and rows 10..69 to 5..34, so this is the last
    // pixel inside and (30, 35) is the first one diagonally outside.
    EXPECT_EQ(CPixel8(75, 75, 75, 255), t.GetPixel(29, 34)) << "last pixel of the box";
    EXPECT_EQ(CPixel8(0, 0, 0, 255), t.GetPixel(9, 5)) << "left of the box: black";
    EXPECT_EQ(CPixel8(0, 0, 0, 255), t.GetPixel(10, 4)) << "above the box: black";
    EXPECT_EQ(CPixel8(0, 0, 0, 255), t.GetPixel(30, 35)) << "below right: black";

    // A mask covering half a map cell: only its points inside count. Columns 21..59: pixel 10 has one column in.
    auto pHalf = AddMask(L"h", CSizeI(80, 80), CRectI(21, 10, 39, 60));
    ASSERT_TRUE(Masks().UpdateMaskThumb(pHalf));
    // Pixel 10 maps to columns 20 and 21, and only 21 is in the mask: two points of 255 divided by
    // two give 255. Dividing by all four would give a grey 127 along the edge.
    EXPECT_EQ(CPixel8(255, 255, 255, 255), pHalf->m_Thumbnail.GetPixel(10, 5));

    auto pFull = AddMask(L"f", CSizeI(4000, 100), CRectI(0, 0, 4000, 100));
    ASSERT_TRUE(Masks().UpdateMaskThumb(pFull));
    // On this 40 x 1 thumbnail both end pixels must still find map points inside the mask, or they
    // would come out black.
    EXPECT_EQ(CPixel8(255, 255, 255, 255), pFull->m_Thumbnail.GetPixel(0, 0));
    EXPECT_EQ(CPixel8(255, 255, 255, 255), pFull->m_Thumbnail.GetPixel(39, 0));
}

// ==================================================================== back to the selection

TEST_F(MaskPanel, RecoveringKeepsThePresentSelectionAsLastarea)
{
    Page();
    AddMask(L"m", CSizeI(40, 30), CRectI(5, 5, 10, 10));
    // The value 200 checks that a partly selected area is kept with its strength and not turned
    // into 255.
    SelectRect(0, 0, 3, 3, 200);
    const std::vector<uint8_t> old = SelectionBytes();
    Masks().RecoverMask(0);
    EXPECT_EQ((std::vector<std::wstring>{L"m", m_szLast}), Names());
    EXPECT_EQ(old, MaskBytes(m_szLast));
    EXPECT_EQ(MaskBytes(L"m"), SelectionBytes());
    EXPECT_TRUE(Doc().TakeContentChangedFlag());
}

TEST_F(MaskPanel, RecoveringLastareaSwapsTheOlderAndTheNewerSelection)
{
    Page();
    SelectRect(0, 0, 3, 3);
    const std::vector<uint8_t> older = SelectionBytes();
    m_pPage->OnSelOP(CMD_DROP_SELECTION); // "Lastarea" holds the older selection
    SelectRect(10, 10, 5, 5);
    const std::vector<uint8_t> newer = SelectionBytes();
    // Index 0 is "Lastarea" itself, the very entry the present selection is about to be stored in.
    // Its contents have to be secured before that, or the newer selection would simply come back.
    Masks().RecoverMask(0);
    EXPECT_EQ(older, SelectionBytes());
    EXPECT_EQ((std::vector<std::wstring>{m_szLast}), Names());
    EXPECT_EQ(newer, MaskBytes(m_szLast));
}

TEST_F(MaskPanel, AMaskOfAnotherCanvasIsReportedAndExactlyItIsDeleted)
{
    Page();
    AddMask(L"a", CSizeI(40, 30), CRectI(0, 0, 2, 2));
    // Only the width differs from the document's 40 x 30 canvas, which is enough for the mask to
    // be refused.
    AddMask(L"old", CSizeI(50, 30), CRectI(0, 0, 2, 2));
    AddMask(L"b", CSizeI(40, 30), CRectI(0, 0, 2, 2));
    SelectRect(4, 4, 2, 2);
    const std::vector<uint8_t> sel = SelectionBytes();
    std::wstring szShown;
    AnswerBox(CDialogSprite::ID_OK, &szShown);
    Masks().RecoverMask(1);
    ExpectNoScriptLeft();
    EXPECT_EQ(std::wstring(Str("failedmaskbycavaschanged")), szShown);
    // The kept selection is appended at the end and only "old" goes, so the neighbours on both
    // sides stay in order.
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", m_szLast}), Names());
    EXPECT_EQ(sel, MaskBytes(m_szLast)) << "the selection was kept first";
    EXPECT_EQ(nullptr, Doc().GetCurSelection()) << "the selection stays empty";
    // No Refresh is needed here: the panel's own calls update its rows.
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", m_szLast}), RowNames());
}

TEST_F(MaskPanel, LastareaOfAnInvertedFullSelectionNeitherCrashesNorDeletesAnotherMask)
{
    Page();
    AddMask(L"keep", CSizeI(40, 30), CRectI(0, 0, 2, 2));
    m_pPage->OnSelOP(CMD_SELECT_ALL);
    m_pPage->OnSelOP(CMD_INVERT_SELECTION); // "Lastarea" = full; the selection is all zero
    ASSERT_EQ((std::vector<std::wstring>{L"keep", m_szLast}), Names());
    // Storing the all-zero selection removes "Lastarea" itself before the canvas check: the mask is held by
    // identity, so "keep" (or an index past the end) is never touched.
    Masks().RecoverMask(1);
    // The list shrinks from two masks to one while index 1 is being recovered, so the row number
    // no longer points at anything when the selection is set.
    EXPECT_EQ((std::vector<std::wstring>{L"keep"}), Names());
    EXPECT_EQ(std::vector<uint8_t>(40 * 30, 255), SelectionBytes()) << "the full selection came back";
}

TEST_F(MaskPanel, ARowOutOfRangeDoesNothing)
{
    Page();
    AddMask(L"a", CSizeI(40, 30), CRectI(0, 0, 2, 2));
    SelectRect(1, 1, 1, 1);
    const std::vector<uint8_t> sel = SelectionBytes();
    // Taking the flag clears what the set-up may have raised, so the check at the end sees only
    // the calls in the loop.
    Doc().TakeContentChangedFlag();
    // With one mask only row 0 exists; 1 is the first index past the end. A selection is present,
    // so a recover that stored "Lastarea" before checking the row would show up in the names.
    for (int nRow : {-1, 1, 1000})
    {
        Masks().RecoverMask(nRow);
        Masks().DeleteMask(nRow);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"a"}), Names());
    EXPECT_EQ(sel, SelectionBytes());
    EXPECT_FALSE(Doc().TakeContentChangedFlag());
}

TEST_F(MaskPanel, MemoryRunningOutLeavesTheSelectionEmptyAndTheDocumentUnchanged)
{
    Page();
    // A canvas whose plane cannot be had (more than the allocator gives): the mask was stored for it.
    Doc().m_sizeCavas = CSizeI(50000, 50000);
    // The mask's canvas equals the document's, so the canvas check passes and the failure comes
    // from the plane of 50000 * 50000 = 2,500,000,000 bytes. The mask's own channel is only 2 x 2
    // and is created without trouble.
    AddMask(L"huge", CSizeI(50000, 50000), CRectI(0, 0, 2, 2));
    Doc().TakeContentChangedFlag();
    Masks().RecoverMask(0);
    EXPECT_EQ(nullptr, Doc().GetCurSelection());
    // There was no selection to keep, so no "Lastarea" joins the list.
    EXPECT_EQ((std::vector<std::wstring>{L"huge"}), Names());
    EXPECT_EQ(1, Doc().GetLayerCount());
    EXPECT_FALSE(Doc().TakeContentChangedFlag());
    // Gives the document back the canvas size its layer was made with before the fixture takes the
    // page down.
    Doc().m_sizeCavas = CSizeI(40, 30);
}

TEST_F(MaskPanel, RecoverFromMaskListClipsTheMaskToTheChannel)
{
    // Needs no page: the function works on the channel and the mask handed to it.
    auto pMask = std::make_shared<SEL_MASK>();
    ASSERT_TRUE(pMask->m_chMask.Create(4, 3));
    std::fill_n(pMask->m_chMask.m_pBits, 12, uint8_t(9));
    const struct
    {
        CPointI offset;
        // At (4, 3) columns 4..5 and rows 3..4 remain, 2 * 2 = 4 bytes; at (-2, -1) the mask's
        // last two columns and rows remain, again 4. At (2, 2) the mask ends exactly on the
        // channel's edge and all 12 fit, while (6, 0) starts just past it.
        int nSet; // bytes of 9 in a 6 x 5 channel
    } rgCases[] = {{CPointI(0, 0), 12}, {CPointI(4, 3), 4}, {CPointI(-2, -1), 4}, {CPointI(6, 0), 0},
                   {CPointI(-100000, 2), 0}, {CPointI(2, 2), 12}};
    for (const auto& c : rgCases)
    {
        pMask->m_ptOffset = c.offset;
        CChannel8 ch;
        // Succeeds even when the mask lies wholly outside: the channel is still made at the asked
        // size, just without a byte of the mask.
        ASSERT_TRUE(RecoverFromMaskList(&ch, 6, 5, pMask.get()));
        EXPECT_EQ(6u, ch.m_nWidth);
        EXPECT_EQ(c.nSet, std::count(ch.m_pBits, ch.m_pBits + ch.m_nbyteSize, uint8_t(9)))
            << c.offset.x << "," << c.offset.y;
    }
    CChannel8 ch;
    EXPECT_FALSE(RecoverFromMaskList(&ch, 6, 5, nullptr));
    EXPECT_FALSE(RecoverFromMaskList(nullptr, 6, 5, pMask.get()));
}

// ==================================================================== the panel

TEST_F(MaskPanel, ButtonsLieAtTheirPlacesWithTheirEnableRules)
{
    Page();
    CPanelSprite& tools = Masks().GetTools();
    const struct
    {
        uint32_t nID;
        wxRect rect;
    } rgButtons[] = {{7, wxRect(0, 0, 30, 30)}, {8, wxRect(0, 30, 30, 30)}, {2, wxRect(0, 60, 30, 30)},
                     {6, wxRect(0, 128, 30, 40)}};
    // Asserted, not expected, because the loop below follows the pointer of each of the four
    // items.
    ASSERT_EQ(4, tools.GetItemCount());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(rgButtons[i].nID, tools.GetItemAt(i)->nID);
        EXPECT_EQ(rgButtons[i].rect, tools.GetItemAt(i)->rect);
        EXPECT_TRUE(tools.GetItemAt(i)->imgIcon.m_pBits) << "icon of button " << rgButtons[i].nID;
    }
    auto enabled = [&](uint32_t nID) { return tools.GetItem(nID)->bEnabled.load(); };
    // With neither a selection nor a selected row, only button 6 is enabled.
    EXPECT_FALSE(enabled(7));
    EXPECT_FALSE(enabled(8));
    EXPECT_FALSE(enabled(2));
    EXPECT_TRUE(enabled(6));

    SelectRect(1, 1, 2, 2);
    // SelectRect changes the document without telling the panel, so the buttons have to be brought
    // up to date by hand.
    Masks().UpdateInterface();
    EXPECT_TRUE(enabled(8)) << "a selection can be stored";
    Masks().AddMaskWithName(L"x");
    Masks().GetList().SelectItem(0, false, false);
    // Lets messages posted by the row selection be handled before the buttons are read.
    m_h.Pump();
    EXPECT_TRUE(enabled(7)) << "a row is selected";
    EXPECT_TRUE(enabled(2));

    // "more..." does nothing.
    Doc().TakeContentChangedFlag();
    Press(BUTTON_MORE_ID);
    EXPECT_EQ((std::vector<std::wstring>{L"x"}), Names());
    EXPECT_FALSE(Doc().TakeContentChangedFlag());
}

TEST_F(MaskPanel, ButtonsAndADoubleClickRunTheirActions)
{
    Page();
    AddMask(L"a", CSizeI(40, 30), CRectI(0, 0, 2, 2));
    AddMask(L"b", CSizeI(40, 30), CRectI(5, 5, 3, 3));
    // Both masks went straight into the document; without this there would be no row 1 to select.
    Masks().UpdateList();
    CSMaskList& list = Masks().GetList();
    list.SelectItem(1, false, false);
    m_h.Pump();
    Press(CSMaskPage::BUTTON_RECOVER);
    EXPECT_EQ(MaskBytes(L"b"), SelectionBytes());

    // The message carries the row itself, so row 0 is recovered although row 1 was the one
    // selected. The selection from "b" is kept as "Lastarea" at the end.
    Masks().PostMessage(MSG_TREE_DOUBLE_CLICK, /*row=*/0, 0, &list);
    m_h.Pump();
    EXPECT_EQ(MaskBytes(L"a"), SelectionBytes());
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", m_szLast}), Names());

    // Selected anew so that the delete below hits "b" whatever row the recover and the double
    // click left selected.
    list.SelectItem(1, false, false);
    m_h.Pump();
    Press(CSMaskPage::BUTTON_DELETE);
    EXPECT_EQ((std::vector<std::wstring>{L"a", m_szLast}), Names());
    EXPECT_EQ(Names(), RowNames());

    AnswerPrompt(L"stored");
    Press(CSMaskPage::BUTTON_STORE);
    ExpectNoScriptLeft();
    EXPECT_EQ((std::vector<std::wstring>{L"a", m_szLast, L"stored"}), Names());
}

TEST_F(MaskPanel, RowsDrawTheirThumbnailFramedWithTheName)
{
    Page();
    // Columns 0..19 of the 40 wide canvas, so the left half of the thumbnail is light and the
    // right half black.
    SelectRect(0, 0, 20, 30);
    Masks().AddMaskWithName(L"left");
    Masks().GetList().SelectItem(0, false, false);
    m_h.Pump();
    Masks().MoveSprite(0, 0, 220, 120);
    const std::unique_ptr<CHalvicImage8> pCanvas = CSpriteHarness::RenderNow(Masks());
    ASSERT_TRUE(pCanvas);
    CSpriteHarness::WritePng(*pCanvas, "mask-panel");
    const CHalvicImage8* pThumb = Masks().GetList().GetRowThumb(0);
    ASSERT_TRUE(pThumb);
    EXPECT_EQ(40u, pThumb->m_nWidth);
    // The canvas is already 40 on its longer side, so the thumbnail matches it pixel for pixel,
    // and (40 - 30) / 2 = 5 rows stay free above and below it in the row's square.
    EXPECT_EQ(30u, pThumb->m_nHeight);
    // The thumbnail is centred in (5, 5, 40, 40) of the list, which starts at x = 30: rows 10..39.
    const int x0 = 30 + 5, y0 = 5 + 5;
    // The selected half is light, the rest black.
    const int nWhite = pCanvas->GetPixel(x0 + 2, y0 + 15).g, nBlack = pCanvas->GetPixel(x0 + 30, y0 + 15).g;
    // The two samples are thumbnail columns 2 and 30 of row 15, well inside either half and away
    // from the frame.
    EXPECT_GT(nWhite, nBlack + 100);
    EXPECT_EQ(0, nBlack);
    // The row draws from its own copy: the document's thumbnail can go.
    Doc().m_rgpMasks[0]->m_Thumbnail.Free();
    const std::unique_ptr<CHalvicImage8> pAgain = CSpriteHarness::RenderNow(Masks());
    ASSERT_TRUE(pAgain);
    EXPECT_EQ(nWhite, pAgain->GetPixel(x0 + 2, y0 + 15).g);
    EXPECT_EQ(nBlack, pAgain->GetPixel(x0 + 30, y0 + 15).g);
}

TEST_F(MaskPanel, TheListFollowsUndoRedoAndAReload)
{
    Page();
    COVHistory& history = m_pPage->GetHistory();
    ASSERT_TRUE(history.Backup(HIS_TYPE_DOCUMENT, -1, L"open", false, 0, nullptr, 0));
    // A second step is needed so that the undo below has an earlier one to go back to.
    ASSERT_TRUE(history.Backup(HIS_TYPE_PROPERTIES, 0, L"edit", false, 0, nullptr, 0));
    // Masks changed behind the panel's back (as a reload or a page swap does): the next change shows them.
    AddMask(L"p", CSizeI(40, 30), CRectI(0, 0, 2, 2));
    AddMask(L"q", CSizeI(40, 30), CRectI(0, 0, 2, 2));
    EXPECT_TRUE(RowNames().empty());
    ASSERT_TRUE(history.Restore(history.m_nCurStep - 1, true)); // undo
    Refresh();
    EXPECT_EQ(Names(), RowNames());
    // Only "p" is left when the redo runs; these history steps do not bring "q" back, so the rows
    // must show the list as it stands.
    Doc().m_rgpMasks.pop_back();
    ASSERT_TRUE(history.Restore(history.m_nCurStep + 1, true)); // redo
    Refresh();
    EXPECT_EQ((std::vector<std::wstring>{L"p"}), RowNames());

    // Reload: the document read back from its stream.
    CTestStreamFile file;
    ASSERT_TRUE(file.Get());
    ASSERT_TRUE(Doc().Serialize(file.Get(), /*bLoad=*/false, /*bWithMasks=*/true));
    Doc().m_rgpMasks.clear();
    // A different mask stands in the document before loading, so a row "p" can only have come from
    // the stream.
    AddMask(L"other", CSizeI(40, 30), CRectI(0, 0, 1, 1));
    // Writing left the position at the end; reading has to begin at the start.
    file.Rewind();
    ASSERT_TRUE(Doc().Serialize(file.Get(), /*bLoad=*/true, /*bWithMasks=*/true));
    // Serialize is called directly here, so the flag that Refresh relies on is raised by hand.
    Doc().SetContentChangedFlag();
    Refresh();
    EXPECT_EQ((std::vector<std::wstring>{L"p"}), RowNames());
}
} // namespace
