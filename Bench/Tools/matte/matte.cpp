// matte: a measuring tool, not part of the product. Reads a photo and a trimap (0 outside, 128 unknown, 255 inside),
// computes the alpha with the chosen method and writes it as a 16-bit grey PNG, printing the time taken.
//   matte [--threads N] --method inout IMAGE TRIMAP OUT.png
//   matte [--threads N] --method strokes IMAGE STROKEMAP OUT.png   (stroke map: 0 none, 1 out, 3 in; grown, then
//                                                                   in/out matting)
//   matte [--threads N] --method chromakey [--key R,G,B | --linear-key R,G,B] IMAGE OUT.png   (colour key: --key in
//                                     8-bit sRGB, --linear-key in the working image's linear 16-bit values, as the
//                                     program logs a picked key; without either the backdrop is sampled at ten points
//                                     along the border, as a user picks it on the page)
// The engines run as the program runs them: the matting as a job of an algorithm worker, the stroke growing on the
// calling thread, the strips of both on the worker's helper pool of N threads (1..8; default one a core, at most 8),
// whose count is printed. Methods are rows of one table; a new method adds a row.
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Framework/FunctionJob.h"
#include "Src/Algorithm/Matting/ColorKey/Chromakey.h"
#include "Src/Algorithm/Matting/InOut/TrimapMatting.h"
#include "Src/Algorithm/Matting/Strokes/StrokeGrow2.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Kit format by the file name's extension.
int FormatOf(const std::string& szPath)
{
    const size_t n = szPath.rfind('.');
    std::string ext = n == std::string::npos ? "" : szPath.substr(n + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "jpg" || ext == "jpeg")
        return KIT_FORMAT_JPG;
    if (ext == "png")
        return KIT_FORMAT_PNG;
    if (ext == "tif" || ext == "tiff")
        return KIT_FORMAT_TIF;
    if (ext == "bmp")
        return KIT_FORMAT_BMP;
    return KIT_FORMAT_UNKNOWN;
}

// The photo as a 16-bit working image (8-bit sRGB decoded through the colour tables).
bool LoadPhoto(const char* pszPath, CHalvicImage16& img)
{
    CKitImage kit;
    if (!kit.Load(pszPath, FormatOf(pszPath)))
        return false;
    if (kit.IsIndexed() && !kit.IncreaseBpp24())
        return false;
    CHalvicImage8 img8;
    const uint32_t w = kit.GetWidth(), h = kit.GetHeight();
    if (!img8.Create(w, h))
        return false;
    for (uint32_t y = 0; y < h; y++)
    {
        const uint8_t* pRow = kit.GetBits(h - 1 - y); // the kit stores rows bottom-up
        for (uint32_t x = 0; x < w; x++)
            img8.PutPixel(x, y, CPixel8(pRow[3 * x + 2], pRow[3 * x + 1], pRow[3 * x], 255));
    }
    return img.From8Bit(&img8, COLOR_SPACE_SRGB);
}

// The trimap's grey levels (any colour picture: its green, which equals grey for grey pictures).
bool LoadTrimap(const char* pszPath, CChannel8& ch)
{
    CKitImage kit;
    if (!kit.Load(pszPath, FormatOf(pszPath)))
        return false;
    const uint32_t w = kit.GetWidth(), h = kit.GetHeight();
    if (!ch.Create(w, h))
        return false;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            ch.Set(x, y, kit.GetPixelColor(x, h - 1 - y).g);
    return true;
}

// Writes one 16-bit grey plane as PNG.
bool SaveAlpha16(const char* pszPath, const CHalvicImage16& img)
{
    FILE* pFile = std::fopen(pszPath, "wb");
    if (pFile == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool bOk = false;
    std::vector<uint8_t> rgRow(static_cast<size_t>(img.m_nWidth) * 2);
    if (png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, pFile);
        png_set_IHDR(png, info, img.m_nWidth, img.m_nHeight, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (uint32_t y = 0; y < img.m_nHeight; y++)
        {
            const CPixel16* p = img.GetBuffer(0, y);
            for (uint32_t x = 0; x < img.m_nWidth; x++)
            {
                rgRow[2 * x] = static_cast<uint8_t>(p[x].a >> 8); // PNG samples are big-endian
                rgRow[2 * x + 1] = static_cast<uint8_t>(p[x].a & 0xFF);
            }
            png_write_row(png, rgRow.data());
        }
        png_write_end(png, info);
        bOk = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(pFile) == 0 && bOk;
}

// Runs alg's DoAlgorithm as the job of the program's worker (g_AThread) and waits for it; its result.
bool RunOnWorker(CAlgorithm& alg)
{
    CFunctionJob job([&] { return alg.DoAlgorithm(); });
    CAlgorithmThread* pWorker = g_AThread;
    if (pWorker == nullptr || pWorker->DoAlgorithm(&job, alg.m_pSrcImage, alg.m_pDstImage, alg.m_pParam, 0) != 0)
        return false;
    pWorker->WaitWhileBusy();
    return job.m_bOk;
}

// In/out matting through the accelerator: the trimap's 255 is the inside mask, 128 and up the matte area.
bool RunInOut(CHalvicImage16& photo, const CChannel8& trimap, CHalvicImage16& out)
{
    CInOutMatting::_PARAM_ param;
    return MakeTrimapRecord(trimap, &param) && RunInOutOnWorker(&photo, &param, &out);
}

// The in/out page's road: the stroke map is grown into the two masks (classifier grower, falling back to the
// colour-difference grower), then matted like a trimap.
bool RunStrokes(CHalvicImage16& photo, const CChannel8& strokes, CHalvicImage16& out)
{
    CInOutMatting::_PARAM_ param;
    param.nMode = INOUT_MODE_MATTING;
    param.pchInside = std::make_shared<CChannel8>();
    param.pchArea = std::make_shared<CChannel8>();
    auto pStroke = std::make_shared<CChannel8>();
    if (!pStroke->DuplicateFrom(&strokes))
        return false;
    CStrokeGrow2 grower;
    const auto t0 = std::chrono::steady_clock::now();
    if (!grower.GrowStroke(pStroke, param.pchInside, param.pchArea, &photo))
        return false;
    std::printf("strokes: grown in %.1f ms, classifier verdict %d\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
                grower.IsSuitableForStrokeMatting());
    return RunInOutOnWorker(&photo, &param, &out);
}

// The colour key given with --key (8-bit sRGB) or --linear-key (16-bit working values), or none. A saturated
// backdrop lies outside sRGB, so only the linear form gives the program's own key back exactly.
bool g_bKeyGiven = false;
CPixel16 g_pxKey;

// Ten backdrop samples along the border (corners, edge middles, the middle row's ends), each a 5 x 5 mean.
int SampleBorder(const CHalvicImage16& photo, CPixel16* pOut)
{
    const int w = static_cast<int>(photo.m_nWidth), h = static_cast<int>(photo.m_nHeight);
    const int m = std::max(2, std::min(w, h) / 50);
    const int rgX[CHROMAKEY_MAX_COLORS] = {m, w - 1 - m, m, w - 1 - m, w / 2, w / 2, m, w - 1 - m, w / 4, 3 * w / 4};
    const int rgY[CHROMAKEY_MAX_COLORS] = {m, m, h - 1 - m, h - 1 - m, m, h - 1 - m, h / 2, h / 2, m, m};
    for (int i = 0; i < CHROMAKEY_MAX_COLORS; i++)
    {
        uint64_t r = 0, g = 0, b = 0, n = 0;
        for (int y = rgY[i] - 2; y <= rgY[i] + 2; y++)
            for (int x = rgX[i] - 2; x <= rgX[i] + 2; x++)
            {
                const CPixel16 p = photo.GetPixelSafe(x, y);
                r += p.r, g += p.g, b += p.b, n++;
            }
        pOut[i] = CPixel16(static_cast<uint16_t>(r / n), static_cast<uint16_t>(g / n), static_cast<uint16_t>(b / n));
    }
    return CHROMAKEY_MAX_COLORS;
}

// The colour-key page keeps its hue band disabled at the band control's initial widths, and every run of the page
// keys with them; the tool (which cannot link the page) keys with the same two values.
constexpr uint16_t PAGE_HUE_LEFT = 5000;
constexpr uint16_t PAGE_HUE_RIGHT = 3333;

// Colour keying as the colour-key page runs it (default record with the page's hue widths, its key colours sampled).
bool RunChromakey(CHalvicImage16& photo, const CChannel8& /*unused*/, CHalvicImage16& out)
{
    CChromakey::_PARAM_ param;
    param.nHueLeft = PAGE_HUE_LEFT;
    param.nHueRight = PAGE_HUE_RIGHT;
    if (g_bKeyGiven)
    {
        param.rgKeyColors[0] = g_pxKey;
        param.nKeyColors = 1;
    }
    else
        param.nKeyColors = static_cast<uint8_t>(SampleBorder(photo, param.rgKeyColors));
    CChromakey key;
    key.m_pSrcImage = &photo;
    key.m_pDstImage = &out;
    key.m_pParam = &param;
    const bool bOk = RunOnWorker(key);
    std::printf("chromakey: key %u,%u,%u (linear 16-bit)%s\n", key.m_keyColor.r, key.m_keyColor.g, key.m_keyColor.b,
                key.m_bBadColor ? ", too grey: in/out matting fallback" : "");
    return bOk;
}

struct METHOD
{
    const char* pszName;
    bool (*pfnRun)(CHalvicImage16& photo, const CChannel8& trimap, CHalvicImage16& out);
    bool bMask; // reads a trimap or stroke map
};
const METHOD g_rgMethods[] = {
    {"inout", RunInOut, true},
    {"strokes", RunStrokes, true},
    {"chromakey", RunChromakey, false},
};

int Usage()
{
    std::fprintf(stderr, "usage: matte [--threads N] --method METHOD IMAGE TRIMAP|STROKEMAP OUT.png\n"
                         "       matte [--threads N] --method chromakey [--key R,G,B | --linear-key R,G,B] IMAGE "
                         "OUT.png\n"
                         "N: helper threads 1..%d, default one a core\nmethods:",
                 MAX_HELPER_THREADS);
    for (const METHOD& m : g_rgMethods)
        std::fprintf(stderr, " %s", m.pszName);
    std::fprintf(stderr, "\n");
    return 2;
}

// A thread count 1..MAX_HELPER_THREADS.
bool ParseThreads(const char* psz, int& nThreads)
{
    unsigned n = 0;
    char cExtra = 0;
    if (std::sscanf(psz, "%u%c", &n, &cExtra) != 1 || n < 1 || n > unsigned(MAX_HELPER_THREADS))
        return false;
    nThreads = int(n);
    return true;
}

// "R,G,B" with three values 0..nMax.
bool ParseTriple(const char* psz, unsigned nMax, unsigned rgOut[3])
{
    char cExtra = 0;
    return std::sscanf(psz, "%u,%u,%u%c", &rgOut[0], &rgOut[1], &rgOut[2], &cExtra) == 3 && rgOut[0] <= nMax &&
           rgOut[1] <= nMax && rgOut[2] <= nMax;
}

// An 8-bit sRGB key, decoded into the working image's values.
bool ParseKey(const char* psz, CPixel16& px)
{
    unsigned rg[3];
    if (!ParseTriple(psz, 255, rg))
        return false;
    const CPixel8 srgb(static_cast<uint8_t>(rg[0]), static_cast<uint8_t>(rg[1]), static_cast<uint8_t>(rg[2]), 255);
    CColorSpace::PixelFromSRGB8(&px, &srgb, 1);
    return true;
}

// A key in the working image's linear 16-bit values.
bool ParseLinearKey(const char* psz, CPixel16& px)
{
    unsigned rg[3];
    if (!ParseTriple(psz, 65535, rg))
        return false;
    px = CPixel16(static_cast<uint16_t>(rg[0]), static_cast<uint16_t>(rg[1]), static_cast<uint16_t>(rg[2]), 65535);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const METHOD* pMethod = nullptr;
    int nThreads = HELPERS_AUTOMATIC;
    int nArg = 1;
    for (; nArg + 1 < argc && std::strncmp(argv[nArg], "--", 2) == 0; nArg += 2)
    {
        if (std::strcmp(argv[nArg], "--threads") == 0)
        {
            if (!ParseThreads(argv[nArg + 1], nThreads))
                return Usage();
        }
        else if (std::strcmp(argv[nArg], "--method") == 0)
        {
            for (const METHOD& m : g_rgMethods)
                if (std::strcmp(m.pszName, argv[nArg + 1]) == 0)
                    pMethod = &m;
            if (pMethod == nullptr)
                return Usage();
        }
        else if ((std::strcmp(argv[nArg], "--key") == 0 || std::strcmp(argv[nArg], "--linear-key") == 0) &&
                 pMethod != nullptr && !pMethod->bMask && !g_bKeyGiven)
        {
            const bool bLinear = std::strcmp(argv[nArg], "--linear-key") == 0;
            if (!(bLinear ? ParseLinearKey(argv[nArg + 1], g_pxKey) : ParseKey(argv[nArg + 1], g_pxKey)))
                return Usage();
            g_bKeyGiven = true;
        }
        else
            return Usage();
    }
    if (pMethod == nullptr)
        return Usage();
    const int nFiles = pMethod->bMask ? 3 : 2;
    if (argc != nArg + nFiles)
        return Usage();
    const char* pszPhoto = argv[nArg];
    const char* pszMask = pMethod->bMask ? argv[nArg + 1] : nullptr;
    const char* pszOut = argv[argc - 1];
    InitImageCore();
    CAlgorithmThread worker(nullptr, nThreads);
    if (!worker.Start())
    {
        std::fprintf(stderr, "matte: cannot start the algorithm worker\n");
        return 1;
    }
    g_AThread = &worker;
    std::printf("threads %d (helper pool)\n", worker.HelperCount());
    CHalvicImage16 photo;
    CChannel8 trimap;
    if (!LoadPhoto(pszPhoto, photo))
    {
        std::fprintf(stderr, "matte: cannot read the photo %s\n", pszPhoto);
        return 1;
    }
    if (pszMask != nullptr &&
        (!LoadTrimap(pszMask, trimap) || trimap.m_nWidth != photo.m_nWidth || trimap.m_nHeight != photo.m_nHeight))
    {
        std::fprintf(stderr, "matte: cannot read the trimap %s, or it is not the photo's size\n", pszMask);
        return 1;
    }
    CHalvicImage16 out;
    const auto t0 = std::chrono::steady_clock::now();
    const bool bOk = pMethod->pfnRun(photo, trimap, out);
    const double dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!bOk)
    {
        std::fprintf(stderr, "matte: %s failed\n", pMethod->pszName);
        return 1;
    }
    std::printf("%s %ux%u: %.1f ms\n", pMethod->pszName, photo.m_nWidth, photo.m_nHeight, dMs);
    if (!SaveAlpha16(pszOut, out))
    {
        std::fprintf(stderr, "matte: cannot write %s\n", pszOut);
        return 1;
    }
    return 0;
}
