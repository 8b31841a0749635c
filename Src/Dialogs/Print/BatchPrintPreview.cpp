// The batch print dialog's preview strip: the packed pages side by side, each copy drawn as its photo's thumbnail
// at its place, the strip sliding a page at a time, dimmed with the progress while the photos are prepared, the page
// being printed white with a red bar. Render thread, under the sprite's lock, except SetPreviewGeometry (main thread,
// before the first frame).
#include <algorithm>
#include <cmath>
#include <mutex>

#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/ImageCore/PrintManage/PrintManage.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"
#include "Src/Dialogs/Print/BatchPrintDlg.h"

namespace
{
const CPixel8 STRIP_BLACK(0, 0, 0, 255);
const CPixel8 PAGE_GREY(230, 230, 230, 255);
const CPixel8 PAGE_PRINTING(255, 255, 255, 255);
const CPixel8 PRINTING_BAR(255, 0, 0, 255);
constexpr int PRINTING_BAR_HEIGHT = 5;
// The strip moves half way to its page each frame and settles within these distances (pages).
constexpr double SCROLL_REST = 0.01;
constexpr double SCROLL_SNAP = 0.05;
// The thumbnail is reduced by the mean of 2 x 2 samples a pixel.
constexpr int COPY_SAMPLES = 2;
// BlendImage's scale of opacity: 256 is the layer's own alpha.
constexpr int BLEND_FULL = 256;
constexpr size_t PROGRESS_TEXT_CHARS = 256;
const wchar_t* const PROGRESS_FALLBACK = L"%d%%";
} // namespace

void CBatchPrintDlg::SetPreviewGeometry(const wxRect& rtPlace)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_rtPreview = rtPlace;
    m_nPagesPerRow = 1;
    if (m_Packer.m_nPH <= 0 || rtPlace.width <= 0 || rtPlace.height <= 0)
        return;
    m_dScale = double(rtPlace.height) / m_Packer.m_nPH;
    const int nStride = int(m_Packer.m_nPW * m_dScale) + PAGE_GAP;
    m_nPagesPerRow = std::max(1, rtPlace.width / nStride);
    const int nSpare = std::max(0, (rtPlace.width - nStride * m_nPagesPerRow) / 2);
    m_rtPreview.x += nSpare;
    m_rtPreview.width -= 2 * nSpare;
}

bool CBatchPrintDlg::StepScroll()
{
    const double dTarget = m_nFirstPage;
    if (std::fabs(m_dScroll - dTarget) <= SCROLL_REST)
        return false;
    m_dScroll = (m_dScroll + dTarget) / 2;
    if (std::fabs(m_dScroll - dTarget) < SCROLL_SNAP)
        m_dScroll = dTarget;
    return true;
}

bool CBatchPrintDlg::RenderBaseLayer(unsigned int now)
{
    const bool bRepaint = m_bRedraw;
    const bool bDrawn = CAlgorithmDialog::RenderBaseLayer(now);
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (StepScroll())
        SetPreviewRedraw();
    // The frame repainted (also when its animation asked for it during the base's pass) covers the strip.
    if (!bRepaint && !bDrawn && !m_bPreviewRedraw)
        return bDrawn;
    m_bPreviewRedraw = false;
    DrawPreview();
    UpdateRectangle(wxRect(), true);
    return true;
}

void CBatchPrintDlg::DrawPreview()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (!m_bmpCavas.m_pBits || m_rtPreview.width <= 0 || m_rtPreview.height <= 0)
        return;
    CBasicImageResource::FillSolidRect(&m_bmpCavas, m_rtPreview, STRIP_BLACK, FULL_OPACITY);
    const int nPages = m_Packer.GetPageCount();
    if (nPages == 0)
        return;
    const bool bPreparing = m_Output.m_nBusy == CBatchPrintOutput::BUSY_PREPARING;
    const int nOpacity = bPreparing ? DIMMED_OPACITY : FULL_OPACITY;
    const int w = int(m_Packer.m_nPW * m_dScale), h = int(m_Packer.m_nPH * m_dScale);
    const int k = int(m_dScroll);
    const int nRight = m_rtPreview.x + m_rtPreview.width;
    int x = m_rtPreview.x - int((w + PAGE_GAP) * (m_dScroll - k));
    const bool bAtRest = m_dScroll == double(m_nFirstPage);
    for (int i = k; i < m_nFirstPage + m_nPagesPerRow + 2 && i < nPages; ++i)
    {
        if (x >= nRight)
            break;
        const wxRect rtPage(x, m_rtPreview.y, w, h);
        // At rest only whole pages are shown.
        if (bAtRest && x + w > nRight)
            break;
        const int nLeft = std::max(x, m_rtPreview.x);
        const wxRect rtShown(nLeft, rtPage.y, std::min(x + w, nRight) - nLeft, h);
        const bool bPrinting = i == m_Output.m_nPrintingPage;
        CBasicImageResource::FillSolidRect(&m_bmpCavas, rtShown, bPrinting ? PAGE_PRINTING : PAGE_GREY, nOpacity);
        x += w + PAGE_GAP;
        for (const ONE_COPY* pCopy : m_Packer.m_rgPlaced)
            if (pCopy->nPage == i)
                DrawCopy(rtPage, pCopy, nOpacity);
        if (bPrinting)
            CBasicImageResource::FillSolidRect(
                &m_bmpCavas,
                wxRect(rtShown.x, rtShown.y + rtShown.height - PRINTING_BAR_HEIGHT, rtShown.width, PRINTING_BAR_HEIGHT),
                PRINTING_BAR, nOpacity);
    }
    if (!bPreparing)
        return;
    const std::wstring szText = SafeFormat(Str("PreparingCopies"), {GetProgress()}, PROGRESS_FALLBACK)
                                    .substr(0, PROGRESS_TEXT_CHARS);
    CHalvicImage8 text;
    if (!g_App.m_BasicRes.StringToBitmap(szText.c_str(), &text, nullptr, PROGRESS_TEXT_SIZE, 0, nullptr, false) ||
        !text.m_pBits)
        return;
    CBasicImageResource::BlendText(&m_bmpCavas, &text,
                                   m_rtPreview.x + (m_rtPreview.width - int(text.m_nWidth)) / 2,
                                   m_rtPreview.y + (m_rtPreview.height - int(text.m_nHeight)) / 2,
                                   g_App.m_Skin.m_rgSkinColor[0], m_rtPreview);
}

void CBatchPrintDlg::DrawCopy(const wxRect& rtPage, const ONE_COPY* pCopy, int nOpacity)
{
    if (!pCopy || !pCopy->pPhoto || !pCopy->pPhoto->imgThumb.m_pBits)
        return;
    // The copy at its size centred in its cell (shrunk into a cell it overhangs by the packing's tolerance).
    CRectI rtTarget;
    if (!CSheetPacker::FitCopyToCell(pCopy->dWidth, pCopy->dHeight, pCopy->rtCell, &rtTarget, nullptr))
        return;
    const int nLeft = int(rtTarget.x * m_dScale) + rtPage.x, nTop = int(rtTarget.y * m_dScale) + rtPage.y;
    const int nRight = int((rtTarget.x + rtTarget.width) * m_dScale) + rtPage.x;
    const int nBottom = int((rtTarget.y + rtTarget.height) * m_dScale) + rtPage.y;
    const int w = nRight - nLeft, h = nBottom - nTop;
    if (w <= 0 || h <= 0)
        return;
    const CHalvicImage8& thumb = pCopy->pPhoto->imgThumb;
    const bool bTurn = (w > h && thumb.m_nHeight > thumb.m_nWidth) || (h > w && thumb.m_nWidth > thumb.m_nHeight);
    CHalvicImage8 shown;
    if (bTurn)
    {
        CHalvicImage8 reduced;
        if (!FastSubSampleResize(&thumb, &reduced, h, w, COPY_SAMPLES, CRectI()) ||
            !CBatchPrintOutput::TurnAnticlockwise(reduced, &shown))
            return;
    }
    else if (!FastSubSampleResize(&thumb, &shown, w, h, COPY_SAMPLES, CRectI()))
    {
        return;
    }
    CBasicImageResource::BlendImage(&m_bmpCavas, &shown, nLeft, nTop, /*bBlendAlpha=*/true, m_rtPreview,
                                    nOpacity * BLEND_FULL / FULL_OPACITY);
}
