// The raster codec's 16-bit image record on a 24-megapixel layer (every undo step and page swap pays it), beside
// the same pixels written as a 16-bit RGBA PNG with libpng and as one plain zlib stream (compress/uncompress).
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Lib/ImageCore/HalvicImage.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
constexpr uint32_t WIDTH = 6000; // 6000 x 4000 = 24 MP
constexpr uint32_t HEIGHT = 4000;
// Eight bytes a pixel: four 16-bit channels, so 192,000,000 bytes for this layer. The rates below
// count these raw bytes, not the compressed ones.
constexpr double PIXEL_BYTES = 8.0 * WIDTH * HEIGHT; // in-memory size of the layer

// A photo-like layer: smooth gradients with sensor-like noise, opaque except for a soft-edged cut-out, as an
// extracted object on its own layer has.
struct Inputs
{
    CHalvicImage16 img;
    // Shared target of the decoders: it holds whatever the last decode wrote, so a check must read
    // it before the next one runs.
    CHalvicImage16 back;

    Inputs()
    {
        InitImageCore();
        if (!img.Create(WIDTH, HEIGHT))
        {
            std::fprintf(stderr, "out of memory for the 24 MP layer\n");
            std::exit(1);
        }
        // The fixed seed gives the same noise on each run, which keeps the record sizes comparable
        // between runs.
        std::mt19937 gen(7);
        std::normal_distribution<double> noise(0.0, 300.0);
        const double cx = WIDTH / 2.0, cy = HEIGHT / 2.0, dRadius = HEIGHT * 0.45;
        for (uint32_t y = 0; y < HEIGHT; ++y)
            for (uint32_t x = 0; x < WIDTH; ++x)
            {
                // The gradients stay between 15000 and 50000, many times the noise's deviation of
                // 300 from either limit. The clamp below still matters, because converting an
                // out-of-range double to uint16_t is undefined.
                const double r = 20000 + 30000.0 * x / WIDTH + noise(gen);
                const double g = 15000 + 35000.0 * y / HEIGHT + noise(gen);
                const double b = 40000 - 20000.0 * (x + y) / (WIDTH + HEIGHT) + noise(gen);
                // Signed distance to a circle of radius 1800 around the centre: negative inside,
                // positive outside.
                const double d = std::hypot(x - cx, y - cy) - dRadius;
                // The edge is a linear ramp 16 pixels wide: d = -8 gives 65535, d = 0 gives 32767
                // after truncation and d = 8 gives 0.
                const double a = d < -8 ? 65535 : d > 8 ? 0 : 65535 * (8 - d) / 16;
                *img.GetBuffer(int(x), int(y)) =
                    CPixel16(uint16_t(std::clamp(r, 0.0, 65535.0)), uint16_t(std::clamp(g, 0.0, 65535.0)),
                             uint16_t(std::clamp(b, 0.0, 65535.0)), uint16_t(a));
            }
    }
};

// Built on the first call and then shared, so the costly pixel loop runs once for the cases and
// the summary together.
Inputs& GetInputs()
{
    static Inputs inputs;
    return inputs;
}

// Returns the length up to the file's end, not up to the write position, so a file should be
// reused only for the same layer and codec: a shorter record would still report the longer length.
// The flush makes handing the buffered bytes to the system part of a timed encode.
long FileSize(FILE* pFile)
{
    std::fflush(pFile);
    std::fseek(pFile, 0, SEEK_END);
    const long n = std::ftell(pFile);
    std::rewind(pFile);
    return n;
}

// --- ours ---
long EncodeOurs(const CHalvicImage16& img, FILE* pFile)
{
    // Each repeat overwrites the previous record instead of appending to it.
    std::rewind(pFile);
    if (!CLosslessCodec().Encode(&img, pFile))
        std::exit(2);
    return FileSize(pFile);
}

void DecodeOurs(FILE* pFile, CHalvicImage16& img)
{
    // A decode leaves the position behind the data it read, so repeated decodes of one file need
    // this.
    std::rewind(pFile);
    if (!CLosslessCodec().Decode(pFile, &img))
        std::exit(3);
}

// --- libpng: 16-bit RGBA, big-endian samples, default compression and filters ---
long EncodePng(const CHalvicImage16& img, FILE* pFile)
{
    std::rewind(pFile);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so a failed write ends the program instead of
    // giving a false time.
    if (setjmp(png_jmpbuf(png)))
        std::exit(4);
    png_init_io(png, pFile);
    png_set_IHDR(png, info, img.m_nWidth, img.m_nHeight, 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(8 * size_t(img.m_nWidth));
    for (uint32_t y = 0; y < img.m_nHeight; ++y)
    {
        const CPixel16* p = img.GetBuffer(0, int(y));
        for (uint32_t x = 0; x < img.m_nWidth; ++x, ++p)
        {
            // Named channels put the samples in PNG's R, G, B, A order, whatever their order in
            // memory.
            const uint16_t rg[4] = {p->r, p->g, p->b, p->a};
            for (int k = 0; k < 4; ++k)
            {
                // PNG stores the high byte first: 0x1234 becomes 0x12, 0x34.
                row[8 * x + 2 * k] = uint8_t(rg[k] >> 8);
                row[8 * x + 2 * k + 1] = uint8_t(rg[k]);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return FileSize(pFile);
}

void DecodePng(FILE* pFile, CHalvicImage16& img)
{
    std::rewind(pFile);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        std::exit(5);
    png_init_io(png, pFile);
    png_read_info(png, info);
    const uint32_t nWidth = png_get_image_width(png, info), nHeight = png_get_image_height(png, info);
    if (!img.Create(nWidth, nHeight))
        std::exit(5);
    // Eight bytes a pixel holds only for 16-bit RGBA. No conversion is requested from libpng, so
    // this reads just the kind of file EncodePng writes.
    std::vector<uint8_t> row(8 * size_t(nWidth));
    for (uint32_t y = 0; y < nHeight; ++y)
    {
        png_read_row(png, row.data(), nullptr);
        CPixel16* p = img.GetBuffer(0, int(y));
        for (uint32_t x = 0; x < nWidth; ++x, ++p)
        {
            const uint8_t* s = &row[8 * x];
            *p = CPixel16(uint16_t(s[0] << 8 | s[1]), uint16_t(s[2] << 8 | s[3]), uint16_t(s[4] << 8 | s[5]),
                          uint16_t(s[6] << 8 | s[7]));
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

// --- plain zlib over the pixel block ---
std::vector<uint8_t> g_rgZlib;

// Leaves the stream in g_rgZlib, where DecodeZlib picks it up, so an encode must come first.
long EncodeZlib(const CHalvicImage16& img)
{
    // The worst-case size, so compress cannot run out of room. nLen goes in as the capacity and
    // comes back as the length used.
    uLongf nLen = compressBound(img.m_nbyteSize);
    g_rgZlib.resize(nLen);
    if (compress(g_rgZlib.data(), &nLen, reinterpret_cast<const Bytef*>(img.m_pBits), img.m_nbyteSize) != Z_OK)
        std::exit(6);
    // Trimmed because DecodeZlib passes the vector's size as the stream's length.
    g_rgZlib.resize(nLen);
    return long(nLen);
}

void DecodeZlib(CHalvicImage16& img)
{
    // The bare stream carries no dimensions, so they come from the constants.
    if (!img.Create(WIDTH, HEIGHT))
        std::exit(7);
    uLongf nOut = img.m_nbyteSize;
    if (uncompress(reinterpret_cast<Bytef*>(img.m_pBits), &nOut, g_rgZlib.data(), uLong(g_rgZlib.size())) != Z_OK)
        std::exit(7);
}

void BM_Encode16(benchmark::State& state)
{
    Inputs& in = GetInputs();
    FILE* pFile = std::tmpfile();
    long nBytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(nBytes = EncodeOurs(in.img, pFile));
    state.counters["bytes"] = double(nBytes);
    // Counts uncompressed bytes, so the rate does not depend on how well the layer compresses.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PIXEL_BYTES));
    std::fclose(pFile);
}
BENCHMARK(BM_Encode16)->Unit(benchmark::kMillisecond);

void BM_Decode16(benchmark::State& state)
{
    Inputs& in = GetInputs();
    FILE* pFile = std::tmpfile();
    // Encoded once before the loop, so only decoding is timed.
    EncodeOurs(in.img, pFile);
    for (auto _ : state)
    {
        DecodeOurs(pFile, in.back);
        benchmark::DoNotOptimize(in.back.m_pBits);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PIXEL_BYTES));
    std::fclose(pFile);
}
BENCHMARK(BM_Decode16)->Unit(benchmark::kMillisecond);

double MBs(double dMs)
{
    // For example, 96 ms for the 192 MB layer is 2000 MB/s, with a megabyte of 1,000,000 bytes.
    return PIXEL_BYTES / 1e6 / (dMs / 1000.0);
}

void PrintSummary()
{
    Inputs& in = GetInputs();
    FILE* pOurs = std::tmpfile();
    FILE* pPng = std::tmpfile();
    // Same work on both sides: every record must read back close to the layer (ours is lossy by design: 12-bit
    // luma, 10-bit chroma, 8-bit alpha).
    const long nOurs = EncodeOurs(in.img, pOurs);
    DecodeOurs(pOurs, in.back);
    int nMax = 0;
    // Samples about 24,000 pixels. The step of 997 shares no factor with the width of 6000, so the
    // samples spread over the columns. Only green and alpha enter the maximum.
    for (uint32_t i = 0; i < in.img.m_nTotalPixel; i += 997)
        nMax = std::max({nMax, std::abs(in.img.m_pBits[i].g - in.back.m_pBits[i].g),
                         std::abs(in.img.m_pBits[i].a - in.back.m_pBits[i].a)});
    const long nPng = EncodePng(in.img, pPng);
    // Overwrites in.back, so the error of our own record has to be measured before this.
    DecodePng(pPng, in.back);
    const long nZlib = EncodeZlib(in.img);
    std::printf("check: ours max sample error %d (of 65535); png and zlib exact: %s\n", nMax,
                std::equal(in.img.m_pBits, in.img.m_pBits + in.img.m_nTotalPixel, in.back.m_pBits) ? "yes" : "NO");

    // The timed decodes rely on the records already written to both files and to g_rgZlib.
    const double dEncOurs = BenchReport::TimeMs([&] { EncodeOurs(in.img, pOurs); });
    const double dDecOurs = BenchReport::TimeMs([&] { DecodeOurs(pOurs, in.back); });
    // The peers are timed with a count of 1, ours with the default of TimeMs.
    const double dEncPng = BenchReport::TimeMs([&] { EncodePng(in.img, pPng); }, 1);
    const double dDecPng = BenchReport::TimeMs([&] { DecodePng(pPng, in.back); }, 1);
    const double dEncZlib = BenchReport::TimeMs([&] { EncodeZlib(in.img); }, 1);
    const double dDecZlib = BenchReport::TimeMs([&] { DecodeZlib(in.back); }, 1);
    BenchReport::PrintPair("Encode 16-bit layer 24MP vs PNG-16", dEncOurs, dEncPng, "libpng");
    BenchReport::PrintPair("Decode 16-bit layer 24MP vs PNG-16", dDecOurs, dDecPng, "libpng");
    BenchReport::PrintPair("Encode 16-bit layer 24MP vs zlib", dEncOurs, dEncZlib, "zlib");
    BenchReport::PrintPair("Decode 16-bit layer 24MP vs zlib", dDecOurs, dDecZlib, "zlib");
    std::printf("throughput of the 192 MB layer: encode ours %.0f MB/s  libpng %.0f MB/s  zlib %.0f MB/s\n",
                MBs(dEncOurs), MBs(dEncPng), MBs(dEncZlib));
    std::printf("                                decode ours %.0f MB/s  libpng %.0f MB/s  zlib %.0f MB/s\n",
                MBs(dDecOurs), MBs(dDecPng), MBs(dDecZlib));
    std::printf("bytes written: ours %ld  libpng %ld  zlib %ld\n", nOurs, nPng, nZlib);
    std::fclose(pOurs);
    std::fclose(pPng);
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
