// Writes a sheet of every control and window-level sprite in each of its states, rendered frame by frame with the
// real text backend, into the build tree for a person to review: <build>/RenderWindow/control-sheet.png.
#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/Effects/ClickWave.h"
#include "Lib/RenderWindow/Controls/Effects/FadeEffect.h"
#include "Lib/RenderWindow/Controls/MetroPanel.h"
#include "Lib/RenderWindow/Controls/MoveOverSprite.h"
#include "Lib/RenderWindow/Controls/RatioButton.h"
#include "Lib/RenderWindow/Controls/ScrollBar.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Lib/RenderWindow/Controls/ToolBar.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"
#include "Tests/RenderWindow/Controls/ControlsTestEnv.h"

using ControlsTestEnv::CControlsCore;

namespace
{
// The sheet size is also the size of the test window and of the page sprite. The height must hold
// the last section: y ends at 1946 for the edit boxes, whose third row starts 128 px lower at 2074
// and has its captions at 2102, which leaves little below 2200. Whoever adds a section or enlarges
// a y step has to check this sum again.
constexpr int SHEET_W = 980;
constexpr int SHEET_H = 2200;
// Index into the skin greys for the sheet's background. It is the same entry that a disabled check
// box uses for its label, so such a label cannot be seen directly on the page.
constexpr int SKIN_PAGE = 3;

// A hover-lit sample control: a rounded panel with a caption, composited at the eased alpha.
class CSamplePanel : public CMoveOverSprite
{
public:
    // The redraw flag is read after the base class has run, so whatever the base does to it in
    // this frame still counts. A false result means that nothing was drawn, either because no
    // redraw was asked for or because the canvas has no pixels yet.
    bool RenderBaseLayer(unsigned int now) override
    {
        CMoveOverSprite::RenderBaseLayer(now);
        if (!m_bRedraw || !m_bmpCavas.m_pBits)
            return false;
        CBasicImageResource& res = g_App.m_BasicRes;
        res.ExpandImage(&m_bmpCavas, &res.m_imgRoundFrame, 0, 0);
        CHalvicImage8 text;
        // The text is a mask that gets its colour only when blended. It is centred by halving the
        // space left over: a text 80 px wide on the 140 px panel starts at x 30. If no text
        // picture can be made, the panel is still drawn, without its caption.
        if (res.StringToBitmap(L"Hover-lit panel", &text, nullptr, 0, 0, nullptr, false))
            CBasicImageResource::BlendText(&m_bmpCavas, &text, (m_rectInParent.width - int(text.m_nWidth)) / 2,
                                           (m_rectInParent.height - int(text.m_nHeight)) / 2,
                                           g_App.m_Skin.m_rgSkinColor[0], wxRect());
        return true;
    }
};

// The one picture all sections paint on. Sprite draws a control on a plain page background, Over
// draws it on what the sheet already holds, and both end in Put. Later calls therefore cover
// earlier ones, and the order of the calls matters wherever pictures overlap.
class CSheet
{
public:
    CSheet()
    {
        // This has to be EXPECT, because the ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(m_img.Create(SHEET_W, SHEET_H));
        std::fill_n(m_img.m_pBits, m_img.m_nTotalPixel, Page());
    }
    static CPixel8 Page() { return g_App.m_Skin.m_rgSkinColor[SKIN_PAGE]; }

    void Heading(const wchar_t* pszText, int x, int y) { Text(pszText, x, y, 4, true); }
    void Caption(const wchar_t* pszText, int x, int y) { Text(pszText, x, y, 1, false); }
    // The ASSERT macros in this and the other helpers return from the helper only. A text that
    // cannot be drawn fails the test, but the caller goes on and the rest of the sheet is still
    // painted.
    void Text(const wchar_t* pszText, int x, int y, int nColour, bool bBold)
    {
        CHalvicImage8 mask;
        ASSERT_TRUE(g_App.m_BasicRes.StringToBitmap(pszText, &mask, nullptr, 0, 0, nullptr, bBold));
        CBasicImageResource::BlendText(&m_img, &mask, x, y, g_App.m_Skin.m_rgSkinColor[nColour], wxRect());
    }
    // The sprite's subtree rendered at now over the page colour, placed at (x, y), with a caption below it.
    void Sprite(CSprite& sprite, uint32_t now, int x, int y, const wchar_t* pszCaption)
    {
        // The sprite is rendered into a picture of its own that starts out in the page colour, so
        // anything already on the sheet at this place is covered rather than seen through it.
        CHalvicImage8 pic;
        ASSERT_TRUE(CFrameDriver::RenderSprite(sprite, now, &pic, Page()));
        Put(pic, x, y);
        // The caption goes 4 px below the rendered height, so its place follows the control's
        // size. A null caption is for callers that write their own text elsewhere.
        if (pszCaption)
            Caption(pszCaption, x, y + static_cast<int>(pic.m_nHeight) + 4);
    }
    // Like Sprite, over what the sheet already shows there (for effects that lie over other things).
    void Over(CSprite& sprite, uint32_t now, int x, int y)
    {
        sprite.OnRender(now);
        // The lock is held from reading the rectangle to the end of the merge, so that no other
        // thread that takes it can resize or redraw the sprite in between. OnRender is called
        // before the lock is taken.
        std::lock_guard<std::recursive_mutex> own(sprite.m_csLock);
        const wxRect& r = sprite.m_rectInParent;
        CHalvicImage8 under;
        ASSERT_TRUE(under.Create(r.width, r.height));
        // A sprite may stick out over the sheet's edge: the third fade picture starts at x 880 and
        // is 130 px wide, which reaches 1010 on a 980 px sheet. The background is therefore read
        // with GetPixelSafe and not with GetPixel.
        for (int yy = 0; yy < r.height; yy++)
            for (int xx = 0; xx < r.width; xx++)
                under.PutPixel(xx, yy, m_img.GetPixelSafe(x + xx, y + yy));
        // The merge runs on a copy of the background, so the sprite blends with what lies under
        // it, and the finished block then goes back to the same place.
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
    // All sheet buttons share the id 1, which does no harm because they are reached through their
    // variables and not looked up by id.
    ASSERT_TRUE(b.Create(&page, nullptr, 1, wxRect(0, 0, w, h), 0, pszLabel, pszIcon, bIconAbove));
}
} // namespace

// The sections run from top to bottom, with y as the running position. Their controls are locals
// of the section's block and are gone before the next section starts, while page and core live to
// the end. An ASSERT that fails directly in this body ends the test before the PNG is written.
TEST(ControlSheet, WritesEveryControlInEachStateForReview)
{
    // The real text backend: a person reads these labels.
    CControlsCore core(SHEET_W, SHEET_H, /*bFixedText=*/false);
    ASSERT_TRUE(core.m_bCreated);
    CFrameDriver& driver = core.m_driver;
    CSheet sheet;
    // The parent for the sheet's controls. The page itself is not drawn; it joins the window's
    // sprites only for the focus mark, which needs a control that really stands in the window.
    TestSprites::CLogSprite page("page", nullptr);
    ASSERT_TRUE(page.Create(nullptr, &core, 1, wxRect(0, 0, SHEET_W, SHEET_H), 10));

    // ---------------------------------------------------------------- window frame
    sheet.Heading(L"Window frame", 16, 10);
    {
        // The frame gets a window of its own, so that changing its size and switching it to full
        // screen leaves the large window of the other sections alone.
        CControlsCore window(460, 110, false);
        CFrameDriver& d = window.m_driver;
        d.Step();
        sheet.Sprite(window.GetFrame(), d.Now(), 16, 32, L"Frame with its caption buttons");
        // The close button hovered.
        CSButton& close = window.GetFrame().GetButton(CFrame::ID_CLOSE);
        wxMouseEvent evt = ControlsTestEnv::Mouse(wxEVT_MOTION);
        // The move goes straight to the button, in the button's own coordinates. The driver then
        // runs on so that the hover can build up before the picture is taken.
        close.OnMouseMove(wxPoint(10, 10), evt);
        d.Run(7);
        window.GetFrame().SetRedrawFlag();
        sheet.Sprite(window.GetFrame(), d.Now(), 500, 32, L"Close button hovered");
        // A position left of the button ends the hover, so that it does not carry over into the
        // full-screen picture.
        close.OnMouseMove(wxPoint(-10, 10), evt);
        // Full-screen layout: the one restore button.
        window.GetFrame().PostMessage(MSG_BUTTON_CLICKED, CFrame::ID_FULL_SCREEN, 0, nullptr);
        // PostMessage only queues the click. It has to be delivered before the window is resized,
        // or the new size would be applied to the old layout.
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
        // One button for each state, so that all can be brought into their state first and then
        // photographed in one row.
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
        // No release follows, so the button is still held down when its picture is taken. The
        // preceding move puts the mouse over it first, as with a real press.
        pressed.OnLButtonDown(wxPoint(5, 5), evt);
        checked.Check(true);
        disabled.EnableButton(false);
        // Eight frames at 0 to 350 ms give the changes of state time to play out. The combo,
        // clipped and icon buttons are left out because nothing was done to them that has to
        // settle.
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
            // The frames above may have used up the redraw flag. Setting it again makes the
            // control paint its whole canvas for the picture.
            item.p->SetRedrawFlag();
            sheet.Sprite(*item.p, driver.Now(), x, y, item.pszCaption);
            x += 120;
        }
        y += 70;
        iconAbove.SetRedrawFlag();
        iconLeft.SetRedrawFlag();
        sheet.Sprite(iconAbove, driver.Now(), 16, y, L"Icon above");
        // The 10 px offset centres the 30 px high button beside the 50 px high one.
        sheet.Sprite(iconLeft, driver.Now(), 136, y + 10, L"Icon left");
        // The clipped label's full text is its tip.
        ASSERT_TRUE(core.ShowTipAt(0, 0, clipped.GetTip().c_str(), false, false, false));
        core.GetTip().SetRedrawFlag();
        sheet.Sprite(core.GetTip(), driver.Now(), 296, y + 14, L"Its tip");
        core.HideTip();
        // The buttons are locals, so the mouse capture is given up before they are destroyed and
        // the mouse is not left held by a button that no longer exists.
        for (CSButton* p : {&idle, &hovered, &pressed, &checked, &disabled, &iconAbove, &iconLeft, &combo,
                            &transparent, &clipped})
            p->ReleaseMouseCapture();
    }

    // ---------------------------------------------------------------- tips and hover-lit control
    y += 100;
    sheet.Heading(L"Tips", 16, y - 26);
    {
        // The window has a single tip sprite that is filled anew by ShowTipAt, so each tip must be
        // put on the sheet before the next one is shown.
        ASSERT_TRUE(core.ShowTipAt(0, 0, L"A plain tip", false, false, false));
        sheet.Sprite(core.GetTip(), driver.Now(), 16, y, L"Plain");
        ASSERT_TRUE(core.ShowTipAt(100, 0, L"A tip with a pointer", true, false, false));
        sheet.Sprite(core.GetTip(), driver.Now(), 150, y, L"Pointer");
        // The string holds a backslash and the letter n, not a newline character. The picture
        // shows that the tip itself breaks the line at this pair.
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
        // The time stays the same through all ten frames, so the two alphas move by the number of
        // frames drawn and not by the clock. The exact values below depend on this loop having run
        // long enough.
        for (int i = 0; i < 10; i++)
        {
            idle.OnRender(driver.Now());
            lit.OnRender(driver.Now());
        }
        // These are EXPECT and not ASSERT, so a wrong alpha fails the test but the sheet is still
        // written and can be looked at.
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
        // The rectangle decides the size of the wheel. Each Begin is paired with an End before the
        // next size is tried, and the fixed times given to Sprite choose the wheel's phase without
        // regard to the driver's clock.
        core.BeginWaitCursor(CRectI(0, 0, 170, 170));
        core.SetProgress(42);
        sheet.Sprite(core.GetProgress(), 12345, 16, y, L"With 42 (full-size number)");
        core.EndWaitCursor();
        core.BeginWaitCursor(CRectI(0, 0, 100, 100));
        core.SetProgress(7);
        sheet.Sprite(core.GetProgress(), 23456, 210, y, L"100 px, 07 scaled");
        core.EndWaitCursor();
        core.BeginWaitCursor(CRectI(0, 0, 64, 64));
        // SetProgress is not called for this wheel. The caption holds only if the 7 of the wheel
        // before it did not survive End and the new Begin.
        sheet.Sprite(core.GetProgress(), 34567, 350, y, L"No number");
        core.EndWaitCursor();
    }

    // ---------------------------------------------------------------- effects, focus mark, backdrop
    {
        // The effects share the band of the busy wheels, so y is not moved on. The last wheel ends
        // at x 414, left of this column.
        const int x0 = 480;
        sheet.Heading(L"Effects", x0, y - 26);
        // A click ripple over a button, a quarter of its life in.
        CSButton target;
        MakeButton(target, page, L"Clicked");
        // The button must be on the sheet before the ripple, because Over blends with the pixels
        // it finds there. It gets no caption, since the ripple would lie over it.
        sheet.Sprite(target, driver.Now(), x0 + 45, y + 85, nullptr);
        // AddClickWave takes no position, so the mouse is placed beforehand.
        core.SetMousePosition(wxPoint(100, 100));
        core.AddClickWave();
        // AddClickWave hands nothing back here, so the new ripple is looked up among the top
        // sprites by its z-order. If several match, the last one in the list is taken.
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
            // A new effect for each picture makes the frame count start from zero again. The loop
            // draws n - 1 frames and Over draws the last: for n = 4 that is three here and the
            // fourth in Over.
            CSFadeEffect fade;
            ASSERT_TRUE(fade.SetFadeOriginal(&panel, false));
            ASSERT_TRUE(fade.Create(nullptr, &core, 0, wxRect(0, 0, 130, 70), CSFadeEffect::Z_ORDER));
            for (int i = 1; i < n; i++)
                fade.OnRender(driver.Now());
            const int x = x0 + 210 + (n == 1 ? 0 : (n == 4 ? 95 : 190));
            // The effect is 130 x 70 and the panel 110 x 50, so an offset of 10 px centres the
            // panel under the effect with an equal margin on all sides.
            sheet.Put(panel, x + 10, y + 10);
            sheet.Over(fade, driver.Now(), x, y);
        }
        sheet.Caption(L"Fade: frames 1, 4 and 8 over the panel", x0 + 220, y + 75);

        // The focus mark over a focused control, right after the key and when it has faded.
        CSButton focused;
        MakeButton(focused, page, L"Focused", nullptr, false, 120, 50);
        // To take the focus with its mark, the button is made a child of page, and page a top
        // sprite of the window.
        page.AppendChild(&focused);
        core.AddTopSprite(&page);
        focused.MoveSprite(0, 0, 120, 50);
        core.Focus(&focused, true);
        for (int n : {0, 19})
        {
            // The mark fades by frames drawn, as the time does not change. The first pass shows it
            // at once, and the second draws 19 more frames before its picture.
            for (int i = 0; i < n; i++)
                core.GetFocusIndicator().OnRender(driver.Now());
            const int x = x0 + 220 + (n ? 140 : 0);
            sheet.Sprite(focused, driver.Now(), x, y + 110, n ? L"Focus mark faded" : L"Focus mark (key)");
            core.GetFocusIndicator().SetRedrawFlag();
            sheet.Over(core.GetFocusIndicator(), driver.Now(), x, y + 110);
        }
        // The focus is cleared and the button taken out of page while it still exists, since it is
        // destroyed at the end of this block and page lives on.
        core.Focus(nullptr, false);
        page.RemoveChild(&focused);
    }
    y += 240;
    sheet.Heading(L"Dialog backdrop", 16, y - 26);
    {
        CHalvicImage8 shot;
        // The picture is cut from the sheet itself: the left 300 px of the window frame drawn at
        // (16, 32) in the first section. If that picture is moved, this offset has to move with
        // it.
        ASSERT_TRUE(shot.Create(300, 110));
        for (uint32_t yy = 0; yy < shot.m_nHeight; yy++)
            for (uint32_t xx = 0; xx < shot.m_nWidth; xx++)
                shot.PutPixel(xx, yy, sheet.m_img.GetPixel(16 + xx, 32 + yy));
        sheet.Put(shot, 16, y);
        sheet.Caption(L"The window", 16, y + 114);
        CDialogBaseLayer& layer = core.GetBackdrop();
        // The layer gets the size of the shot before Prepare. The result is then read straight
        // from its canvas, without rendering a frame.
        layer.MoveSprite(0, 0, 300, 110);
        layer.Prepare(&shot);
        CHalvicImage8 dark;
        ASSERT_TRUE(dark.DuplicateFrom(&layer.m_bmpCavas));
        sheet.Put(dark, 340, y);
        sheet.Caption(L"Its backdrop under a dialog", 340, y + 114);
    }

    // ---------------------------------------------------------------- check boxes and radio buttons
    y += 180;
    sheet.Heading(L"Check boxes and radio buttons", 16, y - 26);
    {
        // On the dialog background they stand on in the program, where the disabled grey shows.
        CHalvicImage8 dialog;
        // The strip reaches from y - 2 to y + 56. The two rows of controls take y to y + 54, which
        // leaves 2 px above and below, and the captions at y + 60 stand on the page again.
        ASSERT_TRUE(dialog.Create(950, 58));
        ASSERT_TRUE(g_App.m_BasicRes.ExpandImage(&dialog, &g_App.m_BasicRes.m_imgFrame, 0, 0));
        sheet.Put(dialog, 8, y - 2);
        CSCheckBox boxes[4];
        CSRatioButton radios[4];
        const wchar_t* rgCaptions[4] = {L"Off", L"On", L"Disabled, off", L"Disabled, on"};
        for (int i = 0; i < 4; i++)
        {
            ASSERT_TRUE(boxes[i].Create(&page, nullptr, 10 + i, wxRect(0, 0, 170, 24), 2, L"Keep the layers"));
            ASSERT_TRUE(radios[i].Create(&page, nullptr, 20 + i, wxRect(0, 0, 170, 24), 2, L"Fit to width"));
            // The cast is needed because a braced list in a range loop must hold values of one
            // type.
            for (CSCheckBox* p : {&boxes[i], static_cast<CSCheckBox*>(&radios[i])})
            {
                // The index carries both states: odd means checked, and below 2 means enabled.
                // Thus 0 is off, 1 is on, 2 is disabled and off, 3 is disabled and on, in the
                // order of rgCaptions.
                p->SetCheck(i % 2 == 1);
                p->Enable(i < 2);
            }
            // Over and not Sprite, because Sprite would put the page colour behind the control in
            // place of the dialog background.
            sheet.Over(boxes[i], driver.Now(), 16 + i * 190, y);
            sheet.Over(radios[i], driver.Now(), 16 + i * 190, y + 30);
            sheet.Caption(rgCaptions[i], 16 + i * 190, y + 60);
        }
        CSCheckBox wrapped;
        ASSERT_TRUE(wrapped.Create(&page, nullptr, 30, wxRect(0, 0, 150, 54), 2,
                                   L"A longer label that wraps onto a second line"));
        sheet.Over(wrapped, driver.Now(), 780, y);
        sheet.Caption(L"Wrapped label", 780, y + 60);
    }

    // ---------------------------------------------------------------- static text
    y += 110;
    sheet.Heading(L"Static text", 16, y - 26);
    {
        CSStaticText paragraph, caption, across, down;
        ASSERT_TRUE(paragraph.Create(&page, nullptr, 0, wxRect(0, 0, 260, 64), 2,
                                     L"A static text wraps its words at the control's width and is centred "
                                     L"vertically.",
                                     0, 0));
        ASSERT_TRUE(caption.Create(&page, nullptr, 0, wxRect(0, 0, 260, 40), 2, L"Large caption", 0, 24));
        ASSERT_TRUE(across.Create(&page, nullptr, 0, wxRect(0, 0, 200, 2), 2, L"", 0, 0));
        ASSERT_TRUE(down.Create(&page, nullptr, 0, wxRect(0, 0, 2, 64), 2, L"", 0, 0));
        sheet.Sprite(paragraph, driver.Now(), 16, y, L"Wrapped text");
        // The offsets centre the lower controls beside the 64 px paragraph: (64 - 40) / 2 = 12
        // here and (64 - 2) / 2 = 31 for the separator.
        sheet.Sprite(caption, driver.Now(), 300, y + 12, L"Font size 24");
        sheet.Sprite(across, driver.Now(), 590, y + 31, L"Separator 2 px high");
        sheet.Sprite(down, driver.Now(), 840, y, L"2 px wide");
    }

    // ---------------------------------------------------------------- scroll bars
    y += 120;
    sheet.Heading(L"Scroll bars", 16, y - 26);
    {
        // The repeat clock belongs to the class and not to one bar, so it is reset to keep earlier
        // use of any scroll bar out of these pictures.
        CSScrollBar::ResetRepeatClock();
        CSScrollBar idle, hovered, pressed, dragged, across;
        for (CSScrollBar* p : {&idle, &hovered, &pressed, &dragged})
        {
            ASSERT_TRUE(p->Create(&page, nullptr, 40, wxRect(0, 0, CSScrollBar::THICKNESS, 170), 2));
            p->UpdateScrollBar(300, 0, 1000, 200);
        }
        ASSERT_TRUE(across.Create(&page, nullptr, 41, wxRect(0, 0, 300, CSScrollBar::THICKNESS), 2));
        across.UpdateScrollBar(600, 0, 1000, 250);
        wxMouseEvent evt = ControlsTestEnv::Mouse(wxEVT_MOTION);
        // The vertical bars have the same size and range and differ only in where the mouse is: on
        // the track, on the top arrow and on the thumb. The bar named dragged gets a move but no
        // press, so it shows a hovered thumb.
        hovered.OnMouseMove(wxPoint(8, 100), evt);
        pressed.OnMouseMove(wxPoint(8, 5), evt);
        pressed.OnLButtonDown(wxPoint(8, 5), evt);
        dragged.OnMouseMove(wxPoint(8, 60), evt);
        for (int i = 0; i < 12; i++)
            for (CSScrollBar* p : {&idle, &hovered, &pressed, &dragged, &across})
                p->OnRender(driver.Now() + i * 50);
        const struct
        {
            CSScrollBar* p;
            const wchar_t* pszCaption;
        } rgBars[] = {{&idle, L"Idle (dim)"}, {&hovered, L"Hovered"}, {&pressed, L"Top arrow held"},
                      {&dragged, L"Thumb hovered"}};
        int x = 16;
        for (const auto& bar : rgBars)
        {
            bar.p->SetRedrawFlag();
            sheet.Sprite(*bar.p, driver.Now(), x + 40, y, nullptr);
            sheet.Caption(bar.pszCaption, x, y + 176);
            x += 130;
        }
        across.SetRedrawFlag();
        sheet.Sprite(across, driver.Now(), 560, y + 60, L"Horizontal, 60 % of 1000");
        // The horizontal bar is missing here because it was never given a mouse event.
        for (CSScrollBar* p : {&idle, &hovered, &pressed, &dragged})
            p->ReleaseMouseCapture();
    }

    // ---------------------------------------------------------------- toolbar
    y += 230;
    sheet.Heading(L"Toolbar", 16, y - 26);
    {
        // Declared before the toolbars, so the folder with their picture strip is still there when
        // they are freed.
        ControlTest::CTestSkinFolder skin;
        CSToolBar row, column;
        for (CSToolBar* p : {&row, &column})
        {
            p->AddItem(0, nullptr, L"Zoom in", false, false);
            p->AddItem(1, nullptr, L"Zoom out", false, false);
            p->AddItem(2, nullptr, L"Real size", true, true);
            p->AddItem(3, nullptr, L"Best fit", false, false);
        }
        ASSERT_TRUE(row.Create(&page, nullptr, 50, wxRect(0, 0, 200, 28), 2, ControlTest::CTestSkinFolder::TOOL_STRIP));
        ASSERT_TRUE(column.Create(&page, nullptr, 51, wxRect(0, 0, 28, 200), 2,
                                  ControlTest::CTestSkinFolder::TOOL_STRIP));
        // The length given to Create was provisional. Once the buttons exist, GetTotalSize tells
        // how long the bar must be for a thickness of 28 px, including the gap.
        row.MoveSprite(0, 0, row.GetTotalSize(28), 28);
        column.MoveSprite(0, 0, 28, column.GetTotalSize(28));
        // The ids count from 1 in the order of adding, so id 3 is the item added with 2, "Real
        // size". The cast is not checked, so ask only for ids that belong to buttons.
        auto button = [](CSToolBar& bar, unsigned int nID) { return static_cast<CSButton*>(bar.GetChildById(nID)); };
        button(row, 3)->Check(true);
        button(row, 4)->EnableButton(false);
        wxMouseEvent evt = ControlsTestEnv::Mouse(wxEVT_MOTION);
        button(row, 1)->OnMouseMove(wxPoint(5, 5), evt);
        for (int i = 0; i < 8; i++)
            for (CSToolBar* p : {&row, &column})
                p->OnRender(driver.Now() + i * 50);
        core.HideTip();
        sheet.Sprite(row, driver.Now(), 16, y, L"Row: first hovered, third checked (after a gap), last disabled");
        sheet.Sprite(column, driver.Now(), 560, y, L"Column");
        button(row, 1)->ReleaseMouseCapture();
        row.Free(true);
        column.Free(true);
    }

    // ---------------------------------------------------------------- panel
    y += 170;
    sheet.Heading(L"Panel", 16, y - 26);
    {
        ControlTest::CTestSkinFolder skin;
        // Declared before the panel, so the icon pictures handed to its items outlive it.
        CHalvicImageList icons;
        ASSERT_TRUE(icons.Create(g_App.m_BasicRes.GetSkinPath(ControlTest::CTestSkinFolder::TOOL_STRIP).c_str(), 28));
        CPanelSprite panel;
        ASSERT_TRUE(panel.Create(&page, nullptr, 60, wxRect(0, 0, 940, 70), 2));
        const struct
        {
            uint32_t nID;
            int nKind;
            const wchar_t* pszText;
            int nIcon;
        } rgItems[] = {
            {1, 1, L"Idle", -1},     {2, 1, L"Hovered", -1},  {3, 1, L"Pressed", -1}, {4, 2, L"Checked", -1},
            {5, 1, L"Disabled", 0},  {6, 1, L"Icon", 1},      {7, 3, L"Label", -1},
            {8, 1, L"A text too long for one line wraps", -1},
        };
        int x = 0;
        for (const auto& item : rgItems)
        {
            // Eight items in steps of 117 px end at 7 * 117 + 115 = 934, inside the 940 px panel.
            // An icon index of -1 becomes a null picture, meaning no icon.
            ASSERT_TRUE(panel.AddItem(item.nID, wxRect(x, 0, 115, 69), static_cast<uint8_t>(item.nKind),
                                      item.pszText, L"Tip", item.nIcon >= 0 ? icons[item.nIcon] : nullptr));
            x += 117;
        }
        panel.SetMinBackgroundLight(40);
        panel.CheckItem(4, true);
        panel.EnableItem(5, false);
        wxMouseEvent evt = ControlsTestEnv::Mouse(wxEVT_MOTION);
        // Items start at multiples of 117, so x 239 is in the third one, which is pressed, and x
        // 122 is in the second, which is then hovered.
        panel.OnMouseMove(wxPoint(117 * 2 + 5, 5), evt);
        panel.OnLButtonDown(wxPoint(117 * 2 + 5, 5), evt);
        panel.OnMouseMove(wxPoint(117 + 5, 5), evt);
        for (int i = 0; i < 6; i++)
            panel.OnRender(driver.Now() + i * 50);
        core.HideTip();
        // The press on "Pressed" is kept for the picture: hovered moved on, pressed stays until released.
        panel.SetRedrawFlag();
        sheet.Sprite(panel, driver.Now(), 16, y, L"Idle, hovered (full glow), pressed, checked, disabled with icon, "
                                                 L"icon beside text, a label, wrapped text");
        panel.ReleaseMouseCapture();
        panel.Free(true);
    }

    // ---------------------------------------------------------------- metro panel and text placement
    y += 120;
    sheet.Heading(L"Metro panel", 16, y - 26);
    {
        CMetroPanel tiles;
        ASSERT_TRUE(tiles.Create(&page, nullptr, 70, wxRect(0, 0, 400, 100), 2));
        tiles.SetBackground(false);
        const wchar_t* rgNames[3] = {L"Colour key", L"In / out", L"Disabled"};
        for (int i = 0; i < 3; i++)
        {
            CHalvicImage8 face;
            ASSERT_TRUE(face.Create(90, 60));
            std::fill_n(face.m_pBits, face.m_nTotalPixel, CPixel8(0, 0, 0, 0));
            // The coloured block is centred on the 90 px face: (90 - 32) / 2 = 29. The name goes
            // into the strip from y 34 to 58 below it.
            CBasicImageResource::FillSolidRect(&face, wxRect(29, 4, 32, 24), g_App.m_Skin.m_clrHighlight, 255);
            ASSERT_TRUE(toolPutTextOnButton(&face, rgNames[i], 0, wxRect(0, 34, 90, 24), g_App.m_Skin.m_rgSkinColor[0],
                                            TEXT_ALIGN_CENTRE, TEXT_ALIGN_CENTRE));
            ASSERT_TRUE(tiles.AddMetroItem(i + 1, wxRect(i * 130, 0, 124, 96), 1, &face, rgNames[i]));
        }
        tiles.EnableItem(3, false);
        wxMouseEvent evt = ControlsTestEnv::Mouse(wxEVT_MOTION);
        // Tiles start every 130 px, so x 140 is 10 px into the second one.
        tiles.OnMouseMove(wxPoint(140, 10), evt);
        for (int i = 0; i < 6; i++)
            tiles.OnRender(driver.Now() + i * 50);
        core.HideTip();
        tiles.SetRedrawFlag();
        sheet.Sprite(tiles, driver.Now(), 16, y, L"Tiles: idle, hovered, disabled");
        tiles.ReleaseMouseCapture();
        tiles.Free(true);

        // toolPutTextOnButton: the nine alignments in one rectangle.
        CHalvicImage8 box;
        ASSERT_TRUE(box.Create(300, 96));
        std::fill_n(box.m_pBits, box.m_nTotalPixel, CPixel8(40, 40, 44, 255));
        CBasicImageResource::Rectangle(&box, wxRect(0, 0, 300, 96), g_App.m_Skin.m_rgSkinColor[2], 255);
        const wchar_t* rgWords[3][3] = {{L"top left", L"top", L"top right"},
                                        {L"left", L"centre", L"right"},
                                        {L"bottom left", L"bottom", L"bottom right"}};
        // The loop counters are passed as the alignment values themselves, so the order of rgWords
        // must follow those values: v = 2 with h = 0 has to put "bottom left" in that corner.
        for (int v = 0; v < 3; v++)
            for (int h = 0; h < 3; h++)
                ASSERT_TRUE(toolPutTextOnButton(&box, rgWords[v][h], 0, wxRect(4, 4, 292, 88),
                                                g_App.m_Skin.m_rgSkinColor[0], h, v));
        sheet.Put(box, 460, y);
        sheet.Caption(L"Text placed by its two alignments", 460, y + 100);
    }

    // ---------------------------------------------------------------- edit boxes
    y += 160;
    sheet.Heading(L"Edit boxes", 16, y - 26);
    {
        constexpr int W = 220;
        constexpr int H = 24;
        constexpr int STEP_X = 240;
        constexpr int STEP_Y = 64;
        CEditSprite empty, emptyFocused, text, caret, selected, hovered, disabled, scrolled, scripts;
        for (CEditSprite* p : {&empty, &emptyFocused, &text, &caret, &selected, &hovered, &disabled, &scrolled, &scripts})
            ASSERT_TRUE(p->Create(&page, nullptr, 80, wxRect(0, 0, W, H), 2, nullptr));
        for (CEditSprite* p : {&text, &caret, &selected, &hovered})
            ASSERT_TRUE(p->SetText(L"Holiday 2026.jpg", false));
        ASSERT_TRUE(disabled.SetText(L"Holiday 2026.jpg", false));
        disabled.Enable(false);
        // The focus moves from box to box; each is drawn while it holds it, the caret in its shown phase.
        auto focus = [&](CEditSprite& box) {
            core.Focus(&box, true);
            core.Pump();
        };
        focus(selected);
        // The text has 16 characters. End puts the caret at 16 and four steps left at 12, before
        // ".jpg". Four more with Shift reach 8, which selects "2026" with the caret at its start.
        for (int k : {WXK_END, WXK_LEFT, WXK_LEFT, WXK_LEFT, WXK_LEFT})
            core.Key(k);
        for (int i = 0; i < 4; i++)
            core.Key(WXK_LEFT, /*bShift=*/true);
        focus(scrolled);
        core.Type(L"A long file name typed past the right edge of the box.jpg");
        focus(scripts);
        core.CommitText(L"Привет · Γειά σου · Größe ½ € 42");
        wxMouseEvent evt = ControlsTestEnv::Mouse(wxEVT_MOTION);
        hovered.OnMouseMove(wxPoint(30, 10), evt);
        for (int i = 0; i < 10; i++)
            hovered.OnRender(driver.Now());
        // Dropping the focus here lets the boxes without bFocus be drawn unfocused, and every
        // picture below starts from the same state.
        core.Focus(nullptr, false);
        core.Pump();

        const struct
        {
            CEditSprite* p;
            bool bFocus;
            const wchar_t* pszCaption;
        } rgBoxes[] = {
            {&empty, false, L"Empty"},
            {&emptyFocused, true, L"Empty, focused: the caret"},
            {&text, false, L"Text"},
            {&caret, true, L"Focused: caret at the end"},
            {&selected, true, L"Selection with the caret at its start"},
            {&hovered, true, L"Hovered and focused"},
            {&disabled, false, L"Disabled"},
            {&scrolled, true, L"Typed past the right edge"},
            {&scripts, true, L"Other scripts"},
        };
        int i = 0;
        for (const auto& box : rgBoxes)
        {
            // Only one box can hold the focus, so it is given just before the picture and taken
            // away after it. The short way from one to the other also catches the caret before it
            // blinks off.
            if (box.bFocus)
                focus(*box.p);
            box.p->SetRedrawFlag();
            // Nine boxes in rows of four: number 5 lands in column 1 of row 1, at x 256 and y +
            // 64.
            sheet.Sprite(*box.p, driver.Now(), 16 + (i % 4) * STEP_X, y + (i / 4) * STEP_Y, box.pszCaption);
            if (box.bFocus)
            {
                EXPECT_TRUE(box.p->IsCaretShown()) << "the sheet shows the caret of a focused box";
                core.Focus(nullptr, false);
                core.Pump();
            }
            i++;
        }
        hovered.ReleaseMouseCapture();
        // Proves that the long name really pushed the text sideways; otherwise the caption "Typed
        // past the right edge" would describe an ordinary box.
        EXPECT_GT(scrolled.GetScrollX(), 0);
    }

    // An empty path means that the file could not be written, and this fails the test. Otherwise
    // the path is printed so that the reader can open the sheet.
    const std::string szPath = CFrameDriver::WritePng(sheet.m_img, "control-sheet");
    ASSERT_FALSE(szPath.empty());
    std::printf("control sheet: %s\n", szPath.c_str());
}
