// The editor's dialog launchers: their rows, the registered factories and the launch of one command's dialog.
#include "Src/Trevix/Edit/Commands/EditDialogLaunch.h"

#include <algorithm>
#include <map>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"

namespace
{
using Input = EditDialogInput;

// Visual dialog start modes.
constexpr int VISUAL_EXPOSURE = 0;
constexpr int VISUAL_COLOR = 1;

// Ascending command order: FindEditDialogLauncher searches by halves.
const EDIT_DIALOG_LAUNCHER LAUNCHERS[] = {
    {CMD_ROTATE_FREE, "OnRotateCavas", Input::None, 0, true},
    {CMD_BARREL, "OnBarrelDistort", Input::None, 0, true},
    {CMD_IMAGE_SIZE, "OnImageSize", Input::None, 0, false},
    {CMD_CANVAS_SIZE, "OnCavasSize", Input::Canvas, 0, false},
    {CMD_CONTENT_RESIZE, "OnContentAwareResize", Input::None, 0, false},
    {CMD_VISUAL_EXPOSURE, "OnVisual(0)", Input::StartMode, VISUAL_EXPOSURE, false},
    {CMD_SPOT_METERING, "OnSpotMetering", Input::None, 0, false},
    {CMD_BRIGHTNESS_CONTRAST, "OnBrightandContrast", Input::None, 0, false},
    {CMD_TONE_CURVE, "OnCurve", Input::None, 0, false},
    {CMD_THRESHOLD, "OnThreshold", Input::None, 0, false},
    {CMD_FILM, "OnFilmEdit", Input::None, 0, false},
    {CMD_ENHANCE_DYNAMIC, "OnEnhanceDynamic", Input::None, 0, false},
    {CMD_VISUAL_COLOR, "OnVisual(1)", Input::StartMode, VISUAL_COLOR, false},
    {CMD_WHITE_BALANCE, "OnWB", Input::None, 0, false},
    {CMD_HSB_CURVE, "OnHSBCurve", Input::None, 0, false},
    {CMD_COLOR_ENHANCE, "OnColorEnhance", Input::None, 0, false},
    {CMD_COLOR_MIXER, "OnColorMixer", Input::None, 0, false},
    {CMD_TONE_MAKER, "OnToneMaker", Input::None, 0, false},
    {CMD_ADJUST_COLOR, "OnAdjColor", Input::None, 0, false},
    {CMD_NOISE_REDUCTION, "OnNoiseNR", Input::None, 0, false},
    {CMD_CLEAN_SKIN, "OnCleanSkin", Input::None, 0, false},
    {CMD_ADV_SHARPEN, "OnAdvSharpen", Input::Preset, 0, false},
    {CMD_GAUSS_BLUR, "OnAdvBlur", Input::None, 0, false},
    {CMD_LENS_BLUR, "OnLensBlur", Input::None, 0, false},
    {CMD_DIFFUSE, "OnDiffuseFilter", Input::None, 0, false},
    {CMD_STARLIGHT, "OnStarlightFilter", Input::None, 0, false},
    {CMD_GRADIENT, "OnGradientFilter", Input::None, 0, false},
    {CMD_INSTANT_FILTERS, "OnInstantFilters", Input::None, 0, false},
    {CMD_DEFOG, "OnDefog", Input::None, 0, false},
    {CMD_ANTI_PURPLE, "OnPurpleFringing", Input::None, 0, false},
    {CMD_DESCREEN, "OnDescreen", Input::None, 0, false},
    {CMD_ANTI_SHAKE, "OnAntiShakeBlur", Input::None, 0, false},
    {CMD_ADD_NOISE, "OnAddNoise", Input::None, 0, false},
    {CMD_PAINT_STYLE, "OnStylePaint", Input::None, 0, false},
};

// What a dialog registered for a command: its layout and its factory.
struct REGISTERED_DIALOG
{
    std::wstring szLayout;
    EditDialogFactory factory;
};

std::map<uint32_t, REGISTERED_DIALOG>& Factories()
{
    static std::map<uint32_t, REGISTERED_DIALOG> s_factories;
    return s_factories;
}
} // namespace

const EDIT_DIALOG_LAUNCHER* FindEditDialogLauncher(uint32_t nCommand)
{
    const auto* pEnd = std::end(LAUNCHERS);
    const auto* p = std::lower_bound(std::begin(LAUNCHERS), pEnd, nCommand,
                                     [](const EDIT_DIALOG_LAUNCHER& row, uint32_t n) { return row.nCommand < n; });
    return p != pEnd && p->nCommand == nCommand ? p : nullptr;
}

const EDIT_DIALOG_LAUNCHER* GetEditDialogLaunchers(size_t* pnCount)
{
    if (pnCount)
        *pnCount = std::size(LAUNCHERS);
    return LAUNCHERS;
}

bool RegisterEditDialog(uint32_t nCommand, const std::wstring& szLayout, EditDialogFactory factory)
{
    if (!FindEditDialogLauncher(nCommand))
        return false;
    if (factory)
        Factories()[nCommand] = {szLayout, std::move(factory)};
    else
        Factories().erase(nCommand);
    return true;
}

bool HasEditDialog(uint32_t nCommand)
{
    return Factories().count(nCommand) != 0;
}

bool LaunchEditDialog(uint32_t nCommand, COVDoc& doc, bool bPreset)
{
    const EDIT_DIALOG_LAUNCHER* pRow = FindEditDialogLauncher(nCommand);
    const auto it = Factories().find(nCommand);
    if (!pRow || it == Factories().end())
        return false;
    // The registration is copied: a dialog's run may register or take back dialogs.
    const REGISTERED_DIALOG dialog = it->second;
    // The canvas as it is now, before the dialog's run can change it.
    const int nCanvasWidth = doc.m_sizeCavas.width;
    const int nCanvasHeight = doc.m_sizeCavas.height;
    auto inputs = [](CDialogSprite& dialog) { return dynamic_cast<IEditDialogInputs*>(&dialog); };

    EDIT_DIALOG_SETUP<CDialogSprite> setup;
    setup.fnMake = dialog.factory;
    switch (pRow->input)
    {
    case EditDialogInput::StartMode:
        setup.fnBeforeCreate = [&](CDialogSprite& dialog) {
            if (IEditDialogInputs* p = inputs(dialog))
                p->SetStartMode(pRow->nStartMode);
        };
        break;
    case EditDialogInput::Canvas:
        setup.fnAfterCreate = [&](CDialogSprite& dialog) {
            if (IEditDialogInputs* p = inputs(dialog))
                p->SetCanvas(nCanvasWidth, nCanvasHeight, &doc);
        };
        break;
    case EditDialogInput::Preset:
        setup.fnAfterCreate = [&](CDialogSprite& dialog) {
            if (IEditDialogInputs* p = inputs(dialog))
                p->SetStartWithPreset(bPreset);
        };
        break;
    case EditDialogInput::None:
        break;
    }
    return RunEditDialog(dialog.szLayout, setup);
}
