// The kernel pictures of the lens blur and starlight dialogs, drawn white on opaque black so that the green plane
// is the shape: "aperture.png", twelve 128-pixel apertures (a disc, blades of 5 to 8, a ring, a star, a heart, a
// cat's eye, a triangle and a diamond; the heart and the triangle are not symmetric top to bottom), and
// "starlight.png", six 128-pixel stars (rays of 4, 6 and 8 fading towards their tips, with and without a glow).
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace
{
constexpr int CELL = 128;
constexpr double CENTRE = CELL / 2.0;
constexpr double OPENING = 58.0; // radius of an aperture's opening

// A strip of nCells cells, each painted by paint(cr, cell) with the origin at the cell's centre.
bool Strip(const std::string& szPath, int nCells, const std::function<void(cairo_t*, int)>& paint)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, nCells * CELL, CELL);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    for (int i = 0; i < nCells; i++)
    {
        cairo_save(cr);
        cairo_translate(cr, i * CELL + CENTRE, CENTRE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        paint(cr, i);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    const bool bOk = cairo_surface_write_to_png(s, szPath.c_str()) == CAIRO_STATUS_SUCCESS;
    if (!bOk)
        std::fprintf(stderr, "mkpictures: cannot write %s\n", szPath.c_str());
    cairo_surface_destroy(s);
    return bOk;
}

// A regular polygon of n corners, the first straight up.
void Polygon(cairo_t* cr, int n, double r, double dTurn)
{
    for (int k = 0; k < n; k++)
    {
        const double a = dTurn - M_PI / 2 + 2 * M_PI * k / n;
        cairo_line_to(cr, r * std::cos(a), r * std::sin(a));
    }
    cairo_close_path(cr);
}

void Star(cairo_t* cr, int nPoints, double rOuter, double rInner)
{
    for (int k = 0; k < 2 * nPoints; k++)
    {
        const double a = -M_PI / 2 + M_PI * k / nPoints;
        const double r = k % 2 ? rInner : rOuter;
        cairo_line_to(cr, r * std::cos(a), r * std::sin(a));
    }
    cairo_close_path(cr);
}

void Aperture(cairo_t* cr, int i)
{
    switch (i)
    {
    case 0: // disc
        cairo_arc(cr, 0, 0, OPENING, 0, 2 * M_PI);
        break;
    case 1: case 2: case 3: case 4: // 5, 6, 7 and 8 blades
        Polygon(cr, 4 + i, OPENING, 0);
        break;
    case 5: // ring
        cairo_arc(cr, 0, 0, OPENING, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, 0, 0, OPENING * 0.62, 2 * M_PI, 0);
        break;
    case 6: // five-pointed star
        Star(cr, 5, OPENING, OPENING * 0.45);
        break;
    case 7: // heart, its point at the bottom
        cairo_move_to(cr, 0, OPENING);
        cairo_curve_to(cr, -OPENING * 1.1, -OPENING * 0.05, -OPENING * 0.55, -OPENING * 0.95, 0, -OPENING * 0.4);
        cairo_curve_to(cr, OPENING * 0.55, -OPENING * 0.95, OPENING * 1.1, -OPENING * 0.05, 0, OPENING);
        cairo_close_path(cr);
        break;
    case 8: // cat's eye: two discs overlapping
        cairo_arc(cr, -OPENING * 0.45, 0, OPENING * 0.85, -M_PI / 3, M_PI / 3);
        cairo_arc(cr, OPENING * 0.45, 0, OPENING * 0.85, 2 * M_PI / 3, 4 * M_PI / 3);
        cairo_close_path(cr);
        break;
    case 9: // six curved blades: a hexagon with rounded sides
        for (int k = 0; k < 6; k++)
        {
            const double a0 = -M_PI / 2 + M_PI / 3 * k, a1 = a0 + M_PI / 3;
            const double am = (a0 + a1) / 2;
            if (k == 0)
                cairo_move_to(cr, OPENING * std::cos(a0), OPENING * std::sin(a0));
            cairo_curve_to(cr, OPENING * 1.05 * std::cos(am - 0.2), OPENING * 1.05 * std::sin(am - 0.2),
                           OPENING * 1.05 * std::cos(am + 0.2), OPENING * 1.05 * std::sin(am + 0.2),
                           OPENING * std::cos(a1), OPENING * std::sin(a1));
        }
        cairo_close_path(cr);
        break;
    case 10: // triangle, pointing up
        Polygon(cr, 3, OPENING, 0);
        break;
    default: // diamond
        Polygon(cr, 4, OPENING, 0);
        break;
    }
    cairo_fill(cr);
}

// Rays from the centre, each a thin wedge fading towards its tip, and an optional round glow.
void Rays(cairo_t* cr, int nRays, double dLength, double dWidth, double dTurn, double dGlow)
{
    for (int k = 0; k < nRays; k++)
    {
        const double a = dTurn + 2 * M_PI * k / nRays;
        const double ex = dLength * std::cos(a), ey = dLength * std::sin(a);
        const double nx = -std::sin(a) * dWidth, ny = std::cos(a) * dWidth;
        cairo_pattern_t* fade = cairo_pattern_create_linear(0, 0, ex, ey);
        cairo_pattern_add_color_stop_rgba(fade, 0, 1, 1, 1, 1);
        cairo_pattern_add_color_stop_rgba(fade, 1, 1, 1, 1, 0);
        cairo_set_source(cr, fade);
        cairo_move_to(cr, nx, ny);
        cairo_line_to(cr, ex, ey);
        cairo_line_to(cr, -nx, -ny);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_pattern_destroy(fade);
    }
    if (dGlow > 0)
    {
        cairo_pattern_t* glow = cairo_pattern_create_radial(0, 0, 0, 0, 0, dGlow);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 1);
        cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
        cairo_set_source(cr, glow);
        cairo_arc(cr, 0, 0, dGlow, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
}

void StarPicture(cairo_t* cr, int i)
{
    const double dLength = CENTRE - 2;
    switch (i)
    {
    case 0: Rays(cr, 4, dLength, 3.0, 0, 0); break;
    case 1: Rays(cr, 4, dLength, 3.0, M_PI / 4, 10); break;
    case 2: Rays(cr, 6, dLength, 2.5, -M_PI / 2, 0); break;
    case 3: Rays(cr, 6, dLength, 2.5, -M_PI / 2, 12); break;
    case 4:
        Rays(cr, 4, dLength, 3.0, 0, 14);
        Rays(cr, 4, dLength * 0.55, 2.0, M_PI / 4, 0);
        break;
    default: Rays(cr, 8, dLength, 2.0, 0, 16); break;
    }
}
} // namespace

bool EffectShapePictures(const std::string& szSkinFolder)
{
    const bool bApertures = Strip(szSkinFolder + "aperture.png", 12, Aperture);
    const bool bStars = Strip(szSkinFolder + "starlight.png", 6, StarPicture);
    return bApertures && bStars;
}
