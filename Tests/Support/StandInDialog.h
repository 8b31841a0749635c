// CStandInDialog: the least a modal dialog does, as the dialog sprite does it, for tests of modal loops: a popup of
// the dialog kind, shown with Escape as its hotkey, a nested loop of its window until an end code is set (an
// abandoned loop ends it as cancelled), taken down again. Its OK button (5100) ends it, a second button opens the
// inner dialog modally from inside this one's message handler, Enter ends it with OK and Escape cancels it. Every
// step is written into a shared log as "<name>:<what>".
#pragma once

#include <string>
#include <vector>

#include <wx/defs.h>
#include <wx/event.h>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Core/PopupSprite.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"

class CStandInDialog : public CPopupSprite
{
public:
    static constexpr unsigned int ID_OK = 5100;
    static constexpr unsigned int ID_CANCEL = 5101;
    static constexpr unsigned int ID_OPEN_INNER = 1000;
    // First dialog z-order, as the dialog sprite gives it.
    static constexpr int DIALOG_Z_ORDER = 160;

    CStandInDialog(std::string szName, std::vector<std::string>* pLog) : m_szName(std::move(szName)), m_pLog(pLog)
    {
        m_nClassID |= SPRITE_KIND_DIALOG;
    }
    ~CStandInDialog() override { Free(false); }

    // The dialog at rect on the window, hidden, with its OK button and (bWithInnerButton) the button that opens the
    // inner dialog along its bottom.
    bool Create(CRenderCore& window, unsigned int nID, wxRect rect, bool bWithInnerButton)
    {
        if (!CPopupSprite::Create(nullptr, &window, nID, rect, DIALOG_Z_ORDER))
            return false;
        if (!m_ok.Create(this, nullptr, ID_OK, wxRect(10, rect.height - 30, 60, 24), 2, L"OK", nullptr, false))
            return false;
        AppendChild(&m_ok);
        if (bWithInnerButton)
        {
            if (!m_open.Create(this, nullptr, ID_OPEN_INNER, wxRect(80, rect.height - 30, 60, 24), 2, L"More",
                               nullptr, false))
                return false;
            AppendChild(&m_open);
        }
        ShowSprite(false);
        return true;
    }

    int DoModal()
    {
        CRenderCore& window = *GetTopWnd();
        window.Popup(this);
        window.RegisterHotkey(this, WXK_ESCAPE, false, false, false);
        Note("shown");
        m_nEndCode = 0;
        if (!window.RunModalLoop(this, [this] { return m_nEndCode != 0; }))
            m_nEndCode = ID_CANCEL;
        window.UnRegisterHotkey(this);
        window.RemovePopup(this);
        ShowSprite(false);
        Note("ended " + std::to_string(m_nEndCode));
        return m_nEndCode;
    }

    bool AcceptFocus() override { return true; }
    bool IsNeedClose() const override { return m_nEndCode != 0; }
    void OnKeyDown(wxKeyEvent& evt) override
    {
        if (evt.GetKeyCode() == WXK_RETURN)
            m_nEndCode = ID_OK;
        else if (evt.GetKeyCode() == WXK_ESCAPE)
            m_nEndCode = ID_CANCEL;
    }
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override
    {
        if (pMes->nMessage == MSG_BUTTON_CLICKED && pMes->wParam == ID_OK)
            m_nEndCode = ID_OK;
        else if (pMes->nMessage == MSG_BUTTON_CLICKED && pMes->wParam == ID_OPEN_INNER && m_pInner)
            Note("inner returned " + std::to_string(m_pInner->DoModal()));
        return CPopupSprite::ProcessMessage(pMes);
    }

    void Note(const std::string& sz)
    {
        if (m_pLog)
            m_pLog->push_back(m_szName + ":" + sz);
    }

    CStandInDialog* m_pInner = nullptr; // opened by ID_OPEN_INNER
    int m_nEndCode = 0;

private:
    std::string m_szName;
    std::vector<std::string>* m_pLog;
    CSButton m_ok;
    CSButton m_open;
};
