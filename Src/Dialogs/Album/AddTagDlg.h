// CAddTagDlg: the keyword tags of one photo, laid out by "IDD_DLG_TAG": the tags the photo index knows (list 1013,
// the children of the search page's tag node) beside the photo's own tags read from its file (list 1018). The user
// moves a known tag over (1015), types a new one (edit 1014, at most 30 characters, added with 1017) or removes a
// photo tag (1020). A tag is one word: no spaces; a tag equal to one of the photo's in any letter case is not added
// twice. OK joins the tags with single spaces into at most 255 characters ("TagTooLong" otherwise, nothing written),
// writes them into the JPEG (an empty text removes its keywords; "AddTagFailed" when the file cannot take them, the
// dialog stays open) and rebuilds the photo's index record through the album's tag writer. Cancel writes nothing.
// The creator sets the path, the tag node and the index before Create; none of them is owned.
// Threads: main thread.
#pragma once

#include <string>
#include <vector>

#include "Lib/ImageCore/Exif/VarStr.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"

class CEditSprite;
class CFlatSimpleList;
class CPhotoCache;
class CTreeNode;

class CAddTagDlg : public CDialogSprite
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_TAG";
    // Layout ids.
    static constexpr unsigned int IDC_KNOWN_LIST = 1013;
    static constexpr unsigned int IDC_NEW_TAG = 1014;
    static constexpr unsigned int IDC_ADD_KNOWN = 1015;
    static constexpr unsigned int IDC_ADD_NEW = 1017;
    static constexpr unsigned int IDC_PHOTO_LIST = 1018;
    static constexpr unsigned int IDC_REMOVE = 1020;
    // "arrow.png": cells of 16 pixels; cell 1 on the add-typed button, cell 2 on the add-known button.
    static constexpr int ICON_CELL = 16;
    static constexpr unsigned ICON_ADD_NEW = 1;
    static constexpr unsigned ICON_ADD_KNOWN = 2;
    // Characters the edit box takes, a tag added here keeps, a file's tags shown, and the joined text written.
    static constexpr uint32_t NEW_TAG_CHARS = 30;
    static constexpr size_t TAG_CHARS = 31;
    static constexpr int MAX_FILE_TAGS = 16;
    static constexpr size_t MAX_TAG_TEXT = 255;

    CAddTagDlg();
    ~CAddTagDlg() override;

    std::wstring m_szPath;           // the photo
    CTreeNode* m_pTagNode = nullptr; // the search page's tag node: one child per known tag; may be null
    CPhotoCache* m_pIndex = nullptr; // the index whose record of the photo is rebuilt; may be null

    // The base's initialisation, the icons (false when "arrow.png" does not load), the lists and the tags.
    bool OnInitDialog() override;
    // The photo's tags from its file (at most 16, duplicates in another case dropped).
    void GetFileTags();
    // The known tags: the names of the tag node's children, each cut to 31 characters.
    void GetPhotoDBTags();
    // Both list controls filled again from the tag lists.
    void UpdateList();
    // 1015 while a known tag is selected, 1017 while the edit box holds text, 1020 while a photo tag is selected.
    void UpdateButton();
    void OnBtnClicked(unsigned int nID) override;
    void OnAddTag();
    void OnNewTag();
    void OnDelTag();
    // Appends a tag to the photo's tags; false for a tag with a space ("Tagnoblank" shown) or one already there.
    bool AddTagToList(const std::wstring& szText);
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Writes the tags and closes, or shows why not and stays open.
    void OnOK() override;
    void Free(bool bAll) override;

    // The tags joined by single spaces; false when the text would pass 255 characters.
    static bool JoinTags(const std::vector<std::wstring>& rgTags, std::wstring* pszText);

    const std::vector<std::wstring>& GetKnownTags() const { return m_rgKnown; }
    const std::vector<std::wstring>& GetPhotoTags() const { return m_rgPhoto; }
    CFlatSimpleList* GetKnownList() const { return m_pList1; }
    CFlatSimpleList* GetPhotoList() const { return m_pList2; }

private:
    // The edit box's text now.
    std::wstring EditText() const;

    CHalvicImageList m_Icons;
    std::vector<std::wstring> m_rgKnown;
    std::vector<std::wstring> m_rgPhoto;
    VAR_STR m_strNewTag;
    CFlatSimpleList* m_pList1 = nullptr;
    CFlatSimpleList* m_pList2 = nullptr;
    CEditSprite* m_pEdit = nullptr;
};
