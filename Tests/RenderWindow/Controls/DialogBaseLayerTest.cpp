// The dialog backdrop: the darkened grey copy of the window, merged once, shown by the first dialog that wants it
// and hidden when the last popup closes.
#include "Lib/RenderWindow/Controls/DialogBaseLayer.h"

#include <gtest/gtest.h>

#include "Tests/RenderWindow/Controls/ControlsTestEnv.h"

using ControlsTestEnv::CControlsCore;

// Checks the backdrop in three stages: the pixels Prepare computes, the single repaint it
// triggers, and its showing and hiding as popups come and go. The expected greys follow (3 R + 6 G
// + B) / 10, halved with fractions dropped: white gives 255 and then 127, blue 25 and then 12.
TEST(DialogBaseLayer, PrepareMakesAnOpaqueHalvedGreyCopy)
{
    CControlsCore core;
    CDialogBaseLayer& layer = core.GetBackdrop();
    CHalvicImage8 canvas;
    ASSERT_TRUE(canvas.Create(3, 1));
    canvas.PutPixel(0, 0, CPixel8(255, 255, 255, 255));
    canvas.PutPixel(1, 0, CPixel8(255, 0, 0, 255));
    canvas.PutPixel(2, 0, CPixel8(0, 0, 255, 0));
    layer.Prepare(&canvas);
    EXPECT_EQ(CPixel8(127, 127, 127, 255), layer.m_bmpCavas.GetPixel(0, 0));
    EXPECT_EQ(CPixel8(38, 38, 38, 255), layer.m_bmpCavas.GetPixel(1, 0)) << "pure red: 76 / 2";
    EXPECT_EQ(CPixel8(12, 12, 12, 255), layer.m_bmpCavas.GetPixel(2, 0)) << "transparent blue becomes opaque";
    layer.Prepare(nullptr);
    EXPECT_EQ(3u, layer.m_bmpCavas.m_nWidth) << "nothing to copy keeps the picture";
}

// OnRender answers true only when there is a new picture to merge: false before any Prepare, true
// once after it, then false again although the backdrop is still in place.
TEST(DialogBaseLayer, MergedOnceAfterEachPrepare)
{
    CControlsCore core;
    CDialogBaseLayer& layer = core.GetBackdrop();
    EXPECT_FALSE(layer.OnRender(1)) << "nothing prepared yet";
    CHalvicImage8 canvas;
    ASSERT_TRUE(canvas.Create(640, 480));
    std::fill_n(canvas.m_pBits, canvas.m_nTotalPixel, CPixel8(10, 20, 30, 255));
    layer.Prepare(&canvas);
    EXPECT_TRUE(layer.OnRender(2));
    EXPECT_FALSE(layer.OnRender(3));
}

TEST(DialogBaseLayer, FirstDialogWithABackdropShowsItAndTheLastPopupHidesIt)
{
    CControlsCore core;
    TestSprites::CSolidSprite page(CPixel8(200, 100, 0, 255));
    ASSERT_TRUE(page.Create(nullptr, &core, 0, wxRect(0, 0, 640, 480), 10));
    core.AddTopSprite(&page);
    // A frame has to run before the first popup, because the backdrop is made from what the window
    // already shows; this puts the page's colour on the canvas.
    core.m_driver.Step();

    TestSprites::CFakeDialog first("first", nullptr), second("second", nullptr);
    first.m_bBackdrop = true;
    second.m_bBackdrop = true;
    ASSERT_TRUE(first.Create(nullptr, &core, 0, wxRect(100, 100, 200, 100), 160));
    ASSERT_TRUE(second.Create(nullptr, &core, 0, wxRect(150, 150, 200, 100), 161));
    core.Popup(&first);
    CDialogBaseLayer& layer = core.GetBackdrop();
    ASSERT_TRUE(layer.IsVisible(false));
    // (3 * 200 + 6 * 100 + 0) / 10 = 120, halved.
    EXPECT_EQ(CPixel8(60, 60, 60, 255), layer.m_bmpCavas.GetPixel(5, 5));
    core.m_driver.Step();
    CHalvicImage8 shown;
    ASSERT_TRUE(core.m_driver.Canvas(&shown));
    EXPECT_EQ(CPixel8(60, 60, 60, 255), shown.GetPixel(5, 5));

    // The second dialog keeps the one backdrop: it is not prepared again from the darkened screen.
    core.Popup(&second);
    // A second preparation would halve the grey again, from 60 to 30, so an unchanged 60 shows
    // that the first copy was kept.
    core.m_driver.Step();
    EXPECT_EQ(CPixel8(60, 60, 60, 255), layer.m_bmpCavas.GetPixel(5, 5));
    // Closing one of two popups must leave the backdrop up, since the other still needs it.
    core.RemovePopup(&second);
    EXPECT_TRUE(layer.IsVisible(false));
    core.RemovePopup(&first);
    EXPECT_FALSE(layer.IsVisible(false));
}
