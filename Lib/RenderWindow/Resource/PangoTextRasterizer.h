// The text backend of the program: Pango lays the text out and Cairo draws it into an 8-bit image surface, so no
// display is needed. Face names resolve through fontconfig (a face that is not installed falls back to the
// system's sans-serif). One object is used by one thread at a time; the resource object serialises it.
#pragma once

#include "Lib/RenderWindow/Resource/TextRasterizer.h"

typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

class CPangoTextRasterizer : public ITextRasterizer
{
public:
    // Text boxes beyond this many pixels are refused rather than allocated.
    static constexpr int MAX_SIDE = 65535;
    static constexpr long long MAX_PIXELS = 16ll << 20;

    CPangoTextRasterizer();
    ~CPangoTextRasterizer() override;
    CPangoTextRasterizer(const CPangoTextRasterizer&) = delete;
    CPangoTextRasterizer& operator=(const CPangoTextRasterizer&) = delete;

    bool MeasureText(const TEXT_FONT& font, const std::wstring& szText, int& nWidth, int& nHeight) override;
    bool DrawText(const TEXT_FONT& font, const std::wstring& szText, int nTop, CHalvicImage8* pMask) override;

private:
    // The layout of the text in the font on the shared context, owned by this object and valid until the next
    // call; null when Pango could not be set up. A text is measured and then drawn, so the last layout is reused.
    PangoLayout* LayoutFor(const TEXT_FONT& font, const std::wstring& szText);

    PangoFontMap* m_pFontMap = nullptr;
    PangoContext* m_pContext = nullptr;
    PangoLayout* m_pLastLayout = nullptr;
    TEXT_FONT m_lastFont;
    std::wstring m_szLastText;
};
