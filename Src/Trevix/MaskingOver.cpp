// The completion callback of an extraction started from an editor page: back to that page, the after-extraction
// dialog, and its choice carried out on the page's document (AfterExtraction.h).
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Mask/Pages/MaskPage.h"
#include "Src/Trevix/AfterExtraction.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/Page/EditPageHost.h"

namespace
{
// The editor commands the background actions open are posted as menu commands with this value beside the id.
constexpr uint32_t BACKGROUND_COMMAND_PARAM = 128;

// After a new background the object layer is placed with the free transform tool. The palette holds no such tool
// yet, so the page keeps its current tool.
void SelectTransformTool(CSEditPage& /*page*/)
{
}
} // namespace

bool OnMaskingOverFromDoc(void* pMattingPage)
{
    if (!pMattingPage)
        return true; // abandoned: nothing to take over
    CMaskPage* pPage = static_cast<CMaskPage*>(pMattingPage);
    CSEditPage* pEditPage = dynamic_cast<CSEditPage*>(pPage->m_pOpenerPage);
    if (!pEditPage)
        return false;
    if (!pPage->HaveModified())
        return true;

    IEditPageHost* pHost = pEditPage->GetHost();
    IAfterExtractionUi* pUi = pHost ? pHost->GetAfterExtractionUi() : nullptr;
    if (pHost)
        pHost->ReturnToPage(pEditPage);
    // The editor page was swapped out while the matting page was current. The result goes into its document only
    // once it is back; when its file cannot be read, the matting page stays open with the result.
    if (!pEditPage->IsResident() && !pEditPage->RecoverMemory())
    {
        g_App.WriteLog(wxS("After extraction: the editor page could not be brought back, result kept"));
        return false;
    }
    // Only the result is used from here on; once the reference copy is gone the page counts as changed, so the
    // dialog shown again after a cancelled background change still has a result to offer.
    CMaskDoc& maskDoc = pPage->GetDoc();
    // The undo history may still be writing its first step from the reference copy in the background.
    pPage->GetHistory().SettleFirstStep();
    maskDoc.m_imgSource.Free();

    COVDoc& doc = pEditPage->GetDoc();
    AFTER_MATTING_CHOICE choice;
    if (!pUi || doc.GetLayerCount() < 1)
        return true;
    const int nEnd = pUi->RunAfterMattingDialog(doc, maskDoc.m_imgWork, &choice);
    if (nEnd != AFTER_MAT_END_OK)
    {
        g_App.WriteLog(wxString::Format(wxS("After extraction: dialog ended with %d, result dropped"), nEnd));
        return true;
    }

    const AFTER_MAT_OUTCOME outcome = ApplyAfterMatting(doc, pEditPage->GetHistory(), maskDoc.m_imgWork, choice, *pUi);
    g_App.WriteLog(wxString::Format(wxS("After extraction: action %d, %d layers, outcome %d"), choice.nCode,
                                    doc.GetLayerCount(), static_cast<int>(outcome.result)));
    if (outcome.result == AFTER_MAT_OUTCOME::AskAgain)
        return OnMaskingOverFromDoc(pMattingPage);
    if (outcome.result == AFTER_MAT_OUTCOME::Failed)
        return false;
    if (outcome.bSelectTransformTool)
        SelectTransformTool(*pEditPage);
    if (outcome.nEditorCommand != 0)
        pEditPage->PostMessage(MSG_MENU_COMMAND, outcome.nEditorCommand, BACKGROUND_COMMAND_PARAM, nullptr);
    return true;
}
