// CColorRangeTool: the colour-range tool, registry id 4. Not a mode but a command: entering it runs the colour-range
// selection dialog modally (the dialog itself selects the chosen colours when the user confirms) and refuses, so the
// tool never stays current. The dialog belongs to the dialogs of the filters and registers its factory and layout
// here; until one is registered the tool cannot run, and the registry counts it as not built (its palette button
// stays disabled and the palette never makes it current). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Src/Trevix/Tools/Tool.h"

class CDialogSprite;

class CColorRangeTool : public CTool
{
public:
    // Makes the dialog (null when it cannot).
    using DialogFactory = std::function<std::unique_ptr<CDialogSprite>()>;
    // Registers the dialog's factory with the layout it is created from (the dialog names its own layout when it
    // registers); an empty factory takes it back.
    static void RegisterDialog(DialogFactory factory, const std::wstring& szLayout = std::wstring());
    static bool HasDialog();

    CColorRangeTool();

    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // Makes, creates (centred on the main window) and runs the dialog, then releases it; always false. A dialog
    // that cannot be made or created shows nothing.
    bool OnEnterTool() override;
    // Only while a dialog is registered.
    bool CanRun() const override;
};
