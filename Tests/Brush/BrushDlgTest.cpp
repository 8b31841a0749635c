// The brush dialog: the preview square inside its area, the sliders set from the working brush within their ranges,
// the preview drawn as the brush's picture on black, and a slider's change rebuilding it.
#include "Src/Brush/BrushDlg.h"

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

TEST(BrushDlgTest, ThePreviewAreaBecomesASquareShrunkEquallyFromBothEnds)
{
    const struct
    {
        wxRect area, square;
    } rgCases[] = {
        {{10, 40, 180, 120}, {40, 40, 120, 120}}, // the dialog's 10-pixel margin, its left edge 30 further right
        {{10, 40, 120, 180}, {10, 70, 120, 120}},
        {{10, 40, 100, 100}, {10, 40, 100, 100}},
        {{10, 40, 181, 120}, {40, 40, 120, 120}},
    };
    for (const auto& c : rgCases)
        EXPECT_EQ(c.square, CBrushDlg::SquareIn(c.area)) << c.area.width << "x" << c.area.height;
}

TEST(BrushDlgTest, TheShippedLayoutShowsTheBrushOnABlackSquareAndFollowsTheSliders)
{
    CDialogTestEnv env;
    CBrushDlg dlg;
    ASSERT_TRUE(dlg.Create(CBrushDlg::LAYOUT_NAME, wxRect()));
    dlg.m_Brush.m_nBrushSize = 150;
    dlg.m_Brush.m_nSoftness = 20;
    dlg.m_Brush.m_nOpacity = 100;
    dlg.m_nMaxSize = 300;
    std::unique_ptr<CHalvicImage8> before, after;
    env.m_h.ExpectModal(CModalScript()
                            .Frames(2)
                            .Do("look",
                                [&](CSpriteHarness& h, CPopupSprite& popup) {
                                    EXPECT_EQ(1, dlg.GetSlider(CBrushDlg::IDC_SIZE)->GetMin());
                                    EXPECT_EQ(300, dlg.GetSlider(CBrushDlg::IDC_SIZE)->GetMax());
                                    EXPECT_EQ(150, dlg.GetSlider(CBrushDlg::IDC_SIZE)->GetRawValue());
                                    EXPECT_EQ(100, dlg.GetSlider(CBrushDlg::IDC_SOFTNESS)->GetMax());
                                    EXPECT_EQ(20, dlg.GetSlider(CBrushDlg::IDC_SOFTNESS)->GetRawValue());
                                    EXPECT_EQ(1, dlg.GetSlider(CBrushDlg::IDC_OPACITY)->GetMin());
                                    EXPECT_EQ(100, dlg.GetSlider(CBrushDlg::IDC_OPACITY)->GetMax());
                                    before = h.RenderNow(popup, CPixel8(40, 40, 40, 255));
                                    CSpriteHarness::WritePng(*before, "brush-dialog");
                                    dlg.GetSlider(CBrushDlg::IDC_SIZE)->SetValue(20, true);
                                })
                            .Frames(2)
                            .Do("smaller",
                                [&](CSpriteHarness& h, CPopupSprite& popup) {
                                    after = h.RenderNow(popup, CPixel8(40, 40, 40, 255));
                                })
                            .Click(CDialogSprite::ID_OK));
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), dlg.DoModal());
    // Layout: 300 wide, control 1057 at 220 + the 30-pixel title: area (10, 40, 280, 200), square (50, 40, 200, 200).
    const wxRect rc = dlg.GetPreviewRect();
    EXPECT_EQ(wxRect(50, 40, 200, 200), rc);
    EXPECT_EQ(200u, dlg.m_Brush.m_Icon.m_nWidth);
    ASSERT_TRUE(before && after);
    const wxPoint centre(rc.x + rc.width / 2, rc.y + rc.height / 2);
    // The brush of 150 (a 188-pixel mask) nearly fills the square: white at the centre, black in the corner.
    EXPECT_GT(before->GetPixel(centre.x, centre.y).r, 200);
    // The dialog is drawn slightly translucent over the grey backdrop: black shows as a dark grey.
    EXPECT_LT(before->GetPixel(rc.x + 1, rc.y + 1).r, 20);
    // Size 20: the centre stays white, a point 40 pixels out is now black.
    EXPECT_EQ(20, dlg.m_Brush.m_nBrushSize);
    EXPECT_GT(after->GetPixel(centre.x, centre.y).r, 200);
    EXPECT_GT(before->GetPixel(centre.x + 40, centre.y).r, 200);
    EXPECT_LT(after->GetPixel(centre.x + 40, centre.y).r, 20);
}
