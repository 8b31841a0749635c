// The colour chooser on the shipped layout: where the wheel, the bar, the swatch and the presets lie; hue and
// saturation of wheel points (centre, the four directions, the tolerant rim); what wheel, bar and preset clicks
// choose; the system colour dialog's answer converted back by the exact inverse of the display conversion; Cancel
// and the close button keeping the caller's colour with alpha 0; an installed chooser taking the dialog's place.
#include <cstdlib>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"
#include "Tests/Dialogs/General/ColorPickerTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
// The shipped layout: 300 wide, the top edge of 1057 at 270 + 30 in the dialog.
constexpr int DIALOG_W = 300;
constexpr int EDGE_Y = 300;
constexpr int CENTER_X = (DIALOG_W - 40) / 2;
constexpr int CENTER_Y = EDGE_Y / 2 - 10;
constexpr int RADIUS = CENTER_X - 20;

const CPixel16 INITIAL(0x1234, 0x5678, 0x9ABC, 0x4321);

CPixel16 Opaque(CPixel16 px)
{
    px.a = 0xFFFF;
    return px;
}

CPixel16 Cancelled(CPixel16 px)
{
    px.a = 0;
    return px;
}

CColorPickerDlg& Picker(CPopupSprite& popup)
{
    return static_cast<CColorPickerDlg&>(popup);
}

// Runs HalvicPickAColor with the script inside its loop.
CPixel16 Pick(CDialogTestEnv& env, const CPixel16& initial, CModalScript script)
{
    env.m_h.ExpectModal(std::move(script));
    return HalvicPickAColor(initial);
}

// A click on a preset's cell of the panel.
CModalScript& ClickPreset(CModalScript& script, int nIndex)
{
    return script.Do("click preset " + std::to_string(nIndex), [nIndex](CSpriteHarness& h, CPopupSprite& popup) {
        h.Click(Picker(popup).GetPresetPanel(),
                wxPoint(nIndex % 8 * CColorPickerDlg::PRESET_CELL + 8, nIndex / 8 * CColorPickerDlg::PRESET_CELL + 8));
    });
}

// The system colour dialog's stand-in: records what it was shown and answers s_chosen (or cancels).
struct SystemDialogStandIn
{
    static inline CPixel8 s_shown;
    static inline CPixel8 s_chosen;
    static inline bool s_bOK = true;
    static inline int s_nCalls = 0;
    static bool Run(CPixel8 initial, CPixel8* pChosen)
    {
        ++s_nCalls;
        s_shown = initial;
        if (s_bOK)
            *pChosen = s_chosen;
        return s_bOK;
    }
};

class ScopedSystemDialog
{
public:
    ScopedSystemDialog(CPixel8 chosen, bool bOK)
    {
        SystemDialogStandIn::s_chosen = chosen;
        SystemDialogStandIn::s_bOK = bOK;
        SystemDialogStandIn::s_nCalls = 0;
        m_pfnOld = CColorPickerDlg::SetSystemColorDialog(&SystemDialogStandIn::Run);
    }
    ~ScopedSystemDialog() { CColorPickerDlg::SetSystemColorDialog(m_pfnOld); }

private:
    CColorPickerDlg::SystemColorFn m_pfnOld;
};

CPixel8 ToScreen(const CPixel16& px)
{
    CPixel8 out;
    CColorSpace::PixelToSRGB8(&px, &out, 1);
    return out;
}
} // namespace

TEST(ColorPicker, LaysOutWheelBarSwatchAndPresetsFromTheLayoutEdge)
{
    CDialogTestEnv env;
    Pick(env, INITIAL, CModalScript().Do("look", [](CSpriteHarness&, CPopupSprite& popup) {
                                         CColorPickerDlg& dlg = Picker(popup);
                                         EXPECT_EQ(wxPoint(CENTER_X, CENTER_Y), dlg.GetWheelCentre());
                                         EXPECT_EQ(RADIUS, dlg.GetWheelRadius());
                                         EXPECT_EQ(wxRect(DIALOG_W - 40, 40, 20, EDGE_Y - 60), dlg.GetBarRect());
                                         EXPECT_EQ(wxRect(10, EDGE_Y + 8, 31, 31), dlg.GetSwatchRect());
                                         CPanelSprite& panel = dlg.GetPresetPanel();
                                         EXPECT_EQ(wxRect(CENTER_X - 64, EDGE_Y - 40, 128, 32), panel.m_rectInParent);
                                         EXPECT_EQ(CColorPickerDlg::IDC_PRESETS, panel.m_nID);
                                         ASSERT_EQ(16, panel.GetItemCount());
                                         EXPECT_EQ(wxRect(0, 0, 16, 16), panel.GetItemAt(0)->rect);
                                         EXPECT_EQ(wxRect(112, 0, 16, 16), panel.GetItemAt(7)->rect);
                                         EXPECT_EQ(wxRect(0, 16, 16, 16), panel.GetItemAt(8)->rect);
                                         EXPECT_EQ(wxRect(112, 16, 16, 16), panel.GetItemAt(15)->rect);
                                     })
                                     .Click(CDialogSprite::ID_CANCEL));
}

TEST(ColorPicker, HueAndSaturationOfWheelPoints)
{
    CDialogTestEnv env;
    Pick(env, INITIAL, CModalScript().Do("measure", [](CSpriteHarness&, CPopupSprite& popup) {
        const CColorPickerDlg& dlg = Picker(popup);
        const struct
        {
            int dx, dy; // from the centre, y downwards as on the screen
            bool bTolerant;
            bool bOn;
            int nHue, nSat;
        } rgCases[] = {
            {0, 0, false, true, 49153, 0},            // the centre: no saturation (the hue of straight down)
            {RADIUS, 0, false, true, 0, 65535},       // right: hue 0 on the rim
            {0, -RADIUS, false, true, 16383, 65535},  // up: a quarter turn counter-clockwise
            {-RADIUS, 0, false, true, 32767, 65535},  // left: half a turn
            {0, RADIUS, false, true, 49153, 65535},   // down: -pi/2 truncated toward 0, then wrapped
            {RADIUS / 2, 0, false, true, 0, 32767},   // half way out
            {RADIUS + 1, 0, false, false, 0, 0},      // just outside
            {RADIUS + 5, 0, true, true, 0, 65535},    // tolerant: the rim's hue, full saturation
            {0, -RADIUS - 5, true, true, 16383, 65535},
            {RADIUS + 6, 0, true, false, 0, 0},       // beyond the tolerance
        };
        for (const auto& c : rgCases)
        {
            SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << (c.bTolerant ? " tolerant" : ""));
            uint16_t nHue = 1, nSat = 1;
            ASSERT_EQ(c.bOn, dlg.GetHueAndSat(CENTER_X + c.dx, CENTER_Y + c.dy, &nHue, &nSat, c.bTolerant));
            if (!c.bOn)
                continue;
            EXPECT_EQ(c.nHue, nHue);
            EXPECT_EQ(c.nSat, nSat);
        }
        // Hue grows counter-clockwise: a point above the right rim has a small positive hue.
        uint16_t nHue = 0, nSat = 0;
        ASSERT_TRUE(dlg.GetHueAndSat(CENTER_X + 50, CENTER_Y - 10, &nHue, &nSat, false));
        EXPECT_GT(nHue, 0);
        EXPECT_LT(nHue, 16383);
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST(ColorPicker, WheelAndBarClicksChooseByHSL)
{
    const struct
    {
        const char* pszWhat;
        wxPoint pt1, pt2; // two clicks
        int nHue, nSat, nLight;
    } rgCases[] = {
        // The centre gives a grey of middle lightness.
        {"centre", {CENTER_X, CENTER_Y}, {CENTER_X, CENTER_Y}, 0, 0, 32768},
        // Up to 5 pixels outside the rim: the rim's hue at full saturation.
        {"outside rim", {CENTER_X + RADIUS + 5, CENTER_Y}, {CENTER_X + RADIUS + 5, CENTER_Y}, 0, 65535, 32768},
        // Within 5 pixels above the bar: lightness 0; below it: 65535.
        {"above bar", {CENTER_X + RADIUS, CENTER_Y}, {DIALOG_W - 30, 36}, 0, 65535, 0},
        {"below bar", {CENTER_X + RADIUS, CENTER_Y}, {DIALOG_W - 30, EDGE_Y - 20 + 4}, 0, 65535, 65535},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CDialogTestEnv env;
        CPixel16 hslSeen;
        const CPixel16 result = Pick(env, INITIAL,
                                     CModalScript()
                                         .ClickAt(c.pt1)
                                         .ClickAt(c.pt2)
                                         .Do("hsl", [&](CSpriteHarness&, CPopupSprite& p) { hslSeen = Picker(p).GetHSL(); })
                                         .Click(CDialogSprite::ID_OK));
        CPixel16 expected(static_cast<uint16_t>(c.nHue), static_cast<uint16_t>(c.nSat),
                          static_cast<uint16_t>(c.nLight));
        CColorSpace::HSLToRGB(&expected, 1);
        EXPECT_EQ(Opaque(expected), result);
        if (c.nSat != 0)
        {
            EXPECT_EQ(c.nHue, hslSeen.r);
        }
        EXPECT_EQ(c.nSat, hslSeen.g);
        EXPECT_EQ(c.nLight, hslSeen.b);
    }
}

TEST(ColorPicker, DrawsTheWheelTheBarAndTheSwatchWithMarkersAtTheCurrentColour)
{
    CDialogTestEnv env;
    const wxPoint ptClick(CENTER_X + 60, CENTER_Y - 35);
    std::unique_ptr<CHalvicImage8> frame;
    wxPoint ptWheelMarker;
    int nBarMarker = 0;
    CPixel16 current;
    Pick(env, INITIAL,
         CModalScript()
             .ClickAt(ptClick)
             .ClickAt({DIALOG_W - 30, 40 + 60}) // a quarter down the bar
             .Frames(2)
             .Do("look",
                 [&](CSpriteHarness& h, CPopupSprite& p) {
                     // A picture to look at, over a dark window; the checks read the dialog's own canvas.
                     CSpriteHarness::WritePng(*h.RenderNow(p, CPixel8(40, 40, 40, 255)), "color-picker");
                     frame = std::make_unique<CHalvicImage8>();
                     frame->DuplicateFrom(&p.m_bmpCavas);
                     ptWheelMarker = Picker(p).GetWheelMarker();
                     nBarMarker = Picker(p).GetBarMarker();
                     current = Picker(p).GetColor();
                 })
             .Click(CDialogSprite::ID_CANCEL));
    ASSERT_TRUE(frame && frame->m_pBits);
    // The wheel marker is the wheel pixel whose hue and saturation are closest: the clicked one, give or take one.
    EXPECT_LE(std::abs(ptWheelMarker.x - ptClick.x), 1);
    EXPECT_LE(std::abs(ptWheelMarker.y - ptClick.y), 1);
    EXPECT_LE(std::abs(nBarMarker - 100), 1);
    // The swatch shows the current colour; the wheel's centre is a middle grey; the bar runs dark to light.
    const CPixel8 swatch = frame->GetPixel(20, EDGE_Y + 20);
    EXPECT_EQ(ToScreen(current).r, swatch.r);
    EXPECT_EQ(ToScreen(current).g, swatch.g);
    EXPECT_EQ(ToScreen(current).b, swatch.b);
    const CPixel8 centre = frame->GetPixel(CENTER_X, CENTER_Y);
    EXPECT_EQ(centre.r, centre.g);
    EXPECT_EQ(centre.g, centre.b);
    EXPECT_LT(frame->GetPixel(DIALOG_W - 35, 42).GetGray2(), frame->GetPixel(DIALOG_W - 35, EDGE_Y - 23).GetGray2());
}

TEST(ColorPicker, AWheelClickBringsTheLightnessBackToTheMiddle)
{
    CDialogTestEnv env;
    CPixel16 hslSeen;
    Pick(env, INITIAL,
         CModalScript()
             .ClickAt({DIALOG_W - 30, 36}) // lightness 0
             .ClickAt({CENTER_X - RADIUS / 2, CENTER_Y})
             .Do("hsl", [&](CSpriteHarness&, CPopupSprite& p) { hslSeen = Picker(p).GetHSL(); })
             .Click(CDialogSprite::ID_CANCEL));
    EXPECT_EQ(32767, hslSeen.r);
    EXPECT_EQ(32767, hslSeen.g);
    EXPECT_EQ(32768, hslSeen.b);
}

TEST(ColorPicker, PresetsAreReturnedBitExact)
{
    const CPixel16* pPresets = CColorPickerDlg::GetPresets();
    // The sixteen colours, red, green, blue.
    const uint16_t rgExpected[16][3] = {
        {0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0},       {0xFFFF, 0, 0},           {0, 0xFFFF, 0},
        {0, 0, 0xFFFF},           {0, 0xFFFF, 0xFFFF}, {0xFFFF, 0, 0xFFFF},  {0xFFFF, 0xFFFF, 0},
        {0x7FFF, 0x7FFF, 0x7FFF}, {0x4000, 0x4000, 0x4000}, {0xFFFF, 0x7FFF, 0x7FFF}, {0x7FFF, 0xFFFF, 0x7FFF},
        {0x7FFF, 0x7FFF, 0xFFFF}, {0x7FFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0x7FFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0x7FFF},
    };
    for (int i = 0; i < CColorPickerDlg::PRESET_COUNT; ++i)
    {
        SCOPED_TRACE(i);
        const CPixel16 expected(rgExpected[i][0], rgExpected[i][1], rgExpected[i][2], 0xFFFF);
        EXPECT_EQ(expected, pPresets[i]);
        CDialogTestEnv env;
        CModalScript script;
        // A wheel click first, so the preset has something to replace.
        script.ClickAt({CENTER_X + 20, CENTER_Y + 20});
        ClickPreset(script, i).Click(CDialogSprite::ID_OK);
        EXPECT_EQ(expected, Pick(env, INITIAL, std::move(script)));
    }
}

TEST(ColorPicker, CancelAndCloseKeepTheInitialColourWithAlphaZero)
{
    const struct
    {
        const char* pszWhat;
        std::function<void(CModalScript&)> fnEnd;
    } rgCases[] = {
        {"Cancel", [](CModalScript& s) { s.Click(CDialogSprite::ID_CANCEL); }},
        {"close button",
         [](CModalScript& s) {
             s.Do("close", [](CSpriteHarness& h, CPopupSprite& p) { h.Click(Picker(p).GetCloseButton()); });
         }},
        {"Escape", [](CModalScript& s) { s.Key(WXK_ESCAPE); }},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CDialogTestEnv env;
        CModalScript script;
        ClickPreset(script, 2).ClickAt({CENTER_X, CENTER_Y});
        c.fnEnd(script);
        EXPECT_EQ(Cancelled(INITIAL), Pick(env, INITIAL, std::move(script)));
    }
}

TEST(ColorPicker, OKWithoutAChangeReturnsTheInitialColourOpaque)
{
    CDialogTestEnv env;
    EXPECT_EQ(Opaque(INITIAL), Pick(env, INITIAL, CModalScript().Click(CDialogSprite::ID_OK)));
}

TEST(ColorPicker, AMissingLayoutGivesTheInitialColourWithAlphaZero)
{
    CDialogTestEnv env;
    env.WriteLayout("IDD_DLG_COLOR", "<resource><object class=\"wxDialog\" name=\"IDD_DLG_COLOR\">"
                                     "<size>300,350</size></object>"); // broken XML
    EXPECT_EQ(Cancelled(INITIAL), HalvicPickAColor(INITIAL));
}

TEST(ColorPicker, TheSystemDialogsAnswerComesBackThroughTheExactInverseOfTheDisplayConversion)
{
    // Saturated colours are where a per-channel curve alone goes wrong: the display conversion also changes primaries.
    const CPixel8 rgChosen[] = {CPixel8(255, 0, 0, 255), CPixel8(0, 200, 40, 255), CPixel8(20, 30, 250, 255),
                                CPixel8(128, 128, 128, 255), CPixel8(0, 0, 0, 255), CPixel8(255, 255, 255, 255)};
    for (const CPixel8& chosen : rgChosen)
    {
        SCOPED_TRACE(testing::Message() << int(chosen.r) << "," << int(chosen.g) << "," << int(chosen.b));
        CDialogTestEnv env;
        ScopedSystemDialog sys(chosen, true);
        const CPixel16 result = Pick(env, INITIAL, CModalScript().Click(CColorPickerDlg::IDC_SYSTEM_COLOR).Click(CDialogSprite::ID_OK));
        EXPECT_EQ(1, SystemDialogStandIn::s_nCalls);
        CPixel16 expected;
        CPixel8 chosenOpaque = chosen;
        CColorSpace::PixelFromSRGB8(&expected, &chosenOpaque, 1);
        EXPECT_EQ(Opaque(expected), result);
        // Shown again, the colour is exactly what the user picked.
        const CPixel8 shown = ToScreen(result);
        EXPECT_EQ(chosen.r, shown.r);
        EXPECT_EQ(chosen.g, shown.g);
        EXPECT_EQ(chosen.b, shown.b);
    }
}

TEST(ColorPicker, TheSystemDialogIsShownTheCurrentColourAndItsCancelChangesNothing)
{
    CDialogTestEnv env;
    ScopedSystemDialog sys(CPixel8(1, 2, 3, 255), false);
    CModalScript script;
    ClickPreset(script, 2).Click(CColorPickerDlg::IDC_SYSTEM_COLOR).Click(CDialogSprite::ID_OK);
    EXPECT_EQ(CColorPickerDlg::GetPresets()[2], Pick(env, INITIAL, std::move(script)));
    EXPECT_EQ(1, SystemDialogStandIn::s_nCalls);
    EXPECT_EQ(ToScreen(CColorPickerDlg::GetPresets()[2]).r, SystemDialogStandIn::s_shown.r);
    EXPECT_EQ(0, SystemDialogStandIn::s_shown.g);
}

TEST(ColorPicker, AnInstalledChooserTakesTheDialogsPlaceUntilRemoved)
{
    ScopedColorPicker picker(CPixel16(1, 2, 3, 0xFFFF));
    EXPECT_EQ(CPixel16(1, 2, 3, 0xFFFF), HalvicPickAColor(INITIAL));
    EXPECT_EQ(INITIAL, ScopedColorPicker::s_lastInitial);
    EXPECT_EQ(1, ScopedColorPicker::s_nCalls);
}
