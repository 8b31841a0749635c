// The main of a dialog benchmark: the benchmark library's flags, the peers first when the benchmark measures against
// them (libvips must be started before a peer runs; they stay up until the main returns), the image core and the
// dialog rig; and, for the benchmarks that run on one synthetic photo, a dialog host whose work area is the rig's
// window and the photo. Header only, as the rig. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

#include "Bench/Common/DialogBenchRig.h"
#include "Bench/Common/PeerSession.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"

namespace DialogBenchMain
{
enum class PEERS
{
    NONE,
    STARTED,
};

struct SETUP
{
    int nHelpers = 0;
    PEERS peers = PEERS::NONE;
    int nWindowWidth = CDialogBenchRig::WIDTH;
    int nWindowHeight = CDialogBenchRig::HEIGHT;
};

// fnRun on the ready rig, with argc and argv as the benchmark library left them. The process's exit code: 0 when
// fnRun succeeded, 1 when it or the set-up failed.
inline int Run(int& argc, char**& argv, const SETUP& setup, const std::function<bool(CDialogBenchRig&)>& fnRun)
{
    benchmark::Initialize(&argc, argv);
    std::unique_ptr<PeerSession::CPeerSession> pPeers;
    if (setup.peers == PEERS::STARTED)
    {
        pPeers = std::make_unique<PeerSession::CPeerSession>(&argc, &argv);
        if (!pPeers->IsReady())
            return 1;
    }
    InitImageCore();
    CDialogBenchRig rig(setup.nHelpers, setup.nWindowWidth, setup.nWindowHeight);
    if (!rig.IsReady())
        return 1;
    return fnRun(rig) ? 0 : 1;
}

// Run with a dialog host whose work area is the rig's window and the synthetic photo of that size and seed
// (SyntheticPhoto::Make16); a photo that cannot be made fails the run.
inline int RunOnPhoto(int& argc, char**& argv, const SETUP& setup, int nWidth, int nHeight, uint32_t nSeed,
                      const std::function<bool(CSpriteHarness&, CTestDialogHost&, const CHalvicImage16&)>& fnRun)
{
    return Run(argc, argv, setup, [&](CDialogBenchRig& rig) {
        CTestDialogHost host;
        host.m_rcWork = wxRect(0, 0, setup.nWindowWidth, setup.nWindowHeight);
        const std::unique_ptr<CHalvicImage16> pPhoto = SyntheticPhoto::Make16(nWidth, nHeight, nSeed);
        return pPhoto && fnRun(rig.Window(), host, *pPhoto);
    });
}
} // namespace DialogBenchMain
