// CPaintBrush: the soft round brush every brush-driven tool paints with (the mask brushes, the editor's paint tools)
// and the brush dialog previews. Three user settings (size, softness, opacity) and two pictures derived from them:
// the brush mask, a square 8-bit channel with the strength of one dab at each pixel, and an icon that shows the brush
// on a panel item or in the dialog. The brush knows nothing of documents or views: its users place the mask.
// A user that changes a setting calls UpdateBrush and then BuildIcon itself; the mask is rebuilt only then, never per
// dab. Threads: main thread; the users lock around the pictures they let the render thread read.
#pragma once

#include <wx/gdicmn.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"

class CZoomableView;

class CPaintBrush
{
public:
    // The settings' ranges as the brush dialog offers them; the dialog never offers a size above MAX_DIALOG_SIZE.
    static constexpr int MIN_SIZE = 1;
    static constexpr int MAX_DIALOG_SIZE = 512;
    static constexpr int MIN_SOFTNESS = 0;
    static constexpr int MAX_SOFTNESS = 100;
    static constexpr int MIN_OPACITY = 1;
    static constexpr int MAX_OPACITY = 100;
    // The icon's footprint grey and the size label's point size.
    static constexpr uint8_t ICON_GREY = 240;
    static constexpr int LABEL_FONT_SIZE = 10;
    static constexpr int LABEL_MAX_CHARS = 8;
    // The skin grey the size label is drawn in.
    static constexpr int LABEL_SKIN_GREY = 1;

    CPaintBrush() = default;
    ~CPaintBrush() = default;
    CPaintBrush(const CPaintBrush&) = delete;
    CPaintBrush& operator=(const CPaintBrush&) = delete;

    // Rebuilds m_Mask from the three settings: an anti-aliased disc of diameter m_nBrushSize in a square of side
    // trunc(size x (1 + softness / 80) + 1), blurred by softness x size / 400 and shaped so the soft rim fades
    // faster than the blur alone. A mask that cannot be sized is left without a plane.
    void UpdateBrush();
    // Rebuilds m_Icon as an nSize x nSize picture of the mask: centred unscaled when it fits, else shrunk with the
    // brush size written in its top-left corner. 1 x 1 when there is no mask.
    void BuildIcon(int nSize);
    // The modal brush dialog on a copy of the settings, its size slider ending at min(nMaxSize, MAX_DIALOG_SIZE),
    // its top-left corner at ptPopup (top-window coordinates; x = -1 keeps the layout's place), softness and
    // opacity locked with bSizeOnly. True on OK (settings taken, mask rebuilt; the icon is the caller's); false on
    // any other end or when the dialog cannot be made, the brush untouched.
    bool SetBrush(int nMaxSize, wxPoint ptPopup, bool bSizeOnly);

    // The brush's footprint for a view at dRatio, for the pointer's overlay: white with the mask as alpha, scaled to
    // n x n with n = max(1, trunc(mask side x dRatio)) by 2 x 2 sub-sampling, a plain copy at ratio 1. pOut is left
    // without pixels when there is no mask or no memory.
    void MakePreview(double dRatio, CHalvicImage8* pOut) const;
    // MakePreview at pView's ratio (1 without a view), kept in *pRatio so the render pass can tell when the zoom
    // moved; under the view's lock unless the caller (the render pass) already holds it.
    void MakeViewPreview(CZoomableView* pView, bool bLocked, double* pRatio, CHalvicImage8* pOut) const;
    // Draws a footprint centred on ptCentre (integer halves) into an overlay canvas, clipped to it: white with alpha
    // (footprint alpha x nShare) >> 8.
    static void DrawPreview(CHalvicImage8* pCanvas, const CHalvicImage8& preview, wxPoint ptCentre, int nShare);

    // Brings the settings into the dialog's ranges, the size into MIN_SIZE..max(nMaxSize, MIN_SIZE): for values read
    // from a settings file, which may hold anything.
    void ClampSettings(int nMaxSize);
    // The largest brush for a w x h image: an eighth of the short side or a twentieth of the long one, at least 1.
    static int MaxSizeForImage(int w, int h);
    // The size after one '+' key (nStep > 0: a third larger, at most min(nMaxSize, MAX_DIALOG_SIZE)) or '-' key
    // (nStep < 0: two thirds, at least MIN_SIZE); nStep 0 keeps it.
    static int StepSize(int nSize, int nStep, int nMaxSize);
    // Copies the three settings of another brush (not its pictures).
    void CopySettings(const CPaintBrush& other);

    // The mask's side for a size and softness, trunc(size x (1 + softness / 80) + 1), and the blur radius,
    // softness x size / 400.
    static double MaskSide(int nSize, int nSoftness);
    static double BlurRadius(int nSize, int nSoftness);
    // The fall-off shaping of one mask value: values from 128 up stay, lower ones are pulled down.
    static uint8_t ShapeFallOff(uint8_t v);
    // The icon's alpha for a mask value at an opacity: the square-root curve, a tenth of it at opacity 1.
    static uint8_t IconAlpha(uint8_t v, int nOpacity);

    int m_nBrushSize = 1;   // diameter of the hard disc in image pixels
    int m_nSoftness = 50;   // 0 hard edge, upwards softer
    int m_nOpacity = 100;   // strength of a dab in percent
    CHalvicImage8 m_Icon;   // built by BuildIcon
    CChannel8 m_Mask;       // built by UpdateBrush; square
};
