// CSProgress: the busy indicator, an animated wheel of three broken rings drawn in software every frame, with an
// optional two-digit percentage in its middle. The window owns one that pages and dialogs borrow through
// BeginWaitCursor and EndWaitCursor (CWindowSpriteCore); SetProgress puts a number in it while the work runs.
// Threads: SetProgress runs on the main thread and replaces the number picture under the sprite's own lock, which
// the render pass holds while it draws.
#pragma once

#include "Lib/RenderWindow/Core/DialogControl.h"

class CSProgress : public CDialogControl
{
public:
    static constexpr unsigned int PROGRESS_ID = 0xFFFFFE;
    // The number is drawn into a picture of this size and shrunk for wheels too small to hold it.
    static constexpr int NUMBER_WIDTH = 42;
    static constexpr int NUMBER_HEIGHT = 27;
    // A wheel whose side times 16 / 50 reaches this shows the number unscaled.
    static constexpr int NUMBER_FULL_SIZE = 54;
    // Values shown as a number; any other value shows the wheel alone.
    static constexpr int MIN_SHOWN = 0;
    static constexpr int MAX_SHOWN = 99;

    CSProgress();
    ~CSProgress() override;

    // A new value while the wheel is visible: a number for 0..99, none otherwise. A hidden wheel or an unchanged
    // value changes nothing.
    void SetProgress(int nValue);
    int GetProgress() const { return m_nProgress; }
    // Hiding also drops the number picture.
    void ShowSprite(bool bShow);
    // The wheel's opacity (0..255) at (dx, dy) from its centre, for a wheel of the radius whose rings are turned by
    // nTurnA (middle ring) and nTurnB (inner and outer rings) degrees.
    static int GetProgressAlpha(double dx, double dy, double dRadius, unsigned int nTurnA, unsigned int nTurnB);
    // Draws the wheel at render time now (milliseconds) and the number; always true.
    bool RenderBaseLayer(unsigned int now) override;

    const CHalvicImage8& GetNumberPicture() const { return m_imgNumber; }

private:
    CHalvicImage8 m_imgNumber;
    int m_nProgress = -1;
};
