// The editor's command table: each category's items as rows of data, and the rules that enable and check them.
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
// What decides an item's state, besides being there.
enum class Rule
{
    None,
    SingleLayer,      // enabled for a single-layer document (or none)
    CanUndo,          // enabled while a step lies before the current one
    CanRedo,          // enabled while a step lies after it
    SchemeSteps,      // enabled when a recorded step can be replayed by a scheme
    Clipboard,        // enabled when the clipboard holds a bitmap or a file list
    MaskBlue,         // enabled when the program can open a colour-key page
    MaskInOut,        // enabled when the program can open an in/out page
    DefaultLanguage,  // checked when no language is chosen
    DefaultSkin,      // checked when the skin setting is empty
    BrightSkin,       // checked when the skin setting is "bright" in any case
    LanguageFiles,    // not an item: one radio item per language file goes here
};

constexpr int NO_ICON = -1;
constexpr int NO_SUB_MENU = -1;
// Language items: the router takes ids up to 21599, so the first 99 language files can be chosen; more would be
// items that do nothing.
constexpr size_t MAX_LANGUAGE_ITEMS = CMD_LANGUAGE_LAST - CMD_LANGUAGE_FIRST + 1;
const wchar_t* const BRIGHT_SKIN = L"bright";

// One row of a category. A row with neither id nor label is a separator; a row with id 0 and a label is the parent
// item of sub-menu nSubMenu.
struct COMMAND_ROW
{
    uint32_t nID = 0;
    const char* pszLabel = nullptr;   // string-table key
    wchar_t chLetter = 0;             // selection letter; 0 for none
    int nIcon = NO_ICON;              // cell of g_MenuImage
    const char* pszTip = nullptr;     // string-table key; null for none
    Rule rule = Rule::None;
    int nSubMenu = NO_SUB_MENU;       // index into the caller's sub-menus
    int nKind = MENU_ITEM_NORMAL;
    const char* pszEndKey = nullptr;  // shortcut text: the key's text and ...
    wchar_t chEndLetter = L' ';       // ... this letter (a blank: the key's text alone)
};

const COMMAND_ROW SEPARATOR{};

const COMMAND_ROW TRANSFORM_ROWS[] = {
    {CMD_ROTATE_RIGHT, "menuRotateRight", L'R'},
    {CMD_ROTATE_LEFT, "menuRotateLeft", L'L'},
    {CMD_FLIP_H, "menuFlipH", L'H'},
    {CMD_FLIP_V, "menuFlipV", L'V'},
    {CMD_ROTATE_FREE, "menuRotateFree", 0, NO_ICON, nullptr, Rule::SingleLayer},
    SEPARATOR,
    {CMD_BARREL, "menuBarrel", 0, 1, nullptr, Rule::SingleLayer},
    {CMD_CROP, "menuCrop", L'T', 5},
    {CMD_FREE_CROP, "menuFreeCrop", 0, 2, "mtipFreeCrop", Rule::SingleLayer},
    {CMD_MESH_SHAPE, "menuShape", 0, 4, "mtipShape"},
    SEPARATOR,
    {CMD_IMAGE_SIZE, "menuImageSize", L'S', 3},
    {CMD_CANVAS_SIZE, "menuExtendCavas", L'C'},
    {CMD_CONTENT_RESIZE, "menuContentResize", 0, NO_ICON, "mtipCAR", Rule::SingleLayer},
};

const COMMAND_ROW EXPOSURE_ROWS[] = {
    {CMD_AUTO_LEVEL, "menuExAutoLevel", L'L', 6, "mtipautolevelgamma"},
    {CMD_AUTO_CONTRAST, "menuExAutoContrast", L'C', 7, "mtipautocontrastgamma"},
    {CMD_AUTO_LEVEL_16, "menuExAutoLevel16", 0, 6, "mtipautolevel"},
    {CMD_AUTO_CONTRAST_16, "menuExAutoContrast16", 0, 7, "mtipautocontrast"},
    SEPARATOR,
    {CMD_SPOT_METERING, "menuExSpot", L'M', 9},
    {CMD_VISUAL_EXPOSURE, "menuExVisual", L'V', 8},
    SEPARATOR,
    {CMD_BRIGHTNESS_CONTRAST, "menuExBricon"},
    {CMD_THRESHOLD, "menuExBW", 0, NO_ICON, "mtipBW"},
    {CMD_ENHANCE_DYNAMIC, "menuEnhanceDynamic", 0, NO_ICON, "mtipEnhanceDynamic"},
    SEPARATOR,
    {CMD_FILM, "menuFilm", L'F', 10, "mtipPhotoAdjust"},
    {CMD_TONE_CURVE, "menuExCurve", L'P', 11, "mtipCurve"},
};

const COMMAND_ROW COLOR_ROWS[] = {
    {CMD_AUTO_WB, "menuColorAuto", L'A'},
    {CMD_WHITE_BALANCE, "menuColorClick", L'C', 9, "mtipWB"},
    {CMD_VISUAL_COLOR, "menuColorVisual", L'V', 8},
    {CMD_COLOR_ENHANCE, "menuColorEnhance", 0, NO_ICON, "mtipVivid"},
    SEPARATOR,
    {CMD_ADJUST_COLOR, "menuColorAdjust", 0, NO_ICON, "mtipAdjustColor"},
    {CMD_COLOR_MIXER, "menuColorMix", 0, NO_ICON, "mtipColorMixer"},
    SEPARATOR,
    {CMD_FILM, "menuFilm", L'F', 10, "mtipPhotoAdjust"},
    {CMD_HSB_CURVE, "menuColorCurve", L'H', 12, "mtipHSBCurve"},
    {CMD_TONE_MAKER, "menuColorTone", L'T', 13, "mtipTone"},
};

const COMMAND_ROW ENHANCEMENT_ROWS[] = {
    {CMD_NOISE_REDUCTION, "menuNoiseReduction", L'N', 14, "mtipNR"},
    {CMD_SMART_ERASE, "menuSmartErase", L'R', 20, "mtipSmartErase"},
    {CMD_DEFOG, "menuDefog", 0, 18, "mtipDefog"},
    {CMD_ENHANCE_DYNAMIC, "menuEnhanceDynamic", 0, NO_ICON, "mtipEnhanceDynamic"},
    {CMD_ANTI_PURPLE, "menuAntipurple", 0, NO_ICON, "mtipPurple"},
    {CMD_DESCREEN, "menuDescreen", 0, NO_ICON, "mtipdescreen"},
    SEPARATOR,
    {CMD_CLEAN_SKIN, "menuDBSkin", L'S', 15, "mtipCleanskin"},
    {CMD_MESH_SHAPE, "menuDBShape"},
    {CMD_REPAIR_TOOL, "menuDBClear"},
    {CMD_RED_EYE_TOOL, "menuDBRedeye"},
    SEPARATOR,
    {0, "menuShapen", L'P', NO_ICON, nullptr, Rule::None, 0},
    {0, "menuBlur", L'B', NO_ICON, nullptr, Rule::None, 1},
    {0, "menuStyle", L'Y', NO_ICON, nullptr, Rule::None, 2},
    SEPARATOR,
    {CMD_STARLIGHT, "menuStarlight", 0, 16},
    {CMD_GRADIENT, "menuGradient", 0, 17},
    {CMD_DIFFUSE, "menuDiffuse", 0, 21},
    SEPARATOR,
    {CMD_INSTANT_FILTERS, "menuFilters", 0, 19},
};

const COMMAND_ROW SHARPEN_ROWS[] = {
    {CMD_SHARPEN, "menuShapen", 0, NO_ICON, "mtipSharpen"},
    {CMD_EDGE_SHRINK, "menuEdgeShrink", 0, NO_ICON, "mtipSharpenEdge"},
    {CMD_SHARPEN_TEXTURE, "menuShapenTexture", 0, NO_ICON, "mtipSharpenTexture"},
    {CMD_ADV_SHARPEN, "menuAdvSharpen", L'P'},
    SEPARATOR,
    {CMD_DEBLUR, "menuDeblur"},
};

const COMMAND_ROW BLUR_ROWS[] = {
    {CMD_BLUR, "menuBlur", 0, NO_ICON, "mtipblur"},
    {CMD_GAUSS_BLUR, "menuAdvBlur", L'B', NO_ICON, "mtipGaussBlur"},
    {CMD_LENS_BLUR, "menuLensBlur", L'L', NO_ICON, "mtipLensBlur"},
};

const COMMAND_ROW STYLE_ROWS[] = {
    {CMD_ADD_NOISE, "menuaddsomething"},
    {CMD_PAINT_STYLE, "menupaintstyle"},
};

// Without a selection the menu ends after its first row.
const COMMAND_ROW SELECTION_ROWS[] = {
    {CMD_SELECT_ALL, "menuSelAll", L'A', NO_ICON, nullptr, Rule::None, NO_SUB_MENU, MENU_ITEM_NORMAL, "Command", L'A'},
    {CMD_DROP_SELECTION, "menuSelNone", L'N', NO_ICON, nullptr, Rule::None, NO_SUB_MENU, MENU_ITEM_NORMAL, "Command",
     L'D'},
    {CMD_INVERT_SELECTION, "menuSelInverse", L'I', NO_ICON, nullptr, Rule::None, NO_SUB_MENU, MENU_ITEM_NORMAL,
     "Command", L'I'},
    SEPARATOR,
    {0, "munuSelModify", L'M', NO_ICON, nullptr, Rule::None, 0},
    {CMD_FEATHER, "selfeather", L'F'},
    {CMD_DELETE_SELECTED, "menudelSel", L'R', NO_ICON, nullptr, Rule::None, NO_SUB_MENU, MENU_ITEM_NORMAL, "Del"},
    {CMD_SELECTION_INPAINT, "selinpaint"},
    SEPARATOR,
    {CMD_COPY, "menuCopy"},
    {CMD_SELECTION_TO_MASK, "sel2mask"},
};

const COMMAND_ROW MODIFY_ROWS[] = {
    {CMD_SELECTION_EXPAND, "menuSelExpand", L'E'},
    {CMD_SELECTION_SHRINK, "menuSelShrink", L'S'},
    {CMD_SELECTION_EDGE, "menuSelEdge", L'D'},
};

const COMMAND_ROW HELP_ROWS[] = {
    {CMD_HELP, "menuHelp", L'H'},
    SEPARATOR,
    {CMD_LANGUAGE_DEFAULT, "defaultLang", 0, NO_ICON, nullptr, Rule::DefaultLanguage, NO_SUB_MENU, MENU_ITEM_RADIO},
    {CMD_LANGUAGE_FIRST, nullptr, 0, NO_ICON, nullptr, Rule::LanguageFiles},
    SEPARATOR,
    {CMD_SKIN_DEFAULT, "menuDark", 0, NO_ICON, "menuDarkTip", Rule::DefaultSkin, NO_SUB_MENU, MENU_ITEM_RADIO},
    {CMD_SKIN_BRIGHT, "menuBright", 0, NO_ICON, nullptr, Rule::BrightSkin, NO_SUB_MENU, MENU_ITEM_RADIO},
    SEPARATOR,
    {CMD_PLUGIN_FOLDER, "pluginfolder"},
    {CMD_SETTINGS, "menuSettings", L'S'},
    {CMD_ABOUT, "menuAbout", L'A'},
};

const COMMAND_ROW FILE_ROWS[] = {
    {CMD_SAVE, "menuSave", L'S', 24},
    {CMD_PRINT, "menuPrint", L'P', 25},
};

const COMMAND_ROW EDIT_ROWS[] = {
    {CMD_UNDO, "menuUndo", L'U', 26, nullptr, Rule::CanUndo},
    {CMD_REDO, "menuRedo", L'R', 27, nullptr, Rule::CanRedo},
    {CMD_APPLY_ON_OTHERS, "menuApplyonothers", 0, 28, nullptr, Rule::SchemeSteps},
    SEPARATOR,
    {CMD_COPY, "menuCopy"},
    {CMD_PASTE, "menuPaste", 0, NO_ICON, nullptr, Rule::Clipboard},
};

const COMMAND_ROW LAYER_ROWS[] = {
    {CMD_MASK_BLUE, "maskBlue", 0, NO_ICON, nullptr, Rule::MaskBlue},
    {CMD_MASK_INOUT, "maskInout", 0, NO_ICON, nullptr, Rule::MaskInOut},
    SEPARATOR,
    {CMD_LOAD_LAYER, "menuloadlayer"},
    {CMD_CHANGE_BASE, "changebase"},
    {CMD_DUPLICATE_LAYER, "menuduplayer"},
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
        case Rule::LanguageFiles:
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
    if (row.rule == Rule::LanguageFiles)
    {
        AddLanguageItems(menu, values);
        return;
    }
    if (row.nID == 0 && !row.pszLabel)
    {
        menu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_SEPARATOR);
        return;
    }
    CSMenu* pSubMenu = row.nSubMenu >= 0 && rgpSubMenus ? rgpSubMenus[row.nSubMenu] : nullptr;
    // A sub-menu's parent without its sub-menu would be an item that does nothing.
    if (row.nSubMenu >= 0 && !pSubMenu)
        return;
    const wchar_t szKey[2] = {row.chLetter, 0};
    const std::wstring szEnd = row.pszEndKey ? CSMenu::GetTempEndString(row.pszEndKey, row.chEndLetter) : std::wstring();
    menu.AddMenuItemI(szKey, row.nID, Str(row.pszLabel), MenuIcon(row.nIcon), szEnd.c_str(), pSubMenu, row.nKind);
    if (row.pszTip && row.nID != 0)
        menu.SetItemTip(row.nID, Str(row.pszTip));
    // A command whose handler is not built (a tool still a shell, a dialog not registered, work still to come) is
    // offered disabled.
    if (row.nID != 0 && !CEditCommandRoutes::IsBuilt(row.nID))
    {
        menu.EnableItem(row.nID, false);
        return;
    }
    if (row.rule == Rule::None)
        return;
    if (CRuleValues::IsCheckRule(row.rule))
        menu.CheckItem(row.nID, values.Holds(row.rule));
    else
        menu.EnableItem(row.nID, values.Holds(row.rule));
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

// The command rows added at run time that name this category, after its own items: label from the row, the
// single-layer rule when the row's dialog checks the document.
void FillAddedRows(CSMenu& menu, int nCategory, CRuleValues& values)
{
    size_t nCount = 0;
    const EDIT_COMMAND_ROUTE* pRows = CEditCommandRoutes::GetAddedRows(&nCount);
    for (size_t i = 0; i < nCount; i++)
    {
        const EDIT_COMMAND_ROUTE& route = pRows[i];
        if (route.nMenuCategory != nCategory || !route.pszMenuKey)
            continue;
        COMMAND_ROW row;
        row.nID = route.nFirst;
        row.pszLabel = route.pszMenuKey;
        row.rule = route.bSingleLayerCheck ? Rule::SingleLayer : Rule::None;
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
