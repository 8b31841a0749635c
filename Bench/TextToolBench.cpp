// The text tool's costs with the real fonts (Pango through the shared text renderer), on a 2000 x 1500 document at
// 100 %: one keystroke at the end of a 500-character text at 48 points with smoothing (the new glyph, the layout, the
// composite into the layer and the view's recomposition of the layer's rectangle), goal under 16 ms; a size change
// that renders every glyph again (the renderer's cache emptied first, so every distinct character is drawn), goal
// under 150 ms; both beside plain Pango laying out and rendering the same text into a Cairo image surface. Then the
// font enumeration with the preview of every installed face, the time per face.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/View/EditView.h"
#include "Src/Trevix/Edit/View/ViewComposite.h"
#include "Src/Trevix/Tools/Text/TextTool.h"
#include "Src/Trevix/Tools/Text/TextToolHelpThread.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
constexpr int DOC_WIDTH = 2000;
constexpr int DOC_HEIGHT = 1500;
constexpr int TEXT_CHARS = 500;
constexpr int LINE_CHARS = 50;
constexpr int TEXT_SIZE = 48;
constexpr double GOAL_KEY_MS = 16.0;
constexpr double GOAL_SIZE_MS = 150.0;
constexpr int REPEATS = 5;

// 500 characters of running text, a line break every 50.
std::wstring BenchText()
{
    const std::wstring szWords = L"The quick brown fox jumps over the lazy dog; 0123456789 ";
    std::wstring sz;
    for (int i = 0; int(sz.size()) < TEXT_CHARS; ++i)
        sz += (i + 1) % LINE_CHARS == 0 ? L'\r' : szWords[size_t(i) % szWords.size()];
    return sz;
}

struct BENCH
{
    COVDoc doc;
    CSEditView view;
    CTextTool tool;
    bool bReady = false;

    BENCH()
    {
        const std::unique_ptr<CHalvicImage16> pBack = SyntheticPhoto::Make16(DOC_WIDTH, DOC_HEIGHT, /*nSeed=*/3);
        if (!pBack || doc.AddImageLayer(pBack.get(), L"background", -1) != 1)
            return;
        view.m_rectShow = wxRect(0, 0, DOC_WIDTH, DOC_HEIGHT);
        view.SetDoc(&doc);
        view.SetRatio(1.0);
        view.CaculateRect(wxPoint(0, 0));
        tool.m_pEditView = &view;
        tool.m_pDoc = &doc;
        if (!tool.CreateNewTextLayer(wxPoint(40, 40)))
            return;
        tool.m_pTextSet->nSize = TEXT_SIZE;
        tool.m_pTextSet->bAntialias = 1;
        tool.OnFontChanged();
        for (wchar_t c : BenchText())
            tool.m_rgpChars.push_back(std::make_shared<TEXT_CHAR>(uint32_t(c)));
        tool.m_nPos = int(tool.m_rgpChars.size());
        tool.UpdateText(true);
        bReady = tool.m_pTextLayer && tool.m_pTextLayer->m_Bmp.m_nWidth > 100;
    }
};

BENCH& Bench()
{
    static BENCH bench;
    return bench;
}

// The view's recomposition of the layer's rectangle at 100 %.
bool RecomposeLayer(BENCH& b, CHalvicImage16* pWork)
{
    const COVLayer& layer = *b.tool.m_pTextLayer;
    const CRectI rc(layer.m_ptOffset.x, layer.m_ptOffset.y, int(layer.m_Bmp.m_nWidth), int(layer.m_Bmp.m_nHeight));
    return ComposeView(b.doc, rc, 1.0, rc.width, rc.height, pWork, nullptr);
}

// Plain Pango: the same text at the same pixel size laid out and drawn into an A8 Cairo surface.
double PangoPeer(const std::wstring& szText, int* pWidth, int* pHeight)
{
    std::string szUtf8 = wxString(szText).ToStdString(wxConvUTF8);
    for (char& c : szUtf8)
        if (c == '\r')
            c = '\n';
    return BenchReport::TimeMs(
        [&] {
            cairo_surface_t* pMeasure = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
            cairo_t* cr = cairo_create(pMeasure);
            PangoLayout* pLayout = pango_cairo_create_layout(cr);
            PangoFontDescription* pDesc = pango_font_description_from_string("DejaVu Sans");
            pango_font_description_set_absolute_size(pDesc, TEXT_SIZE * PANGO_SCALE);
            pango_layout_set_font_description(pLayout, pDesc);
            pango_layout_set_text(pLayout, szUtf8.c_str(), int(szUtf8.size()));
            int w = 0, h = 0;
            pango_layout_get_pixel_size(pLayout, &w, &h);
            cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
            cairo_t* crDraw = cairo_create(pSurface);
            pango_cairo_update_layout(crDraw, pLayout);
            pango_cairo_show_layout(crDraw, pLayout);
            cairo_surface_flush(pSurface);
            *pWidth = w;
            *pHeight = h;
            cairo_destroy(crDraw);
            cairo_surface_destroy(pSurface);
            pango_font_description_free(pDesc);
            g_object_unref(pLayout);
            cairo_destroy(cr);
            cairo_surface_destroy(pMeasure);
        },
        REPEATS);
}

void Summary()
{
    BENCH& b = Bench();
    std::printf("load average %.1f; ours on %d helper threads\n", BenchReport::LoadAverage(), BenchReport::ThreadCount());
    CHalvicImage16 work;
    int nPeerW = 0, nPeerH = 0;
    const double dPeer = PangoPeer(BenchText(), &nPeerW, &nPeerH);

    // A keystroke at the end, then the view recomposes; Backspace takes it away again between the runs.
    const double dKey = BenchReport::TimeMs(
        [&] {
            b.tool.AddChar(L'x');
            benchmark::DoNotOptimize(RecomposeLayer(b, &work));
            b.tool.DeleteChar(b.tool.m_nPos - 1);
            b.tool.m_nPos--;
        },
        REPEATS);
    const double dLayoutOnly = BenchReport::TimeMs([&] { b.tool.UpdateText(false); }, REPEATS);
    std::printf("keystroke at the end of %d characters, %d pt, smoothing (%ux%u layer)  ours %.1f ms (layout and "
                "composite %.1f ms) [goal %.0f ms%s]  peer (Pango, %dx%d) %.1f ms  ratio %.2f\n",
                TEXT_CHARS, TEXT_SIZE, b.tool.m_pTextLayer->m_Bmp.m_nWidth, b.tool.m_pTextLayer->m_Bmp.m_nHeight, dKey,
                dLayoutOnly, GOAL_KEY_MS, dKey < GOAL_KEY_MS ? ", under" : ", OVER", nPeerW, nPeerH, dPeer,
                dKey / dPeer);

    // A size change: every glyph again, nothing served from the renderer's cache.
    int nSize = TEXT_SIZE;
    const double dResize = BenchReport::TimeMs(
        [&] {
            g_App.m_BasicRes.ClearTextCache();
            nSize = nSize == TEXT_SIZE ? TEXT_SIZE + 1 : TEXT_SIZE;
            b.tool.m_pTextSet->nSize = nSize;
            b.tool.OnFontChanged();
            b.tool.UpdateText(true);
        },
        REPEATS);
    std::printf("size change rendering every glyph again  ours %.1f ms [goal %.0f ms%s]  peer (Pango) %.1f ms  ratio "
                "%.2f\n",
                dResize, GOAL_SIZE_MS, dResize < GOAL_SIZE_MS ? ", under" : ", OVER", dPeer, dResize / dPeer);

    // The font thread's work: every installed face with its preview.
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<wxString> rgFaces = CTextToolHelpThread::ListSystemFaces();
    const auto t1 = std::chrono::steady_clock::now();
    CTextTool fonts;
    for (const wxString& szFace : rgFaces)
        fonts.AddFont(szFace);
    fonts.SortFont();
    const auto t2 = std::chrono::steady_clock::now();
    const double dList = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double dPreviews = std::chrono::duration<double, std::milli>(t2 - t1).count();
    std::printf("font enumeration: %zu faces listed in %.1f ms, %zu previews in %.1f ms, %.2f ms a face\n",
                rgFaces.size(), dList, fonts.m_rgpFonts.size(), dPreviews,
                rgFaces.empty() ? 0.0 : dPreviews / double(rgFaces.size()));
    std::printf("load average at the end %.1f\n", BenchReport::LoadAverage());
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, [&] {
        if (!Bench().bReady)
        {
            std::printf("the text layer could not be prepared\n");
            return 1;
        }
        Summary();
        return 0;
    });
}
