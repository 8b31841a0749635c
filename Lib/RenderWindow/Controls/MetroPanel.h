// CMetroPanel: the tile form of the button panel. Each item is a large tile whose face, built when it is added, is
// the shared tile background stretched to the item (corners kept) with the caller's picture centred on it; the
// item's text serves as its tip, so any words on a tile are part of its picture.
// toolPutTextOnButton, beside it, writes a text into a rectangle of a picture with a chosen alignment; the wizard
// composes tile faces with it and the editor's layer list draws its rows with it.
// Threads: as the panel; toolPutTextOnButton writes only the caller's picture and may run on any thread.
#pragma once

#include "Lib/RenderWindow/Controls/PanelSprite.h"

class CMetroPanel : public CPanelSprite
{
public:
    // The face leaves this margin inside the item on every side.
    static constexpr int FACE_MARGIN = 1;

    CMetroPanel();
    ~CMetroPanel() override;

    // Adds a tile: no text, pszText as its tip (null: none), and a face of (width - 2) x (height - 2) made of the
    // tile background with pPicture (not null, at most the face's size) centred on it, rounding toward the top left.
    // False when the item cannot be added or the face cannot be built; in the second case the tile stays, with an
    // empty face.
    bool AddMetroItem(uint32_t nID, wxRect rect, uint8_t nKind, const CHalvicImage8* pPicture, const wchar_t* pszText);
};

// Alignments of toolPutTextOnButton, horizontal (left, centre, right) and vertical (top, centre, bottom).
constexpr int TEXT_ALIGN_START = 0;
constexpr int TEXT_ALIGN_CENTRE = 1;
constexpr int TEXT_ALIGN_END = 2;

// Writes the text in bold at nSize points (0: the default) into rect of pImage, at most the rectangle's width wide,
// placed by the alignments and clipped to the rectangle; right and bottom alignment end the text one pixel inside
// the rectangle. False when the text cannot be rendered or the picture is empty.
bool toolPutTextOnButton(CHalvicImage8* pImage, const wchar_t* pszText, int nSize, wxRect rect, CPixel8 colour,
                         int nHorzAlign, int nVertAlign);
