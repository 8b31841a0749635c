// The search scope dialog's opening: a home of about 5,000 folders up to six levels deep with 20 stored search paths
// at every depth, each found, checked and its ancestors' sub-folders read, until the dialog shows; beside it the same
// folders the opening read listed by "find <folders> -maxdepth 1" in one process, in the same run. Goals: the
// opening under 300 ms and within 3x the listing alone.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/DialogBenchRig.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Src/Dialogs/Album/SearchScopeDlg.h"
#include "Src/Settings/SearchPathStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

// Sub-folders of a folder at each depth: 10, 60, 240, 720, 1440 and 2880 folders, 5,350 in all.
constexpr int FAN_OUT[] = {10, 6, 4, 3, 2, 2};
constexpr int DEPTHS = 6;
constexpr int STORED_PATHS = 20;
constexpr int RUNS = 5;
constexpr double OPEN_GOAL_MS = 300;
constexpr double LISTING_GOAL_RATIO = 3;

// Makes the folders below szFolder from depth nDepth on; appends every folder made.
void MakeTree(const std::string& szFolder, int nDepth, std::vector<std::string>& rgAll)
{
    if (nDepth >= DEPTHS)
        return;
    for (int i = 0; i < FAN_OUT[nDepth]; ++i)
    {
        const std::string szChild = szFolder + "/d" + std::to_string(nDepth) + "_" + std::to_string(i);
        fs::create_directory(szChild);
        rgAll.push_back(szChild);
        MakeTree(szChild, nDepth + 1, rgAll);
    }
}

// The folders a run of the dialog read: the roots, every open folder and its sub-folders, and the checked folders.
void CollectRead(const CFolderNode* pNode, std::vector<std::string>& rg)
{
    for (const CTreeNode* pChild : pNode->m_rgChilds)
    {
        const auto* pFolder = static_cast<const CFolderNode*>(pChild);
        if (pNode->m_bExpanded || pFolder->m_bChecked || !pNode->m_pParent)
            rg.push_back(wxString(pFolder->GetPathText()).utf8_string());
        CollectRead(pFolder, rg);
    }
}

// "find <folders> -maxdepth 1" with its output thrown away; false when it could not run.
bool ListWithFind(const std::vector<std::string>& rgFolders)
{
    std::vector<std::string> rgArgs = {"find"};
    rgArgs.insert(rgArgs.end(), rgFolders.begin(), rgFolders.end());
    rgArgs.push_back("-maxdepth");
    rgArgs.push_back("1");
    std::vector<char*> argv;
    for (std::string& sz : rgArgs)
        argv.push_back(sz.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int nSpawn = posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int nStatus = 0;
    return nSpawn == 0 && waitpid(pid, &nStatus, 0) == pid && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

int AnswerOK(const std::wstring&, int, int, bool)
{
    return CDialogSprite::ID_OK;
}

int Run()
{
    const fs::path root = fs::temp_directory_path() / ("trevix-searchscopebench-" + std::to_string(::getpid()));
    struct CLEANUP
    {
        fs::path p;
        ~CLEANUP() { fs::remove_all(p); }
    } cleanup{root};
    fs::create_directories(root / "home");
    fs::create_directories(root / "volumes");
    std::vector<std::string> rgAll;
    MakeTree((root / "home").string(), 0, rgAll);
    // 20 stored paths spread over the folders, so every depth has some.
    std::vector<_SEARCH_PATH_> rgStored;
    for (int i = 0; i < STORED_PATHS; ++i)
    {
        _SEARCH_PATH_ path;
        const std::wstring sz = wxString::FromUTF8(rgAll[(i * 7919 + 13) % rgAll.size()] + "/").ToStdWstring();
        wcsncpy(path.szPath, sz.c_str(), CONFIG_PATH_LEN - 1);
        rgStored.push_back(path);
    }
    ReplaceSearchPaths(rgStored);
    std::printf("home of %zu folders, %d stored search paths\n", rgAll.size(), STORED_PATHS);

    CDialogBenchRig rig(/*nHelpers=*/1);
    if (!rig.IsReady())
        return 1;
    const DialogMessageBoxFn pfnOldBox = SetDialogMessageBox(&AnswerOK);
    const std::vector<std::wstring> rgRoots = {wxString::FromUTF8((root / "home").string() + "/").ToStdWstring(),
                                               wxString::FromUTF8((root / "volumes").string() + "/").ToStdWstring()};
    std::vector<std::string> rgRead;
    int nChecked = 0;
    // From the dialog's making until it shows (its first frame), as the user waits for it.
    double dBest = 1e30;
    for (int r = 0; r < RUNS; ++r)
    {
        const auto tStart = std::chrono::steady_clock::now();
        double dOpen = 0;
        CSearchScopeDlg dlg;
        dlg.SetRootPaths(rgRoots);
        if (!dlg.Create(CSearchScopeDlg::LAYOUT_NAME, wxRect()))
        {
            std::printf("the dialog could not be made\n");
            return 1;
        }
        rig.Window().RunModal(dlg, CModalScript()
                                       .Do("shown",
                                           [&](CSpriteHarness&, CPopupSprite& popup) {
                                               dOpen = std::chrono::duration<double, std::milli>(
                                                           std::chrono::steady_clock::now() - tStart)
                                                           .count();
                                               auto& d = dynamic_cast<CSearchScopeDlg&>(popup);
                                               std::vector<_SEARCH_PATH_> rgChecked;
                                               CSearchScopeDlg::GetCheckedPath(&d.GetRootNode(), rgChecked);
                                               nChecked = static_cast<int>(rgChecked.size());
                                               rgRead.clear();
                                               CollectRead(&d.GetRootNode(), rgRead);
                                           })
                                       .Click(CDialogSprite::ID_CANCEL));
        dBest = std::min(dBest, dOpen);
    }
    SetDialogMessageBox(pfnOldBox);
    std::printf("check: %d of %d stored paths checked, %zu folders read\n", nChecked, STORED_PATHS, rgRead.size());
    bool bListed = true;
    const double dFind = BenchReport::TimeMs([&] { bListed = ListWithFind(rgRead) && bListed; }, RUNS);
    if (!bListed)
    {
        std::printf("find: peer missing\n");
        BenchReport::PrintGoal("the opening under 300 ms", dBest < OPEN_GOAL_MS);
        return nChecked == STORED_PATHS ? 0 : 1;
    }
    BenchReport::PrintPair("search scope dialog opening, 5k folders, 20 paths vs find -maxdepth 1", dBest, dFind,
                           "find");
    BenchReport::PrintGoal("the opening under 300 ms", dBest < OPEN_GOAL_MS);
    BenchReport::PrintGoal("the opening within 3x the listing alone", dBest <= LISTING_GOAL_RATIO * dFind);
    return nChecked == STORED_PATHS ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    InitImageCore();
    return Run();
}
