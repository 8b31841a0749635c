// The album's pop-up preview on a 24 MP JPEG in a 1920 x 1080 view. One frame of the fitted photo (the backdrop, the
// shown part shrunk by 2 x 2 samples a pixel and the frame round it, on the render thread's one thread) beside OpenCV
// cv::resize with INTER_AREA and libvips vips_shrink of the same part to the same size, evaluated into memory; and a
// change to the next photo (the JPEG loaded, the view fitted, the fade's target drawn, then the first cross-fade
// frame) beside a plain libjpeg-turbo decode of that file into B, G, R, A. Goals: a frame under 30 ms and no slower
// than either peer; a change within 1.3 times the decode.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/PeerSession.h"
#include "Bench/Common/SyntheticJpeg.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Src/Trevix/Album/Pages/AlbumPreview.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <jpeglib.h>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif
#ifdef TREVIX_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace
{
constexpr int VIEW_WIDTH = 1920;
constexpr int VIEW_HEIGHT = 1080;
constexpr int REPEATS = 10;
constexpr double FRAME_GOAL_MS = 30.0;
constexpr double CHANGE_GOAL = 1.3;

// The preview on a window canvas of the view's size, showing the 24 MP photo fitted; the list holds the photo twice,
// so a change loads the next entry from its file.
class CPreviewRig
{
public:
    CPreviewRig()
    {
        m_core.OnActivate(true);
        m_core.SetClientSize(VIEW_WIDTH, VIEW_HEIGHT);
        const std::wstring& szPath = CSyntheticJpeg::Get24MP().WidePath();
        if (!m_preview.Create(nullptr, &m_core, 1, wxRect(0, 0, VIEW_WIDTH, VIEW_HEIGHT), 1))
            Fail("the preview could not be created");
        m_core.AddTopSprite(&m_preview);
        m_preview.MoveSprite(0, 0, VIEW_WIDTH, VIEW_HEIGHT);
        m_preview.AddItem(szPath);
        m_preview.AddItem(szPath);
        m_preview.SetCurItem(szPath);
        if (!m_preview.GetPhoto() || !m_preview.FindBestFit() || !m_preview.DrawBitmap(&m_preview.m_bmpCavas))
            Fail("the photo could not be shown");
    }

    CSAlbumPreview& Preview() { return m_preview; }
    // The part shown and the size it is drawn at.
    wxRect Part() const { return m_preview.m_rectSrcShow; }
    wxSize Drawn() const { return m_preview.GetDisplayRect().GetSize(); }

    // One frame of the shown photo.
    bool Frame() { return m_preview.DrawBitmap(&m_preview.m_bmpCavas); }
    // A change to the other entry and its first cross-fade frame.
    bool Change()
    {
        const int nIndex = m_preview.GetCurIndex();
        m_preview.ChangePhoto(true);
        m_preview.RenderBaseLayer(0);
        // The remaining fade frames and the full redraw, outside what a change costs the user before it shows.
        return m_preview.GetCurIndex() != nIndex;
    }
    void FinishFade()
    {
        while (m_preview.GetState() != CSAlbumPreview::STATE_SHOWN)
            m_preview.RenderBaseLayer(0);
    }

private:
    static void Fail(const char* pszWhat)
    {
        std::printf("%s (resources beside the benchmark?)\n", pszWhat);
        std::exit(1);
    }

    CRenderCore m_core;
    CSAlbumPreview m_preview;
};

CPreviewRig& Rig()
{
    static CPreviewRig s_rig;
    return s_rig;
}

// libjpeg-turbo's decode of the file (read from disk each time) into B, G, R, A rows.
bool DecodeWithTurbo(const std::string& szPath, std::vector<uint8_t>* pPixels)
{
    std::ifstream file(szPath, std::ios::binary);
    const std::vector<uint8_t> rgBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (rgBytes.empty())
        return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, rgBytes.data(), static_cast<unsigned long>(rgBytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    const size_t nStride = size_t(cinfo.output_width) * 4;
    pPixels->resize(nStride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height)
    {
        JSAMPROW row = pPixels->data() + nStride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

#ifdef TREVIX_HAVE_OPENCV
bool ShrinkWithOpenCv(const CHalvicImage8& photo, const wxRect& rcPart, wxSize size, cv::Mat* pOut)
{
    const cv::Mat src(static_cast<int>(photo.m_nHeight), static_cast<int>(photo.m_nWidth), CV_8UC4, photo.m_pBits);
    cv::resize(src(cv::Rect(rcPart.x, rcPart.y, rcPart.width, rcPart.height)), *pOut,
               cv::Size(size.GetWidth(), size.GetHeight()), 0, 0, cv::INTER_AREA);
    return !pOut->empty();
}
#endif

#ifdef TREVIX_HAVE_VIPS
bool ShrinkWithVips(const CHalvicImage8& photo, const wxRect& rcPart, wxSize size)
{
    VipsImage* pIn = vips_image_new_from_memory(photo.m_pBits, photo.m_nbyteSize, static_cast<int>(photo.m_nWidth),
                                                static_cast<int>(photo.m_nHeight), 4, VIPS_FORMAT_UCHAR);
    VipsImage* pPart = nullptr;
    VipsImage* pOut = nullptr;
    bool bOk = false;
    if (pIn && vips_extract_area(pIn, &pPart, rcPart.x, rcPart.y, rcPart.width, rcPart.height, nullptr) == 0 &&
        vips_shrink(pPart, &pOut, double(rcPart.width) / size.GetWidth(), double(rcPart.height) / size.GetHeight(),
                    nullptr) == 0)
    {
        size_t nBytes = 0;
        void* pBuf = vips_image_write_to_memory(pOut, &nBytes);
        bOk = pBuf && nBytes > 0;
        g_free(pBuf);
    }
    for (VipsImage* p : {pOut, pPart, pIn})
        if (p)
            g_object_unref(p);
    return bOk;
}
#endif

void BM_FittedFrame(benchmark::State& state)
{
    CPreviewRig& rig = Rig();
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.Frame());
}
BENCHMARK(BM_FittedFrame)->Unit(benchmark::kMillisecond);

void BM_ChangePhoto(benchmark::State& state)
{
    CPreviewRig& rig = Rig();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(rig.Change());
        state.PauseTiming();
        rig.FinishFade();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChangePhoto)->Unit(benchmark::kMillisecond);

void Summary()
{
    CPreviewRig& rig = Rig();
    [[maybe_unused]] const CHalvicImage8& photo = *rig.Preview().GetPhoto(); // the peers shrink the same pixels
    const wxRect rcPart = rig.Part();
    const wxSize size = rig.Drawn();
    char szLabel[128];
    std::snprintf(szLabel, sizeof(szLabel), "fitted frame, part %dx%d drawn %dx%d", rcPart.width, rcPart.height,
                  size.GetWidth(), size.GetHeight());
    const double dFrame = BenchReport::TimeMs([&] { rig.Frame(); }, REPEATS);
#ifdef TREVIX_HAVE_OPENCV
    cv::Mat shrunk;
    const double dOpenCv = BenchReport::TimeMs([&] { ShrinkWithOpenCv(photo, rcPart, size, &shrunk); }, REPEATS);
    BenchReport::PrintPair(std::string(szLabel), dFrame, dOpenCv, "cv::resize INTER_AREA");
#else
    BenchReport::PrintPair(std::string(szLabel), dFrame, -1, "OpenCV");
#endif
#ifdef TREVIX_HAVE_VIPS
    const double dVips = BenchReport::TimeMs([&] { ShrinkWithVips(photo, rcPart, size); }, REPEATS);
    BenchReport::PrintPair(std::string(szLabel), dFrame, dVips, "vips_shrink");
#else
    BenchReport::PrintPair(std::string(szLabel), dFrame, -1, "libvips");
#endif
    std::printf("frame goal: under %.0f ms: %s\n", FRAME_GOAL_MS, dFrame < FRAME_GOAL_MS ? "met" : "missed");

    std::vector<double> rgChange;
    for (int i = 0; i < REPEATS; ++i)
    {
        rgChange.push_back(BenchReport::TimeMs([&] { rig.Change(); }, 1));
        rig.FinishFade();
    }
    std::sort(rgChange.begin(), rgChange.end());
    const double dChange = rgChange[rgChange.size() / 2];
    std::vector<uint8_t> rgPixels;
    const std::string& szPath = CSyntheticJpeg::Get24MP().Path();
    const double dDecode = BenchReport::TimeMs([&] { DecodeWithTurbo(szPath, &rgPixels); }, REPEATS);
    BenchReport::PrintPair("change to the next 24 MP JPEG (load and first frame, median)", dChange, dDecode,
                           "libjpeg-turbo decode");
    std::printf("change goal: within %.1fx the decode: %s (%.2fx)\n", CHANGE_GOAL,
                dChange <= CHANGE_GOAL * dDecode ? "met" : "missed", dDecode > 0 ? dChange / dDecode : 0.0);
}
} // namespace

int main(int argc, char** argv)
{
    PeerSession::CPeerSession peers(&argc, &argv);
    if (!peers.IsReady())
        return 1;
    PrepareBlendingTable();
    return BenchMain::RunCasesThenSummary(argc, argv, Summary);
}
