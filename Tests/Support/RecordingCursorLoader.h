// A cursor loader for the tests: while it lives, the resource object's cursor pictures are recorded (the XPM rows and
// the hot spot) instead of built, and no cursor is given (building one needs a display). Main thread.
#pragma once

#include <vector>

#include <wx/cursor.h>
#include <wx/gdicmn.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

class CRecordingCursorLoader
{
public:
    CRecordingCursorLoader()
    {
        g_App.m_Resource.SetCursorLoader([this](const char* const* rgszXpm, int nHotX, int nHotY) {
            m_rgLoads.push_back({rgszXpm, wxPoint(nHotX, nHotY)});
            return wxCursor();
        });
    }
    ~CRecordingCursorLoader() { g_App.m_Resource.SetCursorLoader(nullptr); }
    CRecordingCursorLoader(const CRecordingCursorLoader&) = delete;
    CRecordingCursorLoader& operator=(const CRecordingCursorLoader&) = delete;

    struct LOAD
    {
        const char* const* rgszXpm;
        wxPoint hot;
    };
    std::vector<LOAD> m_rgLoads;
};
