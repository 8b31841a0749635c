// matte: a measuring tool, not part of the product. Reads a photo and a trimap (0 outside, 128 unknown, 255 inside),
// computes the alpha with the chosen method and writes it as a 16-bit grey PNG, printing the time taken.
//   matte --method inout IMAGE TRIMAP OUT.png
//   matte --method strokes IMAGE STROKEMAP OUT.png   (stroke map: 0 none, 1 out, 3 in; grown, then in/out matting)
// Methods are rows of one table; a new method adds a row.
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Src/Algorithm/Matting/MattingAccelerator.h"
#include "Src/Algorithm/Matting/StrokeGrow2.h"

#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstring>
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

// In/out matting through the accelerator with the inside and matte-area masks of the record.
bool RunAccelerator(CHalvicImage16& photo, CInOutMatting::_PARAM_& param, CHalvicImage16& out)
{
    if (!out.DuplicateFrom(&photo))
        return false;
    CMattingAccelerator acc;
    acc.m_pSrcImage = &photo;
    acc.m_pDstImage = &out;
    acc.m_pParam = &param;
    return acc.DoAlgorithm();
}

// In/out matting through the accelerator: the trimap's 255 is the inside mask, 128 and up the matte area.
bool RunInOut(CHalvicImage16& photo, const CChannel8& trimap, CHalvicImage16& out)
{
    CInOutMatting::_PARAM_ param;
    param.nMode = 2;
    param.pchInside = std::make_shared<CChannel8>();
    param.pchArea = std::make_shared<CChannel8>();
    if (!param.pchInside->Create(trimap.m_nWidth, trimap.m_nHeight) ||
        !param.pchArea->Create(trimap.m_nWidth, trimap.m_nHeight))
        return false;
    for (uint32_t i = 0; i < trimap.m_nbyteSize; i++)
    {
        param.pchInside->m_pBits[i] = trimap.m_pBits[i] > 128 ? 255 : 0;
        param.pchArea->m_pBits[i] = trimap.m_pBits[i] >= 128 ? 255 : 0;
    }
    return RunAccelerator(photo, param, out);
}

// The in/out page's road: the stroke map is grown into the two masks (classifier grower, falling back to the
// colour-difference grower), then matted like a trimap.
bool RunStrokes(CHalvicImage16& photo, const CChannel8& strokes, CHalvicImage16& out)
{
    CInOutMatting::_PARAM_ param;
    param.nMode = 2;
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
    return RunAccelerator(photo, param, out);
}

struct METHOD
{
    const char* pszName;
    bool (*pfnRun)(CHalvicImage16& photo, const CChannel8& trimap, CHalvicImage16& out);
};
const METHOD g_rgMethods[] = {
    {"inout", RunInOut},
    {"strokes", RunStrokes},
};

int Usage()
{
    std::fprintf(stderr, "usage: matte --method METHOD IMAGE TRIMAP|STROKEMAP OUT.png\nmethods:");
    for (const METHOD& m : g_rgMethods)
        std::fprintf(stderr, " %s", m.pszName);
    std::fprintf(stderr, "\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 6 || std::strcmp(argv[1], "--method") != 0)
        return Usage();
    const METHOD* pMethod = nullptr;
    for (const METHOD& m : g_rgMethods)
        if (std::strcmp(m.pszName, argv[2]) == 0)
            pMethod = &m;
    if (pMethod == nullptr)
        return Usage();
    InitImageCore();
    CHalvicImage16 photo;
    CChannel8 trimap;
    if (!LoadPhoto(argv[3], photo))
    {
        std::fprintf(stderr, "matte: cannot read the photo %s\n", argv[3]);
        return 1;
    }
    if (!LoadTrimap(argv[4], trimap) || trimap.m_nWidth != photo.m_nWidth || trimap.m_nHeight != photo.m_nHeight)
    {
        std::fprintf(stderr, "matte: cannot read the trimap %s, or it is not the photo's size\n", argv[4]);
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
    if (!SaveAlpha16(argv[5], out))
    {
        std::fprintf(stderr, "matte: cannot write %s\n", argv[5]);
        return 1;
    }
    return 0;
}
