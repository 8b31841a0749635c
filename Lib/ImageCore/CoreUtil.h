// The image core's rectangle and point types and the small shared helpers: rectangle arithmetic, the symbolic-link
// test and the bounded copy into fixed wide-text fields. Rectangles have EXCLUSIVE right and bottom edges:
// right = x + width, bottom = y + height; loops run from Left() while below Right() and from Top() while below
// Bottom(). Code outside the image core converts to and from the window library's types at its boundary.
#pragma once

#include <string>

// A point in pixels.
struct CPointI
{
    int x = 0;
    int y = 0;

    CPointI() = default;
    CPointI(int nX, int nY) : x(nX), y(nY) {}
    bool operator==(const CPointI& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPointI& o) const { return !(*this == o); }
};

// A rectangle in pixels with exclusive right and bottom edges.
struct CRectI
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    CRectI() = default;
    CRectI(int nX, int nY, int nWidth, int nHeight) : x(nX), y(nY), width(nWidth), height(nHeight) {}

    int Left() const { return x; }
    int Top() const { return y; }
    int Right() const { return x + width; }   // one past the last column
    int Bottom() const { return y + height; } // one past the last row

    // Moving the left or top edge moves the origin and keeps the size; moving the right or bottom edge keeps the
    // origin and changes the size.
    void SetLeft(int nLeft) { x = nLeft; }
    void SetTop(int nTop) { y = nTop; }
    void SetRight(int nRight) { width = nRight - x; }
    void SetBottom(int nBottom) { height = nBottom - y; }

    bool operator==(const CRectI& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const CRectI& o) const { return !(*this == o); }
};

// left += l, top += t, right -= r, bottom -= b.
void DeflateRect(CRectI* pRect, int l, int t, int r, int b);
// Grows the rectangle to take in the given edges: each edge moves outward to the given one where that lies beyond it.
void EnlargeRect(CRectI* pRect, int l, int t, int r, int b);
// The smallest rectangle holding both; a rectangle without width or height adds nothing (two such give an empty one).
CRectI BoundingRect(const CRectI& a, const CRectI& b);
// Clamps the rectangle into the given edges. The result is not checked: a rectangle wholly outside comes out with
// right < left or bottom < top, which callers test. CorrectRect(&rc, 0, 0, width, height) clips to an image.
void CorrectRect(CRectI* pRect, int l, int t, int r, int b);
void CorrectRect(CRectI* pRect, const CRectI& rcBounds);
// Puts the edges in order: a rectangle dragged backwards (bottom < top or right < left) spans the same pixels forwards.
void NormalizeRect(CRectI& rect);
// (x + width / 2, y + height / 2), truncating.
CPointI RectCenterPoint(const CRectI& rect);

// True when the path itself (not what it points to) is a symbolic link; false when it cannot be examined. The path
// is converted to the C library's multibyte encoding of the current locale.
bool IsSymLink(const std::wstring& szPath);

// Bounded copy into a fixed wide-text field of nLen characters (terminator included). Text that does not fit with
// room to spare is cut to nLen - 3 characters followed by ".." so the field ends filled exactly. A null source gives
// an empty field. Returns pDst.
wchar_t* sscpy(wchar_t* pDst, int nLen, const wchar_t* pSrc);
