// The editor's command table: one row per command id or range, with its handler on the editor page, its menu label,
// the history step it records, its menu rule and, for a dialog command, its dialog. Rows without a handler belong to
// commands whose work is not built yet.
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Dialogs/Filters/AddNoiseDialog.h"
#include "Src/Dialogs/Filters/AdvBlurDlg.h"
#include "Src/Dialogs/Filters/AntiShakeBlurDlg.h"
#include "Src/Dialogs/Filters/BrightnessContrastDlg.h"
#include "Src/Dialogs/Filters/ClickDlg.h"
#include "Src/Dialogs/Filters/ColorAdjDlg.h"
#include "Src/Dialogs/Filters/ColorEnhanceDlg.h"
#include "Src/Dialogs/Filters/ColorMixerDlg.h"
#include "Src/Dialogs/Filters/CurveDlg.h"
#include "Src/Dialogs/Filters/DefogDlg.h"
#include "Src/Dialogs/Filters/DescreenDlg.h"
#include "Src/Dialogs/Filters/DiffuseDlg.h"
#include "Src/Dialogs/Filters/EnhanceDynamicDlg.h"
#include "Src/Dialogs/Filters/FilmFilter.h"
#include "Src/Dialogs/Filters/GradientDlg.h"
#include "Src/Dialogs/Filters/HSBCurveDlg.h"
#include "Src/Dialogs/Filters/InstantFilterDlg.h"
#include "Src/Dialogs/Filters/LensBlurDlg.h"
#include "Src/Dialogs/Filters/NRDlg.h"
#include "Src/Dialogs/Filters/PurpleFringeDlg.h"
#include "Src/Dialogs/Filters/SharpenDlg.h"
#include "Src/Dialogs/Filters/SketchDlg.h"
#include "Src/Dialogs/Filters/SkinCleanDlg.h"
#include "Src/Dialogs/Filters/StarlightDlg.h"
#include "Src/Dialogs/Filters/ThresholdDlg.h"
#include "Src/Dialogs/Filters/ToneMakerDlg.h"
#include "Src/Dialogs/Filters/VisualDlg.h"
#include "Src/Dialogs/Geometry/BarrelDistortDlg.h"
#include "Src/Dialogs/Geometry/CavasSizeDlg.h"
#include "Src/Dialogs/Geometry/ContentResizeDlg.h"
#include "Src/Dialogs/Geometry/ImageSizeDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/View/EditViewExifDlg.h"
#include "Src/Trevix/Edit/View/EditViewPrintDlg.h"
#include "Src/Trevix/Edit/View/EditViewWizardDlg.h"

// Starts a dialog row for one command; the chained calls in the table then add its step, input,
// rule and dialog. No makeDialog is set here, and IsBuilt counts a dialog row as built only when
// it has one. Declared outside the unnamed namespace, so other sources can build rows for AddRow
// or ReplaceRow the same way.
EDIT_COMMAND_ROUTE EditDialogRoute(uint32_t nCommand, const char* pszHandler, const char* pszMenuKey)
{
    EDIT_COMMAND_ROUTE row;
    // Both ends take the same id, so the row covers exactly one command: for 10004 the test in
    // Covers is 10004 <= n <= 10004.
    row.nFirst = row.nLast = nCommand;
    row.kind = EditCommandKind::Dialog;
    row.pszHandler = pszHandler;
    row.pszMenuKey = pszMenuKey;
    return row;
}

namespace
{
using Kind = EditCommandKind;
using Rule = EditCommandRule;
using Input = EditDialogInput;

// Common base of the builders below except the dialog ones. It leaves pHandler alone: only Page
// rows need their own member, since HandlerOf picks the member for the other kinds.
EDIT_COMMAND_ROUTE Row(uint32_t nFirst, uint32_t nLast, Kind kind, const char* pszHandler, const char* pszMenuKey)
{
    EDIT_COMMAND_ROUTE row;
    row.nFirst = nFirst;
    row.nLast = nLast;
    row.kind = kind;
    row.pszHandler = pszHandler;
    row.pszMenuKey = pszMenuKey;
    return row;
}
// pszHandler is just the name as text. The call goes through pHandler, so the two have to be kept
// in step by hand, and IsBuilt reports the command as not built when pHandler is null.
EDIT_COMMAND_ROUTE Page(uint32_t nCommand, const char* pszHandler, EditCommandHandler pHandler,
                        const char* pszMenuKey)
{
    EDIT_COMMAND_ROUTE row = Row(nCommand, nCommand, Kind::Page, pszHandler, pszMenuKey);
    row.pHandler = pHandler;
    return row;
}
// A range of commands the page runs with one member.
EDIT_COMMAND_ROUTE PageRange(uint32_t nFirst, uint32_t nLast, const char* pszHandler, EditCommandHandler pHandler)
{
    // No menu key, because one label could not serve a whole range of items.
    EDIT_COMMAND_ROUTE row = Row(nFirst, nLast, Kind::Page, pszHandler, nullptr);
    row.pHandler = pHandler;
    return row;
}
// Commands the page posts on to its view.
EDIT_COMMAND_ROUTE View(uint32_t nCommand, const char* pszMenuKey)
{
    // The text names the member that HandlerOf returns for the View kind; changing the text does
    // not change where the command goes.
    return Row(nCommand, nCommand, Kind::View, "PostToView", pszMenuKey);
}
// Whether a tool row counts as built is not stored in it: IsBuilt asks IsToolCommandAvailable each
// time.
EDIT_COMMAND_ROUTE Tool(uint32_t nCommand, const char* pszMenuKey)
{
    return Row(nCommand, nCommand, Kind::Tool, "SelectTool", pszMenuKey);
}
// Short name for the table; it goes through EditDialogRoute so that table rows and rows built
// elsewhere start out with the same fields.
EDIT_COMMAND_ROUTE Dialog(uint32_t nCommand, const char* pszHandler, const char* pszMenuKey)
{
    return EditDialogRoute(nCommand, pszHandler, pszMenuKey);
}
// The view's file items: the view gives the dialog what it needs.
EDIT_COMMAND_ROUTE ViewDialog(uint32_t nCommand, const char* pszHandler, const char* pszMenuKey)
{
    // Same row as a plain dialog; the kind set below is the one difference. It makes HandlerOf
    // choose OpenViewDialog instead of OpenCommandDialog, while FindDialog accepts both kinds.
    EDIT_COMMAND_ROUTE row = EditDialogRoute(nCommand, pszHandler, pszMenuKey);
    row.kind = Kind::ViewDialog;
    return row;
}

// Visual dialog start modes.
constexpr int VISUAL_EXPOSURE = 0;
// Commands 11000 and 12002 open the same CVisualDlg; the start mode given to WithInput is what
// tells the two rows apart.
constexpr int VISUAL_COLOR = 1;

// The history step ids the commands record (the scheme runner's table gives what each replays).
constexpr uint16_t STEP_FILM = 1;
// These numbers are shared with the scheme runner's table, gaps included, so a constant must not
// be renumbered here alone: the recorded step would then stand for another entry. None of them is
// 0, which StepOf returns for an id without a row.
constexpr uint16_t STEP_ROTATE_RIGHT = 2;
constexpr uint16_t STEP_ROTATE_LEFT = 3;
constexpr uint16_t STEP_FLIP_HORIZON = 4;
constexpr uint16_t STEP_FLIP_VERTICAL = 5;
constexpr uint16_t STEP_FREE_ROTATE = 8;
constexpr uint16_t STEP_BARREL = 10;
constexpr uint16_t STEP_IMAGE_SIZE = 12;
// Recorded by both 11001 and 11011, so the step id alone does not tell which of the two commands
// ran. The auto contrast step is shared in the same way by 11002 and 11012.
constexpr uint16_t STEP_AUTO_LEVEL = 13;
constexpr uint16_t STEP_AUTO_CONTRAST = 14;
constexpr uint16_t STEP_AUTO_WHITE_BALANCE = 15;
constexpr uint16_t STEP_BRIGHTNESS_CONTRAST = 18;
constexpr uint16_t STEP_COLOR_MIXER = 19;
constexpr uint16_t STEP_COLOR_ADJUST = 20;
constexpr uint16_t STEP_TONE_MAKER = 21;
constexpr uint16_t STEP_CURVE = 22;
constexpr uint16_t STEP_HSB_CURVE = 23;
constexpr uint16_t STEP_THRESHOLD = 24;
// Shared by three commands: the direct sharpen (13004), the sharpen dialog (13005) and the texture
// sharpen (13019).
constexpr uint16_t STEP_SHARPEN = 25;
constexpr uint16_t STEP_EDGE_SHRINK = 26;
// Shared by the direct blur (13007) and the blur dialog (13008); the lens blur row (13009) sets no
// step.
constexpr uint16_t STEP_BLUR = 27;
constexpr uint16_t STEP_DIFFUSE = 28;
constexpr uint16_t STEP_NOISE_REDUCTION = 29;
constexpr uint16_t STEP_DEFOG = 30;
constexpr uint16_t STEP_GRADIENT = 31;
constexpr uint16_t STEP_DESCREEN = 32;
constexpr uint16_t STEP_PURPLE_FRINGE = 34;
constexpr uint16_t STEP_ENHANCE_DYNAMIC = 35;
// Recorded by the instant filters dialog (13013).
constexpr uint16_t STEP_NESTED_SCHEME = 36;
constexpr uint16_t STEP_SKIN_CLEAN = 37;
constexpr uint16_t STEP_ADD_NOISE = 39;
constexpr uint16_t STEP_SKETCH = 40;

// In ascending id order, without overlaps (Find searches by halves; the table test checks the order).
const EDIT_COMMAND_ROUTE ROUTES[] = {
    Tool(CMD_CROP, "menuCrop"),
    Page(CMD_ROTATE_RIGHT, "OnRotate", &CSEditPage::OnRotate, "menuRotateRight").WithStep(STEP_ROTATE_RIGHT),
    Page(CMD_ROTATE_LEFT, "OnRotate", &CSEditPage::OnRotate, "menuRotateLeft").WithStep(STEP_ROTATE_LEFT),
    Dialog(CMD_ROTATE_FREE, "OnRotateCavas", "menuRotateFree")
        .WithStep(STEP_FREE_ROTATE)
        .CheckingSingleLayer()
        .Makes<CFreeRotateDlg>(CFreeRotateDlg::LAYOUT_NAME),
    Page(CMD_FLIP_H, "OnRotate", &CSEditPage::OnRotate, "menuFlipH").WithStep(STEP_FLIP_HORIZON),
    Page(CMD_FLIP_V, "OnRotate", &CSEditPage::OnRotate, "menuFlipV").WithStep(STEP_FLIP_VERTICAL),
    Dialog(CMD_BARREL, "OnBarrelDistort", "menuBarrel")
        .WithStep(STEP_BARREL)
        .CheckingSingleLayer()
        .Makes<CBarrelDistortDlg>(CFreeRotateDlg::LAYOUT_NAME),
    Tool(CMD_FREE_CROP, "menuFreeCrop").WithRule(Rule::SingleLayer),
    Dialog(CMD_IMAGE_SIZE, "OnImageSize", "menuImageSize")
        .WithStep(STEP_IMAGE_SIZE)
        .Makes<CImageSizeDlg>(CImageSizeDlg::LAYOUT_NAME),
    Dialog(CMD_CANVAS_SIZE, "OnCavasSize", "menuExtendCavas")
        .WithInput(Input::Canvas)
        .Makes<CCavasSizeDlg>(CCavasSizeDlg::LAYOUT_NAME),
    Dialog(CMD_CONTENT_RESIZE, "OnContentAwareResize", "menuContentResize")
        .WithRule(Rule::SingleLayer)
        .Makes<CContentResizeDlg>(CContentResizeDlg::LAYOUT_NAME),
    Tool(CMD_MESH_SHAPE, "menuShape"),
    Dialog(CMD_VISUAL_EXPOSURE, "OnVisual(0)", "menuExVisual")
        .WithInput(Input::StartMode, VISUAL_EXPOSURE)
        .Makes<CVisualDlg>(CVisualDlg::LAYOUT_NAME),
    Page(CMD_AUTO_LEVEL, "OnAutoLevel", &CSEditPage::OnAutoLevel, "menuExAutoLevel").WithStep(STEP_AUTO_LEVEL),
    Page(CMD_AUTO_CONTRAST, "OnAutoLevel", &CSEditPage::OnAutoLevel, "menuExAutoContrast").WithStep(STEP_AUTO_CONTRAST),
    Dialog(CMD_SPOT_METERING, "OnSpotMetering", "menuExSpot")
        .Makes<CSpotMeteringDlg>(CClickDlg::LAYOUT_NAME),
    Dialog(CMD_BRIGHTNESS_CONTRAST, "OnBrightandContrast", "menuExBricon")
        .WithStep(STEP_BRIGHTNESS_CONTRAST)
        .Makes<CBrightnessContrastDlg>(L"IDD_DLG_BRICON"),
    Dialog(CMD_TONE_CURVE, "OnCurve", "menuExCurve").WithStep(STEP_CURVE).Makes<CCurveDlg>(CCurveDlg::LAYOUT_NAME),
    Dialog(CMD_THRESHOLD, "OnThreshold", "menuExBW")
        .WithStep(STEP_THRESHOLD)
        .Makes<CThresholdDlg>(L"IDD_DLG_THRESHOLD"),
    Dialog(CMD_FILM, "OnFilmEdit", "menuFilm").WithStep(STEP_FILM).Makes<CFilmFilter>(L"IDD_FILTER_FILM"),
    Dialog(CMD_ENHANCE_DYNAMIC, "OnEnhanceDynamic", "menuEnhanceDynamic")
        .WithStep(STEP_ENHANCE_DYNAMIC)
        .Makes<CEnhanceDynamicDlg>(CEnhanceDynamicDlg::LAYOUT_NAME),
    Page(CMD_AUTO_LEVEL_16, "OnAutoLevel", &CSEditPage::OnAutoLevel, "menuExAutoLevel16").WithStep(STEP_AUTO_LEVEL),
    Page(CMD_AUTO_CONTRAST_16, "OnAutoLevel", &CSEditPage::OnAutoLevel, "menuExAutoContrast16")
        .WithStep(STEP_AUTO_CONTRAST),
    Page(CMD_AUTO_WB, "OnAutoWB", &CSEditPage::CommandWithoutId<&CSEditPage::OnAutoWB>, "menuColorAuto")
        .WithStep(STEP_AUTO_WHITE_BALANCE),
    Dialog(CMD_VISUAL_COLOR, "OnVisual(1)", "menuColorVisual")
        .WithInput(Input::StartMode, VISUAL_COLOR)
        .Makes<CVisualDlg>(CVisualDlg::LAYOUT_NAME),
    Dialog(CMD_WHITE_BALANCE, "OnWB", "menuColorClick").Makes<CWBDlg>(CClickDlg::LAYOUT_NAME),
    Dialog(CMD_HSB_CURVE, "OnHSBCurve", "menuColorCurve")
        .WithStep(STEP_HSB_CURVE)
        .Makes<CHSBCurveDlg>(CHSBCurveDlg::LAYOUT_NAME),
    Dialog(CMD_COLOR_ENHANCE, "OnColorEnhance", "menuColorEnhance")
        .Makes<CColorEnhanceDlg>(CColorEnhanceDlg::LAYOUT_NAME),
    Dialog(CMD_COLOR_MIXER, "OnColorMixer", "menuColorMix")
        .WithStep(STEP_COLOR_MIXER)
        .Makes<CColorMixerDlg>(L"IDD_DLG_COLORMIX"),
    Dialog(CMD_TONE_MAKER, "OnToneMaker", "menuColorTone")
        .WithStep(STEP_TONE_MAKER)
        .Makes<CToneMakerDlg>(CToneMakerDlg::LAYOUT_NAME),
    Dialog(CMD_ADJUST_COLOR, "OnAdjColor", "menuColorAdjust")
        .WithStep(STEP_COLOR_ADJUST)
        .Makes<CColorAdjDlg>(CColorAdjDlg::LAYOUT_NAME),
    Dialog(CMD_NOISE_REDUCTION, "OnNoiseNR", "menuNoiseReduction")
        .WithStep(STEP_NOISE_REDUCTION)
        .Makes<CNRDlg>(L"IDD_DLG_NR"),
    Dialog(CMD_CLEAN_SKIN, "OnCleanSkin", "menuDBSkin")
        .WithStep(STEP_SKIN_CLEAN)
        .Makes<CSkinCleanDlg>(L"IDD_DLG_SKIN"),
    Tool(CMD_REPAIR_TOOL, "menuDBClear"),
    Page(CMD_SHARPEN, "OnSharpen", &CSEditPage::CommandWithoutId<&CSEditPage::OnSharpen>, "menuShapen")
        .WithStep(STEP_SHARPEN),
    Dialog(CMD_ADV_SHARPEN, "OnAdvSharpen", "menuAdvSharpen")
        .WithInput(Input::Preset)
        .WithStep(STEP_SHARPEN)
        .Makes<CSharpenDlg>(CSharpenDlg::LAYOUT_NAME),
    Page(CMD_EDGE_SHRINK, "OnEdgeShrink", &CSEditPage::CommandWithoutId<&CSEditPage::OnEdgeShrink>, "menuEdgeShrink")
        .WithStep(STEP_EDGE_SHRINK),
    Page(CMD_BLUR, "OnBlur", &CSEditPage::CommandWithoutId<&CSEditPage::OnBlur>, "menuBlur").WithStep(STEP_BLUR),
    Dialog(CMD_GAUSS_BLUR, "OnAdvBlur", "menuAdvBlur")
        .WithStep(STEP_BLUR)
        .Makes<CAdvBlurDlg>(CAdvBlurDlg::LAYOUT_NAME),
    Dialog(CMD_LENS_BLUR, "OnLensBlur", "menuLensBlur").Makes<CLensBlurDlg>(CLensBlurDlg::LAYOUT_NAME),
    Dialog(CMD_DIFFUSE, "OnDiffuseFilter", "menuDiffuse")
        .WithStep(STEP_DIFFUSE)
        .Makes<CDiffuseDlg>(CDiffuseDlg::LAYOUT_NAME),
    Dialog(CMD_STARLIGHT, "OnStarlightFilter", "menuStarlight").Makes<CStarlightDlg>(CStarlightDlg::LAYOUT_NAME),
    Dialog(CMD_GRADIENT, "OnGradientFilter", "menuGradient")
        .WithStep(STEP_GRADIENT)
        .Makes<CGradientDlg>(CGradientDlg::LAYOUT_NAME),
    Dialog(CMD_INSTANT_FILTERS, "OnInstantFilters", "menuFilters")
        .WithStep(STEP_NESTED_SCHEME)
        .Makes<CInstantFilterDlg>(CInstantFilterDlg::LAYOUT_NAME),
    Tool(CMD_RED_EYE_TOOL, "menuDBRedeye"),
    Page(CMD_SMART_ERASE, "OnSmartErase", &CSEditPage::CommandWithoutId<&CSEditPage::OnSmartErase>, "menuSmartErase"),
    Dialog(CMD_DEFOG, "OnDefog", "menuDefog").WithStep(STEP_DEFOG).Makes<CDefogDlg>(L"IDD_DLG_DEFOG"),
    Dialog(CMD_ANTI_PURPLE, "OnPurpleFringing", "menuAntipurple")
        .WithStep(STEP_PURPLE_FRINGE)
        .Makes<CPurpleFringeDlg>(L"IDD_DLG_PURPLE"),
    Dialog(CMD_DESCREEN, "OnDescreen", "menuDescreen")
        .WithStep(STEP_DESCREEN)
        .Makes<CDescreenDlg>(L"IDD_DLG_DESCREEN"),
    Page(CMD_SHARPEN_TEXTURE, "OnSharpenTexture", &CSEditPage::CommandWithoutId<&CSEditPage::OnSharpenTexture>,
         "menuShapenTexture")
        .WithStep(STEP_SHARPEN),
    Dialog(CMD_ANTI_SHAKE, "OnAntiShakeBlur", nullptr).Makes<CAntiShakeBlurDlg>(L"IDD_DLG_ANTISHAKEBLUR"),
    Page(CMD_DEBLUR, "OnDeblurring", &CSEditPage::CommandWithoutId<&CSEditPage::OnDeblurring>, "menuDeblur"),
    Dialog(CMD_ADD_NOISE, "OnAddNoise", "menuaddsomething")
        .WithStep(STEP_ADD_NOISE)
        .Makes<CAddNoiseDialog>(L"IDD_DLG_ADDNOICE"),
    Dialog(CMD_PAINT_STYLE, "OnStylePaint", "menupaintstyle")
        .WithStep(STEP_SKETCH)
        .Makes<CSketchDlg>(L"IDD_DLG_SKETCH"),
    // The view runs the selection commands. Higher ids go to the view's current tool.
    View(CMD_SELECT_ALL, "menuSelAll"),
    View(CMD_INVERT_SELECTION, "menuSelInverse"),
    View(CMD_DROP_SELECTION, "menuSelNone"),
    View(CMD_FEATHER, "selfeather"),
    View(CMD_SELECTION_INPAINT, "selinpaint"),
    View(CMD_SELECTION_EXPAND, "menuSelExpand"),
    View(CMD_SELECTION_SHRINK, "menuSelShrink"),
    View(CMD_SELECTION_EDGE, "menuSelEdge"),
    View(CMD_DELETE_SELECTED, "menudelSel"),
    View(CMD_SELECTION_TO_MASK, "sel2mask"),
    Row(CMD_SELECTION_TO_MASK + 1, CMD_SELECTION_LAST, Kind::View, "PostToView", nullptr),
    ViewDialog(CMD_WIZARD, "ProcessPanelFeedback(13)", "menuWizard").Makes<CEditViewWizardDlg>(CWizardDlg::LAYOUT),
    ViewDialog(CMD_PHOTO_PROPERTY, "ProcessPanelFeedback(12)", "Photo Property").Makes<CEditViewExifDlg>(CExifDlg::LAYOUT),
    Page(CMD_SAVE, "OnSave", &CSEditPage::SaveFromCommand, "menuSave"),
    ViewDialog(CMD_PRINT, "ProcessPanelFeedback(22)", "menuPrint").Makes<CEditViewPrintDlg>(L"IDD_DLG_PRINT"),
    Page(CMD_CLOSE_PAGE, "OnClosePage", &CSEditPage::CloseFromCommand, "menuClose"),
    Page(CMD_ABOUT, "About", &CSEditPage::AboutFromCommand, "menuAbout"),
    Page(CMD_HELP, "Help", &CSEditPage::HelpFromCommand, "menuHelp"),
    Page(CMD_SETTINGS, "OnSettings", &CSEditPage::SettingsFromCommand, "menuSettings"),
    Page(CMD_PLUGIN_FOLDER, "OpenPluginFolder", &CSEditPage::OpenPluginFolder, "pluginfolder"),
    Page(CMD_SKIN_DEFAULT, "ChangeSkin", &CSEditPage::ChangeSkinFromCommand, "menuDark").WithRule(Rule::DefaultSkin),
    Page(CMD_SKIN_BRIGHT, "ChangeSkin", &CSEditPage::ChangeSkinFromCommand, "menuBright").WithRule(Rule::BrightSkin),
    Page(CMD_LANGUAGE_DEFAULT, "ChangeLanguage", &CSEditPage::ChangeLanguageFromCommand, "defaultLang")
        .WithRule(Rule::DefaultLanguage),
    // The language files' items are labelled with the files' names.
    PageRange(CMD_LANGUAGE_FIRST, CMD_LANGUAGE_LAST, "ChangeLanguage", &CSEditPage::ChangeLanguageFromCommand),
    Page(CMD_UNDO, "HistoryButton(1)", &CSEditPage::HistoryFromCommand, "menuUndo").WithRule(Rule::CanUndo),
    Page(CMD_REDO, "HistoryButton(2)", &CSEditPage::HistoryFromCommand, "menuRedo").WithRule(Rule::CanRedo),
    Page(CMD_APPLY_ON_OTHERS, "HistoryButton(3)", &CSEditPage::HistoryFromCommand, "menuApplyonothers")
        .WithRule(Rule::SchemeSteps),
    Page(CMD_COPY, "Copy", &CSEditPage::CopyFromCommand, "menuCopy"),
    Page(CMD_PASTE, "Paste", &CSEditPage::PasteFromCommand, "menuPaste").WithRule(Rule::Clipboard),
    Page(CMD_MASK_BLUE, "MaskImage", &CSEditPage::ExtractFromCommand, "maskBlue").WithRule(Rule::MaskBlue),
    Page(CMD_MASK_INOUT, "MaskImage", &CSEditPage::ExtractFromCommand, "maskInout").WithRule(Rule::MaskInOut),
    Page(CMD_LOAD_LAYER, "OnLoadLayer", &CSEditPage::LayerFromCommand, "menuloadlayer"),
    Page(CMD_DUPLICATE_LAYER, "OnDuplicateLayer", &CSEditPage::LayerFromCommand, "menuduplayer"),
    Page(CMD_CHANGE_BASE, "OnChangeBase", &CSEditPage::LayerFromCommand, "changebase"),
};

// Rows added at run time.
std::vector<EDIT_COMMAND_ROUTE>& AddedRows()
{
    // Created on the first call. Find and GetAddedRows hand out pointers into this vector, so a
    // pointer to an added row must not be kept across AddRow or RemoveRow, which can move or drop
    // the rows.
    static std::vector<EDIT_COMMAND_ROUTE> s_rows;
    return s_rows;
}

// Rows standing in for table rows (tests).
std::vector<EDIT_COMMAND_ROUTE>& ReplacedRows()
{
    // Find looks here first, so a row in this list hides the table row for its id without changing
    // the table. Pointers into it last until the next ReplaceRow or RestoreRow.
    static std::vector<EDIT_COMMAND_ROUTE> s_rows;
    return s_rows;
}

// Empty by default, and Run then calls the page. Once set, Run hands it the row and the command id
// in place of calling the page's member.
CEditCommandRoutes::Spy& TheSpy()
{
    static CEditCommandRoutes::Spy s_spy;
    return s_spy;
}

// Empty by default. Once set, it takes the place of the per-kind checks in IsBuilt, and through
// IsBuilt it also decides what Run lets through.
CEditCommandRoutes::BuiltOverride& TheOverride()
{
    static CEditCommandRoutes::BuiltOverride s_override;
    return s_override;
}

// Both ends are inclusive: the row 16011-16998 covers 16011 and 16998 but not 16999.
bool Covers(const EDIT_COMMAND_ROUTE& row, uint32_t nCommand)
{
    return row.nFirst <= nCommand && nCommand <= row.nLast;
}

// Binary search that relies on the rows being ascending and disjoint; a row put in the wrong place
// can make other commands unfindable. For 16500 the search stops at the row 16011-16998, which
// starts low enough, so it is returned.
const EDIT_COMMAND_ROUTE* FindInTable(uint32_t nCommand)
{
    const auto* pEnd = std::end(ROUTES);
    // The first row whose last id is not below the command.
    const auto* p = std::lower_bound(std::begin(ROUTES), pEnd, nCommand,
                                     [](const EDIT_COMMAND_ROUTE& row, uint32_t n) { return row.nLast < n; });
    // The search gives the nearest candidate, not a certain match. Id 23005 falls in the gap after
    // 23002 and lands on the row for 23012, whose first id is too high, so the result is null. An
    // id above 23014 reaches the end, which must be tested before p is read.
    return p != pEnd && p->nFirst <= nCommand ? p : nullptr;
}

// Linear search, because these lists stay in the order of adding and are not sorted. AddRow
// refuses overlaps and ReplaceRow drops the earlier row for its id, so at most one row can match.
const EDIT_COMMAND_ROUTE* FindIn(const std::vector<EDIT_COMMAND_ROUTE>& rows, uint32_t nCommand)
{
    const auto it =
        std::find_if(rows.begin(), rows.end(), [&](const EDIT_COMMAND_ROUTE& r) { return Covers(r, nCommand); });
    // Turns the iterator into a plain pointer to the row inside the vector; it is no copy and goes
    // stale when the list changes.
    return it != rows.end() ? &*it : nullptr;
}

// The page's member that runs a row of its kind.
EditCommandHandler HandlerOf(const EDIT_COMMAND_ROUTE& route)
{
    // Page rows bring their own member, while the other kinds share one member each. Run passes
    // the command id along, which lets one member serve several rows, as OnRotate does for 10002,
    // 10003, 10005 and 10006.
    switch (route.kind)
    {
    case EditCommandKind::Page:
        return route.pHandler;
    case EditCommandKind::View:
        return &CSEditPage::PostToView;
    case EditCommandKind::Tool:
        return &CSEditPage::SelectCommandTool;
    case EditCommandKind::Dialog:
        return &CSEditPage::OpenCommandDialog;
    case EditCommandKind::ViewDialog:
        return &CSEditPage::OpenViewDialog;
    // Gives null. Run can get here for such a row when the built override answers true for it.
    case EditCommandKind::Unbuilt:
        break;
    }
    return nullptr;
}

// Drops whole rows, not single ids: if a row covers 30000-30010, erasing 30005 removes the entire
// range. Nothing happens when no row covers the id.
void EraseFrom(std::vector<EDIT_COMMAND_ROUTE>& rows, uint32_t nCommand)
{
    // remove_if moves the kept rows to the front in their old order and returns the new end; the
    // erase below then cuts off what is left behind it.
    const auto itEnd =
        std::remove_if(rows.begin(), rows.end(), [&](const EDIT_COMMAND_ROUTE& r) { return Covers(r, nCommand); });
    rows.erase(itEnd, rows.end());
}
} // namespace

// Replacements come first, or the table row would hide them. Table and added rows cannot compete
// for an id, since AddRow refuses overlaps with the table. Null means that no row covers the id.
const EDIT_COMMAND_ROUTE* CEditCommandRoutes::Find(uint32_t nCommand)
{
    if (const EDIT_COMMAND_ROUTE* pReplaced = FindIn(ReplacedRows(), nCommand))
        return pReplaced;
    if (const EDIT_COMMAND_ROUTE* pRow = FindInTable(nCommand))
        return pRow;
    return FindIn(AddedRows(), nCommand);
}

bool CEditCommandRoutes::IsBuilt(uint32_t nCommand)
{
    // The row is looked up before the override is asked, so an id without a row is never built,
    // whatever the override would say.
    const EDIT_COMMAND_ROUTE* pRoute = Find(nCommand);
    if (!pRoute)
        return false;
    if (TheOverride())
        return TheOverride()(nCommand);
    // What counts as built depends on the kind: a page row needs its member, a dialog row its
    // dialog factory, a tool row an available tool. A view row has no condition, because it is
    // posted on to the view.
    switch (pRoute->kind)
    {
    case EditCommandKind::Page:
        return pRoute->pHandler != nullptr;
    case EditCommandKind::View:
        return true;
    case EditCommandKind::Tool:
        // Asked by command id and not by row, so a Tool row for a new id also needs that id to be
        // known there.
        return IsToolCommandAvailable(nCommand);
    case EditCommandKind::Dialog:
    case EditCommandKind::ViewDialog:
        return static_cast<bool>(pRoute->makeDialog);
    case EditCommandKind::Unbuilt:
        break;
    }
    return false;
}

uint16_t CEditCommandRoutes::StepOf(uint32_t nCommand)
{
    // Goes through Find, so a replacement row answers with its own step. An id without a row gives
    // 0, which no step constant here uses.
    const EDIT_COMMAND_ROUTE* pRoute = Find(nCommand);
    return pRoute ? pRoute->nStepID : 0;
}

// True means that the command was handed to the page's member or to the spy, not that it
// succeeded: whatever the member does or decides is not reported back. False means that nothing
// was called.
bool CEditCommandRoutes::Run(CSEditPage& page, uint32_t nCommand)
{
    if (!IsBuilt(nCommand))
        return false;
    // Find gives a row here, because IsBuilt answers true only after it has found one itself.
    const EDIT_COMMAND_ROUTE& route = *Find(nCommand);
    // The spy comes after the IsBuilt check, so it sees just the commands that would be let
    // through, and the page stays untouched.
    if (TheSpy())
    {
        TheSpy()(route, nCommand);
        return true;
    }
    // Null is still possible here: the override can call a row built although it has no member,
    // such as an Unbuilt one. Run then returns false like for an unbuilt command.
    const EditCommandHandler pHandler = HandlerOf(route);
    if (!pHandler)
        return false;
    (page.*pHandler)(nCommand);
    return true;
}

// Gives the fixed table alone, in ascending id order; added rows come from GetAddedRows, and
// replacements do not show in it. pnCount may be null when the count is not wanted.
const EDIT_COMMAND_ROUTE* CEditCommandRoutes::GetRows(size_t* pnCount)
{
    if (pnCount)
        *pnCount = std::size(ROUTES);
    return ROUTES;
}

// Takes the place of the spy set before; an empty one makes Run call the page again.
void CEditCommandRoutes::SetSpy(Spy spy)
{
    TheSpy() = std::move(spy);
}

// Takes the place of the override set before; an empty one brings back the checks by kind.
void CEditCommandRoutes::SetBuiltOverride(BuiltOverride override)
{
    TheOverride() = std::move(override);
}

// Adds a copy of the row if its range is in order and touches neither a table row nor an added
// one; otherwise it returns false and changes nothing. This keeps the ids unique, which lets Find
// try the lists in turn.
bool CEditCommandRoutes::AddRow(const EDIT_COMMAND_ROUTE& row)
{
    if (row.nFirst > row.nLast)
        return false;
    // Two inclusive ranges overlap when each starts no later than the other ends. A new row
    // 23005-23013 meets the one for 23012 (23012 <= 23013 and 23005 <= 23012) and is refused;
    // 23003-23011 fits the gap between 23002 and 23012.
    auto overlaps = [&](const EDIT_COMMAND_ROUTE& r) { return r.nFirst <= row.nLast && row.nFirst <= r.nLast; };
    if (std::any_of(std::begin(ROUTES), std::end(ROUTES), overlaps) ||
        std::any_of(AddedRows().begin(), AddedRows().end(), overlaps))
        return false;
    // May move the whole list to new memory, which ends the life of row pointers taken from it
    // earlier.
    AddedRows().push_back(row);
    return true;
}

// Works on the added rows alone: a table id has no effect here. Giving one id of an added range
// removes the full range.
void CEditCommandRoutes::RemoveRow(uint32_t nCommand)
{
    EraseFrom(AddedRows(), nCommand);
}

// Added rows in the order of adding, not by id. With no rows the pointer must not be read, so go
// by the count; it holds until the next AddRow or RemoveRow.
const EDIT_COMMAND_ROUTE* CEditCommandRoutes::GetAddedRows(size_t* pnCount)
{
    if (pnCount)
        *pnCount = AddedRows().size();
    return AddedRows().data();
}

// Stands a row in for one table command; a range, or an id that only an added row covers, is
// refused. The id may lie inside a table range: replacing 21505 leaves 21501-21504 and 21506-21599
// with the language row.
bool CEditCommandRoutes::ReplaceRow(const EDIT_COMMAND_ROUTE& row)
{
    if (row.nFirst != row.nLast || !FindInTable(row.nFirst))
        return false;
    // Drops an earlier replacement first. Without this the old row would stay in front of the new
    // one, and FindIn would keep returning it.
    EraseFrom(ReplacedRows(), row.nFirst);
    ReplacedRows().push_back(row);
    return true;
}

// The table row was never changed, so dropping the replacement is enough to make Find return it
// again. Without a replacement for the id nothing happens.
void CEditCommandRoutes::RestoreRow(uint32_t nCommand)
{
    EraseFrom(ReplacedRows(), nCommand);
}

// Null both for an id without a row and for a row of another kind. The dialog factory is not
// checked here, so a returned row may still have none; IsBuilt answers that.
const EDIT_COMMAND_ROUTE* CEditCommandRoutes::FindDialog(uint32_t nCommand)
{
    const EDIT_COMMAND_ROUTE* pRow = Find(nCommand);
    return pRow && (pRow->kind == EditCommandKind::Dialog || pRow->kind == EditCommandKind::ViewDialog) ? pRow
                                                                                                           : nullptr;
}
