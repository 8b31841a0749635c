// The dialogs the edit view's file items open that belong to other parts of the program: the photo-fix wizard, the
// EXIF dialog and the single print dialog. Each registers its factory and its own layout when it exists; until then
// its panel item shows disabled and the view's function does nothing.
// A registered dialog takes its inputs through the interface below that it implements beside its dialog base, before
// it is created. Also the wizard's table of fix codes and the edit commands they become. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"

class CHalvicImage16;
class CHalvicImage8;
struct EXIF_INFO;

enum class EditViewDialog
{
    Wizard,
    Exif,
    Print,
};

// What the view hands its dialogs and reads back; each dialog implements what it needs.
class IEditViewDialogInputs
{
public:
    virtual ~IEditViewDialogInputs() = default;
    // The wizard's chosen fix, read after it ended with OK; 0 for none.
    virtual int GetFixCode() const { return 0; }
    // The EXIF dialog: the photo's EXIF summary and the photo's path (both live while the dialog runs).
    virtual void SetExif(EXIF_INFO* /*pInfo*/, const wchar_t* /*pszPath*/) {}
    // The print dialog: the document flattened over white and its 8-bit display copy (both live while it runs).
    virtual void SetPictures(const CHalvicImage16* /*pPicture*/, const CHalvicImage8* /*pPicture8*/) {}
};

using EditViewDialogFactory = std::function<std::unique_ptr<CDialogSprite>()>;
// Registers the dialog's layout and factory; an empty factory takes the registration back.
void RegisterEditViewDialog(EditViewDialog dialog, const std::wstring& szLayout, EditViewDialogFactory factory);
bool HasEditViewDialog(EditViewDialog dialog);
// Makes the registered dialog, gives it its inputs (fnInputs, when the dialog implements IEditViewDialogInputs),
// creates it from its layout centred on the main window, runs it modally and releases it; fnResult reads it before
// the release. The end code (5100 for OK); -1 when the dialog is not registered or could not be made or created.
int RunEditViewDialog(EditViewDialog dialog, const std::function<void(IEditViewDialogInputs&)>& fnInputs,
                      const std::function<void(IEditViewDialogInputs&)>& fnResult = nullptr);

// The wizard's fix codes: the fix that runs the advanced sharpening at once with its preset, and the edit command
// every other known code becomes (the smart-erase code depends on the selection); 0 for an unknown code.
constexpr int WIZARD_FIX_ADV_SHARPEN = 32;
uint32_t WizardFixCommand(int nCode, bool bSelection);
