// The basic image resource: the interface pictures every control paints with, and the primitives that put
// pictures, text masks, lines and shapes onto 8-bit images. Pictures are loaded once on the main thread and then
// only read; blending and drawing write only the caller's image and may run on any thread. Text goes through one
// backend serialised by the recursive resource lock (BasicImageText.cpp). Lines are drawn with a CImagePen of the
// caller's own (BasicImageDraw.cpp), so no drawing position is shared between callers or threads.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Resource/TextRasterizer.h"

class CHalvicSkin;

// How GradientLine spreads its colours along the line.
enum class GradientMode
{
    Linear,    // colour 1 at the start, colour 2 at the end
    Symmetric, // colour 2 at both ends, colour 1 in the middle
};

// Positions in the icon list that controls address.
namespace IconIndex
{
constexpr int CHECKBOX_FIRST = 0;     // 4 cells: unchecked, checked, disabled unchecked, disabled checked
constexpr int EXPAND_COLLAPSED = 4;   // tree marker of a closed node
constexpr int EXPAND_EXPANDED = 5;    // tree marker of an open node, also the combo arrow
constexpr int RADIO_FIRST = 6;        // 4 cells in the check box's order
constexpr int INDICATOR_FIRST = 10;   // 6 cells: handles and markers
constexpr int MENU_SUBMENU_ARROW = 16; // coverage mask
constexpr int MENU_CHECK_MARK = 17;    // coverage mask
constexpr int PANEL_FIRST = 18;        // cells of the tile panel strip
constexpr int PANEL_TILE = 19;         // the tile panel item background
} // namespace IconIndex

// A drawing position and the anti-aliased lines drawn from it, widths in tenths of a pixel, opacities 0..255. Each
// drawing makes its own pen (a local value), so lines may be drawn on any thread at once.
class CImagePen
{
public:
    void MoveTo(wxPoint pt) { m_ptPen = pt; }
    wxPoint GetPenPos() const { return m_ptPen; }
    // A line from the pen to pt, which becomes the pen; style 1 dashes (colour and black in turns), any other value
    // is solid. A line longer than 10000 pixels is not drawn and keeps the pen.
    void LineTo(CHalvicImage8* pImage, wxPoint pt, CPixel8 color, int nWidth, int nStyle, int nOpacity);
    // The rectangle's outline, its right and bottom sides on the first column and row after it; the pen ends at
    // its top-left corner.
    void RectangleFrame(CHalvicImage8* pImage, wxRect rect, CPixel8 color, int nWidth, int nStyle, int nOpacity);
    // The ellipse inside the rectangle (negative sizes normalised); the pen ends at its rightmost middle point. A
    // rectangle without width or height draws nothing and keeps the pen.
    void Round(CHalvicImage8* pImage, wxRect rect, CPixel8 color, int nWidth, int nStyle, int nOpacity);

private:
    wxPoint m_ptPen;
};

class CBasicImageResource
{
public:
    // One strip picture of the icon list: file and cell width.
    struct STRIP
    {
        const wchar_t* pszFile;
        int nCellWidth;
    };
    // The icon list's strips in load order.
    static const std::vector<STRIP>& IconStrips();
    // Cell widths of the digit strips and how far PutDigi moves after a glyph.
    static constexpr int LARGE_DIGIT_WIDTH = 20;
    static constexpr int SMALL_DIGIT_WIDTH = 5;
    static constexpr int DIGIT_GLYPHS = 11; // "0".."9", then "+"

    // Pictures; filled by LoadResource.
    CHalvicImage8 m_imgFrame;      // "frame.png": the window frame
    CHalvicImage8 m_imgButton;     // "btn.png": button shape (its red channel is the opacity)
    CHalvicImage8 m_imgRoundFrame; // "roundframe.png": panels, edit boxes, list items, tab frames
    CHalvicImage8 m_imgTabTitle;   // "tabtitlebk.png", tinted with the highlight colour
    CHalvicImageList m_listDigits;      // "digi.png", 20-pixel cells
    CHalvicImageList m_listSmallDigits; // "smalldigi.png", 5-pixel cells
    CHalvicImageList m_listIcons;       // the strips of IconStrips(), addressed by IconIndex
    CHalvicImage8 m_imgScrollBar;       // "scrollbar.png"
    wxRect m_rcVirtualScreen;           // union of the displays' client areas; set by the window

    CBasicImageResource();
    ~CBasicImageResource();
    CBasicImageResource(const CBasicImageResource&) = delete;
    CBasicImageResource& operator=(const CBasicImageResource&) = delete;

    // The skin whose folders and highlight the pictures come from; g_App's when not set.
    void SetSkin(const CHalvicSkin* pSkin) { m_pSkin = pSkin; }

    // Loads every interface picture and prepares the text backend; false at the first picture that does not load,
    // whose path GetFailedFile then gives (empty when the pictures loaded and the text backend failed).
    bool LoadResource();
    const std::wstring& GetFailedFile() const { return m_szFailedFile; }

    // Basic folder, skin folder, and the resource folder's "Schemes/" folder (recorded batch schemes), each + name.
    std::wstring GetResourcePath(const std::wstring& szName) const;
    std::wstring GetSkinPath(const std::wstring& szName) const;
    std::wstring GetSchemePath(const std::wstring& szName) const;

    // --- Pictures and blending ---
    // Fills pDst (already sized) from a frame picture: corners kept, middle bands repeated. A corner of 0 centres
    // the band. False for empty images or a source too small for its corners and bands (nothing is read outside it).
    bool ExpandImage(CHalvicImage8* pDstImage, const CHalvicImage8* pSrcImage, int nCornerX, int nCornerY) const;
    // The part of the base that the layer at (x, y) covers, clipped by pClip when given; false when the layer lies
    // wholly outside the base. The result may be empty.
    static bool AdjustRectSize(const CHalvicImage8* pBase, const CHalvicImage8* pLayer, int x, int y,
                               const wxRect* pClip, wxRect* pRect);
    // Blends the layer onto the base at (x, y): effective alpha = layer alpha * opacity >> 8 (opacity 0..256, 256 =
    // the layer's own alpha); bBlendAlpha blends the base alpha too. rcClip in base coordinates, width 0 = whole
    // base. False for empty images or a layer wholly outside.
    static bool BlendImage(CHalvicImage8* pBase, const CHalvicImage8* pLayer, int x, int y, bool bBlendAlpha,
                           wxRect rcClip, int nOpacity);
    // Paints the colour through a coverage mask (its red byte) placed at (x, y); a transparent base pixel becomes
    // the colour with the coverage as alpha.
    static void BlendText(CHalvicImage8* pBase, const CHalvicImage8* pLayer, int x, int y, CPixel8 color,
                          wxRect rcClip);
    // Draws digits ("0".."9", "+"; other characters skipped without moving) at (x, y) in the colour.
    void PutDigi(CHalvicImage8* pImage, const wchar_t* pszText, int x, int y, CPixel8 color, bool bLarge) const;

    // --- Lines and shapes (BasicImageDraw.cpp); widths in tenths of a pixel, opacities 0..255 ---
    static void FillSolidRect(CHalvicImage8* pImage, const wxRect& rect, CPixel8 color, int nOpacity);
    static void Rectangle(CHalvicImage8* pImage, wxRect rect, CPixel8 color, int nOpacity);
    static void GradientLine(CHalvicImage8* pImage, wxPoint pt1, wxPoint pt2, CPixel8 color1, CPixel8 color2,
                             double dExponent, GradientMode mode);

    // --- Text to coverage masks (BasicImageText.cpp) ---
    static const wchar_t* GetDefaultFontName() { return L"Helvetica"; }
    static int GetDefaultFontSize() { return 13; }
    // One line of text; face null = default, size 0 = default, nMaxWidth > 0 limits the width (the text is cut
    // with ".." and *pbCut set). False when the mask cannot be made.
    bool StringToBitmap(const wchar_t* pszText, CHalvicImage8* pBmp, const wchar_t* pszFace, int nSize,
                        int nMaxWidth, bool* pbCut, bool bBold);
    // The same with a ready font; bShrink lets a large font fall back to the default size before cutting.
    bool StringToBitmapFromFont(const TEXT_FONT& font, const wchar_t* pszText, CHalvicImage8* pBmp, int nMaxWidth,
                                bool* pbCut, bool bShrink);
    // Text with line breaks and escapes, wrapped at nMaxWidth when it is above 0, as one stacked mask.
    bool MultiLineStringToBitmap(CHalvicImage8* pBmp, const wchar_t* pszText, int nMaxWidth, const wchar_t* pszFace,
                                 int nSize);
    // Replaces the text backend (tests install a fixed-width one); null restores the Pango backend. Clears the
    // cache of rendered texts.
    void SetTextRasterizer(std::shared_ptr<ITextRasterizer> pRasterizer);
    // Forgets every cached text mask.
    void ClearTextCache();
    size_t GetTextCacheCount() const;

    // Most cached text masks kept, and most pixels they may hold together.
    static constexpr size_t TEXT_CACHE_ENTRIES = 4096;
    static constexpr size_t TEXT_CACHE_PIXELS = 4u << 20;

private:
    std::wstring m_szFailedFile; // the picture the last LoadResource failed on
    struct TEXT_CACHE_ENTRY
    {
        std::list<std::wstring>::iterator itLru;
        uint32_t nWidth = 0;
        uint32_t nHeight = 0;
        std::vector<CPixel8> rgPixels;
        bool bCut = false;
    };
    const CHalvicSkin& Skin() const;
    ITextRasterizer& Rasterizer();
    bool RenderLine(const TEXT_FONT& font, std::wstring szText, CHalvicImage8* pBmp, int nMaxWidth, bool* pbCut,
                    bool bShrink);
    bool LookUpCache(const std::wstring& szKey, CHalvicImage8* pBmp, bool* pbCut);
    void StoreInCache(const std::wstring& szKey, const CHalvicImage8* pBmp, bool bCut);

    const CHalvicSkin* m_pSkin = nullptr;

    std::recursive_mutex m_csRes; // guards the text backend
    std::shared_ptr<ITextRasterizer> m_pRasterizer;

    mutable std::mutex m_csCache; // guards the cache only, so cache hits never wait for a text being drawn
    std::list<std::wstring> m_lruCache;
    std::unordered_map<std::wstring, std::unique_ptr<TEXT_CACHE_ENTRY>> m_mapCache;
    size_t m_nCachePixels = 0;
};

// Splits off the next line: copies the characters up to a line break or the end (at most 1023) into pszDst (1024
// characters) and returns where the text goes on after every line break that follows; null at the end of the text.
const wchar_t* GetLine(const wchar_t* pszSrc, wchar_t* pszDst);
// Expands the tip escapes: "\\" a backslash, "\n" a line feed, "\r" a carriage return, a backslash with any other
// character one blank; a backslash as the last character ends the text.
std::wstring ExpandTextEscapes(const std::wstring& szText);
