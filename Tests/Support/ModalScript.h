// CModalScript: what a test does inside one modal loop of the sprite harness, as a list of steps. The harness runs
// the steps one at a time once the popup is up (after its OnInitDialog): before each step one frame passes and every
// posted message is delivered, so a step sees the dialog settled. A step that cannot be carried out (no such
// control) fails the test and abandons the loop. Scripts are values: build one, hand it to RunModal or ExpectModal.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

class CPopupSprite;
class CSpriteHarness;

class CModalScript
{
public:
    // One step: what it does (for failure reports) and the action, which answers false when it cannot be done.
    struct STEP
    {
        std::string szWhat;
        std::function<bool(CSpriteHarness& harness, CPopupSprite& popup)> fnDo;
    };

    // A left click at the centre of the popup's first descendant with control id nControlId (children searched
    // depth first in list order). Fails when there is none or it is hidden.
    CModalScript& Click(unsigned int nControlId);
    // A left click at a point of the popup (its client coordinates).
    CModalScript& ClickAt(wxPoint ptInPopup);
    // One keystroke through the window: key down, the character it types, key up.
    CModalScript& Key(int nKeyCode, bool bShift = false, bool bAlt = false, bool bCtrl = false);
    // Types the text one character at a time.
    CModalScript& Type(const std::wstring& szText);
    // Lets nFrames frames pass (animations, frame timers).
    CModalScript& Frames(int nFrames);
    // Gives the next modal loop that starts (a dialog the next steps open) its own script.
    CModalScript& NextModal(CModalScript script);
    // Anything else; szWhat names it in a failure.
    CModalScript& Do(std::string szWhat, std::function<void(CSpriteHarness& harness, CPopupSprite& popup)> fnDo);

    const std::vector<STEP>& Steps() const { return m_rgSteps; }
    bool IsEmpty() const { return m_rgSteps.empty(); }

private:
    CModalScript& Add(std::string szWhat, std::function<bool(CSpriteHarness&, CPopupSprite&)> fnDo);

    std::vector<STEP> m_rgSteps;
};
