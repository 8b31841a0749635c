// The starlight dialog on the headless window with a hand-stepped worker: the opening state (star 4, photo colours,
// the sliders' starts) and its first preview, a star chosen on the bar, the colour boxes (the checked one clicked
// again previews once more), bar ids beyond the six stars, Apply's reset, OK's step that undoes but never replays,
// Cancel, and refused input (a missing, unreadable or short star strip, a bar smaller than one cell).
#include "Src/Dialogs/Filters/StarlightDlg.h"

#include <cstring>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Src/Dialogs/Filters/LensBlurDlg.h"
#include "Tests/Dialogs/Filters/EffectDialogTestKit.h"

using namespace EffectDialogTestKit;

namespace
{
// Each test puts a small dotted photo on the layer, creates the dialog and runs a script inside
// its modal loop. The script's steps post messages, click controls or move sliders, and later
// steps read back the controls, the parameter record and the worker's job list. Messages are
// posted and previews run as worker jobs, so a change is checked in a later step, usually after
// Settle. The helpers look controls up by their layout ids, compare the record's star with the
// strip picture, and build the photo.
class StarlightDlg : public CEffectDialogFixture
{
protected:
    // The cast gives null for a control of another kind, and the tests use the result directly, so
    // nID has to be a slider of the layout.
    static CSliderSprite* Slider(CStarlightDlg& dlg, unsigned int nID)
    {
        return dynamic_cast<CSliderSprite*>(dlg.GetDlgItem(nID));
    }
    // A box that isn't found reads as unchecked, so a false result alone doesn't prove that the
    // box exists. The colour box test covers this by seeing both 1150 and 1151 checked at some
    // step.
    static bool Checked(CStarlightDlg& dlg, unsigned int nID)
    {
        auto* p = dynamic_cast<CSCheckBox*>(dlg.GetDlgItem(nID));
        return p && p->IsCheck();
    }
    // Whether the last record's star is the green plane of cell n of "starlight.png".
    static bool StarIs(const CStarlightDlg& dlg, int n)
    {
        // The plane is filled from the strip first. The checks then run left to right: a failed
        // load or a null star gives false before anything is dereferenced, and equal byte sizes
        // are required before memcmp, which would otherwise read past the shorter plane.
        CChannel8 plane;
        const CChannel8* pStar = dlg.GetParam().m_pStar;
        return SkinPlane(L"starlight.png", n, &plane) && pStar && pStar->m_nbyteSize == plane.m_nbyteSize &&
               std::memcmp(pStar->m_pBits, plane.m_pBits, plane.m_nbyteSize) == 0;
    }
    // A dark photo with a few bright dots, so stars appear.
    static std::unique_ptr<CHalvicImage16> Dots()
    {
        auto p = TestImages::Flat16(64, 48, CPixel16(3000, 3000, 3000, 65535));
        // The 64 in the index is the width given to Flat16, so the dot at (40, 20) lands on pixel
        // 20 * 64 + 40 = 1320. A new size means changing both, and the dots must stay inside it.
        for (const wxPoint pt : {wxPoint(10, 10), wxPoint(40, 20), wxPoint(25, 37)})
            p->m_pBits[pt.y * 64 + pt.x] = CPixel16(20000, 50000, 65535, 65535);
        return p;
    }
    // The photo lives only until this statement ends, so OpenLayer has to take what it needs
    // before it returns.
    void OpenDots() { OpenLayer(*Dots()); }
};

TEST_F(StarlightDlg, ItOpensOnTheFifthStarWithPhotoColoursAndPreviewsAtOnce)
{
    OpenDots();
    // Taken before the dialog exists. It has to be a copy that previews don't touch, because it is
    // later expected to differ from the previewed layer and to match it again after Cancel.
    auto pOriginal = Layer();
    CStarlightDlg dlg;
    ASSERT_TRUE(dlg.Create(CStarlightDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("opened",
                                    [&](CSpriteHarness& h, CPopupSprite&) {
                                        // Stars count from 0, so 4 is the fifth of the six.
                                        EXPECT_EQ(4, dlg.GetStar());
                                        EXPECT_FALSE(dlg.IsColorful());
                                        EXPECT_TRUE(Checked(dlg, 1150));
                                        EXPECT_FALSE(Checked(dlg, 1151));
                                        EXPECT_EQ(32, Slider(dlg, 1130)->GetRawValue());
                                        EXPECT_EQ(1, Slider(dlg, 1130)->GetMin());
                                        EXPECT_EQ(64, Slider(dlg, 1130)->GetMax());
                                        EXPECT_EQ(50, Slider(dlg, 1140)->GetRawValue());
                                        EXPECT_EQ(50, Slider(dlg, 1118)->GetRawValue());
                                        EXPECT_EQ(360, Slider(dlg, 1149)->GetMax());
                                        CShapePictureBar& bar = dlg.GetStarBar();
                                        // 240 / 6 gives 40, which also fills the height of 40.
                                        EXPECT_EQ(40, bar.GetCellSize()) << "one row of six over 240 x 40";
                                        ASSERT_EQ(6, bar.GetPanel().GetItemCount());
                                        // The last cell starts at 5 * 40 = 200 and ends at the
                                        // bar's right edge, 240.
                                        EXPECT_EQ(wxRect(200, 0, 40, 40), bar.GetPanel().GetItemAt(5)->rect);
                                        EXPECT_TRUE(bar.GetPanel().GetItem(4)->bChecked);
                                        EXPECT_FALSE(bar.GetPanel().GetItem(0)->bChecked);
                                        // Nothing has been clicked or moved yet, so this job comes
                                        // from opening alone. It must exist before Settle finishes
                                        // it.
                                        ASSERT_FALSE(m_worker.Jobs().empty());
                                        Settle(h);
                                        EXPECT_FALSE(dlg.IsRePreviewPending());
                                        // The record as the controls give it.
                                        const CStarlight::_PARAM_& p = dlg.GetParam();
                                        EXPECT_EQ(32, p.m_nSize);
                                        EXPECT_EQ(50, p.m_nHighlight);
                                        EXPECT_EQ(50, p.m_nAmount);
                                        EXPECT_EQ(0, p.m_bColorful);
                                        // The expected angle goes through the lens blur dialog's
                                        // own conversion, so a change to that conversion moves
                                        // both sides together and this check only fails when the
                                        // two dialogs disagree.
                                        EXPECT_DOUBLE_EQ(CLensBlurDlg::ApertureAngle(0), p.m_dAngle);
                                        EXPECT_TRUE(StarIs(dlg, 4));
                                        EXPECT_FALSE(SameImages(*pOriginal, *Layer())) << "stars on the dots";
                                        // Posted, not called: the dialog handles it in the frames
                                        // that follow, so the result is checked in the next step.
                                        // The last argument names the sender, which has to be the
                                        // bar's own panel.
                                        dlg.PostMessage(MSG_PANEL_CLICKED, 1, 0, &dlg.GetStarBar().GetPanel());
                                    })
                                .Frames(2)
                                .Do("star 1",
                                    [&](CSpriteHarness& h, CPopupSprite&) {
                                        Settle(h);
                                        EXPECT_EQ(1, dlg.GetStar());
                                        EXPECT_TRUE(dlg.GetStarBar().GetPanel().GetItem(1)->bChecked);
                                        // The old star must lose its mark, since the bar shows one
                                        // choice at a time.
                                        EXPECT_FALSE(dlg.GetStarBar().GetPanel().GetItem(4)->bChecked);
                                        EXPECT_TRUE(StarIs(dlg, 1));
                                        // With bNotify true the dialog hears of the move and the
                                        // record follows. The next step expects the angle for 90
                                        // in it.
                                        Slider(dlg, 1149)->SetValue(90, /*bNotify=*/true);
                                    })
                                .Frames(2)
                                .Do("turned",
                                    [&](CSpriteHarness& h, CPopupSprite&) {
                                        Settle(h);
                                        EXPECT_DOUBLE_EQ(CLensBlurDlg::ApertureAngle(90), dlg.GetParam().m_dAngle);
                                    })
                                .Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(*pOriginal, *Layer())) << "Cancel gives the layer back";
}

TEST_F(StarlightDlg, TheColourBoxesSwitchEachOtherAndTheCheckedOneClickedAgainPreviewsOnceMore)
{
    OpenDots();
    CStarlightDlg dlg;
    ASSERT_TRUE(dlg.Create(CStarlightDlg::LAYOUT_NAME, wxRect()));
    // Declared outside the script because its steps are separate lambdas that share the count by
    // reference.
    size_t nJobs = 0;
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("opened",
                                    [&](CSpriteHarness& h, CPopupSprite&) {
                                        Settle(h);
                                        // The baseline is taken after Settle, so the opening
                                        // previews are already counted and later differences come
                                        // from the clicks alone.
                                        nJobs = m_worker.Jobs().size();
                                    })
                                .Click(CStarlightDlg::IDC_PHOTO_COLORS)
                                .Frames(2)
                                .Do("photo colours again",
                                    [&](CSpriteHarness& h, CPopupSprite&) {
                                        Settle(h);
                                        // The click changes no setting, yet it must add exactly
                                        // one job and must not clear the box, or neither colour
                                        // choice would be left checked.
                                        EXPECT_EQ(nJobs + 1, m_worker.Jobs().size());
                                        EXPECT_TRUE(Checked(dlg, 1150)) << "stays checked";
                                        EXPECT_FALSE(Checked(dlg, 1151));
                                        EXPECT_FALSE(dlg.IsColorful());
                                    })
                                .Click(CStarlightDlg::IDC_RAINBOW)
                                .Frames(2)
                                .Do("rainbow",
                                    [&](CSpriteHarness& h, CPopupSprite&) {
                                        Settle(h);
                                        // One job for the repeated photo click and one for this
                                        // click. Unchecking the other box must not add a third.
                                        EXPECT_EQ(nJobs + 2, m_worker.Jobs().size());
                                        EXPECT_TRUE(dlg.IsColorful());
                                        EXPECT_FALSE(Checked(dlg, 1150));
                                        EXPECT_TRUE(Checked(dlg, 1151));
                                        EXPECT_EQ(1, dlg.GetParam().m_bColorful);
                                        // Ids beyond the six stars, and other senders, choose nothing.
                                        dlg.PostMessage(MSG_PANEL_CLICKED, 6, 0, &dlg.GetStarBar().GetPanel());
                                        // Star 2 is a valid id, so only the sender, the view
                                        // panel, can make the dialog ignore this one.
                                        dlg.PostMessage(MSG_PANEL_CLICKED, 2, 0, &dlg.GetViewPanel());
                                    })
                                .Frames(2)
                                .Do("ignored",
                                    [&](CSpriteHarness& h, CPopupSprite&) {
                                        EXPECT_EQ(4, dlg.GetStar());
                                        // The count still stands at the two clicks, so neither
                                        // message started a preview.
                                        EXPECT_EQ(nJobs + 2, m_worker.Jobs().size());
                                    })
                                .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(StarlightDlg, ApplyResetsTheSlidersAndKeepsTheStarAndTheColours)
{
    OpenDots();
    auto pOriginal = Layer();
    size_t nJobs = 0;
    CStarlightDlg dlg;
    ASSERT_TRUE(dlg.Create(CStarlightDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("change",
                                    [&](CSpriteHarness& h, CPopupSprite&) {
                                        Settle(h);
                                        // All four sliders move away from their starting values
                                        // without notifying, so the star click and the Rainbow
                                        // click are what prompt the previews here.
                                        Slider(dlg, 1130)->SetValue(10, false);
                                        Slider(dlg, 1149)->SetValue(45, false);
                                        Slider(dlg, 1140)->SetValue(80, false);
                                        Slider(dlg, 1118)->SetValue(20, false);
                                        dlg.PostMessage(MSG_PANEL_CLICKED, 2, 0, &dlg.GetStarBar().GetPanel());
                                    })
                                .Click(CStarlightDlg::IDC_RAINBOW)
                                .Frames(2)
                                .Do("run",
                                    [&](CSpriteHarness& h, CPopupSprite&) {
                                        Settle(h);
                                        // Counted once the changes have settled, so jobs beyond
                                        // this number come after Apply.
                                        nJobs = m_worker.Jobs().size();
                                    })
                                .Click(CDialogSprite::ID_APPLY)
                                .Frames(2)
                                .Do("applied",
                                    [&](CSpriteHarness& h, CPopupSprite&) {
                                        EXPECT_TRUE(dlg.IsApplied());
                                        // The four values are the opening ones again, in place of
                                        // 10, 45, 80 and 20. The star and the colour choice below
                                        // aren't sliders and keep what was chosen.
                                        EXPECT_EQ(32, Slider(dlg, 1130)->GetRawValue());
                                        EXPECT_EQ(0, Slider(dlg, 1149)->GetRawValue());
                                        EXPECT_EQ(50, Slider(dlg, 1140)->GetRawValue());
                                        EXPECT_EQ(50, Slider(dlg, 1118)->GetRawValue());
                                        EXPECT_EQ(2, dlg.GetStar());
                                        EXPECT_TRUE(dlg.IsColorful());
                                        Settle(h);
                                        // Only growth is required, so the test doesn't fix how
                                        // many previews Apply and the reset take.
                                        EXPECT_GT(m_worker.Jobs().size(), nJobs) << "the reset previews";
                                        // Read after Settle, this shows that the reset reached the
                                        // record and not just the slider.
                                        EXPECT_EQ(32, dlg.GetParam().m_nSize);
                                        EXPECT_EQ(1, dlg.GetParam().m_bColorful);
                                    })
                                .Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(*pOriginal, *Layer())) << "Cancel after Apply gives the layer back";
}

TEST_F(StarlightDlg, OKRecordsOneStepThatUndoesButNeverReplays)
{
    // The helper is given the photo, so OpenDots isn't called here. The temporary photo lives
    // until the whole call ends. The lambda moves one slider with notification, so the step is
    // recorded from a changed setting.
    ExpectOneUnreplayableStep<CStarlightDlg>(*Dots(), "hisStarlight", [](CStarlightDlg& dlg) {
        dynamic_cast<CSliderSprite*>(dlg.GetDlgItem(CStarlightDlg::IDC_HIGHLIGHT))->SetValue(100, true);
    });
}

TEST_F(StarlightDlg, AMissingUnreadableOrShortStarStripOrATooSmallBarKeepsTheDialogShut)
{
    OpenDots();
    {
        // The inner block keeps the replaced skin folder to the three strip cases. The bar case
        // below must be refused for its size, not for its strip.
        CSkinFolder skin(m_env.m_dir.File("noskin/"), "starlight.png");
        // This case has to run first, because the following ones write a file under the same name.
        ExpectRefusal<CStarlightDlg>("missing");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the dialog tries to read it.
        std::ofstream(m_env.m_dir.File("noskin/starlight.png")) << "not a picture";
        ExpectRefusal<CStarlightDlg>("unreadable");
        // One cell fewer than the six stars, the closest count that must be refused.
        WriteStrip(L"starlight.png", 5);
        ExpectRefusal<CStarlightDlg>("five cells");
    }
    // The first size text has to match the layout's text, line break and indentation included.
    // Only the width changes, from 240 to 24, which is narrower than a single 40 pixel cell.
    m_env.WriteLayout("IDD_DLG_STARLIGHT",
                      ShrunkLayout("IDD_DLG_STARLIGHT", "<pos>10,26</pos>\n      <size>240,40</size>",
                                   "<pos>10,26</pos>\n      <size>24,40</size>"));
    // Runs last because the shrunk layout was written under the dialog's own name, so a dialog
    // created after it would get the small bar too.
    ExpectRefusal<CStarlightDlg>("bar too small");
}
} // namespace
