// CMaskFreePaint: the alpha brush of the mask tool page. It paints the extraction's alpha up (the object) or, with
// Shift held when the stroke starts, down (the background); optionally it brings the photo's own colour back where
// alpha rises (colour recovery), and optionally it re-mattes a band around the stroke when the stroke ends (smart
// edge). Every segment recomputes the document from the stroke-start copy, so repainting within a stroke never
// compounds.
// Threads: main thread (the smart edge's solve runs on the algorithm worker behind the progress box).
#pragma once

#include <cstdint>

#include "Lib/ImageCore/ImageList.h"
#include "Src/Mask/Tools/MaskPaintTool.h"

class CMaskFreePaint : public CMaskPaintTool
{
public:
    static constexpr uint32_t ITEM_RECOVER_COLOR = 30002;
    static constexpr uint32_t ITEM_SMART_EDGE = 30003;

    CMaskFreePaint();

    // The brush base's Create, the check-box icons, then both switches with their icons. False when the base fails,
    // the icons do not load or an item cannot be added.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // Add mode, then the base.
    bool OnEnterTool() override;
    // Between strokes the mode follows Shift (held: erase); during a stroke nothing changes. Always taken.
    bool OnKeyStateChanged(wxKeyEvent& evt) override;
    // Item 30002 toggles colour recovery, 30003 the smart edge, each with its check-box icon; every message then
    // goes to the base (the brush item).
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The paint of the last segment's box into the working image, from the stroke-start copy.
    void OnUpdateImage() override;
    // The mode from Shift as it is now; with the smart edge the band solve, and the step's rectangle grown over the
    // band when the solve changed it.
    void OnPaintEnd() override;
    // The cursor of GetCursorType.
    void OnSetCursor() override;
    // Cursor 14 in add mode, 15 in erase mode.
    int GetCursorType() const;

    // The mode from Shift (held: erase), while no stroke is in progress; the cursor follows.
    void UpdateStatus(bool bShiftHeld);
    // The free-paint rule over a rectangle of the document (clipped to it).
    void PaintRect(const CRectI& rc);

    bool m_bAddMode = true;
    bool m_bRecoverColor = true;
    bool m_bSmartEdge = false;
    CHalvicImageList m_CheckIcons;

private:
    // Whether the window reports Shift held (false without a view).
    bool IsShiftHeld() const;
    void ShowCheck(uint32_t nItem, bool bChecked);
};
