// The tooltip sprite: text tips of one or more lines on a skinned background, and picture tips.
#include "Lib/RenderWindow/Controls/Text/Tip.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
constexpr int SKIN_TEXT = 4;
} // namespace

CSTip::CSTip() = default;

CSTip::~CSTip() = default;

// Both backgrounds are loaded before the base class finishes its part, so if either picture is
// missing the creation fails and the base OnCreate never runs.
bool CSTip::OnCreate()
{
    const CBasicImageResource& res = g_App.m_BasicRes;
    if (!m_imgBack.LoadFile(res.GetResourcePath(L"tip.png").c_str()) ||
        !m_imgPointBack.LoadFile(res.GetResourcePath(L"tippoint.png").c_str()))
        return false;
    m_nClassID = 0;
    return CMessageSprite::OnCreate();
}

void CSTip::FreeCanvas()
{
    // The render lock is taken before the sprite's own lock; keep that order. ShowTipAt already
    // holds the render lock when it gets here, so this relies on one thread being able to take it
    // twice.
    CRenderLock lock(m_pTopWnd);
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_bmpCavas.Free();
}

bool CSTip::CreateFromText(const wchar_t* pszText, bool bPointer)
{
    const std::wstring szSource(pszText ? pszText : L"");
    // Keyed by the text and the pointer setting: the same text asked for with the other background is rebuilt.
    if (szSource == m_szSource && bPointer == m_bPointer && m_imgText.m_pBits)
        return true;
    // Without canvas pixels RenderBaseLayer returns at once, so nothing is painted from the old
    // tip while the new one is being built.
    FreeCanvas();
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // RenderBaseLayer looks at the ready-made picture first, so one left from an earlier
        // picture tip would be painted in place of this text.
        m_imgTip.Free();
    }
    m_szSource = szSource;
    std::vector<wchar_t> field(TEXT_FIELD_CHARS);
    sscpy(field.data(), TEXT_FIELD_CHARS, szSource.c_str());
    m_szText = ExpandTextEscapes(field.data());

    std::vector<std::wstring> rgLines;
    std::vector<wchar_t> line(TEXT_FIELD_CHARS);
    // The loop condition both fetches a line into the buffer and moves p on to the next one; null
    // ends the text.
    for (const wchar_t* p = m_szText.c_str(); (p = GetLine(p, line.data())) != nullptr;)
        rgLines.emplace_back(line.data());

    CBasicImageResource& res = g_App.m_BasicRes;
    std::vector<std::unique_ptr<CHalvicImage8>> rgPictures;
    for (const std::wstring& szLine : rgLines)
    {
        auto pPicture = std::make_unique<CHalvicImage8>();
        // A lone line is wrapped at WRAP_WIDTH. With several lines each is rendered unwrapped, so
        // the line breaks of the text alone decide the rows.
        const bool bOk = rgLines.size() == 1
                             ? res.MultiLineStringToBitmap(pPicture.get(), szLine.c_str(), WRAP_WIDTH, nullptr, 0)
                             : res.StringToBitmap(szLine.c_str(), pPicture.get(), nullptr, 0, 0, nullptr, false);
        if (!bOk)
            break;
        rgPictures.push_back(std::move(pPicture));
    }
    if (rgPictures.empty())
        return true;

    // The block is as wide as the widest line and as high as all lines together: lines of 40 x 16
    // and 60 x 16 give 60 x 32, the second starting at row 16.
    uint32_t nWidth = 0, nHeight = 0;
    for (const auto& p : rgPictures)
    {
        nWidth = std::max(nWidth, p->m_nWidth);
        nHeight += p->m_nHeight;
    }
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (!m_imgText.Create(nWidth, nHeight))
            return false;
        // Lines are copied in at the left edge, so the room to the right of a shorter one has to
        // be filled here.
        std::fill_n(m_imgText.m_pBits, m_imgText.m_nTotalPixel, CPixel8());
        uint32_t y = 0;
        for (const auto& p : rgPictures)
        {
            for (uint32_t row = 0; row < p->m_nHeight; row++)
                std::copy_n(p->GetBuffer(0, static_cast<int>(row)), p->m_nWidth,
                            m_imgText.GetBuffer(0, static_cast<int>(y + row)));
            y += p->m_nHeight;
        }
        m_bPointer = bPointer;
    }
    SetRedrawFlag();
    return true;
}

// Switches the tip from text to picture. The text picture and its key are dropped first, so the
// next text tip is rendered anew even if its text was the last one shown.
bool CSTip::CreateFromImage(const CHalvicImage8* pPicture)
{
    FreeCanvas();
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_imgText.Free();
    m_szSource.clear();
    if (!pPicture || !m_imgTip.DuplicateFrom(pPicture))
        return false;
    SetRedrawFlag();
    return true;
}

bool CSTip::RenderBaseLayer(unsigned int /*now*/)
{
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    if (m_imgTip.m_pBits)
    {
        CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgTip, 0, 0, true, wxRect(), 256);
        UpdateRectangle(wxRect(), true);
        return true;
    }
    if (!m_imgText.m_pBits)
        return false;
    const bool bPointer = m_bPointer;
    if (!g_App.m_BasicRes.ExpandImage(&m_bmpCavas, bPointer ? &m_imgPointBack : &m_imgBack,
                                      bPointer ? POINTER_CORNER_X : 0, bPointer ? POINTER_CORNER_Y : 0))
        return false;
    const int W = static_cast<int>(m_bmpCavas.m_nWidth);
    int H = static_cast<int>(m_bmpCavas.m_nHeight);
    // Only the alpha changes, and before the text is blended on top. On a 60 x 30 canvas this
    // covers columns 2 to 57 and rows 2 to 27.
    if (m_bOpaque)
        for (int y = OPAQUE_EDGE; y < H - OPAQUE_EDGE; y++)
            for (int x = OPAQUE_EDGE; x < W - OPAQUE_EDGE; x++)
                m_bmpCavas.GetBuffer(x, y)->a = 255;
    const int Tw = static_cast<int>(m_imgText.m_nWidth);
    const int Th = static_cast<int>(m_imgText.m_nHeight);
    int nTop = 0;
    if (bPointer)
    {
        // The pointer's rows are taken off the height for centring and added back as an offset. On
        // a canvas 35 high, a text 20 high starts at (30 - 20) / 2 + 5 = 10, in the middle of the
        // part below the pointer.
        H -= POINTER_HEIGHT;
        nTop = POINTER_HEIGHT;
    }
    // A text wider or higher than the tip is not drawn.
    if (Tw <= W && Th <= H)
        CBasicImageResource::BlendText(&m_bmpCavas, &m_imgText, (W - Tw) / 2, (H - Th) / 2 + nTop,
                                       g_App.m_Skin.m_rgSkinColor[SKIN_TEXT], wxRect());
    UpdateRectangle(wxRect(), true);
    return true;
}

// The source text stays behind, but CreateFromText also asks for a text picture with pixels, so
// the same text is rendered again after this.
void CSTip::Free(bool bAll)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_imgBack.Free();
        m_imgPointBack.Free();
        m_imgText.Free();
        m_imgTip.Free();
    }
    CMessageSprite::Free(bAll);
}
