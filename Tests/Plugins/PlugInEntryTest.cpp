// The shared plug-in code in process: the selector table, errors reaching the host as length-prefixed texts, the
// layer export (sizes, bound, temp folder, stale PSD), the program's launch through the location file, and the
// result import; the program's start is replaced by a recording launcher that plays the program's part.
#include "Plugins/Shared/PlugInApp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <condition_variable>

#include <sys/stat.h>
#include <unistd.h>

#include "Lib/ImageCore/HandOver/HandOverFile.h"
#include "Plugins/Shared/PlugInLaunch.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Plugins/TestHost.h"

namespace
{
// access follows links, so a link whose target is gone counts as absent.
bool Exists(const std::string& szPath)
{
    return access(szPath.c_str(), F_OK) == 0;
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// caller goes on. An existing file is cut to the new text.
void WriteText(const std::string& szPath, const std::string& szText)
{
    std::ofstream(szPath, std::ios::binary) << szText;
}

// A temp folder, a program-location file naming a program that exists and is executable, a recording launcher and
// notice. The launcher plays the program: it reads the hand-over file and writes back the result its test sets.
class PlugInEntry : public ::testing::Test
{
protected:
    // The variables point into m_dir, so m_dir has to be declared before them: it is then built
    // first and removed last. TMP and TEMP are emptied so that the machine's own settings can't
    // decide where the export goes.
    PlugInEntry()
        : m_tmp("TMPDIR", m_dir.File("tmp")), m_noTmp("TMP", ""), m_noTemp("TEMP", ""),
          m_data("XDG_DATA_HOME", m_dir.File("data"))
    {
        mkdir(m_dir.File("tmp").c_str(), 0700);
        mkdir(m_dir.File("data").c_str(), 0700);
        mkdir(m_dir.File("data/Trevix").c_str(), 0700);
        m_szProgram = m_dir.File("trevix");
        // The script is never run, as the launcher below takes its place. The file only has to
        // exist and be executable for the location check to accept it.
        WriteText(m_szProgram, "#!/bin/sh\n");
        chmod(m_szProgram.c_str(), 0700);
        WriteText(m_dir.File("data/Trevix/global.cfg"), m_szProgram);
        // Only a waited launch with m_fnProgram set plays the program; otherwise the launcher
        // returns m_nExit. m_fnProgram runs with m_mutex held, so it must not lock that mutex
        // itself. The notify wakes a test that waits for a launch arriving after the filter run
        // has returned.
        SetPlugInLauncher([this](const std::vector<std::string>& rgArgs, bool bWait) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_rgLaunches.push_back(rgArgs);
            m_cv.notify_all();
            return bWait && m_fnProgram ? m_fnProgram(rgArgs) : m_nExit;
        });
        SetPlugInNotice([this](const std::string&, const std::string& szText) { m_rgNotices.push_back(szText); });
    }
    ~PlugInEntry() override
    {
        // Both callbacks hold this fixture's address, so they are replaced by empty ones before
        // the members they use are destroyed.
        SetPlugInLauncher(PlugInLauncher());
        SetPlugInNotice(PlugInNotice());
    }

    // The program's part: the result is the layer with every sample replaced by fn(sample, plane).
    void ProgramAnswers(std::function<uint16_t(uint16_t, int)> fn)
    {
        // fn is captured by value because the stored function runs long after ProgramAnswers has
        // returned.
        m_fnProgram = [fn](const std::vector<std::string>& rgArgs) {
            const std::string& szPath = rgArgs.back();
            HANDOVER_HEAD head;
            std::vector<uint16_t> rg;
            if (ReadHandOverFile(szPath.c_str(), [&](const HANDOVER_HEAD& h) { head = h; return true; },
                                 [&](int, const uint16_t* p) {
                                     // The header callback has filled head by the time rows
                                     // arrive. Each pixel is stored as four samples whatever the
                                     // file holds: with three planes, c == 3 has no sample to read
                                     // and counts as 65535, opaque.
                                     for (int x = 0; x < head.nWidth; ++x)
                                         for (int c = 0; c < 4; ++c)
                                             rg.push_back(fn(c < head.nPlanes ? p[x * head.nPlanes + c] : 65535, c));
                                 }) != HANDOVER_READ::Ok)
                return 3;
            unlink(szPath.c_str());
            head.nPlanes = 4;
            WriteHandOverFile(szPath.c_str(), head, [&](int y, uint16_t* p) {
                // Rows lie one after another in rg, four samples a pixel, so with a width of 4 row
                // 2 starts at sample 2 * 4 * 4 = 32.
                std::copy_n(rg.begin() + std::ptrdiff_t(size_t(y) * head.nWidth * 4), head.nWidth * 4, p);
            });
            return 0;
        };
    }

    CTempDir m_dir;
    CScopedEnv m_tmp, m_noTmp, m_noTemp, m_data;
    std::string m_szProgram;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::vector<std::string>> m_rgLaunches;
    std::vector<std::string> m_rgNotices;
    std::function<int(const std::vector<std::string>&)> m_fnProgram;
    int m_nExit = 0;
};

// A plug-in object driven like the exported entry.
struct CInProcess
{
    explicit CInProcess(const PLUGIN_KIND& kind) : app(kind) {}
    // The host takes a plain function pointer, which can't carry an object, so the plug-in to run
    // is passed through s_pApp. It must be set before Entry is called.
    static void Entry(int16_t nSelector, FilterRecord* pRecord, intptr_t* pData, int16_t* pResult)
    {
        s_pApp->Run(nSelector, pRecord, pData, pResult);
    }
    int16_t Call(CTestHost& host, int16_t nSelector)
    {
        // Set anew for each call, so that objects made one after another, as in the loops below,
        // each reach their own app.
        s_pApp = &app;
        return host.Call(&CInProcess::Entry, nSelector);
    }
    int16_t RunFilter(CTestHost& host)
    {
        s_pApp = &app;
        return host.RunFilter(&CInProcess::Entry);
    }
    CMFCPlugInApp app;
    static inline CMFCPlugInApp* s_pApp = nullptr;
};

TEST(PlugInEntrySelectors, OnlyPrepareAndContinueTouchTheRecord)
{
    CInProcess plugin(PLUGIN_KIND_EDIT);
    CTestHost host(8, 8, 4, 8);
    // Marker values: a selector that is to be ignored must leave both as they are.
    host.m_record.inRect.right = 5;
    host.m_record.bufferSpace = 77;
    for (int16_t nSelector : {int16_t(0), int16_t(1), int16_t(5), int16_t(6), int16_t(-1), int16_t(200)})
    {
        EXPECT_EQ(0, plugin.Call(host, nSelector)) << nSelector;
        EXPECT_EQ(5, host.m_record.inRect.right);
        EXPECT_EQ(77, host.m_record.bufferSpace);
    }
    // Prepare replaces the 77 set above by 0, while the rectangle marker stays for the Continue
    // check.
    EXPECT_EQ(0, plugin.Call(host, FILTER_SELECTOR_PREPARE));
    EXPECT_EQ(0, host.m_record.bufferSpace);
    EXPECT_EQ(0, host.m_record.maxSpace);
    // Continue empties the rectangles, so inRect.right goes from 5 to 0.
    EXPECT_EQ(0, plugin.Call(host, FILTER_SELECTOR_CONTINUE));
    EXPECT_EQ(0, host.m_record.inRect.right);
    EXPECT_EQ(0, host.m_record.outRect.bottom);
    // No selector so far has asked the host for pixels.
    EXPECT_EQ(0, host.m_nAdvanceCalls);

    int16_t nResult = 0;
    // Entry is called directly here because CTestHost::Call always passes its own record.
    CInProcess::s_pApp = &plugin.app;
    CInProcess::Entry(FILTER_SELECTOR_START, nullptr, nullptr, &nResult);
    EXPECT_EQ(FILTER_ERR_REPORT_STRING, nResult) << "no record";
    EXPECT_EQ(65536, MyFloatToFixed(1.0f));
    // Fixed-point values keep 16 bits for the fraction: 1.5 * 65536 = 98304 = 0x18000.
    EXPECT_EQ(0x18000, MyFloatToFixed(1.5f));
}

TEST_F(PlugInEntry, SmallLayersAndFailedDeliveriesReachTheHostAsErrorTexts)
{
    CInProcess plugin(PLUGIN_KIND_INOUT);
    // Filled with 255 in all four planes, the layer is opaque, so only its width of three pixels
    // can be the cause of the refusal.
    CTestHost small(3, 8, 4, 8);
    small.Fill(255);
    EXPECT_EQ(FILTER_ERR_REPORT_STRING, plugin.Call(small, FILTER_SELECTOR_START));
    EXPECT_EQ("Unexpected data format", small.Error());
    EXPECT_TRUE(m_rgLaunches.empty());

    CTestHost refused(8, 8, 4, 8);
    // The host's advanceState now returns 1 before it sets any buffer, so the plug-in has no
    // pixels to work on.
    refused.m_nAdvanceResult = 1;
    EXPECT_EQ(FILTER_ERR_REPORT_STRING, plugin.Call(refused, FILTER_SELECTOR_START));
    EXPECT_EQ("advanceState no go!", refused.Error());

    // Nothing but transparency: nothing to extract.
    CTestHost clear(8, 8, 4, 8);
    EXPECT_EQ(FILTER_ERR_REPORT_STRING, plugin.Call(clear, FILTER_SELECTOR_START));
    EXPECT_EQ("Unexpected data format", clear.Error());
    EXPECT_TRUE(m_rgLaunches.empty());
}

TEST_F(PlugInEntry, OnlyTheBoundTravelsAndComesBackInPlace)
{
    struct
    {
        int nDepth;
        // The host's value for full: 16-bit samples end at 32768, not at 65535.
        uint32_t nFull;
    } const rgDepths[] = {{8, 255}, {16, 32768}};
    for (const auto& d : rgDepths)
    {
        SCOPED_TRACE(d.nDepth);
        // The list belongs to the fixture and outlives one pass, so it is cleared for the launch
        // count below to cover this depth alone.
        m_rgLaunches.clear();
        CInProcess plugin(PLUGIN_KIND_EDIT);
        CTestHost host(10, 8, 4, d.nDepth);
        // Pixels in columns 2..5 and rows 3..6 are not transparent; the rest is transparent grey.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
            {
                for (int c = 0; c < 3; ++c)
                    host.Set(x, y, c, d.nFull / 2);
                host.Set(x, y, 3, x >= 2 && x <= 5 && y >= 3 && y <= 6 ? d.nFull : 0);
            }
        HANDOVER_HEAD seen;
        ProgramAnswers([](uint16_t s, int c) { return c == 3 ? s : uint16_t(65535 - s); });
        // A copy is kept because m_fnProgram is about to be replaced by a wrapper that calls it.
        // The wrapper reads the header first, since the program's part then deletes the export and
        // writes its result to the same path.
        const auto fnRecord = m_fnProgram;
        m_fnProgram = [&](const std::vector<std::string>& rgArgs) {
            ReadHandOverFile(rgArgs.back().c_str(), [&](const HANDOVER_HEAD& h) { seen = h; return true; },
                             [](int, const uint16_t*) {});
            return fnRecord(rgArgs);
        };
        ASSERT_EQ(0, plugin.RunFilter(host));
        // Columns 2..5 and rows 3..6 make 4 x 4 pixels, out of a layer of 10 x 8.
        EXPECT_EQ(4, seen.nWidth);
        EXPECT_EQ(4, seen.nHeight);
        EXPECT_EQ(4, seen.nPlanes);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
            {
                const bool bInside = x >= 2 && x <= 5 && y >= 3 && y <= 6;
                // The expected value after the way out, the inversion and the way back. In 8 bits
                // 127 becomes 255 - 127 = 128. In 16 bits 16384 travels as 32768, is inverted to
                // 32767 and comes back as 16383, which is (65535 - 32768) / 2.
                const uint32_t nInverted = d.nDepth == 8 ? 255 - d.nFull / 2 : (65535 - d.nFull) / 2;
                ASSERT_EQ(bInside ? nInverted : d.nFull / 2, host.Out(x, y, 0)) << x << "," << y;
                // The program's part returns plane 3 unchanged, so transparency must match the
                // input inside and outside the bound.
                ASSERT_EQ(host.In(x, y, 3), host.Out(x, y, 3));
            }
        ASSERT_EQ(1u, m_rgLaunches.size());
        EXPECT_EQ((std::vector<std::string>{m_szProgram, "-i0", plugin.app.GetPath()}), m_rgLaunches[0]);
        EXPECT_FALSE(Exists(plugin.app.GetPath())) << "no hand-over file is left";
    }
}

TEST_F(PlugInEntry, EachPlugInStartsTheProgramInItsModeOnItsFile)
{
    // Edit and Inout share one file name and differ only in the switch, while Chroma has a file of
    // its own.
    const struct
    {
        const PLUGIN_KIND* pKind;
        const char* pszSwitch;
        const char* pszFile;
    } rgKinds[] = {{&PLUGIN_KIND_EDIT, "-i0", "plugin.result.tmp"},
                   {&PLUGIN_KIND_CHROMA, "-i1", "plugin.return.tmp"},
                   {&PLUGIN_KIND_INOUT, "-i2", "plugin.result.tmp"}};
    for (const auto& k : rgKinds)
    {
        m_rgLaunches.clear();
        CInProcess plugin(*k.pKind);
        CTestHost host(6, 6, 4, 8);
        host.Fill(200);
        // m_fnProgram is not set, so the launcher reports success without touching the export, and
        // the run must still end with 0.
        ASSERT_EQ(0, plugin.RunFilter(host));
        const std::string szFolder = m_dir.File("tmp") + "/trevix-plugins-" + std::to_string(getuid());
        EXPECT_EQ(szFolder + "/" + k.pszFile, plugin.app.GetPath());
        ASSERT_EQ(1u, m_rgLaunches.size());
        EXPECT_EQ((std::vector<std::string>{m_szProgram, k.pszSwitch, plugin.app.GetPath()}), m_rgLaunches[0]);
        struct stat st;
        // lstat looks at the entry itself, so a link in the folder's place would not pass with its
        // target's mode.
        ASSERT_EQ(0, lstat(szFolder.c_str(), &st));
        EXPECT_EQ(0700u, st.st_mode & 0777u) << "a private folder";
        // Without a result the host keeps its layer.
        EXPECT_EQ(200u, host.Out(3, 3, 0));
    }
}

TEST_F(PlugInEntry, TheTempFolderFollowsTheVariablesInOrder)
{
    mkdir(m_dir.File("tmp2").c_str(), 0700);
    {
        // A variable naming a folder that doesn't exist is passed over, and TMP is next. Each
        // block's settings end with the block, which brings back the fixture's TMPDIR for the
        // checks further down.
        CScopedEnv tmpdir("TMPDIR", m_dir.File("missing"));
        CScopedEnv tmp("TMP", m_dir.File("tmp2"));
        EXPECT_EQ(m_dir.File("tmp2"), PluginTempBase());
    }
    {
        CScopedEnv tmpdir("TMPDIR", "");
        // TMP is still empty from the fixture, so the search goes on to TEMP.
        CScopedEnv temp("TEMP", m_dir.File("tmp2"));
        EXPECT_EQ(m_dir.File("tmp2"), PluginTempBase());
    }
    {
        CScopedEnv tmpdir("TMPDIR", "");
        // With all three variables empty the current folder is the last resort.
        EXPECT_EQ(".", PluginTempBase());
    }
    // A private folder that is open to others, or a link, is not used.
    const std::string szPrivate = m_dir.File("tmp") + "/trevix-plugins-" + std::to_string(getuid());
    mkdir(szPrivate.c_str(), 0777);
    // The umask may have taken bits from the mode given to mkdir, so chmod sets them for certain.
    chmod(szPrivate.c_str(), 0777);
    EXPECT_EQ("", PluginTempFolder());
    rmdir(szPrivate.c_str());
    // The target tmp2 has mode 0700, so a refusal here is due to the link and not to open
    // permissions.
    ASSERT_EQ(0, symlink(m_dir.File("tmp2").c_str(), szPrivate.c_str()));
    EXPECT_EQ("", PluginTempFolder());
    unlink(szPrivate.c_str());
    EXPECT_EQ(szPrivate, PluginTempFolder());
}

TEST_F(PlugInEntry, AProgramThatCannotBeStartedLeavesTheLayer)
{
    // The cases run in order on one fixture, and each set-up builds on what the earlier ones left
    // behind.
    struct
    {
        const char* pszCase;
        std::function<void()> fnSetUp;
        bool bLaunched;
    } const rgCases[] = {
        {"no location file", [&] { unlink(m_dir.File("data/Trevix/global.cfg").c_str()); }, false},
        {"relative path", [&] { WriteText(m_dir.File("data/Trevix/global.cfg"), "bin/trevix"); }, false},
        {"not executable",
         [&] {
             // The case before left a relative path, so the good location is put back and the
             // missing execute bit is the only cause.
             WriteText(m_dir.File("data/Trevix/global.cfg"), m_szProgram);
             chmod(m_szProgram.c_str(), 0600);
         },
         false},
        {"a folder", [&] { WriteText(m_dir.File("data/Trevix/global.cfg"), m_dir.Path()); }, false},
        {"too long", [&] { WriteText(m_dir.File("data/Trevix/global.cfg"), "/" + std::string(5000, 'a')); }, false},
        {"exit 127",
         [&] {
             chmod(m_szProgram.c_str(), 0700);
             WriteText(m_dir.File("data/Trevix/global.cfg"), m_szProgram);
             // m_nExit stays 127 from here on, so a case added after this one would have to reset
             // it.
             m_nExit = 127;
         },
         true},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        c.fnSetUp();
        m_rgLaunches.clear();
        m_rgNotices.clear();
        CInProcess plugin(PLUGIN_KIND_EDIT);
        CTestHost host(6, 6, 4, 8);
        host.Fill(90);
        // A failed start is no error to the host: the filter returns 0 and the user is told
        // through a single notice.
        EXPECT_EQ(0, plugin.RunFilter(host));
        EXPECT_EQ(c.bLaunched, !m_rgLaunches.empty());
        EXPECT_EQ(1u, m_rgNotices.size());
        EXPECT_EQ(90u, host.Out(2, 2, 1));
        EXPECT_FALSE(Exists(plugin.app.GetPath())) << "the export is not left behind";
    }
}

TEST_F(PlugInEntry, ALocationWithItsLineEndIsUsed)
{
    // The fixture writes the location without a line end; here one follows, and it must not become
    // part of the program's path.
    WriteText(m_dir.File("data/Trevix/global.cfg"), m_szProgram + "\n");
    CInProcess plugin(PLUGIN_KIND_CHROMA);
    CTestHost host(6, 6, 4, 16);
    host.Fill(1000);
    ASSERT_EQ(0, plugin.RunFilter(host));
    ASSERT_EQ(1u, m_rgLaunches.size());
    EXPECT_EQ(m_szProgram, m_rgLaunches[0][0]);
    EXPECT_TRUE(m_rgNotices.empty());
}

TEST_F(PlugInEntry, AResultOfAnotherSizeIsNotTaken)
{
    CInProcess plugin(PLUGIN_KIND_EDIT);
    CTestHost host(6, 6, 3, 8);
    host.Fill(40);
    // The result is 7 x 6 for a layer of 6 x 6. A row holds 7 * 4 = 28 samples, all zero, so a
    // result taken by mistake would show as 0 instead of 40.
    m_fnProgram = [](const std::vector<std::string>& rgArgs) {
        unlink(rgArgs.back().c_str());
        HANDOVER_HEAD head;
        head.nWidth = 7;
        head.nHeight = 6;
        head.nPlanes = 4;
        WriteHandOverFile(rgArgs.back().c_str(), head, [](int, uint16_t* p) { std::fill_n(p, 28, uint16_t(0)); });
        return 0;
    };
    ASSERT_EQ(0, plugin.RunFilter(host));
    EXPECT_EQ(40u, host.Out(0, 0, 0));
    EXPECT_FALSE(Exists(plugin.app.GetPath()));
}

TEST_F(PlugInEntry, ALayerWithoutTransparencyGetsThePsdOpenedByTheHostWithoutAShell)
{
    // A temp folder whose name holds spaces, quotes and a semicolon reaches the host untouched.
    const std::string szOdd = m_dir.File("odd 'name\"; rm -rf x");
    mkdir(szOdd.c_str(), 0700);
    // Hides the fixture's TMPDIR until the test ends.
    CScopedEnv tmp("TMPDIR", szOdd);
    CInProcess plugin(PLUGIN_KIND_INOUT);
    CTestHost host(6, 6, 3, 8);
    host.Fill(120);
    // Stale PSD of an earlier run is removed by the export; the program writes a new one.
    const std::string szPsdOf = szOdd + "/trevix-plugins-" + std::to_string(getuid()) + "/plugin.result.tmp.24bit.psd";
    m_fnProgram = [&](const std::vector<std::string>& rgArgs) {
        EXPECT_FALSE(Exists(szPsdOf)) << "the old PSD was deleted";
        // The export is removed and no hand-over result replaces it, so the PSD is the only thing
        // the program leaves.
        unlink(rgArgs.back().c_str());
        WriteText(rgArgs.back() + ".24bit.psd", "8BPS");
        return 0;
    };
    // Made with mode 0700, as PluginTempFolder refuses a folder that is open to others.
    mkdir((szOdd + "/trevix-plugins-" + std::to_string(getuid())).c_str(), 0700);
    WriteText(szPsdOf, "old");
    ASSERT_EQ(0, plugin.RunFilter(host));
    EXPECT_EQ(120u, host.Out(1, 1, 0)) << "the layer stays; the host opens the result as a new document";
    // The launch of the host may come after RunFilter has returned, so the list is read under the
    // lock. The lock is held to the end of the test, which also keeps the rgOpen reference valid.
    std::unique_lock<std::mutex> lock(m_mutex);
    ASSERT_TRUE(m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_rgLaunches.size() == 2; }));
    const std::vector<std::string>& rgOpen = m_rgLaunches[1];
    ASSERT_EQ(2u, rgOpen.size());
    // readlink writes no terminating zero, so the buffer starts zeroed and its last byte is held
    // back.
    char szSelf[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", szSelf, sizeof(szSelf) - 1), 0);
    EXPECT_EQ(std::string(szSelf), rgOpen[0]) << "the host itself opens the file";
    EXPECT_EQ(plugin.app.GetPath() + ".24bit.psd", rgOpen[1]);
    EXPECT_EQ(std::string::npos, rgOpen[1].find('\\')) << "passed as it is, nothing escaped";
    EXPECT_TRUE(Exists(rgOpen[1])) << "the PSD stays for the host";
}
} // namespace
