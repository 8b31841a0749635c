// The editor's picture exchange with the clipboard: the picture a copy puts there (the current layer, or its selected
// part with the selection as transparency) and the picture a paste takes (the first file of a file list through the
// program's image readers, else a bitmap), refused above the readers' size limit. The system clipboard can be
// replaced by a stand-in (tests, which have no display). Main thread.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"

class COVDoc;

// Where the pictures go and come from.
class IPictureClipboard
{
public:
    virtual ~IPictureClipboard() = default;
    // Empties the clipboard and puts the picture (with its alpha) on it; false when it cannot.
    virtual bool PutPicture(const CHalvicImage8& picture) = 0;
    // The clipboard's picture: from the first file of a file list when it holds one, else its bitmap; false when
    // there is none or it does not load.
    virtual bool GetPicture(CHalvicImage8* pPicture) = 0;
};

// The clipboard in use: the stand-in when one is installed, else the system clipboard.
IPictureClipboard& GetPictureClipboard();
// Installs a stand-in (not owned; null: the system clipboard again); returns the one installed before.
IPictureClipboard* SetPictureClipboardStandIn(IPictureClipboard* pStandIn);

// The picture a copy of the document's current layer puts on the clipboard: the layer in 8 bits (display colours,
// dithered) or, when selected pixels lie on the layer, the smallest box around them with alpha = layer alpha x
// selection / 255 and the unselected pixels transparent. False without a current layer or when memory fails.
bool MakeClipboardPicture(COVDoc& doc, CHalvicImage8* pPicture);
// Reads the clipboard's picture into pOut as a working image. False when the clipboard holds no picture, the
// picture is empty or a side exceeds IMAGE_MAX_LOAD_SIDE, or the conversion fails.
bool PasteToImage(CHalvicImage16* pOut);
