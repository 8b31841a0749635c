// CShapePictureBar: the bar of shape buttons from which the lens blur and starlight dialogs pick their kernel
// picture. A skin strip of 128 x 128 pictures, whose green plane is the shape, is cut into its cells, each cell is
// shrunk into a square button, and the buttons are laid out in rows of a fixed count on a panel that is a child of
// the dialog. Item i of the panel is picture i; a released button posts MSG_PANEL_CLICKED with its index.
// Main thread; the panel is drawn on the render thread like any panel.
#pragma once

#include <wx/gdicmn.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"

class CDialogSprite;

class CShapePictureBar
{
public:
    // Side of one picture of the strip.
    static constexpr int PICTURE_SIDE = 128;
    // A button's icon is this much smaller than its cell.
    static constexpr int ICON_MARGIN = 4;
    // The items are check buttons.
    static constexpr uint8_t ITEM_KIND = 2;
    // Samples a side of one icon pixel.
    static constexpr int SHRINK_SAMPLES = 3;
    static constexpr int Z_ORDER = 2;

    // Loads the skin picture pszFile cut into 128-pixel cells (at least nColumns x nRows of them), creates the
    // panel with id nID over rc as a child of pParent without background, and adds one button per picture: cell side
    // min(rc width / nColumns, rc height / nRows), item i at column i % nColumns, row i / nColumns. False, with
    // nothing added to pParent, when the picture does not load, holds too few cells, the cell is smaller than the
    // icon margin or a sprite cannot be made.
    bool Create(CDialogSprite* pParent, unsigned int nID, const wxRect& rc, const wchar_t* pszFile, int nColumns,
                int nRows);
    // Checks button nIndex and unchecks the others.
    void Check(int nIndex);
    // pPlane becomes the green plane of picture nIndex; false for an index beyond the pictures or without memory.
    bool GreenPlane(int nIndex, CChannel8* pPlane) const;
    // Whether the message came from this bar's panel.
    bool IsFrom(const CMessageSprite* pSender) const { return pSender == &m_Panel; }

    int GetCount() const { return m_nCount; }
    int GetCellSize() const { return m_nCellSize; }
    CPanelSprite& GetPanel() { return m_Panel; }
    const CHalvicImageList& GetPictures() const { return m_Pictures; }
    const CHalvicImageList& GetIcons() const { return m_Icons; }

private:
    CPanelSprite m_Panel;
    CHalvicImageList m_Pictures; // the full-size pictures
    CHalvicImageList m_Icons;    // the same shrunk for the buttons
    int m_nCellSize = 0;
    int m_nCount = 0;
};
