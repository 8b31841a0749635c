// The tag dialog: the known tags, the photo's tags, adding and removing them, and the write on OK.
#include "Src/Dialogs/Album/AddTagDlg.h"

#include <cwctype>

#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/DataView/TreeNode.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Index/PhotoTagWriter.h"

namespace
{
// Compares one character at a time after upper-casing, so "Beach" equals "BEACH"; texts of
// different lengths never match.
bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towupper(static_cast<wint_t>(a[i])) != std::towupper(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

void ShowRefusal(const char* pszKey)
{
    ShowDialogMessage(Str(pszKey), MB_ICON_ERROR, MB_BUTTONS_OK, false);
}
} // namespace

CAddTagDlg::CAddTagDlg() = default;

CAddTagDlg::~CAddTagDlg()
{
    m_Icons.Free();
}

bool CAddTagDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    m_Icons.Free();
    // Cell 2 is the highest one used below, so a strip with more than 2 cells also covers cell 1.
    if (!m_Icons.Create(g_App.m_BasicRes.GetSkinPath(L"arrow.png").c_str(), ICON_CELL) ||
        m_Icons.Size() <= static_cast<int>(ICON_ADD_KNOWN))
        return false;
    if (auto* pButton = dynamic_cast<CSButton*>(GetDlgItem(IDC_ADD_KNOWN)))
        pButton->SetIcon(m_Icons[ICON_ADD_KNOWN]);
    if (auto* pButton = dynamic_cast<CSButton*>(GetDlgItem(IDC_ADD_NEW)))
        pButton->SetIcon(m_Icons[ICON_ADD_NEW]);
    if (auto* pButton = dynamic_cast<CSButton*>(GetDlgItem(IDC_REMOVE)))
        pButton->SetIcon(L"close.png");
    m_pEdit = dynamic_cast<CEditSprite*>(GetDlgItem(IDC_NEW_TAG));
    if (m_pEdit)
        m_pEdit->SetMaxLen(NEW_TAG_CHARS);
    AddUpdateDataPair(IDC_NEW_TAG, &m_strNewTag, DATA_TYPE_TEXT, 0, 0);
    m_pList1 = dynamic_cast<CFlatSimpleList*>(GetDlgItem(IDC_KNOWN_LIST));
    m_pList2 = dynamic_cast<CFlatSimpleList*>(GetDlgItem(IDC_PHOTO_LIST));
    // These two calls only fill the vectors; nothing shows in the list controls until UpdateList
    // copies them over.
    GetFileTags();
    GetPhotoDBTags();
    UpdateButton();
    UpdateList();
    return true;
}

// Clears first, so a file that cannot be read, or has no keywords, leaves an empty list rather
// than the previous photo's tags.
void CAddTagDlg::GetFileTags()
{
    m_rgPhoto.clear();
    CMetaData meta;
    if (!meta.FromFile(m_szPath.c_str()) || !meta.m_Info.m_strKeywords.IsValid())
        return;
    CPhotoCache::_TAG_ rgTags[MAX_FILE_TAGS];
    const int nTags = CPhotoCache::ParseTags(meta.m_Info.m_strKeywords.m_pStr, rgTags, MAX_FILE_TAGS);
    for (int i = 0; i < nTags; ++i)
        m_rgPhoto.emplace_back(rgTags[i].szTag);
}

// Null and nameless children are skipped, so an index into m_rgKnown is a list row, not
// necessarily the child's position under the node.
void CAddTagDlg::GetPhotoDBTags()
{
    m_rgKnown.clear();
    if (!m_pTagNode)
        return;
    for (const CTreeNode* pChild : m_pTagNode->m_rgChilds)
        if (pChild && pChild->m_strName.IsValid())
            m_rgKnown.push_back(std::wstring(pChild->m_strName.m_pStr).substr(0, TAG_CHARS));
}

// Adds rows in vector order, so row n shows element n; OnAddTag and OnDelTag rely on this to turn
// a selected row into a vector index. Any change to either vector must therefore be followed by
// this call.
void CAddTagDlg::UpdateList()
{
    for (auto [pList, pTags] : {std::pair{m_pList1, &m_rgKnown}, std::pair{m_pList2, &m_rgPhoto}})
    {
        if (!pList)
            continue;
        pList->ResetContents();
        for (const std::wstring& szTag : *pTags)
            pList->AddItem(szTag.c_str(), nullptr);
    }
    UpdateButton();
}

std::wstring CAddTagDlg::EditText() const
{
    return m_pEdit ? m_pEdit->GetString() : std::wstring();
}

// A missing list or edit box counts as no selection or no text, which disables its button.
void CAddTagDlg::UpdateButton()
{
    EnableControl(IDC_ADD_KNOWN, m_pList1 && m_pList1->GetCurSelIndex() >= 0);
    EnableControl(IDC_ADD_NEW, !EditText().empty());
    EnableControl(IDC_REMOVE, m_pList2 && m_pList2->GetCurSelIndex() >= 0);
}

void CAddTagDlg::OnBtnClicked(unsigned int nID)
{
    if (nID == IDC_REMOVE)
        OnDelTag();
    else if (nID == IDC_ADD_NEW)
        OnNewTag();
    else if (nID == IDC_ADD_KNOWN)
        OnAddTag();
    // The base receives every id, including the three handled above.
    CDialogSprite::OnBtnClicked(nID);
}

void CAddTagDlg::OnAddTag()
{
    const int nRow = m_pList1 ? m_pList1->GetCurSelIndex() : -1;
    // The range test also rejects the -1 that stands for a missing list.
    if (nRow >= 0 && nRow < static_cast<int>(m_rgKnown.size()) && !m_rgKnown[size_t(nRow)].empty())
        AddTagToList(m_rgKnown[size_t(nRow)]);
}

void CAddTagDlg::OnNewTag()
{
    const std::wstring szText = EditText();
    m_strNewTag = szText.c_str();
    // On a refusal or duplicate the typed text stays in the edit box, so the user can correct it.
    if (szText.empty() || !AddTagToList(szText))
        return;
    m_strNewTag = L"";
    if (m_pEdit)
        m_pEdit->SetText(L"", false);
    // AddTagToList already refreshed the buttons, but while the box still held the text; without
    // this second call that refresh would leave the add button enabled over an empty box.
    UpdateButton();
}

void CAddTagDlg::OnDelTag()
{
    const int nRow = m_pList2 ? m_pList2->GetCurSelIndex() : -1;
    if (nRow >= 0 && nRow < static_cast<int>(m_rgPhoto.size()))
        m_rgPhoto.erase(m_rgPhoto.begin() + nRow);
    UpdateList();
}

// Does not test for an empty text, so callers must do that first, as OnAddTag and OnNewTag do. The
// space is refused because JoinTags uses it as the separator: "blue sky" would read as two tags
// once joined.
bool CAddTagDlg::AddTagToList(const std::wstring& szText)
{
    if (szText.find(L' ') != std::wstring::npos)
    {
        ShowRefusal("Tagnoblank");
        return false;
    }
    // A duplicate is dropped silently, without a message.
    for (const std::wstring& szTag : m_rgPhoto)
        if (SameTextIgnoringCase(szTag, szText))
            return false;
    m_rgPhoto.push_back(szText.substr(0, TAG_CHARS));
    UpdateList();
    return true;
}

bool CAddTagDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && (pMes->nMessage == MSG_TREE_SELECT || pMes->nMessage == MSG_EDIT_CHANGED))
        UpdateButton();
    return CDialogSprite::ProcessMessage(pMes);
}

// Checks the length before appending, so a text of exactly 255 characters passes and a failure
// leaves *pszText untouched. An empty list gives an empty text and true.
bool CAddTagDlg::JoinTags(const std::vector<std::wstring>& rgTags, std::wstring* pszText)
{
    std::wstring szText;
    for (const std::wstring& szTag : rgTags)
    {
        // The separator counts only once there is text before it: "sea" and "sun" add 3, then 1 +
        // 3, giving 7.
        const size_t nAdded = (szText.empty() ? 0 : 1) + szTag.size();
        if (szText.size() + nAdded > MAX_TAG_TEXT)
            return false;
        if (!szText.empty())
            szText += L' ';
        szText += szTag;
    }
    if (pszText)
        *pszText = szText;
    return true;
}

// Each refusal returns before the base's OnOK, which is what keeps the dialog open with its tag
// list intact.
void CAddTagDlg::OnOK()
{
    std::wstring szText;
    if (!JoinTags(m_rgPhoto, &szText))
    {
        ShowRefusal("TagTooLong");
        return;
    }
    // The file first; its record is read again from the written file (a record that cannot be read keeps the old
    // one until the next scan, and the dialog closes all the same).
    if (PhotoTagWriter::SetTags(m_pIndex, m_szPath.c_str(), szText) != PhotoTagWriter::RESULT::TAGGED)
    {
        ShowRefusal("AddTagFailed");
        return;
    }
    g_App.WriteLog((L"Tags written: " + szText).c_str());
    CDialogSprite::OnOK();
}

void CAddTagDlg::Free(bool bAll)
{
    // Cleared before the base's Free, so that UpdateButton and EditText find null rather than a
    // control that is gone.
    m_pList1 = nullptr;
    m_pList2 = nullptr;
    m_pEdit = nullptr;
    CDialogSprite::Free(bAll);
}
