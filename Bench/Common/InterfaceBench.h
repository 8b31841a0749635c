// What a benchmark of interface code sets up before it measures: the window library's base, the interface
// resources beside the benchmark (skins, strings, cursors) and the blend tables the sprites draw with. Header only:
// only the benchmarks that link the window library include it. Main thread.
#pragma once

#include <cstdio>

#include <wx/init.h>

#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

class CBenchInterface
{
public:
    CBenchInterface() : m_bOk(m_wx.IsOk() && g_App.Init(nullptr))
    {
        if (m_bOk)
            PrepareBlendingTable();
        else
            std::printf("resources beside the benchmark did not load\n");
    }
    CBenchInterface(const CBenchInterface&) = delete;
    CBenchInterface& operator=(const CBenchInterface&) = delete;

    bool IsOk() const { return m_bOk; }

private:
    wxInitializer m_wx;
    const bool m_bOk;
};
