// The main window's after-extraction dialogs as far as the program has them.
#include "Src/Trevix/AfterExtractionDialogs.h"

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

int CAfterExtractionDialogs::RunAfterMattingDialog(COVDoc& /*doc*/, const CHalvicImage16& /*extracted*/,
                                                   AFTER_MATTING_CHOICE* /*pChoice*/)
{
    return AFTER_MAT_NO_DIALOG;
}

int CAfterExtractionDialogs::RunChangeBaseDialog(COVDoc& /*doc*/)
{
    return AFTER_MAT_NO_DIALOG;
}

int CAfterExtractionDialogs::RunGraphicBackDialog(COVDoc& /*doc*/, const CHalvicImage16& /*extracted*/)
{
    return AFTER_MAT_NO_DIALOG;
}

void CAfterExtractionDialogs::ShowUnexpected()
{
    if (m_fnMessage)
        m_fnMessage(Str("unexpect"));
}
