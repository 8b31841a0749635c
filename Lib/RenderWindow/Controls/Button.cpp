// The push button: label and icon layout, the hover animation of the render pass and the click protocol.
#include "Lib/RenderWindow/Controls/Button.h"

#include <algorithm>
#include <mutex>

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

// Input handlers and setters change a few flags, the hover level and three pictures (icon, label,
// background), and the render pass turns these into pixels. Each pass of RenderBaseLayer moves the
// hover level, stores it through SetAlpha and, when a repaint is due, fills the canvas from the
// background, then blends icon and label over it. A new picture is prepared or copied under
// m_csLock, because the render pass may be reading the old one. Mouse release and the Return key
// both end in Click, which reports to either the parent or the window.
wxDEFINE_EVENT(WM_SPM_BTNCLICKED, wxCommandEvent);

namespace
{
// Grey of the untinted background and the colours of the label in its states (skin colour indices).
constexpr int SKIN_BACKGROUND = 2;
constexpr int SKIN_LABEL_DISABLED = 2;
constexpr int SKIN_LABEL_PRESSED = 4;
constexpr int SKIN_LABEL_HOVERED = 0;
constexpr int SKIN_LABEL_IDLE = 1;
// Below this background alpha the colour stays the plain grey; above it, it slides toward the tint.
constexpr int TINT_THRESHOLD = 50;
constexpr int KEY_RETURN = 13;

// Null gives an empty string, and a text longer than nMax loses its tail without an ellipsis.
std::wstring Clip(const wchar_t* psz, size_t nMax)
{
    std::wstring sz(psz ? psz : L"");
    if (sz.size() > nMax)
        sz.resize(nMax);
    return sz;
}
} // namespace

CSButton::CSButton()
{
    // Added with |= so the kind bits set by the base classes survive; Click tests a bit of the
    // same field on the parent.
    m_nClassID |= SPRITE_KIND_BUTTON;
}

CSButton::~CSButton() = default;

bool CSButton::LoadIcon(const wchar_t* pszFile, CHalvicImage8* pImage)
{
    const CBasicImageResource& res = g_App.m_BasicRes;
    return pImage->LoadFile(res.GetSkinPath(pszFile).c_str()) ||
           pImage->LoadFile(res.GetResourcePath(pszFile).c_str());
}

bool CSButton::Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder,
                      const wchar_t* pszLabel, const wchar_t* pszIconFile, bool bIconAbove)
{
    if (!CSprite::Create(pParent, pWnd, nID, rect, nZOrder))
        return false;
    if (pszLabel && *pszLabel)
    {
        m_szText = Clip(pszLabel, MAX_LABEL_CHARS);
        // A 100 pixel wide button gives its label 80 pixels here; a later SetText or change of
        // width gives it 90.
        if (!RenderLabel(rect.width - CREATE_LABEL_MARGIN))
            return false;
    }
    m_bIconAbove = bIconAbove;
    if (pszIconFile && *pszIconFile)
    {
        // The icon is read straight into the member, so the lock is held for the whole load.
        // SetIcon loads into a local picture first and holds the lock only for the copy.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (!LoadIcon(pszIconFile, &m_imgIcon))
            return false;
    }
    if (!BuildBackground(rect.width, rect.height))
        return false;
    m_clrBack = g_App.m_Skin.m_clrHighlight;
    return true;
}

// The text is rendered into a local picture without the lock, which is then taken just for the
// copy, so the render pass is not held up by text rendering. If rendering fails, the previous
// label picture stays.
bool CSButton::RenderLabel(int nMaxWidth)
{
    CHalvicImage8 img;
    bool bCut = false;
    if (!g_App.m_BasicRes.StringToBitmap(m_szText.c_str(), &img, nullptr, m_nTextSize, m_bClipText ? nMaxWidth : 0,
                                         &bCut, true))
        return false;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (!m_imgText.DuplicateFrom(&img))
            return false;
    }
    // The tip receives the whole stored text, so the reader can still see what the clipped picture
    // leaves out.
    if (bCut)
        SetTip(m_szText.c_str());
    return true;
}

// On any failure the picture is freed rather than left half made; PrepareBaseLayer then draws the
// flat tint instead. The lock must be recursive, since PrepareBaseLayer calls this from the render
// pass, which already holds it.
bool CSButton::BuildBackground(int nWidth, int nHeight)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (nWidth < 1 || nHeight < 1 || !m_imgBack.Create(nWidth, nHeight))
    {
        m_imgBack.Free();
        return false;
    }
    if (!g_App.m_BasicRes.ExpandImage(&m_imgBack, &g_App.m_BasicRes.m_imgButton, 0, 0))
    {
        m_imgBack.Free();
        return false;
    }
    return true;
}

void CSButton::MoveSprite(int x, int y, int cx, int cy)
{
    // Read before the base class moves the sprite, so the comparison below sees the old width. A
    // change of height alone rebuilds the background but keeps the label picture, whose clipping
    // depends only on width.
    const int nOldWidth = m_rectInParent.width;
    CDialogControl::MoveSprite(x, y, cx, cy);
    BuildBackground(cx, cy);
    if (cx != nOldWidth && !m_szText.empty())
        RenderLabel(cx - LABEL_MARGIN);
}

void CSButton::SetText(const wchar_t* pszText)
{
    if (!pszText)
        return;
    // Clipped before the comparison, so a text that differs only beyond the 63rd character counts
    // as unchanged and is not rendered again.
    const std::wstring szNew = Clip(pszText, MAX_LABEL_CHARS);
    if (szNew != m_szText)
    {
        m_szText = szNew;
        if (!RenderLabel(m_rectInParent.width - LABEL_MARGIN))
            return;
    }
    SetRedrawFlag();
}

void CSButton::SetTip(const wchar_t* pszText)
{
    m_szTip = Clip(pszText, MAX_TIP_CHARS);
}

bool CSButton::SetIcon(const wchar_t* pszFile)
{
    if (!pszFile)
        return false;
    // A local picture takes the load, so a file that cannot be read leaves the current icon in
    // place.
    CHalvicImage8 img;
    if (!LoadIcon(pszFile, &img))
        return false;
    return SetIcon(&img);
}

bool CSButton::SetIcon(const CHalvicImage8* pImage)
{
    if (!pImage || !pImage->m_pBits)
        return false;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (!m_imgIcon.DuplicateFrom(pImage))
            return false;
    }
    SetRedrawFlag();
    return true;
}

void CSButton::EnableButton(bool bEnable)
{
    Enable(bEnable);
    m_nAlpha = bEnable ? 255 : DISABLED_ALPHA;
    SetRedrawFlag();
}

void CSButton::Check(bool bCheck)
{
    m_bChecked = bCheck;
    // RenderBaseLayer applies the pressed level only in its hover branch, so without this flag a
    // button checked by code would not change its look. When unchecking, the same branch brings
    // level 14 down to 6.
    m_bHover = true;
    SetRedrawFlag();
}

void CSButton::SetTransparent()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_imgBack.Free();
}

void CSButton::SetAlpha(int nLevel)
{
    // The exchange stores the level and returns the old one in a single atomic step. An unchanged
    // level asks for nothing, so a button at rest is not repainted every frame.
    if (m_nHoverLevel.exchange(nLevel) != nLevel)
        SetRedrawFlag();
}

// The toggle comes before the report, so the receiver already finds the new checked state.
void CSButton::Click()
{
    if (m_bAutoCheck)
        Check(!m_bChecked);
    // The kind bit must be tested before the static_cast, which checks nothing itself. The return
    // inside keeps a click from also reaching the window.
    if (m_pParent && (m_pParent->m_nClassID & SPRITE_KIND_MESSAGE))
    {
        static_cast<CMessageSprite*>(m_pParent)->PostMessage(MSG_BUTTON_CLICKED, m_nID, 0, this);
        return;
    }
    if (m_pTopWnd)
        m_pTopWnd->OnButtonClicked(m_nID);
}

// ---------------------------------------------------------------- render pass

bool CSButton::RenderBaseLayer(unsigned int /*now*/)
{
    // Worked on as a local copy and stored once at the end, so the steps in between never trigger
    // a repaint.
    int nLevel = m_nHoverLevel;
    if (m_bHover)
    {
        if (m_bPressed || m_bChecked)
            nLevel = LEVEL_PRESSED;
        else if (nLevel > LEVEL_HOVERED)
            nLevel = LEVEL_HOVERED;
        // The tip appears on the step from 5 to 6 only. At level 6 this branch is no longer
        // entered, and a drop from 14 to 6 skips it, so a resting pointer does not show the tip
        // again every frame.
        if (nLevel < LEVEL_HOVERED)
        {
            ++nLevel;
            if (nLevel == LEVEL_HOVERED && !m_szTip.empty() && m_pTopWnd)
            {
                const wxPoint pt = ClientToTop(wxPoint(m_rectInParent.width - 1, m_rectInParent.height - 1));
                m_pTopWnd->ShowTipAt(pt.x, pt.y, m_szTip.c_str(), false, false, false);
            }
        }
    }
    else if (nLevel > LEVEL_IDLE && !m_bChecked)
    {
        --nLevel;
    }
    // Placed after the animation so that it overrides whatever level was reached: a disabled
    // button is drawn at rest.
    if (!IsEnable())
        nLevel = LEVEL_IDLE;
    // Must run before the test of m_bRedraw, because a changed level requests its repaint here.
    SetAlpha(nLevel);
    if (!m_bRedraw)
        return false;

    // This step overwrites every canvas pixel, so it has to come before the icon and the label.
    PrepareBaseLayer();
    BlendWithIcon();
    BlendWithText();
    if (m_bCombo)
    {
        // The arrow sits flush right and centred in height: on a 100 by 30 button its corner is at
        // 84, 7.
        const CHalvicImageList& icons = g_App.m_BasicRes.m_listIcons;
        if (IconIndex::EXPAND_EXPANDED < icons.Size())
            CBasicImageResource::BlendImage(&m_bmpCavas, icons[IconIndex::EXPAND_EXPANDED],
                                            m_rectInParent.width - COMBO_ARROW_SIZE,
                                            (m_rectInParent.height - COMBO_ARROW_SIZE) / 2, true, wxRect(), 256);
    }
    UpdateRectangle(wxRect(), true);
    return true;
}

void CSButton::PrepareBaseLayer()
{
    if (!m_bmpCavas.m_pBits)
        return;
    // A resize through the rectangle form of MoveSprite leaves the background at the old size: rebuild it, since
    // the pass reads background and canvas pixel for pixel.
    if (m_imgBack.m_pBits &&
        (m_imgBack.m_nWidth != m_bmpCavas.m_nWidth || m_imgBack.m_nHeight != m_bmpCavas.m_nHeight))
        BuildBackground(static_cast<int>(m_bmpCavas.m_nWidth), static_cast<int>(m_bmpCavas.m_nHeight));

    const int F = StrengthOfLevel(m_nHoverLevel);
    const CPixel8 grey = g_App.m_Skin.m_rgSkinColor[SKIN_BACKGROUND];
    const CPixel8 tint = m_clrBack;
    const bool bShape = m_imgBack.m_pBits != nullptr;
    for (uint32_t n = 0; n < m_bmpCavas.m_nTotalPixel; n++)
    {
        // The red channel of the background serves as the shape mask. A mask of 255 gives 77 at
        // rest (255 * 78 / 256), while pressed it would give 476, so it is capped to fit the alpha
        // byte. Without a background the alpha is 19 at rest, 62 hovered and 119 pressed.
        const int A = bShape ? std::min(m_imgBack.m_pBits[n].r * F / 256, 255) : F / 4;
        // W is the tint's share of 256. An alpha of 77 gives 27, and the maximum of 255 gives 205,
        // so the grey keeps a share of at least 51 and neither weight turns negative.
        const int W = std::max(0, A - TINT_THRESHOLD);
        CPixel8& px = m_bmpCavas.m_pBits[n];
        px.b = static_cast<uint8_t>((grey.b * (256 - W) + tint.b * W) >> 8);
        px.g = static_cast<uint8_t>((grey.g * (256 - W) + tint.g * W) >> 8);
        px.r = static_cast<uint8_t>((grey.r * (256 - W) + tint.r * W) >> 8);
        px.a = static_cast<uint8_t>(A);
    }
}

// Icon, gap and label are centred as one block. With a canvas 100 wide, a 16 pixel icon and a 40
// pixel label, the icon starts at (100 - 16 - 44) / 2 = 20. BlendWithText must use the same sums,
// or the two would overlap or drift apart.
void CSButton::BlendWithIcon()
{
    if (!m_imgIcon.m_pBits || !m_bmpCavas.m_pBits)
        return;
    const int W = static_cast<int>(m_bmpCavas.m_nWidth);
    const int H = static_cast<int>(m_bmpCavas.m_nHeight);
    const int Iw = static_cast<int>(m_imgIcon.m_nWidth);
    const int Ih = static_cast<int>(m_imgIcon.m_nHeight);
    const bool bText = m_imgText.m_pBits != nullptr;
    const int Tw = bText ? static_cast<int>(m_imgText.m_nWidth) + ICON_GAP : 0;
    const int Th = bText ? static_cast<int>(m_imgText.m_nHeight) + ICON_GAP : 0;
    int x, y;
    if (m_bIconAbove)
    {
        x = (W - Iw) / 2;
        y = (H - Ih - Th) / 2;
    }
    else
    {
        x = (W - Iw - Tw) / 2;
        y = (H - Ih) / 2;
    }
    CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgIcon, x, y, true, wxRect(),
                                    IsEnable() ? 256 : DISABLED_ICON_STRENGTH);
}

// The counterpart of BlendWithIcon: for the same sizes the label starts at (100 - 40 - 20) / 2 +
// 20 = 40, which is 4 pixels after the icon ends at 36.
void CSButton::BlendWithText()
{
    if (!m_imgText.m_pBits || !m_bmpCavas.m_pBits)
        return;
    const int W = static_cast<int>(m_bmpCavas.m_nWidth);
    const int H = static_cast<int>(m_bmpCavas.m_nHeight);
    const int Tw = static_cast<int>(m_imgText.m_nWidth);
    const int Th = static_cast<int>(m_imgText.m_nHeight);
    const bool bIcon = m_imgIcon.m_pBits != nullptr;
    const int Iw = bIcon ? static_cast<int>(m_imgIcon.m_nWidth) + ICON_GAP : 0;
    const int Ih = bIcon ? static_cast<int>(m_imgIcon.m_nHeight) + ICON_GAP : 0;
    int x, y;
    if (m_bIconAbove)
    {
        x = (W - Tw) / 2;
        y = (H - Th - Ih) / 2 + Ih;
    }
    else
    {
        x = (W - Tw - Iw) / 2 + Iw;
        y = (H - Th) / 2;
    }
    CBasicImageResource::BlendText(&m_bmpCavas, &m_imgText, x, y, LabelColour(), wxRect());
}

// The order of the tests sets the priority: disabled wins over pressed, and pressed over hovered.
// The colour is applied while blending, so a change of state needs no new label picture.
CPixel8 CSButton::LabelColour() const
{
    const CPixel8* pSkin = g_App.m_Skin.m_rgSkinColor;
    if (!IsEnable())
        return pSkin[SKIN_LABEL_DISABLED];
    if (m_bPressed)
        return pSkin[SKIN_LABEL_PRESSED];
    if (m_bHover)
        return pSkin[SKIN_LABEL_HOVERED];
    return pSkin[SKIN_LABEL_IDLE];
}

void CSButton::Free(bool bAll)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_imgIcon.Free();
        m_imgText.Free();
        m_imgBack.Free();
    }
    CDialogControl::Free(bAll);
}

// ---------------------------------------------------------------- mouse and keys

void CSButton::OnMouseMove(wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (!IsEnable())
    {
        ReleaseMouseCapture();
        m_bHover = false;
        m_bPressed = false;
        return;
    }
    if (PointIn(pt))
    {
        // Taken on every move inside (a repeated request changes nothing): Check sets the hover flag without a
        // capture, and only the capture lets the button hear the pointer leave.
        m_bHover = true;
        SetMouseCapture();
    }
    else
    {
        m_bHover = false;
        if (!m_szTip.empty() && m_pTopWnd)
            m_pTopWnd->HideTip();
        // While the button is held down the capture stays, so a release outside still arrives and
        // can clear the pressed flag.
        if (!m_bPressed)
            ReleaseMouseCapture();
    }
    OnSetCursor(pt);
}

void CSButton::OnLButtonDown(wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (!IsEnable() || !PointIn(pt))
        return;
    m_bPressed = true;
    SetRedrawFlag();
}

void CSButton::OnLButtonUp(wxPoint pt, wxMouseEvent& /*evt*/)
{
    // Letting go outside the button, or after it was disabled, cancels the click.
    if (!PointIn(pt) || !IsEnable())
    {
        m_bHover = false;
        m_bPressed = false;
        return;
    }
    if (m_bPressed)
    {
        // Cleared before Click, so code called from there finds the button already released.
        m_bPressed = false;
        Click();
        if (m_pTopWnd)
            m_pTopWnd->AddClickWave();
    }
    if (m_pTopWnd && m_pTopWnd->HasSystemCapture())
        m_pTopWnd->ReleaseSystemMouse();
    // Cleared even though the pointer is inside, and after Click, since an auto-check sets the
    // flag again; the next mouse move inside restores it.
    m_bHover = false;
}

bool CSButton::OnSetCursor(wxPoint pt)
{
    // A held button keeps the hand cursor even when the pointer is dragged outside.
    if ((m_bPressed || PointIn(pt)) && IsEnable() && m_pTopWnd)
    {
        m_pTopWnd->SetStandardCursor(wxCURSOR_HAND);
        return true;
    }
    return false;
}

void CSButton::OnKeyDown(wxKeyEvent& evt)
{
    // Return clicks directly, without the pressed state or the click wave of the mouse path.
    if (evt.GetKeyCode() == KEY_RETURN && IsEnable() && IsVisible(true))
        Click();
}

void CSButton::OnLossMouseCapture()
{
    m_bHover = false;
}
