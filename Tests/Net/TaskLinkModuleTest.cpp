// The TLS link's module: found beside the running executable and loaded with its maker; a path that is not such a
// module (missing, not a shared object, a bare name the loader would search for, a library without the maker) gives
// no maker, so the program's uploads end as "no connection" rather than crash.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <zlib.h>

#include <fstream>
#include <memory>
#include <string>

#include "Src/Net/TaskLink.h"
#include "Tests/Common/TestEnv.h"

TEST(TaskLinkModule, TheModuleBesideTheProgramMakesLinks)
{
    const std::string szPath = TaskLinkModulePath();
    ASSERT_FALSE(szPath.empty());
    EXPECT_EQ(TestEnv::BuildDir() + "/bin/", szPath.substr(0, szPath.rfind('/') + 1));
    const TaskLinkMaker fnMaker = LoadTaskLinkMaker(szPath);
    ASSERT_NE(nullptr, fnMaker);
    std::unique_ptr<ITaskLink> pLink(fnMaker());
    ASSERT_NE(nullptr, pLink);
    EXPECT_NE(nullptr, MakeModuleTaskLink());
}

TEST(TaskLinkModule, WhatIsNotTheModuleGivesNoMaker)
{
    CTempDir dir;
    {
        std::ofstream(dir.File("text.so")) << "not a shared object\n";
    }
    const std::string szLoaded = TaskLinkModulePath();
    const std::string szName = szLoaded.substr(szLoaded.rfind('/') + 1);
    // A shared library the tests already use, which exports no maker.
    Dl_info zlib{};
    ASSERT_NE(0, dladdr(reinterpret_cast<void*>(&zlibVersion), &zlib));
    struct
    {
        const char* pszName;
        std::string szPath;
    } const rgCases[] = {
        {"missing file", dir.File("libTrevixTaskLink.so")},
        {"not a shared object", dir.File("text.so")},
        {"a bare name", szName},
        {"empty path", ""},
        {"a library without the maker", zlib.dli_fname},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(nullptr, LoadTaskLinkMaker(c.szPath));
    }
}
