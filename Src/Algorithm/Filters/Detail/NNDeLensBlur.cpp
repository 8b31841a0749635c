// The four hooks of the network runner for the lens deblur. Patches of different strips are disjoint rectangles of
// m_OutputGray, so the helpers write it without a lock; m_InputGray is only read while the strips run.
#include "Src/Algorithm/Filters/Detail/NNDeLensBlur.h"

#include <algorithm>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/NN/NNImage.h"
#include "Src/Algorithm/Framework/PlaneSize.h"

namespace
{
// A network output (meant for 0..1) as a grey level: 255 times it, truncated, clamped to 0..255; a value that is not
// a number gives 0.
inline uint8_t ToGrey(float f)
{
    const float v = 255.0f * f;
    if (!(v > 0.0f))
        return 0;
    return static_cast<uint8_t>(std::min(v, 255.0f));
}
} // namespace

CNNDeLensBlur::CNNDeLensBlur() = default;

CNNDeLensBlur::~CNNDeLensBlur() = default;

std::wstring CNNDeLensBlur::NetworkPath(const std::wstring& szResourceFolder)
{
    return szResourceFolder + NETWORK_FOLDER + NETWORK_FILE;
}

bool CNNDeLensBlur::PrepareInput()
{
    return m_pSrcImage != nullptr && BuildGrayscaleChannel(*m_pSrcImage, m_InputGray) &&
           m_OutputGray.DuplicateFrom(&m_InputGray);
}

bool CNNDeLensBlur::AfterProcess()
{
    // The copy first, whole: an abort that stops the row strips below leaves rows that are the source's.
    if (m_pDstImage == nullptr || !m_pDstImage->DuplicateFrom(m_pSrcImage) || !SameSize(m_OutputGray, *m_pDstImage) ||
        !SameSize(m_InputGray, *m_pDstImage))
        return false;
    // The patches have reported the whole run's progress: the rows report nothing more.
    TempModifyProgressRange(100, 100);
    // The row strips stand the algorithm's own images aside while they run.
    m_pLumaImage = m_pDstImage;
    const bool bOk = RunRowStrips(static_cast<int>(m_pLumaImage->m_nHeight), m_pLumaImage->m_nTotalPixel);
    m_pLumaImage = nullptr;
    RecoverPreviousProg();
    return bOk;
}

bool CNNDeLensBlur::ProcessRows(int nFrom, int nTo)
{
    if (m_pLumaImage == nullptr)
        return CNNAlgorithm::ProcessRows(nFrom, nTo);
    // The network's change of each pixel's grey goes onto its luma. Writing the grey itself as the luma would move
    // every coloured pixel: the grey weighs the components (3 R + 6 G + B) / 10, the luma otherwise (a saturated blue
    // would lose an eighth of its luminance under a network that changes nothing).
    const uint32_t nWidth = m_pLumaImage->m_nWidth;
    for (int y = nFrom; y < nTo; ++y)
    {
        CPixel16* pRow = m_pLumaImage->GetBuffer(0, y);
        const uint8_t* pIn = m_InputGray.GetBuffer(0, y);
        const uint8_t* pOut = m_OutputGray.GetBuffer(0, y);
        CHalvicImage16::PixelsToYUV(pRow, nWidth);
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            const int nChange = g_sRGB[pOut[x]] - g_sRGB[pIn[x]];
            pRow[x].r = static_cast<uint16_t>(std::clamp(pRow[x].r + nChange, 0, 65535));
        }
        CHalvicImage16::PixelsToRGB(pRow, nWidth);
    }
    return true;
}

bool CNNDeLensBlur::PreparePatch(CNNImage& image, const CRectI& rect)
{
    return image.CreateFrom(m_InputGray, rect);
}

void CNNDeLensBlur::PutbackPatch(const CNNImage& output, const CRectI& rect)
{
    const int nBottom = std::min(rect.y + rect.height, static_cast<int>(m_OutputGray.m_nHeight));
    const int nRight = std::min(rect.x + rect.width, static_cast<int>(m_OutputGray.m_nWidth));
    for (int y = rect.y; y < nBottom; ++y)
    {
        uint8_t* pOut = m_OutputGray.GetBuffer(0, y);
        for (int x = rect.x; x < nRight; ++x)
            pOut[x] = ToGrey(output.GetBuffer(x - rect.x, y - rect.y)[0]);
    }
}
