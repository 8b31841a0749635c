// The task dialog.
#include "Src/Dialogs/Extraction/SubmitTaskDlg.h"

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Pixel/DitherTiles.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Net/SubmitTaskThread.h"
#include "Src/Net/TaskUploadList.h"
#include "Src/Settings/GlobalData.h"

namespace
{
// The photo's conversion: sRGB primaries first.
constexpr int TO_SRGB = 1;
} // namespace

CSubmitTaskDlg::CSubmitTaskDlg() = default;

CSubmitTaskDlg::~CSubmitTaskDlg()
{
    ReleaseJpeg();
}

// Resets pointer and size together, so it can be called repeatedly and with nothing held. The
// buffer must come from new[].
void CSubmitTaskDlg::ReleaseJpeg()
{
    delete[] m_pJpegData;
    m_pJpegData = nullptr;
    m_nJpegSize = 0;
}

bool CSubmitTaskDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    // A row with a key is filled from the profile; the null key of the message text means it is
    // not prefilled here.
    const struct
    {
        unsigned int nID;
        uint32_t uMax;
        const PROFILE_KEY* pKey;
    } rgEdits[] = {
        {IDC_NAME, MAX_NAME_CHARS, &Profile::UserName},
        {IDC_EMAIL, MAX_EMAIL_CHARS, &Profile::UserEmail},
        {IDC_TEXT, MAX_TEXT_CHARS, nullptr},
    };
    for (const auto& edit : rgEdits)
    {
        // A layout without this control, or with another kind of control under the id, just skips
        // the row.
        CEditSprite* pEdit = dynamic_cast<CEditSprite*>(GetDlgItem(edit.nID));
        if (!pEdit)
            continue;
        pEdit->SetMaxLen(edit.uMax);
        if (edit.pKey)
            pEdit->SetText(g_Data.GetProfileString(*edit.pKey).ToStdWstring().c_str(), false);
    }

    // EncodePhoto overwrites the pointer without freeing it, so an earlier JPEG has to go first.
    ReleaseJpeg();
    return EncodePhoto(m_pImage, &m_pJpegData, &m_nJpegSize);
}

// Returns false only when there is no image or its conversion to 8 bits fails. A failed JPEG
// encoding still returns true, with a null pointer and size 0, so callers must test the pointer as
// well. On success the caller owns the buffer and frees it with delete[].
bool CSubmitTaskDlg::EncodePhoto(const CHalvicImage16* pImage, uint8_t** ppJpeg, uint32_t* pnSize)
{
    *ppJpeg = nullptr;
    *pnSize = 0;
    CHalvicImage8 img8;
    if (!pImage || !To8BitWithDitherInTiles(*pImage, &img8, TO_SRGB))
        return false;
    // Standard Huffman tables: the file is sent at once, not kept, and a second pass over the coefficients of a large
    // photo would cost more than its tenth fewer bytes save on the way.
    CImageCodec codec;
    codec.SetOptimizeCoding(false);
    uint8_t* pJpeg = nullptr;
    unsigned nLength = 0;
    if (codec.SaveJpegFileMem(&pJpeg, &nLength, &img8, JPEG_QUALITY) && pJpeg)
    {
        *ppJpeg = pJpeg;
        *pnSize = nLength;
    }
    else
    {
        // The encoder may leave a buffer behind even when it reports failure; the outputs stay
        // null and 0.
        delete[] pJpeg;
    }
    return true;
}

void CSubmitTaskDlg::OnSetDefaultFocus()
{
    if (CDialogControl* pName = GetDlgItem(IDC_NAME))
        GetTopWnd()->Focus(pName, false);
}

bool CSubmitTaskDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    wxASSERT_MSG(pMes, "pMes");
    if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED && pMes->wParam == ID_OK)
    {
        // Returning here keeps the OK click from the base class, so OnSubmit alone decides what it
        // does and refused input can be corrected in the open dialog.
        OnSubmit();
        return true;
    }
    return CDialogSprite::ProcessMessage(pMes);
}

std::wstring CSubmitTaskDlg::GetEditText(unsigned int nID) const
{
    // A missing edit reads as empty text; for the e-mail that means IsValidRequest refuses it, as
    // there is no @ in it.
    CEditSprite* pEdit = dynamic_cast<CEditSprite*>(GetDlgItem(nID));
    return pEdit ? pEdit->GetString() : std::wstring();
}

bool CSubmitTaskDlg::IsValidRequest(const std::wstring& szName, const std::wstring& szEmail)
{
    // The lengths count every character, spaces included, and the @ may stand anywhere: this is a
    // plausibility test, not a check of the address syntax.
    return szName.size() >= MIN_NAME_CHARS && szEmail.size() >= MIN_EMAIL_CHARS &&
           szEmail.find(L'@') != std::wstring::npos;
}

TASK_SERVICE CSubmitTaskDlg::GetConfiguredService()
{
    TASK_SERVICE service;
    // Trimmed at both ends, so a host of blanks only becomes empty, which OnSubmit takes as no
    // service configured.
    service.szHost = g_Data.GetProfileString(Profile::TaskHost).Trim().Trim(false).ToStdString(wxConvUTF8);
    const int nPort = g_Data.GetProfileInt(Profile::TaskPort);
    // The range is tested before the cast, which would otherwise wrap: 70000 would become port
    // 4464. Here 0, -1 and 70000 all give the default, while 8443 is kept.
    service.nPort = static_cast<uint16_t>(nPort > 0 && nPort <= 65535 ? nPort : Profile::TaskPort.nDefault);
    service.szCAFile = g_Data.GetProfileString(Profile::TaskCAFile).ToStdString(wxConvUTF8);
    return service;
}

void CSubmitTaskDlg::OnSubmit()
{
    const std::wstring szName = GetEditText(IDC_NAME);
    const std::wstring szEmail = GetEditText(IDC_EMAIL);
    const std::wstring szText = GetEditText(IDC_TEXT);
    if (!IsValidRequest(szName, szEmail))
    {
        ShowDialogMessage(Str("dlgInvalidSubmit"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        return;
    }
    // Stored before the service is looked up, so name and e-mail are remembered for the next
    // opening even when nothing can be sent.
    g_Data.WriteProfileString(Profile::UserName, szName);
    g_Data.WriteProfileString(Profile::UserEmail, szEmail);
    // The members are filled before the thread is created, since it receives this dialog. Each
    // copy is given the size of its buffer.
    sscpy(m_szName, TASK_NAME_CHARS, szName.c_str());
    sscpy(m_szEmail, TASK_EMAIL_CHARS, szEmail.c_str());
    sscpy(m_szText, TASK_TEXT_CHARS, szText.c_str());

    // Without a configured service or an upload list nothing is sent and no connection is tried.
    const TASK_SERVICE service = GetConfiguredService();
    CTaskUploadList* pUploads = CTaskUploadList::GetInstalled();
    if (service.szHost.empty() || !pUploads)
        return;
    // Start deletes a thread it cannot create or run.
    pUploads->Start(new CSubmitTaskThread(this, service, pUploads));
}
