// CSHistoryPage: the editor's history panel. It lists the steps of the page's undo store (the replayable ones with
// a mark), keeps the current step selected, jumps to a step clicked in the list, and has three buttons: undo, redo
// and "make a scheme of the replayable steps and apply it" (OnMakingBatch). The undo store refreshes it after every
// recorded step and every restore (it is the store's panel seam); the editor page's commands 22001-22003 arrive as
// the same button presses (OnButton). What the panel needs of the main window (deselecting the tool, questions, the
// current editor page) it asks through the host of the editor page it lies in.
// Threads: main thread; the list and the buttons draw on the render thread.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/History/HistoryPanelSeam.h"
#include "Lib/ImageCore/ImageList.h"
#include "Src/Trevix/Edit/Panels/HistoryList.h"
#include "Src/Trevix/Edit/Panels/ListColumnPage.h"

class COVDoc;
class COVHistory;
class CSEditPage;
class IEditPageHost;

class CSHistoryPage : public CSListColumnPage, public IHistoryPanelSeam
{
public:
    static constexpr unsigned int LIST_ID = 1;
    static constexpr unsigned int PANEL_ID = 2;
    static constexpr int CHILD_Z_ORDER = 2;
    // The button column's width, the icon strip's cell width and the replayable mark's side.
    static constexpr int BUTTON_COLUMN = 30;
    static constexpr int ICON_CELL = 28;
    static constexpr int MARK_SIZE = 16;
    // Buttons and their cells in "history.png"; cell MARK_CELL holds the replayable mark in its top-left corner.
    static constexpr uint32_t BUTTON_UNDO = 1;
    static constexpr uint32_t BUTTON_REDO = 2;
    static constexpr uint32_t BUTTON_SCHEME = 3;
    static constexpr int MARK_CELL = 3;
    // The frame picture's pixel whose grey the buttons' plates start from.
    static constexpr int FRAME_GREY_X = 10;
    static constexpr int FRAME_GREY_Y = 10;

    explicit CSHistoryPage(const wchar_t* pszName);
    ~CSHistoryPage() override;

    void SetDoc(COVDoc* pDoc, COVHistory* pHistory);
    COVHistory* GetHistory() const { return m_pHistory; }

    // The icon strip, the list and the button column; false when "history.png" or a child cannot be made.
    bool OnCreate() override;
    // Refills the list from the undo store, selects the current step and enables the scheme button.
    void UpdateList() override;
    // Refreshes received so far.
    int GetRefreshCount() const { return m_nRefreshes; }
    // Message 3 from the list: a jump to the selected step. Message 96 from the buttons: OnButton.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // A button press (or its command): the current tool is put down, then undo, redo or the scheme flow.
    void OnButton(uint32_t nButton);
    // The scheme flow: the replayable steps go to the make-scheme dialog, and what the user confirms runs on the
    // current photo and others in the batch dialog.
    void OnMakingBatch();
    // Whether the step is one of the active tool's own strokes, which a jump may leave the tool working on: a
    // rectangle step that is not replayable and carries the tool's id. False for -1 or without an active tool.
    bool IsToolsHistory(int nIndex);
    // Asks how a recorded image-size step applies to other photos, written into its record; false when cancelled
    // or the question cannot be asked.
    bool OnSetAmbientImageSize(uint8_t* pParam, int nLength);

    CSHistoryList& GetList() { return m_List; }
    CPanelSprite& GetPanel() { return m_Column; }
    const CHalvicImage8& GetStepIcon() const { return m_StepIcon; }

private:
    // The editor page the panel lies in, and its host; null when there is none.
    CSEditPage* GetOwnPage() const;
    IEditPageHost* GetHost() const;
    void ResetTool();

    COVHistory* m_pHistory = nullptr; // not owned
    COVDoc* m_pDoc = nullptr;         // not owned
    CSHistoryList m_List;
    CHalvicImageList m_Icons;
    CHalvicImage8 m_StepIcon;
    int m_nRefreshes = 0;
};
