// CTextClipboardStandIn: a text clipboard of the test's own, installed for its life in place of the system
// clipboard (CClipboard's text stand-in), so text exchange is tested without a display or another program's
// clipboard. It counts what went through it.
#pragma once

#include "Lib/RenderWindow/Clipboard/Clipboard.h"

class CTextClipboardStandIn : public ITextClipboard
{
public:
    explicit CTextClipboardStandIn(const wxString& szText = wxString()) : m_szText(szText)
    {
        m_pPrevious = CClipboard::SetTextStandIn(this);
    }
    ~CTextClipboardStandIn() override { CClipboard::SetTextStandIn(m_pPrevious); }
    CTextClipboardStandIn(const CTextClipboardStandIn&) = delete;
    CTextClipboardStandIn& operator=(const CTextClipboardStandIn&) = delete;

    bool SetText(const wxString& szText) override
    {
        m_szText = szText;
        m_nSets++;
        return true;
    }
    wxString GetText() override
    {
        m_nGets++;
        return m_szText;
    }

    wxString m_szText;
    int m_nSets = 0;
    int m_nGets = 0;

private:
    ITextClipboard* m_pPrevious = nullptr;
};
