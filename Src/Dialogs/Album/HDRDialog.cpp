// The HDR merge dialog: its photos, its own result document, the linked shares and the merge's record.
#include "Src/Dialogs/Album/HDRDialog.h"

#include <algorithm>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/LayerFactory.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"

namespace
{
// From8Bit's sRGB conversion.
constexpr int FROM_8BIT_SRGB = 1;

// The sliders' starting values: two photos, then three.
struct START_VALUES
{
    int nShadow;
    int nMid;
    int nHigh;
};
// Each set adds up to 100, the sum LinkShares works towards. With two photos the middle starts at
// 0 and its slider is disabled.
constexpr START_VALUES START_TWO{30, 0, 70};
constexpr START_VALUES START_THREE{20, 30, 50};
constexpr int START_ENHANCE = 25;
constexpr int START_RADIUS = 10;

std::wstring Cut(const std::wstring& sz, size_t nMax)
{
    return sz.size() > nMax ? sz.substr(0, nMax) : sz;
}

// The cast drops the fraction, so the shares are linked and weighted as whole percents. A missing
// slider reads as 0.
int Truncated(const CSliderSprite* pSlider)
{
    return pSlider ? static_cast<int>(pSlider->GetValue()) : 0;
}
} // namespace

CHDRDialog::CHDRDialog()
    : m_fnLoad([](const std::wstring& szPath, CHalvicImage8* pImage) {
          return CImageCodec::LoadImagePreview(szPath.c_str(), pImage);
      })
{
    // The result opens in a new page; the edited page's history is not this dialog's.
    m_bRecordHistory = false;
}

CHDRDialog::~CHDRDialog() = default;

bool CHDRDialog::AddPhoto(const std::wstring& szPath, const std::wstring& szName, uint8_t nGray,
                          const SHAKE_MAP& map)
{
    // Tested before loading, so a photo too many costs no decoding.
    if (m_rgPhotos.size() >= static_cast<size_t>(HDR_MAX_PHOTOS))
        return false;
    PHOTO_ITEM item;
    item.szPath = Cut(szPath, PATH_CHARS);
    item.szName = Cut(szName, NAME_CHARS);
    item.nGray = nGray;
    item.map = map;
    item.pImage = std::make_unique<CHalvicImage8>();
    // The loader gets the full path, not the shortened copy kept in the item. A loader that
    // reports success but leaves no pixels counts as failed too.
    if (!m_fnLoad || !m_fnLoad(szPath, item.pImage.get()) || item.pImage->m_pBits == nullptr)
        return false;
    // Moved because the item owns its picture through a unique_ptr. Growing the vector can
    // relocate the items, which is why pointers to them are taken only in OnInitDialog.
    m_rgPhotos.push_back(std::move(item));
    return true;
}

int CHDRDialog::CompareItemByGray(const PHOTO_ITEM& a, const PHOTO_ITEM& b)
{
    if (a.nGray > b.nGray)
        return 1;
    return a.nGray < b.nGray ? -1 : 0;
}

bool CHDRDialog::CreateDoc(const PHOTO_ITEM& item)
{
    std::shared_ptr<COVLayer> pLayer = CreateLayerByClassID(LAYER_CLASS_IMAGE);
    // Every step that can fail comes before the document is touched, so a false return leaves
    // m_doc as it was.
    if (!pLayer || !item.pImage || !pLayer->m_Bmp.From8Bit(item.pImage.get(), FROM_8BIT_SRGB))
        return false;
    pLayer->m_ptOffset = CPointI(0, 0);
    pLayer->m_bFloating = 0;
    sscpy(pLayer->m_szName, LAYER_NAME_LEN, item.szName.c_str());
    // The layer, the current index, the path and the canvas size change under one lock, so that a
    // reader holding it sees them together.
    m_doc.Lock(true);
    m_doc.m_rgpLayers.push_back(pLayer);
    m_doc.m_nCurLayer = 0;
    sscpy(m_doc.m_szPath, DOC_PATH_LEN, item.szPath.c_str());
    m_doc.m_sizeCavas = CSizeI(static_cast<int>(pLayer->m_Bmp.m_nWidth), static_cast<int>(pLayer->m_Bmp.m_nHeight));
    m_doc.Lock(false);
    return true;
}

CSliderSprite* CHDRDialog::GetSlider(unsigned int nID) const
{
    return dynamic_cast<CSliderSprite*>(GetDlgItem(nID));
}

bool CHDRDialog::OnInitDialog()
{
    const size_t nPhotos = m_rgPhotos.size();
    if (nPhotos < 2 || nPhotos > static_cast<size_t>(HDR_MAX_PHOTOS))
        return false;
    // A stable sort: photos of equal grey keep the order in which they were added.
    std::stable_sort(m_rgPhotos.begin(), m_rgPhotos.end(),
                     [](const PHOTO_ITEM& a, const PHOTO_ITEM& b) { return CompareItemByGray(a, b) < 0; });
    const bool bThree = nPhotos == 3;
    // These point into m_rgPhotos, so the vector must not grow or be sorted again afterwards. Grey
    // levels 120, 40 and 200 give dark 40, middle 120 and bright 200.
    m_pDark = &m_rgPhotos.front();
    m_pMiddle = bThree ? &m_rgPhotos[1] : nullptr;
    m_pBright = &m_rgPhotos.back();
    // Made before the base's initialisation, so that GetDocument already returns a filled document
    // when that runs.
    if (!CreateDoc(bThree ? *m_pMiddle : *m_pDark))
        return false;
    if (!CFilterDialog::OnInitDialog())
        return false;

    m_shadow = GetSlider(IDC_SHADOW);
    m_high = GetSlider(IDC_HIGH);
    m_mid = GetSlider(IDC_MID);
    m_enhance = GetSlider(IDC_ENHANCE);
    m_radius = GetSlider(IDC_RADIUS);
    if (!m_shadow || !m_high || !m_mid || !m_enhance || !m_radius)
        return false;
    const START_VALUES& start = bThree ? START_THREE : START_TWO;
    m_shadow->SetRange(0, SHARE_MAX, start.nShadow, 1, L"");
    m_mid->SetRange(0, SHARE_MAX, start.nMid, 1, L"");
    m_high->SetRange(0, SHARE_MAX, start.nHigh, 1, L"");
    m_enhance->SetRange(0, ENHANCE_MAX, START_ENHANCE, 1, L"");
    m_radius->SetRange(0, RADIUS_MAX, START_RADIUS, 1, L"");
    // ProcessMessage reads this state back to tell LinkShares whether the middle takes part.
    m_mid->Enable(bThree);
    Preview();
    return true;
}

CHDRDialog::SHARES CHDRDialog::ReadShares() const
{
    return SHARES{Truncated(m_shadow), Truncated(m_mid), Truncated(m_high)};
}

// The moved slider keeps its value and the other two divide the rest in their present ratio. From
// 20/30/50, moving the shadows to 50 leaves 50 for mid and high: 30 * 50 / 80 = 18 and 50 * 50 /
// 80 = 31, in total 99. The two divisions together lose at most 1, and the loss does not build up,
// as the rest is always counted from 100.
CHDRDialog::SHARES CHDRDialog::LinkShares(unsigned int nSender, SHARES s, bool bMidEnabled)
{
    switch (nSender)
    {
    case IDC_SHADOW:
    {
        const int nRest = SHARE_MAX - s.nShadow;
        const int nOthers = s.nMid + s.nHigh;
        // With two photos the other share takes the whole rest, so the sum is exactly 100. With
        // three, others that are both 0 have no ratio to keep; they stay 0, which also avoids
        // dividing by zero.
        if (!bMidEnabled)
            s.nHigh = nRest;
        else if (nOthers != 0)
            s = SHARES{s.nShadow, s.nMid * nRest / nOthers, s.nHigh * nRest / nOthers};
        break;
    }
    case IDC_HIGH:
    {
        const int nRest = SHARE_MAX - s.nHigh;
        const int nOthers = s.nMid + s.nShadow;
        if (!bMidEnabled)
            s.nShadow = nRest;
        else if (nOthers != 0)
            s = SHARES{s.nShadow * nRest / nOthers, s.nMid * nRest / nOthers, s.nHigh};
        break;
    }
    // There is no two-photo case here, because the middle slider is disabled then.
    case IDC_MID:
    {
        const int nRest = SHARE_MAX - s.nMid;
        const int nOthers = s.nHigh + s.nShadow;
        if (nOthers != 0)
            s = SHARES{s.nShadow * nRest / nOthers, s.nMid, s.nHigh * nRest / nOthers};
        break;
    }
    default:
        break;
    }
    return s;
}

void CHDRDialog::FillWeights(SHARES s, bool bThreePhotos, CHDRMerge::_PARAM_& param)
{
    if (!bThreePhotos)
        s.nMid = 0;
    // Shares that all reached 0 (the shadows moved to 100 and back) blend the photos equally.
    if (s.nShadow + s.nMid + s.nHigh <= 0)
        s = SHARES{1, bThreePhotos ? 1 : 0, 1};
    // Dividing by the real sum instead of 100 makes up for shares that add up to less. Shares
    // 20/30/50 give weights 51, 76 and 128; the fractions are dropped, so the weights can total
    // slightly under HDR_WEIGHT_ONE.
    const int nSum = s.nShadow + s.nMid + s.nHigh;
    param.nHigh = s.nHigh * HDR_WEIGHT_ONE / nSum;
    param.nMid = s.nMid * HDR_WEIGHT_ONE / nSum;
    param.nShadow = s.nShadow * HDR_WEIGHT_ONE / nSum;
}

void CHDRDialog::OnPreview()
{
    // Both pointers are null until OnInitDialog has sorted the photos.
    if (!m_pDark || !m_pBright)
        return;
    const bool bThree = m_pMiddle != nullptr;
    // Starting from a fresh record keeps nothing of the previous run; with two photos the middle
    // map stays at its default.
    m_param = CHDRMerge::_PARAM_();
    m_param.nPhotos = bThree ? 3 : 2;
    // The slots are dark, middle, bright. With two photos the bright one still goes to slot 2 and
    // slot 1 is null. The pictures remain owned by m_rgPhotos.
    m_param.pPhoto[0] = m_pDark->pImage.get();
    m_param.pPhoto[1] = bThree ? m_pMiddle->pImage.get() : nullptr;
    m_param.pPhoto[2] = m_pBright->pImage.get();
    // The guide is the second photo in grey order.
    m_param.pGrayPhoto = bThree ? m_pMiddle->pImage.get() : m_pBright->pImage.get();
    m_param.nEnhance = Truncated(m_enhance);
    FillWeights(ReadShares(), bThree, m_param);
    m_param.rgMaps[0] = m_pDark->map;
    if (bThree)
        m_param.rgMaps[1] = m_pMiddle->map;
    m_param.rgMaps[2] = m_pBright->map;
    m_param.nRadius = Truncated(m_radius);
    StartJob({m_merge, m_param}, &m_imgInput, m_pOutput, PREVIEW_STEP);
}

bool CHDRDialog::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // The share sliders are null until OnInitDialog finds them; a change that arrives earlier only
    // goes to the base.
    if (pMes && pMes->nMessage == MSG_SLIDER_CHANGED && m_shadow && m_mid && m_high)
    {
        // Stays 0 when the sender is not a share slider, such as enhance or radius: the shares are
        // left alone, but the preview still runs.
        unsigned int nSender = 0;
        for (const CSliderSprite* pShare : {m_shadow, m_mid, m_high})
            if (pMes->pFrom == pShare)
                nSender = pShare->m_nID;
        if (nSender != 0)
        {
            const SHARES s = LinkShares(nSender, ReadShares(), m_mid->IsEnable());
            // Set without notifying, since each notice would come back here as another slider
            // change and link the shares again.
            m_shadow->SetValue(s.nShadow, /*bNotify=*/false);
            m_mid->SetValue(s.nMid, /*bNotify=*/false);
            m_high->SetValue(s.nHigh, /*bNotify=*/false);
        }
        Preview();
    }
    return CFilterDialog::ProcessMessage(pMes);
}

void CHDRDialog::Free(bool bAll)
{
    // The items themselves stay, so m_pDark, m_pMiddle and m_pBright remain valid while their
    // pImage is null. The merge's record still holds the raw picture pointers, so no merge may be
    // running by now.
    for (PHOTO_ITEM& item : m_rgPhotos)
        item.pImage.reset();
    CFilterDialog::Free(bAll);
}
