// CSLayerPage: the editor's layers panel. The layer list (id 1) lies right of a column of seven buttons (id 2): new
// layer (a menu of blank layer, layer from a file, change background, duplicate and paste), delete, merge down,
// rename, export, move up and move down. Every change goes through the editor page's document and records one step of
// its undo store named by the string-table text of a fixed key; the panel does not refresh itself after a change
// (renaming excepted): the editor page runs UpdateList and UpdateInterface when the view reports the change.
// Ownership: the editor page owns the panel, the document and the undo store and binds them before the panel is
// created; in start modes without a layers panel nothing is bound and every operation does nothing. The panel owns
// its children and icons. What it needs of the main window (dropping the current tool, the current editor page) it
// asks through the host of the editor page it lies in.
// Threads: main thread; the list draws on the render thread (LayerList.h). Changes of the layer vector are made under
// the document's lock, which the list takes when it compares its rows with the document.
#pragma once

#include <string>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Trevix/Edit/Panels/LayerList.h"
#include "Src/Trevix/Edit/Panels/ListColumnPage.h"

class COVDoc;
class COVHistory;

class CSLayerPage : public CSListColumnPage
{
public:
    static constexpr unsigned int LIST_ID = 1;
    static constexpr unsigned int TOOLS_ID = 2;
    static constexpr int CHILD_Z_ORDER = 2;
    // The button column's width.
    static constexpr int TOOLS_WIDTH = 30;
    // Buttons.
    static constexpr uint32_t BUTTON_NEW = 1;
    static constexpr uint32_t BUTTON_DELETE = 2;
    static constexpr uint32_t BUTTON_MERGE = 3;
    static constexpr uint32_t BUTTON_RENAME = 4;
    static constexpr uint32_t BUTTON_EXPORT = 5;
    static constexpr uint32_t BUTTON_UP = 11;
    static constexpr uint32_t BUTTON_DOWN = 12;
    // Icon cells of "layertool.png", 28 pixels wide; the move arrows are scaled down to this width.
    static constexpr int ICON_CELL_WIDTH = 28;
    static constexpr int ARROW_ICON_WIDTH = 12;
    // The new-layer menu's only new command: a blank layer (the others are the editor's layer commands and paste).
    static constexpr uint32_t CMD_BLANK_LAYER = 23011;
    static constexpr unsigned int MENU_ID = 100;
    static constexpr int MENU_Z_ORDER = 201;
    // Where the menu opens, and where the name prompts put their top-left corner (beside the panel, to its left).
    static constexpr int MENU_X = 5;
    static constexpr int MENU_Y = 5;
    static constexpr int PROMPT_X = -300;
    static constexpr int PROMPT_Y = 0;
    // The most characters a typed layer name takes (a layer keeps up to LAYER_NAME_LEN - 1).
    static constexpr int NAME_PROMPT_LENGTH = 28;

    explicit CSLayerPage(const wchar_t* pszName);
    ~CSLayerPage() override;

    // Set by the editor page before the panel is created (null: a panel that does nothing); the list gets both.
    void SetDoc(COVDoc* pDoc, COVHistory* pHistory);
    COVDoc* GetDoc() const { return m_pDoc; }

    // The list right of the seven buttons, and the new-layer menu.
    bool OnCreate() override;
    // The buttons' enable rules; nothing without a document. New layer, rename and export are always enabled.
    void UpdateInterface();
    // Rebuilds the rows from the document, top layer first, and selects the current layer's row; false without a
    // document.
    bool UpdateList();
    // Message 96 from the buttons runs the button's action and drops the current tool; message 11 runs a command of
    // the new-layer menu; message 3 from the list makes the selected row's layer current.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    // The operations. Refusals (the background layer, the bounds of the stack, no current layer, a cancelled dialog, a
    // file that does not load, memory that runs out) change nothing and record nothing, without a message.
    void OnNewLayer();
    void OnDel();
    void OnMerge();
    void OnEditName();
    void OnExportLayer();
    void OnLayerSwap(bool bUp);
    void NewBlankLayer();
    void OnLoadLayer();
    void OnDuplicateLayer();
    void OnChangeBase();
    // The row selected in the list became the current layer's row.
    void OnCurrentRowChanged();

    // The default name of a new layer: the "LayerCount" format applied to the number of layers.
    std::wstring GetDefaultLayerName() const;
    // The file name an export proposes for a layer name: the name without path separators and control characters.
    static std::wstring ExportFileName(const wchar_t* pszLayerName);

    CSLayerList& GetList() { return m_List; }
    CPanelSprite& GetTools() { return m_Column; }
    CSMenu& GetNewLayerMenu() { return m_NewLayerMenu; }

private:
    // Records one step when an undo store is bound.
    void RecordStep(int nType, const char* pszKey);
    void ResetTool();
    // The point the name prompts open at, window coordinates.
    wxPoint PromptPoint() const;

    CHalvicImageList m_listIcons;
    CSMenu m_NewLayerMenu;
    CSLayerList m_List;
    COVDoc* m_pDoc = nullptr;         // not owned
    COVHistory* m_pHistory = nullptr; // not owned
    int m_nOwnSelections = 0;         // selections UpdateList made whose message 3 has not arrived yet
};
