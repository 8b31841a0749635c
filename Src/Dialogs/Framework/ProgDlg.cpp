// The progress box: its shape, its job, and what success, failure and cancel leave in the target.
#include "Src/Dialogs/Framework/ProgDlg.h"

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/MaskRestore.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"

namespace
{
const wchar_t* const LAYOUT_NAME = L"IDD_DLG_OKCANCEL";

// fnRows over the image's rows in bands on the helper pool: a photo is hundreds of megabytes, which one pass on the
// main thread would take long over while the user waits for the box. Every band runs, here when the pool cannot
// take them.
void ForImageRows(const CHalvicImage16& img, const std::function<bool(int, int)>& fnRows)
{
    RunPointRows(static_cast<int>(img.m_nWidth), static_cast<int>(img.m_nHeight), fnRows);
}

// Copies src into dst, made at src's size; the system clears dst's new pages on their first write, which the bands
// share out too. False when dst cannot be had.
bool CopyInBands(CHalvicImage16& dst, const CHalvicImage16& src)
{
    if (src.m_pBits == nullptr || !dst.Create(src.m_nWidth, src.m_nHeight))
        return false;
    const size_t nRowBytes = size_t(src.m_nWidth) * sizeof(CPixel16);
    ForImageRows(src, [&](int nFrom, int nTo) {
        std::memcpy(dst.GetBuffer(0, nFrom), src.GetBuffer(0, nFrom), nRowBytes * size_t(nTo - nFrom));
        return true;
    });
    return true;
}
} // namespace

CProgDlg::CProgDlg(const CAlgorithmJob& job, const wchar_t* pszTitle, CHalvicImage16* pImage)
    : m_Job(job), m_szTitle(pszTitle ? pszTitle : L""),
      m_bHasTitle(pszTitle && *pszTitle), m_pImage(pImage)
{
}

CProgDlg::~CProgDlg() = default;

bool CProgDlg::OnInitDialog()
{
    if (!CAlgorithmDialog::OnInitDialog())
        return false;
    IAlgorithmWorker* pWorker = GetWorker();
    if (!pWorker)
        return false;

    const wxRect rc = m_rectInParent;
    const wxPoint ptCentre(rc.x + rc.width / 2, rc.y + rc.height / 2);
    MoveSprite(wxRect(ptCentre.x - CENTRE_TO_LEFT, ptCentre.y - CENTRE_TO_TOP, BOX_WIDTH, BOX_HEIGHT));
    GetCloseButton().MoveSprite(MOVED_CLOSE_X, MOVED_CLOSE_Y, CLOSE_SIZE, CLOSE_SIZE);
    for (unsigned int nID : {ID_OK, ID_CANCEL})
        if (CDialogControl* pButton = GetDlgItem(nID))
            pButton->ShowSprite(false);
    m_rectProgress = wxRect(BAR_X, BAR_Y, BAR_WIDTH, BAR_HEIGHT);

    if (m_bHasTitle && !SetTitle(m_szTitle, TITLE_MAX_WIDTH))
        return false;

    if (!m_pSource)
        m_pTarget = m_pImage ? m_pImage : (m_pDoc ? m_pDoc->GetCurImage() : nullptr);
    if (m_pTarget && !CopyInBands(m_imgResult, *m_pTarget))
        return false;

    // The box runs its own job: one still running for someone else is let finish first rather than aborted, since
    // its end would never reach this box to start the job again.
    pWorker->WaitWhileBusy();
    Preview();
    return true;
}

void CProgDlg::OnPreview()
{
    // The job's source is never written (a reading job's image, or the target): the worker's interface takes it as
    // a plain image.
    CHalvicImage16* pSrc = m_pSource ? const_cast<CHalvicImage16*>(m_pSource) : m_pTarget;
    if (StartJob(m_Job, pSrc, m_pTarget ? &m_imgResult : nullptr, STEP_ID))
        return;
    // Nothing will end on its own: the box ends as a failed job would, once its loop runs.
    if (CRenderCore* pWnd = GetTopWnd())
        pWnd->PostMessage(this, MSG_ALGORITHM_PROGRESS, ALGORITHM_END_BASE + STEP_ID, 0, nullptr);
}

void CProgDlg::OnStepEnd(int /*nStep*/, int nOk)
{
    if (nOk == 0)
    {
        OnCancel();
        return;
    }
    if (m_pTarget)
    {
        if (m_pDoc)
            if (const CChannel8* pSelection = m_pDoc->GetCurSelection())
                ApplyMask(pSelection);
        PutResultIntoTarget();
    }
    // A reading job changed no image of the document.
    if (m_pDoc && !m_pSource)
        m_pDoc->SetContentChangedFlag();
    CAlgorithmDialog::OnOK();
}

std::shared_ptr<COVLayer> CProgDlg::TargetLayer() const
{
    return m_pDoc && m_pTarget ? m_pDoc->GetLayer(m_pDoc->GetLayerIndexByImage(m_pTarget)) : nullptr;
}

void CProgDlg::PutResultIntoTarget()
{
    const std::shared_ptr<COVLayer> pLayer = TargetLayer();
    if (!pLayer)
    {
        SwapPlanes(*m_pTarget, m_imgResult);
        return;
    }
    // Only the blocks change hands under the locks; the former pixels stay with the box until it ends.
    std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
    std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
    SwapPlanes(*m_pTarget, m_imgResult);
}

void CProgDlg::ApplyMask(const CChannel8* pSelection)
{
    if (!m_pTarget || !m_pDoc || !pSelection)
        return;
    if (static_cast<int>(pSelection->m_nWidth) != m_pDoc->m_sizeCavas.width ||
        static_cast<int>(pSelection->m_nHeight) != m_pDoc->m_sizeCavas.height)
        return;
    CPointI ptOffset;
    if (const std::shared_ptr<COVLayer> pLayer = TargetLayer())
        ptOffset = pLayer->m_ptOffset;
    // Each band refuses, as the whole would, a result whose size differs from the target's. The target is only
    // read here, as the view reads it: it is written once, when the result goes into it.
    ForImageRows(m_imgResult, [&](int nFrom, int nTo) {
        return RestoreOutsideMaskRows(&m_imgResult, m_pTarget, pSelection, ptOffset, nFrom, nTo);
    });
}

bool ProgressBox(const CAlgorithmJob& job, const wchar_t* pszTitle, CHalvicImage16* pImage)
{
    CProgDlg dlg(job, pszTitle, pImage);
    if (!dlg.Create(LAYOUT_NAME, wxRect()))
        return false;
    return dlg.DoModal() == CDialogSprite::ID_OK;
}

bool ProgressBoxReading(const CAlgorithmJob& job, const wchar_t* pszTitle, const CHalvicImage16* pSource)
{
    CProgDlg dlg(job, pszTitle, nullptr);
    dlg.ReadOnly(pSource);
    if (!dlg.Create(LAYOUT_NAME, wxRect()))
        return false;
    return dlg.DoModal() == CDialogSprite::ID_OK;
}
