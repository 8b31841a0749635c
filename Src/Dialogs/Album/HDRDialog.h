// CHDRDialog: the album's HDR merge of two or three exposures of one scene, laid out by "IDD_DLG_HDR". The album adds
// each aligned photo with AddPhoto before the dialog opens; the dialog sorts them dark to bright, makes its own
// one-layer document from the dark photo (two photos) or the middle one (three), and previews every change of its
// five sliders by running CHDRMerge on the algorithm worker into that layer: the shares of the shadows (the bright
// photo), the middle and the highlights (the dark photo), which stay linked so that they add up to about 100, how
// strongly the shares follow the local brightness, and the radius that smooths the brightness guide. After OK the
// album hands the dialog's document to a new editor page; the dialog records no history step.
// Threads: main thread; the merge runs on the worker and reads the photos, which stay unchanged until the dialog's
// modal run has ended and the worker is idle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Adjust/HDRMerge.h"
#include "Src/Algorithm/Geometry/ShakeMapData.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

class CSliderSprite;

class CHDRDialog : public CFilterDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_HDR";
    // Layout ids of the sliders.
    static constexpr unsigned int IDC_SHADOW = 1141;
    static constexpr unsigned int IDC_HIGH = 1203;
    static constexpr unsigned int IDC_MID = 1204;
    static constexpr unsigned int IDC_ENHANCE = 1205;
    static constexpr unsigned int IDC_RADIUS = 1130;
    // The shares are percents; the other two sliders' ranges.
    static constexpr int SHARE_MAX = 100;
    static constexpr int ENHANCE_MAX = 100;
    static constexpr int RADIUS_MAX = 128;
    // Path and display name are kept to these many characters.
    static constexpr size_t PATH_CHARS = 1023;
    static constexpr size_t NAME_CHARS = 255;

    // One photo of the bracket.
    struct PHOTO_ITEM
    {
        std::wstring szPath;                    // the photo file
        std::wstring szName;                    // its display name in the album
        std::unique_ptr<CHalvicImage8> pImage;  // the full-size 8-bit picture, until Free
        uint8_t nGray = 0;                      // the thumbnail grey level the album measured
        SHAKE_MAP map;                          // its alignment onto the reference shot
    };

    // The three shares as the sliders hold them.
    struct SHARES
    {
        int nShadow = 0;
        int nMid = 0;
        int nHigh = 0;
    };

    // Loads a photo's full-size 8-bit picture; the default is CImageCodec::LoadImagePreview.
    using PreviewLoader = std::function<bool(const std::wstring& szPath, CHalvicImage8* pImage)>;

    CHDRDialog();
    ~CHDRDialog() override;

    void SetPreviewLoader(PreviewLoader loader) { m_fnLoad = std::move(loader); }
    // Adds one photo before the dialog opens, loading its full-size picture. False (nothing added) when the picture
    // cannot be loaded or three photos are held already.
    bool AddPhoto(const std::wstring& szPath, const std::wstring& szName, uint8_t nGray, const SHAKE_MAP& map);

    // The photos sorted by grey, the result document, the base, the sliders and the first preview. False (the
    // dialog does not open) for fewer than 2 or more than 3 photos, a document that cannot be made, a failing base
    // or a slider missing from the layout.
    bool OnInitDialog() override;
    // A slider change moves the linked shares, then previews again; everything then goes to the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Fills the merge's record from the sliders and starts it on the worker.
    void OnPreview() override;
    // The dialog's own document: the merge's input and output.
    COVDoc* GetDocument() override { return &m_doc; }
    // Drops every photo's picture, then the dialog sprite.
    void Free(bool bAll) override;

    // Makes the result document from one photo: one background layer of its picture in sRGB, named by its display
    // name, with the photo's path. False when the layer or its image cannot be had.
    bool CreateDoc(const PHOTO_ITEM& item);

    // The sort order of photos by grey level: 1 when a is brighter, -1 when darker, 0 when equal.
    static int CompareItemByGray(const PHOTO_ITEM& a, const PHOTO_ITEM& b);
    // The shares after slider nSender (IDC_SHADOW, IDC_MID or IDC_HIGH) was moved, from the values read: the other
    // two follow by integer divisions so that the three add up to at most 100 (bMidEnabled false: two photos).
    static SHARES LinkShares(unsigned int nSender, SHARES shares, bool bMidEnabled);
    // Fills the record's weights from the shares (mid counts as 0 with two photos): each share x 256 / their sum;
    // shares that are all 0 count as equal.
    static void FillWeights(SHARES shares, bool bThreePhotos, CHDRMerge::_PARAM_& param);

    // State, for the album and tests.
    COVDoc& GetResultDoc() { return m_doc; }
    const std::vector<PHOTO_ITEM>& GetPhotos() const { return m_rgPhotos; }
    const PHOTO_ITEM* GetDark() const { return m_pDark; }
    const PHOTO_ITEM* GetMiddle() const { return m_pMiddle; }
    const PHOTO_ITEM* GetBright() const { return m_pBright; }
    const CHDRMerge::_PARAM_& GetParam() const { return m_param; }
    CSliderSprite* GetSlider(unsigned int nID) const;
    SHARES ReadShares() const;

private:
    COVDoc m_doc;
    std::vector<PHOTO_ITEM> m_rgPhotos;
    PHOTO_ITEM* m_pDark = nullptr;
    PHOTO_ITEM* m_pMiddle = nullptr;
    PHOTO_ITEM* m_pBright = nullptr;
    CHDRMerge m_merge;
    CHDRMerge::_PARAM_ m_param;
    PreviewLoader m_fnLoad;
    CSliderSprite* m_shadow = nullptr;
    CSliderSprite* m_mid = nullptr;
    CSliderSprite* m_high = nullptr;
    CSliderSprite* m_enhance = nullptr;
    CSliderSprite* m_radius = nullptr;
};
