// Network-driven algorithm runner: patch size, strips of patches on network copies, and the grey-channel bridge.
#include "Src/Algorithm/NNAlgorithm.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/NN/NNImage.h"
#include "Src/Algorithm/Framework/PlaneSize.h"

#include <algorithm>

bool CNNAlgorithm::LoadNetwork(const wchar_t* pszPath)
{
    return m_network.Load(pszPath);
}

int CNNAlgorithm::DecideBestPatchSize(int nMinSize, int nMaxSize, int nWidth, int nHeight)
{
    int nBest = nMinSize;
    double dBestScore = 0.0;
    for (int p = nMinSize; p <= nMaxSize; ++p)
    {
        const double fw = static_cast<double>(nWidth % p) / p;
        const double fh = static_cast<double>(nHeight % p) / p;
        const double dScore = std::min(fw, fh);
        if (dScore > dBestScore)
        {
            dBestScore = dScore;
            nBest = p;
        }
    }
    return std::min(nBest, nWidth);
}

bool CNNAlgorithm::DoAlgorithm()
{
    if (m_network.m_rgpLayers.empty() || !CheckSource())
        return false;
    if (!PrepareInput())
        return false;
    m_nMargin = (m_network.GetCNNImageShrink() + 1) / 2;
    m_nPatchSize = DecideBestPatchSize(MIN_PATCH_SIZE, MAX_PATCH_SIZE, static_cast<int>(m_pSrcImage->m_nWidth),
                                       static_cast<int>(m_pSrcImage->m_nHeight));
    // Strips advance by the patch size less both margins: a network that eats half a patch or more, or that grows
    // its input, cannot be cut into patches.
    if (m_nMargin < 0 || 2 * m_nMargin >= m_nPatchSize)
        return false;
    m_network.DisableMultiCore();
    if (!SplitToTasks(m_nMargin, m_nPatchSize) || !RunTasks())
        return false;
    // A destination that could not be written is a failed run, not a success with whatever it held before.
    return AfterProcess();
}

bool CNNAlgorithm::ProcessRows(int nFrom, int nTo)
{
    CNeuralNetwork network;
    if (!network.DuplicateFrom(m_network) || network.m_rgpLayers.empty())
        return false;
    const CLayer* pLast = network.m_rgpLayers.back();
    const int nWidth = static_cast<int>(m_pSrcImage->m_nWidth);
    // One tensor for every patch of the strip: it is allocated again only for the narrower last column.
    CNNImage tensor;
    for (int x = 0; x < nWidth; x += m_nPatchSize)
    {
        const CRectI rcPatch(x, nFrom, std::min(x + m_nPatchSize, nWidth) - x, nTo - nFrom);
        const CRectI rcInput(rcPatch.x - m_nMargin, rcPatch.y - m_nMargin, rcPatch.width + 2 * m_nMargin,
                             rcPatch.height + 2 * m_nMargin);
        if (!PreparePatch(tensor, rcInput) || !network.RunImageInput(tensor))
            return false;
        const CNNImage* pOutput = pLast->GetOutputImage();
        if (!pOutput || !pOutput->m_pData || pOutput->m_nWidth < rcPatch.width || pOutput->m_nHeight < rcPatch.height)
            return false;
        PutbackPatch(*pOutput, rcPatch);
        if (AssertAbort())
            return true;
    }
    return true;
}

bool CNNAlgorithm::BuildGrayscaleChannel(const CHalvicImage16& image, CChannel8& channel)
{
    if (!image.m_pBits || !channel.Create(image.m_nWidth, image.m_nHeight))
        return false;
    const CPixel16* pPixel = image.m_pBits;
    uint8_t* pOut = channel.m_pBits;
    for (uint32_t n = 0; n < image.m_nTotalPixel; ++n)
        pOut[n] = g_sRGBTab[pPixel[n].GetGray2()];
    return true;
}

bool CNNAlgorithm::PutbackGrayscaleChannel(CHalvicImage16& image, const CChannel8& channel)
{
    if (!image.m_pBits || !channel.m_pBits || !SameSize(channel, image))
        return false;
    image.ToYUV();
    CPixel16* pPixel = image.m_pBits;
    for (uint32_t n = 0; n < image.m_nTotalPixel; ++n)
        pPixel[n].r = g_sRGB[channel.m_pBits[n]];
    image.ToRGB();
    return true;
}
