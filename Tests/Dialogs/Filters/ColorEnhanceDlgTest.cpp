// The vivid-colour dialog on the headless window with a hand-stepped worker: the three enhancements' records from
// the amount (20, 25 and 150 at the default 50), each variant equal to its algorithm run alone on the preview copy,
// four equal views at amount 0, OK on variant 2 giving the layer the colour adjustment of the full layer and one
// whole-document step named "SaturateImprove" that undoes and never replays, and OK on variant 0 closing as Cancel
// with nothing recorded.
#include "Src/Dialogs/Filters/ColorEnhanceDlg.h"

#include <gtest/gtest.h>

#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Filters/CompareDlgTestKit.h"

using EffectDialogTestKit::SameImages;

namespace
{
using ColorEnhanceDlg = CCompareDlgFixture;

// An unchecked cast: it holds because the tests call it only in steps where the popup on top is
// the CColorEnhanceDlg they have started.
CColorEnhanceDlg& AsDlg(CPopupSprite& p)
{
    return static_cast<CColorEnhanceDlg&>(p);
}
} // namespace

TEST_F(ColorEnhanceDlg, TheChainRunsTheThreeEnhancementsWithTheirShareOfTheAmount)
{
    const struct
    {
        int nAmount;
        // The shares are 40 and 50 percent of the amount and three times the amount. For 50 that
        // is 50 x 40 / 100 = 20, 50 x 50 / 100 = 25 and 50 x 3 = 150.
        int nFilm, nSaturation, nLocal;
    } rgCases[] = {
        {50, 20, 25, 150},
        {100, 40, 50, 300},
        // Integer shares: 7 x 40 / 100 = 2.8 and 7 x 50 / 100 = 3.5 are cut.
        {7, 2, 3, 21},
        {0, 0, 0, 0},
    };
    const auto pLayer = TestImages::Noise16(96, 64, /*nSeed=*/8);
    CColorEnhanceDlg dlg;
    Run(dlg, *pLayer,
        CModalScript()
            .Do("amounts",
                [&](CSpriteHarness& h, CPopupSprite& p) {
                    CColorEnhanceDlg& d = AsDlg(p);
                    for (const auto& c : rgCases)
                    {
                        SCOPED_TRACE(c.nAmount);
                        // The first case is the amount the dialog opens with, so its slider is
                        // left alone and the opening previews themselves are checked.
                        if (c.nAmount != d.GetAmount())
                            d.GetSlider().SetValue(c.nAmount, /*bNotify=*/true);
                        // The pump delivers the slider's message and Settle then lets the
                        // resulting previews finish. Reading the images earlier would compare
                        // those of the previous amount.
                        h.Pump();
                        Settle(h);
                        EXPECT_EQ(c.nFilm, d.GetFilmParam().m_nSaturation);
                        EXPECT_EQ(0, d.GetFilmParam().m_nExposure);
                        EXPECT_EQ(0, d.GetFilmParam().m_nGrain);
                        EXPECT_EQ(c.nSaturation, d.GetAdjustParam().m_nSat);
                        EXPECT_EQ(0, d.GetAdjustParam().m_nHue);
                        EXPECT_EQ(c.nLocal, d.GetContrastParam().m_nContrast);
                        // The leading 0 is a filler for the original at index 0, so that i can
                        // serve both as the variant and as the index of its value.
                        const int rgValues[] = {0, c.nFilm, c.nSaturation, c.nLocal};
                        for (int i = 1; i <= 3; ++i)
                            EXPECT_TRUE(SameImages(*Direct(d.GetImage(0), i, rgValues[i]), d.GetImage(i))) << i;
                    }
                })
            .Click(CDialogSprite::ID_CANCEL));
    // Looked at after the run, while dlg still exists, because the comparison is by the addresses
    // of its images. No variant takes another's result as its source, and the job's step number
    // tells which image it writes.
    for (const CSteppedWorker::JOB& job : m_worker.Jobs())
    {
        EXPECT_EQ(&dlg.GetImage(0), job.pSrc) << "every preview starts from the working copy";
        EXPECT_EQ(&dlg.GetImage(job.nStepID), job.pDst);
    }
}

TEST_F(ColorEnhanceDlg, AtAmountZeroAllFourViewsAreEqual)
{
    const auto pLayer = TestImages::Noise16(96, 64, /*nSeed=*/8);
    CColorEnhanceDlg dlg;
    Run(dlg, *pLayer,
        CModalScript()
            .Do("zero",
                [&](CSpriteHarness& h, CPopupSprite& p) {
                    CColorEnhanceDlg& d = AsDlg(p);
                    // The previews for the opening amount finish first, so the variants really
                    // have to be computed anew for 0.
                    Settle(h);
                    d.GetSlider().SetValue(0, /*bNotify=*/true);
                    h.Pump();
                    Settle(h);
                    for (int i = 1; i < CCompareDlg::VARIANTS; ++i)
                        EXPECT_TRUE(SameImages(d.GetImage(0), d.GetImage(i))) << i;
                })
            .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(ColorEnhanceDlg, OKOnAVariantComputesItOnTheFullLayerAndRecordsOneStepByItsName)
{
    const struct
    {
        int nVariant;
        const char* pszKey;
        int nValue; // the algorithm's value at the default amount 50
    } rgCases[] = {
        {1, "ColorContrasty", 20},
        {2, "SaturateImprove", 25},
        {3, "PaintRGB", 150},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszKey);
        // The document and the history belong to the fixture and are shared by all three rounds,
        // so each round empties them before it opens its own layer.
        m_doc.Free();
        m_history.Free();
        // Larger than the preview copy: the final step works on the full layer.
        const auto pLayer = TestImages::Noise16(1500, 1000, /*nSeed=*/9);
        CColorEnhanceDlg dlg;
        size_t nHeads = 0;
        const int nEnd = Run(dlg, *pLayer,
                             CModalScript()
                                 .Do("choose",
                                     [&](CSpriteHarness& h, CPopupSprite& p) {
                                         Settle(h);
                                         // Counted while the dialog is open, so that whatever was
                                         // recorded before OK is left out and only the step from
                                         // OK is added.
                                         nHeads = m_history.m_rgHeads.size();
                                         AsDlg(p).Select(c.nVariant);
                                     })
                                 .Click(CDialogSprite::ID_OK)
                                 .Do("final", [&](CSpriteHarness& h, CPopupSprite&) { Settle(h); }));
        ASSERT_EQ(int(CDialogSprite::ID_OK), nEnd);
        // Computed from the opened layer at its full size. A preview result merely scaled up would
        // not match pixel for pixel.
        EXPECT_TRUE(SameImages(*Direct(*m_pOpened, c.nVariant, c.nValue), *m_doc.GetCurImage()));
        ASSERT_EQ(nHeads + 1, m_history.m_rgHeads.size());
        const HIS_HEAD& head = m_history.m_rgHeads.back();
        EXPECT_STREQ(Str(c.pszKey), head.szName);
        EXPECT_EQ(HIS_TYPE_DOCUMENT, head.nType);
        EXPECT_EQ(0, head.bAutomation) << "schemes never replay it";
        EXPECT_EQ(0, head.nParamType);
        EXPECT_EQ(0, head.nParamLen);
        // nHeads - 1 is the index of the last step before OK. With two earlier steps the new one
        // has index 2 and the restore goes to index 1.
        ASSERT_TRUE(m_history.Restore(static_cast<int>(nHeads) - 1, /*bSkipIfCurrent=*/true));
        EXPECT_TRUE(SameImages(*m_pOpened, *m_doc.GetCurImage())) << "undo";
    }
}

TEST_F(ColorEnhanceDlg, OKOnTheOriginalClosesAsCancelWithNothingRecorded)
{
    const auto pLayer = TestImages::Noise16(96, 64, /*nSeed=*/8);
    CColorEnhanceDlg dlg;
    size_t nHeads = 0;
    size_t nJobs = 0;
    const int nEnd = Run(dlg, *pLayer,
                         CModalScript()
                             .Do("previewed",
                                 [&](CSpriteHarness& h, CPopupSprite&) {
                                     Settle(h);
                                     // Both counts are taken after the opening previews have
                                     // finished, so anything added later would come from OK. No
                                     // variant is selected here, which leaves the choice on the
                                     // original.
                                     nHeads = m_history.m_rgHeads.size();
                                     nJobs = m_worker.Jobs().size();
                                 })
                             .Click(CDialogSprite::ID_OK));
    // The button pressed was OK, yet the dialog reports Cancel, so a caller that looks at the
    // result sees that nothing has changed.
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), nEnd);
    EXPECT_TRUE(SameImages(*m_pOpened, *m_doc.GetCurImage()));
    EXPECT_EQ(nHeads, m_history.m_rgHeads.size());
    EXPECT_EQ(nJobs, m_worker.Jobs().size()) << "nothing is computed for the original";
}
