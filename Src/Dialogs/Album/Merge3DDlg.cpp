// The stereo merge dialog: the toolbar, the preview of the pair, a click that aligns anew, and the MPO save.
#include "Src/Dialogs/Album/Merge3DDlg.h"

#include <algorithm>
#include <mutex>

#include "Lib/ImageCore/Codec/MpoWriter.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/SpriteServices/WaitCursor.h"
#include "Src/Dialogs/Framework/DialogLog.h"

namespace
{
constexpr int TOOLBAR_Z_ORDER = 2;
// Item kinds of the toolbar: a push button, a check item and a plain text.
constexpr uint8_t KIND_BUTTON = 1;
constexpr uint8_t KIND_CHECK = 2;
// The items' places in the toolbar (x, width); all are ITEM_HEIGHT high at the top. The text takes the rest.
constexpr int ITEM_HEIGHT = 30;
// Swap covers 0 to 30 and stands apart; the two mode items adjoin at 50 to 80 and 80 to 110, and
// the text begins at 120.
constexpr int SWAP_X = 0;
constexpr int SIDE_BY_SIDE_X = 50;
constexpr int ANAGLYPH_X = 80;
constexpr int BUTTON_WIDTH = 30;
constexpr int TEXT_X = 120;
constexpr int FULL_OPACITY = 256;

// Both types are given as origin and size, not as two corners.
CRectI ToCore(const wxRect& rc)
{
    return CRectI(rc.x, rc.y, rc.width, rc.height);
}
} // namespace

C3DMergeDlg::C3DMergeDlg()
{
    // The folder and the file name are joined as they are; no separator is put between them.
    m_merge.SetTemplatePath(g_App.m_szResFolder + MPO_TEMPLATE_FILE);
}

C3DMergeDlg::~C3DMergeDlg() = default;

bool C3DMergeDlg::AddImage(const std::wstring& szLeftPath, const std::wstring& szRightPath)
{
    if (!m_merge.AddImage(szLeftPath.c_str(), szRightPath.c_str()))
        return false;
    LogOffset();
    return true;
}

void C3DMergeDlg::AlignPhotos()
{
    {
        // The inner block ends the busy indicator as soon as the search is done, before the offset
        // is logged.
        const CWaitCursorScope busy(GetTopWnd());
        m_merge.AlignPhotos();
    }
    LogOffset();
}

void C3DMergeDlg::LogOffset() const
{
    g_App.WriteLog(wxString::Format(wxS("Stereo offset: %d, %d"), m_merge.OffsetX(), m_merge.OffsetY()));
}

// ==================================================================== opening

bool C3DMergeDlg::OnInitDialog()
{
    // Checked before anything is created: without both places or a loaded pair there is nothing to
    // lay out or show.
    const _CTRL_INFO_* pToolbarPlace = GetCtrlInfo(IDC_TOOLBAR_PLACE);
    const _CTRL_INFO_* pPreview = GetCtrlInfo(IDC_PREVIEW);
    if (!pToolbarPlace || !pPreview || !m_merge.Reference())
        return false;
    // Both places only fix where the toolbar and the picture go.
    for (const _CTRL_INFO_* pPlace : {pToolbarPlace, pPreview})
        if (pPlace->pCtrl)
            pPlace->pCtrl->ShowSprite(false);
    // Must be set before SetAnaglyph below, which builds the first preview to this size.
    m_rcPreview = pPreview->rect;
    // The strip is loaded first because CreateToolbar takes its icons from it. The count check
    // makes sure that cells 0 to 2 exist.
    if (!m_icons.Create(g_App.m_BasicRes.GetSkinPath(ICON_FILE).c_str(), ICON_SIDE) || m_icons.Size() < ICON_COUNT ||
        !CreateToolbar(pToolbarPlace->rect))
        return false;
    // Sets the mode, the check marks and the first preview in one call, so it needs the finished
    // toolbar.
    SetAnaglyph(true);
    LogDialogOpened(GetLayoutName(), nullptr);
    return true;
}

bool C3DMergeDlg::CreateToolbar(const wxRect& rcPlace)
{
    if (!m_toolbar.Create(this, nullptr, ID_TOOLBAR, rcPlace, TOOLBAR_Z_ORDER))
        return false;
    m_toolbar.SetBackground(false);
    // The text's width is what remains right of TEXT_X, but at least 1: a place 300 wide gives
    // 180, while one 100 wide would give -20 and gets 1. Items without a text or a tip pass null
    // for it.
    const struct
    {
        uint32_t nID;
        uint8_t nKind;
        int x;
        int nWidth;
        const char* pszTip;
        const char* pszText;
        int nIcon;
    } rgItems[] = {
        {ITEM_SWAP, KIND_BUTTON, SWAP_X, BUTTON_WIDTH, "dlg3DSwap", nullptr, ICON_SWAP},
        {ITEM_SIDE_BY_SIDE, KIND_CHECK, SIDE_BY_SIDE_X, BUTTON_WIDTH, "dlg3DLeftRight", nullptr, ICON_SIDE_BY_SIDE},
        {ITEM_ANAGLYPH, KIND_CHECK, ANAGLYPH_X, BUTTON_WIDTH, "dlg3DRedBlue", nullptr, ICON_ANAGLYPH},
        {ITEM_ALIGN_TEXT, _PANEL_ITEM_::KIND_LABEL, TEXT_X, std::max(1, rcPlace.width - TEXT_X), nullptr, "dlg3DAlign",
         -1},
    };
    for (const auto& item : rgItems)
        if (!m_toolbar.AddItem(item.nID, wxRect(item.x, 0, item.nWidth, ITEM_HEIGHT), item.nKind,
                               item.pszText ? Str(item.pszText) : nullptr, item.pszTip ? Str(item.pszTip) : nullptr,
                               m_icons.At(item.nIcon)))
            return false;
    // Reached only when every item was added. The toolbar is a member of the dialog, so the child
    // list is given the address of an object that the dialog owns.
    AppendChild(&m_toolbar);
    return true;
}

void C3DMergeDlg::OnModalEnded(int nEndCode)
{
    LogDialogEnded(GetLayoutName(), nEndCode, nullptr);
}

void C3DMergeDlg::Free(bool bAll)
{
    {
        // RenderBaseLayer reads the picture on the render thread, so it is dropped under the lock.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_pDisplay.reset();
    }
    CDialogSprite::Free(bAll);
}

// ==================================================================== the toolbar and the preview

void C3DMergeDlg::UpdateInterface()
{
    // Both marks come from the one mode flag, so exactly one of the two items is checked.
    m_toolbar.CheckItem(ITEM_SIDE_BY_SIDE, !m_merge.IsAnaglyph());
    m_toolbar.CheckItem(ITEM_ANAGLYPH, m_merge.IsAnaglyph());
}

void C3DMergeDlg::SwapViews()
{
    // The offset is logged and the preview rebuilt after the swap, since both depend on which view
    // is the reference.
    m_merge.Swap();
    LogOffset();
    UpdatePreviewImage();
}

void C3DMergeDlg::SetAnaglyph(bool bAnaglyph)
{
    // The mode goes first: the check marks and the preview are both derived from it.
    m_merge.SetAnaglyph(bAnaglyph);
    UpdateInterface();
    UpdatePreviewImage();
}

void C3DMergeDlg::UpdatePreviewImage()
{
    // Built outside the lock, so the render thread waits only for the exchange.
    auto pDisplay = std::make_unique<CHalvicImage8>();
    // Filled relative to the preview area. With the area at (20, 40) and a result at (10, 0), the
    // picture is placed at (30, 40) in the dialog.
    CRectI rcInArea;
    const bool bBuilt = m_merge.BuildPreview(m_rcPreview.width, m_rcPreview.height, pDisplay.get(), &rcInArea);
    {
        // The picture and its rectangle are exchanged together, so that the render thread never
        // draws a new picture at an old place.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (bBuilt)
        {
            m_pDisplay = std::move(pDisplay);
            m_rcDisplay = wxRect(m_rcPreview.x + rcInArea.x, m_rcPreview.y + rcInArea.y, rcInArea.width,
                                 rcInArea.height);
        }
        else
        {
            // After a failed build no old picture is left on show, and IsPickPoint turns false, so
            // clicks go to the base.
            m_pDisplay.reset();
            m_rcDisplay = wxRect();
        }
    }
    SetRedrawFlag();
}

wxRect C3DMergeDlg::GetDisplayImageRect() const
{
    // The size comes from the picture, because m_rcDisplay covers only the reference half in
    // side-by-side mode.
    if (!m_pDisplay)
        return wxRect();
    return wxRect(m_rcDisplay.x, m_rcDisplay.y, static_cast<int>(m_pDisplay->m_nWidth),
                  static_cast<int>(m_pDisplay->m_nHeight));
}

bool C3DMergeDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // The sender is compared as well, so a click message from another panel only goes to the base.
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED && pMes->pFrom == &m_toolbar)
    {
        switch (pMes->wParam)
        {
        case ITEM_SWAP:
            SwapViews();
            break;
        case ITEM_SIDE_BY_SIDE:
            SetAnaglyph(false);
            break;
        case ITEM_ANAGLYPH:
            SetAnaglyph(true);
            break;
        default:
            break;
        }
        // Runs after every item, also those that leave the mode alone, so that the marks agree
        // with the merge whatever was clicked.
        UpdateInterface();
        SetRedrawFlag();
    }
    return CDialogSprite::ProcessMessage(pMes);
}

bool C3DMergeDlg::RenderBaseLayer(unsigned int now)
{
    // The base draws first; the preview area is then painted over its result.
    const bool bResult = CDialogSprite::RenderBaseLayer(now);
    if (!bResult || !m_bmpCavas.m_pBits)
        return bResult;
    const wxRect rcCanvas(0, 0, static_cast<int>(m_bmpCavas.m_nWidth), static_cast<int>(m_bmpCavas.m_nHeight));
    // The fill writes straight into the canvas buffer, so the area is clipped to the canvas first.
    // An area from y 500 and 200 high on a canvas 600 high fills rows 500 to 599; without any
    // overlap the height is 0 and the loop does not run.
    const wxRect rcFill = m_rcPreview.Intersect(rcCanvas);
    for (int y = rcFill.y; y < rcFill.y + rcFill.height; y++)
        std::fill_n(m_bmpCavas.GetBuffer(rcFill.x, y), rcFill.width, CPixel8(0, 0, 0, 255));
    // Without a picture the area simply stays black; a picture smaller than the area keeps a black
    // border.
    if (m_pDisplay)
        CBasicImageResource::BlendImage(&m_bmpCavas, m_pDisplay.get(), m_rcDisplay.x, m_rcDisplay.y, true, rcFill,
                                        FULL_OPACITY);
    return bResult;
}

// ==================================================================== picking a block

bool C3DMergeDlg::IsPickPoint(wxPoint pt) const
{
    // The null test comes first, so nothing can be picked while no picture is shown.
    return m_pDisplay && CStereoMerge::IsPickPoint(CPointI(pt.x, pt.y), ToCore(m_rcDisplay));
}

bool C3DMergeDlg::OnSetCursor(wxPoint pt)
{
    if (!IsPickPoint(pt))
        return CDialogSprite::OnSetCursor(pt);
    // The point counts as handled even when there is no top window to set the cursor on.
    if (m_pTopWnd)
        m_pTopWnd->SetStandardCursor(wxCURSOR_CROSS);
    return true;
}

void C3DMergeDlg::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (!IsPickPoint(pt))
    {
        CDialogSprite::OnLButtonDown(pt, evt);
        return;
    }
    // The order matters: the click is mapped with the rectangle still on screen, the block is
    // centred there, the alignment searches around it, and only then is the preview rebuilt with
    // the new offset.
    const CPointI ptRef = m_merge.DisplayToReference(CPointI(pt.x, pt.y), ToCore(m_rcDisplay));
    m_merge.SetBlockCentre(ptRef.x, ptRef.y);
    AlignPhotos();
    UpdatePreviewImage();
}

// ==================================================================== saving

void C3DMergeDlg::OnOK()
{
    FILE_CHOOSER_REQUEST request;
    request.szFolder = m_merge.Folder();
    request.szName = m_merge.FileName();
    request.szWildcard = Str("mpofile");
    request.bSave = true;
    std::wstring szPath;
    // A cancelled chooser or an empty path skips the save and its error message.
    if (ChooseFile(request, szPath) && !szPath.empty())
    {
        bool bSaved = false;
        {
            // The busy indicator ends with this block, before a message box can open.
            const CWaitCursorScope busy(GetTopWnd());
            bSaved = SaveMPO(szPath);
        }
        // The user learns that nothing was written before the dialog closes.
        if (!bSaved)
            ShowDialogMessage(Str("unexpect"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
    }
    CDialogSprite::OnOK();
}

bool C3DMergeDlg::SaveMPO(const std::wstring& szPath)
{
    return m_merge.SaveMPO(szPath.c_str());
}
