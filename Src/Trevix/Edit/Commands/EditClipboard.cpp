// Copy and paste of the editor page through the clipboard.
#include "Src/Trevix/Edit/Commands/EditClipboard.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include <wx/app.h>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Pixel/DitherTiles.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Lib/RenderWindow/Clipboard/Clipboard.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Trevix/Edit/Page/EditPage.h"

namespace
{
// The display conversion (sRGB) of the copied picture and of the pasted one.
constexpr int SRGB_CONVERSION = 1;
// Rows of the copied box one strip applies the selection to.
constexpr int SELECTION_STRIP_ROWS = 64;

// The system clipboard exists only with the window library's GUI started (a display); without it (the headless
// interface tests) nothing is put there or taken.
class CSystemPictureClipboard : public IPictureClipboard
{
public:
    bool PutPicture(const CHalvicImage8& picture) override { return HasDisplay() && CClipboard::CopyBitmap(&picture); }
    bool GetPicture(CHalvicImage8* pPicture) override { return HasDisplay() && CClipboard::GetBitmap(pPicture); }

private:
    // Asked of the console base: without the GUI the instance is wx's console stand-in, which is no wxApp.
    static bool HasDisplay()
    {
        const wxAppConsole* pApp = wxAppConsole::GetInstance();
        return pApp && pApp->IsGUI();
    }
};

IPictureClipboard* s_pStandIn = nullptr;

// The canvas box of the selected pixels that lie on the layer (right and bottom exclusive); empty when none.
CRectI SelectedBoxOnLayer(const CChannel8& selection, const CPointI& ptOffset, const CHalvicImage16& layer)
{
    const int64_t x0 = std::max<int64_t>(0, ptOffset.x);
    const int64_t y0 = std::max<int64_t>(0, ptOffset.y);
    const int64_t x1 = std::min<int64_t>(selection.m_nWidth, int64_t(ptOffset.x) + layer.m_nWidth);
    const int64_t y1 = std::min<int64_t>(selection.m_nHeight, int64_t(ptOffset.y) + layer.m_nHeight);
    int nLeft = INT32_MAX, nTop = INT32_MAX, nRight = -1, nBottom = -1;
    for (int64_t y = y0; y < y1; ++y)
    {
        const uint8_t* pRow = selection.GetBuffer(0, static_cast<int>(y));
        int64_t xa = x0;
        while (xa < x1 && pRow[xa] == 0)
            ++xa;
        if (xa == x1)
            continue;
        int64_t xb = x1 - 1;
        while (pRow[xb] == 0)
            --xb;
        nLeft = std::min(nLeft, static_cast<int>(xa));
        nRight = std::max(nRight, static_cast<int>(xb));
        nTop = std::min(nTop, static_cast<int>(y));
        nBottom = static_cast<int>(y);
    }
    if (nRight < 0)
        return CRectI();
    return CRectI(nLeft, nTop, nRight - nLeft + 1, nBottom - nTop + 1);
}
} // namespace

IPictureClipboard& GetPictureClipboard()
{
    static CSystemPictureClipboard s_system;
    return s_pStandIn ? *s_pStandIn : s_system;
}

IPictureClipboard* SetPictureClipboardStandIn(IPictureClipboard* pStandIn)
{
    IPictureClipboard* pOld = s_pStandIn;
    s_pStandIn = pStandIn;
    return pOld;
}

bool MakeClipboardPicture(COVDoc& doc, CHalvicImage8* pPicture)
{
    std::lock_guard<std::recursive_mutex> docLock(doc.m_csLock);
    const std::shared_ptr<COVLayer> pLayer = doc.GetCurLayer();
    const CHalvicImage16* pImage = pLayer ? &pLayer->m_Bmp : nullptr;
    if (!pPicture || !pImage || !pImage->m_pBits)
        return false;
    const CPointI ptOffset = pLayer->m_ptOffset;
    const CChannel8* pSelection = doc.GetCurSelection();
    const CRectI box = pSelection ? SelectedBoxOnLayer(*pSelection, ptOffset, *pImage) : CRectI();
    if (box.width <= 0)
        return To8BitWithDitherInTiles(*pImage, pPicture, SRGB_CONVERSION);
    // A box covering the whole layer is converted in the picture itself; a smaller one is cut from a converted copy
    // (the dither of a pixel depends on the pixels before it, so the whole layer is converted either way).
    const bool bWholeLayer = box.x == ptOffset.x && box.y == ptOffset.y &&
                             box.width == static_cast<int>(pImage->m_nWidth) &&
                             box.height == static_cast<int>(pImage->m_nHeight);
    CHalvicImage8 layer8;
    CHalvicImage8& converted = bWholeLayer ? *pPicture : layer8;
    if (!To8BitWithDitherInTiles(*pImage, &converted, SRGB_CONVERSION))
        return false;
    if (!bWholeLayer && !pPicture->Create(static_cast<uint32_t>(box.width), static_cast<uint32_t>(box.height)))
        return false;
    return RunRowBands(box.height, SELECTION_STRIP_ROWS, [&](int nFrom, int nTo) {
        for (int y = nFrom; y < nTo; ++y)
        {
            const int cy = box.y + y;
            // Every column of the box lies on the layer: the box is inside the layer's canvas rectangle.
            const uint8_t* pSel = pSelection->GetBuffer(box.x, cy);
            const CPixel8* pSrc = converted.GetBuffer(box.x - ptOffset.x, cy - ptOffset.y);
            CPixel8* pDst = pPicture->GetBuffer(0, y);
            for (int x = 0; x < box.width; ++x)
            {
                if (pSel[x] == 0)
                {
                    pDst[x] = CPixel8(0, 0, 0, 0);
                    continue;
                }
                pDst[x] = pSrc[x];
                pDst[x].a = static_cast<uint8_t>(pSrc[x].a * pSel[x] / 255);
            }
        }
        return true;
    });
}

bool PasteToImage(CHalvicImage16* pOut)
{
    CHalvicImage8 picture;
    if (!pOut || !GetPictureClipboard().GetPicture(&picture) || !picture.m_pBits || picture.m_nWidth == 0 ||
        picture.m_nHeight == 0 || picture.m_nWidth > IMAGE_MAX_LOAD_SIDE || picture.m_nHeight > IMAGE_MAX_LOAD_SIDE)
        return false;
    return pOut->From8Bit(&picture, SRGB_CONVERSION);
}

void CSEditPage::Copy()
{
    CHalvicImage8 picture;
    if (MakeClipboardPicture(m_Doc, &picture))
        GetPictureClipboard().PutPicture(picture);
}

void CSEditPage::Paste()
{
    CHalvicImage16 image;
    if (!PasteToImage(&image))
        return;
    if (m_pHost)
        m_pHost->ResetTool();
    wchar_t szName[LAYER_NAME_LEN] = {};
    sscpy(szName, LAYER_NAME_LEN, Str("pastelayer"));
    if (m_Doc.AddImageLayer(&image, szName, m_Doc.m_nCurLayer) == 0)
        return;
    TellIfNotRecorded(m_History.Backup(HIS_TYPE_DOCUMENT, -1, Str("hisPaste"), /*bAutomation=*/false, 0, nullptr, 0));
    m_Doc.SetContentChangedFlag();
}

void CSEditPage::CopyFromCommand(uint32_t /*nCommand*/)
{
    Copy();
}

void CSEditPage::PasteFromCommand(uint32_t /*nCommand*/)
{
    Paste();
}
