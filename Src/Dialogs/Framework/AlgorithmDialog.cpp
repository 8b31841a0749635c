// The algorithm dialog base: starting and restarting previews on the worker, the progress bar, the end of a job,
// and leaving the worker idle and detached when the dialog closes.
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Dialogs/Framework/DialogLog.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"

namespace
{
// The worker and the host that tests put in place of g_AThread and the main window. Main thread.
IAlgorithmWorker* g_pWorkerOverride = nullptr;
IAlgorithmDialogHost* g_pHost = nullptr;

// The message shown when a job fails on its own.
const wchar_t* const ERROR_KEY = L"algorithmerror";

// Where the bar's colours come from: the dialog frame picture's background pixel and the skin's first grey.
constexpr int FRAME_BACKGROUND_X = 5;
constexpr int FRAME_BACKGROUND_Y = 5;
constexpr int SKIN_FILL_GREY = 0;
// Weight of the fill along the bar: from FILL_WEIGHT_START at the start to FILL_WEIGHT_START + FILL_WEIGHT_RISE at
// its end, halved on every STRIPE_PERIOD-th pixel for the darker stripes.
constexpr int FILL_WEIGHT_START = 64;
constexpr int FILL_WEIGHT_RISE = 128;
constexpr int STRIPE_PERIOD = 5;
constexpr int WEIGHT_ONE = 256;

// The fill weight of a bar pixel d pixels from the bar's start, on a bar nLength pixels long that is filled up to
// nFilled pixels (inclusive); 0 beyond it.
int FillWeight(int d, int nLength, int nFilled)
{
    if (d > nFilled)
        return 0;
    const int h = d * FILL_WEIGHT_RISE / nLength + FILL_WEIGHT_START;
    return d % STRIPE_PERIOD == 0 ? h / 2 : h;
}
} // namespace

CAlgorithmDialog::CAlgorithmDialog() = default;

CAlgorithmDialog::~CAlgorithmDialog()
{
    // A dialog torn down with its job still queued or running (its initialisation failed after a preview started)
    // must not leave the worker writing into images it owns, nor posting to it.
    IAlgorithmWorker* pWorker = GetWorker();
    if (pWorker && (m_bJobPending || pWorker->GetCallSprite() == this))
    {
        if (pWorker->GetCallSprite() == this)
            pWorker->Abort();
        ReleaseWorker();
    }
}

IAlgorithmWorker* CAlgorithmDialog::GetWorker()
{
    return g_pWorkerOverride ? g_pWorkerOverride : g_AThread;
}

void CAlgorithmDialog::SetWorker(IAlgorithmWorker* pWorker)
{
    g_pWorkerOverride = pWorker;
}

IAlgorithmDialogHost* CAlgorithmDialog::GetHost()
{
    return g_pHost;
}

void CAlgorithmDialog::SetHost(IAlgorithmDialogHost* pHost)
{
    g_pHost = pHost;
}

// ==================================================================== jobs

void CAlgorithmDialog::Preview()
{
    UpdateData(true);
    IAlgorithmWorker* pWorker = GetWorker();
    if (!pWorker)
        return;
    // While this dialog's job is out (running, or ended with its end message still on the way), the change is kept
    // for that end: one abort, then one restart with whatever the controls hold then. A job of someone else is not
    // aborted: the worker's DoAlgorithm waits for it.
    if (m_bJobPending && pWorker->GetCallSprite() == this)
    {
        if (!m_bRePreview)
        {
            m_bRePreview = true;
            if (pWorker->IsBusy())
                AbortJob();
        }
        return;
    }
    m_bJobPending = false;
    RunPreview();
}

void CAlgorithmDialog::RunPreview()
{
    if (IAlgorithmWorker* pWorker = GetWorker())
        pWorker->SetCallSprite(this);
    OnPreview();
}

bool CAlgorithmDialog::StartJob(const CAlgorithmJob& job, CHalvicImage16* pSrc, CHalvicImage16* pDst, int nStepID)
{
    IAlgorithmWorker* pWorker = GetWorker();
    if (!pWorker || job.IsEmpty())
        return false;
    pWorker->SetCallSprite(this);
    if (pWorker->DoAlgorithm(job.GetAlgorithm(), pSrc, pDst, job.GetRecord(), nStepID) != 0)
        return false;
    m_bJobPending = true;
    m_bAbortAsked = false;
    return true;
}

void CAlgorithmDialog::AbortJob()
{
    if (IAlgorithmWorker* pWorker = GetWorker())
    {
        m_bAbortAsked = true;
        pWorker->Abort();
    }
}

void CAlgorithmDialog::ReleaseWorker()
{
    if (IAlgorithmWorker* pWorker = GetWorker())
    {
        pWorker->WaitWhileBusy();
        if (pWorker->GetCallSprite() == this)
            pWorker->SetCallSprite(nullptr);
    }
    m_bJobPending = false;
    m_bRePreview = false;
}

void CAlgorithmDialog::OnPreview()
{
}

void CAlgorithmDialog::OnStepEnd(int /*nStep*/, int nOk)
{
    // A job this dialog aborted (for a restart, or on Cancel) usually ends as failed; that is no error to report.
    if (nOk == 0 && !m_bAbortAsked)
        ShowDialogMessage(g_App.m_StringTab.Str(ERROR_KEY), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
    if (m_bRePreview)
    {
        m_bRePreview = false;
        RunPreview();
    }
    SetRedrawFlag();
}

bool CAlgorithmDialog::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_ALGORITHM_PROGRESS)
    {
        if (pMes->wParam < ALGORITHM_END_BASE)
        {
            SetProgress(static_cast<int>(pMes->wParam));
        }
        else
        {
            const int nStep = static_cast<int>(std::min<uint64_t>(pMes->wParam - ALGORITHM_END_BASE, INT_MAX));
            m_bJobPending = false;
            const int nOk = static_cast<int32_t>(pMes->lParam);
            OnStepEnd(nStep, nOk);
            g_App.WriteLog(wxString::Format(wxS("Preview ended: step %d, ok %d"), nStep, nOk != 0 ? 1 : 0));
            // The abort belonged to the job that just ended, unless OnStepEnd started the next one.
            if (!m_bJobPending)
                m_bAbortAsked = false;
            SetProgress(PROGRESS_MIN);
        }
    }
    return CDialogSprite::ProcessMessage(pMes);
}

// ==================================================================== opening and closing

COVDoc* CAlgorithmDialog::GetDocument()
{
    return g_pHost ? g_pHost->GetCurEditingDoc() : nullptr;
}

bool CAlgorithmDialog::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    m_pDoc = GetDocument();
    m_pHistory = m_bRecordHistory && g_pHost ? g_pHost->GetCurHistory() : nullptr;
    // Logged before the derived dialog starts its first preview, which may write into the layer.
    LogDialogOpened(GetLayoutName(), m_pDoc);
    return true;
}

void CAlgorithmDialog::OnModalEnded(int nEndCode)
{
    // The worker is idle and the layer holds what the dialog left: the result, or the layer as opened.
    LogDialogEnded(GetLayoutName(), nEndCode, m_pDoc);
}

void CAlgorithmDialog::OnOK()
{
    ReleaseWorker();
    CDialogSprite::OnOK();
}

void CAlgorithmDialog::OnCancel()
{
    StopJob();
    CDialogSprite::OnCancel();
}

void CAlgorithmDialog::StopJob()
{
    // Only this dialog's job is cut short; a job of someone else is waited for.
    IAlgorithmWorker* pWorker = GetWorker();
    if (pWorker && pWorker->GetCallSprite() == this)
        AbortJob();
    ReleaseWorker();
}

bool CAlgorithmDialog::BackupStep(int nType, int nLayerIndex, const wchar_t* pszStepName, bool bReplayable,
                                  uint16_t nStepID, const void* pParam, int nParamLen)
{
    if (!m_bRecordHistory || !m_pHistory)
        return false;
    const bool bRecorded = TellIfNotRecorded(
        m_pHistory->Backup(nType, nLayerIndex, pszStepName, bReplayable, nStepID, pParam, nParamLen));
    if (bRecorded)
        g_App.WriteLog(wxString::Format(wxS("History step: %s, id %u, %d bytes, replayable %d"),
                                        wxString(pszStepName ? pszStepName : L""), unsigned(nStepID), nParamLen,
                                        bReplayable ? 1 : 0));
    return bRecorded;
}

void CAlgorithmDialog::MovMax(int nMargin)
{
    wxRect area;
    if (g_pHost)
        area = g_pHost->GetWorkArea();
    else if (GetTopWnd())
        area = wxRect(wxPoint(0, 0), GetTopWnd()->GetCanvasSize());
    const int nHalf = nMargin / 2;
    MoveSprite(wxRect(area.x + nMargin, area.y + nHalf, area.width - 2 * nMargin, area.height - 2 * nHalf));
    GetCloseButton().MoveSprite(MOVED_CLOSE_X, MOVED_CLOSE_Y, CLOSE_SIZE, CLOSE_SIZE);
}

// ==================================================================== progress bar

void CAlgorithmDialog::SetProgress(int nPercent)
{
    const int n = std::clamp(nPercent, PROGRESS_MIN, PROGRESS_MAX);
    if (m_nProgress.exchange(n) != n)
        m_bProgressChanged = true;
}

bool CAlgorithmDialog::RenderBaseLayer(unsigned int now)
{
    // A repainted frame covers the bar, so the bar is drawn again with it.
    const bool bFrame = CDialogSprite::RenderBaseLayer(now);
    if (!bFrame && !m_bProgressChanged)
        return false;
    DrawProgress();
    return true;
}

void CAlgorithmDialog::DrawProgress()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    // The flag goes before the value is read: a percent stored meanwhile sets it again for the next pass.
    m_bProgressChanged = false;
    const int nPercent = m_nProgress.load();
    CHalvicImage8& canvas = m_bmpCavas;
    const wxRect rc = m_rectProgress;
    if (rc.width <= 0 || rc.height <= 0 || !canvas.m_pBits)
        return;
    if (rc.x < 0 || rc.y < 0 || rc.x + rc.width > static_cast<int>(canvas.m_nWidth) ||
        rc.y + rc.height > static_cast<int>(canvas.m_nHeight))
        return;

    const CHalvicImage8& frame = GetFramePicture();
    const int nFill = g_App.m_Skin.m_rgSkinColor[SKIN_FILL_GREY].GetGray2();
    const int nBase = frame.m_pBits && frame.m_nWidth > FRAME_BACKGROUND_X && frame.m_nHeight > FRAME_BACKGROUND_Y
                          ? frame.GetPixel(FRAME_BACKGROUND_X, FRAME_BACKGROUND_Y).GetGray2()
                          : nFill;
    auto paint = [&](int x, int y, int w, int h, int nWeight) {
        const uint8_t g = static_cast<uint8_t>((nBase * (WEIGHT_ONE - nWeight) + nFill * nWeight) / WEIGHT_ONE);
        for (int yy = y; yy < y + h; yy++)
        {
            CPixel8* p = canvas.GetBuffer(x, yy);
            for (int xx = 0; xx < w; xx++, p++)
                p->b = p->g = p->r = g;
        }
    };
    if (rc.width > rc.height)
    {
        // Filled from the left: column d lies d pixels from the left edge.
        const int nFilled = rc.width * nPercent / PROGRESS_MAX;
        for (int d = 0; d < rc.width; d++)
            paint(rc.x + d, rc.y, 1, rc.height, FillWeight(d, rc.width, nFilled));
    }
    else
    {
        // Filled from the bottom: row y lies d = bottom - y pixels above the bottom edge (exclusive), so a percent
        // of 0 fills nothing.
        const int nFilled = rc.height * nPercent / PROGRESS_MAX;
        const int nBottom = rc.y + rc.height;
        for (int y = rc.y; y < nBottom; y++)
            paint(rc.x, y, rc.width, 1, FillWeight(nBottom - y, rc.height, nFilled));
    }
    UpdateRectangle(rc, true);
}
