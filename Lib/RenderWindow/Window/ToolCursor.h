// Tool cursors: the editor tools, the mask tools and the generated-background dialog choose the pointer by a small
// number, the cursor type. Each type is a stock cursor of the window library, one of nineteen built-in 32 x 32
// pictures, or the pan cursor the resource object holds (its hand picture is the seventeenth). Pictures are turned
// into cursors anew on every call through the resource object's cursor loader, which the window installs (building a
// cursor touches the display). Main thread only.
#pragma once

#include <wx/gdicmn.h>

class CRenderCore;

// The cursor types.
enum TOOL_CURSOR_TYPE : int
{
    TOOL_CURSOR_LASSO = 0,             // polygon selection, new selection
    TOOL_CURSOR_LASSO_ADD = 1,         // adding to the selection
    TOOL_CURSOR_LASSO_SUBTRACT = 2,    // subtracting from the selection
    TOOL_CURSOR_LASSO_CLOSE = 3,       // on the first point: a click closes the polygon
    TOOL_CURSOR_MOVE_BOX = 4,          // moving a box
    TOOL_CURSOR_SIZE_NWSE = 5,         // top-left or bottom-right handle
    TOOL_CURSOR_SIZE_NESW = 6,         // top-right or bottom-left handle
    TOOL_CURSOR_SIZE_NS = 7,           // top or bottom handle
    TOOL_CURSOR_SIZE_WE = 8,           // left or right handle
    TOOL_CURSOR_HAND = 9,              // a clickable spot
    TOOL_CURSOR_CROP = 10,             // drawing a new crop box
    TOOL_CURSOR_TURN = 11,             // turning a crop box
    TOOL_CURSOR_TEXT = 12,             // placing the text caret
    TOOL_CURSOR_PENCIL = 13,           // rectangle, ellipse and free-hand selection
    TOOL_CURSOR_PENCIL_ADD = 14,
    TOOL_CURSOR_PENCIL_SUBTRACT = 15,
    TOOL_CURSOR_PEN = 16,              // mask tools
    TOOL_CURSOR_PEN_FORE = 17,         // pen with the F mark
    TOOL_CURSOR_PEN_BACK = 18,         // pen with the B mark
    TOOL_CURSOR_CROSS = 19,            // brushes
    TOOL_CURSOR_NO_ENTRY = 20,
    TOOL_CURSOR_LABEL_DROP = 21,       // stroke label with a cross
    TOOL_CURSOR_LABEL_UNKNOWN = 22,    // stroke label with a question mark
    TOOL_CURSOR_LABEL_KEEP = 23,       // stroke label with a check mark
    TOOL_CURSOR_ERASER = 24,
    TOOL_CURSOR_PAN = 25,              // the resource object's pan cursor
    TOOL_CURSOR_NEXT = 26,             // a broad arrow pointing right: a click shows the next photo
    TOOL_CURSOR_PREVIOUS = 27,         // the same pointing left: the previous photo
    TOOL_CURSOR_PIPETTE = 28,          // picking a colour from the picture (its tip is the hot spot)
    TOOL_CURSOR_TYPES = 29             // every other value is the arrow
};

namespace ToolCursor
{
enum class Kind
{
    Stock,   // a stock cursor of the window library
    Picture, // a built-in picture
    Pan      // the resource object's pan cursor (the stock hand where the window could not build it)
};

// What a cursor type shows.
struct ENTRY
{
    Kind kind = Kind::Stock;
    wxStockCursor nStock = wxCURSOR_ARROW; // Kind::Stock
    const char* const* rgszXpm = nullptr;  // Kind::Picture (and the hand picture of Kind::Pan)
    const char* pszName = "";              // the picture's name, for messages
};

// The entry of a type; any value outside 0..28, negative ones included, is the stock arrow.
ENTRY Lookup(int nType);
// The hot spot of an entry's picture: the fifth and sixth numbers of its header, else (15, 15).
wxPoint HotSpot(const ENTRY& entry);
} // namespace ToolCursor

// Sets the window's cursor by type: stock types as stock cursors; pictures built anew through the resource object's
// cursor loader (stock cursor "none" when that gives no cursor); the pan cursor as the resource object holds it, or
// the stock hand where the window could not build it. Nothing without a window.
void ToolSetCursor(CRenderCore* pWnd, int nType);
// The same on the main window.
void ToolSetCursor(int nType);
