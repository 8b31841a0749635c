// The message box dialog and its two entry points; it installs itself as the dialog framework's message box.
#include "Src/Dialogs/Framework/SMessageDlg.h"

#include <cctype>
#include <string>

#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
const wchar_t* const LAYOUT_NAME = L"IDD_DLG_MESSAGE";
const wchar_t* const ICON_STRIP = L"messagebox.png";
constexpr int KEY_YES = 'Y';
constexpr int KEY_NO = 'N';

// The controls each button set shows; the others are hidden, not removed.
bool ShowsButton(int nButtons, unsigned int nID)
{
    // An unknown button set shows none of the four buttons, and ArrangeButtons places none for it
    // either.
    switch (nID)
    {
    case CDialogSprite::ID_OK:
        return nButtons == MB_BUTTONS_OK;
    case CDialogSprite::ID_CANCEL:
        return nButtons == MB_BUTTONS_YES_NO_CANCEL;
    case CDialogSprite::ID_YES:
    case CDialogSprite::ID_NO:
        return nButtons == MB_BUTTONS_YES_NO || nButtons == MB_BUTTONS_YES_NO_CANCEL;
    default:
        return false;
    }
}

// The box is the framework's message box from the start of the program.
const bool s_bInstalled = (SetDialogMessageBox(&HalvicMessageBox), true);

// The text of the previous HalvicErrorMessage_NoDup; empty at start, so the first call always shows.
std::string s_szLastError;
} // namespace

CSMessageDlg::CSMessageDlg() = default;

CSMessageDlg::~CSMessageDlg() = default;

// Only stores the text, icon and buttons for OnInitDialog and RenderBaseLayer to use, so it must
// succeed before the box is run.
bool CSMessageDlg::Create(const wchar_t* pszText, int nIcon, int nButtons, bool bCheck)
{
    (void)s_bInstalled;
    if (!CDialogSprite::Create(LAYOUT_NAME, wxRect()))
        return false;
    if (!m_listIcons.Create(g_App.m_BasicRes.GetSkinPath(ICON_STRIP).c_str(), ICON_CELL))
        return false;
    m_szText = pszText ? pszText : L"";
    // A text of 1023 characters becomes 1021 and two dots, 1023 again; one of 1022 stays whole.
    if (m_szText.size() >= MAX_TEXT)
        m_szText = m_szText.substr(0, MAX_TEXT - 2) + L"..";
    m_nButtons = nButtons;
    m_nIcon = nIcon;
    m_bCheck = bCheck;
    return true;
}

bool CSMessageDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    CDialogControl* pText = GetDlgItem(IDC_TEXT);
    if (!pText)
        return false;
    pText->SetValue(m_szText.c_str());

    for (unsigned int nID : {ID_OK, ID_CANCEL, ID_YES, ID_NO})
        if (CDialogControl* pButton = GetDlgItem(nID))
            pButton->ShowSprite(ShowsButton(m_nButtons, nID));
    if (CDialogControl* pCheck = GetDlgItem(IDC_CHECK))
        pCheck->ShowSprite(m_bCheck);
    // Return answers with the default button wherever the focus is; Escape comes through the dialog's own hotkey.
    for (int nKey : {int(WXK_RETURN), int(WXK_NUMPAD_ENTER)})
        GetTopWnd()->RegisterHotkey(this, nKey, false, false, false);
    // A box with only OK has nothing for Y and N to answer; OnKeyDown ignores them there too.
    if (m_nButtons != MB_BUTTONS_OK)
    {
        GetTopWnd()->RegisterHotkey(this, KEY_YES, false, false, false);
        GetTopWnd()->RegisterHotkey(this, KEY_NO, false, false, false);
    }

    // A text taller than its control (less the room below it) grows the box, the text and everything below.
    const CSStaticText* pStatic = dynamic_cast<const CSStaticText*>(pText);
    // This is the height of the text as drawn, so the text must be set first. A control of another
    // class counts as 0.
    const int nTextHeight = pStatic ? static_cast<int>(pStatic->GetTextPicture().m_nHeight) : 0;
    // Kept as a copy, so the sums below use the size from before the move.
    const wxRect rcText = pText->m_rectInParent;
    if (nTextHeight > rcText.height - TEXT_ROOM)
    {
        // With a control 60 high and a text of 80, 80 > 50 and everything grows by 80 - 60 + 10 =
        // 30: the control becomes 90, the text plus its room.
        const int nGrow = nTextHeight - rcText.height + TEXT_ROOM;
        MoveSprite(wxRect(m_rectInParent.x, m_rectInParent.y, m_rectInParent.width, m_rectInParent.height + nGrow));
        pText->MoveSprite(wxRect(rcText.x, rcText.y, rcText.width, rcText.height + nGrow));
        for (unsigned int nID : {ID_OK, ID_YES, ID_NO, IDC_CHECK, ID_CANCEL})
            if (CDialogControl* pCtrl = GetDlgItem(nID))
            {
                const wxRect& rc = pCtrl->m_rectInParent;
                pCtrl->MoveSprite(rc.x, rc.y + nGrow, rc.width, rc.height);
            }
    }
    // Comes after the growth, so that the buttons are placed in the box at its final size.
    ArrangeButtons();
    return true;
}

void CSMessageDlg::ArrangeButtons()
{
    const wxRect rc = GetBottomButtonArea();
    auto place = [this](unsigned int nID, int x, int y, int w, int h) {
        if (CDialogControl* p = GetDlgItem(nID))
            p->MoveSprite(x, y, w, h);
    };
    switch (m_nButtons)
    {
    case MB_BUTTONS_OK:
        place(ID_OK, rc.x, rc.y, rc.width, rc.height);
        break;
    case MB_BUTTONS_YES_NO:
    {
        // One pixel stays free between the buttons: a width of 201 gives two halves of 100 at
        // offsets 0 and 101. An even width leaves one more free at the right.
        const int nHalf = (rc.width - 1) / 2;
        place(ID_YES, rc.x, rc.y, nHalf, rc.height);
        place(ID_NO, rc.x + nHalf + 1, rc.y, nHalf, rc.height);
        break;
    }
    case MB_BUTTONS_YES_NO_CANCEL:
    {
        // Yes and No each give up a pixel as the gap, and Cancel takes what the division leaves: a
        // width of 200 gives 65, 65 and 68 at offsets 0, 66 and 132.
        const int nThird = rc.width / 3;
        place(ID_YES, rc.x, rc.y, nThird - 1, rc.height);
        place(ID_NO, rc.x + nThird, rc.y, nThird - 1, rc.height);
        place(ID_CANCEL, rc.x + 2 * nThird, rc.y, rc.width - 2 * nThird, rc.height);
        break;
    }
    default:
        break;
    }
}

bool CSMessageDlg::RenderBaseLayer(unsigned int now)
{
    if (!CDialogSprite::RenderBaseLayer(now))
        return false;
    // The frame picture is partly transparent inside; a message over a photo must not show the photo through its
    // text, so everything within the rounded corners is made opaque.
    const uint32_t w = m_bmpCavas.m_nWidth, h = m_bmpCavas.m_nHeight;
    // The inset is added on the left because the sizes are unsigned: h - OPAQUE_INSET would wrap
    // to a huge number for a picture lower than the inset. With h = 100, rows 8 to 91 become
    // opaque.
    for (uint32_t y = OPAQUE_INSET; y + OPAQUE_INSET < h; ++y)
        for (uint32_t x = OPAQUE_INSET; x + OPAQUE_INSET < w; ++x)
            m_bmpCavas.GetBuffer(int(x), int(y))->a = 255;
    // Drawn after the opaque pass, so the icon blends over opaque pixels. An index outside the
    // strip, such as -1, shows no icon.
    if (m_nIcon >= 0 && m_nIcon < m_listIcons.Size())
        CBasicImageResource::BlendImage(&m_bmpCavas, m_listIcons[static_cast<unsigned>(m_nIcon)], ICON_X, ICON_Y,
                                        /*bBlendAlpha=*/true, wxRect(), /*nOpacity=*/256);
    return true;
}

// The id becomes the end code only when UpdateData(true) succeeds; otherwise none is set.
void CSMessageDlg::Answer(unsigned int nID)
{
    if (UpdateData(true))
        SetEndCode(static_cast<int>(nID));
}

bool CSMessageDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // Only Yes and No are answered here; the message goes on to the base in every case.
    if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED && (pMes->wParam == ID_YES || pMes->wParam == ID_NO))
        Answer(static_cast<unsigned int>(pMes->wParam));
    return CDialogSprite::ProcessMessage(pMes);
}

void CSMessageDlg::OnKeyDown(wxKeyEvent& evt)
{
    const int nKey = evt.GetKeyCode();
    if (nKey == WXK_ESCAPE)
    {
        OnCancel();
        return;
    }
    if (nKey == WXK_RETURN || nKey == WXK_NUMPAD_ENTER)
    {
        Answer(m_nButtons == MB_BUTTONS_OK ? ID_OK : ID_YES);
        return;
    }
    if (m_nButtons == MB_BUTTONS_OK)
        return;
    // Codes from 128 up become 0, which matches neither letter: toupper is defined only for
    // unsigned char values and EOF, and wxWidgets gives special keys larger codes.
    const int nLetter = std::toupper(nKey < 128 ? nKey : 0);
    if (nLetter == KEY_YES)
        Answer(ID_YES);
    else if (nLetter == KEY_NO)
        Answer(ID_NO);
}

void CSMessageDlg::OnCancel()
{
    // Does not go through UpdateData, unlike Answer. A box with only OK ends with ID_CANCEL here,
    // so its caller can tell closing from OK.
    SetEndCode(m_nButtons == MB_BUTTONS_YES_NO ? ID_NO : ID_CANCEL);
}

int HalvicMessageBox(const std::wstring& szText, int nIcon, int nButtons, bool bCheck)
{
    CSMessageDlg dlg;
    if (!dlg.Create(szText.c_str(), nIcon, nButtons, bCheck))
        return -1;
    return dlg.DoModal();
}

void HalvicErrorMessage_NoDup(const char* pszText)
{
    if (!pszText)
        return;
    std::string szText(pszText);
    if (szText.size() > CSMessageDlg::MAX_TEXT)
        szText.resize(CSMessageDlg::MAX_TEXT);
    auto lower = [](std::string sz) {
        // The cast keeps bytes from 128 up from turning negative, which tolower does not allow.
        for (char& c : sz)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return sz;
    };
    // Only the text just before counts: "Disk full" then "DISK FULL" shows one box, but another
    // error between them makes it three.
    if (lower(szText) == lower(s_szLastError))
        return;
    // Stored before the modal box opens, so the same error raised while it is up does not open a
    // second one.
    s_szLastError = szText;
    std::wstring szWide;
    // Read as unsigned, byte 0xE9 becomes character 0xE9; a signed char would be extended to a
    // different value.
    for (unsigned char c : szText)
        szWide.push_back(static_cast<wchar_t>(c));
    HalvicMessageBox(szWide, MB_ICON_NOTICE, MB_BUTTONS_OK, false);
}
