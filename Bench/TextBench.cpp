// Text to coverage masks: 1 000 typical interface labels drawn cold (empty cache) and again from the cache, against
// drawing the same labels with plain Pango/Cairo (a layout and an A8 surface per label, one shared font map), the
// way code without the cache would. Goal: the cached path at least 20 times faster than plain Pango.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/TextFileDecode.h"

namespace
{
constexpr int LABEL_COUNT = 1000;
// The default interface size: 13 points drawn at 11 pixels.
constexpr int DRAWN_PIXELS = 11;

// Takes the verb from n % 20 and the object from n / 20, so the first 400 labels run through each
// pair once: n = 21 gives "Save layer". From n = 400 a number is added, as in "Open photo 12%"
// (400 % 97 = 12). Pairs repeat after 400 labels and numbers after 97, so no two of the 1000 are
// equal and a pass from an empty cache meets no repeat.
std::vector<std::wstring> MakeLabels()
{
    const wchar_t* rgVerbs[] = {L"Open",  L"Save",   L"Export", L"Undo",   L"Redo",  L"Crop",   L"Rotate",
                                L"Erase", L"Select", L"Invert", L"Feather", L"Brush", L"Refine", L"Paste",
                                L"Copy",  L"Print",  L"Zoom",   L"Apply",  L"Reset", L"Close"};
    const wchar_t* rgObjects[] = {L"photo",  L"layer", L"mask",  L"edge",  L"background", L"selection", L"album",
                                  L"scheme", L"brush", L"image", L"file",  L"preview",    L"object",    L"colour",
                                  L"stroke", L"page",  L"view",  L"folder", L"history",   L"project"};
    std::vector<std::wstring> rg;
    for (int n = 0; n < LABEL_COUNT; ++n)
    {
        std::wstring sz = std::wstring(rgVerbs[n % 20]) + L" " + rgObjects[(n / 20) % 20];
        if (n >= 400)
            sz += L" " + std::to_wstring(n % 97) + L"%";
        rg.push_back(sz);
    }
    return rg;
}

// Plain Pango/Cairo: measure, make a surface of the box, draw. Returns the summed width, to keep the work alive.
struct PLAIN_PANGO
{
    // Declared before pContext because members initialise in declaration order and the context is
    // created from this map.
    PangoFontMap* pMap = pango_cairo_font_map_new();
    PangoContext* pContext = pango_font_map_create_context(pMap);
    ~PLAIN_PANGO()
    {
        // Both references are owned here, so a copy of this struct would release them twice.
        g_object_unref(pContext);
        g_object_unref(pMap);
    }
    int Draw(const std::wstring& szText, bool bKeep, std::vector<uint8_t>* pMask)
    {
        PangoLayout* pLayout = pango_layout_new(pContext);
        PangoFontDescription* pDesc = pango_font_description_from_string("Helvetica");
        // An absolute size is in device units, not points, so no screen resolution scales it: 11 *
        // 1024 = 11264 Pango units for 11 pixels.
        pango_font_description_set_absolute_size(pDesc, DRAWN_PIXELS * PANGO_SCALE);
        pango_layout_set_font_description(pLayout, pDesc);
        // The layout keeps its own copy of the description, so this one can go at once.
        pango_font_description_free(pDesc);
        const std::string szUtf8 = EncodeUtf8(szText);
        pango_layout_set_text(pLayout, szUtf8.c_str(), -1);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(pLayout, nullptr, &logical);
        // Two rows more than the logical box, one above and one below: a box 13 high gets 15 rows.
        cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, logical.width, logical.height + 2);
        cairo_t* pCairo = cairo_create(pSurface);
        pango_cairo_update_context(pCairo, pContext);
        // Moves the box's corner to column 0, row 1, whatever offset the logical rectangle has.
        cairo_move_to(pCairo, -logical.x, 1 - logical.y);
        pango_cairo_show_layout(pCairo, pLayout);
        cairo_destroy(pCairo);
        // Cairo may hold back drawing; the flush completes it before the bytes are read.
        cairo_surface_flush(pSurface);
        if (bKeep && pMask)
        {
            const uint8_t* p = cairo_image_surface_get_data(pSurface);
            // Rows are copied with their padding, so a reader must step by the stride, which can
            // exceed logical.width.
            pMask->assign(p, p + cairo_image_surface_get_stride(pSurface) * (logical.height + 2));
        }
        cairo_surface_destroy(pSurface);
        g_object_unref(pLayout);
        return logical.width;
    }
};

void BM_CachedLabel(benchmark::State& state)
{
    CBasicImageResource res;
    const std::vector<std::wstring> rgLabels = MakeLabels();
    CHalvicImage8 img;
    // Draws each label once before timing, so the loop below only asks for labels already
    // requested.
    for (const std::wstring& sz : rgLabels)
        res.StringToBitmap(sz.c_str(), &img, nullptr, 0, 0, nullptr, false);
    size_t n = 0;
    for (auto _ : state)
    {
        res.StringToBitmap(rgLabels[n++ % rgLabels.size()].c_str(), &img, nullptr, 0, 0, nullptr, false);
        benchmark::DoNotOptimize(img.m_pBits);
    }
}
BENCHMARK(BM_CachedLabel);

void Summary()
{
    const std::vector<std::wstring> rgLabels = MakeLabels();
    CBasicImageResource res;
    PLAIN_PANGO peer;

    // Same work first: the first label's box is as wide in both.
    CHalvicImage8 img;
    // Leaves the first label in the cache; the cold run clears it again.
    res.StringToBitmap(rgLabels[0].c_str(), &img, nullptr, 0, 0, nullptr, false);
    const int nPeerWidth = peer.Draw(rgLabels[0], false, nullptr);
    if (static_cast<int>(img.m_nWidth) != nPeerWidth)
        std::printf("warning: widths differ (ours %u, peer %d)\n", img.m_nWidth, nPeerWidth);

    long long nSink = 0;
    const double dCold = BenchReport::TimeMs([&] {
        // Cleared inside the timed body, so each repeat starts empty; the clearing counts towards
        // the cold time.
        res.ClearTextCache();
        for (const std::wstring& sz : rgLabels)
        {
            res.StringToBitmap(sz.c_str(), &img, nullptr, 0, 0, nullptr, false);
            nSink += img.m_nWidth;
        }
    });
    // Must follow the cold run, whose last pass has drawn each of these labels.
    const double dCached = BenchReport::TimeMs([&] {
        for (const std::wstring& sz : rgLabels)
        {
            res.StringToBitmap(sz.c_str(), &img, nullptr, 0, 0, nullptr, false);
            nSink += img.m_nWidth;
        }
    });
    // One peer time serves both comparisons below, since Draw builds a new layout and surface at
    // each call.
    const double dPeer = BenchReport::TimeMs([&] {
        for (const std::wstring& sz : rgLabels)
            nSink += peer.Draw(sz, false, nullptr);
    });
    benchmark::DoNotOptimize(nSink);
    BenchReport::PrintPair("1000 labels, cold cache", dCold, dPeer, "plain Pango");
    BenchReport::PrintPair("1000 labels, cached", dCached, dPeer, "plain Pango");
    // A cached time of zero prints 0.0x instead of dividing by it; 5 ms against 0.2 ms prints
    // 25.0x.
    std::printf("cached path %.1fx faster than plain Pango (goal 20x)\n", dCached > 0 ? dPeer / dCached : 0.0);
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, Summary);
}
