// Page memory on a document of three 24-megapixel 16-bit photo-like layers with a full selection and two saved masks: the
// swap-out (the memory file written through a new file, synced and renamed) and the swap-in (read into a scratch
// document behind the check), beside the undo store's whole-document backup and restore of the same document and
// a plain fwrite/fread of the same pixels in the same temp folder. Also the extra memory a swap-out takes and what
// freeing the document gives back.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/RawPixelFile.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Src/Trevix/Edit/Memory/PageMemoryFile.h"

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace
{
constexpr uint32_t WIDTH = 6000; // 6000 x 4000 = 24 MP
constexpr uint32_t HEIGHT = 4000;
constexpr int LAYERS = 3;
constexpr int MASKS = 2;

// A soft elliptic selection-like plane.
void FillPlane(CChannel8& ch, uint32_t nSeed)
{
    ch.Create(WIDTH, HEIGHT);
    for (uint32_t y = 0; y < HEIGHT; ++y)
        for (uint32_t x = 0; x < WIDTH; ++x)
        {
            const double dx = (double(x) - WIDTH / 2.0) / (WIDTH / 3.0);
            const double dy = (double(y) - HEIGHT / 2.0) / (HEIGHT / (2.5 + nSeed));
            const double d = dx * dx + dy * dy;
            ch.Set(int(x), int(y), uint8_t(d < 0.9 ? 255 : d > 1.1 ? 0 : int((1.1 - d) * 1275)));
        }
}

// Resident and peak resident memory of the process, in bytes (the peak can be reset, see ResetPeak).
size_t StatusBytes(const char* pszKey)
{
    std::ifstream status("/proc/self/status");
    std::string szLine;
    while (std::getline(status, szLine))
        if (szLine.rfind(pszKey, 0) == 0)
            return size_t(std::strtoull(szLine.c_str() + std::strlen(pszKey), nullptr, 10)) * 1024;
    return 0;
}
// The peak resident figure starts again from the current one.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string Narrow(const std::wstring& w)
{
    return std::string(w.begin(), w.end());
}

// Bytes of a file; 0 when it cannot be had.
size_t FileBytes(const std::string& szPath)
{
    std::error_code ec;
    const uintmax_t n = std::filesystem::file_size(szPath, ec);
    return ec ? 0 : size_t(n);
}

// The floor of a synced swap-out: the memory file's own bytes, already in memory, written into a new temp file and
// synced. -1 when the file cannot be read or no temp file had.
double SyncedCopyMs(const std::string& szFrom)
{
    std::vector<uint8_t> rgBytes;
    if (!ReadFileBytes(szFrom.c_str(), SIZE_MAX, rgBytes))
        return -1;
    return RawPixelFile::SyncedWriteMs(rgBytes.data(), rgBytes.size());
}

void Run()
{
    COVDoc doc;
    for (int i = 0; i < LAYERS; ++i)
    {
        const std::unique_ptr<CHalvicImage16> pImage = SyntheticPhoto::Make16(WIDTH, HEIGHT, uint32_t(i + 1));
        if (!pImage || doc.AddImageLayer(pImage.get(), L"layer", -1) == 0)
            std::exit(1);
    }
    FillPlane(doc.m_chSelection, 0);
    for (int m = 0; m < MASKS; ++m)
    {
        auto pMask = std::make_shared<SEL_MASK>();
        FillPlane(pMask->m_chMask, uint32_t(m + 1));
        pMask->m_sizeCavas = CSizeI(WIDTH, HEIGHT);
        doc.m_rgpMasks.push_back(pMask);
    }
    // As a page's document is after its first swap: its memory file exists, and the document is the one read back.
    wchar_t szMem[1024];
    if (!GetTempFileName(szMem, 1024, L"pagemem"))
        std::exit(1);
    {
        COVDoc read;
        if (!CPageMemoryFile().Write(doc, szMem) || !CPageMemoryFile().Read(szMem, read))
            std::exit(1);
        CPageMemoryFile::SwapContent(doc, read);
    }

    const double dOut = BenchReport::TimeMs([&] {
        if (!CPageMemoryFile().Write(doc, szMem))
            std::exit(1);
    });
    COVDoc back;
    const double dIn = BenchReport::TimeMs([&] {
        back.Free();
        if (!CPageMemoryFile().Read(szMem, back) || back.GetLayerCount() != LAYERS || back.m_rgpMasks.size() != MASKS)
            std::exit(1);
    });
    back.Free();
    // The same stream read from a plain C file, without the file layer and the check: what they cost.
    const double dStreamOnly = BenchReport::TimeMs([&] {
        FILE* f = std::fopen(Narrow(szMem).c_str(), "rb");
        if (!f || !back.Serialize(f, /*bLoad=*/true, /*bWithMasks=*/true, LAYER_PIXELS::Exact))
            std::exit(1);
        std::fclose(f);
    });
    back.Free();

    // The undo store's whole-document record of the same document.
    double dBackup = 0;
    double dRestore = 0;
    size_t nUndoBytes = 0;
    {
        COVHistory his;
        if (!his.Create(&doc))
            std::exit(1);
        dBackup = BenchReport::TimeMs([&] {
            his.Free();
            if (!his.Backup(HIS_TYPE_DOCUMENT, -1, L"open", false, 0, nullptr, 0))
                std::exit(1);
        });
        dRestore = BenchReport::TimeMs([&] {
            if (!his.RestoreTop())
                std::exit(1);
        });
        nUndoBytes = FileBytes(Narrow(his.GetTempFileName()));
    }
    std::vector<const CHalvicImage16*> rgImages;
    for (int i = 0; i < LAYERS; ++i)
        rgImages.push_back(&doc.GetLayer(i)->m_Bmp);
    double dRawRead = 0;
    const double dRawWrite = RawPixelFile::RoundTripMs(rgImages, /*bSync=*/true, &dRawRead);
    const double dSyncedCopy = SyncedCopyMs(Narrow(szMem));

    // Extra memory while the file is written, and what freeing the document gives back.
    malloc_trim(0);
    const size_t nBefore = StatusBytes("VmRSS:");
    ResetPeak();
    if (!CPageMemoryFile().Write(doc, szMem))
        std::exit(1);
    const size_t nPeak = StatusBytes("VmHWM:");
    const size_t nLayerBytes = size_t(WIDTH) * HEIGHT * sizeof(CPixel16);
    doc.Free();
    malloc_trim(0);
    const size_t nAfterFree = StatusBytes("VmRSS:");

    std::printf("memory file %.1f MB (exact, synced), undo record %.1f MB (compact, not synced)\n",
                double(FileBytes(Narrow(szMem))) / 1e6, double(nUndoBytes) / 1e6);
    BenchReport::PrintPair("Page swap-out 3x24MP + selection + 2 masks", dOut, dBackup, "undo backup");
    BenchReport::PrintPair("Page swap-in 3x24MP + selection + 2 masks", dIn, dRestore, "undo restore");
    BenchReport::PrintPair("Page swap-in vs the stream read alone", dIn, dStreamOnly, "fopen+stream");
    BenchReport::PrintPair("Page swap-out vs plain write", dOut, dRawWrite, "fwrite+fsync");
    BenchReport::PrintPair("Page swap-out vs its bytes synced", dOut, dSyncedCopy, "fwrite+fsync");
    BenchReport::PrintPair("Page swap-in vs plain read", dIn, dRawRead, "fread");
    std::printf("swap-out extra memory %.0f MB (one layer %.0f MB)\n", double(nPeak - nBefore) / 1e6,
                double(nLayerBytes) / 1e6);
    std::printf("freed with the document %.0f MB (layers' pixels %.0f MB)\n", double(nBefore - nAfterFree) / 1e6,
                double(nLayerBytes * LAYERS) / 1e6);
    CPageMemoryFile().Remove(szMem);
    DeleteRegisteredTempFiles();
}

} // namespace

// On the helper pool, as in the program, where the page switch's strips run on the worker's helpers.
int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, [] {
        Run();
        return 0;
    });
}
