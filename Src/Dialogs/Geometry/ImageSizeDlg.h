// CImageSizeDlg: resamples the whole document of the current editor page (canvas, every layer, the selection and the
// saved masks) to a typed width and height by one of the resizer's five methods, laid out by "IDD_DLG_IMAGESIZE".
// The two sides can be linked by the document's ratio; the Advanced method's options (quality, sharpening, enhance)
// sit right of control 1057 and are hidden with the dialog's right part for the other methods. Nothing is
// previewed: OK runs the resize once on the worker behind the progress bar, records one whole-document step "hisIS"
// (id 12, the 48-byte record with its document reference zeroed) and closes. A failed resize leaves the document as
// it was (the resizer puts it back), shows "unexpect" and keeps the dialog open with OK disabled.
// Threads: main thread; the resize runs on the worker on the document itself, which the modal dialog does not touch
// meanwhile.
#pragma once

#include <cstdint>
#include <memory>

#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

class CImageSizeDlg : public CAlgorithmDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_IMAGESIZE";
    // Layout ids.
    static constexpr unsigned int IDC_WIDTH = 1001;
    static constexpr unsigned int IDC_HEIGHT = 1002;
    static constexpr unsigned int IDC_KEEP_RATIO = 1011;
    static constexpr unsigned int IDC_METHOD = 1069;
    static constexpr unsigned int IDC_QUALITY = 1071;
    static constexpr unsigned int IDC_SHARPEN = 1072;
    static constexpr unsigned int IDC_ENHANCE = 1076;
    // Its left edge is where the Advanced options begin; a collapsed dialog ends one pixel before it.
    static constexpr unsigned int IDC_ADVANCED_EDGE = 1057;
    // The method menu's sprite id.
    static constexpr unsigned int ID_MENU = 200;
    // Sides in pixels the size fields accept.
    static constexpr int MIN_SIDE = 1;
    static constexpr int MAX_SIDE = 32768;
    // A typed side moves the other only from LINK_MIN to LINK_MAX: shorter values are usually half typed.
    static constexpr int LINK_MIN = 11;
    static constexpr int LINK_MAX = 32767;
    // Above this many pixels the user is asked first ("toolarge").
    static constexpr int64_t ASK_ABOVE_PIXELS = 30000000;
    // The job id of the resize.
    static constexpr int JOB_RESIZE = 100;
    // The history step.
    static constexpr uint16_t STEP_ID = 12;
    static constexpr int STEP_KIND_DOCUMENT = 255;
    // Defaults of the Advanced options.
    static constexpr uint32_t DEFAULT_QUALITY = 75;
    static constexpr uint32_t DEFAULT_SHARPEN = 35;

    CImageSizeDlg();
    ~CImageSizeDlg() override;

    // The base, the fields and their limits, the method button and menu, the progress place; false when the base
    // fails, there is no document, or a control or the menu is missing.
    bool OnInitDialog() override;
    void OnSetDefaultFocus() override;
    // Reads the fields (a refused value has been shown); asks above ASK_ABOVE_PIXELS; then disables OK and starts
    // the resize. Nothing while the resize runs.
    void OnOK() override;
    // Starts the resize of the document with the record filled from the members.
    void OnPreview() override;
    // The resize's end: recorded and closed, or "unexpect" with the dialog left open.
    void OnStepEnd(int nStep, int nOk) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // Takes a method 1..5: the button's label, the dialog's width, and for the twofold enlarger the doubled sizes in
    // the disabled fields. Other values only change the stored method.
    void UpdateAlgorithm(int nMethod);
    // bFull: back to the rectangle as laid out; else, from the full width, cut right before control 1057.
    void ChangeSize(bool bFull);
    void ShowAlgorithmMenu();
    // A size field changed while the sides are linked: the other field follows by the ratio.
    void OnSizeEdited(const CSprite* pFrom);

    // The record as the history step stores it: the run's record with its document reference 0.
    CImageSize::_PARAM_ StoredRecord() const;
    // Tests: another resizer (one that fails on request); before OnOK.
    void SetResizer(std::unique_ptr<CImageSize> pResizer) { m_pResizer = std::move(pResizer); }

    // State, for tests.
    int GetMethod() const { return m_nMethod; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    double GetRatio() const { return m_dRatio; }
    const wxRect& GetFullRect() const { return m_rcFull; }
    const CImageSize::_PARAM_& GetParam() const { return m_Param; }
    CSMenu& GetMenu() { return m_Menu; }

private:
    // The method's label key, null outside 1..5.
    static const char* MethodKey(int nMethod);
    void EnableControl(unsigned int nID, bool bEnable);
    // The number the field shows (at most 32 characters read), or -1 when it is no decimal number.
    int ReadField(unsigned int nID);
    void WriteField(unsigned int nID, int nValue);

    CSMenu m_Menu;
    int m_nMethod = CImageSize::METHOD_ADVANCED;
    uint32_t m_uQuality = DEFAULT_QUALITY;
    uint32_t m_uSharpen = DEFAULT_SHARPEN;
    uint32_t m_uEnhance = 1;
    uint32_t m_uKeepRatio = 1;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    double m_dRatio = 1.0;
    wxRect m_rcFull;
    std::unique_ptr<CImageSize> m_pResizer;
    CImageSize::_PARAM_ m_Param;
};
