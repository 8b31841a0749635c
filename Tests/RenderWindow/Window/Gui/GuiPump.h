// Running the window library's event loop in GUI tests until a condition holds, with a time-out that fails the test.
#pragma once

#include <chrono>
#include <functional>

#include <wx/app.h>
#include <wx/utils.h>

namespace GuiPump
{
// Runs the event loop until cond holds; false after the time-out, which fails the caller's test.
inline bool PumpUntil(const std::function<bool()>& cond, int nSeconds = 20)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    while (!cond())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        wxTheApp->Yield(true);
        wxMilliSleep(2); // the render thread and the X server work meanwhile
    }
    return true;
}
} // namespace GuiPump
