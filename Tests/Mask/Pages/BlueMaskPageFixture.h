// The colour-key page on the sprite harness, shared by its page, parameter-page and picker tests: the matting page
// tests' stage with a colour-key page on it, photos made for picking (a green screen with an object, a grey screen,
// an exactly linear ramp), and the user's actions: a pick posted as the picker posts it, button clicks and slider
// moves as the controls report them.
#pragma once

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Mask/Pages/BlueMaskPage.h"
#include "Tests/Common/ScreenComposite.h"
#include "Tests/Mask/Pages/MaskPageFixture.h"

namespace BlueMaskPageTest
{
constexpr uint32_t W = MaskPageTest::PHOTO_WIDTH;
constexpr uint32_t H = MaskPageTest::PHOTO_HEIGHT;
constexpr uint32_t PHOTO_SEED = 7;

using Param = CBlueMaskParamPage;

// A photo whose colour is an exact linear function of the position: r = 1000 x, g = 100 y, b = 7, opaque.
inline std::unique_ptr<CHalvicImage16> LinearPhoto()
{
    auto p = std::make_unique<CHalvicImage16>();
    if (!p->Create(W, H))
        return nullptr;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            *p->GetBuffer(int(x), int(y)) = CPixel16(uint16_t(1000 * x), uint16_t(100 * y), 7, 65535);
    return p;
}

// The colour-key page on the stage, before it is opened.
class CBlueMaskPageStage : public MaskPageTest::CMaskPageStage<CBlueMaskPage>
{
protected:
    // Opens the page on a screen composite of the stage's size.
    void OpenScreen(ScreenComposite::SCREEN eScreen)
    {
        m_comp = ScreenComposite::Make(W, H, PHOTO_SEED, eScreen);
        ASSERT_TRUE(m_comp.pImage);
        Open(m_comp.pImage.get());
    }
    // A backdrop point of the composite, as a user would pick it.
    wxPoint BackdropPoint() const { return wxPoint(W / 2, 2); }

    Param& Page() { return m_page.GetParamPage(); }
    bool ApplyEnabled() { return Page().GetApplyButton().IsEnable(); }
    bool BatchEnabled() { return Page().GetBatchButton().IsEnable(); }
    // A click on the photo with the picker: the message it posts to the page.
    void Pick(wxPoint pt)
    {
        m_page.PostMessage(MSG_KEY_SAMPLE_PICKED, 0, CColorPicker::PackPoint(pt), nullptr);
        m_h.Pump();
    }
    // A click on one of the parameter page's buttons, as the button reports it.
    void ClickButton(CSButton& button)
    {
        Page().PostMessage(MSG_BUTTON_CLICKED, button.m_nID, 0, &button);
        m_h.Pump();
    }
    // A slider moved by the user to the value.
    void MoveSlider(CSliderSprite& slider, int nValue)
    {
        slider.SetValue(nValue, /*bNotify=*/true);
        m_h.Pump();
    }
    // Runs the worker's job to its end with the real colour key and delivers the end.
    void RunJob()
    {
        ASSERT_TRUE(m_worker.RunToEnd());
        m_h.Pump();
    }
    // Ends the worker's job without running it.
    void EndJob(bool bOk)
    {
        m_worker.Finish(bOk);
        m_h.Pump();
    }

    SyntheticComposite::COMPOSITE m_comp;
};

// The page opened on a green screen.
class CBlueMaskPageFixture : public CBlueMaskPageStage
{
protected:
    void SetUp() override
    {
        CBlueMaskPageStage::SetUp();
        if (HasFatalFailure())
            return;
        OpenScreen(ScreenComposite::SCREEN::GREEN);
    }
};
} // namespace BlueMaskPageTest
