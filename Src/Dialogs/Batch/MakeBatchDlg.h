// CMakeBatchDlg: the make-scheme dialog, from the layout "IDD_DLG_MAKEBATCH" (step list 1004, remove-step button
// 1172, save button 1082, OK and Cancel). It lists the replayable steps the history panel collected; the user removes
// unwanted ones, saves the rest as a scheme file in the user's scheme folder (the dialog stays open), or confirms
// with OK so the caller runs them at once through an in-memory scheme (CreateScheme). OK is enabled only while a
// batch dialog is registered to run that scheme (SchemeFlowDialogs.h).
// The dialog keeps its own copies of the steps, parameter blocks included: removing steps never touches the undo
// store, and nothing it holds points into the store.
// Usage: construct, AddEntry for each step in history order, Create(L"IDD_DLG_MAKEBATCH", empty rect), DoModal;
// on ID_OK call CreateScheme. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"

class CAutoSchemeSteps;
class CFlatSimpleList;

class CMakeBatchDlg : public CDialogSprite
{
public:
    static constexpr unsigned int IDC_STEPS = 1004;
    static constexpr unsigned int IDC_REMOVE = 1172;
    static constexpr unsigned int IDC_SAVE = 1082;
    // Most characters of a scheme name.
    static constexpr int SCHEME_NAME_CHARS = 32;

    CMakeBatchDlg();
    ~CMakeBatchDlg() override;

    // Appends a copy of the entry (its parameter block copied too); the copy, whose record the caller may still
    // edit, or null when it cannot be made.
    HIS_HEAD* AddEntry(const HIS_HEAD& entry);
    const std::vector<HIS_HEAD>& GetEntries() const { return m_rgEntries; }
    // The list control, once the dialog is initialised.
    CFlatSimpleList* GetList() const { return m_pList; }

    bool OnInitDialog() override;
    // One row per entry, labelled with the step's name; no row is selected afterwards.
    void UpdateList();
    // The remove button is enabled only while a row is selected and more than one step is left.
    void UpdateInterface();
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Removes the selected step (nothing without a selection).
    void OnRemoveStep();
    // Saves the steps as a scheme file under a name the user gives, replacing a scheme of that name. False when
    // nothing was written: a nested scheme among the steps, the name prompt cancelled or left empty, or the file
    // not written (the user was told).
    bool OnSave();
    // A new in-memory scheme of the steps, named by the text of "tempscheme"; null when it cannot be made.
    std::shared_ptr<CAutoSchemeSteps> CreateScheme() const;

private:
    std::vector<const HIS_HEAD*> EntryPointers() const;

    std::vector<HIS_HEAD> m_rgEntries;
    CFlatSimpleList* m_pList = nullptr; // the layout's list control; owned by the dialog's controls
};
