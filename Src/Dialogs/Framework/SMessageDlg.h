// The one modal message box of the program: a text, an icon of the skin's strip and a set of buttons, in a dialog
// built from the layout "IDD_DLG_MESSAGE" (static text 1010, buttons 5100, 5101, 5103, 5104, check box 1011).
// HalvicMessageBox shows one and returns the id of the button that closed it; HalvicErrorMessage_NoDup shows an error
// text unless it repeats the one shown just before. The box is also the dialog framework's message box (refused
// input in the data exchange). The text is shown as given: callers that put user data into it build the text
// themselves, never through a format string made from that data. Main thread.
#pragma once

#include <string>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"

class CSMessageDlg : public CDialogSprite
{
public:
    static constexpr unsigned int IDC_TEXT = 1010;
    static constexpr unsigned int IDC_CHECK = 1011;
    // Cells of "messagebox.png", and where the icon goes.
    static constexpr int ICON_CELL = 64;
    static constexpr int ICON_X = 10;
    static constexpr int ICON_Y = 40;
    // Texts of MAX_TEXT characters or more are cut to MAX_TEXT - 2 and two dots.
    static constexpr size_t MAX_TEXT = 1023;
    // The text keeps this much room below it in control 1010; a taller text grows the box.
    static constexpr int TEXT_ROOM = 10;
    // The box is opaque except this many pixels along its edges, where the frame's rounded corners lie.
    static constexpr uint32_t OPAQUE_INSET = 8;

    CSMessageDlg();
    ~CSMessageDlg() override;

    // The box from its layout, centred, with the icon strip; false when the layout or "messagebox.png" is missing.
    bool Create(const wchar_t* pszText, int nIcon, int nButtons, bool bCheck);

    bool OnInitDialog() override;
    bool RenderBaseLayer(unsigned int now) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Return answers with the default button (OK, else Yes), Escape as the close button does; a box with Yes and No
    // also answers Y and N.
    void OnKeyDown(wxKeyEvent& evt) override;
    // The close button answers No in a Yes/No box, Cancel otherwise.
    void OnCancel() override;

    const std::wstring& GetText() const { return m_szText; }

private:
    // The buttons of the set side by side in the bottom strip.
    void ArrangeButtons();
    void Answer(unsigned int nID);

    CHalvicImageList m_listIcons;
    std::wstring m_szText;
    int m_nButtons = MB_BUTTONS_OK;
    int m_nIcon = MB_ICON_NOTICE;
    bool m_bCheck = false;
};

// Shows the box: 5100 (OK), 5101 (Cancel), 5103 (Yes), 5104 (No); 0 when the layout lacks the text control, -1
// when the box could not be made.
int HalvicMessageBox(const std::wstring& szText, int nIcon, int nButtons, bool bCheck);
// Shows an 8-bit error text (each byte one character) with the notice icon and OK, unless it equals the text of the
// previous call, letter case aside. Texts are compared within their first 1023 bytes.
void HalvicErrorMessage_NoDup(const char* pszText);
