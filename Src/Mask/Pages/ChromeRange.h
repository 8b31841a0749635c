// CSChromeRange: the hue band of the colour-key parameter page. Its upper band shows the hue circle centred on the
// picked backdrop colour's hue; its lower band shows the key response around that hue, black where hues are keyed out
// and in full colour where they stay; two tags under the band mark how far the response reaches below and above the
// sample's hue. While enabled and given a usable colour the tags can be dragged; the end of a drag tells the parent
// the two widths. A colour too grey to key on (IsBadChromakeyColor) leaves the band flat grey and the tags inert.
// Units: a width v is in hue units (65536 = the full hue circle) and is drawn v x width / 20000 pixels from the
// centre, so half the control spans 10000 hue units; a drag keeps each width within 500..10000.
// Created with CSprite::Create by its owner, which appends it to its children.
// Threads: the drawing runs on the render thread under the sprite's own lock; SetSampleColor, the getters and the
// mouse handlers run on the main thread and take the same lock while they read the tag rectangles or write what the
// drawing reads.
#pragma once

#include <cstdint>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"

// Posted to a message-sprite parent when a drag ended: wParam the left width, lParam the right width. It is the
// sliders' change message, so a page treats both alike.
constexpr uint32_t MSG_HUE_RANGE_CHANGED = MSG_SLIDER_CHANGED;

class CSChromeRange : public CMessageSprite
{
public:
    // The widths a new control holds, and the range a drag keeps them in.
    static constexpr int INITIAL_LEFT = 5000;
    static constexpr int INITIAL_RIGHT = 3333;
    static constexpr int MIN_WIDTH = 500;
    static constexpr int MAX_WIDTH = 10000;
    // Hue units in half the control's width.
    static constexpr int HALF_SPAN = 10000;
    // The rows under the band that hold the tag markers.
    static constexpr int MARKER_ROWS = 12;
    // Which tag.
    static constexpr int TAG_NONE = -1;
    static constexpr int TAG_LEFT = 0;
    static constexpr int TAG_RIGHT = 1;
    // The grey of the band without a usable colour.
    static constexpr uint8_t NO_COLOR_GREY = 200;

    CSChromeRange();
    ~CSChromeRange() override;

    // Stores the colour and its H, S, L form and redraws; the widths stay.
    void SetSampleColor(CPixel16 colour);
    CPixel16 GetSampleColor() const { return m_SampleColor; }
    // Whether the colour can be keyed on: not nearly grey.
    bool IsColorUsable() const;
    int GetLeftValue() const { return m_nLeftValue; }
    int GetRightValue() const { return m_nRightValue; }
    // A tag's x: width / 2 + (d x width) / 20000 (truncated toward zero), d = -left width or right width.
    int GetTagPos(int nWhich) const;
    // A tag's hit rectangle as the last drawing left it (empty before the first drawing with a usable colour).
    wxRect GetTagRect(int nWhich);
    int GetHoverTag() const { return m_nHoverTag; }
    bool IsDragging() const { return m_bDragging; }

    // The key response shown in the lower band at p (-1..1, the signed distance from the centre in half widths)
    // for a width of sigma half widths: 2.7188282 ^ (-p^2 / (2 sigma^2)), the base as the colour key uses it.
    static double Response(double p, double dSigma);

    // The band, the tag lines and the markers into the canvas; the tag rectangles recomputed.
    void DrawHueRange();
    bool RenderBaseLayer(unsigned int now) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    // A drag the window broke off ends without telling the parent.
    void OnLossMouseCapture() override;

private:
    // Whether the handlers react at all: enabled, with a usable colour.
    bool IsLive() const;
    // The dragged tag's width from the pointer's x; nothing when the pointer is on the other half.
    void DragTo(int x);

    CPixel16 m_SampleHSL{0, 0, 0, 0};   // H, S, L of the sample in the r, g, b slots
    CPixel16 m_SampleColor{0, 0, 0, 0}; // the sample in working RGB
    int m_nLeftValue = INITIAL_LEFT;
    int m_nRightValue = INITIAL_RIGHT;
    wxRect m_rcLeftTag;
    wxRect m_rcRightTag;
    int m_nHoverTag = TAG_NONE;
    bool m_bDragging = false;
};
