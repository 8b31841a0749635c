// The busy wheel: three rings with gaps turning at their own speeds, sampled four times a pixel, and the number.
#include "Lib/RenderWindow/Controls/Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
constexpr int SKIN_WHEEL = 4;
constexpr int SKIN_NUMBER = 1;
// Ring opacities: inner, middle and outer.
constexpr int INNER_ALPHA = 192;
constexpr int MIDDLE_ALPHA = 144;
constexpr int OUTER_ALPHA = 96;
// Half-widths of the gaps in degrees (of the 180 that opposite points share): about 11 degrees on the inner and
// outer rings, 21 on the middle one.
constexpr int RING_GAP = 10;
constexpr int MIDDLE_GAP = 10;

// Direction of (dx, dy) in whole degrees, 90..270; opposite points share it.
long Direction(double dx, double dy)
{
    return static_cast<long>(std::trunc(180.0 * (std::atan(dy / dx) + M_PI) / M_PI));
}
} // namespace

CSProgress::CSProgress() = default;

CSProgress::~CSProgress() = default;

int CSProgress::GetProgressAlpha(double dx, double dy, double dRadius, unsigned int nTurnA, unsigned int nTurnB)
{
    const double d = std::sqrt(dx * dx + dy * dy);
    auto gapOfTurnB = [&] { return (Direction(dx, dy) + 360 - static_cast<long>(nTurnB)) % 180 <= RING_GAP; };
    if (d < 0.5 * dRadius)
    {
        if (d > 0.37 * dRadius && d < 0.4 * dRadius)
            return gapOfTurnB() ? 0 : INNER_ALPHA;
        return 0;
    }
    if (d < 0.75 * dRadius)
    {
        const unsigned long m = (static_cast<unsigned long>(Direction(dx, dy)) + nTurnA) % 180;
        return (m > MIDDLE_GAP && m < 180 - MIDDLE_GAP) ? MIDDLE_ALPHA : 0;
    }
    if (d > 0.8 * dRadius && d < dRadius)
        return gapOfTurnB() ? 0 : OUTER_ALPHA;
    return 0;
}

bool CSProgress::RenderBaseLayer(unsigned int now)
{
    if (!m_bmpCavas.m_pBits)
        return false;
    const int nHalf = static_cast<int>(std::min(m_bmpCavas.m_nWidth, m_bmpCavas.m_nHeight) / 2);
    const int n = 2 * nHalf;
    const unsigned int nTurnA = now / 100;
    const unsigned int nTurnB = (now / 50) % 360;
    CPixel8 px = g_App.m_Skin.m_rgSkinColor[SKIN_WHEEL];
    for (int i = 0; i < n; i++)
    {
        CPixel8* pRow = m_bmpCavas.GetBuffer(0, i);
        const double dy = i - nHalf;
        for (int j = 0; j < n; j++)
        {
            const double dx = j - nHalf;
            const int nSum = GetProgressAlpha(dx, dy, nHalf, nTurnA, nTurnB) +
                             GetProgressAlpha(dx + 0.5, dy, nHalf, nTurnA, nTurnB) +
                             GetProgressAlpha(dx, dy + 0.5, nHalf, nTurnA, nTurnB) +
                             GetProgressAlpha(dx + 0.5, dy + 0.5, nHalf, nTurnA, nTurnB);
            px.a = static_cast<uint8_t>(nSum / 4);
            pRow[j] = px;
        }
    }
    if (m_imgNumber.m_pBits)
    {
        const int w = static_cast<int>(m_imgNumber.m_nWidth);
        const int h = static_cast<int>(m_imgNumber.m_nHeight);
        if (w <= n && h <= n)
            CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgNumber, (n - w) / 2, (n - h) / 2, true, wxRect(), 256);
    }
    UpdateRectangle(wxRect(), true);
    return true;
}

void CSProgress::SetProgress(int nValue)
{
    if (nValue == m_nProgress || !m_bVisible)
        return;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_imgNumber.Free();
    }
    m_nProgress = nValue;
    SetRedrawFlag();
    // Only two digits fit the picture, and a sign cannot be drawn: other values show the wheel alone.
    if (nValue < MIN_SHOWN || nValue > MAX_SHOWN)
        return;
    wchar_t szText[16];
    std::swprintf(szText, 16, L"%02d", nValue);
    CHalvicImage8 img;
    if (!img.Create(NUMBER_WIDTH, NUMBER_HEIGHT))
        return;
    std::fill_n(img.m_pBits, img.m_nTotalPixel, CPixel8());
    g_App.m_BasicRes.PutDigi(&img, szText, 0, 0, g_App.m_Skin.m_rgSkinColor[SKIN_NUMBER], true);

    std::lock_guard<std::recursive_mutex> own(m_csLock);
    const int s = std::min(m_rectInParent.width, m_rectInParent.height) * 16 / 50;
    if (s >= NUMBER_FULL_SIZE)
        m_imgNumber.DuplicateFrom(&img);
    else if (!FastSubSampleResize(&img, &m_imgNumber, s, s / 2, 2, CRectI()))
        m_imgNumber.Free();
}

void CSProgress::ShowSprite(bool bShow)
{
    if (!bShow)
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_imgNumber.Free();
    }
    CDialogControl::ShowSprite(bShow);
}
