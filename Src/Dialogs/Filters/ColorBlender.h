// CColorBlender: the graduated filter's blend bar. The weight bar's three parts become the first colour, a 256-step
// mix from the first to the second colour, and the second colour; the two handles set where the mix starts and ends
// (percent of the bar). The bar is framed in a light grey. The handles' drag, the 10003 message at the release and
// the handle picture are the weight bar's (CRGBBlender).
// Threads: as the weight bar's: input on the main thread, the drawing on the render thread under the sprite's lock;
// the colours are set under that lock too (SetColours).
#pragma once

#include "Src/Dialogs/Filters/RGBBlender.h"

class CColorBlender : public CRGBBlender
{
public:
    static constexpr int DEFAULT_FIRST = 33;
    static constexpr int DEFAULT_BLEND = 33;
    static constexpr int DEFAULT_SECOND = 34;
    // The frame's grey.
    static constexpr uint8_t FRAME_LEVEL = 230;

    // Both colours transparent black, the shares 33, 33 and 34.
    CColorBlender();
    ~CColorBlender() override;

    // Sets the two colours and redraws.
    void SetColours(const CPixel16& first, const CPixel16& second);
    CPixel16 GetColour(int nIndex) const;

    // The weight bar's drawing with the colour parts, then the frame around the bar.
    bool RenderBaseLayer(unsigned int now) override;

protected:
    // Columns below nBoundary1 the first colour, from there below nBoundary2 the mix, the rest the second colour.
    void PaintBar(CHalvicImage8& canvas, int nBoundary1, int nBoundary2) override;
};
