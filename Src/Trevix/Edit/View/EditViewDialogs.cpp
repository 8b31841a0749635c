// The edit view's dialogs, run from their command rows, the items that open them and the wizard's fix codes.
#include "Src/Trevix/Edit/View/EditViewDialogs.h"

#include <memory>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/Edit/Commands/EditDialogLaunch.h"
#include "Src/Trevix/Edit/View/EditView.h"

namespace
{
// Runs the dialog of a command's row and translates between commands, panel items and wizard
// codes. RunEditViewDialog finds the row, wraps the caller's two callbacks as hooks around the
// dialog's creation and run, and leaves the rest to RunEditDialog. The lookups scan small constant
// tables and return 0 when nothing matches, so callers can test the result directly. The item
// table is read in both directions.
struct VIEW_DIALOG_ITEM
{
    uint32_t nCommand;
    unsigned int nItem;
};
constexpr VIEW_DIALOG_ITEM VIEW_DIALOG_ITEMS[] = {
    {CMD_WIZARD, CSEditView::ITEM_WIZARD},
    {CMD_PHOTO_PROPERTY, CSEditView::ITEM_INFO},
    {CMD_PRINT, CSEditView::ITEM_PRINT},
};

struct WIZARD_FIX
{
    int nCode;
    uint32_t nCommand;
};

// The fixes the wizard offers and the commands they open; the smart-erase fix (80) and the advanced sharpening (32)
// are decided in WizardFixCommand and by the view.
constexpr WIZARD_FIX WIZARD_FIXES[] = {
    {11, CMD_SPOT_METERING},   {12, CMD_VISUAL_EXPOSURE}, {13, CMD_ENHANCE_DYNAMIC}, {21, CMD_WHITE_BALANCE},
    {22, CMD_VISUAL_COLOR},    {23, CMD_AUTO_WB},         {31, CMD_SHARPEN},         {33, CMD_DEFOG},
    {41, CMD_NOISE_REDUCTION}, {42, CMD_DESCREEN},        {51, CMD_ROTATE_FREE},     {52, CMD_BARREL},
    {53, CMD_FREE_CROP},       {54, CMD_ANTI_PURPLE},     {61, CMD_CLEAN_SKIN},      {62, CMD_REPAIR_TOOL},
    {63, CMD_MESH_SHAPE},      {64, CMD_RED_EYE_TOOL},    {70, CMD_COLOR_ENHANCE},   {90, CMD_INSTANT_FILTERS},
};
constexpr int WIZARD_FIX_SMART_ERASE = 80;
} // namespace

int RunEditViewDialog(uint32_t nCommand, const std::function<void(IEditViewDialogInputs&)>& fnInputs,
                      const std::function<void(IEditViewDialogInputs&)>& fnResult)
{
    const EDIT_COMMAND_ROUTE* pRow = CEditCommandRoutes::FindDialog(nCommand);
    // A command whose row is of another kind is refused here, just like one without a row.
    if (!pRow || pRow->kind != EditCommandKind::ViewDialog)
        return -1;
    // The row is copied: a dialog's run may replace rows.
    const EDIT_COMMAND_ROUTE row = *pRow;
    // The interface is a separate base beside the dialog's own, so it takes a dynamic_cast to
    // reach it; a dialog that lacks it gives null and the hooks below do nothing.
    auto inputs = [](CDialogSprite& dialog) { return dynamic_cast<IEditViewDialogInputs*>(&dialog); };
    EDIT_DIALOG_SETUP<CDialogSprite> setup;
    setup.fnMake = row.makeDialog;
    // The hooks capture locals by reference, so they are valid only until this function returns.
    if (fnInputs)
        setup.fnBeforeCreate = [&](CDialogSprite& dialog) {
            if (IEditViewDialogInputs* p = inputs(dialog))
                fnInputs(*p);
        };
    if (fnResult)
        setup.fnAfterRun = [&](CDialogSprite& dialog) {
            if (IEditViewDialogInputs* p = inputs(dialog))
                fnResult(*p);
        };
    // A row may have a null layout name; an empty string is passed on in its place.
    return RunEditDialog(row.pszLayout ? row.pszLayout : L"", setup);
}

unsigned int ViewItemOfDialogCommand(uint32_t nCommand)
{
    for (const VIEW_DIALOG_ITEM& item : VIEW_DIALOG_ITEMS)
        if (item.nCommand == nCommand)
            return item.nItem;
    return 0;
}

uint32_t DialogCommandOfViewItem(unsigned int nItem)
{
    for (const VIEW_DIALOG_ITEM& item : VIEW_DIALOG_ITEMS)
        if (item.nItem == nItem)
            return item.nCommand;
    return 0;
}

uint32_t WizardFixCommand(int nCode, bool bSelection)
{
    // Code 80 is not in the table and must be tested first. Without a selection it becomes
    // CMD_REPAIR_TOOL, the same command as code 62.
    if (nCode == WIZARD_FIX_SMART_ERASE)
        return bSelection ? CMD_SMART_ERASE : CMD_REPAIR_TOOL;
    for (const WIZARD_FIX& fix : WIZARD_FIXES)
        if (fix.nCode == nCode)
            return fix.nCommand;
    // Code 32 would also end here with 0, which is why RunWizard handles it before calling this
    // function.
    return 0;
}
