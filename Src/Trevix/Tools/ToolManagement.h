// CToolManagement (g_Tools): the one object of every edit tool for the whole run, shared by all editor pages. The
// main window's first start-up tick creates them (ids, icons cut from "toolbar.png", names) and registers them; the
// window's destruction frees their panels. The edit view asks IsTool before it shows a tool's panel or hands it
// messages; the palette finds a tool by its id and asks whether it is built: a tool still a shell keeps its button
// disabled and is never made current. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "Lib/ImageCore/ImageList.h"
#include "Src/Trevix/Tools/Crop/CropTool.h"
#include "Src/Trevix/Tools/Crop/FreeCropTool.h"
#include "Src/Trevix/Tools/Paint/CameraTool.h"
#include "Src/Trevix/Tools/Paint/FreePaintTool.h"
#include "Src/Trevix/Tools/Paint/RedeyeTool.h"
#include "Src/Trevix/Tools/Paint/RepairTool.h"
#include "Src/Trevix/Tools/Selection/ColorRangeTool.h"
#include "Src/Trevix/Tools/Selection/FreeSelTool.h"
#include "Src/Trevix/Tools/Selection/PolygonSelTool.h"
#include "Src/Trevix/Tools/Selection/RectSelTool.h"
#include "Src/Trevix/Tools/Selection/RoundSelTool.h"
#include "Src/Trevix/Tools/Text/TextTool.h"
#include "Src/Trevix/Tools/Transform/MoveTool.h"
#include "Src/Trevix/Tools/Transform/ShapeChangeTool.h"
#include "Src/Trevix/Tools/Transform/TransTool.h"

class CRenderCore;

class CToolManagement
{
public:
    // The tool ids, which are also the ids of their palette buttons.
    static constexpr unsigned int ID_POLYGON_SEL = 1;
    static constexpr unsigned int ID_RECT_SEL = 2;
    static constexpr unsigned int ID_COLOR_RANGE = 4;
    static constexpr unsigned int ID_CROP = 5;
    static constexpr unsigned int ID_FREE_CROP = 6;
    static constexpr unsigned int ID_SHAPE_CHANGE = 7;
    static constexpr unsigned int ID_REPAIR = 8;
    static constexpr unsigned int ID_REDEYE = 9;
    static constexpr unsigned int ID_MOVE = 10;
    static constexpr unsigned int ID_TRANS = 11;
    static constexpr unsigned int ID_TEXT = 12;
    static constexpr unsigned int ID_FREE_SEL = 13;
    static constexpr unsigned int ID_ROUND_SEL = 15;
    static constexpr unsigned int ID_FREE_PAINT = 16;
    static constexpr unsigned int ID_CAMERA = 17;
    static constexpr int TOOL_COUNT = 15;
    // The icon strip: cells of this width, cell i of the tool table's row; it must hold at least MIN_ICON_CELLS.
    static constexpr int ICON_CELL_WIDTH = 24;
    static constexpr int MIN_ICON_CELLS = 17;

    // One row of the tool table: id, icon cell, name key, the start-up log line written once it is created, and
    // whether the tool is built (false: a shell).
    struct TOOL_ROW
    {
        unsigned int nID;
        int nIconCell;
        const char* pszNameKey;
        const wchar_t* pszLogLine;
        bool bBuilt;
    };
    // The rows in creation (and registration) order.
    static const TOOL_ROW TOOL_TABLE[TOOL_COUNT];

    CToolManagement();
    ~CToolManagement();
    CToolManagement(const CToolManagement&) = delete;
    CToolManagement& operator=(const CToolManagement&) = delete;

    // Creates every tool in table order and registers them all. False when the icon strip does not load (nothing
    // further is logged) or at the first tool whose creation fails (a missing icon cell among the causes); the
    // tools before it stay created and logged, their panels released, and no tool is registered.
    bool Create();
    // Frees the panel of every registered tool and empties the registration; the tools and their icons stay.
    // Harmless when called again.
    void Free();
    // Whether the object is one of the registered tools (pointer comparison); false for null.
    bool IsTool(const CPreviewObject* pObject) const;
    // The tool of the row with this id (or what a test put in its place); null for an id of no row.
    CTool* GetTool(unsigned int nID) const;
    // Whether the row with this id holds a built tool that can run (CTool::CanRun); false for a shell and for an id
    // of no row.
    bool IsBuilt(unsigned int nID) const;
    // Whether the tool is the tool of a row that is not built or cannot run (a shell); false for null and for any
    // other tool.
    bool IsShell(const CTool* pTool) const;
    const std::vector<CTool*>& GetRegistered() const { return m_rgpTools; }
    const CHalvicImageList& GetImageList() const { return m_ImageList; }

    // ---------------------------------------------------------------- seams for tests
    // Puts pTool (not owned; null: the row's own tool again) in the row of the id and says whether it counts as
    // built. Takes effect for the next Create and for the palette at once. False for an id of no row.
    bool ReplaceTool(unsigned int nID, CTool* pTool, bool bBuilt);
    // Every row back to its own tool and its table's built flag.
    void RestoreTools();
    // Where the start-up lines go: the application's log unless replaced (an empty function restores it).
    using LogSink = std::function<void(const wchar_t* pszLine)>;
    void SetLogSink(LogSink sink) { m_fnLog = std::move(sink); }
    // Frees a tool's panel and lets it forget its window: tools live for the whole run, their panels longer than the
    // window they were made on, so a released panel's own end touches no window. Harmless on a panel never made.
    static void ReleasePanel(CPanelSprite* pPanel);
    // Makes a tool's property panel on the panel window: a panel of an earlier creation is released first, the new
    // one is made with id nID at rc and filled by fillItems, and released again when either step fails.
    bool MakeToolPanel(CPanelSprite& panel, unsigned int nID, const wxRect& rc, int nZOrder,
                       const std::function<bool()>& fillItems);
    // The window the tools make their property panels on: the main window unless replaced (null restores it).
    void SetPanelWindow(CRenderCore* pWnd) { m_pPanelWnd = pWnd; }
    CRenderCore* GetPanelWindow() const;

private:
    int FindRow(unsigned int nID) const;
    // The row's built flag, and its tool can run.
    bool IsRowBuilt(int i) const;
    void Log(const wchar_t* pszLine) const;

    CPolygonSelTool m_PolygonSelTool;
    CColorRangeTool m_ColorRangeTool;
    CCropTool m_CropTool;
    CFreeCropTool m_FreeCropTool;
    CShapeChangeTool m_ShapeChangeTool;
    CRepairTool m_RepairTool;
    CRedeyeTool m_RedeyeTool;
    CMoveTool m_MoveTool;
    CTransTool m_TransTool;
    CTextTool m_TextTool;
    CFreeSelTool m_FreeSelTool;
    CRectSelTool m_RectSelTool;
    CRoundSelTool m_RoundSelTool;
    CFreePaintTool m_FreePaintTool;
    CCameraTool m_CameraTool;
    std::vector<CTool*> m_rgpTools;   // the registered tools, in table order; empty until Create succeeds
    CHalvicImageList m_ImageList;     // the cells of "toolbar.png"
    CTool* m_rgpOwnTools[TOOL_COUNT]; // the member tool of each row
    CTool* m_rgpRowTools[TOOL_COUNT]; // the tool of each row: its member, unless a test replaced it
    bool m_rgbBuilt[TOOL_COUNT];
    LogSink m_fnLog;
    CRenderCore* m_pPanelWnd = nullptr; // not owned
};

extern CToolManagement g_Tools;
