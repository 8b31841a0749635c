// CCavasSizeDlg: enlarges the canvas of the editor page's document without resampling, laid out by "IDD_DLG_CAVAS":
// a new width and height (never below the canvas as it was when the command was chosen, at most 32768), a 3 x 3
// anchor grid (panel 9999, items 0-8, the arrows of "Arrow.png" pointing away from the anchor) saying where the
// present picture stays, and a fill colour swatch (panel 9998) that opens the colour picker. OK changes the canvas
// with CSimpleTransform::CavasSize and records one whole-document step "hisCavasSize" that schemes do not replay.
// A cancelled colour choice keeps the fill colour as it was, so the swatch and the filled area always agree.
// Threads: main thread; the icons are changed under the panels' own locks.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Dialogs/Framework/EditDialogInputs.h"

class COVDoc;

// Where the present picture lies in a canvas grown by (nGrowX, nGrowY) for an anchor 0..8 (0 centre, 1 top-left, 2
// top, 3 top-right, 4 left, 5 bottom-left, 6 right, 7 bottom-right, 8 bottom); a half is rounded down, so the extra
// pixel of an odd growth goes right or below. Other anchors give (0, 0).
CPointI CavasAnchorOffset(int nAnchor, int nGrowX, int nGrowY);

class CCavasSizeDlg : public CDialogSprite, public IEditDialogInputs
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_CAVAS";
    // Layout ids: the sizes, the band the anchor grid fills, the control the swatch sits below.
    static constexpr unsigned int IDC_WIDTH = 1001;
    static constexpr unsigned int IDC_HEIGHT = 1002;
    static constexpr unsigned int IDC_ANCHOR_BAND = 1057;
    static constexpr unsigned int IDC_SWATCH_TOP = 1063;
    // The two panels' sprite ids and the swatch's item.
    static constexpr unsigned int ID_ANCHOR_PANEL = 9999;
    static constexpr unsigned int ID_COLOR_PANEL = 9998;
    static constexpr uint32_t ID_COLOR_ITEM = 100;
    // Anchors (item ids of the grid).
    static constexpr int ANCHOR_CENTRE = 0;
    static constexpr int ANCHOR_TOP_LEFT = 1;
    static constexpr int ANCHOR_TOP = 2;
    static constexpr int ANCHOR_TOP_RIGHT = 3;
    static constexpr int ANCHOR_LEFT = 4;
    static constexpr int ANCHOR_BOTTOM_LEFT = 5;
    static constexpr int ANCHOR_RIGHT = 6;
    static constexpr int ANCHOR_BOTTOM_RIGHT = 7;
    static constexpr int ANCHOR_BOTTOM = 8;
    static constexpr int ANCHORS = 9;
    // Icons of the list: the four arrows of "Arrow.png", the empty cell and the swatch.
    static constexpr int ICON_LEFT = 0;
    static constexpr int ICON_UP = 1;
    static constexpr int ICON_RIGHT = 2;
    static constexpr int ICON_DOWN = 3;
    static constexpr int ICON_EMPTY = 4;
    static constexpr int ICON_SWATCH = 5;
    static constexpr int MAX_SIDE = 32768;

    CCavasSizeDlg();
    ~CCavasSizeDlg() override;

    // The launcher: the canvas size when the command was chosen (the fields' start and minimum) and the document.
    void SetCanvas(int nWidth, int nHeight, COVDoc* pDoc) override;

    // The base, the fields, the icons and both panels; false when the layout lacks 1057, no document was given, or
    // a picture, panel or icon cannot be made.
    bool OnInitDialog() override;
    // Reads the fields (a refused value has been shown and nothing happens); changes the canvas and records the
    // step, then closes; "unexpect" with the dialog left open when either fails.
    void OnOK() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // The grid's icons for the anchor: the empty cell everywhere, the anchor checked, arrows away from it on its four
    // neighbours.
    void SetPanelIcons();
    // The swatch: an outline in light grey around the fill colour, opaque.
    void UpdateColor();

    // State, for tests.
    int GetAnchor() const { return m_nAnchor; }
    const CPixel16& GetFillColor() const { return m_pxFill; }
    CPanelSprite& GetAnchorPanel() { return m_panelAnchor; }
    CPanelSprite& GetColorPanel() { return m_panelColor; }
    const CHalvicImageList& GetIcons() const { return m_icons; }

private:
    void OnAnchor(int nAnchor);
    void OnPickColor();
    bool CreateAnchorPanel();
    bool CreateColorPanel();

    CPanelSprite m_panelAnchor;
    CPanelSprite m_panelColor;
    CHalvicImageList m_icons;
    CPixel16 m_pxFill;
    int32_t m_nNewWidth = 0;
    int32_t m_nNewHeight = 0;
    int m_nAnchor = ANCHOR_CENTRE;
    COVDoc* m_pDoc = nullptr;
};
