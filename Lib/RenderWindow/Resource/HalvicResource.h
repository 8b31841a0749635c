// The resource holder: the hand cursor that views show over draggable content. The cursor is built by the window
// (the only code that may touch the display), through the loader the window installs; main thread only.
#pragma once

#include <functional>

#include <wx/cursor.h>

class CHalvicResource
{
public:
    // Builds a cursor from a 32 x 32 XPM picture and its hot spot.
    using CURSOR_LOADER = std::function<wxCursor(const char* const* rgszXpm, int nHotX, int nHotY)>;

    // Hot spot of the hand picture.
    static constexpr int HAND_HOT_X = 15;
    static constexpr int HAND_HOT_Y = 15;

    wxCursor m_hHandCursor;

    // Installed by the render window before the resources are initialised.
    void SetCursorLoader(CURSOR_LOADER loader) { m_loader = std::move(loader); }
    // Loads the hand cursor through the loader; false when the cursor it gives is not valid. Without a loader (no
    // window yet, headless use) there is nothing to build and the step succeeds with an empty cursor.
    bool Create();
    // A cursor from a picture and its hot spot through the loader; an empty cursor without a loader.
    wxCursor LoadCursor(const char* const* rgszXpm, int nHotX, int nHotY) const;

    // The open-hand picture: white with a black outline on transparent, 3 colours.
    static const char* const* HandCursorXpm();

private:
    CURSOR_LOADER m_loader;
};
