// The progress box: one image algorithm run to its end on the algorithm worker while a small modal box shows its
// progress and lets the user cancel, for work that must finish before the caller goes on (the editor's one-step
// commands, several tools, the album's merges, the extraction pages). By default the algorithm works in place on
// the current image of the edited document: it reads an unchanged copy and writes into the image, and the
// document's selection then limits the change. A failed or cancelled run puts the image back as it was.
// Main thread; the job runs on the worker and reports through posted messages.
#pragma once

#include <string>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

class CChannel8;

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
    // nothing is copied before the job or put back after it.
    void ReadOnly(const CHalvicImage16* pSource) { m_pSource = pSource; }

    // Reshapes the box, draws the title, copies the target and starts the job. False when the title cannot be drawn,
    // the target cannot be copied or there is no worker.
    bool OnInitDialog() override;
    // Runs the algorithm from the copy into the target (both null without a target) under STEP_ID. A job that
    // cannot start, or a box with an empty job, ends as a failed job.
    void OnPreview() override;
    // Success: the selection of the edited document limits the change, the document is marked changed and the box
    // ends with OK. Failure: the box ends as cancelled, the target restored; no message.
    void OnStepEnd(int nStep, int nOk) override;
    // Stops the job, waits for the worker, and puts the target back from the copy before the box ends.
    void OnCancel() override;

    // Takes the target back toward the copy where the canvas-sized selection is not fully set (by the canvas
    // position of a layer's pixels). Nothing unless the target and the copy have one size and the selection has
    // the edited document's canvas size.
    void ApplyMask(const CChannel8* pSelection);

    CHalvicImage16* GetTarget() const { return m_pTarget; }
    const CHalvicImage16& GetCopy() const { return m_imgCopy; }

private:
    // The target as it was before the job.
    void RestoreTarget();

    CAlgorithmJob m_Job;
    std::wstring m_szTitle;
    bool m_bHasTitle;
    CHalvicImage16* m_pImage;            // the image given by the caller, or null
    const CHalvicImage16* m_pSource = nullptr; // the image a reading job reads, or null
    CHalvicImage16* m_pTarget = nullptr; // the given image, else the document's current image, else null
    CHalvicImage16 m_imgCopy;            // the target before the job: the algorithm's source
};

// Runs the job modally behind the progress box built from the layout "IDD_DLG_OKCANCEL". True when the job ended
// successfully; false when it failed, was cancelled, or the box could not be made. The worker is idle when it
// returns.
bool ProgressBox(const CAlgorithmJob& job, const wchar_t* pszTitle, CHalvicImage16* pImage);
// The same for a job that only reads pSource (see CProgDlg::ReadOnly): a photo of hundreds of megabytes is not copied
// for a run that never changes it.
bool ProgressBoxReading(const CAlgorithmJob& job, const wchar_t* pszTitle, const CHalvicImage16* pSource);
