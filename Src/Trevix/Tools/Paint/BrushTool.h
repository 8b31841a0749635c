// CBrushTool: what the editor's brush-driven tools share (the paint tools and the shape change tool): the brush with
// its item on the tool's panel, the brush's footprint under the pointer on the overlay at the view's zoom, the pointer
// it follows and the painting flag that sets its strength.
// Threads: main thread; OnRender on the render thread under the edit view's sprite lock, which every change of what
// it reads (the brush, the footprint, the pointer, the painting flag) made on the main thread also holds (LockView,
// ChangeBrush).
#pragma once

#include <cstdint>
#include <functional>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Brush/BrushPreview.h"
#include "Src/Brush/PaintBrush.h"
#include "Src/Trevix/Tools/Tool.h"

class CBrushTool : public CTool
{
public:
    // The brush item of the tool's panel.
    static constexpr uint32_t ITEM_BRUSH = 30001;

    // The cleared overlay with the brush's footprint centred on the pointer (made again first when the zoom moved).
    void OnRender(CHalvicImage8* pCanvas, unsigned int now) override;

    // The footprint for the view's zoom; under the view's sprite lock unless bLocked.
    void UpdateBrushPreview(bool bLocked);
    // Changes the brush's settings and makes its mask and footprint again under the view's lock (OnRender makes the
    // footprint from the mask when the zoom moves); the caller shows the new icon.
    void ChangeBrush(const std::function<void(CPaintBrush&)>& fnChange);
    // The pointer the footprint follows (view point; x of 0 or less hides it), stored under the view's lock.
    void SetCursorPoint(wxPoint pt);
    // Whether a stroke runs (the footprint is fainter then), stored under the view's lock.
    void SetPainting(bool bPainting);
    // The brush's icon onto the brush item, when the panel has one.
    void ShowBrushIcon();

    CPanelSprite m_Panel;
    CPaintBrush m_Brush;
    CBrushPreview m_BrushPreview;  // the brush footprint at the view's zoom
    wxPoint m_ptCursor{0, 0};      // last pointer position (view point); (-1, -1) off the picture
    bool m_bPainting = false;      // a stroke runs

protected:
    CBrushTool() = default;
    ~CBrushTool() = default;
};
