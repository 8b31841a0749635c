// The curves dialog on the headless window with a hand-stepped worker: OK without edits records mode 0 with one
// identity block; red and green edited, OK on green records mode 2 with three blocks, whose replay stays within the
// sample blocks' error and which undo takes back; "No" to the bit-mode question changes nothing, "Yes" resets into
// 16-bit editing; the automatic curve on few counts is the identity and its points stay within their limits on dark
// and bright pictures; the adaptive curve rises from 0 to 65535; on a colour channel the other two are computed too;
// each channel keeps its points; a pick on a clear area leaves no swatch and on a ramp gives the disc's mean, with
// the marker at its level; Apply starts the curves anew and the next step is not replayable; Cancel after Applies
// gives the layer back; a 1 x 1 layer works and a layout without the curve's place refuses to open.
#include "Src/Dialogs/Filters/CurveDlg.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Tests/Dialogs/Filters/FilterDlgTestKit.h"

namespace
{
// The scheme runner rebuilds each curve from 132 samples, straight between them: against the dialog's own result on
// the noise layer the edited curves below move a component by at most this much (measured 46).
constexpr int MAX_REPLAY_ERROR = 56;

// Answers every question with the set button and counts them.
struct CAnswer
{
    // Puts Answer in the place of the dialog code's message box and keeps the function that was
    // there. The handler is passed as a plain function without an object, which is why the answer
    // and the collected texts are static members.
    explicit CAnswer(int nAnswer) : m_pfnOld(SetDialogMessageBox(&Answer)) { s_nAnswer = nAnswer; }
    // Puts the earlier handler back, so an answer holds just for the block its CAnswer is declared
    // in. The tests open an inner block for this.
    ~CAnswer() { SetDialogMessageBox(m_pfnOld); }
    static int Answer(const std::wstring& szText, int, int, bool)
    {
        s_rgAsked.push_back(szText);
        return s_nAnswer;
    }
    static inline int s_nAnswer = 0;
    static inline std::vector<std::wstring> s_rgAsked;
    DialogMessageBoxFn m_pfnOld;
};

// Helpers that act as the dialog's controls would: they post the message a control sends, pump it
// through, and leave the test to read the dialog's state. The worker runs by hand, so a preview
// job is finished by Settle or RunToEnd.
class CurveDlg : public CFilterDlgTestBase
{
protected:
    // Sends the tool panel's click message with the item's id and the panel as sender, without
    // going through pixel positions. The pump delivers it before the caller checks anything.
    static void Click(CCurveDlg& dlg, uint32_t nItem, CSpriteHarness& h)
    {
        dlg.PostMessage(MSG_PANEL_CLICKED, nItem, 0, &dlg.GetToolPanel());
        h.Pump();
    }
    // Channel commands are numbered in a row from CHANNEL_COMMAND, so the channel constant is
    // added as an offset. The dialog sees the same message as from its channel menu.
    static void Channel(CCurveDlg& dlg, int nChannel, CSpriteHarness& h)
    {
        dlg.PostMessage(MSG_MENU_COMMAND, CCurveDlg::CHANNEL_COMMAND + uint32_t(nChannel), 0, nullptr);
        h.Pump();
    }
    // The user drags the box's upper end point down to nY and lets go.
    static void Edit(CCurveDlg& dlg, int nY, CSpriteHarness& h)
    {
        // The box's own mouse handling is bypassed here, so both of its effects are made by hand:
        // the table is rebuilt from the moved point, and then the change message is posted.
        // Without the rebuild the dialog would be told of a change while the box still held the
        // old table.
        CCurveBox& box = dlg.GetCurveBox();
        box.m_rgPoints.back().y = nY;
        box.UpdateCurve(true);
        dlg.PostMessage(MSG_CURVE_CHANGED, 0, 0, &box);
        h.Pump();
    }
    // Finishes the worker first and pumps afterwards, so messages posted while it finishes are
    // handled before the test goes on.
    void Settle(CSpriteHarness& h)
    {
        m_worker.Finish(true);
        h.Pump();
    }
    // Entry i holds level i. The cast loses nothing as long as a curve has at most 65536 entries.
    static std::vector<uint16_t> Identity()
    {
        std::vector<uint16_t> rg(CURVE_ENTRIES);
        for (int i = 0; i < CURVE_ENTRIES; ++i)
            rg[size_t(i)] = uint16_t(i);
        return rg;
    }
    // The curve as the step record stores it, made with the production compressor, so the tests
    // compare bytes without knowing the format. The record sizes checked below put a block at 264
    // bytes.
    static std::vector<uint8_t> Block(const uint16_t* pCurve)
    {
        std::vector<uint8_t> rg(CURVE_BLOCK_BYTES);
        CompressCurve(pCurve, rg.data());
        return rg;
    }
    // Returns a copy, so a table read before a reset or a channel change can still be compared
    // afterwards.
    static std::vector<uint16_t> Curve(const CCurveDlg& dlg, int nChannel)
    {
        return std::vector<uint16_t>(dlg.GetChannelCurve(nChannel), dlg.GetChannelCurve(nChannel) + CURVE_ENTRIES);
    }
    // The two stored points of a channel as (x, y).
    static std::vector<std::pair<int, int>> Ends(const CCurveDlg& dlg, int nChannel)
    {
        // Reads the first two entries without asking for a count. That fits a channel holding just
        // its two end points, as after the automatic curve; with inner points the second pair
        // would be an inner one.
        const CCurveBox::_CTRL_POINT_* p = dlg.GetStoredPoints(nChannel);
        return {{p[0].x, p[0].y}, {p[1].x, p[1].y}};
    }
};

TEST_F(CurveDlg, OKWithoutEditsRecordsModeZeroAndOneIdentityBlock)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(60, 40));
    CCurveDlg dlg;
    ASSERT_TRUE(dlg.Create(CCurveDlg::LAYOUT_NAME, wxRect()));
    // Taken before the dialog opens, so the check after OK proves that exactly one step was added.
    const size_t nHeads = m_history.m_rgHeads.size();
    m_env.m_h.RunModal(dlg, CModalScript().Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        // Opening alone has to start a preview, before any input. A failing ASSERT in a script
        // step leaves just that lambda, not the test around it.
        ASSERT_EQ(1u, m_worker.Jobs().size());
        EXPECT_EQ(CCurveBox::BIT_MODE_8, dlg.GetCurveBox().GetBitMode());
        EXPECT_TRUE(dlg.GetCurveBox().m_bSmooth);
        EXPECT_EQ(CCurveBox::CHANNEL_MASTER, dlg.GetCurveBox().m_nChannel);
        EXPECT_EQ(std::wstring(Str("channelRGB")), dlg.GetChannelButton()->GetText());
        // The box is control 1120 made square on its bottom.
        const wxRect rcPlace = dlg.GetDlgItem(CCurveDlg::IDC_CURVE_PLACE)->m_rectInParent;
        // GetBottom gives the last row inside the rectangle, hence the + 1. A place 100 wide and
        // 150 high at y = 10 has its bottom at 159, so the box starts at 159 + 1 - 100 = 60 and
        // ends on the same row.
        EXPECT_EQ(wxRect(rcPlace.x, rcPlace.GetBottom() + 1 - rcPlace.width, rcPlace.width, rcPlace.width),
                  dlg.GetCurveBox().m_rectInParent);
        EXPECT_EQ(7, dlg.GetToolPanel().GetItemCount());
        // The preview is complete before the script clicks OK.
        ASSERT_TRUE(m_worker.RunToEnd());
    }).Click(CDialogSprite::ID_OK));
    EXPECT_TRUE(SameImages(*m_pOriginal, Layer())) << "identity curves change nothing";
    ASSERT_EQ(nHeads + 1, m_history.m_rgHeads.size());
    EXPECT_EQ(std::wstring(Str("hisCurve")), LastHead().szName);
    EXPECT_EQ(CCurveDlg::STEP_ID, LastHead().nParamType);
    EXPECT_EQ(1, LastHead().bAutomation);
    const std::vector<uint8_t> rgRecord = LastRecord();
    // One mode byte and one block of 264 bytes: 1 + 264 = 265.
    ASSERT_EQ(265u, rgRecord.size());
    EXPECT_EQ(0, rgRecord[0]);
    EXPECT_EQ(Block(Identity().data()), std::vector<uint8_t>(rgRecord.begin() + 1, rgRecord.end()));
}

// Two channels are edited and OK comes while green is shown. The result is checked in three ways:
// against the algorithm run directly with the same tables, against the bytes of the record, and by
// replaying that record on the untouched layer.
TEST_F(CurveDlg, RedThenGreenEditedAndOKOnGreenRecordsThreeBlocksThatReplayAndUndo)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(120, 80));
    CCurveDlg dlg;
    ASSERT_TRUE(dlg.Create(CCurveDlg::LAYOUT_NAME, wxRect()));
    std::vector<uint16_t> rgRed, rgGreen;
    CCurve::_PARAM_ previewed;
    const int nCode = m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("edit",
                     [&](CSpriteHarness& h, CPopupSprite&) {
                         Settle(h);
                         Channel(dlg, CCurveBox::CHANNEL_RED, h);
                         EXPECT_EQ(std::wstring(Str("channelR")), dlg.GetChannelButton()->GetText());
                         Edit(dlg, 50000, h);
                         Settle(h);
                         Channel(dlg, CCurveBox::CHANNEL_GREEN, h);
                         Edit(dlg, 30000, h);
                         // Both tables are copied while the dialog is still open. Red was edited
                         // before the switch to green, so this also shows that its table survived
                         // the switch.
                         rgRed = Curve(dlg, CCurveBox::CHANNEL_RED);
                         rgGreen = Curve(dlg, CCurveBox::CHANNEL_GREEN);
                         EXPECT_NE(Identity(), rgRed);
                         EXPECT_NE(Identity(), rgGreen);
                         // The mode follows the channel on show, yet the parameter covers the
                         // tables of all three colours.
                         EXPECT_EQ(CURVE_MODE_GREEN, dlg.GetParam().nMode);
                         EXPECT_EQ(3 * CURVE_ENTRIES, dlg.GetParam().nCount);
                         previewed = dlg.GetParam();
                         ASSERT_TRUE(m_worker.RunToEnd());
                     })
                 .Click(CDialogSprite::ID_OK));
    EXPECT_EQ(int(CDialogSprite::ID_OK), nCode);
    // The layer is the curve run directly with the previewed tables.
    std::vector<uint16_t> rgTables(rgRed);
    // The three tables lie one after the other in the order red, green, blue, which is also the
    // order of the blocks in the record.
    rgTables.insert(rgTables.end(), rgGreen.begin(), rgGreen.end());
    // Blue was not touched, but it still takes its place as an identity table.
    const std::vector<uint16_t> rgBlue = Identity();
    rgTables.insert(rgTables.end(), rgBlue.begin(), rgBlue.end());
    // Copying the parameter copied the pointer and not the tables, so it is set to the ones
    // assembled here. It is taken after the last insert, because an insert can move the vector's
    // storage.
    previewed.pCurves = rgTables.data();
    CCurve direct;
    CHalvicImage16 expected;
    RunDirect(direct, previewed, *m_pOriginal, &expected);
    EXPECT_TRUE(SameImages(expected, Layer()));

    const std::vector<uint8_t> rgRecord = LastRecord();
    // One mode byte and three blocks: 1 + 3 * 264 = 793. Red starts at byte 1, green at 265 and
    // blue at 529.
    ASSERT_EQ(793u, rgRecord.size());
    EXPECT_EQ(CURVE_MODE_GREEN, rgRecord[0]);
    EXPECT_EQ(Block(rgRed.data()), std::vector<uint8_t>(rgRecord.begin() + 1, rgRecord.begin() + 265));
    EXPECT_EQ(Block(rgGreen.data()), std::vector<uint8_t>(rgRecord.begin() + 265, rgRecord.begin() + 529));
    EXPECT_EQ(Block(rgBlue.data()), std::vector<uint8_t>(rgRecord.begin() + 529, rgRecord.end()));
    EXPECT_EQ(1, LastHead().bAutomation);

    CHalvicImage16 replayed;
    ASSERT_TRUE(Replay(CCurveDlg::STEP_ID, rgRecord, *m_pOriginal, &replayed));
    // Replay works from the compressed blocks, so the two images are compared by their largest
    // difference instead of for equality.
    const int nWorst = LargestDifference(Layer(), replayed);
    std::printf("curve replay: largest difference %d\n", nWorst);
    // A negative result is no difference at all, and the upper bound alone would let it pass.
    EXPECT_GE(nWorst, 0);
    EXPECT_LE(nWorst, MAX_REPLAY_ERROR);
    // Comes last, because the comparisons above need the edited layer.
    Undo();
    EXPECT_TRUE(SameImages(*m_pOriginal, Layer()));
}

// Blue is edited and left on show first, so that a reset would be visible in the channel, the
// table, the points and the bit mode. "No" must leave all four as they were; "Yes" on the same
// state must change them.
TEST_F(CurveDlg, NoToTheBitModeQuestionKeepsEverythingAndYesResetsIntoSixteenBits)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(40, 30));
    CCurveDlg dlg;
    ASSERT_TRUE(dlg.Create(CCurveDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("question", [&](CSpriteHarness& h, CPopupSprite&) {
        Settle(h);
        Channel(dlg, CCurveBox::CHANNEL_BLUE, h);
        Edit(dlg, 40000, h);
        Settle(h);
        const std::vector<uint16_t> rgBlue = Curve(dlg, CCurveBox::CHANNEL_BLUE);
        // Counted after Settle, so a later increase could only come from the answered question.
        const size_t nJobs = m_worker.Jobs().size();
        {
            CAnswer no(CDialogSprite::ID_NO);
            Click(dlg, CCurveDlg::ITEM_16BIT, h);
            ASSERT_EQ(1u, CAnswer::s_rgAsked.size());
            EXPECT_EQ(std::wstring(Str("bitmodeChangeWarning")), CAnswer::s_rgAsked[0]);
        }
        EXPECT_EQ(CCurveBox::BIT_MODE_8, dlg.GetCurveBox().GetBitMode());
        EXPECT_EQ(CCurveBox::CHANNEL_BLUE, dlg.GetCurveBox().m_nChannel);
        EXPECT_EQ(rgBlue, Curve(dlg, CCurveBox::CHANNEL_BLUE));
        // The table and the box's points are separate state, so both are checked.
        EXPECT_EQ(40000, dlg.GetCurveBox().m_rgPoints.back().y);
        EXPECT_EQ(nJobs, m_worker.Jobs().size()) << "nothing previewed";
        EXPECT_TRUE(dlg.GetToolPanel().GetItem(CCurveDlg::ITEM_8BIT)->bChecked);
        {
            CAnswer yes(CDialogSprite::ID_YES);
            Click(dlg, CCurveDlg::ITEM_16BIT, h);
        }
        EXPECT_EQ(CCurveBox::BIT_MODE_16, dlg.GetCurveBox().GetBitMode());
        EXPECT_EQ(CCurveBox::CHANNEL_MASTER, dlg.GetCurveBox().m_nChannel);
        // The reset reaches a channel's stored table even though the box now shows the master
        // channel.
        EXPECT_EQ(Identity(), Curve(dlg, CCurveBox::CHANNEL_BLUE));
        EXPECT_TRUE(dlg.GetToolPanel().GetItem(CCurveDlg::ITEM_16BIT)->bChecked);
        EXPECT_FALSE(dlg.GetToolPanel().GetItem(CCurveDlg::ITEM_8BIT)->bChecked);
    }).Click(CDialogSprite::ID_CANCEL));
}

// Each row is a flat picture, so all its counts fall on one level and the expected end points
// follow directly from that level and the limits. For level 1000, black stays at 1000 while white
// is held at 40000.
TEST_F(CurveDlg, TheAutomaticCurveKeepsItsPointsWithinTheirLimits)
{
    const struct
    {
        const char* pszWhat;
        CPixel16 px;
        uint32_t nSide;
        bool b16Bit;
        std::pair<int, int> black; // the expected end points
        std::pair<int, int> white;
    } rgCases[] = {
        // 4 x 4 pixels count 48 levels in the master channel, fewer than 300: the identity.
        {"few counts", CPixel16(30000, 30000, 30000), 4, true, {0, 0}, {65535, 65535}},
        // A dark picture: the black point at its level, the white point no lower than its limit 40000.
        {"dark", CPixel16(1000, 1000, 1000), 40, true, {1000, 0}, {40000, 65535}},
        // A bright one: the black point no higher than its limit 4000, the white point at its level.
        {"bright", CPixel16(60000, 60000, 60000), 40, false, {4000, 0}, {60000, 65535}},
    };
    // One document per case.
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        COVDoc doc;
        COVHistory history;
        auto pLayer = TestImages::Flat16(c.nSide, c.nSide, c.px);
        ASSERT_EQ(1, doc.AddImageLayer(pLayer.get(), L"flat", -1));
        ASSERT_TRUE(history.Create(&doc));
        m_host.m_pDoc = &doc;
        m_host.m_pHistory = &history;
        // Declared after the document and the history, so it is destroyed before them at the end
        // of each round.
        CCurveDlg dlg;
        ASSERT_TRUE(dlg.Create(CCurveDlg::LAYOUT_NAME, wxRect()));
        m_env.m_h.RunModal(dlg, CModalScript().Do("auto", [&](CSpriteHarness& h, CPopupSprite&) {
            Settle(h);
            // Switching the mode resets the curves, so it has to come before the automatic curve
            // is asked for.
            if (c.b16Bit)
            {
                CAnswer yes(CDialogSprite::ID_YES);
                Click(dlg, CCurveDlg::ITEM_16BIT, h);
                Settle(h);
            }
            Click(dlg, CCurveDlg::ITEM_AUTO, h);
            const auto rgEnds = Ends(dlg, CCurveBox::CHANNEL_MASTER);
            // The limits are checked apart from the exact points, so a failure shows whether a
            // limit was broken or just the value differs.
            EXPECT_LE(rgEnds[0].first, 4000);
            EXPECT_GE(rgEnds[1].first, 40000);
            EXPECT_EQ(c.black, rgEnds[0]);
            EXPECT_EQ(c.white, rgEnds[1]);
            // The whole table is compared just for the identity row, which is in 16-bit mode. The
            // 8-bit rebuild of the same two end points lies slightly above the identity; the box's
            // own tests expect 1007 at level 1000.
            if (c.black.first == 0 && c.white.first == 65535)
                EXPECT_EQ(Identity(), Curve(dlg, CCurveBox::CHANNEL_MASTER)) << "the identity in 16-bit editing";
            Settle(h);
        }).Click(CDialogSprite::ID_CANCEL));
    }
}

TEST_F(CurveDlg, TheAdaptiveCurveRisesFromZeroToFullAndAColourChannelComputesTheOtherTwo)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(80, 60));
    CCurveDlg dlg;
    ASSERT_TRUE(dlg.Create(CCurveDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("adaptive", [&](CSpriteHarness& h, CPopupSprite&) {
        Settle(h);
        Click(dlg, CCurveDlg::ITEM_ADAPTIVE, h);
        const std::vector<uint16_t> rg = Curve(dlg, CCurveBox::CHANNEL_MASTER);
        EXPECT_EQ(0, rg.front());
        EXPECT_EQ(65535, rg.back());
        // ASSERT ends the step at the first fall, where EXPECT could print a message for tens of
        // thousands of entries.
        for (size_t i = 1; i < rg.size(); ++i)
            ASSERT_LE(rg[i - 1], rg[i]) << "at " << i;
        EXPECT_EQ(rg, dlg.GetCurveBox().m_rgCurve) << "the box shows it";
        Settle(h);
        // On green: red and blue are computed too, and the box ends on green.
        Channel(dlg, CCurveBox::CHANNEL_GREEN, h);
        Settle(h);
        Click(dlg, CCurveDlg::ITEM_ADAPTIVE, h);
        EXPECT_EQ(CCurveBox::CHANNEL_GREEN, dlg.GetCurveBox().m_nChannel);
        // A single click on green must have changed red and blue as well.
        for (int c : {CCurveBox::CHANNEL_RED, CCurveBox::CHANNEL_GREEN, CCurveBox::CHANNEL_BLUE})
            EXPECT_NE(Identity(), Curve(dlg, c)) << "channel " << c;
        // Luminance stays untouched, so the click fills the three colour channels and not simply
        // every channel.
        EXPECT_EQ(Identity(), Curve(dlg, CCurveBox::CHANNEL_LUMINANCE));
        EXPECT_EQ(CURVE_MODE_GREEN, dlg.GetParam().nMode);
        Settle(h);
    }).Click(CDialogSprite::ID_CANCEL));
}

// Red is edited, green is looked at and red is shown again. Green's untouched 65535 proves that
// the edit did not leak, and red's 45000 that leaving the channel stored its points.
TEST_F(CurveDlg, EachChannelKeepsItsPoints)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(40, 30));
    CCurveDlg dlg;
    ASSERT_TRUE(dlg.Create(CCurveDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("channels", [&](CSpriteHarness& h, CPopupSprite&) {
        Settle(h);
        Channel(dlg, CCurveBox::CHANNEL_RED, h);
        Edit(dlg, 45000, h);
        Settle(h);
        Channel(dlg, CCurveBox::CHANNEL_GREEN, h);
        EXPECT_EQ(65535, dlg.GetCurveBox().m_rgPoints.back().y) << "green has its own points";
        Channel(dlg, CCurveBox::CHANNEL_RED, h);
        ASSERT_EQ(2u, dlg.GetCurveBox().m_rgPoints.size());
        EXPECT_EQ(45000, dlg.GetCurveBox().m_rgPoints.back().y) << "red's points again";
        EXPECT_EQ(CPixel8(80, 0, 0, 255).r, dlg.GetCurveBox().m_clrHistogram.r);
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST_F(CurveDlg, APickOnAClearAreaLeavesNoSwatchAndOnARampGivesTheDiscMeanWithItsMarker)
{
    // A ramp whose left quarter is clear.
    auto pRamp = TestImages::Ramp16(64, 48);
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            pRamp->m_pBits[y * 64 + x].a = 0;
    ASSERT_NO_FATAL_FAILURE(MakeLayerOf(*pRamp));
    CCurveDlg dlg;
    ASSERT_TRUE(dlg.Create(CCurveDlg::LAYOUT_NAME, wxRect()));
    // One complete pick: the tool button switches to the picture before the change and puts that
    // view into click mode, then the view's notification delivers the position and ends the
    // picking.
    auto pick = [&](CSpriteHarness& h, int x, int y) {
        Click(dlg, CCurveDlg::ITEM_PICK, h);
        EXPECT_TRUE(dlg.IsPicking());
        EXPECT_EQ(CFilterDialog::VIEW_BEFORE, dlg.GetViewMode());
        EXPECT_TRUE(dlg.GetBeforeView().IsClickFeedbackMode());
        // The position travels in one number, y above the low 16 bits and x in them, so x must lie
        // between 0 and 65535. The shift binds tighter than the or: (5, 20) gives 20 * 65536 + 5 =
        // 1310725.
        dlg.PostMessage(CSPicView::MSG_PICVIEW_NOTIFY, 1, int64_t(y) << 16 | x, &dlg.GetBeforeView());
        h.Pump();
        EXPECT_FALSE(dlg.IsPicking());
        EXPECT_FALSE(dlg.GetBeforeView().IsClickFeedbackMode());
        EXPECT_NE(CFilterDialog::VIEW_BEFORE, dlg.GetViewMode()) << "the view mode before picking";
    };
    m_env.m_h.RunModal(dlg, CModalScript().Do("picks", [&](CSpriteHarness& h, CPopupSprite&) {
        Settle(h);
        // The disc reaches 4 pixels to either side, so it covers columns 1 to 9, all within the 16
        // clear ones.
        pick(h, 5, 20);
        const CPixel16 clear = dlg.GetSampledColour();
        // The components are unsigned, so a sum of 0 means that every one of them is 0.
        EXPECT_EQ(0, clear.r + clear.g + clear.b + clear.a) << "no swatch";
        EXPECT_EQ(-1, dlg.GetMarkerX());
        // The disc of radius 5 round (40, 2): pixels above the picture count as (0, 0, 0, 0).
        pick(h, 40, 2);
        // The expected mean is summed here independently of the dialog. Columns 36 to 44 lie
        // inside the picture and right of its clear part, so x needs no check.
        uint64_t rgSum[4] = {};
        int nCount = 0;
        for (int dy = -5; dy <= 5; ++dy)
            for (int dx = -5; dx <= 5; ++dx)
            {
                // Pixels at distance exactly 5 are left out, which makes 69 pixels instead of 81.
                if (dx * dx + dy * dy >= 25)
                    continue;
                // Counted before the check for rows above the picture. Of the 69 pixels 12 lie
                // above it, so the sums of 57 pixels are divided by 69 and the mean gets lower;
                // counting after the check would give another result.
                ++nCount;
                const int x = 40 + dx, y = 2 + dy;
                if (y < 0)
                    continue;
                const CPixel16 p = m_pOriginal->GetPixel(x, y);
                rgSum[0] += p.r;
                rgSum[1] += p.g;
                rgSum[2] += p.b;
                rgSum[3] += p.a;
            }
        const CPixel16 sample = dlg.GetSampledColour();
        // The disc's mean, rounded to the nearest level.
        EXPECT_EQ((rgSum[0] + nCount / 2) / nCount, sample.r);
        EXPECT_EQ((rgSum[1] + nCount / 2) / nCount, sample.g);
        EXPECT_EQ((rgSum[2] + nCount / 2) / nCount, sample.b);
        EXPECT_EQ((rgSum[3] + nCount / 2) / nCount, sample.a);
        // The marker at the grey level: the sRGB-encoded level in 8-bit editing, the linear level in 16-bit editing.
        const wxRect rcBox = dlg.GetCurveBox().m_rectInParent;
        // The same margins as the box's curve area: it starts 12 pixels in and is 20 narrower than
        // the box, so a box of 161 has an area of 141.
        const int nLeft = rcBox.x + 12, nWidth = rcBox.width - 20, nGrey = sample.GetGray2();
        // Multiplied before the integer division, which cuts off the fraction: with a width of 141
        // and an encoded level of 128 the offset is 141 * 128 / 255 = 70.
        EXPECT_EQ(nLeft + nWidth * g_sRGBTab[nGrey] / 255, dlg.GetMarkerX());
        {
            CAnswer yes(CDialogSprite::ID_YES);
            Click(dlg, CCurveDlg::ITEM_16BIT, h);
        }
        // The sampled colour outlives the mode change; just the scale on which the marker is
        // placed differs.
        EXPECT_EQ(nLeft + nWidth * nGrey / 65535, dlg.GetMarkerX());
        // On the canvas: the marker's line runs under the box at that x.
        dlg.SetRedrawFlag();
        h.Pump();
        h.RenderFrame();
        CSpriteHarness::WritePng(dlg.m_bmpCavas, "CurveDlgMarker");
        // The first row under the box is y + height, so this reads the third row below it, clear
        // of the box's own drawing.
        const CPixel8 px = dlg.m_bmpCavas.GetPixel(dlg.GetMarkerX(), rcBox.y + rcBox.height + 2);
        EXPECT_EQ(230, px.r);
        EXPECT_EQ(230, px.g);
        Settle(h);
    }).Click(CDialogSprite::ID_CANCEL));
}

// The inner block covers Apply followed by OK, the rest Cancel after two Applies, with a new
// dialog on the same layer.
TEST_F(CurveDlg, ApplyStartsTheCurvesAnewAndCancelAfterTwoAppliesGivesTheLayerBack)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(40, 30));
    {
        CCurveDlg dlg;
        ASSERT_TRUE(dlg.Create(CCurveDlg::LAYOUT_NAME, wxRect()));
        m_env.m_h.RunModal(dlg, CModalScript()
                                    .Do("edit",
                                        [&](CSpriteHarness& h, CPopupSprite&) {
                                            Settle(h);
                                            Edit(dlg, 40000, h);
                                            ASSERT_TRUE(m_worker.RunToEnd());
                                        })
                                    .Click(CDialogSprite::ID_APPLY)
                                    .Do("anew",
                                        [&](CSpriteHarness& h, CPopupSprite&) {
                                            // Apply has to reset all channels, not just the edited
                                            // one, or the curve would act a second time on the
                                            // layer it has already changed.
                                            for (int c = 0; c < CCurveDlg::CHANNELS; ++c)
                                                EXPECT_EQ(Identity(), Curve(dlg, c)) << "channel " << c;
                                            EXPECT_EQ(65535, dlg.GetCurveBox().m_rgPoints.back().y);
                                            Settle(h);
                                        })
                                    .Click(CDialogSprite::ID_OK));
        EXPECT_EQ(0, LastHead().bAutomation) << "a step after Apply cannot be replayed";
    }
    // Brings the layer back to the original, which the comparison at the end relies on.
    Undo();
    // The number of steps that Cancel has to return to, taken after the undo and before the second
    // dialog.
    const size_t nHeads = m_history.m_rgHeads.size();
    CCurveDlg dlg;
    ASSERT_TRUE(dlg.Create(CCurveDlg::LAYOUT_NAME, wxRect()));
    // Used for both rounds. Because Apply resets the curves, the second round sets the same end
    // point again on a layer that the first has already changed.
    auto edit = [&](CSpriteHarness& h, CPopupSprite&) {
        Settle(h);
        Edit(dlg, 30000, h);
        ASSERT_TRUE(m_worker.RunToEnd());
    };
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("first", edit)
                                .Click(CDialogSprite::ID_APPLY)
                                .Do("second", edit)
                                .Click(CDialogSprite::ID_APPLY)
                                .Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(*m_pOriginal, Layer()));
    EXPECT_EQ(nHeads, m_history.m_rgHeads.size());
}

TEST_F(CurveDlg, AOnePixelLayerOpensAndALayoutWithoutTheCurvePlaceDoesNot)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(1, 1));
    {
        CCurveDlg dlg;
        ASSERT_TRUE(dlg.Create(CCurveDlg::LAYOUT_NAME, wxRect()));
        m_env.m_h.RunModal(dlg, CModalScript().Do("run", [&](CSpriteHarness& h, CPopupSprite&) {
            ASSERT_TRUE(m_worker.RunToEnd());
            h.Pump();
            // A single pixel gives 3 counts in the master channel, far fewer than the 300 the
            // automatic curve needs, so this runs its path for too few counts.
            Click(dlg, CCurveDlg::ITEM_AUTO, h);
            ASSERT_TRUE(m_worker.RunToEnd());
        }).Click(CDialogSprite::ID_OK));
    }
    // Has the buttons and the text but no control 1120, from whose rectangle the dialog places its
    // curve box.
    m_env.WriteLayout("IDD_DLG_CURVE_NO_BOX", R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxDialog" name="IDD_DLG_CURVE_NO_BOX">
    <size>260,200</size>
    <object class="wxButton" name="1119"><pos>10,4</pos><size>80,24</size><label>channelRGB</label></object>
    <object class="wxButton" name="1122"><pos>100,4</pos><size>80,24</size><label>dlgReset</label></object>
    <object class="wxStaticText" name="1121"><pos>10,120</pos><size>240,30</size><label></label></object>
    <object class="wxButton" name="5100"><pos>1,165</pos><size>66,29</size><label>dlgOK</label></object>
    <object class="wxButton" name="5101"><pos>67,165</pos><size>66,29</size><label>dlgCancel</label></object>
  </object>
</resource>
)");
    const size_t nJobs = m_worker.Jobs().size();
    CCurveDlg dlg;
    // Creating the dialog still succeeds; the refusal comes from DoModal, which returns 0. No
    // script is needed, and the unchanged job count shows that no preview was started.
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_CURVE_NO_BOX", wxRect()));
    EXPECT_EQ(0, dlg.DoModal());
    EXPECT_EQ(nJobs, m_worker.Jobs().size());
}
} // namespace
