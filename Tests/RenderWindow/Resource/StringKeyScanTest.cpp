// Every string-table key the sources look up with Str("key") is in the shipped "resource.txt", and every key of the
// shipped language files is one the table has (a key only a language has is never shown).
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/StringTab.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/RenderWindow/Resource/ResourceTestFiles.h"

namespace fs = std::filesystem;
using ResourceTestFiles::Widen;

namespace
{
// Entries the resource object adds itself after loading the file, and "logpath", whose presence switches the log on
// (the shipped table leaves it out, so the program writes no log).
const std::set<std::string> BUILT_IN_KEYS = {"errinit", "errmem", "logpath"};

std::set<std::string> KeysUsedBySources()
{
    return ResourceTestFiles::ScanSources(std::regex(R"(\bStr\(\s*L?"([^"]+)\")"));
}

std::string Narrow(const wchar_t* psz)
{
    std::string sz;
    for (; *psz; ++psz)
        sz.push_back(static_cast<char>(*psz));
    return sz;
}

std::string DataFolder()
{
    return TestEnv::SourceDir() + "/Resources/Data/basic/";
}
} // namespace

TEST(StringKeyScan, EveryKeyTheSourcesUseIsInTheShippedTable)
{
    CStringTab table;
    ASSERT_TRUE(table.LoadResFile(Widen(DataFolder() + "resource.txt")));
    table.Sort();
    const std::set<std::string> keys = KeysUsedBySources();
    // The scan must see the resource object's own look-ups, or it is looking in the wrong place.
    ASSERT_TRUE(keys.count("unexpect") && keys.count("restartTosee")) << "the source scan found too little";
    std::vector<std::string> rgMissing;
    for (const std::string& szKey : keys)
        if (!BUILT_IN_KEYS.count(szKey) && !table.HaveString(Widen(szKey).c_str()))
            rgMissing.push_back(szKey);
    EXPECT_TRUE(rgMissing.empty()) << "keys used in the sources but missing from Resources/Data/basic/resource.txt: "
                                   << ::testing::PrintToString(rgMissing);
}

TEST(StringKeyScan, ShippedLanguagesOnlyTranslateKeysOfTheTable)
{
    CStringTab table;
    ASSERT_TRUE(table.LoadResFile(Widen(DataFolder() + "resource.txt")));
    table.Sort();
    int nLanguages = 0;
    for (const auto& entry : fs::directory_iterator(DataFolder() + "Localize"))
    {
        SCOPED_TRACE(entry.path().string());
        CStringTab language;
        ASSERT_TRUE(language.LoadResFile(Widen(entry.path().string())));
        ++nLanguages;
        EXPECT_GT(language.GetCount(), 0u);
        for (size_t n = 0; n < language.GetCount(); ++n)
            EXPECT_TRUE(table.HaveString(language.GetItem(n)->key.m_pStr))
                << "only in the language: " << Narrow(language.GetItem(n)->key.m_pStr);
    }
    EXPECT_GE(nLanguages, 1);
}
