// The picture demo popup.
#include "Src/Dialogs/Extraction/PicDemoDlg.h"

#include <mutex>
#include <string>

#include "Lib/RenderWindow/Resource/BasicImageResource.h"

namespace
{
const wchar_t* const LAYOUT_NAME = L"IDD_DLG_DEMO";
// Longest picture path kept, in characters.
constexpr size_t MAX_PATH_CHARS = 1023;
} // namespace

CPicDemoDlg::CPicDemoDlg(const wchar_t* pszPicture, const wchar_t* pszTitle, const wchar_t* pszText)
    : m_pszPicture(pszPicture), m_pszTitle(pszTitle), m_pszText(pszText)
{
}

CPicDemoDlg::~CPicDemoDlg() = default;

bool CPicDemoDlg::OnInitDialog()
{
    // A null picture path fails here, before anything is loaded. The picture has to come first,
    // since the title's room and MoveDlg's sizes are computed from it.
    if (!CDialogSprite::OnInitDialog() || !m_pszPicture)
        return false;
    {
        // RenderBaseLayer reads this picture on the render thread, so it is loaded under the lock.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (!m_imgPicture.LoadFile(m_pszPicture))
            return false;
    }
    // The title may use the popup's width, which the picture decides.
    if (m_pszTitle &&
        !SetTitle(TextOrKey(m_pszTitle), static_cast<int>(m_imgPicture.m_nWidth) + EXTRA_WIDTH - TITLE_MARGIN))
        return false;
    if (m_pszText)
    {
        // The rectangle is provisional: MoveDlg places the line once the popup's size is known.
        if (!m_textLine.Create(this, nullptr, IDC_TEXT, wxRect(0, 0, 1000, 100), 2, m_pszText, 0, 0))
            return false;
        AppendChild(&m_textLine);
        // Set only after Create succeeded, because MoveDlg and GetTextLine use the line on the
        // strength of this flag.
        m_bText = true;
    }
    MoveDlg();
    return true;
}

void CPicDemoDlg::MoveDlg()
{
    // A 400 x 300 picture with text gives a popup of 420 x 400; without text it is 420 x 380.
    const int nWidth = static_cast<int>(m_imgPicture.m_nWidth) + EXTRA_WIDTH;
    const int nHeight = static_cast<int>(m_imgPicture.m_nHeight) + EXTRA_HEIGHT + (m_bText ? TEXT_HEIGHT : 0);
    // The centre is taken from the old rectangle, so it must be computed before the popup is
    // moved.
    const wxPoint ptCentre(m_rectInParent.x + m_rectInParent.width / 2, m_rectInParent.y + m_rectInParent.height / 2);
    MoveSprite(wxRect(ptCentre.x - nWidth / 2, ptCentre.y - nHeight / 2, nWidth, nHeight));
    GetCloseButton().MoveSprite(nWidth - CLOSE_SIZE - 1, 1, CLOSE_SIZE, CLOSE_SIZE);
    if (CDialogControl* pOK = GetDlgItem(ID_OK))
        pOK->MoveSprite(GetBottomButtonArea());
    if (m_bText)
    {
        // For that 400 x 300 picture the line starts at y = 350, ten pixels below the picture's
        // bottom edge at 340, and is as wide as the picture.
        m_textLine.MoveSprite(PICTURE_X, nHeight - TEXT_BOTTOM, nWidth - EXTRA_WIDTH, TEXT_HEIGHT);
        // Wrapped again at the width it now has.
        m_textLine.SetText(m_pszText);
    }
}

bool CPicDemoDlg::RenderBaseLayer(unsigned int now)
{
    // Read before the base call, which may clear the flag. Blending only on a redraw keeps
    // translucent pixels from being applied twice to the same canvas.
    const bool bRedraw = m_bRedraw;
    const bool bResult = CDialogSprite::RenderBaseLayer(now);
    if (bResult && bRedraw && m_imgPicture.m_pBits)
        CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgPicture, PICTURE_X, PICTURE_Y, true, wxRect(), 256);
    return bResult;
}

int ShowPicDemo(const wchar_t* pszPicture, const wchar_t* pszTitle, bool /*bUnused*/, const wchar_t* pszText)
{
    // The path may live in a buffer the caller shares with others: the popup keeps its own copy.
    const std::wstring szPicture = std::wstring(pszPicture ? pszPicture : L"").substr(0, MAX_PATH_CHARS);
    // A null path is passed on as null, not as an empty string, so that OnInitDialog refuses it.
    // The copy is declared before the dialog and therefore outlives it.
    CPicDemoDlg dlg(pszPicture ? szPicture.c_str() : nullptr, pszTitle, pszText);
    if (!dlg.Create(LAYOUT_NAME, wxRect()))
        return 0;
    return dlg.DoModal();
}
