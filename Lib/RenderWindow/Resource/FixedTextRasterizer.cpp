// Fixed-cell text backend: one filled cell per non-blank character.
#include "Lib/RenderWindow/Resource/FixedTextRasterizer.h"

#include <algorithm>

#include "Lib/ImageCore/HalvicImage.h"

CFixedTextRasterizer::CFixedTextRasterizer(int nCellWidth, int nCellHeight, bool bScaleWithSize)
    : m_nCellWidth(std::max(1, nCellWidth)), m_nCellHeight(std::max(1, nCellHeight)), m_bScaleWithSize(bScaleWithSize)
{
}

void CFixedTextRasterizer::CellSize(const TEXT_FONT& font, int& nCellWidth, int& nCellHeight) const
{
    nCellWidth = m_nCellWidth;
    nCellHeight = m_nCellHeight;
    if (m_bScaleWithSize && font.nPointSize > 0)
    {
        // Multiplied before dividing to keep precision: the 7 x 13 cell at size 18 gives 126 / 11
        // = 11 by 234 / 11 = 21.
        nCellWidth = std::max(1, m_nCellWidth * font.nPointSize / REFERENCE_POINT_SIZE);
        nCellHeight = std::max(1, m_nCellHeight * font.nPointSize / REFERENCE_POINT_SIZE);
    }
}

bool CFixedTextRasterizer::MeasureText(const TEXT_FONT& font, const std::wstring& szText, int& nWidth, int& nHeight)
{
    int nCellWidth, nCellHeight;
    CellSize(font, nCellWidth, nCellHeight);
    // Blanks count as full cells, as DrawText advances over them too; an empty text is 0 wide but
    // still one cell high.
    nWidth = nCellWidth * static_cast<int>(szText.size());
    nHeight = nCellHeight;
    return true;
}

bool CFixedTextRasterizer::DrawText(const TEXT_FONT& font, const std::wstring& szText, int nTop, CHalvicImage8* pMask)
{
    if (!pMask || !pMask->m_pBits)
        return false;
    int nCellWidth, nCellHeight;
    CellSize(font, nCellWidth, nCellHeight);
    const int nMaskWidth = static_cast<int>(pMask->m_nWidth);
    const int nMaskHeight = static_cast<int>(pMask->m_nHeight);
    const CPixel8 full(255, 255, 255, 255);
    // Rows outside the mask are clipped. With nTop = 1, a cell 13 high and a mask 15 high, rows 1
    // to 13 are filled.
    const int y0 = std::max(0, nTop);
    const int y1 = std::min(nMaskHeight, nTop + nCellHeight);
    for (size_t n = 0; n < szText.size(); ++n)
    {
        if (szText[n] == L' ')
            continue;
        const int x0 = static_cast<int>(n) * nCellWidth;
        // For a cell starting at or past the right edge x1 does not exceed x0, so nothing is
        // drawn.
        const int x1 = std::min(nMaskWidth, x0 + nCellWidth);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                pMask->PutPixel(x, y, full);
    }
    return true;
}
