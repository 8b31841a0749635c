// The toning dialog's weight bar: its weights, its drawing and the drag of its two handles.
#include "Src/Dialogs/Filters/RGBBlender.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
constexpr int FULL = 100;
constexpr int FULL_OPACITY = 256;
} // namespace

CRGBBlender::CRGBBlender() = default;

CRGBBlender::~CRGBBlender() = default;

// Runs with m_csLock held by the caller. Weights of 50, 50 and 50 sum to 150: red and green become
// 33 each by truncation, and blue takes the remaining 34, so the rounding loss always lands in
// blue.
void CRGBBlender::Normalise()
{
    const int nSum = m_nRed + m_nGreen + m_nBlue;
    if (nSum == FULL)
        return;
    // This test also keeps the divisions below from dividing by zero.
    if (nSum <= 0)
    {
        m_nRed = DEFAULT_RED;
        m_nGreen = DEFAULT_GREEN;
        m_nBlue = DEFAULT_BLUE;
        return;
    }
    m_nRed = m_nRed * FULL / nSum;
    m_nGreen = m_nGreen * FULL / nSum;
    m_nBlue = std::max(0, FULL - m_nRed - m_nGreen);
}

void CRGBBlender::UniformRGB()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    Normalise();
}

// The boundaries don't move here: they follow at the next RenderBaseLayer, so until then
// GetBoundary and the hit test still use the old ones.
void CRGBBlender::SetWeights(int nRed, int nGreen, int nBlue)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_nRed = nRed;
        m_nGreen = nGreen;
        m_nBlue = nBlue;
        Normalise();
    }
    SetRedrawFlag();
}

// The lock is a member of the sprite and locking changes it, hence the const_cast in this and the
// other const getters.
int CRGBBlender::GetRed() const
{
    std::lock_guard<std::recursive_mutex> own(const_cast<CRGBBlender*>(this)->m_csLock);
    return m_nRed;
}

int CRGBBlender::GetGreen() const
{
    std::lock_guard<std::recursive_mutex> own(const_cast<CRGBBlender*>(this)->m_csLock);
    return m_nGreen;
}

int CRGBBlender::GetBlue() const
{
    std::lock_guard<std::recursive_mutex> own(const_cast<CRGBBlender*>(this)->m_csLock);
    return m_nBlue;
}

// Handle 2 gives the second boundary; any other number gives the first.
int CRGBBlender::GetBoundary(int nHandle) const
{
    std::lock_guard<std::recursive_mutex> own(const_cast<CRGBBlender*>(this)->m_csLock);
    return nHandle == 2 ? m_rgBoundary[1] : m_rgBoundary[0];
}

bool CRGBBlender::OnCreate()
{
    if (!CMessageSprite::OnCreate())
        return false;
    return m_imgHandle.LoadFile(g_App.m_BasicRes.GetSkinPath(HANDLE_PICTURE).c_str());
}

// Each boundary is the first column of the next part. With 62 and 182 on a bar 200 wide, columns 0
// to 61 are red, 62 to 181 green and 182 to 199 blue; equal boundaries leave no green.
void CRGBBlender::PaintBar(CHalvicImage8& canvas, int nBoundary1, int nBoundary2)
{
    const CPixel8 red(PART_LEVEL, 0, 0, 255), green(0, PART_LEVEL, 0, 255), blue(0, 0, PART_LEVEL, 255);
    for (uint32_t y = 0; y < canvas.m_nHeight; ++y)
    {
        CPixel8* pRow = canvas.GetBuffer(0, static_cast<int>(y));
        for (int x = 0; x < static_cast<int>(canvas.m_nWidth); ++x)
            pRow[x] = x < nBoundary1 ? red : x < nBoundary2 ? green : blue;
    }
}

bool CRGBBlender::RenderBaseLayer(unsigned int /*now*/)
{
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    Normalise();
    const int nWidth = static_cast<int>(m_bmpCavas.m_nWidth), nHeight = static_cast<int>(m_bmpCavas.m_nHeight);
    // The second boundary is scaled from the sum of red and green, so it is truncated once. At
    // width 33 the default weights give 10 and 30; scaling green by itself would give 10 + 19 =
    // 29.
    const int b1 = m_nRed * nWidth / FULL, b2 = (m_nRed + m_nGreen) * nWidth / FULL;
    PaintBar(m_bmpCavas, b1, b2);
    // Without a loaded picture the bar is drawn with no handles. Otherwise each picture is centred
    // on its boundary, starting 8 pixels to its left.
    if (m_imgHandle.m_pBits)
        for (int b : {b1, b2})
            CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgHandle, b - HANDLE_HALF, (nHeight - HANDLE_SIZE) / 2,
                                            false, wxRect(), FULL_OPACITY);
    // Kept for OnMouseMove, which finds and drags the handles by these positions.
    m_rgBoundary[0] = b1;
    m_rgBoundary[1] = b2;
    UpdateRectangle(wxRect(), true);
    return true;
}

void CRGBBlender::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        const int nWidth = m_rectInParent.width;
        // A captured pointer can leave the bar, so its position is held to the bar's ends. The
        // inner max keeps the clamp's upper limit from falling below its lower one.
        const int x = std::clamp(pt.x, 0, std::max(nWidth, 0));
        if (m_bDragging && nWidth > 0)
        {
            if (m_nActive == 1)
            {
                // On a bar 200 wide with boundary 2 at 182, a pointer at 190 stops at 182 and
                // gives red 91.
                m_rgBoundary[0] = std::min(x, m_rgBoundary[1]);
                m_nRed = m_rgBoundary[0] * FULL / nWidth;
            }
            else
            {
                // Blue is measured from the right end: at width 200 a pointer at 150 gives blue 50
                // * 100 / 200 = 25, and with red at 31 green becomes 44.
                m_rgBoundary[1] = std::max(x, m_rgBoundary[0]);
                m_nBlue = (nWidth - m_rgBoundary[1]) * FULL / nWidth;
            }
            m_nGreen = std::max(0, FULL - m_nRed - m_nBlue);
            SetRedrawFlag();
        }
        else if (!m_bDragging)
            m_nActive = std::abs(x - m_rgBoundary[0]) < HIT_DISTANCE   ? 1
                        : std::abs(x - m_rgBoundary[1]) < HIT_DISTANCE ? 2
                                                                       : NO_HANDLE;
    }
    CMessageSprite::OnMouseMove(pt, evt);
}

bool CRGBBlender::OnSetCursor(wxPoint pt)
{
    if (m_bDragging)
        return CMessageSprite::OnSetCursor(pt);
    if (m_pTopWnd)
        m_pTopWnd->SetStandardCursor(m_nActive != NO_HANDLE ? wxCURSOR_SIZEWE : wxCURSOR_ARROW);
    return true;
}

// The press position isn't examined: the handle is the one the last mouse move found.
void CRGBBlender::OnLButtonDown(wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    if (m_bDragging || m_nActive == NO_HANDLE)
        return;
    m_bDragging = true;
    if (m_pTopWnd)
        m_pTopWnd->SetStandardCursor(wxCURSOR_ARROW);
    // The capture keeps the moves and the release coming here when the pointer leaves the bar.
    SetMouseCapture();
}

void CRGBBlender::OnLButtonUp(wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    if (!m_bDragging)
        return;
    // Cleared before the capture is given back, so a loss notice arriving from that finds the drag
    // already over.
    m_bDragging = false;
    if (m_pTopWnd)
        m_pTopWnd->SetStandardCursor(wxCURSOR_ARROW);
    ReleaseMouseCapture();
    PostToParent(MSG_BLEND_CHANGED, 0, 0);
}

// The weights stay as the last move left them; nothing is rolled back.
void CRGBBlender::OnLossMouseCapture()
{
    m_bDragging = false;
}
