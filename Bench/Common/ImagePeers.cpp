// The libvips, ImageMagick and GEGL ends of the benchmarks' peers.
#include "Bench/Common/ImagePeers.h"

#include <algorithm>
#include <cstdlib>

namespace ImagePeers
{
// Carries pictures between the project's B, G, R, A layout and the libraries that serve as
// benchmark peers, and compares the samples that come back. libvips and ImageMagick take the
// layout as it stands, while GEGL's buffers and the PNG writer's rows need red and blue exchanged.
// VipsRun releases each image it handles, but the images and buffers returned by MagickImageOf and
// GeglBufferOf belong to the caller.
double MeanColourDifference(const CHalvicImage16& ours, const SAMPLES& peer)
{
    double dSum = 0;
    size_t n = 0;
    const uint16_t* a = reinterpret_cast<const uint16_t*>(ours.m_pBits);
    // A step of 28 samples is every 7th pixel, and the loop ends with the shorter side. 16 pixels
    // are read at samples 0, 28 and 56, which makes 9 differences, as alpha is left out.
    for (size_t i = 0; i + 3 < peer.size() && i < size_t(ours.m_nTotalPixel) * 4; i += 4 * 7)
        for (int c = 0; c < 3; c++, n++)
            dSum += std::abs(int(a[i + c]) - int(peer[i + c]));
    // With nothing to compare the answer is 0, the same as for equal pictures, so the caller has
    // to know that the peer delivered.
    return n ? dSum / n : 0;
}

#ifdef TREVIX_HAVE_VIPS
bool VipsRun(const void* pBits, int nWidth, int nHeight, VipsBandFormat nFormat,
             const std::function<VipsImage*(VipsImage*)>& fnOp, size_t nExpectBytes, std::vector<uint8_t>* pOut)
{
    const size_t nSample = nFormat == VIPS_FORMAT_USHORT ? 2 : 1;
    // libvips wraps the pixels without copying them, so pBits must stay valid until the result has
    // been written out.
    VipsImage* pIn = vips_image_new_from_memory(pBits, size_t(nWidth) * size_t(nHeight) * 4 * nSample, nWidth,
                                                nHeight, 4, nFormat);
    if (!pIn)
        return false;
    VipsImage* pResult = fnOp(pIn);
    size_t nBytes = 0;
    // libvips computes lazily: fnOp mostly builds the pipeline and the pixels are made here. The
    // write is therefore needed even when the caller wants no output, or a timing would miss the
    // work.
    void* pBuf = pResult ? vips_image_write_to_memory(pResult, &nBytes) : nullptr;
    // An expected size of 0 turns the size check off.
    const bool bOk = pBuf != nullptr && (nExpectBytes == 0 || nBytes == nExpectBytes);
    if (bOk && pOut)
        pOut->assign(static_cast<uint8_t*>(pBuf), static_cast<uint8_t*>(pBuf) + nBytes);
    // g_free accepts null, so the failed paths need no test of their own.
    g_free(pBuf);
    if (pResult)
        g_object_unref(pResult);
    g_object_unref(pIn);
    return bOk;
}

bool VipsRun16(const CHalvicImage16& img, const std::function<VipsImage*(VipsImage*)>& fnOp, size_t nExpectBytes,
               SAMPLES* pOut)
{
    std::vector<uint8_t> rgBytes;
    // Without pOut no byte vector is passed on, which spares a timed run the copy.
    if (!VipsRun(img.m_pBits, int(img.m_nWidth), int(img.m_nHeight), VIPS_FORMAT_USHORT, fnOp, nExpectBytes,
                 pOut ? &rgBytes : nullptr))
        return false;
    if (pOut)
    {
        pOut->resize(rgBytes.size() / 2);
        std::copy(rgBytes.begin(), rgBytes.begin() + pOut->size() * 2, reinterpret_cast<uint8_t*>(pOut->data()));
    }
    return true;
}
#endif

std::vector<uint8_t> RgbaRows(const CHalvicImage8& img)
{
    std::vector<uint8_t> rg(size_t(img.m_nTotalPixel) * 4);
    for (uint32_t i = 0; i < img.m_nTotalPixel; ++i)
    {
        const CPixel8& p = img.m_pBits[i];
        rg[4 * i] = p.r, rg[4 * i + 1] = p.g, rg[4 * i + 2] = p.b, rg[4 * i + 3] = p.a;
    }
    return rg;
}

bool VipsPngSave(std::vector<uint8_t>& rgRgba, int nWidth, int nHeight, const std::string& szPath)
{
#ifdef TREVIX_HAVE_VIPS
    // The image only refers to rgRgba's memory, which has to live until the save has finished.
    VipsImage* pIn = vips_image_new_from_memory(rgRgba.data(), rgRgba.size(), nWidth, nHeight, 4, VIPS_FORMAT_UCHAR);
    const bool bOk = pIn && vips_pngsave(pIn, szPath.c_str(), "compression", 6, nullptr) == 0;
    if (pIn)
        g_object_unref(pIn);
    return bOk;
#else
    (void)rgRgba;
    (void)nWidth;
    (void)nHeight;
    (void)szPath;
    return false;
#endif
}

#ifdef TREVIX_HAVE_MAGICK
Image* MagickImageOf(const CHalvicImage16& img)
{
    ExceptionInfo* pException = AcquireExceptionInfo();
    // The map string names the order in memory, so no channels are swapped here. ConstituteImage
    // copies the pixels, and the image no longer depends on img; it is null on failure.
    Image* pImage = ConstituteImage(img.m_nWidth, img.m_nHeight, "BGRA", ShortPixel, img.m_pBits, pException);
    DestroyExceptionInfo(pException);
    return pImage;
}

bool MagickSamples(Image* pImage, SAMPLES* pOut)
{
    if (!pImage)
        return false;
    // Widened to size_t before multiplying, so that a large picture does not overflow. The vector
    // keeps this size even when the export fails.
    pOut->resize(size_t(pImage->columns) * pImage->rows * 4);
    ExceptionInfo* pException = AcquireExceptionInfo();
    const bool bOk = ExportImagePixels(pImage, 0, 0, pImage->columns, pImage->rows, "BGRA", ShortPixel, pOut->data(),
                                       pException) == MagickTrue;
    DestroyExceptionInfo(pException);
    return bOk;
}

Image* MagickImageOf(const CHalvicImage8& img)
{
    ExceptionInfo* pException = AcquireExceptionInfo();
    Image* pImage = ConstituteImage(img.m_nWidth, img.m_nHeight, "BGRA", CharPixel, img.m_pBits, pException);
    DestroyExceptionInfo(pException);
    return pImage;
}

bool MagickPixels(Image* pImage, CHalvicImage8* pOut)
{
    // The picture takes the size of pImage, so a caller that expects a certain size must compare
    // it afterwards.
    if (!pImage || !pOut->Create(static_cast<uint32_t>(pImage->columns), static_cast<uint32_t>(pImage->rows)))
        return false;
    ExceptionInfo* pException = AcquireExceptionInfo();
    const bool bOk = ExportImagePixels(pImage, 0, 0, pImage->columns, pImage->rows, "BGRA", CharPixel, pOut->m_pBits,
                                       pException) == MagickTrue;
    DestroyExceptionInfo(pException);
    return bOk;
}
#endif

#ifdef TREVIX_HAVE_GEGL
GeglBuffer* GeglBufferOf(const CHalvicImage16& img)
{
    const GeglRectangle rc = {0, 0, static_cast<int>(img.m_nWidth), static_cast<int>(img.m_nHeight)};
    GeglBuffer* pBuffer = gegl_buffer_new(&rc, babl_format("RGBA u16"));
    if (!pBuffer)
        return nullptr;
    // GEGL's R, G, B, A order from our B, G, R, A.
    SAMPLES rgba(size_t(img.m_nTotalPixel) * 4);
    const uint16_t* p = reinterpret_cast<const uint16_t*>(img.m_pBits);
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        rgba[i] = p[i + 2];
        rgba[i + 1] = p[i + 1];
        rgba[i + 2] = p[i];
        rgba[i + 3] = p[i + 3];
    }
    // The samples are copied into the buffer, so the local vector may go when this returns.
    gegl_buffer_set(pBuffer, &rc, 0, babl_format("RGBA u16"), rgba.data(), GEGL_AUTO_ROWSTRIDE);
    return pBuffer;
}

bool GeglBlit16(GeglNode* pOutput, int nWidth, int nHeight, SAMPLES* pOut)
{
    // Kept per thread between calls, so that repeated runs without pOut do not allocate each time.
    thread_local SAMPLES s_rgScratch;
    SAMPLES& rg = pOut ? *pOut : s_rgScratch;
    rg.resize(size_t(nWidth) * nHeight * 4);
    const GeglRectangle rc = {0, 0, nWidth, nHeight};
    // The blit is what makes GEGL process the graph for this rectangle, so it runs even when the
    // samples are thrown away.
    gegl_node_blit(pOutput, 1.0, &rc, babl_format("RGBA u16"), rg.data(), GEGL_AUTO_ROWSTRIDE, GEGL_BLIT_DEFAULT);
    // Back to B, G, R, A for the caller; scratch samples are not read, so they are left unswapped.
    if (pOut)
        for (size_t i = 0; i < rg.size(); i += 4)
            std::swap(rg[i], rg[i + 2]);
    return true;
}
#endif
} // namespace ImagePeers
