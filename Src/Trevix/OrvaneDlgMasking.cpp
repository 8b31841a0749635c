// The main window's matting pages: opening one on an image and the after-extraction dialogs.
#include "Src/Trevix/OrvaneDlg.h"

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Mask/Pages/MaskPage.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/AfterExtractionDialogs.h"

namespace
{
// The title key of each matting page kind.
const char* MaskPageTitleKey(int nKind)
{
    return nKind == IEditPageHost::MASK_KIND_COLOR_KEY ? "pageBluescreen" : "pageInout";
}
} // namespace

bool COrvaneDlg::CanMaskImage(int nKind) const
{
    return m_pFactory->CanCreateMaskPage(nKind) && m_pAfterExtraction->HasAfterMattingDialog();
}

bool COrvaneDlg::MaskImage(const CHalvicImage16& image, int nKind, MaskingCallback pCallback,
                           const wchar_t* pszSourcePath)
{
    if (nKind < MASK_KIND_COLOR_KEY || nKind > MASK_KIND_INOUT_STROKE)
        return false;
    CMaskPage* pPage = m_pFactory->CreateMaskPage(nKind, Str(MaskPageTitleKey(nKind)));
    if (!pPage)
        return false;
    // Opening makes the matting page current, which swaps the editor page out and frees the image: what the log
    // line needs of it is taken first.
    const unsigned int nWidth = image.m_nWidth;
    const unsigned int nHeight = image.m_nHeight;
    // The editor page's swap-out is written while the matting page is already shown: the user need not wait for
    // the disk.
    if (auto* pEditPage = dynamic_cast<CSEditPage*>(m_MainTabFrame.GetCurPage()))
        pEditPage->SetSwapOutInBackground(true);
    // The page copies the image into its document; the caller keeps its own.
    if (!pPage->OpenIn(m_MainTabFrame, &image, pCallback, pszSourcePath, m_MainTabFrame.GetCurPage()))
    {
        if (m_MainTabFrame.FindPageAt(pPage) >= 0)
            m_MainTabFrame.RemovePage(pPage);
        pPage->Free(true);
        delete pPage;
        AskUser(Str("unexpect"), 0, BUTTONS_OK);
        return false;
    }
    pPage->m_bAutoDelete = true;
    ResetUpdate();
    // The log shows which extraction the user started and on what, for support and for the program's own tests.
    Log(wxString::Format(wxS("Matting page opened: kind %d, %ux%u"), nKind, nWidth, nHeight).wc_str());
    return true;
}

IAfterExtractionUi* COrvaneDlg::GetAfterExtractionUi()
{
    return m_pAfterExtraction.get();
}

void COrvaneDlg::ReturnToPage(CSTabPage* pPage)
{
    m_MainTabFrame.SetCurPage(pPage, true);
}
