// Network lens deblur: sharpens a slightly out-of-focus photo with the shipped convolutional network "focus.nnm". It
// takes no record (the parameter pointer is not read). The photo's grey goes through the network patch by patch and
// the network's change of the grey goes onto the luma; chroma and alpha stay. Loading the network, the strips and the patches are
// the runner's (CNNAlgorithm); this class only reads the patches and stores their results.
#pragma once

#include <string>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/NNAlgorithm.h"

class CNNDeLensBlur : public CNNAlgorithm
{
public:
    // The network file, in the folder NETWORK_FOLDER of the resource folder.
    static constexpr const wchar_t* NETWORK_FOLDER = L"NN/";
    static constexpr const wchar_t* NETWORK_FILE = L"focus.nnm";

    CNNDeLensBlur();
    ~CNNDeLensBlur() override;

    // "<resource folder>NN/focus.nnm": the path LoadNetwork is given (the folder ends with its separator).
    static std::wstring NetworkPath(const std::wstring& szResourceFolder);

    // m_InputGray becomes the source's sRGB grey and m_OutputGray starts as a copy of it (so rows an abort leaves
    // unprocessed keep their grey). False when a plane cannot be made.
    bool PrepareInput() override;
    // The destination becomes a copy of the source whose luma changed as the grey did from m_InputGray to
    // m_OutputGray (in linear light), in row strips on the helpers; chroma and alpha stay. False without a
    // destination or when the copy cannot be made.
    bool AfterProcess() override;
    // The runner's patch rows, or, while AfterProcess runs, rows [nFrom, nTo) of the destination's luma.
    bool ProcessRows(int nFrom, int nTo) override;
    // The network's input: the rectangle of m_InputGray as values / 255, edges repeated outside the photo.
    bool PreparePatch(CNNImage& image, const CRectI& rect) override;
    // The network's first output channel over the patch, scaled to 0..255 and clamped, into m_OutputGray.
    void PutbackPatch(const CNNImage& output, const CRectI& rect) override;

    CChannel8 m_InputGray;   // the source's grey, sRGB-encoded
    CChannel8 m_OutputGray;  // the network's grey, filled patch by patch

private:
    CHalvicImage16* m_pLumaImage = nullptr;  // the destination while AfterProcess's row strips run
};
