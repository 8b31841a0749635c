// The edit view's file items: saving, adding a picture file as a layer, the photo-fix wizard, the EXIF dialog and
// printing.
#include "Src/Trevix/Edit/View/EditView.h"

#include <string>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Dialogs/Save/SaveDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/View/EditViewDialogs.h"

namespace
{
const wchar_t* const SAVE_DIALOG_LAYOUT = L"IDD_DLG_SAVE";
// Printing flattens the visible layers over opaque white.
const CPixel16 PRINT_BACKGROUND(65535, 65535, 65535, 65535);
// The display conversion of the print dialog's 8-bit copy.
constexpr int DISPLAY_CONVERSION = 1;
} // namespace

void CSEditView::OnSave()
{
    CSEditPage* pPage = GetEditPage();
    if (!pPage || !m_pDoc)
        return;
    CSaveDlg dialog;
    dialog.SetPage(m_pDoc, &pPage->GetMetaData());
    if (!dialog.Create(SAVE_DIALOG_LAYOUT, wxRect()) || dialog.DoModal() != static_cast<int>(CDialogSprite::ID_OK))
        return;
    pPage->MarkSaved();
    if (IEditPageHost* pHost = pPage->GetHost())
        pHost->RefreshCurDir();
}

void CSEditView::OnAddImage()
{
    CSEditPage* pPage = GetEditPage();
    if (!pPage || !m_pDoc)
        return;
    std::wstring szPath;
    if (!ChoosePhotoFile(szPath))
        return;
    // The file is outside input: the document reader checks it and bounds the picture's size.
    COVDoc loaded;
    const CHalvicImage16* pImage = nullptr;
    if (LoadFromFlatFile(&loaded, szPath.c_str()) != FLAT_LOAD_FAILED)
        pImage = loaded.GetCurImage();
    const std::shared_ptr<COVLayer> pLoadedLayer = loaded.GetCurLayer();
    if (!pImage || !pImage->m_pBits || !pLoadedLayer)
    {
        HalvicMessageBox(Str("Cannotopenfile"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
        return;
    }
    if (m_pDoc->AddImageLayer(pImage, pLoadedLayer->m_szName, -1) == 0)
        return;
    TellIfNotRecorded(
        pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, -1, Str("hisaddimage"), /*bAutomation=*/false, 0, nullptr, 0));
    m_pDoc->SetContentChangedFlag();
}

void CSEditView::RunWizard()
{
    CSEditPage* pPage = GetEditPage();
    if (!pPage || !CEditCommandRoutes::IsBuilt(CMD_WIZARD))
        return;
    int nCode = 0;
    const int nEnd = RunEditViewDialog(CMD_WIZARD, nullptr,
                                       [&nCode](IEditViewDialogInputs& dialog) { nCode = dialog.GetFixCode(); });
    if (nEnd != static_cast<int>(CDialogSprite::ID_OK))
        return;
    if (nCode == WIZARD_FIX_ADV_SHARPEN)
    {
        pPage->OnAdvSharpen(/*bPreset=*/true);
        return;
    }
    // The selection of the moment the wizard ended decides between the two erasing fixes.
    const uint32_t nCommand = WizardFixCommand(nCode, m_pDoc && m_pDoc->GetCurSelection());
    if (nCommand != 0 && CEditCommandRoutes::IsBuilt(nCommand))
        pPage->PostMessage(MSG_MENU_COMMAND, nCommand, 0, this);
}

void CSEditView::ShowExifDialog()
{
    CSEditPage* pPage = GetEditPage();
    if (!pPage || !m_pDoc || !CEditCommandRoutes::IsBuilt(CMD_PHOTO_PROPERTY))
        return;
    const std::wstring szPath = m_pDoc->m_szPath;
    CMetaData meta;
    if (szPath.empty() || !meta.FromFile(szPath.c_str()))
    {
        HalvicMessageBox(Str("cannotloadexif"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
        return;
    }
    RunEditViewDialog(CMD_PHOTO_PROPERTY,
                      [&](IEditViewDialogInputs& dialog) { dialog.SetExif(&meta.m_Info, szPath.c_str()); });
    // Whatever the end, the dialog may have rewritten the file's EXIF: the page's metadata is read again.
    // The summary is emptied first, since a load only sets the fields the file holds.
    CMetaData& pageMeta = pPage->GetMetaData();
    const EXIF_INFO empty;
    pageMeta.Free();
    pageMeta.m_Info.Copy(&empty);
    pageMeta.FromFile(szPath.c_str());
}

void CSEditView::OnPrint()
{
    if (!m_pDoc || !CEditCommandRoutes::IsBuilt(CMD_PRINT))
        return;
    CHalvicImage16 picture;
    CHalvicImage8 picture8;
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        if (!m_pDoc->GetFlatImage(&picture, /*bVisibleOnly=*/true, PRINT_BACKGROUND))
            return;
    }
    if (!picture.To8BitWithDither(&picture8, DISPLAY_CONVERSION))
        return;
    RunEditViewDialog(CMD_PRINT,
                      [&](IEditViewDialogInputs& dialog) { dialog.SetPictures(&picture, &picture8); });
}
