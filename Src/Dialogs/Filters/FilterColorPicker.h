// CFilterColorPicker: the colour picker the skin smoothing and purple fringe dialogs share: a panel over a layout
// area with one toggle item showing "curvetool.png" icon 4 and, once a colour is known, that colour in the icon's
// top-left 8 x 8 pixels. Pressing the item starts picking: the dialog shows the unfiltered view alone with the
// pipette cursor and the view reports clicks; a click takes the mean colour of a disc of the picker's radius around
// the image point, ends picking and returns to the view mode that was shown before. A press while picking ends it.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"

class CFilterDialog;

// A copy of icon with its top-left swatch x swatch pixels the colour in 8-bit sRGB, fully opaque.
bool MakeSwatchIcon(const CHalvicImage8& icon, const CPixel16& colour, int nSwatch, CHalvicImage8* pOut);

class CFilterColorPicker
{
public:
    static constexpr unsigned int ID_PANEL = 9990;
    static constexpr int ICON_CELL = 24;
    static constexpr unsigned PICK_ICON = 4;
    static constexpr int SWATCH = 8;
    static constexpr int PANEL_Z_ORDER = 2;

    // The starting colour and the radius of the disc a pick averages.
    CFilterColorPicker(const CPixel16& colour, int nRadius) : m_colour(colour), m_nRadius(nRadius) {}

    // Loads the icons and puts the panel (child id nPanelID) with the item nItem (at rcItem, of kind nKind) over
    // rcArea of the dialog; false when a picture, the panel or the item cannot be had.
    bool Create(CFilterDialog& dlg, const wxRect& rcArea, uint32_t nItem, const wxRect& rcItem, uint8_t nKind,
                unsigned int nPanelID = ID_PANEL);
    // Starts or ends picking (nothing when already so).
    void SetPicking(bool bOn);
    // A press of the item toggles picking; true when the message was the item's press.
    bool OnPanelClick(const SPRITE_MES& mes);
    // A click on the unfiltered view while picking: picking ends and the colour is the sample of the dialog's input
    // copy; true when a colour was taken.
    bool OnViewClick(const SPRITE_MES& mes);
    // The item shows the colour when its grey value is above 0; a black colour leaves the icon as it is.
    void UpdateSwatch();
    void EnableItem(bool bEnable) { m_panel.EnableItem(m_nItem, bEnable); }

    bool IsPicking() const { return m_bPicking; }
    const CPixel16& GetColour() const { return m_colour; }
    CPanelSprite& GetPanel() { return m_panel; }
    uint32_t GetItem() const { return m_nItem; }

private:
    CFilterDialog* m_pDlg = nullptr;
    CPanelSprite m_panel;
    CHalvicImageList m_icons;
    uint32_t m_nItem = 0;
    bool m_bPicking = false;
    int m_nSavedViewMode = 0;
    CPixel16 m_colour;
    int m_nRadius;
};
