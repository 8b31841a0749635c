// The after-extraction actions on an editor page's document.
#include "Src/Trevix/AfterExtraction.h"

#include <algorithm>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Inpaint/ImageInpainting.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"

namespace
{
// Every step here is a whole-state record of the current layer, not replayable, without parameters.
constexpr int FULL_STATE_RECORD = 255;
// How far the hole grows past the object before it is filled, and the inpainting's block side.
constexpr int EXTEND_GROW_RADIUS = 2;
constexpr int EXTEND_BLOCK_SIZE = 32;

// The editor command that opens on the background layer after actions 102 and 104..111.
unsigned int BackgroundCommandOf(int nCode)
{
    switch (nCode)
    {
    case 102: return 13009; // lens blur
    case 104: return 13031; // add something
    case 105: return 13013; // filters
    case 106: return 11007; // film
    case 107: return 11005; // exposure curve
    case 108: return 12008; // colour adjustment
    case 109: return 12004; // colour curve
    case 110: return 12006; // colour mix
    case 111: return 12007; // colour tone
    default: return 0;
    }
}

bool SamePixelCount(const COVLayer* pLayer, const CHalvicImage16& image)
{
    return pLayer && pLayer->m_Bmp.m_pBits && pLayer->m_Bmp.m_nTotalPixel == image.m_nTotalPixel;
}

void RecordStep(COVHistory& history, const char* pszKey)
{
    TellIfNotRecorded(history.Backup(FULL_STATE_RECORD, -1, Str(pszKey), false, 0, nullptr, 0));
}

// The selection becomes the high byte of the current layer's alpha over the canvas, 0 outside the layer.
bool SelectionFromCurrentLayer(COVDoc& doc)
{
    const std::shared_ptr<COVLayer> pLayer = doc.GetCurLayer();
    if (!pLayer || !doc.m_chSelection.Create(uint32_t(doc.m_sizeCavas.width), uint32_t(doc.m_sizeCavas.height)))
        return false;
    const CHalvicImage16& bmp = pLayer->m_Bmp;
    for (int y = 0; y < doc.m_sizeCavas.height; ++y)
    {
        uint8_t* pRow = doc.m_chSelection.GetBuffer(0, y);
        const int ly = y - pLayer->m_ptOffset.y;
        for (int x = 0; x < doc.m_sizeCavas.width; ++x)
        {
            const int lx = x - pLayer->m_ptOffset.x;
            const bool bInside = ly >= 0 && lx >= 0 && uint32_t(ly) < bmp.m_nHeight && uint32_t(lx) < bmp.m_nWidth;
            pRow[x] = bInside ? uint8_t(bmp.GetBuffer(lx, ly)->a >> 8) : 0;
        }
    }
    return true;
}
} // namespace

bool StoreMask(const CHalvicImage16* pImage, CChannel8* pMask)
{
    if (!pImage || !pMask || !pImage->m_pBits || !pMask->Create(pImage->m_nWidth, pImage->m_nHeight))
        return false;
    for (uint32_t i = 0; i < pImage->m_nTotalPixel; ++i)
        pMask->m_pBits[i] = uint8_t(pImage->m_pBits[i].a >> 8);
    return true;
}

bool OnDeleteOutSide(COVDoc& doc, const CHalvicImage16& extracted)
{
    const std::shared_ptr<COVLayer> pLayer = doc.GetCurLayer();
    if (!SamePixelCount(pLayer.get(), extracted))
        return false;
    CHalvicImage16 copy;
    if (!copy.DuplicateFrom(&extracted) || !pLayer->m_Bmp.DuplicateFrom(&copy))
        return false;
    pLayer->OptimizeFloat(); // a layer left without pixels keeps its size: the result is still the extraction
    doc.SetContentChangedFlag();
    return true;
}

std::shared_ptr<COVLayer> OnSplitToLayer(COVDoc& doc, const CHalvicImage16& extracted, bool bCut)
{
    const int nSource = doc.m_nCurLayer;
    const std::shared_ptr<COVLayer> pSource = doc.GetCurLayer();
    if (!SamePixelCount(pSource.get(), extracted))
        return nullptr;
    const int nAdded = doc.AddImageLayer(&extracted, Str("matLayer"), -1);
    if (nAdded == 0)
        return nullptr;
    if (!doc.GetCurLayer()->OptimizeFloat())
    {
        // Nothing of the object is left to put into a layer: the document goes back to how it was.
        doc.DeleteLayer(nAdded - 1);
        doc.SetCurLayer(nSource);
        return nullptr;
    }
    // The cut comes last, once the object's layer exists, so a failure above never leaves the source cut.
    if (bCut)
    {
        CPixel16* pPixels = pSource->m_Bmp.m_pBits;
        for (uint32_t i = 0; i < extracted.m_nTotalPixel; ++i)
            pPixels[i].a = uint16_t(65535 - extracted.m_pBits[i].a);
    }
    doc.SetContentChangedFlag();
    return pSource;
}

bool SmartExtend(CHalvicImage16* pImage, const CChannel8* pMask, IAfterExtractionUi* pUi)
{
    if (!pImage || !pMask || !pMask->m_pBits ||
        std::none_of(pMask->m_pBits, pMask->m_pBits + size_t(pMask->m_nWidth) * pMask->m_nHeight,
                     [](uint8_t v) { return v != 0; }))
        return false;
    CHalvicImage16 source;
    if (!source.DuplicateFrom(pImage))
        return false;
    if (pUi)
        pUi->BeginWait();
    CChannel8 grown;
    CChannelOP op;
    bool bOk = op.Expand(pMask, &grown, EXTEND_GROW_RADIUS);
    if (bOk)
    {
        INPAINT_PARAM param;
        param.pMask = &grown;
        param.nBlockSize = EXTEND_BLOCK_SIZE;
        param.bIgnoreBlank = 1;
        param.nReserved = 1;
        param.bFeather = 0;
        CImageInpainting inpainting;
        inpainting.m_pSrcImage = &source;
        inpainting.m_pDstImage = pImage;
        inpainting.m_pParam = &param;
        inpainting.DoAlgorithm(); // whatever it could fill stays; its result is not a failure of the action
    }
    if (pUi)
        pUi->EndWait();
    return bOk;
}

int OnChangeBack(COVDoc& doc, const CHalvicImage16& extracted, bool bKeepSelection, IAfterExtractionUi& ui)
{
    const int nCurrent = doc.m_nCurLayer;
    const std::shared_ptr<COVLayer> pCurrent = doc.GetCurLayer();
    const wchar_t* pszName = pCurrent ? pCurrent->m_szName : Str("matLayer");
    const int nAdded = doc.AddImageLayer(&extracted, pszName, nCurrent);
    if (nAdded == 0)
        return 0;
    const int nEnd = ui.RunChangeBaseDialog(doc);
    if (nEnd == AFTER_MAT_NO_DIALOG)
        return 1;
    if (nEnd != AFTER_MAT_END_OK)
    {
        doc.DeleteLayer(nAdded - 1);
        doc.SetCurLayer(nCurrent);
        return -1;
    }
    if (bKeepSelection && !SelectionFromCurrentLayer(doc))
        return 0;
    return 1;
}

int OnGraphicBack(COVDoc& doc, const CHalvicImage16& extracted, IAfterExtractionUi& ui)
{
    return ui.RunGraphicBackDialog(doc, extracted) == AFTER_MAT_END_CANCEL ? -1 : 1;
}

AFTER_MAT_OUTCOME ApplyAfterMatting(COVDoc& doc, COVHistory& history, const CHalvicImage16& extracted,
                                    const AFTER_MATTING_CHOICE& choice, IAfterExtractionUi& ui)
{
    AFTER_MAT_OUTCOME outcome;
    CChannel8 mask;
    StoreMask(&extracted, &mask);
    bool bKeepSelection = choice.bKeepSelection;
    const int nCode = choice.nCode;

    if (nCode == AFTER_MAT_DELETE)
    {
        if (OnDeleteOutSide(doc, extracted))
            RecordStep(history, "matDelete");
    }
    else if (nCode == AFTER_MAT_SEPARATE || nCode == AFTER_MAT_DUPLICATE)
    {
        const bool bCut = nCode == AFTER_MAT_SEPARATE;
        if (OnSplitToLayer(doc, extracted, bCut))
            RecordStep(history, bCut ? "matSeperate" : "matduplicate");
    }
    else if (nCode == AFTER_MAT_CHANGE_BACK || nCode == AFTER_MAT_PRESET_BACK)
    {
        const int nResult = nCode == AFTER_MAT_CHANGE_BACK
                                ? OnChangeBack(doc, extracted, bKeepSelection, ui)
                                : OnGraphicBack(doc, extracted, ui);
        if (nResult == -1)
        {
            outcome.result = AFTER_MAT_OUTCOME::AskAgain;
            return outcome;
        }
        if (nResult < 1)
        {
            ui.ShowUnexpected();
            outcome.result = AFTER_MAT_OUTCOME::Failed;
            return outcome;
        }
        doc.SetContentChangedFlag();
        RecordStep(history, "matChangeBack");
        outcome.bSelectTransformTool = true;
    }
    else if (BackgroundCommandOf(nCode) != 0)
    {
        bKeepSelection = false;
        if (const std::shared_ptr<COVLayer> pSource = OnSplitToLayer(doc, extracted, false))
        {
            RecordStep(history, "matduplicate");
            SmartExtend(&pSource->m_Bmp, &mask, &ui);
            doc.SetCurLayer(doc.GetLayerIndexByImage(&pSource->m_Bmp));
            outcome.nEditorCommand = BackgroundCommandOf(nCode);
        }
    }

    // The extraction mask as the selection, where it covers the canvas exactly (a new background builds its own).
    if (bKeepSelection && nCode != AFTER_MAT_CHANGE_BACK && mask.m_pBits &&
        int(mask.m_nWidth) == doc.m_sizeCavas.width && int(mask.m_nHeight) == doc.m_sizeCavas.height)
    {
        doc.m_chSelection.DuplicateFrom(&mask);
        doc.SetContentChangedFlag();
    }
    return outcome;
}
