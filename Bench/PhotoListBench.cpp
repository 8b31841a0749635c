// The photo list with 10 000 photos whose thumbnails are loaded, on a 1920 x 1050 window: one full repaint frame
// (every cell in view drawn, the window composited) and one scroll frame (a wheel notch, then the repaint, where the
// cells scrolling in scale their pictures), in the icon and the large mode. The goal is a frame under 16 ms. No other
// library draws this list, so there is no peer: our figures are printed alone.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/DataView/PhotoList.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace
{
constexpr int CANVAS_W = 1920;
constexpr int CANVAS_H = 1050;
constexpr int ITEMS = 10000;
constexpr double GOAL_MS = 16;
constexpr int REPEATS = 20;
constexpr short WHEEL_NOTCH = 120;

// A photo-like thumbnail of 200 x 150: a seeded noisy gradient.
void MakeThumbnail(CHalvicImage8& img, unsigned nSeed)
{
    img.Create(200, 150);
    std::mt19937 rng(nSeed);
    for (uint32_t y = 0; y < img.m_nHeight; y++)
        for (uint32_t x = 0; x < img.m_nWidth; x++)
        {
            const uint32_t v = rng();
            img.PutPixel(static_cast<int>(x), static_cast<int>(y),
                         CPixel8(static_cast<uint8_t>(x + (v & 15)), static_cast<uint8_t>(y + ((v >> 4) & 15)),
                                 static_cast<uint8_t>(nSeed * 37), 255));
        }
}

void BenchMode(int nMode, const char* pszMode)
{
    CRenderCore core;
    core.OnActivate(true);
    core.SetClientSize(CANVAS_W, CANVAS_H);
    CMessageSprite root;
    if (!root.Create(nullptr, &core, 1, wxRect(0, 0, CANVAS_W, CANVAS_H), 1))
        std::exit(1);
    core.AddTopSprite(&root);
    CSPhotoList list;
    if (!list.Create(&root, nullptr, 2, wxRect(0, 0, CANVAS_W, CANVAS_H), 2))
    {
        std::printf("the photo list could not be created (skin pictures missing?)\n");
        std::exit(1);
    }
    root.AppendChild(&list);
    list.MoveSprite(0, 0, CANVAS_W, CANVAS_H);
    list.DisablePosAnimation();
    // Sixteen different pictures shared out over the items (each item holds its own copy, as loaded thumbnails do).
    CHalvicImage8 rgPictures[16];
    for (unsigned i = 0; i < 16; i++)
        MakeThumbnail(rgPictures[i], i + 1);
    for (int i = 0; i < ITEMS; i++)
    {
        wchar_t szPath[64];
        std::swprintf(szPath, 64, L"/bench/photo%05d.jpg", i);
        CPhotoItem* pItem = list.AddPhotoItem(1, szPath);
        if (!pItem || !pItem->m_bmpThumbnail.DuplicateFrom(&rgPictures[i % 16]))
            std::exit(1);
        pItem->Exif().m_ExposureTime = RATIONAL{1, 125};
    }
    list.SetShowMode(nMode);
    list.Sort();
    uint32_t now = 1000;
    core.RenderOneTime(now); // names and scaled pictures of the first screen

    const double dRepaint = BenchReport::TimeMs(
        [&] {
            list.SetRedrawFlag();
            core.RenderOneTime(now += 50);
        },
        REPEATS);
    const wxPoint ptMiddle(CANVAS_W / 2, CANVAS_H / 2);
    const double dScroll = BenchReport::TimeMs(
        [&] {
            if (list.GetScrollOffset().y + CANVAS_H >= list.GetContentHeight())
                list.OnMouseWheel(ptMiddle, static_cast<short>(30000)); // back near the top
            list.OnMouseWheel(ptMiddle, -WHEEL_NOTCH);
            core.RenderOneTime(now += 50);
        },
        REPEATS);
    std::printf("PhotoList %d items %s mode %dx%d  full repaint %.2f ms  scroll frame %.2f ms  goal < %.0f ms  %s  "
                "(no peer: no other library draws this list)\n",
                ITEMS, pszMode, CANVAS_W, CANVAS_H, dRepaint, dScroll, GOAL_MS,
                dRepaint < GOAL_MS && dScroll < GOAL_MS ? "met" : "MISSED");
    root.RemoveChild(&list);
}

void PrintSummary()
{
    if (!g_App.Init(nullptr))
    {
        std::printf("resources beside the benchmark did not load\n");
        std::exit(1);
    }
    PrepareBlendingTable();
    BenchMode(CListSprite::SHOW_ICONS, "icon");
    BenchMode(CListSprite::SHOW_LARGE, "large");
    BenchMode(CListSprite::SHOW_ROWS, "row");
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
