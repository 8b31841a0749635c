// Lines and shapes of the basic image resource: translucent fills, thin outlines, anti-aliased lines with an
// optional dash drawn by a caller's own pen, frames and ellipses made of them, and two-colour gradient lines. Pixels
// outside the image are skipped.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Lib/RenderWindow/Resource/BasicImageResource.h"

namespace
{
// Longer lines are taken as a caller's mistake (a point at a garbage coordinate) and not drawn.
constexpr double MAX_LINE_LENGTH = 10000.0;
// The dash alternates colour and black every this many pixels of distance from the start point.
constexpr double DASH_LENGTH = 4.0;
constexpr int DASHED_STYLE = 1;
// The ellipse is walked with this value of pi, so its points fall where the interface has always drawn them.
constexpr double ROUND_PI = 3.1415926535;

bool IsEmpty(const CHalvicImage8* pImage)
{
    return !pImage || !pImage->m_pBits;
}

uint8_t ClampByte(int n)
{
    return static_cast<uint8_t>(std::clamp(n, 0, 255));
}

// Shifts a colour component by (target - value) * f >> 8, the shift rounding toward minus infinity.
uint8_t GradientChannel(int nFrom, int nTo, int f)
{
    return ClampByte(nFrom + (((nTo - nFrom) * f) >> 8));
}

void PutGradientPixel(CHalvicImage8* pImage, int x, int y, CPixel8 c1, CPixel8 c2, double t, double dExponent)
{
    int f = static_cast<int>(std::pow(t, dExponent) * 256.0);
    f = std::clamp(f, 0, 255);
    pImage->PutPixel(x, y, CPixel8(GradientChannel(c1.r, c2.r, f), GradientChannel(c1.g, c2.g, f),
                                   GradientChannel(c1.b, c2.b, f), 255));
}

// Fraction along a gradient line for position n between n1 and n2. Symmetric mode is 1 at both ends and 0 in the
// middle; a one-pixel symmetric line has no half length and takes the first colour.
double GradientFraction(int n, int n1, int n2, GradientMode mode)
{
    if (mode == GradientMode::Symmetric)
    {
        const int nMid = (n1 + n2) / 2;
        const int nHalf = std::abs(n2 - n1) / 2;
        if (nHalf == 0)
            return 0.0;
        return static_cast<double>(std::abs(n - nMid)) / nHalf;
    }
    return static_cast<double>(n - n1) / (n2 - n1);
}
} // namespace

void CBasicImageResource::FillSolidRect(CHalvicImage8* pImage, const wxRect& rect, CPixel8 color, int nOpacity)
{
    if (IsEmpty(pImage))
        return;
    nOpacity = std::clamp(nOpacity, 0, 255);
    const int x0 = std::max(rect.x, 0);
    const int y0 = std::max(rect.y, 0);
    const int x1 = std::min(rect.x + rect.width, static_cast<int>(pImage->m_nWidth));
    const int y1 = std::min(rect.y + rect.height, static_cast<int>(pImage->m_nHeight));
    for (int y = y0; y < y1; ++y)
    {
        CPixel8* p = pImage->GetBuffer(x0, y);
        for (int x = x0; x < x1; ++x, ++p)
        {
            // A fully opaque fill paints transparent pixels too; a lighter one only tints what is there.
            if (nOpacity == 255 && p->a == 0)
                p->a = 255;
            const int e = nOpacity * p->a / 255;
            p->b = ClampByte(p->b + (color.b - p->b) * e / 255);
            p->g = ClampByte(p->g + (color.g - p->g) * e / 255);
            p->r = ClampByte(p->r + (color.r - p->r) * e / 255);
        }
    }
}

void CBasicImageResource::Rectangle(CHalvicImage8* pImage, wxRect rect, CPixel8 color, int nOpacity)
{
    if (IsEmpty(pImage) || rect.width <= 0 || rect.height <= 0)
        return;
    CHalvicImage8 outline;
    if (!outline.Create(rect.width, rect.height))
        return;
    std::fill(outline.m_pBits, outline.m_pBits + outline.m_nTotalPixel, CPixel8());
    color.a = static_cast<uint8_t>(nOpacity & 0xFF);
    const int w = rect.width;
    const int h = rect.height;
    // The corner pixels stay out, which softens the outline's corners.
    for (int x = 1; x <= w - 2; ++x)
    {
        outline.PutPixel(x, 0, color);
        outline.PutPixel(x, h - 1, color);
    }
    for (int y = 1; y <= h - 2; ++y)
    {
        outline.PutPixel(0, y, color);
        outline.PutPixel(w - 1, y, color);
    }
    BlendImage(pImage, &outline, rect.x, rect.y, true, wxRect(), 256);
}

void CImagePen::LineTo(CHalvicImage8* pImage, wxPoint pt, CPixel8 color, int nWidth, int nStyle,
                                 int nOpacity)
{
    const int x0 = m_ptPen.x, y0 = m_ptPen.y;
    const int x1 = pt.x, y1 = pt.y;
    if (x0 == x1 && y0 == y1)
        return;
    const double A = y1 - y0;
    const double B = x0 - x1;
    const double C = -(B * y0 + A * x0);
    const double dLength = std::sqrt(A * A + B * B);
    if (dLength > MAX_LINE_LENGTH)
        return;
    m_ptPen = pt;
    if (IsEmpty(pImage))
        return;
    nOpacity = std::clamp(nOpacity, 0, 255);
    const double dHalfWidth = nWidth / 10.0 / 2.0;
    const int nPad = static_cast<int>((nWidth / 10.0 + 1.0) / 2.0);
    const int nMinX = std::min(x0, x1), nMaxX = std::max(x0, x1);
    const int nMinY = std::min(y0, y1), nMaxY = std::max(y0, y1);
    const int nFromX = std::max(nMinX - nPad, 0);
    const int nToX = std::min(nMaxX + nPad, static_cast<int>(pImage->m_nWidth) - 1);
    const int nFromY = std::max(nMinY - nPad, 0);
    const int nToY = std::min(nMaxY + nPad, static_cast<int>(pImage->m_nHeight) - 1);
    const CPixel8 dashColor(0, 0, 0, 255);
    // Only the pixels of a row near the line are examined (one more each side than the distance test can take), so
    // a long slanted line costs its length, not its bounding box.
    const double dReach = (dHalfWidth + 0.5) * dLength;
    for (int y = nFromY; y <= nToY; ++y)
    {
        int nRowFrom = nFromX;
        int nRowTo = nToX;
        if (A != 0)
        {
            const double xc = -(B * y + C) / A;
            const double dHalf = dReach / std::fabs(A);
            nRowFrom = std::max(nFromX, static_cast<int>(std::floor(xc - dHalf)) - 1);
            nRowTo = std::min(nToX, static_cast<int>(std::ceil(xc + dHalf)) + 1);
        }
        for (int x = nRowFrom; x <= nRowTo; ++x)
        {
            const double d = std::fabs(A * x + B * y + C) / dLength;
            if (d > dHalfWidth + 0.5)
                continue;
            int nCover = std::clamp(static_cast<int>((dHalfWidth - d) * 255.0) + 128, 0, 255);
            // The two corners beyond the line's ends are cut, so a segment does not overshoot where it meets the next.
            if ((x < nMinX && y < nMinY) || (x > nMaxX && y > nMaxY))
                nCover = 0;
            const bool bOutside = x < nMinX || x > nMaxX || y < nMinY || y > nMaxY;
            if (nCover == 255 && bOutside)
                nCover = 0;
            if (nCover == 0)
                continue;
            CPixel8 draw = color;
            if (nStyle == DASHED_STYLE)
            {
                const double dFromStart = std::sqrt(double(x - x0) * (x - x0) + double(y - y0) * (y - y0));
                if (static_cast<int>(dFromStart / DASH_LENGTH + 0.5) % 2 == 1)
                    draw = dashColor;
            }
            const int t = nOpacity * nCover / 255;
            CPixel8* p = pImage->GetBuffer(x, y);
            p->b = ClampByte(p->b + (((draw.b - p->b) * t) >> 8));
            p->g = ClampByte(p->g + (((draw.g - p->g) * t) >> 8));
            p->r = ClampByte(p->r + (((draw.r - p->r) * t) >> 8));
            p->a = ClampByte(p->a + (((255 - p->a) * t) >> 8));
        }
    }
}

void CImagePen::RectangleFrame(CHalvicImage8* pImage, wxRect rect, CPixel8 color, int nWidth, int nStyle,
                                         int nOpacity)
{
    const int nRight = rect.x + rect.width;
    const int nBottom = rect.y + rect.height;
    MoveTo(wxPoint(rect.x, rect.y));
    LineTo(pImage, wxPoint(nRight, rect.y), color, nWidth, nStyle, nOpacity);
    LineTo(pImage, wxPoint(nRight, nBottom), color, nWidth, nStyle, nOpacity);
    LineTo(pImage, wxPoint(rect.x, nBottom), color, nWidth, nStyle, nOpacity);
    LineTo(pImage, wxPoint(rect.x, rect.y), color, nWidth, nStyle, nOpacity);
}

void CImagePen::Round(CHalvicImage8* pImage, wxRect rect, CPixel8 color, int nWidth, int nStyle,
                                int nOpacity)
{
    if (rect.width == 0 || rect.height == 0)
        return;
    if (rect.width < 0)
    {
        rect.x += rect.width;
        rect.width = -rect.width;
    }
    if (rect.height < 0)
    {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    const int n = (rect.width + 2) + (rect.height + 2);
    for (int i = 0; i <= n; ++i)
    {
        const double dAngle = i * ROUND_PI * 2.0 / n;
        const double x = (std::cos(dAngle) + 1.0) * rect.width / 2.0;
        const double y = (std::sin(dAngle) + 1.0) * rect.height / 2.0;
        const wxPoint pt(static_cast<int>(x + rect.x + 0.5), static_cast<int>(y + rect.y + 0.5));
        if (i == 0)
            MoveTo(pt);
        else
            LineTo(pImage, pt, color, nWidth, nStyle, nOpacity);
    }
}

void CBasicImageResource::GradientLine(CHalvicImage8* pImage, wxPoint pt1, wxPoint pt2, CPixel8 color1,
                                       CPixel8 color2, double dExponent, GradientMode mode)
{
    if (IsEmpty(pImage) || pt1 == pt2 || pt1.x < 0 || pt2.x < 0)
        return;
    const int nWidth = static_cast<int>(pImage->m_nWidth);
    const int nHeight = static_cast<int>(pImage->m_nHeight);
    if (pt1.x == pt2.x)
    {
        if (pt1.x >= nWidth || pt1.y >= nHeight)
            return;
        const int nSteps = std::abs(pt2.y - pt1.y);
        const int nDir = pt2.y > pt1.y ? 1 : -1;
        for (int k = 0; k < nSteps; ++k)
        {
            const int y = pt1.y + k * nDir;
            if (y < 0 || y >= nHeight)
                break;
            const double t = mode == GradientMode::Symmetric
                                 ? GradientFraction(y, pt1.y, pt2.y, mode)
                                 : static_cast<double>(pt1.y - y) / (pt1.y - pt2.y);
            PutGradientPixel(pImage, pt1.x, y, color1, color2, t, dExponent);
        }
        return;
    }
    if (pt1.y < 0 || pt1.y >= nHeight || pt1.x >= nWidth)
        return;
    for (int x = std::max(pt1.x, 0); x < pt2.x && x < nWidth; ++x)
        PutGradientPixel(pImage, x, pt1.y, color1, color2, GradientFraction(x, pt1.x, pt2.x, mode), dExponent);
}
