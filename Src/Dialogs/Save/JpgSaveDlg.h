// CJpgSaveDlg: writes the editor page's document as a JPEG whose quality, size, resize rule and metadata the user sees
// before saving, from the layout "IDD_DLG_JPG". A filter dialog without a filter of the layer: the flattened
// document (8 bits) is the optimiser's source, each change of a setting encodes it in memory on the algorithm worker
// (step PREVIEW_JPEG_STEP), the after view shows the decoded JPEG and an information panel (JpgSaveInfo.cpp)
// compares the sizes. OK and Apply run the optimiser once more with a file path (steps SAVE_STAY_STEP and
// SAVE_CLOSE_STEP), then write the chosen metadata into the new file; OK ends only after that save succeeded. The
// settings can be kept as named presets in "jpgsave_mac.set". The document is not changed.
// Usage: construct, SetPage, Create("IDD_DLG_JPG", empty rect), DoModal. Main thread; RenderBaseLayer (and the panel)
// on the render thread under the sprite's lock, reading only what the step end copied there under that lock.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Batch/JpegOptimize.h"
#include "Src/Batch/JpegPreset.h"
#include "Src/Dialogs/Framework/FilterDialog.h"
#include "Src/Settings/StructFile.h"

class CMetaData;
class CSButton;
class CSliderSprite;

class CJpgSaveDlg : public CFilterDialog
{
public:
    static constexpr const wchar_t* LAYOUT = L"IDD_DLG_JPG";
    // Controls of "IDD_DLG_JPG".
    static constexpr unsigned int IDC_RESIZE_VALUE = 1001;
    static constexpr unsigned int IDC_PRESET = 1052;
    static constexpr unsigned int IDC_SAVE_PRESET = 1082;
    static constexpr unsigned int IDC_DELETE_PRESET = 1083;
    static constexpr unsigned int IDC_QUALITY = 1084;
    static constexpr unsigned int IDC_QUALITY_BY_SIZE = 1085;
    static constexpr unsigned int IDC_HIGH_QUALITY_COLOR = 1086;
    static constexpr unsigned int IDC_TIP_HIGH_QUALITY_COLOR = 1087;
    static constexpr unsigned int IDC_AUTO_HIGH_QUALITY_COLOR = 1088;
    static constexpr unsigned int IDC_TIP_ADAPTIVE_TABLE = 1089;
    static constexpr unsigned int IDC_EXIF = 1090;
    static constexpr unsigned int IDC_ADAPTIVE_TABLE = 1091;
    static constexpr unsigned int IDC_TIP_OPTIMIZE_MORE = 1092;
    static constexpr unsigned int IDC_BLUR = 1093;
    static constexpr unsigned int IDC_OPTIMIZE_MORE = 1094;
    static constexpr unsigned int IDC_RESIZE_TYPE = 1095;
    static constexpr unsigned int IDC_TARGET = 1096;
    static constexpr unsigned int IDC_POLICY = 1097;
    static constexpr unsigned int IDC_TIP_POLICY = 1098;
    static constexpr unsigned int IDC_INFO_PLACE = 1099;
    // The popup of the four lists; its commands are list × 100 + index.
    static constexpr unsigned int ID_MENU = 100;
    static constexpr uint32_t LIST_RESIZE = 2;
    static constexpr uint32_t LIST_POLICY = 3;
    static constexpr uint32_t LIST_PRESET = 4;
    static constexpr uint32_t LIST_EXIF = 5;
    static constexpr uint32_t LIST_SPAN = 100;
    // Steps of the worker: a preview, a save that keeps the dialog open (Apply), a save that ends it (OK).
    static constexpr int PREVIEW_JPEG_STEP = 1;
    static constexpr int SAVE_STAY_STEP = 100;
    static constexpr int SAVE_CLOSE_STEP = 101;
    // Steps from here on are saves.
    static constexpr int FIRST_SAVE_STEP = 99;
    // Quality slider and blur slider.
    static constexpr int QUALITY_MIN = 2;
    static constexpr int QUALITY_MAX = 100;
    static constexpr int QUALITY_START = 90;
    static constexpr int BLUR_MAX = 100;
    // The kind of remembered folder ("Last Path"/kind).
    static constexpr const wchar_t* SAVE_KIND = L"SaveJPG";

    CJpgSaveDlg();
    ~CJpgSaveDlg() override;

    // The document to save and its page's metadata (null: none); neither owned. Set before Create.
    void SetPage(COVDoc* pDoc, CMetaData* pMeta);

    bool OnInitDialog() override;
    bool RenderBaseLayer(unsigned int now) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Saves and ends the dialog once the save succeeded (SaveNow(true)).
    void OnOK() override;
    // Saves and stays open (SaveNow(false)).
    void OnApply() override;
    // Keeps whether the controls' values were taken, so a preview of refused values does not start and the refusal
    // is shown once (the base's Preview reads the controls before it calls OnPreview).
    bool UpdateData(bool bSave) override;
    void OnPreview() override;
    void OnStepEnd(int nStep, int nOk) override;
    COVDoc* GetDocument() override;

    // Flattens the document into the optimiser's source, tests its colour, sizes the source file and loads the
    // presets; false when flattening or the 8-bit conversion fails.
    bool PrepareDialog();
    // The list buttons' labels from the members, the target field enabled with a policy, the preset label.
    void UpdateInterface();
    void OnExif();
    void OnImageSizeType();
    void OnPolicy();
    void OnPreset();
    // The typed target size: a quality search on the main thread, whose quality becomes the slider's.
    void OnQualityBySize();
    // The high-quality-colour switch from the optimiser's colour test; starts no preview.
    void OnAutoHQ();
    void OnSavePreset();
    void OnDelPreset();
    // A command of the lists (list × 100 + index).
    void OnMenuCommand(uint32_t nCommand);
    // Asks for the file and starts the save on the worker; bClose ends the dialog after it.
    void SaveNow(bool bClose);
    void GetDefaultNameAndPath(wxString& szFolder, wxString& szName, const wchar_t* pszKind) const;
    void SaveLastPath(const wchar_t* pszFullPath, const wchar_t* pszKind) const;

    // The information panel (JpgSaveInfo.cpp): renders the four text lines; false when one cannot be rendered.
    bool PreparePreview();
    // Draws the panel onto the canvas; render thread, under the sprite's lock.
    void DrawPreview();
    // The width the longer bar takes: the panel less the source's text line and a margin; under the sprite's lock.
    int GetBarRoom() const;

    // State for the opener and tests.
    const JPEG_OPTIMIZE_PARAM& GetParam() const { return m_Param; }
    CStructFile<JPEG_SAVE_PRESET>& GetPresets() { return m_PresetFile; }
    const wchar_t* GetPresetLabel() const { return m_szPreset; }
    const CHalvicImage8& GetBefore() const { return m_BmpBefore; }
    const CHalvicImage8& GetAfter() const { return m_rgBmpAfter[m_nShownAfter]; }
    const wxRect& GetInfoRect() const { return m_rtInfo; }
    CSMenu& GetMenu() { return m_Menu; }
    bool IsResultReady() const { return m_bResultReady; }
    uint32_t GetResultSize() const { return m_nResultSize; }
    int GetResultQuality() const { return m_nResultQuality; }
    uint32_t GetOrgSize() const { return m_nOrgSize; }
    bool HasOrgFile() const { return m_bHasOrgFile; }
    uint32_t m_bHighQualityColor = 0;
    uint32_t m_bAdaptiveTable = 0;
    uint32_t m_bOptimizeMore = 0;
    int32_t m_nImageSize = 1024;
    int32_t m_nTargetSize = 200;
    uint32_t m_nExifMode = 2;
    uint32_t m_nImageSizeType = 0;
    uint32_t m_nPolicy = 0;

protected:
    // The optimiser and its record for the quality by size; a test replaces them to see what was asked.
    virtual bool RunQualitySearch(CJpegOptimize& optimize, JPEG_OPTIMIZE_PARAM& param);

private:
    // Fills the record from the members and the sliders (step 8 of the dialog); the target by JpegTargetKB.
    void FillParam(JPEG_OPTIMIZE_PARAM& param, CHalvicImage8* pDst);
    void AddMenuItem(uint32_t nCommand, const char* pszKey);
    // The preset label back to "jpgpresetdefault" and 1083 disabled.
    void ResetPresetLabel();
    void ChoosePreset(int nIndex);
    void EnableSaveControls(bool bEnable);
    void EnableControl(unsigned int nID, bool bEnable);
    static void Tell(const wchar_t* pszText);

    COVDoc* m_pSaveDoc = nullptr;
    CMetaData* m_pMetaData = nullptr;
    CStructFile<JPEG_SAVE_PRESET> m_PresetFile;
    CJpegOptimize m_Optimize;
    JPEG_OPTIMIZE_PARAM m_Param;
    CHalvicImage8 m_BmpBefore;
    // The after view's picture and the optimiser's destination take turns: a run writes the one not shown, and its
    // step end shows it (under the after view's lock), so the render thread never draws a picture the worker is
    // rewriting and no picture is copied.
    CHalvicImage8 m_rgBmpAfter[2];
    int m_nShownAfter = 0;
    CHalvicImage8& ShownAfter() { return m_rgBmpAfter[m_nShownAfter]; }
    CHalvicImage8& WorkAfter() { return m_rgBmpAfter[1 - m_nShownAfter]; }
    CSButton* m_preset = nullptr;
    CSButton* m_exif = nullptr;
    CSButton* m_imagesize = nullptr;
    CSButton* m_policy = nullptr;
    CSliderSprite* m_quality = nullptr;
    CSliderSprite* m_blur = nullptr;
    wchar_t m_szPreset[JPEG_PRESET_NAME_LEN] = {};
    wxRect m_rtInfo;
    CSMenu m_Menu;
    bool m_bEdited = false;
    bool m_bExchangeOk = true;
    uint32_t m_nOrgSize = 0;
    bool m_bHasOrgFile = false;
    bool m_bResultReady = false;
    // The last finished run as the panel draws it, copied at the step end under the sprite's lock: the encoded
    // size, the quality the search chose (0: the record's), the record's quality, the after picture's size.
    uint32_t m_nResultSize = 0;
    int m_nResultQuality = 0;
    int m_nResultRecordQuality = 0;
    int m_nResultWidth = 0;
    int m_nResultHeight = 0;
    CHalvicImage8 m_BmpOrgInfo;
    CHalvicImage8 m_BmpCurInfo;
    CHalvicImage8 m_BmpQualityInfo;
    CHalvicImage8 m_BmpSizeInfo;
};
