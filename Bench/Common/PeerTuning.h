// Quality benchmarks that score each method on an 8-bit picture against the truth: a peer is a function of the
// picture and one setting; it is tuned by a small sweep on a central crop, then timed and scored once on the whole
// picture, in a forked child where it may hang (BenchProcess::TimeInChild).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"

namespace PeerTuning
{
// One scored run: its time (-1: missing or failed), its PSNR against the truth and what was set.
struct SCORED
{
    double dMs = -1;
    double dPsnr = 0;
    double dSsim = -1; // -1: not measured
    std::string szSetting;
    bool bStopped = false; // killed at the time limit
};

// A peer: its name, the settings its sweep tries, and the run (input, setting, output created at the input's size).
struct PEER
{
    const char* pszName;
    std::vector<double> rgSettings;
    std::function<bool(const CHalvicImage8&, double, CHalvicImage8&)> fnRun; // null: the peer is not installed
    bool bInChild = false;
};

// "  name  time  PSNR  [SSIM]  (setting)", "stopped after" or "peer missing".
void Print(const char* pszName, const SCORED& s);
// The nSide x nSide square at the centre of src.
void CropCentre(const CHalvicImage8& src, CHalvicImage8& dst, int nSide);
// One run of the peer on in at dSetting, scored against truth (SSIM too when bSsim); in a child killed after
// dLimitMs when bInChild.
SCORED RunPeer(const PEER& peer, const CHalvicImage8& in, double dSetting, const CHalvicImage8& truth,
               double dLimitMs, bool bSsim = false);
// The sweep on the crops, then the best setting on the whole picture, printed. A missing peer prints so and
// gives a run with dMs -1.
// bSsim scores the whole-picture run's SSIM too.
SCORED TuneAndRun(const PEER& peer, const CHalvicImage8& inCrop, const CHalvicImage8& truthCrop,
                  const CHalvicImage8& in, const CHalvicImage8& truth, double dLimitMs, bool bSsim = false);
} // namespace PeerTuning
