// Draws the interface picture set beside the program: the basic pictures (frame, button, panels, digits, scroll bar,
// check box, radio, tree and menu marks, the edit commands' menu icons, the slider's parts, the property list's edit
// mark, handles, tile panel, tip backgrounds, focus mark, the window icon, the dialog frame and icon) and the skin
// pictures (title, caption-button icons, the photo list's cell pictures, type marks and EXIF badge, the main tab frame,
// the About box, the help icon, the menu icons, the picture view's toolbar strip, the edit view's command and selection
// strips, the editor's command strip, the message box icons, the mask tool page's strip, the OK mark, the crop
// tools' ratio lock and demonstration picture, the text tool's panel pictures, the save dialog's tile icons and side
// picture, the after-extraction dialog's and the method chooser's tile icons, the editor's tool strip and the
// palette's no-tool icon, the album's tool strip, camera picture, folder-tree strip and folder buttons, and the
// curves dialog's tool strip, the batch print dialog's icons, the visual variations dialog's mode pictures, the
// compare dialog's mark, the tag dialog's arrows, the stereo merge's toolbar, and the photo-fix wizard's fix icons
// and tile photos).
// Usage: mkpictures <basic folder>
// <skin folder>. Cell sizes and counts are the ones the interface addresses; coverage masks (digits, menu marks) are
// white on opaque black, whose red byte is the coverage; the button picture is a grey shape whose red byte is its
// opacity.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "Lib/ImageCore/HalvicImage.h"

namespace
{
struct RGB
{
    double r, g, b;
};
RGB Rgb(int r, int g, int b)
{
    return {r / 255.0, g / 255.0, b / 255.0};
}

// The default look: dark greys with the default highlight as the accent.
const RGB BODY = Rgb(44, 45, 49);
const RGB TITLE_TOP = Rgb(62, 64, 69);
const RGB TITLE_BOTTOM = Rgb(49, 50, 54);
const RGB EDGE_DARK = Rgb(20, 20, 22);
const RGB EDGE_LIGHT = Rgb(78, 80, 86);
const RGB PANEL = Rgb(34, 35, 38);
const RGB PANEL_EDGE = Rgb(70, 72, 78);
const RGB ACCENT = Rgb(120, 200, 250);
const RGB ACCENT_DARK = Rgb(22, 44, 60);
const RGB GLYPH = Rgb(222, 224, 228);
const RGB GLYPH_DIM = Rgb(120, 122, 128);

std::string g_szBasic;
std::string g_szSkin;
int g_nFailures = 0;

void SetColor(cairo_t* cr, RGB c, double a = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Draws one picture of w x h with the painter and writes it as PNG. bOpaqueBlack starts from opaque black (masks),
// otherwise from transparent.
void Picture(const std::string& szPath, int w, int h, bool bOpaqueBlack, const std::function<void(cairo_t*)>& paint)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    if (bOpaqueBlack)
    {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    paint(cr);
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(s, szPath.c_str()) != CAIRO_STATUS_SUCCESS)
    {
        std::fprintf(stderr, "mkpictures: cannot write %s\n", szPath.c_str());
        ++g_nFailures;
    }
    cairo_surface_destroy(s);
}

// Text centred on (cx, cy) in the given face and pixel size.
void CentredText(cairo_t* cr, const char* pszText, const char* pszFace, double dPixels, bool bBold, double cx, double cy)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, pszFace);
    pango_font_description_set_absolute_size(desc, dPixels * PANGO_SCALE);
    pango_font_description_set_weight(desc, bBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, pszText, -1);
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    cairo_move_to(cr, cx - ink.x - ink.width / 2.0, cy - ink.y - ink.height / 2.0);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(desc);
    g_object_unref(layout);
}

// A square icon of round-capped strokes in one colour on transparent; the painter draws the shapes.
void StrokedIcon(const std::string& szPath, int nSize, RGB colour, double dLineWidth,
                 const std::function<void(cairo_t*)>& draw)
{
    Picture(szPath, nSize, nSize, false, [&](cairo_t* cr) {
        SetColor(cr, colour);
        cairo_set_line_width(cr, dLineWidth);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        draw(cr);
    });
}

// ---- basic pictures ----

// A 100 x 100 frame picture: the top 32 rows (kept whole by the expansion) are a title strip running from one
// colour down to another over the body colour, closed by a dark line; the rim in the given colour.
void TitledFrame(const std::string& szPath, RGB top, RGB bottom, RGB rim, bool bTopHighlight)
{
    Picture(szPath, 100, 100, false, [&](cairo_t* cr) {
        SetColor(cr, BODY);
        cairo_paint(cr);
        cairo_pattern_t* pat = cairo_pattern_create_linear(0, 0, 0, 32);
        cairo_pattern_add_color_stop_rgb(pat, 0, top.r, top.g, top.b);
        cairo_pattern_add_color_stop_rgb(pat, 1, bottom.r, bottom.g, bottom.b);
        cairo_set_source(cr, pat);
        cairo_rectangle(cr, 0, 0, 100, 32);
        cairo_fill(cr);
        cairo_pattern_destroy(pat);
        SetColor(cr, EDGE_DARK);
        cairo_rectangle(cr, 0, 31, 100, 1);
        cairo_fill(cr);
        if (bTopHighlight)
        {
            SetColor(cr, EDGE_LIGHT, 0.6);
            cairo_rectangle(cr, 1, 1, 98, 1);
            cairo_fill(cr);
        }
        SetColor(cr, rim);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, 0.5, 0.5, 99, 99);
        cairo_stroke(cr);
    });
}

void Frame()
{
    TitledFrame(g_szBasic + "frame.png", TITLE_TOP, TITLE_BOTTOM, EDGE_DARK, /*bTopHighlight=*/true);
}

void Button()
{
    // Red byte = opacity of the button body: a bright rim around a softly shaded face, black outside.
    Picture(g_szBasic + "btn.png", 36, 36, true, [](cairo_t* cr) {
        RoundedRect(cr, 0, 0, 36, 36, 5);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
        cairo_pattern_t* pat = cairo_pattern_create_linear(0, 1, 0, 35);
        cairo_pattern_add_color_stop_rgb(pat, 0, 0.94, 0.94, 0.94);
        cairo_pattern_add_color_stop_rgb(pat, 1, 0.80, 0.80, 0.80);
        cairo_set_source(cr, pat);
        RoundedRect(cr, 1, 1, 34, 34, 4);
        cairo_fill(cr);
        cairo_pattern_destroy(pat);
    });
}

void RoundFrame()
{
    Picture(g_szBasic + "roundframe.png", 100, 40, false, [](cairo_t* cr) {
        RoundedRect(cr, 0.5, 0.5, 99, 39, 6);
        SetColor(cr, PANEL);
        cairo_fill_preserve(cr);
        SetColor(cr, PANEL_EDGE);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
}

void TabTitle()
{
    // Only the alpha counts: the colour becomes the scheme's highlight when loaded.
    Picture(g_szBasic + "tabtitlebk.png", 60, 24, false, [](cairo_t* cr) {
        cairo_pattern_t* pat = cairo_pattern_create_linear(0, 0, 0, 24);
        cairo_pattern_add_color_stop_rgba(pat, 0, 1, 1, 1, 0.95);
        cairo_pattern_add_color_stop_rgba(pat, 1, 1, 1, 1, 0.65);
        cairo_set_source(cr, pat);
        RoundedRect(cr, 0, 0, 60, 24, 6);
        cairo_fill(cr);
        cairo_pattern_destroy(pat);
    });
}

void Digits()
{
    const char* rgGlyphs[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "+"};
    Picture(g_szBasic + "digi.png", 11 * 20, 28, true, [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (int n = 0; n < 11; ++n)
            CentredText(cr, rgGlyphs[n], "DejaVu Sans", 26, true, n * 20 + 10, 14);
    });
    // 4 x 7 pixel glyphs in 5 x 8 cells, drawn pixel by pixel so they stay sharp at that size.
    static const char* rgSmall[11][7] = {
        {".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."}, {"..#.", ".##.", "..#.", "..#.", "..#.", "..#.", ".###"},
        {".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"}, {"###.", "...#", "...#", ".##.", "...#", "...#", "###."},
        {"..#.", ".##.", "#.#.", "#.#.", "####", "..#.", "..#."}, {"####", "#...", "###.", "...#", "...#", "#..#", ".##."},
        {".##.", "#...", "#...", "###.", "#..#", "#..#", ".##."}, {"####", "...#", "..#.", "..#.", ".#..", ".#..", ".#.."},
        {".##.", "#..#", "#..#", ".##.", "#..#", "#..#", ".##."}, {".##.", "#..#", "#..#", ".###", "...#", "...#", ".##."},
        {"....", "..#.", "..#.", "####", "..#.", "..#.", "...."},
    };
    Picture(g_szBasic + "smalldigi.png", 11 * 5, 8, true, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (int n = 0; n < 11; ++n)
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 4; ++x)
                    if (rgSmall[n][y][x] == '#')
                    {
                        cairo_rectangle(cr, n * 5 + x, y, 1, 1);
                        cairo_fill(cr);
                    }
    });
}

void Triangle(cairo_t* cr, double cx, double cy, double size, double dAngle)
{
    // An equilateral-ish arrow head pointing at dAngle (0 = right).
    const double rgX[3] = {size, -size * 0.6, -size * 0.6};
    const double rgY[3] = {0, -size * 0.8, size * 0.8};
    for (int k = 0; k < 3; ++k)
    {
        const double x = cx + rgX[k] * std::cos(dAngle) - rgY[k] * std::sin(dAngle);
        const double y = cy + rgX[k] * std::sin(dAngle) + rgY[k] * std::cos(dAngle);
        k == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
}

void ScrollBar()
{
    // 17 wide; the top and bottom 17 rows (kept by the expansion) hold the arrow buttons.
    Picture(g_szBasic + "scrollbar.png", 17, 60, false, [](cairo_t* cr) {
        RoundedRect(cr, 0.5, 0.5, 16, 59, 4);
        SetColor(cr, PANEL);
        cairo_fill_preserve(cr);
        SetColor(cr, PANEL_EDGE, 0.8);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        SetColor(cr, GLYPH_DIM);
        Triangle(cr, 8.5, 8.5, 3.5, -M_PI / 2);
        Triangle(cr, 8.5, 51.5, 3.5, M_PI / 2);
    });
}

void CheckMark(cairo_t* cr, double x, double y, double s, double w)
{
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, x, y + s * 0.5);
    cairo_line_to(cr, x + s * 0.38, y + s * 0.88);
    cairo_line_to(cr, x + s, y + s * 0.1);
    cairo_stroke(cr);
}

void CheckBoxes()
{
    // Cells: unchecked, checked, disabled unchecked, disabled checked.
    Picture(g_szBasic + "checkbox.png", 80, 20, false, [](cairo_t* cr) {
        for (int n = 0; n < 4; ++n)
        {
            const bool bChecked = n % 2 == 1;
            const bool bEnabled = n < 2;
            const double x = n * 20;
            RoundedRect(cr, x + 3.5, 3.5, 13, 13, 3);
            if (bChecked)
                SetColor(cr, bEnabled ? ACCENT : GLYPH_DIM, bEnabled ? 1.0 : 0.5);
            else
                SetColor(cr, PANEL);
            cairo_fill_preserve(cr);
            SetColor(cr, bEnabled ? (bChecked ? ACCENT : Rgb(150, 153, 160)) : Rgb(82, 84, 90));
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            if (bChecked)
            {
                SetColor(cr, bEnabled ? ACCENT_DARK : Rgb(50, 51, 55));
                CheckMark(cr, x + 6, 6.5, 8, 2);
            }
        }
    });
    Picture(g_szBasic + "ratio.png", 80, 20, false, [](cairo_t* cr) {
        for (int n = 0; n < 4; ++n)
        {
            const bool bChecked = n % 2 == 1;
            const bool bEnabled = n < 2;
            const double cx = n * 20 + 10;
            cairo_arc(cr, cx, 10, 6.5, 0, 2 * M_PI);
            SetColor(cr, PANEL);
            cairo_fill_preserve(cr);
            SetColor(cr, bEnabled ? (bChecked ? ACCENT : Rgb(150, 153, 160)) : Rgb(82, 84, 90));
            cairo_set_line_width(cr, 1.2);
            cairo_stroke(cr);
            if (bChecked)
            {
                cairo_arc(cr, cx, 10, 3.5, 0, 2 * M_PI);
                SetColor(cr, bEnabled ? ACCENT : GLYPH_DIM);
                cairo_fill(cr);
            }
        }
    });
}

void ExpandMarks()
{
    // Collapsed (pointing right), then expanded (pointing down; also the drop-down arrow of combo buttons).
    Picture(g_szBasic + "expand.png", 32, 16, false, [](cairo_t* cr) {
        SetColor(cr, GLYPH);
        Triangle(cr, 8.5, 8, 4, 0);
        Triangle(cr, 24, 8.5, 4, M_PI / 2);
    });
}

void Indicators()
{
    // 10 corner handle, 11 edge handle and colour marker (centred 5 px in), 12 outer range mark, 13 inner mark,
    // 14 a dot, 15 offset marker (marks are centred 7 px in, pointing up from the band).
    Picture(g_szBasic + "indicator.png", 72, 12, false, [](cairo_t* cr) {
        cairo_set_line_width(cr, 1);
        // 10: square handle
        cairo_rectangle(cr, 1.5, 1.5, 7, 7);
        SetColor(cr, Rgb(250, 250, 250));
        cairo_fill_preserve(cr);
        SetColor(cr, EDGE_DARK);
        cairo_stroke(cr);
        // 11: ring marker
        cairo_arc(cr, 12 + 5.5, 5.5, 4, 0, 2 * M_PI);
        SetColor(cr, EDGE_DARK);
        cairo_set_line_width(cr, 3);
        cairo_stroke_preserve(cr);
        SetColor(cr, Rgb(250, 250, 250));
        cairo_set_line_width(cr, 1.4);
        cairo_stroke(cr);
        // 12: outer mark, a filled triangle pointing up
        cairo_move_to(cr, 24 + 7, 1.5);
        cairo_line_to(cr, 24 + 11.5, 10.5);
        cairo_line_to(cr, 24 + 2.5, 10.5);
        cairo_close_path(cr);
        SetColor(cr, GLYPH);
        cairo_fill_preserve(cr);
        SetColor(cr, EDGE_DARK);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // 13: inner mark, a hollow triangle
        cairo_move_to(cr, 36 + 7, 2.5);
        cairo_line_to(cr, 36 + 10.5, 9.5);
        cairo_line_to(cr, 36 + 3.5, 9.5);
        cairo_close_path(cr);
        SetColor(cr, EDGE_DARK);
        cairo_fill_preserve(cr);
        SetColor(cr, GLYPH);
        cairo_stroke(cr);
        // 14: dot
        cairo_arc(cr, 48 + 6, 6, 3, 0, 2 * M_PI);
        SetColor(cr, ACCENT);
        cairo_fill(cr);
        // 15: offset marker, a diamond in the accent
        cairo_move_to(cr, 60 + 7, 1.5);
        cairo_line_to(cr, 60 + 11.5, 6);
        cairo_line_to(cr, 60 + 7, 10.5);
        cairo_line_to(cr, 60 + 2.5, 6);
        cairo_close_path(cr);
        SetColor(cr, ACCENT);
        cairo_fill_preserve(cr);
        SetColor(cr, EDGE_DARK);
        cairo_stroke(cr);
    });
}

void MenuMarks()
{
    // Coverage masks: the sub-menu arrow, then the check mark.
    Picture(g_szBasic + "menuicon.png", 32, 16, true, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 1.8);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, 6, 4);
        cairo_line_to(cr, 10, 8);
        cairo_line_to(cr, 6, 12);
        cairo_stroke(cr);
        CheckMark(cr, 16 + 3.5, 4, 9, 2);
    });
}

// The edit commands' icons of context menus, 16 x 16, drawn dark on transparent for the menus' light body.
const RGB MENU_GLYPH = Rgb(56, 58, 64);

void MenuIcon(const char* pszFile, const std::function<void(cairo_t*)>& draw)
{
    StrokedIcon(g_szBasic + pszFile, 16, MENU_GLYPH, 1.3, draw);
}

// A curved arrow for undo (pointing left) and redo (mirrored).
void TurnArrow(cairo_t* cr, bool bMirror)
{
    if (bMirror)
    {
        cairo_translate(cr, 16, 0);
        cairo_scale(cr, -1, 1);
    }
    cairo_move_to(cr, 4.5, 6.5);
    cairo_line_to(cr, 10, 6.5);
    cairo_curve_to(cr, 15, 6.5, 15, 13.5, 10, 13.5);
    cairo_line_to(cr, 7, 13.5);
    cairo_stroke(cr);
    cairo_move_to(cr, 2, 6.5);
    cairo_line_to(cr, 6, 3);
    cairo_line_to(cr, 6, 10);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void EditMenuIcons()
{
    MenuIcon("menucopy.png", [](cairo_t* cr) {
        // Two sheets: the back one shows only where the front one leaves it.
        cairo_move_to(cr, 6.5, 10.5);
        cairo_line_to(cr, 2.5, 10.5);
        cairo_line_to(cr, 2.5, 2.5);
        cairo_line_to(cr, 9.5, 2.5);
        cairo_line_to(cr, 9.5, 5.5);
        cairo_stroke(cr);
        cairo_rectangle(cr, 6.5, 5.5, 7, 8);
        cairo_stroke(cr);
    });
    MenuIcon("menucut.png", [](cairo_t* cr) {
        cairo_move_to(cr, 4, 1.5);
        cairo_line_to(cr, 10.5, 10);
        cairo_move_to(cr, 12, 1.5);
        cairo_line_to(cr, 5.5, 10);
        cairo_stroke(cr);
        cairo_arc(cr, 4.5, 12, 2.5, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_arc(cr, 11.5, 12, 2.5, 0, 2 * M_PI);
        cairo_stroke(cr);
    });
    MenuIcon("menupaste.png", [](cairo_t* cr) {
        RoundedRect(cr, 2.5, 3.5, 11, 11, 1.5);
        cairo_stroke(cr);
        cairo_rectangle(cr, 5.5, 1.5, 5, 3);
        cairo_fill(cr);
        cairo_move_to(cr, 5, 8.5);
        cairo_line_to(cr, 11, 8.5);
        cairo_move_to(cr, 5, 11.5);
        cairo_line_to(cr, 9, 11.5);
        cairo_stroke(cr);
    });
    MenuIcon("menuundo.png", [](cairo_t* cr) { TurnArrow(cr, false); });
    MenuIcon("menuredo.png", [](cairo_t* cr) { TurnArrow(cr, true); });
}

void SliderParts()
{
    // The slider's bar: a thin groove along the middle of 20 rows; the 25-pixel ends and the 5-pixel top and bottom
    // are kept whole when it is stretched.
    Picture(g_szBasic + "sliderbar.png", 60, 20, false, [](cairo_t* cr) {
        RoundedRect(cr, 18.5, 7.5, 23, 5, 2.5);
        SetColor(cr, PANEL);
        cairo_fill_preserve(cr);
        SetColor(cr, PANEL_EDGE, 0.9);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_rectangle(cr, 0, 7.5, 19, 5);
        cairo_rectangle(cr, 41, 7.5, 19, 5);
        SetColor(cr, PANEL);
        cairo_fill(cr);
        SetColor(cr, PANEL_EDGE, 0.9);
        for (double y : {7.5, 12.5})
        {
            cairo_move_to(cr, 0, y);
            cairo_line_to(cr, 60, y);
        }
        cairo_stroke(cr);
    });
    // The knob: 12 x 14, drawn over the bar at row 3.
    Picture(g_szBasic + "slider.png", 12, 14, false, [](cairo_t* cr) {
        RoundedRect(cr, 1.5, 0.5, 9, 13, 3);
        SetColor(cr, GLYPH);
        cairo_fill_preserve(cr);
        SetColor(cr, EDGE_DARK);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        SetColor(cr, ACCENT);
        cairo_rectangle(cr, 5, 4, 2, 6);
        cairo_fill(cr);
    });
    // The minus and plus buttons' icons.
    StrokedIcon(g_szBasic + "sub.png", 16, GLYPH, 2, [](cairo_t* cr) {
        cairo_move_to(cr, 4, 8);
        cairo_line_to(cr, 12, 8);
        cairo_stroke(cr);
    });
    StrokedIcon(g_szBasic + "add.png", 16, GLYPH, 2, [](cairo_t* cr) {
        cairo_move_to(cr, 4, 8);
        cairo_line_to(cr, 12, 8);
        cairo_move_to(cr, 8, 4);
        cairo_line_to(cr, 8, 12);
        cairo_stroke(cr);
    });
}

void PropertyEditMark()
{
    // The property list's mark of an editable value: a small pencil.
    StrokedIcon(g_szBasic + "propedit.png", 16, GLYPH_DIM, 1.4, [](cairo_t* cr) {
        cairo_move_to(cr, 3.5, 12.5);
        cairo_line_to(cr, 4.5, 9.5);
        cairo_line_to(cr, 11, 3);
        cairo_line_to(cr, 13, 5);
        cairo_line_to(cr, 6.5, 11.5);
        cairo_close_path(cr);
        cairo_stroke(cr);
    });
}

void TilePanel()
{
    // Cell 18: the highlighted tile; cell 19: the tile item background.
    Picture(g_szBasic + "mpanel.png", 80, 40, false, [](cairo_t* cr) {
        cairo_set_line_width(cr, 1);
        RoundedRect(cr, 0.5, 0.5, 39, 39, 6);
        SetColor(cr, Rgb(56, 70, 82));
        cairo_fill_preserve(cr);
        SetColor(cr, ACCENT);
        cairo_stroke(cr);
        RoundedRect(cr, 40.5, 0.5, 39, 39, 6);
        cairo_pattern_t* pat = cairo_pattern_create_linear(0, 0, 0, 40);
        cairo_pattern_add_color_stop_rgb(pat, 0, 0.235, 0.243, 0.263);
        cairo_pattern_add_color_stop_rgb(pat, 1, 0.192, 0.200, 0.216);
        cairo_set_source(cr, pat);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(pat);
        SetColor(cr, PANEL_EDGE);
        cairo_stroke(cr);
    });
}

void Tips()
{
    Picture(g_szBasic + "tip.png", 60, 30, false, [](cairo_t* cr) {
        RoundedRect(cr, 0.5, 0.5, 59, 29, 6);
        SetColor(cr, Rgb(24, 25, 28), 0.94);
        cairo_fill_preserve(cr);
        SetColor(cr, Rgb(96, 98, 106));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
    // The pointer stands in the top 5 rows, inside the 19-pixel left corner.
    Picture(g_szBasic + "tippoint.png", 60, 36, false, [](cairo_t* cr) {
        cairo_new_path(cr);
        const double top = 5.5;
        cairo_move_to(cr, 6.5, top);
        cairo_line_to(cr, 11.5, 0.5);
        cairo_line_to(cr, 16.5, top);
        cairo_arc(cr, 59.5 - 6, top + 6, 6, -M_PI / 2, 0);
        cairo_arc(cr, 59.5 - 6, 35.5 - 6, 6, 0, M_PI / 2);
        cairo_arc(cr, 0.5 + 6, 35.5 - 6, 6, M_PI / 2, M_PI);
        cairo_arc(cr, 0.5 + 6, top + 6, 6, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        SetColor(cr, Rgb(24, 25, 28), 0.94);
        cairo_fill_preserve(cr);
        SetColor(cr, Rgb(96, 98, 106));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
}

void KeyboardMark()
{
    Picture(g_szBasic + "kbd.png", 18, 12, false, [](cairo_t* cr) {
        RoundedRect(cr, 0.5, 0.5, 17, 11, 2);
        SetColor(cr, ACCENT, 0.9);
        cairo_fill(cr);
        SetColor(cr, ACCENT_DARK);
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < 5; ++k)
            {
                cairo_rectangle(cr, 2 + k * 3, 2 + row * 3, 2, 2);
                cairo_fill(cr);
            }
        cairo_rectangle(cr, 5, 8, 8, 2);
        cairo_fill(cr);
    });
}

// ---- skin pictures ----

void Title()
{
    Picture(g_szSkin + "title.png", 160, 34, false, [](cairo_t* cr) {
        // The mark: a rounded square in the accent with a figure cut out of it.
        RoundedRect(cr, 10, 8, 19, 19, 5);
        cairo_pattern_t* pat = cairo_pattern_create_linear(0, 8, 0, 27);
        cairo_pattern_add_color_stop_rgb(pat, 0, 0.60, 0.86, 1.0);
        cairo_pattern_add_color_stop_rgb(pat, 1, 0.30, 0.62, 0.86);
        cairo_set_source(cr, pat);
        cairo_fill(cr);
        cairo_pattern_destroy(pat);
        SetColor(cr, Rgb(30, 40, 50));
        cairo_arc(cr, 19.5, 14.5, 3, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_move_to(cr, 13.5, 24);
        cairo_curve_to(cr, 14, 18.5, 25, 18.5, 25.5, 24);
        cairo_close_path(cr);
        cairo_fill(cr);
        SetColor(cr, Rgb(228, 230, 234));
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans Bold");
        pango_font_description_set_absolute_size(desc, 14 * PANGO_SCALE);
        pango_layout_set_font_description(layout, desc);
        pango_layout_set_text(layout, "Trevix", -1);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        cairo_move_to(cr, 36, 17.5 - logical.height / 2.0);
        pango_cairo_show_layout(cr, layout);
        pango_font_description_free(desc);
        g_object_unref(layout);
    });
}

void CaptionIcon(const char* pszFile, const std::function<void(cairo_t*)>& draw)
{
    StrokedIcon(g_szSkin + pszFile, 12, GLYPH, 1.4, draw);
}

// Four three-point strokes (x0, y0, x1, y1, x2, y2), one for each corner.
void Brackets(cairo_t* cr, const std::array<std::array<double, 6>, 4>& rgStrokes)
{
    for (const auto& p : rgStrokes)
    {
        cairo_move_to(cr, p[0], p[1]);
        cairo_line_to(cr, p[2], p[3]);
        cairo_line_to(cr, p[4], p[5]);
    }
    cairo_stroke(cr);
}

void CaptionIcons()
{
    CaptionIcon("close.png", [](cairo_t* cr) {
        cairo_move_to(cr, 2.5, 2.5);
        cairo_line_to(cr, 9.5, 9.5);
        cairo_move_to(cr, 9.5, 2.5);
        cairo_line_to(cr, 2.5, 9.5);
        cairo_stroke(cr);
    });
    CaptionIcon("cross.png", [](cairo_t* cr) {
        cairo_rectangle(cr, 2.5, 2.5, 7, 7);
        cairo_stroke(cr);
        cairo_rectangle(cr, 2.5, 2.5, 7, 1.5);
        cairo_fill(cr);
    });
    CaptionIcon("minimal.png", [](cairo_t* cr) {
        cairo_move_to(cr, 2.5, 8.5);
        cairo_line_to(cr, 9.5, 8.5);
        cairo_stroke(cr);
    });
    // Corner brackets pointing out (enter full screen) and in (leave it).
    CaptionIcon("full_screen_dian.png", [](cairo_t* cr) {
        Brackets(cr, {{{1.5, 4.5, 1.5, 1.5, 4.5, 1.5},
                       {7.5, 1.5, 10.5, 1.5, 10.5, 4.5},
                       {10.5, 7.5, 10.5, 10.5, 7.5, 10.5},
                       {4.5, 10.5, 1.5, 10.5, 1.5, 7.5}}});
    });
    CaptionIcon("recover_dian.png", [](cairo_t* cr) {
        Brackets(cr, {{{1.5, 4.5, 4.5, 4.5, 4.5, 1.5},
                       {7.5, 1.5, 7.5, 4.5, 10.5, 4.5},
                       {10.5, 7.5, 7.5, 7.5, 7.5, 10.5},
                       {4.5, 10.5, 4.5, 7.5, 1.5, 7.5}}});
    });
}

// The folder cell of the photo list, 200 x 200: a folder whose front leaves room for the loaders' stack of up to
// four 64-pixel previews, which runs from (130, 57) down and to the left to (58, 105).
void FolderThumb()
{
    Picture(g_szSkin + "folderthumb.png", 200, 200, false, [](cairo_t* cr) {
        RoundedRect(cr, 16, 30, 70, 30, 6); // the tab
        SetColor(cr, Rgb(176, 132, 52));
        cairo_fill(cr);
        RoundedRect(cr, 16, 44, 168, 126, 8); // the back
        SetColor(cr, Rgb(196, 150, 62));
        cairo_fill(cr);
        RoundedRect(cr, 10, 84, 180, 96, 8); // the front
        cairo_pattern_t* pat = cairo_pattern_create_linear(0, 84, 0, 180);
        cairo_pattern_add_color_stop_rgb(pat, 0, 0.98, 0.80, 0.40);
        cairo_pattern_add_color_stop_rgb(pat, 1, 0.90, 0.68, 0.28);
        cairo_set_source(cr, pat);
        cairo_fill(cr);
        cairo_pattern_destroy(pat);
    });
}

// The photo list's cell for a file it has no picture of yet, 200 x 200: a sheet with a folded corner.
void UnknownThumb()
{
    Picture(g_szSkin + "unknownthumb.png", 200, 200, false, [](cairo_t* cr) {
        cairo_move_to(cr, 50, 20);
        cairo_line_to(cr, 126, 20);
        cairo_line_to(cr, 150, 44);
        cairo_line_to(cr, 150, 180);
        cairo_line_to(cr, 50, 180);
        cairo_close_path(cr);
        SetColor(cr, Rgb(92, 95, 102));
        cairo_fill_preserve(cr);
        SetColor(cr, Rgb(140, 144, 152));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        cairo_move_to(cr, 126, 20);
        cairo_line_to(cr, 126, 44);
        cairo_line_to(cr, 150, 44);
        cairo_stroke(cr);
    });
}

// The photo list's file-type marks, eight 20-pixel cells in the order of the image types 1 to 8 (JPEG, BMP, GIF,
// PNG, TIFF, TGA, PCX, camera raw): a coloured tag with the type's letter.
void ImageTypeIcons()
{
    static const char* const rgLetters[] = {"J", "B", "G", "P", "T", "A", "X", "R"};
    static const RGB rgColors[] = {Rgb(214, 120, 60), Rgb(96, 140, 200), Rgb(150, 110, 190), Rgb(70, 170, 120),
                                   Rgb(190, 170, 70), Rgb(170, 90, 120), Rgb(110, 130, 140), Rgb(200, 70, 70)};
    Picture(g_szSkin + "imgtype.png", 8 * 20, 20, false, [](cairo_t* cr) {
        for (int i = 0; i < 8; i++)
        {
            RoundedRect(cr, i * 20 + 2.5, 3.5, 15, 13, 3);
            SetColor(cr, rgColors[i]);
            cairo_fill(cr);
            SetColor(cr, Rgb(255, 255, 255));
            CentredText(cr, rgLetters[i], "DejaVu Sans", 10, true, i * 20 + 10, 10);
        }
    });
}

// The EXIF badge put on photos that carry exposure data.
void ExifBadge()
{
    Picture(g_szSkin + "exif.png", 30, 14, false, [](cairo_t* cr) {
        RoundedRect(cr, 0.5, 0.5, 29, 13, 3);
        SetColor(cr, ACCENT_DARK);
        cairo_fill_preserve(cr);
        SetColor(cr, ACCENT);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        SetColor(cr, GLYPH);
        CentredText(cr, "EXIF", "DejaVu Sans", 9, true, 15, 7);
    });
}

// The main tab frame's picture, stretched over the page container: a rounded panel a shade lighter than the
// window body, so the pages stand out from the frame around them.
void MainTabFrame()
{
    Picture(g_szSkin + "maintabframe.png", 100, 100, false, [](cairo_t* cr) {
        RoundedRect(cr, 0.5, 0.5, 99, 99, 8);
        SetColor(cr, PANEL);
        cairo_fill_preserve(cr);
        SetColor(cr, PANEL_EDGE);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
}

// The About box: a dark rounded card with a hue ring and the program's name; the version line is drawn over it by
// the program, ending at x 529 on row 279, so the lower right stays plain.
void AboutPicture()
{
    Picture(g_szSkin + "about.png", 560, 320, false, [](cairo_t* cr) {
        RoundedRect(cr, 0.5, 0.5, 559, 319, 14);
        cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, 320);
        cairo_pattern_add_color_stop_rgb(fill, 0, TITLE_TOP.r, TITLE_TOP.g, TITLE_TOP.b);
        cairo_pattern_add_color_stop_rgb(fill, 1, PANEL.r, PANEL.g, PANEL.b);
        cairo_set_source(cr, fill);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(fill);
        SetColor(cr, PANEL_EDGE);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // A ring of hues, as a cut-out subject over a soft halo.
        for (int i = 0; i < 36; ++i)
        {
            const double a0 = i * M_PI / 18;
            cairo_arc(cr, 150, 140, 80, a0, a0 + M_PI / 18 + 0.01);
            cairo_set_line_width(cr, 22);
            const double h = i / 6.0;
            const double r = std::clamp(std::fabs(h - 3) - 1, 0.0, 1.0);
            const double g = std::clamp(2 - std::fabs(h - 2), 0.0, 1.0);
            const double b = std::clamp(2 - std::fabs(h - 4), 0.0, 1.0);
            cairo_set_source_rgb(cr, 0.25 + 0.7 * r, 0.25 + 0.7 * g, 0.25 + 0.7 * b);
            cairo_stroke(cr);
        }
        SetColor(cr, ACCENT);
        cairo_arc(cr, 150, 140, 40, 0, 2 * M_PI);
        cairo_fill(cr);
        SetColor(cr, GLYPH);
        CentredText(cr, "Trevix", "DejaVu Sans", 54, true, 390, 130);
        SetColor(cr, GLYPH_DIM);
        CentredText(cr, "object extraction for photographs", "DejaVu Sans", 14, false, 390, 180);
    });
}

// The help button's icon: a question mark in a ring.
void HelpIcon()
{
    Picture(g_szSkin + "help.png", 16, 16, false, [](cairo_t* cr) {
        SetColor(cr, GLYPH);
        cairo_set_line_width(cr, 1.4);
        cairo_arc(cr, 8, 8, 6.5, 0, 2 * M_PI);
        cairo_stroke(cr);
        CentredText(cr, "?", "DejaVu Sans", 11, true, 8, 8);
    });
}

// The menu icon strip the menus address by cell: 16-pixel cells, each a neutral mark until the editor's menus bring
// their own drawings.
void MenuIcons()
{
    constexpr int CELLS = 32;
    Picture(g_szSkin + "menuicon.png", CELLS * 16, 16, false, [](cairo_t* cr) {
        SetColor(cr, GLYPH_DIM);
        for (int i = 0; i < CELLS; i++)
        {
            cairo_arc(cr, i * 16 + 8, 8, 2, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    });
}

// ---- dialog pictures ----

// The dialog frame, stretched around every dialog: a title strip dark enough that the dialog's title shading
// lightens it to a mid grey, the dark body and a light rim.
void DialogFrame()
{
    TitledFrame(g_szBasic + "dialogframe.png", Rgb(26, 26, 28), Rgb(5, 5, 8), EDGE_LIGHT, /*bTopHighlight=*/false);
}

// The dialogs' window icon, 32 x 32: the accent square of the program's mark.
void DialogIcon()
{
    Picture(g_szBasic + "defwndicon.png", 32, 32, false, [](cairo_t* cr) {
        RoundedRect(cr, 1, 1, 30, 30, 6);
        SetColor(cr, ACCENT);
        cairo_fill(cr);
    });
}

// The message box icons, four 64-pixel cells: notice (i), two questions (?), error (!).
void MessageBoxIcons()
{
    Picture(g_szSkin + "messagebox.png", 4 * 64, 64, false, [](cairo_t* cr) {
        const struct
        {
            RGB fill;
            const char* pszGlyph;
        } rgCells[] = {{ACCENT, "i"}, {Rgb(120, 200, 140), "?"}, {Rgb(240, 190, 90), "?"}, {Rgb(230, 90, 80), "!"}};
        for (int i = 0; i < 4; i++)
        {
            const double cx = i * 64 + 32;
            cairo_arc(cr, cx, 32, 26, 0, 2 * M_PI);
            SetColor(cr, rgCells[i].fill);
            cairo_fill(cr);
            SetColor(cr, Rgb(20, 24, 30));
            CentredText(cr, rgCells[i].pszGlyph, "DejaVu Sans", 36, true, cx, 32);
        }
    });
}

// The window icon "Trevix.ico": the title's mark drawn as a 48-pixel PNG and stored as the one image of an icon file
// (icon files may hold PNG data since Windows Vista; the window library reads them).
void WindowIcon()
{
    const std::string szPng = g_szBasic + "Trevix-icon.tmp.png";
    Picture(szPng, 48, 48, false, [](cairo_t* cr) {
        RoundedRect(cr, 2, 2, 44, 44, 10);
        SetColor(cr, ACCENT);
        cairo_fill(cr);
        SetColor(cr, Rgb(30, 40, 50));
        cairo_arc(cr, 24, 17, 7, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_move_to(cr, 9, 40);
        cairo_curve_to(cr, 10, 26, 38, 26, 39, 40);
        cairo_close_path(cr);
        cairo_fill(cr);
    });
    FILE* pIn = std::fopen(szPng.c_str(), "rb");
    if (!pIn)
    {
        ++g_nFailures;
        return;
    }
    std::vector<uint8_t> rgPng;
    uint8_t buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pIn)) > 0;)
        rgPng.insert(rgPng.end(), buffer, buffer + n);
    std::fclose(pIn);
    std::remove(szPng.c_str());
    // ICONDIR (reserved, type 1, one image) and one ICONDIRENTRY pointing at the PNG right after it.
    auto le16 = [](std::vector<uint8_t>& v, unsigned x) {
        v.push_back(x & 0xFF);
        v.push_back((x >> 8) & 0xFF);
    };
    auto le32 = [&](std::vector<uint8_t>& v, uint32_t x) {
        le16(v, x & 0xFFFF);
        le16(v, x >> 16);
    };
    std::vector<uint8_t> rgIco;
    le16(rgIco, 0);
    le16(rgIco, 1);
    le16(rgIco, 1);
    rgIco.push_back(48); // width
    rgIco.push_back(48); // height
    rgIco.push_back(0);  // no palette
    rgIco.push_back(0);
    le16(rgIco, 1);      // planes
    le16(rgIco, 32);     // bits per pixel
    le32(rgIco, static_cast<uint32_t>(rgPng.size()));
    le32(rgIco, 6 + 16);
    rgIco.insert(rgIco.end(), rgPng.begin(), rgPng.end());
    const std::string szIco = g_szBasic + "Trevix.ico";
    FILE* pOut = std::fopen(szIco.c_str(), "wb");
    if (!pOut || std::fwrite(rgIco.data(), 1, rgIco.size(), pOut) != rgIco.size())
        ++g_nFailures;
    if (pOut && std::fclose(pOut) != 0)
        ++g_nFailures;
}

// Strokes the current path as a light glyph over a dark halo of the same path, which reads on light and dark faces
// alike.
void HaloStroke(cairo_t* cr, double dWidth)
{
    SetColor(cr, EDGE_DARK, 0.7);
    cairo_set_line_width(cr, dWidth + 2);
    cairo_stroke_preserve(cr);
    SetColor(cr, GLYPH);
    cairo_set_line_width(cr, dWidth);
    cairo_stroke(cr);
}

// A brush in the 24-pixel cell at x0: a handle over a tip.
void BrushGlyph(cairo_t* cr, double x0)
{
    cairo_new_path(cr);
    cairo_move_to(cr, x0 + 19, 4);
    cairo_line_to(cr, x0 + 10, 13);
    HaloStroke(cr, 2.2);
    cairo_new_path(cr);
    cairo_move_to(cr, x0 + 9, 14);
    cairo_curve_to(cr, x0 + 4, 15, x0 + 6, 19, x0 + 3, 21);
    cairo_curve_to(cr, x0 + 8, 21, x0 + 11, 19, x0 + 10, 15);
    cairo_close_path(cr);
    HaloStroke(cr, 1.4);
}

// The outline of an eye in the 24-pixel cell at x0.
void EyeGlyph(cairo_t* cr, double x0)
{
    cairo_new_path(cr);
    cairo_move_to(cr, x0 + 3, 12);
    cairo_curve_to(cr, x0 + 8, 5, x0 + 16, 5, x0 + 21, 12);
    cairo_curve_to(cr, x0 + 16, 19, x0 + 8, 19, x0 + 3, 12);
    HaloStroke(cr, 1.6);
}

// The layer rows' eye "eye.png" (skin, 20 x 16: an open eye with its pupil) and the blend-mode label's marker
// "right.png" (basic, 16 x 16: a small triangle pointing right, towards where the menu opens).
void LayerRowMarks()
{
    Picture(g_szSkin + "eye.png", 20, 16, false, [](cairo_t* cr) {
        cairo_new_path(cr);
        cairo_move_to(cr, 2, 8);
        cairo_curve_to(cr, 6, 2, 14, 2, 18, 8);
        cairo_curve_to(cr, 14, 14, 6, 14, 2, 8);
        HaloStroke(cr, 1.4);
        cairo_new_path(cr);
        cairo_arc(cr, 10, 8, 2.5, 0, 2 * M_PI);
        SetColor(cr, GLYPH);
        cairo_fill(cr);
    });
    Picture(g_szBasic + "right.png", 16, 16, false, [](cairo_t* cr) {
        SetColor(cr, GLYPH);
        Triangle(cr, 8, 8, 5, 0);
    });
}

// The picture view's toolbar strip, five 28-pixel cells: zoom in, zoom out, a hand (the pan mode, kept for the
// strip's order), real size (1:1) and best fit (a frame with its corners pulled out).
void PicViewTools()
{
    constexpr int CELL = 28;
    Picture(g_szSkin + "picviewtool.png", 5 * CELL, CELL, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        auto stroke = [cr](double dWidth) { HaloStroke(cr, dWidth); };
        auto magnifier = [&](double x0, bool bPlus) {
            cairo_new_path(cr);
            cairo_arc(cr, x0 + 12, 12, 6.5, 0, 2 * M_PI);
            stroke(2);
            cairo_move_to(cr, x0 + 17, 17);
            cairo_line_to(cr, x0 + 23, 23);
            stroke(3);
            cairo_move_to(cr, x0 + 9, 12);
            cairo_line_to(cr, x0 + 15, 12);
            if (bPlus)
            {
                cairo_move_to(cr, x0 + 12, 9);
                cairo_line_to(cr, x0 + 12, 15);
            }
            stroke(1.6);
        };
        magnifier(0, true);
        magnifier(CELL, false);
        // The hand: four fingers over a palm.
        const double xh = 2 * CELL;
        cairo_new_path(cr);
        for (int i = 0; i < 4; ++i)
        {
            cairo_move_to(cr, xh + 9 + 3.5 * i, 15);
            cairo_line_to(cr, xh + 9 + 3.5 * i, 7 + (i == 0 || i == 3 ? 2 : 0));
        }
        stroke(2.2);
        RoundedRect(cr, xh + 7.5, 14, 13, 9, 3);
        stroke(1.6);
        // 1:1, two bars and a colon.
        const double xr = 3 * CELL;
        cairo_new_path(cr);
        cairo_move_to(cr, xr + 8, 9);
        cairo_line_to(cr, xr + 10, 8);
        cairo_line_to(cr, xr + 10, 20);
        cairo_move_to(cr, xr + 18, 9);
        cairo_line_to(cr, xr + 20, 8);
        cairo_line_to(cr, xr + 20, 20);
        stroke(1.8);
        cairo_new_path(cr);
        cairo_arc(cr, xr + 14, 11.5, 0.6, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        cairo_arc(cr, xr + 14, 17.5, 0.6, 0, 2 * M_PI);
        stroke(1.6);
        // Best fit: a picture frame with arrows out to its corners.
        const double xf = 4 * CELL;
        cairo_new_path(cr);
        cairo_rectangle(cr, xf + 9.5, 10.5, 9, 7);
        stroke(1.4);
        const double rgCorner[4][6] = {{5, 5, 5, 8.5, 8.5, 5},
                                       {23, 5, 19.5, 5, 23, 8.5},
                                       {5, 23, 8.5, 23, 5, 19.5},
                                       {23, 23, 23, 19.5, 19.5, 23}};
        for (const auto& c : rgCorner)
        {
            cairo_move_to(cr, xf + c[2], c[3]);
            cairo_line_to(cr, xf + c[0], c[1]);
            cairo_line_to(cr, xf + c[4], c[5]);
        }
        stroke(1.6);
    });
}

// The edit view's command strip, eleven 38-pixel cells: zoom in, zoom out, real size and best fit (shown shrunk to
// 19 pixels), save, photo-fix wizard, photo information, a spare, add a picture, a spare, print.
void EditViewStrip()
{
    constexpr int CELL = 38;
    Picture(g_szSkin + "editview.png", 11 * CELL, CELL, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The zoom cells are drawn large: they are halved before use.
        auto magnifier = [cr](double x0, bool bPlus) {
            cairo_new_path(cr);
            cairo_arc(cr, x0 + 16, 16, 9, 0, 2 * M_PI);
            HaloStroke(cr, 3);
            cairo_move_to(cr, x0 + 23, 23);
            cairo_line_to(cr, x0 + 32, 32);
            HaloStroke(cr, 4.5);
            cairo_move_to(cr, x0 + 11, 16);
            cairo_line_to(cr, x0 + 21, 16);
            if (bPlus)
            {
                cairo_move_to(cr, x0 + 16, 11);
                cairo_line_to(cr, x0 + 16, 21);
            }
            HaloStroke(cr, 3);
        };
        magnifier(0, true);
        magnifier(CELL, false);
        const double xr = 2 * CELL;
        cairo_new_path(cr);
        cairo_move_to(cr, xr + 9, 11);
        cairo_line_to(cr, xr + 12, 9);
        cairo_line_to(cr, xr + 12, 29);
        cairo_move_to(cr, xr + 26, 11);
        cairo_line_to(cr, xr + 29, 9);
        cairo_line_to(cr, xr + 29, 29);
        cairo_move_to(cr, xr + 19, 14);
        cairo_line_to(cr, xr + 19, 15);
        cairo_move_to(cr, xr + 19, 23);
        cairo_line_to(cr, xr + 19, 24);
        HaloStroke(cr, 3.5);
        const double xf = 3 * CELL;
        cairo_new_path(cr);
        cairo_rectangle(cr, xf + 11, 12, 16, 14);
        HaloStroke(cr, 2.5);
        for (const auto& c : {std::array<double, 4>{4, 4, 1, 1}, {34, 4, -1, 1}, {4, 34, 1, -1}, {34, 34, -1, -1}})
        {
            cairo_move_to(cr, xf + c[0] + 5 * c[2], c[1]);
            cairo_line_to(cr, xf + c[0], c[1]);
            cairo_line_to(cr, xf + c[0], c[1] + 5 * c[3]);
        }
        HaloStroke(cr, 3);
        // Save: a floppy disk.
        const double xs = 4 * CELL;
        cairo_new_path(cr);
        RoundedRect(cr, xs + 8, 8, 22, 22, 2);
        cairo_move_to(cr, xs + 13, 8);
        cairo_line_to(cr, xs + 13, 15);
        cairo_line_to(cr, xs + 25, 15);
        cairo_line_to(cr, xs + 25, 8);
        cairo_rectangle(cr, xs + 12, 20, 14, 10);
        HaloStroke(cr, 1.8);
        // Wizard: a wand and its sparks.
        const double xw = 5 * CELL;
        cairo_new_path(cr);
        cairo_move_to(cr, xw + 9, 29);
        cairo_line_to(cr, xw + 24, 14);
        HaloStroke(cr, 3);
        cairo_new_path(cr);
        for (const auto& p : {std::array<double, 2>{28, 8}, {30, 18}, {20, 7}})
        {
            cairo_move_to(cr, xw + p[0] - 2.5, p[1]);
            cairo_line_to(cr, xw + p[0] + 2.5, p[1]);
            cairo_move_to(cr, xw + p[0], p[1] - 2.5);
            cairo_line_to(cr, xw + p[0], p[1] + 2.5);
        }
        HaloStroke(cr, 1.6);
        // Information: an "i" in a ring.
        const double xi = 6 * CELL;
        cairo_new_path(cr);
        cairo_arc(cr, xi + 19, 19, 11, 0, 2 * M_PI);
        HaloStroke(cr, 2);
        cairo_move_to(cr, xi + 19, 17);
        cairo_line_to(cr, xi + 19, 25);
        cairo_move_to(cr, xi + 19, 13);
        cairo_line_to(cr, xi + 19, 13.5);
        HaloStroke(cr, 2.6);
        // Add a picture: a landscape frame with a plus.
        const double xa = 8 * CELL;
        cairo_new_path(cr);
        cairo_rectangle(cr, xa + 6, 10, 20, 16);
        cairo_move_to(cr, xa + 8, 24);
        cairo_line_to(cr, xa + 14, 17);
        cairo_line_to(cr, xa + 18, 21);
        cairo_line_to(cr, xa + 21, 18);
        cairo_line_to(cr, xa + 25, 23);
        HaloStroke(cr, 1.8);
        cairo_move_to(cr, xa + 30, 22);
        cairo_line_to(cr, xa + 30, 32);
        cairo_move_to(cr, xa + 25, 27);
        cairo_line_to(cr, xa + 35, 27);
        HaloStroke(cr, 2.4);
        // Print: a printer with its sheet.
        const double xp = 10 * CELL;
        cairo_new_path(cr);
        cairo_rectangle(cr, xp + 13, 7, 12, 8);
        RoundedRect(cr, xp + 7, 15, 24, 11, 2);
        cairo_rectangle(cr, xp + 13, 22, 12, 9);
        HaloStroke(cr, 1.8);
    });
}

// The edit view's selection panel, four 16-pixel cells: delete the selected pixels, feather, erase and fill from
// around, more commands.
void SelectionStrip()
{
    constexpr int CELL = 16;
    Picture(g_szSkin + "selection.png", 4 * CELL, CELL, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_new_path(cr);
        cairo_move_to(cr, 4, 4);
        cairo_line_to(cr, 12, 12);
        cairo_move_to(cr, 12, 4);
        cairo_line_to(cr, 4, 12);
        HaloStroke(cr, 1.8);
        cairo_new_path(cr);
        cairo_arc(cr, CELL + 8, 8, 5, 0, 2 * M_PI);
        HaloStroke(cr, 1);
        cairo_arc(cr, CELL + 8, 8, 2.5, 0, 2 * M_PI);
        HaloStroke(cr, 1.4);
        cairo_new_path(cr);
        cairo_move_to(cr, 2 * CELL + 3, 13);
        cairo_line_to(cr, 2 * CELL + 11, 5);
        HaloStroke(cr, 2.4);
        cairo_new_path(cr);
        for (int i = 0; i < 3; ++i)
        {
            cairo_move_to(cr, 3 * CELL + 4 + 4 * i, 8);
            cairo_line_to(cr, 3 * CELL + 4 + 4 * i, 8.2);
        }
        HaloStroke(cr, 2.2);
    });
}

// The layers and saved-masks panels' tool strip "layertool.png", ten 28-pixel cells: 0 a new layer (a sheet with a
// plus), 1 delete (a bin), 2 merge (two sheets joined by an arrow down), 3 rename (a text cursor), 4 export (an arrow
// out of a sheet), 5 more (three dots), 6 a saved mask to the selection (a filled square to a dashed one), 7 the
// selection to a saved mask (a dashed square to a filled one), 8 and 9 move up and down (arrows).
void LayerToolStrip()
{
    constexpr int CELL = 28;
    Picture(g_szSkin + "layertool.png", 10 * CELL, CELL, false, [](cairo_t* cr) {
        SetColor(cr, GLYPH);
        cairo_set_line_width(cr, 1.6);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        auto arrow = [cr](double x, double y1, double y2) {
            const double d = y2 > y1 ? -4 : 4;
            cairo_move_to(cr, x, y1);
            cairo_line_to(cr, x, y2);
            cairo_move_to(cr, x - 4, y2 + d);
            cairo_line_to(cr, x, y2);
            cairo_line_to(cr, x + 4, y2 + d);
            cairo_stroke(cr);
        };
        // 0 new layer
        cairo_rectangle(cr, 6, 6, 13, 16);
        cairo_stroke(cr);
        cairo_move_to(cr, 19, 17);
        cairo_line_to(cr, 25, 17);
        cairo_move_to(cr, 22, 14);
        cairo_line_to(cr, 22, 20);
        cairo_stroke(cr);
        // 1 delete
        double x = CELL;
        cairo_move_to(cr, x + 7, 8);
        cairo_line_to(cr, x + 21, 8);
        cairo_move_to(cr, x + 11, 8);
        cairo_line_to(cr, x + 11, 5.5);
        cairo_line_to(cr, x + 17, 5.5);
        cairo_line_to(cr, x + 17, 8);
        cairo_move_to(cr, x + 9, 8);
        cairo_line_to(cr, x + 10, 23);
        cairo_line_to(cr, x + 18, 23);
        cairo_line_to(cr, x + 19, 8);
        cairo_stroke(cr);
        // 2 merge
        x = 2 * CELL;
        cairo_rectangle(cr, x + 5, 4, 12, 6);
        cairo_rectangle(cr, x + 5, 18, 12, 6);
        cairo_stroke(cr);
        arrow(x + 22, 5, 21);
        // 3 rename
        x = 3 * CELL;
        cairo_move_to(cr, x + 14, 6);
        cairo_line_to(cr, x + 14, 22);
        cairo_move_to(cr, x + 10, 6);
        cairo_line_to(cr, x + 18, 6);
        cairo_move_to(cr, x + 10, 22);
        cairo_line_to(cr, x + 18, 22);
        cairo_stroke(cr);
        // 4 export
        x = 4 * CELL;
        cairo_rectangle(cr, x + 5, 10, 12, 13);
        cairo_stroke(cr);
        cairo_move_to(cr, x + 13, 15);
        cairo_line_to(cr, x + 23, 5);
        cairo_move_to(cr, x + 17, 5);
        cairo_line_to(cr, x + 23, 5);
        cairo_line_to(cr, x + 23, 11);
        cairo_stroke(cr);
        // 5 more
        x = 5 * CELL;
        for (int i = 0; i < 3; ++i)
            cairo_arc(cr, x + 8 + 6 * i, 14, 1.6, 0, 2 * M_PI), cairo_fill(cr);
        // 6 mask to selection, 7 selection to mask
        for (int nCell = 6; nCell <= 7; ++nCell)
        {
            x = nCell * CELL;
            const double xFilled = nCell == 6 ? x + 3 : x + 15;
            const double xDashed = nCell == 6 ? x + 15 : x + 3;
            cairo_rectangle(cr, xFilled, 9, 10, 10);
            cairo_fill(cr);
            const double dash[] = {2.0, 2.0};
            cairo_set_dash(cr, dash, 2, 0);
            cairo_rectangle(cr, xDashed + 0.5, 9.5, 9, 9);
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0);
        }
        // 8 up, 9 down
        arrow(8 * CELL + 14, 23, 5);
        arrow(9 * CELL + 14, 5, 23);
    });
}

// The filter dialogs' view strip, eight 16-pixel cells: the unfiltered image (a hollow frame), the result (a filled
// one), stacked and side by side (frames halved across and along), the document's canvas (a screen on its stand),
// the blend mode (two overlapping discs), and the mask in use and not in use (a disc in a frame, struck through).
void ViewModeStrip()
{
    constexpr int CELL = 16;
    Picture(g_szSkin + "viewmode.png", 8 * CELL, CELL, false, [](cairo_t* cr) {
        auto frame = [cr](double x) {
            cairo_new_path(cr);
            cairo_rectangle(cr, x + 2.5, 2.5, 11, 11);
            HaloStroke(cr, 1.2);
        };
        auto fill = [cr](double x, double y, double w, double h) {
            cairo_new_path(cr);
            cairo_rectangle(cr, x, y, w, h);
            SetColor(cr, ACCENT);
            cairo_fill(cr);
        };
        frame(0);
        frame(CELL);
        fill(CELL + 4, 4, 8, 8);
        frame(2 * CELL);
        fill(2 * CELL + 4, 8, 8, 4);
        frame(3 * CELL);
        fill(3 * CELL + 8, 4, 4, 8);
        cairo_new_path(cr);
        cairo_rectangle(cr, 4 * CELL + 2.5, 2.5, 11, 8);
        cairo_move_to(cr, 4 * CELL + 8, 10.5);
        cairo_line_to(cr, 4 * CELL + 8, 13.5);
        cairo_move_to(cr, 4 * CELL + 5, 13.5);
        cairo_line_to(cr, 4 * CELL + 11, 13.5);
        HaloStroke(cr, 1.2);
        cairo_new_path(cr);
        cairo_arc(cr, 5 * CELL + 6, 8, 4, 0, 2 * M_PI);
        SetColor(cr, ACCENT, 0.8);
        cairo_fill(cr);
        cairo_arc(cr, 5 * CELL + 10, 8, 4, 0, 2 * M_PI);
        HaloStroke(cr, 1.2);
        for (int nCell : {6, 7})
        {
            frame(nCell * CELL);
            cairo_new_path(cr);
            cairo_arc(cr, nCell * CELL + 8, 8, 3, 0, 2 * M_PI);
            SetColor(cr, nCell == 6 ? ACCENT : GLYPH_DIM);
            cairo_fill(cr);
        }
        cairo_new_path(cr);
        cairo_move_to(cr, 7 * CELL + 2, 14);
        cairo_line_to(cr, 7 * CELL + 14, 2);
        HaloStroke(cr, 1.4);
    });
}

// The editor's command strip: its background "film.png" (a film strip: sprocket holes down both edges of a dark
// band; the 80 x 68 corners stay whole and the middle bands repeat), its category icons "adjust.png" (five 80-pixel
// cells: transform, exposure, colour, enhancement, masking) and the full-menu button's icon "menu.png".
void CommandStrip()
{
    Picture(g_szSkin + "film.png", 180, 200, false, [](cairo_t* cr) {
        SetColor(cr, PANEL);
        cairo_paint(cr);
        SetColor(cr, EDGE_DARK);
        cairo_rectangle(cr, 0, 0, 14, 200);
        cairo_rectangle(cr, 166, 0, 14, 200);
        cairo_fill(cr);
        // Holes every 20 rows, so the repeated middle band keeps the rhythm.
        SetColor(cr, Rgb(64, 66, 72));
        for (int y = 4; y < 200; y += 20)
        {
            RoundedRect(cr, 3, y, 8, 11, 2);
            RoundedRect(cr, 169, y, 8, 11, 2);
        }
        cairo_fill(cr);
        SetColor(cr, PANEL_EDGE);
        cairo_rectangle(cr, 14.5, -1, 151, 202);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
    constexpr int CELL = 80;
    constexpr int HEIGHT = 56;
    Picture(g_szSkin + "adjust.png", 5 * CELL, HEIGHT, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Transform: a frame turned a quarter, with the turning arrow.
        cairo_new_path(cr);
        cairo_save(cr);
        cairo_translate(cr, 40, 28);
        cairo_rotate(cr, -0.35);
        cairo_rectangle(cr, -15, -11, 30, 22);
        cairo_restore(cr);
        HaloStroke(cr, 2.4);
        cairo_new_path(cr);
        cairo_arc(cr, 40, 28, 22, -2.6, -1.2);
        HaloStroke(cr, 2);
        // Exposure: a sun.
        const double xe = CELL + 40;
        cairo_new_path(cr);
        cairo_arc(cr, xe, 28, 9, 0, 2 * M_PI);
        HaloStroke(cr, 2.4);
        for (int i = 0; i < 8; ++i)
        {
            const double a = i * M_PI / 4;
            cairo_move_to(cr, xe + 14 * std::cos(a), 28 + 14 * std::sin(a));
            cairo_line_to(cr, xe + 20 * std::cos(a), 28 + 20 * std::sin(a));
        }
        HaloStroke(cr, 2.4);
        // Colour: three overlapping discs.
        const double xc = 2 * CELL + 40;
        const RGB rgDisc[] = {Rgb(230, 90, 80), Rgb(120, 200, 140), ACCENT};
        const double rgOffset[3][2] = {{0, -7}, {-7, 5}, {7, 5}};
        for (int i = 0; i < 3; ++i)
        {
            cairo_arc(cr, xc + rgOffset[i][0], 28 + rgOffset[i][1], 11, 0, 2 * M_PI);
            SetColor(cr, rgDisc[i], 0.75);
            cairo_fill(cr);
        }
        // Enhancement: a wand with sparks.
        const double xh = 3 * CELL;
        cairo_new_path(cr);
        cairo_move_to(cr, xh + 24, 46);
        cairo_line_to(cr, xh + 50, 20);
        HaloStroke(cr, 3.5);
        cairo_new_path(cr);
        for (const auto& p : {std::array<double, 2>{55, 12}, {60, 28}, {42, 10}})
        {
            cairo_move_to(cr, xh + p[0] - 4, p[1]);
            cairo_line_to(cr, xh + p[0] + 4, p[1]);
            cairo_move_to(cr, xh + p[0], p[1] - 4);
            cairo_line_to(cr, xh + p[0], p[1] + 4);
        }
        HaloStroke(cr, 2);
        // Masking: a figure cut out of a dashed frame.
        const double xm = 4 * CELL + 40;
        cairo_new_path(cr);
        const double rgDash[] = {4, 3};
        cairo_set_dash(cr, rgDash, 2, 0);
        cairo_rectangle(cr, xm - 22, 6, 44, 44);
        HaloStroke(cr, 1.6);
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_new_path(cr);
        cairo_arc(cr, xm, 20, 7, 0, 2 * M_PI);
        SetColor(cr, ACCENT);
        cairo_fill(cr);
        cairo_move_to(cr, xm - 14, 46);
        cairo_curve_to(cr, xm - 13, 30, xm + 13, 30, xm + 14, 46);
        cairo_close_path(cr);
        cairo_fill(cr);
    });
    StrokedIcon(g_szSkin + "menu.png", 24, GLYPH, 2.4, [](cairo_t* cr) {
        for (int i = 0; i < 3; ++i)
        {
            cairo_move_to(cr, 5, 7 + 5 * i);
            cairo_line_to(cr, 19, 7 + 5 * i);
        }
        cairo_stroke(cr);
    });
}

std::string WithSlash(std::string sz)
{
    if (sz.empty() || sz.back() != '/')
        sz += '/';
    return sz;
}
} // namespace

// The mask tool page's strip, fourteen 24-pixel cells: the original photo (an eye), the object on a grey and on a black
// and white checkerboard, the mask, the object on a colour (a square of pure opaque black, the only such
// pixels of the cell, which the page recolours with the chosen colour), the outline tool, the alpha brush, the
// re-matte brush, undo, redo, the spill brush, the feather brush, a seed and a picker.
void MaskToolStrip()
{
    constexpr int CELL = 24;
    Picture(g_szSkin + "masktool.png", 14 * CELL, CELL, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        auto stroke = [cr](double dWidth) { HaloStroke(cr, dWidth); };
        // 0: an eye.
        EyeGlyph(cr, 0);
        cairo_new_path(cr);
        cairo_arc(cr, 12, 12, 2.5, 0, 2 * M_PI);
        stroke(1.6);
        // 1, 2: the object on a grey checkerboard, and on a black and white one.
        auto checker = [&](double x0, RGB even, RGB odd) {
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                {
                    cairo_rectangle(cr, x0 + 4 + 4 * i, 4 + 4 * j, 4, 4);
                    SetColor(cr, (i + j) % 2 ? odd : even);
                    cairo_fill(cr);
                }
            cairo_arc(cr, x0 + 12, 12, 4.5, 0, 2 * M_PI);
            SetColor(cr, ACCENT);
            cairo_fill(cr);
        };
        checker(CELL, Rgb(240, 240, 240), Rgb(160, 160, 160));
        checker(2 * CELL, Rgb(255, 255, 255), EDGE_DARK);
        // 3: the mask, white on black.
        const double x3 = 3 * CELL;
        cairo_rectangle(cr, x3 + 4, 4, 16, 16);
        SetColor(cr, EDGE_DARK);
        cairo_fill(cr);
        cairo_arc(cr, x3 + 12, 12, 5, 0, 2 * M_PI);
        SetColor(cr, Rgb(255, 255, 255));
        cairo_fill(cr);
        // 4: the object on a colour: a pure black square inside a light rim.
        const double x4 = 4 * CELL;
        cairo_rectangle(cr, x4 + 3, 3, 18, 18);
        SetColor(cr, GLYPH);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, x4 + 4, 4, 16, 16);
        cairo_fill(cr);
        cairo_arc(cr, x4 + 12, 12, 4.5, 0, 2 * M_PI);
        SetColor(cr, ACCENT);
        cairo_fill(cr);
        // 5: an outline.
        const double x5 = 5 * CELL;
        cairo_new_path(cr);
        cairo_move_to(cr, x5 + 5, 8);
        cairo_line_to(cr, x5 + 14, 4);
        cairo_line_to(cr, x5 + 20, 13);
        cairo_line_to(cr, x5 + 11, 20);
        cairo_line_to(cr, x5 + 4, 15);
        cairo_close_path(cr);
        stroke(1.6);
        // 6, 7, 10, 11: brushes, a handle over a tip; the re-matte brush has a spark, the spill brush a drop, the
        // feather brush a soft dot.
        BrushGlyph(cr, 6 * CELL);
        BrushGlyph(cr, 7 * CELL);
        cairo_new_path(cr);
        cairo_move_to(cr, 7 * CELL + 17, 14);
        cairo_line_to(cr, 7 * CELL + 21, 14);
        cairo_move_to(cr, 7 * CELL + 19, 12);
        cairo_line_to(cr, 7 * CELL + 19, 16);
        stroke(1.2);
        BrushGlyph(cr, 10 * CELL);
        cairo_new_path(cr);
        cairo_move_to(cr, 10 * CELL + 18, 12);
        cairo_curve_to(cr, 10 * CELL + 15, 17, 10 * CELL + 21, 17, 10 * CELL + 18, 12);
        stroke(1.2);
        BrushGlyph(cr, 11 * CELL);
        cairo_arc(cr, 11 * CELL + 18, 17, 3, 0, 2 * M_PI);
        SetColor(cr, GLYPH, 0.5);
        cairo_fill(cr);
        // 8, 9: undo and redo, a bent arrow.
        auto turn = [&](double x0, bool bMirror) {
            const double d = bMirror ? -1 : 1;
            const double c = x0 + 12;
            cairo_new_path(cr);
            cairo_move_to(cr, c - d * 6, 9);
            cairo_line_to(cr, c + d * 3, 9);
            cairo_curve_to(cr, c + d * 9, 9, c + d * 9, 19, c + d * 3, 19);
            cairo_line_to(cr, c - d * 2, 19);
            cairo_move_to(cr, c - d * 3, 5);
            cairo_line_to(cr, c - d * 7, 9);
            cairo_line_to(cr, c - d * 3, 13);
            stroke(1.8);
        };
        turn(8 * CELL, false);
        turn(9 * CELL, true);
        // 12: a seed; 13: a picker.
        cairo_new_path(cr);
        cairo_arc(cr, 12 * CELL + 12, 12, 3.5, 0, 2 * M_PI);
        stroke(1.6);
        cairo_new_path(cr);
        cairo_move_to(cr, 13 * CELL + 19, 5);
        cairo_line_to(cr, 13 * CELL + 6, 18);
        stroke(2);
    });
}

// The in/out parameter page's strip, ten 24-pixel cells: an outline, a seed, a stroke (the smart strokes), a trimap
// (three bands; not used by the page), the cut-out mark (scissors), an eye (the show switches), a dashed outline (not
// used by the page), a brush (paint and middle strokes), a brush over cells (segment brushes) and a free-hand loop.
// The page paints a small coloured square into the bottom-right corner of a cell, so that corner stays clear.
void InOutToolStrip()
{
    constexpr int CELL = 24;
    Picture(g_szSkin + "inouttool.png", 10 * CELL, CELL, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        auto stroke = [cr](double dWidth) { HaloStroke(cr, dWidth); };
        // 0: an outline of straight sides with its corners marked.
        const double rgCorners[][2] = {{4, 8}, {13, 3}, {19, 10}, {12, 18}, {4, 15}};
        cairo_new_path(cr);
        for (const auto& c : rgCorners)
            cairo_line_to(cr, c[0], c[1]);
        cairo_close_path(cr);
        stroke(1.5);
        for (const auto& c : rgCorners)
        {
            cairo_rectangle(cr, c[0] - 1.5, c[1] - 1.5, 3, 3);
            SetColor(cr, ACCENT);
            cairo_fill(cr);
        }
        // 1: a seed, a dot in a ring.
        cairo_new_path(cr);
        cairo_arc(cr, CELL + 11, 11, 6, 0, 2 * M_PI);
        stroke(1.4);
        cairo_arc(cr, CELL + 11, 11, 2.5, 0, 2 * M_PI);
        SetColor(cr, ACCENT);
        cairo_fill(cr);
        // 2: a stroke, a wavy line ending in a round tip.
        const double x2 = 2 * CELL;
        cairo_new_path(cr);
        cairo_move_to(cr, x2 + 3, 16);
        cairo_curve_to(cr, x2 + 7, 4, x2 + 11, 20, x2 + 15, 8);
        stroke(2.4);
        cairo_arc(cr, x2 + 16, 7, 2.5, 0, 2 * M_PI);
        SetColor(cr, ACCENT);
        cairo_fill(cr);
        // 3: a trimap, three bands.
        const double x3 = 3 * CELL;
        cairo_rectangle(cr, x3 + 3, 3, 5, 16);
        SetColor(cr, EDGE_DARK);
        cairo_fill(cr);
        cairo_rectangle(cr, x3 + 8, 3, 5, 16);
        SetColor(cr, GLYPH_DIM);
        cairo_fill(cr);
        cairo_rectangle(cr, x3 + 13, 3, 5, 16);
        SetColor(cr, GLYPH);
        cairo_fill(cr);
        // 4: scissors.
        const double x4 = 4 * CELL;
        cairo_new_path(cr);
        cairo_arc(cr, x4 + 7, 17, 3, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        cairo_arc(cr, x4 + 17, 17, 3, 0, 2 * M_PI);
        stroke(1.5);
        cairo_new_path(cr);
        cairo_move_to(cr, x4 + 9, 15);
        cairo_line_to(cr, x4 + 17, 3);
        cairo_move_to(cr, x4 + 15, 15);
        cairo_line_to(cr, x4 + 7, 3);
        stroke(1.5);
        // 5: an eye.
        EyeGlyph(cr, 5 * CELL);
        cairo_new_path(cr);
        cairo_arc(cr, 5 * CELL + 12, 12, 2.5, 0, 2 * M_PI);
        stroke(1.6);
        // 6: a dashed outline.
        const double rgDash[] = {3, 2};
        cairo_set_dash(cr, rgDash, 2, 0);
        cairo_new_path(cr);
        cairo_rectangle(cr, 6 * CELL + 4, 4, 14, 14);
        stroke(1.4);
        cairo_set_dash(cr, nullptr, 0, 0);
        // 7: a brush.
        BrushGlyph(cr, 7 * CELL);
        // 8: a brush over a grid of cells.
        const double x8 = 8 * CELL;
        cairo_new_path(cr);
        for (int i = 0; i < 3; ++i)
        {
            cairo_move_to(cr, x8 + 3 + 6 * i, 3);
            cairo_line_to(cr, x8 + 3 + 6 * i, 17);
            cairo_move_to(cr, x8 + 3, 3 + 6 * i);
            cairo_line_to(cr, x8 + 17, 3 + 6 * i);
        }
        SetColor(cr, GLYPH_DIM);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        BrushGlyph(cr, x8);
        // 9: a free-hand loop with its tail.
        const double x9 = 9 * CELL;
        cairo_new_path(cr);
        cairo_move_to(cr, x9 + 8, 17);
        cairo_curve_to(cr, x9 + 1, 12, x9 + 4, 3, x9 + 12, 4);
        cairo_curve_to(cr, x9 + 20, 5, x9 + 21, 13, x9 + 14, 15);
        cairo_curve_to(cr, x9 + 10, 16, x9 + 8, 14, x9 + 10, 12);
        stroke(1.5);
    });
}

// The small warning sign, one 16-pixel cell: an amber triangle with an exclamation mark.
void SmallWarning()
{
    Picture(g_szSkin + "smallwarning.png", 16, 16, false, [](cairo_t* cr) {
        cairo_move_to(cr, 8, 1.5);
        cairo_line_to(cr, 15, 14.5);
        cairo_line_to(cr, 1, 14.5);
        cairo_close_path(cr);
        SetColor(cr, Rgb(240, 176, 32));
        cairo_fill_preserve(cr);
        SetColor(cr, EDGE_DARK);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_rectangle(cr, 7.2, 5.5, 1.6, 5);
        cairo_rectangle(cr, 7.2, 11.5, 1.6, 1.6);
        cairo_fill(cr);
    });
}

// The handle of the toning dialog's weight bar "rgbblend.png", 16 x 16: a light grip with a dark outline standing on a
// boundary of the bar, its centre column on the boundary, with two grooves across it.
void RGBBlendHandle()
{
    Picture(g_szSkin + "rgbblend.png", 16, 16, false, [](cairo_t* cr) {
        RoundedRect(cr, 4.5, 0.5, 7, 15, 2);
        cairo_set_source_rgba(cr, 0.95, 0.95, 0.95, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 1);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        for (double y : {6.5, 9.5})
        {
            cairo_move_to(cr, 6, y);
            cairo_line_to(cr, 10, y);
        }
        cairo_set_source_rgba(cr, 0.35, 0.35, 0.35, 1);
        cairo_stroke(cr);
    });
}

// The colour-key sample picker "picker.png", one 24-pixel cell: an eyedropper, its tip over a drop of colour.
// A pipette in the 24-pixel cell at x0: the bulb at the top right and the glass tube down to the tip at the bottom
// left, with a drop in the accent colour.
void PipetteGlyph(cairo_t* cr, double x0)
{
    cairo_new_path(cr);
    cairo_arc(cr, x0 + 17.5, 6.5, 3.2, 0, 2 * M_PI);
    HaloStroke(cr, 1.6);
    cairo_move_to(cr, x0 + 14.5, 9.5);
    cairo_line_to(cr, x0 + 6, 18);
    HaloStroke(cr, 3);
    cairo_move_to(cr, x0 + 12.5, 7.5);
    cairo_line_to(cr, x0 + 16.5, 11.5);
    HaloStroke(cr, 1.6);
    cairo_arc(cr, x0 + 4.5, 20, 2, 0, 2 * M_PI);
    SetColor(cr, ACCENT);
    cairo_fill(cr);
}

void PickerIcon()
{
    Picture(g_szSkin + "picker.png", 24, 24, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        PipetteGlyph(cr, 0);
    });
}

// The history strip "history.png", four 28-pixel cells: undo (an arrow turning back), redo (the same turning
// forward), making a scheme of the steps (a gear) and, in the top-left 16 x 16 pixels of the last cell, the mark of a
// step that can be replayed (a small gear). The colour-key page takes the gear for its batch button.
void HistoryIcons()
{
    constexpr int CELL = 28;
    Picture(g_szSkin + "history.png", 4 * CELL, CELL, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // 0 and 1: a half circle with an arrow head at its start, turning left, then right.
        for (int nCell = 0; nCell < 2; ++nCell)
        {
            const double x0 = nCell * CELL;
            const double s = nCell == 0 ? 1 : -1;
            const double cx = x0 + 14;
            cairo_new_path(cr);
            if (nCell == 0)
                cairo_arc(cr, cx, 15, 7, M_PI, 2 * M_PI + 0.6);
            else
                cairo_arc_negative(cr, cx, 15, 7, 0, -M_PI - 0.6);
            HaloStroke(cr, 2);
            const double xTip = cx - s * 7;
            cairo_move_to(cr, xTip - s * 3.5, 12);
            cairo_line_to(cr, xTip, 16.5);
            cairo_line_to(cr, xTip + s * 3.5, 12);
            HaloStroke(cr, 2);
        }
        // 2 and 3: a gear, full size and as the 16-pixel step mark.
        auto gear = [cr](double cx, double cy, double r) {
            cairo_new_path(cr);
            for (int i = 0; i < 8; ++i)
            {
                const double a = i * M_PI / 4;
                cairo_move_to(cr, cx + r * 0.7 * std::cos(a), cy + r * 0.7 * std::sin(a));
                cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
            }
            HaloStroke(cr, r / 3.5);
            cairo_new_path(cr);
            cairo_arc(cr, cx, cy, r * 0.62, 0, 2 * M_PI);
            HaloStroke(cr, r / 5);
            cairo_arc(cr, cx, cy, r * 0.22, 0, 2 * M_PI);
            SetColor(cr, ACCENT);
            cairo_fill(cr);
        };
        gear(2 * CELL + 14, 14, 9);
        gear(3 * CELL + 8, 8, 6);
    });
}

// The OK mark, one 24-pixel cell: a tick.
void OkIcon()
{
    Picture(g_szSkin + "ok.png", 24, 24, false, [](cairo_t* cr) {
        cairo_move_to(cr, 5, 12);
        cairo_line_to(cr, 10, 17);
        cairo_line_to(cr, 19, 6);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        HaloStroke(cr, 2.6);
    });
}

// The mask tool page's task request, one 24-pixel cell: an arrow up out of a tray.
void TaskIcon()
{
    Picture(g_szSkin + "masktask.png", 24, 24, false, [](cairo_t* cr) {
        cairo_move_to(cr, 12, 15);
        cairo_line_to(cr, 12, 4);
        cairo_move_to(cr, 7, 9);
        cairo_line_to(cr, 12, 4);
        cairo_line_to(cr, 17, 9);
        cairo_move_to(cr, 4, 14);
        cairo_line_to(cr, 4, 20);
        cairo_line_to(cr, 20, 20);
        cairo_line_to(cr, 20, 14);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        HaloStroke(cr, 1.8);
    });
}

// The crop tool's ratio lock "lock.png", two 16-pixel cells: 0 a closed padlock (ratio locked), 1 an open one
// (ratio free).
void LockIcons()
{
    constexpr int CELL = 16;
    Picture(g_szSkin + "lock.png", 2 * CELL, CELL, false, [](cairo_t* cr) {
        for (int i = 0; i < 2; ++i)
        {
            const double x0 = i * CELL;
            // The shackle: closed into the body, or lifted and swung open to the right.
            const double lift = i == 0 ? 0 : 2;
            cairo_new_path(cr);
            cairo_move_to(cr, x0 + 5, 8 - lift);
            cairo_line_to(cr, x0 + 5, 5 - lift);
            cairo_arc(cr, x0 + 8, 5 - lift, 3, M_PI, 2 * M_PI);
            cairo_line_to(cr, x0 + 11, i == 0 ? 8 : 5 - lift + 1);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            HaloStroke(cr, 1.6);
            RoundedRect(cr, x0 + 3, 8, 10, 7, 1.5);
            SetColor(cr, EDGE_DARK, 0.7);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke_preserve(cr);
            SetColor(cr, i == 0 ? ACCENT : GLYPH);
            cairo_fill(cr);
        }
    });
}

// The shape change tool's panel pictures "undoreset.png", two 24-pixel cells: 0 undo and redo (an arrow bending
// back to the left over one bending forward to the right), 1 reset (a nearly closed ring turning back to its start).
void UndoResetIcons()
{
    constexpr int CELL = 24;
    Picture(g_szSkin + "undoreset.png", 2 * CELL, CELL, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // An arc with an arrow head at its end, drawn as one halo stroke.
        auto arrow = [cr](double cx, double cy, double r, double a0, double a1, bool bForward) {
            cairo_new_path(cr);
            if (bForward)
                cairo_arc(cr, cx, cy, r, a0, a1);
            else
                cairo_arc_negative(cr, cx, cy, r, a0, a1);
            const double ex = cx + r * std::cos(a1), ey = cy + r * std::sin(a1);
            // The head points along the arc's direction at its end.
            const double tx = bForward ? -std::sin(a1) : std::sin(a1), ty = bForward ? std::cos(a1) : -std::cos(a1);
            const double nx = -ty, ny = tx;
            cairo_move_to(cr, ex - 3.5 * tx + 3 * nx, ey - 3.5 * ty + 3 * ny);
            cairo_line_to(cr, ex, ey);
            cairo_line_to(cr, ex - 3.5 * tx - 3 * nx, ey - 3.5 * ty - 3 * ny);
            HaloStroke(cr, 2);
        };
        // Cell 0: undo above (turning left), redo below (turning right).
        arrow(12, 10, 6, -0.2, -M_PI + 0.3, false);
        arrow(12, 14, 6, M_PI - 0.2, 0.3, false);
        // Cell 1: the ring, its head back at the top where it started.
        arrow(CELL + 12, 12, 7, -M_PI / 2 + 0.5, -M_PI / 2 - 0.2 + 2 * M_PI, true);
        cairo_arc(cr, CELL + 12, 12, 1.8, 0, 2 * M_PI);
        SetColor(cr, ACCENT);
        cairo_fill(cr);
    });
}

// The free transform tool's "freetrans.png", four 24-pixel cells: 0 keep ratio (a frame with a diagonal arrow),
// 1 keep shape (a wide frame with a side arrow), 2 the OK tick drawn in the frame, 3 free (a distorted frame with
// its four corner dots).
void FreeTransIcons()
{
    constexpr int CELL = 24;
    Picture(g_szSkin + "freetrans.png", 4 * CELL, CELL, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Keep ratio: a square and the diagonal it grows along.
        cairo_rectangle(cr, 5, 5, 12, 12);
        HaloStroke(cr, 1.6);
        cairo_move_to(cr, 11, 11);
        cairo_line_to(cr, 20, 20);
        cairo_move_to(cr, 20, 15);
        cairo_line_to(cr, 20, 20);
        cairo_line_to(cr, 15, 20);
        HaloStroke(cr, 1.6);
        // Keep shape: a wide rectangle and an arrow out of its right side.
        cairo_rectangle(cr, CELL + 3, 7, 13, 10);
        HaloStroke(cr, 1.6);
        cairo_move_to(cr, CELL + 16, 12);
        cairo_line_to(cr, CELL + 22, 12);
        cairo_move_to(cr, CELL + 19, 9);
        cairo_line_to(cr, CELL + 22, 12);
        cairo_line_to(cr, CELL + 19, 15);
        HaloStroke(cr, 1.6);
        // OK: a tick.
        cairo_move_to(cr, 2 * CELL + 5, 12);
        cairo_line_to(cr, 2 * CELL + 10, 17);
        cairo_line_to(cr, 2 * CELL + 19, 6);
        HaloStroke(cr, 2.6);
        // Free: a quadrilateral with a dot on every corner.
        const double rgCorners[4][2] = {{3 * CELL + 4, 6}, {3 * CELL + 19, 3}, {3 * CELL + 21, 20}, {3 * CELL + 7, 17}};
        cairo_move_to(cr, rgCorners[0][0], rgCorners[0][1]);
        for (int i = 1; i < 4; ++i)
            cairo_line_to(cr, rgCorners[i][0], rgCorners[i][1]);
        cairo_close_path(cr);
        HaloStroke(cr, 1.6);
        for (const auto& c : rgCorners)
        {
            cairo_arc(cr, c[0], c[1], 2, 0, 2 * M_PI);
            SetColor(cr, ACCENT);
            cairo_fill(cr);
        }
    });
}

// The text tool's panel pictures "texttool.png", ten 24-pixel cells: 0 underline, 1 italic, 2 bold (letters drawn in
// the cell), 3 to 5 alignment left, centre and right (four lines of text ragged on the other side), 6 line spacing
// (two lines with a two-headed arrow between them), 7 smoothing on (a round letter with soft grey steps along its
// edge), 8 smoothing off (the same as hard stairs), 9 confirm (a tick, drawn on the black confirm box).
void TextToolIcons()
{
    constexpr int CELL = 24;
    Picture(g_szSkin + "texttool.png", 10 * CELL, CELL, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // A letter with the dark halo the stroked glyphs have.
        auto letter = [cr](const char* pszText, double cx, bool bBold, bool bItalic) {
            PangoLayout* layout = pango_cairo_create_layout(cr);
            PangoFontDescription* desc = pango_font_description_new();
            pango_font_description_set_family(desc, "DejaVu Serif");
            pango_font_description_set_absolute_size(desc, 17 * PANGO_SCALE);
            pango_font_description_set_weight(desc, bBold ? PANGO_WEIGHT_ULTRABOLD : PANGO_WEIGHT_NORMAL);
            pango_font_description_set_style(desc, bItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
            pango_layout_set_font_description(layout, desc);
            pango_layout_set_text(layout, pszText, -1);
            PangoRectangle ink;
            pango_layout_get_pixel_extents(layout, &ink, nullptr);
            cairo_move_to(cr, cx - ink.x - ink.width / 2.0, 11 - ink.y - ink.height / 2.0);
            pango_cairo_layout_path(cr, layout);
            SetColor(cr, EDGE_DARK, 0.7);
            cairo_set_line_width(cr, 2);
            cairo_stroke_preserve(cr);
            SetColor(cr, GLYPH);
            cairo_fill(cr);
            pango_font_description_free(desc);
            g_object_unref(layout);
        };
        // Underline: a U over the accent line.
        letter("U", 12, false, false);
        cairo_move_to(cr, 6, 20);
        cairo_line_to(cr, 18, 20);
        cairo_set_line_width(cr, 2);
        SetColor(cr, ACCENT);
        cairo_stroke(cr);
        letter("I", CELL + 12, false, true);
        letter("B", 2 * CELL + 12, true, false);
        // Alignment: four lines, long and short in turn, flush left, centred or flush right.
        const double rgLong[4] = {16, 10, 14, 8};
        for (int a = 0; a < 3; ++a)
        {
            const double x0 = (3 + a) * CELL + 4, w = 16;
            for (int i = 0; i < 4; ++i)
            {
                const double len = rgLong[i];
                const double left = a == 0 ? x0 : a == 1 ? x0 + (w - len) / 2 : x0 + w - len;
                cairo_move_to(cr, left, 6 + 4 * i);
                cairo_line_to(cr, left + len, 6 + 4 * i);
            }
            HaloStroke(cr, 1.6);
        }
        // Line spacing: two lines and the arrow between them.
        const double x6 = 6 * CELL;
        cairo_move_to(cr, x6 + 10, 4);
        cairo_line_to(cr, x6 + 21, 4);
        cairo_move_to(cr, x6 + 10, 20);
        cairo_line_to(cr, x6 + 21, 20);
        HaloStroke(cr, 1.6);
        cairo_move_to(cr, x6 + 5, 5);
        cairo_line_to(cr, x6 + 5, 19);
        cairo_move_to(cr, x6 + 2, 8);
        cairo_line_to(cr, x6 + 5, 5);
        cairo_line_to(cr, x6 + 8, 8);
        cairo_move_to(cr, x6 + 2, 16);
        cairo_line_to(cr, x6 + 5, 19);
        cairo_line_to(cr, x6 + 8, 16);
        SetColor(cr, ACCENT);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
        // Smoothing: a quarter circle edge, soft (grey steps fading out) or hard (whole-pixel stairs).
        for (int k = 0; k < 2; ++k)
        {
            const double x0 = (7 + k) * CELL;
            for (int y = 3; y < 21; ++y)
                for (int x = 3; x < 21; ++x)
                {
                    const double d = std::hypot(x + 0.5 - 3, y + 0.5 - 21) - 16;
                    double cover = k == 0 ? std::clamp(0.5 - d, 0.0, 1.0) : (d < 0 ? 1.0 : 0.0);
                    if (cover <= 0)
                        continue;
                    cairo_rectangle(cr, x0 + x, y, 1, 1);
                    SetColor(cr, GLYPH, cover);
                    cairo_fill(cr);
                }
            cairo_rectangle(cr, x0 + 2.5, 2.5, 19, 19);
            SetColor(cr, EDGE_DARK, 0.7);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
        // Confirm: the tick.
        cairo_move_to(cr, 9 * CELL + 5, 12);
        cairo_line_to(cr, 9 * CELL + 10, 17);
        cairo_line_to(cr, 9 * CELL + 19, 6);
        HaloStroke(cr, 2.6);
    });
}

// Draws an opaque photo of w x h with the painter and writes it through the image core, which picks the file kind
// from the name's extension (the JPEG pictures the interface shows as photos); cairo's opaque ARGB32 rows are the 8-bit
// image's memory order already.
void OpaquePhoto(const std::string& szPath, int w, int h, const std::function<void(cairo_t*)>& paint)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    CHalvicImage8 image;
    const unsigned char* pData = cairo_image_surface_get_data(s);
    const int nStride = cairo_image_surface_get_stride(s);
    bool bOk = image.Create(w, h);
    for (int y = 0; bOk && y < h; ++y)
        std::memcpy(image.GetBuffer(0, y), pData + size_t(y) * nStride, size_t(w) * 4);
    if (!bOk || !image.SaveToFile(std::wstring(szPath.begin(), szPath.end()).c_str(), false))
    {
        std::fprintf(stderr, "mkpictures: cannot write %s\n", szPath.c_str());
        ++g_nFailures;
    }
    cairo_surface_destroy(s);
}

// The free crop tool's demonstration "freecropdemo.jpg": a page photographed at an angle on a dark desk with the
// four corner handles on its corners, an arrow, and the same page straightened into an upright rectangle.
void FreeCropDemo()
{
    constexpr int W = 480, H = 260;
    OpaquePhoto(g_szSkin + "freecropdemo.jpg", W, H, [](cairo_t* cr) {
        SetColor(cr, Rgb(58, 48, 40));
        cairo_paint(cr);
        auto page = [&](const double* x, const double* y) {
            // Corners in the order top-left, top-right, bottom-right, bottom-left; ruled lines between the side edges.
            cairo_move_to(cr, x[0], y[0]);
            for (int i = 1; i < 4; ++i)
                cairo_line_to(cr, x[i], y[i]);
            cairo_close_path(cr);
            SetColor(cr, Rgb(236, 234, 226));
            cairo_fill(cr);
            for (int k = 1; k < 9; ++k)
            {
                const double t = k / 9.0;
                cairo_move_to(cr, x[0] + (x[3] - x[0]) * t + 6, y[0] + (y[3] - y[0]) * t);
                cairo_line_to(cr, x[1] + (x[2] - x[1]) * t - 6, y[1] + (y[2] - y[1]) * t);
            }
            SetColor(cr, Rgb(120, 130, 150));
            cairo_set_line_width(cr, 1.2);
            cairo_stroke(cr);
        };
        const double xs[4] = {40, 190, 215, 20}, ys[4] = {50, 30, 225, 200};
        page(xs, ys);
        for (int i = 0; i < 4; ++i)
        {
            cairo_rectangle(cr, xs[i] - 4, ys[i] - 4, 8, 8);
            SetColor(cr, ACCENT);
            cairo_fill_preserve(cr);
            SetColor(cr, EDGE_DARK);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
        cairo_move_to(cr, 240, 130);
        cairo_line_to(cr, 290, 130);
        cairo_move_to(cr, 280, 120);
        cairo_line_to(cr, 290, 130);
        cairo_line_to(cr, 280, 140);
        SetColor(cr, GLYPH);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        const double xu[4] = {315, 455, 455, 315}, yu[4] = {40, 40, 220, 220};
        page(xu, yu);
    });
}

// The save dialog's tile icons "save.png", five 48-pixel cells: a project (stacked layers), JPEG (a photo), PNG (a
// layer over a checkerboard), save back (an arrow onto a photo) and other formats (several pages); and "include.png",
// the brace in the narrow gap between its tile panel and the preset list.
void SaveIcons()
{
    constexpr int CELL = 48;
    Picture(g_szSkin + "save.png", 5 * CELL, CELL, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        auto photo = [&](double x, double y, double w, double h) {
            cairo_rectangle(cr, x, y, w, h);
            HaloStroke(cr, 2);
            cairo_move_to(cr, x + 3, y + h - 3);
            cairo_line_to(cr, x + w * 0.4, y + h * 0.45);
            cairo_line_to(cr, x + w * 0.65, y + h * 0.7);
            cairo_line_to(cr, x + w - 3, y + h * 0.35);
            HaloStroke(cr, 1.6);
        };
        // 0: three stacked layers.
        for (int i = 0; i < 3; ++i)
        {
            const double y = 12 + i * 9;
            cairo_move_to(cr, 24, y);
            cairo_line_to(cr, 42, y + 6);
            cairo_line_to(cr, 24, y + 12);
            cairo_line_to(cr, 6, y + 6);
            cairo_close_path(cr);
            HaloStroke(cr, 1.8);
        }
        // 1: a photo.
        photo(CELL + 6, 10, 36, 28);
        // 2: a checkerboard behind a layer frame.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if ((x + y) % 2 == 0)
                {
                    SetColor(cr, GLYPH_DIM, 0.8);
                    cairo_rectangle(cr, 2 * CELL + 8 + x * 8, 8 + y * 8, 8, 8);
                    cairo_fill(cr);
                }
        cairo_rectangle(cr, 2 * CELL + 8, 8, 32, 32);
        HaloStroke(cr, 2);
        // 3: an arrow down onto a photo.
        photo(3 * CELL + 8, 22, 32, 20);
        cairo_move_to(cr, 3 * CELL + 24, 4);
        cairo_line_to(cr, 3 * CELL + 24, 17);
        cairo_move_to(cr, 3 * CELL + 18, 12);
        cairo_line_to(cr, 3 * CELL + 24, 18);
        cairo_line_to(cr, 3 * CELL + 30, 12);
        HaloStroke(cr, 2);
        // 4: three pages fanned out.
        for (int i = 0; i < 3; ++i)
        {
            cairo_rectangle(cr, 4 * CELL + 8 + i * 7, 6 + i * 5, 20, 26);
            HaloStroke(cr, 1.8);
        }
    });
    Picture(g_szSkin + "include.png", 20, 160, false, [](cairo_t* cr) {
        // A brace that gathers the tiles toward the preset list.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, 4, 6);
        cairo_curve_to(cr, 12, 6, 10, 74, 16, 80);
        cairo_curve_to(cr, 10, 86, 12, 154, 4, 154);
        HaloStroke(cr, 2.2);
    });
}

// The after-extraction dialog's tile icons "aftermat.png", six 80-pixel cells: 0 a figure before a new photo, 1 a
// figure before a blurred background, 2 a figure with the surroundings struck out, 3 a figure lifted off its layer,
// 4 two copies of a figure on stacked layers, 5 a figure before a gradient. And the extraction method chooser's
// "matwizard.png", three cells 100 wide and 80 high: two strokes, a brush with inside and outside marks, a colour
// swatch with a pipette.
void ExtractionIcons()
{
    constexpr int CELL = 80;
    // A head-and-shoulders figure of height h with its feet at (x, y).
    auto figure = [](cairo_t* cr, double x, double y, double h) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y - h * 0.72, h * 0.18, 0, 2 * M_PI);
        cairo_move_to(cr, x - h * 0.34, y);
        cairo_curve_to(cr, x - h * 0.34, y - h * 0.42, x + h * 0.34, y - h * 0.42, x + h * 0.34, y);
        cairo_close_path(cr);
    };
    auto frame = [](cairo_t* cr, double x, double y, double w, double h) {
        cairo_rectangle(cr, x, y, w, h);
        HaloStroke(cr, 2);
    };
    Picture(g_szSkin + "aftermat.png", 6 * CELL, CELL, false, [&](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // 0: a new photo behind the figure (hills under a sun).
        frame(cr, 8, 10, 64, 54);
        cairo_move_to(cr, 10, 52);
        cairo_line_to(cr, 30, 30);
        cairo_line_to(cr, 44, 44);
        cairo_line_to(cr, 70, 24);
        HaloStroke(cr, 1.6);
        figure(cr, 40, 64, 36);
        SetColor(cr, ACCENT, 0.9);
        cairo_fill_preserve(cr);
        HaloStroke(cr, 1.6);
        // 1: a blurred background: soft spots behind the figure.
        for (int i = 0; i < 5; ++i)
        {
            SetColor(cr, GLYPH_DIM, 0.35);
            cairo_arc(cr, CELL + 14 + i * 13, 22 + (i % 2) * 14, 9, 0, 2 * M_PI);
            cairo_fill(cr);
        }
        frame(cr, CELL + 8, 10, 64, 54);
        figure(cr, CELL + 40, 64, 36);
        SetColor(cr, ACCENT, 0.9);
        cairo_fill_preserve(cr);
        HaloStroke(cr, 1.6);
        // 2: the surroundings struck out.
        frame(cr, 2 * CELL + 8, 10, 64, 54);
        cairo_move_to(cr, 2 * CELL + 10, 12);
        cairo_line_to(cr, 2 * CELL + 24, 26);
        cairo_move_to(cr, 2 * CELL + 70, 12);
        cairo_line_to(cr, 2 * CELL + 56, 26);
        HaloStroke(cr, 1.6);
        figure(cr, 2 * CELL + 40, 64, 36);
        SetColor(cr, ACCENT, 0.9);
        cairo_fill_preserve(cr);
        HaloStroke(cr, 1.6);
        // 3: the figure lifted off its layer, an arrow up.
        frame(cr, 3 * CELL + 8, 40, 64, 30);
        figure(cr, 3 * CELL + 40, 50, 30);
        SetColor(cr, ACCENT, 0.9);
        cairo_fill_preserve(cr);
        HaloStroke(cr, 1.6);
        cairo_move_to(cr, 3 * CELL + 66, 34);
        cairo_line_to(cr, 3 * CELL + 66, 8);
        cairo_move_to(cr, 3 * CELL + 60, 14);
        cairo_line_to(cr, 3 * CELL + 66, 8);
        cairo_line_to(cr, 3 * CELL + 72, 14);
        HaloStroke(cr, 2);
        // 4: two copies on stacked layers.
        frame(cr, 4 * CELL + 6, 20, 46, 50);
        frame(cr, 4 * CELL + 26, 8, 46, 50);
        figure(cr, 4 * CELL + 30, 70, 28);
        HaloStroke(cr, 1.6);
        figure(cr, 4 * CELL + 50, 58, 28);
        SetColor(cr, ACCENT, 0.9);
        cairo_fill_preserve(cr);
        HaloStroke(cr, 1.6);
        // 5: a gradient behind the figure.
        cairo_pattern_t* pGradient = cairo_pattern_create_linear(5 * CELL + 8, 10, 5 * CELL + 72, 64);
        cairo_pattern_add_color_stop_rgba(pGradient, 0, ACCENT.r, ACCENT.g, ACCENT.b, 0.8);
        cairo_pattern_add_color_stop_rgba(pGradient, 1, ACCENT_DARK.r, ACCENT_DARK.g, ACCENT_DARK.b, 0.8);
        cairo_rectangle(cr, 5 * CELL + 8, 10, 64, 54);
        cairo_set_source(cr, pGradient);
        cairo_fill(cr);
        cairo_pattern_destroy(pGradient);
        frame(cr, 5 * CELL + 8, 10, 64, 54);
        figure(cr, 5 * CELL + 40, 64, 36);
        SetColor(cr, GLYPH, 0.9);
        cairo_fill_preserve(cr);
        HaloStroke(cr, 1.6);
    });
    constexpr int WIZARD_CELL = 100;
    Picture(g_szSkin + "matwizard.png", 3 * WIZARD_CELL, CELL, false, [&](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // 0: a figure with a stroke outside it and one inside it.
        figure(cr, 50, 74, 56);
        HaloStroke(cr, 1.6);
        cairo_move_to(cr, 14, 70);
        cairo_curve_to(cr, 10, 30, 40, 0, 86, 20);
        SetColor(cr, Rgb(230, 80, 70));
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        cairo_move_to(cr, 42, 66);
        cairo_curve_to(cr, 46, 50, 54, 50, 58, 66);
        SetColor(cr, Rgb(90, 210, 110));
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        // 1: a figure half covered by the inside colour, with a brush.
        figure(cr, WIZARD_CELL + 44, 74, 56);
        SetColor(cr, Rgb(90, 210, 110), 0.6);
        cairo_fill_preserve(cr);
        HaloStroke(cr, 1.6);
        cairo_move_to(cr, WIZARD_CELL + 92, 8);
        cairo_line_to(cr, WIZARD_CELL + 70, 40);
        HaloStroke(cr, 4);
        // 2: a swatch of screen green and a pipette over it.
        cairo_rectangle(cr, 2 * WIZARD_CELL + 10, 12, 60, 56);
        SetColor(cr, Rgb(40, 190, 80));
        cairo_fill_preserve(cr);
        HaloStroke(cr, 2);
        cairo_move_to(cr, 2 * WIZARD_CELL + 92, 6);
        cairo_line_to(cr, 2 * WIZARD_CELL + 56, 42);
        HaloStroke(cr, 3);
    });
    // The generated-background dialog's four background types, 40-pixel cells: 0 a solid square, 1 a linear
    // gradient top to bottom, 2 a radial gradient from the middle, 3 a gradient mirrored about the middle row.
    constexpr int STYLE_CELL = 40;
    Picture(g_szSkin + "graphstyle.png", 4 * STYLE_CELL, STYLE_CELL, false, [&](cairo_t* cr) {
        const double x0 = 6, y0 = 6, side = STYLE_CELL - 12;
        auto swatch = [&](int nCell, cairo_pattern_t* pPattern) {
            const double x = nCell * STYLE_CELL + x0;
            cairo_rectangle(cr, x, y0, side, side);
            if (pPattern)
                cairo_set_source(cr, pPattern);
            else
                SetColor(cr, ACCENT, 0.9);
            cairo_fill(cr);
            if (pPattern)
                cairo_pattern_destroy(pPattern);
            cairo_rectangle(cr, x, y0, side, side);
            HaloStroke(cr, 1.6);
        };
        auto stops = [](cairo_pattern_t* p, std::initializer_list<double> rgOffsets) {
            bool bLight = true;
            for (double d : rgOffsets)
            {
                const RGB& c = bLight ? ACCENT : ACCENT_DARK;
                cairo_pattern_add_color_stop_rgba(p, d, c.r, c.g, c.b, bLight ? 0.95 : 0.6);
                bLight = !bLight;
            }
            return p;
        };
        swatch(0, nullptr);
        swatch(1, stops(cairo_pattern_create_linear(0, y0, 0, y0 + side), {0, 1}));
        const double cx = 2 * STYLE_CELL + x0 + side / 2, cy = y0 + side / 2;
        swatch(2, stops(cairo_pattern_create_radial(cx, cy, 0, cx, cy, side * 0.7), {0, 1}));
        swatch(3, stops(cairo_pattern_create_linear(0, y0, 0, y0 + side), {0, 0.5, 1}));
    });
}

// The editor's tool strip, seventeen 24-pixel cells (5 and 11 stay empty): 0 polygon selection, 1 rectangle
// selection, 2 ellipse selection, 3 colour range, 4 free-hand selection, 6 clone brush (a stamp), 7 free paint (a
// brush), 8 shape change (a bent grid), 9 repair (a plaster), 10 red-eye (an eye with a red pupil), 12 crop (two
// crossing corner marks), 13 free crop (a slanted frame), 14 move (four arrows), 15 free transform (a frame with
// handles), 16 text (a T).
void ToolStrip()
{
    constexpr int CELL = 24;
    Picture(g_szSkin + "toolbar.png", 17 * CELL, CELL, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        auto stroke = [cr](double dWidth) { HaloStroke(cr, dWidth); };
        auto dashed = [&](double dWidth) {
            const double rgDash[] = {2.5, 2.0};
            cairo_set_dash(cr, rgDash, 2, 0);
            stroke(dWidth);
            cairo_set_dash(cr, nullptr, 0, 0);
        };
        // 0: a polygon of five corners with dots on them.
        const double rgPoly[5][2] = {{4, 9}, {12, 4}, {20, 9}, {17, 20}, {7, 19}};
        cairo_new_path(cr);
        cairo_move_to(cr, rgPoly[0][0], rgPoly[0][1]);
        for (const auto& p : rgPoly)
            cairo_line_to(cr, p[0], p[1]);
        cairo_close_path(cr);
        stroke(1.4);
        for (const auto& p : rgPoly)
        {
            cairo_new_path(cr);
            cairo_arc(cr, p[0], p[1], 1.2, 0, 2 * M_PI);
            stroke(1.2);
        }
        // 1: a dashed rectangle; 2: a dashed ellipse.
        cairo_new_path(cr);
        cairo_rectangle(cr, CELL + 4.5, 6.5, 15, 11);
        dashed(1.4);
        cairo_new_path(cr);
        cairo_save(cr);
        cairo_translate(cr, 2 * CELL + 12, 12);
        cairo_scale(cr, 8.5, 6.5);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        dashed(1.4);
        // 3: three colour swatches under a dropper.
        const double x3 = 3 * CELL;
        const RGB rgSwatch[] = {Rgb(230, 80, 70), Rgb(90, 190, 90), Rgb(80, 140, 230)};
        for (int i = 0; i < 3; ++i)
        {
            cairo_rectangle(cr, x3 + 3 + 6 * i, 15, 5, 5);
            SetColor(cr, rgSwatch[i]);
            cairo_fill(cr);
        }
        cairo_new_path(cr);
        cairo_move_to(cr, x3 + 19, 3);
        cairo_line_to(cr, x3 + 10, 12);
        stroke(2);
        // 4: a free-hand loop with its cord.
        const double x4 = 4 * CELL;
        cairo_new_path(cr);
        cairo_move_to(cr, x4 + 8, 16);
        cairo_curve_to(cr, x4 + 1, 12, x4 + 5, 3, x4 + 13, 4);
        cairo_curve_to(cr, x4 + 22, 5, x4 + 22, 15, x4 + 12, 15);
        cairo_curve_to(cr, x4 + 8, 15, x4 + 8, 19, x4 + 5, 21);
        stroke(1.6);
        // 6: a stamp, handle over a block.
        const double x6 = 6 * CELL;
        cairo_new_path(cr);
        cairo_arc(cr, x6 + 12, 6, 3, 0, 2 * M_PI);
        stroke(1.4);
        cairo_new_path(cr);
        cairo_move_to(cr, x6 + 12, 9);
        cairo_line_to(cr, x6 + 12, 14);
        stroke(2);
        cairo_new_path(cr);
        cairo_rectangle(cr, x6 + 5, 14, 14, 5);
        stroke(1.4);
        // 7: a brush.
        BrushGlyph(cr, 7 * CELL);
        // 8: a grid bent by a push.
        const double x8 = 8 * CELL;
        cairo_new_path(cr);
        for (int i = 0; i < 3; ++i)
        {
            const double d = 5 + 7 * i;
            cairo_move_to(cr, x8 + d, 4);
            cairo_curve_to(cr, x8 + d + (i == 1 ? 4 : 2), 10, x8 + d + (i == 1 ? 4 : 2), 14, x8 + d, 20);
            cairo_move_to(cr, x8 + 4, d);
            cairo_curve_to(cr, x8 + 10, d + (i == 1 ? 3 : 1), x8 + 14, d + (i == 1 ? 3 : 1), x8 + 20, d);
        }
        stroke(1.2);
        // 9: a plaster across the cell.
        const double x9 = 9 * CELL;
        cairo_save(cr);
        cairo_translate(cr, x9 + 12, 12);
        cairo_rotate(cr, -M_PI / 4);
        cairo_new_path(cr);
        RoundedRect(cr, -10, -4, 20, 8, 3.5);
        stroke(1.4);
        cairo_new_path(cr);
        cairo_rectangle(cr, -3, -3, 6, 6);
        stroke(1);
        cairo_restore(cr);
        // 10: an eye with a red pupil.
        const double x10 = 10 * CELL;
        EyeGlyph(cr, x10);
        cairo_arc(cr, x10 + 12, 12, 3, 0, 2 * M_PI);
        SetColor(cr, Rgb(230, 40, 40));
        cairo_fill(cr);
        // 12: two crossing corner marks.
        const double x12 = 12 * CELL;
        cairo_new_path(cr);
        cairo_move_to(cr, x12 + 7, 2);
        cairo_line_to(cr, x12 + 7, 17);
        cairo_line_to(cr, x12 + 22, 17);
        cairo_move_to(cr, x12 + 2, 7);
        cairo_line_to(cr, x12 + 17, 7);
        cairo_line_to(cr, x12 + 17, 22);
        stroke(1.8);
        // 13: a slanted frame with its corners marked.
        const double x13 = 13 * CELL;
        const double rgQuad[4][2] = {{5, 6}, {19, 4}, {20, 19}, {3, 18}};
        cairo_new_path(cr);
        cairo_move_to(cr, x13 + rgQuad[0][0], rgQuad[0][1]);
        for (const auto& p : rgQuad)
            cairo_line_to(cr, x13 + p[0], p[1]);
        cairo_close_path(cr);
        stroke(1.4);
        for (const auto& p : rgQuad)
        {
            cairo_rectangle(cr, x13 + p[0] - 1.5, p[1] - 1.5, 3, 3);
            SetColor(cr, ACCENT);
            cairo_fill(cr);
        }
        // 14: four arrows out of the middle.
        const double x14 = 14 * CELL;
        cairo_new_path(cr);
        cairo_move_to(cr, x14 + 12, 3);
        cairo_line_to(cr, x14 + 12, 21);
        cairo_move_to(cr, x14 + 3, 12);
        cairo_line_to(cr, x14 + 21, 12);
        for (int i = 0; i < 4; ++i)
        {
            const double a = i * M_PI / 2;
            const double tx = x14 + 12 + 9 * std::cos(a);
            const double ty = 12 + 9 * std::sin(a);
            cairo_move_to(cr, tx - 3 * std::cos(a) - 3 * std::sin(a), ty - 3 * std::sin(a) + 3 * std::cos(a));
            cairo_line_to(cr, tx, ty);
            cairo_line_to(cr, tx - 3 * std::cos(a) + 3 * std::sin(a), ty - 3 * std::sin(a) - 3 * std::cos(a));
        }
        stroke(1.6);
        // 15: a frame with eight handles.
        const double x15 = 15 * CELL;
        cairo_new_path(cr);
        cairo_rectangle(cr, x15 + 5.5, 5.5, 13, 13);
        stroke(1.2);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                if (i != 1 || j != 1)
                {
                    cairo_rectangle(cr, x15 + 4 + 6.5 * i, 4 + 6.5 * j, 3, 3);
                    SetColor(cr, ACCENT);
                    cairo_fill(cr);
                }
        // 16: a T.
        cairo_new_path(cr);
        cairo_move_to(cr, 16 * CELL + 5, 5);
        cairo_line_to(cr, 16 * CELL + 19, 5);
        cairo_move_to(cr, 16 * CELL + 12, 5);
        cairo_line_to(cr, 16 * CELL + 12, 20);
        stroke(2.4);
    });
}

// The palette's no-tool button, one 24-pixel cell: the plain arrow pointer.
void NoToolIcon()
{
    Picture(g_szSkin + "no.png", 24, 24, false, [](cairo_t* cr) {
        cairo_move_to(cr, 7, 3);
        cairo_line_to(cr, 7, 19);
        cairo_line_to(cr, 11, 15);
        cairo_line_to(cr, 14, 21);
        cairo_line_to(cr, 16.5, 20);
        cairo_line_to(cr, 13.5, 14);
        cairo_line_to(cr, 19, 14);
        cairo_close_path(cr);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        SetColor(cr, EDGE_DARK, 0.8);
        cairo_set_line_width(cr, 2);
        cairo_stroke_preserve(cr);
        SetColor(cr, GLYPH);
        cairo_fill(cr);
    });
}

// ---- the album's pictures ----

// A folder shape in a cell of the given size at x0: tab and body, in the folder colours.
void FolderShape(cairo_t* cr, double x0, double s)
{
    RoundedRect(cr, x0 + s * 0.08, s * 0.2, s * 0.4, s * 0.2, s * 0.06);
    SetColor(cr, Rgb(176, 132, 52));
    cairo_fill(cr);
    RoundedRect(cr, x0 + s * 0.06, s * 0.3, s * 0.88, s * 0.56, s * 0.08);
    SetColor(cr, Rgb(222, 170, 70));
    cairo_fill(cr);
}

// The album's tool strip, sixteen 32-pixel cells: 0 menu, 1 view, 2 edit, 3 batch, 4 print, 5 large thumbnails,
// 6 thumbnails, 7 list, 8 sort by name, 9 by shot time, 10 by modification time, 11 merge shots, 12 spare,
// 14 cut out; 13 and 15 are empty.
void AlbumTools()
{
    Picture(g_szSkin + "albumtools.png", 16 * 32, 32, false, [](cairo_t* cr) {
        SetColor(cr, GLYPH);
        cairo_set_line_width(cr, 2.2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        auto cell = [&](int n) { return n * 32.0; };
        for (double y : {9.0, 16.0, 23.0}) // 0: menu
        {
            cairo_move_to(cr, cell(0) + 7, y);
            cairo_line_to(cr, cell(0) + 25, y);
        }
        cairo_stroke(cr);
        cairo_arc(cr, cell(1) + 14, 14, 7, 0, 2 * M_PI); // 1: view, a magnifier
        cairo_move_to(cr, cell(1) + 19, 19);
        cairo_line_to(cr, cell(1) + 26, 26);
        cairo_stroke(cr);
        cairo_move_to(cr, cell(2) + 8, 24); // 2: edit, a pencil
        cairo_line_to(cr, cell(2) + 22, 10);
        cairo_line_to(cr, cell(2) + 25, 13);
        cairo_line_to(cr, cell(2) + 11, 27);
        cairo_line_to(cr, cell(2) + 7, 28);
        cairo_close_path(cr);
        cairo_stroke(cr);
        for (int i = 0; i < 3; i++) // 3: batch, a stack of sheets
            cairo_rectangle(cr, cell(3) + 6 + i * 4, 6 + i * 4, 14, 14);
        cairo_stroke(cr);
        cairo_rectangle(cr, cell(4) + 6, 13, 20, 10); // 4: print, a printer
        cairo_rectangle(cr, cell(4) + 10, 6, 12, 7);
        cairo_rectangle(cr, cell(4) + 10, 20, 12, 7);
        cairo_stroke(cr);
        for (int i = 0; i < 2; i++) // 5: large thumbnails
            for (int j = 0; j < 2; j++)
                cairo_rectangle(cr, cell(5) + 6 + i * 11, 6 + j * 11, 9, 9);
        cairo_fill(cr);
        for (int i = 0; i < 3; i++) // 6: thumbnails
            for (int j = 0; j < 3; j++)
                cairo_rectangle(cr, cell(6) + 6 + i * 7.5, 6 + j * 7.5, 5.5, 5.5);
        cairo_fill(cr);
        for (int j = 0; j < 4; j++) // 7: list
        {
            cairo_rectangle(cr, cell(7) + 6, 7 + j * 5.5, 4, 3.5);
            cairo_rectangle(cr, cell(7) + 12, 7.5 + j * 5.5, 14, 2.5);
        }
        cairo_fill(cr);
        CentredText(cr, "A", "DejaVu Sans", 15, true, cell(8) + 16, 16); // 8: by name
        cairo_arc(cr, cell(9) + 16, 16, 10, 0, 2 * M_PI); // 9: by shot time, a clock
        cairo_move_to(cr, cell(9) + 16, 9);
        cairo_line_to(cr, cell(9) + 16, 16);
        cairo_line_to(cr, cell(9) + 21, 19);
        cairo_stroke(cr);
        cairo_move_to(cr, cell(10) + 9, 5); // 10: by modification time, a sheet with a clock
        cairo_line_to(cr, cell(10) + 20, 5);
        cairo_line_to(cr, cell(10) + 24, 9);
        cairo_line_to(cr, cell(10) + 24, 27);
        cairo_line_to(cr, cell(10) + 9, 27);
        cairo_close_path(cr);
        cairo_stroke(cr);
        cairo_arc(cr, cell(10) + 16.5, 17, 4.5, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_rectangle(cr, cell(11) + 5, 9, 15, 15); // 11: merge shots, two frames over each other
        cairo_rectangle(cr, cell(11) + 12, 5, 15, 15);
        cairo_stroke(cr);
        cairo_arc(cr, cell(12) + 16, 16, 9, 0, 2 * M_PI); // 12: spare
        cairo_stroke(cr);
        const double x = cell(14); // 14: cut out, a figure inside a dashed outline
        cairo_arc(cr, x + 16, 11, 4.5, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_move_to(cr, x + 8, 27);
        cairo_curve_to(cr, x + 9, 18, x + 23, 18, x + 24, 27);
        cairo_fill(cr);
        const double rgDash[] = {2.5, 2.5};
        cairo_set_dash(cr, rgDash, 2, 0);
        cairo_set_line_width(cr, 1.4);
        RoundedRect(cr, x + 3, 3, 26, 26, 5);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    });
}

// The icon appended after the tool strip: a speech bubble.
void MessageIcon()
{
    StrokedIcon(g_szSkin + "message.png", 32, GLYPH, 2.2, [](cairo_t* cr) {
        RoundedRect(cr, 4, 6, 24, 16, 5);
        cairo_move_to(cr, 10, 22);
        cairo_line_to(cr, 8, 28);
        cairo_line_to(cr, 15, 22);
        cairo_stroke(cr);
    });
}

// The camera in the photo list's lower right corner, faint over the list's background.
void CameraPicture()
{
    Picture(g_szSkin + "camera.png", 120, 84, false, [](cairo_t* cr) {
        SetColor(cr, GLYPH, 0.12);
        RoundedRect(cr, 8, 22, 104, 56, 10);
        cairo_fill(cr);
        RoundedRect(cr, 38, 10, 36, 16, 4);
        cairo_fill(cr);
        SetColor(cr, BODY, 0.9);
        cairo_arc(cr, 60, 50, 20, 0, 2 * M_PI);
        cairo_fill(cr);
        SetColor(cr, GLYPH, 0.18);
        cairo_set_line_width(cr, 3);
        cairo_arc(cr, 60, 50, 14, 0, 2 * M_PI);
        cairo_stroke(cr);
    });
}

// The folder trees' 16-pixel strip: cells 0 to 3 empty, 4 a folder, 5 a folder with photos, 6 collapsed, 7 expanded.
void FolderTreeIcons()
{
    Picture(g_szSkin + "foldertree.png", 8 * 16, 16, false, [](cairo_t* cr) {
        FolderShape(cr, 4 * 16, 16);
        FolderShape(cr, 5 * 16, 16);
        SetColor(cr, ACCENT);
        cairo_rectangle(cr, 5 * 16 + 5, 7, 6, 5);
        cairo_fill(cr);
        SetColor(cr, GLYPH);
        Triangle(cr, 6 * 16 + 8.5, 8, 4, 0);
        Triangle(cr, 7 * 16 + 8, 8.5, 4, M_PI / 2);
    });
}

// The folder page's buttons, 16 pixels: back, forward, up, new folder and favourites.
void FolderButtons()
{
    StrokedIcon(g_szSkin + "prev.png", 16, GLYPH, 1.8, [](cairo_t* cr) {
        cairo_move_to(cr, 10, 3);
        cairo_line_to(cr, 5, 8);
        cairo_line_to(cr, 10, 13);
        cairo_stroke(cr);
    });
    StrokedIcon(g_szSkin + "next.png", 16, GLYPH, 1.8, [](cairo_t* cr) {
        cairo_move_to(cr, 6, 3);
        cairo_line_to(cr, 11, 8);
        cairo_line_to(cr, 6, 13);
        cairo_stroke(cr);
    });
    StrokedIcon(g_szSkin + "up.png", 16, GLYPH, 1.8, [](cairo_t* cr) {
        cairo_move_to(cr, 3, 10);
        cairo_line_to(cr, 8, 5);
        cairo_line_to(cr, 13, 10);
        cairo_move_to(cr, 8, 5);
        cairo_line_to(cr, 8, 14);
        cairo_stroke(cr);
    });
    Picture(g_szSkin + "newfolder.png", 16, 16, false, [](cairo_t* cr) {
        FolderShape(cr, 0, 16);
        SetColor(cr, BODY);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, 8, 7);
        cairo_line_to(cr, 8, 13);
        cairo_move_to(cr, 5, 10);
        cairo_line_to(cr, 11, 10);
        cairo_stroke(cr);
    });
    Picture(g_szSkin + "fav.png", 16, 16, false, [](cairo_t* cr) {
        for (int i = 0; i < 10; i++)
        {
            const double r = i % 2 == 0 ? 7 : 3;
            const double a = -M_PI / 2 + i * M_PI / 5;
            if (i == 0)
                cairo_move_to(cr, 8 + r * std::cos(a), 8.5 + r * std::sin(a));
            else
                cairo_line_to(cr, 8 + r * std::cos(a), 8.5 + r * std::sin(a));
        }
        cairo_close_path(cr);
        SetColor(cr, Rgb(236, 190, 60));
        cairo_fill(cr);
    });
}

void AlbumPictures()
{
    AlbumTools();
    MessageIcon();
    CameraPicture();
    FolderTreeIcons();
    FolderButtons();
}

// The curves dialog's tool strip "curvetool.png", seven 24-pixel cells: 0 "8" (8-bit editing), 1 "16" (16-bit
// editing), 2 a curve of straight segments, 3 a smooth curve, 4 a pipette (picking a colour; the dialog fills the
// cell's top-left 8 x 8 pixels with the picked colour), 5 the automatic curve (an S with a spark) and 6 the adaptive
// curve (a staircase of even steps).
void CurveToolIcons()
{
    constexpr int CELL = 24;
    Picture(g_szSkin + "curvetool.png", 7 * CELL, CELL, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        const char* rgszBits[] = {"8", "16"};
        for (int i = 0; i < 2; ++i)
        {
            SetColor(cr, GLYPH);
            CentredText(cr, rgszBits[i], "DejaVu Sans", i == 0 ? 14 : 12, true, i * CELL + CELL / 2.0, CELL / 2.0);
        }
        // 2: straight segments through four points.
        const double x2 = 2 * CELL;
        cairo_new_path(cr);
        cairo_move_to(cr, x2 + 4, 20);
        cairo_line_to(cr, x2 + 9, 12);
        cairo_line_to(cr, x2 + 15, 10);
        cairo_line_to(cr, x2 + 20, 4);
        HaloStroke(cr, 1.6);
        // 3: a smooth curve between the same ends.
        const double x3 = 3 * CELL;
        cairo_new_path(cr);
        cairo_move_to(cr, x3 + 4, 20);
        cairo_curve_to(cr, x3 + 10, 20, x3 + 14, 4, x3 + 20, 4);
        HaloStroke(cr, 1.6);
        // 4: the pipette, its bulb at the top right and its tip at the bottom left.
        PipetteGlyph(cr, 4 * CELL);
        // 5: an S curve with a four-pointed spark at the top left.
        const double x5 = 5 * CELL;
        cairo_new_path(cr);
        cairo_move_to(cr, x5 + 6, 21);
        cairo_curve_to(cr, x5 + 14, 21, x5 + 11, 6, x5 + 21, 6);
        HaloStroke(cr, 1.6);
        cairo_new_path(cr);
        cairo_move_to(cr, x5 + 6, 2.5);
        cairo_line_to(cr, x5 + 6, 10.5);
        cairo_move_to(cr, x5 + 2, 6.5);
        cairo_line_to(cr, x5 + 10, 6.5);
        cairo_set_line_width(cr, 1.4);
        SetColor(cr, ACCENT);
        cairo_stroke(cr);
        // 6: a rising staircase of even steps.
        const double x6 = 6 * CELL;
        cairo_new_path(cr);
        cairo_move_to(cr, x6 + 3, 21);
        for (int i = 0; i < 4; ++i)
        {
            cairo_line_to(cr, x6 + 3 + 4.5 * i, 21 - 4.5 * (i + 1));
            cairo_line_to(cr, x6 + 3 + 4.5 * (i + 1), 21 - 4.5 * (i + 1));
        }
        HaloStroke(cr, 1.6);
    });
}

// The visual variations dialog's mode pictures "visual.png", two 120-pixel cells: 0 exposure mode, a cross of five
// tiles (the middle grey, a lighter one above, a darker one below, a flatter one left and a punchier one right);
// 1 colour mode, a middle grey tile ringed by six tiles tinted more and less red, green and blue on a hexagon.
void VisualModeIcons()
{
    constexpr int CELL = 120;
    constexpr double TILE = 30;
    Picture(g_szSkin + "visual.png", 2 * CELL, CELL, false, [](cairo_t* cr) {
        auto tile = [cr](double cx, double cy, RGB fill, RGB edge) {
            RoundedRect(cr, cx - TILE / 2, cy - TILE / 2, TILE, TILE, 4);
            SetColor(cr, fill);
            cairo_fill_preserve(cr);
            SetColor(cr, edge);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        };
        const double c = CELL / 2.0;
        const double d = TILE + 4;
        tile(c, c, Rgb(128, 128, 128), GLYPH);
        tile(c, c - d, Rgb(200, 200, 200), GLYPH_DIM);
        tile(c, c + d, Rgb(60, 60, 60), GLYPH_DIM);
        tile(c - d, c, Rgb(112, 112, 112), GLYPH_DIM);
        tile(c + d, c, Rgb(150, 150, 150), GLYPH_DIM);
        // The punchier tile has a dark and a light half, the flatter one stays even.
        cairo_rectangle(cr, c + d - TILE / 2 + 3, c - TILE / 2 + 3, TILE / 2 - 3, TILE - 6);
        SetColor(cr, Rgb(40, 40, 40));
        cairo_fill(cr);

        // Colour mode: the hexagon's places as the dialog sets them (more red up-right, less red down-left, more green
        // down-right, less green up-left, more blue left, less blue right).
        const double x0 = CELL + c;
        const double r = TILE + 6;
        const struct
        {
            double dAngle;
            RGB fill;
        } rgTiles[] = {
            {60, Rgb(190, 110, 110)},  {240, Rgb(100, 150, 150)}, {-60, Rgb(110, 180, 110)},
            {120, Rgb(160, 110, 160)}, {180, Rgb(110, 120, 200)}, {0, Rgb(170, 170, 100)},
        };
        for (const auto& t : rgTiles)
        {
            const double a = t.dAngle * M_PI / 180;
            tile(x0 + r * std::cos(a), c - r * std::sin(a), t.fill, GLYPH_DIM);
        }
        tile(x0, c, Rgb(128, 128, 128), GLYPH);
    });
}

// The EXIF dialog's group icons "exiftag.png", four 16-pixel cells: 0 the file (a sheet with a folded corner), 1 the
// general data (a label tag with its hole), 2 the camera (a body with its lens) and 3 the GPS position (a map pin).
void ExifGroupIcons()
{
    constexpr int CELL = 16;
    Picture(g_szSkin + "exiftag.png", 4 * CELL, CELL, false, [](cairo_t* cr) {
        SetColor(cr, GLYPH);
        cairo_set_line_width(cr, 1.3);
        cairo_move_to(cr, 3.5, 1.5);
        cairo_line_to(cr, 9.5, 1.5);
        cairo_line_to(cr, 12.5, 4.5);
        cairo_line_to(cr, 12.5, 14.5);
        cairo_line_to(cr, 3.5, 14.5);
        cairo_close_path(cr);
        cairo_move_to(cr, 9.5, 1.5);
        cairo_line_to(cr, 9.5, 4.5);
        cairo_line_to(cr, 12.5, 4.5);
        cairo_stroke(cr);

        const double x1 = CELL;
        cairo_move_to(cr, x1 + 1.5, 8);
        cairo_line_to(cr, x1 + 6, 3);
        cairo_line_to(cr, x1 + 14.5, 3);
        cairo_line_to(cr, x1 + 14.5, 13);
        cairo_line_to(cr, x1 + 6, 13);
        cairo_close_path(cr);
        SetColor(cr, ACCENT);
        cairo_fill(cr);
        SetColor(cr, BODY);
        cairo_arc(cr, x1 + 6, 8, 1.5, 0, 2 * M_PI);
        cairo_fill(cr);

        const double x2 = 2 * CELL;
        SetColor(cr, GLYPH);
        RoundedRect(cr, x2 + 1, 4, 14, 10, 2);
        cairo_fill(cr);
        cairo_rectangle(cr, x2 + 5, 2, 6, 3);
        cairo_fill(cr);
        SetColor(cr, BODY);
        cairo_arc(cr, x2 + 8, 9, 3.2, 0, 2 * M_PI);
        cairo_fill(cr);
        SetColor(cr, ACCENT);
        cairo_arc(cr, x2 + 8, 9, 1.8, 0, 2 * M_PI);
        cairo_fill(cr);

        const double x3 = 3 * CELL;
        SetColor(cr, Rgb(236, 96, 80));
        cairo_move_to(cr, x3 + 8, 15);
        cairo_arc_negative(cr, x3 + 8, 6, 5, M_PI * 0.8, M_PI * 0.2);
        cairo_close_path(cr);
        cairo_fill(cr);
        SetColor(cr, BODY);
        cairo_arc(cr, x3 + 8, 6, 2, 0, 2 * M_PI);
        cairo_fill(cr);
    });
}

// The lens blur's apertures and the starlight's stars (EffectShapes.cpp).
bool EffectShapePictures(const std::string& szSkinFolder);
// The canvas size dialog's anchor arrows "Arrow.png", four 16-pixel cells pointing left, up, right and down: a shaft
// with a head, in the accent colour.
void AnchorArrows()
{
    constexpr int CELL = 16;
    Picture(g_szSkin + "Arrow.png", 4 * CELL, CELL, false, [](cairo_t* cr) {
        const double rgAngles[4] = {M_PI, -M_PI / 2, 0, M_PI / 2};
        for (int i = 0; i < 4; ++i)
        {
            const double cx = i * CELL + CELL / 2.0, cy = CELL / 2.0;
            SetColor(cr, ACCENT);
            cairo_set_line_width(cr, 2);
            cairo_move_to(cr, cx - 5 * std::cos(rgAngles[i]), cy - 5 * std::sin(rgAngles[i]));
            cairo_line_to(cr, cx + 2 * std::cos(rgAngles[i]), cy + 2 * std::sin(rgAngles[i]));
            cairo_stroke(cr);
            Triangle(cr, cx + 3 * std::cos(rgAngles[i]), cy + 3 * std::sin(rgAngles[i]), 4.5, rgAngles[i]);
        }
    });
}

// The free rotate and barrel dialogs' slider ends "rotateandbarrel.png", four 24-pixel cells: 0 a turn to the left
// and 1 a turn to the right (a frame tilted each way), 2 a barrel frame (sides bulging) and 3 a pincushion frame
// (sides pinched).
void RotateBarrelIcons()
{
    constexpr int CELL = 24;
    Picture(g_szSkin + "rotateandbarrel.png", 4 * CELL, CELL, false, [](cairo_t* cr) {
        SetColor(cr, GLYPH);
        cairo_set_line_width(cr, 1.6);
        for (int i = 0; i < 2; ++i)
        {
            cairo_save(cr);
            cairo_translate(cr, i * CELL + CELL / 2.0, CELL / 2.0);
            cairo_rotate(cr, i == 0 ? -0.35 : 0.35);
            cairo_rectangle(cr, -7, -5, 14, 10);
            cairo_restore(cr);
            cairo_stroke(cr);
        }
        for (int i = 0; i < 2; ++i)
        {
            const double x0 = (2 + i) * CELL + 4, y0 = 5, x1 = (2 + i) * CELL + 20, y1 = 19;
            const double bulge = i == 0 ? 3.5 : -3.5;
            cairo_move_to(cr, x0, y0);
            cairo_curve_to(cr, (x0 + x1) / 2 - 2, y0 - bulge, (x0 + x1) / 2 + 2, y0 - bulge, x1, y0);
            cairo_curve_to(cr, x1 + bulge, (y0 + y1) / 2 - 2, x1 + bulge, (y0 + y1) / 2 + 2, x1, y1);
            cairo_curve_to(cr, (x0 + x1) / 2 + 2, y1 + bulge, (x0 + x1) / 2 - 2, y1 + bulge, x0, y1);
            cairo_curve_to(cr, x0 - bulge, (y0 + y1) / 2 + 2, x0 - bulge, (y0 + y1) / 2 - 2, x0, y0);
            cairo_close_path(cr);
            cairo_stroke(cr);
        }
    });
}

// The content-aware resize dialog's handle "corner.png", 24 x 24: a light bracket around the bottom-right corner
// (which is the handle's point) on a dark rounded square, with a diagonal double arrow pointing up-left and
// down-right, the way the handle drags.
void ResizeCorner()
{
    constexpr int SIDE = 24;
    Picture(g_szSkin + "corner.png", SIDE, SIDE, false, [](cairo_t* cr) {
        SetColor(cr, ACCENT_DARK, 0.85);
        RoundedRect(cr, 1, 1, SIDE - 2, SIDE - 2, 4);
        cairo_fill(cr);
        SetColor(cr, GLYPH);
        cairo_set_line_width(cr, 2.5);
        cairo_move_to(cr, SIDE - 1.25, 8);
        cairo_line_to(cr, SIDE - 1.25, SIDE - 1.25);
        cairo_line_to(cr, 8, SIDE - 1.25);
        cairo_stroke(cr);
        SetColor(cr, ACCENT);
        cairo_set_line_width(cr, 1.6);
        cairo_move_to(cr, 7, 7);
        cairo_line_to(cr, 16, 16);
        cairo_stroke(cr);
        Triangle(cr, 6.5, 6.5, 4.5, -3 * M_PI / 4);
        Triangle(cr, 16.5, 16.5, 4.5, M_PI / 4);
    });
}

// The descreen dialog's screen sizes "descreen.png", three 60-pixel cells: a halftone screen of small, medium and
// big dots, each a grid of discs whose size grows toward the lower right as a printed grey ramp does.
void DescreenIcons()
{
    constexpr int CELL = 60;
    Picture(g_szSkin + "descreen.png", 3 * CELL, CELL, false, [](cairo_t* cr) {
        const int rgPitch[3] = {6, 10, 15};
        for (int nCell = 0; nCell < 3; ++nCell)
        {
            const double dPitch = rgPitch[nCell];
            const int nCount = static_cast<int>((CELL - 8) / dPitch);
            const double dLeft = nCell * CELL + (CELL - nCount * dPitch) / 2;
            const double dTop = (CELL - nCount * dPitch) / 2;
            SetColor(cr, GLYPH);
            for (int y = 0; y < nCount; ++y)
                for (int x = 0; x < nCount; ++x)
                {
                    const double dShare = (x + y + 1.0) / (2.0 * nCount);
                    cairo_new_path(cr);
                    cairo_arc(cr, dLeft + (x + 0.5) * dPitch, dTop + (y + 0.5) * dPitch, dPitch * 0.48 * dShare, 0,
                              2 * M_PI);
                    cairo_fill(cr);
                }
        }
    });
}

// The album search tree's 16-pixel strip: 0 clock (shooting time and years), 1 catalogue, 2 tags, 3 one tag,
// 4 collapsed, 5 expanded, 7 a picture without EXIF, 8 a place pin; 6 is empty.
void SearchTreeIcons()
{
    Picture(g_szSkin + "searchnode.png", 9 * 16, 16, false, [](cairo_t* cr) {
        SetColor(cr, GLYPH);
        cairo_set_line_width(cr, 1.5);
        cairo_arc(cr, 8, 8, 6, 0, 2 * M_PI);
        cairo_move_to(cr, 8, 4);
        cairo_line_to(cr, 8, 8);
        cairo_line_to(cr, 11, 10);
        cairo_stroke(cr);
        FolderShape(cr, 16, 16);
        SetColor(cr, ACCENT);
        cairo_arc(cr, 16 + 8, 11, 2, 0, 2 * M_PI);
        cairo_fill(cr);
        for (int nCell : {2, 3})
        {
            const double x0 = nCell * 16;
            const double dOffset = nCell == 2 ? 2 : 0;
            for (double d : nCell == 2 ? std::vector<double>{-dOffset, dOffset} : std::vector<double>{0})
            {
                cairo_move_to(cr, x0 + 2 + d, 5 + d);
                cairo_line_to(cr, x0 + 9 + d, 5 + d);
                cairo_line_to(cr, x0 + 13 + d, 9 + d);
                cairo_line_to(cr, x0 + 9 + d, 13 + d);
                cairo_line_to(cr, x0 + 2 + d, 13 + d);
                cairo_close_path(cr);
                SetColor(cr, nCell == 2 ? GLYPH_DIM : ACCENT);
                cairo_fill_preserve(cr);
                SetColor(cr, BODY);
                cairo_set_line_width(cr, 1);
                cairo_stroke(cr);
            }
        }
        SetColor(cr, GLYPH);
        Triangle(cr, 4 * 16 + 8.5, 8, 4, 0);
        Triangle(cr, 5 * 16 + 8, 8.5, 4, M_PI / 2);
        RoundedRect(cr, 7 * 16 + 2, 3, 12, 10, 1.5);
        SetColor(cr, GLYPH_DIM);
        cairo_fill(cr);
        SetColor(cr, BODY);
        cairo_move_to(cr, 7 * 16 + 3, 12);
        cairo_line_to(cr, 7 * 16 + 7, 7);
        cairo_line_to(cr, 7 * 16 + 10, 10);
        cairo_line_to(cr, 7 * 16 + 13, 6);
        cairo_line_to(cr, 7 * 16 + 13, 12);
        cairo_close_path(cr);
        cairo_fill(cr);
        SetColor(cr, Rgb(226, 84, 72));
        cairo_arc(cr, 8 * 16 + 8, 6, 4, M_PI, 0);
        cairo_line_to(cr, 8 * 16 + 8, 15);
        cairo_close_path(cr);
        cairo_fill(cr);
        SetColor(cr, GLYPH);
        cairo_arc(cr, 8 * 16 + 8, 6, 1.6, 0, 2 * M_PI);
        cairo_fill(cr);
    });
}

// The search page's 24-pixel toolbar strip: 0 new catalogue, 1 edit catalogue, 2 remove catalogue, 3 name a place,
// 4 refresh.
void SearchPageTools()
{
    Picture(g_szSkin + "searchpagetool.png", 5 * 24, 24, false, [](cairo_t* cr) {
        for (int nCell = 0; nCell < 3; ++nCell)
            FolderShape(cr, nCell * 24, 24);
        SetColor(cr, BODY);
        cairo_set_line_width(cr, 2.5);
        cairo_move_to(cr, 12, 11);
        cairo_line_to(cr, 12, 19);
        cairo_move_to(cr, 8, 15);
        cairo_line_to(cr, 16, 15);
        cairo_move_to(cr, 24 + 8, 19);
        cairo_line_to(cr, 24 + 16, 11);
        cairo_move_to(cr, 48 + 8, 15);
        cairo_line_to(cr, 48 + 16, 15);
        cairo_stroke(cr);
        SetColor(cr, Rgb(226, 84, 72));
        cairo_arc(cr, 72 + 12, 9, 6, M_PI, 0);
        cairo_line_to(cr, 72 + 12, 22);
        cairo_close_path(cr);
        cairo_fill(cr);
        SetColor(cr, GLYPH);
        cairo_arc(cr, 72 + 12, 9, 2.4, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_line_width(cr, 2.4);
        cairo_arc(cr, 96 + 12, 12, 7, -M_PI * 0.35, M_PI * 1.4);
        cairo_stroke(cr);
        cairo_move_to(cr, 96 + 17, 2);
        cairo_line_to(cr, 96 + 19, 9);
        cairo_line_to(cr, 96 + 12, 8);
        cairo_close_path(cr);
        cairo_fill(cr);
    });
}

// The batch print dialog's icons "batchprint.png", eleven 16-pixel cells: 0 add photos (a picture with a plus), 1
// remove (a minus), 2 add a copy (two overlapping sheets), 3 a copy for all (three sheets), 4 save a size (a disk),
// 5 a size preset row (a sheet with a ruled edge), 6 a custom size row (a sheet with a pencil stroke), 7 delete a
// size (a cross), 8 the next page (an arrow right), 9 the previous page (an arrow left), 10 a full-page copy (a
// sheet filled to its edges).
void BatchPrintIcons()
{
    constexpr int CELL = 16;
    Picture(g_szSkin + "batchprint.png", 11 * CELL, CELL, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        const auto sheet = [&](double x, double y, double w, double h) {
            cairo_new_path(cr);
            cairo_rectangle(cr, x, y, w, h);
            HaloStroke(cr, 1.2);
        };
        // 0: a picture frame with a mountain, a plus at its corner.
        sheet(1.5, 3.5, 10, 8);
        cairo_new_path(cr);
        cairo_move_to(cr, 3, 10);
        cairo_line_to(cr, 6, 6.5);
        cairo_line_to(cr, 9, 10);
        HaloStroke(cr, 1.0);
        cairo_new_path(cr);
        cairo_move_to(cr, 12.5, 9);
        cairo_line_to(cr, 12.5, 15);
        cairo_move_to(cr, 9.5, 12);
        cairo_line_to(cr, 15.5, 12);
        SetColor(cr, ACCENT);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
        // 1: a minus.
        cairo_new_path(cr);
        cairo_move_to(cr, CELL + 3, 8);
        cairo_line_to(cr, CELL + 13, 8);
        HaloStroke(cr, 1.8);
        // 2: two overlapping sheets.
        sheet(2 * CELL + 2.5, 2.5, 7, 9);
        sheet(2 * CELL + 6.5, 5.5, 7, 9);
        // 3: three sheets.
        sheet(3 * CELL + 1.5, 1.5, 6, 8);
        sheet(3 * CELL + 4.5, 3.5, 6, 8);
        sheet(3 * CELL + 7.5, 5.5, 6, 8);
        // 4: a disk with its label and shutter.
        sheet(4 * CELL + 2.5, 2.5, 11, 11);
        cairo_new_path(cr);
        cairo_rectangle(cr, 4 * CELL + 5, 3, 6, 3.5);
        cairo_move_to(cr, 4 * CELL + 5, 13);
        cairo_line_to(cr, 4 * CELL + 5, 9);
        cairo_line_to(cr, 4 * CELL + 11, 9);
        cairo_line_to(cr, 4 * CELL + 11, 13);
        HaloStroke(cr, 1.0);
        // 5: a sheet with a ruled edge.
        sheet(5 * CELL + 3.5, 1.5, 9, 13);
        cairo_new_path(cr);
        for (int i = 0; i < 4; ++i)
        {
            cairo_move_to(cr, 5 * CELL + 3.5, 4 + 3 * i);
            cairo_line_to(cr, 5 * CELL + 6.5, 4 + 3 * i);
        }
        HaloStroke(cr, 0.8);
        // 6: a sheet with a pencil stroke across it.
        sheet(6 * CELL + 3.5, 1.5, 9, 13);
        cairo_new_path(cr);
        cairo_move_to(cr, 6 * CELL + 5, 12);
        cairo_line_to(cr, 6 * CELL + 14, 3);
        SetColor(cr, ACCENT);
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
        // 7: a cross.
        cairo_new_path(cr);
        cairo_move_to(cr, 7 * CELL + 4, 4);
        cairo_line_to(cr, 7 * CELL + 12, 12);
        cairo_move_to(cr, 7 * CELL + 12, 4);
        cairo_line_to(cr, 7 * CELL + 4, 12);
        HaloStroke(cr, 1.8);
        // 8 and 9: arrows right and left.
        for (int i = 0; i < 2; ++i)
        {
            const double cx = (8 + i) * CELL + 8, d = i == 0 ? 1 : -1;
            cairo_new_path(cr);
            cairo_move_to(cr, cx - 5 * d, 8);
            cairo_line_to(cr, cx + 5 * d, 8);
            cairo_move_to(cr, cx + 1 * d, 4);
            cairo_line_to(cr, cx + 5 * d, 8);
            cairo_line_to(cr, cx + 1 * d, 12);
            HaloStroke(cr, 1.8);
        }
        // 10: a sheet filled to its edges.
        sheet(10 * CELL + 3.5, 1.5, 9, 13);
        cairo_rectangle(cr, 10 * CELL + 5, 3, 6, 10);
        SetColor(cr, ACCENT, 0.8);
        cairo_fill(cr);
    });
}

// The compare dialog's mark on the chosen variant, 64 pixels: a round badge with a tick, drawn with its own alpha
// over the photo.
void BigCheck()
{
    Picture(g_szSkin + "bigcheck.png", 64, 64, false, [](cairo_t* cr) {
        cairo_arc(cr, 32, 32, 27, 0, 2 * M_PI);
        SetColor(cr, Rgb(46, 160, 90), 0.9);
        cairo_fill_preserve(cr);
        SetColor(cr, Rgb(255, 255, 255));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        SetColor(cr, Rgb(255, 255, 255));
        CheckMark(cr, 18, 19, 28, 6);
    });
}

// The tag dialog's arrows, three 16-pixel cells: 0 to the left, 1 down (the typed tag into the photo's tags), 2 to
// the right (a known tag into the photo's tags).
void TagArrows()
{
    Picture(g_szSkin + "arrow.png", 3 * 16, 16, false, [](cairo_t* cr) {
        SetColor(cr, GLYPH);
        cairo_set_line_width(cr, 2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Left.
        cairo_move_to(cr, 12, 8);
        cairo_line_to(cr, 4, 8);
        cairo_move_to(cr, 7.5, 4.5);
        cairo_line_to(cr, 4, 8);
        cairo_line_to(cr, 7.5, 11.5);
        // Down.
        cairo_move_to(cr, 16 + 8, 3);
        cairo_line_to(cr, 16 + 8, 12);
        cairo_move_to(cr, 16 + 4.5, 8.5);
        cairo_line_to(cr, 16 + 8, 12);
        cairo_line_to(cr, 16 + 11.5, 8.5);
        // Right.
        cairo_move_to(cr, 32 + 4, 8);
        cairo_line_to(cr, 32 + 12, 8);
        cairo_move_to(cr, 32 + 8.5, 4.5);
        cairo_line_to(cr, 32 + 12, 8);
        cairo_line_to(cr, 32 + 8.5, 11.5);
        cairo_stroke(cr);
    });
}

// The stereo merge's toolbar "3dmerge.png", three 24-pixel cells: 0 swap (two arrows passing each other, left and
// right), 1 side by side (two frames next to each other), 2 anaglyph (a red and a cyan-blue disc overlapping).
void StereoMergeIcons()
{
    constexpr int CELL = 24;
    Picture(g_szSkin + "3dmerge.png", 3 * CELL, CELL, false, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Swap: an arrow to the right above one to the left.
        cairo_move_to(cr, 4, 8);
        cairo_line_to(cr, 19, 8);
        cairo_move_to(cr, 15, 4);
        cairo_line_to(cr, 19, 8);
        cairo_line_to(cr, 15, 12);
        cairo_move_to(cr, 20, 16);
        cairo_line_to(cr, 5, 16);
        cairo_move_to(cr, 9, 12);
        cairo_line_to(cr, 5, 16);
        cairo_line_to(cr, 9, 20);
        HaloStroke(cr, 1.8);
        // Side by side: two frames.
        cairo_rectangle(cr, CELL + 2.5, 6.5, 8, 11);
        cairo_rectangle(cr, CELL + 13.5, 6.5, 8, 11);
        HaloStroke(cr, 1.6);
        // Anaglyph: red on the left, cyan-blue on the right, the overlap darker.
        cairo_arc(cr, 2 * CELL + 9, 12, 6.5, 0, 2 * M_PI);
        SetColor(cr, Rgb(230, 50, 50), 0.9);
        cairo_fill(cr);
        cairo_arc(cr, 2 * CELL + 15, 12, 6.5, 0, 2 * M_PI);
        SetColor(cr, Rgb(40, 170, 240), 0.75);
        cairo_fill(cr);
    });
}

// The photo-fix wizard's fix icons "wizard.png", seventeen 50-pixel cells: 0 a metering target, 1 three variations
// of a frame from dark to bright, 2 a split sun (dynamic range), 3 an automatic-balance "A" in a circle, 4 a turned
// frame with a turning arrow, 5 a bulging grid, 6 a leaning page with its corners, 7 an edge with a purple fringe,
// 8 speckles turning smooth, 9 a dot screen, 10 a sharp edge, 11 a sharp edge with a contrast half disc, 12 a fog
// cloud, 13 an eye with a red pupil, 14 a warped mesh, 15 a brush over a spot, 16 a face with a sparkle.
void WizardFixIcons()
{
    constexpr double C = 50;
    Picture(g_szSkin + "wizard.png", 17 * int(C), int(C), false, [&](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        auto stroke = [&](RGB c, double w) {
            SetColor(cr, c);
            cairo_set_line_width(cr, w);
            cairo_stroke(cr);
        };
        auto fill = [&](RGB c, double a = 1.0) {
            SetColor(cr, c, a);
            cairo_fill(cr);
        };
        auto circle = [&](double x, double y, double r) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        };
        // 0: a target.
        circle(25, 25, 15);
        stroke(GLYPH, 2.5);
        circle(25, 25, 4);
        fill(ACCENT);
        for (int k = 0; k < 4; ++k)
        {
            const double a = k * M_PI / 2;
            cairo_move_to(cr, 25 + 10 * std::cos(a), 25 + 10 * std::sin(a));
            cairo_line_to(cr, 25 + 21 * std::cos(a), 25 + 21 * std::sin(a));
        }
        stroke(GLYPH, 2);
        // 1: three frames, dark, middle, bright.
        for (int k = 0; k < 3; ++k)
        {
            const double v = 0.25 + 0.35 * k;
            cairo_rectangle(cr, C + 5 + k * 14, 17, 12, 16);
            cairo_set_source_rgb(cr, v, v, v);
            cairo_fill_preserve(cr);
            stroke(GLYPH, 1);
        }
        // 2: a sun, its left half dark.
        circle(2 * C + 25, 25, 11);
        fill(Rgb(250, 210, 90));
        cairo_rectangle(cr, 2 * C + 13, 12, 12, 26);
        fill(Rgb(60, 60, 70), 0.8);
        for (int k = 0; k < 8; ++k)
        {
            const double a = k * M_PI / 4;
            cairo_move_to(cr, 2 * C + 25 + 15 * std::cos(a), 25 + 15 * std::sin(a));
            cairo_line_to(cr, 2 * C + 25 + 20 * std::cos(a), 25 + 20 * std::sin(a));
        }
        stroke(GLYPH, 2);
        // 3: "A" in a circle.
        circle(3 * C + 25, 25, 17);
        stroke(ACCENT, 2.5);
        SetColor(cr, GLYPH);
        CentredText(cr, "A", "DejaVu Sans", 20, true, 3 * C + 25, 25);
        // 4: a turned frame and a turning arrow.
        cairo_save(cr);
        cairo_translate(cr, 4 * C + 25, 25);
        cairo_rotate(cr, -0.3);
        cairo_rectangle(cr, -12, -9, 24, 18);
        cairo_restore(cr);
        stroke(GLYPH, 2);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 4 * C + 25, 25, 19, -2.6, -1.4);
        stroke(ACCENT, 2.5);
        // 5: a bulging grid.
        for (int k = -1; k <= 1; ++k)
        {
            cairo_move_to(cr, 5 * C + 9, 25 + k * 12);
            cairo_curve_to(cr, 5 * C + 18, 25 + k * 17, 5 * C + 32, 25 + k * 17, 5 * C + 41, 25 + k * 12);
            cairo_move_to(cr, 5 * C + 25 + k * 12, 9);
            cairo_curve_to(cr, 5 * C + 25 + k * 17, 18, 5 * C + 25 + k * 17, 32, 5 * C + 25 + k * 12, 41);
        }
        stroke(GLYPH, 1.8);
        // 6: a leaning page and its corner handles.
        const double px[4] = {6 * C + 14, 6 * C + 36, 6 * C + 42, 6 * C + 8}, py[4] = {12, 10, 40, 38};
        cairo_move_to(cr, px[0], py[0]);
        for (int k = 1; k < 4; ++k)
            cairo_line_to(cr, px[k], py[k]);
        cairo_close_path(cr);
        stroke(GLYPH, 2);
        for (int k = 0; k < 4; ++k)
        {
            cairo_rectangle(cr, px[k] - 3, py[k] - 3, 6, 6);
            fill(ACCENT);
        }
        // 7: a dark branch against the sky with a purple fringe.
        cairo_rectangle(cr, 7 * C + 8, 8, 34, 34);
        fill(Rgb(190, 215, 240));
        cairo_move_to(cr, 7 * C + 12, 40);
        cairo_line_to(cr, 7 * C + 38, 12);
        stroke(Rgb(170, 60, 220), 8);
        cairo_move_to(cr, 7 * C + 12, 40);
        cairo_line_to(cr, 7 * C + 38, 12);
        stroke(Rgb(40, 36, 30), 4);
        // 8: speckles on the left turning into a smooth patch on the right.
        for (int k = 0; k < 18; ++k)
        {
            circle(8 * C + 8 + (k * 7) % 16, 10 + (k * 11) % 30, 1.6);
            fill(k % 2 ? GLYPH : ACCENT);
        }
        cairo_rectangle(cr, 8 * C + 27, 10, 15, 30);
        fill(GLYPH_DIM);
        // 9: a dot screen.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
            {
                circle(9 * C + 11 + x * 7, 11 + y * 7, 1 + 0.5 * ((x + y) % 3));
                fill(GLYPH);
            }
        // 10, 11: a sharp edge; 11 adds a half disc of contrast.
        for (int k = 0; k < 2; ++k)
        {
            const double x0 = (10 + k) * C;
            cairo_rectangle(cr, x0 + 8, 9, 17, 32);
            fill(Rgb(30, 30, 32));
            cairo_rectangle(cr, x0 + 25, 9, 17, 32);
            fill(GLYPH);
            cairo_move_to(cr, x0 + 25, 6);
            cairo_line_to(cr, x0 + 25, 44);
            stroke(ACCENT, 2);
        }
        cairo_new_sub_path(cr);
        cairo_arc(cr, 11 * C + 25, 25, 9, -M_PI / 2, M_PI / 2);
        cairo_close_path(cr);
        fill(Rgb(30, 30, 32));
        cairo_new_sub_path(cr);
        cairo_arc(cr, 11 * C + 25, 25, 9, M_PI / 2, 3 * M_PI / 2);
        cairo_close_path(cr);
        fill(GLYPH);
        // 12: a cloud.
        circle(12 * C + 17, 28, 9);
        circle(12 * C + 28, 22, 11);
        circle(12 * C + 36, 30, 7);
        fill(GLYPH_DIM);
        cairo_rectangle(cr, 12 * C + 10, 30, 32, 8);
        fill(GLYPH_DIM);
        // 13: an eye with a red pupil.
        cairo_move_to(cr, 13 * C + 6, 25);
        cairo_curve_to(cr, 13 * C + 16, 10, 13 * C + 34, 10, 13 * C + 44, 25);
        cairo_curve_to(cr, 13 * C + 34, 40, 13 * C + 16, 40, 13 * C + 6, 25);
        stroke(GLYPH, 2);
        circle(13 * C + 25, 25, 7);
        fill(Rgb(220, 30, 30));
        // 14: a warped mesh.
        for (int k = 0; k < 4; ++k)
        {
            const double d = 8 + k * 11;
            cairo_move_to(cr, 14 * C + 8, d);
            cairo_curve_to(cr, 14 * C + 20, d + (k == 1 || k == 2 ? 6 : 0), 14 * C + 30, d, 14 * C + 42, d);
            cairo_move_to(cr, 14 * C + d, 8);
            cairo_curve_to(cr, 14 * C + d + (k == 1 || k == 2 ? 6 : 0), 20, 14 * C + d, 30, 14 * C + d, 42);
        }
        stroke(GLYPH, 1.6);
        // 15: a brush over a spot.
        circle(15 * C + 18, 32, 6);
        fill(Rgb(120, 80, 60));
        cairo_move_to(cr, 15 * C + 24, 26);
        cairo_line_to(cr, 15 * C + 42, 8);
        stroke(GLYPH, 4);
        circle(15 * C + 22, 28, 4);
        fill(ACCENT);
        // 16: a face and a sparkle.
        circle(16 * C + 22, 27, 14);
        stroke(GLYPH, 2);
        cairo_move_to(cr, 16 * C + 38, 6);
        cairo_line_to(cr, 16 * C + 38, 18);
        cairo_move_to(cr, 16 * C + 32, 12);
        cairo_line_to(cr, 16 * C + 44, 12);
        stroke(ACCENT, 2);
    });
}

// A sky over hills with the sun: the landscape the wizard's exposure, colour and vivid-colour tiles show, lit and
// tinted by the caller (dGain multiplies every colour, tint is added).
void Landscape(cairo_t* cr, int w, int h, double dGain, RGB tint)
{
    auto tone = [&](RGB c) {
        return RGB{std::min(1.0, c.r * dGain + tint.r), std::min(1.0, c.g * dGain + tint.g),
                   std::min(1.0, c.b * dGain + tint.b)};
    };
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h * 0.6);
    const RGB top = tone(Rgb(70, 120, 200)), bottom = tone(Rgb(190, 215, 240));
    cairo_pattern_add_color_stop_rgb(sky, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(sky, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    cairo_new_sub_path(cr);
    cairo_arc(cr, w * 0.75, h * 0.25, h * 0.1, 0, 2 * M_PI);
    SetColor(cr, tone(Rgb(255, 235, 150)));
    cairo_fill(cr);
    cairo_move_to(cr, 0, h * 0.6);
    cairo_curve_to(cr, w * 0.3, h * 0.4, w * 0.6, h * 0.75, w, h * 0.5);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    SetColor(cr, tone(Rgb(70, 130, 60)));
    cairo_fill(cr);
    cairo_move_to(cr, 0, h * 0.8);
    cairo_curve_to(cr, w * 0.4, h * 0.65, w * 0.7, h * 0.9, w, h * 0.75);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    SetColor(cr, tone(Rgb(40, 90, 40)));
    cairo_fill(cr);
}

// The wizard's nine tile photos, each showing the fault its tile fixes: "EXPOSURE.jpg" (a landscape too dark on the
// left, right on the right), "COLOR.jpg" (warm on the left, cold on the right), "CONTRASTY.jpg" (a hazy landscape),
// "noise.jpg" (a grainy evening sky), "LENSERROR.jpg" (a building front bulging), "PORTRAIT.jpg" (a head and
// shoulders), "VIVIDCOLOR.jpg" (flowers), "inpaint.jpg" (a beach with a struck-out bin) and "instantfilter.png"
// (three frames in three looks). Sizes fit their tiles in the shipped layout.
void WizardTilePhotos()
{
    auto halves = [](int w, int h, double dLeftGain, RGB leftTint, double dRightGain, RGB rightTint) {
        return [=](cairo_t* cr) {
            cairo_save(cr);
            cairo_rectangle(cr, 0, 0, w / 2, h);
            cairo_clip(cr);
            Landscape(cr, w, h, dLeftGain, leftTint);
            cairo_restore(cr);
            cairo_rectangle(cr, w / 2, 0, w - w / 2, h);
            cairo_clip(cr);
            Landscape(cr, w, h, dRightGain, rightTint);
        };
    };
    OpaquePhoto(g_szSkin + "EXPOSURE.jpg", 240, 140, halves(240, 140, 0.35, RGB{0, 0, 0}, 1.0, RGB{0, 0, 0}));
    OpaquePhoto(g_szSkin + "COLOR.jpg", 240, 140,
                halves(240, 140, 0.9, RGB{0.18, 0.05, -0.1}, 0.9, RGB{-0.1, 0.0, 0.2}));
    OpaquePhoto(g_szSkin + "CONTRASTY.jpg", 180, 136, [](cairo_t* cr) {
        Landscape(cr, 180, 136, 1.0, RGB{0, 0, 0});
        SetColor(cr, Rgb(215, 215, 210), 0.6);
        cairo_paint(cr);
    });
    OpaquePhoto(g_szSkin + "noise.jpg", 190, 140, [](cairo_t* cr) {
        Landscape(cr, 190, 140, 0.55, RGB{0.05, 0.0, 0.08});
        uint32_t nSeed = 12345;
        for (int k = 0; k < 2500; ++k)
        {
            nSeed = nSeed * 1103515245u + 12345u;
            const double x = (nSeed >> 8) % 190, y = (nSeed >> 16) % 140;
            const double v = ((nSeed >> 4) % 100) / 100.0;
            cairo_rectangle(cr, x, y, 1, 1);
            cairo_set_source_rgba(cr, v, v * 0.8, v, 0.6);
            cairo_fill(cr);
        }
    });
    OpaquePhoto(g_szSkin + "LENSERROR.jpg", 240, 170, [](cairo_t* cr) {
        SetColor(cr, Rgb(160, 190, 225));
        cairo_paint(cr);
        // A building front whose straight lines bow outward from the middle.
        auto bow = [](double v, double dMid, double dAmount) { return v + (v - dMid) * dAmount; };
        SetColor(cr, Rgb(200, 180, 150));
        cairo_rectangle(cr, 30, 20, 180, 150);
        cairo_fill(cr);
        SetColor(cr, Rgb(70, 60, 50));
        cairo_set_line_width(cr, 2);
        for (int k = 0; k <= 6; ++k)
        {
            const double x = 30 + k * 30;
            cairo_move_to(cr, x, 20);
            cairo_curve_to(cr, bow(x, 120, 0.25), 70, bow(x, 120, 0.25), 120, x, 170);
        }
        for (int k = 0; k <= 5; ++k)
        {
            const double y = 20 + k * 30;
            cairo_move_to(cr, 30, y);
            cairo_curve_to(cr, 90, bow(y, 95, 0.25), 150, bow(y, 95, 0.25), 210, y);
        }
        cairo_stroke(cr);
    });
    OpaquePhoto(g_szSkin + "PORTRAIT.jpg", 240, 170, [](cairo_t* cr) {
        cairo_pattern_t* back = cairo_pattern_create_radial(120, 70, 10, 120, 85, 150);
        cairo_pattern_add_color_stop_rgb(back, 0, 0.55, 0.6, 0.7);
        cairo_pattern_add_color_stop_rgb(back, 1, 0.15, 0.18, 0.25);
        cairo_set_source(cr, back);
        cairo_paint(cr);
        cairo_pattern_destroy(back);
        SetColor(cr, Rgb(60, 70, 110));
        cairo_move_to(cr, 50, 170);
        cairo_curve_to(cr, 60, 120, 180, 120, 190, 170);
        cairo_close_path(cr);
        cairo_fill(cr);
        SetColor(cr, Rgb(230, 190, 160));
        cairo_save(cr);
        cairo_translate(cr, 120, 72);
        cairo_scale(cr, 0.8, 1.0);
        cairo_arc(cr, 0, 0, 42, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_fill(cr);
        SetColor(cr, Rgb(70, 45, 30));
        cairo_arc(cr, 120, 60, 38, M_PI, 2 * M_PI);
        cairo_fill(cr);
        SetColor(cr, Rgb(40, 30, 30));
        for (int k : {-1, 1})
        {
            cairo_arc(cr, 120 + k * 13, 76, 3.5, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    });
    OpaquePhoto(g_szSkin + "VIVIDCOLOR.jpg", 120, 96, [](cairo_t* cr) {
        Landscape(cr, 120, 96, 1.0, RGB{0, 0, 0});
        const RGB rgPetals[] = {Rgb(235, 40, 60), Rgb(250, 200, 30), Rgb(200, 60, 220), Rgb(250, 120, 30)};
        for (int k = 0; k < 4; ++k)
        {
            const double cx = 18 + k * 28, cy = 70 - (k % 2) * 10;
            SetColor(cr, rgPetals[k]);
            for (int p = 0; p < 5; ++p)
            {
                const double a = p * 2 * M_PI / 5;
                cairo_arc(cr, cx + 6 * std::cos(a), cy + 6 * std::sin(a), 5, 0, 2 * M_PI);
                cairo_fill(cr);
            }
            SetColor(cr, Rgb(250, 240, 120));
            cairo_arc(cr, cx, cy, 3, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    });
    OpaquePhoto(g_szSkin + "inpaint.jpg", 120, 96, [](cairo_t* cr) {
        SetColor(cr, Rgb(120, 180, 230));
        cairo_rectangle(cr, 0, 0, 120, 50);
        cairo_fill(cr);
        SetColor(cr, Rgb(40, 110, 170));
        cairo_rectangle(cr, 0, 50, 120, 14);
        cairo_fill(cr);
        SetColor(cr, Rgb(230, 210, 160));
        cairo_rectangle(cr, 0, 64, 120, 32);
        cairo_fill(cr);
        // The unwanted bin, struck out.
        SetColor(cr, Rgb(90, 90, 95));
        cairo_rectangle(cr, 70, 48, 18, 30);
        cairo_fill(cr);
        SetColor(cr, Rgb(220, 40, 40));
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 64, 44);
        cairo_line_to(cr, 94, 82);
        cairo_move_to(cr, 94, 44);
        cairo_line_to(cr, 64, 82);
        cairo_stroke(cr);
    });
    Picture(g_szSkin + "instantfilter.png", 120, 96, false, [](cairo_t* cr) {
        SetColor(cr, Rgb(24, 24, 26));
        cairo_paint(cr);
        const RGB rgTints[] = {RGB{0, 0, 0}, RGB{0.25, 0.12, -0.1}, RGB{-0.2, -0.05, 0.2}};
        const double rgGains[] = {1.0, 0.8, 0.7};
        for (int k = 0; k < 3; ++k)
        {
            cairo_save(cr);
            cairo_translate(cr, 6 + k * 38, 24);
            cairo_rectangle(cr, 0, 0, 32, 48);
            cairo_clip(cr);
            Landscape(cr, 32, 48, rgGains[k], rgTints[k]);
            cairo_restore(cr);
        }
        // Film perforations along the top and bottom.
        SetColor(cr, Rgb(200, 200, 200));
        for (int k = 0; k < 10; ++k)
        {
            cairo_rectangle(cr, 6 + k * 11.5, 8, 6, 8);
            cairo_rectangle(cr, 6 + k * 11.5, 80, 6, 8);
        }
        cairo_fill(cr);
    });
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: mkpictures <basic folder> <skin folder>\n");
        return 2;
    }
    g_szBasic = WithSlash(argv[1]);
    g_szSkin = WithSlash(argv[2]);
    mkdir(g_szBasic.c_str(), 0755);
    mkdir(g_szSkin.c_str(), 0755);
    Frame();
    Button();
    RoundFrame();
    TabTitle();
    Digits();
    ScrollBar();
    CheckBoxes();
    ExpandMarks();
    Indicators();
    MenuMarks();
    EditMenuIcons();
    SliderParts();
    PropertyEditMark();
    TilePanel();
    Tips();
    KeyboardMark();
    Title();
    CaptionIcons();
    FolderThumb();
    UnknownThumb();
    ImageTypeIcons();
    ExifBadge();
    MainTabFrame();
    AboutPicture();
    HelpIcon();
    MenuIcons();
    WindowIcon();
    PicViewTools();
    EditViewStrip();
    SelectionStrip();
    LayerToolStrip();
    LayerRowMarks();
    ViewModeStrip();
    CommandStrip();
    DialogFrame();
    DialogIcon();
    MessageBoxIcons();
    MaskToolStrip();
    InOutToolStrip();
    SmallWarning();
    PickerIcon();
    HistoryIcons();
    OkIcon();
    TaskIcon();
    LockIcons();
    UndoResetIcons();
    FreeTransIcons();
    TextToolIcons();
    FreeCropDemo();
    SaveIcons();
    ExtractionIcons();
    ToolStrip();
    NoToolIcon();
    AlbumPictures();
    ExifGroupIcons();
    AnchorArrows();
    RotateBarrelIcons();
    ResizeCorner();
    DescreenIcons();
    CurveToolIcons();
    RGBBlendHandle();
    if (!EffectShapePictures(g_szSkin))
        ++g_nFailures;
    SearchTreeIcons();
    SearchPageTools();
    BatchPrintIcons();
    VisualModeIcons();
    BigCheck();
    TagArrows();
    StereoMergeIcons();
    WizardFixIcons();
    WizardTilePhotos();
    return g_nFailures == 0 ? 0 : 1;
}
