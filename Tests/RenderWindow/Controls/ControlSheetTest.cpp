// Writes a sheet of every control and window-level sprite in each of its states, rendered frame by frame with the
// real text backend, into the build tree for a person to review: <build>/RenderWindow/control-sheet.png.
#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/ClickWave.h"
#include "Lib/RenderWindow/Controls/FadeEffect.h"
#include "Lib/RenderWindow/Controls/MoveOverSprite.h"
#include "Tests/RenderWindow/Controls/ControlsTestEnv.h"

using ControlsTestEnv::CControlsCore;

namespace
{
constexpr int SHEET_W = 980;
constexpr int SHEET_H = 1010;
constexpr int SKIN_PAGE = 3;

// A hover-lit sample control: a rounded panel with a caption, composited at the eased alpha.
class CSamplePanel : public CMoveOverSprite
{
public:
    bool RenderBaseLayer(unsigned int now) override
    {
        CMoveOverSprite::RenderBaseLayer(now);
        if (!m_bRedraw || !m_bmpCavas.m_pBits)
            return false;
        CBasicImageResource& res = g_App.m_BasicRes;
        res.ExpandImage(&m_bmpCavas, &res.m_imgRoundFrame, 0, 0);
        CHalvicImage8 text;
        if (res.StringToBitmap(L"Hover-lit panel", &text, nullptr, 0, 0, nullptr, false))
            CBasicImageResource::BlendText(&m_bmpCavas, &text, (m_rectInParent.width - int(text.m_nWidth)) / 2,
                                           (m_rectInParent.height - int(text.m_nHeight)) / 2,
                                           g_App.m_Skin.m_rgSkinColor[0], wxRect());
        return true;
    }
};

class CSheet
{
public:
    CSheet()
    {
        EXPECT_TRUE(m_img.Create(SHEET_W, SHEET_H));
        std::fill_n(m_img.m_pBits, m_img.m_nTotalPixel, Page());
    }
    static CPixel8 Page() { return g_App.m_Skin.m_rgSkinColor[SKIN_PAGE]; }

    void Heading(const wchar_t* pszText, int x, int y) { Text(pszText, x, y, 4, true); }
    void Caption(const wchar_t* pszText, int x, int y) { Text(pszText, x, y, 1, false); }
    void Text(const wchar_t* pszText, int x, int y, int nColour, bool bBold)
    {
        CHalvicImage8 mask;
        ASSERT_TRUE(g_App.m_BasicRes.StringToBitmap(pszText, &mask, nullptr, 0, 0, nullptr, bBold));
        CBasicImageResource::BlendText(&m_img, &mask, x, y, g_App.m_Skin.m_rgSkinColor[nColour], wxRect());
    }
    // The sprite's subtree rendered at now over the page colour, placed at (x, y), with a caption below it.
    void Sprite(CSprite& sprite, uint32_t now, int x, int y, const wchar_t* pszCaption)
    {
        CHalvicImage8 pic;
        ASSERT_TRUE(CFrameDriver::RenderSprite(sprite, now, &pic, Page()));
        Put(pic, x, y);
        if (pszCaption)
            Caption(pszCaption, x, y + static_cast<int>(pic.m_nHeight) + 4);
    }
    // Like Sprite, over what the sheet already shows there (for effects that lie over other things).
    void Over(CSprite& sprite, uint32_t now, int x, int y)
    {
        sprite.OnRender(now);
        std::lock_guard<std::recursive_mutex> own(sprite.m_csLock);
        const wxRect& r = sprite.m_rectInParent;
        CHalvicImage8 under;
        ASSERT_TRUE(under.Create(r.width, r.height));
        for (int yy = 0; yy < r.height; yy++)
            for (int xx = 0; xx < r.width; xx++)
                under.PutPixel(xx, yy, m_img.GetPixelSafe(x + xx, y + yy));
        sprite.MergeBlock(&under, 0, 0, r.width, r.height, false, r);
        Put(under, x, y);
    }
    void Put(const CHalvicImage8& pic, int x, int y)
    {
        CBasicImageResource::BlendImage(&m_img, &pic, x, y, false, wxRect(), 256);
    }

    CHalvicImage8 m_img;
};

// A button of the sheet: a child of the page sprite, 110 x 30.
void MakeButton(CSButton& b, CSprite& page, const wchar_t* pszLabel, const wchar_t* pszIcon = nullptr,
                bool bIconAbove = false, int w = 110, int h = 30)
{
    ASSERT_TRUE(b.Create(&page, nullptr, 1, wxRect(0, 0, w, h), 0, pszLabel, pszIcon, bIconAbove));
}
} // namespace

TEST(ControlSheet, WritesEveryControlInEachStateForReview)
{
    // The real text backend: a person reads these labels.
    CControlsCore core(SHEET_W, SHEET_H, /*bFixedText=*/false);
    ASSERT_TRUE(core.m_bCreated);
    CFrameDriver& driver = core.m_driver;
    CSheet sheet;
    TestSprites::CLogSprite page("page", nullptr);
    ASSERT_TRUE(page.Create(nullptr, &core, 1, wxRect(0, 0, SHEET_W, SHEET_H), 10));

    // ---------------------------------------------------------------- window frame
    sheet.Heading(L"Window frame", 16, 10);
    {
        CControlsCore window(460, 110, false);
        CFrameDriver& d = window.m_driver;
        d.Step();
        sheet.Sprite(window.GetFrame(), d.Now(), 16, 32, L"Frame with its caption buttons");
        // The close button hovered.
        CSButton& close = window.GetFrame().GetButton(CFrame::ID_CLOSE);
        wxMouseEvent evt = ControlsTestEnv::Mouse(wxEVT_MOTION);
        close.OnMouseMove(wxPoint(10, 10), evt);
        d.Run(7);
        window.GetFrame().SetRedrawFlag();
        sheet.Sprite(window.GetFrame(), d.Now(), 500, 32, L"Close button hovered");
        close.OnMouseMove(wxPoint(-10, 10), evt);
        // Full-screen layout: the one restore button.
        window.GetFrame().PostMessage(MSG_BUTTON_CLICKED, CFrame::ID_FULL_SCREEN, 0, nullptr);
        window.DeliverPendingMessages();
        window.SetClientSize(320, 110);
        d.Run(8);
        window.GetFrame().SetRedrawFlag();
        sheet.Sprite(window.GetFrame(), d.Now(), 16, 176, L"Full screen: the restore button only");
    }

    // ---------------------------------------------------------------- buttons
    int y = 346;
    sheet.Heading(L"Buttons", 16, y - 26);
    {
        struct STATE
        {
            const wchar_t* pszCaption;
            const wchar_t* pszLabel;
        };
        CSButton idle, hovered, pressed, checked, disabled, iconAbove, iconLeft, combo, transparent, clipped;
        MakeButton(idle, page, L"Apply");
        MakeButton(hovered, page, L"Apply");
        MakeButton(pressed, page, L"Apply");
        MakeButton(checked, page, L"Apply");
        MakeButton(disabled, page, L"Apply");
        MakeButton(iconAbove, page, L"Close", L"close.png", true, 80, 50);
        MakeButton(iconLeft, page, L"Maximise", L"cross.png", false, 120, 30);
        combo.SetComboMode();
        MakeButton(combo, page, L"Mode");
        MakeButton(transparent, page, L"Flat");
        transparent.SetTransparent();
        MakeButton(clipped, page, L"A label far too long for it");

        wxMouseEvent evt = ControlsTestEnv::Mouse(wxEVT_MOTION);
        hovered.OnMouseMove(wxPoint(5, 5), evt);
        pressed.OnMouseMove(wxPoint(5, 5), evt);
        pressed.OnLButtonDown(wxPoint(5, 5), evt);
        checked.Check(true);
        disabled.EnableButton(false);
        for (int i = 0; i < 8; i++)
            for (CSButton* p : {&idle, &hovered, &pressed, &checked, &disabled, &transparent})
                p->OnRender(driver.Now() + i * 50);
        core.HideTip();

        const struct
        {
            CSButton* p;
            const wchar_t* pszCaption;
        } rgItems[] = {
            {&idle, L"At rest"},        {&hovered, L"Hovered"},   {&pressed, L"Pressed"},
            {&checked, L"Checked"},     {&disabled, L"Disabled"}, {&transparent, L"Transparent"},
            {&combo, L"Combo"},         {&clipped, L"Clipped label"},
        };
        int x = 16;
        for (const auto& item : rgItems)
        {
            item.p->SetRedrawFlag();
            sheet.Sprite(*item.p, driver.Now(), x, y, item.pszCaption);
            x += 120;
        }
        y += 70;
        iconAbove.SetRedrawFlag();
        iconLeft.SetRedrawFlag();
        sheet.Sprite(iconAbove, driver.Now(), 16, y, L"Icon above");
        sheet.Sprite(iconLeft, driver.Now(), 136, y + 10, L"Icon left");
        // The clipped label's full text is its tip.
        ASSERT_TRUE(core.ShowTipAt(0, 0, clipped.GetTip().c_str(), false, false, false));
        core.GetTip().SetRedrawFlag();
        sheet.Sprite(core.GetTip(), driver.Now(), 296, y + 14, L"Its tip");
        core.HideTip();
        for (CSButton* p : {&idle, &hovered, &pressed, &checked, &disabled, &iconAbove, &iconLeft, &combo,
                            &transparent, &clipped})
            p->ReleaseMouseCapture();
    }

    // ---------------------------------------------------------------- tips and hover-lit control
    y += 100;
    sheet.Heading(L"Tips", 16, y - 26);
    {
        ASSERT_TRUE(core.ShowTipAt(0, 0, L"A plain tip", false, false, false));
        sheet.Sprite(core.GetTip(), driver.Now(), 16, y, L"Plain");
        ASSERT_TRUE(core.ShowTipAt(100, 0, L"A tip with a pointer", true, false, false));
        sheet.Sprite(core.GetTip(), driver.Now(), 150, y, L"Pointer");
        ASSERT_TRUE(core.ShowTipAt(0, 0, L"Two lines:\\nthe second one", false, true, false));
        sheet.Sprite(core.GetTip(), driver.Now(), 330, y, L"Two lines, opaque");
        CHalvicImage8 picture;
        ASSERT_TRUE(picture.LoadFile(g_App.m_BasicRes.GetSkinPath(L"title.png").c_str()));
        ASSERT_TRUE(core.ShowTipAt(0, 0, &picture));
        sheet.Sprite(core.GetTip(), driver.Now(), 500, y, L"Picture tip");
        core.HideTip();
    }
    {
        CSamplePanel idle, lit;
        ASSERT_TRUE(idle.Create(&page, nullptr, 2, wxRect(0, 0, 140, 40), 0));
        ASSERT_TRUE(lit.Create(&page, nullptr, 3, wxRect(0, 0, 140, 40), 0));
        wxMouseEvent evt = ControlsTestEnv::Mouse(wxEVT_MOTION);
        lit.OnMouseMove(wxPoint(5, 5), evt);
        for (int i = 0; i < 10; i++)
        {
            idle.OnRender(driver.Now());
            lit.OnRender(driver.Now());
        }
        EXPECT_EQ(192, idle.m_nAlpha.load());
        EXPECT_EQ(253, lit.m_nAlpha.load());
        sheet.Sprite(idle, driver.Now(), 690, y, L"Mouse-over: idle (192)");
        sheet.Sprite(lit, driver.Now(), 830, y, L"Hovered (253)");
        lit.ReleaseMouseCapture();
    }

    // ---------------------------------------------------------------- busy wheel
    y += 100;
    sheet.Heading(L"Busy wheel", 16, y - 26);
    {
        core.BeginWaitCursor(CRectI(0, 0, 170, 170));
        core.SetProgress(42);
        sheet.Sprite(core.GetProgress(), 12345, 16, y, L"With 42 (full-size number)");
        core.EndWaitCursor();
        core.BeginWaitCursor(CRectI(0, 0, 100, 100));
        core.SetProgress(7);
        sheet.Sprite(core.GetProgress(), 23456, 210, y, L"100 px, 07 scaled");
        core.EndWaitCursor();
        core.BeginWaitCursor(CRectI(0, 0, 64, 64));
        sheet.Sprite(core.GetProgress(), 34567, 350, y, L"No number");
        core.EndWaitCursor();
    }

    // ---------------------------------------------------------------- effects, focus mark, backdrop
    {
        const int x0 = 480;
        sheet.Heading(L"Effects", x0, y - 26);
        // A click ripple over a button, a quarter of its life in.
        CSButton target;
        MakeButton(target, page, L"Clicked");
        sheet.Sprite(target, driver.Now(), x0 + 45, y + 85, nullptr);
        core.SetMousePosition(wxPoint(100, 100));
        core.AddClickWave();
        CSprite* pWave = nullptr;
        for (CSprite* p : core.GetTopSprites())
            if (p->m_nZOrder == CClickWave::Z_ORDER)
                pWave = p;
        ASSERT_NE(nullptr, pWave);
        sheet.Over(*pWave, driver.Now() + 125, x0, y);
        sheet.Caption(L"Click ripple at 125 ms", x0 + 30, y + 205);

        // A fade of a panel: frames 1, 4 and 8.
        CHalvicImage8 panel;
        ASSERT_TRUE(panel.Create(110, 50));
        ASSERT_TRUE(g_App.m_BasicRes.ExpandImage(&panel, &g_App.m_BasicRes.m_imgRoundFrame, 0, 0));
        CHalvicImage8 text;
        ASSERT_TRUE(g_App.m_BasicRes.StringToBitmap(L"Fading", &text, nullptr, 0, 0, nullptr, true));
        CBasicImageResource::BlendText(&panel, &text, 30, 17, g_App.m_Skin.m_rgSkinColor[0], wxRect());
        for (int n : {1, 4, 8})
        {
            CSFadeEffect fade;
            ASSERT_TRUE(fade.SetFadeOriginal(&panel, false));
            ASSERT_TRUE(fade.Create(nullptr, &core, 0, wxRect(0, 0, 130, 70), CSFadeEffect::Z_ORDER));
            for (int i = 1; i < n; i++)
                fade.OnRender(driver.Now());
            const int x = x0 + 210 + (n == 1 ? 0 : (n == 4 ? 95 : 190));
            sheet.Put(panel, x + 10, y + 10);
            sheet.Over(fade, driver.Now(), x, y);
        }
        sheet.Caption(L"Fade: frames 1, 4 and 8 over the panel", x0 + 220, y + 75);

        // The focus mark over a focused control, right after the key and when it has faded.
        CSButton focused;
        MakeButton(focused, page, L"Focused", nullptr, false, 120, 50);
        page.AppendChild(&focused);
        core.AddTopSprite(&page);
        focused.MoveSprite(0, 0, 120, 50);
        core.Focus(&focused, true);
        for (int n : {0, 19})
        {
            for (int i = 0; i < n; i++)
                core.GetFocusIndicator().OnRender(driver.Now());
            const int x = x0 + 220 + (n ? 140 : 0);
            sheet.Sprite(focused, driver.Now(), x, y + 110, n ? L"Focus mark faded" : L"Focus mark (key)");
            core.GetFocusIndicator().SetRedrawFlag();
            sheet.Over(core.GetFocusIndicator(), driver.Now(), x, y + 110);
        }
        core.Focus(nullptr, false);
        page.RemoveChild(&focused);
    }
    y += 240;
    sheet.Heading(L"Dialog backdrop", 16, y - 26);
    {
        CHalvicImage8 shot;
        ASSERT_TRUE(shot.Create(300, 110));
        for (uint32_t yy = 0; yy < shot.m_nHeight; yy++)
            for (uint32_t xx = 0; xx < shot.m_nWidth; xx++)
                shot.PutPixel(xx, yy, sheet.m_img.GetPixel(16 + xx, 32 + yy));
        sheet.Put(shot, 16, y);
        sheet.Caption(L"The window", 16, y + 114);
        CDialogBaseLayer& layer = core.GetBackdrop();
        layer.MoveSprite(0, 0, 300, 110);
        layer.Prepare(&shot);
        CHalvicImage8 dark;
        ASSERT_TRUE(dark.DuplicateFrom(&layer.m_bmpCavas));
        sheet.Put(dark, 340, y);
        sheet.Caption(L"Its backdrop under a dialog", 340, y + 114);
    }

    const std::string szPath = CFrameDriver::WritePng(sheet.m_img, "control-sheet");
    ASSERT_FALSE(szPath.empty());
    std::printf("control sheet: %s\n", szPath.c_str());
}
