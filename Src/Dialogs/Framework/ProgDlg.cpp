// The progress box: its shape, its job, and what success, failure and cancel leave in the target.
#include "Src/Dialogs/Framework/ProgDlg.h"

#include <cstring>
#include <functional>
#include <memory>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/MaskRestore.h"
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
    if (m_pTarget && !CopyInBands(m_imgCopy, *m_pTarget))
        return false;

    // The box runs its own job: one still running for someone else is let finish first rather than aborted, since
    // its end would never reach this box to start the job again.
    pWorker->WaitWhileBusy();
    Preview();
    return true;
}

void CProgDlg::OnPreview()
{
    // A reading job's source is never written: the worker's interface takes it as a plain image.
    CHalvicImage16* pSrc = m_pSource ? const_cast<CHalvicImage16*>(m_pSource) : m_pTarget ? &m_imgCopy : nullptr;
    if (StartJob(m_Job, pSrc, m_pTarget, STEP_ID))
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
    // A reading job changed no image of the document.
    if (m_pDoc && !m_pSource)
    {
        if (const CChannel8* pSelection = m_pDoc->GetCurSelection())
            ApplyMask(pSelection);
        m_pDoc->SetContentChangedFlag();
    }
    CAlgorithmDialog::OnOK();
}

void CProgDlg::OnCancel()
{
    CAlgorithmDialog::OnCancel();
    RestoreTarget();
}

void CProgDlg::RestoreTarget()
{
    if (m_pTarget && m_imgCopy.m_pBits)
        CopyInBands(*m_pTarget, m_imgCopy);
}

void CProgDlg::ApplyMask(const CChannel8* pSelection)
{
    if (!m_pTarget || !m_pDoc || !pSelection)
        return;
    if (static_cast<int>(pSelection->m_nWidth) != m_pDoc->m_sizeCavas.width ||
        static_cast<int>(pSelection->m_nHeight) != m_pDoc->m_sizeCavas.height)
        return;
    CPointI ptOffset;
    if (const std::shared_ptr<COVLayer> pLayer = m_pDoc->GetLayer(m_pDoc->GetLayerIndexByImage(m_pTarget)))
        ptOffset = pLayer->m_ptOffset;
    // Each band refuses, as the whole would, a target whose size differs from the copy's.
    ForImageRows(*m_pTarget, [&](int nFrom, int nTo) {
        return RestoreOutsideMaskRows(m_pTarget, &m_imgCopy, pSelection, ptOffset, nFrom, nTo);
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
