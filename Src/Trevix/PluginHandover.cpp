// Reading and writing the plug-in hand-over in the working colour space.
#include "Src/Trevix/PluginHandover.h"

#include <string>

#include <unistd.h>

#include "Lib/ImageCore/Codec/PSDLayerSave.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/HandOver/HandOverColor.h"
#include "Lib/ImageCore/HandOver/HandOverFile.h"
#include "Lib/ImageCore/Meta/MbText.h"

namespace
{
// Carries a layer between the host's hand-over file and a working image, and decides in which form
// a result goes back. Loading and saving both convert one row at a time inside callbacks that the
// file reader and writer are given. Each path is first turned into native multibyte text, and an
// empty or unconvertible one ends the call before a file is touched.
bool NativePath(const wxString& szPath, std::string& szOut)
{
    return !szPath.empty() && WideToMultiByte(szPath.wc_str(), szOut);
}
} // namespace

bool LoadHandOverImage(const wxString& szPath, CHalvicImage16* pImage, int* pPlanes)
{
    std::string szNative;
    if (!pImage || !NativePath(szPath, szNative))
        return false;
    int nPlanes = 0;
    // The row callback depends on the head callback having run, because that one sets nPlanes and
    // creates the buffer the rows go into.
    const HANDOVER_READ result = ReadHandOverFile(
        szNative.c_str(),
        [&](const HANDOVER_HEAD& head) {
            nPlanes = head.nPlanes;
            return pImage->Create(uint32_t(head.nWidth), uint32_t(head.nHeight));
        },
        [&](int y, const uint16_t* pSamples) {
            HandOverRowToWorking(pSamples, nPlanes, pImage->GetBuffer(0, y), int(pImage->m_nWidth));
        });
    if (result != HANDOVER_READ::Ok)
    {
        // Rows may already have been converted when the read fails, so the partly filled image is
        // dropped.
        pImage->Free();
        return false;
    }
    // The outcome of the delete is not looked at: the image is complete by now and the load still
    // counts.
    unlink(szNative.c_str());
    if (pPlanes)
        *pPlanes = nPlanes;
    return true;
}

bool SaveHandOverResult(const wxString& szPath, const CHalvicImage16& image)
{
    std::string szNative;
    if (!image.m_pBits || !NativePath(szPath, szNative))
        return false;
    HANDOVER_HEAD head;
    head.nWidth = int32_t(image.m_nWidth);
    head.nHeight = int32_t(image.m_nHeight);
    head.nPlanes = 4;
    // The unsigned sides are compared, not the signed copies in head, so a side too big for
    // int32_t is refused as well.
    if (image.m_nWidth > uint32_t(HANDOVER_MAX_SIDE) || image.m_nHeight > uint32_t(HANDOVER_MAX_SIDE))
        return false;
    return WriteHandOverFile(szNative.c_str(), head, [&](int y, uint16_t* pSamples) {
        WorkingRowToHandOver(image.GetBuffer(0, y), pSamples, int(image.m_nWidth));
    });
}

wxString HandOverPsdPath(const wxString& szPath)
{
    return szPath + wxS(".24bit.psd");
}

bool SaveHandOverPsd(const wxString& szPath, const CHalvicImage16& image)
{
    CPSDLayerSave psd;
    // The empty path is tested before the suffix is added, since the suffix alone would already be
    // a usable file name.
    return !szPath.empty() && psd.Save(HandOverPsdPath(szPath).wc_str(), &image);
}

PLUGIN_RESULT ChoosePluginResult(const CHalvicImage16* pExtracted, bool bNoAlpha)
{
    if (!pExtracted || !pExtracted->m_pBits)
        return PLUGIN_RESULT::None;
    bool bRemoved = false;
    // Stops at the first pixel that is not fully opaque. An alpha of 65534 already counts as
    // removed, and an image of zero pixels ends as None.
    for (uint32_t i = 0; i < pExtracted->m_nTotalPixel && !bRemoved; ++i)
        bRemoved = pExtracted->m_pBits[i].a != 65535;
    if (!bRemoved)
        return PLUGIN_RESULT::None;
    return bNoAlpha ? PLUGIN_RESULT::Psd : PLUGIN_RESULT::HandOver;
}
