// High-density enlargement of the canvas with fixed patterns, and the display scale.
#include "Lib/RenderWindow/Window/ScreenUpscale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Scales are compared with this tolerance: they are only ever set to 1, 1.5, 2 or the inverse of a GTK factor.
constexpr double SCALE_EPSILON = 0.00001;

inline uint8_t Avg2(uint8_t a, uint8_t b)
{
    return static_cast<uint8_t>((a + b) / 2);
}

inline CPixel8 Mix2(const CPixel8& a, const CPixel8& b)
{
    CPixel8 p;
    p.b = Avg2(a.b, b.b);
    p.g = Avg2(a.g, b.g);
    p.r = Avg2(a.r, b.r);
    p.a = 255;
    return p;
}

inline CPixel8 Mix4(const CPixel8& a, const CPixel8& b, const CPixel8& c, const CPixel8& d)
{
    CPixel8 p;
    p.b = static_cast<uint8_t>((a.b + b.b + c.b + d.b) / 4);
    p.g = static_cast<uint8_t>((a.g + b.g + c.g + d.g) / 4);
    p.r = static_cast<uint8_t>((a.r + b.r + c.r + d.r) / 4);
    p.a = 255;
    return p;
}

inline CPixel8 Opaque(CPixel8 p)
{
    p.a = 255;
    return p;
}

// Destination rows of the 1.5 pattern: each source row pair (y, y') gives three rows.
void Upscale15(const CHalvicImage8& src, int x1, int y1, CHalvicImage8& dst, int nDstX, int nDstY, int W, int H)
{
    const int nSrcW = static_cast<int>(src.m_nWidth);
    const int nSrcH = static_cast<int>(src.m_nHeight);
    for (int k = 0; 3 * k < H; k++)
    {
        const int y = std::min(y1 + 2 * k, nSrcH - 1);
        const int y2 = y + 1 < nSrcH ? y + 1 : y;
        const CPixel8* pTop = src.GetBuffer(0, y);
        const CPixel8* pBottom = src.GetBuffer(0, y2);
        CPixel8* pRow0 = dst.GetBuffer(nDstX, nDstY + 3 * k);
        CPixel8* pRow1 = pRow0 + dst.m_nWidth;
        CPixel8* pRow2 = pRow1 + dst.m_nWidth;
        int x = std::min(x1, nSrcW - 1);
        for (int g = 0; 3 * g < W; g++)
        {
            const int xq = std::min(x + 1, nSrcW - 1);
            const CPixel8 P = pTop[x], Q = pTop[xq], R = pBottom[x], S = pBottom[xq];
            const CPixel8 left = Mix2(P, R), right = Mix2(Q, S);
            CPixel8* d0 = pRow0 + 3 * g;
            CPixel8* d1 = pRow1 + 3 * g;
            CPixel8* d2 = pRow2 + 3 * g;
            d0[0] = Opaque(P);
            d0[1] = Mix2(P, Q);
            d0[2] = Opaque(Q);
            d1[0] = left;
            d1[1] = Mix2(left, right);
            d1[2] = right;
            d2[0] = Opaque(R);
            d2[1] = Mix2(R, S);
            d2[2] = Opaque(S);
            if (x < nSrcW - 2)
                x += 2;
        }
    }
}

// Each source pixel C gives a 2 x 2 block whose lower right pixel is C.
void Upscale2(const CHalvicImage8& src, int x1, int y1, CHalvicImage8& dst, int nDstX, int nDstY, int W, int H)
{
    const int nSrcW = static_cast<int>(src.m_nWidth);
    const int nSrcH = static_cast<int>(src.m_nHeight);
    for (int j = 0; 2 * j < H; j++)
    {
        const int y = std::min(y1 + j, nSrcH - 1);
        const CPixel8* pC = src.GetBuffer(0, y);
        const CPixel8* pU = y > 0 ? src.GetBuffer(0, y - 1) : pC;
        CPixel8* pUpper = dst.GetBuffer(nDstX, nDstY + 2 * j);
        CPixel8* pLower = pUpper + dst.m_nWidth;
        for (int i = 0; 2 * i < W; i++)
        {
            const int x = std::min(x1 + i, nSrcW - 1);
            const int xl = x > 0 ? x - 1 : x;
            const CPixel8 C = pC[x], U = pU[x], L = pC[xl], UL = pU[xl];
            pUpper[2 * i] = Mix4(UL, U, L, C);
            pUpper[2 * i + 1] = Mix2(U, C);
            pLower[2 * i] = Mix2(L, C);
            pLower[2 * i + 1] = Opaque(C);
        }
    }
}
} // namespace

double PickDisplayScale(int nPPI, double dContentScale)
{
    if (dContentScale > 1.0 + SCALE_EPSILON)
        return 1.0 / dContentScale;
    if (nPPI >= DISPLAY_PPI_SCALE_2)
        return 2.0;
    if (nPPI >= DISPLAY_PPI_SCALE_15)
        return 1.5;
    return 1.0;
}

bool IsScale15(double dScale)
{
    return std::fabs(dScale - 1.5) < SCALE_EPSILON;
}

bool IsScale2(double dScale)
{
    return std::fabs(dScale - 2.0) < SCALE_EPSILON;
}

wxSize UpscaleBlock(const CHalvicImage8& src, int x1, int y1, int x2, int y2, double dScale, CHalvicImage8& dst,
                    int nDstX, int nDstY, int nWidth, int nHeight)
{
    const bool b15 = IsScale15(dScale);
    if ((!b15 && !IsScale2(dScale)) || !src.m_pBits || !dst.m_pBits || x1 < 0 || y1 < 0 || x1 >= x2 || y1 >= y2 ||
        nDstX < 0 || nDstY < 0)
        return wxSize(0, 0);
    const int nStep = b15 ? 3 : 2;
    // Clip to the destination first, then lower to whole pattern blocks.
    int W = std::min(nWidth, static_cast<int>(dst.m_nWidth) - nDstX);
    int H = std::min(nHeight, static_cast<int>(dst.m_nHeight) - nDstY);
    W -= W % nStep;
    H -= H % nStep;
    if (W <= 0 || H <= 0)
        return wxSize(0, 0);
    if (b15)
        Upscale15(src, x1, y1, dst, nDstX, nDstY, W, H);
    else
        Upscale2(src, x1, y1, dst, nDstX, nDstY, W, H);
    return wxSize(W, H);
}

namespace
{
// Window position of a canvas edge: the edge times the scale, the canvas's far edge the window's far edge.
int WindowEdge(int x, int nCanvas, int nWindow, double dScale)
{
    if (x >= nCanvas)
        return nWindow;
    return std::min(nWindow, static_cast<int>(x * dScale));
}
} // namespace

wxRect CScreenImage::Update(const CHalvicImage8& canvas, const wxRect& rect, double dScale, wxSize sizeWindow)
{
    if (!canvas.m_pBits || sizeWindow.x < 1 || sizeWindow.y < 1 || (!IsScale15(dScale) && !IsScale2(dScale)))
        return wxRect();
    const int nCanvasW = static_cast<int>(canvas.m_nWidth);
    const int nCanvasH = static_cast<int>(canvas.m_nHeight);
    wxRect block = rect.Intersect(wxRect(0, 0, nCanvasW, nCanvasH));
    if (static_cast<int>(m_bmpScreen.m_nWidth) != sizeWindow.x ||
        static_cast<int>(m_bmpScreen.m_nHeight) != sizeWindow.y || !m_bmpScreen.m_pBits)
    {
        // A new window size: the whole picture is drawn again (the window area outside the canvas stays black).
        if (!m_bmpScreen.Create(sizeWindow.x, sizeWindow.y))
            return wxRect();
        std::fill_n(m_bmpScreen.m_pBits, m_bmpScreen.m_nTotalPixel, CPixel8(0, 0, 0, 0));
        block = wxRect(0, 0, nCanvasW, nCanvasH);
    }
    if (block.width <= 0 || block.height <= 0)
        return wxRect();
    int x1 = block.x, y1 = block.y, x2 = block.x + block.width, y2 = block.y + block.height;
    if (IsScale15(dScale))
    {
        // Pattern blocks start at even canvas columns and rows.
        x1 &= ~1;
        y1 &= ~1;
    }
    else
    {
        // The next column's and row's patterns read this block's last column and row.
        x2 = std::min(x2 + 1, nCanvasW);
        y2 = std::min(y2 + 1, nCanvasH);
    }
    const int nLeft = WindowEdge(x1, nCanvasW, sizeWindow.x, dScale);
    const int nTop = WindowEdge(y1, nCanvasH, sizeWindow.y, dScale);
    const int nRight = WindowEdge(x2, nCanvasW, sizeWindow.x, dScale);
    const int nBottom = WindowEdge(y2, nCanvasH, sizeWindow.y, dScale);
    const wxSize drawn =
        UpscaleBlock(canvas, x1, y1, x2, y2, dScale, m_bmpScreen, nLeft, nTop, nRight - nLeft, nBottom - nTop);
    return wxRect(nLeft, nTop, drawn.x, drawn.y);
}
