// The mask undo file on a 6000 x 4000 document with three channels: recording a full record, and the worst jump
// (a full record and seven region records replayed into the scratch copy), beside the editor's undo store
// recording and redoing one 24 MP layer step in the same run, all on the helper pool as in the program. Goal: about
// 1 s each.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Document/LosslessCodec.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Document/MaskHistory.h"
#include "Tests/Common/SyntheticComposite.h"


#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr uint32_t WIDTH = 6000; // 6000 x 4000 = 24 MP
constexpr uint32_t HEIGHT = 4000;
constexpr int REGION_STEPS = 7; // the most region records that follow a base

// The working image of a finished extraction: a synthetic composite with its true alpha as the matte, and the
// in/out page's channels drawn from its trimap (inside, outer, and a sparse stroke plane).
bool MakeDocument(CMaskDoc& doc)
{
    SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(WIDTH, HEIGHT, /*nSeed=*/1);
    if (!comp.pImage || !comp.pAlpha)
        return false;
    for (uint32_t i = 0; i < comp.pImage->m_nTotalPixel; ++i)
        comp.pImage->m_pBits[i].a = comp.pAlpha->m_pBits[i];
    auto pTrimap = SyntheticComposite::MakeTrimap(*comp.pAlpha, /*nRadius=*/8);
    if (!pTrimap || !doc.Create(comp.pImage.get()) || !doc.PrepareMask(MASK_INOUT_CHANNELS))
        return false;
    for (int c = 0; c < MASK_INOUT_CHANNELS; ++c)
        if (!doc.GetChannel(c)->Create(WIDTH, HEIGHT))
            return false;
    for (uint32_t i = 0; i < pTrimap->m_nbyteSize; ++i)
    {
        const uint8_t t = pTrimap->m_pBits[i];
        doc.GetChannel(MASK_CHANNEL_INSIDE)->m_pBits[i] = t == SyntheticComposite::TRIMAP_FORE ? 255 : 0;
        doc.GetChannel(MASK_CHANNEL_OUTER)->m_pBits[i] = t != SyntheticComposite::TRIMAP_BACK ? 255 : 0;
        doc.GetChannel(MASK_CHANNEL_STROKE)->m_pBits[i] = (i / 64) % 97 == 0 ? (t ? 3 : 1) : 0;
    }
    return true;
}

int Run()
{
    // The first 8-bit record of the process also makes the codec's colour table; later records only read it.
    {
        CHalvicImage16 pixel;
        FILE* pFile = std::tmpfile();
        const auto t0 = std::chrono::steady_clock::now();
        if (!pFile || !pixel.Create(1, 1) || !CLosslessCodec().EncodeAs8(&pixel, pFile))
            std::exit(1);
        std::printf("first 8-bit record of the process (makes the colour table) %.0f ms\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        std::fclose(pFile);
    }
    CMaskDoc doc;
    if (!MakeDocument(doc))
        std::exit(1);

    CMaskHistory his;
    if (!his.Create(&doc))
        std::exit(1);
    const double dBackupFull = BenchReport::TimeMs([&] {
        if (!his.Backup(MASK_HIS_RESTART, L"start", 0, nullptr))
            std::exit(1);
    });
    // Seven quarter-image region steps after the base: the longest replay the store allows.
    for (int i = 0; i < REGION_STEPS; ++i)
    {
        const CRectI rc(int(i * WIDTH / 16), int(i * HEIGHT / 16), int(WIDTH / 2), int(HEIGHT / 2));
        if (!his.Backup(MASK_HIS_REGION, L"hisMaskPaint", 0, &rc) || his.m_rgIndex.back().nType != MASK_HIS_REGION)
            std::exit(1);
    }
    std::vector<CMaskHistory::REPLAY_STEP> rgPlan;
    his.PlanReplay(REGION_STEPS, &rgPlan);
    const double dGoto = BenchReport::TimeMs([&] {
        if (!his.GotoStep(REGION_STEPS))
            std::exit(1);
    });
    std::printf("full record %.1f MB, replay of %zu records\n", his.m_rgIndex[0].nLength / 1e6, rgPlan.size());

    // The peer: the editor's undo store recording and redoing one layer of the same pixels.
    double dLayerBackup = -1, dLayerRedo = -1;
    {
        COVDoc docLayers;
        if (docLayers.AddImageLayer(&doc.m_imgWork, L"background", -1) != 1 ||
            docLayers.AddImageLayer(&doc.m_imgWork, L"layer", -1) != 2)
            std::exit(1);
        COVHistory hisLayers;
        if (!hisLayers.Create(&docLayers) || !hisLayers.Backup(HIS_TYPE_DOCUMENT, -1, L"open", false, 0, nullptr, 0))
            std::exit(1);
        dLayerBackup = BenchReport::TimeMs([&] {
            hisLayers.m_nCurStep = 0;
            if (!hisLayers.Backup(HIS_TYPE_LAYER, 1, L"paint", false, 0, nullptr, 0))
                std::exit(1);
        });
        dLayerRedo = BenchReport::TimeMs([&] {
            hisLayers.m_nCurStep = 0;
            if (!hisLayers.Restore(1, true))
                std::exit(1);
        });
    }
    BenchReport::PrintPair("MaskHistory Backup(0) 24MP + 3 channels", dBackupFull, dLayerBackup, "layer backup");
    BenchReport::PrintPair("MaskHistory GotoStep base + 7 regions 24MP", dGoto, dLayerRedo, "layer redo");
    std::printf("peak memory %.0f MB\n", BenchReport::PeakMemoryBytes() / 1e6);
    DeleteRegisteredTempFiles();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, Run);
}
