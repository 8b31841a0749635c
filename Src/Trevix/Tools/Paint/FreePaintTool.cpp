// The paint brush: colour and erase modes, the colour item and its setting.
#include "Src/Trevix/Tools/Paint/FreePaintTool.h"

#include <algorithm>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"
#include "Src/Settings/GlobalData.h"

namespace
{
const wxRect COLOR_ITEM_RECT(120, 2, 35, 36);
const wxRect SWATCH_FRAME(0, 0, 23, 23);
const CPixel8 FRAME_COLOR(230, 230, 230, 255);
constexpr int FRAME_WIDTH_TENTHS = 10;
constexpr int FRAME_STYLE_SOLID = 0;
constexpr int FRAME_OPACITY = 255;
constexpr int FULL = 65535;
// A full stroke strength (255) gives full alpha: 255 x 257 = 65535.
constexpr int STRENGTH_TO_ALPHA = 257;

const wchar_t* const KEY_R = L"R";
const wchar_t* const KEY_G = L"G";
const wchar_t* const KEY_B = L"B";

// A missing key gives FULL, so the colour starts out white. The clamp must come before the cast:
// 70000 becomes 65535, where the cast alone would wrap it to 4464.
uint16_t ReadComponent(const wchar_t* pszSection, const wchar_t* pszKey)
{
    // A hand-edited settings file may hold anything.
    return static_cast<uint16_t>(std::clamp(g_Data.GetProfileInt(pszSection, pszKey, FULL), 0, FULL));
}
} // namespace

CFreePaintTool::CFreePaintTool()
{
    sscpy(m_szSettingName, SETTING_NAME_CHARS, L"FreePaintTool");
}

bool CFreePaintTool::AddPanelItems()
{
    // The base's items come first; if they fail, the colour item is not tried.
    if (!CPaintTool::AddPanelItems() ||
        !m_Panel.AddItem(ITEM_COLOR, COLOR_ITEM_RECT, ITEM_KIND, nullptr, Str("toolSetcolor"), nullptr))
        return false;
    UpdateColor();
    return true;
}

bool CFreePaintTool::IsCurrentLayerFloating() const
{
    // No document or no current layer counts as not floating, so erasing stays off.
    const COVDoc* pDoc = GetDoc();
    const std::shared_ptr<COVLayer> pLayer = pDoc ? pDoc->GetCurLayer() : nullptr;
    return pLayer && pLayer->m_bFloating;
}

bool CFreePaintTool::OnEnterTool()
{
    if (!CPaintTool::OnEnterTool())
        return false;
    m_Color.r = ReadComponent(m_szSettingName, KEY_R);
    m_Color.g = ReadComponent(m_szSettingName, KEY_G);
    m_Color.b = ReadComponent(m_szSettingName, KEY_B);
    UpdateColor();
    return true;
}

void CFreePaintTool::OnLeaveTool()
{
    CPaintTool::OnLeaveTool();
    // A picked colour lives only in m_Color until here; the settings are written on leaving, not
    // on each pick.
    g_Data.WriteProfileInt(m_szSettingName, KEY_R, m_Color.r);
    g_Data.WriteProfileInt(m_szSettingName, KEY_G, m_Color.g);
    g_Data.WriteProfileInt(m_szSettingName, KEY_B, m_Color.b);
}

void CFreePaintTool::UpdateColor()
{
    // Drawn in a local image first, so a failed Create leaves m_Swatch and the panel's icon as
    // they were.
    CHalvicImage8 swatch;
    if (!swatch.Create(SWATCH_SIZE, SWATCH_SIZE))
        return;
    CPixel8 px;
    // m_Color holds 16-bit components while the swatch is 8-bit sRGB; alpha is then set to 255, so
    // the swatch is opaque whatever m_Color's alpha is.
    CColorSpace::PixelToSRGB8(&m_Color, &px, 1);
    px.a = 255;
    std::fill_n(swatch.m_pBits, swatch.m_nTotalPixel, px);
    CImagePen().RectangleFrame(&swatch, SWATCH_FRAME, FRAME_COLOR, FRAME_WIDTH_TENTHS, FRAME_STYLE_SOLID,
                               FRAME_OPACITY);
    if (!m_Swatch.DuplicateFrom(&swatch))
        return;
    if (m_Panel.GetItem(ITEM_COLOR))
        m_Panel.SetItemIcon(ITEM_COLOR, &m_Swatch);
}

void CFreePaintTool::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED && pMes->pFrom == &m_Panel && pMes->wParam == ITEM_COLOR)
    {
        // A cancelled picker (alpha 0) leaves the colour as it was.
        const CPixel16 picked = HalvicPickAColor(m_Color);
        if (picked.a != 0)
        {
            // Copied one by one so that the picker's alpha, used here only to tell acceptance from
            // cancelling, does not reach m_Color.
            m_Color.r = picked.r;
            m_Color.g = picked.g;
            m_Color.b = picked.b;
        }
        UpdateColor();
    }
    CPaintTool::ProcessMessage(pMes);
}

bool CFreePaintTool::OnKeyStateChanged(wxKeyEvent& evt)
{
    // On a layer that does not float the flag keeps its last value, which is why OnUpdateImage
    // checks the layer again.
    if (IsCurrentLayerFloating())
        m_bErase = evt.ShiftDown();
    m_nCursorType = m_bErase ? TOOL_CURSOR_ERASER : TOOL_CURSOR_CROSS;
    SetCursor(m_nCursorType, wxPoint(0, 0));
    return true;
}

void CFreePaintTool::OnUpdateImage()
{
    const bool bErase = m_bErase && IsCurrentLayerFloating();
    const CPixel16 c = m_Color;
    ForEachStrokePixel(GetUpdateRect(), [bErase, c](const CPixel16& o, CPixel16& p, int m, int, int) {
        if (bErase)
        {
            // Only alpha is lowered; the colour stays. An opaque 65535 under strength 51 becomes
            // 65535 x 204 / 255 = 52428. Starting from o keeps repeated updates at one strength
            // from erasing further.
            p.a = static_cast<uint16_t>(o.a * (255 - m) / 255);
            return;
        }
        // A weighted mean: old 0 and brush 65535 at strength 51 give 13107.
        p.r = static_cast<uint16_t>((o.r * (255 - m) + c.r * m) / 255);
        p.g = static_cast<uint16_t>((o.g * (255 - m) + c.g * m) / 255);
        p.b = static_cast<uint16_t>((o.b * (255 - m) + c.b * m) / 255);
        // Painting never lowers alpha: strength 128 asks for 32896, so a pixel at 40000 stays and
        // one at 10000 rises to 32896.
        p.a = static_cast<uint16_t>(std::max(int(p.a), m * STRENGTH_TO_ALPHA));
    });
    if (COVDoc* pDoc = GetDoc())
        pDoc->SetContentChangedFlag();
}

void CFreePaintTool::OnPaintEnd()
{
    RecordStroke(Str("hisFreePaint"));
}

void CFreePaintTool::OnSaveHistory()
{
    RecordCollapsed(Str("hisFreePaint"));
}
