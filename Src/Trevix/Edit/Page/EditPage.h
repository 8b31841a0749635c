// CSEditPage: the tab page in which one photo is edited. It owns the photo's layered document, its metadata, its
// undo store, the edit view in the middle, the command strip on the left and the stack of side panels on the right
// (tools, layers, saved masks, history). It registers the editor's shortcuts, which post their commands to the page,
// and asks the closing questions: save before closing, or hand the result back to the host plug-in.
// The main window makes the page with new, hands it to the tab frame (whose AddPage runs OnCreate), records the
// first undo step and later closes it through OnClose, Free(true) and delete. What the page needs of the main
// window comes through IEditPageHost.
// Threads: main thread only; the render thread only draws the page and its children.
#pragma once

#include <cstdint>
#include <thread>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/TabFrame/TabPage.h"
#include "Lib/RenderWindow/TabFrame/VerticalFrames.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Memory/PageMemoryFile.h"
#include "Src/Trevix/Edit/Page/EditPageHost.h"
#include "Src/Trevix/Edit/Page/SavedStep.h"
#include "Src/Trevix/Edit/Panels/AdjustPage.h"
#include "Src/Trevix/Edit/Panels/HistoryPage.h"
#include "Src/Trevix/Edit/Panels/LayerPage.h"
#include "Src/Trevix/Edit/Panels/MaskPage.h"
#include "Src/Trevix/Edit/Panels/ToolPage.h"
#include "Src/Trevix/Edit/View/EditView.h"

class CSEditPage : public CSTabPage
{
public:
    // Children: the view, the command strip and the side-panel stack.
    static constexpr unsigned int VIEW_ID = 1;
    static constexpr unsigned int ADJUST_PAGE_ID = 2;
    static constexpr unsigned int FRAMES_ID = 3;
    static constexpr int CHILD_Z_ORDER = 2;
    // Layout of a page w x h: strip (0, 0, STRIP_WIDTH, h), view (STRIP_WIDTH, 0, w - VIEW_MARGIN, h), side
    // panels (w - FRAMES_WIDTH, 0, FRAMES_WIDTH, h).
    static constexpr int STRIP_WIDTH = 180;
    static constexpr int VIEW_MARGIN = 400;
    static constexpr int FRAMES_WIDTH = 220;
    // Side panels: priority (higher opens first) and open height.
    static constexpr int TOOLS_PRIORITY = 5;
    static constexpr int TOOLS_HEIGHT = 90;
    static constexpr int LAYERS_PRIORITY = 3;
    static constexpr int LAYERS_HEIGHT = 200;
    static constexpr int MASKS_PRIORITY = 2;
    static constexpr int MASKS_HEIGHT = 120;
    static constexpr int HISTORY_PRIORITY = 4;
    static constexpr int HISTORY_HEIGHT = 180;
    // The start mode in which a page has a layers panel (the album's own start).
    static constexpr int LAYERS_START_MODE = 0;
    // The skin grey the page and the view fill their background with.
    static constexpr int BACKGROUND_SKIN_GREY = 5;
    // The function key F2 (with shift and control: the deblurring command).
    static constexpr unsigned int KEY_F2 = 341;
    // The background swap-out's writer tells the page it ended (the swap-out's number, 1 when the file was written).
    static constexpr uint32_t MSG_SWAP_WRITTEN = 10012;
    // The page titled pszName (the photo's file name or "Unknown"), answering to the host (not owned).
    CSEditPage(const wchar_t* pszName, IEditPageHost* pHost);
    ~CSEditPage() override;

    // Builds the view, the command strip and the side panels, binds the undo store and registers the shortcuts.
    // False at the first step that fails; the page then shows nothing and the caller deletes it.
    bool OnCreate() override;
    using CSTabPage::MoveSprite;
    // The view, the strip and the side panels follow the page's size.
    void MoveSprite(const wxRect& rect) override;
    void MoveSprite(int x, int y, int w, int h) override;
    // Fills the canvas with the skin's background grey while the redraw flag is set.
    bool RenderBaseLayer(unsigned int now) override;
    // Frees the document, the view, then the page.
    void Free(bool bAll) override;
    // The page takes the keyboard focus (the window delivers hotkeys only to such sprites) but draws no frame.
    bool AcceptFocus() override { return true; }
    bool ShowFocus() override { return false; }
    // The editor's shortcuts: with control, A, D, I, C, V, Z and Y; F2 with shift as well.
    void OnKeyDown(wxKeyEvent& evt) override;
    // The command router: message 11 carries a command id (EditCommandIds.h) from a menu, the native menu bar, a
    // panel or a shortcut; CEditCommandRoutes runs its handler when it is built. The result is that of the base
    // handling, which every message reaches.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The page became current: its command strip installs the native menu bar.
    void AfterChangeToCurPage() override;

    // Page memory (PageMemory.cpp). The tab frame swaps the page it leaves out: the tool is put down, the whole
    // document goes into the page's memory file (a new file renamed over the earlier one) and only then are the
    // document and the pictures made from it freed, under the render lock. A write that fails keeps the document in
    // memory and the switch goes on. The page it switches to is read back first into a scratch document, which
    // replaces the empty one only when it read cleanly; false keeps the page swapped, with its file, and the tab
    // frame stays where it was. A resident page reads nothing.
    // With the background switch the file is written on a thread of its own and the document freed when its end
    // message arrives, so the page switched to is shown without waiting for the disk; meanwhile the page takes no
    // document command, and RecoverMemory waits for the write and keeps the document.
    void SaveMemory() override;
    bool RecoverMemory() override;
    // The document is in memory (not swapped out).
    bool IsResident() const { return !m_bSwapped; }
    // A swap-out is being written in the background.
    bool IsSwapOutPending() const { return m_swapOut.joinable(); }
    // The next swap-outs write in the background (the opener of a matting page asks for it); off at first.
    void SetSwapOutInBackground(bool bBackground) { m_bSwapInBackground = bBackground; }
    // The file layer the memory file goes through; null for the system's. Not owned.
    void SetMemoryFileLayer(IPageMemoryFileLayer* pLayer) { m_pMemoryFileLayer = pLayer; }

    // Asked before the page closes: true lets it close. Unchanged pages close at once; a changed plug-in page asks
    // whether to hand the result back; a changed page asks whether to save and stays open when the save it asked
    // for did not go through. A question that cannot be shown keeps a changed page open.
    bool OnClose();
    // Hands layer 0's image back to the host plug-in.
    void OnPluginApply();
    // The save command (command 20001 and the view's save button): the tool is dropped, then the save dialog runs.
    void OnSaveCommand();
    // The dialog commands called from elsewhere: the sharpen dialog (the wizard opens it with its third preset
    // applied) and the film dialog (the main window opens it on a page it developed from a camera raw file). Each
    // does nothing while its command's row has no dialog.
    void OnAdvSharpen(bool bPreset);
    void OnFilmEdit();
    // Whether the film dialog follows the development of a camera raw file: its row has a dialog and the setting
    // "Editor"/"FilmForRAW" (default 1) is not 0.
    static bool IsFilmAfterRawWanted();

    // The handlers of CEditCommandRoutes, each given the command id.
    // The tool of a tool command becomes the palette's current tool.
    void SelectCommandTool(uint32_t nCommand);
    // The command's dialog, after the one-layer check where its launcher asks for it.
    void OpenCommandDialog(uint32_t nCommand);
    // The view's file item of a view-dialog command (wizard, EXIF, print), as if it were clicked.
    void OpenViewDialog(uint32_t nCommand);
    // Posted on to the view as the same command, from this page.
    void PostToView(uint32_t nCommand);
    void SaveFromCommand(uint32_t nCommand);
    // The photo information command runs the view's information item, as its strip button does.
    void PhotoInfoFromCommand(uint32_t nCommand);
    // The view's print item: the tool goes, then the print dialog opens on the flattened document.
    void PrintFromCommand(uint32_t nCommand);
    // The host closes the page: the page may be deleted when this returns.
    void CloseFromCommand(uint32_t nCommand);
    void AboutFromCommand(uint32_t nCommand);
    void HelpFromCommand(uint32_t nCommand);
    void SettingsFromCommand(uint32_t nCommand);
    // Copy and paste (EditClipboard.cpp), as the router calls them.
    void CopyFromCommand(uint32_t nCommand);
    void PasteFromCommand(uint32_t nCommand);
    // The layer commands 23012-23014 go to the layers panel (LayerCommands.cpp); without one they do nothing.
    void LayerFromCommand(uint32_t nCommand);
    // The desktop's file viewer shows the program's own "Plugins" folder.
    void OpenPluginFolder(uint32_t nCommand);
    void ChangeSkinFromCommand(uint32_t nCommand);
    // The default language, or language file id - CMD_LANGUAGE_FIRST while there is one of that index.
    void ChangeLanguageFromCommand(uint32_t nCommand);
    // The colour-key or the in/out extraction of the current layer.
    void ExtractFromCommand(uint32_t nCommand);
    // Undo, redo and the scheme flow: the history panel's buttons 1, 2 and 3.
    void HistoryFromCommand(uint32_t nCommand);
    // Free rotation and barrel distortion work on a document of one layer: two or more are refused with
    // "freecropnolayer"; a selection or saved masks, which the dialog would leave behind, are asked about first
    // ("freecropwarning"). True when the dialog may open.
    bool CheckSingleLayerDocument();

    // The direct edit commands (EditDirectCommands.cpp): each changes the photo at once and records one history step
    // under the current layer; a step a scheme can replay stores its step id and parameter record. None shows a
    // message of its own, and a failure changes and records nothing.
    // Quarter turns and flips (CMD_ROTATE_RIGHT, CMD_ROTATE_LEFT, CMD_FLIP_H, CMD_FLIP_V; any other id does nothing).
    // A layer above the base turns alone (a layer step); the base layer turns the whole document, every layer, the
    // selection and the saved masks with the canvas (a whole-document step).
    void OnRotate(uint32_t nCommand);
    // Automatic levels or contrast of the whole current layer, whatever is selected (CMD_AUTO_LEVEL,
    // CMD_AUTO_CONTRAST and their 16-bit forms CMD_AUTO_LEVEL_16, CMD_AUTO_CONTRAST_16; any other id does nothing).
    void OnAutoLevel(uint32_t nCommand);
    // Automatic white balance of the whole current layer.
    void OnAutoWB();
    // Through the progress box on the current layer, the change limited to the selection; replayable only without a
    // selection. Cancel leaves the layer as it was and records nothing.
    void OnSharpen();
    void OnSharpenTexture();
    void OnEdgeShrink();
    void OnBlur();
    // Deblurring by the network "focus.nnm" in the resource folder's "NN" folder; not replayable. Without a network
    // that loads it does nothing but write a log line.
    void OnDeblurring();
    // Hands the selection to the view's smart erase; without a selection shows "smartEraseNeedSelection".
    void OnSmartErase();
    // The route of a handler that takes no command id.
    template <void (CSEditPage::*Handler)()>
    void CommandWithoutId(uint32_t /*nCommand*/)
    {
        (this->*Handler)();
    }

    // The selection commands (SelectionCommands.cpp). Each keeps the selection it replaces as the saved mask
    // "Lastarea" and records no undo step. OnSelOP: CMD_SELECT_ALL, CMD_INVERT_SELECTION (nothing without a
    // selection) or CMD_DROP_SELECTION. The radius commands ask for a radius in pixels and do nothing without a
    // selection, on Cancel, or for a value that is not a number above 0.
    void OnSelOP(uint32_t nOp);
    void OnFeather();
    void OnSelExpand();
    void OnSelShrink();
    void OnSelEdge();
    // The clipboard (EditClipboard.cpp). Copy puts the current layer, or its selected part with the selection as
    // transparency, on the clipboard; nothing without a current layer. Paste adds the clipboard's picture as a new
    // layer above the current one, centred, and records "hisPaste"; nothing without a usable picture.
    void Copy();
    void Paste();

    // The document was saved: its current step is the saved one.
    void MarkSaved() { m_SavedStep.MarkSaved(); }
    bool IsUnchanged() const { return m_SavedStep.IsUnchanged(); }

    // The edit view noticed a document change (and rebuilt its composite): the saved-masks panel, then the layers
    // panel, refresh their lists and their buttons.
    void OnDocumentChanged();
    // How many document changes the view has reported to the page.
    uint64_t GetDocumentChangeCount() const { return m_nDocumentChanges; }

    COVDoc& GetDoc() { return m_Doc; }
    CMetaData& GetMetaData() { return m_MetaData; }
    COVHistory& GetHistory() { return m_History; }
    CSEditView& GetView() { return m_View; }
    CSVerticalFrames& GetFrames() { return m_Frames; }
    CSAdjustPage& GetAdjustPage() { return m_AdjustPage; }
    CSToolPage& GetToolPage() { return m_ToolPage; }
    CSLayerPage& GetLayerPage() { return m_LayerPage; }
    CSMaskPage& GetMaskPage() { return m_MaskPage; }
    CSHistoryPage& GetHistoryPage() { return m_HistoryPage; }
    CSavedStep& GetSavedStep() { return m_SavedStep; }
    IEditPageHost* GetHost() const { return m_pHost; }

    int m_nInOutMode = 0;        // the in/out extraction the page was opened for: 0 or 1
    bool m_bPluginPage = false;  // opened for a host plug-in, whose result it hands back; set before creation
    // The page's memory file, named at its first swap and kept for the page's life; removed when it closes.
    wchar_t m_szMemFile[1024] = {};

private:
    // The editor's shortcuts, with the window.
    void RegisterHotkeys();
    // The page does not close after all: it keeps its shortcuts. Always false.
    bool StayOpen();
    // Places the children for a page of w x h.
    void LayOut(int w, int h);
    // Posts a command to the page itself, as a menu does.
    void PostCommand(uint32_t nCommand);
    // Removes the memory file when the page closes.
    void RemoveMemoryFile();
    // The document, its composite and the canvases freed once its memory file is written (under the render lock).
    void FreeSwappedDocument();
    // The background swap-out's end message: the document is freed when the write went through and was not
    // called off since (nGeneration names the swap-out).
    void OnSwapOutWritten(uint64_t nGeneration, bool bWritten);
    // Waits for a background swap-out and calls it off: the document stays. True when one was pending.
    bool CancelSwapOut();
    // Opens a matting page of the kind on the current layer's image, with the photo's path; nothing without a layer.
    void StartExtraction(int nKind);

    COVDoc m_Doc;
    CMetaData m_MetaData;
    COVHistory m_History;
    CSEditView m_View;
    CSVerticalFrames m_Frames;
    CSAdjustPage m_AdjustPage;
    CSHistoryPage m_HistoryPage;
    CSLayerPage m_LayerPage;
    CSMaskPage m_MaskPage;
    CSToolPage m_ToolPage;
    CSavedStep m_SavedStep;
    IEditPageHost* m_pHost;
    uint64_t m_nDocumentChanges = 0;
    bool m_bSwapped = false;                              // the document lives in m_szMemFile
    bool m_bSwapInBackground = false;                     // swap-outs write on m_swapOut
    std::thread m_swapOut;                                // the background swap-out's writer, while pending
    uint64_t m_nSwapGeneration = 0;                       // the pending swap-out's number; changed when called off
    IPageMemoryFileLayer* m_pMemoryFileLayer = nullptr;   // not owned; null: the system's
};
