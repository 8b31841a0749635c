// GEGL and OpenCV alphamat matting peers.
#include "Bench/Common/MattingPeers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"

#ifdef TREVIX_HAVE_GEGL
#include <gegl.h>
#endif
#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
// After core.hpp: the alphamat header uses core's export macros.
#include <opencv2/alphamat.hpp>
#endif

namespace MattingPeers
{
#ifdef TREVIX_HAVE_GEGL
bool RunGegl(const CHalvicImage16& img, const CChannel8& trimap, const char* pszOp, CChannel16& alpha)
{
    // The int sizes suit GEGL's rectangle. The pixel count is widened to size_t before
    // multiplying, so a large picture does not overflow int.
    const int w = static_cast<int>(img.m_nWidth), h = static_cast<int>(img.m_nHeight);
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<float> rgRgb(n * 3), rgTri(n * 2);
    for (size_t i = 0; i < n; ++i)
    {
        // Dividing by 65535 maps the full 16-bit level to 1.0 and leaves the values linear, as the
        // "RGB float" format below expects.
        const CPixel16& px = img.m_pBits[i];
        rgRgb[3 * i] = px.r / 65535.0f;
        rgRgb[3 * i + 1] = px.g / 65535.0f;
        rgRgb[3 * i + 2] = px.b / 65535.0f;
        // Trimap 0 becomes 0.0 and 255 becomes 1.0, while an unknown such as 128 becomes about
        // 0.502 and stays strictly between the two ends.
        rgTri[2 * i] = trimap.m_pBits[i] / 255.0f;
        rgTri[2 * i + 1] = 1.0f;
    }
    const GeglRectangle rc = {0, 0, w, h};
    GeglBuffer* pIn = gegl_buffer_new(&rc, babl_format("RGB float"));
    GeglBuffer* pAux = gegl_buffer_new(&rc, babl_format("Y'A float"));
    gegl_buffer_set(pIn, &rc, 0, babl_format("RGB float"), rgRgb.data(), GEGL_AUTO_ROWSTRIDE);
    gegl_buffer_set(pAux, &rc, 0, babl_format("Y'A float"), rgTri.data(), GEGL_AUTO_ROWSTRIDE);
    GeglNode* pGraph = gegl_node_new();
    GeglNode* pSrc = gegl_node_new_child(pGraph, "operation", "gegl:buffer-source", "buffer", pIn, nullptr);
    GeglNode* pTri = gegl_node_new_child(pGraph, "operation", "gegl:buffer-source", "buffer", pAux, nullptr);
    GeglNode* pOp = gegl_node_new_child(pGraph, "operation", pszOp, nullptr);
    // Starts as null because the sink is given this pointer's address and stores its result buffer
    // there during processing. If it is still null afterwards, the operation gave nothing.
    GeglBuffer* pOut = nullptr;
    GeglNode* pSink = gegl_node_new_child(pGraph, "operation", "gegl:buffer-sink", "buffer", &pOut, nullptr);
    // The photo takes the main path through the operation, and the trimap enters by the "aux" pad
    // in the next call. Both links must exist before the sink is processed, since that call pulls
    // the data through the graph.
    gegl_node_link_many(pSrc, pOp, pSink, nullptr);
    gegl_node_connect_to(pTri, "output", pOp, "aux");
    gegl_node_process(pSink);
    bool bOk = pOut != nullptr && alpha.Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    if (bOk)
    {
        // The space in "Y " matters: "Y float" and "YA float" count as linear, while "Y' float"
        // and "Y'A float" match neither prefix and are read back as Y'.
        const std::string szModel = babl_get_name(gegl_buffer_get_format(pOut));
        const bool bLinear = szModel.rfind("Y ", 0) == 0 || szModel.rfind("YA ", 0) == 0;
        std::vector<float> rgOut(n);
        gegl_buffer_get(pOut, &rc, 1.0, babl_format(bLinear ? "Y float" : "Y' float"), rgOut.data(),
                        GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
        // Clamping keeps the cast in range, and adding 0.5 rounds to the nearest level: 0.5 gives
        // 32768 and 1.0 gives 65535.
        for (size_t i = 0; i < n; ++i)
            alpha.m_pBits[i] = static_cast<uint16_t>(std::clamp(rgOut[i], 0.0f, 1.0f) * 65535.0f + 0.5f);
    }
    if (pOut != nullptr)
        g_object_unref(pOut);
    // The graph owns its child nodes, so this one call releases them too. The input buffers hold
    // references of our own and are dropped separately, on success and failure alike.
    g_object_unref(pGraph);
    g_object_unref(pIn);
    g_object_unref(pAux);
    return bOk;
}
#endif

#ifdef TREVIX_HAVE_OPENCV
bool RunInfoFlow(const CHalvicImage16& img, const CChannel8& trimap, CChannel16& alpha)
{
    const int w = static_cast<int>(img.m_nWidth), h = static_cast<int>(img.m_nHeight);
    const size_t n = static_cast<size_t>(w) * h;
    // Matrices allocated this way have no padding between rows, so the loop can address pixel i
    // directly through data.
    cv::Mat bgr(h, w, CV_8UC3), tri(h, w, CV_8UC1), out;
    for (size_t i = 0; i < n; ++i)
    {
        const CPixel16& px = img.m_pBits[i];
        uint8_t* q = bgr.data + 3 * i;
        q[0] = g_sRGBTab[px.b];
        q[1] = g_sRGBTab[px.g];
        q[2] = g_sRGBTab[px.r];
        tri.data[i] = trimap.m_pBits[i];
    }
    cv::alphamat::infoFlow(bgr, tri, out);
    // The size is checked before alpha is created and before the copy, which reads n values from
    // the result.
    if (out.rows != h || out.cols != w || !alpha.Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h)))
        return false;
    cv::Mat out8;
    out.convertTo(out8, CV_8U);
    // Multiplying by 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535 and 128
    // becomes 32896.
    for (size_t i = 0; i < n; ++i)
        alpha.m_pBits[i] = static_cast<uint16_t>(out8.data[i] * 257);
    return true;
}
#endif
} // namespace MattingPeers
