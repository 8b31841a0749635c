// The new-layer dialog on the shipped layout: the name in and out, the colour transparent on every run, the swatch
// over its checkerboard for opaque, half-transparent and transparent colours (and drawn at control 1063), the colour
// chooser's answer taken and its Cancel keeping the colour chosen before, Cancel of the dialog, and a layout whose
// swatch control is missing or empty.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Dialogs/General/NewLayerDlg.h"
#include "Tests/Dialogs/General/ColorPickerTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
// The shipped layout's swatch control: 40 x 40 at (75, 40), 30 pixels down in the dialog.
constexpr int SWATCH_X = 75;
constexpr int SWATCH_Y = 70;
constexpr int SWATCH_SIZE = 40;

// The checkerboard square colour at a swatch pixel.
int Board(int x, int y)
{
    return (x / 8 + y / 8) % 2 == 0 ? 255 : 128;
}

// Runs the dialog with the name and the script; the end code.
int RunDialog(CDialogTestEnv& env, CNewLayerDlg& dlg, const wchar_t* pszName, CModalScript script)
{
    dlg.m_strName = pszName;
    EXPECT_TRUE(dlg.Create(L"IDD_DLG_NEWLAYER", wxRect()));
    return env.m_h.RunModal(dlg, std::move(script));
}

std::string Layout(const std::string& szSwatch)
{
    return "<?xml version=\"1.0\"?><resource><object class=\"wxDialog\" name=\"IDD_DLG_NEWLAYER\">"
           "<title>dlgNewLayerTitle</title><size>320,140</size>"
           "<object class=\"wxTextCtrl\" name=\"1234\"><pos>75,8</pos><size>235,24</size></object>" +
           szSwatch +
           "<object class=\"wxButton\" name=\"1252\"><pos>125,47</pos><size>150,26</size><label>dlgChooseColor</label>"
           "</object><object class=\"wxButton\" name=\"5100\"><pos>1,105</pos><size>158,29</size><label>dlgOK</label>"
           "</object><object class=\"wxButton\" name=\"5101\"><pos>160,105</pos><size>158,29</size>"
           "<label>dlgCancel</label></object></object></resource>";
}
} // namespace

TEST(NewLayerDlg, OKWithoutAColourGivesTheNameAndTransparentBlack)
{
    CDialogTestEnv env;
    CNewLayerDlg dlg;
    dlg.m_pxColor = CPixel16(1, 2, 3, 4); // whatever it held, a run starts transparent
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK),
              RunDialog(env, dlg, L"Layer 2", CModalScript().Type(L"x").Click(CDialogSprite::ID_OK)));
    EXPECT_STREQ(L"Layer 2x", dlg.m_strName.m_pStr) << "the name is prefilled and focused";
    EXPECT_EQ(CPixel16(0, 0, 0, 0), dlg.m_pxColor);
}

TEST(NewLayerDlg, TheSwatchShowsTheColourOverTheCheckerboard)
{
    const struct
    {
        const char* pszWhat;
        CPixel16 answer; // what the chooser gives
        CPixel16 colour; // what the dialog then holds
    } rgCases[] = {
        {"opaque", CPixel16(0xFFFF, 0x2000, 0x8000, 0xFFFF), CPixel16(0xFFFF, 0x2000, 0x8000, 0xFFFF)},
        {"half-transparent", CPixel16(0xFFFF, 0, 0, 0x8000), CPixel16(0xFFFF, 0, 0, 0x8000)},
        // Alpha 0 is a cancelled choice: the colour stays transparent black, the swatch the bare board.
        {"transparent", CPixel16(0xFFFF, 0xFFFF, 0, 0), CPixel16(0, 0, 0, 0)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CDialogTestEnv env;
        ScopedColorPicker picker(c.answer);
        CNewLayerDlg dlg;
        std::unique_ptr<CHalvicImage8> frame;
        RunDialog(env, dlg, L"L",
            CModalScript()
                .Click(CNewLayerDlg::IDC_CHOOSE_COLOR)
                .Frames(2)
                .Do("look",
                    [&](CSpriteHarness& h, CPopupSprite& p) {
                        // A picture to look at, over a dark window; the checks read the dialog's own canvas.
                        CSpriteHarness::WritePng(*h.RenderNow(p, CPixel8(40, 40, 40, 255)),
                                                 std::string("new-layer-") + c.pszWhat);
                        frame = std::make_unique<CHalvicImage8>();
                        frame->DuplicateFrom(&p.m_bmpCavas);
                    })
                .Click(CDialogSprite::ID_OK));
        EXPECT_EQ(c.colour, dlg.m_pxColor);
        CPixel8 screen;
        CColorSpace::PixelToSRGB8(&c.colour, &screen, 1);
        const int a = screen.a;
        const CHalvicImage8& swatch = dlg.GetSwatch();
        ASSERT_EQ(static_cast<uint32_t>(SWATCH_SIZE), swatch.m_nWidth);
        ASSERT_EQ(static_cast<uint32_t>(SWATCH_SIZE), swatch.m_nHeight);
        ASSERT_TRUE(frame && frame->m_pBits);
        for (const wxPoint pt : {wxPoint(0, 0), wxPoint(8, 0), wxPoint(9, 9), wxPoint(20, 31), wxPoint(39, 39)})
        {
            const int board = Board(pt.x, pt.y);
            const CPixel8 expected(static_cast<uint8_t>((screen.r * a + board * (255 - a)) / 255),
                                   static_cast<uint8_t>((screen.g * a + board * (255 - a)) / 255),
                                   static_cast<uint8_t>((screen.b * a + board * (255 - a)) / 255), 255);
            EXPECT_EQ(expected, swatch.GetPixel(pt.x, pt.y)) << pt.x << "," << pt.y;
            EXPECT_EQ(expected, frame->GetPixel(SWATCH_X + pt.x, SWATCH_Y + pt.y)) << "drawn at 1063";
        }
    }
}

TEST(NewLayerDlg, CancellingTheColourChooserKeepsTheColourChosenBefore)
{
    CDialogTestEnv env;
    const CPixel16 red(0xFFFF, 0, 0, 0xFFFF);
    CPixel16 swatchBefore, swatchAfter;
    CNewLayerDlg dlg;
    ScopedColorPicker picker(red);
    RunDialog(env, dlg, L"L",
        CModalScript()
            .Click(CNewLayerDlg::IDC_CHOOSE_COLOR)
            .Do("cancel the next choice", [](CSpriteHarness&, CPopupSprite&) { SetColorPicker(&ScopedColorPicker::Cancel); })
            .Click(CNewLayerDlg::IDC_CHOOSE_COLOR)
            .Click(CDialogSprite::ID_OK));
    EXPECT_EQ(red, ScopedColorPicker::s_lastInitial) << "the chooser starts from the current colour";
    EXPECT_EQ(red, dlg.m_pxColor);
    CPixel8 screen;
    CColorSpace::PixelToSRGB8(&red, &screen, 1);
    EXPECT_EQ(CPixel8(screen.r, screen.g, screen.b, 255), dlg.GetSwatch().GetPixel(3, 3));
}

TEST(NewLayerDlg, CancelEndsWith5101)
{
    CDialogTestEnv env;
    ScopedColorPicker picker(CPixel16(0, 0xFFFF, 0, 0xFFFF));
    CNewLayerDlg dlg;
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL),
              RunDialog(env, dlg, L"L", CModalScript().Click(CNewLayerDlg::IDC_CHOOSE_COLOR).Click(CDialogSprite::ID_CANCEL)));
}

TEST(NewLayerDlg, ALayoutWithoutARealSwatchControlDoesNotOpen)
{
    for (const std::string& szSwatch :
         {std::string(), std::string("<object class=\"wxStaticText\" name=\"1063\"><pos>75,40</pos><size>0,40</size>"
                                     "</object>")})
    {
        CDialogTestEnv env;
        env.WriteLayout("IDD_DLG_NEWLAYER", Layout(szSwatch));
        CNewLayerDlg dlg;
        EXPECT_EQ(0, RunDialog(env, dlg, L"L", CModalScript().Click(CDialogSprite::ID_OK)));
        EXPECT_TRUE(env.m_h.GetModalStack().empty());
    }
}
