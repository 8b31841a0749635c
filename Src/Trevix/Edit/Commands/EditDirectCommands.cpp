// The editor page's direct edit commands: they change the photo at once, without a dialog, and record one history
// step each (smart erase hands the selection to the view, which records its own). Quarter turns, flips, automatic
// levels, contrast and white balance run here on the main thread under the wait cursor, on the whole current layer
// or the whole document, and write the document only after success. Sharpening, edge shrinking, blurring and
// deblurring run through the progress box on the current layer, which limits the change to the selection and leaves
// the layer untouched on failure or cancel; their steps are replayable only when there is no selection, since a
// scheme cannot replay a selection. Main thread.
#include "Src/Trevix/Edit/Commands/EditDirectCommands.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/SpriteServices/WaitCursor.h"
#include "Src/Algorithm/Adjust/AutoLevel.h"
#include "Src/Algorithm/Adjust/WhiteBalance.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Filters/Detail/NNDeLensBlur.h"
#include "Src/Algorithm/Filters/Detail/ResEnhance.h"
#include "Src/Algorithm/Filters/Detail/Sharpen.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Src/Dialogs/Framework/ProgDlg.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/Edit/Page/DocumentRestore.h"
#include "Src/Trevix/Edit/Page/EditPage.h"

namespace
{
// A command whose row names no step records one that no scheme replays.
constexpr uint16_t STEP_NOT_REPLAYABLE = 0;

// The automatic levels and contrast cut off 2 per mille of the pixels at each end.
constexpr double AUTO_LEVEL_CUT = AUTO_LEVEL_STEP_CUT;
// Edge shrinking's strength and blurring's radius in pixels, each stored as the step's bare double.
constexpr double EDGE_SHRINK_STRENGTH = 1.6;
constexpr double BLUR_RADIUS = 0.8;

// A quarter turn or flip: the image form for a layer above the base, the document form for the base layer.
struct TURN_COMMAND
{
    uint32_t nCommand;
    bool (CSimpleTransform::*pfnImage)(CHalvicImage16*);
    bool (CSimpleTransform::*pfnDocument)(COVDoc*);
    const char* pszKey;
};

const TURN_COMMAND TURN_COMMANDS[] = {
    {CMD_ROTATE_RIGHT, &CSimpleTransform::RotateRight, &CSimpleTransform::RotateRight, "hisRR"},
    {CMD_ROTATE_LEFT, &CSimpleTransform::RotateLeft, &CSimpleTransform::RotateLeft, "hisRL"},
    {CMD_FLIP_H, &CSimpleTransform::FlipHorizon, &CSimpleTransform::FlipHorizon, "hisFH"},
    {CMD_FLIP_V, &CSimpleTransform::FlipVertical, &CSimpleTransform::FlipVertical, "hisFV"},
};

const TURN_COMMAND* FindTurn(uint32_t nCommand)
{
    for (const TURN_COMMAND& turn : TURN_COMMANDS)
        if (turn.nCommand == nCommand)
            return &turn;
    return nullptr;
}

DocumentTransformRunner& TheTransformRunner()
{
    static DocumentTransformRunner s_runner;
    return s_runner;
}

// Automatic levels or contrast: which operation, and whether it is the 16-bit variant.
struct LEVEL_COMMAND
{
    uint32_t nCommand;
    bool bContrast;
    bool b16Bit;
};

const LEVEL_COMMAND LEVEL_COMMANDS[] = {
    {CMD_AUTO_LEVEL, false, false},
    {CMD_AUTO_LEVEL_16, false, true},
    {CMD_AUTO_CONTRAST, true, false},
    {CMD_AUTO_CONTRAST_16, true, true},
};

bool RunAutoLevel(const LEVEL_COMMAND& command, const CHalvicImage16* pSrc, CHalvicImage16* pDst)
{
    CAutoLevel level;
    if (command.bContrast)
        return command.b16Bit ? level.AutoContrast16(pSrc, pDst, AUTO_LEVEL_STEP_CUT)
                              : level.AutoContrast(pSrc, pDst, AUTO_LEVEL_STEP_CUT);
    return command.b16Bit ? level.AutoLevel16(pSrc, pDst, AUTO_LEVEL_CUT) : level.AutoLevel(pSrc, pDst, AUTO_LEVEL_CUT);
}

// The current layer's image takes the result's pixels, under the layer's lock (the render thread composites it):
// the two images exchange their blocks, so the layer keeps its image object without a copy and the result is left
// holding the former pixels.
bool PutIntoCurrentLayer(COVDoc& doc, CHalvicImage16& result)
{
    const std::shared_ptr<COVLayer> pLayer = doc.GetCurLayer();
    if (!pLayer || !result.m_pBits)
        return false;
    std::lock_guard<std::recursive_mutex> lock(pLayer->m_csLock);
    SwapPlanes(pLayer->m_Bmp, result);
    return true;
}

// Records a step of the current layer. A replayable step stores its id and record; the undo store keeps neither
// for the others. A failed record leaves the change in the document without a step, and the user is told.
void RecordLayerStep(CSEditPage& page, int nType, const char* pszKey, bool bReplayable, uint16_t nStepID,
                     const void* pRecord, int nRecordLen)
{
    TellIfNotRecorded(page.GetHistory().Backup(nType, page.GetDoc().m_nCurLayer, Str(pszKey), bReplayable, nStepID,
                                               pRecord, nRecordLen));
}

// The progress-box commands: the algorithm on the current layer, the caption the text of the key. The step is
// recorded after the box ended well: replayable without a selection.
void RunProgressCommand(CSEditPage& page, const CAlgorithmJob& job, const char* pszCaption, const char* pszStepKey,
                        uint16_t nStepID, const void* pRecord, int nRecordLen)
{
    if (!ProgressBox(job, Str(pszCaption), nullptr))
        return;
    const bool bReplayable = nStepID != STEP_NOT_REPLAYABLE && page.GetDoc().GetCurSelection() == nullptr;
    RecordLayerStep(page, HIS_TYPE_LAYER, pszStepKey, bReplayable, nStepID, pRecord, nRecordLen);
}

// Sharpening and texture sharpening: the editor's radius and amount with the preset's response table; the step
// stores the 304-byte record (the table as its 132 samples). The command runs the table read back from that record
// (the samples joined as a scheme's replay joins them), so replaying the step gives the command's pixels exactly.
void RunSharpenCommand(CSEditPage& page, uint32_t nCommand, SHARPEN_PRESET preset, const char* pszKey)
{
    std::unique_ptr<uint16_t[]> pCurve(new (std::nothrow) uint16_t[CURVE_ENTRIES]);
    if (!pCurve)
        return;
    MakeSharpenPresetCurve(preset, pCurve.get());
    CSharpen::_PARAM_ param;
    param.m_dRadius = SHARPEN_EDITOR_RADIUS;
    param.m_nAmount = SHARPEN_EDITOR_AMOUNT;
    uint8_t rgStored[SHARPEN_STEP_BYTES];
    WriteSharpenStepRecord(param, pCurve.get(), rgStored);
    if (!ReadSharpenStepRecord(rgStored, sizeof(rgStored), pCurve.get(), param))
        return;
    CSharpen sharpen;
    RunProgressCommand(page, {sharpen, param}, pszKey, pszKey, CEditCommandRoutes::StepOf(nCommand), rgStored,
                       int(sizeof(rgStored)));
}
} // namespace

bool RunDocumentTransform(uint32_t nCommand, COVDoc* pDoc)
{
    if (!TheTransformRunner())
    {
        // The built-in transforms make every new plane before they touch the document, so a failure leaves it as
        // it was: no copy is needed.
        const TURN_COMMAND* pTurn = FindTurn(nCommand);
        CSimpleTransform transform;
        return pTurn && (transform.*pTurn->pfnDocument)(pDoc);
    }
    // A replaced transform makes no such promise: it works with a copy that puts the document back when it fails.
    if (!pDoc)
        return false;
    COVDoc copy;
    if (!copy.DuplicateFrom(pDoc))
        return false;
    if (TheTransformRunner()(nCommand, pDoc))
        return true;
    RestoreDocumentFromCopy(*pDoc, copy);
    return false;
}

void SetDocumentTransformRunner(DocumentTransformRunner runner)
{
    TheTransformRunner() = std::move(runner);
}

void CSEditPage::OnRotate(uint32_t nCommand)
{
    const TURN_COMMAND* pTurn = FindTurn(nCommand);
    if (!pTurn)
        return;
    CWaitCursorScope wait(GetTopWnd());
    bool bDone = false;
    int nType = HIS_TYPE_LAYER;
    if (m_Doc.m_nCurLayer != 0)
    {
        // A layer above the base turns alone: its offset, the canvas, the selection and the masks stay.
        CSimpleTransform transform;
        CHalvicImage16* pImage = m_Doc.GetCurImage();
        if (pImage)
        {
            const std::shared_ptr<COVLayer> pLayer = m_Doc.GetCurLayer();
            std::lock_guard<std::recursive_mutex> lock(pLayer->m_csLock);
            bDone = (transform.*pTurn->pfnImage)(pImage);
        }
    }
    else
    {
        // The base layer turns the whole document, which a failed transform leaves as it was.
        nType = HIS_TYPE_DOCUMENT;
        bDone = RunDocumentTransform(nCommand, &m_Doc);
    }
    if (bDone)
    {
        m_Doc.SetContentChangedFlag();
        RecordLayerStep(*this, nType, pTurn->pszKey, /*bReplayable=*/true,
                        CEditCommandRoutes::StepOf(nCommand), nullptr, 0);
    }
}

void CSEditPage::OnAutoLevel(uint32_t nCommand)
{
    const LEVEL_COMMAND* pLevel = nullptr;
    for (const LEVEL_COMMAND& level : LEVEL_COMMANDS)
        if (level.nCommand == nCommand)
            pLevel = &level;
    if (!pLevel)
        return;
    CWaitCursorScope wait(GetTopWnd());
    // The result goes into a new image first, so a failure leaves the layer untouched.
    CHalvicImage16 result;
    const CHalvicImage16* pImage = m_Doc.GetCurImage();
    if (pImage && RunAutoLevel(*pLevel, pImage, &result) && PutIntoCurrentLayer(m_Doc, result))
    {
        m_Doc.SetContentChangedFlag();
        const uint8_t nVariant = pLevel->b16Bit ? 1 : 0;
        RecordLayerStep(*this, HIS_TYPE_LAYER, pLevel->bContrast ? "hisAutoContrast" : "hisAutoLevel",
                        /*bReplayable=*/true, CEditCommandRoutes::StepOf(nCommand), &nVariant,
                        int(sizeof(nVariant)));
    }
}

void CSEditPage::OnAutoWB()
{
    CWaitCursorScope wait(GetTopWnd());
    // The reference colour's mode 0 asks the algorithm to find the grey reference itself.
    CPixel16 pxReference(0, 0, 0, WHITE_BALANCE_AUTOMATIC);
    CHalvicImage16 result;
    CWhiteBalance balance;
    balance.m_pSrcImage = m_Doc.GetCurImage();
    balance.m_pDstImage = &result;
    balance.m_pParam = &pxReference;
    if (balance.m_pSrcImage && balance.DoAlgorithm() && PutIntoCurrentLayer(m_Doc, result))
    {
        m_Doc.SetContentChangedFlag();
        RecordLayerStep(*this, HIS_TYPE_LAYER, "menuColorAuto", /*bReplayable=*/true,
                        CEditCommandRoutes::StepOf(CMD_AUTO_WB), nullptr, 0);
    }
}

void CSEditPage::OnSharpen()
{
    RunSharpenCommand(*this, CMD_SHARPEN, SHARPEN_PRESET::SHARPEN, "hisSharpen");
}

void CSEditPage::OnSharpenTexture()
{
    RunSharpenCommand(*this, CMD_SHARPEN_TEXTURE, SHARPEN_PRESET::TEXTURE, "hisSharpenTexture");
}

void CSEditPage::OnEdgeShrink()
{
    double dStrength = EDGE_SHRINK_STRENGTH;
    CResEnhance enhance;
    RunProgressCommand(*this, {enhance, dStrength}, "hisEdgeShrink", "hisEdgeShrink",
                       CEditCommandRoutes::StepOf(CMD_EDGE_SHRINK), &dStrength, int(sizeof(dStrength)));
}

void CSEditPage::OnBlur()
{
    double dRadius = BLUR_RADIUS;
    CGaussBlur blur;
    RunProgressCommand(*this, {blur, dRadius}, "menuBlur", "menuBlur", CEditCommandRoutes::StepOf(CMD_BLUR), &dRadius,
                       int(sizeof(dRadius)));
}

void CSEditPage::OnDeblurring()
{
    const std::wstring szPath = CNNDeLensBlur::NetworkPath(g_App.m_szResFolder);
    CNNDeLensBlur deblur;
    if (!deblur.LoadNetwork(szPath.c_str()))
    {
        // Without its network the command does nothing; the log says why.
        g_App.WriteLog(wxString::Format("Deblurring skipped: the network %s could not be loaded.", szPath));
        return;
    }
    RunProgressCommand(*this, CAlgorithmJob(deblur), "menuDeblur", "hisDeblur", CEditCommandRoutes::StepOf(CMD_DEBLUR),
                       nullptr, 0);
}

void CSEditPage::OnSmartErase()
{
    if (CChannel8* pSelection = m_Doc.GetCurSelection())
    {
        m_View.SmartErase(pSelection);
        return;
    }
    HalvicMessageBox(Str("smartEraseNeedSelection"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
}
