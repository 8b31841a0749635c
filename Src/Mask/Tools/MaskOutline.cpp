// The outline tools' shared outline: vertices, closing tolerance, traced sampling, modifier and cursor.
#include "Src/Mask/Tools/MaskOutline.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "Lib/RenderWindow/Window/ToolCursor.h"

int CMaskOutline::CloseTolerance(double dRatio)
{
    if (!(dRatio > 0.0))
        return INT_MAX;
    const double dTolerance = CLOSE_TOLERANCE_VIEW / dRatio;
    // A ratio near zero would overflow the conversion: any tolerance beyond the int range is as good as INT_MAX.
    if (dTolerance >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return std::max(MIN_CLOSE_TOLERANCE, static_cast<int>(dTolerance));
}

void CMaskOutline::Begin(bool bFreeHand)
{
    m_rgPoints.clear();
    m_bNearStart = false;
    m_bFreeHand = bFreeHand;
    m_bActive = true;
}

void CMaskOutline::AddVertex(CPointI pt)
{
    if (m_bActive)
        m_rgPoints.push_back(pt);
}

void CMaskOutline::MovePointer(CPointI pt, int nTolerance)
{
    m_ptCursor = pt;
    m_bNearStart = false;
    if (!m_bActive)
        return;
    if (m_bFreeHand)
    {
        const CPointI last = m_rgPoints.empty() ? CPointI(-1, -1) : m_rgPoints.back();
        if (std::abs(pt.x - last.x) > TRACE_STEP || std::abs(pt.y - last.y) > TRACE_STEP)
            m_rgPoints.push_back(pt);
        return;
    }
    if (m_rgPoints.empty())
        return;
    // In int64: a tolerance of INT_MAX and points far apart must not overflow.
    const CPointI first = m_rgPoints.front();
    m_bNearStart = std::llabs(static_cast<long long>(first.x) - pt.x) <= nTolerance &&
                   std::llabs(static_cast<long long>(first.y) - pt.y) <= nTolerance;
}

bool CMaskOutline::TakeBack()
{
    if (!m_rgPoints.empty())
        m_rgPoints.pop_back();
    if (!m_rgPoints.empty())
        return false;
    m_bActive = false;
    m_bNearStart = false;
    return true;
}

void CMaskOutline::Cancel()
{
    m_rgPoints.clear();
    m_bActive = false;
    m_bNearStart = false;
}

std::vector<CPointI> CMaskOutline::Close()
{
    std::vector<CPointI> rgClosed;
    if (m_rgPoints.size() >= 2)
    {
        rgClosed.swap(m_rgPoints);
        if (rgClosed.back() != rgClosed.front())
            rgClosed.push_back(rgClosed.front());
    }
    Cancel();
    return rgClosed;
}

void CMaskOutline::LatchKeys(bool bShift, bool bCtrl)
{
    if (m_bActive)
        return;
    m_nKeyState = bShift ? KEY_UNITE : bCtrl ? KEY_SUBTRACT : KEY_REPLACE;
}

void CMaskOutline::Reset()
{
    m_nKeyState = KEY_REPLACE;
    m_bNearStart = false;
}

int CMaskOutline::GetCursorType() const
{
    if (m_bNearStart)
        return TOOL_CURSOR_LASSO_CLOSE;
    if (m_bFreeHand)
    {
        if (m_nKeyState == KEY_UNITE)
            return TOOL_CURSOR_PENCIL_ADD;
        // A traced subtraction has no cursor of its own: it shows the plain lasso.
        return m_nKeyState == KEY_SUBTRACT ? TOOL_CURSOR_LASSO : TOOL_CURSOR_PENCIL;
    }
    if (m_nKeyState == KEY_UNITE)
        return TOOL_CURSOR_LASSO_ADD;
    return m_nKeyState == KEY_SUBTRACT ? TOOL_CURSOR_LASSO_SUBTRACT : TOOL_CURSOR_LASSO;
}

std::vector<CPointI> CMaskOutline::DrawPoints() const
{
    std::vector<CPointI> rgDraw;
    if (!m_bActive || m_rgPoints.empty())
        return rgDraw;
    rgDraw = m_rgPoints;
    rgDraw.push_back(m_ptCursor);
    return rgDraw;
}
