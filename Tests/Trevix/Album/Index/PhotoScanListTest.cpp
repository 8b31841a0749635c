// The scan pass's folder lister: with helpers listing ahead it hands over the same entries in the same order as a
// walk that lists each folder when it comes to it, also on a tree of more folders than the helpers may keep ready;
// it ends early when asked to stop, and a ticket is handed over once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "Src/Trevix/Album/Index/PhotoScanList.h"
#include "Tests/Common/TestEnv.h"

namespace fs = std::filesystem;

namespace
{
// Everything the pass would meet, depth first, as "path@time" for files and "path/" for folders entered.
void Walk(CScanLister& lister, int nTicket, std::vector<std::wstring>& rgOut)
{
    CScanLister::LISTING listing;
    lister.Take(nTicket, listing);
    if (!listing.bOpened)
        return;
    rgOut.push_back(listing.szFolder + L"/");
    for (const CScanLister::ENTRY& entry : listing.rgEntries)
    {
        if (entry.nFolder >= 0)
            Walk(lister, entry.nFolder, rgOut);
        else
            rgOut.push_back(listing.szFolder + L"/" + listing.szNames.substr(entry.nName, entry.nNameChars) + L"@" +
                            std::to_wstring(entry.tModified));
    }
}

std::vector<std::wstring> WalkAll(const std::vector<std::string>& rgTop, int nHelpers)
{
    CScanLister lister(rgTop, nHelpers, nullptr);
    std::vector<std::wstring> rg;
    for (size_t i = 0; i < rgTop.size(); ++i)
        Walk(lister, int(i), rg);
    return rg;
}

class PhotoScanList : public testing::Test
{
protected:
    std::string Root() const { return m_dir.Path() + "/photos"; }
    void AddFile(const std::string& szRelative, time_t t)
    {
        const fs::path path = fs::path(Root()) / szRelative;
        fs::create_directories(path.parent_path());
        std::ofstream(path.string()).put('x');
        const struct timespec rgTimes[2] = {{t, 0}, {t, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), rgTimes, 0), 0);
        if (GetImageName(szRelative))
            m_setPhotos.insert(szRelative);
    }
    static bool GetImageName(const std::string& sz)
    {
        return sz.find('.') != std::string::npos && sz.compare(sz.size() - 4, 4, ".txt") != 0 &&
               sz.find("/.") == std::string::npos && sz[0] != '.';
    }

    CTempDir m_dir;
    std::set<std::string> m_setPhotos;
};
} // namespace

TEST_F(PhotoScanList, HelpersHandOverWhatAWalkOnOneThreadMeetsInItsOrder)
{
    // 150 folders at depths 1 to 3 (more than the helpers keep ready), photos, other files, hidden entries.
    for (int f = 0; f < 50; ++f)
    {
        const std::string szTop = "t" + std::to_string(f);
        AddFile(szTop + "/a.jpg", 1000 + f);
        AddFile(szTop + "/notes.txt", 1);
        AddFile(szTop + "/mid/b.png", 2000 + f);
        AddFile(szTop + "/mid/deep/c.tif", 3000 + f);
        AddFile(szTop + "/mid/.hidden/d.jpg", 1);
        AddFile(szTop + "/mid/deep/.e.jpg", 1);
    }
    ASSERT_EQ(symlink((Root() + "/t0").c_str(), (Root() + "/t0link").c_str()), 0);
    ASSERT_EQ(symlink((Root() + "/t1/a.jpg").c_str(), (Root() + "/alink.jpg").c_str()), 0);
    const std::vector<std::string> rgTop = {Root(), Root() + "/t3", "/nonexistent-folder"};

    const std::vector<std::wstring> rgAlone = WalkAll(rgTop, 0);
    for (int nRun = 0; nRun < 3; ++nRun)
        EXPECT_EQ(WalkAll(rgTop, 3), rgAlone);

    // Complete: every photo once from the root, linked folders not entered, the linked file listed.
    std::set<std::string> setFound;
    size_t nFromRoot = 0;
    const std::string szRootNarrow = Root();
    const std::wstring szRoot = std::wstring(szRootNarrow.begin(), szRootNarrow.end()) + L"/";
    for (const std::wstring& sz : rgAlone)
    {
        if (sz.back() == L'/' || sz.find(L'@') == std::wstring::npos || sz.compare(0, szRoot.size(), szRoot) != 0)
            continue;
        ++nFromRoot;
        setFound.insert(std::string(sz.begin() + long(szRoot.size()), sz.begin() + long(sz.find(L'@'))));
    }
    std::set<std::string> setExpected = m_setPhotos;
    setExpected.insert("alink.jpg");
    EXPECT_EQ(setFound, setExpected);
    // The photos of the root once, plus those of t3 again as its own search path.
    EXPECT_EQ(nFromRoot, setExpected.size() + 3);
    EXPECT_NE(std::find(rgAlone.begin(), rgAlone.end(), szRoot + L"t7/mid/deep/c.tif@3007"), rgAlone.end());
}

TEST_F(PhotoScanList, StopEndsTheListingsAndATicketIsHandedOverOnce)
{
    for (int f = 0; f < 120; ++f)
        AddFile("f" + std::to_string(f) + "/p.jpg", 5);
    std::atomic<bool> bStop{false};
    std::vector<std::wstring> rg;
    {
        CScanLister lister({Root()}, 3, [&] { return bStop.load(); });
        CScanLister::LISTING root;
        lister.Take(0, root);
        ASSERT_TRUE(root.bOpened);
        ASSERT_EQ(root.rgEntries.size(), 120u);
        CScanLister::LISTING again;
        lister.Take(0, again);
        EXPECT_FALSE(again.bOpened) << "a ticket is handed over once";
        lister.Take(999, again);
        EXPECT_FALSE(again.bOpened);
        bStop = true;
        // Every sub-folder still comes back (listed in full, or ended early), without waiting for ever.
        for (const CScanLister::ENTRY& entry : root.rgEntries)
        {
            CScanLister::LISTING sub;
            lister.Take(entry.nFolder, sub);
            EXPECT_LE(sub.rgEntries.size(), 1u);
        }
    }
}
