// A text backend with exact, font-free geometry for tests of controls and dialogs: every character is one cell of
// a fixed size (7 x 13 pixels by default), fully covered (255) unless it is a blank.
#pragma once

#include "Lib/RenderWindow/Resource/TextRasterizer.h"

class CFixedTextRasterizer : public ITextRasterizer
{
public:
    static constexpr int DEFAULT_CELL_WIDTH = 7;
    static constexpr int DEFAULT_CELL_HEIGHT = 13;
    // The point size the cell size stands for when cells follow the font size (the default 13 draws at 11).
    static constexpr int REFERENCE_POINT_SIZE = 11;

    // bScaleWithSize: the cell grows and shrinks with the point size (width * size / 11, at least 1 pixel), for tests
    // of size fall-backs; otherwise every size gives the same cell.
    explicit CFixedTextRasterizer(int nCellWidth = DEFAULT_CELL_WIDTH, int nCellHeight = DEFAULT_CELL_HEIGHT,
                                  bool bScaleWithSize = false);

    bool MeasureText(const TEXT_FONT& font, const std::wstring& szText, int& nWidth, int& nHeight) override;
    bool DrawText(const TEXT_FONT& font, const std::wstring& szText, int nTop, CHalvicImage8* pMask) override;

    void CellSize(const TEXT_FONT& font, int& nCellWidth, int& nCellHeight) const;

private:
    int m_nCellWidth;
    int m_nCellHeight;
    bool m_bScaleWithSize;
};
