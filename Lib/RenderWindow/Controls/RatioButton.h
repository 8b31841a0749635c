// CSRatioButton: the radio-button form of the check box, laid out the same way with its own state pictures. The
// user can only switch it on: a click, Space or Return on an unchecked button checks it and posts message 100 with
// lParam 1; on a checked one they do nothing. It carries no group logic: the owning dialog switches the other
// buttons of a group off with SetCheck in answer to message 100.
// Threads: as the check box.
#pragma once

#include "Lib/RenderWindow/Controls/CheckBox.h"

class CSRatioButton : public CSCheckBox
{
public:
    CSRatioButton();
    ~CSRatioButton() override;

    bool RenderBaseLayer(unsigned int now) override;

protected:
    void OnUserToggle() override;
};
