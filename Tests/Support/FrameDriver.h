// A headless frame-by-frame driver for sprite tests: it owns the render clock of a render core, renders one frame
// at a time at that clock (then delivers the messages the frame posted and deletes the sprites it dropped), hands
// back what the window would show, and writes pictures into the build tree for a person to look at.
#pragma once

#include <cstdint>
#include <string>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/RenderCore.h"

class CFrameDriver
{
public:
    // The render thread's rhythm.
    static constexpr uint32_t DEFAULT_FRAME_MS = 50;

    // Takes over the core's clock, starting at nStart and moving nFrameMs a frame. The core must outlive the
    // driver's use of it.
    explicit CFrameDriver(CRenderCore& core, uint32_t nStart = 100000, uint32_t nFrameMs = DEFAULT_FRAME_MS);

    uint32_t Now() const { return m_nNow; }
    void SetNow(uint32_t nNow) { m_nNow = nNow; }
    void Advance(uint32_t nMs) { m_nNow += nMs; }
    // One frame at the current time: the render pass, the messages it posted, the sprites it dropped; then the
    // clock moves one frame on. True when the pass composited.
    bool Step();
    // nFrames frames.
    void Run(int nFrames);
    // What the window shows (the front canvas); false before the first composited frame.
    bool Canvas(CHalvicImage8* pImage) const;

    // Composes a lone sprite's subtree at render time now into a fresh w x h picture over an opaque background
    // colour, with the sprite at its own rectangle. The sprite need not belong to any window.
    static bool RenderSprite(CSprite& sprite, uint32_t now, CHalvicImage8* pImage, CPixel8 background);
    // Writes the picture as PNG (alpha kept) into <build>/RenderWindow/<szName>.png and returns the path; empty on
    // failure.
    static std::string WritePng(const CHalvicImage8& image, const std::string& szName);

private:
    CRenderCore& m_core;
    uint32_t m_nNow;
    uint32_t m_nFrameMs;
};
