// Folder model and trash, on a generated tree of 200 folders x 500 files (100,000 files, four in five with a photo
// extension) in a temp folder, warm cache (each side runs once before it is timed), removed at the end.
//   - Listing a folder with its sub-folders' photo counts: ours reads the top folder and each sub-folder
//     (SearchNode to depth 2: every sub-folder's node with its count); the peer is "find <top> -maxdepth 2 -type f"
//     with the same extension filter (case-insensitive, the extensions the album counts), its output discarded.
//     Both sides' photo totals are compared first. Goal: within 1.2x of find.
//   - Trashing 1000 files: ours moves them to the trash through GIO (the album's delete with its question answered
//     Yes); the peer is "gio trash" given the same 1000 paths in one start. The trash lies in a temp data folder,
//     emptied between runs (not timed). Goal: faster than gio trash.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/TrashBench.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Src/Trevix/Album/Folder/AlbumFileTrash.h"
#include "Src/Trevix/Album/Folder/FolderNode.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int FOLDERS = 200;
constexpr int FILES_PER_FOLDER = 500;
constexpr int TRASHED_FILES = 1000;
constexpr int REPEATS = 5;
const char* const FIND_PATH = "/usr/bin/find";
const char* const GIO_PATH = "/usr/bin/gio";
// The extensions the album counts as photos (GetImageFileType), for find's filter.
const char* const PHOTO_EXTENSIONS[] = {"jpg", "jpeg", "bmp", "gif", "png", "tif", "tiff", "tga", "pcx", "raw",
                                        "rw1", "nef", "nrw", "cr2", "crw", "orf", "mrw", "pef", "ptx", "dcr",
                                        "erf", "dng", "srf", "sr2", "arw", "raf", "rw2", "bay", "srw"};
// File names of the tree, in turn: four photo kinds and one other file.
const char* const FILE_EXTENSIONS[] = {".jpg", ".JPG", ".png", ".nef", ".txt"};

bool TouchFile(const std::string& szPath)
{
    FILE* pFile = std::fopen(szPath.c_str(), "wb");
    if (!pFile)
        return false;
    std::fputc('x', pFile);
    return std::fclose(pFile) == 0;
}

// The temp folder with the tree, the trash's data folder and the files to trash (TrashBench: HOME and XDG_DATA_HOME
// point into it, so ours and gio share one temp trash).
class CBenchTree
{
public:
    CBenchTree() : m_home("folderbench")
    {
        bool bOk = !m_home.Dir().empty();
        std::error_code ec;
        for (int f = 0; f < FOLDERS && bOk; f++)
        {
            const std::string szFolder = Top() + "/folder " + std::to_string(f);
            fs::create_directories(szFolder, ec);
            bOk = !ec;
            for (int i = 0; i < FILES_PER_FOLDER && bOk; i++)
            {
                const char* pszExt = FILE_EXTENSIONS[size_t(i) % std::size(FILE_EXTENSIONS)];
                bOk = TouchFile(szFolder + "/file " + std::to_string(i) + pszExt);
                if (std::string(pszExt) != ".txt")
                    m_nPhotos++;
            }
        }
        m_bReady = bOk;
    }
    bool IsReady() const { return m_bReady; }
    std::string Top() const { return m_home.Dir() + "/tree"; }
    int Photos() const { return m_nPhotos; }
    const TrashBench::CTrashHome& Home() const { return m_home; }
    // Makes the files to trash and empties the trash of earlier runs.
    std::vector<std::string> FreshTrashFiles() const
    {
        return m_home.FreshFiles(m_home.Dir() + "/totrash", TRASHED_FILES);
    }

private:
    TrashBench::CTrashHome m_home;
    int m_nPhotos = 0;
    bool m_bReady = false;
};

CBenchTree& Tree()
{
    static CBenchTree s_tree;
    return s_tree;
}

// Ours: the top folder's node read to depth 2 (its sub-folders with their counts); the photos counted.
int ListOurs()
{
    const std::string szTop = Tree().Top() + "/";
    CFolderNode invisible;
    InitRootFolder(&invisible, nullptr, {std::wstring(szTop.begin(), szTop.end())});
    CFolderNode* pTop = static_cast<CFolderNode*>(invisible.m_rgChilds.front());
    SearchNode(pTop, 2, nullptr);
    int nPhotos = pTop->m_nPhotoCount;
    for (CTreeNode* pChild : pTop->m_rgChilds)
        nPhotos += static_cast<CFolderNode*>(pChild)->m_nPhotoCount;
    return nPhotos;
}

std::vector<std::string> FindArgs()
{
    std::vector<std::string> rgArgs = {"find", Tree().Top(), "-maxdepth", "2", "-type", "f", "("};
    for (size_t i = 0; i < std::size(PHOTO_EXTENSIONS); i++)
    {
        if (i > 0)
            rgArgs.push_back("-o");
        rgArgs.push_back("-iname");
        rgArgs.push_back(std::string("*.") + PHOTO_EXTENSIONS[i]);
    }
    rgArgs.push_back(")");
    return rgArgs;
}

// The peer's photo total: find's lines counted once through a pipe.
int FindCount()
{
    std::string szCommand;
    for (const std::string& szArg : FindArgs())
        szCommand += "'" + szArg + "' ";
    szCommand.replace(0, 6, FIND_PATH); // the program itself, not the quoted "find"
    FILE* pPipe = popen(szCommand.c_str(), "r");
    if (!pPipe)
        return -1;
    int nLines = 0;
    for (int c; (c = std::fgetc(pPipe)) != EOF;)
        nLines += c == '\n';
    pclose(pPipe);
    return nLines;
}

// One run on fresh files: its time, or -1 when it failed or trashed another number of files.
double TrashOnce(bool bOurs)
{
    const std::vector<std::string> rgFiles = Tree().FreshTrashFiles();
    if (rgFiles.empty())
        return -1;
    const Clock::time_point t0 = Clock::now();
    bool bOk;
    if (bOurs)
        bOk = DeleteToTrash(rgFiles).nTrashed == TRASHED_FILES;
    else
    {
        std::vector<std::string> rgArgs = {"gio", "trash"};
        rgArgs.insert(rgArgs.end(), rgFiles.begin(), rgFiles.end());
        bOk = BenchProcess::Run(GIO_PATH, rgArgs);
    }
    const double dMs = TrashBench::MsSince(t0);
    return bOk && Tree().Home().TrashedCount() == size_t(TRASHED_FILES) ? dMs : -1;
}

void BM_ListWithCounts(benchmark::State& state)
{
    if (!Tree().IsReady())
    {
        state.SkipWithError("the tree could not be made");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ListOurs());
}
BENCHMARK(BM_ListWithCounts)->Unit(benchmark::kMillisecond);

void PrintSummary()
{
    if (!Tree().IsReady())
    {
        std::printf("FolderModel: the tree could not be made\n");
        return;
    }
    std::printf("FolderModel tree %d folders x %d files, %d photos, threads 1\n", FOLDERS, FILES_PER_FOLDER,
                Tree().Photos());
    const int nOurs = ListOurs();
    const bool bHaveFind = access(FIND_PATH, X_OK) == 0;
    double dFind = -1;
    if (bHaveFind)
    {
        const int nFind = FindCount();
        if (nFind != nOurs || nOurs != Tree().Photos())
            std::printf("FolderModel list: photo totals differ: ours %d, find %d, made %d\n", nOurs, nFind,
                        Tree().Photos());
        dFind = BenchReport::TimeMs([] { BenchProcess::Run(FIND_PATH, FindArgs()); }, REPEATS);
    }
    const double dList = BenchReport::TimeMs([] { benchmark::DoNotOptimize(ListOurs()); }, REPEATS);
    BenchReport::PrintPair("FolderModel list 200 folders with photo counts (goal ratio <= 1.2)", dList, dFind,
                           "find -maxdepth 2 -type f");

    const DialogMessageBoxFn pfnOld = SetDialogMessageBox(&TrashBench::AnswerYes);
    double dOursTrash, dGio;
    TrashBench::TimeAlternating(TrashOnce, access(GIO_PATH, X_OK) == 0, REPEATS, &dOursTrash, &dGio);
    SetDialogMessageBox(pfnOld);
    if (dOursTrash < 0)
        std::printf("FolderModel trash: ours failed\n");
    BenchReport::PrintPair("FolderModel trash 1000 files (goal ratio < 1)", dOursTrash, dGio, "gio trash");
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
