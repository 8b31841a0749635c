// The text tool's layout: glyphs, lines, alignment, composite and caret geometry.
#include "Src/Trevix/Tools/Text/TextLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
constexpr uint32_t CODE_LINE_FEED = 10;
constexpr uint32_t CODE_RETURN = 13;
constexpr int QUAD = 4;
constexpr int DOUBLE = 2;
constexpr int PERCENT = 100;
constexpr int ALIGN_LEFT = 0;
constexpr int ALIGN_CENTRE = 1;
// The caret takes a click up to this many pixels left of a character's edges.
constexpr int CARET_CLICK_SHIFT = 5;
constexpr uint8_t FULL_COVERAGE = 255;

bool HasGlyph(const TEXT_CHAR& c)
{
    return c.bPrintable && c.bmpGlyph.m_pBits && c.bmpGlyph.m_nWidth > 0 && c.bmpGlyph.m_nHeight > 0;
}

// The coverage 0..255 as alpha: the square root lifts thin strokes, which the eye sees thinner than their share.
std::array<uint16_t, 256> AlphaTable()
{
    // Coverage 64 becomes 32831, about half opacity, where a straight scale would give a quarter;
    // 0 and 255 still map to 0 and 65535.
    std::array<uint16_t, 256> rg{};
    for (int v = 0; v < 256; ++v)
        rg[size_t(v)] = uint16_t(std::sqrt(double(v) / 255.0) * 65535.0);
    return rg;
}

// Moves each line as a block, so the gaps inside it stay as LayOut set them. The offset is added
// to the present x, which is why this may run only once after boxes have been placed from x 0.
void Align(TextChars& rgChars, const std::vector<TEXT_LINE>& rgLines, int nAlignment, int nImageWidth)
{
    const int nCount = int(rgChars.size());
    for (const TEXT_LINE& line : rgLines)
    {
        const int f = line.nFirst, l = line.nLast;
        if (f < 0 || l < f || l >= nCount)
            continue;
        // A single character never moves unless other characters share the text.
        if (l == f && nCount < 2)
            continue;
        const wxRect& rcLast = rgChars[size_t(l)]->rc;
        const int nLineWidth = rcLast.x + rcLast.width - rgChars[size_t(f)]->rc.x;
        // In an image 100 wide, a line of 40 moves by 30 when centred; any other alignment that
        // gets here counts as right and moves it by 60.
        const int nOffset = nAlignment == ALIGN_CENTRE ? (nImageWidth - nLineWidth) / 2 : nImageWidth - nLineWidth;
        for (int i = f; i <= l; ++i)
            rgChars[size_t(i)]->rc.x += nOffset;
    }
}
} // namespace

TEXT_CHAR::TEXT_CHAR(uint32_t nCode) : ch(nCode), rc(0, 0, 0, 0), bPrintable(!TextLayout::IsLineBreak(nCode)) {}

namespace TextLayout
{
// Each of the two codes is a break by itself, so a return followed by a line feed makes two lines
// in LayOut; the text tool's Paste drops the return.
bool IsLineBreak(uint32_t ch)
{
    return ch == CODE_LINE_FEED || ch == CODE_RETURN;
}

bool CreateFont(TEXT_FONT* pFont, const TEXT_SET& set)
{
    if (!pFont || set.szFont[0] == 0)
        return false;
    int nPoints = set.nSize;
    // The factor must match the one RenderGlyph divides by. With smoothing, size 20 asks for an 80
    // point font and size 30 for 60; size 50 stays as it is.
    if (set.bAntialias)
    {
        if (nPoints < SMOOTH_QUAD_BELOW)
            nPoints *= QUAD;
        else if (nPoints < SMOOTH_DOUBLE_BELOW)
            nPoints *= DOUBLE;
    }
    pFont->szFace.assign(set.szFont);
    pFont->nPointSize = nPoints;
    pFont->bBold = set.bBold != 0;
    pFont->bItalic = set.bItalic != 0;
    return true;
}

bool RenderGlyph(TEXT_CHAR& c, const TEXT_FONT& font, const TEXT_SET& set)
{
    if (!c.bPrintable)
        return false;
    const wchar_t szOne[2] = {wchar_t(c.ch), 0};
    CHalvicImage8 work;
    if (!g_App.m_BasicRes.StringToBitmapFromFont(font, szOne, &work, /*nMaxWidth=*/0, nullptr, /*bShrink=*/false) ||
        !work.m_pBits)
        return false;
    CHalvicImage8 glyph;
    int nFactor = 1;
    if (set.bAntialias && set.nSize < SMOOTH_QUAD_BELOW)
        nFactor = QUAD;
    else if (set.bAntialias && set.nSize < SMOOTH_DOUBLE_BELOW)
        nFactor = DOUBLE;
    if (nFactor > 1)
    {
        if (!FastSubSampleResize(&work, &glyph, int(work.m_nWidth) / nFactor, int(work.m_nHeight) / nFactor, nFactor,
                                 CRectI()))
            return false;
    }
    else if (!glyph.DuplicateFrom(&work))
        return false;
    if (set.bUnderline)
    {
        // The underline is drawn after the reduction, so its thickness counts in final rows: a
        // glyph 40 high gets 2, one 10 high gets 1.
        const int h = int(glyph.m_nHeight);
        const int t = std::max(1, h / UNDERLINE_DIVISOR);
        const CPixel8 full(FULL_COVERAGE, FULL_COVERAGE, FULL_COVERAGE, FULL_COVERAGE);
        for (int y = std::max(0, h - t); y < h; ++y)
            std::fill(glyph.GetBuffer(0, y), glyph.GetBuffer(0, y) + glyph.m_nWidth, full);
    }
    c.bmpGlyph.Free();
    return c.bmpGlyph.DuplicateFrom(&glyph);
}

// A glyph that failed on its first rendering still has no pixels, so a later call without bAll
// tries it again.
int RenderGlyphs(TextChars& rgChars, const TEXT_FONT& font, const TEXT_SET& set, bool bAll)
{
    int nRendered = 0;
    for (auto& pChar : rgChars)
        if (pChar->bPrintable && (bAll || !pChar->bmpGlyph.m_pBits) && RenderGlyph(*pChar, font, set))
            ++nRendered;
    return nRendered;
}

void LayOut(TextChars& rgChars, const TEXT_SET& set, std::vector<TEXT_LINE>* pLines, wxSize* pImageSize)
{
    pLines->clear();
    // x and y are the pen, h the tallest glyph of the running line, f that line's first character,
    // W and H the extent so far.
    int x = 0, y = 0, W = EMPTY_SIDE, H = EMPTY_SIDE, h = 0, f = 0;
    const int nCount = int(rgChars.size());
    for (int i = 0; i < nCount; ++i)
    {
        TEXT_CHAR& c = *rgChars[size_t(i)];
        if (c.bPrintable)
        {
            // A character whose glyph failed keeps its earlier box and takes no room.
            if (!HasGlyph(c))
                continue;
            const int w = int(c.bmpGlyph.m_nWidth), g = int(c.bmpGlyph.m_nHeight);
            c.rc = wxRect(x, y, w, g);
            x += w;
            h = std::max(h, g);
            W = std::max(W, x);
            H = std::max(H, y + h);
            continue;
        }
        // A break gets a box without width at the end of its line, which gives the caret a place
        // to stand.
        c.rc = wxRect(x, y, 0, set.nSize);
        if (h == 0)
            h = set.nSize;
        y += h + h * set.nLinespace / PERCENT;
        x = 0;
        h = 0;
        H = std::max(H, y + set.nSize);
        pLines->push_back(TEXT_LINE{f, i});
        f = i + 1;
    }
    const int l = nCount - 1;
    if (f > l)
        f = l;
    if (f >= 0)
        pLines->push_back(TEXT_LINE{f, l});
    // Alignment needs the final image width, so it comes after the loop.
    if (set.nAlignment != ALIGN_LEFT)
        Align(rgChars, *pLines, set.nAlignment, W);
    *pImageSize = wxSize(W, H);
}

bool Compose(const TextChars& rgChars, const TEXT_SET& set, wxSize imageSize, CHalvicImage16* pOut)
{
    if (imageSize.x < 1 || imageSize.y < 1 || !pOut->Create(uint32_t(imageSize.x), uint32_t(imageSize.y)))
        return false;
    std::fill(pOut->m_pBits, pOut->m_pBits + pOut->m_nTotalPixel, CPixel16(0, 0, 0, 0));
    const std::array<uint16_t, 256> rgAlpha = AlphaTable();
    for (const auto& pChar : rgChars)
    {
        const TEXT_CHAR& c = *pChar;
        if (!HasGlyph(c))
            continue;
        const CHalvicImage8& glyph = c.bmpGlyph;
        // Boxes lie inside the image by construction; the clip only guards against a box of an earlier layout.
        const int gx0 = std::max(0, -c.rc.x), gy0 = std::max(0, -c.rc.y);
        const int gx1 = std::min(int(glyph.m_nWidth), imageSize.x - c.rc.x);
        const int gy1 = std::min(int(glyph.m_nHeight), imageSize.y - c.rc.y);
        for (int gy = gy0; gy < gy1; ++gy)
        {
            const CPixel8* pSrc = glyph.GetBuffer(0, gy);
            CPixel16* pDst = pOut->GetBuffer(c.rc.x, c.rc.y + gy);
            // Pixels are replaced, not blended, and uncovered ones are skipped, so a glyph's empty
            // parts do not erase a neighbour it overlaps. The colour is stored at full strength;
            // only the alpha carries the coverage.
            for (int gx = gx0; gx < gx1; ++gx)
                if (pSrc[gx].g != 0)
                    pDst[gx] = CPixel16(set.color.r, set.color.g, set.color.b, rgAlpha[pSrc[gx].g]);
        }
    }
    return true;
}

wxRect CaretBox(const TextChars& rgChars, int nPos, const TEXT_SET& set, int nImageWidth)
{
    const int nCount = int(rgChars.size());
    if (nCount == 0 || nPos < 0)
        return wxRect(0, 0, 0, 0);
    const int nHalf = set.nSize / 2;
    if (nPos < nCount)
    {
        wxRect rc = rgChars[size_t(nPos)]->rc;
        if (rc.width == 0)
            rc.width = nHalf;
        return rc;
    }
    const TEXT_CHAR& last = *rgChars[size_t(nCount - 1)];
    if (last.bPrintable)
    {
        wxRect rc = last.rc;
        rc.x += rc.width;
        return rc;
    }
    // After a trailing break no character has a box on the new line, so the caret's place is
    // worked out from the break and the alignment. At size 20 in an image 100 wide it starts at 0,
    // 45 or 90 for left, centred and right.
    const int nTop = last.rc.y + last.rc.height + set.nSize * set.nLinespace / PERCENT;
    int nLeft = 0;
    if (set.nAlignment == ALIGN_CENTRE)
        nLeft = (nImageWidth - nHalf) / 2;
    else if (set.nAlignment != ALIGN_LEFT)
        nLeft = nImageWidth - nHalf;
    return wxRect(nLeft, nTop, nHalf, set.nSize);
}

int CaretAtPoint(const TextChars& rgChars, const std::vector<TEXT_LINE>& rgLines, wxPoint q, int nSize)
{
    if (rgChars.empty() || rgLines.empty())
        return -1;
    auto top = [&](size_t k) { return rgChars[size_t(rgLines[k].nFirst)]->rc.y; };
    size_t nLine = rgLines.size() - 1;
    if (q.y <= 0)
        nLine = 0;
    else
        for (size_t k = 0; k < rgLines.size(); ++k)
        {
            const int nFrom = top(k);
            const wxRect& rcFirst = rgChars[size_t(rgLines[k].nFirst)]->rc;
            int nTo = k + 1 < rgLines.size() ? top(k + 1) : rcFirst.y + rcFirst.height;
            // The extra line after a trailing break starts on that same break and so has the same
            // top as the line before; without this the upper of the two would have no height.
            if (nTo == nFrom)
                nTo = nFrom + nSize;
            if (q.y >= nFrom && q.y <= nTo)
            {
                nLine = k;
                break;
            }
        }
    const TEXT_LINE& line = rgLines[nLine];
    int nPos = q.x < 0 ? line.nFirst : line.nLast;
    for (int j = line.nFirst; j < line.nLast; ++j)
    {
        const wxRect& rc = rgChars[size_t(j)]->rc;
        // A box at x 20 with width 12 takes clicks from 15 to 27.
        if (rc.x - CARET_CLICK_SHIFT <= q.x && q.x <= rc.x + rc.width - CARET_CLICK_SHIFT)
        {
            nPos = j;
            break;
        }
    }
    return nPos;
}

int CaretOnOtherLine(const std::vector<TEXT_LINE>& rgLines, int nPos, int nDirection)
{
    for (size_t k = 0; k < rgLines.size(); ++k)
    {
        const TEXT_LINE& line = rgLines[k];
        if (line.nFirst > nPos || nPos > line.nLast)
            continue;
        const long nTarget = long(k) + nDirection;
        if (nTarget < 0 || nTarget >= long(rgLines.size()))
            return nPos;
        const TEXT_LINE& other = rgLines[size_t(nTarget)];
        return std::min(other.nFirst + (nPos - line.nFirst), other.nLast);
    }
    return nPos;
}
} // namespace TextLayout
