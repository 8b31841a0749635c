// Hue, saturation and brightness curves: three curves over the hue circle say how far each hue turns, how much its
// saturation and how much its lightness are scaled. Also GetHue, the quick hue of one pixel used by the colour-range
// tools. History step 23 stores the three curves as sample blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

// Neutral entry of all three curves: no turn, 100 %.
constexpr uint16_t HSB_CURVE_NEUTRAL = 32768;
// Stored form of step 23: the hue, saturation and brightness sample blocks at byte offsets 0, 264 and 528.
constexpr size_t HSB_CURVE_STEP_BYTES = 3 * 264;

class CHSBCurve : public CRowStripAlgorithm
{
public:
    // The three curves back to back (hue, saturation, brightness): what the parameter points at, so a job can hand
    // the algorithm a block of curves of its own type.
    struct _PARAM_
    {
        uint16_t rgCurve[3 * 65536];
    };

    CHSBCurve();
    ~CHSBCurve() override;

    // The parameter is a bare pointer to three 65536-entry curves back to back (hue, saturation, brightness), read
    // while the run lasts and never copied. False, with the destination untouched, without a source, a destination
    // or curves.
    bool DoAlgorithm() override;
    bool ProcessRows(int nFrom, int nTo) override;

    const uint16_t* m_pCurve = nullptr;

private:
    // The images of the current run: the strip runner stands its own row picture in for the algorithm's images.
    const CHalvicImage16* m_pIn = nullptr;
    CHalvicImage16* m_pOut = nullptr;
};

// Hue of px on the 0..65535 circle (sector offsets 21760 and 43520, width factor 10922), and its lightness
// (max + min) / 2 in nLightness; 0 for a grey.
uint16_t GetHue(const CPixel16& px, uint16_t& nLightness);

// The step-23 record of three curves.
std::vector<uint8_t> MakeHSBCurveStepRecord(const uint16_t* pCurves);
// Rebuilds the three curves of a stored step-23 record of nLength bytes into pCurves; false when it is shorter.
bool ReadHSBCurveStepRecord(const uint8_t* pRecord, size_t nLength, uint16_t* pCurves);
