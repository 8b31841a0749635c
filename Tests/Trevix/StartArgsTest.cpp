// The command line: every form the plug-ins and users start the program with, against the start mode and the two
// paths, and the forms that refuse the start.
#include "Src/Trevix/StartArgs.h"
#include "Tests/Trevix/ShellFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace
{
// Parsing result of the window library: 0 parsed, -1 help asked, above 0 an error.
int Parse(const std::vector<std::string>& rgArgs, wxCmdLineParser& parser)
{
    // The program name fills argv[0], which the parser does not treat as an argument.
    std::vector<std::string> rgAll{"Trevix"};
    rgAll.insert(rgAll.end(), rgArgs.begin(), rgArgs.end());
    std::vector<char*> rgArgv;
    // Taken by reference and only after the insert: the pointers lead into the strings of rgAll,
    // so a copy or a later growth of the vector would leave them dangling.
    for (std::string& sz : rgAll)
        rgArgv.push_back(&sz[0]);
    // The closing null is left out of the count, which comes from rgAll.
    rgArgv.push_back(nullptr);
    parser.SetDesc(g_cmdLineDesc);
    parser.SetCmdLine(int(rgAll.size()), rgArgv.data());
    return parser.Parse(/*giveUsage=*/false);
}

const char* const CWD = "/srv/photos/today";

// One command line and what it must give. In a refused case only bAccepted is compared, so its
// mode is a filler and its paths may be null.
struct START_CASE
{
    const char* pszWhy;
    std::vector<std::string> rgArgs;
    bool bAccepted;
    long long nMode;
    const char* pszInput;
    const char* pszOpen;
};

// With -i the mode is the number plus one: -i0 gives 1 and -i4 gives 5. A file without -i gives
// 10, and no argument gives 0. The open path is filled only when -o comes with a file, and then
// equals the input path.
const START_CASE START_CASES[] = {
    {"no argument: normal start", {}, true, 0, "", ""},
    {"a file alone: file start, not opened", {"a.jpg"}, true, 10, "/srv/photos/today/a.jpg", ""},
    {"-o with a file opens it", {"-o", "a.jpg"}, true, 10, "/srv/photos/today/a.jpg", "/srv/photos/today/a.jpg"},
    {"-o alone opens nothing", {"-o"}, true, 0, "", ""},
    {"-i0: edit plug-in", {"-i0", "/tmp/h.tmp"}, true, 1, "/tmp/h.tmp", ""},
    {"-i with a separate number", {"-i", "1", "/tmp/h.tmp"}, true, 2, "/tmp/h.tmp", ""},
    {"-i2: in/out plug-in", {"-i2", "/tmp/h.tmp"}, true, 3, "/tmp/h.tmp", ""},
    {"-i4: highest accepted", {"-i4", "/tmp/h.tmp"}, true, 5, "/tmp/h.tmp", ""},
    {"-o combines with -i", {"-o", "-i0", "h.tmp"}, true, 1, "/srv/photos/today/h.tmp", "/srv/photos/today/h.tmp"},
    {"-i5 is out of range", {"-i5", "/tmp/h.tmp"}, false, 0, nullptr, nullptr},
    {"-i-1 is out of range", {"-i", "-1", "/tmp/h.tmp"}, false, 0, nullptr, nullptr},
    {"-i0 without a file", {"-i0"}, false, 0, nullptr, nullptr},
    {"'..' is resolved", {"../old/./b.png"}, true, 10, "/srv/photos/old/b.png", ""},
    {"an absolute path stays", {"/data/x/../y.tif"}, true, 10, "/data/y.tif", ""},
};

class StartArgsTable : public ::testing::TestWithParam<START_CASE>
{
};

TEST_P(StartArgsTable, GivesModeAndPaths)
{
    const START_CASE& c = GetParam();
    wxCmdLineParser parser;
    // Refused forms must pass the parser too: -i5 is a well-formed number, and it is ReadStartArgs
    // that turns it down.
    ASSERT_EQ(Parse(c.rgArgs, parser), 0) << c.pszWhy;
    START_ARGS args;
    const bool bAccepted = ReadStartArgs(parser, CWD, args);
    ASSERT_EQ(bAccepted, c.bAccepted) << c.pszWhy;
    // Stops before the null paths of a refused case reach the comparisons.
    if (!c.bAccepted)
        return;
    EXPECT_EQ(args.nStartMode, c.nMode) << c.pszWhy;
    EXPECT_EQ(args.szInputPath, wxString(c.pszInput)) << c.pszWhy;
    EXPECT_EQ(args.szOpenPath, wxString(c.pszOpen)) << c.pszWhy;
}

INSTANTIATE_TEST_SUITE_P(Forms, StartArgsTable, ::testing::ValuesIn(START_CASES));

// These forms end in Parse, so ReadStartArgs is not called for them.
TEST(StartArgs, HelpAndUnknownOptionsEndTheStartInTheParser)
{
    struct
    {
        std::vector<std::string> rgArgs;
        int nExpected; // -1 help, 1 error
    } const rgCases[] = {
        {{"-h"}, -1},
        {{"--help"}, -1},
        {{"-x", "a.jpg"}, 1},
        {{"-i"}, 1},            // the number is missing
        {{"-i", "two", "a"}, 1}, // not a number
        {{"a.jpg", "b.jpg"}, 1}, // one file at most
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.rgArgs[0]);
        wxCmdLineParser parser;
        const int nResult = Parse(c.rgArgs, parser);
        // Folds the result to its sign, since the cases tell apart only help, success and error.
        EXPECT_EQ(nResult < 0 ? -1 : (nResult > 0 ? 1 : 0), c.nExpected);
    }
}

TEST(StartArgs, RelativeFileTakesTheCurrentFolderWhenNoneIsGiven)
{
    CTempDir dir;
    char szOld[4096];
    ASSERT_NE(getcwd(szOld, sizeof(szOld)), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    wxCmdLineParser parser;
    START_ARGS args;
    // An empty folder argument selects the process's current folder. The outcome is kept in a flag
    // rather than asserted here, because a failed assertion would return with the folder still
    // changed for later tests.
    const bool bParsed = Parse({"sub/../c.jpg"}, parser) == 0 && ReadStartArgs(parser, wxString(), args);
    ASSERT_EQ(chdir(szOld), 0);
    ASSERT_TRUE(bParsed);
    char szReal[4096];
    // The current folder may be reported with links resolved, so the expected root is resolved as
    // well. "sub/../c.jpg" then becomes that root plus "/c.jpg", though no "sub" is made.
    ASSERT_NE(realpath(dir.Path().c_str(), szReal), nullptr);
    EXPECT_EQ(args.szInputPath, wxString(szReal) + "/c.jpg");
}
} // namespace
