// CMaskToolPage: the general tool panel of every matting page, in the page's side column. One panel of 35-pixel
// icon items: the view's show modes with a press-and-hold item for the original photo, the five mask tools of the
// page, undo and redo (and the task request when a task service is configured); a double click on the colour item chooses the background colour of show mode 4. The tool page
// owns the five tools and keeps its items in step with the view and the undo file, which tells it after every
// recorded, undone or redone step.
// Ownership: the matting page owns the tool page; the tool page owns its tools and icons (the page's tool list points
// at the tools, which live exactly as long as the tool page).
// Threads: main thread; the panel draws on the render thread.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/TabFrame/TabPage.h"
#include "Src/Mask/Document/MaskHistoryPageSeam.h"
#include "Src/Mask/Tools/MaskDesatTool.h"
#include "Src/Mask/Tools/MaskFeatherTool.h"
#include "Src/Mask/Tools/MaskFreePaint.h"
#include "Src/Mask/Tools/MaskReMatte.h"
#include "Src/Mask/Tools/ModifySelectTool.h"

class CMaskPage;

class CMaskToolPage : public CSTabPage, public IMaskHistoryPageSeam
{
public:
    static constexpr unsigned int PANEL_ID = 1;
    static const wxRect PANEL_RECT;
    static constexpr int PANEL_Z_ORDER = 2;
    // Items; the page's keys send the same ids (A held: ITEM_ORIGINAL; S, D, F, G; Z, X, C, V, B).
    static constexpr uint32_t ITEM_ORIGINAL = 3000;
    static constexpr uint32_t ITEM_SHOW_NORMAL = 3001; // show mode 1 .. ITEM_SHOW_COLOR: show mode 4
    static constexpr uint32_t ITEM_SHOW_BW = 3002;
    static constexpr uint32_t ITEM_SHOW_MASK = 3003;
    static constexpr uint32_t ITEM_SHOW_COLOR = 3004;
    static constexpr uint32_t ITEM_MODIFY_SELECT = 3020;
    static constexpr uint32_t ITEM_FREE_PAINT = 3021;
    static constexpr uint32_t ITEM_REMATTE = 3022;
    static constexpr uint32_t ITEM_DESAT = 3023;
    static constexpr uint32_t ITEM_FEATHER = 3024;
    static constexpr uint32_t ITEM_UNDO = 3101;
    static constexpr uint32_t ITEM_REDO = 3102;
    // The task request: shown, beside redo, only when a task service is configured.
    static constexpr uint32_t ITEM_SUBMIT_TASK = 3103;
    // The view's opacity of the original while the original item is held.
    static constexpr int ORIGINAL_SHOWN = 256;
    // Icons: "masktool.png" of the skin folder in cells this wide; the colour item's cell.
    static constexpr int ICON_CELL_WIDTH = 24;
    static constexpr int COLOR_ICON_CELL = 4;

    explicit CMaskToolPage(const wchar_t* pszName);
    ~CMaskToolPage() override;

    // The icons, the panel with its twelve items and the five tools (each appended to the owning page's tool list),
    // then UpdateInterface. False when the icons do not load, the panel or an item cannot be made or a tool's Create
    // fails.
    bool OnCreate() override;
    // The items in step: the show mode's item checked, the colour item's icon in the view's background colour, undo
    // and redo enabled by the undo file, and the page's return button enabled and checked once the alpha changed.
    void UpdateInterface() override;
    // Item clicks, presses and double clicks from the panel, and the same from the page's keys; every message then
    // goes to the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The colour chooser opened on the view's background colour; its answer becomes the background colour (a cancel
    // gives the old colour back), show mode 4 is shown and the colour's red, green and blue are kept in the settings.
    void OnChooseColor();
    // The task dialog over the page's source photo, run modally; nothing when no task service is configured or the
    // layout does not load.
    void OnSubmitTask();

    // The colour item's icon: icon cell 4 with every pure opaque black pixel in the colour (8-bit sRGB, opaque).
    static bool RecolourIcon(const CHalvicImage8& cell, const CPixel16& colour, CHalvicImage8* pIcon);

    CPanelSprite& GetPanel() { return m_Panel; }
    CModifySelectTool& GetModifySelectTool() { return m_ModifySelect; }
    CMaskFreePaint& GetFreePaint() { return m_FreePaint; }
    CMaskReMatte& GetReMatte() { return m_ReMatte; }
    CMaskDesatTool& GetDesatTool() { return m_Desat; }
    CMaskFeatherTool& GetFeatherTool() { return m_Feather; }

    CMaskPage* m_pPage = nullptr; // the owning matting page; set before the page creates the tool page

private:
    bool AddItems();
    bool CreateTools();
    void OnItemClicked(uint32_t nItem);

    CPanelSprite m_Panel;
    CModifySelectTool m_ModifySelect;
    CMaskFreePaint m_FreePaint;
    CMaskReMatte m_ReMatte;
    CMaskDesatTool m_Desat;
    CMaskFeatherTool m_Feather;
    CHalvicImageList m_imgsIcons;
    CHalvicImage8 m_imgTaskIcon; // "masktask.png", loaded when the task item is shown
};
