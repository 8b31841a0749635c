// The lens blur dialog on the headless window with a hand-stepped worker: the depth mask's table (raw depths of the
// tunnel and horizon modes, the focus slider's sharp depth, the fast mask equal to the formula pixel by pixel), the
// opening state, the plain preview equal to the blur run directly with the chosen aperture, the aperture used upside
// down at turn 0 (a dot then shows it upright) and upright at 180, clicks and the hand cursor over the depth picture,
// the guides read back from the canvas, Apply's reset, OK's step that undoes but never replays, Cancel, and refused
// input (a missing, unreadable or short aperture strip, a bar smaller than one cell, bar ids beyond the bar).
#include "Src/Dialogs/Filters/LensBlurDlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Filters/EffectDialogTestKit.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"

using namespace EffectDialogTestKit;
using DEPTH = CLensBlurDlg::DEPTH_SETTINGS;

namespace
{
constexpr int TRIANGLE = 10; // the triangle pointing up: not symmetric top to bottom

// The focus point and the horizon are not parameters here: they keep the struct's own defaults
// unless a test sets them afterwards. The tunnel test depends on the default point being 500, 500.
DEPTH Settings(int nMode, int nFocus = 0, int nRadius = 8)
{
    DEPTH s;
    s.nMode = nMode;
    s.nFocus = nFocus;
    s.nRadius = nRadius;
    return s;
}

class LensBlurDlg : public CEffectDialogFixture
{
protected:
    // The cast gives null when the id belongs to no control or to one that is not a slider, so the
    // ids passed in must be those of sliders.
    static CSliderSprite* Slider(CLensBlurDlg& dlg, unsigned int nID)
    {
        return dynamic_cast<CSliderSprite*>(dlg.GetDlgItem(nID));
    }
    // The blur run directly on the layer as opened with aperture nAperture.
    std::unique_ptr<CHalvicImage16> Direct(const CHalvicImage16& source, int nAperture, double dRadius,
                                           double dDegrees, const CChannel8* pDepth = nullptr)
    {
        // The parameters hold bare pointers to this plane and to pDepth, so both must live until
        // RunDirect has returned.
        CChannel8 plane;
        EXPECT_TRUE(SkinPlane(L"aperture.png", nAperture, &plane));
        CLensBlur::_PARAM_ p;
        p.m_pAperture = &plane;
        p.m_pDepth = pDepth;
        p.m_dRadius = dRadius;
        // The turn goes through the dialog's own conversion, which turns 0 degrees into half a
        // turn. A plain change from degrees to radians would give the aperture the other way up
        // and no match with the preview.
        p.m_dAngle = CLensBlurDlg::ApertureAngle(dDegrees);
        auto pOut = std::make_unique<CHalvicImage16>();
        CLensBlur blur;
        CHalvicImage16 src;
        // The run takes a pointer it could write through, so it works on a copy and the caller's
        // picture stays untouched for further comparisons.
        EXPECT_TRUE(src.DuplicateFrom(&source));
        EXPECT_TRUE(AdjustTestKit::RunDirect(blur, &src, pOut.get(), &p));
        return pOut;
    }
};

// ==================================================================== the depth mask

TEST_F(LensBlurDlg, TunnelModeRunsFromZeroAtTheFocusPointToTheEdges)
{
    const DEPTH s = Settings(CLensBlurDlg::MODE_TUNNEL);
    // Positions are given in thousandths of the picture's width and height, so 500, 500 is the
    // centre whatever the size in pixels.
    EXPECT_EQ(0, CLensBlurDlg::RawDepth(s, 500, 500));
    // Left and top edges reach 255, the right and bottom ones (999 of 1001) stop just short.
    EXPECT_EQ(255, CLensBlurDlg::RawDepth(s, 0, 500));
    EXPECT_EQ(255, CLensBlurDlg::RawDepth(s, 500, 0));
    // The way to the right is counted up to 1001: 255 * 499 / 501 is just under 254. The tolerance
    // of one accepts it cut off or rounded.
    EXPECT_NEAR(254, CLensBlurDlg::RawDepth(s, 999, 500), 1);
    EXPECT_NEAR(254, CLensBlurDlg::RawDepth(s, 500, 999), 1);
    // Across, the point lies on the left edge and gives 255. Down, it gives a little less. The sum
    // or the mean of the two would not be 255.
    EXPECT_EQ(255, CLensBlurDlg::RawDepth(s, 0, 999)) << "the larger of across and down";
    // An off-centre focus point scales each side by its own way to the edge.
    DEPTH off = s;
    // To the left of this point there are 200 units, and to the right 1001 - 200 = 801. The next
    // checks use one side each.
    off.ptFocus = wxPoint(200, 800);
    EXPECT_EQ(0, CLensBlurDlg::RawDepth(off, 200, 800));
    // 255 * 100 / 200 is 127.5, and 127 is expected: the raw depth is cut off, not rounded.
    EXPECT_EQ(127, CLensBlurDlg::RawDepth(off, 100, 800));          // 100 / 200 of the way
    EXPECT_EQ(int(255 * 400.0 / 801), CLensBlurDlg::RawDepth(off, 600, 800));
}

TEST_F(LensBlurDlg, HorizonModeIsZeroAboveTheHorizonAndGrowsBelowIt)
{
    DEPTH s = Settings(CLensBlurDlg::MODE_HORIZON);
    // Below the horizon the depth grows over 1001 - 300 = 701 units. Row 650 is 350 of them down,
    // so it gives 255 * 350 / 701, which is cut to 127.
    s.nHorizon = 300;
    for (int py : {0, 150, 299})
        EXPECT_EQ(0, CLensBlurDlg::RawDepth(s, 900, py)) << py;
    // The horizon's own row still counts as depth 0. The column changes between these checks (900,
    // 0, 10) while the expected values depend on the row alone.
    EXPECT_EQ(0, CLensBlurDlg::RawDepth(s, 0, 300));
    EXPECT_EQ(int(255 * 350.0 / 701), CLensBlurDlg::RawDepth(s, 10, 650));
    EXPECT_NEAR(254, CLensBlurDlg::RawDepth(s, 10, 999), 1);
}

TEST_F(LensBlurDlg, TheFocusSliderChoosesWhichDepthIsSharp)
{
    // The full diameter is twice the radius, here 16. The expected diameters below are fractions
    // of it.
    const int R = 8, FULL = 2 * R;
    // 100: raw depth 0 sharp, the edges blurred.
    EXPECT_EQ(0, CLensBlurDlg::DepthDiameter(0, 100, R));
    EXPECT_GT(CLensBlurDlg::DepthDiameter(255, 100, R), 0);
    // 0: raw depth 255 sharp, the focus point with 0.85 of the full diameter.
    EXPECT_EQ(0, CLensBlurDlg::DepthDiameter(255, 0, R));
    // 16 * 0.85 is 13.6, and adding 0.5 before the cut rounds it to 14. Unlike the raw depth, the
    // diameter is rounded to the nearest whole number.
    EXPECT_EQ(int(FULL * 0.85 + 0.5), CLensBlurDlg::DepthDiameter(0, 0, R));
    // -10: every depth with at least half the full diameter; never beyond it.
    for (int r = 0; r <= 255; r++)
    {
        // R is half the full diameter, so at -10 no depth is left sharp.
        EXPECT_GE(CLensBlurDlg::DepthDiameter(r, -10, R), R) << r;
        // Radius 64 gives a full diameter of 128, which still fits the mask's single byte per
        // pixel.
        for (int nFocus : {-10, 0, 50, 100})
            EXPECT_LE(CLensBlurDlg::DepthDiameter(r, nFocus, 64), 128);
    }
}

// The mask as the formula gives it, pixel by pixel.
std::vector<uint8_t> FormulaMask(const DEPTH& s, int W, int H)
{
    std::vector<uint8_t> rg;
    // Rows form the outer loop because the result is compared byte for byte with the mask, which
    // is stored row by row. A pixel is brought to thousandths by integer division: column 1000 of
    // 1001 becomes 999, and the single column of a width of 1 becomes 0.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            rg.push_back(uint8_t(CLensBlurDlg::DepthDiameter(
                CLensBlurDlg::RawDepth(s, x * 1000 / W, y * 1000 / H), s.nFocus, s.nRadius)));
    return rg;
}

TEST_F(LensBlurDlg, TheMaskIsTheFormulaAtEveryPixelOnEvenAndOddSizes)
{
    // The off-centre focus point gives the four sides different lengths, so a mix-up of left and
    // right or of top and bottom shows in the comparison.
    DEPTH tunnel = Settings(CLensBlurDlg::MODE_TUNNEL, 40, 20);
    tunnel.ptFocus = wxPoint(730, 210);
    DEPTH horizon = Settings(CLensBlurDlg::MODE_HORIZON, -10, 64);
    horizon.nHorizon = 420;
    // On 1000 x 1000 each pixel falls on its own thousandth. On 1001 x 700 columns share and rows
    // skip thousandths, and 1 x 1 is the smallest mask there is.
    for (const DEPTH& s : {tunnel, horizon, Settings(CLensBlurDlg::MODE_TUNNEL, 100, 1)})
        for (const wxSize size : {wxSize(1000, 1000), wxSize(1001, 700), wxSize(1, 1)})
        {
            CChannel8 mask;
            ASSERT_TRUE(CLensBlurDlg::MakeDepthMask(s, size.x, size.y, &mask));
            // The size has to be right before the bytes are compared, since memcmp reads as many
            // bytes from the mask as the expected plane has.
            ASSERT_EQ(uint32_t(size.x), mask.m_nWidth);
            ASSERT_EQ(uint32_t(size.y), mask.m_nHeight);
            const std::vector<uint8_t> expected = FormulaMask(s, size.x, size.y);
            // The whole plane is compared in one call, which requires its rows to follow one
            // another without padding.
            EXPECT_EQ(0, std::memcmp(expected.data(), mask.m_pBits, expected.size()))
                << s.nMode << " " << size.x << "x" << size.y;
        }
    // The centre of a tunnel mask with focus 100 is sharp, its corners blurred; plain mode and no size make none.
    CChannel8 mask;
    ASSERT_TRUE(CLensBlurDlg::MakeDepthMask(Settings(CLensBlurDlg::MODE_TUNNEL, 100), 1001, 700, &mask));
    // Pixel 500, 350 of 1001 x 700 maps to 499, 500, one unit left of the focus point. Its raw
    // depth is 255 * 1 / 500, cut to 0, so the pixel is sharp although it misses the point by one.
    EXPECT_EQ(0, *mask.GetBuffer(500, 350));
    EXPECT_GT(*mask.GetBuffer(0, 0), 0);
    // The mask still holds the plane made above, so the refusal has to be read from the return
    // value and not from an empty mask.
    EXPECT_FALSE(CLensBlurDlg::MakeDepthMask(Settings(CLensBlurDlg::MODE_PLAIN), 10, 10, &mask));
    EXPECT_FALSE(CLensBlurDlg::MakeDepthMask(Settings(CLensBlurDlg::MODE_TUNNEL), 0, 10, &mask));
}

// ==================================================================== the dialog

TEST_F(LensBlurDlg, ItOpensInPlainModeOnTheFirstApertureAndPreviewsTheEvenBlur)
{
    OpenLayer(*TestImages::Noise16(48, 36, 3));
    // The layer is taken before the dialog exists. It is the source for the direct blurs and the
    // picture that Cancel must bring back.
    auto pOriginal = Layer();
    CLensBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(CLensBlurDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("opened",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        EXPECT_EQ(0, dlg.GetAperture());
                                        EXPECT_EQ(CLensBlurDlg::MODE_PLAIN, dlg.GetDepthMode());
                                        EXPECT_EQ(wxPoint(500, 500), dlg.GetFocusPoint());
                                        EXPECT_EQ(500, dlg.GetHorizon());
                                        // In these tests 1130 is the radius, 1147 the focus, 1149
                                        // the turn in degrees and 1140 the highlight, while 1145
                                        // is the button that shows the depth mode.
                                        EXPECT_EQ(8, Slider(dlg, 1130)->GetRawValue());
                                        EXPECT_EQ(64, Slider(dlg, 1130)->GetMax());
                                        EXPECT_EQ(-10, Slider(dlg, 1147)->GetMin());
                                        EXPECT_EQ(360, Slider(dlg, 1149)->GetMax());
                                        EXPECT_FALSE(Slider(dlg, 1147)->IsEnable()) << "focus unused in plain mode";
                                        auto* pDepth = dynamic_cast<CSButton*>(dlg.GetDlgItem(1145));
                                        ASSERT_TRUE(pDepth);
                                        EXPECT_TRUE(pDepth->IsComboMode());
                                        EXPECT_STREQ(Str("depthPlain"), pDepth->GetText());
                                        EXPECT_FALSE(dlg.GetDlgItem(1148)->IsVisible(false));
                                        // Two rows of six 40-pixel buttons over the 240 x 80 area.
                                        CShapePictureBar& bar = dlg.GetApertureBar();
                                        EXPECT_EQ(40, bar.GetCellSize());
                                        ASSERT_EQ(12, bar.GetPanel().GetItemCount());
                                        // Item 11 stands in column 11 % 6 = 5 and row 11 / 6 = 1,
                                        // which puts its corner at 200, 40.
                                        EXPECT_EQ(wxRect(40 * 5, 40, 40, 40), bar.GetPanel().GetItemAt(11)->rect);
                                        EXPECT_EQ(36u, bar.GetIcons().At(11)->m_nWidth);
                                        EXPECT_TRUE(bar.GetPanel().GetItem(0)->bChecked);
                                        EXPECT_FALSE(bar.GetPanel().GetItem(1)->bChecked);
                                        // The small picture has exactly the size of the depth area
                                        // in pixels.
                                        EXPECT_EQ(uint32_t(dlg.GetDepthRect().width), dlg.GetThumb().m_nWidth);
                                        EXPECT_EQ(uint32_t(dlg.GetDepthRect().height), dlg.GetThumb().m_nHeight);
                                        // The dialog starts this job by itself on opening, so the
                                        // job counts in the other tests begin at one as well.
                                        ASSERT_EQ(1u, m_worker.Jobs().size()) << "the first preview";
                                        // Without a depth plane the blur has the same radius over
                                        // the whole picture, which is what Direct does when pDepth
                                        // is left out.
                                        EXPECT_EQ(nullptr, dlg.GetParam().m_pDepth);
                                        ASSERT_TRUE(m_worker.RunToEnd());
                                        // The arguments are the opening state: aperture 0, radius
                                        // 8 and turn 0.
                                        EXPECT_TRUE(SameImages(*Direct(*pOriginal, 0, 8, 0), *Layer()));
                                        // The focus slider changes nothing in plain mode.
                                        Slider(dlg, 1147)->SetValue(70, /*bNotify=*/true);
                                    })
                                .Frames(2)
                                .Do("focus moved",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        ASSERT_TRUE(m_worker.RunToEnd());
                                        // The focus slider now stands at 70, and still no depth
                                        // plane is passed on, so the result must equal the first
                                        // preview.
                                        EXPECT_EQ(nullptr, dlg.GetParam().m_pDepth);
                                        EXPECT_TRUE(SameImages(*Direct(*pOriginal, 0, 8, 0), *Layer()));
                                        // Aperture 5 and radius 3: the blur follows.
                                        Slider(dlg, 1130)->SetValue(3, /*bNotify=*/false);
                                        // The radius was changed without a notification, so this
                                        // click brings both changes into the next preview. The
                                        // first number of the message is the index of the
                                        // aperture.
                                        dlg.PostMessage(MSG_PANEL_CLICKED, 5, 0, &dlg.GetApertureBar().GetPanel());
                                    })
                                .Frames(2)
                                .Do("aperture 5",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        ASSERT_TRUE(m_worker.RunToEnd());
                                        EXPECT_EQ(5, dlg.GetAperture());
                                        // The marks work like a radio group: choosing aperture 5
                                        // sets its mark and clears the one of aperture 0.
                                        EXPECT_TRUE(dlg.GetApertureBar().GetPanel().GetItem(5)->bChecked);
                                        EXPECT_FALSE(dlg.GetApertureBar().GetPanel().GetItem(0)->bChecked);
                                        EXPECT_TRUE(SameImages(*Direct(*pOriginal, 5, 3, 0), *Layer()));
                                    })
                                .Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(*pOriginal, *Layer())) << "Cancel gives the layer back";
}

// How far the light reaches above and below row y0 (rows of a dark ground of 0 do not count).
std::pair<int, int> LightReach(const CHalvicImage16& img, int y0)
{
    // Both ends start at y0, so a picture without light gives 0 and 0, and neither distance can
    // become negative.
    int nTop = y0, nBottom = y0;
    for (int y = 0; y < int(img.m_nHeight); y++)
        for (int x = 0; x < int(img.m_nWidth); x++)
            if (img.GetPixel(x, y).g > 0)
            {
                nTop = std::min(nTop, y);
                nBottom = std::max(nBottom, y);
            }
    // With y0 at 32 and light from row 20 to row 38 the result is 12 above and 6 below.
    return {y0 - nTop, nBottom - y0};
}

TEST_F(LensBlurDlg, TurnZeroUsesTheApertureUpsideDownSoABrightDotShowsTheTriangleUprightAndHalfATurnFlipsIt)
{
    // At radius 12 the light of a dot in the middle stays far from the borders of a picture 64
    // pixels wide, so the edges cannot cut the shape that is measured.
    const int SIDE = 64, C = 32;
    auto pDot = TestImages::Flat16(SIDE, SIDE, CPixel16(0, 0, 0, 65535));
    // The dot is written straight into the pixels at row * width + column. One bright pixel on
    // black makes the blur draw the shape of its kernel.
    pDot->m_pBits[C * SIDE + C] = CPixel16(65535, 65535, 65535, 65535);
    OpenLayer(*pDot);
    CLensBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(CLensBlurDlg::LAYOUT_NAME, wxRect()));
    // The reaches are kept outside the script because they are measured in two separate steps and
    // compared after the dialog has closed.
    std::pair<int, int> turn0, turn180;
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("triangle",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        m_worker.RunToEnd();
                                        // The radius is set silently, and the click on the
                                        // triangle posted next starts one preview with both
                                        // values.
                                        Slider(dlg, 1130)->SetValue(12, /*bNotify=*/false);
                                        dlg.PostMessage(MSG_PANEL_CLICKED, TRIANGLE, 0,
                                                        &dlg.GetApertureBar().GetPanel());
                                    })
                                .Frames(2)
                                .Do("turn 0",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        ASSERT_TRUE(m_worker.RunToEnd());
                                        turn0 = LightReach(*Layer(), C);
                                        // EXPECT_DOUBLE_EQ allows a difference of four units in
                                        // the last place. Pi in full double precision is about
                                        // 1e-11 away from this ten-decimal value and would fail,
                                        // so the dialog's constant has to match it.
                                        EXPECT_DOUBLE_EQ(3.1415926536, dlg.GetParam().m_dAngle);
                                        Slider(dlg, 1149)->SetValue(180, /*bNotify=*/true);
                                    })
                                .Frames(2)
                                .Do("turn 180",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        ASSERT_TRUE(m_worker.RunToEnd());
                                        turn180 = LightReach(*Layer(), C);
                                    })
                                .Click(CDialogSprite::ID_CANCEL));
    // The picture's triangle points up. The blur gathers each pixel from the kernel's taps, so a single dot spreads
    // into the kernel turned by half a turn: the kernel used upside down at turn 0 shows the triangle upright (its
    // tip reaching further above the dot than its base below), and half a turn shows it upside down.
    EXPECT_GT(turn0.first, turn0.second + 2) << "turn 0: the tip above";
    // The margin of two rows keeps a shape that is symmetric but for rounding from passing.
    // Reaches of 12 and 6 would pass, 12 and 11 would not.
    EXPECT_LT(turn180.first + 2, turn180.second) << "turn 180: the tip below";
}

TEST_F(LensBlurDlg, ClicksInTheDepthPicturePlaceTheFocusOrTheHorizonAndTheHandShowsOnlyThere)
{
    OpenLayer(*TestImages::Noise16(40, 30, 9));
    CLensBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(CLensBlurDlg::LAYOUT_NAME, wxRect()));
    // The presses pass their position as the first argument. The event is there because the
    // handler takes one.
    wxMouseEvent evt(wxEVT_LEFT_DOWN);
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("plain",
                     [&](CSpriteHarness& h, CPopupSprite&) {
                         m_worker.RunToEnd();
                         const wxRect rc = dlg.GetDepthRect();
                         // The handlers are called directly with dialog coordinates, so the focus
                         // point can be read on the next line without waiting for frames.
                         dlg.OnLButtonDown(rc.GetPosition() + wxPoint(10, 10), evt);
                         EXPECT_EQ(wxPoint(500, 500), dlg.GetFocusPoint()) << "plain mode ignores clicks";
                         dlg.OnSetCursor(rc.GetPosition() + wxPoint(10, 10));
                         EXPECT_NE(wxCURSOR_HAND, h.GetStandardCursor());
                         // Menu commands are 200 plus the place in the menu: 200 is plain, 201
                         // tunnel and 202 horizon.
                         dlg.PostMessage(MSG_MENU_COMMAND, 201, 0, nullptr);
                     })
                 .Frames(2)
                 .Do("tunnel",
                     [&](CSpriteHarness& h, CPopupSprite&) {
                         EXPECT_EQ(CLensBlurDlg::MODE_TUNNEL, dlg.GetDepthMode());
                         EXPECT_TRUE(Slider(dlg, 1147)->IsEnable());
                         EXPECT_STREQ(Str("depthTunnel"), dynamic_cast<CSButton*>(dlg.GetDlgItem(1145))->GetText());
                         // The second job comes from the change of mode, the first from the
                         // opening.
                         ASSERT_EQ(2u, m_worker.Jobs().size());
                         m_worker.RunToEnd();
                         ASSERT_NE(nullptr, dlg.GetParam().m_pDepth);
                         // The mask is made for the layer's 40 x 30 pixels and not for the size of
                         // the small depth picture on the dialog.
                         EXPECT_EQ(40u, dlg.GetDepthMask().m_nWidth) << "the output's size";
                         EXPECT_EQ(30u, dlg.GetDepthMask().m_nHeight);
                         const wxRect rc = dlg.GetDepthRect();
                         dlg.OnSetCursor(rc.GetPosition() + wxPoint(1, 1));
                         EXPECT_EQ(wxCURSOR_HAND, h.GetStandardCursor());
                         // An offset of the full width is the first column past the right edge,
                         // since a rectangle of width w covers the offsets 0 to w - 1.
                         dlg.OnSetCursor(rc.GetPosition() + wxPoint(rc.width, 0));
                         EXPECT_NE(wxCURSOR_HAND, h.GetStandardCursor()) << "just outside";
                         dlg.OnLButtonDown(rc.GetPosition() + wxPoint(rc.width / 4, rc.height * 3 / 4), evt);
                         // The divisions are repeated in the same order because they cut off: in a
                         // picture 200 wide and 150 high the press falls on 50, 112 and gives 250,
                         // 746, not 250, 750.
                         EXPECT_EQ(wxPoint(rc.width / 4 * 1000 / rc.width, rc.height * 3 / 4 * 1000 / rc.height),
                                   dlg.GetFocusPoint());
                         // One press is a column too far left, the other a row too far down. Had
                         // either been accepted, the focus point's height would have changed,
                         // which the next check would show.
                         dlg.OnLButtonDown(rc.GetPosition() + wxPoint(-1, 5), evt);
                         dlg.OnLButtonDown(rc.GetPosition() + wxPoint(5, rc.height), evt);
                         EXPECT_EQ(rc.height * 3 / 4 * 1000 / rc.height, dlg.GetFocusPoint().y)
                             << "presses outside change nothing";
                     })
                 .Frames(2)
                 .Do("horizon",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         m_worker.RunToEnd();
                         // The three jobs are the opening, the change to tunnel and the press
                         // inside. The two presses outside started none.
                         EXPECT_EQ(3u, m_worker.Jobs().size()) << "one preview for the one click inside";
                         dlg.PostMessage(MSG_MENU_COMMAND, 202, 0, nullptr);
                     })
                 .Frames(2)
                 .Do("place the horizon",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         m_worker.RunToEnd();
                         const wxPoint focus = dlg.GetFocusPoint();
                         const wxRect rc = dlg.GetDepthRect();
                         dlg.OnLButtonDown(rc.GetPosition() + wxPoint(3, rc.height / 5), evt);
                         // In horizon mode a press sets the height alone. The column, here 3, does
                         // not enter the expected value.
                         EXPECT_EQ(rc.height / 5 * 1000 / rc.height, dlg.GetHorizon());
                         EXPECT_EQ(focus, dlg.GetFocusPoint()) << "the focus point stays";
                         // Menu commands beyond the three modes are not modes.
                         dlg.PostMessage(MSG_MENU_COMMAND, 203, 0, nullptr);
                     })
                 .Frames(2)
                 .Do("still horizon",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // The mode is read after two frames, so the posted command 203 has had
                         // its turn and was ignored.
                         EXPECT_EQ(CLensBlurDlg::MODE_HORIZON, dlg.GetDepthMode());
                     })
                 .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(LensBlurDlg, TheDepthMenuOffersTheThreeModes)
{
    OpenLayer(*TestImages::Noise16(20, 20, 1));
    CLensBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(CLensBlurDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("pop", [&](CSpriteHarness&, CPopupSprite&) { dlg.OnDepthMode(); })
                                .Frames(2)
                                .Do("items",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        // The menu is looked at two frames after it was asked for,
                                        // once it has had time to appear.
                                        CSMenu& menu = dlg.GetDepthMenu();
                                        EXPECT_TRUE(menu.IsVisible(false));
                                        ASSERT_EQ(3u, menu.GetItemCount());
                                        const char* rgKeys[] = {"depthPlain", "depthTunnel", "depthHorizon"};
                                        for (size_t i = 0; i < 3; i++)
                                        {
                                            // This fixes the numbering that the other tests rely
                                            // on when they post 201 and 202 without opening the
                                            // menu.
                                            EXPECT_EQ(200 + i, menu.GetItem(i).nCommandID);
                                            EXPECT_EQ(std::wstring(Str(rgKeys[i])), menu.GetItem(i).szLabel);
                                        }
                                        // The menu is put away before the script clicks Cancel, so
                                        // the click meets the dialog without a popup open.
                                        menu.HideMenu();
                                    })
                                .Click(CDialogSprite::ID_CANCEL));
}

// A guide's pixel: its colour within the rounding of an opaque blend.
bool Near(CPixel8 p, CPixel8 c)
{
    // The bytes are widened to int before the subtraction, so a negative difference is right for
    // abs. Alpha is not compared.
    return std::abs(p.r - c.r) <= 2 && std::abs(p.g - c.g) <= 2 && std::abs(p.b - c.b) <= 2;
}

// Columns of row y whose pixel is c.
std::vector<int> ColumnsOf(const CHalvicImage8& img, int y, const wxRect& rc, CPixel8 c)
{
    std::vector<int> rg;
    // Row and columns are counted on the whole canvas, not within rc, which merely limits the
    // search. There is no bounds check, so rc has to lie inside the canvas.
    for (int x = rc.x; x < rc.x + rc.width; x++)
    {
        if (Near(img.m_pBits[size_t(y) * img.m_nWidth + size_t(x)], c))
            rg.push_back(x);
    }
    return rg;
}

// Runs of rows of column x whose pixel is c.
int RowRunsOf(const CHalvicImage8& img, int x, const wxRect& rc, CPixel8 c)
{
    int nRuns = 0;
    bool bIn = false;
    for (int y = rc.y; y < rc.y + rc.height; y++)
    {
        const bool b = Near(img.m_pBits[size_t(y) * img.m_nWidth + size_t(x)], c);
        // A run is counted at its first row, where the colour matches and the row before did not.
        // The sequence no, yes, yes, no, yes gives 2, so a line several rows thick counts once.
        nRuns += b && !bIn;
        bIn = b;
    }
    return nRuns;
}

TEST_F(LensBlurDlg, TheGuidesOfEachModeAreOnTheCanvas)
{
    // A black photo: the depth picture is black but for the guides.
    OpenLayer(*TestImages::Flat16(30, 30, CPixel16(0, 0, 0, 65535)));
    CLensBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(CLensBlurDlg::LAYOUT_NAME, wxRect()));
    // The light colour belongs to the plain grid and to the lines that meet at the tunnel's focus
    // point, the grey one to the tunnel's rectangles and the horizon's lines.
    const CPixel8 LIGHT(230, 230, 230, 255), GREY(128, 128, 128, 255);
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Frames(2)
                 .Do("plain",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         const wxRect rc = dlg.GetDepthRect();
                         // The one-argument Deflate changes the rectangle it is called on, so it
                         // works on a copy and rc keeps the full area. The grid is laid out inside
                         // a border of 2 pixels.
                         const wxRect in = wxRect(rc).Deflate(2);
                         std::vector<int> rgExpected;
                         // The five lines divide the width into sixths, each cut to a whole pixel:
                         // a width of 196 puts them at 32, 65, 98, 130 and 163.
                         for (int i = 1; i <= 5; i++)
                             rgExpected.push_back(in.x + in.width * i / 6);
                         // A row between the horizontal lines crosses the five vertical ones.
                         const int y = in.y + in.height / 12;
                         // The row lies halfway into the first sixth, clear of the horizontal
                         // lines. Comparing the exact columns also demands that each line is one
                         // pixel wide.
                         EXPECT_EQ(rgExpected, ColumnsOf(dlg.m_bmpCavas, y, rc, LIGHT));
                         // The same count is made across the horizontal lines, in a column halfway
                         // into the first sixth of the width.
                         EXPECT_EQ(5, RowRunsOf(dlg.m_bmpCavas, in.x + in.width / 12, rc, LIGHT));
                         dlg.PostMessage(MSG_MENU_COMMAND, 201, 0, nullptr);
                     })
                 .Frames(3)
                 .Do("tunnel",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         const wxRect rc = dlg.GetDepthRect();
                         // The column of the focus point crosses the top sides of five rectangles above it and
                         // their bottom sides below it (the four light lines meet at the focus point itself).
                         const int x = rc.x + 500 * rc.width / 1000, y = rc.y + 500 * rc.height / 1000;
                         // The area ends at row y - 5 and the one below starts at y + 5. The nine
                         // rows around the focus point are left out because the light lines
                         // crossing there would disturb the count.
                         const wxRect above(rc.x, rc.y, rc.width, y - 4 - rc.y);
                         const wxRect below(rc.x, y + 5, rc.width, rc.y + rc.height - y - 5);
                         EXPECT_EQ(5, RowRunsOf(dlg.m_bmpCavas, x, above, GREY));
                         EXPECT_EQ(5, RowRunsOf(dlg.m_bmpCavas, x, below, GREY));
                         EXPECT_EQ(0, RowRunsOf(dlg.m_bmpCavas, x, above, LIGHT)) << "no plain grid";
                         EXPECT_TRUE(Near(dlg.m_bmpCavas.m_pBits[size_t(y) * dlg.m_bmpCavas.m_nWidth + size_t(x)],
                                          LIGHT));
                         dlg.PostMessage(MSG_MENU_COMMAND, 202, 0, nullptr);
                     })
                 .Frames(3)
                 .Do("horizon",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         const wxRect rc = dlg.GetDepthRect();
                         // Six lines closing in on the horizon, the last the horizon itself.
                         EXPECT_EQ(6, RowRunsOf(dlg.m_bmpCavas, rc.x + 3, rc, GREY));
                         // The horizon has not been moved, so it stands at its opening value of
                         // 500 thousandths of the height.
                         const int yHorizon = rc.y + 500 * rc.height / 1000;
                         EXPECT_TRUE(Near(dlg.m_bmpCavas.m_pBits[size_t(yHorizon) * dlg.m_bmpCavas.m_nWidth +
                                                                 size_t(rc.x + 3)],
                                          GREY));
                     })
                 .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(LensBlurDlg, ApplyResetsRadiusTurnAndHighlightAndKeepsTheDepthChoices)
{
    OpenLayer(*TestImages::Noise16(32, 24, 4));
    auto pOriginal = Layer();
    CLensBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(CLensBlurDlg::LAYOUT_NAME, wxRect()));
    wxMouseEvent evt(wxEVT_LEFT_DOWN);
    wxPoint focus;
    std::unique_ptr<CHalvicImage16> pApplied;
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("set up",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // The opening preview is run to its end first, so the changes posted next
                         // start from an idle worker.
                         m_worker.RunToEnd();
                         dlg.PostMessage(MSG_MENU_COMMAND, 201, 0, nullptr);
                         dlg.PostMessage(MSG_PANEL_CLICKED, 3, 0, &dlg.GetApertureBar().GetPanel());
                     })
                 .Frames(2)
                 .Do("turned and boosted",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         m_worker.RunToEnd();
                         // The press moves the focus point away from the centre, so a reset to
                         // 500, 500 by Apply would be noticed.
                         dlg.OnLButtonDown(dlg.GetDepthRect().GetPosition() + wxPoint(7, 9), evt);
                         m_worker.RunToEnd();
                         focus = dlg.GetFocusPoint();
                         // Turn and highlight are set silently and the focus slider notifies last,
                         // so one preview takes in all three values.
                         Slider(dlg, 1149)->SetValue(90, false);
                         Slider(dlg, 1140)->SetValue(40, false);
                         Slider(dlg, 1147)->SetValue(30, true);
                     })
                 .Frames(2)
                 .Do("run", [&](CSpriteHarness&, CPopupSprite&) { m_worker.RunToEnd(); })
                 .Click(CDialogSprite::ID_APPLY)
                 .Frames(2)
                 .Do("applied",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         EXPECT_TRUE(dlg.IsApplied());
                         pApplied = Layer();
                         // The radius goes to 1 and not back to the 8 the dialog opened with.
                         EXPECT_EQ(1, Slider(dlg, 1130)->GetRawValue());
                         EXPECT_EQ(0, Slider(dlg, 1149)->GetRawValue());
                         EXPECT_EQ(0, Slider(dlg, 1140)->GetRawValue());
                         // The focus slider belongs to the depth choices, as do the mode, the
                         // focus point and the aperture checked next, so it keeps the 30 set
                         // above.
                         EXPECT_EQ(30, Slider(dlg, 1147)->GetRawValue());
                         EXPECT_EQ(CLensBlurDlg::MODE_TUNNEL, dlg.GetDepthMode());
                         EXPECT_EQ(focus, dlg.GetFocusPoint());
                         EXPECT_EQ(3, dlg.GetAperture());
                         // The reset starts a preview of its own. It must be run to its end before
                         // the parameters are read, so that they describe the state after the
                         // reset.
                         ASSERT_TRUE(m_worker.IsBusy()) << "the reset previews";
                         m_worker.RunToEnd();
                         EXPECT_EQ(1.0, dlg.GetParam().m_dRadius);
                         EXPECT_EQ(0, dlg.GetParam().m_nHighlight);
                     })
                 .Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(*pOriginal, *Layer())) << "Cancel after Apply gives the layer back";
    // Radius 1 still blurs with a 2-pixel kernel.
    CLensBlur::_PARAM_ one;
    // The plane is filled before the parameters point to it, and it stays alive until the direct
    // run below is over.
    CChannel8 plane;
    ASSERT_TRUE(SkinPlane(L"aperture.png", 0, &plane));
    one.m_pAperture = &plane;
    one.m_dRadius = 1;
    one.m_dAngle = CLensBlurDlg::ApertureAngle(0);
    CLensBlur blur;
    CHalvicImage16 src, out;
    ASSERT_TRUE(src.DuplicateFrom(pOriginal.get()));
    ASSERT_TRUE(AdjustTestKit::RunDirect(blur, &src, &out, &one));
    // The kernel is twice the radius wide, so radius 1 gives 2 pixels. That already changes noise,
    // so the preview after the reset is not a plain copy of the layer.
    EXPECT_EQ(2, blur.m_nMaskSize);
    EXPECT_FALSE(SameImages(*pOriginal, out));
}

TEST_F(LensBlurDlg, OKRecordsOneStepThatUndoesButNeverReplays)
{
    // The lambda receives the dialog and switches it to tunnel mode, so the recorded step comes
    // from a blur with a depth mask.
    ExpectOneUnreplayableStep<CLensBlurDlg>(*TestImages::Noise16(36, 28, 11), "hisLensBlur", [](CLensBlurDlg& dlg) {
        dlg.PostMessage(MSG_MENU_COMMAND, 201, 0, nullptr);
    });
}

// ==================================================================== refused input

TEST_F(LensBlurDlg, AMissingUnreadableOrShortApertureStripOrATooSmallBarKeepsTheDialogShut)
{
    OpenLayer(*TestImages::Noise16(20, 16, 2));
    {
        // The block limits the life of the replaced skin folder, so the last case below runs with
        // the normal strip and can fail for the size of the bar alone. At this point the new
        // folder has no aperture.png.
        CSkinFolder skin(m_env.m_dir.File("noskin/"), "aperture.png");
        ExpectRefusal<CLensBlurDlg>("missing");
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete on disk before the dialog tries to read it.
        std::ofstream(m_env.m_dir.File("noskin/aperture.png")) << "not a picture";
        ExpectRefusal<CLensBlurDlg>("unreadable");
        // Eleven cells are one short of the twelve the bar shows, so a picture that can be read is
        // refused for its size.
        WriteStrip(L"aperture.png", 11);
        ExpectRefusal<CLensBlurDlg>("eleven cells");
    }
    // A bar area smaller than one cell.
    m_env.WriteLayout("IDD_DLG_LENBLUR", ShrunkLayout("IDD_DLG_LENBLUR", "<pos>10,26</pos>\n      <size>240,80</size>",
                                                      "<pos>10,26</pos>\n      <size>20,6</size>"));
    ExpectRefusal<CLensBlurDlg>("bar too small");
}

TEST_F(LensBlurDlg, BarIdsBeyondTheTwelveAperturesAndOtherSendersAreIgnored)
{
    OpenLayer(*TestImages::Noise16(20, 16, 2));
    CLensBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(CLensBlurDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("post",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        m_worker.RunToEnd();
                                        // The valid ids run from 0 to 11, so 12 is the first one
                                        // past the end.
                                        dlg.PostMessage(MSG_PANEL_CLICKED, 12, 0, &dlg.GetApertureBar().GetPanel());
                                        // Here the id is valid but the sender is the view panel,
                                        // so the dialog has to look at who sent the message and
                                        // not at the number alone.
                                        dlg.PostMessage(MSG_PANEL_CLICKED, 3, 0, &dlg.GetViewPanel());
                                    })
                                .Frames(2)
                                .Do("unchanged",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        EXPECT_EQ(0, dlg.GetAperture());
                                        // The one job is the opening preview: neither message
                                        // started another.
                                        EXPECT_EQ(1u, m_worker.Jobs().size());
                                    })
                                .Click(CDialogSprite::ID_CANCEL));
}
} // namespace
