// The album photo list's file commands on generated files in a temp folder, each side run in turns with its peer in
// the same run (the best of REPEATS rounds after one warm-up round):
//   - Turning: 50 JPEGs of 6000 x 4000 (24 MP) turned right through the list's command 105 (the thumbnails of the
//     items dropped, each file replaced through a temp file); the peer is "jpegtran -rotate 90 -copy all" on the
//     same files, one start a file, each written to a temp file put in place by a rename. Goal: within 1.1x of
//     jpegtran.
//   - Deleting: 1000 files deleted through the list's command 108 (the question answered Yes, every file into the
//     trash of a temp data folder through GIO); the peer is "gio trash" given the same 1000 paths in one start. The
//     trash is emptied between runs (not timed). Goal: faster than gio trash.
// The list is the album's photo list without a window: the commands' file work is what is timed.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/TrashBench.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Src/Trevix/Album/Pages/AlbumPhotoList.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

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

constexpr int PHOTO_W = 6000;
constexpr int PHOTO_H = 4000;
constexpr int TURNED_PHOTOS = 50;
constexpr int DELETED_FILES = 1000;
constexpr int REPEATS = 3;
const char* const JPEGTRAN_PATH = "/usr/bin/jpegtran";
const char* const GIO_PATH = "/usr/bin/gio";

std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

// The temp folder: the photos, the files to delete and the trash's data folder (TrashBench: ours and gio share one
// temp trash).
class CBenchFolder
{
public:
    CBenchFolder() : m_home("albumcmdbench")
    {
        std::error_code ec;
        if (!m_home.Dir().empty())
            fs::create_directories(Photos(), ec);
        m_bReady = !m_home.Dir().empty() && !ec && MakePhotos();
    }
    bool IsReady() const { return m_bReady; }
    std::string Photos() const { return m_home.Dir() + "/photos"; }
    const std::vector<std::string>& PhotoFiles() const { return m_rgPhotos; }
    const TrashBench::CTrashHome& Home() const { return m_home; }
    // Makes the files to delete and empties the trash of earlier runs.
    std::vector<std::string> FreshFilesToDelete() const
    {
        return m_home.FreshFiles(m_home.Dir() + "/doomed", DELETED_FILES);
    }

private:
    // One smooth 24 MP photo with detail in every block, encoded once and copied 50 times.
    bool MakePhotos()
    {
        CHalvicImage8 img;
        if (!img.Create(PHOTO_W, PHOTO_H))
            return false;
        for (int y = 0; y < PHOTO_H; y++)
            for (int x = 0; x < PHOTO_W; x++)
                img.m_pBits[size_t(y) * PHOTO_W + x] =
                    CPixel8(uint8_t(x * 255 / PHOTO_W), uint8_t(y * 255 / PHOTO_H), uint8_t((x ^ y) & 0x3F), 255);
        const std::string szFirst = Photos() + "/photo0.jpg";
        CImageCodec codec;
        if (!codec.SaveJpegFile(Wide(szFirst).c_str(), &img, 90, 72))
            return false;
        m_rgPhotos.push_back(szFirst);
        std::error_code ec;
        for (int i = 1; i < TURNED_PHOTOS && !ec; i++)
        {
            m_rgPhotos.push_back(Photos() + "/photo" + std::to_string(i) + ".jpg");
            fs::copy_file(szFirst, m_rgPhotos.back(), ec);
        }
        return !ec;
    }

    TrashBench::CTrashHome m_home;
    std::vector<std::string> m_rgPhotos;
    bool m_bReady = false;
};

CBenchFolder& Folder()
{
    static CBenchFolder s_folder;
    return s_folder;
}

// The list's command as the pop-up menu delivers it.
void RunCommand(CSAlbumPhotoList& list, uint32_t nCommand)
{
    wxSharedPtr<SPRITE_MES> pMes(new SPRITE_MES);
    pMes->nMessage = CSAlbumPhotoList::MSG_MENU;
    pMes->wParam = nCommand;
    list.ProcessMessage(pMes);
}

// A list holding the files, all selected.
void FillList(CSAlbumPhotoList& list, const std::vector<std::string>& rgFiles)
{
    for (const std::string& sz : rgFiles)
        list.AddPhotoItem(CImageCodec::GetImageType(Wide(sz).c_str()), Wide(sz).c_str());
    list.SelectAll();
}

double TurnOnce(bool bOurs)
{
    const std::vector<std::string>& rgFiles = Folder().PhotoFiles();
    CSAlbumPhotoList list;
    FillList(list, rgFiles);
    const Clock::time_point t0 = Clock::now();
    bool bOk = true;
    if (bOurs)
        RunCommand(list, AlbumCmd::ROTATE_RIGHT);
    else
        for (const std::string& sz : rgFiles)
        {
            const std::string szTemp = sz + ".turn";
            bOk = bOk && BenchProcess::Run(JPEGTRAN_PATH, {"jpegtran", "-rotate", "90", "-copy", "all", "-outfile",
                                                           szTemp, sz}) &&
                  std::rename(szTemp.c_str(), sz.c_str()) == 0;
        }
    const double dMs = TrashBench::MsSince(t0);
    return bOk && list.GetItemCount() == TURNED_PHOTOS ? dMs : -1;
}

double DeleteOnce(bool bOurs)
{
    const std::vector<std::string> rgFiles = Folder().FreshFilesToDelete();
    if (rgFiles.empty())
        return -1;
    CSAlbumPhotoList list;
    if (bOurs)
        FillList(list, rgFiles);
    const Clock::time_point t0 = Clock::now();
    bool bOk = true;
    if (bOurs)
        RunCommand(list, AlbumCmd::DELETE_FILES);
    else
    {
        std::vector<std::string> rgArgs = {"gio", "trash"};
        rgArgs.insert(rgArgs.end(), rgFiles.begin(), rgFiles.end());
        bOk = BenchProcess::Run(GIO_PATH, rgArgs);
    }
    const double dMs = TrashBench::MsSince(t0);
    return bOk && Folder().Home().TrashedCount() == size_t(DELETED_FILES) ? dMs : -1;
}

void BM_TurnOnePhoto(benchmark::State& state)
{
    if (!Folder().IsReady())
    {
        state.SkipWithError("the photos could not be made");
        return;
    }
    const std::wstring szPath = Wide(Folder().PhotoFiles().front());
    for (auto _ : state)
        benchmark::DoNotOptimize(CImageCodec::LosslessJPGTransform(szPath.c_str(), JPEG_TURN_CW90));
}
BENCHMARK(BM_TurnOnePhoto)->Unit(benchmark::kMillisecond);

void PrintSummary()
{
    if (!Folder().IsReady())
    {
        std::printf("AlbumCommands: the photos could not be made\n");
        return;
    }
    std::printf("AlbumCommands %d JPEGs of %dx%d, %d files to delete, threads 1\n", TURNED_PHOTOS, PHOTO_W, PHOTO_H,
                DELETED_FILES);
    const DialogMessageBoxFn pfnOld = SetDialogMessageBox(&TrashBench::AnswerYes);
    double dTurn, dJpegtran;
    TrashBench::TimeAlternating(TurnOnce, access(JPEGTRAN_PATH, X_OK) == 0, REPEATS, &dTurn, &dJpegtran);
    if (dTurn < 0)
        std::printf("AlbumCommands turn: ours failed\n");
    BenchReport::PrintPair("AlbumCommands turn 50 24 MP JPEGs right, command 105 (goal ratio <= 1.1)", dTurn,
                           dJpegtran, "jpegtran -rotate 90 -copy all");
    double dDelete, dGio;
    TrashBench::TimeAlternating(DeleteOnce, access(GIO_PATH, X_OK) == 0, REPEATS, &dDelete, &dGio);
    SetDialogMessageBox(pfnOld);
    if (dDelete < 0)
        std::printf("AlbumCommands delete: ours failed\n");
    BenchReport::PrintPair("AlbumCommands delete 1000 files to the trash, command 108 (goal ratio < 1)", dDelete, dGio,
                           "gio trash");
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
