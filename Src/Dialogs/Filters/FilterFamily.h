// The filter dialog family: twelve small filter dialogs on one model. Each member has one algorithm, its parameter
// record, a few controls of its layout and, for most, a pure function that fills the record from the control
// values. The table of members gives each one's layout, editor command, record size, history step and whether it
// previews when it opens. CFilterFamilyDlg is what the members share: sliders and check boxes looked up by id with
// their ranges, a preview on every slider change, the record run on the worker as a copy (so a member may change its
// record while a preview runs) and OK's one history step with the record of the last preview.
// Threads: main thread; the worker reads only the job's copy of the record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Src/Algorithm/Framework/AlgorithmJob.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

class CSButton;
class CSCheckBox;
class CSMenu;
class CSliderSprite;

// How a member shows its first preview.
enum class FamilyFirstPreview
{
    None,         // only after the first change
    AtOpen,       // OnInitDialog previews
    Notification, // a slider set with notification at opening posts the change that previews
};

struct FILTER_FAMILY_MEMBER
{
    const wchar_t* pszLayout;
    uint32_t nCommand;       // the editor command that opens it
    uint16_t nRecordSize;    // bytes of the parameter record, also the history step's length; 0: no record
    uint16_t nStepID;        // the history step id; 0: no step of its own
    const char* pszHistoryKey; // string-table key of the step's name; null: no step
    FamilyFirstPreview firstPreview;
};

// The members, in the order of FilterFamilyMember.
enum class FilterFamilyMember : size_t
{
    BrightnessContrast,
    ColorMixer,
    Film,
    NoiseReduction,
    SkinClean,
    Threshold,
    Descreen,
    Sketch,
    Defog,
    AntiShake,
    PurpleFringe,
    AddNoise,
    Count,
};

const FILTER_FAMILY_MEMBER& GetFamilyMember(FilterFamilyMember member);

class CFilterFamilyDlg : public CFilterDialog
{
public:
    explicit CFilterFamilyDlg(FilterFamilyMember member);

    const FILTER_FAMILY_MEMBER& GetMember() const { return GetFamilyMember(m_member); }
    // The record the last preview ran with (the member's starting record before any preview); null without one.
    virtual const void* GetPreviewedRecord() const = 0;

    // The base, then the member's controls (InitControls: false keeps the dialog from opening), then the first
    // preview where the member has one at opening.
    bool OnInitDialog() override;
    // The base's OK, then the member's history step with the previewed record (nothing for a member without one).
    void OnOK() override;
    // A slider change previews (OnSliderChanged); every message then goes to the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // A slider's value truncated toward zero; 0 for a missing slider.
    static int SliderInt(const CSliderSprite* pSlider);

protected:
    // The member's controls, data-exchange pairs and own sprites; false when a required one is missing.
    virtual bool InitControls() = 0;
    // A slider moved: preview again.
    virtual void OnSliderChanged();

    // Slider nID with its range set, null when the layout lacks it or refuses the range.
    CSliderSprite* InitSlider(unsigned int nID, int nMin, int nMax, int nValue, int nDivisor = 1,
                              const wchar_t* pszUnit = L"");
    // Slider or check box nID as the layout has it, null when missing.
    CSliderSprite* FindSlider(unsigned int nID) const;
    CSCheckBox* FindCheckBox(unsigned int nID) const;
    // A choice button nID of the layout switched to combo mode, null when missing.
    CSButton* InitComboButton(unsigned int nID);
    // A menu of the dialog's top window (no parent), false when it cannot be made.
    bool CreateChoiceMenu(CSMenu& menu, unsigned int nID);
    // Opens the menu at the top-right corner of the button, with the dialog receiving its command.
    void PopupChoiceMenu(CSMenu& menu, const CSButton& button);
    // Enables control nID when there is one.
    void EnableControl(unsigned int nID, bool bEnable);
    // Checks check box nID when there is one.
    void CheckControl(unsigned int nID, bool bCheck);

private:
    FilterFamilyMember m_member;
};

// A member running ALG with ALG's record: m_Record is what the dialog edits, the job runs a copy of it.
template <class ALG>
class CFilterFamilyMemberDlg : public CFilterFamilyDlg
{
public:
    using RECORD = typename ALG::_PARAM_;
    explicit CFilterFamilyMemberDlg(FilterFamilyMember member) : CFilterFamilyDlg(member) {}

    const void* GetPreviewedRecord() const override { return m_bRan ? &m_JobRecord : &m_Record; }
    const RECORD& GetRecord() const { return m_Record; }

protected:
    // Starts the preview with a copy of the record.
    void RunRecord()
    {
        m_JobRecord = m_Record;
        m_bRan = true;
        StartJob(CAlgorithmJob(m_Algorithm, m_JobRecord), &m_imgInput, m_pOutput, PREVIEW_STEP);
    }

    ALG m_Algorithm;
    RECORD m_Record;

private:
    RECORD m_JobRecord;
    bool m_bRan = false;
};
