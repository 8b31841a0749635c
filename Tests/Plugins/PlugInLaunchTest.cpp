// The built plug-ins end to end: a test host loads each shared object, runs a filter, and the plug-in starts a
// stand-in program (found through the program-location file) that inverts the layer; only the bound changes, the
// program gets its mode switch and the full hand-over path, and no hand-over file is left.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Plugins/TestHost.h"

namespace
{
// A file that can't be opened gives an empty list, so a comparison with expected lines fails
// instead of throwing.
std::vector<std::string> Lines(const std::string& szPath)
{
    std::ifstream in(szPath);
    std::vector<std::string> rg;
    for (std::string sz; std::getline(in, sz);)
        rg.push_back(sz);
    return rg;
}

class PlugInLaunch : public ::testing::Test
{
protected:
    PlugInLaunch()
        : m_tmp("TMPDIR", m_dir.File("tmp")), m_data("XDG_DATA_HOME", m_dir.File("data")),
          m_exit("FAKE_TREVIX_EXIT", "")
    {
        unsetenv("FAKE_TREVIX_EXIT");
        mkdir(m_dir.File("tmp").c_str(), 0700);
        mkdir(m_dir.File("data").c_str(), 0700);
        mkdir(m_dir.File("data/Trevix").c_str(), 0700);
        std::ofstream(m_dir.File("data/Trevix/global.cfg")) << FAKE_TREVIX_PATH;
    }
    // Has to follow the plug-ins' own naming of their private folder, user id included, or the
    // path checks look in the wrong place.
    std::string Folder() const { return m_dir.File("tmp") + "/trevix-plugins-" + std::to_string(getuid()); }

    CTempDir m_dir;
    CScopedEnv m_tmp, m_data, m_exit;
};

TEST_F(PlugInLaunch, EachPlugInRunsTheProgramAndTakesItsResult)
{
    const struct
    {
        const char* pszLibrary;
        const char* pszSwitch;
        const char* pszFile;
    } rgPlugIns[] = {{"TREVIXEdit.so", "-i0", "plugin.result.tmp"},
                     {"TREVIXChroma.so", "-i1", "plugin.return.tmp"},
                     {"TREVIXInout.so", "-i2", "plugin.result.tmp"}};
    for (const auto& p : rgPlugIns)
    {
        SCOPED_TRACE(p.pszLibrary);
        CLoadedPlugIn plugin(std::string(TREVIX_PLUGIN_DIR) + "/" + p.pszLibrary);
        ASSERT_NE(nullptr, plugin.Entry()) << dlerror();
        CTestHost host(12, 9, 4, 16);
        // A transparent border of two pixels around a half-transparent grey middle.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x)
            {
                // Colour is set in the transparent border too, so a write outside the bound would
                // show up.
                for (int c = 0; c < 3; ++c)
                    host.Set(x, y, c, 10000);
                host.Set(x, y, 3, x >= 2 && x < 10 && y >= 2 && y < 7 ? 16384 : 0);
            }
        ASSERT_EQ(0, host.RunFilter(plugin.Entry()));
        const std::string szPath = Folder() + "/" + p.pszFile;
        // The arguments are read from a file beside the hand-over file and hold the switch and the
        // path, without the program's own name.
        EXPECT_EQ((std::vector<std::string>{p.pszSwitch, szPath}), Lines(szPath + ".args"));
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x)
            {
                const bool bInside = x >= 2 && x < 10 && y >= 2 && y < 7;
                // 10000 travels as 20000, is inverted to 45535 and comes back as 22767. This
                // program inverts transparency as well: 16384 travels as 32768 and returns as
                // 32767 / 2 = 16383.
                ASSERT_EQ(bInside ? (65535u - 20000u) / 2 : 10000u, host.Out(x, y, 0)) << x << "," << y;
                ASSERT_EQ(bInside ? (65535u - 32768u) / 2 : 0u, host.Out(x, y, 3));
            }
        EXPECT_NE(0, access(szPath.c_str(), F_OK)) << "no hand-over file is left";
        // Edit and Inout use the same hand-over name, so the list is removed before the next
        // plug-in could be checked against an old one.
        unlink((szPath + ".args").c_str());
    }
}

TEST_F(PlugInLaunch, AnEightBitLayerWithoutTransparencyComesBackWhole)
{
    CLoadedPlugIn plugin(std::string(TREVIX_PLUGIN_DIR) + "/TREVIXEdit.so");
    ASSERT_NE(nullptr, plugin.Entry());
    CTestHost host(5, 4, 3, 8);
    // 55 travels as 55 * 257 = 14135, is inverted to 51400 and comes back as 51400 / 257 = 200.
    // Without a transparency plane the whole layer is the bound.
    host.Fill(55);
    ASSERT_EQ(0, host.RunFilter(plugin.Entry()));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(200u, host.Out(x, y, 2));
}

TEST_F(PlugInLaunch, AProgramThatFailsToStartLeavesTheLayer)
{
    CScopedEnv failing("FAKE_TREVIX_EXIT", "127");
    CLoadedPlugIn plugin(std::string(TREVIX_PLUGIN_DIR) + "/TREVIXInout.so");
    ASSERT_NE(nullptr, plugin.Entry());
    CTestHost host(6, 6, 4, 8);
    host.Fill(77);
    // Capture has to begin before the run, because the notice of a loaded plug-in goes to stderr
    // and the filter itself still returns 0.
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, host.RunFilter(plugin.Entry()));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Can't fork a program."));
    EXPECT_EQ(77u, host.Out(3, 3, 1));
    EXPECT_NE(0, access((Folder() + "/plugin.result.tmp").c_str(), F_OK));
}

TEST_F(PlugInLaunch, ErrorsReachTheHostThroughTheLoadedEntry)
{
    CLoadedPlugIn plugin(std::string(TREVIX_PLUGIN_DIR) + "/TREVIXChroma.so");
    ASSERT_NE(nullptr, plugin.Entry());
    // The layer is both too small and, being never filled, fully transparent.
    CTestHost host(3, 3, 4, 8);
    EXPECT_EQ(FILTER_ERR_REPORT_STRING, host.Call(plugin.Entry(), FILTER_SELECTOR_START));
    EXPECT_EQ("Unexpected data format", host.Error());
    int16_t nResult = 0;
    // Called without the host's helper, which always passes a record; the null record must come
    // back as an error code.
    plugin.Entry()(FILTER_SELECTOR_START, nullptr, nullptr, &nResult);
    EXPECT_EQ(FILTER_ERR_REPORT_STRING, nResult);
}
} // namespace
