// CBlueMaskPage: the matting page for photos taken in front of a coloured backdrop (blue or green screen). The user
// picks the backdrop colour on the photo with the sample picker; the page averages the colour around the picked point,
// hands it with the parameter page's hue widths and edge settings to the colour key on the algorithm worker, and
// records every successful result in the undo file as a restart, so each key starts a new undo history. The page uses
// no marking channels: the mask document's channel list stays empty.
// Ownership: the page owns its samples, the colour key, the run's record and the parameter page.
// Threads: main thread; a run reads the source image and writes the working image on the worker until its end message
// arrives.
#pragma once

#include <vector>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/ColorKey/Chromakey.h"
#include "Src/Mask/Pages/BlueMaskParamPage.h"
#include "Src/Mask/Pages/MaskPage.h"

class CBlueMaskPage : public CMaskPage
{
public:
    // The step id of a run.
    static constexpr int RUN_STEP = 0;
    // The parameter page in the side column.
    static constexpr int PARAM_PAGE_PRIORITY = 5;
    static constexpr int PARAM_PAGE_HEIGHT = 390;
    // The disc a pick averages: the pixels closer than this to the point.
    static constexpr int SAMPLE_RADIUS = 5;

    // One picked key colour: the point in source pixels and the colour there.
    struct SAMPLE_POINT
    {
        wxPoint pt;
        CPixel16 colour;
    };

    // pszName: the page's title ("pageBluescreen" from the opener); the parameter page gets an empty name until
    // OnAddPage names it.
    explicit CBlueMaskPage(const wchar_t* pszName);
    ~CBlueMaskPage() override;

    // The parameter page named and added to the side column.
    void OnAddPage() override;
    // The picker's message (MSG_KEY_SAMPLE_PICKED) becomes OnPickColor; every message then goes to the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Takes the mean colour of the disc around the source point; a disc without alpha (off the photo or on fully
    // transparent pixels) changes nothing. Otherwise the sample replaces the list, the picker is put down, the band
    // shows the colour and a run starts (or replaces the busy one).
    void OnPickColor(wxPoint pt);
    // The apply button enabled when a sample exists (the parameter page calls it on every change of its controls).
    void EnableMatting();
    // Space: while the apply button is enabled, the same as its click.
    void OnDefaultProcess() override;
    // The run: nothing without a sample; else the record filled and the colour key started on the worker. A run that
    // cannot be started ends at once as a failed one.
    void OnPreview() override;
    // A successful run's end: the curve, the restart step "hisBlueMatte" and the batch button; then the base; then the
    // bad-colour warning (once per page) and the return button.
    void OnStepEnd(int nStep, int nOk) override;

    // Fills the record from the samples (at most CHROMAKEY_MAX_COLORS) and the parameter page's controls; every
    // other field keeps its value.
    void FillRecord();

    const std::vector<SAMPLE_POINT>& GetSamples() const { return m_rgSamples; }
    const CChromakey::_PARAM_& GetRecord() const { return m_param; }
    CChromakey& GetChromakey() { return m_Chromakey; }
    CBlueMaskParamPage& GetParamPage() { return m_ParamPage; }
    bool CanWarnBadColor() const { return m_bWarnBadColor; }

private:
    std::vector<SAMPLE_POINT> m_rgSamples; // at most one: a pick replaces the list
    CChromakey m_Chromakey;
    CChromakey::_PARAM_ m_param;
    CBlueMaskParamPage m_ParamPage;
    bool m_bWarnBadColor = true; // the unsuitable-colour message may still be shown
};
