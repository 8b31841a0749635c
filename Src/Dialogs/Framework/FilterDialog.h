// CFilterDialog: the base of the filter and adjustment dialogs. It spreads the small dialog of a filter's layout over
// the main tab frame: the filter's controls stay in a column on the left, a strip of view buttons beside them picks
// how the result is shown (the unfiltered image, the result, both side by side or stacked, or live on the document's
// canvas), and two picture views show the unfiltered image (the input copy) and the result. The filter writes into
// the current layer of the edited document in place; Apply may be used several times in a row (the unfiltered
// layer goes to a backup file the first time), Cancel puts the unfiltered layer back exactly, every preview's result
// may be blended over the unfiltered image by a blend mode and an opacity (FilterDialogBlend.cpp, CFilterBlendDlg)
// and limited to a mask (FilterDialogMask.cpp), and OK keeps the result for the derived dialog to record with
// Backup: one step of the undo store with the filter's step id and parameter record, replayable by schemes.
//
// A derived dialog supplies its algorithm and parameter record; OnInitDialog (this one first, then its controls,
// then usually Preview); OnPreview (read the controls into the record, then StartJob(algorithm, &m_imgInput,
// m_pOutput, record, PREVIEW_STEP)); ProcessMessage (Preview on a change of its controls, then this one); OnOK (this
// one, then Backup); and, where it has neutral values, OnApply or ResetParameters.
//
// Threads: every handler runs on the main thread. The worker writes into the output image while a preview runs;
// the views and the editor canvas read it on the render thread. Apply, OK and Cancel let the worker go idle before
// they touch the output image or the input copy, and change what a view shows only under that view's lock.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/View/PicView.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

class CFilterDialog : public CAlgorithmDialog
{
public:
    // View modes.
    static constexpr int VIEW_BEFORE = 0;       // the unfiltered image
    static constexpr int VIEW_AFTER = 1;        // the result
    static constexpr int VIEW_SIDE_BY_SIDE = 2; // unfiltered left, result right
    static constexpr int VIEW_STACKED = 3;      // unfiltered above, result below
    static constexpr int VIEW_CANVAS = 4;       // no views: the result shows live on the document's canvas
    // Children. The view strip's items are ID_ITEM_FIRST_VIEW + view mode; ids up to ID_ITEM_LAST_VIEW are taken
    // as view modes (the ones beyond VIEW_CANVAS change nothing).
    static constexpr unsigned int ID_VIEW_PANEL = 10000;
    static constexpr unsigned int ID_ITEM_FIRST_VIEW = 10001;
    static constexpr unsigned int ID_ITEM_BLEND = 10006;
    static constexpr unsigned int ID_ITEM_MASK = 10007;
    static constexpr unsigned int ID_ITEM_LAST_VIEW = 10009;
    static constexpr unsigned int ID_BEFORE_VIEW = 10011;
    static constexpr unsigned int ID_AFTER_VIEW = 10012;
    static constexpr unsigned int ID_MASK_MENU = 10013;
    // Mask menu commands: the whole layer, the current selection, saved mask i as MASK_SAVED_FIRST + i.
    static constexpr uint32_t MASK_WHOLE_LAYER = 100;
    static constexpr uint32_t MASK_SELECTION = 101;
    static constexpr uint32_t MASK_SAVED_FIRST = 9001;
    static constexpr uint32_t MASK_SAVED_LAST = 9098;
    // "viewmode.png": 16-pixel cells; the mask item shows MASK_ON_CELL while a mask is in use, else MASK_OFF_CELL.
    static constexpr int VIEW_ICON_CELL = 16;
    static constexpr int MASK_ON_CELL = 6;
    static constexpr int MASK_OFF_CELL = 7;
    // The step id of a preview: its end is the one blended and masked.
    static constexpr int PREVIEW_STEP = 0;
    // Characters of the backup file's path, terminator included.
    static constexpr int TEMP_PATH_CHARS = 512;

    CFilterDialog();
    ~CFilterDialog() override;

    // With a document: it becomes the dialog's document and the filter reads a copy of its current layer, writes
    // into that layer and is limited to its selection when there is one (SetIO). With null: SetIO(null, null,
    // null). False when the copy cannot be made.
    bool SetDoc(COVDoc* pDoc);
    // The filter's source, destination and mask: pInput (when not null) is copied into the input copy (false when
    // that fails); pOutput and pMask are kept as given and must outlive the dialog's run.
    bool SetIO(CHalvicImage16* pInput, CHalvicImage16* pOutput, CChannel8* pMask);
    // Shows the views in mode nMode (VIEW_*); a mode outside them, or the current one, changes nothing.
    void SetViewMode(int nMode);
    int GetViewMode() const { return m_nViewMode; }

    // Records the finished filter as one step of the undo store: a copy of the current layer named Str(pszStepKey),
    // with the step id and the parameter record kept for replay only when IsReplayable. Nothing is recorded without
    // an undo store or while recording is off, nor before the dialog has ended with OK (a refused OK keeps it open);
    // false then.
    bool Backup(const char* pszStepKey, uint16_t nStepID, const void* pParam, int nParamLen);
    // The same with the step named by pszStepName as it stands (a scheme's own name, not a string-table key) and
    // kept for replay only when bReplayable.
    bool BackupNamed(const wchar_t* pszStepName, bool bReplayable, uint16_t nStepID, const void* pParam,
                     int nParamLen);
    // A scheme can replay the step: no mask, Apply not used, blend mode normal at full opacity.
    bool IsReplayable() const;

    // Called after a successful Apply, for the derived dialog to put its controls back to neutral; empty here.
    virtual void ResetParameters();
    // The Apply button: the result becomes the new input of the filter (the unfiltered layer is saved to the backup
    // file the first time). "errorApply" when that file cannot be written or the result cannot be copied; nothing
    // is applied then.
    virtual void OnApply();

    // ---------------------------------------------------------------- blending (FilterDialogBlend.cpp)
    // The blend button: runs CFilterBlendDlg and, when it ends with OK and other values, takes them over and
    // previews again.
    void OnBlendingMode();
    // Blends the output image over the input copy by the blend mode and opacity; nothing without an output image or
    // when the two differ in size.
    void ApplyBleding();
    // The blend mode (BLEND_*) and the opacity in percent that the next previews use.
    void SetBlending(uint16_t nMode, uint16_t nOpacity);
    uint16_t GetBlendMode() const { return m_nBlendMode; }
    uint16_t GetOpacity() const { return m_nOpacity; }

    // ---------------------------------------------------------------- mask (FilterDialogMask.cpp)
    // The mask button: opens the menu of masks (nothing without a document).
    void PopMenuMask();
    // A command of the mask menu: the whole layer, the current selection or a saved mask becomes the mask (a saved
    // mask that cannot be rebuilt, or an id beyond the list, keeps the previous one); the mask button's icon
    // follows and a new preview starts. Other ids change nothing.
    void OnMaskCommand(uint32_t nCommand);
    // Takes the output image back toward the input copy where the canvas-sized mask is not fully set, by the
    // canvas position of the layer the output image belongs to. Nothing without an output image, when it differs
    // in size from the input copy, or when the mask does not have the canvas's size.
    void ApplyMask(const CChannel8* pMask);
    const CChannel8* GetMask() const { return m_pMask; }
    int GetSavedMaskIndex() const { return m_nSavedMask; }

    // ---------------------------------------------------------------- the dialog
    // Spreads the dialog over the main tab frame and builds the view strip, the views and the mask menu; false when
    // the document's layer cannot be copied, a child cannot be made or "viewmode.png" cannot be loaded.
    bool OnInitDialog() override;
    // Lets the outstanding preview end and be blended and masked, marks the document changed, deletes the backup
    // file and ends the dialog; the layer keeps the result. A refused control value keeps the dialog open.
    void OnOK() override;
    // Stops the preview and puts the unfiltered layer back: from the backup file after an Apply, else from the
    // input copy. When the backup file cannot be opened the layer gets the last applied state and the dialog stays
    // open.
    void OnCancel() override;
    // The dialog, the lines that frame the view strip, and the progress bar.
    bool RenderBaseLayer(unsigned int now) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    // ---------------------------------------------------------------- state for derived dialogs and tests
    const CHalvicImage16& GetInputCopy() const { return m_imgInput; }
    CHalvicImage16* GetOutput() const { return m_pOutput; }
    bool IsApplied() const { return m_bApplied; }
    const wchar_t* GetBackupPath() const { return m_szTempPath; }
    // The layout's size: the width of the control column.
    wxSize GetOrgSize() const { return m_sizeOrg; }
    const wxRect& GetViewsRect() const { return m_rectViews; }
    CPanelSprite& GetViewPanel() { return m_viewPanel; }
    CSPicView& GetBeforeView() { return m_viewBefore; }
    CSPicView& GetAfterView() { return m_viewAfter; }
    CSMenu& GetMaskMenu() { return m_menuMask; }

protected:
    // Lets the preview that is still out end and handles its end message (and the one restart a change during it
    // asked for), so Apply and OK act on the result the user was shown, blended and masked.
    void SettlePreview();

    CHalvicImage16 m_imgInput;            // the filter's source: the layer as opened, or after the last Apply
    CHalvicImage16* m_pOutput = nullptr;  // the filter's destination: usually the layer's image itself
    CChannel8* m_pMask = nullptr;         // limits the result: the selection or the own mask; null for none
    uint16_t m_nBlendMode = 0;            // BLEND_* of the result over the input copy
    uint16_t m_nOpacity = 100;            // percent of the blended result

private:
    // Lays the bottom buttons out under the control column of the enlarged dialog.
    void ArrangeButtons(const wxRect& rcBefore);
    // Builds the view strip; false when a picture or an item cannot be had.
    bool CreateViewPanel();
    bool CreateViews();
    // A panel click: the blend dialog, the mask menu or a view mode.
    void OnViewItem(uint32_t nItem);
    // A view's zoom or position changed: the other one follows.
    void OnViewChanged(const CMessageSprite* pSender);
    // The end of one of the dialog's jobs, before the base handles it.
    void OnJobEnded(int nStep);
    // Writes the input copy exactly into the backup file, created exclusively; on any failure no file is left.
    bool WriteBackup();
    // The unfiltered layer back into the output image from the backup file, which is removed. False when the file
    // is gone or cannot be read whole: the output image then holds the input copy (the last applied result).
    bool RestoreFromBackup();
    // Copies pSource into the output image under the after view's lock.
    bool CopyIntoOutput(const CHalvicImage16* pSource);
    // Marks the edited document (and the dialog's own, when another) changed, so the editor shows the layer.
    void MarkDocumentChanged();
    void EnableApply(bool bEnable);
    // Shows "errorApply".
    void ShowApplyError();
    // The icon of the mask item for the mask in use.
    void UpdateMaskIcon();
    // The channel the mask menu shows as chosen.
    const CChannel8* MenuMask() const;

    wxSize m_sizeOrg;                     // the layout's size: the width of the control column
    CPanelSprite m_viewPanel;
    CSPicView m_viewBefore;
    CSPicView m_viewAfter;
    wxRect m_rectViews;                   // where the two views go, dialog coordinates
    CHalvicImageList m_listViewIcons;     // the cells of "viewmode.png"
    int m_nViewMode = -1;
    wchar_t m_szTempPath[TEMP_PATH_CHARS] = {}; // the backup file of the unfiltered image
    bool m_bApplied = false;              // Apply was used: the backup file holds the unfiltered image
    CSMenu m_menuMask;
    int m_nSavedMask = -1;                // the saved mask the own mask holds, -1 none
    std::unique_ptr<CChannel8> m_pOwnMask; // a saved mask at canvas size
};

// Fills pMenu (emptied first) with the mask choices of the document: the whole layer, the current selection when
// there is one, then a separator and each saved mask by its name; the item that stands for pMask is checked
// (the whole layer for null). pDoc may be null: only the whole layer then.
void PrepareMaskMenu(CSMenu* pMenu, const CChannel8* pMask, COVDoc* pDoc);
