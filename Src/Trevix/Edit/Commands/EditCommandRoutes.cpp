// The editor's command routes: one row per command id or range, with its handler on the editor page and what the
// handler waits for. Rows without a handler belong to commands whose work is not built yet.
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"
#include "Src/Trevix/Edit/Commands/EditDialogLaunch.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/View/EditViewDialogs.h"

namespace
{
// A command that makes a palette tool current waits for that tool to be more than a shell.
bool ToolBuilt(uint32_t nCommand)
{
    return IsToolCommandAvailable(nCommand);
}

// A dialog command waits for its dialog's factory.
bool DialogRegistered(uint32_t nCommand)
{
    return HasEditDialog(nCommand);
}

// The photo information command waits for the EXIF dialog the view's item opens.
bool ExifDialogRegistered(uint32_t /*nCommand*/)
{
    return HasEditViewDialog(EditViewDialog::Exif);
}

// One command, or a range, without a handler yet.
constexpr EDIT_COMMAND_ROUTE Unbuilt(uint32_t nFirst, uint32_t nLast, const char* pszHandler)
{
    return {nFirst, nLast, pszHandler, nullptr, nullptr};
}
constexpr EDIT_COMMAND_ROUTE Unbuilt(uint32_t nCommand, const char* pszHandler)
{
    return Unbuilt(nCommand, nCommand, pszHandler);
}
constexpr EDIT_COMMAND_ROUTE Page(uint32_t nCommand, const char* pszHandler, EditCommandHandler pHandler)
{
    return {nCommand, nCommand, pszHandler, pHandler, nullptr};
}
// Commands the page posts on to its view.
constexpr EDIT_COMMAND_ROUTE View(uint32_t nFirst, uint32_t nLast)
{
    return {nFirst, nLast, "PostToView", &CSEditPage::PostToView, nullptr};
}
constexpr EDIT_COMMAND_ROUTE Tool(uint32_t nCommand)
{
    return {nCommand, nCommand, "SelectTool", &CSEditPage::SelectCommandTool, &ToolBuilt};
}
using Input = EditDialogInput;
// Visual dialog start modes.
constexpr int VISUAL_EXPOSURE = 0;
constexpr int VISUAL_COLOR = 1;
constexpr bool SINGLE_LAYER = true;

EDIT_COMMAND_ROUTE Dialog(uint32_t nCommand, const char* pszHandler, Input input = Input::None, int nStartMode = 0,
                          bool bSingleLayerCheck = false)
{
    EDIT_COMMAND_ROUTE row{nCommand, nCommand, pszHandler, &CSEditPage::OpenCommandDialog, &DialogRegistered};
    row.input = input;
    row.nStartMode = nStartMode;
    row.bSingleLayerCheck = bSingleLayerCheck;
    return row;
}

// In ascending id order, without overlaps (Find searches by halves; the table test checks the order).
const EDIT_COMMAND_ROUTE ROUTES[] = {
    Tool(CMD_CROP),
    Page(CMD_ROTATE_RIGHT, "OnRotate", &CSEditPage::OnRotate),
    Page(CMD_ROTATE_LEFT, "OnRotate", &CSEditPage::OnRotate),
    Dialog(CMD_ROTATE_FREE, "OnRotateCavas", Input::None, 0, SINGLE_LAYER),
    Page(CMD_FLIP_H, "OnRotate", &CSEditPage::OnRotate),
    Page(CMD_FLIP_V, "OnRotate", &CSEditPage::OnRotate),
    Dialog(CMD_BARREL, "OnBarrelDistort", Input::None, 0, SINGLE_LAYER),
    Tool(CMD_FREE_CROP),
    Dialog(CMD_IMAGE_SIZE, "OnImageSize"),
    Dialog(CMD_CANVAS_SIZE, "OnCavasSize", Input::Canvas),
    Dialog(CMD_CONTENT_RESIZE, "OnContentAwareResize"),
    Tool(CMD_MESH_SHAPE),
    Dialog(CMD_VISUAL_EXPOSURE, "OnVisual(0)", Input::StartMode, VISUAL_EXPOSURE),
    Page(CMD_AUTO_LEVEL, "OnAutoLevel", &CSEditPage::OnAutoLevel),
    Page(CMD_AUTO_CONTRAST, "OnAutoLevel", &CSEditPage::OnAutoLevel),
    Dialog(CMD_SPOT_METERING, "OnSpotMetering"),
    Dialog(CMD_BRIGHTNESS_CONTRAST, "OnBrightandContrast"),
    Dialog(CMD_TONE_CURVE, "OnCurve"),
    Dialog(CMD_THRESHOLD, "OnThreshold"),
    Dialog(CMD_FILM, "OnFilmEdit"),
    Dialog(CMD_ENHANCE_DYNAMIC, "OnEnhanceDynamic"),
    Page(CMD_AUTO_LEVEL_16, "OnAutoLevel", &CSEditPage::OnAutoLevel),
    Page(CMD_AUTO_CONTRAST_16, "OnAutoLevel", &CSEditPage::OnAutoLevel),
    Page(CMD_AUTO_WB, "OnAutoWB", &CSEditPage::CommandWithoutId<&CSEditPage::OnAutoWB>),
    Dialog(CMD_VISUAL_COLOR, "OnVisual(1)", Input::StartMode, VISUAL_COLOR),
    Dialog(CMD_WHITE_BALANCE, "OnWB"),
    Dialog(CMD_HSB_CURVE, "OnHSBCurve"),
    Dialog(CMD_COLOR_ENHANCE, "OnColorEnhance"),
    Dialog(CMD_COLOR_MIXER, "OnColorMixer"),
    Dialog(CMD_TONE_MAKER, "OnToneMaker"),
    Dialog(CMD_ADJUST_COLOR, "OnAdjColor"),
    Dialog(CMD_NOISE_REDUCTION, "OnNoiseNR"),
    Dialog(CMD_CLEAN_SKIN, "OnCleanSkin"),
    Tool(CMD_REPAIR_TOOL),
    Page(CMD_SHARPEN, "OnSharpen", &CSEditPage::CommandWithoutId<&CSEditPage::OnSharpen>),
    Dialog(CMD_ADV_SHARPEN, "OnAdvSharpen", Input::Preset),
    Page(CMD_EDGE_SHRINK, "OnEdgeShrink", &CSEditPage::CommandWithoutId<&CSEditPage::OnEdgeShrink>),
    Page(CMD_BLUR, "OnBlur", &CSEditPage::CommandWithoutId<&CSEditPage::OnBlur>),
    Dialog(CMD_GAUSS_BLUR, "OnAdvBlur"),
    Dialog(CMD_LENS_BLUR, "OnLensBlur"),
    Dialog(CMD_DIFFUSE, "OnDiffuseFilter"),
    Dialog(CMD_STARLIGHT, "OnStarlightFilter"),
    Dialog(CMD_GRADIENT, "OnGradientFilter"),
    Dialog(CMD_INSTANT_FILTERS, "OnInstantFilters"),
    Tool(CMD_RED_EYE_TOOL),
    Page(CMD_SMART_ERASE, "OnSmartErase", &CSEditPage::CommandWithoutId<&CSEditPage::OnSmartErase>),
    Dialog(CMD_DEFOG, "OnDefog"),
    Dialog(CMD_ANTI_PURPLE, "OnPurpleFringing"),
    Dialog(CMD_DESCREEN, "OnDescreen"),
    Page(CMD_SHARPEN_TEXTURE, "OnSharpenTexture", &CSEditPage::CommandWithoutId<&CSEditPage::OnSharpenTexture>),
    Dialog(CMD_ANTI_SHAKE, "OnAntiShakeBlur"),
    Page(CMD_DEBLUR, "OnDeblurring", &CSEditPage::CommandWithoutId<&CSEditPage::OnDeblurring>),
    Dialog(CMD_ADD_NOISE, "OnAddNoise"),
    Dialog(CMD_PAINT_STYLE, "OnStylePaint"),
    // The view runs the selection commands. Higher ids go to the view's current tool.
    View(CMD_SELECT_ALL, CMD_FEATHER),
    View(CMD_SELECTION_INPAINT, CMD_SELECTION_INPAINT),
    View(CMD_SELECTION_EXPAND, CMD_SELECTION_EDGE),
    View(CMD_DELETE_SELECTED, CMD_DELETE_SELECTED),
    View(CMD_SELECTION_TO_MASK, CMD_SELECTION_TO_MASK),
    {CMD_SELECTION_TO_MASK + 1, CMD_SELECTION_LAST, "PostToView", &CSEditPage::PostToView, nullptr},
    Unbuilt(CMD_WIZARD, "ProcessPanelFeedback(13)"),
    {CMD_PHOTO_PROPERTY, CMD_PHOTO_PROPERTY, "ProcessPanelFeedback(12)", &CSEditPage::PhotoInfoFromCommand,
     &ExifDialogRegistered},
    Page(CMD_SAVE, "OnSave", &CSEditPage::SaveFromCommand),
    Page(CMD_PRINT, "ProcessPanelFeedback(22)", &CSEditPage::PrintFromCommand),
    Page(CMD_CLOSE_PAGE, "OnClosePage", &CSEditPage::CloseFromCommand),
    Page(CMD_ABOUT, "About", &CSEditPage::AboutFromCommand),
    Page(CMD_HELP, "Help", &CSEditPage::HelpFromCommand),
    Page(CMD_SETTINGS, "OnSettings", &CSEditPage::SettingsFromCommand),
    Page(CMD_PLUGIN_FOLDER, "OpenPluginFolder", &CSEditPage::OpenPluginFolder),
    Page(CMD_SKIN_DEFAULT, "ChangeSkin", &CSEditPage::ChangeSkinFromCommand),
    Page(CMD_SKIN_BRIGHT, "ChangeSkin", &CSEditPage::ChangeSkinFromCommand),
    {CMD_LANGUAGE_DEFAULT, CMD_LANGUAGE_LAST, "ChangeLanguage", &CSEditPage::ChangeLanguageFromCommand, nullptr},
    Page(CMD_UNDO, "HistoryButton(1)", &CSEditPage::HistoryFromCommand),
    Page(CMD_REDO, "HistoryButton(2)", &CSEditPage::HistoryFromCommand),
    Page(CMD_APPLY_ON_OTHERS, "HistoryButton(3)", &CSEditPage::HistoryFromCommand),
    Page(CMD_COPY, "Copy", &CSEditPage::CopyFromCommand),
    Page(CMD_PASTE, "Paste", &CSEditPage::PasteFromCommand),
    Page(CMD_MASK_BLUE, "MaskImage", &CSEditPage::ExtractFromCommand),
    Page(CMD_MASK_INOUT, "MaskImage", &CSEditPage::ExtractFromCommand),
    Page(CMD_LOAD_LAYER, "OnLoadLayer", &CSEditPage::LayerFromCommand),
    Page(CMD_DUPLICATE_LAYER, "OnDuplicateLayer", &CSEditPage::LayerFromCommand),
    Page(CMD_CHANGE_BASE, "OnChangeBase", &CSEditPage::LayerFromCommand),
};

// Rows added at run time.
std::vector<EDIT_COMMAND_ROUTE>& AddedRows()
{
    static std::vector<EDIT_COMMAND_ROUTE> s_rows;
    return s_rows;
}

CEditCommandRoutes::Spy& TheSpy()
{
    static CEditCommandRoutes::Spy s_spy;
    return s_spy;
}

CEditCommandRoutes::BuiltOverride& TheOverride()
{
    static CEditCommandRoutes::BuiltOverride s_override;
    return s_override;
}
} // namespace

const EDIT_COMMAND_ROUTE* CEditCommandRoutes::Find(uint32_t nCommand)
{
    const auto* pEnd = std::end(ROUTES);
    // The first row whose last id is not below the command.
    const auto* p = std::lower_bound(std::begin(ROUTES), pEnd, nCommand,
                                     [](const EDIT_COMMAND_ROUTE& row, uint32_t n) { return row.nLast < n; });
    if (p != pEnd && p->nFirst <= nCommand)
        return p;
    for (const EDIT_COMMAND_ROUTE& row : AddedRows())
        if (row.nFirst <= nCommand && nCommand <= row.nLast)
            return &row;
    return nullptr;
}

bool CEditCommandRoutes::IsBuilt(uint32_t nCommand)
{
    const EDIT_COMMAND_ROUTE* pRoute = Find(nCommand);
    if (pRoute && TheOverride())
        return TheOverride()(nCommand);
    return pRoute && pRoute->pHandler && (!pRoute->pIsBuilt || pRoute->pIsBuilt(nCommand));
}

bool CEditCommandRoutes::Run(CSEditPage& page, uint32_t nCommand)
{
    if (!IsBuilt(nCommand))
        return false;
    const EDIT_COMMAND_ROUTE& route = *Find(nCommand);
    if (TheSpy())
        TheSpy()(route, nCommand);
    else if (route.pHandler)
        (page.*route.pHandler)(nCommand);
    else
        return false;
    return true;
}

const EDIT_COMMAND_ROUTE* CEditCommandRoutes::GetRows(size_t* pnCount)
{
    if (pnCount)
        *pnCount = std::size(ROUTES);
    return ROUTES;
}

void CEditCommandRoutes::SetSpy(Spy spy)
{
    TheSpy() = std::move(spy);
}

void CEditCommandRoutes::SetBuiltOverride(BuiltOverride override)
{
    TheOverride() = std::move(override);
}

bool CEditCommandRoutes::AddRow(const EDIT_COMMAND_ROUTE& row)
{
    if (row.nFirst > row.nLast)
        return false;
    const auto* pEnd = std::end(ROUTES);
    const bool bOverlaps = std::any_of(std::begin(ROUTES), pEnd, [&](const EDIT_COMMAND_ROUTE& r) {
        return r.nFirst <= row.nLast && row.nFirst <= r.nLast;
    }) || std::any_of(AddedRows().begin(), AddedRows().end(), [&](const EDIT_COMMAND_ROUTE& r) {
        return r.nFirst <= row.nLast && row.nFirst <= r.nLast;
    });
    if (bOverlaps)
        return false;
    AddedRows().push_back(row);
    return true;
}

void CEditCommandRoutes::RemoveRow(uint32_t nCommand)
{
    auto& rows = AddedRows();
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const EDIT_COMMAND_ROUTE& r) { return r.nFirst <= nCommand && nCommand <= r.nLast; }),
               rows.end());
}

const EDIT_COMMAND_ROUTE* CEditCommandRoutes::FindDialog(uint32_t nCommand)
{
    const EDIT_COMMAND_ROUTE* pRow = Find(nCommand);
    return pRow && pRow->pHandler == &CSEditPage::OpenCommandDialog ? pRow : nullptr;
}

const EDIT_COMMAND_ROUTE* CEditCommandRoutes::GetAddedRows(size_t* pnCount)
{
    if (pnCount)
        *pnCount = AddedRows().size();
    return AddedRows().data();
}
