// The text backend behind the resource object's text operations: it measures a line of text and draws it as a
// coverage mask (an 8-bit image whose four bytes all hold the coverage 0..255). It needs no display, so the render
// thread and tests can draw text. The resource object serialises every call under its resource lock.
#pragma once

#include <string>

class CHalvicImage8;

// A font as the text operations ask for it: face name, size in points, weight and slant. The size is drawn as that
// many pixels (one point a pixel, as the interface layouts are measured).
struct TEXT_FONT
{
    std::wstring szFace;
    int nPointSize = 0;
    bool bBold = false;
    bool bItalic = false;

    bool operator==(const TEXT_FONT& o) const
    {
        return nPointSize == o.nPointSize && bBold == o.bBold && bItalic == o.bItalic && szFace == o.szFace;
    }
};

class ITextRasterizer
{
public:
    virtual ~ITextRasterizer() = default;
    // The logical box of the one-line text in pixels; false when it cannot be measured.
    virtual bool MeasureText(const TEXT_FONT& font, const std::wstring& szText, int& nWidth, int& nHeight) = 0;
    // Draws the text into pMask (already sized, every byte 0) with the top-left corner of its logical box at
    // (0, nTop); whatever falls outside the mask is clipped. Coverage goes into all four bytes of each pixel.
    virtual bool DrawText(const TEXT_FONT& font, const std::wstring& szText, int nTop, CHalvicImage8* pMask) = 0;
};
