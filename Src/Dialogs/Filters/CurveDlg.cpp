// The curves dialog: the curve box with its five channels, the tool panel (bit mode, smoothing, automatic and
// adaptive curves, the colour pick), the channel menu, the preview of the tone curve and its history step.
#include "Src/Dialogs/Filters/CurveDlg.h"

#include <algorithm>
#include <cstring>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Dialogs/Filters/FilterControls.h"
#include "Src/Brush/PixelSample.h"

namespace
{
// Keeps one 65536-entry curve per channel in m_rgCurves and previews them on the input copy. Edits
// made in the box reach that table through KeepBoxCurve, while automatic curves are computed in
// the table and copied back to the box by ShowChannelCurve. OnPreview reads the table, not the
// box, so the table has to be brought up to date before each Preview. The job parameters point
// into the table, and OnOK builds the history record from those same parameters. The box's channel
// number selects which table, point slots and marker level are in use.
const char* const STEP_KEY = "hisCurve";
const char* const CHANNEL_KEYS[CCurveDlg::CHANNELS] = {"channelRGB", "channelR", "channelG", "channelB", "channelY"};
constexpr int CHILD_Z_ORDER = 2;
const wxRect MENU_RECT(0, 0, 100, 100);
constexpr int CHANNEL_MENU_Z_ORDER = 201;
constexpr int LEVEL_MAX = 65535;
constexpr size_t LEVELS = 65536;

// The tool panel: 30 x 30 items in the order they are added.
struct TOOL_ITEM
{
    uint32_t nID;
    int x;
    uint8_t nKind;
    const char* pszTip; // null: none
    int nIcon;
};
constexpr int TOOL_SIZE = 30;
// Kind 2 goes to the items whose check mark is set later through CheckItem; kind 1 goes to the two
// that only start a computation.
const TOOL_ITEM TOOL_ITEMS[] = {
    {CCurveDlg::ITEM_8BIT, 0, 2, "8bitTip", 0},        {CCurveDlg::ITEM_16BIT, 30, 2, "16bitTip", 1},
    {CCurveDlg::ITEM_STRAIGHT, 70, 2, nullptr, 2},     {CCurveDlg::ITEM_SMOOTH, 100, 2, nullptr, 3},
    {CCurveDlg::ITEM_AUTO, 140, 1, "Autocurve", 5},    {CCurveDlg::ITEM_ADAPTIVE, 170, 1, "Adaptivecurve", 6},
    {CCurveDlg::ITEM_PICK, 210, 2, nullptr, CCurveDlg::PICK_ICON},
};

// The histogram colour of each channel: red, green and blue for theirs, grey otherwise.
CPixel8 HistogramColour(int nChannel)
{
    // The master and luminance channels share the grey of the default branch.
    switch (nChannel)
    {
    case CCurveBox::CHANNEL_RED:
        return CPixel8(80, 0, 0, 255);
    case CCurveBox::CHANNEL_GREEN:
        return CPixel8(0, 80, 0, 255);
    case CCurveBox::CHANNEL_BLUE:
        return CPixel8(0, 0, 80, 255);
    default:
        return CPixel8(64, 64, 64, 255);
    }
}

// The automatic curve: black and white points clip a three-hundredth of the counts at each end, within limits that
// keep a curve of a dark or bright photo from stretching too far.
constexpr uint64_t CLIP_PARTS = 300;
// The black point stays within 0 to 4000 and the white point within 40000 to 65535, so they are at
// least 36000 levels apart and can never meet or cross.
constexpr int BLACK_LIMIT = 4000;
constexpr int WHITE_LIMIT = 40000;
// The adaptive curve: 64 coarse bins of 1024 levels, each given 15 / 640 of the counts more, so 60 % of the final
// counts are spread evenly and the equalisation stays gentle.
constexpr int COARSE_BINS = 64;
constexpr int COARSE_WIDTH = 1024;
// With N counts, 64 bins gain 64 * 15 / 640 = 1.5 N on top of the N already there, which is where
// the share of 1.5 / 2.5 = 60 % comes from.
constexpr uint64_t SPREAD_NUMERATOR = 15;
constexpr uint64_t SPREAD_DENOMINATOR = 640;

// A 65536-bin histogram of the channel (0 counts r, g and b of each pixel; 4 the grey (3 r + 6 g + b) / 10) and the
// number of counts.
uint64_t CountLevels(const CHalvicImage16& image, int nChannel, std::vector<uint32_t>& rgBins)
{
    // The bins are cleared here, so a caller may pass a vector that has been used before.
    rgBins.assign(LEVELS, 0);
    uint64_t nTotal = 0;
    for (uint32_t i = 0; i < image.m_nTotalPixel; ++i)
    {
        const CPixel16& p = image.m_pBits[i];
        switch (nChannel)
        {
        case CCurveBox::CHANNEL_RED:
            ++rgBins[p.r];
            break;
        case CCurveBox::CHANNEL_GREEN:
            ++rgBins[p.g];
            break;
        case CCurveBox::CHANNEL_BLUE:
            ++rgBins[p.b];
            break;
        case CCurveBox::CHANNEL_LUMINANCE:
            ++rgBins[size_t(p.GetGray2())];
            break;
        // The master channel puts all three components into one histogram.
        default:
            ++rgBins[p.r];
            ++rgBins[p.g];
            ++rgBins[p.b];
            // Two increments here and the shared one after the switch make three counts for a
            // pixel, matching the three bins raised. The total has to equal the sum of the bins,
            // because both automatic curves work with shares of it.
            ++nTotal;
            ++nTotal;
            break;
        }
        ++nTotal;
    }
    return nTotal;
}

// The black and white points of the automatic curve.
void FindLevels(const std::vector<uint32_t>& rgBins, uint64_t nTotal, int* pBlack, int* pWhite)
{
    *pBlack = 0;
    *pWhite = LEVEL_MAX;
    // Below 300 counts the clip share would round down to 0. The full range 0 to 65535 then stays
    // in place, which also covers an image without pixels.
    if (nTotal < CLIP_PARTS)
        return;
    // For example, 3,000,000 counts allow 10,000 to be clipped at each end.
    const uint64_t nClip = nTotal / CLIP_PARTS;
    uint64_t nSum = 0;
    int nBlack = 0;
    for (; nBlack < BLACK_LIMIT; ++nBlack)
    {
        nSum += rgBins[size_t(nBlack)];
        // The black point is the first level whose count lifts the sum above the share. With a
        // share of 10,000, 6,000 counts at level 0 and 5,000 at level 1, the sum reaches 11,000
        // and the point is 1. If the share is never exceeded, the loop ends at the limit, 4000.
        if (nSum > nClip)
            break;
    }
    // The sum starts again because each end has its own share; this walk goes down from 65535 and
    // stops at 40000 at the latest.
    nSum = 0;
    int nWhite = LEVEL_MAX;
    for (; nWhite > WHITE_LIMIT; --nWhite)
    {
        nSum += rgBins[size_t(nWhite)];
        if (nSum > nClip)
            break;
    }
    *pBlack = nBlack;
    *pWhite = nWhite;
}

// The adaptive curve into pCurve: each coarse bin's share of the (spread) counts becomes its slope.
void MakeAdaptiveCurve(const std::vector<uint32_t>& rgBins, uint64_t nTotal, uint16_t* pCurve)
{
    // In 64 bits: 15 times the counts of a photo beyond 95 MP (three counts a pixel) overflow 32 bits, which would
    // spread almost nothing.
    uint64_t rgCoarse[COARSE_BINS] = {};
    // Dividing the level by 1024 gives its coarse bin, so level 5000 is counted in bin 4.
    for (size_t i = 0; i < LEVELS; ++i)
        rgCoarse[i / COARSE_WIDTH] += rgBins[i];
    const uint64_t nSpread = SPREAD_NUMERATOR * nTotal / SPREAD_DENOMINATOR;
    // Grows along with the bins, so it ends as their exact sum and the slopes computed from it add
    // up to no more than 65535.
    uint64_t nGrown = nTotal;
    for (uint64_t& n : rgCoarse)
    {
        n += nSpread;
        nGrown += nSpread;
    }
    int64_t nAcc = 0;
    for (int j = 0; j < COARSE_BINS; ++j)
    {
        // The rise of the curve across this bin. With 6400 counts the spread is 150 a bin and the
        // grown total 16000, so an empty bin still rises by 150 * 65535 / 16000 = 614 levels over
        // its 1024, and no tones collapse into one. The test for zero avoids a division by zero
        // when nothing was counted.
        const int64_t s = nGrown ? static_cast<int64_t>(rgCoarse[j] * 65535.0 / double(nGrown)) : 0;
        // Inside a bin the curve is a straight line from the height reached so far, held at 65535
        // so that the 16-bit entry cannot wrap.
        for (int i = 0; i < COARSE_WIDTH; ++i)
            pCurve[j * COARSE_WIDTH + i] = static_cast<uint16_t>(std::min<int64_t>(nAcc + i * s / COARSE_WIDTH, LEVEL_MAX));
        // The next bin starts at the height where this one ends, which keeps the curve continuous
        // and never falling.
        nAcc += s;
    }
    // Black and white stay where they were.
    pCurve[0] = 0;
    // The slopes are truncated, so the sum can stop short: 64 equal bins rise 1023 each and would
    // leave this entry at 65471.
    pCurve[LEVEL_MAX] = LEVEL_MAX;
}

// Clears all ten slots before filling the first two, so no control point of an earlier curve
// survives. ShowChannelCurve depends on the end points being in slots 0 and 1.
void SetEndPoints(CCurveBox::_CTRL_POINT_* pPoints, int nBlack, int nWhite)
{
    for (int i = 0; i < CCurveDlg::POINTS_PER_CHANNEL; ++i)
        pPoints[i] = CCurveBox::_CTRL_POINT_();
    pPoints[0].x = nBlack;
    pPoints[0].y = 0;
    pPoints[0].nKind = CCurveBox::POINT_END;
    pPoints[1].x = nWhite;
    pPoints[1].y = LEVEL_MAX;
    pPoints[1].nKind = CCurveBox::POINT_END;
}

void MakeIdentity(uint16_t* pCurve)
{
    // The counter is wider than the entries; a 16-bit one would wrap at 65535 and the loop would
    // never end.
    for (size_t i = 0; i < LEVELS; ++i)
        pCurve[i] = static_cast<uint16_t>(i);
}
} // namespace

CCurveDlg::CCurveDlg() = default;

CCurveDlg::~CCurveDlg() = default;

bool CCurveDlg::OnInitDialog()
{
    if (!CFilterDialog::OnInitDialog())
        return false;
    const CDialogControl* pCurvePlace = GetDlgItem(IDC_CURVE_PLACE);
    const CDialogControl* pToolPlace = GetDlgItem(IDC_TOOL_PLACE);
    m_pChannel = dynamic_cast<CSButton*>(GetDlgItem(IDC_CHANNEL));
    // The cast gives null both for a missing control and for one that is not a button. The reset
    // button is only checked for here, since its clicks are recognised by their id in
    // ProcessMessage.
    if (!pCurvePlace || !pToolPlace || !m_pChannel || !dynamic_cast<CSButton*>(GetDlgItem(IDC_RESET)))
        return false;
    // The box is square: the layout control's width and bottom.
    wxRect rcBox = pCurvePlace->m_rectInParent;
    // The bottom edge stays while the height becomes the width: a place at y 50, 300 high and 256
    // wide, gives a box from y 94 to 350. The y has to be computed first, as it needs the old
    // height.
    rcBox.y = rcBox.y + rcBox.height - rcBox.width;
    rcBox.height = rcBox.width;
    if (!m_CurveBox.Create(this, nullptr, ID_CURVE_BOX, rcBox, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_CurveBox);
    if (!m_listIcons.Create(g_App.m_BasicRes.GetSkinPath(L"curvetool.png").c_str(), ICON_CELL) ||
        m_listIcons.Size() <= PICK_ICON)
        return false;
    if (!m_ToolPanel.Create(this, nullptr, ID_TOOL_PANEL, pToolPlace->m_rectInParent, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_ToolPanel);
    m_ToolPanel.SetBackground(false);
    for (const TOOL_ITEM& item : TOOL_ITEMS)
        if (!m_ToolPanel.AddItem(item.nID, wxRect(item.x, 0, TOOL_SIZE, TOOL_SIZE), item.nKind, nullptr,
                                 item.pszTip ? Str(item.pszTip) : nullptr, m_listIcons.At(item.nIcon)))
            return false;
    if (!m_menuChannel.Create(nullptr, GetTopWnd(), ID_CHANNEL_MENU, MENU_RECT, CHANNEL_MENU_Z_ORDER))
        return false;
    m_pChannel->SetComboMode();
    m_CurveBox.SetWorkingMode(CCurveBox::BIT_MODE_8, CCurveBox::RANGE_8, 0, LEVEL_MAX);
    m_nSavedViewMode = GetViewMode();
    // The table must have its full size before Reset, which writes the identity curves straight
    // through its data pointer, and before Preview, which does nothing while it is empty.
    m_rgCurves.assign(size_t(CHANNELS) * CURVE_SIZE, 0);
    Reset();
    Preview();
    return true;
}

void CCurveDlg::Reset()
{
    m_CurveBox.m_bSmooth = true;
    m_CurveBox.m_pSource = &m_imgInput;
    m_CurveBox.UpdateHistogram();
    for (auto& rgChannel : m_rgPoints)
        SetEndPoints(rgChannel, 0, LEVEL_MAX);
    for (int c = 0; c < CHANNELS; ++c)
        MakeIdentity(m_rgCurves.data() + size_t(c) * CURVE_SIZE);
    // The box now holds a pointer to the start of the table, so the table must not be resized
    // while the box is in use; Free clears this pointer first.
    m_CurveBox.m_pCompanion = m_rgCurves.data();
    // Nothing is stored here, because the box still holds the points from before the reset and
    // would write them over the fresh end points.
    SetChannel(CCurveBox::CHANNEL_MASTER, false);
    UpdateInterface();
}

void CCurveDlg::SetChannel(int nChannel, bool bStore)
{
    if (nChannel < 0 || nChannel >= CHANNELS)
        return;
    // Held to the end of the method, so anyone else taking the box's lock sees channel, points and
    // curve change together.
    std::lock_guard<std::recursive_mutex> own(m_CurveBox.m_csLock);
    // The points must be kept before m_nChannel changes, because it tells which channel's slots
    // they belong to.
    if (bStore)
        m_CurveBox.KeepPoints(m_rgPoints[m_CurveBox.m_nChannel], POINTS_PER_CHANNEL);
    m_CurveBox.m_nChannel = nChannel;
    m_CurveBox.LoadPoints(m_rgPoints[nChannel], POINTS_PER_CHANNEL);
    m_CurveBox.m_clrHistogram = HistogramColour(nChannel);
    m_CurveBox.UpdateCurve(true);
}

void CCurveDlg::ComputeAutoCurve(int nChannel, bool bAdaptive)
{
    std::vector<uint32_t> rgBins;
    const uint64_t nTotal = CountLevels(m_imgInput, nChannel, rgBins);
    uint16_t* pCurve = m_rgCurves.data() + size_t(nChannel) * CURVE_SIZE;
    // The adaptive branch leaves these values alone, so its stored end points span the full range.
    int nBlack = 0, nWhite = LEVEL_MAX;
    if (bAdaptive)
        MakeAdaptiveCurve(rgBins, nTotal, pCurve);
    else
    {
        // The levels curve is fully described by its two points, and the box's bit mode decides
        // which kind of levels curve the factory makes from them.
        FindLevels(rgBins, nTotal, &nBlack, &nWhite);
        const int nType = CURVE_IDENTITY_FIRST |
                          (m_CurveBox.GetBitMode() == CCurveBox::BIT_MODE_16 ? CURVE_LEVEL : CURVE_LEVEL8);
        CCurveFactory().MakeCurve(pCurve, nType, nBlack, nWhite);
    }
    // Replaces whatever points the user had set for this channel. After an adaptive curve the two
    // points mark only its ends; its shape exists in the table alone.
    SetEndPoints(m_rgPoints[nChannel], nBlack, nWhite);
}

void CCurveDlg::ShowChannelCurve(int nChannel)
{
    std::lock_guard<std::recursive_mutex> own(m_CurveBox.m_csLock);
    m_CurveBox.m_nChannel = nChannel;
    m_CurveBox.m_clrHistogram = HistogramColour(nChannel);
    // Two points are enough because this runs straight after ComputeAutoCurve, which leaves only
    // the end points filled.
    m_CurveBox.m_rgPoints.assign(m_rgPoints[nChannel], m_rgPoints[nChannel] + 2);
    // The finished curve is copied instead of being rebuilt from the points, since two end points
    // could not reproduce an adaptive curve.
    const uint16_t* pCurve = GetChannelCurve(nChannel);
    m_CurveBox.m_rgCurve.assign(pCurve, pCurve + CURVE_SIZE);
    m_CurveBox.SetRedrawFlag();
}

void CCurveDlg::KeepBoxCurve()
{
    // Does nothing while the box has no complete curve or after Free has emptied the table.
    if (m_CurveBox.m_rgCurve.size() < CURVE_SIZE || m_rgCurves.empty())
        return;
    // Channel k starts at entry k * 65536, so channel 2 is written from entry 131072 on.
    std::copy_n(m_CurveBox.m_rgCurve.begin(), CURVE_SIZE,
                m_rgCurves.begin() + std::ptrdiff_t(m_CurveBox.m_nChannel) * std::ptrdiff_t(CURVE_SIZE));
}

void CCurveDlg::OnAutoCurve(bool bAdaptive)
{
    // Remembered because the loop below changes the box's channel.
    const int nCurrent = m_CurveBox.m_nChannel;
    // A colour channel's curve comes with the other two colour channels' (red, green, blue order), the current last.
    if (nCurrent >= CCurveBox::CHANNEL_RED && nCurrent <= CCurveBox::CHANNEL_BLUE)
        for (int c = CCurveBox::CHANNEL_RED; c <= CCurveBox::CHANNEL_BLUE; ++c)
            if (c != nCurrent)
            {
                m_CurveBox.m_nChannel = c;
                ComputeAutoCurve(c, bAdaptive);
            }
    m_CurveBox.m_nChannel = nCurrent;
    // The master and luminance channels come directly here and compute just their own curve, as
    // OnPreview sends one table for them but all three for a colour channel.
    ComputeAutoCurve(nCurrent, bAdaptive);
    ShowChannelCurve(nCurrent);
    Preview();
}

void CCurveDlg::UpdateInterface()
{
    // Everything shown is derived from the current state, so callers change the state first and
    // call this afterwards.
    const bool b8Bit = m_CurveBox.GetBitMode() == CCurveBox::BIT_MODE_8;
    m_ToolPanel.CheckItem(ITEM_8BIT, b8Bit);
    m_ToolPanel.CheckItem(ITEM_16BIT, !b8Bit);
    m_ToolPanel.CheckItem(ITEM_STRAIGHT, !m_CurveBox.m_bSmooth);
    m_ToolPanel.CheckItem(ITEM_SMOOTH, m_CurveBox.m_bSmooth);
    if (m_pChannel)
        m_pChannel->SetText(Str(CHANNEL_KEYS[m_CurveBox.m_nChannel]));
    const CHalvicImage8* pIcon = m_listIcons.At(PICK_ICON);
    // A grey of 0 means that no colour is picked, which is also how m_clrSample starts out.
    // GetMarkerX applies the same test, so swatch and marker appear together.
    if (m_clrSample.GetGray2() == 0 || !pIcon)
        return;
    // The pick item shows the picked colour in its icon's top-left corner.
    constexpr int SWATCH = 8;
    CHalvicImage8 icon;
    // The swatch is painted into a copy, which leaves the icon in the list as it was for the next
    // pick.
    if (!icon.DuplicateFrom(pIcon))
        return;
    CPixel8 swatch;
    // The sample has 16 bits a component and is converted to 8-bit sRGB to match the icon's
    // pixels.
    CColorSpace::PixelToSRGB8(&m_clrSample, &swatch, 1);
    swatch.a = 255;
    for (int y = 0; y < SWATCH && y < int(icon.m_nHeight); ++y)
        for (int x = 0; x < SWATCH && x < int(icon.m_nWidth); ++x)
            icon.PutPixel(x, y, swatch);
    m_ToolPanel.SetItemIcon(ITEM_PICK, &icon);
}

void CCurveDlg::OnChannelChange()
{
    if (!m_pChannel)
        return;
    // The choice comes back to ProcessMessage as a menu command numbered CHANNEL_COMMAND plus the
    // channel.
    PopupChoiceMenu(*this, m_menuChannel, *m_pChannel, CHANNEL_COMMAND, CHANNEL_KEYS, CHANNELS);
}

CPixel16 CCurveDlg::GetSourceSample(wxPoint pt, int nRadius) const
{
    return GetSample(m_imgInput, pt, nRadius);
}

void CCurveDlg::SetPicking(bool bOn)
{
    // Turning picking on twice would otherwise save the before view as the mode to return to, and
    // the user's own view mode would be lost.
    if (bOn == m_bPicking)
        return;
    m_bPicking = bOn;
    m_ToolPanel.CheckItem(ITEM_PICK, bOn);
    CSPicView& before = GetBeforeView();
    if (bOn)
    {
        m_nSavedViewMode = GetViewMode();
        SetViewMode(VIEW_BEFORE);
        before.SetClickFeedbackMode(true);
        const ToolCursor::ENTRY pipette = ToolCursor::Lookup(TOOL_CURSOR_PIPETTE);
        const wxPoint hot = ToolCursor::HotSpot(pipette);
        before.SetDefaultCursor(g_App.m_Resource.LoadCursor(pipette.rgszXpm, hot.x, hot.y));
    }
    else
    {
        before.SetClickFeedbackMode(false);
        before.SetDefaultCursor(wxCursor());
        SetViewMode(m_nSavedViewMode);
    }
}

void CCurveDlg::OnPreview()
{
    // The table is empty before OnInitDialog has filled it and again after Free.
    if (m_rgCurves.empty())
        return;
    const int nChannel = m_CurveBox.m_nChannel;
    m_param.nMode = nChannel;
    if (nChannel >= CCurveBox::CHANNEL_RED && nChannel <= CCurveBox::CHANNEL_BLUE)
    {
        // Red, followed by green and blue.
        m_param.pCurves = GetChannelCurve(CCurveBox::CHANNEL_RED);
        // One pointer covers 3 * 65536 = 196608 entries, which works only because the three colour
        // curves lie next to each other in the table.
        m_param.nCount = int32_t(3 * CURVE_SIZE);
    }
    else
    {
        m_param.pCurves = GetChannelCurve(nChannel);
        m_param.nCount = int32_t(CURVE_SIZE);
    }
    StartJob(CAlgorithmJob(m_Curve, m_param), &m_imgInput, m_pOutput, PREVIEW_STEP);
}

void CCurveDlg::ChangeBitMode(int nBitMode)
{
    // Returning here leaves curves and mode untouched; the UpdateInterface that follows each panel
    // click then sets the check marks to the mode still in force.
    if (ShowDialogMessage(Str("bitmodeChangeWarning"), MB_ICON_QUESTION_ALT, MB_BUTTONS_YES_NO, false) != ID_YES)
        return;
    Reset();
    m_CurveBox.SetWorkingMode(nBitMode, nBitMode, 0, LEVEL_MAX);
    Preview();
}

void CCurveDlg::OnApply()
{
    CFilterDialog::OnApply();
    Reset();
}

void CCurveDlg::OnOK()
{
    CFilterDialog::OnOK();
    // Without curves in the parameters there is nothing to record, and no history step is written.
    if (!m_param.pCurves)
        return;
    const std::vector<uint8_t> rgRecord = MakeCurveStepRecord(m_param);
    Backup(STEP_KEY, STEP_ID, rgRecord.data(), static_cast<int>(rgRecord.size()));
}

bool CCurveDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        switch (pMes->nMessage)
        {
        case MSG_CURVE_CHANGED:
            // The sender is compared so that only this dialog's own box can change the table.
            if (pMes->pFrom == &m_CurveBox)
            {
                // Must come before Preview, which would otherwise run with the curve from before
                // the edit.
                KeepBoxCurve();
                Preview();
            }
            break;
        case MSG_PANEL_CLICKED:
            if (pMes->pFrom != &m_ToolPanel)
                break;
            switch (pMes->wParam)
            {
            case ITEM_8BIT:
                ChangeBitMode(CCurveBox::BIT_MODE_8);
                break;
            case ITEM_16BIT:
                ChangeBitMode(CCurveBox::BIT_MODE_16);
                break;
            case ITEM_STRAIGHT:
            case ITEM_SMOOTH:
                // The rebuilt curve becomes the channel's, so the preview shows the change.
                m_CurveBox.m_bSmooth = pMes->wParam == ITEM_SMOOTH;
                m_CurveBox.UpdateCurve(true);
                KeepBoxCurve();
                Preview();
                break;
            case ITEM_PICK:
                SetPicking(!m_bPicking);
                break;
            case ITEM_AUTO:
            case ITEM_ADAPTIVE:
                OnAutoCurve(pMes->wParam == ITEM_ADAPTIVE);
                break;
            default:
                break;
            }
            // Runs after each click on the panel, including a refused mode change, so the check
            // marks follow the real state.
            UpdateInterface();
            break;
        case CSPicView::MSG_PICVIEW_NOTIFY:
            if (pMes->wParam == 1 && m_bPicking)
            {
                // A pick lasts for one click: the cursor and the earlier view mode come back
                // before the sample is taken.
                SetPicking(false);
                // The low 16 bits hold x and the bits above them y, so 0x00C80064 is the point
                // (100, 200).
                const uint64_t nPoint = static_cast<uint64_t>(pMes->lParam);
                const CPixel16 sample = GetSourceSample(wxPoint(int(nPoint & 0xFFFF), int(nPoint >> 16)), PICK_RADIUS);
                {
                    // The marker is drawn on the render thread under the sprite's lock.
                    std::lock_guard<std::recursive_mutex> own(m_csLock);
                    m_clrSample = sample;
                }
                UpdateInterface();
                // The marker lies outside the box and is drawn by RenderBaseLayer only when the
                // dialog itself is redrawn.
                SetRedrawFlag();
            }
            break;
        case MSG_BUTTON_CLICKED:
            if (pMes->wParam == IDC_RESET)
            {
                Reset();
                Preview();
            }
            else if (pMes->wParam == IDC_CHANNEL)
                OnChannelChange();
            break;
        case MSG_MENU_COMMAND:
            if (pMes->wParam >= CHANNEL_COMMAND && pMes->wParam < CHANNEL_COMMAND + CHANNELS)
            {
                // The points of the channel being left are stored, so they are there again when
                // the user returns to it.
                SetChannel(int(pMes->wParam - CHANNEL_COMMAND), true);
                UpdateInterface();
            }
            break;
        default:
            break;
        }
    }
    // Messages handled above are passed on to the base as well.
    return CFilterDialog::ProcessMessage(pMes);
}

int CCurveDlg::GetMarkerX() const
{
    if (m_clrSample.GetGray2() == 0)
        return -1;
    // The grey is used for the master and luminance channels; a colour channel replaces it with
    // its own component.
    int nLevel = m_clrSample.GetGray2();
    if (m_CurveBox.m_nChannel == CCurveBox::CHANNEL_RED)
        nLevel = m_clrSample.r;
    else if (m_CurveBox.m_nChannel == CCurveBox::CHANNEL_GREEN)
        nLevel = m_clrSample.g;
    else if (m_CurveBox.m_nChannel == CCurveBox::CHANNEL_BLUE)
        nLevel = m_clrSample.b;
    // The curve area: the box less 12 pixels left, 7 top, 8 right and 13 bottom.
    constexpr int AREA_LEFT = 12, AREA_RIGHT = 8;
    const wxRect& rc = m_CurveBox.m_rectInParent;
    const int nLeft = rc.x + AREA_LEFT, nWidth = rc.width - AREA_LEFT - AREA_RIGHT;
    // In 8-bit mode the level goes through the sRGB table to the scale 0 to 255, so the same
    // sample can stand at a different x than in 16-bit mode.
    if (m_CurveBox.GetBitMode() == CCurveBox::BIT_MODE_8)
        return nLeft + nWidth * g_sRGBTab[nLevel] / 255;
    // For a box at x 10 and 276 wide the area starts at 22 and is 256 wide; level 32768 then gives
    // 22 + 128 = 150.
    return nLeft + nWidth * nLevel / LEVEL_MAX;
}

bool CCurveDlg::RenderBaseLayer(unsigned int now)
{
    // Read before the base draws, so the decision below rests on the state at entry even if
    // drawing changes the flag.
    const bool bRedraw = m_bRedraw;
    const bool bDrawn = CFilterDialog::RenderBaseLayer(now);
    // The same lock under which ProcessMessage writes m_clrSample, so a half-written colour is
    // never read.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    const int x = GetMarkerX();
    if (!bRedraw || x < 0 || !m_bmpCavas.m_pBits)
        return bDrawn;
    // A line from below the box down to the middle between box and tool panel, across to the pick item and down to
    // just above it; a small triangle under the box points at the level.
    const CPixel8 LINE(230, 230, 230, 255);
    // 225 is the middle of the pick item, 210 plus half of 30. It is added to the box's x, so the
    // line meets the item only if box and panel share their left edge.
    constexpr int PICK_ITEM_X = 225, TRIANGLE = 6;
    const wxRect& rcBox = m_CurveBox.m_rectInParent;
    const wxRect& rcTools = m_ToolPanel.m_rectInParent;
    const int yTop = rcBox.y + rcBox.height + 1;
    // The tip is a single pixel at the top, and each row is two pixels wider, up to 11 in the
    // sixth.
    for (int i = 0; i < TRIANGLE; ++i)
        for (int dx = -i; dx <= i; ++dx)
            m_bmpCavas.PutPixelSafe(x + dx, yTop + i, LINE);
    // With yTop 300 and the tools at y 340, the bend lies at (300 + 6 + 340) / 2 = 323.
    const int yMiddle = (yTop + TRIANGLE + rcTools.y) / 2, xPick = rcBox.x + PICK_ITEM_X;
    for (int y = yTop + TRIANGLE; y <= yMiddle; ++y)
        m_bmpCavas.PutPixelSafe(x, y, LINE);
    // The marker may be on either side of the pick item, so the run is ordered by the smaller x.
    for (int xx = std::min(x, xPick); xx <= std::max(x, xPick); ++xx)
        m_bmpCavas.PutPixelSafe(xx, yMiddle, LINE);
    for (int y = yMiddle; y < rcTools.y - 1; ++y)
        m_bmpCavas.PutPixelSafe(xPick, y, LINE);
    return true;
}

void CCurveDlg::Free(bool bAll)
{
    {
        // The box's pointers are cleared under its lock before the table goes, because
        // m_pCompanion points into that memory.
        std::lock_guard<std::recursive_mutex> own(m_CurveBox.m_csLock);
        m_CurveBox.m_pCompanion = nullptr;
        m_CurveBox.m_pSource = nullptr;
    }
    m_rgCurves.clear();
    // clear alone keeps the capacity, here 5 * 65536 entries of two bytes, or 655360 bytes; this
    // asks for it to be given back.
    m_rgCurves.shrink_to_fit();
    m_pChannel = nullptr;
    m_menuChannel.Free(bAll);
    CFilterDialog::Free(bAll);
}
