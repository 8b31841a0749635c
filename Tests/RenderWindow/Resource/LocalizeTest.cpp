// Localisation: finding language files, choosing one by the stored name, overlaying only existing keys, and
// storing a new choice.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/Localize.h"
#include "Lib/RenderWindow/Resource/StringTab.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/RenderWindow/Resource/MemoryProfileStore.h"
#include "Tests/RenderWindow/Resource/ResourceTestFiles.h"

using namespace ResourceTestFiles;

namespace
{
// A resource folder with a built-in table in memory and a language folder on disk.
class LocalizeFixture : public ::testing::Test
{
protected:
    // Runs before each test. A failed ASSERT here keeps the test body from running on half-built
    // folders.
    void SetUp() override
    {
        // mkdir makes one level at a time, so "basic" has to come before its subfolder.
        ASSERT_EQ(mkdir(m_dir.File("basic").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(m_dir.File("basic/Localize").c_str(), 0700), 0);
        m_table.AddString(L"hello", L"Hello");
        m_table.AddString(L"bye", L"Goodbye");
        m_table.AddString(L"unexpect", L"Unexpected");
        m_table.AddString(L"restartTosee", L"Restart to see");
        // The entries are sorted once all are added, before any test looks one up.
        m_table.Sort();
        // The table and the store are handed over by address and stay owned by the fixture. The
        // folder must end in a slash.
        m_localize.SetTarget(&m_table, Widen(m_dir.Path()) + L"/");
        m_localize.SetProfileStore(&m_store);
        m_localize.SetNotice([this](const wchar_t* pszText) { m_rgNotices.push_back(pszText); });
    }
    void WriteLanguage(const std::string& szName, const std::string& szText)
    {
        ASSERT_TRUE(WriteText(m_dir.File("basic/Localize/" + szName), szText));
    }
    // Sets the user's stored choice directly, as if an earlier run had saved it.
    void Choose(const wchar_t* pszLanguage) { m_store.m_mapUser[{L"Program", L"Language"}] = pszLanguage; }
    // Keeps the order of m_rgFiles, so the comparisons check the order as well as the names.
    std::vector<std::wstring> Names() const
    {
        std::vector<std::wstring> rg;
        for (const LOCALIZE_FILE& file : m_localize.m_rgFiles)
            rg.push_back(file.szName);
        return rg;
    }

    CTempDir m_dir;
    CStringTab m_table;
    CMemoryProfileStore m_store;
    // Declared after the table and the store, so it is destroyed before the objects it points to.
    CLocalize m_localize;
    std::vector<std::wstring> m_rgNotices;
};
} // namespace

TEST_F(LocalizeFixture, StoredLanguageMatchesTheFileNameIgnoringCase)
{
    WriteLanguage("Deutsch.txt", "[StringTab]\n\"hello\"=\"Hallo\"\n");
    Choose(L"deutsch");
    EXPECT_TRUE(m_localize.TryTranslate());
    EXPECT_STREQ(m_table.Str(L"hello"), L"Hallo");
    EXPECT_STREQ(m_table.Str(L"bye"), L"Goodbye"); // a key the language lacks keeps its built-in text
    // The name stays as stored and does not take on the spelling of the file name.
    EXPECT_EQ(m_localize.m_szLanguage, L"deutsch");
}

TEST_F(LocalizeFixture, OnlyKeysOfTheBuiltInTableAreOverlaid)
{
    WriteLanguage("Deutsch.txt", "[StringTab]\n\"bye\"=\"Tschüss\"\n\"extra\"=\"Nur hier\"\n");
    Choose(L"Deutsch");
    EXPECT_TRUE(m_localize.TryTranslate());
    EXPECT_STREQ(m_table.Str(L"bye"), L"Tschüss");
    EXPECT_FALSE(m_table.HaveString(L"extra"));
    // Still the four entries from SetUp: a key found only in the language file must not enlarge
    // the table.
    EXPECT_EQ(m_table.GetCount(), 4u);
}

TEST_F(LocalizeFixture, MachineWideChoiceIsTheFallBack)
{
    WriteLanguage("Deutsch.txt", "[StringTab]\n\"hello\"=\"Hallo\"\n");
    // Only the machine-wide entry is set. The user's entry is absent, so the lookup has to go on
    // to this one.
    m_store.m_mapMachine[{L"Program", L"Language"}] = L"Deutsch";
    EXPECT_TRUE(m_localize.TryTranslate());
    EXPECT_STREQ(m_table.Str(L"hello"), L"Hallo");
}

TEST_F(LocalizeFixture, ChoiceWithoutAFileIsForgottenForThisRun)
{
    WriteLanguage("Deutsch.txt", "[StringTab]\n\"hello\"=\"Hallo\"\n");
    Choose(L"Klingon");
    // A choice with no matching file is not an error. The call succeeds and the built-in texts
    // stay.
    EXPECT_TRUE(m_localize.TryTranslate());
    EXPECT_TRUE(m_localize.m_szLanguage.empty());
    EXPECT_STREQ(m_table.Str(L"hello"), L"Hello");
    // The stored choice is kept, so it can work again once its file is there. The extra
    // parentheses are needed because the preprocessor would otherwise split the macro's arguments
    // at the comma inside the braces.
    EXPECT_EQ(m_store.m_mapUser[(CMemoryProfileStore::KEY{L"Program", L"Language"})], L"Klingon");
}

TEST_F(LocalizeFixture, MatchingFileWithoutHeaderFailsAndKeepsTheBuiltInTexts)
{
    // Without the [StringTab] header the file is rejected as a whole. Unlike a missing file, this
    // makes TryTranslate return false.
    WriteLanguage("Deutsch.txt", "[Strings]\n\"hello\"=\"Hallo\"\n");
    Choose(L"Deutsch");
    EXPECT_FALSE(m_localize.TryTranslate());
    EXPECT_STREQ(m_table.Str(L"hello"), L"Hello");
}

TEST_F(LocalizeFixture, NoChoiceMeansBuiltInTextsButTheListIsStillRead)
{
    WriteLanguage("Deutsch.txt", "[StringTab]\n\"hello\"=\"Hallo\"\n");
    EXPECT_TRUE(m_localize.TryTranslate());
    EXPECT_STREQ(m_table.Str(L"hello"), L"Hello");
    EXPECT_EQ(Names(), std::vector<std::wstring>({L"Deutsch"}));
}

TEST_F(LocalizeFixture, ListHoldsRegularTextFilesOnly)
{
    WriteLanguage("Deutsch.txt", "[StringTab]\n\n");
    // Listed although it is no language file, because the list goes by name and file type and not
    // by content.
    WriteLanguage("notes.txt", "anything");
    WriteLanguage(".hidden.txt", "[StringTab]\n\n");
    WriteLanguage("readme.md", "[StringTab]\n\n");
    // Left out because the ending is compared with its case. The folder and the symbolic link
    // below are left out despite their ".txt" names.
    WriteLanguage("Francais.TXT", "[StringTab]\n\n");
    ASSERT_EQ(mkdir(m_dir.File("basic/Localize/folder.txt").c_str(), 0700), 0);
    ASSERT_EQ(symlink(m_dir.File("basic/Localize/Deutsch.txt").c_str(), m_dir.File("basic/Localize/link.txt").c_str()),
              0);
    m_localize.EnumAllFiles();
    EXPECT_EQ(Names(), std::vector<std::wstring>({L"Deutsch", L"notes"}));
    EXPECT_EQ(m_localize.m_rgFiles[0].szPath, Widen(m_dir.Path()) + L"/basic/Localize/Deutsch.txt");
}

TEST_F(LocalizeFixture, MissingLanguageFolderGivesAnEmptyList)
{
    // A separate object with neither a store nor a notice, so TryTranslate also has to manage
    // without them.
    CLocalize localize;
    localize.SetTarget(&m_table, Widen(m_dir.File("nowhere")) + L"/");
    localize.EnumAllFiles();
    EXPECT_TRUE(localize.m_rgFiles.empty());
    EXPECT_TRUE(localize.TryTranslate());
}

TEST_F(LocalizeFixture, ChangeLanguageStoresTheChoiceAndAsksForARestart)
{
    m_localize.ChangeLanguage(L"Deutsch");
    EXPECT_EQ(m_store.m_mapUser[(CMemoryProfileStore::KEY{L"Program", L"Language"})], L"Deutsch");
    // The notice is the table's text for "restartTosee", so it appears in the language currently
    // in use.
    EXPECT_EQ(m_rgNotices, std::vector<std::wstring>({L"Restart to see"}));
    EXPECT_STREQ(m_table.Str(L"hello"), L"Hello"); // applies from the next start

    // An empty name is stored like any other and asks for a restart too.
    m_localize.ChangeLanguage(L"");
    EXPECT_EQ(m_store.m_mapUser[(CMemoryProfileStore::KEY{L"Program", L"Language"})], L"");
    EXPECT_EQ(m_rgNotices.back(), L"Restart to see");
}

TEST_F(LocalizeFixture, ChangeLanguageReportsAFailedOrLostWrite)
{
    m_store.m_bFailWrites = true;
    m_localize.ChangeLanguage(L"Deutsch");
    // The list holds just this text, so a failed write must not ask for a restart as well.
    EXPECT_EQ(m_rgNotices, std::vector<std::wstring>({L"Unexpected"}));

    // Cleared so that the second failure comes from the substituted value alone. The store then
    // holds something other than what was asked for, and ChangeLanguage must report that too.
    m_store.m_bFailWrites = false;
    m_store.m_pszWriteInstead = L"Other";
    m_localize.ChangeLanguage(L"Deutsch");
    EXPECT_EQ(m_rgNotices.back(), L"Unexpected");
}
