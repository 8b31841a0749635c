// The plug-in's side of the hand-over on a 24 MP 16-bit RGBA host layer: export (host samples mapped and written
// as the hand-over file) and read-back (the file read and mapped into the host's buffer), against the same pixels
// written and read as uncompressed 16-bit TIFF (libtiff) and as 16-bit PNG at compression 1 (libpng). The goal is
// 1 GB/s or more each way, and faster than the uncompressed TIFF.
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/HandOver/HandOverFile.h"
#include "Plugins/Shared/SampleMapping.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// These sizes drive the buffers and loops below: 6000 x 4000 x 4 = 96,000,000 samples of 16 bits,
// so 192 MB for each full-size buffer.
constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000;
constexpr int PLANES = 4;
// Counted in units of 10^6 bytes, matching the division by 1e6 in Run.
constexpr double GOAL_MB_PER_S = 1000.0;

// A failure ends the whole process, so callers carry on after a Check without an error path of
// their own.
void Check(bool bOk, const char* pszWhat)
{
    if (!bOk)
    {
        std::fprintf(stderr, "plug-in hand-over benchmark: %s failed\n", pszWhat);
        std::exit(1);
    }
}

// Counts samples, not bytes: 24,000 a row. The size_t result also keeps the row offsets computed
// from it out of int arithmetic.
size_t RowSamples()
{
    return size_t(WIDTH) * PLANES;
}

// Expects rgHost to hold HEIGHT full rows. The tags come before the first scanline because libtiff
// fixes the file's layout from them.
void WriteTiff(const std::string& szPath, const std::vector<uint16_t>& rgHost)
{
    TIFF* pTiff = TIFFOpen(szPath.c_str(), "w");
    Check(pTiff != nullptr, "TIFF open");
    TIFFSetField(pTiff, TIFFTAG_IMAGEWIDTH, WIDTH);
    TIFFSetField(pTiff, TIFFTAG_IMAGELENGTH, HEIGHT);
    TIFFSetField(pTiff, TIFFTAG_SAMPLESPERPIXEL, PLANES);
    TIFFSetField(pTiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(pTiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(pTiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(pTiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // RGB accounts for three of the four samples; the fourth has to be declared, here as alpha not
    // multiplied into the colours.
    const uint16_t nExtra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(pTiff, TIFFTAG_EXTRASAMPLES, 1, &nExtra);
    // A strip is 64 x 24,000 x 2 = 3,072,000 bytes; 4000 rows make 62 full strips and a last one
    // of 32 rows.
    TIFFSetField(pTiff, TIFFTAG_ROWSPERSTRIP, 64);
    for (int y = 0; y < HEIGHT; ++y)
        Check(TIFFWriteScanline(pTiff, const_cast<uint16_t*>(&rgHost[size_t(y) * RowSamples()]), uint32_t(y), 0) == 1,
              "TIFF row");
    TIFFClose(pTiff);
}

// Reads no tags back: it relies on the layout WriteTiff produced and on rgHost already having its
// full size.
void ReadTiff(const std::string& szPath, std::vector<uint16_t>& rgHost)
{
    TIFF* pTiff = TIFFOpen(szPath.c_str(), "r");
    Check(pTiff != nullptr, "TIFF open for reading");
    for (int y = 0; y < HEIGHT; ++y)
        Check(TIFFReadScanline(pTiff, &rgHost[size_t(y) * RowSamples()], uint32_t(y), 0) == 1, "TIFF read");
    TIFFClose(pTiff);
}

void WritePng(const std::string& szPath, const std::vector<uint16_t>& rgHost)
{
    FILE* pFile = std::fopen(szPath.c_str(), "wb");
    Check(pFile != nullptr, "PNG open");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a non-zero value, and Check then exits. It
    // must be set before the first call that can fail this way.
    if (setjmp(png_jmpbuf(png)))
        Check(false, "PNG write");
    png_init_io(png, pFile);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, WIDTH, HEIGHT, 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG stores the high byte first. The swap has to be requested after png_write_info and before
    // the first row.
    png_set_swap(png); // our samples are little-endian in memory
    for (int y = 0; y < HEIGHT; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(&rgHost[size_t(y) * RowSamples()]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(pFile);
}

void ReadPng(const std::string& szPath, std::vector<uint16_t>& rgHost)
{
    FILE* pFile = std::fopen(szPath.c_str(), "rb");
    Check(pFile != nullptr, "PNG open for reading");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        Check(false, "PNG read");
    png_init_io(png, pFile);
    png_read_info(png, info);
    // Undoes the file's byte order; it belongs between reading the header and reading the first
    // row.
    png_set_swap(png);
    for (int y = 0; y < HEIGHT; ++y)
        png_read_row(png, reinterpret_cast<png_bytep>(&rgHost[size_t(y) * RowSamples()]), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(pFile);
}

void Run()
{
    const std::wstring szFolder = TempFolder();
    const std::string szBase = std::string(szFolder.begin(), szFolder.end()) + "/plugin-bench";
    const std::string szOurs = szBase + ".tmp", szTiff = szBase + ".tif", szPng = szBase + ".png";
    // The host's layer: 16-bit samples in the host's 0..32768 range.
    std::vector<uint16_t> rgHost(RowSamples() * HEIGHT);
    // The product is taken in 64 bits, so it does not wrap. The remainder by 32769 keeps both ends
    // of the range, 0 and 32768. Sample 1: 2654435761 >> 7 = 20737779, and its remainder is 27771.
    for (size_t i = 0; i < rgHost.size(); ++i)
        rgHost[i] = uint16_t((i * 2654435761u >> 7) % 32769);
    std::vector<uint16_t> rgBack(rgHost.size());
    HANDOVER_HEAD head;
    head.nWidth = WIDTH;
    head.nHeight = HEIGHT;
    head.nPlanes = PLANES;
    // Taken from the hand-over file's size for this head, so the dimensions must be filled in
    // first.
    const double dMegabytes = double(HandOverFileBytes(head)) / 1e6;

    const double dExport = BenchReport::TimeMs([&] {
        // Each run starts without the previous file; the result is ignored because the file may
        // not exist yet.
        unlink(szOurs.c_str());
        Check(WriteHandOverFile(szOurs.c_str(), head,
                                [&](int y, uint16_t* p) {
                                    // Each row is mapped straight into the buffer the writer
                                    // passes in, so the mapping is part of the measured export
                                    // time.
                                    HostRowToFile(&rgHost[size_t(y) * RowSamples()], 16, PLANES, WIDTH, p);
                                }),
              "export");
    });
    const double dImport = BenchReport::TimeMs([&] {
        // The header callback accepts whatever it is given; the comparison with rgHost below is
        // what verifies the content.
        Check(ReadHandOverFile(
                  szOurs.c_str(), [](const HANDOVER_HEAD&) { return true; },
                  [&](int y, const uint16_t* p) {
                      FileRowToHost(p, PLANES, 16, PLANES, WIDTH, &rgBack[size_t(y) * RowSamples()]);
                  }) == HANDOVER_READ::Ok,
              "read-back");
    });
    // Demands exact equality, so mapping to the file and back must lose nothing for any value in
    // the pattern. It has to stay ahead of the TIFF and PNG reads, which overwrite rgBack.
    Check(rgBack == rgHost, "the round trip");
    const double dTiffWrite = BenchReport::TimeMs([&] { WriteTiff(szTiff, rgHost); });
    // Needs the file from the write just before it; the PNG pair depends on the same order.
    const double dTiffRead = BenchReport::TimeMs([&] { ReadTiff(szTiff, rgBack); });
    const double dPngWrite = BenchReport::TimeMs([&] { WritePng(szPng, rgHost); });
    const double dPngRead = BenchReport::TimeMs([&] { ReadPng(szPng, rgBack); });
    for (const std::string& sz : {szOurs, szTiff, szPng})
        unlink(sz.c_str());

    BenchReport::PrintPair("Plug-in export, 24 MP 16-bit RGBA", dExport, dTiffWrite, "uncompressed TIFF");
    BenchReport::PrintPair("Plug-in export, 24 MP 16-bit RGBA", dExport, dPngWrite, "PNG level 1");
    BenchReport::PrintPair("Plug-in read-back, 24 MP 16-bit RGBA", dImport, dTiffRead, "uncompressed TIFF");
    BenchReport::PrintPair("Plug-in read-back, 24 MP 16-bit RGBA", dImport, dPngRead, "PNG level 1");
    // Milliseconds become seconds first: 192 MB in 96 ms would be 192 / 0.096 = 2000 MB/s.
    const double dOut = dMegabytes / (dExport / 1000.0), dIn = dMegabytes / (dImport / 1000.0);
    // Four conditions must hold together: both rates reach the goal and both directions beat TIFF.
    // The PNG times are printed but do not count.
    std::printf("export %.0f MB/s, read-back %.0f MB/s; goal %.0f MB/s each way and faster than TIFF: %s\n", dOut, dIn,
                GOAL_MB_PER_S,
                dOut >= GOAL_MB_PER_S && dIn >= GOAL_MB_PER_S && dExport < dTiffWrite && dImport < dTiffRead
                    ? "met"
                    : "missed");
}

void BM_PlugInHandOver(benchmark::State& state)
{
    for (auto _ : state)
        Run();
}
// Run does its own timing and printing, so one iteration is fixed; otherwise the framework could
// choose more and repeat the whole report. The time it shows covers all of Run, including filling
// the buffer and the peers' work.
BENCHMARK(BM_PlugInHandOver)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
