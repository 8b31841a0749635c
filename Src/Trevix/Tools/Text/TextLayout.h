// The text tool's layout: one glyph per character from the shared display-free text renderer, the line table and
// the characters' boxes, alignment, the composite into a text layer's 16-bit image, and where the caret goes. Plain
// functions over the character list: no document, view or window, so the layout is tested on its own. The renderer
// takes its own lock; everything else here touches only the caller's data.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/Document/TextLayer.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Resource/TextRasterizer.h"

// One character of the open text.
struct TEXT_CHAR
{
    uint32_t ch = 0;          // the code point
    wxRect rc;                // its box in layer points, set by the last layout
    bool bPrintable = true;   // false for the line breaks 10 and 13
    CHalvicImage8 bmpGlyph;   // coverage mask (all four bytes the coverage 0..255); empty until rendered

    explicit TEXT_CHAR(uint32_t nCode = 0);
};

// One line of the last layout: its first and last character, both inclusive. A line ending with a break ends at
// the break; the final line ends at the text's last character.
struct TEXT_LINE
{
    int nFirst = 0;
    int nLast = 0;
};

using TextChars = std::vector<std::shared_ptr<TEXT_CHAR>>;

namespace TextLayout
{
// An empty text still gives an image of this side, so the layer always has pixels.
constexpr int EMPTY_SIDE = 8;
// Smoothing renders below this size at four times, below the second at twice the size and box-filters it down.
constexpr int SMOOTH_QUAD_BELOW = 25;
constexpr int SMOOTH_DOUBLE_BELOW = 50;
// The underline is a sixteenth of the glyph's height, at least one row.
constexpr int UNDERLINE_DIVISOR = 16;

bool IsLineBreak(uint32_t ch);
// The rendering font of the settings: the size (times 4 below 25 points and times 2 below 50 with smoothing), face,
// bold and italic. The underline is drawn by the layout, not by the font. False for a face that is empty.
bool CreateFont(TEXT_FONT* pFont, const TEXT_SET& set);
// Renders the character's glyph with the font: white on black, box-filtered back to the text size when smoothing
// rendered it larger, the bottom rows filled when underlined. False (the old glyph kept) when rendering fails; a
// line break has no glyph and gives false.
bool RenderGlyph(TEXT_CHAR& c, const TEXT_FONT& font, const TEXT_SET& set);
// Renders the glyph of every printable character that has none, or of every printable character with bAll;
// returns how many were rendered.
int RenderGlyphs(TextChars& rgChars, const TEXT_FONT& font, const TEXT_SET& set, bool bAll);
// Lays the characters out into lines: boxes, line table and the image size (at least 8 x 8), then the alignment.
void LayOut(TextChars& rgChars, const TEXT_SET& set, std::vector<TEXT_LINE>* pLines, wxSize* pImageSize);
// The image of the laid-out text: the colour where a glyph covers, its alpha the square-root shaped coverage,
// transparent black elsewhere; a later character wins where two overlap. False when the image cannot be made.
bool Compose(const TextChars& rgChars, const TEXT_SET& set, wxSize imageSize, CHalvicImage16* pOut);
// The caret's box in layer points for the caret before character nPos (nPos = count: after the last one).
// Empty (width 0) for an empty text.
wxRect CaretBox(const TextChars& rgChars, int nPos, const TEXT_SET& set, int nImageWidth);
// The caret index for a click at the layer point q; -1 for an empty text.
int CaretAtPoint(const TextChars& rgChars, const std::vector<TEXT_LINE>& rgLines, wxPoint q, int nSize);
// The caret one line up (nDirection -1) or down (+1) in the same column, not past that line's end; nPos itself when
// the caret stands after the last character or there is no line in that direction.
int CaretOnOtherLine(const std::vector<TEXT_LINE>& rgLines, int nPos, int nDirection);
} // namespace TextLayout
