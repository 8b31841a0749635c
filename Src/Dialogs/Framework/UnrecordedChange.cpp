// The message of a step the undo store could not write.
#include "Src/Dialogs/Framework/UnrecordedChange.h"

#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

bool TellIfNotRecorded(bool bRecorded)
{
    if (!bRecorded)
        ShowDialogMessage(Str("errorRecord"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
    return bRecorded;
}
