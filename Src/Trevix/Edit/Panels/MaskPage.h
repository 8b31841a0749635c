// CSMaskPage: the editor's saved-masks panel. It stores the document's selection as a named saved mask (cropped to
// the selection's nonzero bounds, with a 40-pixel thumbnail), lists the saved masks, turns one back into the
// selection and deletes them. Before a saved mask replaces the selection, the selection is kept as the mask named by
// the text of "Lastarea". The saved masks belong to the document; the panel records no undo step.
// Children: the list (id 1) right of a column of four buttons (id 2): mask to selection, selection to mask, delete,
// and "more...", which is shown and does nothing.
// Ownership: the editor page owns the panel and the document; the panel owns its children and icons, not the masks.
// Threads: main thread; the list draws on the render thread from its own thumbnail copies.
#pragma once

#include <memory>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Trevix/Edit/Panels/ListColumnPage.h"
#include "Src/Trevix/Edit/Panels/MaskList.h"

class CChannel8;
class COVDoc;
struct SEL_MASK;

class CSMaskPage : public CSListColumnPage
{
public:
    static constexpr unsigned int LIST_ID = 1;
    static constexpr unsigned int TOOLS_ID = 2;
    static constexpr int CHILD_Z_ORDER = 2;
    // The button column's width.
    static constexpr int TOOLS_WIDTH = 30;
    // Buttons.
    static constexpr uint32_t BUTTON_DELETE = 2;
    static constexpr uint32_t BUTTON_MORE = 6;
    static constexpr uint32_t BUTTON_RECOVER = 7;
    static constexpr uint32_t BUTTON_STORE = 8;
    // Icon cells of "layertool.png", 28 pixels wide.
    static constexpr int ICON_CELL_WIDTH = 28;
    // The longest side of a mask thumbnail.
    static constexpr int THUMB_SIDE = 40;
    // The most characters the name prompt takes (the mask keeps up to SEL_MASK_NAME_LEN - 1).
    static constexpr int NAME_PROMPT_LENGTH = 30;

    explicit CSMaskPage(const wchar_t* pszName);
    ~CSMaskPage() override;

    // Set by the editor page before the panel is created (null: a panel that does nothing).
    void SetDoc(COVDoc* pDoc) { m_pDoc = pDoc; }
    COVDoc* GetDoc() const { return m_pDoc; }

    // The list right of the four buttons.
    bool OnCreate() override;
    // The buttons' enable rules; nothing without a document.
    void UpdateInterface();
    // Rebuilds the rows from the document's saved masks; false without a document or without saved masks.
    bool UpdateList();
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    // Asks for a name (default: one above the largest number among the names) and stores the selection under it;
    // a name taken (letter case aside) is replaced only after "Areaexist" is answered Yes.
    void OnAddMask();
    // Stores the document's selection as the saved mask of that name, reusing (in place) the first of that name
    // letter case aside. No selection, or one without a nonzero byte, stores nothing: a new mask is dropped and a
    // reused one removed.
    void AddMaskWithName(const wchar_t* pszName);
    // Fills the mask from the selection: its nonzero bounds as the channel at their offset, and the thumbnail.
    // False for a missing or all-zero selection or when memory fails.
    bool CreateSelMask(const std::shared_ptr<SEL_MASK>& pMask, const CChannel8* pSelection);
    // Rebuilds the mask's thumbnail for its stored canvas size; false only when the picture cannot be made.
    bool UpdateMaskThumb(const std::shared_ptr<SEL_MASK>& pMask);
    // Makes saved mask number nMask the selection, the selection there before being kept as "Lastarea". A mask
    // stored for another canvas size is reported ("failedmaskbycavaschanged") and deleted. An index outside the
    // masks does nothing.
    void RecoverMask(int nMask);
    // Removes saved mask number nMask (no question); an index outside the masks does nothing.
    void DeleteMask(int nMask);

    // The default name OnAddMask offers.
    std::wstring GetDefaultMaskName() const;
    // The saved mask the list row shows (rows and masks match unless a thumbnail failed); -1 for none.
    int GetMaskOfRow(int nRow) const;
    CSMaskList& GetList() { return m_List; }
    CPanelSprite& GetTools() { return m_Column; }

private:
    // Removes the mask (found by identity) from the document; false when it is no longer there.
    bool RemoveMask(const SEL_MASK* pMask);

    CSMaskList m_List;
    CHalvicImageList m_listIcons;
    COVDoc* m_pDoc = nullptr; // not owned
};

// Writes a saved mask into pChannel at nWidth x nHeight: its channel at its offset (clipped to the right and bottom
// edges), 0 elsewhere. False when the channel cannot be made or there is no mask. Also used by the filter dialogs to
// turn a saved mask into a canvas-size mask.
bool RecoverFromMaskList(CChannel8* pChannel, int nWidth, int nHeight, const SEL_MASK* pMask);
