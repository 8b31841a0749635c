// The editor's clipboard and "Lastarea" on a 6000 x 4000 16-bit layer with a soft selection over all of it: the copy
// (the layer in 8 bits, the selection as alpha), the paste of that picture back as a layer (8 to 16 bits and the new
// layer), and storing the selection as a saved mask (its bounds, channel and thumbnail), beside libvips converting
// the same region to 8 bits and encoding it as PNG in memory, which is what handing a picture to another program
// costs. Goals: copy and paste under 1 s each, the mask store under 100 ms.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Src/Trevix/Edit/Commands/EditClipboard.h"
#include "Src/Trevix/Edit/Panels/MaskPage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#ifdef TREVIX_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace
{
constexpr uint32_t WIDTH = 6000;
constexpr uint32_t HEIGHT = 4000; // 24 MP
constexpr int REPEATS = 3;

// Holds the copied picture, as the clipboard would.
class CMemoryClipboard : public IPictureClipboard
{
public:
    bool PutPicture(const CHalvicImage8& picture) override { return m_picture.DuplicateFrom(&picture); }
    bool GetPicture(CHalvicImage8* pPicture) override { return pPicture->DuplicateFrom(&m_picture); }
    CHalvicImage8 m_picture;
};

// One opaque ramp layer and a soft selection over every pixel (1..255, never 0).
bool MakeDocument(COVDoc& doc)
{
    CHalvicImage16 layer;
    if (!layer.Create(WIDTH, HEIGHT))
        return false;
    for (uint32_t y = 0; y < HEIGHT; ++y)
    {
        CPixel16* p = layer.GetBuffer(0, static_cast<int>(y));
        for (uint32_t x = 0; x < WIDTH; ++x)
            p[x] = CPixel16(static_cast<uint16_t>(x * 65535 / WIDTH), static_cast<uint16_t>(y * 65535 / HEIGHT),
                            static_cast<uint16_t>((x + y) * 7), 65535);
    }
    if (doc.AddImageLayer(&layer, L"photo", -1) != 1 || !doc.m_chSelection.Create(WIDTH, HEIGHT))
        return false;
    for (uint32_t y = 0; y < HEIGHT; ++y)
        for (uint32_t x = 0; x < WIDTH; ++x)
            doc.m_chSelection.Set(static_cast<int>(x), static_cast<int>(y),
                                  static_cast<uint8_t>(1 + (x + 3 * y) % 255));
    return true;
}

int Run()
{
    COVDoc doc;
    if (!MakeDocument(doc))
        return 1;
    CMemoryClipboard clipboard;
    SetPictureClipboardStandIn(&clipboard);

    CHalvicImage8 picture;
    const double dCopy = BenchReport::TimeMs(
        [&] {
            MakeClipboardPicture(doc, &picture);
            benchmark::DoNotOptimize(picture.m_pBits);
        },
        REPEATS);
    if (picture.m_nWidth != WIDTH || picture.m_nHeight != HEIGHT || !clipboard.PutPicture(picture))
        return 1;

    const double dPaste = BenchReport::TimeMs(
        [&] {
            CHalvicImage16 image;
            PasteToImage(&image);
            doc.AddImageLayer(&image, L"pasted", doc.m_nCurLayer);
            doc.DeleteLayer(doc.m_nCurLayer);
            doc.SetCurLayer(0);
        },
        REPEATS);

    CSMaskPage masks(L"");
    masks.SetDoc(&doc);
    const double dStore = BenchReport::TimeMs([&] { masks.AddMaskWithName(L"Lastarea"); }, REPEATS);
    if (doc.m_rgpMasks.size() != 1 || doc.m_rgpMasks[0]->m_chMask.m_nWidth != WIDTH)
        return 1;

    double dPeer = -1;
#ifdef TREVIX_HAVE_VIPS
    // The same region (the whole layer) from 16 to 8 bits, then PNG in memory.
    const CHalvicImage16& layer = doc.GetLayer(0)->m_Bmp;
    size_t nPngBytes = 0;
    dPeer = BenchReport::TimeMs(
        [&] {
            VipsImage* pIn = vips_image_new_from_memory(layer.m_pBits, layer.m_nbyteSize, WIDTH, HEIGHT, 4,
                                                        VIPS_FORMAT_USHORT);
            VipsImage* p8 = nullptr;
            void* pBuf = nullptr;
            if (pIn && vips_msb(pIn, &p8, nullptr) == 0 &&
                vips_pngsave_buffer(p8, &pBuf, &nPngBytes, "compression", 1, nullptr) == 0)
                benchmark::DoNotOptimize(pBuf);
            g_free(pBuf);
            if (p8)
                g_object_unref(p8);
            if (pIn)
                g_object_unref(pIn);
        },
        REPEATS);
    std::printf("vips PNG of the layer: %zu bytes\n", nPngBytes);
#endif
    BenchReport::PrintPair("Copy soft selection 24MP 16-bit", dCopy, dPeer, "vips 8-bit PNG");
    BenchReport::PrintPair("Paste as layer 24MP", dPaste, dPeer, "vips 8-bit PNG");
    BenchReport::PrintPair("Store Lastarea 24MP (mask + thumbnail)", dStore, -1);
    std::printf("goals: copy %s 1 s, paste %s 1 s, mask store %s 100 ms\n", dCopy < 1000 ? "under" : "OVER",
                dPaste < 1000 ? "under" : "OVER", dStore < 100 ? "under" : "OVER");
    SetPictureClipboardStandIn(nullptr);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
