// The seed tool: the pointer test, planting and taking back seeds, and the automatic-apply switch.
#include "Src/Mask/Tools/InjectTool.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Algorithm/Matting/InOut/MattingAccelerator.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Pages/InOutMaskPage.h"

namespace
{
// The masks' values: certain object in the inside mask, certain background in the outer mask, and what a new plane
// holds (nothing known yet).
constexpr uint8_t INSIDE_SURE = 255;
constexpr uint8_t INSIDE_UNKNOWN = 0;
constexpr uint8_t OUTER_SURE = 0;
constexpr uint8_t OUTER_UNKNOWN = 255;

// The channel when the document has it (its plane or not); null otherwise.
CChannel8* ChannelOf(const CMaskDoc* pDoc, int nChannel)
{
    return pDoc ? pDoc->GetChannel(nChannel) : nullptr;
}
} // namespace

// Moving over the photo with the seed tool shows the original, so the seeds land on what the photo shows.
CInjectTool::CInjectTool()
{
    m_bShowOrgOnMove = true;
}

bool CInjectTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CMaskTool::Create(nID, pIcon, pszName) && m_AutoApply.Create(*this);
}

bool CInjectTool::OnEnterTool()
{
    m_Seeds.clear();
    m_AutoApply.Enter(m_pDoc);
    return true;
}

void CInjectTool::OnLeaveTool()
{
    m_AutoApply.Leave();
}

void CInjectTool::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    m_AutoApply.OnMessage(pMes.get(), m_pDoc);
    CMaskTool::ProcessMessage(pMes);
}

bool CInjectTool::CanApply() const
{
    return AutoApplyBar::CanApply(m_pDoc);
}

void CInjectTool::UpdateButton()
{
    m_AutoApply.Update(m_pDoc);
}

int CInjectTool::SeedRadius() const
{
    return m_pDoc && m_pDoc->m_imgSource.m_pBits ? CMattingAccelerator::GetImageSizeRatio(&m_pDoc->m_imgSource) : 1;
}

// ==================================================================== pointer test

bool CInjectTool::OnMouseMove(wxMouseEvent& /*evt*/, bool /*bButtonDown*/, wxPoint /*ptLast*/, wxPoint pt)
{
    if (!ChannelOf(m_pDoc, m_nChannel))
        return false;
    const CChannel8* pInside = ChannelOf(m_pDoc, MASK_CHANNEL_INSIDE);
    const CChannel8* pOuter = ChannelOf(m_pDoc, MASK_CHANNEL_OUTER);
    if (!pInside || !pOuter)
    {
        SetCursor(TOOL_CURSOR_PENCIL);
        return false;
    }
    const wxPoint p = ScreenToLogic(pt);
    // A mask without a plane knows nothing: the inside one reads as not object, the outer one as not background.
    const uint8_t nInside = pInside->m_pBits ? pInside->SafeGet(p.x, p.y) : INSIDE_UNKNOWN;
    const uint8_t nOuter = pOuter->m_pBits ? pOuter->SafeGet(p.x, p.y) : OUTER_UNKNOWN;
    m_bCanInject = nInside != INSIDE_SURE && nOuter != OUTER_SURE;
    SetCursor(m_bCanInject ? TOOL_CURSOR_PENCIL : TOOL_CURSOR_NO_ENTRY);
    return true;
}

// ==================================================================== planting and taking back

CChannel8* CInjectTool::TargetPlane()
{
    if (!ChannelOf(m_pDoc, m_nChannel) || !m_pDoc->m_imgSource.m_pBits)
        return nullptr;
    std::shared_ptr<CChannel8>& pChannel = m_pDoc->m_rgpChannels[static_cast<size_t>(m_nChannel)];
    if (pChannel->m_pBits)
        return pChannel.get();
    auto pNew = std::make_shared<CChannel8>();
    if (!pNew->Create(m_pDoc->m_imgSource.m_nWidth, m_pDoc->m_imgSource.m_nHeight))
        return nullptr;
    std::memset(pNew->m_pBits, m_nChannel == MASK_CHANNEL_INSIDE ? INSIDE_UNKNOWN : OUTER_UNKNOWN, pNew->m_nbyteSize);
    pChannel = pNew;
    m_pDoc->SetContentChangedFlag();
    if (CInOutMaskPage* pPage = AutoApplyBar::PageOf(*this))
        pPage->GetParamPage().UpdateInterface();
    return pChannel.get();
}

void CInjectTool::PaintDisc(CChannel8& channel, CPointI ptCentre, int nRadius, uint8_t nValue, CHalvicImage16* pWork,
                            const CHalvicImage16* pSource)
{
    const int W = static_cast<int>(channel.m_nWidth);
    const int H = static_cast<int>(channel.m_nHeight);
    const bool bCopy = pWork && pSource && pWork->m_pBits && pSource->m_pBits && pWork->m_nWidth == channel.m_nWidth &&
                       pWork->m_nHeight == channel.m_nHeight && pSource->m_nWidth == channel.m_nWidth &&
                       pSource->m_nHeight == channel.m_nHeight;
    // In int64: a click far off the image must not overflow the bounds.
    const int x0 = static_cast<int>(std::max<int64_t>(int64_t(ptCentre.x) - nRadius, 0));
    const int y0 = static_cast<int>(std::max<int64_t>(int64_t(ptCentre.y) - nRadius, 0));
    const int x1 = static_cast<int>(std::min<int64_t>(int64_t(ptCentre.x) + nRadius + 1, W));
    const int y1 = static_cast<int>(std::min<int64_t>(int64_t(ptCentre.y) + nRadius + 1, H));
    const double dLimit = (nRadius + DISC_SLACK) * (nRadius + DISC_SLACK);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const double dx = x - ptCentre.x;
            const double dy = y - ptCentre.y;
            if (dx * dx + dy * dy > dLimit)
                continue;
            channel.Set(x, y, nValue);
            if (bCopy)
                *pWork->GetBuffer(x, y) = *pSource->GetBuffer(x, y);
        }
}

bool CInjectTool::OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (!ChannelOf(m_pDoc, m_nChannel) || !m_bCanInject)
        return false;
    const int nRadius = SeedRadius();
    CChannel8* pPlane = TargetPlane();
    if (!pPlane)
        return false;
    const bool bInside = m_nChannel == MASK_CHANNEL_INSIDE;
    if (bLeft)
    {
        const wxPoint p = ScreenToLogic(pt);
        const CPointI c(p.x, p.y);
        PaintDisc(*pPlane, c, nRadius, bInside ? INSIDE_SURE : OUTER_SURE, &m_pDoc->m_imgWork, &m_pDoc->m_imgSource);
        // A point off the image changes nothing but is remembered, so the next right click takes it back first.
        m_Seeds.push_back(c);
    }
    else if (!m_Seeds.empty())
    {
        const CPointI c = m_Seeds.back();
        m_Seeds.pop_back();
        // The whole disc goes back to unknown, pixels that were certain before the seed included.
        PaintDisc(*pPlane, c, nRadius, bInside ? INSIDE_UNKNOWN : OUTER_UNKNOWN, nullptr, nullptr);
    }
    m_pDoc->SetContentChangedFlag();
    UpdateButton();
    m_AutoApply.RunIfOn(*this);
    return true;
}
