// The controls of a filter dialog's layout as the adjustment dialogs use them: a slider or a check box found by its
// layout id (null when the layout lacks it or it is of another kind), a slider's value as the whole number the
// parameter records hold, the check box of a choice, and the menu of choices a combo button pops.
#pragma once

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"

class CSMenu;

inline CSliderSprite* FindSlider(const CDialogSprite& dlg, unsigned int nID)
{
    return dynamic_cast<CSliderSprite*>(dlg.GetDlgItem(nID));
}

inline CSCheckBox* FindCheckBox(const CDialogSprite& dlg, unsigned int nID)
{
    return dynamic_cast<CSCheckBox*>(dlg.GetDlgItem(nID));
}

// The shown value truncated toward zero; 0 without a slider.
inline int SliderInt(const CSliderSprite* pSlider)
{
    return pSlider ? static_cast<int>(pSlider->GetValue()) : 0;
}

// Checks the box when bCheck and clears it otherwise; nothing without a box.
inline void SetCheck(CSCheckBox* pBox, bool bCheck)
{
    if (pBox)
        pBox->SetCheck(bCheck);
}

// Empties the menu, fills it with nCount plain items (command nFirstCommand + i with the text of rgKeys[i]) and pops
// it up at the anchor control's top-right corner, opening down and to the right, with the dialog as its owner.
void PopupChoiceMenu(CDialogSprite& dlg, CSMenu& menu, const CDialogControl& anchor, uint32_t nFirstCommand,
                     const char* const* rgKeys, int nCount);
