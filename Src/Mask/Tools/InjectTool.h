// CInjectTool: the seed tool of the in/out page. A left click on an undecided pixel (the inside mask below 255 and
// the outer mask above 0) turns a small disc around it into certain object (the inside tool, channel 0 set to 255)
// or certain background (the outside tool, channel 1 set to 0), and the working image there shows the photo again; a
// right click takes the visit's last seed back to undecided. The disc covers about one pixel of the reduced image
// the in/out extraction runs on. With the automatic-apply switch on (and both masks present) every change runs the
// page's extraction at once.
// Threads: main thread.
#pragma once

#include <vector>

#include "Lib/ImageCore/CoreUtil.h"
#include "Src/Mask/Tools/AutoApplyBar.h"
#include "Src/Mask/Tools/MaskTool.h"

class CInjectTool : public CMaskTool
{
public:
    // A disc pixel lies within the radius plus this of the seed, so the radius's own axis neighbours count.
    static constexpr double DISC_SLACK = 0.1;

    CInjectTool();

    // The base's Create, then the option bar with its switch; false when the bar or its item cannot be made.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // The switch from the settings, no seeds yet, the bar brought up to date. True.
    bool OnEnterTool() override;
    // The switch written to the settings.
    void OnLeaveTool() override;
    // The switch's item toggles it; every message then goes to the base.
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Whether the pixel under the pointer is undecided (cursor 13) or not (cursor 20, no seed there). False without
    // the tool's channel, and without the inside or outer channel (cursor 13).
    bool OnMouseMove(wxMouseEvent& evt, bool bButtonDown, wxPoint ptLast, wxPoint pt) override;
    // Left plants a seed at the point, any other button takes the last seed back; then the extraction with the
    // switch on. False, nothing changed, without the channel, over a pixel that is not undecided, or when the
    // channel's plane cannot be made.
    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;

    // Whether an extraction can run: both masks hold a plane.
    bool CanApply() const;
    // The switch's icon and whether it is enabled.
    void UpdateButton();
    // The disc's radius for the document's photo: the in/out extraction's reduction factor.
    int SeedRadius() const;
    // Writes nValue into the channel over the disc of radius nRadius around the point, clipped to the channel; with
    // pWork and pSource (both the channel's size) the working image's pixels there become the photo's.
    static void PaintDisc(CChannel8& channel, CPointI ptCentre, int nRadius, uint8_t nValue, CHalvicImage16* pWork,
                          const CHalvicImage16* pSource);

    CPanelSprite& GetPanel() { return m_AutoApply.GetPanel(); }
    const std::vector<CPointI>& GetSeeds() const { return m_Seeds; }
    bool IsAutoApply() const { return m_AutoApply.IsOn(); }
    bool CanInject() const { return m_bCanInject; }

    int m_nChannel = 0; // the document channel the seeds go into: 0 the inside mask, 1 the outer mask

private:
    // The channel's plane, made in its unknown state (0 inside, 255 outer) at the photo's size when it has none;
    // null when the channel is missing or the plane cannot be made.
    CChannel8* TargetPlane();

    std::vector<CPointI> m_Seeds; // the seeds of this visit, document coordinates, oldest first
    bool m_bCanInject = false;    // the pixel under the pointer is undecided; set by every move
    CAutoApplySwitch m_AutoApply; // the option bar: run the extraction after each change
};
