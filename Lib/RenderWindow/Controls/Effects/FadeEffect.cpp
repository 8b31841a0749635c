// The fade-out effect: blur, brighten and resample the working picture a little more every frame.
#include "Lib/RenderWindow/Controls/Effects/FadeEffect.h"

#include <algorithm>
#include <mutex>

#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/RenderLock.h"

namespace
{
// The flat blur keeps only part of the brightness; these gains lift the picture back and beyond, toward white.
constexpr int FIRST_FRAME_SIGMA = 1;
constexpr int FIRST_FRAME_GAIN = 3;
constexpr int LATER_FRAME_SIGMA = 2;
constexpr int LATER_FRAME_GAIN = 4;

void Brighten(CHalvicImage8* pImage, int nGain)
{
    for (uint32_t n = 0; n < pImage->m_nTotalPixel; n++)
    {
        CPixel8& p = pImage->m_pBits[n];
        p.b = static_cast<uint8_t>(std::min(p.b * nGain, 255));
        p.g = static_cast<uint8_t>(std::min(p.g * nGain, 255));
        p.r = static_cast<uint8_t>(std::min(p.r * nGain, 255));
    }
}
} // namespace

CSFadeEffect::CSFadeEffect()
{
    m_nAlpha = 255;
}

CSFadeEffect::~CSFadeEffect() = default;

bool CSFadeEffect::SetFadeOriginal(const CHalvicImage8* pPicture, bool bOpaque)
{
    if (!pPicture || !pPicture->m_pBits)
        return false;
    const uint32_t w = pPicture->m_nWidth;
    const uint32_t h = pPicture->m_nHeight;
    if (!m_imgFade.Create(w + 2 * MARGIN, h + 2 * MARGIN))
        return false;
    std::fill_n(m_imgFade.m_pBits, m_imgFade.m_nTotalPixel, CPixel8());
    for (uint32_t y = 0; y < h; y++)
    {
        const CPixel8* pSrc = pPicture->GetBuffer(0, static_cast<int>(y));
        CPixel8* pDst = m_imgFade.GetBuffer(MARGIN, static_cast<int>(y) + MARGIN);
        for (uint32_t x = 0; x < w; x++)
        {
            pDst[x].b = static_cast<uint8_t>((3 * pSrc[x].b + 255) / 4);
            pDst[x].g = static_cast<uint8_t>((3 * pSrc[x].g + 255) / 4);
            pDst[x].r = static_cast<uint8_t>((3 * pSrc[x].r + 255) / 4);
            pDst[x].a = bOpaque ? 255 : pSrc[x].a;
        }
    }
    return true;
}

bool CSFadeEffect::OnRender(unsigned int /*now*/)
{
    // The render lock before the own lock (the order of the sprite tree): drawing may drop this sprite.
    CRenderLock render(m_pTopWnd);
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (!RecreateCavas())
        return false;
    if (m_nAlpha == 255)
    {
        m_nAlpha = FIRST_ALPHA;
    }
    else
    {
        m_nAlpha -= ALPHA_STEP;
        if (m_nAlpha < 0 || m_nFrame >= MAX_FRAMES)
        {
            m_nAlpha = 0;
            UpdateRectangle(wxRect(), true);
            if (m_pTopWnd)
                m_pTopWnd->DeleteMe(this);
            return true;
        }
    }
    if (!m_imgFade.m_pBits)
        return true;

    CHalvicImage8 work;
    bool bOk;
    if (m_nFrame == 0)
    {
        bOk = GaussBlurFlatLevel8(&m_imgFade, &work, FIRST_FRAME_SIGMA);
        if (bOk)
            Brighten(&work, FIRST_FRAME_GAIN);
    }
    else
    {
        // Each later frame starts from the previous one: half size, blurred, brightened, back to full size.
        const int w = static_cast<int>(m_imgFade.m_nWidth);
        const int h = static_cast<int>(m_imgFade.m_nHeight);
        bOk = FastSubSampleResize(&m_imgFade, &work, w / 2, h / 2, 1, CRectI()) &&
              GaussBlurFlatLevel8(&work, &work, LATER_FRAME_SIGMA);
        if (bOk)
        {
            Brighten(&work, LATER_FRAME_GAIN);
            bOk = FastResample(&work, &m_imgFade, w, h, 0, 0, -1, -1, false);
        }
    }
    const CHalvicImage8* pShown = m_nFrame == 0 ? &work : &m_imgFade;
    if (bOk && m_bmpCavas.m_pBits && pShown->m_nWidth == m_bmpCavas.m_nWidth &&
        pShown->m_nHeight == m_bmpCavas.m_nHeight)
        m_bmpCavas.DuplicateFrom(pShown);
    m_nFrame++;
    UpdateRectangle(wxRect(), true);
    return true;
}
