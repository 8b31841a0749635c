// The edit view's registered dialogs and the wizard's fix codes.
#include "Src/Trevix/Edit/View/EditViewDialogs.h"

#include <array>
#include <iterator>

#include "Src/Trevix/Edit/Commands/EditCommandIds.h"

namespace
{
struct REGISTERED_DIALOG
{
    std::wstring szLayout;
    EditViewDialogFactory factory;
};

std::array<REGISTERED_DIALOG, 3>& Registry()
{
    static std::array<REGISTERED_DIALOG, 3> s_rg;
    return s_rg;
}

REGISTERED_DIALOG& Entry(EditViewDialog dialog)
{
    return Registry()[static_cast<size_t>(dialog)];
}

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

void RegisterEditViewDialog(EditViewDialog dialog, const std::wstring& szLayout, EditViewDialogFactory factory)
{
    REGISTERED_DIALOG& entry = Entry(dialog);
    entry.szLayout = factory ? szLayout : std::wstring();
    entry.factory = std::move(factory);
}

bool HasEditViewDialog(EditViewDialog dialog)
{
    return static_cast<bool>(Entry(dialog).factory);
}

int RunEditViewDialog(EditViewDialog dialog, const std::function<void(IEditViewDialogInputs&)>& fnInputs,
                      const std::function<void(IEditViewDialogInputs&)>& fnResult)
{
    const REGISTERED_DIALOG& entry = Entry(dialog);
    std::unique_ptr<CDialogSprite> pDialog = entry.factory ? entry.factory() : nullptr;
    if (!pDialog)
        return -1;
    auto* pInputs = dynamic_cast<IEditViewDialogInputs*>(pDialog.get());
    if (pInputs && fnInputs)
        fnInputs(*pInputs);
    if (!pDialog->Create(entry.szLayout, wxRect()))
        return -1;
    const int nEnd = pDialog->DoModal();
    if (pInputs && fnResult)
        fnResult(*pInputs);
    return nEnd;
}

uint32_t WizardFixCommand(int nCode, bool bSelection)
{
    if (nCode == WIZARD_FIX_SMART_ERASE)
        return bSelection ? CMD_SMART_ERASE : CMD_REPAIR_TOOL;
    for (const WIZARD_FIX& fix : WIZARD_FIXES)
        if (fix.nCode == nCode)
            return fix.nCommand;
    return 0;
}
