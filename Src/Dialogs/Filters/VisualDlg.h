// CVisualDlg: adjusts the current layer by picking among variation thumbnails instead of typing numbers. A square
// crop of the layer, scaled to a thumbnail, stands in the middle of a dark view; its neighbours one CVisual step away
// stand around it: in exposure mode (0) brighter above, darker below, more contrast right, less left; in colour mode
// (1) six neighbours on a hexagon for more and less red, green and blue. A click on a neighbour glides the whole
// arrangement until it is the middle; switching the mode flies one arrangement apart and gathers the other. The side
// panel (9991) switches the mode, zooms and resets; the amount slider (9996) sets the strength of one step. OK maps
// the whole layer through CVisual at the reached steps and records "VisualChanges" (kind 255, not replayable).
// Laid out by "IDD_DLG_OKCANCEL" (OK and Cancel); everything else is made in code.
// Threads: handlers on the main thread. The render thread, holding the sprite lock, draws the arrangement in
// RenderBaseLayer: it builds missing thumbnails into the caches, steps the animations and rebuilds the click map. The
// main thread takes the sprite lock around every change of the thumbnail source, the caches, the position and the
// animation values, and m_csClickMap around every reading of the click map.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Dialogs/Framework/EditDialogInputs.h"

// One step of a glide: the target when value lies within 0.15 of it, else value moved 0.15 toward it.
double CompareAndSet(double dValue, double dTarget);

class CVisualDlg : public CAlgorithmDialog, public IEditDialogInputs
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_OKCANCEL";
    static constexpr unsigned int ID_PANEL = 9991;
    // The amount slider and its label share the id; senders are told apart by their object.
    static constexpr unsigned int ID_AMOUNT = 9996;
    // Panel items. The tip shares the reset button's id, so a click on it resets too.
    static constexpr uint32_t ITEM_EXPOSURE = 1;
    static constexpr uint32_t ITEM_COLOR = 2;
    static constexpr uint32_t ITEM_MODE_ICON = 3;
    static constexpr uint32_t ITEM_ZOOM_IN = 4;
    static constexpr uint32_t ITEM_ZOOM_OUT = 5;
    static constexpr uint32_t ITEM_RESET = 6;
    // Posted by the mode animations to the dialog at their turning point.
    static constexpr uint32_t MSG_MODE_CHANGED = 10007;
    static constexpr unsigned int MODE_EXPOSURE = 0;
    static constexpr unsigned int MODE_COLOR = 1;
    // m_nAnimation.
    static constexpr unsigned int ANIMATION_NONE = 0;
    static constexpr unsigned int ANIMATION_MOVE = 101;
    static constexpr unsigned int ANIMATION_TO_EXPOSURE = 201;
    static constexpr unsigned int ANIMATION_TO_COLOR = 202;
    // A position: contrast, brightness, red, green and blue steps.
    static constexpr int STEPS = 5;
    static constexpr int CONTRAST = 0, BRIGHTNESS = 1, RED = 2, GREEN = 3, BLUE = 4;
    // Steps stay within these in exposure and in colour mode.
    static constexpr int EXPOSURE_LIMIT = 4;
    static constexpr int COLOR_LIMIT = 7;
    static constexpr int AMOUNT_START = 50;

    // A thumbnail of a cache: exposure cache key (contrast, brightness, 0), colour cache key (red, green, blue).
    struct _PIC_NODE_
    {
        int32_t m_nKey[3] = {0, 0, 0};
        CHalvicImage8 m_Image; // sRGB
    };
    // A clickable thumbnail of the last drawing: its position and where it was drawn (dialog coordinates).
    struct _CLICK_MAP_
    {
        int32_t m_nStep[STEPS] = {0, 0, 0, 0, 0};
        wxRect m_rc;
    };

    CVisualDlg();
    ~CVisualDlg() override;

    // IEditDialogInputs: the mode to open in (0 exposure, 1 colour). Before Create.
    void SetStartMode(int nMode) override;

    // The base, the window-filling size, the icons ("visual.png", "picviewtool.png"), the panel, the amount label
    // and slider, OK and Cancel at the right, the title, the view and the first thumbnail. False, the dialog not
    // opening, when any of them fails or the document has no current layer.
    bool OnInitDialog() override;
    // The base's drawing, one step of the running animation, and the arrangement when anything changed.
    bool RenderBaseLayer(unsigned int now) override;
    void Free(bool bAll) override;
    void OnTrackZoom(wxPoint pt, double factor) override;
    void OnMouseWheel(wxPoint pt, short delta) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    void OnLossMouseCapture() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Maps the whole layer at the truncated position on the main thread, records the step, and closes with OK even
    // when the mapping failed (then nothing changes and nothing is recorded).
    void OnOK() override;

    // The view (the dialog less its borders, made square about its middle), the cell (a third of the view), the
    // crop (the layer's centred square) and the thumbnail; false when the thumbnail cannot be made.
    bool DecideSize();
    // The crop of the layer scaled into m_imgThumb (cell - 20 on its long side), unless it holds that crop already;
    // false, the old thumbnail kept, when the crop cannot be copied or scaled.
    bool PrepareSmallBitmap();
    // Deletes every node of both caches (under the sprite lock).
    void ClearCache();
    // The first node of the mode's cache (0 exposure, any other colour) with the key, or null.
    _PIC_NODE_* FindInCache(unsigned int nMode, int k1, int k2, int k3) const;
    // A new node: the thumbnail through CVisual at the five steps and the slider's amount, in sRGB; null on failure.
    _PIC_NODE_* PrepareNode(unsigned int nMode, const int rgSteps[STEPS]) const;
    void DrawBriConMode();
    void DrawColorMode();
    // Starts the animation toward the mode.
    void SetMode(unsigned int nMode);
    void ZoomIn();
    void ZoomOut();
    // One frame of each animation.
    void ProcessMoveAnimation();
    void ProcessShrinkAnimation();
    void ProcessExpandAnimation();
    // A click on click-map entry nIndex starts the glide toward its position.
    void OnClickSample(int nIndex);
    // The position back to all 0 at once, the caches emptied.
    void Reset();

    // State, for tests and benchmarks.
    int GetCell() const { return m_nCell; }
    const wxRect& GetView() const { return m_rcView; }
    const wxRect& GetCrop() const { return m_rcCrop; }
    const CHalvicImage16& GetThumb() const { return m_imgThumb; }
    unsigned int GetMode() const { return m_nMode; }
    unsigned int GetAnimation() const { return m_nAnimation; }
    int GetHover() const { return m_nHover; }
    bool IsPanning() const { return m_bPanning; }
    double GetPos(int n) const { return m_dPos[n]; }
    double GetTarget(int n) const { return m_dTarget[n]; }
    size_t GetCacheSize(unsigned int nMode) const;
    // A copy of the click map, taken under its lock.
    std::vector<_CLICK_MAP_> GetClickMap() const;
    CPanelSprite& GetPanel() { return m_Panel; }
    CSliderSprite& GetAmount() { return m_Amount; }
    CSStaticText& GetAmountLabel() { return m_AmountLabel; }
    // The thumbnail builds so far (each build runs CVisual once on the thumbnail).
    int GetNodesBuilt() const { return m_nNodesBuilt; }

private:
    // Thumbnail rebuilt after a crop change: caches emptied and redrawn; false when the rebuild failed.
    bool RebuildAfterCropChange();
    void OnPanelClick(uint32_t nItem);
    void UpdateModeItems();
    // The first click-map entry whose rectangle holds the point, or -1.
    int HitClickMap(wxPoint pt) const;
    // The pan to the pointer at pt.
    void PanTo(wxPoint pt);
    void EndPan();
    // A thumbnail of an arrangement: its position, cache key, centre, opacity (1..255) and distance from the position.
    struct PLACED_NODE
    {
        int rgSteps[STEPS];
        int rgKey[3];
        wxPoint ptCentre;
        int nOpacity;
        double dDistance;
    };
    // Builds the placed nodes missing from the mode's cache, then blends them in order and enters the full-strength
    // neighbours into the click map.
    void DrawPlaced(unsigned int nMode, const std::vector<PLACED_NODE>& rgPlaced);
    bool IsWholeImageShown() const;
    wxSize GetImageSize() const;
    int AmountValue() const;

    int m_nCell = 0;
    wxRect m_rcView;
    CHalvicImage16 m_imgThumb;
    // The layer image and the crop m_imgThumb was scaled from (none before the first).
    const CHalvicImage16* m_pThumbLayer = nullptr;
    wxRect m_rcThumbCrop;
    CHalvicImageList m_Icons;
    std::vector<_PIC_NODE_*> m_rgpExposureCache;
    std::vector<_PIC_NODE_*> m_rgpColorCache;
    wxRect m_rcCrop;
    mutable std::recursive_mutex m_csClickMap;
    CSliderSprite m_Amount;
    CSStaticText m_AmountLabel;
    double m_dPos[STEPS] = {0, 0, 0, 0, 0};
    double m_dTarget[STEPS] = {0, 0, 0, 0, 0};
    std::vector<_CLICK_MAP_> m_rgClickMap;
    int m_nHover = -1;
    bool m_bPanning = false;
    wxPoint m_ptPress;
    wxRect m_rcPanStart;
    // The thumbnails must be drawn again in the next frame (apart from the sprite's own redraw flag, which repaints
    // the whole dialog).
    std::atomic<bool> m_bRedrawView{false};
    std::atomic<unsigned int> m_nAnimation{ANIMATION_NONE};
    double m_dExposureSpread = 1.0;
    double m_dColorSpread = 1.0;
    CPanelSprite m_Panel;
    std::atomic<unsigned int> m_nMode{MODE_EXPOSURE};
    mutable std::atomic<int> m_nNodesBuilt{0};
};
