// A size in pixels (width, height), as the document keeps its canvas size.
#pragma once

struct CSizeI
{
    int width = 0;
    int height = 0;

    CSizeI() = default;
    CSizeI(int nWidth, int nHeight) : width(nWidth), height(nHeight) {}
    bool operator==(const CSizeI& o) const { return width == o.width && height == o.height; }
    bool operator!=(const CSizeI& o) const { return !(*this == o); }
};
