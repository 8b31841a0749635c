// The launch of one dialog command's dialog from its row.
#include "Src/Trevix/Edit/Commands/EditDialogLaunch.h"

#include "Lib/ImageCore/Document/OVDoc.h"

bool LaunchEditDialog(uint32_t nCommand, COVDoc& doc, bool bPreset)
{
    const EDIT_COMMAND_ROUTE* pFound = CEditCommandRoutes::FindDialog(nCommand);
    if (!pFound || pFound->kind != EditCommandKind::Dialog || !pFound->makeDialog)
        return false;
    // The row is copied: a dialog's run may add, replace or take back rows.
    const EDIT_COMMAND_ROUTE row = *pFound;
    // The canvas as it is now, before the dialog's run can change it.
    const int nCanvasWidth = doc.m_sizeCavas.width;
    const int nCanvasHeight = doc.m_sizeCavas.height;
    auto inputs = [](CDialogSprite& dialog) { return dynamic_cast<IEditDialogInputs*>(&dialog); };

    EDIT_DIALOG_SETUP<CDialogSprite> setup;
    setup.fnMake = row.makeDialog;
    switch (row.input)
    {
    case EditDialogInput::StartMode:
        setup.fnBeforeCreate = [&](CDialogSprite& dialog) {
            if (IEditDialogInputs* p = inputs(dialog))
                p->SetStartMode(row.nStartMode);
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
    return RunEditDialog(row.pszLayout ? row.pszLayout : L"", setup) != EDIT_DIALOG_NOT_RUN;
}
