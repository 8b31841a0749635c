// CClickDlg: a filter dialog in which the user clicks a point of the photo in the before view; the dialog samples
// the mean colour of a disc around it and previews an algorithm with that colour. It opens with the before view
// alone, the pick cursor over it and no preview; the first successful preview shows the views side by side. Laid out
// by "IDD_DLG_CLICK" (the tip text 1002). Two dialogs derive from it: CWBDlg (the clicked colour becomes neutral,
// CWhiteBalance) and CSpotMeteringDlg (the clicked area's grey becomes the mid level, CSpotMetering). Neither records
// a replayable step: OK records a layer step titled by its string key, step id 0, no record.
// Threads: main thread.
#pragma once

#include <string>

#include "Src/Algorithm/Adjust/SpotMetering.h"
#include "Src/Algorithm/Adjust/WhiteBalance.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

class CClickDlg : public CFilterDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_CLICK";
    static constexpr unsigned int IDC_TIP = 1002;
    // Characters of the tip, terminator included.
    static constexpr size_t TIP_CHARS = 1024;
    // The disc radius never exceeds this (picture coordinates are 16-bit), nor falls below 1.
    static constexpr int MAX_SAMPLE_RADIUS = 65536;

    CClickDlg();
    ~CClickDlg() override;

    // The base, the tip into text 1002 (false when it is missing), the before view alone in click-feedback mode
    // with the pick cursor.
    bool OnInitDialog() override;
    // A click of the before view goes to OnSourceClick; then the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The base; a successful preview while only the before view shows switches to side by side.
    void OnStepEnd(int nStep, int nOk) override;
    // A click at a point of the picture; nothing here.
    virtual void OnSourceClick(wxPoint point);

    // The mean colour of the input copy over the pixels (x, y) with (x - px)^2 + (y - py)^2 < radius^2 (x and y
    // from p - radius to p + radius - 1); pixels outside the picture count as (0, 0, 0, 0). A radius below 1 counts
    // as 1. All zero when the mean fourth component is 0.
    CPixel16 GetSourceSample(wxPoint point, int nRadius) const;
    // The disc radius for a view ratio: dScale / dRatio truncated, within 1 .. MAX_SAMPLE_RADIUS; 1 for a ratio of 0
    // or below, or not a number, which never divides.
    static int SampleRadius(double dScale, double dRatio);
    // The same for the before view's ratio.
    int RadiusForRatio(double dScale);

    // State, for tests.
    const CPixel16& GetSample() const { return m_pxSample; }
    const std::wstring& GetTip() const { return m_szTip; }

protected:
    std::wstring m_szTip;  // filled by the derived dialog before this one's OnInitDialog
    CPixel16 m_pxSample{0, 0, 0, 0}; // the algorithm's parameter
};

class CWBDlg : public CClickDlg
{
public:
    static constexpr const char* TITLE_KEY = "WhiteBalance";
    static constexpr const char* TIP_KEY = "WBTip";
    // The view ratio is divided into this for the disc radius: one pixel of the view.
    static constexpr double RADIUS_SCALE = 1.0;

    bool OnInitDialog() override;
    // A clicked colour balances towards it; a click on nothing but transparency asks for the automatic balance.
    void OnSourceClick(wxPoint point) override;
    void OnPreview() override;
    void OnOK() override;

private:
    CWhiteBalance m_Algorithm;
};

class CSpotMeteringDlg : public CClickDlg
{
public:
    static constexpr const char* TITLE_KEY = "SpotMetering";
    static constexpr const char* TIP_KEY = "SpotMeteringTip";
    // The view ratio is divided into this for the disc radius: 16 pixels of the view.
    static constexpr double RADIUS_SCALE = 16.0;

    bool OnInitDialog() override;
    // Previews only a sample with some opacity.
    void OnSourceClick(wxPoint point) override;
    // Nothing starts while the sample is all transparent.
    void OnPreview() override;
    void OnOK() override;

private:
    CSpotMetering m_Algorithm;
};
