// Deleting the selected part of a layer, row strips on the helper pool.
#include "Src/Trevix/Edit/View/EditViewDelete.h"

#include <algorithm>
#include <cstdint>

#include "Src/Algorithm/Framework/RowStripAlgorithm.h"
#include "Src/Trevix/Edit/View/ViewStripPixels.h"

namespace
{
// Works out which rectangle of the layer overlaps the canvas, then has its rows processed in
// strips by EraseRow or FillRow. DeleteSelectedPixels checks the buffers, builds the job on its
// stack and runs it. The strips share the bounds and references set by the constructor and change
// the layer's pixels in place.
constexpr uint32_t FULL = 255;

// The layer rows that lie on the canvas, each cut to the columns that lie on it.
class CSelectionDelete : public CRowStripAlgorithm
{
public:
    CSelectionDelete(CHalvicImage16& layer, CPointI ptOffset, const CChannel8& selection, const CPixel16* pFill)
        : m_layer(layer), m_ptOffset(ptOffset), m_selection(selection), m_pFill(pFill)
    {
        // Layer columns [m_nX0, m_nX1) and rows [m_nY0, m_nY1) lie on the canvas (64-bit: offsets may be far out).
        const int64_t nCanvasW = selection.m_nWidth, nCanvasH = selection.m_nHeight;
        m_nX0 = static_cast<int>(std::clamp<int64_t>(-int64_t(ptOffset.x), 0, layer.m_nWidth));
        // The lower bound m_nX0 makes a layer wholly off the canvas give an empty range, not a
        // negative one.
        m_nX1 = static_cast<int>(std::clamp<int64_t>(nCanvasW - ptOffset.x, m_nX0, layer.m_nWidth));
        m_nY0 = static_cast<int>(std::clamp<int64_t>(-int64_t(ptOffset.y), 0, layer.m_nHeight));
        m_nY1 = static_cast<int>(std::clamp<int64_t>(nCanvasH - ptOffset.y, m_nY0, layer.m_nHeight));
    }

    bool Run()
    {
        const int nRows = m_nY1 - m_nY0;
        // No overlap means nothing to delete, which counts as success.
        if (nRows <= 0 || m_nX1 <= m_nX0)
            return true;
        const uint64_t nPixels = static_cast<uint64_t>(nRows) * static_cast<uint64_t>(m_nX1 - m_nX0);
        return RunRowStrips(nRows, ViewStripPixels(nPixels));
    }

    bool ProcessRows(int nFrom, int nTo) override
    {
        // nFrom and nTo count from the first overlapping row, not from the layer's top.
        for (int j = m_nY0 + nFrom; j < m_nY0 + nTo; ++j)
        {
            CPixel16* pRow = m_layer.GetBuffer(m_nX0, j);
            const uint8_t* pSel = m_selection.GetBuffer(m_ptOffset.x + m_nX0, m_ptOffset.y + j);
            if (m_pFill)
                FillRow(pRow, pSel, m_nX1 - m_nX0);
            else
                EraseRow(pRow, pSel, m_nX1 - m_nX0);
        }
        return true;
    }

private:
    static void EraseRow(CPixel16* pRow, const uint8_t* pSel, int nCount)
    {
        // With s = 51, an alpha of 60000 becomes 60000 * 204 / 255 = 48000; s = 255 gives 0.
        for (int x = 0; x < nCount; ++x)
            if (const uint32_t s = pSel[x])
                pRow[x].a = static_cast<uint16_t>(pRow[x].a * (FULL - s) / FULL);
    }

    void FillRow(CPixel16* pRow, const uint8_t* pSel, int nCount) const
    {
        const uint32_t r = m_pFill->r, g = m_pFill->g, b = m_pFill->b;
        for (int x = 0; x < nCount; ++x)
        {
            const uint32_t s = pSel[x];
            if (s == 0)
                continue;
            CPixel16& px = pRow[x];
            // The weights s and 255 - s add up to 255, so the sum stays within 65535 * 255 and the
            // quotient fits 16 bits.
            px.r = static_cast<uint16_t>((r * s + px.r * (FULL - s)) / FULL);
            px.g = static_cast<uint16_t>((g * s + px.g * (FULL - s)) / FULL);
            px.b = static_cast<uint16_t>((b * s + px.b * (FULL - s)) / FULL);
        }
    }

    CHalvicImage16& m_layer;
    CPointI m_ptOffset;
    const CChannel8& m_selection;
    const CPixel16* m_pFill;
    int m_nX0 = 0, m_nX1 = 0, m_nY0 = 0, m_nY1 = 0;
};
} // namespace

bool DeleteSelectedPixels(CHalvicImage16* pLayer, CPointI ptOffset, const CChannel8& selection, const CPixel16* pFill)
{
    // The row loops read both buffers unchecked, so this test comes before the job.
    if (!pLayer || !pLayer->m_pBits || !selection.m_pBits)
        return false;
    CSelectionDelete job(*pLayer, ptOffset, selection, pFill);
    return job.Run();
}
