// Writes a contact sheet of every interface picture (at 1x and 2x) and of pictures expanded the way the controls
// use them, on the default window frame, into the build tree for a person to review:
// <build>/RenderWindow/contact-sheet.png.
#include <filesystem>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/RenderWindow/Resource/ResourceFolder.h"

namespace
{
// Owns the canvas m_img and blends pictures, masks and text into it. It only borrows the
// application, which must be initialised before the sheet is built and must outlive it, since the
// constructor already expands the window frame from m_BasicRes. Pictures go through Put, while
// text is first rendered to a mask and then blended in a skin colour.
class CSheet
{
public:
    CSheet(CHalvicApplication& app, int w, int h) : m_app(app)
    {
        // A constructor cannot use the fatal ASSERT macros, which need a function returning void,
        // so a failure here is recorded and the drawing goes on. Show uses EXPECT for the same
        // reason, as it returns an int.
        EXPECT_TRUE(m_img.Create(w, h));
        EXPECT_TRUE(m_app.m_BasicRes.ExpandImage(&m_img, &m_app.m_BasicRes.m_imgFrame, 0, 0));
        CHalvicImage8 title;
        EXPECT_TRUE(title.LoadFile(m_app.m_BasicRes.GetSkinPath(L"title.png").c_str()));
        CBasicImageResource::BlendImage(&m_img, &title, -1, -1, false, wxRect(), 256);
    }

    void Label(const wchar_t* pszText, int x, int y, int nColour = 1)
    {
        // A failed ASSERT leaves only this helper. The calling test is still marked as failed, but
        // it runs on with its next statement.
        CHalvicImage8 mask;
        ASSERT_TRUE(m_app.m_BasicRes.StringToBitmap(pszText, &mask, nullptr, 0, 0, nullptr, false));
        CBasicImageResource::BlendText(&m_img, &mask, x, y, m_app.m_Skin.m_rgSkinColor[nColour], wxRect());
    }

    // The picture at 1x and, to its right, at 2x (pixel doubling, as the render window's x2 path shows it).
    int Show(const CHalvicImage8& pic, int x, int y, bool bMask)
    {
        // The pair takes w + 8 + 2w = 3w + 8 pixels. A picture 20 wide has its doubled copy at x +
        // 28 and returns 68.
        Put(pic, x, y, bMask);
        CHalvicImage8 big;
        EXPECT_TRUE(big.Create(pic.m_nWidth * 2, pic.m_nHeight * 2));
        // Halving the target position makes each source pixel fill a 2x2 block: columns 0 and 1
        // both read source column 0. The bounds are twice the source size, so the halved index
        // stays inside it.
        for (uint32_t yy = 0; yy < big.m_nHeight; ++yy)
            for (uint32_t xx = 0; xx < big.m_nWidth; ++xx)
                big.PutPixel(xx, yy, pic.GetPixel(xx / 2, yy / 2));
        Put(big, x + pic.m_nWidth + 8, y, bMask);
        return static_cast<int>(pic.m_nWidth * 3 + 8);
    }

    void Put(const CHalvicImage8& pic, int x, int y, bool bMask)
    {
        // A mask picture is painted in skin colour 0. Any other picture is blended with its own
        // colours.
        if (bMask)
            CBasicImageResource::BlendText(&m_img, &pic, x, y, m_app.m_Skin.m_rgSkinColor[0], wxRect());
        else
            CBasicImageResource::BlendImage(&m_img, &pic, x, y, false, wxRect(), 256);
    }

    void Expanded(const CHalvicImage8& pic, int x, int y, int w, int h, int nCornerX, int nCornerY,
                  const wchar_t* pszText = nullptr, int nTextColour = 4)
    {
        // The picture is expanded into a separate image of the final size and only then blended,
        // so what the sheet already shows there remains the background.
        CHalvicImage8 out;
        ASSERT_TRUE(out.Create(w, h));
        ASSERT_TRUE(m_app.m_BasicRes.ExpandImage(&out, &pic, nCornerX, nCornerY));
        Put(out, x, y, false);
        if (pszText)
        {
            CHalvicImage8 mask;
            ASSERT_TRUE(m_app.m_BasicRes.StringToBitmap(pszText, &mask, nullptr, 0, w - 10, nullptr, true));
            // The casts keep the subtraction signed. With w 110, a mask 60 wide starts at x + 25,
            // and one 120 wide starts at x - 5 instead of at a huge unsigned offset.
            CBasicImageResource::BlendText(&m_img, &mask, x + (w - int(mask.m_nWidth)) / 2,
                                           y + (h - int(mask.m_nHeight)) / 2, m_app.m_Skin.m_rgSkinColor[nTextColour],
                                           wxRect());
        }
    }

    // A button at hover level L: grey slides to the highlight as the level rises, the picture's red byte shaping it.
    void Button(int x, int y, int w, int h, int nLevel, const wchar_t* pszText, int nTextColour)
    {
        CHalvicImage8 shape, face;
        ASSERT_TRUE(shape.Create(w, h));
        ASSERT_TRUE(face.Create(w, h));
        ASSERT_TRUE(m_app.m_BasicRes.ExpandImage(&shape, &m_app.m_BasicRes.m_imgButton, 0, 0));
        // Integer arithmetic gives F = 78 at level 0, 250 at level 6 and 478 at level 14.
        const int F = (nLevel + 1) * 200 / 7 + 50;
        const CPixel8 grey = m_app.m_Skin.m_rgSkinColor[2];
        const CPixel8 tint = m_app.m_Skin.m_clrHighlight;
        // One flat index serves both images because shape and face were created with the same
        // size.
        for (uint32_t n = 0; n < face.m_nTotalPixel; ++n)
        {
            // For a red byte of 255, level 0 gives 255 * 78 / 256 = 77 and level 6 gives 249.
            // Level 14 would give 476, so the cap is needed before the value is stored as a byte.
            const int A = std::min(shape.m_pBits[n].r * F / 256, 255);
            // An alpha of up to 50 stays pure grey. Above that the tint weight grows with the
            // alpha to at most 205, so some grey always remains. The two weights add up to 256,
            // which keeps the shifted sums within a byte.
            const int W = std::max(0, A - 50);
            face.m_pBits[n] = CPixel8(uint8_t((grey.r * (256 - W) + tint.r * W) >> 8),
                                      uint8_t((grey.g * (256 - W) + tint.g * W) >> 8),
                                      uint8_t((grey.b * (256 - W) + tint.b * W) >> 8), uint8_t(A));
        }
        Put(face, x, y, false);
        CHalvicImage8 mask;
        ASSERT_TRUE(m_app.m_BasicRes.StringToBitmap(pszText, &mask, nullptr, 0, w - 20, nullptr, true));
        CBasicImageResource::BlendText(&m_img, &mask, x + (w - int(mask.m_nWidth)) / 2,
                                       y + (h - int(mask.m_nHeight)) / 2, m_app.m_Skin.m_rgSkinColor[nTextColour],
                                       wxRect());
    }

    CHalvicImage8 m_img;

private:
    CHalvicApplication& m_app;
};

void LoadBasic(CHalvicApplication& app, const wchar_t* pszFile, CHalvicImage8& img)
{
    ASSERT_TRUE(img.LoadFile(app.m_BasicRes.GetResourcePath(pszFile).c_str()));
}
} // namespace

TEST(ContactSheet, WritesEveryInterfacePictureForReview)
{
    CHalvicApplication app;
    ASSERT_TRUE(app.Init(nullptr));
    CBasicImageResource& res = app.m_BasicRes;
    CSheet sheet(app, 980, 900);

    // bMask selects the tinted drawing in Put. bSkin selects the skin folder instead of the basic
    // one for loading.
    struct ITEM
    {
        const wchar_t* pszName;
        bool bMask;
        bool bSkin;
    };
    const ITEM rgItems[] = {
        {L"btn.png", false, false},      {L"roundframe.png", false, false}, {L"tabtitlebk.png", false, false},
        {L"scrollbar.png", false, false}, {L"checkbox.png", false, false},  {L"ratio.png", false, false},
        {L"expand.png", false, false},   {L"indicator.png", false, false},  {L"menuicon.png", true, false},
        {L"mpanel.png", false, false},   {L"digi.png", true, false},        {L"smalldigi.png", true, false},
        {L"tip.png", false, false},      {L"tippoint.png", false, false},   {L"kbd.png", false, false},
        {L"close.png", false, true},     {L"cross.png", false, true},       {L"minimal.png", false, true},
        {L"full_screen_dian.png", false, true}, {L"recover_dian.png", false, true},
    };
    int x = 16, y = 44, nRowHeight = 0;
    for (const ITEM& item : rgItems)
    {
        CHalvicImage8 pic;
        const std::wstring szPath = item.bSkin ? res.GetSkinPath(item.pszName) : res.GetResourcePath(item.pszName);
        ASSERT_TRUE(pic.LoadFile(szPath.c_str())) << "missing picture";
        // The width matches what Show will draw, computed beforehand so that the wrap can be
        // decided first. The minimum of 110 leaves room for the label: a picture 20 wide needs 68
        // but gets 110.
        const int nWidth = std::max<int>(pic.m_nWidth * 3 + 8, 110);
        // Wrapping at 960 leaves a margin of 20 on the 980 wide canvas. The finished row's height
        // must be added to y before it is reset.
        if (x + nWidth > 960)
        {
            x = 16;
            y += nRowHeight + 26;
            nRowHeight = 0;
        }
        sheet.Label(item.pszName, x, y);
        sheet.Show(pic, x, y + 16, item.bMask);
        x += nWidth + 18;
        // The tallest cell sets the row height: the doubled picture plus the 16 pixels that the
        // label takes above it.
        nRowHeight = std::max<int>(nRowHeight, pic.m_nHeight * 2 + 16);
    }

    // Pictures as the controls expand them.
    y += nRowHeight + 36;
    sheet.Label(L"In use", 16, y, 0);
    y += 22;
    // Levels 0, 6 and 14 show the button faint, nearly opaque and with its alpha capped.
    sheet.Button(16, y, 110, 28, 0, L"At rest", 1);
    sheet.Button(136, y, 110, 28, 6, L"Hovered", 0);
    sheet.Button(256, y, 110, 28, 14, L"Pressed", 4);
    sheet.Expanded(res.m_imgRoundFrame, 380, y, 220, 60, 0, 0, L"A panel or edit box", 0);
    sheet.Expanded(res.m_imgScrollBar, 620, y, 17, 150, 0, 0);
    CHalvicImage8 tip, tipPoint;
    LoadBasic(app, L"tip.png", tip);
    LoadBasic(app, L"tippoint.png", tipPoint);
    sheet.Expanded(tip, 650, y, 190, 34, 0, 0, L"A plain tip");
    sheet.Expanded(tipPoint, 650, y + 44, 190, 44, 19, 9);
    {
        // This text is placed by hand because Expanded would centre it on the full height. Here
        // the top 5 of the 44 rows are left out and the text is centred in the other 39, so a mask
        // 15 high starts 17 rows below the top of the tip.
        CHalvicImage8 mask;
        ASSERT_TRUE(res.StringToBitmap(L"A tip with a pointer", &mask, nullptr, 0, 0, nullptr, false));
        CBasicImageResource::BlendText(&sheet.m_img, &mask, 650 + (190 - int(mask.m_nWidth)) / 2,
                                       y + 44 + 5 + (39 - int(mask.m_nHeight)) / 2, app.m_Skin.m_rgSkinColor[4],
                                       wxRect());
    }
    sheet.Expanded(res.m_imgTabTitle, 16, y + 44, 120, 24, 0, 0, L"Current tab", 5);
    sheet.Label(L"Other tab", 160, y + 48, 1);
    sheet.Expanded(*res.m_listIcons[IconIndex::PANEL_TILE], 250, y + 44, 80, 64, 0, 0, L"Tile", 0);
    sheet.Expanded(*res.m_listIcons[IconIndex::PANEL_FIRST], 340, y + 44, 80, 64, 0, 0, L"Chosen", 0);
    for (int n = 0; n < 4; ++n)
    {
        // Adding n relies on the four checkbox icons, and likewise the four radio icons, having
        // consecutive indexes.
        sheet.Put(*res.m_listIcons[IconIndex::CHECKBOX_FIRST + n], 440 + n * 24, y + 70, false);
        sheet.Put(*res.m_listIcons[IconIndex::RADIO_FIRST + n], 440 + n * 24, y + 94, false);
    }
    res.PutDigi(&sheet.m_img, L"1234567890+", 16, y + 124, app.m_Skin.m_rgSkinColor[0], true);
    res.PutDigi(&sheet.m_img, L"42%", 250, y + 130, app.m_Skin.m_rgSkinColor[0], false);
    CImagePen pen;
    // LineTo takes only the end point, so the start has to be set first.
    pen.MoveTo(wxPoint(560, y + 100));
    pen.LineTo(&sheet.m_img, wxPoint(610, y + 140), app.m_Skin.m_clrHighlight, 15, 0, 255);
    pen.Round(&sheet.m_img, wxRect(660, y + 100, 60, 40), app.m_Skin.m_rgSkinColor[0], 10, 1, 255);
    CBasicImageResource::GradientLine(&sheet.m_img, wxPoint(740, y + 96), wxPoint(740, y + 150),
                                      CPixel8(128, 128, 128, 255), CPixel8(0, 0, 0, 255), 2.0,
                                      GradientMode::Symmetric);

    const std::string szFolder = TestEnv::BuildDir() + "/RenderWindow";
    // Creates missing parent folders too and accepts a folder that already exists, so repeated
    // runs work.
    std::filesystem::create_directories(szFolder);
    const std::string szPath = szFolder + "/contact-sheet.png";
    const std::wstring szWide(szPath.begin(), szPath.end());
    // The test checks that the pictures load and the sheet can be saved. How it looks is left to
    // the person viewing it.
    ASSERT_TRUE(sheet.m_img.SaveToFile(szWide.c_str(), false));
    std::printf("contact sheet: %s\n", szPath.c_str());
}
