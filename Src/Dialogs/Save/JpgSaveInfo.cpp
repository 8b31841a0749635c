// The information panel of the JPEG save dialog: two bars comparing the source's size with the JPEG's, each followed
// by its size and compression ratio, the quality used, and, when the picture was shrunk, its new size with a sketch of
// the old and new proportions. Render thread, under the dialog's lock; it reads only the figures the step end copied
// under that lock, and renders the texts once per finished run.
#include <algorithm>
#include <string>

#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"
#include "Src/Dialogs/Save/JpgSaveDlg.h"
#include "Src/Dialogs/Save/JpgSaveRules.h"

namespace
{
// Texts are cut to this many characters before they are rendered.
constexpr size_t INFO_TEXT_MAX = 256;
constexpr int BAR_HEIGHT = 20;
constexpr int ROW_STEP = 24;      // from one bar to the next, and to the quality line
constexpr int QUALITY_STEP = 20;  // from the quality line to the size line
constexpr int TEXT_GAP = 5;       // between a bar's end and its text
constexpr int BAR_TEXT_ROOM = 10; // kept free right of the longest bar's text
constexpr int SKETCH_GAP = 10;    // between the size line and the sketch
constexpr double BYTES_PER_KB = 1024.0;
const CPixel8 SOURCE_BAR(80, 80, 80, 255);
const CPixel8 JPEG_BAR(128, 192, 128, 255);
const CPixel8 SKETCH_FRAME(60, 60, 60, 255);
const CPixel8 SKETCH_BOX(128, 128, 128, 255);
constexpr int FULL_OPACITY = 255;
// Skin greys of the texts: the first for the JPEG's line, the third for the others.
constexpr int GREY_JPEG = 0;
constexpr int GREY_OTHER = 2;
// The program's own formats, used when a language file's text does not fit the arguments.
const wchar_t* const ORG_FILE_FALLBACK = L"Original file: %.1f KB (1:%.1f)";
const wchar_t* const ORG_IMAGE_FALLBACK = L"Original image: %.1f KB";
const wchar_t* const CUR_FILE_FALLBACK = L"JPEG file: %.1f KB (1:%.1f)";
const wchar_t* const QUALITY_FALLBACK = L"Quality: %d";
const wchar_t* const SIZE_FALLBACK = L"New size: %d x %d";

bool RenderLine(CHalvicImage8* pLine, const std::wstring& szText)
{
    return g_App.m_BasicRes.StringToBitmap(szText.substr(0, INFO_TEXT_MAX).c_str(), pLine, nullptr, 0, 0, nullptr,
                                           false);
}
} // namespace

bool CJpgSaveDlg::PreparePreview()
{
    // The flattened document has the canvas's size.
    const uint64_t nRaw = static_cast<uint64_t>(m_BmpBefore.m_nWidth) * m_BmpBefore.m_nHeight * 3;
    const uint64_t nCur =
        m_nResultSize + (m_pMetaData ? m_pMetaData->GetEstimateMetaSizeInFile(static_cast<int>(m_nExifMode)) : 0);
    const std::wstring szOrg =
        m_bHasOrgFile ? SafeFormat(Str("orgfileinfo"), {m_nOrgSize / BYTES_PER_KB, JpegPanelRatio(nRaw, m_nOrgSize)},
                                   ORG_FILE_FALLBACK)
                      : SafeFormat(Str("orgimageinfo"), {m_nOrgSize / BYTES_PER_KB}, ORG_IMAGE_FALLBACK);
    const std::wstring szCur = SafeFormat(
        Str("curfileinfo"), {static_cast<double>(nCur) / BYTES_PER_KB, JpegPanelRatio(nRaw, nCur)}, CUR_FILE_FALLBACK);
    const int nQuality = m_nResultQuality != 0 ? m_nResultQuality : m_nResultRecordQuality;
    if (!RenderLine(&m_BmpOrgInfo, szOrg) || !RenderLine(&m_BmpCurInfo, szCur) ||
        !RenderLine(&m_BmpQualityInfo, SafeFormat(Str("actquality"), {nQuality}, QUALITY_FALLBACK)))
        return false;
    if (static_cast<uint64_t>(m_nResultWidth) * static_cast<uint64_t>(m_nResultHeight) ==
        static_cast<uint64_t>(m_BmpBefore.m_nWidth) * m_BmpBefore.m_nHeight)
    {
        m_BmpSizeInfo.Free();
        return true;
    }
    return RenderLine(&m_BmpSizeInfo,
                      SafeFormat(Str("imagesizechanged"), {m_nResultWidth, m_nResultHeight}, SIZE_FALLBACK));
}

void CJpgSaveDlg::DrawPreview()
{
    if ((!m_BmpOrgInfo.m_pBits || !m_BmpCurInfo.m_pBits || !m_BmpQualityInfo.m_pBits) && !PreparePreview())
        return;
    const bool bResized = static_cast<uint64_t>(m_nResultWidth) * static_cast<uint64_t>(m_nResultHeight) !=
                          static_cast<uint64_t>(m_BmpBefore.m_nWidth) * m_BmpBefore.m_nHeight;
    if (bResized && !m_BmpSizeInfo.m_pBits)
        return;
    const CPixel8* rgGrey = g_App.m_Skin.m_rgSkinColor;
    const uint64_t nCur =
        m_nResultSize + (m_pMetaData ? m_pMetaData->GetEstimateMetaSizeInFile(static_cast<int>(m_nExifMode)) : 0);
    int x = m_rtInfo.x;
    int y = m_rtInfo.y;
    const JPEG_PANEL_BARS bars = JpegPanelBars(m_nOrgSize, nCur, GetBarRoom());
    if (bars.nSource == 0 && bars.nJpeg == 0)
        return;
    const struct
    {
        int nWidth;
        CPixel8 color;
        const CHalvicImage8* pText;
        int nGrey;
    } rgBars[] = {{bars.nSource, SOURCE_BAR, &m_BmpOrgInfo, GREY_OTHER}, {bars.nJpeg, JPEG_BAR, &m_BmpCurInfo, GREY_JPEG}};
    for (const auto& bar : rgBars)
    {
        if (bar.nWidth > 0)
            CBasicImageResource::FillSolidRect(&m_bmpCavas, wxRect(x, y, bar.nWidth, BAR_HEIGHT) .Intersect(m_rtInfo),
                                               bar.color, FULL_OPACITY);
        CBasicImageResource::BlendText(&m_bmpCavas, bar.pText, x + bar.nWidth + TEXT_GAP,
                                       y + (BAR_HEIGHT - static_cast<int>(bar.pText->m_nHeight)) / 2,
                                       rgGrey[bar.nGrey], m_rtInfo);
        y += ROW_STEP;
    }
    CBasicImageResource::BlendText(&m_bmpCavas, &m_BmpQualityInfo, x, y, rgGrey[GREY_OTHER], m_rtInfo);
    y += QUALITY_STEP;
    if (!m_BmpSizeInfo.m_pBits)
        return;
    CBasicImageResource::BlendText(&m_bmpCavas, &m_BmpSizeInfo, x, y, rgGrey[GREY_OTHER], m_rtInfo);
    const JPEG_PANEL_SKETCH sketch =
        JpegPanelSketch(x + static_cast<int>(m_BmpSizeInfo.m_nWidth) + SKETCH_GAP, y,
                        static_cast<int>(m_BmpBefore.m_nWidth), static_cast<int>(m_BmpBefore.m_nHeight), m_nResultWidth,
                        m_nResultHeight, m_rtInfo.width);
    if (!sketch.rcFrame.IsEmpty())
    {
        CBasicImageResource::FillSolidRect(&m_bmpCavas, sketch.rcFrame, SKETCH_FRAME, FULL_OPACITY);
        CBasicImageResource::FillSolidRect(&m_bmpCavas, sketch.rcBox, SKETCH_BOX, FULL_OPACITY);
    }
}

int CJpgSaveDlg::GetBarRoom() const
{
    return m_rtInfo.width - static_cast<int>(m_BmpOrgInfo.m_nWidth) - BAR_TEXT_ROOM;
}
