// A settings store of this test run for tests whose code reads or writes settings or makes undo files: its folders lie
// in a temp folder of their own (the user's real configuration is never touched), made once and kept for the run,
// since the store keeps its temp folder (where the pages' undo files go) for the whole run.
#pragma once

#include <gtest/gtest.h>

#include "Src/Settings/GlobalData.h"
#include "Tests/Trevix/ShellFixture.h"

inline void UseTestSettingsStore()
{
    static CShellFolders* s_pFolders = new CShellFolders;
    ASSERT_TRUE(g_Data.Init(s_pFolders->Paths(), /*bSweepTemp=*/false));
}
