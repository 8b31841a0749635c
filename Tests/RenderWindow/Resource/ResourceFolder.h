// The resource folder the build lays beside the test binary (string table, pictures, languages, schemes), and a
// copy of its basic folder in a test's temp folder, for tests that change or remove one file.
#pragma once

#include <filesystem>
#include <string>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Common/TestEnv.h"

namespace ResourceFolder
{
// The folder of the running test binary, ending in "/".
inline std::string BuiltFolder()
{
    std::string sz;
    const std::wstring szWide = CHalvicApplication::FindResourceFolder();
    sz.assign(szWide.begin(), szWide.end());
    return sz;
}

// Copies the built "basic/" folder (without the language folder) into dir/basic and returns dir's path + "/".
inline std::string CopyBasic(const CTempDir& dir)
{
    namespace fs = std::filesystem;
    const fs::path from = fs::path(BuiltFolder()) / "basic";
    const fs::path to = fs::path(dir.Path()) / "basic";
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), to / entry.path().filename());
    return dir.Path() + "/";
}
} // namespace ResourceFolder
