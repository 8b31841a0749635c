// Text to coverage masks: one line with width limit and ".." cutting, multi-line text with escapes and wrapping,
// the line splitter, and the cache of rendered lines. The backend is used only under the resource lock; cache hits
// take the cache's own lock and never wait for a text being drawn.
#include <algorithm>
#include <cstring>

#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/PangoTextRasterizer.h"

namespace
{
// Texts count with at most this many characters: one line with 1023, a multi-line text with 4095.
constexpr size_t MAX_LINE_CHARS = 1023;
constexpr size_t MAX_MULTILINE_CHARS = 4095;
constexpr size_t LINE_BUFFER_CHARS = 1024;
// A requested size is drawn this many points smaller: the layouts were measured with it.
constexpr int DRAWN_SIZE_REDUCTION = 2;
// A font larger than this falls back to it before the text is cut (when shrinking is allowed).
constexpr int SHRINK_SIZE = 13;
// Below this width limit there is no room for any text with "..", so ".." alone is shown.
constexpr int MIN_CUT_WIDTH = 32;
// A measurement outside 0..65535 is taken as this square box.
constexpr int BAD_EXTENT = 32;
constexpr int MAX_EXTENT = 65535;
// A wrapped piece holds at most this many characters.
constexpr int MAX_PIECE_CHARS = 255;
constexpr const wchar_t* CUT_MARK = L"..";

// Faces that draw away from their measured box, and how far down (in multiples of the text height) their glyphs
// are read: offset = numerator * h / denominator, truncating toward zero. First match wins.
struct FONT_ORIGIN
{
    const char* pszFace;
    int nNumerator;
    int nDenominator;
};
const FONT_ORIGIN s_AdjustionData[] = {
    {"STIXIntegralsD", 2, 1},       {"STIXIntegralsUpD", 2, 1},     {"STIXSizeTwoSym", 2, 1},
    {"STIXNonUnicode", 1, 2},       {"STIXSizeOneSym", 1, 1},       {"Diwan Kufi", 1, 2},
    {"STIXSizeFourSym", 2, 1},      {"STIXSizeThreeSym", 4, 1},     {"Academy Engraved LET", -1, 1},
    {"Adobe Caslon Pro", -1, 1},    {"Adobe Garamond Pro", -1, 1},  {"Adobe Hebrew", -1, 1},
    {"Al Bayan", 1, 4},             {"Al Nile", -1, 4},             {"Al Tarikh", -2, 1},
    {"Apple Braille", -1, 1},       {"Apple Symbols", -3, 2},       {"Arial Hebrew", -1, 1},
    {"Baskerville Old Face", -1, 1}, {"Bauhaus 93", -1, 1},         {"Birch Std", -1, 1},
    {"Beirut", -1, 1},              {"Chaparral Pro", -1, 1},       {"Charlemagne Std", -3, 2},
    {"Courier New", -1, 2},         {"Corsiva Hebrew", -2, 1},      {"DIN Condensed", -1, 1},
    {"Damascus", -2, 1},            {"Farah", -1, 1},               {"Farisi", 1, 1},
    {"GB18030 Bitmap", 1, 1},       {"Giddyup Std", -1, 1},         {"Gujarati Sangam MN", -1, 1},
    {"DecoType Naskh", 3, 2},       {"Diwan Kufi", 3, 1},           {"HeadLineA", -1, 1},
    {"Hei", -1, 2},                 {"Helvetica", -1, 10},          {"Helvetica CY", -1, 1},
};

bool FaceEquals(const std::wstring& szFace, const char* pszName)
{
    const size_t n = std::strlen(pszName);
    if (szFace.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (szFace[i] != static_cast<unsigned char>(pszName[i]))
            return false;
    return true;
}

// The box read back for a text of measured height h: one pixel of margin above and below, moved by the face's
// origin offset. Returns the top of the box relative to the text's own top.
int AdjustFontOrigin(const TEXT_FONT& font, int& nHeight)
{
    const int h = nHeight;
    int nTop = -1;
    nHeight = h + 2;
    for (const FONT_ORIGIN& origin : s_AdjustionData)
        if (FaceEquals(font.szFace, origin.pszFace))
        {
            // Multiplied before dividing so the fraction survives integer arithmetic: Helvetica at
            // h = 25 gives -25 / 10 = -2, so the box starts at -3 and is 27 high. It uses h
            // because nHeight already has the margin added.
            nTop += origin.nNumerator * h / origin.nDenominator;
            break;
        }
    return nTop;
}

// True where a wrapped line may start. ASCII letters, digits and the signs 33 to 47, such as
// comma, full stop and hyphen, do not break, nor do the codes 127 to 512; everything above 512
// does, so CJK text can break between characters without blanks.
bool IsBreakChar(wchar_t c)
{
    const uint32_t u = static_cast<uint32_t>(c);
    return u < 33 || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 126) || u > 512;
}

void ClearImage(CHalvicImage8* pImage)
{
    // A backend may write only the covered pixels, as the fixed-cell one does, so the whole mask
    // is reset before anything is drawn or copied into it.
    std::fill(pImage->m_pBits, pImage->m_pBits + pImage->m_nTotalPixel, CPixel8());
}

// Whatever RenderLine is given that changes the mask must be in the key. The \x1 marks keep fields
// apart: without the second, width 10 with text "1a" and width 101 with text "a" would give the
// same key. The point size needs none after it, since a letter ends it.
std::wstring CacheKey(const TEXT_FONT& font, const std::wstring& szText, int nMaxWidth, bool bShrink)
{
    std::wstring sz = font.szFace;
    sz += L'\x1';
    sz += std::to_wstring(font.nPointSize);
    sz += font.bBold ? L'B' : L'N';
    sz += font.bItalic ? L'I' : L'R';
    sz += bShrink ? L'S' : L'F';
    sz += std::to_wstring(nMaxWidth);
    sz += L'\x1';
    sz += szText;
    return sz;
}
} // namespace

// Copies the next line to pszDst, which must hold LINE_BUFFER_CHARS characters, and returns where
// to go on, or null at the end of the text. A line over 1023 characters is split, and its
// remainder comes with the next call.
const wchar_t* GetLine(const wchar_t* pszSrc, wchar_t* pszDst)
{
    if (!pszSrc || *pszSrc == 0)
        return nullptr;
    size_t n = 0;
    while (*pszSrc && *pszSrc != L'\r' && *pszSrc != L'\n' && n < LINE_BUFFER_CHARS - 1)
        pszDst[n++] = *pszSrc++;
    pszDst[n] = 0;
    // A whole run of line ends counts as one, so "A\n\nB" yields A and B with no empty line
    // between them; only a break at the very start gives an empty line.
    while (*pszSrc == L'\r' || *pszSrc == L'\n')
        ++pszSrc;
    return pszSrc;
}

std::wstring ExpandTextEscapes(const std::wstring& szText)
{
    std::wstring sz;
    sz.reserve(szText.size());
    for (size_t i = 0; i < szText.size(); ++i)
    {
        if (szText[i] != L'\\')
        {
            sz.push_back(szText[i]);
            continue;
        }
        if (i + 1 >= szText.size())
            break;
        const wchar_t c = szText[++i];
        // The character after the backslash is used up in every case, so an unknown escape becomes
        // one blank: a backslash and "t" between "a" and "b" give "a b".
        sz.push_back(c == L'\\' ? L'\\' : c == L'n' ? L'\n' : c == L'r' ? L'\r' : L' ');
    }
    return sz;
}

// Creates the Pango backend on first use, unless one was installed. Callers hold m_csRes for the
// creation and for as long as they use the reference, because SetTextRasterizer can replace the
// object.
ITextRasterizer& CBasicImageResource::Rasterizer()
{
    if (!m_pRasterizer)
        m_pRasterizer = std::make_shared<CPangoTextRasterizer>();
    return *m_pRasterizer;
}

void CBasicImageResource::SetTextRasterizer(std::shared_ptr<ITextRasterizer> pRasterizer)
{
    std::lock_guard<std::recursive_mutex> lock(m_csRes);
    m_pRasterizer = std::move(pRasterizer);
    // The cache key does not name the backend, so masks from the old one would still be found.
    // m_csCache is taken inside m_csRes here; code holding m_csCache must not ask for m_csRes, or
    // two threads could block each other.
    ClearTextCache();
}

void CBasicImageResource::ClearTextCache()
{
    std::lock_guard<std::mutex> lock(m_csCache);
    m_mapCache.clear();
    m_lruCache.clear();
    m_nCachePixels = 0;
}

size_t CBasicImageResource::GetTextCacheCount() const
{
    std::lock_guard<std::mutex> lock(m_csCache);
    return m_mapCache.size();
}

// On a miss pBmp and pbCut stay untouched. A hit copies the pixels out, so the caller's mask does
// not depend on the entry living on.
bool CBasicImageResource::LookUpCache(const std::wstring& szKey, CHalvicImage8* pBmp, bool* pbCut)
{
    std::lock_guard<std::mutex> lock(m_csCache);
    auto it = m_mapCache.find(szKey);
    if (it == m_mapCache.end())
        return false;
    TEXT_CACHE_ENTRY& entry = *it->second;
    if (!pBmp->Create(entry.nWidth, entry.nHeight))
        return false;
    std::copy(entry.rgPixels.begin(), entry.rgPixels.end(), pBmp->m_pBits);
    if (pbCut)
        *pbCut = entry.bCut;
    // Moves the key to the front as the most recently used. Splicing relinks the node without
    // copying it, so entry.itLru stays valid.
    m_lruCache.splice(m_lruCache.begin(), m_lruCache, entry.itLru);
    return true;
}

void CBasicImageResource::StoreInCache(const std::wstring& szKey, const CHalvicImage8* pBmp, bool bCut)
{
    const size_t nPixels = pBmp->m_nTotalPixel;
    // A mask larger than a quarter of the budget would push out too many others to be worth keeping.
    if (nPixels > TEXT_CACHE_PIXELS / 4)
        return;
    std::lock_guard<std::mutex> lock(m_csCache);
    // Two threads can miss the same key and both draw it. The second result is discarded here,
    // otherwise the list would hold the key twice and no longer match the map.
    if (m_mapCache.count(szKey))
        return;
    // Drops the least recently used entries until both the count and the pixel budget have room. A
    // mask is at most a quarter of the budget, so it fits at the latest when the cache is empty.
    while (!m_lruCache.empty() &&
           (m_mapCache.size() >= TEXT_CACHE_ENTRIES || m_nCachePixels + nPixels > TEXT_CACHE_PIXELS))
    {
        auto itOld = m_mapCache.find(m_lruCache.back());
        m_nCachePixels -= itOld->second->rgPixels.size();
        m_mapCache.erase(itOld);
        m_lruCache.pop_back();
    }
    auto pEntry = std::make_unique<TEXT_CACHE_ENTRY>();
    pEntry->nWidth = pBmp->m_nWidth;
    pEntry->nHeight = pBmp->m_nHeight;
    pEntry->rgPixels.assign(pBmp->m_pBits, pBmp->m_pBits + nPixels);
    pEntry->bCut = bCut;
    m_lruCache.push_front(szKey);
    pEntry->itLru = m_lruCache.begin();
    m_nCachePixels += nPixels;
    m_mapCache.emplace(szKey, std::move(pEntry));
}

bool CBasicImageResource::StringToBitmap(const wchar_t* pszText, CHalvicImage8* pBmp, const wchar_t* pszFace,
                                         int nSize, int nMaxWidth, bool* pbCut, bool bBold)
{
    if (!pBmp)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_csRes);
    if (!pszText || !*pszText)
    {
        // An empty text keeps the line's height, so stacked lines keep their rhythm.
        if (!pBmp->Create(1, nSize > 0 ? nSize : 1))
            return false;
        ClearImage(pBmp);
        if (pbCut)
            *pbCut = false;
        return true;
    }
    TEXT_FONT font;
    font.szFace = pszFace ? pszFace : GetDefaultFontName();
    font.nPointSize = nSize > 0 ? nSize : GetDefaultFontSize();
    font.bBold = bBold;
    return StringToBitmapFromFont(font, pszText, pBmp, nMaxWidth, pbCut, true);
}

bool CBasicImageResource::StringToBitmapFromFont(const TEXT_FONT& font, const wchar_t* pszText, CHalvicImage8* pBmp,
                                                 int nMaxWidth, bool* pbCut, bool bShrink)
{
    if (!pBmp)
        return false;
    std::wstring szText = pszText ? pszText : L"";
    if (szText.size() > MAX_LINE_CHARS)
        szText.resize(MAX_LINE_CHARS);
    const std::wstring szKey = CacheKey(font, szText, nMaxWidth, bShrink);
    if (LookUpCache(szKey, pBmp, pbCut))
        return true;
    // Kept locally because the cache needs the flag even when the caller passes no pbCut.
    bool bCut = false;
    if (!RenderLine(font, szText, pBmp, nMaxWidth, &bCut, bShrink))
        return false;
    if (pbCut)
        *pbCut = bCut;
    StoreInCache(szKey, pBmp, bCut);
    return true;
}

// Measures the text, shrinks or cuts it when its width reaches nMaxWidth, then draws it into a box
// of the final measurement. A limit of zero or less means no limit.
bool CBasicImageResource::RenderLine(const TEXT_FONT& fontIn, std::wstring szText, CHalvicImage8* pBmp, int nMaxWidth,
                                     bool* pbCut, bool bShrink)
{
    TEXT_FONT font = fontIn;
    font.nPointSize -= DRAWN_SIZE_REDUCTION;

    std::lock_guard<std::recursive_mutex> lock(m_csRes);
    ITextRasterizer& rasterizer = Rasterizer();
    int nWidth = 0, nHeight = 0;
    if (!rasterizer.MeasureText(font, szText, nWidth, nHeight) || nWidth < 0 || nHeight < 0 ||
        nWidth > MAX_EXTENT || nHeight > MAX_EXTENT)
        nWidth = nHeight = BAD_EXTENT;
    *pbCut = false;
    if (nMaxWidth > 0 && nWidth >= nMaxWidth)
    {
        if (bShrink && font.nPointSize > SHRINK_SIZE)
        {
            // Starts from fontIn, as the call takes off the two points again. A request of 20 is
            // tried at 18, then at 11; since 11 is not above SHRINK_SIZE, the call cannot recurse
            // further. A request of 15 is tried at 13 and goes straight to cutting.
            TEXT_FONT smaller = fontIn;
            smaller.nPointSize = SHRINK_SIZE;
            return RenderLine(smaller, szText, pBmp, nMaxWidth, pbCut, bShrink);
        }
        *pbCut = true;
        if (nMaxWidth >= MIN_CUT_WIDTH)
        {
            if (szText.size() == 1)
            {
                szText += CUT_MARK;
                rasterizer.MeasureText(font, szText, nWidth, nHeight);
            }
            else
            {
                // At least two characters give way to the mark. With 7-pixel cells and a limit of
                // 40, "abcdefghij" (70 wide) is tried down to "abc..", 35 wide. nWidth and nHeight
                // keep the last measurement and so become the box.
                bool bFitted = false;
                // Longest first; the last try is ".." alone.
                for (int n = static_cast<int>(szText.size()) - 2; n >= 0; --n)
                {
                    const std::wstring szTry = szText.substr(0, n) + CUT_MARK;
                    rasterizer.MeasureText(font, szTry, nWidth, nHeight);
                    if (nWidth < nMaxWidth && n > 0)
                    {
                        szText = szTry;
                        bFitted = true;
                        break;
                    }
                }
                // No character fits beside the mark, so a blank is drawn in the box last measured,
                // that of "..".
                if (!bFitted)
                    szText = L" ";
            }
        }
        else
            szText = CUT_MARK; // the box keeps the full text's size
    }
    const int nTop = AdjustFontOrigin(font, nHeight);
    if (!pBmp->Create(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight)))
        return false;
    ClearImage(pBmp);
    // nTop is the box top seen from the text, so its negative is the text's row in the box: for a
    // face not in the table nTop is -1, and a text 13 high starts at row 1 of 15.
    return rasterizer.DrawText(font, szText, -nTop, pBmp);
}

bool CBasicImageResource::MultiLineStringToBitmap(CHalvicImage8* pBmp, const wchar_t* pszText, int nMaxWidth,
                                                  const wchar_t* pszFace, int nSize)
{
    if (!pBmp)
        return false;
    if (!pszText || !*pszText)
    {
        if (!pBmp->Create(1, 1))
            return false;
        ClearImage(pBmp);
        return true;
    }
    const wchar_t* pszUseFace = pszFace ? pszFace : GetDefaultFontName();
    const int nUseSize = nSize > 0 ? nSize : GetDefaultFontSize();
    std::wstring szRaw(pszText);
    if (szRaw.size() > MAX_MULTILINE_CHARS)
        szRaw.resize(MAX_MULTILINE_CHARS);
    const std::wstring szExpanded = ExpandTextEscapes(szRaw);

    std::vector<std::unique_ptr<CHalvicImage8>> rgLines;
    auto renderPiece = [&](const std::wstring& szPiece) {
        auto pLine = std::make_unique<CHalvicImage8>();
        if (!StringToBitmap(szPiece.c_str(), pLine.get(), pszUseFace, nUseSize, 0, nullptr, true))
            return false;
        rgLines.push_back(std::move(pLine));
        return true;
    };
    // Must match what renderPiece asks for in face, size and bold. RenderLine then draws two
    // points smaller than the size measured here.
    const TEXT_FONT measureFont{pszUseFace, nUseSize, true};

    wchar_t szLine[LINE_BUFFER_CHARS];
    const wchar_t* pszNext = szExpanded.c_str();
    while ((pszNext = GetLine(pszNext, szLine)) != nullptr)
    {
        std::wstring szRest(szLine);
        if (nMaxWidth == 0)
        {
            if (!renderPiece(szRest))
                break;
            continue;
        }
        while (!szRest.empty())
        {
            const int n = static_cast<int>(szRest.size());
            // Starting at 2 ensures progress: the k - 1 taken below is at least 1, so each round
            // removes something from szRest.
            int k = 2;
            int nBreak = -1;
            {
                std::lock_guard<std::recursive_mutex> lock(m_csRes);
                ITextRasterizer& rasterizer = Rasterizer();
                int nWidth = 0, nHeight = 0;
                while (k < n && rasterizer.MeasureText(measureFont, szRest.substr(0, k), nWidth, nHeight) &&
                       nWidth < nMaxWidth)
                {
                    // The break character opens the next piece. "hello world" with 7-pixel cells
                    // and a limit of 60 stops at k = 9 (63 wide) with nBreak = 5, giving "hello"
                    // and then " world", whose leading blank is removed below.
                    if (IsBreakChar(szRest[k]))
                        nBreak = k;
                    ++k;
                }
            }
            if (k < n)
                k = nBreak >= 0 ? nBreak : k - 1;
            // Applied after the choice of break; a longer piece leaves k below n, so the remainder
            // goes through the loop again.
            k = std::min(k, MAX_PIECE_CHARS);
            std::wstring szPiece = szRest.substr(0, static_cast<size_t>(k));
            if (!szPiece.empty() && szPiece[0] == L' ')
                szPiece.erase(0, 1);
            renderPiece(szPiece); // a piece that fails is dropped
            if (k >= n)
                break;
            szRest.erase(0, static_cast<size_t>(k));
        }
    }
    if (rgLines.empty())
        return true;
    uint32_t nWidth = 0, nHeight = 0;
    for (const auto& pLine : rgLines)
    {
        nWidth = std::max(nWidth, pLine->m_nWidth);
        nHeight += pLine->m_nHeight;
    }
    if (!pBmp->Create(nWidth, nHeight))
        return false;
    ClearImage(pBmp);
    uint32_t y = 0;
    for (const auto& pLine : rgLines)
    {
        for (uint32_t row = 0; row < pLine->m_nHeight; ++row)
            std::copy(pLine->GetBuffer(0, row), pLine->GetBuffer(0, row) + pLine->m_nWidth, pBmp->GetBuffer(0, y + row));
        y += pLine->m_nHeight;
    }
    return true;
}
