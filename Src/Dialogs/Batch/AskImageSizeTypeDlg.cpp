// The image-size type question: the recorded size in the texts, the boxes that behave as one choice, and the answer
// written into the step's record.
#include "Src/Dialogs/Batch/AskImageSizeTypeDlg.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"
#include "Src/Algorithm/Resize/ImageSize.h"

namespace
{
// Where the question reads and writes the image-size record.
constexpr size_t WIDTH_OFFSET = offsetof(CImageSize::_PARAM_, m_nNewWidth);
constexpr size_t HEIGHT_OFFSET = offsetof(CImageSize::_PARAM_, m_nNewHeight);
static_assert(offsetof(CImageSize::_PARAM_, m_nApplyType) == size_t(CAskImageSizeTypeDlg::TYPE_OFFSET),
              "the size type lies where the scheme runner reads it");

// The boxes in table order, with their size types, string keys and the built-in English texts used when a language's
// text asks for other numbers.
struct BOX
{
    unsigned int nID;
    int32_t nType;
    const char* pszKey;
    const wchar_t* pszFallback;
};
const BOX BOX_TABLE[] = {
    {CAskImageSizeTypeDlg::IDC_BY_WIDTH, CAskImageSizeTypeDlg::TYPE_WIDTH, "ISResizetowidth",
     L"Keep the width of %d pixels"},
    {CAskImageSizeTypeDlg::IDC_BY_HEIGHT, CAskImageSizeTypeDlg::TYPE_HEIGHT, "ISResizetoheight",
     L"Keep the height of %d pixels"},
    {CAskImageSizeTypeDlg::IDC_BY_LONG_SIDE, CAskImageSizeTypeDlg::TYPE_LONG_SIDE, "ISResizetolong",
     L"Keep the long side of %d pixels"},
    {CAskImageSizeTypeDlg::IDC_BY_PIXELS, CAskImageSizeTypeDlg::TYPE_PIXELS, "ISResizetopixel",
     L"Keep the pixel count of %d pixels"},
};
const wchar_t* const TIP_FALLBACK =
    L"This step resizes the photo to %d x %d pixels. How should it resize other photos?";

int32_t ReadInt(const uint8_t* pRecord, size_t nOffset)
{
    int32_t n = 0;
    std::memcpy(&n, pRecord + nOffset, sizeof(n));
    return n;
}

std::wstring Cut(std::wstring sz)
{
    if (sz.size() > CAskImageSizeTypeDlg::MAX_TEXT_CHARS)
        sz.resize(CAskImageSizeTypeDlg::MAX_TEXT_CHARS);
    return sz;
}
} // namespace

CAskImageSizeTypeDlg::CAskImageSizeTypeDlg() = default;

CAskImageSizeTypeDlg::~CAskImageSizeTypeDlg() = default;

void CAskImageSizeTypeDlg::SetRecord(uint8_t* pRecord, int nLength)
{
    m_pRecord = pRecord && nLength >= MIN_RECORD_BYTES ? pRecord : nullptr;
}

std::wstring CAskImageSizeTypeDlg::TipText(int nWidth, int nHeight)
{
    return Cut(SafeFormat(Str("ISTypeTip"), {nWidth, nHeight}, TIP_FALLBACK));
}

std::wstring CAskImageSizeTypeDlg::BoxText(int nBox, int nWidth, int nHeight)
{
    if (nBox < 0 || nBox >= BOXES)
        return std::wstring();
    // The pixel count in 64 bits: two recorded sides of 40000 overflow 32.
    const long long rgValues[BOXES] = {nWidth, nHeight, std::max(nWidth, nHeight),
                                       static_cast<long long>(nWidth) * nHeight};
    return Cut(SafeFormat(Str(BOX_TABLE[nBox].pszKey), {rgValues[nBox]}, BOX_TABLE[nBox].pszFallback));
}

bool CAskImageSizeTypeDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog() || !m_pRecord)
        return false;
    auto* pTip = dynamic_cast<CSStaticText*>(GetDlgItem(IDC_TIP));
    for (int i = 0; i < BOXES; ++i)
        m_rgpBoxes[i] = dynamic_cast<CSCheckBox*>(GetDlgItem(BOX_TABLE[i].nID));
    if (!pTip || std::find(std::begin(m_rgpBoxes), std::end(m_rgpBoxes), nullptr) != std::end(m_rgpBoxes))
        return false;
    const int nWidth = ReadInt(m_pRecord, WIDTH_OFFSET);
    const int nHeight = ReadInt(m_pRecord, HEIGHT_OFFSET);
    if (!pTip->SetText(TipText(nWidth, nHeight).c_str()))
        return false;
    for (int i = 0; i < BOXES; ++i)
        if (!m_rgpBoxes[i]->SetText(BoxText(i, nWidth, nHeight).c_str()))
            return false;
    UpdateInterface();
    return true;
}

int32_t CAskImageSizeTypeDlg::GetSizeType() const
{
    return m_pRecord ? ReadInt(m_pRecord, TYPE_OFFSET) : TYPE_NONE;
}

void CAskImageSizeTypeDlg::SetSizeType(int32_t nType)
{
    if (m_pRecord)
        std::memcpy(m_pRecord + TYPE_OFFSET, &nType, sizeof(nType));
}

void CAskImageSizeTypeDlg::UpdateInterface()
{
    const int32_t nType = GetSizeType();
    for (int i = 0; i < BOXES; ++i)
        if (m_rgpBoxes[i])
            m_rgpBoxes[i]->SetCheck(BOX_TABLE[i].nType == nType);
    EnableControl(ID_OK, nType != TYPE_NONE);
}

bool CAskImageSizeTypeDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // A click on a checked box unchecks it for a moment; the type it stands for is written again and it is checked
    // again, so a chosen type is never lost.
    if (pMes && pMes->nMessage == MSG_CHECK_CHANGED)
        for (const BOX& box : BOX_TABLE)
            if (pMes->wParam == box.nID)
            {
                SetSizeType(box.nType);
                UpdateInterface();
            }
    return CDialogSprite::ProcessMessage(pMes);
}

void CAskImageSizeTypeDlg::Free(bool bAll)
{
    std::fill(std::begin(m_rgpBoxes), std::end(m_rgpBoxes), nullptr);
    CDialogSprite::Free(bAll);
}

bool AskImageSizeTypeInDialog(uint8_t* pRecord, int nLength)
{
    if (!pRecord || nLength < CAskImageSizeTypeDlg::MIN_RECORD_BYTES)
        return false;
    CAskImageSizeTypeDlg dlg;
    dlg.SetRecord(pRecord, nLength);
    if (!dlg.Create(CAskImageSizeTypeDlg::LAYOUT_NAME, wxRect()))
        return false;
    return dlg.DoModal() == static_cast<int>(CDialogSprite::ID_OK);
}
