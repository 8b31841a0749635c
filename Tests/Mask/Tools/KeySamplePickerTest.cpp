// The colour-key sample picker: the point packed into the message and read back by the page (rows 0, 32767, 32768 and
// 65535 alike, and the sign-extended form older senders made), the click on the view reaching the page as the source
// point under it, the right button posting nothing, and leaving the tool restoring the stored show mode.
#include <gtest/gtest.h>

#include <cstdint>

#include "Src/Mask/View/MaskViewCompositor.h"
#include "Tests/Mask/Pages/BlueMaskPageFixture.h"

using namespace BlueMaskPageTest;

namespace
{
using KeySamplePicker = CBlueMaskPageFixture;

wxMouseEvent LeftPress()
{
    wxMouseEvent evt(wxEVT_LEFT_DOWN);
    evt.m_leftDown = true;
    return evt;
}
} // namespace

TEST(KeySamplePickerPacking, EveryRowDecodesToTheSamePoint)
{
    const struct
    {
        wxPoint pt;
        uint32_t nPacked; // x + y x 65536, as an unsigned number
    } rgCases[] = {
        {wxPoint(0, 0), 0u},
        {wxPoint(17, 0), 17u},
        {wxPoint(17, 32767), 0x7FFF0011u},
        {wxPoint(17, 32768), 0x80000011u}, // a signed 32-bit product would overflow here
        {wxPoint(65535, 65535), 0xFFFFFFFFu},
        {wxPoint(4000, 3000), 0x0BB80FA0u},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pt.y);
        EXPECT_EQ(c.nPacked, CColorPicker::PackPoint(c.pt));
        EXPECT_EQ(c.pt, CColorPicker::UnpackPoint(c.nPacked));
        // The same bits sign-extended to 64 bits read the same.
        EXPECT_EQ(c.pt, CColorPicker::UnpackPoint(int64_t(int32_t(c.nPacked))));
    }
}

TEST_F(KeySamplePicker, ALeftClickPostsTheSourcePointUnderItToThePage)
{
    CColorPicker& picker = Page().GetPicker();
    ASSERT_TRUE(m_page.SelectTool(&picker));
    m_h.ClearMessages();
    // The display point of source pixel (30, 20), wherever the view placed and scaled the photo.
    const wxPoint ptSource(30, 20);
    const wxPoint ptScreen = picker.LogicToScreen(ptSource);
    ASSERT_EQ(ptSource, picker.ScreenToLogic(ptScreen));
    wxMouseEvent evt = LeftPress();
    EXPECT_TRUE(picker.OnButtonDown(/*bLeft=*/true, ptScreen, evt));
    m_h.Pump();
    const auto rgSent = m_h.Messages().To(&m_page, MSG_KEY_SAMPLE_PICKED);
    ASSERT_EQ(1u, rgSent.size());
    EXPECT_EQ(0u, rgSent[0].wParam);
    EXPECT_EQ(ptSource, CColorPicker::UnpackPoint(rgSent[0].lParam));
    // The page took the sample there and put the picker down.
    ASSERT_EQ(1u, m_page.GetSamples().size());
    EXPECT_EQ(ptSource, m_page.GetSamples()[0].pt);
    EXPECT_EQ(nullptr, m_page.GetView().GetTool());
}

TEST_F(KeySamplePicker, TheRightButtonPostsNothing)
{
    CColorPicker& picker = Page().GetPicker();
    ASSERT_TRUE(m_page.SelectTool(&picker));
    m_h.ClearMessages();
    wxMouseEvent evt(wxEVT_RIGHT_DOWN);
    EXPECT_TRUE(picker.OnButtonDown(/*bLeft=*/false, picker.LogicToScreen(wxPoint(30, 20)), evt));
    m_h.Pump();
    EXPECT_EQ(0u, m_h.Messages().Count(MSG_KEY_SAMPLE_PICKED));
    EXPECT_TRUE(m_page.GetSamples().empty());
    EXPECT_EQ(&picker, m_page.GetView().GetTool());
}

TEST_F(KeySamplePicker, MovingShowsTheOriginalAndLeavingRestoresTheStoredShowMode)
{
    CColorPicker& picker = Page().GetPicker();
    EXPECT_TRUE(picker.m_bShowOrgOnMove);
    m_page.GetView().SetShowMode(MV_SM_COLOR);
    ClickButton(Page().GetPickerButton());
    ASSERT_EQ(&picker, m_page.GetView().GetTool());
    m_page.GetView().SetShowMode(MV_SM_MASK);
    ASSERT_TRUE(m_page.SelectTool(nullptr));
    EXPECT_EQ(MV_SM_COLOR, m_page.GetView().GetShowMode());
    // A pick puts the picker down the same way.
    ClickButton(Page().GetPickerButton());
    m_page.GetView().SetShowMode(MV_SM_BW);
    Pick(BackdropPoint());
    EXPECT_EQ(nullptr, m_page.GetView().GetTool());
    EXPECT_EQ(MV_SM_COLOR, m_page.GetView().GetShowMode());
}
