// The editor's layers panel: creation and layout, the buttons and their enable rules, the rows, the new-layer menu
// and the layer operations.
#include "Src/Trevix/Edit/Panels/LayerPage.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

#include <wx/filename.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"
#include "Src/Dialogs/Extraction/ChangeBaseDlg.h"
#include "Src/Dialogs/Framework/SStringDialog.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Dialogs/General/NewLayerDlg.h"
#include "Src/Dialogs/Save/SaveDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/Panels/LayerHost.h"

namespace
{
const CSListColumnPage::COLUMN_BUTTON TOOL_BUTTONS[] = {
    {CSLayerPage::BUTTON_NEW, wxRect(0, 0, 30, 28), "new layer", 0},
    {CSLayerPage::BUTTON_DELETE, wxRect(0, 28, 30, 28), "del layer", 1},
    {CSLayerPage::BUTTON_MERGE, wxRect(0, 56, 30, 28), "merge layer", 2},
    {CSLayerPage::BUTTON_RENAME, wxRect(0, 84, 30, 28), "edit layer", 3},
    {CSLayerPage::BUTTON_EXPORT, wxRect(0, 112, 30, 28), "save layer", 4},
    {CSLayerPage::BUTTON_UP, wxRect(0, 175, 15, 20), "moveup", 8},
    {CSLayerPage::BUTTON_DOWN, wxRect(15, 175, 15, 20), "movedown", 9},
};
// The move arrows' cells, scaled down to ARROW_ICON_WIDTH.
constexpr int FIRST_ARROW_CELL = 8;
constexpr int ARROW_CELLS_END = 10;

// The new-layer menu in its order: command and label key.
const std::pair<uint32_t, const char*> NEW_LAYER_ITEMS[] = {
    {CSLayerPage::CMD_BLANK_LAYER, "menublanklayer"},
    {CMD_LOAD_LAYER, "menuloadlayer"},
    {CMD_CHANGE_BASE, "changebase"},
    {CMD_DUPLICATE_LAYER, "menuduplayer"},
    {CMD_PASTE, "menuPaste"},
};

// The pixel of "roundframe.png" whose grey is the button column's least background light.
const wxPoint FRAME_LIGHT_PIXEL(10, 10);

// The program's own default-name format, used when the string table's text does not fit one number.
const wchar_t* const LAYER_COUNT_FALLBACK = L"Layer %d";

// A loaded layer file is converted from display colours.
constexpr int SRGB_CONVERSION = 1;
} // namespace

CSLayerPage::CSLayerPage(const wchar_t* pszName) : CSListColumnPage(pszName, m_List)
{
}

// The child list names member sprites: it is emptied while they still exist.
CSLayerPage::~CSLayerPage()
{
    Free(true);
}

void CSLayerPage::Free(bool bAll)
{
    m_List.Free(bAll);
    m_NewLayerMenu.Free(bAll);
    m_listIcons.Free();
    m_Column.Free(bAll);
    CSTabPage::Free(bAll);
}

void CSLayerPage::SetDoc(COVDoc* pDoc, COVHistory* pHistory)
{
    m_pDoc = pDoc;
    m_pHistory = pHistory;
    m_List.SetDoc(pDoc);
    m_List.SetHistory(pHistory);
}

// ==================================================================== creation and layout

bool CSLayerPage::OnCreate()
{
    if (!CSTabPage::OnCreate())
        return false;
    if (!m_listIcons.Create(g_App.m_BasicRes.GetSkinPath(L"layertool.png").c_str(), ICON_CELL_WIDTH) ||
        !m_listIcons.Resize(ARROW_ICON_WIDTH, FIRST_ARROW_CELL, ARROW_CELLS_END))
        return false;
    const COLUMN_LAYOUT layout{LIST_ID, TOOLS_ID, CHILD_Z_ORDER, TOOLS_WIDTH, &g_App.m_BasicRes.m_imgRoundFrame,
                               FRAME_LIGHT_PIXEL};
    if (!CreateListAndColumn(layout, TOOL_BUTTONS, std::size(TOOL_BUTTONS), m_listIcons))
        return false;
    m_List.SetItemHeight(CSLayerList::ROW_HEIGHT);
    m_List.SetDoc(m_pDoc);
    if (!m_NewLayerMenu.Create(nullptr, m_pTopWnd, MENU_ID, wxRect(0, 0, 100, 100), MENU_Z_ORDER))
        return false;
    UpdateInterface();
    return true;
}

void CSLayerPage::UpdateInterface()
{
    if (!m_pDoc || !m_Column.m_nMemID)
        return;
    const int n = m_pDoc->GetLayerCount();
    const int c = m_pDoc->m_nCurLayer;
    const std::shared_ptr<COVLayer> pCur = m_pDoc->GetLayer(c);
    m_Column.EnableItem(BUTTON_DELETE, n > 1 && pCur && pCur->m_bFloating);
    m_Column.EnableItem(BUTTON_MERGE, c > 0);
    m_Column.EnableItem(BUTTON_UP, c > 0 && c < n - 1);
    m_Column.EnableItem(BUTTON_DOWN, c > 1);
    m_Column.SetRedrawFlag();
}

// ==================================================================== rows

bool CSLayerPage::UpdateList()
{
    if (!m_pDoc)
        return false;
    std::vector<std::shared_ptr<COVLayer>> rgLayers;
    int nCur;
    {
        // A copy of the stack: the list's lock is not taken under the document's (the render thread takes them the
        // other way round).
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        rgLayers = m_pDoc->m_rgpLayers;
        nCur = m_pDoc->m_nCurLayer;
    }
    if (!m_List.m_nMemID)
        return true;
    m_List.ResetContents();
    for (auto it = rgLayers.rbegin(); it != rgLayers.rend(); ++it)
        if (!m_List.AddLayerNode(*it))
            break;
    m_List.UpdateTable();
    const int nCount = static_cast<int>(rgLayers.size());
    // The list reports this selection with message 3, which changes nothing: the row's layer was current when the
    // rows were built. It is not taken for the user's choice when it arrives after the current layer changed again.
    if (nCur >= 0 && nCur < nCount && m_List.GetItemCount() == nCount)
    {
        ++m_nOwnSelections;
        m_List.SelectItem(nCount - 1 - nCur, /*bEnsureVisible=*/true, /*bAnimate=*/true);
    }
    SetRedrawFlag();
    return true;
}

void CSLayerPage::OnCurrentRowChanged()
{
    if (!m_pDoc)
        return;
    const CLayerNode* pNode = dynamic_cast<const CLayerNode*>(m_List.GetCurSelNode());
    const std::shared_ptr<COVLayer> pCur = m_pDoc->GetLayer(m_pDoc->m_nCurLayer);
    if (!pNode || !pNode->m_pLayer || !pCur || pNode->m_pLayer == pCur)
        return;
    const int nIndex = m_pDoc->GetLayerIndexByImage(&pNode->m_pLayer->m_Bmp);
    // A row left over from a layer that is gone selects nothing.
    if (nIndex < 0)
        return;
    ResetTool();
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        m_pDoc->SetCurLayer(nIndex);
    }
    RecordStep(HIS_TYPE_PROPERTIES, "hisLayerChange");
}

// ==================================================================== messages

bool CSLayerPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED && pMes->pFrom == &m_Column)
    {
        switch (static_cast<uint32_t>(pMes->wParam))
        {
        case BUTTON_NEW:
            OnNewLayer();
            break;
        case BUTTON_DELETE:
            OnDel();
            break;
        case BUTTON_MERGE:
            OnMerge();
            break;
        case BUTTON_RENAME:
            OnEditName();
            break;
        case BUTTON_EXPORT:
            OnExportLayer();
            break;
        case BUTTON_UP:
            OnLayerSwap(true);
            break;
        case BUTTON_DOWN:
            OnLayerSwap(false);
            break;
        default:
            break;
        }
        // Every button puts the tool down, also when its action was refused.
        ResetTool();
    }
    else if (pMes && pMes->nMessage == MSG_MENU_COMMAND)
    {
        switch (static_cast<uint32_t>(pMes->wParam))
        {
        case CMD_BLANK_LAYER:
            NewBlankLayer();
            break;
        case CMD_LOAD_LAYER:
            OnLoadLayer();
            break;
        case CMD_DUPLICATE_LAYER:
            OnDuplicateLayer();
            break;
        case CMD_CHANGE_BASE:
            OnChangeBase();
            break;
        case CMD_PASTE:
            if (IEditPageHost* pHost = FindEditPageHost(this))
                if (CSEditPage* pPage = pHost->GetCurEditingPage())
                    pPage->Paste();
            break;
        default:
            break;
        }
    }
    else if (pMes && pMes->nMessage == MSG_TREE_SELECT && pMes->pFrom == &m_List)
    {
        if (m_nOwnSelections > 0)
            --m_nOwnSelections;
        else
            OnCurrentRowChanged();
    }
    return CSTabPage::ProcessMessage(pMes);
}

// ==================================================================== helpers

void CSLayerPage::RecordStep(int nType, const char* pszKey)
{
    if (m_pHistory)
        TellIfNotRecorded(m_pHistory->Backup(nType, -1, Str(pszKey), /*bAutomation=*/false, 0, nullptr, 0));
}

void CSLayerPage::ResetTool()
{
    ResetToolOfEditPage(this);
}

wxPoint CSLayerPage::PromptPoint() const
{
    return ClientToTop(wxPoint(PROMPT_X, PROMPT_Y));
}

std::wstring CSLayerPage::GetDefaultLayerName() const
{
    const int nCount = m_pDoc ? m_pDoc->GetLayerCount() : 0;
    std::wstring szName = SafeFormat(Str("LayerCount"), {nCount}, LAYER_COUNT_FALLBACK);
    szName.resize(std::min<size_t>(szName.size(), LAYER_NAME_LEN - 1));
    return szName;
}

std::wstring CSLayerPage::ExportFileName(const wchar_t* pszLayerName)
{
    std::wstring szName;
    // A separator would turn the name into a path (into another folder, or a drive on other systems); control
    // characters make no file name.
    for (const wchar_t* p = pszLayerName; p && *p; ++p)
        if (*p != L'/' && *p != L'\\' && *p != L':' && *p >= 0x20 && *p != 0x7F)
            szName += *p;
    return szName;
}

// ==================================================================== new-layer menu

void CSLayerPage::OnNewLayer()
{
    if (!m_pTopWnd)
        return;
    m_NewLayerMenu.Free(false);
    for (const auto& item : NEW_LAYER_ITEMS)
        m_NewLayerMenu.AddMenuItemI(nullptr, item.first, Str(item.second), nullptr, nullptr, nullptr,
                                    MENU_ITEM_NORMAL);
    m_NewLayerMenu.EnableItem(CMD_PASTE, ClipboardHasPicture());
    PopupMenu(m_pTopWnd, &m_NewLayerMenu, ClientToTop(wxPoint(MENU_X, MENU_Y)), /*bDown=*/true, /*bRight=*/true,
              this);
}

// ==================================================================== stack changes

void CSLayerPage::OnDel()
{
    if (!m_pDoc)
        return;
    const std::shared_ptr<COVLayer> pCur = m_pDoc->GetLayer(m_pDoc->m_nCurLayer);
    if (!pCur || m_pDoc->GetLayerCount() < 2 || !pCur->m_bFloating)
        return;
    ResetTool();
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        m_pDoc->DeleteLayer(m_pDoc->m_nCurLayer);
    }
    RecordStep(HIS_TYPE_DOCUMENT, "delLayer");
}

void CSLayerPage::OnMerge()
{
    if (!m_pDoc)
        return;
    const std::shared_ptr<COVLayer> pCur = m_pDoc->GetLayer(m_pDoc->m_nCurLayer);
    if (!pCur || !pCur->m_bFloating || m_pDoc->m_nCurLayer < 1)
        return;
    ResetTool();
    bool bMerged;
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        bMerged = m_pDoc->MergeDownLayer(m_pDoc->m_nCurLayer);
    }
    if (bMerged)
        RecordStep(HIS_TYPE_DOCUMENT, "hismergedown");
}

void CSLayerPage::OnLayerSwap(bool bUp)
{
    if (!m_pDoc)
        return;
    const int n = m_pDoc->GetLayerCount();
    const int c = m_pDoc->m_nCurLayer;
    // Up is towards the top of the stack; the background never moves and nothing moves below it.
    const int nOther = bUp ? c + 1 : c - 1;
    if (bUp ? !(c > 0 && c < n - 1) : !(c > 1))
        return;
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        std::swap(m_pDoc->m_rgpLayers[static_cast<size_t>(c)], m_pDoc->m_rgpLayers[static_cast<size_t>(nOther)]);
        m_pDoc->SetCurLayer(nOther);
    }
    m_pDoc->SetContentChangedFlag();
    RecordStep(HIS_TYPE_DOCUMENT, "hisLayerChange");
}

void CSLayerPage::NewBlankLayer()
{
    if (!m_pDoc)
        return;
    CNewLayerDlg dlg;
    dlg.m_strName = GetDefaultLayerName().c_str();
    if (!dlg.Create(L"IDD_DLG_NEWLAYER", wxRect()) || dlg.DoModal() != static_cast<int>(CDialogSprite::ID_OK))
        return;
    const CSizeI canvas = m_pDoc->m_sizeCavas;
    CHalvicImage16 image;
    if (canvas.width <= 0 || canvas.height <= 0 ||
        !image.Create(static_cast<uint32_t>(canvas.width), static_cast<uint32_t>(canvas.height)))
        return;
    std::fill_n(image.m_pBits, image.m_nTotalPixel, dlg.m_pxColor);
    ResetTool();
    int nAdded;
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        nAdded = m_pDoc->AddImageLayer(&image, dlg.m_strName.m_pStr ? dlg.m_strName.m_pStr : L"", -1);
    }
    if (nAdded != 0)
        RecordStep(HIS_TYPE_DOCUMENT, "newlayer");
}

void CSLayerPage::OnLoadLayer()
{
    if (!m_pDoc)
        return;
    std::wstring szPath;
    if (!ChoosePhotoFile(szPath))
        return;
    // The file is outside input: the readers check it and refuse a side above their limit.
    CHalvicImage16 image;
    {
        CHalvicImage8 image8;
        if (!CImageCodec::LoadImagePreview(szPath.c_str(), &image8) || !image.From8Bit(&image8, SRGB_CONVERSION))
            return;
    }
    const std::wstring szName = wxFileName(szPath).GetName().ToStdWstring();
    ResetTool();
    int nAdded;
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        nAdded = m_pDoc->AddImageLayer(&image, szName.c_str(), -1);
    }
    if (nAdded != 0)
        RecordStep(HIS_TYPE_DOCUMENT, "newlayer");
}

void CSLayerPage::OnDuplicateLayer()
{
    if (!m_pDoc)
        return;
    const std::shared_ptr<COVLayer> pCur = m_pDoc->GetLayer(m_pDoc->m_nCurLayer);
    if (!pCur)
        return;
    wchar_t szName[LAYER_NAME_LEN] = {};
    sscpy(szName, LAYER_NAME_LEN, GetDefaultLayerName().c_str());
    if (!GetStringFromUser(szName, NAME_PROMPT_LENGTH + 1, Str("newlayer"), Str("newLayername"), PromptPoint()))
        return;
    // The copy takes the image alone: it is centred and has a new layer's opacity, blend mode and visibility.
    int nAdded;
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        std::lock_guard<std::recursive_mutex> layerLock(pCur->m_csLock);
        nAdded = m_pDoc->AddImageLayer(&pCur->m_Bmp, szName, -1);
    }
    if (nAdded != 0)
        RecordStep(HIS_TYPE_DOCUMENT, "newlayer");
}

void CSLayerPage::OnChangeBase()
{
    if (!m_pDoc)
        return;
    CChangeBaseDlg dlg;
    dlg.SetDoc(m_pDoc);
    // The dialog replaces the base layer itself and ends with OK only when that worked.
    if (dlg.Create(L"IDD_DLG_CHANGEBASE", wxRect()) && dlg.DoModal() == static_cast<int>(CDialogSprite::ID_OK))
        RecordStep(HIS_TYPE_DOCUMENT, "hischangebase");
}

// ==================================================================== properties

void CSLayerPage::OnEditName()
{
    if (!m_pDoc)
        return;
    const std::shared_ptr<COVLayer> pCur = m_pDoc->GetLayer(m_pDoc->m_nCurLayer);
    if (!pCur)
        return;
    wchar_t szName[LAYER_NAME_LEN] = {};
    sscpy(szName, LAYER_NAME_LEN, pCur->m_szName);
    if (!GetStringFromUser(szName, NAME_PROMPT_LENGTH + 1, Str("changelayername"), nullptr, PromptPoint()))
        return;
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        sscpy(pCur->m_szName, LAYER_NAME_LEN, szName);
    }
    // A new name changes no pixel: the document is not marked changed, so the rows are rebuilt here.
    UpdateList();
    RecordStep(HIS_TYPE_PROPERTIES, "hischangeLayerName");
}

void CSLayerPage::OnExportLayer()
{
    if (!m_pDoc)
        return;
    const std::shared_ptr<COVLayer> pCur = m_pDoc->GetLayer(m_pDoc->m_nCurLayer);
    if (!pCur)
        return;
    const std::wstring szDefault = ExportFileName(pCur->m_szName);
    CSaveDlg dlg;
    dlg.SetSourcePath(szDefault.c_str());
    dlg.OnSavePNGLayer(&pCur->m_Bmp);
}
