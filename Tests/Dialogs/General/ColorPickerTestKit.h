// A stand-in for the colour chooser: while it lives, HalvicPickAColor answers a fixed colour (alpha 0 for a
// cancelled choice) and records the colour it was asked with.
#pragma once

#include "Src/Dialogs/General/ColorPickerDlg.h"

class ScopedColorPicker
{
public:
    explicit ScopedColorPicker(CPixel16 answer)
    {
        s_answer = answer;
        s_nCalls = 0;
        s_lastInitial = CPixel16();
        m_pfnOld = SetColorPicker(&Answer);
    }
    ~ScopedColorPicker() { SetColorPicker(m_pfnOld); }
    ScopedColorPicker(const ScopedColorPicker&) = delete;
    ScopedColorPicker& operator=(const ScopedColorPicker&) = delete;

    // A cancelled choice: the initial colour with alpha 0, as the dialog gives it.
    static CPixel16 Cancel(const CPixel16& initial)
    {
        ++s_nCalls;
        s_lastInitial = initial;
        CPixel16 px = initial;
        px.a = 0;
        return px;
    }

    static inline CPixel16 s_answer;
    static inline CPixel16 s_lastInitial;
    static inline int s_nCalls = 0;

private:
    static CPixel16 Answer(const CPixel16& initial)
    {
        ++s_nCalls;
        s_lastInitial = initial;
        return s_answer;
    }

    PickColorFn m_pfnOld = nullptr;
};
