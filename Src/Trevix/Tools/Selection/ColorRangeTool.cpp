// The colour-range tool: the registered dialog's one-shot run.
#include "Src/Trevix/Tools/Selection/ColorRangeTool.h"

#include "Lib/RenderWindow/Dialog/DialogSprite.h"

namespace
{
struct REGISTERED_DIALOG
{
    std::wstring szLayout;
    CColorRangeTool::DialogFactory factory;
};

REGISTERED_DIALOG& Registered()
{
    static REGISTERED_DIALOG s_dialog;
    return s_dialog;
}
} // namespace

void CColorRangeTool::RegisterDialog(DialogFactory factory, const std::wstring& szLayout)
{
    REGISTERED_DIALOG& dialog = Registered();
    dialog.szLayout = factory ? szLayout : std::wstring();
    dialog.factory = std::move(factory);
}

bool CColorRangeTool::HasDialog()
{
    return static_cast<bool>(Registered().factory);
}

CColorRangeTool::CColorRangeTool() = default;

bool CColorRangeTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}

bool CColorRangeTool::CanRun() const
{
    return HasDialog();
}

bool CColorRangeTool::OnEnterTool()
{
    const REGISTERED_DIALOG& registered = Registered();
    std::unique_ptr<CDialogSprite> pDialog = registered.factory ? registered.factory() : nullptr;
    // The empty rectangle centres the dialog on the main window. What the dialog answers is not looked at: it
    // selects the chosen colours itself when the user confirms.
    if (pDialog && pDialog->Create(registered.szLayout, wxRect(0, 0, 0, 0)))
        pDialog->DoModal();
    return false;
}
