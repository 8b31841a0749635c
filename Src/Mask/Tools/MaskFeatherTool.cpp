// The feather brush: the 3 x 3 mean of the stroke-start alpha, blended into the current alpha by the paint.
#include "Src/Mask/Tools/MaskFeatherTool.h"

#include <algorithm>
#include <cstdint>

#include "Src/Mask/Document/MaskDoc.h"

namespace
{
constexpr uint32_t FULL_PAINT = 255;
constexpr uint32_t BLOCK_PIXELS = 9;
} // namespace

CMaskFeatherTool::CMaskFeatherTool()
{
    sscpy(m_szConfigName, CONFIG_NAME_CHARS, L"MaskFeatherTool");
}

void CMaskFeatherTool::OnUpdateImage()
{
    if (!m_pDoc)
        return;
    // Every update pulls every painted pixel once more, not only the last segment's: the whole stroke's rectangle
    // holds the paint, and nothing outside it.
    FeatherRect(m_rcChanged);
    m_pDoc->SetContentChangedFlag();
}

void CMaskFeatherTool::FeatherRect(const CRectI& rc)
{
    const CRectI rcWalk = GetStrokeRect(rc);
    if (rcWalk.width == 0)
        return;
    CHalvicImage16& work = m_pDoc->m_imgWork;
    // The mean needs all eight neighbours: the outermost rows and columns are never feathered.
    const int l = std::max(rcWalk.x, 1);
    const int t = std::max(rcWalk.y, 1);
    const int r = std::min(rcWalk.Right(), static_cast<int>(work.m_nWidth) - 1);
    const int b = std::min(rcWalk.Bottom(), static_cast<int>(work.m_nHeight) - 1);
    for (int y = t; y < b; ++y)
    {
        const uint8_t* pPaint = m_PaintMask.GetBuffer(0, y);
        const CPixel16* pUp = m_StartImage.GetBuffer(0, y - 1);
        const CPixel16* pRow = m_StartImage.GetBuffer(0, y);
        const CPixel16* pDown = m_StartImage.GetBuffer(0, y + 1);
        CPixel16* pWork = work.GetBuffer(0, y);
        for (int x = l; x < r; ++x)
        {
            const uint32_t a = pPaint[x];
            if (a == 0)
                continue;
            uint32_t nSum = 0;
            for (int dx = -1; dx <= 1; ++dx)
                nSum += uint32_t(pUp[x + dx].a) + pRow[x + dx].a + pDown[x + dx].a;
            const uint32_t m = nSum / BLOCK_PIXELS;
            pWork[x].a = static_cast<uint16_t>((m * a + pWork[x].a * (FULL_PAINT - a)) / FULL_PAINT);
        }
    }
}
