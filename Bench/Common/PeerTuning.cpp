// Tuning and scoring of quality peers on 8-bit pictures.
#include "Bench/Common/PeerTuning.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/ImageScore.h"

namespace PeerTuning
{
namespace
{
double ElapsedMs(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
} // namespace

void Print(const char* pszName, const SCORED& s)
{
    // The stopped case is tested first because such a run carries a time but no score. A negative
    // time covers a peer that failed as well as one that is missing.
    if (s.bStopped)
        std::printf("  %-30s stopped after %.0f ms\n", pszName, s.dMs);
    else if (s.dMs < 0)
        std::printf("  %-30s peer missing\n", pszName);
    else if (s.dSsim >= 0)
        std::printf("  %-30s %9.1f ms  PSNR %6.2f dB  SSIM %.4f  (%s)\n", pszName, s.dMs, s.dPsnr, s.dSsim,
                    s.szSetting.c_str());
    else
        std::printf("  %-30s %9.1f ms  PSNR %6.2f dB  (%s)\n", pszName, s.dMs, s.dPsnr, s.szSetting.c_str());
    // Flushed after each line so the result shows while the next peer runs, and so a child forked
    // later does not inherit unprinted text.
    std::fflush(stdout);
}

void CropCentre(const CHalvicImage8& src, CHalvicImage8& dst, int nSide)
{
    // src must be at least nSide in both directions, as nothing is clamped. For 4000 x 3000 and
    // nSide 512 the square starts at (1744, 1244).
    const int x0 = (static_cast<int>(src.m_nWidth) - nSide) / 2, y0 = (static_cast<int>(src.m_nHeight) - nSide) / 2;
    dst.Create(nSide, nSide);
    for (int y = 0; y < nSide; y++)
        std::copy(src.GetBuffer(x0, y0 + y), src.GetBuffer(x0, y0 + y) + nSide, dst.GetBuffer(0, y));
}

SCORED RunPeer(const PEER& peer, const CHalvicImage8& in, double dSetting, const CHalvicImage8& truth,
               double dLimitMs, bool bSsim)
{
    SCORED s;
    CHalvicImage8 out;
    out.Create(in.m_nWidth, in.m_nHeight);
    if (!peer.bInChild)
    {
        const auto t0 = std::chrono::steady_clock::now();
        // On failure s still has its default time of -1, which callers read as no result.
        if (!peer.fnRun(in, dSetting, out))
            return s;
        s.dMs = ElapsedMs(t0);
    }
    else
    {
        // What a forked child writes to its own memory does not reach the parent, so the pixels
        // travel through the shared block, sized for the whole picture, and are scored here from
        // out.
        const auto timing = BenchProcess::TimeInChild(
            [&](void* pShared) {
                CHalvicImage8 childOut;
                childOut.Create(in.m_nWidth, in.m_nHeight);
                const auto t0 = std::chrono::steady_clock::now();
                if (!peer.fnRun(in, dSetting, childOut))
                    return -1.0;
                // The time is taken before the copy into shared memory, so that only the peer's
                // own run is measured.
                const double dMs = ElapsedMs(t0);
                std::copy(childOut.m_pBits, childOut.m_pBits + childOut.m_nTotalPixel, static_cast<CPixel8*>(pShared));
                return dMs;
            },
            size_t(in.m_nTotalPixel) * sizeof(CPixel8), out.m_pBits, dLimitMs);
        // Time and stop flag are stored before the early return, so that Print can still report a
        // run that was cut off.
        s.dMs = timing.dMs;
        s.bStopped = timing.nResult == BenchProcess::CHILD_RESULT::TIMED_OUT;
        if (timing.nResult != BenchProcess::CHILD_RESULT::FINISHED)
            return s;
    }
    s.dPsnr = ImageScore::Psnr(out, truth);
    if (bSsim)
        s.dSsim = ImageScore::Ssim(out, truth);
    char sz[64];
    std::snprintf(sz, sizeof(sz), "setting %g", dSetting);
    s.szSetting = sz;
    return s;
}

SCORED TuneAndRun(const PEER& peer, const CHalvicImage8& inCrop, const CHalvicImage8& truthCrop,
                  const CHalvicImage8& in, const CHalvicImage8& truth, double dLimitMs, bool bSsim)
{
    // Calling an empty std::function would throw, so a peer that is not installed leaves before
    // the sweep.
    if (!peer.fnRun)
    {
        Print(peer.pszName, SCORED());
        return SCORED();
    }
    // PSNR against a 255 peak cannot fall below 0, so -1 loses to any successful run, and finding
    // it after the sweep means that no setting worked.
    double dBestSetting = 0, dBestCrop = -1;
    for (double k : peer.rgSettings)
    {
        const SCORED s = RunPeer(peer, inCrop, k, truthCrop, dLimitMs);
        // The strict comparison keeps the earlier setting on a tie: crop scores of 31.2, 33.5 and
        // 33.5 dB choose the second.
        if (s.dMs >= 0 && !s.bStopped && s.dPsnr > dBestCrop)
            dBestCrop = s.dPsnr, dBestSetting = k;
    }
    if (dBestCrop < 0)
    {
        std::printf("  %-30s failed on the crop\n", peer.pszName);
        return SCORED();
    }
    // Only this run is printed and returned. The time limit applies to it afresh, as it did to
    // each crop run, and it can still fail or be stopped although the crop succeeded.
    const SCORED s = RunPeer(peer, in, dBestSetting, truth, dLimitMs, bSsim);
    Print(peer.pszName, s);
    return s;
}
} // namespace PeerTuning
