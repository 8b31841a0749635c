// The progress box: one image algorithm run to its end on the algorithm worker while a small modal box shows its
// progress and lets the user cancel, for work that must finish before the caller goes on (the editor's one-step
// commands, several tools, the album's merges, the extraction pages). By default the algorithm works on the current
// image of the edited document, its target: the job reads the target, which stays unchanged while it runs (the view
// keeps composing it meanwhile), and writes into the box's own copy of it. On success the document's selection
// limits the change and the result goes into the target in one exchange of pixel blocks under the document's and
// the layer's locks; a failed or cancelled run leaves the target as it was without writing it.
// Main thread; the job runs on the worker and reports through posted messages.
#pragma once

#include <memory>
#include <string>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

class CChannel8;
class COVLayer;

class CProgDlg : public CAlgorithmDialog
{
public:
    // The box: 300 x 70 about the centre of the layout's dialog, its left 150 and its top 40 pixels from that centre.
    static constexpr int BOX_WIDTH = 300;
    static constexpr int BOX_HEIGHT = 70;
    static constexpr int CENTRE_TO_LEFT = 150;
    static constexpr int CENTRE_TO_TOP = 40;
    // The title is drawn at most this wide.
    static constexpr int TITLE_MAX_WIDTH = 200;
    // The bar, in box coordinates.
    static constexpr int BAR_X = 10;
    static constexpr int BAR_Y = 40;
    static constexpr int BAR_WIDTH = 280;
    static constexpr int BAR_HEIGHT = 20;
    // The step id the job runs under.
    static constexpr int STEP_ID = 0;

    // The job's algorithm and record and pImage (null: the edited document's current image) stay the caller's and
    // must outlive the box; pszTitle (may be null) replaces the layout's title.
    CProgDlg(const CAlgorithmJob& job, const wchar_t* pszTitle, CHalvicImage16* pImage);
    ~CProgDlg() override;
    // A job that only reads pSource (outliving the box) and writes into its record: the box has no target, so
    // nothing is copied before the job or put into a target after it.
    void ReadOnly(const CHalvicImage16* pSource) { m_pSource = pSource; }

    // Reshapes the box, draws the title, copies the target into the result and starts the job. False when the title
    // cannot be drawn, the target cannot be copied or there is no worker.
    bool OnInitDialog() override;
    // Runs the algorithm from the target into the result (both null without a target) under STEP_ID. A job that
    // cannot start, or a box with an empty job, ends as a failed job.
    void OnPreview() override;
    // Success: the selection of the edited document limits the result (ApplyMask), the result goes into the target
    // (its pixel blocks exchanged, so the target may take a new size), the document is marked changed and the box
    // ends with OK. Failure: the box ends as cancelled, the target untouched; no message. Cancel (the base's) stops
    // the job and waits for the worker; it too leaves the target untouched.
    void OnStepEnd(int nStep, int nOk) override;

    // Takes the result back toward the target where the canvas-sized selection is not fully set (by the canvas
    // position of a layer's pixels). Nothing unless the target and the result have one size and the selection has
    // the edited document's canvas size.
    void ApplyMask(const CChannel8* pSelection);

    // The caller's image or the document's current image the job works on; null for a reading job.
    CHalvicImage16* GetTarget() const { return m_pTarget; }
    // The image the job writes: a copy of the target made before the job; after a success, the target's former
    // pixels until the box ends. Empty for a reading job and without a target.
    const CHalvicImage16& GetResult() const { return m_imgResult; }

private:
    // The target's layer in the edited document, or null when the target is no layer of it (a tool's own image).
    std::shared_ptr<COVLayer> TargetLayer() const;
    // Exchanges the result's pixel blocks with the target's, under the document's and the layer's locks when the
    // target is a layer: the view composes the layers and the layer list draws them under those locks.
    void PutResultIntoTarget();

    CAlgorithmJob m_Job;
    std::wstring m_szTitle;
    bool m_bHasTitle;
    CHalvicImage16* m_pImage;            // the image given by the caller, or null
    const CHalvicImage16* m_pSource = nullptr; // the image a reading job reads, or null
    CHalvicImage16* m_pTarget = nullptr; // the given image, else the document's current image, else null
    CHalvicImage16 m_imgResult;          // the algorithm's destination, made as a copy of the target
};

// Runs the job modally behind the progress box built from the layout "IDD_DLG_OKCANCEL". True when the job ended
// successfully; false when it failed, was cancelled, or the box could not be made. The worker is idle when it
// returns.
bool ProgressBox(const CAlgorithmJob& job, const wchar_t* pszTitle, CHalvicImage16* pImage);
// The same for a job that only reads pSource (see CProgDlg::ReadOnly): a photo of hundreds of megabytes is not copied
// for a run that never changes it.
bool ProgressBoxReading(const CAlgorithmJob& job, const wchar_t* pszTitle, const CHalvicImage16* pSource);
