// CRGBBlender: the three-part weight bar of the toning dialog. The bar is split at two boundaries into red, green
// and blue parts whose widths are the weights of red, green and blue in percent (31, 60 and 9 at first); a handle
// picture ("rgbblend.png", 16 x 16) stands on each boundary. Dragging a handle moves its boundary, never past the
// other one; red and blue follow their part and green takes the rest, so the three always sum to 100. The drag ends
// at button release with message 10003 to the parent (once a drag, none while moving); a lost capture ends it
// silently. A press within 8 pixels of both boundaries takes boundary 1.
// A derived bar (the colour blender) keeps two 16-bit colours here and paints its own parts through PaintBar.
// Threads: input on the main thread, the drawing on the render thread; weights and boundaries change under the
// sprite's own lock.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"

class CRGBBlender : public CMessageSprite
{
public:
    // Posted to the parent when a drag ends: parameters 0, 0.
    static constexpr uint32_t MSG_BLEND_CHANGED = 10003;
    static constexpr const wchar_t* HANDLE_PICTURE = L"rgbblend.png";
    static constexpr int HANDLE_SIZE = 16;
    static constexpr int HANDLE_HALF = 8;
    // A boundary is under the pointer within this many pixels.
    static constexpr int HIT_DISTANCE = 8;
    static constexpr int NO_HANDLE = -1;
    static constexpr int DEFAULT_RED = 31;
    static constexpr int DEFAULT_GREEN = 60;
    static constexpr int DEFAULT_BLUE = 9;
    // The parts' colours, at this strength.
    static constexpr uint8_t PART_LEVEL = 90;

    CRGBBlender();
    ~CRGBBlender() override;

    // Normalises the weights to a sum of 100: red and green scaled (truncating), blue the rest and at least 0. A
    // sum of 0 or below has nothing to scale by: the weights go back to 31, 60 and 9.
    void UniformRGB();
    // Sets the three weights (then normalised) and redraws.
    void SetWeights(int nRed, int nGreen, int nBlue);
    int GetRed() const;
    int GetGreen() const;
    int GetBlue() const;
    // The boundaries of the last drawing or drag, in pixels of the bar.
    int GetBoundary(int nHandle) const;
    int GetActiveHandle() const { return m_nActive; }
    bool IsDragging() const { return m_bDragging; }
    const CHalvicImage8& GetHandlePicture() const { return m_imgHandle; }

    // The two colours a derived bar blends between; unused by the weight bar.
    CPixel16 m_pxFirst{0, 0, 0, 0};
    CPixel16 m_pxSecond{0, 0, 0, 0};

    // The base, then the handle picture from the skin folder; false when either fails.
    bool OnCreate() override;
    // When marked for redrawing: normalises, places the boundaries, paints the parts (PaintBar) and the handles.
    bool RenderBaseLayer(unsigned int now) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    void OnLossMouseCapture() override;

protected:
    // Paints the bar's parts on the canvas: below boundary 1 red, below boundary 2 green, the rest blue.
    virtual void PaintBar(CHalvicImage8& canvas, int nBoundary1, int nBoundary2);

private:
    // UniformRGB with the lock held.
    void Normalise();

    CHalvicImage8 m_imgHandle;
    bool m_bDragging = false;
    int m_nActive = NO_HANDLE;
    int m_rgBoundary[2] = {0, 0};
    int m_nRed = DEFAULT_RED;
    int m_nGreen = DEFAULT_GREEN;
    int m_nBlue = DEFAULT_BLUE;
};
