// The About box on the harness window: the size of "about.png" centred over the given rectangle for several window
// sizes, the version line ending at x 529, the grace time in which clicks and keys are ignored (on the window's own
// clock), the left click, right click and key that close it afterwards, the start-up timer's close request, the
// popup taken off the window when Popup returns, and a skin without the picture.
#include <memory>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Src/Dialogs/General/AboutSprite.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"
#include "Tests/Support/SpriteHarness.h"

namespace
{
// The shipped picture.
constexpr int PICTURE_W = 560;
constexpr int PICTURE_H = 320;

bool Create(CAboutSprite& about, CSpriteHarness& h)
{
    return about.Create(nullptr, &h, CAboutSprite::ID, CAboutSprite::INITIAL_RECT, CAboutSprite::Z_ORDER);
}

CAboutSprite& About(CPopupSprite& popup)
{
    return static_cast<CAboutSprite&>(popup);
}

// A step at a time after the popup was shown (the window's clock); what the step does there.
CModalScript& At(CModalScript& script, uint32_t nAfter, std::function<void(CSpriteHarness&, CAboutSprite&)> fn)
{
    return script.Do("at +" + std::to_string(nAfter) + " ms", [nAfter, fn](CSpriteHarness& h, CPopupSprite& p) {
        h.m_driver.SetNow(About(p).GetPopupTime() + nAfter);
        fn(h, About(p));
    });
}
} // namespace

TEST(AboutSprite, HasThePicturesSizeCentredOverTheFrameWhateverTheWindowSize)
{
    const struct
    {
        wxSize window;
        wxRect frame;
    } rgCases[] = {
        {{800, 600}, {0, 32, 800, 568}},
        {{1280, 1000}, {10, 40, 1260, 950}},
        {{500, 300}, {0, 30, 500, 270}}, // smaller than the picture: it overhangs on both sides
        {{800, 600}, {}},                // no frame given: the whole canvas
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.window.x << "x" << c.window.y);
        CSpriteHarness h(c.window.x, c.window.y);
        CAboutSprite about(c.frame);
        ASSERT_TRUE(Create(about, h));
        const wxRect frame = c.frame.IsEmpty() ? wxRect(wxPoint(0, 0), c.window) : c.frame;
        EXPECT_EQ(wxRect(frame.x + (frame.width - PICTURE_W) / 2, frame.y + (frame.height - PICTURE_H) / 2, PICTURE_W,
                         PICTURE_H),
                  about.m_rectInParent);
        EXPECT_TRUE(about.m_nClassID & SPRITE_KIND_ABOUT);
        EXPECT_EQ(CAboutSprite::ID, about.m_nID);
        EXPECT_EQ(static_cast<uint32_t>(CAboutSprite::Z_ORDER), about.m_nZOrder);
    }
}

TEST(AboutSprite, ShowsThePictureWithTheVersionLineEndingAtX529)
{
    CSpriteHarness h(800, 600);
    CAboutSprite about;
    ASSERT_TRUE(Create(about, h));
    std::unique_ptr<CHalvicImage8> img = CSpriteHarness::RenderNow(about);
    ASSERT_TRUE(img);
    CSpriteHarness::WritePng(*img, "about-popup");
    // The text's light grey pixels lie on the rows from 279 and end at column 528.
    const wxRect rcText = ControlTest::BoundingBox(*img, [](const CPixel8& px) {
        return px.r == CAboutSprite::TEXT_GREY && px.g == CAboutSprite::TEXT_GREY && px.b == CAboutSprite::TEXT_GREY;
    });
    ASSERT_FALSE(rcText.IsEmpty());
    EXPECT_LE(rcText.GetRight(), CAboutSprite::TEXT_RIGHT - 1);
    EXPECT_GE(rcText.GetRight(), CAboutSprite::TEXT_RIGHT - 3);
    EXPECT_GE(rcText.y, CAboutSprite::TEXT_Y);
    EXPECT_LT(rcText.GetBottom(), CAboutSprite::TEXT_Y + 30);
    // The picture is drawn whole: its corners' pixels are the picture's.
    const CPixel8 centre = about.GetPicture().GetPixel(PICTURE_W / 2, 40);
    EXPECT_EQ(centre, img->GetPixel(PICTURE_W / 2, 40));
}

TEST(AboutSprite, InputWithinTheGraceTimeIsIgnoredThenAnyClickOrKeyCloses)
{
    const struct
    {
        const char* pszWhat;
        std::function<void(CSpriteHarness&, CAboutSprite&)> fnInput;
    } rgInputs[] = {
        {"left click", [](CSpriteHarness& h, CAboutSprite& a) { h.Click(a, wxPoint(100, 100)); }},
        {"right click", [](CSpriteHarness& h, CAboutSprite& a) { h.RightDown(a, wxPoint(100, 100)); }},
        // A different key each time: the window drops a key pressed again within its repeat filter.
        {"key", [](CSpriteHarness& h, CAboutSprite& a) {
             const int nKey = WXK_F1 + static_cast<int>(h.Now() - a.GetPopupTime()) % 10;
             h.KeyDown(nKey);
             h.KeyUp(nKey);
         }},
        {"character", [](CSpriteHarness& h, CAboutSprite&) { h.Char(L'q'); }},
    };
    for (const auto& c : rgInputs)
    {
        SCOPED_TRACE(c.pszWhat);
        CSpriteHarness h(800, 600);
        CAboutSprite about;
        ASSERT_TRUE(Create(about, h));
        bool bClosedEarly = true;
        CModalScript script;
        At(script, 0, c.fnInput);
        At(script, 200, c.fnInput);
        At(script, 200, [&](CSpriteHarness&, CAboutSprite& a) { bClosedEarly = a.IsClosing(); });
        At(script, 201, c.fnInput);
        h.ExpectModal(std::move(script));
        about.Popup();
        EXPECT_FALSE(bClosedEarly) << "input at 0 and 200 ms is ignored";
        EXPECT_TRUE(about.IsClosing());
        EXPECT_TRUE(h.GetPopups().empty()) << "taken off the window";
        EXPECT_TRUE(about.m_bRemoved);
    }
}

TEST(AboutSprite, MovesAndReleasesDoNotCloseButTheStartUpTimersRequestDoes)
{
    CSpriteHarness h(800, 600);
    CAboutSprite about;
    ASSERT_TRUE(Create(about, h));
    bool bClosing = true;
    CModalScript script;
    At(script, 1000, [](CSpriteHarness& h, CAboutSprite& a) {
        h.MouseMove(a, wxPoint(50, 50));
        h.LeftUp(a, wxPoint(50, 50));
        h.Wheel(a, wxPoint(50, 50), 120);
    });
    At(script, 1000, [&](CSpriteHarness&, CAboutSprite& a) { bClosing = a.IsClosing(); });
    At(script, 1000, [](CSpriteHarness&, CAboutSprite& a) { a.RequestClose(); });
    h.ExpectModal(std::move(script));
    about.Popup();
    EXPECT_FALSE(bClosing);
    EXPECT_TRUE(about.IsClosing());
}

TEST(AboutSprite, ASkinWithoutThePictureCannotBeCreated)
{
    CSpriteHarness h(800, 600);
    ControlTest::CTestSkinFolder skin; // holds only its own tool strip
    CAboutSprite about;
    EXPECT_FALSE(Create(about, h));
}
