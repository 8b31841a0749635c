// CAlgorithmDialog: the base of every modal dialog that runs an image algorithm on the algorithm worker while it stays
// open: the filter dialogs, the progress box, the geometry, resize and batch dialogs. It keeps the dialog's side of
// the worker's messages (MSG_ALGORITHM_PROGRESS): Preview starts a job, or, while one runs, aborts it once and starts
// again with the latest values when its end arrives; progress percents are drawn as a bar; a failed job is reported
// with "algorithmerror", except a job the dialog aborted itself; OK lets the running job finish, Cancel aborts it,
// and both wait until the worker is idle and detach the dialog from it before the dialog closes, so no job of the
// dialog runs and no message of the worker reaches it afterwards.
//
// A derived dialog supplies OnPreview (read the controls into its record, then StartJob), sets m_rectProgress in its
// OnInitDialog, calls Preview whenever a parameter control reports a change, and may override OnStepEnd (calling
// this one for the error report and the restart), DrawProgress and GetDocument. A step of the undo store is recorded
// through BackupStep, which records only while m_bRecordHistory is on (from construction) and the editor page has
// an undo store: the one way the dialogs record their steps, in the form schemes replay.
//
// While the program's log is on, the dialog writes "Dialog opened: <layout>, layer <w>x<h> <crc>" when it opens,
// "Preview ended: step <n>, ok <0|1>" at the end of each job, "History step: <name>, id <n>, <len> bytes,
// replayable <0|1>" for each step it records and "Dialog ended: <layout>, <end code>, layer <w>x<h> <crc>" when it
// has closed (the current layer's size and the CRC-32 of its pixels, ImageCrc32; "layer none" without one): what
// road tests of the real program wait on and compare.
//
// Threads: every handler runs on the main thread; the worker talks to the dialog only through posted messages.
// RenderBaseLayer and DrawProgress run on the render thread under the sprite's lock and read the progress and its
// changed flag, which the main thread sets.
#pragma once

#include <atomic>
#include <cstdint>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Algorithm/Framework/AlgorithmJob.h"
#include "Src/Dialogs/Framework/AlgorithmDialogHost.h"

class CHalvicImage16;
class COVDoc;
class COVHistory;
class IAlgorithmWorker;

class CAlgorithmDialog : public CDialogSprite
{
public:
    static constexpr int PROGRESS_MIN = 0;
    static constexpr int PROGRESS_MAX = 100;
    // The close button's place after MovMax, at the top left.
    static constexpr int MOVED_CLOSE_X = 7;
    static constexpr int MOVED_CLOSE_Y = 1;

    CAlgorithmDialog();
    ~CAlgorithmDialog() override;

    // The one entry for starting a preview: reads the controls (UpdateData(true), result not tested); while the
    // worker is busy with a job (or the end of this dialog's last job has not arrived yet) marks a restart and
    // aborts that job once; otherwise makes the dialog the worker's call sprite and calls OnPreview.
    void Preview();
    // Clamps to PROGRESS_MIN..PROGRESS_MAX; a value other than the stored one is stored and the bar redrawn.
    void SetProgress(int nPercent);
    int GetProgress() const { return m_nProgress.load(); }
    bool IsProgressChanged() const { return m_bProgressChanged.load(); }
    // Enlarges the dialog to the main tab frame's area less nMargin on the left and right and nMargin / 2 at the top
    // and bottom, and moves the close button to the top left.
    void MovMax(int nMargin);

    // Starts the dialog's job (StartJob); nothing in the base.
    virtual void OnPreview();
    // One job of the dialog ended with nOk (1 success, 0 failure or abort). The base reports a failure it did not
    // cause by an abort with "algorithmerror", starts the pending restart, and redraws.
    virtual void OnStepEnd(int nStep, int nOk);
    // Draws the progress bar into m_rectProgress of the canvas: a horizontal bar filled from the left when the
    // rectangle is wider than high, else a vertical one filled from the bottom. Render thread, under the sprite lock.
    virtual void DrawProgress();
    // The document to work on: the current editor page's, null when there is none.
    virtual COVDoc* GetDocument();

    // The dialog sprite's initialisation, then the document and, while recording is on, the undo store.
    bool OnInitDialog() override;
    // Waits until the worker is idle, detaches the dialog from it, then the dialog sprite's OK.
    void OnOK() override;
    // Aborts the worker's job, waits until it is idle, detaches the dialog from it, then the dialog sprite's Cancel.
    void OnCancel() override;
    // Logs the dialog's end with the layer as the dialog left it.
    void OnModalEnded(int nEndCode) override;
    // The dialog's drawing, then the bar when the progress changed or the dialog was repainted.
    bool RenderBaseLayer(unsigned int now) override;
    // MSG_ALGORITHM_PROGRESS: a percent is stored, an end calls OnStepEnd(step id, success) and resets the progress;
    // every message then goes to the dialog sprite.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    COVDoc* GetDoc() const { return m_pDoc; }
    COVHistory* GetHistory() const { return m_pHistory; }
    const wxRect& GetProgressRect() const { return m_rectProgress; }
    // Whether a restart waits for the running job's end.
    bool IsRePreviewPending() const { return m_bRePreview; }

    // The worker the dialogs use: the one set by SetWorker, else g_AThread (null before it starts).
    static IAlgorithmWorker* GetWorker();
    // Replaces the worker for tests; null returns to g_AThread.
    static void SetWorker(IAlgorithmWorker* pWorker);
    // The main window as the dialogs see it (null: none).
    static IAlgorithmDialogHost* GetHost();
    static void SetHost(IAlgorithmDialogHost* pHost);

    // Record steps in the undo store (on from construction). A dialog that must leave the editor page's history
    // alone switches it off before DoModal: it then looks up no undo store and BackupStep records nothing.
    bool m_bRecordHistory = true;

protected:
    // Queues the job (the algorithm with its record) on the worker for this dialog; false (nothing queued) for an
    // empty job or when there is no worker or it takes no jobs. The caller keeps the algorithm, both images and the
    // record alive until the job's end message.
    bool StartJob(const CAlgorithmJob& job, CHalvicImage16* pSrc, CHalvicImage16* pDst, int nStepID);
    // Records one step of the undo store (COVHistory::Backup's arguments) when recording is on and there is a
    // store; false when nothing was recorded. A store that refused the step has the user told ("errorRecord").
    bool BackupStep(int nType, int nLayerIndex, const wchar_t* pszStepName, bool bReplayable, uint16_t nStepID,
                    const void* pParam, int nParamLen);
    // Asks the worker to abort the running job; the job's failure is then not reported.
    void AbortJob();
    // Aborts the dialog's own job (a job of someone else is let finish), waits until the worker is idle and stops
    // its messages to this dialog: what Cancel does before the dialog closes.
    void StopJob();
    // Waits until the worker is idle and stops its messages to this dialog.
    void ReleaseWorker();
    // Whether a job of this dialog was queued and its end message has not been handled yet.
    bool IsJobPending() const { return m_bJobPending; }

    bool m_bRePreview = false;                  // a parameter changed while a job ran: preview again at its end
    std::atomic<int> m_nProgress{0};            // the last percent received
    std::atomic<bool> m_bProgressChanged{false}; // the bar must be drawn again
    COVDoc* m_pDoc = nullptr;                   // from GetDocument at initialisation
    COVHistory* m_pHistory = nullptr;           // the editor page's undo store while recording is on
    wxRect m_rectProgress;                      // where the bar goes, dialog coordinates; width 0: no bar

private:
    // Makes the dialog the call sprite and calls OnPreview.
    void RunPreview();

    bool m_bJobPending = false;  // a job of this dialog was queued and its end message has not arrived
    bool m_bAbortAsked = false;  // the dialog aborted its pending job (its failure is not an error)
};
