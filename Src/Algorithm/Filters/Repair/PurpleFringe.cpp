// The edge plane is built on the worker (grey, edge operator, disc dilation, Gaussian smoothing); every later pass
// gives each destination row its values from the source and that read-only plane, so they all run as row strips.
// The fringe strips turn the smoothed edges into the mask row by row and touch only pixels whose mask is not 0:
// the others keep their colour exactly, with no trip through hue, saturation and lightness.
#include "Src/Algorithm/Filters/Repair/PurpleFringe.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Filters/Effects/EffectSource.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"

static_assert(sizeof(CPurpleFringe::_PARAM_) == 24, "the purple-fringe record is 24 bytes");
static_assert(offsetof(CPurpleFringe::_PARAM_, m_nMethod) == 4 &&
                  offsetof(CPurpleFringe::_PARAM_, m_nRedScale) == 8 &&
                  offsetof(CPurpleFringe::_PARAM_, m_nBlueScale) == 12 &&
                  offsetof(CPurpleFringe::_PARAM_, m_FringeColor) == 16,
              "purple-fringe record offsets");

namespace
{
constexpr int HUE_CIRCLE = 65536;
constexpr int HUE_HALF = 32768;
// Hues within HUE_FULL of the fringe hue or its complement are fully masked, fading out to HUE_NONE.
constexpr int HUE_FULL = 4000;
constexpr int HUE_NONE = 8000;
// The edges are grown by a disc of this radius and then smoothed by a Gaussian of this deviation, so the mask
// covers the coloured band beside an edge too.
constexpr int EDGE_GROW = 2;
constexpr double EDGE_SMOOTH = 2.0;
// Channel scaling: kR and kB are in 1/10000; the displacement grows with the 0.6th power of the distance from the
// centre (in diagonals); edge desaturation uses the edge strength / 2.5.
constexpr double SCALE_UNIT = 10000.0;
constexpr double RADIAL_POWER = 0.6;
constexpr double DESATURATE_EDGE_DIVISOR = 2.5;

constexpr int PROGRESS_EDGES = 5;
constexpr int PROGRESS_GROWN = 10;
constexpr int PROGRESS_SMOOTHED = 15;
constexpr int PROGRESS_MASK = 30;
constexpr int PROGRESS_REMAP_END = 80;
constexpr int PROGRESS_DESATURATE = 90;

// Sampled channel positions beyond this margin outside the picture all read the edge pixel, so they are clamped
// here before the conversion to int (a stored record may ask for any scale).
constexpr double SAMPLE_MARGIN = 2.0;

inline int Component(const CPixel16& p, int nChannel)
{
    return reinterpret_cast<const uint16_t*>(&p)[nChannel];
}
} // namespace

uint16_t HueDif(uint16_t a, uint16_t b)
{
    const int d = std::abs(int(a) - int(b));
    return static_cast<uint16_t>(std::min(d, HUE_CIRCLE - d));
}

CPurpleFringe::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
    m_FringeColor = CPixel16(0, 0, 0, 0);
}

CPurpleFringe::CPurpleFringe() = default;

CPurpleFringe::~CPurpleFringe() = default;

int CPurpleFringe::EdgeAt(const CChannel8& grey, int x, int y)
{
    const uint8_t* a = grey.GetBuffer(x - 1, y - 1);
    const uint8_t* m = grey.GetBuffer(x - 1, y);
    const uint8_t* b = grey.GetBuffer(x - 1, y + 1);
    const int gy = std::abs(a[0] + a[1] + a[2] - b[0] - b[1] - b[2]);
    const int gx = std::abs(a[0] + m[0] + b[0] - a[2] - m[2] - b[2]);
    return std::max(gx, gy);
}

bool CPurpleFringe::DoAlgorithm()
{
    if (!CheckSourceAndDest() || !CopyParamRecord(m_Param, m_pParam))
        return false;
    m_pSource = CopySourceToDestination(m_pSrcImage, m_pDstImage, m_imgSourceCopy);
    if (m_pSource == nullptr)
        return false;
    m_pTarget = m_pDstImage;
    const int H = static_cast<int>(m_pTarget->m_nHeight);
    const uint64_t nPixels = m_pTarget->m_nTotalPixel;
    bool bOk = true;
    if (m_Param.m_nMethod == 0)
    {
        bOk = BuildMask();
        if (bOk && m_chMask.m_pBits != nullptr && !AssertAbort())
        {
            SetProgress(PROGRESS_MASK);
            m_stage = STAGE::FRINGE;
            TempModifyProgressRange(PROGRESS_MASK, 100);
            bOk = RunRowStrips(H, nPixels);
            RecoverPreviousProg();
        }
    }
    else
    {
        // Failures in the scaling method keep what is done: the copy at least.
        if (m_Param.m_nRedScale != 0 || m_Param.m_nBlueScale != 0)
        {
            m_stage = STAGE::REMAP;
            TempModifyProgressRange(0, PROGRESS_REMAP_END);
            RunRowStrips(H, nPixels);
            RecoverPreviousProg();
        }
        if (m_pSource->BuildGrayChannel(&m_chGrey))
        {
            SetProgress(PROGRESS_DESATURATE);
            m_stage = STAGE::DESATURATE;
            TempModifyProgressRange(PROGRESS_DESATURATE, 100);
            RunRowStrips(H, nPixels);
            RecoverPreviousProg();
        }
    }
    m_chGrey.Free();
    m_imgSourceCopy.Free();
    SetProgress(100);
    return bOk;
}

bool CPurpleFringe::BuildMask()
{
    m_chMask.Free();
    const int W = static_cast<int>(m_pSource->m_nWidth), H = static_cast<int>(m_pSource->m_nHeight);
    CChannel8 edge;
    if (!m_pSource->BuildGrayChannel(&m_chGrey) || !edge.Create(W, H))
        return false;
    std::memset(edge.m_pBits, 0, edge.m_nbyteSize);
    for (int y = 1; y < H - 1; y++)
        for (int x = 1; x < W - 1; x++)
            edge.Set(x, y, static_cast<uint8_t>(std::min(EdgeAt(m_chGrey, x, y), 255)));
    m_chGrey.Free();
    SetProgress(PROGRESS_EDGES);
    if (AssertAbort())
        return true;
    CChannelOP op;
    CChannel8 grown;
    if (!op.Expand(&edge, &grown, EDGE_GROW))
        return false;
    SetProgress(PROGRESS_GROWN);
    if (!op.Feather(&grown, &m_chMask, EDGE_SMOOTH))
    {
        m_chMask.Free();
        return false;
    }
    SetProgress(PROGRESS_SMOOTHED);
    if (AssertAbort())
    {
        m_chMask.Free();
        return true;
    }
    // Hue weights: full near the fringe hue and its complement, none from 8000 away.
    CPixel16 hsl = m_Param.m_FringeColor;
    CColorSpace::RGBToHSL(&hsl, 1);
    const uint16_t h1 = hsl.r, h2 = static_cast<uint16_t>((h1 + HUE_HALF) % HUE_CIRCLE);
    try
    {
        m_rgHueWeight.resize(HUE_CIRCLE);
    }
    catch (const std::bad_alloc&)
    {
        m_chMask.Free();
        return false;
    }
    for (int t = 0; t < HUE_CIRCLE; t++)
    {
        const int u = std::min(HueDif(static_cast<uint16_t>(t), h1), HueDif(static_cast<uint16_t>(t), h2));
        m_rgHueWeight[t] = static_cast<uint8_t>(u < HUE_FULL ? 255 : u < HUE_NONE ? (HUE_NONE - u) * 255 / HUE_FULL : 0);
    }
    return true;
}

bool CPurpleFringe::ProcessRows(int nFrom, int nTo)
{
    switch (m_stage)
    {
    case STAGE::FRINGE: FringeRows(nFrom, nTo); break;
    case STAGE::REMAP: RemapRows(nFrom, nTo); break;
    case STAGE::DESATURATE: DesaturateRows(nFrom, nTo); break;
    }
    return true;
}

void CPurpleFringe::FringeRows(int nFrom, int nTo)
{
    const int W = static_cast<int>(m_pTarget->m_nWidth);
    for (int y = nFrom; y < nTo; y++)
    {
        const CPixel16* pIn = m_pSource->GetBuffer(0, y);
        CPixel16* pOut = m_pTarget->GetBuffer(0, y);
        uint8_t* pMask = m_chMask.GetBuffer(0, y);
        for (int x = 0; x < W; x++)
        {
            const int nEdge = pMask[x];
            if (nEdge == 0)
                continue;
            CPixel16 hsl = pIn[x];
            CColorSpace::RGBToHSL(&hsl, 1);
            const int m = nEdge * m_rgHueWeight[hsl.r] / 255;
            pMask[x] = static_cast<uint8_t>(m);
            if (m == 0)
                continue;
            hsl.g = static_cast<uint16_t>(hsl.g * (255 - m) / 255);
            CColorSpace::HSLToRGB(&hsl, 1);
            pOut[x] = hsl;
        }
        if (AssertAbort())
            return;
    }
}

uint16_t CPurpleFringe::SampleMoved(int nChannel, double X, double Y) const
{
    const int W = static_cast<int>(m_pSource->m_nWidth), H = static_cast<int>(m_pSource->m_nHeight);
    X = std::clamp(X, -SAMPLE_MARGIN, W + SAMPLE_MARGIN);
    Y = std::clamp(Y, -SAMPLE_MARGIN, H + SAMPLE_MARGIN);
    const int X0 = static_cast<int>(X), Y0 = static_cast<int>(Y);
    const int X1 = X >= 0 ? X0 + 1 : X0 - 1, Y1 = Y >= 0 ? Y0 + 1 : Y0 - 1;
    const int wa = static_cast<int>(std::fabs(X - X0) * 256), wb = static_cast<int>(std::fabs(Y - Y0) * 256);
    const int p00 = Component(m_pSource->GetPixelSafe(X0, Y0), nChannel);
    const int p10 = Component(m_pSource->GetPixelSafe(X1, Y0), nChannel);
    const int p01 = Component(m_pSource->GetPixelSafe(X0, Y1), nChannel);
    const int p11 = Component(m_pSource->GetPixelSafe(X1, Y1), nChannel);
    const int nTop = static_cast<uint16_t>((p10 * wa + p00 * (256 - wa)) >> 8);
    const int nBottom = static_cast<uint16_t>((p11 * wa + p01 * (256 - wa)) >> 8);
    return static_cast<uint16_t>((nBottom * wb + nTop * (256 - wb)) >> 8);
}

void CPurpleFringe::RemapRows(int nFrom, int nTo)
{
    const int W = static_cast<int>(m_pTarget->m_nWidth), H = static_cast<int>(m_pTarget->m_nHeight);
    const double fR = m_Param.m_nRedScale / SCALE_UNIT, fB = m_Param.m_nBlueScale / SCALE_UNIT;
    const double cx = W / 2.0, cy = H / 2.0;
    const double D = std::sqrt(double(W) * W + double(H) * H);
    for (int y = nFrom; y < nTo; y++)
    {
        CPixel16* pOut = m_pTarget->GetBuffer(0, y);
        const double ny = (y - cy) / D;
        for (int x = 0; x < W; x++)
        {
            // The pixel moved radially by the factor 1 + f r^0.6 (r^0.6 as (r^2)^0.3: one power a pixel).
            const double nx = (x - cx) / D;
            const double s = std::pow(nx * nx + ny * ny, RADIAL_POWER / 2);
            if (fR != 0)
                pOut[x].r = SampleMoved(2, cx + (nx + nx * fR * s) * D, cy + (ny + ny * fR * s) * D);
            if (fB != 0)
                pOut[x].b = SampleMoved(0, cx + (nx + nx * fB * s) * D, cy + (ny + ny * fB * s) * D);
        }
        if (AssertAbort())
            return;
    }
}

void CPurpleFringe::DesaturateRows(int nFrom, int nTo)
{
    const int W = static_cast<int>(m_pTarget->m_nWidth), H = static_cast<int>(m_pTarget->m_nHeight);
    for (int y = std::max(nFrom, 1); y < std::min(nTo, H - 1); y++)
    {
        CPixel16* pOut = m_pTarget->GetBuffer(0, y);
        for (int x = 1; x < W - 1; x++)
        {
            const int e = std::min(static_cast<int>(EdgeAt(m_chGrey, x, y) / DESATURATE_EDGE_DIVISOR), 255);
            if (e == 0)
                continue;
            CPixel16& px = pOut[x];
            const int q = px.GetGray2();
            px.r = static_cast<uint16_t>((px.r * (255 - e) + q * e) / 255);
            px.g = static_cast<uint16_t>((px.g * (255 - e) + q * e) / 255);
            px.b = static_cast<uint16_t>((px.b * (255 - e) + q * e) / 255);
        }
    }
}

SCHEME_STEP_ALGORITHM(34, CPurpleFringe);
