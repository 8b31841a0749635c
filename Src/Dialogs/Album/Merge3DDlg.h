// C3DMergeDlg: the album's stereo merge of two photos of one scene taken a little apart, laid out by
// "IDD_DLG_3DMAKER". The album adds the pair with AddImage before the dialog opens; the dialog aligns the second view
// to the first around a block of the scene (CStereoMerge), shows the pair in the preview area (control 1099) as a
// red/blue anaglyph or side by side, and offers a toolbar (sprite 999 on the place of control 1121): swap the views,
// side by side, anaglyph, and a hint that a click on the picture aligns there. A click inside the display rectangle
// shrunk by a tenth on each side picks a new block and aligns again behind the busy indicator. OK asks for a file
// ("mpofile" types, asking before overwriting) and writes both views cropped to their common area as one MPO file;
// a failed save is reported with "unexpect" before the dialog closes, and an existing file is never left
// half-written. Every change of the offset is logged ("Stereo offset: <dx>, <dy>") for the road tests.
// Threads: handlers run on the main thread; RenderBaseLayer on the render thread under the sprite's lock, under
// which the display picture is replaced.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Trevix/Album/Merge/StereoMerge.h"

class C3DMergeDlg : public CDialogSprite
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_3DMAKER";
    // Layout ids: the preview area and the place of the toolbar.
    static constexpr unsigned int IDC_PREVIEW = 1099;
    static constexpr unsigned int IDC_TOOLBAR_PLACE = 1121;
    // The toolbar's sprite id and its items.
    static constexpr unsigned int ID_TOOLBAR = 999;
    static constexpr uint32_t ITEM_SWAP = 101;
    static constexpr uint32_t ITEM_SIDE_BY_SIDE = 102;
    static constexpr uint32_t ITEM_ANAGLYPH = 103;
    static constexpr uint32_t ITEM_ALIGN_TEXT = 104;
    // The icon strip "3dmerge.png": 24-pixel cells, swap, side by side, anaglyph.
    static constexpr const wchar_t* ICON_FILE = L"3dmerge.png";
    static constexpr int ICON_SIDE = 24;
    static constexpr int ICON_SWAP = 0;
    static constexpr int ICON_SIDE_BY_SIDE = 1;
    static constexpr int ICON_ANAGLYPH = 2;
    static constexpr int ICON_COUNT = 3;

    C3DMergeDlg();
    ~C3DMergeDlg() override;

    // Loads both photos at full size and runs the first alignment; the first photo's folder and its name with the
    // extension "mpo" become the save dialog's defaults. False when a photo cannot be loaded or the sizes differ.
    bool AddImage(const std::wstring& szLeftPath, const std::wstring& szRightPath);
    // Finds the offset for the current block behind the busy indicator and logs it.
    void AlignPhotos();

    // The toolbar, the anaglyph mode, the check marks and the first preview. False (the dialog does not open) when
    // control 1121 or 1099 is missing, no pair was added, the icon strip does not load or an item cannot be added.
    bool OnInitDialog() override;
    // The check marks of the toolbar follow the mode: 102 side by side, 103 anaglyph.
    void UpdateInterface();
    // Rebuilds the display picture for the preview area in the current mode and replaces it under the sprite's lock.
    void UpdatePreviewImage();
    // The toolbar's clicks (message 96 with the item id), then the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The dialog, then the preview area in opaque black with the display picture in it.
    bool RenderBaseLayer(unsigned int now) override;
    // A crosshair where a click picks a block; elsewhere the dialog's own cursor.
    bool OnSetCursor(wxPoint pt) override;
    // A click where a block can be picked centres the block on the reference point under it, aligns and previews;
    // elsewhere the dialog's own handling.
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    // Asks for the file and writes it behind the busy indicator ("unexpect" when that fails); the dialog then ends
    // with OK in every case, also when the file dialog was cancelled.
    void OnOK() override;
    void OnModalEnded(int nEndCode) override;
    // Drops the display picture, then the dialog sprite.
    void Free(bool bAll) override;

    // Writes the pair as an MPO file through a temp file and a rename; false (no file written, an existing one left
    // as it was) on any failure.
    bool SaveMPO(const std::wstring& szPath);

    // The toolbar's actions.
    void SwapViews();
    void SetAnaglyph(bool bAnaglyph);
    // True for a point (dialog coordinates) where a click picks a block.
    bool IsPickPoint(wxPoint pt) const;

    // State, for the album and tests.
    CStereoMerge& GetMerge() { return m_merge; }
    const CStereoMerge& GetMerge() const { return m_merge; }
    CPanelSprite& GetToolbar() { return m_toolbar; }
    const CHalvicImageList& GetIcons() const { return m_icons; }
    // The preview area and the display rectangle (the reference half in side-by-side mode), dialog coordinates.
    const wxRect& GetPreviewArea() const { return m_rcPreview; }
    const wxRect& GetDisplayRect() const { return m_rcDisplay; }
    // The display picture (null before the first preview).
    const CHalvicImage8* GetDisplayImage() const { return m_pDisplay.get(); }
    // Where the display picture lies in the dialog: its whole width, also in side-by-side mode.
    wxRect GetDisplayImageRect() const;

private:
    bool CreateToolbar(const wxRect& rcPlace);
    void LogOffset() const;

    CStereoMerge m_merge;
    std::unique_ptr<CHalvicImage8> m_pDisplay;
    CPanelSprite m_toolbar;
    CHalvicImageList m_icons;
    wxRect m_rcPreview;
    wxRect m_rcDisplay;
};
