// Pasting files and folders: replacing only after the user's answer, merging folders, moving on a cut, and the
// names that must never be pasted as they stand: a folder into itself or below itself, trailing separators, the
// root, relative and dotted paths, a copy onto itself, devices and pipes. Links are copied as links and never
// followed, also when a cut source is removed. A copy that fails (a file-size limit makes the writes fail) keeps
// the cut source whole.
#include "Lib/RenderWindow/Clipboard/FileTransfer.h"

#include "Tests/Common/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void WriteText(const std::string& szPath, const std::string& szText)
{
    std::ofstream f(szPath, std::ios::binary);
    f << szText;
    ASSERT_TRUE(f.good()) << szPath;
}

std::string ReadText(const std::string& szPath)
{
    std::ifstream f(szPath, std::ios::binary);
    if (!f)
        return "<missing>";
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool Exists(const std::string& szPath)
{
    struct stat st;
    return lstat(szPath.c_str(), &st) == 0;
}

bool IsLink(const std::string& szPath)
{
    struct stat st;
    return lstat(szPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string LinkText(const std::string& szPath)
{
    char buf[4096];
    const ssize_t n = readlink(szPath.c_str(), buf, sizeof(buf));
    return n < 0 ? "<no link>" : std::string(buf, static_cast<size_t>(n));
}

void MakeDir(const std::string& szPath)
{
    ASSERT_EQ(0, mkdir(szPath.c_str(), 0755)) << szPath;
}

// Names of the entries a folder holds, sorted; hidden temp files would show up here too.
std::vector<std::string> Entries(const std::string& szFolder)
{
    std::vector<std::string> rg;
    if (DIR* p = opendir(szFolder.c_str()))
    {
        while (const dirent* e = readdir(p))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                rg.push_back(e->d_name);
        closedir(p);
    }
    std::sort(rg.begin(), rg.end());
    return rg;
}

// A question that records what it was asked and gives the answers in turn (the last one repeated).
struct CRecordedQuestion
{
    std::vector<PasteAnswer> rgAnswers;
    std::vector<PASTE_CONFLICT> rgAsked;
    PasteQuestion Fn()
    {
        return [this](const PASTE_CONFLICT& c) {
            rgAsked.push_back(c);
            return rgAnswers[std::min(rgAsked.size(), rgAnswers.size()) - 1];
        };
    }
};

// src/: photo.jpg, notes.txt, album/ (a.jpg, deep/b.jpg); dst/: photo.jpg (another content), album/ (a.jpg,
// another content).
struct CTree
{
    CTempDir dir;
    std::string src = dir.File("src");
    std::string dst = dir.File("dst");

    CTree()
    {
        MakeDir(src);
        MakeDir(dst);
        WriteText(src + "/photo.jpg", "new photo");
        WriteText(src + "/notes.txt", "notes");
        MakeDir(src + "/album");
        WriteText(src + "/album/a.jpg", "new a");
        MakeDir(src + "/album/deep");
        WriteText(src + "/album/deep/b.jpg", "b");
        WriteText(dst + "/photo.jpg", "old photo");
        MakeDir(dst + "/album");
        WriteText(dst + "/album/a.jpg", "old a");
    }
};
} // namespace

TEST(FileTransfer, AFileInTheWayIsReplacedOnlyAfterTheUsersAnswer)
{
    struct
    {
        const char* pszName;
        std::vector<PasteAnswer> rgAnswers; // empty: no callback
        bool bCut;
        std::string szExpected;
        bool bSourceStays;
    } cases[] = {
        {"no callback leaves it", {}, false, "old photo", true},
        {"skip", {PasteAnswer::Skip}, false, "old photo", true},
        {"cancel", {PasteAnswer::Cancel}, false, "old photo", true},
        {"overwrite", {PasteAnswer::Overwrite}, false, "new photo", true},
        {"cut, skip", {PasteAnswer::Skip}, true, "old photo", true},
        {"cut, overwrite", {PasteAnswer::Overwrite}, true, "new photo", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CTree t;
        CRecordedQuestion q{c.rgAnswers, {}};
        const PASTE_REPORT r =
            PasteFileList({t.src + "/photo.jpg"}, t.dst, c.bCut, c.rgAnswers.empty() ? PasteQuestion() : q.Fn());
        EXPECT_EQ(c.szExpected, ReadText(t.dst + "/photo.jpg"));
        EXPECT_EQ(c.bSourceStays, Exists(t.src + "/photo.jpg"));
        EXPECT_TRUE(r.Succeeded()) << "an answer is no failure";
        if (!c.rgAnswers.empty())
        {
            ASSERT_EQ(1u, q.rgAsked.size());
            EXPECT_EQ(t.src + "/photo.jpg", q.rgAsked[0].szSource);
            EXPECT_EQ(t.dst + "/photo.jpg", q.rgAsked[0].szTarget);
        }
        EXPECT_EQ((std::vector<std::string>{"album", "photo.jpg"}), Entries(t.dst)) << "no temp file is left";
    }
}

TEST(FileTransfer, CancelStopsTheRestAndOtherNamesGoOnAfterASkip)
{
    CTree t;
    WriteText(t.dst + "/notes.txt", "old notes");
    CRecordedQuestion q{{PasteAnswer::Skip, PasteAnswer::Cancel}, {}};
    const std::string szNew = t.dir.File("new.txt");
    WriteText(szNew, "new");
    const PASTE_REPORT r =
        PasteFileList({t.src + "/photo.jpg", t.src + "/notes.txt", szNew}, t.dst, /*bCut=*/false, q.Fn());
    EXPECT_EQ(2u, q.rgAsked.size());
    EXPECT_TRUE(r.bCancelled);
    EXPECT_EQ(0, r.nDone);
    EXPECT_EQ(3, r.nSkipped);
    EXPECT_FALSE(Exists(t.dst + "/new.txt")) << "nothing after the cancel is pasted";
    EXPECT_EQ("old notes", ReadText(t.dst + "/notes.txt"));
}

TEST(FileTransfer, AFolderMergesIntoItsNamesakeAddingOnlyWhatItLacks)
{
    CTree t;
    CRecordedQuestion q{{PasteAnswer::Overwrite}, {}};
    const PASTE_REPORT r = PasteFileList({t.src + "/album"}, t.dst, /*bCut=*/false, q.Fn());
    EXPECT_EQ(1, r.nDone);
    EXPECT_TRUE(q.rgAsked.empty()) << "a merge replaces nothing, so it asks nothing";
    EXPECT_EQ("old a", ReadText(t.dst + "/album/a.jpg"));
    EXPECT_EQ("b", ReadText(t.dst + "/album/deep/b.jpg"));
    EXPECT_EQ("new a", ReadText(t.src + "/album/a.jpg"));
}

TEST(FileTransfer, ACutMovesFilesAndFoldersAndKeepsWhatItCouldNotMove)
{
    CTree t;
    const PASTE_REPORT r =
        PasteFileList({t.src + "/notes.txt", t.src + "/album/deep"}, t.dst, /*bCut=*/true, PasteQuestion());
    EXPECT_EQ(2, r.nDone);
    EXPECT_EQ("notes", ReadText(t.dst + "/notes.txt"));
    EXPECT_EQ("b", ReadText(t.dst + "/deep/b.jpg"));
    EXPECT_FALSE(Exists(t.src + "/notes.txt"));
    EXPECT_FALSE(Exists(t.src + "/album/deep"));

    // A cut folder merged into a namesake that already has one of its files: the copy is incomplete, so the source
    // stays whole (its a.jpg would otherwise be lost).
    const PASTE_REPORT r2 = PasteFileList({t.src + "/album"}, t.dst, /*bCut=*/true, PasteQuestion());
    EXPECT_EQ(1, r2.nIncomplete);
    EXPECT_FALSE(r2.Succeeded());
    EXPECT_EQ("new a", ReadText(t.src + "/album/a.jpg"));
    EXPECT_EQ("old a", ReadText(t.dst + "/album/a.jpg"));
}

TEST(FileTransfer, AFolderIsNeverPastedIntoItselfOrBelowItself)
{
    struct
    {
        const char* pszName;
        std::string szName;   // relative to the temp folder
        std::string szFolder; // relative to the temp folder
        bool bCut;
    } cases[] = {
        {"into itself", "src", "src", false},
        {"into its subfolder", "src", "src/album/deep", false},
        {"cut into its subfolder", "src", "src/album", true},
        {"trailing slash into its subfolder", "src/", "src/album", true},
        {"doubled separators", "src//", "src//album//", true},
        {"through a link to itself", "src", "link-to-src/album", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CTree t;
        ASSERT_EQ(0, symlink(t.src.c_str(), t.dir.File("link-to-src").c_str()));
        const PASTE_REPORT r = PasteFileList({t.dir.File(c.szName)}, t.dir.File(c.szFolder), c.bCut, PasteQuestion());
        EXPECT_EQ(1, r.nRefused);
        EXPECT_EQ((std::vector<std::string>{"album", "notes.txt", "photo.jpg"}), Entries(t.src));
        EXPECT_EQ((std::vector<std::string>{"a.jpg", "deep"}), Entries(t.src + "/album"));
        EXPECT_EQ((std::vector<std::string>{"b.jpg"}), Entries(t.src + "/album/deep"));
    }
}

TEST(FileTransfer, NamesThatCannotBePastedAsTheyStandAreRefused)
{
    CTree t;
    ASSERT_EQ(0, mkfifo(t.dir.File("pipe").c_str(), 0600));
    const std::vector<std::string> rgNames = {
        "/", "//", "", "relative/photo.jpg", t.src + "/./photo.jpg", t.src + "/album/../photo.jpg", t.dir.File("pipe"),
    };
    const PASTE_REPORT r = PasteFileList(rgNames, t.dst, /*bCut=*/true, PasteQuestion());
    EXPECT_EQ(static_cast<int>(rgNames.size()), r.nRefused);
    EXPECT_EQ((std::vector<std::string>{"album", "photo.jpg"}), Entries(t.dst));
    EXPECT_EQ("new photo", ReadText(t.src + "/photo.jpg"));
    EXPECT_TRUE(Exists(t.src)) << "the root or a dotted name never reaches a removal";

    // A trailing separator still names the folder itself, not the destination.
    const PASTE_REPORT r2 = PasteFileList({t.src + "/album/deep///"}, t.dst, /*bCut=*/false, PasteQuestion());
    EXPECT_EQ(1, r2.nDone);
    EXPECT_EQ("b", ReadText(t.dst + "/deep/b.jpg"));

    // Missing sources and a destination that is no folder fail without touching anything.
    const PASTE_REPORT r3 = PasteFileList({t.src + "/missing.jpg"}, t.dst, false, PasteQuestion());
    EXPECT_EQ(1, r3.nFailed);
    const PASTE_REPORT r4 = PasteFileList({t.src + "/notes.txt"}, t.dst + "/photo.jpg", true, PasteQuestion());
    EXPECT_EQ(1, r4.nFailed);
    EXPECT_EQ("notes", ReadText(t.src + "/notes.txt"));
}

TEST(FileTransfer, PastingIntoTheFolderAFileCameFromLeavesItWhole)
{
    CTree t;
    CRecordedQuestion q{{PasteAnswer::Overwrite}, {}};
    const PASTE_REPORT r = PasteFileList({t.src + "/photo.jpg", t.src + "/album"}, t.src, /*bCut=*/false, q.Fn());
    EXPECT_EQ(2, r.nRefused) << "a copy onto itself";
    EXPECT_TRUE(q.rgAsked.empty());
    EXPECT_EQ("new photo", ReadText(t.src + "/photo.jpg"));
    // A cut into its own folder is already done.
    const PASTE_REPORT r2 = PasteFileList({t.src + "/photo.jpg", t.src + "/album"}, t.src + "/", true, q.Fn());
    EXPECT_EQ(2, r2.nDone);
    EXPECT_EQ("new photo", ReadText(t.src + "/photo.jpg"));
    EXPECT_EQ("new a", ReadText(t.src + "/album/a.jpg"));
}

TEST(FileTransfer, LinksAreCopiedAndRemovedAsLinksNeverFollowed)
{
    CTree t;
    const std::string szOutside = t.dir.File("outside");
    MakeDir(szOutside);
    WriteText(szOutside + "/private.txt", "private");
    ASSERT_EQ(0, symlink(szOutside.c_str(), (t.src + "/album/to-outside").c_str()));
    ASSERT_EQ(0, symlink((szOutside + "/private.txt").c_str(), (t.src + "/album/to-file").c_str()));
    ASSERT_EQ(0, symlink("loop", (t.src + "/album/loop").c_str())); // a link to itself
    ASSERT_EQ(0, symlink(szOutside.c_str(), t.dir.File("top-link").c_str()));
    // In the destination, a link where the pasted folder has a sub-folder.
    const std::string szElsewhere = t.dir.File("elsewhere");
    MakeDir(szElsewhere);
    ASSERT_EQ(0, symlink(szElsewhere.c_str(), (t.dst + "/album/deep").c_str()));

    const PASTE_REPORT r = PasteFileList({t.src + "/album", t.dir.File("top-link")}, t.dst, /*bCut=*/true, {});
    // The destination already had album/a.jpg, so the cut folder stays; its links were copied as links.
    EXPECT_EQ(1, r.nIncomplete);
    EXPECT_EQ(1, r.nDone);
    EXPECT_TRUE(IsLink(t.dst + "/album/to-outside"));
    EXPECT_EQ(szOutside, LinkText(t.dst + "/album/to-outside"));
    EXPECT_EQ(szOutside + "/private.txt", LinkText(t.dst + "/album/to-file"));
    EXPECT_EQ("loop", LinkText(t.dst + "/album/loop"));
    EXPECT_TRUE(Entries(szElsewhere).empty()) << "a link in the destination is not written through";
    EXPECT_TRUE(IsLink(t.dst + "/top-link")) << "a listed link moves as a link";
    EXPECT_FALSE(Exists(t.dir.File("top-link")));

    // Now a complete cut of a folder holding links, merged into an empty namesake so that the source is copied
    // and removed: the links go, what they point to stays.
    MakeDir(szOutside + "/album");
    const PASTE_REPORT r2 = PasteFileList({t.dst + "/album"}, t.dir.File("outside"), /*bCut=*/true, {});
    EXPECT_EQ(1, r2.nDone);
    EXPECT_FALSE(Exists(t.dst + "/album"));
    EXPECT_EQ("private", ReadText(szOutside + "/private.txt"));
    EXPECT_TRUE(IsLink(szOutside + "/album/to-outside"));
    EXPECT_TRUE(Exists(szElsewhere));
}

TEST(FileTransfer, AFailedCopyKeepsTheCutSourceWhole)
{
    // Writes beyond 4 KiB fail (EFBIG instead of the signal) while the limit holds, so copying the 64 KiB file
    // fails part way; everything else is small.
    struct CFileSizeLimit
    {
        rlimit old{};
        void (*oldHandler)(int) = nullptr;
        CFileSizeLimit()
        {
            oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            small.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        ~CFileSizeLimit()
        {
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        }
    };
    std::vector<std::string> rgTargets;
    CTree t;
    WriteText(t.src + "/album/deep/big.raw", std::string(64 * 1024, 'x'));
    rgTargets.push_back(t.dst);
    // Across file systems a cut is a copy and a removal too: a memory file system, where there is one, shows it.
    struct stat a, b;
    char szShm[] = "/dev/shm/trevix-paste-XXXXXX";
    if (stat("/dev/shm", &b) == 0 && stat(t.dir.Path().c_str(), &a) == 0 && a.st_dev != b.st_dev &&
        access("/dev/shm", W_OK) == 0 && mkdtemp(szShm))
        rgTargets.push_back(szShm);
    for (const std::string& szTarget : rgTargets)
    {
        SCOPED_TRACE(szTarget);
        PASTE_REPORT r;
        {
            CFileSizeLimit limit;
            r = PasteFileList({t.src + "/album", t.src + "/photo.jpg"}, szTarget, /*bCut=*/true,
                              [](const PASTE_CONFLICT&) { return PasteAnswer::Overwrite; });
        }
        EXPECT_EQ(1, r.nFailed);
        EXPECT_FALSE(r.Succeeded());
        EXPECT_EQ(std::string(64 * 1024, 'x'), ReadText(t.src + "/album/deep/big.raw"));
        EXPECT_EQ("new a", ReadText(t.src + "/album/a.jpg"));
        EXPECT_EQ("b", ReadText(t.src + "/album/deep/b.jpg"));
        for (const std::string& szName : Entries(szTarget + "/album/deep"))
            EXPECT_NE('.', szName[0]) << "a temp file was left: " << szName;
        EXPECT_EQ(1, r.nDone) << "the next name still moves";
        EXPECT_EQ("new photo", ReadText(szTarget + "/photo.jpg"));
        // Put the photo back for the next target.
        ASSERT_EQ(0, PasteFileList({szTarget + "/photo.jpg"}, t.src, true, {}).nFailed);
    }
    if (rgTargets.size() > 1)
        std::filesystem::remove_all(rgTargets[1]);
}

TEST(FileTransfer, CopyFolderTreeAddsMissingEntriesAndRefusesItself)
{
    CTree t;
    EXPECT_EQ(CopyTreeResult::Partial, CopyFolderTree(t.src + "/album/", t.dst + "/album/"));
    EXPECT_EQ("old a", ReadText(t.dst + "/album/a.jpg"));
    EXPECT_EQ("b", ReadText(t.dst + "/album/deep/b.jpg"));
    EXPECT_EQ(CopyTreeResult::Complete, CopyFolderTree(t.src + "/album", t.dir.File("fresh")));
    EXPECT_EQ("new a", ReadText(t.dir.File("fresh/a.jpg")));
    EXPECT_EQ(CopyTreeResult::Failed, CopyFolderTree(t.src, t.src + "/album/deep/copy"));
    EXPECT_FALSE(Exists(t.src + "/album/deep/copy"));
    EXPECT_EQ(CopyTreeResult::Failed, CopyFolderTree(t.src + "/photo.jpg", t.dir.File("x")));
    EXPECT_EQ(CopyTreeResult::Failed, CopyFolderTree(t.src + "/album", t.dst + "/photo.jpg"));
}
