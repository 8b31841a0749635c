// What the tests of the compare dialog and the vivid-colour dialog share: the effect dialogs' fixture (window, stepped
// worker, one-layer document with its undo store) on a window of the main window's smallest size, the vivid-colour
// dialog opened on a layer and run by a script, and the three enhancements run directly.
#pragma once

#include <memory>

#include "Src/Algorithm/Adjust/AFilmAdjust.h"
#include "Src/Algorithm/Adjust/ColorAdjust.h"
#include "Src/Algorithm/Adjust/ColorContrast.h"
#include "Src/Dialogs/Filters/ColorEnhanceDlg.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Dialogs/Filters/EffectDialogTestKit.h"

class CCompareDlgFixture : public EffectDialogTestKit::CEffectDialogFixture
{
protected:
    // The dialog fills the window: the tests give it the main window's smallest size.
    static constexpr int WINDOW_WIDTH = 1010;
    static constexpr int WINDOW_HEIGHT = 690;

    CCompareDlgFixture() : CEffectDialogFixture(wxSize(WINDOW_WIDTH, WINDOW_HEIGHT)) {}

    // Opens the dialog on the layer and runs the script; the end code.
    int Run(CColorEnhanceDlg& dlg, const CHalvicImage16& layer, CModalScript script)
    {
        OpenLayer(layer);
        m_pOpened = Layer();
        EXPECT_TRUE(dlg.Create(CColorEnhanceDlg::LAYOUT_NAME, wxRect()));
        return m_env.m_h.RunModal(dlg, std::move(script));
    }

    // Variant nVariant (1 to 3) of the source computed directly by its algorithm alone, with nValue as the film
    // colour contrast, the saturation change or the local colour contrast.
    static std::unique_ptr<CHalvicImage16> Direct(const CHalvicImage16& source, int nVariant, int nValue)
    {
        auto pOut = std::make_unique<CHalvicImage16>();
        CHalvicImage16 src;
        EXPECT_TRUE(src.DuplicateFrom(&source));
        bool bOk = false;
        if (nVariant == 1)
        {
            CAFilmAdjust alg;
            CAFilmAdjust::_PARAM_ p;
            p.m_nSaturation = nValue;
            bOk = AdjustTestKit::RunDirect(alg, &src, pOut.get(), &p);
        }
        else if (nVariant == 2)
        {
            CColorAdjust alg;
            CColorAdjust::_PARAM_ p;
            p.m_nSat = nValue;
            bOk = AdjustTestKit::RunDirect(alg, &src, pOut.get(), &p);
        }
        else
        {
            CColorContrast alg;
            CColorContrast::_PARAM_ p;
            p.m_nContrast = nValue;
            bOk = AdjustTestKit::RunDirect(alg, &src, pOut.get(), &p);
        }
        EXPECT_TRUE(bOk);
        return pOut;
    }

    std::unique_ptr<CHalvicImage16> m_pOpened; // the layer as the dialog opened on it
};
