// The make-scheme dialog.
#include "Src/Dialogs/Batch/MakeBatchDlg.h"

#include <cstring>
#include <new>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Dialogs/Batch/SchemeFlowDialogs.h"
#include "Src/Dialogs/Batch/SchemeFolders.h"
#include "Src/Dialogs/Framework/SStringDialog.h"
#include "Src/Settings/PlatformPaths.h"

namespace
{
// A copy of the entry that owns a copy of its parameter block. False when the block cannot be had.
bool CopyEntry(const HIS_HEAD& from, HIS_HEAD& to)
{
    std::memcpy(to.szName, from.szName, sizeof(to.szName));
    to.szName[HIS_NAME_LEN - 1] = 0;
    to.uOffset = from.uOffset;
    to.uSize = from.uSize;
    to.nType = from.nType;
    to.nLayerIndex = from.nLayerIndex;
    to.nLayerID = from.nLayerID;
    to.bAutomation = from.bAutomation;
    to.nParamType = from.nParamType;
    std::memcpy(to.rgParam, from.rgParam, sizeof(to.rgParam));
    to.nParamLen = from.nParamLen;
    to.pParamBlock.reset();
    if (from.pParamBlock && from.nParamLen > 0)
    {
        to.pParamBlock.reset(new (std::nothrow) uint8_t[size_t(from.nParamLen)]);
        if (!to.pParamBlock)
            return false;
        std::memcpy(to.pParamBlock.get(), from.pParamBlock.get(), size_t(from.nParamLen));
    }
    return true;
}
} // namespace

CMakeBatchDlg::CMakeBatchDlg() = default;

CMakeBatchDlg::~CMakeBatchDlg() = default;

HIS_HEAD* CMakeBatchDlg::AddEntry(const HIS_HEAD& entry)
{
    HIS_HEAD copy;
    if (!CopyEntry(entry, copy))
        return nullptr;
    m_rgEntries.push_back(std::move(copy));
    return &m_rgEntries.back();
}

bool CMakeBatchDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    m_pList = dynamic_cast<CFlatSimpleList*>(GetDlgItem(IDC_STEPS));
    if (!m_pList)
        return false;
    UpdateList();
    UpdateData(false);
    UpdateInterface();
    // Applying the steps to other photos needs the batch dialog; until one is registered only saving is offered.
    if (CDialogControl* pOK = GetDlgItem(ID_OK))
        pOK->Enable(HasSchemeBatchDialog());
    return true;
}

void CMakeBatchDlg::UpdateList()
{
    if (!m_pList)
        return;
    m_pList->ResetContents();
    for (const HIS_HEAD& entry : m_rgEntries)
        m_pList->AddItem(entry.szName, nullptr);
}

void CMakeBatchDlg::UpdateInterface()
{
    const bool bCanRemove = m_pList && m_pList->GetCurSelIndex() >= 0 && m_rgEntries.size() > 1;
    if (CDialogControl* pRemove = GetDlgItem(IDC_REMOVE))
        pRemove->Enable(bCanRemove);
}

bool CMakeBatchDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_TREE_SELECT)
        UpdateInterface();
    else if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED && pMes->wParam == IDC_REMOVE)
        OnRemoveStep();
    else if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED && pMes->wParam == IDC_SAVE)
        OnSave();
    return CDialogSprite::ProcessMessage(pMes);
}

void CMakeBatchDlg::OnRemoveStep()
{
    const int nSel = m_pList ? m_pList->GetCurSelIndex() : -1;
    if (nSel < 0 || size_t(nSel) >= m_rgEntries.size())
        return;
    m_rgEntries.erase(m_rgEntries.begin() + nSel);
    UpdateList();
    UpdateInterface();
}

bool CMakeBatchDlg::OnSave()
{
    for (const HIS_HEAD& entry : m_rgEntries)
        if (entry.nParamType == SCHEME_STEP_NESTED)
        {
            ShowDialogMessage(Str("SchemecannotcontainsScheme"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
            return false;
        }
    wchar_t szName[SCHEME_NAME_CHARS + 1] = {};
    if (!GetFileNameStringFromUser(szName, SCHEME_NAME_CHARS + 1, Str("dlgSavessheme"), L"", wxPoint(-1, -1)))
        return false;
    // An empty name would make the hidden file ".ovscm", which no list shows: it is not taken.
    if (szName[0] == 0)
        return false;
    // New schemes go to the user's own folder: the program's folder is read-only once installed. The temp file
    // and the rename happen inside it, so an existing scheme of that name is replaced whole or kept as it was.
    const std::wstring szFolder = GetUserSchemeFolder();
    const std::vector<const HIS_HEAD*> rgEntries = EntryPointers();
    const std::wstring szPath = szFolder + L"/" + szName + SCHEME_FILE_EXTENSION;
    if (szFolder.empty() || !CreateDir(wxString(szFolder)) ||
        !WriteSchemeFile(szPath.c_str(), rgEntries.data(), rgEntries.size()))
    {
        ShowDialogMessage(Str("cannotopensave"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        return false;
    }
    return true;
}

std::shared_ptr<CAutoSchemeSteps> CMakeBatchDlg::CreateScheme() const
{
    const std::vector<const HIS_HEAD*> rgEntries = EntryPointers();
    return ::CreateScheme(rgEntries.data(), rgEntries.size(), Str("tempscheme"));
}

std::vector<const HIS_HEAD*> CMakeBatchDlg::EntryPointers() const
{
    std::vector<const HIS_HEAD*> rg;
    rg.reserve(m_rgEntries.size());
    for (const HIS_HEAD& entry : m_rgEntries)
        rg.push_back(&entry);
    return rg;
}
