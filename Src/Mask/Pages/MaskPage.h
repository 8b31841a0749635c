// CMaskPage: the base of the two matting pages (in/out and colour key). A tab page of the main window opened on one
// 16-bit image: it owns the mask document and its undo file, the mask view, the column of side pages with the general
// tool page, a status line, a progress bar drawn into the page, and the return and Cancel buttons. It runs the
// worker protocol for the derived pages' matting runs (one run at a time: a run asked for while one is out aborts it
// and starts once its end arrives), turns keys into tool-page items and undo steps, keeps the list of the page's
// tools and hands the result back to its opener through a return callback.
// A derived page adds its parameter side page in OnAddPage, starts its run in OnPreview through StartRun, and reacts
// to a run's end in OnStepEnd, calling this one after its own handling.
// Ownership: the page owns its members; the tools belong to the pages that create them (the tool list only points at
// them); the opener page and the host are not owned.
// Threads: main thread; the render thread only draws the page (RenderBaseLayer reads the progress atomically), and
// the worker talks to the page only through posted messages.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Lib/RenderWindow/TabFrame/TabPage.h"
#include "Lib/RenderWindow/TabFrame/VerticalFrames.h"
#include "Src/Algorithm/Framework/AlgorithmJob.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Document/MaskHistory.h"
#include "Src/Mask/Pages/MaskPageHost.h"
#include "Src/Mask/Pages/MaskToolPage.h"
#include "Src/Mask/View/MaskView.h"
#include "Src/Mask/View/MaskViewPageSeam.h"

class CMaskTool;
class CSTabFrame;
class IAlgorithmWorker;

// The opener's callback: given the page when the user returns, null when the user confirmed Cancel. True lets the
// page close.
using MaskReturnFn = bool (*)(void* pPage);

class CMaskPage : public CSTabPage, public IMaskViewPage
{
public:
    // Children.
    static constexpr unsigned int FRAMES_ID = 1;
    static constexpr unsigned int RETURN_ID = 2;
    static constexpr unsigned int VIEW_ID = 3;
    static constexpr unsigned int CANCEL_ID = 100;
    static constexpr unsigned int STATUS_ID = 101;
    static constexpr int CHILD_Z_ORDER = 2;
    // Layout of a page w x h: the side column SIDE_WIDTH wide on the right, above the button strip; the view and,
    // under it, the status line STATUS_HEIGHT high on the left.
    static constexpr int SIDE_WIDTH = 250;
    static constexpr int STATUS_HEIGHT = 40;
    static constexpr int BUTTON_STRIP_HEIGHT = 100;
    static const wxRect RETURN_RECT_FROM_CORNER; // x and y measured back from the page's right and bottom edges
    static const wxRect CANCEL_RECT_FROM_CORNER;
    // The progress bar: PROGRESS_WIDTH x PROGRESS_HEIGHT at (w - PROGRESS_RIGHT, h - PROGRESS_BOTTOM); the dashes
    // fill its first PROGRESS_DASH_ROWS rows, DASH_ON columns of every DASH_PERIOD.
    static constexpr int PROGRESS_RIGHT = 245;
    static constexpr int PROGRESS_BOTTOM = 97;
    static constexpr int PROGRESS_WIDTH = 240;
    static constexpr int PROGRESS_HEIGHT = 8;
    static constexpr int PROGRESS_DASH_ROWS = 7;
    static constexpr int DASH_PERIOD = 5;
    static constexpr int DASH_ON = 4;
    // Skin greys: the page and the bar's ground, and the dashes.
    static constexpr int SKIN_GROUND = 4;
    static constexpr int SKIN_DASH = 1;
    // The general tool page in the side column.
    static constexpr int TOOL_PAGE_PRIORITY = 5;
    static constexpr int TOOL_PAGE_HEIGHT = 100;
    // The status line's style (kept by the text control) and font size (0: the default).
    static constexpr int STATUS_STYLE = 24;
    static constexpr int STATUS_FONT_SIZE = 0;

    // pszName: the page's title; the tool page gets an empty one until OnCreate names it.
    explicit CMaskPage(const wchar_t* pszName);
    ~CMaskPage() override;

    // ---------------------------------------------------------------- opening
    // Stores the callback, makes the document from the image and the undo file for it. False when the image has no
    // pixels, a copy cannot be made or the undo file cannot be created.
    bool PreCreate(const CHalvicImage16* pImage, MaskReturnFn pfnCallback);
    // What the opener does after constructing the page: PreCreate, the page added to the frame (which creates it),
    // the photo's path given to the document (null clears it), the opener page remembered and the page made current.
    // False at the first step that fails (the caller shows "unexpect" and deletes the page, which is then no longer
    // in the frame). The caller marks a heap page for deletion by its parent.
    bool OpenIn(CSTabFrame& frame, const CHalvicImage16* pImage, MaskReturnFn pfnCallback, const wchar_t* pszPath,
                CSTabPage* pOpener);
    // The main window, asked to close a page (null: nobody; the page then stays open).
    static void SetHost(IMaskPageHost* pHost);
    static IMaskPageHost* GetHost();

    // ---------------------------------------------------------------- the page's life
    // Builds the page: view, side column, parameter page, tool page, buttons, status line, hotkeys, and step 0 of the
    // undo file. False at the first step that fails.
    bool OnCreate() override;
    // Before the main window closes the page: hotkeys dropped, the tool put down, the worker's job aborted and
    // waited for. True.
    bool OnClose();
    // Whether the result differs from the photo: false without a working image, true without a source image, else
    // whether some pixel's alpha differs. Colours alone do not count.
    bool HaveModified() const;
    // Makes a tool current, or none; choosing the current tool again puts it down. False when the page or the view
    // refuses the tool or it cannot be entered.
    bool SelectTool(CMaskTool* pTool);
    // Starts the derived page's run, or, while a run of the page is out, aborts it and starts again at its end.
    void Preview();
    // Clamps to 0..100; a new value is stored and the bar shown from then on.
    void SetProgress(int nPercent);
    int GetProgress() const { return m_nProgress; }
    bool IsProgressShown() const { return m_bProgressShown; }
    // Unchecks every tool of the list.
    void ResetToolCheck();
    // One step back or forward in the undo file. A step that cannot be restored (a damaged undo file) is reported
    // with "maskundofail" and leaves the document and the current step as they were. Nothing while a run of the page
    // is out: the run is writing the working image.
    void Undo();
    void Redo();
    // The derived pages bring their controls up to date; the base does nothing.
    virtual void UpdateInterface();

    // Copies the text, replacing every backslash and the character after it by one blank; a backslash at the very end
    // ends the copy. pszOut holds at least as many characters as the text, plus the terminator. Returns pszOut.
    static wchar_t* RemoveLines(const wchar_t* pszText, wchar_t* pszOut);

    // ---------------------------------------------------------------- slots the derived pages fill
    // The derived page adds its parameter side page. The base adds none.
    virtual void OnAddPage();
    // A run ended (nOk 1 success, 0 failure). The base: a failure it did not cause by aborting for a new run is
    // reported with "algorithmerror" and the working image is restored from the undo file's current step; a waiting
    // new run starts; the document is marked changed and the page redrawn.
    virtual void OnStepEnd(int nStep, int nOk);
    // The derived page starts its run (StartRun). The base does nothing.
    virtual void OnPreview();
    // Whether the page accepts the tool (null: none); the base accepts every tool.
    virtual bool OnSelectTool(CMaskTool* pTool);
    // The Space key's action. The base does nothing.
    virtual void OnDefaultProcess();
    // Sizes the channel to the working image with every byte 255 (all of the image may be re-matted); false when it
    // cannot be sized.
    virtual bool BuildMatteAreaMap(CChannel8* pArea);

    // ---------------------------------------------------------------- the mask view's questions
    // The base page has no in/out layers.
    bool GetInOutSwitches(MASK_VIEW_SWITCHES* pSwitches) override;
    // A run of the page is out: queued or running, or ended with its end message still on the way.
    bool IsRunBusy() override { return m_bRunPending; }
    // The page's photo is on the screen: logged, for whoever measures how long a page takes to open.
    void OnPictureShown() override;

    // ---------------------------------------------------------------- sprite
    using CSTabPage::MoveSprite;
    void MoveSprite(const wxRect& rect) override;
    void MoveSprite(int x, int y, int w, int h) override;
    // After a repaint of the whole page (its ground of skin grey 4) and whenever the progress changed: the bar.
    bool RenderBaseLayer(unsigned int now) override;
    // With bAll the tools' option bars are freed; the tool list is emptied (the tools stay), then the page.
    void Free(bool bAll) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    // The page's keys (see the file's table in MaskPage.cpp); with Ctrl only Z (undo) and Y (redo).
    void OnKeyDown(wxKeyEvent& evt) override;
    void OnKeyUp(wxKeyEvent& evt) override;
    bool AcceptFocus() override { return true; }
    bool ShowFocus() override { return false; }
    // The worker's progress and ends, the return and Cancel buttons; every message then goes to the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // ---------------------------------------------------------------- parts
    CMaskDoc& GetDoc() { return m_Doc; }
    const CMaskDoc& GetDoc() const { return m_Doc; }
    CMaskHistory& GetHistory() { return m_History; }
    const CMaskHistory& GetHistory() const { return m_History; }
    CMaskView& GetView() { return m_View; }
    const CMaskView& GetView() const { return m_View; }
    CMaskToolPage& GetToolPage() { return m_ToolPage; }
    CSVerticalFrames& GetFrames() { return m_Frames; }
    CSButton& GetReturnButton() { return m_btnReturn; }
    CSButton& GetCancelButton() { return m_btnCancel; }
    CSStaticText& GetStatusLine() { return m_Status; }
    // The tool list: every tool of the page in the order added; the side pages append theirs.
    void AddTool(CMaskTool* pTool);
    const std::vector<CMaskTool*>& GetTools() const { return m_rgpTools; }
    // The first tool of the list with the command id, null when none.
    CMaskTool* FindTool(unsigned int nID) const;
    MaskReturnFn GetCallback() const { return m_pfnCallback; }
    bool IsRePreviewPending() const { return m_bRePreview; }

    CSTabPage* m_pOpenerPage = nullptr; // the editor page the page was opened from; not owned

protected:
    // Queues the run (the algorithm with its record) on the worker for this page; false (nothing queued) for an
    // empty job or when there is no worker or it takes no jobs. The derived page keeps the algorithm, both images
    // and the record alive until the run's end message.
    bool StartRun(const CAlgorithmJob& job, CHalvicImage16* pSrc, CHalvicImage16* pDst, int nStepID);

private:
    // Places the children for a page of w x h.
    void LayOut(int w, int h);
    void RegisterHotkeys();
    // Makes the page the worker's call sprite and calls OnPreview.
    void RunPreview();
    // The working image and the channels back as the undo file's current step holds them.
    void RestoreCurrentStep();
    // The return button's and Cancel's road to the callback; true when the page was closed (and is gone).
    bool OnReturn();
    bool OnCancelPage();
    // Asks the host to close the page; true when it is gone.
    bool ClosePage();
    // Posts a tool-page item message (96 click or 97 press) with the item id.
    void PostToToolPage(uint32_t nMessage, uint32_t nItem, int64_t lParam);
    // The bar into the canvas (render thread, under the sprite's lock).
    void DrawProgress();

    MaskReturnFn m_pfnCallback = nullptr;
    CSVerticalFrames m_Frames;
    CSButton m_btnCancel;
    CSStaticText m_Status;
    bool m_bRePreview = false;                 // a run was aborted to make room for a new one
    std::atomic<int> m_nProgress{1};           // last percent shown
    std::atomic<bool> m_bProgressShown{false}; // set the first time the progress changes, never cleared
    std::atomic<bool> m_bProgressDirty{false}; // the bar must be drawn again
    CSButton m_btnReturn;
    CMaskDoc m_Doc;
    CMaskHistory m_History;
    CMaskView m_View;
    CMaskToolPage m_ToolPage;
    std::vector<CMaskTool*> m_rgpTools; // not owned
    bool m_bRunPending = false;         // a run of the page was queued and its end message has not arrived
    bool m_bAbortAsked = false;         // the page aborted that run to start a new one: its failure is no error
};
