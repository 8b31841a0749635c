// The picture demo popup on the shipped layout: its size from the picture (with and without the text line), centred
// on the layout's centre also when wider than the window, the close button, OK and the text line placed on the new
// size, the picture drawn at (10, 40), the end codes of OK, Escape and the close button, and the failures (a missing
// picture or layout) that show nothing and return 0.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Src/Dialogs/Extraction/PicDemoDlg.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
// The harness window is 800 x 600; the shipped layout is 420 x 355 with the 25-pixel title strip: centred, its centre
// is (400, 300).
constexpr int CENTRE_X = 400;
constexpr int CENTRE_Y = 300;
const CPixel8 PICTURE_COLOUR(30, 160, 90, 255);

// Writes a w x h picture of one colour with a white top-left pixel into the environment's folder; its path.
std::wstring WritePicture(CDialogTestEnv& env, int w, int h)
{
    CHalvicImage8 img;
    EXPECT_TRUE(img.Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h)));
    std::fill(img.m_pBits, img.m_pBits + img.m_nTotalPixel, PICTURE_COLOUR);
    img.PutPixel(0, 0, CPixel8(255, 255, 255, 255));
    const std::string szPath = env.m_dir.Path() + "/demo" + std::to_string(w) + ".png";
    const std::wstring wszPath(szPath.begin(), szPath.end());
    EXPECT_TRUE(img.SaveToFile(wszPath.c_str(), true));
    return wszPath;
}

CPicDemoDlg& Demo(CPopupSprite& popup)
{
    return static_cast<CPicDemoDlg&>(popup);
}
} // namespace

TEST(PicDemo, ThePopupTakesThePicturesSizeAroundTheLayoutsCentre)
{
    const struct
    {
        int w, h;
        const wchar_t* pszText;
        wxSize expected;
    } rgCases[] = {
        {400, 300, nullptr, {420, 380}},
        {400, 300, L"Paint over the subject's edge", {420, 400}},
        {1000, 200, nullptr, {1020, 280}}, // wider than the window: still centred on the layout's centre
        {60, 40, L"x", {80, 140}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.pszText ? " with text" : ""));
        CDialogTestEnv env;
        const std::wstring szPicture = WritePicture(env, c.w, c.h);
        const int W = c.expected.x;
        const int H = c.expected.y;
        env.m_h.ExpectModal(CModalScript()
                                .Do("look",
                                    [&](CSpriteHarness&, CPopupSprite& popup) {
                                        CPicDemoDlg& dlg = Demo(popup);
                                        EXPECT_EQ(wxRect(CENTRE_X - W / 2, CENTRE_Y - H / 2, W, H), dlg.m_rectInParent);
                                        EXPECT_EQ(wxRect(W - 32, 1, 31, 31), dlg.GetCloseButton().m_rectInParent);
                                        EXPECT_EQ(wxRect(1, H - 30, W - 2, 29),
                                                  dlg.GetDlgItem(CDialogSprite::ID_OK)->m_rectInParent);
                                        CSStaticText* pText = dlg.GetTextLine();
                                        ASSERT_EQ(c.pszText != nullptr, pText != nullptr);
                                        if (pText)
                                        {
                                            EXPECT_EQ(wxRect(10, H - 50, W - 20, 20), pText->m_rectInParent);
                                            EXPECT_EQ(c.pszText, pText->GetText());
                                            EXPECT_EQ(CPicDemoDlg::IDC_TEXT, pText->m_nID);
                                        }
                                    })
                                .Click(CDialogSprite::ID_OK));
        EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), ShowPicDemo(szPicture.c_str(), nullptr, true, c.pszText));
    }
}

TEST(PicDemo, ThePictureSitsUnderTheTitleAndTheTitleIsReplaced)
{
    CDialogTestEnv env;
    const std::wstring szPicture = WritePicture(env, 400, 300);
    std::unique_ptr<CHalvicImage8> frame;
    std::wstring szTitle;
    env.m_h.ExpectModal(CModalScript()
                            .Frames(3)
                            .Do("look",
                                [&](CSpriteHarness& h, CPopupSprite& popup) {
                                    CSpriteHarness::WritePng(*h.RenderNow(popup, CPixel8(40, 40, 40, 255)),
                                                             "pic-demo");
                                    frame = std::make_unique<CHalvicImage8>();
                                    frame->DuplicateFrom(&popup.m_bmpCavas);
                                    szTitle = Demo(popup).GetTitle();
                                })
                            .Click(CDialogSprite::ID_OK));
    ShowPicDemo(szPicture.c_str(), L"Free crop", false, L"Drag the corners");
    ASSERT_TRUE(frame && frame->m_pBits);
    EXPECT_EQ(L"Free crop", szTitle);
    EXPECT_EQ(CPixel8(255, 255, 255, 255), frame->GetPixel(10, 40));
    EXPECT_EQ(PICTURE_COLOUR, frame->GetPixel(11, 40));
    EXPECT_EQ(PICTURE_COLOUR, frame->GetPixel(409, 339));
    EXPECT_NE(PICTURE_COLOUR, frame->GetPixel(410, 339));
    EXPECT_NE(PICTURE_COLOUR, frame->GetPixel(9, 40));
}

TEST(PicDemo, OKEscapeAndTheCloseButtonGiveTheirEndCodes)
{
    const struct
    {
        const char* pszWhat;
        std::function<void(CModalScript&)> fnEnd;
        int nExpected;
    } rgCases[] = {
        {"OK", [](CModalScript& s) { s.Click(CDialogSprite::ID_OK); }, 5100},
        {"Escape", [](CModalScript& s) { s.Key(WXK_ESCAPE); }, 5101},
        {"close", [](CModalScript& s) {
             s.Do("close", [](CSpriteHarness& h, CPopupSprite& p) { h.Click(Demo(p).GetCloseButton()); });
         }, 5101},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CDialogTestEnv env;
        const std::wstring szPicture = WritePicture(env, 100, 80);
        CModalScript script;
        c.fnEnd(script);
        env.m_h.ExpectModal(std::move(script));
        EXPECT_EQ(c.nExpected, ShowPicDemo(szPicture.c_str(), nullptr, false, nullptr));
    }
}

TEST(PicDemo, AMissingPictureOrLayoutShowsNothingAndGivesZero)
{
    CDialogTestEnv env;
    const std::string szMissing = env.m_dir.Path() + "/none.png";
    EXPECT_EQ(0, ShowPicDemo(std::wstring(szMissing.begin(), szMissing.end()).c_str(), nullptr, false, L"t"));
    EXPECT_EQ(0, ShowPicDemo(nullptr, nullptr, false, nullptr));
    // A file that is no picture.
    env.WriteLayout("notapicture", "<xml/>");
    const std::string szBad = env.m_dir.Path() + "/rc/notapicture.xrc";
    EXPECT_EQ(0, ShowPicDemo(std::wstring(szBad.begin(), szBad.end()).c_str(), nullptr, false, nullptr));
    EXPECT_EQ(0u, env.m_h.GetWaitingScripts());

    const std::wstring szPicture = WritePicture(env, 100, 80);
    env.WriteLayout("IDD_DLG_DEMO", "<resource><object"); // damaged
    EXPECT_EQ(0, ShowPicDemo(szPicture.c_str(), nullptr, false, nullptr));
    EXPECT_TRUE(env.m_h.GetModalStack().empty());
}
