// CSelColorDlg: the colour range selection dialog, laid out by "IDD_DLG_COLOR_RANGE", a plain dialog sprite on the
// current editor page's document. The user picks what selects a pixel of the current layer - a hue range on the range
// bar below check box 1036 (or one of seven presets from button 1044), highlights 1037, midtones 1038, shadows 1039,
// edges 1043 - where to look (the whole layer 1034 or within the selection 1035) and how the result meets the
// selection (new 1040, add 1041, subtract 1042). The candidate shows in a picture view as a grey mask (1046) or as
// transparency (1047) over a checkerboard. A change marks a preview pending; it runs at the next frame-timer message
// (every 20 drawn frames), so quick changes give one preview; a change of the preview mode previews at once. OK
// builds the selection and combines it with the document's (the old one kept first as the saved mask "Lastarea");
// no history step. The builder itself lives in ColorRangeSelect.h.
// Threads: main thread; the picture view draws the preview on the render thread under its own lock.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/RangeSelector.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/View/PicView.h"
#include "Src/Dialogs/Filters/ColorRangeSelect.h"

class CChannel8;
class COVDoc;

class CSelColorDlg : public CDialogSprite
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_COLOR_RANGE";
    static constexpr unsigned int IDC_WHOLE_LAYER = 1034;
    static constexpr unsigned int IDC_IN_SELECTION = 1035;
    static constexpr unsigned int IDC_COLOR_RANGE = 1036;
    static constexpr unsigned int IDC_HIGHLIGHTS = 1037;
    static constexpr unsigned int IDC_MIDTONES = 1038;
    static constexpr unsigned int IDC_SHADOWS = 1039;
    static constexpr unsigned int IDC_NEW = 1040;
    static constexpr unsigned int IDC_ADD = 1041;
    static constexpr unsigned int IDC_SUBTRACT = 1042;
    static constexpr unsigned int IDC_EDGES = 1043;
    static constexpr unsigned int IDC_PRESETS = 1044;
    static constexpr unsigned int IDC_GREY_MASK = 1046;
    static constexpr unsigned int IDC_TRANSPARENCY = 1047;
    static constexpr unsigned int IDC_VIEW_PLACE = 1048;
    static constexpr unsigned int ID_RANGE_BAR = 9999;
    static constexpr unsigned int ID_PRESET_MENU = 9998;
    static constexpr unsigned int ID_VIEW = 9997;
    // The frame-timer period, in drawn frames.
    static constexpr int PREVIEW_FRAMES = 20;
    // Combination modes.
    static constexpr int COMBINE_NEW = 0;
    static constexpr int COMBINE_ADD = 1;
    static constexpr int COMBINE_SUBTRACT = 2;
    // Preset menu commands.
    static constexpr uint32_t PRESET_FIRST = 1;
    static constexpr uint32_t PRESET_SKIN = 7;
    static constexpr int PRESET_COUNT = 7;

    // One preset: its menu command, item key, label key, the range bar's marks and offset; the skin preset also
    // selects midtones.
    struct PRESET
    {
        uint32_t nCommand;
        const wchar_t* pszKey;
        const char* pszLabelKey;
        int32_t rgMarks[4];
        int32_t nOffset;
        bool bMidtones;
    };
    static const PRESET PRESETS[PRESET_COUNT];
    // The criteria and range a preset gives: the colour range on (midtones too for skin); no criterion for a command
    // that is no preset.
    static COLOR_RANGE_CRITERIA PresetCriteria(uint32_t nCommand);

    CSelColorDlg();
    ~CSelColorDlg() override;

    // The base; scope whole layer, combination new, preview mode transparency, colour range off; the range bar below
    // item 1036, the preset menu, the picture view over item 1048 (hidden), the criterion data pairs. False when the
    // base fails, item 1036 or 1048 is missing, or a control cannot be made.
    bool OnInitDialog() override;
    // The radio groups from the members; the range bar enabled with check box 1036.
    void UpdateInterface();
    void PopupPresetMenu();
    // Sets the range bar and the criteria from the preset; ids outside the table do nothing.
    void OnMenuPreset(uint32_t nCommand);
    // Builds the candidate and shows it; nothing without a criterion.
    void OnPreview();
    // Builds the selection and hands it to the document; with no criterion or a failed build the user is told and
    // the dialog stays open.
    void OnOK() override;
    void OnModalEnded(int nEndCode) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    // The builder on the document's current layer with the dialog's criteria; false without a layer or when the
    // channel cannot be made.
    bool BuildChannel(CChannel8* pChannel);
    // The preview picture from a canvas-sized channel; false without a layer or when it cannot be made (the previous
    // preview then stays on show).
    bool PreaprePreviewBitmap(const CChannel8& channel);

    // State, for tests.
    COLOR_RANGE_CRITERIA GetCriteria() const;
    bool IsWholeLayer() const { return m_bWholeLayer; }
    int GetCombination() const { return m_nCombination; }
    int GetPreviewMode() const { return m_nPreviewMode; }
    bool IsPreviewPending() const { return m_bPendingPreview; }
    int GetPreviewCount() const { return m_nPreviews; }
    CRangeSelector& GetRangeBar() { return m_RangeBar; }
    CSMenu& GetPresetMenu() { return m_PresetMenu; }
    CSPicView& GetView() { return m_View; }
    const CHalvicImage8& GetPreviewImage() const { return m_imgPreview; }
    COVDoc* GetDoc() const { return m_pDoc; }

private:
    // The document's current selection, or null.
    CChannel8* CurrentSelection() const;
    void SetCriterionBox(unsigned int nID, bool bOn);

    bool m_bWholeLayer = true;
    int m_nCombination = COMBINE_NEW;
    // Colour range, highlights, midtones, shadows, edges: bound to check boxes 1036, 1037, 1038, 1039, 1043.
    int32_t m_rgCriteria[5] = {};
    CRangeSelector m_RangeBar;
    CSMenu m_PresetMenu;
    CHalvicImage8 m_imgPreview;
    CSPicView m_View;
    int m_nPreviewMode = PREVIEW_TRANSPARENCY;
    bool m_bPendingPreview = false;
    int m_nPreviews = 0;
    COVDoc* m_pDoc = nullptr;
};
