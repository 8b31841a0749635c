// Dialog layouts: one XRC file per layout in the resource folder's "rc/" folder, read with the window library's XML
// parser (no display, no native dialog) into the list of controls a dialog sprite replaces by sprite controls.
// The files are XRC with absolute places: the dialog object gives its title and its client size ("<size>"), each
// control object its class, its id in "name" (a decimal number or one of "wxID_OK", "wxID_CANCEL", "wxID_YES",
// "wxID_NO"; none or -1: no id), "<pos>" and "<size>" in pixels within its parent, and an optional "<label>" taken
// as written (a string-table key or the text itself).
// Controls are listed children before their parent, siblings in file order; the controls inside a window that is
// not a control (a panel) are not listed. Sizers, dialog units and object references are refused: a layout states
// every place itself. Main thread (the parser reports through the window library's log, silenced here).
#pragma once

#include <string>
#include <vector>

#include <wx/gdicmn.h>

struct LAYOUT_CONTROL
{
    std::wstring szClass; // the window library's class name as written, e.g. L"wxButton"
    int nID = -1;         // -1 when the layout gives none
    wxRect rect;          // in the parent's client area, as the layout gives it
    std::wstring szLabel; // at most MAX_TEXT characters
};

struct DIALOG_LAYOUT
{
    std::wstring szName;
    std::wstring szTitle; // at most MAX_TEXT characters
    wxSize sizeClient;
    std::vector<LAYOUT_CONTROL> rgControls;
};

class CXrcLayoutReader
{
public:
    // Limits that keep a damaged or hostile file from costing more than a real layout.
    static constexpr size_t MAX_FILE_BYTES = 1u << 20;
    static constexpr size_t MAX_CONTROLS = 1000;
    static constexpr int MAX_DEPTH = 32;
    static constexpr size_t MAX_TEXT = 255;
    // Coordinates and sizes beyond this many pixels are refused.
    static constexpr int MAX_COORDINATE = 16384;
    // Ids above this are refused (the window library's own fresh ids lie far below).
    static constexpr int MAX_ID = 999999;

    // The path of the layout szName: resource folder + "rc/" + szName + ".xrc".
    static std::wstring GetLayoutPath(const std::wstring& szName);
    // Reads the dialog called szName ("wxDialog" object at the top of the file) into *pLayout. False, with *pLayout
    // left empty, when the file is missing or too large, is not well-formed XML, holds no such dialog, or any value
    // breaks the rules above (a bad number, a missing place or size, a sizer, too many controls or levels).
    static bool Read(const std::wstring& szPath, const std::wstring& szName, DIALOG_LAYOUT* pLayout);
};
