// The in/out page: its planes and parameter page, the extraction run and its end, the tool hook with the segment map,
// stroke growing and the view's in/out layers.
#include "Src/Mask/Pages/InOutMaskPage.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"
#include "Src/Algorithm/Matting/InOut/TrimapMatting.h"
#include "Src/Algorithm/Matting/Strokes/ImageSegment.h"
#include "Src/Algorithm/Matting/Strokes/StrokeGrowRun.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Dialogs/Framework/ProgDlg.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Mask/Tools/MaskTool.h"

namespace
{
// Labels of the stroke plane.
constexpr uint8_t STROKE_DROP = 1;
constexpr uint8_t STROKE_KEEP = 3;
// The stroke grower's verdict that the classifier does not separate the photo's object from its background.
constexpr int GROWER_UNSUITED = 0;

// The trimap levels of the logged trimap: what the matting reads from the two masks.
constexpr uint8_t TRIMAP_OUTSIDE = 0;
constexpr uint8_t TRIMAP_UNKNOWN = 128;
constexpr uint8_t TRIMAP_INSIDE = 255;
constexpr uint8_t MASK_LEVEL = 128; // the inside counts above it, the matte area from it on

// The plane of a channel, or null when the channel is missing or has none.
CChannel8* PlaneOf(const CMaskDoc& doc, int nChannel)
{
    CChannel8* pChannel = doc.GetChannel(nChannel);
    return pChannel && pChannel->m_pBits ? pChannel : nullptr;
}

// Writes the run's two masks as one grey PNG trimap as the matting reads them (inside 255, matte area 128, the
// rest 0); false when a mask is missing, the sizes differ or the file cannot be written.
bool WriteTrimap(const CChannel8* pInside, const CChannel8* pArea, const wxString& szPath)
{
    if (!pInside || !pArea || !pInside->m_pBits || !pArea->m_pBits || pInside->m_nWidth != pArea->m_nWidth ||
        pInside->m_nHeight != pArea->m_nHeight)
        return false;
    const uint32_t w = pInside->m_nWidth, h = pInside->m_nHeight;
    CKitImage kit(KIT_FORMAT_PNG);
    if (!kit.Create(w, h, 8, KIT_FORMAT_PNG))
        return false;
    for (uint32_t y = 0; y < h; ++y)
    {
        uint8_t* pRow = kit.GetBits(h - 1 - y); // the kit stores the bottom row first
        for (uint32_t x = 0; x < w; ++x)
        {
            const size_t i = size_t(y) * w + x;
            pRow[x] = pInside->m_pBits[i] > MASK_LEVEL    ? TRIMAP_INSIDE
                      : pArea->m_pBits[i] >= MASK_LEVEL ? TRIMAP_UNKNOWN
                                                        : TRIMAP_OUTSIDE;
        }
    }
    return kit.Save(szPath.utf8_str().data(), KIT_FORMAT_PNG);
}

// With the log on, each run's trimap is kept beside the log file (numbered through the process) so that whoever
// reads the log can run the same matting again; the log line names the file.
void LogRunStart(int nMode, const CChannel8* pInside, const CChannel8* pArea)
{
    if (!g_App.m_bLog)
        return;
    static std::atomic<int> s_nRun{0};
    const wxString szLog(Str("logpath"));
    const wxString szTrimap = wxString::Format(wxS("%s.trimap-%d.png"), szLog, ++s_nRun);
    if (WriteTrimap(pInside, pArea, szTrimap))
        g_App.WriteLog(wxString::Format(wxS("In/out run started: mode %d, trimap %s"), nMode, szTrimap));
    else
        g_App.WriteLog(wxString::Format(wxS("In/out run started: mode %d, no trimap"), nMode));
}
} // namespace

CInOutMaskPage::CInOutMaskPage(const wchar_t* pszName)
    : CMaskPage(pszName), m_SegmentJob([this] {
          // The worker filled the job's source and map: the segmentation runs as its nested step.
          m_Segmenter.m_pSrcImage = m_SegmentJob.m_pSrcImage;
          m_Segmenter.m_pParam = m_SegmentJob.m_pParam;
          m_Segmenter.SetProgressInfo(&m_SegmentJob, 0, 100);
          return m_Segmenter.DoAlgorithm();
      }),
      m_ParamPage(L"")
{
    m_nClassID |= SPRITE_KIND_INOUT_PAGE;
}

// The base's destructor frees the sprites while the parameter page still exists.
CInOutMaskPage::~CInOutMaskPage()
{
    Free(true);
}

bool CInOutMaskPage::OnCreate()
{
    if (!CMaskPage::OnCreate())
        return false;
    if (m_bStartWithStroke)
        if (CMaskTool* pTool = FindTool(CInOutParamPage::TOOL_OUT_STROKE))
            SelectTool(pTool);
    return true;
}

void CInOutMaskPage::OnAddPage()
{
    GetDoc().PrepareMask(MASK_INOUT_CHANNELS);
    m_ParamPage.m_pMaskPage = this;
    m_ParamPage.SetName(Str("masksettings"));
    // The return button is made after the side pages; the base leaves it disabled until a run changed the alpha.
    GetFrames().AddPage(&m_ParamPage, PARAM_PAGE_PRIORITY, PARAM_PAGE_HEIGHT);
}

// ==================================================================== runs

void CInOutMaskPage::OnMatting(bool bRestart)
{
    m_nRunMode = INOUT_MODE_MATTING;
    m_bRestart = bRestart;
    if (bRestart)
        SelectTool(nullptr);
    Preview();
}

void CInOutMaskPage::OnDefaultProcess()
{
    CSButton& btnApply = m_ParamPage.GetApplyButton();
    if (btnApply.m_nMemID && btnApply.IsEnable())
        OnMatting(/*bRestart=*/true);
}

void CInOutMaskPage::OnPreview()
{
    // The run takes the worker: a segmentation started ahead ends first, so its end reaches this page.
    FinishSegmentAhead();
    CMaskDoc& doc = GetDoc();
    m_param.nMode = static_cast<uint8_t>(m_nRunMode);
    CheckInOutReverse();
    m_param.pchInside = doc.GetChannelCount() > MASK_CHANNEL_INSIDE ? doc.m_rgpChannels[MASK_CHANNEL_INSIDE] : nullptr;
    m_param.pchArea = doc.GetChannelCount() > MASK_CHANNEL_OUTER ? doc.m_rgpChannels[MASK_CHANNEL_OUTER] : nullptr;
    LogRunStart(m_nRunMode, m_param.pchInside.get(), m_param.pchArea.get());
    if (StartRun({m_Accelerator, m_param}, &doc.m_imgSource, &doc.m_imgWork, RUN_STEP))
        return;
    // No worker took the run: it ends here as a failed one, so the user hears of it and the button comes back.
    OnStepEnd(RUN_STEP, 0);
}

void CInOutMaskPage::OnStepEnd(int nStep, int nOk)
{
    g_App.WriteLog(wxString::Format(wxS("In/out run ended: step %d, ok %d"), nStep, nOk));
    // A run that ended while a newer one waits is replaced by that one at once: only the newer result is kept.
    if (nOk == 1 && nStep == RUN_STEP && !IsRePreviewPending())
    {
        CMaskDoc& doc = GetDoc();
        m_ParamPage.UpdateCurve(&doc.m_imgWork);
        m_ParamPage.SetRedrawFlag();
        CMaskTool* pTool = GetView().GetTool();
        if (!pTool || !CInOutParamPage::KeepsMarksShown(pTool->GetID()))
            m_ParamPage.m_bShowInside = m_ParamPage.m_bShowOutside = false;
        doc.SetContentChangedFlag();
        m_ParamPage.UpdateInterface();
        TellIfNotRecorded(
            GetHistory().Backup(m_bRestart ? MASK_HIS_RESTART : MASK_HIS_FULL, Str("hisInoutMatte"), 0, nullptr));
        CSButton& btnReturn = GetReturnButton();
        if (btnReturn.m_nMemID)
        {
            const bool bModified = HaveModified();
            btnReturn.EnableButton(bModified);
            btnReturn.Check(bModified);
        }
    }
    m_ParamPage.OnThreadEnd();
    CMaskPage::OnStepEnd(nStep, nOk);
}

bool CInOutMaskPage::CheckInOutReverse()
{
    CMaskDoc& doc = GetDoc();
    CChannel8* pInside = PlaneOf(doc, MASK_CHANNEL_INSIDE);
    CChannel8* pOuter = PlaneOf(doc, MASK_CHANNEL_OUTER);
    if (!pInside || !pOuter || pInside->m_nbyteSize != pOuter->m_nbyteSize)
        return false;
    // Any value but 0 counts as set here, while the matting reads the inside above 128 and the area from 128 on: an
    // anti-aliased edge of 1..127 decides the swap but is no mark for the matting.
    const uint8_t* pIn = pInside->m_pBits;
    const uint8_t* pOut = pOuter->m_pBits;
    for (uint32_t i = 0; i < pOuter->m_nbyteSize; ++i)
        if (pOut[i] != 0 && pIn[i] == 0)
            return false;
    std::swap_ranges(pInside->m_pBits, pInside->m_pBits + pInside->m_nbyteSize, pOuter->m_pBits);
    return true;
}

// ==================================================================== tools and the segment map

bool CInOutMaskPage::OnSelectTool(CMaskTool* pTool)
{
    // A tool may start jobs of its own on the worker, which then reports to it: a segmentation started ahead ends
    // first, so its end reaches this page.
    if (pTool)
        FinishSegmentAhead();
    m_ParamPage.m_bShowTrimap = false;
    m_ParamPage.m_bShowSegment = false;
    const int nMode = pTool ? CInOutParamPage::StrokeModeOf(pTool->GetID()) : CInOutParamPage::STROKE_MODE_NONE;
    if (nMode == CInOutParamPage::STROKE_MODE_NONE)
        return true;
    if (nMode == CInOutParamPage::STROKE_MODE_SEGMENT || nMode == CInOutParamPage::STROKE_MODE_SMART)
    {
        if (!m_chSegments.m_pBits && !BuildSegment())
            return false;
        g_App.WriteLog("In/out segments ready");
        m_ParamPage.m_bShowSegment = true;
    }
    m_ParamPage.m_bShowTrimap = true;
    return true;
}

bool CInOutMaskPage::BuildSegment()
{
    if (FinishSegmentAhead())
        return true;
    // The segmentation runs on the worker behind the box and blocks the page until it ends, as stroke growing does.
    CImageSegment segment;
    // The segmentation only reads the photo: the box copies nothing.
    if (ProgressBoxReading({segment, m_chSegments}, Str("maskBuildSegment"), &GetDoc().m_imgSource))
    {
        g_App.WriteLog("In/out segments built");
        return true;
    }
    // A failed or cancelled run may have left part of a map: none is kept, so the next choice segments again.
    m_chSegments.Free();
    g_App.WriteLog("In/out segments not built");
    return false;
}

bool CInOutMaskPage::StartSegmentAhead()
{
    IAlgorithmWorker* pWorker = CAlgorithmDialog::GetWorker();
    if (m_chSegments.m_pBits || m_bSegmentOut || !pWorker || pWorker->IsBusy())
        return false;
    pWorker->SetCallSprite(this);
    // The segmentation only reads the photo, which stays unchanged while the page lives.
    if (pWorker->DoAlgorithm(&m_SegmentJob, &GetDoc().m_imgSource, nullptr, &m_chSegments, SEGMENT_STEP) != 0)
        return false;
    m_bSegmentOut = true;
    m_bSegmentEndDue = true;
    g_App.WriteLog("In/out segmentation started ahead");
    return true;
}

bool CInOutMaskPage::FinishSegmentAhead()
{
    if (m_bSegmentOut)
    {
        // Once the worker is idle the job's result is known; its end message, still on its way, then finds
        // nothing out.
        if (IAlgorithmWorker* pWorker = CAlgorithmDialog::GetWorker())
            pWorker->WaitWhileBusy();
        EndSegmentAhead(m_SegmentJob.m_bOk);
    }
    return m_chSegments.m_pBits != nullptr;
}

void CInOutMaskPage::EndSegmentAhead(bool bOk)
{
    if (!m_bSegmentOut)
        return;
    m_bSegmentOut = false;
    if (bOk)
    {
        g_App.WriteLog("In/out segments built");
        return;
    }
    m_chSegments.Free();
    g_App.WriteLog("In/out segments not built");
}

void CInOutMaskPage::OnPictureShown()
{
    CMaskPage::OnPictureShown();
    if (m_bSegmentAhead)
        StartSegmentAhead();
}

bool CInOutMaskPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // The segmentation works unseen: its progress moves no bar, and its end is no run's end, so the matting page
    // base sees neither.
    const bool bProgress = pMes && pMes->nMessage == MSG_ALGORITHM_PROGRESS;
    if (bProgress && pMes->wParam == ALGORITHM_END_BASE + SEGMENT_STEP)
    {
        m_bSegmentEndDue = false;
        EndSegmentAhead(pMes->lParam == 1 && m_SegmentJob.m_bOk);
        return CSTabPage::ProcessMessage(pMes);
    }
    // Its percents come before its end, also when a tool that waited for it has taken the map already.
    if (bProgress && pMes->wParam < ALGORITHM_END_BASE && m_bSegmentEndDue)
        return CSTabPage::ProcessMessage(pMes);
    return CMaskPage::ProcessMessage(pMes);
}

const CInOutMaskPage::STROKE_COUNT* CInOutMaskPage::CurrentStrokeCount() const
{
    const CMaskDoc& doc = GetDoc();
    const CChannel8* pStroke =
        doc.GetChannelCount() >= MASK_INOUT_CHANNELS ? PlaneOf(doc, MASK_CHANNEL_STROKE) : nullptr;
    if (!m_bStrokeCounted || !pStroke || pStroke != m_StrokeCount.pPlane || pStroke->m_pBits != m_StrokeCount.pBits ||
        GetHistory().m_nReplays != m_StrokeCount.nReplays)
        return nullptr;
    return &m_StrokeCount;
}

unsigned CInOutMaskPage::GetStrokeStatus() const
{
    const CMaskDoc& doc = GetDoc();
    const CChannel8* pStroke =
        doc.GetChannelCount() >= MASK_INOUT_CHANNELS ? PlaneOf(doc, MASK_CHANNEL_STROKE) : nullptr;
    if (!pStroke)
        return 0;
    if (!CurrentStrokeCount())
    {
        STROKE_COUNT count;
        count.pPlane = pStroke;
        count.pBits = pStroke->m_pBits;
        count.nReplays = GetHistory().m_nReplays;
        for (uint32_t i = 0; i < pStroke->m_nbyteSize; ++i)
        {
            count.nDrop += pStroke->m_pBits[i] == STROKE_DROP;
            count.nKeep += pStroke->m_pBits[i] == STROKE_KEEP;
        }
        m_StrokeCount = count;
        m_bStrokeCounted = true;
    }
    return (m_StrokeCount.nKeep > 0 ? STROKE_HAS_KEEP : 0u) | (m_StrokeCount.nDrop > 0 ? STROKE_HAS_DROP : 0u);
}

void CInOutMaskPage::CountStrokeWrite(int64_t nKeep, int64_t nDrop)
{
    // A count of another plane, or of pixels put back since, is taken anew at the next question anyway.
    if (!CurrentStrokeCount())
        return;
    m_StrokeCount.nKeep += nKeep;
    m_StrokeCount.nDrop += nDrop;
}

bool CInOutMaskPage::NeedShowSegment() const
{
    const CMaskTool* pTool = GetView().GetTool();
    if (!pTool)
        return false;
    const unsigned int nID = pTool->GetID();
    if (nID == CInOutParamPage::TOOL_OUT_STROKE)
        return GetStrokeStatus() <= STROKE_HAS_DROP;
    return nID == CInOutParamPage::TOOL_IN_SEGMENT || nID == CInOutParamPage::TOOL_OUT_SEGMENT;
}

bool CInOutMaskPage::GenerateTrimapByStroke(bool bySegments)
{
    // The grower takes the worker behind the box, which then reports to the box.
    FinishSegmentAhead();
    CMaskDoc& doc = GetDoc();
    if (doc.GetChannelCount() < MASK_INOUT_CHANNELS || !PlaneOf(doc, MASK_CHANNEL_STROKE))
        return false;
    // The masks grow into scratch planes, so a grow that fails half-way leaves the document's masks as they were.
    CStrokeGrowRun::_PARAM_ param;
    param.pStroke = doc.m_rgpChannels[MASK_CHANNEL_STROKE];
    param.pInside = std::make_shared<CChannel8>();
    param.pOuter = std::make_shared<CChannel8>();
    param.pPhoto = &doc.m_imgSource;
    param.pSegments = m_chSegments.m_pBits ? &m_chSegments : nullptr;
    param.bBySegments = bySegments;
    bool bGrown = false;
    // Nothing to grow over without a segment map.
    if (!bySegments || param.pSegments)
    {
        // The classifier takes long on large photos: it runs on the worker behind the progress box, which blocks
        // the page until it ends, as segmenting does.
        CStrokeGrowRun grow;
        bGrown = ProgressBox({grow, param}, Str("inprog"), nullptr);
        if (bGrown && !bySegments)
            m_ParamPage.ShowStrokeWarning(grow.GetVerdict() == GROWER_UNSUITED);
    }
    CChannel8* pDocInside = doc.GetChannel(MASK_CHANNEL_INSIDE);
    CChannel8* pDocOuter = doc.GetChannel(MASK_CHANNEL_OUTER);
    bGrown = bGrown && pDocInside && pDocOuter;
    if (bGrown)
    {
        // The view draws the masks from the render thread.
        std::lock_guard<std::recursive_mutex> lock(GetView().m_csLock);
        SwapPlanes(*pDocInside, *param.pInside);
        SwapPlanes(*pDocOuter, *param.pOuter);
    }
    if (!bGrown)
    {
        g_App.WriteLog(wxS("In/out marks could not be grown"));
        return false;
    }
    doc.SetContentChangedFlag();
    g_App.WriteLog(wxString::Format(wxS("In/out marks grown: stroke status %u"), GetStrokeStatus()));
    return true;
}

// ==================================================================== the view's layers

bool CInOutMaskPage::GetInOutSwitches(MASK_VIEW_SWITCHES* pSwitches)
{
    if (!pSwitches)
        return false;
    // A map the segmentation started ahead is still writing is not shown.
    pSwitches->pSegments = m_chSegments.m_pBits && !m_bSegmentOut ? &m_chSegments : nullptr;
    pSwitches->bShowTrimap = m_ParamPage.m_bShowTrimap;
    pSwitches->bShowMarks = m_ParamPage.m_bShowSegment;
    pSwitches->bShowSegmentBorders = NeedShowSegment();
    pSwitches->bShowInsideOutline = m_ParamPage.m_bShowInside;
    pSwitches->bShowOuterOutline = m_ParamPage.m_bShowOutside;
    return true;
}
