// CClipboard: the system clipboard through the window library's, for the three kinds of content the program
// exchanges: text (edit boxes, the text tool), lists of files (the album copies, cuts and pastes photos and
// folders) and bitmaps (the editor copies the image and pastes one as a new layer). Nothing marks a file list as
// cut: the caller remembers its last action and passes it to PasteFile.
// Every operation opens the clipboard for its own duration and gives false or an empty result when it cannot;
// it never shows a message itself.
// Threads: main thread only.
#pragma once

#include <wx/arrstr.h>
#include <wx/dataobj.h>
#include <wx/string.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Clipboard/FileTransfer.h"

// Where CClipboard's text goes when it is not the system clipboard: a stand-in that tests install, so the text
// exchange of edit boxes and the text tool can be checked without a display.
class ITextClipboard
{
public:
    virtual ~ITextClipboard() = default;
    virtual bool SetText(const wxString& szText) = 0;
    virtual wxString GetText() = 0;
};

class CClipboard
{
public:
    // Sends SetContent and GetTextContent to the stand-in (not owned) instead of the system clipboard; null goes
    // back to the system clipboard. Returns the stand-in installed before.
    static ITextClipboard* SetTextStandIn(ITextClipboard* pStandIn);
    // Whether the clipboard offers the format.
    static bool HaveContent(const wxDataFormat& format);
    // Empties the clipboard, then puts the text on it.
    static bool SetContent(const wxString& szText);
    // The clipboard's text, empty when it offers none.
    static wxString GetTextContent();
    // Puts the names on the clipboard as one file list (the clipboard is not emptied first); false for an empty
    // list.
    static bool CutOrCopyFiles(const wxArrayString& rgNames);
    // The clipboard's file list, empty when it offers none.
    static wxArrayString GetFileNames();
    // Copies (or, with bCut, moves) every file and folder of the clipboard's file list into szFolder, asking before
    // any existing file is replaced (an empty callback leaves them all). After a cut that moved anything the
    // clipboard is emptied. False when a name was refused, failed or was left incomplete (see PasteFileList); the
    // report, when asked for, tells which. Answers Skip and Cancel are no failure.
    static bool PasteFile(const wxString& szFolder, bool bCut, const PasteQuestion& ask = PasteQuestion(),
                          PASTE_REPORT* pReport = nullptr);
    // Empties the clipboard, then puts the image (with its alpha) on it as a bitmap.
    static bool CopyBitmap(const CHalvicImage8* pImage);
    // Fills the image from the clipboard: from the first file of a file list when it offers one (false when that
    // does not load or the list is empty), else from a bitmap; false otherwise.
    static bool GetBitmap(CHalvicImage8* pImage);
};
