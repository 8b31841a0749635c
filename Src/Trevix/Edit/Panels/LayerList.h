// CSLayerList: the rows of the layers panel, one 50-pixel row a layer of the editor page's document, top layer first.
// A row shows a 40-pixel thumbnail of its layer on a checkerboard, an eye that hides and shows the layer and, for every
// layer but the background, a blend-mode label that opens the blend-mode menu and an opacity bar that sets the
// opacity where it is pressed; each of the three changes the layer at once and records one undo step of type 32.
// A press elsewhere on a row selects it (the panel then makes its layer current).
// Ownership: the list owns its row nodes, each holding its layer alive; neither the document nor the undo store.
// Threads: the rows are rebuilt, hovered and pressed on the main thread; DrawItem runs on the render thread under the
// list's sprite lock. A row's thumbnail is built there with its layer locked, and a row is drawn only while the rows
// still match the document's layers, which it reads under the document's lock.
#pragma once

#include <atomic>
#include <memory>

#include "Lib/ImageCore/Document/SizeI.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/Menu/Menu.h"

class COVDoc;
class COVHistory;
class COVLayer;

// One row: the layer it shows and what was drawn of it.
class CLayerNode : public CTreeNode
{
public:
    explicit CLayerNode(const std::shared_ptr<COVLayer>& pLayer);
    ~CLayerNode() override;

    std::shared_ptr<COVLayer> m_pLayer; // kept alive while the row exists
    CHalvicImage8 m_Thumb;              // empty until the row is first drawn
    // Where the controls were last drawn, list client coordinates; the background row's blend and opacity rectangles
    // stay empty.
    wxRect m_rcEye;
    wxRect m_rcOpacity;
    wxRect m_rcBlend;
};

class CSLayerList : public CFlatSimpleList
{
public:
    // The control under the pointer in the hovered row.
    enum HitArea : int
    {
        HIT_NONE = -1,
        HIT_EYE = 0,
        HIT_BLEND = 1,
        HIT_OPACITY = 2,
    };
    // Row geometry, list client coordinates with the row's top at 0.
    static constexpr int ROW_HEIGHT = 50;
    static constexpr int FRAME_X = 4;
    static constexpr int FRAME_Y = 4;
    static constexpr int FRAME_SIZE = 42;
    static constexpr int THUMB_X = 5;
    static constexpr int THUMB_Y = 5;
    static constexpr int THUMB_SIDE = 40;
    static constexpr int EYE_X = 50;
    static constexpr int EYE_Y = 5;
    static constexpr int EYE_WIDTH = 20;
    static constexpr int EYE_HEIGHT = 16;
    static constexpr int BLEND_X = 80;
    static constexpr int BLEND_Y = 5;
    static constexpr int BLEND_RIGHT_MARGIN = 30; // the label ends this far left of the list's right edge
    static constexpr int BLEND_HEIGHT = 16;
    static constexpr int BLEND_TEXT_SIZE = 12;
    static constexpr int OPACITY_X = 50;
    static constexpr int OPACITY_Y = 21;
    static constexpr int OPACITY_WIDTH = 95;
    static constexpr int OPACITY_HEIGHT = 8;
    static constexpr int NAME_X = 50;
    static constexpr int NAME_Y = 33;
    static constexpr int BACKGROUND_NAME_Y = 25;
    // The hit rectangles reach beyond what is drawn: the label over its marker, the bar a little to each side.
    static constexpr int BLEND_HIT_EXTRA_RIGHT = 16;
    static constexpr int OPACITY_HIT_MARGIN = 3;
    // A name wider than the list less this shows its full text in a tip while its row is hovered.
    static constexpr int NAME_TIP_ROOM = 55;
    // Strengths (of 256) of the selected row's band and of the eye of a hidden layer.
    static constexpr int SELECTED_BAND_STRENGTH = 160;
    static constexpr int HIDDEN_EYE_STRENGTH = 100;
    // The thumbnail's checkerboard: squares of this side in two 16-bit greys.
    static constexpr int CHECKER_SIDE = 5;
    static constexpr uint16_t CHECKER_DARK = 30000;
    static constexpr uint16_t CHECKER_LIGHT = 60000;
    // The blend-mode menu: control id and z-order of the popup.
    static constexpr unsigned int BLEND_MENU_ID = 100;
    static constexpr int BLEND_MENU_Z_ORDER = 201;

    CSLayerList();
    ~CSLayerList() override;

    // Set by the layers panel when it creates the list, and by the editor page (undo store); not owned.
    void SetDoc(COVDoc* pDoc) { m_pDoc = pDoc; }
    void SetHistory(COVHistory* pHistory) { m_pHistory = pHistory; }
    COVDoc* GetDoc() const { return m_pDoc; }

    // Appends a row for the layer as the last row; false when the row cannot be made. The caller rebuilds the row
    // table afterwards (UpdateTable).
    bool AddLayerNode(const std::shared_ptr<COVLayer>& pLayer);
    // The row's node, or null.
    CLayerNode* GetLayerNode(int nRow) const;

    // The thumbnail of a layer on a canvas: at most THUMB_SIDE on its longer side, each thumbnail pixel the average
    // of the (up to four) layer pixels at its canvas point and the three right and below it, over a checkerboard.
    // False when the canvas is empty or the picture cannot be made.
    static bool MakeThumb(const COVLayer& layer, CSizeI canvas, CHalvicImage8* pThumb);
    // MakeThumb for the document's canvas with the layer locked; false without a document or layer.
    bool PrepareThumb(const std::shared_ptr<COVLayer>& pLayer, CHalvicImage8* pThumb);

    // The control actions on a row; rows outside the list are ignored.
    void ShowHideLayer(int nRow);
    // Sets the opacity from the pointer's x on the bar (x at the bar's left edge gives 0, clamped to 0..255).
    void ChangeOpacity(int nRow, int x);
    // Opens the blend-mode menu under the hovered row's label; nothing without a hovered row.
    void OnChangeBlendModeMenu();
    // Gives the layer the blend mode; a layer that has it already records nothing.
    void SetBlendMode(int nRow, int nMode);

    // The string-table key of the label of a blend byte ("bmnormal" for any byte that is not a mode).
    static const char* BlendModeKey(int nMode);

    int GetHoverRow() const { return m_nHoverRow; }
    int GetHitArea() const { return m_nHitArea; }
    CSMenu& GetBlendMenu() { return m_BlendMenu; }
    const CHalvicImage8& GetEyePicture() const { return m_imgEye; }

    bool OnCreate() override;
    void Free(bool bAll) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    // A double click does nothing beyond its two single clicks.
    void OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    // Message 11 with a blend-mode command sets that mode on the hovered row.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    bool DrawItem(int nItem) override;

private:
    // Whether the row still shows the document's layer at its place.
    bool RowMatchesDocument(int nRow, const CLayerNode& node, CSizeI* pCanvas);
    // Records one property step when an undo store is bound.
    void RecordStep(const char* pszKey);
    // The row's layer while the document still holds it, else null.
    std::shared_ptr<COVLayer> LayerOfRow(int nRow) const;

    CHalvicImage8 m_imgEye;
    CHalvicImage8 m_imgMarker;
    CSMenu m_BlendMenu;
    std::atomic<int> m_nHitArea{HIT_NONE};
    std::atomic<int> m_nHoverRow{-1};
    COVDoc* m_pDoc = nullptr;         // not owned
    COVHistory* m_pHistory = nullptr; // not owned
};
