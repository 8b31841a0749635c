// Pango/Cairo text backend: one font map and context per backend object, a fresh A8 surface per text.
#include "Lib/RenderWindow/Resource/PangoTextRasterizer.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Resource/TextFileDecode.h"

namespace
{
// Grey anti-aliasing (no sub-pixel colour fringes, since the mask is one channel) and unhinted metrics, so that a
// text measures the same whatever position it is drawn at.
cairo_font_options_t* MakeFontOptions()
{
    cairo_font_options_t* pOptions = cairo_font_options_create();
    cairo_font_options_set_antialias(pOptions, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(pOptions, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(pOptions, CAIRO_HINT_METRICS_OFF);
    return pOptions;
}
} // namespace

CPangoTextRasterizer::CPangoTextRasterizer()
{
    m_pFontMap = pango_cairo_font_map_new();
    if (!m_pFontMap)
        return;
    m_pContext = pango_font_map_create_context(m_pFontMap);
    if (!m_pContext)
        return;
    cairo_font_options_t* pOptions = MakeFontOptions();
    pango_cairo_context_set_font_options(m_pContext, pOptions);
    cairo_font_options_destroy(pOptions);
    // Sizes are given in pixels (absolute), so the resolution only matters to Pango's own defaults.
    pango_cairo_context_set_resolution(m_pContext, 72.0);
}

CPangoTextRasterizer::~CPangoTextRasterizer()
{
    if (m_pLastLayout)
        g_object_unref(m_pLastLayout);
    if (m_pContext)
        g_object_unref(m_pContext);
    if (m_pFontMap)
        g_object_unref(m_pFontMap);
}

PangoLayout* CPangoTextRasterizer::LayoutFor(const TEXT_FONT& font, const std::wstring& szText)
{
    if (!m_pContext)
        return nullptr;
    if (m_pLastLayout && font == m_lastFont && szText == m_szLastText)
        return m_pLastLayout;
    if (m_pLastLayout)
        g_object_unref(m_pLastLayout);
    m_pLastLayout = nullptr;
    PangoLayout* pLayout = pango_layout_new(m_pContext);
    PangoFontDescription* pDesc = pango_font_description_new();
    pango_font_description_set_family(pDesc, EncodeUtf8(font.szFace).c_str());
    pango_font_description_set_absolute_size(pDesc, static_cast<double>(font.nPointSize > 0 ? font.nPointSize : 1) *
                                                        PANGO_SCALE);
    pango_font_description_set_weight(pDesc, font.bBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(pDesc, font.bItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(pLayout, pDesc);
    pango_font_description_free(pDesc);
    // One line: a line break in the text is drawn as a glyph-less character, never as a second line.
    pango_layout_set_single_paragraph_mode(pLayout, TRUE);
    const std::string szUtf8 = EncodeUtf8(szText);
    pango_layout_set_text(pLayout, szUtf8.c_str(), static_cast<int>(szUtf8.size()));
    m_pLastLayout = pLayout;
    m_lastFont = font;
    m_szLastText = szText;
    return pLayout;
}

bool CPangoTextRasterizer::MeasureText(const TEXT_FONT& font, const std::wstring& szText, int& nWidth, int& nHeight)
{
    PangoLayout* pLayout = LayoutFor(font, szText);
    if (!pLayout)
        return false;
    PangoRectangle logical;
    pango_layout_get_pixel_extents(pLayout, nullptr, &logical);
    nWidth = logical.width;
    nHeight = logical.height;
    return true;
}

bool CPangoTextRasterizer::DrawText(const TEXT_FONT& font, const std::wstring& szText, int nTop, CHalvicImage8* pMask)
{
    if (!pMask || !pMask->m_pBits)
        return false;
    const int nWidth = static_cast<int>(pMask->m_nWidth);
    const int nHeight = static_cast<int>(pMask->m_nHeight);
    if (nWidth > MAX_SIDE || nHeight > MAX_SIDE || static_cast<long long>(nWidth) * nHeight > MAX_PIXELS)
        return false;
    PangoLayout* pLayout = LayoutFor(font, szText);
    if (!pLayout)
        return false;
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, nWidth, nHeight);
    if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(pSurface);
        return false;
    }
    cairo_t* pCairo = cairo_create(pSurface);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(pLayout, nullptr, &logical);
    // The context's font options and resolution are set once; the surface adds nothing that changes the layout.
    cairo_set_source_rgba(pCairo, 1.0, 1.0, 1.0, 1.0);
    cairo_move_to(pCairo, -logical.x, nTop - logical.y);
    pango_cairo_show_layout(pCairo, pLayout);
    cairo_destroy(pCairo);
    cairo_surface_flush(pSurface);

    const unsigned char* pData = cairo_image_surface_get_data(pSurface);
    const int nStride = cairo_image_surface_get_stride(pSurface);
    for (int y = 0; y < nHeight; ++y)
    {
        const unsigned char* pRow = pData + static_cast<ptrdiff_t>(y) * nStride;
        CPixel8* pDst = pMask->GetBuffer(0, y);
        for (int x = 0; x < nWidth; ++x)
        {
            const uint8_t v = pRow[x];
            pDst[x] = CPixel8(v, v, v, v);
        }
    }
    cairo_surface_destroy(pSurface);
    return true;
}
