// The task dialog: sends the photo being matted, with a name, an e-mail address and a request text, to the
// service that carries out extractions. Opening it encodes the photo as JPEG (8-bit sRGB with error diffusion,
// quality 90 without chroma subsampling) and fills the name and address from the "User" settings; each valid submit
// stores them again and starts one upload thread (CSubmitTaskThread) through the installed upload list, to the
// service that the "Task" settings name. The dialog never closes by itself and closing it does not stop an upload.
// Usage: construct, Create("IDD_DLG_TASK", empty rect), set m_pImage, DoModal. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Net/TaskLink.h"
#include "Src/Net/TaskPacket.h"
#include "Src/Net/TaskSubmission.h"

class CSubmitTaskDlg : public CDialogSprite, public CTaskSubmission
{
public:
    static constexpr unsigned int IDC_NAME = 1234;
    static constexpr unsigned int IDC_EMAIL = 1231;
    static constexpr unsigned int IDC_TEXT = 1232;
    // Characters the edit boxes take.
    static constexpr uint32_t MAX_NAME_CHARS = 63;
    static constexpr uint32_t MAX_EMAIL_CHARS = 63;
    static constexpr uint32_t MAX_TEXT_CHARS = 1024;
    // A request is valid with a name of this many characters and an address of this many holding "@".
    static constexpr size_t MIN_NAME_CHARS = 3;
    static constexpr size_t MIN_EMAIL_CHARS = 4;
    // The codec's quality value: 90, and above 100 for no chroma subsampling.
    static constexpr int JPEG_QUALITY = 190;

    CSubmitTaskDlg();
    ~CSubmitTaskDlg() override;

    // The edit boxes' limits, the name and address from the settings, and the photo's JPEG. False when the photo is
    // missing or cannot be converted; a failed encoding leaves an empty JPEG and the dialog opens.
    bool OnInitDialog() override;
    void OnSetDefaultFocus() override;
    // A click on submit (5100) runs OnSubmit and goes no further; everything else goes to the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Checks the three texts; invalid: the message "dlgInvalidSubmit" and nothing else. Valid: the settings written,
    // the texts copied into the fields and one upload started (when a service is configured and a list installed).
    void OnSubmit();
    // Whether a name and an address make a valid request.
    static bool IsValidRequest(const std::wstring& szName, const std::wstring& szEmail);
    // The service the "Task" settings name ("Host" empty: none).
    static TASK_SERVICE GetConfiguredService();
    // The photo as the dialog sends it: 8-bit sRGB with error diffusion, then JPEG at JPEG_QUALITY into a new buffer
    // (delete[]). False when the photo is missing or cannot be converted; a failed encoding gives true with no JPEG.
    static bool EncodePhoto(const CHalvicImage16* pImage, uint8_t** ppJpeg, uint32_t* pnSize);

    // The dialog's live-object id: an upload reports its end to the dialog while it is open.
    uint32_t GetSubmitterID() const override { return m_nMemID; }

    CHalvicImage16* m_pImage = nullptr; // the photo to send; the caller's
    // m_pJpegData is owned (delete[]); the three texts are those of the last valid submit.

private:
    std::wstring GetEditText(unsigned int nID) const;
    void ReleaseJpeg();
};
