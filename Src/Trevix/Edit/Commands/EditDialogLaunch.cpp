// The editor's dialog launches: the registered factories, the dialog a command's row makes and the launch of one
// command's dialog.
#include "Src/Trevix/Edit/Commands/EditDialogLaunch.h"

#include <algorithm>
#include <map>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"

namespace
{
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

bool RegisterEditDialog(uint32_t nCommand, const std::wstring& szLayout, EditDialogFactory factory)
{
    if (!CEditCommandRoutes::FindDialog(nCommand))
        return false;
    if (factory)
        Factories()[nCommand] = {szLayout, std::move(factory)};
    else
        Factories().erase(nCommand);
    return true;
}

namespace
{
// The dialog a command launches: the registered one, or else its row's own.
bool FindDialogOf(uint32_t nCommand, REGISTERED_DIALOG* pDialog)
{
    const EDIT_COMMAND_ROUTE* pRow = CEditCommandRoutes::FindDialog(nCommand);
    if (!pRow)
        return false;
    const auto it = Factories().find(nCommand);
    if (it != Factories().end())
    {
        if (pDialog)
            *pDialog = it->second;
        return true;
    }
    if (!pRow->pfnMakeDialog)
        return false;
    if (pDialog)
        *pDialog = {pRow->pszLayout ? pRow->pszLayout : L"", pRow->pfnMakeDialog};
    return true;
}
} // namespace

bool HasEditDialog(uint32_t nCommand)
{
    return FindDialogOf(nCommand, nullptr);
}

bool LaunchEditDialog(uint32_t nCommand, COVDoc& doc, bool bPreset)
{
    const EDIT_COMMAND_ROUTE* pFound = CEditCommandRoutes::FindDialog(nCommand);
    // The registration is copied: a dialog's run may register or take back dialogs.
    REGISTERED_DIALOG dialog;
    if (!pFound || !FindDialogOf(nCommand, &dialog))
        return false;
    // The row is copied too: a dialog's run may add or take back rows.
    const EDIT_COMMAND_ROUTE row = *pFound;
    const EDIT_COMMAND_ROUTE* pRow = &row;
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
