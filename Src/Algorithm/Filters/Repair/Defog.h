// Haze removal: on a grey copy whose long side is 200 pixels, the local maximum and minimum of a blurred brightness
// give each neighbourhood's level range; the range is widened by the strength and by the neighbourhood's brightness,
// and every colour component of the full-size picture is stretched from it onto the whole scale, in the sRGB-encoded
// domain. The defog dialog records history step 30 with the 12-byte record.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

// The stretched level of v when the range low .. high is mapped onto 0 .. 65535 in the sRGB-encoded domain: with
// E the encoding of x / 65535, t = (E(v) - E(low)) / (E(high) - E(low)) limited to 0..1, and the result is the
// decoding of t times 65535, truncated. low < high.
int GetValueFromMinMax(int nValue, int nLow, int nHigh);

class CDefog : public CRowStripAlgorithm
{
public:
    // 12 bytes, little-endian, stored unchanged in history steps and scheme files.
    struct _PARAM_
    {
        uint16_t nSize;          // 12
        uint8_t rgReserved[2];   // not read
        int32_t m_nWindowSize;   // window of the local maximum and minimum, in pixels of the reduced copy; half of
                                 // it is the reach (the dialog stores 40; also called the fixed parameter)
        int32_t m_nStrength;     // A, 0..100 (dialog initially 50)

        _PARAM_();
    };

    // Long side of the reduced copy the local range is measured on, and the blur of its brightness.
    static constexpr int REDUCED_SIDE = 200;
    static constexpr double BRIGHTNESS_BLUR = 12.0;

    CDefog();
    ~CDefog() override;

    // The destination (created at the source's size, or the source itself) becomes the clearer picture; alpha is
    // the source's. False, with the destination untouched, without images or record, for a size field below 2, or
    // when the reduced copy, its blur or the map cannot be made.
    bool DoAlgorithm() override;
    // The reduced copy turns grey in place (B = G = R = its grey) and pMap receives, for every pixel, the largest
    // (red) and smallest (green) blurred grey over the window reaching r = window / 2 pixels up and left and r - 1
    // down and right; blue and alpha 0. An empty window (r <= 0) gives 0 and 65535. False when an image cannot be
    // made or the blur fails.
    bool CreateMaxMinMap(CHalvicImage16* pReduced, CHalvicImage16* pMap);
    // Rows [nFrom, nTo) of the destination from the source and the enlarged map.
    bool ProcessRows(int nFrom, int nTo) override;

    // The reduced size of a W x H picture: 200 on the long side, the short side in proportion (at least 1).
    static void ReducedSize(uint32_t nWidth, uint32_t nHeight, int& nReducedWidth, int& nReducedHeight);
    // The stretch range of a pixel from its local maximum hi and minimum lo at strength A, each within 0..65535.
    static void StretchRange(int nHi, int nLo, int nStrength, int& nLow, int& nHigh);

    _PARAM_ m_Param;
    CHalvicImage16 m_imgWork; // the map enlarged to the source's size: maximum in red, minimum in green

private:
    const CHalvicImage16* m_pIn = nullptr;
    CHalvicImage16* m_pOut = nullptr;
    std::vector<double> m_rgEncoded; // the encoding of every level, built once a run
    std::vector<double> m_rgDecoded; // decoded levels on a fine grid of encoded values, built once a run
};
