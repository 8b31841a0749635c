// The editor's command menus: each category's layout of items, with labels and rules from the command routes, and
// the rules that enable and check them.
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"

#include <algorithm>
#include <string>

#include <wx/app.h>
#include <wx/string.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/Pixel/BlendMode.h"
#include "Lib/RenderWindow/Clipboard/Clipboard.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/Localize.h"
#include "Src/Dialogs/Batch/SchemeFlowDialogs.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/MenuImage.h"
#include "Src/Trevix/Tools/ToolManagement.h"

namespace
{
using Rule = EditCommandRule;

constexpr int NO_ICON = -1;
constexpr int NO_SUB_MENU = -1;
// Language items: the router takes ids up to 21599, so the first 99 language files can be chosen; more would be
// items that do nothing.
constexpr size_t MAX_LANGUAGE_ITEMS = CMD_LANGUAGE_LAST - CMD_LANGUAGE_FIRST + 1;
const wchar_t* const BRIGHT_SKIN = L"bright";

// One place of a category's layout: a command's item, a separator (no id, no sub-menu), the parent item of a
// sub-menu, or the place of the language files' items. A command's label and the rule that enables or checks it come
// from its row in the command routes; the layout adds how the item looks at this place.
struct COMMAND_ROW
{
    uint32_t nID = 0;
    wchar_t chLetter = 0;              // selection letter; 0 for none
    int nIcon = NO_ICON;               // cell of g_MenuImage
    const char* pszTip = nullptr;      // string-table key; null for none
    int nKind = MENU_ITEM_NORMAL;
    const char* pszEndKey = nullptr;   // shortcut text: the key's text and ...
    wchar_t chEndLetter = L' ';        // ... this letter (a blank: the key's text alone)
    int nSubMenu = NO_SUB_MENU;        // a sub-menu's parent: index into the caller's sub-menus
    const char* pszOwnLabel = nullptr; // a sub-menu parent's label, or this place's label in place of the row's
    bool bLanguageFiles = false;       // one radio item per language file goes here
};

const COMMAND_ROW SEPARATOR{};

COMMAND_ROW SubMenu(const char* pszLabel, wchar_t chLetter, int nSubMenu)
{
    COMMAND_ROW row;
    row.chLetter = chLetter;
    row.nSubMenu = nSubMenu;
    row.pszOwnLabel = pszLabel;
    return row;
}

// The command under a label of this place's own.
COMMAND_ROW Labelled(uint32_t nID, const char* pszLabel)
{
    COMMAND_ROW row;
    row.nID = nID;
    row.pszOwnLabel = pszLabel;
    return row;
}

COMMAND_ROW LanguageFiles()
{
    COMMAND_ROW row;
    row.nID = CMD_LANGUAGE_FIRST;
    row.bLanguageFiles = true;
    return row;
}

const COMMAND_ROW TRANSFORM_ROWS[] = {
    {CMD_ROTATE_RIGHT, L'R'},
    {CMD_ROTATE_LEFT, L'L'},
    {CMD_FLIP_H, L'H'},
    {CMD_FLIP_V, L'V'},
    {CMD_ROTATE_FREE},
    SEPARATOR,
    {CMD_BARREL, 0, 1},
    {CMD_CROP, L'T', 5},
    {CMD_FREE_CROP, 0, 2, "mtipFreeCrop"},
    {CMD_MESH_SHAPE, 0, 4, "mtipShape"},
    SEPARATOR,
    {CMD_IMAGE_SIZE, L'S', 3},
    {CMD_CANVAS_SIZE, L'C'},
    {CMD_CONTENT_RESIZE, 0, NO_ICON, "mtipCAR"},
};

const COMMAND_ROW EXPOSURE_ROWS[] = {
    {CMD_AUTO_LEVEL, L'L', 6, "mtipautolevelgamma"},
    {CMD_AUTO_CONTRAST, L'C', 7, "mtipautocontrastgamma"},
    {CMD_AUTO_LEVEL_16, 0, 6, "mtipautolevel"},
    {CMD_AUTO_CONTRAST_16, 0, 7, "mtipautocontrast"},
    SEPARATOR,
    {CMD_SPOT_METERING, L'M', 9},
    {CMD_VISUAL_EXPOSURE, L'V', 8},
    SEPARATOR,
    {CMD_BRIGHTNESS_CONTRAST},
    {CMD_THRESHOLD, 0, NO_ICON, "mtipBW"},
    {CMD_ENHANCE_DYNAMIC, 0, NO_ICON, "mtipEnhanceDynamic"},
    SEPARATOR,
    {CMD_FILM, L'F', 10, "mtipPhotoAdjust"},
    {CMD_TONE_CURVE, L'P', 11, "mtipCurve"},
};

const COMMAND_ROW COLOR_ROWS[] = {
    {CMD_AUTO_WB, L'A'},
    {CMD_WHITE_BALANCE, L'C', 9, "mtipWB"},
    {CMD_VISUAL_COLOR, L'V', 8},
    {CMD_COLOR_ENHANCE, 0, NO_ICON, "mtipVivid"},
    SEPARATOR,
    {CMD_ADJUST_COLOR, 0, NO_ICON, "mtipAdjustColor"},
    {CMD_COLOR_MIXER, 0, NO_ICON, "mtipColorMixer"},
    SEPARATOR,
    {CMD_FILM, L'F', 10, "mtipPhotoAdjust"},
    {CMD_HSB_CURVE, L'H', 12, "mtipHSBCurve"},
    {CMD_TONE_MAKER, L'T', 13, "mtipTone"},
};

const COMMAND_ROW ENHANCEMENT_ROWS[] = {
    {CMD_NOISE_REDUCTION, L'N', 14, "mtipNR"},
    {CMD_SMART_ERASE, L'R', 20, "mtipSmartErase"},
    {CMD_DEFOG, 0, 18, "mtipDefog"},
    {CMD_ENHANCE_DYNAMIC, 0, NO_ICON, "mtipEnhanceDynamic"},
    {CMD_ANTI_PURPLE, 0, NO_ICON, "mtipPurple"},
    {CMD_DESCREEN, 0, NO_ICON, "mtipdescreen"},
    SEPARATOR,
    {CMD_CLEAN_SKIN, L'S', 15, "mtipCleanskin"},
    Labelled(CMD_MESH_SHAPE, "menuDBShape"),
    {CMD_REPAIR_TOOL},
    {CMD_RED_EYE_TOOL},
    SEPARATOR,
    SubMenu("menuShapen", L'P', 0),
    SubMenu("menuBlur", L'B', 1),
    SubMenu("menuStyle", L'Y', 2),
    SEPARATOR,
    {CMD_STARLIGHT, 0, 16},
    {CMD_GRADIENT, 0, 17},
    {CMD_DIFFUSE, 0, 21},
    SEPARATOR,
    {CMD_INSTANT_FILTERS, 0, 19},
};

const COMMAND_ROW SHARPEN_ROWS[] = {
    {CMD_SHARPEN, 0, NO_ICON, "mtipSharpen"},
    {CMD_EDGE_SHRINK, 0, NO_ICON, "mtipSharpenEdge"},
    {CMD_SHARPEN_TEXTURE, 0, NO_ICON, "mtipSharpenTexture"},
    {CMD_ADV_SHARPEN, L'P'},
    SEPARATOR,
    {CMD_DEBLUR},
};

const COMMAND_ROW BLUR_ROWS[] = {
    {CMD_BLUR, 0, NO_ICON, "mtipblur"},
    {CMD_GAUSS_BLUR, L'B', NO_ICON, "mtipGaussBlur"},
    {CMD_LENS_BLUR, L'L', NO_ICON, "mtipLensBlur"},
};

const COMMAND_ROW STYLE_ROWS[] = {
    {CMD_ADD_NOISE},
    {CMD_PAINT_STYLE},
};

// Without a selection the menu ends after its first row.
const COMMAND_ROW SELECTION_ROWS[] = {
    {CMD_SELECT_ALL, L'A', NO_ICON, nullptr, MENU_ITEM_NORMAL, "Command", L'A'},
    {CMD_DROP_SELECTION, L'N', NO_ICON, nullptr, MENU_ITEM_NORMAL, "Command", L'D'},
    {CMD_INVERT_SELECTION, L'I', NO_ICON, nullptr, MENU_ITEM_NORMAL, "Command", L'I'},
    SEPARATOR,
    SubMenu("munuSelModify", L'M', 0),
    {CMD_FEATHER, L'F'},
    {CMD_DELETE_SELECTED, L'R', NO_ICON, nullptr, MENU_ITEM_NORMAL, "Del"},
    {CMD_SELECTION_INPAINT},
    SEPARATOR,
    {CMD_COPY},
    {CMD_SELECTION_TO_MASK},
};

const COMMAND_ROW MODIFY_ROWS[] = {
    {CMD_SELECTION_EXPAND, L'E'},
    {CMD_SELECTION_SHRINK, L'S'},
    {CMD_SELECTION_EDGE, L'D'},
};

const COMMAND_ROW HELP_ROWS[] = {
    {CMD_HELP, L'H'},
    SEPARATOR,
    {CMD_LANGUAGE_DEFAULT, 0, NO_ICON, nullptr, MENU_ITEM_RADIO},
    LanguageFiles(),
    SEPARATOR,
    {CMD_SKIN_DEFAULT, 0, NO_ICON, "menuDarkTip", MENU_ITEM_RADIO},
    {CMD_SKIN_BRIGHT, 0, NO_ICON, nullptr, MENU_ITEM_RADIO},
    SEPARATOR,
    {CMD_PLUGIN_FOLDER},
    {CMD_SETTINGS, L'S'},
    {CMD_ABOUT, L'A'},
};

const COMMAND_ROW FILE_ROWS[] = {
    {CMD_SAVE, L'S', 24},
    {CMD_PRINT, L'P', 25},
};

const COMMAND_ROW EDIT_ROWS[] = {
    {CMD_UNDO, L'U', 26},
    {CMD_REDO, L'R', 27},
    {CMD_APPLY_ON_OTHERS, 0, 28},
    SEPARATOR,
    {CMD_COPY},
    {CMD_PASTE},
};

const COMMAND_ROW LAYER_ROWS[] = {
    {CMD_MASK_BLUE},
    {CMD_MASK_INOUT},
    SEPARATOR,
    {CMD_LOAD_LAYER},
    {CMD_CHANGE_BASE},
    {CMD_DUPLICATE_LAYER},
};

struct ROW_SPAN
{
    const COMMAND_ROW* pRows;
    size_t nCount;
};

template <size_t N>
constexpr ROW_SPAN Span(const COMMAND_ROW (&rg)[N])
{
    return {rg, N};
}

ClipboardFormatQuery& FormatQuery()
{
    static ClipboardFormatQuery s_query;
    return s_query;
}

// The state of the moment, read at most once for one category.
class CRuleValues
{
public:
    CRuleValues(const COVDoc* pDoc, const EDIT_MENU_STATE& state)
        : m_bSingleLayer(IsSingleLayer(pDoc)), m_state(state)
    {
    }

    bool Holds(Rule rule)
    {
        switch (rule)
        {
        case Rule::SingleLayer:
            return m_bSingleLayer;
        case Rule::CanUndo:
            return CanUndo(m_state.pHistory);
        case Rule::CanRedo:
            return CanRedo(m_state.pHistory);
        case Rule::SchemeSteps:
            return HasSchemeSteps(m_state.pHistory);
        case Rule::Clipboard:
            if (m_nClipboard < 0)
                m_nClipboard = ClipboardHasPicture() ? 1 : 0;
            return m_nClipboard == 1;
        case Rule::MaskBlue:
            return m_state.bCanMaskBlue;
        case Rule::MaskInOut:
            return m_state.bCanMaskInOut;
        case Rule::DefaultLanguage:
            return !m_state.pLocalize || m_state.pLocalize->m_szLanguage.empty();
        case Rule::DefaultSkin:
            return m_state.szSkinName.empty();
        case Rule::BrightSkin:
            return wxString(m_state.szSkinName).IsSameAs(BRIGHT_SKIN, /*caseSensitive=*/false);
        case Rule::None:
            break;
        }
        return true;
    }

    static bool IsCheckRule(Rule rule)
    {
        return rule == Rule::DefaultLanguage || rule == Rule::DefaultSkin || rule == Rule::BrightSkin;
    }

    const EDIT_MENU_STATE& State() const { return m_state; }

private:
    bool m_bSingleLayer;
    const EDIT_MENU_STATE& m_state;
    int m_nClipboard = -1; // -1 not asked yet
};

const CHalvicImage8* MenuIcon(int nCell)
{
    if (nCell < 0 || nCell >= g_MenuImage.Size())
        return nullptr;
    const CHalvicImage8* pIcon = g_MenuImage[static_cast<unsigned>(nCell)];
    return pIcon && pIcon->m_pBits ? pIcon : nullptr;
}

void AddLanguageItems(CSMenu& menu, CRuleValues& values)
{
    const CLocalize* pLocalize = values.State().pLocalize;
    if (!pLocalize)
        return;
    const size_t nCount = std::min(pLocalize->m_rgFiles.size(), MAX_LANGUAGE_ITEMS);
    const wxString szChosen(pLocalize->m_szLanguage);
    for (size_t i = 0; i < nCount; i++)
    {
        const std::wstring& szName = pLocalize->m_rgFiles[i].szName;
        const uint32_t nID = CMD_LANGUAGE_FIRST + static_cast<uint32_t>(i);
        menu.AddMenuItemI(nullptr, nID, szName.c_str(), nullptr, nullptr, nullptr, MENU_ITEM_RADIO);
        menu.CheckItem(nID, !szChosen.empty() && szChosen.IsSameAs(wxString(szName), /*caseSensitive=*/false));
    }
}

void AddRow(CSMenu& menu, const COMMAND_ROW& row, CSMenu** rgpSubMenus, CRuleValues& values)
{
    if (row.bLanguageFiles)
    {
        AddLanguageItems(menu, values);
        return;
    }
    const wchar_t szKey[2] = {row.chLetter, 0};
    const std::wstring szEnd = row.pszEndKey ? CSMenu::GetTempEndString(row.pszEndKey, row.chEndLetter) : std::wstring();
    if (row.nSubMenu >= 0)
    {
        // A sub-menu's parent without its sub-menu would be an item that does nothing.
        CSMenu* pSubMenu = rgpSubMenus ? rgpSubMenus[row.nSubMenu] : nullptr;
        if (pSubMenu)
            menu.AddMenuItemI(szKey, 0, Str(row.pszOwnLabel), MenuIcon(row.nIcon), szEnd.c_str(), pSubMenu, row.nKind);
        return;
    }
    if (row.nID == 0)
    {
        menu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_SEPARATOR);
        return;
    }
    const EDIT_COMMAND_ROUTE* pRoute = CEditCommandRoutes::Find(row.nID);
    const char* pszLabel = row.pszOwnLabel ? row.pszOwnLabel : pRoute ? pRoute->pszMenuKey : nullptr;
    // A command the table does not label is no item.
    if (!pszLabel)
        return;
    menu.AddMenuItemI(szKey, row.nID, Str(pszLabel), MenuIcon(row.nIcon), szEnd.c_str(), nullptr, row.nKind);
    if (row.pszTip)
        menu.SetItemTip(row.nID, Str(row.pszTip));
    // A command whose handler is not built (a tool still a shell, a dialog without its class, work still to come) is
    // offered disabled.
    if (!CEditCommandRoutes::IsBuilt(row.nID))
    {
        menu.EnableItem(row.nID, false);
        return;
    }
    if (pRoute->rule == Rule::None)
        return;
    if (CRuleValues::IsCheckRule(pRoute->rule))
        menu.CheckItem(row.nID, values.Holds(pRoute->rule));
    else
        menu.EnableItem(row.nID, values.Holds(pRoute->rule));
}

void FillRows(CSMenu& menu, ROW_SPAN rows, CSMenu** rgpSubMenus, CRuleValues& values)
{
    for (size_t i = 0; i < rows.nCount; i++)
        AddRow(menu, rows.pRows[i], rgpSubMenus, values);
}

// Empties the sub-menu (when given) and fills it with its rows.
void FillSubMenu(CSMenu** rgpSubMenus, int nIndex, ROW_SPAN rows, CRuleValues& values)
{
    if (!rgpSubMenus || !rgpSubMenus[nIndex])
        return;
    rgpSubMenus[nIndex]->Free(false);
    FillRows(*rgpSubMenus[nIndex], rows, nullptr, values);
}

// The command rows added at run time that name this category, after its own items.
void FillAddedRows(CSMenu& menu, int nCategory, CRuleValues& values)
{
    size_t nCount = 0;
    const EDIT_COMMAND_ROUTE* pRows = CEditCommandRoutes::GetAddedRows(&nCount);
    for (size_t i = 0; i < nCount; i++)
    {
        if (pRows[i].nMenuCategory != nCategory)
            continue;
        COMMAND_ROW row;
        row.nID = pRows[i].nFirst;
        AddRow(menu, row, nullptr, values);
    }
}

void FillBlendModes(CSMenu& menu)
{
    int nCount = 0;
    const BLEND_MODE_INFO* pModes = GetBlendModes(nCount);
    for (int i = 0; i < nCount; i++)
    {
        const uint32_t nID = CMD_BLEND_MODE_FIRST + static_cast<uint32_t>(pModes[i].nId);
        menu.AddMenuItemI(nullptr, nID, Str(pModes[i].szNameKey), nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
        if (pModes[i].szTipKey)
            menu.SetItemTip(nID, Str(pModes[i].szTipKey));
    }
}
} // namespace

unsigned int ToolOfCommand(uint32_t nCommand)
{
    // The commands that make a palette tool current, and the tool each one selects.
    struct TOOL_COMMAND
    {
        uint32_t nCommand;
        unsigned int nTool;
    };
    static const TOOL_COMMAND TOOL_COMMANDS[] = {
        {CMD_CROP, CToolManagement::ID_CROP},
        {CMD_FREE_CROP, CToolManagement::ID_FREE_CROP},
        {CMD_MESH_SHAPE, CToolManagement::ID_SHAPE_CHANGE},
        {CMD_REPAIR_TOOL, CToolManagement::ID_REPAIR},
        {CMD_RED_EYE_TOOL, CToolManagement::ID_REDEYE},
    };
    for (const TOOL_COMMAND& c : TOOL_COMMANDS)
        if (c.nCommand == nCommand)
            return c.nTool;
    return 0;
}

bool IsToolCommandAvailable(uint32_t nCommand)
{
    const unsigned int nTool = ToolOfCommand(nCommand);
    return nTool == 0 || g_Tools.IsBuilt(nTool);
}

bool IsCommandEnabled(uint32_t nCommand, const COVDoc* pDoc, const EDIT_MENU_STATE& state)
{
    const EDIT_COMMAND_ROUTE* pRoute = CEditCommandRoutes::Find(nCommand);
    if (!pRoute || !CEditCommandRoutes::IsBuilt(nCommand))
        return false;
    CRuleValues values(pDoc, state);
    return CRuleValues::IsCheckRule(pRoute->rule) || values.Holds(pRoute->rule);
}

const char* CommandMenuKey(uint32_t nCommand)
{
    const EDIT_COMMAND_ROUTE* pRoute = CEditCommandRoutes::Find(nCommand);
    return pRoute ? pRoute->pszMenuKey : nullptr;
}

bool IsSingleLayer(const COVDoc* pDoc)
{
    return !pDoc || pDoc->GetLayerCount() == 1;
}

bool CanUndo(const COVHistory* pHistory)
{
    return pHistory && pHistory->m_nCurStep > 0;
}

bool CanRedo(const COVHistory* pHistory)
{
    return pHistory && pHistory->m_nCurStep < static_cast<int>(pHistory->m_rgHeads.size()) - 1;
}

bool HasSchemeSteps(const COVHistory* pHistory)
{
    if (!pHistory)
        return false;
    const auto& rgHeads = pHistory->m_rgHeads;
    const bool bReplayable =
        std::any_of(rgHeads.begin(), rgHeads.end(), [](const HIS_HEAD& head) { return head.bAutomation != 0; });
    // The flow asks how each image-size step applies to other photos; without that question it could not finish.
    const bool bImageSize = std::any_of(rgHeads.begin(), rgHeads.end(), [](const HIS_HEAD& head) {
        return head.bAutomation != 0 && head.nParamType == SCHEME_STEP_IMAGE_SIZE;
    });
    return bReplayable && (!bImageSize || HasImageSizeQuestion());
}

void SetClipboardFormatQuery(ClipboardFormatQuery query)
{
    FormatQuery() = std::move(query);
}

bool ClipboardHasPicture()
{
    // Without the window library's interface running (a program part used without a display) there is no
    // clipboard to ask.
    // Asked through the console base: without the interface the instance is no wxApp, and casting it to one is
    // undefined.
    const wxAppConsole* pApp = wxAppConsole::GetInstance();
    const bool bSystem = pApp && pApp->IsGUI();
    auto has = [bSystem](wxDataFormatId nFormat) {
        if (FormatQuery())
            return FormatQuery()(nFormat);
        return bSystem && CClipboard::HaveContent(wxDataFormat(nFormat));
    };
    return has(wxDF_BITMAP) || has(wxDF_FILENAME);
}

void PrepareMenu(CSMenu* pMenu, int nCategory, CSMenu** rgpSubMenus, COVDoc* pDoc, const EDIT_MENU_STATE* pState)
{
    if (!pMenu)
        return;
    pMenu->Free(false);
    const EDIT_MENU_STATE noState;
    CRuleValues values(pDoc, pState ? *pState : noState);
    switch (nCategory)
    {
    case MENU_CAT_TRANSFORM:
        FillRows(*pMenu, Span(TRANSFORM_ROWS), nullptr, values);
        break;
    case MENU_CAT_EXPOSURE:
        FillRows(*pMenu, Span(EXPOSURE_ROWS), nullptr, values);
        break;
    case MENU_CAT_COLOR:
        FillRows(*pMenu, Span(COLOR_ROWS), nullptr, values);
        break;
    case MENU_CAT_ENHANCEMENT:
        FillSubMenu(rgpSubMenus, 0, Span(SHARPEN_ROWS), values);
        FillSubMenu(rgpSubMenus, 1, Span(BLUR_ROWS), values);
        FillSubMenu(rgpSubMenus, 2, Span(STYLE_ROWS), values);
        FillRows(*pMenu, Span(ENHANCEMENT_ROWS), rgpSubMenus, values);
        break;
    case MENU_CAT_SELECTION:
    {
        // The selection is tested once, before anything is added.
        const bool bHasSelection = pDoc && pDoc->GetCurSelection();
        if (!bHasSelection)
        {
            if (rgpSubMenus && rgpSubMenus[0])
                rgpSubMenus[0]->Free(false);
            FillRows(*pMenu, {SELECTION_ROWS, 1}, nullptr, values);
            break;
        }
        FillSubMenu(rgpSubMenus, 0, Span(MODIFY_ROWS), values);
        FillRows(*pMenu, Span(SELECTION_ROWS), rgpSubMenus, values);
        break;
    }
    case MENU_CAT_HELP:
        FillRows(*pMenu, Span(HELP_ROWS), nullptr, values);
        break;
    case MENU_CAT_FILE:
        FillRows(*pMenu, Span(FILE_ROWS), nullptr, values);
        break;
    case MENU_CAT_EDIT:
        FillRows(*pMenu, Span(EDIT_ROWS), nullptr, values);
        break;
    case MENU_CAT_BLEND_MODE:
        FillBlendModes(*pMenu);
        break;
    case MENU_CAT_LAYER:
        FillRows(*pMenu, Span(LAYER_ROWS), nullptr, values);
        break;
    default:
        break;
    }
    FillAddedRows(*pMenu, nCategory, values);
}
