// Deconvolution and extent layer: shaping, the enlarged input and the network-file record.
#include "Lib/NN/DeconvLayer.h"

#include "Lib/NN/NNFileIo.h"

#include <cstring>

// Places input pixels on a larger zero-filled image and hands it to the base convolution, so one
// forward pass serves both upscaling and padding. Run relies on the scale, border and extent set
// by the two create methods. Loading and duplicating go through those same methods, then fill in
// the filters. m_expanded is scratch space that Run overwrites, so two runs of one layer must not
// overlap.
CDeconvLayer::~CDeconvLayer()
{
    Free();
    m_expanded.Free();
}

bool CDeconvLayer::CreateLayer(int nFilterCount, int nFilterSize, int nInputDepth, int nScale, ACTIVATE_FUNC acf)
{
    if (nFilterSize % 2 == 0 || nScale < 2 ||
        !CConvLayer::CreateLayer(nFilterCount, nFilterSize, nInputDepth, 1, acf))
        return false;
    m_nScale = nScale;
    // With filter size 5 and scale 3, the border is 4 % 3 = 1 and the shrink (4 − 1) / 3 = 1. An
    // input 4 wide expands to 3·4 + 1 = 13, and the filter leaves 13 − 4 = 9 = 3·(4 − 1). The
    // remainder goes into the border so that this division is exact.
    m_nBorder = (nFilterSize - 1) % nScale;
    m_nShrink = (nFilterSize - 1 - m_nBorder) / nScale;
    m_nExtent = 0;
    return true;
}

bool CDeconvLayer::CreateExtentLayer(int nFilterCount, int nFilterSize, int nInputDepth, int nExtent,
                                     ACTIVATE_FUNC acf)
{
    if (nExtent < 0 || !CConvLayer::CreateLayer(nFilterCount, nFilterSize, nInputDepth, 1, acf))
        return false;
    m_nScale = 1;
    m_nBorder = m_nExtent = nExtent;
    // Filter size 3 with extent 1 gives 0, so the output keeps the input's size; extent 2 gives
    // −2, two pixels more.
    m_nShrink = nFilterSize - 1 - 2 * nExtent;
    return true;
}

bool CDeconvLayer::Run(const CNNImage& input)
{
    if (!input.m_pData || input.m_nDepth != m_nInputDepth)
        return false;
    // Computed in 64 bits so the range check below sees the true size before it is narrowed to
    // int.
    const int64_t nWidth = static_cast<int64_t>(m_nScale) * input.m_nWidth + m_nBorder + m_nExtent;
    const int64_t nHeight = static_cast<int64_t>(m_nScale) * input.m_nHeight + m_nBorder + m_nExtent;
    if (nWidth > INT32_MAX || nHeight > INT32_MAX ||
        !m_expanded.Create(static_cast<int>(nWidth), static_cast<int>(nHeight), input.m_nDepth))
        return false;
    // The copy loop writes only the sample positions, so the gaps and borders get their zeros
    // here.
    std::memset(m_expanded.m_pData, 0, static_cast<size_t>(m_expanded.m_nBytes));
    const size_t nPixelBytes = static_cast<size_t>(input.m_nDepth) * sizeof(float);
    for (int y = 0; y < input.m_nHeight; ++y)
        for (int x = 0; x < input.m_nWidth; ++x)
            std::memcpy(m_expanded.GetBuffer(m_nBorder + m_nScale * x, m_nBorder + m_nScale * y),
                        input.GetBuffer(x, y), nPixelBytes);
    return CConvLayer::Run(m_expanded);
}

bool CDeconvLayer::Serialize(FILE* pFile, bool bLoad)
{
    if (!bLoad)
    {
        // Weight bytes only, biases excluded: 8 filters of 3 × 3 × 16 give 4 · 9 · 16 · 8 = 4608.
        const uint32_t nBytes = static_cast<uint32_t>(4u * m_nFilterSize * m_nFilterSize * m_nInputDepth *
                                                      static_cast<uint32_t>(m_rgpNode.size()));
        return NNWriteU8(pFile, static_cast<uint8_t>(m_nScale)) &&
               NNWriteU8(pFile, static_cast<uint8_t>(m_nFilterSize)) &&
               NNWriteU16(pFile, static_cast<uint16_t>(m_nInputDepth)) &&
               NNWriteU8(pFile, static_cast<uint8_t>(m_nExtent)) && NNWriteU8(pFile, 0) &&
               NNWriteU16(pFile, static_cast<uint16_t>(m_rgpNode.size())) &&
               NNWriteU32(pFile, static_cast<uint32_t>(FirstActivation())) && NNWriteU32(pFile, nBytes) &&
               WriteFilters(pFile);
    }
    Free();
    uint8_t uScale = 0, uFilterSize = 0, uExtent = 0, uUnused = 0;
    uint16_t uDepth = 0, uFilters = 0;
    uint32_t uActivation = 0, uSize = 0;
    // Must mirror the write order above; uUnused and uSize are read only to keep the file position
    // in step.
    if (!NNReadU8(pFile, uScale) || !NNReadU8(pFile, uFilterSize) || !NNReadU16(pFile, uDepth) ||
        !NNReadU8(pFile, uExtent) || !NNReadU8(pFile, uUnused) || !NNReadU16(pFile, uFilters) ||
        !NNReadU32(pFile, uActivation) || !NNReadU32(pFile, uSize))
        return false;
    const int nDepth = LoadedInputDepth(uDepth);
    if (uFilters < 1 || uFilters > MAX_FILTERS || nDepth < 1)
        return false;
    const ACTIVATE_FUNC acf = static_cast<ACTIVATE_FUNC>(uActivation);
    // The extent byte counts only for scale 0 or 1.
    const bool bShaped = uScale < 2 ? CreateExtentLayer(uFilters, uFilterSize, nDepth, uExtent, acf)
                                    : CreateLayer(uFilters, uFilterSize, nDepth, uScale, acf);
    if (!bShaped)
        return false;
    if (!ReadFilters(pFile) || !OnWeightsChanged())
    {
        Free();
        return false;
    }
    return true;
}

bool CDeconvLayer::DuplicateFrom(const CLayer* pLayer)
{
    if (!pLayer || pLayer->m_type != NN_LAYER_DECONV)
        return false;
    const CDeconvLayer& source = *static_cast<const CDeconvLayer*>(pLayer);
    const int nFilters = static_cast<int>(source.m_rgpNode.size());
    const bool bShaped =
        source.m_nScale < 2
            ? CreateExtentLayer(nFilters, source.m_nFilterSize, source.m_nInputDepth, source.m_nExtent,
                                source.FirstActivation())
            : CreateLayer(nFilters, source.m_nFilterSize, source.m_nInputDepth, source.m_nScale,
                          source.FirstActivation());
    // Filters are copied last because creating the shape gives them fresh starting weights.
    return bShaped && CopyFiltersFrom(source);
}
