// The text tool: creation and panel, the open layer's life (new, picked up, confirmed, restored, removed), the keys,
// the mouse, the overlay, and laying the text out into the layer. The font list and menu are in TextToolFonts.cpp.
#include "Src/Trevix/Tools/Text/TextTool.h"

#include <algorithm>
#include <cwchar>
#include <mutex>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/RenderWindow/Clipboard/Clipboard.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Dialogs/Framework/SStringDialog.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/Panels/ToolPage.h"
#include "Src/Trevix/Edit/View/EditView.h"
#include "Src/Trevix/Tools/Text/TextToolHelpThread.h"
#include "Src/Trevix/Tools/ToolManagement.h"

namespace
{
const wxRect PANEL_RECT(0, 0, 400, 40);
constexpr uint8_t KIND_BUTTON = 1;
constexpr uint8_t KIND_TOGGLE = 2;
constexpr int NO_ICON = -1;

struct PANEL_ROW
{
    uint32_t nID;
    wxRect rect;
    uint8_t nKind;
    const char* pszTipKey;
    int nIcon;
};
// Drives the creation of the controls as well as their hiding and showing, so a new control needs
// a row here and a case in ProcessMessage. Each row starts where the one before ends.
const PANEL_ROW PANEL_ROWS[] = {
    {CTextTool::ITEM_FONT, wxRect(0, 4, 90, 32), KIND_BUTTON, "textFont", NO_ICON},
    {CTextTool::ITEM_SIZE, wxRect(90, 4, 40, 32), KIND_BUTTON, "textSize", NO_ICON},
    {CTextTool::ITEM_COLOR, wxRect(130, 4, 30, 32), KIND_BUTTON, "textColor", NO_ICON},
    {CTextTool::ITEM_UNDERLINE, wxRect(160, 4, 30, 32), KIND_TOGGLE, "textUnderline", CTextTool::ICON_UNDERLINE},
    {CTextTool::ITEM_ITALIC, wxRect(190, 4, 30, 32), KIND_TOGGLE, "textItalic", CTextTool::ICON_ITALIC},
    {CTextTool::ITEM_BOLD, wxRect(220, 4, 30, 32), KIND_TOGGLE, "textBold", CTextTool::ICON_BOLD},
    {CTextTool::ITEM_ALIGN, wxRect(250, 4, 30, 32), KIND_BUTTON, "textAlign", CTextTool::ICON_ALIGN_FIRST},
    {CTextTool::ITEM_LINESPACE, wxRect(280, 4, 30, 32), KIND_BUTTON, "textLinespace", CTextTool::ICON_LINESPACE},
    {CTextTool::ITEM_SMOOTH, wxRect(310, 4, 30, 32), KIND_BUTTON, "textAias", CTextTool::ICON_SMOOTH_ON},
};

// The face name on the panel is cut to this many characters; the size text to this many.
constexpr size_t PANEL_FACE_CHARS = 15;
constexpr size_t SIZE_TEXT_CHARS = 8;
// The size dialog takes this many characters.
constexpr int SIZE_INPUT_CHARS = 6;
// The colour swatch: side and the frame drawn on it.
constexpr int SWATCH_SIDE = 24;
const CPixel8 FRAME_GREY(230, 230, 230, 255);
constexpr int FRAME_WIDTH_TENTHS = 10;
constexpr int OPAQUE = 255;
constexpr int ICON_FULL_OPACITY = 256;
// The confirm box's side and where the icon sits in it (its top-left this far from the box's bottom-right).
constexpr int CONFIRM_SIDE = 24;
constexpr int CONFIRM_ICON_INSET = 20;
// The input position goes this far below the layer's bottom-left corner.
constexpr int FOCUS_BELOW = 40;
// A layer name is cut to this many characters.
constexpr int LAYER_NAME_CHARS = 31;

constexpr uint32_t CODE_BACKSPACE = 8;
constexpr uint32_t CODE_LINE_FEED = 10;
constexpr uint32_t CODE_RETURN = 13;
constexpr uint32_t CODE_CONTROL_V = 22;
constexpr uint32_t CODE_FIRST_PRINTABLE = 32;
constexpr uint32_t CODE_V = 86;
constexpr uint32_t CODE_LOWER_V = 118;
constexpr uint32_t CODE_DELETE = 127;
constexpr uint32_t CODE_END = 312;
constexpr uint32_t CODE_HOME = 313;
constexpr uint32_t CODE_LEFT = 314;
constexpr uint32_t CODE_UP = 315;
constexpr uint32_t CODE_RIGHT = 316;
constexpr uint32_t CODE_DOWN = 317;
constexpr uint32_t CODE_INSERT = 322;

constexpr int ICON_QUESTION = 1;
constexpr int BUTTONS_YES_NO = 5;
constexpr int ANSWER_YES = 5103;
constexpr int FULL_START_MODE = 0;
constexpr uint16_t OPAQUE_ALPHA = 65535;
constexpr int MAX_COMPONENT = 65535;

// Holds one source for the whole program. The static inside the function is made on first use, so
// setting it early does not depend on the order in which files initialise their globals.
std::function<int()>& StartModeSource()
{
    static std::function<int()> fn;
    return fn;
}

// The start mode of the window the tools are made on; a window that is no editor host counts as the full program.
int StartMode()
{
    // An installed source wins over the panel window. The first call fetches the function, the
    // second runs it.
    if (StartModeSource())
        return StartModeSource()();
    auto* pHost = dynamic_cast<IEditPageHost*>(g_Tools.GetPanelWindow());
    return pHost ? pHost->GetStartMode() : FULL_START_MODE;
}

// Copies at most nMax characters and terminates (no ".." mark: a face name must stay a face name).
void CopyName(wchar_t* pDst, size_t nMax, const wchar_t* pSrc)
{
    // pDst needs room for nMax characters plus the terminator. A null source gives an empty name.
    size_t n = 0;
    for (; pSrc && pSrc[n] && n < nMax; ++n)
        pDst[n] = pSrc[n];
    pDst[n] = 0;
}

// Rounds to the nearest step with halves going away from zero, since the division cuts toward
// zero. With a step of 10, 14 gives 10, 15 gives 20 and -6 gives -10. The second clamp catches a
// limit that is not itself a multiple of the step.
int RoundedLinespace(int nValue)
{
    int v = std::clamp(nValue, CTextTool::MIN_LINESPACE, CTextTool::MAX_LINESPACE);
    const int nHalf = CTextTool::LINESPACE_STEP / 2;
    v = (v >= 0 ? (v + nHalf) : (v - nHalf)) / CTextTool::LINESPACE_STEP * CTextTool::LINESPACE_STEP;
    return std::clamp(v, CTextTool::MIN_LINESPACE, CTextTool::MAX_LINESPACE);
}

uint8_t Flag(int nValue)
{
    return uint8_t(std::clamp(nValue, 0, 1));
}

uint16_t Component(int nValue)
{
    return uint16_t(std::clamp(nValue, 0, MAX_COMPONENT));
}

// Keeps every setting inside the range the layout and the panel rely on.
void ClampSettings(TEXT_SET& set)
{
    // A name from a file may fill the array without an end, and code that reads it as a string
    // relies on one.
    set.szFont[TEXT_SET_FONT_LEN - 1] = 0;
    if (set.szFont[0] == 0)
        CopyName(set.szFont, TEXT_SET_FONT_LEN - 1, CTextTool::DEFAULT_FACE);
    set.nSize = std::clamp(set.nSize, CTextTool::MIN_SIZE, CTextTool::MAX_SIZE);
    set.nAlignment = uint8_t(std::min<int>(set.nAlignment, CTextTool::MAX_ALIGNMENT));
    set.nLinespace = RoundedLinespace(set.nLinespace);
    set.bBold = Flag(set.bBold);
    set.bItalic = Flag(set.bItalic);
    set.bUnderline = Flag(set.bUnderline);
    set.bAntialias = Flag(set.bAntialias);
    // The letters' transparency comes from glyph coverage alone; the colour itself stays opaque.
    set.color.a = OPAQUE_ALPHA;
}
} // namespace

const wchar_t* const CTextTool::DEFAULT_FACE = L"DejaVu Sans";

CTextTool::CTextTool() = default;

CTextTool::~CTextTool()
{
    // The font thread was given a pointer to this object, so it has to end before the members go.
    Free();
}

// Create asks StartMode to decide on the font thread, so a source has to be set before then to
// count. An empty function brings back the panel window's own mode.
void CTextTool::SetStartModeSource(std::function<int()> fnSource)
{
    StartModeSource() = std::move(fnSource);
}

// ==================================================================== creation and the tool's life

bool CTextTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    // A second creation (a new window) starts from nothing: the old thread, lists and menus go first.
    Free();
    if (!CTool::Create(nID, pIcon, pszName))
        return false;
    if (!MakePanel(m_Panel, PANEL_RECT, /*bGreyFloor=*/false, [this] { return CreatePanelItems(); }))
        return false;
    m_menuSpace = std::make_unique<CSMenu>();
    m_menuFont = std::make_unique<CSMenu>();
    // The font thread is started only for the full program. If it cannot start, the panel made
    // above is given back and m_pPanel cleared, so the failed tool does not point at it.
    if (StartMode() == FULL_START_MODE && !StartFontThread())
    {
        CToolManagement::ReleasePanel(&m_Panel);
        m_pPanel = nullptr;
        return false;
    }
    g_App.WriteLog(L"Create Text Tool - OK");
    return true;
}

bool CTextTool::CreatePanelItems()
{
    m_Icons.Free();
    if (!m_Icons.Create(g_App.m_BasicRes.GetSkinPath(L"texttool.png").c_str(), ICON_CELL) ||
        m_Icons.Size() < ICON_COUNT)
        return false;
    for (const PANEL_ROW& row : PANEL_ROWS)
        if (!m_Panel.AddItem(row.nID, row.rect, row.nKind, nullptr, Str(row.pszTipKey),
                             row.nIcon == NO_ICON ? nullptr : m_Icons.At(row.nIcon)))
            return false;
    return true;
}

bool CTextTool::StartFontThread()
{
    auto pThread = std::make_unique<CTextToolHelpThread>(this, g_Tools.GetPanelWindow());
    {
        // m_pThread is set before the start, so the thread finds it from its first step on; the
        // mutex guards the pointer between the threads.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_pThread = pThread.get();
    }
    if (!pThread->Start())
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_pThread = nullptr;
        return false;
    }
    // Ownership moves to the member only after a successful start; on failure the local pointer
    // destroys the object, and m_pThread has been cleared by then.
    m_pThreadOwner = std::move(pThread);
    return true;
}

void CTextTool::Free()
{
    if (m_pThreadOwner)
    {
        // Waits without holding m_Mutex: were the thread waiting for that mutex, holding it here
        // would block both for good. The lists and menus below are cleared only after the thread
        // has ended.
        m_pThreadOwner->StopAndWait();
        m_pThreadOwner.reset();
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_pThread = nullptr;
    }
    m_rgpFonts.clear();
    for (std::unique_ptr<CSMenu>* ppMenu : {&m_menuSpace, &m_menuFont})
        if (*ppMenu)
        {
            (*ppMenu)->Free(true);
            ppMenu->reset();
        }
    m_rgpChars.clear();
    m_rgLines.clear();
    m_pTextLayer.reset();
    m_pTextSet = nullptr;
    m_pDoc = nullptr;
}

bool CTextTool::OnEnterTool()
{
    if (!CTool::OnEnterTool())
        return false;
    // Drops what an earlier visit left without changing the document, then takes the view's
    // present document, which may be another one than last time.
    CloseLayer();
    m_pDoc = m_pEditView ? m_pEditView->GetDoc() : nullptr;
    if (!m_pDoc)
        return false;
    UpdatePanel();
    return true;
}

// Settles an open layer before the tool goes. An edited one asks the user: yes confirms it, no
// removes a new layer or puts a picked-up one back. A new layer without edits is removed without
// asking. A picked-up layer counts as edited from the moment it opens, so it leads to the question
// unless it was confirmed.
void CTextTool::OnLeaveTool()
{
    if (HasOpenLayer())
    {
        // The drag ends and the mouse is let go before the message box opens, which needs it for
        // its own buttons.
        if (m_bDragging)
        {
            m_bDragging = false;
            ReleaseMouseCapture();
        }
        if (m_bEdited)
        {
            if (HalvicMessageBox(Str("textConfirm"), ICON_QUESTION, BUTTONS_YES_NO, false) == ANSWER_YES)
                ConfirmTextLayer();
            else if (m_bNewLayer)
                RemoveOpenLayer();
            else
                RestoreLayer();
        }
        else if (m_bUntouched)
            RemoveOpenLayer();
    }
    CloseLayer();
    CTool::OnLeaveTool();
}

void CTextTool::DeselectTool()
{
    CSEditPage* pPage = m_pEditView ? m_pEditView->GetEditPage() : nullptr;
    if (pPage)
        pPage->GetToolPage().SelectTool(nullptr);
}

// The overlay reads caret, characters, boxes and settings on the render thread, and this guards
// changes to them. The mutex is recursive, so a nested call on the same thread does not block.
// Without a view there is no render pass to guard against and fn just runs.
void CTextTool::UnderViewLock(const std::function<void()>& fn)
{
    if (!m_pEditView)
    {
        fn();
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_pEditView->m_csLock);
    fn();
}

// ==================================================================== the open layer

bool CTextTool::HasOpenLayer()
{
    // Not a plain question: a layer that has left the document is closed here, which sets
    // m_pTextSet to null. Ask again after anything that can run other code, such as a dialog. The
    // shared pointer keeps the layer's memory alive, so the address compared cannot belong to a
    // newer layer.
    if (!m_pTextLayer)
        return false;
    if (m_pDoc && m_pDoc->IsValidLayer(m_pTextLayer.get()))
        return true;
    // Undo, redo or the layers panel took the layer out of the document: it is closed, never touched again.
    CloseLayer();
    return false;
}

// Forgets the layer without confirming, removing or restoring it; OnLeaveTool decides that before
// calling.
void CTextTool::CloseLayer()
{
    if (m_bDragging)
    {
        m_bDragging = false;
        ReleaseMouseCapture();
    }
    // One lock for all of it, so the overlay sees a complete open layer or none.
    UnderViewLock([this] {
        m_pTextLayer.reset();
        m_pTextSet = nullptr;
        m_rgpChars.clear();
        m_rgLines.clear();
        m_nPos = 0;
        m_nHitState = -1;
    });
    m_bEdited = false;
    m_bUntouched = false;
    m_bNewLayer = false;
    m_BackupImage.Free();
    UpdatePanel();
    SetRedrawFlag();
}

void CTextTool::RemoveOpenLayer()
{
    if (!m_pDoc || !m_pTextLayer)
        return;
    // The index is found through the image's address, so it is looked up before the tool lets go
    // of the layer.
    const int nIndex = m_pDoc->GetLayerIndexByImage(&m_pTextLayer->m_Bmp);
    std::shared_ptr<CTextLayer> pLayer;
    UnderViewLock([&] {
        pLayer.swap(m_pTextLayer);
        m_pTextSet = nullptr;
    });
    if (nIndex >= 0)
        m_pDoc->DeleteLayer(nIndex);
    m_pDoc->SetContentChangedFlag();
}

std::shared_ptr<COVLayer> CTextTool::GetLayerUnderPoint(wxPoint pt) const
{
    if (!m_pDoc)
        return nullptr;
    // The bottom layer is the photo: it is never picked up, even when it holds text.
    for (int i = m_pDoc->GetLayerCount() - 1; i >= 1; --i)
    {
        std::shared_ptr<COVLayer> pLayer = m_pDoc->GetLayer(i);
        if (!pLayer || !pLayer->IsTextLayer())
            continue;
        const CRectI rc = pLayer->GetRangeRect();
        // Layers are tried from the top down, so the one seen on top wins. Right and bottom edges
        // lie outside: a range from 10 to 20 takes x 10 to 19.
        if (pt.x >= rc.Left() && pt.x < rc.Right() && pt.y >= rc.Top() && pt.y < rc.Bottom())
            return pLayer;
    }
    return nullptr;
}

TEXT_SET CTextTool::ReadSettings()
{
    TEXT_SET set;
    // Clamped before the cast, because 256 would otherwise wrap to 0 and -1 to 255.
    set.nAlignment = uint8_t(std::clamp(g_Data.GetProfileInt(Profile::TextAlignment), 0, MAX_ALIGNMENT));
    const wxString szFace = g_Data.GetProfileString(Profile::TextFont);
    CopyName(set.szFont, TEXT_SET_FONT_LEN - 1, szFace.wc_str());
    set.nSize = g_Data.GetProfileInt(Profile::TextSize);
    set.color.r = Component(g_Data.GetProfileInt(Profile::TextR));
    set.color.g = Component(g_Data.GetProfileInt(Profile::TextG));
    set.color.b = Component(g_Data.GetProfileInt(Profile::TextB));
    set.bUnderline = Flag(g_Data.GetProfileInt(Profile::TextUnderline));
    set.bItalic = Flag(g_Data.GetProfileInt(Profile::TextItalic));
    set.bBold = Flag(g_Data.GetProfileInt(Profile::TextBold));
    set.bAntialias = Flag(g_Data.GetProfileInt(Profile::TextAntialias));
    set.nLinespace = g_Data.GetProfileInt(Profile::TextLinespace);
    ClampSettings(set);
    return set;
}

// Stores the same keys ReadSettings reads, so the next new layer starts with them. The colour's
// alpha is left out because ClampSettings sets it on reading.
void CTextTool::WriteSettings(const TEXT_SET& set)
{
    g_Data.WriteProfileString(Profile::TextFont, wxString(set.szFont));
    g_Data.WriteProfileInt(Profile::TextSize, set.nSize);
    g_Data.WriteProfileInt(Profile::TextR, set.color.r);
    g_Data.WriteProfileInt(Profile::TextG, set.color.g);
    g_Data.WriteProfileInt(Profile::TextB, set.color.b);
    g_Data.WriteProfileInt(Profile::TextUnderline, set.bUnderline);
    g_Data.WriteProfileInt(Profile::TextItalic, set.bItalic);
    g_Data.WriteProfileInt(Profile::TextBold, set.bBold);
    g_Data.WriteProfileInt(Profile::TextAntialias, set.bAntialias);
    g_Data.WriteProfileInt(Profile::TextAlignment, set.nAlignment);
    g_Data.WriteProfileInt(Profile::TextLinespace, set.nLinespace);
}

std::shared_ptr<CTextLayer> CTextTool::CreateNewTextLayer(wxPoint pt)
{
    // The stream keeps at most this many layers: a document that full takes no more.
    if (!m_pDoc || m_pDoc->GetLayerCount() >= DOC_MAX_LAYERS)
        return nullptr;
    // The layer is completed before it enters the document, so a failed image leaves the document
    // as it was.
    auto pLayer = std::make_shared<CTextLayer>();
    CopyName(pLayer->m_szName, LAYER_NAME_CHARS, Str("text"));
    pLayer->m_ptOffset = CPointI(pt.x, pt.y);
    if (!pLayer->m_Bmp.Create(TextLayout::EMPTY_SIDE, TextLayout::EMPTY_SIDE))
        return nullptr;
    std::fill(pLayer->m_Bmp.m_pBits, pLayer->m_Bmp.m_pBits + pLayer->m_Bmp.m_nTotalPixel, CPixel16(0, 0, 0, 0));
    pLayer->m_TextSet = ReadSettings();
    {
        std::lock_guard<std::recursive_mutex> lock(m_pDoc->m_csLock);
        // The layer goes right above the current one: with 3 layers and layer 1 current it lands
        // at 2, and the old layer 2 moves up to 3. The clamp covers a current index outside the
        // list.
        const int nAt = std::clamp(m_pDoc->m_nCurLayer + 1, 0, m_pDoc->GetLayerCount());
        m_pDoc->m_rgpLayers.insert(m_pDoc->m_rgpLayers.begin() + nAt, pLayer);
    }
    m_pDoc->SetContentChangedFlag();
    UnderViewLock([&] {
        m_pTextLayer = pLayer;
        m_pTextSet = &pLayer->m_TextSet;
        m_rgpChars.clear();
        m_nPos = 0;
    });
    // The font is built first because UpdateText renders with m_Font. For the still empty text
    // UpdateText leaves the smallest transparent image.
    OnFontChanged();
    UpdateText(false);
    return pLayer;
}

void CTextTool::BackupLayer()
{
    // Has to run before CopyAllChars, which clamps the settings and composes a new image into the
    // same layer.
    std::lock_guard<std::recursive_mutex> lock(m_pTextLayer->m_csLock);
    m_BackupImage.DuplicateFrom(&m_pTextLayer->m_Bmp);
    m_ptBackupPos = wxPoint(m_pTextLayer->m_ptOffset.x, m_pTextLayer->m_ptOffset.y);
    std::copy(std::begin(m_pTextLayer->m_szText), std::end(m_pTextLayer->m_szText), m_szBackupText);
    m_BackupSet = m_pTextLayer->m_TextSet;
}

void CTextTool::RestoreLayer()
{
    // A new layer has no earlier state to go back to. An image without pixels means there is no
    // backup to use, or that it was used up already.
    if (!m_BackupImage.m_pBits || m_bNewLayer || !m_pTextLayer)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_pTextLayer->m_csLock);
        // The planes are exchanged, not copied, so the backup serves once; the edited picture
        // lands in m_BackupImage and is freed below.
        SwapPlanes(m_pTextLayer->m_Bmp, m_BackupImage);
        std::copy(std::begin(m_szBackupText), std::end(m_szBackupText), m_pTextLayer->m_szText);
    }
    UnderViewLock([this] {
        m_pTextLayer->m_TextSet = m_BackupSet;
        m_pTextLayer->m_ptOffset = CPointI(m_ptBackupPos.x, m_ptBackupPos.y);
        m_sizeLayer = wxSize(int(m_pTextLayer->m_Bmp.m_nWidth), int(m_pTextLayer->m_Bmp.m_nHeight));
    });
    m_BackupImage.Free();
    m_pDoc->SetContentChangedFlag();
}

void CTextTool::CopyAllChars()
{
    TextChars rgChars;
    // Ends at the terminator, at the end of the array or at MAX_PASTED characters, so a text
    // without a terminator is not read past its array.
    for (int i = 0; i < TEXT_LAYER_TEXT_LEN && m_pTextLayer->m_szText[i] != 0 && int(rgChars.size()) < MAX_PASTED;
         ++i)
    {
        const uint32_t ch = uint32_t(m_pTextLayer->m_szText[i]);
        // Control codes other than the two breaks are dropped here, since TEXT_CHAR would take
        // them as printable.
        if (ch >= CODE_FIRST_PRINTABLE || TextLayout::IsLineBreak(ch))
            rgChars.push_back(std::make_shared<TEXT_CHAR>(ch));
    }
    // Settings from a file may lie outside what the layout can take; the kept copy holds them as they were.
    ClampSettings(m_pTextLayer->m_TextSet);
    UnderViewLock([&] {
        m_rgpChars.swap(rgChars);
        m_pTextSet = &m_pTextLayer->m_TextSet;
        m_nPos = int(m_rgpChars.size());
    });
    OnFontChanged();
    UpdateText(true);
}

void CTextTool::ConfirmTextLayer()
{
    if (!HasOpenLayer())
        return;
    // Clearing both flags lets OnLeaveTool pass afterwards without a question or a removal.
    // Confirming does not close the layer; CloseLayer does that when the tool is left.
    m_bEdited = false;
    m_bUntouched = false;
    // The settings written back are this copy: an empty text's layer is gone before they are written.
    const TEXT_SET set = *m_pTextSet;
    const int nIndex = m_pDoc->GetLayerIndexByImage(&m_pTextLayer->m_Bmp);
    CSEditPage* pPage = m_pEditView ? m_pEditView->GetEditPage() : nullptr;
    // An empty text leaves no layer and no history step. A new layer changes the layer list, so
    // the whole document is recorded; for a picked-up layer a step for that layer is enough.
    if (m_rgpChars.empty())
        RemoveOpenLayer();
    else if (pPage && m_bNewLayer)
        TellIfNotRecorded(pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, Str("hisText"), false, 0, nullptr, 0));
    else if (pPage && nIndex != -1)
        TellIfNotRecorded(pPage->GetHistory().Backup(HIS_TYPE_LAYER, nIndex, Str("hisText"), false, 0, nullptr, 0));
    WriteSettings(set);
}

// ==================================================================== editing

void CTextTool::AddChar(uint32_t ch)
{
    if (!m_pTextLayer || int(m_rgpChars.size()) >= MAX_TYPED)
        return;
    m_bEdited = true;
    auto pChar = std::make_shared<TEXT_CHAR>(ch);
    UnderViewLock([&] {
        // The caret moves in the same locked step as the insertion, so the overlay does not draw
        // one without the other. The clamp brings a stray caret back into the text.
        const int nAt = std::clamp(m_nPos, 0, int(m_rgpChars.size()));
        m_rgpChars.insert(m_rgpChars.begin() + nAt, pChar);
        m_nPos = nAt + 1;
    });
    UpdateText(false);
}

// Removes a character and lays the rest out again, but leaves the caret alone: backspace moves it
// itself, and delete needs it to stay. An index outside the text, such as delete at the end, does
// nothing.
void CTextTool::DeleteChar(int nIndex)
{
    if (nIndex < 0 || nIndex >= int(m_rgpChars.size()))
        return;
    UnderViewLock([&] { m_rgpChars.erase(m_rgpChars.begin() + nIndex); });
    UpdateText(false);
    m_bEdited = true;
}

void CTextTool::Paste()
{
    const wxString szText = CClipboard::GetTextContent();
    if (szText.empty() || !m_pTextLayer)
        return;
    // wxString holds one code point a unit here, so a character beyond 16 bits stays one character.
    const std::wstring sz = szText.ToStdWstring();
    UnderViewLock([&] {
        for (wchar_t c : sz)
        {
            if (int(m_rgpChars.size()) >= MAX_PASTED)
                break;
            const uint32_t ch = uint32_t(c);
            // Dropping the return turns a return and line feed pair into one break; tabs are
            // dropped as well.
            if (ch < CODE_FIRST_PRINTABLE && ch != CODE_LINE_FEED)
                continue;
            const int nAt = std::clamp(m_nPos, 0, int(m_rgpChars.size()));
            m_rgpChars.insert(m_rgpChars.begin() + nAt, std::make_shared<TEXT_CHAR>(ch));
            m_nPos = nAt + 1;
        }
    });
    UpdateText(false);
}

void CTextTool::ChangeCursorPosByPoint(wxPoint pt)
{
    if (m_rgpChars.empty() || !m_pTextLayer)
        return;
    // The boxes are in layer points, so the layer's offset is taken off: a click at 130 on a layer
    // at 100 asks for 30.
    const wxPoint q(pt.x - m_pTextLayer->m_ptOffset.x, pt.y - m_pTextLayer->m_ptOffset.y);
    const int nPos = TextLayout::CaretAtPoint(m_rgpChars, m_rgLines, q, m_pTextSet->nSize);
    if (nPos >= 0)
        UnderViewLock([&] { m_nPos = nPos; });
    SetRedrawFlag();
}

bool CTextTool::CreateFont(TEXT_FONT* pFont, const TEXT_SET& set)
{
    return TextLayout::CreateFont(pFont, set);
}

// m_Font is derived from the settings; call this after a change of face, size, style or smoothing
// and before UpdateText, or the glyphs come out in the old font.
void CTextTool::OnFontChanged()
{
    if (m_pTextSet)
        CreateFont(&m_Font, *m_pTextSet);
}

// Brings the layer in line with the characters and settings: render glyphs, lay out, compose, swap
// the image in, write the text back, move the input position. Pass true when glyph shapes change,
// as with size, bold or underline. False is enough for inserted characters, alignment, spacing and
// colour, since a glyph holds only coverage and the colour is applied by Compose.
void CTextTool::UpdateText(bool bRerender)
{
    if (!m_pTextLayer || !m_pTextSet)
        return;
    m_nGlyphRenders += TextLayout::RenderGlyphs(m_rgpChars, m_Font, *m_pTextSet, bRerender);
    wxSize size;
    UnderViewLock([&] { TextLayout::LayOut(m_rgpChars, *m_pTextSet, &m_rgLines, &size); });
    CHalvicImage16 img;
    // Composed into an image of its own, so the layer's lock is held only for the swap, and a
    // failure leaves the old picture.
    if (TextLayout::Compose(m_rgpChars, *m_pTextSet, size, &img))
    {
        std::lock_guard<std::recursive_mutex> lock(m_pTextLayer->m_csLock);
        SwapPlanes(m_pTextLayer->m_Bmp, img);
    }
    UnderViewLock([this] { m_sizeLayer = wxSize(int(m_pTextLayer->m_Bmp.m_nWidth), int(m_pTextLayer->m_Bmp.m_nHeight)); });
    m_pDoc->SetContentChangedFlag();
    // The array is zeroed first, so a shorter text leaves no tail of the longer one behind.
    std::fill(std::begin(m_pTextLayer->m_szText), std::end(m_pTextLayer->m_szText), wchar_t(0));
    for (size_t i = 0; i < m_rgpChars.size() && i < size_t(MAX_TYPED); ++i)
        m_pTextLayer->m_szText[i] = wchar_t(m_rgpChars[i]->ch);
    if (m_pEditView && m_pEditView->GetTopWnd())
    {
        const wxPoint ptDoc(m_pTextLayer->m_ptOffset.x,
                            m_pTextLayer->m_ptOffset.y + int(m_pTextLayer->m_Bmp.m_nHeight) + FOCUS_BELOW);
        // From document to view to top-level window: LogicToScreen works inside the show area, so
        // its corner is added before ClientToTop.
        const wxPoint ptClient = LogicToScreen(ptDoc) + m_pEditView->GetRectShow().GetTopLeft();
        m_pEditView->GetTopWnd()->MoveFocusPos(m_pEditView->ClientToTop(ptClient));
    }
    SetRedrawFlag();
}

// ==================================================================== the panel and its commands

void CTextTool::UpdatePanel()
{
    if (!m_pTextLayer || !m_pTextSet)
    {
        for (const PANEL_ROW& row : PANEL_ROWS)
            m_Panel.ShowItem(row.nID, false);
        m_Panel.SetRedrawFlag();
        return;
    }
    const TEXT_SET& set = *m_pTextSet;
    for (const PANEL_ROW& row : PANEL_ROWS)
        m_Panel.ShowItem(row.nID, true);
    m_Panel.CheckItem(ITEM_UNDERLINE, set.bUnderline != 0);
    m_Panel.CheckItem(ITEM_ITALIC, set.bItalic != 0);
    m_Panel.CheckItem(ITEM_BOLD, set.bBold != 0);
    const std::wstring szFace(set.szFont, std::min(std::wcslen(set.szFont), PANEL_FACE_CHARS));
    m_Panel.SetItemText(ITEM_FONT, szFace.c_str());
    std::wstring szSize = std::to_wstring(set.nSize) + L"px";
    szSize.resize(std::min(szSize.size(), SIZE_TEXT_CHARS));
    CHalvicImage8 imgSize;
    if (g_App.m_BasicRes.StringToBitmap(szSize.c_str(), &imgSize, nullptr, 0, 0, nullptr, false))
        m_Panel.SetItemIcon(ITEM_SIZE, &imgSize);
    CHalvicImage8 imgColor;
    if (imgColor.Create(SWATCH_SIDE, SWATCH_SIDE))
    {
        CPixel8 px;
        CColorSpace::PixelToSRGB8(&set.color, &px, 1);
        px.a = OPAQUE;
        std::fill(imgColor.m_pBits, imgColor.m_pBits + imgColor.m_nTotalPixel, px);
        CImagePen().RectangleFrame(&imgColor, wxRect(0, 0, SWATCH_SIDE - 1, SWATCH_SIDE - 1), FRAME_GREY,
                                   FRAME_WIDTH_TENTHS, 0, OPAQUE);
        m_Panel.SetItemIcon(ITEM_COLOR, &imgColor);
    }
    m_Panel.SetItemIcon(ITEM_ALIGN, m_Icons.At(ICON_ALIGN_FIRST + std::min<int>(set.nAlignment, MAX_ALIGNMENT)));
    m_Panel.SetItemIcon(ITEM_SMOOTH, m_Icons.At(set.bAntialias ? ICON_SMOOTH_ON : ICON_SMOOTH_OFF));
    m_Panel.SetRedrawFlag();
}

// The item's lower right corner in the top window's points, where the size dialog and the spacing
// menu open; the origin when the item does not exist.
wxPoint CTextTool::PanelItemCorner(uint32_t nItem) const
{
    const std::shared_ptr<_PANEL_ITEM_> pItem = m_Panel.GetItem(nItem);
    if (!pItem)
        return wxPoint(0, 0);
    return m_Panel.ClientToTop(wxPoint(pItem->rect.x + pItem->rect.width, pItem->rect.y + pItem->rect.height));
}

void CTextTool::PopupSpaceMenu()
{
    if (!m_menuSpace || !m_pTextSet)
        return;
    m_menuSpace->Free(false);
    static const wchar_t* const LABELS[] = {L"-10%", L"0%", L"10%", L"20%", L"30%", L"40%", L"50%", L"60%", L"70%"};
    for (uint32_t k = 0; k < std::size(LABELS); ++k)
        m_menuSpace->AddMenuItemI(nullptr, CMD_SPACE_FIRST + k, LABELS[k], nullptr, nullptr, nullptr,
                                 MENU_ITEM_NORMAL);
    // The first entry is -10%, so 0% stands at index 1: with a step of 10, spacing 30 ticks index
    // 4 and -10 ticks index 0.
    m_menuSpace->CheckItem(uint32_t(int(CMD_SPACE_FIRST) + 1 + m_pTextSet->nLinespace / LINESPACE_STEP), true);
    PopupMenu(m_pEditView ? m_pEditView->GetTopWnd() : nullptr, m_menuSpace.get(), PanelItemCorner(ITEM_LINESPACE),
              /*bDown=*/true, /*bRight=*/true, m_pEditView);
}

void CTextTool::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED && HasOpenLayer())
    {
        // To be used only until a dialog has run: the layer can be closed meanwhile, so the size
        // and colour cases ask HasOpenLayer again and go through m_pTextSet.
        TEXT_SET& set = *m_pTextSet;
        switch (uint32_t(pMes->wParam))
        {
        case ITEM_FONT:
            PopupFontMenu();
            break;
        case ITEM_SIZE:
        {
            wchar_t szSize[SIZE_INPUT_CHARS + 1] = {};
            std::swprintf(szSize, SIZE_INPUT_CHARS + 1, L"%d", set.nSize);
            if (GetStringFromUser(szSize, SIZE_INPUT_CHARS + 1, Str("textSize"), Str("textSizeTip"),
                                  PanelItemCorner(ITEM_SIZE)) &&
                HasOpenLayer())
            {
                // Text that is no number gives 0, and "12a" gives 12. A value below MIN_SIZE is
                // ignored, one above MAX_SIZE is cut to it.
                const long nValue = std::wcstol(szSize, nullptr, 10);
                if (nValue >= MIN_SIZE)
                {
                    // Size, alignment and spacing are read by the render pass: changed under the view's lock.
                    UnderViewLock([&] { m_pTextSet->nSize = int(std::min<long>(nValue, MAX_SIZE)); });
                    UpdatePanel();
                    OnFontChanged();
                    UpdateText(true);
                }
            }
            break;
        }
        case ITEM_COLOR:
        {
            const CPixel16 color = HalvicPickAColor(set.color);
            // An alpha of 0 is taken as no choice, so the old colour stays.
            if (color.a != 0 && HasOpenLayer())
            {
                m_pTextSet->color = color;
                m_pTextSet->color.a = OPAQUE_ALPHA;
            }
            if (HasOpenLayer())
            {
                UpdatePanel();
                UpdateText(false);
            }
            break;
        }
        case ITEM_UNDERLINE:
        case ITEM_ITALIC:
        case ITEM_BOLD:
        case ITEM_SMOOTH:
        {
            const uint32_t nItem = uint32_t(pMes->wParam);
            uint8_t& bFlag = nItem == ITEM_UNDERLINE ? set.bUnderline
                             : nItem == ITEM_ITALIC  ? set.bItalic
                             : nItem == ITEM_BOLD    ? set.bBold
                                                     : set.bAntialias;
            bFlag = bFlag ? 0 : 1;
            UpdatePanel();
            OnFontChanged();
            UpdateText(true);
            break;
        }
        case ITEM_ALIGN:
            // Steps to the next alignment and back to 0 after the last one. Boxes move but glyphs
            // stay, so no new rendering is asked for.
            UnderViewLock([&] { set.nAlignment = uint8_t((set.nAlignment + 1) % (MAX_ALIGNMENT + 1)); });
            UpdatePanel();
            UpdateText(false);
            break;
        case ITEM_LINESPACE:
            PopupSpaceMenu();
            UpdateText(false);
            break;
        default:
            break;
        }
    }
    else if (pMes && pMes->nMessage == MSG_MENU_COMMAND)
    {
        const uint32_t nCommand = uint32_t(pMes->wParam);
        // The reverse of the tick in PopupSpaceMenu: the entry with index 4 gives 3 steps, so a
        // spacing of 30 with a step of 10; index 0 gives one step below zero.
        if (nCommand >= CMD_SPACE_FIRST && nCommand < CMD_SPACE_END && HasOpenLayer())
        {
            // A command past the last item (only a forged one) still keeps the spacing in range.
            const int nSteps = std::min(int(nCommand) - int(CMD_SPACE_FIRST + 1), MAX_LINESPACE / LINESPACE_STEP);
            UnderViewLock([&] { m_pTextSet->nLinespace = nSteps * LINESPACE_STEP; });
            UpdateText(false);
        }
        else if (nCommand >= CMD_FONT_FIRST && nCommand < CMD_FONT_END)
            ChooseFont(nCommand);
    }
    CTool::ProcessMessage(pMes);
}

// ==================================================================== mouse and keys

bool CTextTool::OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (!bLeft)
        return true;
    const wxPoint p = DocPoint(pt);
    if (!HasOpenLayer())
    {
        if (!m_pDoc)
            return true;
        auto pFound = std::dynamic_pointer_cast<CTextLayer>(GetLayerUnderPoint(p));
        if (pFound)
        {
            UnderViewLock([&] { m_pTextLayer = pFound; });
            m_bNewLayer = false;
            m_bUntouched = false;
            BackupLayer();
            CopyAllChars();
            m_bEdited = true;
        }
        else
        {
            if (!CreateNewTextLayer(p))
                return true;
            m_bNewLayer = true;
            m_bUntouched = true;
        }
        m_pDoc->SetCurLayer(m_pDoc->GetLayerIndexByImage(&m_pTextLayer->m_Bmp));
        // The click point lies inside the new frame.
        m_nHitState = 0;
        UpdatePanel();
        SetRedrawFlag();
        return true;
    }
    // The state was set by the last mouse move or by opening the layer: 2 is the confirm box, 1
    // outside the frame, 0 inside it, -1 none.
    switch (m_nHitState)
    {
    case 2:
        ConfirmTextLayer();
        DeselectTool();
        break;
    case 1:
        if (!m_bDragging)
        {
            m_bDragging = true;
            SetMouseCapture();
            m_ptDragStart = p;
            m_ptLayerStart = wxPoint(m_pTextLayer->m_ptOffset.x, m_pTextLayer->m_ptOffset.y);
        }
        break;
    case 0:
        if (!m_rgLines.empty())
            ChangeCursorPosByPoint(p);
        break;
    default:
        break;
    }
    return true;
}

bool CTextTool::OnButtonUp(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    if (m_bDragging)
    {
        m_bDragging = false;
        ReleaseMouseCapture();
        SetRedrawFlag();
    }
    return true;
}

void CTextTool::OnLossCapture()
{
    if (m_bDragging)
    {
        m_bDragging = false;
        SetRedrawFlag();
    }
}

bool CTextTool::OnDbClick(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    if (HasOpenLayer())
        ConfirmTextLayer();
    DeselectTool();
    return true;
}

bool CTextTool::OnMouseMove(wxMouseEvent& /*evt*/, bool /*bLeftDown*/, wxPoint /*ptLast*/, wxPoint pt)
{
    if (!HasOpenLayer())
    {
        SetCursor(TOOL_CURSOR_TEXT, pt);
        m_nHitState = -1;
        return true;
    }
    if (m_bDragging)
    {
        const wxPoint p = DocPoint(pt);
        // A layer that started at 100, 50, grabbed at 10, 10 with the pointer now at 15, 7, moves
        // to 105, 47.
        UnderViewLock([&] {
            m_pTextLayer->m_ptOffset =
                CPointI(m_ptLayerStart.x + p.x - m_ptDragStart.x, m_ptLayerStart.y + p.y - m_ptDragStart.y);
        });
        m_bEdited = true;
        m_pDoc->SetContentChangedFlag();
        SetRedrawFlag();
        return true;
    }
    // The render thread lays the frame out too (OnRender): it is read under the same lock.
    wxRect rcConfirm, rcFrame;
    UnderViewLock([&] {
        UpdateFrame();
        rcConfirm = m_rcConfirm;
        rcFrame = m_rcFrame;
    });
    // The confirm box covers a corner of the frame, so it is tested first. It is kept in screen
    // points and compared with pt, the frame in document points and compared with DocPoint(pt).
    if (rcConfirm.Contains(pt))
    {
        SetCursor(TOOL_CURSOR_HAND, pt);
        m_nHitState = 2;
    }
    else if (rcFrame.Contains(DocPoint(pt)))
    {
        SetCursor(TOOL_CURSOR_TEXT, pt);
        m_nHitState = 0;
    }
    else
    {
        SetCursor(TOOL_CURSOR_MOVE_BOX, pt);
        m_nHitState = 1;
    }
    return true;
}

bool CTextTool::OnChar(unsigned short nCode, bool bKeyDown, wxKeyEvent& evt)
{
    if (!HasOpenLayer())
        return true;
    const int nCount = int(m_rgpChars.size());
    const int nOldPos = m_nPos;
    auto moveCaret = [&](int nPos) { UnderViewLock([&] { m_nPos = nPos; }); };
    if (!bKeyDown)
    {
        // Control with V comes as a character too on some keyboards: it pastes, never types a "v".
        if (evt.ControlDown() && (nCode == CODE_V || nCode == CODE_LOWER_V))
            Paste();
        else if (nCode != CODE_DELETE)
            AddChar(nCode);
        return true;
    }
    switch (nCode)
    {
    case CODE_BACKSPACE:
        if (m_nPos > 0)
        {
            // With the caret at 3, character 2 goes and the caret then moves to 2, because
            // DeleteChar leaves the caret where it was.
            DeleteChar(m_nPos - 1);
            moveCaret(m_nPos - 1);
            SetRedrawFlag();
        }
        break;
    case CODE_LINE_FEED:
    case CODE_RETURN:
        AddChar(nCode);
        break;
    case CODE_CONTROL_V:
        Paste();
        break;
    case CODE_V:
    case CODE_LOWER_V:
        if (evt.ControlDown())
            Paste();
        else
            AddChar(nCode);
        break;
    case CODE_DELETE:
        DeleteChar(m_nPos);
        SetRedrawFlag();
        break;
    case CODE_END:
        if (m_nPos < nCount)
            moveCaret(nCount);
        break;
    case CODE_HOME:
        if (m_nPos > 0)
            moveCaret(0);
        break;
    case CODE_LEFT:
        if (m_nPos > 0)
            moveCaret(m_nPos - 1);
        break;
    case CODE_RIGHT:
        if (m_nPos < nCount)
            moveCaret(m_nPos + 1);
        break;
    case CODE_UP:
    case CODE_DOWN:
        moveCaret(TextLayout::CaretOnOtherLine(m_rgLines, m_nPos, nCode == CODE_UP ? -1 : 1));
        break;
    case CODE_INSERT:
        if (evt.ShiftDown())
            Paste();
        break;
    default:
        break;
    }
    // Pure caret moves do not pass through UpdateText, so they ask for the redraw here.
    if (m_nPos != nOldPos)
        SetRedrawFlag();
    return true;
}

// ==================================================================== the overlay

void CTextTool::UpdateFrame()
{
    if (!m_pTextLayer || !m_pTextSet)
        return;
    const int s = m_pTextSet->nSize;
    const CPointI off = m_pTextLayer->m_ptOffset;
    // The frame is one text size wider on each side: a 100 by 30 layer at 50, 40 with size 20
    // gives 140 by 70 at 30, 20. The margin leaves room to click around a small layer.
    m_rcFrame = wxRect(off.x - s, off.y - s, m_sizeLayer.x + 2 * s, m_sizeLayer.y + 2 * s);
    const wxPoint tl = LogicToScreen(m_rcFrame.GetTopLeft());
    // The far corner is added up by hand because wxRect's own right and bottom lie one pixel
    // inside. Converting both corners scales the frame with the view.
    const wxPoint br = LogicToScreen(wxPoint(m_rcFrame.x + m_rcFrame.width, m_rcFrame.y + m_rcFrame.height));
    m_rcShown = wxRect(tl.x, tl.y, br.x - tl.x, br.y - tl.y);
    m_rcConfirm = wxRect(br.x - CONFIRM_SIDE, br.y - CONFIRM_SIDE, CONFIRM_SIDE, CONFIRM_SIDE);
}

void CTextTool::OnRender(CHalvicImage8* pCanvas, unsigned int /*now*/)
{
    if (!pCanvas || !pCanvas->m_pBits)
        return;
    // Cleared even without an open layer, so the frame of a closed one disappears.
    std::fill(pCanvas->m_pBits, pCanvas->m_pBits + pCanvas->m_nTotalPixel, CPixel8(0, 0, 0, 0));
    if (!m_pTextLayer || !m_pTextSet)
        return;
    UpdateFrame();
    CImagePen().RectangleFrame(pCanvas, m_rcShown, FRAME_GREY, FRAME_WIDTH_TENTHS, 0, OPAQUE);
    if (m_rgpChars.empty() || m_nPos < 0)
        return;
    wxRect rcCaret = TextLayout::CaretBox(m_rgpChars, m_nPos, *m_pTextSet, m_sizeLayer.x);
    // The caret's box is in layer points; the offset turns it into document points, which
    // LogicToScreen takes.
    rcCaret.Offset(m_pTextLayer->m_ptOffset.x, m_pTextLayer->m_ptOffset.y);
    const wxPoint tl = LogicToScreen(rcCaret.GetTopLeft());
    const wxPoint br = LogicToScreen(wxPoint(rcCaret.x + rcCaret.width, rcCaret.y + rcCaret.height));
    CBasicImageResource::FillSolidRect(pCanvas, wxRect(tl.x, tl.y, br.x - tl.x, br.y - tl.y),
                                       CPixel8(255, 255, 255, 255), OPAQUE);
    CBasicImageResource::FillSolidRect(pCanvas, m_rcConfirm, CPixel8(0, 0, 0, 255), OPAQUE);
    if (const CHalvicImage8* pIcon = m_Icons.At(ICON_CONFIRM))
        CBasicImageResource::BlendImage(pCanvas, pIcon, m_rcConfirm.x + m_rcConfirm.width - CONFIRM_ICON_INSET,
                                        m_rcConfirm.y + m_rcConfirm.height - CONFIRM_ICON_INSET, true, wxRect(),
                                        ICON_FULL_OPACITY);
}
