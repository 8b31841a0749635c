// CCompareDlg: the four-view comparison dialog. The current layer is shown four times side by side (views 9990 to
// 9993, variant 0 unchanged, variants 1 to 3 computed by a derived dialog), all at the one strength of the amount
// slider (9996, beside its label, which shares the id). A click on a view moves the check mark (overlay 9995,
// "bigcheck.png") to that variant; zooming one view zooms all four alike. Previews work on a copy reduced to a long
// side of PREVIEW_LONG_SIDE; OK computes the chosen variant on the full layer (step STEP_FINAL) and puts the result
// into the layer in one piece, only when that step succeeded. Created from any layout with OK and Cancel (the
// dialog fills the window and places every other control itself).
// A derived dialog supplies StartPreview (steps 1 to 3 preview the variants, STEP_FINAL runs the chosen one through
// StartFinal) and OnRealOK (its history step, then the base's OK).
// Threads: main thread; the worker writes the variant images, which the views draw on the render thread.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Lib/RenderWindow/View/Overlay.h"
#include "Lib/RenderWindow/View/PicView.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

class CCompareDlg : public CAlgorithmDialog
{
public:
    static constexpr int VARIANTS = 4;
    static constexpr unsigned int ID_FIRST_VIEW = 9990;
    static constexpr unsigned int ID_CHECK = 9995;
    static constexpr unsigned int ID_AMOUNT = 9996; // the slider and its label
    // Images: 0 the working copy of the layer, 1 to 3 the variant previews, IMAGE_RESULT the full-size result.
    static constexpr int IMAGES = 5;
    static constexpr int IMAGE_RESULT = 4;
    // Previews are computed on a copy whose long side is at most this.
    static constexpr int PREVIEW_LONG_SIDE = 1280;
    // Steps: 1 to 3 preview variants 1 to 3, one after the other; STEP_FINAL computes the chosen one on the layer.
    static constexpr int STEP_FIRST_VARIANT = 1;
    static constexpr int STEP_LAST_VARIANT = 3;
    static constexpr int STEP_FINAL = 5;
    static constexpr int DEFAULT_AMOUNT = 50;
    static constexpr int AMOUNT_MAX = 100;

    CCompareDlg();
    ~CCompareDlg() override;

    // Lays the dialog out over the window, makes the label, the slider, the four views, the reduced images and the
    // check mark, and starts the first preview; false (the dialog does not open) when any of them fails.
    bool OnInitDialog() override;
    // Image 0 from the current layer (reduced when its long side exceeds PREVIEW_LONG_SIDE, never below one pixel a
    // side), images 1 to 3 copies of it, each view showing its image under its title. False without a layer or
    // when memory runs out.
    bool PrepareImage();
    // The check mark over the selected variant's view.
    void UpdateSelect();
    // The slider previews again; a click (or the end of a drag) in a view selects its variant; a zoom or pan of a
    // view is taken over by the other three. Then the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The chain from the first variant.
    void OnPreview() override;
    // The base (error report, restart); a preview step goes on to the next variant unless the chain restarted or the
    // final step runs; the final step's success puts the result into the layer and calls OnRealOK, its failure
    // leaves the layer as it was and the dialog open.
    void OnStepEnd(int nStep, int nOk) override;
    // OK and the slider are disabled, the worker is waited for, then StartPreview(STEP_FINAL). The dialog stays open
    // until the final step has ended.
    void OnOK() override;
    void Free(bool bAll) override;

    // Runs step nStep (1 to 3 a preview, STEP_FINAL the chosen variant); nothing here.
    virtual void StartPreview(int nStep);
    // After the final step's result is in the layer; nothing here.
    virtual void OnRealOK();

    // The slider's value truncated to a whole number.
    int GetAmount() const;
    int GetSelected() const { return m_nSelected; }
    void Select(int nVariant);
    bool IsFinalRunning() const { return m_bFinalRunning; }
    CSPicView& GetView(int nVariant) { return m_rgViews[nVariant]; }
    CHalvicImage16& GetImage(int n) { return m_rgImages[n]; }
    CSOverlay& GetCheck() { return m_Check; }
    CSliderSprite& GetSlider() { return m_Amount; }
    CSStaticText& GetAmountLabel() { return m_AmountLabel; }

protected:
    // Queues the final step (the job from the current layer's image into the result image); false, with the user
    // told and OK and the slider enabled again, when it cannot start.
    bool StartFinal(const CAlgorithmJob& job);
    // The current layer's image, null without one.
    CHalvicImage16* LayerImage() const;

private:
    // The result image takes the layer image's place; false when the layer is gone or changed its size meanwhile.
    bool ApplyResult();
    // OK and the slider, disabled while the final step runs.
    void EnableFinalInput(bool bEnable);
    // The variant whose view sent the message, or -1.
    int ViewIndex(const CSprite* pSprite) const;

    CSPicView m_rgViews[VARIANTS];
    CHalvicImage16 m_rgImages[IMAGES];
    CSOverlay m_Check;
    CHalvicImage8 m_imgCheck;
    CSliderSprite m_Amount;
    CSStaticText m_AmountLabel;
    int m_nSelected = 0;
    bool m_bFinalRunning = false;
};
