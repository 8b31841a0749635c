// CDialogControl: the base of every control a dialog binds to data. A value crosses between a dialog member and its
// control only as text: the dialog reads GetValueString and converts by the member's type, and formats the member
// into SetValue. Controls that hold no value keep the base: empty text out, text in ignored.
#pragma once

#include "Lib/RenderWindow/Core/MessageSprite.h"

class CDialogControl : public CMessageSprite
{
public:
    CDialogControl();
    ~CDialogControl() override;

    // Writes the control's value as terminated text of at most nLength characters (terminator included) into
    // pszBuffer; nothing for a null buffer or a length below 1. nOption is read by no control.
    virtual void GetValueString(wchar_t* pszBuffer, int nLength, int nOption);
    // Sets the control's value from text; the base ignores it.
    virtual void SetValue(const wchar_t* pszText);

protected:
    // Copies text into the caller's buffer within nLength characters, cut where it does not fit. Derived
    // controls write their values through it.
    static void PutValueString(wchar_t* pszBuffer, int nLength, const wchar_t* pszText);
};
