// The dialogs the edit view's file items open: the photo-fix wizard, the EXIF dialog and the single print dialog.
// Each is the dialog of its command's row in the command table (CMD_WIZARD, CMD_PHOTO_PROPERTY, CMD_PRINT; a row of
// kind ViewDialog); while the row has no dialog its panel item and its menu item show disabled and the view's
// function does nothing. A dialog takes its inputs through the interface below, which it implements beside its
// dialog base, before it is created. Also the items that open them and the wizard's table of fix codes and the edit
// commands they become. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

class CHalvicImage16;
class CHalvicImage8;
struct EXIF_INFO;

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

// Makes the dialog of the command's row, gives it its inputs (fnInputs, when the dialog implements
// IEditViewDialogInputs), creates it from the row's layout centred on the main window, runs it modally and releases
// it; fnResult reads it before the release. The end code (5100 for OK); -1 when the row has no dialog or it could not
// be made or created.
int RunEditViewDialog(uint32_t nCommand, const std::function<void(IEditViewDialogInputs&)>& fnInputs,
                      const std::function<void(IEditViewDialogInputs&)>& fnResult = nullptr);

// The view's file item that opens the command's dialog, and the command of an item; 0 for none.
unsigned int ViewItemOfDialogCommand(uint32_t nCommand);
uint32_t DialogCommandOfViewItem(unsigned int nItem);

// The wizard's fix codes: the fix that runs the advanced sharpening at once with its preset, and the edit command
// every other known code becomes (the smart-erase code depends on the selection); 0 for an unknown code.
constexpr int WIZARD_FIX_ADV_SHARPEN = 32;
uint32_t WizardFixCommand(int nCode, bool bSelection);
