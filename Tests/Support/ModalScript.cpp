// The steps of a modal script, each carried out through the harness's synthetic input.
#include "Tests/Support/ModalScript.h"

#include <utility>

#include "Lib/RenderWindow/Core/PopupSprite.h"
#include "Tests/Support/SpriteHarness.h"

// Builds a list of labelled steps to be run later against a harness and an open popup. Every other
// method wraps its action in a function and passes it through Add, which keeps call order and
// returns the script so that calls can be chained. Arguments are captured by value, because the
// steps run after the building call has returned.
CModalScript& CModalScript::Add(std::string szWhat, std::function<bool(CSpriteHarness&, CPopupSprite&)> fnDo)
{
    m_rgSteps.push_back(STEP{std::move(szWhat), std::move(fnDo)});
    return *this;
}

CModalScript& CModalScript::Click(unsigned int nControlId)
{
    return Add("click control " + std::to_string(nControlId), [nControlId](CSpriteHarness& h, CPopupSprite& popup) {
        // Looked up when the step runs, not when the script is written, so earlier steps may
        // create or show the control. A missing or hidden one makes the step return false without
        // clicking.
        CSprite* pControl = CSpriteHarness::FindControl(popup, nControlId);
        if (!pControl || !pControl->IsVisible(true))
            return false;
        h.Click(*pControl);
        return true;
    });
}

CModalScript& CModalScript::ClickAt(wxPoint ptInPopup)
{
    return Add("click at " + std::to_string(ptInPopup.x) + "," + std::to_string(ptInPopup.y),
               [ptInPopup](CSpriteHarness& h, CPopupSprite& popup) {
                   h.Click(popup, ptInPopup);
                   return true;
               });
}

CModalScript& CModalScript::Key(int nKeyCode, bool bShift, bool bAlt, bool bCtrl)
{
    // The label holds the key code alone; Shift, Alt and Ctrl are replayed but do not appear in
    // it.
    return Add("key " + std::to_string(nKeyCode), [=](CSpriteHarness& h, CPopupSprite&) {
        h.Key(nKeyCode, bShift, bAlt, bCtrl);
        return true;
    });
}

CModalScript& CModalScript::Type(const std::wstring& szText)
{
    return Add("type " + std::to_string(szText.size()) + " characters", [szText](CSpriteHarness& h, CPopupSprite&) {
        h.Type(szText);
        return true;
    });
}

CModalScript& CModalScript::Frames(int nFrames)
{
    return Add("let " + std::to_string(nFrames) + " frames pass", [nFrames](CSpriteHarness& h, CPopupSprite&) {
        h.m_driver.Run(nFrames);
        return true;
    });
}

CModalScript& CModalScript::NextModal(CModalScript script)
{
    // Held by shared pointer, so copies of the step refer to one nested script, which the const
    // lambda can still pass on as a modifiable object.
    auto pScript = std::make_shared<CModalScript>(std::move(script));
    return Add("expect a nested modal loop", [pScript](CSpriteHarness& h, CPopupSprite&) {
        h.ExpectModal(*pScript);
        // True means only that the nested script was handed to the harness.
        return true;
    });
}

CModalScript& CModalScript::Do(std::string szWhat, std::function<void(CSpriteHarness&, CPopupSprite&)> fnDo)
{
    // Adapts an action without a result to the bool form; such a step always counts as done, so
    // the action must make its own checks.
    return Add(std::move(szWhat), [fnDo = std::move(fnDo)](CSpriteHarness& h, CPopupSprite& popup) {
        fnDo(h, popup);
        return true;
    });
}
