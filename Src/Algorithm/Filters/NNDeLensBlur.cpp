// The four hooks of the network runner for the lens deblur. Patches of different strips are disjoint rectangles of
// m_OutputGray, so the helpers write it without a lock; m_InputGray is only read while the strips run.
#include "Src/Algorithm/Filters/NNDeLensBlur.h"

#include <algorithm>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/NN/NNImage.h"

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
    if (m_pDstImage == nullptr || !m_pDstImage->DuplicateFrom(m_pSrcImage))
        return false;
    return PutbackGrayscaleChannel(*m_pDstImage, m_OutputGray);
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
